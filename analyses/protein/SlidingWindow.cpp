/*
 * Turns residue letters into a curve by passing them one at a time through a filter that is given
 * the scorer and the result's point set. A scheduled run creates the result, copies the letters in
 * Prepare, computes in Compute and scales the y axis in Finish. The results view takes a shorter
 * path: Sieve sets fRerun and calls Run directly, which then reads the copied letters instead of
 * the input stream. Both paths use the same size and filter members, so the parameters describe
 * the curve on display.
 */
#include "analyses/protein/SlidingWindow.h"

#include <algorithm>
#include <cmath>

#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataFilters.h"
#include "analysis/DataSets.h"
#include "analysis/GraphResults.h"
#include "analysis/SequenceInputStream.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/View.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceSupport.h"
#include "tables/PeptideScorer.h"
#include "tables/TableFile.h"
#include "ui/RequiredTextFields.h"

namespace {

constexpr IDType kSievingField = 'sens';
constexpr IDType kSievingOK = 'okbt';

// Spacing of the plain cancel checks in Run. It is separate from the progress reports, whose
// spacing grows with the input.
constexpr int32_t kResiduesPerYield = 1000;
constexpr int32_t kReadPiece = 4096;
constexpr const char* kAminoAcidAxisTitle = "Amino acid";

// A median size the computation can use: 0 and 1 mean the smallest chain.
int16_t UsableMedianSize(int16_t size) { return size <= 1 ? int16_t(2) : size; }

// The messages of a size the run cannot use ('STR#' 21100), each naming its field by its label.
constexpr ResID kSizeMessages = 21100;
enum : int16_t { kUnusableWindowItem = 1, kUnusableMedianItem = 2 };

// The field's label fills the first of the four message parameters; the other three stay empty.
void ShowUnusableSize(const TNumberText& field, int16_t item) {
  const std::string params[4] = {FieldLabel(field), {}, {}, {}};
  ShowFieldMessage(SubstituteParams(GetIndString(kSizeMessages, item), params));
}

}  // namespace

// ---- Parameters ----------------------------------------------------------------------------------

TSlidingWindowArgs::TSlidingWindowArgs() = default;

// The scorer and the filter are not copied: Run builds both anew, and a copied filter would still
// point at the other object's scorer.
TSlidingWindowArgs::TSlidingWindowArgs(const TSlidingWindowArgs& other, TEventHandler* handler)
    : TAnalysisArgs(other, handler), fWindow(other.fWindow), fMedianSize(other.fMedianSize), fMedian(other.fMedian),
      fRerun(other.fRerun), fHasResidues(other.fHasResidues), fResidues(other.fResidues) {}

TSlidingWindowArgs::~TSlidingWindowArgs() = default;

void TSlidingWindowArgs::UpdateView() {
  TAnalysisArgs::UpdateView();
  // A size of 0 means none is set yet, so the field keeps the value it already shows.
  if (auto* window = RequireCast<TNumberText>(PanelSubView(kWindowField)); window != nullptr && fWindow != 0)
    window->SetValue(fWindow, false);
  if (auto* median = RequireCast<TNumberText>(PanelSubView(kMedianField)); median != nullptr && fMedianSize != 0)
    median->SetValue(fMedianSize, false);
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kFilterCluster)))
    cluster->SelectById(fMedian ? kMedianRadio : kAverageRadio, false);
}

void TSlidingWindowArgs::UpdateFromView() {
  if (auto* window = RequireCast<TNumberText>(PanelSubView(kWindowField))) fWindow = int16_t(window->GetValue());
  if (auto* median = RequireCast<TNumberText>(PanelSubView(kMedianField))) fMedianSize = int16_t(median->GetValue());
  if (auto* cluster = RequireCast<TCluster>(PanelSubView(kFilterCluster))) fMedian = cluster->GetSelectedId() == kMedianRadio;
  TAnalysisArgs::UpdateFromView();
}

