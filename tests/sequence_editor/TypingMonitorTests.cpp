// The typing monitor and its letter sounds: the key map, verify and speak modes (played into a
// silent sink that records what was queued and when, on a clock the test moves), the stored
// settings in both their forms, the speech dialog, and recording a letter of one's own.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Sound.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/LetterSounds.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/TypingMonitor.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"

using namespace quillon::test;

namespace {

// The program's own sound of a letter id.
SampledSound ShippedSound(int16_t id) {
  Handle h = GetResource(kSoundResourceType, id);
  SampledSound sound;
  if (h == nullptr || !ParseSoundResource(HandleToString(h), sound)) ADD_FAILURE() << "no sound " << id;
  return sound;
}

class Monitor : public SequenceWindowTest {
 protected:
  void SetUp() override {
    SequenceWindowTest::SetUp();
    RemoveLetterSoundFile();
    fPreviousOutput = &GetSoundOutput();
    fSink.clock = [this] { return fNow; };
    fSink.wait = [this](uint32_t ticks) { fNow += ticks; };
    SetSoundOutput(&fSink);
    // The monitor the program makes with its services, a co-handler of the application.
    (new TSequenceMonitor)->Install();
    GetSequenceMonitor()->SetClock([this] { return fNow; });
    GetSequenceMonitor()->SetSettings(MonitorSettings{});
  }
  void TearDown() override {
    SequenceWindowTest::TearDown();
    delete GetSequenceMonitor();
    SetSoundOutput(fPreviousOutput);
    RemoveLetterSoundFile();
  }
  // Recordings of one test do not reach the next.
  static void RemoveLetterSoundFile() {
    std::error_code ec;
    std::filesystem::remove(gDataFolderRegistry->LocateFolderPath('Misc') / GetIndString(kLetterSoundStrings, kLetterSoundFileNameItem), ec);
  }
  TSequenceMonitor& M() { return *GetSequenceMonitor(); }
  void Open(const std::vector<std::pair<std::string, std::string>>& sequences) {
    fDocument = NewDNAWindow("Monitored", sequences);
    ASSERT_EQ(M().GetEditor(), EditorIn(fDocument));
  }
  void Edit(int32_t index, int32_t start, int32_t end) {
    EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{index, start, end}, true);
    qttest::Settle();
  }
  void Type(const std::string& keys) {
    qttest::Type(fDocument->GetMainWindow(), keys);
    qttest::Settle();
  }
  std::string Residues(int32_t index) { return ResiduesOf(*fDocument->GetTree().SequenceAt(index)); }
  SavedTextSelection Selection() {
    SavedTextSelection s;
    EditorIn(fDocument)->SaveTextSelection(s);
    return s;
  }

  CSilentSoundOutput fSink;
  MSoundOutput* fPreviousOutput = nullptr;
  uint32_t fNow = 1000;
  TSequenceDocument* fDocument = nullptr;
};

TEST_F(Monitor, TheKeysTypeTheirBases) {
  Open({{"dna", ""}, {"rna", ""}});
  dynamic_cast<TNucleotideSequence*>(fDocument->GetTree().SequenceAt(2))->SetNucleicType(kNucleicRNA);
  struct Case {
    int32_t index;
    const char* keys;
    const char* residues;
  };
  for (const Case& c : {Case{1, "12345", "ACGTN"}, Case{2, "12345", "ACGUN"}, Case{1, "A3g", "AGg"}}) {
    SCOPED_TRACE(c.keys);
    fDocument->GetTree().SequenceAt(c.index)->DeleteRange(0, fDocument->GetTree().SequenceAt(c.index)->GetLength(0), 0);
    Edit(c.index, 0, 0);
    Type(c.keys);
    EditorIn(fDocument)->SetTextEditSequence(0, false);
    EXPECT_EQ(Residues(c.index), c.residues);
  }
  // A key mapped to a letter types its base for both cases of the letter.
  MonitorSettings settings;
  settings.keys = {'j', 'k', 'l', ';', 0};
  M().SetSettings(settings);
  fDocument->GetTree().SequenceAt(1)->DeleteRange(0, fDocument->GetTree().SequenceAt(1)->GetLength(0), 0);
  Edit(1, 0, 0);
  Type("jJkL;");
  EditorIn(fDocument)->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(1), "AACGT");
  EXPECT_EQ(M().MapKey('5'), '5');  // no key for N any more
}

