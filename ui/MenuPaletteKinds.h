// The kinds of menu palette and the walkers over menu items that the format menus use.
//
// Two layouts: a grid of equal cells (CellMenuView; FillMenuView shows the fill patterns of a
// 'PAT#' list, one item per pattern put at the top of its menu) and a vertical list drawn as the
// desktop draws menus (TextMenuView; ColorMenuView puts a swatch before each coloured item,
// LinesMenuView draws line samples). Item texts carry the meaning of the line menu: "%3" is the
// line style 3, "#2" the line width 2.
//
// Walkers visit the items of one menu upward from a start item, skipping separators ("-"); the
// line walkers take only the '%' or '#' items and read the number after the mark, the colour
// walker only the items its colour map has a colour for.
#pragma once

#include <cstdint>

#include "platform/core/Handles.h"
#include "ui/MenuView.h"

class ColorMapInterface;
class TMenu;

// A packed size: height in the low 16 bits, width in the high 16 bits.
constexpr int32_t PackSize(int16_t height, int16_t width) {
  return int32_t((uint32_t(uint16_t(width)) << 16) | uint16_t(height));
}
constexpr int16_t PackedHeight(int32_t size) { return int16_t(size & 0xFFFF); }
constexpr int16_t PackedWidth(int32_t size) { return int16_t(uint32_t(size) >> 16); }

class CellMenuView : public MenuView {
 public:
  explicit CellMenuView(int16_t menuID) : MenuView(menuID) {}
  virtual int32_t GetCellSize() = 0;
  virtual int16_t GetColumnCount() = 0;
  // The grid: (count - 1) / columns + 1 rows of cells inside 2 pixels of margin.
  Rect GetItemRect(TMenu* menu, const Rect& bounds, int16_t item) override;
  int32_t GetMenuSize(TMenu* menu) override;

 protected:
  Rect fMargins{2, 2, -2, -2};
};

constexpr int16_t kFillCellHeight = 20;
constexpr int16_t kFillCellWidth = 28;

class FillMenuView : public CellMenuView {
 public:
  // Loads the pattern list (non-purgeable while the view lives) and puts one "*" item per pattern
  // at the top of the menu.
  FillMenuView(int16_t menuID, ResID patternListID, int16_t columns);
  ~FillMenuView() override;
  int32_t GetCellSize() override { return PackSize(kFillCellHeight, kFillCellWidth); }
  int16_t GetColumnCount() override { return fColumns; }
  // The last item reaches the bounds' bottom-right corner.
  Rect GetItemRect(TMenu* menu, const Rect& bounds, int16_t item) override;
  // Pattern items: a swatch of the pattern, framed; the menu's own items: their text centred.
  void DrawItem(TMenu* menu, int16_t item, const Rect& rect) override;
  int16_t GetPatternCount() const { return fPatternCount; }

 private:
  int16_t fPatternCount = 0;
  int16_t fColumns;
  ResID fPatternListID;
  Handle fPatterns = nullptr;
};

class TextMenuView : public MenuView {
 public:
  explicit TextMenuView(int16_t menuID) : MenuView(menuID) {}
  // Rows stacked from the top, each the item's height, the bounds' width.
  Rect GetItemRect(TMenu* menu, const Rect& bounds, int16_t item) override;
  void DrawItem(TMenu* menu, int16_t item, const Rect& rect) override;
  // The sum of the heights; the widest text (at least 24) + the theme's extra width + 48.
  int32_t GetMenuSize(TMenu* menu) override;
  virtual void DrawItemText(TMenu* menu, int16_t item, const Rect& rect);
  virtual void DrawItemMark(TMenu* menu, int16_t item, const Rect& rect);
  // A separator's height, else the theme's extra height + the font's ascent and descent.
  static int16_t ItemHeight(TMenu* menu, int16_t item);
};

// The theme's measures of menu items.
constexpr int16_t kThemeMenuSeparatorHeight = 9;
constexpr int16_t kThemeMenuItemExtraHeight = 6;
constexpr int16_t kThemeMenuItemExtraWidth = 8;

class ColorMenuView : public TextMenuView {
 public:
  ColorMenuView(int16_t menuID, const ColorMapInterface* colors) : TextMenuView(menuID), fColors(colors) {}
  // A coloured item's text follows an 8 x 8 swatch sitting on the baseline.
  void DrawItemText(TMenu* menu, int16_t item, const Rect& rect) override;

 private:
  const ColorMapInterface* fColors;
};

class LinesMenuView : public TextMenuView {
 public:
  explicit LinesMenuView(int16_t menuID) : TextMenuView(menuID) {}
  // '%' items: a line with arrowheads by the style's bits; '#' items: a bar of the width.
  void DrawItem(TMenu* menu, int16_t item, const Rect& rect) override;
  static void DrawLineWidthSample(const Rect& r, int16_t width);
  static void DrawLineStyleSample(const Rect& r, int16_t style);
};

class MenuItemIterator {
 public:
  MenuItemIterator(int16_t menuID, int16_t startItem);
  virtual ~MenuItemIterator();
  // Positions on the first matching item from the start item; 0 when none.
  int16_t First();
  // The next matching item after the current one; 0 when none.
  int16_t Next();
  int16_t GetCurrent() const { return fCurrent; }
  TMenu* GetMenu() const { return fMenu; }

 protected:
  virtual bool Matches(int16_t item) const;
  int16_t fCurrent = 0;
  int16_t fStart;
  int16_t fCount = 0;
  TMenu* fMenu;
};

// Items whose text starts with the mark and has at least one character after it.
class MarkedItemIterator : public MenuItemIterator {
 public:
  MarkedItemIterator(int16_t menuID, char mark) : MenuItemIterator(menuID, 1), fMark(mark) { First(); }
  // The number after the mark of the current item.
  int16_t GetItemValue() const;

 protected:
  bool Matches(int16_t item) const override;

 private:
  char fMark;
};

class LineStyleItemIterator : public MarkedItemIterator {
 public:
  explicit LineStyleItemIterator(int16_t menuID) : MarkedItemIterator(menuID, '%') {}
};

class LineWidthItemIterator : public MarkedItemIterator {
 public:
  explicit LineWidthItemIterator(int16_t menuID) : MarkedItemIterator(menuID, '#') {}
};

class ColorItemIterator : public MenuItemIterator {
 public:
  ColorItemIterator(int16_t menuID, const ColorMapInterface* colors);

 protected:
  bool Matches(int16_t item) const override;

 private:
  const ColorMapInterface* fColors;
};

// The number of a menu item's text after its first character.
int16_t GetMenuItemNumber(TMenu* menu, int16_t item);
