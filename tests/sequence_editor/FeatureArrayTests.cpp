// The feature arrays (segment editing, group marks, tiers, stored forms of both versions, byte for
// byte) and the residue text walk of the feature map (fitting, measuring, line array lookups and
// the translation of regions).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "sequence_editor/FeatureArrays.h"
#include "sequence_editor/FeatureText.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "tables/CodonTable.h"
#include "ui/FormatDefinition.h"
#include "ui/FormatString.h"

namespace {

// Big-endian bytes built by hand: the expected stored forms come from the layout, not the code.
struct Bytes {
  std::string s;
  Bytes& L(int32_t v) {
    for (int shift : {24, 16, 8, 0}) s.push_back(char(uint32_t(v) >> shift));
    return *this;
  }
  Bytes& W(int16_t v) {
    s.push_back(char(uint16_t(v) >> 8));
    s.push_back(char(v));
    return *this;
  }
  Bytes& B(const std::string& raw) {
    s += raw;
    return *this;
  }
  Bytes& Z(int n) {
    s.append(size_t(n), '\0');
    return *this;
  }
};

class FeatureArrays : public ::testing::Test {
 protected:
  void SetUp() override {
    fSavedVersion = gStreamVersion;
    gStreamVersion = kCurrentStreamVersion;
    fPlain.definedMask = kDefinesTextFont | kDefinesTextSize;
    fPlain.textFont = 4;  // monaco
    fPlain.textSize = 9;
    fBold = fPlain;
    fBold.definedMask |= kDefinesTextFace;
    fBold.textFace = 1;
    fTable.Append(fPlain);  // style 1
    fTable.Append(fBold);   // style 2
  }
  void TearDown() override { gStreamVersion = fSavedVersion; }

  // Segments given as (end, style, group size, flags), consecutive from 0, cell width 7.
  TFeatureSegments Segments(std::initializer_list<std::array<int32_t, 4>> list) {
    TFeatureSegments segments(&fTable);
    int32_t start = 0;
    for (const auto& [end, style, group, flags] : list) {
      FeatureSegment s;
      s.start = start;
      s.end = end;
      s.styleIndex = style;
      s.groupSize = group;
      s.flags = flags;
      s.charWidth = 7;
      segments.Append(s);
      start = end;
    }
    return segments;
  }
  static std::vector<std::array<int32_t, 5>> Shape(const TFeatureSegments& segments) {
    std::vector<std::array<int32_t, 5>> out;
    for (const FeatureSegment& s : segments) out.push_back({s.start, s.end, s.styleIndex, s.groupSize, s.flags});
    return out;
  }

