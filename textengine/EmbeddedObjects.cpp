// Embedded objects: the engine's records for non-text items (frames, ovals, rounded rectangles,
// line drawings, pixel images, pictures, bullets, image references and items the engine cannot
// show), handled through one procedure with a verb: draw into a rectangle, select, release,
// duplicate. Positioned items draw theirs in their frames.
#include <algorithm>
#include <cstring>
#include <string>

#include "textengine/Layout.h"

namespace {

EmbeddedPictureDrawer gPictureDrawer = nullptr;

EmbeddedObject* Obj(RecordArray object) { return RecordsOf<EmbeddedObject>(object); }

// A current device set in the globals takes precedence over the document's own, so drawing can be
// sent elsewhere without changing the document.
DrawingDevice* CurrentDevice(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  return d->globals->currentDevice != nullptr ? d->globals->currentDevice : &d->device;
}

void DrawLabel(StyledDoc doc, const char* label, const LongRect& r) {
  DrawingDevice* device = CurrentDevice(doc);
  CStyledTextPort* port = device->port != nullptr ? device->port : GetCurrentTextPort();
  if (port == nullptr) return;
  std::string text(label);
  LongPoint at{};
  int16_t kept = FitObjectLabel(text, port, int16_t(text.size()), r, &at);
  if (kept > 0) DrawTextAtPoint(device, at, reinterpret_cast<const uint8_t*>(text.data()), kept, 0);
}

}  // namespace

void SetEmbeddedPictureDrawer(EmbeddedPictureDrawer drawer) { gPictureDrawer = drawer; }

// Shortens the label from its end until it is narrower than the rectangle, then centres it. A
// label 18 wide in a rectangle 40 wide with left 100 starts at 100 + 20 - 9 = 111. The string
// itself is cut to the length returned, which is 0 if not even one character fits.
int16_t FitObjectLabel(std::string& label, CStyledTextPort* port, int16_t length, const LongRect& rect,
                       LongPoint* point) {
  int32_t n = std::min<int32_t>(length, int32_t(label.size()));
  int32_t width = 0;
  while (n > 0) {
    width = TextWidthOf(port, reinterpret_cast<const uint8_t*>(label.data()), int16_t(n));
    if (width < rect.Width()) break;
    --n;
  }
  // Without this the width of the last character tried would still shift the point.
  if (n == 0) width = 0;
  TextFontMetrics m = port->GetFontMetrics();
  point->h = rect.left + rect.Width() / 2 - width / 2;
  point->v = rect.top + rect.Height() / 2 - m.ascent / 2;
  label.resize(size_t(n));
  return int16_t(n);
}

void DrawEmbeddedObjectBorder(StyledDoc doc, RecordArray object, const LongRect& rect) {
  const EmbeddedObject& o = *Obj(object);
  if (o.borderWord == 0) return;
  DrawBorderBox(CurrentDevice(doc), o.borderWord, o.borderPen, o.fillColor, rect, 0, 1);
}

// Frees what the record holds and clears its pointers, but not the record itself. Images (type 33)
// are shared and counted: only the last user disposes the image, after which its alternative data
// is taken over and disposed under its own type.
void DisposeEmbeddedObjectData(RecordArray object, int32_t type) {
  EmbeddedObject* o = Obj(object);
  if (type == 33 && o->data != nullptr) {
    ImageRecord* image = RecordsOf<ImageRecord>(o->data);
    if (--image->shareCount > 0) {
      // Another object still shows the image: only this one's extra data goes.
      DisposeRecordArrayIfAny(o->extraData);
      o->extraData = nullptr;
      o->data = nullptr;
      return;
    }
    // Both fields are read before the image record that holds them is disposed.
    RecordArray alternative = image->alternativeData;
    int16_t alternativeType = image->alternativeType;
    DisposeRecordArray(o->data);
    o->data = alternative;
    type = alternativeType;
  }
  switch (type) {
    // For these types the data array is not disposed here; the object only drops its pointer.
    case 10: case 21: case 22: case 23: case 24: case 25: case 26: case 28: case 29: case 33:
      break;
    default:
      DisposeRecordArrayIfAny(o->data);
      break;
  }
  o->data = nullptr;
  DisposeRecordArrayIfAny(o->extraData);
  o->extraData = nullptr;
}

