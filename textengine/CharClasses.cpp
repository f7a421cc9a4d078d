// Character information words and the line-break rules of Japanese, Chinese and Korean text.
#include <algorithm>
#include <cstring>

#include "textengine/EngineInternal.h"

namespace {

// Answers questions about single characters as a word of bits, and places line segments for
// right-to-left text. CharInfoAt finds the text block and style at an offset and asks the style's
// charInfo hook. DefaultCharInfoHook builds the word from the character's unit, byte value or
// script type, may pass it through the document's lineBreakRules hook, and returns just the wanted
// bits. DefaultLineBreakRulesHook adds bits from the tables below, which mix one-byte values with
// two-byte codes and end in 0. The segment functions rely on a line's first and last flags to know
// where to stop.
const uint16_t kJapaneseNoStart[] = {
    0x21, 0x25, 0x29, 0x2C, 0x2E, 0x3F, 0x5D, 0x7D, 0xC1, 0xA2, 0xA3, 0xDB, 0xB4, 0xA4, 0xA9, 0xBB,
    0xC7, 0xC2, 0xA8, 0xE1, 0xA1, 0xA7, 0x8141, 0x8142, 0x8143, 0x8144, 0x8145, 0x8146, 0x8147,
    0x8148, 0x8149, 0x814A, 0x814B, 0x8152, 0x8153, 0x8154, 0x8155, 0x8158, 0x815B, 0x8166, 0x8168,
    0x816A, 0x816C, 0x816E, 0x8170, 0x8172, 0x8174, 0x8176, 0x8178, 0x817A, 0x818B, 0x818C, 0x818D,
    0x818E, 0x8191, 0x8193, 0x81F1, 0x829F, 0x82A1, 0x82A3, 0x82A5, 0x82A7, 0x82C1, 0x82E1, 0x82E3,
    0x82E5, 0x82EC, 0x8340, 0x8342, 0x8344, 0x8346, 0x8348, 0x8362, 0x8383, 0x8385, 0x8387, 0x838E,
    0x8395, 0x8396, 0};
const uint16_t kJapaneseNoEnd[] = {0x24, 0x28, 0x5B, 0x5C, 0x7B, 0xA2, 0x8165, 0x8167, 0x8169,
                                   0x816B, 0x816D, 0x816F, 0x8171, 0x8173, 0x8175, 0x8177, 0x8179,
                                   0x818F, 0x8190, 0x8192, 0};
const uint16_t kTradChineseNoStart[] = {
    0x21, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D, 0xA141, 0xA142, 0xA143, 0xA144, 0xA145,
    0xA146, 0xA147, 0xA148, 0xA149, 0xA14A, 0xA14B, 0xA14C, 0xA14D, 0xA14E, 0xA14F, 0xA150, 0xA151,
    0xA152, 0xA153, 0xA154, 0xA155, 0xA156, 0xA157, 0xA158, 0xA159, 0xA15A, 0xA15B, 0xA15C, 0xA15E,
    0xA160, 0xA162, 0xA164, 0xA166, 0xA168, 0xA16A, 0xA16C, 0xA16E, 0xA170, 0xA172, 0xA174, 0xA176,
    0xA178, 0xA17A, 0xA17C, 0xA17E, 0xA1A2, 0xA1A4, 0xA1A6, 0xA1A8, 0xA1AA, 0xA1AC, 0};
const uint16_t kTradChineseNoEnd[] = {0x28, 0x5B, 0x7B, 0xA15D, 0xA15F, 0xA161, 0xA163, 0xA165,
                                      0xA167, 0xA169, 0xA16B, 0xA16D, 0xA16F, 0xA171, 0xA173,
                                      0xA175, 0xA177, 0xA179, 0xA17B, 0xA17D, 0xA1A1, 0xA1A3,
                                      0xA1A5, 0xA1A7, 0xA1A9, 0xA1AB, 0};
const uint16_t kKoreanNoStart[] = {
    0x21, 0x25, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D, 0xA1A2, 0xA1AF, 0xA1B1, 0xA1B3,
    0xA1B5, 0xA1B7, 0xA1B9, 0xA1BB, 0xA1BD, 0xA1C6, 0xA1C7, 0xA1C8, 0xA1C9, 0xA1CB, 0xA3A1, 0xA3A5,
    0xA3A9, 0xA3AC, 0xA3AE, 0xA3BA, 0xA3BB, 0xA3BF, 0xA3DC, 0xA3DD, 0xA3FD, 0};
const uint16_t kKoreanNoEnd[] = {0x28, 0x5B, 0x5C, 0x7B, 0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6,
                                 0xA1B8, 0xA1BA, 0xA1BC, 0xA3A4, 0xA3A8, 0xA3DB, 0xA3DC, 0xA3FB, 0};
const uint16_t kSimpChineseNoStart[] = {
    0x21, 0x29, 0x2C, 0x2E, 0x3A, 0x3B, 0x3F, 0x5D, 0x7D, 0xA1A2, 0xA1A3, 0xA1A4, 0xA1A5, 0xA1A6,
    0xA1A7, 0xA1A8, 0xA1A9, 0xA1AA, 0xA1AB, 0xA1AC, 0xA1AD, 0xA1AF, 0xA1B1, 0xA1B3, 0xA1B5, 0xA1B7,
    0xA1B9, 0xA1BB, 0xA1BD, 0xA1BF, 0xA1C3, 0xA3A1, 0xA3A2, 0xA3A7, 0xA3A9, 0xA3AC, 0xA3AE, 0xA3BA,
    0xA3BB, 0xA3BF, 0xA3DD, 0xA3E0, 0xA3FC, 0xA3FD, 0};
const uint16_t kSimpChineseNoEnd[] = {0x28, 0x5B, 0x7B, 0xA1AE, 0xA1B0, 0xA1B2, 0xA1B4, 0xA1B6,
                                      0xA1B8, 0xA1BA, 0xA1BC, 0xA1BE, 0xA3A8, 0xA3AE, 0xA3B0,
                                      0xA3B1, 0xA3B2, 0xA3B3, 0xA3B4, 0xA3B5, 0xA3B6, 0xA3B7,
                                      0xA3B8, 0xA3B9, 0xA3DB, 0xA3FB, 0};

// A value of 0 gives false for these tables, because the loop stops at the closing 0 before
// comparing it. The search goes entry by entry, so the order within a table does not matter.
bool InTable(const uint16_t* table, uint16_t value) {
  for (; *table != 0; ++table)
    if (*table == value) return true;
  return false;
}

// Class bits from a character type word.
uint32_t ClassBits(int16_t t) {
  // Worked case: 0x4100 has type 0 and class 0x100, so it gets 0x80000000, 0x40000 and 0x100000,
  // together 0x80140000.
  uint32_t bits = 0;
  int cls = t & 0x0F00;
  int type = t & 0x000F;
  if (cls == 0x200) bits |= 0x400000;
  if (type == 0) {
    if (cls == 0) bits |= 0x40000000;
    // These are bit tests, not comparisons, so a class such as 0x300 or 0x500 passes as well as
    // 0x100 and 0x400.
    if ((cls & 0x100) != 0 || (cls & 0x400) != 0) bits |= 0x80000000;
  }
  if (cls == 0x100) bits |= 0x40000;
  if ((t & 0x4000) != 0) bits |= 0x100000;
  return bits;
}

int16_t FontScriptCode(const FontInfo* font) { return int16_t(font->script & 0x0FFF); }

// The script of the style run that starts at an offset, or -1 when no run starts there.
int32_t ScriptOfRunAt(StyledDoc doc, int32_t offset) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t i = 0;
  RunRecord* r = FindRun(d->styleRuns, offset, &i);
  // The run is copied before the array is unlocked, so nothing below depends on the pointer into
  // it.
  RunRecord run = *r;
  UnlockRecordArray(d->styleRuns);
  // FindRun gives the run that covers the offset, so its start has to be compared to tell a run
  // boundary from the middle of a run. The end of the text counts as no run.
  if (run.start != offset || offset >= d->textLength) return -1;
  const StyleInfo& s = StylesOf(doc)[run.index < d->styles->count ? run.index : 0];
  return FontScriptCode(StyleFont(doc, &s));
}

