/*
 * Keeps the settings of a plot axis, moves them between memory, panel and stream, and walks the
 * ticks to be drawn. The shown range drives the rest: automatic tick spacing and the pixel scale
 * are both derived from it, and the tick iterators step through it unless the axis has labels of
 * its own. A new range does not touch the scale, so SetPixelSpan has to follow it before positions
 * are converted. Residue axes hold indexes from 0 and turn them into residue numbers for the tick
 * labels. An axis may run downwards, with its minimum above its maximum.
 */
#include "analysis/AxisFormat.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStreamDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "platform/resources/Resources.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"

namespace {

// Axis ids, their panels and the legacy view ids they came from.
struct AxisKind {
  OSType axisID;
  int16_t panelID;
  int16_t legacyViewID;
};
// Searched both ways: GetPanelResourceID goes from axis id to panel, ConvertLegacyFields from the
// old view id to the axis id. A new kind of axis needs its row here, or its panel id comes out as
// 0.
constexpr AxisKind kAxisKinds[] = {
    {kHorizontalAxisID, 20007, 28005}, {kVerticalAxisID, 20012, 28003}, {kHistogramYAxisID, 20013, 28010},
    {kHistogramXAxisID, 20014, 28004}, {kPositionAxisID, 20016, 28008}, {kResidueAxisID, 20017, 28009},
    {kResidueYAxisID, 20018, 28011},
};

constexpr float kFieldLimit = 1000000.0f;
// A fixed figure that AddMemorySize adds for the object itself; it does not follow changes of the
// class.
constexpr int32_t kAxisFormatMemorySize = 596;

// A missing panel gives null, so the callers test the result before they use it.
template <class Control>
Control* Find(TView* panel, IDType id) {
  return panel != nullptr ? RequireCast<Control>(panel->FindSubView(id)) : nullptr;
}

void SetCheck(TView* panel, IDType id, bool on) {
  if (auto* box = Find<TCheckBox>(panel, id)) box->SetOn(on, true);
}

void ReadCheck(TView* panel, IDType id, bool& on) {
  if (auto* box = Find<TCheckBox>(panel, id)) on = box->IsOn();
}

// A number field of the panel: a decimal field or a whole-number field, whichever it is.
void SetNumber(TView* panel, IDType id, double value, double minimum, double maximum) {
  // A missing panel or field is passed over quietly, because the panels do not all have the same
  // fields; a field of an unexpected class ends in RequireThrow.
  if (panel == nullptr) return;
  TView* view = panel->FindSubView(id);
  if (auto* real = dynamic_cast<TNeedsCharsFloatText*>(view)) {
    real->fMinimum = minimum;
    real->fMaximum = maximum;
    real->SetFloatValue(value, true);
  } else if (auto* whole = dynamic_cast<TNumberText*>(view)) {
    // Limits and value are held within 32 bits before the casts, since converting a double outside
    // that range is undefined. The value is cut, not rounded: 4.9 is shown as 4.
    whole->SetMinimum(int32_t(std::clamp(minimum, double(INT32_MIN), double(INT32_MAX))));
    whole->SetMaximum(int32_t(std::clamp(maximum, double(INT32_MIN), double(INT32_MAX))));
    whole->SetValue(int32_t(std::clamp(std::trunc(value), double(INT32_MIN), double(INT32_MAX))), true);
  } else if (view != nullptr) {
    RequireThrow();
  }
}

// Answers whether a field was read. On false the value is left as it was, and GetRangeFieldValues
// relies on that to keep its starting values.
bool ReadNumber(TView* panel, IDType id, double& value) {
  if (panel == nullptr) return false;
  TView* view = panel->FindSubView(id);
  if (auto* real = dynamic_cast<TNeedsCharsFloatText*>(view)) {
    value = real->GetFloatValue();
    return true;
  }
  if (auto* whole = dynamic_cast<TNumberText*>(view)) {
    value = whole->GetValue();
    return true;
  }
  if (view != nullptr) RequireThrow();
  return false;
}

// The box stands for manual ticks, so it shows the opposite of the flag: automatic ticks leave it
// off. UpdateFromView and the residue step fields turn it round again when they read it.
void SetAutoCheck(TView* panel, bool automatic) {
  if (panel == nullptr) return;
  TView* box = panel->FindSubView('Auto');
  if (auto* dependent = dynamic_cast<TDependentCheck*>(box)) dependent->SetStateAndAnnounce(automatic ? 0 : 1, true);
  else if (auto* check = RequireCast<TCheckBox>(box)) check->SetOn(!automatic, true);
}

// Takes over the object read only if it is label data. Anything else is deleted on return and
// leaves the labels null; labels held before are replaced in either case.
void ReadLabels(CStream_AC& stream, std::unique_ptr<TLabelData>& labels) {
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* read = dynamic_cast<TLabelData*>(object.get());
  // The holder lets go first, so that the labels have one owner and are not deleted on return.
  if (read != nullptr) object.release();
  labels.reset(read);
}

// A residue position field of the panel (null when the field is of another kind).
TResidueText* ResidueField(TView* panel, IDType id) {
  return panel != nullptr ? dynamic_cast<TResidueText*>(panel->FindSubView(id)) : nullptr;
}

// The check boxes of the panel and the flags they show.
struct AxisCheckBox {
  IDType id;
  bool TAxisFormat::*flag;
};
// One table serves UpdateCommonFields and ReadCommonFields, so a flag added here is both shown and
// read back.
constexpr AxisCheckBox kAxisCheckBoxes[] = {
    {'mjtk', &TAxisFormat::fMajorTicks},  {'mitk', &TAxisFormat::fMinorTicks}, {'mjgd', &TAxisFormat::fMajorGrid},
    {'migd', &TAxisFormat::fMinorGrid},   {'mjlb', &TAxisFormat::fMajorLabels}, {'milb', &TAxisFormat::fMinorLabels},
    {'show', &TAxisFormat::fShowAxis},    {'titV', &TAxisFormat::fShowTitle},
};

}  // namespace

