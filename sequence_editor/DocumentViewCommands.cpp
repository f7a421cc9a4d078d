// The commands of a sequence document's editor beyond the panes and the computed rows: the
// outline (7201-7204), reverse-complement and translation (7303-7305), removing gaps (7502,
// 7503), a new empty sequence (11002), inserting unspecified or random residues (11003, 11004),
// the Info windows (11001), the option to confirm residue-changing commands (11011); the
// program-wide list of open sequence document views, front first; and what a view does when its
// window closes. Indent, Outdent and New Sequence are undoable commands (SequenceEditCommands.h).
#include <algorithm>
#include <limits>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "app/StorageErrors.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisServer.h"
#include "analysis/InputArgs.h"
#include "analysis/OutputArgs.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceStream.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignCommand.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/SequenceSearch.h"
#include "sequence_editor/TypingMonitor.h"
#include "sequence_editor/SidePanes.h"
#include "tables/SequenceTranslation.h"

namespace {

enum : CommandNumber {
  kExpandAllCommand = 7203,
  kCollapseAllCommand = 7204,
  kManipulateMenu = 7300,
  kTranslateCommand = 7304,
  kBackTranslateCommand = 7305,
  kAlignMenu = 7500,
  kInfoCommand = 11001,
  kGoToPositionCommand = 11005,
  kConfirmChangesCommand = 11011,
};

// String list 11011: the confirmation texts; 11008: information; 11007 the dialogs' texts.
constexpr ResID kConfirmStrings = 11011;
constexpr ResID kInformationStrings = 11008;
constexpr ResID kConfirmAlert = 1001;
constexpr ResID kMessageAlert = 1002;
constexpr ResID kYesNoAlert = 1005;
constexpr ResID kNameDialog = 1103;
constexpr ResID kCountDialog = 1105;
constexpr ResID kSequenceNameStrings = 1007;
enum : int16_t {
  kCountTextDNA = 11,
  kNewSequenceText = 12,
  kRandomTitle = 28,
  kGoToTitle = 29,
  kUnknownItemDNA = 15,
  kUnknownItemPeptide = 16,
  kGoToTextDNA = 17,
  kCountTextPeptide = 18,
  kGoToTextPeptide = 19,
  kAligningItem = 60,
};

std::vector<TSequenceDocumentView*>& OpenViews() {
  static std::vector<TSequenceDocumentView*> views;
  return views;
}

bool gConfirmSequenceChanges = false;

// Whether a failure of Align that left the document's sequences as they were is told as the
// alignment not made: a failure of the file system (the disk refused a write to a scratch file of
// the run, or to the document, which took the rows back whole). A failure with words of its own
// keeps them.
bool IsAlignmentNotMade(const CException_AC& failure) {
  return !failure.IsSilent() &&
         (failure.GetMessage() == 0 || failure.GetMessage() == StorageMessageNumber(kMsgChangeNotMade));
}

CException_AC AlignmentNotMade(const CException_AC& failure, const TDocument& document) {
  return CException_AC(failure.GetError(), StorageMessageNumber(kMsgAlignmentNotMade), MacRomanToUTF8(document.GetTitle()));
}

// A modal dialog of a view resource, closed when it goes.
struct Dialog {
  TWindow* window;
  explicit Dialog(ResID id) : window(NewTemplateWindow(id, nullptr)) { Require(window != nullptr); }
  ~Dialog() { window->Close(); }
  template <class T>
  T* Find(IDType id) const {
    return RequireCast<T>(window->FindSubView(id));
  }
};

// Rule B: more than one entry that is neither a computed row nor locked.
bool HasSeveralEditable(const TSequenceTree& tree) {
  int32_t n = 0;
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if ((tree.Flags(i) & (kTreeComputed | kTreeLocked)) == 0) ++n;
  return n > 1;
}

// Rule A: the front document of the kind has a marked sequence, whole or with residues.
bool HasMarkedSequences(int32_t kind) {
  std::unique_ptr<TSequenceReferenceList> references;
  try {
    references.reset(ReferencesToFrontDocumentSequences(kind));
  } catch (const CException_AC& e) {
    if (e.IsSilent()) throw;
    // A marked row whose residues cannot be read (another program cut its file short or wrote
    // into it) is still marked: the command that reads it tells why it cannot. Failing here would
    // refuse every command as the menus are set up, Save As and Revert among them.
    return true;
  }
  if (!references) return false;
  for (int32_t i = 1; i <= references->GetCount(); ++i) {
    TSequenceReference* r = references->ReferenceAt(i);
    if (r->IsWholeRange() || r->GetRangeEnd() > r->GetRangeStart()) return true;
  }
  return false;
}

// The text selection of the row typed in while the keys go to it (Remove Selected Gaps then works
// on its selected residues); false otherwise.
bool KeysInTypedRow(TSequenceDocumentView& view, SavedTextSelection& text) {
  return view.GetTextPane() != nullptr && view.GetTextPane()->IsTarget() && view.SaveTextSelection(text);
}

// Whether the tree holds no sequence of the user's (computed rows aside).
bool HoldsNoSequence(const TSequenceTree& tree) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if ((tree.Flags(i) & kTreeComputed) == 0) return false;
  return true;
}

