#include "analysis/DataSets.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <set>

#include "app/BlockStore.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "ui/FormatString.h"

namespace {

// Match tables of versions up to this one hold 4 bytes before their offset table.
constexpr int32_t kLastVersionWithMatchPad = 0x01507FFF;
// The head of a match record: flag, a reserved byte, three int32, in a space of 16 bytes.
constexpr int32_t kMatchHeadSpace = 16;
// Bounds on stored match tables: enough for every table the analyses make.
constexpr int32_t kMaxMatchColumns = 4096;

std::unique_ptr<TBlockStream> OpenOwnerStream(TBlockStreamDocument& owner, uint16_t& id, int32_t kind) {
  if (auto* views = dynamic_cast<TViewDocument*>(&owner)) return views->NewBlockStream(id, int16_t(kind));
  return owner.NewStream(id, int16_t(kind));
}

TBlockStreamDocument* OwnerOfStream(CStream_AC& stream) {
  MStreamInfo* info = GetStreamInfo(stream);
  // Only a document's streams carry these records: elsewhere (a setup file, say) they are
  // damaged data, not a broken contract.
  if (info == nullptr) ThrowCException(badFileFormat);
  return dynamic_cast<TBlockStreamDocument*>(info->GetDocument());
}

bool IsSelfContained(CStream_AC& stream) {
  MStreamInfo* info = GetStreamInfo(stream);
  // Only a document's streams carry these records: elsewhere (a setup file, say) they are
  // damaged data, not a broken contract.
  if (info == nullptr) ThrowCException(badFileFormat);
  return info->IsSelfContained();
}

void FailDamaged(bool condition) {
  if (!condition) ThrowCException(badFileFormat);
}

}  // namespace

// ---- TDataSet ------------------------------------------------------------------------------------

TDataSet::TDataSet() = default;

TDataSet::TDataSet(TBlockStreamDocument* owner, int32_t blockKind) : fBlockKind(blockKind) { TakeOwner(owner); }

TDataSet::TDataSet(const TDataSet& other, TBlockStreamDocument* newOwner)
    : TObject(other), MCopyable(other, nullptr), MStreamable_AC(other), MDependable_AC(other),
      fBlockKind(other.fBlockKind) {
  TakeOwner(newOwner);
}

void TDataSet::TakeOwner(TBlockStreamDocument* owner) {
  fOwner = owner;
  fOwnerGeneration = owner != nullptr ? owner->GetStoreGeneration() : 0;
}

TDataSet::~TDataSet() {
  if (!IsBlockStreamDocumentAlive(fOwner)) return;  // its store is gone with it
  // The owner reverted since: the store the data lay in went with the content let go of.
  if (fOwner->GetStoreGeneration() != fOwnerGeneration) return;
  try {
    if (fStream == nullptr && fStreamID != 0) OpenDataStream();
    if (fStream != nullptr) DeleteBlockStream(*fStream);
  } catch (...) {
    // The blocks stay in the working copy; nothing can be reported from here.
  }
}

TDataSet* TDataSet::MakeCopy(TBlockStreamDocument* newOwner) const { return new TDataSet(*this, newOwner); }

TDataSet* TDataSet::Clone(TEventHandler* handler) const {
  auto* owner = dynamic_cast<TBlockStreamDocument*>(handler);
  std::unique_ptr<TDataSet> copy(MakeCopy(owner));
  CopyDataTo(*copy);
  return copy.release();
}

void TDataSet::CopyDataTo(TDataSet& copy) const {
  if (fStream == nullptr && fStreamID == 0) return;
  Require(copy.fOwner != nullptr);
  TBlockStream& source = const_cast<TDataSet*>(this)->DataStream();
  source.Flush();
  copy.fStream = CopyBlockStreamToDocument(source, *copy.fOwner);
  copy.fStream->AddBigEndianFilter();
  copy.fStreamID = int16_t(GetBlockStreamID(*copy.fStream));
}

TBlockStream& TDataSet::OpenDataStream() {
  Require(fOwner != nullptr && IsBlockStreamDocumentAlive(fOwner));
  uint16_t id = uint16_t(fStreamID);
  std::unique_ptr<TBlockStream> stream = OpenOwnerStream(*fOwner, id, fBlockKind);
  fStream = std::move(stream);
  fStreamID = int16_t(id);
  return *fStream;
}

TBlockStream& TDataSet::DataStream() { return fStream != nullptr ? *fStream : OpenDataStream(); }

int64_t TDataSet::GetDataLength() { return DataStream().GetSize(); }

void TDataSet::ReleaseStream() {
  fStream.reset();
  fStreamID = 0;
}

void TDataSet::RewriteData(const std::function<void(TBlockStream& to)>& write) {
  Require(fOwner != nullptr && IsBlockStreamDocumentAlive(fOwner));
  DataStream();  // open before the new stream is made: it is read while that one is written
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> fresh = OpenOwnerStream(*fOwner, id, fBlockKind);
  ScopeGuard drop([&fresh] {
    try {
      DeleteBlockStream(*fresh);
    } catch (...) {
      // Its blocks stay in the working copy, unused.
    }
  });
  write(*fresh);
  fresh->Flush();
  drop.Disarm();
  std::swap(fStream, fresh);
  fStreamID = int16_t(id);
  try {
    DeleteBlockStream(*fresh);
  } catch (...) {
    // The old blocks stay in the working copy, unused; the data is whole in its new stream.
  }
}

int64_t TDataSet::SeekToEnd() {
  TBlockStream& data = DataStream();
  const int64_t end = data.GetSize();
  data.SetPosition(end);
  return end;
}

int64_t TDataSet::AppendBytes(const void* bytes, int64_t count) {
  const int64_t at = SeekToEnd();
  fStream->WriteBytes(bytes, count);
  return at;
}

void TDataSet::ReadFrom(CStream_AC& stream) {
  fStreamID = stream.ReadShort();
  TakeOwner(OwnerOfStream(stream));
  if (IsSelfContained(stream)) ReadData(stream);
}

