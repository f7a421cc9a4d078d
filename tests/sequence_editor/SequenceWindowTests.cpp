// Sequence documents in their windows, driven as the user drives them (Qt, headless): File >
// Import through the import dialog, the document window's list, export through the export
// sheet with the exported files read back by the program's readers, save and reopen with the
// selection kept, token files, drops, the specifier's opening of its sequence, printing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "app/Preferences.h"
#include "app/TempFile.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/Printing.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceDialogs.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence/TempSequenceFiles.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceEntryRows.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SidePanes.h"
#include "sequence_editor/SequencePrinter.h"
#include "sequence/SequenceInfo.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "tables/SavedTableWindow.h"
#include "tables/SavedTables.h"
#include "tables/SequenceTranslation.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// The names and residues of the tree's sequences, one per line.
std::string HeldRows(TSequenceTree& tree) {
  std::string out;
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    out += tree.SequenceAt(i)->GetName() + "=" + ResiduesOf(*tree.SequenceAt(i)) + "\n";
  return out;
}

// Save dialogs that answer with a path.
class CSaveAnswer : public MFileDialogs {
 public:
  explicit CSaveAnswer(fs::path answer) : fAnswer(std::move(answer)), fPrevious(GetFileDialogs()) { SetFileDialogs(this); }
  ~CSaveAnswer() override { SetFileDialogs(fPrevious); }
  bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<fs::path>&) override { return false; }
  bool ChooseSaveFile(const CFileDialogOptions&, fs::path& file) override {
    file = fAnswer;
    return true;
  }
  bool ChooseFolder(const CFileDialogOptions&, fs::path&) override { return false; }

 private:
  fs::path fAnswer;
  MFileDialogs* fPrevious;
};

TNavDialog* FrontNavDialog() { return dynamic_cast<TNavDialog*>(TDispatcher::Get()->GetFrontWindow()); }

class SequenceWindows : public SequenceWindowTest {
 protected:
  void SetUp() override {
    SequenceWindowTest::SetUp();
    // The export dialog starts with the format exported last: tagged text, as in a first run.
    if (gPreferencesHolder != nullptr) SetPreferenceByte(uint8_t(kSeqFormatTagged), kExportFormatBlock);
  }
  // A new DNA document of the application, with a window, titled.
  TSequenceDocument* NewWindowDocument(const std::string& title, int32_t kind = kDNASequenceDocument) {
    return RequireCast<TSequenceDocument>(fApp->NewDocumentWithTitle(
        kind == kDNASequenceDocument ? kNewDNACommand : kNewPeptideCommand, title));
  }
  static TSequenceDocumentView* EditorOf(TSequenceDocument* document) {
    return RequireCast<TSequenceDocumentView>(document->GetMainWindow()->FindSubView(kEditorViewID));
  }
  // The tree indexes of the shown and selected sequences.
  static std::vector<int32_t> SelectedOf(TSequenceDocument* document) {
    std::vector<int32_t> out;
    const TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if (TreeFilterMatches(tree.Flags(i), kFilterShownAndSelected)) out.push_back(i);
    return out;
  }
  // Shows the consensus row and keeps it up to date.
  static void KeepConsensusUpdated(TSequenceDocument* document) {
    EditorOf(document)->ToggleConsensusRow();
    EditorOf(document)->GetAlignmentInfo()->keepUpdated = true;
  }
  // Chooses the menu command with the document's window in front.
  void Command(TSequenceDocument* document, CommandNumber number) {
    document->GetMainWindow()->Select();
    fApp->MenuCommandChosen(number);
    qttest::Settle();
  }
  // Closes the document and opens its saved file in a window of its own, as File > Open does.
  TSequenceDocument* CloseAndReopen(TSequenceDocument* document, const fs::path& path) {
    document->Close(true);
    qttest::Settle();
    auto* file = new TFile('SeqD', kApplicationSignature);
    file->SpecifyPath(path);
    return RequireCast<TSequenceDocument>(fApp->OpenOld(20, file));
  }
  // The rows the editor's name column shows.
  static int32_t RowsOf(TSequenceDocument* document) { return EditorOf(document)->GetNamePane()->GetGeometry().rowCount; }
  std::vector<TSequenceDocument*> SequenceDocuments() {
    std::vector<TSequenceDocument*> out;
    for (TDocument* d : fApp->GetDocuments())
      if (auto* s = dynamic_cast<TSequenceDocument*>(d)) out.push_back(s);
    return out;
  }
  // Chooses "All Files" in the dialog's type popup.
  static void ShowAllFiles(TNavDialog& dialog) {
    auto* types = FindIn<TPopup>(&dialog, kNavTypePopupID);
    types->SetCurrentItem(2, true);
    types->SendControlEvent(nullptr);  // as a choice in the popup tells it
  }
  // The names the dialog lists.
  static std::vector<std::string> Listed(const TNavDialog& dialog) {
    std::vector<std::string> names;
    for (const NavItem& item : dialog.GetListedItems()) names.push_back(item.path.filename().string());
    return names;
  }
  // Runs File > Import for the kind: the "user" selects the file and pushes a button.
  void Import(CommandNumber command, const fs::path& file, const std::function<void(TNavDialog&)>& user = {}) {
    qttest::Later([=] {
      TNavDialog* dialog = FrontNavDialog();
      ASSERT_NE(dialog, nullptr);
      dialog->SetLocation(file.parent_path());
      if (!dialog->SelectItemNamed(file.filename().string())) ShowAllFiles(*dialog);  // not a readable file
      ASSERT_TRUE(dialog->SelectItemNamed(file.filename().string()));
      if (user) user(*dialog);
      SnapshotWindow(dialog, "ImportDialog.png");
      ClickView(dialog, kNavActionID);
    });
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }
};

TEST_F(SequenceWindows, FileImportReadsAGenBankFileIntoANewDocumentWindow) {
  const fs::path file = Dir() / "plasmid.gb";
  fs::copy_file(DataPath("sequence/bio-NC_005816.gb"), file);
  int16_t formatItem = 0;
  Import(kImportDNACommand, file, [&](TNavDialog& dialog) {
    formatItem = FindIn<TPopup>(&dialog, 'frmt')->GetCurrentItem();
    // The target popup offers a new document only.
    EXPECT_EQ(FindIn<TPopup>(&dialog, 'targ')->GetItems(), std::vector<std::string>{"New Document"});
  });
  EXPECT_EQ(formatItem, 6);  // GenBank
  ASSERT_EQ(SequenceDocuments().size(), 1u);
  TSequenceDocument* document = SequenceDocuments().front();
  ASSERT_EQ(document->GetTree().GetCount(), 1);
  EXPECT_EQ(document->GetTree().SequenceAt(1)->GetName(), "NC_005816");
  EXPECT_EQ(document->GetTree().SequenceAt(1)->GetLength(0), 9609);
  TWindow* window = document->GetMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->GetTitle(), document->GetTitle());
  EXPECT_EQ(RowsOf(document), 1);
  // The printed list of the entries says what the sequence is.
  TSequenceEntryRows rows;
  rows.Fill(&document->GetTree());
  EXPECT_EQ(rows.Row(1).length, "9,609");
  EXPECT_EQ(rows.Row(1).kind, "DNA, circular");  // the LOCUS line says the plasmid is circular
  EXPECT_EQ(rows.Row(1).description, "Yersinia pestis biovar Microtus str. 91001 plasmid pPCP1, complete sequence.");
  SnapshotWindow(window, "SequenceDocument.png");
  EXPECT_TRUE(document->IsChanged());
  // Export all is there; export of the selection once a row is selected.
  EXPECT_TRUE(IsEnabled(kExportAllCommand));
  EXPECT_FALSE(IsEnabled(kExportSelectedCommand));
  TSequenceCorridorView* names = EditorOf(document)->GetNamePane();
  VPoint firstRow{names->GetGeometry().RowRect(1, 1).top + 3, names->GetSize().h / 2};
  names->LocalToWindow(firstRow);
  qttest::Click(window, firstRow);
  EXPECT_TRUE(document->GetTree().Flags(1) & kTreeSelected);
  EXPECT_TRUE(IsEnabled(kExportSelectedCommand));
}

TEST_F(SequenceWindows, TheTargetPopupOffersTheOpenDocumentsOfTheKind) {
  TSequenceDocument* a = NewWindowDocument("A");
  TSequenceDocument* b = NewWindowDocument("B");
  NewWindowDocument("P", kPeptideSequenceDocument);
  std::vector<std::string> items;
  Import(kImportDNACommand, DataPath("sequence/emboss-dna.embl"), [&](TNavDialog& dialog) {
    auto* targets = FindIn<TPopup>(&dialog, 'targ');
    items = targets->GetItems();
    targets->SetCurrentItem(int16_t(std::find(items.begin(), items.end(), "B") - items.begin() + 1), true);
  });
  // Front to back, before "New Document"; the peptide document is not offered.
  EXPECT_EQ(items, (std::vector<std::string>{"B", "A", "New Document"}));
  EXPECT_EQ(a->GetTree().GetCount(), 0);
  EXPECT_EQ(b->GetTree().GetCount(), 1);
  EXPECT_EQ(SequenceDocuments().size(), 3u);
}

TEST_F(SequenceWindows, FilesThatAreNoSequencesAreToldAndLeaveNoDocument) {
  const fs::path letter = Dir() / "letter.txt";
  WriteFileBytes(letter, "Dear colleague,\nthe plasmid is on its way.\n");
  ClearLastAlert();
  int16_t formatItem = 0;
  Import(kImportDNACommand, letter, [&](TNavDialog& dialog) { formatItem = FindIn<TPopup>(&dialog, 'frmt')->GetCurrentItem(); });
  EXPECT_EQ(formatItem, 1);
  EXPECT_NE(GetLastAlert().text.find("No sequence"), std::string::npos) << GetLastAlert().text;
  EXPECT_NE(GetLastAlert().text.find("letter.txt"), std::string::npos) << "the file is named";
  EXPECT_TRUE(SequenceDocuments().empty());
  // A peptide file in the DNA import: read as FASTA, none of the kind; the new document goes.
  ClearLastAlert();
  Import(kImportDNACommand, DataPath("sequence/emboss-prot.fasta"));
  EXPECT_NE(GetLastAlert().text.find("none of the kind"), std::string::npos) << GetLastAlert().text;
  EXPECT_TRUE(SequenceDocuments().empty());
  // Cancelling imports nothing.
  qttest::Later([] { ClickView(FrontNavDialog(), kNavCancelID); });
  fApp->MenuCommandChosen(kImportPeptideCommand);
  qttest::Settle();
  EXPECT_TRUE(SequenceDocuments().empty());
}

// The import dialog's "Readable Files" lists the sequence files, recognised by their start, and
// not every text file; "All Files" lists the others too.
TEST_F(SequenceWindows, TheImportDialogListsTheFilesTheReadersRecognise) {
  const fs::path folder = Dir() / "mixed";
  fs::create_directories(folder / "plasmids");
  fs::copy_file(DataPath("sequence/bio-NC_005816.gb"), folder / "plasmid.gb");
  WriteFileBytes(folder / "reads.fa", ">read 1\nACGTTGCA\n");
  WriteFileBytes(folder / "insert.seq", "GATTACAGATTACAGATTACA\nGATTACA\n");
  WriteFileBytes(folder / "needle.txt", "########################################\n# Program: needle\n# Rundate: today\n");
  WriteFileBytes(folder / "paper.txt", "Journal of Molecular Biology\n\nAbstract\nWe describe a plasmid.\n");
  std::vector<std::string> readable, all;
  qttest::Later([&] {
    TNavDialog* dialog = FrontNavDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetLocation(folder);
    readable = Listed(*dialog);
    ShowAllFiles(*dialog);
    all = Listed(*dialog);
    ClickView(dialog, kNavCancelID);
  });
  fApp->MenuCommandChosen(kImportDNACommand);
  qttest::Settle();
  EXPECT_EQ(readable, (std::vector<std::string>{"insert.seq", "plasmid.gb", "plasmids", "reads.fa"}));
  EXPECT_EQ(all, (std::vector<std::string>{"insert.seq", "needle.txt", "paper.txt", "plasmid.gb", "plasmids", "reads.fa"}));
}

// Several files selected in the import dialog (from the keyboard: a name's first letter, then
// Shift and the arrow) go into one new document, each read in the format found in it.
TEST_F(SequenceWindows, SeveralFilesImportIntoOneDocumentEachInItsOwnFormat) {
  fs::create_directories(Dir() / "several");
  fs::copy_file(DataPath("sequence/bio-NC_005816.gb"), Dir() / "several" / "a-plasmid.gb");
  fs::copy_file(DataPath("sequence/emboss-dna.embl"), Dir() / "several" / "b-clone.embl");
  std::string note;
  bool popupEnabled = true;
  qttest::Later([&] {
    TNavDialog* dialog = FrontNavDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetLocation(Dir() / "several");
    qttest::Type(dialog, "a");
    qttest::Key(dialog, "Down", shiftKey);
    note = FindIn<TStaticText>(dialog, 'note')->GetText();
    popupEnabled = FindIn<TPopup>(dialog, 'frmt')->IsEnabled();
    SnapshotWindow(dialog, "ImportSeveral.png");
    ClickView(dialog, kNavActionID);
  });
  fApp->MenuCommandChosen(kImportDNACommand);
  qttest::Settle();
  EXPECT_EQ(note, "Each of the 2 selected files is read in the format found in it.");
  EXPECT_FALSE(popupEnabled);
  ASSERT_EQ(SequenceDocuments().size(), 1u);
  const TSequenceTree& tree = SequenceDocuments().front()->GetTree();
  ASSERT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(tree.SequenceAt(1)->GetName(), "NC_005816");
  EXPECT_EQ(tree.SequenceAt(1)->GetLength(0), 9609);
  EXPECT_GT(tree.SequenceAt(2)->GetLength(0), 0);
}

// A path typed (or pasted) into the import dialog's path field imports that file.
TEST_F(SequenceWindows, APathTypedInTheImportDialogImportsThatFile) {
  const fs::path file = Dir() / "typed" / "plasmid.gb";
  fs::create_directories(file.parent_path());
  fs::copy_file(DataPath("sequence/bio-NC_005816.gb"), file);
  qttest::Later([&] {
    TNavDialog* dialog = FrontNavDialog();
    ASSERT_NE(dialog, nullptr);
    auto* path = FindIn<TEditText>(dialog, kNavPathID);
    ASSERT_TRUE(path->BecomeTarget());
    path->SelectAll(true);
    qttest::Type(dialog, file.string());
    qttest::Key(dialog, "Return");
  });
  fApp->MenuCommandChosen(kImportDNACommand);
  qttest::Settle();
  ASSERT_EQ(SequenceDocuments().size(), 1u);
  ASSERT_EQ(SequenceDocuments().front()->GetTree().GetCount(), 1);
  EXPECT_EQ(SequenceDocuments().front()->GetTree().SequenceAt(1)->GetName(), "NC_005816");
}

