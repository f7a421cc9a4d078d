// Table rows: a paragraph with a column count lays its tab-separated cells out side by side, each
// in its own column rectangle, the row as tall as its tallest cell, with borders and insets.
#include <algorithm>
#include <cstring>

#include "textengine/Layout.h"

namespace {

int32_t CellSpan(const TabStop& tab) { return std::max<int32_t>(1, (tab.kind >> 8) & 0xFF); }

// Default column width of a row laid into a width.
int32_t DefaultColumnWidth(const ParagraphInfo* p, int32_t rowWidth) {
  int32_t v = p->tableWords1[0];
  int32_t columns = std::max<int32_t>(1, p->columnCount);
  if (v > 0) return v;
  int32_t w = v < 0 ? rowWidth * -v / 100 : rowWidth;
  return std::max(12, w / columns);
}

int32_t CellWidth(const ParagraphInfo* p, int32_t cell, int32_t rowWidth) {
  if (cell < 1 || cell > p->tabCount) return DefaultColumnWidth(p, rowWidth);
  const TabStop& t = p->tabs[cell - 1];
  return t.position != 0 ? t.position : DefaultColumnWidth(p, rowWidth) * CellSpan(t);
}

uint32_t CellBorderWord(const ParagraphInfo* p, int32_t cell) {
  uint32_t word = uint32_t(p->tableWords1[1]);
  if (cell >= 1 && cell <= p->tabCount && p->tabs[cell - 1].leader != 0)
    word = uint32_t(p->tabs[cell - 1].leader);
  return word | uint32_t(p->tableWords1[5]);
}

// Sets the cell rectangle and the available rectangle for the state's current cell.
void SetUpCell(StyledDoc, LineLayoutState* st, const ParagraphInfo* p) {
  st->cellInsets.left = st->cellInsets.right = p->tableWords2[0];
  int32_t cell = st->cellIndex;
  st->cellAlignment = 0;
  if (cell >= 1 && cell <= p->tabCount) {
    int32_t kind = p->tabs[cell - 1].kind & 0xFF;
    st->cellAlignment = int16_t(kind >= 1 && kind <= 4 ? kind - 1 : 0);
  }
  int32_t rowWidth = st->rowRight - st->rowLeft;
  int32_t left = st->rowLeft;
  for (int32_t c = 1; c < cell; ++c) left += CellWidth(p, c, rowWidth);
  int32_t width = CellWidth(p, cell, rowWidth);
  st->cellRect = LongRect{st->rowRect.top, left, st->rowRect.bottom, left + width};
  int32_t cells = TableCellCount(p);
  uint32_t word = CellBorderWord(p, cell);
  int32_t leftBorder = BorderByteWidth(word & 0xFF, false);
  int32_t rightBorder = BorderByteWidth((word >> 8) & 0xFF, false);
  LongRect a = st->cellRect;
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
  st->cellWord = int16_t((st->cellWord & 0xFF00) | (cell & 0xFF));
}

}  // namespace

int32_t TableCellCount(const ParagraphInfo* p) {
  int32_t cells = p->columnCount;
  for (int i = 0; i < std::min<int>(p->tabCount, 32); ++i) cells -= CellSpan(p->tabs[i]) - 1;
  return std::max(1, cells);
}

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

