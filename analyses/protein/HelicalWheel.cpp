/*
 * Turns a protein sequence and a table of residue values into points for a helical wheel, and
 * supplies the geometry that places residues on it. UpdateFromView takes the legend labels from
 * the table's header lines; CreateResults builds the results with them, and Compute then appends
 * one point per residue to the results' first data set. The legend and the display preferences are
 * panel items that copy their fields to and from controls and streams. Results can be read in
 * several stored layouts, chosen by the stream version, but are written in one.
 */
#include "analyses/protein/HelicalWheel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analyses/protein/HelicalWheelViews.h"
#include "analysis/Analysis.h"
#include "analysis/SequenceInputStream.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/gfx/QuickDraw.h"
#include "tables/TableFile.h"

namespace {

constexpr IDType kShowLegendBox = 'show';
constexpr IDType kPositiveField = 'titP';
constexpr IDType kNegativeField = 'titN';
constexpr IDType kGuideRingsBox = 'DGui';
constexpr IDType kNumbersBox = 'DLab';
constexpr IDType kPlacementCluster = 'clst';
constexpr IDType kOnMarksRadio = 'bean';
constexpr IDType kInnerCircleRadio = 'cent';
// The letters whose largest |value| is the normaliser: the twenty amino acids.
constexpr char kNormalisingLetters[] = "RKDQNEHSTPYACGMWLVFI";

// New wheels tell the signs apart at once: hydrophobic (positive) marks warm, the others cool.
constexpr RGBColor kNewPositiveColor{0xD000, 0x3800, 0x1000};
constexpr RGBColor kNewNegativeColor{0x1800, 0x5000, 0xC000};

// Cuts a text to what a Pstring can hold, as the labels are stored in that form.
Str255 Limited(const std::string& text) { return text.substr(0, kMaxPString); }

}  // namespace

// ---- Geometry -------------------------------------------------------------------------------------

int32_t HelicalAngle(int32_t i) {
  // 100 degrees per residue, taken back by 360 once past a full turn (360 itself stays).
  const int32_t a = (100 * (i - 1)) % 360;
  // Residue 5 gives 400 % 360 = 40. Residue 19 gives 1800 % 360 = 0 and is returned as 360, so
  // that only the first residue has angle 0.
  return a == 0 && i > 1 ? 360 : a;
}

// Rings needed beyond the first. The count is reduced by 1 so that exactly kResiduesPerRing
// residues still fit on one ring and the next residue opens another. An empty sequence gives 0.
int32_t HelicalExtraRings(int32_t count) { return count > 0 ? (count - 1) / kResiduesPerRing : 0; }

int16_t HelicalRingSpacing(int32_t count, int16_t side) {
  const int32_t t = HelicalExtraRings(count);
  // Whole-number division, rounded up by the added 1. For a side of 400 with no extra ring this is
  // 400 / 21 + 1 = 20, and with one extra ring 400 / 23 + 1 = 18.
  return int16_t((side / 2) * 2 / (2 * t + 21) + 1);
}

int16_t HelicalInnerRadius(int32_t count, int16_t side) {
  const int32_t t = HelicalExtraRings(count);
  // Doubled after the division, so the radius is even. For a side of 400 it is 1800 / 19 = 94,
  // doubled to 188, with no extra ring, and 1800 / 28 = 64, doubled to 128, with one.
  return int16_t((side / 2) * 9 / (9 * t + 19) * 2);
}

// Shrinks spacing and radius by one common factor when rounding has pushed the outermost reach
// past half the side. With a side of 400 and no extra ring the reach is 188 + 20 = 208, so both
// are scaled by 200 / 208. With one extra ring it is 128 + 3 * 18 = 182, which fits and stays
// unscaled. A negative side gives a scale of 0.
HelicalWheelSize HelicalWheelFit(int32_t count, int16_t side) {
  const double s = HelicalRingSpacing(count, side), r0 = HelicalInnerRadius(count, side);
  const double reach = r0 + (2.0 * HelicalExtraRings(count) + 1.0) * s;
  const double half = side / 2;
  const double scale = reach > half && reach > 0 ? std::max(half, 0.0) / reach : 1.0;
  return HelicalWheelSize{s * scale, r0 * scale};
}

Point HelicalPoint(int16_t cx, int16_t cy, double radius, int32_t angle) {
  const double a = double(angle) * std::numbers::pi / 180.0;
  Point p;
  // Angle 0 points up and angles grow clockwise, since v increases downwards. Truncating towards
  // zero treats both sides of the centre alike: radius 100 at 100 degrees gives h = cx + 98 and v
  // = cy + 17.
  p.h = int16_t(cx + int32_t(std::trunc(radius * std::sin(a))));
  p.v = int16_t(cy - int32_t(std::trunc(radius * std::cos(a))));
  return p;
}

