// Analysis setups and their files: what a setup stores and reads back (older stored forms too),
// the names the user may give it, files saved again shorter, the runs a setup makes and replaces,
// and recalculation through the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "analysis/AnalysisServer.h"
#include "analysis/AnalysisSetup.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/framework/Menus.h"
#include "platform/resources/Alerts.h"
#include "tests/analysis/AnalysisWindowSupport.h"
#include "tests/analysis/RecordBytes.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace quillon::test;

namespace {

std::string Record(uint32_t classID, const std::string& body) { return ObjectRecordBytes(classID, body); }

class Setups : public AnalysisWindowTest {
 protected:
  // A setup of the composition analysis over two sequences and a pairs analysis without input.
  std::unique_ptr<TAnalysisSetup> MakeSetup(const std::string& name) {
    FakeSequenceDocument& document = OpenDocument("setup-doc");
    TSequence* a = Add(document, "alpha", "ACGTACGTAC");
    TSequence* b = Add(document, "beta", "GGGCCCAAAT");
    auto setup = std::make_unique<TAnalysisSetup>(1, true);
    setup->SetName(name);
    auto each = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a, b}).release());
    each->SetAutoRecalc(true);
    setup->AddAnalysis(std::move(each));
    setup->AddAnalysis(std::make_unique<TAnalysis>(kPairsID, nullptr));
    return setup;
  }
  static std::string Stored(const TAnalysisSetup& setup) {
    CMemoryStream_AC bytes;
    WriteSetupStream(bytes, setup);
    return bytes.BytesAsString();
  }
};

TEST_F(Setups, ASetupReadsBackWhatItStored) {
  auto setup = MakeSetup("Histones");
  const std::string bytes = Stored(*setup);
  // The stamp (current version, oldest reader 6), then the name.
  EXPECT_EQ(bytes.substr(0, 17), HexBytes("01509005 00000006 08 48697374 6F6E6573"));
  TAnalysisSetup read;
  CMemoryStream_AC stream(bytes);
  ReadSetupStream(stream, read);
  EXPECT_EQ(read.GetName(), "Histones");
  ASSERT_NE(read.GetInputArgs(), nullptr);
  EXPECT_EQ(read.GetInputArgs()->GetSequenceCount(), 2);
  ASSERT_NE(read.GetOutputArgs(), nullptr);
  ASSERT_EQ(read.CountAnalyses(), 2);
  EXPECT_EQ(read.AnalysisAt(0)->GetArgs()->GetAnalysisID(), kEachSequenceID);
  EXPECT_EQ(read.AnalysisAt(1)->GetArgs()->GetAnalysisID(), kPairsID);
  // Setups read back never recalculate by themselves.
  EXPECT_FALSE(read.AnalysisAt(0)->GetAutoRecalc());
  // And they store the same bytes again (but for that flag).
  setup->AnalysisAt(0)->SetAutoRecalc(false);
  EXPECT_EQ(Stored(read), Stored(*setup));
}

TEST_F(Setups, OlderStoredFormsAreRead) {
  // Version 7: the input settings in the old item layout with the kind given by the icon, the
  // run with one object for both settings, and the results list in place.
  CMemoryStream_AC input;
  input.WritePString("Input Sequences");
  input.WriteShort(0);
  input.WriteShort(25001);  // the peptide icon: a peptide input
  input.WriteShort(20205);
  input.WriteByte(0);       // no panes
  input.WriteByte(0);       // the byte that is ignored
  CMemoryStream_AC run;
  run.WriteByte(0);  // no parameters
  run.WriteByte(0);  // no settings holder
  run.WriteByte(0);  // priority
  run.WriteByte(1);  // ready
  run.WriteByte(1);  // recalculates by itself
  for (int16_t v : {4, 2}) run.WriteShort(v);
  run.WriteLong(8);
  run.WriteLong(0);  // no results
  CMemoryStream_AC file;
  file.WriteLong((7 << 16) | 6);  // the packed stamp of files of those versions
  file.WritePString("Old one");
  const std::string in = Record(0x10002, input.BytesAsString());
  file.WriteBytes(in.data(), int64_t(in.size()));
  file.WriteByte(0);  // no output settings
  file.WriteLong(1);
  const std::string r = Record(0x10000, run.BytesAsString());
  file.WriteBytes(r.data(), int64_t(r.size()));
  TAnalysisSetup read;
  ReadSetupStream(file, read);
  EXPECT_EQ(read.GetName(), "Old one");
  ASSERT_NE(read.GetInputArgs(), nullptr);
  EXPECT_EQ(read.GetInputArgs()->GetSequenceKind(), 2);
  EXPECT_EQ(read.GetOutputArgs(), nullptr);
  ASSERT_EQ(read.CountAnalyses(), 1);
  EXPECT_FALSE(read.AnalysisAt(0)->GetAutoRecalc());
}

