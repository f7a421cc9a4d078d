// The ORF analysis run through the framework as the Analysis menu runs it: the scan's rules on
// small sequences (against a codon table made here), the ORF sets of a real plasmid against
// EMBOSS getorf's (tests/data/analyses), circular sequences, the stored parameters, and the
// exports of selected ORFs into new sequence documents.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <tuple>

#include "analyses/dna/CodingTest.h"
#include "analyses/dna/ORFResults.h"
#include "analyses/dna/ORFSearch.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataFilters.h"
#include "analysis/SequenceInputStream.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/ResidueTables.h"
#include "tables/CodonTable.h"
#include "tables/TableFile.h"
#include "tests/analyses/CodingTestSupport.h"

namespace quillon::test {
namespace {

using Point2 = std::pair<int32_t, int32_t>;
using Frames = std::vector<std::vector<Point2>>;  // the six point sets

class ORFs : public CodingTest {
 protected:
  // The six point sets of an ORF run (ORF results are its last item).
  static Frames SetsOf(TAnalysis& run) {
    auto* results = dynamic_cast<TORFResults*>(run.GetResultsItem(run.GetResults()->GetCount()));
    if (results == nullptr) throw std::logic_error("no ORF results");
    Frames frames(6);
    for (int32_t set = 1; set <= 6; ++set) {
      auto* points = dynamic_cast<TGraphPoints*>(results->GetDataSet(set));
      for (int32_t n = 1; n <= points->GetCount(); ++n) {
        const GraphPoint p = points->GetPoint(n);
        frames[size_t(set - 1)].push_back({int32_t(p.x), int32_t(p.y)});
      }
    }
    return frames;
  }
  TAnalysis* Scan(const std::string& residues, bool stopToStop, int32_t minimum, bool circular = false,
                  const std::string& table = TestTable()) {
    TSequence* sequence = NewSequence(residues);
    if (circular) static_cast<TNucleotideSequence*>(sequence)->SetCircular(true);
    return RunAnalysis(kORFID, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
      auto& orfs = dynamic_cast<TORFArgs&>(args);
      orfs.fStopToStop = stopToStop;
      orfs.fMinimumCodons = minimum;
      UseTable(args, table);
    });
  }
};

TEST_F(ORFs, TheScanFollowsItsRules) {
  const std::string hundred = "ATG" + std::string(98 * 3, 'C') + "TAG";  // 100 codons, stop included
  const struct {
    const char* name;
    std::string residues;
    bool stopToStop;
    int32_t minimum;
    bool circular;
    std::map<int, std::vector<Point2>> sets;  // the sets checked (from 1); the others must be empty
  } cases[] = {
      {"empty", "", true, 1, false, {}},
      {"one base", "A", true, 1, false, {}},
      {"two bases", "AC", true, 1, false, {}},
      {"start to stop", "ATGAAATAG", false, 3, false, {{1, {{0, 8}}}}},
      {"one codon short", "ATGAAATAG", false, 4, false, {}},
      {"reverse strand", "CTATTTCAT", false, 3, false, {{4, {{0, 8}}}}},
      // Without a stop every frame runs to the end of a linear sequence.
      {"no stop", "ACGTACGTAC", true, 1, false,
       {{1, {{0, 9}}}, {2, {{1, 9}}}, {3, {{2, 9}}}, {4, {{0, 9}}}, {5, {{0, 8}}}, {6, {{0, 7}}}}},
      // After frame 1's stop only one base is left: no ORF begins there (not even a point x = y,
      // which would read as a rare codon).
      {"less than a codon after a stop", "AAATAGA", true, 1, false,
       {{1, {{0, 5}}}, {2, {{1, 6}}}, {3, {{2, 6}}}, {4, {{0, 6}}}, {5, {{0, 5}}}, {6, {{0, 4}}}}},
      {"a codon with N", "ATGAAANNNAAATAG", false, 1, false, {{1, {{0, 14}}}}},
      {"a second start", "ATGATGAAATAG", false, 1, false, {{1, {{0, 11}}}}},
      {"100 codons", hundred, false, 100, false, {{1, {{0, 299}}}}},
      {"99 codons", "ATG" + std::string(97 * 3, 'C') + "TAG", false, 100, false, {}},
      // Circular: the ORF open at the end runs on through the origin to the first stop.
      // (On the reverse strand ATG opens an ORF in frame 2 that never meets a stop: once round.)
      {"through the origin", "AAATAGCCCATGCCC", false, 1, true, {{1, {{9, 20}}}, {5, {{-15, 10}}}}},
      // Circular without a stop: once round, ending at 2L - 1 (reverse: starting at -L).
      {"round the circle", "ACGTACGTAC", true, 1, true,
       {{1, {{0, 19}}}, {2, {{1, 19}}}, {3, {{2, 19}}}, {4, {{-10, 9}}}, {5, {{-10, 8}}}, {6, {{-10, 7}}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TAnalysis* run = Scan(c.residues, c.stopToStop, c.minimum, c.circular);
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->GetState(), kRunFinished);
    const Frames frames = SetsOf(*run);
    for (int set = 1; set <= 6; ++set) {
      auto it = c.sets.find(set);
      EXPECT_EQ(frames[size_t(set - 1)], it != c.sets.end() ? it->second : std::vector<Point2>{}) << "set " << set;
    }
  }
}

// A codon used for less than the threshold of its amino acid's codons is a rare codon, marked
// whether or not the view shows them: x = y = its first base forward, L - p reverse.
TEST_F(ORFs, RareCodonsAreRecordedEvenWhenNotShown) {
  const std::string table = TestTable([](TCodonFrequencyTable& t) {
    t.SetCellText({CodonToIndex("AAA") + 1, 2}, "1");
    t.SetCellText({CodonToIndex("AAG") + 1, 2}, "99");
  });
  TSequence* sequence = NewSequence("CCCAAACCCTTTCC");  // AAA forward at 3, TTT (AAA reverse) at 9
  TAnalysis* run = RunAnalysis(kORFID, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
    auto& orfs = dynamic_cast<TORFArgs&>(args);
    orfs.fShowRareCodons = false;
    orfs.fStopToStop = false;
    UseTable(args, table);
  });
  ASSERT_NE(run, nullptr);
  EXPECT_FALSE(dynamic_cast<TORFResults*>(run->GetResultsItem(1))->ShowsRareCodons());
  const Frames frames = SetsOf(*run);
  EXPECT_EQ(frames[0], (std::vector<Point2>{{3, 3}}));
  // TTT at 9-11 reads AAA on the reverse strand from reverse position 14 - 12 = 2: L - p = 12, in
  // reverse frame 3.
  EXPECT_EQ(frames[5], (std::vector<Point2>{{12, 12}}));
}

// A range of a circular sequence is not joined end to start: its two ends are not neighbours.
TEST_F(ORFs, APartialRangeOfACircularSequenceHasNoWrapPass) {
  TSequence* sequence = NewSequence("GGGAAATAGCCCATGCCCGGG");
  static_cast<TNucleotideSequence*>(sequence)->SetCircular(true);
  TAnalysis* run = RunRange(kORFID, sequence, 3, 18, [&](TAnalysisArgs& args) {
    auto& orfs = dynamic_cast<TORFArgs&>(args);
    orfs.fStopToStop = false;
    orfs.fMinimumCodons = 1;
    UseTable(args, TestTable());
  });
  ASSERT_NE(run, nullptr);
  // AAATAGCCCATGCCC: the ORF from ATG (9) runs to the range's end, not on through its start.
  EXPECT_EQ(SetsOf(*run)[0], (std::vector<Point2>{{9, 14}}));
}

// The reverse strand comes from large reads of the residue file, never a read per letter.
TEST_F(ORFs, TheReverseStrandIsReadInLargePieces) {
  std::string residues(300000, 'A');
  for (size_t i = 0; i < residues.size(); ++i) residues[i] = "ACGTN"[(i * 7 + i / 13) % 5];
  TSequence* sequence = NewSequence(residues);
  std::unique_ptr<TSequenceStream> stream = TSequenceStream::NewFromSpecifier(*Reference(DocumentOf(sequence), sequence));
  const int64_t before = stream->CountFileReads();
  TInvertFilter reverse(*stream, false, int64_t(residues.size()));
  std::string read;
  for (size_t i = 0; i < residues.size(); ++i) read += char(reverse.ReadBase());
  std::string expected(residues.rbegin(), residues.rend());
  for (char& c : expected) c = char(gComplementTable[uint8_t(c)]);
  EXPECT_EQ(read, expected);
  EXPECT_LT(stream->CountFileReads() - before, 100);
}

// The three frames read together make, frame by frame, the points that three frame filters make
// from the same bases, as the scan once fed them: random strands with letters that are no bases
// and lower case, both directions, both modes, several minimum lengths and thresholds, with and
// without the wrap pass of a whole circle, fed in pieces of any size.
TEST_F(ORFs, TheFramesReadTogetherMakeWhatTheFrameFiltersMake) {
  auto mapperOf = [](float threshold) {
    CMemoryStream_AC table(ShippedTable("E. coli K12"));
    auto mapper = std::make_unique<TCodonMapper>();
    mapper->ReadWithThreshold(table, threshold);
    return mapper;
  };
  const std::unique_ptr<TCodonMapper> mappers[] = {mapperOf(10), mapperOf(35)};
  auto pointsOf = [](TGraphPoints& set) {
    std::vector<Point2> list;
    for (int32_t n = 1; n <= set.GetCount(); ++n) list.push_back({int32_t(set.GetPoint(n).x), int32_t(set.GetPoint(n).y)});
    return list;
  };
  std::mt19937 random(1789);
  for (int trial = 0; trial < 80; ++trial) {
    const auto length = int32_t(3 + random() % 900);
    std::string bases(size_t(length), 'A');
    for (char& c : bases) c = "ACGTACGTACGTACGTacgtNRx-"[random() % 24];
    const bool stopToStop = trial % 2 == 0, forward = trial % 3 != 0, wrap = trial % 4 == 1;
    const auto minimum = int32_t(1 + random() % 6);
    const TCodonMapper& mapper = *mappers[trial % 2];
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", length " << length << ", minimum " << minimum
                                    << (stopToStop ? ", stop to stop" : "") << (forward ? "" : ", reverse")
                                    << (wrap ? ", wrap pass" : ""));
    const std::string strand = wrap ? bases + bases : bases;
    std::vector<std::unique_ptr<T2DGraphPoints>> byFilters, together;
    std::vector<std::unique_ptr<TORFFilter>> filters;
    for (int32_t i = 0; i < 3; ++i) {
      byFilters.push_back(std::make_unique<T2DGraphPoints>(fNotebook.get()));
      together.push_back(std::make_unique<T2DGraphPoints>(fNotebook.get()));
      filters.push_back(std::make_unique<TORFFilter>(i, length, minimum, stopToStop, forward, byFilters.back().get(), &mapper));
    }
    filters[0]->AddResidue(uint8_t(strand[0]));
    filters[0]->AddResidue(uint8_t(strand[1]));
    filters[1]->AddResidue(uint8_t(strand[1]));
    for (size_t k = 2; k < strand.size(); ++k) {
      if (k == size_t(length))
        for (auto& filter : filters) filter->StopAfterNextORF();
      for (auto& filter : filters) filter->AddResidue(uint8_t(strand[k]));
    }
    for (auto& filter : filters) filter->FlushOpenORF();
    CORFFrames frames(length, minimum, stopToStop, forward, mapper, {together[0].get(), together[1].get(), together[2].get()});
    for (int32_t pass = 0; pass < (wrap ? 2 : 1); ++pass) {
      if (pass == 1) frames.StopAfterNextORF();
      const auto* letters = reinterpret_cast<const uint8_t*>(strand.data()) + size_t(pass) * size_t(length);
      // The wrap pass ends where the scan ends it: once nothing more can come of it.
      for (int32_t fed = 0; fed < length && !(pass == 1 && frames.WrapPassDone());) {
        const auto piece = std::min(length - fed, int32_t(1 + random() % 97));
        frames.Feed(letters + fed, piece);
        fed += piece;
      }
    }
    frames.Finish();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(pointsOf(*together[i]), pointsOf(*byFilters[i])) << "frame " << i;
  }
}

// Positions past 2^24, where a float32 turns an odd whole number even, are exact in the scan's
// points, in the results stored and read again, and in what Select All selects and the export
// reads: a chromosome of 16.8 million bases with two ORFs and a rare codon around 2^24.
TEST_F(ORFs, PositionsPast2To24AreExactFromTheScanToTheExport) {
  constexpr int32_t kFirst = 16776915, kFirstStop = 16777215;  // frame +1, to 16777217 = 2^24 + 1
  constexpr int32_t kSecond = 16777221, kRare = 16777233, kSecondStop = 16777251;
  std::string residues(16777600, 'C');
  for (const auto& [at, codon] : {std::pair{kFirst, "ATG"}, {kFirstStop, "TAG"}, {kSecond, "ATG"}, {kRare, "AAA"},
                                  {kSecondStop, "TAG"}})
    residues.replace(size_t(at), 3, codon);
  const std::string table = TestTable([](TCodonFrequencyTable& t) {
    t.SetCellText({CodonToIndex("AAA") + 1, 2}, "1");
    t.SetCellText({CodonToIndex("AAG") + 1, 2}, "99");
  });
  TAnalysis* run = Scan(residues, false, 1, false, table);
  ASSERT_NE(run, nullptr);
  ASSERT_EQ(run->GetState(), kRunFinished);
  const std::vector<Point2> frame1 = {{kFirst, kFirstStop + 2}, {kRare, kRare}, {kSecond, kSecondStop + 2}};
  EXPECT_EQ(SetsOf(*run)[0], frame1);
  // Stored as a notebook stores results, and read again.
  auto& results = dynamic_cast<TORFResults&>(*run->GetResultsItem(1));
  std::unique_ptr<TORFResults> copy(results.Clone(fNotebook.get()));
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  stream->WriteObject(copy.get());
  for (int32_t set = 1; set <= 6; ++set) copy->GetDataSet(set)->ReleaseStream();  // the copy read owns them
  stream->SetPosition(0);
  std::unique_ptr<TORFResults> back(dynamic_cast<TORFResults*>(stream->ReadObject()));
  ASSERT_NE(back, nullptr);
  auto* stored = dynamic_cast<TGraphPoints*>(back->GetDataSet(1));
  ASSERT_NE(stored, nullptr);
  std::vector<Point2> read;
  for (int32_t n = 1; n <= stored->GetCount(); ++n) read.push_back({int32_t(stored->GetPoint(n).x), int32_t(stored->GetPoint(n).y)});
  EXPECT_EQ(read, frame1);
  // Select All, then the ORFs' DNA: the forward frame's two ORFs come first, whole.
  auto* view = dynamic_cast<TORFResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->HandleMenuCommand(cSelectAll));
  const TCRectList& selected = view->ExportPlots().at(0)->GetSelectedORFs();
  ASSERT_GE(selected.GetCount(), 2);
  EXPECT_EQ(selected.At(1).to, kFirstStop + 2);
  EXPECT_EQ(selected.At(2).to, kSecondStop + 2);
  EXPECT_TRUE(view->HandleMenuCommand(cExportORFSegments));
  ASSERT_EQ(fMadeDocuments.size(), 1u);
  TSequenceTree& segments = fMadeDocuments[0]->fTree;
  ASSERT_EQ(segments.GetCount(), selected.GetCount());
  EXPECT_EQ(Letters(segments.SequenceAt(1)), "ATG" + std::string(297, 'C') + "TAG");
  EXPECT_EQ(segments.SequenceAt(1)->GetFirstNumber(), kFirst + 1);
  EXPECT_EQ(Letters(segments.SequenceAt(2)), "ATG" + std::string(9, 'C') + "AAA" + std::string(15, 'C') + "TAG");
  EXPECT_EQ(segments.SequenceAt(2)->GetFirstNumber(), kSecond + 1);
}

