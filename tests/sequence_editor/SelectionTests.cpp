// Selecting sequences in the editor's window with the mouse (Qt, headless): plain clicks,
// Shift-clicks, Command-clicks and drags in the name column as a table of cases, Select All,
// dragging selected sequences within the window and into another document (undone and redone in
// both), the row dragger's copy (which keeps the editor's computed rows), the outline commands,
// and the text selection put back into a shorter sequence.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "platform/core/Exceptions.h"
#include "platform/files/Files.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SequenceSelection.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SidePanes.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"

using namespace quillon::test;

namespace {

std::string SelectedNames(TSequenceTree& tree) {
  std::string out;
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if (TreeFilterMatches(tree.Flags(i), kFilterShownAndSelected)) out += tree.SequenceAt(i)->GetName();
  return out;
}

std::string Names(TSequenceTree& tree) {
  std::string out;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) out += tree.SequenceAt(i)->GetName();
  return out;
}

class Selection : public SequenceWindowTest {
 protected:
  // Sequences of ten residues, one for each letter of the names.
  TSequenceDocument* NewWindowDocument(const std::string& title, const std::string& names) {
    std::vector<std::pair<std::string, std::string>> sequences;
    for (char name : names) sequences.emplace_back(std::string(1, name), "ACGTACGTAC");
    return NewDNAWindow(title, sequences);
  }
  static TSequenceDocumentView* Editor(TSequenceDocument* document) { return EditorIn(document); }
  // The middle of a row of the name column, in window coordinates.
  static VPoint RowPoint(TSequenceDocument* document, int32_t row, int32_t h = 20) {
    TSequenceCorridorView* names = Editor(document)->GetNamePane();
    const VRect r = names->GetGeometry().RowRect(1, row);
    VPoint p{(r.top + r.bottom) / 2, h};
    names->LocalToWindow(p);
    return p;
  }
  void SelectOnly(TSequenceDocument* document, const std::string& names) {
    TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      Editor(document)->SetSequenceSelected(i, names.find(tree.SequenceAt(i)->GetName()) != std::string::npos, true);
  }
  // Documents "abc" and "xy" in windows one above the other; row b dragged from the first and
  // released over row 2 of the second.
  std::pair<TSequenceDocument*, TSequenceDocument*> DragRowBIntoAnotherDocument() {
    TSequenceDocument* from = NewWindowDocument("From", "abc");
    TSequenceDocument* to = NewWindowDocument("To", "xy");
    from->GetMainWindow()->SetScreenLocation(VPoint{40, 20});
    to->GetMainWindow()->SetScreenLocation(VPoint{40, 820});
    from->GetMainWindow()->Select();
    qttest::Settle();
    SelectOnly(from, "b");
    // The release over row 2 of the other window, given in the source window's coordinates.
    VPoint target = RowPoint(to, 2);
    target.h += 800;
    target.v += 3;
    qttest::Drag(from->GetMainWindow(), RowPoint(from, 2), target, 8);
    qttest::Settle();
    return {from, to};
  }
};

TEST_F(Selection, ClicksAndDragsInTheNameColumnSelectSequences) {
  struct Case {
    const char* what;
    std::string before;
    int32_t row;     // where the press comes
    int32_t toRow;   // where the release comes (a drag when it differs)
    uint16_t modifiers;
    std::string after;
  };
  const std::vector<Case> cases = {
      {"plain click on an unselected row", "ab", 3, 3, 0, "c"},
      {"plain click on a selected row changes nothing", "abc", 2, 2, 0, "abc"},
      {"shift-click below the selection", "b", 4, 4, shiftKey, "bcd"},
      {"shift-click above the selection", "cd", 1, 1, shiftKey, "abcd"},
      {"command-click toggles a selected row off", "ab", 2, 2, cmdKey, "a"},
      {"command-click toggles a row on", "a", 4, 4, cmdKey, "ad"},
      {"plain drag follows the mouse", "", 1, 3, 0, "c"},
      {"shift drag selects the range", "", 1, 3, shiftKey, "abc"},
  };
  TSequenceDocument* document = NewWindowDocument("Clicks", "abcde");
  TWindow* window = document->GetMainWindow();
  int32_t h = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelectOnly(document, c.before);
    // Each case presses somewhere else, so that no two presses make a double click.
    h += 10;
    if (c.row == c.toRow) qttest::Click(window, RowPoint(document, c.row, h), c.modifiers);
    else qttest::Drag(window, RowPoint(document, c.row, h), RowPoint(document, c.toRow, h), 4, c.modifiers);
    qttest::Settle();
    EXPECT_EQ(SelectedNames(document->GetTree()), c.after);
  }
}

