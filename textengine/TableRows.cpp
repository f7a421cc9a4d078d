// Table rows: a paragraph with a column count lays its tab-separated cells out side by side, each
// in its own column rectangle, the row as tall as its tallest cell, with borders and insets.
#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/Layout.h"

namespace {

// The span sits in the second byte of kind, the alignment in the lowest. A kind of 0x0302 spans
// three columns, and a span byte of 0 counts as one.
int32_t CellSpan(const TabStop& tab) { return std::max<int32_t>(1, (tab.kind >> 8) & 0xFF); }

// Widths come from stored data: each cell is kept within a million pixels, so that a whole row of
// the most cells still adds up within 32 bits.
constexpr int64_t kMaxCellWidth = 1 << 20;

// Takes 64 bits so that products of stored values can be clamped before they are narrowed;
// negative widths become 0.
int32_t LimitCellWidth(int64_t width) { return int32_t(std::clamp<int64_t>(width, 0, kMaxCellWidth)); }

// Default column width of a row laid into a width.
int32_t DefaultColumnWidth(const ParagraphInfo* p, int32_t rowWidth) {
  // A positive word is a width in pixels, a negative one a percentage of the row to share among
  // the columns, and 0 shares the whole row. With -50, a row of 600 and three columns, each gets
  // 300 / 3 = 100.
  const int64_t v = p->tableWords1[0];
  // At least one column, which also keeps the division below from dividing by zero.
  const int64_t columns = std::clamp<int32_t>(p->columnCount, 1, kMaxTableCells);
  if (v > 0) return LimitCellWidth(v);
  const int64_t w = v < 0 ? int64_t(rowWidth) * -v / 100 : rowWidth;
  return std::max(12, LimitCellWidth(w / columns));
}

// Cells count from 1 and cell n is described by tab n - 1, whose position is used here as a width,
// not a place. A position of 0 means the default width times the span, so 100 with a span of 2
// gives 200. Cells without a tab get the plain default.
int32_t CellWidth(const ParagraphInfo* p, int32_t cell, int32_t rowWidth) {
  if (cell < 1 || cell > std::min<int>(p->tabCount, 32)) return DefaultColumnWidth(p, rowWidth);
  const TabStop& t = p->tabs[cell - 1];
  return t.position != 0 ? LimitCellWidth(t.position) : LimitCellWidth(int64_t(DefaultColumnWidth(p, rowWidth)) * CellSpan(t));
}

// Packs four border bytes, from the lowest: left, right, top, bottom. A cell's own non-zero leader
// replaces the row's word, and the bits of tableWords1[5] are added in either case.
uint32_t CellBorderWord(const ParagraphInfo* p, int32_t cell) {
  uint32_t word = uint32_t(p->tableWords1[1]);
  if (cell >= 1 && cell <= std::min<int>(p->tabCount, 32) && p->tabs[cell - 1].leader != 0)
    word = uint32_t(p->tabs[cell - 1].leader);
  return word | uint32_t(p->tableWords1[5]);
}

// Sets the cell rectangle and the available rectangle for the state's current cell.
void SetUpCell(StyledDoc, LineLayoutState* st, const ParagraphInfo* p) {
  st->cellInsets.left = st->cellInsets.right = p->tableWords2[0];
  int32_t cell = st->cellIndex;
  st->cellAlignment = 0;
  if (cell >= 1 && cell <= std::min<int>(p->tabCount, 32)) {
    // Low bytes 1 to 4 become alignments 0 to 3; other values fall back to 0.
    int32_t kind = p->tabs[cell - 1].kind & 0xFF;
    st->cellAlignment = int16_t(kind >= 1 && kind <= 4 ? kind - 1 : 0);
  }
  int32_t rowWidth = st->rowRight - st->rowLeft;
  int32_t left = st->rowLeft;
  // Column edges are not stored, so the left edge is the sum of the widths before it.
  // TableRowOffset and GetCellRect sum the same CellWidth values, which keeps layout and hit
  // testing in agreement.
  for (int32_t c = 1; c < cell; ++c) left += CellWidth(p, c, rowWidth);
  int32_t width = CellWidth(p, cell, rowWidth);
  st->cellRect = LongRect{st->rowRect.top, left, st->rowRect.bottom, left + width};
  int32_t cells = TableCellCount(p);
  uint32_t word = CellBorderWord(p, cell);
  int32_t leftBorder = BorderByteWidth(word & 0xFF, false);
  int32_t rightBorder = BorderByteWidth((word >> 8) & 0xFF, false);
  LongRect a = st->cellRect;
  // Outer edges of the row give up the full border width. At an inner edge the cell gives up half
  // of its own border, rounded up, if the neighbour's facing byte is set: a border of 3 takes (3 +
  // 1) / 2 = 2.
  if (cell == 1) {
    a.left += leftBorder;
  } else if ((CellBorderWord(p, cell - 1) & 0xFF00) != 0) {
    a.left += (leftBorder + 1) / 2;
  }
  if (cell >= cells) {
    a.right -= rightBorder;
  } else if ((CellBorderWord(p, cell + 1) & 0xFF) != 0) {
    a.right -= (rightBorder + 1) / 2;
  }
  st->available.left = a.left;
  st->available.right = a.right;
  st->leftLimit = a.left;
  st->rightLimit = a.right;
  // Replaces just the cell number in the low byte; the high byte holds the line flags set by
  // TableRowState.
  st->cellWord = int16_t((st->cellWord & 0xFF00) | (cell & 0xFF));
}

}  // namespace