// ---- TAxisFormat ----------------------------------------------------------------------------------

TAxisFormat::TAxisFormat() = default;

// The shown range starts equal to the full range, and the first step is computed from it. The
// title comes from the given string list only when both list and index are nonzero; otherwise it
// is string 2 of the default list.
TAxisFormat::TAxisFormat(OSType axisID, float minimum, float maximum, ResID labelList, int16_t labelIndex)
    : fFullMin(minimum),
      fFullMax(maximum),
      fShownMin(minimum),
      fShownMax(maximum),
      fMinorCount(2),
      fAutomatic(true),
      fAxisID(axisID) {
  fShowAxis = fShowTitle = fMajorLabels = fMajorTicks = fMinorTicks = true;
  fMajorTickLength = 5;
  fMinorTickLength = 3;
  if (labelList != 0 && labelIndex != 0) fTitle = GetIndString(labelList, labelIndex);
  else fTitle = GetIndString(kDefaultAxisTitleList, 2);
  RecomputeTicks();
}

// Copies the scale and the tick settings as they stand, without recomputing them. The labels are
// cloned, so that each format owns its own and either can be destroyed first.
TAxisFormat::TAxisFormat(const TAxisFormat& other, TEventHandler* handler)
    : TControlPanelItem(other, handler),
      fShowAxis(other.fShowAxis),
      fShowTitle(other.fShowTitle),
      fMajorGrid(other.fMajorGrid),
      fMinorGrid(other.fMinorGrid),
      fMajorLabels(other.fMajorLabels),
      fMinorLabels(other.fMinorLabels),
      fMajorTicks(other.fMajorTicks),
      fMinorTicks(other.fMinorTicks),
      fMajorTickLength(other.fMajorTickLength),
      fMinorTickLength(other.fMinorTickLength),
      fPixelsPerUnit(other.fPixelsPerUnit),
      fUnitsPerPixel(other.fUnitsPerPixel),
      fTitle(other.fTitle),
      fFullMin(other.fFullMin),
      fFullMax(other.fFullMax),
      fShownMin(other.fShownMin),
      fShownMax(other.fShownMax),
      fReference(other.fReference),
      fMajorStep(other.fMajorStep),
      fMinorCount(other.fMinorCount),
      fAutomatic(other.fAutomatic),
      fAxisID(other.fAxisID) {
  if (other.fLabels != nullptr) {
    // Labels are copied into the new owner's streams, or beside the original's when none is given.
    TEventHandler* owner = handler != nullptr ? handler : other.fLabels->GetOwner();
    fLabels.reset(static_cast<TLabelData*>(other.fLabels->Clone(owner)));
  }
}

TAxisFormat::~TAxisFormat() { fLabels.reset(); }

TAxisFormat* TAxisFormat::Clone(TEventHandler* handler) const { return new TAxisFormat(*this, handler); }

