/*
 * Turns numbers, records, strings and memory blocks into bytes and back, on top of a few virtual
 * calls that the concrete streams supply. A typed read goes through ReadNumber to ReadBytes and
 * ReadSomeBytes and then FilterIn; a typed write runs FilterOut before WriteBytes. Random-access
 * streams hand the bytes to a rep, which also holds the position, so two streams over one rep
 * would share it. The counting stream keeps just a position and a size. Filters have to be in
 * place before the first number, since a later one affects only the numbers that follow.
 */
#include "Streams.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "Exceptions.h"
#include "Object.h"

CDataFilter_AC::~CDataFilter_AC() = default;
CRandomAccessStreamRep_AC::~CRandomAccessStreamRep_AC() = default;
MStreamInfo::~MStreamInfo() = default;

namespace {
void ReverseBytes(void* bytes, size_t width) {
  auto* b = static_cast<uint8_t*>(bytes);
  std::reverse(b, b + width);
}
}  // namespace

void CBigEndianFilter_AC::FilterOut(void* bytes, size_t width) const {
  // On a big-endian host the bytes are already in stored order and stay as they are; on a
  // little-endian one the 16-bit value 0x1234, in memory 34 12, becomes 12 34.
  if constexpr (std::endian::native == std::endian::little) ReverseBytes(bytes, width);
}

void CBigEndianFilter_AC::FilterIn(void* bytes, size_t width) const {
  if constexpr (std::endian::native == std::endian::little) ReverseBytes(bytes, width);
}

const CBigEndianFilter_AC& CBigEndianFilter_AC::Shared() {
  // AddFilter stores only the pointer, so the shared filter is a function static, which stays
  // alive until the program exits.
  static const CBigEndianFilter_AC filter;
  return filter;
}

CStream_AC::CStream_AC() = default;
CStream_AC::~CStream_AC() = default;

void CStream_AC::AddFilter(const CDataFilter_AC* filter) { fFilters.push_back(filter); }

void CStream_AC::FilterOut(void* bytes, size_t width) const {
  for (const CDataFilter_AC* f : fFilters) f->FilterOut(bytes, width);
}

void CStream_AC::FilterIn(void* bytes, size_t width) const {
  // Undoes the filters last to first: if writing applied A and then B, B has to come off before A.
  for (auto it = fFilters.rbegin(); it != fFilters.rend(); ++it) (*it)->FilterIn(bytes, width);
}

int64_t CStream_AC::GetRemaining() const {
  int64_t r = GetSize() - GetPosition();
  return r < 0 ? 0 : r;
}

void CStream_AC::ReadBytes(void* buffer, int64_t count) {
  if (count < 0) ThrowCException(paramErr);
  // In a memory or handle stream a short read has already moved the position and filled part of
  // the buffer when eofErr is thrown.
  int64_t got = ReadSomeBytes(buffer, count);
  if (got != count) ThrowCException(eofErr);
}

template <class T>
T CStream_AC::ReadNumber() {
  T v;
  ReadBytes(&v, sizeof v);
  FilterIn(&v, sizeof v);
  return v;
}

template <class T>
void CStream_AC::WriteNumber(T v) {
  // v is this call's own copy, so converting it in place leaves the caller's value alone.
  FilterOut(&v, sizeof v);
  WriteBytes(&v, sizeof v);
}

int8_t CStream_AC::ReadChar() { return ReadNumber<int8_t>(); }
uint8_t CStream_AC::ReadByte() { return ReadNumber<uint8_t>(); }
bool CStream_AC::ReadBoolean() { return ReadByte() != 0; }
int16_t CStream_AC::ReadShort() { return ReadNumber<int16_t>(); }
uint16_t CStream_AC::ReadUnsignedShort() { return ReadNumber<uint16_t>(); }
int32_t CStream_AC::ReadLong() { return ReadNumber<int32_t>(); }
uint32_t CStream_AC::ReadUnsignedLong() { return ReadNumber<uint32_t>(); }
int64_t CStream_AC::ReadLongLong() { return ReadNumber<int64_t>(); }
// The bytes are swapped as an integer and only the finished pattern becomes a float, so a reversed
// pattern is never held as one.
float CStream_AC::ReadFloat() { return std::bit_cast<float>(ReadNumber<uint32_t>()); }
double CStream_AC::ReadDouble() { return std::bit_cast<double>(ReadNumber<uint64_t>()); }

