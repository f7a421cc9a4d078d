// Undo records: before an edit the host asks the engine to keep what the edit will destroy (the
// selected text as a document, the characters a run of backspaces removes with their styles and
// paragraphs, the style tables, an area, the document information); performing the record puts
// that state back and can give the record of the reverse step (redo). A run of typing, of
// backspaces or of forward deletes continues one record and is undone in one step.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/core/ScopeGuard.h"
#include "textengine/Layout.h"

namespace {

// One removed byte. style and paragraph are indexes into the record's own savedStyles and
// savedParagraphs, not into the document's tables, so they stay good however those tables change
// after the edit.
struct DeletedChar {
  uint8_t character;
  uint8_t pad0;
  int16_t style;
  int16_t paragraph;
  int16_t pad1;
};
static_assert(sizeof(DeletedChar) == 8);

// Gives a pointer into the array's storage. Much of the code below calls it again after an
// allocation instead of keeping the pointer, and new code should do the same.
UndoRecord* Rec(UndoHandle record) { return RecordsOf<UndoRecord>(record); }

SelectionRecord* Records(StyledDoc doc) { return RecordsOf<SelectionRecord>(DocRecord(doc)->selection); }

// One record of 8 bytes holds one start/end pair, so a range array with count n holds 2 * n
// integers. The caller owns the result.
RecordArray SinglePair(StyledDoc doc, int32_t start, int32_t end) {
  RecordArray list = NewRecordArray(DocMemory(doc), 8, 1, 2, 0);
  RecordsOf<int32_t>(list)[0] = start;
  RecordsOf<int32_t>(list)[1] = end;
  return list;
}

// The selection as a range array (one empty pair for a caret).
RecordArray SelectionPairs(StyledDoc doc) {
  // The caller must dispose of the list or hand it to an undo record. A caret at 12 gives the
  // single pair 12, 12.
  RecordArray list = GetSelectionRanges(doc, nullptr, 0, 0);
  if (list != nullptr) return list;
  int32_t caret = Records(doc)[0].offset;
  return SinglePair(doc, caret, caret);
}

// Selects the ranges that hold text and drops the empty ones: 3-3 with 5-9 selects only 5-9. When
// all are empty the caret goes to the start of the first pair. A null or empty list leaves the
// selection alone. The list stays the caller's.
void SelectPairs(StyledDoc doc, RecordArray pairs) {
  if (pairs == nullptr || pairs->count == 0) return;
  const int32_t* p = RecordsOf<int32_t>(pairs);
  int32_t nonEmpty = 0;
  for (int32_t i = 0; i < pairs->count; ++i)
    if (p[2 * i] != p[2 * i + 1]) ++nonEmpty;
  if (nonEmpty == 0) {
    SetCaretOffset(doc, p[0]);
    return;
  }
  std::vector<int32_t> kept;
  for (int32_t i = 0; i < pairs->count; ++i) {
    if (p[2 * i] == p[2 * i + 1]) continue;
    kept.push_back(p[2 * i]);
    kept.push_back(p[2 * i + 1]);
  }
  // The count is in pairs, while kept holds single offsets, hence the halving.
  SetSelectionRanges(doc, kept.data(), int32_t(kept.size() / 2), 0, 0);
  SelectionRecord* r = Records(doc);
  // Each range takes two selection records, one per end, so there are as many to stamp with the
  // current subdocument as there are offsets in kept.
  for (int32_t i = 0; i < int32_t(kept.size()); ++i) r[i].subDocument = DocRecord(doc)->currentSubDoc;
}

// Frees what the record owns but keeps the handle itself, so a caller that holds it can go on
// using it. Afterwards verb is 0, which PrepareStyledUndo reads as a fresh record.
void ClearContents(UndoHandle handle) {
  UndoRecord* r = Rec(handle);
  if (r->savedText != nullptr) DisposeStyledDoc(r->savedText);
  for (RecordArray* a : {&r->selectionRanges, &r->savedArea, &r->savedReferences, &r->savedInfo,
                         &r->styleRunsCopy, &r->paragraphRunsCopy, &r->stylesCopy, &r->paragraphsCopy, &r->fontsCopy})
    DisposeRecordArrayIfAny(*a);
  // The array holds handles, so each subdocument has to be disposed of before the array that lists
  // them goes away.
  if (r->subDocuments != nullptr) {
    for (int32_t i = 0; i < r->subDocuments->count; ++i)
      DisposeSubDocument(RecordsOf<SubDocHandle>(r->subDocuments)[i]);
    DisposeRecordArray(r->subDocuments);
  }
  for (RecordArray* a : {&r->deletedChars, &r->savedStyles, &r->savedParagraphs}) DisposeRecordArrayIfAny(*a);
  // globals is carried over the wipe because DisposeStyledUndo needs it for the dispose hooks,
  // which run without a document.
  StyledTextGlobals* g = r->globals;
  std::memset(static_cast<void*>(r), 0, sizeof(UndoRecord));
  r->globals = g;
}

// A shifted duplicate of a document's copy ranges (or its selection, or one pair).
RecordArray ShiftedCopyRanges(int32_t offset, StyledDoc doc, bool useSelection) {
  // Copy ranges, when the document has them, tell which pieces the text is made of, so that each
  // piece can be selected where it lands. Without them the whole text is one piece. Ranges 0-4 and
  // 4-9 with offset 20 become 20-24 and 24-29. The caller owns the list.
  RecordArray list = nullptr;
  StyledDocRecord* d = DocRecord(doc);
  if (d->copyRanges != nullptr && d->copyRanges->count > 0) {
    list = DuplicateRecordArray(d->copyRanges);
  } else if (useSelection) {
    list = SelectionPairs(doc);
  } else {
    list = SinglePair(doc, 0, d->textLength);
  }
  int32_t* p = RecordsOf<int32_t>(list);
  for (int32_t i = 0; i < 2 * list->count; ++i) p[i] += offset;
  return list;
}

// The index of a copy of a style or paragraph record among the saved ones, kept there (its
// creation hook told with verb 2) when no equal one is.
template <class Record>
int16_t KeepRecordOnce(StyledDoc doc, RecordArray saved, const Record& record, int32_t compared) {
  // The callers pass a record in a document table they have already unlocked, so a local copy is
  // what gets compared and stored.
  Record copy;
  std::memcpy(static_cast<void*>(&copy), &record, sizeof(Record));
  int32_t found = FindEqualRecord(saved, &copy, 0, compared);
  // The search answers with a one-based position and 0 for no match: an answer of 3 means index 2.
  // A match is returned without calling the creation hook again, so each kept record is announced
  // once.
  if (found > 0) return int16_t(found - 1);
  auto* slot = static_cast<Record*>(AppendRecords(saved, 1, 0));
  std::memcpy(static_cast<void*>(slot), &copy, sizeof(Record));
  UnlockRecordArray(saved);
  // The slot is looked up again after the unlock, so the hook gets the record at its present
  // address in the array.
  slot = &RecordsOf<Record>(saved)[saved->count - 1];
  slot->hooks.create(doc, doc, 2, saved, slot);
  return int16_t(saved->count - 1);
}

// Keeps the characters a deleting key removes, with their styles and paragraphs.
void SaveDeletedChars(StyledDoc doc, UndoHandle handle, int32_t from, int32_t count) {
  std::string bytes = GetStyledDocText(doc, from, from + count);
  {
    // The notice goes to the style at the first removed byte and covers all count bytes. Each
    // StyleInfoAt in this function is paired with an unlock of the style table.
    StyleInfo* s = StyleInfoAt(doc, from);
    s->hooks.runNotice0(0, doc, 2, s, 0, 0, reinterpret_cast<const uint8_t*>(bytes.data()), count);
    UnlockRecordArray(DocRecord(doc)->styles);
  }
  RecordMemoryGlobals* memory = DocMemory(doc);
  // Byte 7 stands in the text for an embedded subdocument. The byte alone could not bring its
  // content back, so a copy is kept next to the characters.
  if (!bytes.empty() && uint8_t(bytes[0]) == 7) {
    if (SubDocHandle sub = GetSubDocumentAt(doc, from)) {
      SubDocHandle copy = CopySubDocument(doc, doc, sub, nullptr);
      auto* slot = static_cast<SubDocHandle*>(AppendRecords(Rec(handle)->subDocuments, 1, 0));
      *slot = copy;
      UnlockRecordArray(Rec(handle)->subDocuments);
    }
  }
  // Both lookups read the document at the given offset, so they work only while the characters are
  // still in the text.
  auto styleIndex = [&](int32_t offset) {
    StyleInfo* s = StyleInfoAt(doc, offset);
    UnlockRecordArray(DocRecord(doc)->styles);
    return KeepRecordOnce(doc, Rec(handle)->savedStyles, *s, 282);
  };
  auto paragraphIndex = [&](int32_t offset) {
    ParagraphInfo* p = ParagraphInfoAt(doc, offset);
    UnlockRecordArray(DocRecord(doc)->paragraphs);
    return KeepRecordOnce(doc, Rec(handle)->savedParagraphs, *p, std::min<int32_t>(736, kParagraphCompareLength));
  };
  // Groups of the style's unit length + 1 bytes, the last group first, each in text order.
  int32_t unit = 1;
  {
    StyleInfo* s = StyleInfoAt(doc, from);
    // A unitLength of 0 means single bytes and 1 means two-byte units. The lower limit of 1 also
    // keeps the loop below moving towards its end.
    unit = std::max(1, s->unitLength + 1);
    UnlockRecordArray(DocRecord(doc)->styles);
  }
  (void)memory;
  // Backspaces are stored so that reading from the end gives text order. Bytes 0 1 2 3 in two-byte
  // units are stored as 2 3 0 1. The replay takes 1 0 from the end, turns it into 0 1, and then
  // does the same for 2 3. A later backspace appends its earlier text after these.
  std::vector<int32_t> order;
  for (int32_t groupEnd = count; groupEnd > 0; groupEnd -= unit) {
    int32_t groupStart = std::max(0, groupEnd - unit);
    for (int32_t k = groupStart; k < groupEnd; ++k) order.push_back(k);
  }
  for (int32_t k : order) {
    DeletedChar c{};
    c.character = uint8_t(bytes[size_t(k)]);
    c.style = styleIndex(from + k);
    c.paragraph = paragraphIndex(from + k);
    auto* slot = static_cast<DeletedChar*>(AppendRecords(Rec(handle)->deletedChars, 1, 0));
    *slot = c;
    UnlockRecordArray(Rec(handle)->deletedChars);
  }
}

// Keeps whole tables, not just the runs of the changed range, so the undo can put them back by
// plain copying. The copies are made for owner -1 instead of the document's id.
void CopyStyleTables(StyledDoc doc, UndoHandle handle) {
  StyledDocRecord* d = DocRecord(doc);
  UndoRecord* r = Rec(handle);
  r->styleRunsCopy = DuplicateRecordArrayForOwner(d->styleRuns, -1);
  r->paragraphRunsCopy = DuplicateRecordArrayForOwner(d->paragraphRuns, -1);
  r->stylesCopy = DuplicateRecordArrayForOwner(d->styles, -1);
  r->paragraphsCopy = DuplicateRecordArrayForOwner(d->paragraphs, -1);
  r->fontsCopy = DuplicateRecordArrayForOwner(d->fonts, -1);
  // The copied style and paragraph records go through their creation hooks (verb 1), since each
  // copy is a further holder of whatever the hooks attach to a record. Fonts have no such step
  // here.
  for (int32_t i = 0; i < r->stylesCopy->count; ++i) {
    StyleInfo* s = &RecordsOf<StyleInfo>(r->stylesCopy)[i];
    s->hooks.create(doc, doc, 1, r->stylesCopy, s);
  }
  for (int32_t i = 0; i < r->paragraphsCopy->count; ++i) {
    ParagraphInfo* p = &RecordsOf<ParagraphInfo>(r->paragraphsCopy)[i];
    p->hooks.create(doc, doc, 1, r->paragraphsCopy, p);
  }
}

// Sets only globals. The callers depend on verb being 0 in a new record to know that no run has
// begun in it.
UndoHandle NewUndoRecord(StyledDoc doc) {
  OwnerScope owner(DocMemory(doc), -1);
  UndoHandle handle = NewRecordArray(DocMemory(doc), sizeof(UndoRecord), 1, 0, 1);
  Rec(handle)->globals = DocRecord(doc)->globals;
  return handle;
}

// Creates only the arrays that are missing, so a continued run of deletes keeps what it has saved
// so far. The record pointer is fetched again after each allocation.
void EnsureCharArrays(StyledDoc doc, UndoHandle handle) {
  OwnerScope owner(DocMemory(doc), -1);
  UndoRecord* r = Rec(handle);
  if (r->deletedChars == nullptr) r->deletedChars = NewRecordArray(DocMemory(doc), sizeof(DeletedChar), 0, 16, 0);
  r = Rec(handle);
  if (r->savedStyles == nullptr) r->savedStyles = NewRecordArray(DocMemory(doc), sizeof(StyleInfo), 0, 2, 0);
  r = Rec(handle);
  if (r->savedParagraphs == nullptr) r->savedParagraphs = NewRecordArray(DocMemory(doc), sizeof(ParagraphInfo), 0, 1, 0);
  r = Rec(handle);
  if (r->subDocuments == nullptr) r->subDocuments = NewRecordArray(DocMemory(doc), sizeof(SubDocHandle), 0, 2, 0);
}

// Callers pass null for pairs when the current selection is what should be copied.
StyledDoc CopyForUndo(StyledDoc doc, RecordArray pairs) { return CopyStyledDocRange(doc, pairs); }

}  // namespace

