/*
 * Draws figures from pictures, in two ways. TPictView owns a fixed picture and shows it. TDataView
 * draws its contents live while it is the active figure, and otherwise shows a cached picture that
 * it makes when needed, replaces when out of date, and keeps when frozen. DrawContents chooses
 * between the two paths; InvalidateCache collects outdated areas in fInvalid, and DrawCached
 * renews the picture before showing it. Both classes change pictures through their SetPicture,
 * which keeps the stored handle and the drawable copy in step.
 */
#include "ui/PictView.h"

#include <algorithm>



#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

// Regions here are in view coordinates at 100 %; the port's local coordinates after Focus are
// those less the view's QuickDraw origin.
void ViewRegionToPort(const TView& view, MacRegion& region) {
  // With the origin at h = 100, a left edge at 120 in the view becomes 20 in the port.
  const VPoint origin = view.GetQDOrigin();
  region.Offset(-origin.h, -origin.v);
}

// Sets a flag for a scope.
class CFlagScope {
 public:
  // Puts back the former value rather than false, so scopes can nest, and does so on an exception
  // too.
  explicit CFlagScope(bool& flag) : fFlag(flag), fOld(flag) { fFlag = true; }
  ~CFlagScope() { fFlag = fOld; }

 private:
  bool& fFlag;
  bool fOld;
};

// The stored picture block (null for none), its records read through: a damaged picture is refused
// with the figure that stores it, not found at every drawing of the figure.
Handle ReadWholePicture(CStream_AC& stream) {
  // The owner frees the handle if the check throws; Release then passes ownership to the caller.
  CHandleOwner picture(stream.ReadHandle());
  CheckPicture(picture.Get());
  return picture.Release();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Drawable pictures

CDrawablePicture::CDrawablePicture(Handle picture) : fBytes(HandToHand(picture)) {
  // The drawable holds its own copy of the bytes, so it stays usable after a figure disposes of
  // the handle it was made from.
  if (fBytes == nullptr) ThrowCException(memFullErr);
}

CDrawablePicture::~CDrawablePicture() { DisposeHandle(fBytes); }

void CDrawablePicture::Draw(const Rect& rect) const { ::DrawPicture(fBytes, &rect); }

Rect CDrawablePicture::GetFrame() const { return GetPictureFrame(fBytes); }

void TAbstractPictView::DrawPicture() {
  DrawablePicture picture = GetQDPict();
  if (!picture) return;
  picture->Draw(GetQDDisplayRect());
}

void TAbstractPictView::DrawShape() {
  TShapeView::DrawShape();
  DrawPicture();
}

// ---------------------------------------------------------------------------------------------
// Picture figures

TPictView::TPictView(const TPictView& other, TEventHandler* handler)
    : TAbstractPictView(other, handler), fDrawable(other.fDrawable) {
  // The handle is duplicated because each figure disposes of its own; the drawable is const and
  // can be shared.
  if (other.fPicture != nullptr) fPicture = HandToHand(other.fPicture);
}

TPictView::~TPictView() {
  fDrawable.reset();
  DisposeHandle(fPicture);
}

Str255 TPictView::GetDescription() { return GetIndString(kFigureDescriptions, 12); }

void TPictView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  // The base is called with includeSelf off so that the object itself is counted once.
  if (includeSelf) total += 312;
  TChildView::AddMemorySize(total, ignored, false);
  total += int32_t(GetHandleSize(fPicture));
}

void TPictView::ReadFrom(CStream_AC& stream) {
  TShapeView::ReadFrom(stream);
  SetPicture(ReadWholePicture(stream));
}

void TPictView::WriteTo(CStream_AC& stream) {
  TShapeView::WriteTo(stream);
  stream.WriteHandle(fPicture);
}

// Takes ownership of the handle; null clears the picture. Passing the handle already held doesn't
// dispose of it, but still makes a new drawable from its present bytes.
void TPictView::SetPicture(Handle picture) {
  if (picture != fPicture) DisposeHandle(fPicture);
  fPicture = picture;
  SetQDPict(picture != nullptr ? std::make_shared<const CDrawablePicture>(picture) : nullptr);
  if (TGeneralInfo* info = GetInfo()) info->TouchAndRefresh(true, false);
}

