// Style, font and paragraph information over a range: the ordered range list of a selection or an
// offset pair, reading a record with the mask of what is the same throughout, applying the masked
// fields of a record to every run of the range (and to the sub-documents embedded in it), and the
// hooks that views attach to every matching style or paragraph record.
#include <algorithm>
#include <cstring>
#include <vector>

#include "textengine/Layout.h"

namespace {

// The handle is read from the document record at each call, so the pointer describes the selection
// of whichever text the record currently stands for.
SelectionRecord* Selection(StyledDoc doc) { return RecordsOf<SelectionRecord>(DocRecord(doc)->selection); }

// A field of a record: byte offset and size; masks are all-ones or all-zeros per field.
struct Field {
  // Both members are 16 bits wide, so a described record has to stay below 65536 bytes.
  uint16_t offset;
  uint16_t size;
};

// Adds one entry per element, so that each element of an array gets a mask of its own. Four 2-byte
// elements at offset 40 give entries at 40, 42, 44 and 46.
template <class T>
void AddArray(std::vector<Field>& f, size_t offset, size_t count, size_t size) {
  for (size_t i = 0; i < count; ++i) f.push_back(Field{uint16_t(offset + i * size), uint16_t(size)});
}

// Every field of a style record before its record flags; pad words are left out.
const std::vector<Field>& StyleFields() {
  // The list is built on the first call and shared by later ones. Each entry must have the real
  // size of its field: a 32-bit value listed as two halves could end up with half a mask when only
  // one half differs. A field added to StyleInfo has to fall in the span with its own size.
  static const std::vector<Field> fields = [] {
    std::vector<Field> f;
    const size_t end = offsetof(StyleInfo, recordFlags);
    // Word-sized fields up to the colours, then the 32-bit fields, then the hooks.
    for (size_t o = 0; o < offsetof(StyleInfo, textColor); o += 2) f.push_back(Field{uint16_t(o), 2});
    AddArray<uint16_t>(f, offsetof(StyleInfo, textColor), 4, 2);
    AddArray<uint16_t>(f, offsetof(StyleInfo, backColor), 4, 2);
    for (size_t o = offsetof(StyleInfo, styleFlags); o < offsetof(StyleInfo, hooks); o += 4)
      f.push_back(Field{uint16_t(o), 4});
    // The hooks are compared one pointer at a time, and the loop stops at the record flags, which
    // therefore never take part in a comparison.
    for (size_t o = offsetof(StyleInfo, hooks); o < end; o += sizeof(void*))
      f.push_back(Field{uint16_t(o), uint16_t(sizeof(void*))});
    return f;
  }();
  return fields;
}

// Works like StyleFields for paragraph records: 2-byte fields up to the tabs, 4-byte fields up to
// the spare bytes, eight single bytes, 4-byte user words, then pointer-sized hooks. Changing the
// order or width of members in ParagraphInfo means changing these spans too.
const std::vector<Field>& ParagraphFields() {
  static const std::vector<Field> fields = [] {
    std::vector<Field> f;
    const size_t end = offsetof(ParagraphInfo, recordFlags);
    for (size_t o = 0; o < offsetof(ParagraphInfo, tabs); o += 2) f.push_back(Field{uint16_t(o), 2});
    for (size_t o = offsetof(ParagraphInfo, tabs); o < offsetof(ParagraphInfo, spare); o += 4)
      f.push_back(Field{uint16_t(o), 4});
    AddArray<uint8_t>(f, offsetof(ParagraphInfo, spare), 8, 1);
    for (size_t o = offsetof(ParagraphInfo, userWords); o < offsetof(ParagraphInfo, hooks); o += 4)
      f.push_back(Field{uint16_t(o), 4});
    for (size_t o = offsetof(ParagraphInfo, hooks); o < end; o += sizeof(void*))
      f.push_back(Field{uint16_t(o), uint16_t(sizeof(void*))});
    return f;
  }();
  return fields;
}

// Compares raw bytes at the same offset in both records, so no knowledge of the field's type is
// needed.
bool FieldEqual(const void* a, const void* b, const Field& f) {
  return std::memcmp(static_cast<const uint8_t*>(a) + f.offset, static_cast<const uint8_t*>(b) + f.offset,
                     f.size) == 0;
}

// The offset comes from the info record but is applied to the mask, which works only while a mask
// record has the same layout as the record it describes. The value 0xFF gives all-ones and 0 gives
// all-zeros at any field size.
void SetField(void* mask, const Field& f, uint8_t value) {
  std::memset(static_cast<uint8_t*>(mask) + f.offset, value, f.size);
}

// What a setter keeps while it walks the runs.
struct ChangeContext {
  StyledDoc doc;
  // The start values make the first min and max take the first changed piece as it is. A largest
  // value of -1 means that no run was changed, which FinishRunChange tests before it touches the
  // layout.
  int32_t smallest = INT32_MAX;
  int32_t largest = -1;
  int32_t changedRuns = 0;
  // Chooses the run list to normalise at the end, and tells whether remembered character positions
  // have to be dropped.
  bool paragraphs = false;
};

// Finishes a run change: normalises, marks the layout and redraws.
void FinishRunChange(ChangeContext& c, RecordArray list, int16_t drawMode, bool layOut) {
  DisposeRecordArrayIfAny(list);
  NormalizeStyledDocRuns(c.doc, int16_t(c.paragraphs ? 0 : 1), int16_t(c.paragraphs ? 1 : 0));
  StyledDocRecord* d = DocRecord(c.doc);
  // With no changed run the work stops here, unless the document already carried the changed mark.
  // In that case the redraw below still takes place.
  if (c.changedRuns == 0 && (d->attributes & kAttrRunsChanged) == 0) return;
  // One stretch covers all changes: pieces 5 to 10 and 40 to 60 invalidate the layout from 5 to
  // 60.
  if (layOut && c.largest >= 0) InvalidateLayoutFrom(c.doc, c.smallest, c.largest);
  // Restyled characters take other widths: the remembered positions are measured again.
  if (c.changedRuns > 0 && !c.paragraphs) InvalidateDocPositions(c.doc);
  d = DocRecord(c.doc);
  if (c.changedRuns > 0) {
    d->attributes |= kAttrRunsChanged;
    ++d->changeCount;
  }
  // A draw mode of 0 draws nothing, 1 is passed on as 5, and other values go through as they are.
  if (drawMode != 0)
    RedisplayStyledDoc(c.doc, nullptr, 0, d->textLength, d->currentSubDoc, nullptr, nullptr,
                       drawMode == 1 ? 5 : drawMode, 1);
}

// The style record a run takes under a masked change, or its own index when nothing changes.
int32_t MergedStyleIndex(StyledDoc doc, int32_t index, const StyleInfo* source, const StyleMask* givenMask,
                         bool* changed) {
  StyledDocRecord* d = DocRecord(doc);
  // An index outside the table falls back to record 0, as the other lookups here do.
  if (index < 0 || index >= d->styles->count) index = 0;
  StyleInfo old;
  std::memcpy(static_cast<void*>(&old), &StylesOf(doc)[index], sizeof(StyleInfo));
  StyleMask mask;
  std::memcpy(static_cast<void*>(&mask), givenMask, sizeof(StyleMask));
  if ((d->stateFlags & kStateKeepStyles) != 0 && old.userWords[7] != 0) {
    // A style that carries an embedded object keeps everything but its look.
    StyleMask kept;
    // Starting from an empty mask means that a field not copied below keeps its old value, even
    // when the caller asked for a change. A new field that should stay changeable for such styles
    // must be added to this list.
    FillStyleInfo(&kept, 0);
    kept.fontIndex = mask.fontIndex;
    std::memcpy(kept.attributes, mask.attributes, sizeof(kept.attributes));
    kept.namedStyleId = mask.namedStyleId;
    kept.companion = mask.companion;
    kept.pointSize = mask.pointSize;
    std::memcpy(kept.textColor, mask.textColor, sizeof(kept.textColor));
    std::memcpy(kept.backColor, mask.backColor, sizeof(kept.backColor));
    std::memcpy(kept.sizeValues, mask.sizeValues, sizeof(kept.sizeValues));
    kept.spaceExtra = mask.spaceExtra;
    kept.charExtra = mask.charExtra;
    std::memcpy(static_cast<void*>(&mask), &kept, sizeof(StyleMask));
  }
  StyleInfo merged;
  std::memcpy(static_cast<void*>(&merged), &old, sizeof(StyleInfo));
  // Only the first kStyleCompareLength bytes are merged and compared. A difference beyond them
  // neither reaches the merged copy nor counts as a change.
  MergeMasked(&merged, source, &mask, kStyleCompareLength);
  if (std::memcmp(&merged, &old, size_t(kStyleCompareLength)) == 0) {
    *changed = false;
    // Returning the same index with changed set to false lets the caller leave the run alone, so
    // setting a style that is already there causes no layout and no redraw.
    return index;
  }
  *changed = true;
  // The hook belongs to the old style and is called while both versions are at hand, before the
  // merged record enters the table.
  old.hooks.change(doc, &old, &merged, &mask);
  // The copy inherited the old record's flags; just the bits in kRecordFlagsKept may pass to the
  // new record.
  merged.recordFlags &= kRecordFlagsKept;
  return AddStyleInfo(doc, nullptr, 9, &merged);
}

// Paragraph fields that table rows keep whatever the mask says, and the bit-combined words.
void MergeParagraph(ParagraphInfo* merged, const ParagraphInfo* old, const ParagraphInfo* source,
                    const ParagraphMask* mask, bool keepTableWords) {
  MergeMasked(merged, source, mask, kParagraphCompareLength);
  // Takes the bits of the source where the mask is set and the old bits elsewhere. With old 12,
  // source 10 and mask 6, the old part is 8 and the source part 2, which gives 10.
  auto combine = [](int32_t o, int32_t s, int32_t m) { return (o & ~m) | (s & m); };
  merged->tableWords1[1] = combine(old->tableWords1[1], source->tableWords1[1], mask->tableWords1[1]);
  merged->tableWords1[4] = combine(old->tableWords1[4], source->tableWords1[4], mask->tableWords1[4]);
  merged->tableWords1[5] = combine(old->tableWords1[5], source->tableWords1[5], mask->tableWords1[5]);
  // Tests the merged column count, not the old one, so a change that itself introduces columns
  // also gets its leader words combined bit by bit.
  if (merged->columnCount != 0) {
    for (int i = 0; i < 32; ++i)
      if (mask->tabs[i].leader != 0)
        merged->tabs[i].leader = combine(old->tabs[i].leader, source->tabs[i].leader, mask->tabs[i].leader);
  }
  // A paragraph that already had columns keeps its tabs and table words. If the old record has 3
  // columns and the source asks for 0, the result still has 3, while indents and other fields
  // follow the mask.
  if (keepTableWords && old->columnCount != 0) {
    merged->tabCount = old->tabCount;
    std::memcpy(merged->tabs, old->tabs, sizeof(old->tabs));
    merged->columnCount = old->columnCount;
    merged->tableWord = old->tableWord;
    merged->tabSum = old->tabSum;
    std::memcpy(merged->tableWords1, old->tableWords1, sizeof(old->tableWords1));
    merged->tableId = old->tableId;
    std::memcpy(merged->tableWords2, old->tableWords2, sizeof(old->tableWords2));
  }
}

void ApplyStyleToRange(ChangeContext& c, int32_t start, int32_t end, const StyleInfo* style,
                       const StyleMask* mask);

}  // namespace