// Exports through the sheet of the document's window, in the format of the popup's index.
void ExportThroughSheet(TSequenceDocument* document, CommandNumber command, const std::string& name, int16_t item,
                        std::string* proposed = nullptr) {
  document->GetMainWindow()->Select();
  ASSERT_TRUE(document->DoMenuCommand(command));
  TNavDialog* sheet = FrontNavDialog();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->GetDialogKind(), NavDialogKind::kPutFile);
  if (proposed != nullptr) *proposed = FindIn<TEditText>(sheet, kNavNameID)->GetText();
  auto* format = FindIn<TPopup>(sheet, kNavFormatPopupID);
  format->SetCurrentItem(item, true);
  format->SendControlEvent(nullptr);  // as a choice in the popup tells it
  FindIn<TEditText>(sheet, kNavNameID)->SetText(name, true);
  SnapshotWindow(sheet, "ExportSheet.png");
  ClickView(sheet, kNavActionID);
  qttest::Settle();
}

TEST_F(SequenceWindows, ExportsInEveryFormatReadBackAsTheSameResidues) {
  TSequenceDocument* document = NewWindowDocument("Clones.nuc");
  AddSequence(*document, "first clone", "ACGTACGTNNacgt--GGCC" + std::string(130, 'T'));
  AddSequence(*document, "second", "GATTACAGATTACA");
  document->SequencesAdded();
  std::string proposed;
  for (int16_t item = 1; item <= 11; ++item) {
    SCOPED_TRACE(item);
    const std::string name = "export " + std::to_string(item);
    ExportThroughSheet(document, kExportAllCommand, name, item, item == 1 ? &proposed : nullptr);
    const int32_t format = ExportFormatForIndex(item - 1);
    fs::path written = Dir() / name;
    // GCG and plain text put one file per sequence into a folder of that name.
    if (fs::is_directory(written)) written /= "first clone";
    ASSERT_TRUE(fs::exists(written));
    TSequenceDocument back(nullptr, kDNASequenceDocument);
    back.GetTree().ImportFile(SpecFromPath(written), format == kSeqFormatPlain ? kSeqFormatPlain
                                                                                : ClassifySequenceFile('TEXT', SpecFromPath(written)));
    ASSERT_GE(back.GetTree().GetCount(), 1);
    EXPECT_EQ(LettersOf(*back.GetTree().SequenceAt(1)), LettersOf(*document->GetTree().SequenceAt(1)));
  }
  EXPECT_EQ(proposed, "Clones.txt");  // the title with the extension of the format: tagged text
  // The selection alone, proposed by the one sequence's name.
  document->GetTree().SetFlags(2, document->GetTree().Flags(2) | kTreeSelected);
  ExportThroughSheet(document, kExportSelectedCommand, "selected.fasta", 9, &proposed);
  EXPECT_EQ(proposed, "second.txt");
  TSequenceDocument back(nullptr, kDNASequenceDocument);
  back.GetTree().ImportFile(SpecFromPath(Dir() / "selected.fasta"), kSeqFormatFASTA);
  ASSERT_EQ(back.GetTree().GetCount(), 1);
  EXPECT_EQ(LettersOf(*back.GetTree().SequenceAt(1)), "GATTACAGATTACA");
}

// Mend: an export of one file per sequence (GCG, plain text) onto an existing file asked whether
// to replace it and, after Replace, failed saying that a file of that name already exists. The
// folder of files takes the file's place; an export that fails part-way leaves the file as it was
// and no folder, whole or in part.
TEST_F(SequenceWindows, AnExportOfOneFilePerSequenceReplacesTheFileTheUserAgreedToReplace) {
  TSequenceDocument* document = NewWindowDocument("Clones.nuc");
  AddSequence(*document, "first", "ACGTACGTAC");
  AddSequence(*document, "second", std::string(3000, 'G'));
  document->SequencesAdded();
  std::vector<ResID> asked;
  SetAlertPresenter([&](const AlertContent& alert) {
    asked.push_back(alert.id);
    return int16_t(1);  // Replace
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const fs::path target = Dir() / "clones";
  const auto leftovers = [&] {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(Dir())) count += entry.path().extension() == ".saving";
    return count;
  };
  for (const int16_t item : {4, 11}) {  // GCG, plain text
    SCOPED_TRACE(item);
    fs::remove_all(target);
    WriteFileBytes(target, "kept");
    asked.clear();
    {
      FileSizeLimit full(1000);  // the second sequence's file cannot be written
      ExportThroughSheet(document, kExportAllCommand, "clones", item);
    }
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(ReadFileBytes(target), "kept");
    EXPECT_EQ(leftovers(), 0);
    asked.clear();
    ExportThroughSheet(document, kExportAllCommand, "clones", item);
    EXPECT_EQ(asked.size(), 1u) << "the question whether to replace, and nothing after it";
    ASSERT_TRUE(fs::is_directory(target));
    EXPECT_TRUE(fs::is_regular_file(target / "first"));
    EXPECT_TRUE(fs::is_regular_file(target / "second"));
    EXPECT_EQ(leftovers(), 0);
  }
}

// A path typed as the export's name writes there; a folder that is not there is said so and
// nothing is written.
TEST_F(SequenceWindows, ExportWritesToAPathTypedAsTheName) {
  TSequenceDocument* document = NewWindowDocument("Typed.nuc");
  AddSequence(*document, "clone", "GATTACAGATTACA");
  document->SequencesAdded();
  fs::create_directories(Dir() / "exports");
  ExportThroughSheet(document, kExportAllCommand, (Dir() / "exports" / "typed.fasta").string(), 9);
  TSequenceDocument back(nullptr, kDNASequenceDocument);
  back.GetTree().ImportFile(SpecFromPath(Dir() / "exports" / "typed.fasta"), kSeqFormatFASTA);
  ASSERT_EQ(back.GetTree().GetCount(), 1);
  EXPECT_EQ(LettersOf(*back.GetTree().SequenceAt(1)), "GATTACAGATTACA");
  ClearLastAlert();
  ExportThroughSheet(document, kExportAllCommand, (Dir() / "no such folder" / "x.fasta").string(), 9);
  EXPECT_NE(GetLastAlert().text.find("There is no folder"), std::string::npos) << GetLastAlert().text;
  EXPECT_FALSE(fs::exists(Dir() / "no such folder"));
  TNavDialog* sheet = FrontNavDialog();
  ASSERT_NE(sheet, nullptr) << "the sheet stays for another name";
  ClickView(sheet, kNavCancelID);
  qttest::Settle();
}

// Mend: the commands of a sequence window that write a file the user names wrote over the file of
// a document open in another window (Export All Sequences as FASTA onto pbr2.nuc left 287 bytes of
// FASTA text there; Print to PDF File a PDF), and that window still read saved and closed without
// asking. Each refuses it in an alert that names the file; the export sheet stays for another name.
// Mend: a file renamed from a shell meanwhile (as a file manager renames) was taken for nobody's:
// the document holds it open under its new name while its title keeps the old one, and it is
// refused by the new name too. The document's own commands take it as its own file: Save a Copy
// is refused as a copy onto itself, Save As is a Save.
TEST_F(SequenceWindows, CommandsWritingAFileRefuseTheFileOfAnotherOpenDocument) {
  TSequenceDocument* open = NewWindowDocument("pbr2");
  AddSequence(*open, "pBR322", "TTCTCATGTTTGACAGCTTATCATCG");
  open->SequencesAdded();
  const fs::path kept = Dir() / "pbr2.nuc", moved = Dir() / "moved.nuc";
  {
    CSaveAnswer answer(kept);
    Command(open, cSaveAs);
  }
  ASSERT_EQ(open->GetTitle(), "pbr2.nuc");
  ASSERT_FALSE(open->IsChanged());
  const std::string before = ReadFileBytes(kept);
  TSequenceDocument* writer = NewWindowDocument("clones");
  AddSequence(*writer, "clone", "GATTACAGATTACA");
  writer->SequencesAdded();
  // The file by its name, then renamed: the alert names the document as it shows itself.
  for (const auto& [target, shownAs] : {std::pair{kept, std::string()},
                                        std::pair{moved, std::string(" as \xD2pbr2.nuc\xD3, so")}}) {
    SCOPED_TRACE(target.filename().string());
    if (target == moved) fs::rename(kept, moved);
    const auto unharmed = [&](const std::string& what) {
      EXPECT_EQ(GetLastAlert().id, kFileIsOpenAlertID) << what;
      for (const std::string& said : {"\xD2" + target.filename().string() + "\xD3 is open in", shownAs})
        EXPECT_NE(GetLastAlert().text.find(said), std::string::npos) << what << ": " << GetLastAlert().text;
      EXPECT_EQ(ReadFileBytes(target), before) << what;
      EXPECT_FALSE(open->IsChanged()) << what;
      EXPECT_EQ(writer->GetTitle(), "clones") << what;
    };
    // The export sheet, the file typed with its path as the name.
    ClearLastAlert();
    ExportThroughSheet(writer, kExportAllCommand, target.string(), 9);
    unharmed("export");
    TNavDialog* sheet = FrontNavDialog();
    ASSERT_NE(sheet, nullptr) << "the sheet stays for another name";
    ClickView(sheet, kNavCancelID);
    qttest::Settle();
    for (CommandNumber command : {cSaveAs, cSaveCopy, cPrintToPDF}) {
      ClearLastAlert();
      CSaveAnswer answer(target);
      Command(writer, command);
      unharmed(std::to_string(command));
    }
  }
  ClearLastAlert();
  {
    CSaveAnswer answer(moved);
    Command(open, cSaveCopy);
  }
  EXPECT_EQ(GetLastAlert().id, kCopyOntoItselfAlertID);
  EXPECT_EQ(ReadFileBytes(moved), before);
  // Its own export and print onto its file say that the file is this document's (closing it would
  // not help).
  ClearLastAlert();
  ExportThroughSheet(open, kExportAllCommand, moved.string(), 9);
  EXPECT_EQ(GetLastAlert().id, kExportOntoItselfAlertID);
  ASSERT_NE(FrontNavDialog(), nullptr) << "the sheet stays for another name";
  ClickView(FrontNavDialog(), kNavCancelID);
  qttest::Settle();
  ClearLastAlert();
  {
    CSaveAnswer answer(moved);
    Command(open, cPrintToPDF);
  }
  EXPECT_EQ(GetLastAlert().id, kExportOntoItselfAlertID);
  EXPECT_EQ(ReadFileBytes(moved), before);
  AddSequence(*open, "pUC19", "GATC");
  open->SequencesAdded();
  ClearLastAlert();
  {
    CSaveAnswer answer(moved);
    Command(open, cSaveAs);
  }
  EXPECT_EQ(GetLastAlert().id, 0);
  EXPECT_EQ(open->GetTitle(), "moved.nuc");
  EXPECT_FALSE(open->IsChanged());
  TSequenceDocument* back = CloseAndReopen(open, moved);
  ASSERT_EQ(back->GetTree().GetCount(), 2);
  EXPECT_EQ(LettersOf(*back->GetTree().SequenceAt(2)), "GATC");
}

// The export sheet starts with the format exported last, also in a later run, and the name it
// proposes carries the extension of the format shown; a folder of one file per sequence has none.
TEST_F(SequenceWindows, ExportStartsWithTheFormatUsedLastAndTheNameFollowsTheFormat) {
  ASSERT_NE(gPreferencesHolder, nullptr);
  TSequenceDocument* document = NewWindowDocument("Clones.nuc");
  AddSequence(*document, "first", "ACGTACGTAC");
  AddSequence(*document, "second", "GATTACA");
  document->SequencesAdded();
  // Opens the sheet and answers what its popup shows and its name field proposes.
  auto openSheet = [&](std::string& shownFormat) {
    document->GetMainWindow()->Select();
    EXPECT_TRUE(document->DoMenuCommand(kExportAllCommand));
    TNavDialog* sheet = FrontNavDialog();
    auto* popup = FindIn<TPopup>(sheet, kNavFormatPopupID);
    shownFormat = popup->GetItemText(popup->GetCurrentItem());
    return sheet;
  };
  auto choose = [](TNavDialog* sheet, int16_t item) {
    auto* popup = FindIn<TPopup>(sheet, kNavFormatPopupID);
    popup->SetCurrentItem(item, true);
    popup->SendControlEvent(nullptr);
    return FindIn<TEditText>(sheet, kNavNameID)->GetText();
  };
  std::string shown;
  TNavDialog* sheet = openSheet(shown);
  EXPECT_EQ(shown, "Quillon Tagged Text");
  EXPECT_EQ(FindIn<TEditText>(sheet, kNavNameID)->GetText(), "Clones.txt");
  EXPECT_EQ(choose(sheet, 5), "Clones.gb");
  EXPECT_EQ(choose(sheet, 4), "Clones") << "GCG writes a folder of one file per sequence";
  EXPECT_EQ(choose(sheet, 9), "Clones.fasta");
  // A name the user typed keeps its own part; an extension the program knows is replaced.
  FindIn<TEditText>(sheet, kNavNameID)->SetText("run 7.fa", true);
  EXPECT_EQ(choose(sheet, 2), "run 7.embl");
  EXPECT_EQ(choose(sheet, 9), "run 7.fasta");
  ClickView(sheet, kNavActionID);
  qttest::Settle();
  ASSERT_TRUE(fs::exists(Dir() / "run 7.fasta"));
  EXPECT_EQ(ClassifySequenceFile('TEXT', SpecFromPath(Dir() / "run 7.fasta")), kSeqFormatFASTA);

  sheet = openSheet(shown);
  EXPECT_EQ(shown, "FASTA (Pearson)");
  EXPECT_EQ(FindIn<TEditText>(sheet, kNavNameID)->GetText(), "Clones.fasta");
  ClickView(sheet, kNavCancelID);  // a cancelled export leaves the format kept as it was
  qttest::Settle();
  // The next run starts there too.
  FreePreferencesAndDataFolders();
  InitPreferencesAndDataFolders();
  sheet = openSheet(shown);
  EXPECT_EQ(shown, "FASTA (Pearson)");
  ClickView(sheet, kNavCancelID);
  qttest::Settle();
}

TEST_F(SequenceWindows, AWholeGenomeExportsAsGenBankAndReadsBack) {
  TSequenceDocument* document = NewWindowDocument("genome");
  document->ImportFile(SpecFromPath(GenomeFile()), kSeqFormatGenBank);
  ExportThroughSheet(document, kExportAllCommand, "again.gbk", 5);
  TSequenceDocument back(nullptr, kDNASequenceDocument);
  back.GetTree().ImportFile(SpecFromPath(Dir() / "again.gbk"), kSeqFormatGenBank);
  ASSERT_EQ(back.GetTree().GetCount(), 1);
  TSequence* a = document->GetTree().SequenceAt(1);
  TSequence* b = back.GetTree().SequenceAt(1);
  ASSERT_EQ(a->GetLength(0), b->GetLength(0));
  std::string x(1 << 16, '\0'), y(1 << 16, '\0');
  for (int32_t at = 0; at < a->GetLength(0); at += 1 << 16) {
    const int32_t n = std::min<int32_t>(1 << 16, a->GetLength(0) - at);
    a->GetResidues(x.data(), n, at, kLockUpperCase);
    b->GetResidues(y.data(), n, at, kLockUpperCase);
    ASSERT_EQ(x.compare(0, size_t(n), y, 0, size_t(n)), 0) << at;
  }
}

TEST_F(SequenceWindows, ALongProposedNameIsShortenedBeforeTheSheetOpens) {
  TSequenceDocument* document = NewWindowDocument("A title that runs to forty characters!!");
  AddSequence(*document, "a", "ACGT");
  AddSequence(*document, "b", "ACGT");
  std::string asked;
  qttest::Later([&] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    asked = FindIn<TEditText>(window, 'name')->GetText();
    FindIn<TEditText>(window, 'name')->SetText("Short", true);
    ClickView(window, 'ok  ');
  });
  ASSERT_TRUE(document->DoMenuCommand(kExportAllCommand));
  EXPECT_EQ(asked, "A title that runs to forty characters!!");
  TNavDialog* sheet = FrontNavDialog();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(FindIn<TEditText>(sheet, kNavNameID)->GetText(), "Short.txt");
  ClickView(sheet, kNavCancelID);
  qttest::Settle();
  // Cancelling the name dialog cancels silently: no sheet.
  qttest::Later([] { ClickView(TDispatcher::Get()->GetFrontWindow(), 'cncl'); });
  EXPECT_EQ(ErrorOf([&] { document->DoMenuCommand(kExportAllCommand); }), 0);
  EXPECT_EQ(FrontNavDialog(), nullptr);
}

