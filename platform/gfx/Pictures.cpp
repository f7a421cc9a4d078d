/*
 * Keeps pictures as a 32-byte header followed by records, and handles both directions. While a
 * picture is open, the port's picSave points to a CPictureRecorder, whose drawing methods first
 * let Sync write changed port state and then append their own record; ClosePicture copies the
 * stream into the handle given out at the start. ReadPicture walks the records back, gathers the
 * state records in one CPictureState and hands each drawing record to a visitor together with that
 * state. CDrawVisitor maps the coordinates into a destination rectangle and draws into the port,
 * so a replay can itself be recorded.
 */
#include "platform/gfx/Pictures.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/FineLines.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/PictureRecorder.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"

// Record opcodes.
namespace {
// Finished pictures hold these numbers, so a number must keep its meaning once used. Each record
// is a uint16 opcode, a uint32 data length and the data, which lets a reader step over an opcode
// it does not know.
enum : uint16_t {
  kOpClip = 0x0001,         // region
  kOpPenSize = 0x0002,      // Point (v, h)
  kOpPenMode = 0x0003,      // int16
  kOpPenPat = 0x0004,       // 8 bytes
  kOpBkPat = 0x0005,        // 8 bytes
  kOpFgColor = 0x0006,      // RGB
  kOpBkColor = 0x0007,      // RGB
  kOpHiliteColor = 0x0008,  // RGB
  kOpOpColor = 0x0009,      // RGB
  kOpPatAlign = 0x000A,     // Point (v, h), 0-7 each
  kOpTextFont = 0x000B,     // int16 number, length-prefixed family name
  kOpTextFace = 0x000C,     // int16
  kOpTextSize = 0x000D,     // int16
  kOpTextMode = 0x000E,     // int16
  kOpSpaceExtra = 0x000F,   // Fixed
  kOpCharExtra = 0x0010,    // Fixed
  kOpLine = 0x0020,         // Point from, Point to
  kOpText = 0x0021,         // Point pen, int16 count, bytes
  kOpRect = 0x0030,         // int16 verb, Rect [, Pattern for fill]
  kOpRoundRect = 0x0031,    // int16 verb, Rect, int16 oval width, int16 oval height [, Pattern]
  kOpOval = 0x0032,         // int16 verb, Rect [, Pattern]
  kOpArc = 0x0033,          // int16 verb, Rect, int16 start, int16 arc [, Pattern]
  kOpPoly = 0x0034,         // int16 verb, int16 count, Points [, Pattern]
  kOpRgn = 0x0035,          // int16 verb, region [, Pattern]
  kOpBits = 0x0040,         // see CPictureRecorder::Bits
  kOpComment = 0x0050,      // int16 kind, int32 size, bytes
  kOpHiliteNext = 0x0051,   // no data: the next record inverts in highlight mode
  kOpEnd = 0x00FF,
};
// Magic (4 bytes), version (2), header length (2), frame (8), two resolutions (4 each), byte count
// (4) and a zero long (4).
constexpr int32_t kHeaderLength = 32;

// Heap copy owned by SetPictureCommentHandler; null when no handler is set.
PictureCommentHandler* gCommentHandler = nullptr;

// PackBits: runs of 2..128 equal bytes as (1 - n, byte), literal stretches of 1..128 bytes as
// (n - 1, bytes).
void PackRow(const uint8_t* src, size_t n, std::vector<uint8_t>& out) {
  // For example 5 5 5 7 8 packs to -2 5, then 1 7 8: a run of three and a literal stretch of two.
  size_t i = 0;
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < 128 && src[i + run] == src[i]) ++run;
    // The longest run, 128, gives -127, so the value -128 is never written and UnpackRow can treat
    // it as a filler.
    if (run >= 2) {
      out.push_back(uint8_t(int8_t(1 - int(run))));
      out.push_back(src[i]);
      i += run;
      continue;
    }
    size_t start = i, lit = 0;
    while (i < n && lit < 128) {
      // A stretch stops before a pair of equal bytes, which the next pass packs as a run. The
      // first byte never stops it, since run was 1 here, so lit is at least 1 and lit - 1 cannot
      // wrap.
      if (i + 1 < n && src[i + 1] == src[i]) break;
      ++i;
      ++lit;
    }
    out.push_back(uint8_t(lit - 1));
    out.insert(out.end(), src + start, src + start + lit);
  }
}

// Unpacks exactly `expected` bytes from `n` packed bytes; false when the data does not fit.
bool UnpackRow(const uint8_t* src, size_t n, uint8_t* dst, size_t expected) {
  size_t i = 0, o = 0;
  while (i < n) {
    int8_t c = int8_t(src[i++]);
    if (c >= 0) {
      size_t lit = size_t(c) + 1;
      // Both sides are checked before the copy: the packed data must hold the whole stretch and
      // the row must have room for it.
      if (i + lit > n || o + lit > expected) return false;
      std::memcpy(dst + o, src + i, lit);
      i += lit;
      o += lit;
    } else if (c != -128) {
      // A count byte of -2 means three copies of the byte that follows.
      size_t run = size_t(1 - c);
      if (i >= n || o + run > expected) return false;
      std::memset(dst + o, src[i++], run);
      o += run;
    }
  }
  // A row that comes out short is refused as well, so no stale bytes of the previous row remain in
  // a reused buffer.
  return o == expected;
}

void WritePatternTo(CStream_AC& s, const Pattern& p) { s.WriteBytes(p.pat, 8); }
Pattern ReadPatternFrom(CStream_AC& s) {
  Pattern p;
  s.ReadBytes(p.pat, 8);
  return p;
}

}  // namespace

MPictureVisitor::~MPictureVisitor() = default;

CPictureState::CPictureState() {
  penPat = qd.black;
  bkPat = qd.white;
}

// ---- Recording ----

CPictureRecorder::CPictureRecorder(CGrafPort& port, const Rect& frame, Fixed hRes, Fixed vRes, CPictureRecorder* outer)
    : fPort(port), fOuter(outer), fStream(true) {
  // ToPic measures later changes of the port's origin against this point, so a SetOrigin in
  // mid-picture does not shift what is recorded afterwards.
  fOpenOrigin = Point{port.portRect.top, port.portRect.left};
  fStream.WriteOSType(kPictureMagic);
  fStream.WriteShort(kPictureVersion);
  fStream.WriteShort(kHeaderLength);
  fStream.WriteRect(frame);
  fStream.WriteFixed(hRes);
  fStream.WriteFixed(vRes);
  // Room for the byte count at offset 24, which Finish fills in.
  fStream.WriteLong(0);
  fStream.WriteLong(0);
  // The handle exists from the start, holding the header alone, because OpenCPicture has to return
  // it before anything is drawn.
  fHandle = NewHandleFromBytes(fStream.Bytes().data(), fStream.Bytes().size());
}

