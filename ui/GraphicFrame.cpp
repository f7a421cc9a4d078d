/*
 * Stores, compares, measures and draws a frame of up to three lines with a shadow, and keeps the
 * user's list of named ones. VisitFrame fixes the field order once; writer and reader both go
 * through it, and the format attribute reuses them over a memory stream, so attribute and list
 * file hold the same frame bytes. Reading checks the measures but not the line count, so code that
 * draws, measures or compares lines bounds its loops with FrameLinesInUse. The list class supplies
 * the record form and the user's steps for adding and removing entries.
 */
#include "ui/GraphicFrame.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/ColorState.h"
#include "ui/FormatString.h"
#include "ui/GraphicFrameDialogs.h"

namespace {

Pattern SolidBlack() {
  Pattern p;
  std::memset(p.pat, 0xFF, sizeof p.pat);
  return p;
}

// Field by field, one list of fields for both directions.
template <class Stream, class Short, class Colour, class Pat, class Byte>
void VisitFrame(GraphicFrame& f, Short&& s, Colour&& c, Pat&& p, Byte&& b) {
  // The order here is the stored order and adds up to kGraphicFrameSize: 2 + 6 + 6 + 18 + 24 + 2 +
  // 2 + 6 + 8 + 6 = 80. A field added or dropped changes both directions at once and needs the
  // constant changed with it.
  s(f.lineCount);
  for (int16_t& w : f.width) s(w);
  for (int16_t& g : f.gap) s(g);
  for (RGBColor& rgb : f.color) c(rgb);
  for (Pattern& pat : f.pattern) p(pat);
  b(f.shadow);
  s(f.shadowSize);
  c(f.shadowColor);
  p(f.shadowPattern);
  c(f.spareColor);
}

}  // namespace

GraphicFrame::GraphicFrame() {
  for (Pattern& p : pattern) p = SolidBlack();
  shadowPattern = SolidBlack();
}

void InitGraphicFrame(GraphicFrame& frame) { frame = GraphicFrame(); }

int16_t FrameLinesInUse(const GraphicFrame& frame) {
  return std::clamp<int16_t>(frame.lineCount, 0, kMaxFrameLines);
}

bool EqualGraphicFrames(const GraphicFrame& a, const GraphicFrame& b) {
  if (a.lineCount != b.lineCount) return false;
  // Without lines nothing is drawn, shadow included, so the other fields do not matter.
  if (a.lineCount == 0) return true;
  for (int16_t k = 0; k < FrameLinesInUse(a); ++k)
    if (a.width[k] != b.width[k] || a.gap[k] != b.gap[k] || !(a.color[k] == b.color[k]) ||
        !(a.pattern[k] == b.pattern[k]))
      return false;
  return a.shadow == b.shadow && a.shadowSize == b.shadowSize && a.shadowColor == b.shadowColor &&
         a.spareColor == b.spareColor;
}

// One line of width 1 and gap 3 with a shadow of 1 gives s = 4 and the result (-4, -4, 5, 5).
VRect GetGraphicFrameMargins(const GraphicFrame& frame) {
  int32_t s = 0;
  for (int16_t k = 0; k < FrameLinesInUse(frame); ++k) s += int32_t(frame.width[k]) + frame.gap[k];
  const int32_t h = frame.shadow ? frame.shadowSize : 0;
  return VRect{-s, -s, s + h, s + h};
}

void DrawGraphicFrame(const GraphicFrame& frame, const Rect& rect) {
  if (frame.lineCount <= 0) return;
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  PenNormal();
  // rect is the outer bounds, shadow included: the shadow takes its strip off the right and
  // bottom, then each line insets r by its width and gap, ending at the shape.
  Rect r = rect;
  if (frame.shadow) {
    const int16_t s = frame.shadowSize;
    RGBForeColor(&frame.shadowColor);
    PenPat(&frame.shadowPattern);
    PenSize(s, s);
    r.bottom = int16_t(r.bottom - s);
    r.right = int16_t(r.right - s);
    // The pen hangs below and to the right of its point: with rect from 0 to 100 and s = 4, r ends
    // at 96 and the strokes fill 96 to 100, starting 4 in from the left and top.
    MoveTo(int16_t(r.left + s), r.bottom);
    LineTo(r.right, r.bottom);
    MoveTo(r.right, int16_t(r.top + s));
    LineTo(r.right, r.bottom);
  }
  for (int16_t k = FrameLinesInUse(frame); k >= 1; --k) {
    const int16_t w = frame.width[k - 1];
    RGBForeColor(&frame.color[k - 1]);
    PenPat(&frame.pattern[k - 1]);
    PenSize(w, w);
    FrameRect(&r);
    const int16_t inset = int16_t(w + frame.gap[k - 1]);
    InsetRect(&r, inset, inset);
  }
  // The pen state does not hold the foreground colour, so that is put back separately.
  RGBForeColor(&fore);
  SetPenState(&pen);
}

