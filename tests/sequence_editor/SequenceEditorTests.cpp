// The sequence editor in a document's window (Qt, headless): the panes' grid and its toggles, the
// layout after format changes, the saved layout, residue hit tests, the consensus and score rows,
// the overview strip, editors without some panes, golden images of the residue pane and of the
// side panes and ruler drawn with the test font, and a 100 Mb sequence scrolled end to end.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/DocumentKinds.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/gfx/FontBackend.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtFonts.h"
#include "platform/framework/Menus.h"
#include "platform/qt/QtTestInput.h"
#include "app/InfoView.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SidePanes.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/QtFixture.h"
#include "ui/WorkPort.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

class SequenceEditor : public SequenceWindowTest {
 protected:
  TSequenceDocument* NewWindowDocument(const std::string& title) {
    auto* document = RequireCast<TSequenceDocument>(fApp->NewDocumentWithTitle(kNewDNACommand, title));
    document->GetMainWindow()->Open();
    return document;
  }
  static TSequenceDocumentView* EditorOf(TSequenceDocument* document) {
    return RequireCast<TSequenceDocumentView>(document->GetMainWindow()->FindSubView(kEditorViewID));
  }
  static TSequenceDocument* WithSequences(TSequenceDocument* document, std::initializer_list<const char*> residues) {
    int n = 0;
    for (const char* r : residues) AddSequence(*document, "seq " + std::to_string(++n), r);
    document->SequencesAdded();
    return document;
  }
  static VRect FrameOf(TSequenceEditorView* editor, TView* pane) { return editor->ContainerOf(pane)->GetFrame(); }
};

// ---- The grid ----

// Mend: the index column widens with its header once entries are indented, so that the mark of
// the deepest entry shows whole (a circle as wide as it is high, clear of the column's right
// edge), not cut off at the edge.
TEST_F(SequenceEditor, TheIndexColumnShowsTheDeepestMarkWhole) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("outline"), {"ACGT", "ACGA", "ACGG", "ACGC"});
  TSequenceDocumentView* editor = EditorOf(document);
  TSequenceTree& tree = document->GetTree();
  tree.Indent(2);
  tree.Indent(3);
  tree.Indent(3);
  tree.Indent(4);
  tree.Indent(4);
  tree.Indent(4);
  ASSERT_EQ(tree.Depth(4), 3);
  editor->RelayoutPanes();
  const VRect column = FrameOf(editor, editor->GetIndexPane());
  EXPECT_EQ(FrameOf(editor, editor->GetIndexHeader()).Width(), column.Width());
  EXPECT_EQ(FrameOf(editor, editor->GetNamePane()).left, column.right + 3) << "the name column moves over";
  // The window's pixels of the column; the marks are its dark pixels.
  VRect area = column;
  editor->LocalToWindow(area);
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = qttest::GrabWindow(document->GetMainWindow(), width, height);
  ASSERT_LE(area.right, width);
  auto dark = [&](int32_t v, int32_t h) {
    if (v < area.top || v >= std::min<int32_t>(area.bottom, height) || h < area.left || h >= area.right) return false;
    const uint32_t p = pixels[size_t(v) * size_t(width) + size_t(h)];
    return ((p >> 16) & 0xFF) < 96 && ((p >> 8) & 0xFF) < 96 && (p & 0xFF) < 96;
  };
  // The lowest mark (the deepest entry, the last row): the lowest group of touching dark pixels
  // more than a line high (the dotted band separator runs across the column below the rows).
  std::vector<bool> seen(size_t(width) * size_t(height));
  auto gather = [&](int32_t v0, int32_t h0) {
    VRect box{v0, h0, v0 + 1, h0 + 1};
    std::vector<VPoint> todo{VPoint{v0, h0}};
    seen[size_t(v0) * size_t(width) + size_t(h0)] = true;
    while (!todo.empty()) {
      const VPoint p = todo.back();
      todo.pop_back();
      for (int32_t dv = -1; dv <= 1; ++dv)
        for (int32_t dh = -1; dh <= 1; ++dh) {
          const int32_t v = p.v + dv, h = p.h + dh;
          if (!dark(v, h) || seen[size_t(v) * size_t(width) + size_t(h)]) continue;
          seen[size_t(v) * size_t(width) + size_t(h)] = true;
          box = VRect{std::min(box.top, v), std::min(box.left, h), std::max(box.bottom, v + 1), std::max(box.right, h + 1)};
          todo.push_back(VPoint{v, h});
        }
    }
    return box;
  };
  VRect mark{};
  for (int32_t v = std::min<int32_t>(area.bottom, height) - 1; v >= area.top && mark.IsEmpty(); --v)
    for (int32_t h = area.left; h < area.right && mark.IsEmpty(); ++h)
      if (dark(v, h) && !seen[size_t(v) * size_t(width) + size_t(h)])
        if (const VRect box = gather(v, h); box.Height() > 2) mark = box;
  ASSERT_FALSE(mark.IsEmpty()) << "no mark drawn";
  EXPECT_EQ(mark.Width(), mark.Height()) << "the deepest mark is a whole circle";
  EXPECT_LT(mark.right, area.right - 2) << "clear of the column's edge";
}

