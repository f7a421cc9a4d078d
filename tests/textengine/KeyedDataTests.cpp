#include <algorithm>

#include "platform/core/Streams.h"
#include "EngineTestSupport.h"

namespace {

std::string Coded(std::initializer_list<std::pair<int16_t, int64_t>> numbers) {
  PackState s;
  for (auto [code, value] : numbers) PackNumber(&s, code, value);
  std::vector<uint8_t> bytes = FinishPackedData(&s);
  return std::string(bytes.begin(), bytes.end());
}

const int16_t kAllKeys[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 17, 19, 23, 26, 296, 297};

std::string Write(StyledDoc doc) {
  CMemoryStream_AC stream;
  int32_t position = 0;
  EXPECT_EQ(WriteStyledDoc(doc, &position, kAllKeys, int32_t(std::size(kAllKeys)), WriteFileIOProc,
                           &stream, 0),
            0);
  return stream.BytesAsString();
}

int16_t Read(StyledDoc doc, const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  int32_t position = 0;
  return ReadStyledDoc(doc, &position, kAllKeys, int32_t(std::size(kAllKeys)), ReadFileIOProc,
                       &stream);
}

}  // namespace

TEST(KeyedCoding, NumbersAndRepeats) {
  EXPECT_EQ(Coded({{1, 0}}), std::string("\x01" "0\x03", 3));
  EXPECT_EQ(Coded({{1, -1}}), "\x01-1\x03");
  EXPECT_EQ(Coded({{1, 65535}}), "\x01" "FFFF\x03");
  EXPECT_EQ(Coded({{2, -2147483648LL}}), "\x02-80000000\x03");
  std::string ten = Coded({{1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}, {1, 5}});
  EXPECT_EQ(ten, "\x01" "5\xC1\x09\x03");
  EXPECT_EQ(Coded({{2, 7}, {2, 7}, {2, 7}}), "\x02" "7\x82\x82\x03");
  PackState s;
  for (int i = 0; i < 131; ++i) PackNumber(&s, 2, 9);
  std::vector<uint8_t> run = FinishPackedData(&s);
  EXPECT_EQ(std::string(run.begin(), run.end()), "\x02" "9\xC2\x7F\xC2\x03\x03");
  UnpackState u;
  InitUnpacker(&u, run.data(), int32_t(run.size()));
  int64_t sum = 0;
  for (int i = 0; i < 131; ++i) sum += UnpackNumber(&u);
  EXPECT_EQ(sum, 131 * 9);
  EXPECT_EQ(UnpackNumber(&u), 0);  // numbers missing at the end read as 0
}

// A byte run whose length has more digits than any run's is where counting and measuring stop;
// its length overflowed and sent the scan outside the item.
TEST(KeyedCoding, CountingStopsAtAByteRunLengthOfTooManyDigits) {
  // The item lies inside a larger buffer, so that a scan sent backwards stays readable.
  const std::string buffer = std::string(32, '0') + std::string("\x01" "5", 2) + std::string(1, '\0') +
                             "FFFFFFFFFFFFFFF0,abc" + "\x03";
  UnpackState u;
  InitUnpacker(&u, reinterpret_cast<const uint8_t*>(buffer.data()) + 32, int32_t(buffer.size() - 32));
  EXPECT_EQ(CountUnpackedValues(&u), 1);
  EXPECT_EQ(MeasureUnpackedData(&u), 2);
  EXPECT_EQ(UnpackNumber(&u), 5);
}

class KeyedData : public EngineTest {
 protected:
  StyledDoc RichDocument(int paragraphs, std::string* textOut);
};