// An axis id that is not in the table has no panel and gives 0.
int16_t TAxisFormat::GetPanelResourceID() const {
  for (const AxisKind& kind : kAxisKinds)
    if (kind.axisID == fAxisID) return kind.panelID;
  return 0;
}

// Only the axis id is stored here; title, ranges, flags and ticks belong to WriteTo.
void TAxisFormat::WriteFields(CStream_AC& stream) const { stream.WriteLong(int32_t(fAxisID)); }

void TAxisFormat::ReadFields(CStream_AC& stream) { fAxisID = OSType(stream.ReadLong()); }

// Finds the axis id from the view id of an older format. A view id outside the table leaves the
// axis id unchanged.
void TAxisFormat::ConvertLegacyFields() {
  for (const AxisKind& kind : kAxisKinds)
    if (kind.legacyViewID == fViewID) fAxisID = kind.axisID;
}

// Derives both scale factors from the shown range: 200 pixels for 0 to 50 give 4 pixels per unit
// and 0.25 units per pixel. On a descending axis both factors are negative, so 99 to 0 over 198
// pixels gives -2 and still puts 99 at pixel 0 and 0 at pixel 198.
int32_t TAxisFormat::SetPixelSpan(const Rect& rect, bool horizontal) {
  const int32_t pixels = horizontal ? int32_t(rect.right) - rect.left : int32_t(rect.bottom) - rect.top;
  const float range = fShownMax - fShownMin;
  // An empty range or an empty rectangle would divide by zero; the undivided number stands in for
  // the quotient.
  fPixelsPerUnit = range != 0 ? float(pixels) / range : float(pixels);
  fUnitsPerPixel = pixels != 0 ? range / float(pixels) : range;
  return pixels;
}

int16_t TAxisFormat::PositionToPixel(float value) const {
  // Truncation to an integer, then to 16 bits; values far off the axis are held at the 32-bit
  // ends first so that the conversion stays defined.
  const double pixel = std::trunc(double(value - fShownMin) * double(fPixelsPerUnit));
  // Only a NaN differs from itself. It is caught here because it has no integer value and clamp
  // would let it through.
  if (!(pixel == pixel)) return 0;
  return int16_t(int32_t(std::clamp(pixel, double(INT32_MIN), double(INT32_MAX))));
}

// Keeps the fraction, and holds positions far off the axis at the 16-bit ends: 70000 becomes
// 32767. A NaN gives 0.
double TAxisFormat::PositionToExactPixel(float value) const {
  const double pixel = double(value - fShownMin) * double(fPixelsPerUnit);
  return pixel == pixel ? std::clamp(pixel, double(INT16_MIN), double(INT16_MAX)) : 0.0;
}

// The inverse of the pixel conversion, up to rounding: with 0.25 units per pixel and a shown
// minimum of 0, pixel 40 is position 10.
float TAxisFormat::PixelToPosition(int32_t pixel) const { return float(pixel) * fUnitsPerPixel + fShownMin; }

float TAxisFormat::ClampToFullRange(float value) const {
  // The ends are sorted first, because a descending axis has its minimum above its maximum and
  // clamp requires low not above high.
  const float low = std::min(fFullMin, fFullMax), high = std::max(fFullMin, fFullMax);
  return std::clamp(value, low, high);
}

// With manual ticks the user's step and count stay as they are; only automatic ticks follow the
// new range.
void TAxisFormat::SetRange(float minimum, float maximum) {
  fShownMin = minimum;
  fShownMax = maximum;
  if (fAutomatic) RecomputeTicks();
}

// Unlike SetRange, this recomputes the ticks whatever the automatic flag says, so a manual step
// and count are replaced.
void TAxisFormat::ResetRange() {
  fShownMin = fFullMin;
  fShownMax = fFullMax;
  RecomputeTicks();
}

// Takes a quarter of the range and rounds it down to 1, 2.5 or 5 times a power of ten, which gives
// about 4 to 10 major steps along the axis. For 0 to 100 the quarter is 25, the power 10 and the
// factor 2.5, so the step is 25; for 0 to 30 the quarter 7.5 gives 5. The direction of the range
// does not matter.
float AutomaticMajorStep(float minimum, float maximum) {
  // Equal ends would lead to the logarithm of zero, so they get a fixed step.
  if (minimum == maximum) return 2.0f;
  const double c = std::fabs(double(maximum - minimum) * 0.25);
  // Infinite or NaN ends, and a difference too large for a float, also get the fixed step.
  if (!std::isfinite(c)) return 2.0f;
  const double p = std::pow(10.0, std::floor(std::log10(c)));
  float m = float(c / p);
  if (m >= 5) m = 5;
  else if (m >= 2.5f) m = 2.5f;
  else if (m >= 1) m = 1;
  return float(p * m);
}