TEST_F(SequenceEditor, PanesLieInTheGridAndFollowTheToggles) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("grid"), {"ACGT", "ACGA"});
  TSequenceDocumentView* editor = EditorOf(document);
  ASSERT_NE(editor->GetOverview(), nullptr);
  const VRect overview = FrameOf(editor, editor->GetOverview());
  const VRect nameHeader = FrameOf(editor, editor->GetNameHeader());
  const VRect ruler = FrameOf(editor, editor->GetRuler());
  const VRect index = FrameOf(editor, editor->GetIndexPane());
  const VRect number = FrameOf(editor, editor->GetNumberPane());
  const VRect residues = FrameOf(editor, editor->GetResiduePane());
  EXPECT_EQ(overview.top, 0);
  EXPECT_EQ(nameHeader.top, overview.bottom + 3);
  EXPECT_EQ(ruler.top, nameHeader.top);
  EXPECT_EQ(ruler.left, FrameOf(editor, editor->GetNumberHeader()).right + 3);
  EXPECT_EQ(index.top, ruler.bottom);
  EXPECT_EQ(residues.top, ruler.bottom);
  EXPECT_EQ(residues.left, number.right + 3);
  // Headers are one line high.
  EXPECT_EQ(nameHeader.Height(), editor->GetFormat()->lineHeight + 4);
  // The bars: under the overview, and right of each column from the overview's bar down.
  EXPECT_EQ(editor->GetBar(0), (VRect{overview.bottom, 0, overview.bottom + 3, editor->GetSize().h}));
  EXPECT_EQ(editor->GetBar(1), (VRect{overview.bottom + 2, index.right, editor->GetSize().v, index.right + 3}));

  // With the ruler hidden, showing a column leaves its header hidden; the ruler brings back the
  // headers of the shown columns only.
  editor->ToggleRuler();
  EXPECT_FALSE(editor->IsPaneShown(editor->GetRuler()));
  EXPECT_FALSE(editor->IsPaneShown(editor->GetNameHeader()));
  EXPECT_EQ(FrameOf(editor, editor->GetResiduePane()).top, overview.bottom + 3);
  editor->ToggleIndexColumn();
  editor->ToggleIndexColumn();
  EXPECT_TRUE(editor->IsPaneShown(editor->GetIndexPane()));
  EXPECT_FALSE(editor->IsPaneShown(editor->GetIndexHeader()));
  editor->ToggleNumberColumn();
  editor->ToggleRuler();
  EXPECT_TRUE(editor->IsPaneShown(editor->GetIndexHeader()));
  EXPECT_TRUE(editor->IsPaneShown(editor->GetNameHeader()));
  EXPECT_FALSE(editor->IsPaneShown(editor->GetNumberHeader()));
  EXPECT_EQ(FrameOf(editor, editor->GetResiduePane()).left, FrameOf(editor, editor->GetNamePane()).right + 3);

  // Without the overview the header row starts at the top and the column bars one pixel above it.
  editor->ToggleOverview();
  EXPECT_EQ(FrameOf(editor, editor->GetNameHeader()).top, 0);
  EXPECT_TRUE(editor->GetBar(0).IsEmpty());
  EXPECT_EQ(editor->GetBar(1).top, -1);

  // A gap factor of 0 stacks the panes edge to edge; the factor comes back.
  editor->SetGapFactor(0, false);
  EXPECT_EQ(FrameOf(editor, editor->GetResiduePane()).left, FrameOf(editor, editor->GetNamePane()).right);
  EXPECT_EQ(editor->GetBar(1).Width(), 0);
  editor->SetGapFactor(1, false);
  EXPECT_EQ(FrameOf(editor, editor->GetResiduePane()).left, FrameOf(editor, editor->GetNamePane()).right + 3);
}

TEST_F(SequenceEditor, ThePaneTogglesNameTheirMenuItems) {
  TSequenceDocument* document = NewWindowDocument("menus");
  TSequenceDocumentView* editor = EditorOf(document);
  document->GetMainWindow()->Select();
  qttest::Settle();
  EXPECT_TRUE(IsEnabled(kToggleOverviewCommand));
  EXPECT_TRUE(IsEnabled(kEditSequenceFormatCommand));
  EXPECT_TRUE(IsEnabled(kEditAdornmentCommand));
  EXPECT_TRUE(editor->HandleMenuCommand(kToggleNamesCommand));
  EXPECT_FALSE(editor->IsPaneShown(editor->GetNamePane()));
  // Item texts are set in the menus' own encoding (Mac OS Roman): the ellipsis is one byte.
  fApp->SetUpMenus();
  EXPECT_EQ(GetMenuCommandText(kToggleNamesCommand), "Show Names");
  EXPECT_EQ(GetMenuCommandText(kUnknownResiduesCommand), "Insert Unspecified Bases\xC9");
}

// ---- Layout after settings change ----

