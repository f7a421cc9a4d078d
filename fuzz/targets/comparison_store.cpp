// Stored objects of the comparisons as notebooks keep them: score thresholds, dot-matrix and
// global-alignment parameters, their results (with data sets in the notebook's streams) and the
// alignment plot's format data. The first byte picks the class, the second the stream version
// (the current one or an older layout), the rest is the record. What a class accepted must be
// usable (the dot matrix's rows read, the alignment exported as text) and must read back from what
// it writes.
#include <memory>
#include <string>
#include <vector>

#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignPlot.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analyses/comparison/MultipleAlign.h"
#include "analyses/comparison/ScoreThresholds.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

enum class Kind {
  kThresholds, kDnaDots, kPeptideDots, kDnaAlign, kPeptideAlign, kDotResults, kAlignResults, kPlotFormat,
  kDnaMultiAlign, kPeptideMultiAlign
};
constexpr int kKinds = 10;
constexpr int32_t kVersions[] = {kCurrentStreamVersion, 0x01509004, 0x01507FFF, 0x01507000, 0x01506000, 7};

void UseDots(TDotMatrixResults& results) {
  T3DGraphPoints* points = results.GetPointSet();
  if (points == nullptr || points->GetRowLength() <= 0) return;
  std::vector<int32_t> row(size_t(points->GetRowLength()));
  const int32_t rows = points->GetCount() / points->GetRowLength();
  for (int32_t r = 0; r < std::min(rows, 4); ++r) points->GetRow(points->GetMinX() + float(r), row.data());
}

void UseAlignment(TGlobalAlignResults& results) {
  TGlobalAlignPlot plot;
  plot.SetResultsItem(&results);
  CMemoryStream_AC text;
  plot.WriteAlignmentText(text);
  plot.SetResultsItem(nullptr);
}

void Read(Kind kind, int32_t version, const std::string& bytes) {
  TBlockStreamDocument document(nullptr);
  std::unique_ptr<TBlockStream> stream = StreamOf(document, bytes);
  gStreamVersion = version;
  switch (kind) {
    case Kind::kThresholds: {
      ReadUseAndReadBack<TThresholdArray>(document, *stream, [](TThresholdArray& thresholds) {
        RGBColor color{};
        thresholds.FindColor(10, color);
      });
      break;
    }
    case Kind::kDnaDots:
      ReadAndReadBack<TDotMatrixArgs>(document, *stream);
      break;
    case Kind::kPeptideDots:
      ReadAndReadBack<TPeptideDotMatrixArgs>(document, *stream);
      break;
    case Kind::kDnaAlign:
      ReadAndReadBack<TDnaGlobalAlignArgs>(document, *stream);
      break;
    case Kind::kPeptideAlign:
      ReadAndReadBack<TPeptideGlobalAlignArgs>(document, *stream);
      break;
    case Kind::kDnaMultiAlign:
      ReadAndReadBack<TDnaMultipleAlignArgs>(document, *stream);
      break;
    case Kind::kPeptideMultiAlign:
      ReadAndReadBack<TPeptideMultipleAlignArgs>(document, *stream);
      break;
    case Kind::kDotResults:
      ReadUseAndReadBack<TDotMatrixResults>(document, *stream, UseDots);
      break;
    case Kind::kAlignResults:
      ReadUseAndReadBack<TGlobalAlignResults>(document, *stream, UseAlignment);
      break;
    case Kind::kPlotFormat: {
      TGlobalAlignPlot plot;
      plot.ReadFormatData(*stream, 0, false);
      std::unique_ptr<TBlockStream> written = StreamOf(document, "");
      plot.WriteFormatData(*written, 0);
      written->SetPosition(0);
      TGlobalAlignPlot again;
      MustReadAgain([&] { again.ReadFormatData(*written, 0, false); });
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterCopyableClasses(), RegisterAnalysisFrameworkClasses(),
                                  RegisterComparisonClasses(), true);
  (void)registered;
  RunKindAndVersionReader(data, size, kKinds, kVersions,
                          [](int kind, int32_t version, const std::string& bytes) { Read(Kind(kind), version, bytes); });
  return 0;
}
