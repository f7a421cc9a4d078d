// A window for view resources that finds the view under the mouse that takes a drop by each
// candidate's real shape (its own containment test), not only its rectangle, and that zooms to a
// rectangle of its own.
#pragma once

#include "platform/framework/DragTargets.h"

class TDragDropWindow : public TDragWindow {
 public:
  TDragDropWindow();
  TEventHandler* Clone() override;

  // The framework's search, where a hit must also pass the view's containment test.
  TView* FindListedViewAt(const CDragContents& drag, const VPoint& globalPoint, VPoint& where) override;

  // The rectangle the window zooms to (screen coordinates): the stored zoom rectangle, each edge
  // that is 0 taken from the desktop's bounds inset by 4; then, with the window's width w and
  // height h, left + (100 - w), right + (w - 100), bottom + h (16-bit coordinates).
  Rect GetStandardStateRect() const;
  // The stored zoom rectangle (all 0 at first).
  Rect fStdStateRect{0, 0, 0, 0};
  // Zooms: the window takes its standard-state rectangle.
  void ZoomToStandardState();
};

// Registers "TDragDropWindow" by name for view resources.
void RegisterDragDropWindowClasses();
