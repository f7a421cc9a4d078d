// The edits of the Edit and Sequence menus over a row whose residues are being typed in (they live
// in the text pane until they are stored), with a column range or with rows selected, done whole
// or refused by the disk at one of their writes (Qt, headless): a refused edit leaves every row
// as it was, typed residues included, and the document as it reads (unchanged rows are those its
// file holds); an edit done whole is undone to exactly those rows. The pane's own edits of the
// residues it holds are refused too when the kept consensus they rebuild cannot be written.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/DocumentKinds.h"
#include "platform/core/Exceptions.h"
#include "platform/files/Files.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence/StyleRuns.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"
#include "ui/FormatManager.h"
#include "ui/FormatMenus.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// Sequence menu commands the table drives (the editor's own numbers).
constexpr CommandNumber kRemoveAllGaps = 7502;
constexpr CommandNumber kRemoveSelectedGaps = 7503;

// Columns over the rows, rows by their names, or residues of the row typed in selected in the text
// pane (its own edits).
enum class Selection { kColumns, kRows, kTypedResidues };

struct EditCase {
  const char* name;
  Selection selection;
  CommandNumber command;
  // Whether Undo takes the edit back (else its rows are compared with those the edit makes when
  // nothing refuses it; random residues are compared by their length only).
  bool undoable = true;
  // A key pressed in place of the menu command (Backspace), when given.
  const char* key = nullptr;
  int32_t kind = kDNASequenceDocument;
  // A consensus row kept updated above the rows (every edit of the residues rebuilds it).
  bool keptConsensus = false;
};

class TypedRowEdits : public SequenceWindowTest {
 protected:
  void TearDown() override {
    SetAlertPresenter({});
    SequenceWindowTest::TearDown();
  }
  TSequenceDocumentView* Editor() { return EditorIn(fDocument); }
  TWindow* Window() { return fDocument->GetMainWindow(); }
  // Each row's name and residues.
  static std::string TreeRows(TSequenceTree& tree) {
    std::string out;
    for (int32_t i = 1; i <= tree.GetCount(); ++i) out += tree.SequenceAt(i)->GetName() + "=" + ResiduesOf(*tree.SequenceAt(i)) + "\n";
    return out;
  }
  std::string Rows() { return TreeRows(fDocument->GetTree()); }
  // The rows' names and lengths (random residues differ from run to run).
  static std::string Lengths(const std::string& rows) {
    std::string out;
    size_t from = 0;
    for (size_t end = rows.find('\n'); end != std::string::npos; from = end + 1, end = rows.find('\n', from)) {
      const size_t equals = rows.find('=', from);
      out += rows.substr(from, equals - from) + ":" + std::to_string(end - equals - 1) + "\n";
    }
    return out;
  }
  std::string FileRows(const fs::path& path) {
    const std::unique_ptr<TSequenceDocument> read = OpenDocument(path, fKind);
    return TreeRows(read->GetTree());
  }
  // Three gapped rows of the kind (under a kept consensus when asked); "GAT" typed into sb after
  // its third residue, the caret left there.
  void OpenAndType(int32_t kind, bool saved, const std::string& title, bool keptConsensus = false) {
    fKind = kind;
    const bool dna = kind == kDNASequenceDocument;
    if (dna) {
      fDocument = NewDNAWindow(title, {{"sa", "ACGT--ACGTAC"}, {"sb", "AC-TTGCA--GT"}, {"sc", "ACGTTG-AACGT"}});
    } else {
      fDocument = RequireCast<TSequenceDocument>(fApp->NewDocumentWithTitle(kNewPeptideCommand, title));
      for (const auto& [name, residues] : {std::pair<std::string, std::string>{"sa", "MKVL--WGTHYR"},
                                           {"sb", "MK-LLWGT--YR"}, {"sc", "MKVLLW-GTHYR"}})
        AddSequence(*fDocument, name, residues);
      Editor()->RelayoutPanes();
      Window()->Select();
      qttest::Settle();
    }
    fTyped = 2;
    if (keptConsensus) {
      Editor()->ToggleConsensusRow();
      Editor()->GetAlignmentInfo()->keepUpdated = true;
      qttest::Settle();
      fTyped = 3;  // below the consensus row
    }
    if (saved) fDocument->SaveAs(SpecFromPath(Dir() / (title + ".nuc")));
    Editor()->RestoreTextSelection(SavedTextSelection{fTyped, 3, 3}, true);
    qttest::Settle();
    qttest::Type(Window(), "GAT");
    qttest::Settle();
    ASSERT_EQ(ResiduesOf(*fDocument->GetTree().SequenceAt(fTyped)), dna ? "AC-GATTTGCA--GT" : "MK-GATLLWGT--YR");
    ASSERT_EQ(Editor()->GetTextPane()->GetSequence(), fDocument->GetTree().SequenceAt(fTyped));
  }
  // The selection the case acts on, the caret still in sb: columns 6 to 8 over the rows, the
  // rows sa and sb (the one typed in among them), or sb's residues 6 to 8 in the text pane.
  void Select(Selection selection) {
    if (selection == Selection::kTypedResidues) {
      Editor()->RestoreTextSelection(SavedTextSelection{fTyped, 5, 8}, true);
      qttest::Settle();
    } else if (selection == Selection::kColumns) {
      Editor()->DeselectAll(false);
      Editor()->GetResiduePane()->SetColumnSelection(ResidueSpan{5, 8}, false);
      static_cast<TEventHandler*>(Editor()->GetResiduePane())->BecomeTarget();
    } else {
      Editor()->GetResiduePane()->SetColumnSelection(ResidueSpan{}, false);
      Editor()->SetSequenceSelected(fTyped - 1, true, false);
      Editor()->SetSequenceSelected(fTyped, true, false);
      Editor()->BecomeTarget();  // as a click on a row's name makes it
    }
    ASSERT_EQ(Editor()->GetTextPane()->GetSequence(), fDocument->GetTree().SequenceAt(fTyped));
  }
  void Run(const EditCase& c) {
    if (c.command == kUnknownResiduesCommand || c.command == kRandomResiduesCommand) {
      qttest::Later([] {
        TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
        if (dialog == nullptr || dialog->FindSubView('bmun') == nullptr) return;
        RequireCast<TNumberText>(dialog->FindSubView('bmun'))->SetValue(2, false);
        ClickView(dialog, 'ok  ');
      });
    }
    if (c.key != nullptr) qttest::Key(Window(), c.key);
    else fApp->MenuCommandChosen(c.command);
    qttest::Settle();
  }