TEST_F(Setups, DamagedSetupsAreRefused) {
  // A name of 64 characters or more.
  CMemoryStream_AC longName;
  WriteVersionStamp(longName, kCurrentStreamVersion, 6);
  longName.WriteByte(64);
  longName.WriteBytes(std::string(64, 'n').data(), 64);
  TAnalysisSetup setup;
  try {
    ReadSetupStream(longName, setup);
    FAIL() << "a name of 64 characters was read";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), paramErr);
  }
  // A file of a newer program: the user is told, then nothing more happens.
  CMemoryStream_AC newer;
  WriteVersionStamp(newer, kCurrentStreamVersion + 1, kCurrentStreamVersion + 1);
  try {
    ReadSetupStream(newer, setup);
    FAIL() << "a newer file was read";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), 0);
  }
  EXPECT_EQ(fAlerts.size(), 1u);
  // Records that only a document's streams carry (a data set, notebook results) in the place of
  // the input settings: damaged data, refused like any other.
  for (uint32_t classID : {0x40002u, 0x60003u}) {
    CMemoryStream_AC misplaced;
    WriteVersionStamp(misplaced, kCurrentStreamVersion, 6);
    misplaced.WritePString("x");
    const std::string record = Record(classID, std::string(40, '\0'));
    misplaced.WriteBytes(record.data(), int64_t(record.size()));
    EXPECT_THROW(ReadSetupStream(misplaced, setup), CException_AC) << std::hex << classID;
  }
  // Version 7: old input panes that hold no specifier (here a list stands where a pane should).
  {
    auto list = [&](const std::string& elements, int32_t count) {
      CMemoryStream_AC body;
      for (int16_t v : {4, 2}) body.WriteShort(v);
      body.WriteLong(8);
      body.WriteLong(count);
      body.WriteBytes(elements.data(), int64_t(elements.size()));
      return Record(0x1000C, body.BytesAsString());
    };
    CMemoryStream_AC input;
    input.WritePString("Input Sequences");
    for (int16_t v : {0, 25000, 20204}) input.WriteShort(v);
    const std::string panes = list(list("", 0), 1);
    input.WriteBytes(panes.data(), int64_t(panes.size()));
    input.WriteByte(0);
    CMemoryStream_AC old;
    old.WriteLong((7 << 16) | 6);
    old.WritePString("x");
    const std::string record = Record(0x10002, input.BytesAsString());
    old.WriteBytes(record.data(), int64_t(record.size()));
    EXPECT_THROW(ReadSetupStream(old, setup), CException_AC);
  }
  // A count of analyses larger than what follows.
  CMemoryStream_AC counted;
  WriteVersionStamp(counted, kCurrentStreamVersion, 6);
  counted.WritePString("x");
  counted.WriteByte(0);
  counted.WriteByte(0);
  counted.WriteLong(0x7fffffff);
  EXPECT_THROW(ReadSetupStream(counted, setup), CException_AC);
}

TEST_F(Setups, NamesThatCannotBeFileNamesAreRefused) {
  auto setup = MakeSetup("Good");
  const std::string cases[] = {"", ".", "..", ".hidden", "../escape", "a/b", std::string("nul\0byte", 8),
                               std::string(64, 'x')};
  for (const std::string& name : cases) {
    EXPECT_FALSE(IsAcceptableSetupName(name)) << name;
    if (name.empty()) continue;  // an empty name is the previous setup
    try {
      fServer->SaveSetup(name, *setup);
      ADD_FAILURE() << "saved as " << name;
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), bdNamErr) << name;
    }
  }
  // Nothing was written, in the setups folder or next to it.
  EXPECT_TRUE(fs::is_empty(NamedSetupsFolder()));
  EXPECT_FALSE(fs::exists(NamedSetupsFolder().parent_path() / "escape"));
  EXPECT_TRUE(SetupItems().empty());
  EXPECT_EQ(setup->GetName(), "Good");
  for (const std::string& name : {std::string("Histones"), std::string("3' ends"), std::string(63, 'y')})
    EXPECT_TRUE(IsAcceptableSetupName(name)) << name;
}

TEST_F(Setups, SavingAgainShorterLeavesNoOldBytesAndOneMenuItem) {
  auto setup = MakeSetup("Promoters");
  fServer->SaveSetup("Promoters", *setup);
  const fs::path file = NamedSetupsFolder() / "Promoters";
  const std::string first = ReadFileBytes(file);
  EXPECT_EQ(first, Stored(*setup));
  setup->RemoveAnalysis(setup->AnalysisAt(1));
  fServer->SaveSetup("Promoters", *setup);
  const std::string second = ReadFileBytes(file);
  ASSERT_LT(second.size(), first.size());
  EXPECT_EQ(second, Stored(*setup));
  EXPECT_EQ(SetupItems(), std::vector<std::string>{"Promoters"});
  // The file carries the setups' type and the program's creator.
  FInfo info;
  ASSERT_EQ(FSpGetFInfo(SpecFromPath(file), info), noErr);
  EXPECT_EQ(info.fdType, kSetupFileType);
  EXPECT_EQ(info.fdCreator, OSType('Quil'));
}

