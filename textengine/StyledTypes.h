// Records of the styled-text engine: style, paragraph and font records and their runs, marker
// runs, text blocks and line records, selection records, sub-documents, positioned items, the
// drawing device, the document record and the engine globals, with the three hook tables.
//
// Style, paragraph and font records are compared, merged and masked as raw 16-bit words, so they
// are laid out without implicit padding (explicit pad words are always zero).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Types.h"
#include "textengine/Geometry.h"
#include "textengine/RecordMemory.h"

class CStyledTextPort;
struct StyledTextGlobals;
struct StyledDocRecord;
struct StyleInfo;
struct ParagraphInfo;
struct FontInfo;
struct TabStop;
struct TextBlock;
struct LineRecord;
struct SelectionRecord;
struct StyleWalker;
struct LineLayoutState;  // line layout
struct DrawRecord;       // drawing
struct MarkerRun;
struct DrawingDevice;

// A styled-text document: a record array holding the one document record.
using StyledDoc = RecordArray;
// A sub-document: a record array of `SubDocument` records and a current index.
using SubDocHandle = RecordArray;

// Moves stored data: verb 0 transfers length bytes between the buffer at data and the stored data
// at the position, 1 does the same with a byte record array at data (resized first when reading),
// 2 stores the end position at data, 3 moves to the position, 4 makes the position the end, 5
// stores the 16-bit file reference at data. Gives 0 or an engine error code.
using StyledIOProc = int16_t (*)(void* data, int16_t verb, int32_t* position, int32_t* length,
                                 void* reference);

// ---- hook tables ------------------------------------------------------------------------------

// Document hooks (32), by slot.
using LinePhaseHook = void (*)(StyledDoc, LineLayoutState*, int16_t phase);
using LineAdjustHook = void (*)(StyledDoc, LineLayoutState*, LineRecord* first, int32_t count,
                                LongRect* lineRect, ParagraphInfo* paragraph);
using LineFitHook = int16_t (*)(StyledDoc, LineLayoutState*);
// The number of characters (at most count) a line record starting at start may take.
using SegmentLengthHook = int32_t (*)(StyledDoc, LineLayoutState*, const uint8_t* text,
                                      LineRecord* record, int32_t start, int32_t count);
// Moves the break of an overflowing line back to an allowed place: *breakPosition comes in just
// after the first character that did not fit and goes out as the break; answers non-zero when the
// line was broken after a soft hyphen (its width goes to *hyphenWidth).
using LineEndHook = int16_t (*)(StyledDoc, TextBlock* block, StyleWalker* walker,
                                const uint8_t* text, int32_t lineStart, int32_t* breakPosition,
                                const int32_t* positions, const uint16_t* types,
                                int32_t* hyphenWidth, int16_t spansPresent);
using LoadBlockHook = void (*)(StyledDoc, TextBlock*);
using BlockSplitHook = int32_t (*)(StyledDoc, TextBlock*);
using PrepareCaretHook = int32_t (*)(StyledDoc, int16_t verb, SelectionRecord*);
using IdleHook = void (*)(StyledDoc, int16_t verb);
using PointToOffsetHook = int32_t (*)(StyledDoc, const LongPoint* point, int16_t flag,
                                      SelectionRecord*);
using FontHook = void (*)(StyledDoc, FontInfo*);
using DrawInvisiblesHook = void (*)(StyledDoc, TextBlock*, LineRecord*, DrawRecord*);
using AutoScrollHook = void (*)(StyledDoc, int16_t h, int16_t v, const LongPoint* point,
                                int16_t drawMode);
using ScrollNoticeHook = void (*)(StyledDoc, int32_t dh, int32_t dv, int16_t drawMode);
using ScrollRedrawHook = void (*)(StyledDoc, RectShape uncovered, const LongPoint* scroll,
                                  int16_t verb);
using DrawPageHook = void (*)(StyledDoc, RectShape pages, int16_t count, int16_t pageIndex,
                              const LongPoint* offset, int16_t drawMode, int16_t lastFlag);
using DrawNoticeHook = void (*)(StyledDoc, int16_t verb, DrawingDevice*, const LongRect* update,
                                int32_t extra);
using WaitHook = void (*)(StyledDoc, int16_t verb, int32_t done, int32_t total);
using UndoNoticeHook = void (*)(StyledDoc, void* undoRecord, int16_t verb);
using ParagraphBoundsHook = int16_t (*)(StyledDoc, int32_t* pair);
using EraseHook = void (*)(StyledDoc, int16_t rectNumber, const LongRect* rect,
                           const ScaleRecord* scale, const LongPoint* offset, int16_t drawMode,
                           void* extra);
