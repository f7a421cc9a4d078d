// The protein cleavage: the protease list files and their reader, the sites found (as EMBOSS
// pepdigest finds them for the proteases both know), batches, a protease the list no longer
// holds, what the table shows and how high its rows are, and the presentation after a notebook
// is opened again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "analyses/protein/Cleavage.h"
#include "analyses/protein/CleavageResults.h"
#include "analyses/protein/PrositeFiles.h"
#include "analysis/Analysis.h"
#include "app/BlockStreamDocument.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/resources/Alerts.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace quillon::test {
namespace {

class Cleavage : public AnalysesTest {
 protected:
  void RegisterArgsClasses() override {
    AnalysesTest::RegisterArgsClasses();
    RegisterCleavageClasses();
  }
  // The data folder outlives the test: its lists are removed before and after it, so that neither
  // another test of these nor one of another suite (which lists the folder) meets them.
  void SetUp() override {
    AnalysesTest::SetUp();
    RemoveLists();
  }
  void TearDown() override {
    RemoveLists();
    AnalysesTest::TearDown();
  }
  static void RemoveLists() {
    for (const char* name : {"Many.ls1", "Changed.ls1"}) fs::remove(Folder() / name);
  }
  static fs::path Folder() { return gDataFolderRegistry->LocateFolderPath(kEnzymeListsFolder); }
  TAnalysis* Digest(TSequence* sequence, const std::vector<std::string>& proteases, int16_t presentation = kCutPositions,
                    const std::string& file = kShippedProteaseList) {
    return RunAnalysis(kProteinCleavageID, DocumentOf(sequence), sequence, [&](TAnalysisArgs& args) {
      auto& cleavage = dynamic_cast<TProteinCleavageArgs&>(args);
      cleavage.fListFile = file;
      cleavage.fPresentation = presentation;
      for (const std::string& name : proteases) cleavage.fChosen->AddName(name);
    });
  }
  static TProteinCleavageResults& Results(TAnalysis* run) {
    EXPECT_NE(run, nullptr);
    EXPECT_EQ(run->GetState(), kRunFinished);
    return dynamic_cast<TProteinCleavageResults&>(*run->GetResultsItem(1));
  }
  // Each entry's name with the residue numbers it shows.
  static std::map<std::string, std::set<int32_t>> Shown(TProteinCleavageResults& results) {
    std::map<std::string, std::set<int32_t>> out;
    for (int32_t entry = 1; entry <= results.CountEntries(); ++entry) {
      std::set<int32_t>& numbers = out[results.ReadEntryHeader(entry).name];
      for (int64_t position : results.ShownPositions(entry))
        numbers.insert(ResidueNumberAt(results.GetNumbering(), int32_t(position)));
    }
    return out;
  }
};

// The fragments' starts of each digestion of a pepdigest output, by enzyme ("Trypsin" and, with
// -unfavoured, "Trypsin+").
std::map<std::string, std::set<int32_t>> PepdigestStarts(const std::string& relative) {
  std::map<std::string, std::set<int32_t>> starts;
  std::istringstream in(ReadFileBytes(DataPath(relative)));
  std::string enzyme;
  bool unfavoured = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find("-unfavoured") != std::string::npos) unfavoured = true;
    const std::string lead = "# Complete digestion with ";
    if (line.rfind(lead, 0) == 0) {
      enzyme = line.substr(lead.size(), line.find(" yields") - lead.size()) + (unfavoured ? "+" : "");
      starts[enzyme];
      unfavoured = false;
      continue;
    }
    std::istringstream fields(line);
    int32_t start = 0, end = 0;
    if (!enzyme.empty() && line.size() > 0 && line[0] == ' ' && (fields >> start >> end) && start > 1)
      starts[enzyme].insert(start);
  }
  return starts;
}