TEST_F(Setups, NamedSetupsJoinTheMenuInTextOrderAndSurviveARestart) {
  auto setup = MakeSetup("x");
  for (const char* name : {"Mitochondria", "actin", "Zinc fingers"}) fServer->SaveSetup(name, *setup);
  EXPECT_EQ(SetupItems(), (std::vector<std::string>{"actin", "Mitochondria", "Zinc fingers"}));
  EXPECT_EQ(setup->GetName(), "Zinc fingers");
  // A new server (the next start) lists the folder.
  fApp->RemoveBehavior(fServer.get());
  fServer.reset();
  ClearMenuBar();
  fApp->SetUpMenuBar();
  EXPECT_TRUE(SetupItems().empty());
  fServer = std::make_unique<TAnalysisServer>();
  fApp->AddBehavior(fServer.get());
  EXPECT_EQ(SetupItems().size(), 3u);
  TAnalysisSetup read;
  CMemoryStream_AC stream(ReadFileBytes(NamedSetupsFolder() / "actin"));
  ReadSetupStream(stream, read);
  EXPECT_EQ(read.GetName(), "actin");
  EXPECT_EQ(read.CountAnalyses(), 2);
}

TEST_F(Setups, TheRunsOfASetupFollowTheBatchModes) {
  TAnalysisSetup setup(1, true);
  setup.AddAnalysis(std::make_unique<TAnalysis>(kEachSequenceID, nullptr));
  setup.AddAnalysis(std::make_unique<TAnalysis>(kPairsID, nullptr));
  EXPECT_EQ(setup.CountRuns(3), 5);
  EXPECT_EQ(setup.CountRuns(1), 2);
  EXPECT_EQ(setup.CountRuns(0), 0);
  TAnalysisSetup summary(1, true);
  summary.AddAnalysis(std::make_unique<TAnalysis>(kEachSequenceID, nullptr));
  summary.AnalysisAt(0)->GetArgs()->SetSummaryMode(true);
  EXPECT_EQ(summary.CountRuns(0), 0);
  EXPECT_EQ(summary.CountRuns(7), 1);
}

TEST_F(Setups, RunningAgainToReplaceDeletesTheFirstBatch) {
  FakeSequenceDocument& document = OpenDocument("runs-doc");
  TSequence* a = Add(document, "a", "ACGTACGTACGT");
  TSequence* b = Add(document, "b", "TTTTGGGGCCCC");
  for (bool replace : {false, true}) {
    TAnalysisSetup setup(1, true);
    auto analysis = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a, b}).release());
    analysis->SetOutputArgs(OutputToNotebook());
    setup.AddAnalysis(std::move(analysis));
    setup.Run();
    ASSERT_EQ(setup.GetRuns().size(), 2u);
    const std::vector<TAnalysis*> first = setup.GetRuns();
    // The runs belong to their results views; here the test keeps them.
    std::vector<std::unique_ptr<TAnalysis>> owned;
    for (TAnalysis* run : first) owned.emplace_back(run);
    if (replace) {
      for (auto& run : owned) run.release();  // the setup disposes of them
      setup.GetOutputArgs()->SetReplaceMode(true);
    }
    int32_t destroyed = 0;
    struct Watcher : MDependable_AC {
      int32_t* count;
      void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override { *count += change == kRunDestroyed; }
    } watcher;
    watcher.count = &destroyed;
    for (TAnalysis* run : first) run->AddDependent(&watcher);
    setup.Run();
    EXPECT_EQ(setup.GetRuns().size(), 2u);
    EXPECT_EQ(fScheduler->GetDisplayRuns().size(), replace ? 2u : 4u);
    EXPECT_EQ(destroyed, replace ? 2 : 0);
    if (!replace) for (TAnalysis* run : first) run->RemoveDependent(&watcher);
    RunTasks();
    for (TAnalysis* run : std::vector<TAnalysis*>(setup.GetRuns())) TAnalysis::Dispose(run);
    EXPECT_TRUE(setup.GetRuns().empty());  // the setup heard that they went
    owned.clear();
    RunTasks();
  }
}

TEST_F(Setups, AnInputThatCanNoLongerBeReadIsSaidAndNothingRuns) {
  FakeSequenceDocument& document = OpenDocument("gone-doc");
  TSequence* a = Add(document, "a", "ACGTACGTACGT");
  TAnalysisSetup setup(1, true);
  auto analysis = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  setup.AddAnalysis(std::move(analysis));
  // The sequence is deleted from its document after it was chosen.
  document.fTree.RemoveEntry(1);
  fAlerts.clear();
  setup.Run();
  EXPECT_TRUE(setup.GetRuns().empty());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("can no longer be found"), std::string::npos) << fAlerts[0];
}

