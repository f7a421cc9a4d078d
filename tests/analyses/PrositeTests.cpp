// The PROSITE analyses: the user's prosite.dat and prosite.doc turned into the motif files and
// read back, the motif search (hits as EMBOSS patmatmotifs finds them, batches, the checks before
// a run, a data file that goes away), the pattern find, the results stored and read back, and
// their table.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <tuple>

#include "analyses/protein/PrositeChooser.h"
#include "analyses/protein/PrositeConvert.h"
#include "analyses/protein/PrositeFiles.h"
#include "analyses/protein/PrositeResults.h"
#include "analyses/protein/PrositeSearch.h"
#include "analysis/SummaryResults.h"
#include "app/BlockStreamDocument.h"
#include "app/DataFolderRegistry.h"
#include "app/PanelScrollers.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/FileLock.h"
#include "platform/files/FileStream.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/EditText.h"
#include "platform/framework/FileDialogs.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace quillon::test {
namespace {

// Hits as (first residue number, last residue number).
using Spans = std::set<std::pair<int32_t, int32_t>>;

class Prosite : public AnalysesTest {
 protected:
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterPrositeClasses();
  }
  // The data folder outlives the test: the motif files of another test are removed first.
  void SetUp() override {
    AnalysesTest::SetUp();
    RegisterPanelScrollerClasses();
    for (const char* name : {kPrositeDataName, kPrositeCommentsName}) fs::remove(Folder() / name);
  }
  void TearDown() override {
    SetFileDialogs(nullptr);
    AnalysesTest::TearDown();
  }
  static fs::path Folder() { return gDataFolderRegistry->LocateFolderPath(kEnzymeListsFolder); }
  // The test documentation without the text of PDOC00201 (which documents TEST_NXST), written into
  // the folder.
  static fs::path DocumentationLackingOneText(const fs::path& folder, const std::string& name) {
    const std::string doc = ReadFileBytes(DataPath("analyses/prosite-test.doc"));
    const size_t first = doc.find("{PDOC00201}"), end = doc.find("{END}", first) + 6;
    WriteFileBytes(folder / name, doc.substr(0, first) + doc.substr(end));
    return folder / name;
  }
  static PrositeConversion InstallTestMotifs(bool withDocumentation = true) {
    return InstallPrositeFiles(DataPath("analyses/prosite-test.dat"),
                               withDocumentation ? DataPath("analyses/prosite-test.doc") : fs::path());
  }
  // The motif search over the sequence with the motifs of those numbers (every motif when none
  // are named).
  TAnalysis* Search(TSequence* sequence, std::vector<int32_t> numbers = {}) {
    if (numbers.empty()) {
      std::unique_ptr<FileStream> data = OpenPrositeData();
      for (const PrositeListItem& item : ReadPrositeMotifList(*data)) numbers.push_back(item.motifNumber);
    }
    return RunAnalysis(kPrositeMotifSearchID, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
      auto& motifs = dynamic_cast<TPrositeMotifArgs&>(args);
      for (int32_t number : numbers) motifs.GetChosenGroup()->Insert(number);
    });
  }
  static TPrositeResults& Results(TAnalysis* run) {
    EXPECT_NE(run, nullptr);
    EXPECT_EQ(run->GetState(), kRunFinished);
    return dynamic_cast<TPrositeResults&>(*run->GetResultsItem(1));
  }
  // Each entry's name with its hits' spans.
  static std::vector<std::pair<Str255, Spans>> Entries(TPrositeResults& results) {
    std::vector<std::pair<Str255, Spans>> out;
    for (int32_t entry = 1; entry <= results.CountEntries(); ++entry) {
      std::vector<ProteinHit> hits;
      const Str255 name = results.ReadEntryHeader(entry).name;
      results.ReadHits(entry, hits);
      Spans spans;
      for (const ProteinHit& hit : hits) {
        const int32_t first = ResidueNumberAt(results.GetNumbering(), hit.position);
        spans.emplace(first, first + int32_t(hit.text.size()) - 1);
      }
      out.emplace_back(name, spans);
    }
    return out;
  }
};

// The answers of the file dialog.
class ChosenFiles : public MFileDialogs {
 public:
  explicit ChosenFiles(std::vector<fs::path> files) : fFiles(std::move(files)) {}
  bool ChooseFilesToOpen(const CFileDialogOptions& options, std::vector<fs::path>& files) override {
    fMultiple = (options.flags & kNavAllowMultipleFiles) != 0;
    files = fFiles;
    return !files.empty();
  }
  bool ChooseSaveFile(const CFileDialogOptions&, fs::path&) override { return false; }
  bool ChooseFolder(const CFileDialogOptions&, fs::path&) override { return false; }
  std::vector<fs::path> fFiles;
  bool fMultiple = false;
};

// ---- Converting and reading the motif files ------------------------------------------------------

TEST_F(Prosite, TheUsersFilesBecomeTheMotifFilesWithTheirPatternsListAndDocumentation) {
  const PrositeConversion conversion = InstallTestMotifs();
  EXPECT_EQ(conversion.patterns, 17);
  EXPECT_EQ(conversion.otherEntries, 2);  // the profile and the rule
  EXPECT_EQ(conversion.tooLong, 0);
  std::unique_ptr<FileStream> data = OpenPrositeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(ReadPrositeTitle(*data), "PROSITE Release 2099_01 of 01-Jan-2099");
  // The chooser's rows: name and description, in name order, keyed by the accession numbers.
  const std::vector<PrositeListItem> list = ReadPrositeMotifList(*data);
  ASSERT_EQ(list.size(), 17u);
  EXPECT_EQ(list.front().displayName, "TEST_ACIDIC: Acidic cluster.");
  EXPECT_EQ(list.front().motifNumber, 108);
  for (size_t i = 1; i < list.size(); ++i) EXPECT_LT(list[i - 1].displayName, list[i].displayName);
  // Entry 16 joins its two PA lines; a skip flag is said in the closing text.
  PrositeMotifRecord record;
  ASSERT_TRUE(ReadPrositeEntry(*data, 16, record));
  EXPECT_EQ(record.name, "TEST_LONG_PATTERN");
  EXPECT_EQ(record.pattern, "[LIVMF]-x-[DE]-x(2)-[GA]-x-[LIVMF]-x(3)-[DENQ]-x-[STAG]-x-[LIVMFY]-x(2)-[KR]-x-[LIVM]-x-[GAS].");
  ASSERT_TRUE(ReadPrositeEntry(*data, 1, record));
  EXPECT_NE(record.closing.find("skip flag"), std::string::npos) << record.closing;
  EXPECT_FALSE(ReadPrositeEntry(*data, 18, record));
  EXPECT_FALSE(ReadPrositeEntry(*data, 0, record));
  data.reset();
  // Motifs sharing a documentation text share its comment.
  std::string text;
  Str255 title;
  ASSERT_TRUE(ReadPrositeRecord(11, text, title));
  EXPECT_EQ(title, "TEST_SER_BASIC");
  EXPECT_NE(text.find("TEST_SER_ACID, TEST_SER_BASIC stand for.\rIt has a second line."), std::string::npos) << text;
}

