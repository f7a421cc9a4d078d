// The font backend of the Qt layer (no Qt type in this header).
#pragma once

#include "platform/gfx/FontBackend.h"

class CQtFontBackend : public MFontBackend {
 public:
  bool HasFamily(const std::string& family) override;
  std::vector<std::string> Families() override;
  std::unique_ptr<MFontFace> MakeFace(const std::string& family, int16_t size, bool bold, bool italic) override;
};
