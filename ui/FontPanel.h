// The font panel: a floating window (view 9190) listing the installed font families ('fams') and
// the sizes ('sizs'). While it is up it shows the font and size of the current selection; picking
// a family or a size tells the format manager the family, the selection's style and the size,
// which it applies to the selection as the font-panel command 9302.
#pragma once

#include <string>
#include <vector>

#include "platform/framework/Window.h"
#include "ui/FormatManager.h"

constexpr ResID kFontPanelView = 9190;

class TFontPanelWindow : public TWindow {
 public:
  TFontPanelWindow() = default;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // Closing only hides the panel.
  void CloseByUser() override { Show(false, false); }
  void SetManager(TFormatManager* manager) { fManager = manager; }
  // Shows the selection's family and size (rows selected, nothing sent).
  void ShowSelection(int16_t family, int16_t style, int16_t size);

 private:
  void SendChoice();
  TFormatManager* fManager = nullptr;
  int16_t fStyle = 0;
  bool fShowing = false;
};

class TFontPanelWindowController : public MFontPanel {
 public:
  explicit TFontPanelWindowController(TFormatManager& manager) : fManager(manager) {}
  ~TFontPanelWindowController() override;
  bool IsVisible() override;
  void ShowOrHide() override;
  void SetFontInfoForSelection(int16_t family, int16_t style, int16_t size, const RGBColor& color) override;
  TFontPanelWindow* GetWindow() const { return fWindow; }

 private:
  TFormatManager& fManager;
  TFontPanelWindow* fWindow = nullptr;
  int16_t fFamily = 0, fStyle = 0, fSize = 12;
};

// The sizes the panel offers.
const std::vector<int16_t>& FontPanelSizes();
void RegisterFontPanelClasses();
