#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/DocumentKinds.h"
#include "app/StorageErrors.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/framework/Application.h"
#include "platform/framework/Command.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceDialogs.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "sequence/TempSequenceFiles.h"
#include "sequence_editor/AlignCommand.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceEditorInterface.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequencePrinter.h"
#include "tables/SavedTables.h"

namespace {

// The name of a token file of a document without a title.
// The token files of documents without a title say what they hold.
constexpr const char* kUntitledDNATokenName = "Unsaved DNA sequences";
constexpr const char* kUntitledPeptideTokenName = "Unsaved protein sequences";
// Old window-state records up to this version carry the layout in its old form.
constexpr int32_t kLastOldLayoutVersion = 6;

std::vector<TSequenceDocument*>& Documents() {
  static std::vector<TSequenceDocument*> documents;
  return documents;
}

OSType DocumentKindCode(int32_t kind) {
  switch (kind) {
    case kDNASequenceDocument:
      return kDNADocumentKind;
    case kPeptideSequenceDocument:
      return kPeptideDocumentKind;
    default:
      return kUnknownType;
  }
}

bool HasToken(const FSSpec& spec) { return !spec.name.empty(); }

// Refuses, as a damaged document, a sequence whose residue stream does not hold what its record
// says (a stream header that lies about its length: the sequence would show cut short, padded with
// NULs or made of another block's bytes), as a notebook refuses such a figure. A stream as long as
// the record says is taken as it is, unread, so that opening a genome reads none of its residues;
// another is read through (a row of an alignment is longer by its gaps). The consensus and score
// rows are computed again and not checked.
void CheckResiduesOfRecords(TSequenceTree& tree) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    if ((tree.Flags(i) & kTreeEditorMark) != 0) continue;
    TSequence& sequence = *tree.SequenceAt(i);
    if (!sequence.HasResidueStream() || sequence.GetLength(0) == sequence.GetRecordedLength()) continue;
    if (sequence.GetLength(0) < sequence.GetRecordedLength() || !sequence.HoldsTheResiduesRead())
      FailDamagedDocument("the residues of sequence " + std::to_string(i) + " do not fit its record");
  }
}

}  // namespace

const std::vector<TSequenceDocument*>& AllSequenceDocuments() { return Documents(); }

TSequenceDocument::TSequenceDocument(TFile* file, int32_t kind)
    : TViewDocument(file, DocumentKindCode(kind)),
      fHost(*this),
      fTree(std::make_unique<TSequenceTree>(kind, &fHost)),
      fAlignment(std::make_shared<TAlignmentInfo>()),
      fFormat(std::make_shared<TSequenceFormat>(kind)) {
  if (kind == kDNASequenceDocument || kind == kPeptideSequenceDocument)
    SetFileType(kind == kDNASequenceDocument ? kDNAFileType : kPeptideFileType);
  SetCreator(kApplicationSignature);
  Documents().push_back(this);
}

TSequenceDocument::~TSequenceDocument() {
  auto& documents = Documents();
  documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
  // The windows go first: the editor refers to the tree, the settings and the format.
  TDispatcher::RunReportingLater([this] { CloseWindows(); });
  TDispatcher::RunReportingLater([this] { DeleteTokenFile(); });
  TDispatcher::RunReportingLater([this] { fTree->RemoveAll(); });
  fLayout.reset();
  fFormat.reset();
  fAlignment.reset();
  fTree.reset();
}

int32_t TSequenceDocument::GetKind() const { return fTree->GetKind(); }

// ---- Views ----

void TSequenceDocument::BindEditor(MSequenceEditor& editor) {
  editor.SetSequenceTree(fTree.get());
  editor.SetAlignmentInfo(fAlignment);
  editor.SetSequenceFormat(fFormat);
}

void TSequenceDocument::MakeViews(bool) {
  TWindow* window = NewTemplateWindow(kSequenceDocumentWindow, this);
  AddWindow(window);
  MSequenceEditor* editor = GetEditorView();
  Require(editor != nullptr);
  BindEditor(*editor);
  auto* printing = RequireCast<TSequencePrintingView>(window->FindSubView(kPrintingViewID));
  Require(printing != nullptr);
  printing->AddBehavior(new TSequencePrinter(this, printing));
  MakeTokenFile();
}

