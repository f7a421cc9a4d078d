// The restriction map run through the framework as the Analysis menu runs it, on the shipped
// REBASE list and on lists the tests write: the sites and cuts of a real plasmid (expected values
// made once with Biopython 1.80's Bio.Restriction, which numbers the residue after the cut from
// 1: our cut index + 1), the origin of circular sequences, batches, pairing of chosen names with
// the list's records, the list files, the stored forms and the table's drawer and filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>

#include "analyses/dna/EnzymeList.h"
#include "analyses/dna/Restriction.h"
#include "analysis/ResultCellDrawers.h"
#include "app/BlockStream.h"
#include "app/Copyable.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SearchPattern.h"
#include "sequence/SequenceSupport.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quillon::test {
namespace {

struct Site {
  int32_t position;
  int32_t cut;
  bool operator==(const Site& o) const { return position == o.position && cut == o.cut; }
};

struct Entry {
  Str255 name;
  int16_t kind = 0;
  std::vector<Site> sites;
};

std::vector<Entry> Entries(TDnaRestrictionResults& results) {
  std::vector<Entry> out;
  for (int32_t k = 1; k <= results.CountEnzymes(); ++k) {
    Entry entry;
    int32_t count = 0;
    results.ReadEnzymeEntry(k, entry.name, entry.kind, count);
    for (Site s{}; results.ReadNextSite(s.position, s.cut);) entry.sites.push_back(s);
    EXPECT_EQ(int32_t(entry.sites.size()), count) << entry.name;
    out.push_back(entry);
  }
  return out;
}

std::vector<int32_t> Cuts(const Entry& entry) {
  std::vector<int32_t> cuts;
  for (const Site& s : entry.sites) cuts.push_back(s.cut);
  std::sort(cuts.begin(), cuts.end());
  return cuts;
}

EnzymeRecord Record(const std::string& name, const std::string& site, int16_t top, int16_t bottom) {
  return EnzymeRecord{name, site, top, bottom};
}

class Restriction : public AnalysesTest {
 protected:
  // A run over the residues with the named enzymes of the list.
  TAnalysis* Map(const std::string& residues, const std::vector<std::string>& enzymes, bool circular = false,
                 const Str255& list = "REBASE Enzymes", int16_t display = kCutSiteDisplay) {
    TSequence* sequence = NewSequence(residues);
    static_cast<TNucleotideSequence*>(sequence)->SetCircular(circular);
    return RunAnalysis(kRestrictionAnalysisID, DocumentOf(sequence), sequence, Choose(enzymes, list, display));
  }
  // The parameters of a map of the named enzymes of the list.
  static std::function<void(TAnalysisArgs&)> Choose(const std::vector<std::string>& enzymes,
                                                    const Str255& list = "REBASE Enzymes",
                                                    int16_t display = kCutSiteDisplay) {
    return [=](TAnalysisArgs& a) {
      auto& args = dynamic_cast<TDnaRestrictionArgs&>(a);
      args.fEnzymeFile = list;
      args.fDisplayMode = display;
      for (const std::string& name : enzymes) args.GetChosen().AddName(name);
    };
  }
  // The texts of a row of the cut-site table: its number of sites and its cuts.
  static std::pair<Str255, Str255> Row(TAnalysis& run, int32_t row) {
    std::unique_ptr<TResultCellDrawer> drawer = Results(run).MakeCellDrawer();
    std::pair<Str255, Str255> texts;
    drawer->GetCellString(TableCell{row, 1}, texts.first);
    drawer->GetCellString(TableCell{row, 2}, texts.second);
    return texts;
  }
  // A run of EcoRI over start..end (indexes) of the residues as a circular sequence.
  TAnalysis* EcoRIOverCircleRange(const std::string& residues, int32_t start, int32_t end) {
    TSequence* sequence = NewSequence(residues);
    static_cast<TNucleotideSequence*>(sequence)->SetCircular(true);
    return RunRange(kRestrictionAnalysisID, sequence, start, end, [](TAnalysisArgs& a) {
      auto& args = dynamic_cast<TDnaRestrictionArgs&>(a);
      args.fEnzymeFile = "REBASE Enzymes";
      args.GetChosen().AddName("EcoRI");
    });
  }
  static TDnaRestrictionResults& Results(TAnalysis& run) {
    auto* results = dynamic_cast<TDnaRestrictionResults*>(run.GetResultsItem(1));
    if (results == nullptr) throw std::logic_error("the run made no restriction results");
    return *results;
  }
  // A new stream of the notebook holding the bytes, read from its start.
  std::unique_ptr<TBlockStream> NotebookStreamOf(const std::string& bytes) {
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    stream->WriteBytes(bytes.data(), int64_t(bytes.size()));
    stream->SetPosition(0);
    return stream;
  }
  std::map<Str255, Entry> ByName(TAnalysis& run) {
    std::map<Str255, Entry> out;
    for (Entry& e : Entries(Results(run))) out[e.name] = e;
    return out;
  }
};

// ---- The enzyme list files -----------------------------------------------------------------------

TEST_F(Restriction, AListFileIsWrittenSortedAndReadBackRecordByRecord) {
  CMemoryStream_AC stream;
  WriteEnzymeListFile(stream, {Record("PstI", "CTGCAG", 5, 1), Record("EcoRI", "GAATTC", 1, 5),
                               Record("AluI", "AGCT", 2, 2)});
  // The layout: stamp, count, then name, site, top cut, bottom cut, extra per record.
  const std::string bytes = StreamBytes(stream);
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x01\x50\x90\x05\0\0\0\x06\0\0\0\x03", 12));
  EXPECT_EQ(bytes.substr(12, 18), std::string("\x04" "AluI" "\x04" "AGCT" "\0\x02\0\x02\0\0\0\0", 18));
  stream.SetPosition(0);
  const std::vector<EnzymeRecord> back = ReadEnzymeListFile(stream);
  ASSERT_EQ(back.size(), 3u);
  EXPECT_EQ(back[0].name, "AluI");
  EXPECT_EQ(back[1].name, "EcoRI");
  EXPECT_EQ(back[1].site, "GAATTC");
  EXPECT_EQ(back[1].topCut, 1);
  EXPECT_EQ(back[1].bottomCut, 5);
  EXPECT_EQ(back[2].name, "PstI");
  // The chooser's list keeps the file's order.
  stream.SetPosition(0);
  TEnzymeList names;
  names.ReadSetFile(stream);
  ASSERT_EQ(names.GetCount(), 3);
  EXPECT_EQ(names.GetNameInfo(3), "PstI");
}

TEST_F(Restriction, DamagedListFilesAreRefused) {
  auto expectError = [](const std::string& bytes, int32_t error) {
    CMemoryStream_AC stream(bytes);
    try {
      (void)ReadEnzymeListFile(stream);
      ADD_FAILURE() << "read";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), error);
    }
  };
  const std::string stamp("\x01\x50\x90\x05\0\0\0\x06", 8);
  // A name of 32 characters.
  expectError(stamp + std::string("\0\0\0\x01", 4) + "\x20" + std::string(32, 'A') + std::string("\x01G\0\0\0\0\0\0\0\0", 10),
              paramErr);
  // A count the file cannot hold, and a file that ends inside a record.
  expectError(stamp + std::string("\x7F\0\0\0", 4), badFileFormat);
  expectError(stamp + std::string("\0\0\0\x01", 4) + "\x04" "AluI" "\x04" "AGCT" + std::string("\0\x02\0", 3), eofErr);
  // Two records of one name would make a name mean two sites.
  CMemoryStream_AC out;
  EXPECT_THROW(WriteEnzymeListFile(out, {Record("AluI", "AGCT", 2, 2), Record("AluI", "GGCC", 2, 2)}), CException_AC);
}

