#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/StorageErrors.h"
#include "app/ViewDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Application.h"
#include "platform/framework/Scroller.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using quillon::test::ErrorOf;
using quillon::test::FailureOf;
using quillon::test::TempDir;

constexpr OSType kTestType = 'QVDT';

// Print settings of a pretend printing framework: a paper name.
class CTestPrintSettings : public MPrintSettings {
 public:
  void ReadFrom(CStream_AC& stream) override { fPaper = stream.ReadPString(); }
  void WriteTo(CStream_AC& stream) const override { stream.WritePString(fPaper); }
  // Counted, so that a test can tell that opening validates the settings exactly once.
  void Validate() override { ++fValidated; }
  void Reset() override { fPaper = "default"; }
  std::string fPaper = "default";
  int fValidated = 0;
};

// A format table of a pretend formats layer: int32 count, then one int32 per entry; only the
// entries marked since the last ClearSaveMarks are written.
class CTestFormatTable : public MDocumentFormatTable {
 public:
  void ClearSaveMarks() override { fMarked.clear(); }
  // Old entries go first, so reading replaces the table. An empty stream already fails at the
  // count, which is how one test makes the table unreadable.
  void ReadTable(CStream_AC& stream) override {
    fEntries.clear();
    const int32_t n = stream.ReadLong();
    for (int32_t i = 0; i < n; ++i) fEntries.push_back(stream.ReadLong());
  }
  // Only marked entries are written, so this has to run after the document data has been written;
  // earlier, the count on a first save would be 0 and the entries would be lost.
  void WriteTable(CStream_AC& stream) override {
    stream.WriteLong(int32_t(fMarked.size()));
    for (int32_t e : fMarked) stream.WriteLong(e);
  }
  std::vector<int32_t> fEntries;
  std::vector<int32_t> fMarked;
};

// A view document whose data is a text, with a window holding a scroller.
class TTestViewDocument : public TViewDocument {
 public:
  // Without a path the base gets a null file, which makes the document an untitled one.
  explicit TTestViewDocument(const fs::path& path = {}) : TViewDocument(MakeFile(path), 'TSTD') {
    SetFileType(kTestType);
  }
  // Static because it runs in the initializer list, before the base class is constructed.
  static TFile* MakeFile(const fs::path& path) {
    if (path.empty()) return nullptr;
    auto* file = new TFile(kTestType, kApplicationSignature);
    file->SpecifyPath(path);
    return file;
  }
  // Points hold the vertical value first, so the window is 300 high and 400 wide. The content of
  // 5000 by 5000 leaves room to scroll to the positions the tests use. A second call adds another
  // window and points fScroller at the newer scroller.
  void MakeWindow() {
    auto* window = new TWindow(VPoint{300, 400}, "Doc");
    fScroller = new TScroller(window, VPoint{0, 0}, VPoint{300, 400});
    new TView(fScroller, VPoint{0, 0}, VPoint{5000, 5000});
    fScroller->SetContentSize(VPoint{5000, 5000}, false);
    AddWindow(window);
  }
  // The base writes the fixed part first and the text follows it. ReadDocumentData must keep the
  // same order, and the tests that locate the document data count on the text being last.
  void WriteDocumentData(CStream_AC& main) override {
    TViewDocument::WriteDocumentData(main);
    // The views mark the formats they use while they write.
    if (HasFormatArray()) {
      auto& table = static_cast<CTestFormatTable&>(GetFormatArray());
      table.fMarked = table.fEntries;
    }
    main.WritePString(fText);
  }
  void ReadDocumentData(CStream_AC& main) override {
    TViewDocument::ReadDocumentData(main);
    fText = main.ReadPString();
  }
  // Null means there is nothing to scroll, and a stored scroll position is then ignored.
  TScroller* GetScrollingView() override { return fScroller; }
  // NewUniqueID asks this about a candidate and goes on to the next one when the answer is true.
  bool IsUniqueIDUsed(int32_t id) override { return id == fUsedID; }

  std::string fText;
  TScroller* fScroller = nullptr;
  int32_t fUsedID = -1;
};

