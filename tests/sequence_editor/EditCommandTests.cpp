// The sequence editor's whole-sequence edit commands in document windows (Qt, headless): cut,
// copy, paste, clear, drop and move, each undone and redone to exactly the tree it started from
// (residues, gaps, style runs, flags, depths and order), the clipboard between two documents
// through the system clipboard, and the clip data of the sequence flavours.
#include <gtest/gtest.h>
#include <malloc.h>

#include <functional>
#include <string>
#include <vector>

#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"
#include "platform/framework/WorkProgress.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"

using namespace quillon::test;

namespace {

// One entry of a tree as the tests compare it.
struct EntryState {
  const TSequence* sequence;
  std::string name, residues, styleRuns;
  uint16_t flags;
  int16_t depth;
  bool operator==(const EntryState&) const = default;
};

std::vector<EntryState> Snapshot(TSequenceTree& tree) {
  std::vector<EntryState> out;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    TSequence* s = tree.SequenceAt(i);
    CMemoryStream_AC runs;
    s->WriteStyleRuns(runs);
    out.push_back({s, s->GetName(), ResiduesOf(*s), runs.BytesAsString(), tree.Flags(i), tree.Depth(i)});
  }
  return out;
}

std::string Names(TSequenceTree& tree) {
  std::string out;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) out += (i > 1 ? " " : "") + tree.SequenceAt(i)->GetName();
  return out;
}

std::string SelectedNames(TSequenceTree& tree) {
  std::string out;
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if (TreeFilterMatches(tree.Flags(i), kFilterShownAndSelected)) out += (out.empty() ? "" : " ") + tree.SequenceAt(i)->GetName();
  return out;
}

class EditCommands : public SequenceWindowTest {
 public:
  TSequenceDocument* NewWindowDocument(const std::string& title, int32_t kind = kDNASequenceDocument) {
    return RequireCast<TSequenceDocument>(
        fApp->NewDocumentWithTitle(kind == kDNASequenceDocument ? kNewDNACommand : kNewPeptideCommand, title));
  }
  static TSequenceDocumentView* EditorOf(TSequenceDocument* document) {
    return RequireCast<TSequenceDocumentView>(document->GetMainWindow()->FindSubView(kEditorViewID));
  }
  // A document of four sequences: one with gaps, one with a second style run, one a child.
  TSequenceDocument* Alignment(const std::string& title) {
    TSequenceDocument* document = NewWindowDocument(title);
    AddSequence(*document, "a", "ACGT-ACGT");
    TSequence* b = AddSequence(*document, "b", "ACGAAC--T");
    AddSequence(*document, "c", "TTG");
    AddSequence(*document, "d", "GGGCCC");
    b->SetStoredSelection(2, 5);
    b->ApplySelectionFormat(true, 1, 1, false, RGBColor{});
    b->SetStoredSelection(0, 0);
    TSequenceTree& tree = document->GetTree();
    tree.Indent(3);  // c under b
    EditorOf(document)->RelayoutPanes();
    return document;
  }
  void Select(TSequenceDocument* document, std::initializer_list<int32_t> indexes) {
    TSequenceDocumentView* editor = EditorOf(document);
    editor->DeselectAllSequences(false);
    for (int32_t i : indexes) editor->SetSequenceSelected(i, true, false);
  }
  void Run(TSequenceDocument* document, CommandNumber command) {
    EditorOf(document)->GetWindow()->Select();
    ASSERT_TRUE(EditorOf(document)->HandleMenuCommand(command));
    qttest::Settle();
  }
  void Undo() { fApp->UndoLastCommand(); }
  void Redo() { fApp->RedoLastCommand(); }
};

TEST_F(EditCommands, EachCommandIsUndoneAndRedoneToExactlyItsTrees) {
  using Step = std::function<void(EditCommands&, TSequenceDocument*)>;
  struct Case {
    const char* what;
    Step prepare;  // the selection (and the clipboard) the command starts from
    Step act;
    std::string namesAfter;
    const char* name;  // what the Edit menu's Undo and Redo call the command
  };
  const std::vector<Case> cases = {
      {"cut", [](EditCommands& t, TSequenceDocument* d) { t.Select(d, {2}); },
       [](EditCommands& t, TSequenceDocument* d) { t.Run(d, kSequenceCutCommand); }, "a c d", "Cut"},
      {"clear", [](EditCommands& t, TSequenceDocument* d) { t.Select(d, {1, 4}); },
       [](EditCommands& t, TSequenceDocument* d) { t.Run(d, kSequenceClearCommand); }, "b c", "Clear"},
      {"paste",
       [](EditCommands& t, TSequenceDocument* d) {
         t.Select(d, {4});
         t.Run(d, kSequenceCopyCommand);
         t.Select(d, {1});
       },
       [](EditCommands& t, TSequenceDocument* d) { t.Run(d, kSequencePasteCommand); }, "a d b c d", "Paste"},
      {"move", [](EditCommands& t, TSequenceDocument* d) { t.Select(d, {1}); },
       [](EditCommands&, TSequenceDocument* d) {
         TDispatcher::Get()->PostCommand(new TSequenceDragMoveCommand(EditorOf(d), 5));
         qttest::Settle();
       },
       "b c d a", "Move"},
      {"typing", [](EditCommands&, TSequenceDocument* d) { EditorOf(d)->RestoreTextSelection(SavedTextSelection{2, 1, 1}, true); },
       [](EditCommands&, TSequenceDocument* d) {
         qttest::Type(d->GetMainWindow(), "TT");
         qttest::Settle();
       },
       "a b c d", "Typing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSequenceDocument* document = Alignment(c.what);
    TSequenceTree& tree = document->GetTree();
    c.prepare(*this, document);
    const std::vector<EntryState> before = Snapshot(tree);
    c.act(*this, document);
    EXPECT_EQ(Names(tree), c.namesAfter);
    const std::vector<EntryState> after = Snapshot(tree);
    EXPECT_NE(after, before);
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cUndo), std::string("Undo ") + c.name);
    Undo();
    EXPECT_EQ(Snapshot(tree), before);
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cRedo), std::string("Redo ") + c.name);
    Redo();
    EXPECT_EQ(Snapshot(tree), after);
    Undo();
    EXPECT_EQ(Snapshot(tree), before);
  }
}