// The header's release line makes the title whole: the dot of a release number and of a date
// belong to it; it ends at its full stop, the header box's border or a remark in brackets.
TEST_F(Prosite, TheReleaseLineMakesTheWholeTitle) {
  const struct {
    const char* line;
    const char* title;
  } cases[] = {
      {"CC   Release 14.0 of November 1997 [plus SEALS updates via web]", "PROSITE Release 14.0 of November 1997"},
      {"CC   ** Release 20.0 of 4.Nov.2006.            **", "PROSITE Release 20.0 of 4.Nov.2006"},
      {"CC   Release 2023_05 of 03-May-2023. Patterns only.", "PROSITE Release 2023_05 of 03-May-2023"},
      {"CC   Release 2023_05 of 03-May-2023", "PROSITE Release 2023_05 of 03-May-2023"},
  };
  for (const auto& c : cases) {
    const std::string dat = std::string(c.line) + "\n//\nID   ONE; PATTERN.\nAC   PS00001;\nPA   N-{P}.\n//\n";
    EXPECT_EQ(ConvertProsite(dat, "").data.title, c.title) << c.line;
  }
}

TEST_F(Prosite, DocumentationOutsideTheFilesIsNoDocumentationAndWithoutProsDocItIsMadeFromTheRecord) {
  InstallTestMotifs(false);
  EXPECT_FALSE(fs::exists(Folder() / kPrositeCommentsName));
  std::string text;
  Str255 title;
  ASSERT_TRUE(ReadPrositeRecord(2, text, title));
  EXPECT_EQ(title, "TEST_BASIC_PAIR");
  EXPECT_EQ(text, "Two basic residues in a row.\r\rPattern: [KR]-[KR].\r\rPROSITE PS00102, documentation PDOC00202.\r\r" +
                      GetIndString(kPrositeStrings, kPrositeDocumentEndItem));
  // Entry numbers outside the index read nothing.
  for (int32_t entry : {0, -1, 18, 1 << 30}) {
    ASSERT_TRUE(ReadPrositeRecord(entry, text, title)) << entry;
    EXPECT_TRUE(text.empty() && title.empty()) << entry;
  }
  // A comments file whose texts do not reach a record's comment index, and one whose only text is
  // empty.
  InstallTestMotifs(true);
  const std::string shortComments = WritePrositeComments("t", {""});
  WriteFileBytes(Folder() / kPrositeCommentsName, shortComments);
  ASSERT_TRUE(ReadPrositeRecord(2, text, title));
  EXPECT_EQ(text.rfind("Two basic residues in a row.", 0), 0u) << text;  // index 3: made from the record
  PrositeDataContent content;
  content.title = "t";
  content.entries.push_back({5, true, PrositeMotifRecord{1, "EMPTY", "A.", "d", "c"}});
  WriteFileBytes(Folder() / kPrositeDataName, WritePrositeData(content));
  ASSERT_TRUE(ReadPrositeRecord(1, text, title));
  EXPECT_EQ(title, "EMPTY");
  EXPECT_EQ(text, "");
}

TEST_F(Prosite, TheChosenMotifReaderKeepsTheFormatsRules) {
  // Entry 2 has no record; entries 3 and 4 share motif number 7; names out of index order.
  PrositeDataContent content;
  content.title = std::string(62, 'T');
  content.entries = {{5, true, {1, "ZETA", "A.", "", ""}},
                     {6, false, {}},
                     {7, true, {1, "BETA", "C.", "", ""}},
                     {7, true, {1, "ALPHA", "D.", "", ""}}};
  CMemoryStream_AC data(WritePrositeData(content));
  EXPECT_EQ(ReadPrositeTitle(data), content.title);
  const struct {
    std::vector<int32_t> group;
    std::vector<std::pair<std::string, int32_t>> expected;
  } cases[] = {
      {{}, {}},
      {{6, 99}, {}},  // no record; no such number
      {{5, 7}, {{"ALPHA", 4}, {"BETA", 3}, {"ZETA", 1}}},
  };
  for (const auto& c : cases) {
    TGroupList group;
    for (int32_t n : c.group) group.Insert(n);
    TPrositeList list;
    ReadPrositeGroupList(list, &data, &group, nullptr);
    std::vector<std::pair<std::string, int32_t>> got;
    for (int32_t i = 1; i <= list.GetCount(); ++i) got.emplace_back(list.At(i).Name(), list.At(i).entry);
    EXPECT_EQ(got, c.expected);
  }
  TPrositeList list;
  TGroupList group;
  EXPECT_THROW(ReadPrositeGroupList(list, nullptr, &group, nullptr), std::logic_error);
  // A title of 63 characters or more is refused (-50).
  std::string bytes = WritePrositeData(content);
  bytes[8 + 8] = char(63);
  CMemoryStream_AC longTitle(bytes);
  try {
    ReadPrositeTitle(longTitle);
    ADD_FAILURE() << "a title of 63 characters was read";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), paramErr);
  }
}

TEST_F(Prosite, FilesThatAreNoPrositeAreRefusedWithAMessageAndInstallingAsksForBothFilesAtOnce) {
  TempDir dir;
  WriteFileBytes(dir.Path() / "notes.txt", "Some notes\nID   nothing here\n");
  EXPECT_THROW(InstallPrositeFiles(dir.Path() / "notes.txt", fs::path()), CException_AC);
  EXPECT_FALSE(PrositeDataExists());
  // Only the documentation chosen: said so, nothing installed.
  ChosenFiles onlyDoc({DataPath("analyses/prosite-test.doc")});
  SetFileDialogs(&onlyDoc);
  EXPECT_FALSE(RunInstallPrositeCommand());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("Only prosite.doc was chosen"), std::string::npos) << fAlerts[0];
  // Both chosen in one dialog, in any order: installed and reported.
  ChosenFiles both({DataPath("analyses/prosite-test.doc"), DataPath("analyses/prosite-test.dat")});
  SetFileDialogs(&both);
  EXPECT_TRUE(RunInstallPrositeCommand());
  EXPECT_TRUE(both.fMultiple);
  ASSERT_EQ(fAlerts.size(), 2u);
  EXPECT_NE(fAlerts[1].find("Installed 17 PROSITE motifs (PROSITE Release 2099_01"), std::string::npos) << fAlerts[1];
  EXPECT_NE(fAlerts[1].find("2 profiles and rules were left out"), std::string::npos) << fAlerts[1];
  EXPECT_TRUE(fs::exists(Folder() / kPrositeCommentsName));
  fAlerts.clear();
}