class ViewDocumentTest : public ::testing::Test {
 protected:
  ViewDocumentTest() {
    SetPrintSettingsSource([] { return std::make_unique<CTestPrintSettings>(); });
    SetFormatTableMaker([] { return std::make_unique<CTestFormatTable>(); });
  }
  // The sources and the alert presenter are program-wide, so they are emptied here to keep them
  // from reaching later tests.
  ~ViewDocumentTest() override {
    SetPrintSettingsSource({});
    SetFormatTableMaker({});
    SetAlertPresenter({});
  }
  fs::path PathFor(const std::string& name) const { return fDir.Path() / name; }

  TempDir fDir;
  frameworktest::FakeWindowSystem fSystem;
  // Held by pointer so that a test can give it up before it makes a TApplication.
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
};

TEST_F(ViewDocumentTest, SavesAndReopensWithWindowStatePrintSettingsAndFormats) {
  const fs::path path = PathFor("Doc");
  uint16_t ids[3];
  {
    TTestViewDocument doc;
    doc.MakeWindow();
    doc.GetMainWindow()->SetScreenLocation(VPoint{70, 90});
    doc.fScroller->ScrollTo(VPoint{120, 30}, false);
    auto print = std::make_unique<CTestPrintSettings>();
    print->fPaper = "A4";
    doc.SetPrintSettings(std::move(print));
    static_cast<CTestFormatTable&>(doc.GetFormatArray()).fEntries = {11, 22};
    doc.fText = "content";
    // The counter goes into the main stream, so the reopened document starts at 1 and hands out 2
    // next.
    EXPECT_EQ(doc.NewUniqueID(), 1);
    doc.SaveAs(SpecFromPath(path));
    ids[0] = doc.GetWindowStateStreamID();
    ids[1] = doc.GetPrintSettingsStreamID();
    ids[2] = doc.GetFormatTableStreamID();
    // An id of 0 stands for no stream; the first save gives each of the three items a real one.
    EXPECT_NE(ids[0], 0);
    EXPECT_NE(ids[1], 0);
    EXPECT_NE(ids[2], 0);
    // A second save keeps every stream id.
    doc.fText = "changed";
    doc.Save();
    EXPECT_EQ(doc.GetWindowStateStreamID(), ids[0]);
    EXPECT_EQ(doc.GetPrintSettingsStreamID(), ids[1]);
    EXPECT_EQ(doc.GetFormatTableStreamID(), ids[2]);
    // Window state, print settings, format table and main stream. A save that made new streams
    // instead of reusing the old ones would raise this count.
    EXPECT_EQ(doc.CountActiveStreams(), 4);
  }
  TTestViewDocument doc(path);
  doc.Open();
  EXPECT_EQ(doc.fText, "changed");
  EXPECT_EQ(doc.GetUniqueIDCounter(), 1);
  EXPECT_EQ(doc.NewUniqueID(), 2);
  EXPECT_EQ(doc.GetFormatTableStreamID(), ids[2]);
  auto* print = static_cast<CTestPrintSettings*>(doc.GetPrintSettings());
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(print->fPaper, "A4");
  EXPECT_EQ(print->fValidated, 1);
  EXPECT_EQ(static_cast<CTestFormatTable&>(doc.GetFormatArray()).fEntries, (std::vector<int32_t>{11, 22}));
  ASSERT_NE(doc.GetWindowState(), nullptr);
  EXPECT_TRUE(doc.GetWindowState()->hasFrame);
  // The stored frame is the location plus the size: 70 + 300 = 370 and 90 + 400 = 490.
  EXPECT_EQ(doc.GetWindowState()->frame, (VRect{70, 90, 370, 490}));
  // The main stream was freed after reading.
  EXPECT_EQ(doc.CountActiveStreams(), 3);

  // Shown again: the window takes the stored frame and the scroller the stored position.
  doc.MakeWindow();
  // The state read on opening waits in the document, which had no window then; showing the windows
  // is what applies it.
  doc.ShowWindows();
  EXPECT_EQ(doc.GetMainWindow()->GetScreenLocation(), (VPoint{70, 90}));
  EXPECT_EQ(doc.fScroller->GetTranslation(), (VPoint{120, 30}));
  EXPECT_TRUE(doc.WindowPlacedFromState());
}

