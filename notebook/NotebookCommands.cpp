/*
 * Carries out the notebook's commands on its figures: info and windows, references, tool
 * extensions, bookmarks, appendixes and recalculation. A command first settles which figures it
 * concerns, then asks in a dialog, and changes something only after the user has agreed.
 * References and bookmarks are posted as undoable commands; appendix changes act at once, so they
 * empty the command history and mark the document changed themselves. The bookmark and appendix
 * lists are made when needed and deleted when they end up empty, so pointers to them must not be
 * used after that.
 */
#include "notebook/NotebookCommands.h"

#include <algorithm>

#include "app/DialogSession.h"
#include "app/DocumentAlias.h"
#include "app/ItemList.h"
#include "notebook/ChildItemLists.h"
#include "notebook/DrawingTools.h"
#include "notebook/FigureCommands.h"
#include "notebook/NotebookLists.h"
#include "notebook/NotebookView.h"
#include "notebook/ToolExtensions.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/ChildView.h"
#include "ui/Magnification.h"

namespace {

// The gap GoToBookmark leaves above a figure, before zoom.
constexpr int32_t kBookmarkTopMargin = 6;

// Gives an empty name for no figure or a figure without info, so callers can offer the result in a
// dialog without checking.
Str255 InfoName(const TChildView* figure) {
  return figure != nullptr && figure->GetInfo() != nullptr ? figure->GetInfo()->GetName() : Str255{};
}

// Runs the operation on every figure of the command; a figure that could not be handled makes
// the whole fail with -20007 and the text for some or for all, after the others were handled.
template <class F>
void ForEachFigureOrFail(TNotebookView* view, F operation, const char* someFailed, const char* allFailed) {
  int32_t done = 0, failed = 0;
  // Exactly one of the two counters goes up for each figure. A false result lets the loop go on,
  // but an exception from the operation leaves it at once.
  for (TChildView* figure : CommandFigures(view)) (operation(figure) ? done : failed)++;
  if (failed == 0 && done > 0) return;
  // With no figures at all both counts are 0, so this is reached as well and the text for all is
  // used.
  ThrowCException(kToolNotSupportedError, 0, done == 0 ? allFailed : someFailed);
}

void ShowOriginalNotFound() {
  ParamText(GetIndString(kNotebookStrings, kOriginalNotFoundItem));
  Alert(kStopMessageAlert);
}

// Commands in the history hold plain pointers to figures. The appendix commands move or delete
// figures outside that history, so an old Undo could otherwise act on a figure that is no longer
// where the command left it.
void EmptyHistoryOf(TNotebookView* view) {
  if (TApplication* application = GetApplication()) application->EmptyCommandHistory(view->GetDocument());
}

// The appendix commands are not undoable commands, so nothing else counts their change: the
// document is marked changed here, or closing it would not offer to save them.
void TellDocument(TNotebookView* view, CommandNumber change) {
  TDocument* document = view->GetDocument();
  if (document == nullptr) return;
  document->StoredDataChanged(change, view);
}

// The notebook's bookmarks become a new list (one added, or some removed); Undo puts back the
// list as it was.
class TBookmarksCommand : public TCommand, public MViewCommand {
 public:
  // The list for Undo is copied from the view here, so the view must still hold the old bookmarks
  // when the command is made. Both callers see to that before they post it.
  TBookmarksCommand(CommandNumber number, TNotebookView* view, std::vector<BookmarkListElement> bookmarks)
      : TCommand(number, view->GetDocument() != nullptr ? static_cast<TEventHandler*>(view->GetDocument()) : view, true,
                 true, view->GetDocument()),
        fView(view),
        fBefore(view->CopyBookmarks()),
        fAfter(std::move(bookmarks)) {}
  // Figures marked in either list count too, since Undo or Redo would put a pointer to them back
  // into the notebook.
  bool RefersToView(const TView* view) const override {
    auto marks = [view](const BookmarkListElement& b) { return b.figure == view; };
    return view == fView || std::any_of(fBefore.begin(), fBefore.end(), marks) ||
           std::any_of(fAfter.begin(), fAfter.end(), marks);
  }
  void Perform() override { fView->SetBookmarks(fAfter); }
  void Undo() override { fView->SetBookmarks(fBefore); }
  void Redo() override { Perform(); }