MSequenceEditor* TSequenceDocument::GetEditorView() const {
  TWindow* window = GetMainWindow();
  if (window == nullptr) return nullptr;
  TView* view = window->FindSubView(kEditorViewID);
  if (view == nullptr) return nullptr;
  auto* editor = dynamic_cast<MSequenceEditor*>(view);
  Require(editor != nullptr);
  return editor;
}

TView* TSequenceDocument::GetMainEditorView() { return dynamic_cast<TView*>(GetEditorView()); }

void TSequenceDocument::RelayoutWindows() {
  if (MSequenceEditor* editor = GetEditorView()) BindEditor(*editor);
  TViewDocument::RelayoutWindows();
}

void TSequenceDocument::ChangeRolledBack() {
  MSequenceEditor* editor = GetEditorView();
  if (editor == nullptr) return;
  editor->RelayoutPanes();
  editor->AsView()->ForceRedraw();
}

void TSequenceDocument::RunEdit(const TCommand* command, const std::function<void()>& step) {
  TViewDocument::RunAtomically([&] {
    if (MSequenceEditor* editor = GetEditorView()) editor->EditBeginning(command);
    step();
  });
}

void TSequenceDocument::RunAtomically(const std::function<void()>& step) { RunEdit(nullptr, step); }

void TSequenceDocument::RunCommandStep(const TCommand& command, const std::function<void()>& step) {
  // Copies, selections and scrolling change nothing: the caret stays where it is typed.
  if (!command.CausesChange()) {
    TViewDocument::RunAtomically(step);
    return;
  }
  const auto* align = dynamic_cast<const TAlignSequencesCommand*>(&command);
  if (align == nullptr || !align->TakesInRunRows()) {
    RunEdit(&command, step);
    return;
  }
  // The step taken back leaves the rows the alignment run wrote before it: the document is not as
  // it was before the Align, and the alert says what stayed.
  try {
    RunEdit(&command, step);
  } catch (const CException_AC& e) {
    if (e.GetMessage() != StorageMessageNumber(kMsgChangeNotMade)) throw;
    ThrowCException(e.GetError(), StorageMessageNumber(kMsgAlignmentNotFinished), e.GetDetail());
  }
}

TScroller* TSequenceDocument::GetScrollingView() {
  MSequenceEditor* editor = GetEditorView();
  return editor != nullptr ? editor->GetScrollingView() : nullptr;
}

bool TSequenceDocument::IsUniqueIDUsed(int32_t id) { return fTree && fTree->FindSequenceById(id) != nullptr; }

// ---- Files and titles ----

TFile* TSequenceDocument::MakeFileForCommand(CommandNumber command) {
  const int32_t kind = GetKind();
  if (kind == kDNASequenceDocument || kind == kPeptideSequenceDocument) {
    const bool dna = kind == kDNASequenceDocument;
    if (command == cNew) command = dna ? kNewDNACommand : kNewPeptideCommand;
    else if (command == cOpen) command = dna ? kOpenDNACommand : kOpenPeptideCommand;
    else if (command >= cSave && command <= cSaveCopy) command = dna ? kDNAFileCommand : kPeptideFileCommand;
  }
  return TViewDocument::MakeFileForCommand(command);
}

void TSequenceDocument::MakeTokenFile() {
  if (HasToken(fTokenFile)) return;
  const int32_t kind = GetKind();
  if (kind != kDNASequenceDocument && kind != kPeptideSequenceDocument) return;
  Str255 name = GetTitle();
  if (name.empty()) name = kind == kDNASequenceDocument ? kUntitledDNATokenName : kUntitledPeptideTokenName;
  // A title may hold what no file name can ('/'): the token takes a name fit for the folder.
  fTokenLock = CreateTokenFile(kind, SafeExportFileName(name, 62), fTokenFile);
}

