#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/core/Handles.h"
#include "platform/core/TextUtils.h"
#include "platform/qt/QtClipboard.h"

namespace {

constexpr const char* kMimePrefix = "application/x-quillon-";

// Text inside the program ends its lines with CR; outside, with LF.
std::string ToSystemLines(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') {
      out.push_back('\n');
      if (i + 1 < utf8.size() && utf8[i + 1] == '\n') ++i;
    } else {
      out.push_back(utf8[i]);
    }
  }
  return out;
}

std::string FromSystemLines(const std::string& utf8) {
  std::string lines;
  lines.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    lines.push_back(utf8[i] == '\n' ? '\r' : utf8[i]);
  }
  return lines;
}

QImage ToQImage(const CPixelImage& image) {
  QImage q(image.width, image.height, QImage::Format_RGB32);
  for (int32_t y = 0; y < image.height; ++y)
    std::copy_n(&image.pixels[size_t(y) * size_t(image.width)], image.width, reinterpret_cast<uint32_t*>(q.scanLine(y)));
  return q;
}

CPixelImage FromQImage(const QImage& source) {
  QImage q = source.convertToFormat(QImage::Format_RGB32);
  CPixelImage image;
  image.width = q.width();
  image.height = q.height();
  image.pixels.resize(size_t(image.width) * size_t(image.height));
  for (int32_t y = 0; y < image.height; ++y)
    std::copy_n(reinterpret_cast<const uint32_t*>(q.constScanLine(y)), image.width,
                &image.pixels[size_t(y) * size_t(image.width)]);
  return image;
}

}  // namespace

std::string ScrapFlavorMimeType(OSType type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    uint8_t c = uint8_t(type >> shift);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name.push_back(char(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      name += hex;
    }
  }
  return kMimePrefix + name;
}

OSType ScrapFlavorFromMimeType(const std::string& mime) {
  const std::string prefix = kMimePrefix;
  if (mime.compare(0, prefix.size(), prefix) != 0) return 0;
  std::string bytes;
  for (size_t i = prefix.size(); i < mime.size(); ++i) {
    if (mime[i] == '%' && i + 2 < mime.size()) {
      bytes.push_back(char(std::stoi(mime.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      bytes.push_back(mime[i]);
    }
  }
  if (bytes.size() != 4) return 0;
  return MakeOSType(bytes[0], bytes[1], bytes[2], bytes[3]);
}

struct CQtScrapHost::Impl {
  QObject context;
  std::vector<std::pair<OSType, std::string>> put;  // what the program put since its last Clear
  const QMimeData* lastSet = nullptr;
  uint32_t changes = 0;
  bool setting = false;

  void Publish() {
    auto* mime = new QMimeData;
    // The UTF-8 flavour, when put, is the plain text: it keeps what Mac OS Roman cannot.
    const bool unicode = std::any_of(put.begin(), put.end(), [](auto& f) { return f.first == kScrapFlavorTypeUnicodeText; });
    for (auto& [type, bytes] : put) {
      if (type == kScrapFlavorTypeText || type == kScrapFlavorTypeUnicodeText) {
        if ((type == kScrapFlavorTypeUnicodeText) == unicode)
          mime->setText(QString::fromStdString(ToSystemLines(unicode ? bytes : MacRomanToUTF8(bytes))));
        continue;
      }
      mime->setData(QString::fromStdString(ScrapFlavorMimeType(type)), QByteArray(bytes.data(), qsizetype(bytes.size())));
      if (type == kScrapFlavorTypePicture) {
        // Other programs get the picture as an image.
        Handle h = StringToHandle(bytes);
        try {
          CPixelImage image = RenderPictureImage(h, 1.0);
          if (!image.pixels.empty()) mime->setImageData(ToQImage(image));
        } catch (...) {
        }
        DisposeHandle(h);
      }
    }
    setting = true;
    QGuiApplication::clipboard()->setMimeData(mime);
    setting = false;
    lastSet = mime;
    ++changes;
  }
};

CQtScrapHost::CQtScrapHost() : fImpl(std::make_unique<Impl>()) {
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &fImpl->context, [impl = fImpl.get()] {
    if (!impl->setting) ++impl->changes;
  });
}

CQtScrapHost::~CQtScrapHost() = default;

void CQtScrapHost::Clear() {
  fImpl->put.clear();
  fImpl->Publish();
}

void CQtScrapHost::PutFlavor(OSType type, const std::string& bytes) {
  auto it = std::find_if(fImpl->put.begin(), fImpl->put.end(), [&](auto& f) { return f.first == type; });
  if (it != fImpl->put.end()) it->second = bytes;
  else fImpl->put.emplace_back(type, bytes);
  fImpl->Publish();
}

bool CQtScrapHost::GetFlavor(OSType type, std::string& bytes) {
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (mime == nullptr) return false;
  // While the system holds what the program put, its flavours read back as they were put (its
  // 'TEXT' is not made again from the UTF-8 text other programs get).
  if (mime == fImpl->lastSet) {
    const auto it = std::find_if(fImpl->put.begin(), fImpl->put.end(), [&](auto& f) { return f.first == type; });
    if (it != fImpl->put.end()) {
      bytes = it->second;
      return true;
    }
  }
  if (type == kScrapFlavorTypeText || type == kScrapFlavorTypeUnicodeText) {
    if (!mime->hasText()) return false;
    bytes = FromSystemLines(mime->text().toStdString());
    if (type == kScrapFlavorTypeText) bytes = UTF8ToMacRoman(bytes);
    return true;
  }
  QString format = QString::fromStdString(ScrapFlavorMimeType(type));
  if (mime->hasFormat(format)) {
    QByteArray data = mime->data(format);
    bytes.assign(data.constData(), size_t(data.size()));
    return true;
  }
  if (type == kScrapFlavorTypePicture && mime->hasImage()) {
    QImage q = qvariant_cast<QImage>(mime->imageData());
    if (q.isNull() || q.width() > 32767 || q.height() > 32767) return false;
    PicHandle pic = PictureFromImage(FromQImage(q));
    bytes = HandleToString(pic);
    DisposeHandle(pic);
    return true;
  }
  return false;
}

std::vector<OSType> CQtScrapHost::GetFlavors() {
  std::vector<OSType> out;
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (mime == nullptr) return out;
  auto add = [&](OSType t) {
    if (t != 0 && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  };
  for (const QString& f : mime->formats()) add(ScrapFlavorFromMimeType(f.toStdString()));
  if (mime->hasText()) {
    add(kScrapFlavorTypeText);
    add(kScrapFlavorTypeUnicodeText);
  }
  if (mime->hasImage()) add(kScrapFlavorTypePicture);
  return out;
}

uint32_t CQtScrapHost::GetChangeCount() {
  // Another program's data (or none) in place of the program's own is a change too.
  const QMimeData* now = QGuiApplication::clipboard()->mimeData();
  if (fImpl->lastSet != nullptr && now != fImpl->lastSet) {
    fImpl->lastSet = nullptr;
    ++fImpl->changes;
  }
  return fImpl->changes;
}

OSErr QtWriteImageFile(const CPixelImage& image, const std::string& format, const std::filesystem::path& path,
                       int quality) {
  if (image.pixels.empty()) return paramErr;
  QImageWriter writer(QString::fromStdString(path.string()), QByteArray::fromStdString(format).toLower());
  if (quality >= 0) writer.setQuality(quality);
  if (writer.write(ToQImage(image))) return noErr;
  return writer.error() == QImageWriter::UnsupportedFormatError ? paramErr : ioErr;
}
