// What the targets that read table results share: a result table shown as its table view shows
// it, in both presentations.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>

#include "analysis/ResultCellDrawers.h"
#include "analysis/TableResults.h"
#include "platform/gfx/Ports.h"

namespace quillon::fuzz {

// Counts and filters the shown rows, then measures and draws every cell of the first rows (text,
// height, width, the cell drawn into a port of its own at its height) in each presentation,
// flipping the presentation between the two passes.
inline void ShowTableResults(TTableResults& results, int32_t mostRows = 64) {
  static CGrafPtr port = CreateNewPort();
  CPortSaver saver(port);
  for (int pass = 0; pass < 2; ++pass) {
    std::unique_ptr<TResultCellDrawer> drawer = results.MakeCellDrawer();
    const CellTextStyle style{0, 0, 10, {}};
    const int32_t rows = std::min(drawer->CountShownRows(), mostRows);
    for (int32_t row = 0; row <= rows; ++row)
      for (int32_t column = 0; column <= drawer->CountColumns(); ++column) {
        Str255 text;
        drawer->GetCellString(TableCell{row, column}, text);
        const int16_t height = drawer->GetRowHeight(TableCell{row, column}, style);
        bool last = false;
        const int16_t width = drawer->MeasureCell(TableCell{row, column}, style, last);
        const Rect cell{0, 0, std::clamp<int16_t>(height, 1, 400), std::clamp<int16_t>(width, 1, 600)};
        drawer->DrawCell(TableCell{row, column}, cell, style, 0, 0);
      }
    results.ToggleDisplayMode();
  }
}

}  // namespace quillon::fuzz
