// The style walker: a cursor over a document's style runs, paragraph runs and marker runs.
#include <algorithm>
#include <cstring>

#include "textengine/EngineInternal.h"

namespace {

// Shared by all walkers; while it is null, UpdateStyleWalk leaves the highlight range at zero.
SelectionSpanProc gSpanProc = nullptr;

// Markers are half-open: one running from 5 to 9 holds offsets 5 through 8. The record made by
// NewMarkerList runs from 2 to 2 and so holds no offset at all.
bool InMarker(const MarkerRun* m, int32_t offset) {
  return m != nullptr && m->start <= offset && m->end > offset;
}

// Moves a marker cursor to the first marker that ends after the offset (the sentinel at the
// latest); true when the cursor moved or the offset enters the marker at its start.
bool SeekMarker(MarkerRun* list, int32_t count, MarkerRun*& current, int32_t offset) {
  if (list == nullptr || count <= 0) return false;
  bool changed = false;
  // A cursor whose marker still holds the offset stays put. Otherwise the search restarts at the
  // head of the list, so backward moves need no separate path, and the null cursor of a fresh
  // walker is set up here too.
  if (!InMarker(current, offset)) {
    MarkerRun* m = list;
    MarkerRun* last = list + count - 1;
    while (m < last && m->end <= offset) ++m;
    changed = m != current;
    current = m;
  }
  // The cursor may already be waiting on a marker ahead. With a marker from 5 to 9, a move from 3
  // to 5 leaves the cursor in place, yet the overlay has to change.
  if (current->start == offset && current->end > offset) changed = true;
  return changed;
}

}  // namespace

void SetSelectionSpanProc(SelectionSpanProc proc) { gSpanProc = proc; }

// A null walker selects the release half, which unlocks the arrays and the document last. The
// paragraphs argument must then match the one given at the start, or the paragraph arrays' locks
// and unlocks no longer pair up.
int16_t StartStyleWalk(StyledDoc doc, int32_t offset, StyleWalker* walker, int16_t paragraphs) {
  StyledDocRecord* d = DocRecord(doc);
  if (walker == nullptr) {
    UnlockRecordArray(d->styleRuns);
    UnlockRecordArray(d->styles);
    UnlockRecordArray(d->fonts);
    UnlockRecordArray(d->markers[0]);
    UnlockRecordArray(d->markers[1]);
    if (paragraphs != 0) {
      UnlockRecordArray(d->paragraphRuns);
      UnlockRecordArray(d->paragraphs);
    }
    UnlockRecordArray(doc);
    return 0;
  }
  // Later code relies on these zeros: null marker cursors make SeekMarker search from the head,
  // and a null paragraphs pointer tells the update and advance steps to skip paragraph runs.
  std::memset(static_cast<void*>(walker), 0, sizeof(StyleWalker));
  LockRecordArray(doc);
  walker->document = doc;
  walker->walkedDoc = doc;
  walker->walksParagraphs = paragraphs != 0;
  walker->textLength = d->textLength;
  walker->docFlags = d->stateFlags;
  // The inner max keeps the upper bound from dropping below zero, because std::clamp needs its low
  // bound not to exceed its high one.
  walker->offset = std::clamp(offset, 0, std::max(0, d->textLength));
  walker->styles = static_cast<StyleInfo*>(LockRecordArray(d->styles));
  walker->fonts = static_cast<FontInfo*>(LockRecordArray(d->fonts));
  walker->markerListA = static_cast<MarkerRun*>(LockRecordArray(d->markers[0]));
  walker->markerListB = static_cast<MarkerRun*>(LockRecordArray(d->markers[1]));
  walker->styleRun = FindRun(d->styleRuns, walker->offset, nullptr);
  walker->nextStyleRun = walker->styleRun + 1;
  if (paragraphs != 0) {
    walker->paragraphs = static_cast<ParagraphInfo*>(LockRecordArray(d->paragraphs));
    walker->paragraphRun = FindRun(d->paragraphRuns, walker->offset, nullptr);
    walker->nextParagraphRun = walker->paragraphRun + 1;
  }
  SeekMarker(walker->markerListA, d->markers[0]->count, walker->markerA, walker->offset);
  SeekMarker(walker->markerListB, d->markers[1]->count, walker->markerB, walker->offset);
  // This differs from any table index, so the first UpdateStyleWalk finds a change and sets the
  // font pointer.
  walker->fontIndex = -3;
  UpdateStyleWalk(walker);
  return 0;
}

void EndStyleWalk(StyledDoc doc, StyleWalker* walker) {
  StartStyleWalk(doc, 0, nullptr, walker != nullptr && walker->walksParagraphs ? 1 : 0);
}

