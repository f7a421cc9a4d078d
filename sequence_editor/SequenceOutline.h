// The outline commands of the sequence editor on the tree alone: indenting and outdenting the
// selected sequences (each with its subtree), expanding and collapsing every group, and the
// entries of a subtree. The editor (TSequenceEditorView) wraps them with its redrawing and the
// selection of the moved subtrees.
//
// The selection these work on is the editor's: entries that are shown and selected (filter
// 0x4005). An outline stays well formed: the first entry has depth 0 and no entry is more than one
// level deeper than the entry above it, so an entry that has no earlier sibling is not indented
// and an entry at depth 0 is not outdented.
#pragma once

#include <cstdint>

class TSequenceTree;

// Indents, from the first to the last, every selected entry that is not inside the subtree of an
// entry indented before it, with its subtree. Answers whether any entry was indented.
bool IndentSelectedEntries(TSequenceTree& tree);
// Outdents, from the last to the first, every selected entry whose parent is not selected (an
// entry whose selected ancestor moves carries it along), with its subtree, to just after its
// parent's subtree. Answers whether any entry changed its index.
bool OutdentSelectedEntries(TSequenceTree& tree);
// Expands every collapsed entry (0xC002), from the first to the last, so that the children of an
// entry shown by the expansion above it are shown too; or collapses every expanded one (0x0002).
void ExpandAllEntries(TSequenceTree& tree);
void CollapseAllEntries(TSequenceTree& tree);
// The last index of the entry's subtree (the entry itself when it has no descendants).
int32_t SubtreeEnd(const TSequenceTree& tree, int32_t index);
