/*
 * Keeps a list of score thresholds with a colour each, shows it as a text list and a colour bar,
 * and lets the user edit it in a dot matrix panel. The code relies on the array running from the
 * highest value to the lowest. An edit changes the array and records the rows it touched;
 * RefreshThresholdViews then brings the list and the bar up to date from the array their owner
 * supplies. TThresholdItem works on its own copy of the thresholds and hands it to the analysis
 * arguments in UpdateFromView.
 */
#include "analyses/comparison/ComparisonSupport.h"
#include "analyses/comparison/ScoreThresholds.h"

#include <algorithm>
#include <cmath>

#include "analyses/comparison/DotMatrix.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Menus.h"
#include "analysis/OutputParts.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "ui/ColorState.h"
#include "ui/FormatManager.h"
#include "ui/FormatString.h"
#include "ui/NumericFormat.h"

namespace {

// The framework's array header of a threshold array: element size, slot-size shift, growth.
constexpr int16_t kPairSize = 12;
constexpr int16_t kPairSizeShift = 4;
constexpr int32_t kPairGrowth = 8;


}  // namespace

// ---- TThresholdArray ------------------------------------------------------------------------------

TThresholdArray::TThresholdArray(const TThresholdArray& other, TEventHandler* handler)
    : TObject(other), MCopyable(other, handler), MStreamable_AC(other),
      TemplateSortedArray_AC<ThresholdPair, ThresholdOrder>(other), fWindowFactor(other.fWindowFactor),
      fChangedFirst(1), fChangedLast(0) {}

// The first three fields are constants that ReadFrom discards. Each pair then takes 10 bytes, a
// float and three shorts, which is the size ReadFrom counts with for current streams.
void TThresholdArray::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(kPairSize);
  stream.WriteShort(kPairSizeShift);
  stream.WriteLong(kPairGrowth);
  stream.WriteFloat(fWindowFactor);
  stream.WriteLong(fChangedFirst);
  stream.WriteLong(fChangedLast);
  stream.WriteLong(GetCount());
  for (const ThresholdPair& pair : *this) {
    stream.WriteFloat(pair.value);
    stream.WriteUnsignedShort(pair.color.red);
    stream.WriteUnsignedShort(pair.color.green);
    stream.WriteUnsignedShort(pair.color.blue);
  }
}

// The old contents go first, so a stream that is refused leaves the array empty or partly filled,
// not as it was.
void TThresholdArray::ReadFrom(CStream_AC& stream) {
  DeleteAll();
  stream.ReadShort();
  stream.ReadShort();
  stream.ReadLong();
  fWindowFactor = stream.ReadFloat();
  // Older streams hold the changed range as two shorts; reading longs there would shift everything
  // after it.
  if (gStreamVersion <= kLastVersionWithShortChangedRange) {
    fChangedFirst = stream.ReadShort();
    fChangedLast = stream.ReadShort();
  } else {
    fChangedFirst = stream.ReadLong();
    fChangedLast = stream.ReadLong();
  }
  const int32_t count = stream.ReadLong();
  // Older pairs carry 4 more bytes, skipped below. The product is taken in 64 bits so that a huge
  // count cannot wrap round and pass the test; 3 current pairs need 30 bytes.
  const int64_t pairBytes = gStreamVersion <= kLastVersionWithPaddedPairs ? 14 : 10;
  // A count the stream cannot hold is damage, not a reason to reserve room for it.
  if (count < 0 || int64_t(count) * pairBytes > stream.GetRemaining()) ThrowCException(badFileFormat);
  Items().reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    ThresholdPair pair;
    pair.value = stream.ReadFloat();
    pair.color.red = stream.ReadUnsignedShort();
    pair.color.green = stream.ReadUnsignedShort();
    pair.color.blue = stream.ReadUnsignedShort();
    if (pairBytes == 14) stream.Skip(4);
    // A value that is no number has no place in the order.
    if (!std::isfinite(pair.value)) ThrowCException(badFileFormat);
    // Insert puts each pair in its sorted place, so the order does not depend on the stream's.
    Insert(pair);
  }
}

// Takes the first pair not above the value, which is the highest such threshold because of the
// order. With 5, 3 and 1, a value of 3.5 gets the colour of 3; 0.5 gets false and leaves the
// colour argument untouched.
bool TThresholdArray::FindColor(float value, RGBColor& color) const {
  for (const ThresholdPair& pair : *this) {
    if (pair.value <= value) {
      color = pair.color;
      return true;
    }
  }
  return false;
}