// ---------------------------------------------------------------------------------------------
// Data figures

TDataView::TDataView(const TDataView& other, TEventHandler* handler)
    : TAbstractPictView(other, handler), fDrawable(other.fDrawable) {}

TDataView::~TDataView() {
  fDrawable.reset();
  DisposeRgn(fInvalid);
  DisposeHandle(fCache);
}

void TDataView::MakeInfo() { fInfo = std::make_unique<TDataInfo>(this); }

void TDataView::ReadFrom(CStream_AC& stream) {
  TShapeView::ReadFrom(stream);
  SetPicture(ReadWholePicture(stream));
}

void TDataView::WriteTo(CStream_AC& stream) {
  TShapeView::WriteTo(stream);
  // A figure that draws live stores no picture, and reading it back then starts with an empty
  // cache.
  stream.WriteHandle(DrawsFromCache() ? fCache : nullptr);
}

void TDataView::DropCacheUnlessFrozen() {
  if (!IsFrozen()) SetPicture(nullptr);
}

void TDataView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TShapeView::ApplyFormat(format, part, redraw);
  if (IsFrozen()) return;
  SetPicture(nullptr);
  if (redraw) ForceRedraw();
}

void TDataView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) {
  // The base is told not to redraw, so that the one redraw comes after the old picture is gone.
  TShapeView::ApplyStyleSheet(sheet, part, false);
  if (IsFrozen()) return;
  SetPicture(nullptr);
  if (redraw) ForceRedraw();
}

void TDataView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TShapeView::ReadFormatData(stream, part, false);
  if (IsFrozen()) return;
  SetPicture(nullptr);
  if (redraw) ForceRedraw();
}

void TDataView::SetBounds(const VRect& bounds, bool redraw) {
  // Copied first, because the base call changes the bounds. A plain move keeps the cache: going
  // from 0..200 to 10..210 leaves the width at 200.
  const VRect old = fBounds;
  TShapeView::SetBounds(bounds, redraw);
  if ((old.Height() != bounds.Height() || old.Width() != bounds.Width()) && !IsFrozen()) SetPicture(nullptr);
}

void TDataView::SetActive(bool active) {
  // Tested before the base call, so it judges the state being left: a picture kept while the
  // figure drew live may be out of date. The frozen test matters for a frozen figure without a
  // parent, for which DrawsFromCache is false.
  if (!DrawsFromCache() && !IsFrozen()) SetPicture(nullptr);
  TShapeView::SetActive(active);
}

void TDataView::RestoreFromPlaceholder() {
  if (!DrawsFromCache() && !IsFrozen()) SetPicture(nullptr);
  TShapeView::RestoreFromPlaceholder();
}

// Goes past TAbstractPictView::DrawShape, which would also draw the cached picture; DrawCached
// draws that itself.
void TDataView::DrawShape() { TShapeView::DrawShape(); }

PicHandle TDataView::MakePictureOfArea(const VRect& area) {
  // While the flag is set, DrawContents draws live, even for a frozen figure, so a new picture
  // isn't made from the cached one.
  CFlagScope live(fRendering);
  return TShapeView::MakePictureOfArea(area);
}

// Takes ownership of the handle. The invalid region goes too, since it described the old picture;
// a caller that still needs it must copy it first, as RenderIntoCache does.
void TDataView::SetPicture(Handle picture) {
  if (picture != fCache) DisposeHandle(fCache);
  fCache = picture;
  DisposeRgn(fInvalid);
  fInvalid = nullptr;
  SetQDPict(picture != nullptr ? std::make_shared<const CDrawablePicture>(picture) : nullptr);
  if (TGeneralInfo* info = GetInfo()) info->TouchAndRefresh(true, false);
}

bool TDataView::DrawsFromCache() { return fParent != nullptr && (!IsActiveFigure() || IsFrozen()); }

namespace {
// Whether the current port records a picture.
bool IntoRecordedPicture() {
  // QuickDraw sets picSave in a port while a picture is open there.
  GrafPtr port = GetQDGlobalsThePort();
  return port != nullptr && port->picSave != nullptr;
}
}  // namespace