  TSequenceDocument* fDocument = nullptr;
  int32_t fKind = kDNASequenceDocument;
  int32_t fTyped = 2;  // the index of sb, the row typed in
};

const EditCase kCases[] = {
    {"column clear", Selection::kColumns, kSequenceClearCommand},
    {"column backspace", Selection::kColumns, 0, true, "Backspace"},
    {"column cut", Selection::kColumns, kSequenceCutCommand},
    {"column reverse complement", Selection::kColumns, kReverseComplementCommand},
    {"column unspecified residues", Selection::kColumns, kUnknownResiduesCommand, false},
    {"column random residues", Selection::kColumns, kRandomResiduesCommand, false},
    {"row clear", Selection::kRows, kSequenceClearCommand},
    {"row cut", Selection::kRows, kSequenceCutCommand},
    {"row paste", Selection::kRows, kSequencePasteCommand},
    {"row reverse complement", Selection::kRows, kReverseComplementCommand},
    {"row unspecified residues", Selection::kRows, kUnknownResiduesCommand, false},
    {"row gaps of the selection removed", Selection::kRows, kRemoveSelectedGaps},
    {"every gap removed", Selection::kRows, kRemoveAllGaps},
    {"protein column clear", Selection::kColumns, kSequenceClearCommand, true, nullptr, kPeptideSequenceDocument},
    {"protein row cut", Selection::kRows, kSequenceCutCommand, true, nullptr, kPeptideSequenceDocument},
    {"typed residues pasted over, kept consensus", Selection::kTypedResidues, kSequencePasteCommand, true, nullptr,
     kDNASequenceDocument, true},
    {"typed residues cleared, kept consensus", Selection::kTypedResidues, kSequenceClearCommand, true, nullptr,
     kDNASequenceDocument, true},
};

