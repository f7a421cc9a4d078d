/*
 * Converts lists of proteases and their cleavage site patterns between text, bytes and memory.
 * Both binary readers start at ReadEntryCount; one then keeps only the names, for a chooser, the
 * other whole entries, for a run. When a list is built, ParseProteaseSource turns tab-separated
 * text into entries and WriteProteaseListFile sorts and serialises them.
 */
#include "analyses/protein/ProteaseList.h"

#include <algorithm>
#include <sstream>

#include "analyses/protein/PrositeFiles.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "sequence/PatternMatcher.h"

namespace {

// The smallest entry: two length bytes and the int32.
constexpr int64_t kSmallestEntry = 6;

// The count is checked before a caller reserves room or loops by it: 10 entries need at least 60
// bytes, or the file is refused. The product is 64-bit because a damaged count could overflow 32
// bits. A negative count gives an empty list.
int32_t ReadEntryCount(CStream_AC& stream) {
  ReadFileVersionStamp(stream, kOldestListFileReader, kListFileVersion);
  const int32_t count = stream.ReadLong();
  if (count > 0 && int64_t(count) * kSmallestEntry > stream.GetRemaining()) ThrowCException(badFileFormat);
  return std::max(count, 0);
}

}  // namespace

void TProteinEnzymeList::ReadSetFile(CStream_AC& stream) {
  const int32_t count = ReadEntryCount(stream);
  for (int32_t i = 0; i < count; ++i) {
    const Str255 name = stream.ReadPString(kProteaseFieldLimit + 1);
    stream.ReadPString(kProteaseFieldLimit + 1);  // the site pattern: not kept
    AppendName(name);
    // The unused int32 must still be read, or the next name would start four bytes early.
    stream.ReadLong();
  }
}

std::vector<ProteaseEntry> ReadProteaseEntries(CStream_AC& stream) {
  const int32_t count = ReadEntryCount(stream);
  std::vector<ProteaseEntry> entries;
  entries.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    ProteaseEntry entry;
    entry.name = stream.ReadPString(kProteaseFieldLimit + 1);
    entry.sitePattern = stream.ReadPString();
    stream.ReadLong();
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string WriteProteaseListFile(std::vector<ProteaseEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const ProteaseEntry& a, const ProteaseEntry& b) { return CompareText(a.name, b.name) < 0; });
  CMemoryStream_AC stream;
  WriteFileVersionStamp(stream, kCurrentStreamVersion, kOldestFileReader);
  stream.WriteLong(int32_t(entries.size()));
  for (const ProteaseEntry& entry : entries) {
    PatternErrorRecord error;
    Require(entry.name.size() <= size_t(kProteaseFieldLimit) && entry.sitePattern.size() <= size_t(kProteaseFieldLimit));
    Require(!entry.name.empty() && CheckPattern(entry.sitePattern, error, true));
    stream.WritePString(entry.name);
    stream.WritePString(entry.sitePattern);
    stream.WriteLong(0);
  }
  return stream.BytesAsString();
}

std::vector<ProteaseEntry> ParseProteaseSource(const std::string& text) {
  std::vector<ProteaseEntry> entries;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    // In a file with CR LF line ends getline leaves the CR, which would make a blank line look
    // filled.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> fields;
    std::istringstream split(line);
    for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
    PatternErrorRecord error;
    // The field count is tested first because the later tests index the fields. The source must be
    // present although it is not kept. Lengths are counted in UTF-8 bytes, so an accented letter
    // uses two or more of the 31.
    const bool usable = fields.size() >= 3 && !fields[0].empty() && fields[0].size() <= size_t(kProteaseFieldLimit) &&
                        fields[1].size() <= size_t(kProteaseFieldLimit) && !fields[2].empty() &&
                        CheckPattern(fields[1], error, true);
    if (!usable) ThrowCException(badFileFormat, 0, line);
    entries.push_back(ProteaseEntry{UTF8ToMacRoman(fields[0]), fields[1]});
  }
  return entries;
}

void RegisterProteaseListClasses() {
  RegisterClass<TProteinEnzymeList>("TProteinEnzymeList", kProteinEnzymeListClassID);
}
