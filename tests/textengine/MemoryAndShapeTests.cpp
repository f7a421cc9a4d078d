#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "EngineTestSupport.h"

namespace {

int gFailuresLeft = 0;
void* FailingAlloc(void* block, size_t size) {
  if (gFailuresLeft > 0) {
    --gFailuresLeft;
    return nullptr;
  }
  return std::realloc(block, size);
}

std::string gStoredOverride;
bool ReadStoredOverride(std::string* bytes) {
  *bytes = gStoredOverride;
  return true;
}

}  // namespace

// The stored override of the limits and special characters is copied over the machine's fields,
// and never past them, however long the stored bytes are.
TEST_F(EngineTest, TheStoredOverrideReplacesTheMachineFieldsAndNothingAfterThem) {
  StyledTextMachineFields wanted = fGlobals.machine;
  wanted.limits[3] = 36;  // the default tab spacing
  wanted.symbolFont = 7;
  wanted.strings[2][1] = '*';
  gStoredOverride.assign(reinterpret_cast<const char*>(&wanted), sizeof wanted);
  gStoredOverride.append(200, '\xEE');
  SetPsdfResourceProc(&ReadStoredOverride);
  RecordMemoryGlobals memory;
  StyledTextGlobals globals;
  InitRecordMemory(&memory, 0);
  InitStyledTextGlobals(&globals, &memory);
  SetPsdfResourceProc(nullptr);
  EXPECT_EQ(std::memcmp(&globals.machine, &wanted, sizeof wanted), 0);
  EXPECT_EQ(globals.defaultParagraph.defaultTabSpacing, 36);
  // The fields after the machine's are as they are without the override.
  EXPECT_EQ(std::memcmp(&globals.defaultFont, &fGlobals.defaultFont, sizeof(FontInfo)), 0);
  EXPECT_EQ(std::memcmp(&globals.defaultStyle, &fGlobals.defaultStyle, sizeof(StyleInfo)), 0);
  DisposeStyledTextMachine(&globals);
  DisposeRecordMemory(&memory);
}

TEST_F(EngineTest, RecordArraysGrowByTheirGrowthAndReuseSlots) {
  struct Case {
    int16_t growth;
    int resizes;  // block growths over ten single appends
  } cases[] = {{0, 10}, {4, 2}};
  for (const Case& c : cases) {
    RecordArray a = NewRecordArray(&fMemory, 4, 0, c.growth, 1);
    EXPECT_EQ(GetRecordArrayFlags(a), 128u);
    int resizes = 0;
    for (int i = 0; i < 10; ++i) {
      int32_t room = a->room;
      AppendRecords(a, 1, 1);
      UnlockRecordArray(a);
      if (a->room != room) ++resizes;
    }
    EXPECT_EQ(resizes, c.resizes) << "growth " << c.growth;
    EXPECT_EQ(GetRecordArrayCount(a), 10);
    DeleteRecords(a, 3, 0);
    EXPECT_EQ(GetRecordArrayCount(a), 10);
    DeleteRecords(a, 8, 2);
    EXPECT_EQ(GetRecordArrayCount(a), 8);
    DisposeRecordArray(a);
  }
  // The 257th live array grows the master list; a disposed low slot is used next.
  size_t before = fMemory.masterList.size();
  std::vector<RecordArray> arrays;
  while (fMemory.freeSlot >= 0) arrays.push_back(NewRecordArray(&fMemory, 1, 0, 0, 0));
  RecordArray extra = NewRecordArray(&fMemory, 1, 0, 0, 0);
  EXPECT_EQ(fMemory.masterList.size(), before + 256);
  int32_t slot = arrays[3]->masterSlot;
  DisposeRecordArray(arrays[3]);
  RecordArray reused = NewRecordArray(&fMemory, 1, 0, 0, 0);
  EXPECT_EQ(reused->masterSlot, slot);
  EXPECT_EQ(SumOwnerMemory(&fMemory, 0, 0), SumOwnerMemory(&fMemory, 0, 0));
  EXPECT_GT(SumOwnerMemory(&fMemory, 0, 1), 24000);  // the globals' scratch array counts too
  (void)extra;
}

TEST_F(EngineTest, LocksNestAndUnlockLevelByLevel) {
  RecordArray a = NewRecordArray(&fMemory, 8, 2, 0, 1);
  LockRecordArray(a);
  LockRecordArray(a);
  UnlockRecordArray(a);
  EXPECT_EQ(GetRecordArrayLockCount(a), 1);
  UnlockRecordArray(a);
  EXPECT_EQ(GetRecordArrayLockCount(a), 0);
  DisposeRecordArray(a);
}

TEST_F(EngineTest, NestedFramesResumeInnermostFirstAndNoFrameFailsTheCall) {
  int reached = 0;
  try {
    StyledTryFrame outer(&fMemory);
    try {
      StyledTryFrame inner(&fMemory);
      ThrowStyledError(&fMemory, 769, nullptr);
    } catch (const CException_AC& e) {
      reached = 1;
      EXPECT_EQ(e.GetError(), 769);
      ThrowStyledError(&fMemory, -39, nullptr);
    }
  } catch (const CException_AC& e) {
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(e.GetError(), -39);
    reached = 2;
  }
  EXPECT_EQ(reached, 2);
  EXPECT_EQ(fMemory.tryFrames, nullptr);
  // No frame: the failure is reported to the caller; the program goes on.
  EXPECT_THROW(ThrowStyledError(&fMemory, -108, nullptr), CException_AC);
}