// Every edit of the table over the row being typed in (of a DNA or a protein document), refused by
// the disk from each of its first writes on, in a document never saved and in one saved: refused, it leaves the rows as they
// were (the typed residues with them), the change count as it was, and a document that reads
// unchanged holds what its file holds; done whole, its undo gives the rows back. A copy saved
// afterwards holds the rows the document shows. (A refused column clear dropped residues of the
// typed row while the alert said that the document was as it was; a paste into the row in the
// pane, refused when the kept consensus it rebuilt was written, left the pasted residues in the
// row of a document that read unchanged.)
TEST_F(TypedRowEdits, ARefusedEditOfTheRowBeingTypedInLeavesEveryRowAsItWas) {
  std::string alert, alerts;
  SetAlertPresenter([&](const AlertContent& content) {
    if (alert.empty()) alert = content.message;
    alerts += content.message + " | ";
    return int16_t(1);
  });
  int runs = 0;
  for (const EditCase& c : kCases)
    for (const bool saved : {false, true}) {
      std::string done;  // the rows of the edit made whole, from the run where nothing refuses it
      for (int64_t failAt = 0; failAt <= 9; ++failAt) {
        const std::string title = "typed " + std::to_string(++runs);
        SCOPED_TRACE(std::string(c.name) + (saved ? ", saved" : ", never saved") +
                     (failAt == 0 ? std::string(", not refused") : ", refused at write " + std::to_string(failAt)));
        OpenAndType(c.kind, saved, title, c.keptConsensus);
        if (c.command == kSequencePasteCommand && c.selection == Selection::kTypedResidues) {
          // sb's first four residues, copied in the pane.
          Editor()->RestoreTextSelection(SavedTextSelection{fTyped, 0, 4}, true);
          qttest::Settle();
          fApp->MenuCommandChosen(kSequenceCopyCommand);
          qttest::Settle();
        } else if (c.command == kSequencePasteCommand) {
          Editor()->DeselectAll(false);
          Editor()->SetSequenceSelected(3, true, false);
          Editor()->BecomeTarget();
          fApp->MenuCommandChosen(kSequenceCopyCommand);
          qttest::Settle();
        }
        Select(c.selection);
        const std::string before = Rows();
        const int32_t changes = fDocument->GetChangeCount();
        alert.clear();
        alerts.clear();
        if (failAt == 0) {
          Run(c);
          ASSERT_TRUE(alert.empty()) << alert;
          done = Rows();
          ASSERT_NE(done, before);
        } else {
          FailingWrites full(failAt);
          Run(c);
        }
        if (failAt == 0) {
        } else if (!alert.empty()) {
          // The change was taken back whole, or the typed residues could not be stored first and
          // stay where they were typed.
          const bool kept = alert.find("The residues typed could not be stored") == 0;
          EXPECT_TRUE(kept || alert.find("The change could not be made, so \xD2" + fDocument->GetTitle() + "\xD3 is as it was before it.") == 0) << alerts;
          if (kept) {
            EXPECT_EQ(Editor()->GetTextPane()->GetSequence(), fDocument->GetTree().SequenceAt(fTyped));
          }
          EXPECT_EQ(Rows(), before) << alert;
          EXPECT_EQ(fDocument->GetChangeCount(), changes) << alert;
          if (saved && !fDocument->IsChanged()) {
            EXPECT_EQ(FileRows(Dir() / (title + ".nuc")), Rows());
          }
        } else if (!c.undoable) {
          EXPECT_EQ(Lengths(Rows()), Lengths(done));
          if (c.command != kRandomResiduesCommand) {
            EXPECT_EQ(Rows(), done);
          }
        } else {
          fApp->UndoLastCommand();
          qttest::Settle();
          EXPECT_EQ(Rows(), before) << "undone";
        }
        const fs::path copy = Dir() / (title + " copy.nuc");
        fDocument->SaveAs(SpecFromPath(copy));
        EXPECT_EQ(FileRows(copy), Rows());
        fDocument->Close(true);
        qttest::Settle();
      }
    }
}