TEST_F(Selection, SelectAllSelectsShownEntriesOnly) {
  TSequenceDocument* document = NewWindowDocument("All", "abcd");
  TSequenceTree& tree = document->GetTree();
  tree.Indent(3);
  tree.Collapse(2);  // c hidden under b
  Editor(document)->RelayoutPanes();
  ASSERT_TRUE(Editor(document)->HandleMenuCommand(kSelectAllCommand));
  EXPECT_EQ(SelectedNames(tree), "abd");
  EXPECT_EQ(tree.Flags(3) & kTreeSelected, 0);
}

TEST_F(Selection, DraggingSelectedRowsMovesThemWithinTheWindow) {
  TSequenceDocument* document = NewWindowDocument("Move", "abcde");
  TWindow* window = document->GetMainWindow();
  SelectOnly(document, "ab");
  // Into the lower half of row 4: after d.
  VPoint to = RowPoint(document, 4);
  to.v += 3;
  qttest::Drag(window, RowPoint(document, 1), to, 6);
  qttest::Settle();
  EXPECT_EQ(Names(document->GetTree()), "cdabe");
  EXPECT_EQ(SelectedNames(document->GetTree()), "ab");
  fApp->UndoLastCommand();
  EXPECT_EQ(Names(document->GetTree()), "abcde");
}

TEST_F(Selection, DraggingSelectedRowsIntoAnotherDocumentMovesThemAndUndoAndRedoActInBoth) {
  auto [from, to] = DragRowBIntoAnotherDocument();
  EXPECT_EQ(Names(to->GetTree()), "xyb");
  EXPECT_EQ(ResiduesOf(*to->GetTree().SequenceAt(3)), "ACGTACGTAC");
  EXPECT_EQ(Names(from->GetTree()), "ac");
  // The move is one command: undo and redo act in both documents, and each counts the change.
  auto state = [&] {
    return Names(from->GetTree()) + "|" + Names(to->GetTree()) + "|" + std::to_string(from->GetChangeCount()) + " " +
           std::to_string(to->GetChangeCount());
  };
  EXPECT_EQ(state(), "ac|xyb|1 1");
  // The Edit menu names the command it takes back and does again.
  fApp->SetUpMenus();
  EXPECT_EQ(GetMenuCommandText(cUndo), "Undo Drop");
  fApp->UndoLastCommand();
  EXPECT_EQ(state(), "abc|xy|0 0");
  fApp->SetUpMenus();
  EXPECT_EQ(GetMenuCommandText(cRedo), "Redo Drop");
  fApp->RedoLastCommand();
  EXPECT_EQ(state(), "ac|xyb|1 1");
}