TEST_F(EngineTest, ShortMemoryGivesUpTheReserveThenFails) {
  fMemory.allocProc = FailingAlloc;
  gFailuresLeft = 1;  // the first try fails, the retry after giving up the reserve succeeds
  RecordArray a = NewRecordArray(&fMemory, 4, 10, 0, 1);
  EXPECT_EQ(a->count, 10);
  EXPECT_NE(fMemory.reserve, nullptr);  // taken back after the success
  gFailuresLeft = 2;
  int32_t room = a->room;
  try {
    ResizeRecordArray(a, 1000);
    FAIL();
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), -108);
  }
  EXPECT_EQ(a->count, 10);
  EXPECT_EQ(a->room, room);
  gFailuresLeft = 0;
  EXPECT_EQ(MapFileError(-33), -34);
  EXPECT_EQ(MapFileError(-43), -36);
}

TEST(Geometry, ScaleMappingTable) {
  struct Case {
    int32_t code, origin, value, expected;
  } cases[] = {{0x00020001, 0, 10, 20}, {-0x00020001, 0, 20, 10}, {0x00020001, 5, 10, 15},
               {0, 7, 10, 10}, {0x00FF00FF, 0, 123, 123},
               // Far values pin to the 32-bit ends instead of wrapping past them.
               {0x00480001, 1, 1 << 28, INT32_MAX}, {0x00480001, 1, -(1 << 28), INT32_MIN}};
  for (const Case& c : cases) {
    int32_t v = c.value;
    MapValueThroughScale(c.code, c.origin, &v);
    EXPECT_EQ(v, c.expected) << std::hex << c.code;
  }
  LongRect r{}, t1{0, 0, 10, 10}, t2{0, 10, 10, 20};
  EXPECT_FALSE(SectLongRects(&t1, &t2, &r));
  LongRect point{5, 5, 5, 5}, b{1, 2, 3, 4}, out;
  UnionLongRects(point, b, &out);
  EXPECT_EQ(out, b);
}

TEST_F(EngineTest, ShapesMergeSubtractAndIntersect) {
  RectShape s = NewRectShape(&fMemory, nullptr);
  EXPECT_TRUE(IsRectShapeEmpty(s));
  EXPECT_EQ(s->count, 2);
  LongRect a{0, 0, 10, 10}, b{10, 0, 20, 10};
  AddRectToRectShape(s, &a);
  AddRectToRectShape(s, &b);
  EXPECT_EQ(CountShapeRects(s), 1);
  EXPECT_EQ(GetShapeRect(s, 1), (LongRect{0, 0, 20, 10}));
  EXPECT_EQ(GetShapeRect(s, 0), (LongRect{0, 0, 20, 10}));

  RectShape result = NewRectShape(&fMemory, nullptr);
  SubtractRectShapes(s, s, result);
  EXPECT_TRUE(IsRectShapeEmpty(result));

  // Overlapping union keeps the area without overlaps.
  RectShape u = NewRectShape(&fMemory, nullptr);
  LongRect r1{0, 0, 10, 10}, r2{5, 5, 15, 15};
  UnionRectIntoShape(u, &r1);
  UnionRectIntoShape(u, &r2);
  int64_t area = 0;
  for (int32_t i = 1; i <= CountShapeRects(u); ++i) {
    LongRect r = GetShapeRect(u, i);
    area += int64_t(r.Width()) * r.Height();
    for (int32_t j = i + 1; j <= CountShapeRects(u); ++j) {
      LongRect q = GetShapeRect(u, j);
      EXPECT_FALSE(SectLongRects(&r, &q, nullptr));
    }
  }
  EXPECT_EQ(area, 175);
  EXPECT_TRUE(IntersectRectShapes(u, s, result));
  EXPECT_EQ(GetShapeRect(result, 0), (LongRect{0, 0, 15, 10}));
}

TEST_F(EngineTest, PageRepeatOffsetOfARepeatingArea) {
  StyledDoc doc = NewStyledDoc(&fGlobals);
  RectShape page = NewRectShape(&fMemory, nullptr);
  LongRect p1{0, 0, 100, 50}, p2{0, 60, 100, 110};
  AddRectToRectShape(page, &p1);
  AppendRectMerging(page, p2);
  SetStyledDocAreas(doc, nullptr, page, nullptr);
  StyledDocInfo info;
  GetStyledDocInfo(doc, &info);
  info.flags = kInfoRepeatDown;
  info.vRepeatGap = 20;
  SetStyledDocInfo(doc, &info, 0, 0);
  GetStyledDocInfo(doc, &info);
  EXPECT_EQ(info.flags, 0x5u);
  LongPoint offset;
  EXPECT_EQ(PageRepeatOffset(doc, 5, &offset), 1);
  EXPECT_EQ(offset.v, 240);
  DisposeStyledDoc(doc);
}