// Turns the port's present local coordinates into those in force at opening. If portRect.left was
// 0 then and is 100 now, a local h of 130 is recorded as 30.
Point CPictureRecorder::ToPic(const CGrafPort& p, Point local) const {
  return Point{int16_t(local.v - (p.portRect.top - fOpenOrigin.v)), int16_t(local.h - (p.portRect.left - fOpenOrigin.h))};
}

Rect CPictureRecorder::ToPic(const CGrafPort& p, const Rect& r) const {
  Point tl = ToPic(p, Point{r.top, r.left}), br = ToPic(p, Point{r.bottom, r.right});
  return Rect{tl.v, tl.h, br.v, br.h};
}

// Leaves a zero length to be filled in by EndRecord. There is a single fRecordStart, so records
// cannot be nested: each must be ended before the next begins.
void CPictureRecorder::BeginRecord(uint16_t op) {
  fStream.WriteUnsignedShort(op);
  fRecordStart = fStream.GetPosition();
  fStream.WriteUnsignedLong(0);
}

void CPictureRecorder::EndRecord() {
  int64_t end = fStream.GetPosition();
  fStream.SetPosition(fRecordStart);
  // The length covers the data alone, without its own four bytes: a pen size record, one Point,
  // has length 4.
  fStream.WriteUnsignedLong(uint32_t(end - fRecordStart - 4));
  fStream.SetPosition(end);
}

void CPictureRecorder::WritePattern(const Pattern& pat) { WritePatternTo(fStream, pat); }

// fLast mirrors the state a reader holds at this place in the stream, so each value written is
// also stored there. Clip, colours and pattern alignment are compared on every call, the pen,
// background pattern and text state only when sets names them. It must run before the drawing
// record is begun, as it writes records of its own.
void CPictureRecorder::Sync(CGrafPort& p, int sets) {
  auto rgb = [&](uint16_t op, const RGBColor& now, RGBColor& last) {
    if (!fFirst && now == last) return;
    BeginRecord(op);
    fStream.WriteRGBColor(now);
    EndRecord();
    last = now;
  };
  // Clip, in picture coordinates.
  int16_t odh = int16_t(p.portRect.left - fOpenOrigin.h), odv = int16_t(p.portRect.top - fOpenOrigin.v);
  // The stamp spares comparing regions while the clip is untouched. The origin is tested too,
  // because the same local region lies elsewhere in the picture once the origin has moved.
  if (fFirst || p.clipRgn->Stamp() != fClipStamp || fClipOrigin.h != odh || fClipOrigin.v != odv) {
    MacRegion clip = *p.clipRgn;
    clip.Offset(-odh, -odv);
    // A new stamp does not have to mean a new shape, so the regions themselves decide whether a
    // record is written.
    if (fFirst || !fLast.hasClip || !clip.Equals(fLast.clip)) {
      BeginRecord(kOpClip);
      clip.WriteTo(fStream);
      EndRecord();
      fLast.clip = clip;
      fLast.hasClip = true;
    }
    // Taken over even when no record was written, so the next call can skip the comparison.
    fClipStamp = p.clipRgn->Stamp();
    fClipOrigin = Point{odv, odh};
  }
  rgb(kOpFgColor, p.rgbFgColor, fLast.fg);
  rgb(kOpBkColor, p.rgbBkColor, fLast.bg);
  rgb(kOpHiliteColor, p.hiliteColor, fLast.hilite);
  rgb(kOpOpColor, p.rgbOpColor, fLast.op);
  // C++ remainders keep the sign, hence the second step: -3 % 8 is -3, plus 8 is 5, and the result
  // stays within 0-7.
  Point align{int16_t(((odv + p.patAlign.v) % 8 + 8) % 8), int16_t(((odh + p.patAlign.h) % 8 + 8) % 8)};
  if (fFirst || !(align == fLast.patAlign)) {
    BeginRecord(kOpPatAlign);
    fStream.WritePoint(align);
    EndRecord();
    fLast.patAlign = align;
  }
  if (sets & kPen) {
    if (fFirst || !(p.pnSize == fLast.penSize)) {
      BeginRecord(kOpPenSize);
      fStream.WritePoint(p.pnSize);
      EndRecord();
      fLast.penSize = p.pnSize;
    }
    if (fFirst || p.pnMode != fLast.penMode) {
      BeginRecord(kOpPenMode);
      fStream.WriteShort(p.pnMode);
      EndRecord();
      fLast.penMode = p.pnMode;
    }
    if (fFirst || !(p.pnPat == fLast.penPat)) {
      BeginRecord(kOpPenPat);
      WritePattern(p.pnPat);
      EndRecord();
      fLast.penPat = p.pnPat;
    }
  }
  if ((sets & kBack) && (fFirst || !(p.bkPat == fLast.bkPat))) {
    BeginRecord(kOpBkPat);
    WritePattern(p.bkPat);
    EndRecord();
    fLast.bkPat = p.bkPat;
  }
  if (sets & kText) {
    // An empty remembered name means that no font record has been written yet, so one is due even
    // if the number matches.
    if (fFirst || p.txFont != fLast.txFont || fLast.txFontName.empty()) {
      Str255 name;
      GetFontName(p.txFont, name);
      BeginRecord(kOpTextFont);
      fStream.WriteShort(p.txFont);
      fStream.WritePString(name);
      EndRecord();
      fLast.txFont = p.txFont;
      // A font without a name is remembered as a space; an empty string would count as unwritten
      // and repeat the record for each text.
      fLast.txFontName = name.empty() ? std::string(" ") : name;
    }
    auto i16 = [&](uint16_t op, int16_t now, int16_t& last) {
      if (!fFirst && now == last) return;
      BeginRecord(op);
      fStream.WriteShort(now);
      EndRecord();
      last = now;
    };
    i16(kOpTextFace, p.txFace, fLast.txFace);
    i16(kOpTextSize, p.txSize, fLast.txSize);
    i16(kOpTextMode, p.txMode, fLast.txMode);
    auto fx = [&](uint16_t op, Fixed now, Fixed& last) {
      if (!fFirst && now == last) return;
      BeginRecord(op);
      fStream.WriteFixed(now);
      EndRecord();
      last = now;
    };
    fx(kOpSpaceExtra, p.spExtra, fLast.spExtra);
    fx(kOpCharExtra, p.chExtra, fLast.chExtra);
  }
  // The first record wrote every state of its kinds; later ones only changes. States of the kinds
  // not yet written are written in full when first needed.
  if (fFirst) {
    fFirst = false;
    if (!(sets & kPen)) {
      fLast.penSize = Point{-1, -1};
      fLast.penMode = -1;
      fLast.penPat.pat[0] = uint8_t(~p.pnPat.pat[0]);
    }
    if (!(sets & kBack)) fLast.bkPat.pat[0] = uint8_t(~p.bkPat.pat[0]);
    if (!(sets & kText)) {
      // Clearing the name is enough to force the font record, whatever the font number is by then.
      fLast.txFontName.clear();
      fLast.txFace = -1;
      fLast.txSize = -1;
      fLast.txMode = -1;
      fLast.spExtra = ~p.spExtra;
      fLast.chExtra = ~p.chExtra;
    }
  }
}