void TDataSet::WriteTo(CStream_AC& stream) const {
  if (fStream != nullptr) fStream->Flush();
  stream.WriteShort(fStreamID);
  if (IsSelfContained(stream)) WriteData(stream);
}

void TDataSet::ReadData(CStream_AC& stream) {
  Require(dynamic_cast<CRandomAccessStream_AC*>(&stream) != nullptr && fStream == nullptr);
  fStreamID = 0;
  TBlockStream& data = OpenDataStream();
  int32_t length = 0;
  if (stream.GetRemaining() > 0) length = stream.ReadLong();
  FailDamaged(length >= 0 && length <= stream.GetRemaining());
  data.SetPosition(0);
  std::vector<uint8_t> piece(size_t(GetBlockStreamBlockSize(data)));
  for (int32_t done = 0; done < length;) {
    const int32_t n = std::min<int32_t>(int32_t(piece.size()), length - done);
    stream.ReadBytes(piece.data(), n);
    data.WriteBytes(piece.data(), n);
    done += n;
  }
  data.SetSize(length);
}

void TDataSet::WriteData(CStream_AC& stream) const {
  auto* self = const_cast<TDataSet*>(this);
  TBlockStream& data = self->DataStream();
  const int64_t length = data.GetSize();
  Require(length <= INT32_MAX);
  stream.WriteLong(int32_t(length));
  data.SetPosition(0);
  std::vector<uint8_t> piece(size_t(GetBlockStreamBlockSize(data)));
  for (int64_t done = 0; done < length;) {
    const int64_t n = std::min<int64_t>(int64_t(piece.size()), length - done);
    data.ReadBytes(piece.data(), n);
    stream.WriteBytes(piece.data(), n);
    done += n;
  }
}

void TDataSet::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  if (deep) memory += int64_t(sizeof(*this));
  memory += int64_t(sizeof(TBlockStream));
  if (fOwner != nullptr && (fStream != nullptr || fStreamID != 0)) disk += GetDataLength();
}

// ---- TDataSetList --------------------------------------------------------------------------------

void TDataSetList::CopyFrom(const TDataSetList& other, TEventHandler* newOwner) {
  DeleteAll();
  for (ArrayIndex_AC i = 1; i <= other.GetCount(); ++i) Append(other.At(i)->Clone(newOwner));
}

void TDataSetList::ReadFrom(CStream_AC& stream) {
  const int32_t count = stream.ReadLong();
  FailDamaged(count >= 0);
  TemplateAutoList_AC<TDataSet> read;
  for (int32_t i = 0; i < count; ++i)
    if (TDataSet* set = ReadDataSetFromStream(stream)) read.Append(set);
  // Old data sets whose streams the new ones name must not free them on their way out.
  std::set<int16_t> used;
  for (ArrayIndex_AC i = 1; i <= read.GetCount(); ++i) used.insert(read.At(i)->GetStreamID());
  while (GetCount() > 0) {
    std::unique_ptr<TDataSet> old(RemoveElementAt(GetCount()));
    if (old->GetStreamID() != 0 && used.count(old->GetStreamID()) != 0) old->ReleaseStream();
  }
  while (read.GetCount() > 0) Append(read.RemoveElementAt(1));
}

void TDataSetList::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(GetCount());
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i) stream.WriteObject(At(i));
}

bool TDataSetList::KeepsDataInAnyOf(const std::set<uint16_t>& streams) const {
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i)
    if (const int16_t id = At(i)->GetStreamID(); id != 0 && streams.count(uint16_t(id)) != 0) return true;
  return false;
}

void TDataSetList::AdoptElementsOf(TemplateAutoList_AC<MCopyable>& list) {
  while (list.GetCount() > 0) {
    MCopyable* element = list.RemoveElementAt(1);
    if (auto* set = dynamic_cast<TDataSet*>(element)) Append(set);
    else delete element;
  }
}

TDataSet* ReadDataSetFromStream(CStream_AC& stream) {
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* set = dynamic_cast<TDataSet*>(object.get());
  if (set == nullptr) return nullptr;
  object.release();
  return set;
}

// ---- Point forms ---------------------------------------------------------------------------------

namespace {

// A packed set is decoded from a mark: the data offset of every kMarkStride-th point and the x of
// the point before it. Marks are kept in memory only, made while points are appended or read.
constexpr int32_t kMarkStride = 256;
// Whole numbers a double holds with every whole number below them: the packed form keeps to them.
constexpr double kLargestWhole = 9007199254740992.0;  // 2^53
// An unsigned LEB128 number of 64 bits takes at most 10 bytes.
constexpr int kMostNumberBytes = 10;
constexpr int64_t kPackedReadPiece = 16384;

void PutBigEndian64(uint8_t* p, uint64_t v) {
  PutBigEndian32(p, uint32_t(v >> 32));
  PutBigEndian32(p + 4, uint32_t(v));
}

uint64_t GetBigEndian64(const uint8_t* p) { return uint64_t(GetBigEndian32(p)) << 32 | GetBigEndian32(p + 4); }

uint64_t ZigZag(int64_t v) { return uint64_t(v) << 1 ^ uint64_t(v >> 63); }
int64_t UnZigZag(uint64_t u) { return int64_t(u >> 1) ^ -int64_t(u & 1); }

uint8_t* PutNumber(uint8_t* out, uint64_t v) {
  for (; v >= 0x80; v >>= 7) *out++ = uint8_t(v | 0x80);
  *out++ = uint8_t(v);
  return out;
}

// Reads the numbers of packed data forward from an offset, in pieces of the data.
class CPackedReader {
 public:
  CPackedReader(TBlockStream& data, int64_t offset) : fData(data), fOffset(offset), fEnd(data.GetSize()) {}
  uint64_t Next() {
    uint64_t v = 0;
    for (int shift = 0; shift < 7 * kMostNumberBytes; shift += 7) {
      const uint8_t b = Byte();
      v |= uint64_t(b & 0x7F) << shift;
      if ((b & 0x80) == 0) return v;
    }
    ThrowCException(badFileFormat);  // longer than any number the writer makes
  }
  // The offset of the next byte.
  int64_t Offset() const { return fOffset - (fLimit - fNext); }

