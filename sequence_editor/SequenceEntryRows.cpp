/*
 * Copies a sequence tree into plain text rows and draws them as a four-column table with
 * QuickDraw. Fill takes the texts out of the tree once, and DrawRow then works from those copies
 * alone, so Fill has to run again after the tree changes. The titles and the entries share the
 * edges from ColumnEdges, which keeps them lined up at one width. Drawing relies on the current
 * port and the font already set in it.
 */
#include "sequence_editor/SequenceEntryRows.h"

#include <algorithm>
#include <string_view>

#include "platform/core/Handles.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceTree.h"
#include "ui/DrawingUtilities.h"

namespace {

constexpr int32_t kIndentPerDepth = 14;
constexpr int32_t kColumnInset = 6;
constexpr size_t kMaxDescription = 200;

std::string KindText(const TSequence& sequence) {
  if (sequence.GetKind() == kSequenceKindPeptide) return "Protein";
  std::string text = sequence.IsRNA() ? "RNA" : "DNA";
  if (sequence.IsCircular()) text += ", circular";
  return text;
}

// What the comment says the sequence is: the text of a GenBank DEFINITION or EMBL DE line among
// its first lines (the header an entry was read with), with the lines that continue it, else its
// first line; at most kMaxDescription characters.
std::string DescriptionOf(const TSequence& sequence) {
  // The string views below point into the handle's block, so what is returned is copied into a
  // string while the handle's owner is still in scope.
  TSequenceInfo* info = sequence.GetInfo();
  if (info == nullptr) return {};
  CHandleOwner text(info->GetCommentText());
  if (text.Get() == nullptr) return {};
  const std::string_view comment(*text.Get(), size_t(GetHandleSize(text.Get())));
  std::vector<std::string_view> lines;
  for (size_t at = 0; at < comment.size() && lines.size() < 60;) {
    size_t end = comment.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = comment.size();
    lines.push_back(comment.substr(at, end - at));
    at = end + 1;
  }
  auto trimmed = [](std::string_view line) {
    while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    return line;
  };
  // Both keys are tried on each line, so the earliest matching line wins, whichever key it has.
  // The key has to start the line, as lines are trimmed only after the match.
  for (size_t i = 0; i < lines.size(); ++i) {
    for (std::string_view key : {std::string_view("DEFINITION"), std::string_view("DE   ")}) {
      if (lines[i].substr(0, key.size()) != key) continue;
      std::string description(trimmed(lines[i].substr(key.size())));
      // GenBank continues on indented lines, EMBL on further DE lines.
      for (size_t k = i + 1; k < lines.size() && description.size() < kMaxDescription; ++k) {
        const bool continues = key == "DE   " ? lines[k].substr(0, 5) == "DE   " : !lines[k].empty() && lines[k].front() == ' ';
        if (!continues) break;
        description += ' ';
        description += trimmed(key == "DE   " ? lines[k].substr(5) : lines[k]);
      }
      // The loop checks the length before it appends, so the last line added can run past the
      // limit and is cut here.
      return description.substr(0, kMaxDescription);
    }
  }
  for (std::string_view line : lines)
    if (!trimmed(line).empty()) return std::string(trimmed(line).substr(0, kMaxDescription));
  return {};
}

void DrawClipped(const std::string& text, int32_t left, int32_t right, int32_t baseline) {
  // A column with no room between its two insets draws nothing; the 120 wide kind column leaves
  // 108 for text.
  if (text.empty() || right - left <= 2 * kColumnInset) return;
  Str255 shown = text.substr(0, 255);
  TruncateStringToWidth(shown, int16_t(right - left - 2 * kColumnInset), true, false);
  MoveTo(int16_t(left + kColumnInset), int16_t(baseline));
  DrawString(shown);
}

}  // namespace

std::string FormatResidueCount(int64_t count) {
  std::string digits = std::to_string(count < 0 ? -count : count);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: 4639675 gets one before its second
    // and fifth digits, giving 4,639,675.
    if (i != 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  return count < 0 ? "-" + out : out;
}

// ---- TSequenceEntryRows ----

void TSequenceEntryRows::Fill(const TSequenceTree* tree) {
  fRows.clear();
  if (tree == nullptr) return;
  fRows.reserve(size_t(tree->GetCount()));
  for (int32_t i = 1; i <= tree->GetCount(); ++i) {
    const TSequence* s = tree->SequenceAt(i);
    SequenceEntryRow row;
    row.depth = tree->Depth(i);
    if (s != nullptr) {
      row.name = s->GetName();
      row.length = FormatResidueCount(s->GetLength(0));
      row.kind = KindText(*s);
      row.description = DescriptionOf(*s);
    }
    // An entry without a sequence still adds a row, with empty texts, so that row numbers stay
    // equal to tree indexes.
    fRows.push_back(std::move(row));
  }
}

std::vector<int32_t> TSequenceEntryRows::ColumnEdges(int32_t width) {
  const int32_t name = 0;
  // Width 1000 gives edges 0, 300, 410, 530, 1000. Width 300 gives 0, 180, 290, 410, 410: the
  // description column is empty and its text is skipped.
  const int32_t length = std::max<int32_t>(180, width * 30 / 100);
  const int32_t kind = length + 110;
  const int32_t description = kind + 120;
  return {name, length, kind, description, std::max(width, description)};
}

int32_t TSequenceEntryRows::RowHeight() { return 20; }

void TSequenceEntryRows::DrawRow(int32_t index, const Rect& rect) const {
  FontInfo fi{};
  GetFontInfo(&fi);
  const int32_t baseline = rect.top + (rect.bottom - rect.top - (fi.ascent + fi.descent)) / 2 + fi.ascent;
  const std::vector<int32_t> edges = ColumnEdges(rect.right - rect.left);
  auto at = [&](size_t column) { return rect.left + edges[column]; };
  // Titles are handled before Row is called, since Row counts from 1 and throws for 0.
  if (index == 0) {
    DrawClipped("Name", at(0), at(1), baseline);
    DrawClipped("Length", at(1), at(2), baseline);
    DrawClipped("Kind", at(2), at(3), baseline);
    DrawClipped("Description", at(3), at(4), baseline);
    return;
  }
  const SequenceEntryRow& row = Row(index);
  // Deep entries lose name room: in a 180 wide column, depth 12 indents by 168 and the name is no
  // longer drawn.
  DrawClipped(row.name, at(0) + kIndentPerDepth * std::clamp<int32_t>(row.depth, 0, 20), at(1), baseline);
  // The length stands right-aligned in its column.
  const int16_t width = StringWidth(row.length.substr(0, 255));
  MoveTo(int16_t(std::max<int32_t>(at(1), at(2) - kColumnInset - width)), int16_t(baseline));
  DrawString(row.length.substr(0, 255));
  DrawClipped(row.kind, at(2), at(3), baseline);
  DrawClipped(row.description, at(3), at(4), baseline);
}

