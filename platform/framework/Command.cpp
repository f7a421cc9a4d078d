#include "platform/framework/Command.h"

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

void TCommand::DoPerform() {
  Perform();
  fDone = true;
  Notify();
}

void TCommand::DoUndo() {
  Undo();
  fDone = false;
  Notify();
}

void TCommand::DoRedo() {
  Redo();
  fDone = true;
  Notify();
}
