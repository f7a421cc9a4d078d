/*
 * Supplies a sequence's information record with what the sequence knows, looked up through the
 * record's owner on each call. Without an owning sequence the general or empty values stand. Both
 * change notices run the general behaviour first and then reach the document through one helper.
 */
#include "sequence/SequenceInfo.h"

#include "sequence/Sequence.h"
#include "sequence/SequenceInfoView.h"

TSequence* TSequenceInfo::GetSequence() const { return dynamic_cast<TSequence*>(GetOwner()); }

void TSequenceInfo::GetDates(uint32_t& creation, uint32_t& modification) const {
  TGeneralInfo::GetDates(creation, modification);
  if (const TSequence* sequence = GetSequence()) modification = sequence->GetModificationDate();
}

Str255 TSequenceInfo::GetDescription() const {
  Str255 text;
  if (const TSequence* sequence = GetSequence()) sequence->GetTypeName(text);
  return text;
}

void TSequenceInfo::MarkChanged(bool sizesChanged, bool dateChanged) {
  TGeneralInfo::MarkChanged(sizesChanged, dateChanged);
  TellDocument();
}

void TSequenceInfo::TouchAndRefresh(bool sizesChanged, bool dateChanged) {
  TGeneralInfo::TouchAndRefresh(sizesChanged, dateChanged);
  TellDocument();
}

void TSequenceInfo::TellDocument() {
  TSequence* sequence = GetSequence();
  // A record without an owner, or a sequence outside any document, changes without telling anyone.
  if (sequence != nullptr && sequence->GetDocument() != nullptr)
    sequence->GetDocument()->SequenceInfoChanged(sequence);
}

void TSequenceInfo::ComputeSizes() {
  // Without a sequence both sizes become 0 rather than keeping their earlier values.
  int32_t memory = 0, disk = 0;
  if (const TSequence* sequence = GetSequence()) sequence->AddMemoryUse(memory, disk, true);
  fMemorySize = memory;
  fDiskSize = disk;
}

TInfoView* TSequenceInfo::MakeInfoView() {
  return MakeInfoViewOfClass<TSequenceInfoView>(*this, kSequenceInfoView);
}

TInfoView* TNucleotideInfo::MakeInfoView() {
  return MakeInfoViewOfClass<TNucleotideInfoView>(*this, kNucleotideInfoView);
}