  TFormatArray fTable;
  FormatDefinition fPlain, fBold;
  int32_t fSavedVersion = 0;
};

TEST_F(FeatureArrays, SplittingKeepsTheBreakOnTheFirstPieceAndIgnoresBoundaries) {
  TFeatureSegments s = Segments({{{20, 1, 10, 0x0B}}});
  s.SplitAt(0);
  s.SplitAt(20);
  s.SplitAt(25);
  EXPECT_EQ(s.GetCount(), 1);
  s.SplitAt(8);
  EXPECT_EQ(Shape(s), (std::vector<std::array<int32_t, 5>>{{0, 8, 1, 10, 0x09}, {8, 20, 1, 10, 0x02}}));
  s.SplitAt(8);
  EXPECT_EQ(s.GetCount(), 2);
}

TEST_F(FeatureArrays, NormaliseAndGroupMarksFollowTheirTables) {
  struct Case {
    const char* what;
    std::vector<std::array<int32_t, 4>> in;
    std::vector<std::array<int32_t, 5>> normalised;
  };
  const std::vector<Case> cases = {
      {"same style and size merge, the later close mark kept",
       {{10, 1, 10, 0x01}, {20, 1, 10, 0x02}},
       {{0, 20, 1, 10, 0x03}}},
      {"a forced break stops the merge", {{10, 1, 10, 0}, {20, 1, 10, 0x08}}, {{0, 10, 1, 10, 0}, {10, 20, 1, 10, 0x08}}},
      {"other styles stay apart", {{10, 1, 10, 0}, {20, 2, 10, 0}}, {{0, 10, 1, 10, 0}, {10, 20, 2, 10, 0}}},
      {"exclusion must agree", {{10, 1, 10, 0x10}, {20, 1, 10, 0}}, {{0, 10, 1, 10, 0x10}, {10, 20, 1, 10, 0}}},
      {"three in a row merge into one", {{5, 1, 3, 0}, {9, 1, 3, 0}, {12, 1, 3, 0x02}}, {{0, 12, 1, 3, 0x02}}},
  };
  for (const Case& c : cases) {
    TFeatureSegments s(&fTable);
    int32_t start = 0;
    for (const auto& [end, style, group, flags] : c.in) {
      s.Append(FeatureSegment{start, end, style, flags, group, 7, kPlainGapScale});
      start = end;
    }
    s.Normalize(0, start);
    EXPECT_EQ(Shape(s), c.normalised) << c.what;
  }
  TFeatureSegments marks = Segments({{10, 1, 10, 0x03}, {20, 2, 10, 0x03}, {30, 1, 3, 0}});
  marks.UpdateGroupMarks(0, 30);
  EXPECT_EQ(Shape(marks), (std::vector<std::array<int32_t, 5>>{
                              {0, 10, 1, 10, 0x01}, {10, 20, 2, 10, 0x02}, {20, 30, 1, 3, 0x01}}));
}

TEST_F(FeatureArrays, GroupSizeExclusionAndBreaksWorkOnTheSelection) {
  TFeatureSegments s = Segments({{30, 1, 10, 0x03}});
  s.SetSelection(20, 10);
  int32_t start = 0, end = 0;
  s.GetSelection(start, end);
  EXPECT_EQ(start, 10);
  EXPECT_EQ(end, 20);
  s.SetGroupSize(3, 1);
  EXPECT_EQ(Shape(s), (std::vector<std::array<int32_t, 5>>{
                          {0, 10, 1, 10, 0x03}, {10, 20, 1, 3, 0x03}, {20, 30, 1, 10, 0x03}}));
  int32_t size = 0;
  EXPECT_TRUE(s.GetGroupSize(size, 1));
  EXPECT_EQ(size, 3);
  EXPECT_FALSE(s.GetGroupSize(size, 0));
  s.SetGroupSize(10, 1);
  EXPECT_EQ(s.GetCount(), 1);  // back to one segment once the sizes agree
  s.SetExcluded(true, 1);
  EXPECT_TRUE(s.AllExcluded(10, 20));
  EXPECT_FALSE(s.AllExcluded(5, 20));
  s.SetExcluded(false, 1);
  EXPECT_EQ(s.GetCount(), 1);
  s.InsertLineBreaks();
  EXPECT_EQ(Shape(s), (std::vector<std::array<int32_t, 5>>{
                          {0, 10, 1, 10, 0x01}, {10, 20, 1, 10, 0x08}, {20, 30, 1, 10, 0x0A}}));
  s.RemoveLineBreaks();
  EXPECT_EQ(s.GetCount(), 2);  // the break at the selection's end lies outside its walk
  EXPECT_THROW(s.SetGroupSize(0, 1), std::logic_error);
}

TEST_F(FeatureArrays, FormatsOverAnEmptyRangeChangeTheSegmentThere) {
  TFeatureSegments s = Segments({{30, 1, 10, 0x03}});
  s.SetSelection(12, 12);
  TFormatString bold;
  FormatDefinition d = fBold;
  d.validMask = d.definedMask;
  d.ToFormatString(bold);
  s.ApplyFormat(bold, 1);
  ASSERT_EQ(s.GetCount(), 2);  // split at the insertion point: the segment holding it changes
  EXPECT_EQ(s.At(2).start, 12);
  EXPECT_EQ(fTable.At(s.At(2).styleIndex).textFace & 1, 1);
  EXPECT_EQ(fTable.At(s.At(1).styleIndex).textFace & 1, 0);
  EXPECT_GT(s.At(2).charWidth, 0);
  s.SetSelection(0, 30);
  TFormatString merged;
  s.GetFormat(merged, 1);
  EXPECT_TRUE(merged.HasAttribute(kFormatFont));
}

TEST_F(FeatureArrays, RegionTiersPackFirstFitAndForgetThe33rdLane) {
  TFeatureRegions regions(&fTable);
  auto add = [&](int32_t a, int32_t b) {
    FeatureRegion r;
    r.start = a, r.end = b, r.styleIndex = 1;
    regions.Append(r);
    regions.Last().labelHeight = 10;
  };
  add(0, 10);
  add(10, 20);
  regions.LayoutTiers();
  EXPECT_EQ(regions.At(1).tierTop, 0);
  EXPECT_EQ(regions.At(2).tierTop, 0);
  regions.DeleteAll();
  add(0, 10);
  add(5, 20);
  regions.LayoutTiers();
  EXPECT_EQ(regions.At(2).tierTop, 10);
  EXPECT_EQ(regions.BandHeight(0, 30), 20);
  EXPECT_EQ(regions.BandHeight(10, 30), 20);
  EXPECT_EQ(regions.BandHeight(20, 30), 0);
  regions.DeleteAll();
  for (int i = 0; i < 33; ++i) add(0, 100);
  regions.LayoutTiers();
  EXPECT_EQ(regions.At(32).tierTop, 310);
  EXPECT_EQ(regions.At(33).tierTop, 320);
}

TEST_F(FeatureArrays, SiteLabelsBlockTheirWidthAndFourPixels) {
  TFeatureSites sites(&fTable);
  auto add = [&](int32_t start, int32_t x) {
    FeatureSite s;
    s.start = start, s.end = start + 6, s.x = x, s.labelWidth = 30, s.labelHeight = 12, s.enzymeIndex = 1;
    sites.Append(s);
  };
  add(0, 10);
  add(3, 43);  // starts before 10 + 30 + 4
  add(5, 44);
  sites.LayoutLabelTiers(0, 100);
  EXPECT_EQ(sites.At(1).tierTop, 0);
  EXPECT_EQ(sites.At(2).tierTop, 12);
  EXPECT_EQ(sites.At(3).tierTop, 0);
  EXPECT_EQ(sites.BandHeight(0, 100), 24);
  EXPECT_EQ(sites.BandHeight(4, 100), 12);
  EXPECT_EQ(sites.GetEnzymes().AddIfAbsent("EcoRI", 1, 5), 1);
  EXPECT_EQ(sites.GetEnzymes().AddIfAbsent("EcoRI", 1, 5), 1);
  EXPECT_EQ(sites.GetEnzymes().AddIfAbsent("EcoRI", 1, 4), 2);
  auto copy = sites.CloneFeatures();
  copy->GetEnzymes().AddIfAbsent("BamHI", 1, 5);
  EXPECT_EQ(sites.GetEnzymes().GetCount(), 2);
  EXPECT_EQ(copy->GetEnzymes().GetCount(), 3);
}

TEST_F(FeatureArrays, StoredFormsAreByteForByteInBothVersions) {
  // Segments, current form, with their selection.
  TFeatureSegments segments = Segments({{8, 2, 10, 0x03}});
  segments.SetSelection(2, 5);
  CMemoryStream_AC out;
  segments.WriteFeatures(out);
  EXPECT_EQ(out.BytesAsString(), Bytes().L(1).L(0).L(8).L(2).L(3).L(10).W(7).W(0x100).L(2).L(5).s);
  EXPECT_EQ(fTable.At(2).saveMark, 2);  // the style was marked for the document's table

  // Regions, current form: texts as counts and bytes, -1 for none.
  TFeatureRegions regions(&fTable);
  FeatureRegion r;
  r.start = 3, r.end = 9, r.styleIndex = 1, r.flags = 1, r.labelHeight = 11, r.tierTop = 0;
  r.texts[2] = std::string("\x0A\x14", 2);
  r.texts[3] = Bytes().L(3).L(9).s;
  regions.Append(r);
  CMemoryStream_AC regionOut;
  regions.WriteFeatures(regionOut);
  const std::string regionBytes =
      Bytes().L(1).L(3).L(9).L(1).L(1).W(11).W(0).L(-1).L(-1).L(2).B(std::string("\x0A\x14", 2)).L(8).L(3).L(9).s;
  EXPECT_EQ(regionOut.BytesAsString(), regionBytes);
  TFeatureRegions back(&fTable);
  CMemoryStream_AC regionIn(regionBytes);
  back.ReadFeatures(regionIn);
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.At(1).texts[2], r.texts[2]);
  EXPECT_FALSE(back.At(1).texts[0].has_value());

