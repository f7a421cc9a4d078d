// The table presentation of the composition analyses. Its result class (TCompositionResults) is
// a text table result of the results output, which this program does not have yet: until it does,
// the panels offer the histogram only and parameters that ask for a table (stored ones) show
// their counts as a histogram.
#include "analyses/dna/Composition.h"

bool CompositionTablesAvailable() { return false; }

TNotebookResults* MakeCompositionTable(TBlockStreamDocument*, const Str255&, int32_t) { return nullptr; }

std::unique_ptr<MCompositionSink> MakeCompositionTableSink(MCopyable*) { return nullptr; }

void RegisterCompositionTableClasses() {}
