#include "sequence/SequenceTextFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"

// ---- The line reader ------------------------------------------------------------------------------

namespace {
// The reader's block. The pieces handed out by ReadEntryResiduePieces, the kind guess's reads and
// the binary test of a file's start keep their 64 KB.
constexpr int32_t kReaderBufferSize = 1 << 18;
constexpr int32_t kPieceSize = 1 << 16;
constexpr int32_t kMaxLineBytes = 255;
constexpr int32_t kNameTokenLimit = 254;
constexpr int32_t kNumberTokenLimit = 8;
}  // namespace

CTextLineReader::~CTextLineReader() {
  if (fFD >= 0) ::close(fFD);
}

std::unique_ptr<CTextLineReader> CTextLineReader::Open(const std::string& path, int16_t& errorOut) {
  errorOut = noErr;
  // Without waiting on a named pipe, which is refused below with a folder or a device; reads of
  // the ordinary file then wait as usual.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    errorOut = OSErrFromErrno(errno);
    return nullptr;
  }
  struct stat st {};
  if (const bool stated = ::fstat(fd, &st) == 0; !stated || !S_ISREG(st.st_mode)) {
    errorOut = stated ? int16_t(notAFileErr) : int16_t(ioErr);
    ::close(fd);
    return nullptr;
  }
  std::unique_ptr<CTextLineReader> reader(new CTextLineReader);
  reader->fFD = fd;
  reader->fSize = st.st_size;
  reader->fBuffer.reset(new uint8_t[kReaderBufferSize]);
  return reader;
}

void CTextLineReader::Seek(int64_t offset) {
  offset = std::clamp<int64_t>(offset, 0, fSize);
  if (offset >= fBufferStart && offset <= fBufferStart + fBufferLength) {
    fBufferPos = int32_t(offset - fBufferStart);
    return;
  }
  fBufferStart = offset;
  fBufferLength = 0;
  fBufferPos = 0;
}

bool CTextLineReader::Fill() {
  fBufferStart += fBufferPos;
  fBufferPos = 0;
  fBufferLength = 0;
  for (;;) {
    ssize_t n = ::pread(fFD, fBuffer.get(), kReaderBufferSize, fBufferStart);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowCException(OSErrFromErrno(errno));
    fBufferLength = int32_t(n);
    return n > 0;
  }
}

using sequence_text_detail::LineEndIn;

int32_t CTextLineReader::ReadLine(char* out, int32_t max) {
  int32_t stored = 0;
  int32_t consumed = 0;
  for (;;) {
    if (fBufferPos >= fBufferLength && !Fill()) return consumed == 0 ? -1 : stored;
    const uint8_t* p = fBuffer.get() + fBufferPos;
    const int32_t available = fBufferLength - fBufferPos;
    const int32_t room = max - consumed;
    const int32_t n = std::min(available, room);
    const int32_t i = LineEndIn(p, n);
    std::memcpy(out + stored, p, size_t(i));
    stored += i;
    consumed += i;
    fBufferPos += i;
    if (i < n) {
      // A line ending: CR, LF, or CR LF taken together.
      const uint8_t end = p[i];
      ++fBufferPos;
      if (end == '\r') {
        if (fBufferPos >= fBufferLength) Fill();
        if (fBufferPos < fBufferLength && fBuffer[fBufferPos] == '\n') ++fBufferPos;
      }
      return stored;
    }
    if (consumed >= max) return stored;
  }
}

void CTextLineReader::Ensure(int32_t want) {
  const int32_t have = fBufferLength - fBufferPos;
  if (have >= want || fBufferStart + fBufferLength >= fSize) return;
  std::memmove(fBuffer.get(), fBuffer.get() + fBufferPos, size_t(have));
  fBufferStart += fBufferPos;
  fBufferPos = 0;
  fBufferLength = have;
  while (fBufferLength < kReaderBufferSize) {
    const ssize_t n = ::pread(fFD, fBuffer.get() + fBufferLength, size_t(kReaderBufferSize - fBufferLength),
                              fBufferStart + fBufferLength);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowCException(OSErrFromErrno(errno));
    if (n == 0) break;
    fBufferLength += int32_t(n);
  }
}

bool CTextLineReader::SkipToPieceBeginning(std::initializer_list<const char*> prefixes, int32_t max) {
  // The prefixes' lengths are taken once: every line of a long header or feature table is tested,
  // and most fail at their first byte.
  std::vector<std::string_view> wanted(prefixes.begin(), prefixes.end());
  return PassPieces(
      max,
      [&](const uint8_t* text, int32_t length, int32_t) {
        for (const std::string_view prefix : wanted) {
          if (size_t(length) >= prefix.size() && (prefix.empty() || text[0] == uint8_t(prefix[0])) &&
              std::memcmp(text, prefix.data(), prefix.size()) == 0)
            return true;
        }
        return false;
      },
      [](const uint8_t*, int32_t) {});
}