TEST_F(SequenceEditor, TheLayoutFollowsTheFormat) {
  std::string long1(620, 'A'), long2(300, 'C');
  TSequenceDocument* document = NewWindowDocument("format");
  AddSequence(*document, "long", long1);
  AddSequence(*document, "short", long2);
  document->SequencesAdded();
  TSequenceDocumentView* editor = EditorOf(document);
  TSequenceCodonView* residues = editor->GetResiduePane();
  TSequenceFormat& format = *editor->GetFormat();
  struct Case {
    int32_t perLine, group, size;
    int16_t grouping;
  };
  for (const Case& c : {Case{50, 10, 10, 1}, Case{60, 20, 14, 1}, Case{100, 10, 9, 0}, Case{7, 7, 24, 1}}) {
    format.residuesPerLine = c.perLine;
    format.groupSize = c.group;
    format.size = int16_t(c.size);
    format.grouping = c.grouping;
    format.ComputeMetrics();
    editor->RelayoutPanes();
    const CorridorGeometry g = residues->GetGeometry();
    EXPECT_EQ(g.rowHeight, format.lineHeight);
    EXPECT_EQ(g.lineCount, (620 - 1) / c.perLine + 1) << c.perLine;
    EXPECT_EQ(residues->GetSize().v, g.lineCount * (2 * format.lineHeight + 1));
    EXPECT_EQ(residues->GetSize().h, format.lineWidth + 8);
    EXPECT_EQ(editor->GetRuler()->GetSize(), (VPoint{format.lineHeight + 4, format.lineWidth + 8}));
    EXPECT_EQ(editor->GetNamePane()->GetSize().v, residues->GetSize().v);
    EXPECT_EQ(FrameOf(editor, editor->GetNameHeader()).Height(), format.lineHeight + 4);
    EXPECT_EQ(FrameOf(editor, editor->GetResiduePane()).top, FrameOf(editor, editor->GetRuler()).bottom);
    // The ruler shows whole, its numbers as tall as the residues, in a row as high as the headers.
    EXPECT_EQ(FrameOf(editor, editor->GetRuler()).Height(), format.lineHeight + 4) << c.size;
  }
}

// A program that adds many sequences one by one (New DNA Document from Selected ORFs) defers the
// editor's layout: the panes keep their size while it adds and refreshes them, and take every row
// once, when the outermost deferral ends.
TEST_F(SequenceEditor, SequencesAddedUnderADeferredLayoutAreLaidOutAtItsEnd) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("deferred"), {"ACGT"});
  TSequenceDocumentView* editor = EditorOf(document);
  const int16_t one = editor->GetNamePane()->GetSize().v;
  {
    CDeferredLayout outer(*document);
    {
      CDeferredLayout inner(*document);
      AddSequence(*document, "two", "ACGA");
      document->SequencesAdded();
      TSequence* three = AddSequence(*document, "three", "ACGG");
      document->SequenceRefreshed(three, 0, true, false);
    }
    EXPECT_EQ(editor->GetNamePane()->GetSize().v, one);
  }
  const int16_t three = editor->GetNamePane()->GetSize().v;
  EXPECT_GT(three, one);
  editor->RelayoutPanes();
  EXPECT_EQ(editor->GetNamePane()->GetSize().v, three);
}

TEST_F(SequenceEditor, ARelayoutKeepsTheSameRowsInView) {
  TSequenceDocument* document = NewWindowDocument("anchor");
  AddSequence(*document, "genome", std::string(50000, 'G'));
  document->SequencesAdded();
  TSequenceDocumentView* editor = EditorOf(document);
  TSequenceCodonView* residues = editor->GetResiduePane();
  TScroller* scroller = residues->GetScroller(true);
  scroller->ScrollTo(VPoint{residues->GetGeometry().RowRect(400, 1).top, 0}, false);
  // The name column follows the residue pane.
  EXPECT_EQ(editor->GetNamePane()->GetScroller(true)->GetTranslation().v, scroller->GetTranslation().v);
  // The wheel over the name column scrolls the residue pane, and the columns with it.
  TToolboxEvent wheel;
  wheel.fWheelDelta = VPoint{120, 0};
  EXPECT_TRUE(editor->GetNamePane()->DoMouseWheel(VPoint{5, 5}, &wheel));
  EXPECT_EQ(scroller->GetTranslation().v, residues->GetGeometry().RowRect(400, 1).top + 120);
  EXPECT_EQ(editor->GetNumberPane()->GetScroller(true)->GetTranslation().v, scroller->GetTranslation().v);
  scroller->ScrollBy(VPoint{-120, 0}, false);
  const int32_t firstShown = residues->GetVisibleResidueRange().start;
  editor->GetFormat()->residuesPerLine = 100;
  editor->GetFormat()->ComputeMetrics();
  editor->RelayoutPanes();
  // Line 400 of 50 residues was at the top; the same row, line 400 of the new layout, is there now.
  EXPECT_EQ(residues->GetVisibleResidueRange().start, 399 * 100);
  EXPECT_EQ(firstShown, 399 * 50);
}

// ---- The saved layout ----

TEST_F(SequenceEditor, TheLayoutKeepsTheFirst127SelectedSequences) {
  TSequenceDocument* document = NewWindowDocument("many");
  for (int i = 1; i <= 130; ++i) AddSequence(*document, "s" + std::to_string(i), "ACGT");
  document->SequencesAdded();
  TSequenceDocumentView* editor = EditorOf(document);
  editor->SelectAllSequences(false);
  editor->ToggleNumberColumn();
  SequenceEditorLayout layout;
  editor->CaptureLayout(layout);
  EXPECT_EQ(layout.selectionKind, LayoutSelection::kSequences);
  // Index i sets bit (i - 1) mod 32 of value i div 32: indexes 1-31 bits 0-30 of the first value.
  EXPECT_EQ(layout.selection, (std::array<int32_t, 4>{0x7FFFFFFF, -1, -1, -1}));
  EXPECT_TRUE(layout.Pane(EditorPane::kNumber).present);
  EXPECT_FALSE(layout.Pane(EditorPane::kNumber).shown);
  EXPECT_EQ(layout.Pane(EditorPane::kName).width, FrameOf(editor, editor->GetNamePane()).Width());

  editor->ToggleNumberColumn();
  layout.Pane(EditorPane::kName).width = 200;
  editor->ApplyLayout(layout);
  for (int32_t i = 1; i <= 130; ++i)
    EXPECT_EQ((document->GetTree().Flags(i) & kTreeSelected) != 0, i <= 127) << i;
  EXPECT_FALSE(editor->IsPaneShown(editor->GetNumberPane()));
  EXPECT_FALSE(editor->IsPaneShown(editor->GetNumberHeader()));
  EXPECT_EQ(FrameOf(editor, editor->GetNamePane()).Width(), 200);
  EXPECT_EQ(FrameOf(editor, editor->GetNameHeader()).Width(), 200);
  // A residue block comes back as a block.
  layout.selectionKind = LayoutSelection::kResidueBlock;
  layout.selection = {1, 3, 2, 4};
  editor->ApplyLayout(layout);
  EXPECT_EQ(editor->GetResiduePane()->GetBlockSelection(), (BlockSelection{1, 3, 2, 4}));
  EXPECT_EQ(document->GetTree().CountEntries(kFilterShownAndSelected), 0);
}