TEST_F(SequenceWindows, SaveAndReopenKeepTheSelectionAndTheWindowTitle) {
  TSequenceDocument* document = NewWindowDocument("untitled pair");
  for (const char* name : {"one", "two", "three"}) AddSequence(*document, name, "ACGTTT");
  document->SequencesAdded();
  EditorOf(document)->SetSequenceSelected(2, true, true);
  EXPECT_TRUE(document->GetTree().Flags(2) & kTreeSelected);
  const fs::path path = Dir() / "pair.nuc";
  {
    CSaveAnswer answer(path);
    document->GetMainWindow()->Select();
    fApp->MenuCommandChosen(32);  // Save As
  }
  EXPECT_EQ(document->GetTitle(), "pair.nuc");
  EXPECT_EQ(document->GetMainWindow()->GetTitle(), "pair.nuc");
  EXPECT_FALSE(document->IsChanged());
  TSequenceDocument* reopened = CloseAndReopen(document, path);
  ASSERT_NE(reopened, nullptr);
  ASSERT_EQ(reopened->GetTree().GetCount(), 3);
  ASSERT_NE(reopened->GetLayoutRecord(), nullptr);
  EXPECT_EQ(reopened->GetLayoutRecord()->selectionKind, LayoutSelection::kSequences);
  EXPECT_EQ(SelectedOf(reopened), std::vector<int32_t>{2});
}

// Old files keep their window state in a resource: the record is followed by the editor's layout,
// in its old form up to version 6 and in its current form after it.
TEST_F(SequenceWindows, TheOldWindowStateCarriesTheLayout) {
  TSequenceDocument* document = NewWindowDocument("old state");
  for (const char* name : {"one", "two", "three"}) AddSequence(*document, name, "ACGT");
  document->SequencesAdded();
  SequenceEditorLayout layout;
  layout.Pane(EditorPane::kOverview) = {true, false, 40, 500};
  layout.selectionKind = LayoutSelection::kSequences;
  layout.selection = {0b110, 0, 0, 0};  // tree indexes 2 and 3
  {
    CMemoryStream_AC stream;
    WindowStateRecord().WriteTo(stream);
    WriteSequenceEditorLayout(stream, layout);
    stream.SetPosition(0);
    document->ReadWindowState(7, stream);
    ASSERT_NE(document->GetLayoutRecord(), nullptr);
    EXPECT_EQ(*document->GetLayoutRecord(), layout);
    EXPECT_EQ(SelectedOf(document), (std::vector<int32_t>{2, 3}));
  }
  {
    CMemoryStream_AC stream;
    WindowStateRecord().WriteTo(stream);
    CMemoryStream_AC full;
    WriteSequenceEditorLayout(full, layout);
    stream.WriteBytes(full.BytesAsString().data(), 50);  // the five pane groups alone
    stream.SetPosition(0);
    document->ReadWindowState(6, stream);
    EXPECT_EQ(document->GetLayoutRecord()->panes, layout.panes);
    EXPECT_EQ(document->GetLayoutRecord()->selectionKind, LayoutSelection::kNone);
    EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  }
  // Without an editor it is a broken contract.
  auto windowless = NewDocument(kDNASequenceDocument);
  CMemoryStream_AC stream;
  WindowStateRecord().WriteTo(stream);
  WriteSequenceEditorLayout(stream, layout);
  stream.SetPosition(0);
  EXPECT_THROW(windowless->ReadWindowState(7, stream), std::logic_error);
}

// Mend: a damaged sequence document opened together with another file was told as "The document
// is damaged: … (the blocks tree lies outside the file)", which did not say which of the files it
// was. The file is named; the other one opens.
TEST_F(SequenceWindows, ADamagedDocumentOpenedWithAnotherFileIsNamed) {
  TSequenceDocument* document = NewWindowDocument("whole");
  AddSequence(*document, "kept", "ACGTACGTAC");
  const fs::path whole = Dir() / "whole.nuc";
  document->SaveAs(SpecFromPath(whole));
  const std::string bytes = ReadFileBytes(whole);
  const fs::path damaged = Dir() / "cut short.nuc";
  WriteFileBytes(damaged, bytes.substr(0, bytes.size() / 2));
  const fs::path other = Dir() / "other.nuc";
  WriteFileBytes(other, bytes);
  std::vector<std::string> shown;
  SetAlertPresenter([&](const AlertContent& alert) {
    shown.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const size_t before = SequenceDocuments().size();
  fApp->OpenDocumentsEvent({damaged, other});
  qttest::Settle();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("\u201Ccut short.nuc\u201D cannot be opened.\r", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("damaged"), std::string::npos) << shown[0];
  EXPECT_EQ(SequenceDocuments().size(), before + 1) << "the other file opens";
}

// Mend: a save the disk refused in its last part named a hidden file ("The operation could not be
// completed. The disk is full (.ct.nuc-18187-1.saving)"), and a revert it refused named a scratch
// file, or said at its later writes that the saved version "could not be read" though it reads
// fine. Refused at any of its writes, a Save, a Save As and a Revert name the document (the file
// saved to) and say what became of it; the document and its file are as they were.
TEST_F(SequenceWindows, ASaveOrRevertTheDiskRefusesNamesTheDocument) {
  struct Case {
    const char* what;
    CommandNumber command;
    const char* told;  // the alert's first words, UTF-8
  };
  const Case cases[] = {
      {"save", cSave, "\u201Cct.nuc\u201D could not be saved, so no file was made or changed."},
      {"save as", cSaveAs, "\u201Cas.nuc\u201D could not be saved, so no file was made or changed."},
      {"revert", cRevert, "\u201Cct.nuc\u201D was not reverted: the document is as it was, with its changes."},
  };
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);  // Revert
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const fs::path path = Dir() / "ct.nuc", other = Dir() / "as.nuc";
  CSaveAnswer answer(other);
  // The document saved, then a sequence added; answers what its rows hold.
  auto edited = [&](std::string& rows) {
    TSequenceDocument* document = NewWindowDocument("ct");
    AddSequence(*document, "one", "ACGTTGCAAC");
    document->SaveAs(SpecFromPath(path));
    AddSequence(*document, "two", "TTGACCA");
    document->SequencesAdded();
    rows = HeldRows(document->GetTree());
    return document;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int64_t writes = 0;
    {
      std::string rows;
      TSequenceDocument* document = edited(rows);
      CountingWrites counting;
      Command(document, c.command);
      writes = counting.Count();
      document->Close(true);
      qttest::Settle();
      fs::remove(other);
    }
    ASSERT_GT(writes, 1);
    int64_t refused = 0;
    // Every write of the first few (the content, the file's start), then a spread to the last.
    std::vector<int64_t> spread;
    for (int64_t n = 1; n <= writes; n += n < 6 ? 1 : std::max<int64_t>(1, writes / 8)) spread.push_back(n);
    if (spread.back() != writes) spread.push_back(writes);
    std::string rows;
    TSequenceDocument* document = nullptr;
    for (const int64_t n : spread) {
      SCOPED_TRACE("refused at write " + std::to_string(n));
      // A refused command leaves the document as it was: the next one starts from it.
      if (document == nullptr) document = edited(rows);
      const std::string file = ReadFileBytes(path);
      alerts.clear();
      {
        FailingWrites full(n);
        Command(document, c.command);
      }
      ASSERT_LE(alerts.size(), 1u);
      if (alerts.empty()) {
        // A write after the file was in place (a scratch file emptied) fails nothing.
        EXPECT_FALSE(document->IsChanged());
        document->Close(true);
        qttest::Settle();
        document = nullptr;
        fs::remove(other);
        continue;
      }
      ++refused;
      EXPECT_EQ(alerts[0].rfind(c.told, 0), 0u) << alerts[0];
      EXPECT_NE(alerts[0].find("The disk is full."), std::string::npos) << alerts[0];
      for (const std::string& hidden : {std::string(".saving"), TempFilePrefix()})
        EXPECT_EQ(alerts[0].find(hidden), std::string::npos) << alerts[0];
      EXPECT_TRUE(document->IsChanged());
      EXPECT_EQ(HeldRows(document->GetTree()), rows);
      EXPECT_TRUE(SameBytes(ReadFileBytes(path), file));
      EXPECT_FALSE(fs::exists(other));
    }
    if (document != nullptr) document->Close(true);
    qttest::Settle();
    EXPECT_GT(refused, int64_t(spread.size() / 2));
  }
}

// Mend: a file whose streams do not fit their blocks (a window state 64 bytes of which were
// written over) opened showing its rows and no alert, and then no save could keep the work done
// since. It is refused by name when opened and when reverted to; the document reverted is as it
// was, its file told as changed by another program.
TEST_F(SequenceWindows, AFileWhoseStreamsDoNotFitTheirBlocksIsRefusedByName) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const std::string damaged = ReadFileBytes(SourcePath("fuzz/reproducers/sequence_document/stream-longer-than-its-blocks"));
  const fs::path path = Dir() / "proteins.pep";
  WriteFileBytes(path, damaged);
  const size_t before = SequenceDocuments().size();
  fApp->OpenDocumentsEvent({path});
  qttest::Settle();
  EXPECT_EQ(SequenceDocuments().size(), before);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].rfind("\u201Cproteins.pep\u201D cannot be opened.\r", 0), 0u) << alerts[0];
  EXPECT_NE(alerts[0].find("The document is damaged"), std::string::npos) << alerts[0];

  TSequenceDocument* document = NewWindowDocument("proteins", kPeptideSequenceDocument);
  AddSequence(*document, "kept", "MKVLAAGIWQ");
  document->SaveAs(SpecFromPath(path));
  AddSequence(*document, "added", "MKKL");
  document->SequencesAdded();
  const std::string rows = HeldRows(document->GetTree());
  WriteFileBytes(path, damaged);
  alerts.clear();
  Command(document, cRevert);
  ASSERT_EQ(alerts.size(), 1u);
  // Written over the open document's file, the damaged file is another program's change of it.
  EXPECT_EQ(alerts[0], "\u201Cproteins.pep\u201D was not reverted: another program made its file unreadable, so parts whose "
                       "bytes it changed may be lost. Changes made since the last save are still in the document. Save As "
                       "writes every part still whole to a new file, naming the parts left out.\r");
  EXPECT_TRUE(document->IsChanged());
  EXPECT_EQ(HeldRows(document->GetTree()), rows);
  document->Close(true);
  qttest::Settle();
}

// Mend: a document's file that another program wrote into in place (another document copied
// over it) while the document was open was read as the document's own, and a save could copy the
// other program's bytes into the new file. A save now says, naming the file, what happened and
// what is lost, as for a file cut short; the file is left as the other program made it and the
// document keeps its changes. (The name was added after the text as a sentence of its own.)
TEST_F(SequenceWindows, ASaveIntoAFileAnotherProgramChangedSaysWhatHappenedByName) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  struct Case {
    const char* what;
    bool cut;  // cut short, or another document copied over it
    const char* alert;
  };
  const Case cases[] = {
      {"written into", false,
       "\u201Cwritten.nuc\u201D was changed by another program: parts of the document whose bytes it changed "
       "may be lost. Changes made since the last save are still in the document. Save As writes every part "
       "still whole to a new file, naming the parts left out.\r"},
      {"cut short", true,
       "\u201Cwritten.nuc\u201D was cut short by another program: parts of the document that lay past its "
       "new end may be lost. Changes made since the last save are still in the document. Save As writes "
       "every part still whole to a new file, naming the parts left out.\rThe data ended too early."},
  };
  const fs::path other = Dir() / "other.nuc";
  TSequenceDocument* another = NewWindowDocument("other");
  AddSequence(*another, "other", std::string(3000, 'T'));
  another->SaveAs(SpecFromPath(other));
  another->Close(true);
  qttest::Settle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = Dir() / "written.nuc";
    TSequenceDocument* document = NewWindowDocument("written");
    AddSequence(*document, "kept", std::string(5000, 'A'));
    document->SaveAs(SpecFromPath(path));
    AddSequence(*document, "added", "GGCC");
    document->SequencesAdded();
    const std::string bytes = c.cut ? ReadFileBytes(path).substr(0, 100) : ReadFileBytes(other);
    WriteFileBytes(path, bytes);  // in place
    alerts.clear();
    Command(document, cSave);
    // A redraw of a row whose residues lay in the file may say the same again.
    ASSERT_FALSE(alerts.empty());
    for (const std::string& alert : alerts) EXPECT_EQ(alert, c.alert);
    EXPECT_TRUE(document->IsChanged());
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
    document->Close(true);
    qttest::Settle();
  }
}

