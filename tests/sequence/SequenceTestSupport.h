// Shared set-up of the sequence tests: the residue tables built and the alphabet tables loaded
// from the compiled views resource file.
#pragma once

namespace quillon::test {
// Builds the start-up tables and loads the alphabet tables once per test program.
void PrepareResidueTables();
}  // namespace quillon::test
