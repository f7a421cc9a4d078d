// The built-in box font: every printable character is a solid box with fixed metrics. It stands
// in for real fonts where none can be loaded (programs without the Qt layer, tools) and gives
// tests text measurements that do not depend on the installed fonts.
#pragma once

#include "platform/gfx/FontBackend.h"

class CBoxFontBackend : public MFontBackend {
 public:
  // advance: the width of every character in pixels at every size; 0 makes it 6/10 of the size
  // (at least 1). Control characters other than tab are 0 wide.
  explicit CBoxFontBackend(int16_t advance = 0) : fAdvance(advance) {}
  bool HasFamily(const std::string& family) override;
  std::vector<std::string> Families() override;
  std::unique_ptr<MFontFace> MakeFace(const std::string& family, int16_t size, bool bold, bool italic) override;

 private:
  int16_t fAdvance;
};

// The box backend used when no other is installed.
MFontBackend& DefaultBoxFontBackend();