// Mend: an earlier version of a document copied into its file in place (as a backup tool does),
// or 64 bytes written over its residues, left the file's stream headers as they were and went
// unseen: a save copied the other program's bytes into the new file without a word, a revert took
// them in silently, and a Clear or Backspace of columns met an internal error, as did every later
// read of the rows. Each now says, naming the file, that another program changed it, and the
// document keeps what was done since; a revert takes the file as that program left it and says so.
TEST_F(SequenceWindows, BytesAnotherProgramWroteIntoTheResiduesAreToldByName) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);  // Revert
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const std::string changed =
      "\u201Cwritten.nuc\u201D was changed by another program: parts of the document whose bytes it changed "
      "may be lost. Changes made since the last save are still in the document. Save As writes every part "
      "still whole to a new file, naming the parts left out.\r";
  const std::string reverted =
      "\u201Cwritten.nuc\u201D was changed by another program since it was last opened or saved, so the document was "
      "reverted to the file as that program left it, not to the version last saved.\r";
  enum class Step { kSave, kClear, kBackspace, kRevert };
  const std::pair<Step, const char*> steps[] = {
      {Step::kSave, "save"}, {Step::kClear, "clear"}, {Step::kBackspace, "backspace"}, {Step::kRevert, "revert"}};
  const std::string one = "ACGTTGCAACGGATCCTTAAGCTAGCTAGGATCCAAGTCGATCGATTACAGATTACAGGATCCAAGT";
  const std::string two = "TTGACCAGGATTACATTGACCAGGATTACATTGACCAGGATTACATTGACCAGGATTACATTGACCA";
  for (const bool reopened : {false, true})
    for (const bool earlier : {true, false})
      for (const auto& [step, stepName] : steps) {
        SCOPED_TRACE(std::string(reopened ? "opened from its file, " : "saved in its window, ") +
                     (earlier ? "an earlier version copied over it, " : "64 bytes written over it, ") + stepName);
        const fs::path path = Dir() / "written.nuc";
        TSequenceDocument* document = NewWindowDocument("written");
        AddSequence(*document, "one", one);
        AddSequence(*document, "two", two);
        document->SequencesAdded();
        document->SaveAs(SpecFromPath(path));
        const std::string first = ReadFileBytes(path);
        // The same rows of the same lengths with other residues, saved.
        EditorOf(document)->GetResiduePane()->SetColumnSelection(ResidueSpan{0, 40}, false);
        Command(document, kReverseComplementCommand);
        Command(document, cSave);
        const std::string rows = HeldRows(document->GetTree());
        ASSERT_NE(rows.find(one.substr(40)), std::string::npos);
        ASSERT_EQ(rows.find(one.substr(0, 40)), std::string::npos);
        if (reopened) document = CloseAndReopen(document, path);
        qttest::Settle();
        EXPECT_EQ(HeldRows(document->GetTree()), rows);
        AddSequence(*document, "added", "GGCC");
        document->SequencesAdded();
        qttest::Settle();
        std::string bytes = ReadFileBytes(path);
        if (earlier) {
          ASSERT_EQ(first.size(), bytes.size());
          bytes = first;
        } else {
          // Over the residues of the second row, which the reverse complement left from column 40.
          const size_t at = bytes.find(two.substr(40));
          ASSERT_NE(at, std::string::npos);
          bytes.replace(at - 40, 64, std::string(64, 'X'));
        }
        const auto written = fs::last_write_time(path);
        WriteFileBytes(path, bytes);  // in place
        fs::last_write_time(path, written + std::chrono::seconds(2));
        alerts.clear();
        switch (step) {
          case Step::kSave:
            Command(document, cSave);
            break;
          case Step::kClear:
          case Step::kBackspace:
            EditorOf(document)->GetResiduePane()->SetColumnSelection(ResidueSpan{2, 6}, false);
            qttest::Settle();
            if (step == Step::kClear) {
              Command(document, kSequenceClearCommand);
            } else {
              qttest::Key(document->GetMainWindow(), "Backspace");
              qttest::Settle();
            }
            break;
          case Step::kRevert:
            Command(document, cRevert);
            EXPECT_EQ(alerts, std::vector<std::string>{reverted});
            EXPECT_FALSE(document->IsChanged());
            EXPECT_EQ(RowsOf(document), 2);
            if (earlier) EXPECT_EQ(HeldRows(document->GetTree()), "one=" + one + "\ntwo=" + two + "\n");
            document->Close(true);
            qttest::Settle();
            continue;
        }
        // An edit that needs bytes of the file is refused by name. One made with what the document
        // holds in memory is made, and may leave nothing taken from the file that it changed: the
        // save then keeps what the document shows.
        for (const std::string& alert : alerts) EXPECT_EQ(alert, changed);
        if (step != Step::kSave && alerts.empty()) {
          const std::string shown = HeldRows(document->GetTree());
          Command(document, cSave);
          if (alerts.empty()) {
            document = CloseAndReopen(document, path);
            qttest::Settle();
            EXPECT_EQ(HeldRows(document->GetTree()), shown);
            EXPECT_TRUE(alerts.empty());
            document->Close(true);
            qttest::Settle();
            continue;
          }
        } else if (step != Step::kSave) {
          alerts.clear();
          Command(document, cSave);
        }
        ASSERT_FALSE(alerts.empty());
        for (const std::string& alert : alerts) EXPECT_EQ(alert, changed);
        EXPECT_TRUE(document->IsChanged());
        EXPECT_EQ(RowsOf(document), 3);
        EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
        // The document is kept: what was added since still reads.
        EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(3)), "GGCC");
        document->Close(true);
        qttest::Settle();
      }
}

// Mend: once another program cut the document's file short or wrote into it in place, Save As and
// Save a Copy were refused as Save is, so the work done since the last save could only be kept by
// copying it out by hand. Into another file they now write every row that is whole (typed into
// since, added since, or lying unchanged in the file) and name, in one alert, the rows whose
// residues were spoiled; after Save As the document is the new file's, read back as it holds it.
// Mend: a spoiled row open in the text pane was left out too, and what was typed into it since the
// last save went with it. The pane holds all the row's residues: the row is whole and is written.
TEST_F(SequenceWindows, SaveAsAfterAnotherProgramSpoiledTheFileKeepsTheRowsThatAreWhole) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);  // Revert
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const std::string typed = "ACGTTGCAACGGATCCTTAAGCTAGCTAGGATCCAAGTCGATCGATTACAGATTACAGGATCCAAGT";
  std::string spoiled;
  for (int i = 0; i < 200; ++i) spoiled += "TTGACCAGGATTACA";
  struct Case {
    const char* what;
    Spoiling how;  // cut short inside the spoiled row's residues, or 64 bytes written over them
    bool copy;     // Save a Copy, or Save As
    // The spoiled row is open in the text pane, a residue typed at its end, when the other
    // program writes (the row's stream still takes its other blocks from the file): the pane holds
    // all its residues, so it is whole and nothing is left out.
    bool typedInPane = false;
  };
  std::vector<Case> cases;
  for (const SpoiledSaveCase& c : kSpoiledSaveCases) cases.push_back({c.what, c.how, c.copy});
  cases.push_back({"typed into in the text pane, cut short, Save As", Spoiling::kCutShort, false, true});
  cases.push_back({"typed into in the text pane, written into, Save As", Spoiling::kWrittenInto, false, true});
  cases.push_back({"typed into in the text pane, written into, Save a Copy", Spoiling::kWrittenInto, true, true});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandNumber command = c.copy ? cSaveCopy : cSaveAs;
    const fs::path path = Dir() / "written.nuc";
    const fs::path other = Dir() / "kept.nuc";
    fs::remove(other);
    TSequenceDocument* document = NewWindowDocument("written");
    AddSequence(*document, "typed", typed);
    AddSequence(*document, "untouched", "GGGGCCCCAAAATTTT");
    AddSequence(*document, "spoiled", spoiled);
    document->SequencesAdded();
    document->SaveAs(SpecFromPath(path));
    // Typed into since the save: the first 40 columns of the first row reversed and complemented.
    // The others lie in the file as saved.
    EditorOf(document)->GetResiduePane()->SetColumnSelection(ResidueSpan{0, 40}, false);
    TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= 3; ++i)
      tree.SetFlags(i, i == 1 ? tree.Flags(i) | kTreeSelected : tree.Flags(i) & ~kTreeSelected);
    Command(document, kReverseComplementCommand);
    AddSequence(*document, "added", "GGCC");
    document->SequencesAdded();
    qttest::Settle();
    if (c.typedInPane) {
      const int32_t end = int32_t(spoiled.size());
      EditorOf(document)->RestoreTextSelection(SavedTextSelection{3, end, end}, true);
      qttest::Settle();
      qttest::Type(document->GetMainWindow(), "G");
      qttest::Settle();
      ASSERT_NE(tree.Flags(3) & kTreeTextPane, 0);
    }
    const std::string rows = HeldRows(tree);
    ASSERT_EQ(rows.find("typed=" + typed + "\n"), std::string::npos);
    ASSERT_NE(rows.find("spoiled=" + spoiled + (c.typedInPane ? "G\n" : "\n")), std::string::npos);
    const std::string bytes = SpoilFileAfter(path, spoiled.substr(0, 600), c.how);

    alerts.clear();
    Command(document, cSave);  // the file itself would mix the other program's bytes in
    ASSERT_FALSE(alerts.empty());
    EXPECT_TRUE(document->IsChanged());
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));

    alerts.clear();
    {
      CSaveAnswer answer(other);
      Command(document, command);
    }
    std::string whole = rows;
    if (c.typedInPane) {
      EXPECT_EQ(alerts, std::vector<std::string>{});
    } else {
      EXPECT_EQ(alerts, std::vector<std::string>{"\u201Ckept.nuc\u201D was saved without these rows, whose residues lay in "
                                                 "\u201Cwritten.nuc\u201D when another program changed it or cut it short, "
                                                 "and can no longer be read as they were: spoiled.\r"});
      whole.erase(whole.find("spoiled="), whole.find('\n', whole.find("spoiled=")) + 1 - whole.find("spoiled="));
    }
    const int32_t wholeRows = c.typedInPane ? 4 : 3;
    ASSERT_TRUE(fs::exists(other));
    if (!c.copy) {
      // The window shows what the new file holds, and a revert reads the same back.
      EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), "kept.nuc");
      EXPECT_FALSE(document->IsChanged());
      EXPECT_EQ(HeldRows(document->GetTree()), whole);
      EXPECT_EQ(RowsOf(document), wholeRows);
      alerts.clear();
      document->Revert();
      qttest::Settle();
      EXPECT_EQ(alerts, std::vector<std::string>{});
      EXPECT_EQ(HeldRows(document->GetTree()), whole);
      EXPECT_EQ(RowsOf(document), wholeRows);
    } else {
      // The document keeps its file and its changes (the spoiled row's residues are lost with it).
      EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), "written.nuc");
      EXPECT_TRUE(document->IsChanged());
      EXPECT_EQ(RowsOf(document), 4);
      if (c.typedInPane) EXPECT_EQ(HeldRows(document->GetTree()), rows);
    }
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
    alerts.clear();
    document = CloseAndReopen(document, other);
    qttest::Settle();
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_EQ(HeldRows(document->GetTree()), whole);
    EXPECT_EQ(RowsOf(document), wholeRows);
    EXPECT_FALSE(document->IsChanged());
    document->Close(true);
    qttest::Settle();
  }
}

// Mend: the menus were set up by reading the residues of the marked rows (to tell whether the
// Manipulate menu has a sequence to act on). Once another program cut the document's file short or
// wrote into a marked row's residues, that read failed as the menus were set up for any command,
// so every command, Save As and Revert among them, was refused with the alert of the spoiled file
// before it ran: the work since the last save could not be kept. A marked row that cannot be read
// is still marked; the commands run, and one that reads the row tells why it cannot.
TEST_F(SequenceWindows, CommandsRunWhileAMarkedRowCannotBeRead) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.id == kRevertAlertID ? std::string("revert?") : MacRomanToUTF8(alert.message));
    return int16_t(1);  // Revert
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  // A long row, whose residues far from its start are read from the file only when needed; the
  // other program spoils them there.
  std::string spoiled;
  for (int i = 0; i < 20000; ++i) spoiled += "TTGACCAGGATTACA";
  const std::string far = "ACGTTGCAACGGATCCTTAAGCTAGCTAGG";
  spoiled += far;
  for (int i = 0; i < 200; ++i) spoiled += "TTGACCAGGATTACA";
  const fs::path path = Dir() / "written.nuc";
  const fs::path other = Dir() / "kept.nuc";
  for (const Spoiling how : {Spoiling::kCutShort, Spoiling::kWrittenInto})
    for (const CommandNumber command : {cSaveAs, cRevert}) {
      SCOPED_TRACE(std::string(how == Spoiling::kCutShort ? "cut short, " : "written into, ") +
                   (command == cSaveAs ? "Save As" : "Revert"));
      fs::remove(other);
      TSequenceDocument* document = NewWindowDocument("written");
      AddSequence(*document, "whole", "GGGGCCCCAAAATTTT");
      AddSequence(*document, "spoiled", spoiled);
      document->SequencesAdded();
      document->SaveAs(SpecFromPath(path));
      document = CloseAndReopen(document, path);  // the rows' residues read from the file as needed
      AddSequence(*document, "added", "GGCC");
      document->SequencesAdded();
      // The spoiled row marked and made circular: what is told of it (its count of ambiguous
      // residues) is then made afresh from its residues, which lie in the file.
      TSequenceTree& tree = document->GetTree();
      for (int32_t i = 1; i <= tree.GetCount(); ++i)
        tree.SetFlags(i, i == 2 ? tree.Flags(i) | kTreeSelected : tree.Flags(i) & ~kTreeSelected);
      RequireCast<TNucleotideSequence>(tree.SequenceAt(2))->SetCircular(true);
      ASSERT_TRUE(document->IsChanged());
      SpoilFileAfter(path, far, how);

      alerts.clear();
      {
        CSaveAnswer answer(other);
        Command(document, command);
      }
      if (command == cSaveAs) {
        EXPECT_EQ(alerts, std::vector<std::string>{"\u201Ckept.nuc\u201D was saved without these rows, whose residues lay in "
                                                   "\u201Cwritten.nuc\u201D when another program changed it or cut it short, "
                                                   "and can no longer be read as they were: spoiled.\r"});
        EXPECT_TRUE(fs::exists(other));
        EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), "kept.nuc");
        EXPECT_EQ(HeldRows(document->GetTree()), "whole=GGGGCCCCAAAATTTT\nadded=GGCC\n");
      } else {
        // The user is asked, and the revert is made or refused by its own alert.
        ASSERT_FALSE(alerts.empty());
        EXPECT_EQ(alerts[0], "revert?");
      }
      document->Close(true);
      qttest::Settle();
    }
}