// Whether the view's document is one that was never saved and holds no sequence: closing it
// loses nothing.
bool IsEmptyUnsavedDocument(TSequenceDocumentView& view) {
  auto* document = dynamic_cast<TFileBasedDocument*>(view.GetDocument());
  return document != nullptr && !document->HasFileLocation() && view.GetTree() != nullptr &&
         HoldsNoSequence(*view.GetTree());
}

// Closes the new document a multiple alignment made for its rows once the run failed before it
// wrote any. Posted, so that it is done after the run has told all who depend on it: the
// document owns the run and goes with it.
class TCloseUnfilledAlignmentDocument : public TCommand {
 public:
  explicit TCloseUnfilledAlignmentDocument(TSequenceDocumentView* view) : TCommand(0, view), fView(view) {}
  void Perform() override {
    TCommand::Perform();
    if (IsEmptyUnsavedDocument(*fView)) fView->GetDocument()->Close(true);
  }

 private:
  TSequenceDocumentView* fView;
};

}  // namespace

// ---- Confirmation ----

bool ConfirmSequenceChanges() { return gConfirmSequenceChanges; }
void SetConfirmSequenceChanges(bool on) { gConfirmSequenceChanges = on; }

bool AskConfirmSequenceChanges() {
  ParamText(GetIndString(kConfirmStrings, 1));
  return Alert(kYesNoAlert) == 1;
}

bool IsConfirmedCommand(CommandNumber command) {
  const int32_t menu = command / 100;  // the text-format menus' commands are numbered by menu
  return command == 9501 || menu == 93 || menu == 95;
}

bool ChangesSelectedResidues(CommandNumber command) {
  return command == kReverseComplementCommand || command == kRemoveSelectedGapsCommand ||
         command == kUnknownResiduesCommand || command == kRandomResiduesCommand;
}

bool AskConfirmChange(int16_t item) {
  ParamText(GetIndString(kConfirmStrings, item));
  return Alert(kConfirmAlert) == 1;
}

// ---- The list of open views ----

const std::vector<TSequenceDocumentView*>& OpenSequenceDocumentViews() { return OpenViews(); }

void TSequenceDocumentView::BecomeCurrentSequenceView() {
  auto& views = OpenViews();
  if (views.empty() || views.front() != this) {
    views.erase(std::remove(views.begin(), views.end(), this), views.end());
    views.insert(views.begin(), this);
  }
  // Find and the typing monitor work on the front document.
  if (TSequenceSearcher* searcher = GetSequenceSearcher(); searcher != nullptr && searcher->GetTarget() != this)
    searcher->SetTargetView(this);
  if (TSequenceMonitor* monitor = GetSequenceMonitor(); monitor != nullptr && GetTextPane() != nullptr) monitor->SetEditor(this);
}

void TSequenceDocumentView::ViewClosed() {
  auto& views = OpenViews();
  const bool wasFront = !views.empty() && views.front() == this;
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  TSequenceDocumentView* next = views.empty() ? nullptr : views.front();
  TSequenceSearcher* searcher = GetSequenceSearcher();
  if (searcher != nullptr && (wasFront || searcher->GetTarget() == this)) searcher->SetTargetView(next);
  TSequenceMonitor* monitor = GetSequenceMonitor();
  if (monitor != nullptr && monitor->GetEditor() == this) monitor->SetEditor(next != nullptr && next->GetTextPane() != nullptr ? next : nullptr);
  // Notices of an alignment still running (the settings' run or the run that posted its results
  // here) and of open Info windows must not reach a view whose window is gone.
  RemoveFromAllNotifiers();
}

