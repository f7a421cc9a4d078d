// The command history of a sequence document after residues were typed into a row in the text pane
// (Qt, headless): every command of the menus that changes residues is either a command that Undo
// takes back whole, or ends the typing, so that Undo never replays the typing at offsets the
// command has moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "analysis/AnalysisScheduler.h"
#include "analysis/AnalysisServer.h"
#include "app/DocumentKinds.h"
#include "app/InfoView.h"
#include "platform/files/Files.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignCommand.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/TypingMonitor.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "ui/SwitchableClusters.h"

using namespace quillon::test;

namespace {

// What is selected when the command runs: the caret or residues of the typed row in the text pane
// (given as raw offsets), the first or second row by its name, or columns over both rows in the
// residue pane.
enum class Selected { kText, kFirstRow, kSecondRow, kColumns, kFirstRowOutsideTextMode };
constexpr CommandNumber kSequenceInfoCommand = 11001;
constexpr CommandNumber kExpandAllCommand = 7203;
constexpr CommandNumber kCollapseAllCommand = 7204;

// How the change is made: the case's menu command, or a change made outside the history: a file
// imported or dropped, the Info window's RNA, the residue at the caret corrected in the typing
// monitor's verify mode (a G for the A), or the alignment run to its end, Undo chosen while it
// waits to run.
enum class Change { kMenuCommand, kFileImported, kFileDropped, kRNAChosenInInfo, kMonitorCorrection, kAlignmentRun };

struct HistoryCase {
  const char* name;
  CommandNumber command;
  Selected selection;
  int32_t from = 0, to = 0;  // the text or column range
  // The rows, separated by a space, once the command is done and once it is undone ('?' stands
  // for any residue: random ones). A command Undo does not take back leaves them done.
  const char* done;
  const char* undone;
  Change change = Change::kMenuCommand;
  // A consensus row shown above the rows before they are typed in.
  bool consensusFirst = false;
  // Whether the command changes what the document's file holds.
  bool changes = true;
};

// Rows "A--CGTACGT" and "ACGGGTACGT", "TT" typed after "A--CG": "A--CGTTTACGT ACGGGTACGT". A
// row shows a '>' for each level it is indented by; the score row (of bytes, not residues) shows
// as "score".
const HistoryCase kHistoryCases[] = {
    {"every gap removed", kRemoveAllGapsCommand, Selected::kText, 7, 7, "ACGTTTACGT ACGGGTACGT", "A--CGTTTACGT ACGGGTACGT"},
    {"gaps of the selected row removed", kRemoveSelectedGapsCommand, Selected::kFirstRow, 0, 0, "ACGTTTACGT ACGGGTACGT",
     "A--CGTTTACGT ACGGGTACGT"},
    {"gaps of the text selection removed", kRemoveSelectedGapsCommand, Selected::kText, 0, 2, "A-CGTTTACGT ACGGGTACGT",
     "A--CGTTTACGT ACGGGTACGT"},
    {"text selection reverse-complemented", kReverseComplementCommand, Selected::kText, 3, 8,
     "A--AAACGACGT ACGGGTACGT", "A--CGTTTACGT ACGGGTACGT"},
    {"unspecified residues at the caret", kUnknownResiduesCommand, Selected::kText, 7, 7, "A--CGTTnnTACGT ACGGGTACGT",
     "A--CGTTnnTACGT ACGGGTACGT"},
    {"random residues at the caret", kRandomResiduesCommand, Selected::kText, 7, 7, "A--CGTT??TACGT ACGGGTACGT",
     "A--CGTT??TACGT ACGGGTACGT"},
    {"row cleared", kSequenceClearCommand, Selected::kFirstRow, 0, 0, "ACGGGTACGT", "A--CGTTTACGT ACGGGTACGT"},
    {"row cut", kSequenceCutCommand, Selected::kFirstRow, 0, 0, "ACGGGTACGT", "A--CGTTTACGT ACGGGTACGT"},
    {"columns cleared", kSequenceClearCommand, Selected::kColumns, 1, 4, "AGTTTACGT AGTACGT",
     "A--CGTTTACGT ACGGGTACGT"},
    {"a FASTA file imported", 0, Selected::kText, 7, 7, "A--CGTTTACGT ACGGGTACGT GGGCCC",
     "A--CGTTTACGT ACGGGTACGT GGGCCC", Change::kFileImported},
    {"a FASTA file dropped on the editor", 0, Selected::kText, 7, 7, "A--CGTTTACGT ACGGGTACGT GGGCCC",
     "A--CGTTTACGT ACGGGTACGT GGGCCC", Change::kFileDropped},
    {"RNA chosen in the row's Info window", kSequenceInfoCommand, Selected::kText, 7, 7, "A--CGUUUACGU ACGGGTACGT",
     "A--CGUUUACGU ACGGGTACGT", Change::kRNAChosenInInfo},
    {"gaps of a text selection without gaps", kRemoveSelectedGapsCommand, Selected::kText, 5, 8,
     "A--CGTTTACGT ACGGGTACGT", "A--CGTACGT ACGGGTACGT", Change::kMenuCommand, false, false},
    {"residue corrected in the typing monitor", 0, Selected::kText, 0, 0, "G--CGTTTACGT ACGGGTACGT",
     "G--CGTTTACGT ACGGGTACGT", Change::kMonitorCorrection},
    {"rows aligned", kAlignSequencesCommand, Selected::kText, 7, 7, "ACGTTTACGT ACGGGTACGT", "A--CGTTTACGT ACGGGTACGT",
     Change::kAlignmentRun},
    {"new sequence", kNewSequenceCommand, Selected::kText, 7, 7, "A--CGTTTACGT  ACGGGTACGT", "A--CGTTTACGT ACGGGTACGT"},
    {"second row indented", kIndentCommand, Selected::kSecondRow, 0, 0, "A--CGTTTACGT >ACGGGTACGT",
     "A--CGTTTACGT ACGGGTACGT"},
    {"outdent of a row at the top level", kOutdentCommand, Selected::kSecondRow, 0, 0,
     "A--CGTTTACGT ACGGGTACGT", "A--CGTACGT ACGGGTACGT", Change::kMenuCommand, false, false},
    {"consensus row shown", kToggleConsensusCommand, Selected::kText, 7, 7, "ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT",
     "ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT"},
    {"score row shown", kToggleScoreCommand, Selected::kText, 7, 7, "score A--CGTTTACGT ACGGGTACGT", "score A--CGTTTACGT ACGGGTACGT"},
    {"adornment switched on", kToggleShadingCommand, Selected::kText, 7, 7, "score ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT",
     "score ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT"},
    {"consensus kept updated", kKeepConsensusUpdatedCommand, Selected::kText, 7, 7, "ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT",
     "ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT", Change::kMenuCommand, true},
    {"consensus updated", kUpdateConsensusCommand, Selected::kText, 7, 7, "ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT",
     "ACGnGTnnnnGT A--CGTTTACGT ACGGGTACGT", Change::kMenuCommand, true},
    {"sequence format changed", kEditSequenceFormatCommand, Selected::kText, 7, 7, "A--CGTTTACGT ACGGGTACGT",
     "A--CGTTTACGT ACGGGTACGT"},
};

class CommandHistory : public SequenceWindowTest {
 protected:
  TSequenceDocumentView* Editor() { return EditorIn(fDocument); }
  std::string Rows() {
    std::string out;
    TSequenceTree& tree = fDocument->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      TSequence* row = tree.SequenceAt(i);
      out += (i > 1 ? " " : "") + std::string(size_t(tree.Depth(i)), '>') +
             (row == Editor()->GetScoreSequence() ? "score" : ResiduesOf(*row));
    }
    return out;
  }
  static bool Matches(const std::string& rows, const std::string& expected) {
    if (rows.size() != expected.size()) return false;
    for (size_t i = 0; i < rows.size(); ++i)
      if (expected[i] != '?' ? rows[i] != expected[i] : rows[i] == ' ' || rows[i] == '-') return false;
    return true;
  }
  void Select(const HistoryCase& c) {
    switch (c.selection) {
      case Selected::kText:
        Editor()->RestoreTextSelection(SavedTextSelection{fTyped, c.from, c.to}, true);
        break;
      case Selected::kFirstRow:
      case Selected::kSecondRow:
        Editor()->SetSequenceSelected(c.selection == Selected::kFirstRow ? 1 : 2, true, false);
        Editor()->BecomeTarget();  // as a click on a row's name makes it
        break;
      case Selected::kFirstRowOutsideTextMode:
        Editor()->SetTextEditSequence(0, true);
        Editor()->SetSequenceSelected(1, true, false);
        Editor()->BecomeTarget();
        break;
      case Selected::kColumns:
        Editor()->GetResiduePane()->SetColumnSelection(ResidueSpan{c.from, c.to}, false);
        static_cast<TEventHandler*>(Editor()->GetResiduePane())->BecomeTarget();
        break;
    }
    qttest::Settle();
  }
  void Run(const HistoryCase& c) {
    const std::filesystem::path file = Dir() / "more.fasta";
    WriteFileBytes(file, ">three\nGGGCCC\n");
    if (c.change == Change::kFileImported) {
      fDocument->ImportFile(SpecFromPath(file), kSeqFormatFASTA);  // as File > Import does
      qttest::Settle();
      return;
    }
    if (c.change == Change::kFileDropped) {
      TDragSession drag;
      TDragItem item(1);
      item.AddFlavor(kDragFlavorTypeHFS, file.string());
      drag.AddItem(item);
      Editor()->PostCommand(Editor()->MakeDropCommand(cDrop, drag));
      qttest::Settle();
      return;
    }
    if (c.change == Change::kRNAChosenInInfo) {
      fApp->MenuCommandChosen(c.command);
      qttest::Settle();
      TInfoView* view = fDocument->GetTree().SequenceAt(1)->GetInfo()->GetInfoView();
      ASSERT_NE(view, nullptr);
      TWindow* info = view->GetWindow();
      ASSERT_NE(info->FindSubView('rna '), nullptr);
      ClickView(info, 'rna ');
      fApp->CloseWindowByUser(info);  // which applies the choice
      qttest::Settle();
      return;
    }
    if (c.change == Change::kMonitorCorrection) {
      auto* monitor = new TSequenceMonitor;  // as the program's services make it
      monitor->Install();
      monitor->SetEditor(Editor());
      monitor->SetMode(MonitorMode::kVerify);
      AnswerNextDialog('newC', "G", 'okbt');
      qttest::Key(fDocument->GetMainWindow(), "Backspace");
      qttest::Settle();
      monitor->SetMode(MonitorMode::kOff);
      delete monitor;
      return;
    }
    if (c.change == Change::kAlignmentRun) {
      // The analysis runs as the program runs it: queued once its panel is confirmed, then done
      // by the scheduler. Undo chosen before the run has begun finds nothing to take back.
      TAnalysisScheduler scheduler;
      TAnalysisServer server;
      qttest::Later([] { qttest::Key(TDispatcher::Get()->GetFrontWindow(), "Return"); });
      fApp->MenuCommandChosen(c.command);
      qttest::Settle();
      fApp->MenuCommandChosen(cUndo);
      qttest::Settle();
      for (int32_t pass = 0; pass < 1000 && (scheduler.HasPendingTasks() || scheduler.ContinueWaitingTasks() > 0); ++pass) {
        scheduler.RunPendingTasks();
        qttest::Settle();
      }
      qttest::Settle();
      return;
    }
    Run(c.command);
  }
  // Answers the next modal dialog: the text into its field, then a click on the button.
  static void AnswerNextDialog(IDType field, std::string text, IDType button) {
    qttest::Later([field, text, button] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      if (dialog == nullptr || dialog->FindSubView(field) == nullptr) return;
      RequireCast<TEditText>(dialog->FindSubView(field))->SetText(text, false);
      ClickView(dialog, button);
    });
  }
  void Run(CommandNumber command) {
    if (command == kUnknownResiduesCommand || command == kRandomResiduesCommand) AnswerNextDialog('bmun', "2", 'ok  ');
    if (command == kNewSequenceCommand) AnswerNextDialog('name', "three", 'ok  ');
    if (command == kEditSequenceFormatCommand) AnswerNextDialog('numw', "5", 'ok  ');
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }

  // The two rows in a new window (under a consensus row when the case asks), "TT" typed.
  void OpenAndType(const HistoryCase& c) {
    fDocument = NewDNAWindow(c.name, {{"one", "A--CGTACGT"}, {"two", "ACGGGTACGT"}});
    fTyped = c.consensusFirst ? 2 : 1;
    if (c.consensusFirst) {
      Editor()->ToggleConsensusRow();
      qttest::Settle();
    }
    Editor()->RestoreTextSelection(SavedTextSelection{fTyped, 5, 5}, true);
    qttest::Settle();
    qttest::Type(fDocument->GetMainWindow(), "TT");
    qttest::Settle();
    ASSERT_TRUE(Rows().ends_with("A--CGTTTACGT ACGGGTACGT")) << Rows();
  }

  TSequenceDocument* fDocument = nullptr;
  int32_t fTyped = 1;  // the row typed in
};

