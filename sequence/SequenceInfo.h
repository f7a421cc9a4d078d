// The Get-Info model of a sequence: the general information record (name, notes, dates, sizes,
// styled comment, Info window frame) whose owner is the sequence. It is stored first in the
// sequence's record, in the general record's layout. Its dates, description and sizes come from
// the sequence, and an applied edit tells the sequence's document.
//
// The Info window is view resource 1025 (nucleotides: 1026) with its pane of
// sequence/SequenceInfoView.h as the 'info' view.
#pragma once

#include "app/GeneralInfo.h"
#include "platform/core/Types.h"

class TSequence;

class TSequenceInfo : public TGeneralInfo {
 public:
  explicit TSequenceInfo(const Str255& name = {}) : TGeneralInfo(nullptr, name) {}
  // The general copy: name, comment, dates and frame, no owner, a new modification date.
  TSequenceInfo(const TSequenceInfo& other) = default;
  TSequenceInfo* Clone() const override { return new TSequenceInfo(*this); }

  // The described sequence, or null.
  TSequence* GetSequence() const;
  // The information object's creation date and the sequence's modification date.
  void GetDates(uint32_t& creation, uint32_t& modification) const override;
  // The sequence's type name ("DNA Sequence" ...).
  Str255 GetDescription() const override;
  // The general behaviour, then the sequence's document counts the change (change 1001).
  void MarkChanged(bool sizesChanged, bool dateChanged) override;
  // The general behaviour (the open Info window shows the change), then the document counts
  // the change as above: a sequence touched by an edit makes its document modified.
  void TouchAndRefresh(bool sizesChanged, bool dateChanged) override;
  // The sequence's memory and disk use, itself included.
  void ComputeSizes() override;
  // The Info window of view resource 1025, whose 'info' view must be a TSequenceInfoView.
  TInfoView* MakeInfoView() override;

 private:
  void TellDocument();
};

class TNucleotideInfo : public TSequenceInfo {
 public:
  using TSequenceInfo::TSequenceInfo;
  TNucleotideInfo(const TNucleotideInfo& other) = default;
  TNucleotideInfo* Clone() const override { return new TNucleotideInfo(*this); }
  // The Info window of view resource 1026, whose 'info' view must be a TNucleotideInfoView.
  TInfoView* MakeInfoView() override;
};