// ScriptOfRunAt for the offset after the walker's character: the walker already knows whether a
// run starts there.
int32_t NextRunScript(StyledDoc doc, const StyleWalker* walker, int32_t next) {
  // The short cut holds only while the walker stands on the character just before next; for
  // another position its nextStyleRun says nothing about next, and the run list is searched
  // instead.
  if (walker != nullptr && walker->offset == next - 1 && walker->nextStyleRun != nullptr &&
      walker->nextStyleRun->start != next)
    return -1;
  return ScriptOfRunAt(doc, next);
}

}  // namespace

// Adds 0x20000 for a character in the script's first table and 0x10000 for one in the second, and
// clears nothing. Both can be set: 0xA2 is in both Japanese tables. A null font or a script
// without tables returns the bits as they came.
uint32_t DefaultLineBreakRulesHook(StyledDoc, const uint8_t* ch, int16_t byteCount,
                                   const StyleInfo*, const FontInfo* font, uint32_t bits) {
  // The second byte is read only for a count of 2. Bytes 0x81 0x41 give 0x8141, the form in which
  // the tables hold two-byte codes.
  uint16_t value = byteCount == 2 ? uint16_t(ch[0] * 256 + ch[1]) : ch[0];
  const uint16_t* noStart = nullptr;
  const uint16_t* noEnd = nullptr;
  switch (font != nullptr ? FontScriptCode(font) : 0) {
    case 1: noStart = kJapaneseNoStart; noEnd = kJapaneseNoEnd; break;
    case 2: noStart = kTradChineseNoStart; noEnd = kTradChineseNoEnd; break;
    case 3: noStart = kKoreanNoStart; noEnd = kKoreanNoEnd; break;
    case 25: noStart = kSimpChineseNoStart; noEnd = kSimpChineseNoEnd; break;
    default: return bits;
  }
  if (InTable(noStart, value)) bits |= 0x20000;
  if (InTable(noEnd, value)) bits |= 0x10000;
  return bits;
}