// Residues typed, a command, then Undo, Undo, Redo, Redo as chosen from the menu: after each the
// rows are those the command's last step leaves. (Remove All Gaps ran outside the history: its
// Undo, offered as the typing's, took "TA" out of "ACGTTTACGT" where "TT" had been typed, and
// Redo typed it in again.)
TEST_F(CommandHistory, UndoAndRedoAfterTypingTakeBackExactlyTheLastCommand) {
  for (const HistoryCase& c : kHistoryCases) {
    SCOPED_TRACE(c.name);
    OpenAndType(c);
    Select(c);
    Run(c);
    const std::string expected[] = {c.done, c.undone, c.undone, c.done, c.done};
    const CommandNumber steps[] = {0, cUndo, cUndo, cRedo, cRedo};
    for (size_t step = 0; step < std::size(steps); ++step) {
      if (steps[step] != 0) {
        fApp->MenuCommandChosen(steps[step]);
        qttest::Settle();
      }
      EXPECT_TRUE(Matches(Rows(), expected[step])) << "step " << step << ": " << Rows() << ", not " << expected[step];
    }
    fDocument->Close(true);
    qttest::Settle();
  }
}

// The typing saved, each command of the table changes what the file holds and so counts as a
// change of the document, except the two that find nothing to change: the gap removal over
// residues without gaps and the outdent of a row at the top level. (Both counted as changes, the
// gap removal with an Undo that changed nothing.)
TEST_F(CommandHistory, ACommandCountsAsAChangeExactlyWhenItChangesWhatTheFileHolds) {
  for (const HistoryCase& c : kHistoryCases) {
    SCOPED_TRACE(c.name);
    OpenAndType(c);
    fDocument->SaveAs(SpecFromPath(Dir() / "typed.nuc"));
    ASSERT_FALSE(fDocument->IsChanged());
    Select(c);
    Run(c);
    EXPECT_EQ(fDocument->IsChanged(), c.changes);
    fDocument->Close(true);
    qttest::Settle();
  }
}