// Answers 0 when no threshold has this value, which ChangeValue and AddValue take as leave to
// insert.
int32_t TThresholdArray::RowOf(float value) const { return Search(ThresholdPair{value, {}}); }

// A new value can move the pair, so it is deleted and inserted again, and the changed range spans
// both places. With 5, 3 and 1, changing row 3 to 4 puts it in row 2 and marks rows 2 to 3. If the
// value is already present, nothing moves and the row keeps its old value.
void TThresholdArray::ChangeValue(int32_t row, float value) {
  int32_t now = RowOf(value);
  if (now == 0 && row >= 1 && row <= GetCount()) {
    // The colour is copied out first, as the deletion removes the pair that holds it.
    const RGBColor color = At(row).color;
    DeleteElementAt(row);
    now = Insert(ThresholdPair{value, color});
  }
  SetChangedRange(std::min(row, now), std::max(row, now));
}

// A value already present keeps its own colour, and its row is answered. The changed range is not
// set, since SyncRows redraws the whole list when the count grows.
int32_t TThresholdArray::AddValue(float value, const RGBColor& color) {
  const int32_t row = RowOf(value);
  return row != 0 ? row : Insert(ThresholdPair{value, color});
}

// ---- TThresholdListView ---------------------------------------------------------------------------

TThresholdArray* TThresholdListView::GetThresholds() const {
  return fOwner != nullptr ? fOwner->GetThresholds() : nullptr;
}

// Rows hold no data of their own, as text and colour are fetched from the array on drawing, so it
// does not matter which rows are added or removed. Only when the count is unchanged does the
// changed range decide what is redrawn.
void TThresholdListView::SyncRows() {
  TThresholdArray* thresholds = GetThresholds();
  const int32_t n = thresholds != nullptr ? thresholds->GetCount() : 0;
  const int32_t k = GetNumberOfRows();
  if (n < k) {
    DelRowAt(1, k - n);
    ForceRedraw();
  } else if (n > k) {
    InsRowBefore(1, n - k, GetNewRowHeight());
    ForceRedraw();
  } else if (thresholds != nullptr) {
    const int32_t first = std::min(n, thresholds->fChangedFirst);
    const int32_t last = std::min(n, thresholds->fChangedLast);
    // The range 1 to 0 means nothing changed and fails this test, as does an empty array, where
    // both ends are cut to 0.
    if (first >= 1 && first <= last)
      for (int32_t row = first; row <= last; ++row) InvalidateRow(row);
  }
  AdjustFrame();
}

std::string TThresholdListView::GetText(const GridCell& cell) const {
  TThresholdArray* thresholds = GetThresholds();
  if (thresholds == nullptr || cell.row < 1 || cell.row > thresholds->GetCount()) return {};
  return FormatTwoDecimals(thresholds->At(cell.row).value);
}

void TThresholdListView::DrawCell(const GridCell& cell, const VRect& rect) {
  TThresholdArray* thresholds = GetThresholds();
  CColorState colors;
  if (thresholds != nullptr && cell.row >= 1 && cell.row <= thresholds->GetCount())
    colors.SetForeColor(thresholds->At(cell.row).color);
  TDependentListView::DrawCell(cell, rect);
}

void TThresholdListView::EnableMenuCommands() {
  TDependentListView::EnableMenuCommands();
  TThresholdArray* thresholds = GetThresholds();
  TFormatManager* manager = GetFormatManager();
  const int32_t row = GetSelectedRow();
  if (thresholds == nullptr || manager == nullptr || row < 1 || row > thresholds->GetCount()) return;
  TFormatString format;
  SetFormatRGB(format, kFormatPenColor, thresholds->At(row).color);
  manager->SetUpMenus(format, nullptr, nullptr);
}

// True means the command was meant for the selected threshold, even if no new colour came of it;
// false lets HandleMenuCommand pass it to the base class.
bool TThresholdListView::ApplyColorCommand(CommandNumber command) {
  TThresholdArray* thresholds = GetThresholds();
  TFormatManager* manager = GetFormatManager();
  const int32_t row = GetSelectedRow();
  if (thresholds == nullptr || manager == nullptr || !TFormatManager::IsFormatCommand(command) || row < 1 ||
      row > thresholds->GetCount())
    return false;
  TFormatString format;
  SetFormatRGB(format, kFormatPenColor, thresholds->At(row).color);
  if (manager->ApplyCommand(command, format, GetWindow())) {
    RGBColor color;
    bool hasValue = false;
    if (GetFormatPenColor(color, format, hasValue) && hasValue) {
      thresholds->At(row).color = color;
      // The range must be set before the refresh, because the count is unchanged and SyncRows then
      // looks only at the range.
      thresholds->SetChangedRange(row, row);
      if (fOwner != nullptr) RefreshThresholdViews(*fOwner);
      InvalidateRow(row);
    }
  }
  return true;
}

