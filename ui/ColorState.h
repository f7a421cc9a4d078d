// Savers of the current port's drawing state: colours, pen, text. Drawing code all over the
// program uses them to leave the port as it found it.
#pragma once

#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"

// RGB colours: black (0, 0, 0) by default, white is all ones.
inline constexpr RGBColor kBlackRGB{0, 0, 0};
inline constexpr RGBColor kWhiteRGB{0xFFFF, 0xFFFF, 0xFFFF};
inline void MakeBlackColor(RGBColor& rgb) { rgb = kBlackRGB; }
inline void CopyRGBColor(const RGBColor& from, RGBColor& to) {
  if (&from != &to) to = from;
}
inline RGBColor MakeRGBColor(uint16_t red, uint16_t green, uint16_t blue) { return RGBColor{red, green, blue}; }

// The foreground and background colours of the current port, set back when the object goes: a
// scoped guard around drawing in a colour.
class CColorState {
 public:
  CColorState();                                     // records the port's colours
  explicit CColorState(const RGBColor& fore);        // records, then sets the foreground
  CColorState(const RGBColor& fore, const RGBColor& back);
  ~CColorState();
  CColorState(const CColorState&) = delete;
  CColorState& operator=(const CColorState&) = delete;

  // Make the colour the port's, skipping the call when it already is.
  void SetForeColor(const RGBColor& rgb);
  void SetBackColor(const RGBColor& rgb);
  // Records the port's current colours again.
  void Save();
  // Sets the recorded colours back.
  void Restore();

 private:
  RGBColor fFore;
  RGBColor fBack;
};

struct SavedPenAndColors {
  RGBColor foreColor;
  RGBColor backColor;
  PenState penState;
};
void SavePenAndColors(SavedPenAndColors& saved);
// The pen state, then the two colours.
void RestorePenAndColors(const SavedPenAndColors& saved);

struct SavedTextAndColors {
  RGBColor foreColor;
  RGBColor backColor;
  int16_t textFont = 0;
  uint8_t textFace = 0;
  int16_t textSize = 0;
  int16_t textMode = 0;
};
void SaveTextAndColors(SavedTextAndColors& saved);
// Font, face, size and mode, then the two colours.
void RestoreTextAndColors(const SavedTextAndColors& saved);

// Pen and colours saved for a scope, restored also when drawing fails.
class CPenAndColorsSaver {
 public:
  CPenAndColorsSaver() { SavePenAndColors(fSaved); }
  ~CPenAndColorsSaver() { RestorePenAndColors(fSaved); }
  CPenAndColorsSaver(const CPenAndColorsSaver&) = delete;
  CPenAndColorsSaver& operator=(const CPenAndColorsSaver&) = delete;

 private:
  SavedPenAndColors fSaved;
};
