// How the figure container answers the framework's input: format and style-sheet calls, the
// selection stream, the events its figures send, menu commands and their enabling, keys, the
// mouse and drag and drop. In text mode each runs the text view's own behaviour; in figure mode
// it acts on the selected figures.
#include <algorithm>

#include "notebook/FigureCommands.h"
#include "notebook/FigureTrackers.h"
#include "notebook/ParentView.h"
#include "notebook/Ruler.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/FormatString.h"
#include "ui/StyleSheet.h"

namespace {

// Both tests are needed. With the text highlight off but no figure selected, as after an
// option-click that selects nothing, the format calls still go to the text view and do not run
// over an empty selection.
bool FigureModeFor(TParentView* container) { return !container->IsTextMode() && container->CountSelectedChildren() > 0; }

constexpr OSType kNucleotideClip = 'NUC1';
constexpr OSType kPeptideClip = 'PEP1';
constexpr OSType kNucleotidesClip = 'NUCL';
constexpr OSType kPeptidesClip = 'PEPT';

bool ClipboardHasFigure() {
  // A picture counts only when no text comes with it, so a clipboard holding both goes to the
  // text's own paste under the plain paste command. The other figure flavors count whether or not
  // there is text.
  return CanPaste(kChildFlavor) || CanPaste(kParentFlavor) || CanPaste(kPeptideClip) || CanPaste(kNucleotideClip) ||
         CanPaste(kPeptidesClip) || CanPaste(kNucleotidesClip) || (CanPaste(kPictureFlavor) && !CanPaste(kTextFlavor));
}

}  // namespace

// ---- formats ----------------------------------------------------------------------------------

void TParentView::GetSelectionFormat(TFormatString& format, int16_t part) {
  if (!FigureModeFor(this)) {
    TProseView::GetSelectionFormat(format, part);
    return;
  }
  // Each selected figure fills a fresh format, which is then merged into the caller's, so the
  // result covers the whole selection. Figures are asked for part 0 whatever part the caller
  // named, since that number is passed on to the text view only.
  for (TChildView* child : GetChildren()) {
    if (!child->IsSelected()) continue;
    TFormatString one;
    child->GetSelectionFormat(one, 0);
    format.MergeFrom(one);
  }
}

void TParentView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  if (!FigureModeFor(this)) {
    TProseView::ApplyFormat(format, part, redraw);
    // The strip shows the format of the text, so it has to be refreshed after a change. The view
    // can be null even while the ruler is shown.
    if (fRulerShown)
      if (TProseControlView* strip = GetRulerControlView()) strip->UpdateFromText();
    return;
  }
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) child->ApplyFormat(format, 0, true);
}

void TParentView::AddToStyleSheet(TStyleSheet& sheet, int16_t part) {
  if (!FigureModeFor(this)) {
    TProseView::AddToStyleSheet(sheet, part);
    return;
  }
  // One sheet entry can come from one figure only, so the first selected one supplies it.
  // GetStyleSheetAbilities offers defining only when exactly one is selected.
  if (TChildView* first = GetFirstSelectedChild()) first->AddToStyleSheet(sheet, 0);
}

void TParentView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) {
  if (!FigureModeFor(this)) {
    TProseView::ApplyStyleSheet(sheet, part, redraw);
    return;
  }
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) child->ApplyStyleSheet(sheet, 0, true);
}

bool TParentView::GetStyleSheetAbilities(bool& canDefine, bool& canApply) {
  if (!FigureModeFor(this)) return TProseView::GetStyleSheetAbilities(canDefine, canApply);
  const int16_t n = CountSelectedChildren();
  canDefine = n == 1;
  canApply = n > 0;
  return true;
}

void TParentView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  if (!FigureModeFor(this)) {
    TProseView::ReadFormatData(stream, part, redraw);
    return;
  }
  // The figures read one after another from the same stream, which carries no count and no
  // identifiers. The selection and the list order must therefore be the same as when
  // WriteFormatData ran: with A and C selected, A's data comes first and C's follows directly.
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) child->ReadFormatData(stream, 0, redraw);
}

void TParentView::WriteFormatData(CStream_AC& stream, int16_t part) {
  if (!FigureModeFor(this)) {
    TProseView::WriteFormatData(stream, part);
    return;
  }
  for (TChildView* child : GetChildren())
    if (child->IsSelected()) child->WriteFormatData(stream, 0);
}

