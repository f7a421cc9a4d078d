/*
 * Measures, places and draws the items of several kinds of menu, and walks over the items of a
 * menu. Cell views compute an item's place from its row and column; text views stack rows of
 * differing height. The colour and line views replace only the part of the drawing that differs
 * and pass the rest to TextMenuView. A view's size and its item rectangles must come from the same
 * cell size or row heights, or items would miss their places. The iterators share one stepping
 * loop and differ in Matches. Items count from 1, and 0 stands for no item.
 */
#include "ui/MenuPaletteKinds.h"

#include <algorithm>

#include "platform/core/TextUtils.h"
#include "platform/framework/Appearance.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/ColorState.h"
#include "ui/Colors.h"

namespace {

// Gives null for a null menu or a number outside 1 to CountItems, so callers need one test. The
// pointer refers to the menu's own item and should not be kept while items change.
const CMenuItem* ItemOf(TMenu* menu, int16_t item) {
  return menu != nullptr && item >= 1 && item <= menu->CountItems() ? &menu->GetItem(item) : nullptr;
}

// Also leaves the menu item font set in the current port, which the measuring and drawing after it
// rely on.
FontInfo ThemeFontInfo() {
  UseThemeFont(kThemeMenuItemFont);
  FontInfo info;
  GetFontInfo(&info);
  return info;
}

// The text at the left of the rectangle, on a baseline centred in it.
void DrawTextInRow(const Str255& text, const Rect& rect, bool centred) {
  // Must come before StringWidth and DrawString, which use the port's current font.
  const FontInfo info = ThemeFontInfo();
  const int16_t width = StringWidth(text);
  int16_t left = rect.left;
  // Text wider than the rectangle starts at its left edge instead of running out on both sides.
  if (centred) left = int16_t(rect.left + std::max(0, (rect.Width() - width) / 2));
  // With top 100, height 18, ascent 12 and descent 3 the baseline is 100 + 27 / 2 = 113, so the
  // text spans 101 to 116.
  const int16_t baseline = int16_t(rect.top + (rect.Height() + info.ascent - info.descent) / 2);
  MoveTo(left, baseline);
  DrawString(text);
}

}  // namespace

// ---- CellMenuView ----

int32_t CellMenuView::GetMenuSize(TMenu* menu) {
  if (menu == nullptr) return 0;
  const int16_t columns = GetColumnCount();
  if (columns <= 0) return 0;
  const int32_t cell = GetCellSize();
  // An empty menu is sized as if it had one item, so it still gets a row.
  const int16_t count = std::max<int16_t>(menu->CountItems(), 1);
  // Rounds up: 10 items in 4 columns make 9 / 4 + 1 = 3 rows.
  const int16_t rows = int16_t((count - 1) / columns + 1);
  return PackSize(int16_t(rows * PackedHeight(cell) + 4), int16_t(columns * PackedWidth(cell) + 4));
}

Rect CellMenuView::GetItemRect(TMenu* menu, const Rect& bounds, int16_t item) {
  const int16_t columns = GetColumnCount();
  if (menu == nullptr || columns <= 0) return bounds;
  const int32_t cell = GetCellSize();
  // Items count from 1, cells from 0: with 4 columns item 6 lies in row 1, column 1.
  const int16_t row = int16_t((item - 1) / columns), column = int16_t((item - 1) % columns);
  Rect r;
  r.top = int16_t(bounds.top + fMargins.top + row * PackedHeight(cell));
  r.left = int16_t(bounds.left + fMargins.left + column * PackedWidth(cell));
  r.bottom = int16_t(r.top + PackedHeight(cell));
  r.right = int16_t(r.left + PackedWidth(cell));
  return r;
}

// ---- FillMenuView ----

