// The information object of a stored table: the general information model (name, dates,
// sizes, styled comment, Info window frame) whose owner is the table, and the table's two
// header lines, the texts that go with its minimum and maximum.
//
// Stream: the general record, then header line 1 and header line 2, each a length byte and the
// characters.
#pragma once

#include "app/GeneralInfo.h"
#include "platform/core/Types.h"

class CStream_AC;
class TFiledTable;

class TTableInfo : public TGeneralInfo {
 public:
  TTableInfo(TFiledTable* owner, const Str255& name);
  // The general copy (frame, name, comment, dates; a new modification date) and both header
  // lines.
  TTableInfo(const TTableInfo& other) = default;
  TTableInfo* Clone() const override { return new TTableInfo(*this); }

  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // The owner table's kind title.
  Str255 GetDescription() const override;
  // The described table, or null.
  TFiledTable* GetTable() const;
  // The Info window of view resource 20015, whose 'info' view must be a TTableInfoView (a window
  // without one is a broken contract).
  TInfoView* MakeInfoView() override;

  void GetHeaderLine1(Str255& text) const { text = fHeaderLine1; }
  void GetHeaderLine2(Str255& text) const { text = fHeaderLine2; }
  // At most 255 characters are kept.
  void SetHeaderLine1(const Str255& text);
  void SetHeaderLine2(const Str255& text);

 private:
  Str255 fHeaderLine1;
  Str255 fHeaderLine2;
};
