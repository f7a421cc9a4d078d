// What reading a sequence figure must keep, for the targets that read figures (the figure's own
// stream, the private clipboard's paste): each entry ends with an id no other entry holds (the
// alignment settings find the consensus and score rows by theirs), and every sequence holds the
// residues its stream stores. Only the rows with the editor's mark are computed, and may differ.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Handles.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceDocumentServices.h"
#include "sequence_editor/SequenceFigure.h"
#include "ui/PictView.h"

namespace quillon::fuzz {

inline std::string ResiduesOf(TSequence& sequence) {
  std::string residues(size_t(sequence.GetLength(0)), '\0');
  residues.resize(size_t(sequence.GetResidues(residues.data(), int32_t(residues.size()), 0, 0)));
  return residues;
}

// The residues of the sequences (the entries without the editor's mark), in order.
inline std::vector<std::string> SequencesResidues(TSequenceTree& tree) {
  std::vector<std::string> residues;
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if ((tree.Flags(i) & kTreeEditorMark) == 0) residues.push_back(ResiduesOf(*tree.SequenceAt(i)));
  return residues;
}

// What a record holds after its version stamp: a figure's stream, or the view kind and then the
// view's stream (the private clipboard's record).
enum class StampedRecord { kFigure, kViewKindThenFigure };

// The residues of the sequences a figure's record stores, read past the data figure's part and
// then as a tree alone, which no editor computes rows in. Throws what the reading throws.
inline std::vector<std::string> StoredSequencesResidues(const std::string& record, StampedRecord layout,
                                                        TViewDocument& document) {
  CHandleOwner bytes(StringToHandle(record));
  TClippingStream stream(bytes.Get(), &document);
  ReadCurrentVersionStamp(stream);
  if (layout == StampedRecord::kViewKindThenFigure) stream.ReadShort();
  TDataView data;
  data.ReadFrom(stream);
  TSequenceTree tree(stream.ReadByte() == kSequenceKindPeptide ? kSequenceKindPeptide : kSequenceKindNucleotide,
                     &SequenceHostForDocument(&document));
  tree.ReadFrom(stream);
  return SequencesResidues(tree);
}

inline bool IdsOwn(TSequenceTree& tree) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if (tree.IndexOfId(tree.SequenceAt(i)->GetUniqueID()) != i) return false;
  return true;
}

// Whether the figure read holds what its stream stores: ids of their own, and the sequences'
// residues as stored.
inline bool ReadAsStored(TSequenceView& figure, const std::vector<std::string>& stored) {
  TSequenceTree* tree = figure.GetSequenceTree();
  return tree != nullptr && IdsOwn(*tree) && SequencesResidues(*tree) == stored;
}

}  // namespace quillon::fuzz
