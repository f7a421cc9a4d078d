#include "sequence/InterchangeFormats.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>
#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"
#include "sequence/ResidueTables.h"

namespace {

inline uint8_t UpperLetter(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 0x20) : c; }

// The CRC-32 tables for eight bytes at a time: table 0 is the byte-wise table, table k advances a
// byte's contribution by k more bytes.
const std::array<std::array<uint32_t, 256>, 8>& CRCTables() {
  static const std::array<std::array<uint32_t, 256>, 8> tables = [] {
    std::array<std::array<uint32_t, 256>, 8> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[0][i] = c;
    }
    for (size_t k = 1; k < 8; ++k)
      for (uint32_t i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
    return t;
  }();
  return tables;
}

const std::array<uint8_t, 256>& UpperTable() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int c = 0; c < 256; ++c) t[size_t(c)] = UpperLetter(uint8_t(c));
    return t;
  }();
  return table;
}

// Carries the CRC over the bytes, lower-case letters taken as upper case, eight bytes at a time.
uint32_t UpdateResidueCRC(uint32_t crc, const uint8_t* p, size_t n) {
  const auto& t = CRCTables();
  const auto& up = UpperTable();
  for (; n >= 8; n -= 8, p += 8) {
    const uint32_t one = crc ^ (uint32_t(up[p[0]]) | uint32_t(up[p[1]]) << 8 | uint32_t(up[p[2]]) << 16 |
                                uint32_t(up[p[3]]) << 24);
    const uint32_t two = uint32_t(up[p[4]]) | uint32_t(up[p[5]]) << 8 | uint32_t(up[p[6]]) << 16 |
                         uint32_t(up[p[7]]) << 24;
    crc = t[7][one & 0xFF] ^ t[6][(one >> 8) & 0xFF] ^ t[5][(one >> 16) & 0xFF] ^ t[4][one >> 24] ^
          t[3][two & 0xFF] ^ t[2][(two >> 8) & 0xFF] ^ t[1][(two >> 16) & 0xFF] ^ t[0][two >> 24];
  }
  for (; n > 0; --n, ++p) crc = t[0][(crc ^ up[*p]) & 0xFF] ^ (crc >> 8);
  return crc;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char buffer[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return std::string(buffer, size_t(std::clamp(n, 0, int(sizeof buffer) - 1)));
}

// Collects the text in a buffer and hands it to the stream in large pieces.
class CLineSink {
 public:
  explicit CLineSink(CStream_AC& stream) : fStream(stream), fBuffer(kChunk + kSlack) {}
  ~CLineSink() = default;
  void Append(const std::string& text) { Append(text.data(), text.size()); }
  void Append(const char* text, size_t n) {
    if (fUsed + n > fBuffer.size()) fBuffer.resize(fUsed + n + kSlack);
    std::memcpy(fBuffer.data() + fUsed, text, n);
    fUsed += n;
  }
  void Append(char c) {
    if (fUsed == fBuffer.size()) fBuffer.resize(fUsed + kSlack);
    fBuffer[fUsed++] = c;
  }
  void EndLine() {
    Append('\n');
    ++fLines;
    if (fUsed >= kChunk) Flush();
  }
  void Line(const std::string& text) {
    Append(text);
    EndLine();
  }
  void Flush() {
    if (fUsed != 0) fStream.WriteBytes(fBuffer.data(), int64_t(fUsed));
    fUsed = 0;
  }
  int32_t Lines() const { return fLines; }

 private:
  static constexpr size_t kChunk = 1 << 16;
  static constexpr size_t kSlack = 1024;
  CStream_AC& fStream;
  std::vector<char> fBuffer;
  size_t fUsed = 0;
  int32_t fLines = 0;
};

// The identifier (Mac OS Roman, as the program keeps its text) in ASCII, as the formats are: a letter
// without its accent (é as e), any other character outside ASCII as '_'. Other programs read a
// byte outside ASCII as text of some encoding, or refuse the file.
std::string AsciiIdentifier(std::string text) {
  for (char& c : text) {
    const uint8_t plain = MacRomanStripDiacritic(uint8_t(c));
    c = plain < 0x80 ? char(plain) : '_';
  }
  return text;
}

// Residues are read and written in pieces of about this many.
constexpr int32_t kResiduePiece = 1 << 16;

struct ResidueLayout {
  int32_t perLine;
  int32_t group;         // a blank before each group of this many residues (0 none)
  bool blankEach;        // a blank before every residue (PIR)
  int prefixWidth;       // the position number's columns (0: no number); -1: four blanks
  const char* closing;   // after the last residue
  // The column (1-based) at which the position of a line's last residue ends, right-aligned after
  // the residues (0: none). A short last line is padded to the width of a full one first, so the
  // numbers stand in one column.
  int endNumberColumn = 0;
  // The sequence ends at the first line that ends with '*' (NBRF): no other line may end with a
  // stop, so such a line breaks before its last residue.
  bool stopEndsSequence = false;
};

ResidueLayout LayoutOf(int16_t writer, int32_t count) {
  switch (writer) {
    case kWriterIG: return {50, 0, false, 0, "1"};
    case kWriterGenBank: return {50, 10, false, 8, "\n//"};
    case kWriterNBRF: return {50, 10, false, 0, "*\n", 0, true};
    case kWriterEMBL: return {60, 10, false, -1, "\n//", 80};
    case kWriterGCG: {
      int digits = 1;
      for (int32_t n = count; n >= 10; n /= 10) ++digits;
      return {50, 10, false, digits + 1, "\n"};
    }
    case kWriterStrider: return {50, 0, false, 0, "\n//"};
    case kWriterFitch: return {60, 3, false, 0, ""};
    case kWriterFASTA: return {50, 0, false, 0, ""};
    case kWriterPlain: return {50, 0, false, 0, "\n"};
    case kWriterPIR: return {30, 0, true, 7, "\n///"};
    default: RequireThrow();
  }
}

// The characters of a residue line of n residues, before any number at its end.
int32_t ResidueLineWidth(const ResidueLayout& layout, int32_t n) {
  const int32_t prefix = layout.prefixWidth > 0 ? layout.prefixWidth + 1 : layout.prefixWidth < 0 ? 4 : 0;
  const int32_t blanks = layout.blankEach ? n : layout.group > 0 ? (n + layout.group - 1) / layout.group : 0;
  return prefix + n + blanks;
}

// The decimal digits of a position (at least 0), written to end just before `end`: answers where
// they begin. A genome's residue lines number each line; formatting them through printf cost more
// than the residues.
char* PositionDigits(char* end, int32_t position) {
  uint32_t value = uint32_t(std::max(position, 0));
  do {
    *--end = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return end;
}

// The position of the line's last residue, right-aligned to end at the layout's column after blanks
// that fill a short line to the width of a full one. A number too wide for its columns still gets
// one blank before it, so that it never runs into the residues.
void AppendEndNumber(CLineSink& sink, const ResidueLayout& layout, int32_t residuesOnLine, int32_t position) {
  char number[16];
  const char* digits = PositionDigits(number + sizeof number, position);
  const int32_t width = int32_t(number + sizeof number - digits);
  const int32_t written = ResidueLineWidth(layout, residuesOnLine);
  const int32_t blanks = std::max<int32_t>(1, layout.endNumberColumn - written - width);
  for (int32_t i = 0; i < blanks; ++i) sink.Append(' ');
  sink.Append(digits, size_t(width));
}

// The position that opens a line, right-aligned in `width` columns (wider when it needs more),
// and a blank.
void AppendLineNumber(CLineSink& sink, int width, int32_t position) {
  char number[16];
  const char* digits = PositionDigits(number + sizeof number, position);
  const int32_t used = int32_t(number + sizeof number - digits);
  for (int32_t i = used; i < width; ++i) sink.Append(' ');
  sink.Append(digits, size_t(used));
  sink.Append(' ');
}

// Where a line of residues [first, last) of a layout whose sequence ends at a line ending with a
// stop must end instead, when it is not the last line and ends with a stop: before its last run of
// stops, or, for a line of stops alone, after the run (at the first residue past it that is no
// stop, or at the sequence's end). The residues at hand are those of the piece, from pieceStart
// to available; answers -1 when the line's end lies beyond them, before the sequence's end.
int32_t LineEndAvoidingStop(const uint8_t* piece, int32_t pieceStart, int32_t first, int32_t last, int32_t available,
                            int32_t count) {
  auto stopAt = [&](int32_t i) { return piece[i - pieceStart] == kTextStopSymbol; };
  if (last == count || !stopAt(last - 1)) return last;
  int32_t shorter = last - 1;
  while (shorter > first && stopAt(shorter - 1)) --shorter;
  if (shorter > first) return shorter;
  int32_t longer = last;
  while (longer < available && stopAt(longer)) ++longer;
  if (longer == count) return count;
  return longer < available ? longer + 1 : -1;
}

// The residue lines, read from the source in pieces of whole lines and laid out straight into
// the sink's buffer: the number (or the blanks) that opens a line, the residues of each group
// copied at once behind their blank, the closing after the last residue.
void WriteResidueLines(CLineSink& sink, int32_t count, const ResidueReader& read, const ResidueLayout& layout) {
  const int32_t linesPerPiece = std::max<int32_t>(1, kResiduePiece / layout.perLine);
  std::vector<uint8_t> piece(size_t(linesPerPiece) * size_t(layout.perLine));
  for (int32_t pieceStart = 0; pieceStart < count;) {
    const int32_t pieceCount = std::min<int32_t>(int32_t(piece.size()), count - pieceStart);
    read(pieceStart, pieceCount, piece.data());
    const int32_t pieceEnd = pieceStart + pieceCount;
    int32_t first = pieceStart;
    while (first < pieceEnd) {
      int32_t last = std::min(first + layout.perLine, count);
      if (layout.stopEndsSequence) {
        const int32_t end = LineEndAvoidingStop(piece.data(), pieceStart, first, last, pieceEnd, count);
        // A run of stops that goes on past the piece: the piece is read again from this line on
        // (it then holds the run, unless the run is longer than a piece, written as it comes).
        if (end < 0 && first > pieceStart) break;
        if (end > 0) last = end;
      }
      if (layout.prefixWidth > 0) {
        AppendLineNumber(sink, layout.prefixWidth, first + 1);
      } else if (layout.prefixWidth < 0) {
        sink.Append("    ", 4);
      }
      const uint8_t* residues = piece.data() + (first - pieceStart);
      if (layout.blankEach) {
        for (int32_t i = 0; i < last - first; ++i) {
          sink.Append(' ');
          sink.Append(char(residues[i]));
        }
      } else if (layout.group > 0) {
        for (int32_t i = 0; i < last - first; i += layout.group) {
          sink.Append(' ');
          sink.Append(reinterpret_cast<const char*>(residues + i), size_t(std::min(layout.group, last - first - i)));
        }
      } else {
        sink.Append(reinterpret_cast<const char*>(residues), size_t(last - first));
      }
      if (layout.endNumberColumn > 0) AppendEndNumber(sink, layout, last - first, last);
      if (last == count) sink.Append(layout.closing, std::strlen(layout.closing));
      sink.EndLine();
      first = last;
    }
    pieceStart = first;
  }
}

// What the header lines need of the residues, found in one pass over them.
struct ResidueSums {
  uint32_t crc = 0;
  int32_t gcg = 0;
  ResidueKindGuess kind = ResidueKindGuess::kOther;
};

ResidueSums SumResidues(int32_t count, const ResidueReader& read, bool gcg) {
  ResidueSums sums;
  uint32_t crc = 0xFFFFFFFFu;
  int64_t sum = 0;
  std::vector<uint8_t> piece(size_t(std::min(count, kResiduePiece)));
  for (int32_t start = 0; start < count;) {
    const int32_t n = std::min<int32_t>(int32_t(piece.size()), count - start);
    read(start, n, piece.data());
    if (start == 0) sums.kind = GuessResidueKind(piece.data(), n);
    crc = UpdateResidueCRC(crc, piece.data(), size_t(n));
    if (gcg) {
      for (int32_t i = 0; i < n; ++i) {
        sum += int64_t(UpperLetter(piece[size_t(i)])) * (((start + i) % 57) + 1);
        if (sum >= 1000000000) sum %= 10000;
      }
    }
    start += n;
  }
  if (count == 0) sums.kind = GuessResidueKind(nullptr, 0);
  sums.crc = ~crc;
  sums.gcg = int32_t(sum % 10000);
  return sums;
}

MoleculeKind KindOf(const MoleculeFacts& molecule, ResidueKindGuess guess) {
  if (molecule.kind != MoleculeKind::kGuess) return molecule.kind;
  switch (guess) {
    case ResidueKindGuess::kPeptide: return MoleculeKind::kProtein;
    case ResidueKindGuess::kRNA: return MoleculeKind::kRNA;
    default: return MoleculeKind::kDNA;
  }
}

std::string LeftAligned(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The LOCUS line in GenBank's columns (1-based): the name from 13 and the length right-aligned
// to 40, "bp" or "aa" at 42, the molecule at 48, the topology at 57, the division at 65, the
// date at 69. Names longer than 16 characters take the length's leading blanks; one that leaves
// no blank before the length pushes the rest of the line right, one blank after it, as GenBank
// lays out its own long names. The division is GenBank's for unannotated entries.
std::string LocusLine(const std::string& name, int32_t length, MoleculeKind kind, bool circular,
                      const std::string& date) {
  constexpr size_t kNameAndLengthColumns = 28;
  const std::string digits = std::to_string(length);
  std::string nameAndLength = name + ' ' + digits;
  if (nameAndLength.size() < kNameAndLengthColumns)
    nameAndLength = name + std::string(kNameAndLengthColumns - name.size() - digits.size(), ' ') + digits;
  const bool protein = kind == MoleculeKind::kProtein;
  const char* molecule = protein ? "" : kind == MoleculeKind::kRNA ? "RNA" : "DNA";
  return "LOCUS       " + nameAndLength + (protein ? " aa    " : " bp    ") + LeftAligned(molecule, 7) + ' ' +
         LeftAligned(circular ? "circular" : "linear", 8) + " UNA " + date;
}

// The ID line of the EMBL layout: accession (the name), sequence version, topology, molecule,
// data class, taxonomic division and length, separated by "; ". A ';' of the name would make
// one field two.
std::string IdLine(std::string name, int32_t length, MoleculeKind kind, bool circular) {
  std::replace(name.begin(), name.end(), ';', '_');
  const bool protein = kind == MoleculeKind::kProtein;
  const char* molecule = protein ? "protein" : kind == MoleculeKind::kRNA ? "unassigned RNA" : "unassigned DNA";
  return "ID   " + name + "; SV 1; " + (circular ? "circular" : "linear") + "; " + molecule + "; STD; UNC; " +
         std::to_string(length) + (protein ? " AA." : " BP.");
}

}  // namespace

int16_t InterchangeWriterForFormat(int32_t formatCode) {
  switch (formatCode) {
    case 3: return kWriterStrider;
    case 4: return kWriterEMBL;
    case 5: return kWriterFitch;
    case 6: return kWriterGCG;
    case 7: return kWriterGenBank;
    case 8: return kWriterIG;
    case 9: return kWriterNBRF;
    case 10: return kWriterFASTA;
    case 11: return kWriterPIR;
    case 12: return kWriterPlain;
    default: return 0;
  }
}

uint32_t ResidueCRC32(const uint8_t* residues, int32_t count) {
  return ~UpdateResidueCRC(0xFFFFFFFFu, residues, size_t(std::max(count, 0)));
}

int32_t GCGChecksum(const uint8_t* residues, int32_t count) {
  int64_t sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    sum += int64_t(UpperLetter(residues[i])) * ((i % 57) + 1);
    if (sum >= 1000000000) sum %= 10000;
  }
  return int32_t(sum % 10000);
}

ResidueKindGuess GuessResidueKind(const uint8_t* residues, int32_t count) {
  int32_t proteinOnly = 0, nucleic = 0, aminoSymbols = 0, foreign = 0, u = 0, t = 0;
  const int32_t n = std::min<int32_t>(count, 300);
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t c = UpperLetter(residues[i]);
    if (std::strchr("EFIPQZ", c) != nullptr && c != 0) {
      ++proteinOnly;
    } else if (c != 0 && std::strchr("ACGTU", c) != nullptr) {
      ++nucleic;
      if (c == 'U') ++u;
      if (c == 'T') ++t;
    } else if (c != 0 && std::strchr("ABCDEFGHIKLMNPQRSTVWXYZ*", c) != nullptr) {
      ++aminoSymbols;
    } else if (c >= 'A' && c <= 'Z') {
      ++foreign;
    }
  }
  if (foreign > 0 || proteinOnly + nucleic + aminoSymbols == 0) return ResidueKindGuess::kOther;
  if (proteinOnly > 0) return ResidueKindGuess::kPeptide;
  if (aminoSymbols > 0) return nucleic <= aminoSymbols ? ResidueKindGuess::kPeptide
                                                       : ResidueKindGuess::kNucleic;
  return u > t ? ResidueKindGuess::kRNA : ResidueKindGuess::kDNA;
}

