// Reading sequences out of plain-text files written by other programs and by the program's own
// tagged-text export: the classifier that gives a file its sequence-file format code, the detector
// that reads a text file once and recognises its format, and the scanner that walks the entries
// of an open file of a given format.
//
// The scanner never copies an entry when it finds it: it records byte offsets, and each accessor
// reads its piece from the file when asked. Turning the raw residue text into a sequence
// (dropping gaps, digits, blanks and everything else that is not a residue) is the caller's work
// (TSequenceTree::ReadTextFile).
//
// Lines: at most 255 bytes each (a longer physical line arrives as several lines); CR, LF and
// CR LF all end one line. Bytes below 0x21 and from 0x80 up are blanks: trailing blanks are
// dropped and leading blanks move into the line's prefix.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#include "platform/core/Handles.h"
#include "platform/core/Types.h"
#include "platform/files/Files.h"

// Sequence-file format codes, shared by the import and export dialogs, the trees, the readers
// and the writers.
enum : int32_t {
  kSeqFormatNone = 0,
  kSeqFormatConstruct = 1,  // construct or sequence file of the construct-drawing program
  kSeqFormatTagged = 2,     // the program's own tagged text
  kSeqFormatStrider = 3,
  kSeqFormatEMBL = 4,       // EMBL and SwissProt
  kSeqFormatFitch = 5,
  kSeqFormatGCG = 6,
  kSeqFormatGenBank = 7,
  kSeqFormatIG = 8,
  kSeqFormatNBRF = 9,
  kSeqFormatFASTA = 10,     // Pearson / FASTA
  kSeqFormatPIR = 11,       // the ENTRY / TITLE / SEQUENCE layout
  kSeqFormatPlain = 12,     // the whole file is one sequence
  kSeqFormatUnrecognised = 13,
};

// Entry flags of one scan.
enum : uint16_t {
  kEntryHasResidues = 0x01,
  kEntryHasName = 0x02,
  kEntryHasComment = 0x04,
  kEntryHasFirstNumber = 0x08,
  kEntryHasNucleotideType = 0x10,
  kEntryHasCircular = 0x20,
  kEntryHasKind = 0x40,
  // The entry's end marker ("//", '*', '&', …) was missing: the file ended inside the entry, so
  // it may have been cut short. The importer reports it.
  kEntryUnterminated = 0x80,
};

// The most a comment accessor gives. A longer header is cut at the end of a line and the
// comment ends with a line (item kCommentNotKeptItem of the sequence-file messages) saying that
// the rest was not kept.
constexpr int32_t kMaxEntryComment = 32767;

// The string list of the sequence-file messages (import, export and construct files).
constexpr ResID kSequenceFileMessages = 11007;
constexpr int16_t kCommentNotKeptItem = 41;

class CTextLineReader;

// The state of one open text file. Owned by the caller, typically on the stack.
struct SequenceTextScanner {
  SequenceTextScanner();
  ~SequenceTextScanner();
  SequenceTextScanner(const SequenceTextScanner&) = delete;
  SequenceTextScanner& operator=(const SequenceTextScanner&) = delete;

  int32_t formatCode = kSeqFormatNone;
  FSSpec fileSpec;
  std::unique_ptr<CTextLineReader> file;  // null when the file could not be opened
  int32_t entryKind = 0;                  // 0 not determined, 1 nucleotide, 2 peptide
  int64_t searchStart = 0;
  int64_t resumeOffset = 0;
  int64_t residuesStart = 0;
  int64_t residuesEnd = 0;
  int64_t headerStart = 0;
  int64_t headerEnd = 0;
  Str255 name;
  int32_t firstNumber = 1;
  int16_t nucleotideType = 0;  // 0 DNA, 1 RNA
  uint8_t circular = 0;
  uint16_t entryFlags = 0;
  char line[257] = {};         // the current line after trimming, zero-terminated
  int32_t lineLength = 0;
  int32_t cursor = 0;          // token reading position inside the line
  int64_t lineOffset = 0;      // file offset at which the current line began
  char prefix[257] = {};       // the blanks removed from the front of the current line
  int32_t prefixLength = 0;
};