// Pins the record to its exact bytes, since files hold it both in a stream and inline. It takes 46
// bytes: 2 for the frame flag, 16 for the frame, 2 for the scroll flag, 8 for the scroll position
// and 18 zeros.
TEST_F(ViewDocumentTest, WindowStateRecordLayout) {
  WindowStateRecord record;
  record.hasFrame = true;
  record.frame = VRect{1, 2, 3, 4};
  record.hasScroll = true;
  record.scrollV = -5;
  record.scrollH = 6;
  CMemoryStream_AC stream;
  record.WriteTo(stream);
  // The lengths are given because the text holds zero bytes, at which a plain literal would end. A
  // set flag is 1 followed by 0, and -5 is FF FF FF FB.
  const std::string expected = std::string("\1\0", 2) + std::string("\0\0\0\1\0\0\0\2\0\0\0\3\0\0\0\4", 16) +
                               std::string("\1\0", 2) + std::string("\xFF\xFF\xFF\xFB\0\0\0\6", 8) +
                               std::string(18, '\0');
  EXPECT_EQ(stream.BytesAsString(), expected);
  stream.SetPosition(0);
  WindowStateRecord back;
  back.ReadFrom(stream);
  EXPECT_EQ(stream.GetPosition(), WindowStateRecord::kSize);
  EXPECT_EQ(back.frame, record.frame);
  EXPECT_EQ(back.scrollV, -5);
}

// Older layouts of the main stream, read from bytes as the file's version chooses.
struct OldLayoutCase {
  int32_t version;
  std::string mainAfterStamp;  // the bytes after the stamp
  int32_t counter;
  bool hasPrint;
  bool hasWindowState;
  bool hasFormatID;
};

// Goes through a stream so that the bytes have the order the streams use, whatever the machine's
// own order is.
std::string Long(int32_t v) {
  CMemoryStream_AC s;
  s.WriteLong(v);
  return s.BytesAsString();
}
std::string Short(int16_t v) {
  CMemoryStream_AC s;
  s.WriteShort(v);
  return s.BytesAsString();
}
// One length byte and then the text, so the text may have at most 255 bytes.
std::string PString(const std::string& t) { return std::string(1, char(t.size())) + t; }
// A record with a frame and no scroll position. The top is the caller's to choose, so that a test
// can tell which record was applied: 44 gives the frame 44, 10, 144, 110.
std::string StateRecord(int32_t top) {
  WindowStateRecord r;
  r.hasFrame = true;
  r.frame = VRect{top, 10, top + 100, 110};
  CMemoryStream_AC s;
  r.WriteTo(s);
  return s.BytesAsString();
}

TEST_F(ViewDocumentTest, OlderMainStreamLayouts) {
  // The leading Short(0) is a format-table id of 0, meaning no table. The clear flag is spelled
  // std::string(1, '\0') because a literal "\0" would append nothing. Every case has its own
  // counter, and the text comes last, so a field read too long or too short spoils one of them.
  const OldLayoutCase cases[] = {
      // Inline print settings and window state.
      {0x01509003, Short(0) + Long(7) + "\1" + PString("Letter") + StateRecord(44) + PString("data"), 7, true, true,
       true},
      // Inline print settings, no window state.
      {0x01509001, Short(0) + Long(8) + "\1" + PString("Legal") + PString("data"), 8, true, false, true},
      // The flag clear: no print settings follow.
      {0x01509000, Short(0) + Long(9) + std::string(1, '\0') + PString("data"), 9, false, false, true},
      // Format-table id and counter only.
      {0x01508123, Short(0) + Long(10) + PString("data"), 10, false, false, true},
      {7, Short(0) + Long(11) + PString("data"), 11, false, false, true},
      // The counter alone.
      {0, Long(12) + PString("data"), 12, false, false, false},
  };
  const int32_t saved = gStreamVersion;
  for (const OldLayoutCase& c : cases) {
    SCOPED_TRACE(c.version);
    TTestViewDocument doc;
    {
      // The packed form puts the version in the high half: 7 becomes 0x00070000, with an oldest
      // reader of 0. The inner block lets go of the stream before the document reads it.
      auto main = doc.MainStream();
      // Versions up to 8 were stamped in the packed one-value form.
      if (c.version <= 8) main->WriteLong(c.version << 16);
      else WriteVersionStamp(*main, c.version, 0);
      const std::string& rest = c.mainAfterStamp;
      main->WriteBytes(rest.data(), int64_t(rest.size()));
    }
    // No file is opened here, so the test itself sets the version that picks the layout.
    gStreamVersion = c.version;
    doc.ReadContent();
    EXPECT_EQ(doc.fText, "data");
    EXPECT_EQ(doc.GetUniqueIDCounter(), c.counter);
    EXPECT_EQ(doc.GetPrintSettings() != nullptr, c.hasPrint);
    EXPECT_EQ(doc.GetWindowState() != nullptr, c.hasWindowState);
    if (c.hasWindowState) EXPECT_EQ(doc.GetWindowState()->frame.top, 44);
    // The main stream is freed once it has been read, and items that came inline have no streams
    // of their own.
    EXPECT_EQ(doc.CountActiveStreams(), 0);
  }
  gStreamVersion = saved;
}