// ---- Menus ----

bool TSequenceDocumentView::HasResidueSelection() const {
  const ResidueSelection selection = GetResidueSelection();
  return selection.kind != 0;
}

bool TSequenceDocumentView::HasEditableMarkedSequence() const {
  const TSequenceTree& tree = *GetTree();
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if ((tree.Flags(i) & 0x0080) != 0 && IsSequenceEditable(i)) return true;
  return false;
}

void TSequenceDocumentView::EnableSequenceCommands() {
  TSequenceTree* tree = GetTree();
  if (tree == nullptr) return;
  const bool textMode = GetTextEditIndex() != 0;
  const bool selected = tree->GetCount() > 0 && HasSelectedSequence();
  // Residues marked by a block or column range count as a selection too: they are what the
  // sequence references of the manipulation commands name when no sequence is selected.
  const bool residues = HasResidueSelection();
  const bool editable = CanEditSelection() || (residues && HasEditableMarkedSequence());
  const int32_t kind = tree->GetKind();
  Enable(kInfoCommand, selected || textMode);
  Enable(kRandomResiduesCommand, selected || textMode || residues);
  Enable(kUnknownResiduesCommand, selected || textMode || residues);
  SetMenuCommandText(kUnknownResiduesCommand,
                     GetIndString(kEditorStrings, kind == 2 ? kUnknownItemPeptide : kUnknownItemDNA));
  Enable(kNewSequenceCommand, true);
  Enable(kGoToPositionCommand, textMode);
  EnableCheck(kConfirmChangesCommand, true, gConfirmSequenceChanges);
  for (CommandNumber c : {kIndentCommand, kOutdentCommand}) Enable(c, selected);
  for (CommandNumber c : {kExpandAllCommand, kCollapseAllCommand}) Enable(c, tree->GetCount() > 0);
  const bool marked = (kind == 1 || kind == 2) && HasMarkedSequences(kind);
  Enable(kManipulateMenu, marked);
  Enable(kReverseComplementCommand, marked && kind == 1 && editable);
  Enable(kTranslateCommand, marked && kind == 1);
  Enable(kBackTranslateCommand, marked && kind == 2);
  Enable(kAlignMenu, editable || HasSeveralEditable(*tree));
  Enable(kAlignSequencesCommand, HasSeveralEditable(*tree));
  Enable(kRemoveAllGapsCommand, HasSeveralEditable(*tree));
  Enable(kRemoveSelectedGapsCommand, editable);
}

bool TSequenceDocumentView::ConfirmCommand(CommandNumber command) {
  if (!gConfirmSequenceChanges) return true;
  // The question names what the command changes: the residues selected in the row typed in, its
  // insertion point, or the selected sequences.
  SavedTextSelection text;
  const bool textMode = SaveTextSelection(text);
  const bool residues = textMode && text.start != text.end;
  switch (command) {
    case kReverseComplementCommand: return AskConfirmChange(textMode ? 3 : 4);
    case kRemoveAllGapsCommand: return AskConfirmChange(13);
    case kRemoveSelectedGapsCommand: return AskConfirmChange(KeysInTypedRow(*this, text) ? 11 : 12);
    case kUnknownResiduesCommand: return AskConfirmChange(!textMode ? 10 : residues ? 9 : 8);
    case kRandomResiduesCommand: return AskConfirmChange(!textMode ? 7 : residues ? 6 : 5);
    default: return !IsConfirmedCommand(command) || AskConfirmChange(2);
  }
}

