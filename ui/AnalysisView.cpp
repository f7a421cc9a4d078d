/*
 * Puts a status badge in the top right corner of analysis views and fills their info view with
 * text. UpdateRecalcBadge chooses the picture from the input status, then adds, refreshes or
 * removes a single adorner object shared by all the views. That adorner stores no view's state: on
 * drawing it asks the view for its picture and rectangle.
 */
#include "ui/AnalysisView.h"

#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"

namespace {

TAutoRecalcAdorner gRecalcAdorner;

}  // namespace

TAutoRecalcAdorner* GetAutoRecalcAdorner() { return &gRecalcAdorner; }

void TAnalysisView::MakeInfo() { fInfo = std::make_unique<TAnalysisInfo>(this); }

// Answers false and leaves rect unset when the picture can't be loaded, so callers must test the
// result before using it.
bool TAnalysisView::GetBadgeRect(Rect& rect) const {
  Handle picture = GetResource('PICT', fBadgePicture);
  if (picture == nullptr) return false;
  const Rect frame = GetPictureFrame(picture);
  const Rect display = GetQDDisplayRect();
  // Right-aligned at the picture's own size: a 16-wide picture in a display ending at 300 starts
  // at 284.
  rect = Rect{display.top, int16_t(display.right - (frame.right - frame.left)),
              int16_t(display.top + (frame.bottom - frame.top)), display.right};
  return true;
}

void TAnalysisView::UpdateRecalcBadge() {
  if (GetAutoRecalc()) {
    fBadgeState = uint8_t(GetInputStatus());
    fBadgePicture = ResID(kFirstBadgePicture + fBadgeState);
    // An adorner already attached only needs its area repainted, as it reads the new picture ID
    // when drawn.
    if (auto* adorner = dynamic_cast<TAutoRecalcAdorner*>(FindAdorner('rcad'))) adorner->InvalidateView(this);
    else AddAdorner(GetAutoRecalcAdorner(), 0, true);
  } else {
    fBadgeState = 0;
    RemoveAdorner(GetAutoRecalcAdorner(), true);
  }
}

// Drawing counts as a change from hlOff, so a view whose state is hlOff gets no badge.
void TAutoRecalcAdorner::Draw(TView* view, const VRect& area) { Hilite(view, area, hlOff, FigureHiliteState(view)); }

void TAutoRecalcAdorner::Hilite(TView* view, const VRect&, HLState fromHL, HLState toHL) {
  if (fromHL == toHL) return;
  auto* figure = dynamic_cast<TAnalysisView*>(view);
  if (figure == nullptr) return;
  Handle picture = GetResource('PICT', figure->GetBadgePictureID());
  Rect rect;
  if (picture == nullptr || !figure->GetBadgeRect(rect)) return;
  DrawPicture(picture, &rect);
}

void TAutoRecalcAdorner::InvalidateView(TView* view) {
  auto* figure = dynamic_cast<TAnalysisView*>(view);
  Rect rect;
  if (figure != nullptr && figure->GetBadgeRect(rect)) view->InvalidateQDRect(rect);
}

TInfoView* TAnalysisInfo::MakeInfoView() { return MakeInfoViewOfClass<TAnalysisInfoView>(*this, kAnalysisInfoView); }

void TAnalysisInfoView::ShowAll(bool redraw) {
  TInfoView::ShowAll(redraw);
  if (GetInfo() == nullptr) return;
  auto* figure = dynamic_cast<TAnalysisView*>(GetInfo()->GetOwner());
  if (figure == nullptr) return;
  Str255 description, sequences, tables;
  figure->GetDescriptionText(description);
  figure->GetSequenceText(sequences);
  figure->GetTableText(tables);
  auto show = [&](IDType id, const Str255& text) {
    if (TView* view = FindSubView(id)) {
      TStaticText* field = RequireCast<TStaticText>(view);
      // Unchanged text is not set again, which spares a needless redraw.
      if (field->GetText() != text) field->SetText(text, redraw);
    }
  };
  show('desc', description);
  show('sequ', sequences);
  show('tabl', tables);
  if (sequences.empty()) show('slab', {});
  if (tables.empty()) show('tlab', {});
}

void RegisterAnalysisViewClasses() {
  // View resources name their classes as text, so these must be registered before such a resource
  // is read.
  RegisterClass<TAnalysisView>("TAnalysisView");
  RegisterClass<TAnalysisInfoView>("TAnalysisInfoView");
}
