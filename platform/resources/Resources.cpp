/*
 * Keeps the open resource files in a chain, newest first, and hands out handles to their
 * resources. A search starts at the current file and goes on to older ones; the handle it loads is
 * a copy of the entry's bytes, remembered both in its file (by type and id) and in the manager (by
 * handle), and the two maps must change together. Edits reach the image through the resChanged
 * attribute and the disk when a file marked changed is updated or closed. Most outcomes are left
 * in one shared error for ResError, which the next call may overwrite.
 */
#include "platform/resources/Resources.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/resources/ResourceFile.h"

namespace {

struct OpenFile {
  OpenFile() = default;
  // A copy would dispose the same handles a second time.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  // The handles loaded from a file belong to it: they go with the file, whether it is closed or
  // still open when the program ends (the manager outlives every caller of the resource calls).
  ~OpenFile() {
    for (auto& [key, h] : handles) DisposeHandle(h);
  }

  ResFileRefNum refNum;
  // In the form OpenResFileAt compares with, so one file is not opened twice under two spellings.
  std::filesystem::path path;
  bool writable;
  // Whether there is anything to write; WriteFile skips the file otherwise.
  bool changed = false;
  ResourceFileImage image;
  // Loaded handles, keyed by (type, id).
  std::map<std::pair<ResType, ResID>, Handle> handles;
};

struct HandleInfo {
  ResFileRefNum home;
  ResType type;
  ResID id;
};

struct Manager {
  std::vector<std::unique_ptr<OpenFile>> chain;  // most recently opened first
  ResFileRefNum current = kResFileNotOpened;
  // Counts up and does not go back when a file closes, so a stale number is not handed to the next
  // file opened.
  ResFileRefNum nextRef = 1;
  std::map<Handle, HandleInfo> info;
  OSErr error = noErr;
};

Manager& M() {
  static Manager manager;
  return manager;
}

void SetError(OSErr e) { M().error = e; }

// Runs f and keeps the outcome as the manager's error instead of throwing it.
template <class F>
void KeepingError(F f) {
  // Only CException_AC is kept; another exception passes through and leaves the previous error in
  // place.
  try {
    f();
    SetError(noErr);
  } catch (const CException_AC& e) {
    SetError(OSErr(e.GetError()));
  }
}

OpenFile* FindFile(ResFileRefNum ref) {
  for (auto& f : M().chain)
    if (f->refNum == ref) return f.get();
  return nullptr;
}

// The chain from the current file towards older files.
std::vector<OpenFile*> SearchOrder() {
  std::vector<OpenFile*> order;
  bool started = false;
  for (auto& f : M().chain) {
    // Files opened after the current one are skipped: with the chain 3, 2, 1 and 2 current, the
    // order is 2, 1. When no file is current the order is empty.
    if (f->refNum == M().current) started = true;
    if (started) order.push_back(f.get());
  }
  return order;
}

// Goes from a handle to its home file and then to the entry by type and id, null when h is not a
// resource handle. fileOut is set as soon as the file is found, even if the entry is not. The
// entry pointer does not survive a change to the file's list of entries.
ResourceEntry* EntryOf(Handle h, OpenFile** fileOut = nullptr) {
  auto it = M().info.find(h);
  if (it == M().info.end()) return nullptr;
  OpenFile* f = FindFile(it->second.home);
  if (f == nullptr) return nullptr;
  if (fileOut) *fileOut = f;
  return f->image.Find(it->second.type, it->second.id);
}

Handle LoadHandle(OpenFile* f, ResourceEntry& e) {
  auto key = std::make_pair(e.type, e.id);
  auto it = f->handles.find(key);
  // A resource already loaded gives the same handle again, so its callers share one block of
  // bytes.
  if (it != f->handles.end()) return it->second;
  Handle h = NewHandleFromBytes(e.data.data(), e.data.size());
  f->handles[key] = h;
  M().info[h] = HandleInfo{f->refNum, e.type, e.id};
  return h;
}

// Takes the handle out of both maps without disposing it: ReleaseResource does that itself, while
// after a detach or a removal the handle is the caller's.
void ForgetHandle(Handle h) {
  auto it = M().info.find(h);
  if (it == M().info.end()) return;
  if (OpenFile* f = FindFile(it->second.home)) f->handles.erase({it->second.type, it->second.id});
  M().info.erase(it);
}

// Copies the bytes of every changed handle back into the image before writing.
void SyncHandles(OpenFile* f) {
  for (auto& [key, h] : f->handles) {
    ResourceEntry* e = f->image.Find(key.first, key.second);
    // Bytes may have been edited again since ChangedResource copied them, hence this second copy.
    // A handle edited without resChanged on its entry is not written.
    if (e != nullptr && (e->attributes & resChanged)) e->data = HandleToString(h);
  }
}

void WriteFile(OpenFile* f) {
  // A read-only or unchanged file counts as success.
  if (!f->writable || !f->changed) return;
  SyncHandles(f);
  // The flag is cleared in a copy first. If Save throws, the image keeps its resChanged flags and
  // the file stays marked, so a later update tries again.
  ResourceFileImage copy = f->image;
  for (ResourceEntry& e : copy.Entries()) e.attributes &= uint8_t(~resChanged);
  copy.Save(f->path);
  for (ResourceEntry& e : f->image.Entries()) e.attributes &= uint8_t(~resChanged);
  f->changed = false;
}

// Answers the first match, file by file and then in entry order, and loads only that one. The
// error is set either way.
template <class Pred>
Handle FindIn(const std::vector<OpenFile*>& files, ResType type, Pred pred) {
  for (OpenFile* f : files) {
    for (ResourceEntry& e : f->image.Entries()) {
      if (e.type == type && pred(e)) {
        SetError(noErr);
        return LoadHandle(f, e);
      }
    }
  }
  SetError(resNotFound);
  return nullptr;
}

}  // namespace