// ---- range lists ------------------------------------------------------------------------------

void OrderRangeList(RecordArray list, int32_t textLength) {
  int32_t* p = RecordsOf<int32_t>(list);
  int32_t n = list->count;
  for (int32_t i = 0; i < n; ++i) {
    p[2 * i] = std::clamp(p[2 * i], 0, textLength);
    p[2 * i + 1] = std::clamp(p[2 * i + 1], 0, textLength);
    if (p[2 * i] > p[2 * i + 1]) std::swap(p[2 * i], p[2 * i + 1]);
  }
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t i = 0; i < n; ++i) pairs.emplace_back(p[2 * i], p[2 * i + 1]);
  // Only the starts are compared, and the stable sort keeps pairs with equal starts in their given
  // order.
  std::stable_sort(pairs.begin(), pairs.end(), [](auto& a, auto& b) { return a.first < b.first; });
  for (int32_t i = 0; i < n; ++i) {
    int32_t s = pairs[size_t(i)].first;
    int32_t e = pairs[size_t(i)].second;
    // The previous end has already been corrected, so each pair begins no earlier than the one
    // before it ends. Pairs 0 to 10 and 5 to 15 become 0 to 10 and 10 to 15; with 5 to 8 as the
    // second pair, it collapses to 10 to 10.
    if (i > 0) s = std::max(s, p[2 * i - 1]);
    if (e < s) s = e = std::max(e, i > 0 ? p[2 * i - 1] : e);
    p[2 * i] = s;
    p[2 * i + 1] = std::max(e, s);
  }
}