 private:
  TNotebookView* fView;
  std::vector<BookmarkListElement> fBefore;
  std::vector<BookmarkListElement> fAfter;
};

// Rebuilds a menu's items after its fixed ones: the names as typed, enabled, the checked one.
void FillNamedItems(int16_t menuID, int16_t fixed, const TItemList* list, const TChildView* checkedFigure,
                    TChildView* (*figureOf)(const TItemList*, int32_t)) {
  TMenu* menu = GetMenuById(menuID);
  if (menu == nullptr) return;
  while (menu->CountItems() > fixed) menu->DeleteItem(menu->CountItems());
  // Without a list the loop does not run, and the menu is left with its fixed items only.
  for (int32_t n = 1; list != nullptr && n <= list->GetCount(); ++n) {
    const int16_t item = menu->AppendItem(list->GetItemName(n));
    menu->EnableItem(item, true);
    // The null test keeps everything unchecked when there is no sole figure, even if an entry has
    // no figure either.
    menu->CheckItem(item, checkedFigure != nullptr && figureOf(list, n) == checkedFigure);
  }
  MenuBarChanged();
}

}  // namespace

// A target child takes precedence over the selection and is then the only figure. The result may
// be empty, which callers have to handle.
std::vector<TChildView*> CommandFigures(TNotebookView* view) {
  if (TChildView* target = view->GetTargetChild()) return {target};
  std::vector<TChildView*> figures;
  view->CollectSelectedChildren(&figures);
  return figures;
}

TChildView* SoleFigure(TNotebookView* view) { return view->GetSoleSelectedChild(); }

// ---- info, windows, aliases ----

void ShowInfoOfSelection(TNotebookView* view) {
  ForEachFigureOrFail(view, [](TChildView* figure) { return figure->ShowInfo(); },
                      "Could not get info for some of the selected objects.",
                      "Could not get info for any of the selected objects.");
}

void OpenSelectionInWindows(TNotebookView* view) {
  ForEachFigureOrFail(view, [](TChildView* figure) { return figure->OpenInOwnWindow(); },
                      "Some of the selected objects could not be edited.",
                      "None of the selected objects could be edited.");
}

// name is both the suggestion and the answer: an empty one is replaced by a standard text in the
// dialog. On Cancel, or when the dialog cannot be made, it is left unchanged and the result is
// false.
bool AskAliasName(const Str255& figureName, Str255& name) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kAliasNameDialog);
  if (dialog == nullptr) return false;
  dialog->SetText('name', figureName);
  dialog->SetText('text', name.empty() ? GetIndString(kShortTextsList, 1) : name);
  if (dialog->Pose() == kCancelButtonID) return false;
  name = TruncatePString(dialog->GetText('text'));
  return true;
}

void MakeAliasesOfSelection(TNotebookView* view) {
  std::vector<TMakeAliasesCommand::Named> named;
  for (TChildView* figure : CommandFigures(view)) {
    const Str255 figureName = InfoName(figure);
    Str255 name = figureName;
    // Cancel ends the questions but keeps the answers already given: with three figures and Cancel
    // at the second, the first still gets its reference.
    if (!AskAliasName(figureName, name)) break;
    if (figure->GetOriginal() == nullptr) ShowOriginalNotFound();
    else named.push_back({figure, name});
  }
  // The references are one command, which Undo takes out together.
  if (!named.empty()) view->PostCommand(new TMakeAliasesCommand(cMakeAlias, view, std::move(named)));
}

void ShowOriginalOfSole(TNotebookView* view) {
  TChildView* sole = SoleFigure(view);
  if (sole == nullptr) RequireThrow();
  bool shown = false;
  try {
    shown = sole->OpenOriginal();
  } catch (const CException_AC& e) {
    // Any other failure to open counts as the original not being found and ends in the alert
    // below. A silent exception goes on to the caller, without that alert.
    if (e.IsSilent()) throw;
  }
  if (!shown) ShowOriginalNotFound();
}

bool RunStandoffDialog(VPoint& standoff) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kStandoffDialog);
  if (dialog == nullptr) return false;
  dialog->SetNumber('hori', standoff.h);
  dialog->SetNumber('vert', standoff.v);
  if (dialog->Pose() == kCancelButtonID) return false;
  // Typed numbers are held to the signed 16-bit range, so 40000 becomes 32767. VPoint takes the
  // vertical value first. On Cancel the caller's standoff is untouched.
  standoff = VPoint{std::clamp(dialog->GetNumber('vert'), -32768, 32767), std::clamp(dialog->GetNumber('hori'), -32768, 32767)};
  return true;
}