// A key typed into a row under a kept consensus, the disk refusing the consensus it rebuilds from
// each of its first writes on: the key is refused once, the row and the consensus are as they
// were, the change count too, and Undo then takes the typing back to the rows before it. The key
// goes on a typing run begun before (in a document never saved, or saved before the run) or
// begins one (after a save, which ends the run). (A key added to a run wrote outside any change:
// the refusal left the key in the row, the consensus a column short, and an alert for each write.
// In a document never saved, the disk refusing also the old bytes of the consensus rewritten in
// the scratch file, every redraw of those blocks failed after the refusal, with a second alert.)
TEST_F(TypedRowEdits, ARefusedKeyOfATypingRunLeavesTheRowsAsTheyWere) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& content) {
    alerts.push_back(content.message);
    return int16_t(1);
  });
  enum class Saved { kNever, kBeforeTheRun, kAfterTheRun };
  struct Case {
    const char* name;
    Saved saved;
    const char* key;
  };
  const Case cases[] = {
      {"never saved", Saved::kNever, "T"},
      {"never saved, backspace", Saved::kNever, "Backspace"},
      {"saved before the run", Saved::kBeforeTheRun, "T"},
      {"saved before the run, backspace", Saved::kBeforeTheRun, "Backspace"},
      {"saved after the run", Saved::kAfterTheRun, "T"},
  };
  int runs = 0;
  for (const Case& c : cases)
    for (int64_t failAt = 1; failAt <= 3; ++failAt) {
      SCOPED_TRACE(std::string(c.name) + ", refused at write " + std::to_string(failAt));
      const std::string title = "key " + std::to_string(++runs);
      OpenAndType(kDNASequenceDocument, c.saved == Saved::kBeforeTheRun, title, true);
      if (c.saved == Saved::kAfterTheRun) fDocument->SaveAs(SpecFromPath(Dir() / (title + ".nuc")));
      const std::string before = Rows();
      const int32_t changes = fDocument->GetChangeCount();
      alerts.clear();
      {
        FailingWrites full(failAt);
        if (std::string(c.key) == "Backspace") qttest::Key(Window(), c.key);
        else qttest::Type(Window(), c.key);
        qttest::Settle();
      }
      if (alerts.empty()) {
        EXPECT_NE(Rows(), before) << "neither made nor refused";  // the key needed fewer writes
      } else {
        const std::string refused = "The change could not be made, so \xD2" + fDocument->GetTitle() + "\xD3 is as it was before it.";
        EXPECT_EQ(alerts[0].find(refused), 0u) << ::testing::PrintToString(alerts);
        EXPECT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
        EXPECT_EQ(Rows(), before);
        EXPECT_EQ(fDocument->GetChangeCount(), changes);
      }
      if (c.saved != Saved::kAfterTheRun) {
        fApp->UndoLastCommand();
        qttest::Settle();
        EXPECT_EQ(ResiduesOf(*fDocument->GetTree().SequenceAt(fTyped)), "AC-TTGCA--GT") << "undone";
      }
      fDocument->Close(true);
      qttest::Settle();
    }
}

// Styling residues selected in the text pane is the pane's own edit: the pane keeps its row through
// the style, its undo and its redo, and the style goes to the selected residues. (Every other
// change lets the pane go of its row first.)
TEST_F(TypedRowEdits, StylingResiduesSelectedInThePaneKeepsThePaneOnItsRow) {
  MakeFormatMenus();
  struct Menus {
    ~Menus() { DeleteFormatMenus(); }
  } menus;
  OpenAndType(kDNASequenceDocument, false, "styled");
  TSequence* sb = fDocument->GetTree().SequenceAt(2);
  // The faces of sb's residues, one letter each: b bold, - plain.
  auto faces = [&] {
    std::string out;
    for (int32_t r = 0; r < sb->GetLength(0); ++r) {
      int32_t face = sb->GetDefaultStyle().face;
      const SequenceStyleRuns& runs = sb->GetStyleRuns();
      for (const auto& run : runs.runs)
        if (run.start <= r) face = runs.styles[size_t(run.styleIndex)].face;
      out += (face & 1) != 0 ? 'b' : '-';
    }
    return out;
  };
  Editor()->RestoreTextSelection(SavedTextSelection{2, 3, 6}, true);
  qttest::Settle();
  fApp->SetUpMenus();
  fApp->MenuCommandChosen(cFirstStyleBit);  // bold
  qttest::Settle();
  EXPECT_EQ(Editor()->GetTextPane()->GetSequence(), sb);
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Editor()->GetTextPane()->GetSequence(), sb);
  fApp->RedoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Editor()->GetTextPane()->GetSequence(), sb);
  Editor()->SetTextEditSequence(0, false);  // the styles go back into the sequence
  EXPECT_EQ(ResiduesOf(*sb), "AC-GATTTGCA--GT");
  EXPECT_EQ(faces(), "---bbb---------");
}

