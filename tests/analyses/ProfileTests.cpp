// The sliding-window profiles over the shipped scales, run through the framework. The Kyte-Doolittle
// curve of a SwissProt protein is compared with EMBOSS pepwindow's output (tests/data/analyses);
// window products are checked against products made here from the scale's published values.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "analyses/protein/ProfileScales.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/AxisFormat.h"
#include "analysis/TitleFormat.h"
#include "analysis/DataFilters.h"
#include "analysis/DataSets.h"
#include "analysis/HelpViews.h"
#include "analysis/ResultsView.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/View.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quillon::test {
namespace {

// Runs the sliding-window profiles through the framework and compares their points with EMBOSS
// rows, with products computed here, or with positions and ranges worked out by hand. The Profiles
// fixture creates a protein, lets the test adjust the window parameters just before the run, and
// reads the curve back from the results. ZeroScoreOf alters the scale inside those parameters,
// which reaches cases the shipped scales do not give. Later tests change a finished run through
// its view and send parameters through streams. The ProfilePanels tests run no analysis: they move
// values between parameters and dialog items with UpdateView, Validate and UpdateFromView.
constexpr int32_t kSlidingWindowID = 11;
constexpr int32_t kHydropathyID = 14;
constexpr int32_t kSurfaceProbabilityID = 20;
constexpr int32_t kSideFlexibilityID = 46;
constexpr int32_t kProteinInteriorID = 45;

// The position of a letter here is also its index in the vector from ScaleValues, so this order
// must stay that of the scale files.
const std::string kAmino = "ARNDCQEGHILKMFPSTWYV";

// A linear congruential generator in wrapping 32-bit arithmetic, so a seed gives the same protein
// on every platform. The letter comes from the upper bits, as the low bits of such a generator
// repeat after short periods.
std::string RandomProtein(size_t length, uint32_t seed) {
  std::string out(length, 'A');
  uint32_t state = seed;
  for (char& c : out) {
    state = state * 1103515245u + 12345u;
    c = kAmino[(state >> 16) % 20];
  }
  return out;
}

// The twenty values of a shipped scale's readable source, in the order A R N D ... V.
std::vector<double> ScaleValues(const std::string& file) {
  std::istringstream in(ReadFileBytes(SourcePath("data/tables/scales/" + file)));
  std::string line;
  while (std::getline(in, line) && line != "ENDCOMMENT") {}
  // Two more lines follow the end of the comment before the first value. Skipping fewer would pass
  // them to std::stod or shift the values against kAmino.
  std::getline(in, line);
  std::getline(in, line);
  std::vector<double> values;
  while (values.size() < 20 && std::getline(in, line)) values.push_back(std::stod(line));
  return values;
}

// Loads the parameters' scale and sets the score of one letter to 0 in the loaded copy, which the
// run then uses as it is (a table held only as data).
void ZeroScoreOf(TSlidingWindowArgs& args, char letter) {
  // The scale must be loaded first, since the patch goes into the copy held by the parameters and
  // not into the shipped file.
  args.LoadChosenTable();
  Handle data = args.GetTableData();
  ASSERT_NE(data, nullptr);
  // The cells are records of 'Z', the letter and a big-endian float.
  const size_t size = GetHandleSize(data);
  bool patched = false;
  // A record takes six bytes: the tag, the letter and four for the score. The bound keeps the
  // whole record inside the handle, and the search ends at the first match.
  for (size_t at = 0; at + 6 <= size && !patched; ++at) {
    if ((*data)[at] != 'Z' || (*data)[at + 1] != letter) continue;
    // Four zero bytes are 0.0 in either byte order, so the big-endian score needs no conversion.
    std::memset(*data + at + 2, 0, 4);
    patched = true;
  }
  ASSERT_TRUE(patched);
  // Marks the table as one held in the parameters; with the old key the run could fetch the
  // shipped scale again and lose the patch.
  args.SetTableListKey(kCachedTableKey);
}

class Profiles : public AnalysesTest {
 protected:
  // The setup runs on the parameters before the analysis starts. An id whose parameters are not of
  // the sliding-window family throws std::bad_cast here.
  TAnalysis* Profile(int32_t id, const std::string& protein, const std::function<void(TSlidingWindowArgs&)>& setup) {
    TSequence* sequence = NewSequence(protein, 2);
    return RunAnalysis(id, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
      setup(dynamic_cast<TSlidingWindowArgs&>(args));
    });
  }
  TAnalysis* Hydropathy(const std::string& protein, int16_t window) {
    return Profile(kHydropathyID, protein, [window](TSlidingWindowArgs& args) { args.fWindow = window; });
  }
  static void ExpectYRange(TAnalysis& run, float low, float high) {
    float shownLow, shownHigh;
    Graph(run).GetYAxis()->GetRange(shownLow, shownHigh);
    EXPECT_FLOAT_EQ(shownLow, low);
    EXPECT_FLOAT_EQ(shownHigh, high);
  }
};