// Each spanning cell uses up extra columns: four columns with one cell of span 2 make three cells.
// The clamp keeps damaged counts within 1 to kMaxTableCells.
int32_t TableCellCount(const ParagraphInfo* p) {
  int32_t cells = p->columnCount;
  for (int i = 0; i < std::min<int>(p->tabCount, 32); ++i) cells -= CellSpan(p->tabs[i]) - 1;
  return std::clamp(cells, 1, kMaxTableCells);
}

// Alignment 1 centres the row and 2 puts it at the right. A row wider than the space gets a
// negative offset: 500 in 400, centred, starts at -50.
int32_t TableRowOffset(const ParagraphInfo* p, int32_t width) {
  int32_t cells = TableCellCount(p);
  int32_t total = 0;
  for (int32_t c = 1; c <= cells; ++c) total += CellWidth(p, c, width);
  int32_t rest = width - total;
  if (p->alignment == 1) return rest / 2;
  if (p->alignment == 2) return rest;
  return 0;
}

void GetCellBorders(const ParagraphInfo* p, int32_t cell, LongRect* widths) {
  uint32_t word = CellBorderWord(p, cell);
  widths->left = BorderByteWidth(word & 0xFF, false);
  widths->right = BorderByteWidth((word >> 8) & 0xFF, false);
  widths->top = BorderByteWidth((word >> 16) & 0xFF, false);
  widths->bottom = BorderByteWidth((word >> 24) & 0xFF, true);
}

// Moves the layout state through a table. Mode 0 opens the first row, -1 leaves the table, and
// other modes look at the flags of the record before the current one to tell a new row, a next
// cell or a further line of the same cell. SetUpCell then sets the rectangles for the line, and
// AddCellBorders later raises the row bottoms that the next call here reads.
void TableRowState(StyledDoc doc, int16_t mode, LineLayoutState* st) {
  const ParagraphInfo* p = st->walker->paragraph;
  if (mode == -1) {
    st->inRow = 0;
    st->cellWord = 0;
    st->cellInsets = LongRect{};
    // Text after the table goes on in the furthest container that a cell reached, below the lowest
    // cell, and at the row's full width.
    st->container = std::max(st->container, st->rowHighContainer);
    int32_t bottom = std::max(st->rowBottom, st->rowRect.bottom);
    st->available.top = std::max(st->available.top, bottom);
    st->available.left = st->rowLeft;
    st->available.right = st->rowRight;
    st->leftLimit = st->currentRect.left;
    st->rightLimit = st->currentRect.right;
    return;
  }
  if (p == nullptr) return;
  // The first record of the array has none before it, so neither the new-row nor the next-cell
  // branch can apply to it.
  const LineRecord* previous = st->record > RecordsOf<LineRecord>(st->lineArray) ? st->record - 1 : nullptr;
  if (mode == 0) {
    // A table without an id still needs a non-zero mark, hence -1.
    st->inRow = p->tableId != 0 ? p->tableId : -1;
    st->cellIndex = 1;
    LongRect line = st->available;
    // The row begins with no height; AddCellBorders pushes its bottom down as lines are finished.
    st->rowRect = LongRect{line.top, line.left, line.top, line.right};
    st->rowLeft = line.left;
    st->rowRight = line.right;
    st->rowLeft += TableRowOffset(p, line.Width());
    st->rowStartContainer = st->rowHighContainer = st->container;
    st->columnCount = p->columnCount;
    st->rowBottom = line.top;
    // 0x8000 marks the first line of a cell and 0x0800 the first cell of a row, the same bits that
    // AddCellBorders sets.
    st->cellWord = int16_t(0x8800 | 1);
    GetTableRange(doc, st->block->start + st->record->offset, st->tableRange);
  } else {
    st->rowHighContainer = std::max(st->rowHighContainer, st->lineContainer);
    if (previous != nullptr && (previous->flags & kLineParagraphEnd) != 0) {
      // A new row of the same table.
      st->cellIndex = 1;
      // The new row starts where the tallest cell of the last row ended, which need not be the
      // cell laid out last.
      st->container = st->rowHighContainer;
      int32_t bottom = std::max(st->rowBottom, st->rowRect.bottom);
      st->rowRect = LongRect{bottom, st->rowLeft, bottom, st->rowRight};
      // At this point the available left edge belongs to the last cell laid out. With columns of
      // 100 from 0 it may be 200, and the minimum with the row rectangle's left brings the row
      // back to 0. The rectangle must therefore be set first.
      st->rowLeft = st->available.left;
      st->rowLeft = std::min(st->rowLeft, st->rowRect.left);
      st->rowStartContainer = st->container;
      st->available.top = bottom;
      st->cellWord = int16_t(0x8800 | 1);
    } else if (previous != nullptr && (previous->flags & kLineTab) != 0) {
      // A tab ended the last cell. Container and top return to the row's start so that this cell
      // stands beside the last one and not below it.
      ++st->cellIndex;
      st->rowBottom = std::max(st->rowBottom, st->line.bottom);
      st->container = st->rowStartContainer;
      st->available.top = st->rowRect.top;
      st->cellWord = int16_t(0x8000 | (st->cellIndex & 0xFF));
    } else {
      // A further line of the same cell carries the cell number without any of the start flags.
      st->cellWord = int16_t(st->cellIndex & 0xFF);
    }
  }
  SetUpCell(doc, st, p);
  if (st->record != nullptr) st->record->cell = st->cellWord;
}

