/*
 * Sets up and tears down the state the sequence-document suites run in, and gives them helpers to
 * make, reopen and read documents. The windowless fixture prepares the program and points file
 * dialogs at its scratch folder. The window fixture builds on it, adding an application and menu
 * bar after the base set-up and removing them before the base tear-down. Free functions read
 * residues back as strings and measure peak memory through Linux's /proc.
 */
#include "tests/sequence_editor/SequenceEditorTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/Quillon.h"
#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/NavDialogs.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "app/DocumentKinds.h"
#include "platform/framework/Window.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "tests/main/ProgramTestSupport.h"

namespace fs = std::filesystem;

namespace quillon::test {

void SequenceDocumentTest::SetUp() {
  PrepareProgram();
  ClearLastAlert();
  TNavDialog::SetStartFolder(Dir());
}

void SequenceDocumentTest::TearDown() {
  FreeTreeCache();
  TNavDialog::SetStartFolder({});
}

std::unique_ptr<TSequenceDocument> SequenceDocumentTest::NewDocument(int32_t kind) {
  return std::make_unique<TSequenceDocument>(nullptr, kind);
}

TSequence* SequenceDocumentTest::AddSequence(TSequenceDocument& document, const std::string& name,
                                             const std::string& residues) {
  TSequence* s = document.GetTree().AddNewSequence(0, name, kTreeNewEntryFlags, 0);
  s->InsertResidues(0, residues.data(), int32_t(residues.size()));
  return s;
}

std::unique_ptr<TSequenceDocument> SequenceDocumentTest::OpenDocument(const fs::path& path, int32_t kind) {
  // Kind 1 gets the file type 'SeqD'; every other kind gets 'SeqP'.
  auto* file = new TFile(kind == 1 ? 'SeqD' : 'SeqP', kApplicationSignature);
  FailFileError(file->SpecifyPath(path), path);
  auto document = std::make_unique<TSequenceDocument>(file, kind);
  document->Open();
  return document;
}

// Writing 5 to clear_refs makes the kernel lower the recorded peak to the current resident size,
// so a later reading covers only what follows.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

long PeakMemoryKB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  // For a line such as "VmHWM:   5120 kB", substr(6) drops the label, and stol skips the blanks
  // and stops at the unit, giving 5120. Without such a line the result is 0.
  while (std::getline(status, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return 0L;
}

std::string ResiduesOf(TSequence& sequence) {
  std::string out(size_t(sequence.GetLength(0)), '\0');
  if (!out.empty()) sequence.GetResidues(out.data(), int32_t(out.size()), 0, 0);
  return out;
}

std::string LettersOf(TSequence& sequence) {
  const int32_t n = sequence.GetLength(kLockUngapped);
  std::string out(size_t(n), '\0');
  if (n > 0) sequence.GetResidues(out.data(), n, 0, kLockAnalysisT);
  std::string letters;
  letters.reserve(out.size());
  // Characters outside A to Z are dropped, not converted: a buffer of "AC-n" would give "AC".
  for (char c : out)
    if (c >= 'A' && c <= 'Z') letters.push_back(c);
  return letters;
}

fs::path SequenceDocumentTest::GenomeFile() {
  const fs::path out = Dir() / "NC_000913.gbk";
  // A second call within the same test reuses the file already decompressed.
  if (fs::exists(out)) return out;
  const std::string command =
      "gzip -dc '" + DataPath("sequence/cct-NC_000913.gbk.gz").string() + "' > '" + out.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot decompress the genome");
  return out;
}

void SequenceWindowTest::SetUp() {
  SequenceDocumentTest::SetUp();
  fApp = std::make_unique<TQuillon>();
  fApp->SetUpMenuBar();
}

void SequenceWindowTest::TearDown() {
  // A clip view of sequences keeps a document of its own: it goes while the program is whole.
  ClearClipboardView();
  // Documents go with their windows before the application.
  for (TDocument* document : std::vector<TDocument*>(fApp->GetDocuments())) {
    // The loop walks a copy of the document list, so closing a document may change the
    // application's own list without disturbing the iteration.
    document->CloseWindows();
    fApp->DocumentClosed(document);
  }
  qttest::Settle();
  fApp.reset();
  qttest::Settle();
  ClearMenuBar();
  SequenceDocumentTest::TearDown();
}

TSequenceDocument* SequenceWindowTest::NewDNAWindow(const std::string& title,
                                                   const std::vector<std::pair<std::string, std::string>>& sequences) {
  auto* document = RequireCast<TSequenceDocument>(fApp->NewDocumentWithTitle(kNewDNACommand, title));
  for (const auto& [name, residues] : sequences) AddSequence(*document, name, residues);
  // AddSequence only changes the tree, so the panes are laid out here, once for all the sequences.
  EditorIn(document)->RelayoutPanes();
  document->GetMainWindow()->Select();
  qttest::Settle();
  return document;
}

// The document must have a main window, so one made by NewDocument or OpenDocument does not
// qualify.
TSequenceDocumentView* SequenceWindowTest::EditorIn(TSequenceDocument* document) {
  return RequireCast<TSequenceDocumentView>(document->GetMainWindow()->FindSubView(kEditorViewID));
}

bool SequenceWindowTest::IsEnabled(int32_t command) {
  // Menus are set up afresh first, so the answer reflects the present state and not that of an
  // earlier set-up.
  fApp->SetUpMenus();
  return IsCommandEnabled(command);
}

}  // namespace quillon::test
