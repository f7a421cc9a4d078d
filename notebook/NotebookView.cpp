/*
 * Shows a notebook as text with figures on it, and adds bookmarks, appendixes, drawing tools and
 * the notebook's menus to its parent view. The palette's current tool reaches the page through
 * FollowTool, which turns it into the cursor id; the click and format methods then test that id to
 * choose between the text and the figures. Menu commands are sorted out in one chain that ends in
 * the parent view, and a matching enabling pass decides which can be chosen. Bookmarks and
 * appendixes live in lists that exist only once something needs them, and they are stored after
 * the parent's data. The view also keeps the program-wide searcher pointed at an open notebook.
 */
#include "notebook/NotebookView.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/ResultsView.h"
#include "app/DialogSession.h"
#include "app/VersionStamp.h"
#include "notebook/ArrangeCommands.h"
#include "notebook/ContainerSettings.h"
#include "notebook/DrawingTools.h"
#include "notebook/NotebookCommands.h"
#include "notebook/NotebookSearcher.h"
#include "notebook/PageLayoutViews.h"
#include "notebook/ProseCommands.h"
#include "notebook/ToolExtensions.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/FormatString.h"
#include "ui/StyleSheet.h"
#include "ui/ViewKinds.h"

namespace {

// The step for Zoom In and Zoom Out: two steps double or halve the size.
constexpr double kSqrt2 = 1.4142135623730951;
constexpr ResID kConfirmAlert = 1001;

// Display switches of the notebook menu and their item texts (string list 10007: "on" text,
// "off" text).
struct ToggleText {
  CommandNumber command;
  // Item numbers in string list 10007. The text names what choosing the item will do next, so it
  // changes with the state.
  int16_t whenOn, whenOff;
};
// The rows stand in the same order as the states array in EnableMenuCommands, which is matched to
// them by index; add or move a row in both places. The numbers for cShowHiddenText run the other
// way round because its state bit means that hidden text is hidden.
constexpr ToggleText kToggleTexts[] = {
    {cShowRuler, 9, 8},          {cShowSheetBreaks, 21, 20}, {cShowColumnFrames, 11, 10}, {cShowInvisibles, 13, 12},
    {cShowHiddenText, 14, 15},   {cShowPrintableAreas, 19, 18}, {cShowBinding, 17, 16},
};

// A results figure that is selected alone while no figure is edited in place: Recalculate, which
// such a figure takes itself while it is edited, reaches it from the notebook too, so that a
// click on the figure is enough.
TResultsView* SelectedResultsFigure(TNotebookView* view) {
  // With nothing selected, several figures selected or a sole figure of another kind, the cast
  // gives null, so callers need only one test.
  return view->GetTargetChild() == nullptr ? dynamic_cast<TResultsView*>(view->GetSoleSelectedChild()) : nullptr;
}

// True only while both keys are down at the moment of the call; it reads the keyboard, not the
// modifiers of an event.
bool CommandAndOptionHeld() {
  const uint32_t keys = GetCurrentKeyModifiers();
  return (keys & cmdKey) != 0 && (keys & optionKey) != 0;
}

}  // namespace

// The cursor id is also the view's record of the tool in use: DrawingToolChosen compares it with
// this value.
TNotebookView::TNotebookView() { fCursorId = kSelectionToolCursor; }

// Only the parent part is copied. The new view starts without bookmarks or appendixes, whose
// entries point at the other view's figures.
TNotebookView::TNotebookView(const TNotebookView& other, TEventHandler* handler) : TParentView(other, handler) {}

// The lists go first, while the figures owned by the parent class still exist. The searcher keeps
// a bare pointer to its target, so it must let go of this view here even if WillClose did not run
// before.
TNotebookView::~TNotebookView() {
  DeleteBookmarks();
  DeleteAppendixes();
  if (TNotebookSearcher* searcher = GetNotebookSearcher(); searcher != nullptr && searcher->GetTarget() == this)
    searcher->SetTarget(nullptr);
}

// A null list means that there are no bookmarks, and the other methods test for it. Call this only
// when one is about to be added or read.
TBookmarkList& TNotebookView::MakeBookmarks() {
  if (!fBookmarks) fBookmarks = std::make_unique<TBookmarkList>();
  return *fBookmarks;
}

TAppendixList& TNotebookView::MakeAppendixes() {
  if (!fAppendixes) fAppendixes = std::make_unique<TAppendixList>();
  return *fAppendixes;
}

