// The font backend of the Qt layer (no Qt type in this header).
#pragma once

#include "platform/gfx/FontBackend.h"

#include <memory>
#include <string>

class CQtFontBackend : public MFontBackend {
 public:
  bool HasFamily(const std::string& family) override;
  std::vector<std::string> Families() override;
  std::unique_ptr<MFontFace> MakeFace(const std::string& family, int16_t size, bool bold, bool italic) override;
};

// A backend that shows every family with the one font of a file (bold and italic included), so
// that what is drawn does not depend on the fonts installed: tests draw golden images with the
// font they ship. Null when the file cannot be read as a font.
std::unique_ptr<MFontBackend> MakeFontFileBackend(const std::string& path);
