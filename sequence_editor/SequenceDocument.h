// The sequence document: the sequences of one kind (DNA or peptide) in a TSequenceTree, with the
// settings that say how they are shown (the alignment display settings, the residue format) and
// the saved layout of its editor. It is a view document: its file is a block-stream file whose
// main stream holds the view document's own data and then the content below, and every sequence
// keeps its residues in a block stream of its own behind the sequence's cache window, so a whole
// genome is read, shown and saved with little memory.
//
// Content (after the view document's data, big-endian): the sequence tree; the alignment settings
// (read only when the version read is above 0); the 32-byte sequence format; three int32 zeros
// (read and ignored); the editor layout record (67 or 68 bytes; read only from version 0x01509003
// on). The tree comes first because the sequence services read it from closed files.
//
// The document has one window (view 11001) whose subview 'seed' shows the sequences
// (MSequenceEditor) and whose subview 'prnt' is the view it prints. While it is open it owns a
// token file ('TmpD', 'TmpP') named after its title, which stands for it when an analysis names
// its sequences; the file is renamed with the document and deleted when it closes. The document
// holds its token open (TempSequenceFiles.h), and makes it again when its menus are set up and
// finds it gone; its sequences are found without it, so that saving never depends on it.
//
// Commands: 1201 exports the shown and selected sequences, 1202 every sequence (the export
// dialog; the editor's score row, whose residues are score bytes, is never exported); 1200 is
// enabled with them. Files dropped on the document's window are imported into it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "app/ViewDocument.h"
#include "platform/files/Files.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/SequenceAcquisition.h"

class MSequenceEditor;
class TAlignmentInfo;
class TSequenceFormat;
class TSequenceTree;
struct SequenceEditorLayout;

constexpr ResID kSequenceDocumentWindow = 11001;
constexpr IDType kEditorViewID = 'seed';
constexpr IDType kPrintingViewID = 'prnt';

// Sequence kinds of documents.
enum : int32_t { kDNASequenceDocument = 1, kPeptideSequenceDocument = 2 };

enum : CommandNumber {
  kExportCommand = 1200,            // enabled with the other two; its item opens their submenu
  kExportSelectedCommand = 1201,
  kExportAllCommand = 1202,
};
// Change told to the document's dependents when sequences or text were imported.
constexpr ChangeID_AC kSequencesImportedChange = 1100;

// The oldest content that carries the editor layout record.
constexpr int32_t kFirstVersionWithLayoutRecord = 0x01509003;

class TSequenceDocument : public TViewDocument, public MSequenceDocument {
 public:
  // The document of a kind for a file (null for a new one): an empty tree, default alignment
  // settings, the kind's default format, no layout record, no token file.
  TSequenceDocument(TFile* file, int32_t kind);
  ~TSequenceDocument() override;

  int32_t GetKind() const;
  TSequenceTree& GetTree() const { return *fTree; }
  const std::shared_ptr<TAlignmentInfo>& GetAlignmentInfo() const { return fAlignment; }
  const std::shared_ptr<TSequenceFormat>& GetSequenceFormat() const { return fFormat; }
  // The editor's settings or format when the editor took others (a paste into an empty editor
  // brings the clip's settings): the document saves what its editor shows.
  void AdoptAlignmentInfo(std::shared_ptr<TAlignmentInfo> info) { if (info != nullptr) fAlignment = std::move(info); }
  void AdoptSequenceFormat(std::shared_ptr<TSequenceFormat> format) { if (format != nullptr) fFormat = std::move(format); }
  // The layout read with the document or kept for saving without an editor (null when none).
  const SequenceEditorLayout* GetLayoutRecord() const { return fLayout.get(); }
  CBlockDocumentSequenceHost& GetSequenceHost() { return fHost; }

  // ---- Views ----
  // Window 11001: its editor is bound to the tree, the alignment settings and the format, its
  // printing view gets the document's printer, and the token file is made.
  void MakeViews(bool forPrinting) override;
  // The main window's 'seed' as an editor; null when no window is open or it has none.
  MSequenceEditor* GetEditorView() const;
  TView* GetMainEditorView() override;
  // Binds the tree, the settings and the format to the editor again, then the framework's relayout.
  void RelayoutWindows() override;
  // A failed change was taken back: the editor lays its rows out for the residues as they are
  // again and redraws.
  void ChangeRolledBack() override;
  // Every change of the data, a command's step or another edit, begins with the editor's text
  // pane letting go of the row typed in (MSequenceEditor::EditBeginning) within the change; a
  // command that causes no change, or one of the pane's own, leaves the pane as it is.
  void RunAtomically(const std::function<void()>& step) override;
  void RunCommandStep(const TCommand& command, const std::function<void()>& step) override;
  TScroller* GetScrollingView() override;
  bool IsUniqueIDUsed(int32_t id) override;

  // ---- Files and titles ----
  // New and Open become the kind's (12/13, 22/23), the save commands the kind's file (1032/1033).
  TFile* MakeFileForCommand(CommandNumber command) override;
  // The token file follows the title.
  void SetTitle(const Str255& title) override;
  // The document takes the name of its new file: so does its token file (the chooser lists open
  // documents by their tokens' names).
  void SaveAs(const FSSpec& target) override;
  // After the view document's close, the token file is deleted.
  void Close(bool doNotAsk = false) override;
  // The editor leaves the list of open views and stops hearing notices (of an alignment run, of
  // Info windows) before its window goes, whether the window is deleted at once or after the
  // event being handled.
  void CloseWindows() override;
  // Ends text-mode editing (the typed residues dropped), forgets the computed rows and empties the
  // tree.
  void FreeData() override;