// The elements hold the names and bare figure pointers, so a copy is usable only while those
// figures exist. Items count from 1, and a missing list gives an empty copy.
std::vector<BookmarkListElement> TNotebookView::CopyBookmarks() const {
  std::vector<BookmarkListElement> copy;
  for (int32_t n = 1; fBookmarks && n <= fBookmarks->GetCount(); ++n)
    copy.push_back({fBookmarks->GetItemName(n), fBookmarks->GetBookmarkChild(n)});
  return copy;
}

// Replaces the whole list. An empty argument leaves no list at all, since MakeBookmarks runs only
// inside the loop.
void TNotebookView::SetBookmarks(const std::vector<BookmarkListElement>& bookmarks) {
  DeleteBookmarks();
  for (const BookmarkListElement& bookmark : bookmarks) MakeBookmarks().AddBookmark(bookmark.name, bookmark.figure);
}

void TNotebookView::DeleteBookmarks() {
  if (!fBookmarks) return;
  // Deleting from the end keeps the numbers of the items still to be deleted unchanged.
  for (int32_t n = fBookmarks->GetCount(); n >= 1; --n) fBookmarks->DeleteItem(n);
  fBookmarks.reset();
}

void TNotebookView::DeleteAppendixes() {
  if (!fAppendixes) return;
  for (int32_t n = fAppendixes->GetCount(); n >= 1; --n) fAppendixes->DeleteItem(n);
  fAppendixes.reset();
}

void TNotebookView::DidCreateFromResource() {
  TParentView::DidCreateFromResource();
  fCursorId = kSelectionToolCursor;
}

// ---- stream -----------------------------------------------------------------------------------

void TNotebookView::WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
  // The order on the stream is the parent's data, the bookmarks, the appendixes and the ruler
  // byte. ReadFrom relies on exactly this order.
  TParentView::WriteLeavingOut(stream, leftOut);
  // A bookmark gives its figure's place among the figures written.
  const std::vector<TChildView*> written = FiguresKept(GetChildren(), leftOut);
  // The numbers of the bookmarks to write are gathered first because their count goes before them
  // on the stream.
  std::vector<int32_t> kept;
  for (int32_t n = 1; fBookmarks && n <= fBookmarks->GetCount(); ++n)
    if (!fBookmarks->GetBookmarkChild(n)->IsLeftOutBy(leftOut)) kept.push_back(n);
  stream.WriteShort(int16_t(kept.size()));
  for (int32_t n : kept) {
    const auto at = std::find(written.begin(), written.end(), fBookmarks->GetBookmarkChild(n));
    // Places count from 1 among the written figures only. With figures A, B and C and B left out,
    // a bookmark on C is stored as place 2, which is where C will stand when the notebook is read
    // back.
    stream.WriteLong(int32_t(at - written.begin()) + 1);
    stream.WritePString(fBookmarks->GetItemName(n));
  }
  if (fAppendixes) {
    fAppendixes->WriteLeavingOut(stream, leftOut);
  } else {
    // A zero count stands for a missing list, so the reader finds a count here in both cases.
    stream.WriteShort(0);
  }
  stream.WriteByte(IsRulerShown() ? 1 : 0);
}

void TNotebookView::ReadFrom(CStream_AC& stream) {
  // The parent comes first because it brings back the figures, and the bookmarks below refer to
  // them by place.
  TParentView::ReadFrom(stream);
  const int16_t bookmarks = stream.ReadShort();
  if (bookmarks < 0) ThrowCException(badFileFormat);
  // Made before the loop, which uses the list pointer directly. With a count of zero the pointer
  // stays null.
  if (bookmarks > 0) MakeBookmarks();
  for (int16_t i = 0; i < bookmarks; ++i) {
    const int32_t place = stream.ReadLong();
    // Places run from 1 to the number of subviews. Anything else, or a subview that is not a
    // figure, means a damaged file and ends the reading with an exception.
    if (place < 1 || place > CountSubViews()) ThrowCException(badFileFormat);
    auto* figure = dynamic_cast<TChildView*>(GetSubViewAt(place));
    const Str255 name = stream.ReadPString();
    if (figure == nullptr) ThrowCException(badFileFormat);
    fBookmarks->AddBookmark(name, figure);
  }
  const int16_t appendixes = stream.ReadShort();
  if (appendixes < 0) ThrowCException(badFileFormat);
  // With a count of zero the two bytes stay consumed and no list is made, which matches the zero
  // written for a missing list.
  if (appendixes > 0) {
    // The count is read again by the list.
    stream.SetPosition(stream.GetPosition() - 2);
    MakeAppendixes().ReadFrom(stream, GetDocument());
    // Appendixes stored open in their windows open again, now that each is read whole.
    if (fReopensStoredAppendixes) ReopenStoredOpenAppendixes();
  }
  ShowRuler(stream.ReadByte() != 0, false);
}