TEST_F(Cleavage, TheListFileIsReadInFileOrderWithinItsLimits) {
  auto file = [](std::vector<ProteaseEntry> entries, int32_t count) {
    CMemoryStream_AC stream;
    WriteFileVersionStamp(stream, kCurrentStreamVersion, kOldestFileReader);
    stream.WriteLong(count);
    for (const ProteaseEntry& entry : entries) {
      stream.WritePString(entry.name);
      stream.WritePString(entry.sitePattern);
      stream.WriteLong(0);
    }
    return stream.BytesAsString();
  };
  const std::string longest(31, 'z');
  struct Case {
    std::string bytes;
    std::vector<std::string> names;
    int32_t error;
  };
  const Case cases[] = {
      {file({}, 0), {}, 0},
      {file({{"Zeta", "K'"}, {"Alpha", "R'"}}, 2), {"Zeta", "Alpha"}, 0},  // not sorted: kept as it is
      {file({{longest, "K'"}}, 1), {longest}, 0},
      {file({{"Alpha", "K'"}, {std::string(32, 'y'), "K'"}}, 2), {"Alpha"}, paramErr},
      {file({{"Alpha", "K'"}}, 2), {"Alpha"}, eofErr},  // a truncated file
  };
  for (const Case& c : cases) {
    TProteinEnzymeList list;
    list.AppendName("Before");  // reading appends
    CMemoryStream_AC stream(c.bytes);
    int32_t error = 0;
    try {
      list.ReadListFile(stream);
    } catch (const CException_AC& e) {
      error = e.GetError();
    }
    EXPECT_EQ(error, c.error);
    std::vector<std::string> names;
    for (int32_t i = 2; i <= list.GetCount(); ++i) names.push_back(list.GetNameInfo(i));
    if (c.error != eofErr) {
      EXPECT_EQ(names, c.names);
    }
  }
}

TEST_F(Cleavage, TheShippedListHoldsCommonProteasesSortedWithPatternsTheEngineTakes) {
  TProteinEnzymeList list;
  std::unique_ptr<TFile> file(gDataFolderRegistry->OpenFile(kEnzymeListsFolder, kShippedProteaseList, kProteaseListType, false, false));
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->OpenFile(), noErr);
  FileStream stream(file.get());
  list.ReadListFile(stream);
  ASSERT_GE(list.GetCount(), 25);
  for (int32_t i = 2; i <= list.GetCount(); ++i)
    EXPECT_LT(TNameList::CompareNames(list.GetNameInfo(i - 1), list.GetNameInfo(i)), 0) << list.GetNameInfo(i);
  for (const char* name : {"Trypsin", "Chymotrypsin", "CNBr", "Asp-N", "Lys-C", "TEV protease"})
    EXPECT_GT(list.FindName(name), 0) << name;
  file->CloseFile();
}

// The sites of each protease whose rule both programs share equal pepdigest's fragments' starts
// (the cut position of a site is the first residue after the cut). EMBOSS's trypsin also spares
// K and R before K, R, I, F and L; with -unfavoured it cuts after every K and R, of which ours
// leaves out those before P.
TEST_F(Cleavage, CutPositionsEqualThoseOfPepdigest) {
  const std::map<std::string, std::string> ours = {
      {"Lys-C", "Lys-C"}, {"Arg-C", "Arg-C"},          {"Asp-N", "Asp-N"}, {"V8-phosph", "Glu-C (phosphate)"},
      {"CNBr", "CNBr"},   {"Chymotrypsin", "Chymotrypsin"}};
  const struct {
    const char* sequence;
    const char* expected;
  } proteins[] = {{"sequence/bio-P39896.sp", "analyses/pepdigest-P39896.txt"},
                  {"sequence/bio-F2CXE6.sp", "analyses/pepdigest-F2CXE6.txt"},
                  {"sequence/emboss-amir.swiss", "analyses/pepdigest-amir.txt"},
                  {"sequence/emboss-prot.swiss", "analyses/pepdigest-prot.txt"}};
  for (const auto& protein : proteins) {
    SCOPED_TRACE(protein.sequence);
    const std::string residues = ResiduesOfDataFile(protein.sequence);
    const auto expected = PepdigestStarts(protein.expected);
    std::vector<std::string> chosen = {"Trypsin"};
    for (const auto& [emboss, name] : ours) chosen.push_back(name);
    auto shown = Shown(Results(Digest(NewSequence(residues, 2, "p"), chosen)));
    for (const auto& [emboss, name] : ours) EXPECT_EQ(shown[name], expected.at(emboss)) << name;
    std::set<int32_t> trypsin;
    for (int32_t start : expected.at("Trypsin+"))
      if (residues[size_t(start - 1)] != 'P') trypsin.insert(start);
    EXPECT_EQ(shown["Trypsin"], trypsin);
    for (int32_t start : expected.at("Trypsin")) EXPECT_EQ(trypsin.count(start), 1u) << start;
  }
}

