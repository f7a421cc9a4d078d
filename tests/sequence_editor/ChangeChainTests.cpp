// The rule every document keeps whatever the user does: a document that reads unchanged (Save and
// Revert grey, Close and Quit not asking) holds what its file holds. Random chains of the user's
// commands (seeded; the seed and the steps are printed on a failure) run on every kind of
// document: sequence documents, alignments (gapped, with a kept consensus) and notebooks (with a
// table figure and a sequence figure typed in, a group holding another sequence figure and a
// reference to the group, or text only); edits (in sequence documents every
// command of the editor on rows, columns and the caret: Cut, Clear, the Delete key, Paste of
// sequences and of texts of another kind, Indent, Outdent, New Sequence, Remove Gaps, Align,
// Reverse Complement, typing also on after a save, the caret not moved), Save, Save As, Save a
// Copy (also onto the document's own file), Undo, Redo, Revert, saves and edits that the disk
// refuses from any write on or at one write alone, and (in some chains, or in all when asked)
// writes of other programs into the document's file. After every step the file is read afresh and
// compared with what the document holds whenever the document reads unchanged; a refused edit
// that says the document is as it was must leave it so, an alert that tells of another program's
// write must be true, no step may end in an internal error, and no sequence may be held by the
// document twice or by the document and the command kept for Undo at once. The chain reads what
// the document holds as the program does, under the event loop's guard.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_set>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/AnalysisScheduler.h"
#include "analysis/AnalysisServer.h"
#include "app/BlockStreamDocument.h"
#include "app/DocumentKinds.h"
#include "notebook/AliasView.h"
#include "notebook/ArrangeCommands.h"
#include "notebook/FigureCommands.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/files/Files.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignCommand.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFigure.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SequenceProseView.h"
#include "tables/TableDataView.h"
#include "tables/TableEntry.h"
#include "tables/TableFigure.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"
#include "tests/support/TestClock.h"
#include "ui/ChildView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace changechains {

// Answers every save dialog with the path the chain chose.
class CChosenSavePath : public MFileDialogs {
 public:
  CChosenSavePath() { SetFileDialogs(this); }
  ~CChosenSavePath() override { SetFileDialogs(nullptr); }
  bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<fs::path>&) override { return false; }
  bool ChooseSaveFile(const CFileDialogOptions&, fs::path& file) override {
    file = fPath;
    return true;
  }
  bool ChooseFolder(const CFileDialogOptions&, fs::path&) override { return false; }
  fs::path fPath;
};

enum class Kind { kSequences, kAlignment, kNotebook, kNotebookWithFigures };

// One kind of document as the chains drive it: how it is made, its edits, and what it holds (as
// a text that two documents holding the same share).
class ChainDocument {
 public:
  virtual ~ChainDocument() = default;
  virtual TFileBasedDocument* Document() const = 0;
  // What the document holds now, and what the file at the path holds read afresh.
  virtual std::string Holds() = 0;
  virtual std::string FileHolds(const fs::path& path) = 0;
  // Runs one of the kind's edits chosen at random (one that the disk may refuse when refused);
  // answers what it did.
  virtual std::string Edit(std::mt19937& random, bool refused) = 0;
  // The end of the kind's file names (what Open knows the kind by).
  virtual std::string Extension() const = 0;
  TWindow* Window() const { return Document()->GetMainWindow(); }
  // What the document holds, read as the program reads it (a window drawn, a command run) under
  // the event loop's guard: residues the document still takes from its file are read from it, so
  // that a file another program cut short or wrote into refuses the read, which comes to the user
  // as an alert. A refused read answers kReadRefused and that alert; one that no alert tells, or
  // whose alert is of an internal error, is a fault (fFault).
  std::string Read();

  // The alerts shown so far (the chain's), a fault an edit found within itself (a key of a typing
  // refused while the alert says the document is as it was before it, when it is not), and
  // whether the last edit was several changes (typing, a change for each key; a copy, then a
  // paste).
  const std::vector<std::string>* fAlerts = nullptr;
  std::string fFault;
  bool fSeveralChanges = false;
  // The menu command an edit chose last (named when the edit throws).
  std::string fDoing;
};

// The alert's words for a change the disk refused and the document took back whole, naming the
// document (Mac OS Roman, as alerts hold them).
std::string ChangeNotMade(const TDocument& document) {
  return "The change could not be made, so \xD2" + std::string(document.GetTitle()) + "\xD3 is as it was before it.";
}

constexpr std::string_view kReadRefused = "the document could not be read: ";

bool IsRefusedRead(const std::string& held) { return held.starts_with(kReadRefused); }

std::string ChainDocument::Read() {
  std::string held;
  bool read = false;
  const size_t alerts = fAlerts->size();
  TDispatcher::Get()->RunGuarded([&] {
    held = Holds();
    read = true;
  });
  if (read) return held;
  const std::string alert = fAlerts->size() > alerts ? fAlerts->back() : std::string("no alert said why");
  if ((fAlerts->size() == alerts || alert.find("internal error") != std::string::npos) && fFault.empty())
    fFault = "a read of what the document holds failed: " + alert;
  return std::string(kReadRefused) + alert;
}