// A document of the given paragraphs with what every item stores: bold and larger runs in a
// second font (so three and more style runs), a centred paragraph with tab stops, and two
// marker runs before the sentinel, one with a name long enough for its own array.
StyledDoc KeyedData::RichDocument(int paragraphs, std::string* textOut) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  std::string text;
  for (int i = 0; i < paragraphs; ++i) text += "Paragraph " + std::to_string(i) + " of styled text.\r";
  SetText(doc, text);
  const int32_t length = int32_t(text.size());
  StyleInfo s;
  std::memcpy(static_cast<void*>(&s), &StylesOf(doc)[0], sizeof(StyleInfo));
  s.attributes[kAttrBold] = -1;
  ReplaceRuns(doc, false, 10, std::min(400, length - 20), AddStyleInfo(doc, nullptr, 9, &s));
  s.pointSize = 18 << 16;
  FontInfo times = MakeFontInfo(doc, "Times");
  s.fontIndex = int16_t(AddFontInfo(doc, &times));
  ReplaceRuns(doc, false, length / 2, length * 2 / 3, AddStyleInfo(doc, nullptr, 9, &s));
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(doc)[0], sizeof(ParagraphInfo));
  p.alignment = 2;
  p.tabCount = 2;
  p.tabs[0] = TabStop{1, 72, 0, 0};
  p.tabs[1] = TabStop{4, 144, '.', 0};
  ReplaceRuns(doc, true, 0, 29, AddParagraphInfo(doc, nullptr, 9, &p));
  NormalizeStyledDocRuns(doc, 1, 1);
  // Two marker runs before the sentinel: a short name and one long enough for its own array.
  RecordArray markers = DocRecord(doc)->markers[0];
  InsertRecords(markers, 0, 2);
  std::memset(markers->records, 0, 2 * sizeof(MarkerRun));
  MarkerRun* m = RecordsOf<MarkerRun>(markers);
  m[0].start = 20;
  m[0].end = 90;
  m[0].stateValues[1] = 3;
  m[0].key = 1;
  m[1].start = length / 2;
  m[1].end = length / 2 + 40;
  m[1].key = 2;
  m[1].userValues[2] = -7;
  SetMarkerName(doc, &m[0], "promoter");
  SetMarkerName(doc, &m[1], std::string(80, 'x'));
  // The lists the remaining items keep: copy ranges, the stored list, exclusion references, a
  // font-name record and anchors.
  StyledDocRecord* d = DocRecord(doc);
  d->copyRanges = NewRecordArray(DocMemory(doc), 8, 0, 4, 0);
  ResizeRecordArray(d->copyRanges, 2);
  const int32_t ranges[] = {3, 9, 20, 25};
  std::memcpy(d->copyRanges->records, ranges, sizeof ranges);
  ResizeRecordArray(d->storedList, 3);
  for (int32_t i = 0; i < 3; ++i) RecordsOf<int32_t>(d->storedList)[i] = 100 * i - 7;
  ResizeRecordArray(d->exclusionRefs, 2);
  RecordsOf<intptr_t>(d->exclusionRefs)[0] = 7;
  RecordsOf<intptr_t>(d->exclusionRefs)[1] = 11;
  ResizeRecordArray(d->nameRecords, 1);
  std::memset(d->nameRecords->records, 0, 68);
  std::memcpy(d->nameRecords->records, "\x05Times", 6);
  const int16_t nameWords[] = {3, -4};
  std::memcpy(d->nameRecords->records + 64, nameWords, sizeof nameWords);
  ResizeRecordArray(d->anchors, 2);
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t offset = 10 + 5 * i;
    const int16_t number = int16_t(i + 1);
    std::memcpy(d->anchors->records + 6 * i, &offset, 4);
    std::memcpy(d->anchors->records + 6 * i + 4, &number, 2);
  }
  *textOut = text;
  return doc;
}