TEST_F(Cleavage, RecognitionOrCutPositionsAreShownAndTheChoiceHoldsInAReopenedNotebook) {
  TSequence* sequence = NewSequence("AAKPAKAGR", 2, "p");
  for (int16_t presentation : {kRecognitionPositions, kCutPositions}) {
    SCOPED_TRACE(presentation);
    TAnalysis* run = Digest(sequence, {"Trypsin", "Asp-N"}, presentation);
    TProteinCleavageResults& results = Results(run);
    EXPECT_EQ(results.fCutPresentation, presentation == kCutPositions);
    std::unique_ptr<TResultCellDrawer> drawer = results.MakeCellDrawer();
    Str255 title, sites, noSites;
    drawer->GetCellString(TableCell{0, 2}, title);
    drawer->GetCellString(TableCell{2, 2}, sites);  // Trypsin, after Asp-N
    drawer->GetCellString(TableCell{1, 2}, noSites);
    EXPECT_EQ(title, presentation == kCutPositions ? "Cut site" : "Recognition site");
    EXPECT_EQ(sites, presentation == kCutPositions ? "7" : "6");  // K at 6 (K3 stands before P)
    EXPECT_EQ(noSites, "");
    // Read back as a notebook keeps it: the results alone say cut positions; the view sets the
    // flag from the run's parameters when it takes the run.
    std::unique_ptr<TProteinCleavageResults> copy(results.Clone(fNotebook.get()));
    uint16_t id = 0;
    std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
    stream->WriteObject(copy.get());
    copy->GetMatchList()->ReleaseStream();
    stream->SetPosition(0);
    std::unique_ptr<TProteinCleavageResults> back(dynamic_cast<TProteinCleavageResults*>(stream->ReadObject()));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->fCutPresentation);
    auto* view = dynamic_cast<TRestrictionResultsView*>(fNotebooks.placed.back().get());
    ASSERT_NE(view, nullptr);
    std::unique_ptr<TAnalysis> reopened = run->CloneWithoutResults();
    reopened->GetResults()->Append(back.release());
    view->AttachAnalysis(reopened.release(), false);
    auto& attached = dynamic_cast<TProteinCleavageResults&>(*view->GetAnalysis()->GetResultsItem(1));
    EXPECT_EQ(attached.fCutPresentation, presentation == kCutPositions);
  }
}