int Pick(std::mt19937& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

std::string RandomResidues(std::mt19937& random, int length) {
  std::string out;
  for (int i = 0; i < length; ++i) out.push_back("ACGT"[Pick(random, 4)]);
  return out;
}

class SequenceChainDocument : public ChainDocument {
 public:
  SequenceChainDocument(TSequenceDocument* document, TApplication& app) : fDocument(document), fApp(app) {}
  TFileBasedDocument* Document() const override { return fDocument; }
  std::string Extension() const override { return ".nuc"; }
  TSequenceDocumentView* Editor() const {
    return RequireCast<TSequenceDocumentView>(fDocument->GetMainWindow()->FindSubView(kEditorViewID));
  }
  static std::string TreeHolds(TSequenceTree& tree) {
    std::string out;
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      TSequence* s = tree.SequenceAt(i);
      out += s->GetName() + "=" + ResiduesOf(*s) + "\n";
    }
    return out;
  }
  std::string Holds() override { return TreeHolds(fDocument->GetTree()); }
  std::string FileHolds(const fs::path& path) override {
    auto* file = new TFile(kDNAFileType, kApplicationSignature);
    FailFileError(file->SpecifyPath(path), path);
    TSequenceDocument read(file, kDNASequenceDocument);
    read.Open();
    return TreeHolds(read.GetTree());
  }
  // One of the editor's commands on a row, rows, columns or the caret chosen at random (every one
  // of them also when the disk refuses its writes).
  std::string Edit(std::mt19937& random, bool) override {
    TSequenceTree& tree = fDocument->GetTree();
    const int32_t count = tree.GetCount();
    Window()->Select();
    qttest::Settle();
    if (count == 0) return Pick(random, 2) == 0 ? Paste() : NewSequence();
    const int32_t index = 1 + Pick(random, count);
    switch (Pick(random, 16)) {
      case 0:
        return RowsCommand(random, kSequenceCutCommand, "cut");
      case 1:
        return RowsCommand(random, kSequenceClearCommand, "clear");
      case 2:
        fSeveralChanges = true;
        RowsCommand(random, kSequenceCopyCommand, "copy");
        return "copy, " + Paste();
      case 3:
        return Paste();
      case 4: {
        const int32_t length = tree.SequenceAt(index)->GetLength(0);
        if (length < 2) return "nothing";
        const int32_t start = Pick(random, length - 1);
        const int32_t end = start + 1 + Pick(random, length - start - 1);
        Editor()->DeselectAll(false);
        Editor()->GetResiduePane()->SetColumnSelection(ResidueSpan{start, end}, false);
        Menu(kReverseComplementCommand);
        return "reverse complement " + std::to_string(index) + " " + std::to_string(start) + "-" +
               std::to_string(end);
      }
      case 5: {
        // Typing at a new place in the sequence's text.
        const int32_t length = tree.SequenceAt(index)->GetLength(0);
        const int32_t at = Pick(random, length + 1);
        Editor()->RestoreTextSelection(SavedTextSelection{index, at, at}, true);
        qttest::Settle();
        return TypeOn(random) + " at " + std::to_string(index) + ":" + std::to_string(at);
      }
      case 6:
        // Typing on where the caret is (the typing goes on when nothing moved it).
        if (Editor()->GetTextPane() == nullptr) return "nothing";
        return TypeOn(random);
      case 7: {
        // The Delete key on the selected rows.
        const std::string rows = SelectRows(random);
        qttest::Key(Window(), "Backspace");
        qttest::Settle();
        return "backspace " + rows;
      }
      case 8:
        return RowsCommand(random, Pick(random, 2) == 0 ? kIndentCommand : kOutdentCommand, "");
      case 9:
        return NewSequence();
      case 10: {
        if (Pick(random, 3) == 0) {
          Menu(kRemoveAllGapsCommand);
          return "remove all gaps";
        }
        return RowsCommand(random, kRemoveSelectedGapsCommand, "remove gaps of");
      }
      case 11: {
        // Cut, Clear, Paste or the Delete key on columns of the residue pane.
        const int32_t length = tree.MaxLength(kTreeShown);
        if (length < 1) return "nothing";
        const int32_t start = Pick(random, length);
        const int32_t end = start + 1 + Pick(random, std::min(length - start, 4));
        Editor()->DeselectAll(false);
        Editor()->GetResiduePane()->SetColumnSelection(ResidueSpan{start, end}, false);
        qttest::Settle();
        const std::string columns = " columns " + std::to_string(start) + "-" + std::to_string(end);
        switch (Pick(random, 4)) {
          case 0:
            Menu(kSequenceCutCommand);
            return "cut" + columns;
          case 1:
            Menu(kSequenceClearCommand);
            return "clear" + columns;
          case 2:
            Menu(kSequencePasteCommand);
            return "paste on" + columns;
          default:
            qttest::Key(Window(), "Backspace");
            qttest::Settle();
            return "backspace on" + columns;
        }
      }
      case 12: {
        // A text of the other kind (or of gaps and residues) pasted as new rows.
        static const char* const texts[] = {"MKWLYQEHHP", ">pep\nMKVLAWQ*\n>dna\nACGT-TG\n", "AC--GT\nTTGA"};
        const std::string text = texts[Pick(random, 3)];
        qttest::SetSystemClipboardText(text);
        return "text " + std::to_string(text.size()) + " bytes, " + Paste();
      }
      case 13:
        return Align();
      default:
        return RowsCommand(random, Pick(random, 2) == 0 ? kSequenceCutCommand : kSequenceClearCommand, "");
    }
  }

 private:
  void Menu(CommandNumber command) {
    fDoing = "command " + std::to_string(command);
    fApp.MenuCommandChosen(command);
    qttest::Settle();
  }
  // Selects one row or two (rows and their children: the commands take the selected ones).
  std::string SelectRows(std::mt19937& random) {
    TSequenceTree& tree = fDocument->GetTree();
    Editor()->DeselectAll(false);
    std::string rows;
    for (int n = 1 + Pick(random, 2); n > 0; --n) {
      const int32_t index = 1 + Pick(random, tree.GetCount());
      Editor()->SetSequenceSelected(index, true, false);
      rows += (rows.empty() ? "" : ",") + std::to_string(index);
    }
    return rows;
  }
  std::string RowsCommand(std::mt19937& random, CommandNumber command, std::string what) {
    if (what.empty()) what = "command " + std::to_string(command);
    const std::string rows = SelectRows(random);
    Menu(command);
    return what + " " + rows;
  }
  std::string Paste() {
    Menu(kSequencePasteCommand);
    return "paste";
  }
  std::string NewSequence() {
    AnswerNextDialog('name', "new", 'ok  ');
    Menu(kNewSequenceCommand);
    return "new sequence";
  }
  // The alignment run as the program runs it: queued once its panel is confirmed, then done by
  // the scheduler.
  std::string Align() {
    TAnalysisScheduler scheduler;
    TAnalysisServer server;
    TWindow* window = Window();
    qttest::Later([window] {
      TWindow* front = TDispatcher::Get()->GetFrontWindow();
      if (front != nullptr && front != window) qttest::Key(front, "Return");
    });
    Menu(kAlignSequencesCommand);
    for (int32_t pass = 0; pass < 1000 && (scheduler.HasPendingTasks() || scheduler.ContinueWaitingTasks() > 0); ++pass) {
      scheduler.RunPendingTasks();
      qttest::Settle();
    }
    qttest::Settle();
    return "align";
  }
  // Answers the next modal dialog: the text into its field, then a click on the button. A command
  // refused before it posed its dialog leaves none to answer (the document's window, whose own
  // views may bear the field's id, is in front then).
  static void AnswerNextDialog(IDType field, std::string text, IDType button) {
    qttest::Later([field, text, button] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      auto* entry = dialog != nullptr ? dynamic_cast<TEditText*>(dialog->FindSubView(field)) : nullptr;
      if (entry == nullptr) return;
      entry->SetText(text, false);
      ClickView(dialog, button);
    });
  }
  // Types the keys one by one: each is a change of its own, which the disk may refuse.
  std::string TypeOn(std::mt19937& random) {
    const std::string keys = RandomResidues(random, 1 + Pick(random, 3));
    fSeveralChanges = true;
    for (char key : keys) {
      const std::string before = Read();
      const size_t alerts = fAlerts->size();
      qttest::Type(Window(), std::string(1, key));
      qttest::Settle();
      if (fAlerts->size() <= alerts || !fAlerts->back().starts_with(ChangeNotMade(*fDocument)) || !fFault.empty()) continue;
      // A read the document refuses is told by its own alert, which the chain checks.
      const std::string after = Read();
      if (after != before && !IsRefusedRead(before) && !IsRefusedRead(after))
        fFault = std::string("the key ") + key + " of " + keys + " was refused, the alert saying the document is as it was, but it is not:\n  before:\n" + before + "\n  after:\n" + after;
    }
    return "type " + keys;
  }

  TSequenceDocument* fDocument;
  TApplication& fApp;
};

