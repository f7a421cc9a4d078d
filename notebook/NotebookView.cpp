#include "notebook/NotebookView.h"

#include <algorithm>
#include <cmath>

#include "app/DialogSession.h"
#include "app/VersionStamp.h"
#include "notebook/PageLayoutViews.h"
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
#include "platform/resources/Resources.h"
#include "ui/ViewKinds.h"

namespace {

constexpr ResID kRecalcListDialog = 10310;
constexpr double kSqrt2 = 1.4142135623730951;

// The names of figures, for the recalculation dialog's list.
struct NamedFigure {
  Str255 name;
  TChildView* figure = nullptr;
};
class CFigureNames : public TemplateMenuItemList<NamedFigure> {};

// Display switches of the notebook menu and their item texts (string list 10007: "on" text,
// "off" text).
struct ToggleText {
  CommandNumber command;
  int16_t whenOn, whenOff;
};
constexpr ToggleText kToggleTexts[] = {
    {cShowRuler, 9, 8},          {cShowSheetBreaks, 21, 20}, {cShowColumnFrames, 11, 10}, {cShowInvisibles, 13, 12},
    {cShowHiddenText, 14, 15},   {cShowPrintableAreas, 19, 18}, {cShowBinding, 17, 16},
};

}  // namespace

TNotebookView::TNotebookView() { fCursorId = kSelectionToolCursor; }

TNotebookView::TNotebookView(const TNotebookView& other, TEventHandler* handler) : TParentView(other, handler) {}

TNotebookView::~TNotebookView() {
  if (fBookmarks) {
    for (int32_t n = fBookmarks->GetCount(); n >= 1; --n) fBookmarks->DeleteItem(n);
    fBookmarks.reset();
  }
  if (fAppendixes) {
    for (int32_t n = fAppendixes->GetCount(); n >= 1; --n) fAppendixes->DeleteItem(n);
    fAppendixes.reset();
  }
}

TBookmarkList& TNotebookView::MakeBookmarks() {
  if (!fBookmarks) fBookmarks = std::make_unique<TBookmarkList>();
  return *fBookmarks;
}

TAppendixList& TNotebookView::MakeAppendixes() {
  if (!fAppendixes) fAppendixes = std::make_unique<TAppendixList>();
  return *fAppendixes;
}

void TNotebookView::DidCreateFromResource() {
  TParentView::DidCreateFromResource();
  fCursorId = kSelectionToolCursor;
}

// ---- stream -----------------------------------------------------------------------------------

void TNotebookView::WriteTo(CStream_AC& stream) {
  TParentView::WriteTo(stream);
  const int32_t bookmarks = fBookmarks ? fBookmarks->GetCount() : 0;
  stream.WriteShort(int16_t(bookmarks));
  for (int32_t n = 1; n <= bookmarks; ++n) {
    const auto& subs = GetSubViews();
    const auto at = std::find(subs.begin(), subs.end(), fBookmarks->GetFigure(n));
    stream.WriteLong(int32_t(at - subs.begin()) + 1);
    stream.WritePString(fBookmarks->GetItemName(n));
  }
  std::vector<TChildView*> appendixes;
  for (int32_t n = 1; fAppendixes && n <= fAppendixes->GetCount(); ++n)
    if (TChildView* figure = fAppendixes->GetFigure(n); figure != nullptr && figure->GetClipboardKind() != 0)
      appendixes.push_back(figure);
  stream.WriteShort(int16_t(appendixes.size()));
  for (TChildView* figure : appendixes) {
    stream.WriteShort(figure->GetClipboardKind());
    figure->WriteTo(stream);
  }
  stream.WriteByte(IsRulerShown() ? 1 : 0);
}

void TNotebookView::ReadFrom(CStream_AC& stream) {
  TParentView::ReadFrom(stream);
  const int16_t bookmarks = stream.ReadShort();
  if (bookmarks < 0) ThrowCException(badFileFormat);
  if (bookmarks > 0) MakeBookmarks();
  for (int16_t i = 0; i < bookmarks; ++i) {
    const int32_t place = stream.ReadLong();
    if (place < 1 || place > CountSubViews()) ThrowCException(badFileFormat);
    auto* figure = dynamic_cast<TChildView*>(GetSubViewAt(place));
    const Str255 name = stream.ReadPString();
    if (figure == nullptr) ThrowCException(badFileFormat);
    fBookmarks->AddBookmark(name, figure);
  }
  const int16_t appendixes = stream.ReadShort();
  if (appendixes < 0) ThrowCException(badFileFormat);
  if (appendixes > 0) MakeAppendixes();
  for (int16_t i = 0; i < appendixes; ++i) {
    std::unique_ptr<TChildView> figure(MakeStoredFigure(stream.ReadShort(), GetDocument()));
    figure->ReadFrom(stream);
    const Str255 name = figure->GetInfo() != nullptr ? figure->GetInfo()->GetName() : Str255{};
    fAppendixes->AddAppendix(name, figure.release());
  }
  ShowRuler(stream.ReadByte() != 0, false);
}

// ---- tools and clicks -------------------------------------------------------------------------