void TDataView::DrawContents(const VRect& area) {
  // When a picture is being recorded, an inactive figure draws live unless it is frozen; a frozen
  // one still gives its cached picture.
  if (!fRendering && DrawsFromCache() && !(IntoRecordedPicture() && !IsFrozen())) DrawCached(area);
  else TShapeView::DrawContents(area);
}

void TDataView::DiscardCachedPicture() { DropCacheUnlessFrozen(); }

void TDataView::DiscardCachedPictureAndRedraw(bool redraw) {
  if (IsFrozen()) return;
  SetPicture(nullptr);
  if (redraw) ForceRedraw();
}

void TDataView::MakeWholeCachedPicture() { SetPicture(MakePictureOfArea(GetShapeRect())); }

// Adds the region to what is already out of date; the caller's region is only read. A null region
// adds nothing and asks for no redraw, but the test for a wholly outdated picture still runs.
void TDataView::InvalidateCache(RgnHandle region, bool redraw) {
  if (IsFrozen()) return;
  if (region != nullptr) {
    if (fInvalid == nullptr) fInvalid = NewRgn();
    UnionRgn(fInvalid, region, fInvalid);
  }
  if (fCache != nullptr && fInvalid != nullptr) {
    const Rect frame = GetPictureFrame(fCache);
    MacRegion left(Rect32{frame.top, frame.left, frame.bottom, frame.right});
    // What is left of the frame is still valid. If two calls gave the left and the right half,
    // nothing is left and the whole picture is dropped.
    left.DiffWith(*fInvalid);
    if (left.IsEmpty()) SetPicture(nullptr);
  }
  if (redraw && region != nullptr) {
    MacRegion shown = *region;
    ViewRegionToPort(*this, shown);
    InvalidateRegion(&shown);
    // The region is at 100 %, so its place at the current zoom is found by mapping it from the
    // unscaled to the scaled rectangle.
    if (fMagnification != kMagnification100) {
      const Rect from = GetQDShapeRect();
      Rect to = from;
      ScaleQDRect(fMagnification, true, to);
      MapRgn(&shown, &from, &to);
      InvalidateRegion(&shown);
    }
  }
}

// Renews the cache, either wholly (null region) or only inside the region, with the old picture
// kept elsewhere.
void TDataView::RenderIntoCache(RgnHandle regionToDraw) {
  // Copies: the region may be the invalid region itself, which a new picture replaces.
  const bool partial = regionToDraw != nullptr;
  const MacRegion given = partial ? *regionToDraw : MacRegion();
  const bool hadInvalid = fInvalid != nullptr;
  MacRegion stillInvalid = hadInvalid ? *fInvalid : MacRegion();
  {
    FocusSaver focus;
    // Gives up with the old cache and its invalid region unchanged if the figure can't be focused.
    if (!Focus()) return;
  }
  // The figure is drawn whole, live and at 100 %, into a picture of its own, wherever that puts
  // it from its window (at a zoom below 100 % it is larger and further from the window's
  // top-left than the window reaches); only the region of that is put over the old picture, in
  // an offscreen world of the figure's own size.
  CHandleOwner fresh(MakePictureOfArea(GetShapeRect()));
  if (fresh.Get() == nullptr) ThrowCException(memFullErr);
  const Rect frame = GetPictureFrame(fresh.Get());
  const MacRegion whole(Rect32{frame.top, frame.left, frame.bottom, frame.right});
  MacRegion redrawn = whole;
  if (partial) {
    // The region is in view coordinates at 100 %, where the picture's frame is the shape's.
    const VRect shape = GetShapeRect();
    redrawn = given;
    // Moves the region from the shape's place to the frame's: with the shape's left at 40 and the
    // frame's at 0, an edge at 50 goes to 10.
    redrawn.Offset(frame.left - shape.left, frame.top - shape.top);
    redrawn.SectWith(whole);
  }
  PicHandle picture = nullptr;
  {
    OffscreenGWorld world(32, frame);
    world.Erase();
    if (fCache != nullptr) {
      // The old picture may show only outside the redrawn part. In a full redraw this region is
      // empty.
      MacRegion keep = whole;
      keep.DiffWith(redrawn);
      SetClip(&keep);
      ::DrawPicture(fCache, &frame);
    }
    SetClip(&redrawn);
    ::DrawPicture(fresh.Get(), &frame);
    // The last clip covers just the redrawn part, but the new picture is taken of the whole frame.
    ClipRect(&frame);
    picture = world.MakePicture(frame, srcOr);
  }
  SetPicture(picture);
  // Only a part drawn again counts as valid: parts outside the region stay out of date.
  if (hadInvalid && partial) {
    // With 0..100 out of date and 0..40 redrawn, 40..100 stays marked. DrawCached passes the whole
    // invalid region, so nothing remains there.
    stillInvalid.DiffWith(given);
    if (!stillInvalid.IsEmpty()) {
      fInvalid = NewRgn();
      *fInvalid = stillInvalid;
    }
  }
}

