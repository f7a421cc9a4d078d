// Files of the construct-drawing program ('WLMc' constructs, 'WLMs' sequences): the reader of
// their layout with each accessor asked, and the import of the file into a tree.
#include "fuzz/FuzzSequenceHost.h"

#include <filesystem>
#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "sequence/ConstructFiles.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/SequenceTree.h"

using namespace quillon::fuzz;

namespace {

// Values the accessors return are dropped; the point is that each one runs over whatever layout
// the input describes.
void ReadLayout(const FSSpec& spec) {
  TFile file;
  FailOSErr(file.Specify(spec));
  ConstructFileReader reader;
  OpenConstructFile(reader, &file);
  int32_t kind = 0;
  // The accessors are asked only once an entry was read. The kind is not looked at, so constructs
  // and sequences go through the same calls.
  if (ReadConstructEntry(reader, kind)) {
    CHandleOwner residues(NewHandle(0)), comment(NewHandle(0));
    GetConstructResidues(reader, residues.Get());
    Str255 name;
    GetConstructName(reader, name);
    GetConstructComment(reader, comment.Get());
    int32_t number = 0;
    GetConstructFirstNumber(reader, number);
    int16_t type = 0;
    GetConstructNucleotideType(reader, type);
    uint8_t circular = 0;
    GetConstructCircular(reader, circular);
  }
  CloseConstructFile(reader);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both passes take a file specification rather than bytes, so the input goes to disk once and is
  // shared.
  const FSSpec spec = SpecFromPath(WriteScratchFile(data, size, "input.wlc"));
  RunReader([&] { ReadLayout(spec); });
  RunReader([&] {
    // Declared before the tree, which is given its address, so the host is destroyed after it.
    CFuzzSequenceHost host;
    TSequenceTree tree(kSequenceKindNucleotide, &host);
    tree.ImportFile(spec, kSeqFormatConstruct);
  });
  return 0;
}