// A damaged prosite.dat (cut short inside an entry, or with a pattern line the engine cannot read)
// or a prosite.doc cut short inside an entry is refused with a message that names the entry; the
// motifs installed before stay as they were.
TEST_F(Prosite, ADamagedPrositeFileIsRefusedNamingItsEntryAndTheInstalledMotifsStay) {
  InstallTestMotifs();
  const std::string data = ReadFileBytes(Folder() / kPrositeDataName);
  const std::string comments = ReadFileBytes(Folder() / kPrositeCommentsName);
  const std::string dat = ReadFileBytes(DataPath("analyses/prosite-test.dat"));
  const std::string doc = ReadFileBytes(DataPath("analyses/prosite-test.doc"));
  auto cutAfter = [](const std::string& bytes, const std::string& text) {
    return bytes.substr(0, bytes.find(text) + text.size());
  };
  auto replaced = [&dat](const std::string& from, const std::string& to) {
    std::string bytes = dat;
    return bytes.replace(bytes.find(from), from.size(), to);
  };
  const struct {
    const char* what;
    std::string datBytes;
    std::string docBytes;
    std::string message;
  } cases[] = {
      {"cut inside a pattern line", cutAfter(dat, "PA   [KR]-"), doc,
       "prosite.dat ends in the middle of the entry TEST_BASIC_PAIR (PS00102): the file is incomplete."},
      {"cut before the last entry's end", dat.substr(0, dat.rfind("//")), doc,
       "prosite.dat ends in the middle of the entry TEST_RULE (PS60001)"},
      {"junk in a pattern line", replaced("PA   [DE](2)-x-[DE].", "PA   [DE](2)-x-#[DE]."), doc,
       "The pattern of the entry TEST_ACIDIC (PS00108) in prosite.dat cannot be read (at character 11): " +
           GetIndString(kPatternErrorStrings, kPatternBadLetter + 1) + " The motifs installed before are kept."},
      {"documentation cut inside a text", dat, cutAfter(doc, "what the motif TEST_BASIC_PAIR"),
       "prosite.doc ends in the middle of the entry PDOC00202: the file is incomplete. Download it again. "
       "The motifs installed before are kept."},
      {"documentation cut before a text begins", dat, cutAfter(doc, "{PS00103; TEST_GLYCINE_LOOP}\n"),
       "prosite.doc ends in the middle of the entry PDOC00203"},
      {"documentation cut before the last end", dat, doc.substr(0, doc.rfind("{END}")),
       "prosite.doc ends in the middle of the entry PDOC"},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir.Path() / "prosite.dat", c.datBytes);
    WriteFileBytes(dir.Path() / "prosite.doc", c.docBytes);
    ChosenFiles chosen({dir.Path() / "prosite.dat", dir.Path() / "prosite.doc"});
    SetFileDialogs(&chosen);
    EXPECT_FALSE(RunInstallPrositeCommand());
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].rfind("The PROSITE files could not be installed: ", 0), 0u) << fAlerts[0];
    EXPECT_NE(fAlerts[0].find(c.message), std::string::npos) << fAlerts[0];
    fAlerts.clear();
    EXPECT_EQ(ReadFileBytes(Folder() / kPrositeDataName), data);
    EXPECT_EQ(ReadFileBytes(Folder() / kPrositeCommentsName), comments);
  }
}

// An installation whose data file cannot take its place (a full disk when it is flushed, a
// folder where it would go) changes neither file: the motifs installed before keep their own
// documentation, and the alert says the install failed.
TEST_F(Prosite, AnInstallThatFailsHalfWayChangesNeitherFile) {
  TempDir dir;
  const std::string doc = ReadFileBytes(DataPath("analyses/prosite-test.doc"));
  // The installed pair: documentation without the text of PDOC00201, so that the texts after it
  // have other numbers in the new pair.
  const size_t first = doc.find("{PDOC00201}"), end = doc.find("{END}", first) + 6;
  WriteFileBytes(dir.Path() / "older.doc", doc.substr(0, first) + doc.substr(end));
  ASSERT_NO_THROW(InstallPrositeFiles(DataPath("analyses/prosite-test.dat"), dir.Path() / "older.doc"));
  std::string text;
  Str255 title;
  ASSERT_TRUE(ReadPrositeRecord(2, text, title));
  const std::string oldText = text;
  EXPECT_NE(oldText.find("what the motif TEST_BASIC_PAIR stands for"), std::string::npos) << oldText;
  const std::string data = ReadFileBytes(Folder() / kPrositeDataName);
  const std::string comments = ReadFileBytes(Folder() / kPrositeCommentsName);
  const fs::path dataPath = Folder() / kPrositeDataName;
  // A full disk with and without new documentation (which would remove the old comments file),
  // then a folder in the data file's place.
  enum class Failure { kFullDisk, kFullDiskWithoutDocumentation, kFolderInTheWay };
  for (Failure failure : {Failure::kFullDisk, Failure::kFullDiskWithoutDocumentation, Failure::kFolderInTheWay}) {
    SCOPED_TRACE(int(failure));
    if (failure != Failure::kFolderInTheWay) {
      SetSyncObserver([&](const fs::path& flushed) {
        if (flushed.filename().string().find(kPrositeDataName) != std::string::npos) ThrowCException(dskFulErr);
      });
    } else {
      fs::remove(dataPath);
      fs::create_directories(dataPath / "inside");
    }
    std::vector<fs::path> files{DataPath("analyses/prosite-test.dat")};
    if (failure != Failure::kFullDiskWithoutDocumentation) files.push_back(DataPath("analyses/prosite-test.doc"));
    ChosenFiles chosen(files);
    SetFileDialogs(&chosen);
    EXPECT_FALSE(RunInstallPrositeCommand());
    SetSyncObserver({});
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].rfind("The PROSITE files could not be installed: ", 0), 0u) << fAlerts[0];
    fAlerts.clear();
    EXPECT_EQ(ReadFileBytes(Folder() / kPrositeCommentsName), comments);
    if (failure != Failure::kFolderInTheWay) {
      EXPECT_EQ(ReadFileBytes(dataPath), data);
      ASSERT_TRUE(ReadPrositeRecord(2, text, title));
      EXPECT_EQ(text, oldText);
    }
    // No scratch file is left behind.
    for (const auto& entry : fs::directory_iterator(Folder()))
      EXPECT_EQ(entry.path().filename().string().find(".saving"), std::string::npos) << entry.path();
  }
  fs::remove_all(dataPath);
}

