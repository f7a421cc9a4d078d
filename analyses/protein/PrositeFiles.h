// The PROSITE motif files of the enzyme-list data folder ('Enzl'): "PrositeData.ls2", the motif
// database (title, an index of motif records, the list the chooser offers), and
// "PrositeComments.ls3", the documentation text of each motif. PROSITE may not be shipped in a
// changed form, so the program never ships these files: it writes them from the user's own
// prosite.dat and prosite.doc (analyses/protein/PrositeConvert.h) with the writers below, and the
// motif search, its chooser and the documentation command read them with the readers below.
//
// Both files are big-endian; a Pstring is a length byte and that many characters (Mac OS Roman);
// S is the size of the version stamp (4 bytes packed, else 8).
//
// "PrositeData.ls2":
//   0      S    version stamp (oldest readable 0, current 0x01509005)
//   S      4    int32 N, the number of index entries
//   S+4    4    int32 offset of the motif list
//   S+8    64   title: a Pstring of 0-62 characters in a fixed 64-byte field
//   S+72   6N   index: entry e (1-based) at S + 72 + 6 (e - 1): int32 record offset (0 or less:
//               no record), int16 motif number (the key of the chooser's items and stored choices)
//   record at its offset: int32 reserved; int32 comment index (1-based text of the comments
//               file); Pstring name (at most 27); Pstring pattern (at most 254, the pattern
//               engine's syntax, handed to it as stored); Pstring description (at most 254);
//               Pstring closing text (at most 254)
//   motif list at its offset: int16 M, then M items {int16 motif number; Pstring display name of
//               at most 62 characters}, in the chooser's order
//
// "PrositeComments.ls3":
//   0      S    version stamp
//   S      4    int32 number of texts T
//   S+4    64   title, as in the data file
//   S+68   4T   int32 offset of text k (1-based) at S + 68 + 4 (k - 1)
//   text at its offset: int32 length L, then the L bytes (CR line ends)
//
// The title field's last eight bytes carry the installation's generation: the tag 'Gen#' and an
// int32, the same in the two files of one installation and different from one installation to the
// next. The files are put in place one after the other, so a crash between the two could leave a
// data file of one installation beside the comments of another, whose text numbers would name
// other motifs' texts: a comments file of another generation than the data file is read as
// missing. Titles of more than 54 characters leave no room for the stamp; files written before
// the stamp have zeros there: both are generation 0, and two such files still make a pair.
//
// Reading never leaves the file: an entry number outside 1..N, a comment index outside 1..T, an
// offset outside the file or a length running past its end is taken as "no documentation" (or,
// for the motif readers, as a damaged file: badFileFormat), never as a place to read from.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Arrays.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"

class CStream_AC;
class FileStream;
class TAnalysis;

constexpr OSType kEnzymeListsFolder = 'Enzl';
inline constexpr char kPrositeDataName[] = "PrositeData.ls2";
inline constexpr char kPrositeCommentsName[] = "PrositeComments.ls3";
constexpr OSType kPrositeDataType = 'Lis2';
constexpr OSType kPrositeCommentsType = 'Lis3';
// The version the list files are stamped with, and the oldest their readers take.
constexpr int32_t kListFileVersion = 0x01509005;
constexpr int32_t kOldestListFileReader = 0;

// Texts of the motif files (string list 32204).
constexpr ResID kPrositeStrings = 32204;
enum : int16_t {
  kPrositeMissingItem = 3,       // the data file is missing: what to do about it
  kPrositeDocumentEndItem = 4,   // ends documentation assembled from a record: none installed
  kPrositeNoMotifsItem = 5,      // the chooser's label without a data file
  kPrositePatternLineItem = 6,   // begins the pattern line of such documentation
  kPrositeNoDocumentationItem = 8,  // a motif the installed files do not document
  kPrositeNoEntryEndItem = 10,   // ends documentation assembled from a record: no entry for it
  kPrositeUnreadableEndItem = 11,  // ends documentation assembled from a record: its text unreadable
};

// Limits of the format (the readers' string limits).
constexpr int kMotifNameLimit = 27;
constexpr int kMotifNameField = 28;  // the name's length byte and up to 27 characters
constexpr int kMotifTextLimit = 254;
constexpr int kPrositeTitleLimit = 62;
constexpr int kPrositeStampedTitleLimit = 54;  // a title that leaves room for the generation stamp
constexpr int kPrositeTitleField = 64;
constexpr int kMotifDisplayNameLimit = 62;

constexpr ClassID_AC kPrositeListClassID = 0x10008;
constexpr ClassID_AC kGroupListClassID = 0x10013;

struct PrositeDataHeader {
  int32_t entryCount = 0;
  int32_t motifListOffset = 0;
  Str255 title;
  uint32_t generation = 0;  // written only with a title of at most 54 characters
  // After the stamp: the three fields, the title field's padding skipped.
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
};

struct PrositeDataIndex {
  int32_t recordOffset = 0;
  int16_t motifNumber = 0;
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
};

struct PrositeCommentHeader {
  int32_t textCount = 0;
  Str255 title;
  uint32_t generation = 0;
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
};

struct PrositeMotifRecord {
  int32_t commentIndex = 0;
  Str255 name;
  Str255 pattern;
  Str255 description;
  Str255 closing;
  // The record at the stream's position (strings each below 255 characters).
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
};