  // Sites with their enzyme list; a long stored name is cut to 31 and reading goes on after it.
  const std::string longName(40, 'N');
  const std::string siteBytes = Bytes()
                                    .L(1)
                                    .L(4).L(10).L(2).L(0).W(30).W(12).W(0).L(-1).L(-1).L(1).L(55)
                                    .L(1).B(std::string(1, char(40)) + longName).W(1).W(5)
                                    .s;
  TFeatureSites sites(&fTable);
  CMemoryStream_AC siteIn(siteBytes);
  sites.ReadFeatures(siteIn);
  ASSERT_EQ(sites.GetCount(), 1);
  EXPECT_EQ(sites.At(1).x, 55);
  EXPECT_EQ(sites.At(1).styleIndex, 2);
  EXPECT_EQ(sites.GetEnzymes().At(1).name, longName.substr(0, 31));
  EXPECT_EQ(sites.GetEnzymes().At(1).cut2, 5);
  EXPECT_EQ(siteIn.GetRemaining(), 0);

  // Columns, old form: the header pair, then 8 bytes skipped per column.
  gStreamVersion = 0x01507000;
  const std::string oldColumns = Bytes().W(0).W(0).L(1).L(0).L(100).L(1).L(2).W(0).W(0).L('RPOS').Z(8).s;
  TFeatureColumns columns(&fTable);
  CMemoryStream_AC columnIn(oldColumns);
  columns.ReadFeatures(columnIn);
  ASSERT_EQ(columns.GetCount(), 1);
  EXPECT_EQ(columns.At(1).columnID, kRightPositionColumn);
  EXPECT_EQ(columns.IndexOfID('RPOS'), 1);
  EXPECT_EQ(columnIn.GetRemaining(), 0);