// An installation killed at any step of putting the motif files in place (its process ended by
// SIGKILL before each change of the data folder and each flush of a safe write, one step further
// each time) leaves, once the next start has cleared the leftovers and recovered, the old motifs
// with their own documentation or the new ones with theirs, never old motifs showing text made up
// from their records; nothing is left behind. With new documentation and without (which takes
// the old comments file away).
TEST_F(Prosite, AnInstallKilledAtAnyStepLeavesTheOldOrTheNewMotifsAfterTheNextStart) {
  TempDir dir;
  const fs::path dat = DataPath("analyses/prosite-test.dat");
  // The old documentation lacks the text of PDOC00201: its motif's text differs between the two.
  DocumentationLackingOneText(dir.Path(), "older.doc");
  // Every motif's documentation as the files in place give it.
  auto documentation = [] {
    int32_t entries = 0;
    if (std::unique_ptr<FileStream> data = OpenPrositeData(true)) entries = ReadPrositeDataHeader(*data).entryCount;
    std::vector<std::string> texts;
    for (int32_t e = 1; e <= entries; ++e) {
      std::string text;
      Str255 title;
      EXPECT_TRUE(ReadPrositeRecord(e, text, title));
      texts.push_back(text);
    }
    return texts;
  };
  const fs::path dataPath = Folder() / kPrositeDataName;
  for (bool withDocumentation : {true, false}) {
    SCOPED_TRACE(withDocumentation ? "with documentation" : "without documentation");
    const fs::path newDoc = withDocumentation ? DataPath("analyses/prosite-test.doc") : fs::path();
    InstallPrositeFiles(dat, newDoc);
    const std::vector<std::string> newTexts = documentation();
    InstallPrositeFiles(dat, dir.Path() / "older.doc");
    const std::vector<std::string> oldTexts = documentation();
    ASSERT_EQ(oldTexts.size(), newTexts.size());
    ASSERT_NE(oldTexts, newTexts);
    int oldAfterKill = 0, newAfterKill = 0;
    for (int step = 1;; ++step) {
      SCOPED_TRACE("killed at step " + std::to_string(step));
      InstallPrositeFiles(dat, dir.Path() / "older.doc");
      const std::string oldData = ReadFileBytes(dataPath);
      const pid_t child = ::fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        int taken = 0;
        auto take = [&] {
          if (++taken == step) ::raise(SIGKILL);
        };
        SetPrositeStepObserver(take);
        SetSyncObserver([&](const fs::path&) { take(); });
        try {
          InstallPrositeFiles(dat, newDoc);
        } catch (...) {
          ::_exit(2);
        }
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
      ASSERT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) << status;
      // The next start: the leftovers of safe writes cleared, then the recovery.
      gDataFolderRegistry->RemoveLeftoverSaveFiles();
      RecoverInterruptedPrositeInstall();
      const bool old = ReadFileBytes(dataPath) == oldData;
      const std::vector<std::string> texts = documentation();
      EXPECT_TRUE(texts == (old ? oldTexts : newTexts))
          << (old ? "the old" : "the new") << " motifs; the second's documentation: " << texts.at(1).substr(0, 80);
      (old ? oldAfterKill : newAfterKill) += killed ? 1 : 0;
      for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
      if (!killed) {
        EXPECT_FALSE(old);
        break;
      }
    }
    // Kills fell on both sides of the data file's taking its place.
    EXPECT_GT(oldAfterKill, 2);
    EXPECT_GT(newAfterKill, 0);
  }
}

// Two installations at once (two copies of the program installing at the same moment): the
// second starts at each step of the first in turn, and the files in place are always the two of
// one installation, never one's motifs beside the other's documentation.
TEST_F(Prosite, TwoInstallationsAtOnceLeaveTheFilesOfOneOfThem) {
  TempDir dir;
  const fs::path dat = DataPath("analyses/prosite-test.dat");
  DocumentationLackingOneText(dir.Path(), "older.doc");
  const std::thread::id firstThread = std::this_thread::get_id();
  std::mutex mutex;
  std::condition_variable changed;
  bool secondWaitsOrIsDone = false;
  auto secondGotAsFarAsItCan = [&] {
    std::lock_guard<std::mutex> hold(mutex);
    secondWaitsOrIsDone = true;
    changed.notify_all();
  };
  SetExclusiveLockWaitObserver(secondGotAsFarAsItCan);
  ScopeGuard reset([] {
    SetExclusiveLockWaitObserver(nullptr);
    SetPrositeStepObserver(nullptr);
  });
  for (int step = 1;; ++step) {
    SCOPED_TRACE("the second starts at step " + std::to_string(step));
    InstallTestMotifs();  // the files the two replace
    int taken = 0;
    std::thread second;
    secondWaitsOrIsDone = false;
    SetPrositeStepObserver([&] {
      if (std::this_thread::get_id() != firstThread || ++taken != step) return;
      second = std::thread([&] {
        EXPECT_NO_THROW(InstallPrositeFiles(dat, dir.Path() / "older.doc"));
        secondGotAsFarAsItCan();
      });
      // The first goes on once the second has done all it can before the first is done.
      std::unique_lock<std::mutex> hold(mutex);
      changed.wait(hold, [&] { return secondWaitsOrIsDone; });
    });
    InstallPrositeFiles(dat, DataPath("analyses/prosite-test.doc"));
    const bool secondRan = second.joinable();
    if (secondRan) second.join();  // before the observer it calls goes
    SetPrositeStepObserver(nullptr);
    if (!secondRan) break;  // the first had fewer steps
    std::unique_ptr<FileStream> data = OpenPrositeData(true);
    std::unique_ptr<FileStream> comments = OpenPrositeComments();
    ASSERT_TRUE(data != nullptr && comments != nullptr);
    EXPECT_EQ(ReadPrositeDataHeader(*data).generation, ReadPrositeCommentsGeneration(*comments));
  }
}

