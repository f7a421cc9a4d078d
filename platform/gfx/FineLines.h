// Lines through points that lie between pixels, for curves that must print smoothly.
//
// On the screen a curve is drawn through whole pixels, as LineTo draws it. A printer (or a PDF)
// draws many dots per pixel, so a curve recorded only as whole-pixel lines prints as visible
// stair steps. CFinePolyline draws the whole-pixel lines the caller gives and, while a picture is
// being recorded in the port (a printed page, a PDF, a picture for the clipboard), also keeps the
// exact points: the lines are recorded between a comment kFineLinesBegin and a comment
// kFineLinesEnd that holds the exact points, so that a reader that knows the comments (printing)
// draws the polyline through them with the pen in force and skips the lines between them, and a
// reader that does not (an older program, a plain replay on the screen) draws the lines.
//
// kFineLinesEnd data (big-endian): int32 count, then count points, each Fixed v, Fixed h (1/65536
// pixel), in the recording port's local coordinates, as every record of the picture. A long curve
// is cut into several such pairs, each starting at the point the one before ended with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/QDTypes.h"

enum : int16_t { kFineLinesBeginComment = 160, kFineLinesEndComment = 161 };
// The most points one kFineLinesEnd comment holds (its data stays within a comment's 32767 bytes).
constexpr int32_t kMostFinePointsPerComment = 4000;

// A point between pixels, in pixels.
struct FinePoint {
  double v = 0;
  double h = 0;
};

// The points of a kFineLinesEnd comment's data; empty for data that is not such a list.
std::vector<FinePoint> ReadFinePoints(const std::string& data);
// The data of a kFineLinesEnd comment holding the points.
std::string WriteFinePoints(const std::vector<FinePoint>& points);
// Records the kFineLinesEnd comment of the points (current local coordinates) into each picture
// recording in the current port, in that picture's coordinates.
void RecordFinePoints(const std::vector<FinePoint>& points);

// A polyline in the current port: each point as the whole pixel drawn on the screen and the exact
// point it stands for. The recorded comments are closed by Finish or by the destructor.
class CFinePolyline {
 public:
  CFinePolyline() = default;
  ~CFinePolyline();
  CFinePolyline(const CFinePolyline&) = delete;
  CFinePolyline& operator=(const CFinePolyline&) = delete;

  void MoveTo(Point pixel, FinePoint exact);
  void LineTo(Point pixel, FinePoint exact);
  void Finish();

 private:
  bool Recording() const;
  void Flush();

  std::vector<FinePoint> fPoints;
  bool fOpen = false;
};