TEST_F(Restriction, TheOverhangKindComesFromTheTwoCuts) {
  struct Case {
    int16_t top, bottom, kind;
  };
  for (const Case& c : {Case{1, 5, kFivePrimeOverhang}, Case{5, 1, kThreePrimeOverhang}, Case{3, 3, kBluntEnds},
                        Case{13, 12, kThreePrimeOverhang}, Case{7, 11, kFivePrimeOverhang}, Case{-7, -12, kThreePrimeOverhang}})
    EXPECT_EQ(EnzymeOverhangKind(c.top, c.bottom), c.kind) << c.top << " " << c.bottom;
}

TEST_F(Restriction, TheShippedListsHoldREBASEsEnzymesAndTheChooserShowsThemWithoutExtension) {
  const std::vector<EnzymeRecord> all = LoadEnzymeList("REBASE Enzymes");
  const std::vector<EnzymeRecord> sold = LoadEnzymeList("Commercial Enzymes.ls0");
  EXPECT_EQ(all.size(), 752u);
  EXPECT_GT(sold.size(), 500u);
  EXPECT_LT(sold.size(), all.size());
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LT(CompareText(all[i - 1].name, all[i].name), 0) << all[i].name;
  auto eco = std::find_if(all.begin(), all.end(), [](const EnzymeRecord& r) { return r.name == "EcoRI"; });
  ASSERT_NE(eco, all.end());
  EXPECT_EQ(eco->site, "GAATTC");
  EXPECT_EQ(EnzymeListDisplayName("REBASE Enzymes.ls0"), "REBASE Enzymes");
  EXPECT_THROW(LoadEnzymeList("No Such List"), CException_AC);
}

// ---- Sites of a real plasmid ---------------------------------------------------------------------

// Yersinia pestis plasmid pPCP1 (NC_005816, 9609 bp, circular), and the cut positions
// Bio.Restriction finds in it (Analysis(..., linear=False); 1-based, the residue after the cut).
const std::map<Str255, std::vector<int32_t>>& BiopythonCuts() {
  static const std::map<Str255, std::vector<int32_t>> cuts = {
      {"EcoRI", {547, 1963, 8754}},
      {"BamHI", {6901}},
      {"HindIII", {7836}},
      {"PstI", {1096}},
      {"SalI", {}},
      {"EcoRV", {355, 4594, 4839, 4991, 6564, 7124}},
      {"TaqI", {434, 545, 863, 965, 1046, 1330, 1835, 2310, 2502, 2516, 3573, 4033, 4835, 5182, 5516, 5787, 6566,
                8216, 9239, 9467}},
      {"MboII", {979, 1266, 1344, 1658, 1662, 2272, 3073, 3354, 3512, 4123, 4173, 4656, 5055, 5490, 6068, 6210,
                 6420, 6679, 6846, 6871, 7387, 7969, 8373, 8385, 8740, 9150}},
      {"BsaI", {338, 574}},
      {"BglI", {1314, 1730}},
  };
  return cuts;
}