// The documentation says what is so: a motif that the prosite.doc installed with it has no entry
// for says that, and one installed without prosite.doc says to install it; the installation says
// for how many of the motifs it found documentation.
TEST_F(Prosite, WhatTheInstalledDocumentationLacksIsSaidAsItIs) {
  TempDir dir;
  ChosenFiles chosen({DataPath("analyses/prosite-test.dat"), DocumentationLackingOneText(dir.Path(), "partial.doc")});
  SetFileDialogs(&chosen);
  EXPECT_TRUE(RunInstallPrositeCommand());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("Installed 17 PROSITE motifs (PROSITE Release 2099_01"), std::string::npos) << fAlerts[0];
  EXPECT_NE(fAlerts[0].find(" Documentation was found for 16 of the 17 motifs."), std::string::npos) << fAlerts[0];
  fAlerts.clear();
  auto textOfFirstMotif = [] {
    std::string text;
    Str255 title;
    EXPECT_TRUE(ReadPrositeRecord(1, text, title));
    EXPECT_EQ(title, "TEST_NXST");  // documented in PDOC00201
    return text;
  };
  const std::string noEntry = GetIndString(kPrositeStrings, kPrositeNoEntryEndItem);
  EXPECT_EQ(noEntry,
            "This text was made from the motif's entry in prosite.dat: the prosite.doc installed with it has no entry "
            "for this motif.");
  std::string text = textOfFirstMotif();
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), noEntry.size())), noEntry) << text;
  // Installed without prosite.doc: where the documentation comes from.
  InstallTestMotifs(false);
  text = textOfFirstMotif();
  EXPECT_NE(text.find("install prosite.doc too"), std::string::npos) << text;
  // Installed with it, which was then cut short: the texts that can no longer be read say so.
  InstallTestMotifs();
  const fs::path comments = Folder() / kPrositeCommentsName;
  fs::resize_file(comments, fs::file_size(comments) / 2);
  int unreadable = 0;
  for (int32_t entry = 1; entry <= 17; ++entry) {
    Str255 title;
    ASSERT_TRUE(ReadPrositeRecord(entry, text, title));
    EXPECT_EQ(text.find("install prosite.doc too"), std::string::npos) << text;
    if (text.find("cannot be read (the file may be damaged)") != std::string::npos) ++unreadable;
  }
  EXPECT_GT(unreadable, 0);
}

// The two files of one installation carry one generation stamp. A data file beside the comments
// of another installation (a crash between putting the two in place) shows the documentation made
// from its records, never another motif's text; files without stamps (written before them) still
// make a pair.
TEST_F(Prosite, ADataFileIsNeverPairedWithTheCommentsOfAnotherInstallation) {
  const std::string release = "PROSITE Release 2099_01 of 01-Jan-2099";
  InstallTestMotifs();
  const std::string firstData = ReadFileBytes(Folder() / kPrositeDataName);
  const std::string firstComments = ReadFileBytes(Folder() / kPrositeCommentsName);
  std::string text;
  Str255 title;
  ASSERT_TRUE(ReadPrositeRecord(2, text, title));
  EXPECT_NE(text.find("what the motif TEST_BASIC_PAIR stands for"), std::string::npos) << text;
  InstallTestMotifs();
  const std::string secondComments = ReadFileBytes(Folder() / kPrositeCommentsName);
  ASSERT_NE(secondComments, firstComments);  // the same texts, another generation
  const std::string assembled = "Two basic residues in a row.\r\rPattern: [KR]-[KR].\r\rPROSITE PS00102, "
                                "documentation PDOC00202.\r\r" + GetIndString(kPrositeStrings, kPrositeDocumentEndItem);
  // Either file of the first installation beside the other of the second.
  for (bool oldData : {true, false}) {
    SCOPED_TRACE(oldData);
    InstallTestMotifs();
    WriteFileBytes(Folder() / (oldData ? kPrositeDataName : kPrositeCommentsName), oldData ? firstData : firstComments);
    ASSERT_TRUE(ReadPrositeRecord(2, text, title));
    EXPECT_EQ(title, "TEST_BASIC_PAIR");
    EXPECT_EQ(text, assembled);
  }
  // Files without a stamp pair as before; a stamped file does not pair with an unstamped one.
  PrositeDataContent content;
  content.title = release;
  content.entries.push_back({5, true, PrositeMotifRecord{1, "ONE", "A.", "d", "c"}});
  const struct {
    uint32_t dataGeneration, commentsGeneration;
    bool paired;
  } cases[] = {{0, 0, true}, {7, 7, true}, {7, 0, false}, {0, 7, false}, {7, 8, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dataGeneration) + " " + std::to_string(c.commentsGeneration));
    content.generation = c.dataGeneration;
    WriteFileBytes(Folder() / kPrositeDataName, WritePrositeData(content));
    WriteFileBytes(Folder() / kPrositeCommentsName, WritePrositeComments(release, {"the text"}, c.commentsGeneration));
    ASSERT_TRUE(ReadPrositeRecord(1, text, title));
    EXPECT_EQ(text == "the text", c.paired) << text;
    std::unique_ptr<FileStream> data = OpenPrositeData();
    EXPECT_EQ(ReadPrositeDataHeader(*data).generation, c.dataGeneration);
    EXPECT_EQ(ReadPrositeTitle(*data), release);
  }
  // The stamp sits in the last eight bytes of the title field, after the padding.
  content.generation = 0x01020304;
  const std::string bytes = WritePrositeData(content);
  EXPECT_EQ(bytes.substr(8 + 8 + 56, 8), std::string("Gen#\x01\x02\x03\x04", 8));
}

// ---- The motif search ----------------------------------------------------------------------------