// The characters that replace a typed character at offset with the character information: answers
// non-zero with up to three characters and their count when it substitutes.
using QuoteSubstituteHook = int16_t (*)(StyledDoc, int32_t offset, uint32_t info, uint8_t* chars,
                                        int16_t* count);
struct ChangeRecord;
using LayoutDoneHook = void (*)(StyledDoc, TextBlock*, ChangeRecord* change, int32_t first,
                                int32_t end, int16_t kind);
using TextShiftedHook = void (*)(StyledDoc, int32_t offset, int32_t distance);
using ClickNoticeHook = void (*)(StyledDoc, int16_t phase, int16_t flags, int32_t result,
                                SelectionRecord* start, SelectionRecord* end);
using PreparePortHook = void (*)(StyledDoc, int16_t verb);
using PageInsetsHook = void (*)(StyledDoc, int16_t container, LongRect* insets);
using LineBreakRulesHook = uint32_t (*)(StyledDoc, const uint8_t* ch, int16_t byteCount,
                                        const StyleInfo*, const FontInfo*, uint32_t bits);
// Told before count characters from offset leave the text (one call per block a deletion spans),
// while they can still be read: a host that must be able to put a deletion back keeps them.
using TextWillDeleteHook = void (*)(StyledDoc, int32_t offset, int32_t count);
using KeyBufferHook = int32_t (*)(StyledDoc, const uint8_t* chars, int16_t length);
using DrawSubDocumentHook = void (*)(StyledDoc, DrawRecord*, const LongRect* rect,
                                     const LongPoint* point, StyleWalker*);
using DrawNoticeCallbackHook = void (*)(StyledDoc, void* record, CStyledTextPort* port, int32_t,
                                        int32_t, int32_t, int32_t);

struct DocumentHooks {
  LinePhaseHook linePhase;              // 0
  LineAdjustHook lineAdjust;            // 1
  LineFitHook lineFit;                  // 2
  SegmentLengthHook segmentLength;      // 3
  LineEndHook lineEnd;                  // 4
  LoadBlockHook loadBlock;              // 5
  BlockSplitHook blockSplit;            // 6
  PrepareCaretHook prepareCaret;        // 7
  IdleHook idle;                        // 8
  PointToOffsetHook pointToOffset;      // 9
  FontHook font;                        // 10
  DrawInvisiblesHook drawInvisibles;    // 11
  AutoScrollHook autoScroll;            // 12
  ScrollNoticeHook scrollNotice;        // 13
  ScrollRedrawHook scrollRedraw;        // 14
  DrawPageHook drawPage;                // 15
  DrawNoticeHook drawNotice;            // 16
  WaitHook wait;                        // 17
  UndoNoticeHook undoNotice;            // 18
  ParagraphBoundsHook paragraphBounds;  // 19
  EraseHook erase;                      // 20
  QuoteSubstituteHook quoteSubstitute;  // 21
  LayoutDoneHook layoutDone;            // 22
  TextShiftedHook textShifted;          // 23
  ClickNoticeHook clickNotice;          // 24
  PreparePortHook preparePort;          // 25
  PageInsetsHook pageInsets;            // 26
  LineBreakRulesHook lineBreakRules;    // 27
  TextWillDeleteHook textWillDelete;    // 28
  KeyBufferHook keyBuffer;              // 29
  DrawSubDocumentHook drawSubDocument;  // 30
  DrawNoticeCallbackHook drawNoticeCallback;  // 31
};
static_assert(sizeof(DocumentHooks) == 32 * sizeof(void*));

// Style hooks (17), by slot.
using FontInfoHook = int32_t (*)(StyledDoc, StyleInfo*, FontInfo*);
using StyleInstallHook = void (*)(StyledDoc, StyleInfo*, FontInfo*, StyleInfo* copyOut,
                                  int16_t overlay, int16_t secondPort);
using MeasureHook = void (*)(StyledDoc, StyleWalker*, const uint8_t* text, int32_t count,
                             int16_t justExtra, int32_t* positions, uint16_t* types,
                             int16_t directionFlags, int32_t textOffset, int16_t scaleMode,
                             int16_t directionHint);
using StyleZeroHook = int32_t (*)(StyledDoc, StyleInfo*);
using CharInfoHook = uint32_t (*)(StyledDoc, StyleWalker*, const uint8_t* text, int32_t textOffset,
                                  int32_t unused, int32_t length, int32_t index, uint32_t wanted);
using DrawTextHook = void (*)(StyledDoc, StyleWalker*, const uint8_t* text, int16_t offset,
                              int16_t count, DrawRecord*, int16_t drawMode);