int64_t CTextLineReader::ReadAt(int64_t offset, void* buffer, int64_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  if (offset >= fBufferStart && count >= 0 && offset + count <= fBufferStart + fBufferLength) {
    std::memcpy(out, fBuffer.get() + (offset - fBufferStart), size_t(count));
    return count;
  }
  int64_t done = 0;
  while (done < count) {
    ssize_t n = ::pread(fFD, out + done, size_t(count - done), offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ThrowCException(OSErrFromErrno(errno));
    if (n == 0) break;
    done += n;
  }
  return done;
}

// ---- Lines and tokens -----------------------------------------------------------------------------

namespace {

inline bool IsBlank(uint8_t c) { return sequence_text_detail::IsBlankByte(c); }

// Reads the next line into the scanner: offset, trimmed text and prefix. False at the end.
bool NextLine(SequenceTextScanner& s) {
  s.lineOffset = s.file->Tell();
  s.cursor = 0;
  int32_t n = 0;
  const uint8_t* raw = s.file->NextPiece(kMaxLineBytes, n);
  if (n < 0) {
    s.line[0] = 0;
    s.lineLength = 0;
    s.prefix[0] = 0;
    s.prefixLength = 0;
    return false;
  }
  int32_t lead = 0;
  n = sequence_text_detail::TrimBlanks(raw, n, lead);
  std::memcpy(s.prefix, raw, size_t(lead));
  s.prefix[lead] = 0;
  s.prefixLength = lead;
  std::memcpy(s.line, raw + lead, size_t(n - lead));
  s.line[n - lead] = 0;
  s.lineLength = n - lead;
  return true;
}

// A line of the format pass, trimmed as NextLine trims it but left where the reader holds it
// (valid until the next read): the pass tests every line of a file and keeps none.
struct PassedLine {
  const char* line = "";
  int32_t lineLength = 0;
  const char* prefix = "";
  int32_t prefixLength = 0;
};

// The next line as a PassedLine. False at the end of the file.
bool NextPassedLine(SequenceTextScanner& s, PassedLine& l) {
  int32_t n = 0;
  const uint8_t* raw = s.file->NextPiece(kMaxLineBytes, n);
  if (n < 0) return false;
  int32_t lead = 0;
  n = sequence_text_detail::TrimBlanks(raw, n, lead);
  l.prefix = reinterpret_cast<const char*>(raw);
  l.prefixLength = lead;
  l.line = reinterpret_cast<const char*>(raw + lead);
  l.lineLength = n - lead;
  return true;
}

// The line tests, on the scanner's line or a passed one. They run on every line of the format
// pass: inlined, their texts' lengths are known when compiling.
template <class Line>
[[gnu::always_inline]] inline bool BeginsWith(const Line& s, const char* text) {
  // Most lines fail at their first character.
  if (text[0] != 0 && (s.lineLength == 0 || s.line[0] != text[0])) return false;
  const size_t n = std::strlen(text);
  return size_t(s.lineLength) >= n && std::memcmp(s.line, text, n) == 0;
}

template <class Line>
[[gnu::always_inline]] inline bool EndsWith(const Line& s, const char* text) {
  const size_t n = std::strlen(text);
  return size_t(s.lineLength) >= n && std::memcmp(s.line + s.lineLength - n, text, n) == 0;
}

template <class Line>
bool Contains(const Line& s, const char* text) {
  return std::string_view(s.line, size_t(s.lineLength)).find(text) != std::string_view::npos;
}

template <class Line>
bool FirstIs(const Line& s, char c) { return s.lineLength > 0 && s.line[0] == c; }
template <class Line>
bool LastIs(const Line& s, const char* set) {
  return s.lineLength > 0 && std::strchr(set, s.line[s.lineLength - 1]) != nullptr;
}

// Reads lines until one passes the test (never testing the line already read). False at the end.
template <class Test>
bool SkipTo(SequenceTextScanner& s, Test test) {
  while (NextLine(s)) {
    if (test()) return true;
  }
  return false;
}

// The same, testing the current line first.
template <class Test>
bool SkipToFromCurrent(SequenceTextScanner& s, Test test) {
  if (test()) return true;
  return SkipTo(s, test);
}

// A token ends at a blank, a comma, the limit or one of the further ending characters.
std::string TakeToken(SequenceTextScanner& s, int32_t limit, const char* alsoEnding = "") {
  while (s.cursor < s.lineLength && IsBlank(uint8_t(s.line[s.cursor]))) ++s.cursor;
  std::string token;
  while (s.cursor < s.lineLength && int32_t(token.size()) < limit) {
    const char c = s.line[s.cursor];
    if (IsBlank(uint8_t(c)) || c == ',' || (c != 0 && std::strchr(alsoEnding, c) != nullptr)) break;
    token.push_back(c);
    ++s.cursor;
  }
  return token;
}

void SetName(SequenceTextScanner& s, const std::string& name) {
  s.name = name.substr(0, 255);
  if (!s.name.empty()) s.entryFlags |= kEntryHasName;
}

void TakeFirstNumber(SequenceTextScanner& s) {
  s.cursor = 0;
  std::string token = TakeToken(s, kNumberTokenLimit);
  if (token.empty()) return;
  s.firstNumber = StringToNum(token);
  s.entryFlags |= kEntryHasFirstNumber;
}

void SetResidues(SequenceTextScanner& s, int64_t start, int64_t end) {
  s.residuesStart = start;
  s.residuesEnd = end;
  if (start < end) s.entryFlags |= kEntryHasResidues;
}

void SetHeader(SequenceTextScanner& s, int64_t start, int64_t end) {
  s.headerStart = start;
  s.headerEnd = end;
  if (start < end) s.entryFlags |= kEntryHasComment;
}

// Where the next scan begins: the current line's offset, or the end when there was none.
int64_t HereOrEnd(const SequenceTextScanner& s, bool haveLine) {
  return haveLine ? s.lineOffset : s.file->Size();
}

// ---- Passing over residues ------------------------------------------------------------------------

// The decision of every byte for the kind guess: 1 a character only nucleotides have, 2 one only
// peptides have; blanks and bytes from 0x80 up decide nothing. Made once per scanner.
bool MakeKindDecisions(SequenceTextScanner& s) {
  if (s.kindDecisionsMade) return true;
  if (gDNAResidueTable == nullptr || gRNAResidueTable == nullptr || gPeptideResidueTable == nullptr) return false;
  s.kindDecisions.fill(0);
  for (int c = 0x21; c < 0x80; ++c) {
    const bool nucleic = gDNAResidueTable[c] != 0 || gRNAResidueTable[c] != 0;
    const bool peptide = gPeptideResidueTable[c] != 0;
    s.kindDecisions[size_t(c)] = nucleic && !peptide ? 1 : peptide && !nucleic ? 2 : 0;
  }
  s.kindDecisionsMade = true;
  return true;
}

// The pass over an entry's residues begins at start (the reader is put there).
void BeginResiduePass(SequenceTextScanner& s, int64_t start) {
  MakeKindDecisions(s);
  s.file->Seek(start);
  s.passStart = s.passEnd = start;
  s.passKind = s.passType = 0;
}

// The decision of the first byte among the n whose decision is not 0, or 0. Most of a nucleotide
// sequence decides nothing of the kind, and is passed over sixteen bytes at a time.
uint8_t FirstDecision(const std::array<uint8_t, 256>& decision, const uint8_t* p, int32_t n) {
  const int32_t at = CMarkedBytes(decision.data()).FindFirst(p, n);
  return at < n ? decision[p[at]] : 0;
}

// Bytes of the residue range passed over, in order: what decides the kind and the type is noted,
// and the bytes go to the residue sink.
void TakeResidueBytes(SequenceTextScanner& s, const uint8_t* p, int32_t n) {
  if (s.passKind == 0 && s.kindDecisionsMade) s.passKind = FirstDecision(s.kindDecisions, p, n);
  if (s.passType == 0) {
    const auto* t = static_cast<const uint8_t*>(std::memchr(p, 'T', size_t(n)));
    const auto* u = static_cast<const uint8_t*>(std::memchr(p, 'U', size_t(t != nullptr ? t - p : n)));
    s.passType = u != nullptr ? 2 : t != nullptr ? 1 : 0;
  }
  s.passEnd += n;
  if (s.residueSink) s.residueSink(p, n);
}

// Passes over the residue lines from start (whose first line is tested too) to the first line
// piece for which ends is true; the reader stops at that piece. False at the end of the file.
template <class Ends>
bool PassResidueLines(SequenceTextScanner& s, int64_t start, Ends ends) {
  BeginResiduePass(s, start);
  return s.file->PassPieces(kMaxLineBytes, ends, [&](const uint8_t* p, int32_t n) { TakeResidueBytes(s, p, n); });
}

// Passes over the residues from start to the end of the file.
void PassResiduesToEnd(SequenceTextScanner& s, int64_t start) {
  BeginResiduePass(s, start);
  s.file->PassToEnd([&](const uint8_t* p, int32_t n) { TakeResidueBytes(s, p, n); });
}

// After the residues' end marker line: the scan resumes at the following line.
void ResumeAfterCurrent(SequenceTextScanner& s) {
  bool more = NextLine(s);
  s.resumeOffset = HereOrEnd(s, more);
}

void MarkUnterminated(SequenceTextScanner& s, int64_t residuesStart) {
  SetResidues(s, residuesStart, s.file->Size());
  s.entryFlags |= kEntryUnterminated;
  s.resumeOffset = s.file->Size();
}

// The residues run from residuesStart, the current line's offset, to the "//" line (the current
// line included); the scan resumes after it.
void FinishAtEndMarker(SequenceTextScanner& s, int64_t residuesStart) {
  // The residue lines are passed over without being read as lines; the marker line is read.
  const bool found =
      PassResidueLines(s, residuesStart,
                       [](const uint8_t* text, int32_t length, int32_t) {
                         return length >= 2 && text[0] == '/' && text[1] == '/';
                       }) &&
      NextLine(s);
  if (!found) {
    MarkUnterminated(s, residuesStart);
    return;
  }
  SetResidues(s, residuesStart, s.lineOffset);
  ResumeAfterCurrent(s);
}

// ---- Entry scanners ---------------------------------------------------------------------------

// The molecule's shape on the rest of a LOCUS or ID line: a word "circular" or "linear" among the
// fields ("LOCUS  SYNPBR322  4361 bp  DNA  circular SYN ...", "ID   J01749; SV 1; circular; ...",
// the older "ID   SYNPBR322 standard; circular DNA; ..."). A line that names neither leaves the
// shape unstated, so the sequence keeps its default.
void TakeTopology(SequenceTextScanner& s) {
  while (s.cursor < s.lineLength) {
    const std::string word = TakeToken(s, kNameTokenLimit, ";");
    if (word.empty()) {
      ++s.cursor;  // the ',' or ';' that ended an empty field
      continue;
    }
    const bool circular = EqualString(word, "circular", false, true);
    if (circular || EqualString(word, "linear", false, true)) {
      s.circular = circular ? 1 : 0;
      s.entryFlags |= kEntryHasCircular;
      return;
    }
  }
}

// GenBank and EMBL / SwissProt share one shape: a keyword line with the name, a line that opens
// the sequence, the residue lines and a "//" line.
void ScanKeyedEntry(SequenceTextScanner& s, const char* entryKey, const char* sequenceKey,
                    bool takesNumber) {
  const int64_t end = s.file->Size();
  if (!SkipTo(s, [&] { return BeginsWith(s, entryKey); })) {
    s.resumeOffset = end;
    return;
  }
  const int64_t headerStart = s.lineOffset;
  s.cursor = 5;
  // The current EMBL identification line follows its accession number with ';'
  // ("ID   X56734; SV 1; linear; ..."): the ';' ends the name.
  SetName(s, TakeToken(s, kNameTokenLimit, ";"));
  TakeTopology(s);
  // An entry without its sequence line ends at the next entry's keyword or at "//". The header's
  // lines are passed over without being read as lines.
  bool found = s.file->SkipToPieceBeginning({sequenceKey, "//", entryKey}, kMaxLineBytes) && NextLine(s);
  if (!found || !BeginsWith(s, sequenceKey)) {
    SetHeader(s, headerStart, HereOrEnd(s, found));
    if (found && BeginsWith(s, "//")) {
      ResumeAfterCurrent(s);
    } else {
      s.resumeOffset = HereOrEnd(s, found);
      if (!found) s.entryFlags |= kEntryUnterminated;
    }
    return;
  }
  if (!NextLine(s)) {
    SetHeader(s, headerStart, end);
    s.entryFlags |= kEntryUnterminated;
    s.resumeOffset = end;
    return;
  }
  SetHeader(s, headerStart, s.lineOffset);
  if (takesNumber && !BeginsWith(s, "//")) TakeFirstNumber(s);
  const int64_t residuesStart = s.lineOffset;
  FinishAtEndMarker(s, residuesStart);
}

bool LooksLikeRuler(const SequenceTextScanner& s) {
  if (s.lineLength == 0) return false;
  for (int32_t i = 0; i < s.lineLength; ++i) {
    const uint8_t c = uint8_t(s.line[i]);
    if (!(c >= '0' && c <= '9') && !IsBlank(c)) return false;
  }
  // A ruler holds several numbers; a lone number could start a residue line.
  return std::strchr(s.line, ' ') != nullptr;
}

void ScanPIR(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  s.resumeOffset = end;
  if (!SkipTo(s, [&] { return BeginsWith(s, "ENTRY"); })) return;
  const int64_t headerStart = s.lineOffset;
  if (!SkipTo(s, [&] { return BeginsWith(s, "TITLE"); })) return;
  s.cursor = 5;
  SetName(s, TakeToken(s, kNameTokenLimit));
  if (!SkipTo(s, [&] { return BeginsWith(s, "SEQUENCE"); })) {
    s.entryFlags |= kEntryUnterminated;
    return;
  }
  if (!NextLine(s)) {
    s.entryFlags |= kEntryUnterminated;
    return;
  }
  // The column ruler that follows "SEQUENCE" belongs to the header: its first number is not the
  // sequence's first position number.
  if (LooksLikeRuler(s) && !NextLine(s)) {
    SetHeader(s, headerStart, end);
    s.entryFlags |= kEntryUnterminated;
    return;
  }
  SetHeader(s, headerStart, s.lineOffset);
  if (!BeginsWith(s, "//")) TakeFirstNumber(s);
  const int64_t residuesStart = s.lineOffset;
  FinishAtEndMarker(s, residuesStart);
}

// A PIR annotation line: an upper-case letter and ';' ("C;Species: ...", "R;", "F;").
bool IsAnnotationLine(const SequenceTextScanner& s) {
  return s.lineLength >= 2 && s.line[0] >= 'A' && s.line[0] <= 'Z' && s.line[1] == ';';
}

void ScanNBRF(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  const int64_t resumeBefore = s.resumeOffset;
  if (!SkipTo(s, [&] { return FirstIs(s, '>'); })) {
    s.resumeOffset = end;
    return;
  }
  const char typeLetter = s.lineLength > 1 ? s.line[1] : 0;
  if (typeLetter == 'D' || typeLetter == 'N' || typeLetter == 'R') {
    s.entryKind = 1;
  } else if (typeLetter == 'F' || typeLetter == 'P') {
    s.entryKind = 2;
  } else {
    s.resumeOffset = resumeBefore;  // the reading of the file ends here
    return;
  }
  s.entryFlags |= kEntryHasKind;
  const char shape = s.lineLength > 2 ? s.line[2] : 0;
  if (shape == 'C' || shape == 'L') {
    s.circular = shape == 'C' ? 1 : 0;
    s.entryFlags |= kEntryHasCircular;
  }
  if (!NextLine(s)) {
    s.entryFlags |= kEntryUnterminated;
    s.resumeOffset = end;
    return;
  }
  SetName(s, TakeToken(s, kNameTokenLimit));
  if (!NextLine(s)) {
    s.entryFlags |= kEntryUnterminated;
    s.resumeOffset = end;
    return;
  }
  // The residues run to the line ending with '*'. Annotation lines of the full PIR layout (and
  // the reference texts they hold) stand before the residues, so the residues begin after the
  // last of them.
  int64_t residuesStart = s.lineOffset;
  auto test = [&] {
    if (IsAnnotationLine(s)) residuesStart = s.file->Tell();
    return EndsWith(s, "*") && !IsAnnotationLine(s);
  };
  if (!SkipToFromCurrent(s, test)) {
    MarkUnterminated(s, residuesStart);
    return;
  }
  // The '*' that ends the line ends the sequence and is no residue: a '*' before it is a stop.
  const int64_t terminator = s.lineOffset + s.prefixLength + s.lineLength - 1;
  bool more = NextLine(s);
  SetResidues(s, residuesStart, terminator);
  const int64_t headerStart = HereOrEnd(s, more);
  if (more && !FirstIs(s, '>')) more = SkipTo(s, [&] { return FirstIs(s, '>'); });
  SetHeader(s, headerStart, HereOrEnd(s, more));
  s.resumeOffset = HereOrEnd(s, more);
}

void ScanFASTA(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  s.resumeOffset = end;
  if (!SkipTo(s, [&] { return FirstIs(s, '>'); })) return;
  const int64_t headerStart = s.lineOffset;
  s.cursor = 1;
  SetName(s, TakeToken(s, kNameTokenLimit));
  bool more = NextLine(s);
  while (more && (FirstIs(s, ';') || s.lineLength == 0)) more = NextLine(s);
  SetHeader(s, headerStart, HereOrEnd(s, more));
  if (!more) return;
  // An entry without residues is followed at once by the next '>' line.
  if (FirstIs(s, '>')) {
    s.resumeOffset = s.lineOffset;
    return;
  }
  // The residues run to the next '>' line (the current line is none).
  const int64_t residuesStart = s.lineOffset;
  PassResidueLines(s, residuesStart, [](const uint8_t* text, int32_t length, int32_t) { return length > 0 && text[0] == '>'; });
  more = NextLine(s);
  SetResidues(s, residuesStart, HereOrEnd(s, more));
  s.resumeOffset = HereOrEnd(s, more);
}

void ScanIG(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  s.resumeOffset = end;
  if (!NextLine(s)) return;
  const int64_t headerStart = s.lineOffset;
  bool more = true;
  while (more && (FirstIs(s, ';') || s.lineLength == 0)) more = NextLine(s);
  if (!more) return;
  SetHeader(s, headerStart, s.lineOffset);
  s.name.assign(s.line, size_t(s.lineLength));
  s.entryFlags |= kEntryHasName;
  if (!NextLine(s)) return;
  const int64_t residuesStart = s.lineOffset;
  if (!SkipToFromCurrent(s, [&] { return LastIs(s, "12"); })) {
    MarkUnterminated(s, residuesStart);
    return;
  }
  const int32_t index = int32_t(std::strcspn(s.line, "12"));
  SetResidues(s, residuesStart, s.lineOffset + s.prefixLength + index);
  ResumeAfterCurrent(s);
}

void ScanStrider(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  const int64_t headerStart = s.resumeOffset;
  static const char kNameKey[] = "; DNA sequence ";
  if (SkipTo(s, [&] { return BeginsWith(s, kNameKey); })) {
    s.cursor = int32_t(sizeof kNameKey - 1);
    SetName(s, TakeToken(s, kNameTokenLimit));
  } else {
    s.file->Seek(s.resumeOffset);
    if (!NextLine(s)) {
      s.resumeOffset = end;
      return;
    }
  }
  bool more = true;
  while (more && (FirstIs(s, ';') || s.lineLength == 0)) more = NextLine(s);
  if (!more) {
    SetHeader(s, headerStart, end);
    s.resumeOffset = end;
    return;
  }
  SetHeader(s, headerStart, s.lineOffset);
  const int64_t residuesStart = s.lineOffset;
  FinishAtEndMarker(s, residuesStart);
}

void ScanGCG(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  const int64_t headerStart = s.resumeOffset;
  s.resumeOffset = end;
  if (!SkipTo(s, [&] { return EndsWith(s, ".."); })) return;
  if (!NextLine(s)) return;
  SetHeader(s, headerStart, s.lineOffset);
  const int64_t residuesStart = s.lineOffset;
  PassResiduesToEnd(s, residuesStart);
  SetResidues(s, residuesStart, end);
}

void ScanFitch(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  const int64_t headerStart = s.resumeOffset;
  s.resumeOffset = end;
  if (!NextLine(s)) return;
  SetName(s, TakeToken(s, kNameTokenLimit));
  if (!NextLine(s)) return;
  SetHeader(s, headerStart, s.lineOffset);
  const int64_t residuesStart = s.lineOffset;
  bool more = true;
  while (more && s.prefixLength > 0 && s.prefix[0] == ' ') more = NextLine(s);
  SetResidues(s, residuesStart, HereOrEnd(s, more));
  s.resumeOffset = HereOrEnd(s, more);
}

void ScanTagged(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  if (s.resumeOffset >= end) return;
  s.resumeOffset = end;
  if (!SkipTo(s, [&] { return FirstIs(s, '$'); })) return;
  s.name.assign(s.line + 1, size_t(s.lineLength - 1));
  s.entryFlags |= kEntryHasName;
  if (!NextLine(s)) return;
  if (FirstIs(s, '%')) {
    s.firstNumber = StringToNum(std::string_view(s.line + 1, size_t(s.lineLength - 1)));
    s.entryFlags |= kEntryHasFirstNumber;
    if (!NextLine(s)) return;
  }
  if (FirstIs(s, '#')) {
    s.circular = std::strcmp(s.line + 1, "C") == 0 ? 1 : 0;
    s.entryFlags |= kEntryHasCircular;
    if (!NextLine(s)) return;
  }
  if (FirstIs(s, '@')) {
    // The writer puts R or D for nucleotides and P for peptides here, so the line also states
    // the entry's kind.
    const std::string_view rest(s.line + 1, size_t(s.lineLength - 1));
    s.nucleotideType = rest == "R" ? 1 : 0;
    s.entryFlags |= kEntryHasNucleotideType;
    if (rest == "P" || rest == "R" || rest == "D") {
      s.entryKind = rest == "P" ? 2 : 1;
      s.entryFlags |= kEntryHasKind;
    }
    if (!NextLine(s)) return;
  }
  const int64_t residuesStart = s.lineOffset;
  const bool ended = PassResidueLines(s, residuesStart, [](const uint8_t* text, int32_t length, int32_t) {
    return length > 0 && (text[0] == '!' || text[0] == '&');
  });
  NextLine(s);  // the line that ended them
  if (!ended) {
    MarkUnterminated(s, residuesStart);
    return;
  }
  SetResidues(s, residuesStart, s.lineOffset);
  s.resumeOffset = s.lineOffset;
  if (FirstIs(s, '!')) {
    bool more = NextLine(s);
    const int64_t commentStart = HereOrEnd(s, more);
    if (more && !(FirstIs(s, '!') || FirstIs(s, '&')))
      more = SkipTo(s, [&] { return FirstIs(s, '!') || FirstIs(s, '&'); });
    SetHeader(s, commentStart, HereOrEnd(s, more));
    s.resumeOffset = HereOrEnd(s, more);
    if (!more) s.entryFlags |= kEntryUnterminated;
  }
}

void ScanPlain(SequenceTextScanner& s) {
  const int64_t end = s.file->Size();
  if (s.resumeOffset != 0) return;
  PassResiduesToEnd(s, 0);
  SetResidues(s, 0, end);
  s.resumeOffset = end;
}

// The value of the first byte of the entry's residue range whose decision is not 0, or 0 when
// none decides. The range is read as raw bytes in large pieces: the blanks and line endings that
// reading it line by line would leave out decide nothing (their decision is 0), so the answer is
// the one the residue lines give, for the price of one quick pass.
uint8_t FirstDecidingByte(SequenceTextScanner& s, const std::array<uint8_t, 256>& decision) {
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPieceSize]);
  for (int64_t at = s.residuesStart; at < s.residuesEnd;) {
    const int64_t n = std::min<int64_t>(kPieceSize, s.residuesEnd - at);
    const int64_t got = s.file->ReadAt(at, buffer.get(), n);
    if (const uint8_t d = FirstDecision(decision, buffer.get(), int32_t(got)); d != 0) return d;
    if (got < n) break;
    at += n;
  }
  return 0;
}

