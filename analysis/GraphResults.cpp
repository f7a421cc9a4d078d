/*
 * Builds, copies, edits and streams the result object behind a graph: its data sets and an owned
 * pair of axis formats. The constructors for new results mark them stored, append empty point sets
 * and install axes, while a result being read starts without axes and gets both from ReadFrom.
 * Edits change the axis objects in place, and dependents learn of them only where
 * kAxisFormatChanged is sent. WriteTo and ReadFrom must agree field by field; the branches for
 * older streams exist in ReadFrom alone.
 */
#include "analysis/GraphResults.h"

#include <cfloat>

#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "ui/ControlPanelWindow.h"

namespace {

// Both limits are inclusive: a stream of exactly this version still holds the old list.
constexpr int32_t kLastVersionWithOldDataSetList = 0x01506000;
constexpr int32_t kLastVersionWithOldTitle = 7;
// A fixed figure, not a sizeof, so a new field does not change the reported size by itself.
constexpr int32_t kGraphResultsMemorySize = 68;

// A missing axis stays missing in the copy; otherwise the clone is made for the new handler.
std::unique_ptr<TAxisFormat> CloneAxis(const TAxisFormat* format, TEventHandler* handler) {
  return std::unique_ptr<TAxisFormat>(format != nullptr ? format->Clone(handler) : nullptr);
}

}  // namespace

// ---- CAxisPair ------------------------------------------------------------------------------------

CAxisPair::CAxisPair(const CAxisPair& other, TEventHandler* handler)
    : fX(CloneAxis(other.fX.get(), handler)), fY(CloneAxis(other.fY.get(), handler)) {}

// Defined here because the header only declares TAxisFormat, and unique_ptr needs the complete
// type to delete it.
CAxisPair::~CAxisPair() = default;

// Takes ownership of format. Pointers obtained earlier from X() or Y() for that axis dangle
// afterwards; null simply removes the axis.
void CAxisPair::Set(bool which, TAxisFormat* format) { (which ? fY : fX).reset(format); }

// ---- TGraphResults --------------------------------------------------------------------------------

TGraphResults::TGraphResults() = default;

// Leaves both axes null, so constructors that delegate here must install their own.
TGraphResults::TGraphResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title)
    : TNotebookResults(owner, viewKind, title), fStored(true) {}

TGraphResults::TGraphResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t count,
                             float xMin, float xMax, float yMin, float yMax, int16_t xLabel, int16_t yLabel)
    : TGraphResults(owner, viewKind, title) {
  AddPointSets(count);
  fAxes.Set(false, new TAxisFormat(kHorizontalAxisID, xMin, xMax, kAxisTitlesList, xLabel));
  fAxes.Set(true, new TAxisFormat(kVerticalAxisID, yMin, yMax, kAxisTitlesList, yLabel));
}

// The axes are cloned rather than shared, so editing the copy's ranges leaves the source alone.
// Copying the data sets is left to the base class.
TGraphResults::TGraphResults(const TGraphResults& other, TBlockStreamDocument* newOwner)
    : TNotebookResults(other, newOwner), fStored(other.fStored), fReserved(other.fReserved), fAxes(other.fAxes, newOwner) {}

TGraphResults::~TGraphResults() = default;

// A handler that is not a TBlockStreamDocument turns into a null owner here, without an error.
TGraphResults* TGraphResults::Clone(TEventHandler* handler) const {
  return new TGraphResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

// New sets go behind those already present; a count of zero or less appends nothing.
void TGraphResults::AddPointSets(int32_t count) {
  for (int32_t i = 0; i < count; ++i) DataSets().Append(new T2DGraphPoints(GetOwner()));
}

bool EditTitleFormatAlone(TTitleFormat& title) {
  std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kResultFormattingWindowKind));
  if (window == nullptr) ThrowCException(memFullErr);
  window->AddItem(&title, false);
  return window->RunModal(&title);
}

// Returns what RunModal answers, but sends the change whatever the answer is. The items stay the
// property of this result, which outlives the window.
bool TGraphResults::EditFormat(int16_t part) {
  std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kResultFormattingWindowKind));
  if (window == nullptr) ThrowCException(memFullErr);
  TTitleFormat* title = GetTitleFormat();
  // The order of this list is the order in which items are added; an axis that is missing is
  // skipped.
  for (TControlPanelItem* item : {static_cast<TControlPanelItem*>(GetYAxis()), static_cast<TControlPanelItem*>(GetXAxis()),
                                  static_cast<TControlPanelItem*>(title)}) {
    if (item != nullptr) window->AddItem(item, false);
  }
  // Stays null for any other part, such as kFormatPlotPart, or when the axis asked for is missing.
  TControlPanelItem* first = nullptr;
  if (part == kFormatTitlePart) first = title;
  else if (part == kFormatXAxisPart) first = GetXAxis();
  else if (part == kFormatYAxisPart) first = GetYAxis();
  const bool confirmed = window->RunModal(first);
  // Destroys the window before dependents are told, so none of them reacts while it still refers
  // to the formats.
  window.reset();
  Changed(kAxisFormatChanged, this);
  return confirmed;
}

// With notify false the caller has to send the change itself, which lets it set both axes and
// cause one redraw. With notify true the change goes out even if the axis is missing.
void TGraphResults::SetAxisRange(bool which, float minimum, float maximum, bool notify) {
  if (TAxisFormat* axis = GetAxis(which)) axis->SetRange(minimum, maximum);
  if (notify) Changed(kAxisFormatChanged, this);
}