// ---- Residue positions ----

TEST_F(SequenceEditor, PointsFallOnResiduesAndResiduesOnCells) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("hits"), {"ACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT"});
  TSequenceCodonView* residues = EditorOf(document)->GetResiduePane();
  const TSequenceFormat& f = *EditorOf(document)->GetFormat();
  const int32_t cw = f.cellWidth, gap = f.groupGap;
  ASSERT_GT(cw, 2);
  const int32_t line2 = residues->GetGeometry().RowRect(2, 1).top + 1;
  struct Case {
    int32_t v, h, residue;
  };
  for (const Case& c : {Case{1, 4, 0}, Case{1, 4 + cw / 2 + 1, 1}, Case{1, 4 + 3 * cw + 1, 3},
                        Case{1, 4 + 10 * cw + gap / 2, 10},  // in the gap after a group: its end
                        Case{1, 4 + 10 * cw + gap + 1, 10}, Case{1, 4 + 10 * cw + gap + cw - 1, 11},
                        Case{line2, 4 + 1, 50}, Case{1, 5000, 50}}) {
    const ResidueHit hit = residues->HitTestResidue(VPoint{c.v, c.h});
    EXPECT_EQ(hit.residue, c.residue) << c.h;
    EXPECT_EQ(hit.treeIndex, 1);
  }
  // A cell's own rectangle hit-tests to it (its left half) and after it (its right half).
  for (int32_t residue : {0, 9, 10, 37, 49, 50, 59}) {
    const VRect r = residues->GetResidueRect(1, residue);
    EXPECT_EQ(r.Width(), cw);
    EXPECT_EQ(residues->HitTestResidue(VPoint{r.top, r.left}).residue, residue);
    EXPECT_EQ(residues->HitTestResidue(VPoint{r.top, r.right - 1}).residue, residue + 1);
    EXPECT_EQ(r.left, GetResidueX(f, residue));
  }
}

// A double click on a name or a number opens the sequence's Info window at its field.
TEST_F(SequenceEditor, ADoubleClickOnANumberOpensTheInfoWindowAtTheFirstNumber) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("details"), {"ACGT", "GGCC"});
  TSequenceDocumentView* editor = EditorOf(document);
  TSequenceCorridorView* numbers = editor->GetNumberPane();
  VPoint where{numbers->GetGeometry().RowRect(1, 2).top + 3, numbers->GetSize().h / 2};
  numbers->LocalToWindow(where);
  qttest::DoubleClick(document->GetMainWindow(), where);
  qttest::Settle();
  TSequence* second = document->GetTree().SequenceAt(2);
  EXPECT_EQ(document->GetTree().Flags(2) & kTreeSelected, kTreeSelected);
  ASSERT_TRUE(second->GetInfo()->IsInfoWindowOpen());
  EXPECT_FALSE(document->GetTree().SequenceAt(1)->GetInfo()->IsInfoWindowOpen());
  TWindow* info = second->GetInfo()->GetInfoView()->GetWindow();
  EXPECT_EQ(info->GetTarget(), info->FindSubView('star'));
  second->GetInfo()->CloseInfoWindow();
}

// ---- Consensus and score rows ----

TEST_F(SequenceEditor, TheConsensusTakesTheLetterMostRowsAgreeOn) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("consensus"), {"ACGT", "acga", "TCG-"});
  TSequenceDocumentView* editor = EditorOf(document);
  editor->ToggleScoreRow();
  editor->ToggleConsensusRow();
  ASSERT_NE(editor->GetConsensusSequence(), nullptr);
  ASSERT_NE(editor->GetScoreSequence(), nullptr);
  EXPECT_EQ(ResiduesOf(*editor->GetConsensusSequence()), "ACGn");
  EXPECT_EQ(ResiduesOf(*editor->GetScoreSequence()), std::string("\xAA\xFF\xFF\x00", 4));
  EXPECT_EQ(editor->GetAgreementPercent(), 66);
  std::string title;
  editor->GetNameHeader()->GetHeaderTitle(title);
  EXPECT_EQ(title, "Agreement %: 66");
  // Both rows are shown, selected and found again by their ids.
  const TSequenceTree& tree = document->GetTree();
  const int32_t consensus = tree.IndexOf(editor->GetConsensusSequence());
  EXPECT_EQ(tree.Flags(consensus) & (kTreeShown | kTreeSelected | kTreeComputed), kTreeShown | kTreeSelected | kTreeComputed);
  EXPECT_EQ(document->GetAlignmentInfo()->consensusId, editor->GetConsensusSequence()->GetUniqueID());
  EXPECT_EQ(EditorOf(document)->GetNamePane()->GetGeometry().rowCount, 5);
  // Toggling again hides the row without deleting it.
  editor->ToggleConsensusRow();
  EXPECT_EQ(tree.Flags(tree.IndexOf(editor->GetConsensusSequence())) & kTreeShown, 0);
  EXPECT_EQ(tree.GetCount(), 5);
}

