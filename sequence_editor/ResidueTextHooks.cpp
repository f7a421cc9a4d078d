#include "sequence_editor/ResidueTextHooks.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <unordered_map>

#include "textengine/EngineInternal.h"
#include "textengine/Layout.h"
#include "textengine/StyledText.h"

namespace {

// Never destroyed: documents may still be disposed while the process ends.
std::unordered_map<StyledDoc, MResidueTextLayout*>& Owners() {
  static auto* owners = new std::unordered_map<StyledDoc, MResidueTextLayout*>;
  return *owners;
}

constexpr int32_t kEditorUserRef = 2;
constexpr uint32_t kResidueTextAttribute = 0x2;

// The owner of a document and the metrics it lays residues out by; null when the defaults apply.
MResidueTextLayout* OwnerWithMetrics(StyledDoc doc, ResidueTextMetrics& metrics) {
  MResidueTextLayout* owner = GetResidueTextLayout(doc);
  if (owner == nullptr || !owner->GetResidueMetrics(metrics)) return nullptr;
  if (metrics.residuesPerLine <= 0 || metrics.cellWidth <= 0) return nullptr;
  if (metrics.groupSize <= 0) metrics.grouped = false;
  return owner;
}

// Whether a group ends after the character at offset o (o + 1 a multiple of the group size)
// without ending its residue line: the group gap follows it then.
bool GapAfter(const ResidueTextMetrics& m, int64_t o) {
  return m.grouped && (o + 1) % m.groupSize == 0 && (o + 1) % m.residuesPerLine != 0;
}

// The x of the boundary before the p-th residue of a line, from the line's left edge.
int32_t BoundaryX(const ResidueTextMetrics& m, int32_t p) {
  int32_t x = p * m.cellWidth;
  if (m.grouped) x += (p / m.groupSize) * m.groupGap;
  return x;
}

// ---- style hooks -------------------------------------------------------------------------------

void ResidueMeasureHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int32_t count, int16_t justExtra,
                        int32_t* positions, uint16_t* types, int16_t directionFlags, int32_t textOffset,
                        int16_t scaleMode, int16_t directionHint) {
  ResidueTextMetrics m;
  if (OwnerWithMetrics(doc, m) == nullptr || walker == nullptr) {
    DefaultMeasureHook(doc, walker, text, count, justExtra, positions, types, directionFlags, textOffset, scaleMode,
                       directionHint);
    return;
  }
  // Every residue takes one cell; a group that ends inside a residue line is followed by the gap.
  const int64_t s = walker->offset;
  int32_t x = positions[0];
  for (int32_t i = 0; i < count; ++i) {
    x += m.cellWidth;
    if (GapAfter(m, s + i)) x += m.groupGap;
    positions[i + 1] = x;
  }
  if (types != nullptr) std::memset(types, 0, size_t(std::max(count, 0)) * sizeof(uint16_t));
}

uint32_t ResidueCharInfoHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int32_t textOffset,
                             int32_t unused, int32_t length, int32_t index, uint32_t wanted) {
  uint32_t info = DefaultCharInfoHook(doc, walker, text, textOffset, unused, length, index, wanted);
  ResidueTextMetrics m;
  if ((wanted & 0x6) == 0 || textOffset < 0 || OwnerWithMetrics(doc, m) == nullptr) return info;
  const int64_t o = int64_t(textOffset) + index;
  const bool groupEnd = !m.grouped || (o + 1) % m.groupSize == 0;
  if (groupEnd) {
    info |= 0x4;
    if (m.lineBreakMode == 1) info |= 0x2;
  }
  if (m.lineBreakMode == 2 && (o + 1) % m.residuesPerLine == 0) info |= 0x2;
  return info & (wanted | ~0x6u);
}

void ResidueDrawTextHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text, int16_t offset, int16_t count,
                         DrawRecord* record, int16_t drawMode) {
  ResidueTextMetrics m;
  MResidueTextLayout* owner = OwnerWithMetrics(doc, m);
  if (owner == nullptr || walker == nullptr || record == nullptr || record->line == nullptr) {
    DefaultDrawTextHook(doc, walker, text, offset, count, record, drawMode);
    return;
  }
  const LineRecord& piece = *record->line;
  const int32_t rowHeight = piece.box.bottom - piece.box.top;
  ResidueTextRun run;
  run.characters = text + offset;
  run.count = count;
  run.first = walker->offset;
  // The pen is on the piece's baseline; the cells start at the top of its row.
  run.pen = LongPoint{record->pen.v - (rowHeight - piece.baseline), record->pen.h};
  run.rowHeight = rowHeight;
  run.startsLine = run.first % m.residuesPerLine == 0;
  run.endsLine = (int64_t(run.first) + count) % m.residuesPerLine == 0;
  const StyleInfo& style = walker->work;
  run.face = int32_t(style.faceBits);
  run.color = RGBColor{style.textColor[0], style.textColor[1], style.textColor[2]};
  run.transferMode = drawMode == 2 ? 2 : drawMode == 4 ? 4 : 3;
  owner->DrawResidueText(run);
  // The pen moves past the cells and the gaps the run took, as the measure hook counts them.
  int32_t x = record->pen.h;
  for (int32_t i = 0; i < count; ++i) {
    x += m.cellWidth;
    if (GapAfter(m, int64_t(run.first) + i)) x += m.groupGap;
  }
  record->pen.h = x;
}

