/*
 * Resizes and moves rectangles in relation to their common bounds, by four modes that the user
 * picks in a modal dialog with a live preview. CompleteAlignmentSettings measures the whole set
 * and has to run before AlignRectBySettings, which then treats one rectangle at a time. The dialog
 * supplies only the modes; the measures come from the rectangles. The preview puts fixed samples
 * through the same two functions, so it follows the same arithmetic. Height and width share their
 * code by way of Axis.
 */
#include "notebook/AlignDialog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "ui/ColorState.h"

namespace {

constexpr EventNumber kItemClicked = 5;
constexpr EventNumber kRadioClicked = 12;

// Sums and differences are formed in 64 bits and limited here, so an edge near the end of the
// range stops there instead of wrapping to the other sign.
int32_t ClampTo32(int64_t value) {
  return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// One axis of a rectangle: its start and end, the reference's, and the sizes that apply.
struct Axis {
  // These two are references: although an Axis is passed by value, assigning to them changes the
  // caller's rectangle.
  VCoordinate& start;
  VCoordinate& end;
  VCoordinate referenceStart;
  VCoordinate referenceEnd;
  int32_t smallest;
  int32_t largest;
};

// Mode 1 takes the smallest length of the set and mode 2 the largest; any other mode leaves the
// rectangle untouched.
void SizeOnAxis(Axis axis, int32_t sizeMode) {
  int64_t length = 0;
  if (sizeMode == 1) length = axis.smallest;
  else if (sizeMode == 2) length = axis.largest;
  else return;
  const int64_t referenceLength = int64_t(axis.referenceEnd) - axis.referenceStart;
  const int64_t ownLength = int64_t(axis.end) - axis.start;
  int64_t shift = 0;
  // The rectangle keeps its relative place between the reference's edges. The shift is kept
  // whole: layout coordinates of a long notebook do not fit 16 bits.
  if (referenceLength != ownLength) {
    // With a reference of 0 to 100, a rectangle of 20 to 40 and a new length of 40, t is 20 / 80 =
    // 0.25 and the shift 0.25 * 20 = 5, giving 15 to 55. The free space before it is still a
    // quarter of the total, 15 of 60. A rectangle as long as the reference would divide by zero,
    // so it skips this and keeps its start.
    const double t = double(int64_t(axis.start) - axis.referenceStart) / double(referenceLength - ownLength);
    const double exact = t * double(length - ownLength);
    // Converting a double outside the range of int64 is undefined in C++, hence the limits before
    // the cast.
    shift = std::isfinite(exact) ? int64_t(std::clamp(exact, -9.0e18, 9.0e18)) : 0;
  }
  const int64_t start = int64_t(axis.start) - shift;
  axis.start = ClampTo32(start);
  axis.end = ClampTo32(start + length);
}

// Modes 1 and 2 keep the length and bring the start or the end to the reference's. For a reference
// of 10 to 100 and a rectangle of 30 to 50, mode 1 gives 10 to 30 and mode 2 gives 80 to 100. Mode
// 0 falls to the default and moves nothing.
void AlignOnAxis(Axis axis, int32_t alignMode) {
  const int64_t start = axis.start, end = axis.end, fs = axis.referenceStart, fe = axis.referenceEnd;
  switch (alignMode) {
    case 1:
      axis.end = ClampTo32(end + (fs - start));
      axis.start = axis.referenceStart;
      break;
    case 2:
      axis.start = ClampTo32(start + (fe - end));
      axis.end = axis.referenceEnd;
      break;
    // Centres: for 10 to 100 and 30 to 50 the middles are 55 and 40, so both edges move by 15, to
    // 45 and 65.
    case 3: {
      // Each halving truncates toward zero, as integer division does.
      const int64_t c = (fs + fe) / 2 - (start + end) / 2;
      axis.start = ClampTo32(start + c);
      axis.end = ClampTo32(end + c);
      break;
    }
    // Stretches over the whole reference, which overrides a length set by SizeOnAxis just before.
    case 4:
      axis.start = axis.referenceStart;
      axis.end = axis.referenceEnd;
      break;
    default:
      break;
  }
}

// Gives 0 when the cluster is missing; as 0 is in none of the lists, ModeOf turns it into mode 0,
// no change.
IDType SelectedChoice(TView* dialog, IDType cluster) {
  auto* view = dynamic_cast<TCluster*>(dialog->FindSubView(cluster));
  return view != nullptr ? view->GetSelectedId() : 0;
}

// The mode is the choice's position in the list, counted from 1, and 0 when it is not there.
int32_t ModeOf(IDType choice, std::initializer_list<IDType> choices) {
  int32_t mode = 1;
  for (IDType c : choices) {
    if (c == choice) return mode;
    ++mode;
  }
  return 0;
}

// Together the samples span 24 to 144 in both directions, with heights and widths between 20 and
// 40.
const TAlignmentView::Sample kSamples[] = {
    {TAlignmentView::SampleShape::kRectangle, RGBColor{0x0000, 0x8000, 0x11B0}, Rect{24, 24, 64, 44}},
    {TAlignmentView::SampleShape::kOval, RGBColor{0xDD6B, 0x08C2, 0x06A2}, Rect{50, 80, 88, 118}},
    {TAlignmentView::SampleShape::kTriangle, RGBColor{0, 0, 0}, Rect{84, 54, 114, 84}},
    {TAlignmentView::SampleShape::kRectangle, RGBColor{0, 0, 0xD400}, Rect{124, 104, 144, 144}},
};

}  // namespace

// Sizes come before places: alignment needs the final length to bring an edge or the middle to its
// target. AlignOnAxis does not use the two sizes, so they are passed as 0.
void AlignRectBySettings(const AlignmentSettings& s, VRect& r) {
  const VRect& f = s.reference;
  SizeOnAxis(Axis{r.top, r.bottom, f.top, f.bottom, s.smallest.v, s.largest.v}, s.heightMode);
  SizeOnAxis(Axis{r.left, r.right, f.left, f.right, s.smallest.h, s.largest.h}, s.widthMode);
  AlignOnAxis(Axis{r.top, r.bottom, f.top, f.bottom, 0, 0}, s.verticalMode);
  AlignOnAxis(Axis{r.left, r.right, f.left, f.right, 0, 0}, s.horizontalMode);
}

void CompleteAlignmentSettings(AlignmentSettings& settings, const VRect* rects, size_t count) {
  // Without this, an empty set would store the inverted starting values below as its bounds.
  if (count == 0) return;
  // Starts inside out, so that the first rectangle replaces all four edges.
  VRect reference{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max(),
                  std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  VPoint smallest{std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()};
  VPoint largest{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::min()};
  for (size_t i = 0; i < count; ++i) {
    const VRect& r = rects[i];
    reference.top = std::min(reference.top, r.top);
    reference.left = std::min(reference.left, r.left);
    reference.bottom = std::max(reference.bottom, r.bottom);
    reference.right = std::max(reference.right, r.right);
    const int32_t height = ClampTo32(int64_t(r.bottom) - r.top), width = ClampTo32(int64_t(r.right) - r.left);
    smallest.v = std::min(smallest.v, height);
    smallest.h = std::min(smallest.h, width);
    largest.v = std::max(largest.v, height);
    largest.h = std::max(largest.h, width);
  }
  settings.reference = reference;
  settings.smallest = smallest;
  settings.largest = largest;
}

bool RunAlignmentDialog(AlignmentSettings& settings) {
  // The deleter closes the window on every way out, exceptions included.
  std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kAlignDialogView, nullptr),
                                                      [](TWindow* w) {
                                                        if (w != nullptr) w->Close();
                                                      });
  if (!window) ThrowCException(memFullErr);
  const IDType dismisser = PoseModally(window.get());
  // Cancelling leaves the caller's settings as they were; any other dismissal accepts.
  if (dismisser == 'cncl') return false;
  // Has to be read while the window is still open. Only the modes are filled in, so the measures
  // still have to be completed from the rectangles.
  RequireCast<TAlignmentDialog>(window->FindSubView('dlog'))->GetAlignmentSettings(settings);
  return true;
}