// Columns are counted in blocks: the letters of one block must not reach the next, and rows of
// different lengths end where they end.
TEST_F(SequenceEditor, TheConsensusOfLongRowsTakesEachColumnsOwnLetters) {
  const std::string a64(64, 'A');
  const std::string rows[] = {a64 + std::string(10, 'C') + "g", std::string(64, 'a') + std::string(10, 'C'),
                              std::string(64, 'G') + "TTTTTTTTTT-"};
  TSequenceDocument* document =
      WithSequences(NewWindowDocument("long consensus"), {rows[0].c_str(), rows[1].c_str(), rows[2].c_str()});
  TSequenceDocumentView* editor = EditorOf(document);
  editor->ToggleScoreRow();
  editor->ToggleConsensusRow();
  ASSERT_NE(editor->GetConsensusSequence(), nullptr);
  EXPECT_EQ(ResiduesOf(*editor->GetConsensusSequence()), a64 + std::string(10, 'C') + "G");
  const std::string score = ResiduesOf(*editor->GetScoreSequence());
  ASSERT_EQ(score.size(), 75u);
  EXPECT_EQ(uint8_t(score[0]), 170);
  EXPECT_EQ(uint8_t(score[64]), 170);
  EXPECT_EQ(uint8_t(score[74]), 85);
}

TEST_F(SequenceEditor, SwitchingAnAdornmentOnMakesTheComputedRows) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("adorned"), {"ACGT", "ACGA"});
  TSequenceDocumentView* editor = EditorOf(document);
  EXPECT_TRUE(editor->HandleMenuCommand(kToggleShadingCommand));
  EXPECT_EQ(document->GetAlignmentInfo()->adornment.flags, kAdornGreyIdentical);
  ASSERT_NE(editor->GetConsensusSequence(), nullptr);
  EXPECT_EQ(ResiduesOf(*editor->GetConsensusSequence()), "ACGn");
  EXPECT_TRUE(document->IsChanged());
  // Hidden rows: the editor still shows the two sequences only.
  EXPECT_EQ(editor->GetResiduePane()->GetGeometry().rowCount, 2);
  // A score of 128 in red paints (0xFFFF, 0x7F7F, 0x7F7F).
  EXPECT_EQ(BlendFromWhite(RGBColor{0xFFFF, 0, 0}, 128), (RGBColor{0xFFFF, 0x7F7F, 0x7F7F}));
}

// ---- The overview strip ----

TEST_F(SequenceEditor, TheOverviewMapsPositionsToResiduesAndMarksWhatIsShown) {
  TSequenceDocument* document = NewWindowDocument("overview");
  AddSequence(*document, "long", std::string(30000, 'A'));
  AddSequence(*document, "half", std::string(15000, 'C'));
  document->SequencesAdded();
  TSequenceDocumentView* editor = EditorOf(document);
  TSequenceOverView* overview = editor->GetOverview();
  const int32_t bandWidth = overview->GetGeometry().LineRect(1).Width() - 8;
  EXPECT_EQ(overview->OverviewResidueAt(4), 0);
  EXPECT_EQ(overview->OverviewResidueAt(0), 0);
  EXPECT_EQ(overview->OverviewResidueAt(4 + bandWidth), 30000);
  EXPECT_EQ(overview->OverviewResidueAt(4 + bandWidth / 2), 15000 - (bandWidth % 2 ? 30000 / bandWidth / 2 : 0));
  // Its height never drops below min(rows x 8 + 4, 48).
  VPoint minimum, maximum;
  overview->GetSizeLimits(minimum, maximum);
  EXPECT_EQ(minimum.v, 20);
  // The marker spans the residues shown: from the start of the band at first, further on after a
  // scroll, with its top moved down by the part of the first band scrolled away.
  document->GetMainWindow()->UpdateNow();
  ASSERT_TRUE(overview->RefreshMarker());
  const VRect before = overview->GetMarker().front();
  EXPECT_EQ(before.top, overview->GetGeometry().LineRect(1).top);
  TSequenceCodonView* residues = editor->GetResiduePane();
  const CorridorGeometry g = residues->GetGeometry();
  residues->GetScroller(true)->ScrollTo(VPoint{g.LineRect(100).top + g.lineHeight / 2, 0}, true);
  ASSERT_TRUE(overview->RefreshMarker());
  const VRect after = overview->GetMarker().front();
  EXPECT_GT(after.left, before.left);
  EXPECT_GT(after.top, before.top);
  // A click in the overview scrolls the residue pane to the place clicked.
  VPoint where{overview->GetGeometry().RowRect(1, 2).top + 3, 4 + bandWidth * 3 / 4};
  overview->LocalToWindow(where);
  qttest::Click(document->GetMainWindow(), where);
  const ResidueSpan shown = residues->GetVisibleResidueRange();
  EXPECT_LE(shown.start, 15000 * 3 / 2);
  EXPECT_GT(shown.end, 15000 * 3 / 2 - 500);
  EXPECT_EQ(document->GetTree().Flags(2) & kTreeSelected, kTreeSelected);
}