// The record has no data; it marks the drawing record after it. Callers write it after Sync and
// directly before a line, shape, polygon or region, the records after which ReadPicture drops the
// mark.
void CPictureRecorder::HiliteRecord(bool hilite) {
  if (!hilite) return;
  BeginRecord(kOpHiliteNext);
  EndRecord();
}

void CPictureRecorder::Line(CGrafPort& p, Point from, Point to) {
  Sync(p, kPen);
  // A clear highlight bit asks for highlighting, and for a line that matters only in the
  // exclusive-or modes. The other drawing methods get the decision from their caller.
  HiliteRecord(!(LMGetHiliteMode() & kHiliteModeBit) &&
               (p.pnMode == patXor || p.pnMode == srcXor || p.pnMode == notPatXor || p.pnMode == notSrcXor));
  BeginRecord(kOpLine);
  fStream.WritePoint(ToPic(p, from));
  fStream.WritePoint(ToPic(p, to));
  EndRecord();
}

void CPictureRecorder::Text(CGrafPort& p, Point pen, const uint8_t* text, int32_t count) {
  Sync(p, kText);
  BeginRecord(kOpText);
  fStream.WritePoint(ToPic(p, pen));
  fStream.WriteShort(int16_t(count));
  fStream.WriteBytes(text, count);
  EndRecord();
}

// The verb decides which state is synced: frame and paint use the pen, erase the background
// pattern, while invert needs neither and fill carries its pattern in the record. The values a and
// b are written only for round rectangles (oval width and height) and arcs (start and arc angle).
void CPictureRecorder::Shape(CGrafPort& p, GrafVerb verb, PicShape shape, const Rect& r, int16_t a, int16_t b,
                             const Pattern* fill, bool hilite) {
  Sync(p, verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint ? kPen : verb == kQDGrafVerbErase ? kBack : 0);
  HiliteRecord(hilite);
  uint16_t op = shape == PicShape::kRect ? kOpRect
                : shape == PicShape::kRoundRect ? kOpRoundRect
                : shape == PicShape::kOval ? kOpOval
                                           : kOpArc;
  BeginRecord(op);
  fStream.WriteShort(verb);
  fStream.WriteRect(ToPic(p, r));
  if (shape == PicShape::kRoundRect || shape == PicShape::kArc) {
    fStream.WriteShort(a);
    fStream.WriteShort(b);
  }
  // The reader takes eight pattern bytes after every fill, so a missing pattern is written as
  // black rather than left out.
  if (verb == kQDGrafVerbFill) WritePattern(fill ? *fill : qd.black);
  EndRecord();
}

void CPictureRecorder::Poly(CGrafPort& p, GrafVerb verb, const MacPolygon& poly, const Pattern* fill, bool hilite) {
  Sync(p, verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint ? kPen : verb == kQDGrafVerbErase ? kBack : 0);
  HiliteRecord(hilite);
  BeginRecord(kOpPoly);
  fStream.WriteShort(verb);
  // The count is an int16, so points past the first 32767 are dropped and the count still matches
  // the points written.
  int16_t n = int16_t(std::min<size_t>(poly.polyPoints.size(), 32767));
  fStream.WriteShort(n);
  for (int16_t i = 0; i < n; ++i) fStream.WritePoint(ToPic(p, poly.polyPoints[size_t(i)]));
  if (verb == kQDGrafVerbFill) WritePattern(fill ? *fill : qd.black);
  EndRecord();
}

void CPictureRecorder::Rgn(CGrafPort& p, GrafVerb verb, const MacRegion& rgn, const Pattern* fill, bool hilite) {
  Sync(p, verb == kQDGrafVerbFrame || verb == kQDGrafVerbPaint ? kPen : verb == kQDGrafVerbErase ? kBack : 0);
  HiliteRecord(hilite);
  BeginRecord(kOpRgn);
  fStream.WriteShort(verb);
  // Works on a copy because the caller's region must stay in local coordinates.
  MacRegion r = rgn;
  r.Offset(-(p.portRect.left - fOpenOrigin.h), -(p.portRect.top - fOpenOrigin.v));
  r.WriteTo(fStream);
  if (verb == kQDGrafVerbFill) WritePattern(fill ? *fill : qd.black);
  EndRecord();
}

// Bits record: Rect source rectangle, Rect destination, int16 mode, byte mask flag [, region],
// int16 depth (1 or 32), int16 width, int16 height, then each row as uint16 packed length and
// PackBits bytes (32-bit rows as their red, green and blue planes, one after the other).
void CPictureRecorder::Bits(CGrafPort& p, const CPictureBits& bits) {
  // An image uses no pen, background pattern or text state, but its clip and colours must be up to
  // date, since a 1-bit source is drawn in the port's colours.
  Sync(p, 0);
  BeginRecord(kOpBits);
  // The source rectangle stays in the image's own coordinates; the reader only requires its size
  // to equal width and height. The destination goes through ToPic like other coordinates.
  fStream.WriteRect(bits.srcRect);
  fStream.WriteRect(ToPic(p, bits.dstRect));
  fStream.WriteShort(bits.mode);
  fStream.WriteByte(bits.hasMask ? 1 : 0);
  if (bits.hasMask) {
    MacRegion m = bits.mask;
    m.Offset(-(p.portRect.left - fOpenOrigin.h), -(p.portRect.top - fOpenOrigin.v));
    m.WriteTo(fStream);
  }
  fStream.WriteShort(bits.depth);
  fStream.WriteShort(bits.width);
  fStream.WriteShort(bits.height);
  std::vector<uint8_t> row, packed;
  for (int32_t y = 0; y < bits.height; ++y) {
    if (bits.depth == 1) {
      // Rows of 1-bit pixels are padded to whole bytes: 10 pixels take 2 bytes.
      size_t rb = size_t((bits.width + 7) / 8);
      row.assign(bits.bits.begin() + ptrdiff_t(size_t(y) * rb), bits.bits.begin() + ptrdiff_t(size_t(y + 1) * rb));
    } else {
      // Separate planes let PackRow find runs. A row of the single colour 0x102030 becomes three
      // runs of 0x10, 0x20 and 0x30, where interleaved bytes would have no two equal neighbours.
      // The top byte of a pixel is not stored.
      row.resize(size_t(bits.width) * 3);
      const uint32_t* px = &bits.pixels[size_t(y) * size_t(bits.width)];
      for (int32_t x = 0; x < bits.width; ++x) {
        row[size_t(x)] = uint8_t(px[x] >> 16);
        row[size_t(bits.width + x)] = uint8_t(px[x] >> 8);
        row[size_t(2 * bits.width + x)] = uint8_t(px[x]);
      }
    }
    packed.clear();
    PackRow(row.data(), row.size(), packed);
    fStream.WriteUnsignedShort(uint16_t(packed.size()));
    fStream.WriteBytes(packed.data(), int64_t(packed.size()));
  }
  EndRecord();
}

