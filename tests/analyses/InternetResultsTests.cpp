// The texts of older network requests kept in notebooks: their stored record, read alone and as a
// notebook reads it (by class id), and their copy for another document.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/InternetResults.h"
#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "tests/analyses/ComparisonTestSupport.h"

namespace quillon::test {
namespace {

// Checks that a set of four network request texts survives storing, reading back, copying and
// composing into one figure text. The tests start from the same filled object, with a query, a log
// and results but no header, so a missing section is exercised along with the present ones. Stored
// bytes or written objects go through a notebook stream into a second object, whose texts are
// compared with the originals. An object read back this way shares streams with its source and has
// to let go of them before both are destroyed, while a clone made for another document needs no
// such step.
class InternetResults : public ComparisonTest {
 protected:
  void SetUp() override {
    ComparisonTest::SetUp();
    RegisterComparisonClasses();
    // The stream version is a global, so it is set before each test; records are then written and
    // read under the current version, whatever ran earlier.
    gStreamVersion = kCurrentStreamVersion;
  }
  // Leaves the header section unset on purpose, so that readers and writers meet a section with no
  // data set.
  std::unique_ptr<TInternetResults> Make() {
    auto results = std::make_unique<TInternetResults>(fNotebook.get(), Str255("Search of pBR322"));
    results->SetSectionText(InternetSection::kQuery, "QUERY=ACGT\r");
    results->SetSectionText(InternetSection::kLog, "Connected.\rSent 120 bytes.\r");
    // The explicit length 13 keeps the zero byte and what follows it (6 + 1 + 6); built from the
    // bare literal, the string would end after "hit 1\r".
    results->SetSectionText(InternetSection::kResults, std::string("hit 1\r\0hit 2\r", 13));
    return results;
  }
  // A copy read back from the same notebook shares the original's streams: let it forget them.
  static void Release(TInternetResults& results) {
    for (int s = 0; s < kInternetSections; ++s)
      if (TDataSet* set = results.GetSection(InternetSection(s))) set->ReleaseStream();
    ReleaseDataSets(results);
  }
  static void ExpectTexts(const TInternetResults& results) {
    EXPECT_EQ(results.GetSectionText(InternetSection::kQuery), "QUERY=ACGT\r");
    EXPECT_EQ(results.GetSectionText(InternetSection::kLog), "Connected.\rSent 120 bytes.\r");
    // A section never set has to come back as no data set at all, not as an empty one.
    EXPECT_EQ(results.GetSection(InternetSection::kHeader), nullptr);
    EXPECT_EQ(results.GetSectionText(InternetSection::kResults), std::string("hit 1\r\0hit 2\r", 13));
  }
};

TEST_F(InternetResults, StoredRecordReadsBackWithItsFourTextsAndTheEmptyOne) {
  std::unique_ptr<TInternetResults> results = Make();
  std::unique_ptr<TBlockStream> stream = NotebookStream(StoredBytes(*results));
  TInternetResults read;
  read.ReadFrom(*stream);
  // Ending exactly at the stream's end shows that the read consumed the whole record, the entry
  // for the missing header included.
  EXPECT_EQ(stream->GetPosition(), stream->GetSize());
  EXPECT_EQ(read.GetViewKind(), kInternetViewKind);
  EXPECT_EQ(read.GetClassID(), ClassID_AC(0x60017));
  ExpectTexts(read);
  Release(read);
}

TEST_F(InternetResults, ANotebookStreamHoldingOneMakesItByItsClassId) {
  std::unique_ptr<TInternetResults> results = Make();
  std::unique_ptr<TBlockStream> stream = NotebookStream("");
  stream->WriteObject(results.get());
  stream->WriteShort(0x7a7a);  // what follows the record in the notebook stays in place
  stream->SetPosition(0);
  std::unique_ptr<TObject> object(stream->ReadObject());
  auto* read = dynamic_cast<TInternetResults*>(object.get());
  ASSERT_NE(read, nullptr);
  // Read straight after the object, this marker matches only if the object took exactly its own
  // bytes; one byte too few or too many would shift it.
  EXPECT_EQ(stream->ReadShort(), 0x7a7a);
  ExpectTexts(*read);
  Release(*read);
}

TEST_F(InternetResults, AnotherObjectInADataSetPlaceReadsAsNone) {
  // The results record with a results object where the query belongs.
  std::unique_ptr<TInternetResults> results = Make();
  TNotebookResults stranger(fNotebook.get(), 31, Str255("table"));
  std::unique_ptr<TBlockStream> stream = NotebookStream("");
  // The qualified call writes only the base class part, so the section objects can be laid down by
  // hand after it, in section order.
  results->TNotebookResults::WriteTo(*stream);
  stream->WriteObject(&stranger);
  // Starts at 1 because the stranger already fills place 0, the query's. The header's null pointer
  // is written too, which keeps the results in the fourth place.
  for (int s = 1; s < kInternetSections; ++s) stream->WriteObject(results->GetSection(InternetSection(s)));
  stream->SetPosition(0);
  TInternetResults read;
  read.ReadFrom(*stream);
  EXPECT_EQ(read.GetSection(InternetSection::kQuery), nullptr);
  // The log still reads correctly, so the unwanted object was consumed in full before being
  // dropped.
  EXPECT_EQ(read.GetSectionText(InternetSection::kLog), "Connected.\rSent 120 bytes.\r");
  EXPECT_EQ(read.GetSection(InternetSection::kHeader), nullptr);
  Release(read);
}

TEST_F(InternetResults, ACopyForAnotherDocumentHasItsOwnTexts) {
  std::unique_ptr<TInternetResults> results = Make();
  // Declared before the copy, so it is destroyed after it and outlives the data sets it owns.
  TBlockStreamDocument other(nullptr);
  std::unique_ptr<TInternetResults> copy(results->Clone(&other));
  ExpectTexts(*copy);
  EXPECT_EQ(copy->GetSection(InternetSection::kLog)->GetOwner(), &other);
  // Changing the original after cloning would show up in the copy if the two shared a stream.
  results->SetSectionText(InternetSection::kLog, "changed");
  EXPECT_EQ(copy->GetSectionText(InternetSection::kLog), "Connected.\rSent 120 bytes.\r");

  int64_t memory = 0, disk = 0;
  copy->AddMemorySize(memory, disk, true);
  int64_t base = 0, baseDisk = 0;
  // The base class's own share is measured separately, so that the difference is what the sections
  // add.
  copy->TNotebookResults::AddMemorySize(base, baseDisk, true);
  EXPECT_GT(memory, base + 68);
  // Query 11, log 27 and results 13 bytes make 51 on disk; the missing header adds nothing.
  EXPECT_EQ(disk - baseDisk, 11 + 27 + 13);
}

TEST_F(InternetResults, ADamagedRecordLeavesTheTextsItHad) {
  std::unique_ptr<TInternetResults> results = Make();
  const std::string bytes = StoredBytes(*results);
  // Cut inside the last text's record.
  std::unique_ptr<TBlockStream> stream = NotebookStream(bytes.substr(0, bytes.size() - 1));
  TInternetResults read;
  EXPECT_THROW(read.ReadFrom(*stream), CException_AC);
  // The earlier sections were complete in the bytes, yet none is kept: a failed read leaves the
  // object as it was, here with no data sets.
  for (int s = 0; s < kInternetSections; ++s) EXPECT_EQ(read.GetSection(InternetSection(s)), nullptr);
  ReleaseDataSets(read);
}

TEST_F(InternetResults, AByteWrittenToADataSetOpensItsStreamFirst) {
  TDataSet set(fNotebook.get(), 1);
  EXPECT_FALSE(set.HasOpenStream());
  WriteDataSetByte(set, 'A');
  // A value above 0x7F checks that bytes are stored unchanged, and a second write that it is
  // appended to the stream the first one opened.
  WriteDataSetByte(set, 0xC9);
  EXPECT_TRUE(set.HasOpenStream());
  EXPECT_NE(set.GetStreamID(), 0);
  ASSERT_EQ(set.GetDataLength(), 2);
  uint8_t bytes[2] = {0, 0};
  // Writing leaves the position after the last byte, so it is moved back before reading.
  set.DataStream().SetPosition(0);
  set.DataStream().ReadBytes(bytes, 2);
  EXPECT_EQ(bytes[0], 'A');
  EXPECT_EQ(bytes[1], 0xC9);
}

TEST_F(InternetResults, TheFigureTextFollowsTheShownSections) {
  std::unique_ptr<TInternetResults> results = Make();
  // Title text of 16 characters plus two returns, 18 in all; the expected title end counts both
  // returns.
  const std::string title = "Search of pBR322\r\r";
  const std::string log = "Connected.\rSent 120 bytes.\r";
  const std::string hits("hit 1\r\0hit 2\r", 13);
  struct Case {
    // Indexed in section order: query, log, header, results.
    std::array<bool, kInternetSections> shown;
    std::optional<InternetSection> reveal;
    std::string text;
    // Offset in the whole text where the revealed section's own text begins, past its heading, or
    // -1 for none. For the query it is 18 + 16 = 34, for the header 18 + 17 = 35.
    int64_t revealAt;
  };
  const Case cases[] = {
      // As a stored figure opens: the log and the results under their headings.
      {{false, true, false, true}, std::nullopt, title + "\r--- Log ---\r\r" + log + "\r--- Results ---\r\r" + hits, -1},
      // The log hidden: the results alone, with no heading.
      {{false, false, false, true}, std::nullopt, title + hits, -1},
      // The query shown: revealed at the start of its text.
      {{true, true, false, true}, InternetSection::kQuery,
       title + "\r--- Query ---\r\rQUERY=ACGT\r\r--- Log ---\r\r" + log + "\r--- Results ---\r\r" + hits,
       int64_t(title.size() + 16)},
      // A section without a data set keeps its heading with nothing under it.
      {{false, false, true, false}, InternetSection::kHeader, title + "\r--- Header ---\r\r", int64_t(title.size() + 17)},
      // A hidden section reveals nothing.
      {{false, true, false, false}, InternetSection::kQuery, title + "\r--- Log ---\r\r" + log, -1},
  };
  for (const Case& c : cases) {
    InternetSectionsShown shown;
    shown.shown = c.shown;
    const InternetText text = ComposeInternetText(*results, shown, c.reveal);
    EXPECT_EQ(text.text, c.text);
    EXPECT_EQ(text.reveal, c.revealAt);
    EXPECT_EQ(text.titleEnd, int64_t(title.size()));
  }
  // A hidden title: the text starts with the sections.
  results->GetTitleFormat()->SetShown(false);
  // A default choice of sections shows the log first. With the title hidden its two returns go as
  // well, so the text opens with the 14 characters of the log's heading.
  const InternetText untitled = ComposeInternetText(*results, InternetSectionsShown{}, std::nullopt);
  EXPECT_EQ(untitled.titleEnd, 0);
  EXPECT_EQ(untitled.text.substr(0, 14), "\r--- Log ---\r\r");
}

}  // namespace
}  // namespace quillon::test