// With Confirm Changes on, the question before each command that changes residues names what it
// changes, and Cancel leaves the rows as they are. (Remove Selected Gaps with the keys in the row
// asked about the selected sequences; the insertions asked about the selected sequences at the
// insertion point.)
TEST_F(CommandHistory, TheConfirmationNamesWhatTheCommandChanges) {
  struct Confirmation {
    CommandNumber command;
    Selected selection;
    int32_t from, to;
    const char* question;
  };
  const Confirmation confirmations[] = {
      {kReverseComplementCommand, Selected::kText, 3, 8, "Reverse-complement the selected residues?"},
      {kReverseComplementCommand, Selected::kFirstRowOutsideTextMode, 0, 0, "Reverse-complement the selected sequences?"},
      {kRandomResiduesCommand, Selected::kText, 7, 7, "Insert random residues at the insertion point?"},
      {kRandomResiduesCommand, Selected::kText, 3, 8, "Replace the selected residues by random residues?"},
      {kRandomResiduesCommand, Selected::kFirstRowOutsideTextMode, 0, 0,
       "Insert random residues into the selected sequences?"},
      {kUnknownResiduesCommand, Selected::kText, 7, 7, "Insert unspecified residues at the insertion point?"},
      {kUnknownResiduesCommand, Selected::kText, 3, 8, "Replace the selected residues by unspecified residues?"},
      {kUnknownResiduesCommand, Selected::kFirstRowOutsideTextMode, 0, 0,
       "Insert unspecified residues into the selected sequences?"},
      {kRemoveSelectedGapsCommand, Selected::kText, 0, 2, "Remove the gaps from the selected residues?"},
      {kRemoveSelectedGapsCommand, Selected::kFirstRow, 0, 0, "Remove the gaps from the selected sequences?"},
      {kRemoveAllGapsCommand, Selected::kText, 7, 7, "Remove the gaps from every sequence?"},
  };
  std::string asked;
  SetAlertPresenter([&](const AlertContent& alert) {
    asked = alert.message;
    return int16_t(2);  // Cancel
  });
  SetConfirmSequenceChanges(true);
  struct Reset {
    ~Reset() {
      SetConfirmSequenceChanges(false);
      SetAlertPresenter({});
    }
  } reset;
  fDocument = NewDNAWindow("asked", {{"one", "A--CGTACGT"}, {"two", "ACGGGTACGT"}});
  for (const Confirmation& c : confirmations) {
    SCOPED_TRACE(c.question);
    Editor()->DeselectAll(false);
    Select(HistoryCase{"", c.command, c.selection, c.from, c.to, "", ""});
    asked.clear();
    fApp->MenuCommandChosen(c.command);
    qttest::Settle();
    EXPECT_EQ(asked, c.question);
    EXPECT_EQ(Rows(), "A--CGTACGT ACGGGTACGT");
  }
  fDocument->Close(true);
  qttest::Settle();
}

}  // namespace

