/*
 * Fills the panes and the window that show a sequence's information, and carries edits from the
 * panes' controls back to the sequence. Showing copies the model into the controls; applying reads
 * the controls first, runs the inherited edits and then stores the values that differ. The first
 * number passes one check, shared by applying and refusing, so an entry that applying skips is the
 * one that refusing reports. Controls are looked up by id at each use, and a missing one is passed
 * over.
 */
#include "sequence/SequenceInfoView.h"

#include "platform/core/Dates.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceSpecifier.h"
#include "ui/RequiredTextFields.h"

namespace {

// The refusal of a first number of 0 (beside the number fields' validation codes), and its
// message in the field messages.
constexpr int32_t kPositionZero = 100;
constexpr int16_t kPositionZeroText = 19;

template <class T>
T* Control(const TView* pane, IDType id) {
  // A missing view and one of another class both come out as null, which the callers test for.
  return dynamic_cast<T*>(const_cast<TView*>(pane)->FindSubView(id));
}

// The chosen radio of a cluster; false when there is no cluster or no radio is on.
bool ChosenItem(const TView* pane, IDType cluster, IDType& chosen) {
  auto* c = Control<TCluster>(pane, cluster);
  if (c == nullptr) return false;
  chosen = c->GetSelectedId();
  return chosen != kNoIdentifier;
}

void Choose(const TView* pane, IDType cluster, IDType item, bool redraw) {
  // The radio already on is left alone, so showing an unchanged model again does not redraw the
  // cluster.
  if (auto* c = Control<TCluster>(pane, cluster); c != nullptr && c->GetSelectedId() != item)
    c->SelectById(item, redraw);
}

void SetStaticText(const TView* view, IDType id, const std::string& text, bool redraw) {
  if (auto* field = Control<TStaticText>(view, id); field != nullptr && field->GetText() != text)
    field->SetText(text, redraw);
}

// The residue count the Info windows show: ungapped.
int32_t ResidueCount(const TSequence& sequence) { return sequence.GetLength(kLockAnalysisT); }

// "14 December 2026, 13:26".
std::string LongDateAndTime(uint32_t secs) { return DateText(secs, true) + ", " + TimeText(secs, false); }

void FillSpecifiedSequenceWindow(TWindow& window, TSequenceSpecifier& specifier, TSequence& sequence) {
  const Str255 name = sequence.GetName();
  window.SetTitle(name + " Info");
  SetStaticText(&window, 'name', name, false);
  Str255 path;
  specifier.GetFullPath(path);
  SetStaticText(&window, 'path', path, false);
  Str255 kind;
  sequence.GetTypeName(kind);
  SetStaticText(&window, 'desc', kind, false);
  uint32_t created = 0, modified = 0;
  // Without an information record created stays 0, and the creation text is then made from that 0.
  if (TSequenceInfo* info = sequence.GetInfo()) info->GetDates(created, modified);
  SetStaticText(&window, 'crea', LongDateAndTime(created), false);
  SetStaticText(&window, 'modi', LongDateAndTime(sequence.GetModificationDate()), false);
  SetStaticText(&window, 'leng', NumToString(ResidueCount(sequence)), false);
  TSequenceInfo* info = sequence.GetInfo();
  TView* commentView = window.FindSubView('comm');
  if (info != nullptr && info->HasComment() && commentView != nullptr) {
    if (std::unique_ptr<MCommentPane> pane = MakeCommentPane(commentView, info)) {
      pane->ReadStyledTextFromHandle(info->GetComment());
      // The flag is cleared so that the text just filled in does not count as an edit.
      pane->SetModified(false);
    }
  }
  // The window shows a copy of what the sequence holds: nothing typed there could be kept.
  if (auto* text = dynamic_cast<TTEView*>(commentView)) text->fEditable = false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TSequenceInfoView

TSequence* TSequenceInfoView::GetSequence() const {
  // Null has two sources: a model of another class, or a record whose owner is not a sequence.
  auto* info = dynamic_cast<TSequenceInfo*>(GetInfo());
  return info != nullptr ? info->GetSequence() : nullptr;
}

void TSequenceInfoView::ShowAll(bool redraw) {
  TInfoView::ShowAll(redraw);
  TSequence* sequence = GetSequence();
  // The general fields are already shown at this point; without a sequence the three fields below
  // keep their text.
  if (sequence == nullptr) return;
  SetStaticText(this, 'leng', NumToString(ResidueCount(*sequence)), redraw);
  if (auto* field = Control<TNumberText>(this, 'star')) {
    const std::string number = NumToString(sequence->GetFirstNumber());
    // This replaces an entry the user has typed but not yet applied, so edits must be read before
    // anything shows the model again.
    if (field->GetText() != number) field->SetText(number, redraw);
  }
  const int32_t ambiguous = sequence->GetAmbiguityCount();
  SetStaticText(this, 'ambi', ambiguous == -1 ? std::string("-") : NumToString(ambiguous), redraw);
}

// The tests run from the text to the value, and GetValue is read only after the entry has passed
// validation. With limits that take in both numbers, "0" validates and then gives kPositionZero
// (100), while "7" gives 0 and can be applied.
int32_t TSequenceInfoView::FirstNumberRefusal() {
  auto* field = Control<TNumberText>(this, 'star');
  if (field == nullptr) return 0;
  if (field->GetText().empty()) return kEmptyField;
  if (const int32_t code = field->Validate(); code != 0) return code;
  return field->GetValue() == 0 ? kPositionZero : 0;
}

bool TSequenceInfoView::EditedFirstNumber(int32_t& number) {
  // An entry that cannot be applied stays in the field for correction; the stored number holds.
  if (FirstNumberRefusal() != 0) return false;
  auto* field = Control<TNumberText>(this, 'star');
  // The check answers 0 for a missing field too, so a 0 from it does not prove that there is a
  // field to read.
  if (field == nullptr) return false;
  number = field->GetValue();
  return true;
}

bool TSequenceInfoView::RefusesEdits() {
  const int32_t code = FirstNumberRefusal();
  if (code == 0) return false;
  auto* field = Control<TNumberText>(this, 'star');
  if (code != kPositionZero) {
    ReportRefusedWholeNumber(*field, code);
    return true;
  }
  // No range leaves 0 out, so the number fields' messages cannot say it: the entry is kept,
  // selected, with the keyboard, as theirs are.
  field->BecomeTarget();
  field->SelectAll(true);
  // Only the first of the four parameters is filled, with the name of the field.
  const Str255 params[4] = {FieldSubject(*field), {}, {}, {}};
  ShowFieldMessage(SubstituteParams(GetIndString(kFieldMessagesList, kPositionZeroText), params));
  return true;
}

bool TSequenceInfoView::ApplyEdits(bool& sizesChanged) {
  // Read before anything is applied: a change to the sequence shows the model again.
  int32_t number = 0;
  const bool numberGiven = EditedFirstNumber(number);
  // The result starts from the inherited answer and is only ever raised to true below, so an edit
  // of the general fields alone still counts as applied.
  bool applied = TInfoView::ApplyEdits(sizesChanged);
  TSequence* sequence = GetSequence();
  if (sequence == nullptr) return applied;
  // With 12 stored, a 12 in the field changes nothing and marks nothing; a 15 is stored, marked
  // and reported as applied.
  if (numberGiven && number != sequence->GetFirstNumber()) {
    sequence->SetFirstNumber(number);
    // The number is stored before the change is announced, so whatever shows the model in answer
    // reads the new value.
    sequence->MarkChanged(0);
    applied = true;
  }
  return applied;
}

TEventHandler* TSequenceInfoView::Clone() {
  // The class has no data members of its own, so there is nothing to copy beyond CopyInto; a
  // member added later must be copied here too.
  auto* copy = new TSequenceInfoView;
  CopyInto(*copy);
  return copy;
}

// ---------------------------------------------------------------------------------------------
// TNucleotideInfoView

TNucleotideSequence* TNucleotideInfoView::GetNucleotideSequence() const {
  // Null when the sequence is of another class; showing and applying then stop after the inherited
  // work.
  return dynamic_cast<TNucleotideSequence*>(GetSequence());
}

void TNucleotideInfoView::ShowAll(bool redraw) {
  TSequenceInfoView::ShowAll(redraw);
  TNucleotideSequence* sequence = GetNucleotideSequence();
  if (sequence == nullptr) return;
  Choose(this, 'type', sequence->GetNucleicType() == kNucleicDNA ? 'dna ' : 'rna ', redraw);
  Choose(this, 'form', sequence->IsCircular() ? 'circ' : 'line', redraw);
}

bool TNucleotideInfoView::ApplyEdits(bool& sizesChanged) {
  // The choices are read first: applying the number or the type shows the model again, which
  // would put the clusters back before they were read.
  IDType type = kNoIdentifier, form = kNoIdentifier;
  const bool typeChosen = ChosenItem(this, 'type', type);
  const bool formChosen = ChosenItem(this, 'form', form);
  bool applied = TSequenceInfoView::ApplyEdits(sizesChanged);
  TNucleotideSequence* sequence = GetNucleotideSequence();
  if (sequence == nullptr) return applied;
  // Without this test a cluster with no radio on would read as RNA, since every item but 'dna '
  // maps to kNucleicRNA.
  if (typeChosen) {
    const int16_t nucleicType = type == 'dna ' ? kNucleicDNA : kNucleicRNA;
    if (nucleicType != sequence->GetNucleicType()) {
      sequence->SetNucleicType(nucleicType);  // the residues follow, all or none
      applied = true;
    }
  }
  // The same guard as for the type: with no radio on, form is not 'circ', and a circular sequence
  // would be made linear.
  if (formChosen) {
    const bool circular = form == 'circ';
    if (circular != sequence->IsCircular()) {
      sequence->SetCircularField(circular);
      sequence->MarkChanged(0);
      applied = true;
    }
  }
  return applied;
}

TEventHandler* TNucleotideInfoView::Clone() {
  auto* copy = new TNucleotideInfoView;
  CopyInto(*copy);
  return copy;
}

// ---------------------------------------------------------------------------------------------

void ShowSpecifiedSequenceInfo(TSequenceSpecifier& specifier) {
  // Acquired outside the try block: if this throws, there is no sequence to release and no window
  // to delete.
  TSequence* sequence = specifier.AcquireSequence();
  TWindow* window = nullptr;
  try {
    window = NewTemplateWindow(kSpecifiedSequenceInfoView, nullptr);
    FillSpecifiedSequenceWindow(*window, specifier, *sequence);
  } catch (...) {
    // The pointer is still null when making the window failed, and deleting null does nothing.
    delete window;
    specifier.ReleaseSequence(sequence);
    throw;
  }
  // The handler above rethrows, so this line is reached only after a complete filling, and the
  // sequence is released once on either path.
  specifier.ReleaseSequence(sequence);
  window->Open();
}

// View resources name their panes by these strings, so the strings must stay as they are even if a
// class is renamed, and the registration must come before such a resource is built.
void RegisterSequenceInfoClasses() {
  RegisterClass<TSequenceInfoView>("TSequenceInfoView");
  RegisterClass<TNucleotideInfoView>("TNucleotideInfoView");
}
