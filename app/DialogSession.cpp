/*
 * Chooses who makes a modal dialog session: an installed factory when there is one, otherwise the
 * session built on a window.
 */
#include "app/DialogSession.h"

#include "app/WindowDialogSession.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/WindowSystem.h"

namespace {

// Built at first use, so a factory can be installed even during static initialisation.
DialogSessionFactory& Factory() {
  static DialogSessionFactory factory;
  return factory;
}

}  // namespace

MDialogSession::~MDialogSession() = default;

void SetDialogSessionFactory(DialogSessionFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<MDialogSession> MakeDialogSession(ResID viewID) {
  if (Factory()) return Factory()(viewID);
  if (GetWindowSystem() == nullptr || TDispatcher::Get() == nullptr) return nullptr;
  return std::make_unique<CWindowDialogSession>(viewID);
}
