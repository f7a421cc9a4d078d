/*
 * Adds two header lines to the general information record, reads and writes them after the general
 * part, and takes the description from the owning table, or an empty one when the owner is no
 * TFiledTable.
 */
#include "tables/TableInfo.h"

#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "tables/FiledTable.h"
#include "tables/TableInfoView.h"

TTableInfo::TTableInfo(TFiledTable* owner, const Str255& name) : TGeneralInfo(owner, name) {}

TFiledTable* TTableInfo::GetTable() const { return dynamic_cast<TFiledTable*>(GetOwner()); }

Str255 TTableInfo::GetDescription() const {
  const TFiledTable* table = GetTable();
  return table != nullptr ? table->GetKindTitle() : Str255();
}

void TTableInfo::SetHeaderLine1(const Str255& text) { fHeaderLine1 = TruncatePString(text); }
void TTableInfo::SetHeaderLine2(const Str255& text) { fHeaderLine2 = TruncatePString(text); }

void TTableInfo::ReadFrom(CStream_AC& stream) {
  TGeneralInfo::ReadFrom(stream);
  // Both strings are read before either member is assigned, so a read that throws leaves the old
  // pair of lines together.
  Str255 line1 = stream.ReadPString();
  Str255 line2 = stream.ReadPString();
  fHeaderLine1 = std::move(line1);
  fHeaderLine2 = std::move(line2);
}

void TTableInfo::WriteTo(CStream_AC& stream) const {
  TGeneralInfo::WriteTo(stream);
  stream.WritePString(fHeaderLine1);
  stream.WritePString(fHeaderLine2);
}

TInfoView* TTableInfo::MakeInfoView() {
  return MakeInfoViewOfClass<TTableInfoView>(*this, kTableInfoView, MissingInfoView::kIsBroken);
}
