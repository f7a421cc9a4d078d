// A consensus kept up to date (Qt, headless): after every change it is the consensus of the rows
// shown, and it is a part of the document as Save, Undo and the change count see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/AnalysisScheduler.h"
#include "analysis/AnalysisServer.h"
#include "platform/files/Files.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceDialogs.h"
#include "sequence/SequenceTree.h"
#include "platform/framework/EditText.h"
#include "sequence_editor/AlignCommand.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/ConsensusColumns.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "tests/support/Failures.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestClock.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "ui/SwitchableClusters.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

const std::vector<std::pair<std::string, std::string>> kRows = {
    {"sa", "ACGT--ACGTAC"}, {"sb", "AC-TTGCA--GT"}, {"sc", "ACGTTG-AACGT"}};

// A command of the history and what it works on: the rows of the names (in the text pane when
// typed is set: the caret at the start of the first), else the columns [from, to) of every row.
// The commands of `setUp` come first, on the same selection.
struct HistoryCommandCase {
  const char* name;
  CommandNumber command;
  std::vector<std::string> rows;
  int32_t from = 0, to = 0;
  std::vector<CommandNumber> setUp = {};
};

const HistoryCommandCase kHistoryCommands[] = {
    {"rows aligned", kAlignSequencesCommand, {"sa"}},
    {"row indented", kIndentCommand, {"sb"}},
    {"row outdented", kOutdentCommand, {"sb"}, 0, 0, {kIndentCommand}},
    {"new sequence", kNewSequenceCommand, {"sa"}},
    {"every gap removed", kRemoveAllGapsCommand, {"sa"}},
    {"gaps of a row removed", kRemoveSelectedGapsCommand, {"sb"}},
    {"columns cleared", kSequenceClearCommand, {}, 2, 6},
    {"columns cut", kSequenceCutCommand, {}, 2, 6},
    {"cut columns pasted as rows", kSequencePasteCommand, {"sa"}, 0, 0, {kSequenceCopyCommand}},
    {"row cleared", kSequenceClearCommand, {"sc"}},
    {"columns reverse-complemented", kReverseComplementCommand, {}, 0, 5},
};

