// Data sets: the bulk data of analysis results (graph points, score grids, match tables, labels,
// indexed entries). A data set's bytes never go into a notebook's main stream: each one owns one
// numbered block stream of its owner document (the notebook holding the results) and stores only
// the stream's number. The stream is opened by number the first time the data is used, so a
// notebook read again finds its data where it was saved. On a self-contained stream (clipboard,
// drag) the bytes travel inline and land in a new stream of the receiving document.
//
// A data set frees its stream's blocks when it is destroyed, whether or not the stream was opened
// in this session (a data set that was read and never drawn still owns its stream). A document
// that is already being destroyed is left alone. Every append goes to the end of the data,
// wherever the stream was last positioned, so a view may read between two steps of a run.
//
// Stored forms (after the object record header; big-endian; float32 and float64 IEEE):
//   TDataSet        int16 stream id; on a self-contained stream then int32 length and the bytes
//   TGraphPoints    data set; max x, max y, min x, min y (float32 in the single form, float64 in
//                   the others); int32 count
//   T2DGraphPoints  graph points; x step (float32 in the single form, float64 in the others)
//   T3DGraphPoints  graph points (single form); int32 row bytes; int32 row length
//   TMatchList      data set; int32 record count; int32 record size; (to version 0x01507FFF: 4
//                   bytes, skipped); int32 n + 1, then n + 1 int32 column offsets
//   TIndexedStream  data set; int32 entry count
//   TLabelData      data set; int32 label count
//   TDataSetList    int32 count, then each data set as an object record
//
// Point forms. Positions of a point set (residue indexes) must stay whole at any sequence length,
// and a float32 holds every whole number only up to 2^24 (16,777,216): past it an odd position
// would turn even. Older versions wrote every point set in the single form, and read no other; a
// set keeps that form, and the class ids older versions know, while float32 holds its points (a
// sequence's positions below 2^24, pH values made as floats), so that older versions read what is
// saved now. Its first point that float32 would change turns it into its wide form, its points so
// far written again into a new stream that takes the old one's place only when all are in it. The
// class id written with a set names its form, so documents read as they were written:
//   single  float32 x, y (then the int32 tag of a TGraphPoints): 0x40003, 0x40005; what older
//           versions wrote, and the form of the dot matrix's grid (int32 cells, 0x40006)
//   whole   int32 x, float32 y: T2DGraphPoints whose x are whole numbers (0x4000E), as residue
//           positions are: the size of the single form, the wide form of a T2DGraphPoints. Its
//           first x that is no whole int32 turns the set into the exact form (its points so far
//           written again), so a curve over pH values or fractions loses nothing.
//   exact   float64 x, float32 y (then the tag): 0x4000B (TGraphPoints), 0x4000C (T2DGraphPoints);
//           the wide form of a TGraphPoints
//   packed  T2DGraphPoints of whole-number points (0x4000D), such as the ORF scan's ORFs and rare
//           codons, which leave the single form at their first x or y that float32 would change:
//           every point, from the first, is an unsigned LEB128 number
//           u = zigzag(x - x of the point before, 0 before the first) x 2 + (1 when y differs
//           from x), followed, when y differs, by zigzag(y - x) as a second one (zigzag maps 0, -1,
//           1, -2, ... to 0, 1, 2, 3, ...). The neighbouring rare codons of a frame take a byte or
//           two instead of 8, an ORF four to six, and both stay exact.
//
// Bounds read from a document must be what an axis can show (finite, within float32's range; an
// empty set's are float32's extremes), and a grid's rows and columns must lie within int32
// positions: a stored set beyond them is damaged.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/Copyable.h"
#include "platform/core/Arrays.h"
#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"

class CStream_AC;
class TBlockStream;
class TBlockStreamDocument;
class TEventHandler;