// Runs once a line's records are complete, with the state's record pointing just past them. It
// adds borders, insets and paragraph spacing to the line's height and writes the cell flags into
// its records.
void AddCellBorders(StyledDoc, LineLayoutState* st) {
  const ParagraphInfo* p = st->walker->paragraph;
  if (p == nullptr) return;
  st->block->flags |= kBlockForceLayout;
  LineRecord* first = st->record - st->recordCount;
  LineRecord* last = st->record - 1;
  uint16_t cell = uint16_t(first->cell);
  if (st->cellIndex == 1) cell |= 0x0800;
  bool endsRow = (last->flags & kLineParagraphEnd) != 0;
  // A paragraph end closes the row and so its last cell too; a tab closes just the cell.
  bool endsCell = (last->flags & kLineTab) != 0 || endsRow;
  if (endsRow) cell |= 0x0400;
  LongRect widths;
  GetCellBorders(p, st->cellIndex, &widths);
  // grow is the total added to the height, rise the part added to the baseline. Space for the top
  // of a cell goes into grow alone, space for the bottom into both.
  int32_t grow = 0;
  int32_t rise = 0;
  const LineRecord* before = first > RecordsOf<LineRecord>(st->lineArray) ? first - 1 : nullptr;
  bool firstOfCell = before == nullptr || (before->flags & (kLineParagraphEnd | kLineTab)) != 0 ||
                     (uint16_t(first->cell) & 0x8000) != 0;
  int32_t inset = p->tableWords2[1];
  if (firstOfCell) {
    cell |= 0x8000;
    grow += p->spacing[3] + (inset & 0xFFFF);
    bool firstParagraph = st->tableRange[0] == st->block->start + (before == nullptr ? 0 : first->offset) ||
                          st->container != st->rowStartContainer;
    if (firstParagraph) {
      cell |= 0x2000;
      grow += widths.top;
    }
  }
  if (endsCell) {
    cell |= 0x4000;
    // The inset word packs two 16-bit amounts, and both are added at the end of the cell.
    int32_t halves = (inset & 0xFFFF) + ((inset >> 16) & 0xFFFF);
    grow += halves + widths.bottom + p->spacing[4];
    rise += halves + p->spacing[4] + widths.bottom;
  }
  int32_t height = st->line.Height() + grow;
  int32_t minimum = p->spacing[2];
  // The minimum height applies when one line both starts and ends its cell. Half the shortage goes
  // to the baseline: a height of 20 with a minimum of 30 grows by 10 and rises by 5.
  if ((cell & 0xC000) == 0xC000 && minimum > height) {
    int32_t extra = minimum - height;
    grow += extra;
    rise += extra / 2;
  }
  // All records of the line get the same flags, growth and shift, so they stay level with each
  // other.
  for (LineRecord* r = first; r <= last; ++r) {
    r->cell = int16_t(cell);
    r->box.bottom += grow;
    r->baseline = int16_t(r->baseline + rise);
  }
  st->line.bottom += grow;
  st->rowBottom = std::max(st->rowBottom, st->line.bottom);
  st->rowRect.bottom = std::max(st->rowRect.bottom, st->line.bottom);
}

// Works out for each line the gap below its box, so that a short cell reaches down as far as its
// row. It needs the final boxes: if one cell ends at 40 and the tallest at 60, the short cell's
// last line gets a fill of 20.
void SetTableRowFill(StyledDoc, TextBlock* block) {
  LineRecord* lines = RecordsOf<LineRecord>(block->lines);
  int32_t n = block->lines->count;
  int32_t i = 0;
  while (i < n && lines[i].flags != kLineTerminator) {
    if (lines[i].cell == 0) {
      lines[i].rowFill = 0;
      ++i;
      continue;
    }
    // One row: up to the record that ends it.
    int32_t j = i;
    while (j < n - 1 && lines[j].flags != kLineTerminator && (lines[j].flags & kLineParagraphEnd) == 0) ++j;
    // The tallest cell may be any of them, so the bottom is found over the whole row before a fill
    // is set.
    int32_t rowBottom = lines[i].box.bottom;
    for (int32_t k = i; k <= j && lines[k].flags != kLineTerminator; ++k)
      rowBottom = std::max(rowBottom, lines[k].box.bottom);
    for (int32_t k = i; k <= j && lines[k].flags != kLineTerminator; ++k) {
      int32_t fillTo = rowBottom;
      if ((lines[k].flags & (kLineTab | kLineParagraphEnd)) == 0) {
        // Filled to the top of the cell's next line.
        int32_t m = k + 1;
        while (m <= j && (lines[m].flags & kLineFirst) == 0) ++m;
        if (m <= j) fillTo = lines[m].box.top;
      }
      // Clamped at 0, since a negative gap would turn into a large unsigned fill.
      lines[k].rowFill = uint16_t(std::max(0, fillTo - lines[k].box.bottom));
    }
    i = j + 1;
  }
}

