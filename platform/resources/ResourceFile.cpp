/*
 * Turns the bytes of a resource file into a list of entries and back. Load maps a file and gives
 * the bytes to Parse, which checks a range before reading from it and throws mapReadErr at the
 * first one that does not fit. Serialize builds the data and the map in two passes over the
 * entries, which must run in the same order, and Save writes the result. The byte helpers do no
 * range checks of their own.
 */
#include "platform/resources/ResourceFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/files/SafeWrite.h"

namespace {

// The data starts here although the header proper takes 16 bytes; the rest stays zero.
constexpr int64_t kHeaderSpace = 256;

// Each byte goes through uint8_t because char may be signed: 0x80 would otherwise widen to
// 0xFFFFFF80 and spoil the higher bytes. The caller must have checked that at + 3 is inside b.
uint32_t Get32(std::string_view b, int64_t at) {
  return (uint32_t(uint8_t(b[size_t(at)])) << 24) | (uint32_t(uint8_t(b[size_t(at + 1)])) << 16) |
         (uint32_t(uint8_t(b[size_t(at + 2)])) << 8) | uint32_t(uint8_t(b[size_t(at + 3)]));
}
uint16_t Get16(std::string_view b, int64_t at) {
  return uint16_t((uint8_t(b[size_t(at)]) << 8) | uint8_t(b[size_t(at + 1)]));
}
void Put32(std::string& b, uint32_t v) {
  b.push_back(char(v >> 24));
  b.push_back(char(v >> 16));
  b.push_back(char(v >> 8));
  b.push_back(char(v));
}
void Put16(std::string& b, uint16_t v) {
  b.push_back(char(v >> 8));
  b.push_back(char(v));
}
// Overwrites four bytes that must already exist, where Put32 appends.
void Set32(std::string& b, size_t at, uint32_t v) {
  b[at] = char(v >> 24);
  b[at + 1] = char(v >> 16);
  b[at + 2] = char(v >> 8);
  b[at + 3] = char(v);
}

[[noreturn]] void Damaged(const char* what) { ThrowCException(mapReadErr, 0, what); }

void Need(bool ok, const char* what) {
  if (!ok) Damaged(what);
}

}  // namespace

ResourceFileImage ResourceFileImage::Parse(std::string_view b) {
  ResourceFileImage image;
  if (b.empty()) return image;
  // Offsets and lengths are held as int64_t so that the sum of two 32-bit values from the file
  // cannot wrap round and slip through a check.
  const int64_t size = int64_t(b.size());
  Need(size >= 16, "the resource file is shorter than its header");
  const int64_t dataOffset = Get32(b, 0);
  const int64_t mapOffset = Get32(b, 4);
  const int64_t dataLength = Get32(b, 8);
  const int64_t mapLength = Get32(b, 12);
  Need(dataOffset >= 16 && dataOffset + dataLength <= size, "resource data lies outside the file");
  // 30 bytes is the smallest map: 28 of fixed fields and the 2-byte type count.
  Need(mapOffset >= 16 && mapLength >= 30 && mapOffset + mapLength <= size,
       "the resource map lies outside the file");
  const int64_t mapEnd = mapOffset + mapLength;
  image.fileAttributes = Get16(b, mapOffset + 22);
  const int64_t typeList = mapOffset + Get16(b, mapOffset + 24);
  const int64_t nameList = mapOffset + Get16(b, mapOffset + 26);
  Need(typeList + 2 <= mapEnd, "the type list lies outside the map");
  Need(nameList <= mapEnd, "the name list lies outside the map");
  const int typeCount = int16_t(Get16(b, typeList)) + 1;  // stored as count - 1; -1 means none
  Need(typeCount >= 0 && typeList + 2 + int64_t(typeCount) * 8 <= mapEnd, "bad type count");
  for (int t = 0; t < typeCount; ++t) {
    const int64_t at = typeList + 2 + int64_t(t) * 8;
    const ResType type = Get32(b, at);
    // Also stored as count - 1, but read as unsigned: 0 means one resource and 0xFFFF means 65536,
    // so a listed type has at least one.
    const int count = int(Get16(b, at + 4)) + 1;
    const int64_t refList = typeList + Get16(b, at + 6);
    Need(refList + int64_t(count) * 12 <= mapEnd, "a reference list lies outside the map");
    for (int r = 0; r < count; ++r) {
      const int64_t ref = refList + int64_t(r) * 12;
      ResourceEntry e;
      e.type = type;
      e.id = ResID(Get16(b, ref));
      const int16_t nameOffset = int16_t(Get16(b, ref + 2));
      e.attributes = uint8_t(b[size_t(ref + 4)]);
      // The top byte of this word is the attributes read just above. The word 0x20000010 gives
      // attributes 0x20 and data offset 16.
      const int64_t dataAt = dataOffset + (Get32(b, ref + 4) & 0x00FFFFFF);
      Need(dataAt + 4 <= dataOffset + dataLength, "resource data offset outside the data");
      const int64_t length = Get32(b, dataAt);
      // Compares with the room left after the length field, which the check above keeps from being
      // negative.
      Need(length <= dataOffset + dataLength - dataAt - 4, "resource length runs past the data");
      e.data = b.substr(size_t(dataAt + 4), size_t(length));
      // Only 0xFFFF means no name; other offsets count as unsigned, so 0x8000 is 32768. A name of
      // length 0 still sets hasName.
      if (nameOffset != -1) {
        const int64_t nameAt = nameList + uint16_t(nameOffset);
        Need(nameAt + 1 <= mapEnd, "a resource name lies outside the map");
        const int64_t n = uint8_t(b[size_t(nameAt)]);
        Need(nameAt + 1 + n <= mapEnd, "a resource name runs past the map");
        e.name = b.substr(size_t(nameAt + 1), size_t(n));
        e.hasName = true;
      }
      image.fEntries.push_back(std::move(e));
    }
  }
  return image;
}