TEST_F(Profiles, AWindowAveragePutsEachPointOnItsMiddleResidue) {
  struct Case {
    size_t length;
    int16_t window;
    size_t points;
    float first, last;
  };
  // A window w over n residues gives n - w + 1 points: 100 - 9 + 1 = 92. The first window of 9
  // covers residues 1 to 9 and stands at 5. An even window has no middle residue and takes the
  // lower of the two, so 1 to 10 also stands at 5 and 91 to 100 at 95.
  for (const Case& c : {Case{100, 9, 92, 5, 96}, Case{100, 10, 91, 5, 95}, Case{15, 20, 0, 0, 0}}) {
    SCOPED_TRACE(std::to_string(c.window) + " over " + std::to_string(c.length));
    TAnalysis* run = Hydropathy(RandomProtein(c.length, 3), c.window);
    ASSERT_EQ(run->GetState(), kRunFinished);
    const std::vector<GraphPoint> points = Points(*run);
    ASSERT_EQ(points.size(), c.points);
    if (c.points == 0) {
      // With no points there is no minimum or maximum to scale by, and the axis falls back to 0 to
      // 1.
      ExpectYRange(*run, 0, 1);
      continue;
    }
    EXPECT_EQ(points.front().x, c.first);
    EXPECT_EQ(points.back().x, c.last);
  }
}

TEST_F(Profiles, KyteDoolittleHydropathyEqualsPepwindow) {
  const std::string protein = ResiduesOfDataFile("sequence/bio-P39896.sp");
  for (int16_t window : {7, 19}) {
    SCOPED_TRACE(window);
    TAnalysis* run = Hydropathy(protein, window);
    ASSERT_EQ(run->GetState(), kRunFinished);
    const std::vector<GraphPoint> points = Points(*run);
    const auto expected = EmbossRows("analyses/pepwindow-P39896-w" + std::to_string(window) + ".dat");
    ASSERT_EQ(points.size(), expected.size());
    for (size_t i = 0; i < points.size(); ++i) {
      // Positions must agree exactly, since an odd window is centred on a whole residue number;
      // the averages may differ by float rounding.
      EXPECT_EQ(points[i].x, std::stof(expected[i][0])) << i;
      EXPECT_NEAR(points[i].y, std::stod(expected[i][1]), 2e-6) << i;
    }
    EXPECT_EQ(Graph(*run).GetTitleFormat()->GetTitle(), "Hydropathy (Kyte-Doolittle) : seq1");
    EXPECT_EQ(Graph(*run).GetXAxis()->GetTitle(), "Amino acid");
    EXPECT_EQ(Graph(*run).GetYAxis()->GetTitle(), "Hydrophobic");
    EXPECT_EQ(Graph(*run).GetViewKind(), 23);
  }
}