// Sends no change, and neither does SetReferenceValue; the caller must do so if views are to
// follow.
void TGraphResults::ResetAxes() {
  if (TAxisFormat* x = GetXAxis()) x->ResetRange();
  if (TAxisFormat* y = GetYAxis()) y->ResetRange();
}

void TGraphResults::SetReferenceValue(bool which, float value) {
  if (TAxisFormat* axis = GetAxis(which)) axis->SetReferenceValue(value);
}

// A missing axis counts as valid, so a result without axes answers true.
bool TGraphResults::AreRangesValid() const {
  const TAxisFormat* x = GetXAxis();
  const TAxisFormat* y = GetYAxis();
  if (x != nullptr && !x->IsRangeValid()) return false;
  return y == nullptr || y->IsRangeValid();
}

// Only this object's own fixed size depends on deep; the axes are counted in either case.
void TGraphResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  if (deep) memory += kGraphResultsMemorySize;
  TNotebookResults::AddMemorySize(memory, disk, false);
  for (const TAxisFormat* axis : {GetXAxis(), GetYAxis()}) {
    if (axis == nullptr) continue;
    // The axis adds to a 32-bit counter, so its size is collected separately and then added to the
    // 64-bit total.
    int32_t size = 0;
    axis->AddMemorySize(size, true);
    memory += size;
  }
}

// Between the base part and the axes lie 1 + 2 + 4 = 7 bytes. ReadFrom consumes them in this
// order, so a change here must be matched there.
void TGraphResults::WriteTo(CStream_AC& stream) const {
  TNotebookResults::WriteTo(stream);
  stream.WriteByte(fStored ? 1 : 0);
  stream.WriteShort(fReserved);
  stream.WriteLong(0);
  stream.WriteObject(GetXAxis());
  stream.WriteObject(GetYAxis());
}

// Replaces the fields as it goes and checks the data sets last, so after badFileFormat the object
// is already partly or wholly overwritten and should be discarded.
void TGraphResults::ReadFrom(CStream_AC& stream) {
  TNotebookResults::ReadFrom(stream);
  fStored = stream.ReadByte() != 0;
  fReserved = stream.ReadShort();
  stream.ReadLong();
  const int32_t version = gStreamVersion;
  // Version 7 reads list, title, then axes; 0x01506000 reads list, then axes; 0x01506001 reads the
  // axes at once.
  if (version <= kLastVersionWithOldDataSetList) {
    // The record is read whatever its class, because the axes follow it in the stream. The
    // unique_ptr frees the object, and a class other than a list contributes no sets.
    std::unique_ptr<TObject> object(stream.ReadObject());
    if (auto* list = dynamic_cast<TCloneableList*>(object.get())) DataSets().AdoptElementsOf(*list);
    // Nested in the list branch because the title follows the list; every version up to 7 also
    // meets the outer limit.
    if (version <= kLastVersionWithOldTitle) SetTitleFormat(std::unique_ptr<TTitleFormat>(ReadTitleFormatObject(stream)));
  }
  // The x axis comes first, as WriteTo writes it.
  fAxes.Set(false, ReadAxisFormatObject(stream));
  fAxes.Set(true, ReadAxisFormatObject(stream));
  // Every data set of a graph is a point set its plots draw: a stored set of another class in
  // its place (a damaged document or clipboard) leaves a plot nothing it can draw.
  for (ArrayIndex_AC i = 1; i <= DataSets().GetCount(); ++i)
    if (dynamic_cast<TGraphPoints*>(GetDataSet(i)) == nullptr) ThrowCException(badFileFormat);
}

// ---- TResidueResults and TTripletResults ----------------------------------------------------------

TResidueResults::TResidueResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t count,
                                 const ResidueNumbering& numbering, int32_t length, float yMin, float yMax)
    : TGraphResults(owner, viewKind, title) {
  AddPointSets(count);
  // The base constructor used here makes no axes, so both are set in this body.
  SetAxis(false, new TResidueAxisFormat(numbering, length, true));
  SetAxis(true, new TAxisFormat(kVerticalAxisID, yMin, yMax, kAxisTitlesList, 1));
}

TResidueResults* TResidueResults::Clone(TEventHandler* handler) const {
  return new TResidueResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

TTripletResults::TTripletResults(TBlockStreamDocument* owner, int32_t count, float xMin, float xMax, float yMin,
                                 float yMax)
    : TGraphResults(owner, kTripletResultsViewKind, Str255()) {
  // AddPointSets would append T2DGraphPoints; these results need the plain TGraphPoints instead.
  for (int32_t i = 0; i < count; ++i)
    DataSets().Append(new TGraphPoints(owner, kDataSetBlockKind, FLT_MAX, FLT_MIN, FLT_MAX, FLT_MIN));
  SetAxis(false, new TAxisFormat(kHorizontalAxisID, xMin, xMax, kAxisTitlesList, 1));
  SetAxis(true, new TAxisFormat(kVerticalAxisID, yMin, yMax, kAxisTitlesList, 1));
}

TTripletResults* TTripletResults::Clone(TEventHandler* handler) const {
  return new TTripletResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

// Each ID must equal what the class's GetClassID returns, or a written object could not be matched
// to its class on reading.
void RegisterGraphResultsClasses() {
  RegisterClass<TGraphResults>("TGraphResults", kGraphResultsClassID);
  RegisterClass<TTripletResults>("TTripletResults", kTripletResultsClassID);
  RegisterClass<TResidueResults>("TResidueResults", kResidueResultsClassID);
}