OSErr ResError() { return M().error; }

ResFileRefNum OpenResFileAt(const std::filesystem::path& path) {
  std::error_code ec;
  // Resolves links and dot segments, and accepts a path whose last parts do not exist yet.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  if (ec) canonical = path;
  for (auto& f : M().chain)
    if (f->path == canonical) return f->refNum;
  return kResFileNotOpened;
}

ResFileRefNum OpenResourceFile(const std::filesystem::path& path, int8_t permission) {
  // A file already open only becomes current: it keeps its number and the write permission of its
  // first opening, whatever permission says now.
  if (const ResFileRefNum open = OpenResFileAt(path); open != kResFileNotOpened) {
    M().current = open;
    SetError(noErr);
    return open;
  }
  std::error_code ec;
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  if (ec) canonical = path;
  try {
    auto f = std::make_unique<OpenFile>();
    // Loaded before anything is registered, so a failure leaves the chain and the current file as
    // they were.
    f->image = ResourceFileImage::Load(canonical);
    f->path = canonical;
    f->writable = (permission & fsWrPerm) != 0;
    f->refNum = M().nextRef++;
    // Read now because f is empty once it has moved into the chain.
    ResFileRefNum ref = f->refNum;
    M().chain.insert(M().chain.begin(), std::move(f));
    M().current = ref;
    SetError(noErr);
    return ref;
  } catch (const CException_AC& e) {
    SetError(OSErr(e.GetError()));
    return kResFileNotOpened;
  }
}

ResFileRefNum OpenResourceFileOrThrow(const std::filesystem::path& path, int8_t permission) {
  ResFileRefNum ref = OpenResourceFile(path, permission);
  if (ref == kResFileNotOpened) ThrowCException(ResError(), 0, path.filename().string());
  return ref;
}

// Writes an empty resource file but neither opens it nor makes it current. A file already there is
// left alone.
void CreateResourceFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) {
    SetError(dupFNErr);
    return;
  }
  KeepingError([&] { ResourceFileImage().Save(path); });
}

void UpdateResFile(ResFileRefNum refNum) {
  OpenFile* f = FindFile(refNum);
  if (f == nullptr) {
    SetError(resFNotFound);
    return;
  }
  KeepingError([&] { WriteFile(f); });
}

void CloseResFile(ResFileRefNum refNum) {
  OpenFile* f = FindFile(refNum);
  if (f == nullptr) {
    SetError(resFNotFound);
    return;
  }
  OSErr err = noErr;
  try {
    // A failed write does not stop the close; its error is kept aside and set at the end.
    WriteFile(f);
  } catch (const CException_AC& e) {
    err = OSErr(e.GetError());
  }
  // The file's handles are disposed with it (~OpenFile).
  for (auto& [key, h] : f->handles) M().info.erase(h);
  auto& chain = M().chain;
  auto it = std::find_if(chain.begin(), chain.end(), [&](auto& p) { return p.get() == f; });
  size_t index = size_t(it - chain.begin());
  // Destroys the OpenFile and its handles, so f dangles from here on. That is why the loop over
  // its handles and the search for its position come first.
  chain.erase(it);
  // After the erase, index stands for the next older file. Closing 2 in the chain 3, 2, 1 makes 1
  // current; closing 1 leaves nothing older, so the last remaining file, 2, is taken.
  if (M().current == refNum) {
    // The next older file becomes current.
    M().current = index < chain.size() ? chain[index]->refNum
                  : chain.empty()      ? kResFileNotOpened
                                       : chain.back()->refNum;
  }
  SetError(err);
}

