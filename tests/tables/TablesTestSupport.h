// Shared set-up of the table tests: the residue tables built, the table classes registered and
// the compiled views resource file open (for the row and column titles).
#pragma once

#include <filesystem>
#include <string>

class CMemoryStream_AC;
class TTableData;

namespace quillon::test {
void PrepareTables();

// A program bundle in a throw-away home: the views resource file and an empty folder for each
// shipped data folder. While it lives it is this process's bundle and the home its settings and
// data folders go to; the earlier ones come back with it.
class CTestBundle {
 public:
  explicit CTestBundle(const std::filesystem::path& home);
  ~CTestBundle();
  CTestBundle(const CTestBundle&) = delete;
  CTestBundle& operator=(const CTestBundle&) = delete;
  std::filesystem::path ShippedTables() const { return fBundle / "SharedSupport" / "Tables"; }

 private:
  std::filesystem::path fBundle;
  std::string fSavedBundle, fSavedConfig;
};
// All cells of a table, header cells included, as rows of TAB-separated texts ended by '|'.
std::string DumpCells(const TTableData& table);
}  // namespace quillon::test