TEST_F(Monitor, VerifyingAdvancesOnRightKeysAndAlertsAfterFourWrongOnes) {
  Open({{"dna", "ACGTACGT"}});
  Edit(1, 0, 0);
  M().SetMode(MonitorMode::kVerify);
  EXPECT_EQ(Selection().start, 0);
  EXPECT_EQ(Selection().end, 1);
  Type("a2");  // A, then C through its key
  EXPECT_EQ(Selection().start, 2);
  EXPECT_EQ(Selection().end, 3);
  EXPECT_EQ(Residues(1), "ACGTACGT");  // verifying types nothing
  const uint32_t beeps = SysBeepCount();
  ClearLastAlert();
  Type("TTT");
  EXPECT_EQ(SysBeepCount(), beeps + 3);
  EXPECT_EQ(M().GetErrorCount(), 3);
  Type("T");  // the fourth wrong key in a row
  EXPECT_EQ(GetParamText(0), GetIndString(kMonitorStrings, 7));
  EXPECT_EQ(M().GetErrorCount(), 0);
  // A right key between wrong ones starts the count again.
  Type("TTG");
  EXPECT_EQ(M().GetErrorCount(), 0);
  Type("A");
  EXPECT_EQ(M().GetErrorCount(), 1);
  // Return stops verifying; clicking elsewhere stops it too.
  qttest::Key(fDocument->GetMainWindow(), "Return");
  qttest::Settle();
  EXPECT_EQ(M().GetMode(), MonitorMode::kOff);
  M().SetMode(MonitorMode::kVerify);
  Edit(1, 5, 5);
  EXPECT_EQ(M().GetMode(), MonitorMode::kOff);
}

// Speak mode with groups of ten: the letters come one after another, with a pause of the stored
// length (120 ticks) before residues 11 and 21.
TEST_F(Monitor, SpeakingPausesBeforeEachGroup) {
  Open({{"dna", "ACGTACGTACGTACGTACGTAC"}});
  Edit(1, 0, 0);
  fSink.Clear();
  M().SetMode(MonitorMode::kSpeak);
  for (int i = 0; i < 10000 && M().GetMode() == MonitorMode::kSpeak; ++i) {
    M().DoIdle(idleContinue);
    ++fNow;
  }
  ASSERT_EQ(M().GetMode(), MonitorMode::kOff);
  std::vector<CSilentSoundOutput::Event> plays;
  for (const auto& e : fSink.GetEvents())
    if (e.kind == CSilentSoundOutput::Event::Kind::kPlay) plays.push_back(e);
  ASSERT_EQ(plays.size(), 22u);
  const std::string residues = "ACGTACGTACGTACGTACGTAC";
  for (size_t i = 0; i < plays.size(); ++i) {
    EXPECT_EQ(plays[i].sound, ShippedSound(int16_t(residues[i]))) << i;
    if (i == 0) continue;
    const uint32_t gap = plays[i].tick - plays[i - 1].tick;
    if (i == 10 || i == 20) EXPECT_GE(gap, 120u) << i;
    else EXPECT_LE(gap, plays[i - 1].sound.DurationTicks() + 1) << i;
  }
}

TEST_F(Monitor, TypedLettersAreSpokenWhenAsked) {
  Open({{"dna", ""}});
  Edit(1, 0, 0);
  fSink.Clear();
  Type("a");
  EXPECT_TRUE(fSink.PlayedSounds().empty());
  ASSERT_TRUE(EditorIn(fDocument)->HandleMenuCommand(kSpeakTypedLettersCommand));
  Type("a3");
  const std::vector<SampledSound> spoken = fSink.PlayedSounds();
  ASSERT_EQ(spoken.size(), 2u);
  EXPECT_EQ(spoken[0], ShippedSound('A'));  // a is spoken as A, id 65
  EXPECT_EQ(spoken[1], ShippedSound('G'));
}

