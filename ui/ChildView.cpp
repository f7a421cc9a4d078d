/*
 * Implements the behaviour shared by figures in a container: stream storage, scaled frames, mouse
 * and cursor handling, and the move between a place in a container and a window of the figure's
 * own. A figure's state rests on its parent, which is set while it is placed, and on the
 * kFigureOpenInOwnWindow flag, which is set while a window made for it holds it. Opening swaps a
 * placeholder into the container and hands the figure to a new window; closing swaps it back.
 * SwapInParent is the common step for placeholders, aliases and replacements. The bounds stay
 * unscaled, and the frame and translation are derived from them, so they must be recomputed when
 * the bounds or the magnification change.
 */
#include "ui/ChildView.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>
#include <stdexcept>

#include "app/StorageErrors.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/ViewKinds.h"
#include "ui/ViewPrinter.h"

MFigureContainer::~MFigureContainer() = default;

// Finds the page that holds a point, judging by its vertical position alone. Returns false and
// leaves an empty rectangle when there is no container or the point lies on no page.
bool FindContainerPage(MFigureContainer* container, const VPoint& point, VRect& page) {
  page = VRect{};
  if (container == nullptr) return false;
  std::vector<VRect> pages;
  int32_t gap = 0;
  container->GetPageAreas(pages, gap);
  // Half the gap is credited to the page on either side, and the first match wins. With pages at 0
  // to 100 and 110 to 210 and a gap of 10, v = 105 fits both tests and goes to the first page,
  // while 106 goes to the second.
  const int32_t half = gap / 2;
  for (const VRect& p : pages)
    if (p.top - half <= point.v && p.bottom + half >= point.v) {
      page = p;
      return true;
    }
  return false;
}

// The document is preferred as context; a figure without one falls back to its window, which may
// itself be null if the figure is in none.
TEventHandler* FigureContext(TView* figure) {
  if (figure->GetDocument() != nullptr) return figure->GetDocument();
  return figure->GetWindow();
}

// The caller owns the result, and gets null when no view could be made. A kind whose resource
// gives some other class is a broken contract of the program, so it ends in RequireThrow and not
// in a file error as in MakeStoredFigure.
TChildView* MakeFigureOfKind(int32_t kind, TDocument* document) {
  TView* view = DoCreateViews(ViewKindToResourceID(kind), document, nullptr);
  if (view == nullptr) return nullptr;
  auto* figure = dynamic_cast<TChildView*>(view);
  if (figure == nullptr) {
    delete view;
    RequireThrow();
  }
  return figure;
}

TChildView* MakeStoredFigure(int16_t stored, TDocument* document) {
  // The stored value comes from a file: one that names no figure is a damaged file, reported as
  // such, not a broken contract of the program.
  ResID resource = 0;
  try {
    resource = StoredChildToResourceID(stored, gStreamVersion);
  } catch (const std::logic_error&) {
    ThrowCException(badFileFormat);
  }
  TView* view = DoCreateViews(resource, document, nullptr);
  // The cast of a null view is null too, so a failed creation and a view of the wrong class take
  // the same path; deleting null does nothing.
  auto* figure = dynamic_cast<TChildView*>(view);
  if (figure == nullptr) {
    delete view;
    ThrowCException(badFileFormat);
  }
  // An old stream's resource id may name a view resource of no kind: the figure then goes by
  // its class alone.
  int32_t kind = kNoViewKind;
  try {
    kind = ResourceIDToViewKind(resource);
  } catch (const std::logic_error&) {
  }
  // The kind is recorded on the figure just when the resource maps back to one.
  if (kind != kNoViewKind) figure->SetStoredKind(int16_t(kind));
  return figure;
}

void WriteStoredFigures(CStream_AC& stream, const std::vector<TChildView*>& figures) {
  // The whole list is checked before the first byte is written, so a figure without a clipboard
  // kind is reported while the stream is still untouched. What follows is a count, then for each
  // figure its kind and its data.
  for (TChildView* figure : figures)
    if (figure->GetClipboardKind() == 0) FailFigureNotStored();
  stream.WriteShort(int16_t(figures.size()));
  for (TChildView* figure : figures) {
    stream.WriteShort(figure->GetClipboardKind());
    figure->WriteTo(stream);
  }
}

// Writes the same layout as the plain version, but the count is taken after filtering, so it
// matches the number of figures that follow. The filter is also passed down, so that a kept figure
// can apply it to its own contents.
void WriteStoredFigures(CStream_AC& stream, const std::vector<TChildView*>& figures, const FiguresLeftOut& leftOut) {
  if (!leftOut) {
    WriteStoredFigures(stream, figures);
    return;
  }
  const std::vector<TChildView*> kept = FiguresKept(figures, leftOut);
  for (TChildView* figure : kept)
    if (figure->GetClipboardKind() == 0) FailFigureNotStored();
  stream.WriteShort(int16_t(kept.size()));
  for (TChildView* figure : kept) figure->WriteStoredLeavingOut(stream, leftOut);
}

// The kind goes before the data here as it does in WriteStoredFigures, so a reader can make the
// right figure before reading into it.
void TChildView::WriteStoredLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
  stream.WriteShort(GetClipboardKind());
  WriteLeavingOut(stream, leftOut);
}

// The result holds the same pointers in the same order; nothing is copied or handed over. An empty
// filter keeps the entire list.
std::vector<TChildView*> FiguresKept(const std::vector<TChildView*>& figures, const FiguresLeftOut& leftOut) {
  if (!leftOut) return figures;
  std::vector<TChildView*> kept;
  for (TChildView* figure : figures)
    if (!figure->IsLeftOutBy(leftOut)) kept.push_back(figure);
  return kept;
}

// Returns true just when the scroller really moved, so a caller can tell whether there was
// anything to undo.
bool ScrollFigureContentToStart(TScroller* scroller) {
  if (scroller == nullptr || scroller->GetTranslation() == VPoint{}) return false;
  scroller->ScrollTo(VPoint{}, false);
  return true;
}