// ---- paragraph hook: one text line per residue line ---------------------------------------------

LineRecord* LinesBaseOf(LineLayoutState* state) { return RecordsOf<LineRecord>(state->lineArray); }

int32_t ResidueLineHook(StyledDoc doc, LineLayoutState* state) {
  ResidueTextMetrics m;
  MResidueTextLayout* owner = OwnerWithMetrics(doc, m);
  TextBlock* block = state->block;
  const int32_t s = state->record->offset;
  const int32_t a = block->start + s;
  LongRect row;
  if (owner == nullptr || !owner->GetTextRowRect(owner->LineOfResidue(a), row)) return DefaultLineHook(doc, state);

  const int32_t length = block->end - block->start;
  const int32_t p = a % m.residuesPerLine;
  // The line ends at the block's end or at the end of its residue line, whichever comes first.
  const int32_t e = std::max(s, std::min(length, s + int32_t(m.residuesPerLine - p)));
  LongRect line{row.top, row.left + 4, row.bottom, row.right - 4};
  line.left = std::max(line.left, state->leftLimit);
  if (state->rightLimit > state->leftLimit) line.right = std::min(line.right, state->rightLimit);
  if (line.right < line.left) line.right = line.left;

  int32_t rIndex = int32_t(state->record - LinesBaseOf(state));
  state->recordCount = 0;
  state->savedFlags = state->flags;
  const uint16_t grouping = m.grouped ? kLineStretch : 0;
  int32_t x = line.left + BoundaryX(m, p);
  LineRecord* rec = LinesBaseOf(state) + rIndex;
  int32_t k = s;
  if (e == s) {
    // An empty line (an empty text, or the place after the last residue).
    rec->offset = uint16_t(s);
    rec->flags = uint16_t(kLineValid | kLineFirst | kLineLast | grouping);
    rec->extraFlags = 0;
    rec->container = uint32_t(state->container);
    rec->rowFill = 0;
    rec->cell = state->cellWord;
    rec->box = LongRect{row.top, x, row.bottom, x};
    rec->baseline = int16_t(m.lineHeight - m.ascent);
  }
  while (k < e) {
    MoveStyleWalkTo(state->walker, block->start + k);
    const int32_t runEnd = std::min(e, state->walker->nextStyleRun->start - block->start);
    const int32_t n = std::max(1, runEnd - k);
    rec = LinesBaseOf(state) + rIndex;
    rec->offset = uint16_t(k);
    rec->flags = uint16_t(kLineValid | grouping | (k == s ? kLineFirst : 0));
    rec->extraFlags = 0;
    rec->container = uint32_t(state->container);
    rec->rowFill = 0;
    rec->cell = state->cellWord;
    rec->baseline = int16_t(m.lineHeight - m.ascent);
    int32_t right = x;
    for (int32_t i = 0; i < n; ++i) {
      right += m.cellWidth;
      if (GapAfter(m, int64_t(block->start) + k + i) && k + i + 1 < e) right += m.groupGap;
    }
    rec->box = LongRect{row.top, x, row.bottom, std::clamp(right, x, std::max(x, state->rightLimit > 0 ? state->rightLimit : right))};
    x = right;
    k += n;
    if (k < e) rIndex = int32_t(AppendLineRecord(state, rec) - LinesBaseOf(state));
  }
  rec = LinesBaseOf(state) + rIndex;
  rec->flags |= kLineLast;
  state->line = line;
  state->flags = rec->flags;

  StartNextLine(state, rec, s, e);
  return state->lineLength;
}

// ---- document hooks -------------------------------------------------------------------------------

int16_t ResidueLineFitHook(StyledDoc, LineLayoutState*) { return 1; }

