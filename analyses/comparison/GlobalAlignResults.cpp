/*
 * Holds one alignment's data and moves it to and from block streams. The two texts and the column
 * classes live in the data set list of the notebook base, while fFirst, fSecond and fClasses are
 * only shortcuts into that list. They stay null after the default constructor, until ReadFrom has
 * filled the list and calls TakeDataSets. WriteTo and ReadFrom must take the fields in the same
 * order, since the record carries no field marks. On reading, gStreamVersion picks the older
 * layouts.
 */
#include "analyses/comparison/GlobalAlignResults.h"

#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"

namespace {

// What the results count for themselves in the memory accounting.
constexpr int64_t kAlignmentResultsMemorySize = 312;

// A name of a stream: its length byte, at most 63 characters kept, the rest skipped.
Str255 ReadAlignedName(CStream_AC& stream) {
  const uint8_t length = stream.ReadByte();
  Str255 name(length, '\0');
  if (length > 0) stream.ReadBytes(name.data(), length);
  // Cut only after all the bytes are read, so the stream stands at the next field: a length byte
  // of 80 takes 81 bytes and keeps 63 characters.
  if (name.size() > kMaxAlignedNameLength) name.resize(kMaxAlignedNameLength);
  return name;
}

}  // namespace

std::string DataSetBytes(TDataSet* set) {
  if (set == nullptr || set->GetOwner() == nullptr) return {};
  TBlockStream& data = set->DataStream();
  std::string bytes(size_t(data.GetSize()), '\0');
  // The stream is the data set's own and its position is not restored, so a caller that relies on
  // the position must set it again.
  data.SetPosition(0);
  if (!bytes.empty()) data.ReadBytes(bytes.data(), int64_t(bytes.size()));
  return bytes;
}

TGlobalAlignResults::TGlobalAlignResults() {
  InitDefaultResidueNumbering(fFirstNumbering);
  InitDefaultResidueNumbering(fSecondNumbering);
}

TGlobalAlignResults::TGlobalAlignResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title)
    : TNotebookResults(owner, viewKind, title) {
  InitDefaultResidueNumbering(fFirstNumbering);
  InitDefaultResidueNumbering(fSecondNumbering);
  // The order of these calls makes the sets items 1 to 3 of the list, the places TakeDataSets
  // looks in after a copy or a read.
  fFirst = AddDataSet();
  fSecond = AddDataSet();
  fClasses = AddDataSet();
}

TGlobalAlignResults::TGlobalAlignResults(const TGlobalAlignResults& other, TBlockStreamDocument* newOwner)
    : TNotebookResults(other, newOwner), fFirstNumbering(other.fFirstNumbering),
      fSecondNumbering(other.fSecondNumbering), fFirstName(other.fFirstName), fSecondName(other.fSecondName),
      fTableName(other.fTableName), fScore(other.fScore), fMean(other.fMean), fDeviation(other.fDeviation),
      fZScore(other.fZScore), fCountAbove(other.fCountAbove), fLineWidth(other.fLineWidth),
      fCounts(other.fCounts) {
  // The other object's three pointers are not copied, as they lead into its list; this object's
  // are looked up in its own.
  TakeDataSets();
}

TGlobalAlignResults* TGlobalAlignResults::Clone(TEventHandler* handler) const {
  return new TGlobalAlignResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

TDataSet* TGlobalAlignResults::AddDataSet() {
  auto set = std::make_unique<TDataSet>(GetOwner(), kDataSetBlockKind);
  // The unique_ptr frees the set if Append throws and lets go of it afterwards.
  DataSets().Append(set.get());
  return set.release();
}

void TGlobalAlignResults::TakeDataSets() {
  const TDataSetList& sets = DataSets();
  fFirst = sets.GetCount() >= 1 ? sets.At(1) : nullptr;
  fSecond = sets.GetCount() >= 2 ? sets.At(2) : nullptr;
  fClasses = sets.GetCount() >= 3 ? sets.At(3) : nullptr;
}

void TGlobalAlignResults::SetNames(const Str255& first, const Str255& second) {
  fFirstName = first.substr(0, kMaxAlignedNameLength);
  fSecondName = second.substr(0, kMaxAlignedNameLength);
}

void TGlobalAlignResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  if (deep) memory += kAlignmentResultsMemorySize;
  // The notebook part counts the data sets too.
  TNotebookResults::AddMemorySize(memory, disk, false);
}

void TGlobalAlignResults::WriteTo(CStream_AC& stream) const {
  TNotebookResults::WriteTo(stream);
  stream.WriteFloat(fScore);
  stream.WriteFloat(fMean);
  stream.WriteFloat(fDeviation);
  stream.WriteFloat(fZScore);
  stream.WriteLong(fCountAbove);
  WriteResidueNumbering(stream, fFirstNumbering);
  WriteResidueNumbering(stream, fSecondNumbering);
  stream.WriteLong(fLineWidth);
  stream.WritePString(fFirstName);
  stream.WritePString(fSecondName);
  stream.WritePString(fTableName);
}

void TGlobalAlignResults::ReadFrom(CStream_AC& stream) {
  TNotebookResults::ReadFrom(stream);
  fScore = stream.ReadFloat();
  fMean = stream.ReadFloat();
  fDeviation = stream.ReadFloat();
  fZScore = stream.ReadFloat();
  fCountAbove = stream.ReadLong();
  ReadResidueNumbering(stream, fFirstNumbering);
  ReadResidueNumbering(stream, fSecondNumbering);
  // The short is widened into the same member, so later code needs no version test.
  fLineWidth = gStreamVersion > kLastVersionWithShortLineWidth ? stream.ReadLong() : stream.ReadShort();
  fFirstName = ReadAlignedName(stream);
  fSecondName = ReadAlignedName(stream);
  fTableName = ReadAlignedName(stream);
  if (gStreamVersion < kFirstVersionWithListedAlignmentTexts) {
    for (int i = 0; i < 3; ++i) {
      TDataSet* set = ReadDataSetFromStream(stream);
      // A missing set stops the load; skipping it would move the later sets up a place in the
      // list.
      if (set == nullptr) ThrowCException(badFileFormat);
      DataSets().Append(set);
    }
    if (gStreamVersion <= kLastVersionWithAlignmentTitle)
      if (TTitleFormat* title = ReadTitleFormatObject(stream)) SetTitleFormat(std::unique_ptr<TTitleFormat>(title));
  }
  // Runs last, when the list is complete from either source.
  TakeDataSets();
}

void RegisterGlobalAlignResultsClasses() {
  RegisterClass<TGlobalAlignResults>("TGlobalAlignResults", kGlobalAlignResultsClassID);
  RegisterClass<TAlignmentResults>("TAlignmentResults");
}
