#include <gtest/gtest.h>

#include "platform/core/Arrays.h"
#include "platform/core/Dates.h"
#include "platform/core/Dependencies.h"
#include "platform/core/FixedMath.h"
#include "platform/core/Handles.h"
#include "platform/core/TextUtils.h"

namespace {

TEST(Handles, ResizeKeepsBytesAndZeroesGrowth) {
  CHandleOwner h(NewHandleFromBytes("abcd", 4));
  SetHandleSize(h.Get(), 6);
  EXPECT_EQ(HandleToString(h.Get()), std::string("abcd\0\0", 6));
  HandleInsert(h.Get(), 1, "XY", 2);
  EXPECT_EQ(HandleToString(h.Get()).substr(0, 6), "aXYbcd");
  HandleDelete(h.Get(), 0, 3);
  EXPECT_EQ(HandleToString(h.Get()).substr(0, 3), "bcd");
  EXPECT_THROW(HandleDelete(h.Get(), 2, 100), CException_AC);
}

TEST(Arrays, OneBasedIndexingAndContracts) {
  TemplateArray_AC<int> a;
  a.Append(10);
  a.Append(30);
  a.InsertBefore(2, 20);
  EXPECT_EQ(a.GetCount(), 3);
  EXPECT_EQ(a.At(1), 10);
  EXPECT_EQ(a.At(2), 20);
  EXPECT_EQ(a.Find(30), 3);
  EXPECT_EQ(a.Find(99), 0);
  EXPECT_THROW(a.At(0), std::logic_error);
  EXPECT_THROW(a.At(4), std::logic_error);
  a.DeleteElementAt(1);
  EXPECT_EQ(a.At(1), 20);

  TemplateSortedArray_AC<int> s;
  for (int v : {5, 1, 3, 3}) s.Insert(v);
  EXPECT_EQ(s.Items(), (std::vector<int>{1, 3, 3, 5}));
  EXPECT_EQ(s.Search(3), 2);
  EXPECT_EQ(s.Search(4), 0);
}

struct Counted {
  static int alive;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

TEST(Arrays, AutoListDeletesItsElements) {
  {
    TemplateAutoList_AC<Counted> list;
    list.Append(new Counted);
    list.Append(new Counted);
    Counted* kept = list.RemoveElementAt(1);
    EXPECT_EQ(Counted::alive, 2);
    delete kept;
  }
  EXPECT_EQ(Counted::alive, 0);
}

struct Listener : MDependable_AC {
  std::vector<ChangeID_AC> seen;
  MDependable_AC* removeOnNotify = nullptr;
  MDependable_AC* notifier = nullptr;
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override {
    seen.push_back(change);
    if (removeOnNotify) notifier->RemoveDependent(removeOnNotify);
  }
};

TEST(Dependencies, NotifiesInOrderAndSurvivesRemovalDuringNotification) {
  MDependable_AC model;
  Listener a, b;
  model.AddDependent(&a);
  model.AddDependent(&b);
  model.AddDependent(&a);  // ignored
  a.removeOnNotify = &b;
  a.notifier = &model;
  model.Changed(1101);
  EXPECT_EQ(a.seen, std::vector<ChangeID_AC>{1101});
  EXPECT_TRUE(b.seen.empty());
  {
    Listener temporary;
    model.AddDependent(&temporary);
  }  // destroyed: detached
  model.Changed(1105);
  EXPECT_EQ(model.CountDependents(), 1u);
}

TEST(FixedMath, RoundingAndPinning) {
  EXPECT_EQ(FixMul(Long2Fix(3), X2Fix(0.5)), X2Fix(1.5));
  EXPECT_EQ(FixDiv(Long2Fix(1), Long2Fix(3)), 0x5555);
  EXPECT_EQ(FixRatio(1, 2), 0x8000);
  EXPECT_EQ(FixDiv(Long2Fix(1), 0), kFixedMax);
  EXPECT_EQ(FixDiv(Long2Fix(-1), 0), kFixedMin);
  EXPECT_EQ(Long2Fix(40000), kFixedMax);
  EXPECT_EQ(Fix2Long(X2Fix(2.5)), 3);
  EXPECT_EQ(FixMul(kFixedMax, Long2Fix(2)), kFixedMax);
}

TEST(TextUtils, MacRomanRoundTripAndComparisons) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  EXPECT_EQ(UTF8ToMacRoman(MacRomanToUTF8(all)), all);
  EXPECT_EQ(MacRomanToUTF8("\xA8"), "\xC2\xAE");  // the registered sign
  EXPECT_EQ(UTF8ToMacRoman("caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD"), "caf\x8E \xDB ?");
  EXPECT_TRUE(EqualString("Tabl", "TABL", false, true));
  EXPECT_FALSE(EqualString("Tabl", "TABL", true, true));
  EXPECT_FALSE(EqualString("caf\x8E", "cafe", false, true));  // marks significant
  EXPECT_TRUE(EqualString("caf\x8E", "CAFE", false, false));
  EXPECT_LT(CompareText("apple", "Banana"), 0);
  EXPECT_EQ(CompareText("abc", "abc"), 0);
  EXPECT_EQ(StringToNum("-123x"), -123);
  const std::string params[4] = {"A", "B", "", ""};
  EXPECT_EQ(SubstituteParams("^0 and ^1^2.", params), "A and B.");
}

TEST(Dates, EpochAndCalendar) {
  DateTimeRec d;
  SecondsToDate(0, d);
  EXPECT_EQ(d.year, 1904);
  EXPECT_EQ(d.dayOfWeek, 6);  // a Friday
  DateTimeRec x{2026, 12, 14, 13, 26, 46, 0};
  uint32_t secs = DateToSeconds(x);
  SecondsToDate(secs, d);
  EXPECT_EQ(d.year, 2026);
  EXPECT_EQ(d.month, 12);
  EXPECT_EQ(d.day, 14);
  EXPECT_EQ(d.minute, 26);
  EXPECT_EQ(d.dayOfWeek, 2);  // a Monday
  EXPECT_EQ(UnixFromMacSeconds(MacSecondsFromUnix(1'800'000'000)), 1'800'000'000);
}

}  // namespace