// Mend: after an earlier version of a document was copied over its file (as a backup tool does),
// Save As left out, besides the rows spoiled, the document's main stream (the rows' records),
// whose bytes the earlier version had elsewhere in the file, although the save writes it anew: the
// new file lacked the stream it is read from, and could not be read back or opened ("The data
// ended too early"). Only the rows' streams are left out: the new file opens and holds every row
// that is whole, the changes since the last save included.
TEST_F(SequenceWindows, SaveAsAfterAnEarlierVersionWasCopiedOverTheFileWritesAFileThatOpens) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  for (const CommandNumber command : {cSaveAs, cSaveCopy}) {
    SCOPED_TRACE(command == cSaveAs ? "Save As" : "Save a Copy");
    const fs::path path = Dir() / "earlier.nuc";
    const fs::path other = Dir() / "kept.nuc";
    fs::remove(other);
    TSequenceDocument* document = NewWindowDocument("earlier");
    const char* const names[] = {"one", "two", "three", "four"};
    const char* const units[] = {"ACGTTGCAAC", "TTGACCAGGA", "GGATCCTTAA", "CAGTCGATCG"};
    for (int r = 0; r < 4; ++r) {
      std::string residues;
      for (int i = 0; i < 100; ++i) residues += units[r];
      AddSequence(*document, names[r], residues);
    }
    document->SequencesAdded();
    document->SaveAs(SpecFromPath(path));
    const std::string earlier = ReadFileBytes(path);
    // The first 40 columns of a row reversed and complemented: the fourth row's saved, the
    // first row's since the save.
    TSequenceTree& tree = document->GetTree();
    auto reverse = [&](int32_t row) {
      for (int32_t i = 1; i <= tree.GetCount(); ++i)
        tree.SetFlags(i, i == row ? tree.Flags(i) | kTreeSelected : tree.Flags(i) & ~kTreeSelected);
      EditorOf(document)->GetResiduePane()->SetColumnSelection(ResidueSpan{0, 40}, false);
      Command(document, kReverseComplementCommand);
    };
    reverse(4);
    Command(document, cSave);
    reverse(1);
    std::string whole = HeldRows(tree);
    whole.erase(whole.find("four="));
    // The fourth row's residues lie only in the file (its window, which reading the rows filled,
    // forgets them): the earlier version spoils them.
    tree.SequenceAt(4)->ResetCache();
    const auto written = fs::last_write_time(path);
    WriteFileBytes(path, earlier);  // in place
    fs::last_write_time(path, written + std::chrono::seconds(2));

    alerts.clear();
    {
      CSaveAnswer answer(other);
      Command(document, command);
    }
    EXPECT_EQ(alerts, std::vector<std::string>{"\u201Ckept.nuc\u201D was saved without these rows, whose residues lay in "
                                               "\u201Cearlier.nuc\u201D when another program changed it or cut it short, "
                                               "and can no longer be read as they were: four.\r"});
    EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), command == cSaveAs ? "kept.nuc" : "earlier.nuc");
    EXPECT_EQ(document->IsChanged(), command == cSaveCopy);
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), earlier));
    alerts.clear();
    document = CloseAndReopen(document, other);
    qttest::Settle();
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_EQ(HeldRows(document->GetTree()), whole);
    EXPECT_FALSE(document->IsChanged());
    document->Close(true);
    qttest::Settle();
  }
}

// Mend: once another program cut the document's file short or copied an earlier version over it,
// Save As left out a row whose spoiled residues the window had read before (they still showed):
// the program held them, and the user lost them. The residues a row's window holds go into the
// new file with the rest of the row that is whole; a row is left out, and named, only when a
// part of it that is spoiled was never read, or was read only in part.
TEST_F(SequenceWindows, SaveAsAfterAnotherProgramSpoiledTheFileKeepsTheResiduesTheWindowRead) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  // The long row has three blocks of residues (1,024 each): the file is cut short in its second
  // block, which also loses the short row after it (shown whole on the screen), or an earlier
  // version whose second block differs is copied over the file.
  std::string longRow, tailRow;
  for (int i = 0; i < 200; ++i) longRow += "TTGACCAGGATTACA";
  for (int i = 0; i < 20; ++i) tailRow += "ACGTTGCAAC";
  enum class Spoil { kCutShort, kEarlierVersion };
  struct Case {
    const char* what;
    Spoil spoil;
    ResidueRange read;  // what the long row's window holds (the user showed it) when the file is spoiled
    bool leftOut;       // the long row
    bool copy = false;  // Save a Copy, or Save As
    // A Save As first that the disk refuses from this write on (the residues the windows hold
    // going into the working file, then the new file): the document is as it was, and the save
    // made next keeps what the first would have.
    int64_t refusedAt = 0;
  };
  const Case cases[] = {
      {"cut short, read whole", Spoil::kCutShort, {0, 3000}, false},
      {"cut short, read whole, Save a Copy", Spoil::kCutShort, {0, 3000}, false, true},
      {"cut short, never read", Spoil::kCutShort, {}, true},
      {"cut short, read from the second block on", Spoil::kCutShort, {1024, 3000}, false},
      {"cut short, read from inside the second block on", Spoil::kCutShort, {1400, 3000}, true},
      {"cut short, read up to the second block", Spoil::kCutShort, {0, 1024}, true},
      {"cut short, never read, a Save As refused at the first write", Spoil::kCutShort, {}, true, false, 1},
      {"cut short, never read, a Save As refused at the third write", Spoil::kCutShort, {}, true, false, 3},
      {"earlier version, read whole", Spoil::kEarlierVersion, {0, 3000}, false},
      {"earlier version, read whole, Save a Copy", Spoil::kEarlierVersion, {0, 3000}, false, true},
      {"earlier version, never read", Spoil::kEarlierVersion, {}, true},
      {"earlier version, read the second block", Spoil::kEarlierVersion, {1024, 2048}, false},
      {"earlier version, read across the second block", Spoil::kEarlierVersion, {1500, 2500}, true},
      {"earlier version, read the first block", Spoil::kEarlierVersion, {0, 1024}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = Dir() / "spoiled.nuc";
    const fs::path other = Dir() / "kept.nuc";
    fs::remove(other);
    TSequenceDocument* document = NewWindowDocument("spoiled");
    AddSequence(*document, "short", "GGGGCCCCAAAATTTT");
    AddSequence(*document, "long", longRow);
    AddSequence(*document, "tail", tailRow);
    document->SequencesAdded();
    document->SaveAs(SpecFromPath(path));
    const std::string earlier = ReadFileBytes(path);
    // Saved again with 40 residues of the long row's second block reversed and complemented.
    TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= 3; ++i)
      tree.SetFlags(i, i == 2 ? tree.Flags(i) | kTreeSelected : tree.Flags(i) & ~kTreeSelected);
    EditorOf(document)->GetResiduePane()->SetColumnSelection(ResidueSpan{1100, 1140}, false);
    Command(document, kReverseComplementCommand);
    Command(document, cSave);
    ASSERT_EQ(ReadFileBytes(path).size(), earlier.size());
    document = CloseAndReopen(document, path);
    qttest::Settle();
    // The user went through every row, and the long row's window holds what was shown of it last.
    const std::string rows = HeldRows(document->GetTree());
    ASSERT_EQ(rows.find("long=" + longRow + "\n"), std::string::npos);
    TSequence& row = *document->GetTree().SequenceAt(2);
    row.ResetCache();
    if (!c.read.Empty()) {
      row.LockResidues(c.read.start, c.read.end, 0);
      row.UnlockResidues();
    }
    if (c.spoil == Spoil::kCutShort) {
      SpoilFileAfter(path, longRow.substr(0, 600), Spoiling::kCutShort);  // at the 1,500th residue
    } else {
      const auto written = fs::last_write_time(path);
      WriteFileBytes(path, earlier);  // in place, as cp does
      fs::last_write_time(path, written + std::chrono::seconds(2));
    }
    const std::string spoiled = ReadFileBytes(path);
    if (c.refusedAt > 0) {
      alerts.clear();
      {
        CSaveAnswer answer(other);
        FailingWrites full(c.refusedAt);
        Command(document, cSaveAs);
      }
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_EQ(alerts[0].rfind("\u201Ckept.nuc\u201D could not be saved, so no file was made or changed.", 0), 0u)
          << alerts[0];
      EXPECT_FALSE(fs::exists(other));
      EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), "spoiled.nuc");
    }

    alerts.clear();
    {
      CSaveAnswer answer(other);
      Command(document, c.copy ? cSaveCopy : cSaveAs);
    }
    std::string whole = rows;
    if (c.leftOut) {
      EXPECT_EQ(alerts, std::vector<std::string>{"\u201Ckept.nuc\u201D was saved without these rows, whose residues lay in "
                                                 "\u201Cspoiled.nuc\u201D when another program changed it or cut it short, "
                                                 "and can no longer be read as they were: long.\r"});
      whole.erase(whole.find("long="), whole.find("tail=") - whole.find("long="));
    } else {
      EXPECT_EQ(alerts, std::vector<std::string>{});
    }
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), spoiled));
    EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), c.copy ? "spoiled.nuc" : "kept.nuc");
    if (!c.copy) {
      EXPECT_EQ(HeldRows(document->GetTree()), whole);
    }
    alerts.clear();
    document = CloseAndReopen(document, other);
    qttest::Settle();
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_EQ(HeldRows(document->GetTree()), whole);
    document->Close(true);
    qttest::Settle();
  }
}

// A document with many long rows, a row typed into in the text pane since its last save,
// and an earlier version copied over the file that differs from the saved one in the later blocks
// of the document's main stream (a row added or renamed between the two saves): Save As was
// refused, saying the file had been changed, and the work could not be kept. The main stream is
// written anew in full from memory, so the new file holds every row that is whole and what was
// typed, names the rows left out, and opens.
class LongDocumentsCopiedOver : public SequenceWindows {
 protected:
  // Saves ten rows of 4,500 bases, then again with an eleventh row added (or the tenth renamed);
  // types a residue at the end of the first row in the text pane, copies the first version over
  // the file in place, and saves the document as another file, which must lack only leftOut.
  void SaveAsAfterTheEarlierVersionIsCopiedBack(bool added, const std::string& leftOut) {
    std::vector<std::string> alerts;
    SetAlertPresenter([&](const AlertContent& alert) {
      if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
      return int16_t(1);
    });
    ScopeGuard presenter([] { SetAlertPresenter({}); });
    const fs::path path = Dir() / "many.nuc";
    const fs::path other = Dir() / "kept.nuc";
    TSequenceDocument* document = NewWindowDocument("many");
    std::string first;
    for (int r = 0; r < 10; ++r) {
      std::string residues;
      for (int i = 0; i < 4500; ++i) residues += "ACGT"[(i * (r + 3) / 7 + r) % 4];
      AddSequence(*document, "row " + std::to_string(r + 1), residues);
      if (r == 0) first = residues;
    }
    document->SequencesAdded();
    document->SaveAs(SpecFromPath(path));
    const std::string earlier = ReadFileBytes(path);
    TSequenceTree& tree = document->GetTree();
    if (added) {
      AddSequence(*document, "row 11", std::string(4500, 'T'));
      document->SequencesAdded();
    } else {
      tree.SequenceAt(10)->SetName(Str255("ROW 10"));
      document->Changed();
    }
    Command(document, cSave);
    ASSERT_FALSE(SameBytes(ReadFileBytes(path), earlier));
    EditorOf(document)->RestoreTextSelection(SavedTextSelection{1, 4500, 4500}, true);
    qttest::Settle();
    qttest::Type(document->GetMainWindow(), "G");
    qttest::Settle();
    ASSERT_NE(tree.Flags(1) & kTreeTextPane, 0);
    ASSERT_TRUE(document->IsChanged());
    const std::string rows = HeldRows(tree);
    ASSERT_EQ(rows.substr(0, rows.find('\n') + 1), "row 1=" + first + "G\n");
    const auto written = fs::last_write_time(path);
    WriteFileBytes(path, earlier);  // in place, as cp does
    fs::last_write_time(path, written + std::chrono::seconds(2));

    alerts.clear();
    {
      CSaveAnswer answer(other);
      Command(document, cSaveAs);
    }
    ASSERT_TRUE(fs::exists(other));
    EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), "kept.nuc");
    EXPECT_FALSE(document->IsChanged());
    EXPECT_TRUE(SameBytes(ReadFileBytes(path), earlier));
    std::string whole = rows;
    if (leftOut.empty()) {
      EXPECT_EQ(alerts, std::vector<std::string>{});
    } else {
      EXPECT_EQ(alerts, std::vector<std::string>{"\u201Ckept.nuc\u201D was saved without these rows, whose residues lay in "
                                                 "\u201Cmany.nuc\u201D when another program changed it or cut it short, "
                                                 "and can no longer be read as they were: " + leftOut + ".\r"});
      const size_t at = whole.find(leftOut + "=");
      ASSERT_NE(at, std::string::npos);
      whole.erase(at, whole.find('\n', at) + 1 - at);
    }
    EXPECT_EQ(HeldRows(document->GetTree()), whole);
    alerts.clear();
    document = CloseAndReopen(document, other);
    qttest::Settle();
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_EQ(HeldRows(document->GetTree()), whole);
    document->Close(true);
    qttest::Settle();
  }
};

// The added row's residues lie where the earlier version has other bytes: it alone is left out.
TEST_F(LongDocumentsCopiedOver, SaveAsAfterARowWasAddedKeepsWhatIsWhole) {
  SaveAsAfterTheEarlierVersionIsCopiedBack(true, "row 11");
}

// Only a row's record in the main stream differs: every row is kept, the new name with it.
TEST_F(LongDocumentsCopiedOver, SaveAsAfterARowWasRenamedKeepsWhatIsWhole) {
  SaveAsAfterTheEarlierVersionIsCopiedBack(false, "");
}

// Mend: once another program cut a document's file short, a row whose residues lay past the new
// end could not be drawn, and the alert saying so went up again each time the rows under the
// alert were drawn anew as it closed: on the screen, an alert without end. The window says it
// once, leaves that row blank and draws the others.
TEST_F(SequenceWindows, ARowThatCannotBeReadIsToldOnceAndLeftBlank) {
  std::vector<std::string> alerts;
  TWindow* window = nullptr;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(MacRomanToUTF8(alert.message));
    // Closing, the alert uncovers the rows below it, which are drawn again (a few times at most
    // here, so that the test ends either way).
    if (window != nullptr && alerts.size() < 6) window->ForceRedraw();
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  std::string kept, lost;
  for (int i = 0; i < 3000; ++i) {
    kept += "ACGTTGCAAC";
    lost += "TTGACCAGGA";
  }
  const fs::path path = Dir() / "cut.nuc";
  TSequenceDocument* document = NewWindowDocument("cut");
  AddSequence(*document, "kept", kept);
  AddSequence(*document, "lost", lost);
  document->SequencesAdded();
  document->SaveAs(SpecFromPath(path));
  std::string bytes = ReadFileBytes(path);
  const size_t at = bytes.find(lost.substr(0, 60));
  ASSERT_NE(at, std::string::npos);
  ASSERT_LT(bytes.find(kept.substr(0, 60)), at);
  // Opened again, and cut short before its window first drew the rows.
  document = CloseAndReopen(document, path);
  bytes.resize(at + 100);
  WriteFileBytes(path, bytes);  // in place
  window = document->GetMainWindow();
  alerts.clear();
  // The window shows the rows' ends, which it had not read.
  EditorOf(document)->GetResiduePane()->RevealResidue(2, int32_t(lost.size()) - 1, true);
  for (int i = 0; i < 3; ++i) {
    window->ForceRedraw();
    qttest::Settle();
  }
  EXPECT_EQ(alerts, std::vector<std::string>{
                        "\u201Ccut.nuc\u201D was cut short by another program: parts of the document that lay past its "
                        "new end may be lost. Changes made since the last save are still in the document. Save As "
                        "writes every part still whole to a new file, naming the parts left out.\rThe data ended too "
                        "early."});
  // The row whose residues lie before the new end still reads.
  EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(1)).substr(0, 60), kept.substr(0, 60));
  window = nullptr;
  document->Close(true);
  qttest::Settle();
}