// The verb decides what rectOrData points to: a string for 4, a text offset for 8 and the target
// rectangle for 1, which draws. Verb 12 releases the data, 13 gives a copied record its own data,
// and unknown verbs return 0.
int32_t DefaultEmbeddedObjectProc(StyledDoc doc, RecordArray object, int32_t type, int16_t verb, int32_t,
                                  void* rectOrData, int32_t value) {
  if (object == nullptr) return 0;
  EmbeddedObject* o = Obj(object);
  // A display copy stands in for the object in every verb except 12, which has to release both.
  // The owner is passed on first, so that the copy answers as the original would.
  if (verb != 12 && o->displayCopy != nullptr) {
    Obj(o->displayCopy)->owner = o->owner;
    return DefaultEmbeddedObjectProc(doc, o->displayCopy, Obj(o->displayCopy)->typeWord & 0xFFFF, verb, 0,
                                     rectOrData, value);
  }
  switch (verb) {
    case 4: {
      const char* s = static_cast<const char*>(rectOrData);
      // The length is limited to the string's own, and a null string counts as 0.
      return std::min<int32_t>(value, s != nullptr ? int32_t(std::strlen(s)) : 0);
    }
    case 8: {
      if (type != 4 && type != 28 && type != 29 && rectOrData != nullptr) {
        int32_t offset = *static_cast<const int32_t*>(rectOrData);
        SetStyledDocSelection(doc, offset, offset + 2, 0, 1);
      }
      return int32_t(reinterpret_cast<intptr_t>(o->owner));
    }
    case 9: case 10: case 11:
      return int32_t(reinterpret_cast<intptr_t>(o->owner));
    case 12: {
      DisposeEmbeddedObjectData(object, type);
      o = Obj(object);
      if (o->displayCopy != nullptr) {
        RecordArray copy = o->displayCopy;
        DisposeEmbeddedObjectData(copy, Obj(copy)->typeWord & 0xFFFF);
        UnlockAndDisposeRecordArray(copy);
        Obj(object)->displayCopy = nullptr;
      }
      return 0;
    }
    case 13: {
      // Types 21 to 26, 28 and 29 go on pointing at the same data, in keeping with
      // DisposeEmbeddedObjectData, which does not dispose it for them. The rest get a duplicate,
      // as does extraData.
      const bool same = (type >= 21 && type <= 26) || type == 28 || type == 29;
      if (!same && o->data != nullptr) o->data = DuplicateRecordArray(o->data);
      if (o->extraData != nullptr) Obj(object)->extraData = DuplicateRecordArray(Obj(object)->extraData);
      return 0;
    }
    case 1:
      break;
    default:
      return 0;
  }
  // Drawing into the rectangle.
  if (rectOrData == nullptr) return 0;
  const LongRect r = *static_cast<const LongRect*>(rectOrData);
  StyledDocRecord* d = DocRecord(doc);
  DrawingDevice* device = CurrentDevice(doc);
  RegionHandle savedClip = nullptr;
  // With this bit set, drawing is clipped to the object's rectangle, and also to the visible area
  // unless an offscreen band is being drawn or the document has kAttrNoScreen.
  if ((o->typeWord & 0x40000000) != 0) {
    LongRect visible;
    GetRectShapeBounds(d->visibleArea, &visible);
    const bool limit = d->globals->offscreenBandState == 0 && (d->attributes & kAttrNoScreen) == 0;
    savedClip = ClipToLongRect(device, r, limit ? &visible : nullptr);
  }
  // A colour of 0 in the low 24 bits means no fill, so the background shows through.
  if ((o->fillColor & 0xFFFFFF) != 0) PaintColorShape(device, r, 0, 0, o->fillColor & 0xFFFFFF);
  // The parameter packs two values: 0x00080002 gives a pen of 2 here, and the upper half, 8, goes
  // to the type 2 shape.
  const int16_t pen = int16_t(o->parameter & 0xFFFF);
  const char* label = nullptr;
  switch (type) {
    case 0: case 14: FrameBorderShape(device, r, 0, 0, pen); break;
    case 1: FrameBorderShape(device, r, 0, 1, pen); break;
    case 2: FrameBorderShape(device, r, int32_t(o->parameter >> 16), 2, pen); break;
    case 33:
      if (o->data != nullptr) {
        const ImageRecord& image = *RecordsOf<ImageRecord>(o->data);
        LongRect inside = r;
        InsetLongRect(&inside, 3, 3);
        PaintColorShape(device, inside, 0, 0, PackRGB(d->background));
        DrawBorderBox(device, 0x09090909, 0, 0, inside, 0, 0);
        // The name starts with a length byte, which is capped at 63 so that a larger value cannot
        // read past that many characters.
        std::string name(image.name + 1, image.name + 1 + std::min<int>(image.name[0], 63));
        if (name.empty()) name = "image";
        DrawLabel(doc, name.c_str(), inside);
      } else {
        FrameBorderShape(device, r, 0, 0, pen);
      }
      break;
    case 5:
      if (o->data != nullptr && o->data->count >= 8) {
        int32_t size[2];
        std::memcpy(size, o->data->records, 8);
        // The data is two 32-bit sizes followed by 4 bytes a pixel, so 10 by 20 needs 808 bytes.
        // The product is taken in 64 bits to avoid overflow, and an image with too little data is
        // not drawn.
        if (size[0] > 0 && size[1] > 0 && int64_t(size[0]) * size[1] * 4 + 8 <= o->data->count) {
          CStyledTextPort* port = device->port != nullptr ? device->port : GetCurrentTextPort();
          if (port != nullptr && device->collectedHighlight == nullptr)
            port->DrawImage(reinterpret_cast<const uint32_t*>(o->data->records + 8), size[0], size[1], r, 0);
        }
      }
      break;
    case 6: DrawScaledPolyline(device, o->data, r, pen); break;
    case 7: case 36:
      FrameBorderShape(device, r, 0, 0, 1);
      label = "Obj";
      break;
    case 8: case 20:
      if (gPictureDrawer != nullptr && o->data != nullptr) {
        // The picture's frame is relative to the object: it is scaled first and then moved to the
        // rectangle's corner.
        LongRect frame = o->pictureFrame;
        MapRectThroughScale(d->scale, nullptr, &frame);
        OffsetLongRect(&frame, r.left, r.top);
        gPictureDrawer(device, o->data, frame);
      }
      break;
    case 9:
      FrameBorderShape(device, r, 0, 0, 1);
      label = (o->typeWord & 0x08000000) != 0 ? "Obj" : "Meta";
      break;
    case 15:
      FrameBorderShape(device, r, 0, 0, 1);
      label = "Meta";
      break;
    case 16: PaintColorShape(device, r, 0, 0, 0); label = "bmp"; break;
    case 17: PaintColorShape(device, r, 0, 0, 0); label = "ddbmp"; break;
    case 37:
      DrawParagraphBullet(device, r, int16_t(o->parameter), 0);
      break;
    // These types draw no content of their own, but the fill above and the border below still
    // apply.
    case 4: case 12: case 32: case 35:
      break;
    default:
      PaintColorShape(device, r, 0, 0, 0);
      label = "Unkn";
      break;
  }
  if (label != nullptr) DrawLabel(doc, label, r);
  // The border comes after the content and label so that they do not paint over it, and before the
  // clip is restored so that it is clipped as well.
  DrawEmbeddedObjectBorder(doc, object, r);
  if (savedClip != nullptr) RestoreDeviceClip(device, savedClip);
  return 0;
}

RecordArray NewEmbeddedObject(StyledDoc doc, int32_t typeWord) {
  // Objects outlive the documents that show them: they belong to no document.
  OwnerScope owner(DocMemory(doc), -1);
  RecordArray object = NewRecordArray(DocMemory(doc), sizeof(EmbeddedObject), 1, 0, 1);
  Obj(object)->typeWord = typeWord;
  Obj(object)->useCount = 1;
  return object;
}

// Verb 12 must run first, because it reaches the data and the display copy through the record
// disposed next. useCount is not consulted, so the caller decides when the object is no longer
// needed.
void DisposeEmbeddedObjectRecord(StyledDoc doc, RecordArray object) {
  if (object == nullptr) return;
  DefaultEmbeddedObjectProc(doc, object, Obj(object)->typeWord & 0xFFFF, 12, 0, nullptr, 0);
  UnlockAndDisposeRecordArray(object);
}