bool TSequenceDocumentView::HandleSequenceCommand(CommandNumber command, bool& handled) {
  TSequenceTree* tree = GetTree();
  Require(tree != nullptr && GetFormat() != nullptr);
  handled = true;
  if (!ConfirmCommand(command)) return true;  // not confirmed: nothing changes
  switch (command) {
    case kIndentCommand:
    case kOutdentCommand:
      PostCommand(new TSequenceOutlineCommand(command, this));
      return true;
    case kExpandAllCommand: ExpandAll(true); return true;
    case kCollapseAllCommand: CollapseAll(true); return true;
    case kReverseComplementCommand: {
      auto* reverse = new TSequenceManipulateCommand(this);
      PostCommand(reverse);
      return true;
    }
    case kTranslateCommand:
    case kBackTranslateCommand: {
      if (GetScoreSequence() != nullptr) {
        const int32_t index = tree->IndexOf(GetScoreSequence());
        if (index != 0 && IsSequenceSelected(index)) {
          ParamText(GetIndString(kInformationStrings, 1));
          Alert(kMessageAlert);
        }
      }
      TranslateWithSavedTable(tree->GetKind(), ReferencesToFrontDocumentSequences(tree->GetKind()));
      return true;
    }
    case kRemoveAllGapsCommand:
    case kRemoveSelectedGapsCommand:
      RemoveGaps(command);
      return true;
    case kAlignSequencesCommand: AlignSequences(); return true;
    case kInfoCommand: ShowInfo(); return true;
    case kNewSequenceCommand: NewSequence(); return true;
    case kUnknownResiduesCommand:
    case kRandomResiduesCommand: {
      int32_t count = 1;
      if (!AskResidueCount(command, count) || count == 0) return true;
      if (command == kRandomResiduesCommand) PostCommand(new TRandomSequenceCommand(this, count));
      else PostCommand(new TAmbiguousSequenceCommand(this, count));
      return true;
    }
    case kConfirmChangesCommand:
      gConfirmSequenceChanges = AskConfirmSequenceChanges();
      return true;
    case kGoToPositionCommand: GoToPosition(); return true;
    default:
      handled = false;
      return false;
  }
}

void TSequenceDocumentView::RemoveGaps(CommandNumber command) {
  TSequenceTree& tree = *GetTree();
  std::vector<GapRemovalTarget> targets;
  SavedTextSelection text;
  if (command == kRemoveSelectedGapsCommand && KeysInTypedRow(*this, text)) {
    // While the keys go to the row typed in, only its selected residues lose their gaps (a
    // selection through the origin of a circular sequence is never changed as one).
    if (text.start < text.end) targets.push_back({tree.SequenceAt(text.treeIndex), text.start, text.end});
  } else {
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      if (IsComputedRow(i)) continue;
      if (command == kRemoveSelectedGapsCommand &&
          !(TreeFilterMatches(tree.Flags(i), kFilterShownAndSelected) && IsSequenceEditable(i)))
        continue;
      targets.push_back({tree.SequenceAt(i), 0, std::numeric_limits<int32_t>::max()});
    }
  }
  PostCommand(new TRemoveGapsCommand(this, command, std::move(targets)));
}

void TSequenceDocumentView::AlignSequences() {
  SetTextEditSequence(0, true);
  TAlignmentInfo* settings = GetAlignmentInfo();
  TSequenceTree& tree = *GetTree();
  Require(settings != nullptr);
  auto* run = dynamic_cast<TAnalysis*>(settings->GetAlignmentRun());
  if (run == nullptr) {
    std::unique_ptr<TAnalysis> made = TAnalysis::NewWithDefaults(tree.GetKind() == kSequenceKindNucleotide ? 52 : 53);
    run = made.get();
    settings->SetAlignmentRun(std::move(made));
  }
  Require(run->GetOutputArgs() != nullptr);
  // The rows go back into this document's sequences.
  run->GetOutputArgs()->ClearNewName();
  run->AddDependent(this);
  auto* document = dynamic_cast<MSequenceDocument*>(GetDocument());
  Require(document != nullptr);
  std::unique_ptr<TSequenceReferenceList> references(ReferencesForFile(document->GetTokenFileSpec(), 0xC020, 0));
  // A run made while nothing was selected has no input yet.
  if (run->GetInputArgs() == nullptr) run->SetInputArgs(std::make_unique<TInputArgs>(references.get(), int32_t(tree.GetKind())));
  else run->GetInputArgs()->ReplaceSpecifiers(references.get());
  // A failure of the run is told by this view (DoUpdate), naming the document it aligns.
  run->SetFailureShownByDependent(true);
  // What Undo puts back: taken now, before the run can write anything.
  fBeforeAlignment = TakeAlignmentSnapshot(*this);
  AwaitAlignmentCommand(true);
  auto notStarted = [this] {
    fBeforeAlignment.reset();
    AwaitAlignmentCommand(false);
  };
  bool started = false;
  try {
    started = gAnalysisServer != nullptr && gAnalysisServer->RunWithOnePanel(*run);
  } catch (const CException_AC& failure) {
    // The run failed to start (the disk refused its scratch files): it wrote nothing.
    notStarted();
    if (IsAlignmentNotMade(failure)) throw AlignmentNotMade(failure, *GetDocument());
    throw;
  } catch (...) {
    notStarted();
    throw;
  }
  if (!started) {
    notStarted();
    return;
  }
  // The run writes the rows outside any command, and the command that undoes it comes when the
  // run has ended: until then Undo would take back the typing before it, which the undone
  // alignment would then put back.
  EndCommandHistory();
}