// A setup whose runs cannot be made is said in an alert and leaves no run behind, whatever went
// wrong: the program's failures, a lack of memory, a fault of the program itself. Only a
// cancelled one (error 0) says nothing more.
TEST_F(Setups, AFailureToMakeTheRunsIsAlwaysSaid) {
  struct Case {
    const char* name;
    std::function<void()> fail;
    const char* said;  // nullptr: no alert
    const char* logged;  // on standard error; nullptr: nothing
  };
  const Case cases[] = {
      {"read error", [] { throw CException_AC(ioErr); }, "could not be completed (error -36)", nullptr},
      {"cancelled", [] { throw CException_AC(0); }, nullptr, nullptr},
      {"out of memory", [] { throw std::bad_alloc(); }, "not enough memory", nullptr},
      {"fault", [] { throw std::logic_error("require_throw"); }, "fault in the program",
       "internal error: require_throw"},
      {"other", [] { throw std::runtime_error("x"); }, "fault in the program", "internal error: x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSequenceDocument& document = OpenDocument(std::string("failing-") + c.name);
    TSequence* a = Add(document, "a", "ACGTACGTACGT");
    TSequence* b = Add(document, "b", "GGGGCCCCAAAA");
    TAnalysisSetup setup(1, true);
    auto analysis = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a, b}).release());
    analysis->SetOutputArgs(OutputToNotebook());
    setup.AddAnalysis(std::move(analysis));
    // The first run is made, the second fails.
    int made = 0;
    TTestArgs::ResultsMaker() = [&](TBlockStreamDocument* owner) -> TNotebookResults* {
      if (++made == 2) c.fail();
      auto result = std::make_unique<TNotebookResults>(owner, TTestArgs::ViewKind(), "Test results");
      result->DataSets().Append(new T2DGraphPoints(owner));
      return result.release();
    };
    fAlerts.clear();
    testing::internal::CaptureStderr();
    setup.RunWithErrorAlert();
    const std::string logged = testing::internal::GetCapturedStderr();
    TTestArgs::ResultsMaker() = nullptr;
    if (c.logged == nullptr) {
      EXPECT_EQ(logged.find("internal error"), std::string::npos) << logged;
    } else {
      EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
    }
    EXPECT_EQ(made, 2);
    EXPECT_TRUE(setup.GetRuns().empty());
    EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
    if (c.said == nullptr) {
      EXPECT_TRUE(fAlerts.empty());
    } else {
      ASSERT_EQ(fAlerts.size(), 1u);
      EXPECT_NE(fAlerts[0].find(c.said), std::string::npos) << fAlerts[0];
    }
    RunTasks();
  }
}

TEST_F(Setups, RecalculatingReplacesTheRunInItsPlace) {
  FakeSequenceDocument& document = OpenDocument("recalc-doc");
  TSequence* a = Add(document, "a", "ACGTACGTACGTAAAA");
  auto template_ = std::make_unique<TAnalysis>(kEachSequenceID, InputOf(document, {a}).release());
  template_->SetOutputArgs(OutputToNotebook());
  std::vector<TAnalysis*> runs;
  template_->RunForInputs(runs, template_->GetInputArgs(), template_->GetOutputArgs());
  ASSERT_EQ(runs.size(), 1u);
  RunTasks();
  TAnalysis* old = runs.front();
  ASSERT_EQ(old->GetState(), kRunFinished);
  bool oldWentAway = false;
  struct Watcher : MDependable_AC {
    bool* flag;
    void DoUpdate(ChangeID_AC change, MDependable_AC*, void*) override {
      if (change == kRunDestroyed) *flag = true;
    }
  } watcher;
  watcher.flag = &oldWentAway;
  old->AddDependent(&watcher);
  EXPECT_EQ(fServer->Recalculate(*old), 0);
  EXPECT_TRUE(oldWentAway);
  ASSERT_EQ(fScheduler->GetDisplayRuns().size(), 1u);
  TAnalysis* fresh = fScheduler->GetDisplayRuns().front();
  EXPECT_EQ(TTestArgs::GetLog().computed, 1);
  RunTasks();
  EXPECT_EQ(TTestArgs::GetLog().computed, 2);
  EXPECT_EQ(fresh->GetState(), kRunFinished);
  TAnalysis::Dispose(fresh);
  // A run whose input is gone is not recalculated: the code says why.
  TAnalysis noInput(kEachSequenceID, nullptr);
  EXPECT_EQ(fServer->Recalculate(noInput), 1);
  EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
}

}  // namespace