TEST_F(Monitor, OtherCharactersHaveTheirOwnSound) {
  fSink.Clear();
  SpeakLetter('7');
  ASSERT_EQ(fSink.PlayedSounds().size(), 1u);
  EXPECT_EQ(fSink.PlayedSounds()[0], ShippedSound(1));
  EXPECT_EQ(LetterSoundID('Q'), 'Q');
  EXPECT_EQ(LetterSoundID('q'), 1);
}

TEST_F(Monitor, SettingsAreStoredBigEndianAndTheOldFormIsRead) {
  MonitorSettings settings;
  settings.interval = 40;
  settings.pause = 150;
  settings.keys = {'q', 'w', 'e', 'r', 0};
  const std::string written = WriteMonitorSettings(settings);
  EXPECT_EQ(written, std::string("\x51\x01\x00\x28\x00\x96qwer\x00\x00", 12));
  MonitorSettings read;
  ASSERT_TRUE(ReadMonitorSettings(written, read));
  EXPECT_EQ(read, settings);
  // The form the older program wrote: the processor's (little-endian) order, ten bytes.
  MonitorSettings old;
  ASSERT_TRUE(ReadMonitorSettings(std::string("\x28\x00\x96\x00qwer\x00\x00", 10), old));
  EXPECT_EQ(old, settings);
  MonitorSettings untouched;
  EXPECT_FALSE(ReadMonitorSettings(std::string("\x51\x01\x00", 3), untouched));
  EXPECT_EQ(untouched, MonitorSettings{});
  // Kept in the preferences: a monitor made later (the next start) reads them.
  GetSequenceMonitor()->SetSettings(settings);
  std::string stored;
  ASSERT_EQ(ReadPreferenceBlock(stored, kMonitorSettingsID), 0);
  EXPECT_EQ(stored, written);
}

TEST_F(Monitor, TheSpeechDialogSetsSpeedAndPause) {
  int16_t interval = 20, pause = 120;
  qttest::Later([] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    RequireCast<TCluster>(window->FindSubView('sped'))->SelectById('fast', false);
    RequireCast<TEditText>(window->FindSubView('paus'))->SetText("2.5", false);
    GetDialogBehavior(window)->DismissByItem('okbt');
  });
  ASSERT_TRUE(EditSpeechSettings(interval, pause));
  EXPECT_EQ(interval, 0);
  EXPECT_EQ(pause, 150);
  // A pause that cannot be read keeps the one there was.
  qttest::Later([] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    EXPECT_EQ(RequireCast<TEditText>(window->FindSubView('paus'))->GetText(), "2.5");
    RequireCast<TEditText>(window->FindSubView('paus'))->SetText("soon", false);
    GetDialogBehavior(window)->DismissByItem('okbt');
  });
  ASSERT_TRUE(EditSpeechSettings(interval, pause));
  EXPECT_EQ(pause, 150);
}

