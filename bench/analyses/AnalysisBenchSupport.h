// What the benchmarks of analyses share: their inputs (random residues, the shipped tables; the
// peer comparisons' files are imported through bench/analysis/BenchSequences.h), the program's
// set-up a run needs, and one run of an analysis into a scratch notebook as the program makes it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "bench/analysis/BenchSequences.h"
#include "platform/resources/Resources.h"

class TAnalysisArgs;
class TCloneableList;
class TSequenceReference;

namespace quillon::bench {

// count letters drawn from the alphabet by a std::mt19937 seeded with seed (the same letters for
// the same seed, so that runs compare).
std::string RandomResidues(size_t count, const char* alphabet, uint32_t seed);

// The sequence of the kind (1 DNA, 2 protein) from the file the variable names (its first,
// imported as File > Import reads it), else count random letters of the alphabet, named "genome"
// or "protein".
const TSequenceReference& FileOrRandomSequence(CBenchSequences& sequences, int32_t kind, const char* variable,
                                               size_t count, const char* alphabet, uint32_t seed);

// The bytes of a shipped table file (Tables/<name> of the shared-support folder); empty when it
// is not there.
std::string ShippedTableBytes(const std::string& name);

// Where the program's settings and data folders live during a benchmark.
enum class BenchHome {
  kNone,       // no data folders: the run needs none
  kNamed,      // the folder $QUILLON_BENCH_HOME names (a comparison script's own), else a
               // throw-away one: never the user's own settings ($XDG_CONFIG_HOME)
  kScratch,    // always a throw-away folder in the temporary folder
};

// The program's set-up for runs of analyses: with data folders, $QUILLON_BUNDLE (unless set) and
// the home the choice asks for; the views resource file open, and the copyable and analysis
// framework classes registered before registerClasses registers the benchmark's own. All of it is
// undone (a throw-away home removed) when the object goes.
class CBenchProgram {
 public:
  explicit CBenchProgram(const std::function<void()>& registerClasses, BenchHome home = BenchHome::kNone);
  ~CBenchProgram();
  CBenchProgram(const CBenchProgram&) = delete;
  CBenchProgram& operator=(const CBenchProgram&) = delete;

 private:
  BenchHome fHomeChoice;
  std::string fHome;  // the throw-away home, when one was made
  ResFileRefNum fViews = kResFileNotOpened;
};

// Whether a run calls its parameters' Finish after the analysis (as the analysis window does
// before it shows the results).
enum class FinishRun { kNo, kYes };

// One run of the analysis over the input as the program makes it: the parameters of a new run set
// up by setup, the results made into a scratch notebook, then inspect sees the results before the
// delayed notifications go out and everything is let go.
void RunIntoScratchNotebook(int32_t analysisID, const TSequenceReference& input,
                            const std::function<void(TAnalysisArgs&)>& setup,
                            const std::function<void(TCloneableList&)>& inspect, FinishRun finish = FinishRun::kNo);
// The same over several sequences (a pair, or the sequences of a multiple alignment).
void RunIntoScratchNotebook(int32_t analysisID, const TSequenceSpecifierList& inputs,
                            const std::function<void(TAnalysisArgs&)>& setup,
                            const std::function<void(TCloneableList&)>& inspect, FinishRun finish = FinishRun::kNo);

// A protein in an open sequence document of the benchmark, with the program set up by Program:
// made of the residues given, or the first protein of a sequence file imported as File > Import
// reads it. The documents come first: they open and close the views file once for their alphabets.
template <class Program>
struct CProteinInput {
  explicit CProteinInput(const std::string& residues) : length(int64_t(residues.size())) {
    input = &sequences.Add(2, "protein", [&](TSequence& s) { AppendResidues(s, residues); });
  }
  struct File {
    std::string path;
  };
  explicit CProteinInput(const File& file)
      : input(&sequences.ImportFirst(2, file.path)), length(sequences.LengthOf(*input)) {}
  CBenchSequences sequences;
  Program program;
  const TSequenceReference* input = nullptr;
  int64_t length = 0;
};

}  // namespace quillon::bench