class KeptConsensus : public SequenceWindowTest {
 protected:
  TSequenceDocument* Open(const std::string& title, const std::vector<std::pair<std::string, std::string>>& rows) {
    TSequenceDocument* document = NewDNAWindow(title, rows);
    EditorIn(document)->ToggleConsensusRow();
    EditorIn(document)->GetAlignmentInfo()->keepUpdated = true;
    qttest::Settle();
    return document;
  }
  void Menu(CommandNumber command) {
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }
  // Selects the rows of the names only.
  void SelectRows(TSequenceDocument* document, const std::vector<std::string>& names) {
    TSequenceDocumentView* editor = EditorIn(document);
    TSequenceTree& tree = document->GetTree();
    editor->DeselectAll(false);
    for (const std::string& name : names)
      for (int32_t i = 1; i <= tree.GetCount(); ++i)
        if (tree.SequenceAt(i)->GetName() == name) editor->SetSequenceSelected(i, true, false);
    editor->BecomeTarget();
  }
  // Selects what the command of the case works on: its rows, or its columns of every row.
  void SelectFor(TSequenceDocument* document, const HistoryCommandCase& c) {
    TSequenceDocumentView* editor = EditorIn(document);
    if (c.rows.empty()) {
      editor->DeselectAll(false);
      editor->GetResiduePane()->SetColumnSelection(ResidueSpan{c.from, c.to}, false);
      static_cast<TEventHandler*>(editor->GetResiduePane())->BecomeTarget();
    } else {
      SelectRows(document, c.rows);
    }
    qttest::Settle();
  }
  // Every row of the tree (the consensus row among them), as a '>' for each level it is indented
  // by, its name and its residues.
  static std::string Rows(TSequenceTree& tree) {
    std::string out;
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      out += std::string(size_t(tree.Depth(i)), '>') + tree.SequenceAt(i)->GetName() + "=" + ResiduesOf(*tree.SequenceAt(i)) + "\n";
    return out;
  }
  static std::string FileRows(const fs::path& path) {
    const std::unique_ptr<TSequenceDocument> read = OpenDocument(path, kDNASequenceDocument);
    return Rows(read->GetTree());
  }
  // Rows of the names and lengths, of letters drawn from the pool by a generator of the seed.
  static std::vector<std::pair<std::string, std::string>> RandomRows(
      uint32_t seed, const std::vector<std::pair<std::string, int32_t>>& lengths, const std::string& pool) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& [name, length] : lengths) {
      std::string residues;
      for (int32_t i = 0; i < length; ++i) {
        seed = seed * 1103515245 + 12345;
        residues += pool[(seed >> 16) % pool.size()];
      }
      rows.emplace_back(name, residues);
    }
    return rows;
  }
  // The consensus row's residues once every column is done.
  static std::string Consensus(TSequenceDocument* document) {
    EditorIn(document)->CompleteConsensus();
    return ResiduesOf(*EditorIn(document)->GetConsensusSequence());
  }
  // The consensus of the rows other than the computed ones, worked out here: in each column up
  // to the longest row the letter most rows hold (upper case; gaps never count), 'n' on a tie.
  static std::string ConsensusOfRows(TSequenceDocument* document) {
    TSequenceDocumentView* editor = EditorIn(document);
    TSequenceTree& tree = document->GetTree();
    std::vector<std::string> rows;
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      TSequence* row = tree.SequenceAt(i);
      if (row == editor->GetConsensusSequence() || row == editor->GetScoreSequence()) continue;
      EXPECT_NE(tree.Flags(i) & kTreeShown, 0) << row->GetName() << " is hidden";
      rows.push_back(ResiduesOf(*row));
    }
    size_t longest = 0;
    for (const std::string& row : rows) longest = std::max(longest, row.size());
    std::string consensus;
    for (size_t column = 0; column < longest; ++column) {
      std::map<char, int> counts;
      for (const std::string& row : rows)
        if (column < row.size() && row[column] != '-') ++counts[char(std::toupper(uint8_t(row[column])))];
      char winner = 'n';
      int best = 0;
      for (const auto& [letter, count] : counts) {
        if (count > best) {
          winner = letter;
          best = count;
        } else if (count == best) {
          winner = 'n';
        }
      }
      consensus += winner;
    }
    return consensus;
  }
  // Runs the command as the menu does; Align runs its analysis to the end, as the program's
  // scheduler does once its panel is confirmed.
  void RunCommand(CommandNumber command) {
    if (command == kNewSequenceCommand)
      qttest::Later([] {
        TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
        RequireCast<TEditText>(dialog->FindSubView('name'))->SetText("sd", false);
        ClickView(dialog, 'ok  ');
      });
    if (command != kAlignSequencesCommand) {
      Menu(command);
      return;
    }
    TAnalysisScheduler scheduler;
    TAnalysisServer server;
    qttest::Later([] { qttest::Key(TDispatcher::Get()->GetFrontWindow(), "Return"); });
    Menu(command);
    for (int32_t pass = 0; pass < 1000 && (scheduler.HasPendingTasks() || scheduler.ContinueWaitingTasks() > 0); ++pass) {
      scheduler.RunPendingTasks();
      qttest::Settle();
    }
    qttest::Settle();
  }
  // The consensus a document of the real rows of this one makes from scratch.
  std::string FreshConsensus(TSequenceDocument* document) {
    std::vector<std::pair<std::string, std::string>> now;
    TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if ((tree.Flags(i) & kTreeComputed) == 0) now.emplace_back(tree.SequenceAt(i)->GetName(), ResiduesOf(*tree.SequenceAt(i)));
    TSequenceDocument* made = Open("fresh", now);
    const std::string consensus = Consensus(made);
    made->CloseWindows();
    qttest::Settle();
    return consensus;
  }
  // An alignment of three random rows of the length, its consensus whole, the caret at column 100
  // of the second row.
  TSequenceDocument* OpenLongWithCaret(int32_t length) {
    TSequenceDocument* document = Open("long", RandomRows(11, {{"a", length}, {"b", length}, {"c", length}}, "ACGT-"));
    TSequenceDocumentView* editor = EditorIn(document);
    editor->CompleteConsensus();
    const int32_t b = document->GetTree().IndexOf(document->GetTree().SequenceAt(2));
    editor->RestoreTextSelection(SavedTextSelection{b, 100, 100}, true);
    qttest::Settle();
    return document;
  }
};

// The rows cleared and one of them pasted back: the consensus is that of the row pasted, as in a
// document that holds that row alone (of no rows, empty, while they are cleared), and Save writes
// it. With the caret in the consensus row, a reverse complement of columns 1 to 4 (which rebuilds
// the row) and its undo then leave a document that reads unchanged and holds what its file
// holds. (The consensus row kept the cleared rows' consensus and Save wrote it; after the undo
// the document read unchanged while its consensus row differed from the file's.)
TEST_F(KeptConsensus, ClearingEveryRowAndPastingOneGivesTheConsensusOfThatRow) {
  const std::string alone = Consensus(Open("sa alone", {kRows[0]}));
  TSequenceDocument* document = Open("cleared", kRows);
  TSequenceDocumentView* editor = EditorIn(document);
  const std::string all = Consensus(document);
  ASSERT_NE(all, alone);
  SelectRows(document, {"sa"});
  Menu(kSequenceCopyCommand);
  SelectRows(document, {"sa", "sb", "sc"});
  Menu(kSequenceClearCommand);
  EXPECT_EQ(Consensus(document), "");
  Menu(kSequencePasteCommand);
  EXPECT_EQ(Consensus(document), alone);
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Consensus(document), "");
  fApp->RedoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Consensus(document), alone);

  const fs::path file = Dir() / "cleared.nuc";
  document->SaveAs(SpecFromPath(file));
  const std::string saved = Rows(document->GetTree());
  EXPECT_EQ(FileRows(file), saved);
  const int32_t consensus = document->GetTree().IndexOf(editor->GetConsensusSequence());
  editor->RestoreTextSelection(SavedTextSelection{consensus, 0, 0}, true);
  qttest::Settle();
  editor->DeselectAll(false);
  editor->GetResiduePane()->SetColumnSelection(ResidueSpan{0, 4}, false);
  Menu(kReverseComplementCommand);
  EXPECT_TRUE(document->IsChanged());
  fApp->UndoLastCommand();
  qttest::Settle();
  Consensus(document);
  EXPECT_FALSE(document->IsChanged());
  EXPECT_EQ(Rows(document->GetTree()), saved);
  EXPECT_EQ(FileRows(file), Rows(document->GetTree()));
}

