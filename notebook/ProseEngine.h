// The notebook's narrow door into the styled-text engine: the one program-wide engine (record
// memory and globals) that every text of the program lives in, and the engine operations the text
// object, the text views, the ruler and the figure container use, over plain records of their own.
//
// The engine's record headers declare names that the drawing library declares too, so they are
// included by the files that implement this door only; everything above works through it. Offsets
// are character offsets; rectangles and points are the engine's 32-bit ones (v before h); draw
// modes are the engine's (0 none, 1 the engine's choice, 3 or-mode drawing).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Handles.h"
#include "platform/core/TextUtils.h"
#include "platform/core/Types.h"
#include "textengine/Geometry.h"

class CStream_AC;
class CStyledTextPort;
struct StyledTextGlobals;

using StyledDoc = RecordArray;
using UndoHandle = RecordArray;

// ---- the engine ------------------------------------------------------------------------------

// Sets the engine up once (record memory without a limit, globals, the device layer over the
// drawing library, the eighth display string made 0xBD); later calls do nothing.
void InitProseEngine();
StyledTextGlobals* GetProseGlobals();
RecordMemoryGlobals* GetProseMemory();
// The engine's transfer size (its second 32-bit setting) and raising it (never lowered).
int32_t GetProseTransferSize();
void RaiseProseTransferSize(int32_t wanted);
// The engine's special characters: the break character (the seventh, 14 by default) and the one
// left out at the end of a text block in plain-text output (the thirteenth, 27 by default).
uint8_t GetProseBreakCharacter();
uint8_t GetProseBlockEndCharacter();

// Draw modes.
enum : int16_t { kProseDrawNone = 0, kProseDrawEngine = 1, kProseDrawOr = 3 };
// Insert modes.
enum : int16_t { kProseInsertTyped = 0, kProseInsertData = 2 };
// Highlight states: 1 active, 2 inactive, 0 unchanged.
enum : int16_t { kProseHighlightUnchanged = 0, kProseHighlightActive = 1, kProseHighlightInactive = 2 };
// Click modifiers of TrackProseClick; the first is the extend modifier of typed arrow keys too,
// which the second one of these makes move by words.
enum : int16_t { kProseClickExtend = 1, kProseClickWords = 2, kProseClickLines = 4 };
constexpr int16_t kProseArrowByWord = 0x0200;
// What the caret keys move the caret by.
enum class ProseCaretUnit : int16_t {
  kTextStart = 0,
  kTextEnd = 1,
  kLineStart = 2,
  kLineEnd = 3,
  kNextWord = 4,
  kPreviousWord = 5,
};
// Document attributes the notebook passes on to its figures.
constexpr uint32_t kProseShowInvisibles = 0x80;
constexpr uint32_t kProseHideHidden = 0x40;

// ---- documents -------------------------------------------------------------------------------

StyledDoc NewProseDoc();
// An empty document with the same device, areas, attributes and information.
StyledDoc DuplicateProseDoc(StyledDoc doc);
void DisposeProseDoc(StyledDoc doc);
int32_t ProseTextLength(StyledDoc doc);
int32_t ProseDocMemory(StyledDoc doc);
// A styled copy of [from, to); from == to == -1 copies the selection. Null when nothing is there.
StyledDoc CopyProseRange(StyledDoc doc, int32_t from, int32_t to);
// The plain characters of [from, to) (kind 1 leaves out what styles exclude from copies).
std::string CopyProseText(StyledDoc doc, int32_t from, int32_t to, int16_t kind = 1);
void PasteProseDoc(StyledDoc target, StyledDoc source, int32_t offset, int16_t drawMode);
// Inserts characters (offset -1: at the selection, replacing it).
void InsertProseText(StyledDoc doc, const uint8_t* chars, int32_t count, int32_t offset, int16_t insertMode,
                     int16_t modifiers, int16_t drawMode);
void DeleteProseRange(StyledDoc doc, int32_t from, int32_t to, int16_t drawMode);
void DeleteProseSelection(StyledDoc doc, int16_t drawMode);
// Merges redundant style runs after the text length changed.
void CompactProseRuns(StyledDoc doc);
// The plain text for export: block by block, each block's last character left out when it is
// the block-end character. With runs given, they get the ranges of that text drawn in the font
// family (the Symbol font's, whose characters are not Mac OS Roman).
std::string ProsePlainTextForExport(StyledDoc doc, int16_t family = 0, std::vector<TextRun>* runs = nullptr);
// The ranges of [from, to) drawn in the font family, counted from `from`; neighbouring ranges
// are one.
std::vector<TextRun> ProseFontRuns(StyledDoc doc, int32_t from, int32_t to, int16_t family);
// The character at an offset (0 outside the text).
uint8_t ProseCharAt(StyledDoc doc, int32_t offset);
// The characters of the text block that holds an offset (empty outside the text) and where the
// block starts.
std::string ProseBlockAt(StyledDoc doc, int32_t offset, int32_t& blockStart);
// The number of spare records the text's block arrays grow by; answers the previous number.
int32_t SetProseTextGrowth(StyledDoc doc, int32_t growth);
// When the insertion style is not the default style, it becomes the default style.
void CopyProseInsertStyleToDefault(StyledDoc doc);