// Every motif of the test file against four real proteins: the hits EMBOSS patmatmotifs found
// (-noprune), once per start and as long as a greedy search takes them. TEST_ENDS_IN_SET ([KR]-[G>])
// is left to the next test: patmatmotifs finds nothing for a '>' inside brackets.
TEST_F(Prosite, MotifHitsEqualThoseOfPatmatmotifs) {
  InstallTestMotifs();
  const struct {
    const char* sequence;
    const char* expected;
  } proteins[] = {{"sequence/bio-P39896.sp", "analyses/patmatmotifs-P39896.txt"},
                  {"sequence/bio-F2CXE6.sp", "analyses/patmatmotifs-F2CXE6.txt"},
                  {"sequence/emboss-amir.swiss", "analyses/patmatmotifs-amir.txt"},
                  {"sequence/emboss-prot.swiss", "analyses/patmatmotifs-prot.txt"}};
  for (const auto& protein : proteins) {
    SCOPED_TRACE(protein.sequence);
    std::map<std::string, Spans> expected;
    for (const auto& row : EmbossRows(protein.expected))
      if (row.size() == 6 && row[1] != "Start") expected[row[5]].emplace(std::stoi(row[1]), std::stoi(row[2]));
    TSequence* sequence = NewSequence(ResiduesOfDataFile(protein.sequence), 2, "protein");
    const auto entries = Entries(Results(Search(sequence)));
    // Every chosen motif has its entry, with hits or none, in name order.
    ASSERT_EQ(entries.size(), 17u);
    for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1].first, entries[i].first);
    for (const auto& [name, spans] : entries) {
      if (name == "TEST_ENDS_IN_SET") continue;
      EXPECT_EQ(spans, expected[name]) << name;
    }
  }
}

TEST_F(Prosite, AnchorsMatchOnlyAtTheEndsAndAreNoResiduesOfTheMatch) {
  InstallTestMotifs();
  TSequence* sequence = NewSequence("MKGAAKRGSTNRK", 2, "anchors");
  TPrositeResults& results = Results(Search(sequence, {104, 105, 117}));
  std::map<Str255, std::vector<std::pair<int32_t, Str255>>> hits;
  for (int32_t entry = 1; entry <= results.CountEntries(); ++entry) {
    std::vector<ProteinHit> found;
    results.ReadHits(entry, found);
    for (const ProteinHit& hit : found) hits[results.ReadEntryHeader(entry).name].emplace_back(hit.position, hit.text);
  }
  using Hits = std::vector<std::pair<int32_t, Str255>>;
  EXPECT_EQ(hits["TEST_START"], (Hits{{0, "MKG"}}));
  EXPECT_EQ(hits["TEST_END"], (Hits{{10, "NRK"}}));
  EXPECT_EQ(hits["TEST_ENDS_IN_SET"], (Hits{{1, "KG"}, {6, "RG"}, {12, "K"}}));  // R-K at 10 is no hit
}

TEST_F(Prosite, ManyChosenMotifsRunInBatchesOf50InNameOrderAndAnEmptySequenceGivesEmptyEntries) {
  // 120 motifs whose names run against their index order; every third one matches.
  PrositeDataContent content;
  content.title = "Batches";
  for (int32_t i = 1; i <= 120; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "M%03d", 121 - i);
    content.entries.push_back({int16_t(i), true, {0, name, i % 3 == 0 ? "K-K." : "W-W-W.", "", ""}});
    content.list.push_back({int16_t(i), name});
  }
  WriteFileBytes(Folder() / kPrositeDataName, WritePrositeData(content));
  std::vector<int32_t> all;
  for (int32_t i = 1; i <= 120; ++i) all.push_back(i);
  for (const std::string residues : {"AKKKA", ""}) {
    SCOPED_TRACE(residues);
    TPrositeResults& results = Results(Search(NewSequence(residues, 2, "s"), all));
    ASSERT_EQ(results.CountEntries(), 120);
    for (int32_t entry = 1; entry <= 120; ++entry) {
      const PrositeEntryHeader header = results.ReadEntryHeader(entry);
      char name[16];
      std::snprintf(name, sizeof name, "M%03d", entry);
      EXPECT_EQ(header.name, name);
      EXPECT_EQ(header.entryNumber, 121 - entry);
      EXPECT_EQ(header.hits, !residues.empty() && (121 - entry) % 3 == 0 ? 2 : 0) << name;
    }
  }
}

TEST_F(Prosite, TheCheckBeforeARunStopsAtTheFirstRefusedPattern) {
  // Bad patterns: two in the first batch of 50, one in the second. A batch asks about its first.
  PrositeDataContent content;
  content.title = "Bad";
  for (int32_t i = 1; i <= 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%02d", i);
    const char* pattern = i == 10 ? "A-B." : i == 20 ? "A-#." : i == 55 ? "K-x(3,1)." : "A-K.";
    content.entries.push_back({int16_t(i), true, {0, name, pattern, "", ""}});
  }
  WriteFileBytes(Folder() / kPrositeDataName, WritePrositeData(content));
  auto analysis = std::make_unique<TAnalysis>(kPrositeMotifSearchID, nullptr);
  auto& args = dynamic_cast<TPrositeMotifArgs&>(*analysis->GetArgs());
  for (int32_t i = 1; i <= 60; ++i) args.GetChosenGroup()->Insert(i);
  // Refused at the first: no further question, refused.
  fAlertAnswer = 2;
  EXPECT_FALSE(args.CheckMotifPatterns());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("P10 cannot be searched (at character 3)"), std::string::npos) << fAlerts[0];
  // Accepted: the second batch is asked about too; accepting it as well passes.
  fAlerts.clear();
  fAlertAnswer = 1;
  EXPECT_TRUE(args.CheckMotifPatterns());
  EXPECT_EQ(fAlerts.size(), 2u);
  // Accepting the first and refusing the second refuses.
  fAlerts.clear();
  int answers = 0;
  SetAlertPresenter([&](const AlertContent&) { return int16_t(++answers == 1 ? 1 : 2); });
  EXPECT_FALSE(args.CheckMotifPatterns());
  EXPECT_EQ(answers, 2);
}

TEST_F(Prosite, ADataFileGoneBetweenBatchesFailsTheRunWithItsMessage) {
  InstallTestMotifs();
  auto analysis = std::make_unique<TAnalysis>(kPrositeMotifSearchID, nullptr);
  auto& args = dynamic_cast<TPrositeMotifArgs&>(*analysis->GetArgs());
  args.GetChosenGroup()->Insert(101);
  args.LoadChosenMotifs();
  fs::remove(Folder() / kPrositeDataName);
  try {
    args.LoadMotifBatch(1, 1);
    ADD_FAILURE() << "a batch was loaded without its file";
  } catch (const CException_AC& e) {
    EXPECT_TRUE(e.IsSilent());
  }
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0], GetIndString(kPrositeStrings, kPrositeMissingItem));
  fAlerts.clear();
  args.CleanUp();
}