FillMenuView::FillMenuView(int16_t menuID, ResID patternListID, int16_t columns)
    : CellMenuView(menuID), fColumns(columns), fPatternListID(patternListID) {
  fPatterns = GetResource('PAT#', patternListID);
  if (fPatterns != nullptr && GetHandleSize(fPatterns) >= 2) {
    // Keeps the patterns in memory while the view lives; the destructor makes them purgeable
    // again.
    HNoPurge(fPatterns);
    // The count is big-endian. The casts to uint8_t stop a byte above 0x7F from being
    // sign-extended into the other half.
    fPatternCount = int16_t((uint8_t((*fPatterns)[0]) << 8) | uint8_t((*fPatterns)[1]));
    // Only as many patterns as the list holds.
    fPatternCount = int16_t(std::clamp<int64_t>(fPatternCount, 0, (int64_t(GetHandleSize(fPatterns)) - 2) / 8));
  }
  // The texts are placeholders: DrawItem paints items 1 to fPatternCount by number without reading
  // them.
  if (TMenu* menu = GetMenu())
    for (int16_t i = 0; i < fPatternCount; ++i) menu->InsertItem(0, "*");
}

FillMenuView::~FillMenuView() {
  if (fPatterns != nullptr) HPurge(fPatterns);
}

Rect FillMenuView::GetItemRect(TMenu* menu, const Rect& bounds, int16_t item) {
  Rect r = CellMenuView::GetItemRect(menu, bounds, item);
  // The last item takes the rest of the bounds. With 4 columns item 39 starts in column 2 of its
  // row and covers column 3 as well.
  if (menu != nullptr && item == menu->CountItems() && GetColumnCount() > 0) {
    r.bottom = bounds.bottom;
    r.right = bounds.right;
  }
  return r;
}

void FillMenuView::DrawItem(TMenu* menu, int16_t item, const Rect& rect) {
  if (item >= 1 && item <= fPatternCount) {
    Pattern pattern{};
    GetIndPattern(&pattern, fPatternListID, item);
    Rect swatch = rect;
    InsetRect(&swatch, 2, 2);
    swatch.bottom = int16_t(swatch.bottom + 1);
    PenPat(&pattern);
    // patOr adds only the set pixels of the pattern and leaves the background showing between
    // them.
    PenMode(patOr);
    PaintRect(&swatch);
    // Back to the solid pen first, or the frame would be drawn in the pattern too.
    PenNormal();
    FrameRect(&swatch);
    return;
  }
  if (const CMenuItem* it = ItemOf(menu, item)) DrawTextInRow(it->text, rect, true);
}

// ---- TextMenuView ----

int16_t TextMenuView::ItemHeight(TMenu* menu, int16_t item) {
  const CMenuItem* it = ItemOf(menu, item);
  if (it != nullptr && it->separator) return kThemeMenuSeparatorHeight;
  const FontInfo info = ThemeFontInfo();
  return int16_t(kThemeMenuItemExtraHeight + info.ascent + info.descent);
}

Rect TextMenuView::GetItemRect(TMenu* menu, const Rect& bounds, int16_t item) {
  int16_t top = bounds.top;
  // Row heights differ because of separators, so the tops are summed; GetMenuSize adds up the same
  // ItemHeight values.
  for (int16_t i = 1; i < item; ++i) top = int16_t(top + ItemHeight(menu, i));
  return Rect{top, bounds.left, int16_t(top + ItemHeight(menu, item)), bounds.right};
}

int32_t TextMenuView::GetMenuSize(TMenu* menu) {
  if (menu == nullptr) return 0;
  int32_t height = 0;
  // The least text width, which also serves a menu holding nothing but separators.
  int16_t widest = 24;
  ThemeFontInfo();
  for (int16_t i = 1; i <= menu->CountItems(); ++i) {
    height += ItemHeight(menu, i);
    const CMenuItem& it = menu->GetItem(i);
    if (!it.separator) {
      UseThemeFont(kThemeMenuItemFont);
      widest = std::max(widest, StringWidth(it.text));
    }
  }
  // DrawItem starts the text 24 from the left; the 48 covers that column and as much again. The
  // height is summed in 32 bits and clamped only here.
  return PackSize(ClampToShort(height), int16_t(widest + kThemeMenuItemExtraWidth + 48));
}

