// The command history of a sequence document after residues were typed into a row in the text pane
// (Qt, headless): every command of the menus that changes residues is either a command that Undo
// takes back whole, or ends the typing, so that Undo never replays the typing at offsets the
// command has moved.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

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
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"

using namespace quillon::test;

namespace {

// What is selected when the command runs: the caret or residues of the typed row in the text pane
// (given as raw offsets), the first row by its name, or columns over both rows in the residue pane.
enum class Selected { kText, kFirstRow, kColumns, kFirstRowOutsideTextMode };
constexpr CommandNumber kSequenceInfoCommand = 11001;

// How the change is made: the case's menu command, or a change made outside the history.
enum class Change { kMenuCommand, kFileImported, kFileDropped, kRNAChosenInInfo };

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
};

// Rows "A--CGTACGT" and "ACGGGTACGT", "TT" typed after "A--CG": "A--CGTTTACGT ACGGGTACGT".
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
};

class CommandHistory : public SequenceWindowTest {
 protected:
  TSequenceDocumentView* Editor() { return EditorIn(fDocument); }
  std::string Rows() {
    std::string out;
    TSequenceTree& tree = fDocument->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i) out += (i > 1 ? " " : "") + ResiduesOf(*tree.SequenceAt(i));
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
        Editor()->RestoreTextSelection(SavedTextSelection{1, c.from, c.to}, true);
        break;
      case Selected::kFirstRow:
        Editor()->SetSequenceSelected(1, true, false);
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
    Run(c.command);
  }
  void Run(CommandNumber command) {
    if (command == kUnknownResiduesCommand || command == kRandomResiduesCommand) {
      qttest::Later([] {
        TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
        if (dialog == nullptr || dialog->FindSubView('bmun') == nullptr) return;
        RequireCast<TNumberText>(dialog->FindSubView('bmun'))->SetValue(2, false);
        ClickView(dialog, 'ok  ');
      });
    }
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }

  TSequenceDocument* fDocument = nullptr;
};

// Residues typed, a command, then Undo, Undo, Redo, Redo as chosen from the menu: after each the
// rows are those the command's last step leaves. (Remove All Gaps ran outside the history: its
// Undo, offered as the typing's, took "TA" out of "ACGTTTACGT" where "TT" had been typed, and
// Redo typed it in again.)
TEST_F(CommandHistory, UndoAndRedoAfterTypingTakeBackExactlyTheLastCommand) {
  for (const HistoryCase& c : kHistoryCases) {
    SCOPED_TRACE(c.name);
    fDocument = NewDNAWindow(c.name, {{"one", "A--CGTACGT"}, {"two", "ACGGGTACGT"}});
    Editor()->RestoreTextSelection(SavedTextSelection{1, 5, 5}, true);
    qttest::Settle();
    qttest::Type(fDocument->GetMainWindow(), "TT");
    qttest::Settle();
    ASSERT_EQ(Rows(), "A--CGTTTACGT ACGGGTACGT");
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