void TSequenceDocumentView::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  TAlignmentInfo* settings = GetAlignmentInfo();
  auto* run = dynamic_cast<TAnalysis*>(changedObject);
  TNameHeaderView* header = GetNameHeader();
  auto showProgress = [&] {
    if (header != nullptr)
      header->SetTitle(GetIndString(kEditorStrings, kAligningItem) + std::to_string(run->GetPercentDone()), IsPaneShown(header));
  };
  auto clearTitle = [&] {
    if (header != nullptr) header->SetTitle({}, IsPaneShown(header));
  };
  switch (settings != nullptr && GetTree() != nullptr ? change : 0) {
    case kResultsPosted:
      Require(run != nullptr);
      // The settings keep the run, stored with them, and own it. A run that writes into a new
      // document has no results view to own it: the new document takes it (the one before goes),
      // so that it is freed with the document and Align there runs it again.
      if (settings->GetAlignmentRun() != run) settings->SetAlignmentRun(std::unique_ptr<TObject>(run));
      LockRealSequences(true, true);
      showProgress();
      break;
    case kRunProgress:
      if (run != nullptr && run->GetPercentDone() > 0) showProgress();
      break;
    case kRunDestroyed:
      // Someone else disposed of the kept run (the panel that started it dumped its runs): the
      // settings forget it, and the rows it had locked are free again.
      if (changedObject != nullptr && settings->GetAlignmentRun() == dynamic_cast<TObject*>(changedObject)) {
        settings->ForgetAlignmentRun(settings->GetAlignmentRun());
        fBeforeAlignment.reset();
        AwaitAlignmentCommand(false);
        LockRealSequences(false, true);
        clearTitle();
        MarkMenusNeedSetup();
      }
      break;
    case kRunFailedChange:
      if (run != nullptr && run->GetState() == kRunFailed) {
        LockRealSequences(false, true);
        clearTitle();
        if (const CException_AC* failure = run->GetFailure(); failure != nullptr && !run->WasCancelled()) {
          // The failure is told as what it left of the document: rows the run did not write (the
          // document took them back whole when the disk refused them) leave it as it was.
          const bool asTheyWere = fBeforeAlignment != nullptr && !AlignmentSnapshotChanged(*this, *fBeforeAlignment);
          TDispatcher* dispatcher = TDispatcher::Get();
          if (asTheyWere && IsAlignmentNotMade(*failure) && dispatcher != nullptr)
            dispatcher->ReportFailure(AlignmentNotMade(*failure, *GetDocument()));
          else if (!failure->IsSilent())
            ShowRunFailure(*failure);
        }
        // A run that failed while writing leaves what it wrote: Undo still puts it back.
        OfferAlignmentUndo();
        // A new document made for the rows that received none is closed: an empty untitled
        // window left behind would only be in the way.
        if (IsEmptyUnsavedDocument(*this)) PostCommand(new TCloseUnfilledAlignmentDocument(this));
      }
      break;
    case kRunEnded: {
      // The aligned residues come back in the DNA alphabet: RNA sequences take theirs again.
      TSequenceTree& tree = *GetTree();
      if (tree.GetKind() == kSequenceKindNucleotide)
        for (int32_t i = 1; i <= tree.GetCount(); ++i)
          if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(tree.SequenceAt(i)); nucleotide != nullptr && nucleotide->IsRNA())
            nucleotide->ApplyNucleicType();
      clearTitle();
      LockRealSequences(false, true);
      OfferAlignmentUndo();
      MarkMenusNeedSetup();
      break;
    }
    default:
      break;
  }
  TSequenceEditorView::DoUpdate(change, changedObject, changeData);
}

