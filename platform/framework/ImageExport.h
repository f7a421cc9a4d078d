// Pictures as pixel images and image files. Pictures (our recorded drawing) are drawn into an
// offscreen world at a scale on white; pixel images become pictures of one pixel-copy record. The
// image-file writer is a hook that the Qt layer fills (PNG, JPEG, BMP, TIFF where Qt has them).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/PathForward.h"
#include "platform/gfx/QDTypes.h"

// Pixels are 0xFFRRGGBB words, row by row without padding.
struct CPixelImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// Draws the picture scaled (scale 1: its frame's size, 72 dpi) onto white. Throws badFileFormat
// for bytes that are not a picture, memFullErr when the image would be too large.
CPixelImage RenderPictureImage(PicHandle picture, double scale = 1.0);
// A picture holding the pixels (frame (0, 0, height, width), 72 dpi); the caller owns it.
PicHandle PictureFromImage(const CPixelImage& image);

// Writes an image file; format "PNG", "JPEG", … ; quality 0-100 for lossy formats, -1 for the
// writer's default. Answers noErr or an error (ioErr when the format cannot be written). The file
// is written safely (platform/files/SafeWrite.h): the hook writes a scratch file beside the path,
// which takes the path's place only once it is complete and on the disk.
using ImageFileWriter = std::function<OSErr(const CPixelImage& image, const std::string& format,
                                            const std::filesystem::path& path, int quality)>;
void SetImageFileWriter(ImageFileWriter writer);
OSErr WriteImageFile(const CPixelImage& image, const std::string& format, const std::filesystem::path& path,
                     int quality = -1);
// The picture drawn at the scale and written as an image file. A failure leaves no new file behind
// and a file that was there as it was.
OSErr ExportPictureAsImage(PicHandle picture, const std::filesystem::path& path, const std::string& format,
                           double scale = 1.0);