// Coordinates from a file are held to a symmetric range, both ends allowed, so that one damaged
// value is reported as a bad file before geometry is computed from it.
int32_t ReadFigureCoordinate(CStream_AC& stream) {
  const int32_t value = stream.ReadLong();
  if (value < -kMaxFigureCoordinate || value > kMaxFigureCoordinate) ThrowCException(badFileFormat);
  return value;
}

VPoint ReadFigurePoint(CStream_AC& stream) {
  // One statement per coordinate fixes the reading order, v before h; as arguments of a single
  // call the two reads could run in either order.
  VPoint p;
  p.v = ReadFigureCoordinate(stream);
  p.h = ReadFigureCoordinate(stream);
  return p;
}

VRect ReadFigureRect(CStream_AC& stream) {
  // The stored order is top, left, bottom, right. Each edge is range-checked, but the edges are
  // not compared with one another, so an inverted rectangle passes through.
  VRect r;
  r.top = ReadFigureCoordinate(stream);
  r.left = ReadFigureCoordinate(stream);
  r.bottom = ReadFigureCoordinate(stream);
  r.right = ReadFigureCoordinate(stream);
  return r;
}

// ---------------------------------------------------------------------------------------------
// The Get-Info model

TChildInfo::TChildInfo(TChildView* figure, const Str255& name) : TGeneralInfo(figure, name) {}

// Null when the owner is gone or is not a figure, which is why the callers here test the result.
TChildView* TChildInfo::GetFigure() const { return dynamic_cast<TChildView*>(GetOwner()); }

void TChildInfo::SetName(const Str255& name) {
  TChildView* figure = GetFigure();
  // The window title shows the figure's name just while the figure has a window of its own; a
  // placed figure sits in its container's window, whose title must stay as it is.
  if (figure != nullptr && (figure->GetFlags() & kFigureOpenInOwnWindow) != 0) {
    TWindow* window = figure->GetWindow();
    if (window == nullptr) RequireThrow();
    if (window->GetTitle() != name) window->SetTitle(name);
  }
  TGeneralInfo::SetName(name);
}

Str255 TChildInfo::GetDescription() const {
  TChildView* figure = GetFigure();
  return figure != nullptr ? figure->GetDescription() : Str255{};
}

void TChildInfo::MarkChanged(bool sizes, bool date) {
  TGeneralInfo::MarkChanged(sizes, date);
  if (TChildView* figure = GetFigure(); figure != nullptr && figure->GetDocument() != nullptr) {
    // A name or comment the user edited is a change of the document (the notebook reads changed
    // until it is saved), as a sequence's information edited is of its document.
    figure->GetDocument()->StoredDataChanged(kInfoEditsApplied, this);
  }
}

void TChildInfo::ComputeSizes() {
  // AddMemorySize adds to what it is given, so the totals start again from zero on each
  // computation.
  fMemorySize = 0;
  fDiskSize = 0;
  if (TChildView* figure = GetFigure()) figure->AddMemorySize(fMemorySize, fDiskSize, true);
}

// ---------------------------------------------------------------------------------------------
// Making, copying and destroying

TChildView::TChildView() = default;

TChildView::TChildView(const VPoint& location, const VPoint& size, int32_t magnification)
    : TDocumentView(nullptr, location, size, sizeVariable, sizeVariable), fMagnification(magnification) {
  MakeInfo();
}

// The copy starts unplaced whatever the state of the source. The ID is not carried over, so two
// figures do not end up sharing one through copying.
TChildView::TChildView(const TChildView& other, TEventHandler* handler)
    : TDocumentView(other, handler),
      fFlags(other.fFlags),
      fMagnification(other.fMagnification),
      fStandoff(other.fStandoff),
      fTextFlow(other.fTextFlow) {
  // The information is cloned so that each figure owns its own. The clone is given this figure as
  // owner at the end of the constructor, since until then it may still refer to the source.
  if (other.fInfo) fInfo.reset(other.fInfo->Clone());
  SetTranslation(other.GetTranslation(), false);
  if (other.fParent != nullptr) {
    // The source's parent is taken on for a moment so that SetParent(nullptr) can run its usual
    // clearing: selection off, drop registration removed, parent null.
    fParent = other.fParent;
    SetParent(nullptr);
  }
  if (fInfo) fInfo->SetOwner(this);
}

TChildView::~TChildView() {
  // The information window shows fInfo, so it is closed before the object goes.
  if (fInfo && fInfo->IsInfoWindowOpen()) fInfo->CloseInfoWindow();
  fInfo.reset();
  if ((fFlags & kFigureOpenInOwnWindow) != 0 && GetSuperView() != nullptr) {
    // The window is noted before CloseOwnWindow, which takes the figure out of it; afterwards the
    // superview no longer leads there. Exceptions are swallowed because one leaving a destructor
    // would end the program.
    auto* window = dynamic_cast<TFigureWindow*>(GetSuperView());
    try {
      CloseOwnWindow();
    } catch (...) {
    }
    // The window was made for this figure alone: it goes with it rather than stay behind empty
    // and owned by nobody.
    if (window != nullptr && window->GetSubViews().empty()) window->Close();
  }
  // The placeholder may outlive the figure, so its pointer back is cleared.
  if (fPlaceholder != nullptr) fPlaceholder->SetOriginal(nullptr);
  if (fParent != nullptr && GetSuperView() != nullptr) GetSuperView()->RemoveSubView(this);
}

void TChildView::MakeInfo() { fInfo = std::make_unique<TChildInfo>(this); }

void TChildView::DidCreateFromResource() {
  TDocumentView::DidCreateFromResource();
  MakeInfo();
}

Str255 TChildView::GetDescription() {
  std::string name = ClassNameOfObject(this);
  return TruncatePString(name + ", ID = " + std::to_string(fID));
}

void TChildView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  // The figure counts a flat 200 for itself. The inherited method is then called with includeSelf
  // false, so that the object is not counted twice.
  if (includeSelf) total += 200;
  TDocumentView::AddMemorySize(total, ignored, false);
  if (fInfo) fInfo->AddMemorySize(total);
}

