// Offscreen worlds for pixel-by-pixel checks of the drawing library.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"

namespace gfxtest {

// A world made current for a test and disposed afterwards.
class World {
 public:
  World(int depth, int16_t width, int16_t height, Rect bounds = {}) {
    if (bounds.IsEmpty()) bounds = Rect{0, 0, height, width};
    GetPort(&fSaved);
    EXPECT_EQ(NewGWorld(&fWorld, int16_t(depth), &bounds, nullptr, nullptr, 0), noErr);
    SetPort(fWorld);
  }
  ~World() {
    SetPort(fSaved);
    DisposeGWorld(fWorld);
  }
  GWorldPtr Get() const { return fWorld; }
  CPixelBuffer& Pixels() const { return *fWorld->Pixels(); }
  // Pixel colour as 0xRRGGBB at pixel coordinates (not local ones).
  uint32_t At(int32_t x, int32_t y) const { return Pixels().GetPixel32(x, y) & 0xFFFFFF; }
  bool Dark(int32_t x, int32_t y) const { return At(x, y) == 0; }
  // All pixels, for comparing whole images.
  std::vector<uint32_t> Snapshot() const {
    std::vector<uint32_t> v;
    for (int32_t y = 0; y < Pixels().Height(); ++y)
      for (int32_t x = 0; x < Pixels().Width(); ++x) v.push_back(At(x, y));
    return v;
  }
  // The set of pixels of a colour, as "x,y" entries.
  int Count(uint32_t rgb) const {
    int n = 0;
    for (int32_t y = 0; y < Pixels().Height(); ++y)
      for (int32_t x = 0; x < Pixels().Width(); ++x) n += At(x, y) == rgb;
    return n;
  }
  // The pixels for which the predicate holds, drawn as text rows ('#' dark, '.' white), to make
  // failures readable.
  std::string Picture(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    std::string s;
    for (int32_t y = y0; y < y1; ++y) {
      for (int32_t x = x0; x < x1; ++x) s += At(x, y) == 0xFFFFFF ? '.' : At(x, y) == 0 ? '#' : 'o';
      s += '\n';
    }
    return s;
  }

 private:
  GWorldPtr fWorld = nullptr;
  GrafPtr fSaved = nullptr;
};

// Deterministic pseudo-random content.
inline void Scribble(uint32_t seed, int16_t w, int16_t h) {
  uint32_t s = seed;
  auto next = [&]() {
    s = s * 1664525u + 1013904223u;
    return s >> 8;
  };
  for (int i = 0; i < 40; ++i) {
    RGBColor c{uint16_t(next()), uint16_t(next()), uint16_t(next())};
    RGBForeColor(&c);
    int16_t l = int16_t(next() % uint32_t(w)), t = int16_t(next() % uint32_t(h));
    Rect r{t, l, int16_t(t + 1 + next() % 12), int16_t(l + 1 + next() % 12)};
    PaintRect(&r);
  }
  RGBColor black{0, 0, 0};
  RGBForeColor(&black);
}

}  // namespace gfxtest