void TNotebookView::ReopenStoredOpenAppendixes() {
  if (fAppendixes == nullptr) return;
  // Entries without a figure are skipped, and so are figures whose stored state was not open.
  for (int32_t n = 1; n <= fAppendixes->GetCount(); ++n)
    if (TChildView* figure = fAppendixes->GetAppendix(n); figure != nullptr && figure->TakeStoredOpenState())
      figure->RevealInWindow(false);
}

// ---- tools and clicks -------------------------------------------------------------------------

bool TNotebookView::DrawingToolChosen() const { return fCursorId != kSelectionToolCursor; }

bool TNotebookView::DispatchClicksToSubviews() {
  // While a drawing tool is chosen, a click on a figure stays with the page, so that a new figure
  // can be started on top of an existing one.
  return TParentView::DispatchClicksToSubviews() && !DrawingToolChosen();
}

bool TNotebookView::DoesFirstClick() const {
  // A tool chosen from the menu bar leaves the activation with the window that holds the menu
  // bar: the drag that follows on the page is meant to draw, not only to bring the window back.
  const TToolsMenuView* palette = GetToolsPalette();
  // Asks the palette rather than the cursor id, which may still show the previous tool until
  // FollowTool runs again.
  return palette != nullptr && palette->GetCurrentTool() != kSelectionTool;
}

// Cursor ids follow the tool numbers: tool 3 gives kSelectionToolCursor + 3. Without a palette the
// offset is 0, which means the selection tool. The cursor is invalidated only on a change, because
// this runs at each idle call.
void TNotebookView::FollowTool() {
  TToolsMenuView* palette = GetToolsPalette();
  const int16_t cursor = int16_t(kSelectionToolCursor + (palette != nullptr ? palette->GetCurrentTool() : 0));
  if (cursor == fCursorId) return;
  fCursorId = cursor;
  if (TDispatcher* d = TDispatcher::Get()) d->InvalidateCursor();
}

void TNotebookView::ClickInText(const VPoint& where, TToolboxEvent* event) {
  // The tool may have changed since the last idle call, so the cursor id is brought up to date
  // before it decides what the click means.
  FollowTool();
  if (!DrawingToolChosen()) {
    TParentView::ClickInText(where, event);
    return;
  }
  // Shift keeps the present selection while drawing. Without an event there is no Shift to see, so
  // everything is deselected.
  if (event == nullptr || (event->fModifiers & shiftKey) == 0) DeselectAll(true);
  TToolsMenuView* palette = GetToolsPalette();
  TChildView* prototype = palette != nullptr ? palette->GetCurrentPrototype() : nullptr;
  // The tool's prototype figure supplies the tracker for its own kind. A missing palette, a
  // missing prototype and a prototype without a tracker all end in the same exception below.
  TTracker* sketcher = prototype != nullptr ? prototype->MakeSketcher(this, where, fZoom) : nullptr;
  if (sketcher == nullptr) ThrowCException(kToolNotSupportedError, 0, "The selected tool is not yet supported!");
  PostCommand(sketcher);
}

bool TNotebookView::DoIdle(IdlePhase phase) {
  // Holding Command and Option drops the tool even without a click. FollowTool comes after it, so
  // the cursor changes in the same idle call.
  if (TToolsMenuView* palette = GetToolsPalette(); palette != nullptr && CommandAndOptionHeld())
    palette->RevertTool(true);
  FollowTool();
  return TParentView::DoIdle(phase);
}

void TNotebookView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kFigurePlacedEvent || eventNumber == kPlacedFigureRemovedEvent) {
    auto* figure = dynamic_cast<TChildView*>(source);
    // A figure just placed takes over the document's settings for invisibles and hidden text, so
    // that its text is shown like the text around it. A figure being removed needs no such change.
    if (eventNumber == kFigurePlacedEvent && figure != nullptr && GetDoc() != nullptr)
      figure->SetTextFlags(GetProseAttributes(GetDoc()), kProseShowInvisibles | kProseHideHidden);
    if (TToolsMenuView* palette = GetToolsPalette()) {
      // Undoing a sketch keeps its tool, so that the figure can be drawn again at once.
      palette->SetToolSticky(eventNumber == kPlacedFigureRemovedEvent);
      palette->RevertTool(CommandAndOptionHeld());
    }
    FollowTool();
  }
  TParentView::HandleEvent(eventNumber, source, event);
}

