// Streams of bytes with a filter chain.
//
// A stream reads and writes through a representation (memory, handle, file, block stream, …) that
// keeps the bytes and the position. Numbers pass through the stream's filters: the big-endian
// filter stores every number most significant byte first, whatever the host's order. Single
// bytes, strings and raw blocks pass unchanged. Reading past the end fails with eofErr.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Handles.h"
#include "Types.h"

class TObject;
class MStreamable_AC;
class TDocument;

// One link of a stream's filter chain: converts the bytes of one number between the stored and the
// in-memory order. Filters are applied in chain order when writing and in reverse when reading.
class CDataFilter_AC {
 public:
  virtual ~CDataFilter_AC();
  virtual void FilterOut(void* bytes, size_t width) const = 0;  // memory -> stored
  virtual void FilterIn(void* bytes, size_t width) const = 0;   // stored -> memory
};

// Stores numbers big-endian.
class CBigEndianFilter_AC : public CDataFilter_AC {
 public:
  void FilterOut(void* bytes, size_t width) const override;
  void FilterIn(void* bytes, size_t width) const override;
  static const CBigEndianFilter_AC& Shared();
};

// Where a random-access stream keeps its bytes. Positions and lengths are 64-bit.
class CRandomAccessStreamRep_AC {
 public:
  virtual ~CRandomAccessStreamRep_AC();
  // Reads up to count bytes at the position and advances; answers the number read.
  virtual int64_t ReadSome(void* buffer, int64_t count) = 0;
  virtual void Write(const void* buffer, int64_t count) = 0;
  virtual int64_t GetPosition() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t GetLength() const = 0;
  virtual void SetLength(int64_t length) = 0;
  virtual void Flush() {}
};

// Streams that carry objects tell their readers whether they are self-contained (clipboard and
// drag data, in which objects write their bulky data inline instead of naming a block stream) and
// which document they belong to.
class MStreamInfo {
 public:
  virtual ~MStreamInfo();
  virtual bool IsSelfContained() const { return false; }
  virtual TDocument* GetDocument() const { return nullptr; }
};

class CStream_AC {
 public:
  CStream_AC();
  virtual ~CStream_AC();
  CStream_AC(const CStream_AC&) = delete;
  CStream_AC& operator=(const CStream_AC&) = delete;

  // Filters.
  void AddFilter(const CDataFilter_AC* filter);  // not owned
  void AddBigEndianFilter() { AddFilter(&CBigEndianFilter_AC::Shared()); }
  void RemoveFilters() { fFilters.clear(); }
  bool HasFilters() const { return !fFilters.empty(); }

  // Positioning.
  virtual int64_t GetPosition() const = 0;
  virtual void SetPosition(int64_t position) = 0;
  virtual int64_t GetSize() const = 0;
  virtual void SetSize(int64_t size) = 0;
  int64_t GetRemaining() const;  // bytes from the position to the end, 0 when beyond it
  void Skip(int64_t count) { SetPosition(GetPosition() + count); }
  virtual void Flush() {}

  // Raw bytes.
  virtual void ReadBytes(void* buffer, int64_t count);  // fails with eofErr when short
  virtual int64_t ReadSomeBytes(void* buffer, int64_t count) = 0;
  virtual void WriteBytes(const void* buffer, int64_t count) = 0;

  // Numbers, through the filters.
  int8_t ReadChar();
  uint8_t ReadByte();
  bool ReadBoolean();  // one byte, non-zero is true
  int16_t ReadShort();
  uint16_t ReadUnsignedShort();
  int32_t ReadLong();
  uint32_t ReadUnsignedLong();
  int64_t ReadLongLong();
  float ReadFloat();    // 4-byte IEEE
  double ReadDouble();  // 8-byte IEEE
  OSType ReadOSType() { return ReadUnsignedLong(); }
  Point ReadPoint();    // v, h
  Rect ReadRect();      // top, left, bottom, right
  VPoint ReadVPoint();
  VRect ReadVRect();
  RGBColor ReadRGBColor();
  Fixed ReadFixed() { return ReadLong(); }

  void WriteChar(int8_t v);
  void WriteByte(uint8_t v);
  void WriteBoolean(bool v);
  void WriteShort(int16_t v);
  void WriteUnsignedShort(uint16_t v);
  void WriteLong(int32_t v);
  void WriteUnsignedLong(uint32_t v);
  void WriteLongLong(int64_t v);
  void WriteFloat(float v);
  void WriteDouble(double v);
  void WriteOSType(OSType v) { WriteUnsignedLong(v); }
  void WritePoint(const Point& p);
  void WriteRect(const Rect& r);
  void WriteVPoint(const VPoint& p);
  void WriteVRect(const VRect& r);
  void WriteRGBColor(const RGBColor& c);
  void WriteFixed(Fixed v) { WriteLong(v); }