void GuessEntryKind(SequenceTextScanner& s) {
  Require(MakeKindDecisions(s));
  // The scan's pass over the residues decided it already, or reading them does.
  const uint8_t kind = ResiduesPassedOver(s) ? s.passKind : FirstDecidingByte(s, s.kindDecisions);
  s.entryKind = kind == 2 ? 2 : 1;
  s.entryFlags |= kEntryHasKind;
}

void RequireFile(const SequenceTextScanner& s) { Require(s.file != nullptr); }

// A header too long for a comment: cut at the end of a line, with the note as its last line.
std::string CutComment(const std::string& text, const std::string& note) {
  // The text's own line ending ends the note too.
  std::string ending = "\r";
  const size_t first = text.find_first_of("\r\n");
  if (first != std::string::npos)
    ending = text.compare(first, 2, "\r\n") == 0 ? "\r\n" : text.substr(first, 1);
  const size_t noteSize = note.empty() ? 0 : note.size() + ending.size();
  const size_t room = size_t(kMaxEntryComment) - std::min<size_t>(noteSize + ending.size(), kMaxEntryComment);
  std::string kept = text.substr(0, room);
  if (kept.size() < text.size()) {
    // Cut after the last line ending that fits; a text with none is cut where it must be and
    // its last line ended.
    size_t last = kept.find_last_of("\r\n");
    if (last != std::string::npos) {
      if (text.compare(last, 2, "\r\n") == 0) ++last;  // a CR LF pair stays whole
      kept = text.substr(0, last + 1);
    } else {
      kept += ending;
    }
  }
  if (!note.empty()) kept += note + ending;
  return kept;
}

}  // namespace