void TNotebookView::ActivationChanged(bool active) {
  InstallViewMenu(kNotebookMenu, active);
  // Deactivation leaves the searcher's target alone, so the modeless find window can come to the
  // front and still search this notebook.
  if (active) {
    // Find and replace search the notebook activated last.
    if (TNotebookSearcher* searcher = GetNotebookSearcher()) searcher->SetTarget(this);
    for (TChildView* child : GetChildren())
      if (child->CanRecalculate()) child->UpdateRecalcBadge();
  }
  EnableToolMenus(active);
  TParentView::ActivationChanged(active);
}

void TNotebookView::ChildRemoved(TView* child) {
  // Bookmarks point at their figures, so those of a removed figure must go with it. Only direct
  // subviews are looked up; a view deeper down is passed on to the parent class alone.
  if (child->GetSuperView() == this && fBookmarks) fBookmarks->RemoveBookmarksOf(static_cast<TChildView*>(child));
  TParentView::ChildRemoved(child);
}

TChildView* TNotebookView::FindChildById(int32_t id) {
  // Figures on the pages win over appendixes when both have the id. Appendix entries without a
  // figure are skipped.
  if (TChildView* child = TParentView::FindChildById(id)) return child;
  for (int32_t n = 1; fAppendixes && n <= fAppendixes->GetCount(); ++n)
    if (TChildView* figure = fAppendixes->GetAppendix(n); figure != nullptr && figure->GetID() == id) return figure;
  return nullptr;
}

// ---- formats over the figures of the tools ----------------------------------------------------

void TNotebookView::CollectPrototypeMatches(std::vector<TChildView*>& list) {
  std::vector<TChildView*> selected;
  CollectSelectedChildren(&selected);
  TPrototypeList* prototypes = GetPrototypeList();
  for (int32_t n = 1; prototypes != nullptr && n <= prototypes->GetCount(); ++n) {
    TChildView* prototype = prototypes->GetFigure(n);
    if (prototype == nullptr) continue;
    // Each prototype contributes at most one figure, the first selected one of its class. With two
    // graphs and a table selected and one prototype for each class, the list holds the first graph
    // and the table, in the order of the prototypes.
    for (TChildView* figure : selected)
      if (figure->GetClassID() == prototype->GetClassID()) {
        list.push_back(figure);
        break;
      }
  }
}

// The pointer must be a CStream_AC. Figures are visited in the same order as in
// WriteFiguresFormatData, so data written for a selection is read back by the same figures if the
// selection and the prototypes have not changed.
void TNotebookView::ReadFiguresFormatData(void* stream) {
  std::vector<TChildView*> figures;
  CollectPrototypeMatches(figures);
  for (TChildView* figure : figures) figure->ReadFormatData(*static_cast<CStream_AC*>(stream), 0, false);
}

void TNotebookView::WriteFiguresFormatData(void* stream) {
  std::vector<TChildView*> figures;
  CollectPrototypeMatches(figures);
  for (TChildView* figure : figures) figure->WriteFormatData(*static_cast<CStream_AC*>(stream), 0);
}

void TNotebookView::ApplyStyleSheetToFigures(void* sheet) {
  std::vector<TChildView*> figures;
  CollectPrototypeMatches(figures);
  for (TChildView* figure : figures) figure->ApplyStyleSheet(static_cast<const TStyleSheet*>(sheet), 0, true);
}

void TNotebookView::ApplyFormatToFigures(void* format) {
  std::vector<TChildView*> figures;
  CollectPrototypeMatches(figures);
  for (TChildView* figure : figures) figure->ApplyFormat(static_cast<const TFormatString*>(format), 0, false);
}

void TNotebookView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  // Shared by the four format methods: the format goes to the figures only with a drawing tool
  // chosen and the view out of text mode. In all other cases the parent view handles it.
  if (!DrawingToolChosen() || IsTextMode()) {
    TParentView::ApplyFormat(format, part, redraw);
    return;
  }
  ForwardToChildrenD(const_cast<TFormatString*>(format));
  if (redraw) ForceRedraw();
}

void TNotebookView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) {
  if (!DrawingToolChosen() || IsTextMode()) {
    TParentView::ApplyStyleSheet(sheet, part, redraw);
    return;
  }
  ForwardToChildrenC(const_cast<TStyleSheet*>(sheet));
}

void TNotebookView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  if (!DrawingToolChosen() || IsTextMode()) {
    TParentView::ReadFormatData(stream, part, redraw);
    return;
  }
  ForwardToChildrenA(&stream);
  if (redraw) ForceRedraw();
}

void TNotebookView::WriteFormatData(CStream_AC& stream, int16_t part) {
  if (!DrawingToolChosen() || IsTextMode()) {
    TParentView::WriteFormatData(stream, part);
    return;
  }
  ForwardToChildrenB(&stream);
}