ResourceFileImage ResourceFileImage::Load(const std::filesystem::path& path) {
  // The file is mapped and parsed in place: the program's own resource file is most of a
  // megabyte, read on every start, and a copy of it in memory would cost a page fault per 4 KB
  // (the mapping shares the pages of the system's file cache) and then be thrown away.
  // Without waiting on a named pipe that stands where the file should be: it is refused below.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowCException(errno == ENOENT || errno == ENOTDIR ? fnfErr : permErr, 0, path.string());
  ScopeGuard closing([fd] { ::close(fd); });
  struct stat status {};
  if (::fstat(fd, &status) != 0) ThrowCException(ioErr, 0, path.string());
  // A directory can be opened for reading, so it gets this far and is refused here.
  if (!S_ISREG(status.st_mode)) ThrowCException(ioErr, 0, path.string());
  const auto size = size_t(status.st_size);
  // mmap fails for a length of 0, so an empty file never reaches it.
  if (size == 0) return Parse({});
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  if (mapped == MAP_FAILED) ThrowCException(ioErr, 0, path.string());
  // Guards run in reverse order, after the returned image is built: first the unmapping, then the
  // closing.
  ScopeGuard unmapping([mapped, size] { ::munmap(mapped, size); });
  // Parse copies every resource out of the mapping before it goes.
  return Parse(std::string_view(static_cast<const char*>(mapped), size));
}