// The caller owns the returned list. Given pairs are duplicated first, so ordering does not
// disturb the caller's array. Without pairs the selection is used, and the result is null when it
// holds no characters.
RecordArray RangeListOf(StyledDoc doc, RecordArray pairs) {
  if (pairs == nullptr) return GetSelectionRanges(doc, nullptr, 0, 0);
  RecordArray ranges = DuplicateRecordArray(pairs);
  OrderRangeList(ranges, DocRecord(doc)->textLength);
  return ranges;
}

// Builds the list in stages: collect the pairs, trim unit-extended ones, then either widen them to
// paragraphs or drop the empty ones, and order the rest. A null result means there is no range and
// needs no disposal; any other result belongs to the caller.
RecordArray GetSelectionRanges(StyledDoc doc, const int32_t* pair, int16_t paragraphFlag, int16_t trimFlag) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray list = NewRecordArray(DocMemory(doc), 8, 0, 4, 0);
  auto add = [&](int32_t s, int32_t e) {
    auto* p = static_cast<int32_t*>(AppendRecords(list, 1, 0));
    p[0] = s;
    p[1] = e;
    UnlockRecordArray(list);
  };
  const int32_t length = d->textLength;
  // Runs parallel to the list, one entry per added pair. The indexes match because trimming comes
  // before any pair is deleted.
  std::vector<bool> unitExtended;
  if (pair != nullptr) {
    add(std::clamp(pair[0], 0, length), std::clamp(pair[1], 0, length));
    unitExtended.push_back(false);
  } else if ((Selection(doc)[0].state & 0x0004) == 0) {
    const SelectionRecord* s = Selection(doc);
    // A caret is entered as an empty pair, which paragraph mode can widen to the paragraph around
    // it and the other mode drops again.
    if (d->rangeCount == 0) {
      add(s[0].offset, s[0].offset);
      unitExtended.push_back(false);
    } else {
      // Two selection records make one range, and the second test keeps the loop from reading past
      // an incomplete pair.
      for (int32_t i = 0; i < d->rangeCount && 2 * i + 1 < d->selection->count; ++i) {
        add(s[2 * i].offset, s[2 * i + 1].offset);
        unitExtended.push_back(((s[2 * i].state | s[2 * i + 1].state) & kSelectionUnitExtended) != 0);
      }
    }
  }
  int32_t* p = RecordsOf<int32_t>(list);
  // Only pairs whose selection was extended by units lose trailing characters. The scan runs back
  // from the end while the tested bits match and stops at the start: a range from 3 to 8 with
  // matching characters at 6 and 7 becomes 3 to 6.
  if (trimFlag != 0 && (d->attributes & kAttrWordsWithoutBlanks) == 0) {
    for (int32_t i = 0; i < list->count; ++i) {
      if (!unitExtended[size_t(i)]) continue;
      int32_t lo = std::min(p[2 * i], p[2 * i + 1]);
      int32_t hi = std::max(p[2 * i], p[2 * i + 1]);
      while (hi > lo && (CharInfoAt(doc, hi - 1, 0x3041) & 0x41) == 1) --hi;
      // The pointer is taken again after the character lookups, so the writes do not rely on one
      // obtained before those calls.
      p = RecordsOf<int32_t>(list);
      p[2 * i] = lo;
      p[2 * i + 1] = hi;
    }
  }
  if (paragraphFlag != 0) {
    for (int32_t i = 0; i < list->count; ++i) {
      int32_t lo = std::min(p[2 * i], p[2 * i + 1]);
      int32_t hi = std::max(p[2 * i], p[2 * i + 1]);
      int32_t ps = 0;
      int32_t pe = 0;
      GetParagraphBounds(doc, lo, &ps, &pe);
      int32_t lastStart = 0;
      int32_t lastEnd = pe;
      // The end is exclusive, so the last character is at hi - 1. With paragraphs 0 to 10 and 10
      // to 20, a range from 3 to 10 asks at 9 and does not pull in the second paragraph. For a
      // caret the bounds of its own paragraph stand.
      if (hi > lo) GetParagraphBounds(doc, hi - 1, &lastStart, &lastEnd);
      p = RecordsOf<int32_t>(list);
      p[2 * i] = ps;
      p[2 * i + 1] = std::max(pe, lastEnd);
    }
  } else {
    // Empty pairs are dropped: a caret gives no range.
    for (int32_t i = list->count - 1; i >= 0; --i)
      if (p[2 * i] == p[2 * i + 1]) DeleteRecords(list, i, 1);
    // Callers take null as the sign for a caret and handle it apart from real ranges. Paragraph
    // mode does not come through here and can return a list with no pairs.
    if (list->count == 0) {
      DisposeRecordArray(list);
      return nullptr;
    }
  }
  // Widening may have made neighbouring pairs overlap, and selection pairs may run backwards, so
  // ordering comes last.
  OrderRangeList(list, length);
  return list;
}