 private:
  uint8_t Byte() {
    if (fNext == fLimit) Refill();
    return *fNext++;
  }
  void Refill() {
    // Points the count promises but the data does not hold: a damaged document.
    if (fOffset >= fEnd) ThrowCException(badFileFormat);
    const int64_t n = std::min(kPackedReadPiece, fEnd - fOffset);
    fBuffer.resize(size_t(n));
    fData.SetPosition(fOffset);
    fData.ReadBytes(fBuffer.data(), n);
    fOffset += n;
    fNext = fBuffer.data();
    fLimit = fNext + n;
  }

  TBlockStream& fData;
  int64_t fOffset;  // of the byte after the buffer
  int64_t fEnd;
  std::vector<uint8_t> fBuffer;
  const uint8_t* fNext = nullptr;
  const uint8_t* fLimit = nullptr;
};

// A whole number the packed form keeps (a NaN or a fraction is not; the range is checked before
// the conversion, which is undefined beyond int64).
bool IsStorableWhole(double v) { return std::fabs(v) <= kLargestWhole && double(int64_t(v)) == v; }

// Whether float32 holds the value as it is (NaN and the infinities included; a finite value past
// float32's range is checked before the conversion, which is undefined there).
bool FloatHolds(double v) { return !(std::fabs(v) <= FLT_MAX) ? !std::isfinite(v) : double(float(v)) == v; }

bool IsWholeInt32(double x) { return x >= INT32_MIN && x <= INT32_MAX && double(int32_t(x)) == x; }

// A whole number of less than 2^24 in size: float32 holds it, and it packs.
bool IsSmallWhole(double v) { return std::fabs(v) < 16777216.0 && double(int32_t(v)) == v; }

// Points read and written again at a time when a set changes its form.
constexpr int32_t kReformPiece = 65536;

}  // namespace

class CPackedMarks {
 public:
  struct Mark {
    int64_t offset;
    int64_t previousX;
  };
  std::vector<Mark> marks;  // mark k: point k * kMarkStride + 1
  int32_t walked = 0;       // points passed from the start of the data
  int64_t endOffset = 0;    // the offset after point `walked`
  int64_t lastX = 0;        // the x of point `walked` (0 before the first)
};

// ---- TGraphPoints --------------------------------------------------------------------------------

TGraphPoints::TGraphPoints() : fMinX(FLT_MAX), fMaxX(-FLT_MAX), fMinY(FLT_MAX), fMaxY(-FLT_MAX) {}

TGraphPoints::TGraphPoints(PointForm form) : TGraphPoints() {
  Require(form != PointForm::kPacked && form != PointForm::kWhole);  // forms of 2D points only
  fForm = form;
}

TGraphPoints::TGraphPoints(TBlockStreamDocument* owner, int32_t blockKind, double minX, double maxX, double minY,
                           double maxY)
    : TDataSet(owner, blockKind), fMinX(minX), fMaxX(maxX), fMinY(minY), fMaxY(maxY) {
  for (double bound : {minX, maxX, minY, maxY})
    if (!FloatHolds(bound)) fForm = PointForm::kExact;
}

TGraphPoints::TGraphPoints(const TGraphPoints& other, TBlockStreamDocument* newOwner)
    : TDataSet(other, newOwner), fForm(other.fForm), fWideForm(other.fWideForm), fCount(other.fCount),
      fMinX(other.fMinX), fMaxX(other.fMaxX), fMinY(other.fMinY), fMaxY(other.fMaxY) {}

TGraphPoints::~TGraphPoints() = default;

TDataSet* TGraphPoints::MakeCopy(TBlockStreamDocument* newOwner) const { return new TGraphPoints(*this, newOwner); }

ClassID_AC TGraphPoints::GetClassID() const {
  return fForm == PointForm::kSingle ? kGraphPointsClassID : kExactGraphPointsClassID;
}

void TGraphPoints::WriteReal(CStream_AC& stream, double value) const {
  if (fForm == PointForm::kSingle) stream.WriteFloat(float(value));
  else stream.WriteDouble(value);
}

double TGraphPoints::ReadReal(CStream_AC& stream) const {
  return fForm == PointForm::kSingle ? double(stream.ReadFloat()) : stream.ReadDouble();
}

void TGraphPoints::KeepReal(double value) {
  if (fForm != PointForm::kSingle || fWideForm == PointForm::kSingle || FloatHolds(value)) return;
  Reform(fWideForm == PointForm::kWhole && !AllXWhole(nullptr, 0) ? PointForm::kExact : fWideForm);
}

void TGraphPoints::ReadFrom(CStream_AC& stream) {
  TDataSet::ReadFrom(stream);
  fMaxX = ReadReal(stream);
  fMaxY = ReadReal(stream);
  fMinX = ReadReal(stream);
  fMinY = ReadReal(stream);
  fCount = stream.ReadLong();
  FailDamaged(fCount >= 0);
  // The bounds are what the axes show (an empty set's are float32's extremes): a NaN, an infinity
  // or a value past float32's range is no bound this program writes.
  for (double bound : {fMaxX, fMaxY, fMinX, fMinY}) FailDamaged(std::fabs(bound) <= FLT_MAX);
  fMarks.reset();
}

void TGraphPoints::WriteTo(CStream_AC& stream) const {
  TDataSet::WriteTo(stream);
  WriteReal(stream, fMaxX);
  WriteReal(stream, fMaxY);
  WriteReal(stream, fMinX);
  WriteReal(stream, fMinY);
  stream.WriteLong(fCount);
}

void TGraphPoints::Widen(double x, double y) {
  // Only values an axis can show widen the bounds: a point at an infinity (a product of scores
  // that overflowed, say) or a NaN is drawn at the plot's edge, not made its range.
  if (std::fabs(x) <= FLT_MAX) {
    if (x < fMinX) fMinX = x;
    if (x > fMaxX) fMaxX = x;
  }
  if (std::fabs(y) <= FLT_MAX) {
    if (y < fMinY) fMinY = y;
    if (y > fMaxY) fMaxY = y;
  }
}