// The rows an alignment run wrote are followed by the consensus kept up to date, as they are
// after every command: Save writes the consensus of the aligned rows. (It kept the consensus of
// the rows before the run; Save wrote that, and the next command that rebuilt it, or its Undo,
// left a document that read unchanged while its consensus row differed from the file's.)
TEST_F(KeptConsensus, TheConsensusFollowsTheRowsAnAlignmentRunWrote) {
  TSequenceDocument* document = Open("aligned", {{"sa", "ACGTTTACGT"}, {"sb", "ACGTACGT"}, {"sc", "ACGTTACGT"}});
  TSequenceTree& tree = document->GetTree();
  const std::string before = Rows(tree);
  {
    // The run as the program runs it: queued once its panel is confirmed, then done by the
    // scheduler.
    TAnalysisScheduler scheduler;
    TAnalysisServer server;
    qttest::Later([] { qttest::Key(TDispatcher::Get()->GetFrontWindow(), "Return"); });
    Menu(kAlignSequencesCommand);
    for (int32_t pass = 0; pass < 1000 && (scheduler.HasPendingTasks() || scheduler.ContinueWaitingTasks() > 0); ++pass) {
      scheduler.RunPendingTasks();
      qttest::Settle();
    }
    qttest::Settle();
  }
  ASSERT_NE(Rows(tree), before);
  std::vector<std::pair<std::string, std::string>> aligned;
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if (tree.SequenceAt(i) != EditorIn(document)->GetConsensusSequence())
      aligned.emplace_back(tree.SequenceAt(i)->GetName(), ResiduesOf(*tree.SequenceAt(i)));
  const std::string expected = Consensus(Open("as aligned", aligned));
  const fs::path file = Dir() / "aligned.nuc";
  document->SaveAs(SpecFromPath(file));
  const std::unique_ptr<TSequenceDocument> read = OpenDocument(file, kDNASequenceDocument);
  ASSERT_GT(read->GetTree().GetCount(), 0);
  EXPECT_EQ(read->GetTree().SequenceAt(1)->GetName(), "Consensus");
  EXPECT_EQ(ResiduesOf(*read->GetTree().SequenceAt(1)), expected);
}

// Mend: with every row cleared, choosing an adornment in the adornment dialog rebuilt the
// consensus (and made the score row) over no rows, so that the consensus row lost its residues and
// Save wrote it empty. The computed rows are made and rebuilt only when a row shown has residues.
// The dialog ends the clear's command: an Undo after it changes nothing, and the rows stay as the
// clear left them, the consensus row with its residues.
TEST_F(KeptConsensus, AnAdornmentChosenWhileEveryRowIsClearedLeavesTheConsensusRowAsItWas) {
  TSequenceDocument* document = Open("adorned", kRows);
  TSequenceDocumentView* editor = EditorIn(document);
  editor->GetAlignmentInfo()->keepUpdated = false;
  ASSERT_NE(Consensus(document), "");
  SelectRows(document, {"sa", "sb", "sc"});
  Menu(kSequenceClearCommand);
  qttest::Settle();
  const std::string cleared = Rows(document->GetTree());
  ASSERT_NE(cleared.find("Consensus="), std::string::npos);
  qttest::Later([&] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    qttest::Click(window, CentreOf(FindIn<TCheckBoxCluster>(window, 'gra ')->FindSubView('chk ')));
    ClickView(window, 'ok  ');
  });
  Menu(kEditAdornmentCommand);
  ASSERT_NE(editor->GetAlignmentInfo()->adornment.flags, 0);
  EXPECT_EQ(editor->GetScoreSequence(), nullptr);
  EXPECT_EQ(Rows(document->GetTree()), cleared);
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Rows(document->GetTree()), cleared);
  const fs::path file = Dir() / "adorned.nuc";
  document->SaveAs(SpecFromPath(file));
  EXPECT_EQ(FileRows(file), cleared);
}

