// The Get-Info model of a sequence: its name and notes, creation and modification dates, sizes,
// the styled comment and the Info window's frame, stored first in the sequence's record in the
// layout of the program's general info records. The Info window itself belongs to the framework
// (view resources 1025 and 1026); it reads and writes this model.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/core/Types.h"

class CStream_AC;
class TSequence;

// The styled-text engine installs the conversion of its comment data to plain text; until then
// the comment's bytes are taken as plain text.
using CommentTextProc = std::string (*)(const std::string& styledData);
void SetCommentTextProc(CommentTextProc proc);

class TSequenceInfo {
 public:
  explicit TSequenceInfo(const Str255& name = {});
  TSequenceInfo(const TSequenceInfo&) = default;
  TSequenceInfo& operator=(const TSequenceInfo&) = default;
  virtual ~TSequenceInfo() = default;
  virtual TSequenceInfo* Clone() const { return new TSequenceInfo(*this); }

  void SetOwner(TSequence* owner);
  TSequence* GetOwner() const { return fOwner; }
  const Str255& GetName() const { return fName; }
  void SetName(const Str255& name) { fName = name; }
  // The comment as the styled-text engine's data (empty for none) and as plain text.
  const std::string& GetCommentData() const { return fComment; }
  void SetCommentData(const std::string& data) { fComment = data; fHasComment = true; }
  void ClearComment() { fComment.clear(); fHasComment = false; }
  std::string GetCommentText() const;
  void SetCommentText(const std::string& text);
  uint32_t GetCreationDate() const { return fCreationDate; }
  // Creation date and the sequence's modification date.
  void GetDates(uint32_t& creation, uint32_t& modification) const;
  // The sequence's type name ("DNA Sequence" ...).
  void GetDescription(Str255& text) const;
  // Sizes out of date and a new modification date; the owner's document hears change 1001.
  void TouchAndRefresh(bool sizesChanged, bool dateChanged);
  void MarkChanged(bool sizesChanged, bool dateChanged);
  void ComputeSizes();
  int32_t GetMemorySize() const { return fMemorySize; }
  int32_t GetDiskSize() const { return fDiskSize; }

  virtual void ReadFrom(CStream_AC& stream);
  virtual void WriteTo(CStream_AC& stream) const;

 private:
  TSequence* fOwner = nullptr;
  Str255 fName;
  bool fHasName = false;
  std::string fComment;
  bool fHasComment = false;
  uint32_t fCreationDate = 0;
  uint32_t fModificationDate = 0;
  bool fSizesOutOfDate = true;
  int32_t fMemorySize = 0;
  int32_t fDiskSize = 0;
  int32_t fFrame[4] = {0, 0, 0, 0};
};

class TNucleotideInfo : public TSequenceInfo {
 public:
  using TSequenceInfo::TSequenceInfo;
  TSequenceInfo* Clone() const override { return new TNucleotideInfo(*this); }
};