// ---- recalculation and closing ----------------------------------------------------------------

void TNotebookView::OfferRecalculation() {
  // Returns without asking when nothing is outdated, so the confirmation never appears with an
  // empty purpose.
  if (!AnyFigureNeedsRecalc(this, true)) return;
  std::unique_ptr<TChildItemList> list = CollectRecalcFigures(this, true);
  if (ConfirmRecalcList(*list)) RecalculateListed(*list);
}

void TNotebookView::WillClose() {
  TNotebookSearcher* searcher = GetNotebookSearcher();
  // This view is passed as the one to exclude because its window may still be among the open ones.
  // The result may be null, which leaves the searcher without a target.
  if (searcher != nullptr && searcher->GetTarget() == this) searcher->SetTarget(FindOtherNotebookView(this));
}

// ---- commands ---------------------------------------------------------------------------------

bool TNotebookView::HandleListMenuCommand(CommandNumber command) {
  int16_t menu = 0;
  int16_t item = 0;
  // Splits a command that stands for a menu and an item. Other commands give false, and
  // HandleMenuCommand goes on with its own cases.
  if (!IsMenuItemCommand(command, menu, item)) return false;
  TToolsMenuView* palette = GetToolsPalette();
  switch (menu) {
    case kToolsMenu:
      // Menu items count from 1 and tools from 0, so item 3 chooses tool 2.
      if (palette != nullptr) palette->ChooseTool(item - 1);
      break;
    case kExtensionsMenu:
      // Extension 0 stands for the fixed items. The first item after them gives 1, the same number
      // that the second item of the extension tools menu gives below.
      if (palette != nullptr) palette->ChooseExtension(item > kExtensionsMenuFixedItems ? item - kExtensionsMenuFixedItems : 0);
      break;
    case kExtensionToolsMenu:
      if (palette != nullptr) palette->ChooseExtension(item - 1);
      break;
    case kBookmarksMenu:
      if (item > kBookmarksMenuFixedItems) GoToBookmark(this, item - kBookmarksMenuFixedItems);
      // Returns at once, past the code below that makes the tool sticky: going to a bookmark or an
      // appendix must not change how the current tool behaves.
      return true;
    case kAppendixesMenu:
      if (item > kAppendixesMenuFixedItems) ShowAppendix(this, item - kAppendixesMenuFixedItems);
      return true;
    default:
      return false;
  }
  // A tool chosen from a menu stays until another is chosen.
  if (palette != nullptr) palette->SetToolSticky(true);
  FollowTool();
  return true;
}