  // ---- Content ----
  void WriteDocumentData(CStream_AC& main) override;
  void ReadDocumentData(CStream_AC& main) override;
  // The names of the rows whose residues lie in any of the streams: a save leaves them out.
  std::optional<std::vector<std::string>> PartsUsingStreams(const std::set<uint16_t>& streams) override;
  // A row open in the text pane: the pane holds all its residues. Any other row: the residues its
  // cache window holds.
  void StoreWholeWhatMemoryHolds(const std::set<uint16_t>& streams) override;
  // The layout record read with the content is applied to the editor.
  void RestoreWindowState() override;
  // Old files: the window state of 'dspl' 129 is followed by the editor's layout, in its current
  // form above version 6 and in its old form up to it.
  void ReadWindowState(int32_t version, CStream_AC& stream) override;

  // ---- Import and export ----
  // Appends the file's sequences (read as the format code says) and tells the dependents 1100.
  void ImportFile(const FSSpec& file, int32_t formatCode);
  // Imports each file by the format its content shows; a file that holds no sequences the
  // document can take is reported and the others are still read.
  void ImportFiles(const std::vector<FSSpec>& files);
  void ExportSequences(CommandNumber command);
  // The name the export proposes: the one sequence's name, else the title without its extension.
  Str255 DefaultExportName(uint16_t filter) const;
  // Also makes the token file again when it is gone.
  void EnableMenuCommands() override;
  bool DoMenuCommand(CommandNumber command) override;

  // ---- The document as the sequence services see it ----
  int32_t GetSequenceKind() const override { return GetKind(); }
  const FSSpec& GetTokenFileSpec() const override { return fTokenFile; }
  TSequenceTree* GetSequenceTree() override { return fTree.get(); }
  MDocumentReferences* GetDocumentReferences() override { return this; }
  bool SequencesAdded() override;
  void SequenceRefreshed(TSequence* sequence, int32_t reason, bool redrawRows, bool updateConsensus) override;
  void RevealSequence(int32_t sequenceId) override;
  void DeferLayout(bool defer) override;
  // While set, the writes of a program (RunProgramWrites) wait for the command that is to take
  // them in: the editor's Align, posted when the alignment run that writes the rows has ended.
  // They count as changes as they are made; once that command is done, what they counted is
  // taken off, so that the command counts them once and its Undo leaves the document as it was
  // before. When the command fails, they stay counted (the rows the run wrote stay).
  // Setting it forgets the writes of an earlier wait, which stay counted.
  void SetProgramWritesAwaitCommand(bool awaiting);
  void RunProgramWrites(const std::function<void()>& writes) override;
  // Counts one more change made outside the command history (TDocument::Changed).
  void Changed() { TViewDocument::Changed(); }

 protected:
  // A revert reads the tree, the settings, the format and the layout into new ones on the side;
  // the editor stays bound to the document's own until they take their place.
  struct SequenceContent : ViewContent {
    std::unique_ptr<TSequenceTree> tree;
    std::shared_ptr<TAlignmentInfo> alignment;
    std::shared_ptr<TSequenceFormat> format;
    std::unique_ptr<SequenceEditorLayout> layout;
  };
  std::unique_ptr<CContent> NewContent() override;
  void ExchangeContent(CContent& content) noexcept override;

 private:
  // A command done tells the document of its change (as a plain dependable): Align takes in the
  // writes that waited for it.
  void Changed(ChangeID_AC change, void* changeData) override;
  void BindEditor(MSequenceEditor& editor);
  // An edit (the step of the command, or another when null) as one change of the storage.
  void RunEdit(const TCommand* command, const std::function<void()>& step);
  void MakeTokenFile();
  void KeepTokenFile();  // makes the token again when it is gone
  void DeleteTokenFile();
  void RenameTokenToTitle();  // a token that is there takes the document's title

  int32_t fLayoutDeferrals = 0;
  bool fLayoutPending = false;  // sequences were added or refreshed while the layout was deferred
  bool fProgramWritesAwaitCommand = false;
  // The count before the first of the program writes that wait for a command, and what they added.
  std::optional<ChangeMark> fBeforeProgramWrites;
  int32_t fProgramWritesCounted = 0;
  CBlockDocumentSequenceHost fHost;
  std::unique_ptr<TSequenceTree> fTree;
  std::shared_ptr<TAlignmentInfo> fAlignment;
  std::shared_ptr<TSequenceFormat> fFormat;
  std::unique_ptr<SequenceEditorLayout> fLayout;
  FSSpec fTokenFile;
  std::unique_ptr<TFile> fTokenLock;  // the token open for writing, while there is one
};

// The document makers of the DNA and peptide kinds, for the application's document commands.
void RegisterSequenceDocumentMakers();
// The open sequence documents, in the order they were made.
const std::vector<TSequenceDocument*>& AllSequenceDocuments();
