// Style, paragraph and font records of a document and the runs that map text offsets to them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/FixedMath.h"
#include "platform/core/TextUtils.h"
#include "textengine/EngineInternal.h"

namespace {

// Tells whether a caller left a hook table unset: the table counts as empty when its bytes are all
// zero. AddStyleInfo and AddParagraphInfo then put in the default hooks, so that they never call
// through null.
bool HooksEmpty(const void* hooks, size_t size) {
  const auto* p = static_cast<const uint8_t*>(hooks);
  return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

// Names compared the way the engine completes them: as length-prefixed strings, case folded.
std::string NameOf(const uint8_t* name, bool cString) {
  // A C string is scanned for at most 64 bytes, so a name that fills its field without a
  // terminator does not run on into what follows.
  if (cString) {
    size_t n = strnlen(reinterpret_cast<const char*>(name), 64);
    return std::string(reinterpret_cast<const char*>(name), n);
  }
  // The first byte is the length. Capping it at 63 keeps the read within 64 bytes, length byte
  // included, even when the stored length is larger.
  size_t n = std::min<size_t>(name[0], 63);
  return std::string(reinterpret_cast<const char*>(name + 1), n);
}

// Closes the gap in run indexes after a record is deleted. With record 3 gone, a run that pointed
// to 5 now points to 4 and one that pointed to 2 stays. Call it once per deletion, after the
// record has left its array.
void RenumberRuns(RecordArray runs, int32_t deleted) {
  if (runs == nullptr) return;
  for (int32_t i = 0; i < runs->count; ++i) {
    RunRecord& r = RunsOf(runs)[i];
    if (r.index > deleted) --r.index;
  }
}

// Declared ahead because blocks hold sub-documents and sub-documents hold blocks, so the two
// functions call each other down to the deepest nesting.
void RenumberBlocks(RecordArray blocks, int32_t deleted, bool paragraphs);

void RenumberSubDocument(SubDocHandle sub, int32_t deleted, bool paragraphs) {
  for (int32_t i = 0; i < sub->count; ++i) {
    SubDocument& s = RecordsOf<SubDocument>(sub)[i];
    RenumberRuns(paragraphs ? s.paragraphRuns : s.styleRuns, deleted);
    // The insertion style indexes the style array, so a deleted paragraph record must not shift
    // it.
    if (!paragraphs && s.insertionStyle > deleted) --s.insertionStyle;
    if (s.textBlocks != nullptr) RenumberBlocks(s.textBlocks, deleted, paragraphs);
  }
}

void RenumberBlocks(RecordArray blocks, int32_t deleted, bool paragraphs) {
  for (int32_t b = 0; b < blocks->count; ++b) {
    RecordArray list = BlocksOf(blocks)[b].subDocuments;
    if (list == nullptr) continue;
    for (int32_t k = 0; k < list->count; ++k) {
      SubDocHandle sub = RecordsOf<SubDocHandle>(list)[k];
      if (sub != nullptr) RenumberSubDocument(sub, deleted, paragraphs);
    }
  }
}

// The first redundant run of an array, or -1.
int32_t FindRedundantRun(RecordArray runs, int32_t textLength) {
  int32_t count = runs->count;
  // Empty text keeps one run and the sentinel. Returning 1 while three or more runs remain lets
  // the caller's loop delete its way down to two.
  if (textLength == 0) return count >= 3 ? 1 : -1;
  const RunRecord* r = RunsOf(runs);
  // The first run and the closing sentinel are never candidates, so the loop stays between them.
  for (int32_t i = 1; i <= count - 2; ++i) {
    // A run is redundant if it starts no later than its predecessor, starts at the sentinel's
    // position or beyond, or repeats the predecessor's index. With text length 10, a run starting
    // at 10 still passes, since the limit is 12.
    if (r[i].start <= r[i - 1].start || r[i].start >= textLength + 2 || r[i].index == r[i - 1].index)
      return i;
  }
  return -1;
}

void AddUse(StyledDoc doc, bool paragraphs, int32_t index, int32_t delta) {
  if (paragraphs) {
    AddParagraphUse(doc, index, delta);
  } else {
    AddStyleUse(doc, index, delta);
  }
}

// Brings a run array to its canonical form: starts rise strictly from 0, neighbours differ, and
// the sentinel closes the array at text length plus two. A use count is released with each run
// removed, which DropUnusedRecords relies on afterwards.
void NormalizeRunArray(StyledDoc doc, bool paragraphs) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray runs = paragraphs ? d->paragraphRuns : d->styleRuns;
  int32_t len = d->textLength;
  // The search starts over after each deletion, because the run that moves into the gap has a new
  // predecessor and may have become redundant itself.
  for (int32_t i; (i = FindRedundantRun(runs, len)) >= 0;) {
    AddUse(doc, paragraphs, RunsOf(runs)[i].index, -1);
    DeleteRecords(runs, i, 1);
  }
  if (!paragraphs) {
    // Style runs at or past the end of the text cover no characters. Walking backwards means that
    // a deletion shifts only runs already visited. The test for a zero start spares runs at the
    // very beginning.
    for (int32_t i = runs->count - 2; i >= 1; --i) {
      if (RunsOf(runs)[i].start != 0 && RunsOf(runs)[i].start >= len) {
        AddUse(doc, paragraphs, RunsOf(runs)[i].index, -1);
        DeleteRecords(runs, i, 1);
      }
    }
  } else if (runs->count > 2 && len > 0 && (d->attributes & kAttrEndsWithParagraph) == 0 &&
             RunsOf(runs)[runs->count - 2].start == len) {
    // Without kAttrEndsWithParagraph no paragraph begins at the text end, so a run starting there
    // is dropped. With the flag it stays, which is why paragraphs do not share the loop used for
    // styles.
    AddUse(doc, paragraphs, RunsOf(runs)[runs->count - 2].index, -1);
    DeleteRecords(runs, runs->count - 2, 1);
  }
  if (runs->count >= 2) {
    // The sentinel repeats the index of the last real run and holds a use of its own, so a change
    // of index must move one use from the old record to the new. For 10 characters its start
    // becomes 12.
    RunRecord& sentinel = RunsOf(runs)[runs->count - 1];
    uint16_t last = RunsOf(runs)[runs->count - 2].index;
    if (sentinel.index != last) {
      AddUse(doc, paragraphs, sentinel.index, -1);
      AddUse(doc, paragraphs, last, 1);
      sentinel.index = last;
    }
    sentinel.start = len + 2;
  }
  RunsOf(runs)[0].start = 0;
}

// Deletes records whose use count has fallen to zero and repairs the indexes that pointed past
// them. It does nothing while the document keeps unused records, which SlotForNewRecord may then
// recycle, or while a copy is under way.
void DropUnusedRecords(StyledDoc doc, bool paragraphs) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->stateFlags & (kStateKeepUnused | kStateCopying)) != 0) return;
  RecordArray records = paragraphs ? d->paragraphs : d->styles;
  bool changed = false;
  // Going from the end down, a deletion moves only records that were already examined. The count
  // test leaves at least one record, because lookups fall back to index 0.
  for (int32_t i = records->count - 1; i >= 0 && records->count > 1; --i) {
    d = DocRecord(doc);
    int32_t uses = paragraphs ? RecordsOf<ParagraphInfo>(records)[i].useCount
                              : RecordsOf<StyleInfo>(records)[i].useCount;
    // Choosing an insertion style adds no use, so its record can have a zero count and still be
    // needed. It is exempted by index instead.
    if (uses > 0 || (!paragraphs && i == d->insertionStyle)) continue;
    if (paragraphs) {
      ParagraphInfo* p = &RecordsOf<ParagraphInfo>(records)[i];
      // The dispose hook runs before the deletion, while the record is still in place for it to
      // read.
      p->hooks.dispose(doc, 10, records, p);
    } else {
      StyleInfo* s = &RecordsOf<StyleInfo>(records)[i];
      s->hooks.dispose(doc, d->globals, 10, records, s);
    }
    DeleteRecords(records, i, 1);
    changed = true;
    RecordArray mainRuns = paragraphs ? d->paragraphRuns : d->styleRuns;
    // While a sub-document is current, its runs have been swapped into the document record and the
    // main text's runs sit in entry 0 of the stack. Both sets need renumbering, so the main one is
    // fetched from there.
    if (d->currentSubDoc != nullptr && d->subDocStack != nullptr && d->subDocStack->count > 0) {
      SubDocument& main = RecordsOf<SubDocument>(d->subDocStack)[0];
      mainRuns = paragraphs ? main.paragraphRuns : main.styleRuns;
    }
    RenumberRuns(mainRuns, i);
    if (d->currentSubDoc != nullptr) RenumberRuns(paragraphs ? d->paragraphRuns : d->styleRuns, i);
    if (!paragraphs) {
      for (int32_t k = 0; k < records->count; ++k) {
        StyleInfo& s = RecordsOf<StyleInfo>(records)[k];
        // Companions are stored as indexes into this same array, so those above the deleted record
        // move down too.
        if (s.companion > i) --s.companion;
      }
      if (d->insertionStyle > i) --d->insertionStyle;
    }
    // Runs inside nested sub-documents refer to the same shared records and are reached by walking
    // the main text's blocks.
    RenumberBlocks(d->mainTextBlocks, i, paragraphs);
  }
  if (changed) CompactRecordArray(records);
}

}  // namespace

