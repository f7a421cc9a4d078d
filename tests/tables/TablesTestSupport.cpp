#include "tests/tables/TablesTestSupport.h"

#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "tables/FiledTable.h"
#include "tests/app/TestCommentCodec.h"

namespace quillon::test {

// Comments are written and read through the stand-in codec for the whole suite.
CTestCommentCodec gCommentCodec;

void PrepareTables() {
  static bool done = false;
  if (done) return;
  BuildResidueTables();
  OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  RegisterFiledTableClasses();
  done = true;
}

std::string DumpCells(const TTableData& table) {
  std::string out;
  TableCell size = table.GetSize();
  for (int32_t r = 0; r <= size.row; ++r) {
    for (int32_t c = 0; c <= size.column; ++c) {
      Str255 text;
      if (r == 0 && c == 0) table.GetCornerTitle(text);
      else if (r == 0) table.GetColumnTitle(c, text);
      else if (c == 0) table.GetRowTitle(r, text);
      else table.GetCellText({r, c}, text);
      if (c > 0) out += '\t';
      out += text;
    }
    out += '|';
  }
  return out;
}

}  // namespace quillon::test
