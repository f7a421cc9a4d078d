#include "analyses/dna/EnzymeList.h"

#include <algorithm>
#include <filesystem>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/SafeWrite.h"

namespace {

constexpr char kListExtension[] = ".ls0";
// The longest name of a list of one's own (what the name chooser lets a user type).
constexpr size_t kMaxListName = 63;
// The least a record takes: two length bytes, two cuts and the extra value.
constexpr int64_t kSmallestRecord = 1 + 1 + 2 + 2 + 4;

// The fields of a record in their stored order; the reader and the writer both walk this list,
// so that the two never disagree.
template <class Fields>
void ForEachField(EnzymeRecord& record, Fields&& fields) {
  fields.Name(record.name);
  fields.Text(record.site);
  fields.Short(record.topCut);
  fields.Short(record.bottomCut);
  fields.Long(record.extra);
}

struct CReadFields {
  CStream_AC& stream;
  void Name(Str255& name) { name = stream.ReadPString(kMaxChosenName + 1); }
  void Text(Str255& text) { text = stream.ReadPString(); }
  void Short(int16_t& value) { value = stream.ReadShort(); }
  void Long(int32_t& value) { value = stream.ReadLong(); }
};

struct CWriteFields {
  CStream_AC& stream;
  void Name(Str255& name) { stream.WritePString(name.substr(0, size_t(kMaxChosenName))); }
  void Text(Str255& text) { stream.WritePString(text); }
  void Short(int16_t& value) { stream.WriteShort(value); }
  void Long(int32_t& value) { stream.WriteLong(value); }
};

bool EndsWithListExtension(const Str255& name) {
  const size_t n = sizeof kListExtension - 1;
  return name.size() > n && CompareText(name.substr(name.size() - n), kListExtension) == 0;
}

DataFolderRegistry& Registry() {
  if (gDataFolderRegistry == nullptr) ThrowCException(fnfErr, 0, "the enzyme folder");
  return *gDataFolderRegistry;
}

}  // namespace

int16_t EnzymeOverhangKind(int16_t topCut, int16_t bottomCut) {
  if (topCut == bottomCut) return kBluntEnds;
  return bottomCut < topCut ? kThreePrimeOverhang : kFivePrimeOverhang;
}

// ---- Reading and writing list files --------------------------------------------------------------

CEnzymeListReader::CEnzymeListReader(CStream_AC& stream) : fStream(stream) {
  ReadFileVersionStamp(stream, kEnzymeFileOldestReader, kCurrentStreamVersion);
  fCount = stream.ReadLong();
  // The count sizes nothing, but a count the file cannot hold is a damaged (or foreign) file,
  // better said at once than at its end.
  if (fCount < 0 || fCount > stream.GetRemaining() / kSmallestRecord) ThrowCException(badFileFormat);
}

bool CEnzymeListReader::Next(EnzymeRecord& record) {
  if (fRead >= fCount) return false;
  ForEachField(record, CReadFields{fStream});
  ++fRead;
  return true;
}

bool CEnzymeListReader::NextName(Str255& name) {
  if (fRead >= fCount) return false;
  name = fStream.ReadPString(kMaxChosenName + 1);
  const uint8_t siteLength = fStream.ReadByte();
  fStream.Skip(int64_t(siteLength) + 8);
  if (fStream.GetPosition() > fStream.GetSize()) ThrowCException(eofErr);
  ++fRead;
  return true;
}

std::vector<EnzymeRecord> ReadEnzymeListFile(CStream_AC& stream) {
  CEnzymeListReader reader(stream);
  std::vector<EnzymeRecord> records;
  records.reserve(size_t(reader.GetCount()));
  for (EnzymeRecord record; reader.Next(record);) records.push_back(record);
  return records;
}

void WriteEnzymeListFile(CStream_AC& stream, std::vector<EnzymeRecord> records) {
  for (EnzymeRecord& record : records) {
    record.name = record.name.substr(0, size_t(kMaxChosenName));
    record.site = record.site.substr(0, kMaxPString);
  }
  std::stable_sort(records.begin(), records.end(), [](const EnzymeRecord& a, const EnzymeRecord& b) {
    return CompareText(a.name, b.name) < 0;
  });
  // Readers pair chosen names with records by name: one name must mean one site.
  for (size_t i = 1; i < records.size(); ++i)
    if (CompareText(records[i - 1].name, records[i].name) == 0) ThrowCException(paramErr, 0, records[i].name);
  stream.SetSize(0);
  WriteFileVersionStamp(stream, kEnzymeFileVersion, kEnzymeFileOldestReader);
  stream.WriteLong(int32_t(records.size()));
  for (EnzymeRecord& record : records) ForEachField(record, CWriteFields{stream});
}

// ---- The enzyme folder ---------------------------------------------------------------------------

Str255 EnzymeListDisplayName(const Str255& fileName) {
  return EndsWithListExtension(fileName) ? fileName.substr(0, fileName.size() - (sizeof kListExtension - 1))
                                         : fileName;
}

std::unique_ptr<CStream_AC> OpenEnzymeListFile(const Str255& name) {
  return Registry().OpenListForReading(kEnzymeFolderKey, name, kEnzymeListFileType);
}

std::vector<EnzymeRecord> LoadEnzymeList(const Str255& name) {
  std::unique_ptr<CStream_AC> stream = OpenEnzymeListFile(name);
  return ReadEnzymeListFile(*stream);
}

Str255 SaveEnzymeListFile(const Str255& name, std::vector<EnzymeRecord> records) {
  const Str255 shown = EnzymeListDisplayName(name);
  // The name becomes a file name inside the enzyme folder, never a path out of it.
  if (shown.empty() || shown.size() > kMaxListName || shown[0] == '.' || shown.find('/') != Str255::npos)
    ThrowCException(bdNamErr, 0, MacRomanToUTF8(name));
  CMemoryStream_AC bytes;
  WriteEnzymeListFile(bytes, std::move(records));
  const std::filesystem::path folder = Registry().LocateFolderPath(kEnzymeFolderKey);
  const std::vector<uint8_t>& data = static_cast<CMemoryStreamRep_AC*>(bytes.GetRep())->Bytes();
  WriteFileSafely(folder / MacRomanToUTF8(shown + kListExtension), data.data(), data.size(), kEnzymeListFileType,
                  kApplicationSignature);
  return shown;
}

// ---- TEnzymeList ---------------------------------------------------------------------------------

void TEnzymeList::ReadSetFile(CStream_AC& stream) {
  CEnzymeListReader reader(stream);
  for (Str255 name; reader.NextName(name);) AppendName(name);
}

Str255 TEnzymeList::SaveSet(const Str255& setName, const Str255& sourceSet, const TNameList& chosen) {
  // The chosen enzymes keep the sites and cuts of the list they were chosen from.
  std::vector<EnzymeRecord> kept;
  for (EnzymeRecord& record : LoadEnzymeList(sourceSet))
    if (chosen.FindName(record.name) != 0) kept.push_back(std::move(record));
  return SaveEnzymeListFile(setName, std::move(kept));
}
