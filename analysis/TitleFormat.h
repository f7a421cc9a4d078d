// The title settings of a notebook result: whether the title is shown, its text and the text
// style it is drawn in. A settings item ('CPin' 20003) with a check box 'show' and a text field
// 'titl' in its panel. Stored after the settings-item part: byte show (non-zero is true); the
// style as int16 font, byte face, byte 0, int16 size, uint16 red, green, blue; the title as a
// length byte and its characters.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "ui/ControlPanelItem.h"

constexpr ClassID_AC kTitleFormatClassID = 0x30007;
constexpr int16_t kTitleFormatPanelID = 20003;
// The style a new title takes ('TxSt' resource): int16 font, byte face, a byte skipped, int16
// size, three uint16 colour components.
constexpr ResID kTitleTextStyleID = 7003;

struct TitleTextStyle {
  int16_t font = 0;
  uint8_t face = 0;
  int16_t size = 0;
  RGBColor color{};
};

class TTitleFormat : public TControlPanelItem {
 public:
  TTitleFormat() = default;  // shown, no text, a style of zeros
  // Shown, the text, the style of 'TxSt' 7003 (zeros when the resource is missing).
  explicit TTitleFormat(const Str255& title);
  TTitleFormat(const TTitleFormat& other, TEventHandler* handler = nullptr);

  TTitleFormat* Clone(TEventHandler* handler) const override;
  virtual TTitleFormat* CopyFormat() const { return Clone(nullptr); }
  int16_t GetPanelResourceID() const override { return kTitleFormatPanelID; }
  int32_t GetClassID() const override { return int32_t(kTitleFormatClassID); }
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;

  bool IsShown() const { return fShow; }
  void SetShown(bool show) { fShow = show; }
  const Str255& GetTitle() const { return fTitle; }
  void SetTitle(const Str255& title) { fTitle = title.substr(0, kMaxPString); }
  const TitleTextStyle& GetStyle() const { return fStyle; }
  void SetStyle(const TitleTextStyle& style) { fStyle = style; }

 private:
  bool fShow = true;
  Str255 fTitle;
  TitleTextStyle fStyle;
};

// The next stored object when it is a title format, else null (another object is deleted).
TTitleFormat* ReadTitleFormatObject(CStream_AC& stream);
void RegisterTitleFormatClasses();
