// The styled-text engine's drawing device on the program's drawing ports: text measured with the
// whole-pixel advances of the drawing library and drawn at the positions measured, so that the
// caret, the highlight, the screen and printed pages agree; regions, clipping, pens, shapes and
// pixel scrolling of the port. Characters are Mac OS Roman bytes up to here and become Unicode
// only inside the font backend.
#pragma once

#include <memory>

#include "textengine/TextPort.h"

struct CGrafPort;

class CGrafTextPort : public CStyledTextPort {
 public:
  // Draws into port (not owned; it must outlive this object).
  explicit CGrafTextPort(CGrafPort* port);
  ~CGrafTextPort() override;
  CGrafPort* Port() const { return fPort; }

  void SetTextFont(int16_t family) override;
  void SetTextFace(int16_t face) override;
  void SetTextSize(int16_t size) override;
  void SetTextMode(int16_t mode) override;
  void SetSpaceExtra(Fixed extra) override;
  void SetCharExtra(Fixed extra) override;
  TextFontMetrics GetFontMetrics() override;
  void MeasureChars(const uint16_t* chars, int32_t count, int32_t* positions) override;
  void MoveTo(int32_t h, int32_t v) override;
  void DrawChars(const uint16_t* chars, int32_t count) override;
  void SetForeColor(const RGBColor& c) override;
  void SetBackColor(const RGBColor& c) override;
  void EraseRect(const LongRect& r) override;
  void InvertRect(const LongRect& r) override;
  void FillRect(const LongRect& r, const RGBColor& c) override;
  void FrameRect(const LongRect& r, int16_t penSize, const RGBColor& c) override;
  bool GetFontNumber(const std::string& name, int16_t* family) override;
  std::string GetFontName(int16_t family) override;
  int16_t ApplicationFont() override;

  RegionHandle NewRegion() override;
  void DisposeRegion(RegionHandle region) override;
  void SetRegionToRect(RegionHandle region, const LongRect& r) override;
  void CopyRegion(RegionHandle from, RegionHandle to) override;
  void UnionRegions(RegionHandle a, RegionHandle b, RegionHandle out) override;
  void IntersectRegions(RegionHandle a, RegionHandle b, RegionHandle out) override;
  void DiffRegions(RegionHandle a, RegionHandle b, RegionHandle out) override;
  bool IsRegionEmpty(RegionHandle region) override;
  bool IsRegionRectangular(RegionHandle region) override;
  LongRect RegionBounds(RegionHandle region) override;

  LongPoint GetOrigin() const override;
  void SetOrigin(const LongPoint& origin) override;
  void GetClip(RegionHandle out) override;
  void SetClip(RegionHandle clip) override;
  void ClipToRect(const LongRect& r) override;
  LongRect PortRect() const override;

  void PenNormal() override;
  void SetPenSize(int16_t width, int16_t height) override;
  void SetPenMode(int16_t mode) override;
  void SetPenPattern(const uint8_t pattern[8]) override;
  void LineTo(int32_t h, int32_t v) override;
  void PaintRect(const LongRect& r) override;
  void FrameOval(const LongRect& r) override;
  void PaintOval(const LongRect& r) override;
  void FrameRoundRect(const LongRect& r, int16_t width, int16_t height) override;
  void PaintRoundRect(const LongRect& r, int16_t width, int16_t height) override;
  void FrameArc(const LongRect& r, int16_t start, int16_t extent) override;
  void PaintArc(const LongRect& r, int16_t start, int16_t extent) override;
  void FramePenRect(const LongRect& r) override;
  void HighlightRect(const LongRect& r) override;
  RGBColor HighlightColor() const override;
  void ScrollRect(const LongRect& r, int32_t dh, int32_t dv, RegionHandle update) override;
  void DrawImage(const uint32_t* pixels, int32_t width, int32_t height, const LongRect& destination,
                 int16_t mode) override;

 private:
  CGrafPort* fPort;
};

// A drawing port with its own 32-bit pixels and the engine port over it: an offscreen page to
// draw documents into (tests, image exports) without the drawing library's headers, whose
// QuickDraw records share names with the engine's.
class CGrafCanvas {
 public:
  CGrafCanvas(int32_t width, int32_t height);
  ~CGrafCanvas();
  CGrafCanvas(const CGrafCanvas&) = delete;
  CGrafCanvas& operator=(const CGrafCanvas&) = delete;
  CGrafTextPort* TextPort() { return fTextPort.get(); }
  int32_t Width() const { return fWidth; }
  int32_t Height() const { return fHeight; }
  // 0xRRGGBB of a pixel (pixel coordinates).
  uint32_t Pixel(int32_t x, int32_t y) const;
  // Every pixel white again.
  void Clear();
  // The colour a highlighted selection is shown in (0xRRGGBB).
  uint32_t HighlightColor() const;

 private:
  int32_t fWidth;
  int32_t fHeight;
  CGrafPort* fPort;
  std::unique_ptr<CGrafTextPort> fTextPort;
};

// Draws the program's picture bytes into a frame of a drawing-library port; false when the port
// is not one or the bytes are not a picture.
bool DrawPictureBytes(CStyledTextPort* port, const uint8_t* bytes, size_t size, const LongRect& frame);

// Makes the engine's offscreen ports (the drawing buffer and the measuring port) ports of the
// drawing library.
void InstallGrafOffscreenPorts();
// The whole device layer: the offscreen ports and the drawing of embedded pictures; call before
// the engine starts.
void InstallGrafTextPorts();