int32_t ResidueBlockSplitHook(StyledDoc doc, TextBlock* block) {
  const int32_t split = DefaultBlockSplitHook(doc, block);
  ResidueTextMetrics m;
  MResidueTextLayout* owner = OwnerWithMetrics(doc, m);
  LongRect row;
  if (split <= 0 || owner == nullptr || !owner->GetTextRowRect(1, row)) return split;
  // Blocks end at residue-line ends, so that a text line never starts in one block and ends in the
  // next. A line longer than a block cannot be kept whole: the split stays where it was.
  const int64_t end = int64_t(block->start) + split;
  const int32_t rounded = int32_t(end / m.residuesPerLine * m.residuesPerLine - block->start);
  return rounded > 0 ? rounded : split;
}

int32_t ResiduePointToOffsetHook(StyledDoc doc, const LongPoint* point, int16_t flag, SelectionRecord* sel) {
  ResidueTextMetrics m;
  MResidueTextLayout* owner = OwnerWithMetrics(doc, m);
  int32_t offset = 0;
  LongRect row;
  if (owner == nullptr || !owner->GetTextRowRect(1, row) || !owner->ResidueOffsetAt(*point, offset))
    return DefaultPointToOffsetHook(doc, point, flag, sel);
  offset = std::clamp(offset, 0, GetStyledDocTextLength(doc));
  *sel = SelectionRecord{};
  sel->offset = offset;
  // A boundary at the end of a residue line, hit in that line's band, keeps the caret there
  // rather than at the start of the next line.
  if (offset > 0 && offset % m.residuesPerLine == 0 && owner->LineOfResidue(offset - 1) != owner->LineOfResidue(offset)) {
    LongRect earlier;
    if (owner->GetTextRowRect(owner->LineOfResidue(offset - 1), earlier) && point->v < earlier.bottom + 1 &&
        point->v >= earlier.top)
      sel->state = 0x02;
  }
  sel->point = *point;
  ComputeCaretPosition(doc, sel);
  return sel->offset;
}

// The text owns only the bands of its own rows: the rows between them belong to the residue
// pane, which draws them. An erase between two text lines, or below the text, clears the parts of
// the edited sequence's bands it covers and leaves the other rows alone.
void ResidueEraseHook(StyledDoc doc, int16_t number, const LongRect* rect, const ScaleRecord* scale,
                      const LongPoint* offset, int16_t drawMode, void* data) {
  ResidueTextMetrics m;
  MResidueTextLayout* owner = OwnerWithMetrics(doc, m);
  LongRect first;
  LongRect second;
  // Inside a line's offscreen band the rectangle is that band in the port's coordinates, not in
  // the document's: it lies in the line's own row and is cleared whole (compared with the rows'
  // document rectangles, it met none of them far into a long sequence, so that the line was drawn
  // over what it showed before).
  const bool band = DocRecord(doc)->globals->offscreenBandState != 0;
  if (drawMode != 2 || rect == nullptr || owner == nullptr || band || !owner->GetTextRowRect(1, first) ||
      !owner->GetTextRowRect(2, second)) {
    DefaultEraseHook(doc, number, rect, scale, offset, drawMode, data);
    return;
  }
  // Only the lines on screen are visited, however tall the strip is.
  LongRect visible;
  GetRectShapeBounds(DocRecord(doc)->visibleArea, &visible);
  LongRect mappedRect;
  LongRect mappedFirst;
  LongRect mappedSecond;
  CopyMappedLongRect(scale, *rect, &mappedRect, offset);
  CopyMappedLongRect(scale, first, &mappedFirst, offset);
  CopyMappedLongRect(scale, second, &mappedSecond, offset);
  const int32_t low = std::max(mappedRect.top, visible.top);
  const int32_t high = std::min(mappedRect.bottom, visible.bottom);
  const int32_t pitch = mappedSecond.top - mappedFirst.top;
  int32_t line = pitch > 0 ? std::max(1, (low - mappedFirst.top) / pitch) : 1;
  for (int32_t visited = 0; visited < 4096; ++visited, ++line) {
    LongRect row;
    if (!owner->GetTextRowRect(line, row)) break;
    LongRect mappedRow;
    CopyMappedLongRect(scale, row, &mappedRow, offset);
    if (mappedRow.top >= high) break;
    LongRect piece;
    if (SectLongRects(&row, rect, &piece)) DefaultEraseHook(doc, number, &piece, scale, offset, drawMode, data);
    if (pitch <= 0) break;
  }
}

int16_t WholeTextParagraphHook(StyledDoc doc, int32_t* pair) {
  if (pair == nullptr) return GetCaretOffset(doc) <= 0 ? 1 : 0;
  pair[0] = 0;
  pair[1] = GetStyledDocTextLength(doc);
  return 0;
}

