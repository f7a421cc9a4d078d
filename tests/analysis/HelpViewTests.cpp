// Help views: help texts and their style runs read from the resources, the fonts runs ask for,
// damaged style runs refused, a selection without help leaving the text shown, and the layout's
// line breaks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/HelpViews.h"
#include "platform/gfx/QDTypes.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "ui/ControlPanelItem.h"
#include "ui/DependentControls.h"

using namespace quillon::test;

namespace {

// Two runs: Geneva 9 bold from 0, Times 12 underlined in red from 10.
constexpr const char* kHelpResources = R"qrs(
resource 'TEXT' 23090 "Help" { chars "Bold part then the plain underlined part of the help." }
resource 'styl' 23090 "Help styles" {
  int16 2
  int32 0   int16 12 int16 9  int16 3  uint8 1 uint8 0 int16 9   uint16 0 uint16 0 uint16 0
  int32 10  int16 16 int16 12 int16 20 uint8 4 uint8 0 int16 12  uint16 0xFFFF uint16 0 uint16 0
}
resource 'TEXT' 23091 "Other help" { chars "Another text." }
resource 'CPin' 23092 "Item without help" { fixedpstring 33 "Plain" int16 0 int16 0 int16 0 }
resource 'CPin' 23093 "Item with help" { fixedpstring 33 "Helped" int16 0 int16 0 int16 23091 }
)qrs";

// Stands in for a panel item by answering nothing but a resource id. Help is looked up from that
// id: 'CPin' 23093 ends in 23091, the id of its help text, while 23092 ends in 0 and so has no
// help.
class TItem : public TControlPanelItem {
 public:
  explicit TItem(int16_t id) : fID(id) {}
  int16_t GetPanelResourceID() const override { return fID; }
  int16_t fID;
};

// Compiles the resource text above into a real resource file in the test's directory and keeps it
// open while the test runs, so views and items find their texts by id.
class HelpViews : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    ResourceFileImage image;
    CompileResourceText(kHelpResources, ".", "help.qrs", image);
    const std::filesystem::path path = Dir() / "Help.rsrc";
    image.Save(path);
    fResources = OpenResourceFile(path, fsRdPerm);
    ASSERT_NE(fResources, kResFileNotOpened);
  }
  // Runs even when an assertion in SetUp failed, hence the check before closing. The file is
  // closed before the base class tears down what it set up.
  void TearDown() override {
    if (fResources != kResFileNotOpened) CloseResFile(fResources);
    AnalysisTest::TearDown();
  }
  ResFileRefNum fResources = kResFileNotOpened;
};

TEST_F(HelpViews, TheTextAndItsRunsComeFromTheResources) {
  THelpView view;
  view.SetFrame(VRect{0, 0, 200, 300}, false);
  view.SetHelpID(23090);
  EXPECT_EQ(view.GetText(), "Bold part then the plain underlined part of the help.");
  ASSERT_EQ(view.GetStyleRuns().size(), 2u);
  // Character 10 is the "t" of "then", just after "Bold part ", so the second run begins on a
  // word.
  EXPECT_EQ(view.GetStyleRuns()[1].start, 10);
  EXPECT_EQ(view.GetStyleRuns()[1].font, 20);
  EXPECT_EQ(view.GetStyleRuns()[1].color.red, 0xFFFF);
  // An id without text leaves the text shown.
  view.SetHelpID(23999);
  EXPECT_EQ(view.GetText(), "Bold part then the plain underlined part of the help.");
  // A narrow view breaks the text between words; every line fits the width.
  const auto lines = view.LayOutLines(80);
  ASSERT_GT(lines.size(), 2u);
  // Each line is a pair of offsets, the second one past its last character. The lines must cover
  // the text from 0 to its size, 53, with no gap or overlap.
  EXPECT_EQ(lines.front().first, 0);
  EXPECT_EQ(lines.back().second, int32_t(view.GetText().size()));
  for (size_t i = 1; i < lines.size(); ++i) EXPECT_EQ(lines[i].first, lines[i - 1].second);
  // The space at a break stays at the end of the line before it, so the next line starts with a
  // word.
  EXPECT_EQ(view.GetText()[size_t(lines[1].first) - 1], ' ');
}