// Sets the raw bytes, hooks included. Filling with 0 leaves a hook table that HooksEmpty
// recognises, and filling with 0xFF makes 16-bit fields read as -1.
void FillStyleInfo(StyleInfo* style, uint8_t value) {
  std::memset(static_cast<void*>(style), value, sizeof(StyleInfo));
}
void FillParagraphInfo(ParagraphInfo* paragraph, uint8_t value) {
  std::memset(static_cast<void*>(paragraph), value, sizeof(ParagraphInfo));
}
void FillFontInfo(FontInfo* font, uint8_t value) {
  std::memset(static_cast<void*>(font), value, sizeof(FontInfo));
}

// An index outside the font array, such as the -1 that AddFontInfo returns for a nameless font,
// falls back to font 0. The result points into the array itself, not to a copy.
FontInfo* StyleFont(StyledDoc doc, const StyleInfo* style) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t i = style->fontIndex;
  if (i < 0 || i >= d->fonts->count) i = 0;
  return &FontsOf(doc)[i];
}

// Returns the run that covers an offset and leaves the array locked, so the caller must unlock it
// once done with the pointer. An offset of zero or less gives the first run.
RunRecord* FindRun(RecordArray runs, int32_t offset, int32_t* index) {
  LockRecordArray(runs);
  RunRecord* r = RunsOf(runs);
  int32_t i = 0;
  if (offset > 0) {
    // The sentinel is left out of the search, so an offset at or beyond the text end gives the
    // last real run.
    int32_t last = std::max(0, runs->count - 2);
    // Starts increase from run to run: halving finds the last run starting at or before the
    // offset (documents carry tens of thousands of runs); the step after it keeps the answer
    // the first such run should two runs ever share a start.
    int32_t low = 0;
    int32_t high = last;
    while (low < high) {
      // The midpoint rounds up. With low 1 and high 2, rounding down would give 1 again and low =
      // mid would never advance.
      int32_t mid = low + (high - low + 1) / 2;
      if (r[mid].start < offset) {
        low = mid;
      } else {
        high = mid - 1;
      }
    }
    // With starts 0, 5, 9 and offset 5, the halving stops at run 0 because it looks for a start
    // strictly below 5. The step that follows then moves on to run 1.
    i = low;
    while (i < last && r[i + 1].start <= offset) ++i;
  }
  if (index != nullptr) *index = i;
  return &r[i];
}