// The fixed-size forms: x (float32, int32 or float64), y (float32), then the tag when kept.
uint8_t* TGraphPoints::PutPoints(const GraphPoint* points, int32_t count, PointForm form, uint8_t* out) const {
  const bool tags = KeepsTags();
  for (const GraphPoint* point = points; point < points + count; ++point) {
    if (form == PointForm::kSingle) {
      PutBigEndian32(out, std::bit_cast<uint32_t>(float(point->x)));
      out += 4;
    } else if (form == PointForm::kWhole) {
      PutBigEndian32(out, uint32_t(int32_t(point->x)));
      out += 4;
    } else {
      PutBigEndian64(out, std::bit_cast<uint64_t>(point->x));
      out += 8;
    }
    PutBigEndian32(out, std::bit_cast<uint32_t>(float(point->y)));
    out += 4;
    if (tags) {
      PutBigEndian32(out, uint32_t(point->tag));
      out += 4;
    }
  }
  return out;
}

const uint8_t* TGraphPoints::TakePoint(const uint8_t* in, GraphPoint& point) const {
  if (fForm == PointForm::kSingle) {
    point.x = std::bit_cast<float>(GetBigEndian32(in));
    in += 4;
  } else if (fForm == PointForm::kWhole) {
    point.x = int32_t(GetBigEndian32(in));
    in += 4;
  } else {
    point.x = std::bit_cast<double>(GetBigEndian64(in));
    in += 8;
  }
  point.y = std::bit_cast<float>(GetBigEndian32(in));
  in += 4;
  if (KeepsTags()) {
    point.tag = int32_t(GetBigEndian32(in));
    in += 4;
  }
  return in;
}

void TGraphPoints::AddPoint(const GraphPoint& point) { AddPoints(&point, 1); }

void TGraphPoints::AddPoints(const GraphPoint* points, int32_t count) {
  if (count <= 0) return;
  TakeFormFor(points, count);
  if (fForm == PointForm::kPacked) return AppendPacked(points, count);
  // One write of the points in their stored form. A short run (a point per residue, as most
  // analyses add them) is put together on the stack: appending a point allocates nothing.
  constexpr int32_t kStackPoints = 64;
  constexpr int32_t kWidestPoint = 16;  // the exact form's 12 bytes and a tag
  uint8_t stackBytes[kStackPoints * kWidestPoint];
  std::vector<uint8_t> heapBytes;
  uint8_t* bytes = stackBytes;
  if (count > kStackPoints || PointSize() > kWidestPoint) {
    heapBytes.resize(size_t(count) * size_t(PointSize()));
    bytes = heapBytes.data();
  }
  AppendBytes(bytes, PutPoints(points, count, fForm, bytes) - bytes);
  // The bounds as the points were stored (float32 rounds y, and x in a set kept single).
  for (const GraphPoint* p = points; p < points + count; ++p) {
    const double x = fForm == PointForm::kSingle ? double(float(p->x))
                     : fForm == PointForm::kWhole ? double(int32_t(p->x))
                                                  : p->x;
    Widen(x, double(float(p->y)));
  }
  fCount += count;
}

void TGraphPoints::TakeFormFor(const GraphPoint* points, int32_t count) {
  PointForm form = fForm;
  if (fForm == PointForm::kSingle) {
    if (fWideForm == PointForm::kSingle) return;
    const bool packs = fWideForm == PointForm::kPacked;
    bool holds = true;
    for (int32_t i = 0; i < count; ++i) {
      const GraphPoint& p = points[i];
      // Positions below 2^24 first: float32 holds them, and they pack.
      if (IsSmallWhole(p.x) && (!packs || IsSmallWhole(p.y))) continue;
      // Only whole numbers within 2^53 are packed: a caller's broken contract, never the user's
      // data (checked here too, so that a set breaks it in whichever form it is).
      if (packs) Require(IsStorableWhole(p.x) && IsStorableWhole(p.y));
      holds = holds && FloatHolds(p.x) && (!packs || FloatHolds(p.y));
    }
    if (holds) return;
    form = fWideForm == PointForm::kWhole && !AllXWhole(points, count) ? PointForm::kExact : fWideForm;
  } else if (fForm == PointForm::kWhole) {
    if (std::all_of(points, points + count, [](const GraphPoint& p) { return IsWholeInt32(p.x); })) return;
    form = PointForm::kExact;
  } else {
    return;
  }
  Reform(form);
}

bool TGraphPoints::AllXWhole(const GraphPoint* points, int32_t count) {
  auto whole = [](const GraphPoint& p) { return IsWholeInt32(p.x); };
  if (!std::all_of(points, points + count, whole)) return false;
  std::vector<GraphPoint> piece;
  for (int32_t first = 1; first <= fCount; first += kReformPiece) {
    GetPoints(first, std::min(kReformPiece, fCount - first + 1), piece);
    if (!std::all_of(piece.begin(), piece.end(), whole)) return false;
  }
  return true;
}

void TGraphPoints::Reform(PointForm form) {
  auto marks = std::make_unique<CPackedMarks>();
  RewriteData([&](TBlockStream& to) {
    std::vector<GraphPoint> piece;
    std::vector<uint8_t> bytes;
    for (int32_t first = 1; first <= fCount; first += kReformPiece) {
      GetPoints(first, std::min(kReformPiece, fCount - first + 1), piece);
      const auto n = int32_t(piece.size());
      uint8_t* out = nullptr;
      if (form == PointForm::kPacked) {
        bytes.resize(size_t(n) * 2 * kMostNumberBytes);
        out = PackPoints(piece.data(), n, *marks, bytes.data());
      } else {
        bytes.resize(size_t(n) * size_t(PointSize(form)));
        out = PutPoints(piece.data(), n, form, bytes.data());
      }
      to.WriteBytes(bytes.data(), out - bytes.data());
    }
  });
  fForm = form;
  fMarks = form == PointForm::kPacked ? std::move(marks) : nullptr;
}