// A row indented under a collapsed one stays shown and selected: with its parent selected too,
// the commands on the selection take it once, with the parent. (Clear, Cut and the Delete key took
// it twice, and the command freed it twice when the next one let it go; a move put it into the
// tree twice.)
TEST_F(EditCommands, ARowUnderASelectedCollapsedRowIsTakenOnce) {
  using Step = std::function<void(EditCommands&, TSequenceDocument*)>;
  struct Case {
    const char* what;
    Step act;
    std::string namesAfter;
  };
  const std::vector<Case> cases = {
      {"clear", [](EditCommands& t, TSequenceDocument* d) { t.Run(d, kSequenceClearCommand); }, "a d"},
      {"cut", [](EditCommands& t, TSequenceDocument* d) { t.Run(d, kSequenceCutCommand); }, "a d"},
      {"delete key",
       [](EditCommands&, TSequenceDocument* d) {
         qttest::Key(d->GetMainWindow(), "Backspace");
         qttest::Settle();
       },
       "a d"},
      {"copy and paste",
       [](EditCommands& t, TSequenceDocument* d) {
         t.Run(d, kSequenceCopyCommand);
         t.Select(d, {4});
         t.Run(d, kSequencePasteCommand);
       },
       "a b c d b c"},
      {"move",
       [](EditCommands&, TSequenceDocument* d) {
         TDispatcher::Get()->PostCommand(new TSequenceDragMoveCommand(EditorOf(d), 5));
         qttest::Settle();
       },
       "a d b c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSequenceDocument* document = NewWindowDocument(c.what);
    for (const char* name : {"a", "b", "c", "d"}) AddSequence(*document, name, "ACGT");
    TSequenceDocumentView* editor = EditorOf(document);
    editor->RelayoutPanes();
    editor->CollapseAll(false);
    Select(document, {3});
    Run(document, kIndentCommand);
    Select(document, {2, 3});
    TSequenceTree& tree = document->GetTree();
    ASSERT_EQ(tree.Depth(3), 1);
    ASSERT_EQ(SelectedNames(tree), "b c");
    ClearLastAlert();
    c.act(*this, document);
    EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
    EXPECT_EQ(Names(tree), c.namesAfter);
    Undo();
    EXPECT_EQ(Names(tree), "a b c d");
    EXPECT_EQ(tree.Depth(3), 1);
    Redo();
    EXPECT_EQ(Names(tree), c.namesAfter);
    // The next command lets this one go (freeing the rows it took away), then the document goes.
    Select(document, {1});
    Run(document, kSequenceCopyCommand);
    Run(document, kSequenceClearCommand);
    document->Close(true);
    qttest::Settle();
  }
}

TEST_F(EditCommands, CutKeepsTheComputedRowsAndUndoSelectsTheCutSequences) {
  TSequenceDocument* document = Alignment("Rows");
  TSequenceDocumentView* editor = EditorOf(document);
  editor->ToggleConsensusRow();
  TSequenceTree& tree = document->GetTree();
  ASSERT_EQ(Names(tree).substr(0, 9), "Consensus");
  editor->SelectAllSequences(false);
  ClearLastAlert();
  Run(document, kSequenceCutCommand);
  EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
  EXPECT_EQ(Names(tree), "Consensus");
  Undo();
  EXPECT_EQ(Names(tree), "Consensus a b c d");
  EXPECT_EQ(SelectedNames(tree), "a b c d");
}

TEST_F(EditCommands, CopyAndPasteBetweenTwoDocumentsGoThroughTheSystemClipboard) {
  TSequenceDocument* from = Alignment("Genes");
  TSequenceDocument* to = NewWindowDocument("Other");
  AddSequence(*to, "x", "CCCC");
  EditorOf(to)->RelayoutPanes();
  Select(from, {1, 4});
  Run(from, kSequenceCopyCommand);
  // Other programs see the residues as text, one sequence a line.
  EXPECT_EQ(qttest::SystemClipboardText(), "ACGT-ACGT\nGGGCCC\n");
  auto* clip = dynamic_cast<TSequenceClipView*>(GetClipboardView());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->GetTitle(), "Genes (0:9)");
  Select(to, {1});
  Run(to, kSequencePasteCommand);
  EXPECT_EQ(Names(to->GetTree()), "x a d");
  EXPECT_EQ(ResiduesOf(*to->GetTree().SequenceAt(2)), "ACGT-ACGT");
  EXPECT_EQ(SelectedNames(to->GetTree()), "a d");
  // The pasted sequences are the document's own: their residues live in its streams.
  EXPECT_NE(to->GetTree().SequenceAt(2), from->GetTree().SequenceAt(1));
  EXPECT_EQ(to->GetTree().SequenceAt(2)->GetDocument(), &to->GetSequenceHost());

  // Once the program's clipboard view is gone, the sequences come back from the scrap's 'NUCL'.
  ClearClipboardView();
  Select(to, {3});
  Run(to, kSequencePasteCommand);
  EXPECT_EQ(Names(to->GetTree()), "x a d a d");
  EXPECT_EQ(ResiduesOf(*to->GetTree().SequenceAt(5)), "GGGCCC");
}

