/*
 * Keeps two sets of preferences in property-list files that share one folder, which is found, and
 * made where needed, on each load or save. The alias-resolution settings live in one lazily made
 * record that is loaded whole and written back whole when it is freed. The application's domain
 * works by key instead: it reads its file once, notes each change or removal, and Synchronize lays
 * those notes over a fresh reading of the file. Setting a value therefore changes memory alone
 * until Synchronize succeeds.
 */
#include "app/AliasResolution.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/resources/Resources.h"

namespace {

// The folder of the preferences files: the Preferences folder, then each component of the
// folder path, made when missing.
void LocatePreferencesFolder(int16_t& vRefNum, int32_t& dirID) {
  FailOSErr(FindFolder(kOnSystemDisk, kPreferencesFolderType, true, &vRefNum, &dirID));
  const std::string path = GetIndString(kAliasResolutionFolderStrings, 1);
  size_t start = 0;
  // Walks the components: for "A:B" it takes "A" with start moving to 2, then "B" with start
  // moving to 4, past the length of 3. Empty components from leading, doubled or trailing colons
  // are skipped, and an empty path leaves the Preferences folder itself.
  while (start <= path.size()) {
    size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    FSSpec spec;
    OSErr err = FSMakeFSSpec(vRefNum, dirID, component, spec);
    // A missing folder is made, and the next component is looked up inside it through its new ID.
    if (err == fnfErr) {
      int32_t made = 0;
      FailOSErr(FSpDirCreate(spec, &made, FileAccess::OwnerOnly));
      dirID = made;
      continue;
    }
    FailOSErr(err);
    CatalogInfo info;
    FailOSErr(GetCatInfoOfSpec(spec, info));
    // A plain file already has the folder's name, so no folder can be made there.
    if (!info.isDirectory) ThrowCException(dupFNErr, 0, component);
    dirID = info.dirID;
  }
}

FSSpec SpecInPreferencesFolder(const std::string& name) {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocatePreferencesFolder(vRefNum, dirID);
  FSSpec spec;
  const OSErr err = FSMakeFSSpec(vRefNum, dirID, name, spec);
  // A file not found is accepted, since the spec still names the place where a first save will
  // create it.
  if (err != noErr && err != fnfErr) ThrowCException(err);
  return spec;
}

// The program-wide record, while it is made.
std::unique_ptr<AliasResolutionSettings> gSettings;

}  // namespace

FSSpec LocateAliasResolutionSettingsFile() { return SpecInPreferencesFolder(kAliasResolutionFileName); }

AliasResolutionSettings& GetAliasResolutionSettings() {
  if (!gSettings) {
    // Loaded before it is published: if loading throws, gSettings stays null and the next call
    // tries again.
    auto settings = std::make_unique<AliasResolutionSettings>();
    LoadAliasResolutionSettings(*settings);
    gSettings = std::move(settings);
  }
  return *gSettings;
}

void SaveAndFreeAliasResolutionSettings() {
  // Taken out of the global first, so that the record is gone even when saving fails and a second
  // call does nothing. References from GetAliasResolutionSettings end here.
  std::unique_ptr<AliasResolutionSettings> settings = std::move(gSettings);
  if (!settings) return;
  try {
    SaveAliasResolutionSettings(*settings);
  } catch (...) {
    // The program is ending and can no longer report it; the changes are lost.
  }
}

void LoadAliasResolutionSettings(AliasResolutionSettings& settings) {
  settings.mountVolume = true;
  settings.noUserInterface = false;
  settings.searchMultipleVolumes = true;
  const FSSpec spec = LocateAliasResolutionSettingsFile();
  if (!settings.file) settings.file = std::make_unique<UserInterface::TPreferencesFile>();
  settings.file->Load(spec);
  if (settings.file->HasContent()) {
    settings.mountVolume = settings.file->GetBool(kMountVolumeKey);
    settings.noUserInterface = settings.file->GetBool(kNoUserInterfaceKey);
    settings.searchMultipleVolumes = settings.file->GetBool(kSearchMultipleVolumesKey);
  }
}