void TGraphPoints::AppendPacked(const GraphPoint* points, int32_t count) {
  if (fMarks == nullptr) fMarks = std::make_unique<CPackedMarks>();
  std::vector<GraphPoint> last;
  if (fMarks->walked < fCount) GetPackedPoints(fCount, 1, last);  // the end of a set read from a document
  // Bytes after the last point (left by a write that failed) would be read as points.
  if (GetDataLength() != fMarks->endOffset) DataStream().SetSize(fMarks->endOffset);
  std::vector<uint8_t> bytes(size_t(count) * 2 * kMostNumberBytes);
  // The marks move on only once the bytes are in the data.
  CPackedMarks moved;
  moved.walked = fMarks->walked;
  moved.endOffset = fMarks->endOffset;
  moved.lastX = fMarks->lastX;
  const int64_t length = PackPoints(points, count, moved, bytes.data()) - bytes.data();
  AppendBytes(bytes.data(), length);
  fMarks->marks.insert(fMarks->marks.end(), moved.marks.begin(), moved.marks.end());
  fMarks->walked = moved.walked;
  fMarks->endOffset = moved.endOffset;
  fMarks->lastX = moved.lastX;
  GraphPoint low = points[0], high = points[0];
  for (int32_t i = 1; i < count; ++i) {
    low = GraphPoint{std::min(low.x, points[i].x), std::min(low.y, points[i].y), 0};
    high = GraphPoint{std::max(high.x, points[i].x), std::max(high.y, points[i].y), 0};
  }
  Widen(low.x, low.y);
  Widen(high.x, high.y);
  fCount += count;
}

uint8_t* TGraphPoints::PackPoints(const GraphPoint* points, int32_t count, CPackedMarks& marks, uint8_t* out) const {
  const uint8_t* start = out;
  int64_t x = marks.lastX;
  for (int32_t i = 0; i < count; ++i) {
    const GraphPoint& p = points[i];
    // Only whole numbers within 2^53 are packed: a caller's broken contract, never the user's data.
    Require(IsStorableWhole(p.x) && IsStorableWhole(p.y));
    if ((marks.walked + i) % kMarkStride == 0) marks.marks.push_back({marks.endOffset + (out - start), x});
    const auto px = int64_t(p.x), py = int64_t(p.y);
    out = PutNumber(out, ZigZag(px - x) << 1 | (py != px ? 1 : 0));
    if (py != px) out = PutNumber(out, ZigZag(py - px));
    x = px;
  }
  marks.walked += count;
  marks.endOffset += out - start;
  marks.lastX = x;
  return out;
}

void TGraphPoints::GetPackedPoints(int32_t first, int32_t n, std::vector<GraphPoint>& out) {
  if (fMarks == nullptr) fMarks = std::make_unique<CPackedMarks>();
  CPackedMarks& marks = *fMarks;
  const int32_t last = first + n - 1;
  // From the mark at or before the first point asked for, else from where the last walk stopped.
  const size_t k = size_t((first - 1) / kMarkStride);
  int32_t point = marks.walked + 1;
  int64_t offset = marks.endOffset, x = marks.lastX;
  if (k < marks.marks.size()) {
    point = int32_t(k) * kMarkStride + 1;
    offset = marks.marks[k].offset;
    x = marks.marks[k].previousX;
  }
  CPackedReader reader(DataStream(), offset);
  out.resize(size_t(n));
  for (; point <= last; ++point) {
    const bool fresh = point > marks.walked;
    if (fresh && (point - 1) % kMarkStride == 0) marks.marks.push_back({reader.Offset(), x});
    const uint64_t u = reader.Next();
    // Wrapping sums: damaged data gives wrong numbers, never undefined behaviour.
    x = int64_t(uint64_t(x) + uint64_t(UnZigZag(u >> 1)));
    int64_t y = x;
    if ((u & 1) != 0) y = int64_t(uint64_t(x) + uint64_t(UnZigZag(reader.Next())));
    if (fresh) {
      marks.walked = point;
      marks.endOffset = reader.Offset();
      marks.lastX = x;
    }
    if (point >= first) out[size_t(point - first)] = GraphPoint{double(x), double(y), 0};
  }
}

GraphPoint TGraphPoints::GetPoint(int32_t n) {
  Require(n >= 1 && n <= fCount);
  if (fForm == PointForm::kPacked) {
    std::vector<GraphPoint> one;
    GetPackedPoints(n, 1, one);
    return one[0];
  }
  uint8_t bytes[20];
  TBlockStream& data = DataStream();
  data.SetPosition(int64_t(n - 1) * PointSize());
  data.ReadBytes(bytes, PointSize());
  GraphPoint p;
  TakePoint(bytes, p);
  return p;
}

void TGraphPoints::GetPoints(int32_t first, int32_t n, std::vector<GraphPoint>& out) {
  Require(n >= 0 && first >= 1 && int64_t(first) + n - 1 <= fCount);
  if (n == 0) return out.clear();
  if (fForm == PointForm::kPacked) return GetPackedPoints(first, n, out);
  std::vector<uint8_t> bytes(size_t(n) * size_t(PointSize()));
  TBlockStream& data = DataStream();
  data.SetPosition(int64_t(first - 1) * PointSize());
  data.ReadBytes(bytes.data(), int64_t(bytes.size()));
  out.resize(size_t(n));
  const uint8_t* in = bytes.data();
  for (GraphPoint& p : out) in = TakePoint(in, p);
}

void TGraphPoints::GetYRange(int32_t first, int32_t end, float& minimum, float& maximum) {
  minimum = maximum = float(GetPoint(first).y);
  if (end <= first + 1) return;
  int32_t i = (end - first) % 2 != 0 ? first + 1 : first;
  for (; i + 1 <= end - 1; i += 2) {
    auto a = float(GetPoint(i).y);
    auto b = float(GetPoint(i + 1).y);
    if (a > b) std::swap(a, b);
    if (a < minimum) minimum = a;
    if (b > maximum) maximum = b;
  }
}