// ---- Legend description ----------------------------------------------------------------------------------

THelicalLegendSpec::THelicalLegendSpec(const Str255& positive, const Str255& negative)
    : TTitleFormat(Str255()), fPositive(Limited(positive)), fNegative(Limited(negative)) {}

THelicalLegendSpec::THelicalLegendSpec(const THelicalLegendSpec& other, TEventHandler* handler)
    : TTitleFormat(other, handler), fPositive(other.fPositive), fNegative(other.fNegative) {}

void THelicalLegendSpec::UpdateView() {
  TView* panel = GetView();
  if (panel == nullptr) return;
  if (auto* show = RequireCast<TCheckBox>(panel->FindSubView(kShowLegendBox))) show->SetOn(IsShown(), true);
  if (auto* positive = RequireCast<TEditText>(panel->FindSubView(kPositiveField))) positive->SetText(fPositive, true);
  if (auto* negative = RequireCast<TEditText>(panel->FindSubView(kNegativeField))) negative->SetText(fNegative, true);
}

void THelicalLegendSpec::UpdateFromView() {
  if (TView* panel = GetView()) {
    if (auto* show = RequireCast<TCheckBox>(panel->FindSubView(kShowLegendBox))) SetShown(show->IsOn());
    if (auto* positive = RequireCast<TEditText>(panel->FindSubView(kPositiveField))) SetPositiveText(positive->GetText());
    if (auto* negative = RequireCast<TEditText>(panel->FindSubView(kNegativeField))) SetNegativeText(negative->GetText());
  }
  // Called even without a panel, so the base's part of the update is not skipped.
  TControlPanelItem::UpdateFromView();
}

void THelicalLegendSpec::WriteTo(CStream_AC& stream) const {
  TTitleFormat::WriteTo(stream);
  // The negative text comes first in the record, although the constructor takes the positive one
  // first. ReadFrom has to keep this order, or the legend's two texts would change places.
  stream.WritePString(fNegative);
  stream.WritePString(fPositive);
}

void THelicalLegendSpec::ReadFrom(CStream_AC& stream) {
  TTitleFormat::ReadFrom(stream);
  fNegative = stream.ReadPString();
  fPositive = stream.ReadPString();
}

// ---- Preferences ----------------------------------------------------------------------------------

THelicalPrefs::THelicalPrefs(const THelicalPrefs& other, TEventHandler* handler)
    : TControlPanelItem(other, handler), fGuideRings(other.fGuideRings), fNumbers(other.fNumbers),
      fNumbersOnMarks(other.fNumbersOnMarks) {}

void THelicalPrefs::UpdateView() {
  TView* panel = GetView();
  if (panel == nullptr) return;
  if (auto* rings = RequireCast<TCheckBox>(panel->FindSubView(kGuideRingsBox))) rings->SetOn(fGuideRings, true);
  if (auto* numbers = RequireCast<TCheckBox>(panel->FindSubView(kNumbersBox))) numbers->SetOn(fNumbers, true);
  if (auto* cluster = RequireCast<TCluster>(panel->FindSubView(kPlacementCluster)))
    cluster->SelectById(fNumbersOnMarks ? kOnMarksRadio : kInnerCircleRadio, true);
  // Comes after the check box has been set, because the radios are dimmed according to its state.
  if (auto* view = dynamic_cast<THelicalPrefsView*>(panel)) view->FollowNumbersBox(true);
}

void THelicalPrefs::UpdateFromView() {
  if (TView* panel = GetView()) {
    if (auto* rings = RequireCast<TCheckBox>(panel->FindSubView(kGuideRingsBox))) fGuideRings = rings->IsOn();
    if (auto* numbers = RequireCast<TCheckBox>(panel->FindSubView(kNumbersBox))) fNumbers = numbers->IsOn();
    if (auto* cluster = RequireCast<TCluster>(panel->FindSubView(kPlacementCluster)))
      fNumbersOnMarks = cluster->GetSelectedId() == kOnMarksRadio;
  }
  TControlPanelItem::UpdateFromView();
}

// One byte per flag in the order guide rings, numbers, numbers on marks. WriteFormat uses a
// different order and OptionBits a third form, so the three are not interchangeable, and each must
// change together with its own reader.
void THelicalPrefs::WriteTo(CStream_AC& stream) const {
  TControlPanelItem::WriteTo(stream);
  for (bool flag : {fGuideRings, fNumbers, fNumbersOnMarks}) stream.WriteByte(flag ? 1 : 0);
}