// ---- tool extensions ----

void AddToolExtension(TNotebookView* view) {
  TChildView* sole = SoleFigure(view);
  TExtensionList* extensions = GetExtensionList();
  TToolExtensionDocument* document = GetToolExtensionDocument();
  if (sole == nullptr || extensions == nullptr || document == nullptr) RequireThrow();
  // The clone is made for the extension document, not the notebook's. The unique_ptr deletes it if
  // the name dialog is cancelled; only the insertion at the end gives it away.
  std::unique_ptr<TChildView> copy(dynamic_cast<TChildView*>(sole->Clone(document)));
  if (!copy) RequireThrow();
  // A tool draws figures of the size it was saved at.
  copy->RememberNaturalSize();
  Str255 name = InfoName(sole);
  if (!extensions->AskExtensionName(name)) return;
  extensions->InsertNamed(name, copy.release());
}

void RemoveToolExtensions() {
  TExtensionList* extensions = GetExtensionList();
  if (extensions == nullptr) RequireThrow();
  TToolsMenuView* palette = GetToolsPalette();
  // Compared with the count after the dialog, so that the palette keeps its tool when nothing was
  // removed.
  const int32_t before = extensions->GetCount();
  extensions->ChooseExtensionsToRemove();
  // The chosen extension may be gone: the selection tool takes its place.
  if (palette != nullptr && extensions->GetCount() != before && palette->GetCurrentExtension() != 0)
    palette->ChooseExtension(0);
}

// ---- bookmarks ----

void AddBookmark(TNotebookView* view) {
  TChildView* sole = SoleFigure(view);
  if (sole == nullptr) RequireThrow();
  // Copied before MakeBookmarks, so that an empty copy shows below that the notebook had no
  // bookmarks before the dialog.
  std::vector<BookmarkListElement> bookmarks = view->CopyBookmarks();
  Str255 name = InfoName(sole);
  const bool named = view->MakeBookmarks().AskBookmarkName(name);
  // The list may exist only because the dialog needed it. It goes before the test for Cancel, so
  // that neither a cancelled dialog nor the command's copy for Undo finds a list that was not
  // there before.
  if (bookmarks.empty()) view->DeleteBookmarks();
  if (!named) return;
  bookmarks.push_back({name, sole});
  view->PostCommand(new TBookmarksCommand(cAddBookmark, view, std::move(bookmarks)));
}

void RemoveBookmarks(TNotebookView* view) {
  TBookmarkList* list = view->GetBookmarks();
  if (list == nullptr) RequireThrow();
  // The dialog takes the chosen bookmarks out; the command does so again, undoably.
  const std::vector<BookmarkListElement> before = view->CopyBookmarks();
  list->ChooseBookmarksToRemove();
  std::vector<BookmarkListElement> after = view->CopyBookmarks();
  // The dialog can only shorten the list, so an equal size means that nothing was chosen and no
  // command is posted.
  if (after.size() == before.size()) return;
  // The old list must be back before the command is made, because its constructor copies the
  // view's bookmarks for Undo.
  view->SetBookmarks(before);
  view->PostCommand(new TBookmarksCommand(cRemoveBookmark, view, std::move(after)));
}

// Numbers outside 1 to the count, a missing list and an entry without a figure are ignored.
void GoToBookmark(TNotebookView* view, int32_t n) {
  TBookmarkList* bookmarks = view->GetBookmarks();
  if (bookmarks == nullptr || n < 1 || n > bookmarks->GetCount()) return;
  TChildView* figure = bookmarks->GetBookmarkChild(n);
  if (figure == nullptr) return;
  view->SelectChild(figure, false, false, true);
  VPoint margin{kBookmarkTopMargin, 0};
  ScaleLongPoint(view->GetScale(), true, margin);
  const VRect frame = figure->GetFrame();
  VRect visible;
  const int32_t height = view->GetVisibleRect(visible) ? visible.Height() : frame.Height();
  // The rectangle is as tall as the visible part and starts just above the figure, so revealing it
  // brings the figure to the top of the window instead of barely into view. At 100 per cent, with
  // the figure's top at 500 and 400 units visible, it runs from 494 to 894. If nothing is visible
  // the figure's own height serves.
  const VRect shown{frame.top - margin.v, frame.left, frame.top - margin.v + height, frame.right};
  view->RevealRect(shown, VPoint{shown.Height(), shown.Width()}, true);
}

