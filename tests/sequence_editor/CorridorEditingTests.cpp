// Residue selections in the residue pane, made with the mouse in the window (Qt, headless): blocks
// dragged with Option in any direction, column ranges dragged with Command and extended with
// Shift, and what cut, copy and clear do with them, undone to exactly the residues and style runs
// each sequence had.
#include <gtest/gtest.h>

#include <string>

#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Events.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/CorridorEditing.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/TestClock.h"
#include "ui/PictView.h"

using namespace quillon::test;

namespace {

// Drives the residue pane of a real document window with simulated drags, clicks, keys and menu
// commands, then reads back the pane's selection, the tree and the clipboard. Each test starts
// from the same three sequences of 50, 15 and 25 residues, so a column range can run past the end
// of the shorter ones. Mouse positions come from the pane's own layout, which is why the setup
// relays out the panes and brings the window forward before a test asks for a point. Edits are
// checked by comparing text snapshots of the whole tree taken before and after them.
class Corridor : public SequenceWindowTest {
 protected:
  void SetUp() override {
    SequenceWindowTest::SetUp();
    fDocument = RequireCast<TSequenceDocument>(fApp->NewDocumentWithTitle(kNewDNACommand, "Align"));
    AddSequence(*fDocument, "long", std::string(40, 'A') + "CCCCCGGGGG");
    AddSequence(*fDocument, "short", "TTTTTTTTTTTTTTT");  // 15 residues
    AddSequence(*fDocument, "mid", std::string(25, 'G'));
    TSequence* s = fDocument->GetTree().SequenceAt(1);
    s->SetStoredSelection(10, 20);
    // The format acts on the stored selection, so the selection is set first and collapsed
    // afterwards. The extra style run covers residues 10 to 20 of the long sequence, inside the
    // range that the cut test removes, so its undo has a run to bring back.
    s->ApplySelectionFormat(true, 1, 1, false, RGBColor{});
    s->SetStoredSelection(0, 0);
    Editor()->RelayoutPanes();
    fDocument->GetMainWindow()->Select();
    qttest::Settle();
  }
  TSequenceDocumentView* Editor() {
    return RequireCast<TSequenceDocumentView>(fDocument->GetMainWindow()->FindSubView(kEditorViewID));
  }
  TSequenceCodonView* Pane() { return Editor()->GetResiduePane(); }
  // The left edge (or the middle) of a residue's cell, in window coordinates.
  VPoint At(int32_t treeIndex, int32_t residue, bool middle = false) {
    const VRect r = Pane()->GetResidueRect(treeIndex, residue);
    // VPoint takes the vertical coordinate first. One pixel in from the left edge stays in the
    // cell yet counts as the boundary before the residue, so a drag from residue 10 to residue 30
    // gives the span 10 to 30, with 30 itself left out.
    VPoint p{(r.top + r.bottom) / 2, middle ? (r.left + r.right) / 2 : r.left + 1};
    Pane()->LocalToWindow(p);
    return p;
  }
  // Puts residues and serialized style runs on one line per sequence, in tree order. Selections
  // are not part of the text, so tests compare them separately.
  std::string State() {
    std::string out;
    TSequenceTree& tree = fDocument->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      // A new stream for each sequence keeps the runs of earlier ones out of its line.
      CMemoryStream_AC runs;
      tree.SequenceAt(i)->WriteStyleRuns(runs);
      out += ResiduesOf(*tree.SequenceAt(i)) + "|" + runs.BytesAsString() + "\n";
    }
    return out;
  }
  void Menu(CommandNumber command) {
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }

  TSequenceDocument* fDocument = nullptr;
};