bool TNotebookView::DispatchClicksToSubviews() {
  return TParentView::DispatchClicksToSubviews() && fCursorId == kSelectionToolCursor;
}

void TNotebookView::FollowTool() {
  MDrawingTools* tools = GetDrawingTools();
  const int16_t cursor = int16_t(kSelectionToolCursor + (tools != nullptr ? tools->GetCurrentTool() : 0));
  if (cursor == fCursorId) return;
  fCursorId = cursor;
  if (TDispatcher* d = TDispatcher::Get()) d->InvalidateCursor();
}

void TNotebookView::ClickInText(const VPoint& where, TToolboxEvent* event) {
  if (fCursorId == kSelectionToolCursor) {
    TParentView::ClickInText(where, event);
    return;
  }
  if (event == nullptr || (event->fModifiers & shiftKey) == 0) DeselectAll(true);
  MDrawingTools* tools = GetDrawingTools();
  TChildView* prototype = tools != nullptr ? tools->GetCurrentPrototype() : nullptr;
  TTracker* sketcher = prototype != nullptr ? prototype->MakeSketcher(this, where, fZoom) : nullptr;
  if (sketcher == nullptr) ThrowCException(kToolNotSupportedError, 0, "The selected tool is not yet supported!");
  PostCommand(sketcher);
}

bool TNotebookView::DoIdle(IdlePhase phase) {
  // The command and option keys held bring back the tool chosen last; a chosen tool otherwise
  // stays until it was used once (reverted after the sketch).
  if (MDrawingTools* tools = GetDrawingTools()) {
    const uint32_t keys = GetCurrentKeyModifiers();
    if ((keys & cmdKey) != 0 && (keys & optionKey) != 0) tools->RevertTool(true);
  }
  FollowTool();
  return TParentView::DoIdle(phase);
}

void TNotebookView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kFigurePlacedEvent || eventNumber == kPlacedFigureRemovedEvent) {
    auto* figure = dynamic_cast<TChildView*>(source);
    if (eventNumber == kFigurePlacedEvent && figure != nullptr && GetDoc() != nullptr)
      figure->SetTextFlags(GetProseAttributes(GetDoc()), kProseShowInvisibles | kProseHideHidden);
    if (MDrawingTools* tools = GetDrawingTools()) {
      tools->SetToolSticky(eventNumber == kPlacedFigureRemovedEvent);
      const uint32_t keys = GetCurrentKeyModifiers();
      tools->RevertTool((keys & cmdKey) != 0 && (keys & optionKey) != 0);
    }
    FollowTool();
  }
  TParentView::HandleEvent(eventNumber, source, event);
}

void TNotebookView::ActivationChanged(bool active) {
  InstallViewMenu(kNotebookMenu, active);
  if (active)
    for (TChildView* child : GetChildren())
      if (child->CanRecalculate()) child->UpdateRecalcBadge();
  EnableToolMenus(active);
  TParentView::ActivationChanged(active);
}

void TNotebookView::ChildRemoved(TView* child) {
  if (child->GetSuperView() == this && fBookmarks) fBookmarks->RemoveBookmark(static_cast<TChildView*>(child));
  TParentView::ChildRemoved(child);
}

TChildView* TNotebookView::FindChildById(int32_t id) {
  if (TChildView* child = TParentView::FindChildById(id)) return child;
  for (int32_t n = 1; fAppendixes && n <= fAppendixes->GetCount(); ++n)
    if (TChildView* figure = fAppendixes->GetFigure(n); figure != nullptr && figure->GetID() == id) return figure;
  return nullptr;
}

void TNotebookView::CollectPrototypeMatches(std::vector<TChildView*>& list) {
  std::vector<TChildView*> selected;
  CollectSelectedChildren(&selected);
  MDrawingTools* tools = GetDrawingTools();
  auto* drawing = dynamic_cast<CDrawingTools*>(tools);
  if (drawing == nullptr) return;
  for (int32_t tool = 1; tool < kToolCount; ++tool) {
    drawing->SelectTool(tool);
    TChildView* prototype = drawing->GetCurrentPrototype();
    if (prototype == nullptr) continue;
    for (TChildView* figure : selected)
      if (figure->GetClassID() == prototype->GetClassID()) {
        list.push_back(figure);
        break;
      }
  }
  drawing->SelectTool(kSelectionTool);
}

void TNotebookView::OfferRecalculation() {
  CFigureNames names;
  for (TChildView* child : GetChildren())
    if (child->GetRecalcState() != 0)
      names.AddItem(NamedFigure{child->GetInfo() != nullptr ? child->GetInfo()->GetName() : Str255{}, child});
  if (names.GetCount() == 0) return;
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kRecalcListDialog);
  if (dialog == nullptr) return;
  dialog->ShowItemList('list', &names);
  if (dialog->Pose() == kCancelButtonID) return;
  for (int32_t n = 1; n <= names.GetCount(); ++n) {
    TChildView* figure = names.GetItem(n).figure;
    if (figure == nullptr) RequireThrow();
    figure->Recalculate();
  }
}

void TNotebookView::WillClose() {}

// ---- commands ---------------------------------------------------------------------------------