RunRecord* StyleRunAt(StyledDoc doc, int32_t offset, int32_t* index) {
  return FindRun(DocRecord(doc)->styleRuns, offset, index);
}

RunRecord* ParagraphRunAt(StyledDoc doc, int32_t offset, int32_t* index) {
  return FindRun(DocRecord(doc)->paragraphRuns, offset, index);
}

// Finds the run, then its style. The run's index is copied before the run array is unlocked, and
// the style array is left locked for the caller.
StyleInfo* StyleInfoAt(StyledDoc doc, int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  RunRecord* run = StyleRunAt(doc, offset, nullptr);
  uint16_t index = run->index;
  UnlockRecordArray(d->styleRuns);
  LockRecordArray(d->styles);
  // An index past the end of the array falls back to the first style rather than reading beyond
  // it.
  if (index >= d->styles->count) index = 0;
  return &StylesOf(doc)[index];
}

ParagraphInfo* ParagraphInfoAt(StyledDoc doc, int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  RunRecord* run = ParagraphRunAt(doc, offset, nullptr);
  uint16_t index = run->index;
  UnlockRecordArray(d->paragraphRuns);
  LockRecordArray(d->paragraphs);
  if (index >= d->paragraphs->count) index = 0;
  return &ParagraphsOf(doc)[index];
}

// Looks up a named style by id, with 0 meaning none. AppendStyleInfo negates the id of styles that
// merely use a name, so a positive id leads to the definition. On a miss, index is left untouched.
StyleInfo* FindNamedStyle(StyledDoc doc, int32_t id, int32_t* index) {
  if (id == 0) return nullptr;
  StyledDocRecord* d = DocRecord(doc);
  for (int32_t i = 0; i < d->styles->count; ++i) {
    if (StylesOf(doc)[i].namedStyleId == id) {
      if (index != nullptr) *index = i;
      return &StylesOf(doc)[i];
    }
  }
  return nullptr;
}

std::string GetFontInfoName(const FontInfo* font) {
  return NameOf(font->name, (font->flags & 0x0001) != 0);
}

// Both names must agree. Bit 0x0001 gives the format of the first name and bit 0x0040 that of the
// second, read separately for each font, so a C string can match a length-prefixed name.
bool SameFontName(const FontInfo* a, const FontInfo* b) {
  return EqualString(NameOf(a->name, (a->flags & 0x0001) != 0),
                     NameOf(b->name, (b->flags & 0x0001) != 0), false, true) &&
         EqualString(NameOf(a->name2, (a->flags & 0x0040) != 0),
                     NameOf(b->name2, (b->flags & 0x0040) != 0), false, true);
}

// Returns the index of a font with the same names, appending one if there is none, or -1 if both
// names are empty. The caller's record may be altered by the font hook.
int32_t AddFontInfo(StyledDoc doc, FontInfo* font) {
  StyledDocRecord* d = DocRecord(doc);
  // The hook runs before the names are examined, so names it fills in count for both the empty
  // test and the search.
  d->hooks.font(doc, font);
  if (NameOf(font->name, (font->flags & 0x0001) != 0).empty() &&
      NameOf(font->name2, (font->flags & 0x0040) != 0).empty())
    return -1;
  d = DocRecord(doc);
  for (int32_t i = 0; i < d->fonts->count; ++i)
    if (SameFontName(&FontsOf(doc)[i], font)) return i;
  OwnerScope owner(DocMemory(doc), d->docId);
  // The new record is filled in before the array is unlocked, while the pointer is still good.
  auto* f = static_cast<FontInfo*>(AppendRecords(d->fonts, 1, 1));
  *f = *font;
  UnlockRecordArray(d->fonts);
  return d->fonts->count - 1;
}