int32_t TGraphPoints::BisectX(double x) {
  if (fCount == 0) return 0;
  if (x <= GetPoint(1).x) return 1;
  if (x >= GetPoint(fCount).x) return fCount;
  int32_t low = 1, high = fCount;  // x of low is below x, x of high is not
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    if (GetPoint(middle).x < x) low = middle;
    else high = middle;
  }
  return low;
}

int32_t TGraphPoints::FindIndexOfX(double x) { return BisectX(x); }

void TGraphPoints::Clear() {
  DataStream().SetSize(0);
  fCount = 0;
  fMinX = fMinY = FLT_MAX;
  fMaxX = fMaxY = -FLT_MAX;
  fMarks.reset();
  fForm = PointForm::kSingle;
}

// ---- T2DGraphPoints ------------------------------------------------------------------------------

T2DGraphPoints::T2DGraphPoints() { fWideForm = PointForm::kWhole; }

T2DGraphPoints::T2DGraphPoints(PointForm form) {
  fForm = form;
  // A set read in the single form widens as a new one does: whole x, exact at a fraction.
  fWideForm = form == PointForm::kSingle ? PointForm::kWhole : form;
}

T2DGraphPoints::T2DGraphPoints(TBlockStreamDocument* owner, int32_t blockKind, PointForm form)
    : TGraphPoints(owner, blockKind, FLT_MAX, -FLT_MAX, FLT_MAX, -FLT_MAX) {
  fWideForm = form;
}

T2DGraphPoints::T2DGraphPoints(const T2DGraphPoints& other, TBlockStreamDocument* newOwner)
    : TGraphPoints(other, newOwner), fXStep(other.fXStep) {}

TDataSet* T2DGraphPoints::MakeCopy(TBlockStreamDocument* newOwner) const {
  return new T2DGraphPoints(*this, newOwner);
}

ClassID_AC T2DGraphPoints::GetClassID() const {
  switch (fForm) {
    case PointForm::kSingle:
      return k2DGraphPointsClassID;
    case PointForm::kExact:
      return kExact2DGraphPointsClassID;
    case PointForm::kPacked:
      return kPacked2DGraphPointsClassID;
    case PointForm::kWhole:
      return kWhole2DGraphPointsClassID;
  }
  return k2DGraphPointsClassID;
}

void T2DGraphPoints::ReadFrom(CStream_AC& stream) {
  TGraphPoints::ReadFrom(stream);
  fXStep = ReadReal(stream);
}

void T2DGraphPoints::SetXStep(double step) {
  KeepReal(step);
  fXStep = step;
}

void T2DGraphPoints::WriteTo(CStream_AC& stream) const {
  TGraphPoints::WriteTo(stream);
  WriteReal(stream, fXStep);
}

int32_t T2DGraphPoints::FindIndexOfX(double x) {
  if (!(fXStep > 0) || !std::isfinite(fXStep)) return BisectX(x);
  if (fCount == 0) return 0;
  const double index = std::trunc((x - fMinX) / fXStep) + 1;
  // A NaN (in the position asked for, or a stored minimum) names the first point, as bisecting
  // does, instead of reaching the integer conversion.
  if (!(index == index)) return 1;
  return int32_t(std::clamp<double>(index, 1, fCount));
}

// ---- T3DGraphPoints ------------------------------------------------------------------------------

T3DGraphPoints::T3DGraphPoints() { fWideForm = PointForm::kSingle; }

T3DGraphPoints::T3DGraphPoints(TBlockStreamDocument* owner, double minX, double maxX, double minY, double maxY)
    : TGraphPoints(owner, kLargeDataSetBlockKind, minX, maxX, minY, maxY) {
  fForm = fWideForm = PointForm::kSingle;
  const double length = std::trunc(maxY - minY + 1);
  fRowLength = int32_t(std::clamp<double>(length, 0, INT32_MAX / 4));
  fRowBytes = 4 * fRowLength;
}

T3DGraphPoints::T3DGraphPoints(const T3DGraphPoints& other, TBlockStreamDocument* newOwner)
    : TGraphPoints(other, newOwner), fRowLength(other.fRowLength), fRowBytes(other.fRowBytes) {}

TDataSet* T3DGraphPoints::MakeCopy(TBlockStreamDocument* newOwner) const {
  return new T3DGraphPoints(*this, newOwner);
}

void T3DGraphPoints::ReadFrom(CStream_AC& stream) {
  TGraphPoints::ReadFrom(stream);
  fRowBytes = stream.ReadLong();
  fRowLength = stream.ReadLong();
  FailDamaged(fRowLength >= 0 && fRowLength <= INT32_MAX / 4 && fRowBytes == 4 * fRowLength);
  // Rows and columns are residue positions counted from the first in int32 (what the view draws
  // and the alignment of a selection takes): a grid that starts or ends past them is damaged.
  const double rows = fRowLength > 0 ? std::ceil(double(fCount) / fRowLength) : 0;
  auto position = [](double v) { return v >= INT32_MIN && v <= INT32_MAX; };
  FailDamaged(position(fMinX) && position(fMinX + rows) && position(fMinY) && position(fMinY + fRowLength));
}

void T3DGraphPoints::WriteTo(CStream_AC& stream) const {
  TGraphPoints::WriteTo(stream);
  stream.WriteLong(fRowBytes);
  stream.WriteLong(fRowLength);
}

void T3DGraphPoints::AddRow(const int32_t* values) {
  Require(values != nullptr || fRowLength == 0);
  // One write of the row's big-endian bytes: grids of millions of cells go through here.
  std::vector<uint8_t> bytes(static_cast<size_t>(fRowBytes));
  for (int32_t i = 0; i < fRowLength; ++i) PutBigEndian32(bytes.data() + size_t(i) * 4, uint32_t(values[i]));
  SeekToEnd();
  TBlockStream& data = DataStream();
  if (!bytes.empty()) data.WriteBytes(bytes.data(), int64_t(bytes.size()));
  fCount += fRowLength;
}

