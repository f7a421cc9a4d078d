#include "analyses/protein/PrositeFiles.h"

#include <algorithm>
#include <cstring>

#include "analysis/Analysis.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileStream.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr ResID kMessageAlert = 1002;
constexpr int32_t kIndexEntrySize = 6;
constexpr int32_t kYieldEveryEntries = 32;
// The array header of a group's object record.
constexpr int16_t kGroupElementSize = 4;
constexpr int16_t kGroupSizeShift = 2;
constexpr int32_t kGroupGrowth = 16;
// The readers' string limits: a length byte reaching them fails with paramErr. A name of 31
// characters or more is refused, as the motif search's batch loader refuses it.
constexpr int kMotifNameReadLimit = 31;
constexpr int kMotifTextReadLimit = 255;

// A title in its fixed 64-byte field: the Pstring (at most 62 characters; 63 or more fail with
// paramErr, as the readers' limit says), then the padding up to 63 characters, whose last eight
// bytes hold the generation stamp when the title leaves room for it.
constexpr char kGenerationTag[4] = {'G', 'e', 'n', '#'};
constexpr int kGenerationStampSize = 8;

Str255 ReadTitleField(CStream_AC& stream, uint32_t& generation) {
  generation = 0;
  Str255 title = stream.ReadPString(kPrositeTitleField - 1);
  const int64_t padding = int64_t(kPrositeTitleField - 1) - int64_t(title.size());
  // A file cut inside its title field is left to fail where its header is checked, as before.
  if (title.size() > size_t(kPrositeStampedTitleLimit) || stream.GetRemaining() < padding) {
    stream.Skip(padding);
    return title;
  }
  stream.Skip(padding - kGenerationStampSize);
  uint8_t stamp[kGenerationStampSize];
  stream.ReadBytes(stamp, kGenerationStampSize);
  if (std::memcmp(stamp, kGenerationTag, sizeof kGenerationTag) == 0)
    generation = uint32_t(stamp[4]) << 24 | uint32_t(stamp[5]) << 16 | uint32_t(stamp[6]) << 8 | stamp[7];
  return title;
}

void WriteTitleField(CStream_AC& stream, const Str255& title, uint32_t generation) {
  Require(title.size() <= size_t(generation != 0 ? kPrositeStampedTitleLimit : kPrositeTitleLimit));
  stream.WritePString(title);
  std::string padding(size_t(kPrositeTitleField - 1) - title.size(), '\0');
  if (generation != 0) {
    char* stamp = padding.data() + padding.size() - kGenerationStampSize;
    std::memcpy(stamp, kGenerationTag, sizeof kGenerationTag);
    for (int i = 0; i < 4; ++i) stamp[4 + i] = char(generation >> (24 - 8 * i));
  }
  stream.WriteBytes(padding.data(), int64_t(padding.size()));
}

void WriteLimitedPString(CStream_AC& stream, const Str255& text, size_t limit) {
  Require(text.size() <= limit);
  stream.WritePString(text);
}

// The position after the header: the first index entry.
int64_t IndexStart(CStream_AC& stream, PrositeDataHeader& header) {
  header = ReadPrositeDataHeader(stream);
  return stream.GetPosition();
}

// Positions the stream at index entry e and reads it.
PrositeDataIndex ReadIndexEntry(CStream_AC& stream, int64_t indexStart, int32_t entry) {
  stream.SetPosition(indexStart + int64_t(kIndexEntrySize) * (entry - 1));
  PrositeDataIndex index;
  index.ReadFrom(stream);
  return index;
}

// A record offset the reader may follow: inside the file.
bool IsRecordOffset(CStream_AC& stream, int32_t offset) { return offset > 0 && offset < stream.GetSize(); }

std::unique_ptr<FileStream> OpenListFile(const char* name, OSType type) {
  if (gDataFolderRegistry == nullptr) return nullptr;
  if (!gDataFolderRegistry->FileExists(kEnzymeListsFolder, name)) return nullptr;
  TFile* file = gDataFolderRegistry->OpenFile(kEnzymeListsFolder, name, type, false, false);
  if (file == nullptr) return nullptr;
  file->SetPermissions(fsRdPerm, fsRdPerm);
  ScopeGuard drop([&] { delete file; });
  const OSErr err = file->OpenFile();
  if (err == fnfErr) return nullptr;
  FailOSErr(err);
  drop.Disarm();
  auto stream = std::make_unique<AutoFileStream>(file);
  ReadFileVersionStamp(*stream, kOldestListFileReader, kListFileVersion);
  stream->SetPosition(0);
  return stream;
}

}  // namespace

// ---- Records -------------------------------------------------------------------------------------

