#include "app/DialogSession.h"

namespace {

DialogSessionFactory& Factory() {
  static DialogSessionFactory factory;
  return factory;
}

}  // namespace

MDialogSession::~MDialogSession() = default;

void SetDialogSessionFactory(DialogSessionFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<MDialogSession> MakeDialogSession(ResID viewID) {
  if (!Factory()) return nullptr;
  return Factory()(viewID);
}
