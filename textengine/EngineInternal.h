// Helpers shared by the engine's own source files.
#pragma once

#include <vector>

#include "textengine/StyledText.h"

// The default caret, idle, drawing, erasing, page and scrolling slots of the hook tables.
void InstallDrawingDocumentHooks(DocumentHooks* hooks);
void InstallDrawingParagraphHooks(ParagraphHooks* hooks);
// The byte size of one level of the prepare-port hook's saved state.
uint16_t SavedPortStateSize();

inline StyledTextGlobals* DocGlobals(StyledDoc doc) { return DocRecord(doc)->globals; }
inline RecordMemoryGlobals* DocMemory(StyledDoc doc) { return doc->memory; }
inline TextBlock* BlocksOf(RecordArray blocks) { return RecordsOf<TextBlock>(blocks); }
inline RunRecord* RunsOf(RecordArray runs) { return RecordsOf<RunRecord>(runs); }
inline StyleInfo* StylesOf(StyledDoc doc) { return RecordsOf<StyleInfo>(DocRecord(doc)->styles); }
inline ParagraphInfo* ParagraphsOf(StyledDoc doc) {
  return RecordsOf<ParagraphInfo>(DocRecord(doc)->paragraphs);
}
inline FontInfo* FontsOf(StyledDoc doc) { return RecordsOf<FontInfo>(DocRecord(doc)->fonts); }

// The font record of a style (font index -1 and out-of-range indices give font 0).
FontInfo* StyleFont(StyledDoc doc, const StyleInfo* style);
// A new empty marker list: the sentinel at (2, 2).
RecordArray NewMarkerList(RecordMemoryGlobals* memory);
// A new run array of two runs: record 0 at 0 and the sentinel at 2.
RecordArray NewRunArray(RecordMemoryGlobals* memory);
// Makes the document's text blocks consistent with their characters after outside data was read:
// contiguous from 0, each block's end its start plus its characters; gives false when the stored
// starts and ends did not agree with the characters.
bool RepairTextBlocks(StyledDoc doc);
// Exchanges the text state of the document with that of a sub-document record.
void SwapRunStateRecord(StyledDoc doc, SubDocument* record);
// Rectangle n of one of the document's shapes (0: the bounds), moved by minus the drawing scroll
// offset when scrolled and mapped through the document's scale when scaled.
void GetDocShapeRect(StyledDoc doc, RectShape shape, int16_t n, int16_t scrolled, int16_t scaled,
                     LongRect* destination);
// Stored line records that do not describe their block's characters (offsets out of order or
// past the block, no terminator) are dropped and the block is laid out again from its first line.
// Gives false when any block's lines were dropped.
bool CheckStoredLines(StyledDoc doc);

// The pieces of the style (or paragraph) runs over [start, end): start, end and record index (an
// empty range gives the run holding it).
struct RunPiece {
  int32_t start;
  int32_t end;
  int32_t index;
};
std::vector<RunPiece> RunPiecesIn(StyledDoc doc, bool paragraphs, int32_t start, int32_t end);
// Whether the character at offset is hidden text that the document hides.
bool IsHiddenAt(StyledDoc doc, int32_t offset);