void TParentView::WriteSelection(CStream_AC& stream) {
  // The first byte tells ReadSelection which form follows: 1 for a text selection, 0 for figures
  // as an int32 count and one int32 identifier each. Figures 7 and 12 give the byte 0, then 2, 7
  // and 12, 13 bytes in all.
  if (IsTextMode() || CountSelectedChildren() == 0) {
    stream.WriteByte(1);
    TProseView::WriteSelection(stream);
    return;
  }
  stream.WriteByte(0);
  std::vector<TChildView*> selected;
  CollectSelectedChildren(&selected);
  stream.WriteLong(int32_t(selected.size()));
  for (TChildView* child : selected) stream.WriteLong(child->GetID());
}

void TParentView::ReadSelection(CStream_AC& stream, bool redraw) {
  if (stream.ReadByte() != 0) {
    // Stored text selections belong to text mode, so the figures are deselected and the highlight
    // is switched on before the text view reads its part.
    if (!IsTextMode()) {
      DeselectAll(redraw);
      ActivateTextHighlight();
    }
    TProseView::ReadSelection(stream, redraw);
    return;
  }
  const int32_t count = stream.ReadLong();
  // The count is checked against the bytes left before anything is selected, so a damaged stream
  // throws with the present selection untouched. The product is taken in 64 bits because a count
  // such as 1073741824 times 4 does not fit in 32.
  if (count < 0 || int64_t(count) * 4 > stream.GetRemaining()) ThrowCException(badFileFormat);
  std::vector<TChildView*> selected;
  // An identifier is consumed from the stream even when no child has it any more. Such figures are
  // skipped and the rest are still selected.
  for (int32_t i = 0; i < count; ++i)
    if (TChildView* child = FindChildById(stream.ReadLong())) selected.push_back(child);
  SelectChildren(&selected, redraw);
}

// ---- events from the children -----------------------------------------------------------------

void TParentView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* child = dynamic_cast<TChildView*>(source);
  // Selection, dragging and in-place editing here concern direct subviews only. An event from a
  // figure nested in another one, or from a source that is no figure, falls through to the text
  // view's handler.
  const bool direct = child != nullptr && child->GetSuperView() == this;
  switch (eventNumber) {
    case kSelectFigureAloneEvent:
    case kAddFigureToSelectionEvent:
    case kToggleFigureSelectionEvent:
      if (!direct) break;
      // The two flags are extend and toggle: selecting alone passes false and false, adding passes
      // true and false, toggling passes true and true.
      SelectChild(child, eventNumber != kSelectFigureAloneEvent, eventNumber == kToggleFigureSelectionEvent, true);
      EndNudger();
      return;
    case kDragSelectedFiguresEvent: {
      auto* drag = dynamic_cast<TFigureDragEvent*>(event);
      if (drag == nullptr) RequireThrow();
      if (!direct) break;
      // The event gives the start in the figure's own coordinates, while the dragger works in the
      // container's. The tracker is not posted here but handed back in the event for the sender to
      // go on with.
      VPoint start = drag->fStart;
      child->LocalToSuper(start);
      drag->fContinueWith = new TChildDragger(this, start);
      EndNudger();
      return;
    }
    case kEditFigureInPlaceEvent:
      if (!direct) break;
      // The old selection and the text highlight go first, so that only the edited figure is
      // active once it is the target. From then on HandleMouseDownPhase offers it clicks before
      // the other figures.
      DeselectAll(true);
      DeactivateTextHighlight();
      SetTargetChild(child);
      EndNudger();
      return;
    default:
      break;
  }
  TProseView::HandleEvent(eventNumber, source, event);
}

// ---- menus ------------------------------------------------------------------------------------

bool TParentView::HandleMenuCommand(CommandNumber command) {
  const bool shift = (GetCurrentKeyModifiers() & shiftKey) != 0;
  if (IsTextMode() || CountSelectedChildren() == 0) {
    // With no text there is nothing for the text's select-all to take, so the command selects the
    // figures and leaves text mode.
    if (command == cProseSelectAll && GetTextLength() == 0) {
      EndNudger();
      DeactivateTextHighlight();
      SelectAllChildren(true);
      return true;
    }
    if (command == cPastePictureAsFigure && CanPaste(kPictureFlavor) && !shift) {
      DeactivateTextHighlight();
      PostCommand(new TPasteCommand(cPastePictureAsFigure, this));
      return true;
    }
    // Plain paste turns into a figure paste when the clipboard holds a figure. Holding shift skips
    // this and lets the text view handle the command.
    if (command == cProsePaste && !shift && ClipboardHasFigure()) {
      DeactivateTextHighlight();
      PostCommand(new TPasteCommand(cProsePaste, this));
      return true;
    }
    // In text mode this goes straight to the text view as a plain paste, passing by the figure
    // test above, so the text goes in even when a figure flavor is on the clipboard too.
    if (command == cPasteTextAsTextBox) return TProseView::HandleMenuCommand(cProsePaste);
    return TProseView::HandleMenuCommand(command);
  }
  switch (command) {
    case cProseCut:
    case cProseCopy:
      PostCommand(new TCutCopyCommand(command, this));
      return true;
    case cProsePaste:
    case cPasteTextAsTextBox:
    case cPastePictureAsFigure:
      PostCommand(new TPasteCommand(command, this));
      return true;
    case cProseClear:
      PostCommand(new TClearCommand(cProseClear, this));
      return true;
    case cProseSelectAll:
      EndNudger();
      DeactivateTextHighlight();
      SelectAllChildren(true);
      return true;
    default:
      return TProseView::HandleMenuCommand(command);
  }
}