TEST_F(KeyedData, DocumentRoundTripsByteForByte) {
  std::string text;
  StyledDoc doc = RichDocument(300, &text);
  ASSERT_GE(DocRecord(doc)->textBlocks->count, 3);
  ASSERT_GE(DocRecord(doc)->styleRuns->count, 4);
  std::string first = Write(doc);
  EXPECT_EQ(first.substr(0, 26), std::string("FFFF0000000600040002\x01" "77AA\x03", 26));

  StyledDoc copy = NewStyledDoc(&fGlobals);
  ASSERT_EQ(Read(copy, first), 0);
  EXPECT_EQ(GetStyledDocText(copy, 0, GetStyledDocTextLength(copy)), text);
  EXPECT_EQ(DocRecord(copy)->textBlocks->count, DocRecord(doc)->textBlocks->count);
  ASSERT_EQ(DocRecord(copy)->markers[0]->count, 3);
  EXPECT_EQ(GetMarkerName(&RecordsOf<MarkerRun>(DocRecord(copy)->markers[0])[1]), std::string(80, 'x'));
  std::string second = Write(copy);
  EXPECT_EQ(second, first);
  DisposeStyledDoc(copy);
  DisposeStyledDoc(doc);
}

TEST_F(EngineTest, TruncatedOrCorruptStreamsFailCleanly) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  SetText(doc, std::string(5000, 'q') + "\r tail");
  std::string bytes = Write(doc);
  // Every truncation either reads (ending on an item boundary) or fails with a code; the
  // document stays consistent either way.
  for (size_t cut = 1; cut < bytes.size(); cut += 37) {
    StyledDoc target = NewStyledDoc(&fGlobals);
    int16_t err = Read(target, bytes.substr(0, cut));
    StyledDocRecord* d = DocRecord(target);
    int32_t sum = 0;
    for (int32_t i = 0; i < d->textBlocks->count; ++i) {
      const TextBlock& b = BlocksOf(d->textBlocks)[i];
      EXPECT_EQ(b.start, sum);
      sum = b.end;
    }
    EXPECT_EQ(sum, d->textLength) << "cut " << cut << " err " << err;
    DisposeStyledDoc(target);
  }
  struct Case {
    std::string bytes;
    int16_t expected;
  } cases[] = {
      {"00060000000200000000" "\x03\x03", 769},                        // first item not a version
      {std::string("FFFF0000000600040002\x01" "77AB\x03", 26), 769},    // wrong version check
      {"FFFF7FFFFFFF00040002", 769},                                    // length beyond the data
      {"FFZZ0000000000000000", 769},                                    // not hexadecimal
  };
  for (const Case& c : cases) {
    StyledDoc target = NewStyledDoc(&fGlobals);
    EXPECT_EQ(Read(target, c.bytes), c.expected) << c.bytes;
    DisposeStyledDoc(target);
  }
  // A huge count in a run item is refused rather than allocated.
  StyledDoc target = NewStyledDoc(&fGlobals);
  EXPECT_EQ(Read(target, std::string(bytes.substr(0, 26)) + "0004000000060FFFFFFF\x02" "0\x01" "0\x03"), 769);
  DisposeStyledDoc(target);
  // Items of keys outside the list are skipped; a stop item ends the read.
  StyledDoc skip = NewStyledDoc(&fGlobals);
  std::string withStop = bytes.substr(0, 26) + "FFFE0000000000000000" + "garbage";
  EXPECT_EQ(Read(skip, withStop), 0);
  DisposeStyledDoc(skip);
  DisposeStyledDoc(doc);
}

