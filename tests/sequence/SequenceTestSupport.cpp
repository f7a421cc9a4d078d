#include "tests/sequence/SequenceTestSupport.h"

#include <gtest/gtest.h>

#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"

namespace quillon::test {

void PrepareResidueTables() {
  static bool done = false;
  if (done) return;
  BuildResidueTables();
  ResFileRefNum ref = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  LoadAlphabetTables();
  CloseResFile(ref);
  done = true;
}

}  // namespace quillon::test
