// Text sequence files: format detection, the entry readers against values an independent reader
// gave for real files, bad and cut-short files, the interchange writers and their checksums, and
// re-import of what was written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/InterchangeFormats.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"
#include "tests/sequence/SequenceFileTestSupport.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace quillon::test;

namespace {

struct ExpectedEntry {
  std::string file;
  int32_t format = 0;
  int32_t entry = 0;
  std::string name;
  int16_t kind = 0;
  int32_t length = 0;
  std::string crc;
};

std::vector<ExpectedEntry> LoadExpected() {
  std::vector<ExpectedEntry> rows;
  std::ifstream in(DataPath("sequence/expected.tsv"));
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    ExpectedEntry e;
    std::string format, entry, kind, length;
    std::getline(fields, e.file, '\t');
    std::getline(fields, format, '\t');
    std::getline(fields, entry, '\t');
    std::getline(fields, e.name, '\t');
    std::getline(fields, kind, '\t');
    std::getline(fields, length, '\t');
    std::getline(fields, e.crc, '\t');
    e.format = std::stoi(format);
    e.entry = std::stoi(entry);
    e.kind = int16_t(std::stoi(kind));
    e.length = std::stoi(length);
    rows.push_back(e);
  }
  return rows;
}

class SequenceFiles : public SequenceFileTest {};

// ---- Detection ----------------------------------------------------------------------------------

TEST_F(SequenceFiles, DetectsTheFormatOfEveryCorpusFile) {
  std::map<std::string, int32_t> formats;
  for (const auto& e : LoadExpected()) formats[e.file] = e.format;
  ASSERT_GT(formats.size(), 30u);
  for (const auto& [file, format] : formats) {
    // The full PIR entry's sequence lacks its closing '*', which NBRF detection waits for.
    if (file == "emboss-cchu.pir") continue;
    if (file.size() > 3 && file.compare(file.size() - 3, 3, ".gz") == 0) continue;
    EXPECT_EQ(ClassifySequenceFile('TEXT', SpecFromPath(DataPath("sequence/" + file))), format)
        << file;
  }
}

TEST_F(SequenceFiles, DetectionFollowsTheFormatPriorities) {
  struct Case {
    const char* text;
    int32_t format;
  };
  const Case cases[] = {
      // GenBank wins even with '>' lines after its "//".
      {"LOCUS       A 4 bp\nORIGIN\n        1 acgt\n//\n>B\nACGT\n", kSeqFormatGenBank},
      // '>P1;' entries ending in '*' are NBRF, not FASTA.
      {">P1;X\ntitle\nACDEF*\n", kSeqFormatNBRF},
      {">X first\nACGT\n", kSeqFormatFASTA},
      // A ".." line makes GCG even without "Check:".
      {"some title\n  X  Length: 4 ..\n 1 ACGT\n", kSeqFormatGCG},
      {"x  Length: 4  Check: 12  ..\n1 ACGT\n>A\n", kSeqFormatGCG},
      // A '$' line without a later '&' line is not tagged text.
      {"$name\n%1\nACGT\n", kSeqFormatUnrecognised},
      {"$name\r%1\r#L\r@D\rACGT\r!\r&\r", kSeqFormatTagged},
      {"ID   X; SV 1\r\nSQ   Sequence 4 BP;\r\n     acgt\r\n//\r\n", kSeqFormatEMBL},
      {"ENTRY  X\nTITLE  t\nSEQUENCE\n 1 A C\n///\n", kSeqFormatPIR},
      {";comment\nNAME\nACGTACGT1\n", kSeqFormatIG},
      {"; ### from DNA Strider ;-)\n; DNA sequence  X, 4 bases\n;\nACGT\n//\n", kSeqFormatStrider},
      {"X, 6 bases\n ACG TAC\n", kSeqFormatFitch},
      // Keyed entries cut short before their "//" keep their format (GenBank's indented header
      // lines are not Fitch)...
      {"LOCUS       A 8 bp\nSOURCE      x\n  ORGANISM  y\nORIGIN\n        1 acgt", kSeqFormatGenBank},
      {"ID   X; SV 1\nSQ   Sequence 4 BP;\n     ac", kSeqFormatEMBL},
      {"ENTRY  X\nTITLE  t\nSEQUENCE\n 1 A C\n", kSeqFormatPIR},
      // ...but a GCG file keeps the GenBank header it was made from without being GenBank, and a
      // header alone is nothing.
      {"LOCUS       A\nORIGIN\n  A  Length: 4  Check: 12  ..\n 1 ACGT\n", kSeqFormatGCG},
      {"LOCUS       A\nDEFINITION x\n", kSeqFormatUnrecognised},
      {"", kSeqFormatUnrecognised},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClassifyText(c.text), c.format) << c.text;
  }
  // A binary file with NUL bytes and endless lines is unrecognised, not a crash.
  std::string binary(300000, '\0');
  for (size_t i = 0; i < binary.size(); ++i) binary[i] = char((i * 7919) & 0xFF);
  EXPECT_EQ(ClassifyText(binary), kSeqFormatUnrecognised);
}