// Damage anywhere, not only at the end: every byte of a document of every item flipped in turn.
// Each read either succeeds or fails with a code, leaves the engine's shared settings as they
// were, and a good document reads in full afterwards.
TEST_F(KeyedData, BitFlippedDocumentsFailCleanlyAndLeaveTheEngineAsItWas) {
  std::string text;
  StyledDoc doc = RichDocument(12, &text);
  ASSERT_GE(DocRecord(doc)->styleRuns->count, 4);
  const std::string good = Write(doc);
  DisposeStyledDoc(doc);
  const StyledTextMachineFields machine = fGlobals.machine;
  const RGBColor background = fGlobals.defaultBackground, backgroundCopy = fGlobals.backgroundCopy;
  int failures = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    std::string damaged = good;
    damaged[at] = char(uint8_t(damaged[at]) ^ uint8_t(1u << (at * 3 % 8)));
    StyledDoc target = NewStyledDoc(&fGlobals);
    int16_t err = 0;
    EXPECT_NO_THROW(err = Read(target, damaged)) << "byte " << at;
    if (err != 0) ++failures;
    const StyledDocRecord* d = DocRecord(target);
    int32_t sum = 0;
    for (int32_t i = 0; i < d->textBlocks->count; ++i) {
      const TextBlock& b = BlocksOf(d->textBlocks)[i];
      EXPECT_EQ(b.start, sum) << "byte " << at;
      sum = b.end;
    }
    EXPECT_EQ(sum, d->textLength) << "byte " << at << " err " << err;
    DisposeStyledDoc(target);
    ASSERT_EQ(std::memcmp(&machine, &fGlobals.machine, sizeof machine), 0) << "byte " << at << " err " << err;
    ASSERT_TRUE(background == fGlobals.defaultBackground && backgroundCopy == fGlobals.backgroundCopy)
        << "byte " << at;
    StyledDoc copy = NewStyledDoc(&fGlobals);
    ASSERT_EQ(Read(copy, good), 0) << "after byte " << at << " err " << err;
    EXPECT_EQ(GetStyledDocText(copy, 0, GetStyledDocTextLength(copy)), text);
    DisposeStyledDoc(copy);
  }
  EXPECT_GT(failures, 0);  // the damage was seen, not only read past
}

namespace {

std::string Item(int key, uint32_t info, PackState* s) {
  std::vector<uint8_t> data = FinishPackedData(s);
  char header[21];
  std::snprintf(header, sizeof header, "%04X%08X%08X", unsigned(key), unsigned(data.size()), unsigned(info));
  return std::string(header, 20) + std::string(data.begin(), data.end());
}

// A stream of the version item and a document item of the given data version.
std::string OldStream(int32_t version) {
  PackState v;
  PackNumber(&v, 1, 0x77AA);
  PackState d;
  PackNumber(&d, 2, version);
  return Item(0xFFFF, 0x40002, &v) + Item(0, 0, &d);
}

}  // namespace

// Old layouts store fewer values per record: many records of them are still read, not refused.
TEST_F(EngineTest, ManyRecordsOfTheOldestLayoutsAreRead) {
  constexpr int kRecords = 24;
  PackState fonts;
  for (int i = 0; i < kRecords; ++i) {
    std::string name(64, '\0');
    name[0] = 5;
    std::memcpy(&name[1], "Font", 4);
    name[5] = char('A' + i);
    PackBytes(&fonts, name.data(), 64);
    for (int k = 0; k < 4; ++k) PackNumber(&fonts, 1, k == 2 ? 100 + i : 0);  // flags .. script
    for (int k = 0; k < 10; ++k) PackNumber(&fonts, 2, 0);  // language, extra word, user words
  }
  StyledDoc doc = NewStyledDoc(&fGlobals);
  ASSERT_EQ(Read(doc, OldStream(0xFF) + Item(8, kRecords, &fonts)), 0);
  ASSERT_EQ(DocRecord(doc)->fonts->count, kRecords);
  for (int i = 0; i < kRecords; ++i) EXPECT_EQ(FontsOf(doc)[i].version, 0x10000001u) << i;
  EXPECT_EQ(FontsOf(doc)[kRecords - 1].name[5], 'A' + kRecords - 1);
  DisposeStyledDoc(doc);

  PackState paragraphs;
  for (int i = 0; i < kRecords; ++i) {
    PackNumber(&paragraphs, 1, i % 3);  // alignment
    for (int k = 0; k < 26; ++k) PackNumber(&paragraphs, k < 2 ? 1 : 2, k == 3 ? 10 * i : 0);
    PackNumber(&paragraphs, 1, 0);  // no tab stops; no default tab spacing before version 8
  }
  doc = NewStyledDoc(&fGlobals);
  ASSERT_EQ(Read(doc, OldStream(7) + Item(7, kRecords, &paragraphs)), 0);
  ASSERT_EQ(DocRecord(doc)->paragraphs->count, kRecords);
  EXPECT_EQ(ParagraphsOf(doc)[kRecords - 1].alignment, (kRecords - 1) % 3);
  DisposeStyledDoc(doc);
}