void UseResFile(ResFileRefNum refNum) {
  // kResFileNotOpened is accepted and leaves no file current.
  if (refNum == kResFileNotOpened || FindFile(refNum) != nullptr) {
    M().current = refNum;
    SetError(noErr);
  } else {
    SetError(resFNotFound);
  }
}

ResFileRefNum CurResFile() { return M().current; }

std::filesystem::path ResFilePath(ResFileRefNum refNum) {
  OpenFile* f = FindFile(refNum);
  return f ? f->path : std::filesystem::path();
}

Handle GetResource(ResType type, ResID id) {
  return FindIn(SearchOrder(), type, [id](const ResourceEntry& e) { return e.id == id; });
}

// Looks in the current file alone, where GetResource goes on to older ones.
Handle Get1Resource(ResType type, ResID id) {
  OpenFile* f = FindFile(M().current);
  if (f == nullptr) {
    SetError(resNotFound);
    return nullptr;
  }
  return FindIn({f}, type, [id](const ResourceEntry& e) { return e.id == id; });
}

// The name must match byte for byte, case included, and a resource without a name does not match
// even an empty one.
Handle GetNamedResource(ResType type, const std::string& name) {
  return FindIn(SearchOrder(), type,
                [&](const ResourceEntry& e) { return e.hasName && e.name == name; });
}

Handle Get1NamedResource(ResType type, const std::string& name) {
  OpenFile* f = FindFile(M().current);
  if (f == nullptr) {
    SetError(resNotFound);
    return nullptr;
  }
  return FindIn({f}, type, [&](const ResourceEntry& e) { return e.hasName && e.name == name; });
}

// The same type and id in two files counts twice, in step with the numbering of GetIndResource.
int16_t CountResources(ResType type) {
  int n = 0;
  for (OpenFile* f : SearchOrder())
    for (const ResourceEntry& e : f->image.Entries()) n += e.type == type;
  SetError(noErr);
  return int16_t(std::min(n, 32767));
}

int16_t Count1Resources(ResType type) {
  OpenFile* f = FindFile(M().current);
  int n = 0;
  if (f)
    for (const ResourceEntry& e : f->image.Entries()) n += e.type == type;
  SetError(noErr);
  return int16_t(std::min(n, 32767));
}

// Numbers resources from 1 across the search order: with 2 of the type in the current file and 3
// in the next, index 4 is the second one of the older file. An index below 1 matches nothing,
// because k is already 1 at the first candidate.
Handle GetIndResource(ResType type, int16_t index) {
  int k = 0;
  for (OpenFile* f : SearchOrder())
    for (ResourceEntry& e : f->image.Entries())
      if (e.type == type && ++k == index) {
        SetError(noErr);
        return LoadHandle(f, e);
      }
  SetError(resNotFound);
  return nullptr;
}

Handle Get1IndResource(ResType type, int16_t index) {
  OpenFile* f = FindFile(M().current);
  int k = 0;
  if (f)
    for (ResourceEntry& e : f->image.Entries())
      if (e.type == type && ++k == index) {
        SetError(noErr);
        return LoadHandle(f, e);
      }
  SetError(resNotFound);
  return nullptr;
}

namespace {
// Lists each type once, in the order of its first entry, which fixes the numbering of Get1IndType.
std::vector<ResType> TypesOfCurrent() {
  std::vector<ResType> types;
  if (OpenFile* f = FindFile(M().current))
    for (const ResourceEntry& e : f->image.Entries())
      if (std::find(types.begin(), types.end(), e.type) == types.end()) types.push_back(e.type);
  return types;
}
}  // namespace

int16_t Count1Types() { return int16_t(TypesOfCurrent().size()); }

ResType Get1IndType(int16_t index) {
  auto types = TypesOfCurrent();
  // 0 stands for no such type; the manager's error is not touched.
  if (index < 1 || size_t(index) > types.size()) return 0;
  return types[size_t(index - 1)];
}