// ---------------------------------------------------------------------------------------------
// Pictures, always at 100 %

PicHandle TChildView::MakePictureOfArea(const VRect& area) {
  // The magnification is set to 100 % without redrawing and put back on both ways out, so an
  // exception cannot leave the figure shown at the wrong scale. The same pattern serves
  // ExportAreaAsJPEG.
  const int32_t old = fMagnification;
  SetMagnification(kMagnification100, false);
  PicHandle picture = nullptr;
  try {
    picture = TDocumentView::MakePictureOfArea(area);
  } catch (...) {
    SetMagnification(old, false);
    throw;
  }
  SetMagnification(old, false);
  return picture;
}

void TChildView::ExportAreaAsJPEG(const VRect& area, TFile& file) {
  const int32_t old = fMagnification;
  SetMagnification(kMagnification100, false);
  try {
    TDocumentView::ExportAreaAsJPEG(area, file);
  } catch (...) {
    SetMagnification(old, false);
    throw;
  }
  SetMagnification(old, false);
}

void TChildView::WritePicture(CStream_AC& stream) {
  // The area has the size of the bounds but starts at 0, 0. A null picture is reported as lack of
  // memory, and the bytes go out with no length before them.
  const VRect bounds = GetBounds();
  CHandleOwner picture(MakePictureOfArea(VRect{0, 0, bounds.Height(), bounds.Width()}));
  if (picture.Get() == nullptr) ThrowCException(memFullErr);
  stream.WriteBytes(*picture.Get(), int64_t(GetHandleSize(picture.Get())));
}

bool TChildView::ProvidesFlavor(OSType flavor) {
  return flavor == 'CHIL' || flavor == kPictureFlavor || TDocumentView::ProvidesFlavor(flavor);
}

// ---------------------------------------------------------------------------------------------
// Stream

void TChildView::WriteTo(CStream_AC& stream) {
  // The order and width of these fields form the file layout, and ReadFrom must take them in the
  // same sequence: inherited data, ID, magnification, standoff v and h, text flow, flags,
  // information.
  TDocumentView::WriteTo(stream);
  stream.WriteLong(fID);
  stream.WriteLong(fMagnification);
  stream.WriteShort(int16_t(fStandoff.v));
  stream.WriteShort(int16_t(fStandoff.h));
  stream.WriteByte(fTextFlow);
  stream.WriteShort(fFlags);
  // ReadFrom expects an information record in every case, so one is made if the figure has none.
  if (!fInfo) MakeInfo();
  fInfo->WriteTo(stream);
}

void TChildView::ReadFrom(CStream_AC& stream) {
  TDocumentView::ReadFrom(stream);
  fID = stream.ReadLong();
  int32_t code = 0;
  if (gStreamVersion < kStreamVersionWithMagnificationCodes) {
    // The limit as a float is 2147483648, so the strict comparison keeps out values whose
    // conversion to int32_t would overflow. A finite 100.7 becomes 100 and must then still pass
    // the test for a valid code.
    const float stored = stream.ReadFloat();
    // Old streams kept the code as a float; one that no code can be is taken as 100 %.
    code = std::isfinite(stored) && std::fabs(stored) < 2147483647.0f ? int32_t(stored) : kMagnification100;
    if (!IsValidMagnificationCode(code)) code = kMagnification100;
  } else {
    code = stream.ReadLong();
    if (!IsValidMagnificationCode(code)) ThrowCException(badFileFormat);
  }
  // Checked before the code is applied, because SetMagnification may scale the bounds into a
  // frame. The bounds must already have been read for this, which the inherited ReadFrom at the
  // top sees to.
  FailIfShownBeyondPages(code);
  fStandoff.v = stream.ReadShort();
  fStandoff.h = stream.ReadShort();
  fTextFlow = stream.ReadByte();
  fFlags = stream.ReadShort();
  SetMagnification(code, false);
  if (!fInfo) MakeInfo();
  fInfo->ReadFrom(stream);
  // A figure stored while open in its own window is not reopened here: the rest of its data (a
  // subclass's, such as a map's sequence) is still to be read, and its window would be laid out
  // for a figure without it. The reader that stored it decides once it is whole
  // (TakeStoredOpenState); the flag is set again when a window is made.
  fStoredOpen = (fFlags & kFigureOpenInOwnWindow) != 0;
  fFlags = int16_t(fFlags & ~kFigureOpenInOwnWindow);
}

// The answer is given once: reading it clears it, so a second call returns false and the figure is
// not reopened twice.
bool TChildView::TakeStoredOpenState() { return std::exchange(fStoredOpen, false); }

// ---------------------------------------------------------------------------------------------
// Geometry

void TChildView::FailIfShownBeyondPages(int32_t code) const {
  // Bounds within range can still leave it when enlarged, so the scaled rectangle is tested as
  // well as the stored coordinates.
  if (!RectFitsAtMagnification(GetOuterBounds(), code, kMaxFigureCoordinate)) ThrowCException(badFileFormat);
}

// The place of the figure in its container as the user sees it: the outer bounds scaled by the
// magnification. GetOpenFrame takes its part while the figure is in its own window, where no
// scaling is applied.
VRect TChildView::GetDisplayFrame() const {
  VRect r = GetOuterBounds();
  if (fMagnification != kMagnification100) ScaleLongRect(fMagnification, true, r);
  return r;
}

VRect TChildView::GetFigureFrame() const {
  return (fFlags & kFigureOpenInOwnWindow) != 0 ? GetOpenFrame() : GetDisplayFrame();
}

void TChildView::AdjustFrameTo(const VRect& frame, bool invalidate) {
  const VRect oldFrame = GetFrame();
  SetFrame(frame, false);
  VRect bounds = GetBounds();
  if (fMagnification != kMagnification100) ScaleLongRect(fMagnification, true, bounds);
  // The translation is the distance from the frame's corner to the scaled bounds. With scaled
  // bounds at top 100 and a frame at top 95, it is 5, which leaves the margin of the outer bounds
  // in view.
  SetTranslation(VPoint{bounds.top - frame.top, bounds.left - frame.left}, false);
  if (invalidate) InvalidateFrameChange(oldFrame, GetFrame());
}