using StyleCreateHook = void (*)(StyledDoc source, StyledDoc doc, int16_t verb, RecordArray styles,
                                 StyleInfo*);
using StyleDisposeHook = void (*)(StyledDoc, StyledTextGlobals*, int16_t verb, RecordArray styles,
                                  StyleInfo*);
using StyleChangeHook = void (*)(StyledDoc, const StyleInfo* old, const StyleInfo* changed,
                                 const StyleInfo* mask);
using StyleSaveHook = void (*)(StyledDoc, StyleInfo* copy);
using StyleRunNotice0Hook = void (*)(int32_t value, StyledDoc, int16_t verb, StyleInfo*,
                                     int32_t runStart, int32_t position, const uint8_t* chars,
                                     int32_t count);
using StyleRunNotice1Hook = void (*)(StyledDoc, int16_t verb, StyleInfo*, int32_t runStart,
                                     int32_t position, const uint8_t* chars, int32_t count);
using AdjustInsertionHook = int16_t (*)(StyledDoc, StyleInfo*, int32_t caretOffset);
// A click on a style that tracks clicks itself: (document, phase, the last range's start, the new
// record, the walker at the run, the run's characters, the line record, flags, value).
using SpecialClickHook = int32_t (*)(StyledDoc, int16_t phase, const SelectionRecord* start,
                                     const SelectionRecord* fresh, StyleWalker*, const uint8_t* chars,
                                     const LineRecord* line, int16_t flags, int32_t value);
using StyleRunNotice2Hook = void (*)(StyledDoc, StyleInfo*, const int32_t* pair,
                                     const uint8_t* chars, int32_t x, int32_t y, int32_t z);
// Characters to 16-bit characters: answers the number of 16-bit characters written to out.
using BytesToUTF16Hook = int32_t (*)(StyledDoc, StyleInfo*, const uint8_t* bytes, int32_t count,
                                     uint16_t* out);
// 16-bit characters (as held in memory, byte-order mark allowed) to bytes: answers the count.
using UTF16ToBytesHook = int32_t (*)(StyledDoc, StyleInfo*, const uint8_t* data, int32_t byteCount,
                                     uint8_t* out);

struct StyleHooks {
  FontInfoHook fontInfo;              // 0
  StyleInstallHook install;           // 1
  MeasureHook measure;                // 2
  StyleZeroHook zero3;                // 3
  CharInfoHook charInfo;              // 4
  DrawTextHook drawText;              // 5
  StyleCreateHook create;             // 6
  StyleDisposeHook dispose;           // 7
  StyleChangeHook change;             // 8
  StyleSaveHook beforeSave;           // 9
  StyleRunNotice0Hook runNotice0;     // 10
  StyleRunNotice1Hook runNotice1;     // 11
  AdjustInsertionHook adjustInsertion;  // 12
  SpecialClickHook specialClick;      // 13
  StyleRunNotice2Hook runNotice2;     // 14
  BytesToUTF16Hook bytesToUTF16;      // 15
  UTF16ToBytesHook utf16ToBytes;      // 16
};
static_assert(sizeof(StyleHooks) == 17 * sizeof(void*));

// Paragraph hooks (7), by slot.
using LineHook = int32_t (*)(StyledDoc, LineLayoutState*);
using ParagraphDrawHook = void (*)(StyledDoc, LineRecord*, DrawRecord*, int16_t verb);
// The x at which the text after a tab continues. text and positions start at the character after
// the tab (positions[k] is the x of character k relative to the same origin as x); count is the
// number of characters measured after it.
using TabHook = int32_t (*)(StyledDoc, StyleWalker*, int32_t x, int32_t offsetAfterTab,
                            int32_t lineLeft, int32_t rightLimit, const uint8_t* text,
                            int32_t count, const int32_t* positions, int16_t* tabInfo);
using DrawTabGapHook = void (*)(StyledDoc, const LongRect* gap, const TabStop*, StyleWalker*);
using ParagraphCreateHook = void (*)(StyledDoc source, StyledDoc doc, int16_t verb,
                                     RecordArray paragraphs, ParagraphInfo*);
using ParagraphDisposeHook = void (*)(StyledDoc, int16_t verb, RecordArray paragraphs,
                                      ParagraphInfo*);
using ParagraphChangeHook = void (*)(StyledDoc, const ParagraphInfo* old,
                                     const ParagraphInfo* changed);

struct ParagraphHooks {
  LineHook line;                    // 0
  ParagraphDrawHook draw;           // 1
  TabHook tab;                      // 2
  DrawTabGapHook drawTabGap;        // 3
  ParagraphCreateHook create;       // 4
  ParagraphDisposeHook dispose;     // 5
  ParagraphChangeHook change;       // 6
};
static_assert(sizeof(ParagraphHooks) == 7 * sizeof(void*));

