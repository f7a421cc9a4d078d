// The format table of a view document: the formats layer's TFormatArray as the view document
// stores it. InstallDocumentFormatTable (called at start-up) makes view documents use it.
#pragma once

#include "app/ViewDocument.h"
#include "ui/FormatDefinition.h"

class TDocumentFormatArray : public TFormatArray, public MDocumentFormatTable {
 public:
  void ClearSaveMarks() override { TFormatArray::ClearSaveMarks(); }
  void ReadTable(CStream_AC& stream) override { TFormatArray::ReadTable(stream); }
  void WriteTable(CStream_AC& stream) override { TFormatArray::WriteTable(stream); }
};

void InstallDocumentFormatTable();
// The document's format table, made empty on first use.
TFormatArray& GetDocumentFormatArray(TViewDocument& document);