// Chooses one of three ways to build the word: by position in a unit, by byte value, or by the
// port's character type. Much of the work is skipped when the bits it would give are not wanted,
// so the word before the final mask is not a full description of the character.
uint32_t DefaultCharInfoHook(StyledDoc doc, StyleWalker* walker, const uint8_t* text,
                             int32_t textOffset, int32_t, int32_t length, int32_t index,
                             uint32_t wanted) {
  StyledDocRecord* d = DocRecord(doc);
  StyledTextGlobals* g = d->globals;
  const StyleInfo* style = walker->style;
  const FontInfo* font = walker->font;
  if ((d->attributes & kAttrHideHidden) != 0 && style->attributes[kAttrHidden] != 0) return 0;
  int16_t script = FontScriptCode(font);
  // In script 0 a character outside a unit has neither of the byte-position bits 0x0800 and
  // 0x1000, so a question about these alone ends here.
  if ((wanted & ~0x1800u) == 0 && script == 0) return 0;
  uint8_t c = text[index];
  uint16_t pe = SpecialCharCode(g, kCharParagraphEnd);
  uint16_t lb = SpecialCharCode(g, kCharLineBreak);
  uint16_t tab = SpecialCharCode(g, kCharTab);
  uint16_t soft = SpecialCharCode(g, kCharSoftHyphen);
  // A code of 0 means that it was not looked up, which is why later tests check for 0 before
  // comparing.
  uint16_t decimal = (wanted & 0x80000) != 0 ? SpecialStringChar(g, kStrDecimalPoint) : 0;
  uint16_t hyphen = (wanted & 0x02) != 0 ? SpecialStringChar(g, kStrHyphen) : 0;
  uint32_t word = 0;
  bool twoByteSecond = false;
  uint32_t value = c;
  int32_t k = style->unitLength;
  bool units = (style->styleFlags & (kStyleZeroWidth1 | kStyleZeroWidth2)) != 0 || k > 0;
  if (units) {
    // A unit is k + 1 bytes counted from the start of the style run. With k = 3, run positions 0
    // to 3 give first, middle, middle, last, and position 4 starts the next unit. The walker's
    // offset is used, not index, so the walker has to stand in the right place. With k = 0 each
    // character counts as a first byte.
    int32_t p = k > 0 ? (walker->offset - walker->styleRun->start) % (k + 1) : 0;
    if (p == 0) {
      word = 0x2000806;
    } else if (p == k) {
      word = 0x2001036;
    } else {
      word = 0x2002000;
    }
  } else if (script == 0 || (wanted & ~0x700u) == 0 || c < 32) {
    // Must agree with the long way below, where characters up to 32 get 0x01 and character 7 loses
    // it again.
    if (wanted == 0x1) return (c <= 32 && c != 7) ? 1 : 0;
    if ((wanted & ~0x3800u) == 0) return 0;
    if (c == 32) {
      word = 0x01;
    } else if (c < 32) {
      word = 0x41;
      // The special codes are compared only when one of their bits is wanted. A control character
      // that matches none of them ends with 0xC0, without the 0x01 that the others carry.
      if ((wanted & 0xC780) != 0) {
        if (c == pe) word = 0x141;
        else if (c == lb) word = 0x241;
        else if (c == tab) word = 0x441;
        else if (c == SpecialCharCode(g, kCharContainerBreak)) word = 0x4041;
        else if (c == SpecialCharCode(g, kCharPageBreak)) word = 0x8041;
        else word = 0xC0;
      }
    }
    if (c <= 32) {
      word |= c == soft ? 0x39 : 0x06;
    } else if (c == SpecialCharCode(g, kCharForwardDelete)) {
      word = 0x80;
    } else {
      // A negative textOffset means the position in the document is unknown, so no look at the
      // next style run is possible. The same -1 as a script means no change of script was found.
      int32_t next = textOffset >= 0 ? textOffset + index + 1 : -1;
      int32_t nextScript = next >= 0 && index + 1 < length ? NextRunScript(doc, walker, next) : -1;
      bool isDecimal = decimal != 0 && c == decimal;
      bool isHyphen = hyphen != 0 && c == hyphen;
      if (nextScript >= 0 && nextScript != script) {
        // The hyphen and decimal characters escape this test only if they were looked up above.
        // The apostrophe 0x27 escapes it too and goes on to get 0x30, the same as a letter.
        word = 0x36;
      } else if ((c < 0x30 && !isHyphen && !isDecimal && c != 0x27) ||
                 c == SpecialStringChar(g, kStrLeftDoubleQuote) ||
                 c == SpecialStringChar(g, kStrRightDoubleQuote)) {
        word = 0x14;
      } else if ((wanted & 0x36) != 0) {
        // A hyphen of 0x2D collects 0x10, 0x02 and 0x20, so 0x32; the letter 0x41 gets 0x30; a
        // colon, 0x3A, gets 0x14.
        word = 0x10;
        if (isHyphen) word |= 0x02;
        if (isDecimal || (c >= 0x3A && c <= 0x40)) {
          word |= 0x04;
        } else {
          word |= 0x20;
        }
      }
    }
    // The mask is the exact set of bits ClassBits can give, so the port is asked for a character
    // type only when the answer can matter.
    if ((wanted & 0xC0540000) != 0) {
      CStyledTextPort* port = g->measuringPort;
      word |= ClassBits(port->CharacterType(text, length, index, script));
    }
  } else {
    CStyledTextPort* port = g->measuringPort;
    int16_t t = port->CharacterType(text, length, index, script);
    int16_t b = port->CharacterByteType(text, length, index, script);
    if ((t & 0xF0F) == 0x300) {
      word = 0x01;
    } else if ((wanted & 0x26) != 0) {
      int32_t nextIndex = index + 1;
      // On the first byte of a pair the next character starts two bytes on, not one. Type 15 is
      // then treated as 2 on both sides, so that the two compare as equal.
      if ((t & 0x8000) != 0 && b < 0) ++nextIndex;
      int ownType = t & 0xF;
      if (ownType == 15) ownType = 2;
      // At the end of the text the character is compared with itself, so the end alone does not
      // count as a change of type.
      int n = nextIndex < length ? (port->CharacterType(text, length, nextIndex, script) & 0xF)
                                 : ownType;
      if (n == 15) n = 2;
      switch (ownType) {
        case 2: case 3: case 4: case 12: case 13: case 14:
          word = 0x02 | ((n & 1) != 0 ? 0x10 : 0);
          break;
        case 0:
          word = (t & 0x0F00) == 0 ? 0x34 : 0;
          break;
        default:
          word = 0x30;
          break;
      }
      // Type 2 followed by type 3 first gets 0x12 and, with 0x04 wanted, becomes 0x36; type 2
      // followed by type 2 stays at 0x02.
      if ((wanted & 0x04) != 0 && n != ownType) word |= 0x34;
    }
    if ((t & 0x8000) != 0) {
      if (b < 0) {
        word |= 0x0800;
        // From here value is the whole code, so that the decimal and quote tests below can match
        // two-byte characters.
        if (index + 1 < length) value = uint32_t(c) * 256 + text[index + 1];
      } else {
        word |= 0x1000;
        twoByteSecond = true;
      }
    }
    if ((wanted & 0x06) != 0) {
      int32_t next = textOffset >= 0 ? textOffset + index + 1 : -1;
      int32_t nextScript = next >= 0 && index + 1 < length ? NextRunScript(doc, walker, next) : -1;
      if ((t & 0xF0F) == 0x300 || (nextScript >= 0 && nextScript != script)) word |= 0x36;
    }
    // The mask also holds 0x200000, because that bit is later decided by the absence of class
    // bits, which must therefore be known.
    if ((wanted & 0xC0740000) != 0) word |= ClassBits(t);
    word |= 0x01000000;
  }
  // The second byte of a pair may happen to equal a quote or decimal code, so it is kept out of
  // these comparisons.
  if (!twoByteSecond) {
    if (decimal != 0 && value == decimal) word |= 0x80000;
    if ((wanted & 0x3C000000) != 0) {
      // The bits combine: 0x08000000 marks the three single quotes, 0x04000000 the two without a
      // side, 0x10000000 the left ones and 0x20000000 the right ones.
      if (value == SpecialStringChar(g, kStrSingleQuote)) word |= 0x0C000000;
      else if (value == SpecialStringChar(g, kStrDoubleQuote)) word |= 0x04000000;
      else if (value == SpecialStringChar(g, kStrLeftSingleQuote)) word |= 0x18000000;
      else if (value == SpecialStringChar(g, kStrRightSingleQuote)) word |= 0x28000000;
      else if (value == SpecialStringChar(g, kStrLeftDoubleQuote)) word |= 0x10000000;
      else if (value == SpecialStringChar(g, kStrRightDoubleQuote)) word |= 0x20000000;
    }
  }
  // This is the bit for what is left over: it is set when no quote bit and none of 0x40000000,
  // 0x400000, 0x100000 and 0x40000 was found. 0x80000000 does not prevent it.
  if ((wanted & 0x200000) != 0 && (word & 0x7C540000) == 0) word |= 0x200000;
  if (c == 7) word &= ~0x01u;
  // Units and second bytes skip the line-break rules, so a two-byte character is judged once, on
  // its first byte. A first byte with nothing after it is passed with a count of 1.
  if ((wanted & 0x30006) != 0 && (word & 0x2003000) == 0) {
    int16_t count = (word & 0x0800) != 0 && index + 1 < length ? 2 : int16_t(k + 1);
    if (count > 2 || count < 1) count = 1;
    word = d->hooks.lineBreakRules(doc, text + index, count, style, font, word);
  }
  return word & wanted;
}