// On success the paragraphs array stays locked and the caller must unlock it when done with the
// pointer. When the result is null the lock has already been given back; the paragraph runs are
// unlocked either way.
ParagraphInfo* TableParagraphAt(StyledDoc doc, int32_t offset) {
  ParagraphInfo* p = ParagraphInfoAt(doc, PinTextOffset(doc, offset));
  UnlockRecordArray(DocRecord(doc)->paragraphRuns);
  if (p->columnCount != 0) return p;
  UnlockRecordArray(DocRecord(doc)->paragraphs);
  return nullptr;
}

bool IsInTableCell(StyledDoc doc, int32_t offset) {
  ParagraphInfo* p = TableParagraphAt(doc, offset);
  if (p == nullptr) return false;
  UnlockRecordArray(DocRecord(doc)->paragraphs);
  return true;
}

// Finds the cell's text by scanning both ways for a tab or paragraph end, without leaving the text
// block. The separators are left out: for "ab", tab, "cd", paragraph end in a block at 100, offset
// 104 gives 103 to 105. A null range makes this a plain test.
bool GetTableCellRange(StyledDoc doc, int32_t offset, int32_t* range) {
  if (!IsInTableCell(doc, offset)) return false;
  StyledDocRecord* d = DocRecord(doc);
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, offset, &index, 0, 1);
  uint8_t tab = uint8_t(SpecialCharCode(d->globals, kCharTab));
  uint8_t pe = uint8_t(SpecialCharCode(d->globals, kCharParagraphEnd));
  const uint8_t* c = block->chars->records;
  int32_t rel = offset - block->start;
  int32_t s = rel;
  while (s > 0 && c[s - 1] != tab && c[s - 1] != pe) --s;
  int32_t e = rel;
  int32_t len = block->end - block->start;
  while (e < len && c[e] != tab && c[e] != pe) ++e;
  if (range != nullptr) {
    range[0] = block->start + s;
    range[1] = block->start + e;
  }
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  return true;
}

// Columns count from 0 here, one for each tab between the paragraph's start and the offset, while
// the tab-based helpers count cells from 1. Outside a table the result is -1.
int32_t GetTableColumnAt(StyledDoc doc, int32_t offset) {
  if (!IsInTableCell(doc, offset)) return -1;
  int32_t start = 0;
  GetParagraphBounds(doc, offset, &start, nullptr);
  std::string text = GetStyledDocText(doc, start, offset);
  uint8_t tab = uint8_t(SpecialCharCode(DocGlobals(doc), kCharTab));
  return int32_t(std::count(text.begin(), text.end(), char(tab)));
}

// A table is a stretch of neighbouring paragraph runs with the same non-zero table id and a column
// count. Offsets outside one give 0, 0, so callers can't tell from the range alone where such text
// lies.
void GetTableRange(StyledDoc doc, int32_t offset, int32_t* range) {
  range[0] = range[1] = 0;
  StyledDocRecord* d = DocRecord(doc);
  int32_t index = 0;
  RunRecord* runs = FindRun(d->paragraphRuns, PinTextOffset(doc, offset), &index);
  (void)runs;
  const RunRecord* all = RunsOf(d->paragraphRuns);
  // The last run record closes the run before it and is not a run itself, which is why reading the
  // start of run b + 1 below stays in bounds.
  int32_t n = d->paragraphRuns->count - 1;
  const ParagraphInfo* ps = ParagraphsOf(doc);
  int32_t id = ps[all[index].index].tableId;
  if (id == 0 || ps[all[index].index].columnCount == 0) {
    UnlockRecordArray(d->paragraphRuns);
    return;
  }
  int32_t a = index;
  while (a > 0 && ps[all[a - 1].index].tableId == id && ps[all[a - 1].index].columnCount != 0) --a;
  int32_t b = index;
  while (b + 1 < n && ps[all[b + 1].index].tableId == id && ps[all[b + 1].index].columnCount != 0) ++b;
  range[0] = all[a].start;
  range[1] = std::min(int32_t(all[b + 1].start), d->textLength);
  UnlockRecordArray(d->paragraphRuns);
}

// The counter of the outermost document is used, so tables in nested documents draw their ids from
// one sequence and do not share one.
int32_t NewTableId(StyledDoc doc) {
  StyledDoc root = doc;
  while (DocRecord(root)->parent != nullptr) root = DocRecord(root)->parent;
  return ++DocRecord(root)->tableIdCounter;
}