  // Old regions: markers in the element, texts after the array; a 0 marker reads no text.
  const std::string oldRegions = Bytes()
                                     .W(0).W(0).L(2)
                                     .L(0).L(6).L(1).L(0).W(11).W(0).L(1).L(1).L(1).L(1).Z(28)
                                     .L(6).L(12).L(1).L(0).W(11).W(0).L(0).L(0).L(0).L(1).Z(28)
                                     .L(2).B("\x01\x02").L(8).L(0).L(6)
                                     .L(8).L(6).L(12)
                                     .s;
  TFeatureRegions oldBack(&fTable);
  CMemoryStream_AC oldIn(oldRegions);
  oldBack.ReadFeatures(oldIn);
  ASSERT_EQ(oldBack.GetCount(), 2);
  EXPECT_EQ(oldBack.At(1).texts[2], std::string("\x01\x02"));
  EXPECT_FALSE(oldBack.At(1).texts[0].has_value());
  EXPECT_FALSE(oldBack.At(2).texts[2].has_value());
  EXPECT_EQ(oldBack.At(2).texts[3], Bytes().L(6).L(12).s);
  EXPECT_EQ(oldIn.GetRemaining(), 0);

  // Old segments: 8 bytes skipped after each.
  const std::string oldSegments = Bytes().W(0).W(0).L(1).L(0).L(8).L(1).L(3).L(10).W(7).W(0x100).Z(8).L(0).L(0).s;
  TFeatureSegments oldSegs(&fTable);
  CMemoryStream_AC oldSegIn(oldSegments);
  oldSegs.ReadFeatures(oldSegIn);
  EXPECT_EQ(Shape(oldSegs), (std::vector<std::array<int32_t, 5>>{{0, 8, 1, 10, 3}}));
  EXPECT_EQ(oldSegIn.GetRemaining(), 0);
}