// Does not call Sync, as a comment draws nothing and depends on no port state. The data may be
// null when size is 0.
void CPictureRecorder::Comment(CGrafPort&, int16_t kind, const uint8_t* data, int32_t size) {
  BeginRecord(kOpComment);
  fStream.WriteShort(kind);
  fStream.WriteLong(size);
  if (size > 0) fStream.WriteBytes(data, size);
  EndRecord();
}

// Works in doubles so the fractions of the points survive the move, and on a copy because nested
// recorders each have their own opening origin.
void CPictureRecorder::FinePoints(CGrafPort& p, const std::vector<FinePoint>& points) {
  // The points stand where the lines drawn for them stand: in the coordinates of the port when
  // the picture was opened (ToPic).
  const double dv = p.portRect.top - fOpenOrigin.v, dh = p.portRect.left - fOpenOrigin.h;
  std::vector<FinePoint> moved = points;
  for (FinePoint& point : moved) {
    point.v -= dv;
    point.h -= dh;
  }
  const std::string data = WriteFinePoints(moved);
  Comment(p, kFineLinesEndComment, reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size()));
}

// Goes through all the pictures open on the port, from the innermost outwards, so that an
// enclosing picture gets the points too.
void RecordFinePoints(const std::vector<FinePoint>& points) {
  CGrafPort& p = *GetQDGlobalsThePort();
  for (CPictureRecorder* r = p.picSave; r != nullptr; r = r->Outer()) r->FinePoints(p, points);
}

// A picture with nothing drawn gets just the six-byte end record, so its byte count is 6 and its
// total size 38.
void CPictureRecorder::Finish() {
  BeginRecord(kOpEnd);
  EndRecord();
  int64_t end = fStream.GetPosition();
  fStream.SetPosition(24);
  // The count leaves out the header.
  fStream.WriteLong(int32_t(end - kHeaderLength));
  fStream.SetPosition(end);
  const auto& bytes = fStream.Bytes();
  // The same handle is resized, so the PicHandle returned at opening stays valid, while a pointer
  // taken from it earlier may not.
  SetHandleSize(fHandle, bytes.size());
  std::memcpy(*fHandle, bytes.data(), bytes.size());
}

// Pictures nest: the recorder already on the port becomes the outer one and comes back when the
// new one closes. The returned handle holds only the header until ClosePicture and belongs to the
// caller.
PicHandle OpenCPicture(const OpenCPicParams* params) {
  CGrafPort& p = *GetQDGlobalsThePort();
  auto* rec = new CPictureRecorder(p, params->srcRect, params->hRes, params->vRes, p.picSave);
  p.picSave = rec;
  return rec->Result();
}

PicHandle OpenPicture(const Rect* picFrame) {
  OpenCPicParams params;
  params.srcRect = *picFrame;
  return OpenCPicture(&params);
}

// Must be called with the port current that was current at opening, since the recorder hangs on
// that port. Without an open picture it does nothing. Deleting the recorder leaves the finished
// handle alone.
void ClosePicture() {
  CGrafPort& p = *GetQDGlobalsThePort();
  CPictureRecorder* rec = p.picSave;
  if (rec == nullptr) return;
  rec->Finish();
  p.picSave = rec->Outer();
  delete rec;
}

void KillPicture(PicHandle pic) { DisposeHandle(pic); }

void PicComment(int16_t kind, int16_t dataSize, Handle dataHandle) {
  CGrafPort& p = *GetQDGlobalsThePort();
  // Never more than the handle holds and never below 0: a dataSize of 10 with a 4-byte handle
  // records 4 bytes, a null handle records none.
  int32_t size = dataHandle ? int32_t(std::min<size_t>(size_t(std::max<int16_t>(dataSize, 0)), GetHandleSize(dataHandle))) : 0;
  for (CPictureRecorder* r = p.picSave; r != nullptr; r = r->Outer())
    r->Comment(p, kind, dataHandle ? reinterpret_cast<const uint8_t*>(*dataHandle) : nullptr, size);
}

// Looks at the size and the big-endian magic number only; whether the records are well formed
// shows when ReadPicture goes through them.
bool IsPicture(const void* bytes, size_t size) {
  if (bytes == nullptr || size < size_t(kHeaderLength)) return false;
  const auto* b = static_cast<const uint8_t*>(bytes);
  return (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]) == kPictureMagic;
}

// Leaves an empty rectangle for a null handle or bytes that are no picture, and does not throw.
Rect* QDGetPictureBounds(PicHandle pic, Rect* frame) {
  *frame = Rect{};
  if (pic == nullptr || !IsPicture(*pic, GetHandleSize(pic))) return frame;
  const auto* b = reinterpret_cast<const uint8_t*>(*pic);
  // Header numbers are stored high byte first, so they are put together by hand, whatever the byte
  // order of the machine.
  auto s16 = [&](int o) { return int16_t(uint16_t(b[o] << 8 | b[o + 1])); };
  *frame = Rect{s16(8), s16(10), s16(12), s16(14)};
  return frame;
}

Rect GetPictureFrame(PicHandle pic) {
  Rect r;
  QDGetPictureBounds(pic, &r);
  return r;
}

// Answers 72 dots per inch, as 16.16 fixed numbers, when there is no valid picture.
void GetPictureResolution(PicHandle pic, Fixed* hRes, Fixed* vRes) {
  *hRes = *vRes = 72 << 16;
  if (pic == nullptr || !IsPicture(*pic, GetHandleSize(pic))) return;
  const auto* b = reinterpret_cast<const uint8_t*>(*pic);
  auto s32 = [&](int o) { return int32_t(uint32_t(b[o]) << 24 | uint32_t(b[o + 1]) << 16 | uint32_t(b[o + 2]) << 8 | b[o + 3]); };
  *hRes = s32(16);
  *vRes = s32(20);
}