void TChildView::AdjustFrame(bool invalidate) { AdjustFrameTo(GetDisplayFrame(), invalidate); }

void TChildView::AdjustOpenFrame(bool invalidate) {
  // In its own window the figure's frame starts at the window's top-left.
  VRect open = GetOpenFrame();
  const VRect bounds = GetBounds();
  const VRect frame{0, 0, open.Height(), open.Width()};
  const VRect oldFrame = GetFrame();
  SetFrame(frame, false);
  // An open frame of 40, 30, 140, 230 becomes 0, 0, 100, 200. If the bounds start at 45, 32, the
  // translation is 5, 2, so the margin around the bounds is kept although the frame has moved to
  // the corner.
  SetTranslation(VPoint{bounds.top - open.top, bounds.left - open.left}, false);
  if (invalidate) InvalidateFrameChange(oldFrame, GetFrame());
}

void TChildView::InvalidateFrameChange(const VRect& oldFrame, const VRect& newFrame) {
  TView* super = GetSuperView();
  // Both rectangles are invalidated in the superview, since the old one uncovers what lay beneath
  // and the new one needs drawing. Nothing is done when there is no superview to focus.
  if (!CanFocusSuperview() || super == nullptr) return;
  super->InvalidateVRect(oldFrame);
  super->InvalidateVRect(newFrame);
}

void TChildView::SetMagnification(int32_t code, bool redraw) {
  if (code == fMagnification) return;
  fMagnification = code;
  // An unplaced figure just records the code. Its frame is worked out later, by SetParent when it
  // is placed or by AdjustOpenFrame when it gets a window.
  if (fParent != nullptr) AdjustFrame(redraw);
}

void TChildView::SuperViewChangedSize(const VPoint& delta, bool invalidate) {
  // Growing with the superview applies only in the figure's own window; a placed figure keeps its
  // size when its container changes.
  if ((fFlags & kFigureOpenInOwnWindow) == 0 || (delta.v == 0 && delta.h == 0)) return;
  const SizeDeterminer rules[2] = {GetSizeDeterminer(vSel), GetSizeDeterminer(hSel)};
  for (int axis = 0; axis < 2; ++axis) {
    // An axis is stretched here only if its determiner has none of these bits set.
    if ((rules[axis] & 0x0E) != 0) continue;
    const int32_t change = axis == vSel ? delta.v : delta.h;
    if (change == 0) continue;
    // The bounds are read afresh for each axis, so the horizontal step builds on the vertical one.
    // A delta of v = 20, h = 0 lowers the bottom by 20 and skips the other axis.
    const VRect from = GetBounds();
    VRect to = from;
    if (axis == vSel) to.bottom += change;
    else to.right += change;
    MapBounds(from, to, invalidate);
  }
}

// ---------------------------------------------------------------------------------------------
// Parent and window

void TChildView::SetParent(MFigureContainer* parent) {
  if (parent != nullptr) {
    // An ID is given on the first placing and kept afterwards, so a figure taken out and put back
    // is still known by the same number. It comes from the document, so without a TViewDocument it
    // stays 0.
    if (fID == 0)
      if (auto* document = dynamic_cast<TViewDocument*>(GetDocument())) fID = document->NewUniqueID();
    fParent = parent;  // the frame follows the parent's view
    // The parent is set before this call, since the scaled frame depends on being placed.
    AdjustFrame(true);
    if ((fFlags & kFigureSelectable) != 0) SetEnabled(true, false);
    RegisterInWindow(GetWindow());
    fParent = parent;
  } else {
    // Selection and drop registration belong to the placed state and are undone before the parent
    // is cleared.
    SetSelected(false);
    UnregisterFromWindow(GetWindow());
    fParent = nullptr;
  }
}

void TChildView::RegisterInWindow(TWindow* window) {
  // Registering and unregistering use the same three conditions, so whatever was added under them
  // is also taken away. fAcceptsDrops must therefore not change while the figure is in a window.
  if (window == nullptr || !fAcceptsDrops || !HasDragManager()) return;
  window->AddDropView(this);
}

void TChildView::UnregisterFromWindow(TWindow* window) {
  if (window == nullptr || !fAcceptsDrops || !HasDragManager()) return;
  window->RemoveDropView(this);
}

// ---------------------------------------------------------------------------------------------
// Aliases, placeholders and windows

TChildView* TChildView::MakeAlias(const VPoint& location, const Str255& title) {
  TChildView* alias = MakeFigureOfKind(kAliasViewKind, GetDocument());
  if (alias == nullptr) RequireThrow();
  // The location is in the container's unscaled coordinates, where the alias keeps its bounds.
  const VRect bounds = alias->GetBounds();
  // The move shifts the alias from wherever its resource put it, so the difference to its present
  // top-left is used, not the location itself.
  alias->MoveBy(VPoint{location.v - bounds.top, location.h - bounds.left}, false);
  alias->SetLocation(location, false);
  alias->SetAliasTitle(title);
  alias->SetOriginal(this);
  return alias;
}

// True for a reference whose original is another figure of the same document that stands in no
// container. An original in a different document does not count.
bool TChildView::OriginalIsUnplaced() {
  TChildView* original = GetOriginal();
  return original != nullptr && original != this && original->fParent == nullptr &&
         original->GetDocument() == GetDocument();
}

void TChildView::MoveBelowFiguresItMeets(TChildView& figure, TView& container) {
  // Each step moves the figure below one it met: as many steps as there are figures at most.
  const std::vector<TView*> others = container.GetSubViews();
  // The last overlapping figure in the list decides the next step. With a gap of 10, a figure at
  // 50 to 80 that meets one at 40 to 90 moves to 100; if another lies at 95 to 150 it moves on to
  // 160 and is free. The step limit ends the search even if an overlap remains.
  for (size_t step = 0; step <= others.size(); ++step) {
    const VRect mine = figure.GetOuterBounds();
    const TChildView* met = nullptr;
    for (TView* view : others) {
      auto* other = dynamic_cast<TChildView*>(view);
      VRect common;
      if (other != nullptr && other != &figure && SectVRect(mine, other->GetOuterBounds(), common)) met = other;
    }
    if (met == nullptr) return;
    // As the first place is taken: the gap below the other figure's frame.
    figure.MoveBy(VPoint{met->GetOuterBounds().bottom + kAliasGap - figure.GetBounds().top, 0}, false);
  }
}