// A paste takes the sequences of the clipboard as it is when the paste is done: the clipboard may
// have made its view anew since the command was made (the scrap changed, or the view was dropped),
// freeing the view the command was made with, which the paste then read (an internal error, or a
// crash).
TEST_F(EditCommands, APasteTakesTheClipboardAsItIsWhenItIsDone) {
  TSequenceDocument* document = NewWindowDocument("Paste");
  AddSequence(*document, "x", "CCCC");
  EditorOf(document)->RelayoutPanes();
  Select(document, {1});
  Run(document, kSequenceCopyCommand);
  auto* paste = new TSequencePasteCommand(EditorOf(document), false);
  {
    // What is freed is overwritten at once, so that a read of it shows without a sanitizer.
    mallopt(M_PERTURB, 0xA5);
    ClearClipboardView();
    mallopt(M_PERTURB, 0);
  }
  TDispatcher::Get()->PostCommand(paste);
  qttest::Settle();
  EXPECT_EQ(Names(document->GetTree()), "x x");
  EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(2)), "CCCC");
}

// A Cut that takes a while says how far it has come; its Cancel leaves the document, its undo
// and the clipboard as they were, and says nothing. Done again, it cuts everything.
TEST_F(EditCommands, ALongCutShowsProgressAndItsCancelChangesNothing) {
  TSequenceDocument* document = Alignment("Long");
  TSequenceTree& tree = document->GetTree();
  EditorOf(document)->SelectAllSequences(false);
  const std::vector<EntryState> before = Snapshot(tree);
  const uint32_t changes = document->GetChangeCount();
  qttest::SetSystemClipboardText("kept");
  CWorkProgress::SetTiming(0, 0);
  ScopeGuard timing([] { CWorkProgress::SetTiming(30, 12); });
  std::string title, line;
  qttest::Later([&] {
    TWindow* front = TDispatcher::Get()->GetFrontWindow();
    ASSERT_NE(front, nullptr);
    title = front->GetTitle();
    for (TView* view : front->GetSubViews())
      if (auto* text = dynamic_cast<TStaticText*>(view)) line = text->GetText();
    qttest::Key(front, "Escape");
  });
  ClearLastAlert();
  Run(document, kSequenceCutCommand);
  EXPECT_EQ(title, "Working");
  EXPECT_EQ(line, "Cutting sequence 0 of 4\xC9");  // the ellipsis in Mac OS Roman
  EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
  EXPECT_EQ(Snapshot(tree), before);
  EXPECT_EQ(document->GetChangeCount(), changes);
  EXPECT_EQ(qttest::SystemClipboardText(), "kept");
  EXPECT_EQ(dynamic_cast<TSequenceClipView*>(GetClipboardView()), nullptr);
  const TWindow* front = TDispatcher::Get()->GetFrontWindow();
  EXPECT_TRUE(front == nullptr || front->GetTitle() != "Working") << "the progress window stays";

  Run(document, kSequenceCutCommand);
  EXPECT_EQ(Names(tree), "");
  EXPECT_EQ(qttest::SystemClipboardText(), "ACGT-ACGT\nACGAAC--T\nTTG\nGGGCCC\n");
  Undo();
  EXPECT_EQ(Snapshot(tree), before);
}

