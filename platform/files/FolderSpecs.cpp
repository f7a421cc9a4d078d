/*
 * Turns an FSSpec (a volume number, a folder id and a name) into path text, and moves or compares
 * such specs. Folder ids are resolved through catalogue lookups, native paths through
 * PathFromSpec. The functions that change a spec do so only after their lookup has succeeded, so a
 * failed call leaves it as it was. Lookup failures come back as an OSErr, except in
 * SetWorkingDirectoryFromSpec, which throws them.
 */
#include "platform/files/FolderSpecs.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"

namespace fs = std::filesystem;

// Climbs by parent id and puts each folder's name in front: for f in folder b of folder a on
// volume V, path grows as b:, a:b:, V:a:b: and then V:a:b:f. A failed lookup ends the climb, yet
// the name is still appended, so path is whole only with noErr.
OSErr GetFolderPathName(const FSSpec& spec, Str255& path) {
  path.clear();
  int32_t dirID = spec.parID;
  OSErr err = noErr;
  while (true) {
    CatalogInfo info;
    err = GetCatInfo(spec.vRefNum, dirID, "", -1, info);
    if (err != noErr) break;
    path = TruncatePString(info.name + ":" + path);
    if (dirID == fsRtDirID) break;
    dirID = info.parID;
  }
  path = TruncatePString(path + spec.name);
  return err;
}

namespace {

// The text cut to 255 characters from the front, so that the end (the item's own name) stays.
Str255 KeepEnd(const std::string& text) {
  constexpr size_t kMax = 255;
  if (text.size() <= kMax) return text;
  constexpr char kEllipsis = char(0xC9);  // Mac OS Roman
  // One character goes to the ellipsis: 300 characters become it and the last 254.
  return std::string(1, kEllipsis) + text.substr(text.size() - (kMax - 1));
}

}  // namespace

OSErr GetDisplayPathName(const FSSpec& spec, Str255& path) {
  path.clear();
  fs::path item;
  const OSErr err = PathFromSpec(spec, item);
  if (err != noErr) return err;
  path = KeepEnd(UTF8ToMacRoman(item.string()));
  return noErr;
}

Str255 DisplayPathOfFolderPath(const Str255& folderPath) {
  const size_t volumeEnd = folderPath.find(':');
  if (volumeEnd == std::string::npos) return folderPath;
  std::string shown = "/" + folderPath.substr(volumeEnd + 1);
  std::replace(shown.begin(), shown.end(), ':', '/');
  return KeepEnd(shown);
}

OSErr GetDefaultFolderSpec(FSSpec& spec) {
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  if (ec) return OSErrFromErrno(ec.value());
  spec = FSSpec{kQuillonVolumeRefNum, DirIDForPath(cwd), {}, {}};
  return noErr;
}

int SetWorkingDirectoryFromSpec(const FSSpec& spec) {
  fs::path item;
  OSErr err = PathFromSpec(spec, item);
  if (err == noErr && !FSpExists(spec)) err = fnfErr;
  if (err != noErr) ThrowCException(err, 0, MacRomanToUTF8(spec.name));
  fs::path folder = item.parent_path();
  std::error_code ec;
  fs::path cwd = fs::current_path(ec);
  // When the current folder cannot be read, chdir is still tried.
  if (!ec && cwd == folder) return 0;
  return ::chdir(folder.c_str()) == 0 ? 0 : -1;
}

OSErr IsFolderSpec(const FSSpec& spec, bool& isFolder) {
  isFolder = false;
  CatalogInfo info;
  OSErr err = GetCatInfoOfSpec(spec, info);
  isFolder = err == noErr && (info.attributes & kioFlAttribDirMask) != 0;
  return err;
}

OSErr DescendIntoFolder(FSSpec& spec, const Str255& name) {
  CatalogInfo info;
  OSErr err = GetCatInfoOfSpec(spec, info);
  if (err != noErr) return err;
  if (!(info.attributes & kioFlAttribDirMask)) return fnfErr;
  // The folder's own id becomes the parent, so the spec now names an item inside it, which need
  // not exist.
  spec.parID = info.dirID;
  spec.name = name;
  spec.nativeName.clear();
  return noErr;
}

OSErr AscendToParentFolder(FSSpec& spec) {
  CatalogInfo info;
  OSErr err = GetCatInfo(spec.vRefNum, spec.parID, "", -1, info);
  if (err != noErr) return err;
  spec.parID = info.parID;
  return noErr;
}

bool EqualFolderSpecs(const FSSpec& a, const FSSpec& b) {
  return a.vRefNum == b.vRefNum && a.parID == b.parID && EqualString(a.name, b.name, false, true);
}