void ResidueTextShiftedHook(StyledDoc doc, int32_t offset, int32_t distance) {
  // The engine keeps its measured character positions through an edit by moving those after it
  // by the edit's width. Group gaps stay at their columns while the residues move past them, so
  // that would leave a residue moved across a gap a gap's width off: the positions are measured
  // afresh instead (a pass of additions over the block, when next asked for).
  ResidueTextMetrics m;
  if (OwnerWithMetrics(doc, m) != nullptr && m.grouped) InvalidateDocPositions(doc);
  if (MResidueTextLayout* owner = GetResidueTextLayout(doc)) owner->ResidueTextShifted(offset, distance);
}

void ResidueTextWillDeleteHook(StyledDoc doc, int32_t offset, int32_t count) {
  if (MResidueTextLayout* owner = GetResidueTextLayout(doc)) owner->ResidueTextWillDelete(offset, count);
}

}  // namespace

void SetResidueTextLayout(StyledDoc doc, MResidueTextLayout* owner) {
  if (doc == nullptr) return;
  if (owner != nullptr) Owners()[doc] = owner;
  else Owners().erase(doc);
  SetStyledDocUserRef(doc, owner != nullptr ? 1 : 0, kEditorUserRef);
}

MResidueTextLayout* GetResidueTextLayout(StyledDoc doc) {
  if (doc == nullptr) return nullptr;
  auto it = Owners().find(doc);
  return it != Owners().end() ? it->second : nullptr;
}

void InstallSequenceStyleHooks(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  if (d->styles->count == 0) return;
  int32_t start = 0;
  int32_t end = 0;
  GetStyledDocSelection(doc, &start, &end);
  // The hook group of the style at the selection, with the residue hooks in it, goes to every
  // style.
  const int32_t index = StyleRunAt(doc, start, nullptr)->index;
  UnlockRecordArray(DocRecord(doc)->styleRuns);
  d = DocRecord(doc);
  StyleHooks hooks = StylesOf(doc)[std::clamp(index, 0, d->styles->count - 1)].hooks;
  hooks.measure = ResidueMeasureHook;
  hooks.charInfo = ResidueCharInfoHook;
  hooks.drawText = ResidueDrawTextHook;
  SetStyleHooks(doc, &hooks, nullptr, nullptr, nullptr, 0, 0, 1, 0);
}

void InstallResidueTextHooks(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  ParagraphHooks paragraph = d->globals->defaultParagraph.hooks;
  paragraph.line = ResidueLineHook;
  SetParagraphHooks(doc, &paragraph, nullptr, nullptr, nullptr, 0, 0, 1, 0);
  DocumentHooks hooks = DocRecord(doc)->globals->defaultDocHooks;
  hooks.lineFit = ResidueLineFitHook;
  hooks.blockSplit = ResidueBlockSplitHook;
  hooks.pointToOffset = ResiduePointToOffsetHook;
  hooks.paragraphBounds = WholeTextParagraphHook;
  hooks.textShifted = ResidueTextShiftedHook;
  hooks.textWillDelete = ResidueTextWillDeleteHook;
  hooks.erase = ResidueEraseHook;
  SetStyledDocHooks(doc, &hooks, 0);
  SetStyledDocAttributes(doc, GetStyledDocAttributes(doc) | kResidueTextAttribute);
}

void LayOutResidueTextThrough(StyledDoc doc, int32_t offset) { LayOutStyledDocThrough(doc, offset, 0); }

std::vector<int32_t> BlockStartsInsideResidueLines(StyledDoc doc, int32_t from, int32_t to) {
  std::vector<int32_t> starts;
  ResidueTextMetrics m;
  if (doc == nullptr || OwnerWithMetrics(doc, m) == nullptr) return starts;
  RecordArray blocks = DocRecord(doc)->textBlocks;
  for (int32_t i = 1; i < blocks->count; ++i) {
    const int32_t start = BlocksOf(blocks)[i].start;
    if (start >= to) break;
    if (start > from && start % m.residuesPerLine != 0) starts.push_back(start);
  }
  return starts;
}

bool IsResidueTextLaidOutBefore(StyledDoc doc, int32_t offset) {
  RecordArray blocks = DocRecord(doc)->textBlocks;
  for (int32_t i = 0; i < blocks->count && BlocksOf(blocks)[i].start < offset; ++i) {
    const uint16_t flags = BlocksOf(blocks)[i].flags;
    if ((flags & kBlockLinesValid) == 0 || (flags & (kBlockRelayout | kBlockMoved | kBlockFullLayout)) != 0) return false;
  }
  return true;
}