enum : ClassID_AC {
  kDataSetClassID = 0x40000,
  kMatchListClassID = 0x40002,
  kGraphPointsClassID = 0x40003,
  kLabelDataClassID = 0x40004,
  k2DGraphPointsClassID = 0x40005,
  k3DGraphPointsClassID = 0x40006,
  kIndexedStreamClassID = 0x40007,
  // The same classes written in the exact and packed point forms (see above).
  kExactGraphPointsClassID = 0x4000B,
  kExact2DGraphPointsClassID = 0x4000C,
  kPacked2DGraphPointsClassID = 0x4000D,
  kWhole2DGraphPointsClassID = 0x4000E,
};

enum class PointForm : uint8_t { kSingle, kExact, kPacked, kWhole };

// Block-size kinds of data streams (0: 1024-byte blocks; 3: 8192-byte blocks for grids and
// match tables).
constexpr int32_t kDataSetBlockKind = 0;
constexpr int32_t kLargeDataSetBlockKind = 3;

class TDataSet : public TObject, public MCopyable, public MStreamable_AC, public MDependable_AC {
 public:
  TDataSet();  // no owner, kind 0 (for reading)
  TDataSet(TBlockStreamDocument* owner, int32_t blockKind);
  // Frees the data's stream in the owner document (see above), then the stream object.
  ~TDataSet() override;
  TDataSet& operator=(const TDataSet&) = delete;

  // A copy for the new owner (the handler, a block-stream document): the data goes into a new
  // stream of that document.
  TDataSet* Clone(TEventHandler* handler) const override;
  virtual void SetOwner(TBlockStreamDocument* owner) { TakeOwner(owner); }
  virtual ClassID_AC GetClassID() const { return kDataSetClassID; }
  ClassID_AC GetStreamSignature() const override { return GetClassID(); }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // Adds the object's size (with deep) and its stream object's to memory, the data's length to disk.
  virtual void AddMemorySize(int64_t& memory, int64_t& disk, bool deep);
  // The inline data of a self-contained stream: int32 length (none at the source's end), bytes.
  virtual void ReadData(CStream_AC& stream);
  virtual void WriteData(CStream_AC& stream) const;

  // Opens the data's stream in the owner (making one, and noting its id, when there is none yet);
  // a stream already held is replaced. No owner is the logic error.
  TBlockStream& OpenDataStream();
  // The open stream, opened when needed.
  TBlockStream& DataStream();
  bool HasOpenStream() const { return fStream != nullptr; }
  int16_t GetStreamID() const { return fStreamID; }
  int32_t GetBlockKind() const { return fBlockKind; }
  TBlockStreamDocument* GetOwner() const { return fOwner; }
  int64_t GetDataLength();
  // Forgets the stream without freeing its blocks (another object took them over).
  void ReleaseStream();

 protected:
  // The copy constructor of Clone: class fields; the data is copied by Clone.
  TDataSet(const TDataSet& other, TBlockStreamDocument* newOwner);
  // Appends bytes at the end of the data; answers the offset they start at.
  int64_t AppendBytes(const void* bytes, int64_t count);
  // Moves the data stream to the end for appending numbers; answers the offset.
  int64_t SeekToEnd();
  // The copy made by Clone before its data is copied (each class makes its own).
  virtual TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const;
  // Writes the data again: `write` fills a new stream of the owner while the data's stream stays
  // readable, and the new stream takes its place (the old one's blocks freed) only when `write`
  // returns. A failure leaves the data as it was, and the new stream's blocks are freed.
  void RewriteData(const std::function<void(TBlockStream& to)>& write);

 private:
  void CopyDataTo(TDataSet& copy) const;
  void TakeOwner(TBlockStreamDocument* owner);

  TBlockStreamDocument* fOwner = nullptr;
  // The owner's store generation when it became the owner: data of content that a revert let go
  // of is not freed by id in the store read since (the id may name other data there).
  uint32_t fOwnerGeneration = 0;
  std::unique_ptr<TBlockStream> fStream;
  int16_t fStreamID = 0;
  int32_t fBlockKind = 0;
};