TChildView* TChildView::PlaceAliasBeside(const Str255& title) {
  TChildView* original = GetOriginal();
  if (original == nullptr) return nullptr;
  const VRect bounds = GetOuterBounds();
  TChildView* alias = original->MakeAlias(VPoint{bounds.bottom + kAliasGap, GetBounds().left}, title);
  if (alias == nullptr) RequireThrow();
  TView* super = GetSuperView();
  if (super == nullptr) {
    delete alias;
    RequireThrow();
  }
  // The original may live in another document than this figure (a reference's reference).
  alias->SetDocument(GetDocument());
  MoveBelowFiguresItMeets(*alias, *super);
  super->AddSubView(alias);
  alias->ForceRedraw();
  alias->SendFigureEvent(kSelectFigureAloneEvent);
  alias->RevealSelf(true);
  return alias;
}

bool TChildView::OpenOriginal() {
  TChildView* original = GetOriginal();
  if (original == nullptr) return false;
  original->RevealInWindow(true);
  return true;
}

void TChildView::AttachPrintHandler() {
  // At most one handler with this identifier is attached, so repeated calls from printing and from
  // opening a window are harmless.
  if (GetBehaviorWithIdentifier('prnt') != nullptr) return;
  new TViewPrinter(this, fInfo ? fInfo->GetName() : std::string());
}

void TChildView::DetachPrintHandler() {
  TBehavior* handler = GetBehaviorWithIdentifier('prnt');
  if (handler == nullptr) return;
  // The behaviour is unhooked before it is deleted, so the figure is not left holding a pointer to
  // freed memory.
  RemoveBehavior(handler);
  delete handler;
}

bool TChildView::PrintFigure() {
  TView* view = GetPrintView();
  if (view == nullptr) return false;
  auto* handler = dynamic_cast<TStdPrintHandler*>(view->GetBehaviorWithIdentifier('prnt'));
  if (handler == nullptr) {
    AttachPrintHandler();
    handler = dynamic_cast<TStdPrintHandler*>(view->GetBehaviorWithIdentifier('prnt'));
  }
  if (handler == nullptr) return false;
  return handler->HandlePrintCommand(177);
}

bool TChildView::ShowInfo() {
  if (!fInfo) RequireThrow();
  fInfo->OpenInfoWindow();
  return fInfo->IsInfoWindowOpen();
}

// Puts another figure in the place of this one, which must be in a container. This figure is taken
// out but not deleted; the caller decides what becomes of it.
void TChildView::SwapInParent(TChildView* replacement, bool mapBounds) {
  TView* super = GetSuperView();
  if (super == nullptr || fParent == nullptr) RequireThrow();
  // Deactivation and redraw come while the figure is still in the container, where its area can be
  // invalidated.
  DoActivate(false);
  ForceRedraw();
  replacement->SetSizeDeterminer(sizeVariable, sizeVariable);
  replacement->SetMagnification(replacement->fMagnification, false);
  // With mapBounds the replacement takes over place and size; without it, it keeps its size and
  // just moves. From 10, 10 to a figure at 50, 60 it moves by 40, 50.
  if (mapBounds) {
    replacement->MapBounds(replacement->GetBounds(), GetBounds(), false);
  } else {
    const VRect mine = GetBounds(), theirs = replacement->GetBounds();
    replacement->MoveBy(VPoint{mine.top - theirs.top, mine.left - theirs.left}, false);
  }
  // The replacement keeps this figure's place in the drawing order.
  super->InsertSubViewBefore(replacement, this);
  super->RemoveSubView(this);
  replacement->SendFigureEvent(kSelectFigureAloneEvent);
  replacement->RevealSelf(true);
  replacement->ForceRedraw();
}

// Prepares the bounds, then makes the window and puts the figure in it. The window is returned
// without being opened; RevealInWindow does that. The figure must be out of its container by now,
// as OpenInOwnWindow arranges with SwapInParent.
TWindow* TChildView::OpenOwnWindow() {
  SetSizeDeterminer(sizeRelSuperView, sizeRelSuperView);
  SetMagnification(kMagnification100, false);
  if (!IsEditing()) BeginEditing();
  AdjustOpenFrame(false);
  const VRect old = GetBounds();
  MoveBy(VPoint{-old.top, -old.left}, false);
  // Fit to the main screen.
  const Rect screen = GetMainScreenBounds();
  // Sixty units of the height are kept back. On a screen of 1024 by 768 the limits are 1024 and
  // 708, so a figure 1200 wide and 500 high becomes 1024 by 500.
  const int32_t maxWidth = screen.right - screen.left, maxHeight = screen.bottom - screen.top - 60;
  const VRect bounds = GetBounds();
  int32_t width = bounds.Width(), height = bounds.Height();
  bool fit = false;
  if (width > maxWidth) {
    width = maxWidth;
    if (height > maxHeight) height = maxHeight;
    fit = true;
  } else if (height > maxHeight) {
    height = maxHeight;
    fit = true;
  }
  if (fit) MapBounds(bounds, VRect{bounds.top, bounds.left, bounds.top + height, bounds.left + width}, false);
  // A small figure is shown larger: its window must be wide enough for its title bar to show the
  // figure's name, and the figure fills its window (as it does when the user enlarges the window).
  const VRect now = GetBounds(), framed = GetContentBounds();
  // The least size applies to the window's content, which may include a margin round the bounds.
  // If the content is 10 wider than the bounds, the bounds need 10 less than the least width.
  const int32_t leastWidth = kLeastOwnWindowSize.h - (framed.Width() - now.Width());
  const int32_t leastHeight = kLeastOwnWindowSize.v - (framed.Height() - now.Height());
  if (now.Width() < leastWidth || now.Height() < leastHeight)
    MapBounds(now, VRect{now.top, now.left, now.top + std::max(now.Height(), leastHeight), now.left + std::max(now.Width(), leastWidth)},
              false);
  TWindow* window = NewTemplateWindow(kFigureWindowView, GetDocument());
  if (window == nullptr) RequireThrow();
  // The window is one of the document's: closing the document closes it first, which puts the
  // figure back in its place, rather than leave it showing a figure of a document that is gone.
  if (TDocument* document = GetDocument()) document->AddWindow(window);
  const VRect content = GetContentBounds();
  // The window gets its size before the figure is added and before the flag is set; a resize with
  // the figure inside would reach SuperViewChangedSize and stretch the bounds again.
  window->Resize(VPoint{content.Height(), content.Width()}, false);
  fFlags = int16_t(fFlags | kFigureOpenInOwnWindow);
  AdjustOpenFrame(false);
  window->AddSubView(this);
  window->SetTarget(GetTargetView());
  if (fInfo) window->SetTitle(fInfo->GetName());
  AttachPrintHandler();
  RegisterInWindow(window);
  return window;
}

