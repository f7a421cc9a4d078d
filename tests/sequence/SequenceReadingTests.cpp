// The trees that reading text sequence files gives, set against those the earlier line-by-line
// reader gave for the same files (tests/data/sequence/reading-trees.tsv): files of every format
// made from a fixed seed, with entries longer than the reader's blocks, long lines, every line
// ending, mixed kinds, RNA and peptide letters decided late, files cut short, each read in every
// format into a nucleotide and a peptide tree, and the test files of tests/data/sequence the same
// way. Every field of every sequence is compared (name, stored residues, comment, first number,
// nucleotide type, shape, unique id), and so are the failures and the last message shown.
//
// QUILLON_RECORD_READING_TREES=<file> writes the table instead of comparing (done once with the
// earlier reader).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/files/Files.h"
#include "platform/resources/Alerts.h"
#include "sequence/InterchangeFormats.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "tests/sequence/SequenceFileTestSupport.h"
#include "tests/app/TestCommentCodec.h"
#include "tests/support/TestSupport.h"

using namespace quillon::test;

namespace {

// Text made from raw 32-bit outputs of the generator, which the standard fixes for every
// implementation (its distributions it does not).
class Maker {
 public:
  explicit Maker(uint32_t seed) : fRandom(seed) {}
  uint32_t Below(uint32_t n) { return n == 0 ? 0 : uint32_t(fRandom() % n); }
  bool OneIn(uint32_t n) { return Below(n) == 0; }
  std::string Letters(const std::string& alphabet, size_t count) {
    std::string out(count, ' ');
    for (char& c : out) c = alphabet[Below(uint32_t(alphabet.size()))];
    return out;
  }
  // Residues in lines of width letters, optionally in groups of ten with position numbers in
  // front ("        1 acgtacgtac acgt...", as GenBank writes them).
  std::string Lines(const std::string& residues, size_t width, bool numbered, bool grouped) {
    std::string out;
    for (size_t at = 0; at < residues.size(); at += width) {
      if (numbered) {
        char number[24];
        std::snprintf(number, sizeof number, "%9zu ", at + 1);
        out += number;
      }
      const std::string line = residues.substr(at, width);
      for (size_t g = 0; g < line.size(); g += 10) {
        if (grouped && g > 0) out += ' ';
        out += line.substr(g, grouped ? 10 : std::string::npos);
        if (!grouped) break;
      }
      out += '\n';
    }
    return out;
  }