TMenu* TThresholdListView::GetContextualMenu(const VPoint& where, TToolboxEvent* event) {
  (void)event;
  TThresholdArray* thresholds = GetThresholds();
  GridCell cell;
  if (thresholds == nullptr || !GetCell(where, cell) || cell.row < 1 || cell.row > thresholds->GetCount()) return nullptr;
  // The colour commands act on the selected row, so the row under the pointer is selected before
  // the menu is handed out.
  SelectRow(cell.row);
  return GetMenuById(kColorMenuID);
}

bool TThresholdListView::HandleMenuCommand(CommandNumber command) {
  if (ApplyColorCommand(command)) return true;
  return TDependentListView::HandleMenuCommand(command);
}

// ---- TThresholdBar --------------------------------------------------------------------------------

void TThresholdBar::DidCreateFromResource() {
  // The bar borrows the list's text style so that its labels match; without a list beside it, it
  // keeps its own.
  TView::DidCreateFromResource();
  if (TView* super = GetSuperView())
    if (auto* list = dynamic_cast<TThresholdListView*>(super->FindSubView(kThresholdListID)))
      fTextStyle = list->fTextStyle;
}

// Draw works from this stored window value, so a change of window shows only after a refresh.
void TThresholdBar::Refresh() {
  fWindow = fOwner != nullptr ? fOwner->GetWindowValue() : 0;
  ForceRedraw();
}

void TThresholdBar::Draw(const VRect& area) {
  (void)area;
  TThresholdArray* thresholds = fOwner != nullptr ? fOwner->GetThresholds() : nullptr;
  if (thresholds == nullptr) return;
  Rect r = ViewToQDRect(GetExtent());
  InsetRect(&r, 2, 2);
  EraseRect(&r);
  InsetRect(&r, 4, 2);
  fTextStyle.Apply();
  FontInfo info;
  GetFontInfo(&info);
  // Half a line's height, rounded up. The scale is shortened by this much at both ends to leave
  // room for the labels centred on them.
  const int16_t half = int16_t((info.ascent + info.descent + info.leading + 1) / 2);
  // The scale takes about the right quarter of the width and the labels the rest: a width of 40
  // moves the left edge by 30.
  r.left = int16_t(r.left + 3 * ((r.right - r.left) / 4));
  r.top = int16_t(r.top + half);
  r.bottom = int16_t(r.bottom - half);
  if (r.bottom <= r.top || r.right <= r.left) return;
  PenNormal();
  FrameRect(&r);
  InsetRect(&r, 1, 1);
  const double window = fWindow;
  const Rect labels = ViewToQDRect(GetExtent());
  DrawStringInBox(FormatTwoDecimals(window * fMaximum),
                  Rect{int16_t(r.top - 1 - half), labels.left, int16_t(r.top - 1 + half), r.left}, 1);
  DrawStringInBox(FormatTwoDecimals(window * fMinimum), Rect{int16_t(r.bottom - half), labels.left,
                                                       int16_t(r.bottom + half), r.left}, 1);
  // The cap: a half circle over the top of the scale.
  const int16_t side = int16_t(r.right - r.left);
  // A square as wide as the scale, centred on its top edge; the arc from -90 through 180 degrees
  // draws just its upper half.
  Rect cap{int16_t(r.top - side / 2), r.left, int16_t(r.top - side / 2 + side), r.right};
  FrameArc(&cap, -90, 180);
  // Without thresholds only the empty frame and labels appear, and there is no first pair to take
  // the cap's colour from.
  if (thresholds->IsEmpty()) return;
  CColorState colors(thresholds->At(1).color);
  Rect inner = cap;
  InsetRect(&inner, 1, 1);
  PaintArc(&inner, -90, 180);
  // The score range of the scale; a range without width (a window of 0, a flat table) shows the
  // highest colour over the whole scale.
  const double low = window * fMinimum;
  const double span = window * (double(fMaximum) - fMinimum);
  int32_t bottom = r.top;
  const int32_t height = r.bottom - r.top;
  for (const ThresholdPair& pair : *thresholds) {
    const int32_t top = bottom;
    if (span > 0) {
      // With a window of 10 and table scores from -1 to 3, low is -10 and span is 40. A threshold
      // of 20 has share 0.75, so on a height of 100 its band ends 75 above the bottom. Values
      // outside the range are held to its ends.
      const double share = std::clamp((double(pair.value) - low) / span, 0.0, 1.0);
      bottom = r.bottom - int32_t(std::floor(height * share));
    } else {
      // The first pair takes the whole height, so the later ones find no room and are skipped
      // below.
      bottom = r.bottom;
    }
    // A threshold at or above the top of the range, or on the same pixel as the one before, has no
    // band. What lies below the lowest threshold stays blank.
    if (bottom <= top) continue;
    colors.SetForeColor(pair.color);
    Rect band{int16_t(top), r.left, int16_t(bottom), r.right};
    PaintRect(&band);
  }
}