// The data sets of a notebook result, in order; the list owns them.
class TDataSetList : public TemplateAutoList_AC<TDataSet> {
 public:
  TDataSetList() = default;
  // Copies of every data set, in order, for the new owner.
  void CopyFrom(const TDataSetList& other, TEventHandler* newOwner);
  // Replaces the content with the data sets read; a record of another class is skipped. Old data
  // sets whose streams the new ones read keep their blocks.
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
  // Takes over the elements (not the list).
  void AdoptElementsOf(TemplateAutoList_AC<MCopyable>& list);
  // Whether a data set keeps its data in one of the owner's streams of the ids.
  bool KeepsDataInAnyOf(const std::set<uint16_t>& streams) const;
};

// A point as the program handles it: positions exact at any sequence length (whatever the form
// of the set that stores it).
struct GraphPoint {
  double x = 0;
  double y = 0;
  int32_t tag = 0;
};

class CPackedMarks;

// Points {x, y, int32 tag} in ascending x where the views search; the form (above) decides how
// they are stored: 12 bytes each in the single form, 16 in the exact form.
class TGraphPoints : public TDataSet {
 public:
  TGraphPoints();  // for reading the single form
  explicit TGraphPoints(PointForm form);  // for reading the form a class id names
  // A new set for results: the single form while float32 holds its points and bounds, then the
  // exact form.
  TGraphPoints(TBlockStreamDocument* owner, int32_t blockKind, double minX, double maxX, double minY,
               double maxY);
  ~TGraphPoints() override;
  ClassID_AC GetClassID() const override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  virtual void AddPoint(const GraphPoint& point);
  // Appends the points in one write, as AddPoint would one by one (long runs append in pieces).
  virtual void AddPoints(const GraphPoint* points, int32_t count);
  // Point n, 1 to count (another n is the logic error).
  virtual GraphPoint GetPoint(int32_t n);
  // Points first to first + n - 1 (all within 1 to count) in one read of the data.
  virtual void GetPoints(int32_t first, int32_t n, std::vector<GraphPoint>& out);
  // The smallest and largest y of points first to end - 1.
  virtual void GetYRange(int32_t first, int32_t end, float& minimum, float& maximum);
  virtual int32_t GetCount() const { return fCount; }
  virtual void SetXStep(double step) { (void)step; }
  // The last point whose x lies below the value (1 and count at the ends).
  virtual int32_t FindIndexOfX(double x);
  virtual double GetMinX() const { return fMinX; }
  virtual double GetMaxX() const { return fMaxX; }
  virtual double GetMinY() const { return fCount == 0 ? 0.0 : fMinY; }
  virtual double GetMaxY() const { return fCount == 0 ? 1.0 : fMaxY; }
  // No points, in the single form again (left again at the first point it cannot hold).
  virtual void Clear();
  PointForm GetForm() const { return fForm; }
  // The form the set takes when the single form cannot hold a point (kSingle: it never does).
  PointForm GetWideForm() const { return fWideForm; }

 protected:
  TGraphPoints(const TGraphPoints& other, TBlockStreamDocument* newOwner);
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;
  void Widen(double x, double y);
  // Whether a stored point carries its tag (T2DGraphPoints' do not).
  virtual bool KeepsTags() const { return true; }
  // Bytes a point takes in the fixed-size forms.
  int32_t PointSize(PointForm form) const {
    return (form == PointForm::kSingle || form == PointForm::kWhole ? 8 : 12) + (KeepsTags() ? 4 : 0);
  }
  int32_t PointSize() const { return PointSize(fForm); }
  int32_t BisectX(double x);
  // A bound or step as the form stores it.
  void WriteReal(CStream_AC& stream, double value) const;
  double ReadReal(CStream_AC& stream) const;
  // Leaves the single form for the wide form when the value (a bound or step the form stores)
  // is one that float32 would change.
  void KeepReal(double value);