void TextMenuView::DrawItem(TMenu* menu, int16_t item, const Rect& rect) {
  const CMenuItem* it = ItemOf(menu, item);
  if (it == nullptr) return;
  if (it->separator) {
    CColorState colors(RGBColor{0xBBBB, 0xBBBB, 0xBBBB});
    const int16_t y = int16_t((rect.top + rect.bottom) / 2);
    MoveTo(int16_t(rect.left + 4), y);
    LineTo(int16_t(rect.right - 5), y);
    return;
  }
  if (it->mark != 0) DrawItemMark(menu, item, Rect{rect.top, int16_t(rect.left + 4), rect.bottom, int16_t(rect.left + 24)});
  DrawItemText(menu, item, Rect{rect.top, int16_t(rect.left + 24), rect.bottom, rect.right});
}

// DrawItem calls this for the text part alone; ColorMenuView overrides it to put a swatch in front
// and then comes back here with a narrower rectangle.
void TextMenuView::DrawItemText(TMenu* menu, int16_t item, const Rect& rect) {
  if (const CMenuItem* it = ItemOf(menu, item)) DrawTextInRow(it->text, rect, false);
}

void TextMenuView::DrawItemMark(TMenu* menu, int16_t item, const Rect& rect) {
  const CMenuItem* it = ItemOf(menu, item);
  if (it == nullptr || it->mark == 0) return;
  if (it->mark != kCheckMark) return DrawTextInRow(Str255(1, char(it->mark)), rect, true);
  // The check mark, drawn as two strokes centred in the mark's room.
  const int16_t cx = int16_t((rect.left + rect.right) / 2), cy = int16_t((rect.top + rect.bottom) / 2);
  PenSize(2, 2);
  MoveTo(int16_t(cx - 5), cy);
  LineTo(int16_t(cx - 2), int16_t(cy + 3));
  LineTo(int16_t(cx + 4), int16_t(cy - 4));
  PenNormal();
}

// ---- ColorMenuView ----

void ColorMenuView::DrawItemText(TMenu* menu, int16_t item, const Rect& rect) {
  Rect textRect = rect;
  if (fColors != nullptr && fColors->HasItemColor(item)) {
    const FontInfo info = ThemeFontInfo();
    // The same baseline as DrawTextInRow computes, so that the 8-pixel swatch stands on the text's
    // line. The two formulas must change together.
    const int16_t baseline = int16_t(rect.top + (rect.Height() + info.ascent - info.descent) / 2);
    Rect swatch{int16_t(baseline - 8), rect.left, baseline, int16_t(rect.left + 8)};
    const CMenuItem* it = ItemOf(menu, item);
    // The item is tested first: it is null whenever the menu is, so menu is not dereferenced then.
    const bool enabled = it != nullptr && it->enabled && menu->IsEnabled();
    {
      CColorState colors;
      // A disabled item shows an empty ring in the disabled text colour, without its own colour.
      if (enabled) {
        colors.SetForeColor(fColors->GetItemColor(item));
        PaintOval(&swatch);
      }
      colors.SetForeColor(GetThemeTextColor(enabled ? kThemeTextColorMenuItemActive : kThemeTextColorMenuItemDisabled));
      FrameOval(&swatch);
    }
    textRect.left = int16_t(swatch.right + 8);
  }
  TextMenuView::DrawItemText(menu, item, textRect);
}

// ---- LinesMenuView ----

void LinesMenuView::DrawItem(TMenu* menu, int16_t item, const Rect& rect) {
  const CMenuItem* it = ItemOf(menu, item);
  // A sample needs the leading character and at least one more for the number. Separators and
  // other texts are drawn as ordinary items.
  if (it == nullptr || it->separator || it->text.size() < 2 || (it->text[0] != '%' && it->text[0] != '#'))
    return TextMenuView::DrawItem(menu, item, rect);
  if (it->mark != 0) DrawItemMark(menu, item, Rect{rect.top, int16_t(rect.left + 4), rect.bottom, int16_t(rect.left + 24)});
  const int16_t value = GetMenuItemNumber(menu, item);
  if (it->text[0] == '%')
    DrawLineStyleSample(rect, value);
  else
    DrawLineWidthSample(rect, value);
}