void THelicalPrefs::ReadFrom(CStream_AC& stream) {
  TControlPanelItem::ReadFrom(stream);
  // Any byte other than 0 counts as on.
  for (bool* flag : {&fGuideRings, &fNumbers, &fNumbersOnMarks}) *flag = stream.ReadByte() != 0;
}

// The order here is numbers, numbers on marks, guide rings, which ReadFormat repeats.
void THelicalPrefs::WriteFormat(CStream_AC& stream) const {
  for (bool flag : {fNumbers, fNumbersOnMarks, fGuideRings}) stream.WriteByte(flag ? 1 : 0);
}

void THelicalPrefs::ReadFormat(CStream_AC& stream) {
  for (bool* flag : {&fNumbers, &fNumbersOnMarks, &fGuideRings}) *flag = stream.ReadByte() != 0;
}

// Packs the flags into fixed bits: numbers and guide rings without numbers on marks give 0x01 |
// 0x10 = 0x11.
uint8_t THelicalPrefs::OptionBits() const {
  return uint8_t((fNumbers ? 0x01 : 0) | (fNumbersOnMarks ? 0x02 : 0) | (fGuideRings ? 0x10 : 0));
}

// Bits other than these three are ignored, and are lost when OptionBits packs the flags again.
void THelicalPrefs::SetOptionBits(uint8_t bits) {
  fNumbers = (bits & 0x01) != 0;
  fNumbersOnMarks = (bits & 0x02) != 0;
  fGuideRings = (bits & 0x10) != 0;
}

void THelicalPrefsView::FollowNumbersBox(bool redraw) {
  auto* numbers = RequireCast<TCheckBox>(FindSubView(kNumbersBox));
  auto* onMarks = RequireCast<TControl>(FindSubView(kOnMarksRadio));
  auto* inner = RequireCast<TControl>(FindSubView(kInnerCircleRadio));
  // The three controls belong together, so a panel lacking one of them is treated as an error
  // instead of being left half updated.
  if (numbers == nullptr || onMarks == nullptr || inner == nullptr) RequireThrow();
  // The placement is kept while the numbers are off; it only stops being offered.
  for (TControl* radio : {onMarks, inner}) radio->DimState(!numbers->IsOn(), redraw);
}

void THelicalPrefsView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  auto* view = dynamic_cast<TView*>(source);
  // Only a hit on the numbers box changes the dimming; the event goes on to the base in either
  // case.
  if (eventNumber == mCheckBoxHit && view != nullptr && view->GetIdentifier() == kNumbersBox) FollowNumbersBox(true);
  TView::HandleEvent(eventNumber, source, event);
}

// ---- Results --------------------------------------------------------------------------------------

FillPatternRecord THelicalResults::SolidFill() {
  FillPatternRecord fill;
  fill.filled = 1;
  GetQDGlobalsBlack(&fill.pattern);
  return fill;
}

THelicalResults::THelicalResults(TBlockStreamDocument* owner, const Str255& title, const Str255& positive,
                                 const Str255& negative)
    : TNotebookResults(owner, kHelicalWheelViewKind, title),
      fLegend(std::make_unique<THelicalLegendSpec>(positive, negative)),
      fNegativeColor(kNewNegativeColor),
      fPositiveColor(kNewPositiveColor) {
  // Must be the first data set, because GetPoints looks for the points at index 1.
  DataSets().Append(new T2DGraphPoints(owner));
}

// The legend is owned by its results and therefore cloned, with no handler attached. The copy
// constructor leaves the data sets to the base class.
THelicalResults::THelicalResults(const THelicalResults& other, TBlockStreamDocument* newOwner)
    : TNotebookResults(other, newOwner), fFirst(other.fFirst), fLast(other.fLast), fEdited(other.fEdited),
      fLegend(other.fLegend != nullptr ? other.fLegend->Clone(nullptr) : nullptr),
      fNegativeColor(other.fNegativeColor), fPositiveColor(other.fPositiveColor),
      fNegativeFill(other.fNegativeFill), fPositiveFill(other.fPositiveFill) {}

THelicalResults::~THelicalResults() = default;