// ---- stored form -----------------------------------------------------------------------------

// The engine's keyed items of the text object's 13 keys, written at the stream's position (the
// engine's end marker included); answers the position after them.
int64_t WriteProseKeyedData(StyledDoc doc, CStream_AC& stream);
// Reads the keyed items from the stream's position up to end (a stream position).
void ReadProseKeyedData(StyledDoc doc, CStream_AC& stream, int64_t end);

// ---- selection, highlight and clicks ----------------------------------------------------------

void SetProseSelection(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode);
void GetProseSelection(StyledDoc doc, int32_t& start, int32_t& end);
// The end of the selection that the extending keys keep (the other, free end moves): the caret
// without a range.
int32_t GetProseSelectionAnchor(StyledDoc doc);
// Makes the end of the range at the offset its anchor (nothing when the offset is no end of it).
void SetProseSelectionAnchor(StyledDoc doc, int32_t anchor);
int16_t CountProseSelectionRanges(StyledDoc doc);
// The selection's ranges as they were made (start and end of each, in order); none for a caret.
std::vector<std::pair<int32_t, int32_t>> GetProseSelectionRanges(StyledDoc doc);
// Adds a range to the selection: the ranges selected already stay.
void AddProseSelectionRange(StyledDoc doc, int32_t start, int32_t end, int16_t drawMode);
void SetProseHighlightStates(StyledDoc doc, int16_t selection, int16_t caret, int16_t drawMode);
void GetProseHighlightStates(StyledDoc doc, int16_t& selection, int16_t& caret);
bool IsProseCaretShown(StyledDoc doc);
void TrackProseClick(StyledDoc doc, const LongPoint& point, int16_t phase, int16_t modifiers);
// Moves the caret by the unit, or, extending, the selection's free end (the other end stays).
void MoveProseCaret(StyledDoc doc, ProseCaretUnit unit, bool extend, int16_t drawMode);
// Where the caret's step to the right ends, which is also what the forward-delete key removes up
// to (a character, with what may not be stood on after it); the caret's offset at the text end.
int32_t ProseStepRightOfCaret(StyledDoc doc);
void BlinkProseCaret(StyledDoc doc);
int32_t ProseOffsetAtPoint(StyledDoc doc, const LongPoint& point);
// The rectangle of the line that holds an offset (document coordinates).
LongRect ProseLineBoundsAt(StyledDoc doc, int32_t offset);
// The caret rectangle at an offset (-1: the selection), in drawing coordinates.
LongRect ProseCaretRect(StyledDoc doc, int32_t offset);
// The union of the line pieces of a range (document coordinates); false when empty.
bool ProseRangeBounds(StyledDoc doc, int32_t from, int32_t to, LongRect& bounds);
// The highlighted rectangles of the selection, in drawing coordinates.
std::vector<LongRect> ProseSelectionHighlight(StyledDoc doc);
// The paragraph bounds around an offset.
void ProseParagraphBounds(StyledDoc doc, int32_t offset, int32_t& start, int32_t& end);

// ---- areas, device, scale and layout ----------------------------------------------------------

// Replaces the page area by the rectangles (none: unchanged) and the visible area by one
// rectangle (null: unchanged); a new page area lays the text out again.
void SetProsePageArea(StyledDoc doc, const std::vector<LongRect>& pages);
void SetProseVisibleArea(StyledDoc doc, const LongRect& visible);
// The visible area as several rectangles (drawing coordinates); none makes it empty, so that
// nothing of the text is drawn.
void SetProseVisibleShape(StyledDoc doc, const std::vector<LongRect>& rectangles);
// Whether a point (drawing coordinates) lies in one of the visible area's rectangles.
bool ProseVisibleAreaContains(StyledDoc doc, const LongPoint& point);
// The visible area's rectangles (drawing coordinates).
std::vector<LongRect> GetProseVisibleRects(StyledDoc doc);
LongRect GetProsePageAreaBounds(StyledDoc doc);
// Rectangle n of the page area (1-based; 0 the bounds), scaled by the document's scale when asked.
LongRect GetProsePageAreaRect(StyledDoc doc, int16_t n, bool scaled);
// The document draws and measures through the port (null: the globals' default device); origin
// is where document point (0, 0) lands in the port before scaling, less the scroll.
void SetProseDevice(StyledDoc doc, CStyledTextPort* port);
CStyledTextPort* GetProseDevicePort(StyledDoc doc);
void SetProseDeviceOrigin(StyledDoc doc, const LongPoint& origin);
// The scroll position (unscaled document units).
void SetProseScroll(StyledDoc doc, const LongPoint& scroll);
void SetProseScale(StyledDoc doc, int32_t code, int16_t drawMode);
int32_t GetProseScale(StyledDoc doc);
void SetProseTabBase(StyledDoc doc, int32_t value);
int32_t ProseTextHeight(StyledDoc doc, bool layOutAll);
void LayOutProseThrough(StyledDoc doc, int32_t offset, bool estimateOnly = false);
// The 1-based page of an offset (-1: the selection).
int16_t ProsePageAt(StyledDoc doc, int32_t offset);
uint32_t GetProseAttributes(StyledDoc doc);
void SetProseAttributes(StyledDoc doc, uint32_t attributes);
// The document information's flags 0x01 (pages repeat downwards) and 0x04, and the spacing from
// one page's bottom to the next page's top; the text is laid out again.
void SetProsePageRepeat(StyledDoc doc, int32_t spacing);
// The engine's default document hooks.
void InstallDefaultProseHooks(StyledDoc doc);
// The 32-bit values a document keeps for its owners, by index (the text views store themselves at
// 1, the sequence editor's text pane at 2); 0 when absent.
void SetProseUserRef(StyledDoc doc, int32_t index, int32_t value);
int32_t GetProseUserRef(StyledDoc doc, int32_t index);
// Draws the document into its device in the draw mode.
void DrawProseDoc(StyledDoc doc, int16_t drawMode);
// Draws the blocks that hold the characters [from, to) (the whole text when that is all of it);
// the text after them is neither drawn nor laid out.
void DrawProseRange(StyledDoc doc, int32_t from, int32_t to, int16_t drawMode);