void TSequenceDocument::KeepTokenFile() {
  if (HasToken(fTokenFile)) RemakeMissingTokenFile(GetKind(), fTokenFile, fTokenLock);
}

void TSequenceDocument::DeleteTokenFile() {
  if (!HasToken(fTokenFile)) return;
  fTokenLock.reset();
  ::DeleteTokenFile(fTokenFile);
  fTokenFile = FSSpec();
}

void TSequenceDocument::SetTitle(const Str255& title) {
  const Str255 oldTitle = GetTitle();
  TViewDocument::SetTitle(title);
  for (TWindow* window : GetWindows())
    if (window->GetTitle() == oldTitle) window->SetTitle(GetTitle());
  RenameTokenToTitle();
}

void TSequenceDocument::SaveAs(const FSSpec& target) {
  TViewDocument::SaveAs(target);
  RenameTokenToTitle();
}

void TSequenceDocument::RenameTokenToTitle() {
  if (!HasToken(fTokenFile)) return;
  KeepTokenFile();
  RenameTokenFile(fTokenFile, SafeExportFileName(GetTitle().substr(0, 255), 62));
}

void TSequenceDocument::Close(bool doNotAsk) {
  TViewDocument::Close(doNotAsk);
  DeleteTokenFile();
}

void TSequenceDocument::CloseWindows() {
  // A window closed while an event is dispatched is deleted only afterwards, when FreeData has
  // freed the sequences: the text pane lets go of its sequence now, while both are whole. What
  // was typed there was saved, or the user let it go: it is dropped, not written.
  if (MSequenceEditor* editor = GetEditorView()) editor->DropTextEditSequence();
  if (auto* view = dynamic_cast<TSequenceDocumentView*>(GetEditorView())) view->ViewClosed();
  TViewDocument::CloseWindows();
}

void TSequenceDocument::FreeData() {
  Require(fTree != nullptr);
  // The document closes or reverts: residues still typed in the text pane are dropped.
  if (MSequenceEditor* editor = GetEditorView()) {
    editor->DropTextEditSequence();
    editor->ForgetComputedRows();
  }
  fTree->RemoveAll();
  TViewDocument::FreeData();
}

// ---- Content ----

std::unique_ptr<TBlockStreamDocument::CContent> TSequenceDocument::NewContent() {
  auto content = std::make_unique<SequenceContent>();
  content->tree = std::make_unique<TSequenceTree>(GetKind(), &fHost);
  content->alignment = std::make_shared<TAlignmentInfo>();
  content->format = std::make_shared<TSequenceFormat>(GetKind());
  return content;
}

void TSequenceDocument::ExchangeContent(CContent& content) noexcept {
  auto& held = static_cast<SequenceContent&>(content);
  std::swap(fTree, held.tree);
  std::swap(fAlignment, held.alignment);
  std::swap(fFormat, held.format);
  std::swap(fLayout, held.layout);
  TViewDocument::ExchangeContent(content);
}

void TSequenceDocument::WriteDocumentData(CStream_AC& main) {
  MSequenceEditor* editor = GetEditorView();
  if (editor != nullptr) editor->CompletePendingWork();
  TViewDocument::WriteDocumentData(main);
  Require(fTree && fAlignment && fFormat);
  // The residues being typed in the text pane go into their sequence's stream before it is
  // written; the pane stays on its sequence.
  const std::set<uint16_t>& leftOut = StreamsLeftOut();
  if (leftOut.empty()) fTree->WriteWithTypedResidues(main);
  else fTree->WriteWithTypedResidues(main, [&](const TSequence& sequence) { return sequence.KeepsResiduesInAnyOf(leftOut); });
  WriteAlignmentInfo(*fAlignment, main);
  WriteSequenceFormat(*fFormat, main);
  for (int i = 0; i < 3; ++i) main.WriteLong(0);
  // The layout: the editor's as it is now; without an editor, the one read with the document (or
  // an empty one), so that the content is always whole.
  SequenceEditorLayout layout;
  if (editor != nullptr) editor->CaptureLayout(layout);
  else if (fLayout) layout = *fLayout;
  WriteSequenceEditorLayout(main, layout);
}