// A file of version 0x01509003 whose main stream carries print settings and window state inline,
// then the text: the main stream is written raw, then the file's stamp is set to that version (the
// blocks tree of that version is laid out as now).
void WriteInlineLayoutFile(const fs::path& path, const std::string& text) {
  // Replaces the normal content with the given bytes, so that SaveAs wraps a main stream of an old
  // layout in an ordinary file.
  class TRawDocument : public TViewDocument {
   public:
    explicit TRawDocument(const std::string& bytes) : TViewDocument(nullptr), fBytes(bytes) {}
    void WriteContent() override {
      auto main = MainStream();
      main->WriteBytes(fBytes.data(), int64_t(fBytes.size()));
    }
    std::string fBytes;
  };
  CMemoryStream_AC bytes;
  WriteVersionStamp(bytes, 0x01509003, 6);
  const std::string rest = Short(0) + Long(5) + "\1" + PString("Tabloid") + StateRecord(33) + PString(text);
  bytes.WriteBytes(rest.data(), int64_t(rest.size()));
  {
    // The raw document is gone before the file's bytes are read back and patched.
    TRawDocument raw(bytes.BytesAsString());
    raw.SaveAs(SpecFromPath(path));
  }
  std::string file = quillon::test::ReadFileBytes(path);
  // The file's own stamp starts at offset 0 with the version. Four bytes replace four, so nothing
  // behind them moves, and the oldest reader after them stays as it was saved.
  file.replace(0, 4, Long(0x01509003));
  quillon::test::WriteFileBytes(path, file);
}

TEST_F(ViewDocumentTest, InlineItemsOfOldFilesMoveIntoTheirOwnStreamsOnSave) {
  const fs::path path = PathFor("Old");
  WriteInlineLayoutFile(path, "old");
  {
    TTestViewDocument doc(path);
    doc.Open();
    EXPECT_EQ(doc.fText, "old");
    EXPECT_EQ(doc.GetUniqueIDCounter(), 5);
    ASSERT_NE(doc.GetPrintSettings(), nullptr);
    EXPECT_EQ(static_cast<CTestPrintSettings*>(doc.GetPrintSettings())->fPaper, "Tabloid");
    ASSERT_NE(doc.GetWindowState(), nullptr);
    EXPECT_EQ(doc.GetWindowState()->frame.top, 33);
    // The settings were read from the main stream itself, so there is no stream for them until the
    // save makes one.
    EXPECT_EQ(doc.GetPrintSettingsStreamID(), 0);
    doc.Save();
    EXPECT_NE(doc.GetPrintSettingsStreamID(), 0);
    EXPECT_NE(doc.GetWindowStateStreamID(), 0);
  }
  TTestViewDocument doc(path);
  doc.Open();
  EXPECT_EQ(doc.fText, "old");
  EXPECT_EQ(static_cast<CTestPrintSettings*>(doc.GetPrintSettings())->fPaper, "Tabloid");
  EXPECT_NE(doc.GetPrintSettingsStreamID(), 0);
  // The subclass's data begins right after the current layout's fixed part.
  const Common::Range where = LocateDocumentDataInFile(SpecFromPath(path));
  const Common::Range main = LocateStreamInClosedFile(SpecFromPath(path), 2);
  // The current fixed part takes 18 bytes: the stamp of 8, three stream ids of 2 each and the
  // counter of 4.
  EXPECT_EQ(where.start, main.start + 8 + 6 + 4);
  EXPECT_EQ(where.length, 4);  // the text "old" with its length byte
}

