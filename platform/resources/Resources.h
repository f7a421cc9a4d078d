// The resource manager: a chain of open resource files searched from the current file towards
// the files opened before it, and resource handles that stay valid until released.
//
// Files are opened read-only or read/write. Changes (AddResource, ChangedResource,
// RemoveResource, SetResInfo) are kept in memory until UpdateResFile, WriteResource or
// CloseResFile writes the file; a file is always written whole to a temporary sibling and renamed
// into place, so an interrupted write never leaves a half-written resource file.
#pragma once

#include <string>

#include "platform/core/Handles.h"
#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

using ResFileRefNum = int16_t;
constexpr ResFileRefNum kResFileNotOpened = -1;

using ResourcePermission = FilePermission;  // fsRdPerm, fsWrPerm, fsRdWrPerm (core/Types.h)

// Resource attribute bits.
enum : uint8_t { resChanged = 0x02, resPreload = 0x04, resProtected = 0x08, resLocked = 0x10,
                 resPurgeable = 0x20, resSysHeap = 0x40 };

// The error of the last resource-manager call (0 when it succeeded).
OSErr ResError();

// Opening and closing. Opening makes the file current. Failures answer kResFileNotOpened and set
// ResError (fnfErr, permErr, mapReadErr, …). Opening a file already open answers its number.
ResFileRefNum OpenResourceFile(const std::filesystem::path& path, int8_t permission);
// Throwing form: the error as CException_AC with the file's name as detail.
ResFileRefNum OpenResourceFileOrThrow(const std::filesystem::path& path, int8_t permission);
// Makes an empty resource file; an existing file is left alone (ResError dupFNErr).
void CreateResourceFile(const std::filesystem::path& path);
// Writes pending changes, disposes the file's resource handles and takes it out of the chain.
void CloseResFile(ResFileRefNum refNum);
void UpdateResFile(ResFileRefNum refNum);
void UseResFile(ResFileRefNum refNum);
ResFileRefNum CurResFile();
std::filesystem::path ResFilePath(ResFileRefNum refNum);
// The number of the file at the path when it is open, else kResFileNotOpened (ResError untouched).
ResFileRefNum OpenResFileAt(const std::filesystem::path& path);

// Looking up. GetResource searches the chain from the current file; the Get1 forms look only in
// the current file. A missing resource answers null with ResError resNotFound. The handle belongs
// to the resource manager until DetachResource; ReleaseResource disposes it.
Handle GetResource(ResType type, ResID id);
Handle Get1Resource(ResType type, ResID id);
Handle GetNamedResource(ResType type, const std::string& name);
Handle Get1NamedResource(ResType type, const std::string& name);
int16_t CountResources(ResType type);
int16_t Count1Resources(ResType type);
Handle GetIndResource(ResType type, int16_t index);   // 1-based over the chain
Handle Get1IndResource(ResType type, int16_t index);  // 1-based in the current file
int16_t Count1Types();
ResType Get1IndType(int16_t index);
void GetResInfo(Handle h, ResID* id, ResType* type, std::string* name);
void SetResInfo(Handle h, ResID id, const std::string& name);
uint8_t GetResAttrs(Handle h);
void SetResAttrs(Handle h, uint8_t attrs);
ResFileRefNum HomeResFile(Handle h);
bool IsResourceHandle(Handle h);
// An id not used by the type in any open file (Unique1ID: in the current file), from 128 up.
ResID UniqueID(ResType type);
ResID Unique1ID(ResType type);

// Changing. AddResource adopts the handle into the current file (which must be writable).
void AddResource(Handle h, ResType type, ResID id, const std::string& name);
void ChangedResource(Handle h);
void RemoveResource(Handle h);   // the handle becomes the caller's
void WriteResource(Handle h);    // writes the home file now
void ReleaseResource(Handle h);  // disposes the handle; the resource stays in its file
void DetachResource(Handle h);   // the handle becomes the caller's, the resource stays

// Strings: 'STR#' lists (int16 count, then length-prefixed strings) and single 'STR ' strings.
// A missing list or an index out of range answers an empty string.
std::string GetIndString(ResID listID, int16_t index);
std::string GetStringResource(ResID id);
int16_t CountIndStrings(ResID listID);

// Scoped switch of the current resource file, restored also on failure.
class CUseResFile {
 public:
  explicit CUseResFile(ResFileRefNum refNum) : fSaved(CurResFile()) { UseResFile(refNum); }
  ~CUseResFile() { UseResFile(fSaved); }
  CUseResFile(const CUseResFile&) = delete;
  CUseResFile& operator=(const CUseResFile&) = delete;

 private:
  ResFileRefNum fSaved;
};