// Both views are found before either is touched, so a panel lacking one is refused without a
// partial refresh.
void RefreshThresholdViews(TView& panel) {
  auto* list = RequireCast<TThresholdListView>(panel.FindSubView(kThresholdListID));
  auto* bar = RequireCast<TThresholdBar>(panel.FindSubView(kThresholdBarID));
  if (list == nullptr || bar == nullptr) throw std::bad_cast();
  list->SyncRows();
  bar->Refresh();
}

// ---- TThresholdItem -------------------------------------------------------------------------------

TThresholdItem::TThresholdItem(TDotMatrixArgs* args, int16_t dotSize, int32_t window)
    : fArgs(args), fDotSize(dotSize), fWindow(window) {
  // A copy, so edits stay in the item until UpdateFromView writes them back.
  if (args != nullptr) fThresholds = TThresholdArray(args->GetThresholds());
  fThresholds.SetChangedRange(1, 0);
}

// The copy has its own thresholds but refers to the same arguments, so both items write back to
// one place.
TThresholdItem::TThresholdItem(const TThresholdItem& other, TEventHandler* handler)
    : TControlPanelItem(other, handler), fThresholds(other.fThresholds), fArgs(other.fArgs),
      fDotSize(other.fDotSize), fWindow(other.fWindow) {}

void TThresholdItem::UpdateView() {
  TControlPanelItem::UpdateView();
  auto* panel = RequireCast<TDotMatrixArgsView>(GetView());
  if (panel == nullptr) throw std::bad_cast();
  // The panel is given the item's own array, which is why UpdateFromView can store fThresholds
  // without collecting values from the panel.
  panel->AttachThresholds(&fThresholds, fArgs != nullptr ? fArgs->GetTableData() : nullptr, nullptr);
  panel->SetWindowField(fWindow, false);
  if (auto* text = dynamic_cast<TStaticText*>(panel->FindSubView(kWindowTextID)))
    text->SetText(std::to_string(fWindow), false);
  auto* dots = dynamic_cast<TPopup*>(panel->FindSubView(kDotSizePopupID));
  if (dots == nullptr) throw std::bad_cast();
  dots->SetCurrentItem(fDotSize, false);
  panel->RefreshTableRange();
}

void TThresholdItem::UpdateFromView() {
  TView* panel = GetView();
  if (panel == nullptr) throw std::bad_cast();
  if (fArgs != nullptr) {
    TThresholdArray& target = fArgs->GetThresholds();
    // Replaces the whole array in the arguments. The dot size read below goes into the item only,
    // and the window is not read back here.
    target = fThresholds;
  }
  RefreshThresholdViews(*panel);
  auto* dots = dynamic_cast<TPopup*>(panel->FindSubView(kDotSizePopupID));
  if (dots == nullptr) throw std::bad_cast();
  fDotSize = dots->GetCurrentItem();
  TControlPanelItem::UpdateFromView();
}

// The array and the item are registered with class numbers as well, the two views by name alone.
void RegisterScoreThresholdClasses() {
  RegisterClass<TThresholdArray>("TThresholdArray", kThresholdArrayClassID);
  RegisterClass<TThresholdItem>("TThresholdItem", kThresholdItemClassID);
  RegisterClass<TThresholdBar>("TThresholdBar");
  RegisterClass<TThresholdListView>("TThresholdListView");
}