// Moves both ends outwards to multiples of the automatic step, and expects them in ascending
// order. For 3 to 97 the step is 10, which gives 0 to 100; the next round finds step 25, which
// already fits, and stops. Equal ends use the step 2, so 3 and 3 become 2 and 4.
void WidenToWholeMajorSteps(float& minimum, float& maximum) {
  // The step only grows as the range widens: a few rounds settle it.
  for (int round = 0; round < 8; ++round) {
    // The step is taken anew in each round, because the wider range may call for a larger one that
    // the new ends do not fit.
    const double step = AutomaticMajorStep(minimum, maximum);
    if (!(step > 0)) return;
    const float low = float(std::floor(double(minimum) / step) * step);
    const float high = float(std::ceil(double(maximum) / step) * step);
    if (low == minimum && high == maximum) return;
    minimum = low;
    maximum = high;
  }
}

// Replaces the minor count as well as the step, so manual values of both are lost.
void TAxisFormat::RecomputeTicks() {
  fMajorStep = AutomaticMajorStep(fShownMin, fShownMax);
  fMinorCount = 2;
}

// A format read from a stream has its automatic flag off, so the spacing itself is compared too.
// The exact comparison works because the same function computes the same step from the same ends.
bool TAxisFormat::HasAutomaticTickSpacing() const {
  return fAutomatic || (fMinorCount == 2 && fMajorStep == AutomaticMajorStep(fShownMin, fShownMax));
}

// The shown range has to cover the whole full range; showing only part of it does not count as
// valid.
bool TAxisFormat::IsRangeValid() const { return fFullMin >= fShownMin && fShownMax >= fFullMax; }

// Labels take the place of computed ticks: once an axis has some, the numeric format is not used.
std::unique_ptr<CAxisTickIterator> TAxisFormat::NewTickIterator(const NumericFormat& format) const {
  if (fLabels != nullptr) return std::make_unique<CLabelTickIterator>(*fLabels);
  return std::make_unique<CLinearTickIterator>(*this, format);
}

// The owner matters only for the first label, which creates the label data. From then on
// NewTickIterator walks the labels.
void TAxisFormat::AddLabel(TBlockStreamDocument* owner, float position, const Str255& text) {
  if (fLabels == nullptr) fLabels = std::make_unique<TLabelData>(owner);
  // The label data keeps whole-number positions, so the bits of the float are stored unchanged;
  // CLabelTickIterator turns them back into a float. The stored number is therefore not the
  // position rounded.
  fLabels->AddLabel(std::bit_cast<int32_t>(position), text);
}

// ---- Panel ----

void TAxisFormat::UpdateView() {
  TView* panel = GetView();
  if (panel == nullptr) return;
  // The cluster becomes a dependent of the box before SetAutoCheck sets the box and announces its
  // state.
  if (TView* cluster = panel->FindSubView('Cped')) {
    if (TView* box = panel->FindSubView('Auto')) box->AddDependent(cluster);
  }
  SetAutoCheck(panel, fAutomatic);
  UpdateStepFields(panel);
  UpdateRangeFields(panel);
  UpdateCommonFields(panel);
}

void TAxisFormat::UpdateStepFields(TView* panel) {
  SetNumber(panel, 'mjin', fMajorStep, 1, kFieldLimit);
  SetNumber(panel, 'mict', fMinorCount, 1, 100);
}

void TAxisFormat::UpdateRangeFields(TView* panel) {
  // The ends are shown as they are stored, so a descending range puts the larger value in the
  // first field. Residue axes override this.
  SetNumber(panel, 'minV', fShownMin, -kFieldLimit, kFieldLimit);
  SetNumber(panel, 'maxV', fShownMax, -kFieldLimit, kFieldLimit);
}

void TAxisFormat::UpdateCommonFields(TView* panel) {
  SetNumber(panel, 'mjln', fMajorTickLength, 0, 100);
  SetNumber(panel, 'miln', fMinorTickLength, 0, 100);
  for (const AxisCheckBox& box : kAxisCheckBoxes) SetCheck(panel, box.id, this->*box.flag);
  if (auto* title = Find<TEditText>(panel, 'titl')) title->SetText(fTitle, true);
}

