// Where document windows go on the desktop when they first show.
//
// The program's main window, which holds the menu bar, sits at the top of the screen's free area.
// A new document window that nothing has placed opens in the room below it, each one a step right
// and down from the one before (cascading) and starting again at the top when the steps run out
// of room. A window placed by the program or by a document's saved window state stays where it
// was put, unless it would cover the main window's menu bar: then it moves down below the main
// window. Either way the whole window, title bar included, ends up on the screen, made smaller
// (not below its smallest size) when it is larger than the room it goes to. Modeless dialogs
// keep their place as long as they leave the menu bar free; modal dialogs and alerts place
// themselves.
//
// Pure functions of the desktop's layout, so that they are tested without a screen.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

// The desktop as the window system reports it (screen coordinates, in pixels).
struct DesktopLayout {
  VRect freeArea;              // the screen less its panels and docks
  VRect mainFrame;             // the main window with its frame; empty when it does not show
  VCoordinate menuBarBottom = 0;  // the bottom edge of the main window's menu bar
  // What the window manager puts around a window's content: top the title bar, then the borders.
  VRect frameMargins;
};

// The gap between the main window and the windows below it, and the step between cascaded
// windows (each title bar stays visible behind the next).
constexpr VCoordinate kBelowMainWindowGap = 4;
constexpr VCoordinate kCascadeStep = 24;

// The content size of a new document window that uses the screen: two thirds of the width of the
// room below the main window, and as tall as that room less a few cascade steps (so that the next
// windows still cascade); never smaller than `size`, the size the window was made with. The room
// is what it is on a small screen too: CascadedWindowBounds then makes the window fit.
VPoint RoomyWindowSize(const DesktopLayout& desk, const VPoint& size);
// The cascade steps a window that uses the screen leaves below it.
constexpr int32_t kRoomyCascadeSteps = 3;

// The content bounds of a new window of the content size in cascade slot `slot` (0 the first).
VRect CascadedWindowBounds(const DesktopLayout& desk, const VPoint& size, const VPoint& minSize, int32_t slot);
// The first cascade slot where none of the windows shown (their content's top-left corners in
// `taken`) is; past the slots that fit, the slots wrap round.
int32_t FirstFreeCascadeSlot(const DesktopLayout& desk, const VPoint& size, const VPoint& minSize,
                             const std::vector<VPoint>& taken);
// The content bounds of a window put at `content`: unchanged when it is wholly on the screen and
// leaves the menu bar free; otherwise moved (and made smaller where it must) as said above.
VRect ClearOfTheMenuBar(const DesktopLayout& desk, const VRect& content, const VPoint& minSize);
// As ClearOfTheMenuBar, and then moved on by cascade steps while one of the windows shown (their
// content's top-left corners in `taken`) already stands where it would: documents saved in the
// same place (each opened from the place it was saved in) open one below and beside the other,
// as new windows do, not exactly on top of each other. When the steps run out of room, the first
// free cascade slot.
VRect ClearOfShownWindows(const DesktopLayout& desk, const VRect& content, const VPoint& minSize,
                          const std::vector<VPoint>& taken);
// The content bounds of a palette (a floating window) that nothing has placed, of the content
// size: beside the front document window (its content bounds `front`; empty when none shows),
// right of it where the screen has room, else left of it, its top level with the document's, so
// that it covers none of the document; where neither side has room, at the right edge of the
// screen below the main window. Palettes showing already (their content bounds in `palettes`)
// stay uncovered: the palette goes below them. Always wholly on the screen and off the menu bar.
// Modal dialogs and alerts, centred across the screen, stay clear of a palette at either side.
VRect PaletteBounds(const DesktopLayout& desk, const VPoint& size, const VRect& front, const std::vector<VRect>& palettes);
// The gap between a palette and what it stands beside.
constexpr VCoordinate kPaletteGap = 8;

// The content bounds of a document window the user maximises: all of the room below the main
// window, so that the menu bar stays in sight (below the menu bar when the room below the main
// window is lower than the window's smallest height); the whole free area when the main window
// does not show.
VRect MaximisedWindowBounds(const DesktopLayout& desk, const VPoint& minSize);
