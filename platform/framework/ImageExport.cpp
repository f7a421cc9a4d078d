/*
 * Converts between recorded pictures and 32-bit pixel arrays by way of an offscreen world, and
 * writes such arrays to image files through an installed writer. Exporting renders first and
 * writes second. Rendering reports trouble by exception, while the file-writing functions turn a
 * CException_AC into an error code. The writer is shared by the whole program and has to be set
 * before writing can succeed.
 */
#include "platform/framework/ImageExport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/files/SafeWrite.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"

namespace {
ImageFileWriter gWriter;
// Larger images are refused rather than allocated (about 1 GB of pixels).
constexpr int64_t kMaxPixels = int64_t(1) << 28;
}  // namespace

CPixelImage RenderPictureImage(PicHandle picture, double scale) {
  if (picture == nullptr || !IsPicture(*picture, GetHandleSize(picture))) ThrowCException(badFileFormat);
  Rect frame = GetPictureFrame(picture);
  // Each side is rounded to the nearest pixel: 101 units at scale 0.5 make 51. A side that rounds
  // to 0 yields an empty image, not an exception.
  int64_t w = int64_t(std::lround((frame.right - frame.left) * scale));
  int64_t h = int64_t(std::lround((frame.bottom - frame.top) * scale));
  if (w <= 0 || h <= 0) return {};
  // The sides must fit the 16-bit Rect below. The product has its own limit: 20000 by 20000 passes
  // the side test but is 400 million pixels, over the 268,435,456 allowed.
  if (w > 32767 || h > 32767 || w * h > kMaxPixels) ThrowCException(memFullErr);
  Rect bounds{0, 0, int16_t(h), int16_t(w)};
  CPixelImage image;
  {
    OffscreenGWorld world(32, bounds);
    world.Erase();
    DrawPicture(picture, &bounds);
    PixMapHandle pm = GetGWorldPixMap(world.Get());
    const uint8_t* base = reinterpret_cast<const uint8_t*>(GetPixBaseAddr(pm));
    int32_t rowBytes = GetPixRowBytes(pm);
    image.width = int32_t(w);
    image.height = int32_t(h);
    image.pixels.resize(size_t(w * h));
    // Rows are copied one by one because the world's row stride may be longer than the image's
    // unpadded width.
    for (int32_t y = 0; y < image.height; ++y)
      std::memcpy(&image.pixels[size_t(y) * size_t(w)], base + size_t(y) * size_t(rowBytes), size_t(w) * 4);
  }
  for (uint32_t& p : image.pixels) p |= 0xFF000000u;
  return image;
}

PicHandle PictureFromImage(const CPixelImage& image) {
  if (image.width <= 0 || image.height <= 0 || image.width > 32767 || image.height > 32767 ||
      image.pixels.size() != size_t(image.width) * size_t(image.height))
    ThrowCException(paramErr);
  Rect bounds{0, 0, int16_t(image.height), int16_t(image.width)};
  OffscreenGWorld world(32, bounds);
  PixMapHandle pm = GetGWorldPixMap(world.Get());
  uint8_t* base = reinterpret_cast<uint8_t*>(GetPixBaseAddr(pm));
  int32_t rowBytes = GetPixRowBytes(pm);
  for (int32_t y = 0; y < image.height; ++y)
    std::memcpy(base + size_t(y) * size_t(rowBytes), &image.pixels[size_t(y) * size_t(image.width)],
                size_t(image.width) * 4);
  return world.MakePicture(bounds, srcCopy);
}

void SetImageFileWriter(ImageFileWriter writer) { gWriter = std::move(writer); }

OSErr WriteImageFile(const CPixelImage& image, const std::string& format, const std::filesystem::path& path,
                     int quality) {
  if (!gWriter) return ioErr;
  try {
    CSafeFileWrite out(path);
    // Returning here skips Commit, so the scratch file does not replace the file at path.
    if (OSErr err = gWriter(image, format, out.GetScratchPath(), quality); err != noErr) return err;
    out.Commit();
  } catch (const CException_AC& e) {
    return OSErr(e.GetError());
  }
  return noErr;
}

OSErr ExportPictureAsImage(PicHandle picture, const std::filesystem::path& path, const std::string& format,
                           double scale) {
  try {
    CPixelImage image = RenderPictureImage(picture, scale);
    if (image.pixels.empty()) return paramErr;
    return WriteImageFile(image, format, path);
  } catch (const CException_AC& e) {
    return OSErr(e.GetError());
  }
}
