/*
 * Builds, stores and follows references to files. MakeReference gathers a target's paths, name and
 * folder flag, Encode lays them out as bytes, and those bytes live in a handle that the caller
 * keeps. No state is held here between calls. ResolveAlias turns a record back into a spec but
 * leaves the record as it is; UpdateAlias rewrites it in the same handle.
 */
#include "platform/files/Aliases.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace fs = std::filesystem;

namespace {

constexpr uint16_t kLayoutVersion = 1;

// Uses lstat, so a symbolic link whose own target is gone still counts as existing.
bool Exists(const fs::path& p) {
  struct stat st;
  return !p.empty() && ::lstat(p.c_str(), &st) == 0;
}

OSErr MakeReference(const FSSpec* fromFile, const FSSpec& target, CFileReference& ref) {
  fs::path p;
  if (OSErr err = PathFromSpec(target, p); err != noErr) return err;
  struct stat st;
  if (::stat(p.c_str(), &st) != 0) return fnfErr;
  ref = CFileReference{};
  ref.absolutePath = p.string();
  // The root has no file name of its own, so it takes the volume's name.
  ref.name = p == p.root_path() ? GetVolumeName() : MacNameFromNative(p.filename().string());
  ref.isFolder = S_ISDIR(st.st_mode);
  if (fromFile != nullptr) {
    fs::path from;
    if (PathFromSpec(*fromFile, from) == noErr)
      ref.relativePath = p.lexically_relative(from.parent_path()).string();
  }
  // The record size is a uint16. The fixed fields take 14 bytes and the name at most 256 with its
  // length byte, so 272 leaves room and neither path length can overflow either.
  if (ref.absolutePath.size() + ref.relativePath.size() + 272 > 0xFFFF) return bdNamErr;
  return noErr;
}

OSErr StoreReference(const CFileReference& ref, AliasHandle* alias) {
  if (alias == nullptr) return paramErr;
  std::string bytes = ref.Encode();
  *alias = NewHandleFromBytes(bytes.data(), bytes.size());
  return noErr;
}

OSErr LoadReference(AliasHandle alias, CFileReference& ref) {
  if (alias == nullptr) return paramErr;
  return CFileReference::Decode(HandleToString(alias), ref);
}

}  // namespace

std::string CFileReference::Encode() const {
  CMemoryStream_AC s;
  s.WriteOSType(kFileReferenceSignature);
  s.WriteUnsignedShort(0);  // size, filled below
  s.WriteUnsignedShort(kLayoutVersion);
  s.WriteByte(isFolder ? 1 : 0);
  s.WriteByte(0);
  s.WriteUnsignedShort(uint16_t(absolutePath.size()));
  s.WriteBytes(absolutePath.data(), int64_t(absolutePath.size()));
  s.WriteUnsignedShort(uint16_t(relativePath.size()));
  s.WriteBytes(relativePath.data(), int64_t(relativePath.size()));
  s.WritePString(name);
  int64_t size = s.GetSize();
  // The size field sits at offset 4, right after the signature, and can be filled only once the
  // length is known.
  s.SetPosition(4);
  s.WriteUnsignedShort(uint16_t(size > 0xFFFF ? 0xFFFF : size));
  return s.BytesAsString();
}

OSErr CFileReference::Decode(const std::string& bytes, CFileReference& reference) {
  try {
    CMemoryStream_AC s(bytes);
    if (s.ReadOSType() != kFileReferenceSignature) return paramErr;
    uint16_t size = s.ReadUnsignedShort();
    uint16_t version = s.ReadUnsignedShort();
    // Bytes after the recorded size are allowed, but a record that claims more than there are is
    // refused.
    if (version != kLayoutVersion || size > bytes.size()) return paramErr;
    CFileReference r;
    r.isFolder = (s.ReadByte() & 1) != 0;
    s.ReadByte();
    auto readText = [&s, size](std::string& out) {
      uint16_t n = s.ReadUnsignedShort();
      // Checked before the read, so a text cannot run past the recorded size even when more bytes
      // follow.
      if (s.GetPosition() + n > size) ThrowCException(paramErr);
      out.resize(n);
      s.ReadBytes(out.data(), n);
    };
    readText(r.absolutePath);
    readText(r.relativePath);
    r.name = s.ReadPString();
    if (s.GetPosition() > size) return paramErr;
    // Assigned only now, so a damaged record leaves the caller's reference as it was.
    reference = std::move(r);
    return noErr;
  } catch (const CException_AC&) {
    return paramErr;
  }
}

OSErr NewAlias(const FSSpec* fromFile, const FSSpec& target, AliasHandle* alias) {
  CFileReference ref;
  if (OSErr err = MakeReference(fromFile, target, ref); err != noErr) return err;
  return StoreReference(ref, alias);
}

OSErr NewAliasMinimal(const FSSpec& target, AliasHandle* alias) {
  return NewAlias(nullptr, target, alias);
}

OSErr ResolveAlias(const FSSpec* fromFile, AliasHandle alias, FSSpec& target, bool& wasChanged) {
  wasChanged = false;
  CFileReference ref;
  if (OSErr err = LoadReference(alias, ref); err != noErr) return err;
  fs::path absolute = ref.absolutePath;
  // A recorded path that is not absolute would be looked up from the current folder, so it is
  // passed over.
  if (absolute.is_absolute() && Exists(absolute)) {
    target = SpecFromPath(absolute);
    return noErr;
  }
  if (fromFile != nullptr && !ref.relativePath.empty()) {
    fs::path from;
    if (PathFromSpec(*fromFile, from) == noErr) {
      // From /a/doc, the relative path ../b/x gives /a/../b/x, normalized to /b/x.
      fs::path candidate = (from.parent_path() / ref.relativePath).lexically_normal();
      if (Exists(candidate)) {
        target = SpecFromPath(candidate);
        wasChanged = true;
        return noErr;
      }
    }
  }
  return fnfErr;
}

OSErr UpdateAlias(const FSSpec* fromFile, const FSSpec& target, AliasHandle alias, bool& wasChanged) {
  wasChanged = false;
  if (alias == nullptr) return paramErr;
  CFileReference ref;
  if (OSErr err = MakeReference(fromFile, target, ref); err != noErr) return err;
  std::string bytes = ref.Encode();
  // Same bytes: the handle is not touched and wasChanged stays false.
  if (HandleToString(alias) == bytes) return noErr;
  SetHandleSize(alias, bytes.size());
  std::copy(bytes.begin(), bytes.end(), *alias);
  wasChanged = true;
  return noErr;
}

OSErr GetAliasInfo(AliasHandle alias, int16_t index, Str255& text) {
  CFileReference ref;
  if (OSErr err = LoadReference(alias, ref); err != noErr) return err;
  text.clear();
  if (index == asiVolumeName) {
    text = GetVolumeName();
    return noErr;
  }
  if (index == asiAliasName) {
    text = ref.name;
    return noErr;
  }
  if (index < asiParentName) return paramErr;
  fs::path p = fs::path(ref.absolutePath).parent_path();
  // For /a/b/c.txt, index 1 gives b, 2 gives a, and 3 reaches the root, which answers an empty
  // name.
  for (int16_t i = asiParentName; i < index && p != p.root_path() && !p.empty(); ++i) p = p.parent_path();
  if (p.empty() || p == p.root_path()) return noErr;  // past the top: an empty name
  text = MacNameFromNative(p.filename().string());
  return noErr;
}