// Must run before the edit, while the old state can still be read. The meaning of reference
// depends on verb: the previous record for 1, 2, 4 and -1, a range array for 3, the document to be
// pasted for 5, integers for 7, 12 and 13. The other verbs do not read it. Negative verbs build
// the reverse records that PerformStyledUndo asks for. A caught exception gives null.
UndoHandle PrepareStyledUndo(StyledDoc doc, int16_t verb, void* reference) {
  StyledDocRecord* d = DocRecord(doc);
  RecordMemoryGlobals* memory = DocMemory(doc);
  // The earlier value of the flag is put back on leaving, not simply cleared, because
  // PerformStyledUndo can call in here while it has the flag set itself.
  const uint32_t oldState = d->stateFlags & kStatePreparingUndo;
  d->stateFlags |= kStatePreparingUndo;
  ScopeGuard restoreState([&] {
    StyledDocRecord* r = DocRecord(doc);
    r->stateFlags = (r->stateFlags & ~kStatePreparingUndo) | oldState;
  });
  UndoHandle handle = nullptr;
  bool madeHere = false;
  // Each way out has to pop this frame, the two early returns included.
  StyledTryFrame frame(memory);
  try {
    // The keys that can continue a record: 1 is typing, 2 deletes before the caret and 4 deletes
    // after it.
    if (verb == 1 || verb == 2 || verb == 4) {
      auto* previous = static_cast<UndoHandle>(reference);
      const int32_t caret = Records(doc)[0].offset;
      const bool ranges = d->rangeCount > 0;
      // A backspace at the start or a forward delete at the end removes nothing, so the previous
      // record goes back untouched, even if it is null.
      if (!ranges && ((verb == 2 && caret == 0) || (verb == 4 && caret >= d->textLength))) {
        frame.Pop();
        return previous;
      }
      // While the key buffer is in use its keys count as typed: caret 10 with 3 buffered keys
      // gives 13.
      int32_t endOffset = caret + (d->keyBufferDrawMode != 0 ? d->keyBuffer->count : 0);
      // The run goes on only if the key is of the same kind and sits exactly where the last one
      // ended. Typing that began at 5 and has reached 7 continues at 7. A click elsewhere or
      // another key fails the test, and then the same handle is emptied and used for the new run,
      // so the old run can no longer be undone.
      if (previous != nullptr && Rec(previous)->kind == verb && Rec(previous)->rangeEnd == endOffset && !ranges) {
        handle = previous;
      } else if (previous != nullptr) {
        ClearContents(previous);
        handle = previous;
      } else {
        handle = NewUndoRecord(doc);
        madeHere = true;
      }
      UndoRecord* r = Rec(handle);
      const bool fresh = r->verb == 0;
      if (ranges) {
        // An edit over a selection starts anew whatever the record held before. The pairs and the
        // copied text are then owned by the record.
        ClearContents(handle);
        RecordArray pairs = SelectionPairs(doc);
        StyledDoc text = CopyForUndo(doc, pairs);
        r = Rec(handle);
        r->selectionRanges = pairs;
        r->savedText = text;
        r->globals = DocRecord(doc)->globals;
        if (verb == 1) {
          // The typed character will replace the selection, so the new text is one byte long. With
          // 20-30 selected the range becomes 20-21; the undo deletes that and pastes the saved
          // text at 20. The next key at 21 continues the run.
          int32_t low = RecordsOf<int32_t>(pairs)[0];
          r->verb = r->kind = 1;
          r->rangeStart = low;
          r->rangeEnd = low + 1;
        } else {
          r->verb = verb;
          // verb keeps which key was pressed, while kind is 2 for both, so backspaces that follow
          // at the same place continue this record.
          r->kind = 2;
          r->rangeStart = r->rangeEnd = RecordsOf<int32_t>(pairs)[0];
          r->selectionStart = RecordsOf<int32_t>(pairs)[0];
          r->selectionEnd = RecordsOf<int32_t>(pairs)[1];
          EnsureCharArrays(doc, handle);
        }
      } else if (verb == 1) {
        // A new run starts out empty at the caret, and the increment below counts the key about to
        // be typed. Starting at 5 with no buffered keys, the first key gives 5-6 and the second
        // 5-7.
        if (fresh) {
          r->verb = r->kind = 1;
          r->rangeStart = caret;
          r->rangeEnd = endOffset;
        }
        ++Rec(handle)->rangeEnd;
      } else {
        // A deleting key: the characters it will remove.
        int32_t from = caret;
        int32_t count = 1;
        if (verb == 2) {
          // Steps back over positions that have either of the 0x3000 bits set, so that a whole
          // unit is kept. With the caret at 10, a flagged 9 and a clear 8, from is 8 and count is
          // 2.
          from = caret - 1;
          while (from > 0 && (CharInfoAt(doc, from, 0x3000) & 0x3000) != 0) --from;
          count = caret - from;
        } else {
          // The same rule forwards: with the caret at 10, a flagged 11 and a clear 12, the two
          // positions 10 and 11 are kept.
          int32_t to = caret + 1;
          while (to < d->textLength && (CharInfoAt(doc, to, 0x3000) & 0x3000) != 0) ++to;
          count = to - caret;
        }
        // A deleting key at hidden text adds nothing; the record is returned as it stands and the
        // host gets no notice.
        if (IsHiddenAt(doc, from)) {
          frame.Pop();
          return handle;
        }
        if (fresh) {
          r->verb = verb;
          r->kind = verb;
          r->rangeStart = r->rangeEnd = endOffset;
        }
        EnsureCharArrays(doc, handle);
        SaveDeletedChars(doc, handle, from, count);
        r = Rec(handle);
        // A backspace moves the caret, so rangeEnd follows it down and can match the next key: a
        // run begun at 10 stands at 9-9 after one byte. A forward delete leaves the caret in
        // place, so its range needs no change.
        if (verb == 2) {
          r->rangeEnd -= count;
          if (r->rangeStart > r->rangeEnd) r->rangeStart = r->rangeEnd;
          if (r->selectionStart < r->selectionEnd) r->selectionEnd -= count;
        }
      }
    } else {
      // All other verbs get a record of their own and never continue an earlier one.
      handle = NewUndoRecord(doc);
      madeHere = true;
      UndoRecord* r = Rec(handle);
      r->verb = r->kind = verb;
      d = DocRecord(doc);
      const int32_t caret = Records(doc)[0].offset;
      // The selection is kept by default; several cases below dispose of it and store the ranges
      // their undo has to select instead.
      RecordArray selection = SelectionPairs(doc);
      Rec(handle)->selectionRanges = selection;
      switch (verb) {
        case 3: {
          // The ranges are duplicated because the record will free them, while reference stays the
          // caller's.
          RecordArray pairs = reference != nullptr ? DuplicateRecordArray(static_cast<RecordArray>(reference))
                                                   : DuplicateRecordArray(selection);
          StyledDoc text = CopyForUndo(doc, pairs);
          r = Rec(handle);
          DisposeRecordArrayIfAny(r->selectionRanges);
          r->selectionRanges = pairs;
          r->savedText = text;
          break;
        }
        // Notes where the pasted text will lie, since the undo has to select and delete it. A
        // source of length 5 going in at 20 gives 20-25. A selection that the paste replaces is
        // kept in savedText.
        case 5: {
          auto source = static_cast<StyledDoc>(reference);
          int32_t low = caret;
          if (d->rangeCount > 0) {
            GetStyledDocSelection(doc, &low, nullptr);
            StyledDoc text = CopyForUndo(doc, nullptr);
            Rec(handle)->savedText = text;
          }
          int32_t length = source != nullptr ? DocRecord(source)->textLength : 0;
          r = Rec(handle);
          r->rangeStart = low;
          r->rangeEnd = low + length;
          DisposeRecordArrayIfAny(r->selectionRanges);
          Rec(handle)->selectionRanges =
              source != nullptr ? ShiftedCopyRanges(low, source, false) : SinglePair(doc, low, low);
          // This changes the selection of the source document itself, not that of doc.
          if (source != nullptr) SetStyledDocSelection(source, 0, DocRecord(source)->textLength, 0, 0);
          break;
        }
        case 6:
        case -6: {
          CopyStyleTables(doc, handle);
          int32_t low = 0;
          int32_t high = 0;
          GetStyledDocSelection(doc, &low, &high);
          r = Rec(handle);
          // The table copies do the restoring; the range only tells the undo from where the layout
          // has to be redone.
          r->rangeStart = low;
          r->rangeEnd = high;
          break;
        }
        case 7:
        case 12:
        case 13:
        case -7:
        case -12:
        case -13: {
          int32_t at = caret;
          int32_t count = 0;
          // The three insertions differ in how place and length arrive. For 7, reference is the
          // length and the place is the start of the selection. For 12, it is the place and the
          // length is 2. For 13, it is a pair of place and length.
          if (verb == 7) {
            int32_t low = caret;
            if (d->rangeCount > 0) GetStyledDocSelection(doc, &low, nullptr);
            at = low;
            count = reference != nullptr ? *static_cast<int32_t*>(reference) : 0;
          } else if (verb == 12) {
            at = reference != nullptr ? *static_cast<int32_t*>(reference) : caret;
            count = 2;
          } else if (verb == 13) {
            at = reference != nullptr ? static_cast<int32_t*>(reference)[0] : caret;
            count = reference != nullptr ? static_cast<int32_t*>(reference)[1] : 0;
          }
          // Text that the insertion will replace is kept. Verb 13 is left out: its place comes
          // from reference and not from the selection.
          if (verb == 7 || verb == 12 || verb < 0) {
            if (d->rangeCount > 0) Rec(handle)->savedText = CopyForUndo(doc, nullptr);
          }
          r = Rec(handle);
          if (verb > 0) {
            // 13 is turned into 7 here, so from now on both are undone the same way and their
            // reverse is -7.
            r->kind = verb == 13 ? 7 : verb;
            r->verb = r->kind;
            r->rangeStart = at;
            r->rangeEnd = at + count;
            DisposeRecordArrayIfAny(r->selectionRanges);
            Rec(handle)->selectionRanges = SinglePair(doc, at, at + count);
          } else {
            r->rangeStart = r->rangeEnd = caret;
          }
          break;
        }
        case -5: {
          if (d->rangeCount > 0) Rec(handle)->savedText = CopyForUndo(doc, nullptr);
          Rec(handle)->rangeStart = Rec(handle)->rangeEnd = caret;
          break;
        }
        // The selection stored above is enough, because the reverse of putting text back is to
        // delete the selected text again.
        case -3:
          break;
        case 8:
        case -8:
        case 11:
        case -11:
          r->savedArea = DuplicateRecordArrayForOwner(d->pageArea, -1);
          // With no stored list, savedReferences stays null, and performing the record then
          // empties any list the document has by that time.
          if (d->storedList != nullptr) Rec(handle)->savedReferences = DuplicateRecordArrayForOwner(d->storedList, -1);
          if (verb == 11 || verb == -11) {
            RecordArray info = NewOwnedRecordArray(memory, sizeof(StyledDocInfo), 1, 0, -1);
            std::memcpy(info->records, &DocRecord(doc)->info, sizeof(StyledDocInfo));
            Rec(handle)->savedInfo = info;
          }
          break;
        case 9:
        case -9:
          r->savedArea = DuplicateRecordArrayForOwner(d->visibleArea, -1);
          break;
        case 10:
        case -10:
          r->savedArea = DuplicateRecordArrayForOwner(d->exclusionArea, -1);
          Rec(handle)->savedReferences = DuplicateRecordArrayForOwner(d->exclusionRefs, -1);
          break;
        // Builds the reverse of a key run from the run's own record. It has to happen before the
        // run is undone, because it copies text that the undo will delete.
        case -1: {
          auto previous = static_cast<UndoHandle>(reference);
          DisposeRecordArrayIfAny(Rec(handle)->selectionRanges);
          Rec(handle)->selectionRanges = nullptr;
          if (previous == nullptr) break;
          const UndoRecord p = *Rec(previous);
          int32_t deleted = p.deletedChars != nullptr ? p.deletedChars->count : 0;
          if (deleted > 0) {
            r = Rec(handle);
            // The run removed characters that are about to come back, so the reverse is a record
            // of kind 5 whose range covers them: start 9 with 3 deleted characters and no saved
            // text gives 9-12. Performing it selects and deletes that range.
            r->kind = 5;
            if (p.selectionStart < p.selectionEnd) {
              SetStyledDocSelection(doc, p.selectionStart, p.selectionEnd, 0, 0);
              Rec(handle)->savedText = CopyForUndo(doc, nullptr);
            }
            int32_t saved = p.savedText != nullptr ? DocRecord(p.savedText)->textLength : 0;
            r = Rec(handle);
            r->rangeStart = p.rangeStart;
            r->rangeEnd = p.rangeStart + deleted + saved;
            if (r->rangeEnd > r->rangeStart) Rec(handle)->selectionRanges = SinglePair(doc, r->rangeStart, r->rangeEnd);
          } else {
            r = Rec(handle);
            // The run only added text, so the reverse is a paste. The typed text is copied now,
            // and the selection is set to where the replaced text will be once it is back, or to a
            // caret if nothing was replaced.
            r->kind = -5;
            r->rangeStart = r->rangeEnd = p.rangeStart;
            if (p.rangeEnd > p.rangeStart) {
              RecordArray pair = SinglePair(doc, p.rangeStart, p.rangeEnd);
              Rec(handle)->savedText = CopyForUndo(doc, pair);
              DisposeRecordArray(pair);
            }
            if (p.savedText != nullptr) {
              Rec(handle)->selectionRanges = ShiftedCopyRanges(p.rangeStart, p.savedText, false);
              if (Rec(handle)->savedText == nullptr) Rec(handle)->savedText = CopyStyledDocRange(p.savedText, nullptr);
            } else {
              Rec(handle)->selectionRanges = SinglePair(doc, p.rangeStart, p.rangeStart);
            }
          }
          break;
        }
        default:
          break;
      }
    }
    DocRecord(doc)->hooks.undoNotice(doc, handle, 0);
    // Remembered so that PerformStyledUndo can enter the same subdocument before it uses the
    // offsets, which count within that text.
    Rec(handle)->subDocument = DocRecord(doc)->currentSubDoc;
    frame.Pop();
  } catch (const CException_AC&) {
    frame.Pop();
    // Only a record made in this call is freed. One that came in through reference still belongs
    // to the caller.
    if (madeHere && handle != nullptr) DisposeStyledUndo(handle);
    UnlockOwnerRecordArraysFully(memory, DocRecord(doc)->docId);
    return nullptr;
  }
  return handle;
}