// ---- style, paragraph and font records --------------------------------------------------------

// Attribute numbers of a style.
enum StyleAttribute : int {
  kAttrBold = 0, kAttrItalic = 1, kAttrUnderline = 2, kAttrOutline = 3, kAttrShadow = 4,
  kAttrCondense = 5, kAttrExtend = 6, kAttrDoubleUnderline = 7, kAttrWordUnderline = 8,
  kAttrDottedUnderline = 9, kAttrHidden = 10, kAttrStrike = 11, kAttrSuperscript = 12,
  kAttrSubscript = 13, kAttrAllCaps = 15, kAttrLowerCase = 16, kAttrSmallCaps = 17,
  kAttrOverline = 18, kAttrBoxed = 19, kAttrRelativeSize = 20, kAttrNamedStyle = 21,
  kAttrNestedSize = 23, kAttrBlink = 24, kAttrRule = 26, kAttrMarked = 27,
};

// Style flags.
enum : uint32_t {
  kStyleZeroWidth1 = 0x00000020,
  kStyleZeroWidth2 = 0x00000100,
  kStyleScript = 0x00000400,
  kStyleDoubleByte = 0x00001000,
  kStyleNoCaseChange = 0x00002000,
  kStyleRightToLeft = 0x00004000,
  kStyleNotStored = 0x00080000,
};
constexpr uint32_t kRecordNamedDefinition = 0x2;
constexpr uint32_t kRecordFlagsKept = 0xF000;

struct FontInfo {
  uint8_t name[64];        // length-prefixed, or a C string with flag 0x0001
  uint8_t name2[64];       // alternate name; a C string with flag 0x0040
  uint16_t flags;
  int16_t reserved1;
  int16_t family;
  int16_t altFamily;
  int16_t script;
  int16_t reserved2;
  uint32_t version;
  int32_t language;
  int32_t userWords[8];
  int32_t extraWord;
};
static_assert(sizeof(FontInfo) == 184);

struct StyleInfo {
  int16_t fontIndex;
  int16_t attributes[32];
  int16_t unitLength;
  int16_t reserved1;
  int16_t ascent;
  int16_t descent;
  int16_t leading;
  int16_t shiftUnit;
  int16_t reserved2[2];
  int16_t spare1;
  int16_t reserved3;
  uint16_t textColor[4];
  uint16_t backColor[4];
  int16_t pad0;
  uint32_t styleFlags;
  int32_t namedStyleId;
  int32_t reserved4;
  int32_t companion;
  uint32_t faceBits;
  int32_t spare2;
  Fixed reservedFixed;
  Fixed pointSize;
  int32_t sizeValue;
  int32_t slantOverhang;
  Fixed sizeValues[2];
  Fixed spaceExtra;
  Fixed charExtra;
  int32_t reservedWords[4];
  int32_t reserved5;
  int32_t userWords[8];
  int32_t referenceValue;
  StyleHooks hooks;
  uint32_t recordFlags;
  int32_t useCount;
};
static_assert(offsetof(StyleInfo, styleFlags) == 104 && offsetof(StyleInfo, hooks) % 8 == 0);
static_assert(sizeof(StyleInfo) == offsetof(StyleInfo, useCount) + 4);
constexpr int32_t kStyleCompareLength = int32_t(offsetof(StyleInfo, recordFlags));

struct TabStop {
  int32_t kind;  // 1 left, 2 centre, 4 decimal, other right
  int32_t position;
  int32_t leader;
  int32_t referenceValue;
};

struct ParagraphInfo {
  int16_t alignment;
  int16_t reserved1;
  uint16_t paragraphFlags;
  int16_t reserved4[4];
  uint16_t tabCount;
  TabStop tabs[32];
  int32_t columnCount;
  int32_t tableWord;
  int32_t tabSum;
  int32_t tableWords1[6];  // reserved, border word, reserved, default cell value, reserved, extra
  int32_t tableId;
  int32_t tableWords2[6];  // reserved, vertical inset, border colours left, top, right, bottom
  int32_t namedParagraphId;
  int32_t reserved2;
  int32_t defaultTabSpacing;
  int32_t leftIndent;
  int32_t rightIndent;
  int32_t firstIndent;
  Fixed lineSpacing;
  int32_t spacing[11];
  int32_t reserved3[2];
  uint8_t spare[8];
  int32_t userWords[6];
  int32_t referenceValue;
  int32_t pad0;
  ParagraphHooks hooks;
  uint32_t recordFlags;
  int32_t spare2;
  int32_t useCount;
  int32_t pad1;
};
static_assert(offsetof(ParagraphInfo, hooks) % 8 == 0);
static_assert(sizeof(ParagraphInfo) == offsetof(ParagraphInfo, pad1) + 4);
constexpr int32_t kParagraphCompareLength = int32_t(offsetof(ParagraphInfo, recordFlags));
// A table row has at most this many cells: a line record keeps its cell number in one byte, and
// every line of a row walks its cells, so a larger stored count is cut to it.
constexpr int32_t kMaxTableCells = 255;
constexpr uint16_t kParagraphNotStored = 0x0200;