Point CStream_AC::ReadPoint() {
  Point p;
  p.v = ReadShort();
  p.h = ReadShort();
  return p;
}

Rect CStream_AC::ReadRect() {
  Rect r;
  r.top = ReadShort();
  r.left = ReadShort();
  r.bottom = ReadShort();
  r.right = ReadShort();
  return r;
}

VPoint CStream_AC::ReadVPoint() {
  VPoint p;
  p.v = ReadLong();
  p.h = ReadLong();
  return p;
}

VRect CStream_AC::ReadVRect() {
  VRect r;
  r.top = ReadLong();
  r.left = ReadLong();
  r.bottom = ReadLong();
  r.right = ReadLong();
  return r;
}

RGBColor CStream_AC::ReadRGBColor() {
  RGBColor c;
  c.red = ReadUnsignedShort();
  c.green = ReadUnsignedShort();
  c.blue = ReadUnsignedShort();
  return c;
}

void CStream_AC::WriteChar(int8_t v) { WriteNumber(v); }
void CStream_AC::WriteByte(uint8_t v) { WriteNumber(v); }
void CStream_AC::WriteBoolean(bool v) { WriteByte(v ? 1 : 0); }
void CStream_AC::WriteShort(int16_t v) { WriteNumber(v); }
void CStream_AC::WriteUnsignedShort(uint16_t v) { WriteNumber(v); }
void CStream_AC::WriteLong(int32_t v) { WriteNumber(v); }
void CStream_AC::WriteUnsignedLong(uint32_t v) { WriteNumber(v); }
void CStream_AC::WriteLongLong(int64_t v) { WriteNumber(v); }
void CStream_AC::WriteFloat(float v) { WriteNumber(std::bit_cast<uint32_t>(v)); }
void CStream_AC::WriteDouble(double v) { WriteNumber(std::bit_cast<uint64_t>(v)); }

void CStream_AC::WritePoint(const Point& p) {
  WriteShort(p.v);
  WriteShort(p.h);
}

void CStream_AC::WriteRect(const Rect& r) {
  WriteShort(r.top);
  WriteShort(r.left);
  WriteShort(r.bottom);
  WriteShort(r.right);
}

void CStream_AC::WriteVPoint(const VPoint& p) {
  WriteLong(p.v);
  WriteLong(p.h);
}

void CStream_AC::WriteVRect(const VRect& r) {
  WriteLong(r.top);
  WriteLong(r.left);
  WriteLong(r.bottom);
  WriteLong(r.right);
}

void CStream_AC::WriteRGBColor(const RGBColor& c) {
  WriteUnsignedShort(c.red);
  WriteUnsignedShort(c.green);
  WriteUnsignedShort(c.blue);
}

std::string CStream_AC::ReadPString(int maxLength) {
  uint8_t length = ReadByte();
  // The limit is exclusive: maxLength 32 takes a length of 31 and refuses 32. The length byte is
  // already consumed when this throws.
  if (int(length) >= maxLength) ThrowCException(paramErr);
  std::string s(length, '\0');
  if (length != 0) ReadBytes(s.data(), length);
  return s;
}

void CStream_AC::WritePString(const std::string& text) {
  size_t n = std::min(text.size(), kMaxPString);
  WriteByte(uint8_t(n));
  if (n != 0) WriteBytes(text.data(), int64_t(n));
}

