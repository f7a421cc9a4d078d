#include "sequence_editor/SequenceOutline.h"


#include "sequence/SequenceTree.h"

namespace {

constexpr int32_t kNoLimit = 32767;

bool IsSelected(const TSequenceTree& tree, int32_t index) {
  return TreeFilterMatches(tree.Flags(index), kFilterShownAndSelected);
}

// An entry can take one more level when the entry above it is at least as deep: it then becomes
// the last child of its earlier sibling (or of that sibling's deepest descendant's parent line).
bool CanIndent(const TSequenceTree& tree, int32_t index) {
  return index > 1 && tree.Depth(index - 1) >= tree.Depth(index);
}

}  // namespace

int32_t SubtreeEnd(const TSequenceTree& tree, int32_t index) { return index + tree.DescendantCount(index); }

bool IndentSelectedEntries(TSequenceTree& tree) {
  bool changed = false;
  int32_t minimum = kNoLimit;
  for (int32_t i = 1; i <= tree.GetCount(); ++i) {
    if (!IsSelected(tree, i)) continue;
    const int32_t depth = tree.Depth(i);
    if (depth > minimum) continue;  // moves with a selected entry above it
    minimum = depth;
    if (!CanIndent(tree, i)) continue;
    tree.Indent(i);
    changed = true;
  }
  return changed;
}

bool OutdentSelectedEntries(TSequenceTree& tree) {
  bool moved = false;
  int32_t limit = kNoLimit;
  for (int32_t i = tree.GetCount(); i >= 1; --i) {
    if (!IsSelected(tree, i)) continue;
    const int32_t depth = tree.Depth(i);
    if (depth > limit) continue;
    const int32_t parent = tree.ParentOf(i);
    if (parent == 0) continue;  // already at the top level
    if ((tree.Flags(parent) & kTreeSelected) != 0) {
      // The parent moves, or stays, and carries this entry with it.
      limit = tree.Depth(parent);
      continue;
    }
    if (tree.Outdent(i) != i) moved = true;
    limit = kNoLimit;
  }
  return moved;
}

void ExpandAllEntries(TSequenceTree& tree) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if (TreeFilterMatches(tree.Flags(i), uint16_t(kFilterNone) | uint16_t(kTreeExpanded))) tree.Expand(i);
}

void CollapseAllEntries(TSequenceTree& tree) {
  for (int32_t i = 1; i <= tree.GetCount(); ++i)
    if ((tree.Flags(i) & kTreeExpanded) != 0) tree.Collapse(i);
}