// One item of the chooser's motif list.
struct PrositeListItem {
  int16_t motifNumber = 0;
  Str255 displayName;
};

// The chosen motif numbers, ascending; a number inserted twice is kept twice. Its object record
// holds only the array header (int16 element size 4, int16 size shift 2, int32 growth increment);
// the owner writes the numbers after it.
class TGroupList : public TObject, public MStreamable_AC, public CSortedLongintList_AC {
 public:
  TGroupList() = default;
  TGroupList(const TGroupList& other) = default;
  TGroupList& operator=(const TGroupList& other) = default;
  bool Contains(int32_t number) const { return Search(number) != 0; }
  ClassID_AC GetStreamSignature() const override { return kGroupListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
};

// The chosen motifs of one run: the motif's name field as stored (its 28 bytes: length byte and
// name) and its entry number (1-based position in the index), kept in the name order of the
// system's string comparison; equal names keep the order they came in. Built for each run, never
// stored by the parameters; its object record is int32 count, then each record's 28 bytes and
// int32 entry.
class TPrositeList : public TObject, public MStreamable_AC {
 public:
  struct Record {
    uint8_t nameField[kMotifNameField] = {};
    int32_t entry = 0;
    Str255 Name() const;  // the length-prefixed name of the field
  };

  void Insert(const Record& record);
  int32_t GetCount() const { return int32_t(fRecords.size()); }
  const Record& At(int32_t index) const;  // 1-based; outside is the logic error
  void DeleteAll() { fRecords.clear(); }
  ClassID_AC GetStreamSignature() const override { return kPrositeListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

 private:
  std::vector<Record> fRecords;
};

// ---- Reading -------------------------------------------------------------------------------------

// A stream over the file positioned at 0 (its version stamp checked), owning its file object; null
// when the file does not exist. A missing data file is reported (alert 1002, string list 32204
// item 3) unless quiet is set; a missing comments file never is. Other failures are thrown (a
// refused stamp has been reported by the stamp reader and fails silently).
std::unique_ptr<FileStream> OpenPrositeData(bool quiet = false);
std::unique_ptr<FileStream> OpenPrositeComments();
// Whether the data file is there (nothing is reported).
bool PrositeDataExists();

// The header at position 0; the stream is left at the start of the index.
PrositeDataHeader ReadPrositeDataHeader(CStream_AC& stream);
// The data file's title.
Str255 ReadPrositeTitle(CStream_AC& stream);
// The motif list (the chooser's rows, in file order). Display names of 63 characters or more fail
// with paramErr (-50).
std::vector<PrositeListItem> ReadPrositeMotifList(CStream_AC& stream);
// Appends to the list one record for every index entry with a record whose motif number is in the
// group; with an analysis, yields every 32 entries. A null stream or group is the logic error.
void ReadPrositeGroupList(TPrositeList& list, CStream_AC* stream, const TGroupList* group, TAnalysis* analysis);
// The record of entry e (1-based) of a data stream; false when e is outside 1..N or the entry has
// no record.
bool ReadPrositeEntry(CStream_AC& stream, int32_t entry, PrositeMotifRecord& record);
// The generation stamp of a comments stream.
uint32_t ReadPrositeCommentsGeneration(CStream_AC& stream);
// Text k (1-based) of a comments stream; false (nothing read) when k is not one of its texts or
// the text would lie outside the file.
bool ReadPrositeComment(CStream_AC& stream, int32_t k, std::string& text);
// The documentation of entry e: the motif's name in title and its text (Mac OS Roman, CR line
// ends). False when the data file cannot be opened (already reported): text and title empty. An
// entry outside the index, or a comment index outside the comments file, gives "no documentation":
// the text assembled from the record when there is one, else an empty text. So does a comments
// file of another generation than the data file. Text assembled for a motif whose own comments
// file has no text for it says so; otherwise it says to install prosite.doc.
bool ReadPrositeRecord(int32_t entry, std::string& text, Str255& title);
// What the installed documentation holds for a motif whose text is assembled from its record.
enum class PrositeDocumentation {
  kNotInstalled,  // no comments file was installed with the motifs
  kNoEntry,       // the comments file installed with them has no text for the motif
  kUnreadable,    // the comments file installed with them has a text for it that cannot be read
};
// The documentation text assembled from a record (used where the comments file gives none).
std::string AssemblePrositeDocumentation(const PrositeMotifRecord& record,
                                         PrositeDocumentation installed = PrositeDocumentation::kNotInstalled);

// ---- Writing (the converter and the tests) ------------------------------------------------------

struct PrositeDataContent {
  Str255 title;
  uint32_t generation = 0;
  struct Entry {
    int16_t motifNumber = 0;
    bool hasRecord = true;  // false writes the record offset 0
    PrositeMotifRecord record;
  };
  std::vector<Entry> entries;         // index order
  std::vector<PrositeListItem> list;  // the chooser's order
};

// The two files' bytes, stamped; strings longer than the format allows are the logic error (the
// converter cuts them first).
std::string WritePrositeData(const PrositeDataContent& content);
std::string WritePrositeComments(const Str255& title, const std::vector<std::string>& texts,
                                 uint32_t generation = 0);

void RegisterPrositeFileClasses();