 private:
  std::mt19937 fRandom;
};

const std::string kDNA = "ACGT", kLowerDNA = "acgt", kRNA = "ACGU", kPeptide = "ACDEFGHIKLMNPQRSTVWY",
                  kAmbiguous = "ACGTNRYacgtn-.*";

// Residues of one of the kinds, sometimes with a late letter that decides another kind or type.
std::string Residues(Maker& m, size_t count) {
  switch (m.Below(7)) {
    case 0: return m.Letters(kDNA, count);
    case 1: return m.Letters(kLowerDNA, count);
    case 2: return m.Letters(kRNA, count);
    case 3: return m.Letters(kPeptide, count);
    case 4: return m.Letters(kAmbiguous, count);
    case 5: return m.Letters("acgu", count) + m.Letters("U", 1) + m.Letters(kLowerDNA, 40);  // RNA decided late
    default: return m.Letters("ACGacg", count) + "E" + m.Letters(kPeptide, 30);  // peptide decided late
  }
}

std::string Entry(Maker& m, int32_t format, const std::string& name, size_t count) {
  const std::string residues = Residues(m, count);
  const size_t width = m.OneIn(8) ? 300 + m.Below(4000) : 60;  // some lines longer than 255 bytes
  switch (format) {
    case kSeqFormatGenBank:
      return "LOCUS       " + name + "  " + std::to_string(residues.size()) + " bp    DNA     " +
             (m.OneIn(2) ? "circular" : "linear") + "   BCT 01-JAN-2000\nDEFINITION  " + name +
             " test.\nFEATURES             Location/Qualifiers\n     source          1..10\n" +
             std::string(m.OneIn(6) ? 40000 : 0, 'F') + "\nORIGIN\n" + m.Lines(residues, width, true, true) + "//\n";
    case kSeqFormatEMBL:
      return "ID   " + name + "; SV 1; " + (m.OneIn(2) ? "circular" : "linear") + "; DNA; STD; PRO; " +
             std::to_string(residues.size()) + " BP.\nXX\nDE   " + name + "\nXX\nSQ   Sequence " +
             std::to_string(residues.size()) + " BP;\n" + m.Lines(residues, width, false, true) + "//\n";
    case kSeqFormatPIR:
      return "ENTRY           " + name + "\nTITLE  " + name + " protein\nSEQUENCE\n                5        10\n" +
             m.Lines(residues, width, true, true) + "///\n";
    case kSeqFormatNBRF:
      return std::string(">") + (m.OneIn(2) ? "P1" : (m.OneIn(2) ? "DL" : "DC")) + ";" + name + "\n" + name +
             " title\n" + m.Lines(residues, width, false, false) + "*\n" + (m.OneIn(2) ? "C;Comment: after\n" : "");
    case kSeqFormatFASTA:
      return ">" + name + " description\n" + (m.OneIn(4) ? ";comment line\n" : "") + m.Lines(residues, width, false, false);
    case kSeqFormatIG:
      return ";comment of " + name + "\n" + name + "\n" + m.Lines(residues, width, false, false) + "1\n";
    case kSeqFormatStrider:
      return "; ### from DNA Strider\n; DNA sequence  " + name + "  " + std::to_string(residues.size()) +
             " b.p.\n;\n" + m.Lines(residues, width, false, false) + "//\n";
    case kSeqFormatGCG:
      return "header of " + name + "\n " + name + "  Length: " + std::to_string(residues.size()) +
             "  Check: 1234  ..\n\n" + m.Lines(residues, 50, true, true);
    case kSeqFormatFitch:
      return name + "  " + std::to_string(residues.size()) + "\n" + m.Lines(" " + residues, width, false, false);
    case kSeqFormatTagged:
      return "$" + name + "\n%" + std::to_string(1 + m.Below(100)) + "\n#" + (m.OneIn(2) ? "C" : "L") + "\n@" +
             (m.OneIn(3) ? "R" : "D") + "\n" + m.Lines(residues, width, false, false) + "!\ncomment of " + name + "\n&\n";
    default:
      return m.Lines(residues, width, false, false);
  }
}

struct MadeFile {
  std::string name;
  std::string bytes;
};

// The generated files: for every format, a few files of one to four entries (some over several
// hundred kilobytes), with LF, CR or CR LF line ends, some cut short.
std::vector<MadeFile> MakeFiles() {
  std::vector<MadeFile> files;
  Maker m(20240607);
  const int32_t formats[] = {kSeqFormatGenBank, kSeqFormatEMBL, kSeqFormatPIR,   kSeqFormatNBRF,
                             kSeqFormatFASTA,   kSeqFormatIG,   kSeqFormatStrider, kSeqFormatGCG,
                             kSeqFormatFitch,   kSeqFormatTagged, kSeqFormatPlain};
  for (int32_t format : formats) {
    for (int variant = 0; variant < 4; ++variant) {
      std::string text;
      const uint32_t entries = format == kSeqFormatGCG || format == kSeqFormatPlain ? 1 : 1 + m.Below(4);
      for (uint32_t e = 0; e < entries; ++e) {
        const size_t count = variant == 0 ? 300000 + m.Below(400000) : m.OneIn(3) ? m.Below(80000) : m.Below(3000);
        text += Entry(m, format, "E" + std::to_string(format) + "_" + std::to_string(variant) + "_" + std::to_string(e), count);
      }
      const uint32_t ending = m.Below(3);
      if (ending > 0) {
        std::string converted;
        for (char c : text) converted += c == '\n' ? (ending == 1 ? std::string("\r") : std::string("\r\n")) : std::string(1, c);
        text.swap(converted);
      }
      if (variant == 3) text.resize(text.size() / 2 + m.Below(uint32_t(text.size() / 2)));  // cut short
      files.push_back({"made-" + std::to_string(format) + "-" + std::to_string(variant), text});
    }
  }
  return files;
}

std::string Hex(const std::string& bytes) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X",
                ResidueCRC32(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size())));
  return buffer;
}