// Replaces the previous handler; an empty one removes it.
void SetPictureCommentHandler(PictureCommentHandler handler) {
  delete gCommentHandler;
  gCommentHandler = handler ? new PictureCommentHandler(std::move(handler)) : nullptr;
}

// ---- Reading ----

void ReadPicture(const uint8_t* bytes, size_t size, MPictureVisitor& v) {
  // Throws badFileFormat at the first malformed part, by which time the visitor may have received
  // the records before it. Every length and count is checked against the bytes left before it is
  // used to allocate or copy.
  if (!IsPicture(bytes, size)) ThrowCException(badFileFormat);
  CMemoryStream_AC s(std::string(reinterpret_cast<const char*>(bytes), size));
  s.SetPosition(4);
  s.ReadShort();  // version: records of newer versions that are not known are skipped
  int16_t headerLength = s.ReadShort();
  Rect frame = s.ReadRect();
  Fixed hRes = s.ReadFixed(), vRes = s.ReadFixed();
  // A longer header is accepted and its extra part skipped, because the records are read from
  // headerLength on; a header reaching past the data is not.
  if (headerLength < kHeaderLength || size_t(headerLength) > size) ThrowCException(badFileFormat);
  v.Begin(frame, hRes, vRes);
  // One state for the whole picture: state records change it, and it keeps its values until the
  // next record of the same kind.
  CPictureState st;
  s.SetPosition(headerLength);
  auto readVerb = [&]() {
    int16_t verb = s.ReadShort();
    if (verb < kQDGrafVerbFrame || verb > kQDGrafVerbFill) ThrowCException(badFileFormat);
    return GrafVerb(verb);
  };
  // Running out of bytes exactly between two records ends the picture too, even without an end
  // record.
  while (s.GetRemaining() > 0) {
    // Six bytes are the smallest record: opcode and length without data.
    if (s.GetRemaining() < 6) ThrowCException(badFileFormat);
    uint16_t op = s.ReadUnsignedShort();
    uint32_t length = s.ReadUnsignedLong();
    int64_t start = s.GetPosition();
    if (int64_t(length) > s.GetRemaining()) ThrowCException(badFileFormat);
    // Whatever follows the end record is ignored.
    if (op == kOpEnd) break;
    int64_t end = start + int64_t(length);
    switch (op) {
      case kOpClip:
        st.clip.ReadFrom(s);
        st.hasClip = true;
        break;
      case kOpPenSize: st.penSize = s.ReadPoint(); break;
      case kOpPenMode: st.penMode = s.ReadShort(); break;
      case kOpPenPat: st.penPat = ReadPatternFrom(s); break;
      case kOpBkPat: st.bkPat = ReadPatternFrom(s); break;
      case kOpFgColor: st.fg = s.ReadRGBColor(); break;
      case kOpBkColor: st.bg = s.ReadRGBColor(); break;
      case kOpHiliteColor: st.hilite = s.ReadRGBColor(); break;
      case kOpOpColor: st.op = s.ReadRGBColor(); break;
      case kOpPatAlign: st.patAlign = s.ReadPoint(); break;
      case kOpTextFont:
        st.txFont = s.ReadShort();
        st.txFontName = s.ReadPString();
        break;
      case kOpTextFace: st.txFace = s.ReadShort(); break;
      case kOpTextSize:
        // Text is drawn at most kMaxTextSize points, and a size below 0 is the default's 0.
        st.txSize = std::clamp<int16_t>(s.ReadShort(), 0, kMaxTextSize);
        break;
      case kOpTextMode: st.txMode = s.ReadShort(); break;
      case kOpSpaceExtra: st.spExtra = s.ReadFixed(); break;
      case kOpCharExtra: st.chExtra = s.ReadFixed(); break;
      // Stays set over any state records that follow, until a line, shape, polygon or region has
      // been drawn.
      case kOpHiliteNext: st.hiliteNext = true; break;
      case kOpLine: {
        Point a = s.ReadPoint(), b = s.ReadPoint();
        v.DrawLine(st, a, b);
        st.hiliteNext = false;
        break;
      }
      case kOpText: {
        Point pen = s.ReadPoint();
        int16_t n = s.ReadShort();
        // The count is held against the end of this record, not of the picture, so text cannot
        // take in the bytes of the next record.
        if (n < 0 || n > end - s.GetPosition()) ThrowCException(badFileFormat);
        std::string text(size_t(n), '\0');
        s.ReadBytes(text.data(), n);
        v.DrawText(st, pen, text);
        break;
      }
      case kOpRect:
      case kOpRoundRect:
      case kOpOval:
      case kOpArc: {
        GrafVerb verb = readVerb();
        Rect r = s.ReadRect();
        int16_t a = 0, b = 0;
        if (op == kOpRoundRect || op == kOpArc) {
          a = s.ReadShort();
          b = s.ReadShort();
        }
        Pattern pat;
        if (verb == kQDGrafVerbFill) pat = ReadPatternFrom(s);
        PicShape shape = op == kOpRect ? PicShape::kRect
                         : op == kOpRoundRect ? PicShape::kRoundRect
                         : op == kOpOval ? PicShape::kOval
                                         : PicShape::kArc;
        // The pattern pointer is null for every verb but fill; visitors take the other patterns
        // from the state.
        v.DrawShape(st, verb, shape, r, a, b, verb == kQDGrafVerbFill ? &pat : nullptr);
        st.hiliteNext = false;
        break;
      }
      case kOpPoly: {
        GrafVerb verb = readVerb();
        int16_t n = s.ReadShort();
        // A point takes 4 bytes, so 1000 points need 4000 left in the record; checked before the
        // vector is made.
        if (n < 0 || int64_t(n) * 4 > end - s.GetPosition()) ThrowCException(badFileFormat);
        std::vector<Point> pts(static_cast<size_t>(n));
        for (Point& pt : pts) pt = s.ReadPoint();
        Pattern pat;
        if (verb == kQDGrafVerbFill) pat = ReadPatternFrom(s);
        v.DrawPoly(st, verb, pts, verb == kQDGrafVerbFill ? &pat : nullptr);
        st.hiliteNext = false;
        break;
      }
      case kOpRgn: {
        GrafVerb verb = readVerb();
        MacRegion r;
        r.ReadFrom(s);
        Pattern pat;
        if (verb == kQDGrafVerbFill) pat = ReadPatternFrom(s);
        v.DrawRgn(st, verb, r, verb == kQDGrafVerbFill ? &pat : nullptr);
        st.hiliteNext = false;
        break;
      }
      case kOpBits: {
        CPictureBits bits;
        bits.srcRect = s.ReadRect();
        bits.dstRect = s.ReadRect();
        bits.mode = s.ReadShort();
        bits.hasMask = s.ReadByte() != 0;
        if (bits.hasMask) bits.mask.ReadFrom(s);
        bits.depth = s.ReadShort();
        bits.width = s.ReadShort();
        bits.height = s.ReadShort();
        // Each row starts with a two-byte length, so 100 rows need at least 200 bytes whatever
        // they hold. Widths and heights that disagree with the source rectangle are refused,
        // because CDrawVisitor uses that rectangle as the bounds of the pixels.
        if ((bits.depth != 1 && bits.depth != 32) || bits.width < 0 || bits.height < 0 ||
            bits.width != bits.srcRect.Width() || bits.height != bits.srcRect.Height() ||
            int64_t(bits.height) * 2 > end - s.GetPosition())
          ThrowCException(badFileFormat);
        // For a width of 10 this is 2 bytes at depth 1 and 30 bytes, three planes of 10, at depth
        // 32.
        size_t rowSize = bits.depth == 1 ? size_t((bits.width + 7) / 8) : size_t(bits.width) * 3;
        // Every packed row holds at least one byte per 128 unpacked ones: refuse sizes the record
        // cannot hold before allocating.
        if (int64_t(rowSize) * bits.height > (end - s.GetPosition()) * 128) ThrowCException(badFileFormat);
        if (bits.depth == 1) bits.bits.resize(rowSize * size_t(bits.height));
        else bits.pixels.resize(size_t(bits.width) * size_t(bits.height));
        std::vector<uint8_t> packed, row(rowSize);
        for (int32_t y = 0; y < bits.height; ++y) {
          uint16_t n = s.ReadUnsignedShort();
          if (n > end - s.GetPosition()) ThrowCException(badFileFormat);
          packed.resize(n);
          s.ReadBytes(packed.data(), n);
          if (!UnpackRow(packed.data(), n, row.data(), rowSize)) ThrowCException(badFileFormat);
          if (bits.depth == 1) {
            std::memcpy(&bits.bits[size_t(y) * rowSize], row.data(), rowSize);
          } else {
            // Joins the three planes again and sets the top byte to 0xFF, as the recorder does not
            // store it.
            uint32_t* px = &bits.pixels[size_t(y) * size_t(bits.width)];
            for (int32_t x = 0; x < bits.width; ++x)
              px[x] = 0xFF000000u | uint32_t(row[size_t(x)]) << 16 | uint32_t(row[size_t(bits.width + x)]) << 8 |
                      row[size_t(2 * bits.width + x)];
          }
        }
        v.DrawBits(st, bits);
        break;
      }
      case kOpComment: {
        int16_t kind = s.ReadShort();
        int32_t n = s.ReadLong();
        if (n < 0 || n > end - s.GetPosition()) ThrowCException(badFileFormat);
        std::string data(size_t(n), '\0');
        if (n > 0) s.ReadBytes(data.data(), n);
        v.Comment(kind, data);
        break;
      }
      default:
        break;  // a record of a later version
    }
    // Catches a record whose contents are longer than its stated length.
    if (s.GetPosition() > end) ThrowCException(badFileFormat);
    // Jumps to the stated end even if less was read, which skips unknown records and extra data at
    // the end of known ones.
    s.SetPosition(end);
  }
  v.End();
}