TEST_F(Prosite, ChosenNumbersAreStoredAndOldDocumentsListsAreTakenOver) {
  auto analysis = std::make_unique<TAnalysis>(kPrositeMotifSearchID, nullptr);
  auto& args = dynamic_cast<TPrositeMotifArgs&>(*analysis->GetArgs());
  for (int32_t n : {30, 4, 4, 12}) args.GetChosenGroup()->Insert(n);
  CMemoryStream_AC stream;
  args.WriteTo(stream);
  stream.SetPosition(0);
  auto again = std::make_unique<TAnalysis>(kPrositeMotifSearchID, nullptr);
  auto& read = dynamic_cast<TPrositeMotifArgs&>(*again->GetArgs());
  read.ReadFrom(stream);
  EXPECT_EQ(read.GetChosenGroup()->Items(), (std::vector<int32_t>{4, 4, 12, 30}));
  // Documents of version 7 and older: the numbers of the older list object come first.
  CMemoryStream_AC old;
  auto older = std::make_unique<TGroupList>();
  older->Insert(8);
  old.WriteObject(older.get());
  old.WriteLong(1);
  old.WriteLong(3);
  old.SetPosition(0);
  gStreamVersion = kLastVersionWithOldGroupList;
  std::unique_ptr<TGroupList> group = ReadChosenMotifNumbers(old);
  gStreamVersion = kCurrentStreamVersion;
  EXPECT_EQ(group->Items(), (std::vector<int32_t>{3}));  // a TGroupList's record holds no numbers
  // A count that the record cannot hold is a damaged document.
  CMemoryStream_AC damaged;
  damaged.WriteObject(older.get());
  damaged.WriteLong(1000);
  damaged.SetPosition(0);
  EXPECT_THROW(ReadChosenMotifNumbers(damaged), CException_AC);
}

// ---- The pattern find ----------------------------------------------------------------------------

TEST_F(Prosite, APatternTypedIsFoundAndABadOneIsShownWhereItGoesWrong) {
  TSequence* sequence = NewSequence("MNGTANPSANKSV", 2, "glyco");
  TAnalysis* run = RunAnalysis(kPrositeFindID, DocumentOf(sequence), sequence, [](TAnalysisArgs& args) {
    dynamic_cast<TPrositeFindArgs&>(args).fPattern = "N-{P}-[ST]'-{P}";
  });
  TPrositeResults& results = Results(run);
  ASSERT_EQ(results.CountEntries(), 1);
  std::vector<ProteinHit> hits;
  results.ReadHits(1, hits);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(std::make_pair(hits[0].position, hits[0].text), std::make_pair(1, Str255("NGTA")));
  EXPECT_EQ(std::make_pair(hits[1].position, hits[1].text), std::make_pair(9, Str255("NKSV")));
  Str255 count;
  TLocationList locations;
  results.CollectSummary(count, &locations);
  EXPECT_EQ(count, "2");
  EXPECT_EQ(locations.Positions(), (std::vector<int32_t>{1, 9}));
  EXPECT_EQ(locations.GetSequenceLength(), 13);
  // In the panel: an unclosed set is refused, said in its words, and the field selected from it.
  auto analysis = std::make_unique<TAnalysis>(kPrositeFindID, nullptr);
  auto& find = dynamic_cast<TPrositeFindArgs&>(*analysis->GetArgs());
  find.MakeView(true);
  find.UpdateView();
  auto* field = dynamic_cast<TTEView*>(find.GetView()->FindSubView('Mpat'));
  ASSERT_NE(field, nullptr);
  field->SetText("N-{P}-[S1]-x", false);
  EXPECT_FALSE(find.Validate());
  find.ReportInvalid();
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0], GetIndString(kPatternErrorStrings, kPatternBadSetCharacter + 1));
  EXPECT_EQ(field->GetSelStart(), 8u);  // the '1'
  EXPECT_EQ(field->GetSelEnd(), field->GetText().size());
  fAlerts.clear();
  field->SetText("N-{P}-[ST]", false);
  EXPECT_TRUE(find.Validate());
  find.UpdateFromView();
  EXPECT_EQ(find.fPattern, "N-{P}-[ST]");
  find.DisposeView();
}

// ---- The results and their table ----------------------------------------------------------------

// Results as a notebook keeps them, now and as documents of version 0x01506000 and older did: the
// notebook part without data sets, the widths with their byte lengths, the match list after them.
std::string OldLayoutOf(TPrositeResults& results) {
  CMemoryStream_AC now;
  results.WriteTo(now);
  std::string bytes = now.BytesAsString();
  EXPECT_EQ(bytes.substr(0, 4), std::string(4, '\0'));  // no data sets
  EXPECT_EQ(bytes.substr(bytes.size() - 8), std::string(8, '\0'));  // no widths
  return bytes.substr(4, bytes.size() - 12) + std::string(16, '\0');
}

TEST_F(Prosite, ResultsReadBackFromTheNotebookAndOldDocumentsCarryTheirListAfterThem) {
  InstallTestMotifs();
  TSequence* sequence = NewSequence(ResiduesOfDataFile("sequence/bio-P39896.sp"), 2, "P39896");
  TPrositeResults& results = Results(Search(sequence, {102, 109}));
  const auto before = Entries(results);
  for (int32_t version : {int32_t(kCurrentStreamVersion), kLastVersionWithTrailingMatchList}) {
    SCOPED_TRACE(version);
    // A copy in the notebook gives up its match list's stream to what is read back.
    std::unique_ptr<TPrositeResults> copy(results.Clone(fNotebook.get()));
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    std::unique_ptr<TPrositeResults> back;
    if (version == kCurrentStreamVersion) {
      stream->WriteObject(copy.get());
      copy->GetMatchList()->ReleaseStream();
      stream->SetPosition(0);
      back.reset(dynamic_cast<TPrositeResults*>(stream->ReadObject()));
    } else {
      std::unique_ptr<TDataSet> list(copy->DataSets().RemoveElementAt(1));
      const std::string old = OldLayoutOf(*copy);
      stream->WriteBytes(old.data(), int64_t(old.size()));
      stream->WriteObject(list.get());
      list->ReleaseStream();
      stream->SetPosition(0);
      gStreamVersion = version;
      back = std::make_unique<TPrositeResults>();
      back->ReadFrom(*stream);
      gStreamVersion = kCurrentStreamVersion;
    }
    ASSERT_NE(back, nullptr);
    EXPECT_FALSE(back->HasScratch());
    EXPECT_EQ(Entries(*back), before);
  }
  // Results whose first data set is another class's are a damaged document.
  TTableResults foreign(fNotebook.get(), kMotifSearchViewKind, "x", 1, ResidueNumbering{});
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  foreign.WriteTo(*stream);
  stream->SetPosition(0);
  TPrositeResults refused;
  EXPECT_THROW(refused.ReadFrom(*stream), CException_AC);
}