void WriteGraphicFrame(CStream_AC& stream, const GraphicFrame& frame) {
  // VisitFrame takes a frame it may change, so the writer hands it a copy.
  GraphicFrame f = frame;
  VisitFrame<CStream_AC>(
      f, [&](int16_t& v) { stream.WriteShort(v); }, [&](RGBColor& c) { stream.WriteRGBColor(c); },
      [&](Pattern& p) { stream.WriteBytes(p.pat, 8); },
      [&](bool& b) {
        stream.WriteByte(b ? 1 : 0);
        stream.WriteByte(0);
      });
}

bool GraphicFrameMeasuresValid(const GraphicFrame& frame) {
  auto valid = [](int16_t v) { return v >= 0 && v <= kMaxGraphicFrameMeasure; };
  return std::all_of(std::begin(frame.width), std::end(frame.width), valid) &&
         std::all_of(std::begin(frame.gap), std::end(frame.gap), valid) && valid(frame.shadowSize);
}

void ReadGraphicFrame(CStream_AC& stream, GraphicFrame& frame) {
  VisitFrame<CStream_AC>(
      frame, [&](int16_t& v) { v = stream.ReadShort(); }, [&](RGBColor& c) { c = stream.ReadRGBColor(); },
      [&](Pattern& p) { stream.ReadBytes(p.pat, 8); },
      [&](bool& b) {
        b = stream.ReadByte() != 0;
        // Takes the unused byte that WriteGraphicFrame puts after the flag; without this the later
        // fields would shift by one.
        stream.ReadByte();
      });
  // Widths and gaps near 32767 would wrap the 16-bit insets of the drawing, negative ones draw
  // inside out: a stored frame holding them is damaged.
  if (!GraphicFrameMeasuresValid(frame)) ThrowCException(badFileFormat);
}

void PutGraphicFrameAttribute(const GraphicFrame& frame, TFormatString& format, bool single) {
  if (!single) {
    format.SetAttribute(kFormatGraphicFrame, 0, nullptr);
    return;
  }
  CMemoryStream_AC stream;
  WriteGraphicFrame(stream, frame);
  format.SetAttribute(kFormatGraphicFrame, uint8_t(kGraphicFrameSize), stream.Bytes().data());
}

bool GetGraphicFrameAttribute(GraphicFrame& frame, const TFormatString& format, bool& hasValue) {
  uint8_t bytes[kGraphicFrameSize];
  hasValue = false;
  if (!format.GetAttribute(kFormatGraphicFrame, kGraphicFrameSize, bytes, hasValue)) return false;
  int32_t length = kGraphicFrameSize;
  if (hasValue && format.GetAttributeValue(kFormatGraphicFrame, length, bytes) && length == kGraphicFrameSize) {
    CMemoryStream_AC stream(std::string(reinterpret_cast<const char*>(bytes), kGraphicFrameSize));
    // ReadGraphicFrame can throw after filling its target, so a local takes the bytes and the
    // caller's frame changes only on success.
    GraphicFrame read;
    try {
      ReadGraphicFrame(stream, read);
      frame = read;
    } catch (const CException_AC&) {
      hasValue = false;
    }
  } else {
    hasValue = false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The list of named frames

TGraphicFrameList::TGraphicFrameList(int16_t menuID, MMenuChangeListener* listener)
    : TemplateStoredMenuItemList(menuID, listener, 3) {}

void TGraphicFrameList::AddFrame(const Str255& name, const GraphicFrame& frame) {
  AddItem(GraphicFrameListElement{TruncatePString(name), frame});
  SetChanged(true);
}

void TGraphicFrameList::DeleteFrame(int32_t n) {
  DeleteItem(n);
  SetChanged(true);
}

bool TGraphicFrameList::AskFrameName(bool noSelectionFrame, Str255& name, GraphicFrame& frame) {
  bool pick = false;
  if (!AskEntryName(kAskFrameNameView, noSelectionFrame, name, pick)) return false;
  // Without pick, frame stays as the caller passed it.
  return pick ? RunGraphicFrameDialog(frame) : true;
}

bool TGraphicFrameList::AskNewFrame(bool noSelectionFrame, Str255& name, GraphicFrame& frame) {
  return AskFrameName(noSelectionFrame, name, frame) &&
         ConfirmNewEntryName(*this, name, 13, "Add Unique Graphic Frame");
}

void TGraphicFrameList::RemoveFrames() {
  // Taken before the removal, since NoteRemoval is given the old count.
  const int32_t countBefore = GetCount();
  ChooseItemsToRemove(GetIndString(kFormatPromptsList, 14), "Remove Graphic Frame");
  NoteRemoval(countBefore);
}

void TGraphicFrameList::ReadRecord(CStream_AC& stream, GraphicFrameListElement& record, bool oldForm) {
  record.name = oldForm ? ReadOldListName(stream) : stream.ReadPString();
  ReadGraphicFrame(stream, record.frame);
  // Old records carry 176 more bytes after the frame; skipping them puts the stream at the next
  // record.
  if (oldForm) stream.Skip(176);
}

void TGraphicFrameList::WriteRecord(CStream_AC& stream, const GraphicFrameListElement& record) const {
  stream.WritePString(record.name);
  WriteGraphicFrame(stream, record.frame);
}