// Fills in the left and right edges and leaves top and bottom as the caller set them. The result
// is the width that the cells leave over, negative when the row is wider than its space.
int32_t GetCellRect(StyledDoc doc, const ParagraphInfo* p, int32_t cell, int32_t container,
                    LongRect* rect) {
  StyledDocRecord* d = DocRecord(doc);
  LongRect area;
  GetRectShapeBounds(d->pageArea, &area);
  // A negative container number means the bounds of the whole page area are used instead of one
  // rectangle.
  if (container >= 0 && CountShapeRects(d->pageArea) > 0) {
    LongPoint offset{0, 0};
    int32_t index = PageRepeatOffset(doc, container, &offset);
    // Shape rectangles count from 1, and an index past the last one is held at the last.
    area = GetShapeRect(d->pageArea, std::min(index, CountShapeRects(d->pageArea) - 1) + 1);
    OffsetLongRect(&area, offset.h, offset.v);
  }
  int32_t width = area.Width() - p->leftIndent - p->rightIndent;
  int32_t left = area.left + p->leftIndent + TableRowOffset(p, width);
  for (int32_t c = 1; c < cell; ++c) left += CellWidth(p, c, width);
  rect->left = left;
  rect->right = left + CellWidth(p, cell, width);
  int32_t used = 0;
  for (int32_t c = 1; c <= TableCellCount(p); ++c) used += CellWidth(p, c, width);
  return width - used;
}

// ---- cells for editing and clicks ---------------------------------------------------------------------

namespace {

bool IsCellSeparator(StyledDoc doc, uint8_t c) {
  StyledTextGlobals* g = DocGlobals(doc);
  return c == SpecialCharCode(g, kCharTab) || c == SpecialCharCode(g, kCharParagraphEnd);
}

// The offset of the next cell separator at or after offset (the text length when none).
int32_t NextSeparator(StyledDoc doc, int32_t offset) {
  int32_t length = GetStyledDocTextLength(doc);
  while (offset < length) {
    RecordArray chars = nullptr;
    int32_t count = 0;
    const uint8_t* p = GetTextPointerAt(doc, offset, &chars, &count);
    if (p == nullptr) break;
    for (int32_t i = 0; i < count; ++i) {
      if (IsCellSeparator(doc, p[i])) {
        // The text chunk is locked by the lookup, so this early return has to release it as well.
        UnlockRecordArray(chars);
        return offset + i;
      }
    }
    UnlockRecordArray(chars);
    offset += count;
  }
  return length;
}

// The offset of the last cell separator before offset (-1 when none).
int32_t PreviousSeparator(StyledDoc doc, int32_t offset) {
  // Works back one text block at a time, scanning each from the offset down to its first
  // character.
  for (int32_t o = offset - 1; o >= 0;) {
    int32_t index = 0;
    TextBlock* block = FindTextBlock(doc, o, &index, 0, 1);
    int32_t start = block->start;
    const uint8_t* c = block->chars != nullptr ? block->chars->records : nullptr;
    int32_t found = -1;
    for (int32_t i = o - start; c != nullptr && i >= 0; --i) {
      if (IsCellSeparator(doc, c[i])) {
        found = start + i;
        break;
      }
    }
    UnlockRecordArray(DocRecord(doc)->textBlocks);
    if (found >= 0) return found;
    // Goes on at the last character of the block before; for the first block this is below 0 and
    // ends the loop.
    o = start - 1;
  }
  return -1;
}

void SetCaret(StyledDoc doc, int32_t offset) {
  int32_t pair[2] = {offset, offset};
  SetSelectionRanges(doc, pair, 0, 0, 0);
  SelectionRecord* s = RecordsOf<SelectionRecord>(DocRecord(doc)->selection);
  s[0].offset = PinTextOffset(doc, offset);
  s[0].state = kSelectionStale;
}

}  // namespace

// Returns the cell number counted from 1, or 0 when the point is not in a row. The selection is
// filled in either way, range and rect just for a cell. The range comes from line records and ends
// where the record after the cell begins, unlike GetTableCellRange, which stops before the
// separator.
int32_t GetTableCellAtPoint(StyledDoc doc, const LongPoint* point, int32_t* range, LongRect* rect,
                            SelectionRecord* selection) {
  SelectionRecord sel{};
  DocRecord(doc)->hooks.pointToOffset(doc, point, 0, &sel);
  if (selection != nullptr) *selection = sel;
  int32_t index = 0;
  TextBlock* block = FindTextBlock(doc, sel.offset, &index, 1, 1);
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  // The unlock came first, so the block is fetched again by its index.
  block = &BlocksOf(DocRecord(doc)->textBlocks)[index];
  const LineRecord* lines = RecordsOf<LineRecord>(block->lines);
  const LineRecord& rec = lines[sel.lineIndex];
  int32_t cell = rec.cell & 0xFF;
  if (cell == 0) return 0;
  // The cell's records in this row: back to its first line, on to the record that ends it.
  int32_t first = sel.lineIndex;
  // The cell number alone is not enough: in a table of one column, rows follow each other with the
  // same number, so a tab or paragraph end on the record before also stops the search.
  while (first > 0 && (lines[first - 1].cell & 0xFF) == cell &&
         (lines[first - 1].flags & (kLineTab | kLineParagraphEnd)) == 0)
    --first;
  int32_t last = sel.lineIndex;
  while (lines[last + 1].flags != kLineTerminator && (lines[last].flags & (kLineTab | kLineParagraphEnd)) == 0)
    ++last;
  if (range != nullptr) {
    range[0] = block->start + lines[first].offset;
    range[1] = block->start + lines[last + 1].offset;
  }
  if (rect != nullptr) {
    ParagraphInfo* p = TableParagraphAt(doc, sel.offset);
    // Adding the fill from SetTableRowFill makes the rectangle reach the bottom of the row, even
    // when the cell's text is shorter.
    LongRect r{lines[first].box.top, 0, lines[last].box.bottom + lines[last].rowFill, 0};
    if (p != nullptr) {
      GetCellRect(doc, p, cell, int32_t(rec.container), &r);
      UnlockRecordArray(DocRecord(doc)->paragraphs);
    }
    if (DocRecord(doc)->currentSubDoc != nullptr) {
      // The cell is cut at the sides to the sub-document that holds it.
      const LongRect& b = CurrentSubDocRecord(DocRecord(doc)->currentSubDoc)->bounds;
      r.left = std::max(r.left, b.left);
      r.right = std::min(r.right, b.right);
    }
    *rect = r;
  }
  return cell;
}