namespace {

// The content after the view document's fields, as WriteDocumentData writes it; files of the
// versions before the alignment settings or the layout record lack those (gStreamVersion is the
// file's). The layout is made when the file holds one.
void ReadSequenceContent(CStream_AC& main, TSequenceTree& tree, TAlignmentInfo& alignment, TSequenceFormat& format,
                         std::unique_ptr<SequenceEditorLayout>& layout) {
  const int32_t version = gStreamVersion;
  tree.ReadFrom(main);
  if (version > 0) ReadAlignmentInfo(alignment, main);
  ReadSequenceFormat(format, main);
  for (int i = 0; i < 3; ++i) main.ReadLong();
  if (version >= kFirstVersionWithLayoutRecord) {
    if (!layout) layout = std::make_unique<SequenceEditorLayout>();
    ReadSequenceEditorLayout(main, *layout);
  }
}

// Whether a file's document data reads whole as a sequence document of the kind. The kinds store
// the same fields but for a nucleotide's four more at the end of each sequence's record, so a
// document of sequences reads whole as its own kind only. One without sequences reads as either:
// its name says which, else the format's measuring letter, which a new document of each kind
// sets ('W' for peptides, 'A' for DNA).
bool ReadsAsSequenceDocument(CStream_AC& data, int32_t kind, DocumentKind named) {
  TSequenceTree tree(kind, nullptr);
  TAlignmentInfo alignment;
  TSequenceFormat format(kind);
  std::unique_ptr<SequenceEditorLayout> layout;
  ReadSequenceContent(data, tree, alignment, format, layout);
  const DocumentKind own = kind == kDNASequenceDocument ? DocumentKind::kDNA : DocumentKind::kPeptide;
  if (tree.GetCount() > 0) return true;
  if (named == DocumentKind::kDNA || named == DocumentKind::kPeptide) return named == own;
  return (format.measuringLetter == 'W') == (own == DocumentKind::kPeptide);
}

}  // namespace

std::optional<std::vector<std::string>> TSequenceDocument::PartsUsingStreams(const std::set<uint16_t>& streams) {
  std::vector<std::string> names;
  if (streams.empty()) return names;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if (fTree->SequenceAt(i)->KeepsResiduesInAnyOf(streams)) names.push_back(fTree->SequenceAt(i)->GetName());
  return names;
}

void TSequenceDocument::StoreWholeWhatMemoryHolds(const std::set<uint16_t>& streams) {
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if ((fTree->Flags(i) & kTreeTextPane) != 0 && fTree->SequenceAt(i)->KeepsResiduesInAnyOf(streams))
      fTree->SequenceAt(i)->StoreTextEditResiduesWhole();
  // The residues the other rows' windows hold (those the editor showed, read before the file was
  // spoiled) are the document's too: a row whose spoiled blocks they cover is whole again. As one
  // change, so that a disk refusing the working file leaves every row as it was, and the save is
  // refused.
  std::vector<TSequence*> rows;
  for (int32_t i = 1; i <= fTree->GetCount(); ++i)
    if ((fTree->Flags(i) & kTreeTextPane) == 0 && fTree->SequenceAt(i)->KeepsResiduesInAnyOf(streams))
      rows.push_back(fTree->SequenceAt(i));
  if (rows.empty()) return;
  Store().RunChange(
      [&] {
        for (TSequence* row : rows) row->StoreCachedResiduesWhole();
      },
      {}, StorageMessageNumber(kMsgSaveNotMade));
}

void TSequenceDocument::ReadDocumentData(CStream_AC& main) {
  TViewDocument::ReadDocumentData(main);
  Require(fTree && fAlignment && fFormat);
  ReadSequenceContent(main, *fTree, *fAlignment, *fFormat, fLayout);
  CheckResiduesOfRecords(*fTree);
  NameOnlyComputedRows(*fAlignment, *fTree);
}