bool TSlidingWindowArgs::Validate() {
  if (!TAnalysisArgs::Validate()) return false;
  auto* cluster = RequireCast<TCluster>(PanelSubView(kFilterCluster));
  // Both sizes are narrowed to 16 bits before the test, just as UpdateFromView stores them: 40000
  // is judged as -25536 and refused.
  auto* window = RequireCast<TNumberText>(PanelSubView(kWindowField));
  auto* median = RequireCast<TNumberText>(PanelSubView(kMedianField));
  const bool medianChosen = cluster != nullptr && cluster->GetSelectedId() == kMedianRadio;
  // The window is checked whichever filter is chosen: "Remove Sieving…" goes back to it. A field
  // that is enabled has refused an empty or out-of-range size itself; a dimmed window (the median
  // filter chosen) is told of here, by its name.
  if (window != nullptr && int16_t(window->GetValue()) <= 0) {
    ShowUnusableSize(*window, kUnusableWindowItem);
    return false;
  }
  if (medianChosen && median != nullptr && int16_t(median->GetValue()) <= 0) {
    ShowUnusableSize(*median, kUnusableMedianItem);
    return false;
  }
  return true;
}

// ReadFrom takes the fields in exactly this order. The letters and the two longs after them exist
// only when the flag byte before them is 1.
void TSlidingWindowArgs::WriteTo(CStream_AC& stream) const {
  TAnalysisArgs::WriteTo(stream);
  stream.WriteShort(fWindow);
  stream.WriteShort(fMedianSize);
  stream.WriteByte(fMedian ? 1 : 0);
  stream.WriteByte(fRerun ? 1 : 0);
  stream.WriteByte(fHasResidues ? 1 : 0);
  if (!fHasResidues) return;
  stream.WriteStringAsBlock(fResidues);
  stream.WriteLong(0);
  stream.WriteLong(0);
}

void TSlidingWindowArgs::ReadFrom(CStream_AC& stream) {
  TAnalysisArgs::ReadFrom(stream);
  fWindow = stream.ReadShort();
  fMedianSize = stream.ReadShort();
  fMedian = stream.ReadByte() != 0;
  fRerun = stream.ReadByte() != 0;
  fHasResidues = stream.ReadByte() != 0;
  fResidues.clear();
  if (fHasResidues) {
    fResidues = stream.ReadBlockAsString();
    // The two longs are read and dropped; leaving them would put whatever follows in the stream
    // out of step.
    stream.ReadLong();
    stream.ReadLong();
  }
  // The sizes size the filter's windows and the median chain: values no panel can give are damage.
  if (fWindow < 0 || fWindow > kMaxProfileWindow || fMedianSize < 0 || fMedianSize > kMaxMedianSize)
    ThrowCException(badFileFormat);
  // Done after the base class has read its part, so that this value replaces whatever table kind
  // was set there.
  if (gStreamVersion <= kLastVersionWithoutProfileTableKind) fTableKind = kPeptideScoringTableKind;
}

void TSlidingWindowArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  Require(results != nullptr && run != nullptr);
  if (results->GetCount() > 0) return;
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  TSequenceStream* input = GetInputStream(1);
  // The defaults were filled in first and remain in force when there is no input.
  if (input != nullptr) input->GetResidueNumbering(numbering);
  Str255 title = run->GetTitle();
  const Str255 profile = GetProfileTitle();
  if (!profile.empty()) title = (profile + " (" + GetTableName() + ") : " + run->GetInputName()).substr(0, kMaxPString);
  // The range -4 to 4 serves only until Finish fits the axis to the computed curve.
  auto result = std::make_unique<TResidueResults>(GetOutputDocument(), kProfileViewKind, title, 1, numbering,
                                                  input != nullptr ? input->GetLength() : 0, -4.0f, 4.0f);
  if (TAxisFormat* y = result->GetYAxis()) y->fMajorGrid = true;
  results->Append(result.release());
}

void TSlidingWindowArgs::Prepare() {
  TAnalysisArgs::Prepare();
  // Set even without an input; the copy is then an empty string, and a later sieving gives an
  // empty curve.
  fHasResidues = true;
  // On a re-run the stored letters are the source, so they must not be overwritten.
  if (fRerun) return;
  TSequenceStream* input = GetInputStream(1);
  fResidues.assign(size_t(input != nullptr ? input->GetLength() : 0), '\0');
  if (input == nullptr) return;
  input->SetPosition(0);
  if (!fResidues.empty()) input->Read(fResidues.data(), int32_t(fResidues.size()));
  input->SetPosition(0);
}