void TAxisFormat::UpdateFromView() {
  if (TView* panel = GetView()) {
    // The automatic flag is read first, since it decides below whether the ticks are recomputed.
    if (auto* box = Find<TCheckBox>(panel, 'Auto')) fAutomatic = !box->IsOn();
    ReadStepFields(panel);
    ReadRangeFields(panel);
    // This has to come after both the step and the range have been read: the step depends on the
    // new ends, and the result has to replace whatever the step fields held.
    if (fAutomatic) RecomputeTicks();
    ReadCommonFields(panel);
  }
  TControlPanelItem::UpdateFromView();
}

void TAxisFormat::ReadStepFields(TView* panel) {
  double value = 0;
  if (ReadNumber(panel, 'mjin', value)) fMajorStep = float(value);
  // The clamp keeps the cast within 16 bits, as a larger double has no defined result there.
  if (ReadNumber(panel, 'mict', value)) fMinorCount = int16_t(std::clamp(value, -32768.0, 32767.0));
}

void TAxisFormat::ReadRangeFields(TView* panel) {
  double value = 0;
  if (ReadNumber(panel, 'minV', value)) fShownMin = float(value);
  if (ReadNumber(panel, 'maxV', value)) fShownMax = float(value);
}

void TAxisFormat::ReadCommonFields(TView* panel) {
  double value = 0;
  if (ReadNumber(panel, 'mjln', value)) fMajorTickLength = int16_t(std::clamp(value, -32768.0, 32767.0));
  if (ReadNumber(panel, 'miln', value)) fMinorTickLength = int16_t(std::clamp(value, -32768.0, 32767.0));
  for (const AxisCheckBox& box : kAxisCheckBoxes) ReadCheck(panel, box.id, this->*box.flag);
  if (auto* title = Find<TEditText>(panel, 'titl')) SetTitle(title->GetText());
}

// Starts from the shown ends, so a panel without one of the fields still gives a usable pair.
void TAxisFormat::GetRangeFieldValues(TView* panel, double& minimum, double& maximum) const {
  minimum = fShownMin;
  maximum = fShownMax;
  ReadNumber(panel, 'minV', minimum);
  ReadNumber(panel, 'maxV', maximum);
}

bool TAxisFormat::Validate() {
  double minimum = 0, maximum = 0;
  // The ends are taken from the fields and not stored, so a refused entry leaves the format
  // unchanged.
  GetRangeFieldValues(GetView(), minimum, maximum);
  if (RangeFieldsInOrder(minimum, maximum)) return true;
  ShowFieldMessage(kRangeOrderMessage);
  return false;
}

// ---- Stored form ----

void TAxisFormat::WriteTo(CStream_AC& stream) const {
  // The order of the values is the stored form, and ReadFrom has to match it step by step: maximum
  // before minimum, and the flags in an order that differs from the one in the copy constructor.
  // The automatic flag and the pixel scale are not stored.
  TControlPanelItem::WriteTo(stream);
  stream.WritePString(fTitle);
  stream.WriteFloat(fFullMax);
  stream.WriteFloat(fFullMin);
  for (bool flag : {fShowAxis, fShowTitle, fMajorGrid, fMajorLabels, fMajorTicks, fMinorGrid, fMinorLabels, fMinorTicks})
    stream.WriteByte(flag ? 1 : 0);
  // Written even when there are no labels, since ReadFrom reads an object at this place in every
  // case.
  stream.WriteObject(fLabels.get());
  stream.WriteFloat(fMajorStep);
  stream.WriteShort(fMajorTickLength);
  stream.WriteShort(fMinorCount);
  stream.WriteShort(fMinorTickLength);
  stream.WriteFloat(fReference);
  stream.WriteFloat(fShownMax);
  stream.WriteFloat(fShownMin);
}

void TAxisFormat::ReadFrom(CStream_AC& stream) {
  TControlPanelItem::ReadFrom(stream);
  fTitle = stream.ReadPString();
  fFullMax = stream.ReadFloat();
  fFullMin = stream.ReadFloat();
  // The same order as in WriteTo; a byte other than zero counts as true.
  for (bool* flag : {&fShowAxis, &fShowTitle, &fMajorGrid, &fMajorLabels, &fMajorTicks, &fMinorGrid, &fMinorLabels,
                     &fMinorTicks})
    *flag = stream.ReadByte() != 0;
  ReadLabels(stream, fLabels);
  fMajorStep = stream.ReadFloat();
  fMajorTickLength = stream.ReadShort();
  fMinorCount = stream.ReadShort();
  fMinorTickLength = stream.ReadShort();
  fReference = stream.ReadFloat();
  fShownMax = stream.ReadFloat();
  fShownMin = stream.ReadFloat();
  // The stored step and count are kept as manual ones, so a later SetRange does not replace them.
  // The scale is not read either and needs SetPixelSpan.
  fAutomatic = false;
}

