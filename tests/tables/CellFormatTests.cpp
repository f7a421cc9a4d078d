// Cell formats: merging changes, mixing a selection's formats, the format array's grouping and
// its row and column moves, and the stored form.
#include <gtest/gtest.h>

#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "tables/CellFormat.h"

namespace {

// The bounds given here are inclusive, while GridCellRect ends one past its last row and column,
// hence the added ones. Cells(1, 1, 2, 2) becomes {1, 1, 3, 3} and covers four cells.
TGridViewDesignator Cells(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return TGridViewDesignator(GridCellRect{top, left, bottom + 1, right + 1});
}

// Sets bit 0 of the style and leaves each other field at its constructed value, so a Bold()
// differs from a plain CellFormat in that one bit.
CellFormat Bold() {
  CellFormat f;
  f.styleSet = 1;
  return f;
}

}  // namespace

// Menu items count from 1. A justification that is not in the menu, such as 7, gives item 0
// instead of a wrong but valid item.
TEST(CellFormat, JustificationIndexes) {
  EXPECT_EQ(MenuIndexToJustification(1), kJustifyLeft);
  EXPECT_EQ(MenuIndexToJustification(2), kJustifyCenter);
  EXPECT_EQ(MenuIndexToJustification(3), kJustifyRight);
  EXPECT_EQ(MenuIndexToJustification(4), kJustifyDefault);
  EXPECT_EQ(JustificationToMenuIndex(kJustifyRight), 3);
  EXPECT_EQ(JustificationToMenuIndex(7), 0);
}

// The face and the extra flags share one word: 0x05 and 0x100 combine to 0x105, and the top bit of
// 0x80000100 is dropped. Going back, the low bits return as the face and 0x100 returns as the
// extra flags, so neither part may leak into the other.
TEST(CellFormat, TextStyleConversionKeepsExtraBits) {
  CellTextStyle style{3, 0x05, 14, RGBColor{1, 2, 3}};
  CellFormat f = CellFormat::FromTextStyle(style, 0x80000100u, kJustifyCenter);
  EXPECT_EQ(f.styleSet, 0x105u);  // bit 31 is not a style flag
  EXPECT_EQ(f.justification, 2);
  CellTextStyle back;
  uint32_t extra;
  int16_t just;
  f.ToTextStyle(back, extra, just);
  EXPECT_EQ(back.face, 0x05);
  EXPECT_EQ(extra, 0x100u);
  EXPECT_EQ(just, kJustifyCenter);
}

TEST(CellFormat, EqualityIgnoresApplicableAndNonUniformBits) {
  CellFormat a = Bold(), b = Bold();
  b.styleApplicable = 1;
  EXPECT_EQ(a, b);
  // The two formats now differ in bit 1, but the next line marks that bit as not uniform in b, so
  // the comparison must skip it. Bit 0 is still compared and is equal.
  b.styleSet = 3;
  b.styleUniform = ~2u;
  EXPECT_EQ(a, b);
  b.numberDigits = 2;
  EXPECT_FALSE(a == b);
}

TEST(CellFormat, MergeTakesOnlyUniformStyleBits) {
  CellFormat f;
  f.styleSet = 2;  // italic
  CellFormat change;
  change.styleSet = 1;        // bold on
  change.styleUniform = 1;    // only the bold bit is meant
  // Merge reports whether the target changed. Style 2 gains bit 0 and becomes 3, while the italic
  // bit survives because the change does not mark it as uniform. Repeating the same merge alters
  // nothing and must return false.
  EXPECT_TRUE(f.Merge(change, kCellFormatStyle));
  EXPECT_EQ(f.styleSet, 3u);
  EXPECT_FALSE(f.Merge(change, kCellFormatStyle));
  CellFormat size;
  size.size = 18;
  // The mask names only the size, so the zero style carried by this change must not clear the two
  // style bits already set.
  EXPECT_TRUE(f.Merge(size, kCellFormatSize));
  EXPECT_EQ(f.styleSet, 3u);
}

TEST(CellFormatArray, GroupsCellsByFormat) {
  TCellFormatArray array;
  const CellFormat plain;
  CellFormat boldChange = Bold();
  array.ApplyFormat(Cells(1, 1, 2, 2), kCellFormatStyle, boldChange, plain);
  array.ApplyFormat(Cells(2, 2, 3, 3), kCellFormatStyle, boldChange, plain);
  ASSERT_EQ(array.GetCount(), 1);
  // Two blocks of four cells share cell (2, 2), so the union has 4 + 4 - 1 = 7 cells. Equal
  // formats are kept in one element, which is why the count stays 1.
  EXPECT_EQ(array.At(1).cells.CellCount(), 7);

  // The last argument is the format of cells that the array does not hold. Taking bold off (2, 2)
  // makes it equal to that default, so the cell leaves the array and FormatOfCell then returns
  // false for it.
  array.ApplyFormat(Cells(2, 2, 2, 2), kCellFormatStyle, plain, plain);
  ASSERT_EQ(array.GetCount(), 1);
  EXPECT_FALSE(array.At(1).cells.Contains(2, 2));
  CellFormat found;
  EXPECT_FALSE(array.FormatOfCell({2, 2}, found));
  EXPECT_TRUE(array.FormatOfCell({1, 1}, found));
  EXPECT_EQ(found.styleSet, 1u);
}