// Inline print settings vary in length, so the start can't be a fixed offset and the old items
// must be passed one by one. Here they take 8 for the stamp, 2 for the format id, 4 for the
// counter, 1 for the flag, 8 for "Tabloid" and 46 for the window state, so the text starts at 69.
TEST_F(ViewDocumentTest, LocatesDocumentDataOfAnOldLayout) {
  const fs::path path = PathFor("Locate");
  WriteInlineLayoutFile(path, "sub");
  const Common::Range where = LocateDocumentDataInFile(SpecFromPath(path));
  const Common::Range main = LocateStreamInClosedFile(SpecFromPath(path), 2);
  // Locating leaves the program-wide version at that of the file it looked into.
  EXPECT_EQ(gStreamVersion, 0x01509003);
  EXPECT_EQ(where.length, 4);
  EXPECT_EQ(where.start + where.length, main.start + main.length);
}

TEST_F(ViewDocumentTest, RefusedMainStreamStampAlertsAndFailsSilently) {
  TTestViewDocument doc;
  {
    auto main = doc.MainStream();
    WriteVersionStamp(*main, 0x01600000, 0x01600000);  // from a newer program
  }
  ClearLastAlert();
  // The program-wide version is a readable one, so the refusal can come only from the stamp in the
  // main stream, whose oldest reader, 0x01600000, is above the current version.
  gStreamVersion = kCurrentStreamVersion;
  try {
    doc.ReadContent();
    FAIL() << "no failure";
  } catch (const CException_AC& e) {
    EXPECT_TRUE(e.IsSilent());
  }
  EXPECT_EQ(GetLastAlert().id, 1002);
  EXPECT_NE(GetLastAlert().text.find("cannot be read"), std::string::npos);
}

TEST_F(ViewDocumentTest, UnreadableItemsAreDroppedAndOpeningGoesOn) {
  TTestViewDocument doc;
  uint16_t print = 0, formats = 0, state = 0;
  {
    // Empty streams: every read of them runs out.
    doc.NewStream(state, 1);
    doc.NewStream(print, 2);
    doc.NewStream(formats, 2);
    auto main = doc.MainStream();
    WriteVersionStamp(*main, kCurrentStreamVersion, 6);
    // The three ids stand in this order: window state, print settings, format table. The counter
    // and the subclass's data follow.
    main->WriteShort(int16_t(state));
    main->WriteShort(int16_t(print));
    main->WriteShort(int16_t(formats));
    main->WriteLong(3);
    main->WritePString("fine");
  }
  gStreamVersion = kCurrentStreamVersion;
  doc.ReadContent();
  EXPECT_EQ(doc.fText, "fine");
  // The three items fail in different ways: the window state remains but has no frame, the print
  // settings go back to their defaults, and the format table is dropped. The text behind them must
  // still arrive.
  ASSERT_NE(doc.GetWindowState(), nullptr);
  EXPECT_FALSE(doc.GetWindowState()->hasFrame);
  ASSERT_NE(doc.GetPrintSettings(), nullptr);
  EXPECT_EQ(static_cast<CTestPrintSettings*>(doc.GetPrintSettings())->fPaper, "default");
  EXPECT_FALSE(doc.HasFormatArray());
}