GraphPoint T3DGraphPoints::GetPoint(int32_t n) {
  Require(n >= 1 && n <= fCount && fRowLength > 0);
  GraphPoint p;
  // Rows and columns past 2^24 stay apart: the sums are taken in double.
  p.x = fMinX + double((n - 1) / fRowLength);
  p.y = fMinY + double((n - 1) % fRowLength);
  TBlockStream& data = DataStream();
  data.SetPosition(int64_t(n - 1) * 4);
  p.tag = data.ReadLong();
  return p;
}

void T3DGraphPoints::GetPoints(int32_t first, int32_t n, std::vector<GraphPoint>& out) {
  Require(n >= 0 && first >= 1 && int64_t(first) + n - 1 <= fCount);
  out.resize(size_t(n));
  for (int32_t i = 0; i < n; ++i) out[size_t(i)] = GetPoint(first + i);
}

void T3DGraphPoints::GetRow(double x, int32_t* values) {
  const double d = std::trunc(x - fMinX);
  if (!(d >= 0 && d < double(INT32_MAX))) return;  // NaN and positions outside the rows included
  Require(values != nullptr || fRowLength == 0);
  TBlockStream& data = DataStream();
  data.SetPosition(int64_t(d) * fRowBytes);
  std::vector<uint8_t> bytes(static_cast<size_t>(fRowBytes));
  if (!bytes.empty()) data.ReadBytes(bytes.data(), int64_t(bytes.size()));
  for (int32_t i = 0; i < fRowLength; ++i) values[i] = int32_t(GetBigEndian32(bytes.data() + size_t(i) * 4));
}

// ---- TMatchList ----------------------------------------------------------------------------------

void MatchOffsets::ReadFrom(CStream_AC& stream) {
  const int32_t count = stream.ReadLong();
  FailDamaged(count >= 1 && count <= kMaxMatchColumns + 1);
  DeleteAll();
  for (int32_t i = 0; i < count; ++i) Append(stream.ReadLong());
}

void MatchOffsets::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(GetCount());
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i) stream.WriteLong(At(i));
}

TMatchList::TMatchList() = default;

TMatchList::TMatchList(TBlockStreamDocument* owner, int32_t columnCount, const MatchColumn* templates)
    : TDataSet(owner, kLargeDataSetBlockKind) {
  Require(columnCount >= 0 && columnCount <= kMaxMatchColumns && (templates != nullptr || columnCount == 0));
  int32_t offset = kMatchHeadSpace;
  std::vector<MatchColumn> columns(templates, templates + columnCount);
  for (MatchColumn& column : columns) {
    if (column.text.size() > kMaxPString) column.text.resize(kMaxPString);
    fOffsets.Append(offset);
    const int32_t length = int32_t(column.text.size());
    offset += 9 + length + (length % 2 == 0 ? 1 : 0);
    column.first = column.second = 0;
  }
  fOffsets.Append(offset);
  fRecordSize = offset;
  MatchHead head;
  head.flag = true;
  DataStream().SetSize(fRecordSize);
  WriteRecord(0, head, columns.data());
  fRecordCount = 1;
}

TMatchList::TMatchList(const TMatchList& other, TBlockStreamDocument* newOwner)
    : TDataSet(other, newOwner), fRecordCount(other.fRecordCount), fRecordSize(other.fRecordSize),
      fOffsets(other.fOffsets) {}

TDataSet* TMatchList::MakeCopy(TBlockStreamDocument* newOwner) const { return new TMatchList(*this, newOwner); }

void TMatchList::ReadFrom(CStream_AC& stream) {
  TDataSet::ReadFrom(stream);
  fRecordCount = stream.ReadLong();
  fRecordSize = stream.ReadLong();
  if (gStreamVersion <= kLastVersionWithMatchPad) stream.Skip(4);
  fOffsets.ReadFrom(stream);
  // Offsets must rise from the head's end and stay inside the record, whose size comes last.
  FailDamaged(fRecordCount >= 0 && fRecordSize >= kMatchHeadSpace && fOffsets.Last() == fRecordSize);
  int32_t previous = kMatchHeadSpace;
  for (ArrayIndex_AC i = 1; i < fOffsets.GetCount(); ++i) {
    FailDamaged(fOffsets.At(i) >= previous && fOffsets.At(i + 1) - fOffsets.At(i) >= 9);
    previous = fOffsets.At(i);
  }
}

void TMatchList::WriteTo(CStream_AC& stream) const {
  TDataSet::WriteTo(stream);
  stream.WriteLong(fRecordCount);
  stream.WriteLong(fRecordSize);
  fOffsets.WriteTo(stream);
}

int32_t TMatchList::ColumnSpace(int32_t column) const { return fOffsets.At(column + 1) - fOffsets.At(column); }

void TMatchList::WriteRecord(int64_t at, const MatchHead& head, const MatchColumn* columns) {
  TBlockStream& data = DataStream();
  data.SetPosition(at);
  data.WriteByte(head.flag ? 1 : 0);
  data.WriteByte(0);
  data.WriteLong(head.a);
  data.WriteLong(head.b);
  data.WriteLong(head.c);
  for (int32_t i = 1; i <= GetColumnCount(); ++i) {
    const MatchColumn& column = columns[i - 1];
    data.SetPosition(at + fOffsets.At(i));
    data.WriteLong(column.first);
    data.WriteLong(column.second);
    // The string keeps to its column's space: longer texts are cut, never spill into the next.
    std::string text = column.text.substr(0, size_t(std::max(ColumnSpace(i) - 9, 0)));
    data.WritePString(text);
  }
}

int32_t TMatchList::AppendRecord(const MatchHead& head, const MatchColumn* columns) {
  Require(columns != nullptr || GetColumnCount() == 0);
  const int64_t at = int64_t(fRecordCount) * fRecordSize;
  DataStream().SetSize(at + fRecordSize);
  WriteRecord(at, head, columns);
  return fRecordCount++;
}

MatchHead TMatchList::GetRecordHead(int32_t record) {
  Require(record >= 0 && record < fRecordCount);
  TBlockStream& data = DataStream();
  data.SetPosition(int64_t(record) * fRecordSize);
  MatchHead head;
  head.flag = data.ReadByte() != 0;
  data.ReadByte();
  head.a = data.ReadLong();
  head.b = data.ReadLong();
  head.c = data.ReadLong();
  return head;
}

