// Sequence text files (FASTA, GenBank, EMBL, GCG, tagged text and the rest): the format detector,
// the importer of whole files into trees of either kind, and the entry scanner of every format
// over the same bytes with each accessor asked.
#include "fuzz/FuzzSequenceHost.h"

#include <filesystem>
#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/files/Files.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"

using namespace quillon::fuzz;

namespace {

void WalkEntries(const FSSpec& spec, int32_t format) {
  SequenceTextScanner scanner;
  OpenSequenceTextScanner(scanner, spec, format);
  if (scanner.file == nullptr) return;
  int32_t kind = 0;
  while (ScanNextSequenceEntry(scanner, kind)) {
    Str255 name;
    GetEntryName(scanner, name);
    CHandleOwner comment(NewHandle(0)), residues(NewHandle(0));
    GetEntryComment(scanner, comment.Get());
    int32_t number = 0;
    GetEntryFirstNumber(scanner, number);
    int16_t type = 0;
    GetEntryNucleotideType(scanner, type);
    uint8_t circular = 0;
    GetEntryCircular(scanner, circular);
    GetEntryResidues(scanner, residues.Get());
    int64_t pieces = 0;
    ReadEntryResiduePieces(scanner, [&](const uint8_t*, int32_t n) { pieces += n; });
    if (size_t(pieces) != GetHandleSize(residues.Get())) __builtin_trap();
  }
  CloseSequenceTextScanner(scanner);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FSSpec spec = SpecFromPath(WriteScratchFile(data, size, "input.txt"));
  // As the import command does: the detected format, the whole file into a tree.
  int32_t format = kSeqFormatNone;
  RunReader([&] { format = ClassifySequenceFile('TEXT', spec); });
  for (int16_t kind : {kSequenceKindNucleotide, kSequenceKindPeptide}) {
    RunReader([&] {
      CFuzzSequenceHost host;
      TSequenceTree tree(kind, &host);
      tree.ImportFile(spec, format);
    });
  }
  for (int32_t f = kSeqFormatTagged; f <= kSeqFormatPlain; ++f) RunReader([&] { WalkEntries(spec, f); });
  return 0;
}
