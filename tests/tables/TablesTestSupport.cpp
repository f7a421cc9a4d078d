/*
 * Gives the table tests their surroundings: a one-time engine set-up, a throw-away program bundle
 * reached through environment variables, and a text dump of a table to compare with. PrepareTables
 * does its work once per process, while each CTestBundle swaps QUILLON_BUNDLE and XDG_CONFIG_HOME
 * for as long as it lives, so nested ones must end in the reverse order of their start.
 */
#include "tests/tables/TablesTestSupport.h"

#include <cstdlib>

#include "app/DataFolderRegistry.h"
#include "platform/core/TextUtils.h"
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
  // Set last, so that a throw while the resource file is opened lets the next call try again.
  done = true;
}

CTestBundle::CTestBundle(const std::filesystem::path& home) : fBundle(home / "bundle") {
  const char* bundle = std::getenv("QUILLON_BUNDLE");
  fSavedBundle = bundle ? bundle : "";
  const char* config = std::getenv("XDG_CONFIG_HOME");
  fSavedConfig = config ? config : "";
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  std::filesystem::create_directories(fBundle / "Resources");
  // copy_file throws when its target exists, so each bundle needs a fresh home.
  std::filesystem::copy_file(QUILLON_VIEWS_RSRC, fBundle / "Resources" / "QuillonViews.rsrc");
  for (const auto& entry : DataFolderRegistry::ReadFolderList())
    std::filesystem::create_directories(fBundle / "SharedSupport" / MacRomanToUTF8(entry.name));
  setenv("QUILLON_BUNDLE", fBundle.c_str(), 1);
}

CTestBundle::~CTestBundle() {
  setenv("XDG_CONFIG_HOME", fSavedConfig.c_str(), 1);
  setenv("QUILLON_BUNDLE", fSavedBundle.c_str(), 1);
}

std::string DumpCells(const TTableData& table) {
  std::string out;
  TableCell size = table.GetSize();
  // Row 0 and column 0 are the titles, so the size itself is still a valid index.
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