// Takes the figure out of its window but leaves the window itself standing; closing that is up to
// the caller. Used by Close, the destructor, RestoreFromPlaceholder and PlaceInParent.
void TChildView::CloseOwnWindow() {
  // Done first, while the figure can still find its window through its superview.
  UnregisterFromWindow(GetWindow());
  TView* super = GetSuperView();
  if (super == nullptr) RequireThrow();
  DetachPrintHandler();
  DoActivate(false);
  super->RemoveSubView(this);
  if (IsEditing()) EndEditing();
  fFlags = int16_t(fFlags & ~kFigureOpenInOwnWindow);
}

void TChildView::RevealInWindow(bool redraw) {
  TWindow* window = GetWindow();
  // A figure in no window is neither placed in a visible container nor open by itself, so it gets
  // a window of its own.
  if (window == nullptr) window = OpenOwnWindow();
  if (window == nullptr) return;
  // Selecting and scrolling make sense just for a placed figure; one in its own window fills it.
  if (fParent != nullptr) {
    SendFigureEvent(kSelectFigureAloneEvent);
    RevealSelf(redraw);
  }
  if (!window->IsOpen()) window->Open();
  else if (!window->IsActiveWindow()) window->Select();
}

bool TChildView::OpenInOwnWindow() {
  TChildView* original = GetOriginal();
  if (original == nullptr) return false;
  // A figure that is its own original leaves a placeholder behind and moves out. For a reference
  // this is skipped, and the original is brought forward wherever it is.
  if (original == this) {
    TChildView* placeholder = nullptr;
    try {
      placeholder = MakePlaceholder();
      if (placeholder != nullptr && fParent != nullptr) SwapInParent(placeholder, true);
    } catch (...) {
      // On failure the placeholder is taken out of its superview before it is deleted, and
      // fPlaceholder is cleared so that it cannot point to the deleted view.
      if (placeholder != nullptr && placeholder->GetSuperView() != nullptr)
        placeholder->GetSuperView()->RemoveSubView(placeholder);
      delete placeholder;
      fPlaceholder = nullptr;
      throw;
    }
    fPlaceholder = placeholder;
  }
  original->RevealInWindow(true);
  return true;
}

void TChildView::RestoreFromPlaceholder() {
  if (fPlaceholder == nullptr || fPlaceholder->GetParent() == nullptr) return;
  // The figure leaves its window before it enters the container again, since it can have just one
  // superview. The placeholder's bounds are then mapped onto it, so it returns to the size and
  // place it had there.
  CloseOwnWindow();
  TChildView* placeholder = fPlaceholder;
  placeholder->SwapInParent(this, true);
  fPlaceholder = nullptr;
  // The link back is cut before the placeholder is deleted, when the figure is already in its
  // place.
  placeholder->SetOriginal(nullptr);
  delete placeholder;
  RevealInWindow(true);
}

void TChildView::Close() {
  // The information window goes first. A figure with a placeholder returns to its container; one
  // without is just taken out of its window.
  if (fInfo && fInfo->IsInfoWindowOpen()) fInfo->CloseInfoWindow();
  if (fPlaceholder != nullptr) RestoreFromPlaceholder();
  else if ((fFlags & kFigureOpenInOwnWindow) != 0) CloseOwnWindow();
}

bool TChildView::RemoveFromParent(bool leaveAlias, const Str255& aliasTitle) {
  if (leaveAlias) {
    // The alias is made before the figure is touched. If that fails with either kind of exception,
    // the result is false and the figure stays where it was.
    TChildView* alias = nullptr;
    try {
      alias = MakeAlias(VPoint{GetBounds().top, GetBounds().left}, aliasTitle);
    } catch (const CException_AC&) {
      alias = nullptr;
    } catch (const std::logic_error&) {
      alias = nullptr;
    }
    if (alias == nullptr) return false;
    SwapInParent(alias, false);
    return true;
  }
  TView* super = GetSuperView();
  if (super == nullptr || fParent == nullptr) RequireThrow();
  DoActivate(false);
  ForceRedraw();
  super->RemoveSubView(this);
  return true;
}

void TChildView::PlaceInParent(MFigureContainer* parent, TChildView* figureToReplace) {
  // A figure open in its own window leaves it first, so that it is free to join the container.
  if ((fFlags & kFigureOpenInOwnWindow) != 0) CloseOwnWindow();
  if (parent == nullptr) RequireThrow();
  if (figureToReplace != nullptr) {
    figureToReplace->SwapInParent(this, false);
  } else {
    SetSizeDeterminer(sizeVariable, sizeVariable);
    const VRect before = GetBounds();
    // The container centres a copy of the bounds, and the figure is moved by the difference, so
    // its size is unaffected. Bounds at 0, 0 centred to 120, 80 give a move of 120, 80.
    VRect centred = before;
    parent->CenterContentInFrame(centred);
    MoveBy(VPoint{centred.top - before.top, centred.left - before.left}, false);
    parent->GetContainerView()->AddSubView(this);
  }
  AdjustFrame(false);
  RevealInWindow(true);
}