// Returns the matching position plus one, so that 0 can mean not found; callers subtract one. Only
// the first comparedLength bytes count, which lets fields beyond them, such as bookkeeping,
// differ.
int32_t FindEqualRecord(RecordArray records, const void* record, int32_t firstIndex,
                        int32_t comparedLength) {
  uint8_t probe[sizeof(ParagraphInfo) > sizeof(StyleInfo) ? sizeof(ParagraphInfo)
                                                          : sizeof(StyleInfo)];
  size_t size = records->recordSize;
  const void* p = record;
  // The record type is recognised by its size alone. Arrays of other record sizes are compared
  // without adjustment.
  if (size == sizeof(StyleInfo)) {
    std::memcpy(probe, record, size);
    auto* s = reinterpret_cast<StyleInfo*>(probe);
    // Stored records that are not definitions carry a negated id, so the probe is put in the same
    // form: an id of 5 is compared as -5. The change is made on a copy, and the caller's record
    // stays as it was.
    if ((s->recordFlags & kRecordNamedDefinition) == 0 && s->namedStyleId > 0)
      s->namedStyleId = -s->namedStyleId;
    p = probe;
  } else if (size == sizeof(ParagraphInfo)) {
    std::memcpy(probe, record, size);
    auto* s = reinterpret_cast<ParagraphInfo*>(probe);
    if ((s->recordFlags & kRecordNamedDefinition) == 0 && s->namedParagraphId > 0)
      s->namedParagraphId = -s->namedParagraphId;
    p = probe;
  }
  ReloadRecordArray(records);
  for (int32_t i = std::max(0, firstIndex); i < records->count; ++i) {
    if (std::memcmp(records->records + size_t(i) * size, p, size_t(comparedLength)) == 0)
      return i + 1;
  }
  return 0;
}

// Adjusts the use count of a style and of its companion together, so that a companion survives as
// long as a style in use needs it. Indexes out of range are ignored.
void AddStyleUse(StyledDoc doc, int32_t index, int32_t delta) {
  StyledDocRecord* d = DocRecord(doc);
  if (index < 0 || index >= d->styles->count) return;
  StyleInfo& s = StylesOf(doc)[index];
  s.useCount += delta;
  int32_t c = s.companion;
  // Companion 0 means none, and a style naming itself is not counted twice.
  if (c > 0 && c != index && c < d->styles->count) StylesOf(doc)[c].useCount += delta;
}

void AddParagraphUse(StyledDoc doc, int32_t index, int32_t delta) {
  StyledDocRecord* d = DocRecord(doc);
  if (index < 0 || index >= d->paragraphs->count) return;
  ParagraphsOf(doc)[index].useCount += delta;
}

namespace {

// The slot for a new record: an unused one (other than skip) when the document keeps unused
// records and is not copying, else a cleared record appended at the end.
template <class T>
int32_t SlotForNewRecord(StyledDoc doc, RecordArray records, int32_t skip) {
  StyledDocRecord* d = DocRecord(doc);
  if ((d->stateFlags & kStateKeepUnused) != 0 && (d->stateFlags & kStateCopying) == 0) {
    for (int32_t i = 0; i < records->count; ++i)
      if (RecordsOf<T>(records)[i].useCount == 0 && i != skip) return i;
  }
  OwnerScope owner(DocMemory(doc), d->docId);
  AppendRecords(records, 1, 1);
  UnlockRecordArray(records);
  return records->count - 1;
}

// Stores a style in a recycled or new slot without looking for a duplicate; AddStyleInfo does that
// first. The new index stays valid until a deletion renumbers the records.
int32_t AppendStyleInfo(StyledDoc doc, StyledDoc source, int16_t verb, const StyleInfo& style) {
  StyledDocRecord* d = DocRecord(doc);
  // The insertion style is passed as the slot to skip, since its count may be zero while it is in
  // use.
  int32_t index = SlotForNewRecord<StyleInfo>(doc, d->styles, d->insertionStyle);
  StyleInfo* s = &StylesOf(doc)[index];
  std::memcpy(static_cast<void*>(s), &style, sizeof(StyleInfo));
  s->useCount = 0;
  if ((s->recordFlags & kRecordNamedDefinition) != 0) {
    // A definition starts with one use of its own, so it is kept even when no run refers to it.
    // Other styles start at zero and gain uses as runs adopt them.
    s->useCount = 1;
  } else if (s->namedStyleId > 0) {
    s->namedStyleId = -s->namedStyleId;
  }
  s->recordFlags &= kRecordFlagsKept;
  s->hooks.create(source, doc, verb, DocRecord(doc)->styles, s);
  return index;
}

}  // namespace

