#include "sequence/InterchangeFormats.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/FileStream.h"

namespace {

inline uint8_t UpperLetter(uint8_t c) { return (c >= 'a' && c <= 'z') ? uint8_t(c - 0x20) : c; }

const std::array<uint32_t, 256>& CRCTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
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
  explicit CLineSink(CStream_AC& stream) : fStream(stream) { fBuffer.reserve(kChunk + 256); }
  ~CLineSink() = default;
  void Append(const std::string& text) { fBuffer += text; }
  void Append(char c) { fBuffer.push_back(c); }
  void EndLine() {
    fBuffer.push_back('\n');
    ++fLines;
    if (fBuffer.size() >= kChunk) Flush();
  }
  void Line(const std::string& text) {
    Append(text);
    EndLine();
  }
  void Flush() {
    if (!fBuffer.empty()) fStream.WriteBytes(fBuffer.data(), int64_t(fBuffer.size()));
    fBuffer.clear();
  }
  int32_t Lines() const { return fLines; }

 private:
  static constexpr size_t kChunk = 1 << 16;
  CStream_AC& fStream;
  std::string fBuffer;
  int32_t fLines = 0;
};

struct ResidueLayout {
  int32_t perLine;
  int32_t group;         // a blank before each group of this many residues (0 none)
  bool blankEach;        // a blank before every residue (PIR)
  int prefixWidth;       // the position number's columns (0: no number); -1: four blanks
  const char* closing;   // after the last residue
};

ResidueLayout LayoutOf(int16_t writer, int32_t count) {
  switch (writer) {
    case kWriterIG: return {50, 0, false, 0, "1"};
    case kWriterGenBank: return {50, 10, false, 8, "\n//"};
    case kWriterNBRF: return {50, 10, false, 0, "*\n"};
    case kWriterEMBL: return {60, 10, false, -1, "\n//"};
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

void WriteResidueLines(CLineSink& sink, const uint8_t* residues, int32_t count,
                       const ResidueLayout& layout) {
  std::string line;
  for (int32_t first = 0; first < count; first += layout.perLine) {
    line.clear();
    if (layout.prefixWidth > 0) {
      line += Format("%*d ", layout.prefixWidth, int(first + 1));
    } else if (layout.prefixWidth < 0) {
      line += "    ";
    }
    const int32_t last = std::min(first + layout.perLine, count);
    for (int32_t i = first; i < last; ++i) {
      if (layout.blankEach || (layout.group > 0 && (i - first) % layout.group == 0)) line += ' ';
      line += char(residues[i]);
    }
    if (last == count) line += layout.closing;
    sink.Line(line);
  }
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
  const auto& table = CRCTable();
  uint32_t crc = 0xFFFFFFFFu;
  for (int32_t i = 0; i < count; ++i) crc = table[(crc ^ UpperLetter(residues[i])) & 0xFF] ^ (crc >> 8);
  return ~crc;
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
  const size_t bases = text.find("bases");
  if (text.find("checksum") != std::string::npos && bases != std::string::npos && bases > 0) {
    const size_t comma = text.rfind(',', bases - 1);
    if (comma != std::string::npos) text.resize(comma);
  }
  return text;
}

std::string InterchangeWord(const std::string& identifierText) {
  size_t end = 0;
  while (end < identifierText.size() && end < 30 && uint8_t(identifierText[end]) > 0x20) ++end;
  return identifierText.substr(0, end);
}

int32_t WriteInterchangeSequence(CStream_AC& stream, const uint8_t* residues, int32_t count,
                                 int16_t writer, const std::string& identifier) {
  Require(count >= 0 && (residues != nullptr || count == 0));
  const ResidueLayout layout = LayoutOf(writer, count);
  const std::string id = InterchangeIdentifierText(identifier);
  const std::string word = InterchangeWord(id);
  const char* idc = id.c_str();
  const char* wordc = word.c_str();
  const int len = int(count);
  const unsigned crc = ResidueCRC32(residues, count);
  CLineSink sink(stream);
  switch (writer) {
    case kWriterIG:
      sink.Line(Format(";%s, %d bases, %X checksum.", idc, len, crc));
      sink.Line(word);
      break;
    case kWriterGenBank:
      sink.Line(Format("LOCUS       %s       %d bp", wordc, len));
      sink.Line(Format("DEFINITION  %s, %d bases, %X checksum.", idc, len, crc));
      sink.Line("ORIGIN      ");
      break;
    case kWriterNBRF:
      sink.Line(Format(GuessResidueKind(residues, count) == ResidueKindGuess::kPeptide ? ">P1;%s"
                                                                                        : ">DL;%s",
                       wordc));
      sink.Line(Format("%s, %d bases, %X checksum.", idc, len, crc));
      break;
    case kWriterEMBL:
      sink.Line(Format("ID   %s", wordc));
      sink.Line(Format("DE   %s, %d bases, %X checksum.", idc, len, crc));
      sink.Line(Format("SQ             %d BP", len));
      break;
    case kWriterGCG:
      sink.Line(id);
      sink.Line(Format("    %s  Length: %d  (today)  Check: %d  ..", wordc, len,
                       int(GCGChecksum(residues, count))));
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
      sink.Line(Format(">%s, %d bases, %X checksum.", idc, len, crc));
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
  WriteResidueLines(sink, residues, count, layout);
  sink.Flush();
  return sink.Lines();
}

void AppendToTextFile(const FSSpec& file, bool createWhenMissing,
                      const std::function<void(CStream_AC& stream, bool wasEmpty)>& write) {
  TFile target('TEXT', kApplicationSignature);
  FailFileError(target.Specify(file), PathOfSpec(file));
  if (createWhenMissing && !target.Exists()) FailFileError(target.CreateFile(), target);
  target.SetPermissions(fsRdWrPerm);
  FailFileError(target.OpenFile(), target);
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
    throw;
  }
  FailFileError(target.CloseFile(), target);
}

void AppendSequenceToTextFile(const FSSpec& file, int32_t formatCode, const uint8_t* residues,
                              int32_t count, const Str255& name) {
  const int16_t writer = InterchangeWriterForFormat(formatCode);
  Require(writer != 0);
  AppendToTextFile(file, true, [&](CStream_AC& stream, bool wasEmpty) {
    if (formatCode == 11 && wasEmpty) stream.WriteBytes("\\\\\\\n", 4);
    WriteInterchangeSequence(stream, residues, count, writer, name);
  });
}