void TAxisFormat::AddMemorySize(int32_t& size, bool includeSelf) const {
  if (includeSelf) size += kAxisFormatMemorySize;
  // The base class is told not to count itself, because the fixed size above already stands for
  // the whole object.
  TControlPanelItem::AddMemorySize(size, false);
  if (fLabels != nullptr) {
    int64_t memory = 0, disk = 0;
    fLabels->AddMemorySize(memory, disk, true);
    // The labels count in 64 bits, so their figure is capped before it is narrowed. Their size on
    // disk is not used.
    size += int32_t(std::min<int64_t>(memory, INT32_MAX));
  }
}

// The caller owns the result. An object of another class is deleted and gives null.
TAxisFormat* ReadAxisFormatObject(CStream_AC& stream) {
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* format = dynamic_cast<TAxisFormat*>(object.get());
  if (format != nullptr) object.release();
  return format;
}

// ---- Residue axes ---------------------------------------------------------------------------------

TResidueAxisFormat::TResidueAxisFormat() { InitDefaultResidueNumbering(fNumbering); }

// The ends are indexes, so 120 residues run from 0 to 119. The flag changes only the axis id, and
// through it the panel.
TResidueAxisFormat::TResidueAxisFormat(const ResidueNumbering& numbering, int32_t length, bool fullRange)
    : TResidueAxisFormat(fullRange ? kResidueAxisID : kPositionAxisID, 0.0f, float(length - 1), numbering) {}

TResidueAxisFormat::TResidueAxisFormat(OSType axisID, float minimum, float maximum, const ResidueNumbering& numbering)
    : TAxisFormat(axisID, minimum, maximum, kAxisTitlesList, 2), fNumbering(numbering) {}

TResidueAxisFormat::TResidueAxisFormat(const TResidueAxisFormat& other, TEventHandler* handler)
    : TAxisFormat(other, handler), fNumbering(other.fNumbering) {}

TResidueAxisFormat* TResidueAxisFormat::Clone(TEventHandler* handler) const {
  return new TResidueAxisFormat(*this, handler);
}

void TResidueAxisFormat::WriteTo(CStream_AC& stream) const {
  TAxisFormat::WriteTo(stream);
  WriteResidueNumbering(stream, fNumbering);
}

// The ends are checked last, when all fields are in. The test is a negated less-than, so that a
// NaN, for which every comparison is false, is refused too. The limit is the largest float below 2
// to the power 31.
void TResidueAxisFormat::ReadFrom(CStream_AC& stream) {
  TAxisFormat::ReadFrom(stream);
  ReadResidueNumbering(stream, fNumbering);
  // Residue indexes: the panel and the tick labels take the ends as whole numbers, which a NaN or
  // a value beyond 32 bits cannot be.
  for (const float end : {fFullMin, fFullMax, fShownMin, fShownMax})
    if (!(std::fabs(end) < 2147483520.0f)) ThrowCException(badFileFormat);
}

// Residue axes number their ticks even when the format holds labels, unlike the base class.
std::unique_ptr<CAxisTickIterator> TResidueAxisFormat::NewTickIterator(const NumericFormat& format) const {
  return std::make_unique<CResidueTickIterator>(*this, format);
}

void TResidueAxisFormat::UpdateRangeFields(TView* panel) {
  // When this is false the two fields change places, and the first one shows the shown maximum.
  // ReadRangeFields makes the same choice; if the two differed, opening and closing the panel
  // would reverse the axis.
  const bool minimumIsLower = LowerFieldIsMinimum();
  // The allowed index range: the full range as 0 .. length - 1 whichever way the axis runs.
  const auto low = int32_t(std::min(fFullMin, fFullMax)), high = int32_t(std::max(fFullMin, fFullMax));
  if (TResidueText* field = ResidueField(panel, 'minV')) {
    // The field gets its numbering and its limits before the index that is to be shown in them.
    field->SetNumbering(fNumbering, low, high, true);
    field->SetIndexValue(int32_t(minimumIsLower ? fShownMin : fShownMax), true);
  }
  if (TResidueText* field = ResidueField(panel, 'maxV')) {
    field->SetNumbering(fNumbering, low, high, false);
    field->SetIndexValue(int32_t(minimumIsLower ? fShownMax : fShownMin), true);
  }
}