bool TNotebookView::HandleMenuCommand(CommandNumber command) {
  int16_t menu = 0;
  int16_t item = 0;
  if (IsMenuItemCommand(command, menu, item) && menu == kToolsMenu) {
    if (MDrawingTools* tools = GetDrawingTools()) {
      tools->ChooseTool(item - 1);
      tools->SetToolSticky(true);
      FollowTool();
    }
    return true;
  }
  DisplayPrefs prefs = GetDisplayPrefs();
  auto toggle = [&](bool DisplayPrefs::*field) {
    prefs.*field = !(prefs.*field);
    SetDisplayPrefs(prefs, true);
    if (GetDocument() != nullptr) GetDocument()->Changed(command, this);
  };
  auto toggleAttribute = [&](uint32_t bit) {
    StyledDoc doc = GetDoc();
    if (doc == nullptr) return;
    const uint32_t attributes = GetProseAttributes(doc) ^ bit;
    SetProseAttributes(doc, attributes);
    ForceRedraw();
    for (TChildView* child : GetChildren()) child->SetTextFlags(attributes, bit);
  };
  const double factor = GetMagnificationDivisor(fZoom);
  switch (command) {
    case cInsertPageBreak:
      InsertBreakCharacter(true);
      if (GetDocument() != nullptr) GetDocument()->Changed(command, this);
      return true;
    case cPageLayout:
      EditPageLayout();
      return true;
    case cShowRuler:
      ShowRuler(!IsRulerShown(), true);
      return true;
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
      toggleAttribute(kProseShowInvisibles);
      return true;
    case cShowHiddenText:
      toggleAttribute(kProseHideHidden);
      return true;
    case cDisplaySettings:
      if (RunDisplayPrefsDialog(prefs)) SetDisplayPrefs(prefs, true);
      return true;
    case cZoom: {
      int32_t code = fZoom;
      if (RunZoomDialog(GetFitScale(), code) && code != fZoom) SetScale(code, true);
      return true;
    }
    case cZoomIn:
      SetScale(MakeMagnificationCode(std::max(1.0, factor / kSqrt2)), true);
      return true;
    case cZoomOut:
      SetScale(std::min(GetFitScale(), MakeMagnificationCode(factor * kSqrt2)), true);
      return true;
    case cActualSize:
      SetScale(kMagnification100, true);
      return true;
    case cZoomToFit:
      SetScale(GetFitScale(), true);
      return true;
    default:
      return TParentView::HandleMenuCommand(command);
  }
}

void TNotebookView::EnableMenuCommands() {
  TParentView::EnableMenuCommands();
  for (CommandNumber c : {cInsertPageBreak, cPageLayout, cDisplaySettings, cZoom}) Enable(c, true);
  const DisplayPrefs& prefs = GetDisplayPrefs();
  const uint32_t attributes = GetDoc() != nullptr ? GetProseAttributes(GetDoc()) : 0;
  const bool states[] = {IsRulerShown(), prefs.showBreaks, prefs.showColumns, (attributes & kProseShowInvisibles) != 0,
                         (attributes & kProseHideHidden) != 0, prefs.showPrintable, prefs.showBinding};
  for (size_t i = 0; i < std::size(kToggleTexts); ++i) {
    Enable(kToggleTexts[i].command, true);
    const std::string text = GetIndString(kNotebookStrings, states[i] ? kToggleTexts[i].whenOn : kToggleTexts[i].whenOff);
    if (!text.empty()) SetMenuCommandText(kToggleTexts[i].command, text);
  }
  Enable(cShowBreaks, true);
  Enable(cZoomIn, fZoom != kMagnification100 && GetMagnificationDivisor(fZoom) > 1.0);
  Enable(cActualSize, fZoom != kMagnification100 && GetMagnificationDivisor(fZoom) > 1.0);
  const bool canZoomOut = GetMagnificationDivisor(fZoom) < GetMagnificationDivisor(GetFitScale());
  Enable(cZoomOut, canZoomOut);
  Enable(cZoomToFit, canZoomOut);
  if (MDrawingTools* tools = GetDrawingTools()) {
    Enable(cDrawingToolMenu, true);
    for (int16_t item = 1; item <= kToolCount; ++item) {
      Enable(MenuItemCommand(kToolsMenu, item), true);
      CheckCommand(MenuItemCommand(kToolsMenu, item), tools->GetCurrentTool() == item - 1);
    }
  }
}

// ---- program-wide -----------------------------------------------------------------------------

std::vector<TNotebookView*> CollectOpenNotebookViews() {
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
    if (window->GetDocument() == nullptr || !window->IsShown()) continue;
    auto* view = dynamic_cast<TNotebookView*>(window->FindSubView(kNotebookViewID));
    if (view != nullptr && view != excluded) return view;
  }
  return nullptr;
}

void EnableToolMenus(bool active) {
  if (GetDrawingTools() == nullptr) return;
  for (int16_t item = 1; item <= kToolCount; ++item) TEventHandler::Enable(MenuItemCommand(kToolsMenu, item), active);
}

void RegisterNotebookViewClasses() { RegisterClass<TNotebookView>("TNotebookView"); }