TEST_F(EditCommands, PastingIntoAnEmptyEditorBringsTheComputedRowsAndSettings) {
  TSequenceDocument* from = Alignment("Aligned");
  EditorOf(from)->ToggleConsensusRow();  // made, shown and selected
  EditorOf(from)->SelectAllSequences(false);
  Run(from, kSequenceCopyCommand);
  TSequenceDocument* to = NewWindowDocument("Empty");
  const std::shared_ptr<TAlignmentInfo> settings = to->GetAlignmentInfo();
  Run(to, kSequencePasteCommand);
  TSequenceDocumentView* editor = EditorOf(to);
  ASSERT_NE(editor->GetConsensusSequence(), nullptr);
  EXPECT_EQ(to->GetTree().IndexOf(editor->GetConsensusSequence()), 1);
  EXPECT_EQ(editor->GetAlignmentInfo()->consensusId, editor->GetConsensusSequence()->GetUniqueID());
  // The document saves the settings its editor shows.
  EXPECT_EQ(to->GetAlignmentInfo().get(), editor->GetAlignmentInfo());
  Undo();
  EXPECT_EQ(to->GetTree().GetCount(), 0);
  EXPECT_EQ(editor->GetAlignmentInfo(), settings.get());
  EXPECT_EQ(editor->GetConsensusSequence(), nullptr);
}

TEST_F(EditCommands, PastedTextLosesItsGapsUnlessShiftIsHeld) {
  TSequenceDocument* document = NewWindowDocument("Text");
  qttest::SetSystemClipboardText("AC-GT\nx9\nN--N");
  ClearLastAlert();
  Run(document, kSequencePasteCommand);
  ASSERT_EQ(document->GetTree().GetCount(), 1);
  EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(1)), "ACGTNN");
  // The x and the 9 are reported; the line ends are not counted.
  EXPECT_EQ(GetParamText(0), "2");
  TDispatcher::Get()->PostCommand(new TSequencePasteCommand(EditorOf(document), true));
  qttest::Settle();
  EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(2)), "AC-GTN--N");
  // From the keyboard: Ctrl+V drops the gaps, Shift+Ctrl+V keeps them.
  struct Case {
    const char* key;
    uint16_t modifiers;
    const char* residues;
  };
  for (const Case& c : {Case{"v", cmdKey, "ACGTNN"}, Case{"V", uint16_t(cmdKey | shiftKey), "AC-GTN--N"}}) {
    SCOPED_TRACE(c.key);
    const int32_t before = document->GetTree().GetCount();
    document->GetMainWindow()->Select();
    qttest::Key(document->GetMainWindow(), c.key, c.modifiers);
    ASSERT_EQ(document->GetTree().GetCount(), before + 1);
    EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(before + 1)), c.residues);
  }
}

// A FASTA record copied from another program: its header names the new sequence, and the
// header's letters that are residue codes (m y s a s t d) never become residues.
TEST_F(EditCommands, PastedOrDroppedFASTATextMakesOneNamedSequencePerRecord) {
  const std::string fasta = ">myseq pasted\nACGT\nTTGA\n;a comment\n>second one\nGGCC\n";
  struct Case {
    const char* path;
    std::function<void(TSequenceDocument*)> act;
  };
  for (const Case& c : std::vector<Case>{
           {"paste",
            [&](TSequenceDocument* d) {
              qttest::SetSystemClipboardText(fasta);
              Run(d, kSequencePasteCommand);
            }},
           {"drop", [&](TSequenceDocument* d) {
              TDragItem item(1);
              item.AddFlavor(kTextFlavor, fasta);
              TDispatcher::Get()->PostCommand(new TSequenceDragDropCommand(EditorOf(d), 1, item, false));
              qttest::Settle();
            }}}) {
    SCOPED_TRACE(c.path);
    TSequenceDocument* document = NewWindowDocument(c.path);
    ClearLastAlert();
    c.act(document);
    TSequenceTree& tree = document->GetTree();
    EXPECT_EQ(Names(tree), "myseq second");
    ASSERT_EQ(tree.GetCount(), 2);
    EXPECT_EQ(ResiduesOf(*tree.SequenceAt(1)), "ACGTTTGA");
    EXPECT_EQ(ResiduesOf(*tree.SequenceAt(2)), "GGCC");
    // Nothing that was meant as residues was left out: nothing to report.
    EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
    Undo();
    EXPECT_EQ(tree.GetCount(), 0);
  }
}