// Mend: residues that the document had not read since it opened its file (a row never shown, or
// the part of one below the window) had no digest, so bytes another program wrote into them in
// place went unseen: the window showed them, a save copied them into the file and a revert took
// them in without a word. The document now digests those blocks from its file while the file is
// as it left it (a genome's in idle time, which the test gives): showing them, a save and a revert
// each tell by name that another program changed the file. The digesting changes nothing of the
// document, its change count or what Undo undoes; a file only touched, written again with its own
// bytes, or moved away and back stays the document's and nothing is told.
TEST_F(SequenceWindows, BytesAnotherProgramWroteIntoResiduesNeverShownAreToldByName) {
  std::vector<std::string> alerts;
  TWindow* window = nullptr;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);  // Revert
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const std::string changed =
      "\u201Cgenome.nuc\u201D was changed by another program: parts of the document whose bytes it changed "
      "may be lost. Changes made since the last save are still in the document. Save As writes every part "
      "still whole to a new file, naming the parts left out.\r";
  const std::string reverted =
      "\u201Cgenome.nuc\u201D was changed by another program since it was last opened or saved, so the document was "
      "reverted to the file as that program left it, not to the version last saved.\r";
  enum class Write { kSomeBytes, kTouched, kOwnBytes, kMovedAwayAndBack };
  enum class Then { kShow, kSave, kRevert };
  struct Case {
    const char* what;
    Write write;
    Then then;
  };
  const Case cases[] = {
      {"64 bytes, then shown", Write::kSomeBytes, Then::kShow},
      {"64 bytes, then saved", Write::kSomeBytes, Then::kSave},
      {"64 bytes, then reverted", Write::kSomeBytes, Then::kRevert},
      {"touched", Write::kTouched, Then::kShow},
      {"its own bytes", Write::kOwnBytes, Then::kShow},
      {"moved away and back", Write::kMovedAwayAndBack, Then::kShow},
  };
  // A row larger than what a document digests as it opens, with a stretch far below the window.
  const std::string marker = "CCGGTTGATTACAGATTACACCGGTTGATTACAGATTACACCGGTTGATTACAGATTACAGG";
  constexpr int32_t kMarkerAt = 3'600'000;
  std::string genome(4'000'000, 'A');
  genome.replace(size_t(kMarkerAt), marker.size(), marker);
  const fs::path path = Dir() / "genome.nuc";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSequenceDocument* document = NewWindowDocument("genome");
    AddSequence(*document, "clone", "ACGTACGTAC");
    AddSequence(*document, "genome", genome);
    document->SequencesAdded();
    document->SaveAs(SpecFromPath(path));
    document = CloseAndReopen(document, path);
    window = document->GetMainWindow();
    qttest::Settle();
    // An edit of the other row to undo; then the idle time the digesting takes. (Setting up the
    // menus reads a marked row whole: the genome is never marked.)
    EditorOf(document)->SetSequenceSelected(1, true, false);
    Command(document, kReverseComplementCommand);
    EditorOf(document)->DeselectAll(true);
    TCommand* const undoes = fApp->GetLastCommand();
    ASSERT_NE(undoes, nullptr);
    const int32_t count = document->GetChangeCount();
    for (int pass = 0; pass < 100 && document->Store().IsDigestingSavedFile(); ++pass) TDispatcher::Get()->DoIdleTime();
    EXPECT_FALSE(document->Store().IsDigestingSavedFile());
    EXPECT_EQ(fApp->GetLastCommand(), undoes);
    EXPECT_EQ(document->GetChangeCount(), count);
    // Another program writes the file; none of the stretch was read.
    std::string bytes = ReadFileBytes(path);
    const auto written = fs::last_write_time(path);
    if (c.write == Write::kSomeBytes) {
      const size_t at = bytes.find(marker);
      ASSERT_NE(at, std::string::npos);
      bytes.replace(at, 64, std::string(64, 'X'));
    }
    if (c.write == Write::kMovedAwayAndBack) {
      fs::rename(path, Dir() / "away.nuc");
      fs::rename(Dir() / "away.nuc", path);
    } else {
      if (c.write != Write::kTouched) WriteFileBytes(path, bytes);  // in place
      fs::last_write_time(path, written + std::chrono::seconds(2));
    }
    alerts.clear();
    switch (c.then) {
      case Then::kShow:
        EditorOf(document)->GetResiduePane()->RevealResidue(2, kMarkerAt + 30, true);
        for (int i = 0; i < 3; ++i) {
          window->ForceRedraw();
          qttest::Settle();
        }
        break;
      case Then::kSave:
        Command(document, cSave);
        break;
      case Then::kRevert:
        Command(document, cRevert);
        EXPECT_EQ(alerts, std::vector<std::string>{reverted});
        EXPECT_FALSE(document->IsChanged());
        EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(2)).substr(size_t(kMarkerAt), 64), std::string(64, 'X'));
        break;
    }
    if (c.write != Write::kSomeBytes) {
      // Still the document's: it shows, saves and opens again as it was.
      EXPECT_TRUE(alerts.empty()) << alerts.front();
      Command(document, cSave);
      EXPECT_TRUE(alerts.empty()) << alerts.front();
      document = CloseAndReopen(document, path);
      qttest::Settle();
      const std::string held = ResiduesOf(*document->GetTree().SequenceAt(2));
      EXPECT_EQ(held.size(), genome.size());
      EXPECT_EQ(held, genome);
      EXPECT_TRUE(alerts.empty()) << alerts.front();
    } else if (c.then != Then::kRevert) {
      EXPECT_FALSE(alerts.empty());
      for (const std::string& alert : alerts) EXPECT_EQ(alert, changed);
      if (c.then == Then::kShow) {
        alerts.clear();
        Command(document, cSave);
        EXPECT_FALSE(alerts.empty());
        for (const std::string& alert : alerts) EXPECT_EQ(alert, changed);
      }
      // The file stays as the other program left it.
      EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
      EXPECT_TRUE(document->IsChanged());
    }
    window = nullptr;
    document->Close(true);
    qttest::Settle();
    fs::remove(path);
  }
}

// Mend: a file whose alignment settings name a score row its tree lacks opened in a window, or
// was reverted to, with an extra empty "Scores" row in a document that read unchanged; in a file
// whose streams took every number, the revert went through and then said that the document could
// hold no more parts. Open and Revert show the rows the file holds, count no change and say
// nothing.
TEST_F(SequenceWindows, SettingsNamingARowTheFileLacksOpenAndRevertToTheRowsItHolds) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    if (alert.id != kRevertAlertID) alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);  // Revert
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  for (const bool full : {false, true}) {
    SCOPED_TRACE(full ? "every stream number taken" : "stream numbers left");
    const fs::path path = Dir() / (full ? "full.nuc" : "named.nuc");
    TSequenceDocument* document = NewWindowDocument(full ? "full" : "named");
    for (const char* name : {"a", "b", "c"}) AddSequence(*document, name, "ACGTTGCA");
    document->SequencesAdded();
    while (full) {
      uint16_t id = 0;
      if (ErrorOf([&] { document->NewStream(id, 1); }) != 0) break;
    }
    document->GetAlignmentInfo()->scoreId = 0x7FFF0000;  // no sequence has it
    document->SaveAs(SpecFromPath(path));
    const std::string rows = HeldRows(document->GetTree());
    if (!full) AddSequence(*document, "added", "TTGA");  // a full document takes no row
    document->SequencesAdded();
    alerts.clear();
    Command(document, cRevert);
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_EQ(HeldRows(document->GetTree()), rows);
    EXPECT_EQ(RowsOf(document), 3);
    EXPECT_FALSE(document->IsChanged());
    document = CloseAndReopen(document, path);
    qttest::Settle();
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_EQ(HeldRows(document->GetTree()), rows);
    EXPECT_EQ(RowsOf(document), 3);
    EXPECT_FALSE(document->IsChanged());
    document->Close(true);
    qttest::Settle();
  }
}

// Mend: a file whose alignment settings named one of its sequences (an entry without the editor's
// mark) as the consensus or score row, kept up to date, opened with that sequence's residues
// overwritten by the consensus or replaced by score bytes. Such settings name no row: the
// document opens with its sequences as stored, computes no row and counts no change.
TEST_F(SequenceWindows, SettingsNamingASequenceAsAComputedRowOpenWithTheSequenceAsStored) {
  for (const bool score : {false, true}) {
    SCOPED_TRACE(score ? "score row" : "consensus row");
    const fs::path path = Dir() / (score ? "score.nuc" : "consensus.nuc");
    TSequenceDocument* document = NewWindowDocument(score ? "score" : "consensus");
    for (const auto& [name, residues] : {std::pair{"a", "ACGTTGCA"}, {"b", "ACCTTGGA"}, {"c", "TCGTAGCA"}})
      AddSequence(*document, name, residues);
    document->SequencesAdded();
    TAlignmentInfo& info = *document->GetAlignmentInfo();
    (score ? info.scoreId : info.consensusId) = document->GetTree().SequenceAt(2)->GetUniqueID();
    info.keepUpdated = true;
    document->SaveAs(SpecFromPath(path));
    const std::string rows = HeldRows(document->GetTree());
    document = CloseAndReopen(document, path);
    qttest::Settle();
    EXPECT_EQ(HeldRows(document->GetTree()), rows);
    EXPECT_EQ(RowsOf(document), 3);
    EXPECT_EQ(document->GetAlignmentInfo()->consensusId, 0);
    EXPECT_EQ(document->GetAlignmentInfo()->scoreId, 0);
    EXPECT_FALSE(document->IsChanged());
    document->Close(true);
    qttest::Settle();
  }
}

TEST_F(SequenceWindows, RevertReadsTheSavedSequencesAgain) {
  TSequenceDocument* document = NewWindowDocument("revert");
  AddSequence(*document, "kept", "ACGT");
  const fs::path path = Dir() / "revert.nuc";
  document->SaveAs(SpecFromPath(path));
  AddSequence(*document, "dropped", "TTTT");
  document->SequencesAdded();
  EXPECT_EQ(RowsOf(document), 2);
  document->Revert();
  ASSERT_EQ(document->GetTree().GetCount(), 1);
  EXPECT_EQ(document->GetTree().SequenceAt(1)->GetName(), "kept");
  EXPECT_EQ(RowsOf(document), 1);
  EXPECT_FALSE(document->IsChanged());
}

// After a save, an undo leaves every kind of sequence document changed (Save and Revert enabled,
// closing asks to save) and the redo back to what was saved leaves it unchanged, for the commands
// that change residues and those that take sequences away, a kept consensus row among the rows.
TEST_F(SequenceWindows, AfterASaveAnUndoIsAChangeAndTheRedoBackIsNone) {
  struct Case {
    const char* what;
    int32_t kind;
    bool consensusKept;
    CommandNumber command;
  };
  const Case cases[] = {{"DNA, reverse complement", kDNASequenceDocument, false, kReverseComplementCommand},
                        {"DNA, clear", kDNASequenceDocument, false, kSequenceClearCommand},
                        {"protein, cut", kPeptideSequenceDocument, false, kSequenceCutCommand},
                        {"alignment, reverse complement", kDNASequenceDocument, true, kReverseComplementCommand},
                        {"alignment, cut", kDNASequenceDocument, true, kSequenceCutCommand}};
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(3);  // Cancel, when closing asks
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  int saved = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TSequenceDocument* document = NewWindowDocument(c.what, c.kind);
    AddSequence(*document, "one", "ACGTTGCA");
    AddSequence(*document, "two", "AAGTTCCA");
    document->SequencesAdded();
    TSequenceDocumentView* editor = EditorOf(document);
    if (c.consensusKept) KeepConsensusUpdated(document);
    auto command = [&](CommandNumber number) { Command(document, number); };
    editor->DeselectAllSequences(false);
    editor->SetSequenceSelected(document->GetTree().GetCount() - 1, true, false);  // "one"
    command(c.command);
    ASSERT_TRUE(document->IsChanged());
    {
      CSaveAnswer answer(Dir() / ("saved " + std::to_string(++saved)));
      command(cSaveAs);
    }
    ASSERT_FALSE(document->IsChanged());
    auto expectChanged = [&](bool changed) {
      EXPECT_EQ(document->IsChanged(), changed);
      document->GetMainWindow()->Select();
      EXPECT_EQ(IsEnabled(cSave), changed);
      EXPECT_EQ(IsEnabled(cRevert), changed);
    };
    command(cUndo);
    expectChanged(true);
    command(cRedo);
    expectChanged(false);
    command(cUndo);
    alerts.clear();
    command(cClose);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].id, kSaveChangesAlertID);
    document->Close(true);
    qttest::Settle();
  }
}

// A Save As that the disk refuses, of a document that never had a file, leaves nothing behind
// that a later save trips over: after it, a cut and a paste (a new residue stream), and a Save As
// to the same path that succeeds writes a file that opens to what the window showed. The disk
// refuses the first save at its 1st, 2nd, 3rd or 5th write, with and without a kept consensus row.
TEST_F(SequenceWindows, ASaveAsTheDiskRefusedLeavesTheNextSaveWhole) {
  struct Entry {
    std::string name, residues;
    int16_t depth;
    uint16_t flags;
    bool operator==(const Entry&) const = default;
  };
  auto entries = [](TSequenceDocument& document) {
    constexpr uint16_t kStored = kTreeShown | kTreeExpanded | kTreeOrdinary | kTreeComputedRow;
    std::vector<Entry> out;
    TSequenceTree& tree = document.GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      TSequence* s = tree.SequenceAt(i);
      out.push_back({s->GetName(), ResiduesOf(*s), tree.Depth(i), uint16_t(tree.Flags(i) & kStored)});
    }
    return out;
  };
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  for (const bool consensus : {false, true}) {
    for (const int64_t refused : {1, 2, 3, 5}) {
      const std::string what = std::string(consensus ? "consensus kept, " : "") + "refused at " + std::to_string(refused);
      SCOPED_TRACE(what);
      TSequenceDocument* document = NewWindowDocument(what);
      AddSequence(*document, "one", "ACGTTGCAAC");
      AddSequence(*document, "two", "AAGTTCCA");
      AddSequence(*document, "three", "ACGATCCGGT");
      document->SequencesAdded();
      TSequenceDocumentView* editor = EditorOf(document);
      if (consensus) KeepConsensusUpdated(document);
      auto command = [&](CommandNumber number) { Command(document, number); };
      const fs::path path = Dir() / (what + ".nuc");
      alerts.clear();
      {
        CSaveAnswer answer(path);
        FailingWrites full(refused);
        command(cSaveAs);
      }
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].message.find("The disk is full"), std::string::npos) << alerts[0].message;
      // The document never had a file: the alert speaks of none kept "as it was".
      EXPECT_EQ(alerts[0].message.find("as it was"), std::string::npos) << alerts[0].message;
      EXPECT_FALSE(fs::exists(path));
      EXPECT_FALSE(document->HasFileLocation());
      EXPECT_TRUE(document->IsChanged());
      // Sequence 1 cut and pasted back: its residues go into a new stream.
      editor->DeselectAllSequences(false);
      TSequenceTree& tree = document->GetTree();
      for (int32_t i = 1; i <= tree.GetCount(); ++i)
        if (tree.SequenceAt(i)->GetName() == "one") editor->SetSequenceSelected(i, true, false);
      command(kSequenceCutCommand);
      command(kSequencePasteCommand);
      alerts.clear();
      {
        CSaveAnswer answer(path);
        command(cSaveAs);
      }
      EXPECT_TRUE(alerts.empty()) << (alerts.empty() ? "" : alerts[0].message);
      EXPECT_FALSE(document->IsChanged());
      const std::vector<Entry> shown = entries(*document);
      try {
        EXPECT_EQ(entries(*OpenDocument(path, kDNASequenceDocument)), shown);
      } catch (const CException_AC& e) {
        ADD_FAILURE() << "the file is refused: " << e.GetError() << " " << e.GetDetail();
      }
      document->Close(true);
      qttest::Settle();
    }
  }
}

