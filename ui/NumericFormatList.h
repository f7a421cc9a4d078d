// The user's named numeric formats that extend the numeric-format menu 98 (items 1 to 4 fixed),
// kept sorted by name in the data folder's file named by item 2 of string list 9108. Each record
// is the name (length byte and characters), style, affix (bytes) and digits (int16); old files
// hold 512-byte records (the name's 256-byte field, the 4-byte format, 252 spare bytes).
#pragma once

#include "ui/MenuListFiles.h"
#include "ui/NumericFormat.h"

constexpr int16_t kNumericFormatMenu = 98;
constexpr ResID kNumericFormatDialogView = 9005;  // the format view 'dlog'
constexpr ResID kAskFormatNameView = 9007;        // radios 'pick' and 'sele', name field 'name'

// The numeric-format dialog: the style cluster 'styl', the affix cluster 'sign', the digits field
// 'numb' with its label 'digs', the sample 'samp'. True with the chosen format when confirmed.
bool AskNumericFormat(NumericFormat& format);

struct NumericFormatListElement {
  Str255 name;
  NumericFormat format;
};

class TNumericFormatList : public TemplateStoredMenuItemList<NumericFormatListElement> {
 public:
  explicit TNumericFormatList(int16_t menuID = kNumericFormatMenu, MMenuChangeListener* listener = nullptr);

  NumericFormat GetEntryFormat(int32_t n) const { return GetItem(n).format; }
  void AddFormat(const Str255& name, const NumericFormat& format);
  bool AskFormatName(bool noSelectionFormat, Str255& name, NumericFormat& format);
  bool AskNewFormat(bool noSelectionFormat, Str255& name, NumericFormat& format);
  void RemoveFormats();

 protected:
  int32_t MinRecordSize() const override { return 1 + 4; }
  void ReadRecord(CStream_AC& stream, NumericFormatListElement& record, bool oldForm) override;
  void WriteRecord(CStream_AC& stream, const NumericFormatListElement& record) const override;
};