namespace {

class CCommentCollector : public MPictureVisitor {
 public:
  std::vector<std::pair<int16_t, std::string>> comments;
  void Comment(int16_t kind, const std::string& data) override { comments.emplace_back(kind, data); }
};

// Maps c linearly from lo..hi to dlo..dhi: 50 in 0..100 goes to 110 in 10..210. The product is
// taken in 64 bits. A source of no width has no scale, so c is only shifted.
int32_t MapCoord(int32_t c, int32_t lo, int32_t hi, int32_t dlo, int32_t dhi) {
  int32_t sw = hi - lo;
  if (sw == 0) return c - lo + dlo;
  return int32_t(int64_t(c - lo) * (dhi - dlo) / sw + dlo);
}

// Replays records into the current port.
class CDrawVisitor : public MPictureVisitor {
 public:
  // Saves the port state that Apply overwrites, along with the highlight mode, which is global
  // rather than part of the port. The clip is copied by value, because Apply writes into the
  // port's own region.
  CDrawVisitor(CGrafPort& port, const Rect& dst) : fPort(port), fDst(dst) {
    GetPenState(&fPen);
    fFont = port.txFont;
    fFace = port.txFace;
    fSize = port.txSize;
    fMode = port.txMode;
    fSp = port.spExtra;
    fCh = port.chExtra;
    fFg = port.rgbFgColor;
    fBg = port.rgbBkColor;
    fHilite = port.hiliteColor;
    fOp = port.rgbOpColor;
    fBkPat = port.bkPat;
    fAlign = port.patAlign;
    fClip = *port.clipRgn;
    fHiliteMode = LMGetHiliteMode();
  }
  // Runs also when ReadPicture throws, as DrawPicture keeps the visitor on the stack, so a bad
  // picture still leaves the port as it was.
  ~CDrawVisitor() override {
    SetPenState(&fPen);
    fPort.txFont = fFont;
    fPort.txFace = fFace;
    fPort.txSize = fSize;
    fPort.txMode = fMode;
    fPort.spExtra = fSp;
    fPort.chExtra = fCh;
    fPort.rgbFgColor = fFg;
    fPort.rgbBkColor = fBg;
    fPort.hiliteColor = fHilite;
    fPort.rgbOpColor = fOp;
    fPort.bkPat = fBkPat;
    fPort.patAlign = fAlign;
    *fPort.clipRgn = fClip;
    LMSetHiliteMode(fHiliteMode);
  }