// Collapsing the row above the row typed in hides that row, by Collapse All or by a double click on
// the upper row's index: the text pane lets go of the hidden row, so that keys typed next reach no
// row out of sight, and Undo still takes back the typing alone. (After Collapse All the keys went
// on into the hidden row.)
TEST_F(CommandHistory, CollapsingTheRowTypedInLetsGoOfItsTextPane) {
  for (const bool byIndexClick : {false, true}) {
    SCOPED_TRACE(byIndexClick ? "double click on the index" : "Collapse All");
    fDocument = NewDNAWindow("outline", {{"one", "A--CGTACGT"}, {"two", "ACGGGTACGT"}});
    Select(HistoryCase{"", 0, Selected::kSecondRow, 0, 0, "", ""});
    Run(kIndentCommand);
    Editor()->RestoreTextSelection(SavedTextSelection{2, 5, 5}, true);
    qttest::Settle();
    qttest::Type(fDocument->GetMainWindow(), "TT");
    qttest::Settle();
    ASSERT_EQ(Rows(), "A--CGTACGT >ACGGGTTTACGT");
    if (byIndexClick) {
      TSequenceCorridorView* index = Editor()->GetIndexPane();
      VPoint where{index->GetGeometry().RowRect(1, 1).top + 3, index->GetSize().h / 2};
      index->LocalToWindow(where);
      qttest::DoubleClick(fDocument->GetMainWindow(), where);
      qttest::Settle();
    } else {
      Run(kCollapseAllCommand);
    }
    ASSERT_EQ(fDocument->GetTree().Flags(2) & kTreeShown, 0);
    EXPECT_EQ(Editor()->GetTextEditIndex(), 0);
    qttest::Type(fDocument->GetMainWindow(), "GG");
    qttest::Settle();
    EXPECT_EQ(Rows(), "A--CGTACGT >ACGGGTTTACGT");
    Run(cUndo);
    EXPECT_EQ(Rows(), "A--CGTACGT >ACGGGTACGT");
    Run(kExpandAllCommand);
    EXPECT_NE(fDocument->GetTree().Flags(2) & kTreeShown, 0);
    fDocument->Close(true);
    qttest::Settle();
  }
}