// Returns the index of an equal style or of a newly stored one. It adds no use for the caller, who
// must do so through AddStyleUse when a run takes the index.
int32_t AddStyleInfo(StyledDoc doc, StyledDoc source, int16_t verb, const StyleInfo* style) {
  StyledTextGlobals* g = DocGlobals(doc);
  StyleInfo s;
  std::memcpy(static_cast<void*>(&s), style, sizeof(StyleInfo));
  if (HooksEmpty(&s.hooks, sizeof(StyleHooks))) s.hooks = g->defaultStyle.hooks;
  // The hook receives a modifiable copy before the comparison, so whatever it writes takes part in
  // the search for an equal style.
  s.hooks.fontInfo(doc, &s, StyleFont(doc, &s));
  if (s.attributes[kAttrSmallCaps] != 0) {
    // The companion: the same style at the reduced size used for lower-case letters.
    StyleInfo c;
    std::memcpy(static_cast<void*>(&c), &s, sizeof(StyleInfo));
    // A value of -1 selects the default of 75 percent; other values are the percentage itself.
    int32_t percent = s.attributes[kAttrSmallCaps] == -1 ? 75 : s.attributes[kAttrSmallCaps];
    Fixed size = s.pointSize != 0 ? s.pointSize : 12 * kFixedOne;
    // The arithmetic is in whole points, with the fraction dropped before and after. A size of 12
    // gives 9, and 11 gives 8 because 825 / 100 is cut. A size of zero counts as 12.
    c.pointSize = Fixed(((size >> 16) * percent / 100) << 16);
    // Clearing the attribute and the companion index keeps the reduced style from asking for a
    // companion of its own.
    c.attributes[kAttrSmallCaps] = 0;
    c.companion = 0;
    c.faceBits = 0;
    c.userWords[7] = 0;
    c.recordFlags = 0;
    c.hooks.fontInfo(doc, &c, StyleFont(doc, &c));
    int32_t found = FindEqualRecord(DocRecord(doc)->styles, &c, 0, kStyleCompareLength);
    int32_t ci = found > 0 ? found - 1 : AppendStyleInfo(doc, nullptr, verb, c);
    if ((s.recordFlags & kRecordNamedDefinition) != 0) ++StylesOf(doc)[ci].useCount;
    s.companion = ci;
  } else {
    s.companion = 0;
  }
  int32_t found = FindEqualRecord(DocRecord(doc)->styles, &s, 0, kStyleCompareLength);
  if (found > 0) return found - 1;
  return AppendStyleInfo(doc, source, verb, s);
}

int32_t AddParagraphInfo(StyledDoc doc, StyledDoc source, int16_t verb,
                         const ParagraphInfo* paragraph) {
  StyledTextGlobals* g = DocGlobals(doc);
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), paragraph, sizeof(ParagraphInfo));
  if (HooksEmpty(&p.hooks, sizeof(ParagraphHooks))) p.hooks = g->defaultParagraph.hooks;
  // The limits are applied before the search, so records that differ only in out-of-range values
  // share one entry.
  if (p.leftIndent < 0) p.leftIndent = 0;
  if (p.rightIndent < 0) p.rightIndent = 0;
  // The first line may hang to the left by no more than the left indent: with a left indent of 20,
  // a first indent of -30 becomes -20.
  if (p.firstIndent < -p.leftIndent) p.firstIndent = -p.leftIndent;
  if (p.tabCount > 32) p.tabCount = 32;
  int32_t found = FindEqualRecord(DocRecord(doc)->paragraphs, &p, 0, kParagraphCompareLength);
  if (found > 0) return found - 1;
  int32_t index = SlotForNewRecord<ParagraphInfo>(doc, DocRecord(doc)->paragraphs, -1);
  ParagraphInfo* r = &ParagraphsOf(doc)[index];
  std::memcpy(static_cast<void*>(r), &p, sizeof(ParagraphInfo));
  r->useCount = 0;
  r->hooks.create(source, doc, verb, DocRecord(doc)->paragraphs, r);
  // The address is taken again because the create hook has run in between, with the array in its
  // hands.
  r = &ParagraphsOf(doc)[index];
  if ((r->recordFlags & kRecordNamedDefinition) != 0) {
    r->useCount = 1;
  } else if (r->namedParagraphId > 0) {
    r->namedParagraphId = -r->namedParagraphId;
  }
  r->recordFlags &= kRecordFlagsKept;
  return index;
}

// A null style starts from the present insertion style, and a null font keeps the font index. The
// style is edited as a local copy, since existing records are shared by the runs that point to
// them.
void SetInsertionStyle(StyledDoc doc, const StyleInfo* style, const FontInfo* font) {
  StyleInfo s;
  if (style != nullptr) {
    std::memcpy(static_cast<void*>(&s), style, sizeof(StyleInfo));
  } else {
    std::memcpy(static_cast<void*>(&s), &StylesOf(doc)[DocRecord(doc)->insertionStyle],
                sizeof(StyleInfo));
  }
  if (font != nullptr) {
    // AddFontInfo hands its argument to a hook that may change it, so it gets a copy of the
    // caller's constant record.
    FontInfo f = *font;
    s.fontIndex = int16_t(AddFontInfo(doc, &f));
  }
  DocRecord(doc)->insertionStyle = int16_t(AddStyleInfo(doc, nullptr, 7, &s));
}