// ---- The scanner ----------------------------------------------------------------------------------

SequenceTextScanner::SequenceTextScanner() = default;
SequenceTextScanner::~SequenceTextScanner() = default;

void OpenSequenceTextScanner(SequenceTextScanner& scanner, const FSSpec& fileSpec,
                             int32_t formatCode) {
  scanner.formatCode = formatCode;
  scanner.fileSpec = fileSpec;
  scanner.file.reset();
  scanner.entryKind = 0;
  scanner.searchStart = 0;
  scanner.resumeOffset = 0;
  scanner.residuesStart = scanner.residuesEnd = 0;
  scanner.headerStart = scanner.headerEnd = 0;
  scanner.name.clear();
  scanner.firstNumber = 1;
  scanner.nucleotideType = 0;
  scanner.circular = 0;
  scanner.entryFlags = 0;
  scanner.line[0] = 0;
  scanner.lineLength = 0;
  scanner.cursor = 0;
  scanner.lineOffset = 0;
  scanner.prefix[0] = 0;
  scanner.prefixLength = 0;
  std::filesystem::path path;
  OSErr err = PathFromSpec(fileSpec, path);
  if (err != noErr) ThrowCException(err, 0, NativeNameOf(fileSpec));
  int16_t openErr = noErr;
  scanner.file = CTextLineReader::Open(path.string(), openErr);
}

