// The table presentation of the composition analyses: the results, their cell drawer and the sink
// that fills them.
#include <cstdio>

#include "analyses/dna/Composition.h"
#include "analysis/ResultCellDrawers.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "ui/NumericFormat.h"

namespace {

// The texts' drawer, except that no row of the row-title column settles its width: every row
// title is measured (at most 65), so that none is cut short; measuring only the first rows, "AA"
// and "AC", left "AG", "GG" and "Other" shown as an ellipsis in a proportional font. The data
// columns are sized by their titles, which are wider than their numbers.
class TCompositionCellDrawer final : public TTextResultCellDrawer {
 public:
  using TTextResultCellDrawer::TTextResultCellDrawer;
  int16_t MeasureCell(TableCell cell, const CellTextStyle& style, bool& last) override {
    const int16_t width = TTextResultCellDrawer::MeasureCell(cell, style, last);
    last = cell.column != 0;
    return width;
  }
};

constexpr NumericFormat kPercentFormat{kFixedNumbers, 0, 1};

class CTableSink final : public MCompositionSink {
 public:
  explicit CTableSink(TCompositionResults& result) : fResult(result) {}
  void Begin() override {
    fResult.SetCellText(1, 0, CompositionText(1));
    fResult.SetCellText(2, 0, CompositionText(2));
  }
  void AddRow(int32_t row, const Str255& text, int32_t count, int64_t sum) override {
    fResult.SetCellText(0, row, text);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", count);
    fResult.SetCellText(1, row, Str255(digits));
    Str255 percent;
    FormatNumberToString(kPercentFormat, Percentage(count, sum), percent);
    fResult.SetCellText(2, row, percent);
  }
  void End(int32_t rows, int32_t made) override {
    // The Other row was not needed.
    for (int32_t row = rows; row < made; ++row) fResult.RemoveLastRow();
  }

 private:
  TCompositionResults& fResult;
};

}  // namespace

TCompositionResults* TCompositionResults::Clone(TEventHandler* handler) const {
  return new TCompositionResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

std::unique_ptr<TResultCellDrawer> TCompositionResults::MakeCellDrawer() {
  return std::make_unique<TCompositionCellDrawer>(this, GetTable());
}

std::unique_ptr<MCompositionSink> MakeCompositionTableSink(TCompositionResults& result) {
  return std::make_unique<CTableSink>(result);
}

void RegisterCompositionTableClasses() {
  RegisterClass<TCompositionResults>("TCompositionResults", kCompositionResultsClassID);
}