// Reports the record indexes in force at an offset. The count is only a switch: a nonzero value
// adds exactly one use. The paragraph is looked up and counted only if paragraphIndex is given.
void UseRunsAt(StyledDoc doc, int32_t offset, int32_t* styleIndex, int32_t* paragraphIndex,
               int16_t count) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t s = StyleRunAt(doc, offset, nullptr)->index;
  UnlockRecordArray(d->styleRuns);
  if (styleIndex != nullptr) *styleIndex = s;
  if (count != 0) AddStyleUse(doc, s, 1);
  if (paragraphIndex != nullptr) {
    int32_t p = ParagraphRunAt(doc, offset, nullptr)->index;
    UnlockRecordArray(d->paragraphRuns);
    *paragraphIndex = p;
    if (count != 0) AddParagraphUse(doc, p, 1);
  }
}

// Assigns a record to a range of text, clamped to the text; an empty range changes nothing. In 20
// characters of style 1, giving style 2 to 5..10 leaves runs at 0, 5 and 10 with indexes 1, 2, 1.
// Equal neighbours and the sentinel are left to NormalizeStyledDocRuns.
void ReplaceRuns(StyledDoc doc, bool paragraphs, int32_t start, int32_t end, int32_t index) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray runs = paragraphs ? d->paragraphRuns : d->styleRuns;
  start = std::clamp(start, 0, d->textLength);
  end = std::clamp(end, start, d->textLength);
  if (start == end) return;
  OwnerScope owner(DocMemory(doc), d->docId);
  // Makes a run begin exactly at the given offset by inserting one with the same index, so the
  // text looks unchanged. Nothing is inserted where a run already starts or at the text end.
  auto split = [&](int32_t at) {
    int32_t i = 0;
    RunRecord* r = FindRun(runs, at, &i);
    UnlockRecordArray(runs);
    if (r->start == at || at >= d->textLength) return;
    uint16_t old = r->index;
    auto* n = static_cast<RunRecord*>(InsertRecords(runs, i + 1, 1));
    n->start = at;
    n->index = old;
    UnlockRecordArray(runs);
    // The inserted run is one more reference to the record and has to be counted.
    AddUse(doc, paragraphs, old, 1);
  };
  split(start);
  split(end);
  for (int32_t i = 0; i + 1 < runs->count; ++i) {
    RunRecord& r = RunsOf(runs)[i];
    if (r.start < start || r.start >= end) continue;
    if (r.index == index) continue;
    // A count may touch zero between the two calls, but records are deleted only in
    // DropUnusedRecords, so the order does no harm.
    AddUse(doc, paragraphs, r.index, -1);
    r.index = uint16_t(index);
    AddUse(doc, paragraphs, index, 1);
  }
}

// Runs are normalized before records are dropped, because removing redundant runs is what brings
// use counts down to zero.
void NormalizeStyledDocRuns(StyledDoc doc, int16_t styleFlag, int16_t paragraphFlag) {
  if (styleFlag != 0) {
    NormalizeRunArray(doc, false);
    DropUnusedRecords(doc, false);
  }
  if (paragraphFlag != 0) {
    NormalizeRunArray(doc, true);
    DropUnusedRecords(doc, true);
  }
}

uint32_t GetStyleFlagsAt(StyledDoc doc, int32_t offset, int32_t* pair) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t i = 0;
  RunRecord* r = StyleRunAt(doc, offset, &i);
  RunRecord run = *r;
  int32_t next = RunsOf(d->styleRuns)[std::min(i + 1, d->styleRuns->count - 1)].start;
  UnlockRecordArray(d->styleRuns);
  // The pair receives the bounds of the run. For the last run the next start is the sentinel's,
  // two past the text, so it is cut back: with 10 characters, 12 becomes 10.
  if (pair != nullptr) {
    pair[0] = run.start;
    pair[1] = std::min(next, d->textLength);
  }
  int32_t index = run.index < d->styles->count ? run.index : 0;
  return StylesOf(doc)[index].styleFlags;
}

// Flattens a style and the named style it refers to into one self-contained style. A zero field in
// the named style means no opinion and leaves the value of the base style. A namedId of 0 uses the
// reference held by the style itself.
void ResolveNamedStyle(StyledDoc doc, const StyleInfo* style, StyleInfo* out, FontInfo* fontOut,
                       int32_t namedId) {
  std::memcpy(static_cast<void*>(out), style, sizeof(StyleInfo));
  int32_t id = namedId != 0 ? namedId : style->attributes[kAttrNamedStyle];
  if (const StyleInfo* n = FindNamedStyle(doc, id, nullptr)) {
    if (n->fontIndex != 0) out->fontIndex = n->fontIndex;
    for (int a = 0; a < 32; ++a) {
      if (a == kAttrNamedStyle || n->attributes[a] == 0) continue;
      // In a named style -1 means toggle. The complement turns 0 into -1 and -1 into 0, so an
      // attribute already on is switched off.
      out->attributes[a] = n->attributes[a] == -1 ? int16_t(~out->attributes[a]) : n->attributes[a];
    }
    if (n->pointSize != 0) out->pointSize = n->pointSize;
    if (n->reservedFixed != 0) out->reservedFixed = n->reservedFixed;
    if (n->sizeValues[0] != 0) out->sizeValues[0] = n->sizeValues[0];
    if (n->sizeValues[1] != 0) out->sizeValues[1] = n->sizeValues[1];
    if (n->spaceExtra != 0) out->spaceExtra = n->spaceExtra;
    if (n->charExtra != 0) out->charExtra = n->charExtra;
    if (!IsAllZero16(n->textColor, 6)) std::memcpy(out->textColor, n->textColor, 8);
    if (!IsAllZero16(n->backColor, 6)) std::memcpy(out->backColor, n->backColor, 8);
  }
  // The result no longer depends on the name, and any old companion may not fit the merged size,
  // so both links are cleared.
  out->attributes[kAttrNamedStyle] = 0;
  out->companion = 0;
  if (out->fontIndex == -1) out->fontIndex = 0;
  FontInfo* font = StyleFont(doc, out);
  // The font hook runs last, once the final font and size are known.
  out->hooks.fontInfo(doc, out, font);
  if (fontOut != nullptr) *fontOut = *font;
}