bool SequenceTextLooksBinary(SequenceTextScanner& s) {
  RequireFile(s);
  uint8_t head[kPieceSize];
  const int64_t n = s.file->ReadAt(0, head, sizeof head);
  return std::memchr(head, 0, size_t(n)) != nullptr;
}

int32_t DetectSequenceFormat(SequenceTextScanner& s) {
  if (s.file == nullptr) return kSeqFormatUnrecognised;
  // Text never holds NUL bytes: such a file is not read as lines of text at all.
  if (SequenceTextLooksBinary(s)) {
    s.formatCode = kSeqFormatUnrecognised;
    return kSeqFormatUnrecognised;
  }
  s.file->Seek(0);
  int genBank = 0, pir = 0, nbrf = 0, strider = 0, embl = 0, ig = 0, fitch = 0, tagged = 0;
  bool gcgFound = false, fastaFound = false;
  // The program's own tagged text opens with its '$' name line and a '%', '#' or '@' line. Its
  // comments hold whatever the sequences were read with (a FASTA title line, a GCG ".." line, a
  // whole GenBank header), so in such a file only the tagged layout decides: the other formats'
  // tests neither end the pass nor outrank it.
  int lineNumber = 0;
  bool ownTagged = false;
  PassedLine l;
  while (NextPassedLine(s, l)) {
    if (l.lineLength == 0) continue;
    ++lineNumber;
    if (lineNumber == 1) ownTagged = BeginsWith(l, "$");
    else if (lineNumber == 2 && ownTagged) ownTagged = FirstIs(l, '%') || FirstIs(l, '#') || FirstIs(l, '@');
    bool stop = false;
    // GenBank
    if (genBank == 0 && BeginsWith(l, "LOCUS")) genBank = 1;
    else if (genBank == 1 && BeginsWith(l, "ORIGIN")) genBank = 2;
    else if (genBank == 2 && BeginsWith(l, "//")) genBank = 3, stop = true;
    // PIR
    if (pir == 0 && BeginsWith(l, "ENTRY")) pir = 1;
    else if (pir == 1 && BeginsWith(l, "TITLE")) pir = 2;
    else if (pir == 2 && BeginsWith(l, "SEQUENCE")) pir = 3;
    else if (pir == 3 && BeginsWith(l, "//")) pir = 4, stop = true;
    // NBRF
    if (nbrf == 0 && l.lineLength >= 4 && l.line[0] == '>' && l.line[3] == ';') nbrf = 1;
    else if (nbrf == 1 && EndsWith(l, "*")) nbrf = 2, stop = true;
    // DNA Strider
    if (strider == 0 && BeginsWith(l, ";")) strider = 1;
    else if (strider == 1 && BeginsWith(l, "//")) strider = 2, stop = true;
    // EMBL
    if (embl == 0 && BeginsWith(l, "ID   ")) embl = 1;
    else if (embl == 1 && BeginsWith(l, "SQ   ")) embl = 2;
    else if (embl == 2 && BeginsWith(l, "//")) embl = 3, stop = true;
    // GCG: the first line ending with ".." decides whether the pass can stop here.
    if (!gcgFound && EndsWith(l, "..")) {
      gcgFound = true;
      stop = Contains(l, "Check:");
    }
    // IG
    if (ig == 0 && BeginsWith(l, ";")) ig = 1;
    else if (ig == 1 && !BeginsWith(l, ";") && LastIs(l, "12")) ig = 2, stop = true;
    // Pearson / FASTA
    if (!fastaFound && l.line[0] == '>' && !(l.lineLength >= 4 && l.line[3] == ';')) fastaFound = true;
    // Fitch
    if (fitch == 0 && l.prefixLength == 0) fitch = 1;
    else if (fitch == 1 && l.prefixLength == 1 && l.prefix[0] == ' ') fitch = 2;
    // Tagged text
    if (tagged == 0 && BeginsWith(l, "$")) tagged = 1;
    else if (tagged == 1 && BeginsWith(l, "&")) tagged = 2, stop = true;
    if (ownTagged) stop = tagged == 2;
    if (stop) break;
  }
  s.file->Seek(0);
  int32_t code = kSeqFormatUnrecognised;
  if (ownTagged && tagged == 2) code = kSeqFormatTagged;
  else if (genBank == 3) code = kSeqFormatGenBank;
  else if (pir == 4) code = kSeqFormatPIR;
  else if (nbrf == 2) code = kSeqFormatNBRF;
  else if (strider == 2) code = kSeqFormatStrider;
  else if (embl == 3) code = kSeqFormatEMBL;
  else if (gcgFound) code = kSeqFormatGCG;
  // A keyed entry whose header and residue keywords were both seen but whose "//" never came: the
  // file was cut short. It is still of that format (its scanner reads what is there and the
  // import says that the entry ends early); the looser tests below would otherwise take it for
  // Fitch (GenBank's indented header lines) or for nothing at all.
  else if (genBank == 2) code = kSeqFormatGenBank;
  else if (pir == 3) code = kSeqFormatPIR;
  else if (embl == 2) code = kSeqFormatEMBL;
  else if (ig == 2) code = kSeqFormatIG;
  else if (fastaFound) code = kSeqFormatFASTA;
  else if (fitch == 2) code = kSeqFormatFitch;
  else if (tagged == 2) code = kSeqFormatTagged;
  s.formatCode = code;
  return code;
}