THelicalResults* THelicalResults::Clone(TEventHandler* handler) const {
  return new THelicalResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

T2DGraphPoints* THelicalResults::GetPoints() const {
  // Results read from a damaged document may hold no set, or one of another class: nothing to draw.
  return DataSets().GetCount() >= 1 ? dynamic_cast<T2DGraphPoints*>(GetDataSet(1)) : nullptr;
}

void THelicalResults::ReadFrom(CStream_AC& stream) {
  TNotebookResults::ReadFrom(stream);
  // Taken once, so that both version tests below use the same value even if reading the objects in
  // between changes the global.
  const int32_t version = gStreamVersion;
  if (version == 0) {
    // The long and the string of this layout are not used, but they must be read to bring the
    // stream to the fields that follow.
    stream.ReadLong();
    std::unique_ptr<TObject> object(stream.ReadObject());
    if (auto* points = dynamic_cast<T2DGraphPoints*>(object.get())) {
      // The data sets take the points over; an object of another class stays with the unique_ptr
      // and is deleted.
      object.release();
      DataSets().Append(points);
    }
    stream.ReadPString();
  } else if (version <= kLastVersionWithResultsDataSets) {
    std::unique_ptr<TObject> object(stream.ReadObject());
    // The elements move to these results, and the list that carried them is deleted with the
    // unique_ptr.
    if (auto* list = dynamic_cast<TCloneableList*>(object.get())) DataSets().AdoptElementsOf(*list);
  }
  fEdited = stream.ReadByte() != 0;
  fFirst = stream.ReadLong();
  fLast = stream.ReadLong();
  // Later layouts have no title at this place. Trying to read one there would consume the legend
  // that follows.
  if (version <= kLastVersionWithResultsTitle)
    SetTitleFormat(std::unique_ptr<TTitleFormat>(ReadTitleFormatObject(stream)));
  std::unique_ptr<TObject> legend(stream.ReadObject());
  // A missing legend, or an object of another class, leaves fLegend null. For a moment both
  // pointers hold the same legend, until the release on the next line; nothing that can throw may
  // come between.
  fLegend.reset(dynamic_cast<THelicalLegendSpec*>(legend.get()));
  if (fLegend != nullptr) (void)legend.release();
}

// Matches the part of ReadFrom that is common to all versions. Neither data sets nor title are
// written here, since ReadFrom expects them at this level only up to the two version limits.
void THelicalResults::WriteTo(CStream_AC& stream) const {
  TNotebookResults::WriteTo(stream);
  stream.WriteByte(fEdited ? 1 : 0);
  stream.WriteLong(fFirst);
  stream.WriteLong(fLast);
  stream.WriteObject(fLegend.get());
}

// Moves the contents into a new set with the same owner and x step. This object stays alive but
// has no points afterwards.
std::unique_ptr<TLabeledPointSet> TLabeledPointSet::TakeOver() {
  auto taken = std::make_unique<TLabeledPointSet>(GetOwner());
  taken->SetXStep(GetXStep());
  for (int32_t i = 1; i <= GetCount(); ++i) taken->AddPoint(GetPoint(i));
  Clear();
  return taken;
}

// ---- Parameters -----------------------------------------------------------------------------------

THelicalWheelArgs::THelicalWheelArgs(const THelicalWheelArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fChunkCount(other.fChunkCount), fChunkSize(other.fChunkSize),
      fReserved(other.fReserved), fReadPosition(other.fReadPosition), fInputLength(other.fInputLength),
      fPositiveLabel(other.fPositiveLabel), fNegativeLabel(other.fNegativeLabel) {}

// Refreshes the legend labels from the chosen table: its first header line names the negative
// side, its second the positive. Without a table, or with one that cannot be opened, the earlier
// labels stay.
void THelicalWheelArgs::UpdateFromView() {
  TAnalysisArgs::UpdateFromView();
  std::unique_ptr<CStream_AC> table;
  try {
    table = OpenTableStream();
  } catch (const CException_AC&) {
    return;  // no table to name the legend after: the labels stay
  }
  if (table == nullptr) return;
  Str255 line1, line2;
  ReadTableFileHeaderLines(*table, line1, line2);
  fNegativeLabel = Limited(line1);
  fPositiveLabel = Limited(line2);
}

// Of the reading state only the chunk size is stored; the position and the input length are set
// anew by each Compute.
void THelicalWheelArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteLong(fChunkSize);
  stream.WritePString(fPositiveLabel);
  stream.WritePString(fNegativeLabel);
}

void THelicalWheelArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fChunkSize = stream.ReadLong();
  // The chunk size sizes the reading buffer: a size no program wrote is damage.
  if (fChunkSize < 1 || fChunkSize > kHelicalMaxChunk) ThrowCException(badFileFormat);
  fPositiveLabel = stream.ReadPString();
  fNegativeLabel = stream.ReadPString();
}

void THelicalWheelArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  Require(results != nullptr && run != nullptr);
  auto made = std::make_unique<THelicalResults>(GetOutputDocument(), run->GetTitle(), fPositiveLabel, fNegativeLabel);
  // A borrowed pointer, taken before the results list becomes the owner.
  fResults = made.get();
  results->Append(made.release());
}