std::string InterchangeIdentifierText(const std::string& identifier) {
  size_t start = 0;
  while (start < identifier.size() &&
         (uint8_t(identifier[start]) <= 0x20 || uint8_t(identifier[start]) >= 0x80))
    ++start;
  std::string text = identifier.substr(start, 128);
  if (text.find("checksum") == std::string::npos) return text;
  // The length this writer added: "bases", or " aa," after the number in a protein's FASTA header.
  size_t counted = text.find("bases");
  if (counted == std::string::npos) {
    for (size_t aa = text.find(" aa,"); aa != std::string::npos && counted == std::string::npos; aa = text.find(" aa,", aa + 1))
      if (aa > 0 && text[aa - 1] >= '0' && text[aa - 1] <= '9') counted = aa;
  }
  if (counted != std::string::npos && counted > 0) {
    const size_t comma = text.rfind(',', counted - 1);
    if (comma != std::string::npos) text.resize(comma);
  }
  return text;
}

std::string InterchangeWord(const std::string& identifierText) {
  size_t end = 0;
  while (end < identifierText.size() && end < 30 && uint8_t(identifierText[end]) > 0x20) ++end;
  return identifierText.substr(0, end);
}

std::string LocusDate(int64_t unixSeconds) {
  static const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  const std::time_t time = std::time_t(unixSeconds);
  std::tm day{};
  if (localtime_r(&time, &day) == nullptr) return "01-JAN-1970";
  return Format("%02d-%s-%04d", day.tm_mday, kMonths[std::clamp(day.tm_mon, 0, 11)], day.tm_year + 1900);
}