void PrositeDataHeader::ReadFrom(CStream_AC& stream) {
  entryCount = stream.ReadLong();
  motifListOffset = stream.ReadLong();
  title = ReadTitleField(stream, generation);
}

void PrositeDataHeader::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(entryCount);
  stream.WriteLong(motifListOffset);
  WriteTitleField(stream, title, generation);
}

void PrositeDataIndex::ReadFrom(CStream_AC& stream) {
  recordOffset = stream.ReadLong();
  motifNumber = stream.ReadShort();
}

void PrositeDataIndex::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(recordOffset);
  stream.WriteShort(motifNumber);
}

void PrositeCommentHeader::ReadFrom(CStream_AC& stream) {
  textCount = stream.ReadLong();
  title = ReadTitleField(stream, generation);
}

void PrositeCommentHeader::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(textCount);
  WriteTitleField(stream, title, generation);
}

void PrositeMotifRecord::ReadFrom(CStream_AC& stream) {
  stream.ReadLong();  // reserved
  commentIndex = stream.ReadLong();
  name = stream.ReadPString(kMotifNameReadLimit);
  pattern = stream.ReadPString(kMotifTextReadLimit);
  description = stream.ReadPString(kMotifTextReadLimit);
  closing = stream.ReadPString(kMotifTextReadLimit);
}

void PrositeMotifRecord::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(0);
  stream.WriteLong(commentIndex);
  WriteLimitedPString(stream, name, size_t(kMotifNameLimit));
  WriteLimitedPString(stream, pattern, size_t(kMotifTextLimit));
  WriteLimitedPString(stream, description, size_t(kMotifTextLimit));
  WriteLimitedPString(stream, closing, size_t(kMotifTextLimit));
}

// ---- TGroupList ----------------------------------------------------------------------------------

void TGroupList::ReadFrom(CStream_AC& stream) {
  DeleteAll();
  stream.ReadShort();  // element size
  stream.ReadShort();  // size shift
  stream.ReadLong();   // growth increment
}

void TGroupList::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(kGroupElementSize);
  stream.WriteShort(kGroupSizeShift);
  stream.WriteLong(kGroupGrowth);
}

// ---- TPrositeList --------------------------------------------------------------------------------

Str255 TPrositeList::Record::Name() const {
  const size_t length = std::min<size_t>(nameField[0], size_t(kMotifNameLimit));
  return Str255(reinterpret_cast<const char*>(nameField + 1), length);
}

void TPrositeList::Insert(const Record& record) {
  const Str255 name = record.Name();
  auto at = std::upper_bound(fRecords.begin(), fRecords.end(), name,
                             [](const Str255& n, const Record& r) { return CompareText(n, r.Name()) < 0; });
  fRecords.insert(at, record);
}

const TPrositeList::Record& TPrositeList::At(int32_t index) const {
  Require(index >= 1 && index <= GetCount());
  return fRecords[size_t(index - 1)];
}

void TPrositeList::ReadFrom(CStream_AC& stream) {
  fRecords.clear();
  const int32_t count = stream.ReadLong();
  if (count < 0 || int64_t(count) * (kMotifNameField + 4) > stream.GetRemaining()) ThrowCException(badFileFormat);
  for (int32_t i = 0; i < count; ++i) {
    Record record;
    stream.ReadBytes(record.nameField, kMotifNameField);
    record.entry = stream.ReadLong();
    fRecords.push_back(record);
  }
}

void TPrositeList::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(GetCount());
  for (const Record& record : fRecords) {
    stream.WriteBytes(record.nameField, kMotifNameField);
    stream.WriteLong(record.entry);
  }
}

// ---- Reading -------------------------------------------------------------------------------------

std::unique_ptr<FileStream> OpenPrositeData(bool quiet) {
  std::unique_ptr<FileStream> stream = OpenListFile(kPrositeDataName, kPrositeDataType);
  if (stream == nullptr && !quiet) {
    ParamText(GetIndString(kPrositeStrings, kPrositeMissingItem));
    Alert(kMessageAlert);
  }
  return stream;
}

std::unique_ptr<FileStream> OpenPrositeComments() { return OpenListFile(kPrositeCommentsName, kPrositeCommentsType); }

bool PrositeDataExists() {
  try {
    return gDataFolderRegistry != nullptr && gDataFolderRegistry->FileExists(kEnzymeListsFolder, kPrositeDataName);
  } catch (const CException_AC&) {
    return false;
  }
}