// Rows and residues have to be ordered independently: dragging up and right starts at row 2,
// residue 2 and ends at row 1, residue 6, so only the row numbers are swapped.
TEST_F(Corridor, ABlockDraggedInAnyDirectionIsStoredInOrderAndMarksItsSequences) {
  struct Case {
    const char* what;
    VPoint from, to;
  };
  const std::vector<Case> cases = {
      {"down and right", At(1, 2), At(2, 6)},
      {"up and left", At(2, 6), At(1, 2)},
      {"up and right", At(2, 2), At(1, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    qttest::Drag(fDocument->GetMainWindow(), c.from, c.to, 4, optionKey);
    const BlockSelection& block = Pane()->GetBlockSelection();
    EXPECT_EQ(block.firstIndex, 1);
    EXPECT_EQ(block.lastIndex, 2);
    EXPECT_EQ(block.first, 2);
    EXPECT_EQ(block.end, 6);
    TSequenceTree& tree = fDocument->GetTree();
    EXPECT_NE(tree.Flags(1) & kTreeResidueMarks, 0);
    EXPECT_NE(tree.Flags(2) & kTreeResidueMarks, 0);
    // Row 3 lies outside the block, so it must carry no residue mark.
    EXPECT_EQ(tree.Flags(3) & kTreeResidueMarks, 0);
    int32_t start = 0, end = 0;
    // The block is also stored as each marked sequence's own selection, here residues 2 to 6.
    tree.SequenceAt(2)->GetSelection(start, end);
    EXPECT_EQ(start, 2);
    EXPECT_EQ(end, 6);
  }
}

TEST_F(Corridor, CopyingABlockPutsAPictureAtTheOriginOnTheClipboard) {
  qttest::Drag(fDocument->GetMainWindow(), At(1, 0), At(3, 10), 4, optionKey);
  // Stops here if the drag made no block, since the copy would then not be a copy of a block.
  ASSERT_FALSE(Pane()->GetBlockSelection().Empty());
  Menu(kSequenceCopyCommand);
  auto* picture = dynamic_cast<TPictView*>(GetClipboardView());
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->GetFrame().top, 0);
  EXPECT_EQ(picture->GetFrame().left, 0);
}

TEST_F(Corridor, CuttingColumnsPastShorterSequencesIsUndoneExactly) {
  // Command-drag over residues 10 to 30 (the short sequence has 15, the middle one 25).
  qttest::Drag(fDocument->GetMainWindow(), At(1, 10), At(1, 30), 6, cmdKey);
  ASSERT_EQ(Pane()->GetColumnSelection(), (ResidueSpan{10, 30}));
  // Taken after the drag and before the cut, so it is the state that both undos must reach.
  const std::string before = State();
  Menu(kSequenceCutCommand);
  auto* clip = dynamic_cast<TSequenceClipView*>(GetClipboardView());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetTitle(), "Align (10:30)");
  // The short sequence has only residues 10 to 15 within the range, so five go to the clipboard
  // and ten stay. The long one loses 20 of its 40 A's.
  EXPECT_EQ(ResiduesOf(*clip->GetTree()->SequenceAt(2)), "TTTTT");
  TSequenceTree& tree = fDocument->GetTree();
  EXPECT_EQ(ResiduesOf(*tree.SequenceAt(1)), std::string(20, 'A') + "CCCCCGGGGG");
  EXPECT_EQ(ResiduesOf(*tree.SequenceAt(2)), std::string(10, 'T'));
  // The cut leaves an empty span at its start, and undo has to widen it to 10 to 30 again.
  EXPECT_EQ(Pane()->GetColumnSelection(), (ResidueSpan{10, 10}));
  const std::string after = State();
  fApp->UndoLastCommand();
  EXPECT_EQ(State(), before);
  EXPECT_EQ(Pane()->GetColumnSelection(), (ResidueSpan{10, 30}));
  fApp->RedoLastCommand();
  EXPECT_EQ(State(), after);
  // A second undo shows that redo left the command able to restore everything once more.
  fApp->UndoLastCommand();
  EXPECT_EQ(State(), before);
}

// The end nearer the click moves. At 25 the distances to 10 and 20 are 15 and 5, so 20 becomes 25;
// at 5 the distances to 10 and 25 are 5 and 20, so 10 becomes 5.
TEST_F(Corridor, ExtendingAColumnRangeKeepsTheFartherEnd) {
  qttest::Drag(fDocument->GetMainWindow(), At(1, 10), At(1, 20), 4, cmdKey);
  ASSERT_EQ(Pane()->GetColumnSelection(), (ResidueSpan{10, 20}));
  qttest::Click(fDocument->GetMainWindow(), At(1, 25), cmdKey | shiftKey);
  EXPECT_EQ(Pane()->GetColumnSelection(), (ResidueSpan{10, 25}));
  qttest::Click(fDocument->GetMainWindow(), At(1, 5), cmdKey | shiftKey);
  EXPECT_EQ(Pane()->GetColumnSelection(), (ResidueSpan{5, 25}));
}

TEST_F(Corridor, BackspaceClearsTheColumns) {
  qttest::Drag(fDocument->GetMainWindow(), At(1, 0), At(1, 5), 4, cmdKey);
  qttest::Key(fDocument->GetMainWindow(), "Backspace");
  // Five of the short sequence's 15 residues are gone, although the drag ran along row 1 only:
  // columns cut through every row.
  EXPECT_EQ(ResiduesOf(*fDocument->GetTree().SequenceAt(2)), std::string(10, 'T'));
}


// The block's outline moves one pattern on at each idle step (what is drawn on the clock let
// move), and after eight steps it is drawn as it was; a pane without a block takes no idle time.
TEST_F(Corridor, TheBlocksOutlineMarchesThroughItsEightPatterns) {
  const ClockDrawingMoving moving;
  TSequenceCodonView* pane = Pane();
  TWindow* window = fDocument->GetMainWindow();
  EXPECT_EQ(pane->GetIdleFreq(), kMaxIdleTime);
  pane->SetBlockSelection(BlockSelection{1, 2, 2, 7}, true);
  EXPECT_LT(pane->GetIdleFreq(), kMaxIdleTime);
  // The outline must be on screen before the first grab, or the later comparisons would be made
  // against a window without it.
  window->UpdateNow();
  qttest::Settle();
  int w0 = 0, h0 = 0;
  const std::vector<uint32_t> before = qttest::GrabWindow(window, w0, h0);
  const int32_t phase = pane->GetOutlinePhase();
  pane->DoIdle(idleContinue);
  // The phase wraps from 7 to 0, so the test works from whatever phase the pane starts at.
  EXPECT_EQ(pane->GetOutlinePhase(), (phase + 1) % 8);
  qttest::Settle();
  int w = 0, h = 0;
  EXPECT_NE(qttest::GrabWindow(window, w, h), before);
  // Counts from 1 because one idle step was already made; seven more complete the cycle of eight.
  for (int i = 1; i < 8; ++i) pane->DoIdle(idleContinue);
  qttest::Settle();
  EXPECT_EQ(pane->GetOutlinePhase(), phase);
  EXPECT_EQ(qttest::GrabWindow(window, w, h), before);
  // An empty block removes the outline, and the idle interval must return to its maximum.
  pane->SetBlockSelection(BlockSelection{}, true);
  EXPECT_EQ(pane->GetIdleFreq(), kMaxIdleTime);
}

}  // namespace
