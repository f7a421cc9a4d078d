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

// Every family drawn with the faces of given font files (regular, bold, italic, bold italic; a
// missing file falls back to the regular one), whatever is installed: pictures drawn with it are
// the same on every machine. Tests and image exports use it.
class CQtFontFileBackend : public MFontBackend {
 public:
  explicit CQtFontFileBackend(std::string regular, std::string bold = {}, std::string italic = {},
                              std::string boldItalic = {});
  ~CQtFontFileBackend() override;
  // Whether the regular file could be read as a font.
  bool IsValid() const;
  bool HasFamily(const std::string& family) override;
  std::vector<std::string> Families() override;
  std::unique_ptr<MFontFace> MakeFace(const std::string& family, int16_t size, bool bold, bool italic) override;

 private:
  std::string fFiles[4];
};