// Masks are records of the same type used as bit patterns.
using StyleMask = StyleInfo;
using ParagraphMask = ParagraphInfo;
using FontMask = FontInfo;

#pragma pack(push, 2)
struct RunRecord {
  int32_t start;
  uint16_t index;
};
#pragma pack(pop)
static_assert(sizeof(RunRecord) == 6);

// ---- marker runs ------------------------------------------------------------------------------

using MarkerProc = int32_t (*)(StyledDoc, MarkerRun*, int16_t verb, int32_t zero, int32_t start,
                               const char* name);

struct MarkerRun {
  int32_t start;
  int32_t end;
  char name[64];           // a C string when shorter than 64 characters
  RecordArray longName;    // byte array holding a longer name with its zero
  MarkerProc proc;
  int16_t currentValue;
  int16_t stateValues[3];
  int32_t key;
  int32_t userValues[3];
};

// ---- text blocks and lines --------------------------------------------------------------------

// Block flags.
enum : uint16_t {
  kBlockRelayout = 0x0001,
  kBlockMoved = 0x0002,
  kBlockLinesValid = 0x0004,
  kBlockEstimatedCounts = 0x0008,
  kBlockJoinNext = 0x0010,
  kBlockHidden = 0x0020,
  kBlockFullLayout = 0x0080,
  kBlockBelowPages = 0x0100,
  kBlockContinues = 0x0400,
  kBlockExtent = 0x0800,
  kBlockForceLayout = 0x1000,
  kBlockExcluded = 0x2000,
  kBlockEstimated = 0x4000,
  kBlockNew = 0x4001,
};

// Line flags.
enum : uint16_t {
  kLineLast = 0x8000,
  kLineParagraphEnd = 0x4000,
  kLineBreakEnd = 0x2000,
  kLineRightToLeft = 0x1000,
  kLineValid = 0x0800,
  kLineFirst = 0x0400,
  kLineParagraphStart = 0x0200,
  kLineHyphen = 0x0100,
  kLineTab = 0x0080,
  kLineStretch = 0x0040,
  kLineZeroWidth = 0x0020,
  kLineSoftEnd = 0x0010,
  kLineContainerBreak = 0x0008,
  kLinePageBreak = 0x0004,
  kLineHiddenText = 0x0002,
  kLineContinues = 0x0001,
  kLineTerminator = 0xFFFF,
};

struct LineRecord {
  uint16_t offset;
  int16_t extraFlags;
  int16_t baseline;
  uint16_t flags;
  uint16_t rowFill;
  int16_t cell;
  uint32_t container;
  LongRect box;
};
static_assert(sizeof(LineRecord) == 32);

struct TextBlock {
  int32_t start;
  int32_t end;
  LongRect bounds;
  RecordArray chars;        // 1-byte characters; none while unloaded
  RecordArray lines;        // LineRecords, ending with the terminator
  uint16_t flags;
  uint16_t lineCount;
  uint16_t paragraphCount;
  uint8_t state;
  uint8_t pad0;
  uint32_t storedPosition;
  int32_t characterSet;
  int32_t linesBefore;
  int32_t paragraphsBefore;
  LineRecord lastRecord;
  RecordArray subDocuments;  // one SubDocHandle per character 7, in order
  int32_t spare;
  int32_t pad1;
};

// What a block layout changed, for the redisplay: flags (0x80 the one changed line ended a table
// cell), the first and last changed offsets, the sub-document laid out, the number of changed
// lines (-1: everything from the first offset on) and of their records.
struct ChangeRecord {
  int16_t flags;
  int32_t first;
  int32_t last;
  SubDocHandle subDocument;
  int16_t lineCount;
  int16_t recordCount;
};

// ---- selection --------------------------------------------------------------------------------

struct SelectionRecord {
  int32_t offset;
  int32_t pad0;
  SubDocHandle subDocument;
  int32_t unitStart;
  int32_t unitEnd;
  LongPoint point;
  uint16_t lineIndex;
  uint16_t state;
  int32_t lineStart;
  int32_t caretPosition;
  int32_t caretPosition2;
};
enum : uint16_t { kSelectionStale = 0x0001, kSelectionUnitExtended = 0x0010 };