// Null outputs are skipped, and on failure none of them is written.
void GetResInfo(Handle h, ResID* id, ResType* type, std::string* name) {
  ResourceEntry* e = EntryOf(h);
  if (e == nullptr) {
    SetError(resNotFound);
    return;
  }
  if (id) *id = e->id;
  if (type) *type = e->type;
  if (name) *name = e->hasName ? e->name : std::string();
  SetError(noErr);
}

void SetResInfo(Handle h, ResID id, const std::string& name) {
  OpenFile* f = nullptr;
  ResourceEntry* e = EntryOf(h, &f);
  if (e == nullptr) {
    SetError(resNotFound);
    return;
  }
  if (!f->writable) {
    SetError(resAttrErr);
    return;
  }
  // The old key is built from the entry, so it has to go before the id changes; the handle is then
  // filed again under the new id in both maps.
  f->handles.erase({e->type, e->id});
  e->id = id;
  e->name = name.substr(0, std::min<size_t>(name.size(), 255));
  // An empty name removes the name.
  e->hasName = !name.empty();
  e->attributes |= resChanged;
  f->handles[{e->type, e->id}] = h;
  M().info[h].id = id;
  f->changed = true;
  SetError(noErr);
}

uint8_t GetResAttrs(Handle h) {
  ResourceEntry* e = EntryOf(h);
  // A result of 0 can also mean no attributes; the error tells the two apart.
  SetError(e ? noErr : resNotFound);
  return e ? e->attributes : 0;
}

void SetResAttrs(Handle h, uint8_t attrs) {
  OpenFile* f = nullptr;
  ResourceEntry* e = EntryOf(h, &f);
  if (e == nullptr) {
    SetError(resNotFound);
    return;
  }
  e->attributes = attrs;
  // In a read-only file the attributes change in memory only.
  f->changed = f->writable;
  SetError(noErr);
}

ResFileRefNum HomeResFile(Handle h) {
  auto it = M().info.find(h);
  if (it == M().info.end()) {
    SetError(resNotFound);
    return kResFileNotOpened;
  }
  SetError(noErr);
  return it->second.home;
}

bool IsResourceHandle(Handle h) { return M().info.count(h) != 0; }

namespace {
// Answers the lowest id from 128 up that is free in all the files given: with 128 and 130 taken,
// 129. When none is left it throws instead of setting the manager's error.
ResID UniqueIn(const std::vector<OpenFile*>& files, ResType type) {
  for (int id = 128; id <= 32767; ++id) {
    bool used = false;
    for (OpenFile* f : files)
      if (f->image.Find(type, ResID(id))) used = true;
    if (!used) return ResID(id);
  }
  ThrowCException(addResFailed);
}
}  // namespace

ResID UniqueID(ResType type) {
  // Takes the whole chain, including files opened after the current one, which a search from the
  // current file would pass over.
  std::vector<OpenFile*> all;
  for (auto& f : M().chain) all.push_back(f.get());
  return UniqueIn(all, type);
}

ResID Unique1ID(ResType type) {
  OpenFile* f = FindFile(M().current);
  if (f == nullptr) return 128;
  return UniqueIn({f}, type);
}

// On success h belongs to the current file and is disposed with it; on failure it stays the
// caller's.
void AddResource(Handle h, ResType type, ResID id, const std::string& name) {
  OpenFile* f = FindFile(M().current);
  // A handle that is already a resource is refused, since it would end up with two homes and be
  // disposed twice.
  if (f == nullptr || !f->writable || h == nullptr || IsResourceHandle(h)) {
    SetError(addResFailed);
    return;
  }
  if (f->image.Find(type, id) != nullptr) {
    // Replacing: the old entry and its handle go.
    auto it = f->handles.find({type, id});
    if (it != f->handles.end()) {
      // A leftover record would make IsResourceHandle answer true for a handle that is gone.
      M().info.erase(it->second);
      DisposeHandle(it->second);
      f->handles.erase(it);
    }
    // The replacement goes to the end of the list, so index numbers of this type can shift.
    auto& entries = f->image.Entries();
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const ResourceEntry& e) { return e.type == type && e.id == id; }),
                  entries.end());
  }
  ResourceEntry e;
  e.type = type;
  e.id = id;
  e.name = name.substr(0, std::min<size_t>(name.size(), 255));
  e.hasName = !name.empty();
  // Starts out as changed, so edits made to h after this call are still picked up when the file is
  // written.
  e.attributes = resChanged;
  e.data = HandleToString(h);
  f->image.Entries().push_back(std::move(e));
  f->handles[{type, id}] = h;
  M().info[h] = HandleInfo{f->refNum, type, id};
  f->changed = true;
  SetError(noErr);
}