int32_t WriteInterchangeSequence(CStream_AC& stream, const uint8_t* residues, int32_t count,
                                 int16_t writer, const std::string& identifier, const MoleculeFacts& molecule) {
  Require(count >= 0 && (residues != nullptr || count == 0));
  return WriteInterchangeSequence(
      stream, count, [residues](int32_t start, int32_t n, uint8_t* out) { std::memcpy(out, residues + start, size_t(n)); },
      writer, identifier, molecule);
}

int32_t WriteInterchangeSequence(CStream_AC& stream, int32_t count, const ResidueReader& readStored, int16_t writer,
                                 const std::string& identifier, const MoleculeFacts& molecule) {
  Require(count >= 0);
  // The residues as other programs read them: the stop as '*'. The checksums are those of the
  // text written.
  const ResidueReader read = [&readStored](int32_t start, int32_t n, uint8_t* out) {
    readStored(start, n, out);
    StopsToText(out, size_t(n));
  };
  const ResidueLayout layout = LayoutOf(writer, count);
  const std::string id = AsciiIdentifier(InterchangeIdentifierText(identifier));
  const std::string word = InterchangeWord(id);
  const char* idc = id.c_str();
  const char* wordc = word.c_str();
  const int len = int(count);
  const ResidueSums sums = SumResidues(count, read, writer == kWriterGCG);
  const unsigned crc = sums.crc;
  const bool circular = molecule.shape == MoleculeShape::kCircular;
  const MoleculeKind kind = KindOf(molecule, sums.kind);
  CLineSink sink(stream);
  switch (writer) {
    case kWriterIG:
      sink.Line(Format(";%s, %d bases, %X checksum.", idc, len, crc));
      sink.Line(word);
      break;
    case kWriterGenBank:
      sink.Line(LocusLine(word, count, kind, circular, molecule.date.empty() ? LocusDate(std::time(nullptr)) : molecule.date));
      sink.Line(Format("DEFINITION  %s, %d bases, %X checksum.", idc, len, crc));
      sink.Line("ORIGIN      ");
      break;
    case kWriterNBRF:
      sink.Line(Format(sums.kind == ResidueKindGuess::kPeptide ? ">P1;%s"
                                                                                        : ">DL;%s",
                       wordc));
      sink.Line(Format("%s, %d bases, %X checksum.", idc, len, crc));
      break;
    case kWriterEMBL:
      sink.Line(IdLine(word, count, kind, circular));
      sink.Line(Format("DE   %s, %d bases, %X checksum.", idc, len, crc));
      sink.Line(Format("SQ             %d BP", len));
      break;
    case kWriterGCG:
      sink.Line(id);
      sink.Line(Format("    %s  Length: %d  (today)  Check: %d  ..", wordc, len,
                       int(sums.gcg)));
      break;
    case kWriterStrider:
      sink.Line("; ### from DNA Strider ;-)");
      sink.Line(Format("; DNA sequence  %s, %d bases, %X checksum.", idc, len, crc));
      sink.Line(";");
      break;
    case kWriterFitch:
      sink.Line(Format("%s, %d bases, %X checksum.", idc, len, crc));
      break;
    case kWriterFASTA:
      // A protein's length is counted in amino acids, as the LOCUS and ID lines count it.
      sink.Line(Format(kind == MoleculeKind::kProtein ? ">%s, %d aa, %X checksum." : ">%s, %d bases, %X checksum.",
                       idc, len, crc));
      break;
    case kWriterPlain:
      break;
    case kWriterPIR:
      sink.Line(Format("ENTRY           %s ", wordc));
      sink.Line(Format("TITLE           %s, %d bases, %X checksum.", idc, len, crc));
      sink.Line("SEQUENCE        ");
      sink.Line(Format("       %10d%10d%10d%10d%10d%10d", 5, 10, 15, 20, 25, 30));
      break;
    default:
      RequireThrow();
  }
  WriteResidueLines(sink, count, read, layout);
  sink.Flush();
  return sink.Lines();
}