uint32_t CharInfoAt(StyledDoc doc, int32_t offset, uint32_t wanted) {
  int32_t length = DocRecord(doc)->textLength;
  if (offset < 0 || offset >= length) return 0;
  TextBlock* block = FindTextBlock(doc, offset, nullptr, 0, 1);
  // The block is copied before its array is unlocked, and the rest works on the copy.
  TextBlock b = *block;
  UnlockRecordArray(DocRecord(doc)->textBlocks);
  if (b.chars == nullptr) return 0;
  StyleWalkScope scope(doc, offset, false);
  StyleWalker& w = scope.Walker();
  // The hook sees one block, with the index counted from its start. For a block from 1000 to 1500,
  // offset 1200 becomes index 200 of 500, and a look at the next character stops at 1500.
  return w.style->hooks.charInfo(doc, &w, b.chars->records, b.start, 0, b.end - b.start,
                                 offset - b.start, wanted);
}

int32_t GetParagraphDirection(StyledDoc, const ParagraphInfo* paragraph) {
  // Only the sign of the paragraph's own setting counts; 0 or no paragraph leaves the choice to
  // the system.
  if (paragraph != nullptr && paragraph->reserved1 != 0) return paragraph->reserved1 < 0 ? -1 : 1;
  return GetSystemTextDirection();
}