// A notebook: its text, and (with figures) a table figure and a sequence figure typed in, a group
// of a rectangle and another sequence figure, and a reference to the group.
class NotebookChainDocument : public ChainDocument {
 public:
  NotebookChainDocument(TNotebookDocument* document, TApplication& app, bool figures)
      : fDocument(document), fApp(app), fFigures(figures) {}
  TFileBasedDocument* Document() const override { return fDocument; }
  std::string Extension() const override { return ".nbk"; }
  // The text, the number of figures, then each table figure's cells (the cell being typed in
  // with what its field holds) and each sequence figure's residues.
  static std::string ViewHolds(TNotebookView* view) {
    std::string out = view->GetText(0, view->GetTextLength()) + "|" + std::to_string(view->GetChildren().size());
    for (TChildView* child : view->GetChildren()) out += FigureHolds(child);
    return out;
  }
  // A group by its members, a reference by whether it refers to a figure it finds.
  static std::string FigureHolds(TChildView* child) {
    if (auto* table = dynamic_cast<TTableView*>(child)) return "|table " + CellsOf(*table->GetTableView());
    if (auto* figure = dynamic_cast<TSequenceView*>(child)) {
      std::string out = "|sequences";
      TSequenceTree* tree = figure->GetSequenceTree();
      for (int32_t i = 1; tree != nullptr && i <= tree->GetCount(); ++i) out += " " + ResiduesOf(*tree->SequenceAt(i));
      return out;
    }
    if (auto* group = dynamic_cast<TGroupView*>(child)) {
      std::string out = "|group(";
      for (TChildView* member : group->GetMembers()) out += FigureHolds(member);
      return out + ")";
    }
    if (auto* alias = dynamic_cast<TAliasView*>(child)) {
      if (alias->GetReference() == nullptr) return "|reference to nothing";
      TChildView* original = alias->GetReference()->FindOriginal(true);
      return original != nullptr ? "|reference to" + FigureHolds(original) : "|reference to a figure not found";
    }
    return "|" + child->GetDescription();
  }
  static std::string CellsOf(TTableDataView& table) {
    const TableRange range = table.GetTableRange();
    TTableEntryBehavior* entry = table.GetEntryBehavior();
    const bool typing = entry != nullptr && table.GetEntryView() != nullptr && entry->GetEntryCell() != TableCell{};
    std::string out;
    for (int32_t row = range.top; row < range.bottom && row <= 3; ++row)
      for (int32_t column = range.left; column < range.right && column <= 3; ++column) {
        const TableCell cell{row, column};
        out += (typing && entry->GetEntryCell() == cell ? table.GetEntryView()->GetEntryText() : table.GetCellText(cell)) + ",";
      }
    return out;
  }
  std::string Holds() override { return ViewHolds(fDocument->GetNotebookView()); }
  std::string FileHolds(const fs::path& path) override {
    // A copy, so that the application opens a document of its own rather than bringing this one
    // forward.
    const fs::path copy = path.parent_path() / ("read afresh " + path.filename().string());
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
    TFile* file = fApp.MakeFile(kOpenCommand);
    file->SpecifyPath(copy);
    auto* read = dynamic_cast<TNotebookDocument*>(fApp.OpenOld(kOpenCommand, file));
    if (read == nullptr) throw std::runtime_error("the notebook could not be opened");
    const std::string holds = ViewHolds(read->GetNotebookView());
    read->Close(true);
    qttest::Settle();
    fs::remove(copy);
    return holds;
  }
  // Puts a table figure and a sequence figure of two peptides into the notebook.
  void AddFigures() {
    TNotebookView* view = fDocument->GetNotebookView();
    TTableView* table = MakeTableFigurePrototype(fDocument);
    table->SetBounds(VRect{120, 100, 220, 300}, false);
    view->AddChild(table, false, false);
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(kSequenceKindPeptide);
    for (const char* name : {"p2", "p1"})  // two sequences: one alone would paste as a map
      clip->GetClipDocument()->GetTree().AddNewSequence(0, name, kTreeNewEntryFlags, 0)->InsertResidues(0, "MKVLA", 5);
    clip->SetTitle("Peptides");
    clip->FitFrame();
    ClaimClipboard(clip.release());
    view->SetTargetChild(nullptr);
    view->TargetAndSelect(view->GetTextLength(), view->GetTextLength(), true);
    Menu(cProsePaste);
    // A group of a rectangle and a sequence figure of two clones, and a reference to the group
    // (a save that leaves the clones out, their residues spoiled, keeps the rectangle in the
    // group's place, which the reference finds).
    std::unique_ptr<TSequenceClipView> clones = MakeSequenceClipView(kSequenceKindNucleotide);
    for (const char* name : {"c2", "c1"})
      clones->GetClipDocument()->GetTree().AddNewSequence(0, name, kTreeNewEntryFlags, 0)->InsertResidues(0, "GGATCCAATT", 10);
    clones->SetTitle("Clones");
    clones->FitFrame();
    ClaimClipboard(clones.release());
    view->TargetAndSelect(view->GetTextLength(), view->GetTextLength(), true);
    Menu(cProsePaste);
    TChildView* rect = MakeToolPrototype(kRectViewKind);
    RequireCast<TShapeView>(rect)->SetBounds(VRect{240, 100, 280, 300}, false);
    view->AddChild(rect, false, false);
    std::vector<TChildView*> grouped{rect, view->GetChildren()[view->GetChildren().size() - 2]};
    view->SelectChildren(&grouped, true);
    Menu(cGroup);
    // Make Reference, as the Notebook menu makes it (its name dialog answered "Clones").
    if (TChildView* group = view->GetSoleSelectedChild()) {
      view->PostCommand(new TMakeAliasesCommand(cMakeAlias, view, {{group, "Clones"}}));
      qttest::Settle();
    }
  }
  std::string Edit(std::mt19937& random, bool) override {
    TNotebookView* view = fDocument->GetNotebookView();
    Window()->Select();
    qttest::Settle();
    const int32_t length = view->GetTextLength();
    const int32_t a = Pick(random, length + 1), b = Pick(random, length + 1);
    const int what = Pick(random, fFigures ? 7 : 5);
    // The text edits leave a figure being worked in first (the typing goes on in the text when
    // nothing moved its caret).
    if (what < 5 && view->GetTargetChild() != nullptr) view->SetTargetChild(nullptr);
    switch (what) {
      case 0:
      case 1: {
        // Typing on where the caret is, or at a new place.
        if (!view->IsTarget()) view->BecomeTarget();
        if (Pick(random, 2) == 0) view->SetSelection(a, a, true);
        return "type " + TypeOn(random);
      }
      case 2:
        view->TargetAndSelect(std::min(a, b), std::max(a, b), true);
        Menu(cProseCut);
        return "cut " + std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b));
      case 3:
        view->TargetAndSelect(a, a, true);
        qttest::SetSystemClipboardText(RandomResidues(random, 4));
        Menu(cProsePaste);
        return "paste at " + std::to_string(a);
      case 4:
        view->TargetAndSelect(std::min(a, b), std::max(a, b), true);
        qttest::Key(Window(), "Backspace");
        qttest::Settle();
        return "backspace " + std::to_string(std::min(a, b)) + "-" + std::to_string(std::max(a, b));
      case 5: {
        // Typing into a cell of the table figure (its field holds the keys until it lets go).
        TTableView* figure = FindFigure<TTableView>(view);
        if (figure == nullptr) return "nothing";
        const TableCell cell{1 + Pick(random, 2), 1 + Pick(random, 2)};
        view->SetTargetChild(figure);
        TTableDataView* table = figure->GetTableView();
        const VRect rect = table->GetCellRect(cell);
        VPoint at{(rect.top + rect.bottom) / 2, (rect.left + rect.right) / 2};
        table->LocalToWindow(at);
        qttest::Click(Window(), at);
        qttest::Settle();
        return "type " + TypeOn(random) + " in cell " + std::to_string(cell.row) + "," + std::to_string(cell.column);
      }
      default: {
        // Typing into the residues of a sequence of the sequence figure, worked in place.
        TSequenceView* figure = FindFigure<TSequenceView>(view);
        if (figure == nullptr) return "nothing";
        const int32_t index = 1 + Pick(random, 2);
        const int32_t at = Pick(random, figure->GetSequenceTree()->SequenceAt(index)->GetLength(0) + 1);
        if (view->GetTargetChild() != figure) figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
        figure->GetViewer()->RestoreTextSelection(SavedTextSelection{index, at, at}, true);
        qttest::Settle();
        return "type " + TypeOn(random, "ACDEFGHIKLMNPQRSTVWY") + " in sequence " + std::to_string(index) + ":" + std::to_string(at);
      }
    }
  }

 private:
  template <class T>
  static T* FindFigure(TNotebookView* view) {
    for (TChildView* child : view->GetChildren())
      if (auto* figure = dynamic_cast<T*>(child)) return figure;
    return nullptr;
  }
  std::string TypeOn(std::mt19937& random, const std::string& letters = "ACGT") {
    fSeveralChanges = true;  // a change for each key
    std::string keys;
    for (int i = 1 + Pick(random, 3); i > 0; --i) keys.push_back(letters[size_t(Pick(random, int(letters.size())))]);
    qttest::Type(Window(), keys);
    qttest::Settle();
    return keys;
  }
  void Menu(CommandNumber command) {
    fApp.MenuCommandChosen(command);
    qttest::Settle();
  }

  TNotebookDocument* fDocument;
  TApplication& fApp;
  bool fFigures;
};