// A stored table row claiming two thousand million columns is read as a row of the most cells a
// line can number, so laying it out walks a bounded row.
TEST_F(EngineTest, AStoredRowsColumnCountIsBounded) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  const char tab = char(SpecialCharCode(&fGlobals, kCharTab));
  SetText(doc, std::string("a") + tab + "b\rafter");
  ParagraphInfo row;
  std::memcpy(static_cast<void*>(&row), &ParagraphsOf(doc)[0], sizeof(ParagraphInfo));
  row.columnCount = 0x7FFFFFFF;
  ASSERT_EQ(TableCellCount(&row), kMaxTableCells);
  ReplaceRuns(doc, true, 0, 4, AddParagraphInfo(doc, nullptr, 9, &row));
  const std::string bytes = Write(doc);
  DisposeStyledDoc(doc);

  StyledDoc copy = NewStyledDoc(&fGlobals);
  ASSERT_EQ(Read(copy, bytes), 0);
  ParagraphInfo* read = ParagraphInfoAt(copy, 0);
  const int32_t columns = read->columnCount;
  UnlockRecordArray(DocRecord(copy)->paragraphs);
  UnlockRecordArray(DocRecord(copy)->paragraphRuns);
  ASSERT_EQ(columns, kMaxTableCells);
  LayOutStyledDocThrough(copy, GetStyledDocTextLength(copy), 0);
  EXPECT_EQ(GetTableColumnAt(copy, 2), 1);
  DisposeStyledDoc(copy);
}

// Stored cell widths at the ends of their range lay out without overflowing: the least default
// column width (a percentage) and the widest cells.
TEST_F(EngineTest, StoredRowWidthsAtTheirLimitsLayOut) {
  struct Case {
    const char* name;
    int32_t defaultWidth;
    int32_t cellWidth;
  };
  const Case cases[] = {
      {"least percentage", INT32_MIN, 0},
      {"large percentage", -2000000, 0},
      {"widest cells", 80, INT32_MAX},
  };
  const char tab = char(SpecialCharCode(&fGlobals, kCharTab));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StyledDoc doc = NewStyledDoc(&fGlobals);
    SetText(doc, std::string("a") + tab + "b" + tab + "c\rafter");
    ParagraphInfo row;
    std::memcpy(static_cast<void*>(&row), &ParagraphsOf(doc)[0], sizeof(ParagraphInfo));
    row.columnCount = 3;
    row.alignment = 1;  // centred: the row offset sums the widths
    row.tableWords1[0] = c.defaultWidth;
    row.tabCount = 3;
    for (int i = 0; i < 3; ++i) row.tabs[i] = TabStop{1, c.cellWidth, 0, 0};
    ReplaceRuns(doc, true, 0, 6, AddParagraphInfo(doc, nullptr, 9, &row));
    StyledDoc copy = NewStyledDoc(&fGlobals);
    ASSERT_EQ(Read(copy, Write(doc)), 0);
    LayOutStyledDocThrough(copy, GetStyledDocTextLength(copy), 0);
    EXPECT_EQ(GetTableColumnAt(copy, 4), 2);
    DisposeStyledDoc(copy);
    DisposeStyledDoc(doc);
  }
}

