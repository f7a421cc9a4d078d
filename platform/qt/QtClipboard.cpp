/*
 * Exchanges typed flavours with the system clipboard and writes image files. Clearing, putting or
 * promising a flavour changes two lists, the ready bytes and the promises, and publishes a new
 * mime data object built from both. Reading first checks whether the clipboard still holds that
 * last object: if so the lists answer, otherwise plain text, private bytes or an image are
 * converted. A promise is shared between its list and the published object, so whichever side asks
 * first makes the bytes for both. KeepPromises makes outstanding bytes while the clipboard still
 * holds the program's object, then drops the makers.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMimeData>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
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
  // Going byte by byte is sound in UTF-8: CR and LF do not occur inside a multi-byte character.
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] == '\r') {
      out.push_back('\n');
      // Skips the LF of a CR LF pair, so that the pair gives one line end: "a\r\nb" becomes
      // "a\nb", not "a\n\nb".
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
    // Drops the CR of a CR LF pair; the LF after it then becomes the CR. "a\r\nb\nc" gives
    // "a\rb\rc", and a lone CR stays.
    if (utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n') continue;
    lines.push_back(utf8[i] == '\n' ? '\r' : utf8[i]);
  }
  return lines;
}

// Needs width * height packed pixels: row y starts at y * width, so row 3 of an image 100 wide
// starts at 300. The callers here turn away an empty pixel list first. Rows are copied singly
// because QImage decides its own row stride.
QImage ToQImage(const CPixelImage& image) {
  QImage q(image.width, image.height, QImage::Format_RGB32);
  for (int32_t y = 0; y < image.height; ++y)
    std::copy_n(&image.pixels[size_t(y) * size_t(image.width)], image.width, reinterpret_cast<uint32_t*>(q.scanLine(y)));
  return q;
}

CPixelImage FromQImage(const QImage& source) {
  // Whatever format the source had, a pixel is one 32-bit value from here on, which the row copies
  // below rely on.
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

// The name under which QMimeData itself keeps image data. hasImage() and imageData() look for it,
// so a promised picture must be listed under it to be found as an image.
constexpr const char* kQtImageMime = "application/x-qt-image";

// A flavour whose bytes are made when first wanted; the image other programs get of a promised
// picture is made from them, once, too.
struct CPromisedFlavor {
  OSType type = 0;
  // Empty once it has been run or the promise withdrawn; Bytes then answers with what is in bytes.
  std::function<std::string()> make;
  bool made = false;
  std::string bytes;
  bool imageMade = false;
  QImage image;

  const std::string& Bytes() {
    if (!made && make) {
      // The maker is taken out before it runs, so it runs at most once, even if it asks for these
      // bytes again or throws. After a throw, later calls answer the empty string.
      const std::function<std::string()> maker = std::move(make);
      make = nullptr;
      bytes = maker();
      made = true;
    }
    return bytes;
  }
  // The picture drawn as an image (null when it cannot be).
  const QImage& Image() {
    if (!imageMade) {
      // Set before the attempt, so that a picture that cannot be drawn is not tried again at each
      // request.
      imageMade = true;
      try {
        Handle h = StringToHandle(Bytes());
        // The inner try lets the handle be disposed of even when drawing throws; the outer one
        // covers making the bytes.
        try {
          CPixelImage drawn = RenderPictureImage(h, 1.0);
          if (!drawn.pixels.empty()) image = ToQImage(drawn);
        } catch (...) {
        }
        DisposeHandle(h);
      } catch (...) {
      }
    }
    return image;
  }
};

bool IsTextFlavor(OSType type) { return type == kScrapFlavorTypeText || type == kScrapFlavorTypeUnicodeText; }

constexpr const char* kPlainTextMime = "text/plain";

// The program's data on the system clipboard, with the promised flavours made only when another
// program (or this one) reads them. A promised text is the plain text (made from the UTF-8
// flavour when that is the one promised, else from 'TEXT').
class CPromisingMimeData : public QMimeData {
 public:
  CPromisingMimeData(std::vector<std::shared_ptr<CPromisedFlavor>> promised, std::shared_ptr<CPromisedFlavor> text)
      : fPromised(std::move(promised)), fText(std::move(text)) {}

  // Adds the promised types to those the base class holds from setText, setData and setImageData,
  // without running a maker. With only a picture and a text promised, the list is the private
  // picture type, the Qt image type and text/plain.
  QStringList formats() const override {
    QStringList out = QMimeData::formats();
    for (const auto& p : fPromised) {
      if (IsTextFlavor(p->type)) continue;
      out.append(QString::fromStdString(ScrapFlavorMimeType(p->type)));
      if (p->type == kScrapFlavorTypePicture) out.append(QString::fromLatin1(kQtImageMime));
    }
    if (fText) out.append(QString::fromLatin1(kPlainTextMime));
    return out;
  }
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

 protected:
  // Qt calls this when data is really asked for, so this is where promises come due. A maker's
  // exception is caught and answered with an empty value, since it must not travel through Qt's
  // code. Types that match no promise go to the base class.
  QVariant retrieveData(const QString& mime, QMetaType type) const override {
    if (fText && mime == QLatin1String(kPlainTextMime)) {
      try {
        const std::string& bytes = fText->Bytes();
        return QString::fromStdString(
            ToSystemLines(fText->type == kScrapFlavorTypeUnicodeText ? bytes : MacRomanToUTF8(bytes)));
      } catch (...) {
        return {};
      }
    }
    for (const auto& p : fPromised) {
      if (IsTextFlavor(p->type)) continue;
      if (mime == QString::fromStdString(ScrapFlavorMimeType(p->type))) {
        try {
          const std::string& bytes = p->Bytes();
          // The explicit length keeps zero bytes inside the data.
          return QByteArray(bytes.data(), qsizetype(bytes.size()));
        } catch (...) {
          return {};
        }
      }
      if (p->type == kScrapFlavorTypePicture && mime == QLatin1String(kQtImageMime)) {
        const QImage& image = p->Image();
        if (image.isNull()) return {};
        return image;
      }
    }
    return QMimeData::retrieveData(mime, type);
  }

 private:
  std::vector<std::shared_ptr<CPromisedFlavor>> fPromised;
  std::shared_ptr<CPromisedFlavor> fText;
};

}  // namespace

// Walks the four bytes from the highest down. '%' is itself escaped, so ScrapFlavorFromMimeType
// can undo the name without ambiguity: 0x61622063 ("ab c") ends in "ab%20c".
std::string ScrapFlavorMimeType(OSType type) {
  std::string name;
  for (int shift = 24; shift >= 0; shift -= 8) {
    uint8_t c = uint8_t(type >> shift);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      name.push_back(char(c));
    } else {
      // Room for '%', two digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      name += hex;
    }
  }
  return kMimePrefix + name;
}

// Undoes ScrapFlavorMimeType: "ab%20c" after the prefix gives four bytes again. Another prefix, or
// a name that does not come to exactly four bytes, gives 0, which GetFlavors leaves out.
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
  // Context of the dataChanged connection: it dies with the Impl, which disconnects the lambda
  // holding a raw pointer to that Impl.
  QObject context;
  std::vector<std::pair<OSType, std::string>> put;  // what the program put since its last Clear
  std::vector<std::shared_ptr<CPromisedFlavor>> promised;  // and promised, apart from put
  // Only compared by address, not followed: the clipboard owns the object and may already have
  // deleted it.
  const QMimeData* lastSet = nullptr;
  uint32_t changes = 0;
  // True during our own setMimeData, so that the signal it raises is not counted as a change on
  // top of Publish's own.
  bool setting = false;

  void Forget(OSType type) {
    put.erase(std::remove_if(put.begin(), put.end(), [&](auto& f) { return f.first == type; }), put.end());
    ForgetPromise(type);
  }
  void ForgetPromise(OSType type) {
    for (auto& p : promised)
      if (p->type == type) p->make = nullptr;  // a mime data still holding it answers nothing
    promised.erase(std::remove_if(promised.begin(), promised.end(), [&](auto& p) { return p->type == type; }),
                   promised.end());
  }

  void LetPromisesGo() {
    // A published object may share these promises, so clearing the list alone would leave their
    // makers alive there. Bytes already made stay readable.
    for (auto& p : promised) p->make = nullptr;
    promised.clear();
  }

  // Builds a fresh object from both lists and hands it to the clipboard, which takes ownership.
  // Promises go in unmade; put pictures are drawn here at once.
  void Publish() {
    // The UTF-8 flavour, when put or promised, is the plain text: it keeps what Mac OS Roman
    // cannot.
    const bool unicode =
        std::any_of(put.begin(), put.end(), [](auto& f) { return f.first == kScrapFlavorTypeUnicodeText; }) ||
        std::any_of(promised.begin(), promised.end(), [](auto& p) { return p->type == kScrapFlavorTypeUnicodeText; });
    const OSType textType = unicode ? kScrapFlavorTypeUnicodeText : kScrapFlavorTypeText;
    const auto text = std::find_if(promised.begin(), promised.end(), [&](auto& p) { return p->type == textType; });
    auto* mime = new CPromisingMimeData(promised, text != promised.end() ? *text : nullptr);
    for (auto& [type, bytes] : put) {
      if (type == kScrapFlavorTypeText || type == kScrapFlavorTypeUnicodeText) {
        // Only one of the two text flavours becomes the plain text. With both put, 'TEXT' is left
        // out here but still reads back from the put list.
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
  // Publishing the emptied lists, rather than clearing the clipboard, leaves it holding an object
  // of ours, so lastSet still matches.
  fImpl->LetPromisesGo();
  fImpl->Publish();
}

// Keeps a type in one list only: a promise of it is withdrawn and an earlier put is overwritten in
// its place.
void CQtScrapHost::PutFlavor(OSType type, const std::string& bytes) {
  fImpl->ForgetPromise(type);
  auto it = std::find_if(fImpl->put.begin(), fImpl->put.end(), [&](auto& f) { return f.first == type; });
  if (it != fImpl->put.end()) it->second = bytes;
  else fImpl->put.emplace_back(type, bytes);
  fImpl->Publish();
}

void CQtScrapHost::PromiseFlavor(OSType type, std::function<std::string()> make) {
  fImpl->Forget(type);
  auto promise = std::make_shared<CPromisedFlavor>();
  promise->type = type;
  promise->make = std::move(make);
  fImpl->promised.push_back(std::move(promise));
  fImpl->Publish();
}

void CQtScrapHost::KeepPromises() {
  // Made now while the system holds what the program put; otherwise no one can ask for them.
  if (QGuiApplication::clipboard()->mimeData() == fImpl->lastSet) {
    for (auto& p : fImpl->promised) p->Bytes();
  }
  // The published object shares the promises, so it goes on answering with the bytes just made
  // after the list is emptied.
  fImpl->LetPromisesGo();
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
    for (auto& p : fImpl->promised)
      if (p->type == type) {
        bytes = p->Bytes();
        return true;
      }
  }
  if (type == kScrapFlavorTypeText || type == kScrapFlavorTypeUnicodeText) {
    if (!mime->hasText()) return false;
    bytes = FromSystemLines(mime->text().toStdString());
    if (type == kScrapFlavorTypeText) bytes = UTF8ToMacRoman(bytes);
    return true;
  }
  // Tried before the image, so that a picture put under the private type comes back with its own
  // bytes, not as a bitmap.
  QString format = QString::fromStdString(ScrapFlavorMimeType(type));
  if (mime->hasFormat(format)) {
    QByteArray data = mime->data(format);
    bytes.assign(data.constData(), size_t(data.size()));
    return true;
  }
  if (type == kScrapFlavorTypePicture && mime->hasImage()) {
    QImage q = qvariant_cast<QImage>(mime->imageData());
    // 32767 is the largest 16-bit coordinate; a larger image cannot be framed by a Rect.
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
    // 0 marks a type that is not ours. The duplicate check matters for a picture, which can be
    // found both by its private type and as an image.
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
    // Forgetting the object makes this count once per replacement. The signal may have counted the
    // same replacement too, so compare counts for being different, not for how many changes took
    // place.
    fImpl->lastSet = nullptr;
    ++fImpl->changes;
  }
  return fImpl->changes;
}

OSErr QtWriteImageFile(const CPixelImage& image, const std::string& format, const std::filesystem::path& path,
                       int quality) {
  if (image.pixels.empty()) return paramErr;
  // The format is given outright, so the file name's extension need not match it. A negative
  // quality leaves the writer's default.
  QImageWriter writer(QString::fromStdString(path.string()), QByteArray::fromStdString(format).toLower());
  if (quality >= 0) writer.setQuality(quality);
  if (writer.write(ToQImage(image))) return noErr;
  // An unknown format is the caller's mistake, as an empty image is; other failures count as file
  // errors.
  return writer.error() == QImageWriter::UnsupportedFormatError ? paramErr : ioErr;
}