TEST_F(ViewDocumentTest, WindowStateWithoutFrameOrScrollerChangesNothing) {
  TTestViewDocument doc;
  doc.MakeWindow();
  doc.GetMainWindow()->SetScreenLocation(VPoint{50, 60});
  // The frame has values but hasFrame is left unset, so the window must stay at 50, 60.
  WindowStateRecord record;
  record.frame = VRect{1, 2, 3, 4};
  record.hasScroll = true;
  record.scrollV = 100;
  // Kept aside, because the document is about to lose its pointer and the scroller must still be
  // checked.
  TScroller* scroller = doc.fScroller;
  doc.fScroller = nullptr;  // no scrolling view: the scroll position is ignored
  doc.ApplyWindowState(record);
  EXPECT_EQ(doc.GetMainWindow()->GetScreenLocation(), (VPoint{50, 60}));
  EXPECT_EQ(scroller->GetTranslation(), (VPoint{0, 0}));
  EXPECT_FALSE(doc.WindowPlacedFromState());
}

TEST_F(ViewDocumentTest, UniqueIDsSkipZeroAndUsedIDs) {
  TTestViewDocument doc;
  // The counter is -1 as a signed value, so the next id would be 0, which is skipped in favour of
  // 1. After that 2 is reported as used, which leaves 3.
  doc.SetUniqueIDCounter(int32_t(0xFFFFFFFF));
  EXPECT_EQ(doc.NewUniqueID(), 1);
  doc.fUsedID = 2;
  EXPECT_EQ(doc.NewUniqueID(), 3);
}

// A view document whose streams took every id but those kept back for its own streams is saved
// under a name although it was never saved, saved again, and reopens with every stream; reopened,
// it refuses another stream and saves, and the ids of streams it deleted go to new streams.
TEST_F(ViewDocumentTest, ADocumentWhoseStreamsTookEveryIDSavesAndReopens) {
  const fs::path path = PathFor("Full");
  // Makes streams holding their ids until the document refuses, which it says why; answers how many.
  auto fill = [](TTestViewDocument& doc) {
    for (int32_t made = 0;; ++made) {
      uint16_t id = 0;
      // An id of 0 asks for a new stream, and the call stores the new number in id. C++17
      // evaluates the call before the argument of WriteShort, so each stream holds its own id.
      const auto failure = FailureOf([&] { doc.NewBlockStream(id, 1)->WriteShort(int16_t(id)); });
      // No failure means the stream was made; the loop ends only when the document refuses one.
      if (failure.first == 0) continue;
      EXPECT_EQ(failure.second, StorageMessageNumber(kMsgTooManyStreams));
      return made;
    }
  };
  auto holdsItsID = [](TTestViewDocument& doc, uint16_t id) {
    return doc.NewBlockStream(id, 1)->ReadShort() == int16_t(id);
  };
  // All the ids from first to last, less those kept back. The last one that other streams can take
  // is therefore kLastStreamID - kOwnStreamCount, which is checked at the end.
  constexpr int32_t kOthers = int32_t(kLastStreamID) - kFirstStreamID + 1 - TViewDocument::kOwnStreamCount;
  {
    TTestViewDocument doc;
    doc.MakeWindow();
    auto print = std::make_unique<CTestPrintSettings>();
    print->fPaper = "A4";
    doc.SetPrintSettings(std::move(print));
    static_cast<CTestFormatTable&>(doc.GetFormatArray()).fEntries = {7};
    // The document has not been saved yet, so its own streams have no ids at this point; the save
    // that follows needs the ones kept back.
    EXPECT_EQ(fill(doc), kOthers);
    doc.fText = "full";
    doc.SaveAs(SpecFromPath(path));
    EXPECT_NE(doc.GetWindowStateStreamID(), 0);
    EXPECT_NE(doc.GetPrintSettingsStreamID(), 0);
    EXPECT_NE(doc.GetFormatTableStreamID(), 0);
    doc.fText = "saved again";
    doc.Save();
  }
  {
    TTestViewDocument doc(path);
    doc.Open();
    EXPECT_EQ(doc.fText, "saved again");
    EXPECT_EQ(doc.CountActiveStreams(), kOthers + TViewDocument::kOwnStreamCount);
    ASSERT_NE(doc.GetPrintSettings(), nullptr);
    EXPECT_EQ(static_cast<CTestPrintSettings*>(doc.GetPrintSettings())->fPaper, "A4");
    EXPECT_EQ(static_cast<CTestFormatTable&>(doc.GetFormatArray()).fEntries, (std::vector<int32_t>{7}));
    // Still full after reopening: the very first request is refused.
    EXPECT_EQ(fill(doc), 0);
    for (uint16_t id : {uint16_t(kFirstStreamID + 10), uint16_t(kLastStreamID - 10)}) {
      ASSERT_TRUE(holdsItsID(doc, id)) << id;
      // A copy, because NewBlockStream takes the id by reference and may write to it.
      uint16_t open = id;
      DeleteBlockStream(*doc.NewBlockStream(open, 1));
    }
    doc.Save();
  }
  TTestViewDocument doc(path);
  doc.Open();
  // Just the two freed ids can be handed out again. The list below checks both of them, along with
  // the first and last of the streams that were kept throughout.
  EXPECT_EQ(fill(doc), 2);
  for (uint16_t id : {uint16_t(kFirstStreamID), uint16_t(kFirstStreamID + 10), uint16_t(kLastStreamID - 10),
                      uint16_t(kLastStreamID - TViewDocument::kOwnStreamCount)})
    EXPECT_TRUE(holdsItsID(doc, id)) << id;
}