void TSlidingWindowArgs::Compute() {
  // Sieve leaves this flag set. A scheduled computation must read its input and report progress,
  // so the flag is cleared before Run looks at it.
  fRerun = false;
  TCloneableList* results = GetRunResults();
  Require(results != nullptr);
  auto* result = RequireCast<TGraphResults>(results->At(1));
  Require(result != nullptr);
  Run(*result);
}

void TSlidingWindowArgs::CleanUp() {
  // The filter was given the scorer's address, so it goes before the scorer.
  fFilter.reset();
  fScorer.reset();
  TAnalysisArgs::CleanUp();
}

bool TSlidingWindowArgs::Finish(TCloneableList* results) {
  Require(results != nullptr);
  auto* result = RequireCast<TGraphResults>(results->At(1));
  Require(result != nullptr);
  ScaleProfileYAxis(*result);
  return true;
}

std::unique_ptr<TDataFilter> TSlidingWindowArgs::MakeFilter(const TPeptideScorer& scorer, TGraphPoints& points,
                                                            int32_t position) {
  if (fMedian) {
    // The usable size is written back because Run later passes fMedianSize to Flush, which must
    // get the size the filter was built with. A stored 0 becomes 2 here.
    fMedianSize = UsableMedianSize(fMedianSize);
    return std::make_unique<TModeFilter>(fMedianSize, &scorer, &points, position);
  }
  // A window below 1 (never from the panel) has no mean: the curve stays empty.
  if (fWindow < 1) return nullptr;
  return std::make_unique<TAverageFilter>(fWindow, &scorer, &points, position);
}

void TSlidingWindowArgs::Run(TGraphResults& result) {
  if (TAxisFormat* x = result.GetXAxis()) x->SetTitle(kAminoAcidAxisTitle);
  auto* points = RequireCast<TGraphPoints>(result.GetDataSet(1));
  Require(points != nullptr);
  points->SetXStep(1.0f);
  // Sieving computes into the same point set again; without this the new points would be added to
  // the old curve.
  points->Clear();
  {
    // The table stream is needed only inside this block and is closed at its end. The scorer is
    // built in a local first, so a table that cannot be read does not replace the scorer already
    // held.
    std::unique_ptr<CStream_AC> table = OpenTableStream();
    if (table == nullptr) ThrowCException(kNoTableChosenError);
    auto scorer = std::make_unique<TPeptideScorer>(*table);
    Str255 line1, line2;
    ReadTableFileHeaderLines(*table, line1, line2);
    if (TAxisFormat* y = result.GetYAxis()) y->SetTitle(YAxisTitle(line2));
    // The old filter was given the address of the old scorer, so it must be gone before the scorer
    // is replaced.
    fFilter.reset();
    fScorer = std::move(scorer);
  }
  fFilter = MakeFilter(*fScorer, *points, 0);
  if (fFilter == nullptr) return;
  const bool rerun = fRerun;
  TSequenceStream* input = rerun ? nullptr : GetInputStream(1);
  const int32_t n = rerun ? int32_t(fResidues.size()) : (input != nullptr ? input->GetLength() : 0);
  if (input != nullptr) input->SetPosition(0);
  // A recomputation from the sieving commands belongs to no running analysis: it neither reports
  // nor yields.
  TAnalysis* run = rerun ? nullptr : GetRunAnalysis();
  // An input of fewer than 100 residues gives 0 here, which switches the progress reports off.
  const int32_t progressEvery = n / 100;
  int32_t progressCountdown = progressEvery;
  std::vector<uint8_t> piece(size_t(std::min(n, kReadPiece)));
  for (int32_t k = 1; k <= n;) {
    // The last piece takes what is left: 5000 residues are read as 4096 and then 904.
    const int32_t count = std::min(kReadPiece, n - k + 1);
    if (rerun) std::copy_n(fResidues.data() + (k - 1), count, piece.data());
    else input->Read(piece.data(), count);
    for (int32_t i = 0; i < count; ++i, ++k) {
      fFilter->AddResidue(piece[size_t(i)]);
      if (run != nullptr && progressEvery > 0 && --progressCountdown == 0) {
        // The position k counts from 1. With n = 250 a report comes every 2 residues; at k = 2 it
        // is 100 - 24800 / 250 = 1 percent. The product is formed in 64 bits because 100 times a
        // long input would overflow 32. The call can yield and, on a cancelled run, throw.
        run->ReportProgress(int16_t(100 - (int64_t(100) * (n - k)) / n), true);
        PostDelayedNotify(kPointsAdded, points, nullptr);
        progressCountdown = progressEvery;
      }
      // ReportProgress returns without yielding when the percentage has not changed, so long
      // inputs need this check of their own.
      if (run != nullptr && k % kResiduesPerYield == 0) run->YieldAndCheckCancel();
    }
  }
  if (fMedian)
    if (auto* mode = dynamic_cast<TModeFilter*>(fFilter.get())) mode->Flush(fMedianSize);
}