// ---- character position cache ----------------------------------------------------------------

struct PositionCacheSlot {
  RecordArray positions;  // int32 per character plus one
  RecordArray types;      // uint16 per character
  int32_t blockStart;     // -1: empty
  int32_t blockEnd;
  int32_t document;
  int32_t uses;
};

// ---- sub-documents ----------------------------------------------------------------------------

struct SubDocument {
  int32_t textLength;
  int32_t pad0;
  RecordArray textBlocks;
  RecordArray styleRuns;
  RecordArray paragraphRuns;
  RecordArray markersA;
  RecordArray markersB;
  int32_t ownerId;
  int32_t insertionStyle;
  uint32_t attributeBits;
  int32_t pad1;
  SubDocHandle saved;
  PositionCacheSlot slot;
  SubDocHandle self;
  LongRect bounds;
  LongRect drawnBox;
  int32_t minimumWidth;
  int32_t stretchedWidth;
  int32_t gridSlack;
  int32_t anchorOffset;
  uint32_t flags;
  int16_t sixValues[6];  // descent, ascent, left, right, top and bottom insets
  int16_t offsets[2];
  int32_t laidOutWidth;
  int32_t placementFlags;
  int32_t threeWords[3];
  int32_t pad2;
  SubDocHandle parent;
  int16_t verticalShift;
  int16_t word1;
  int32_t value1;
  uint8_t bytes8[8];
  int16_t twoWords[2];
  int32_t value2;
  int32_t currentIndex;
  int32_t pad3;
};
constexpr uint32_t kTextStateAttributes = 0x0100400B;

// ---- positioned items -------------------------------------------------------------------------

struct PositionedItem;
using PositionedItemProc = void (*)(StyledDoc, PositionedItem*, const LongRect* exclusion,
                                    const LongPoint* offset, int16_t verb);
struct PositionedItem {
  char name[32];
  int32_t external;
  uint32_t flags;
  PositionedItemProc proc;
  uint32_t borderWord;
  uint32_t fillColor;
  LongRect outer;
  LongRect inner;
  RecordArray object;     // the embedded object drawn in the item; none for an item read back
  int32_t storedObject;   // the number stored with the item; a number only, never an address
  int32_t pad0;
};

// ---- drawing device ---------------------------------------------------------------------------

using RegionHandle = void*;

struct ClipCache {
  LongPoint origin;
  LongPoint scroll;
  LongRect visibleBounds;
  LongRect pageBounds;
  int32_t code;
  int32_t invalid;
};

struct DrawingDevice {
  CStyledTextPort* port;
  RGBColor background;
  uint16_t pad0;
  LongPoint origin;
  RegionHandle clipScratch;
  RegionHandle updateRegion;
  ClipCache clipCache;
  RegionHandle savedClip;
  CStyledTextPort* measuringPort;
  CStyledTextPort* rememberedPort;
  RecordArray savedStates;
  RectShape collectedHighlight;
  uint32_t resolution;
  int32_t directDrawGuard;
  ScaleRecord lastScale;
  int32_t measuringNesting;
};

// ---- document information and record ---------------------------------------------------------

struct StyledDocInfo {
  uint32_t flags;
  int32_t storedWord;
  uint8_t spare[8];
  int16_t words[4];  // the fourth is the page count
  int32_t extraPageHeight;
  int16_t orphanCount;
  int16_t widowCount;
  int32_t vRepeatGap;
  int32_t hRepeatGap;
  LongRect margins[3];
  // Settings kept and stored as they are, in their stored order.
  int32_t storedWord2;
  uint32_t deskColor;
  uint32_t pageBorderWord;
  int32_t words32a[6];
  int32_t word32b;
  int16_t words16c[3];
  uint8_t bytesD[2];
  int32_t words32e[3];
  int16_t words16f[4];
  int32_t words32g[2];
  uint8_t bytesH[2];
  int16_t word16i;
  int32_t words32j[2];
  int32_t pairs[10][2];
  int32_t word32k;
  int32_t words32l[7];
  RecordArray byteArrays[7];
  int32_t words32m[2];
};
static_assert(offsetof(StyledDocInfo, vRepeatGap) == 8 * 4);

// Document-information flags.
enum : uint32_t {
  kInfoRepeatDown = 0x1,
  kInfoRepeatRight = 0x2,
  kInfoFixedSize = 0x4,
  kInfoGrows = 0x40,
};