void TableRowState(StyledDoc doc, int16_t mode, LineLayoutState* st) {
  const ParagraphInfo* p = st->walker->paragraph;
  if (mode == -1) {
    st->inRow = 0;
    st->cellWord = 0;
    st->cellInsets = LongRect{};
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
  const LineRecord* previous = st->record > RecordsOf<LineRecord>(st->lineArray) ? st->record - 1 : nullptr;
  if (mode == 0) {
    st->inRow = p->tableId != 0 ? p->tableId : -1;
    st->cellIndex = 1;
    LongRect line = st->available;
    st->rowRect = LongRect{line.top, line.left, line.top, line.right};
    st->rowLeft = line.left;
    st->rowRight = line.right;
    st->rowLeft += TableRowOffset(p, line.Width());
    st->rowStartContainer = st->rowHighContainer = st->container;
    st->columnCount = p->columnCount;
    st->rowBottom = line.top;
    st->cellWord = int16_t(0x8800 | 1);
    GetTableRange(doc, st->block->start + st->record->offset, st->tableRange);
  } else {
    st->rowHighContainer = std::max(st->rowHighContainer, st->lineContainer);
    if (previous != nullptr && (previous->flags & kLineParagraphEnd) != 0) {
      // A new row of the same table.
      st->cellIndex = 1;
      st->container = st->rowHighContainer;
      int32_t bottom = std::max(st->rowBottom, st->rowRect.bottom);
      st->rowRect = LongRect{bottom, st->rowLeft, bottom, st->rowRight};
      st->rowLeft = st->available.left;
      st->rowLeft = std::min(st->rowLeft, st->rowRect.left);
      st->rowStartContainer = st->container;
      st->available.top = bottom;
      st->cellWord = int16_t(0x8800 | 1);
    } else if (previous != nullptr && (previous->flags & kLineTab) != 0) {
      ++st->cellIndex;
      st->rowBottom = std::max(st->rowBottom, st->line.bottom);
      st->container = st->rowStartContainer;
      st->available.top = st->rowRect.top;
      st->cellWord = int16_t(0x8000 | (st->cellIndex & 0xFF));
    } else {
      st->cellWord = int16_t(st->cellIndex & 0xFF);
    }
  }
  SetUpCell(doc, st, p);
  if (st->record != nullptr) st->record->cell = st->cellWord;
}

void AddCellBorders(StyledDoc, LineLayoutState* st) {
  const ParagraphInfo* p = st->walker->paragraph;
  if (p == nullptr) return;
  st->block->flags |= kBlockForceLayout;
  LineRecord* first = st->record - st->recordCount;
  LineRecord* last = st->record - 1;
  uint16_t cell = uint16_t(first->cell);
  if (st->cellIndex == 1) cell |= 0x0800;
  bool endsRow = (last->flags & kLineParagraphEnd) != 0;
  bool endsCell = (last->flags & kLineTab) != 0 || endsRow;
  if (endsRow) cell |= 0x0400;
  LongRect widths;
  GetCellBorders(p, st->cellIndex, &widths);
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
    int32_t halves = (inset & 0xFFFF) + ((inset >> 16) & 0xFFFF);
    grow += halves + widths.bottom + p->spacing[4];
    rise += halves + p->spacing[4] + widths.bottom;
  }
  int32_t height = st->line.Height() + grow;
  int32_t minimum = p->spacing[2];
  if ((cell & 0xC000) == 0xC000 && minimum > height) {
    int32_t extra = minimum - height;
    grow += extra;
    rise += extra / 2;
  }
  for (LineRecord* r = first; r <= last; ++r) {
    r->cell = int16_t(cell);
    r->box.bottom += grow;
    r->baseline = int16_t(r->baseline + rise);
  }
  st->line.bottom += grow;
  st->rowBottom = std::max(st->rowBottom, st->line.bottom);
  st->rowRect.bottom = std::max(st->rowRect.bottom, st->line.bottom);
}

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
      lines[k].rowFill = uint16_t(std::max(0, fillTo - lines[k].box.bottom));
    }
    i = j + 1;
  }
}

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

int32_t GetTableColumnAt(StyledDoc doc, int32_t offset) {
  if (!IsInTableCell(doc, offset)) return -1;
  int32_t start = 0;
  GetParagraphBounds(doc, offset, &start, nullptr);
  std::string text = GetStyledDocText(doc, start, offset);
  uint8_t tab = uint8_t(SpecialCharCode(DocGlobals(doc), kCharTab));
  return int32_t(std::count(text.begin(), text.end(), char(tab)));
}

void GetTableRange(StyledDoc doc, int32_t offset, int32_t* range) {
  range[0] = range[1] = 0;
  StyledDocRecord* d = DocRecord(doc);
  int32_t index = 0;
  RunRecord* runs = FindRun(d->paragraphRuns, PinTextOffset(doc, offset), &index);
  (void)runs;
  const RunRecord* all = RunsOf(d->paragraphRuns);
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
  range[1] = std::min(all[b + 1].start, d->textLength);
  UnlockRecordArray(d->paragraphRuns);
}

int32_t NewTableId(StyledDoc doc) {
  StyledDoc root = doc;
  while (DocRecord(root)->parent != nullptr) root = DocRecord(root)->parent;
  return ++DocRecord(root)->tableIdCounter;
}

int32_t GetCellRect(StyledDoc doc, const ParagraphInfo* p, int32_t cell, int32_t container,
                    LongRect* rect) {
  StyledDocRecord* d = DocRecord(doc);
  LongRect area;
  GetRectShapeBounds(d->pageArea, &area);
  if (container >= 0 && CountShapeRects(d->pageArea) > 0) {
    LongPoint offset{0, 0};
    int32_t index = PageRepeatOffset(doc, container, &offset);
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
