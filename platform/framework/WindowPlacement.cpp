#include "platform/framework/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The window's size with its frame.
VPoint Outer(const DesktopLayout& desk, const VPoint& size) {
  const VRect& m = desk.frameMargins;
  return VPoint{size.v + m.top + m.bottom, size.h + m.left + m.right};
}

// The part of the free area from `top` down.
VRect FreeFrom(const DesktopLayout& desk, VCoordinate top) {
  VRect room = desk.freeArea;
  room.top = std::clamp(top, desk.freeArea.top, desk.freeArea.bottom);
  return room;
}

// Where a window of the outer height may go without covering the menu bar: below the main window
// when it fits there, else below the menu bar (over the rest of the main window), else above the
// main window (moved down the screen by the user); the tallest of them when it fits in none.
VRect RoomFor(const DesktopLayout& desk, VCoordinate outerHeight) {
  if (desk.mainFrame.IsEmpty()) return desk.freeArea;
  VRect above = desk.freeArea;
  above.bottom = std::clamp(desk.mainFrame.top - kBelowMainWindowGap, above.top, above.bottom);
  const VRect rooms[] = {FreeFrom(desk, desk.mainFrame.bottom + kBelowMainWindowGap),
                         FreeFrom(desk, desk.menuBarBottom + kBelowMainWindowGap), above};
  for (const VRect& room : rooms)
    if (room.Height() >= outerHeight) return room;
  return *std::max_element(std::begin(rooms), std::end(rooms),
                           [](const VRect& a, const VRect& b) { return a.Height() < b.Height(); });
}

// The content size made no larger than the room allows, and no smaller than the smallest size.
VPoint FitIn(const DesktopLayout& desk, const VRect& room, VPoint size, const VPoint& minSize) {
  const VRect& m = desk.frameMargins;
  size.v = std::max({VCoordinate(1), minSize.v, std::min(size.v, room.Height() - m.top - m.bottom)});
  size.h = std::max({VCoordinate(1), minSize.h, std::min(size.h, room.Width() - m.left - m.right)});
  return size;
}

// The content bounds of a window whose frame's top-left corner is asked for: the frame kept
// wholly within the free area as far as its size allows, and the title bar always within it.
VRect ContentAt(const DesktopLayout& desk, VPoint frameCorner, const VPoint& size) {
  const VRect& free = desk.freeArea;
  const VPoint outer = Outer(desk, size);
  frameCorner.v = std::clamp(frameCorner.v, free.top, std::max(free.top, free.bottom - outer.v));
  frameCorner.h = std::clamp(frameCorner.h, free.left, std::max(free.left, free.right - outer.h));
  const VCoordinate top = frameCorner.v + desk.frameMargins.top;
  const VCoordinate left = frameCorner.h + desk.frameMargins.left;
  return VRect{top, left, top + size.v, left + size.h};
}

// How many cascade steps fit along a length of room for an outer length.
int32_t Steps(VCoordinate room, VCoordinate outer) { return room < outer ? 1 : (room - outer) / kCascadeStep + 1; }

}  // namespace

VPoint RoomyWindowSize(const DesktopLayout& desk, const VPoint& size) {
  const VRect room = desk.mainFrame.IsEmpty() ? desk.freeArea : FreeFrom(desk, desk.mainFrame.bottom + kBelowMainWindowGap);
  const VRect& m = desk.frameMargins;
  const VCoordinate width = room.Width() * 2 / 3 - m.left - m.right;
  const VCoordinate height = room.Height() - kRoomyCascadeSteps * kCascadeStep - m.top - m.bottom;
  return VPoint{std::max(size.v, height), std::max(size.h, width)};
}

VRect CascadedWindowBounds(const DesktopLayout& desk, const VPoint& size, const VPoint& minSize, int32_t slot) {
  const VRect room = RoomFor(desk, Outer(desk, size).v);
  const VPoint fitted = FitIn(desk, room, size, minSize);
  const VPoint outer = Outer(desk, fitted);
  const int32_t slots = std::max(1, std::min(Steps(room.Height(), outer.v), Steps(room.Width(), outer.h)));
  const int32_t n = std::max(0, slot) % slots;
  return ContentAt(desk, VPoint{room.top + n * kCascadeStep, room.left + n * kCascadeStep}, fitted);
}

int32_t FirstFreeCascadeSlot(const DesktopLayout& desk, const VPoint& size, const VPoint& minSize,
                             const std::vector<VPoint>& taken) {
  const int32_t count = int32_t(taken.size());
  for (int32_t n = 0; n < count; ++n) {
    const VRect b = CascadedWindowBounds(desk, size, minSize, n);
    if (std::find(taken.begin(), taken.end(), VPoint{b.top, b.left}) == taken.end()) return n;
  }
  return count;
}