TEST_F(ViewDocumentTest, LegacyWindowStateFromResources) {
  const fs::path path = PathFor("Legacy");
  {
    TTestViewDocument doc;
    doc.SaveAs(SpecFromPath(path));
  }
  // 'dspl' 128: the record without a stamp.
  TFile probe;
  // Used only to learn where the resource fork of this path lies.
  probe.SpecifyPath(path);
  const fs::path fork = probe.GetResourceForkPath();
  CreateResourceFile(fork);
  {
    // Resources are added to the current resource file, and opening one makes it current, so the
    // earlier one is put back afterwards.
    const ResFileRefNum saved = CurResFile();
    ResFileRefNum ref = OpenResourceFile(fork, fsRdWrPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    AddResource(StringToHandle(StateRecord(222)), 'dspl', 128, "");
    CloseResFile(ref);
    UseResFile(saved);
  }
  {
    TTestViewDocument doc(path);
    doc.Open();
    // The legacy state is applied straight to the window, so the window has to exist before the
    // call.
    doc.MakeWindow();
    doc.ReadLegacyWindowState();
    EXPECT_EQ(doc.GetMainWindow()->GetScreenLocation().v, 222);
  }
  // 'dspl' 129 with a refused stamp applies nothing.
  {
    const ResFileRefNum saved = CurResFile();
    ResFileRefNum ref = OpenResourceFile(fork, fsRdWrPerm);
    CMemoryStream_AC stamped;
    // The oldest reader is above the current version, so the stamp is refused although the record
    // behind it is sound.
    WriteVersionStamp(stamped, 0x01600000, 0x01600000);
    const std::string rec = StateRecord(333);
    stamped.WriteBytes(rec.data(), int64_t(rec.size()));
    AddResource(StringToHandle(stamped.BytesAsString()), 'dspl', 129, "");
    CloseResFile(ref);
    UseResFile(saved);
  }
  TTestViewDocument doc(path);
  doc.Open();
  doc.MakeWindow();
  doc.GetMainWindow()->SetScreenLocation(VPoint{5, 5});
  doc.ReadLegacyWindowState();
  // Resource 128 is still in the fork with a top of 222, so staying at 5 also shows that a refused
  // 129 does not fall back to it.
  EXPECT_EQ(doc.GetMainWindow()->GetScreenLocation().v, 5);
}

TEST_F(ViewDocumentTest, StationeryIsReadIntoAnUntitledChangedDocument) {
  const fs::path path = PathFor("Stationery");
  {
    TTestViewDocument doc;
    doc.fText = "template";
    doc.SaveAs(SpecFromPath(path));
  }
  TTestViewDocument doc;
  // The text is checked only after both calls, opening from the stationery and then
  // DoInitialState. The result counts as changed and has no file, so the stationery file is not
  // taken for the document's own.
  doc.OpenFromStationery(SpecFromPath(path));
  doc.DoInitialState();
  EXPECT_EQ(doc.fText, "template");
  EXPECT_EQ(doc.GetChangeCount(), 1);
  EXPECT_EQ(doc.GetFile(), nullptr);
}

TEST_F(ViewDocumentTest, ClosingTheLastWindowOfAHiddenDocumentKeepsItOpen) {
  // Through the application, as the close box does: the main window of a document that the user
  // sees closes the document (which leaves the application's list).
  fDispatcher.reset();
  TApplication app;
  auto* shown = new TTestViewDocument;
  app.AddDocument(shown);
  shown->MakeWindow();
  shown->MakeWindow();
  TWindow* second = shown->GetWindows().back();
  // A window other than the main one goes alone, and the document stays.
  app.CloseWindowByUser(second);
  EXPECT_EQ(shown->GetWindows().size(), 1u);
  app.CloseWindowByUser(shown->GetMainWindow());
  EXPECT_TRUE(app.GetDocuments().empty());

  auto* hidden = new TTestViewDocument;
  hidden->SetHidden(true);
  app.AddDocument(hidden);
  hidden->MakeWindow();
  hidden->MakeWindow();
  app.CloseWindowByUser(hidden->GetMainWindow());
  EXPECT_EQ(hidden->GetWindows().size(), 1u);
  // The main window closed before this took only itself along, so GetMainWindow now answers the
  // remaining one. Closing that too leaves the hidden document without windows but still in the
  // application's list.
  app.CloseWindowByUser(hidden->GetMainWindow());
  EXPECT_FALSE(hidden->HasWindows());
  ASSERT_EQ(app.GetDocuments().size(), 1u);
  EXPECT_EQ(app.GetDocuments().front(), hidden);
}

// References between view documents.
class CChangeCounter : public MDependable_AC {
 public:
  // Other changes sent by the document are passed over, so the count stands for references alone.
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override {
    if (change == kDocumentReferenceChanged) ++fCount;
  }
  int fCount = 0;
};

TEST_F(ViewDocumentTest, SavingWithAReferenceToAnUntitledDocumentAsksFirst) {
  TTestViewDocument target;
  target.SetTitle("Draft");
  TTestViewDocument owner;
  TDocumentAlias alias(&owner);
  alias.AttachToOpenDocument(&target);
  const fs::path path = PathFor("Owner");

  // The presenter captures this by reference, so setting it to 2 later changes the next reply.
  // Answer 1 gives up the save before a file is made; answer 2 goes on and drops the references.
  int16_t answer = 1;
  SetAlertPresenter([&](const AlertContent&) { return answer; });
  ClearLastAlert();
  try {
    owner.SaveAs(SpecFromPath(path));
    FAIL() << "the save went on";
  } catch (const CException_AC& e) {
    EXPECT_TRUE(e.IsSilent());
  }
  EXPECT_EQ(GetLastAlert().id, kReferencesToUntitledAlert);
  EXPECT_NE(GetLastAlert().text.find("Draft"), std::string::npos);
  EXPECT_FALSE(fs::exists(path));

  answer = 2;
  owner.SaveAs(SpecFromPath(path));
  EXPECT_TRUE(fs::exists(path));
  // The untitled target has no file to refer to, so the save that went on let go of the reference.
  EXPECT_EQ(owner.GetDocumentReferences(), nullptr);
}

TEST_F(ViewDocumentTest, ReferencesFollowTheSaveAndAreDetachedOnDestruction) {
  CChangeCounter counter;
  TTestViewDocument owner;
  owner.AddDependent(&counter);
  TDocumentAlias alias(&owner);
  const fs::path path = PathFor("Target");
  {
    TTestViewDocument target;
    target.SaveAs(SpecFromPath(path));
    alias.AttachToOpenDocument(&target);
    target.Save();
    // After the save the reference holds the file.
    EXPECT_EQ(alias.GetState(), kAliasSaved);
    EXPECT_FALSE(alias.HasTarget());
    // Saving the target turned the reference into one to its file, so it is attached again to have
    // an open target to lose. The count starts over here, to leave out what these steps sent.
    alias.AttachToOpenDocument(&target);
    counter.fCount = 0;
  }
  // The target went: the reference is detached and its owner told.
  EXPECT_FALSE(alias.HasTarget());
  EXPECT_EQ(alias.GetState(), kAliasNone);
  // Exactly one notice, sent when the target was destroyed at the end of its block.
  EXPECT_EQ(counter.fCount, 1);
}

}  // namespace
