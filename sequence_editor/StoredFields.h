// One field list for both directions of a stored record: a record's Transfer function names its
// fields once, in order and with their widths, and is run with a CFieldReader to read them or a
// CFieldWriter to write them, so the two can never drift apart. Numbers are big-endian (the
// stream's filter); a byte field holds the low byte of a wider value and reads back unsigned.
#pragma once

#include <cstdint>

#include "platform/core/Streams.h"

class CFieldReader {
 public:
  explicit CFieldReader(CStream_AC& stream) : fStream(stream) {}
  static constexpr bool kReading = true;
  CStream_AC& Stream() { return fStream; }
  template <class T>
  void Byte(T& v) { v = T(fStream.ReadByte()); }
  void Byte(bool& v) { v = fStream.ReadByte() != 0; }
  void Short(int16_t& v) { v = fStream.ReadShort(); }
  void Short(uint16_t& v) { v = fStream.ReadUnsignedShort(); }
  void Long(int32_t& v) { v = fStream.ReadLong(); }
  void Color(RGBColor& c) {
    c.red = fStream.ReadUnsignedShort();
    c.green = fStream.ReadUnsignedShort();
    c.blue = fStream.ReadUnsignedShort();
  }
  // Raw bytes, copied as they are (no byte order).
  void Bytes(void* data, int64_t count) { fStream.ReadBytes(data, count); }

 private:
  CStream_AC& fStream;
};

class CFieldWriter {
 public:
  explicit CFieldWriter(CStream_AC& stream) : fStream(stream) {}
  static constexpr bool kReading = false;
  CStream_AC& Stream() { return fStream; }
  template <class T>
  void Byte(const T& v) { fStream.WriteByte(uint8_t(v)); }
  void Byte(const bool& v) { fStream.WriteByte(v ? 1 : 0); }
  void Short(const int16_t& v) { fStream.WriteShort(v); }
  void Short(const uint16_t& v) { fStream.WriteUnsignedShort(v); }
  void Long(const int32_t& v) { fStream.WriteLong(v); }
  void Color(const RGBColor& c) {
    fStream.WriteUnsignedShort(c.red);
    fStream.WriteUnsignedShort(c.green);
    fStream.WriteUnsignedShort(c.blue);
  }
  void Bytes(const void* data, int64_t count) { fStream.WriteBytes(data, count); }

 private:
  CStream_AC& fStream;
};
