/*
 * Keeps the sequence specifiers an analysis reads, together with their kind, and moves them
 * between stream, panel and analysis. Each item owns its list: constructors and ReplaceSpecifiers
 * take elements out of the caller's list, while copies and old streams are served by cloning. The
 * panel edits that same list in place, so nothing has to be copied back from it. An item made for
 * reading has no list until ReadFrom or UpdateView gives it one, which is why the methods test for
 * null. Lists count from 1.
 */
#include "analysis/InputArgs.h"

#include "analysis/AnalysisErrors.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/View.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"

namespace {

constexpr ResID kSpecifierMessages = 23000;
constexpr int16_t kBadInputMessage = 4;
constexpr ResID kMessageAlert = 1002;

// Elements move one by one from the front, so their order is kept. The source list itself stays
// with the caller, now empty; the new list belongs to whoever receives the result.
TSequenceSpecifierList* TakeOverElements(TSequenceSpecifierList* list) {
  auto* taken = new TSequenceSpecifierList();
  if (list != nullptr) {
    while (list->GetCount() > 0) taken->Append(list->RemoveElementAt(1));
  }
  return taken;
}

std::unique_ptr<TSequenceSpecifierList> ReadSpecifierList(CStream_AC& stream) {
  std::unique_ptr<TObject> object(stream.ReadObject());
  if (auto* list = dynamic_cast<TSequenceSpecifierList*>(object.get())) {
    // Ownership is given up only after the cast succeeds, so an object of another type is deleted
    // on return and an empty list takes its place.
    object.release();
    return std::unique_ptr<TSequenceSpecifierList>(list);
  }
  return std::make_unique<TSequenceSpecifierList>();
}

}  // namespace

MSequenceSpecifierPane::~MSequenceSpecifierPane() = default;
MSpecifierHolder::~MSpecifierHolder() = default;

std::unique_ptr<TSequenceSpecifierList> CloneViewSpecifiers(const TCloneableList& panes) {
  auto list = std::make_unique<TSequenceSpecifierList>();
  for (ArrayIndex_AC i = 1; i <= panes.GetCount(); ++i) {
    auto* pane = dynamic_cast<MSpecifierHolder*>(panes.At(i));
    TSequenceSpecifier* specifier = pane != nullptr ? pane->GetHeldSpecifier() : nullptr;
    // The panes come from old stored data: one that holds no specifier is damaged data.
    if (specifier == nullptr) ThrowCException(badFileFormat);
    // The panes keep their own specifiers, so the new list outlives them. If a later pane throws,
    // the clones made so far are deleted with the list.
    list->AppendSpecifier(specifier->Clone(nullptr));
  }
  return list;
}

TInputArgs::TInputArgs() = default;

TInputArgs::TInputArgs(TSequenceSpecifierList* specifiers, int32_t kind)
    : fSpecifiers(TakeOverElements(specifiers)), fKind(kind) {}

TInputArgs::TInputArgs(const TInputArgs& other, TEventHandler* handler)
    : TControlPanelItem(other, handler), fKind(other.fKind) {
  // The copy gets its own specifiers, so editing it leaves the original alone. An item without a
  // list gives a copy without one.
  if (other.fSpecifiers != nullptr) fSpecifiers.reset(other.fSpecifiers->Clone(handler));
}

TInputArgs::~TInputArgs() = default;

TInputArgs* TInputArgs::Clone(TEventHandler* handler) const { return new TInputArgs(*this, handler); }

int16_t TInputArgs::GetPanelResourceID() const { return fKind == 1 ? kDNAInputPanelID : kPeptideInputPanelID; }

// The kind is stored in a single byte, so it must lie within 0 to 255 to be read back unchanged.
void TInputArgs::WriteFields(CStream_AC& stream) const { stream.WriteByte(uint8_t(fKind)); }

void TInputArgs::ReadFields(CStream_AC& stream) {
  fKind = stream.ReadByte();
}

// Works from the icon id, which must already have been read.
void TInputArgs::ConvertLegacyFields() { fKind = fIconID == kLegacyDNAInputIconID ? 1 : 2; }

// The item part comes before the list; ReadFrom depends on this order.
void TInputArgs::WriteTo(CStream_AC& stream) const {
  TControlPanelItem::WriteTo(stream);
  stream.WriteObject(fSpecifiers.get());
}

