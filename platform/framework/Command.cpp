#include "platform/framework/Command.h"

#include "platform/framework/Application.h"
#include "platform/framework/Document.h"

TCommand::TCommand(CommandNumber number, TEventHandler* context, bool canUndo, bool causesChange,
                   MDependable_AC* objectToNotify)
    : fCommandNumber(number),
      fContext(context),
      fCanUndo(canUndo),
      fCausesChange(causesChange),
      fObjectToNotify(objectToNotify) {}

TCommand::~TCommand() = default;

void TCommand::Perform() {}
void TCommand::Undo() {}
void TCommand::Redo() { Perform(); }

void TCommand::Notify() {
  if (fCausesChange && fObjectToNotify) fObjectToNotify->Changed(fCommandNumber, this);
}

void TCommand::RunStep(const std::function<void()>& step) {
  TDocument* document = TApplication::DocumentOf(fContext);
  if (document != nullptr) document->RunAtomically(step);
  else step();
}

void TCommand::DoPerform() {
  RunStep([this] { Perform(); });
  fDone = true;
  Notify();
}

void TCommand::DoUndo() {
  RunStep([this] { Undo(); });
  fDone = false;
  Notify();
}

void TCommand::DoRedo() {
  RunStep([this] { Redo(); });
  fDone = true;
  Notify();
}