bool TNotebookView::HandleMenuCommand(CommandNumber command) {
  if (HandleListMenuCommand(command)) return true;
  // Without such a figure the command falls through to the parent view at the end of the switch.
  if (command == cRecalculateResults)
    if (TResultsView* results = SelectedResultsFigure(this)) {
      results->RecalculateWithPanel();
      return true;
    }
  // A range test, so the find commands must stay numbered without a gap from 1300 to 1305.
  if (command >= cFindMenu && command <= cReplaceAndFindNext) {
    TNotebookSearcher* searcher = GetNotebookSearcher();
    if (searcher == nullptr) RequireThrow();
    if (searcher->GetTarget() == nullptr) searcher->SetTarget(this);
    searcher->DoCommand(command);
    return true;
  }
  // A command that changes the text or what the notebook stores (its layout and display settings
  // among them) is an undoable command posted to the history, which counts it as a change: Save
  // is offered, closing asks, and Undo takes back that command, not the typing before it.
  ContainerSettings settings = GetContainerSettings(*this);
  auto toggle = [&](bool DisplayPrefs::*field) {
    settings.display.*field = !(settings.display.*field);
    ChangeContainerSettings(*this, command, settings);
  };
  auto toggleTextDisplay = [&](uint32_t bit) {
    settings.textDisplay ^= bit;
    ChangeContainerSettings(*this, command, settings);
  };
  const double factor = GetMagnificationDivisor(fZoom);
  if (command >= cFirstTextFlow && command <= cLastTextFlow) {
    PostCommand(new TTextFlowCommand(command, this));
    return true;
  }
  switch (command) {
    case cGetInfo:
      ShowInfoOfSelection(this);
      return true;
    case cOpenInWindow:
      OpenSelectionInWindows(this);
      return true;
    case cMakeAlias:
      MakeAliasesOfSelection(this);
      return true;
    case cShowOriginal:
      ShowOriginalOfSole(this);
      return true;
    case cNeverEnabled:
      return true;
    case cInsertPageBreak:
      PostCommand(new TProseBreakCommand(command, this));
      return true;
    case cPageLayout:
      EditPageLayout(command);
      return true;
    case cShowToolsPalette:
      if (TToolsMenuView* palette = GetToolsPalette()) palette->ShowPalette(!palette->IsPaletteShown());
      return true;
    case cAddToolExtension:
      AddToolExtension(this);
      return true;
    case cRemoveToolExtension:
      RemoveToolExtensions();
      return true;
    case cAddBookmark:
      AddBookmark(this);
      return true;
    case cRemoveBookmark:
      RemoveBookmarks(this);
      return true;
    case cSendToBack:
    case cBringToFront:
      PostCommand(new TReorderCommand(command, this));
      return true;
    case cGroup:
      PostCommand(new TGroupCommand(command, this));
      return true;
    case cUngroup:
      PostCommand(new TUngroupCommand(command, this));
      return true;
    case cAlign: {
      // These settings belong to the dialog and hide the container settings of the same name
      // within this case.
      AlignmentSettings settings;
      if (RunAlignmentDialog(settings)) PostCommand(new TAlignCommand(command, this, settings));
      return true;
    }
    case cRememberNaturalSize: {
      ParamText(GetIndString(kNotebookStrings, kNaturalSizeQuestionItem));
      if (Alert(kConfirmAlert) != 1) return true;
      // Confirmed for figures whose natural size is their size already, it changes nothing.
      auto remember = std::make_unique<TRememberSizeCommand>(command, this);
      // Ownership passes on only when the command is posted; otherwise the pointer deletes it here
      // and the history gets no empty step.
      if (remember->ChangesAny()) PostCommand(remember.release());
      return true;
    }
    case cRestoreNaturalSize:
      PostCommand(new TRestoreFigureCommand(command, this));
      return true;
    case cStandoff: {
      TChildView* first = GetFirstSelectedChild();
      if (first == nullptr) RequireThrow();
      // The dialog starts from the standoff of the first selected figure. EnableNotebookCommands
      // enables the command only with a selection, so a missing figure is treated as an error.
      VPoint standoff = first->GetStandoff();
      if (RunStandoffDialog(standoff)) PostCommand(new TTextStandoffCommand(command, this, standoff));
      return true;
    }
    case cMoveToAppendixes:
      MoveToAppendixes(this);
      return true;
    case cRemoveAppendix:
      RemoveAppendixes(this);
      return true;
    case cReturnAppendix:
      ReturnAppendix(this);
      return true;
    case cShowRuler:
      settings.rulerShown = !settings.rulerShown;
      ChangeContainerSettings(*this, command, settings);
      return true;
    // Two command numbers share one switch, so either of them flips the same setting.
    case cShowSheetBreaks:
    case cShowBreaks:
      toggle(&DisplayPrefs::showBreaks);
      return true;
    case cShowColumnFrames:
      toggle(&DisplayPrefs::showColumns);
      return true;
    case cShowPrintableAreas:
      toggle(&DisplayPrefs::showPrintable);
      return true;
    case cShowBinding:
      toggle(&DisplayPrefs::showBinding);
      return true;
    case cShowInvisibles:
      toggleTextDisplay(kProseShowInvisibles);
      return true;
    case cShowHiddenText:
      // The bit means that hidden text is hidden, so setting it takes that text out of view.
      toggleTextDisplay(kProseHideHidden);
      return true;
    case cDisplaySettings:
      if (RunDisplayPrefsDialog(settings.display)) ChangeContainerSettings(*this, command, settings);
      return true;
    case cZoom: {
      int32_t code = fZoom;
      // Zooming changes the view directly instead of posting a command, so Undo does not take it
      // back. Choosing the present scale again does nothing.
      if (RunZoomDialog(GetFitScale(), code) && code != fZoom) SetScale(code, true);
      return true;
    }
    case cZoomIn:
      // The divisor says how many times smaller than full size the page is shown. From 2 one step
      // gives about 1.41 and the next 1.0; the limit of 1.0 keeps zooming from going beyond actual
      // size.
      SetScale(MakeMagnificationCode(std::max(1.0, factor / kSqrt2)), true);
      return true;
    case cZoomOut:
      // Zooming out stops at the fit scale.
      SetScale(std::min(GetFitScale(), MakeMagnificationCode(factor * kSqrt2)), true);
      return true;
    case cActualSize:
      SetScale(kMagnification100, true);
      return true;
    case cZoomToFit:
      SetScale(GetFitScale(), true);
      return true;
    case cAutoRecalcOn:
    case cAutoRecalcOff: {
      auto recalc = std::make_unique<TAutoRecalcCommand>(command, this, command == cAutoRecalcOn, RecalculableFigures(this));
      if (recalc->ChangesAny()) PostCommand(recalc.release());
      return true;
    }
    case cRecalculateOutdated:
    case cRecalculateSelected:
      // The recalculated results cannot be taken back: the change is counted outside the history.
      if (RecalculateFigures(this, command == cRecalculateOutdated) && GetDocument() != nullptr)
        GetDocument()->StoredDataChanged(command, this);
      return true;
    case cOpenInputDocuments:
      OpenInputDocuments(this);
      return true;
    default:
      return TParentView::HandleMenuCommand(command);
  }
}