void TParentView::EnableMenuCommands() {
  // The text view sets its own commands first, and the lines below then add what the figures
  // allow. In the other order its settings could override these.
  TProseView::EnableMenuCommands();
  if (CountSelectedChildren() > 0) {
    Enable(cProseCut, true);
    Enable(cProseCopy, true);
    Enable(cProseClear, true);
  }
  const bool text = CanPaste(kTextFlavor);
  const bool picture = CanPaste(kPictureFlavor);
  if (text || picture || CanPaste(kChildFlavor) || CanPaste(kParentFlavor) || CanPaste(kPeptideClip) ||
      CanPaste(kNucleotideClip) || CanPaste(kPeptidesClip) || CanPaste(kNucleotidesClip))
    Enable(cProsePaste, true);
  // The paste-special entry needs either flavor, and each variant under it follows its own: with
  // only text on the clipboard, the text box variant is on and the picture variant is not.
  if (picture || text) {
    Enable(cPasteSpecial, true);
    Enable(cPasteTextAsTextBox, text);
    Enable(cPastePictureAsFigure, picture);
  }
  // This also covers a container with figures but no text, where HandleMenuCommand makes
  // select-all take the figures. It is not added while a figure is being edited.
  if (!GetSubViews().empty() && fTargetChild == nullptr) Enable(cProseSelectAll, true);
}

// ---- keys -------------------------------------------------------------------------------------

bool TParentView::HandleKeyDown(TToolboxEvent* event) {
  const uint8_t c = event->fCharacter;
  // Escape ends the work in a figure (begun with a double-click): the figure stays selected.
  if (c == kEscapeCharCode && fTargetChild != nullptr) {
    SelectChild(fTargetChild, false, false, true);
    return true;
  }
  if (CountSelectedChildren() == 0 || IsTextMode()) return TProseView::HandleKeyDown(event);
  if (c == kBackspaceCharCode || c == kDeleteCharCode) {
    PostCommand(new TClearCommand(cProseClear, this));
    return true;
  }
  // The range test relies on the four arrow codes being consecutive: left 28, right 29, up 30,
  // down 31.
  if (c >= kLeftArrowCharCode && c <= kDownArrowCharCode) {
    // A run of arrow presses feeds one posted command, so it forms a single move. Selecting,
    // clicking or starting a drag calls EndNudger, after which the next arrow creates a new one.
    // The pointer is set before posting, so code that runs during the post already finds it.
    if (fNudger != nullptr) {
      fNudger->Nudge(c);
    } else {
      auto* nudger = new TChildNudger(this, c);
      fNudger = nudger;
      PostCommand(nudger);
    }
    return true;
  }
  // Other keys are swallowed in figure mode, so typing cannot change the text while figures are
  // selected.
  return true;
}

// ---- mouse ------------------------------------------------------------------------------------

bool TParentView::ChildrenTakeMouse() { return DispatchClicksToSubviews() && !GetSubViews().empty(); }