TEST_F(Profiles, MedianFiltersStartBeforeTheFirstResidueAndSmallSizesBecomeTwo) {
  const std::string protein = RandomProtein(60, 9);
  struct Case {
    int16_t size;
    int16_t used;
    float first;
  };
  // The first position fits 1 - size * (size - 1) / 2: 0 for size 2 and -5 for size 4. The last
  // position is 59, one less than the length, whatever the size.
  for (const Case& c : {Case{2, 2, 0}, Case{4, 4, -5}, Case{0, 2, 0}, Case{1, 2, 0}}) {
    SCOPED_TRACE(c.size);
    TAnalysis* run = Profile(kHydropathyID, protein, [&](TSlidingWindowArgs& args) {
      args.fWindow = 9;
      args.fMedian = true;
      args.fMedianSize = c.size;
    });
    ASSERT_EQ(run->GetState(), kRunFinished);
    const std::vector<GraphPoint> points = Points(*run);
    ASSERT_FALSE(points.empty());
    EXPECT_EQ(points.front().x, c.first);
    EXPECT_EQ(points.back().x, 59.0f);
    for (const GraphPoint& p : points) EXPECT_TRUE(std::isfinite(p.y));
    // The raised size is written back to the parameters of the run, so they show what was really
    // used and not the 0 or 1 that was set.
    EXPECT_EQ(dynamic_cast<TSlidingWindowArgs*>(run->GetArgs())->fMedianSize, c.used);
  }
}

TEST_F(Profiles, AZeroScoreMakesTheWindowProductZeroUntilItLeaves) {
  // A scale in which glycine scores 0: dividing it out of the running product again would divide
  // by zero.
  std::string protein = RandomProtein(40, 4);
  // Index 20 is residue 21, far enough from both ends for six full windows to cover it.
  protein[20] = 'G';
  std::vector<double> emini = ScaleValues("Emini-surface.txt");
  // The expected scale gets the same zero as the loaded copy, so the products below follow the
  // patched scale.
  emini[kAmino.find('G')] = 0;
  TAnalysis* run = Profile(kSurfaceProbabilityID, protein, [](TSlidingWindowArgs& args) {
    args.fWindow = 6;
    ZeroScoreOf(args, 'G');
  });
  ASSERT_EQ(run->GetState(), kRunFinished);
  const std::vector<GraphPoint> points = Points(*run);
  ASSERT_EQ(points.size(), 35u);
  int zeros = 0;
  for (const GraphPoint& p : points) {
    // The window over residues 1 to 6 stands at 3, so its last residue is 3 + 3 = 6. As an index
    // from 0, k is one past the window, and the loop runs over indexes 0 to 5.
    const int k = int(p.x) + 3;  // the window's last residue, from 1
    double product = 1;
    for (int i = k - 6; i < k; ++i) product *= emini[kAmino.find(protein[size_t(i)])] / 0.62;
    if (product == 0) ++zeros;
    ASSERT_TRUE(std::isfinite(p.y)) << p.x;
    // The tolerance is absolute for products up to 1 and relative above, because products of six
    // ratios vary widely in size.
    EXPECT_NEAR(p.y, product, 1e-4 * std::max(1.0, product)) << p.x;
  }
  // Six windows contain the planted glycine. The random protein may hold others, so the count is a
  // lower bound.
  EXPECT_GE(zeros, 6);
  EXPECT_FALSE(dynamic_cast<TSlidingWindowArgs*>(run->GetArgs())->AllowsMedian());
}

// Through the shipped Emini scale: a hexapeptide of serines (0.65) has the surface probability
// (0.65 / 0.62)^6 = 1.33 and one of lysines (0.97) 14.66, as Emini's method gives them.
TEST_F(Profiles, SurfaceProbabilityOfTheShippedScaleIsEminis) {
  struct Case {
    char residue;
    double expected;
  };
  for (const Case c : {Case{'S', 1.3278}, Case{'K', 14.665}}) {
    TAnalysis* run = Profile(kSurfaceProbabilityID, std::string(10, c.residue),
                             [](TSlidingWindowArgs& args) { args.fWindow = 6; });
    ASSERT_EQ(run->GetState(), kRunFinished);
    const std::vector<GraphPoint> points = Points(*run);
    // Ten residues give 10 - 6 + 1 = 5 windows, and all have the same content, so every point must
    // show the same product.
    ASSERT_EQ(points.size(), 5u);
    for (const GraphPoint& p : points) EXPECT_NEAR(p.y, c.expected, 0.002 * c.expected) << c.residue;
  }
}