std::vector<float> THelicalWheelArgs::LoadValues(CStream_AC& table) {
  // Every code starts at 0: a letter the table does not give (B, X, Z, lower case) scores 0.
  std::vector<float> values(256, 0.0f);
  int16_t rows = 0, columns = 0;
  ReadTableFileDimensions(table, rows, columns);
  SeekTableFileCells(table);
  // In 64 bits because of the size check below: 32767 by 32767 cells fit in 32 bits, but six times
  // that number does not.
  const int64_t records = int64_t(rows) * columns;
  // Each cell takes six bytes; a header promising more than the file holds is damage.
  if (rows < 0 || columns < 0 || records * 6 > table.GetRemaining()) ThrowCException(badFileFormat);
  for (int64_t i = 0; i < records; ++i) {
    // A cell is one byte that is not used, one letter byte and a four-byte float, together the six
    // bytes of the size check. If a letter occurs twice, the later cell wins.
    table.ReadByte();
    const uint8_t letter = table.ReadByte();
    const float value = table.ReadFloat();
    values[letter] = value;
  }
  // The largest absolute value among the amino acids: with extremes of -4.5 and 3.8 it is 4.5.
  // Values that are not finite are passed over, and the result is 0 if nothing else is left.
  float normaliser = 0;
  for (const char* c = kNormalisingLetters; *c != 0; ++c)
    if (std::isfinite(values[uint8_t(*c)])) normaliser = std::max(normaliser, std::fabs(values[uint8_t(*c)]));
  // Slot 0 carries the normaliser to Compute. It is set after the cells are read, so a cell for
  // code 0 cannot replace it.
  values[0] = normaliser;
  return values;
}

void THelicalWheelArgs::Compute() {
  {
    // The inner block closes the table stream before the sequence is read; what later steps need
    // is kept in fValues. Without a table all 256 values are 0, so the wheel still gets its
    // points.
    std::unique_ptr<CStream_AC> table = OpenTableStream();
    fValues = table != nullptr ? LoadValues(*table) : std::vector<float>(256, 0.0f);
  }
  TSequenceStream* input = GetInputStream(1);
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  // Takes the first of the run's results, so the wheel made by CreateResults has to stand at index
  // 1.
  auto* wheel = RequireCast<THelicalResults>(results->At(1));
  Require(wheel != nullptr);
  T2DGraphPoints* points = wheel->GetPoints();
  Require(points != nullptr);
  fReadPosition = 0;
  fInputLength = input != nullptr ? input->GetLength() : 0;
  // Without an input the wheel keeps an empty set of points, and its residue numbers stay as they
  // were.
  if (input == nullptr) return;
  input->SetPosition(0);
  input->GetFirstLastResidueNumbers(wheel->fFirst, wheel->fLast);
  std::vector<uint8_t> chunk(size_t(fChunkSize) + 1);
  std::vector<GraphPoint> made;
  // Reads the sequence in pieces of at most fChunkSize, so the buffers do not grow with its
  // length: 2500 residues at a chunk size of 1000 take reads of 1000, 1000 and 500. ReadFrom
  // refuses a size below 1, with which this loop could not advance.
  while (fReadPosition < fInputLength) {
    fChunkCount = std::min(fChunkSize, fInputLength - fReadPosition);
    input->Read(chunk.data(), fChunkCount);
    fReadPosition = input->GetPosition();
    made.clear();
    // The first value of each point is the normaliser and the second the residue's own value, so
    // the scale travels with the points. They are added in sequence order, one per residue,
    // including letters the table does not give.
    for (int32_t k = 0; k < fChunkCount; ++k) made.push_back(GraphPoint{fValues[0], fValues[chunk[size_t(k)]], 0});
    points->AddPoints(made.data(), int32_t(made.size()));
  }
}

// ---- Registration ---------------------------------------------------------------------------------

void RegisterHelicalWheelClasses() {
  RegisterClass<THelicalWheelArgs>("THelicalWheelArgs", kHelicalWheelArgsClassID);
  RegisterClass<THelicalResults>("THelicalResults", kHelicalResultsClassID);
  RegisterClass<THelicalLegendSpec>("THelicalLegendSpec", kHelicalLegendSpecClassID);
  RegisterClass<THelicalPrefs>("THelicalPrefs", kHelicalPrefsClassID);
  RegisterClass<THelicalPrefsView>("THelicalPrefsView");
  RegisterClass<TLabeledPointSet>("TLabeledPointSet");
  RegisterHelicalWheelViewClasses();
  RegisterClass<TExtremeLegend>("TExtremeLegend");
}