VRect ClearOfTheMenuBar(const DesktopLayout& desk, const VRect& content, const VPoint& minSize) {
  const VRect& m = desk.frameMargins;
  // Onto the screen first.
  VPoint size = FitIn(desk, desk.freeArea, VPoint{content.Height(), content.Width()}, minSize);
  VRect placed = ContentAt(desk, VPoint{content.top - m.top, content.left - m.left}, size);
  if (desk.mainFrame.IsEmpty()) return placed;
  const VPoint outer = Outer(desk, size);
  const VRect frame{placed.top - m.top, placed.left - m.left, placed.top - m.top + outer.v, placed.left - m.left + outer.h};
  const bool coversTheBar = frame.top < desk.menuBarBottom && frame.bottom > desk.mainFrame.top &&
                            frame.left < desk.mainFrame.right && frame.right > desk.mainFrame.left;
  if (!coversTheBar) return placed;
  const VRect room = RoomFor(desk, outer.v);
  size = FitIn(desk, room, size, minSize);
  return ContentAt(desk, VPoint{room.top, frame.left}, size);
}

VRect ClearOfShownWindows(const DesktopLayout& desk, const VRect& content, const VPoint& minSize,
                          const std::vector<VPoint>& taken) {
  // Corners this close count as the same place: a window manager may shift a frame by a pixel.
  constexpr VCoordinate kSamePlace = 2;
  auto isTaken = [&](const VRect& r) {
    return std::any_of(taken.begin(), taken.end(), [&](const VPoint& p) {
      return std::abs(p.v - r.top) <= kSamePlace && std::abs(p.h - r.left) <= kSamePlace;
    });
  };
  VRect placed = ClearOfTheMenuBar(desk, content, minSize);
  for (size_t step = 0; step <= taken.size() && isTaken(placed); ++step) {
    const VRect moved{placed.top + kCascadeStep, placed.left + kCascadeStep, placed.bottom + kCascadeStep,
                      placed.right + kCascadeStep};
    const VRect next = ClearOfTheMenuBar(desk, moved, minSize);
    // Pushed back by the edge of the screen: the steps have run out of room.
    if (next.top <= placed.top || next.left <= placed.left) {
      const VPoint size{placed.Height(), placed.Width()};
      return CascadedWindowBounds(desk, size, minSize, FirstFreeCascadeSlot(desk, size, minSize, taken));
    }
    placed = next;
  }
  return placed;
}

VRect PaletteBounds(const DesktopLayout& desk, const VPoint& size, const VRect& front, const std::vector<VRect>& palettes) {
  const VRect& m = desk.frameMargins;
  const VPoint outer = Outer(desk, size);
  auto frameOf = [&](const VRect& content) {
    return VRect{content.top - m.top, content.left - m.left, content.bottom + m.bottom, content.right + m.right};
  };
  std::vector<VRect> others;
  for (const VRect& palette : palettes) others.push_back(frameOf(palette));
  const VRect room = RoomFor(desk, outer.v);
  // The frame's corner moved down past the palettes it would cover; false when it then leaves
  // the room.
  auto clearOfPalettes = [&](VPoint& corner) {
    for (bool moved = true; moved;) {
      moved = false;
      const VRect frame{corner.v, corner.h, corner.v + outer.v, corner.h + outer.h};
      for (const VRect& other : others) {
        const bool overlaps = frame.top < other.bottom && other.top < frame.bottom && frame.left < other.right &&
                              other.left < frame.right;
        if (!overlaps) continue;
        corner.v = other.bottom + kPaletteGap;
        moved = true;
      }
    }
    return corner.v + outer.v <= room.bottom;
  };
  std::vector<VPoint> corners;
  if (!front.IsEmpty()) {
    const VRect document = frameOf(front);
    const VCoordinate top = std::max(document.top, room.top);
    if (document.right + kPaletteGap + outer.h <= desk.freeArea.right) corners.push_back(VPoint{top, document.right + kPaletteGap});
    if (document.left - kPaletteGap - outer.h >= desk.freeArea.left)
      corners.push_back(VPoint{top, document.left - kPaletteGap - outer.h});
  }
  const VPoint edge{room.top, desk.freeArea.right - outer.h};
  corners.push_back(edge);
  for (VPoint corner : corners)
    if (clearOfPalettes(corner)) return ClearOfTheMenuBar(desk, ContentAt(desk, corner, size), size);
  return ClearOfTheMenuBar(desk, ContentAt(desk, edge, size), size);
}

VRect MaximisedWindowBounds(const DesktopLayout& desk, const VPoint& minSize) {
  const VRect& m = desk.frameMargins;
  VRect room = desk.freeArea;
  if (!desk.mainFrame.IsEmpty()) {
    room = FreeFrom(desk, desk.mainFrame.bottom + kBelowMainWindowGap);
    if (room.Height() - m.top - m.bottom < minSize.v) room = FreeFrom(desk, desk.menuBarBottom + kBelowMainWindowGap);
  }
  return VRect{room.top + m.top, room.left + m.left, std::max(room.top + m.top + 1, room.bottom - m.bottom),
               std::max(room.left + m.left + 1, room.right - m.right)};
}
