/*
 * Draws a polyline in whole pixels and, while a picture is recording, gathers the exact points
 * beside it and turns them into comment data or back. MoveTo ends the polyline before it and keeps
 * its point; the first LineTo opens a comment pair, and Flush closes it with the points gathered.
 * Whether points are kept is settled at MoveTo, so a recording begun later gets plain lines until
 * the next MoveTo.
 */
#include "platform/gfx/FineLines.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "platform/core/Handles.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"

namespace {

constexpr double kFixedOne = 65536.0;

void PutLong(std::string& out, int32_t v) {
  const auto u = uint32_t(v);
  out += char(u >> 24);
  out += char(u >> 16);
  out += char(u >> 8);
  out += char(u);
}

int32_t GetLong(const std::string& in, size_t at) {
  return int32_t(uint32_t(uint8_t(in[at])) << 24 | uint32_t(uint8_t(in[at + 1])) << 16 |
                 uint32_t(uint8_t(in[at + 2])) << 8 | uint32_t(uint8_t(in[at + 3])));
}

// 1.5 pixels gives 98304. NaN gives 0, and the clamp comes before the cast, which is undefined for
// a double that does not fit.
int32_t ToFixed(double pixels) {
  const double fixed = std::round(pixels * kFixedOne);
  if (!(fixed == fixed)) return 0;
  return int32_t(std::clamp(fixed, double(INT32_MIN), double(INT32_MAX)));
}

void Comment(int16_t kind, const std::string& data) {
  Handle h = data.empty() ? nullptr : NewHandleFromBytes(data.data(), data.size());
  PicComment(kind, int16_t(data.size()), h);
  if (h != nullptr) DisposeHandle(h);
}

}  // namespace

std::vector<FinePoint> ReadFinePoints(const std::string& data) {
  std::vector<FinePoint> points;
  if (data.size() < 4) return points;
  const int32_t count = GetLong(data, 0);
  // The size must match the count exactly: 2 points need 20 bytes. The count is bounded before it
  // is multiplied or used to reserve.
  if (count < 0 || count > kMostFinePointsPerComment || data.size() != 4 + size_t(count) * 8) return points;
  points.reserve(size_t(count));
  for (size_t at = 4; at < data.size(); at += 8)
    points.push_back(FinePoint{GetLong(data, at) / kFixedOne, GetLong(data, at + 4) / kFixedOne});
  return points;
}

std::string WriteFinePoints(const std::vector<FinePoint>& points) {
  std::string data;
  data.reserve(4 + points.size() * 8);
  PutLong(data, int32_t(points.size()));
  for (const FinePoint& p : points) {
    PutLong(data, ToFixed(p.v));
    PutLong(data, ToFixed(p.h));
  }
  return data;
}

CFinePolyline::~CFinePolyline() { Finish(); }

bool CFinePolyline::Recording() const { return GetQDGlobalsThePort()->picSave != nullptr; }

void CFinePolyline::MoveTo(Point pixel, FinePoint exact) {
  Finish();
  ::MoveTo(pixel.h, pixel.v);
  if (!Recording()) return;
  fPoints.assign(1, exact);
}

void CFinePolyline::LineTo(Point pixel, FinePoint exact) {
  // Opening here and not in MoveTo keeps a move without a line from leaving an empty pair.
  if (!fPoints.empty() && !fOpen) {
    Comment(kFineLinesBeginComment, std::string());
    fOpen = true;
  }
  ::LineTo(pixel.h, pixel.v);
  if (fPoints.empty()) return;
  fPoints.push_back(exact);
  // A full comment is closed; the next goes on from its last point.
  if (int32_t(fPoints.size()) >= kMostFinePointsPerComment) {
    // Copied first, since Flush clears the list.
    const FinePoint last = fPoints.back();
    Flush();
    fPoints.assign(1, last);
  }
}

void CFinePolyline::Flush() {
  if (fOpen) RecordFinePoints(fPoints);
  fOpen = false;
  fPoints.clear();
}

void CFinePolyline::Finish() { Flush(); }