// Every command of the history, its Undo and its Redo leave the kept consensus equal to the
// consensus of the rows as they are then. (After Align the consensus row still read that of the
// rows before the alignment, so that Save wrote it, and Redo left another state than Align.)
// Made on a saved document, the command counts once: its Undo leaves the document reading
// unchanged, its Redo changed. (The rows the alignment run wrote were counted besides the Align
// command, so that after its Undo closing asked to save a document equal to its file.)
TEST_F(KeptConsensus, EveryCommandItsUndoAndItsRedoLeaveTheConsensusOfTheRowsAsTheyAre) {
  for (const HistoryCommandCase& c : kHistoryCommands) {
    SCOPED_TRACE(c.name);
    TSequenceDocument* document = Open(c.name, kRows);
    TSequenceDocumentView* editor = EditorIn(document);
    auto select = [&] { SelectFor(document, c); };
    for (CommandNumber command : c.setUp) {
      select();
      if (command == kSequenceCopyCommand) {
        // What is pasted: columns 2 to 5 of every row.
        editor->DeselectAll(false);
        editor->GetResiduePane()->SetColumnSelection(ResidueSpan{2, 6}, false);
        static_cast<TEventHandler*>(editor->GetResiduePane())->BecomeTarget();
        qttest::Settle();
      }
      Menu(command);
    }
    select();
    document->SaveAs(SpecFromPath(Dir() / (std::string(c.name) + ".nuc")));
    select();
    const std::string before = Rows(document->GetTree());
    RunCommand(c.command);
    EXPECT_NE(Rows(document->GetTree()), before) << "the command changed nothing";
    EXPECT_TRUE(document->IsChanged()) << "done";
    const std::string done = Rows(document->GetTree());
    EXPECT_EQ(Consensus(document), ConsensusOfRows(document)) << "done";
    Menu(cUndo);
    EXPECT_EQ(Consensus(document), ConsensusOfRows(document)) << "undone";
    EXPECT_EQ(Rows(document->GetTree()), before);
    EXPECT_FALSE(document->IsChanged()) << "undone";
    Menu(cRedo);
    EXPECT_EQ(Consensus(document), ConsensusOfRows(document)) << "redone";
    EXPECT_EQ(Rows(document->GetTree()), done) << "Redo leaves what the command left";
    EXPECT_TRUE(document->IsChanged()) << "redone";
    Menu(cUndo);
    EXPECT_EQ(Consensus(document), ConsensusOfRows(document)) << "undone again";
    EXPECT_FALSE(document->IsChanged()) << "undone again";
    document->Close(true);
    qttest::Settle();
  }
}

// Align on a saved document whose disk refuses its writes from the n-th on, for each write the
// alignment makes (scratch files of the run as it starts and as it computes, the rows going into
// the document, the Align command's step): one alert, naming the document by its window title
// and no scratch file, says what the document holds. Either the sequences were not aligned and the
// document is as it was, reading unchanged; or only the Align command's step was refused, and the
// sequences stay aligned, the consensus row as it was, the document changed and the alignment not
// undone by Undo. With nothing refused there is no alert, and Undo brings the document back.
TEST_F(KeptConsensus, AnAlignmentTheDiskRefusesNamesTheDocumentAndSaysWhatItHolds) {
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  // A document saved in a file of the window's title.
  auto open = [&](const std::string& title) {
    TSequenceDocument* document = Open(title + ".nuc", kRows);
    document->SaveAs(SpecFromPath(Dir() / (title + ".nuc")));
    SelectRows(document, {"sa"});
    return document;
  };
  // The real rows (not the consensus) as they are.
  auto realRows = [](TSequenceDocument* document) {
    std::string out;
    TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if ((tree.Flags(i) & kTreeComputed) == 0) out += tree.SequenceAt(i)->GetName() + "=" + ResiduesOf(*tree.SequenceAt(i)) + "\n";
    return out;
  };
  int64_t writes = 0;
  std::string aligned;
  {
    TSequenceDocument* document = open("counted");
    const std::string before = Rows(document->GetTree());
    CountingWrites counting;
    RunCommand(kAlignSequencesCommand);
    writes = counting.Count();
    aligned = realRows(document);
    EXPECT_TRUE(alerts.empty());
    Menu(cUndo);
    EXPECT_EQ(Rows(document->GetTree()), before);
    EXPECT_FALSE(document->IsChanged());
    document->Close(true);
    qttest::Settle();
  }
  ASSERT_GT(writes, 1);
  // What a refused Align can leave, and the alert that says so (its message, a return, its reason;
  // ^0 the window's title).
  struct Outcome {
    const char* name;
    bool rowsAligned;
    const char* message;
  };
  const Outcome kOutcomes[] = {
      {"not aligned", false, "The sequences of “^0” could not be aligned, so the document is as it was.\rThe disk is full."},
      {"aligned, the consensus not brought up to date", true,
       "The sequences of “^0” were aligned, but the rows computed from them, such as the consensus, could not be "
       "brought up to date, and the alignment cannot be undone. The document holds the aligned sequences, not yet "
       "saved.\rThe disk is full."},
  };
  std::map<std::string, int> seen;
  for (int64_t n = 1; n <= writes; ++n) {
    SCOPED_TRACE("refused from write " + std::to_string(n));
    TSequenceDocument* document = open("refused at " + std::to_string(n));
    const std::string title = document->GetMainWindow()->GetTitle();
    ASSERT_EQ(title, "refused at " + std::to_string(n) + ".nuc");
    const std::string before = Rows(document->GetTree());
    const std::string realBefore = realRows(document);
    const std::string consensusBefore = ResiduesOf(*EditorIn(document)->GetConsensusSequence());
    alerts.clear();
    {
      FailingWrites full(n);
      RunCommand(kAlignSequencesCommand);
    }
    qttest::Settle();
    const bool rowsAligned = realRows(document) != realBefore;
    const Outcome* outcome = nullptr;
    for (const Outcome& o : kOutcomes)
      if (o.rowsAligned == rowsAligned) outcome = &o;
    ASSERT_NE(outcome, nullptr);
    ++seen[outcome->name];
    ASSERT_EQ(alerts.size(), 1u) << outcome->name;
    std::string expected = outcome->message;
    expected.replace(expected.find("^0"), 2, title);
    EXPECT_EQ(MacRomanToUTF8(alerts[0].message), expected);
    if (rowsAligned) {
      EXPECT_EQ(realRows(document), aligned);
      EXPECT_EQ(ResiduesOf(*EditorIn(document)->GetConsensusSequence()), consensusBefore);
      EXPECT_TRUE(document->IsChanged());
      Menu(cUndo);
      EXPECT_EQ(realRows(document), aligned);
    } else {
      EXPECT_EQ(Rows(document->GetTree()), before);
      EXPECT_FALSE(document->IsChanged());
    }
    document->Close(true);
    qttest::Settle();
  }
  for (const Outcome& o : kOutcomes) EXPECT_GT(seen[o.name], 0) << o.name;
}

