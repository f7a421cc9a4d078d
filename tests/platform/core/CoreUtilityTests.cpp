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

// The letters a biologist writes every day go into stored text as Mac OS Roman where it has them
// and as runs of the Symbol font where it does not (the Greek mu apart from the micro sign), and
// come back as the same UTF-8; what neither holds is left out and named, never written as "?".
TEST(TextUtils, UTF8BecomesStoredTextWithSymbolRunsAndComesBackTheSame) {
  struct Case {
    const char* utf8;
    const char* stored;
    std::vector<TextRun> symbolRuns;
  };
  const Case cases[] = {
      {"\xCE\xB2-lactamase", "b-lactamase", {{0, 1}}},
      {"\xCE\xB1\xCE\xB2\xCE\xB3\xCE\xB4 \xCE\xBA\xCE\xBB", "abgd kl", {{0, 4}, {5, 7}}},
      // The micro sign and Angstrom's ring are Mac OS Roman, the Greek mu is not.
      {"5 \xC2\xB5g, 2 \xCE\xBCM, 3 \xC3\x85, 37 \xC2\xB0" "C \xC2\xB1 2", "5 \xB5g, 2 mM, 3 \x81, 37 \xA1" "C \xB1 2", {{8, 9}}},
      {"3 \xC3\x97 4, \xCE\x94G", "3 \xB4 4, DG", {{2, 3}, {7, 8}}},
      {"plain text\rwith lines\n", "plain text\rwith lines\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    const StoredText stored = UTF8ToStoredText(c.utf8);
    EXPECT_EQ(stored.text, c.stored);
    EXPECT_EQ(stored.symbolRuns, c.symbolRuns);
    EXPECT_EQ(stored.leftOutCount, 0);
    EXPECT_EQ(StoredTextToUTF8(stored.text, stored.symbolRuns), c.utf8);
  }
  // A snowman twice and an emoji on the second line: left out, each named once.
  const StoredText lost = UTF8ToStoredText("ok\n\xE2\x98\x83 \xF0\x9F\x98\x80 \xE2\x98\x83\xCE\xB1");
  EXPECT_EQ(lost.text, "ok\n  a");
  EXPECT_EQ(lost.symbolRuns, (std::vector<TextRun>{{5, 6}}));
  EXPECT_EQ(lost.leftOutCount, 3);
  EXPECT_EQ(lost.firstLeftOutLine, 2);
  // Named as they look, and by code; a character without a name by its code alone.
  EXPECT_EQ(DescribeCodePoints(lost.leftOut), "snowman (U+2603), grinning face (U+1F600)");
  EXPECT_EQ(DescribeCodePoints(U"\u2076\u4E2D\uE000"),
            "superscript six (U+2076), cjk unified ideograph-4E2D (U+4E2D), U+E000");
  // A byte that starts no character is left out too.
  EXPECT_EQ(UTF8ToStoredText("a\xFF" "b").text, "ab");
  // Every character the Symbol font shows comes back from its byte.
  for (int byte = 0x20; byte <= 0xFE; ++byte) {
    const char32_t shown = SymbolToUnicode(uint8_t(byte));
    if (UnicodeToMacRoman(shown) >= 0) continue;
    EXPECT_EQ(SymbolToUnicode(uint8_t(UnicodeToSymbol(shown))), shown) << byte;
  }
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