void ChangedResource(Handle h) {
  OpenFile* f = nullptr;
  ResourceEntry* e = EntryOf(h, &f);
  if (e == nullptr) {
    SetError(resNotFound);
    return;
  }
  if (!f->writable) {
    SetError(resAttrErr);
    return;
  }
  e->attributes |= resChanged;
  e->data = HandleToString(h);
  f->changed = true;
  SetError(noErr);
}

void RemoveResource(Handle h) {
  OpenFile* f = nullptr;
  ResourceEntry* e = EntryOf(h, &f);
  if (e == nullptr || !f->writable) {
    SetError(rmvResFailed);
    return;
  }
  // Copied because the erasing below moves entries about, and e could then refer to another one.
  ResType type = e->type;
  ResID id = e->id;
  // The handle is not disposed; it is an ordinary handle of the caller's from now on.
  ForgetHandle(h);
  auto& entries = f->image.Entries();
  entries.erase(std::remove_if(entries.begin(), entries.end(),
                               [&](const ResourceEntry& x) { return x.type == type && x.id == id; }),
                entries.end());
  f->changed = true;
  SetError(noErr);
}

// Writes the whole home file, so other pending changes in it go out as well.
void WriteResource(Handle h) {
  OpenFile* f = nullptr;
  if (EntryOf(h, &f) == nullptr) {
    SetError(resNotFound);
    return;
  }
  UpdateResFile(f->refNum);
}

void ReleaseResource(Handle h) {
  if (!IsResourceHandle(h)) {
    SetError(resNotFound);
    return;
  }
  OpenFile* f = nullptr;
  ResourceEntry* e = EntryOf(h, &f);
  // Saves a marked change into the image before the handle goes, so it still reaches the file and
  // the next load sees it.
  if (e != nullptr && (e->attributes & resChanged)) e->data = HandleToString(h);
  ForgetHandle(h);
  DisposeHandle(h);
  SetError(noErr);
}

void DetachResource(Handle h) {
  if (!IsResourceHandle(h)) {
    SetError(resNotFound);
    return;
  }
  OpenFile* f = nullptr;
  ResourceEntry* e = EntryOf(h, &f);
  if (e != nullptr && (e->attributes & resChanged)) e->data = HandleToString(h);
  // The entry stays in the file; the next search for it loads a fresh handle, while h lives on as
  // the caller's.
  ForgetHandle(h);
  SetError(noErr);
}

namespace {
// Splits a 'STR#' body into its strings; stops at the end of the data.
std::vector<std::string> ParseStringList(Handle h) {
  std::vector<std::string> out;
  size_t size = GetHandleSize(h);
  if (size < 2) return out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(*h);
  // The count is big-endian, and each string is a length byte and its bytes. With count 2, lengths
  // 3 and 1, the strings start at 2 and 2 + 1 + 3 = 6, and the list ends at 8.
  int count = (p[0] << 8) | p[1];
  size_t at = 2;
  for (int i = 0; i < count && at < size; ++i) {
    size_t n = p[at];
    // A string cut off by the end of the data is dropped, not shortened.
    if (at + 1 + n > size) break;
    out.emplace_back(reinterpret_cast<const char*>(p + at + 1), n);
    at += 1 + n;
  }
  return out;
}
}  // namespace

// The index starts at 1. A missing list or an index out of range gives an empty string, just as an
// empty entry does.
std::string GetIndString(ResID listID, int16_t index) {
  Handle h = GetResource('STR#', listID);
  if (h == nullptr || index < 1) return {};
  std::vector<std::string> list = ParseStringList(h);
  return size_t(index) <= list.size() ? list[size_t(index - 1)] : std::string();
}

// Counts the strings really present, which can be fewer than the count stored in the resource.
int16_t CountIndStrings(ResID listID) {
  Handle h = GetResource('STR#', listID);
  return h ? int16_t(ParseStringList(h).size()) : 0;
}

std::string GetStringResource(ResID id) {
  Handle h = GetResource('STR ', id);
  if (h == nullptr || GetHandleSize(h) == 0) return {};
  size_t n = uint8_t((*h)[0]);
  // A length byte larger than the data is cut to what is there: length 10 with 5 bytes after it
  // gives 5.
  n = std::min(n, GetHandleSize(h) - 1);
  return std::string(*h + 1, n);
}