void TSequenceDocumentView::OfferAlignmentUndo() {
  std::shared_ptr<AlignmentSnapshot> before = std::move(fBeforeAlignment);
  fBeforeAlignment.reset();
  AwaitAlignmentCommand(false);
  if (before == nullptr || !AlignmentSnapshotChanged(*this, *before)) return;
  auto copy = std::make_unique<AlignmentSnapshot>(*before);
  PostCommand(new TAlignSequencesCommand(this, std::move(copy), TakeAlignmentSnapshot(*this)));
}

void TSequenceDocumentView::AwaitAlignmentCommand(bool awaiting) {
  if (auto* document = dynamic_cast<TSequenceDocument*>(GetDocument())) document->SetProgramWritesAwaitCommand(awaiting);
}

bool TSequenceDocumentView::AskResidueCount(CommandNumber command, int32_t& count) {
  Dialog dialog(kCountDialog);
  const bool peptide = GetTree()->GetKind() == 2;
  dialog.Find<TStaticText>('text')->SetText(GetIndString(kEditorStrings, peptide ? kCountTextPeptide : kCountTextDNA), false);
  // The title names the command: unspecified bases or residues, or random residues.
  const int16_t title = command == kRandomResiduesCommand ? int16_t(kRandomTitle) : peptide ? int16_t(kUnknownItemPeptide) : int16_t(kUnknownItemDNA);
  Str255 text = GetIndString(kEditorStrings, title);
  if (!text.empty() && static_cast<unsigned char>(text.back()) == 0xC9) text.pop_back();  // the menu's ellipsis
  dialog.window->SetTitle(text);
  dialog.Find<TNumberText>('bmun')->SetValue(count, false);
  if (PoseModally(dialog.window) == kCancelItem) return false;
  count = dialog.Find<TNumberText>('bmun')->GetValue();
  return true;
}

void TSequenceDocumentView::GoToPosition() {
  SavedTextSelection saved;
  if (!SaveTextSelection(saved) || saved.treeIndex == 0) return;
  TSequence* sequence = GetTree()->SequenceAt(saved.treeIndex);
  Require(sequence != nullptr);
  const int32_t rawLength = sequence->GetLength(0);
  // The numbers of the first and last residues, gaps left out: the last residue's number is the
  // one before the number the end of the sequence would have.
  const int32_t first = sequence->GetFirstNumber();
  const int32_t residues = PositionToIndex(first, sequence->IndexToNumber(rawLength), 0);
  if (residues <= 0) {
    SysBeep(4);
    return;
  }
  Dialog dialog(kCountDialog);
  const bool peptide = GetTree()->GetKind() == 2;
  dialog.Find<TStaticText>('text')->SetText(GetIndString(kEditorStrings, peptide ? kGoToTextPeptide : kGoToTextDNA), false);
  Str255 title = GetIndString(kEditorStrings, kGoToTitle);
  dialog.window->SetTitle(title);
  auto* field = dialog.Find<TNumberText>('bmun');
  field->SetMinimum(IndexToPosition(first, 0, 0));
  field->SetMaximum(IndexToPosition(first, residues - 1, 0));
  field->SetValue(sequence->IndexToNumber(std::clamp(saved.start, 0, rawLength)), false);
  if (PoseModally(dialog.window) == kCancelItem) return;
  const int32_t number = std::clamp(field->GetValue(), field->GetMinimum(), field->GetMaximum());
  const int32_t index = std::clamp(sequence->NumberToIndex(number), 0, std::max(rawLength - 1, 0));
  RestoreTextSelection(SavedTextSelection{saved.treeIndex, index, index + 1}, true);
  Require(FindSubView('sequ') != nullptr);
  RevealSelection(true);
}

bool TSequenceDocumentView::AskNewSequenceName(Str255& name) {
  Dialog dialog(kNameDialog);
  dialog.Find<TStaticText>('text')->SetText(GetIndString(kEditorStrings, kNewSequenceText), false);
  if (name.empty()) name = GetIndString(kSequenceNameStrings, 1);
  dialog.Find<TEditText>('name')->SetText(name, false);
  if (PoseModally(dialog.window) == kCancelItem) return false;
  name = dialog.Find<TEditText>('name')->GetText().substr(0, 63);
  return true;
}

void TSequenceDocumentView::NewSequence() {
  Str255 name;
  if (!AskNewSequenceName(name)) return;
  PostCommand(new TNewSequenceCommand(this, name));
}