void TDataView::DrawCached(const VRect& area) {
  VRect visible, drawn;
  if (!IsShown() || !GetVisibleRect(visible) || !SectVRect(area, visible, drawn)) return;
  FocusSaver focus;
  if (!Focus()) return;
  MacRegion d(Rect32{drawn.top, drawn.left, drawn.bottom, drawn.right});
  ViewRegionToPort(*this, d);
  MacRegion clip;
  GetClip(&clip);
  // Areas outside the port's clip don't count as drawn, which matters for the choice below.
  d.SectWith(clip);
  if (d.IsEmpty()) return;
  SetDrawingEnvironment();
  const VRect extent = GetExtent();
  MacRegion rest(Rect32{extent.top, extent.left, extent.bottom, extent.right});
  ViewRegionToPort(*this, rest);
  // Empty only when the whole extent is about to be drawn. Then an outdated part can be renewed by
  // itself; with any of the figure hidden or clipped, the picture is made again whole.
  rest.DiffWith(d);
  if (fCache != nullptr && fInvalid != nullptr && rest.IsEmpty()) {
    RenderIntoCache(fInvalid);
  } else if (fCache == nullptr || fInvalid != nullptr) {
    // No picture yet, or one partly out of date while only part of the figure is shown.
    SetPicture(MakePictureOfArea(GetShapeRect()));
  }
  // Making a picture may have drawn in another port, so focus and drawing environment are set up
  // again.
  if (!Focus()) return;
  SetDrawingEnvironment();
  DrawPicture();
  TShapeView::DrawShape();
  // Highlighting belongs to the screen and is kept out of recorded pictures.
  if (!framework::IsDrawingIntoPicture() && HasAdorners()) HiliteAdorners(visible, hlOff, FigureHiliteState(this));
}

// ---------------------------------------------------------------------------------------------
// The Info pane

TInfoView* TDataInfo::MakeInfoView() { return MakeInfoViewOfClass<TDataInfoView>(*this, kDataInfoView); }

// Null when there is no info or its owner isn't a data figure; callers must test for it.
TDataView* TDataInfoView::GetDataFigure() const {
  return GetInfo() != nullptr ? dynamic_cast<TDataView*>(GetInfo()->GetOwner()) : nullptr;
}

void TDataInfoView::ShowAll(bool redraw) {
  TInfoView::ShowAll(redraw);
  TDataView* figure = GetDataFigure();
  if (figure == nullptr) return;
  if (TView* view = FindSubView('stat')) {
    TStaticText* stat = RequireCast<TStaticText>(view);
    stat->SetText(GetIndString(kFrozenStateTexts, figure->IsFrozen() ? 3 : 2), redraw);
  }
  if (TView* view = FindSubView('disc')) RequireCast<TButton>(view)->SetEnabled(figure->CanFreeze(), redraw);
}

void TDataInfoView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* control = dynamic_cast<TView*>(source);
  if (eventNumber == mButtonHit && control != nullptr && control->GetIdentifier() == 'disc') {
    // Set before the alert, which shows this text in place of its parameter. Only item 1 freezes
    // the figure; whatever the answer, the event goes on to the base.
    ParamText(GetIndString(kFreezeAlertTexts, 25));
    if (Alert(kFreezeAlert) == 1)
      if (TDataView* figure = GetDataFigure()) figure->Freeze();
  }
  TInfoView::HandleEvent(eventNumber, source, event);
}

void RegisterDataViewClasses() {
  RegisterClass<TDataView>("TDataView");
  RegisterClass<TDataInfoView>("TDataInfoView");
}