  void Begin(const Rect& frame, Fixed, Fixed) override {
    fFrame = Rect32::From(frame);
    fTo = Rect32::From(fDst);
    // Equal sizes count as identity even if the rectangles lie apart: mapping is then a plain
    // shift without rounding. The resolutions play no part.
    fIdentity = fFrame.Width() == fTo.Width() && fFrame.Height() == fTo.Height();
  }
  void DrawLine(const CPictureState& s, Point a, Point b) override {
    // Apply comes before any drawing call, as it puts the record's colours, pen and clip into the
    // port that LineTo then uses.
    Apply(s, true, false);
    Point ma = Map(a), mb = Map(b);
    MoveTo(ma.h, ma.v);
    LineTo(mb.h, mb.v);
  }
  void DrawText(const CPictureState& s, Point pen, const std::string& text) override {
    Apply(s, false, true);
    Point m = Map(pen);
    // Inside turned text the string goes to DrawTextRotated90 and the ordinary text path is
    // skipped.
    if (Turned()) {
      // Drawn turned and smoothed at the scale replayed; the empty clip it was recorded with
      // only hid it from readers without the comments.
      *fPort.clipRgn = fClip;
      ::DrawTextRotated90(text.data(), int16_t(std::min<size_t>(text.size(), 32767)), m);
      return;
    }
    MoveTo(m.h, m.v);
    ::DrawText(text.data(), 0, int16_t(text.size()));
  }
  void DrawShape(const CPictureState& s, GrafVerb verb, PicShape shape, const Rect& r, int16_t a, int16_t b,
                 const Pattern* fill) override {
    Apply(s, true, false);
    Rect m = Map(r);
    // Oval sizes are lengths and scale with the picture; the a and b of an arc are angles and pass
    // unchanged.
    if (shape == PicShape::kRoundRect) {
      a = ScaleH(a);
      b = ScaleV(b);
    }
    DrawShapeWithVerb(verb, shape, &m, a, b, fill);
  }
  void DrawPoly(const CPictureState& s, GrafVerb verb, const std::vector<Point>& points, const Pattern* fill) override {
    Apply(s, true, false);
    MacPolygon poly;
    for (const Point& p : points) poly.polyPoints.push_back(Map(p));
    DrawPolyWithVerb(verb, &poly, fill);
  }
  void DrawRgn(const CPictureState& s, GrafVerb verb, const MacRegion& rgn, const Pattern* fill) override {
    Apply(s, true, false);
    MacRegion m = rgn;
    MapRegion(m);
    DrawRgnWithVerb(verb, &m, fill);
  }
  void DrawBits(const CPictureState& s, const CPictureBits& bits) override {
    // Images within a stretch of turned text are passed over before Apply touches the port; the
    // text itself comes from DrawText.
    if (Turned()) return;
    Apply(s, false, false);
    Rect dst = Map(bits.dstRect);
    MacRegion mask;
    if (bits.hasMask) {
      mask = bits.mask;
      MapRegion(mask);
    }
    if (bits.depth == 1) {
      BitMap bm;
      bm.baseAddr = reinterpret_cast<Ptr>(const_cast<uint8_t*>(bits.bits.data()));
      // Must match the rows ReadPicture filled, which are padded to whole bytes and no further.
      bm.rowBytes = int16_t((bits.width + 7) / 8);
      bm.bounds = bits.srcRect;
      CopyBits(&bm, GetPortBitMapForCopyBits(&fPort), &bits.srcRect, &dst, bits.mode, bits.hasMask ? &mask : nullptr);
    } else {
      PixMap pm;
      pm.baseAddr = reinterpret_cast<Ptr>(const_cast<uint32_t*>(bits.pixels.data()));
      // Rows are four bytes per pixel without padding. The flag bit is how CopyBits tells this
      // PixMap from a plain BitMap after the cast below.
      pm.rowBytes = int16_t((bits.width * 4) | kPixMapFlag);
      pm.bounds = bits.srcRect;
      pm.pixelSize = 32;
      pm.pixelType = RGBDirect;
      pm.cmpCount = 3;
      pm.cmpSize = 8;
      CopyBits(reinterpret_cast<const BitMap*>(&pm), GetPortBitMapForCopyBits(&fPort), &bits.srcRect, &dst, bits.mode,
               bits.hasMask ? &mask : nullptr);
    }
  }
  void Comment(int16_t kind, const std::string& data) override {
    // The angle is the big-endian number in bytes 2 and 3 of the data. Shorter data leaves the
    // flag as it was.
    if (kind == kTextBeginComment && data.size() >= 4)
      fTurnedText = ((uint8_t(data[2]) << 8) | uint8_t(data[3])) == kTurnedTextAngle;
    else if (kind == kTextEndComment)
      fTurnedText = false;
    // When the replay is being recorded, the comment goes into the open pictures as well.
    // PicComment wants a handle, and the recorders copy its bytes at once, so it can be disposed
    // straight after.
    if (fPort.picSave) {
      // The exact points of a curve move with the lines that stand for them.
      const std::string kept = kind == kFineLinesEndComment ? MapFinePoints(data) : data;
      Handle h = NewHandleFromBytes(kept.data(), kept.size());
      PicComment(kind, int16_t(std::min<size_t>(kept.size(), 32767)), h);
      DisposeHandle(h);
    }
    // The handler gets the data as stored in the picture, not the mapped points.
    if (gCommentHandler) (*gCommentHandler)(kind, data);
  }

