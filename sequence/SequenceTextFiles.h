// Reading sequences out of plain-text files written by other programs and by the program's own
// tagged-text export: the classifier that gives a file its sequence-file format code, the detector
// that reads a text file once and recognises its format, and the scanner that walks the entries
// of an open file of a given format.
//
// The scanner never copies an entry when it finds it: it records byte offsets, and each accessor
// reads its piece from the file when asked. Turning the raw residue text into a sequence
// (dropping gaps, digits, blanks and everything else that is not a residue) is the caller's work
// (TSequenceTree::ReadTextFile). The file is read in large blocks. Where an entry's residues end
// at a line that marks their end (GenBank, EMBL, PIR, DNA Strider, FASTA, tagged text) or at the
// end of the file (GCG, plain text), the scan passes over them once: on that pass it notes what
// decides the entry's kind and nucleotide type, and hands the residue bytes to the scanner's
// residue sink when one is set, so that a reader that takes them there reads each byte once.
//
// Lines: at most 255 bytes each (a longer physical line arrives as several lines); CR, LF and
// CR LF all end one line. Bytes below 0x21 and from 0x80 up are blanks: trailing blanks are
// dropped and leading blanks move into the line's prefix.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

  // Handed the bytes of an entry's residue range, in order and in pieces, while the scan passes
  // over them (formats whose residues the scan passes over only; see ResiduesPassedOver). Set by
  // the caller; null: nothing is handed on.
  std::function<void(const uint8_t*, int32_t)> residueSink;
  // What the scan's pass over [passStart, passEnd) found: the first byte that decides the kind
  // (1 nucleotide, 2 peptide) and the first 'T' (1) or 'U' (2); 0 while none did.
  int64_t passStart = -1;
  int64_t passEnd = -1;
  uint8_t passKind = 0;
  uint8_t passType = 0;
  std::array<uint8_t, 256> kindDecisions{};  // the decision of each byte, made once per scanner
  bool kindDecisionsMade = false;
};

// Whether the last scan passed over exactly the entry's residue range: its residue sink then had
// every byte of them, and the kind and the nucleotide type need no reading of their own.
bool ResiduesPassedOver(const SequenceTextScanner& scanner);
// The entry's kind as far as the residues passed over so far decide it: stated by the file, or
// the first deciding byte's; 0 while undecided.
int32_t KindDecidedSoFar(const SequenceTextScanner& scanner);
// The nucleotide type as far as stated or decided so far: 0 DNA, 1 RNA, -1 undecided.
int16_t NucleotideTypeDecidedSoFar(const SequenceTextScanner& scanner);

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

// Whether a text opens as a sequence file the readers take: the first line that is not blank
// opens an entry of a format ("LOCUS", "ID   ", "ENTRY", '>', ';', '$', "!!NA_SEQUENCE"), a GCG
// "Check: .." line comes, a Fitch name line is followed by an indented line of residues, or the
// lines hold residues only (the plain-text reader takes them). Only the start is looked at (what
// a file list can afford for every file it shows); a PDF's text or an alignment program's report
// is not taken. bytes: the text's start, as much of it as is at hand.
bool SequenceTextStartRecognised(const uint8_t* bytes, size_t count);
// The same for the start of a file (kRecognisedStartBytes of it); false when it cannot be read.
constexpr size_t kRecognisedStartBytes = 4096;
bool SequenceFileStartRecognised(const std::string& nativePath);

// ---- The line reader (exposed for the tests and the importers) ------------------------------