// Scales the measured sizes about zero. The point size is not touched.
void ScaleStyleInfo(StyledDoc, StyleInfo* style, int16_t newFactor, int16_t oldFactor) {
  int32_t code = MakeScaleCode(newFactor, oldFactor);
  MapValueThroughScale(code, 0, &style->sizeValue);
  MapValueThroughScale(code, 0, &style->slantOverhang);
  MapValueThroughScale(code, 0, &style->sizeValues[0]);
  MapValueThroughScale(code, 0, &style->sizeValues[1]);
}

// Indents and tab positions are mapped relative to the device's horizontal origin, while spacings
// are plain distances and are mapped about zero.
void ScaleParagraphInfo(StyledDoc doc, ParagraphInfo* paragraph, int16_t newFactor,
                        int16_t oldFactor) {
  int32_t code = MakeScaleCode(newFactor, oldFactor);
  int32_t origin = DocRecord(doc)->device.origin.h;
  MapValueThroughScale(code, origin, &paragraph->leftIndent);
  MapValueThroughScale(code, origin, &paragraph->rightIndent);
  MapValueThroughScale(code, origin, &paragraph->firstIndent);
  for (int i = 0; i < std::min<int>(paragraph->tabCount, 32); ++i)
    MapValueThroughScale(code, origin, &paragraph->tabs[i].position);
  MapValueThroughScale(code, 0, &paragraph->defaultTabSpacing);
  for (int i = 0; i < 7; ++i) MapValueThroughScale(code, 0, &paragraph->spacing[i]);
}

// Exchanges the text state of the document with that of a sub-document, so that the other
// functions work on either one unchanged. A second call with the same record puts the document
// back. Styles, paragraphs and fonts are not exchanged, since both share them.
void SwapRunStateRecord(StyledDoc doc, SubDocument* record) {
  StyledDocRecord* d = DocRecord(doc);
  SubDocument& s = *record;
  std::swap(d->textLength, s.textLength);
  std::swap(d->textBlocks, s.textBlocks);
  std::swap(d->styleRuns, s.styleRuns);
  std::swap(d->paragraphRuns, s.paragraphRuns);
  std::swap(d->markers[0], s.markersA);
  std::swap(d->markers[1], s.markersB);
  std::swap(d->docId, s.ownerId);
  // The two fields have different widths, so this exchange goes through a temporary with a cast
  // instead of std::swap.
  int32_t insertion = d->insertionStyle;
  d->insertionStyle = int16_t(s.insertionStyle);
  s.insertionStyle = insertion;
  std::swap(d->exchangedWord, s.threeWords[1]);
  uint32_t mine = d->attributes & kTextStateAttributes;
  // Only the bits in kTextStateAttributes travel with the text; the others belong to the document
  // and stay.
  d->attributes = (d->attributes & ~kTextStateAttributes) | (s.attributeBits & kTextStateAttributes);
  s.attributeBits = mine;
}

void SwapRunState(StyledDoc doc, SubDocHandle subDocument, int16_t) {
  // The first record of the array tells which record is the current one.
  SwapRunStateRecord(doc, &RecordsOf<SubDocument>(subDocument)[RecordsOf<SubDocument>(subDocument)->currentIndex]);
}

// Removes attributes that newly typed text should not take over from its neighbour. Hidden is
// cleared only when the document does not show hidden text. The result tells RefreshInsertionStyle
// whether a different style has to be stored.
int16_t DefaultAdjustInsertionHook(StyledDoc doc, StyleInfo* style, int32_t) {
  bool changed = false;
  if (style->attributes[kAttrRule] != 0) {
    style->attributes[kAttrRule] = 0;
    changed = true;
  }
  if ((DocRecord(doc)->attributes & kAttrHideHidden) != 0 && style->attributes[kAttrHidden] != 0) {
    style->attributes[kAttrHidden] = 0;
    changed = true;
  }
  return changed ? 1 : 0;
}

