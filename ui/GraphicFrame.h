// Graphic frames: up to three concentric lines and a drop shadow drawn around a shape figure.
//
// A frame is a format like any other: it travels as attribute 17 of a format value (the 80 bytes
// below in stored order), it is stored with every shape figure, and the user keeps a list of named
// frames that follow the four fixed items of the graphic-frame menu 99.
//
// Record (80 bytes, big-endian when stored): int16 line count (0 to 3; 0 no frame); 3 x int16
// line widths; 3 x int16 gaps; 3 x RGB line colours; 3 x 8-byte pen patterns; uint8 shadow on;
// one unused byte (written 0); int16 shadow size; RGB shadow colour; 8-byte shadow pattern; RGB
// spare colour (kept, copied and compared, drawn by nobody). Line 1 is the innermost; the gap of
// line 1 lies between it and the shape, the gap of line k between line k and line k - 1.
//
// The list file lies in the data folder 'Misc' under item 3 of string list 9108 (the layout of
// ui/MenuListFiles.h): per frame the name (length byte and characters) and the 80-byte record.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"
#include "ui/MenuListFiles.h"

class CStream_AC;
class TFormatString;

constexpr int16_t kMaxFrameLines = 3;
constexpr int32_t kGraphicFrameSize = 80;

struct GraphicFrame {
  int16_t lineCount = 0;
  int16_t width[kMaxFrameLines] = {1, 1, 1};
  int16_t gap[kMaxFrameLines] = {3, 1, 1};
  RGBColor color[kMaxFrameLines] = {};
  Pattern pattern[kMaxFrameLines];
  bool shadow = false;
  int16_t shadowSize = 1;
  RGBColor shadowColor = {};
  Pattern shadowPattern;
  RGBColor spareColor = {0xFFFF, 0xFFFF, 0xFFFF};
  GraphicFrame();
};

void InitGraphicFrame(GraphicFrame& frame);
// Equal line counts; with lines, the lines in use, the shadow flag, size and colour and the spare
// colour equal. The shadow pattern is not compared.
bool EqualGraphicFrames(const GraphicFrame& a, const GraphicFrame& b);
// (-S, -S, S + h, S + h): S the widths and gaps of the lines in use, h the shadow size when on.
VRect GetGraphicFrameMargins(const GraphicFrame& frame);
// The number of lines in use: a stored count above 3 is taken as 3, below 0 as none.
int16_t FrameLinesInUse(const GraphicFrame& frame);
// Draws the shadow and then the lines, outermost first, around r in the current port.
void DrawGraphicFrame(const GraphicFrame& frame, const Rect& r);

// The largest line width, gap and shadow size a frame may hold: the dialogs offer at most 999
// (widths) and 99 (gaps); the limit keeps every sum of them, and the insets drawn, within 16 bits.
constexpr int16_t kMaxGraphicFrameMeasure = 999;
// Whether every width, gap and the shadow size lie in 0 .. kMaxGraphicFrameMeasure.
bool GraphicFrameMeasuresValid(const GraphicFrame& frame);

void WriteGraphicFrame(CStream_AC& stream, const GraphicFrame& frame);
// Throws badFileFormat for a frame whose measures are not valid (the frame is left as read).
void ReadGraphicFrame(CStream_AC& stream, GraphicFrame& frame);
// Attribute 17: the record when single, else the attribute marked mixed.
void PutGraphicFrameAttribute(const GraphicFrame& frame, TFormatString& format, bool single);
// Whether attribute 17 is present; with a value (80 bytes) the frame is read from it. A value
// whose measures are not valid counts as no value.
bool GetGraphicFrameAttribute(GraphicFrame& frame, const TFormatString& format, bool& hasValue);

constexpr int16_t kGraphicFrameMenuID = 99;
constexpr ResID kAskFrameNameView = 9009;  // radios 'pick' and 'sele', name field 'name'

struct GraphicFrameListElement {
  Str255 name;
  GraphicFrame frame;
};

// The user's named frames, sorted by name and mirrored into menu 99 after its fixed items.
class TGraphicFrameList : public TemplateStoredMenuItemList<GraphicFrameListElement> {
 public:
  explicit TGraphicFrameList(int16_t menuID = kGraphicFrameMenuID, MMenuChangeListener* listener = nullptr);

  // Entry n (1-based); menu item i stands for entry i - 4.
  GraphicFrame GetEntryFrame(int32_t n) const { return GetItem(n).frame; }
  void AddFrame(const Str255& name, const GraphicFrame& frame);
  void DeleteFrame(int32_t n);
  // The name dialog (view 9009); with 'pick' on the frame dialog designs the frame.
  bool AskFrameName(bool noSelectionFrame, Str255& name, GraphicFrame& frame);
  // The name dialog, then a name already in the list asks for another.
  bool AskNewFrame(bool noSelectionFrame, Str255& name, GraphicFrame& frame);
  void RemoveFrames();

 protected:
  int32_t MinRecordSize() const override { return 1 + kGraphicFrameSize; }
  void ReadRecord(CStream_AC& stream, GraphicFrameListElement& record, bool oldForm) override;
  void WriteRecord(CStream_AC& stream, const GraphicFrameListElement& record) const override;
};