// A paste or a drop that the disk refuses at any one of its writes, with or without a consensus
// row kept up to date, leaves the tree (its entries, their selection and residues, the consensus
// row's among them) and the settings as they were, the document unchanged; the alert says that
// the change was not made, and the editor draws the tree it has.
TEST_F(EditCommands, APasteOrDropTheDiskRefusesLeavesTheEditorAsItWas) {
  struct Case {
    const char* what;
    bool drop;
    bool keepConsensus;
    bool large;  // an alignment of 60,000 and 40,000 residues pasted into itself: every few writes
  };
  const Case cases[] = {{"paste", false, false, false}, {"paste, consensus kept", false, true, false},
                        {"drop", true, false, false}, {"drop, consensus kept", true, true, false},
                        {"large paste", false, false, true}};
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  TSequenceDocument* source = Alignment("Source");
  Select(source, {1, 4});
  Run(source, kSequenceCopyCommand);
  const std::string fasta = ">x\nACGTTGCAACGT\n>y\nGGATCC\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto make = [&](const std::string& title) {
      TSequenceDocument* document = NewWindowDocument(title);
      AddSequence(*document, "p", c.large ? std::string(60'000, 'A') : "ACGTACGTAC--GT");
      AddSequence(*document, "q", c.large ? std::string(40'000, 'c') : "ACGAACGT");
      TSequenceDocumentView* editor = EditorOf(document);
      editor->RelayoutPanes();
      if (c.large) {
        Select(document, {1, 2});
        Run(document, kSequenceCopyCommand);
      }
      if (c.keepConsensus) {
        editor->ToggleConsensusRow();
        editor->GetAlignmentInfo()->keepUpdated = true;
      }
      editor->DeselectAllSequences(false);
      editor->SetSequenceSelected(document->GetTree().GetCount() - 1, true, false);
      document->GetMainWindow()->Select();
      qttest::Settle();
      return document;
    };
    auto act = [&](TSequenceDocument* document, bool settle = true) {
      if (c.drop) {
        // As a drop from another program comes: made and performed as one dispatch.
        TDispatcher::Get()->RunGuarded([&] {
          TDragItem item(1);
          item.AddFlavor(kTextFlavor, fasta);
          TDispatcher::Get()->PostCommand(new TSequenceDragDropCommand(EditorOf(document), 2, item, false));
        });
      } else {
        fApp->MenuCommandChosen(kSequencePasteCommand);
      }
      if (settle) qttest::Settle();
    };
    // The first command after an earlier one may write what that one left: the writes counted are
    // those of the second of two.
    int64_t writes = 0;
    for (const char* counted : {" counted first", " counted"}) {
      TSequenceDocument* document = make(c.what + std::string(counted));
      const int32_t count = document->GetTree().GetCount();
      CountingWrites counting;
      act(document);
      writes = counting.Count();
      ASSERT_EQ(document->GetTree().GetCount(), count + 2);
      document->Close(true);
      qttest::Settle();
    }
    ASSERT_GT(writes, 2);
    int madeWhole = 0;
    for (int64_t n = 1; n <= writes; n += c.large ? std::max<int64_t>(1, writes / 8) : 1) {
      TSequenceDocument* document = make(c.what + std::string(" refused at ") + std::to_string(n));
      TSequenceDocumentView* editor = EditorOf(document);
      const std::vector<EntryState> before = Snapshot(document->GetTree());
      const std::shared_ptr<TAlignmentInfo> settings = editor->GetAlignmentInfoReference();
      const int32_t changes = document->GetChangeCount();
      alerts.clear();
      {
        // The disk refuses the command's writes from the n-th on; the editor then draws what it
        // holds. A change taken back writes old bytes only where the working file holds bytes
        // already, which a full disk takes: the draw comes after the refusals, as on a full disk.
        FailingWrites full(n);
        act(document, false);
      }
      qttest::Settle();
      if (alerts.empty()) {
        // The last writes counted may be those of the earlier paste's leftovers: this one was
        // made whole without them.
        EXPECT_EQ(document->GetTree().GetCount(), int32_t(before.size()) + 2) << n;
        ++madeWhole;
      } else {
        EXPECT_EQ(Snapshot(document->GetTree()), before) << n;
        EXPECT_EQ(editor->GetAlignmentInfoReference(), settings) << n;
        EXPECT_EQ(document->GetAlignmentInfo(), settings) << n;
        EXPECT_EQ(document->GetChangeCount(), changes) << n;
        ASSERT_EQ(alerts.size(), 1u) << n << ": " << [&] {
          std::string all;
          for (const AlertContent& alert : alerts) all += "\n" + alert.message;
          return all;
        }();
        EXPECT_NE(alerts[0].message.find("The change could not be made"), std::string::npos) << n << ": " << alerts[0].message;
        EXPECT_NE(alerts[0].message.find("The disk is full"), std::string::npos) << n << ": " << alerts[0].message;
      }
      int width = 0, height = 0;
      EXPECT_FALSE(qttest::GrabWindow(document->GetMainWindow(), width, height).empty());
      document->Close(true);
      qttest::Settle();
    }
    EXPECT_LE(madeWhole, 1);
  }
}

// A cut of sequences or of columns that the disk refuses at any one of its writes leaves the
// clipboard as it was, and the tree; the alert says that the change was not made.
TEST_F(EditCommands, ACutTheDiskRefusesLeavesTheClipboardAsItWas) {
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  // The tree's data is compared: a refused cut of columns may leave their selection collapsed.
  auto WithoutColumnMarks = [](std::vector<EntryState> entries) {
    for (EntryState& entry : entries) entry.flags = uint16_t(entry.flags & ~kTreeCodonMark);
    return entries;
  };
  for (const bool columns : {false, true}) {
    SCOPED_TRACE(columns ? "columns" : "sequences");
    auto make = [&](const std::string& title) {
      TSequenceDocument* document = Alignment(title);
      document->GetMainWindow()->Select();
      if (columns) EditorOf(document)->GetResiduePane()->SetColumnSelection(ResidueSpan{2, 6}, false);
      else Select(document, {1, 2});
      qttest::Settle();
      qttest::SetSystemClipboardText("kept");
      return document;
    };
    auto cut = [&](TSequenceDocument* document) {
      document->GetMainWindow()->Select();
      fApp->MenuCommandChosen(kSequenceCutCommand);
    };
    // The first command after an earlier one may write what that one left: the writes counted are
    // those of the second of two.
    int64_t writes = 0;
    for (const char* counted : {"counted first", "counted"}) {
      TSequenceDocument* document = make(counted);
      const std::vector<EntryState> before = Snapshot(document->GetTree());
      CountingWrites counting;
      cut(document);
      qttest::Settle();
      writes = counting.Count();
      ASSERT_NE(Snapshot(document->GetTree()), before);
      ASSERT_NE(dynamic_cast<TSequenceClipView*>(GetClipboardView()), nullptr);
      document->Close(true);
      qttest::Settle();
    }
    ASSERT_GT(writes, 1);
    int madeWhole = 0;
    for (int64_t n = 1; n <= writes; ++n) {
      TSequenceDocument* document = make("refused at " + std::to_string(n));
      const std::vector<EntryState> before = Snapshot(document->GetTree());
      alerts.clear();
      {
        FailingWrites full(n);
        cut(document);
      }
      qttest::Settle();
      if (alerts.empty()) {
        ++madeWhole;  // the last writes counted were the earlier command's leftovers
      } else {
        EXPECT_EQ(WithoutColumnMarks(Snapshot(document->GetTree())), WithoutColumnMarks(before)) << n;
        EXPECT_EQ(qttest::SystemClipboardText(), "kept") << n;
        EXPECT_EQ(dynamic_cast<TSequenceClipView*>(GetClipboardView()), nullptr) << n;
        ASSERT_EQ(alerts.size(), 1u) << n;
        EXPECT_NE(alerts[0].message.find("The change could not be made"), std::string::npos) << n << ": " << alerts[0].message;
      }
      document->Close(true);
      qttest::Settle();
    }
    EXPECT_LE(madeWhole, 1);
  }
}

TEST_F(EditCommands, MovingTheFirstTwoOfFiveBelowTheFourthInsertsThemAtIndexThree) {
  TSequenceDocument* document = NewWindowDocument("Five");
  for (const char* name : {"1", "2", "3", "4", "5"}) AddSequence(*document, name, "ACGT");
  EditorOf(document)->RelayoutPanes();
  Select(document, {1, 2});
  auto* move = new TSequenceDragMoveCommand(EditorOf(document), 5);
  EXPECT_EQ(move->GetTargetIndex(), 3);
  TDispatcher::Get()->PostCommand(move);
  qttest::Settle();
  EXPECT_EQ(Names(document->GetTree()), "3 4 1 2 5");
  EXPECT_EQ(SelectedNames(document->GetTree()), "1 2");
}

TEST_F(EditCommands, ACopiedConsensusRowAloneBecomesAnOrdinarySequence) {
  TSequenceDocument* document = Alignment("One");
  TSequenceDocumentView* editor = EditorOf(document);
  editor->ToggleConsensusRow();  // shown and selected alone
  ASSERT_EQ(SelectedNames(document->GetTree()), "Consensus");
  std::unique_ptr<TSequenceClipView> clip = editor->CopySelectionToClipView();
  ASSERT_EQ(clip->GetTree()->GetCount(), 1);
  EXPECT_EQ(clip->GetTree()->Flags(1) & kTreeComputed, 0);
}

// Mend: the text a copy or a drag gave other programs held the score row's bytes (NUL, bytes from
// 0x80) when the row was selected with the sequences. The text holds the sequences and the
// consensus row, one a line, and never the score row, also when it is copied or dragged alone.
TEST_F(EditCommands, TheTextOfACopyOrADragLeavesTheScoreRowOut) {
  TSequenceDocument* document = Alignment("Scored");
  TSequenceDocumentView* editor = EditorOf(document);
  editor->ToggleConsensusRow();
  editor->ToggleScoreRow();
  editor->CompleteConsensus();
  TSequenceTree& tree = document->GetTree();
  ASSERT_EQ(Names(tree), "Scores Consensus a b c d");
  Select(document, {1, 2, 3, 6});
  Run(document, kSequenceCopyCommand);
  const std::string consensus = ResiduesOf(*editor->GetConsensusSequence());
  EXPECT_EQ(qttest::SystemClipboardText(), consensus + "\nACGT-ACGT\nGGGCCC\n");
  std::string dragged;
  ASSERT_TRUE(editor->ProvideDragData(kTextFlavor, dragged));
  EXPECT_EQ(dragged, consensus + "\rACGT-ACGT\rGGGCCC\r");
  Select(document, {1});
  ASSERT_TRUE(editor->ProvideDragData(kTextFlavor, dragged));
  EXPECT_EQ(dragged, "");
}

TEST_F(EditCommands, ClipDataReadsBackAndBadDataFails) {
  TSequenceDocument* document = Alignment("Data");
  TSequenceDocumentView* editor = EditorOf(document);
  editor->SelectAllSequences(false);
  std::unique_ptr<TSequenceClipView> clip = editor->CopySelectionToClipView();
  const std::string bytes = clip->ClipDataBytes();
  std::unique_ptr<TSequenceClipView> back = ReadSequenceClipView(bytes, kSequenceKindNucleotide);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Names(*back->GetTree()), "a b c d");
  EXPECT_EQ(ResiduesOf(*back->GetTree()->SequenceAt(2)), "ACGAAC--T");
  EXPECT_EQ(back->GetTitle(), "Data (0:9)");
  EXPECT_EQ(Snapshot(*back->GetTree())[1].styleRuns, Snapshot(*clip->GetTree())[1].styleRuns);
  // Cut short anywhere, the data is refused as a failure, never read as something else.
  for (size_t cut : {size_t(3), size_t(20), bytes.size() / 2, bytes.size() - 1}) {
    EXPECT_THROW(ReadSequenceClipView(bytes.substr(0, cut), kSequenceKindNucleotide), CException_AC) << cut;
  }
}

TEST_F(EditCommands, EditorsRefuseTheOtherKindsSequences) {
  TSequenceDocument* dna = NewWindowDocument("DNA");
  struct Case {
    std::vector<OSType> flavors;
    bool accepted;
  };
  for (const Case& c : std::vector<Case>{{{'PEP1'}, false},
                                         {{'PEPT', 'TEXT'}, false},
                                         {{'TEXT'}, true},
                                         {{'NUC1'}, true},
                                         {{'PROS'}, true},
                                         {{'PICT'}, false}}) {
    TDragSession drag;
    TDragItem item(1);
    for (OSType f : c.flavors) item.AddFlavor(f, "x");
    drag.AddItem(item);
    EXPECT_EQ(EditorOf(dna)->WillAcceptDrag(drag), c.accepted);
  }
}


// The alerts shown while it lives, each answered with its first button.
struct ShownAlerts {
  ShownAlerts() {
    SetAlertPresenter([this](const AlertContent& alert) {
      alerts.push_back(alert);
      return int16_t(1);
    });
  }
  ~ShownAlerts() { SetAlertPresenter({}); }
  ShownAlerts(const ShownAlerts&) = delete;
  ShownAlerts& operator=(const ShownAlerts&) = delete;
  std::vector<AlertContent> alerts;
};

// The residues of the i-th of NumberedFasta's sequences: its number in base 4, eight digits.
std::string NumberedResidues(int32_t i) {
  std::string residues(8, 'A');
  for (int32_t d = 7; d >= 0; --d, i /= 4) residues[size_t(d)] = "ACGT"[i % 4];
  return residues;
}

// FASTA text of count sequences named s0, s1, ...
std::string NumberedFasta(int32_t count) {
  std::string fasta;
  for (int32_t i = 0; i < count; ++i) fasta += ">s" + std::to_string(i) + "\n" + NumberedResidues(i) + "\n";
  return fasta;
}

// How many of count entries of the tree from first on do not hold NumberedFasta's residues.
int32_t CountWrongResidues(TSequenceTree& tree, int32_t first, int32_t count) {
  int32_t wrong = 0;
  for (int32_t i = 0; i < count; ++i)
    if (first + i > tree.GetCount() || ResiduesOf(*tree.SequenceAt(first + i)) != NumberedResidues(i)) ++wrong;
  return wrong;
}

// Each sequence keeps its residues in a numbered stream of the document, and the numbers of the
// streams that sequences no longer need are given back: a document of two into which 20,000 were
// pasted and cleared three times takes a fourth paste (more numbers than the file format has), and
// its Undo and Redo, a Clear, a Save As while that Clear can be undone, and the Undo of the Clear
// keep every sequence's residues.
TEST_F(EditCommands, PastingAndClearingTwentyThousandSequencesAgainAndAgainGoesOn) {
  ShownAlerts shown;
  std::vector<AlertContent>& alerts = shown.alerts;
  constexpr int32_t kPasted = 20'000;
  TSequenceDocument* document = NewWindowDocument("Pasted and cleared");
  AddSequence(*document, "a", "ACGTTGCA");
  AddSequence(*document, "b", "GGATCC");
  TSequenceTree& tree = document->GetTree();
  auto expectFirstTwo = [&] {
    EXPECT_EQ(ResiduesOf(*tree.SequenceAt(1)), "ACGTTGCA");
    EXPECT_EQ(ResiduesOf(*tree.SequenceAt(2)), "GGATCC");
  };
  qttest::SetSystemClipboardText(NumberedFasta(kPasted));
  for (int round = 1; round <= 4; ++round) {
    SCOPED_TRACE(round);
    Run(document, kSequencePasteCommand);
    ASSERT_EQ(tree.GetCount(), 2 + kPasted) << (alerts.empty() ? std::string() : alerts[0].message);
    EXPECT_EQ(CountWrongResidues(tree, 3, kPasted), 0);
    if (round == 4) break;
    Run(document, kSequenceClearCommand);
    ASSERT_EQ(tree.GetCount(), 2);
  }
  Undo();
  ASSERT_EQ(tree.GetCount(), 2);
  expectFirstTwo();
  Redo();
  ASSERT_EQ(tree.GetCount(), 2 + kPasted);
  EXPECT_EQ(CountWrongResidues(tree, 3, kPasted), 0);
  Run(document, kSequenceClearCommand);
  ASSERT_EQ(tree.GetCount(), 2);
  document->SaveAs(SpecFromPath(Dir() / "pasted and cleared.nuc"));
  Undo();
  ASSERT_EQ(tree.GetCount(), 2 + kPasted);
  expectFirstTwo();
  EXPECT_EQ(CountWrongResidues(tree, 3, kPasted), 0);
  EXPECT_TRUE(alerts.empty());
}

// A document whose streams took every number the file format has left refuses a paste whole,
// with one alert that says plainly what to do; never saved, it is saved under a name all the
// same, saved again, and reopens with its sequences, as full as it was.
TEST_F(EditCommands, APastePastTheLastStreamNumberIsRefusedPlainlyAndTheDocumentStillSaves) {
  ShownAlerts shown;
  std::vector<AlertContent>& alerts = shown.alerts;
  TSequenceDocument* document = NewWindowDocument("Full");
  AddSequence(*document, "a", "ACGTTGCA");
  AddSequence(*document, "b", "GGATCC");
  // Streams of the document's own take every other number, as the sequences of earlier pastes
  // would.
  for (;;) {
    uint16_t id = 0;
    if (ErrorOf([&] { document->NewStream(id, 1); }) != 0) break;
  }
  qttest::SetSystemClipboardText(NumberedFasta(2));
  auto pasteIsRefusedPlainly = [&](TSequenceDocument* into) {
    alerts.clear();
    Run(into, kSequencePasteCommand);
    EXPECT_EQ(into->GetTree().GetCount(), 2);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].message.find("cannot hold any more parts"), std::string::npos) << alerts[0].message;
    EXPECT_NE(alerts[0].message.find("copy its sequences into a new document"), std::string::npos) << alerts[0].message;
    EXPECT_EQ(alerts[0].message.find("out of range"), std::string::npos) << alerts[0].message;
  };
  pasteIsRefusedPlainly(document);

  const std::filesystem::path path = Dir() / "full.nuc";
  alerts.clear();
  document->SaveAs(SpecFromPath(path));
  document->Changed();
  document->Save();
  EXPECT_TRUE(alerts.empty()) << alerts[0].message;
  document->Close(true);
  qttest::Settle();
  TFile* file = fApp->MakeFile(kOpenCommand);
  file->SpecifyPath(path);
  auto* reopened = dynamic_cast<TSequenceDocument*>(fApp->OpenOld(kOpenCommand, file));
  ASSERT_NE(reopened, nullptr);
  qttest::Settle();
  ASSERT_EQ(reopened->GetTree().GetCount(), 2);
  EXPECT_EQ(ResiduesOf(*reopened->GetTree().SequenceAt(1)), "ACGTTGCA");
  EXPECT_EQ(ResiduesOf(*reopened->GetTree().SequenceAt(2)), "GGATCC");
  pasteIsRefusedPlainly(reopened);
}