// Residues typed, deleted and pasted at several places of a long row in text mode, saved while the
// row is still typed in (the save stores what the typing changed), saved again after more edits,
// and reopened: every residue of every file is the one the row showed when it was saved.
TEST_F(TypedRowEdits, ResiduesTypedDeletedAndPastedAtSeveralPlacesAreSavedExactly) {
  std::string genome;
  for (int i = 0; i < 6000; ++i) genome += "ACGTTGCAAC"[(i * 7 + i / 13) % 10];
  fKind = kDNASequenceDocument;
  fDocument = NewDNAWindow("exact", {{"sa", "ACGTACGT"}, {"genome", genome}});
  const fs::path path = Dir() / "exact.nuc";
  fDocument->SaveAs(SpecFromPath(path));
  TSequence* row = fDocument->GetTree().SequenceAt(2);
  auto caret = [&](int32_t start, int32_t end) {
    Editor()->RestoreTextSelection(SavedTextSelection{2, start, end}, true);
    qttest::Settle();
  };
  struct Step {
    const char* what;
    std::function<void()> act;
  };
  const std::vector<Step> steps = {
      {"typed at 500", [&] { caret(500, 500); qttest::Type(Window(), "GATTACA"); }},
      {"deleted before 3000", [&] { caret(3000, 3000); for (int i = 0; i < 4; ++i) qttest::Key(Window(), "Backspace"); }},
      {"typed at the start", [&] { caret(0, 0); qttest::Type(Window(), "CC"); }},
      {"cut 1000 to 1010", [&] { caret(1000, 1010); fApp->MenuCommandChosen(cCut); }},
      {"pasted before 2000", [&] { caret(2000, 2000); fApp->MenuCommandChosen(cPaste); }},
      {"typed at the end", [&] { caret(row->GetLength(0), row->GetLength(0)); qttest::Type(Window(), "TTT"); }},
      {"selection typed over", [&] { caret(4100, 4150); qttest::Type(Window(), "A"); }},
  };
  std::vector<std::pair<fs::path, std::string>> saved;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(steps[i].what);
    steps[i].act();
    qttest::Settle();
    ASSERT_EQ(Editor()->GetTextPane()->GetSequence(), row);
    // Saved after every second step (and the last), the row still typed in.
    if (i % 2 == 0 && i + 1 != steps.size()) continue;
    fDocument->Save();
    ASSERT_FALSE(fDocument->IsChanged());
    const fs::path copy = Dir() / ("saved after " + std::to_string(i + 1) + ".nuc");
    fs::copy_file(path, copy);
    saved.emplace_back(copy, Rows());
  }
  EXPECT_NE(ResiduesOf(*row), genome);
  for (const auto& [file, rows] : saved) EXPECT_EQ(FileRows(file), rows) << file;
}

// A save of a row being typed in that the disk refuses at one of its writes leaves the document as
// it shows, still changed, and its file as the last save left it; the save done afterwards gives a
// file of the rows as typed.
TEST_F(TypedRowEdits, ASaveTheDiskRefusesPartWayLeavesTheDocumentAndItsFileWhole) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& content) {
    alerts.push_back(content.message);
    return int16_t(1);
  });
  std::string genome;
  for (int i = 0; i < 5000; ++i) genome += "ACGT"[(i * 5 + i / 7) % 4];
  for (int64_t failAt = 1; failAt <= 8; ++failAt) {
    SCOPED_TRACE("refused at write " + std::to_string(failAt));
    fKind = kDNASequenceDocument;
    fDocument = NewDNAWindow("refused " + std::to_string(failAt), {{"genome", genome}, {"sb", "ACGT"}});
    const fs::path path = Dir() / ("refused " + std::to_string(failAt) + ".nuc");
    fDocument->SaveAs(SpecFromPath(path));
    const std::string savedRows = Rows();
    Editor()->RestoreTextSelection(SavedTextSelection{1, 2500, 2500}, true);
    qttest::Settle();
    qttest::Type(Window(), "GGCC");
    qttest::Key(Window(), "Backspace");
    qttest::Settle();
    const std::string typedRows = Rows();
    alerts.clear();
    {
      FailingWrites full(failAt);
      fApp->MenuCommandChosen(cSave);
      qttest::Settle();
    }
    EXPECT_EQ(Rows(), typedRows);
    EXPECT_EQ(FileRows(path), alerts.empty() ? typedRows : savedRows);
    EXPECT_EQ(fDocument->IsChanged(), !alerts.empty());
    // More typed, then saved with the disk writing.
    qttest::Type(Window(), "A");
    qttest::Settle();
    fApp->MenuCommandChosen(cSave);
    qttest::Settle();
    EXPECT_FALSE(fDocument->IsChanged());
    EXPECT_EQ(FileRows(path), Rows());
    EXPECT_EQ(ResiduesOf(*fDocument->GetTree().SequenceAt(1)).substr(2500, 4), "GGCA");
    fDocument->Close(true);
    qttest::Settle();
  }
}

}  // namespace
