// The composition tables wait for the table results of the results output; until they exist the
// table presentation cannot be made.
#include "analyses/dna/Composition.h"

#include "platform/core/Exceptions.h"

TNotebookResults* MakeCompositionTable(TBlockStreamDocument*, const Str255&, int32_t) { RequireThrow(); }
std::unique_ptr<MCompositionSink> MakeCompositionTableSink(MCopyable*) { RequireThrow(); }
void RegisterCompositionTableClasses() {}
