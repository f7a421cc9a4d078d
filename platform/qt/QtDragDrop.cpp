// Drags from other programs: what they carry becomes a drag session of the framework (files as
// 'hfs ' items, text as 'TEXT', images as 'PICT', the program's private types as themselves).
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include <QUrl>

#include "platform/core/Handles.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtClipboard.h"
#include "platform/qt/QtInternal.h"

namespace {

// Turns a Qt drag event into the one drag session kept here and passes it to the framework. Moves
// and the drop both go through SessionFor, which converts the data only when its address is new
// but refreshes the pointer's place and the modifier keys at each event. Leaving and dropping
// forget the address, so the next drag is converted afresh.
TDragSession gSession;
// Only compared, never read through: the data belongs to Qt, and a later drag could get the same
// address.
const QMimeData* gSessionData = nullptr;

uint16_t Modifiers(Qt::KeyboardModifiers m) {
  uint16_t r = 0;
  if (m & Qt::ControlModifier) r |= cmdKey;
  if (m & Qt::ShiftModifier) r |= shiftKey;
  if (m & Qt::AltModifier) r |= optionKey;
  if (m & Qt::MetaModifier) r |= controlKey;
  return r;
}

// The session for a drag's data (made again when another drag comes).
TDragSession& SessionFor(TWindow* window, QDropEvent* e) {
  const QMimeData* mime = e->mimeData();
  if (mime != gSessionData) {
    gSession = TDragSession();
    gSessionData = mime;
    // Each local file gets its own item, and the remaining data shares one with the next number:
    // two files are items 1 and 2, the data item 3.
    uint32_t id = 1;
    for (const QUrl& url : mime->urls()) {
      if (!url.isLocalFile()) continue;
      TDragItem item(id++);
      item.AddFlavor(kDragFlavorTypeHFS, url.toLocalFile().toStdString());
      gSession.AddItem(item);
    }
    TDragItem data(id);
    bool any = false;
    for (const QString& format : mime->formats()) {
      OSType type = ScrapFlavorFromMimeType(format.toStdString());
      if (type == 0) continue;
      QByteArray bytes = mime->data(format);
      data.AddFlavor(type, std::string(bytes.constData(), size_t(bytes.size())));
      any = true;
    }
    // Text keeps every character as UTF-8 beside the Mac OS Roman form (which has no Greek).
    if (mime->hasText() && !data.HasFlavor(kScrapFlavorTypeUnicodeText)) {
      data.AddFlavor(kScrapFlavorTypeUnicodeText, mime->text().toStdString());
      any = true;
    }
    // Runs after the formats loop, so a 'TEXT' flavor the source supplied itself is kept.
    // Otherwise lines end with a carriage return: "a\nb" becomes "a\rb".
    if (mime->hasText() && !data.HasFlavor('TEXT')) {
      std::string text = UTF8ToMacRoman(mime->text().toStdString());
      for (char& c : text)
        if (c == '\n') c = '\r';
      data.AddFlavor('TEXT', text);
      any = true;
    }
    if (mime->hasImage() && !data.HasFlavor('PICT')) {
      QImage q = qvariant_cast<QImage>(mime->imageData()).convertToFormat(QImage::Format_RGB32);
      // A null image also covers a failed conversion; the size limit is the largest signed 16-bit
      // value.
      if (!q.isNull() && q.width() <= 32767 && q.height() <= 32767) {
        CPixelImage image;
        image.width = q.width();
        image.height = q.height();
        image.pixels.resize(size_t(q.width()) * size_t(q.height()));
        for (int y = 0; y < q.height(); ++y)
          std::copy_n(reinterpret_cast<const uint32_t*>(q.constScanLine(y)), q.width(),
                      &image.pixels[size_t(y) * size_t(q.width())]);
        PicHandle pic = PictureFromImage(image);
        data.AddFlavor('PICT', HandleToString(pic));
        DisposeHandle(pic);
        any = true;
      }
    }
    if (any) gSession.AddItem(data);
  }
  VPoint loc = window->GetScreenLocation();
  QPointF p = e->position();
  // The event's position is relative to the window: with the window at h 100, an x of 12.7 gives
  // 112.
  gSession.SetLocation(VPoint{loc.v + int32_t(p.y()), loc.h + int32_t(p.x())}, Modifiers(e->modifiers()));
  return gSession;
}

}  // namespace

bool QtDragOver(TWindow* window, QDropEvent* e) { return DragFromOutsideOver(window, SessionFor(window, e)); }

void QtDragLeft(TWindow* window) {
  DragFromOutsideLeft(window);
  gSessionData = nullptr;
}

bool QtDrop(TWindow* window, QDropEvent* e) {
  bool taken = DropFromOutside(window, SessionFor(window, e));
  gSessionData = nullptr;
  return taken;
}
