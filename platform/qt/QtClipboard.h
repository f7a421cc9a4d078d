// The system clipboard as the framework's scrap, and image files, through Qt. No Qt type here.
//
// Flavours at the boundary: 'TEXT' is plain text (Mac OS Roman with CR line ends inside the
// program, UTF-8 with LF outside); 'utf8' is plain text too, UTF-8 on both sides, and when put it
// is the plain text other programs get (it keeps the Greek letters 'TEXT' cannot); 'PICT' is our picture bytes under a private type and, for other
// programs, the picture drawn as an image (an image put by another program reads back as a
// picture of its pixels); every other flavour is a private MIME type
// "application/x-quillon-<type>" (the four characters, others as %XX).
#pragma once

#include <memory>
#include <string>

#include "platform/framework/Clipboard.h"
#include "platform/framework/ImageExport.h"

class CQtScrapHost : public MScrapHost {
 public:
  CQtScrapHost();
  ~CQtScrapHost() override;
  void Clear() override;
  void PutFlavor(OSType type, const std::string& bytes) override;
  void PromiseFlavor(OSType type, std::function<std::string()> make) override;
  void KeepPromises() override;
  bool GetFlavor(OSType type, std::string& bytes) override;
  std::vector<OSType> GetFlavors() override;
  uint32_t GetChangeCount() override;

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

// The MIME type a flavour travels under, and back (0 when the MIME type is no flavour of ours).
std::string ScrapFlavorMimeType(OSType type);
OSType ScrapFlavorFromMimeType(const std::string& mime);

// Writes an image file through Qt's image writers (the ImageFileWriter hook) at the path as it
// stands; WriteImageFile gives it a scratch file of a safe write.
OSErr QtWriteImageFile(const CPixelImage& image, const std::string& format, const std::filesystem::path& path,
                       int quality);