MatchColumn TMatchList::GetColumn(int32_t record, int32_t column) {
  Require(record >= 0 && record < fRecordCount && column >= 1 && column <= GetColumnCount() + 1);
  if (column == GetColumnCount() + 1) {
    const MatchHead head = GetRecordHead(record);
    return MatchColumn{head.c, head.c, {}};
  }
  TBlockStream& data = DataStream();
  data.SetPosition(int64_t(record) * fRecordSize + fOffsets.At(column));
  MatchColumn result;
  result.first = data.ReadLong();
  result.second = data.ReadLong();
  result.text = data.ReadPString();
  return result;
}

// ---- TIndexedStream ------------------------------------------------------------------------------

TIndexedStream::TIndexedStream() = default;

TIndexedStream::TIndexedStream(TBlockStreamDocument* owner, int32_t entryCount, int32_t blockKind)
    : TDataSet(owner, blockKind) {
  SetCount(entryCount);
}

TIndexedStream::TIndexedStream(const TIndexedStream& other, TBlockStreamDocument* newOwner)
    : TDataSet(other, newOwner), fCount(other.fCount) {}

TDataSet* TIndexedStream::MakeCopy(TBlockStreamDocument* newOwner) const {
  return new TIndexedStream(*this, newOwner);
}

void TIndexedStream::ReadFrom(CStream_AC& stream) {
  TDataSet::ReadFrom(stream);
  fCount = stream.ReadLong();
  FailDamaged(fCount >= 0);
}

void TIndexedStream::WriteTo(CStream_AC& stream) const {
  TDataSet::WriteTo(stream);
  stream.WriteLong(fCount);
}

void TIndexedStream::SetCount(int32_t n) {
  Require(n >= 0);
  TBlockStream& data = DataStream();
  data.SetSize(int64_t(n) * 4);
  data.SetPosition(0);
  for (int32_t i = 0; i < n; ++i) data.WriteLong(0);
  fCount = n;
}

void TIndexedStream::MarkEntry(int32_t n) {
  Require(n >= 1 && n <= fCount);
  TBlockStream& data = DataStream();
  const int64_t end = data.GetSize();
  Require(end <= INT32_MAX);
  data.SetPosition(int64_t(n - 1) * 4);
  data.WriteLong(int32_t(end));
}

void TIndexedStream::SeekToEntry(int32_t n) {
  Require(n >= 1 && n <= fCount);
  TBlockStream& data = DataStream();
  data.SetPosition(int64_t(n - 1) * 4);
  const int32_t offset = data.ReadLong();
  FailDamaged(offset >= 0 && offset <= data.GetSize());
  data.SetPosition(offset);
}

// ---- TLabelData ----------------------------------------------------------------------------------

TLabelData::TLabelData() = default;

TLabelData::TLabelData(TBlockStreamDocument* owner) : TDataSet(owner, kDataSetBlockKind) {}

TLabelData::TLabelData(const TLabelData& other, TBlockStreamDocument* newOwner)
    : TDataSet(other, newOwner), fCount(other.fCount) {}

TDataSet* TLabelData::MakeCopy(TBlockStreamDocument* newOwner) const { return new TLabelData(*this, newOwner); }

void TLabelData::ReadFrom(CStream_AC& stream) {
  TDataSet::ReadFrom(stream);
  fCount = stream.ReadLong();
  FailDamaged(fCount >= 0);
}

void TLabelData::WriteTo(CStream_AC& stream) const {
  TDataSet::WriteTo(stream);
  stream.WriteLong(fCount);
}

void TLabelData::AddLabel(int32_t position, const Str255& text) {
  SeekToEnd();
  TBlockStream& data = DataStream();
  data.WriteLong(position);
  data.WritePString(text);
  ++fCount;
}

void TLabelData::GetLabel(int32_t& position, Str255& text, int64_t& offset) {
  TBlockStream& data = DataStream();
  data.SetPosition(offset);
  position = data.ReadLong();
  text = data.ReadPString();
  offset = data.GetPosition();
}

bool TLabelData::HasMoreLabels(int64_t offset) { return offset < GetDataLength(); }

// ---- Registration --------------------------------------------------------------------------------

void RegisterDataSetClasses() {
  RegisterClass<TDataSet>("TDataSet", kDataSetClassID);
  RegisterClass<TMatchList>("TMatchList", kMatchListClassID);
  RegisterClass<TGraphPoints>("TGraphPoints", kGraphPointsClassID);
  RegisterClass<TLabelData>("TLabelData", kLabelDataClassID);
  RegisterClass<T2DGraphPoints>("T2DGraphPoints", k2DGraphPointsClassID);
  RegisterClass<T3DGraphPoints>("T3DGraphPoints", k3DGraphPointsClassID);
  RegisterClass<TIndexedStream>("TIndexedStream", kIndexedStreamClassID);
  // The exact and packed point forms: the same classes under ids of their own.
  const struct {
    const char* name;
    ClassID_AC id;
    ObjectCreator create;
  } forms[] = {
      {"TExactGraphPoints", kExactGraphPointsClassID, []() -> TObject* { return new TGraphPoints(PointForm::kExact); }},
      {"TExact2DGraphPoints", kExact2DGraphPointsClassID,
       []() -> TObject* { return new T2DGraphPoints(PointForm::kExact); }},
      {"TPacked2DGraphPoints", kPacked2DGraphPointsClassID,
       []() -> TObject* { return new T2DGraphPoints(PointForm::kPacked); }},
      {"TWhole2DGraphPoints", kWhole2DGraphPointsClassID,
       []() -> TObject* { return new T2DGraphPoints(PointForm::kWhole); }},
  };
  for (const auto& form : forms) {
    RegisterStreamableClass(form.name, form.create);
    RegisterClassSignature(form.name, form.id);
  }
  RegisterClass<TPoints>("TPoints");
  RegisterClass<TwoDSet>("TwoDSet");
  RegisterClass<ThreeDFloatSet>("ThreeDFloatSet");
  RegisterClass<TLabels>("TLabels");
}