// A document written before stream numbers were given back, by a program that had handed out
// every number in it (its header keeps the next number past the last), opens with its sequences
// and takes a paste, which Undo and Redo take away and bring back.
TEST_F(EditCommands, AnOlderDocumentThatSpentEveryStreamNumberOpensAndTakesAPaste) {
  ShownAlerts shown;
  std::string bytes = ReadFileBytes(SourcePath("fuzz/corpus/sequence_document/dna-document"));
  ASSERT_GT(bytes.size(), 10u);
  // The next stream number follows the 8-byte version stamp, 16 bits big-endian.
  bytes[8] = char(0xFF);
  bytes[9] = char(0xFF);
  const std::filesystem::path path = Dir() / "spent.nuc";
  WriteFileBytes(path, bytes);
  TFile* file = fApp->MakeFile(kOpenCommand);
  file->SpecifyPath(path);
  auto* document = dynamic_cast<TSequenceDocument*>(fApp->OpenOld(kOpenCommand, file));
  ASSERT_NE(document, nullptr);
  qttest::Settle();
  TSequenceTree& tree = document->GetTree();
  const std::vector<EntryState> read = Snapshot(tree);
  ASSERT_FALSE(read.empty());
  EXPECT_EQ(read[0].name, "pUC19 fragment");
  qttest::SetSystemClipboardText(NumberedFasta(2));
  EditorOf(document)->DeselectAllSequences(false);
  Run(document, kSequencePasteCommand);
  const int32_t count = int32_t(read.size());
  ASSERT_EQ(tree.GetCount(), count + 2) << (shown.alerts.empty() ? std::string() : shown.alerts[0].message);
  EXPECT_EQ(CountWrongResidues(tree, count + 1, 2), 0);
  Undo();
  EXPECT_EQ(tree.GetCount(), count);
  Redo();
  ASSERT_EQ(tree.GetCount(), count + 2);
  EXPECT_EQ(CountWrongResidues(tree, count + 1, 2), 0);
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(ResiduesOf(*tree.SequenceAt(i + 1)), read[size_t(i)].residues) << i;
  EXPECT_TRUE(shown.alerts.empty());
}

}  // namespace