// The history lets go of a move between documents in both of them: the source, saved after the
// move and then given its rows back by Undo, differs from its file, and still reads changed after
// the next command ends the move (counting on from the undone move would come back to 0 while the
// file lacks the rows).
TEST_F(Selection, ASourceSavedAfterAMoveIntoAnotherDocumentAndUndoneReadsChangedAfterTheNextCommand) {
  auto [from, to] = DragRowBIntoAnotherDocument();
  ASSERT_EQ(Names(from->GetTree()) + "|" + Names(to->GetTree()), "ac|xyb");
  const std::filesystem::path path = Dir() / "from.nuc";
  from->SaveAs(SpecFromPath(path));
  fApp->UndoLastCommand();
  ASSERT_EQ(Names(from->GetTree()) + "|" + Names(to->GetTree()), "abc|xy");
  // Another command in the source: Reverse Complement of its first row.
  SelectOnly(from, "a");
  TDispatcher::Get()->PostCommand(new TSequenceManipulateCommand(Editor(from)));
  qttest::Settle();
  EXPECT_EQ(Names(OpenDocument(path, kDNASequenceDocument)->GetTree()), "ac");
  EXPECT_TRUE(from->IsChanged()) << "the source reads as its file, which lacks row b";
}

TEST_F(Selection, TheRowDraggersCopyLeavesTheEditorsComputedRowsInPlace) {
  TSequenceDocument* document = NewWindowDocument("Copy", "abc");
  TSequenceDocumentView* editor = Editor(document);
  editor->ToggleConsensusRow();  // the consensus row is made, shown and selected
  TSequenceTree& tree = document->GetTree();
  editor->SetSequenceSelected(2, true, false);  // and a
  ASSERT_EQ(SelectedNames(tree), "Consensusa");
  TSequence* consensus = editor->GetConsensusSequence();
  TSequenceCorridorView* names = editor->GetNamePane();
  const VRect lastRow = names->GetGeometry().RowRect(1, 4);
  auto* dragger = new TSequenceDragger(editor, names, VPoint{lastRow.bottom - 1, 10}, true);
  EXPECT_EQ(dragger->GetMovedTree()->GetCount(), 1);  // the copy of a only
  dragger->DoPerform();
  EXPECT_EQ(Names(tree), "Consensusabca");
  EXPECT_EQ(tree.IndexOf(consensus), 1);
  EXPECT_EQ(editor->GetConsensusSequence(), consensus);
  dragger->DoUndo();
  EXPECT_EQ(Names(tree), "Consensusabc");
  delete dragger;  // the undone copy goes with it
}

// The row dragger's move and copy are named for Undo and Redo as a drag of rows within the window
// is: a move, and a copy dropped. (They named no command.)
TEST_F(Selection, TheRowDraggerIsNamedForUndoAsAMoveOrADrop) {
  struct Case {
    bool copying;
    const char* after;  // the rows once a is dragged below the last
    const char* name;
  };
  for (const Case& c : {Case{false, "bca", "Move"}, Case{true, "abca", "Drop"}}) {
    SCOPED_TRACE(c.name);
    TSequenceDocument* document = NewWindowDocument(c.name, "abc");
    TSequenceDocumentView* editor = Editor(document);
    TSequenceTree& tree = document->GetTree();
    SelectOnly(document, "a");
    TSequenceCorridorView* names = editor->GetNamePane();
    const VRect lastRow = names->GetGeometry().RowRect(1, 3);
    fApp->PerformCommand(new TSequenceDragger(editor, names, VPoint{lastRow.bottom - 1, 10}, c.copying));
    EXPECT_EQ(Names(tree), c.after);
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cUndo), std::string("Undo ") + c.name);
    fApp->UndoLastCommand();
    EXPECT_EQ(Names(tree), "abc");
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cRedo), std::string("Redo ") + c.name);
    fApp->RedoLastCommand();
    EXPECT_EQ(Names(tree), c.after);
  }
}

TEST_F(Selection, OutlineCommandsSelectTheMovedSubtrees) {
  TSequenceDocument* document = NewWindowDocument("Outline", "abcd");
  TSequenceDocumentView* editor = Editor(document);
  TSequenceTree& tree = document->GetTree();
  SelectOnly(document, "c");
  editor->IndentSelection();
  EXPECT_EQ(tree.Depth(3), 1);
  editor->SelectSubtree(2, true, true);
  EXPECT_EQ(SelectedNames(tree), "bc");
  editor->CollapseAll(true);
  EXPECT_EQ(tree.Flags(3) & kTreeShown, 0);
  editor->ExpandAll(true);
  EXPECT_NE(tree.Flags(3) & kTreeShown, 0);
  SelectOnly(document, "c");
  editor->OutdentSelection();
  EXPECT_EQ(tree.Depth(3), 0);
}