// The import dialog's "Readable Files" look at each file's start only: every corpus file of a
// recognised format is taken by its start, other texts are not.
TEST_F(SequenceFiles, SequenceFilesAreRecognisedByTheirStart) {
  std::map<std::string, int32_t> formats;
  for (const auto& e : LoadExpected()) formats[e.file] = e.format;
  for (const auto& [file, format] : formats) {
    if (format == kSeqFormatUnrecognised || (file.size() > 3 && file.compare(file.size() - 3, 3, ".gz") == 0)) continue;
    EXPECT_TRUE(SequenceFileStartRecognised(DataPath("sequence/" + file).string())) << file;
  }
  auto recognised = [](const std::string& text) {
    return SequenceTextStartRecognised(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  };
  struct Case {
    std::string text;
    bool recognised;
  };
  const Case cases[] = {
      {"\n\nLOCUS       A 4 bp\n", true},  // blank lines before the entry
      {"\xEF\xBB\xBF>X\r\nACGT\r\n", true},
      {"\\\\\\\nENTRY           X\n", true},
      {"!!NA_SEQUENCE 1.0\nsome words of a title\n", true},
      {"a title\nof two lines\n  X  Length: 4  Check: 12  ..\n 1 ACGT\n", true},
      {"X, 6 bases\n   ACG TAC GGA TTA\n", true},                            // Fitch
      {"ACGTACGTACGTACGTACGT\nACGTACGTAC\nACG\n", true},                     // plain residues
      {"        1 acgtacgtac gtacgtacgt\n       21 acgt\n", true},          // numbered plain residues
      {"########################################\n# Program: needle\n# Rundate: today\n", false},
      {"Journal of Molecular Biology\n\nAbstract\nWe describe a plasmid that\n", false},
      {"Dear colleague,\nthe plasmid is on its way.\n", false},
      {"Results\n   of the run are below\n", false},                      // indented prose is no Fitch
      {"%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", false},
      {std::string(">X\nAC\0GT\n", 10), false},                              // NUL bytes: no text
      {"", false},
      {"\n \n\t\n", false},
  };
  for (const Case& c : cases) EXPECT_EQ(recognised(c.text), c.recognised) << c.text;
  // A start cut inside a line judges the whole lines before it.
  std::string longResidues = "ACGTACGTACGTACGTACGT\n" + std::string(kRecognisedStartBytes, 'A');
  EXPECT_TRUE(recognised(longResidues.substr(0, kRecognisedStartBytes)));
  EXPECT_FALSE(SequenceFileStartRecognised((Dir() / "missing.fasta").string()));
}

TEST_F(SequenceFiles, ClassifiesByFileTypeAndName) {
  FSSpec spec = SpecFromPath(Dir() / "drawing.wlc");
  EXPECT_EQ(ClassifySequenceFile(0, spec), kSeqFormatConstruct);
  EXPECT_EQ(ClassifySequenceFile(0, SpecFromPath(Dir() / "seq.wls")), kSeqFormatConstruct);
  EXPECT_EQ(ClassifySequenceFile('WLMs', SpecFromPath(Dir() / "x")), kSeqFormatConstruct);
  EXPECT_EQ(ClassifySequenceFile('PICT', SpecFromPath(Dir() / "x")), kSeqFormatNone);
  EXPECT_EQ(ClassifySequenceFile('TEXT', SpecFromPath(Dir() / "missing.txt")),
            kSeqFormatUnrecognised);
}

// ---- The readers against an independent reader ------------------------------------------------

TEST_F(SequenceFiles, ReadersGiveWhatTheIndependentReaderGave) {
  std::map<std::string, std::vector<ExpectedEntry>> byFile;
  for (const auto& e : LoadExpected()) byFile[e.file].push_back(e);
  for (const auto& [file, entries] : byFile) {
    if (file.size() > 3 && file.compare(file.size() - 3, 3, ".gz") == 0) continue;
    // This file's notes ("<note<") are not GCG: their letters read as residues.
    if (file == "emboss-dna.gcg") continue;
    SCOPED_TRACE(file);
    const int16_t kind = entries.front().kind;
    TSequenceTree tree(kind, &Host());
    try {
      tree.ReadTextFile(SpecFromPath(DataPath("sequence/" + file)), entries.front().format);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "failed: " << e.what();
      continue;
    }
    ASSERT_EQ(tree.GetCount(), int32_t(entries.size()));
    for (const auto& e : entries) {
      TSequence* s = tree.SequenceAt(e.entry);
      const std::string name = s->GetName();
      if (!e.name.empty()) {
        EXPECT_EQ(name, e.name) << "entry " << e.entry;
      }
      const std::string letters = Letters(s);
      EXPECT_EQ(int32_t(letters.size()), e.length) << "entry " << e.entry;
      EXPECT_EQ(Crc(letters), e.crc) << "entry " << e.entry;
      // The count of ambiguous residues is that of the residues read, not the 0 of a new sequence.
      int32_t ambiguous = 0;
      for (char c : letters) ambiguous += s->IsAmbiguous(uint8_t(c)) ? 1 : 0;
      EXPECT_EQ(s->GetAmbiguityCount(), ambiguous) << "entry " << e.entry;
    }
  }
}

TEST_F(SequenceFiles, ReadsAWholeBacterialGenome) {
  ExpectedEntry genome;
  for (const auto& e : LoadExpected())
    if (e.file == "cct-NC_000913.gbk.gz") genome = e;
  ASSERT_EQ(genome.format, kSeqFormatGenBank);
  const auto path = Dir() / "NC_000913.gbk";
  WriteFileBytes(path, Gunzip(DataPath("sequence/" + genome.file)));
  EXPECT_EQ(ClassifySequenceFile('TEXT', SpecFromPath(path)), kSeqFormatGenBank);
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  tree.ReadTextFile(SpecFromPath(path), kSeqFormatGenBank);
  ASSERT_EQ(tree.GetCount(), 1);
  TSequence* s = tree.SequenceAt(1);
  EXPECT_EQ(s->GetName(), genome.name);
  EXPECT_EQ(s->GetFirstNumber(), 1);
  const std::string letters = Letters(s);
  EXPECT_EQ(int32_t(letters.size()), genome.length);
  EXPECT_EQ(Crc(letters), genome.crc);
  // The header with its features is the comment, cut at the end of a line within 32767 bytes
  // and ended by a line saying that the rest was not kept.
  const std::string comment = CommentTextOf(*s->GetInfo());
  EXPECT_EQ(comment.substr(0, 5), "LOCUS");
  EXPECT_LE(comment.size(), size_t(kMaxEntryComment));
  const std::string note = GetIndString(kSequenceFileMessages, kCommentNotKeptItem);
  ASSERT_FALSE(note.empty());
  const size_t at = comment.rfind(note);
  ASSERT_NE(at, std::string::npos);
  ASSERT_GT(at, 0u);
  EXPECT_TRUE(comment[at - 1] == '\n' || comment[at - 1] == '\r');
}

// The comment of a GenBank file's first entry, as the scanner gives it.
std::string FirstEntryComment(const std::filesystem::path& path) {
  SequenceTextScanner s;
  OpenSequenceTextScanner(s, SpecFromPath(path), kSeqFormatGenBank);
  int32_t kind = 0;
  CHandleOwner handle(NewHandle(0));
  EXPECT_TRUE(ScanNextSequenceEntry(s, kind));
  EXPECT_TRUE(GetEntryComment(s, handle.Get()));
  CloseSequenceTextScanner(s);
  return HandleToString(handle.Get());
}

// A header longer than a comment holds is cut after a whole line, whatever ends the lines, and
// the comment says so in its last line.
TEST_F(SequenceFiles, LongHeadersAreCutAtALineEndWithANote) {
  const std::string note = GetIndString(kSequenceFileMessages, kCommentNotKeptItem);
  ASSERT_FALSE(note.empty());
  for (const std::string ending : {"\n", "\r\n", "\r"}) {
    SCOPED_TRACE(int(ending.size()) * 10 + ending[0]);
    std::string header = "LOCUS       LONG1   8 bp    DNA" + ending;
    for (int i = 0; header.size() < 40000; ++i)
      header += "FEATURES    note number " + std::to_string(i) + " of a long header" + ending;
    const std::string comment = FirstEntryComment(
        Write("long.gb", header + "ORIGIN" + ending + "        1 acgtacgt" + ending + "//" + ending));
    EXPECT_LE(comment.size(), size_t(kMaxEntryComment));
    EXPECT_GT(comment.size(), size_t(kMaxEntryComment) - 200);
    // The comment is whole lines of the header, then the note as a line of its own.
    const std::string tail = note + ending;
    ASSERT_GE(comment.size(), tail.size());
    EXPECT_EQ(comment.substr(comment.size() - tail.size()), tail);
    const std::string kept = comment.substr(0, comment.size() - tail.size());
    EXPECT_EQ(header.compare(0, kept.size(), kept), 0);
    EXPECT_EQ(kept.substr(kept.size() - ending.size()), ending);
  }
  // A header within the limit is the comment as it stands.
  EXPECT_EQ(FirstEntryComment(Write("short.gb", "LOCUS       S1\nDEFINITION  short.\nORIGIN\n        1 acgt\n//\n")),
            "LOCUS       S1\nDEFINITION  short.\nORIGIN\n");
}

// A cut that falls between the CR and the LF of a line ending keeps the pair whole: the comment
// never ends a line with a lone CR before the note.
TEST_F(SequenceFiles, ACutBetweenCRAndLFKeepsThePairWhole) {
  const std::string note = GetIndString(kSequenceFileMessages, kCommentNotKeptItem);
  ASSERT_FALSE(note.empty());
  // The room left for the header's own lines: the comment's limit less the note and two line
  // endings.
  const size_t room = size_t(kMaxEntryComment) - (note.size() + 4);
  std::string header = "LOCUS       PAIR1   8 bp    DNA\r\n";
  while (header.size() < room - 120) header += "FEATURES    note of a header cut inside a line ending\r\n";
  // A line whose CR is the last byte the room holds: its LF lies just beyond.
  header += "COMMENT     " + std::string(room - 1 - header.size() - 12, 'x') + "\r\n";
  ASSERT_EQ(header.compare(room - 1, 2, "\r\n"), 0);
  while (header.size() < 40000) header += "FEATURES    more of the header\r\n";
  const std::string comment = FirstEntryComment(
      Write("pair.gb", header + "ORIGIN\r\n        1 acgtacgt\r\n//\r\n"));
  const std::string tail = note + "\r\n";
  ASSERT_GE(comment.size(), tail.size());
  EXPECT_LE(comment.size(), size_t(kMaxEntryComment));
  EXPECT_EQ(comment.substr(comment.size() - tail.size()), tail);
  EXPECT_EQ(comment.substr(0, comment.size() - tail.size()), header.substr(0, room + 1));
}

// The name is the identifier alone: the ';' that follows it in the current EMBL layout is not
// part of it.
TEST_F(SequenceFiles, NamesNeverKeepTheSemicolon) {
  struct Case {
    const char* idLine;
    const char* name;
  };
  const Case cases[] = {
      {"ID   X56734; SV 1; linear; mRNA; STD; PLN; 1859 BP.", "X56734"},
      {"ID   HSHBB      standard; DNA; PRI; 1000 BP.", "HSHBB"},
      {"ID   CYC_HUMAN               Reviewed;         105 AA.", "CYC_HUMAN"},
      {"ID   AB12;", "AB12"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.idLine);
    const auto path = Write("id.embl", std::string(c.idLine) + "\nSQ   Sequence 4 BP;\n     acgt\n//\n");
    SequenceTextScanner s;
    OpenSequenceTextScanner(s, SpecFromPath(path), kSeqFormatEMBL);
    int32_t kind = 0;
    ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
    Str255 name;
    EXPECT_TRUE(GetEntryName(s, name));
    EXPECT_EQ(name, c.name);
    CloseSequenceTextScanner(s);
  }
}

// ---- Scanner details ------------------------------------------------------------------------------

TEST_F(SequenceFiles, ScannerGivesEntryFields) {
  const auto path = Write("nbrf.txt",
                          ">DC;first\nTITLE, more words\nACGUU ACGT\nAC*\n>P1;second\nPeptide\n"
                          "MKV*\nA note\nsecond note line\n");
  SequenceTextScanner s;
  OpenSequenceTextScanner(s, SpecFromPath(path), kSeqFormatNBRF);
  int32_t kind = 0;
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  EXPECT_EQ(kind, 1);
  Str255 name;
  EXPECT_TRUE(GetEntryName(s, name));
  EXPECT_EQ(name, "TITLE");  // a name token stops at a comma
  uint8_t circular = 0;
  EXPECT_TRUE(GetEntryCircular(s, circular));
  EXPECT_EQ(circular, 1);
  EXPECT_FALSE(GetEntryComment(s, nullptr));  // the next entry follows at once
  CHandleOwner residues(NewHandle(0));
  ASSERT_TRUE(GetEntryResidues(s, residues.Get()));
  // The '*' that ends an NBRF sequence is no residue: a '*' before it is a stop.
  EXPECT_EQ(HandleToString(residues.Get()), "ACGUU ACGT\nAC");
  int16_t type = 0;
  EXPECT_TRUE(GetEntryNucleotideType(s, type));
  EXPECT_EQ(type, 1);  // the first U or T decides
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  EXPECT_EQ(kind, 2);
  CHandleOwner comment(NewHandle(0));
  ASSERT_TRUE(GetEntryComment(s, comment.Get()));
  EXPECT_EQ(HandleToString(comment.Get()), "A note\nsecond note line\n");
  EXPECT_FALSE(ScanNextSequenceEntry(s, kind));
  CloseSequenceTextScanner(s);
}

TEST_F(SequenceFiles, LineEndingsOfEveryKindEndOneLine) {
  // Fitch residues continue over every line, whatever ends them.
  for (const char* eol : {"\n", "\r", "\r\n"}) {
    std::string text = std::string("FIRST, 9 bases") + eol + " ACG TAC" + eol + " GTA" + eol +
                       "SECOND, 3 bases" + eol + " TTT" + eol;
    const auto path = Write("fitch.txt", text);
    EXPECT_EQ(ClassifySequenceFile('TEXT', SpecFromPath(path)), kSeqFormatFitch);
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    tree.ReadTextFile(SpecFromPath(path), kSeqFormatFitch);
    ASSERT_EQ(tree.GetCount(), 2);
    EXPECT_EQ(Letters(tree.SequenceAt(1)), "ACGTACGTA");
    EXPECT_EQ(Letters(tree.SequenceAt(2)), "TTT");
  }
}

TEST_F(SequenceFiles, LongLinesArriveInPieces) {
  std::string residues(1000, 'A');
  const auto path = Write("long.fa", ">x\n" + residues + "\n>y\nCC\n");
  SequenceTextScanner s;
  OpenSequenceTextScanner(s, SpecFromPath(path), kSeqFormatFASTA);
  int32_t kind = 0;
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  CHandleOwner h(NewHandle(0));
  GetEntryResidues(s, h.Get());
  EXPECT_EQ(GetHandleSize(h.Get()), 1001u);
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  Str255 name;
  GetEntryName(s, name);
  EXPECT_EQ(name, "y");
}

// Passing over line pieces without reading them stops where reading them one by one (ReadLine and
// the scanner's trimming) finds the first piece that begins with a prefix: whatever ends the
// lines, however long they are, with blanks, high bytes and reader-buffer boundaries about.
TEST_F(SequenceFiles, SkippingLinePiecesStopsWhereReadingThemWould) {
  std::mt19937 random(17);
  const std::vector<std::string> parts = {"//", "SQ   ", "SQ", "ORIGIN", " ", "\t", "\xA0", "acgt", "1234",
                                          "\n", "\r", "\r\n", "/", std::string(300, 'a'), std::string(250, ' ')};
  auto blank = [](uint8_t c) { return c < 0x21 || c >= 0x80; };
  for (int round = 0; round < 60; ++round) {
    std::string text;
    const size_t length = round < 10 ? 70000 + random() % 2000 : random() % 4000;  // some cross the 64 KB buffer
    while (text.size() < length) text += parts[random() % parts.size()];
    const auto path = Write("pieces.txt", text);
    for (const std::initializer_list<const char*>& prefixes :
         {std::initializer_list<const char*>{"//"}, std::initializer_list<const char*>{"SQ   ", "ORIGIN", "//"}}) {
      int16_t error = 0;
      auto fast = CTextLineReader::Open(path.string(), error);
      auto slow = CTextLineReader::Open(path.string(), error);
      ASSERT_NE(fast, nullptr);
      for (;;) {
        // The reference: the pieces read one by one.
        int64_t expected = -1;
        char line[257];
        for (;;) {
          const int64_t at = slow->Tell();
          const int32_t n = slow->ReadLine(line, 255);
          if (n < 0) break;
          int32_t last = n, lead = 0;
          while (last > 0 && blank(uint8_t(line[last - 1]))) --last;
          while (lead < last && blank(uint8_t(line[lead]))) ++lead;
          bool match = false;
          for (const char* prefix : prefixes)
            match = match || (size_t(last - lead) >= std::strlen(prefix) &&
                              std::memcmp(line + lead, prefix, std::strlen(prefix)) == 0);
          if (match) {
            expected = at;
            break;
          }
        }
        const bool found = fast->SkipToPieceBeginning(prefixes, 255);
        ASSERT_EQ(found, expected >= 0) << round;
        if (!found) break;
        ASSERT_EQ(fast->Tell(), expected) << round;
        fast->ReadLine(line, 255);  // past the piece found, as the scanner reads it
      }
    }
  }
}

TEST_F(SequenceFiles, EntriesWithoutResiduesNeverSwallowTheNext) {
  // An entry without sequence lines stops at its own end marker.
  const auto gb = Write("two.gb",
                        "LOCUS       EMPTY 0 bp\nORIGIN\n//\nLOCUS       FULL 4 bp\nORIGIN\n"
                        "        1 acgt\n//\n");
  SequenceTextScanner s;
  OpenSequenceTextScanner(s, SpecFromPath(gb), kSeqFormatGenBank);
  int32_t kind = 0;
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  EXPECT_EQ(kind, 0);
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  Str255 name;
  GetEntryName(s, name);
  EXPECT_EQ(name, "FULL");
  EXPECT_EQ(kind, 1);
  CloseSequenceTextScanner(s);
  // Short NBRF entries whose one residue line ends with '*' stay apart.
  const auto nbrf = Write("short.pir", ">P1;A\nfirst\nMKV*\n>P1;B\nsecond\nWWW*\n");
  TSequenceTree tree(kSequenceKindPeptide, &Host());
  tree.ReadTextFile(SpecFromPath(nbrf), kSeqFormatNBRF);
  ASSERT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(Letters(tree.SequenceAt(1)), "MKV");
  EXPECT_EQ(Letters(tree.SequenceAt(2)), "WWW");
}

TEST_F(SequenceFiles, IGEntryOnOneLine) {
  const auto path = Write("one.ig", ";comment\nNAME\nACGTACGT1\n;next\nSECOND\nGG1\n");
  SequenceTextScanner s;
  OpenSequenceTextScanner(s, SpecFromPath(path), kSeqFormatIG);
  int32_t kind = 0;
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  CHandleOwner h(NewHandle(0));
  GetEntryResidues(s, h.Get());
  EXPECT_EQ(HandleToString(h.Get()), "ACGTACGT");
  ASSERT_TRUE(ScanNextSequenceEntry(s, kind));
  Str255 name;
  GetEntryName(s, name);
  EXPECT_EQ(name, "SECOND");
}

TEST_F(SequenceFiles, PIRRulerIsNotTheFirstNumber) {
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  tree.ReadTextFile(SpecFromPath(DataPath("sequence/emboss-dna.codata")), kSeqFormatPIR);
  ASSERT_EQ(tree.GetCount(), 1);
  EXPECT_EQ(tree.SequenceAt(1)->GetFirstNumber(), 1);
}

TEST_F(SequenceFiles, UnopenedScannerFailsItsContract) {
  SequenceTextScanner s;
  OpenSequenceTextScanner(s, SpecFromPath(Dir() / "nothing-here"), kSeqFormatFASTA);
  EXPECT_EQ(s.file, nullptr);
  int32_t kind = 0;
  EXPECT_FALSE(ScanNextSequenceEntry(s, kind));
  Str255 name;
  EXPECT_THROW(GetEntryName(s, name), std::logic_error);
  EXPECT_EQ(DetectSequenceFormat(s), kSeqFormatUnrecognised);
}

// ---- Bad files --------------------------------------------------------------------------------

TEST_F(SequenceFiles, BadFilesGiveAClearMessage) {
  struct Case {
    std::string text;
    int32_t format;
    int16_t item;
    std::string named = "bad.txt";  // the file, or the entry the message is about
  };
  const Case cases[] = {
      {"", kSeqFormatPlain, kNoEntriesItem},
      {"nothing of the sort\n", kSeqFormatUnrecognised, kNoEntriesItem},
      {std::string(">x\nACGT\0\0\x01" "ACGT\n", 14), kSeqFormatFASTA, kNoEntriesItem},
      // Entries without residues are named, once.
      {"LOCUS       A\nDEFINITION x\n", kSeqFormatGenBank, kEntryWithoutResiduesItem, "A"},
      {">empty only a title\n", kSeqFormatFASTA, kEntryWithoutResiduesItem, "empty"},
      // Peptide entries read into a nucleotide tree.
      {">P1;X\npep\nMKLVWWEF*\n", kSeqFormatNBRF, kNoEntriesOfKindItem},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto path = Write("bad.txt", c.text);
    TSequenceTree tree(kSequenceKindNucleotide, &Host());
    std::vector<std::string> alerts;
    SetAlertPresenter([&](const AlertContent& alert) {
      alerts.push_back(alert.message);
      return alert.defaultButton;
    });
    try {
      tree.ReadTextFile(SpecFromPath(path), c.format);
      ADD_FAILURE() << "read without failing";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), 0);
    }
    SetAlertPresenter({});
    EXPECT_EQ(GetLastAlert().id, 1002);
    EXPECT_EQ(alerts, std::vector<std::string>{GetIndString(11007, c.item) + c.named});
    EXPECT_EQ(tree.GetCount(), 0);
  }
  // A missing file or a folder is the file system's error.
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  try {
    tree.ReadTextFile(SpecFromPath(Dir() / "absent.gb"), kSeqFormatGenBank);
    ADD_FAILURE();
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), fnfErr);
  }
  EXPECT_THROW(tree.ReadTextFile(SpecFromPath(Dir()), kSeqFormatGenBank), CException_AC);
}