 private:
  // Inside turned text, unless the replay is itself recorded (the records then go on as they are).
  bool Turned() const { return fTurnedText && fPort.picSave == nullptr; }
  Point Map(Point p) const {
    // With a frame left of 10 and a destination left of 60, an h of 30 goes to 80. Results are
    // clamped to 16 bits, so far-off points stop at the limit instead of wrapping to the other
    // side.
    if (fIdentity)
      return Point{ClampToShort(int32_t(p.v) - fFrame.top + fTo.top), ClampToShort(int32_t(p.h) - fFrame.left + fTo.left)};
    return Point{ClampToShort(MapCoord(p.v, fFrame.top, fFrame.bottom, fTo.top, fTo.bottom)),
                 ClampToShort(MapCoord(p.h, fFrame.left, fFrame.right, fTo.left, fTo.right))};
  }
  // Does for exact points what Map does for whole ones, but without rounding or clamping.
  std::string MapFinePoints(const std::string& data) const {
    std::vector<FinePoint> points = ReadFinePoints(data);
    auto map = [](double c, int32_t lo, int32_t hi, int32_t dlo, int32_t dhi) {
      return hi == lo ? c - lo + dlo : (c - lo) * (dhi - dlo) / (hi - lo) + dlo;
    };
    for (FinePoint& p : points) {
      // For identity both ranges are given a length of 1, which makes the scale exactly 1: 12.5
      // from a frame top of 10 to a destination top of 60 gives 62.5.
      p.v = map(p.v, fFrame.top, fIdentity ? fFrame.top + 1 : fFrame.bottom, fTo.top, fIdentity ? fTo.top + 1 : fTo.bottom);
      p.h = map(p.h, fFrame.left, fIdentity ? fFrame.left + 1 : fFrame.right, fTo.left, fIdentity ? fTo.left + 1 : fTo.right);
    }
    return WriteFinePoints(points);
  }
  Rect Map(const Rect& r) const {
    Point tl = Map(Point{r.top, r.left}), br = Map(Point{r.bottom, r.right});
    return Rect{tl.v, tl.h, br.v, br.h};
  }
  void MapRegion(MacRegion& r) const {
    if (fIdentity) r.Offset(fTo.left - fFrame.left, fTo.top - fFrame.top);
    else r.Map(fFrame, fTo);
  }
  // Scales a length, so no offset is added: 16 in a frame 100 wide drawn 250 wide gives 40. A
  // frame without width leaves it unchanged.
  int16_t ScaleH(int32_t v) const {
    if (fIdentity || fFrame.Width() == 0) return int16_t(v);
    return ClampToShort(int64_t(v) * fTo.Width() / fFrame.Width());
  }
  int16_t ScaleV(int32_t v) const {
    if (fIdentity || fFrame.Height() == 0) return int16_t(v);
    return ClampToShort(int64_t(v) * fTo.Height() / fFrame.Height());
  }
  // Puts the recorded state into the port, mapped to the destination. Pen and text state are set
  // only when asked for; colours, background pattern, alignment and clip on every call.
  void Apply(const CPictureState& s, bool pen, bool text) {
    fPort.rgbFgColor = s.fg;
    fPort.rgbBkColor = s.bg;
    fPort.hiliteColor = s.hilite;
    fPort.rgbOpColor = s.op;
    fPort.bkPat = s.bkPat;
    // The recorded alignment is relative to the picture, so the shift from frame to destination is
    // taken off to keep patterns in step with the shapes they fill. A recorded 3 with a shift of 5
    // and a port alignment of 0 gives -2.
    fPort.patAlign = Point{int16_t(fAlign.v + s.patAlign.v - (fTo.top - fFrame.top)),
                           int16_t(fAlign.h + s.patAlign.h - (fTo.left - fFrame.left))};
    if (pen) {
      PenState ps;
      // SetPenState sets the location too, so the port's present one is passed back to it.
      ps.pnLoc = fPort.pnLoc;
      ps.pnSize = s.penSize;
      if (!fIdentity) {
        Rect from = fFrame.ToRect(), to = fTo.ToRect();
        ScalePt(&ps.pnSize, &from, &to);
      }
      ps.pnMode = s.penMode;
      ps.pnPat = s.penPat;
      SetPenState(&ps);
    }
    if (text) {
      int16_t font = s.txFont;
      // The name goes before the number, since a font's number can differ where the picture is
      // drawn. The number found replaces the recorded one only if GetFontName has a name for it.
      if (!s.txFontName.empty() && s.txFontName != " ") {
        int16_t byName = 0;
        GetFNum(s.txFontName, &byName);
        Str255 check;
        GetFontName(byName, check);
        if (!check.empty()) font = byName;
      }
      fPort.txFont = font;
      fPort.txFace = Style(s.txFace);
      fPort.txSize = s.txSize;
      if (!fIdentity && fFrame.Height() != 0) {
        // Scaled in 64 bits and kept within the sizes text is drawn at: a large scale never wraps
        // the size round to a different one.
        int64_t size = s.txSize <= 0 ? 12 : s.txSize;
        // Only the height counts, rounded to nearest: 9 points from a frame 100 high to 250 gives
        // (2250 + 50) / 100 = 23. A size of 0 has been taken as 12 first, as 0 would not scale.
        size = (size * fTo.Height() + fFrame.Height() / 2) / fFrame.Height();
        fPort.txSize = int16_t(std::clamp<int64_t>(size, 1, kMaxTextSize));
      }
      fPort.txMode = s.txMode;
      fPort.spExtra = s.spExtra;
      fPort.chExtra = s.chExtra;
    }
    // The picture's clip, mapped, within the port's own.
    MacRegion clip = fClip;
    // The intersection starts from the saved clip, not the port's present one, which is the result
    // of the previous record and could only shrink from record to record.
    if (s.hasClip) {
      MacRegion pc = s.clip;
      MapRegion(pc);
      clip.SectWith(pc);
    }
    if (!clip.Equals(*fPort.clipRgn)) *fPort.clipRgn = clip;
    // Clears the bit that the recording side reads as a request for highlighting, so the inversion
    // is replayed in highlight mode.
    if (s.hiliteNext) LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
  }

  CGrafPort& fPort;
  Rect fDst;
  // Set by Begin, before any drawing record arrives. With 32-bit edges a width such as 40000, from
  // -20000 to 20000, does not wrap.
  Rect32 fFrame, fTo;
  bool fIdentity = true;
  PenState fPen;
  int16_t fFont, fSize, fMode;
  Style fFace;
  Fixed fSp, fCh;
  RGBColor fFg, fBg, fHilite, fOp;
  Pattern fBkPat;
  Point fAlign;
  // The port's own clip: restored at the end, and the limit for each clip of the picture until
  // then.
  MacRegion fClip;
  uint8_t fHiliteMode;
  // True between a text-begin comment with the turned angle and the next text-end comment.
  bool fTurnedText = false;
};

}  // namespace

void DrawPicture(PicHandle pic, const Rect* dstRect) {
  if (pic == nullptr || dstRect == nullptr) return;
  size_t size = GetHandleSize(pic);
  // Only a null argument is passed over quietly; bytes that are not a picture throw.
  if (!IsPicture(*pic, size)) ThrowCException(badFileFormat);
  // The bytes are copied first: drawing may record into a picture that grows meanwhile.
  std::vector<uint8_t> bytes(reinterpret_cast<const uint8_t*>(*pic), reinterpret_cast<const uint8_t*>(*pic) + size);
  CDrawVisitor visitor(*GetQDGlobalsThePort(), *dstRect);
  ReadPicture(bytes.data(), bytes.size(), visitor);
}

void CheckPicture(PicHandle pic) {
  if (pic == nullptr) return;
  // The plain base visitor lets every record be parsed with the checks used for drawing, so a
  // malformed picture throws here without touching the port. A null handle passes.
  MPictureVisitor reader;
  ReadPicture(reinterpret_cast<const uint8_t*>(*pic), GetHandleSize(pic), reader);
}

std::vector<std::pair<int16_t, std::string>> GetPictureComments(PicHandle pic) {
  CCommentCollector c;
  // Throws for a malformed picture; a null handle gives an empty list. Comments come in stream
  // order.
  if (pic != nullptr) ReadPicture(reinterpret_cast<const uint8_t*>(*pic), GetHandleSize(pic), c);
  return c.comments;
}