// ---- Whole circular sequences against a plain enumeration ---------------------------------------

std::string ReverseComplementOf(const std::string& residues) {
  std::string out(residues.rbegin(), residues.rend());
  for (char& c : out) c = char(gComplementTable[uint8_t(c)]);
  return out;
}

// The ORFs of a whole circular sequence found without a scan: for every stop codon of a strand the
// codons before it are walked back along its reading frame round the circle (when the length is
// not a multiple of 3 a frame runs on into the next, a circle of L codons) up to the stop before
// it. Stop to stop, the ORF begins at the codon after that stop; start to stop, at the first ATG
// after it. Each ORF is listed once, in the set of the frame its first codon lies in, with the
// scan's coordinates: forward {first base, the stop codon's last base (L or more through the
// origin)}, reverse mirrored ({below 0 through the origin, ...}).
Frames CircularORFs(const std::string& residues, bool stopToStop, int32_t minimum) {
  const int64_t length = int64_t(residues.size());
  const int64_t cycle = length % 3 == 0 ? length / 3 : length;
  Frames frames(6);
  for (bool forward : {true, false}) {
    const std::string strand = forward ? residues : ReverseComplementOf(residues);
    auto codon = [&](int64_t at) {
      std::string letters;
      for (int64_t i = 0; i < 3; ++i) letters += strand[size_t(((at + i) % length + length) % length)];
      return letters;
    };
    auto isStop = [&](int64_t at) {
      const std::string c = codon(at);
      return c == "TAA" || c == "TAG" || c == "TGA";
    };
    for (int64_t stop = 0; stop < length; ++stop) {
      if (!isStop(stop)) continue;
      int64_t before = 0;  // codons of the ORF before its stop codon
      int64_t firstStart = -1;
      for (int64_t k = 1; k < cycle && !isStop(stop - 3 * k); ++k) {
        before = k;
        if (codon(stop - 3 * k) == "ATG") firstStart = k;
      }
      const int64_t codons = stopToStop ? before : firstStart;
      if (codons < 0 || codons + 1 < minimum) continue;
      const int64_t first = ((stop - 3 * codons) % length + length) % length;
      const int64_t last = first + 3 * codons + 2;
      if (forward) frames[size_t(first % 3)].push_back({int32_t(first), int32_t(last)});
      else frames[size_t(3 + first % 3)].push_back({int32_t(length - 1 - last), int32_t(length - 1 - first)});
    }
  }
  for (auto& set : frames) std::sort(set.begin(), set.end());
  return frames;
}