bool RecomputeDirectionFlags(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t system = GetSystemTextDirection();
  if (system == d->textDirection) return false;
  d->textDirection = system;
  // What was worked out under the old direction no longer holds, so each block is marked, the
  // selections are made stale and the caret anchor is cleared. The true result tells the caller
  // that this happened.
  for (int32_t i = 0; i < d->textBlocks->count; ++i) BlocksOf(d->textBlocks)[i].flags |= kBlockExtent;
  MarkSelectionsStale(doc);
  std::memset(d->caretAnchor, 0, sizeof(d->caretAnchor));
  return true;
}

// The count includes the starting segment, so it is at least 1. The line flags are tested before
// each step, which keeps the pointer inside the line even without a limit; a limit of 0 means
// none.
int32_t CountSameDirectionRun(const LineRecord* segment, int32_t limit, int16_t backwards) {
  if (limit == 0) limit = 0x7FFFFFF0;
  uint16_t dir = segment->flags & kLineRightToLeft;
  int32_t count = 1;
  const LineRecord* s = segment;
  while (count < limit) {
    if (backwards != 0) {
      if ((s->flags & kLineFirst) != 0) break;
      --s;
    } else {
      if ((s->flags & kLineLast) != 0) break;
      ++s;
    }
    if ((s->flags & kLineRightToLeft) != dir) break;
    ++count;
  }
  return count;
}