void TInputArgs::ReadFrom(CStream_AC& stream) {
  // The version is taken before the inherited read, so the choice of layout rests on the version
  // in force when this record began.
  const bool legacy = gStreamVersion <= kLastLegacyItemVersion;
  TControlPanelItem::ReadFrom(stream);
  if (!legacy) {
    fSpecifiers = ReadSpecifierList(stream);
    return;
  }
  // The pointer owns the stored panes until the end of the method, after their specifiers have
  // been cloned.
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* panes = dynamic_cast<TCloneableList*>(object.get());
  fSpecifiers = panes != nullptr ? CloneViewSpecifiers(*panes) : std::make_unique<TSequenceSpecifierList>();
  // The ignored byte must still be consumed, or whatever is read next would start one byte too
  // early.
  stream.ReadByte();
}

void TInputArgs::UpdateView() {
  TControlPanelItem::UpdateView();
  TView* panel = GetView();
  if (panel == nullptr) return;
  auto* pane = dynamic_cast<MSequenceSpecifierPane*>(panel);
  if (pane == nullptr) RequireThrow();
  // The pane edits the item's own list, so there has to be one even when the item has no input
  // yet.
  if (fSpecifiers == nullptr) fSpecifiers = std::make_unique<TSequenceSpecifierList>();
  pane->SetFileType(fKind == 1 ? 'SeqD' : 'SeqP');
  pane->SetSpecifierList(fSpecifiers.get());
  const int32_t rows = pane->ShowList(fSpecifiers.get());
  // The rows are already shown when an alert comes up. The result is not used: a bad specifier
  // does not keep the panel from being filled.
  CheckAllSpecifiers();
  if (rows >= 1) pane->SelectRow(1);
}

// The list already holds the pane's edits, so it is only shown again before the inherited part
// reads its fields.
void TInputArgs::UpdateFromView() {
  if (auto* pane = dynamic_cast<MSequenceSpecifierPane*>(GetView())) pane->ShowList(fSpecifiers.get());
  TControlPanelItem::UpdateFromView();
}

bool TInputArgs::Validate() {
  if (fSpecifiers == nullptr || fSpecifiers->GetCount() == 0) {
    ShowAnalysisError(kNoInputError, "Input Sequence");
    return false;
  }
  for (ArrayIndex_AC i = 1; i <= fSpecifiers->GetCount(); ++i) {
    TSequenceSpecifier* specifier = fSpecifiers->SpecifierAt(i);
    // The range is confirmed only for a specifier that has passed its check, and the first refusal
    // ends the loop before later specifiers are asked.
    if (specifier->CheckSpecifier() != 0 || !specifier->ConfirmSpecifierRange()) return false;
  }
  return true;
}

// Uses ValidateRange and shows no alert of its own, unlike Validate. With range codes 0, 0 and 5
// the answer is 5.
int32_t TInputArgs::CheckAvailability() {
  if (fSpecifiers == nullptr || fSpecifiers->GetCount() == 0) return 1;
  for (ArrayIndex_AC i = 1; i <= fSpecifiers->GetCount(); ++i)
    if (const int32_t code = fSpecifiers->SpecifierAt(i)->ValidateRange()) return code;
  return 0;
}

void TInputArgs::AddMemorySize(int64_t& memory, bool includeSelf) const {
  // The inherited method counts in 32 bits, so its share is collected in a local and then added to
  // the 64-bit total.
  int32_t item = 0;
  TControlPanelItem::AddMemorySize(item, includeSelf);
  memory += item;
  if (fSpecifiers == nullptr) return;
  // The list's share grows by one pointer per element: with 8-byte pointers, three specifiers add
  // 36 + 24 = 60, and then each adds its own size.
  memory += 36 + int64_t(sizeof(void*)) * fSpecifiers->GetCount();
  for (ArrayIndex_AC i = 1; i <= fSpecifiers->GetCount(); ++i) fSpecifiers->SpecifierAt(i)->AddMemorySize(memory, true);
}

bool TInputArgs::HasInputChanged() {
  if (fSpecifiers == nullptr) return false;
  for (ArrayIndex_AC i = 1; i <= fSpecifiers->GetCount(); ++i)
    if (fSpecifiers->SpecifierAt(i)->HasTargetChanged()) return true;
  return false;
}