TEST(CellFormatArray, ChangingSizeKeepsBold) {
  TCellFormatArray array;
  const CellFormat plain;
  array.ApplyFormat(Cells(1, 1, 2, 2), kCellFormatStyle, Bold(), plain);
  CellFormat big;
  big.size = 18;
  // The size change covers nine cells, four of them bold. Those four keep their style and gain the
  // size, and the other five start from the plain format, so the two groups end in different
  // elements.
  array.ApplyFormat(Cells(1, 1, 3, 3), kCellFormatSize, big, plain);
  CellFormat f;
  ASSERT_TRUE(array.FormatOfCell({2, 2}, f));
  EXPECT_EQ(f.size, 18);
  EXPECT_EQ(f.styleSet, 1u);
  ASSERT_TRUE(array.FormatOfCell({3, 3}, f));
  EXPECT_EQ(f.size, 18);
  EXPECT_EQ(f.styleSet, 0u);
  // A cell lies in one element only.
  int64_t total = 0;
  // Elements are numbered from 1 to GetCount() inclusive. Adding up their cells exposes an
  // overlap: 4 + 5 gives 9, and a cell held twice would raise the sum.
  for (int32_t i = 1; i <= array.GetCount(); ++i) total += array.At(i).cells.CellCount();
  EXPECT_EQ(total, 9);
}

TEST(CellFormatArray, AlreadyFormattedCellsStayInOneElement) {
  // Cells already bold and large are left alone by a bold change and must not also land in a
  // second element made for the cells that had the default format.
  TCellFormatArray array;
  const CellFormat plain;
  CellFormat boldBig = Bold();
  boldBig.size = 18;
  array.SetFormat(Cells(1, 1, 1, 1), boldBig);
  // Only (1, 2) needs changing here. A total of 3 below would mean that (1, 1) had been put in a
  // second element as well, and its size of 18 shows that it was not rebuilt from the default.
  array.ApplyFormat(Cells(1, 1, 1, 2), kCellFormatStyle, Bold(), plain);
  int64_t total = 0;
  for (int32_t i = 1; i <= array.GetCount(); ++i) total += array.At(i).cells.CellCount();
  EXPECT_EQ(total, 2);
  CellFormat f;
  ASSERT_TRUE(array.FormatOfCell({1, 1}, f));
  EXPECT_EQ(f.size, 18);
}

TEST(CellFormatArray, GetFormatMixesOnlyFormattedCells) {
  TCellFormatArray array;
  CellFormat italic;
  italic.styleSet = 2;
  array.SetFormat(Cells(1, 1, 1, 1), Bold());
  array.SetFormat(Cells(1, 2, 1, 2), italic);
  uint16_t mask = 0;
  CellFormat f;
  array.GetFormat(Cells(1, 1, 1, 2), mask, f);
  // Bold has style 1 and italic has style 2, so the cells disagree on both low bits and neither is
  // uniform. Their sizes agree, so the size flag is set in the mask.
  EXPECT_EQ(f.styleUniform & 3u, 0u);
  EXPECT_EQ(mask & kCellFormatSize, kCellFormatSize);

  CellFormat passed;
  passed.size = 31;
  mask = 5;
  // None of these cells has a stored format. GetFormat must then leave both outputs as the caller
  // passed them, which the unusual values 31 and 5 make visible.
  array.GetFormat(Cells(4, 4, 5, 5), mask, passed);
  EXPECT_EQ(passed.size, 31);
  EXPECT_EQ(mask, 5);

  CellFormat uniform;
  EXPECT_FALSE(array.GetUniformFormat(Cells(1, 1, 1, 2), uniform));
  // Replacing italic by bold gives both cells the same format, so the uniform query now succeeds.
  // Widening it to (1, 3) fails again, because a cell without a stored format breaks uniformity.
  array.SetFormat(Cells(1, 2, 1, 2), Bold());
  EXPECT_TRUE(array.GetUniformFormat(Cells(1, 1, 1, 2), uniform));
  EXPECT_FALSE(array.GetUniformFormat(Cells(1, 1, 1, 3), uniform));
  EXPECT_EQ(array.FindFormat(Bold()), 1);
}

