// Shared set-up of the table tests: the residue tables built, the table classes registered and
// the compiled views resource file open (for the row and column titles).
#pragma once

#include <string>

class CMemoryStream_AC;
class TTableData;

namespace quillon::test {
void PrepareTables();
// All cells of a table, header cells included, as rows of TAB-separated texts ended by '|'.
std::string DumpCells(const TTableData& table);
}  // namespace quillon::test