// ---- styles -----------------------------------------------------------------------------------

int32_t GetStyleInfoOverRange(StyledDoc doc, const int32_t* pair, int16_t patternFlag, StyleInfo* style,
                              StyleMask* mask) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray list = GetSelectionRanges(doc, pair, 0, 1);
  const std::vector<Field>& fields = StyleFields();
  if (list == nullptr) {
    int32_t at = pair != nullptr ? std::clamp(pair[0], 0, d->textLength) : Selection(doc)[0].offset;
    // At a caret the pending insertion style counts first. If its index is not valid, the
    // character before the caret decides, or the first one when the caret is at 0. An explicit
    // empty pair ignores the insertion style and reads at its own offset.
    int32_t index = d->insertionStyle;
    if (pair != nullptr || index < 0 || index >= d->styles->count) {
      int32_t from = pair != nullptr ? at : std::max(0, at - 1);
      index = StyleRunAt(doc, from, nullptr)->index;
      UnlockRecordArray(d->styleRuns);
      if (index >= d->styles->count) index = 0;
    }
    const StyleInfo& s = StylesOf(doc)[index];
    if (patternFlag == 0) {
      std::memcpy(static_cast<void*>(style), &s, sizeof(StyleInfo));
      FillStyleInfo(mask, 0xFF);
    } else {
      FillStyleInfo(mask, 0);
      for (const Field& f : fields)
        if (FieldEqual(&s, style, f)) SetField(mask, f, 0xFF);
    }
    return at;
  }
  int32_t first = RecordsOf<int32_t>(list)[0];
  // Gathers one style index per run piece over all ranges, so that both modes below can compare
  // across gaps in the selection.
  std::vector<int32_t> indexes;
  for (int32_t i = 0; i < list->count; ++i) {
    const int32_t* p = RecordsOf<int32_t>(list) + 2 * i;
    for (const RunPiece& piece : RunPiecesIn(doc, false, p[0], p[1])) indexes.push_back(piece.index);
  }
  DisposeRecordArray(list);
  const StyleInfo* styles = StylesOf(doc);
  auto at = [&](int32_t k) -> const StyleInfo& {
    return styles[indexes[size_t(k)] < DocRecord(doc)->styles->count ? indexes[size_t(k)] : 0];
  };
  if (patternFlag == 0) {
    // The first run supplies the values and later runs only clear mask fields. Point sizes 12, 12
    // and 14 leave 12 in the style with a zero mask for that field, so a caller must look at the
    // mask before using a value.
    std::memcpy(static_cast<void*>(style), &at(0), sizeof(StyleInfo));
    FillStyleInfo(mask, 0xFF);
    for (size_t k = 1; k < indexes.size(); ++k)
      for (const Field& f : fields)
        if (!FieldEqual(&at(int32_t(k)), style, f)) SetField(mask, f, 0);
  } else {
    FillStyleInfo(mask, 0);
    for (size_t k = 0; k < indexes.size(); ++k)
      for (const Field& f : fields)
        if (FieldEqual(&at(int32_t(k)), style, f)) SetField(mask, f, 0xFF);
  }
  return first;
}