TEST_F(Restriction, EveryCutInARealPlasmidIsWhereBiopythonFindsIt) {
  const std::string plasmid = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  ASSERT_EQ(plasmid.size(), 9609u);
  std::vector<std::string> names;
  for (const auto& [name, cuts] : BiopythonCuts()) names.push_back(name);
  TAnalysis* run = Map(plasmid, names, true);
  ASSERT_EQ(run->GetState(), kRunFinished);
  std::map<Str255, Entry> found = ByName(*run);
  ASSERT_EQ(found.size(), BiopythonCuts().size());
  for (const auto& [name, expected] : BiopythonCuts()) {
    SCOPED_TRACE(name);
    std::vector<int32_t> cuts = Cuts(found[name]);
    for (int32_t& cut : cuts) cut += 1;
    EXPECT_EQ(cuts, expected);
  }
  // SalI has no site in it and keeps its row; the kinds follow the cuts.
  EXPECT_TRUE(found["SalI"].sites.empty());
  EXPECT_EQ(found["SalI"].kind, kFivePrimeOverhang);
  EXPECT_EQ(found["EcoRV"].kind, kBluntEnds);
  EXPECT_EQ(found["PstI"].kind, kThreePrimeOverhang);
  // MboII (GAAGA, 13/12) read on the complementary strand: TCTTC at 1664 is stored at 1669,
  // its cut at 1669 - 12.
  const std::vector<Site>& mbo = found["MboII"].sites;
  EXPECT_NE(std::find(mbo.begin(), mbo.end(), Site{1669, 1657}), mbo.end());
  // The entries come in the chosen names' order, each enzyme's sites by position.
  const std::vector<Entry> entries = Entries(Results(*run));
  for (size_t i = 1; i < entries.size(); ++i) EXPECT_LT(CompareText(entries[i - 1].name, entries[i].name), 0);
  for (const Entry& e : entries)
    EXPECT_TRUE(std::is_sorted(e.sites.begin(), e.sites.end(),
                               [](const Site& a, const Site& b) { return a.position < b.position; }))
        << e.name;
}

TEST_F(Restriction, ASiteAcrossTheOriginIsFoundOnlyWhenTheSequenceIsCircular) {
  const std::string plasmid = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  // Turned so that the EcoRI site at 546 runs through the origin: G at the end, AATTC at the start.
  // Bio.Restriction on the turned plasmid: circular [1417, 8208, 1], linear [1417, 8208].
  const std::string turned = plasmid.substr(546) + plasmid.substr(0, 546);
  TAnalysis* circular = Map(turned, {"EcoRI"}, true);
  EXPECT_EQ(Cuts(ByName(*circular)["EcoRI"]), (std::vector<int32_t>{0, 1416, 8207}));
  const Entry across = ByName(*circular)["EcoRI"];
  EXPECT_EQ(across.sites.back(), (Site{9608, 0}));  // found at its position near the end
  TAnalysis* linear = Map(turned, {"EcoRI"}, false);
  EXPECT_EQ(Cuts(ByName(*linear)["EcoRI"]), (std::vector<int32_t>{1416, 8207}));
}

// The scan reads the sequence a megabase at a time. On a circle two residues longer than a
// megabase, an EcoRI site starting three residues before the end of the first piece runs through
// the two residues of the last piece and on into the first residues of the circle.
TEST_F(Restriction, ASiteThroughTheOriginIsFoundWhenTheLastPieceIsShorterThanTheSite) {
  constexpr int32_t kPiece = 1 << 20;
  std::string dna(size_t(kPiece) + 2, 'C');
  const int32_t at = kPiece - 1;
  dna.replace(size_t(at), 3, "GAA");
  dna.replace(0, 3, "TTC");
  TAnalysis* circular = Map(dna, {"EcoRI"}, true);
  EXPECT_EQ(ByName(*circular)["EcoRI"].sites, (std::vector<Site>{{at, at + 1}}));
  TAnalysis* linear = Map(dna, {"EcoRI"}, false);
  EXPECT_TRUE(ByName(*linear)["EcoRI"].sites.empty());
}

// A part of a circle is linear, except where it runs through the origin. Over 10..30 of a
// 40-base circle the range's last residues (GAA) and its first (TTC) are not neighbours in the
// molecule: no EcoRI site. Over 31..10 of a circle whose GAA is at 38..40 and TTC at 1..3 the map
// reads 31..40 then 1..10 and finds the site, 8 residues into the range.
TEST_F(Restriction, ARangeOfACircleJoinsItsPartsOnlyThroughTheOrigin) {
  struct Case {
    int32_t gaa, ttc, start, end;
    std::vector<Site> sites;
  };
  for (const Case& c : {Case{27, 10, 10, 30, {}}, Case{37, 0, 30, 10, {{7, 8}}}}) {
    SCOPED_TRACE(c.start);
    std::string dna(40, 'C');
    dna.replace(size_t(c.gaa), 3, "GAA");
    dna.replace(size_t(c.ttc), 3, "TTC");
    TAnalysis* run = EcoRIOverCircleRange(dna, c.start, c.end);
    ASSERT_NE(run, nullptr);
    ASSERT_EQ(run->GetState(), kRunFinished);
    EXPECT_EQ(ByName(*run)["EcoRI"].sites, c.sites);
  }
}

// FokI (GGATG, cutting 9 and 13 residues after its site) near both ends of 40 residues: on the
// complementary strand at 0 and on the given strand at 33 its cuts fall beyond the ends of the
// linear molecule, so only the site at 15 cuts it; the other two sites are kept without a cut. On
// the whole circle all three cut, round the origin. Bio.Restriction: linear [30], circular
// [28, 30, 8] (the residue after the cut, from 1).
TEST_F(Restriction, CutsBeyondTheEndsOfALinearMoleculeAreNotListed) {
  const std::string dna = "CATCC" + std::string(10, 'A') + "GGATG" + std::string(13, 'A') + "GGATGAA";
  TAnalysis* linear = Map(dna, {"FokI"});
  EXPECT_EQ(ByName(*linear)["FokI"].sites,
            (std::vector<Site>{{5, kNoCutInMolecule}, {15, 29}, {33, kNoCutInMolecule}}));
  // A digest planner reads the number of cuts beside the sites.
  EXPECT_EQ(Row(*linear, 1), (std::pair<Str255, Str255>{"3 (1 cut)", "30"}));
  TAnalysis* circular = Map(dna, {"FokI"}, true);
  EXPECT_EQ(ByName(*circular)["FokI"].sites, (std::vector<Site>{{5, 27}, {15, 29}, {33, 7}}));
}