namespace {

// How the typing that Undo takes back is made, once the rows are saved: keys typed; keys typed,
// the document saved, more keys; or keys the row refuses after keys it takes.
enum class Typing { kTyped, kSavedBetween, kRefusedAtTheEnd };

struct TypedUndoCase {
  const char* name;
  Typing typing;
};

const TypedUndoCase kTypedUndoCases[] = {
    {"keys typed", Typing::kTyped},
    {"keys typed after a save while typing", Typing::kSavedBetween},
    {"keys refused after keys taken", Typing::kRefusedAtTheEnd},
};

}  // namespace

// Typing taken back by Undo leaves the document as its file holds it: it reads unchanged, as after
// a command's Undo, and Redo makes it changed again. (The typing left it changed, so that Close
// asked to save a document equal to its file.)
TEST_F(CommandHistory, TypingTakenBackByUndoLeavesTheDocumentAsSaved) {
  for (const TypedUndoCase& c : kTypedUndoCases) {
    SCOPED_TRACE(c.name);
    fDocument = NewDNAWindow(c.name, {{"one", "A--CGTACGT"}, {"two", "ACGGGTACGT"}});
    const std::filesystem::path file = Dir() / "typed.nuc";
    fDocument->SaveAs(SpecFromPath(file));
    ASSERT_FALSE(fDocument->IsChanged());
    Editor()->RestoreTextSelection(SavedTextSelection{1, 5, 5}, true);
    qttest::Settle();
    TWindow* window = fDocument->GetMainWindow();
    qttest::Type(window, "TT");
    qttest::Settle();
    if (c.typing == Typing::kSavedBetween) {
      fApp->MenuCommandChosen(cSave);
      qttest::Settle();
      ASSERT_FALSE(fDocument->IsChanged());
      qttest::Type(window, "GA");
      qttest::Settle();
    }
    if (c.typing == Typing::kRefusedAtTheEnd) {
      qttest::Type(window, "#%");
      qttest::Settle();
    }
    const std::string saved = c.typing == Typing::kSavedBetween ? "A--CGTTTACGT ACGGGTACGT" : "A--CGTACGT ACGGGTACGT";
    ASSERT_NE(Rows(), saved);
    EXPECT_TRUE(fDocument->IsChanged());
    Run(cUndo);
    EXPECT_EQ(Rows(), saved);
    EXPECT_FALSE(fDocument->IsChanged());
    Run(cRedo);
    EXPECT_TRUE(fDocument->IsChanged());
    Run(cUndo);
    EXPECT_FALSE(fDocument->IsChanged());
    fDocument->Close(true);
    qttest::Settle();
  }
}