TEST_F(Profiles, AFlatCurveGetsARangeAroundIt) {
  // Minimum equal to maximum: the range's step would be 10^log10(0).
  TAnalysis* run = Hydropathy(std::string(30, 'A'), 7);
  for (const GraphPoint& p : Points(*run)) EXPECT_FLOAT_EQ(p.y, 1.8f);
  // Every window of alanines averages 1.8, and the axis is opened to 0 to 3 around that value.
  ExpectYRange(*run, 0, 3);
  TAnalysis* zero = Profile(kSurfaceProbabilityID, std::string(20, 'G'), [](TSlidingWindowArgs& args) {
    args.fWindow = 6;
    ZeroScoreOf(args, 'G');
  });
  ASSERT_EQ(Points(*zero).size(), 15u);
  for (const GraphPoint& p : Points(*zero)) EXPECT_EQ(p.y, 0.0f);
  // Zero has no magnitude to derive a step from, so a curve flat at 0 gets the fixed range -1 to
  // 1.
  ExpectYRange(*zero, -1, 1);
}

TEST_F(Profiles, SideChainFlexibilityCoversTheMiddleResiduesAndGivesOtherLettersANeutralValue) {
  std::string protein = RandomProtein(30, 8);
  protein[10] = 'X';
  protein[11] = '*';
  protein[12] = 'B';
  TAnalysis* run = Profile(kSideFlexibilityID, protein, [](TSlidingWindowArgs& args) { args.fWindow = 7; });
  const std::vector<GraphPoint> points = Points(*run);
  // 30 - 7 + 1 = 24 points, from the middle of residues 1 to 7 at 4 to the middle of 24 to 30 at
  // 27. The three odd letters cost no points.
  ASSERT_EQ(points.size(), 24u);
  EXPECT_EQ(points.front().x, 4.0f);
  EXPECT_EQ(points.back().x, 27.0f);
  for (const GraphPoint& p : points) {
    EXPECT_TRUE(std::isfinite(p.y)) << p.x;
    // The bounds are wide on purpose: they catch an odd letter that counts as 0 or as garbage, not
    // small differences in the score.
    EXPECT_GT(p.y, 0.7f) << p.x;
    EXPECT_LT(p.y, 1.2f) << p.x;
  }
  EXPECT_EQ(Graph(*run).GetYAxis()->GetTitle(), "flexibility");
  TAnalysis* shortRun = Profile(kSideFlexibilityID, "ACDEFG", [](TSlidingWindowArgs& args) { args.fWindow = 7; });
  // Six residues cannot fill a window of 7, so the curve is empty.
  EXPECT_TRUE(Points(*shortRun).empty());
}

TEST_F(Profiles, AWindowBelowOneGivesAnEmptyCurveNotAnOutOfMemoryFailure) {
  TAnalysis* run = Profile(kProteinInteriorID, RandomProtein(40, 2), [](TSlidingWindowArgs& args) {
    args.fWindow = 0;
  });
  // The panel refuses a window of 0, but parameters can also be set without it, as here. The run
  // must then still end as finished.
  EXPECT_EQ(run->GetState(), kRunFinished);
  EXPECT_TRUE(Points(*run).empty());
}