void LinesMenuView::DrawLineWidthSample(const Rect& r, int16_t width) {
  Rect bar;
  bar.left = int16_t(r.left + 24);
  bar.right = int16_t(r.right - 24);
  // The extra 1 puts the middle on the line DrawLineStyleSample uses: for a row from 0 to 18 and
  // width 4 the bar runs from 8 to 12, around 10.
  bar.top = int16_t((r.top + r.bottom - width + 1) / 2 + 1);
  bar.bottom = int16_t(bar.top + width);
  PaintRect(&bar);
}

void LinesMenuView::DrawLineStyleSample(const Rect& r, int16_t style) {
  const int16_t y = int16_t((r.top + r.bottom) / 2 + 1);
  const int16_t left = int16_t(r.left + 24), right = int16_t(r.right - 24);
  MoveTo(left, y);
  LineTo(right, y);
  // The direction points from the tip to the base, so 1 makes a head pointing left and -1 one
  // pointing right.
  auto head = [y](int16_t tip, int16_t direction) {
    PolyHandle poly = OpenPoly();
    MoveTo(tip, y);
    LineTo(int16_t(tip + direction * 10), int16_t(y - 5));
    LineTo(int16_t(tip + direction * 10), int16_t(y + 5));
    LineTo(tip, y);
    ClosePoly();
    PaintPoly(poly);
    KillPoly(poly);
  };
  // The lowest bit puts a head at the left end, the next one at the right: 3 gives both, 0 a bare
  // line.
  if (style & 0x1) head(left, 1);
  if (style & 0x2) head(right, -1);
}

// ---- Walkers ----

MenuItemIterator::MenuItemIterator(int16_t menuID, int16_t startItem) : fStart(startItem), fMenu(GetMenuById(menuID)) {
  // Counted once here, so items added later are not visited.
  fCount = fMenu != nullptr ? fMenu->CountItems() : 0;
  First();
}

MenuItemIterator::~MenuItemIterator() = default;

bool MenuItemIterator::Matches(int16_t item) const {
  const CMenuItem* it = ItemOf(fMenu, item);
  return it != nullptr && it->text != "-" && !it->separator;
}

int16_t MenuItemIterator::First() {
  fCurrent = 0;
  if (fStart == 0 || fStart > fCount) return 0;
  for (int16_t item = fStart; item <= fCount; ++item)
    if (Matches(item)) return fCurrent = item;
  return 0;
}

int16_t MenuItemIterator::Next() {
  // Once the end is reached the iterator stays at 0 until First is called again.
  if (fCurrent == 0 || fCurrent >= fCount) return fCurrent = 0;
  for (int16_t item = int16_t(fCurrent + 1); item <= fCount; ++item)
    if (Matches(item)) return fCurrent = item;
  return fCurrent = 0;
}

bool MarkedItemIterator::Matches(int16_t item) const {
  const CMenuItem* it = ItemOf(fMenu, item);
  return it != nullptr && it->text.size() >= 2 && it->text[0] == fMark;
}

int16_t MarkedItemIterator::GetItemValue() const { return GetMenuItemNumber(fMenu, fCurrent); }

ColorItemIterator::ColorItemIterator(int16_t menuID, const ColorMapInterface* colors)
    : MenuItemIterator(menuID, 1), fColors(colors) {
  // The base constructor's own First cannot reach this class's Matches, since virtual calls there
  // stop at the base. The search is repeated now that fColors is set.
  First();
}

bool ColorItemIterator::Matches(int16_t item) const {
  return fColors != nullptr && ItemOf(fMenu, item) != nullptr && fColors->HasItemColor(item);
}

int16_t GetMenuItemNumber(TMenu* menu, int16_t item) {
  const CMenuItem* it = ItemOf(menu, item);
  if (it == nullptr || it->text.empty()) return 0;
  // Skips the leading character: "#12" gives 12. The test for an empty text above matters, because
  // substr(1) would throw on one.
  return int16_t(StringToNum(std::string_view(it->text).substr(1)));
}