TEST_F(SequenceFiles, CutShortFilesAreReadAndReported) {
  const std::string whole = ReadFileBytes(DataPath("sequence/bio-NC_005816.gb"));
  const std::string cut = whole.substr(0, whole.size() * 3 / 4);
  const auto path = Write("cut.gb", cut);
  // Its format is still known, so the import reads it and says that the entry ends early.
  EXPECT_EQ(ClassifyText(cut), kSeqFormatGenBank);
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  ClearLastAlert();
  tree.ReadTextFile(SpecFromPath(path), kSeqFormatGenBank);
  ASSERT_EQ(tree.GetCount(), 1);
  EXPECT_GT(tree.SequenceAt(1)->GetLength(0), 0);
  EXPECT_LT(tree.SequenceAt(1)->GetLength(0), 9609);
  EXPECT_EQ(GetLastAlert().id, 1002);
  EXPECT_NE(GetLastAlert().text.find("NC_005816"), std::string::npos);
  EXPECT_EQ(GetLastAlert().text.rfind("The entry ends early", 0), 0u) << GetLastAlert().text;
  // The real file without its end marker is reported the same way.
  TSequenceTree other(kSequenceKindNucleotide, &Host());
  ClearLastAlert();
  other.ReadTextFile(SpecFromPath(DataPath("sequence/bio-no_end_marker.gb")), kSeqFormatGenBank);
  EXPECT_EQ(other.GetCount(), 1);
  EXPECT_EQ(GetLastAlert().id, 1002);
}