// Gives the outer edges, not a width. Only the first and last segments are read, in either order,
// so those between must lie inside them; count must be at least 1.
void SegmentRunWidth(int32_t count, const LineRecord* first, int32_t* left, int32_t* right) {
  const LineRecord* last = first + (count - 1);
  *left = std::min(first->box.left, last->box.left);
  *right = std::max(first->box.right, last->box.right);
}

// Goes back to the start of the run and then counts forward, so each segment of a run gets the
// same shift. In bounds 0 to 500, a run from 100 to 200 gets 0 + 500 - 200 - 100 = 200 and lands
// at 300 to 400.
int32_t RightToLeftRunOffset(const LongRect* lineBounds, const LineRecord* segment) {
  int32_t back = CountSameDirectionRun(segment, 0, 1);
  const LineRecord* first = segment - (back - 1);
  int32_t count = CountSameDirectionRun(first, 0, 0);
  int32_t left = 0, right = 0;
  SegmentRunWidth(count, first, &left, &right);
  return lineBounds->left + lineBounds->right - right - left;
}

void ReorderRightToLeftSegments(LineRecord* segments, int32_t count) {
  bool any = false;
  for (int32_t i = 0; i < count; ++i) any |= (segments[i].flags & kLineRightToLeft) != 0;
  if (!any) return;
  for (int32_t i = 0; i < count;) {
    int32_t run = std::min(CountSameDirectionRun(&segments[i], count - i, 0), count - i);
    if ((segments[i].flags & kLineRightToLeft) != 0 && run > 1) {
      int32_t x = segments[i].box.left;
      // The boxes are dealt out from the last segment to the first, while the records keep their
      // places. Segments at 10 to 40 and 40 to 90 become 60 to 90 and 10 to 60.
      for (int32_t k = i + run - 1; k >= i; --k) {
        int32_t w = segments[k].box.right - segments[k].box.left;
        segments[k].box.left = x;
        segments[k].box.right = x + w;
        x += w;
      }
    }
    i += run;
  }
}

void OffsetDirectionRuns(const LongRect* lineBounds, LineRecord* segments, int32_t count) {
  for (int32_t i = 0; i < count;) {
    int32_t run = std::min(CountSameDirectionRun(&segments[i], count - i, 0), count - i);
    if ((segments[i].flags & kLineRightToLeft) != 0) {
      // Taken once before a box of the run moves, since it is worked out from those same boxes.
      int32_t shift = RightToLeftRunOffset(lineBounds, &segments[i]);
      for (int32_t k = i; k < i + run; ++k) OffsetLongRect(&segments[k].box, shift, 0);
    }
    i += run;
  }
}

void MirrorRectHorizontally(const LongRect* container, LongRect* rect) {
  // Both edges are computed before either is stored. In a container from 0 to 100, a rectangle
  // from 10 to 30 goes to 70 to 90 and keeps its width.
  int32_t left = container->left + container->right - rect->right;
  int32_t right = container->right - rect->left + container->left;
  rect->left = left;
  rect->right = right;
}