void TResidueAxisFormat::ReadRangeFields(TView* panel) {
  // Asked once before anything is stored, so that writing the first end cannot change where the
  // second one goes.
  const bool minimumIsLower = LowerFieldIsMinimum();
  if (TResidueText* field = ResidueField(panel, 'minV'))
    (minimumIsLower ? fShownMin : fShownMax) = float(field->GetIndexValue());
  if (TResidueText* field = ResidueField(panel, 'maxV'))
    (minimumIsLower ? fShownMax : fShownMin) = float(field->GetIndexValue());
}

// Takes the fields by their place on the panel and does not swap them, so Validate compares the
// first field with the second whichever way the axis runs.
void TResidueAxisFormat::GetRangeFieldValues(TView* panel, double& minimum, double& maximum) const {
  minimum = fShownMin;
  maximum = fShownMax;
  if (TResidueText* field = ResidueField(panel, 'minV')) minimum = field->GetIndexValue();
  if (TResidueText* field = ResidueField(panel, 'maxV')) maximum = field->GetIndexValue();
}

void TResidueAxisFormat::UpdateStepFields(TView* panel) {
  // The step is shown as a whole number, 2.5 as 2, and may go up to the last index. An axis of one
  // residue has 0 there, so 1 is used to keep the upper limit from falling below the lower.
  SetNumber(panel, 'mjin', std::trunc(fMajorStep), 1, fFullMax != 0 ? fFullMax : 1);
  SetNumber(panel, 'mict', fMinorCount, 1, 100);
}

void TResidueAxisFormat::ReadStepFields(TView* panel) {
  // Automatic ticks replace the step and count; only manual ones are read.
  if (auto* box = Find<TCheckBox>(panel, 'Auto'); box != nullptr && !box->IsOn()) return;
  TAxisFormat::ReadStepFields(panel);
}

// Runs downwards: 120 residues give a minimum of 119 and a maximum of 0.
TResidueYAxisFormat::TResidueYAxisFormat(const ResidueNumbering& numbering, int32_t length)
    : TResidueAxisFormat(kResidueYAxisID, float(length - 1), 0.0f, numbering) {}

TResidueYAxisFormat* TResidueYAxisFormat::Clone(TEventHandler* handler) const {
  return new TResidueYAxisFormat(*this, handler);
}

// The mirror of the base test, as the ends are swapped: the shown range still has to cover the
// full one.
bool TResidueYAxisFormat::IsRangeValid() const { return fShownMin >= fFullMin && fFullMax >= fShownMax; }

void TResidueYAxisFormat::UpdateStepFields(TView* panel) {
  // On this axis the last index is the full minimum, so that is the upper limit of the step.
  SetNumber(panel, 'mjin', std::trunc(fMajorStep), 0, fFullMin != 0 ? fFullMin : 1);
  SetNumber(panel, 'mict', fMinorCount, 1, 100);
}

// ---- Tick iterators -------------------------------------------------------------------------------

void InitAxisTick(AxisTick& tick) {
  tick.label.clear();
  tick.major = false;
  tick.value = 0;
}

CAxisTickIterator::~CAxisTickIterator() = default;

// Sorts the ends, so that the walk goes upwards on a descending axis too, and divides the major
// step by the minor count: a step of 25 with a count of 2 gives ticks 12.5 apart.
CLinearTickIterator::CLinearTickIterator(const TAxisFormat& format, const NumericFormat& numeric, bool align)
    : fFormat(format), fNumeric(numeric) {
  float minimum = 0, maximum = 0;
  format.GetRange(minimum, maximum);
  fValue = std::min(minimum, maximum);
  fEnd = std::max(minimum, maximum);
  const float major = format.GetMajorStep();
  fMinorStep = major / float(format.GetMinorCount());
  // A step that cannot carry the walk forward ends it after the first tick.
  if (!(fMinorStep > 0) || !std::isfinite(fMinorStep)) fStalled = true;
  // Moves the start down to a multiple of the major step, so that major ticks fall on round
  // numbers. A range of 12 to 52 has step 10 and starts at 10. The limits on size keep both casts
  // to 32 bits defined.
  if (align && major > 1 && format.HasAutomaticTickSpacing() && std::isfinite(fValue) &&
      std::fabs(fValue) < float(INT32_MAX) && major < float(INT32_MAX)) {
    const auto m = int32_t(fValue), s = int32_t(major);
    const float a = float(m - m % s);
    // The remainder of a negative number is negative, so the multiple can lie above the start;
    // then one more step is taken off. For -12 and step 10 it is -10, and the walk starts at -20.
    fValue = a > fValue ? a - major : a;
  }
}