// Forward puts the caret just after the next separator, backward onto the previous one, which is
// the end of the cell before. In "ab", tab, "cd" the caret goes from 1 to 3, and from 4 back to 2.
// Without a separator it stops at the end or start of the text.
void MoveCaretToNextCell(StyledDoc doc, int16_t backward) {
  int32_t caret = GetCaretOffset(doc);
  int32_t length = GetStyledDocTextLength(doc);
  if (backward == 0) {
    if (caret >= length) return;
    int32_t next = NextSeparator(doc, caret);
    SetCaret(doc, std::min(length, next + 1));
  } else {
    if (caret <= 0) return;
    int32_t previous = PreviousSeparator(doc, caret);
    SetCaret(doc, std::max(0, previous));
  }
}

// Returns true when the end had to be cut back to the cell that holds the start. In that case
// start moves back by one as well if it lies past the cell's first character, so callers must
// reread both values. A range that ends before the cell does is left alone.
bool ClipRangeToCell(StyledDoc doc, int32_t* start, int32_t* end) {
  int32_t cell[2] = {0, 0};
  if (!GetTableCellRange(doc, *start, cell)) return false;
  if (cell[1] >= *end) return false;
  *end = cell[1];
  if (cell[0] < *start && *start > 0) --*start;
  return true;
}

// Returns a list of start and end pairs that the caller must dispose. Separators inside a table
// fall between the pairs, so an operation on the pairs can't touch the characters that hold the
// row together.
RecordArray SplitRangeAtCells(StyledDoc doc, const int32_t* range) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t r[2];
  if (range != nullptr) {
    r[0] = range[0];
    r[1] = range[1];
  } else {
    const SelectionRecord* s = RecordsOf<SelectionRecord>(d->selection);
    r[0] = d->rangeCount > 0 ? std::min(s[0].offset, s[1].offset) : s[0].offset;
    r[1] = d->rangeCount > 0 ? std::max(s[0].offset, s[1].offset) : s[0].offset;
  }
  RecordArray list = NewRecordArray(DocMemory(doc), 8, 0, 4, 0);
  auto add = [&](int32_t a, int32_t b) {
    // Empty pieces, such as empty cells, are dropped, so a caret or a range of empty cells can
    // give an empty list.
    if (b <= a) return;
    auto* p = static_cast<int32_t*>(AppendRecords(list, 1, 0));
    p[0] = a;
    p[1] = b;
    UnlockRecordArray(list);
  };
  bool startIn = IsInTableCell(doc, r[0]);
  // The end is exclusive, so the last character inside the range decides whether it ends in a
  // table.
  bool endIn = r[1] > 0 && IsInTableCell(doc, r[1] - 1);
  if (!startIn && !endIn) {
    // Several selected ranges are listed one by one when neither end of the first lies in a table.
    if (range != nullptr || d->rangeCount <= 1) {
      add(r[0], r[1]);
    } else {
      const SelectionRecord* s = RecordsOf<SelectionRecord>(d->selection);
      for (int32_t i = 0; i < d->rangeCount; ++i)
        add(std::min(s[2 * i].offset, s[2 * i + 1].offset), std::max(s[2 * i].offset, s[2 * i + 1].offset));
    }
    return list;
  }
  int32_t table[2] = {0, 0};
  GetTableRange(doc, startIn ? r[0] : r[1] - 1, table);
  add(r[0], std::min(r[1], table[0] - 1));
  int32_t at = std::max(r[0], table[0]);
  int32_t stop = std::min(r[1], table[1]);
  // Each pass adds one cell and steps over its separator. For a table at 10 with separators at 12
  // and 15, the range 10 to 16 gives 10 to 12 and 13 to 15.
  while (at < stop) {
    int32_t separator = NextSeparator(doc, at);
    add(at, std::min(separator, stop));
    at = separator + 1;
  }
  add(std::max(r[0], table[1]), r[1]);
  return list;
}

