/*
 * Records the current port's colours, with its pen or text settings where wanted, and sets them
 * back later, either through the scoped CColorState object or through paired save and restore
 * functions on plain structs. Both halves work on whichever port is current when they run, so the
 * same port must be current at the save and at the restore.
 */
#include "ui/ColorState.h"

#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"

CColorState::CColorState() { Save(); }

CColorState::CColorState(const RGBColor& fore) {
  // Save comes before the new colour is set: the destructor restores what was recorded, so the
  // other order would leave the port in the new colour.
  Save();
  SetForeColor(fore);
}

CColorState::CColorState(const RGBColor& fore, const RGBColor& back) {
  Save();
  SetForeColor(fore);
  SetBackColor(back);
}

CColorState::~CColorState() { Restore(); }

void CColorState::SetForeColor(const RGBColor& rgb) {
  RGBColor current;
  GetForeColor(&current);
  if (!(current == rgb)) RGBForeColor(&rgb);
}

void CColorState::SetBackColor(const RGBColor& rgb) {
  RGBColor current;
  GetBackColor(&current);
  if (!(current == rgb)) RGBBackColor(&rgb);
}

void CColorState::Save() {
  GetForeColor(&fFore);
  GetBackColor(&fBack);
}

void CColorState::Restore() {
  SetForeColor(fFore);
  SetBackColor(fBack);
}

void SavePenAndColors(SavedPenAndColors& saved) {
  GetForeColor(&saved.foreColor);
  GetBackColor(&saved.backColor);
  GetPenState(&saved.penState);
}

void RestorePenAndColors(const SavedPenAndColors& saved) {
  SetPenState(&saved.penState);
  RGBForeColor(&saved.foreColor);
  RGBBackColor(&saved.backColor);
}

void SaveTextAndColors(SavedTextAndColors& saved) {
  GrafPtr port = GetQDGlobalsThePort();
  GetForeColor(&saved.foreColor);
  GetBackColor(&saved.backColor);
  saved.textFont = GetPortTextFont(port);
  saved.textFace = GetPortTextFace(port);
  saved.textSize = GetPortTextSize(port);
  saved.textMode = GetPortTextMode(port);
}

void RestoreTextAndColors(const SavedTextAndColors& saved) {
  TextFont(saved.textFont);
  TextFace(saved.textFace);
  TextSize(saved.textSize);
  TextMode(saved.textMode);
  RGBForeColor(&saved.foreColor);
  RGBBackColor(&saved.backColor);
}