// A command the disk refuses on a saved alignment leaves the rows and the document as they were;
// a key typed into a row after it then gives the consensus of the rows as they are, and Save
// writes that. (The letters counted in each column were those of the rows as the refused command
// had changed them: the key's consensus, and Save after it, read the rows the command left, and
// an Undo then gave a document reading unchanged with another consensus than its file.)
TEST_F(KeptConsensus, ACommandTheDiskRefusesLeavesTheConsensusOfTheRowsAsTheyWere) {
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const HistoryCommandCase cases[] = {
      {"every gap removed", kRemoveAllGapsCommand, {"sa"}},
      {"gaps of a row removed", kRemoveSelectedGapsCommand, {"sb"}},
      {"columns cleared", kSequenceClearCommand, {}, 2, 6},
      {"columns reverse-complemented", kReverseComplementCommand, {}, 0, 5},
      {"row cleared", kSequenceClearCommand, {"sc"}},
  };
  for (const HistoryCommandCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSequenceDocument* document = Open(c.name, kRows);
    const fs::path file = Dir() / (std::string(c.name) + ".nuc");
    document->SaveAs(SpecFromPath(file));
    SelectFor(document, c);
    const std::string before = Rows(document->GetTree());
    const int32_t agreementBefore = EditorIn(document)->GetAgreementPercent();
    alerts.clear();
    {
      FailingWrites full(1);
      RunCommand(c.command);
    }
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_NE(alerts[0].message.find("as it was"), std::string::npos) << alerts[0].message;
    ASSERT_EQ(Rows(document->GetTree()), before);
    EXPECT_FALSE(document->IsChanged());
    EXPECT_EQ(EditorIn(document)->GetAgreementPercent(), agreementBefore);

    const int32_t sb = 3;  // below the consensus row and sa
    ASSERT_EQ(document->GetTree().SequenceAt(sb)->GetName(), "sb");
    EditorIn(document)->RestoreTextSelection(SavedTextSelection{sb, 0, 0}, true);
    qttest::Settle();
    qttest::Type(document->GetMainWindow(), "G");
    qttest::Settle();
    EXPECT_EQ(Consensus(document), ConsensusOfRows(document));
    document->Save();
    EXPECT_EQ(FileRows(file), Rows(document->GetTree()));
    document->Close(true);
    qttest::Settle();
  }
}

// Typing runs in one row after another of a three-chunk alignment (rows of other lengths, lower
// case, gaps, a letter none of the rows held, the longest row growing and shrinking), the idle
// catching up left to run between keys: after each run the kept consensus, score and agreement are
// those of the same rows in a document made afresh. (The column counts kept between keys leave
// the row typed in out; a run in another row moves that row into them.)
TEST_F(KeptConsensus, TypingRunsInSeveralRowsKeepTheConsensusOfTheRowsMadeAfresh) {
  const std::vector<std::pair<std::string, std::string>> rows =
      RandomRows(7, {{"a", 9000}, {"b", 8800}, {"c", 9100}, {"d", 700}}, "AACCGGTTacgt--");
  TSequenceDocument* document = Open("typed", rows);
  TSequenceDocumentView* editor = EditorIn(document);
  editor->ToggleScoreRow();
  qttest::Settle();
  struct Run {
    std::string row;
    int32_t caret;
    std::vector<std::string> keys;
  };
  const std::vector<Run> runs = {
      {"b", 100, {"G", "T"}},
      {"b", 8000, {"T", "T", "Backspace"}},
      {"d", 50, {"A", "N"}},  // another row: N is a letter no row held
      {"c", 9100, {"G", "G"}},  // the longest row grows
      {"c", 9102, {"Backspace", "Backspace", "Backspace"}},
      {"a", 4096, {"Backspace", "C"}},
      {"b", 3, {"n", "-", "A"}},
  };
  for (const Run& run : runs) {
    SCOPED_TRACE(run.row + " at " + std::to_string(run.caret));
    TSequenceTree& tree = document->GetTree();
    int32_t index = 0;
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if (tree.SequenceAt(i)->GetName() == run.row) index = i;
    editor->RestoreTextSelection(SavedTextSelection{index, run.caret, run.caret}, true);
    qttest::Settle();
    const int32_t length = tree.SequenceAt(index)->GetLength(0);
    int32_t change = 0;
    for (const std::string& key : run.keys) {
      if (key == "Backspace") qttest::Key(document->GetMainWindow(), key);
      else qttest::Type(document->GetMainWindow(), key);
      qttest::Settle();
      change += key == "Backspace" ? -1 : 1;
    }
    ASSERT_EQ(tree.SequenceAt(index)->GetLength(0), length + change);
    const std::string kept = Consensus(document);
    const std::string keptScore = ResiduesOf(*editor->GetScoreSequence());
    const int32_t keptAgreement = editor->GetAgreementPercent();

    std::vector<std::pair<std::string, std::string>> now;
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if ((tree.Flags(i) & kTreeComputed) == 0) now.emplace_back(tree.SequenceAt(i)->GetName(), ResiduesOf(*tree.SequenceAt(i)));
    TSequenceDocument* fresh = Open("fresh", now);
    EditorIn(fresh)->ToggleScoreRow();
    qttest::Settle();
    EXPECT_EQ(kept, Consensus(fresh));
    EXPECT_EQ(keptScore, ResiduesOf(*EditorIn(fresh)->GetScoreSequence()));
    EXPECT_EQ(keptAgreement, EditorIn(fresh)->GetAgreementPercent());
    fresh->CloseWindows();
    qttest::Settle();
  }
}