void TSequenceDocument::RestoreWindowState() {
  TViewDocument::RestoreWindowState();
  if (fLayout)
    if (MSequenceEditor* editor = GetEditorView()) editor->ApplyLayout(*fLayout);
}

void TSequenceDocument::ReadWindowState(int32_t version, CStream_AC& stream) {
  TViewDocument::ReadWindowState(version, stream);
  auto layout = std::make_unique<SequenceEditorLayout>();
  if (int16_t(version) > kLastOldLayoutVersion) ReadSequenceEditorLayout(stream, *layout);
  else ReadOldSequenceEditorLayout(stream, *layout);
  MSequenceEditor* editor = GetEditorView();
  Require(editor != nullptr);
  editor->ApplyLayout(*layout);
  fLayout = std::move(layout);
}

// ---- Import and export ----

void TSequenceDocument::ImportFile(const FSSpec& file, int32_t formatCode) {
  Require(fTree != nullptr);
  // As a command that cannot be undone does, an import ends the command before it (the typing
  // in a row): Undo would otherwise take that back past the import.
  if (TApplication* application = GetApplication()) application->CommitLastCommand(this);
  MSequenceEditor* editor = GetEditorView();
  if (editor != nullptr) editor->SetTextEditSequence(0, false);
  const int32_t before = fTree->GetCount();
  // What was read before a failure stays, is shown and counts as a change.
  ScopeGuard finish([&] {
    if (fTree->GetCount() != before) Changed();
    if (MSequenceEditor* e = GetEditorView()) e->RelayoutPanes();
    TellDependents(kSequencesImportedChange, this);
  });
  fTree->ImportFile(file, formatCode);
}

void TSequenceDocument::ImportFiles(const std::vector<FSSpec>& files) {
  for (const FSSpec& file : files) {
    FInfo info;
    const OSType type = FSpGetFInfo(file, info) == noErr ? info.fdType : OSType(0);
    int32_t format = ClassifySequenceFile(type == 0 || type == kUnknownType ? OSType('TEXT') : type, file);
    if (format == kSeqFormatNone) format = kSeqFormatUnrecognised;
    try {
      ImportFile(file, format);
    } catch (const CException_AC& e) {
      // One file that cannot be read does not stop the others; it has been reported, or is now.
      if (e.GetError() != 0 && GetApplication() != nullptr) GetApplication()->ShowError(e.GetError(), e.GetMessage(), e.GetDetail());
      else if (e.GetError() != 0) throw;
    }
  }
}

Str255 TSequenceDocument::DefaultExportName(uint16_t filter) const {
  if (fTree->CountExportedEntries(filter) == 1) {
    for (int32_t i = 1; i <= fTree->GetCount(); ++i)
      if (TSequenceTree::IsExported(fTree->Flags(i), filter)) return fTree->SequenceAt(i)->GetName();
  }
  return StripFileExtension(GetTitle());
}

void TSequenceDocument::ExportSequences(CommandNumber command) {
  const uint16_t filter = command == kExportSelectedCommand ? kFilterShownAndSelected : 0;
  // The exporter lives until its dialog ends.
  new SequenceExporter(fTree.get(), filter, GetMainWindow(), DefaultExportName(filter).substr(0, 255));
}

void TSequenceDocument::EnableMenuCommands() {
  KeepTokenFile();
  TViewDocument::EnableMenuCommands();
  if (fTree && fTree->GetCount() >= 1) {
    Enable(kExportCommand, true);
    Enable(kExportSelectedCommand, fTree->CountExportedEntries(kFilterShownAndSelected) > 0);
    Enable(kExportAllCommand, true);
  }
}

bool TSequenceDocument::DoMenuCommand(CommandNumber command) {
  // Exports and prints read every row: the consensus columns waiting for a pause are made first.
  if (MSequenceEditor* editor = GetEditorView()) editor->CompletePendingWorkBeforeCommand();
  if (command == kExportSelectedCommand || command == kExportAllCommand) {
    ExportSequences(command);
    return true;
  }
  return TViewDocument::DoMenuCommand(command);
}

// ---- The document as the sequence services see it ----