// FokI sites at 112 and 133 of a linear range 105..145, as in pBR322: the one read on the
// complementary strand cuts before the range, the other after it. The row says that neither cuts,
// where a count of 2 and an empty list read as two cuts. Whole, the sequence is cut twice.
TEST_F(Restriction, SitesThatCutOutsideALinearRangeAreCountedWithoutCuts) {
  std::string dna(200, 'A');
  dna.replace(107, 5, "CATCC");
  dna.replace(132, 5, "GGATG");
  TAnalysis* range = RunRange(kRestrictionAnalysisID, NewSequence(dna), 104, 145, Choose({"FokI"}));
  ASSERT_NE(range, nullptr);
  ASSERT_EQ(range->GetState(), kRunFinished);
  EXPECT_EQ(ByName(*range)["FokI"].sites, (std::vector<Site>{{8, kNoCutInMolecule}, {28, kNoCutInMolecule}}));
  EXPECT_EQ(Row(*range, 1), (std::pair<Str255, Str255>{"2 (no cut)", "None: the sites cut outside the sequence"}));
  EXPECT_EQ(Row(*Map(dna, {"FokI"}), 1), (std::pair<Str255, Str255>{"2", "95/147"}));
}

// A sequence numbered near the largest number a position can have: its cut positions have ten
// digits, and the cuts' column is wide enough for one whole.
TEST_F(Restriction, TheCutsColumnHoldsACutPositionOfTenDigits) {
  std::string dna(60, 'C');
  dna.replace(20, 6, "GAATTC");
  TSequence* sequence = NewSequence(dna);
  sequence->SetFirstNumber(2147483000);
  TAnalysis* run = RunAnalysis(kRestrictionAnalysisID, DocumentOf(sequence), sequence, Choose({"EcoRI"}));
  ASSERT_NE(run, nullptr);
  const Str255 cut = Row(*run, 1).second;
  EXPECT_EQ(cut, "2147483021");
  const CellTextStyle style;
  bool last = false;
  EXPECT_GE(Results(*run).MakeCellDrawer()->MeasureCell(TableCell{0, 2}, style, last), MeasureStyledTextWidth(cut, style));
}

// ---- The scan ------------------------------------------------------------------------------------

TEST_F(Restriction, PalindromesAreFoundOnceAndOtherSitesOnBothStrands) {
  // A palindrome at 10 gives one site; a five-letter site read on the complementary strand at 10
  // is stored at 15 with its cut at 15 - bottom cut.
  const std::string list = "Test Sites";
  SaveEnzymeListFile(list, {Record("Pal", "GAATTC", 1, 5), Record("Asym", "GAAGA", 13, 12)});
  std::string dna(40, 'C');
  dna.replace(10, 6, "GAATTC");
  TAnalysis* run = Map(dna, {"Pal"}, false, list);
  EXPECT_EQ(ByName(*run)["Pal"].sites, (std::vector<Site>{{10, 11}}));
  std::string other(40, 'C');
  other.replace(10, 5, "TCTTC");
  run = Map(other, {"Asym"}, false, list);
  EXPECT_EQ(ByName(*run)["Asym"].sites, (std::vector<Site>{{15, 3}}));
}

// The plain scan of the analysis as the pattern matcher states it: every position, every record,
// the given strand first; on a circular sequence the text runs on into its first residues, and on
// a linear one a cut at or beyond an end is none.
std::map<Str255, std::vector<Site>> PlainScan(const std::string& dna, const std::vector<EnzymeRecord>& records,
                                             bool circular) {
  std::map<Str255, std::vector<Site>> out;
  const int32_t n = int32_t(dna.size());
  size_t longest = 1;
  for (const EnzymeRecord& r : records) longest = std::max(longest, r.site.size());
  const std::string wrap = circular ? dna.substr(0, std::min(longest, dna.size())) : std::string();
  auto around = [&](int64_t v) { return circular ? int32_t(((v % n) + n) % n) : int32_t(v); };
  // A linear molecule is cut between two of its residues, or not at all.
  auto cutAt = [&](int64_t v) { return circular || (v >= 1 && v <= n - 1) ? around(v) : kNoCutInMolecule; };
  for (const EnzymeRecord& r : records) {
    SearchPattern pattern;
    ClearSearchPattern(pattern);
    pattern.pattern = r.site;
    PrepareReverseComplementPattern(pattern, 0);
    const int32_t len = int32_t(r.site.size());
    std::vector<Site>& sites = out[r.name];
    for (int32_t p = 0; p < n; ++p) {
      const std::string text = dna.substr(size_t(p));
      int16_t mismatches = 0;
      const auto* t = reinterpret_cast<const uint8_t*>(text.c_str());
      const auto* c = reinterpret_cast<const uint8_t*>(wrap.c_str());
      if (MatchSearchPatternForward(pattern, t, c, mismatches, nullptr))
        sites.push_back({around(p), cutAt(int64_t(p) + r.topCut)});
      else if (!IsSearchPatternPalindromic(pattern) && MatchSearchPatternReverse(pattern, t, c, mismatches, nullptr))
        sites.push_back({around(int64_t(p) + len), cutAt(int64_t(p) + len - r.bottomCut)});
    }
  }
  return out;
}