TEST_F(Profiles, SievingRecomputesFromTheStoredResiduesWithoutTheInput) {
  const std::string protein = ResiduesOfDataFile("sequence/bio-P39896.sp");
  TAnalysis* run = Hydropathy(protein, 7);
  auto& args = dynamic_cast<TSlidingWindowArgs&>(*run->GetArgs());
  // The run leaves the residues in its parameters, and these are what a later sieving computes
  // from.
  EXPECT_EQ(args.fResidues, protein);
  // The parameters as a notebook stores them, read back: the scale and the residues travel along.
  Handle h = NewHandle(0);
  CHandleStream_AC stream(h);
  stream.WriteObject(&args);
  stream.SetPosition(0);
  std::unique_ptr<TObject> object(stream.ReadObject());
  // The cast shows that the stream recorded the derived class, so the object comes back as
  // hydropathy parameters and not as their base.
  auto* back = dynamic_cast<THydrophobicityArgs*>(object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->fResidues, protein);
  EXPECT_EQ(back->fWindow, 7);
  EXPECT_EQ(back->GetProfileTitle(), "Hydropathy");
  EXPECT_NE(back->GetTableData(), nullptr);
  DisposeHandle(h);

  ASSERT_FALSE(fNotebooks.placed.empty());
  auto* view = dynamic_cast<TSlidingWindowResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetAnalysis(), run);
  // Kept as a copy, because sieving replaces the points of this same run.
  const std::vector<GraphPoint> averaged = Points(*run);
  view->Sieve(true, 3);
  std::vector<GraphPoint> sieved = Points(*run);
  // Size 3 starts at -2, and the positions run to n - 1, which makes n + 2 points.
  ASSERT_EQ(sieved.size(), protein.size() + 2);  // x = -2 ... n - 1
  EXPECT_EQ(sieved.front().x, -2.0f);
  EXPECT_TRUE(args.fMedian);
  view->Sieve(false, 0);
  const std::vector<GraphPoint> again = Points(*run);
  ASSERT_EQ(again.size(), averaged.size());
  // Going back to the window average must give the very same floats, so the sieving may not have
  // altered the residues, the scale or the window.
  for (size_t i = 0; i < again.size(); ++i) EXPECT_EQ(again[i].y, averaged[i].y);
}

// Activated, a profile's results view adds its sieving commands to the Results menu under a
// separator line (not an item reading "-"); deactivated, it takes all three away again.
TEST_F(Profiles, TheSievingCommandsComeAndGoUnderASeparatorLine) {
  Hydropathy(ResiduesOfDataFile("sequence/bio-P39896.sp"), 7);
  ASSERT_FALSE(fNotebooks.placed.empty());
  auto* view = dynamic_cast<TSlidingWindowResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  TMenu* menu = GetMenuById(kResultsMenuID);
  ASSERT_NE(menu, nullptr);
  const int16_t before = menu->CountItems();
  // The second round shows that deactivation left nothing behind: a leftover item would make the
  // count after the next activation too large.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    view->DoActivate(true);
    ASSERT_EQ(menu->CountItems(), before + 3);
    EXPECT_TRUE(menu->GetItem(int16_t(before + 1)).separator);
    // In the Mac Roman character set \xC9 is the ellipsis.
    EXPECT_EQ(menu->GetItem(int16_t(before + 2)).text, "Use Sieving\xC9");
    EXPECT_EQ(menu->GetItem(int16_t(before + 3)).text, "Remove Sieving\xC9");
    view->DoActivate(false);
    EXPECT_EQ(menu->CountItems(), before);
  }
}