void TNotebookView::EnableNotebookCommands() {
  TChildView* target = GetTargetChild();
  std::vector<TChildView*> selected;
  // While a figure is edited in place the list stays empty. The commands that need a count, such
  // as grouping and aligning, are then off, while Get Info and its neighbours still work through
  // the target.
  if (target == nullptr) CollectSelectedChildren(&selected);
  const size_t count = selected.size();
  TChildView* sole = SoleFigure(this);
  const bool anyFigure = target != nullptr || count > 0;
  const bool soleIsOriginal = sole != nullptr && sole->IsOriginal();
  bool anyGroup = false;
  // The text flow shared by the selected figures: -1 before the first one, 0 once two differ.
  // Flows 2, 2 and 3 give 2, 2 and then 0.
  int32_t commonMode = -1;
  for (TChildView* figure : selected) {
    anyGroup = anyGroup || figure->IsGroup();
    const int32_t mode = figure->GetTextFlow();
    commonMode = commonMode == -1 || commonMode == mode ? mode : 0;
  }
  if (commonMode < 0) commonMode = 0;
  for (CommandNumber c : {cGetInfo, cOpenInWindow, cMakeAlias}) Enable(c, anyFigure);
  Enable(cShowOriginal, sole != nullptr && !sole->IsOriginal());
  Enable(cShowToolsPalette, GetToolsPalette() != nullptr);
  if (TToolsMenuView* palette = GetToolsPalette())
    SetMenuCommandText(cShowToolsPalette, palette->IsPaletteShown() ? "Hide Tools Palette" : "Show Tools Palette");
  TExtensionList* extensions = GetExtensionList();
  const bool anyExtension = extensions != nullptr && extensions->GetCount() > 0;
  // A submenu's title is enabled as soon as one of its items could be used.
  Enable(cToolExtensionsMenu, soleIsOriginal || anyExtension);
  Enable(cAddToolExtension, soleIsOriginal && extensions != nullptr);
  Enable(cRemoveToolExtension, anyExtension);
  const bool anyBookmark = fBookmarks && fBookmarks->GetCount() > 0;
  Enable(cBookmarksMenu, sole != nullptr || anyBookmark);
  Enable(cAddBookmark, sole != nullptr);
  Enable(cRemoveBookmark, anyBookmark);
  UpdateBookmarksMenu(this);
  Enable(cArrangeMenu, count > 0 || anyGroup);
  Enable(cSendToBack, count > 0);
  Enable(cBringToFront, count > 0);
  Enable(cGroup, count >= 2);
  Enable(cAlign, count >= 2);
  Enable(cUngroup, anyGroup);
  Enable(cRememberNaturalSize, count > 0);
  Enable(cRestoreNaturalSize,
         std::any_of(selected.begin(), selected.end(), [](TChildView* f) { return f->HasNaturalSize(); }));
  Enable(cTextFlowMenu, count > 0);
  // A text flow command is 10600 plus the flow it sets, so with a common flow of 2 the check goes
  // to 10602.
  for (CommandNumber c = cFirstTextFlow; c <= cLastTextFlow; ++c) EnableCheck(c, count > 0, commonMode == c - 10600);
  Enable(cStandoff, count > 0 && commonMode != kTextIgnoresFigure);
  const bool anyAppendix = fAppendixes && fAppendixes->GetCount() > 0;
  Enable(cAppendixesMenu, soleIsOriginal || anyAppendix);
  Enable(cMoveToAppendixes, soleIsOriginal);
  Enable(cRemoveAppendix, anyAppendix);
  Enable(cReturnAppendix, anyAppendix);
  UpdateAppendixesMenu(this);
  const std::vector<TChildView*> recalculable = RecalculableFigures(this);
  const bool outdated = AnyFigureNeedsRecalc(this, true);
  Enable(cRecalculateMenu, outdated || !recalculable.empty());
  // On an empty list both all_of and none_of are true, so the emptiness tests are what keep the
  // checks off. A mixed selection checks neither On nor Off.
  const bool allAuto = !recalculable.empty() &&
                       std::all_of(recalculable.begin(), recalculable.end(), [](TChildView* f) { return f->GetAutoRecalc(); });
  const bool noneAuto = std::none_of(recalculable.begin(), recalculable.end(), [](TChildView* f) { return f->GetAutoRecalc(); });
  EnableCheck(cAutoRecalcOn, !recalculable.empty(), allAuto);
  EnableCheck(cAutoRecalcOff, !recalculable.empty(), !recalculable.empty() && noneAuto);
  Enable(cRecalculateOutdated, outdated);
  Enable(cRecalculateSelected, !recalculable.empty());
  Enable(cOpenInputDocuments, !recalculable.empty());
}

