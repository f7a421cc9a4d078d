// Restriction enzyme lists: the enzyme list files ('Lis0', extension ".ls0") of the enzyme folder
// (data folder key 'Enzl'), and TEnzymeList, the sorted list of enzyme names that the restriction
// map and the feature map choose from. The program ships such files (built from REBASE, data/
// enzymes) and reads them; a user's own list is written by SaveEnzymeListFile from the records of
// a shipped one.
//
// File layout (big-endian):
//   version stamp      two int32 (current 0x01509005, oldest reader 6)
//   record count       int32
//   records            sorted by name in the order of CompareText, so that a sorted list of
//                      chosen names and a file can be walked together
// Record:
//   name               length byte 0-31, then the characters (32 or more is error -50)
//   recognition site   length byte, then the characters: IUPAC letters, 5' to 3' on its strand
//   top cut            int16: the number of site residues before the cut on the site's strand
//   bottom cut         int16: the same on the complementary strand, counted from the site's
//                      first residue (negative or beyond the site for enzymes that cut outside)
//   extra              int32, not used
//
// Overhang kind of an enzyme, from its cuts: 1 blunt (equal cuts), 2 a 3' overhang (bottom cut
// before the top cut), 4 a 5' overhang (top cut before the bottom cut); bit values, so that a
// filter tests a mask.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "ui/NameChooser.h"

class CStream_AC;

constexpr OSType kEnzymeListFileType = 'Lis0';
constexpr OSType kEnzymeFolderKey = 'Enzl';
constexpr ClassID_AC kEnzymeListClassID = 0x10007;
constexpr int32_t kEnzymeFileVersion = 0x01509005;
constexpr int32_t kEnzymeFileOldestReader = 6;

enum : int16_t {
  kBluntEnds = 1,
  kThreePrimeOverhang = 2,
  kFivePrimeOverhang = 4,
};

struct EnzymeRecord {
  Str255 name;
  Str255 site;
  int16_t topCut = 0;
  int16_t bottomCut = 0;
  int32_t extra = 0;
};

// 1, 2 or 4 as above.
[[nodiscard]] int16_t EnzymeOverhangKind(int16_t topCut, int16_t bottomCut);

// Reads a list file from its start, one record at a time, in a single forward pass. The stamp
// is judged as every data file's is: one this version cannot read is reported (alert 1002 with
// the file's name) and ends the reading silently. A count that the stream cannot hold is a
// damaged file (badFileFormat); a name of 32 characters or more fails with -50.
class CEnzymeListReader {
 public:
  explicit CEnzymeListReader(CStream_AC& stream);
  int32_t GetCount() const { return fCount; }
  // The next record; false once every record has been read.
  [[nodiscard]] bool Next(EnzymeRecord& record);
  // The next record's name, the rest of the record skipped.
  [[nodiscard]] bool NextName(Str255& name);

 private:
  CStream_AC& fStream;
  int32_t fCount = 0;
  int32_t fRead = 0;
};

// Every record of a list file, in the file's order.
std::vector<EnzymeRecord> ReadEnzymeListFile(CStream_AC& stream);
// Writes a whole list file from position 0: the stamp, the count and the records sorted by name
// (names are cut to 31 characters, sites to 255). Two records of one name are refused with -50.
void WriteEnzymeListFile(CStream_AC& stream, std::vector<EnzymeRecord> records);

// The name a list file is shown and chosen by: its file name without the ".ls0" extension.
Str255 EnzymeListDisplayName(const Str255& fileName);
// Opens the list file of that name (shown name or file name) in the enzyme folder for reading;
// the stream owns the file. A missing folder or file, or one that cannot be opened, is thrown
// with its error code.
std::unique_ptr<CStream_AC> OpenEnzymeListFile(const Str255& name);
// The records of the enzyme list of that name.
std::vector<EnzymeRecord> LoadEnzymeList(const Str255& name);
// Writes a new list file of that name into the enzyme folder holding the records, replacing a
// file of that name; answers the name it is shown by. A name that is empty, longer than 63
// characters, begins with a period or holds a slash is refused (bdNamErr).
Str255 SaveEnzymeListFile(const Str255& name, std::vector<EnzymeRecord> records);

// The names of restriction enzymes, sorted; its saved-set reading fills it from a list file in
// the file's order.
class TEnzymeList : public TNameList {
 public:
  TEnzymeList() = default;
  TEnzymeList(const TEnzymeList& other) = default;
  ClassID_AC GetStreamSignature() const override { return kEnzymeListClassID; }
  void ReadSetFile(CStream_AC& stream) override;
  // A user list of the chosen names can be made from the file they were chosen from.
  bool CanSaveSets() const override { return true; }
  Str255 SaveSet(const Str255& setName, const Str255& sourceSet, const TNameList& chosen) override;
  int16_t NothingChosenItem() const override { return kChooseEnzymeItem; }
};