std::string CStream_AC::ReadCString(int64_t maxLength) {
  std::string s;
  for (;;) {
    char c = char(ReadByte());
    if (c == '\0') break;
    // Tested after the terminator, so a string of exactly maxLength bytes still passes and one
    // byte more fails.
    if (int64_t(s.size()) >= maxLength) ThrowCException(paramErr);
    s.push_back(c);
  }
  return s;
}

void CStream_AC::WriteCString(const std::string& text) {
  WriteBytes(text.c_str(), int64_t(text.size()) + 1);
}

Handle CStream_AC::ReadHandle() {
  int32_t length = ReadLong();
  // -1 gives a null handle while 0 goes on to NewHandle, so none and empty stay distinct.
  if (length == -1) return nullptr;
  if (length < 0) ThrowCException(badFileFormat);
  // Never allocate more than the stream can still give: a damaged length fails here.
  if (length > GetRemaining()) ThrowCException(eofErr);
  // The owner holds the new handle while ReadBytes may throw; Release then passes it to the
  // caller.
  CHandleOwner h(NewHandle(size_t(length)));
  if (length != 0) ReadBytes(*h.Get(), length);
  return h.Release();
}

void CStream_AC::WriteHandle(Handle h) {
  if (h == nullptr) {
    WriteLong(-1);
    return;
  }
  size_t size = GetHandleSize(h);
  // The length is stored as an int32, so a larger block is refused before anything is written.
  if (size > size_t(INT32_MAX)) ThrowCException(paramErr);
  WriteLong(int32_t(size));
  if (size != 0) WriteBytes(*h, int64_t(size));
}

std::string CStream_AC::ReadBlockAsString() {
  int32_t length = ReadLong();
  if (length == -1) return {};
  if (length < 0) ThrowCException(badFileFormat);
  if (length > GetRemaining()) ThrowCException(eofErr);
  std::string s(size_t(length), '\0');
  if (length != 0) ReadBytes(s.data(), length);
  return s;
}

void CStream_AC::WriteStringAsBlock(const std::string& bytes) {
  if (bytes.size() > size_t(INT32_MAX)) ThrowCException(paramErr);
  WriteLong(int32_t(bytes.size()));
  // An empty string is stored as length 0, not -1, so ReadHandle does not take it for a null
  // handle.
  if (!bytes.empty()) WriteBytes(bytes.data(), int64_t(bytes.size()));
}

void CStream_AC::WriteObject(const MStreamable_AC* object) { WriteObjectRecord(*this, object); }
TObject* CStream_AC::ReadObject() { return ReadObjectRecord(*this); }

CRandomAccessStream_AC::CRandomAccessStream_AC(CRandomAccessStreamRep_AC* rep, bool ownsRep)
    : fRep(rep), fOwnsRep(ownsRep) {
  FailNIL(rep);
}

CRandomAccessStream_AC::~CRandomAccessStream_AC() {
  if (fOwnsRep) delete fRep;
}

void CRandomAccessStream_AC::SetPosition(int64_t position) {
  // Only negative positions are refused. One past the end is accepted: reads there give nothing,
  // and a write extends the bytes up to it.
  if (position < 0) ThrowCException(posErr);
  fRep->SetPosition(position);
}

int64_t CMemoryStreamRep_AC::ReadSome(void* buffer, int64_t count) {
  // Negative when the position lies past the end, which the next line treats like the end itself.
  int64_t available = int64_t(fBytes.size()) - fPosition;
  if (available <= 0 || count <= 0) return 0;
  int64_t n = std::min(available, count);
  std::memcpy(buffer, fBytes.data() + fPosition, size_t(n));
  fPosition += n;
  return n;
}

void CMemoryStreamRep_AC::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  // Grows only when the write passes the end, and resize fills a gap with zeros: 4 bytes, position
  // 10 and count 2 give 12 bytes, with 4 to 9 zero.
  if (fPosition + count > int64_t(fBytes.size())) fBytes.resize(size_t(fPosition + count));
  std::memcpy(fBytes.data() + fPosition, buffer, size_t(count));
  fPosition += count;
}