PrositeDataHeader ReadPrositeDataHeader(CStream_AC& stream) {
  stream.SetPosition(0);
  SkipVersionStamp(stream);
  PrositeDataHeader header;
  header.ReadFrom(stream);
  // An index that cannot fit in the file is a damaged file, not a count to loop over.
  if (header.entryCount < 0 || int64_t(header.entryCount) * kIndexEntrySize > stream.GetRemaining())
    ThrowCException(badFileFormat);
  return header;
}

Str255 ReadPrositeTitle(CStream_AC& stream) { return ReadPrositeDataHeader(stream).title; }

std::vector<PrositeListItem> ReadPrositeMotifList(CStream_AC& stream) {
  const PrositeDataHeader header = ReadPrositeDataHeader(stream);
  if (header.motifListOffset <= 0 || header.motifListOffset >= stream.GetSize()) ThrowCException(badFileFormat);
  stream.SetPosition(header.motifListOffset);
  const int16_t count = stream.ReadShort();
  // Each item takes at least its number and a length byte.
  if (count < 0 || int64_t(count) * 3 > stream.GetRemaining()) ThrowCException(badFileFormat);
  std::vector<PrositeListItem> items;
  items.reserve(size_t(count));
  for (int16_t i = 0; i < count; ++i) {
    PrositeListItem item;
    item.motifNumber = stream.ReadShort();
    item.displayName = stream.ReadPString(kMotifDisplayNameLimit + 1);
    items.push_back(std::move(item));
  }
  return items;
}

void ReadPrositeGroupList(TPrositeList& list, CStream_AC* stream, const TGroupList* group, TAnalysis* analysis) {
  if (stream == nullptr || group == nullptr) RequireThrow();
  PrositeDataHeader header;
  const int64_t indexStart = IndexStart(*stream, header);
  for (int32_t entry = 1; entry <= header.entryCount; ++entry) {
    const PrositeDataIndex index = ReadIndexEntry(*stream, indexStart, entry);
    if (index.recordOffset > 0 && group->Contains(index.motifNumber)) {
      if (!IsRecordOffset(*stream, index.recordOffset)) ThrowCException(badFileFormat);
      stream->SetPosition(index.recordOffset);
      stream->ReadLong();  // reserved
      stream->ReadLong();  // comment index
      // The name's field is read raw (no byte order), 28 bytes or what the file still holds; the
      // name itself must be there whole.
      TPrositeList::Record record;
      const int64_t available = std::min<int64_t>(kMotifNameField, stream->GetRemaining());
      if (available < 1) ThrowCException(eofErr);
      stream->ReadBytes(record.nameField, available);
      if (record.nameField[0] >= available) ThrowCException(eofErr);
      record.entry = entry;
      list.Insert(record);
    }
    if (analysis != nullptr && entry % kYieldEveryEntries == 0) analysis->YieldAndCheckCancel();
  }
}

bool ReadPrositeEntry(CStream_AC& stream, int32_t entry, PrositeMotifRecord& record) {
  PrositeDataHeader header;
  const int64_t indexStart = IndexStart(stream, header);
  if (entry < 1 || entry > header.entryCount) return false;
  const PrositeDataIndex index = ReadIndexEntry(stream, indexStart, entry);
  if (!IsRecordOffset(stream, index.recordOffset)) return false;
  stream.SetPosition(index.recordOffset);
  record.ReadFrom(stream);
  return true;
}

std::string AssemblePrositeDocumentation(const PrositeMotifRecord& record, PrositeDocumentation installed) {
  // The pieces are separated by blank lines; the program's texts end their lines with CR.
  const std::string blank = "\r\r";
  std::string text = record.description;
  text += blank;
  text += (GetIndString(kPrositeStrings, kPrositePatternLineItem) + record.pattern).substr(0, kMaxPString);
  text += (blank + record.closing).substr(0, kMaxPString);
  text += blank;
  switch (installed) {
    case PrositeDocumentation::kNotInstalled: text += GetIndString(kPrositeStrings, kPrositeDocumentEndItem); break;
    case PrositeDocumentation::kNoEntry: text += GetIndString(kPrositeStrings, kPrositeNoEntryEndItem); break;
    case PrositeDocumentation::kUnreadable: text += GetIndString(kPrositeStrings, kPrositeUnreadableEndItem); break;
  }
  return text;
}

uint32_t ReadPrositeCommentsGeneration(CStream_AC& stream) {
  stream.SetPosition(0);
  SkipVersionStamp(stream);
  PrositeCommentHeader header;
  header.ReadFrom(stream);
  return header.generation;
}