bool ScanNextSequenceEntry(SequenceTextScanner& s, int32_t& kind) {
  kind = 0;
  if (s.file == nullptr || s.formatCode < kSeqFormatTagged || s.formatCode > kSeqFormatPlain)
    return false;
  s.entryFlags = 0;
  s.entryKind = 0;
  s.name.clear();
  s.firstNumber = 1;
  s.nucleotideType = 0;
  s.circular = 0;
  s.residuesStart = s.residuesEnd = 0;
  s.headerStart = s.headerEnd = 0;
  s.passStart = s.passEnd = -1;
  s.passKind = s.passType = 0;
  s.searchStart = s.resumeOffset;
  s.file->Seek(s.resumeOffset);
  switch (s.formatCode) {
    case kSeqFormatGenBank: ScanKeyedEntry(s, "LOCUS", "ORIGIN", true); break;
    case kSeqFormatEMBL: ScanKeyedEntry(s, "ID   ", "SQ   ", false); break;
    case kSeqFormatPIR: ScanPIR(s); break;
    case kSeqFormatNBRF: ScanNBRF(s); break;
    case kSeqFormatFASTA: ScanFASTA(s); break;
    case kSeqFormatIG: ScanIG(s); break;
    case kSeqFormatStrider: ScanStrider(s); break;
    case kSeqFormatGCG: ScanGCG(s); break;
    case kSeqFormatFitch: ScanFitch(s); break;
    case kSeqFormatTagged: ScanTagged(s); break;
    case kSeqFormatPlain: ScanPlain(s); break;
    default: break;
  }
  const uint16_t found = s.entryFlags & ~kEntryUnterminated;
  if (found == 0) return false;
  if ((s.entryFlags & kEntryHasResidues) != 0) {
    if ((s.entryFlags & kEntryHasKind) == 0) GuessEntryKind(s);
    kind = s.entryKind;
  }
  return true;
}