class ChangeChains : public SequenceWindowTest {
 protected:
  void SetUp() override {
    SequenceWindowTest::SetUp();
    // The notebooks' services (the notebook read afresh is opened as File > Open opens it).
    fApp->InitializeServices();
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert.message);
      return int16_t(1);  // OK, Revert
    });
  }
  void TearDown() override {
    SetAlertPresenter({});
    SequenceWindowTest::TearDown();
  }

  std::unique_ptr<ChainDocument> Make(Kind kind, const std::string& title) {
    if (kind == Kind::kNotebook || kind == Kind::kNotebookWithFigures) {
      auto* notebook = RequireCast<TNotebookDocument>(fApp->NewDocumentWithTitle(kNewNotebookCommand, title));
      notebook->GetMainWindow()->Select();
      qttest::Settle();
      notebook->GetNotebookView()->TargetAndSelect(0, 0, true);
      qttest::Type(notebook->GetMainWindow(), "Lane 1 ladder");
      qttest::Settle();
      auto chain = std::make_unique<NotebookChainDocument>(notebook, *fApp, kind == Kind::kNotebookWithFigures);
      if (kind == Kind::kNotebookWithFigures) chain->AddFigures();
      return chain;
    }
    const bool gapped = kind == Kind::kAlignment;
    std::vector<std::pair<std::string, std::string>> rows = {{"a", gapped ? "ACGT--ACGTAC" : "ACGTTGCAACGT"},
                                                             {"b", gapped ? "AC-TTGCA--GT" : "TTGACCA"},
                                                             {"c", gapped ? "ACGTTG-AACGT" : "GGGCCCAAATTT"}};
    if (gapped && LongRows()) {
      // Rows of more than one chunk of columns: after an edit the columns beyond the view wait for a
      // pause (PauseStep).
      std::mt19937 letters(uint32_t(std::hash<std::string>{}(title)));
      for (auto& [name, residues] : rows) {
        residues.clear();
        for (int i = 0; i < 5000; ++i) residues.push_back("ACGT-"[Pick(letters, 5)]);
      }
    }
    TSequenceDocument* document = NewDNAWindow(title, rows);
    if (gapped) {
      TSequenceDocumentView* editor = EditorIn(document);
      editor->ToggleConsensusRow();
      editor->GetAlignmentInfo()->keepUpdated = true;
      qttest::Settle();
    }
    TakeStreamNumbers(*document);
    return std::make_unique<SequenceChainDocument>(document, *fApp);
  }
  // With QUILLON_CHAIN_STREAMS_LEFT=N, streams of the document's own first take every number of
  // the file format but N, as the sequences of many pastes since cut would, so that the chain
  // runs near the format's limit.
  static void TakeStreamNumbers(TBlockStreamDocument& document) {
    const char* left = std::getenv("QUILLON_CHAIN_STREAMS_LEFT");
    if (left == nullptr) return;
    std::vector<std::unique_ptr<TBlockStream>> taken;
    for (;;) {
      uint16_t id = 0;
      try {
        taken.push_back(document.NewStream(id, 1));
      } catch (const CException_AC&) {
        break;
      }
    }
    for (long n = std::strtol(left, nullptr, 10); n > 0 && !taken.empty(); --n) {
      DeleteBlockStream(*taken.back());
      taken.pop_back();
    }
  }

  // Runs one chain of steps (with writes of other programs between them when outside); the first
  // state that reads unchanged but differs from the file fails the test with the seed and the
  // steps taken, as does a refused edit whose alert says the document is as it was when it is
  // not, an alert that tells of another program's write that did not take place, and a sequence
  // held by two owners at once. With intoUnread, every other write of another program follows a
  // Save As, which reads the document back from the file it wrote, and goes into the data of one
  // of its streams: into blocks the document has not read since it opened that file.
  void RunChain(Kind kind, uint32_t seed, int steps, bool outside, bool intoUnread = false) {
    std::string log;
    try {
      RunChain(kind, seed, steps, outside, intoUnread, log);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "seed " << seed << ": " << e.what() << " thrown after" << log;
    }
  }
  // The writes of other programs into the document's file since the program itself last wrote
  // it: what the program had left there, what the last of them left, whether any of them changed
  // the file's bytes (not only its time), and whether any left it shorter than the program had.
  struct OutsideWrite {
    fs::path file;
    std::string own;
    std::string left;
    bool changed = false;
    bool shortened = false;
  };
  void RunChain(Kind kind, uint32_t seed, int steps, bool outsideWrites, bool intoUnread, std::string& log) {
    std::mt19937 random(seed);
    std::mt19937 unread(seed ^ 0x5EEDu);  // the writes into unread blocks: the steps stay as without
    const std::string title = "chain " + std::to_string(seed);
    std::unique_ptr<ChainDocument> chain = Make(kind, title);
    chain->fAlerts = &fAlerts;
    TFileBasedDocument* document = chain->Document();
    const fs::path paths[2] = {Dir() / (title + " one" + chain->Extension()),
                               Dir() / (title + " two" + chain->Extension())};
    CChosenSavePath dialogs;
    // The versions the document's files held (for another program to copy one back), and what
    // another program last wrote into the document's file: until the program writes that file
    // again or a revert takes it in, the document keeps what it held and the file is not its.
    std::vector<std::string> versions;
    std::optional<OutsideWrite> outside;
    // The pauses after the steps draw from a generator of their own, so that the steps are those
    // of the seed without them.
    std::mt19937 pauses(seed ^ 0x5A5A5A5Au);
    for (int step = 0; step < steps; ++step) {
      chain->Window()->Select();
      qttest::Settle();
      std::string did;
      const size_t alertsBefore = fAlerts.size();
      const bool changedBefore = document->IsChanged();
      std::string heldBefore;
      bool refusedEdit = false, reverted = false;
      chain->fSeveralChanges = false;
      int what = Pick(random, 24);
      if (what > 20 && !outsideWrites) what = Pick(random, 9);
      if (what < 9) {
        did = Edit(*chain, random, false);
      } else if (what < 11) {
        // A document without a file is asked a place for.
        dialogs.fPath = paths[0];
        did = "save";
        Menu(cSave);
      } else if (what == 11) {
        dialogs.fPath = paths[Pick(random, 2)];
        did = "save as " + dialogs.fPath.filename().string();
        Menu(cSaveAs);
      } else if (what < 14) {
        did = "undo";
        Menu(cUndo);
      } else if (what == 14) {
        did = "redo";
        Menu(cRedo);
      } else if (what == 15) {
        did = "revert";
        reverted = true;
        Menu(cRevert);
      } else if (what < 20) {
        // A save, a save as, a save of a copy or an edit that the disk refuses from one of its
        // writes on, or at that write alone.
        const int64_t failAt = 1 + (Pick(random, 4) == 0 ? Pick(random, 40) : Pick(random, 6));
        const int64_t failCount = Pick(random, 4) == 0 ? 1 : INT64_MAX;
        const int which = Pick(random, 4);
        dialogs.fPath = paths[Pick(random, 2)];
        did = "refused at write " + std::to_string(failAt) + (failCount == 1 ? " alone" : "") + ": ";
        heldBefore = chain->Read();
        FailingWrites full(failAt, failCount);
        if (which == 0) {
          did += "save";
          Menu(cSave);
        } else if (which == 1) {
          did += "save as " + dialogs.fPath.filename().string();
          Menu(cSaveAs);
        } else if (which == 2) {
          did += "save a copy as " + dialogs.fPath.filename().string();
          Menu(cSaveCopy);
        } else {
          refusedEdit = true;
          did += Edit(*chain, random, true);
        }
      } else if (what == 20) {
        // A copy saved onto the document's own file (refused) or the other one.
        dialogs.fPath = document->HasFileLocation() && Pick(random, 2) == 0 ? document->GetFile()->GetPath()
                                                                           : paths[Pick(random, 2)];
        did = "save a copy as " + dialogs.fPath.filename().string();
        Menu(cSaveCopy);
      } else {
        // Another program writes the document's file.
        if (!document->HasFileLocation() || !fs::exists(document->GetFile()->GetPath())) {
          did = "nothing";
        } else {
          heldBefore = chain->Read();
          const bool aimUnread = intoUnread && !outside && Pick(unread, 2) == 0;
          if (aimUnread) {
            dialogs.fPath = document->GetFile()->GetPath() == paths[0] ? paths[1] : paths[0];
            did = "save as " + dialogs.fPath.filename().string() + ", then ";
            Menu(cSaveAs);
          }
          const fs::path file = document->GetFile()->GetPath();
          const std::string bytesBefore = ReadBytes(file);
          if (!outside || outside->file != file) outside = OutsideWrite{file, bytesBefore, bytesBefore};
          did += "outside: " + (aimUnread ? WriteIntoStreamData(file, unread) : WriteFromOutside(file, versions, random));
          outside->left = ReadBytes(file);
          outside->changed = outside->changed || outside->left != bytesBefore;
          outside->shortened = outside->shortened || outside->left.size() < outside->own.size();
          // What the document still takes from the file may be lost, which its reads then tell.
          const std::string held = chain->Read();
          if (held != heldBefore && !IsRefusedRead(held) && !IsRefusedRead(heldBefore)) {
            ADD_FAILURE() << "seed " << seed << ": another program's write changed what the document holds after"
                          << log << "\n  " << step + 1 << ". " << did << "\n  before:\n" << heldBefore << "\n  after:\n" << held;
            break;
          }
        }
      }
      if (LongRows() && kind == Kind::kAlignment) did += PauseStep(*chain, pauses);
      log += "\n  " + std::to_string(step + 1) + ". " + did + (document->IsChanged() ? "" : " (reads unchanged)");
      for (size_t i = alertsBefore; i < fAlerts.size(); ++i) log += "\n      alert: " + fAlerts[i];
      if (std::getenv("QUILLON_CHAIN_LOG") != nullptr) std::fprintf(stderr, "seed %u:%s\n", seed, log.c_str());
      // An alert that tells of another program's write into a file is true.
      const std::string untrue = UntrueAlertOfAnotherProgram(
          std::vector<std::string>(fAlerts.begin() + std::ptrdiff_t(alertsBefore), fAlerts.end()), outside);
      if (!untrue.empty()) {
        ADD_FAILURE() << "seed " << seed << ": " << untrue << " after" << log;
        break;
      }
      // No step ends in a broken contract of the program's own.
      if (std::any_of(fAlerts.begin() + std::ptrdiff_t(alertsBefore), fAlerts.end(),
                      [](const std::string& alert) { return alert.find("internal error") != std::string::npos; })) {
        ADD_FAILURE() << "seed " << seed << ": an internal error after" << log;
        break;
      }
      if (const std::string twice = SharedSequences(*chain); !twice.empty()) {
        ADD_FAILURE() << "seed " << seed << ": " << twice << " after" << log;
        break;
      }
      // A refused edit that says the document is as it was leaves it so (typing, key by key).
      if (!chain->fFault.empty()) {
        ADD_FAILURE() << "seed " << seed << ": " << chain->fFault << "\n  after" << log;
        break;
      }
      if (refusedEdit && !chain->fSeveralChanges && fAlerts.size() > alertsBefore && fAlerts.back().starts_with(ChangeNotMade(*chain->Document()))) {
        // A read refused, before or after, is told by its own alert (checked above, or below).
        const size_t alertsOfRead = fAlerts.size();
        const std::string held = chain->Read();
        const std::string untrueRead = UntrueAlertOfAnotherProgram(
            std::vector<std::string>(fAlerts.begin() + std::ptrdiff_t(alertsOfRead), fAlerts.end()), outside);
        if (!untrueRead.empty() || !chain->fFault.empty()) {
          ADD_FAILURE() << "seed " << seed << ": " << (untrueRead.empty() ? chain->fFault : untrueRead) << " at a read after" << log;
          break;
        }
        if (held != heldBefore && !IsRefusedRead(held) && !IsRefusedRead(heldBefore)) {
          ADD_FAILURE() << "seed " << seed << ": a refused edit says the document is as it was, but it is not, after"
                        << log << "\n  before:\n" << heldBefore << "\n  after:\n" << held;
          break;
        }
      }
      if (outsideWrites && document->HasFileLocation() && fs::exists(document->GetFile()->GetPath())) {
        const std::string bytes = ReadBytes(document->GetFile()->GetPath());
        if (versions.empty() || versions.back() != bytes) versions.push_back(bytes);
        if (versions.size() > 6) versions.erase(versions.begin());
      }
      if (outside) {
        // The outside change is the file's until the program writes it again or a revert took it
        // in: one that was made (the document reads unchanged after it), not one refused before
        // or after the user confirmed it, which leaves the document as it was, with its changes.
        const bool ownFile = document->HasFileLocation() && document->GetFile()->GetPath() == outside->file;
        const bool takenIn = reverted && changedBefore && !document->IsChanged();
        if (!ownFile || takenIn || !fs::exists(outside->file) || ReadBytes(outside->file) != outside->left) outside.reset();
        else continue;
      }
      if (!document->HasFileLocation() || document->IsChanged()) continue;
      const fs::path file = document->GetFile()->GetPath();
      // No other program's write is in effect here: the document's reads are not refused.
      std::string held = chain->Read(), inFile;
      try {
        inFile = chain->FileHolds(file);
      } catch (const std::exception& e) {
        inFile = std::string("a file that cannot be read: ") + e.what();
      }
      if (held != inFile) {
        ADD_FAILURE() << "seed " << seed << ": the document reads unchanged but differs from its file after"
                      << log << "\n  the document holds:\n" << held << "\n  the file holds:\n" << inFile;
        break;
      }
    }
    document->Close(true);
    qttest::Settle();
  }

  // With QUILLON_CHAIN_LONG_ROWS=1, the alignments' rows are longer than a chunk of columns, and
  // after each step the chain may pause (the columns beyond the view rebuilt at idle time), the
  // disk refusing the rebuild's writes from one of them on or at that write alone in some pauses.
  static bool LongRows() {
    const char* value = std::getenv("QUILLON_CHAIN_LONG_ROWS");
    return value != nullptr && std::string(value) == "1";
  }
  // A pause, or none; a pause the disk refuses that tells of it (once) leaves the document as it
  // was, and one that tells of it more than once is a fault.
  std::string PauseStep(ChainDocument& chain, std::mt19937& pauses) {
    const int how = Pick(pauses, 3);
    if (how == 0) return "";
    std::string did = ", a pause";
    const std::string before = chain.Read();
    const size_t alerts = fAlerts.size();
    {
      std::optional<FailingWrites> full;
      if (how == 2) {
        const int64_t at = 1 + Pick(pauses, 8);
        const bool alone = Pick(pauses, 2) == 0;
        full.emplace(at, alone ? 1 : INT64_MAX);
        did += " refused at write " + std::to_string(at) + (alone ? " alone" : "");
      }
      const std::string behind = "could not be brought up to date, so the document is as it was";
      auto told = [&] {
        return std::count_if(fAlerts.begin() + std::ptrdiff_t(alerts), fAlerts.end(),
                             [&](const std::string& alert) { return alert.find(behind) != std::string::npos; });
      };
      auto pause = [] {
        TestClock clock;
        clock.Advance(600);
        TDispatcher::Get()->DoIdleTime(idleContinue);
        qttest::Settle();
      };
      pause();
      if (told() == 1 && chain.fFault.empty()) {
        const std::string after = chain.Read();
        if (after != before && !IsRefusedRead(before) && !IsRefusedRead(after))
          chain.fFault = "a pause was refused, the alert saying the document is as it was, but it is not:\n  before:\n" +
                         before + "\n  after:\n" + after;
      }
      // Tried again later, quietly.
      pause();
      if (told() > 1 && chain.fFault.empty()) chain.fFault = "a refused pause told of it " + std::to_string(told()) + " times";
    }
    return did;
  }
  // With QUILLON_CHAIN_OUTSIDE=1, other programs write the document's file between the steps of
  // every chain the seeds name.
  static bool OutsideWrites() {
    const char* outside = std::getenv("QUILLON_CHAIN_OUTSIDE");
    return outside != nullptr && std::string(outside) == "1";
  }
  // Of alerts that tell of another program's write into a file (cut short, written into, a
  // revert that took that program's file in, rows left out of a save for it), the first that is
  // not true: no other program wrote the file it names since the program itself wrote it, those
  // that did only touched it or wrote back the bytes it held, or none left it shorter though the
  // alert says it was cut short. (The program reads through the file it opened: a file another
  // program cut short and then put another in the place of stays cut short for it, whatever the
  // file in its place holds.) Empty when all are true.
  static std::string UntrueAlertOfAnotherProgram(const std::vector<std::string>& alerts, const std::optional<OutsideWrite>& outside) {
    for (const std::string& alert : alerts) {
      if (alert.find("another program") == std::string::npos) continue;
      if (!outside || alert.find(outside->file.filename().string()) == std::string::npos)
        return "an alert tells of another program's write into a file no other program wrote since the program did: " + alert;
      if (!outside->changed)
        return "an alert tells of another program's write, but other programs only touched the file or wrote back its bytes: " + alert;
      const bool saysCut = alert.find("cut short by another program") != std::string::npos ||
                           alert.find("another program cut its file short") != std::string::npos;
      if (saysCut && !outside->shortened)
        return "an alert says another program cut the file short, but no other program left it shorter than the program did: " + alert;
    }
    return {};
  }
  static std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What another program does to a file: cuts it short, writes bytes into it in place, copies an
  // earlier version over it (writing into the file that is there), touches it, or puts a file of
  // its own in its place.
  static std::string WriteFromOutside(const fs::path& file, const std::vector<std::string>& versions, std::mt19937& random) {
    const auto size = int64_t(fs::file_size(file));
    switch (Pick(random, 5)) {
      case 0: {
        const int64_t keep = size > 0 ? Pick(random, int(std::min<int64_t>(size, INT32_MAX))) : 0;
        fs::resize_file(file, uint64_t(keep));
        return "cut short to " + std::to_string(keep);
      }
      case 1: {
        const int64_t at = size > 0 ? Pick(random, int(std::min<int64_t>(size, INT32_MAX))) : 0;
        std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
        out.seekp(at);
        const std::string bytes(size_t(1 + Pick(random, 16)), char(0x5A));
        out.write(bytes.data(), std::streamsize(bytes.size()));
        return std::to_string(bytes.size()) + " bytes written in place at " + std::to_string(at);
      }
      case 2: {
        if (versions.empty()) return "nothing";
        const size_t which = size_t(Pick(random, int(versions.size())));
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(versions[which].data(), std::streamsize(versions[which].size()));
        return "an earlier version (" + std::to_string(versions[which].size()) + " bytes) copied over it";
      }
      case 3:
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
        return "touched";
      default: {
        const fs::path own = file.parent_path() / "outside program's file";
        std::ofstream(own, std::ios::binary) << "Lane 1 ladder, from another program\n";
        fs::rename(own, file);
        return "replaced with another program's file";
      }
    }
  }
  // Writes 1 to 16 bytes in place into the data of a stream that the file's stream table names
  // (a block-stream file: the table's offset at 14; count, then id, offset, length of each).
  static std::string WriteIntoStreamData(const fs::path& file, std::mt19937& random) {
    const std::string bytes = ReadBytes(file);
    auto big32 = [&bytes](uint64_t at) {
      if (at + 4 > bytes.size()) return uint32_t(0);
      uint32_t value = 0;
      for (uint64_t i = at; i < at + 4; ++i) value = value << 8 | uint8_t(bytes[i]);
      return value;
    };
    const uint64_t table = big32(14);
    std::vector<std::pair<uint32_t, uint32_t>> data;  // offset, length
    for (uint64_t i = 0, count = big32(table); i < count && table + 4 + 10 * (i + 1) <= bytes.size(); ++i) {
      const uint32_t offset = big32(table + 4 + 10 * i + 2), length = big32(table + 4 + 10 * i + 6);
      if (length > 0 && uint64_t(offset) + length <= bytes.size()) data.emplace_back(offset, length);
    }
    if (data.empty()) return "nothing (no stream holds data)";
    const auto [offset, length] = data[size_t(Pick(random, int(data.size())))];
    const uint64_t at = offset + uint64_t(Pick(random, int(length)));
    std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(std::streamoff(at));
    const std::string over(size_t(1 + Pick(random, 16)), char(0x5A));
    out.write(over.data(), std::streamsize(over.size()));
    return std::to_string(over.size()) + " bytes written in place at " + std::to_string(at) + ", into a stream's data";
  }
  // A sequence held twice by the document's tree, or also by the tree of rows a kept command
  // owns (the rows it removed while it stands done, the rows it added while it stands undone).
  std::string SharedSequences(ChainDocument& chain) {
    auto* sequences = dynamic_cast<SequenceChainDocument*>(&chain);
    if (sequences == nullptr) return {};
    TSequenceTree& tree = static_cast<TSequenceDocument*>(sequences->Document())->GetTree();
    std::unordered_set<const TSequence*> held;
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if (!held.insert(tree.SequenceAt(i)).second) return "the document holds row " + std::to_string(i) + " twice";
    auto* command = dynamic_cast<TSequenceEditCommand*>(fApp->GetLastCommand());
    if (command == nullptr) return {};
    TSequenceTree* kept = command->IsDone() ? command->GetRemoved() : command->GetAdded();
    std::unordered_set<const TSequence*> owned;
    for (int32_t i = 1; kept != nullptr && i <= kept->GetCount(); ++i) {
      if (!owned.insert(kept->SequenceAt(i)).second) return "the last command owns a row twice";
      if (held.count(kept->SequenceAt(i)) != 0) return "the last command owns a row the document holds";
    }
    return {};
  }

  void Menu(CommandNumber command) {
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }
  // An edit as the event loop runs it: a failure is reported, not thrown.
  static std::string Edit(ChainDocument& chain, std::mt19937& random, bool refused) {
    std::string did;
    chain.fDoing.clear();
    TDispatcher::Get()->RunGuarded([&] { did = chain.Edit(random, refused); });
    return did.empty() ? chain.fDoing + " (thrown)" : did;
  }

  std::vector<std::string> fAlerts;
};