// A failure while counting is caught here, so a caller cannot tell an answer of 0 for a failed
// count from one for an empty list.
int32_t TInputArgs::GetSequenceCount() {
  if (fSpecifiers == nullptr) return 0;
  try {
    return fSpecifiers->CountSequences(kInputTreeFilter);
  } catch (const std::exception&) {
    return 0;
  }
}

// Three specifiers named A, B and C give "A, etc.". The length limit is applied last and cuts from
// the end, so a long first name can lose the addition.
void TInputArgs::GetInputName(Str255& name) {
  const int32_t count = fSpecifiers != nullptr ? fSpecifiers->GetCount() : 0;
  if (count == 0) return;
  name = fSpecifiers->SpecifierAt(1)->GetName();
  if (count == 2) name += " & " + fSpecifiers->SpecifierAt(2)->GetName();
  else if (count > 2) name += ", etc.";
  if (name.size() > kMaxPString) name.resize(kMaxPString);
}

void TInputArgs::RecordInputDates() {
  if (fSpecifiers == nullptr) return;
  for (ArrayIndex_AC i = 1; i <= fSpecifiers->GetCount(); ++i) {
    TSequenceSpecifier* specifier = fSpecifiers->SpecifierAt(i);
    SequenceSummary summary;
    // Only a specifier with a sequence id stands for one sequence. If the sequence cannot be
    // described, the date recorded earlier stays.
    if (specifier->GetSequenceId() != 0 && specifier->DescribeSequence(summary))
      specifier->RecordModificationDate(summary.modificationDate);
  }
}

// The elements are moved before the old list is deleted, so even the item's own list may be
// passed. Pointers from GetSpecifiers, and the one UpdateView gave the pane, are invalid
// afterwards; UpdateView hands the pane the new list.
void TInputArgs::ReplaceSpecifiers(TSequenceSpecifierList* specifiers) {
  fSpecifiers.reset(TakeOverElements(specifiers));
}

// An item with no list, or an empty one, passes here, whereas Validate rejects it.
bool TInputArgs::CheckAllSpecifiers() {
  if (fSpecifiers == nullptr) return true;
  for (ArrayIndex_AC i = 1; i <= fSpecifiers->GetCount(); ++i) {
    TSequenceSpecifier* specifier = fSpecifiers->SpecifierAt(i);
    if (specifier->CheckSpecifier() != 0) {
      // A sequence's range that cannot be used has been reported by the specifier, naming the
      // sequence and the reason: a second alert would only repeat it. A file or folder that is
      // not there has no report of its own.
      if (specifier->GetSequenceId() == 0) {
        // The text has to be set before the alert that displays it.
        ParamText(GetIndString(kSpecifierMessages, kBadInputMessage));
        Alert(kMessageAlert);
      }
      return false;
    }
  }
  return true;
}

// Any kind other than 1 asks for sequences of kind 2, but the item keeps the kind as given. The
// references move into the item, and the emptied list is deleted on return.
std::unique_ptr<TInputArgs> NewInputForKind(int32_t kind) {
  std::unique_ptr<TSequenceReferenceList> references(ReferencesToFrontDocumentSequences(kind == 1 ? 1 : 2));
  if (references == nullptr) return nullptr;
  return std::make_unique<TInputArgs>(references.get(), kind);
}

// The reference is cloned, so the caller keeps its own. The local list has been emptied by the
// time it is destroyed, and the clone lives on in the item.
std::unique_ptr<TInputArgs> NewInputForReference(const TSequenceReference& reference, int32_t kind) {
  TSequenceSpecifierList list;
  list.AppendSpecifier(reference.Clone(nullptr));
  return std::make_unique<TInputArgs>(&list, kind);
}

// The order matters: the first reference becomes element 1, so GetInputName answers "first &
// second".
std::unique_ptr<TInputArgs> NewInputForPair(const TSequenceReference& first, const TSequenceReference& second,
                                            int32_t kind) {
  TSequenceSpecifierList list;
  list.AppendSpecifier(first.Clone(nullptr));
  list.AppendSpecifier(second.Clone(nullptr));
  return std::make_unique<TInputArgs>(&list, kind);
}

void RegisterInputArgsClasses() {
  // This id must stay the one that GetClassID answers.
  RegisterClass<TInputArgs>("TInputArgs", kInputArgsClassID);
  RegisterClass<TMultiStreamInput>("TMultiStreamInput");
}