bool GetEntryName(SequenceTextScanner& s, Str255& name) {
  RequireFile(s);
  name = s.name;
  return (s.entryFlags & kEntryHasName) != 0;
}

bool GetEntryComment(SequenceTextScanner& s, Handle comment) {
  RequireFile(s);
  const bool has = (s.entryFlags & kEntryHasComment) != 0;
  if (has && comment != nullptr) {
    const int64_t whole = s.headerEnd - s.headerStart;
    const int64_t n = std::min<int64_t>(whole, kMaxEntryComment);
    std::string text(size_t(n), '\0');
    if (s.file->ReadAt(s.headerStart, text.data(), n) != n) ThrowCException(eofErr);
    if (whole > n) text = CutComment(text, GetIndString(kSequenceFileMessages, kCommentNotKeptItem));
    SetHandleSize(comment, text.size());
    if (!text.empty()) std::memcpy(*comment, text.data(), text.size());
  }
  return has;
}

bool GetEntryFirstNumber(SequenceTextScanner& s, int32_t& number) {
  RequireFile(s);
  number = s.firstNumber;
  return (s.entryFlags & kEntryHasFirstNumber) != 0;
}

bool GetEntryNucleotideType(SequenceTextScanner& s, int16_t& type) {
  RequireFile(s);
  if ((s.entryFlags & kEntryHasNucleotideType) == 0 && (s.entryFlags & kEntryHasResidues) != 0) {
    // The first 'U' or 'T' (upper case only) decides: as the scan's pass over the residues found
    // it, or as reading them finds it.
    std::array<uint8_t, 256> decision{};
    decision['U'] = 2;
    decision['T'] = 1;
    if (const uint8_t d = ResiduesPassedOver(s) ? s.passType : FirstDecidingByte(s, decision); d != 0) {
      s.nucleotideType = d == 2 ? 1 : 0;
      s.entryFlags |= kEntryHasNucleotideType;
    }
  }
  type = s.nucleotideType;
  return (s.entryFlags & kEntryHasNucleotideType) != 0;
}

bool GetEntryCircular(SequenceTextScanner& s, uint8_t& circular) {
  RequireFile(s);
  circular = s.circular;
  return (s.entryFlags & kEntryHasCircular) != 0;
}

bool GetEntryResidues(SequenceTextScanner& s, Handle residues) {
  RequireFile(s);
  const bool has = (s.entryFlags & kEntryHasResidues) != 0;
  if (has && residues != nullptr) {
    const int64_t n = s.residuesEnd - s.residuesStart;
    SetHandleSize(residues, size_t(n));
    if (s.file->ReadAt(s.residuesStart, *residues, n) != n) ThrowCException(eofErr);
  }
  return has;
}

