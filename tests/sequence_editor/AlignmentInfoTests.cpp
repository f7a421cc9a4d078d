// The alignment display settings: defaults, the current stored form byte for byte, the older
// forms by the version being read, the alignment run record, and the adornment dialog through its
// real window (a preview undone by Cancel).
#include <gtest/gtest.h>

#include "analysis/Analysis.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/qt/QtTestInput.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/ScoreAdornmentDialog.h"
#include "sequence_editor/SequenceEditorInterface.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "ui/SwitchableClusters.h"

using namespace quillon::test;

namespace {

// Reads with gStreamVersion set to the version, then puts it back.
class VersionScope {
 public:
  explicit VersionScope(int32_t version) : fSaved(gStreamVersion) { gStreamVersion = version; }
  ~VersionScope() { gStreamVersion = fSaved; }

 private:
  int32_t fSaved;
};

std::string Stored(const TAlignmentInfo& info) {
  CMemoryStream_AC stream;
  WriteAlignmentInfo(info, stream);
  return stream.BytesAsString();
}

TAlignmentInfo Read(const std::string& bytes, int32_t version, int64_t* consumed = nullptr) {
  VersionScope scope(version);
  CMemoryStream_AC stream(bytes);
  TAlignmentInfo info;
  ReadAlignmentInfo(info, stream);
  if (consumed != nullptr) *consumed = stream.GetPosition();
  return info;
}

const std::string kDefaultColours =
    "FFFF00000000 FFFF00000000 8FFFFFFF8FFF CFFFCFFFFFFF 999999999999 999999999999";

TEST(AlignmentInfo, TheDefaultsAreStoredIn65BytesAndAnEmptyRecord) {
  const TAlignmentInfo info;
  EXPECT_EQ(ToHex(Stored(info)),
            ToHex(HexBytes("00000000 00000000 01 FFFFFFFFFFFFFFFF FFFF00000000 00 0000 3D AD " + kDefaultColours +
                           " 00 00")));
  EXPECT_EQ(Stored(info).size(), 66u);
}

TEST(AlignmentInfo, EveryFieldReadsBackInTheCurrentForm) {
  TAlignmentInfo info;
  info.consensusId = 7;
  info.scoreId = 9;
  info.keepUpdated = true;
  info.fillFlag = 0;
  for (int i = 0; i < 8; ++i) info.fillPattern.pat[i] = uint8_t(0x11 * i);
  info.scoreColour = {1, 2, 3};
  info.adornment.flags = kAdornBoxDifferent | kAdornColourIdentical | kAdornColourDifferent;
  info.adornment.identicalSubstitute = '.';
  info.adornment.differentSubstitute = '*';
  info.adornment.Colour(AdornmentColour::kBoxDifferent) = {4, 5, 6};
  info.adornment.gaps = true;
  int64_t consumed = 0;
  const std::string bytes = Stored(info);
  const TAlignmentInfo back = Read(bytes + "trailing", kCurrentStreamVersion, &consumed);
  EXPECT_EQ(consumed, int64_t(bytes.size()));
  EXPECT_EQ(Stored(back), bytes);
  EXPECT_FALSE(AdornmentSettingsDiffer(back.adornment, info.adornment));
  EXPECT_EQ(back.fillPattern, info.fillPattern);
  EXPECT_EQ(back.fillFlag, 0);
}

TEST(AlignmentInfo, OlderFormsAreReadByTheVersion) {
  {  // Up to 0x01506000: the pattern alone and one byte of flags.
    const std::string bytes = HexBytes("00000001 00000002 0102030405060708 01 44 00");
    int64_t consumed = 0;
    const TAlignmentInfo info = Read(bytes, 0x01506000, &consumed);
    EXPECT_EQ(consumed, int64_t(bytes.size()));
    EXPECT_EQ(info.consensusId, 1);
    EXPECT_EQ(info.scoreId, 2);
    EXPECT_EQ(info.fillFlag, 1);
    EXPECT_EQ(info.fillPattern.pat[7], 8);
    EXPECT_EQ(info.scoreColour.red, 0xFFFF);
    EXPECT_TRUE(info.keepUpdated);
    EXPECT_EQ(info.adornment.flags, 0x44);
    EXPECT_EQ(info.adornment.identicalSubstitute, '=');
    EXPECT_EQ(info.adornment.differentSubstitute, 0xAD);
  }
  {  // 0x01506005: substitutes in the first part, then gaps, colours 3 and 4 and the flags.
    const std::string bytes = HexBytes(
        "00000001 00000002 00 05 AAAAAAAAAAAAAAAA 000100020003 12345678 2E 2A 01 01 111122223333 444455556666 1010 00");
    int64_t consumed = 0;
    const TAlignmentInfo info = Read(bytes, 0x01506005, &consumed);
    EXPECT_EQ(consumed, int64_t(bytes.size()));
    EXPECT_EQ(info.fillFlag, 0);
    EXPECT_EQ(info.fillSecond, 5);
    EXPECT_EQ(info.scoreColour.blue, 3);
    EXPECT_EQ(info.adornment.identicalSubstitute, '.');
    EXPECT_EQ(info.adornment.differentSubstitute, '*');
    EXPECT_TRUE(info.adornment.gaps);
    EXPECT_EQ(info.adornment.Colour(AdornmentColour::kColourIdentical).green, 0x2222);
    EXPECT_EQ(info.adornment.Colour(AdornmentColour::kColourDifferent).blue, 0x6666);
    EXPECT_EQ(info.adornment.flags, 0x1010);
    AdornmentSettings defaults;
    SetDefaultAdornmentSettings(defaults);
    EXPECT_EQ(info.adornment.Colour(AdornmentColour::kGreyIdentical), defaults.Colour(AdornmentColour::kGreyIdentical));
    EXPECT_EQ(info.adornment.Colour(AdornmentColour::kBoxDifferent), defaults.Colour(AdornmentColour::kBoxDifferent));
  }
  {  // 0x01506005 < V <= 0x01507FFF: a second fill byte and an ignored int32, the current adornment.
    const std::string bytes = HexBytes("00000003 00000004 01 00 FFFFFFFFFFFFFFFF 000000000000 00000000 00 0002 3D AD " +
                                       kDefaultColours + " 01 00");
    int64_t consumed = 0;
    const TAlignmentInfo info = Read(bytes, 0x01507000, &consumed);
    EXPECT_EQ(consumed, int64_t(bytes.size()));
    EXPECT_EQ(info.scoreColour.red, 0);
    EXPECT_EQ(info.adornment.flags, kAdornBoxIdentical);
    EXPECT_TRUE(info.adornment.gaps);
  }
}

// The alignment run is stored as an analysis run record: it reads back as a run, copies keep it,
// and it is written again the same; a record of another class is taken as no run, and a run
// record cut short fails.
TEST(AlignmentInfo, TheAnalysisRunTravelsAndOtherObjectsAreNone) {
  RegisterCopyableClasses();
  RegisterAnalysisFrameworkClasses();
  const std::string head = Stored(TAlignmentInfo()).substr(0, 65);
  TAnalysis saved;
  saved.SetState(kRunSaved);
  CMemoryStream_AC runRecord;
  WriteObjectRecord(runRecord, &saved);
  const std::string run = runRecord.BytesAsString();
  ASSERT_EQ(ToHex(run.substr(0, 5)), "01 00 01 00 00");  // the record of class 0x10000
  const TAlignmentInfo kept = Read(head + run, kCurrentStreamVersion);
  ASSERT_TRUE(kept.HasAlignmentRun());
  EXPECT_NE(dynamic_cast<TAnalysis*>(kept.GetAlignmentRun()), nullptr);
  EXPECT_EQ(Stored(kept), head + run);
  EXPECT_EQ(Stored(TAlignmentInfo(kept)), head + run);  // copies keep it too
  // A class the program does not have, and a list (a known class but no analysis): none.
  const TAlignmentInfo other = Read(head + HexBytes("01 00777777 00000002 0000"), kCurrentStreamVersion);
  EXPECT_FALSE(other.HasAlignmentRun());
  CMemoryStream_AC list;
  TCloneableList empty;
  WriteObjectRecord(list, &empty);
  const TAlignmentInfo notARun = Read(head + list.BytesAsString(), kCurrentStreamVersion);
  EXPECT_FALSE(notARun.HasAlignmentRun());
  EXPECT_EQ(Stored(notARun), head + HexBytes("00"));
  // A record whose length runs past the end fails; so does a run whose record is too short.
  EXPECT_EQ(ErrorOf([&] { Read(head + HexBytes("01 00010000 00000050 01"), kCurrentStreamVersion); }), eofErr);
  EXPECT_NE(ErrorOf([&] { Read(head + HexBytes("01 00010000 00000002 0102"), kCurrentStreamVersion); }), 0);
}

// ---- The adornment dialog ----

// An editor stand-in that records the adornments it is asked to show.
class TRecordingEditor : public MSequenceEditor {
 public:
  TView* AsView() override { return nullptr; }
  void SetSequenceTree(TSequenceTree*) override {}
  void SetAlignmentInfo(std::shared_ptr<TAlignmentInfo>) override {}
  void SetSequenceFormat(std::shared_ptr<TSequenceFormat>) override {}
  void CaptureLayout(SequenceEditorLayout&) override {}
  void ApplyLayout(const SequenceEditorLayout&) override {}
  TScroller* GetScrollingView() override { return nullptr; }
  void RelayoutPanes() override {}
  void SetTextEditSequence(int32_t, bool) override {}
  bool SaveTextSelection(SavedTextSelection&) override { return false; }
  void RestoreTextSelection(const SavedTextSelection&, bool) override {}
  void ForgetComputedRows() override {}
  void CompletePendingWork() override {}
  void SetAdornment(const AdornmentSettings& settings) override { shown.push_back(settings); }
  void SetSequenceSelected(int32_t, bool, bool) override {}
  void SelectAllSequences(bool) override {}
  void ClearSelection(bool) override {}
  void RevealSequence(int32_t) override {}
  void InvalidateSequence(int32_t) override {}
  std::vector<AdornmentSettings> shown;
};

class AdornmentDialog : public SequenceWindowTest {};

TEST_F(AdornmentDialog, TheItemsShowTheSettingsAndTheUsersChoiceIsTaken) {
  TAlignmentInfo info;
  info.adornment.flags = kAdornGreyDifferent | kAdornSubstituteIdentical | kAdornColourDifferent;
  info.adornment.identicalSubstitute = '.';
  TRecordingEditor editor;
  AdornmentSettings shownInDialog;
  qttest::Later([&] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    auto* dialog = FindIn<TScoreAdornmentDialog>(window, kAdornmentDialogViewID);
    dialog->ReadSettings(shownInDialog);  // what the items show
    SnapshotWindow(window, "AlignmentAdornment.png");
    // The user switches the box group on (identical is its kept choice) and the grey group off.
    qttest::Click(window, CentreOf(FindIn<TCheckBoxCluster>(window, 'box ')->FindSubView('chk ')));
    qttest::Click(window, CentreOf(FindIn<TCheckBoxCluster>(window, 'gra ')->FindSubView('chk ')));
    ClickView(window, 'gaps');
    ClickView(window, 'ok  ');
  });
  ASSERT_TRUE(EditAdornment(info, &editor));
  EXPECT_EQ(shownInDialog.flags, kAdornGreyDifferent | kAdornSubstituteIdentical | kAdornColourDifferent);
  EXPECT_EQ(shownInDialog.identicalSubstitute, '.');
  EXPECT_EQ(info.adornment.flags, kAdornBoxIdentical | kAdornSubstituteIdentical | kAdornColourDifferent);
  EXPECT_TRUE(info.adornment.gaps);
  ASSERT_FALSE(editor.shown.empty());
  EXPECT_EQ(editor.shown.back(), info.adornment);
}

TEST_F(AdornmentDialog, CancelAfterTryPutsTheSettingsBack) {
  TAlignmentInfo info;
  const AdornmentSettings before = info.adornment;
  TRecordingEditor editor;
  qttest::Later([&] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    qttest::Click(window, CentreOf(FindIn<TCheckBoxCluster>(window, 'inv ')->FindSubView('chk ')));
    ClickView(window, 'try ');
    ClickView(window, 'cncl');
  });
  EXPECT_FALSE(EditAdornment(info, &editor));
  ASSERT_GE(editor.shown.size(), 2u);
  EXPECT_EQ(editor.shown.front().flags & kAdornInverseIdentical, kAdornInverseIdentical);  // the preview
  EXPECT_EQ(editor.shown.back(), before);                                                  // undone
  EXPECT_EQ(info.adornment, before);
}

}  // namespace