bool ReadPrositeComment(CStream_AC& stream, int32_t k, std::string& text) {
  stream.SetPosition(0);
  SkipVersionStamp(stream);
  PrositeCommentHeader header;
  header.ReadFrom(stream);
  if (k < 1 || k > header.textCount || int64_t(header.textCount) * 4 > stream.GetRemaining()) return false;
  stream.SetPosition(stream.GetPosition() + 4 * int64_t(k - 1));
  const int32_t offset = stream.ReadLong();
  if (offset <= 0 || offset > stream.GetSize() - 4) return false;
  stream.SetPosition(offset);
  const int32_t length = stream.ReadLong();
  if (length < 0 || length > stream.GetRemaining()) return false;
  text.resize(size_t(length));
  if (length > 0) stream.ReadBytes(text.data(), length);
  return true;
}

bool ReadPrositeRecord(int32_t entry, std::string& text, Str255& title) {
  text.clear();
  title.clear();
  PrositeMotifRecord record;
  bool hasRecord = false;
  uint32_t generation = 0;
  {
    std::unique_ptr<FileStream> data = OpenPrositeData();
    if (data == nullptr) return false;
    generation = ReadPrositeDataHeader(*data).generation;
    hasRecord = ReadPrositeEntry(*data, entry, record);
  }
  if (!hasRecord) return true;  // no documentation
  title = record.name;
  // The texts of another installation's comments file are numbered for other motifs.
  std::unique_ptr<FileStream> comments = OpenPrositeComments();
  const bool ownComments = comments != nullptr && ReadPrositeCommentsGeneration(*comments) == generation;
  if (ownComments && ReadPrositeComment(*comments, record.commentIndex, text)) return true;
  // Index 0: the prosite.doc installed with the motif had no entry for it; another index that
  // cannot be read: the installed file is damaged (cut short, say).
  PrositeDocumentation installed = PrositeDocumentation::kNotInstalled;
  if (ownComments)
    installed = record.commentIndex == 0 ? PrositeDocumentation::kNoEntry : PrositeDocumentation::kUnreadable;
  text = AssemblePrositeDocumentation(record, installed);
  return true;
}

// ---- Writing -------------------------------------------------------------------------------------

std::string WritePrositeData(const PrositeDataContent& content) {
  CMemoryStream_AC stream;
  WriteFileVersionStamp(stream, kCurrentStreamVersion, kOldestFileReader);
  PrositeDataHeader header;
  header.entryCount = int32_t(content.entries.size());
  header.title = content.title;
  header.generation = content.generation;
  const int64_t headerAt = stream.GetPosition();
  header.WriteTo(stream);
  const int64_t indexAt = stream.GetPosition();
  std::vector<PrositeDataIndex> index(content.entries.size());
  for (const PrositeDataIndex& entry : index) entry.WriteTo(stream);
  for (size_t e = 0; e < content.entries.size(); ++e) {
    index[e].motifNumber = content.entries[e].motifNumber;
    if (!content.entries[e].hasRecord) continue;
    index[e].recordOffset = int32_t(stream.GetPosition());
    content.entries[e].record.WriteTo(stream);
  }
  header.motifListOffset = int32_t(stream.GetPosition());
  Require(content.list.size() <= size_t(INT16_MAX));
  stream.WriteShort(int16_t(content.list.size()));
  for (const PrositeListItem& item : content.list) {
    stream.WriteShort(item.motifNumber);
    WriteLimitedPString(stream, item.displayName, size_t(kMotifDisplayNameLimit));
  }
  stream.SetPosition(headerAt);
  header.WriteTo(stream);
  stream.SetPosition(indexAt);
  for (const PrositeDataIndex& entry : index) entry.WriteTo(stream);
  return stream.BytesAsString();
}

std::string WritePrositeComments(const Str255& title, const std::vector<std::string>& texts, uint32_t generation) {
  CMemoryStream_AC stream;
  WriteFileVersionStamp(stream, kCurrentStreamVersion, kOldestFileReader);
  PrositeCommentHeader header;
  header.textCount = int32_t(texts.size());
  header.title = title;
  header.generation = generation;
  header.WriteTo(stream);
  const int64_t tableAt = stream.GetPosition();
  std::vector<int32_t> offsets(texts.size(), 0);
  for (int32_t offset : offsets) stream.WriteLong(offset);
  for (size_t k = 0; k < texts.size(); ++k) {
    offsets[k] = int32_t(stream.GetPosition());
    stream.WriteLong(int32_t(texts[k].size()));
    stream.WriteBytes(texts[k].data(), int64_t(texts[k].size()));
  }
  stream.SetPosition(tableAt);
  for (int32_t offset : offsets) stream.WriteLong(offset);
  return stream.BytesAsString();
}

void RegisterPrositeFileClasses() {
  RegisterClass<TGroupList>("TGroupList", kGroupListClassID);
  RegisterClass<TPrositeList>("TPrositeList", kPrositeListClassID);
}
