#include "sequence_editor/EditorLayout.h"

#include <algorithm>

#include "platform/core/Streams.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/StoredFields.h"

namespace {

constexpr int32_t kLastMaskedIndex = 127;

template <class Io, class Layout>
void TransferPaneGroups(Io& io, Layout& layout) {
  for (auto& pane : layout.panes) {
    io.Byte(pane.present);
    io.Byte(pane.shown);
    io.Long(pane.height);
    io.Long(pane.width);
  }
}

// The kind byte, the pad byte that puts the values at an even position, and the values.
template <class Io, class Layout>
void TransferSelection(Io& io, Layout& layout) {
  io.Byte(layout.selectionKind);
  if (io.Stream().GetPosition() % 2 != 0) {
    uint8_t pad = 0;
    io.Byte(pad);
  }
  for (auto& value : layout.selection) io.Long(value);
}

}  // namespace

void WriteSequenceEditorLayout(CStream_AC& stream, const SequenceEditorLayout& layout) {
  CFieldWriter writer(stream);
  TransferPaneGroups(writer, layout);
  TransferSelection(writer, layout);
}

namespace {
// A pane is never longer than a view's 16-bit extent: a damaged record's sizes are brought into
// that range rather than carried into the frames of the panes (where sums of them overflow).
void ClampPaneExtents(SequenceEditorLayout& layout) {
  for (PaneGroupLayout& group : layout.panes) {
    group.height = std::clamp<int32_t>(group.height, 0, kMaxPaneExtent);
    group.width = std::clamp<int32_t>(group.width, 0, kMaxPaneExtent);
  }
}
}  // namespace

void ReadSequenceEditorLayout(CStream_AC& stream, SequenceEditorLayout& layout) {
  SequenceEditorLayout read;
  CFieldReader reader(stream);
  TransferPaneGroups(reader, read);
  ClampPaneExtents(read);
  TransferSelection(reader, read);
  // A kind this program does not know selects nothing.
  if (uint8_t(read.selectionKind) > uint8_t(LayoutSelection::kSequences)) {
    read.selectionKind = LayoutSelection::kNone;
    read.selection = {};
  }
  layout = read;
}

void ReadOldSequenceEditorLayout(CStream_AC& stream, SequenceEditorLayout& layout) {
  SequenceEditorLayout read = layout;
  CFieldReader reader(stream);
  TransferPaneGroups(reader, read);
  ClampPaneExtents(read);
  read.selectionKind = LayoutSelection::kNone;
  layout = read;
}

std::array<int32_t, 4> SelectedSequenceMask(const TSequenceTree& tree) {
  std::array<uint32_t, 4> bits{};
  const int32_t last = std::min(tree.GetCount(), kLastMaskedIndex);
  for (int32_t i = 1; i <= last; ++i) {
    if (TreeFilterMatches(tree.Flags(i), kFilterShownAndSelected)) bits[size_t(i / 32)] |= 1u << ((i - 1) % 32);
  }
  return {int32_t(bits[0]), int32_t(bits[1]), int32_t(bits[2]), int32_t(bits[3])};
}

bool MaskSelects(const std::array<int32_t, 4>& mask, int32_t treeIndex) {
  if (treeIndex < 1 || treeIndex > kLastMaskedIndex) return false;
  return (uint32_t(mask[size_t(treeIndex / 32)]) >> ((treeIndex - 1) % 32) & 1u) != 0;
}