// ---- the dialog ----

void TAlignmentDialog::DidCreateFromResource() {
  TView::DidCreateFromResource();
  // 'nhor' and 'nver' are not in the lists of GetAlignmentSettings, so the dialog starts with mode
  // 0, no movement, in both directions.
  if (auto* horizontal = dynamic_cast<TCluster*>(FindSubView('hor '))) horizontal->SelectById('nhor', false);
  if (auto* vertical = dynamic_cast<TCluster*>(FindSubView('ver '))) vertical->SelectById('nver', false);
}

void TAlignmentDialog::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kRadioClicked || eventNumber == kItemClicked) {
    // The preview is searched for from the window, as it need not lie inside this view. It takes
    // no data from here: its Draw reads the clusters itself.
    TView* preview = GetWindow() != nullptr ? GetWindow()->FindSubView('show') : FindSubView('show');
    if (preview == nullptr) RequireThrow();
    preview->ForceRedraw();
  }
  TView::HandleEvent(eventNumber, source, event);
}

void TAlignmentDialog::GetAlignmentSettings(AlignmentSettings& settings) {
  // The order in these lists is the numbering AlignOnAxis and SizeOnAxis switch on: 'cent' is
  // third and so mode 3. Reordering a list would change what a button does.
  settings.horizontalMode = ModeOf(SelectedChoice(this, 'hor '), {'left', 'righ', 'cent', 'leri'});
  settings.verticalMode = ModeOf(SelectedChoice(this, 'ver '), {'top ', 'bot ', 'mid ', 'tobo'});
  settings.widthMode = ModeOf(SelectedChoice(this, 'widt'), {'narr', 'wide'});
  settings.heightMode = ModeOf(SelectedChoice(this, 'heig'), {'shor', 'tall'});
}