// An entry without residues is no sequence: it is named, and the entries after it are read.
TEST_F(SequenceFiles, AnEntryWithoutResiduesIsNamedAndTheRestIsRead) {
  const auto path = Write("gap.fasta", ">first\nACGT\n>hollow no residues\n>last\nGGCC\n");
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  ClearLastAlert();
  tree.ReadTextFile(SpecFromPath(path), kSeqFormatFASTA);
  ASSERT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(tree.SequenceAt(1)->GetName(), "first");
  EXPECT_EQ(tree.SequenceAt(2)->GetName(), "last");
  EXPECT_EQ(GetLastAlert().id, 1002);
  EXPECT_EQ(GetLastAlert().text, GetIndString(11007, kEntryWithoutResiduesItem) + "hollow");
}

TEST_F(SequenceFiles, MixedKindsKeepOnlyTheTreesKind) {
  const auto path = Write("three.gb",
                          "LOCUS       N1\nORIGIN\n        1 acgtacgtac\n//\n"
                          "LOCUS       P1\nORIGIN\n        1 mkwveflpqe\n//\n"
                          "LOCUS       N2\nORIGIN\n        1 ggggcccc\n//\n");
  TSequenceTree tree(kSequenceKindNucleotide, &Host());
  tree.ReadTextFile(SpecFromPath(path), kSeqFormatGenBank);
  ASSERT_EQ(tree.GetCount(), 2);
  EXPECT_EQ(tree.SequenceAt(1)->GetName(), "N1");
  EXPECT_EQ(tree.SequenceAt(2)->GetName(), "N2");
  EXPECT_EQ(tree.Flags(1), kTreeNewEntryFlags);
}