namespace {

void ApplyStyleToRange(ChangeContext& c, int32_t start, int32_t end, const StyleInfo* style,
                       const StyleMask* mask) {
  StyledDoc doc = c.doc;
  // The pieces are collected before the loop starts, and they hold text offsets. Replacing the
  // runs of one piece therefore leaves the later pieces usable.
  for (const RunPiece& piece : RunPiecesIn(doc, false, start, end)) {
    bool changed = false;
    int32_t index = MergedStyleIndex(doc, piece.index, style, mask, &changed);
    if (!changed) continue;
    ReplaceRuns(doc, false, piece.start, piece.end, index);
    ++c.changedRuns;
    c.smallest = std::min(c.smallest, piece.start);
    c.largest = std::max(c.largest, piece.end);
  }
  // Sub-documents are visited even when no run of the enclosing text changed, since their styles
  // may still differ from the request.
  SetStyleInSubDocuments(doc, start, end, style, mask);
}

// A style change at a caret: the insertion style, and in an empty text the first run too.
void ChangeInsertionStyle(StyledDoc doc, const StyleInfo* style, const StyleMask* mask, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  StyleInfo current;
  StyleMask all;
  // Reads the style in force at the caret, so that fields outside the mask carry over. The
  // returned mask is not needed.
  int32_t caret = GetStyleInfoOverRange(doc, nullptr, 0, &current, &all);
  MergeMasked(&current, style, mask, kStyleCompareLength);
  current.hooks.adjustInsertion(doc, &current, caret);
  current.recordFlags &= kRecordFlagsKept;
  int32_t index = AddStyleInfo(doc, nullptr, 9, &current);
  d = DocRecord(doc);
  d->insertionStyle = int16_t(index);
  // When there is text, the insertion style alone is enough. The code below deals with an empty
  // text, whose run records would otherwise keep the old style.
  if (d->textLength != 0 || current.userWords[7] != 0 || current.unitLength != 0) return;
  const bool caretShown = drawMode != 0 && d->rangeCount == 0 && (d->attributes & kAttrCaretShown) != 0;
  if (caretShown) {
    d->hooks.preparePort(doc, 0);
    SignalCaretHook(doc, 4);
  }
  RunRecord* runs = RunsOf(DocRecord(doc)->styleRuns);
  // Each of the two run records holds one use of its style. Both uses are given back separately,
  // as the indexes may differ, and the new style receives two, which keeps the use counts in
  // balance.
  AddStyleUse(doc, runs[0].index, -1);
  AddStyleUse(doc, runs[1].index, -1);
  runs[0].index = runs[1].index = uint16_t(index);
  AddStyleUse(doc, index, 2);
  InvalidateLayoutFrom(doc, 0, 0);
  // The empty text is laid out again before the caret is signalled back, so the caret returns to a
  // layout that already has the new style.
  LayOutTextBlockIfNeeded(doc, 0);
  if (caretShown) {
    SignalCaretHook(doc, 3);
    DocRecord(doc)->hooks.preparePort(doc, 1);
  }
}

}  // namespace

void SetStyleInfoOverRange(StyledDoc doc, const int32_t* pair, const StyleInfo* style, const StyleMask* mask,
                           int16_t drawMode) {
  // The mask is copied so that clearing the font field does not alter the caller's record.
  StyleMask m;
  std::memcpy(static_cast<void*>(&m), mask, sizeof(StyleMask));
  m.fontIndex = 0;  // fonts change through SetFontOverRange
  SetStyleOverRangeWithFont(doc, pair, style, &m, drawMode);
}

void SetStyleOverRangeWithFont(StyledDoc doc, const int32_t* pair, const StyleInfo* style, const StyleMask* mask,
                               int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  // An empty pair holds no characters to change. It is accepted only at the selection's first
  // offset, where it stands for the caret and leads to the insertion style.
  if (pair != nullptr && pair[0] == pair[1] && pair[0] != Selection(doc)[0].offset) return;
  RecordArray list = GetSelectionRanges(doc, pair, 0, 1);
  if (list == nullptr) {
    if (pair == nullptr && d->rangeCount > 0) return;
    ChangeInsertionStyle(doc, style, mask, drawMode);
    return;
  }
  // A single context serves all ranges, so the changed stretch and the run count add up across
  // them.
  ChangeContext c{doc};
  for (int32_t i = 0; i < list->count; ++i) {
    int32_t s = RecordsOf<int32_t>(list)[2 * i];
    int32_t e = RecordsOf<int32_t>(list)[2 * i + 1];
    ApplyStyleToRange(c, s, e, style, mask);
  }
  FinishRunChange(c, list, drawMode, true);
}

void SetStyleInSubDocuments(StyledDoc doc, int32_t start, int32_t end, const StyleInfo* style,
                            const StyleMask* mask) {
  // The handles are collected first, because entering a sub-document switches what the document
  // record describes, and the blocks of the enclosing text could not be walked in between.
  std::vector<SubDocHandle> subs;
  for (int32_t o = start; o < end;) {
    int32_t index = 0;
    TextBlock* block = FindTextBlock(doc, o, &index, 0, 1);
    UnlockRecordArray(DocRecord(doc)->textBlocks);
    if (block->subDocuments != nullptr && block->subDocuments->count > 0) {
      int32_t to = std::min(end, block->end);
      for (int32_t k = o; k < to; ++k)
        if (HasSubDocumentAt(block, k - block->start))
          subs.push_back(RecordsOf<SubDocHandle>(block->subDocuments)[CountChar7(block, k - block->start)]);
    }
    // A block that does not reach past the current offset would keep the loop in place forever.
    if (block->end <= o) break;
    o = block->end;
  }
  // Their widths may change: the enclosing text measures their characters again.
  if (!subs.empty()) InvalidateDocPositions(doc);
  for (SubDocHandle sub : subs) {
    EnterSubDocument(doc, sub);
    try {
      ChangeContext c{doc};
      // The whole text of the sub-document is changed, whatever its length. ApplyStyleToRange
      // calls this function again, so sub-documents nested inside it are reached as well.
      ApplyStyleToRange(c, 0, DocRecord(doc)->textLength, style, mask);
      NormalizeStyledDocRuns(doc, 1, 0);
      if (c.changedRuns > 0) InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
    } catch (...) {
      // The document must return to the enclosing text on an error too; otherwise later calls
      // would work on the sub-document.
      LeaveSubDocument(doc);
      throw;
    }
    LeaveSubDocument(doc);
  }
}