// Each ORF of a whole circle is listed once, in its own frame: an ORF through the origin is not
// listed again as its part after the origin (also when the first ORF a frame meets is the one
// through the origin), an ORF that begins right after a frame's last codon is a stop begins at 0
// in frame 1 (not at L in another frame), and one whose start codon straddles the origin is found.
TEST_F(ORFs, AWholeCircleListsEachORFOnceInItsFrame) {
  struct Case {
    const char* name;
    std::string residues;
    bool stopToStop;
    int32_t minimum;
  };
  std::vector<Case> cases = {
      {"through the origin into another frame", "CCCTAACCATGCCCTAGCCCCATGCCCCCCC", false, 1},
      {"a frame's last codon is a stop", "TAATTAATTAATTAATTAATTAATTAATTAG", true, 1},
      {"a start codon across the origin", "TGCCCTAGTAATTAATTAATTAATTAATTAA", false, 1},
  };
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int32_t> base(0, 3);
  for (int trial = 0; trial < 24; ++trial) {
    std::string residues(size_t(300 + 37 * trial), 'A');
    for (char& c : residues) c = "ACGT"[base(random)];
    cases.push_back({"random", residues, trial % 2 == 0, 1 + trial % 5});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.residues.substr(0, 40) + (c.stopToStop ? ", stop to stop" : ""));
    TAnalysis* run = Scan(c.residues, c.stopToStop, c.minimum, true);
    ASSERT_NE(run, nullptr);
    Frames found = SetsOf(*run);
    for (auto& set : found) std::sort(set.begin(), set.end());
    const Frames expected = CircularORFs(c.residues, c.stopToStop, c.minimum);
    for (size_t set = 0; set < 6; ++set) EXPECT_EQ(found[set], expected[set]) << "set " << set + 1;
  }
}

