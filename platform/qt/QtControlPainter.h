// The control painter of the Qt layer (no Qt type in this header).
#pragma once

#include "platform/framework/ControlPainter.h"

// Answers the framework's requests to draw controls, to find the parts of a scroll bar, to run a
// popup menu and to name dialog and selection colours. It declares no fields of its own: a
// control's place and state come in as arguments, so a caller passes the present ones with each
// call.
class CQtControlPainter : public MControlPainter {
 public:
  void DrawPushButton(const Rect& r, const std::string& title, const ControlLook& look) override;
  void DrawCheckBox(const Rect& r, const std::string& title, const ControlLook& look) override;
  void DrawRadioButton(const Rect& r, const std::string& title, const ControlLook& look) override;
  void DrawPopupButton(const Rect& r, const std::string& title, const ControlLook& look) override;
  void DrawFieldFrame(const Rect& r, const ControlLook& look) override;
  void DrawScrollBar(const Rect& r, const ScrollBarLook& look) override;
  // Takes the same rectangle and look as DrawScrollBar and ScrollBarPartRect; the three must agree
  // on the geometry, or a click lands on another part than the one drawn.
  ScrollBarPart ScrollBarPartAt(const Rect& r, const ScrollBarLook& look, Point where) override;
  Rect ScrollBarPartRect(const Rect& r, const ScrollBarLook& look, ScrollBarPart part) override;
  void DrawSeparator(const Rect& r, bool vertical) override;
  void DrawGroupBox(const Rect& r, const std::string& title, const ControlLook& look) override;
  void DrawAlertIcon(const Rect& r, AlertIconKind kind) override;
  void FillDialogBackground(const Rect& r) override;
  RGBColor DialogBackgroundColor() override;
  RGBColor SelectionColor(bool active) override;
  RGBColor SelectedTextColor(bool active) override;
  int16_t PopUpMenu(const std::vector<std::string>& items, const std::vector<bool>& enabled, int16_t current,
                    Point global) override;
  uint32_t CaretBlinkTicks() override;
};