bool TSequenceDocument::SequencesAdded() {
  MSequenceEditor* editor = GetEditorView();
  Changed();
  if (editor == nullptr) return false;
  if (fLayoutDeferrals > 0) fLayoutPending = true;
  else editor->RelayoutPanes();
  return true;
}

void TSequenceDocument::SequenceRefreshed(TSequence* sequence, int32_t reason, bool redrawRows, bool) {
  TellDependents(reason, this);
  MSequenceEditor* editor = GetEditorView();
  if (editor == nullptr) return;
  // The layout at the end redraws every row.
  if (fLayoutDeferrals > 0) {
    fLayoutPending = true;
    return;
  }
  editor->RelayoutPanes();
  if (redrawRows) editor->InvalidateSequence(fTree->IndexOf(sequence));
}

void TSequenceDocument::SetProgramWritesAwaitCommand(bool awaiting) {
  if (awaiting) {
    fBeforeProgramWrites.reset();
    fProgramWritesCounted = 0;
  }
  fProgramWritesAwaitCommand = awaiting;
}

void TSequenceDocument::RunProgramWrites(const std::function<void()>& writes) {
  if (!fProgramWritesAwaitCommand) {
    writes();
    return;
  }
  const ChangeMark before = GetChangeMark();
  // Counted even when the writes fail part-way: what they changed stays until the command.
  ScopeGuard counted([&] {
    if (!fBeforeProgramWrites) fBeforeProgramWrites = before;
    fProgramWritesCounted += GetChangeCount() - before.count;
  });
  writes();
}

void TSequenceDocument::Changed(ChangeID_AC change, void* changeData) {
  if (change == kAlignSequencesCommand && fBeforeProgramWrites) {
    CountCommandChange(-fProgramWritesCounted);
    RestoreChangeMark({GetChangeCount(), fBeforeProgramWrites->outsideHistory});
    fBeforeProgramWrites.reset();
    fProgramWritesCounted = 0;
  }
  TellDependents(change, changeData);
}

void TSequenceDocument::DeferLayout(bool defer) {
  if (defer) {
    ++fLayoutDeferrals;
    if (fTree) fTree->KeepIdsWhole(true);
    return;
  }
  if (fLayoutDeferrals == 0) return;
  if (fTree) fTree->KeepIdsWhole(false);
  if (--fLayoutDeferrals > 0 || !fLayoutPending) return;
  fLayoutPending = false;
  if (MSequenceEditor* editor = GetEditorView()) editor->RelayoutPanes();
}

void TSequenceDocument::RevealSequence(int32_t sequenceId) {
  MSequenceEditor* editor = GetEditorView();
  if (editor == nullptr) return;
  if (sequenceId == 0) {
    editor->SetTextEditSequence(0, true);
    editor->SelectAllSequences(true);
    return;
  }
  TSequence* sequence = fTree->FindSequenceById(sequenceId);
  if (sequence == nullptr) return;
  const int32_t index = fTree->IndexOf(sequence);
  editor->SetTextEditSequence(0, true);
  editor->ClearSelection(true);
  editor->SetSequenceSelected(index, true, true);
  editor->RevealSequence(index);
}

// ---- Registration ----

void RegisterSequenceDocumentMakers() {
  RegisterDocumentMaker(DocumentKind::kDNA, [](TFile* file) -> TViewDocument* {
    return new TSequenceDocument(file, kDNASequenceDocument);
  });
  RegisterDocumentMaker(DocumentKind::kPeptide, [](TFile* file) -> TViewDocument* {
    return new TSequenceDocument(file, kPeptideSequenceDocument);
  });
  RegisterDocumentRecognizer(DocumentKind::kDNA, [](CStream_AC& data, DocumentKind named) {
    return ReadsAsSequenceDocument(data, kDNASequenceDocument, named);
  });
  RegisterDocumentRecognizer(DocumentKind::kPeptide, [](CStream_AC& data, DocumentKind named) {
    return ReadsAsSequenceDocument(data, kPeptideSequenceDocument, named);
  });
}
