// How controls look: the framework's controls are views that ask a control painter to draw
// their parts, so that they take the desktop's native look. The Qt layer installs a painter that
// draws with the native style into the current port's pixels; the built-in painter (used where no
// other is installed, and for ports without pixels such as pictures being recorded) draws plain
// outlines with the port's own drawing calls.
//
// Rectangles and points are the current port's local coordinates; texts are Mac OS Roman.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/QDTypes.h"

struct ControlLook {
  bool enabled = true;    // false draws the control dimmed
  bool active = true;     // its window is the active one
  bool pressed = false;   // the mouse is down inside it
  bool focused = false;   // it has the keyboard
  bool isDefault = false; // the default button (drawn with the ring)
  int16_t value = 0;      // check boxes and radios: 0 off, 1 on, 2 mixed
};

// Parts of a scroll bar.
enum ScrollBarPart : int16_t {
  kScrollNone = 0,
  kScrollUpArrow = 1,    // towards the minimum
  kScrollDownArrow = 2,  // towards the maximum
  kScrollPageUp = 3,
  kScrollPageDown = 4,
  kScrollThumb = 5,
  kScrollTrack = 6,      // the whole groove between the arrows
};

struct ScrollBarLook {
  ControlLook look;
  bool vertical = true;
  int32_t value = 0, minimum = 0, maximum = 0, page = 0;
  ScrollBarPart pressedPart = kScrollNone;
};

// The three alert icons, and the program's own icon (About windows).
enum AlertIconKind : int16_t { kAlertIconNote = 0, kAlertIconCaution = 1, kAlertIconStop = 2, kAlertIconApplication = 3 };

class MControlPainter {
 public:
  virtual ~MControlPainter();
  virtual void DrawPushButton(const Rect& r, const std::string& title, const ControlLook& look) = 0;
  virtual void DrawCheckBox(const Rect& r, const std::string& title, const ControlLook& look) = 0;
  virtual void DrawRadioButton(const Rect& r, const std::string& title, const ControlLook& look) = 0;
  // A popup button showing the chosen item's text.
  virtual void DrawPopupButton(const Rect& r, const std::string& title, const ControlLook& look) = 0;
  // The sunken frame of a text field or list, with its inside filled with the base colour.
  virtual void DrawFieldFrame(const Rect& r, const ControlLook& look) = 0;
  virtual void DrawScrollBar(const Rect& r, const ScrollBarLook& look) = 0;
  virtual ScrollBarPart ScrollBarPartAt(const Rect& r, const ScrollBarLook& look, Point where) = 0;
  // The rectangle of a part (the thumb and the track, for dragging).
  virtual Rect ScrollBarPartRect(const Rect& r, const ScrollBarLook& look, ScrollBarPart part) = 0;
  virtual void DrawSeparator(const Rect& r, bool vertical) = 0;
  virtual void DrawGroupBox(const Rect& r, const std::string& title, const ControlLook& look) = 0;
  virtual void DrawAlertIcon(const Rect& r, AlertIconKind kind) = 0;
  // Fills the rectangle with the colour of dialog and window backgrounds.
  virtual void FillDialogBackground(const Rect& r) = 0;
  virtual RGBColor DialogBackgroundColor() = 0;
  // The colours of selected text and list rows.
  virtual RGBColor SelectionColor(bool active) = 0;
  virtual RGBColor SelectedTextColor(bool active) = 0;
  // Shows a popup menu of the items with `current` (1-based) checked, its top-left at the global
  // point; answers the item chosen (1-based) or 0 when none was. Items starting with '-' are
  // separators.
  virtual int16_t PopUpMenu(const std::vector<std::string>& items, const std::vector<bool>& enabled,
                            int16_t current, Point global) = 0;
  // Half the period of the caret's blinking, in ticks.
  virtual uint32_t CaretBlinkTicks() = 0;
};

// The painter controls use: the installed one, or the built-in one for ports that have no pixels
// (recording a picture) or when none is installed.
MControlPainter& GetControlPainter();
void SetControlPainter(MControlPainter* painter);  // not owned; null restores the built-in one
// The built-in painter (plain outlines drawn with the port's drawing calls).
MControlPainter& GetBuiltInControlPainter();

// Replaces popup menus in tests: the chooser is asked instead of the painter (an empty function
// restores the painter's menus).
using PopupMenuChooser = int16_t (*)(const std::vector<std::string>& items, int16_t current);
void SetPopupMenuChooser(PopupMenuChooser chooser);
int16_t ChooseFromPopupMenu(const std::vector<std::string>& items, const std::vector<bool>& enabled,
                            int16_t current, Point global);