// Opens the file for reading. A file-system error while locating the file's folder is thrown;
// a file that cannot be opened leaves the scanner without a file, and every later scan or
// accessor then fails with the logic error.
void OpenSequenceTextScanner(SequenceTextScanner& scanner, const FSSpec& fileSpec,
                             int32_t formatCode);
// Reads the file once and answers its format code (never 12); stores it and rewinds.
int32_t DetectSequenceFormat(SequenceTextScanner& scanner);
// Scans the next entry of the scanner's format from the resume offset. True when any entry flag
// was set; kind receives the entry kind when the entry has residues, else 0.
bool ScanNextSequenceEntry(SequenceTextScanner& scanner, int32_t& kind);
bool GetEntryName(SequenceTextScanner& scanner, Str255& name);
// Resizes the handle to the comment (at most 32767 bytes) and reads it.
bool GetEntryComment(SequenceTextScanner& scanner, Handle comment);
bool GetEntryFirstNumber(SequenceTextScanner& scanner, int32_t& number);
bool GetEntryNucleotideType(SequenceTextScanner& scanner, int16_t& type);
bool GetEntryCircular(SequenceTextScanner& scanner, uint8_t& circular);
// Resizes the handle to the raw residue text and reads it unchanged.
bool GetEntryResidues(SequenceTextScanner& scanner, Handle residues);
// The raw residue text in pieces of at most 64 KB, for files too large to hold twice.
bool ReadEntryResiduePieces(SequenceTextScanner& scanner,
                            const std::function<void(const uint8_t*, int32_t)>& piece);
void CloseSequenceTextScanner(SequenceTextScanner& scanner);
// Whether the start of the file holds NUL bytes, which no text file does.
bool SequenceTextLooksBinary(SequenceTextScanner& scanner);

// The format code of a file by its type: 'WLMc' and 'WLMs' (also by ".wlc" / ".wls" in the name
// when the type is 0) give 1; 'TEXT' is detected (13 when it cannot be opened); others give 0.
int32_t ClassifySequenceFile(OSType fileType, const FSSpec& fileSpec);

// ---- The line reader (exposed for the tests and the importers) ------------------------------

// A buffered byte reader over a file with line reads, seek and tell.
class CTextLineReader {
 public:
  ~CTextLineReader();
  // Null when the file cannot be opened (errorOut receives the error).
  static std::unique_ptr<CTextLineReader> Open(const std::string& path, int16_t& errorOut);
  int64_t Tell() const { return fBufferStart + fBufferPos; }
  void Seek(int64_t offset);
  int64_t Size() const { return fSize; }
  // Reads one physical line piece of at most max bytes; CR, LF and CR LF end a line (the ending
  // is included in the count but not stored). Answers the bytes stored, or -1 at the end.
  int32_t ReadLine(char* out, int32_t max);
  // Reads count bytes at the offset; answers the bytes read.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
  // Passes over the line pieces that ReadLine(max) would give until one whose text, trimmed of
  // its blanks as the scanner trims lines, begins with prefix (or one of the prefixes), without
  // copying them; leaves
  // the reader at that piece's start and answers true, or answers false at the end. The residue
  // lines of a long entry are skipped this way on the search for its end marker.
  bool SkipToPieceBeginning(const char* prefix, int32_t max) { return SkipToPieceBeginning({prefix}, max); }
  bool SkipToPieceBeginning(std::initializer_list<const char*> prefixes, int32_t max);

 private:
  CTextLineReader() = default;
  bool Fill();
  // Makes at least want bytes (or all that is left of the file) readable from the position.
  void Ensure(int32_t want);
  int fFD = -1;
  int64_t fSize = 0;
  std::unique_ptr<uint8_t[]> fBuffer;
  int64_t fBufferStart = 0;  // file offset of fBuffer[0]
  int32_t fBufferLength = 0;
  int32_t fBufferPos = 0;
};
