// Resource files in the classic layout, kept in an ordinary file (no separate fork):
//
//   header   16 bytes: data offset, map offset, data length, map length (int32 each)
//   data     per resource: int32 length, then the bytes
//   map      16 reserved bytes, int32 reserved, int16 reserved, int16 file attributes,
//            int16 offset of the type list (from the map's start), int16 offset of the name list;
//            type list: int16 (types - 1), per type: type, int16 (count - 1), int16 offset of
//            its reference list (from the type list's start);
//            reference entry (12 bytes): int16 id, int16 name offset (-1 none, from the name
//            list's start), byte attributes, 24-bit data offset (from the data's start), int32 0;
//            name list: length-prefixed names.
//
// Every number is big-endian. Reading checks each offset and length against the file, so a
// truncated or damaged file fails with mapReadErr instead of crashing or allocating hugely.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/PathForward.h"
#include "platform/core/Types.h"

struct ResourceEntry {
  ResType type = 0;
  ResID id = 0;
  std::string name;        // Mac OS Roman, at most 255 bytes
  bool hasName = false;
  uint8_t attributes = 0;
  std::string data;
};

class ResourceFileImage {
 public:
  // Parses a whole file's bytes; throws CException_AC(mapReadErr) when they are not a valid
  // resource file. An empty image (0 bytes) is an empty resource file.
  static ResourceFileImage Parse(std::string_view bytes);
  static ResourceFileImage Load(const std::filesystem::path& path);  // fnfErr, permErr, ioErr, mapReadErr
  // The bytes of the file: resources grouped by type in first-seen order, 256 bytes of header
  // space as the classic layout reserves.
  std::string Serialize() const;
  // Writes the file safely (platform/files/SafeWrite.h): a failed write leaves the old file as it
  // was.
  void Save(const std::filesystem::path& path) const;

  std::vector<ResourceEntry>& Entries() { return fEntries; }
  const std::vector<ResourceEntry>& Entries() const { return fEntries; }
  ResourceEntry* Find(ResType type, ResID id);
  const ResourceEntry* Find(ResType type, ResID id) const;
  uint16_t fileAttributes = 0;

 private:
  std::vector<ResourceEntry> fEntries;
};
