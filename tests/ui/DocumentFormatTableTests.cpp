/*
 * Saves a view document whose format table holds two text sizes while only the second is in use,
 * then reopens it and checks that just that one was written. The document stores its format's
 * index in the saved table and turns it back into a table index on reading.
 */
#include <gtest/gtest.h>

#include "platform/files/Files.h"
#include "tests/support/TestSupport.h"
#include "ui/DocumentFormatTable.h"

namespace {

// A view document whose one view uses the second format of the table.
class TFormatsDocument : public TViewDocument {
 public:
  explicit TFormatsDocument(TFile* file = nullptr) : TViewDocument(file) {}
  // Marking the format for saving gives the index it will have in the file; with 9 points left
  // out, that differs from its index 2 in memory.
  void WriteDocumentData(CStream_AC& main) override {
    TViewDocument::WriteDocumentData(main);
    main.WriteLong(GetDocumentFormatArray(*this).MarkForSave(fUsed).saveMark);
  }
  void ReadDocumentData(CStream_AC& main) override {
    TViewDocument::ReadDocumentData(main);
    fUsed = GetDocumentFormatArray(*this).IndexForSavedIndex(main.ReadLong());
  }
  ArrayIndex_AC fUsed = 2;
};

TEST(DocumentFormatTable, OnlyTheFormatsTheViewsUseAreSaved) {
  InstallDocumentFormatTable();
  quillon::test::TempDir dir;
  const auto path = dir.Path() / "Formats";
  {
    TFormatsDocument doc;
    TFormatArray& table = GetDocumentFormatArray(doc);
    FormatDefinition a, b;
    a.definedMask = kDefinesTextSize;
    a.textSize = 9;
    b.definedMask = kDefinesTextSize;
    b.textSize = 24;
    table.FindOrAddDefinition(a);
    table.FindOrAddDefinition(b);
    doc.SaveAs(SpecFromPath(path));
  }
  auto* file = new TFile();
  file->SpecifyPath(path);
  TFormatsDocument doc(file);
  doc.Open();
  TFormatArray& table = GetDocumentFormatArray(doc);
  // The count alone would not show which format survived, so the size is checked too: 24, not 9.
  ASSERT_EQ(table.GetCount(), 1);
  FormatDefinition used;
  table.GetDefinition(doc.fUsed, used);
  EXPECT_EQ(used.textSize, 24);
  SetFormatTableMaker({});
}

}  // namespace
