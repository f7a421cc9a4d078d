#include "ui/FormatCommands.h"

#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/Window.h"
#include "ui/DocumentView.h"
#include "ui/FormatManager.h"

namespace {

// The command's context and the object told of its changes: the view's document when it has
// one (its change count follows the command's undo and redo), else its window.
TEventHandler* ContextOf(TDocumentView* view) {
  if (TDocument* document = view->GetDocument()) return document;
  return view->GetWindow();
}

// The number Undo and Redo name a format command by. The patterns of the Fill menu and the line
// styles and widths of the Lines menu have no number of their own and no text to show (the menus
// draw them): such a command is named by its menu ("Undo Fill", "Undo Lines").
CommandNumber NamingNumber(CommandNumber command) {
  int16_t menu = 0, item = 0;
  if (!IsMenuItemCommand(command, menu, item)) return command;
  if (menu == kFillMenu) return cFillMenu;
  if (menu == kLinesMenu) return cLinesMenu;
  return command;
}

}  // namespace

TViewFormatCommandBase::TViewFormatCommandBase(CommandNumber number, TDocumentView* view)
    : TCommand(NamingNumber(number), ContextOf(view), true, true, ContextOf(view)),
      fView(view),
      fSavedSelection(NewHandle(0)),
      fSavedFormatData(NewHandle(0)),
      fNotifiesWindow(view->GetDocument() == nullptr) {
  view->AddDependent(this);
  CHandleStream_AC selection(fSavedSelection.Get());
  view->WriteSelection(selection);
  CHandleStream_AC formats(fSavedFormatData.Get());
  view->WriteFormatData(formats, 1);
}

TViewFormatCommandBase::~TViewFormatCommandBase() = default;

void TViewFormatCommandBase::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kViewClosingChange && changedObject == static_cast<MDependable_AC*>(fView)) {
    // The view is going: the command must not reach it, nor its window, again, and there is
    // nothing left to undo (the document's change count stays as it is).
    fView = nullptr;
    fCanUndo = false;
    if (fNotifiesWindow) {
      fContext = nullptr;
      fObjectToNotify = nullptr;
    }
    return;
  }
  MDependable_AC::DoUpdate(change, changedObject, changeData);
}

void TViewFormatCommandBase::RestoreSelection() {
  CHandleStream_AC selection(fSavedSelection.Get());
  fView->ReadSelection(selection, true);
}

void TViewFormatCommandBase::RestoreFormatData() {
  CHandleStream_AC formats(fSavedFormatData.Get());
  fView->ReadFormatData(formats, 1, true);
}

// ---------------------------------------------------------------------------------------------

TDocumentFormatCommand::TDocumentFormatCommand(CommandNumber number, TDocumentView* view, const TFormatString* format)
    : TViewFormatCommandBase(number, view), fFormat(format != nullptr ? format->Clone() : nullptr) {}

TDocumentFormatCommand::~TDocumentFormatCommand() = default;

void TDocumentFormatCommand::Perform() {
  if (fView != nullptr) fView->ApplyFormat(fFormat.get(), 1, true);
}

void TDocumentFormatCommand::Undo() {
  if (fView == nullptr) return;
  const int32_t saved = gStreamVersion;
  gStreamVersion = kCurrentStreamVersion;
  try {
    RestoreSelection();
    RestoreFormatData();
  } catch (...) {
    gStreamVersion = saved;
    throw;
  }
  gStreamVersion = saved;
}

void TDocumentFormatCommand::Redo() {
  if (fView == nullptr) return;
  RestoreSelection();
  Perform();
}

// ---------------------------------------------------------------------------------------------

TStyleSheetCommand::TStyleSheetCommand(CommandNumber number, TDocumentView* view, const TStyleSheet* sheet)
    : TViewFormatCommandBase(number, view), fSheet(sheet != nullptr ? sheet->Clone() : nullptr) {}

TStyleSheetCommand::~TStyleSheetCommand() = default;

void TStyleSheetCommand::Perform() {
  if (fView != nullptr) fView->ApplyStyleSheet(fSheet.get(), 1, true);
}

void TStyleSheetCommand::Undo() {
  if (fView == nullptr) return;
  RestoreSelection();
  RestoreFormatData();
}

void TStyleSheetCommand::Redo() {
  if (fView == nullptr) return;
  RestoreSelection();
  Perform();
}