TEST_F(Profiles, OldNamesLoadAsTheirBaseAndOldStreamsUseThePeptideScoringKind) {
  std::unique_ptr<TObject> old(NewObjectByClassName("TSurfProbArgs"));
  auto* surface = dynamic_cast<TSurfaceProbabilityArgs*>(old.get());
  ASSERT_NE(surface, nullptr);
  // Entry 5 of the known scales is the Emini surface scale, as the test of the table lists below
  // confirms.
  EXPECT_EQ(surface->fEntry, 5);
  std::unique_ptr<TAnalysisArgs> copy(surface->Clone(nullptr));
  // Applied to the object, typeid gives its dynamic type, so a clone that kept a class of its own
  // for the old name would fail here.
  EXPECT_EQ(typeid(*copy), typeid(TSurfaceProbabilityArgs));
  EXPECT_EQ(copy->GetClassID(), 0x20019);

  TPeptideWindowArgs window;
  EXPECT_EQ(window.fWindow, 10);
  EXPECT_EQ(window.fMedianSize, 5);
  Handle h = NewHandle(0);
  CHandleStream_AC stream(h);
  window.WriteTo(stream);
  // The same bytes are read under two neighbouring versions. The older one takes scoring kind 1
  // and the newer one 0, so the kind depends on the version alone.
  for (int32_t version : {0x01508000, 0x01508001}) {
    stream.SetPosition(0);
    const int32_t saved = gStreamVersion;
    gStreamVersion = version;
    TPeptideWindowArgs back;
    back.ReadFrom(stream);
    // Restored before the expectation, so that the lowered version does not leak into later reads.
    gStreamVersion = saved;
    EXPECT_EQ(back.GetTableKind(), version == 0x01508000 ? 1 : 0) << std::hex << version;
  }
  // A median chain no panel can make is damage, not a multi-gigabyte allocation.
  window.fMedianSize = 30000;
  // Empties the stream, so that the record with the large size stands alone in it. Writing such a
  // record is accepted; the refusal comes on reading.
  stream.SetSize(0);
  stream.SetPosition(0);
  window.WriteTo(stream);
  stream.SetPosition(0);
  TPeptideWindowArgs damaged;
  EXPECT_THROW(damaged.ReadFrom(stream), CException_AC);
  DisposeHandle(h);
}

TEST_F(Profiles, TheTableListsNameShippedScalesWithTheirDefaults) {
  for (ResID list : {kKnownScalesList, kAntigenicityScalesList, kHydropathyScalesList, kTransmembraneScalesList}) {
    // The lists give no count, so the loop reads until an entry throws. The check in the handler
    // makes sure that a list without a single entry does not pass.
    for (int16_t entry = 1;; ++entry) {
      TableListEntry read;
      try {
        read = ReadTableListEntry(list, entry);
      } catch (const CException_AC&) {
        EXPECT_GT(entry, 1) << list;
        break;
      }
      SCOPED_TRACE(std::to_string(list) + " entry " + std::to_string(entry) + " " + read.name);
      EXPECT_TRUE(ScaleFileExists(read.name));
      EXPECT_GT(read.window, 0);
      EXPECT_GT(read.reference, 0);
    }
  }
  EXPECT_EQ(ReadTableListEntry(kKnownScalesList, 5).name, "Emini surface");
  // Entries count from 1, so 0 is refused just like an entry past the end or an unknown list.
  EXPECT_THROW(ReadTableListEntry(kKnownScalesList, 0), CException_AC);
  EXPECT_THROW(ReadTableListEntry(20999, 1), CException_AC);
}

// ---- Panels --------------------------------------------------------------------------------------

class ProfilePanels : public AnalysesTest {
 protected:
  // The registry entry is applied before the view is made, so the panel is built from parameters
  // that already know their analysis.
  template <typename Args>
  std::unique_ptr<Args> WithPanel(int32_t analysisID) {
    auto args = std::make_unique<Args>();
    args->InitFromRegistryEntry(FindRegistryEntry(analysisID));
    args->MakeView(true);
    EXPECT_NE(args->GetView(), nullptr);
    return args;
  }
  template <typename T>
  static T& Item(TControlPanelItem& args, IDType id) {
    auto* item = dynamic_cast<T*>(args.GetView()->FindSubView(id));
    // A missing item and an item of another class both end here, so a wrong four-letter id fails
    // the test by exception and not through a null reference.
    if (item == nullptr) throw std::logic_error("no such panel item");
    return *item;
  }
};

