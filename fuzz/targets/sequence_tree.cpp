// Stored sequence trees: the clipboard and drag form (a version stamp, then the tree with every
// sequence's residues inline) pasted into a document, and the same bytes read as a stream of a
// block-stream document, whose sequences name residue streams of that document. Every sequence
// read is then read whole and the tree written again.
#include <vector>

#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"

using namespace quillon::fuzz;

namespace {

void UseTree(TSequenceTree& tree) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    TSequence* sequence = tree.SequenceAt(i);
    (void)sequence->GetName();
    const int32_t length = sequence->GetLength(kLockAnalysis);
    std::vector<uint8_t> residues(size_t(length > 0 ? length : 0) + 1);
    if (length > 0) sequence->GetResidues(residues.data(), length, 0, kLockAnalysis);
  }
  CMemoryStream_AC copy;
  tree.WriteTo(copy);
}

void ReadPasted(const uint8_t* data, size_t size, int16_t kind) {
  TBlockStreamDocument document(nullptr);
  CBlockDocumentSequenceHost host(document);
  CHandleOwner bytes(NewHandleFromBytes(data, size));
  TClippingStream clip(bytes.Get(), &document);
  ReadCurrentVersionStamp(clip);
  TSequenceTree tree(kind, &host);
  tree.ReadFrom(clip);
  UseTree(tree);
}

void ReadFromDocumentStream(const uint8_t* data, size_t size, int16_t kind) {
  TBlockStreamDocument document(nullptr);
  CBlockDocumentSequenceHost host(document);
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = document.NewStream(id, kSequenceBlockKind);
  stream->WriteBytes(data, int64_t(size));
  stream->SetPosition(0);
  ReadCurrentVersionStamp(*stream);
  TSequenceTree tree(kind, &host);
  tree.ReadFrom(*stream);
  UseTree(tree);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  for (int16_t kind : {kSequenceKindNucleotide, kSequenceKindPeptide}) {
    RunReader([&] { ReadPasted(data, size, kind); });
    RunReader([&] { ReadFromDocumentStream(data, size, kind); });
  }
  return 0;
}