// Every shown sequence empty: the overview's line holds no residues, and nothing divides by it.
TEST_F(SequenceEditor, EmptySequencesLeaveTheOverviewWithNothingToDivide) {
  TSequenceDocument* document = WithSequences(NewWindowDocument("empty"), {"", ""});
  TSequenceDocumentView* editor = EditorOf(document);
  TSequenceOverView* overview = editor->GetOverview();
  EXPECT_EQ(overview->GetGeometry().residuesPerLine, 0);
  editor->SelectAllSequences(true);
  EXPECT_TRUE(overview->GetSequenceBounds(1).IsEmpty());
  EXPECT_NO_THROW(overview->RevealSelectedSequences(true));
  EXPECT_EQ(overview->OverviewResidueAt(40), 0);
  EXPECT_FALSE(overview->RefreshMarker());
  document->GetMainWindow()->ForceRedraw();
  EXPECT_NO_THROW(document->GetMainWindow()->UpdateNow());
  // The residue pane shows one empty band, and the number column the first position.
  EXPECT_EQ(editor->GetResiduePane()->GetGeometry().lineCount, 1);
}

// An editor without an overview is normal: its residue pane scrolls, and the columns follow.
TEST_F(SequenceEditor, AnEditorWithoutAnOverviewScrolls) {
  TSequenceDocument* document = NewWindowDocument("no overview");
  AddSequence(*document, "genome", std::string(40000, 'T'));
  document->SequencesAdded();
  TSequenceDocumentView* editor = EditorOf(document);
  TView* container = editor->ContainerOf(editor->GetOverview());
  editor->RemoveSubView(container);
  delete container;
  ASSERT_EQ(editor->GetOverview(), nullptr);
  editor->RelayoutPanes();
  auto* scroller = dynamic_cast<TCodonPrimaryScroller*>(editor->GetResiduePane()->GetScroller(true));
  ASSERT_NE(scroller, nullptr);
  EXPECT_EQ(scroller->GetOverview(), nullptr);
  EXPECT_NO_THROW(scroller->ScrollBy(VPoint{5000, 0}, true));
  EXPECT_NO_THROW(scroller->SetFrame(scroller->GetFrame(), true));
  EXPECT_EQ(editor->GetNamePane()->GetScroller(true)->GetTranslation().v, 5000);
  EXPECT_NO_THROW(document->GetMainWindow()->UpdateNow());
  SequenceEditorLayout layout;
  editor->CaptureLayout(layout);
  EXPECT_FALSE(layout.Pane(EditorPane::kOverview).present);
  EXPECT_NO_THROW(editor->ApplyLayout(layout));
  EXPECT_THROW(editor->ToggleOverview(), std::logic_error);
}

// A window scrolled to its end and then grown (by a drag of its edge, or maximised) shows the
// columns beside the rows they name: every column keeps the residue pane's scroll position, also
// when scrolled on from there, and the last line is labelled with its own first position.
TEST_F(SequenceEditor, AGrownWindowKeepsTheColumnsBesideTheirRows) {
  struct Case {
    VPoint from, to;
  };
  for (const Case& c : {Case{{500, 800}, {760, 1000}}, Case{{500, 800}, {1000, 1280}}, Case{{400, 600}, {420, 600}}}) {
    SCOPED_TRACE(std::to_string(c.to.v) + "x" + std::to_string(c.to.h));
    TSequenceDocument* document = NewWindowDocument("grown");
    AddSequence(*document, "pBR322", std::string(4361, 'A'));
    document->SequencesAdded();
    TWindow* window = document->GetMainWindow();
    TSequenceDocumentView* editor = EditorOf(document);
    TScroller* scroller = editor->GetResiduePane()->GetScroller(true);
    TDispatcher::Get()->WindowResized(window, c.from);
    scroller->ScrollTo(scroller->GetScrollLimit(), true);
    TDispatcher::Get()->WindowResized(window, c.to);
    window->UpdateNow();
    auto expectInStep = [&](const char* when) {
      SCOPED_TRACE(when);
      for (TSequenceCorridorView* column : {editor->GetIndexPane(), editor->GetNamePane(), editor->GetNumberPane()}) {
        EXPECT_EQ(column->GetScroller(true)->GetTranslation().v, scroller->GetTranslation().v);
        VRect shown, rows;
        ASSERT_TRUE(column->GetVisibleRect(shown));
        ASSERT_TRUE(editor->GetResiduePane()->GetVisibleRect(rows));
        EXPECT_EQ(shown.top, rows.top);
      }
    };
    expectInStep("grown");
    const CorridorGeometry g = editor->GetResiduePane()->GetGeometry();
    EXPECT_EQ(scroller->GetTranslation().v, scroller->GetScrollLimit().v) << "still at the end";
    VRect numbers;
    ASSERT_TRUE(editor->GetNumberPane()->GetVisibleRect(numbers));
    const VRect lastRow = g.RowRect(g.lineCount, 1);
    EXPECT_TRUE(lastRow.top >= numbers.top && lastRow.bottom <= numbers.bottom) << "the last line's number is in view";
    scroller->ScrollBy(VPoint{-3 * g.lineHeight, 0}, true);
    expectInStep("scrolled back");
  }
}