// ---- Checksums --------------------------------------------------------------------------------

TEST_F(SequenceFiles, ChecksumsMatchPublishedValues) {
  // The CRC-32 check value of "123456789".
  const std::string check = "123456789";
  EXPECT_EQ(ResidueCRC32(reinterpret_cast<const uint8_t*>(check.data()), 9), 0xCBF43926u);
  EXPECT_EQ(ResidueCRC32(nullptr, 0), 0u);
  // GCG checksums printed in the "Check:" lines of real GCG files, over the residues that the
  // FASTA copies of the same sequences hold.
  struct Case {
    const char* gcg;
    const char* fasta;
    int16_t kind;
  };
  for (const Case& c : {Case{"emboss-prot.gcg", "emboss-prot.fasta", kSequenceKindPeptide},
                        Case{"emboss-dna.gcg", "emboss-dna.fasta", kSequenceKindNucleotide}}) {
    const std::string text = ReadFileBytes(DataPath(std::string("sequence/") + c.gcg));
    const size_t at = text.find("Check: ");
    ASSERT_NE(at, std::string::npos);
    const int32_t published = std::stoi(text.substr(at + 7));
    TSequenceTree tree(c.kind, &Host());
    tree.ReadTextFile(SpecFromPath(DataPath(std::string("sequence/") + c.fasta)), kSeqFormatFASTA);
    const std::string letters = Letters(tree.SequenceAt(1));
    ASSERT_EQ(letters.size(), 100u);
    EXPECT_EQ(GCGChecksum(reinterpret_cast<const uint8_t*>(letters.data()), 100), published)
        << c.gcg;
  }
  // Lower case counts as upper case in both sums.
  const uint8_t lower[] = {'a', 'c', 'g', 't'}, upper[] = {'A', 'C', 'G', 'T'};
  EXPECT_EQ(ResidueCRC32(lower, 4), ResidueCRC32(upper, 4));
  EXPECT_EQ(GCGChecksum(lower, 4), GCGChecksum(upper, 4));
  // The index weight restarts after 57 residues.
  std::string a58(58, 'A');
  EXPECT_EQ(GCGChecksum(reinterpret_cast<const uint8_t*>(a58.data()), 58),
            (65 * (57 * 58 / 2) + 65) % 10000);
}

}  // namespace