// The chains run in CI: seeds 1 to 36, the first three kinds taking every third, seeds 1 to 12
// on notebooks with figures, seeds of alignments that found faults further on, and a few seeds of
// every kind with writes of other programs between the steps (one of them also into blocks not
// read since the file was read back). QUILLON_CHAIN_SEEDS=first-last
// runs every seed of the range on every kind (to search further than CI does); QUILLON_CHAIN_SEED
// runs one seed again on every kind (QUILLON_CHAIN_LOG prints its steps as they go;
// QUILLON_CHAIN_OUTSIDE=1 adds the writes of other programs to the chains of those seeds, every
// other one of them into blocks the document has not read since it read its file back).
TEST_F(ChangeChains, ADocumentThatReadsUnchangedHoldsWhatItsFileHolds) {
  const Kind kinds[4] = {Kind::kSequences, Kind::kAlignment, Kind::kNotebook, Kind::kNotebookWithFigures};
  const char* names[4] = {"sequences", "alignment", "notebook", "notebook with figures"};
  struct Chain {
    int kind;
    uint32_t seed;
    bool outside;
    bool intoUnread = false;
  };
  std::vector<Chain> chains;
  const char* one = std::getenv("QUILLON_CHAIN_SEED");
  const char* range = std::getenv("QUILLON_CHAIN_SEEDS");
  if (one != nullptr || range != nullptr) {
    char* end = nullptr;
    const uint32_t first = uint32_t(std::strtoul(one != nullptr ? one : range, &end, 10));
    const uint32_t last = range != nullptr && end != nullptr && *end == '-' ? uint32_t(std::strtoul(end + 1, nullptr, 10)) : first;
    for (uint32_t seed = first; seed <= last; ++seed)
      for (int kind = 0; kind < 4; ++kind) chains.push_back({kind, seed, OutsideWrites(), OutsideWrites()});
  } else {
    for (uint32_t seed = 1; seed <= 36; ++seed) chains.push_back({int(seed % 3), seed, false});
    for (uint32_t seed = 1; seed <= 12; ++seed) chains.push_back({3, seed, false});
    // Alignments that found faults: a row under a selected collapsed one taken twice (3), a kept
    // consensus an alignment run left behind its rows (531, 547), column counts of the consensus
    // left as a refused Remove All Gaps had made them (3219).
    for (uint32_t seed : {3u, 531u, 547u, 3219u}) chains.push_back({1, seed, false});
    // With other programs' writes: seeds whose chains read a document whose file another program
    // cut short or wrote into, before a step and after a refused one (1, 6, 20, 26, 32), and
    // answered a dialog that a command refused before posing it (alignment 1); a file another
    // program cut short or wrote into and then replaced by one that holds what the program had
    // written (notebook with figures 12, sequences 39); a file another program wrote into and
    // then replaced, while rows whose residues lay in it were marked, which refused every command
    // as the menus were set up, Revert among them (sequences 6380).
    for (int kind = 0; kind < 4; ++kind)
      for (uint32_t seed : {1u, 6u, 20u, 26u, 32u}) chains.push_back({kind, seed, true});
    chains.push_back({3, 12, true});
    chains.push_back({0, 39, true});
    chains.push_back({0, 6380, true});
    // Writes of other programs into the data of the streams of a file just read back (seed 6: a
    // row's residues, which a Save As then leaves out).
    for (int kind = 0; kind < 4; ++kind) chains.push_back({kind, 6, true, true});
  }
  for (const auto& [kind, seed, outside, intoUnread] : chains) {
    SCOPED_TRACE(std::string(names[kind]) + ", seed " + std::to_string(seed) + (outside ? ", other programs writing" : "") +
                 (intoUnread ? " (also into blocks not read since)" : ""));
    if (range != nullptr) std::fprintf(stderr, "chain %s, seed %u\n", names[kind], seed);  // how far a search came
    RunChain(kinds[kind], seed, 40, outside, intoUnread);
  }
}

}  // namespace changechains
