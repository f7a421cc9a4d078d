#include "platform/framework/Command.h"

#include "platform/framework/Application.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Document.h"
#include "platform/framework/View.h"

TCommand::TCommand(CommandNumber number, TEventHandler* context, bool canUndo, bool causesChange,
                   MDependable_AC* objectToNotify)
    : fCommandNumber(number),
      fContext(context),
      fCanUndo(canUndo),
      fCausesChange(causesChange),
      fObjectToNotify(objectToNotify) {}

TCommand::~TCommand() = default;

void TCommand::ClaimClipboardWhenDone(std::unique_ptr<TView> view) { fClipToClaim = std::move(view); }

void TCommand::Perform() {}
void TCommand::Undo() {}
void TCommand::Redo() { Perform(); }

void TCommand::Notify() {
  if (fCausesChange && fObjectToNotify) fObjectToNotify->Changed(fCommandNumber, this);
}

void TCommand::RunInDocument(const std::function<void()>& step) {
  TDocument* document = TApplication::DocumentOf(fContext);
  // The history counts a step of a command that causes a change once (TApplication): what the
  // step's parts tell the document of its changed data adds nothing more, or an undo would
  // count as a change made and taken back at once.
  TDocument::NotCountingChanges counted(fCausesChange ? document : nullptr);
  if (document != nullptr) document->RunCommandStep(*this, step);
  else step();
}

void TCommand::RunStep(const std::function<void()>& step, bool done) {
  try {
    RunInDocument(step);
  } catch (...) {
    fClipToClaim.reset();
    throw;
  }
  if (fClipToClaim) ClaimClipboard(fClipToClaim.release());
  fDone = done;
  Notify();
}

void TCommand::RunAddedPart(const std::function<void()>& part) { RunInDocument(part); }

void TCommand::DoPerform() {
  RunStep([this] { Perform(); }, true);
}

void TCommand::DoUndo() {
  RunStep([this] { Undo(); }, false);
}

void TCommand::DoRedo() {
  RunStep([this] { Redo(); }, true);
}