TEST_F(Restriction, TheIndexedScanFindsWhatThePlainScanFindsOverBatchesAmbiguitiesAndTheOrigin) {
  std::mt19937 random(34);
  const std::string patternLetters = "ACGTACGTACGTACGTNRYWSKMBDHV";
  std::vector<EnzymeRecord> records;
  std::vector<std::string> names;
  for (int i = 0; i < 150; ++i) {
    std::string site;
    const size_t length = 1 + random() % 9;
    for (size_t k = 0; k < length; ++k) site += patternLetters[random() % patternLetters.size()];
    char name[8];
    std::snprintf(name, sizeof name, "E%03d", i);
    records.push_back(Record(name, site, int16_t(int(random() % 30) - 10), int16_t(int(random() % 30) - 10)));
    names.push_back(name);
  }
  SaveEnzymeListFile("Random Sites", records);
  for (bool circular : {false, true}) {
    SCOPED_TRACE(circular);
    std::string dna;
    for (int i = 0; i < 1500; ++i) dna += "ACGTACGTACGTACGTNRY"[random() % 19];
    TAnalysis* run = Map(dna, names, circular, "Random Sites");
    std::map<Str255, std::vector<Site>> expected = PlainScan(dna, records, circular);
    std::map<Str255, Entry> found = ByName(*run);
    ASSERT_EQ(found.size(), 150u);
    for (const auto& [name, sites] : expected) EXPECT_EQ(found[name].sites, sites) << name;
  }
}

TEST_F(Restriction, TwoHundredFiftyEnzymesAreScannedInBatchesAndKeepTheirOrder) {
  std::vector<EnzymeRecord> records;
  std::vector<std::string> names;
  std::string dna;
  for (int i = 0; i < 250; ++i) {
    // Sites of eight letters from the number's base-4 digits, each once in the sequence.
    std::string site = "GG";
    for (int k = 0, v = i; k < 6; ++k, v /= 4) site += "ACGT"[v % 4];
    char name[8];
    std::snprintf(name, sizeof name, "Z%03d", i);
    records.push_back(Record(name, site, 0, 8));
    names.push_back(name);
    dna += "TTTT" + site;
  }
  SaveEnzymeListFile("Many Sites", records);
  TAnalysis* run = Map(dna, names, false, "Many Sites");
  const std::vector<Entry> entries = Entries(Results(*run));
  ASSERT_EQ(entries.size(), 250u);
  for (int i = 0; i < 250; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[size_t(i)].name, names[size_t(i)]);
    const std::vector<Site>& sites = entries[size_t(i)].sites;
    EXPECT_NE(std::find(sites.begin(), sites.end(), Site{12 * i + 4, 12 * i + 4}), sites.end());
  }
}

TEST_F(Restriction, AChosenNameTheListLacksKeepsItsRowAndNeverBorrowsAnotherEnzymesSite) {
  // The list changed after the choice: "Bbb" is gone. Paired by index, Ccc would take Ddd's site
  // and Ddd would read past the list.
  SaveEnzymeListFile("Changed List", {Record("Aaa", "AAAAAA", 3, 3), Record("Ccc", "CCCCCC", 3, 3),
                                       Record("Ddd", "GATATC", 3, 3)});
  const std::string dna = "TTAAAAAATTCCCCCCTTGATATCTT";
  TAnalysis* run = Map(dna, {"Aaa", "Bbb", "Ccc", "Ddd"}, false, "Changed List");
  ASSERT_EQ(run->GetState(), kRunFinished);
  std::vector<Entry> entries = Entries(Results(*run));
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[1].name, "Bbb");
  EXPECT_EQ(entries[1].kind, kEnzymeNotInList);
  EXPECT_TRUE(entries[1].sites.empty());
  EXPECT_EQ(entries[2].sites, (std::vector<Site>{{10, 13}}));
  EXPECT_EQ(entries[3].sites, (std::vector<Site>{{18, 21}}));
  // The table says so.
  std::unique_ptr<TResultCellDrawer> drawer = Results(*run).MakeCellDrawer();
  Str255 text;
  drawer->GetCellString(TableCell{2, 1}, text);
  EXPECT_EQ(text, "Not in the list");
}

// A choice kept in another order than the list's (an older document's): each name still takes its
// own record.
TEST_F(Restriction, NamesChosenOutOfTheListsOrderKeepTheirOwnSites) {
  SaveEnzymeListFile("Three Sites", {Record("Aaa", "AAAAAA", 3, 3), Record("Ccc", "CCCCCC", 3, 3),
                                      Record("Ddd", "GATATC", 3, 3)});
  TSequence* sequence = NewSequence("TTAAAAAATTCCCCCCTTGATATCTT");
  TAnalysis* run = RunAnalysis(kRestrictionAnalysisID, DocumentOf(sequence), sequence, [](TAnalysisArgs& a) {
    auto& args = dynamic_cast<TDnaRestrictionArgs&>(a);
    args.fEnzymeFile = "Three Sites";
    for (const char* name : {"Ddd", "Aaa", "Ccc"}) args.GetChosen().AppendName(name);
  });
  ASSERT_NE(run, nullptr);
  const std::vector<Entry> entries = Entries(Results(*run));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "Ddd");
  EXPECT_EQ(entries[0].sites, (std::vector<Site>{{18, 21}}));
  EXPECT_EQ(entries[1].sites, (std::vector<Site>{{2, 5}}));
  EXPECT_EQ(entries[2].sites, (std::vector<Site>{{10, 13}}));
}

