// The saved layout of a sequence editor: how its side panes were arranged and what was selected,
// so that a saved document opens as it was left and a notebook's sequence figure keeps its look.
//
// Stored form (big-endian): for each of the five pane groups in order (overview 'over', ruler
// 'rule', index column 'indx', name column 'name', number column 'numb'): uint8 present, uint8
// shown, int32 height, int32 width; then uint8 selection kind; then a pad byte of 0 only when the
// stream position after the kind byte is odd; then four int32 selection values: 67 or 68 bytes.
// The old form (window-state records of version 6 and older) is the five groups alone (50 bytes).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

class CStream_AC;
class TSequenceTree;

enum class EditorPane : int { kOverview = 0, kRuler, kIndex, kName, kNumber };
// The largest height or width a record gives a pane; readers bring larger (and negative) ones
// into 0 to this.
constexpr int32_t kMaxPaneExtent = 0x7FFF;
constexpr int kEditorPaneCount = 5;

// What the layout's selection values hold.
enum class LayoutSelection : uint8_t {
  kNone = 0,
  kResidueBlock = 1,    // the residue pane's block selection (its four values)
  kColumnRange = 2,     // first and last column
  kTextSelection = 3,   // tree index of the text-mode sequence, start, end
  kSequences = 4,       // a 128-bit mask of the selected sequences
};

struct PaneGroupLayout {
  bool present = false;  // the editor has this pane
  bool shown = false;    // the pane's enclosing view is shown
  int32_t height = 0;
  int32_t width = 0;
  friend bool operator==(const PaneGroupLayout&, const PaneGroupLayout&) = default;
};

struct SequenceEditorLayout {
  std::array<PaneGroupLayout, kEditorPaneCount> panes{};
  LayoutSelection selectionKind = LayoutSelection::kNone;
  std::array<int32_t, 4> selection{};
  friend bool operator==(const SequenceEditorLayout&, const SequenceEditorLayout&) = default;

  PaneGroupLayout& Pane(EditorPane pane) { return panes[size_t(pane)]; }
  const PaneGroupLayout& Pane(EditorPane pane) const { return panes[size_t(pane)]; }
};

void WriteSequenceEditorLayout(CStream_AC& stream, const SequenceEditorLayout& layout);
void ReadSequenceEditorLayout(CStream_AC& stream, SequenceEditorLayout& layout);
// The five groups alone; the kind becomes 0 and the values stay as they are.
void ReadOldSequenceEditorLayout(CStream_AC& stream, SequenceEditorLayout& layout);

// The mask of the shown and selected sequences (filter 0x4005) at tree indexes 1 to 127: index i
// sets bit (i - 1) mod 32 of value (i div 32). Later indexes are not recorded.
std::array<int32_t, 4> SelectedSequenceMask(const TSequenceTree& tree);
// Whether the mask records the tree index (1 to 127) as selected.
bool MaskSelects(const std::array<int32_t, 4>& mask, int32_t treeIndex);
