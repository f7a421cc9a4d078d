// The title settings of a notebook result: whether the title is shown, its text and the text
// style it is drawn in. A settings item ('CPin' 20003) with a check box 'show' and a text field
// 'titl' in its panel. Stored after the settings-item part: byte show (non-zero is true); the
// style as int16 font, byte face, byte 0, int16 size, uint16 red, green, blue; the title as a
// length byte and its characters. TGraphTitle and TSimpleTitle are older names that load as
// title formats of their own class.
//
// The same unit has the dialog controls through which residue axes are edited in the sequence's
// own position numbers: TResidueText, a number field that shows and takes residue numbers while
// the program works with 0-based indices, and TResidueCluster, whose buttons 'left' and any other
// set the position fields 'minV' and 'maxV' to the ends of the allowed range.
#pragma once

#include <cstdint>

#include "analysis/SequenceInputStream.h"
#include "platform/core/Types.h"
#include "platform/framework/Controls.h"
#include "ui/RequiredTextFields.h"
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
  // 0 for a hidden title; else the line height of the style (ascent, descent, leading) + 5.
  virtual int16_t GetTitleHeight() const;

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

// Old names of title formats: copies are of their own class.
class TGraphTitle : public TTitleFormat {
 public:
  TGraphTitle() = default;
  TGraphTitle(const TGraphTitle& other, TEventHandler* handler = nullptr) : TTitleFormat(other, handler) {}
  TGraphTitle* Clone(TEventHandler* handler) const override { return new TGraphTitle(*this, handler); }
};
class TSimpleTitle : public TTitleFormat {
 public:
  TSimpleTitle() = default;
  TSimpleTitle(const TSimpleTitle& other, TEventHandler* handler = nullptr) : TTitleFormat(other, handler) {}
  TSimpleTitle* Clone(TEventHandler* handler) const override { return new TSimpleTitle(*this, handler); }
};

// Codes of a residue field's check besides the number field's own.
constexpr int32_t kResidueZeroCode = 20000;
constexpr int32_t kResidueOutsideCode = 20001;
constexpr const char* kResidueRangeMessage = "Sequence position out of range of allowable values.";

class TResidueText : public TNeedsCharsNumberText {
 public:
  TResidueText();
  TEventHandler* Clone() override { return new TResidueText(*this); }
  // 6 empty; 4 not a whole number (characters after it, digits after a point); then, with a
  // numbering, 20000 for 0 and 20001 for a number outside the sequence; else 0.
  int32_t Validate() override;
  void ReportValidationError(int32_t code) override;
  // The text read as a decimal number, truncated; 1 for an empty text.
  int32_t GetValue() const override;
  // With a numbering: the number's index limited to the allowed range, shown as its number.
  void SetValue(int32_t number, bool redraw) override;

  // Gives the field the sequence's numbering and the allowed indices; lower marks the lower field
  // of a pair.
  void SetNumbering(const ResidueNumbering& numbering, int32_t lowestIndex, int32_t highestIndex, bool lower);
  void SetIndexValue(int32_t index, bool redraw);
  int32_t GetIndexValue() const;
  // The lowest index in the lower field, the highest in the other.
  void ResetToBound();
  bool IsNumbered() const { return fNumbered; }

 private:
  ResidueNumbering fNumbering;
  int32_t fLowest = 0;
  int32_t fHighest = 0;
  bool fNumbered = false;
  bool fLower = false;
};

class TResidueCluster : public TCluster {
 public:
  TResidueCluster() = default;
  TEventHandler* Clone() override { return new TResidueCluster(*this); }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
};

// The next stored object when it is a title format, else null (another object is deleted).
TTitleFormat* ReadTitleFormatObject(CStream_AC& stream);
// TTitleFormat with its id; TResidueText, TResidueCluster, TGraphTitle and TSimpleTitle by name.
void RegisterTitleFormatClasses();