void TNotebookView::EnableMenuCommands() {
  TParentView::EnableMenuCommands();
  if (SelectedResultsFigure(this) != nullptr) Enable(cRecalculateResults, true);
  for (CommandNumber c : {cPageLayout, cDisplaySettings, cZoom, cZoomMenu, cDisplayMenu}) Enable(c, true);
  // The break goes where the keys go: not into the text while a figure takes them (it is selected,
  // or a text box is typed in), which would put it out of sight at the caret the text kept.
  Enable(cInsertPageBreak, IsTextMode() && IsEditable());
  const DisplayPrefs& prefs = GetDisplayPrefs();
  const uint32_t attributes = GetDoc() != nullptr ? GetProseAttributes(GetDoc()) : 0;
  // One state for each row of kToggleTexts, in the same order.
  const bool states[] = {IsRulerShown(), prefs.showBreaks, prefs.showColumns, (attributes & kProseShowInvisibles) != 0,
                         (attributes & kProseHideHidden) != 0, prefs.showPrintable, prefs.showBinding};
  for (size_t i = 0; i < std::size(kToggleTexts); ++i) {
    Enable(kToggleTexts[i].command, true);
    const std::string text = GetIndString(kNotebookStrings, states[i] ? kToggleTexts[i].whenOn : kToggleTexts[i].whenOff);
    // An empty string leaves the item with the text it has.
    if (!text.empty()) SetMenuCommandText(kToggleTexts[i].command, text);
  }
  Enable(cShowBreaks, true);
  Enable(cZoomIn, fZoom != kMagnification100 && GetMagnificationDivisor(fZoom) > 1.0);
  Enable(cActualSize, fZoom != kMagnification100 && GetMagnificationDivisor(fZoom) > 1.0);
  // A larger divisor means a smaller page, so there is room to zoom out while the divisor is below
  // that of the fit scale.
  const bool canZoomOut = GetMagnificationDivisor(fZoom) < GetMagnificationDivisor(GetFitScale());
  Enable(cZoomOut, canZoomOut);
  Enable(cZoomToFit, canZoomOut);
  EnableNotebookCommands();
  EnableToolMenus(true);
  if (TToolsMenuView* palette = GetToolsPalette()) {
    // Sets or clears the check of each item, so the mark of the previous tool goes away. Items and
    // framed cells are compared by the same numbers.
    if (TMenu* tools = palette->GetMenu())
      for (int16_t item = 1; item <= tools->CountItems(); ++item) tools->CheckItem(item, palette->GetFramedCell() == item);
  }
  if (TNotebookSearcher* searcher = GetNotebookSearcher()) searcher->EnableCommands();
}

// ---- program-wide -----------------------------------------------------------------------------

std::vector<TNotebookView*> CollectOpenNotebookViews() {
  // Hidden windows count too, unlike in FindOtherNotebookView. Without an application the list is
  // empty.
  std::vector<TNotebookView*> views;
  TApplication* application = GetApplication();
  if (application == nullptr) return views;
  for (TDocument* document : application->GetDocuments())
    for (TWindow* window : document->GetWindows())
      if (auto* view = dynamic_cast<TNotebookView*>(window->FindSubView(kNotebookViewID))) views.push_back(view);
  return views;
}

TNotebookView* FindOtherNotebookView(TNotebookView* excluded) {
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr) return nullptr;
  for (TWindow* window : d->GetWindows()) {
    // Windows without a document or not shown are passed over, so the searcher is not handed a
    // notebook the user cannot see. The first match in the dispatcher's window order wins.
    if (window->GetDocument() == nullptr || !window->IsShown()) continue;
    auto* view = dynamic_cast<TNotebookView*>(window->FindSubView(kNotebookViewID));
    if (view != nullptr && view != excluded) return view;
  }
  return nullptr;
}

void RegisterNotebookViewClasses() { RegisterClass<TNotebookView>("TNotebookView"); }
