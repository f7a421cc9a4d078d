/*
 * Makes the inputs of the analysis benchmarks and carries an analysis from its settings to results
 * that a callback can read. CBenchProgram comes first: it points the environment at a home folder,
 * opens the views file, registers classes and, unless the home is kNone, starts the preferences,
 * which its destructor undoes. Both RunIntoScratchNotebook overloads then go through RunScratch
 * and differ only in how they hand their input to the parameters.
 */
#include "bench/analyses/AnalysisBenchSupport.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/Preferences.h"
#include "sequence/SequenceSupport.h"

namespace quillon::bench {

std::string RandomResidues(size_t count, const char* alphabet, uint32_t seed) {
  std::mt19937 random(seed);
  // The alphabet must hold at least one letter, since its length is the divisor below: with "ACGT"
  // a draw of 10 gives 10 % 4 = 2, the letter G.
  const size_t letters = std::char_traits<char>::length(alphabet);
  std::string out(count, 'A');
  for (char& c : out) c = alphabet[random() % letters];
  return out;
}

std::string ShippedTableBytes(const std::string& name) {
  std::ifstream table(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / name, std::ios::binary);
  // A file that did not open yields the end iterator at once, so a missing table gives an empty
  // string and no exception.
  return std::string(std::istreambuf_iterator<char>(table), std::istreambuf_iterator<char>());
}

namespace {

// A new folder from the pattern (its last six characters 'X'), or empty when none could be made.
std::string MakeThrowAwayFolder(const std::string& pattern) {
  // mkdtemp writes the chosen name over the X's in place, so it works on a copy, which then holds
  // the real path.
  std::string folder = pattern;
  return mkdtemp(folder.data()) != nullptr ? folder : std::string();
}

}  // namespace

const TSequenceReference& FileOrRandomSequence(CBenchSequences& sequences, int32_t kind, const char* variable,
                                               size_t count, const char* alphabet, uint32_t seed) {
  // A variable that is set but empty still counts as a path here, unlike QUILLON_BENCH_HOME below.
  if (const char* path = std::getenv(variable)) return sequences.ImportFirst(kind, path);
  const std::string residues = RandomResidues(count, alphabet, seed);
  return sequences.Add(kind, kind == 1 ? "genome" : "protein", [&](TSequence& s) { AppendResidues(s, residues); });
}

CBenchProgram::CBenchProgram(const std::function<void()>& registerClasses, BenchHome home) : fHomeChoice(home) {
  if (home != BenchHome::kNone) setenv("QUILLON_BUNDLE", QUILLON_BUNDLE_DIR, 0);
  if (home == BenchHome::kScratch) {
    fHome = MakeThrowAwayFolder((std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string());
    if (fHome.empty()) throw std::runtime_error("no scratch folder");
    setenv("XDG_CONFIG_HOME", fHome.c_str(), 1);
  } else if (home == BenchHome::kNamed) {
    const char* named = std::getenv("QUILLON_BENCH_HOME");
    // Unset and empty are treated alike. A folder named by the variable is not stored in fHome, so
    // the destructor leaves it on disk.
    if (named == nullptr || *named == 0) {
      fHome = MakeThrowAwayFolder((std::filesystem::temp_directory_path() / "quillon-bench-XXXXXX").string());
      if (fHome.empty()) throw std::runtime_error("no scratch folder");
      named = fHome.c_str();
    }
    setenv("XDG_CONFIG_HOME", named, 1);
  }
  fViews = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  RegisterCopyableClasses();
  RegisterAnalysisFrameworkClasses();
  registerClasses();
  // Comes last, once XDG_CONFIG_HOME points at the chosen home and the classes are registered.
  if (home != BenchHome::kNone) InitPreferencesAndDataFolders();
}

CBenchProgram::~CBenchProgram() {
  if (fHomeChoice != BenchHome::kNone) FreePreferencesAndDataFolders();
  CloseResFile(fViews);
  std::error_code ignored;
  // The error_code overload reports a failed removal instead of throwing, as an exception leaving
  // a destructor would end the program.
  if (!fHome.empty()) std::filesystem::remove_all(fHome, ignored);
}

namespace {

// One run into a scratch notebook, its input given to the parameters by bind.
void RunScratch(int32_t analysisID,
                const std::function<void(TAnalysisArgs&, TAnalysis&, TBlockStreamDocument&, TCloneableList&)>& bind,
                const std::function<void(TAnalysisArgs&)>& setup, const std::function<void(TCloneableList&)>& inspect,
                FinishRun finish) {
  // The run is declared first and so destroyed last: args refers into it, and the results go
  // before the notebook.
  TAnalysis run(analysisID, nullptr);
  TAnalysisArgs& args = *run.GetArgs();
  setup(args);
  TBlockStreamDocument notebook(nullptr);
  TCloneableList results;
  bind(args, run, notebook, results);
  args.CreateResults();
  args.Analyse();
  if (finish == FinishRun::kYes) args.Finish(&results);
  // The results live only until this function returns, so inspect must copy out whatever its
  // caller wants to keep.
  inspect(results);
  PerformDelayedNotifies();
}

}  // namespace

void RunIntoScratchNotebook(int32_t analysisID, const TSequenceReference& input,
                            const std::function<void(TAnalysisArgs&)>& setup,
                            const std::function<void(TCloneableList&)>& inspect, FinishRun finish) {
  RunScratch(
      analysisID,
      [&](TAnalysisArgs& args, TAnalysis& run, TBlockStreamDocument& notebook, TCloneableList& results) {
        args.SetRunDataForSequence(&run, &notebook, input, &results);
      },
      setup, inspect, finish);
}

void RunIntoScratchNotebook(int32_t analysisID, const TSequenceSpecifierList& inputs,
                            const std::function<void(TAnalysisArgs&)>& setup,
                            const std::function<void(TCloneableList&)>& inspect, FinishRun finish) {
  RunScratch(
      analysisID,
      [&](TAnalysisArgs& args, TAnalysis& run, TBlockStreamDocument& notebook, TCloneableList& results) {
        args.SetRunData(&run, &notebook, &results, &inputs);
      },
      setup, inspect, finish);
}

}  // namespace quillon::bench