TEST_F(FeatureArrays, SelfContainedStreamsCarryTheirStylesIntoAnotherTable) {
  TFeatureSegments segments = Segments({{8, 2, 10, 0x03}});
  CHandleOwner bytes(NewHandle(0));
  TClippingStream out(bytes.Get(), nullptr);
  segments.WriteFeatures(out);
  TFormatArray other;
  TFeatureSegments back(&other);
  TClippingStream in(bytes.Get(), nullptr);
  back.ReadFeatures(in);
  ASSERT_EQ(back.GetCount(), 1);
  ASSERT_EQ(other.GetCount(), 1);
  EXPECT_EQ(other.At(back.At(1).styleIndex).textFace, 1);
  // A key the document's table lacks is a broken contract.
  fTable.ClearSaveMarks();
  TFeatureSegments broken(&fTable);
  CMemoryStream_AC plain(Bytes().L(1).L(0).L(8).L(9).L(3).L(10).W(7).W(0x100).L(0).L(0).s);
  EXPECT_THROW(broken.ReadFeatures(plain), std::logic_error);
}

TEST_F(FeatureArrays, RebindingMovesStylesIntoTheNewTable) {
  TFeatureSegments segments = Segments({{8, 2, 10, 0x03}});
  TFormatArray other;
  other.Append(fPlain);
  segments.RebindFormatTable(&other);
  EXPECT_EQ(segments.GetFormatTable(), &other);
  EXPECT_EQ(segments.At(1).styleIndex, 2);
  EXPECT_EQ(other.At(2).textFace, 1);
  EXPECT_THROW(segments.RebindFormatTable(nullptr), std::logic_error);
}

// ---- residue text ----------------------------------------------------------------------------

TEST_F(FeatureArrays, FittingCutsLinesAtWholeGroupsAndForcedBreaks) {
  TFeatureSegments s = Segments({{100, 1, 10, 0x03}});
  // 25 residues and their two gaps fit; whole groups cut the line to 20.
  EXPECT_EQ(FitResidueCount(ResidueRun{s, nullptr, 0, 100}, 27 * 7, false, true), 20);
  EXPECT_EQ(FitResidueCount(ResidueRun{s, nullptr, 0, 100}, 27 * 7, false, false), 25);
  EXPECT_EQ(FitResidueCount(ResidueRun{s, nullptr, 0, 0}, 500, false, true), 0);
  EXPECT_EQ(FitResidueCount(ResidueRun{s, nullptr, 0, 100}, 0, false, true), 0);
  // A click on the right half of the fourth residue's cell gives the position after it.
  EXPECT_EQ(FitResidueCount(ResidueRun{s, nullptr, 0, 100}, 3 * 7 + 5, true, false), 4);
  EXPECT_EQ(FitResidueCount(ResidueRun{s, nullptr, 0, 100}, 3 * 7 + 2, true, false), 3);
  // A forced break at 30 ends the line there although more would fit.
  TFeatureSegments broken = Segments({{30, 1, 10, 0x01}, {100, 1, 10, 0x0A}});
  EXPECT_EQ(FitResidueCount(ResidueRun{broken, nullptr, 0, 100}, 80 * 7, false, true), 30);
  // No grouping never completes a group: no gaps.
  TFeatureSegments open = Segments({{100, 1, kNoGrouping, 0x03}});
  EXPECT_EQ(MeasureResidueText(ResidueRun{open, nullptr, 0, 50}), 50 * 7);
  EXPECT_EQ(MeasureResidueText(ResidueRun{s, nullptr, 0, 25}), 25 * 7 + 2 * 7);
  EXPECT_EQ(GroupPhaseAfter(ResidueRun{s, nullptr, 0, 25}), 5);
  // A segment closing a partial group adds its gap; the next restarts at phase 0.
  TFeatureSegments mixed = Segments({{5, 1, 10, 0x03}, {10, 1, 3, 0x03}});
  EXPECT_EQ(MeasureResidueText(ResidueRun{mixed, nullptr, 0, 10}), 10 * 7 + 7 + 7 + 7);
  EXPECT_EQ(GroupPhaseAfter(ResidueRun{mixed, nullptr, 0, 10}), 0);
}