std::string ResourceFileImage::Serialize() const {
  // Group by type, keeping the order in which types first appear.
  std::vector<ResType> types;
  // The map sorts by type, so the separate types list keeps the first-seen order: entries of types
  // B, A, B are written as B, B, A. The pointers into fEntries hold because nothing here changes
  // it.
  std::map<ResType, std::vector<const ResourceEntry*>> byType;
  for (const ResourceEntry& e : fEntries) {
    auto& list = byType[e.type];
    if (list.empty()) types.push_back(e.type);
    list.push_back(&e);
  }

  std::string data;
  std::vector<uint32_t> dataOffsets;
  std::string names;
  std::vector<int16_t> nameOffsets;
  for (ResType t : types) {
    for (const ResourceEntry* e : byType[t]) {
      // The offset about to be stored has 24 bits. The check is on where a resource starts, so the
      // last one may end beyond the limit.
      if (data.size() > 0x00FFFFFF) ThrowCException(addResFailed, 0, "resource data too large");
      dataOffsets.push_back(uint32_t(data.size()));
      Put32(data, uint32_t(e->data.size()));
      data += e->data;
      if (e->hasName) {
        // Offsets are signed 16-bit here with -1 for no name; stopping at 0x7FFF keeps a real
        // offset from turning negative.
        if (names.size() > 0x7FFF) ThrowCException(addResFailed, 0, "too many resource names");
        nameOffsets.push_back(int16_t(names.size()));
        // The length goes into one byte, so a longer name is cut.
        std::string n = e->name.substr(0, std::min<size_t>(e->name.size(), 255));
        names.push_back(char(n.size()));
        names += n;
      } else {
        nameOffsets.push_back(-1);
      }
    }
  }

  // The fixed fields stay zero until the lists are built, since the name list's offset is known
  // only then.
  std::string map(28, '\0');
  const uint16_t typeListOffset = 28;
  std::string typeList;
  // No types gives -1, stored as 0xFFFF, which Parse reads back as 0.
  Put16(typeList, uint16_t(int16_t(types.size()) - 1));
  std::string refLists;
  // Reference lists follow the type list, and their offsets count from its start. With two types
  // the first list is at 2 + 2 * 8 = 18; if it has 3 entries of 12 bytes, the second is at 54.
  const size_t typeListHead = 2 + types.size() * 8;
  // Runs through the entries in the order of the first pass, so index k finds the offsets stored
  // for the same entry.
  size_t k = 0;
  for (ResType t : types) {
    const auto& list = byType[t];
    Put32(typeList, t);
    Put16(typeList, uint16_t(list.size() - 1));
    Put16(typeList, uint16_t(typeListHead + refLists.size()));
    for (const ResourceEntry* e : list) {
      Put16(refLists, uint16_t(e->id));
      Put16(refLists, uint16_t(nameOffsets[k]));
      Put32(refLists, (uint32_t(e->attributes) << 24) | dataOffsets[k]);
      Put32(refLists, 0);
      ++k;
    }
  }
  map += typeList;
  map += refLists;
  const size_t nameListOffset = map.size();
  map += names;
  // The 16-bit offsets cast above can lose bits only in a map larger than this, and such a map is
  // thrown away here.
  if (map.size() > 0xFFFF) ThrowCException(addResFailed, 0, "resource map too large");
  map[22] = char(fileAttributes >> 8);
  map[23] = char(fileAttributes);
  map[24] = char(typeListOffset >> 8);
  map[25] = char(typeListOffset);
  map[26] = char(nameListOffset >> 8);
  map[27] = char(nameListOffset);

  // An image without entries comes to 256 + 30 = 286 bytes.
  std::string out(size_t(kHeaderSpace), '\0');
  const uint32_t dataOffset = uint32_t(kHeaderSpace);
  const uint32_t mapOffset = uint32_t(kHeaderSpace + data.size());
  Set32(out, 0, dataOffset);
  Set32(out, 4, mapOffset);
  Set32(out, 8, uint32_t(data.size()));
  Set32(out, 12, uint32_t(map.size()));
  // The map begins with a copy of the header.
  map.replace(0, 16, out.substr(0, 16));
  out += data;
  out += map;
  return out;
}

void ResourceFileImage::Save(const std::filesystem::path& path) const {
  // Serialized before the file is touched, so an image too large for the layout throws with the
  // old file intact.
  const std::string bytes = Serialize();
  WriteFileSafely(path, bytes.data(), bytes.size());
}

// Answers the first match. The pointer is good only until entries are added to or removed from the
// list.
ResourceEntry* ResourceFileImage::Find(ResType type, ResID id) {
  for (ResourceEntry& e : fEntries)
    if (e.type == type && e.id == id) return &e;
  return nullptr;
}

const ResourceEntry* ResourceFileImage::Find(ResType type, ResID id) const {
  // The cast is sound because the other Find changes nothing in the image.
  return const_cast<ResourceFileImage*>(this)->Find(type, id);
}