// Turns the run cursors into direct style, paragraph and font pointers. An index beyond its table
// falls back to record 0, so the pointers stay within the locked arrays.
void UpdateStyleWalk(StyleWalker* walker) {
  StyledDocRecord* d = DocRecord(walker->walkedDoc);
  int32_t styleCount = d->styles->count;
  int32_t si = walker->styleRun->index < styleCount ? walker->styleRun->index : 0;
  walker->style = &walker->styles[si];
  if (walker->paragraphs != nullptr) {
    int32_t pi = walker->paragraphRun->index < d->paragraphs->count ? walker->paragraphRun->index : 0;
    walker->paragraph = &walker->paragraphs[pi];
  }
  int32_t fi = walker->style->fontIndex;
  if (fi == -1 || fi == 0xFFFF) fi = 0;
  if (fi != walker->fontIndex) {
    walker->fontIndex = fi;
    walker->font = &walker->fonts[fi >= 0 && fi < d->fonts->count ? fi : 0];
  }
  // The overlay is settled by order of assignment: the style's own value comes first, marker B
  // replaces it if the state flag allows, and marker A, tested last, wins over both.
  walker->overlay = walker->style->userWords[7] != 0 ? 0 : walker->style->attributes[kAttrNamedStyle];
  if ((walker->docFlags & kStateMarkerOverlay) != 0 && InMarker(walker->markerB, walker->offset))
    walker->overlay = walker->markerB->currentValue;
  if (InMarker(walker->markerA, walker->offset)) walker->overlay = walker->markerA->currentValue;
  walker->highlight[0] = walker->highlight[1] = 0;
  if (walker->document != nullptr && gSpanProc != nullptr) {
    // The array goes both ways: the callback gets the span from the offset to the next style run,
    // and on success the same two slots are read back as the highlight range.
    int32_t range[2] = {walker->offset, walker->nextStyleRun->start};
    if (gSpanProc(walker->document, range)) {
      walker->highlight[0] = range[0];
      walker->highlight[1] = range[1];
      walker->highlightGrey = 0x7FFF;
    }
  }
  if (walker->style->attributes[kAttrMarked] != 0 &&
      (walker->docFlags & kStateMarkedHighlight) != 0) {
    const uint16_t* hl = d->globals->specialHighlight;
    if ((hl[0] | hl[1] | hl[2]) != 0) std::memcpy(walker->work.backColor, hl, 8);
  }
}

int16_t AdvanceStyleWalk(StyleWalker* walker, int32_t distance) {
  // The sum is taken in 64 bits, so a large negative distance reaches the clamp at zero instead of
  // wrapping.
  int64_t o = int64_t(walker->offset) + distance;
  bool wasInA = InMarker(walker->markerA, walker->offset);
  bool wasInB = InMarker(walker->markerB, walker->offset);
  walker->offset = int32_t(std::max<int64_t>(0, o));
  int32_t offset = walker->offset;
  StyledDocRecord* d = DocRecord(walker->walkedDoc);
  bool changed = false;
  // The last run is an end sentinel. Stopping the next-run cursor there keeps the current-run
  // cursor on a real run, even when the offset lies beyond the text.
  RunRecord* styleLast = RunsOf(d->styleRuns) + d->styleRuns->count - 1;
  while (walker->nextStyleRun < styleLast && offset >= walker->nextStyleRun->start) {
    ++walker->styleRun;
    ++walker->nextStyleRun;
    changed = true;
  }
  while (walker->styleRun > RunsOf(d->styleRuns) && offset < walker->styleRun->start) {
    --walker->styleRun;
    --walker->nextStyleRun;
    changed = true;
  }
  if (SeekMarker(walker->markerListA, d->markers[0]->count, walker->markerA, offset)) changed = true;
  if (SeekMarker(walker->markerListB, d->markers[1]->count, walker->markerB, offset)) changed = true;
  // SeekMarker misses an exit to the left: moving from 6 to 3 with a marker from 5 to 9 keeps the
  // same cursor. Comparing membership before and after catches it.
  if (wasInA != InMarker(walker->markerA, offset) || wasInB != InMarker(walker->markerB, offset))
    changed = true;
  if (walker->paragraphs != nullptr) {
    RunRecord* first = RunsOf(d->paragraphRuns);
    RunRecord* last = first + d->paragraphRuns->count - 1;
    while (walker->nextParagraphRun < last && offset >= walker->nextParagraphRun->start) {
      ++walker->paragraphRun;
      ++walker->nextParagraphRun;
      changed = true;
    }
    while (walker->paragraphRun > first && offset < walker->paragraphRun->start) {
      --walker->paragraphRun;
      --walker->nextParagraphRun;
      changed = true;
    }
  }
  if (changed) UpdateStyleWalk(walker);
  return changed ? 1 : 0;
}

// Steps to the next style run's start and returns 0 once that lies beyond the text length taken at
// the start of the walk. Marker and paragraph edges inside the run are not stops.
int16_t NextStyleWalkRun(StyleWalker* walker) {
  int32_t next = walker->nextStyleRun->start;
  if (next > walker->textLength) return 0;
  AdvanceStyleWalk(walker, next - walker->offset);
  return 1;
}

int16_t MoveStyleWalkTo(StyleWalker* walker, int32_t offset) {
  offset = std::clamp(offset, 0, walker->textLength);
  if (offset == walker->offset) return 0;
  return AdvanceStyleWalk(walker, offset - walker->offset);
}

// Ties the locks to a scope, so the destructor releases them on early returns and exceptions as
// well.
StyleWalkScope::StyleWalkScope(StyledDoc doc, int32_t offset, bool paragraphs) : fDoc(doc) {
  StartStyleWalk(doc, offset, &fWalker, paragraphs ? 1 : 0);
}

StyleWalkScope::~StyleWalkScope() { EndStyleWalk(fDoc, &fWalker); }