TEST_F(FeatureArrays, LineArrayFindsLinesByPositionAndHeight) {
  TSequenceLineArray lines;
  for (int i = 0; i < 4; ++i) lines.Append(FeatureLine{i * 20, i * 30, 4, 1, 10, 3});
  lines.sequenceLength = 70;
  lines.totalHeight = 120;
  EXPECT_EQ(lines.LineAtPosition(0), 1);
  EXPECT_EQ(lines.LineAtPosition(39), 2);
  EXPECT_EQ(lines.LineAtPosition(40), 3);
  EXPECT_EQ(lines.LineAtV(59), 2);
  EXPECT_EQ(lines.GetLineEnd(4), 70);
  EXPECT_EQ(lines.GetTextTop(2), 34);
  EXPECT_EQ(lines.GetTextBottom(2), 48);
  lines.complementShift = 1;
  EXPECT_EQ(lines.GetTextBottom(2), 62);
  EXPECT_EQ(lines.GetLine(4).nextTop, 120);
  int32_t first = 0, last = 0;
  ASSERT_TRUE(lines.LinesInRect(0, 120, first, last));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(last, 4);
  ASSERT_TRUE(lines.LinesInRange(20, 40, first, last));
  EXPECT_EQ(first, 2);
  EXPECT_EQ(last, 2);
  EXPECT_THROW(lines.GetLineStart(5), std::logic_error);
}

class StandardCode : public TCodonMapper {
 public:
  StandardCode() {
    // TTT.. order: codon number = 16 * first + 4 * second + third over T, C, A, G as the tables
    // number them; only the letters used below matter: ATG Met, TAA stop, GCT Ala.
    for (int c = 0; c < 65; ++c) fAminoAcid[c] = 21;
  }
  void Set(const char* codon, int amino) { fAminoAcid[CodonNumberOf(codon)] = uint8_t(amino); }
  static int CodonNumberOf(const char* codon);
};

}  // namespace

#include "sequence/SequenceStream.h"

namespace {

int StandardCode::CodonNumberOf(const char* codon) { return CodonNumberOfLetters(reinterpret_cast<const uint8_t*>(codon)); }

TEST_F(FeatureArrays, RegionsTranslateInChunksAndCoverWholeCodons) {
  StandardCode code;
  code.Set("ATG", 12);
  code.Set("GCT", 0);
  code.Set("TAA", 20);
  // A region of 10 residues: three codons, stretches end at start + 9.
  TFeatureSegments s = Segments({{1000, 1, 10, 0x03}});
  const std::string residues = "CATGGCTTAANXAATG";
  FeatureRegion region;
  region.start = 1, region.end = 11;
  auto reader = [&](int32_t from, int32_t to, uint8_t* out) {
    for (int32_t p = from; p < to; ++p) out[p - from] = uint8_t(residues[size_t(p)]);
  };
  TranslateRegion(s, region, code, reader);
  EXPECT_EQ(*region.texts[2], std::string("\x0C\x00", 2) + "\x14");
  EXPECT_EQ(TranslationCursor::Stretches(region), (std::vector<std::pair<int32_t, int32_t>>{{1, 10}}));
  TranslationCursor cursor(s, region, nullptr);
  uint8_t letters[9];
  cursor.GetCodonRowText(letters, 9);
  EXPECT_EQ(std::string(letters, letters + 9), "MetAlaTer");
  // An excluded middle gives two stretches; the codon goes on across the gap.
  TFeatureSegments gap = Segments({{4, 1, 10, 0x01}, {6, 1, 10, 0x10}, {1000, 1, 10, 0x02}});
  FeatureRegion split;
  split.start = 1, split.end = 10;
  TranslateRegion(gap, split, code, reader);
  EXPECT_EQ(TranslationCursor::Stretches(split), (std::vector<std::pair<int32_t, int32_t>>{{1, 4}, {6, 9}}));
  EXPECT_EQ(split.texts[2]->size(), 2u);
  // A long region is translated 256 residues at a time and its letters fetched in pieces.
  std::string longResidues;
  for (int i = 0; i < 1200; ++i) longResidues += "ATG";
  FeatureRegion big;
  big.start = 0, big.end = 3600;
  TFeatureSegments whole = Segments({{3600, 1, 10, 0x03}});
  TranslateRegion(whole, big, code, [&](int32_t from, int32_t to, uint8_t* out) {
    for (int32_t p = from; p < to; ++p) out[p - from] = uint8_t(longResidues[size_t(p)]);
  });
  EXPECT_EQ(big.texts[2]->size(), 1200u);
  EXPECT_EQ(std::string(*big.texts[2]), std::string(1200, '\x0C'));
  // A line of 1024 ungrouped residues draws its letters in pieces of at most 256.
  TFeatureSegments open = Segments({{3600, 1, kNoGrouping, 0x03}});
  CGrafPtr port = CreateNewPort();
  {
    CPortSaver saver(port);
    TranslationCursor drawing(open, big, nullptr);
    int32_t counter = 0;
    MoveTo(10, 20);
    EXPECT_NO_THROW(drawing.DrawCodonRow(0, 1024, counter, true, true, 0));
    EXPECT_EQ(counter, 1024);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 10 + 1024 * 7);  // every letter in its residue's cell
  }
  DisposePort(port);
  TranslationCursor bigCursor(whole, big, nullptr);
  EXPECT_THROW(bigCursor.TranslateChunk(letters, 0, 3), std::logic_error);  // not a building cursor
  EXPECT_THROW(bigCursor.GetCodonRowText(letters, 257), std::logic_error);
}