// Typing into a long alignment: the columns in view follow each key at once, those beyond it wait
// until no key has come for a while (a key meanwhile puts them off again), and a save while they
// wait writes the consensus of every column.
TEST_F(KeptConsensus, ColumnsBeyondTheViewAreRebuiltWhenTypingPausesAndBeforeASave) {
  TestClock clock;
  TSequenceDocument* document = OpenLongWithCaret(60000);
  TSequenceDocumentView* editor = EditorIn(document);
  auto idle = [] { TDispatcher::Get()->DoIdleTime(idleContinue); };
  auto fresh = [&] { return FreshConsensus(document); };

  qttest::Type(document->GetMainWindow(), "G");
  idle();
  EXPECT_TRUE(editor->IsConsensusPending());
  clock.Advance(2);
  idle();
  EXPECT_TRUE(editor->IsConsensusPending());
  qttest::Type(document->GetMainWindow(), "T");  // puts the rest off again
  clock.Advance(2);
  idle();
  EXPECT_TRUE(editor->IsConsensusPending());
  clock.Advance(1);
  idle();
  EXPECT_FALSE(editor->IsConsensusPending());
  EXPECT_EQ(ResiduesOf(*editor->GetConsensusSequence()), fresh());

  qttest::Type(document->GetMainWindow(), "C");
  ASSERT_TRUE(editor->IsConsensusPending());
  const fs::path file = Dir() / "pending.nuc";
  document->SaveAs(SpecFromPath(file));
  const std::string name = editor->GetConsensusSequence()->GetName();
  const std::string expected = fresh();
  std::string saved;
  const std::unique_ptr<TSequenceDocument> read = OpenDocument(file, kDNASequenceDocument);
  for (int32_t i = 1; i <= read->GetTree().GetCount(); ++i)
    if (read->GetTree().SequenceAt(i)->GetName() == name) saved = ResiduesOf(*read->GetTree().SequenceAt(i));
  EXPECT_EQ(saved, expected);
}