  PointForm fForm = PointForm::kSingle;
  PointForm fWideForm = PointForm::kExact;
  int32_t fCount = 0;
  double fMinX;
  double fMaxX;
  double fMinY;
  double fMaxY;

 private:
  // Writes the points in a fixed-size form; answers the end of the bytes.
  uint8_t* PutPoints(const GraphPoint* points, int32_t count, PointForm form, uint8_t* out) const;
  const uint8_t* TakePoint(const uint8_t* in, GraphPoint& point) const;
  void AppendPacked(const GraphPoint* points, int32_t count);
  // Packs the points after the marks' last point into out (room for 2 x 10 bytes a point); the
  // marks move on past them. Answers the end of the bytes.
  uint8_t* PackPoints(const GraphPoint* points, int32_t count, CPackedMarks& marks, uint8_t* out) const;
  // A single-form set given a point that float32 would change takes its wide form; a whole-x set
  // given an x that is no whole int32 becomes an exact one. Its points so far are rewritten.
  void TakeFormFor(const GraphPoint* points, int32_t count);
  // Whether every point of the set and of the run has a whole int32 x.
  bool AllXWhole(const GraphPoint* points, int32_t count);
  // Writes the points again in the form (see RewriteData), in pieces.
  void Reform(PointForm form);
  void GetPackedPoints(int32_t first, int32_t n, std::vector<GraphPoint>& out);
  // Where decoding of a packed set can start; made again from the data when needed.
  std::unique_ptr<CPackedMarks> fMarks;
};

// Points {x, y}, stored without the tag, with an optional even spacing.
class T2DGraphPoints : public TGraphPoints {
 public:
  T2DGraphPoints();  // for reading the single form
  explicit T2DGraphPoints(PointForm form);  // for reading the form a class id names
  // Sets of a point per residue of a genome take the large blocks (kLargeDataSetBlockKind); sets
  // of whole-number points (positions alone) may take the packed form. The form is the wide form:
  // a new set starts in the single form and takes it at the first point that needs more (kSingle:
  // the set keeps to the single form, as older versions did, and float32 rounds its points).
  explicit T2DGraphPoints(TBlockStreamDocument* owner, int32_t blockKind = kDataSetBlockKind,
                          PointForm form = PointForm::kWhole);
  ClassID_AC GetClassID() const override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  // Points are read with a tag of 0.
  void SetXStep(double step) override;
  virtual double GetXStep() const { return fXStep; }
  int32_t FindIndexOfX(double x) override;

 protected:
  T2DGraphPoints(const T2DGraphPoints& other, TBlockStreamDocument* newOwner);
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;
  bool KeepsTags() const override { return false; }

 private:
  double fXStep = 0;
};