void AppendToTextFile(const FSSpec& file, bool createWhenMissing,
                      const std::function<void(CStream_AC& stream, bool wasEmpty)>& write) {
  TFile target('TEXT', kApplicationSignature);
  FailFileError(target.Specify(file), PathOfSpec(file));
  const bool made = createWhenMissing && !target.Exists();
  if (made) FailFileError(target.CreateFile(), target);
  target.SetPermissions(fsRdWrPerm);
  // A file made for this write goes again when the write fails: nothing was written into it.
  auto removeMade = [&] {
    if (made) FSpDelete(file);
  };
  const OSErr opened = target.OpenFile();
  if (opened != noErr) {
    removeMade();
    FailFileError(opened, target);
  }
  int64_t length = -1;
  try {
    int64_t end = 0;
    FailFileError(target.GetDataLength(end), target);
    length = end;
    FailFileError(target.SetDataMark(length), target);
    FileStream stream(&target);
    write(stream, length == 0);
    stream.Flush();
  } catch (...) {
    if (length >= 0) target.SetDataLength(length);
    target.CloseFile();
    removeMade();
    throw;
  }
  FailFileError(target.CloseFile(), target);
}

void AppendSequenceToTextFile(const FSSpec& file, int32_t formatCode, const uint8_t* residues,
                              int32_t count, const Str255& name) {
  Require(count >= 0 && (residues != nullptr || count == 0));
  AppendSequenceToTextFile(
      file, formatCode, count, [residues](int32_t start, int32_t n, uint8_t* out) { std::memcpy(out, residues + start, size_t(n)); },
      name);
}

void AppendSequenceToTextFile(const FSSpec& file, int32_t formatCode, int32_t count, const ResidueReader& read,
                              const Str255& name, const MoleculeFacts& molecule) {
  const int16_t writer = InterchangeWriterForFormat(formatCode);
  Require(writer != 0);
  AppendToTextFile(file, true, [&](CStream_AC& stream, bool wasEmpty) {
    if (formatCode == 11 && wasEmpty) stream.WriteBytes("\\\\\\\n", 4);
    WriteInterchangeSequence(stream, count, read, writer, name, molecule);
  });
}
