// Graph results: the result object of an analysis drawn as a graph. A list of point sets (data
// sets in block streams of the notebook) with an x-axis and a y-axis format and the title format
// of every notebook result. TGraphResults is the general form; TResidueResults has an x axis along
// the residues of the input, labelled with the sequence's own numbers; TTripletResults holds
// one-dimensional point sets of per-frame values.
//
// Stored form (big-endian), after the notebook-results part: byte stored flag (1 for results an
// analysis made); int16 reserved (0); int32 0; the x-axis format and the y-axis format as object
// records (the empty record for none). Every data set read must be a point set, or the results
// are a damaged file. Streams of version 0x01506000 or older then hold an old
// data-set list (its sets go behind those of the notebook part) before the axes, and those of
// version 7 or older a title format after that list.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/AnalysisResults.h"
#include "analysis/SequenceInputStream.h"

class TAxisFormat;
class TTitleFormat;

enum : ClassID_AC {
  kGraphResultsClassID = 0x6000A,
  kResidueResultsClassID = 0x60011,
  kTripletResultsClassID = 0x60012,
};

// The view kind of triplet results.
constexpr int16_t kTripletResultsViewKind = 35;
// The window kind of the result-formatting window, and the parts its items stand for.
constexpr uint32_t kResultFormattingWindowKind = 1;
enum : int16_t { kFormatTitlePart = 1, kFormatXAxisPart = 2, kFormatYAxisPart = 3, kFormatPlotPart = 4 };
// Runs the result-formatting window with the title format as its only item; answers whether the
// user confirmed (the format then holds what the panel read back).
bool EditTitleFormatAlone(TTitleFormat& title);

// Two owned axis formats, x first.
class CAxisPair {
 public:
  CAxisPair() = default;
  CAxisPair(const CAxisPair& other, TEventHandler* handler);
  CAxisPair& operator=(const CAxisPair&) = delete;
  ~CAxisPair();
  TAxisFormat* X() const { return fX.get(); }
  TAxisFormat* Y() const { return fY.get(); }
  // Replaces one format (which = false the x axis), deleting the old one.
  void Set(bool which, TAxisFormat* format);

 private:
  std::unique_ptr<TAxisFormat> fX;
  std::unique_ptr<TAxisFormat> fY;
};

class TGraphResults : public TNotebookResults {
 public:
  TGraphResults();  // for reading: no axes, stored flag 0
  TGraphResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title);
  // count new 2-D point sets, an 'H Ax' x axis and a 'V Ax' y axis with titles from list 23800.
  TGraphResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t count, float xMin,
                float xMax, float yMin, float yMax, int16_t xLabel, int16_t yLabel);
  ~TGraphResults() override;

  TGraphResults* Clone(TEventHandler* handler) const override;
  // Opens the result-formatting window on the y axis, the x axis and the title (part 1 selects the
  // title, 2 the x axis, 3 the y axis), then tells change 1201; true.
  bool EditFormat(int16_t part) override;
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  ClassID_AC GetClassID() const override { return kGraphResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // The shown range of one axis (which = false the x axis); with notify, change 1201.
  virtual void SetAxisRange(bool which, float minimum, float maximum, bool notify);
  // Both shown ranges back to the full ranges.
  virtual void ResetAxes();
  void SetReferenceValue(bool which, float value);
  bool AreRangesValid() const;

  TAxisFormat* GetXAxis() const { return fAxes.X(); }
  TAxisFormat* GetYAxis() const { return fAxes.Y(); }
  TAxisFormat* GetAxis(bool which) const { return which ? fAxes.Y() : fAxes.X(); }
  void SetAxis(bool which, TAxisFormat* format) { fAxes.Set(which, format); }
  bool IsStored() const { return fStored; }

 protected:
  TGraphResults(const TGraphResults& other, TBlockStreamDocument* newOwner);
  // Appends count new 2-D point sets for the owner.
  void AddPointSets(int32_t count);

 private:
  bool fStored = false;
  int16_t fReserved = 0;
  CAxisPair fAxes;
};

class TResidueResults : public TGraphResults {
 public:
  TResidueResults() = default;
  // count point sets, a residue x axis ('FRAx') over the numbering and length, a 'V Ax' y axis.
  TResidueResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title, int32_t count,
                  const ResidueNumbering& numbering, int32_t length, float yMin, float yMax);
  TResidueResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kResidueResultsClassID; }

 protected:
  TResidueResults(const TResidueResults& other, TBlockStreamDocument* newOwner) : TGraphResults(other, newOwner) {}
};

class TTripletResults : public TGraphResults {
 public:
  TTripletResults() = default;
  // View kind 35, no title; count point sets with empty bounds; 'H Ax' and 'V Ax' axes.
  TTripletResults(TBlockStreamDocument* owner, int32_t count, float xMin, float xMax, float yMin, float yMax);
  TTripletResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kTripletResultsClassID; }

 protected:
  TTripletResults(const TTripletResults& other, TBlockStreamDocument* newOwner) : TGraphResults(other, newOwner) {}
};

void RegisterGraphResultsClasses();