// ---- Against EMBOSS getorf ------------------------------------------------------------------------

// An ORF as getorf names it: [first - last] (1-based, stop codon excluded; a reverse ORF from its
// high end down; beyond the sequence's length when it crosses the origin).
using GetorfORF = std::tuple<bool, int32_t, int32_t>;  // reverse, first, last

std::set<GetorfORF> ReadGetorf(const std::string& relative) {
  std::istringstream in(ReadFileBytes(DataPath(relative)));
  std::set<GetorfORF> out;
  for (std::string line; std::getline(in, line);) {
    int32_t first = 0, last = 0;
    const size_t open = line.find('[');
    if (open == std::string::npos || std::sscanf(line.c_str() + open, "[%d - %d]", &first, &last) != 2) continue;
    out.insert({line.find("REVERSE SENSE") != std::string::npos, first, last});
  }
  return out;
}

// Our ORFs in getorf's terms: getorf leaves out the stop codon, and an ORF that runs to the end of
// a linear sequence ends with its last whole codon.
std::set<GetorfORF> AsGetorf(const Frames& frames, const std::string& residues) {
  const int32_t length = int32_t(residues.size());
  auto isStop = [&](int32_t at, bool forward) {
    std::string codon;
    for (int32_t i = 0; i < 3; ++i) codon += residues[size_t(((at + i) % length + length) % length)];
    if (!forward) {
      std::reverse(codon.begin(), codon.end());
      for (char& c : codon) c = char(gComplementTable[uint8_t(c)]);
    }
    return codon == "TAA" || codon == "TAG" || codon == "TGA";
  };
  std::set<GetorfORF> out;
  for (size_t set = 0; set < 6; ++set) {
    const bool forward = set < 3;
    for (const auto& [x, y] : frames[set]) {
      if (x == y) continue;  // a rare codon
      if (forward) {
        const bool stopped = (y - x + 1) % 3 == 0 && isStop(y - 2, true);
        out.insert({false, x + 1, stopped ? y - 2 : x + 3 * ((y - x + 1) / 3)});
      } else {
        const bool stopped = (y - x + 1) % 3 == 0 && isStop(x, false);
        const int32_t high = x < 0 ? y + 1 + length : y + 1;
        const int32_t low = x < 0 ? x + length + 4 : x + 4;
        out.insert({true, high, stopped ? low : y + 2 - 3 * ((y + 1) / 3)});
      }
    }
  }
  return out;
}