bool TParentView::HandleMouseDownPhase(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam,
                                       int16_t phase) {
  // Phase 1 is left wholly to the text view. The order of claims below applies to the other
  // phases, including the 0 that HandleMouseDown passes.
  if (phase == 1) return TProseView::HandleMouseDownPhase(where, event, clickParam, phase);
  if (!Focus()) return false;
  // The figure being edited gets the press before any figure lying over it, provided the selection
  // tool is active. If it declines, the ordinary order applies.
  if (fTargetChild != nullptr && fCursorId == kSelectionToolCursor) {
    VPoint local = where;
    fTargetChild->SuperToLocal(local);
    if (fTargetChild->ContainsMouse(local) && fTargetChild->DispatchMouseDown(local, event, clickParam, phase))
      return true;
  }
  if (TWindow* window = GetWindow())
    if (TDispatcher* d = TDispatcher::Get(); d != nullptr && phase == 2) d->SelectWindow(window);
  // A drag of the selection first, then the figures from the topmost, then the text.
  if (event != nullptr && CanStartDragAt(where) && WaitMouseMoved(VPoint{event->fGlobal.v, event->fGlobal.h})) {
    // AddDragFlavors must run before the tracker is made: in figure mode it also records the
    // dragged figures in fDragged, in the order of the items.
    std::vector<TDragItem> items;
    AddDragFlavors(items);
    NoteFigureDragStart(VPoint{event->fGlobal.v, event->fGlobal.h});
    PostCommand(MakeDragTracker(where, std::move(items)));
    return true;
  }
  if (ChildrenTakeMouse()) {
    // The loop walks a copy, because handling a click may change the subview list. It runs
    // backwards since the last figure is drawn last and so lies on top; one that declines the
    // press leaves it to those beneath.
    const auto subs = GetSubViews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      VPoint local = where;
      (*it)->SuperToLocal(local);
      if ((*it)->ContainsMouse(local) && (*it)->DispatchMouseDown(local, event, clickParam, phase)) return true;
    }
  }
  if (WantsToBeTarget() && !IsTarget()) BecomeTarget();
  ClickInText(where, event);
  if (TDispatcher* d = TDispatcher::Get()) d->InvalidateCursor();
  return true;
}

bool TParentView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  return HandleMouseDownPhase(where, event, clickParam, 0);
}

void TParentView::ClickInText(const VPoint& where, TToolboxEvent* event) {
  // A press that no figure took ends in-place editing before the text or the marquee gets it.
  if (fTargetChild != nullptr) SetTargetChild(nullptr);
  EndNudger();
  const uint16_t modifiers = event != nullptr ? event->fModifiers : 0;
  // Option counts if it is down now or was down when the event was recorded. It starts a marquee,
  // which replaces the selection unless shift was held, in which case it extends it.
  if ((GetCurrentKeyModifiers() & optionKey) != 0 || (modifiers & optionKey) != 0) {
    DeactivateTextHighlight();
    const bool extend = (modifiers & shiftKey) != 0;
    if (!extend) DeselectAll(true);
    PostCommand(new TParentSelector(this, where, extend));
    return;
  }
  ActivateTextHighlight();
  DeselectAll(true);
  TProseView::ClickInText(where, event);
}

void TParentView::SetSelection(int32_t start, int32_t end, bool redraw) {
  // A text selection only makes sense in text mode, so setting one switches the highlight on
  // first.
  ActivateTextHighlight();
  TProseView::SetSelection(start, end, redraw);
}

void TParentView::ActivationChanged(bool active) {
  TProseView::ActivationChanged(active);
  if (fTargetChild != nullptr) fTargetChild->DoActivate(active);
}

int16_t TParentView::GetCursorId(const VPoint& where) const {
  // While another tool is chosen, its cursor shows over the whole container, text included. Only
  // the selection tool lets the text view decide by position.
  if (fCursorId != kSelectionToolCursor) return fCursorId;
  return TProseView::GetCursorId(where);
}

bool TParentView::StartSelectionDrag(const VPoint& where, TToolboxEvent* event) {
  // A false answer means no drag was begun, either because the point is not on something draggable
  // or because the mouse was released without moving, and the caller still has the press to deal
  // with.
  if (event == nullptr || !CanStartDragAt(where)) return false;
  if (!WaitMouseMoved(VPoint{event->fGlobal.v, event->fGlobal.h})) return false;
  std::vector<TDragItem> items;
  AddDragFlavors(items);
  NoteFigureDragStart(VPoint{event->fGlobal.v, event->fGlobal.h});
  PostCommand(MakeDragTracker(where, std::move(items)));
  return true;
}

// ---- drag and drop ----------------------------------------------------------------------------

std::vector<VRect> TParentView::GetDragRegion() {
  if (IsTextMode()) return TProseView::GetDragRegion();
  if (!HasDragManager() || !FigureDragAndDropEnabled()) return {};
  return ComputeSelectionRegion();
}