// Attribute bits.
enum : uint32_t {
  kAttrNoWrap = 0x1,
  kAttrLineBreakJoins = 0x2,
  kAttrNoLeading = 0x4,
  kAttrNoEditing = 0x8,
  kAttrNoScrollDrawing = 0x10,
  kAttrCountLines = 0x20,
  kAttrHideHidden = 0x40,
  kAttrShowInvisibles = 0x80,
  kAttrRunsChanged = 0x400,
  kAttrSubstitute = 0x800,          // typed characters may be substituted (document hook 21)
  kAttrWordsWithoutBlanks = 0x1000, // word units leave their trailing blanks out
  kAttrWritingNoLines = 0x8000,
  kAttrSelectionInactive = 0x00010000,
  kAttrCaretInactive = 0x00020000,
  kAttrCaretShown = 0x00040000,
  kAttrScaledHits = 0x00080000,     // magnification applies to hit testing and the clip
  kAttrBanding = 0x00100000,        // drawing in bands (draw modes 5 to 10) is under way
  kAttrNoScreen = 0x00200000,       // nothing is drawn on the screen: no erasing, caret or highlight
  kAttrDefaultDevice = 0x00800000,
  kAttrEndsWithParagraph = 0x01000000,
  kAttrReading = 0x20000000,
  kAttrLazyLayout = 0x40000000,
  kAttrPending = 0x80000000,
};

// State bits.
enum : uint32_t {
  kStateKeepStyles = 0x200,
  kStateKeepParagraphs = 0x400,
  kStateKeepFonts = 0x800,
  kStateCopying = 0x1000,
  kStateLayOutAll = 0x2000,
  kStateWideNames = 0x4000,
  kStateKeepBlinking = 0x00010000,
  kStateTrackingClick = 0x00040000,
  kStateNoHorizontalMargin = 0x00080000,
  kStateNoVerticalMargin = 0x00100000,
  kStatePreparingUndo = 0x00200000,
  kStateRedrawBackground = 0x00400000,
  kStateEraseBelowText = 0x00800000,
  kStateMarkerOverlay = 0x01000000,
  kStatePositionedItems = 0x10000000,
  kStateKeepUnused = 0x20000000,
  kStateMarkedHighlight = 0x40000000,
  kStateWideText = 0x80000000,
};

struct StyledDocRecord {
  StyledTextGlobals* globals;
  int32_t readingVersion;
  int32_t dataVersion;
  uint32_t formatWord;
  int32_t layoutWord;
  uint32_t attributes;
  uint32_t stateFlags;
  uint32_t sharingFlags;
  int32_t storedWordA;         // stored from data version 0x10010
  uint32_t writeExclusions;
  int32_t engineWordA;
  StyledDoc parent;
  StyledDoc self;
  int32_t textLength;
  int32_t units[4];            // unit first selected, unit last under the mouse
  int32_t tabOrigin;
  LongPoint drawScroll;
  LongPoint previousScroll;
  LongPoint scroll;
  int32_t caretAnchor[4];
  int32_t tableWord;
  LongRect textBounds;
  int32_t textTop;
  int32_t textBottom;
  int32_t storedPair[2];       // the second is the selection anchor
  ScaleRecord scale;
  RGBColor background;
  uint16_t backgroundSpare;
  uint32_t deviceResolution;
  int32_t magnificationAsSet;
  int16_t scrollSteps[4];
  int16_t insertionStyle;
  int16_t rangeCount;
  int16_t keyBufferDrawMode;
  int16_t autoScrollDrawMode;
  int16_t insertWords[2];
  int32_t scrollGranules[2];
  int32_t drawnExtent[4];
  DrawingDevice device;
  StyledDoc self2;
  RecordArray selection;
  RectShape visibleArea;
  RectShape exclusionArea;
  RectShape pageArea;
  int32_t forcedBreak;
  LongPoint visibleOrigin;
  RecordArray textBlocks;
  RecordArray mainTextBlocks;
  RecordArray styles;
  RecordArray paragraphs;
  RecordArray fonts;
  RecordArray markers[2];
  RecordArray styleRuns;
  RecordArray paragraphRuns;
  RecordArray nameRecords;
  RecordArray anchors;
  DocumentHooks hooks;
  int32_t caretBlinkTime;
  int32_t insertedCount;
  int32_t overflowCount;
  StyledDoc linkedDoc;
  int32_t changeCount;
  int32_t docId;
  RecordArray keyBuffer;
  RecordArray copyRanges;
  RecordArray exclusionRefs;
  StyledDocInfo info;
  RecordArray storedList;
  SubDocHandle currentSubDoc;
  SubDocHandle lastSubDoc;
  int32_t exchangedWord;
  int32_t textDirection;
  int32_t tableIdCounter;
  int32_t nestingCount;
  int32_t storedPairB[2];      // read from data version 0x10010
  RecordArray reserved[8];
  RecordArray spareHandle;
  RecordArray hook16Record;
  RecordArray tableRecord;
  RecordArray userRefs;
  RecordArray scratch;
  RecordArray subDocStack;
  int32_t reloadRef;
  int32_t saveRef;
  StyledIOProc textReader;
  RecordArray translation[2];  // 128-entry tables for the characters 128-255 of loaded blocks
};