void RefreshInsertionStyle(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  // With a range selected there is no single caret to take a style from, so the insertion style
  // stays.
  if (d->rangeCount != 0) return;
  int32_t caret = std::clamp(RecordsOf<SelectionRecord>(d->selection)[0].offset, 0, d->textLength);
  int32_t at = caret;
  // Unless the hook reports otherwise, typing continues the style of the character before the
  // caret. With runs at 0 and 5 and the caret at 5, offset 4 is looked up and gives the first run.
  if (caret > 0 && d->hooks.paragraphBounds(doc, nullptr) == 0) at = caret - 1;
  int32_t index = StyleRunAt(doc, at, nullptr)->index;
  UnlockRecordArray(d->styleRuns);
  d = DocRecord(doc);
  if (index >= d->styles->count) index = 0;
  d->insertionStyle = int16_t(index);
  StyleInfo s;
  std::memcpy(static_cast<void*>(&s), &StylesOf(doc)[index], sizeof(StyleInfo));
  // The hook works on a copy. If it changes nothing, the run's own style, set just above, remains
  // the insertion style and no record is added.
  if (s.hooks.adjustInsertion(doc, &s, caret) == 0) return;
  s.hooks.fontInfo(doc, &s, StyleFont(doc, &s));
  int32_t added = AddStyleInfo(doc, nullptr, 7, &s);
  d = DocRecord(doc);
  d->insertionStyle = int16_t(added);
  // Empty text has no characters to carry the style, so its run and sentinel take it over
  // directly. This relies on the two entries that normalization leaves; each gives up its old use,
  // and the new style gains two.
  if (d->textLength == 0) {
    RunRecord* runs = RunsOf(d->styleRuns);
    AddStyleUse(doc, runs[0].index, -1);
    AddStyleUse(doc, runs[1].index, -1);
    runs[0].index = runs[1].index = uint16_t(added);
    AddStyleUse(doc, added, 2);
    InvalidateLayoutFrom(doc, 0, 0);
  }
}

// Compares 16-bit words in two ways. With a pattern, all significant words must equal it after
// masking: 0x0105 under mask 0x00FF matches 0x0005. Without one, a single significant nonzero word
// is enough. The length is in bytes; zero length gives true with a pattern and false without.
bool MatchesMasked(const void* record, const void* pattern, const void* significance,
                   const void* andMask, int32_t length) {
  const auto* r = static_cast<const uint16_t*>(record);
  const auto* p = static_cast<const uint16_t*>(pattern);
  const auto* s = static_cast<const uint16_t*>(significance);
  const auto* a = static_cast<const uint16_t*>(andMask);
  int32_t words = length / 2;
  auto word = [&](int32_t i) { return a != nullptr ? uint16_t(r[i] & a[i]) : r[i]; };
  if (p != nullptr) {
    for (int32_t i = 0; i < words; ++i) {
      // A zero word in significance excludes the field, and a null significance makes all words
      // count.
      if (s != nullptr && s[i] == 0) continue;
      if (word(i) != p[i]) return false;
    }
    return true;
  }
  for (int32_t i = 0; i < words; ++i) {
    if (s != nullptr && s[i] == 0) continue;
    if (word(i) != 0) return true;
  }
  return false;
}

// The mask selects whole words, not bits: a mask word of 0x0001 copies all 16 bits of the source
// word.
void MergeMasked(void* record, const void* source, const void* mask, int32_t length) {
  auto* r = static_cast<uint16_t*>(record);
  const auto* s = static_cast<const uint16_t*>(source);
  const auto* m = static_cast<const uint16_t*>(mask);
  for (int32_t i = 0; i < length / 2; ++i)
    if (m[i] != 0) r[i] = s[i];
}

// Cuts a range into pieces that each have one record index. With starts 0, 5, 9 and 12 characters,
// the range 3..10 gives 3..5, 5..9 and 9..10. An empty range within the text gives one empty
// piece, so a caret still finds its record.
std::vector<RunPiece> RunPiecesIn(StyledDoc doc, bool paragraphs, int32_t start, int32_t end) {
  StyledDocRecord* d = DocRecord(doc);
  RecordArray runs = paragraphs ? d->paragraphRuns : d->styleRuns;
  std::vector<RunPiece> out;
  int32_t i = 0;
  FindRun(runs, start, &i);
  UnlockRecordArray(runs);
  // The sentinel is never a piece of its own; it only supplies the end of the last run.
  for (; i + 1 < runs->count; ++i) {
    // The records are packed (their stored layout): fields are copied out, never bound to a
    // reference (std::min and std::max take theirs by reference).
    const int32_t runStart = RunsOf(runs)[i].start;
    const int32_t nextStart = RunsOf(runs)[i + 1].start;
    const auto index = RunsOf(runs)[i].index;
    int32_t next = std::min(nextStart, d->textLength);
    int32_t s = std::max(runStart, start);
    int32_t e = std::min(next, end);
    // Later runs start further on, so the walk can stop at the range end. The extra test lets an
    // empty range through once, for the run it sits in.
    if (s >= end && !(start == end && s == start)) break;
    if (e > s || (start == end && s == start)) out.push_back(RunPiece{s, e, index});
  }
  return out;
}