// A letter recorded by the user is played instead of the shipped one from then on, also after the
// letter-sound file was closed and opened again; recording it again replaces it.
TEST_F(Monitor, ARecordedLetterReplacesTheShippedOne) {
  auto tone = [](double hz) {
    std::vector<int16_t> samples;
    for (int i = 0; i < 4410; ++i) samples.push_back(int16_t(8000 * std::sin(2 * M_PI * hz * i / 22050)));
    return samples;
  };
  MSoundInput* previous = GetSoundInput();
  for (double hz : {440.0, 880.0}) {
    SCOPED_TRACE(hz);
    CScriptedSoundInput microphone(tone(hz));
    SetSoundInput(&microphone);
    qttest::Later([] {
      TWindow* window = TDispatcher::Get()->GetFrontWindow();
      ASSERT_NE(window->FindSubView('reco'), nullptr);
      for (IDType button : {IDType('reco'), IDType('stop')}) {
        auto* control = RequireCast<TControl>(window->FindSubView(button));
        control->DispatchEvent(mButtonHit, control, nullptr);
      }
      GetDialogBehavior(window)->DismissByItem('ok  ');
    });
    {
      CLetterSoundFile file;
      ASSERT_TRUE(file.IsOpen());
      RecordLetterSound('G');
    }
    SetSoundInput(previous);
    CLetterSoundFile again;
    Handle recorded = GetLetterSound('G');
    ASSERT_NE(recorded, nullptr);
    SampledSound sound;
    ASSERT_TRUE(ParseSoundResource(HandleToString(recorded), sound));
    EXPECT_EQ(sound.samples, tone(hz));
    EXPECT_EQ(sound.sampleRate, 22050u);
    const ResFileRefNum current = CurResFile();
    UseResFile(again.GetRefNum());
    EXPECT_EQ(Count1Resources(kSoundResourceType), 1);
    UseResFile(current);
  }
  // Other letters still have the shipped voice.
  CLetterSoundFile file;
  SampledSound a;
  ASSERT_TRUE(ParseSoundResource(HandleToString(GetLetterSound('A')), a));
  EXPECT_EQ(a, ShippedSound('A'));
}

// Without a microphone the recording dialog says so and records nothing; the failure that follows
// is silent (no second message) and the letter keeps its sound.
TEST_F(Monitor, RecordingWithoutAMicrophoneFailsSilently) {
  MSoundInput* previous = GetSoundInput();
  SetSoundInput(nullptr);
  ScopeGuard restore([&] { SetSoundInput(previous); });
  std::string said;
  qttest::Later([&] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    auto* record = RequireCast<TControl>(window->FindSubView('reco'));
    record->DispatchEvent(mButtonHit, record, nullptr);
    said = RequireCast<TStaticText>(window->FindSubView('stat'))->GetText();
    GetDialogBehavior(window)->DismissByItem('cncl');
  });
  CLetterSoundFile file;
  ASSERT_TRUE(file.IsOpen());
  try {
    RecordLetterSound('G');
    ADD_FAILURE() << "recording without a microphone succeeded";
  } catch (const CException_AC& e) {
    EXPECT_TRUE(e.IsSilent()) << e.GetError();
  }
  EXPECT_NE(said.find("microphone"), std::string::npos) << said;
  SampledSound g;
  ASSERT_TRUE(ParseSoundResource(HandleToString(GetLetterSound('G')), g));
  EXPECT_EQ(g, ShippedSound('G'));
}

TEST_F(Monitor, TheWindowShowsTheSequenceAndTheSelection) {
  Open({{"gene", "ACGTACGT"}});
  Edit(1, 2, 5);
  ASSERT_TRUE(EditorIn(fDocument)->HandleMenuCommand(kShowMonitorCommand));
  qttest::Settle();
  TWindow* window = M().GetMonitorWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(RequireCast<TStaticText>(window->FindSubView('file'))->GetText(), "Monitored");
  EXPECT_EQ(RequireCast<TStaticText>(window->FindSubView('name'))->GetText(), "gene");
  EXPECT_EQ(RequireCast<TStaticText>(window->FindSubView('sele'))->GetText(), "3:5");
  Edit(1, 4, 4);
  EXPECT_EQ(RequireCast<TStaticText>(window->FindSubView('sele'))->GetText(), "4'5");
  auto* verify = RequireCast<TButton>(window->FindSubView('conf'));
  verify->DispatchEvent(mButtonHit, verify, nullptr);
  EXPECT_EQ(M().GetMode(), MonitorMode::kVerify);
  EXPECT_EQ(verify->GetTitle(), GetIndString(kMonitorStrings, 4));
  // Closing the window stops verifying.
  window->Close();
  qttest::Settle();
  EXPECT_EQ(M().GetMonitorWindow(), nullptr);
  EXPECT_EQ(M().GetMode(), MonitorMode::kOff);
}

}  // namespace
