// The desktop theme's drawing of menu items, for the menus and palettes the program draws itself
// (custom menu definitions, torn-off palettes): the item's background in its state, the theme's
// menu font and text colours.
#pragma once

#include <functional>

#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"

enum ThemeMenuState : int16_t {
  kThemeMenuActive = 0,    // plain
  kThemeMenuSelected = 1,  // under the mouse
  kThemeMenuDisabled = 3,
};
enum : int16_t { kThemeMenuItemPlain = 0 };
enum : int16_t { kThemeMenuItemFont = 101 };
// Text colours of menu items, as the theme names them.
enum : int16_t {
  kThemeTextColorMenuItemActive = 34,
  kThemeTextColorMenuItemSelected = 35,
  kThemeTextColorMenuItemDisabled = 36,
};

// The content of an item, drawn in its rectangle after the background (the port's font is the
// menu font and its fore colour the item's text colour).
using MenuItemDrawingProc = std::function<void(const Rect& itemRect)>;

// Draws an item of a menu: its background over itemRect's width, from its top to its bottom
// clipped to menuTop..menuBottom, in the state (plain menu background, the selection colour, or
// plain for a disabled item), then the content. The port's colours, font and pen are restored.
void DrawThemeMenuItem(const Rect& menuRect, const Rect& itemRect, int16_t menuTop, int16_t menuBottom,
                       ThemeMenuState state, int16_t itemType, const MenuItemDrawingProc& drawContent);
// The theme's menu background and selection colours.
RGBColor GetThemeMenuBackgroundColor();
RGBColor GetThemeMenuSelectedColor();
// A theme text colour (the menu item colours above; black for others).
RGBColor GetThemeTextColor(int16_t color);
// Makes the theme's font current in the port (the menu item font: the system font at 12 points).
void UseThemeFont(int16_t fontID);