// The nearest setting that is not 0 wins: the cell's own, then the row's, then that of the tables
// around the sub-document.
int32_t GetCellShading(StyledDoc doc, int32_t cell, const ParagraphInfo* p) {
  if (cell >= 1 && cell <= std::min<int>(p->tabCount, 32) && p->tabs[cell - 1].referenceValue != 0)
    return p->tabs[cell - 1].referenceValue;
  if (p->tableWords1[3] != 0) return p->tableWords1[3];
  // Inside a sub-document: the cell of the enclosing table that holds it.
  StyledDocRecord* d = DocRecord(doc);
  if (d->currentSubDoc == nullptr) return 0;
  // Kept before leaving, because the walk up through the parents starts at the sub-document that
  // was current.
  SubDocHandle sub = d->currentSubDoc;
  RecordArray saved = LeaveAllSubDocuments(doc, 1);
  int32_t value = 0;
  for (SubDocHandle h = sub; h != nullptr && value == 0; h = CurrentSubDocRecord(h)->parent) {
    int32_t offset = GetSubDocumentOffset(doc, h);
    ParagraphInfo* outer = TableParagraphAt(doc, offset);
    if (outer == nullptr) continue;
    // GetTableColumnAt counts from 0 and the tab lookup from 1.
    int32_t column = GetTableColumnAt(doc, offset) + 1;
    if (column >= 1 && column <= std::min<int>(outer->tabCount, 32)) value = outer->tabs[column - 1].referenceValue;
    if (value == 0) value = outer->tableWords1[3];
    UnlockRecordArray(DocRecord(doc)->paragraphs);
  }
  // Must follow every walk, as the caller still expects to be inside its sub-document.
  RestoreSubDocuments(doc, saved);
  return value;
}

// ---- tab stops over ranges ------------------------------------------------------------------------------

int32_t MergeTabsIntoParagraph(StyledDoc doc, int32_t index, const TabStop* tabs,
                               const int16_t* flags, int32_t count) {
  ParagraphInfo p;
  // The changes are made on a copy. Paragraph records are looked up by index from the runs, so
  // writing into the shared one would change other paragraphs too.
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(doc)[index], sizeof(p));
  // In a table row the tabs describe cells, so such a paragraph keeps its record.
  if (p.columnCount != 0) return index;
  ParagraphInfo old = p;
  bool changed = false;
  for (int32_t t = 0; t < count; ++t) {
    if (flags != nullptr && flags[t] == 0) continue;
    int found = -1;
    for (int i = 0; i < std::min<int>(p.tabCount, 32); ++i)
      if (p.tabs[i].position == tabs[t].position) found = i;
    if (found < 0) {
      // A kind of 0 asks for removal, and here there is nothing to remove. A new tab is also
      // dropped once all 32 places are in use.
      if (tabs[t].kind == 0 || p.tabCount >= 32) continue;
      // Kept in position order.
      int at = 0;
      while (at < p.tabCount && p.tabs[at].position < tabs[t].position) ++at;
      // Shifted from the end so that no tab is overwritten before it is moved. Adding 100 to 50
      // and 150 gives 50, 100, 150.
      for (int i = p.tabCount; i > at; --i) p.tabs[i] = p.tabs[i - 1];
      p.tabs[at] = tabs[t];
      ++p.tabCount;
      changed = true;
    } else if (tabs[t].kind == 0) {
      // Closes the gap and clears the place left over at the end.
      for (int i = found; i + 1 < p.tabCount; ++i) p.tabs[i] = p.tabs[i + 1];
      std::memset(&p.tabs[p.tabCount - 1], 0, sizeof(TabStop));
      --p.tabCount;
      changed = true;
    } else if (std::memcmp(&p.tabs[found], &tabs[t], sizeof(TabStop)) != 0) {
      p.tabs[found] = tabs[t];
      changed = true;
    }
  }
  // Returning the same index tells ApplyTabsOverRange that the run needs no rewrite.
  if (!changed) return index;
  p.hooks.change(doc, &old, &p);
  return AddParagraphInfo(doc, nullptr, 9, &p);
}