// ---- the preview ----

const TAlignmentView::Sample* TAlignmentView::GetSamples(size_t& count) {
  count = std::size(kSamples);
  return kSamples;
}

// The settings come by value, so completing them with the samples' measures does not reach the
// caller. The array placed needs room for every sample.
void TAlignmentView::AlignSamples(AlignmentSettings settings, VRect* placed) {
  VRect rects[std::size(kSamples)];
  for (size_t i = 0; i < std::size(kSamples); ++i) {
    const Rect& r = kSamples[i].rect;
    rects[i] = VRect{r.top, r.left, r.bottom, r.right};
  }
  CompleteAlignmentSettings(settings, rects, std::size(kSamples));
  for (size_t i = 0; i < std::size(kSamples); ++i) {
    placed[i] = rects[i];
    // With 'shor' chosen, the oval's 50 to 88 shrinks to height 20: t is 26 / 82, the shift about
    // -5.7 is cut to -5, and the result is 55 to 75.
    AlignRectBySettings(settings, placed[i]);
  }
}

void TAlignmentView::Draw(const VRect&) {
  CPenAndColorsSaver saved;
  PenNormal();
  Pattern gray{};
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  const Rect extent = ViewToQDRect(GetExtent());
  FrameRect(&extent);
  PenNormal();
  AlignmentSettings settings;
  TView* dialog = GetWindow() != nullptr ? GetWindow()->FindSubView('dlog') : nullptr;
  if (auto* content = dynamic_cast<TAlignmentDialog*>(dialog)) content->GetAlignmentSettings(settings);
  VRect placed[std::size(kSamples)];
  AlignSamples(settings, placed);
  for (size_t i = 0; i < std::size(kSamples); ++i) {
    const Rect r = ViewToQDRect(placed[i]);
    RGBForeColor(&kSamples[i].color);
    switch (kSamples[i].shape) {
      case SampleShape::kRectangle:
        FrameRect(&r);
        break;
      case SampleShape::kOval:
        FrameOval(&r);
        break;
      case SampleShape::kTriangle:
        // The QuickDraw pen hangs below and to the right of its point, so one is taken off the
        // right and bottom to keep the lines inside the rectangle.
        MoveTo(r.left, int16_t(r.bottom - 1));
        LineTo(int16_t((r.left + r.right) / 2), r.top);
        LineTo(int16_t(r.right - 1), int16_t(r.bottom - 1));
        LineTo(r.left, int16_t(r.bottom - 1));
        break;
    }
  }
}

void RegisterAlignDialogClasses() {
  RegisterClass<TAlignmentView>("TAlignmentView");
  RegisterClass<TAlignmentDialog>("TAlignmentDialog");
}