// A tick exactly on the upper end still counts.
bool CLinearTickIterator::HasMore() { return fEnd >= fValue && !fStalled; }

void CLinearTickIterator::Next() {
  const float next = fValue + fMinorStep;
  // A step below the float resolution of the value leaves it where it was: the walk would never
  // end, so it stops here.
  if (!(next > fValue) || ++fTicks >= kMaxAxisTicks) {
    // HasMore answers false from here on. The limit on the number of ticks ends a walk whose step
    // is tiny compared with its range.
    fStalled = true;
    return;
  }
  fValue = next;
  ++fCounter;
  // The counter goes back to 0 at the next major tick; GetTick takes 0 as the mark of one.
  if (CounterWraps(fCounter)) fCounter = 0;
}

void CLinearTickIterator::Reset() {
  float minimum = 0, maximum = 0;
  fFormat.GetRange(minimum, maximum);
  fValue = std::min(minimum, maximum);
  fTicks = 0;
  fStalled = !(fMinorStep > 0) || !std::isfinite(fMinorStep);
}

// Describes the current tick without moving on, so it can be asked repeatedly until Next is
// called.
void CLinearTickIterator::GetTick(AxisTick& tick) {
  tick.major = fCounter == 0;
  tick.value = fValue;
  FormatNumberToString(fNumeric, fValue, tick.label);
}

// Built without alignment, so the first tick is the lower shown index itself and not a multiple of
// the step before it.
CResidueTickIterator::CResidueTickIterator(const TResidueAxisFormat& format, const NumericFormat& numeric)
    : CLinearTickIterator(format, numeric, false), fNumbering(format.GetNumbering()) {}

void CResidueTickIterator::GetTick(AxisTick& tick) {
  tick.major = fCounter == 0;
  tick.value = fValue;
  // A tick can fall between two residues when the minor step is a fraction: at 2.5 the label is
  // that of index 2, while the tick keeps its place at 2.5. The clamp keeps the cast defined.
  const double index = std::clamp(std::trunc(double(fValue)), double(INT32_MIN), double(INT32_MAX));
  tick.label = std::to_string(ResidueNumberAt(fNumbering, int32_t(index)));
}

bool CLabelTickIterator::HasMore() { return fLabels.HasMoreLabels(fIndex); }

// Reading a label moves the index on, so the position and text are fetched here only to be
// dropped.
void CLabelTickIterator::Next() {
  int32_t position = 0;
  Str255 text;
  fLabels.GetLabel(position, text, fIndex);
}

void CLabelTickIterator::GetTick(AxisTick& tick) {
  // The index is put back after the read, so that looking at a tick does not use it up.
  const int64_t index = fIndex;
  GetTickAndNext(tick);
  fIndex = index;
}

void CLabelTickIterator::GetTickAndNext(AxisTick& tick) {
  int32_t position = 0;
  fLabels.GetLabel(position, tick.label, fIndex);
  // Undoes the bit copy made in AddLabel.
  tick.value = std::bit_cast<float>(position);
  // Labels have no minor ticks between them.
  tick.major = true;
}

// ---- Registration ---------------------------------------------------------------------------------

void RegisterAxisAndTitleClasses() {
  // The formats are registered with a class id besides the name, the axis classes further down by
  // name alone. The title classes are registered from here too, so one call covers both.
  RegisterClass<TAxisFormat>("TAxisFormat", kAxisFormatClassID);
  RegisterClass<TResidueAxisFormat>("TResidueAxisFormat", kResidueAxisFormatClassID);
  RegisterClass<TResidueYAxisFormat>("TResidueYAxisFormat", kResidueYAxisFormatClassID);
  RegisterClass<TAxis>("TAxis");
  RegisterClass<TResidueAxis>("TResidueAxis");
  RegisterClass<TResidueYAxis>("TResidueYAxis");
  RegisterTitleFormatClasses();
}