// A buffered byte reader over a file with line reads, seek and tell. It reads the file in blocks of
// 256 KB.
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
  // The next line piece as ReadLine(max) gives it, without copying: its bytes stay valid until
  // the reader is next used. length receives its byte count, -1 at the end (then null).
  const uint8_t* NextPiece(int32_t max, int32_t& length);
  // Reads count bytes at the offset; answers the bytes read. Bytes still in the reader's block are
  // taken from there.
  int64_t ReadAt(int64_t offset, void* buffer, int64_t count);
  // Passes over the line pieces that ReadLine(max) would give until one whose text, trimmed of
  // its blanks as the scanner trims lines, begins with prefix (or one of the prefixes), without
  // copying them; leaves
  // the reader at that piece's start and answers true, or answers false at the end. The residue
  // lines of a long entry are skipped this way on the search for its end marker.
  bool SkipToPieceBeginning(const char* prefix, int32_t max) { return SkipToPieceBeginning({prefix}, max); }
  bool SkipToPieceBeginning(std::initializer_list<const char*> prefixes, int32_t max);
  // Passes over the line pieces that ReadLine(max) would give until one for which ends(text,
  // length, prefixLength) is true, text being the piece trimmed of its blanks at both ends and
  // prefixLength the blanks cut from its front; hands every byte passed over (line endings
  // included) to take(bytes, count) in order, in pieces as large as the reader's block. Leaves
  // the reader at that piece's start and answers true, or answers false at the end of the file.
  template <class Ends, class Take>
  bool PassPieces(int32_t max, Ends ends, Take take);
  // Hands every byte from the position to the end of the file to take, in blocks.
  template <class Take>
  void PassToEnd(Take take);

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

namespace sequence_text_detail {
// The index of the first CR or LF among the n bytes, or n (sixteen bytes at a time).
inline int32_t LineEndIn(const uint8_t* p, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const int ends = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (ends != 0) return i + __builtin_ctz(unsigned(ends));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == '\n' || p[i] == '\r') return i;
  return n;
}
inline bool IsBlankByte(uint8_t c) { return c < 0x21 || c >= 0x80; }
// The n bytes of a line piece trimmed as the scanner trims lines: lead receives the count of
// blanks at the front; answers the end of what is left (lead when nothing is).
inline int32_t TrimBlanks(const uint8_t* p, int32_t n, int32_t& lead) {
  while (n > 0 && IsBlankByte(p[n - 1])) --n;
  lead = 0;
  while (lead < n && IsBlankByte(p[lead])) ++lead;
  return n;
}
}  // namespace sequence_text_detail

inline const uint8_t* CTextLineReader::NextPiece(int32_t max, int32_t& length) {
  // A whole piece and the byte after its line ending are at hand (or the file's end).
  if (fBufferLength - fBufferPos < max + 2) Ensure(max + 2);
  const uint8_t* p = fBuffer.get() + fBufferPos;
  const int32_t available = fBufferLength - fBufferPos;
  if (available <= 0) {
    length = -1;
    return nullptr;
  }
  const int32_t room = available < max ? available : max;
  const int32_t end = sequence_text_detail::LineEndIn(p, room);
  length = end;
  if (end < room) {
    // The line ending: CR, LF, or CR LF taken together.
    fBufferPos += end + 1;
    if (p[end] == '\r' && end + 1 < available && p[end + 1] == '\n') ++fBufferPos;
  } else {
    fBufferPos += room;  // a piece of max bytes; the line goes on in the next one
  }
  return p;
}

template <class Ends, class Take>
bool CTextLineReader::PassPieces(int32_t max, Ends ends, Take take) {
  int32_t run = fBufferPos;  // the start of the bytes passed over and not yet handed on
  auto handOn = [&] {
    if (fBufferPos > run) take(fBuffer.get() + run, fBufferPos - run);
  };
  for (;;) {
    // The bytes passed over go on before the block moves to take in more of the file.
    if (fBufferLength - fBufferPos < max + 2 && fBufferStart + fBufferLength < fSize) {
      handOn();
      Ensure(max + 2);
      run = fBufferPos;
    }
    const int32_t at = fBufferPos;
    int32_t length = 0;
    const uint8_t* p = NextPiece(max, length);
    if (p == nullptr) {
      handOn();
      return false;
    }
    int32_t lead = 0;
    const int32_t last = sequence_text_detail::TrimBlanks(p, length, lead);
    if (ends(p + lead, last - lead, lead)) {
      fBufferPos = at;  // the reader stays at the piece's start
      handOn();
      return true;
    }
  }
}

template <class Take>
void CTextLineReader::PassToEnd(Take take) {
  for (;;) {
    if (fBufferPos >= fBufferLength && !Fill()) return;
    take(fBuffer.get() + fBufferPos, fBufferLength - fBufferPos);
    fBufferPos = fBufferLength;
  }
}
