/*
 * Builds a small styled document in a private instance of the text engine and returns its keyed
 * data as a string. Text goes in first, then character styles and paragraph settings are laid over
 * fixed character offsets, and the whole is written to a memory stream. The offsets depend on the
 * literal text, so an edit to the text must move them too.
 */
#include "fuzz/EngineSeeds.h"

#include <iterator>
#include <stdexcept>

#include "platform/core/Streams.h"
#include "textengine/EngineInternal.h"
#include "textengine/KeyedData.h"

std::string StyledEngineDocument() {
  RecordMemoryGlobals memory;
  InitRecordMemory(&memory, 0);
  StyledTextGlobals globals;
  InitStyledTextGlobals(&globals, &memory);
  StyledDoc doc = NewStyledDoc(&globals);
  const std::string text = "Bold italic\tunder super small hidden\rA bordered, bulleted paragraph\rrule\rplain end";
  InsertStyledText(doc, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), 0, kInsertData, 0, 0);
  struct Run {
    int32_t start, end;
    int attribute;
    int16_t value;
  };
  // Offsets are half-open: 5 to 11 is "italic", the tab is at 11, and 68 to 72 is the word "rule".
  for (Run r : {Run{0, 4, kAttrBold, 1}, Run{5, 11, kAttrItalic, 1}, Run{12, 17, kAttrUnderline, 1},
                Run{18, 23, kAttrSuperscript, 3}, Run{24, 29, kAttrSmallCaps, 1}, Run{30, 36, kAttrHidden, 1},
                Run{68, 72, kAttrRule, 2}}) {
    StyleInfo style;
    FillStyleInfo(&style, 0);
    style.attributes[r.attribute] = r.value;
    StyleMask mask;
    FillStyleInfo(&mask, 0);
    // Only the run's own attribute is marked in the mask.
    mask.attributes[r.attribute] = -1;
    int32_t pair[2] = {r.start, r.end};
    SetStyleInfoOverRange(doc, pair, &style, &mask, 0);
  }
  ParagraphInfo paragraph;
  FillParagraphInfo(&paragraph, 0);
  ParagraphMask mask;
  FillParagraphInfo(&mask, 0);
  paragraph.paragraphFlags = 0x0010;  // bulleted
  mask.paragraphFlags = 0xFFFF;
  paragraph.tableWords1[1] = 0x01010101;  // a thin line on every side
  mask.tableWords1[1] = -1;
  paragraph.leftIndent = 20;
  mask.leftIndent = -1;
  // Inside the second paragraph, which spans 37 to 67.
  int32_t pair[2] = {38, 50};
  SetParagraphInfoOverRange(doc, pair, &paragraph, &mask, 0);
  const int16_t keys[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 19, 23, 26, 296, 297};
  CMemoryStream_AC stream;
  int32_t position = 0;
  const int16_t result = WriteStyledDoc(doc, &position, keys, int16_t(std::size(keys)), WriteFileIOProc, &stream, 0);
  DisposeStyledDoc(doc);
  DisposeStyledTextMachine(&globals);
  DisposeRecordMemory(&memory);
  // Thrown only after the document, engine and memory are disposed of, in that order.
  if (result != 0) throw std::runtime_error("the styled document could not be written");
  return stream.BytesAsString();
}
