// Sequence clips: the data of the clipboard and drag flavours 'NUCL', 'PEPT', 'NUC1' and 'PEP1'
// (a version stamp, the scroll position, the tree with every sequence's residues inline, the
// alignment settings, the format and the title) read into a clip view of each kind, as a paste
// from another program or a drop does. What was accepted is laid out, every sequence read whole,
// its text written, and the clip written again and read back with as many sequences.
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"
#include "platform/framework/ViewServer.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceEditorView.h"

using namespace quillon::fuzz;

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

void ReadClip(const std::string& bytes, int32_t kind) {
  std::unique_ptr<TSequenceClipView> clip = ReadSequenceClipView(bytes, kind);
  if (!clip) return;
  TSequenceTree& tree = *clip->GetTree();
  std::vector<uint8_t> residues;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    TSequence* sequence = tree.SequenceAt(i);
    const int32_t length = sequence->GetLength(0);
    residues.assign(size_t(length > 0 ? length : 0) + 1, 0);
    if (length > 0) sequence->GetResidues(residues.data(), length, 0, 0);
  }
  CMemoryStream_AC text;
  clip->WriteText(text);
  const std::string again = clip->ClipDataBytes();
  std::unique_ptr<TSequenceClipView> back = ReadSequenceClipView(again, kind);
  Check(back != nullptr && back->GetTree()->GetCount() == tree.GetCount());
  Check(back->GetTitle() == clip->GetTitle());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterFrameworkViewClasses();
    RegisterSequenceEditorClasses();
    return true;
  }();
  (void)registered;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  for (int32_t kind : {kSequenceKindNucleotide, kSequenceKindPeptide}) RunReader([&] { ReadClip(bytes, kind); });
  return 0;
}