void SetFontOverRange(StyledDoc doc, const int32_t* pair, const FontInfo* font, const FontMask* fontMask,
                      int16_t drawMode) {
  // The new font starts from font 0, not from the fonts in the range, so fields outside the mask
  // take the values of font 0.
  FontInfo f = FontsOf(doc)[0];
  MergeMasked(&f, font, fontMask, sizeof(FontInfo));
  // A name is taken as a whole or not at all, decided by the first element of its mask. Without it
  // the name is cleared and not inherited from font 0.
  if (fontMask->name[0] != 0) {
    std::memcpy(f.name, font->name, sizeof(f.name));
  } else {
    std::memset(f.name, 0, sizeof(f.name));
  }
  if (fontMask->name2[0] != 0) {
    std::memcpy(f.name2, font->name2, sizeof(f.name2));
  } else {
    std::memset(f.name2, 0, sizeof(f.name2));
  }
  int32_t index = AddFontInfo(doc, &f);
  StyleInfo style;
  FillStyleInfo(&style, 0);
  style.fontIndex = int16_t(index);
  StyleMask mask;
  FillStyleInfo(&mask, 0);
  // As a 16-bit value, -1 has all bits set, so exactly the font index is replaced. The call below
  // must go to SetStyleOverRangeWithFont, because SetStyleInfoOverRange clears this mask field.
  mask.fontIndex = -1;
  SetStyleOverRangeWithFont(doc, pair, &style, &mask, drawMode);
}

void GetFontInfoAt(StyledDoc doc, int32_t index, FontInfo* font) {
  StyledDocRecord* d = DocRecord(doc);
  // An index outside the table yields font 0, so the output is filled in either case.
  if (index < 0 || index >= d->fonts->count) index = 0;
  *font = FontsOf(doc)[index];
}

// ---- paragraphs -------------------------------------------------------------------------------

int32_t GetParagraphInfoOverRange(StyledDoc doc, const int32_t* pair, int16_t patternFlag,
                                  ParagraphInfo* paragraph, ParagraphMask* mask) {
  RecordArray list = GetSelectionRanges(doc, pair, 1, 0);
  std::vector<int32_t> indexes;
  int32_t first = 0;
  if (list != nullptr && list->count > 0) {
    first = RecordsOf<int32_t>(list)[0];
    for (int32_t i = 0; i < list->count; ++i) {
      const int32_t* p = RecordsOf<int32_t>(list) + 2 * i;
      for (const RunPiece& piece : RunPiecesIn(doc, true, p[0], std::max(p[1], p[0])))
        indexes.push_back(piece.index);
    }
  }
  DisposeRecordArrayIfAny(list);
  // Ensures at least one index, because the plain mode below reads the first entry without a test.
  if (indexes.empty()) {
    int32_t at = pair != nullptr ? PinTextOffset(doc, pair[0]) : Selection(doc)[0].offset;
    indexes.push_back(ParagraphRunAt(doc, at, nullptr)->index);
    UnlockRecordArray(DocRecord(doc)->paragraphRuns);
  }
  const ParagraphInfo* ps = ParagraphsOf(doc);
  auto at = [&](size_t k) -> const ParagraphInfo& {
    int32_t i = indexes[k] < DocRecord(doc)->paragraphs->count ? indexes[k] : 0;
    return ps[i];
  };
  // Fields that a reader never compares (their mask words keep their start value) and the words
  // compared bit by bit in pattern mode.
  auto skipped = [](const Field& f) {
    size_t u = offsetof(ParagraphInfo, userWords);
    return (f.offset >= u + 8 && f.offset < u + 24) || f.offset == offsetof(ParagraphInfo, referenceValue);
  };
  auto bitwise = [](const Field& f) {
    size_t o = f.offset;
    if (o == offsetof(ParagraphInfo, tabSum) || o == offsetof(ParagraphInfo, tableId)) return true;
    // The span covers six 4-byte words, and offset 12 is the fourth of them, which is compared as
    // a whole.
    if (o >= offsetof(ParagraphInfo, tableWords1) && o < offsetof(ParagraphInfo, tableWords1) + 24)
      return o != offsetof(ParagraphInfo, tableWords1) + 12;  // the default cell value is a value
    return o >= offsetof(ParagraphInfo, tableWords2) && o < offsetof(ParagraphInfo, tableWords2) + 24;
  };
  const std::vector<Field>& fields = ParagraphFields();
  if (patternFlag == 0) {
    std::memcpy(static_cast<void*>(paragraph), &at(0), sizeof(ParagraphInfo));
    FillParagraphInfo(mask, 0xFF);
    for (size_t k = 1; k < indexes.size(); ++k)
      for (const Field& f : fields)
        if (!skipped(f) && !FieldEqual(&at(k), paragraph, f)) SetField(mask, f, 0);
  } else {
    FillParagraphInfo(mask, 0);
    for (size_t k = 0; k < indexes.size(); ++k) {
      for (const Field& f : fields) {
        if (skipped(f)) continue;
        if (bitwise(f)) {
          int32_t r = 0;
          int32_t p = 0;
          std::memcpy(&r, reinterpret_cast<const uint8_t*>(&at(k)) + f.offset, 4);
          std::memcpy(&p, reinterpret_cast<const uint8_t*>(paragraph) + f.offset, 4);
          // A bit is set where the run and the pattern agree. For 12 and 10 the exclusive-or is 6,
          // so the mask has all bits set except those worth 2 and 4.
          int32_t m = ~(r ^ p);
          std::memcpy(reinterpret_cast<uint8_t*>(mask) + f.offset, &m, 4);
        } else if (FieldEqual(&at(k), paragraph, f)) {
          SetField(mask, f, 0xFF);
        }
      }
    }
  }
  return first;
}

