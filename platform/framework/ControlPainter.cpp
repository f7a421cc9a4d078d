/*
 * Draws the parts of controls as plain outlines with the current port's own calls, and decides
 * which painter a control gets. GetControlPainter looks at the port at the moment of the call, so
 * the port must be set first and the answer can differ between two draws of the same control.
 * Drawing a scroll bar and finding the part under a point both take their geometry from
 * ScrollBarPartRect, so they agree. The installed painter and the chooser are plain pointers held
 * here for the whole program.
 */
#include "platform/framework/ControlPainter.h"

#include <algorithm>

#include "platform/gfx/Ports.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"

MControlPainter::~MControlPainter() = default;

namespace {

const RGBColor kBlack{0, 0, 0};
const RGBColor kWhite{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kGray{0x8000, 0x8000, 0x8000};
const RGBColor kLight{0xEFEF, 0xEFEF, 0xEFEF};

// Draws the title's baseline centred vertically in r, starting at h.
void DrawTitle(const Rect& r, int16_t h, const std::string& title, bool enabled) {
  FontInfo fi;
  GetFontInfo(&fi);
  // In a rectangle 20 high with ascent 12 and descent 3, the spare 5 pixels give 2 above the text,
  // so the baseline is 14 below the top.
  int16_t base = int16_t(r.top + (r.bottom - r.top - (fi.ascent + fi.descent)) / 2 + fi.ascent);
  RGBForeColor(enabled ? &kBlack : &kGray);
  MoveTo(h, base);
  DrawString(title);
  RGBForeColor(&kBlack);
}

// Measures in the port's current font, so the text style must be applied beforehand. A title wider
// than r gets a negative offset and sticks out on both sides.
void DrawCentredTitle(const Rect& r, const std::string& title, bool enabled) {
  int16_t w = StringWidth(title);
  DrawTitle(r, int16_t(r.left + (r.right - r.left - w) / 2), title, enabled);
}

// Check boxes and radio buttons share this square, so their titles line up 17 pixels from r.left:
// 12 for the square and 5 for the gap.
Rect IndicatorRect(const Rect& r) {
  int16_t size = 12;
  int16_t top = int16_t(r.top + (r.bottom - r.top - size) / 2);
  return Rect{top, r.left, int16_t(top + size), int16_t(r.left + size)};
}

class CBuiltInPainter : public MControlPainter {
 public:
  void DrawPushButton(const Rect& r, const std::string& title, const ControlLook& look) override {
    Rect b = r;
    RGBForeColor(&kBlack);
    // The ring is 2 pixels thick and the inset 3, which leaves a gap of one pixel. The button
    // shrinks to make room, so nothing is drawn outside r.
    if (look.isDefault) {
      PenSize(2, 2);
      FrameRoundRect(&b, 12, 12);
      PenNormal();
      InsetRect(&b, 3, 3);
    }
    // Erasing fills with the background colour, so that colour carries the button's face. It goes
    // back to white at once, or later erases in this port would come out grey.
    RGBBackColor(look.pressed ? &kGray : &kLight);
    EraseRoundRect(&b, 8, 8);
    RGBBackColor(&kWhite);
    RGBForeColor(look.enabled ? &kBlack : &kGray);
    FrameRoundRect(&b, 8, 8);
    DrawCentredTitle(b, title, look.enabled);
  }

  void DrawCheckBox(const Rect& r, const std::string& title, const ControlLook& look) override {
    Rect box = IndicatorRect(r);
    EraseRect(&box);
    RGBForeColor(look.enabled ? &kBlack : &kGray);
    FrameRect(&box);
    // The pen hangs below and to the right of its point, so ending at right - 3 leaves the same 2
    // pixel margin as starting at left + 2.
    if (look.value == 1) {
      MoveTo(box.left + 2, box.top + 2);
      LineTo(box.right - 3, box.bottom - 3);
      MoveTo(box.right - 3, box.top + 2);
      LineTo(box.left + 2, box.bottom - 3);
    } else if (look.value == 2) {
      MoveTo(box.left + 3, (box.top + box.bottom) / 2);
      LineTo(box.right - 4, (box.top + box.bottom) / 2);
    }
    DrawTitle(r, int16_t(box.right + 5), title, look.enabled);
  }

  void DrawRadioButton(const Rect& r, const std::string& title, const ControlLook& look) override {
    Rect box = IndicatorRect(r);
    EraseOval(&box);
    RGBForeColor(look.enabled ? &kBlack : &kGray);
    FrameOval(&box);
    if (look.value != 0) {
      Rect dot = box;
      InsetRect(&dot, 3, 3);
      PaintOval(&dot);
    }
    DrawTitle(r, int16_t(box.right + 5), title, look.enabled);
  }

  void DrawPopupButton(const Rect& r, const std::string& title, const ControlLook& look) override {
    Rect b = r;
    EraseRect(&b);
    RGBForeColor(look.enabled ? &kBlack : &kGray);
    FrameRect(&b);
    // The arrow is four rows, each a pixel shorter at both ends: 8, 6, 4 and 2 pixels wide.
    int16_t ah = int16_t(b.right - 14), av = int16_t((b.top + b.bottom) / 2 - 2);
    for (int16_t i = 0; i < 4; ++i) {
      MoveTo(int16_t(ah + i), int16_t(av + i));
      LineTo(int16_t(ah + 7 - i), int16_t(av + i));
    }
    DrawTitle(b, int16_t(b.left + 6), title, look.enabled);
  }

  void DrawFieldFrame(const Rect& r, const ControlLook& look) override {
    Rect b = r;
    EraseRect(&b);
    RGBForeColor(look.enabled ? &kBlack : &kGray);
    FrameRect(&b);
    if (look.focused) {
      InsetRect(&b, 1, 1);
      FrameRect(&b);
    }
    RGBForeColor(&kBlack);
  }

  void DrawScrollBar(const Rect& r, const ScrollBarLook& look) override {
    Rect b = r;
    RGBBackColor(&kLight);
    EraseRect(&b);
    RGBBackColor(&kWhite);
    FrameRect(&b);
    for (ScrollBarPart p : {kScrollUpArrow, kScrollDownArrow, kScrollThumb}) {
      Rect pr = ScrollBarPartRect(r, look, p);
      // With nothing to scroll the thumb's rectangle is empty, and only the arrows are drawn.
      if (pr.right <= pr.left) continue;
      EraseRect(&pr);
      FrameRect(&pr);
    }
  }

  ScrollBarPart ScrollBarPartAt(const Rect& r, const ScrollBarLook& look, Point where) override {
    if (!PtInRect(where, &r)) return kScrollNone;
    for (ScrollBarPart p : {kScrollUpArrow, kScrollDownArrow, kScrollThumb}) {
      Rect pr = ScrollBarPartRect(r, look, p);
      if (PtInRect(where, &pr)) return p;
    }
    // What is neither arrow nor thumb is a page area, told apart by the thumb's start. This
    // painter does not answer kScrollTrack.
    Rect thumb = ScrollBarPartRect(r, look, kScrollThumb);
    int32_t pos = look.vertical ? where.v : where.h;
    int32_t t = look.vertical ? thumb.top : thumb.left;
    return pos < t ? kScrollPageUp : kScrollPageDown;
  }

  Rect ScrollBarPartRect(const Rect& r, const ScrollBarLook& look, ScrollBarPart part) override {
    int16_t breadth = look.vertical ? int16_t(r.right - r.left) : int16_t(r.bottom - r.top);
    int16_t len = look.vertical ? int16_t(r.bottom - r.top) : int16_t(r.right - r.left);
    // Arrows are as long as the bar is broad, but at most half its length: a bar 16 broad and 20
    // long gets arrows of 10 and no track.
    int16_t a = std::min<int16_t>(breadth, int16_t(len / 2));
    int32_t lo = a, hi = len - a;  // the track, along the bar
    int32_t from = 0, to = 0;
    switch (part) {
      case kScrollUpArrow: from = 0; to = a; break;
      case kScrollDownArrow: from = len - a; to = len; break;
      case kScrollTrack: from = lo; to = hi; break;
      default: {
        int32_t range = look.maximum - look.minimum;
        int32_t track = hi - lo;
        if (range <= 0 || track <= 0) return Rect{};
        // The thumb takes page / (range + page) of the track, but at least the bar's breadth. For
        // a bar 200 long and 16 broad, range 300 and page 100, the track is 168 and the thumb 42.
        // The products are 64-bit because long documents would overflow 32.
        int32_t thumb = std::max<int32_t>(breadth, int32_t(int64_t(track) * std::max(1, look.page) /
                                                           std::max<int64_t>(1, int64_t(range) + look.page)));
        thumb = std::min(thumb, track);
        // The value is spread over the track less the thumb, so the maximum puts the thumb's end
        // exactly at the track's end. In the example above, value 150 gives 16 + 126 * 150 / 300 =
        // 79.
        from = lo + int32_t(int64_t(track - thumb) * (look.value - look.minimum) / range);
        to = from + thumb;
        if (part == kScrollPageUp) to = from, from = lo;
        else if (part == kScrollPageDown) from = to, to = hi;
      }
    }
    if (look.vertical) return Rect{int16_t(r.top + from), r.left, int16_t(r.top + to), r.right};
    return Rect{r.top, int16_t(r.left + from), r.bottom, int16_t(r.left + to)};
  }

  void DrawSeparator(const Rect& r, bool vertical) override {
    RGBForeColor(&kGray);
    if (vertical) {
      MoveTo(int16_t((r.left + r.right) / 2), r.top);
      LineTo(int16_t((r.left + r.right) / 2), int16_t(r.bottom - 1));
    } else {
      MoveTo(r.left, int16_t((r.top + r.bottom) / 2));
      LineTo(int16_t(r.right - 1), int16_t((r.top + r.bottom) / 2));
    }
    RGBForeColor(&kBlack);
  }

  void DrawGroupBox(const Rect& r, const std::string& title, const ControlLook& look) override {
    Rect b = r;
    // The frame's top runs through the middle of the 14 pixel title strip, which is erased so that
    // the line breaks around the title.
    b.top = int16_t(b.top + 7);
    RGBForeColor(&kGray);
    FrameRect(&b);
    if (!title.empty()) {
      Rect t{r.top, int16_t(r.left + 8), int16_t(r.top + 14), int16_t(r.left + 12 + StringWidth(title))};
      EraseRect(&t);
      DrawTitle(t, int16_t(t.left + 2), title, look.enabled);
    }
    RGBForeColor(&kBlack);
  }

  void DrawAlertIcon(const Rect& r, AlertIconKind kind) override {
    Rect b = r;
    FrameOval(&b);
    static const char* kSigns[] = {"i", "!", "X", "Q"};
    DrawCentredTitle(b, kSigns[std::clamp<int>(kind, 0, 3)], true);
  }

  void FillDialogBackground(const Rect& r) override {
    RGBBackColor(&kLight);
    EraseRect(&r);
    RGBBackColor(&kWhite);
  }
  RGBColor DialogBackgroundColor() override { return kLight; }
  RGBColor SelectionColor(bool active) override {
    RGBColor c;
    LMGetHiliteRGB(&c);
    return active ? c : kLight;
  }
  RGBColor SelectedTextColor(bool) override { return kBlack; }
  // There is no menu to show here, so the answer is the one for no choice.
  int16_t PopUpMenu(const std::vector<std::string>&, const std::vector<bool>&, int16_t, Point) override { return 0; }
  uint32_t CaretBlinkTicks() override { return 30; }
};

CBuiltInPainter gBuiltIn;
MControlPainter* gPainter = nullptr;
PopupMenuChooser gChooser = nullptr;

}  // namespace

MControlPainter& GetBuiltInControlPainter() { return gBuiltIn; }

MControlPainter& GetControlPainter() {
  if (gPainter == nullptr) return gBuiltIn;
  GrafPtr port = nullptr;
  GetPort(&port);
  // Ports without 32-bit pixels, or recording a picture, get outlines the port can record.
  if (port == nullptr || !port->HasPixels() || port->Pixels()->Depth() != 32 || port->picSave != nullptr)
    return gBuiltIn;
  return *gPainter;
}

void SetControlPainter(MControlPainter* painter) { gPainter = painter; }

void SetPopupMenuChooser(PopupMenuChooser chooser) { gChooser = chooser; }

int16_t ChooseFromPopupMenu(const std::vector<std::string>& items, const std::vector<bool>& enabled, int16_t current,
                            Point global) {
  // The chooser is not told which items are disabled, so callers must check the answer themselves,
  // as TPopup::DoClick does.
  if (gChooser) return gChooser(items, current);
  // The installed painter is taken whatever the current port is, unlike in GetControlPainter,
  // because the built-in one would answer 0.
  MControlPainter& p = gPainter ? *gPainter : gBuiltIn;
  return p.PopUpMenu(items, enabled, current, global);
}