// Home, End, Page Up and Page Down typed in the window scroll the panes together, also with Ctrl
// (Ctrl+Home to the top, as in other programs), whichever pane has the keyboard.
TEST_F(SequenceEditor, TheNavigationKeysScrollThePanes) {
  TSequenceDocument* document = NewWindowDocument("keys");
  AddSequence(*document, "genome", std::string(400000, 'G'));
  document->SequencesAdded();
  TWindow* window = document->GetMainWindow();
  window->Select();
  qttest::Settle();
  TSequenceDocumentView* editor = EditorOf(document);
  TScroller* scroller = editor->GetResiduePane()->GetScroller(true);
  const int32_t page = scroller->GetSize().v;
  ASSERT_GT(scroller->GetScrollLimit().v, 3 * page);
  auto at = [&] { return scroller->GetTranslation().v; };
  qttest::Key(window, "PageDown");
  const int32_t down = at();
  EXPECT_GT(down, page / 2);
  EXPECT_LE(down, page);
  qttest::Key(window, "PageDown");
  EXPECT_EQ(at(), 2 * down);
  EXPECT_EQ(editor->GetNamePane()->GetScroller(true)->GetTranslation().v, at()) << "the columns follow";
  qttest::Key(window, "PageUp");
  EXPECT_EQ(at(), down);
  qttest::Key(window, "End");
  EXPECT_EQ(at(), scroller->GetScrollLimit().v);
  qttest::Key(window, "Home");
  EXPECT_EQ(at(), 0);
  qttest::Key(window, "End", cmdKey);
  EXPECT_EQ(at(), scroller->GetScrollLimit().v);
  qttest::Key(window, "Home", cmdKey);
  EXPECT_EQ(at(), 0);
}

// ---- Golden images (drawn with the test font) ----

class SequenceEditorImages : public SequenceEditor {
 protected:
  void SetUp() override {
    SequenceEditor::SetUp();
    fFonts = MakeFontFileBackend(DataPath("fonts/DejaVuSans.ttf").string());
    ASSERT_NE(fFonts, nullptr);
    fSavedFonts = GetFontBackend();
    SetFontBackend(fFonts.get());
  }
  void TearDown() override {
    SequenceEditor::TearDown();
    SetFontBackend(fSavedFonts);
  }
  // An alignment of four sequences, the third selected, with its consensus.
  TSequenceDocument* Alignment() {
    TSequenceDocument* document = NewWindowDocument("alignment");
    AddSequence(*document, "Human mito", "ATGCCCCTCATTTACATAAACCTACTAACAATAGCCTTTCTACTACTTAAGAGCAACGGTC");
    AddSequence(*document, "Chimp mito", "ATGCCCCTCATTTACATAAACCTGCTGACAGTAGCCTTTCTACTGCTTAAGAGCAACGGTC");
    AddSequence(*document, "Gorilla mito with a long name", "ATGCCCCTCATCTACATAAACCTACTAACAATAGCCTTCTTAC--CTCAAAAGCAACAGTC");
    AddSequence(*document, "Orang", "ATGCCCCTCATCTATATAAACCTACTAACAATAGCT");
    document->GetSequenceFormat()->ComputeMetrics();
    document->RelayoutWindows();
    document->GetMainWindow()->Resize(VPoint{300, 760}, false);
    TSequenceDocumentView* editor = EditorOf(document);
    editor->SetSequenceSelected(3, true, false);
    return document;
  }
  static CPixelImage PictureOf(TView* pane, const VRect& area) {
    auto* view = dynamic_cast<TDocumentView*>(pane);
    PicHandle picture = view->MakePictureOfArea(area);
    CPixelImage image = RenderPictureImage(picture);
    KillPicture(picture);
    return image;
  }
  // Compared with tests/data/sequence_editor/<name>.png; QUILLON_UPDATE_GOLDENS writes it anew.
  static void ExpectLooksAsBefore(const CPixelImage& image, const std::string& name) {
    ExpectMatchesGoldenImage(image, "sequence_editor/" + name + ".png");
  }

  std::unique_ptr<MFontBackend> fFonts;
  MFontBackend* fSavedFonts = nullptr;
};

TEST_F(SequenceEditorImages, TheResiduePaneShowsShadingBoxesBackgroundsAndTheSelection) {
  TSequenceDocument* document = Alignment();
  TSequenceDocumentView* editor = EditorOf(document);
  AdornmentSettings settings = document->GetAlignmentInfo()->adornment;
  settings.flags = kAdornGreyIdentical | kAdornBoxDifferent | kAdornColourDifferent;
  editor->SetAdornment(settings);
  editor->ToggleScoreRow();
  editor->SetSequenceSelected(3, true, false);
  TSequenceCodonView* residues = editor->GetResiduePane();
  ExpectLooksAsBefore(PictureOf(residues, residues->GetExtent()), "residues-adorned");
  // The substitute characters and inverted cells.
  settings.flags = kAdornSubstituteIdentical | kAdornInverseDifferent;
  editor->SetAdornment(settings);
  ExpectLooksAsBefore(PictureOf(residues, residues->GetExtent()), "residues-substituted");
}

TEST_F(SequenceEditorImages, TheSidePanesAndTheRulerShowNamesNumbersMarksAndTicks) {
  TSequenceDocument* document = Alignment();
  TSequenceTree& tree = document->GetTree();
  tree.Indent(2);  // "Chimp" under "Human"
  tree.SequenceAt(4)->SetFirstNumber(-5);
  TSequenceDocumentView* editor = EditorOf(document);
  document->GetSequenceFormat()->rulerColor = RGBColor{0, 0, 0xC000};
  document->GetSequenceFormat()->numberJustification = 3;
  editor->RelayoutPanes();
  for (TView* pane : {static_cast<TView*>(editor->GetIndexPane()), static_cast<TView*>(editor->GetNamePane()),
                      static_cast<TView*>(editor->GetNumberPane())}) {
    EXPECT_EQ(pane->GetSize().v, editor->GetResiduePane()->GetSize().v);
  }
  const std::string names[] = {"index", "names", "numbers"};
  int k = 0;
  for (TView* pane : {static_cast<TView*>(editor->GetIndexPane()), static_cast<TView*>(editor->GetNamePane()),
                      static_cast<TView*>(editor->GetNumberPane())})
    ExpectLooksAsBefore(PictureOf(pane, pane->GetExtent()), "side-" + names[k++]);
  ExpectLooksAsBefore(PictureOf(editor->GetRuler(), editor->GetRuler()->GetExtent()), "ruler");
  TSequenceOverView* overview = editor->GetOverview();
  tree.SequenceAt(2)->SetDirection(false);
  ExpectLooksAsBefore(PictureOf(overview, overview->GetExtent()), "overview");
}