// A grid of int32 over integral x (rows) and y (values of a row), stored row by row. Its rows and
// columns are counted exactly; its bounds are stored in the single form.
class T3DGraphPoints : public TGraphPoints {
 public:
  T3DGraphPoints();
  T3DGraphPoints(TBlockStreamDocument* owner, double minX, double maxX, double minY, double maxY);
  ClassID_AC GetClassID() const override { return k3DGraphPointsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void AddPoint(const GraphPoint&) override {}
  void AddPoints(const GraphPoint*, int32_t) override {}
  GraphPoint GetPoint(int32_t n) override;
  void GetPoints(int32_t first, int32_t n, std::vector<GraphPoint>& out) override;
  // Appends one row of row-length values.
  virtual void AddRow(const int32_t* values);
  // Reads the row of x (nothing for x below the grid).
  virtual void GetRow(double x, int32_t* values);
  virtual int32_t GetRowLength() const { return fRowLength; }

 protected:
  T3DGraphPoints(const T3DGraphPoints& other, TBlockStreamDocument* newOwner);
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;

 private:
  int32_t fRowLength = 0;
  int32_t fRowBytes = 0;
};

struct MatchColumn {
  int32_t first = 0;
  int32_t second = 0;
  Str255 text;
};

struct MatchHead {
  bool flag = false;
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
};

// The offsets of a match table's columns within a record, then the record size; stored inline as
// an int32 count followed by the values.
class MatchOffsets : public TemplateArray_AC<int32_t> {
 public:
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
};

// Fixed-size records of a head and n columns. Record 0 holds the template columns (the table's
// column strings); column strings of later records are cut to their template's length.
class TMatchList : public TDataSet {
 public:
  TMatchList();
  TMatchList(TBlockStreamDocument* owner, int32_t columnCount, const MatchColumn* templates);
  ClassID_AC GetClassID() const override { return kMatchListClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // Answers the new record's index (from 0).
  virtual int32_t AppendRecord(const MatchHead& head, const MatchColumn* columns);
  virtual MatchHead GetRecordHead(int32_t record);
  // Column i (from 1) of the record; i = n + 1 gives {c, c, ""} of the record's head.
  virtual MatchColumn GetColumn(int32_t record, int32_t column);
  int32_t GetRecordCount() const { return fRecordCount; }
  int32_t GetRecordSize() const { return fRecordSize; }
  int32_t GetColumnCount() const { return fOffsets.GetCount() - 1; }
  const MatchOffsets& GetOffsets() const { return fOffsets; }

 protected:
  TMatchList(const TMatchList& other, TBlockStreamDocument* newOwner);
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;

 private:
  void WriteRecord(int64_t at, const MatchHead& head, const MatchColumn* columns);
  int32_t ColumnSpace(int32_t column) const;

  int32_t fRecordCount = 0;
  int32_t fRecordSize = 0;
  MatchOffsets fOffsets;
};

// Entries of any size behind an index of one int32 offset per entry.
class TIndexedStream : public TDataSet {
 public:
  TIndexedStream();
  TIndexedStream(TBlockStreamDocument* owner, int32_t entryCount, int32_t blockKind = kDataSetBlockKind);
  ClassID_AC GetClassID() const override { return kIndexedStreamClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // The data becomes n int32 zeros.
  void SetCount(int32_t n);
  int32_t GetCount() const { return fCount; }
  // The data's current length becomes the offset of entry n (from 1).
  void MarkEntry(int32_t n);
  // Positions the data stream at entry n.
  void SeekToEntry(int32_t n);

 protected:
  TIndexedStream(const TIndexedStream& other, TBlockStreamDocument* newOwner);
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;

 private:
  int32_t fCount = 0;
};

// Labels: an int32 position and a length-prefixed string each, one after another.
class TLabelData : public TDataSet {
 public:
  TLabelData();
  explicit TLabelData(TBlockStreamDocument* owner);
  ClassID_AC GetClassID() const override { return kLabelDataClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  virtual void AddLabel(int32_t position, const Str255& text);
  // The label at the offset; the offset moves to the next label (reading starts at 0).
  virtual void GetLabel(int32_t& position, Str255& text, int64_t& offset);
  virtual bool HasMoreLabels(int64_t offset);
  int32_t GetLabelCount() const { return fCount; }

 protected:
  TLabelData(const TLabelData& other, TBlockStreamDocument* newOwner);
  TDataSet* MakeCopy(TBlockStreamDocument* newOwner) const override;

 private:
  int32_t fCount = 0;
};

// Class names of older versions, made by name only; they are stored under their base's id.
class TPoints : public TGraphPoints {};
class TwoDSet : public T2DGraphPoints {};
class ThreeDFloatSet : public T3DGraphPoints {};
class TLabels : public TLabelData {};

// The next stored object when it is a data set, else null (another object is deleted).
TDataSet* ReadDataSetFromStream(CStream_AC& stream);

void RegisterDataSetClasses();