// A flag of 0 is the ordinary change: a range reaching a table is widened, and table words are
// preserved. With any other flag only paragraphs that have columns are touched, and their table
// words may change.
void SetParagraphInfoOverRangeFlag(StyledDoc doc, const int32_t* pair, const ParagraphInfo* paragraph,
                                   const ParagraphMask* mask, int16_t flag, int16_t drawMode) {
  RecordArray list = GetSelectionRanges(doc, pair, 1, 0);
  if (list == nullptr) return;
  ChangeContext c{doc};
  // Makes the final step normalise paragraph runs and leave the measured character positions
  // alone.
  c.paragraphs = true;
  for (int32_t i = 0; i < list->count; ++i) {
    int32_t s = RecordsOf<int32_t>(list)[2 * i];
    int32_t e = RecordsOf<int32_t>(list)[2 * i + 1];
    if (flag == 0 && e > 0) {
      int32_t table[2] = {0, 0};
      // The table is looked up at the last character of the range, since the end itself may
      // already belong to the text after it. The range then grows to cover the table on both sides
      // and never shrinks.
      GetTableRange(doc, std::max(s, e - 1), table);
      if (table[1] > table[0]) {
        s = std::min(s, table[0]);
        e = std::max(e, table[1]);
      }
    }
    std::vector<RunPiece> pieces = RunPiecesIn(doc, true, s, std::max(e, s + (e == s ? 0 : 0)));
    if (pieces.empty() && s == e) pieces = RunPiecesIn(doc, true, s, s);
    for (const RunPiece& piece : pieces) {
      StyledDocRecord* d = DocRecord(doc);
      int32_t index = piece.index < d->paragraphs->count ? piece.index : 0;
      ParagraphInfo old;
      std::memcpy(static_cast<void*>(&old), &ParagraphsOf(doc)[index], sizeof(ParagraphInfo));
      if (flag != 0 && old.columnCount == 0) continue;
      ParagraphInfo merged;
      std::memcpy(static_cast<void*>(&merged), &old, sizeof(ParagraphInfo));
      MergeParagraph(&merged, &old, paragraph, mask, flag == 0);
      // Paragraphs that already have the wanted values are skipped before the hook runs, so
      // neither the hook nor the layout sees a change that is none.
      if (std::memcmp(&merged, &old, size_t(kParagraphCompareLength)) == 0) continue;
      old.hooks.change(doc, &old, &merged);
      merged.recordFlags &= kRecordFlagsKept;
      int32_t fresh = AddParagraphInfo(doc, nullptr, 9, &merged);
      // A piece without length is taken to reach to the end of the text. If it also starts there,
      // no characters remain and the branch below handles it.
      int32_t end = piece.end > piece.start ? piece.end : DocRecord(doc)->textLength;
      if (end > piece.start) {
        ReplaceRuns(doc, true, piece.start, end, fresh);
      } else {
        // The empty last paragraph of a text: its run record takes the new paragraph.
        RecordArray runs = DocRecord(doc)->paragraphRuns;
        int32_t r = 0;
        RunRecord* run = FindRun(runs, piece.start, &r);
        UnlockRecordArray(runs);
        // Here the run record is edited directly, so the use counts are moved by hand: one use is
        // taken from the old paragraph and one given to the new.
        AddParagraphUse(doc, run->index, -1);
        run->index = uint16_t(fresh);
        AddParagraphUse(doc, fresh, 1);
      }
      ++c.changedRuns;
      c.smallest = std::min(c.smallest, piece.start);
      c.largest = std::max(c.largest, end);
    }
  }
  FinishRunChange(c, list, drawMode, true);
}

void SetParagraphInfoOverRange(StyledDoc doc, const int32_t* pair, const ParagraphInfo* paragraph,
                               const ParagraphMask* mask, int16_t drawMode) {
  SetParagraphInfoOverRangeFlag(doc, pair, paragraph, mask, 0, drawMode);
}

// Values come from the first paragraph in the range, and a mask word is zero where paragraphs
// differ. The mask and both edges may be null when a caller does not want them. The edges describe
// the column that the text is laid into, before indents.
void GetParagraphIndents(StyledDoc doc, const int32_t* pair, int32_t* indents, int32_t* indentsMask,
                         int32_t* leftEdge, int32_t* rightEdge) {
  ParagraphInfo p;
  ParagraphMask m;
  GetParagraphInfoOverRange(doc, pair, 0, &p, &m);
  indents[0] = p.leftIndent;
  indents[1] = p.rightIndent;
  indents[2] = p.firstIndent;
  if (indentsMask != nullptr) {
    indentsMask[0] = m.leftIndent;
    indentsMask[1] = m.rightIndent;
    indentsMask[2] = m.firstIndent;
  }
  StyledDocRecord* d = DocRecord(doc);
  LongRect column;
  if (d->currentSubDoc != nullptr) {
    column = CurrentSubDocRecord(d->currentSubDoc)->bounds;
  } else {
    int32_t at = pair != nullptr ? PinTextOffset(doc, pair[0]) : GetCaretOffset(doc);
    // The page number is made zero-based for the repeat lookup, and 1 is added again for the
    // insets hook. The lookup's result n is likewise raised by 1 to pick the rectangle.
    int32_t page = GetStyledDocPageAt(doc, at) - 1;
    LongPoint repeat{0, 0};
    int16_t n = PageRepeatOffset(doc, page, &repeat);
    column = CountShapeRects(d->pageArea) > 0 ? GetShapeRect(d->pageArea, n + 1) : LongRect{};
    LongRect insets{};
    d->hooks.pageInsets(doc, int16_t(page + 1), &insets);
    // The insets narrow the column from both sides: edges 0 and 500 with insets 20 and 30 give 20
    // and 470. In a sub-document its own bounds are used without insets.
    column.left += insets.left;
    column.right -= insets.right;
  }
  if (leftEdge != nullptr) *leftEdge = column.left;
  if (rightEdge != nullptr) *rightEdge = column.right;
}

