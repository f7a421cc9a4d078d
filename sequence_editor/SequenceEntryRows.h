// The entries of a sequence tree as rows of text: each entry's name (indented by its depth), its
// length, its kind and what its comment says it is, under a row of column titles. The printed
// pages of a sequence document list its sequences so.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class TSequenceTree;

// The texts of one entry's row.
struct SequenceEntryRow {
  int16_t depth = 0;
  std::string name;         // Mac OS Roman
  std::string length;       // "4,639,675"
  std::string kind;         // "DNA, circular", "RNA", "Protein"
  std::string description;  // the comment's first line
};

// The rows of a tree and the columns they are drawn in.
class TSequenceEntryRows {
 public:
  void Fill(const TSequenceTree* tree);
  int32_t Count() const { return int32_t(fRows.size()); }
  const SequenceEntryRow& Row(int32_t index) const { return fRows.at(size_t(index - 1)); }  // from 1

  // Column edges for a row of the width (left edges of name, length, kind, description).
  static std::vector<int32_t> ColumnEdges(int32_t width);
  // Draws the entry's texts (or, for index 0, the column titles) in the rectangle (QuickDraw
  // coordinates of the current port, its font set).
  void DrawRow(int32_t index, const Rect& rect) const;
  static int32_t RowHeight();

 private:
  std::vector<SequenceEntryRow> fRows;
};

// The text of an entry's length ("12,345").
std::string FormatResidueCount(int64_t count);