TEST_F(ProfilePanels, ANewKnownScaleProposesItsWindowAndHalfItAsMedian) {
  auto args = WithPanel<TProteinInteriorArgs>(kProteinInteriorID);
  args->UpdateView();
  EXPECT_EQ(Item<TNumberText>(*args, 'winS').GetValue(), 7);
  // The proposed median is half the window rounded up: 4 for 7, and likewise 10 for 19 in the next
  // test.
  EXPECT_EQ(Item<TNumberText>(*args, 'mesS').GetValue(), 4);
  EXPECT_EQ(Item<THelpView>(*args, 'refI').GetHelpID(), 24109);  // Janin's reference
  Item<TNumberText>(*args, 'winS').SetValue(11, false);
  // Same order as in the dialog: the entries are checked first and copied into the parameters
  // afterwards.
  ASSERT_TRUE(args->Validate());
  args->UpdateFromView();
  EXPECT_EQ(args->fWindow, 11);
  EXPECT_NE(args->GetTableData(), nullptr);  // the scale is loaded with the parameters
  args->UpdateView();
  EXPECT_EQ(Item<TNumberText>(*args, 'winS').GetValue(), 11);  // kept once set
}

TEST_F(ProfilePanels, PickingAnotherScaleOfAFamilyProposesItsDefaults) {
  auto args = WithPanel<THydrophobicityArgs>(kHydropathyID);
  args->UpdateView();
  EXPECT_EQ(Item<TNumberText>(*args, 'winS').GetValue(), 9);  // Kyte-Doolittle
  // A window typed by hand, which the next scale has to replace by its own 19; without it the test
  // could not tell a proposal from a value left alone.
  Item<TNumberText>(*args, 'winS').SetValue(13, false);
  auto& scales = Item<TPopup>(*args, 'tNam');
  ASSERT_EQ(scales.CountItems(), 5);
  scales.SetCurrentItem(5, false);  // Engelman GES
  auto& view = dynamic_cast<TClassOfTableArgsView&>(*args->GetView());
  // The test sends the popup's event itself, as a pick by the user would, because the new window
  // and median are proposed in answer to that event.
  view.HandleEvent(mPopupHit, &scales, nullptr);
  EXPECT_EQ(Item<TNumberText>(*args, 'winS').GetValue(), 19);
  EXPECT_EQ(Item<TNumberText>(*args, 'mesS').GetValue(), 10);
  EXPECT_EQ(Item<THelpView>(*args, 'refI').GetHelpID(), 24124);  // Engelman's reference
  args->UpdateFromView();
  // The number of the popup item is also the entry in the table list, so item 5 is stored as it
  // is.
  EXPECT_EQ(args->fEntry, 5);
  EXPECT_EQ(args->GetTableName(), "Engelman GES");
}

TEST_F(ProfilePanels, AWindowOfZeroIsRefusedEvenWithTheMedianChosen) {
  // "Remove Sieving…" computes with the window: a window of 0 must not get through, nor an empty
  // one. The field is dimmed (the median chosen), so the message names it and says how to reach
  // it; it speaks of no k-tuple size, which a profile has none of.
  auto args = WithPanel<THydrophobicityArgs>(kHydropathyID);
  args->UpdateView();
  // The median is chosen first, so that the window is checked while it is not the active setting.
  Item<TCluster>(*args, 'radC').SelectById('medS', false);
  Item<TNumberText>(*args, 'mesS').SetValue(3, false);
  for (const char* window : {"0", ""}) {
    SCOPED_TRACE(window);
    Item<TNumberText>(*args, 'winS').SetText(window, false);
    EXPECT_FALSE(args->Validate());
    ASSERT_EQ(fAlerts.size(), 1u);
    // A find result of 0 means that the alert begins with this sentence; more text may follow.
    // \xD2 and \xD3 are the curly quotes of Mac Roman.
    EXPECT_EQ(fAlerts[0].find("\xD2Window\xD3 needs a window of 1 to 9999 residues."), 0u) << fAlerts[0];
    EXPECT_EQ(fAlerts[0].find("k-tuple"), std::string::npos) << fAlerts[0];
    // Cleared so that the count of one alert holds for the empty field as well.
    fAlerts.clear();
  }
  Item<TNumberText>(*args, 'winS').SetValue(9, false);
  // The median is still chosen here, so the refusals above came from the window and not from the
  // median settings.
  EXPECT_TRUE(args->Validate());
}

}  // namespace
}  // namespace quillon::test