// Rounds the curve's extremes outward to whole steps, the step being the power of ten at or below
// their distance.
void ScaleProfileYAxis(TGraphResults& result) {
  auto* points = RequireCast<TGraphPoints>(result.GetDataSet(1));
  Require(points != nullptr);
  double lo = points->GetMinY();
  double hi = points->GetMaxY();
  if (!std::isfinite(lo) || !std::isfinite(hi)) {
    // A scale holding no number (a damaged table) gives no usable range.
    lo = 0;
    hi = 1;
  }
  double minimum = 0;
  double maximum = 1;
  if (hi > lo) {
    // For lo = -1.3 and hi = 2.4 the distance 3.7 gives step 1 and the range -2 to 3.
    const double step = std::pow(10.0, std::floor(std::log10(hi - lo)));
    minimum = std::floor(lo / step) * step;
    maximum = std::ceil(hi / step) * step;
  } else {
    // A flat curve: one step of its own magnitude on each side.
    const double step = hi != 0 ? std::pow(10.0, std::floor(std::log10(std::fabs(hi)))) : 1.0;
    // The extra step keeps the ends apart even when the value is itself a multiple of the step: 25
    // gives step 10 and the range 10 to 40, and 0 gives -1 to 1.
    minimum = std::floor(lo / step) * step - step;
    maximum = std::ceil(hi / step) * step + step;
  }
  if (TAxisFormat* y = result.GetYAxis()) y->SetFullRange(float(minimum), float(maximum));
  result.SetAxisRange(true, float(minimum), float(maximum), true);
}

// ---- Results view --------------------------------------------------------------------------------

TSlidingWindowResultsView::TSlidingWindowResultsView(const TSlidingWindowResultsView& other, TEventHandler* handler)
    : TGraphResultsView(other, handler), fUseCommand(other.fUseCommand), fRemoveCommand(other.fRemoveCommand),
      fSeparatorCommand(other.fSeparatorCommand) {}

// Null when the view has no analysis or its parameters are of another class; callers test for this
// before using the sieving commands.
TSlidingWindowArgs* TSlidingWindowResultsView::ProfileArgs() const {
  TAnalysis* analysis = GetAnalysis();
  return analysis != nullptr ? dynamic_cast<TSlidingWindowArgs*>(analysis->GetArgs()) : nullptr;
}