// ---------------------------------------------------------------------------------------------
// Target and activation

bool TChildView::ContentsLive() const {
  // Whether the contents react to the user is set separately for 100 % and for other
  // magnifications, so changing the scale can switch it.
  return (fFlags & (fMagnification == kMagnification100 ? kFigureLiveAt100 : kFigureLiveMagnified)) != 0;
}

bool TChildView::OptionDragScrollApplies() const {
  return (fFlags & kFigureOptionDragScrolls) != 0 && ContentsLive() &&
         (GetCurrentKeyModifiers() & optionKey) != 0;
}

bool TChildView::DispatchClicksToSubviews() {
  // In a placed figure, clicks reach the contents after it has become part of the target chain;
  // before that a click selects or drags the figure as a whole. Holding option for scrolling keeps
  // the click from the contents too.
  if (IsInTargetChain() && !OptionDragScrollApplies()) return true;
  return fParent == nullptr;
}

bool TChildView::SubviewsMayHandleMouse() { return DispatchClicksToSubviews(); }

int16_t TChildView::GetCursorId(const VPoint& where) const {
  if (OptionDragScrollApplies()) return kScrollByHandCursor;
  if (fParent != nullptr && fSelected) {
    // Over a handle of a selected figure: the cross.
    RgnHandle handles = NewRgn();
    // The cast is needed because GetHandlesRegion is not const. The region is disposed of before
    // the result is used, so neither return leaves it behind.
    const_cast<TChildView*>(this)->GetHandlesRegion(handles);
    const bool inside = PtInRgn(ViewToQDPt(where), handles);
    DisposeRgn(handles);
    if (inside) return kCrossCursor;
  }
  return TDocumentView::GetCursorId(where);
}

bool TChildView::WantsToBeTarget() { return (GetCurrentKeyModifiers() & optionKey) != 0 && ContentsLive(); }

bool TChildView::IsActiveFigure() const { return fParent != nullptr && fParent->GetTargetChild() == this; }

void TChildView::Activate(bool active) {
  fActive = active;
  if (HasAdorners() && IsVisible()) {
    VRect visible;
    if (GetVisibleRect(visible)) {
      FocusSaver saver;
      if (Focus()) HiliteAdorners(visible, active ? hlDim : hlOn, active ? hlOn : hlDim);
    }
  }
  // An unplaced figure passes activation on to its contents. A placed one only changes its
  // highlighting here, as its contents are activated through SetActive.
  if (fParent == nullptr) DoActivate(active);
}

void TChildView::SetActive(bool active) {
  // A placed figure already in the wanted state is left alone. An unplaced one is never the active
  // figure by that test, so it goes ahead either way.
  if (active == IsActiveFigure() && fParent != nullptr) return;
  if (!active) {
    // The selection is cleared and editing ended before the contents are deactivated.
    DeselectAll(true);
    if (IsEditing()) EndEditing();
  }
  DoActivate(active);
}

void TChildView::DoActivate(bool active) {
  // Works on a copy of the list, as activating a subview may add or remove subviews.
  for (TView* sub : std::vector<TView*>(GetSubViews())) sub->Activate(active);
  InstallViewMenu(GetViewMenuID(), active);
}

// ---------------------------------------------------------------------------------------------
// Mouse and cursor

void TChildView::SendFigureEvent(EventNumber number, TEvent* event) { DispatchEvent(number, this, event); }

bool TChildView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  (void)clickParam;
  // Decides in order: an active figure scrolls or swallows the click, a double click asks for
  // editing in place, and a single click changes the selection and may begin a drag. An unplaced
  // figure returns false.
  if (fParent == nullptr) return false;
  if (IsInTargetChain()) {
    if (OptionDragScrollApplies())
      if (TTracker* grabber = MakeGrabberTracker(where, event)) PostCommand(grabber);
    return true;
  }
  const int16_t clicks = event != nullptr ? event->fClickCount : 1;
  if (clicks >= 2) {
    if (ContentsLive()) SendFigureEvent(kEditFigureInPlaceEvent);
    return true;
  }
  if (clicks != 1 || (fFlags & kFigureSelectable) == 0) return true;
  const uint16_t modifiers = event != nullptr ? event->fModifiers : 0;
  if ((modifiers & (shiftKey | cmdKey)) != 0) SendFigureEvent(kToggleFigureSelectionEvent);
  else if (!fSelected) SendFigureEvent(kSelectFigureAloneEvent);
  if (MViewMenuBar* bar = GetViewMenuBar()) bar->MarkMenusNeedSetup();
  // The selection is looked at again because the events sent above may have changed it: a
  // shift-click that deselected the figure must not start a drag.
  if ((fFlags & kFigureDraggable) != 0 && fSelected && fParent != nullptr && CanFocusSuperview()) {
    VPoint inParent = where;
    LocalToSuper(inParent);
    if (fParent->StartSelectionDrag(inParent, event)) return true;
  }
  if (TTracker* selector = MakeSelector(where, event)) PostCommand(selector);
  return true;
}

TTracker* TChildView::MakeSelector(const VPoint& where, TToolboxEvent*) {
  if ((fFlags & kFigureSelectable) == 0) return nullptr;
  return new TChildSelector(this, where);
}

void TChildView::SetSelected(bool selected) {
  // Covers both directions: on a figure that is not selectable, a call with false changes nothing
  // either.
  if ((fFlags & kFigureSelectable) != 0) fSelected = selected;
}

void TChildView::GetHandlesRegion(RgnHandle region) {
  if (region == nullptr) RequireThrow();
  // Here a figure has no handles, and the empty region makes the handle tests in GetCursorId and
  // SetCursor fail.
  SetEmptyRgn(region);
}