// A codon that a group's gap parts keeps its name whole: its three letters are drawn side by
// side over its residues and the gap, never "M" and "et" on either side of the gap.
TEST_F(FeatureArrays, ACodonAcrossAGroupGapKeepsItsNameWhole) {
  StandardCode code;
  code.Set("ATG", 12);
  code.Set("GCT", 0);
  code.Set("TAA", 20);
  // Groups of 10: the fourth codon (residues 9 to 11) spans the gap after residue 10.
  const std::string residues = "ATGGCTTAAATGGCTTAA";
  TFeatureSegments grouped = Segments({{18, 1, 10, 0x03}});
  FeatureRegion region;
  region.start = 0, region.end = 18;
  TranslateRegion(grouped, region, code, [&](int32_t from, int32_t to, uint8_t* out) {
    for (int32_t p = from; p < to; ++p) out[p - from] = uint8_t(residues[size_t(p)]);
  });
  struct Letters : MPictureVisitor {
    void DrawText(const CPictureState&, Point pen, const std::string& text) override {
      for (const char c : text) {
        placed.emplace_back(c, pen.h);
        pen.h = int16_t(pen.h + CharWidth(uint8_t(c)));
      }
    }
    std::vector<std::pair<char, int16_t>> placed;
  } letters;
  CGrafPtr port = CreateNewPort();
  {
    CPortSaver saver(port);
    const Rect frame{0, 0, 40, 400};
    PicHandle picture = OpenPicture(&frame);
    TranslationCursor drawing(grouped, region, nullptr);
    int32_t counter = 0;
    MoveTo(10, 20);
    drawing.DrawCodonRow(0, 18, counter, false, false, 0);
    Point pen;
    GetPen(&pen);
    EXPECT_EQ(pen.h, 10 + 18 * 7 + 2 * 7);  // the pen ends after the residues and both groups' gaps
    ClosePicture();
    ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), letters);
    KillPicture(picture);
  }
  DisposePort(port);
  ASSERT_EQ(letters.placed.size(), 18u);
  std::string text;
  for (const auto& [c, h] : letters.placed) text += c;
  EXPECT_EQ(text, "MetAlaTerMetAlaTer");
  // Each letter a cell (7) after the one before within a codon, give or take its centring.
  for (size_t codon = 0; codon < 6; ++codon)
    for (size_t k = 1; k < 3; ++k) {
      const int step = letters.placed[3 * codon + k].second - letters.placed[3 * codon + k - 1].second;
      EXPECT_NEAR(step, 7, 3) << "codon " << codon << " letter " << k;
    }
}

}  // namespace