// A stored document's drawing origin and the corners of its page area lie within ±2^28; outside,
// the document is damaged and refused (a page far from an absurd origin overflowed 32 bits when it
// was rescaled on reading, and the sums of origin and page when it was laid out). Within them, an
// area rescaled on reading (it was stored at another resolution) moves toward its centre of scaling
// when shrunk (the origin, negated for a negative edge, as the scale mapping has it) and stays
// within them when grown.
TEST_F(KeyedData, AStoredPageAndOriginAreBoundedAndRescaledWithinTheirBounds) {
  constexpr int32_t kFar = kMaxStoredCoordinate;
  // The stored resolution as a multiple of the reading device's: 2 shrinks the page by half, 1/4
  // (written as -4) grows it fourfold.
  auto stored = [&](LongPoint origin, LongRect page, int32_t resolutionTimes) {
    StyledDoc doc = NewStyledDoc(&fGlobals);
    SetText(doc, "Some text\r");
    StyledDocRecord* d = DocRecord(doc);
    SetRectShape(d->pageArea, &page);
    d->device.origin = origin;
    const uint32_t resolution = GetDeviceResolution(&d->device);
    const uint32_t dpi = resolution >> 16;
    d->deviceResolution = (resolutionTimes > 0 ? dpi * uint32_t(resolutionTimes) : dpi / uint32_t(-resolutionTimes)) << 16 |
                          (resolution & 0xFFFF);
    const std::string bytes = Write(doc);
    DisposeStyledDoc(doc);
    return bytes;
  };
  const struct {
    const char* what;
    LongPoint origin;  // v, h
    LongRect page;     // top, left, bottom, right
  } refused[] = {
      {"origin far below", {-2000000000, 0}, {0, 0, 100, 100}},
      {"origin at the end", {0, INT32_MIN}, {0, 0, 100, 100}},
      {"page corner far out", {0, 0}, {0, 0, 2100000000, 100}},
      {"page just past the bound", {0, 0}, {-kFar - 1, 0, 100, 100}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    StyledDoc copy = NewStyledDoc(&fGlobals);
    EXPECT_NE(Read(copy, stored(c.origin, c.page, 2)), 0);
    DisposeStyledDoc(copy);
  }
  const struct {
    const char* what;
    LongPoint origin;
    LongRect page;
    int32_t resolutionTimes;
  } rescaled[] = {
      {"edges above a negative origin, halved", {-kFar, -kFar}, {0, 0, kFar / 2, kFar}, 2},
      {"edges below a negative origin, halved", {-kFar, -kFar}, {-kFar, -kFar, -100, -1}, 2},
      {"edges at the bounds, grown fourfold", {-kFar, kFar}, {-kFar, -kFar, kFar, kFar}, -4},
      {"a page far from its origin, grown fourfold", {1, -1}, {0, 0, kFar, kFar}, -4},
  };
  for (const auto& c : rescaled) {
    SCOPED_TRACE(c.what);
    StyledDoc copy = NewStyledDoc(&fGlobals);
    ASSERT_EQ(Read(copy, stored(c.origin, c.page, c.resolutionTimes)), 0);
    LongRect page;
    GetRectShapeBounds(DocRecord(copy)->pageArea, &page);
    for (int32_t edge : {page.top, page.left, page.bottom, page.right}) EXPECT_TRUE(IsStoredCoordinate(edge)) << edge;
    if (c.resolutionTimes > 0) {
      auto towardCentre = [](int32_t origin, int32_t before, int32_t after) {
        const int64_t centre = before >= 0 ? int64_t(origin) : -int64_t(origin);
        return std::min<int64_t>(centre, before) <= after && after <= std::max<int64_t>(centre, before);
      };
      EXPECT_TRUE(towardCentre(c.origin.v, c.page.top, page.top)) << page.top;
      EXPECT_TRUE(towardCentre(c.origin.h, c.page.left, page.left)) << page.left;
      EXPECT_TRUE(towardCentre(c.origin.v, c.page.bottom, page.bottom)) << page.bottom;
      EXPECT_TRUE(towardCentre(c.origin.h, c.page.right, page.right)) << page.right;
    }
    DisposeStyledDoc(copy);
  }
}