TEST_F(ORFs, TheORFsOfAPlasmidAreThoseOfGetorf) {
  const std::string plasmid = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  ASSERT_EQ(plasmid.size(), 9609u);
  // getorf -minsize 90 (nucleotides, stop codon left out) is our minimum of 31 codons, stop
  // included; -find 0 is stop to stop, -find 1 start to stop (ATG), with the standard code.
  const struct {
    const char* file;
    bool stopToStop;
    bool circular;
  } cases[] = {
      {"analyses/getorf-NC_005816-find0-linear-min90.txt", true, false},
      {"analyses/getorf-NC_005816-find1-linear-min90.txt", false, false},
      {"analyses/getorf-NC_005816-find0-circular-min90.txt", true, true},
      {"analyses/getorf-NC_005816-find1-circular-min90.txt", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TAnalysis* run = Scan(plasmid, c.stopToStop, 31, c.circular, TestTable());
    ASSERT_NE(run, nullptr);
    const std::set<GetorfORF> expected = ReadGetorf(c.file);
    ASSERT_GT(expected.size(), 50u);
    EXPECT_EQ(AsGetorf(SetsOf(*run), plasmid), expected);
  }
}

// ---- Stored parameters ----------------------------------------------------------------------------

// Parameters whose table kind a test can set, as an older document held it.
class TKindedORFArgs : public TORFArgs {
 public:
  void SetTableKind(int32_t kind) { fTableKind = kind; }
};

TEST_F(ORFs, TheStoredParametersReadBackAndRefuseDamage) {
  TKindedORFArgs args;
  args.InitFromRegistryEntry(FindRegistryEntry(kORFID));
  args.fMinimumCodons = 42;
  args.fStopToStop = false;
  args.fShowRareCodons = false;
  args.fRareThreshold = 7.5f;
  CMemoryStream_AC stream;
  args.WriteTo(stream);
  const std::string bytes = StreamBytes(stream);
  // The four fields follow the parameters' record, big-endian.
  EXPECT_EQ(bytes.substr(bytes.size() - 10), std::string("\0\0\0\x2A\0\0\x40\xF0\0\0", 10));
  stream.SetPosition(0);
  TORFArgs read;
  read.ReadFrom(stream);
  EXPECT_EQ(read.fMinimumCodons, 42);
  EXPECT_FALSE(read.fStopToStop);
  EXPECT_FALSE(read.fShowRareCodons);
  EXPECT_EQ(read.fRareThreshold, 7.5f);
  EXPECT_EQ(read.GetTableKind(), kCodonFrequencyTableKind);

  // Older documents named a codon map: they now ask for a codon frequency table.
  args.SetTableKind(kCodonMapTableKind);
  CMemoryStream_AC old;
  args.WriteTo(old);
  old.SetPosition(0);
  TORFArgs converted;
  converted.ReadFrom(old);
  EXPECT_EQ(converted.GetTableKind(), kCodonFrequencyTableKind);

  // Values no panel gives are damage.
  for (const std::string& tail : {std::string("\0\0\0\0\1\1\x41\x20\0\0", 10),      // minimum 0
                                  std::string("\0\0\0\5\1\1\x42\xCA\0\0", 10),      // threshold 101
                                  std::string("\0\0\0\5\1\1\xBF\x80\0\0", 10)}) {  // threshold -1
    CMemoryStream_AC damaged(bytes.substr(0, bytes.size() - 10) + tail);
    TORFArgs refused;
    EXPECT_THROW(refused.ReadFrom(damaged), CException_AC);
  }
}

}  // namespace
}  // namespace quillon::test