void CMemoryStreamRep_AC::SetLength(int64_t length) {
  if (length < 0) ThrowCException(paramErr);
  // The position stays where it was, so after shortening it can lie past the end.
  fBytes.resize(size_t(length));
}

CMemoryStream_AC::CMemoryStream_AC(bool bigEndian)
    : CRandomAccessStream_AC(new CMemoryStreamRep_AC()) {
  if (bigEndian) AddBigEndianFilter();
}

CMemoryStream_AC::CMemoryStream_AC(std::vector<uint8_t> bytes, bool bigEndian)
    : CRandomAccessStream_AC(new CMemoryStreamRep_AC(std::move(bytes))) {
  if (bigEndian) AddBigEndianFilter();
}

CMemoryStream_AC::CMemoryStream_AC(const std::string& bytes, bool bigEndian)
    : CMemoryStream_AC(std::vector<uint8_t>(bytes.begin(), bytes.end()), bigEndian) {}

int64_t CHandleStreamRep_AC::ReadSome(void* buffer, int64_t count) {
  int64_t available = GetLength() - fPosition;
  if (available <= 0 || count <= 0) return 0;
  int64_t n = std::min(available, count);
  std::memcpy(buffer, *fHandle + fPosition, size_t(n));
  fPosition += n;
  return n;
}

void CHandleStreamRep_AC::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  // The handle is dereferenced only after the resize, so a block that moved is written at its new
  // address.
  if (fPosition + count > GetLength()) SetHandleSize(fHandle, size_t(fPosition + count));
  std::memcpy(*fHandle + fPosition, buffer, size_t(count));
  fPosition += count;
}

void CHandleStreamRep_AC::SetLength(int64_t length) {
  if (length < 0) ThrowCException(paramErr);
  SetHandleSize(fHandle, size_t(length));
}

CHandleStream_AC::CHandleStream_AC(Handle h, bool bigEndian)
    : CRandomAccessStream_AC(new CHandleStreamRep_AC(h)) {
  // The base is complete by now, so if this throws its destructor still deletes the rep.
  FailNIL(h);
  if (bigEndian) AddBigEndianFilter();
}

void CCountingStream_AC::SetPosition(int64_t position) {
  if (position < 0) ThrowCException(posErr);
  fPosition = position;
}

void CCountingStream_AC::SetSize(int64_t size) {
  if (size < 0) ThrowCException(paramErr);
  fSize = size;
  // Unlike the memory and handle reps, shrinking pulls the position back to the new end.
  if (fPosition > fSize) fPosition = fSize;
}

int64_t CCountingStream_AC::ReadSomeBytes(void*, int64_t) { ThrowCException(paramErr); }

void CCountingStream_AC::WriteBytes(const void*, int64_t count) {
  // Writing over counted bytes does not add to the size: with size 10 and position 4, a count of 4
  // gives position 8 and size still 10.
  fPosition += count;
  fSize = std::max(fSize, fPosition);
}

// MStreamInfo is no base of CStream_AC, so this finds it only in a stream whose class derives from
// both. The result points into the stream and lives no longer than it does.
MStreamInfo* GetStreamInfo(CStream_AC& stream) { return dynamic_cast<MStreamInfo*>(&stream); }

void CopyStreamBytes(CStream_AC& from, CStream_AC& to, int64_t count) {
  // At most 65536 bytes are held at once: a count of 150000 goes over as 65536, 65536 and 18928.
  std::vector<uint8_t> buffer(size_t(std::min<int64_t>(count, 1 << 16)));
  while (count > 0) {
    int64_t n = std::min<int64_t>(count, int64_t(buffer.size()));
    // Raw bytes bypass the filters of both streams. If the source runs short this throws, and the
    // chunks written before stay in the target.
    from.ReadBytes(buffer.data(), n);
    to.WriteBytes(buffer.data(), n);
    count -= n;
  }
}