class SequenceReading : public SequenceFileTest {
 protected:
  // One line per sequence read, or the failure: what is compared.
  std::string Describe(const std::filesystem::path& path, int32_t format, int16_t kind) {
    std::ostringstream out;
    TSequenceTree tree(kind, &Host());
    const int32_t idsBefore = Host().lastUniqueID;
    ClearLastAlert();
    try {
      tree.ReadTextFile(SpecFromPath(path), format);
      out << "read " << tree.GetCount();
    } catch (const CException_AC& e) {
      out << "failed " << e.GetError() << " with " << tree.GetCount();
    }
    out << "; alert " << GetLastAlert().id << " " << Hex(GetLastAlert().text);
    for (int32_t i = 1; i <= tree.GetCount(); ++i) {
      TSequence* s = tree.SequenceAt(i);
      const int32_t n = s->GetLength(0);
      std::string residues(size_t(n), '\0');
      if (n > 0) s->GetResidues(residues.data(), n, 0, 0);
      const std::string comment = CommentTextOf(*s->GetInfo());
      out << " | " << s->GetName() << " " << n << " " << Hex(residues) << " c" << comment.size() << " " << Hex(comment)
          << " #" << s->GetFirstNumber() << " id" << s->GetUniqueID() - idsBefore;
      if (auto* nucleotide = dynamic_cast<TNucleotideSequence*>(s))
        out << " t" << nucleotide->GetNucleicType() << (nucleotide->IsCircular() ? " circular" : " linear");
    }
    return out.str();
  }

  // Every file read in every format into both kinds of tree: key → description.
  std::map<std::string, std::string> DescribeAll() {
    std::vector<std::pair<std::string, std::filesystem::path>> paths;
    for (const MadeFile& f : MakeFiles()) paths.emplace_back(f.name, Write(f.name, f.bytes));
    for (const auto& entry : std::filesystem::directory_iterator(DataPath("sequence"))) {
      const std::string name = entry.path().filename().string();
      if (name.find(".gz") != std::string::npos || name == "README.md" || name == "expected.tsv" ||
          name == "reading-trees.tsv")
        continue;
      paths.emplace_back(name, entry.path());
    }
    std::map<std::string, std::string> described;
    for (const auto& [name, path] : paths) {
      described[name + " detected"] = std::to_string(ClassifySequenceFile('TEXT', SpecFromPath(path)));
      for (int32_t format = kSeqFormatTagged; format <= kSeqFormatPlain; ++format)
        for (int16_t kind : {kSequenceKindNucleotide, kSequenceKindPeptide})
          described[name + " as " + std::to_string(format) + " kind " + std::to_string(kind)] = Describe(path, format, kind);
    }
    return described;
  }
};

TEST_F(SequenceReading, EveryFormatGivesTheTreesOfTheLineByLineReader) {
  const std::map<std::string, std::string> described = DescribeAll();
  const std::filesystem::path table = DataPath("sequence/reading-trees.tsv");
  if (const char* record = std::getenv("QUILLON_RECORD_READING_TREES"); record != nullptr && *record != 0) {
    std::ofstream out(record, std::ios::binary);
    for (const auto& [key, value] : described) out << key << '\t' << value << '\n';
    GTEST_SKIP() << "recorded " << described.size() << " readings into " << record;
  }
  std::ifstream in(table, std::ios::binary);
  ASSERT_TRUE(in.good()) << table;
  std::map<std::string, std::string> expected;
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) expected[line.substr(0, tab)] = line.substr(tab + 1);
  }
  ASSERT_EQ(expected.size(), described.size());
  for (const auto& [key, value] : expected) {
    const auto found = described.find(key);
    ASSERT_NE(found, described.end()) << key;
    EXPECT_EQ(found->second, value) << key;
  }
}

}  // namespace