TEST_F(Restriction, AFrequentCutterOfALongSequenceKeepsEverySite) {
  // MboI (GATC) every 8 residues of 400,000: 50,000 sites, gathered and written in pieces.
  std::string dna;
  for (int i = 0; i < 50000; ++i) dna += "GATCAAAA";
  TAnalysis* run = Map(dna, {"MboI"});
  const Entry mbo = ByName(*run)["MboI"];
  ASSERT_EQ(mbo.sites.size(), 50000u);
  // MboI cuts before its site: the first site's cut is the start of the molecule, no cut of it.
  EXPECT_EQ(mbo.sites[0], (Site{0, kNoCutInMolecule}));
  for (size_t i = 997; i < mbo.sites.size(); i += 997) EXPECT_EQ(mbo.sites[i], (Site{int32_t(8 * i), int32_t(8 * i)}));
  EXPECT_EQ(mbo.sites.back(), (Site{399992, 399992}));
}

TEST_F(Restriction, WhileTheRunAccumulatesEveryEntryReadsEmpty) {
  TBlockStreamDocument notebook(nullptr);
  ResidueNumbering numbering;
  InitDefaultResidueNumbering(numbering);
  TDnaRestrictionResults results(&notebook, "t", 100, numbering, false);
  results.AddEnzyme("EcoRI", 1, kFivePrimeOverhang);
  results.AddSite(1, 10, 11);
  Str255 name = "x";
  int16_t kind = 9;
  int32_t count = 9;
  results.ReadEnzymeEntry(1, name, kind, count);
  EXPECT_TRUE(name.empty());
  EXPECT_EQ(kind, 0);
  EXPECT_EQ(count, 0);
  results.FinishSites(nullptr);
  results.ReadEnzymeEntry(1, name, kind, count);
  EXPECT_EQ(name, "EcoRI");
  EXPECT_EQ(count, 1);
}

TEST_F(Restriction, AMissingEnzymeListFailsTheRunWithAMessageNamingIt) {
  TSequence* sequence = NewSequence("GAATTCAAAA");
  auto analysis = std::make_unique<TAnalysis>(kRestrictionAnalysisID, InputOf(DocumentOf(sequence), {sequence}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  auto& args = dynamic_cast<TDnaRestrictionArgs&>(*analysis->GetArgs());
  args.fEnzymeFile = "Gone List";
  args.GetChosen().AddName("EcoRI");
  std::vector<TAnalysis*> runs;
  analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
  RunTasks();
  PerformDelayedNotifies();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs.front()->GetState(), kRunFailed);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("The enzyme list of the restriction map could not be read."), std::string::npos) << fAlerts[0];
  EXPECT_NE(fAlerts[0].find("not found (Gone List)"), std::string::npos) << fAlerts[0];
  fAlerts.clear();
}

// ---- Choosing ------------------------------------------------------------------------------------

TEST_F(Restriction, AChosenEnzymeWithoutASiteLeavesTheChoiceAfterOneAlertNamingIt) {
  SaveEnzymeListFile("With A Gap", {Record("Aaa", "AAAAAA", 3, 3), Record("Nosite", "", 0, 0),
                                     Record("Ccc", "CCCCCC", 3, 3)});
  TDnaRestrictionArgs args;
  args.fEnzymeFile = "With A Gap";
  for (const char* name : {"Aaa", "Ccc", "Nosite"}) args.GetChosen().AddName(name);
  args.CheckChosenSites();
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("Nosite"), std::string::npos);
  fAlerts.clear();
  ASSERT_EQ(args.GetChosen().GetCount(), 2);
  EXPECT_EQ(args.GetChosen().GetNameInfo(2), "Ccc");
}