// A dialog of the document's settings confirmed after the typing was saved: a change of the
// document when something in it was changed, none when it was confirmed as it was (the document
// reads unchanged, and Undo still takes back the typing before it). (Sequence Format… and
// Alignment Adornment… confirmed as they were counted as changes.)
TEST_F(CommandHistory, ADialogConfirmedAsItWasIsNoChange) {
  struct DialogCase {
    const char* name;
    CommandNumber command;
    std::function<void(TWindow*)> answer;  // what is done in the dialog before OK
    bool changes;
  };
  const auto lineLength = [](const char* residues) {
    return [residues](TWindow* dialog) { RequireCast<TEditText>(dialog->FindSubView('numw'))->SetText(residues, false); };
  };
  const auto greyIdentical = [](TWindow* dialog) {
    qttest::Click(dialog, CentreOf(FindIn<TCheckBoxCluster>(dialog, 'gra ')->FindSubView('chk ')));
  };
  const DialogCase cases[] = {
      {"Sequence Format… as it was", kEditSequenceFormatCommand, [](TWindow*) {}, false},
      {"Sequence Format… with the line length it had", kEditSequenceFormatCommand, lineLength("50"), false},
      {"Sequence Format… with another line length", kEditSequenceFormatCommand, lineLength("40"), true},
      {"Alignment Adornment… as it was", kEditAdornmentCommand, [](TWindow*) {}, false},
      {"Alignment Adornment… with shading", kEditAdornmentCommand, greyIdentical, true},
  };
  for (const DialogCase& c : cases) {
    SCOPED_TRACE(c.name);
    const HistoryCase typed{c.name, 0, Selected::kText, 7, 7, "", ""};
    OpenAndType(typed);
    fDocument->SaveAs(SpecFromPath(Dir() / "settings.nuc"));
    ASSERT_FALSE(fDocument->IsChanged());
    qttest::Later([&c] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      c.answer(dialog);
      ClickView(dialog, 'ok  ');
    });
    fApp->MenuCommandChosen(c.command);
    qttest::Settle();
    EXPECT_EQ(fDocument->IsChanged(), c.changes);
    fApp->SetUpMenus();
    EXPECT_EQ(IsEnabled(cSave), c.changes);
    if (!c.changes) {
      Run(cUndo);
      EXPECT_EQ(Rows(), "A--CGTACGT ACGGGTACGT") << "Undo takes back the typing";
    }
    fDocument->Close(true);
    qttest::Settle();
  }
}