void UpdateBookmarksMenu(TNotebookView* view) {
  FillNamedItems(kBookmarksMenu, kBookmarksMenuFixedItems, view->GetBookmarks(), SoleFigure(view),
                 [](const TItemList* list, int32_t n) {
                   // The cast holds because the list handed to FillNamedItems is the notebook's
                   // bookmark list; the appendix menu below relies on the same pairing.
                   return static_cast<const TBookmarkList*>(list)->GetBookmarkChild(n);
                 });
}

// ---- appendixes ----

void MoveToAppendixes(TNotebookView* view) {
  TAppendixList& appendixes = view->MakeAppendixes();
  TChildView* sole = SoleFigure(view);
  if (sole == nullptr) RequireThrow();
  Str255 name = InfoName(sole);
  bool replace = false;
  Str255 aliasName;
  if (!TAppendixList::AskAppendixName(name, replace, aliasName)) {
    // MakeAppendixes may have made the list just for this call, so a cancelled dialog must not
    // leave it behind empty.
    if (appendixes.GetCount() == 0) view->DeleteAppendixes();
    return;
  }
  // Emptied only after the dialog is confirmed, so Cancel costs the user no Undo.
  EmptyHistoryOf(view);
  // The figure is about to leave the notebook, so it must stop being the target while it is still
  // in place.
  if (view->GetTargetChild() == sole) view->SetTargetChild(nullptr);
  appendixes.AddAppendix(name, sole);
  if (!sole->RemoveFromParent(replace, aliasName)) {
    // No reference could be made: the figure leaves the notebook without one.
    sole->RemoveFromParent(false, aliasName);
  }
  TellDocument(view, cMoveToAppendixes);
}

void RemoveAppendixes(TNotebookView* view) {
  TAppendixList* appendixes = view->GetAppendixes();
  if (appendixes == nullptr) RequireThrow();
  const int32_t before = appendixes->GetCount();
  appendixes->ChooseAppendixesToRemove();
  // Read before the list may be deleted on the next line; from there on only the two counts are
  // used.
  const int32_t after = appendixes->GetCount();
  if (after == 0) view->DeleteAppendixes();
  // If the dialog removed nothing, the command history stays and the document is not marked
  // changed.
  if (after != before) {
    EmptyHistoryOf(view);
    TellDocument(view, cRemoveAppendix);
  }
}

void ReturnAppendix(TNotebookView* view) {
  TAppendixList* appendixes = view->GetAppendixes();
  if (appendixes == nullptr) RequireThrow();
  TChildView* sole = SoleFigure(view);
  // Row 0 means that no appendix is chosen.
  int32_t row = 0;
  bool withAlias = false, replace = false;
  if (sole != nullptr && sole->OriginalIsUnplaced()) {
    TChildView* original = sole->GetOriginal();
    if (original == nullptr) RequireThrow();
    // If the selected figure refers to an appendix, that row is offered, with the reference to be
    // replaced by its original. If the original is not in the list the row stays 0 and both
    // options stay off.
    row = appendixes->IndexOfFigure(original);
    withAlias = replace = row != 0;
  }
  if (!appendixes->ChooseAppendixToReturn(row, withAlias, replace) || row == 0) return;
  EmptyHistoryOf(view);
  TChildView* figure = appendixes->GetAppendix(row);
  // Noted before the figure is placed, because afterwards GetWindow would no longer lead to the
  // window it came from.
  TWindow* ownWindow = (figure->GetFlags() & kFigureOpenInOwnWindow) != 0 ? figure->GetWindow() : nullptr;
  figure->PlaceInParent(view, replace ? sole : nullptr);
  // The figure left its own window, which goes with it.
  if (ownWindow != nullptr && ownWindow != view->GetWindow()) ownWindow->Close();
  // A reference without a superview has been taken out of the notebook. The history was emptied
  // above, so no command there still needs it, and it is deleted here.
  if (replace && sole != nullptr && sole->GetSuperView() == nullptr) {
    // The reference the appendix replaced is no longer in the notebook.
    sole->SetDocument(nullptr);
    delete sole;
  }
  // The row is looked up again by figure, so the entry that goes is the one just placed even if
  // its row has changed.
  appendixes->ReleaseItem(appendixes->IndexOfFigure(figure));
  if (appendixes->GetCount() == 0) view->DeleteAppendixes();
  TellDocument(view, cReturnAppendix);
}