bool TParentView::CanStartDragAt(const VPoint& where) {
  if (IsTextMode() && TProseView::CanStartDragAt(where)) return true;
  if (IsTextMode()) return false;
  // Shift is left to clicks that change the selection, so a press with shift or command held
  // begins no figure drag, nor does one made with another tool.
  if (!FigureDragAndDropEnabled() || (GetCurrentKeyModifiers() & (shiftKey | cmdKey)) != 0 ||
      fCursorId != kSelectionToolCursor)
    return false;
  for (TChildView* child : GetChildren()) {
    if (!child->IsSelected()) continue;
    VRect outer = child->GetOuterBounds();
    // Outer bounds are in unscaled layout units while the point is in view coordinates, so the
    // bounds are scaled before comparing: at double size an edge at 100 is tested at 200.
    if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, outer);
    if (!VPtInRect(where, outer)) continue;
    // Pressing a figure's handles never starts a drag.
    VPoint local = where;
    child->SuperToLocal(local);
    // The region is allocated for each figure hit and must be disposed before the return below, or
    // it would leak on every press.
    RgnHandle handles = NewRgn();
    child->GetHandlesRegion(handles);
    const bool onHandle = PtInRgn(child->ViewToQDPt(local), handles);
    DisposeRgn(handles);
    // A press on a handle does not end the search, since another selected figure may lie under the
    // same point.
    if (!onHandle) return true;
  }
  return false;
}

void TParentView::AddDragFlavors(std::vector<TDragItem>& items) {
  if (IsTextMode()) {
    TProseView::AddDragFlavors(items);
    return;
  }
  // The list is rebuilt in step with the items: three selected figures get item numbers 1, 2 and 3
  // and stand at indexes 0, 1 and 2. Skipping a figure in one but not the other would pair data
  // with the wrong figure.
  fDragged.clear();
  uint32_t id = 1;
  for (TChildView* child : GetChildren()) {
    if (!child->IsSelected()) continue;
    TDragItem item(id++);
    // Both flavors are only promised, so no figure is written out until a receiver asks for its
    // data.
    item.PromiseFlavor(kChildFlavor);
    item.PromiseFlavor(kPictureFlavor);
    VRect outer = child->GetOuterBounds();
    if (fZoom != kMagnification100) ScaleLongRect(fZoom, true, outer);
    LocalToWindow(outer);
    item.fBounds = outer;
    items.push_back(std::move(item));
    fDragged.push_back(child);
  }
}

TDragTracker* TParentView::MakeDragTracker(const VPoint& where, std::vector<TDragItem> items) {
  return new TParentDragTracker(this, where, std::move(items));
}

bool TParentView::CanAcceptDrop(TDragSession& drag) {
  // The answer is kept in fDragIsText, which the enter, within and leave calls and MakeDropCommand
  // rely on, so this has to run before them for each drag.
  fDragIsText = false;
  if (FigureDragAndDropEnabled() && drag.CountItems() >= 1) {
    TDragItem& first = drag.GetItem(1);
    // Only the first item is examined, and figure flavors win over text. An item with both a
    // picture and text is thus dropped as a figure, unlike a paste, where text wins.
    for (OSType flavor : {kChildFlavor, kPictureFlavor, kPeptideClip, kNucleotideClip, kPeptidesClip, kNucleotidesClip})
      if (first.HasFlavor(flavor)) return true;
  }
  fDragIsText = TProseView::CanAcceptDrop(drag);
  return fDragIsText;
}

void TParentView::DragEnter(TDragSession& drag, const VPoint& where) {
  if (fDragIsText) TProseView::DragEnter(drag, where);
}

void TParentView::DragWithin(TDragSession& drag, const VPoint& where) {
  if (fDragIsText) TProseView::DragWithin(drag, where);
}

void TParentView::DragLeave(TDragSession& drag) {
  if (fDragIsText) TProseView::DragLeave(drag);
}

TCommand* TParentView::MakeDropCommand(CommandNumber number, TDragSession& drag) {
  const bool figureMode = !IsTextMode() && CountSelectedChildren() > 0;
  // The order of the tests matters. A move of selected figures inside this container has its own
  // command; the next line would otherwise take it as a drop of new figures. Moves coming from
  // another view do go there.
  if (number == cProseDragMove && figureMode && drag.GetSourceView() == this && !fDragIsText)
    return new TParentDragMoveCommand(this, drag);
  if ((number == cProseDrop || number == cProseDragMove) && !fDragIsText) return new TParentDragDropCommand(this, drag);
  // When dragged figures are to be removed from their source, the selected ones are cleared under
  // the drag's command number. In text mode the text view makes the command instead.
  if (number == cProseDragRemove && figureMode) return new TClearCommand(cProseDragRemove, this);
  return TProseView::MakeDropCommand(number, drag);
}
