// The multiple alignment engine over families of related sequences: 50 proteins of about 400
// residues and 20 DNA sequences of about 2 kb, made by evolving a random ancestor along a random
// tree (substitutions, insertions and deletions), so that the true alignment is known. Each run
// codes the letters and runs the whole engine (pairwise k-tuple scores, guide tree, profile
// alignments); the counter "SP" is the sum-of-pairs score of the result: the share of the
// residue pairs that the true alignment aligns which the result aligns too. With --small the
// families are 10 proteins of 100 residues and 5 DNA sequences of 300 bases.
//
// `bench_multialign --align IN.fa OUT.fa dna|protein` is the whole program's work on a file: it
// imports the file into an open document as File > Import does, aligns its sequences with the
// Multiple Alignment analysis and its defaults (PAM250 for proteins), the rows written back over
// the sequences, and exports them as FASTA; compare_clustalw.sh times it beside clustalw's
// quick-tree alignment of the same file and scores both against the true alignment.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/MultipleAlign.h"
#include "analyses/comparison/MultipleAlignEngine.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisArgs.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "bench/analyses/AnalysisBenchSupport.h"
#include "bench/analysis/BenchSequences.h"
#include "bench/support/BenchSupport.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "sequence/SequenceSupport.h"
#include "sequence/SequenceTextFiles.h"
#include "tests/support/EvolvedFamily.h"

namespace {

namespace ma = multialign;

using Family = quillon::test::EvolvedFamily;

Family MakeFamily(int32_t count, int32_t length, bool dna, uint32_t seed) {
  return quillon::test::MakeEvolvedFamily(count, length, dna ? "ACGT" : "ARNDCQEGHILKMFPSTWYV", seed);
}

std::string TableBytes() {
  std::ifstream in(std::filesystem::path(QUILLON_SHARED_SUPPORT) / "Tables" / "PAM250.tb6", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Align(ma::Work& work, const std::vector<std::string>& sequences, bool dna) {
  work.parameters = dna ? ma::Parameters{2, 4, 5, 4, 10, 10} : ma::Parameters{1, 5, 3, 5, 10, 10};
  std::vector<std::vector<int8_t>> coded;
  for (const std::string& s : sequences) {
    std::string upper = s;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    std::vector<int8_t> codes(upper.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(upper.data());
    if (dna) ma::CodeDnaResidues(bytes, codes.data(), int32_t(codes.size()));
    else ma::CodePeptideResidues(bytes, codes.data(), int32_t(codes.size()));
    coded.push_back(std::move(codes));
  }
  ma::MultiAlignAllocSequences(work, coded, dna);
  CMemoryStream_AC tree, table(dna ? std::string() : TableBytes());
  work.treeStream = &tree;
  ma::MultiAlignRun(work, dna ? nullptr : &table);
}

// The share of truly aligned residue pairs that the engine's rows align too.
double SumOfPairs(const ma::Work& work, const Family& family) {
  const int32_t n = int32_t(family.sequences.size());
  std::vector<std::vector<int32_t>> placed(static_cast<size_t>(n));  // the result's column of each residue
  for (int32_t s = 0; s < n; ++s)
    for (int32_t p = 1; p <= work.Length(s + 1); ++p)
      if (work.rows[size_t(s + 1)][size_t(p)] != ma::kGap) placed[size_t(s)].push_back(p);
  int64_t reference = 0, recovered = 0;
  for (int32_t a = 0; a < n; ++a) {
    std::map<int32_t, int32_t> columnOfA;
    for (size_t k = 0; k < family.columns[size_t(a)].size(); ++k) columnOfA[family.columns[size_t(a)][k]] = placed[size_t(a)][k];
    for (int32_t b = a + 1; b < n; ++b)
      for (size_t k = 0; k < family.columns[size_t(b)].size(); ++k) {
        const auto found = columnOfA.find(family.columns[size_t(b)][k]);
        if (found == columnOfA.end()) continue;
        ++reference;
        if (found->second == placed[size_t(b)][k]) ++recovered;
      }
  }
  return reference > 0 ? double(recovered) / double(reference) : 1.0;
}

void BM_MultipleAlignment(benchmark::State& state, bool dna) {
  using quillon::bench::Sized;
  const Family family = dna ? MakeFamily(Sized(20, 5), Sized(2000, 300), true, 20)
                            : MakeFamily(Sized(50, 10), Sized(400, 100), false, 50);
  double sp = 0;
  for (auto _ : state) {
    ma::Work work;
    Align(work, family.sequences, dna);
    for (int32_t s = 2; s <= work.count; ++s)
      if (work.Length(s) != work.Length(1)) state.SkipWithError("rows of different lengths");
    sp = SumOfPairs(work, family);
    benchmark::DoNotOptimize(work.rows.data());
  }
  state.counters["SP"] = sp;
  state.counters["sequences"] = double(family.sequences.size());
}

void BM_MultipleAlignProteins(benchmark::State& state) { BM_MultipleAlignment(state, false); }
void BM_MultipleAlignDna(benchmark::State& state) { BM_MultipleAlignment(state, true); }
BENCHMARK(BM_MultipleAlignProteins)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MultipleAlignDna)->Unit(benchmark::kMillisecond);

// The program's set-up for a run: the views resource file, the classes and the open documents.
struct CProgram {
  // The program first, as a person's start opens the views file before any document: the
  // documents' set-up then finds it open and does not read it again.
  quillon::bench::CBenchProgram program{RegisterComparisonClasses};
  quillon::bench::CBenchSequences sequences;
};

// The whole program's work on a file, as a person does it: the file imported into an open
// document (File > Import), every sequence aligned by the Multiple Alignment analysis with its
// defaults and the rows written back over the sequences (as Sequence > Align Sequences does),
// then all of them exported as FASTA (File > Export All Sequences).
int AlignFile(const char* input, const char* output, bool dna) {
  CProgram program;
  const int32_t kind = dna ? 1 : 2;
  TSequenceSpecifierList inputs;
  for (const TSequenceReference* reference : program.sequences.Import(kind, input))
    inputs.AppendSpecifier(static_cast<TSequenceSpecifier*>(reference->Clone(nullptr)));
  quillon::bench::RunIntoScratchNotebook(
      dna ? kDnaMultipleAlignID : kPeptideMultipleAlignID, inputs,
      [&](TAnalysisArgs& args) {
        if (dna) return;
        const std::string table = TableBytes();
        args.SetTableData(NewHandleFromBytes(table.data(), table.size()));
        args.SetTableListKey(kCachedTableKey);
      },
      [](TCloneableList&) {});
  program.sequences.ExportAll(kind, output, kSeqFormatFASTA);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--align") == 0)
    return quillon::bench::RunFileMode("bench_multialign", [&] { return AlignFile(argv[2], argv[3], std::strcmp(argv[4], "dna") == 0); });
  return quillon::bench::RunBenchmarks(argc, argv);
}
