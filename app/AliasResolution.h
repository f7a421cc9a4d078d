// The alias-resolution rules: three user settings that say how stored references to files and
// documents are resolved when their target moved or lies on a volume that is not mounted, kept
// in the property-list file "AliasResolutionRules Preferences" between runs; and the
// application's own preferences domain, which the analysis framework's remembered tables use.
//
// The file lies in the user's Preferences folder below the colon-separated folder path of item 1
// of string list 1010 (each folder made when missing). Its root map holds the booleans
// MountVolume, NoUserInterface and SearchMultipleVolumes. The settings are read on first use and
// written once, when the program ends (inside its exit path, while its folders and the files it
// writes are still its own: never from a handler of the process's exit); the dialog that edits
// them changes only the record.
#pragma once

#include <memory>
#include <string>

#include "app/PropertyList.h"
#include "platform/files/Files.h"

constexpr ResID kAliasResolutionFolderStrings = 1010;  // item 1: the folder path
constexpr const char* kAliasResolutionFileName = "AliasResolutionRules Preferences";
constexpr const char* kMountVolumeKey = "MountVolume";
constexpr const char* kNoUserInterfaceKey = "NoUserInterface";
constexpr const char* kSearchMultipleVolumesKey = "SearchMultipleVolumes";

struct AliasResolutionSettings {
  bool mountVolume = true;             // a volume not mounted may be mounted to resolve a reference
  bool noUserInterface = false;        // resolution must not show any dialog
  bool searchMultipleVolumes = true;   // resolution may search other volumes for the target
  std::unique_ptr<UserInterface::TPreferencesFile> file;
};

// The program-wide record, made and loaded on the first call (again after it was freed).
AliasResolutionSettings& GetAliasResolutionSettings();
// The program's end: saves the record when one was made (errors ignored) and lets it go.
void SaveAndFreeAliasResolutionSettings();
// Sets the defaults (true, false, true), then reads the file (its read errors are ignored); when
// the file holds any entry, each field takes its key's value (a missing key reads as false).
// A Preferences folder that cannot be found or made is thrown.
void LoadAliasResolutionSettings(AliasResolutionSettings& settings);
// Stores the three fields under their keys and writes the file (write errors are ignored).
void SaveAliasResolutionSettings(AliasResolutionSettings& settings);
// The file's place: the Preferences folder and the folder path of string list 1010, made as
// needed (failures thrown), and the file's name.
FSSpec LocateAliasResolutionSettingsFile();

// The application's preferences domain: values by key, kept in the property-list file
// "Quillon Application Preferences" beside the alias-resolution rules. Values set are written by
// SynchronizeApplicationPreferences, which also reads what another copy of the program wrote.
class CApplicationPreferences {
 public:
  CApplicationPreferences();
  ~CApplicationPreferences();
  CApplicationPreferences(const CApplicationPreferences&) = delete;
  CApplicationPreferences& operator=(const CApplicationPreferences&) = delete;

  // The value of a key; false when there is none.
  bool GetValue(const std::string& key, UserInterface::CPropertyNode& value);
  void SetValue(const std::string& key, const UserInterface::CPropertyNode& value);
  void RemoveValue(const std::string& key);
  // Writes the changes made since the last synchronisation over what the file holds now and
  // keeps the result; answers false when the file could not be written.
  bool Synchronize();

 private:
  void LoadOnce();
  UserInterface::CPropertyMap fValues;
  UserInterface::CPropertyMap fChanged;
  std::vector<std::string> fRemoved;
  bool fLoaded = false;
};
constexpr const char* kApplicationPreferencesFileName = "Quillon Application Preferences";

CApplicationPreferences& CurrentApplicationPreferences();
bool SynchronizeApplicationPreferences();