TEST_F(Cleavage, ManyProteasesRunInBatchesOf100AndKeepTheirOrderAndEntries) {
  // 250 proteases of a list written for the test; every fifth cuts after W.
  std::vector<ProteaseEntry> entries;
  for (int32_t i = 1; i <= 250; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Protease %03d", i);
    entries.push_back({name, i % 5 == 0 ? "W'-x" : "C-C-C'-x"});
  }
  WriteFileBytes(Folder() / "Many.ls1", WriteProteaseListFile(entries));
  std::vector<std::string> names;
  for (const ProteaseEntry& entry : entries) names.push_back(entry.name);
  for (const std::string residues : {"AWAWA", ""}) {
    SCOPED_TRACE(residues);
    TProteinCleavageResults& results = Results(Digest(NewSequence(residues, 2, "p"), names, kCutPositions, "Many.ls1"));
    ASSERT_EQ(results.CountEntries(), 250);
    for (int32_t entry = 1; entry <= 250; ++entry) {
      const CleavageEntryHeader header = results.ReadEntryHeader(entry);
      EXPECT_EQ(header.name, names[size_t(entry - 1)]);
      EXPECT_EQ(header.sites, !residues.empty() && entry % 5 == 0 ? 2 : 0) << header.name;
    }
  }
}

// A chosen protease that the list file no longer holds keeps its row, with no sites, and the run
// says so; the others keep their own patterns (none takes another's).
TEST_F(Cleavage, AProteaseMissingFromTheListKeepsItsRowWithoutSitesAndIsReported) {
  WriteFileBytes(Folder() / "Changed.ls1", WriteProteaseListFile({{"Alpha", "A'-x"}, {"Gamma", "G'-x"}}));
  std::vector<std::string> warnings;
  SetAlertPresenter([&](const AlertContent& alert) {
    warnings.push_back(alert.message);
    return int16_t(1);
  });
  TSequence* sequence = NewSequence("MAGAG", 2, "p");
  TProteinCleavageResults& results = Results(Digest(sequence, {"Alpha", "Beta", "Gamma"}, kCutPositions, "Changed.ls1"));
  ASSERT_EQ(results.CountEntries(), 3);
  EXPECT_EQ(results.ReadEntryHeader(2).name, "Beta");
  auto shown = Shown(results);
  EXPECT_EQ(shown["Alpha"], (std::set<int32_t>{3, 5}));
  EXPECT_EQ(shown["Beta"], (std::set<int32_t>{}));
  EXPECT_EQ(shown["Gamma"], (std::set<int32_t>{4}));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("no longer holds Beta"), std::string::npos) << warnings[0];
}

TEST_F(Cleavage, RowsAreAsHighAsTheirNumbersNeedAndNeverNoHigh) {
  TSequence* sequence = NewSequence(std::string(25, 'M') + "A", 2, "p");
  TProteinCleavageResults& results = Results(Digest(sequence, {"CNBr", "TEV protease"}));
  std::unique_ptr<TResultCellDrawer> made = results.MakeCellDrawer();
  auto& drawer = dynamic_cast<TProteinCleavageCellDrawer&>(*made);
  const CellTextStyle style{0, 0, 10, {}};
  const int16_t line = CellLineHeight(style);
  const int16_t box = int16_t(MeasuredTextWidth("000000000", style) - 8);
  const struct {
    int16_t width;  // the column's stored width
    int32_t row;
    int16_t lines;
  } cases[] = {
      {int16_t(10 * box), 1, 3},  // CNBr: 25 sites, 10 to a line
      {int16_t(box), 2, 1},       // TEV protease: no site, one number to a line: still a line
      {int16_t(3 * box), 2, 1},
  };
  for (const auto& c : cases) {
    results.SetStoredColumnWidth(2, c.width);
    EXPECT_EQ(drawer.GetRowHeight(TableCell{c.row, 2}, style), c.lines * line) << c.row << " " << c.width;
  }
  EXPECT_EQ(drawer.GetRowHeight(TableCell{1, 1}, style), line);
  Str255 count;
  drawer.GetCellString(TableCell{1, 1}, count);
  EXPECT_EQ(count, "25");
  // Every row shows by default; the filter hides by the number of sites.
  EXPECT_EQ(drawer.CountShownRows(), 2);
  drawer.fFilter = HitCountFilter{true, true, 1, 30};
  drawer.MarkShownRowsStale();
  EXPECT_EQ(drawer.CountShownRows(), 1);
}

}  // namespace
}  // namespace quillon::test