TEST_F(Restriction, AChosenListIsSavedAsAListOfItsOwnWithTheSitesOfItsSource) {
  TEnzymeList chosen;
  for (const char* name : {"EcoRI", "BamHI", "NotI"}) chosen.AddName(name);
  TEnzymeList available;
  ASSERT_TRUE(available.CanSaveSets());
  EXPECT_EQ(available.SaveSet("My Favourites", "REBASE Enzymes", chosen), "My Favourites");
  const std::vector<EnzymeRecord> mine = LoadEnzymeList("My Favourites");
  ASSERT_EQ(mine.size(), 3u);
  EXPECT_EQ(mine[0].name, "BamHI");
  EXPECT_EQ(mine[2].name, "NotI");
  EXPECT_EQ(mine[2].site, "GCGGCCGC");
  EXPECT_TRUE(std::filesystem::exists(gDataFolderRegistry->LocateFolderPath(kEnzymeFolderKey) / "My Favourites.ls0"));
  // A name is a file name in the enzyme folder, never a way out of it.
  for (const char* bad : {"../Escaped", "a/b", ".hidden", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(SaveEnzymeListFile(bad, mine), CException_AC);
  }
  EXPECT_FALSE(std::filesystem::exists(gDataFolderRegistry->LocateFolderPath(kEnzymeFolderKey).parent_path() /
                                       "Escaped.ls0"));
}

// ---- Stored forms --------------------------------------------------------------------------------

TEST_F(Restriction, StoredParametersReadBack) {
  TDnaRestrictionArgs args;
  args.fEnzymeFile = "Commercial Enzymes";
  args.fDisplayMode = kCutSiteDisplay;
  args.GetChosen().AddName("PstI");
  args.GetChosen().AddName("EcoRI");
  CMemoryStream_AC stream;
  args.WriteTo(stream);
  stream.SetPosition(0);
  TDnaRestrictionArgs back;
  back.ReadFrom(stream);
  EXPECT_EQ(back.fEnzymeFile, "Commercial Enzymes");
  EXPECT_EQ(back.fDisplayMode, kCutSiteDisplay);
  ASSERT_EQ(back.GetChosen().GetCount(), 2);
  EXPECT_EQ(back.GetChosen().GetNameInfo(1), "EcoRI");
  // A copy holds the same choice.
  std::unique_ptr<TDnaRestrictionArgs> copy(back.Clone(nullptr));
  EXPECT_EQ(copy->GetChosen().GetNameInfo(2), "PstI");
}

TEST_F(Restriction, StoredResultsReadBackFinishedAndOlderFilesKeepTheMatchListAfterTheTable) {
  const std::string plasmid = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  TAnalysis* run = Map(plasmid, {"EcoRI", "PstI"}, true);
  TDnaRestrictionResults& results = Results(*run);
  const std::vector<Entry> before = Entries(results);
  // Stored in the notebook, as a saved notebook holds it.
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  stream->WriteObject(&results);
  stream->SetPosition(0);
  std::unique_ptr<TObject> object(stream->ReadObject());
  auto* back = dynamic_cast<TDnaRestrictionResults*>(object.get());
  ASSERT_NE(back, nullptr);
  EXPECT_FALSE(back->IsAccumulating());
  EXPECT_TRUE(back->HasTextCells());
  ASSERT_EQ(Entries(*back).size(), before.size());
  EXPECT_EQ(Entries(*back)[0].sites, before[0].sites);
  // A copy starts finished with its own match list.
  std::unique_ptr<TDnaRestrictionResults> copy(results.Clone(results.GetOwner()));
  EXPECT_EQ(Entries(*copy)[1].sites, before[1].sites);
  // An older file (0x01506000): the table record without a data-set list and with the width
  // lists' older form (count, byte length), then the match list's object record.
  TDnaRestrictionResults bare;
  uint16_t currentID = 0;
  std::unique_ptr<TBlockStream> current = fNotebook->NewStream(currentID, 0);
  static_cast<TTableResults&>(bare).WriteTo(*current);
  const std::string record = StreamBytes(*current);
  ASSERT_EQ(record.substr(0, 4), std::string(4, '\0'));  // no data sets
  uint16_t oldID = 0;
  std::unique_ptr<TBlockStream> old = fNotebook->NewStream(oldID, 0);
  const std::string olderRecord = record.substr(4) + std::string(8, '\0');
  old->WriteBytes(olderRecord.data(), int64_t(olderRecord.size()));
  old->WriteObject(results.GetMatchList());
  old->SetPosition(0);
  gStreamVersion = 0x01506000;
  TDnaRestrictionResults older;
  older.ReadFrom(*old);
  gStreamVersion = kCurrentStreamVersion;
  ASSERT_NE(older.GetMatchList(), nullptr);
  EXPECT_EQ(Entries(older)[0].sites, before[0].sites);
  // A newer result whose first data set is no match list is damaged.
  std::unique_ptr<TBlockStream> damaged = NotebookStreamOf(record);
  TDnaRestrictionResults refused;
  EXPECT_THROW(refused.ReadFrom(*damaged), CException_AC);
  // The objects read here share the run's data stream: they leave it to the run.
  back->GetMatchList()->ReleaseStream();
  older.GetMatchList()->ReleaseStream();
}

// A stored match list whose counts run beyond its data is damaged: an entry's site count beyond
// the data left, or a list naming more entries than its data can index.
TEST_F(Restriction, MatchListsWhoseCountsPassTheirDataAreRefused) {
  TAnalysis* run = Map("AAGAATTCAAGAATTCAA", {"EcoRI"});
  TRestrictionMatchList* list = Results(*run).GetMatchList();
  ASSERT_NE(list, nullptr);
  std::unique_ptr<TRestrictionMatchList> copy(dynamic_cast<TRestrictionMatchList*>(list->Clone(fNotebook.get())));
  ASSERT_NE(copy, nullptr);

  // Named in the list's record: 1000 entries, over data of one.
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stored = fNotebook->NewStream(id, 0);
  copy->WriteTo(*stored);
  std::string record = StreamBytes(*stored);
  const std::string thousand("\0\0\x03\xE8", 4);
  record.replace(record.size() - 12, 8, thousand + thousand);  // entry count, next entry
  std::unique_ptr<TBlockStream> damaged = NotebookStreamOf(record);
  TRestrictionMatchList refused;
  EXPECT_THROW(refused.ReadFrom(*damaged), CException_AC);
  refused.ReleaseStream();  // the copy's data stays the copy's

  // An entry claiming more sites than follow it.
  Str255 name;
  int16_t kind = 0;
  int32_t count = 0;
  copy->ReadEnzymeEntry(1, name, kind, count);
  EXPECT_EQ(count, 2);
  copy->SeekToEntry(1);
  copy->DataStream().WriteLong(3);
  EXPECT_THROW(copy->ReadEnzymeEntry(1, name, kind, count), CException_AC);
}

// ---- The table -----------------------------------------------------------------------------------

class RestrictionTable : public Restriction {
 protected:
  TDnaRestrictionCellDrawer& Drawer(TAnalysis& run) {
    fDrawer = Results(run).MakeCellDrawer();
    auto* drawer = dynamic_cast<TDnaRestrictionCellDrawer*>(fDrawer.get());
    if (drawer == nullptr) throw std::logic_error("not the restriction drawer");
    return *drawer;
  }
  std::vector<Str255> ShownNames(TDnaRestrictionCellDrawer& drawer) {
    std::vector<Str255> names;
    for (int32_t row = 1; row <= drawer.CountShownRows(); ++row) {
      Str255 name;
      drawer.GetCellString(TableCell{row, 0}, name);
      names.push_back(name);
    }
    return names;
  }
  std::unique_ptr<TResultCellDrawer> fDrawer;
};

TEST_F(RestrictionTable, TheFilterHidesRowsBySitesAndByOverhang) {
  const std::string plasmid = ResiduesOfDataFile("sequence/bio-NC_005816.gb");
  TAnalysis* run = Map(plasmid, {"EcoRI", "EcoRV", "PstI", "SalI"}, true);
  TDnaRestrictionCellDrawer& drawer = Drawer(*run);
  // By default every enzyme shows, SalI without sites too.
  EXPECT_EQ(ShownNames(drawer), (std::vector<Str255>{"EcoRI", "EcoRV", "PstI", "SalI"}));
  TDnaRestrictionCellDrawer::Filter filter;
  filter.useMinimum = true;
  drawer.SetFilter(filter);
  EXPECT_EQ(ShownNames(drawer), (std::vector<Str255>{"EcoRI", "EcoRV", "PstI"}));
  filter = {};
  filter.show5Prime = false;
  drawer.SetFilter(filter);
  EXPECT_EQ(ShownNames(drawer), (std::vector<Str255>{"EcoRV", "PstI"}));
  // Cutting once: at least 1 and at most 1.
  filter = {};
  filter.useMinimum = filter.useMaximum = true;
  filter.minimum = filter.maximum = 1;
  drawer.SetFilter(filter);
  EXPECT_EQ(ShownNames(drawer), (std::vector<Str255>{"PstI"}));
}

TEST_F(RestrictionTable, CutPositionsWrapToTheColumnsWidthAndCopyJoinedBySlashes) {
  // 25 sites, in a column four numbers wide: 7 lines.
  std::string dna;
  for (int i = 0; i < 25; ++i) dna += "AAAGAATTCAAA";
  TAnalysis* run = Map(dna, {"EcoRI"});
  TDnaRestrictionCellDrawer& drawer = Drawer(*run);
  EXPECT_EQ(drawer.CountColumns(), 2);
  CellTextStyle style;
  style.size = 10;
  const int16_t line = drawer.GetRowHeight(TableCell{1, 1}, style);
  ASSERT_GT(line, 0);
  // The width of "000000000" in that style, as the drawer measures it.
  Results(*run).SetStoredColumnWidth(2, 1);
  const int16_t oneAPerLine = drawer.GetRowHeight(TableCell{1, 2}, style);
  EXPECT_EQ(oneAPerLine, 25 * line);
  // The narrowest column that takes two numbers a line is two numbers wide.
  int16_t two = 1;
  while (drawer.GetRowHeight(TableCell{1, 2}, style) == 25 * line && two < 500) {
    ++two;
    Results(*run).SetStoredColumnWidth(2, two);
  }
  const int16_t number = int16_t(two / 2);
  Results(*run).SetStoredColumnWidth(2, int16_t(4 * number + number / 2));
  EXPECT_EQ(drawer.GetRowHeight(TableCell{1, 2}, style), 7 * line);
  Str255 text;
  drawer.GetCellString(TableCell{1, 2}, text);
  EXPECT_EQ(std::count(text.begin(), text.end(), '/'), 24);
  EXPECT_EQ(text.substr(0, 9), "5/17/29/4");
  drawer.GetCellString(TableCell{1, 1}, text);
  EXPECT_EQ(text, "25");
  drawer.GetCellString(TableCell{0, 2}, text);
  EXPECT_EQ(text, "Cut site");
}

TEST_F(RestrictionTable, AFrequentCuttersRowStaysWithinWhatARowCanHold) {
  std::string dna;
  for (int i = 0; i < 20000; ++i) dna += "GATCAAAA";
  TAnalysis* run = Map(dna, {"MboI"});
  TDnaRestrictionCellDrawer& drawer = Drawer(*run);
  CellTextStyle style;
  Results(*run).SetStoredColumnWidth(2, 1);
  const int16_t height = drawer.GetRowHeight(TableCell{1, 2}, style);
  EXPECT_GT(height, 0);
  EXPECT_LE(height, kTallestRestrictionRow);
}

TEST_F(RestrictionTable, TheMapPutsTheSequencesEndsAtTheCellsEdges) {
  TAnalysis* run = Map(std::string(1000, 'A') + "GAATTC", {"EcoRI"}, false, "REBASE Enzymes", kRestrictionMapDisplay);
  TDnaRestrictionCellDrawer& drawer = Drawer(*run);
  EXPECT_FALSE(Results(*run).HasTextCells());
  EXPECT_EQ(drawer.CountColumns(), 1);
  const Rect rect{0, 20, 10, 420};
  EXPECT_EQ(drawer.PositionToPixel(rect, 0), 20);
  EXPECT_EQ(drawer.PositionToPixel(rect, 1006), 420);
  EXPECT_EQ(drawer.PositionToPixel(rect, 503), 220);
  // The map's cells copy as nothing but their names.
  Str255 text;
  drawer.GetCellString(TableCell{1, 1}, text);
  EXPECT_TRUE(text.empty());
  drawer.GetCellString(TableCell{1, 0}, text);
  EXPECT_EQ(text, "EcoRI");
}

}  // namespace
}  // namespace quillon::test
