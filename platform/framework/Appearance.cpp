/*
 * Paints one menu item in the current port and lends that port to a caller's procedure for the
 * item's content. The drawing routine saves the port's state first, fills the visible part of the
 * item, then sets text colour, background colour and font before the procedure runs. The colour
 * and font functions supply those values; only the selection colour is read from the system, the
 * others are constants.
 */
#include "platform/framework/Appearance.h"

#include <algorithm>

#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"

RGBColor GetThemeMenuBackgroundColor() { return RGBColor{0xF2F2, 0xF2F2, 0xF2F2}; }

RGBColor GetThemeMenuSelectedColor() {
  RGBColor highlight;
  LMGetHiliteRGB(&highlight);
  return highlight;
}

RGBColor GetThemeTextColor(int16_t color) {
  if (color == kThemeTextColorMenuItemDisabled) return RGBColor{0x9999, 0x9999, 0x9999};
  return RGBColor{0, 0, 0};
}

void UseThemeFont(int16_t fontID) {
  (void)fontID;
  TextFont(systemFont);
  TextSize(12);
  TextFace(0);
}

namespace {
// Keeps the port's colours, pen and font for a scope.
class CMenuItemDrawingState {
 public:
  CMenuItemDrawingState() {
    GetPort(&fPort);
    GetForeColor(&fFore);
    GetBackColor(&fBack);
    GetPenState(&fPen);
    if (fPort != nullptr) {
      fFont = GetPortTextFont(fPort);
      fSize = GetPortTextSize(fPort);
      fFace = GetPortTextFace(fPort);
    }
  }
  // These calls act on the current port rather than on fPort, so the content procedure must leave
  // the same port current.
  ~CMenuItemDrawingState() {
    RGBForeColor(&fFore);
    RGBBackColor(&fBack);
    SetPenState(&fPen);
    TextFont(fFont);
    TextSize(fSize);
    TextFace(fFace);
  }
  CMenuItemDrawingState(const CMenuItemDrawingState&) = delete;
  CMenuItemDrawingState& operator=(const CMenuItemDrawingState&) = delete;

 private:
  GrafPtr fPort = nullptr;
  RGBColor fFore, fBack;
  PenState fPen;
  // These defaults are what the destructor sets when no port was current at construction.
  int16_t fFont = systemFont;
  int16_t fSize = 12;
  Style fFace = 0;
};
}  // namespace

void DrawThemeMenuItem(const Rect& menuRect, const Rect& itemRect, int16_t menuTop, int16_t menuBottom,
                       ThemeMenuState state, int16_t itemType, const MenuItemDrawingProc& drawContent) {
  (void)menuRect;
  (void)itemType;
  CMenuItemDrawingState saved;
  Rect area = itemRect;
  // An item spanning 10 to 28 in a menu starting at 20 is filled from 20 to 28 only.
  area.top = std::max(area.top, menuTop);
  area.bottom = std::min(area.bottom, menuBottom);
  const RGBColor fill = state == kThemeMenuSelected ? GetThemeMenuSelectedColor() : GetThemeMenuBackgroundColor();
  RGBForeColor(&fill);
  // PaintRect paints with the pen's pattern and mode, so a leftover pen would spoil the solid
  // fill.
  PenNormal();
  // An item wholly outside the menu's limits ends up with bottom at or above top and gets no fill.
  if (area.bottom > area.top) PaintRect(&area);
  const RGBColor text = GetThemeTextColor(state == kThemeMenuDisabled   ? kThemeTextColorMenuItemDisabled
                                          : state == kThemeMenuSelected ? kThemeTextColorMenuItemSelected
                                                                        : kThemeTextColorMenuItemActive);
  RGBForeColor(&text);
  RGBBackColor(&fill);
  UseThemeFont(kThemeMenuItemFont);
  // The content gets the unclipped rectangle, so its layout stays put while the item is partly
  // scrolled out; it is called even when nothing was filled.
  if (drawContent) drawContent(itemRect);
}