  // Length-prefixed strings: a length byte, then the bytes. Reading fails with paramErr when the
  // length byte reaches maxLength (256 accepts every length). Writing keeps at most 255 bytes.
  std::string ReadPString(int maxLength = 256);
  void WritePString(const std::string& text);
  // A C string ended by a zero byte.
  std::string ReadCString(int64_t maxLength = 65536);
  void WriteCString(const std::string& text);

  // Memory blocks: int32 length (-1 for none), then the bytes.
  Handle ReadHandle();
  void WriteHandle(Handle h);
  std::string ReadBlockAsString();  // a block read into a string; none gives empty
  void WriteStringAsBlock(const std::string& bytes);

  // Stored object records (see Object.h).
  void WriteObject(const MStreamable_AC* object);
  TObject* ReadObject();

 protected:
  void FilterOut(void* bytes, size_t width) const;
  void FilterIn(void* bytes, size_t width) const;

 private:
  template <class T>
  T ReadNumber();
  template <class T>
  void WriteNumber(T v);

  std::vector<const CDataFilter_AC*> fFilters;
};

// A stream over a representation, owned or borrowed.
class CRandomAccessStream_AC : public CStream_AC {
 public:
  explicit CRandomAccessStream_AC(CRandomAccessStreamRep_AC* rep, bool ownsRep = true);
  ~CRandomAccessStream_AC() override;
  CRandomAccessStreamRep_AC* GetRep() const { return fRep; }

  int64_t GetPosition() const override { return fRep->GetPosition(); }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return fRep->GetLength(); }
  void SetSize(int64_t size) override { fRep->SetLength(size); }
  void Flush() override { fRep->Flush(); }
  int64_t ReadSomeBytes(void* buffer, int64_t count) override { return fRep->ReadSome(buffer, count); }
  void WriteBytes(const void* buffer, int64_t count) override { fRep->Write(buffer, count); }

 protected:
  CRandomAccessStreamRep_AC* fRep;
  bool fOwnsRep;
};

// Bytes kept in a std::vector.
class CMemoryStreamRep_AC : public CRandomAccessStreamRep_AC {
 public:
  CMemoryStreamRep_AC() = default;
  explicit CMemoryStreamRep_AC(std::vector<uint8_t> bytes) : fBytes(std::move(bytes)) {}
  int64_t ReadSome(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t GetPosition() const override { return fPosition; }
  void SetPosition(int64_t position) override { fPosition = position; }
  int64_t GetLength() const override { return int64_t(fBytes.size()); }
  void SetLength(int64_t length) override;
  std::vector<uint8_t>& Bytes() { return fBytes; }

 private:
  std::vector<uint8_t> fBytes;
  int64_t fPosition = 0;
};

// A memory stream, with the big-endian filter unless asked otherwise.
class CMemoryStream_AC : public CRandomAccessStream_AC {
 public:
  explicit CMemoryStream_AC(bool bigEndian = true);
  explicit CMemoryStream_AC(std::vector<uint8_t> bytes, bool bigEndian = true);
  explicit CMemoryStream_AC(const std::string& bytes, bool bigEndian = true);
  std::vector<uint8_t>& Bytes() { return static_cast<CMemoryStreamRep_AC*>(fRep)->Bytes(); }
  std::string BytesAsString() { return std::string(Bytes().begin(), Bytes().end()); }
};

// Bytes kept in a Handle (borrowed: the caller keeps it).
class CHandleStreamRep_AC : public CRandomAccessStreamRep_AC {
 public:
  explicit CHandleStreamRep_AC(Handle h) : fHandle(h) {}
  int64_t ReadSome(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t GetPosition() const override { return fPosition; }
  void SetPosition(int64_t position) override { fPosition = position; }
  int64_t GetLength() const override { return int64_t(GetHandleSize(fHandle)); }
  void SetLength(int64_t length) override;
  Handle GetHandle() const { return fHandle; }

 private:
  Handle fHandle;
  int64_t fPosition = 0;
};

class CHandleStream_AC : public CRandomAccessStream_AC {
 public:
  explicit CHandleStream_AC(Handle h, bool bigEndian = true);
  Handle GetHandle() const { return static_cast<CHandleStreamRep_AC*>(fRep)->GetHandle(); }
};

// Counts the bytes written to it and keeps none; reading fails.
class CCountingStream_AC : public CStream_AC {
 public:
  CCountingStream_AC() { AddBigEndianFilter(); }
  int64_t GetPosition() const override { return fPosition; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override { return fSize; }
  void SetSize(int64_t size) override;
  int64_t ReadSomeBytes(void* buffer, int64_t count) override;
  void WriteBytes(const void* buffer, int64_t count) override;

 private:
  int64_t fPosition = 0;
  int64_t fSize = 0;
};

// The stream's information when it has any (null otherwise).
MStreamInfo* GetStreamInfo(CStream_AC& stream);

// Copies count bytes from one stream's position to another's, in chunks.
void CopyStreamBytes(CStream_AC& from, CStream_AC& to, int64_t count);