// A stored match list is its data set's stream id, the index's entry count, the next entry number
// and the items left. A next entry number the index or the data cannot hold is a damaged document.
TEST_F(Prosite, AStoredMatchListClaimingMoreEntriesThanItHoldsIsRefused) {
  InstallTestMotifs();
  TPrositeResults& results = Results(Search(NewSequence("MKRAGGKKA", 2, "short"), {102, 109}));
  ASSERT_EQ(results.CountEntries(), 2);
  const struct {
    int32_t count, next;
    bool refused;
  } cases[] = {{2, 3, false}, {2, 4, true}, {2, 0, true}, {1'000'000'000, 1'000'000'001, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.count) + " entries, next " + std::to_string(c.next));
    // A copy of its own each time: the list read back owns (and deletes) the stream it names.
    std::unique_ptr<TDataSet> copy(results.GetMatchList()->Clone(fNotebook.get()));
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    copy->WriteTo(*stream);
    copy->ReleaseStream();
    stream->SetPosition(2);
    stream->WriteLong(c.count);
    stream->WriteLong(c.next);
    stream->SetPosition(0);
    auto back = std::make_unique<TPrositeMatchList>();
    if (c.refused) {
      EXPECT_THROW(back->ReadFrom(*stream), CException_AC);
    } else {
      back->ReadFrom(*stream);
      EXPECT_EQ(back->CountEntries(), 2);
    }
  }
}

TEST_F(Prosite, TheTableHidesPatternsWithoutHitsAndCopiesHitsAsText) {
  InstallTestMotifs();
  TSequence* sequence = NewSequence("MKRAGGKKA", 2, "short");
  TPrositeResults& results = Results(Search(sequence, {102, 109}));  // BASIC_PAIR hits twice, NO_HIT never
  std::unique_ptr<TResultCellDrawer> made = results.MakeCellDrawer();
  auto& drawer = dynamic_cast<TPrositeCellDrawer&>(*made);
  const CellTextStyle style{0, 0, 10, {}};
  const int16_t line = CellLineHeight(style);
  EXPECT_EQ(drawer.CountRows(), 2);
  EXPECT_EQ(drawer.CountShownRows(), 1);
  EXPECT_EQ(drawer.CountColumns(), 2);
  EXPECT_EQ(drawer.GetRowHeight(TableCell{1, 1}, style), 3 * line);  // the pattern and two hits
  for (const auto& c : std::vector<std::pair<TableCell, std::string>>{
           {{0, 1}, "First aa"}, {{0, 2}, "Matching sequence"}, {{1, 0}, "TEST_BASIC_PAIR"}, {{1, 1}, "/2/7"},
           {{1, 2}, "[KR]-[KR]./KR/KK"}}) {
    Str255 text;
    drawer.GetCellString(c.first, text);
    EXPECT_EQ(text, c.second) << c.first.row << "," << c.first.column;
  }
  // Every pattern shown: the one without hits is its pattern line only.
  drawer.fFilter.minimumOn = false;
  drawer.MarkShownRowsStale();
  EXPECT_EQ(drawer.CountShownRows(), 2);
  EXPECT_EQ(drawer.GetRowHeight(TableCell{2, 1}, style), line);
  Str255 text;
  drawer.GetCellString(TableCell{2, 1}, text);
  EXPECT_EQ(text, "/");
  drawer.GetCellString(TableCell{2, 2}, text);
  EXPECT_EQ(text, "W-W-W-W-W./");
  // At least 3 hits shows none; a minimum above the maximum shows none either.
  drawer.fFilter = HitCountFilter{true, false, 3, 0};
  drawer.MarkShownRowsStale();
  EXPECT_EQ(drawer.CountShownRows(), 0);
  drawer.fFilter = HitCountFilter{true, true, 2, 1};
  drawer.MarkShownRowsStale();
  EXPECT_EQ(drawer.CountShownRows(), 0);
  // The graphic presentation copies the names only.
  results.ToggleDisplayMode();
  drawer.fFilter = HitCountFilter{};
  drawer.MarkShownRowsStale();
  EXPECT_EQ(drawer.CountColumns(), 1);
  drawer.GetCellString(TableCell{1, 0}, text);
  EXPECT_EQ(text, "TEST_BASIC_PAIR");
  drawer.GetCellString(TableCell{1, 1}, text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(PositionToX(20, 100, 0, 9), 20);
  EXPECT_EQ(PositionToX(20, 100, 9, 9), 120);
}

// ---- The chooser ---------------------------------------------------------------------------------

TEST_F(Prosite, TheChooserTicksTheStoredChoiceAndRefusesAnEmptyOne) {
  InstallTestMotifs();
  auto analysis = std::make_unique<TAnalysis>(kPrositeMotifSearchID, nullptr);
  auto& args = dynamic_cast<TPrositeMotifArgs&>(*analysis->GetArgs());
  for (int32_t n : {101, 117, 999}) args.GetChosenGroup()->Insert(n);  // 999: not in the files
  args.MakeView(true);
  args.UpdateView();
  auto* chooser = dynamic_cast<TPrositeChooserView*>(args.GetView()->FindSubView('args'));
  ASSERT_NE(chooser, nullptr);
  TPrositeGroupView* list = chooser->GetGroupView();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItemCount(), 17);
  auto* label = dynamic_cast<TStaticText*>(args.GetView()->FindSubView('txTV'));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), "PROSITE Release 2099_01 of 01-Jan-2099");
  args.UpdateFromView();
  EXPECT_EQ(args.GetChosenGroup()->Items(), (std::vector<int32_t>{101, 117}));
  // Space ticks the selected row too.
  list->SelectItem(1, false, false);
  TToolboxEvent space;
  space.fCharacter = ' ';
  list->DoKeyEvent(&space);
  args.UpdateFromView();
  EXPECT_EQ(args.GetChosenGroup()->Items(), (std::vector<int32_t>{101, 108, 117}));
  list->SetAllChosen(true);
  EXPECT_TRUE(chooser->ValidateChoice());
  list->SetAllChosen(false);
  EXPECT_FALSE(chooser->ValidateChoice());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts[0], GetIndString(kChoiceMessages, kNoMotifChosenItem));
  fAlerts.clear();
  args.DisposeView();
}

}  // namespace
}  // namespace quillon::test