TEST_F(HelpViews, ASelectedItemShowsItsHelpAndOneWithoutKeepsTheText) {
  THelpView view;
  TItem helped(23093), plain(23092);
  view.DoUpdate(kSelectionAnnounced, nullptr, static_cast<TControlPanelItem*>(&helped));
  EXPECT_EQ(view.GetText(), "Another text.");
  // Announced after the helped item on purpose: text is already showing, so keeping it can be told
  // apart from never having had any.
  view.DoUpdate(kSelectionAnnounced, nullptr, static_cast<TControlPanelItem*>(&plain));
  EXPECT_EQ(view.GetText(), "Another text.");
  view.DoUpdate(kSelectionAnnounced, nullptr, nullptr);
  EXPECT_EQ(view.GetText(), "Another text.");
  EXPECT_EQ(helped.GetHelpText(), "Another text.");
  EXPECT_EQ(plain.GetHelpText(), "");
}

TEST_F(HelpViews, RunsAskForTheirFonts) {
  const struct {
    int16_t font;
    uint8_t face;
    const char* requested;
    // The face left once underlining is taken out, since that is reported in its own flag: bold |
    // underline gives bold here and true below.
    uint8_t drawnFace;
    bool underline;
  } cases[] = {
      {21, bold | italic, "Helvetica Neue Bold Italic", bold | italic, false},
      {3, 0, "Helvetica Neue", 0, false},
      {20, underline, "", 0, true},
      {22, bold | underline, "", bold, true},
  };
  for (const auto& c : cases) {
    HelpStyleRun run;
    run.font = c.font;
    run.face = c.face;
    run.size = 12;
    const HelpRunFont font = ResolveHelpRunFont(run);
    EXPECT_EQ(font.requestedName, c.requested) << c.font;
    EXPECT_EQ(font.underline, c.underline) << c.font;
    // Helvetica Neue is not installed here: Helvetica in the run's face stands in.
    EXPECT_EQ(font.face, c.drawnFace) << c.font;
    EXPECT_EQ(font.size, 12);
  }
}

TEST_F(HelpViews, DamagedStyleRunsAreRefused) {
  // Shared by all the calls below, so the two runs of the accepted case are still there when the
  // first damaged one is parsed.
  std::vector<HelpStyleRun> runs;
  // Builds the stored form: a two-byte count, then 20 bytes per run, both high byte first. The
  // count is given apart from the starts so that the two can disagree: bytes(3, {0, 5}) claims
  // three runs but holds 42 bytes, not 62.
  auto bytes = [](int16_t count, std::initializer_list<int32_t> starts) {
    std::string b;
    b += char(count >> 8);
    b += char(count & 0xFF);
    for (int32_t start : starts) {
      // Only the start, in the first four bytes, varies; the rest of the run stays zero.
      std::string run(20, '\0');
      run[0] = char(start >> 24);
      run[1] = char(start >> 16);
      run[2] = char(start >> 8);
      run[3] = char(start);
      b += run;
    }
    return b;
  };
  EXPECT_TRUE(ParseHelpStyleRuns(bytes(2, {0, 5}), 10, runs));
  EXPECT_EQ(runs.size(), 2u);
  EXPECT_FALSE(ParseHelpStyleRuns(bytes(3, {0, 5}), 10, runs)) << "fewer runs than counted";
  EXPECT_FALSE(ParseHelpStyleRuns(bytes(2, {0, 11}), 10, runs)) << "a run beyond the text";
  EXPECT_FALSE(ParseHelpStyleRuns(bytes(2, {5, 2}), 10, runs)) << "runs out of order";
  // Stored as FF FF, which would be 65535 if the count were read as unsigned.
  EXPECT_FALSE(ParseHelpStyleRuns(bytes(-1, {}), 10, runs)) << "a negative count";
  EXPECT_FALSE(ParseHelpStyleRuns("", 10, runs));
  // A refusal must leave no runs behind, neither those of an earlier call nor the ones read before
  // the damage was met.
  EXPECT_TRUE(runs.empty());
}

// The same announcement as for a help view, but the id comes from the registry entry the arguments
// were set up from.
TEST_F(HelpViews, AReferenceViewTakesTheRegistrysReferenceID) {
  TAnalysisReferenceView view;
  TAnalysisArgs args;
  args.InitFromRegistryEntry(FindRegistryEntry(7));  // reference text 23034
  // The test resources hold no text 23034, so the text stays; the id is taken.
  view.DoUpdate(kSelectionAnnounced, nullptr, static_cast<TControlPanelItem*>(&args));
  EXPECT_EQ(view.GetHelpID(), 23034);
}

}  // namespace
