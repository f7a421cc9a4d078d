// The recording side of pictures, called by the drawing calls of the library (internal).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QDTypes.h"
#include "platform/gfx/Regions.h"

class CGrafPort;
struct FinePoint;

class CPictureRecorder {
 public:
  CPictureRecorder(CGrafPort& port, const Rect& frame, Fixed hRes, Fixed vRes, CPictureRecorder* outer);
  CPictureRecorder* Outer() const { return fOuter; }
  PicHandle Result() const { return fHandle; }

  // Each drawing record first writes the state that changed since the last record.
  void Line(CGrafPort& p, Point from, Point to);
  void Text(CGrafPort& p, Point pen, const uint8_t* text, int32_t count);
  void Shape(CGrafPort& p, GrafVerb verb, PicShape shape, const Rect& r, int16_t a, int16_t b,
             const Pattern* fill, bool hilite);
  void Poly(CGrafPort& p, GrafVerb verb, const MacPolygon& poly, const Pattern* fill, bool hilite);
  void Rgn(CGrafPort& p, GrafVerb verb, const MacRegion& rgn, const Pattern* fill, bool hilite);
  // A pixel image given as 32-bit pixels (or 1-bit rows) of the source rectangle.
  void Bits(CGrafPort& p, const CPictureBits& bits);
  void Comment(CGrafPort& p, int16_t kind, const uint8_t* data, int32_t size);
  // The comment that ends a curve's exact points (FineLines.h), its points moved as the lines'.
  void FinePoints(CGrafPort& p, const std::vector<FinePoint>& points);
  // Writes the end record and the header's byte count into the picture's handle.
  void Finish();

 private:
  enum StateSet { kPen = 1, kBack = 2, kText = 4 };
  void Sync(CGrafPort& p, int sets);
  Point ToPic(const CGrafPort& p, Point local) const;
  Rect ToPic(const CGrafPort& p, const Rect& local) const;
  void BeginRecord(uint16_t op);
  void EndRecord();
  void WritePattern(const Pattern& pat);
  void HiliteRecord(bool hilite);

  CGrafPort& fPort;
  Point fOpenOrigin;  // portRect's top-left when the picture was opened
  CPictureRecorder* fOuter;
  Handle fHandle;
  CMemoryStream_AC fStream;
  int64_t fRecordStart = 0;
  CPictureState fLast;
  bool fFirst = true;
  uint64_t fClipStamp = 0;
  Point fClipOrigin{0, 0};
};