// The ruler's numbers are drawn whole inside the ruler whatever the font's size: the last of a
// line, wider than the cell it stands on, as well as the others.
TEST_F(SequenceEditorImages, TheRulersNumbersAreDrawnWholeInsideIt) {
  TSequenceDocumentView* editor = EditorOf(Alignment());
  TSequenceFormat& format = *editor->GetFormat();
  // Each number drawn, with where it starts and ends; and the picture's frame.
  struct Number {
    std::string text;
    int32_t left, right;
  };
  class CNumbers : public MPictureVisitor {
   public:
    void Begin(const Rect& r, Fixed, Fixed) override { frame = r; }
    void DrawText(const CPictureState& s, Point pen, const std::string& text) override {
      CPortSaver port(GetWorkPort());
      TextFont(s.txFont);
      TextSize(s.txSize);
      TextFace(StyleParameter(s.txFace));
      numbers.push_back({text, pen.h, pen.h + StringWidth(text)});
    }
    Rect frame{};
    std::vector<Number> numbers;
  };
  struct Case {
    int32_t perLine;
    int16_t size, grouping;
  };
  for (const Case& c : {Case{100, 24, 0}, Case{100, 9, 0}, Case{60, 18, 1}}) {
    SCOPED_TRACE(c.size);
    format.residuesPerLine = c.perLine;
    format.groupSize = 10;
    format.grouping = c.grouping;
    format.size = c.size;
    format.ComputeMetrics();
    editor->RelayoutPanes();
    TSequenceRulerView* ruler = editor->GetRuler();
    // The ruler drawn as it draws itself on screen, recorded: its numbers as text, in place.
    FocusSaver focus;
    ASSERT_TRUE(ruler->Focus());
    const Rect extent = ruler->ViewToQDRect(ruler->GetExtent());
    PicHandle picture = OpenPicture(&extent);
    ruler->Draw(ruler->GetExtent());
    ClosePicture();
    CNumbers drawn;
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), drawn);
    KillPicture(picture);
    ASSERT_EQ(drawn.numbers.size(), size_t(c.perLine / 10));
    EXPECT_EQ(drawn.numbers.back().text, std::to_string(c.perLine));
    for (const Number& n : drawn.numbers) {
      SCOPED_TRACE(n.text);
      EXPECT_GE(n.left, drawn.frame.left);
      EXPECT_LE(n.right, drawn.frame.right);
    }
  }
}

// ---- A whole chromosome ----

// A 100 Mb sequence scrolled from its first line to its last: every screen is drawn from the
// residues of its own lines, read through the sequence's cache window, so the process does not
// grow with the sequence.
TEST_F(SequenceEditor, AHundredMegabaseSequenceScrollsEndToEndInBoundedMemory) {
  constexpr int32_t kLength = 100 * 1000 * 1000;
  TSequenceDocument* document = NewWindowDocument("chromosome");
  TSequence* sequence = document->GetTree().AddNewSequence(0, "chr", kTreeNewEntryFlags, 0);
  {
    std::string chunk(1 << 20, 'A');
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = "ACGT"[(i * 7 + i / 13) % 4];
    for (int32_t at = 0; at < kLength; at += int32_t(chunk.size())) {
      const int32_t n = std::min<int32_t>(int32_t(chunk.size()), kLength - at);
      sequence->InsertResidues(at, chunk.data(), n);
    }
  }
  document->SequencesAdded();
  ASSERT_EQ(sequence->GetLength(0), kLength);
  TSequenceDocumentView* editor = EditorOf(document);
  TSequenceCodonView* residues = editor->GetResiduePane();
  TScroller* scroller = residues->GetScroller(true);
  TWindow* window = document->GetMainWindow();
  const CorridorGeometry g = residues->GetGeometry();
  EXPECT_EQ(g.lineCount, kLength / 50);
  EXPECT_EQ(residues->GetSize().v, g.ContentHeight());
  window->UpdateNow();
  ResetPeakMemory();
  const long before = PeakMemoryKB();
  constexpr int kSteps = 400;
  for (int step = 0; step <= kSteps; ++step) {
    scroller->ScrollTo(VPoint{int32_t(int64_t(scroller->GetScrollLimit().v) * step / kSteps), 0}, true);
    window->UpdateNow();
  }
  // At the end the last line is in view, with the number of its first residue beside it.
  const ResidueSpan shown = residues->GetVisibleResidueRange();
  EXPECT_LE(shown.start, kLength - 1);
  EXPECT_GE(shown.end, kLength);
  EXPECT_EQ(editor->GetNamePane()->GetScroller(true)->GetTranslation().v, scroller->GetTranslation().v);
  EXPECT_LE(sequence->GetWindowSize(), size_t(1) << 20);
  if (kMemoryIsMeasured) {
    EXPECT_LT(PeakMemoryKB() - before, 16 * 1024) << "KB grown while scrolling through 100 Mb";
  }
}

}  // namespace