int16_t TChildView::SetCursor(const VPoint& where, RgnHandle cursorRegion) {
  if (fParent == nullptr || !fSelected) return TDocumentView::GetCursorId(where);
  RgnHandle handles = NewRgn();
  GetHandlesRegion(handles);
  const bool inside = PtInRgn(ViewToQDPt(where), handles);
  if (cursorRegion != nullptr) {
    // Inside a handle, the cursor holds over the handles region. Outside, the handles are cut from
    // the given region, so that moving onto one asks for the cursor again.
    if (inside) CopyRgn(handles, cursorRegion);
    else DiffRgn(cursorRegion, handles, cursorRegion);
  }
  DisposeRgn(handles);
  return inside ? kCrossCursor : -1;
}

void TChildView::RevealSelf(bool redraw) {
  VRect r = GetExtent();
  // A margin of 16 on each side is brought into view too: an extent 100 high and 200 wide asks for
  // 132 by 232.
  InsetVRect(r, -16, -16);
  RevealRect(r, VPoint{r.Height(), r.Width()}, redraw);
}

namespace {

// Scrolls the scroller by hand: the contents follow the mouse.
class TGrabberTracker : public TTracker {
 public:
  TGrabberTracker(TEventHandler* context, TView* view, TScroller* scroller, const VPoint& where)
      : TTracker(cFigureTracker, context, false, false, nullptr, view, nullptr, where), fScrollerToMove(scroller) {
    fConstrainToView = false;
  }
  TTracker* TrackMouse(TrackPhase phase, VPoint&, VPoint& previous, VPoint& next, bool moved) override {
    if (moved && fScrollerToMove != nullptr)
      fScrollerToMove->ScrollBy(VPoint{previous.v - next.v, previous.h - next.h}, true);
    return phase == trackRelease ? nullptr : this;
  }

 private:
  TScroller* fScrollerToMove;
};

}  // namespace

TTracker* TChildView::MakeGrabberTracker(const VPoint& where, TToolboxEvent*) {
  TView* deepest = FindDeepestSubviewAt(where);
  if (deepest == nullptr) return nullptr;
  TScroller* scroller = deepest->GetScroller();
  if (scroller == nullptr) return nullptr;
  // The tracker works in the deepest view's coordinates, so the point is converted from the
  // figure's. With no view or no scroller there is nothing to drag, and null is returned.
  VPoint point = where;
  SubtractSubviewOffset(deepest, point);
  return new TGrabberTracker(GetDocument(), deepest, scroller, point);
}

// ---------------------------------------------------------------------------------------------
// The selector

TChildSelector::TChildSelector(TChildView* figure, const VPoint& start)
    : TTracker(cFigureTracker, FigureContext(figure), false, false, FigureContext(figure), figure,
               figure->GetScroller(), start),
      fFigure(figure) {
  // The mouse may leave the figure while tracking, which dragging it elsewhere requires.
  fConstrainToView = false;
}

TTracker* TChildSelector::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint&, bool moved) {
  // The first movement after the press turns the click into a drag of the selection. The event's
  // receiver may name the tracker to go on with, and that one takes over from here.
  if (moved && phase != trackPress && (fFigure->GetFlags() & kFigureDraggable) != 0 && fFigure->IsSelected()) {
    TFigureDragEvent drag(this, GetAnchorPoint());
    fFigure->DispatchEvent(kDragSelectedFiguresEvent, fFigure, &drag);
    return drag.fContinueWith;
  }
  return phase == trackRelease ? nullptr : this;
}

// ---------------------------------------------------------------------------------------------
// The iterator

CChildViewIterator::CChildViewIterator(TView* container, MFigureContainer* figures, bool onlyTarget, Order order)
    : fContainer(container), fOrder(order) {
  // If the container has no target child, fTarget keeps its initial value and Matches goes by
  // selection instead. The constructor already stands on the first match.
  if (onlyTarget && figures != nullptr) fTarget = figures->GetTargetChild();
  First();
}

TChildView* CChildViewIterator::At(size_t index) const {
  // The list is read anew on each call, so adding or removing figures during a walk shifts the
  // positions. Backward, index 0 of three subviews is subs[2].
  const auto& subs = fContainer->GetSubViews();
  if (index >= subs.size()) return nullptr;
  TView* view = fOrder == Order::kForward ? subs[index] : subs[subs.size() - 1 - index];
  TChildView* figure = RequireCast<TChildView>(view);
  if (figure == nullptr) RequireThrow();
  return figure;
}

bool CChildViewIterator::Matches(TChildView* figure) const {
  return fTarget != nullptr ? figure == fTarget : figure->IsSelected();
}

TChildView* CChildViewIterator::Advance(bool matchOnly) {
  // Leaves fIndex on the figure returned, so Next and NextChild must step past it first. At the
  // end fCurrent is null, and further calls keep returning null.
  for (fCurrent = At(fIndex); fCurrent != nullptr; fCurrent = At(++fIndex))
    if (!matchOnly || Matches(fCurrent)) return fCurrent;
  return nullptr;
}

TChildView* CChildViewIterator::First() {
  fIndex = 0;
  return Advance(true);
}

TChildView* CChildViewIterator::Next() {
  if (fCurrent == nullptr) return nullptr;
  ++fIndex;
  return Advance(true);
}

TChildView* CChildViewIterator::FirstChild() {
  fIndex = 0;
  return Advance(false);
}

TChildView* CChildViewIterator::NextChild() {
  if (fCurrent == nullptr) return nullptr;
  ++fIndex;
  return Advance(false);
}

// ---------------------------------------------------------------------------------------------
// The figure window

void TFigureWindow::Close() {
  // A copy of the list is used because closing a figure takes it out of this window. The figures
  // go back to their containers before the window itself is closed.
  for (TView* sub : std::vector<TView*>(GetSubViews()))
    if (auto* figure = dynamic_cast<TChildView*>(sub)) figure->Close();
  // Closed by its figure or its list rather than by its document, it leaves the document's list.
  if (TDocument* document = GetDocument()) document->ForgetWindow(this);
  TWindow::Close();
}

void RegisterChildViewClasses() {
  RegisterClass<TChildView>("TChildView");
  RegisterClass<TFigureWindow>("TFigureWindow");
}