// Cuts the range at cells, widens each piece to whole paragraphs, then merges the tabs run by run.
// Runs are normalized and the layout invalidated once, after all pieces.
void ApplyTabsOverRange(const int32_t* range, StyledDoc doc, const TabStop* tabs, const int16_t* flags,
                        int32_t count, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray ranges = SplitRangeAtCells(doc, range);
  // An empty range (the caret) changes the paragraph that holds it.
  std::vector<int32_t> pairs(RecordsOf<int32_t>(ranges), RecordsOf<int32_t>(ranges) + 2 * ranges->count);
  if (pairs.empty()) {
    const int32_t at = range != nullptr ? range[0] : GetCaretOffset(doc);
    pairs = {at, at};
  }
  DisposeRecordArray(ranges);
  int32_t lowest = d->textLength;
  int32_t highest = 0;
  for (size_t k = 0; k < pairs.size(); k += 2) {
    const int32_t* r = pairs.data() + k;
    int32_t start = 0;
    int32_t end = 0;
    GetParagraphBounds(doc, r[0], &start, nullptr);
    // The end is exclusive, so its paragraph is found from the character before it; the maximum
    // covers an empty range.
    GetParagraphBounds(doc, std::max(r[0], r[1] - 1), nullptr, &end);
    // Every paragraph run that meets [start, end), rewritten with the merged tabs.
    for (int32_t at = start; at < std::max(end, start + 1);) {
      int32_t runIndex = 0;
      RunRecord* run = ParagraphRunAt(doc, at, &runIndex);
      // The run's end and record index are copied out before the unlock, because the merge may add
      // a record and ReplaceRuns alters the runs.
      int32_t runEnd = std::min(int32_t(run[1].start), DocRecord(doc)->textLength);
      int32_t record = run->index;
      UnlockRecordArray(DocRecord(doc)->paragraphRuns);
      int32_t merged = MergeTabsIntoParagraph(doc, record, tabs, flags, count);
      int32_t to = std::min(runEnd, std::max(end, start + 1));
      if (merged != record) ReplaceRuns(doc, true, at, to, merged);
      // At the end of the text the run may have no length left, and without this the loop would
      // not advance.
      if (to <= at) break;
      at = to;
    }
    lowest = std::min(lowest, start);
    highest = std::max(highest, end);
  }
  NormalizeStyledDocRuns(doc, 0, 1);
  InvalidateLayoutFrom(doc, lowest, highest);
  ++DocRecord(doc)->changeCount;
  if (drawMode != 0) RedisplayStyledDoc(doc, lowest, highest, drawMode);
}

// With no flags the one tab applies as it is, and a kind of 0 removes the tab at that position.
void SetTabOverRange(StyledDoc doc, const int32_t* range, const TabStop* tab, int16_t drawMode) {
  ApplyTabsOverRange(range, doc, tab, nullptr, 1, drawMode);
}

// Collects the different tab positions of the range, in the order met and not sorted, and returns
// their number. As many as 32 are written, so tabs and flags need room for that. A flag of -1
// means each run outside tables has the identical tab, 0 that some differ or lack it.
int32_t GetTabsOverRange(StyledDoc doc, const int32_t* range, TabStop* tabs, int16_t* flags,
                         int32_t* tabOrigin) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t r[2] = {0, 0};
  if (range != nullptr) {
    r[0] = range[0];
    r[1] = range[1];
  } else {
    r[0] = r[1] = GetCaretOffset(doc);
    if (d->rangeCount > 0) {
      const SelectionRecord* s = RecordsOf<SelectionRecord>(d->selection);
      r[1] = std::max(s[0].offset, s[1].offset);
    }
  }
  int32_t start = 0;
  int32_t end = 0;
  GetParagraphBounds(doc, r[0], &start, nullptr);
  GetParagraphBounds(doc, std::max(r[0], r[1] - 1), nullptr, &end);
  int32_t n = 0;
  int32_t paragraphs = 0;
  std::vector<int32_t> sameCount;
  for (int32_t at = start; at < std::max(end, start + 1);) {
    int32_t runIndex = 0;
    RunRecord* run = ParagraphRunAt(doc, at, &runIndex);
    int32_t next = run[1].start;
    ParagraphInfo p;
    std::memcpy(static_cast<void*>(&p), &ParagraphsOf(doc)[run->index], sizeof(p));
    UnlockRecordArray(DocRecord(doc)->paragraphRuns);
    if (p.columnCount == 0) {
      ++paragraphs;
      for (int i = 0; i < std::min<int>(p.tabCount, 32); ++i) {
        int found = -1;
        for (int j = 0; j < n; ++j)
          if (tabs[j].position == p.tabs[i].position) found = j;
        if (found < 0 && n < 32) {
          tabs[n] = p.tabs[i];
          sameCount.push_back(1);
          ++n;
        } else if (found >= 0 && std::memcmp(&tabs[found], &p.tabs[i], sizeof(TabStop)) == 0) {
          // Counted just when all bytes match: a tab at the same position but of another kind
          // keeps the first one found and leaves it marked as mixed.
          ++sameCount[size_t(found)];
        }
      }
    }
    if (next <= at || next >= d->textLength) break;
    at = next;
  }
  // With three runs, a tab found in all three counts 3 and gets -1; one found in two gets 0.
  if (flags != nullptr)
    for (int32_t j = 0; j < n; ++j) flags[j] = int16_t(sameCount[size_t(j)] == paragraphs ? -1 : 0);
  if (tabOrigin != nullptr) {
    LongRect b;
    GetRectShapeBounds(d->pageArea, &b);
    *tabOrigin = b.left;
    // Inside a sub-document the tabs are measured from its own left edge and not from the page
    // area's.
    if (d->currentSubDoc != nullptr) *tabOrigin = CurrentSubDocRecord(d->currentSubDoc)->bounds.left;
  }
  return n;
}

// Just stores the mode; layout and display are not updated here.
void SetTabOriginMode(StyledDoc doc, int32_t mode) { DocRecord(doc)->tabOrigin = mode; }