void ShowAppendix(TNotebookView* view, int32_t n) {
  TAppendixList* appendixes = view->GetAppendixes();
  if (appendixes == nullptr || n < 1 || n > appendixes->GetCount()) return;
  if (TChildView* figure = appendixes->GetAppendix(n)) figure->RevealInWindow(true);
}

void UpdateAppendixesMenu(TNotebookView* view) {
  FillNamedItems(kAppendixesMenu, kAppendixesMenuFixedItems, view->GetAppendixes(), SoleFigure(view),
                 [](const TItemList* list, int32_t n) { return static_cast<const TAppendixList*>(list)->GetAppendix(n); });
}

// ---- recalculation ----

std::vector<TChildView*> RecalculableFigures(TNotebookView* view) {
  // Keeps the order of the command's figures and drops those that cannot be recalculated, so the
  // result may be empty.
  std::vector<TChildView*> figures = CommandFigures(view);
  figures.erase(std::remove_if(figures.begin(), figures.end(), [](TChildView* f) { return !f->CanRecalculate(); }),
                figures.end());
  return figures;
}

// Uses the same tests as CollectRecalcFigures but stops at the first hit: the recalculation state
// of every child for all, the input status of the command's figures otherwise. Change the two
// together, or this answer and the list will disagree.
bool AnyFigureNeedsRecalc(TNotebookView* view, bool all) {
  if (all) {
    for (TChildView* child : view->GetChildren())
      if (child->GetRecalcState() != 0) return true;
    return false;
  }
  for (TChildView* figure : CommandFigures(view))
    if (figure->GetInputStatus() != 0) return true;
  return false;
}

std::unique_ptr<TChildItemList> CollectRecalcFigures(TNotebookView* view, bool all) {
  // The list only refers to the figures, so destroying it leaves them in the notebook.
  auto list = std::make_unique<TChildItemList>(0, FigureOwnership::kRefersToFigures);
  if (all) {
    for (TChildView* child : view->GetChildren())
      if (child->GetRecalcState() != 0) list->InsertFigure(child);
  } else {
    for (TChildView* figure : CommandFigures(view))
      if (figure->GetInputStatus() != 0) list->InsertFigure(figure);
  }
  return list;
}

// A dialog that cannot be made counts as a refusal. The dialog works on the caller's list itself,
// and RecalculateListed then runs over whatever the list holds.
bool ConfirmRecalcList(TChildItemList& list) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kRecalcListDialog);
  if (dialog == nullptr) return false;
  dialog->ShowItemList('list', &list);
  return dialog->Pose() != kCancelButtonID;
}

void RecalculateListed(TChildItemList& list) {
  // Rows count from 1. An exception from one figure ends the run, and the figures before it stay
  // recalculated.
  for (int32_t n = 1; n <= list.GetCount(); ++n) {
    TChildView* figure = list.GetFigure(n);
    if (figure == nullptr) RequireThrow();
    figure->Recalculate();
  }
}

// The result is true only when the list was confirmed and run through; an empty list, which is
// told by an alert, and a cancelled dialog both give false.
bool RecalculateFigures(TNotebookView* view, bool all) {
  std::unique_ptr<TChildItemList> list = CollectRecalcFigures(view, all);
  if (list->GetCount() == 0) {
    ParamText(GetIndString(kNotebookStrings, kNothingToRecalculateItem));
    Alert(kStopMessageAlert);
    return false;
  }
  if (!ConfirmRecalcList(*list)) return false;
  RecalculateListed(*list);
  return true;
}

void OpenInputDocuments(TNotebookView* view) {
  TDocumentAliasList inputs;
  for (TChildView* figure : RecalculableFigures(view))
    figure->ForEachInput([&](TObject* input) {
      // Inputs that are not document references are passed over.
      if (auto* reference = dynamic_cast<TDocumentAlias*>(input)) inputs.InsertSorted(reference);
    });
  if (inputs.GetCount() == 0) return;
  std::unique_ptr<TDocumentAliasList> chosen = TDocumentAliasList::ChooseAliases(inputs, false);
  // No list comes back when there is nothing to open, so the result is tested first.
  if (chosen) chosen->OpenAll(false);
}