// An alignment saved with its computed rows kept up to date opens unchanged: bringing the rows up
// to date again makes what the file holds. Choosing to keep them up to date, or no longer, is a
// change to save.
TEST_F(SequenceWindows, AnAlignmentWithItsConsensusKeptUpdatedOpensUnchanged) {
  for (const bool score : {false, true}) {
    SCOPED_TRACE(score ? "consensus and score" : "consensus");
    TSequenceDocument* document = NewWindowDocument("kept");
    AddSequence(*document, "one", "ACGTTGCA");
    AddSequence(*document, "two", "AAGTTCCA");
    AddSequence(*document, "three", "ACGATCC");
    document->SequencesAdded();
    TSequenceDocumentView* editor = EditorOf(document);
    editor->ToggleConsensusRow();
    if (score) editor->ToggleScoreRow();
    editor->GetAlignmentInfo()->keepUpdated = true;
    const fs::path path = Dir() / (score ? "scored.nuc" : "kept.nuc");
    document->SaveAs(SpecFromPath(path));
    TSequenceDocument* reopened = CloseAndReopen(document, path);
    qttest::Settle();
    ASSERT_TRUE(EditorOf(reopened)->GetAlignmentInfo()->keepUpdated);
    EXPECT_FALSE(reopened->IsChanged());
    for (const bool keep : {false, true}) {
      reopened->GetMainWindow()->Select();
      fApp->MenuCommandChosen(kKeepConsensusUpdatedCommand);
      qttest::Settle();
      EXPECT_EQ(EditorOf(reopened)->GetAlignmentInfo()->keepUpdated, keep);
      EXPECT_TRUE(reopened->IsChanged());
      reopened->Save();
      ASSERT_FALSE(reopened->IsChanged());
    }
    reopened->Close(true);
    qttest::Settle();
  }
}

TEST_F(SequenceWindows, TokenFilesFollowTheDocumentsTitle) {
  TSequenceDocument* named = NewWindowDocument("Clones");
  const FSSpec token = named->GetTokenFileSpec();
  EXPECT_EQ(token.name, "Clones");
  EXPECT_TRUE(IsTokenFile(token));
  named->SetTitle("Renamed");
  EXPECT_EQ(named->GetTokenFileSpec().name, "Renamed");
  EXPECT_FALSE(FSpExists(token));
  EXPECT_EQ(named->GetMainWindow()->GetTitle(), "Renamed");
  // Documents of one name each get a file of their own, named for what they hold: without a
  // title by their kind, numbered from the second; a title too long for a file name is shortened
  // to leave room for the number.
  const std::string longTitle(70, 'x');
  struct Case {
    const char* title;  // nullptr: none
    int32_t kind;
    std::string first, second;
  };
  const Case cases[] = {
      {nullptr, kDNASequenceDocument, "Unsaved DNA sequences", "Unsaved DNA sequences 2"},
      {nullptr, kPeptideSequenceDocument, "Unsaved protein sequences", "Unsaved protein sequences 2"},
      {longTitle.c_str(), kDNASequenceDocument, longTitle.substr(0, 62), longTitle.substr(0, 61) + " 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    std::vector<std::unique_ptr<TSequenceDocument>> documents;
    for (int i = 0; i < 2; ++i) {
      documents.push_back(std::make_unique<TSequenceDocument>(nullptr, c.kind));
      if (c.title != nullptr) documents.back()->SetTitle(c.title);
      documents.back()->MakeViews(false);
    }
    EXPECT_EQ(documents[0]->GetTokenFileSpec().name, c.first);
    EXPECT_EQ(documents[1]->GetTokenFileSpec().name, c.second);
    for (const auto& document : documents) EXPECT_TRUE(IsTokenFile(document->GetTokenFileSpec()));
    // Renamed to a name another's file has, a document's file takes a number and leaves the
    // other's alone.
    documents[0]->SetTitle("Renamed");
    EXPECT_EQ(documents[0]->GetTokenFileSpec().name, "Renamed 2");
    EXPECT_TRUE(IsTokenFile(documents[0]->GetTokenFileSpec()));
    EXPECT_TRUE(IsTokenFile(named->GetTokenFileSpec()));
  }
  EXPECT_EQ(named->GetTokenFileSpec().name, "Renamed");
  TSequenceDocument* slashed = NewWindowDocument("a/b: c");
  EXPECT_TRUE(FSpExists(slashed->GetTokenFileSpec()));
  // Closing deletes the token file; a second close deletes nothing.
  const FSSpec renamed = named->GetTokenFileSpec();
  named->Close(true);
  qttest::Settle();
  EXPECT_FALSE(FSpExists(renamed));
}

// The chooser lists the open documents by their token files: a document given a name by Save As
// (its file's) is listed by that name, as one opened from its file is, and not by its first title.
TEST_F(SequenceWindows, SaveAsNamesTheTokenFileAfterTheDocumentsFile) {
  TSequenceDocument* document = NewWindowDocument("untitled 4");
  AddSequence(*document, "pBR322", "TTCTCATGTTTGACAGCTTATC");
  document->SequencesAdded();
  const FSSpec first = document->GetTokenFileSpec();
  ASSERT_EQ(first.name, "untitled 4");
  document->SaveAs(SpecFromPath(Dir() / "pBR322.nuc"));
  EXPECT_EQ(document->GetTitle(), "pBR322.nuc");
  EXPECT_EQ(document->GetTokenFileSpec().name, "pBR322.nuc");
  EXPECT_TRUE(IsTokenFile(document->GetTokenFileSpec()));
  EXPECT_FALSE(FSpExists(first));
}

// Another run of the program that starts (a file opened from a file manager starts one) deletes
// the token files that ended runs left and leaves those of the documents open here alone. A token
// taken away all the same (by a program that knows no better) is made again, and the document's
// commands, saving and closing never depend on it.
TEST_F(SequenceWindows, AnotherRunsStartLeavesTheTokensInUseAndNothingDependsOnThem) {
  TSequenceDocument* document = NewWindowDocument("Clones");
  AddSequence(*document, "one", "AAACCG");
  AddSequence(*document, "two", "GGGTCA");
  document->SequencesAdded();
  const FSSpec token = document->GetTokenFileSpec();
  FSSpec leftover;
  ASSERT_EQ(FSMakeFSSpec(token.vRefNum, token.parID, "Left over", leftover), fnfErr);
  ASSERT_EQ(FSpCreate(leftover, kApplicationSignature, 'TmpD'), noErr);
  EXPECT_EQ(DeleteLeftoverTokenFiles(), 1);
  EXPECT_FALSE(FSpExists(leftover));
  EXPECT_TRUE(IsTokenFile(token));

  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);  // Save, when closing asks
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  auto command = [&](CommandNumber number) {
    document->GetMainWindow()->Select();
    fApp->MenuCommandChosen(number);
    qttest::Settle();
  };
  auto reverseComplement = [&] {
    EditorOf(document)->SelectAllSequences(false);
    command(kReverseComplementCommand);
  };
  // The residue commands work; setting up the menus for one makes the token again.
  ASSERT_EQ(FSpDelete(token), noErr);
  reverseComplement();
  EXPECT_EQ(ResiduesOf(*document->GetTree().SequenceAt(1)), "CGGTTT");
  EXPECT_TRUE(IsTokenFile(token));
  // Save As.
  const fs::path path = Dir() / "clones.nuc";
  ASSERT_EQ(FSpDelete(token), noErr);
  {
    CSaveAnswer answer(path);
    command(cSaveAs);
  }
  EXPECT_EQ(document->GetTitle(), "clones.nuc");
  EXPECT_FALSE(document->IsChanged());
  EXPECT_TRUE(IsTokenFile(document->GetTokenFileSpec()));
  // Save.
  reverseComplement();
  ASSERT_EQ(FSpDelete(document->GetTokenFileSpec()), noErr);
  command(cSave);
  EXPECT_FALSE(document->IsChanged());
  EXPECT_EQ(ResiduesOf(*OpenDocument(path, kDNASequenceDocument)->GetTree().SequenceAt(2)), "GGGTCA");
  // Closing with the changes saved.
  reverseComplement();
  const FSSpec last = document->GetTokenFileSpec();
  ASSERT_EQ(FSpDelete(last), noErr);
  command(cClose);
  EXPECT_EQ(fApp->CountDocuments(), 0);
  EXPECT_EQ(ResiduesOf(*OpenDocument(path, kDNASequenceDocument)->GetTree().SequenceAt(2)), "TGACCC");
  EXPECT_FALSE(FSpExists(last));
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].id, kSaveChangesAlertID) << alerts[0].message;
}

TEST_F(SequenceWindows, FilesDroppedOnTheWindowAreImported) {
  TSequenceDocument* document = NewWindowDocument("drops");
  TWindow* window = document->GetMainWindow();
  window->Open();
  qttest::Settle();
  const VPoint where = CentreOf(EditorOf(document)->GetResiduePane());
  EXPECT_TRUE(qttest::DropFromOtherProgram(window, where, "",
                                           {DataPath("sequence/emboss-dna.embl").string(),
                                            DataPath("sequence/bio-f002.fasta").string()}));
  qttest::Settle();
  EXPECT_GE(document->GetTree().GetCount(), 2);
  EXPECT_EQ(RowsOf(document), document->GetTree().GetCount());
}

