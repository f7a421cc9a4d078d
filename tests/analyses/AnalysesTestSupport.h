// The fixture of the analyses' tests: the analysis framework's fixture with the real analysis
// classes registered and the program's own resources (panels, table lists, results views), the
// shipped tables installed in the data folder, and helpers that run one analysis through the
// framework as the Analysis menu does (a run per input sequence, results into the notebook).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/GraphResults.h"
#include "analysis/ResultsView.h"
#include "platform/gfx/Pictures.h"
#include "ui/ChildView.h"
#include "tests/analysis/AnalysisTestSupport.h"

namespace quillon::test {

class AnalysesTest : public AnalysisTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  void RegisterArgsClasses() override;
  std::string TestResources() const override { return ""; }

  // Runs the analysis over the sequence with its parameters set up by `setup`; answers the run
  // (owned by its results view in the notebook), finished or failed.
  TAnalysis* RunAnalysis(int32_t analysisID, FakeSequenceDocument& document, TSequence* sequence,
                         const std::function<void(TAnalysisArgs&)>& setup = nullptr);
  // Runs the analysis over the range start..end of the sequence (end exclusive; start > end runs
  // through the origin of a circular sequence); whole with an origin when `whole` is set.
  TAnalysis* RunRange(int32_t analysisID, TSequence* sequence, int32_t start, int32_t end,
                      const std::function<void(TAnalysisArgs&)>& setup, bool whole = false);
  // Checks, makes the one run and runs it; answers it (null when the batch made none or more).
  TAnalysis* RunPrepared(TAnalysis& analysis);
  // A DNA (kind 1) or protein (kind 2) sequence of its own document.
  TSequence* NewSequence(const std::string& residues, int32_t kind = 1, const std::string& name = "seq1");
  FakeSequenceDocument& DocumentOf(TSequence* sequence);
  // The first result of a run as graph results, and its points.
  static TGraphResults& Graph(TAnalysis& run);
  static std::vector<GraphPoint> Points(TAnalysis& run);

 public:
  // A results view revealed with no notebook window opens a window of its own: the view leaves it
  // and the window closes (the view stays with the stand-in notebook that holds it).
  static void TakeOutOfOwnWindow(TView* view);

 protected:
  // The alerts shown (their messages), each answered with fAlertAnswer.
  std::vector<std::string> fAlerts;
  int16_t fAlertAnswer = 1;
};

// Draws the results view's figure in a window as a notebook page would (560 pixels wide; a view
// that went to a window of its own leaves it first), into a
// picture that the visitor reads; with QUILLON_SAVE_IMAGES naming a folder the picture is saved
// there as <name>.png for looking at.
void ReadResultsViewPicture(TResultsView& view, const std::string& name, MPictureVisitor& visitor);

// The residue letters of a sequence file's first entry in the test data (GenBank ORIGIN or
// SwissProt SQ lines), upper case.
std::string ResiduesOfDataFile(const std::string& relative);
// The numeric lines of an EMBOSS output in the test data: each line's fields.
std::vector<std::vector<std::string>> EmbossRows(const std::string& relative);

// A page standing in for a notebook's, for a figure put on it: one page area, no view. It notes the
// bounds of each figure that asks the figures below it to make room.
struct CFigurePage : MFigureContainer {
  explicit CFigurePage(const VRect& page) : fPage(page) {}
  TDocumentView* GetContainerView() override { return nullptr; }
  TChildView* GetTargetChild() override { return nullptr; }
  void GetPageAreas(std::vector<VRect>& pages, int32_t& pageGap) override {
    pages = {fPage};
    pageGap = 0;
  }
  void MakeRoomBelow(TChildView* figure, const VRect&) override { roomMadeFor.push_back(figure->GetBounds()); }
  VRect fPage;
  std::vector<VRect> roomMadeFor;
};

}  // namespace quillon::test