TEST(CellFormatArray, RowAndColumnMoves) {
  TCellFormatArray array;
  array.SetFormat(Cells(2, 1, 4, 1), Bold());
  // Two rows go in before row 3, so old rows 3 and 4 move to 5 and 6 and the new rows stay
  // unformatted. The cell count remains 3, and deleting the same two rows restores the original
  // range.
  array.InsertRows(3, 2);
  const auto& cells = array.At(1).cells;
  EXPECT_TRUE(cells.Contains(2, 1));
  EXPECT_FALSE(cells.Contains(3, 1));
  EXPECT_FALSE(cells.Contains(4, 1));
  EXPECT_TRUE(cells.Contains(5, 1));
  EXPECT_TRUE(cells.Contains(6, 1));
  EXPECT_EQ(cells.CellCount(), 3);
  array.DeleteRows(3, 2);
  EXPECT_EQ(array.At(1).cells, Cells(2, 1, 4, 1));

  TCellFormatArray columns;
  columns.SetFormat(Cells(1, 1, 1, 3), Bold());
  columns.DeleteColumns(2, 1);
  EXPECT_EQ(columns.At(1).cells, Cells(1, 1, 1, 2));
  // This removes the last formatted columns. An element left with no cells must disappear, so the
  // count drops to 0.
  columns.DeleteColumns(1, 2);
  EXPECT_EQ(columns.GetCount(), 0);
}

TEST(CellFormatArray, StoredFormRoundTrips) {
  TCellFormatArray array;
  CellFormat f = Bold();
  f.color = RGBColor{0xFFFF, 0, 0x1234};
  f.justification = 3;
  f.numberStyle = 1;
  f.numberSuffix = '%';
  f.numberDigits = 2;
  array.SetFormat(Cells(1, 1, 2, 3), f);
  array.SetFormat(Cells(5, 5, 5, 5), Bold());
  CMemoryStream_AC out;
  array.WriteTo(out);
  out.SetPosition(0);
  // ReadFrom chooses its layout by this global, so it must match the writer's version before
  // reading starts.
  gStreamVersion = kCurrentStreamVersion;
  TCellFormatArray back;
  back.SetFormat(Cells(9, 9, 9, 9), Bold());  // reading replaces what was there
  back.ReadFrom(out);
  ASSERT_EQ(back.GetCount(), 2);
  EXPECT_EQ(back.At(1).format, f);
  EXPECT_EQ(back.At(1).cells, Cells(1, 1, 2, 3));
  EXPECT_EQ(back.At(2).cells, Cells(5, 5, 5, 5));
  // Ending exactly at the end of the stream shows that the reader consumed each byte written,
  // which comparing values alone would not prove.
  EXPECT_EQ(out.GetPosition(), out.GetSize());
}

TEST(CellFormatArray, OlderStreamsHoldRegions) {
  auto region = [](CMemoryStream_AC& s, bool rectangular) {
    // A QuickDraw region: size, bounding box; a non-rectangular one has more data.
    const int16_t words[] = {int16_t(rectangular ? 10 : 14), 1, 2, 3, 5, 0x7FFF, 0};
    const int count = rectangular ? 5 : 7;
    // A byte length precedes the region data: five words give 10 and seven give 14, the same
    // number that the first word repeats.
    s.WriteLong(count * 2);
    for (int i = 0; i < count; ++i) s.WriteShort(words[i]);
  };
  CMemoryStream_AC s;
  s.WriteLong(2);
  for (bool rectangular : {true, false}) {
    region(s, rectangular);
    Bold().WriteTo(s);
  }
  // Insert the older layout's spare bytes: rewrite with them.
  CMemoryStream_AC old;
  old.WriteLong(2);
  for (bool rectangular : {true, false}) {
    region(old, rectangular);
    CellFormat f = Bold();
    old.WriteShort(f.font);
    old.WriteUnsignedLong(f.styleApplicable);
    old.WriteUnsignedLong(f.styleSet);
    old.WriteUnsignedLong(f.styleUniform);
    old.WriteShort(f.size);
    old.WriteRGBColor(f.color);
    old.WriteLong(0);  // spare
    old.WriteByte(2);  // justification
    old.WriteByte(0);  // spare
    old.WriteByte(f.numberStyle);
    old.WriteByte(f.numberSuffix);
    old.WriteShort(f.numberDigits);
  }
  old.SetPosition(0);
  // With this version ReadFrom must expect regions and the spare bytes. The current version is put
  // back after reading because the global outlives this test.
  gStreamVersion = 0x01507FFF;
  TCellFormatArray array;
  array.ReadFrom(old);
  gStreamVersion = kCurrentStreamVersion;
  ASSERT_EQ(array.GetCount(), 2);
  // The box words 1, 2, 3, 5 are top, left, bottom and right, and they pass unchanged into the
  // half-open rectangle.
  EXPECT_EQ(array.At(1).cells, TGridViewDesignator(GridCellRect{1, 2, 3, 5}));
  EXPECT_EQ(array.At(1).format.justification, 2);
  // A region that is not a rectangle gives no cells, but its element is kept and its format is
  // still read, so the count is 2 and the stream stays in step.
  EXPECT_TRUE(array.At(2).cells.IsEmpty());
  EXPECT_EQ(old.GetPosition(), old.GetSize());
}
