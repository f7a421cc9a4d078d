// The 200-page document of the text engine's benchmarks: 500,000 characters of words, a
// paragraph end every 400 characters, a style change every 40 characters (plain, bold, italic
// and 18-point in turn) and every fourth paragraph centred. With --small: 5,000 characters.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "bench/support/BenchSupport.h"
#include "textengine/EngineInternal.h"

// Sized gets the full length first and the --small length second. The run and paragraph lengths
// below stay the same for both, so a small document is shorter but has the same density of styles.
inline int32_t BenchTextLength() { return quillon::bench::Sized(500000, 5000); }
constexpr int32_t kStyleRunLength = 40;
constexpr int32_t kParagraphLength = 400;

inline StyledDoc MakeBenchDocument(StyledTextGlobals* globals) {
  const int32_t kTextLength = BenchTextLength();
  StyledDoc d = NewStyledDoc(globals);
  std::string text;
  text.reserve(kTextLength);
  const char* words[] = {"sequence ", "primer ", "restriction ", "site ", "codon ", "reading frame "};
  // Breaks fall at the first word end at or past each multiple of 400. The six words add up to 53
  // characters, so the first return follows character 404, and the next is due at 800, not 804:
  // the overshoot doesn't build up.
  int32_t nextBreak = kParagraphLength;
  for (int i = 0; int32_t(text.size()) < kTextLength; ++i) {
    text += words[i % 6];
    if (int32_t(text.size()) >= nextBreak) {
      text += '\r';
      nextBreak += kParagraphLength;
    }
  }
  // The last word or return can run past the wanted length, and the block copy below needs exactly
  // kTextLength bytes.
  text.resize(kTextLength);
  StyledDocRecord* r = DocRecord(d);
  TextBlock& b = BlocksOf(r->textBlocks)[0];
  ResizeRecordArray(b.chars, kTextLength);
  std::memcpy(b.chars->records, text.data(), text.size());
  b.end = kTextLength;
  r->textLength = kTextLength;
  RunsOf(r->styleRuns)[1].start = kTextLength + 2;
  RunsOf(r->paragraphRuns)[1].start = kTextLength + 2;
  for (RecordArray list : r->markers)
    RecordsOf<MarkerRun>(list)[0].start = RecordsOf<MarkerRun>(list)[0].end = kTextLength + 2;
  MaintainTextBlocks(d);

  // Four styles taking turns: plain, bold, italic and 18-point.
  StyleInfo s;
  std::memcpy(static_cast<void*>(&s), &StylesOf(d)[0], sizeof(StyleInfo));
  int32_t styles[4] = {0, 0, 0, 0};
  // One record is edited from style to style, so each attribute is put back to 0 before the next
  // is set. Otherwise the italic style would be bold too.
  s.attributes[kAttrBold] = -1;
  styles[1] = AddStyleInfo(d, nullptr, 9, &s);
  s.attributes[kAttrBold] = 0;
  s.attributes[kAttrItalic] = -1;
  styles[2] = AddStyleInfo(d, nullptr, 9, &s);
  s.attributes[kAttrItalic] = 0;
  s.pointSize = 18 << 16;
  styles[3] = AddStyleInfo(d, nullptr, 9, &s);
  // The first 40 characters keep style 0. Then 40 to 80 is bold, 80 to 120 italic, 120 to 160 is
  // 18-point, and 160 to 200 plain again.
  for (int32_t start = kStyleRunLength, i = 1; start < kTextLength; start += kStyleRunLength, ++i)
    ReplaceRuns(d, false, start, std::min(start + kStyleRunLength, kTextLength), styles[i % 4]);
  ParagraphInfo p;
  std::memcpy(static_cast<void*>(&p), &ParagraphsOf(d)[0], sizeof(ParagraphInfo));
  p.alignment = 1;
  int32_t centred = AddParagraphInfo(d, nullptr, 9, &p);
  for (int32_t start = 0; start < kTextLength; start += 4 * kParagraphLength)
    ReplaceRuns(d, true, start, start + kParagraphLength, centred);
  NormalizeStyledDocRuns(d, 1, 1);
  return d;
}