void TSlidingWindowResultsView::DoActivate(bool active) {
  TSlidingWindowArgs* args = ProfileArgs();
  if (GetAnalysis() == nullptr) return;
  TMenu* menu = GetMenuById(GetResultsMenuID());
  const bool sieving = menu != nullptr && args != nullptr && args->AllowsMedian();
  if (active) {
    // The base class goes first on activation and last on deactivation, so the sieving items are
    // added after its work and removed before it.
    TGraphResultsView::DoActivate(true);
    if (!sieving) return;
    // A separator line (an item of text "-" would show as a dash); it answers no command, so it is
    // remembered by the number of its place.
    menu->AppendSeparator();
    fSeparatorCommand = MenuItemCommand(GetResultsMenuID(), menu->CountItems());
    // The command numbers are taken from the menu after appending, and stay 0 while the items are
    // not in it.
    fUseCommand = menu->GetItemCommand(menu->AppendItem("Use Sieving\xC9"));
    fRemoveCommand = menu->GetItemCommand(menu->AppendItem("Remove Sieving\xC9"));
    return;
  }
  if (sieving) {
    for (CommandNumber command : {fRemoveCommand, fUseCommand}) {
      // Items are looked up by command, not by remembered place, because each deletion moves the
      // items below it.
      const int16_t item = command != 0 ? menu->FindCommand(command) : 0;
      if (item != 0) menu->DeleteItem(item);
    }
    for (int16_t item = menu->CountItems(); item >= 1; --item)
      if (menu->GetItem(item).separator && MenuItemCommand(GetResultsMenuID(), item) == fSeparatorCommand) {
        menu->DeleteItem(item);
        break;
      }
    fUseCommand = fRemoveCommand = fSeparatorCommand = 0;
  }
  TGraphResultsView::DoActivate(false);
}

void TSlidingWindowResultsView::EnableMenuCommands() {
  TSlidingWindowArgs* args = ProfileArgs();
  if (args != nullptr && GetAnalysis()->GetState() == kRunFinished && args->AllowsMedian() && fUseCommand != 0) {
    // Sieving recomputes from the residues kept with the parameters: without them there is nothing
    // to sieve (only parameters read from a document that held none).
    Enable(fUseCommand, args->fHasResidues);
    // Removing makes sense only while the median curve is shown; applying again is offered at any
    // time, since the size may change.
    Enable(fRemoveCommand, args->fMedian && args->fHasResidues);
    SetMenuCommandText(fUseCommand, args->fMedian ? "ReApply Sieving\xC9" : "Apply Sieving");
  }
  TGraphResultsView::EnableMenuCommands();
}

int16_t TSlidingWindowResultsView::AskSievingSize(int16_t current) {
  // The window is disposed of by Close on each way out, including a failed Require after it was
  // made.
  std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kSievingWindowID, nullptr),
                                                       [](TWindow* w) { w->Close(); });
  if (window == nullptr) ThrowCException(memFullErr);
  auto* field = RequireCast<TNumberText>(window->FindSubView(kSievingField));
  Require(field != nullptr);
  field->SetValue(current, false);
  if (PoseModally(window.get()) != kSievingOK) return -1;
  // An entry of 150 becomes 99. An entry of 0 is passed on and becomes 2 in MakeFilter.
  return int16_t(std::clamp<int32_t>(field->GetValue(), 0, kMaxMedianSize));
}

// Works at once on the finished result, outside the scheduler. The new settings stay in the
// parameters, so they are stored with the document.
void TSlidingWindowResultsView::Sieve(bool median, int16_t size) {
  TSlidingWindowArgs* args = ProfileArgs();
  TAnalysis* analysis = GetAnalysis();
  Require(args != nullptr);
  auto* result = RequireCast<TGraphResults>(analysis->GetResultsItem(1));
  Require(result != nullptr);
  args->fRerun = true;
  args->fMedian = median;
  // Going back to the mean leaves the median size alone, so the sieving window offers it again
  // next time.
  if (median) args->fMedianSize = size;
  args->Run(*result);
  ScaleProfileYAxis(*result);
  // The cached picture still shows the old curve and must go before the redraw.
  DiscardCachedPicture();
  ForceRedraw();
}

bool TSlidingWindowResultsView::HandleMenuCommand(CommandNumber command) {
  TSlidingWindowArgs* args = ProfileArgs();
  // The test for 0 matters because fUseCommand is 0 while the items are not in the menu; command 0
  // would otherwise match it.
  if (args != nullptr && command != 0 && command == fUseCommand) {
    const int16_t size = AskSievingSize(args->fMedianSize);
    if (size >= 0) Sieve(true, size);
    return true;
  }
  if (args != nullptr && command != 0 && command == fRemoveCommand) {
    Sieve(false, 0);
    return true;
  }
  // Other commands may start a normal recalculation, and Prepare would keep the old letters if the
  // flag were still set.
  if (args != nullptr) args->fRerun = false;
  return TGraphResultsView::HandleMenuCommand(command);
}