void SetParagraphIndents(StyledDoc doc, const int32_t* pair, const int32_t* indents, const int32_t* indentsMask,
                         int16_t drawMode) {
  // Both records start at zero so that only the three indents can change. The order left, right,
  // first line is the one GetParagraphIndents returns, but here the mask array is required.
  ParagraphInfo p;
  FillParagraphInfo(&p, 0);
  ParagraphMask m;
  FillParagraphInfo(&m, 0);
  p.leftIndent = indents[0];
  p.rightIndent = indents[1];
  p.firstIndent = indents[2];
  m.leftIndent = indentsMask[0];
  m.rightIndent = indentsMask[1];
  m.firstIndent = indentsMask[2];
  SetParagraphInfoOverRangeFlag(doc, pair, &p, &m, 0, drawMode);
}

// ---- hooks ------------------------------------------------------------------------------------

void SetStyleHooks(StyledDoc doc, const StyleHooks* hooks, const StyleInfo* pattern, const StyleMask* significance,
                   const StyleMask* andMask, int32_t firstValue, int32_t secondValue, int16_t layOut,
                   int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  bool changed = false;
  for (int32_t i = 0; i < d->styles->count; ++i) {
    StyleInfo& s = StylesOf(doc)[i];
    if (!MatchesMasked(&s, pattern, significance, andMask, kStyleCompareLength)) continue;
    s.hooks = *hooks;
    // The two values are stored in reverse order: the first goes to word 1 and the second to word
    // 0.
    s.reservedWords[1] = firstValue;
    s.reservedWords[0] = secondValue;
    changed = true;
  }
  if (!changed) return;
  // The records do not tell where they are used, so the entire text is laid out again.
  if (layOut != 0) InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
  if (drawMode != 0) RedisplayStyledDoc(doc, 0, DocRecord(doc)->textLength, drawMode == 1 ? 5 : drawMode);
}

// Does for paragraph records what SetStyleHooks does for styles, with the same in-place effect on
// all paragraphs that share a record.
void SetParagraphHooks(StyledDoc doc, const ParagraphHooks* hooks, const ParagraphInfo* pattern,
                       const ParagraphMask* significance, const ParagraphMask* andMask, int32_t firstValue,
                       int32_t secondValue, int16_t layOut, int16_t drawMode) {
  StyledDocRecord* d = DocRecord(doc);
  bool changed = false;
  for (int32_t i = 0; i < d->paragraphs->count; ++i) {
    ParagraphInfo& p = ParagraphsOf(doc)[i];
    if (!MatchesMasked(&p, pattern, significance, andMask, kParagraphCompareLength)) continue;
    p.hooks = *hooks;
    // Here the two values live in the spacing array, so these two elements are overwritten in each
    // matching paragraph.
    p.spacing[8] = firstValue;
    p.spacing[7] = secondValue;
    changed = true;
  }
  if (!changed) return;
  if (layOut != 0) InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
  if (drawMode != 0) RedisplayStyledDoc(doc, 0, DocRecord(doc)->textLength, drawMode == 1 ? 5 : drawMode);
}

// The selector picks one byte of the word, and any selector not listed takes the lowest byte. The
// low three bits of that byte are the base width, and 0 there means no border whatever the other
// bits say.
int32_t BorderWidth(uint32_t word, uint32_t selector) {
  uint32_t c = 0;
  switch (selector) {
    case 0xFF00: c = (word >> 8) & 0xFF; break;
    case 0xFF0000: c = (word >> 16) & 0xFF; break;
    case 0xFF000000: c = (word >> 24) & 0xFF; break;
    default: c = word & 0xFF; break;
  }
  int32_t w = int32_t(c & 7);
  if (w == 0) return 0;
  // This bit takes precedence: 0x0A has base 2 and gives 5, and the two bits tested below are not
  // looked at.
  if ((c & 0x08) != 0) return w + 3;
  int32_t width = (c & 0x40) != 0 ? 2 * w : w;
  // The extra part depends on the whole word, not just the chosen byte. For word 0x162 and the
  // lowest byte 0x62, the base 2 doubles to 4, and since the second byte is not zero 3 is added,
  // giving 7.
  if ((c & 0x20) != 0 && (word & 0xFF00FF00) != 0) width += w + 1;
  return width;
}

// Searches forward from the offset for text whose style matches. On success it returns 1 and sets
// both outputs; otherwise it returns 0 and leaves them as they were.
int16_t FindStyleRun(StyledDoc doc, int32_t* offset, int32_t* end, const StyleInfo* pattern,
                     const StyleMask* significance, const StyleMask* andMask) {
  StyledDocRecord* d = DocRecord(doc);
  if (*offset >= d->textLength || *offset < 0) return 0;
  RecordArray runs = d->styleRuns;
  int32_t i = 0;
  FindRun(runs, *offset, &i);
  UnlockRecordArray(runs);
  auto matches = [&](int32_t k) {
    int32_t index = RunsOf(runs)[k].index;
    if (index >= d->styles->count) index = 0;
    return MatchesMasked(&StylesOf(doc)[index], pattern, significance, andMask, kStyleCompareLength);
  };
  // The last run record only marks where the run before it ends, so it is never tested as a run
  // itself.
  for (; i + 1 < runs->count && RunsOf(runs)[i].start < d->textLength; ++i) {
    if (!matches(i)) continue;
    // Neighbouring matching runs are joined into one result. With runs at 0, 10 and 20, a text end
    // of 40 and matches in the last two, a search from 12 gives 12 to 40.
    int32_t j = i;
    while (j + 2 < runs->count && RunsOf(runs)[j + 1].start < d->textLength && matches(j + 1)) ++j;
    *offset = std::max(*offset, int32_t(RunsOf(runs)[i].start));
    if (RunsOf(runs)[i].start > *offset) *offset = RunsOf(runs)[i].start;
    *end = std::min(int32_t(RunsOf(runs)[j + 1].start), d->textLength);
    return 1;
  }
  return 0;
}