// ---- exclusion rectangles ---------------------------------------------------------------------

int32_t CountProseExclusions(StyledDoc doc);
LongRect GetProseExclusion(StyledDoc doc, int32_t n);
int32_t GetProseExclusionRef(StyledDoc doc, int32_t n);
// Inserts after rectangle n (0: in front of all).
void InsertProseExclusion(StyledDoc doc, const LongRect& rect, int32_t after, int32_t reference, int16_t drawMode);
void ReplaceProseExclusion(StyledDoc doc, const LongRect& rect, int32_t n, int16_t drawMode);
void DeleteProseExclusion(StyledDoc doc, int32_t n, int16_t drawMode);

// ---- styles and paragraphs --------------------------------------------------------------------

// The style attributes the program reads and sets; each has a flag telling whether it is uniform
// over the range (reading) or to be applied (setting).
struct ProseStyle {
  int16_t fontFamily = 0;  // the font's family number
  std::string fontName;    // its name (Mac OS Roman)
  bool fontUniform = false;
  int32_t faceBits = 0;    // bit n: face entry n + 1
  int32_t faceMask = 0;    // the face bits uniform, or to be applied
  Fixed pointSize = 0;
  bool sizeUniform = false;
  RGBColor color;
  bool colorUniform = false;
  int16_t superscript = 0;
  int16_t subscript = 0;
  bool shiftUniform = false;
  int16_t shiftFlag = 0;
  bool shiftFlagUniform = false;
};
ProseStyle GetProseStyle(StyledDoc doc, int32_t from, int32_t to);
// Applies the fields marked; the font by name when fontUniform is set.
void SetProseStyle(StyledDoc doc, int32_t from, int32_t to, const ProseStyle& style, int16_t drawMode);
// Selection when from == to == -1.
void SetProseFont(StyledDoc doc, int32_t from, int32_t to, const std::string& name, int16_t drawMode);

struct ProseParagraph {
  int16_t justification = 0;  // 0 left, 1 centre, 2 right, 3 full
  bool justificationUniform = false;
  Fixed lineSpacing = 0;
  bool lineSpacingUniform = false;
};
ProseParagraph GetProseParagraph(StyledDoc doc, int32_t from, int32_t to);
void SetProseParagraph(StyledDoc doc, int32_t from, int32_t to, const ProseParagraph& paragraph, int16_t drawMode);

// Indents: left from the page's left edge, right from its right edge, first line from left.
struct ProseIndents {
  int32_t left = 0, right = 0, first = 0;
};
struct ProseIndentMask {
  bool left = false, right = false, first = false;
};
ProseIndents GetProseIndents(StyledDoc doc, int32_t from, int32_t to, ProseIndentMask* uniform = nullptr);
void SetProseIndents(StyledDoc doc, int32_t from, int32_t to, const ProseIndents& indents,
                     const ProseIndentMask& mask, int16_t drawMode);

struct ProseTab {
  int32_t kind = 1;  // 1 left, 2 centre, 3 right, 4 decimal; 0 removes the tab at the position
  int32_t position = 0;
  int32_t leader = 0;
};
std::vector<ProseTab> GetProseTabs(StyledDoc doc, int32_t from, int32_t to);
void SetProseTab(StyledDoc doc, int32_t from, int32_t to, const ProseTab& tab, int16_t drawMode);

// A run of one font family, face (16 bits) and whole point size.
struct ProseStyleMark {
  int16_t family = 0;
  int16_t face = 0;
  int16_t size = 0;
};
std::vector<ProseStyleMark> CollectProseStyleMarks(StyledDoc doc);

// ---- undo -------------------------------------------------------------------------------------

// Verb 6: style and paragraph changes.
UndoHandle PrepareProseUndo(StyledDoc doc, int16_t verb);
void PerformProseUndo(StyledDoc doc, UndoHandle record, int16_t drawMode);
void DisposeProseUndo(UndoHandle record);

