// The letter sounds the typing monitor speaks: one 'snd ' resource per letter (ids 65 to 90, the
// letters' codes; id 1 for any other character). The program ships a voice of its own, made when it
// is built, among its resources; a user can record letters of their own, which are kept in the
// letter-sound file (a resource file in the 'Misc' data folder, named by item 8 of string list
// 32212) and are played instead of the shipped ones from then on.
//
// The letter-sound file and the sound channel are made for each use and let go of afterwards, so
// that no file stays open and no device stays taken while nothing is said.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Handles.h"
#include "platform/framework/Controls.h"
#include "platform/framework/View.h"
#include "platform/resources/Resources.h"

constexpr ResID kLetterSoundStrings = 32212;
enum : int16_t {
  kLetterSoundFileNameItem = 8,
  kNoLetterSoundForkItem = 9,
};
constexpr ResID kSpeechDialog = 32001;
// The name recorded sounds are given in the letter-sound file.
constexpr const char* kRecordedSoundName = "Recorded letter";

// The sound id of a character: its code for A to Z, else 1.
int16_t LetterSoundID(uint8_t character);

// The letter-sound file while it is open for one use (created when missing). A file that cannot
// be made or opened is no letter-sound file this time: nothing of it is changed or lost.
class CLetterSoundFile {
 public:
  CLetterSoundFile();
  ~CLetterSoundFile();
  CLetterSoundFile(const CLetterSoundFile&) = delete;
  CLetterSoundFile& operator=(const CLetterSoundFile&) = delete;
  bool IsOpen() const;
  ResFileRefNum GetRefNum() const { return fRefNum; }
  // The one open now (null when none is).
  static CLetterSoundFile* Current();

 private:
  ResFileRefNum fRefNum;
  CLetterSoundFile* fPrevious;
};

// The sound of the id: the letter-sound file's when it is open and has one, else the program's;
// null when neither has it. The current resource file is put back in every case.
Handle GetLetterSound(int16_t id);
// Plays the sound (on the open channel, without waiting, when there is one); the system beep for
// ids of 0 or below and for sounds there are none of.
void PlayLetterSound(int16_t id);
// Opens the letter-sound file and a channel, plays the character's sound to its end, and lets go
// of both.
void SpeakLetter(uint8_t character);
// Records the letter's sound with the recording dialog into the open letter-sound file, replacing
// the one there. Nothing without an open letter-sound file; a cancelled recording changes nothing.
void RecordLetterSound(int16_t id);
// The speech settings dialog (view 32001): the speaking interval in ticks (40 slow, 20 medium,
// 0 fast) and the pause before each group (shown in seconds), with a button per letter that plays
// or records it. True when confirmed; the values are then the new ones.
bool EditSpeechSettings(int16_t& interval, int16_t& pause);

// The speech dialog's content view: its letter buttons play or record their letters.
class TEditSpeechDialog : public TView {
 public:
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// A letter button of the speech dialog, drawn as a bevel button; its kind follows its width (up
// to 21 pixels a small bevel, 32; up to 39 a normal one, 33; wider a large one, 34).
class TextBevelButton : public TButton {
 public:
  int32_t GetClassID() const { return 0x100017; }
  int16_t GetBevelKind() const;
};

void RegisterLetterSoundClasses();