// A command or a drawing that reads the consensus right after a key, before the columns beyond the
// view are caught up (no tick has passed), reads the consensus of every column.
TEST_F(KeptConsensus, CommandsAndDrawingRightAfterAKeyReadTheWholeConsensus) {
  TestClock clock;
  // The residues of the row of the name in a tree, empty when there is none.
  auto rowOf = [](TSequenceTree& tree, const std::string& name) {
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if (tree.SequenceAt(i)->GetName() == name) return ResiduesOf(*tree.SequenceAt(i));
    return std::string();
  };
  struct Case {
    const char* what;
    // Acts on the document and returns the columns of the consensus it read, from the first given.
    std::function<std::string(TSequenceDocument*, int32_t& first)> act;
  };
  const Case cases[] = {
      {"copy of columns beyond the view",
       [&](TSequenceDocument* document, int32_t& first) {
         const int32_t end = document->GetTree().MaxLength(kTreeShown);
         first = end - 100;
         TSequenceCodonView* pane = EditorIn(document)->GetResiduePane();
         pane->SetColumnSelection(ResidueSpan{first, end}, false);
         static_cast<TEventHandler*>(pane)->BecomeTarget();
         Menu(kSequenceCopyCommand);
         auto* clip = dynamic_cast<TSequenceClipView*>(GetClipboardView());
         return clip != nullptr ? rowOf(*clip->GetTree(), EditorIn(document)->GetConsensusSequence()->GetName()) : std::string();
       }},
      {"export of all sequences",
       [&](TSequenceDocument* document, int32_t& first) {
         first = 0;
         document->GetMainWindow()->Select();
         EXPECT_TRUE(document->DoMenuCommand(kExportAllCommand));
         auto* sheet = dynamic_cast<TNavDialog*>(TDispatcher::Get()->GetFrontWindow());
         if (sheet == nullptr) return std::string();
         auto* format = FindIn<TPopup>(sheet, kNavFormatPopupID);
         const int16_t fasta = 9;
         format->SetCurrentItem(fasta, true);
         format->SendControlEvent(nullptr);
         FindIn<TEditText>(sheet, kNavNameID)->SetText("all.fasta", true);
         ClickView(sheet, kNavActionID);
         qttest::Settle();
         TSequenceDocument back(nullptr, kDNASequenceDocument);
         back.GetTree().ImportFile(SpecFromPath(Dir() / "all.fasta"), ExportFormatForIndex(fasta - 1));
         return rowOf(back.GetTree(), EditorIn(document)->GetConsensusSequence()->GetName());
       }},
      {"the view scrolled past the caret and drawn",
       [&](TSequenceDocument* document, int32_t& first) {
         TSequenceCodonView* pane = EditorIn(document)->GetResiduePane();
         TScroller* scroller = pane->GetScroller(true);
         scroller->ScrollTo(scroller->GetScrollLimit(), true);
         int width = 0, height = 0;
         qttest::GrabWindow(document->GetMainWindow(), width, height);
         const ResidueSpan shown = pane->GetVisibleResidueRange();
         first = shown.start;
         return ResiduesOf(*EditorIn(document)->GetConsensusSequence()).substr(size_t(shown.start), size_t(shown.end - shown.start));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSequenceDocument* document = OpenLongWithCaret(60000);
    TSequenceDocumentView* editor = EditorIn(document);
    qttest::Type(document->GetMainWindow(), "G");
    ASSERT_TRUE(editor->IsConsensusPending());
    int32_t first = 0;
    const std::string read = c.act(document, first);
    const std::string expected = FreshConsensus(document);
    ASSERT_FALSE(read.empty());
    EXPECT_EQ(read, expected.substr(size_t(first), read.size()));
    EXPECT_EQ(first + read.size(), expected.size());  // through the last column
    document->CloseWindows();
    qttest::Settle();
  }
}

// The columns beyond the view rebuilt at a pause after a key, the disk refusing the writes of that
// rebuild from each of them on in turn, or at that write alone: the rebuild is one change, so the
// rows, the consensus (and score) row and the change count are as they were before the pause,
// and one alert says that the consensus could not be brought up to date and the document is as it
// was. A pause after it gives no second alert and changes nothing while the disk still refuses; a
// Save then is refused and leaves the file as it was. Once the disk takes writes again, the
// consensus kept is that of the rows made afresh, and Save writes it. (The rebuild wrote its
// columns as many changes of their own: a refusal left part of the rows written, and the document
// counted changed, while the alert said the document was as it was; every pause tried again and
// alerted again.)
TEST_F(KeptConsensus, ARebuildAtAPauseTheDiskRefusesLeavesTheDocumentAsItWasAndSaysSoOnce) {
  TestClock clock;
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const std::vector<std::pair<std::string, std::string>> rows =
      RandomRows(3, {{"a", 9000}, {"b", 9000}, {"c", 8990}}, "ACGT-");
  // A pause long enough for the rebuild, and for its next try after a refusal.
  auto pause = [&] {
    clock.Advance(600);
    TDispatcher::Get()->DoIdleTime(idleContinue);
    qttest::Settle();
  };
  struct Case {
    const char* name;
    bool score;       // the score row shown besides the consensus
    const char* key;  // typed at column 100 of row b
  };
  const Case cases[] = {
      {"a residue typed, the rows growing", false, "G"},
      {"a residue deleted, the columns after it changing", false, "Backspace"},
      {"a residue typed, with the score row", true, "T"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The document saved, its consensus whole, and the key typed: the columns beyond the view wait.
    auto open = [&](const std::string& title) {
      TSequenceDocument* document = Open(title, rows);
      if (c.score) EditorIn(document)->ToggleScoreRow();
      qttest::Settle();
      document->SaveAs(SpecFromPath(Dir() / (title + ".nuc")));
      TSequenceDocumentView* editor = EditorIn(document);
      editor->CompleteConsensus();
      TSequenceTree& tree = document->GetTree();
      int32_t b = 0;
      for (int32_t i = 1; i <= tree.GetCount(); ++i)
        if (tree.SequenceAt(i)->GetName() == "b") b = i;
      editor->RestoreTextSelection(SavedTextSelection{b, 100, 100}, true);
      qttest::Settle();
      if (std::string(c.key) == "Backspace") qttest::Key(document->GetMainWindow(), c.key);
      else qttest::Type(document->GetMainWindow(), c.key);
      qttest::Settle();
      EXPECT_TRUE(editor->IsConsensusPending());
      return document;
    };
    int64_t writes = 0;
    {
      TSequenceDocument* document = open("counted");
      CountingWrites counting;
      pause();
      writes = counting.Count();
      EXPECT_FALSE(EditorIn(document)->IsConsensusPending());
      document->Close(true);
      qttest::Settle();
    }
    ASSERT_GT(writes, 1);
    for (const int64_t failCount : {int64_t(1), INT64_MAX}) {
      for (int64_t n = 1; n <= writes; ++n) {
        SCOPED_TRACE("refused at write " + std::to_string(n) + (failCount == 1 ? " alone" : " on"));
        TSequenceDocument* document = open("refused at " + std::to_string(n));
        TSequenceDocumentView* editor = EditorIn(document);
        const fs::path file = document->GetFile()->GetPath();
        const std::string before = Rows(document->GetTree());
        const std::string score = c.score ? ResiduesOf(*editor->GetScoreSequence()) : std::string();
        const int32_t changes = document->GetChangeCount(), agreement = editor->GetAgreementPercent();
        const std::string inFile = FileRows(file);
        alerts.clear();
        std::optional<FailingWrites> full(std::in_place, n, failCount);
        pause();
        ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
        EXPECT_EQ(alerts[0], "The rows computed from the sequences of \u201c" + std::string(document->GetTitle()) +
                                 "\u201d, such as the consensus, could not be brought up to date, so the document is as "
                                 "it was. They catch up once the disk takes writes again, and always before the "
                                 "document is saved.\rThe disk is full.");
        EXPECT_EQ(Rows(document->GetTree()), before);
        if (c.score) EXPECT_EQ(ResiduesOf(*editor->GetScoreSequence()), score);
        EXPECT_EQ(document->GetChangeCount(), changes);
        EXPECT_EQ(editor->GetAgreementPercent(), agreement);
        EXPECT_TRUE(editor->IsConsensusPending());
        pause();  // tried again: quietly, and refused again unless only the one write was
        EXPECT_EQ(alerts.size(), 1u);
        if (failCount != 1) {
          EXPECT_EQ(Rows(document->GetTree()), before);
          EXPECT_EQ(document->GetChangeCount(), changes);
          Menu(cSave);
          ASSERT_EQ(alerts.size(), 2u) << ::testing::PrintToString(alerts);
          EXPECT_EQ(alerts[1].find("\u201c" + std::string(document->GetTitle()) + "\u201d could not be saved"), 0u) << alerts[1];
          alerts.pop_back();
        }
        full.reset();
        EXPECT_EQ(FileRows(file), inFile);
        pause();
        EXPECT_FALSE(editor->IsConsensusPending());
        EXPECT_EQ(ResiduesOf(*editor->GetConsensusSequence()), FreshConsensus(document));
        EXPECT_EQ(alerts.size(), 1u);
        Menu(cSave);
        EXPECT_EQ(FileRows(file), Rows(document->GetTree()));
        EXPECT_EQ(alerts.size(), 1u);
        document->Close(true);
        qttest::Settle();
      }
    }
  }
}

// A row whose residues cannot be read (its file cut short by another program) as the counts hand
// the row typed in over to another: the counts are made afresh of the rows that count, and never
// count the row typed in beside the residues it holds.
class ReadRefusingSequence : public TNucleotideSequence {
 public:
  ReadRefusingSequence(const char* name, const std::string& residues) : TNucleotideSequence(name) {
    AdoptResidueStream(std::make_unique<CRandomAccessStream_AC>(
        new CMemoryStreamRep_AC(std::vector<uint8_t>(residues.begin(), residues.end()))));
  }
  uint8_t* LockResidues(int32_t start, int32_t end, int16_t flags) override {
    if (refused) ThrowCException(eofErr);
    return TNucleotideSequence::LockResidues(start, end, flags);
  }
  bool refused = false;
};

TEST(ConsensusCounts, ARowThatCannotBeReadWhenTypingMovesToItLeavesNoRowCountedTwice) {
  const int32_t length = CConsensusColumns::kChunk + 10;
  std::string ac, gt;
  for (int32_t i = 0; i < length; ++i) {
    ac += "AC"[i % 2];
    gt += "GT"[i % 2];
  }
  ReadRefusingSequence a("a", ac), b("b", gt), c("c", ac);
  std::vector<TSequence*> rows{&a, &b, &c};
  bool gap[256] = {};
  gap[uint8_t('-')] = true;
  auto weigh = [&](CConsensusColumns& columns, TSequence& typed, std::string& consensus) {
    const std::string held = typed.GetLength(0) > 0 ? (&typed == &b ? gt : ac) : std::string();
    consensus.assign(size_t(length), ' ');
    std::string score(size_t(length), ' ');
    int64_t agreement = 0;
    for (int32_t from = 0; from < length; from += CConsensusColumns::kChunk) {
      const int32_t end = std::min(length, from + CConsensusColumns::kChunk);
      agreement += columns.Weigh(from, end, 3, reinterpret_cast<const uint8_t*>(held.data()) + from, end - from,
                                 reinterpret_cast<uint8_t*>(consensus.data()) + from,
                                 reinterpret_cast<uint8_t*>(score.data()) + from);
    }
    return agreement;
  };
  // Typing in b, the counts hold a and c; typing moves to a, and a cannot be read to take it out
  // (b having been put back into the first chunk), or b cannot be read to put it back.
  for (ReadRefusingSequence* unreadable : {&a, &b}) {
    SCOPED_TRACE(unreadable == &a ? "the row typed in next" : "the row typed in until now");
    CConsensusColumns columns;
    columns.Prepare(rows, &a, gap, 'n', &b);
    std::string consensus;
    weigh(columns, b, consensus);
    unreadable->refused = true;
    EXPECT_THROW(columns.LeaveOut(&a), CException_AC);
    unreadable->refused = false;
    columns.Prepare(rows, &a, gap, 'n', &a);
    CConsensusColumns fresh;
    fresh.Prepare(rows, &a, gap, 'n', &a);
    std::string expected;
    const int64_t agreement = weigh(fresh, a, expected);
    EXPECT_EQ(weigh(columns, a, consensus), agreement);
    EXPECT_EQ(consensus, expected);
  }
}

}  // namespace
