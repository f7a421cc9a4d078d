/*
 * Sets up and runs coding analyses for tests, with codon tables built in memory or read from disk.
 * Setup replaces the base fixture's document services with ones that call back into the fixture,
 * so each new document the program asks for is opened there and recorded in order. Tables travel
 * as file bytes, which are put into an analysis's parameters before it runs.
 */
#include "tests/analyses/CodingTestSupport.h"

#include <filesystem>

#include "analyses/dna/CodingTest.h"
#include "analysis/AnalysisRegistry.h"
#include "app/InfoView.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceSupport.h"
#include "tables/CodonTable.h"
#include "tables/TableFile.h"
#include "ui/RequiredTextFields.h"
#include "tests/support/TestSupport.h"

namespace quillon::test {
namespace {

// Document services that open a new document when the program asks for one.
class CreatingServices : public FakeServices {
 public:
  explicit CreatingServices(std::function<MSequenceDocument*(int32_t kind)> open) : fOpen(std::move(open)) {}
  MSequenceDocument* NewSequenceDocument(int32_t kind, const Str255&) override { return fOpen(kind); }

 private:
  std::function<MSequenceDocument*(int32_t)> fOpen;
};

}  // namespace

void CodingTest::SetUp() {
  AnalysesTest::SetUp();
  RegisterDialogControlClasses();  // the panels' decimal fields
  auto services = std::make_unique<CreatingServices>([this](int32_t kind) -> MSequenceDocument* {
    // The list's size before the append numbers the name, giving made0, then made1.
    FakeSequenceDocument& made = OpenDocument("made" + std::to_string(fMadeDocuments.size()), kind);
    fMadeDocuments.push_back(&made);
    return &made;
  });
  // Carries over the documents already known to the base fixture's services, which the next line
  // replaces.
  services->documents = fServices->documents;
  fServices = std::move(services);
  // Registered again because the services object has changed.
  SetSequenceDocumentServices(fServices.get());
}

void CodingTest::TearDown() {
  // These are plain pointers to documents opened through the base fixture, so they are dropped
  // before its teardown.
  fMadeDocuments.clear();
  AnalysesTest::TearDown();
}

void CodingTest::RegisterArgsClasses() {
  AnalysesTest::RegisterArgsClasses();
  RegisterCodingRegionClasses();
  RegisterInfoViewClasses();  // the figures' Info window
}

std::string CodingTest::TestTable(const std::function<void(TCodonFrequencyTable&)>& edit) {
  TCodonFrequencyTable table;
  // CodonToIndex counts from 0 but SetCodonClass from 1, hence the added 1.
  table.SetCodonClass(CodonToIndex("ATG") + 1, kStartCodon);
  // Runs after the start codon is set, so an edit can override it.
  if (edit) edit(table);
  CMemoryStream_AC file;
  WriteTableFile(table, file);
  return StreamBytes(file);
}

std::string CodingTest::ShippedTable(const std::string& name) {
  return ReadFileBytes(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / (name + ".tb5"));
}

void CodingTest::UseTable(TAnalysisArgs& args, const std::string& bytes, const std::string& name) {
  args.SetTableData(NewHandleFromBytes(bytes.data(), bytes.size()));
  args.SetTableListKey(kCachedTableKey);
  args.SetTableName(name);
}

TAnalysis* CodingTest::RunWithArgs(int32_t analysisID, TSequence* sequence, std::unique_ptr<TAnalysisArgs> args) {
  TAnalysis analysis(analysisID, InputOf(DocumentOf(sequence), {sequence}).release());
  // Must precede the move below, which leaves args null.
  args->InitFromRegistryEntry(FindRegistryEntry(analysisID));
  analysis.SetArgs(std::move(args));
  return RunPrepared(analysis);
}

}  // namespace quillon::test
