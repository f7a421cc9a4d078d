// The preferences resource file with its numbered preference blocks, and the start and end of
// the program-wide preferences file and data-folder registry.
//
// The preferences path is the user's Preferences folder (FindFolder 'pref': $XDG_CONFIG_HOME)
// followed by the colon-separated subfolder path of string list 27000 item 4 ("Quillon"). In it
// lie the preferences resource file, named by item 1 and the program's major and minor version
// ("Quillon Preferences 1.5"), and the keyed data folders (DataFolderRegistry.h).
//
// Preference blocks are 'aPrf' resources of that file, one per id, named "prefBlock" when the
// program makes them. Every access makes the preferences file the current resource file for the
// call and restores the previous one afterwards, also on failure. A block is looked up through
// the resource chain from the preferences file, so a block the views resource file ships serves
// as the default until the program writes its own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/File.h"
#include "platform/resources/Resources.h"

class DataFolderRegistry;

constexpr ResType kPreferenceBlockType = 'aPrf';
constexpr ResID kDataFolderLocationBlock = 3001;  // the data-folder location, a file reference
constexpr ResID kFileTypesRepairedBlock = 3002;   // 1 once the one-time repair has run
constexpr ResID kDataFolderInUseBlock = 3003;     // where the data folders were last used, a file reference
constexpr ResID kDialogFolderBlock = 3004;        // the folder the file dialogs used last: its path's bytes
constexpr int32_t kProgramVersion = 0x01509005;

// Owns the file object of the preferences resource file and keeps it open in the resource chain.
class CPreferencesHolder {
 public:
  CPreferencesHolder();
  ~CPreferencesHolder();  // closes the file
  CPreferencesHolder(const CPreferencesHolder&) = delete;
  CPreferencesHolder& operator=(const CPreferencesHolder&) = delete;
  TFile& GetFile() { return fFile; }
  ResFileRefNum GetRefNum() const { return fRefNum; }
  void SetRefNum(ResFileRefNum refNum) { fRefNum = refNum; }

 private:
  TFile fFile;
  ResFileRefNum fRefNum = kResFileNotOpened;
};

extern CPreferencesHolder* gPreferencesHolder;
extern DataFolderRegistry* gDataFolderRegistry;

// Makes the holder, opens (or creates) the preferences file, then makes the registry. A failure
// is thrown and leaves neither behind.
void InitPreferencesAndDataFolders();
// Deletes the registry, then closes the preferences file and deletes the holder.
void FreePreferencesAndDataFolders();

// The preferences path (every component made when missing); failures are thrown.
void LocatePreferencesPath(int16_t& vRefNum, int32_t& dirID);
// "Quillon Preferences 1.5": string list 27000 item 1, a blank, major.minor of the version.
Str255 PreferencesFileName();
// Points the holder's file at the preferences file and opens it in the resource chain, creating
// it when it does not exist. A damaged file is set aside under a new name (nothing of it is
// lost) and a new one made in its place.
void OpenPreferencesResourceFile(CPreferencesHolder& holder);

// Preference blocks.
// Copies length bytes (at least 1) of block id into buffer: 0 when read; the resource manager's
// error or 1 when there is none, or when it is shorter than length (a block of another version).
int16_t ReadPreferenceBlock(void* buffer, int32_t length, ResID id);
// The whole block.
int16_t ReadPreferenceBlock(std::string& bytes, ResID id);
// Replaces the block's bytes (making it, named name, when missing) and writes the file at once;
// failures are thrown.
void WritePreferenceBlock(const void* data, int32_t length, ResID id,
                          const std::string& name = "prefBlock");
uint8_t GetPreferenceByte(ResID id, uint8_t defaultValue);  // a missing block stores the default
void SetPreferenceByte(uint8_t value, ResID id);
void GetPreferenceString(ResID id, std::string& text);  // a missing block stores an empty text
void SetPreferenceString(ResID id, const std::string& text);

// The file dialogs' memory of the last folder used (platform/framework/FileDialogs.h), kept in
// preference block kDialogFolderBlock so that the next run starts there. Without an open
// preferences file it recalls nothing and keeps nothing; a failure to write is left unsaid (the
// dialogs only start elsewhere).
void InstallDialogFolderMemory();
void RemoveDialogFolderMemory();