bool ReadEntryResiduePieces(SequenceTextScanner& s,
                            const std::function<void(const uint8_t*, int32_t)>& piece) {
  RequireFile(s);
  if ((s.entryFlags & kEntryHasResidues) == 0) return false;
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kPieceSize]);
  for (int64_t at = s.residuesStart; at < s.residuesEnd;) {
    const int64_t n = std::min<int64_t>(kPieceSize, s.residuesEnd - at);
    if (s.file->ReadAt(at, buffer.get(), n) != n) ThrowCException(eofErr);
    piece(buffer.get(), int32_t(n));
    at += n;
  }
  return true;
}

void CloseSequenceTextScanner(SequenceTextScanner& s) { s.file.reset(); }

bool ResiduesPassedOver(const SequenceTextScanner& s) {
  return (s.entryFlags & kEntryHasResidues) != 0 && s.passStart >= 0 && s.passStart == s.residuesStart &&
         s.passEnd == s.residuesEnd;
}

int32_t KindDecidedSoFar(const SequenceTextScanner& s) {
  return (s.entryFlags & kEntryHasKind) != 0 ? s.entryKind : s.passKind;
}

int16_t NucleotideTypeDecidedSoFar(const SequenceTextScanner& s) {
  if ((s.entryFlags & kEntryHasNucleotideType) != 0) return s.nucleotideType;
  return s.passType == 0 ? int16_t(-1) : s.passType == 2 ? int16_t(1) : int16_t(0);
}

int32_t ClassifySequenceFile(OSType fileType, const FSSpec& fileSpec) {
  if (fileType == 0) {
    if (fileSpec.name.find(".wlc") != std::string::npos) fileType = 'WLMc';
    else if (fileSpec.name.find(".wls") != std::string::npos) fileType = 'WLMs';
  }
  if (fileType == 'WLMc' || fileType == 'WLMs') return kSeqFormatConstruct;
  if (fileType != 'TEXT') return kSeqFormatNone;
  SequenceTextScanner scanner;
  try {
    OpenSequenceTextScanner(scanner, fileSpec, kSeqFormatNone);
  } catch (const CException_AC&) {
    return kSeqFormatUnrecognised;
  }
  if (scanner.file == nullptr) return kSeqFormatUnrecognised;
  const int32_t code = DetectSequenceFormat(scanner);
  CloseSequenceTextScanner(scanner);
  return code;
}

// ---- Recognising a file by its start ---------------------------------------------------------------

namespace {

// One line of a file's start: its leading blanks apart, trailing blanks dropped.
struct StartLine {
  std::string_view text;
  size_t indent = 0;
};

// The lines of the start, blank ones left out; the last is dropped when the start was cut inside it.
std::vector<StartLine> StartLines(std::string_view start, bool cut) {
  std::vector<StartLine> lines;
  size_t at = 0;
  while (at < start.size()) {
    const size_t end = start.find_first_of("\r\n", at);
    if (end == std::string_view::npos && cut) break;
    std::string_view line = start.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? start.size() : end + 1;
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    const size_t last = line.find_last_not_of(" \t");
    lines.push_back(StartLine{line.substr(first, last + 1 - first), first});
  }
  return lines;
}

bool StartsWithText(std::string_view line, std::string_view text) { return line.substr(0, text.size()) == text; }

// A line of residues as sequence files lay them out: letters, gaps, stops, numbers and blanks,
// with a run of at least ten letters, or letters in groups of one length (the last one may be
// shorter), not the words of a sentence.
bool IsResidueLine(std::string_view line) {
  std::vector<size_t> runs;
  size_t run = 0;
  for (const char c : line) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != ' ' && c != '\t' && c != '-' && c != '.' && c != '*' && c != '~')
      return false;
    if (letter) ++run;
    if (!letter && run > 0) runs.push_back(run), run = 0;
  }
  if (run > 0) runs.push_back(run);
  if (runs.empty()) return false;
  constexpr size_t kResidueRun = 10, kGroupsSeen = 3;
  if (*std::max_element(runs.begin(), runs.end()) >= kResidueRun) return true;
  if (runs.size() == 1) return true;  // a short sequence alone on its line
  const bool grouped = std::all_of(runs.begin(), runs.end() - 1, [&](size_t n) { return n == runs[0]; }) &&
                       runs.back() <= runs[0];
  return grouped && runs.size() >= kGroupsSeen;
}

}  // namespace

bool SequenceTextStartRecognised(const uint8_t* bytes, size_t count) {
  std::string_view start(reinterpret_cast<const char*>(bytes), count);
  // No text holds NUL bytes.
  if (start.find('\0') != std::string_view::npos) return false;
  if (StartsWithText(start, "\xEF\xBB\xBF")) start.remove_prefix(3);
  const std::vector<StartLine> lines = StartLines(start, count >= kRecognisedStartBytes);
  if (lines.empty()) return false;
  const std::string_view first = lines[0].text;
  for (const char* opening : {"LOCUS", "ID   ", "ENTRY", "\\\\\\", ">", ";", "$", "!!NA_SEQUENCE", "!!AA_SEQUENCE"})
    if (lines[0].indent == 0 && StartsWithText(first, opening)) return true;
  for (const StartLine& line : lines)
    if (line.text.size() >= 2 && line.text.substr(line.text.size() - 2) == ".." &&
        line.text.find("Check:") != std::string_view::npos)
      return true;
  // Fitch: a name, then indented residues.
  if (lines[0].indent == 0 && lines.size() >= 2 && lines[1].indent > 0 && IsResidueLine(lines[1].text)) return true;
  // Plain residues: the first lines all hold residues.
  constexpr size_t kPlainLinesLooked = 5;
  for (size_t i = 0; i < std::min(lines.size(), kPlainLinesLooked); ++i)
    if (!IsResidueLine(lines[i].text)) return false;
  return true;
}

bool SequenceFileStartRecognised(const std::string& nativePath) {
  const int fd = ::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::array<uint8_t, kRecognisedStartBytes> start{};
  ssize_t n = 0;
  do {
    n = ::read(fd, start.data(), start.size());
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  return n > 0 && SequenceTextStartRecognised(start.data(), size_t(n));
}
