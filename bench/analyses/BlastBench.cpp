// The BLAST search's local work: reading a reply page for its information comment (a result page
// of 20 MB, as the service sends for long hit lists; with --small 200 KB), and building the submit
// body of a long query with every value percent-encoded (a 1,000,000-residue protein; with
// --small 10,000). The exchange itself is bounded by the network, not measured here.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "analyses/comparison/BlastArgs.h"
#include "analyses/comparison/BlastReply.h"
#include "bench/support/BenchSupport.h"
#include "platform/framework/HTTPTransfer.h"

namespace {

using quillon::bench::Sized;

std::string ResultPage(size_t bytes) {
  std::string page = "<!DOCTYPE html><html><head><title>BLAST</title></head><body>\n";
  std::mt19937 generator(38);
  while (page.size() < bytes) {
    page += "<tr><td><a href=\"#seq\">gi|" + std::to_string(generator()) + "|ref|XP_</a></td><td>";
    for (int i = 0; i < 60; ++i) page += "ACDEFGHIKLMNPQRSTVWY"[generator() % 20];
    page += "</td></tr>\n<!-- a comment -->\n";
  }
  page += "<!--QBlastInfoBegin\n\tStatus=READY\nQBlastInfoEnd\n--></body></html>\n";
  return page;
}

void BM_ReadReplyPage(benchmark::State& state) {
  const std::string page = ResultPage(Sized<size_t>(20u << 20, 200u << 10));
  for (auto _ : state) {
    QBlastReplyMap pairs = ParseQBlastInfo(page);
    if (pairs[kQBlastStatus] != "READY") state.SkipWithError("status not read");
    benchmark::DoNotOptimize(pairs);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(page.size()));
}
BENCHMARK(BM_ReadReplyPage)->Unit(benchmark::kMillisecond);

void BM_EncodeLongQuery(benchmark::State& state) {
  std::string query(Sized<size_t>(1000000, 10000), 'A');
  std::mt19937 generator(7);
  for (char& c : query) c = "ACDEFGHIKLMNPQRSTVWY*"[generator() % 21];
  for (auto _ : state) {
    std::string body = PercentEncode(query);
    benchmark::DoNotOptimize(body);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(query.size()));
}
BENCHMARK(BM_EncodeLongQuery)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quillon::bench::RunBenchmarks(argc, argv); }