// Puts the saved state back and returns the reverse record, or null if none was wanted, handle is
// null or an exception was caught. handle is not disposed of here. Most cases first select what
// the edit produced, then take the reverse, then change the text; the reverse reads the state that
// the change destroys.
UndoHandle PerformStyledUndo(StyledDoc doc, UndoHandle handle, int16_t wantReverse, int16_t drawMode) {
  if (handle == nullptr) return nullptr;
  RecordMemoryGlobals* memory = DocMemory(doc);
  UndoHandle reverse = nullptr;
  StyledTryFrame frame(memory);
  try {
    if (Rec(handle)->subDocument != DocRecord(doc)->currentSubDoc && Rec(handle)->subDocument != nullptr) {
      RecordArray path = EnterSubDocumentPath(doc, Rec(handle)->subDocument, 0);
      DisposeRecordArrayIfAny(path);
    }
    if (drawMode == 1) drawMode = 5;
    StyledDocRecord* d = DocRecord(doc);
    // The caret is hidden before the text under it changes, and only when the result will be drawn
    // and neither inactive attribute is set.
    if (drawMode != 0 && (d->attributes & (kAttrSelectionInactive | kAttrCaretInactive)) == 0) HideCaretForEdit(doc, 1);
    // The deletes and pastes below are edits too, so the count is taken now and set at the end to
    // exactly one step away. A positive kind performed at 12 leaves 11, a negative one 13.
    const int32_t changes = DocRecord(doc)->changeCount;
    UndoRecord r = *Rec(handle);
    const int32_t step = r.kind < 0 ? 1 : -1;
    // Gives null when the caller wants no reverse, so its result is tested before use.
    auto reverseOf = [&](int16_t verb, void* reference) -> UndoHandle {
      return wantReverse != 0 ? PrepareStyledUndo(doc, verb, reference) : nullptr;
    };
    auto pasteBack = [&](StyledDoc text, bool selectPieces) {
      if (text == nullptr) return;
      // The offset is read before the paste, because the pieces are selected relative to where the
      // text went in.
      int32_t at = GetCaretOffset(doc);
      PasteStyledDocWithUndoFlag(doc, text, -1, 0, 0, 1);
      if (selectPieces) {
        RecordArray pieces = ShiftedCopyRanges(at, text, false);
        SelectPairs(doc, pieces);
        DisposeRecordArray(pieces);
      }
    };
    switch (r.kind) {
      case 1:
      case 2:
      case 4: {
        reverse = reverseOf(-1, handle);
        if (reverse != nullptr) Rec(reverse)->verb = int16_t(-r.kind);
        r = *Rec(handle);
        if (r.deletedChars != nullptr && r.deletedChars->count > 0) {
          if (r.selectionStart < r.selectionEnd) DeleteStyledRange(doc, r.selectionStart, r.selectionEnd, 0);
          SetCaretOffset(doc, r.rangeStart);
          // The range is emptied and then grows with each inserted unit, so at the end it covers
          // exactly the restored characters.
          Rec(handle)->rangeEnd = Rec(handle)->rangeStart;
          int32_t n = r.deletedChars->count;
          const bool backwards = r.verb == 2;
          // Puts back one unit at a time in text order, each at the caret that the last insertion
          // left behind. Backspaces are read from the end of the list, other deletes from its
          // start.
          for (int32_t k = 0; k < n;) {
            int32_t index = backwards ? n - 1 - k : k;
            const DeletedChar c = RecordsOf<DeletedChar>(Rec(handle)->deletedChars)[index];
            StyleInfo style;
            std::memcpy(static_cast<void*>(&style), &RecordsOf<StyleInfo>(Rec(handle)->savedStyles)[c.style],
                        sizeof(StyleInfo));
            // A unit is never longer than what remains in the list, so a short last group cannot
            // read past it.
            int32_t unit = std::min(std::max(1, style.unitLength + 1), n - k);
            std::vector<uint8_t> bytes;
            for (int32_t j = 0; j < unit; ++j) {
              int32_t at = backwards ? n - 1 - (k + j) : k + j;
              bytes.push_back(RecordsOf<DeletedChar>(Rec(handle)->deletedChars)[at].character);
            }
            if (backwards) std::reverse(bytes.begin(), bytes.end());
            FontInfo font = *StyleFont(doc, &style);
            // The saved style has to be set before the insertion, since the inserted bytes take
            // the insertion style.
            SetInsertionStyle(doc, &style, nullptr);
            (void)font;
            int32_t at = GetCaretOffset(doc);
            InsertStyledText(doc, bytes.data(), int32_t(bytes.size()), -1, kInsertData, 0, 0);
            // A restored byte 7 needs its subdocument again. A copy goes into the text, so the
            // record keeps its own and frees it later.
            if (bytes[0] == 7 && Rec(handle)->subDocuments != nullptr && Rec(handle)->subDocuments->count > 0) {
              SubDocHandle saved = RecordsOf<SubDocHandle>(Rec(handle)->subDocuments)[0];
              SubDocHandle copy = CopySubDocument(doc, doc, saved, DocRecord(doc)->currentSubDoc);
              int32_t bi = 0;
              TextBlock* block = FindTextBlock(doc, at, &bi, 0, 1);
              UnlockRecordArray(DocRecord(doc)->textBlocks);
              // The place in the block's list follows from how many bytes 7 come before this one
              // in the block: after two of them the copy goes in at index 2. The list's length is
              // the upper limit.
              int32_t kk = std::min(CountChar7(block, at - block->start), block->subDocuments->count);
              *static_cast<SubDocHandle*>(InsertRecords(block->subDocuments, kk, 1)) = copy;
              UnlockRecordArray(block->subDocuments);
            }
            Rec(handle)->rangeEnd += int32_t(bytes.size());
            ParagraphInfo saved;
            std::memcpy(static_cast<void*>(&saved), &RecordsOf<ParagraphInfo>(Rec(handle)->savedParagraphs)[c.paragraph],
                        sizeof(ParagraphInfo));
            ParagraphInfo* here = ParagraphInfoAt(doc, at);
            UnlockRecordArray(DocRecord(doc)->paragraphs);
            // The paragraph record is changed only where it differs from the saved one, and then
            // over the full bounds of the paragraph, not just for the inserted bytes.
            if (std::memcmp(here, &saved, size_t(kParagraphCompareLength)) != 0) {
              int32_t index = AddParagraphInfo(doc, nullptr, 9, &saved);
              int32_t ps = 0;
              int32_t pe = 0;
              GetParagraphBounds(doc, at, &ps, &pe);
              ReplaceRuns(doc, true, ps, pe, index);
              NormalizeStyledDocRuns(doc, 0, 1);
            }
            k += unit;
          }
          DispatchStyleRunHooks(doc, 0, 3, Rec(handle)->rangeStart, Rec(handle)->rangeEnd - Rec(handle)->rangeStart, 0);
          if (Rec(handle)->savedText != nullptr) {
            SetCaretOffset(doc, Rec(handle)->rangeStart);
            int32_t at = Rec(handle)->rangeStart;
            PasteStyledDocWithUndoFlag(doc, Rec(handle)->savedText, at, 0, 0, 1);
            SetStyledDocSelection(doc, at, at + DocRecord(Rec(handle)->savedText)->textLength, 0, 0);
          }
        } else {
          // Typed text goes first, so that the text it replaced can return to the same place: for
          // 20-21 one byte is deleted and the saved text is pasted at 20.
          if (r.rangeEnd > r.rangeStart) DeleteStyledRange(doc, r.rangeStart, r.rangeEnd, 0);
          SetCaretOffset(doc, r.rangeStart);
          if (r.savedText != nullptr) {
            PasteStyledDocWithUndoFlag(doc, r.savedText, r.rangeStart, 0, 0, 1);
            RecordArray pieces = ShiftedCopyRanges(r.rangeStart, r.savedText, false);
            SelectPairs(doc, pieces);
            DisposeRecordArray(pieces);
          }
        }
        break;
      }
      case 3: {
        int32_t at = r.selectionRanges != nullptr ? RecordsOf<int32_t>(r.selectionRanges)[0] : GetCaretOffset(doc);
        SetCaretOffset(doc, at);
        DocRecord(doc)->stateFlags |= kStatePreparingUndo;
        if (r.savedText != nullptr) PasteStyledDocWithUndoFlag(doc, r.savedText, at, 0, 0, 1);
        DocRecord(doc)->stateFlags &= ~kStatePreparingUndo;
        // Here the reverse is taken after the paste: it only stores the selection, which must be
        // the text that has just come back.
        SelectPairs(doc, Rec(handle)->selectionRanges);
        reverse = reverseOf(-3, nullptr);
        break;
      }
      case 5: {
        SelectPairs(doc, r.selectionRanges);
        // Has to come before the deletion, as it copies the selected text for the redo.
        reverse = reverseOf(-5, r.savedText);
        DeleteStyledText(doc, nullptr, 0);
        pasteBack(Rec(handle)->savedText, true);
        if (reverse != nullptr && Rec(reverse)->selectionRanges != nullptr) SelectPairs(doc, Rec(reverse)->selectionRanges);
        break;
      }
      case 6:
      case -6: {
        SelectPairs(doc, r.selectionRanges);
        reverse = reverseOf(int16_t(-r.kind), nullptr);
        r = *Rec(handle);
        StyledDocRecord* dr = DocRecord(doc);
        // The records now in the tables are about to be overwritten, so their dispose hooks run
        // first. The reverse already has its own copies of them.
        CallRecordDisposeHooks(doc, dr->globals, 4, dr->styles, dr->paragraphs);
        dr = DocRecord(doc);
        CopyRecordArray(r.styleRunsCopy, dr->styleRuns);
        CopyRecordArray(r.paragraphRunsCopy, dr->paragraphRuns);
        CopyRecordArray(r.stylesCopy, dr->styles);
        CopyRecordArray(r.paragraphsCopy, dr->paragraphs);
        CopyRecordArray(r.fontsCopy, dr->fonts);
        // The restored records are announced again, because the tables now hold copies next to
        // those the undo record still owns.
        for (int32_t i = 0; i < dr->styles->count; ++i) {
          StyleInfo* s = &StylesOf(doc)[i];
          s->hooks.create(doc, doc, 1, dr->styles, s);
        }
        for (int32_t i = 0; i < dr->paragraphs->count; ++i) {
          ParagraphInfo* p = &ParagraphsOf(doc)[i];
          p->hooks.create(doc, doc, 1, dr->paragraphs, p);
        }
        // The saved start is limited to the text length, so the range handed on never begins past
        // the end of the text.
        InvalidateLayoutFrom(doc, std::min(r.rangeStart, DocRecord(doc)->textLength), DocRecord(doc)->textLength);
        InvalidateDocPositions(doc);
        RefreshInsertionStyle(doc);
        break;
      }
      case 7:
      case 12:
      case 13: {
        // Selects the inserted text so that the reverse can copy it and the deletion removes just
        // that. The text that the insertion had replaced then goes back in and is selected.
        SelectPairs(doc, r.selectionRanges);
        int32_t count = r.rangeEnd - r.rangeStart;
        reverse = reverseOf(int16_t(-r.kind), &count);
        DeleteStyledText(doc, nullptr, 0);
        pasteBack(Rec(handle)->savedText, true);
        break;
      }
      case -7:
      case -12:
      case -13: {
        SelectPairs(doc, r.selectionRanges != nullptr ? r.selectionRanges : nullptr);
        if (r.selectionRanges == nullptr) SetCaretOffset(doc, r.rangeStart);
        int32_t count = r.savedText != nullptr ? DocRecord(r.savedText)->textLength : 0;
        reverse = reverseOf(int16_t(-r.kind), &count);
        pasteBack(Rec(handle)->savedText, false);
        break;
      }
      case -5: {
        SelectPairs(doc, r.selectionRanges);
        if (r.selectionRanges == nullptr) SetCaretOffset(doc, r.rangeStart);
        // The text to be pasted is passed as the source, so the new record notes where it will lie
        // and can remove it again.
        reverse = reverseOf(5, r.savedText);
        pasteBack(Rec(handle)->savedText, false);
        break;
      }
      case -3: {
        SelectPairs(doc, r.selectionRanges);
        DocRecord(doc)->stateFlags |= kStatePreparingUndo;
        // Copies the selected text before it is deleted, which lets this redo be undone in turn.
        reverse = reverseOf(3, nullptr);
        DocRecord(doc)->stateFlags &= ~kStatePreparingUndo;
        DeleteStyledText(doc, nullptr, 0);
        break;
      }
      case 8:
      case -8:
      case 11:
      case -11: {
        reverse = reverseOf(int16_t(-r.kind), nullptr);
        r = *Rec(handle);
        if ((r.kind == 11 || r.kind == -11) && r.savedInfo != nullptr) {
          StyledDocInfo info;
          std::memcpy(&info, r.savedInfo->records, sizeof(StyledDocInfo));
          SetStyledDocInfo(doc, &info, 1, 0);
        }
        if (r.savedArea != nullptr) CopyRecordArray(r.savedArea, DocRecord(doc)->pageArea);
        if (r.savedReferences != nullptr) {
          CopyRecordArray(r.savedReferences, DocRecord(doc)->storedList);
        } else if (DocRecord(doc)->storedList != nullptr) {
          // No list was saved, so the document had none; its present list is emptied instead of
          // removed.
          ResizeRecordArray(DocRecord(doc)->storedList, 0);
        }
        // The text bounds are derived from the page area and must be worked out again once that
        // has changed.
        GetRectShapeBounds(DocRecord(doc)->pageArea, &DocRecord(doc)->textBounds);
        DocRecord(doc)->device.clipCache.invalid |= 0x1;
        InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
        break;
      }
      case 9:
      case -9:
        reverse = reverseOf(int16_t(-r.kind), nullptr);
        if (Rec(handle)->savedArea != nullptr) CopyRecordArray(Rec(handle)->savedArea, DocRecord(doc)->visibleArea);
        // The visible area only marks its clip region (bit 0x2) as out of date. The page and
        // exclusion areas also affect where lines go, so their cases redo the layout of the whole
        // text.
        DocRecord(doc)->device.clipCache.invalid |= 0x2;
        break;
      case 10:
      case -10:
        reverse = reverseOf(int16_t(-r.kind), nullptr);
        r = *Rec(handle);
        if (r.savedArea != nullptr) CopyRecordArray(r.savedArea, DocRecord(doc)->exclusionArea);
        if (r.savedReferences != nullptr) CopyRecordArray(r.savedReferences, DocRecord(doc)->exclusionRefs);
        DocRecord(doc)->device.clipCache.invalid |= 0x4;
        InvalidateLayoutFrom(doc, 0, DocRecord(doc)->textLength);
        break;
      default:
        break;
    }
    DocRecord(doc)->hooks.undoNotice(doc, handle, 1);
    if (drawMode != 0)
      RedisplayStyledDoc(doc, nullptr, 0, DocRecord(doc)->textLength, DocRecord(doc)->currentSubDoc, nullptr, nullptr,
                         drawMode, 1);
    // Set last, after the edits and the redisplay, so that nothing they did to the count remains.
    DocRecord(doc)->changeCount = changes + step;
    frame.Pop();
  } catch (const CException_AC&) {
    frame.Pop();
    // The half-made reverse is freed, while handle stays with the caller.
    if (reverse != nullptr) DisposeStyledUndo(reverse);
    UnlockOwnerRecordArraysFully(memory, DocRecord(doc)->docId);
    return nullptr;
  }
  return reverse;
}

// Tells the hooks about the kept characters and records before freeing them. No document is
// passed, so globals is taken from the record.
void DisposeStyledUndo(UndoHandle handle) {
  if (handle == nullptr) return;
  UndoRecord* r = Rec(handle);
  if (r->deletedChars != nullptr && r->savedStyles != nullptr) {
    for (int32_t i = r->deletedChars->count - 1; i >= 0; --i) {
      const DeletedChar c = RecordsOf<DeletedChar>(r->deletedChars)[i];
      // An index outside the saved styles is skipped, as there is no style whose hook could be
      // called.
      if (c.style < 0 || c.style >= r->savedStyles->count) continue;
      StyleInfo* s = &RecordsOf<StyleInfo>(r->savedStyles)[c.style];
      s->hooks.runNotice1(nullptr, 12, s, 0, 0, &c.character, 1);
    }
    CallRecordDisposeHooks(nullptr, r->globals, 12, r->savedStyles, r->savedParagraphs);
  }
  // Comes after the hooks, which still need the saved styles and paragraphs that this frees.
  ClearContents(handle);
  DisposeRecordArray(handle);
}