TEST_F(SequenceWindows, ASpecifierOpensItsSequenceInTheWindow) {
  TSequenceDocument* document = NewWindowDocument("specified");
  for (const char* name : {"one", "two", "three"}) AddSequence(*document, name, "ACGT");
  document->SequencesAdded();
  const int32_t id = document->GetTree().SequenceAt(3)->GetUniqueID();
  TSequenceSpecifier one(1, static_cast<MDocumentReferences*>(document), id);
  one.OpenTarget(true);
  EXPECT_EQ(SelectedOf(document), std::vector<int32_t>{3});
  TSequenceSpecifier all(1, static_cast<MDocumentReferences*>(document), 0);
  all.OpenTarget(true);
  EXPECT_EQ(SelectedOf(document), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(SequenceWindows, TheDocumentPrintsItsSequencesPageByPage) {
  TSequenceDocument* document = NewWindowDocument("printed");
  std::string residues;
  for (int i = 0; i < 400; ++i) residues += "ACGT"[i % 4];
  for (int i = 0; i < 12; ++i) AddSequence(*document, "entry " + std::to_string(i), residues);
  document->SequencesAdded();
  auto* view = RequireCast<TSequencePrintingView>(document->GetMainWindow()->FindSubView(kPrintingViewID));
  auto* printer = dynamic_cast<TSequencePrinter*>(document->GetPrintHandler());
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->GetView(), view);
  // 8 bands of 12 rows; each page holds whole bands under its header.
  const CorridorGeometry g = view->GetGeometry();
  EXPECT_EQ(g.lineCount, 8);
  ASSERT_GT(g.linesPerPage, 0);
  EXPECT_EQ(view->GetSize().v, g.ContentHeight());
  const fs::path pdf = Dir() / "printed.pdf";
  printer->PrintToPDF(pdf);
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_GT(fs::file_size(pdf), 1000u);
  if (const char* folder = std::getenv("QUILLON_SNAPSHOTS")) fs::copy_file(pdf, fs::path(folder) / "printed.pdf", fs::copy_options::overwrite_existing);
  const int32_t across = (view->GetSize().h + printer->GetPageInteriorSize().h - 1) / printer->GetPageInteriorSize().h;
  EXPECT_EQ(printer->CountPages(), ((g.lineCount - 1) / g.linesPerPage + 1) * across);
  // Every page break falls between bands.
  for (VCoordinate at : printer->GetPageBreaks(vSel)) EXPECT_EQ(at % view->PagePitch(), 0) << at;
}

// ---- Translation through a saved codon table ----

TEST_F(SequenceWindows, TranslationsGoIntoANewDocumentOfTheOtherKind) {
  TSequenceDocument* dna = NewWindowDocument("genes");
  const int32_t first = AddSequence(*dna, "gene one", "ATGGCTTGGTAAGC")->GetUniqueID();  // M A W stop, 2 left over
  const int32_t second = AddSequence(*dna, "gene two", "atg-tttNNN")->GetUniqueID();      // gaps go, case goes
  dna->SequencesAdded();
  auto references = std::make_unique<TSequenceReferenceList>();
  references->AppendSpecifier(new TSequenceReference(1, static_cast<MDocumentReferences*>(dna), first));
  references->AppendSpecifier(new TSequenceReference(1, static_cast<MDocumentReferences*>(dna), second));
  std::vector<Str255> offered;
  SetSavedTableChooser([&](const std::vector<Str255>& items, int, int& chosen) {
    offered = items;
    chosen = int(std::find(items.begin(), items.end(), "E. coli K12") - items.begin()) + 1;
    return true;
  });
  const size_t before = SequenceDocuments().size();
  TranslateWithSavedTable(1, references.get());
  ASSERT_EQ(SequenceDocuments().size(), before + 1);
  TSequenceDocument* protein = SequenceDocuments().back();
  EXPECT_EQ(protein->GetKind(), kPeptideSequenceDocument);
  ASSERT_EQ(protein->GetTree().GetCount(), 2);
  EXPECT_EQ(protein->GetTree().SequenceAt(1)->GetName(), TranslatedSequenceName(kTranslateMode, 1));
  EXPECT_EQ(ResiduesOf(*protein->GetTree().SequenceAt(1)), "MAW\xA5");
  EXPECT_EQ(ResiduesOf(*protein->GetTree().SequenceAt(2)), "MFX");
  CHandleOwner comment(protein->GetTree().SequenceAt(1)->GetInfo()->GetCommentText());
  const std::string text = HandleToString(comment.Get());
  EXPECT_NE(text.find("gene one"), std::string::npos) << text;
  EXPECT_NE(text.find("E. coli K12"), std::string::npos) << text;
  // The last one is selected in its window.
  EXPECT_EQ(SelectedOf(protein), std::vector<int32_t>{2});

  // Back again: each codon the table picks codes for the residue it stands for.
  auto back = std::make_unique<TSequenceReferenceList>();
  const int32_t peptide = protein->GetTree().SequenceAt(2)->GetUniqueID();
  back->AppendSpecifier(new TSequenceReference(2, static_cast<MDocumentReferences*>(protein), peptide));
  TranslateWithSavedTable(2, back.get());
  TSequenceDocument* again = SequenceDocuments().back();
  ASSERT_EQ(again->GetKind(), kDNASequenceDocument);
  ASSERT_EQ(again->GetTree().GetCount(), 1);
  const std::string codons = ResiduesOf(*again->GetTree().SequenceAt(1));
  ASSERT_EQ(codons.size(), 9u);
  EXPECT_EQ(codons.substr(0, 3), "ATG");  // the only codon of methionine
  EXPECT_TRUE(codons.substr(3, 3) == "TTT" || codons.substr(3, 3) == "TTC") << codons;
  EXPECT_EQ(codons.substr(6), "NNN");  // X: no codon

  // Cancelling the table's choice makes nothing.
  SetSavedTableChooser([](const std::vector<Str255>&, int, int&) { return false; });
  const size_t count = SequenceDocuments().size();
  TranslateWithSavedTable(1, references.get());
  EXPECT_EQ(SequenceDocuments().size(), count);
  InstallSavedTableChooserWindow();
  EXPECT_FALSE(offered.empty());
}

// ---- The chooser ----

class CChooserCaller : public SequenceChooserCaller {
 public:
  int32_t GetSequenceKind() override { return 1; }
  void SequencesChosen(SequenceChooser& chooser) override {
    chosen = std::make_unique<TSequenceSpecifierList>(std::move(chooser.GetChosenList()));
  }
  std::unique_ptr<TSequenceSpecifierList> chosen;
};

TEST_F(SequenceWindows, TheChooserCollectsFilesFoldersAndSequences) {
  // A saved document with three sequences, and a folder.
  const fs::path saved = Dir() / "three.nuc";
  std::vector<int32_t> ids;
  {
    auto document = NewDocument(kDNASequenceDocument);
    for (const char* name : {"alpha", "beta", "gamma"}) ids.push_back(AddSequence(*document, name, "ACGTAC")->GetUniqueID());
    document->SaveAs(SpecFromPath(saved));
  }
  fs::create_directory(Dir() / "more");
  WriteFileBytes(Dir() / "notes.txt", "not a sequence file");
  TSequenceDocument* open = NewWindowDocument("Open one");
  AddSequence(*open, "live", "GGGGCCCC");
  CChooserCaller caller;
  auto chooser = std::make_unique<SequenceChooser>(&caller);
  std::vector<std::string> listed, names, chosen, afterRemove;
  std::string tokenTitle;
  qttest::Later([&] {
    TNavDialog* dialog = FrontNavDialog();
    ASSERT_NE(dialog, nullptr);
    for (const NavItem& item : dialog->GetListedItems()) listed.push_back(item.path.filename().string());
    ASSERT_TRUE(dialog->SelectItemNamed("three.nuc"));
    auto* sequences = FindIn<TDataBrowser>(dialog, 'seql');
    for (int32_t row = 1; row <= sequences->GetItemCount(); ++row) names.push_back(sequences->GetItemText(row));
    sequences->SelectItem(1, false, true);
    sequences->SelectItem(3, true, true);
    sequences->SelectionChangedByUser(nullptr);
    SnapshotWindow(dialog, "SequenceChooser.png");
    ClickView(dialog, 'adds');
    ASSERT_TRUE(dialog->SelectItemNamed("more"));
    ClickView(dialog, 'addo');
    auto* list = FindIn<TDataBrowser>(dialog, 'chol');
    for (int32_t row = 1; row <= list->GetItemCount(); ++row) chosen.push_back(list->GetItemText(row));
    list->SelectItem(2, false, true);
    list->SelectionChangedByUser(nullptr);
    ClickView(dialog, 'remi');
    for (int32_t row = 1; row <= list->GetItemCount(); ++row) afterRemove.push_back(list->GetItemText(row));
    // The open documents stand as files in the token folder.
    ClickView(dialog, 'toke');
    tokenTitle = FindIn<TButton>(dialog, 'toke')->GetTitle();
    ASSERT_TRUE(dialog->SelectItemNamed("Open one"));
    ClickView(dialog, 'addo');
    ClickView(dialog, 'toke');
    ClickView(dialog, kNavActionID);
  });
  chooser->RunChooser();
  // Folders and sequence documents of the kind only.
  EXPECT_EQ(listed, (std::vector<std::string>{"more", "three.nuc"}));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta", "gamma"}));
  EXPECT_EQ(chosen, (std::vector<std::string>{"alpha", "gamma", "more"}));
  EXPECT_EQ(afterRemove, (std::vector<std::string>{"alpha", "more"}));
  EXPECT_EQ(tokenTitle, SequenceChooser::kGoBackTitle);
  ASSERT_NE(caller.chosen, nullptr);
  ASSERT_EQ(caller.chosen->GetCount(), 3);
  EXPECT_EQ(caller.chosen->SpecifierAt(1)->GetSequenceId(), ids[0]);
  EXPECT_EQ(caller.chosen->SpecifierAt(2)->GetTargetKind(), kSpecifierTargetFolder);
  EXPECT_EQ(caller.chosen->SpecifierAt(3)->GetName(), "Open one");
  EXPECT_EQ(chooser->GetChosenList().GetCount(), 0);  // the caller took them over
  EXPECT_EQ(caller.chosen->SpecifierAt(3)->CountSequences(0), 1);
}

// The chooser says what it takes, starts in the folder of the sequence document open, explains a
// sequence file of another format typed in it (import it first), and leaves the last folder used
// alone when it ends in its own folder of open documents.
TEST_F(SequenceWindows, TheChooserSaysWhatItTakesAndHowToUseOtherSequenceFiles) {
  const fs::path lab = Dir() / "lab";
  fs::create_directory(lab);
  TSequenceDocument* kept = NewWindowDocument("kept");
  AddSequence(*kept, "clone", "GATTACA");
  kept->SaveAs(SpecFromPath(lab / "kept.nuc"));
  WriteFileBytes(lab / "reads.fasta", ">r1\nACGTACGTAC\n");
  WriteFileBytes(lab / "notes.txt", "not a sequence file\n");
  // Another dialog was last used elsewhere.
  const fs::path elsewhere = Dir() / "tables";
  fs::create_directory(elsewhere);
  RememberDialogFolder(elsewhere);
  CChooserCaller caller;
  auto chooser = std::make_unique<SequenceChooser>(&caller);
  fs::path startedIn;
  std::string message;
  std::vector<std::string> alerts;
  qttest::Later([&] {
    TNavDialog* dialog = FrontNavDialog();
    ASSERT_NE(dialog, nullptr);
    startedIn = dialog->GetLocation();
    message = FindIn<TStaticText>(dialog, kNavMessageID)->GetText();
    for (const char* name : {"reads.fasta", "notes.txt"}) {
      ClearLastAlert();
      FindIn<TEditText>(dialog, kNavPathID)->SetText((lab / name).string(), false);
      dialog->DoAction();
      alerts.push_back(GetLastAlert().text);
    }
    // Shown the open documents (a folder of the program's own), then cancelled.
    ClickView(dialog, 'toke');
    ClickView(dialog, kNavCancelID);
  });
  chooser->RunChooser();
  EXPECT_EQ(startedIn, lab);
  EXPECT_NE(message.find("sequence documents"), std::string::npos) << message;
  EXPECT_NE(message.find("Import DNA Sequences"), std::string::npos) << message;
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_NE(alerts[0].find("import it with File > Import DNA Sequences"), std::string::npos) << alerts[0];
  EXPECT_NE(alerts[0].find("reads.fasta"), std::string::npos) << alerts[0];
  EXPECT_NE(alerts[1].find("cannot be chosen here"), std::string::npos) << alerts[1];
  EXPECT_EQ(LastDialogFolder(), elsewhere) << "not the folder of open documents";
}

// Mend: sequence documents copied by a program that drops the attribute holding their kind (cp, a
// zip archive, scp, a USB stick) were taken for the kind their name's extension says: a copy
// without an extension was no sequence file to the chooser or a folder's walk, a protein document
// named ".nuc" was read as DNA, and damaged bytes named ".nuc" ended the walk. Each copy is taken
// for the kind its content is, and its sequences are used; damaged bytes are no sequence file.
TEST_F(SequenceWindows, TheAnalysesTakeTheSequencesOfACopyThatLostItsStoredKind) {
  const fs::path saved = Dir() / "saved";
  const fs::path copies = Dir() / "copies";
  fs::create_directory(saved);
  fs::create_directory(copies);
  auto save = [&](int32_t kind, const std::string& name, const std::vector<std::string>& sequences) {
    auto document = NewDocument(kind);
    for (const std::string& s : sequences) AddSequence(*document, s, kind == kDNASequenceDocument ? "ACGTAC" : "MKVLAT");
    document->SaveAs(SpecFromPath(saved / name));
  };
  save(kDNASequenceDocument, "clones.nuc", {"alpha", "beta"});
  save(kPeptideSequenceDocument, "enzyme.pep", {"kinase"});
  // The content only, as cp copies it.
  fs::copy_file(saved / "clones.nuc", copies / "clones");
  fs::copy_file(saved / "clones.nuc", copies / "clones copy.nuc");
  fs::copy_file(saved / "enzyme.pep", copies / "enzyme.nuc");
  const std::string bytes = ReadFileBytes(saved / "clones.nuc");
  WriteFileBytes(copies / "cut.nuc", bytes.substr(0, bytes.size() / 2));
  for (const auto& entry : fs::directory_iterator(copies)) ASSERT_FALSE(HasStoredFileType(entry.path()));

  auto namesOf = [](TSequenceSpecifier& specifier) {
    std::vector<std::string> names;
    CSequenceRefIterator references(specifier, kFilterOrdinary);
    for (TSequenceReference* r = references.First(); r != nullptr; r = references.Next()) {
      SequenceSummary summary;
      EXPECT_TRUE(r->DescribeSequence(summary));
      TSequence* sequence = r->AcquireSequence();
      names.push_back(summary.name + " " + ResiduesOf(*sequence));
      r->ReleaseSequence(sequence);
    }
    return names;
  };
  TSequenceSpecifier dna(1, SpecFromPath(copies), 0);
  EXPECT_EQ(dna.CountSequences(kFilterOrdinary), 4);
  EXPECT_EQ(namesOf(dna), (std::vector<std::string>{"alpha ACGTAC", "beta ACGTAC", "alpha ACGTAC", "beta ACGTAC"}));
  TSequenceSpecifier protein(2, SpecFromPath(copies), 0);
  EXPECT_EQ(namesOf(protein), (std::vector<std::string>{"kinase MKVLAT"}));
  TSequenceSpecifier named(1, SpecFromPath(copies / "clones"), 0);
  EXPECT_EQ(named.CountSequences(kFilterOrdinary), 2);

  // The chooser lists the DNA copies and the sequences of the one without an extension.
  CChooserCaller caller;
  auto chooser = std::make_unique<SequenceChooser>(&caller);
  std::vector<std::string> listed, names;
  qttest::Later([&] {
    TNavDialog* dialog = FrontNavDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->SetLocation(copies);
    for (const NavItem& item : dialog->GetListedItems()) listed.push_back(item.path.filename().string());
    ASSERT_TRUE(dialog->SelectItemNamed("clones"));
    auto* sequences = FindIn<TDataBrowser>(dialog, 'seql');
    for (int32_t row = 1; row <= sequences->GetItemCount(); ++row) names.push_back(sequences->GetItemText(row));
    ClickView(dialog, kNavCancelID);
  });
  chooser->RunChooser();
  EXPECT_EQ(listed, (std::vector<std::string>{"clones", "clones copy.nuc"}));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "beta"}));
}

}  // namespace

// A row indented with the Sequence menu keeps its depth through Save As, in the document read
// from the file and in the document reopened in its window: beside a consensus row (shown, hidden
// or kept up to date, the row indented under it being the first of the user's), with the residues
// typed into the indented row still in the text pane, after an earlier save, and under a
// collapsed parent.
TEST_F(SequenceWindows, AnIndentedRowKeepsItsDepthThroughSaveAsAndReopening) {
  enum class Before { kNothing, kConsensusShown, kConsensusHidden, kConsensusKept, kSaved };
  enum class After { kNothing, kTyped, kCollapsed };
  struct Case {
    const char* what;
    Before before;
    const char* indented;
    After after;
  };
  const Case cases[] = {
      {"plain", Before::kNothing, "two", After::kNothing},
      {"under a shown consensus", Before::kConsensusShown, "one", After::kNothing},
      {"under a hidden consensus", Before::kConsensusHidden, "one", After::kNothing},
      {"under a kept consensus", Before::kConsensusKept, "one", After::kNothing},
      {"saved before", Before::kSaved, "two", After::kNothing},
      {"typed into", Before::kNothing, "two", After::kTyped},
      {"collapsed", Before::kNothing, "two", After::kCollapsed},
  };
  auto depths = [](const TSequenceTree& tree) {
    std::string out;
    for (int32_t i = 1; i <= tree.GetCount(); ++i) out += tree.SequenceAt(i)->GetName() + ":" + std::to_string(tree.Depth(i)) + " ";
    return out;
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string title = "outline" + std::to_string(++n);
    TSequenceDocument* document = NewWindowDocument(title);
    for (const char* name : {"one", "two", "three"}) AddSequence(*document, name, "ACGTTT");
    document->SequencesAdded();
    TSequenceDocumentView* editor = EditorOf(document);
    TSequenceTree& tree = document->GetTree();
    if (c.before == Before::kConsensusShown || c.before == Before::kConsensusHidden) editor->ToggleConsensusRow();
    if (c.before == Before::kConsensusHidden) editor->ToggleConsensusRow();
    if (c.before == Before::kConsensusKept) KeepConsensusUpdated(document);
    if (c.before == Before::kSaved) {
      CSaveAnswer answer(Dir() / (title + "-first.nuc"));
      Command(document, cSaveAs);
    }
    int32_t row = 0;
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if (tree.SequenceAt(i)->GetName() == c.indented) row = i;
    editor->DeselectAll(false);
    editor->SetSequenceSelected(row, true, true);
    Command(document, 7201);  // Sequence > Indent
    ASSERT_EQ(tree.Depth(row), 1);
    if (c.after == After::kTyped) {
      editor->RestoreTextSelection(SavedTextSelection{row, 3, 3}, true);
      qttest::Settle();
      qttest::Type(document->GetMainWindow(), "GAT");
      qttest::Settle();
    }
    if (c.after == After::kCollapsed) editor->CollapseAll(true);
    const std::string indented = depths(tree);
    const fs::path path = Dir() / (title + ".nuc");
    {
      CSaveAnswer answer(path);
      Command(document, cSaveAs);
    }
    EXPECT_EQ(depths(OpenDocument(path, kDNASequenceDocument)->GetTree()), indented);
    TSequenceDocument* reopened = CloseAndReopen(document, path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(depths(reopened->GetTree()), indented);
    reopened->Close(true);
    qttest::Settle();
  }
}