void SaveAliasResolutionSettings(AliasResolutionSettings& settings) {
  // Located anew, which also makes folders again that were removed since loading.
  const FSSpec spec = LocateAliasResolutionSettingsFile();
  if (!settings.file) settings.file = std::make_unique<UserInterface::TPreferencesFile>();
  settings.file->SetBool(kMountVolumeKey, settings.mountVolume);
  settings.file->SetBool(kNoUserInterfaceKey, settings.noUserInterface);
  settings.file->SetBool(kSearchMultipleVolumesKey, settings.searchMultipleVolumes);
  settings.file->Save(spec);
}

// ---- The application's preferences domain ----

CApplicationPreferences::CApplicationPreferences() = default;
// Writes nothing; changes not synchronised by then are lost.
CApplicationPreferences::~CApplicationPreferences() = default;

void CApplicationPreferences::LoadOnce() {
  if (fLoaded) return;
  // Set before the reading, so that a failed read is not tried again at every access.
  fLoaded = true;
  UserInterface::TPropertyListFile file;
  try {
    FailOSErr(file.SpecifyPath(PathOfSpec(SpecInPreferencesFolder(kApplicationPreferencesFileName))));
    file.Read();
  } catch (const CException_AC&) {
    return;  // no file yet, or one that cannot be read: no values
  }
  if (file.GetRoot().GetKind() == UserInterface::CPropertyNode::kMap) fValues = file.GetRoot().GetMap();
}

bool CApplicationPreferences::GetValue(const std::string& key, UserInterface::CPropertyNode& value) {
  LoadOnce();
  auto it = fValues.find(key);
  if (it == fValues.end()) return false;
  value = it->second;
  return true;
}

void CApplicationPreferences::SetValue(const std::string& key, const UserInterface::CPropertyNode& value) {
  LoadOnce();
  // emplace leaves an existing entry as it is, so the old one has to go first.
  fValues.erase(key);
  fValues.emplace(key, value);
  fChanged.erase(key);
  fChanged.emplace(key, value);
  // A key is in fChanged or in fRemoved, not in both, so the last call for it decides what
  // Synchronize does.
  fRemoved.erase(std::remove(fRemoved.begin(), fRemoved.end(), key), fRemoved.end());
}

void CApplicationPreferences::RemoveValue(const std::string& key) {
  LoadOnce();
  fValues.erase(key);
  fChanged.erase(key);
  // Noted even when this copy knows no such key, because the file may have gained it since it was
  // read.
  if (std::find(fRemoved.begin(), fRemoved.end(), key) == fRemoved.end()) fRemoved.push_back(key);
}

bool CApplicationPreferences::Synchronize() {
  LoadOnce();
  UserInterface::TPropertyListFile file;
  try {
    FailOSErr(file.SpecifyPath(PathOfSpec(SpecInPreferencesFolder(kApplicationPreferencesFileName))));
    try {
      file.Read();
    } catch (const CException_AC&) {
      file.RemoveAll();  // no file yet: start from nothing
    }
    // What the file holds now, with this run's changes over it.
    UserInterface::CPropertyMap merged;
    if (file.GetRoot().GetKind() == UserInterface::CPropertyNode::kMap) merged = file.GetRoot().GetMap();
    // If the file holds a=1, b=2 and c=4, and this run removed a and set b to 3, the result is b=3
    // and c=4.
    for (const std::string& key : fRemoved) merged.erase(key);
    for (const auto& [key, value] : fChanged) {
      merged.erase(key);
      merged.emplace(key, value);
    }
    file.GetRoot() = UserInterface::CPropertyNode(merged);
    file.Write();
    // Reached after a successful write; from here GetValue also sees what other copies stored.
    fValues = merged;
  } catch (const CException_AC&) {
    return false;
  }
  // Cleared on success alone: a failed write returns earlier and leaves the notes for the next
  // call.
  fChanged.clear();
  fRemoved.clear();
  return true;
}

CApplicationPreferences& CurrentApplicationPreferences() {
  static CApplicationPreferences domain;
  return domain;
}

bool SynchronizeApplicationPreferences() { return CurrentApplicationPreferences().Synchronize(); }