TEST(TextSelection, BothEndsComeBackInsideAShorterSequence) {
  struct Case {
    SavedTextSelection saved;
    int32_t length;
    int32_t start, end;
  };
  for (const Case& c : std::vector<Case>{{{1, 2, 5}, 10, 2, 5}, {{1, 2, 15}, 10, 2, 10},
                                         {{1, 12, 15}, 10, 10, 10}, {{1, 8, 3}, 10, 8, 8}}) {
    const SavedTextSelection clamped = ClampTextSelection(c.saved, c.length);
    EXPECT_EQ(clamped.start, c.start);
    EXPECT_EQ(clamped.end, c.end);
  }
}

// Dragging the splitter bars: the name column's bar takes the column and its header along, never
// below 4 pixels; the overview's bar resizes the strip. The cursor over a bar shows its way.
TEST_F(Selection, DraggingASplitterBarResizesThePanesBeforeIt) {
  TSequenceDocument* document = NewWindowDocument("Splitters", "abcd");
  TSequenceDocumentView* editor = Editor(document);
  TWindow* window = document->GetMainWindow();
  TView* names = editor->ContainerOf(editor->GetNamePane());
  TView* header = editor->ContainerOf(editor->GetNameHeader());
  TView* residues = editor->ContainerOf(editor->GetResiduePane());
  TView* overview = editor->ContainerOf(editor->GetOverview());
  ASSERT_TRUE(names != nullptr && header != nullptr && residues != nullptr && overview != nullptr);
  // A point on the bar right of a pane's container (or below it), in editor coordinates.
  auto rightOf = [&](TView* c) { return VPoint{c->GetFrame().top + 40, c->GetFrame().right + 1}; };
  auto below = [&](TView* c) { return VPoint{c->GetFrame().bottom + 1, c->GetFrame().left + 60}; };
  auto inWindow = [&](VPoint p) {
    editor->LocalToWindow(p);
    return p;
  };
  EXPECT_EQ(editor->GetCursorId(rightOf(names)), 1002);
  EXPECT_EQ(editor->GetCursorId(below(overview)), 1001);

  struct Case {
    const char* what;
    int32_t by;         // how far the bar is dragged
    int32_t widthAfter; // -1: the width before plus by
  };
  for (const Case& c : std::vector<Case>{{"wider", 30, -1}, {"narrower", -12, -1}, {"never below 4", -1000, 4}}) {
    const int32_t before = names->GetFrame().Width();
    const int32_t residuesLeft = residues->GetFrame().left;
    const VPoint from = inWindow(rightOf(names));
    qttest::Drag(window, from, VPoint{from.v, from.h + c.by}, 6);
    qttest::Settle();
    const int32_t expected = c.widthAfter >= 0 ? c.widthAfter : before + c.by;
    EXPECT_EQ(names->GetFrame().Width(), expected) << c.what;
    EXPECT_EQ(header->GetFrame().Width(), expected) << c.what;
    // The panes right of the bar follow it.
    EXPECT_EQ(residues->GetFrame().left, residuesLeft + expected - before) << c.what;
  }

  const int32_t height = overview->GetFrame().Height();
  const VPoint from = inWindow(below(overview));
  qttest::Drag(window, from, VPoint{from.v + 25, from.h}, 6);
  qttest::Settle();
  EXPECT_EQ(overview->GetFrame().Height(), height + 25);
  EXPECT_GT(editor->ContainerOf(editor->GetRuler())->GetFrame().top, overview->GetFrame().bottom);
}

}  // namespace
