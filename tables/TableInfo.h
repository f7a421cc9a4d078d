// The information object of a stored table: the Get-Info record every object of the program
// carries (name, dates, sizes, styled comment, Info window frame) and the table's two header
// lines.
//
// The general part is stored exactly as the program's Get-Info records are (name block, dates,
// sizes flag and sizes, comment block, window frame), so that an information part written here
// reads back wherever those records are read. The comment is styled-text data that this module
// keeps as bytes; turning plain text into such data and back is the styled-text engine's work,
// which it installs through SetTableCommentConverter.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/core/Dependencies.h"
#include "platform/core/Types.h"

class CStream_AC;
class TFiledTable;

struct TableCommentConverter {
  // Plain text (Mac OS Roman, CR line ends) to styled-text data in the default comment style.
  std::function<std::string(const std::string& text)> textToData;
  // Styled-text data to its plain text.
  std::function<std::string(const std::string& data)> dataToText;
};
// Installed by the styled-text engine at start-up.
void SetTableCommentConverter(TableCommentConverter converter);
bool HasTableCommentConverter();

class TTableInfo : public MDependable_AC {
 public:
  TTableInfo(TFiledTable* owner, const Str255& name);
  // A copy of the frame, name, comment, dates and header lines, with a new modification date.
  TTableInfo(const TTableInfo& other);
  TTableInfo& operator=(const TTableInfo&) = delete;
  ~TTableInfo() override = default;

  virtual TTableInfo* Clone() const { return new TTableInfo(*this); }
  virtual void ReadFrom(CStream_AC& stream);
  virtual void WriteTo(CStream_AC& stream) const;
  // The owner table's kind title.
  virtual void GetDescription(Str255& text) const;

  void SetOwner(TFiledTable* owner);
  TFiledTable* GetOwner() const { return fOwner; }

  void GetName(Str255& name) const { name = fName; }
  Str255 GetName() const { return fName; }
  void SetName(const Str255& name);

  // The styled comment data, as stored.
  const std::string& GetCommentData() const { return fCommentData; }
  void SetCommentData(const std::string& data);
  bool HasComment() const { return fHasComment; }
  // The comment as plain text. Without a converter the text given to SetCommentText is kept and
  // answered, but the stored record carries no comment until a converter makes its data.
  std::string GetCommentText() const;
  void SetCommentText(const std::string& text);

  void GetDates(uint32_t& creation, uint32_t& modification) const {
    creation = fCreationDate;
    modification = fModificationDate;
  }
  void SetDates(uint32_t creation, uint32_t modification) {
    fCreationDate = creation;
    fModificationDate = modification;
  }
  // sizes: the sizes are out of date; date: the modification date becomes now.
  void Touch(bool sizes, bool date);
  void MarkChanged(bool sizes, bool date) { Touch(sizes, date); }

  void GetHeaderLine1(Str255& text) const { text = fHeaderLine1; }
  void GetHeaderLine2(Str255& text) const { text = fHeaderLine2; }
  void SetHeaderLine1(const Str255& text);
  void SetHeaderLine2(const Str255& text);

  // The Info window's frame (top, left, bottom, right), kept for the window.
  void GetWindowFrame(int32_t frame[4]) const;
  void SetWindowFrame(const int32_t frame[4]);

 private:
  TFiledTable* fOwner = nullptr;
  Str255 fName;
  std::string fCommentData;
  bool fHasComment = false;
  std::string fPendingCommentText;  // kept while no converter is installed
  uint32_t fCreationDate = 0;
  uint32_t fModificationDate = 0;
  bool fSizesOutOfDate = true;
  int32_t fMemorySize = 0;
  int32_t fDiskSize = 0;
  int32_t fFrame[4] = {0, 0, 0, 0};
  Str255 fHeaderLine1;
  Str255 fHeaderLine2;
};