inline StyledDocRecord* DocRecord(StyledDoc doc) { return RecordsOf<StyledDocRecord>(doc); }

// ---- keyed data handlers ----------------------------------------------------------------------

// Reads one item: gives non-zero when done with it, 0 to be called again.
using DataKeyReadProc = int16_t (*)(StyledDoc, int16_t key, const uint8_t* data,
                                    int32_t* elementInfo, void* context, int32_t length);
// Fills the buffer with one item's data: gives non-zero when the key has no more items.
using DataKeyWriteProc = int16_t (*)(StyledDoc, int16_t key, RecordArray buffer,
                                     int32_t* elementInfo, void* context, int32_t* progress);

struct DataKeyHandler {
  int16_t key;
  int16_t flags;
  DataKeyReadProc read;
  DataKeyWriteProc write;
  StyledIOProc readIO;
  StyledIOProc writeIO;
};

// ---- engine globals ---------------------------------------------------------------------------

// Special characters of the machine fields, by index.
enum SpecialChar : int {
  kCharParagraphEnd = 0, kCharLineBreak, kCharTab, kCharSoftHyphen, kCharBackspace,
  kCharPageBreak, kCharContainerBreak, kCharLeft, kCharRight, kCharUp, kCharDown,
  kCharForwardDelete, kCharEscape,
};
// Character strings of the machine fields, by index.
enum SpecialString : int {
  kStrHyphen = 0, kStrDecimalPoint, kStrParagraphSymbol, kStrLineBreakSymbol, kStrTabLineSymbol,
  kStrEndOfText, kStrUnusedSymbol, kStrContainerBreakSymbol, kStrSpaceSymbol, kStrSingleQuote,
  kStrDoubleQuote, kStrLeftSingleQuote, kStrRightSingleQuote, kStrLeftDoubleQuote,
  kStrRightDoubleQuote, kStrEllipsis, kStrEllipsis2,
};

// The part of the globals that the 'psdf' resource may override, byte for byte.
struct StyledTextMachineFields {
  int32_t limits[4];            // 48000, MaxBlockLength, MinContainerWidth, default tab spacing
  uint16_t specials[13];
  uint16_t extraCode;
  uint8_t strings[17][4];
  int16_t symbolFont;
  uint8_t symbolBytes[6];
};
static_assert(sizeof(StyledTextMachineFields) == 120);

using DocumentProc = void (*)(void* documentOrGlobals, int16_t verb);

struct StyledTextGlobals {
  RecordMemoryGlobals* memory;
  StyledTextMachineFields machine;
  FontInfo defaultFont;
  StyleInfo defaultStyle;
  ParagraphInfo defaultParagraph;
  RGBColor defaultBackground;
  RGBColor backgroundCopy;
  DocumentHooks defaultDocHooks;
  RecordArray dataKeyHandlers;
  RecordArray scratch;
  DrawingDevice* currentDevice;
  DrawingDevice defaultDevice;
  RectShape offscreenExclusion;
  LongRect bandRect;
  LongRect targetRect;
  int16_t offscreenBandState;
  int16_t colorQuickDraw;
  int32_t systemVersion;
  CStyledTextPort* offscreen[2];  // the drawing buffer and the measuring port
  CStyledTextPort* measuringPort;
  int32_t bulletSize;
  PositionCacheSlot positionCache[4];
  DocumentProc documentProc;
  RecordArray spareRecordArray;
  uint16_t specialHighlight[4];
};

// Engine constants as the globals hold them.
inline int32_t MaxBlockLength(const StyledTextGlobals* g) { return g->machine.limits[1]; }
inline int32_t MinContainerWidth(const StyledTextGlobals* g) { return g->machine.limits[2]; }
inline uint16_t SpecialCharCode(const StyledTextGlobals* g, SpecialChar c) {
  return g->machine.specials[c];
}
// The character of a four-byte character string: byte 1, or bytes 1 and 2 for a length of 2+.
inline uint16_t SpecialStringChar(const StyledTextGlobals* g, SpecialString s) {
  const uint8_t* b = g->machine.strings[s];
  return b[0] < 2 ? b[1] : uint16_t(b[1] * 256 + b[2]);
}
