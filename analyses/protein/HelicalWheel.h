// The helical wheel: a peptide projected down the axis of an alpha helix. Residue i stands at
// 100 x (i - 1) degrees clockwise from the top, so that one turn (3.6 residues) spans 360 degrees;
// every 18 residues start a new ring further out. Each residue is a circle whose radius grows with
// the residue's value on a scale (a peptide scoring table, a hydrophobicity scale for example)
// and whose colour and fill tell its sign.
//
// The analysis (THelicalWheelArgs) loads the chosen table into 256 values by character code (every
// code starts at 0, so a letter the table does not give scores 0) and appends one point per
// residue to the results' only point set: x the normaliser (the largest |value| of the twenty
// amino acids), y the residue's value; |y / x| is at most 1 for the twenty. The table's two
// header lines name the negative and positive values ("Hydrophilic" and "Hydrophobic" by
// default) in the legend.
//
// THelicalResults also carry the legend description (the legend's two texts and whether it is shown) and
// the display colours and fills of the two signs, which travel with the legend parts' formats.
// THelicalPrefs holds the wheel's drawing options: guide rings, residue numbers, numbers on the
// marks or on an inner circle.
//
// Geometry (integer pixels; n points, t = (n - 1) / 18 extra rings, m the smaller side of the
// plot): ring spacing s = (m / 2) x 2 / (2t + 21) + 1, inner radius r0 = (m / 2) x 9 / (9t + 19)
// x 2; residue i sits on ring k = (i - 1) / 18 at radius r0 + 2 s k; its mark radius is
// trunc(|y / x| s).
//
// Stored forms (big-endian). Parameters, after their record: int32 chunk size (1 to 65536),
// positive label, negative label (length-prefixed, at most 255 characters). Results, after the
// notebook-results record: version 0 an int32, a T2DGraphPoints record and a string; versions 1 to
// 0x01506000 a data-set list; always byte edited flag, int32 first and last numbers; version 7
// and older a title format record; then the legend description record (the empty record for none).
// Legend description: the title-format record, negative text, positive text. Preferences: the settings
// item, then bytes guide rings, numbers, numbers on marks; in format data numbers, numbers on
// marks, guide rings; in format value 64 bit 0 numbers, bit 1 on marks, bit 4 guide rings.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisArgs.h"
#include "analysis/AnalysisResults.h"
#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "platform/framework/View.h"
#include "ui/FormatString.h"

enum : ClassID_AC {
  kHelicalWheelArgsClassID = 0x2001E,
  kHelicalResultsClassID = 0x6000B,
  kHelicalLegendSpecClassID = 0x30008,
  kHelicalPrefsClassID = 0x30005,
};

constexpr int16_t kHelicalWheelViewKind = 19;
constexpr int16_t kHelicalLegendSpecPanelID = 30001;
constexpr int16_t kHelicalPrefsPanelID = 30002;
constexpr int32_t kHelicalDefaultChunk = 128;
constexpr int32_t kHelicalMaxChunk = 65536;
constexpr int32_t kResiduesPerRing = 18;
constexpr int32_t kLastVersionWithResultsDataSets = 0x01506000;
constexpr int32_t kLastVersionWithResultsTitle = 7;

// ---- Geometry -------------------------------------------------------------------------------------

// Angle of residue i (from 1) in degrees, 0 to 360, clockwise from the top.
[[nodiscard]] int32_t HelicalAngle(int32_t i);
[[nodiscard]] int32_t HelicalExtraRings(int32_t count);
[[nodiscard]] int16_t HelicalRingSpacing(int32_t count, int16_t side);
[[nodiscard]] int16_t HelicalInnerRadius(int32_t count, int16_t side);
// The spacing and inner radius the wheel is drawn with. The sizes above leave the outermost ring
// and its largest marks (radius r0 + 2st + s) outside the plot once a protein runs to more than a
// few rings, since each ring's share of the plot shrinks slower than the rings add up; the wheel
// is then shrunk as a whole, keeping its proportions, until it reaches just to the edge of the
// plot. A wheel that fits keeps the sizes above.
struct HelicalWheelSize {
  double spacing = 1;
  double inner = 1;
};
[[nodiscard]] HelicalWheelSize HelicalWheelFit(int32_t count, int16_t side);
// The point at radius r and angle a (degrees) around (cx, cy), truncated towards 0.
[[nodiscard]] Point HelicalPoint(int16_t cx, int16_t cy, double radius, int32_t angle);

// ---- Settings items ---------------------------------------------------------------------------------

class THelicalLegendSpec : public TTitleFormat {
 public:
  THelicalLegendSpec() = default;
  THelicalLegendSpec(const Str255& positive, const Str255& negative);
  THelicalLegendSpec(const THelicalLegendSpec& other, TEventHandler* handler = nullptr);
  THelicalLegendSpec* Clone(TEventHandler* handler) const override { return new THelicalLegendSpec(*this, handler); }
  int16_t GetPanelResourceID() const override { return kHelicalLegendSpecPanelID; }
  int32_t GetClassID() const override { return int32_t(kHelicalLegendSpecClassID); }
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;

  virtual void SetPositiveText(const Str255& text) { fPositive = text.substr(0, kMaxPString); }
  virtual void SetNegativeText(const Str255& text) { fNegative = text.substr(0, kMaxPString); }
  virtual Str255 GetPositiveText() const { return fPositive; }
  virtual Str255 GetNegativeText() const { return fNegative; }

 private:
  Str255 fPositive;
  Str255 fNegative;
};

// An older name of the legend description; its copies keep the name.
class TExtremeLegend : public THelicalLegendSpec {
 public:
  TExtremeLegend() = default;
  TExtremeLegend(const TExtremeLegend& other, TEventHandler* handler) : THelicalLegendSpec(other, handler) {}
  TExtremeLegend* Clone(TEventHandler* handler) const override { return new TExtremeLegend(*this, handler); }
};

class THelicalPrefs : public TControlPanelItem {
 public:
  THelicalPrefs() = default;
  THelicalPrefs(const THelicalPrefs& other, TEventHandler* handler = nullptr);
  THelicalPrefs* Clone(TEventHandler* handler) const override { return new THelicalPrefs(*this, handler); }
  int16_t GetPanelResourceID() const override { return kHelicalPrefsPanelID; }
  int32_t GetClassID() const override { return int32_t(kHelicalPrefsClassID); }
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override { return true; }
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  // The plot's format data: numbers, numbers on marks, guide rings.
  virtual void WriteFormat(CStream_AC& stream) const;
  virtual void ReadFormat(CStream_AC& stream);
  // The format value of tag 64.
  [[nodiscard]] uint8_t OptionBits() const;
  void SetOptionBits(uint8_t bits);

  bool fGuideRings = true;
  bool fNumbers = false;
  bool fNumbersOnMarks = true;
};

// The panel of the preferences: the placement radios follow the numbers box.
class THelicalPrefsView : public TView {
 public:
  THelicalPrefsView() = default;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // Enables and undims the placement radios while numbers are on.
  void FollowNumbersBox(bool redraw);
};

// ---- Results ----------------------------------------------------------------------------------------

class THelicalResults : public TNotebookResults {
 public:
  THelicalResults() = default;  // for reading
  // One new point set and a legend description of the two labels; colours for new wheels.
  THelicalResults(TBlockStreamDocument* owner, const Str255& title, const Str255& positive, const Str255& negative);
  ~THelicalResults() override;
  THelicalResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kHelicalResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // The residues' points; null when the results hold no point set (a damaged document).
  T2DGraphPoints* GetPoints() const;
  THelicalLegendSpec* GetLegendSpec() const { return fLegend.get(); }
  // The colour and fill of marks of one sign (positive true).
  RGBColor& Color(bool positive) { return positive ? fPositiveColor : fNegativeColor; }
  FillPatternRecord& Fill(bool positive) { return positive ? fPositiveFill : fNegativeFill; }

  int32_t fFirst = 0;
  int32_t fLast = 0;
  bool fEdited = false;

 protected:
  THelicalResults(const THelicalResults& other, TBlockStreamDocument* newOwner);

 private:
  std::unique_ptr<THelicalLegendSpec> fLegend;
  RGBColor fNegativeColor{0, 0, 0};
  RGBColor fPositiveColor{0, 0, 0};
  FillPatternRecord fNegativeFill = SolidFill();
  FillPatternRecord fPositiveFill = SolidFill();

  static FillPatternRecord SolidFill();
};

// An older point set that labelled its points.
class TLabeledPointSet : public T2DGraphPoints {
 public:
  TLabeledPointSet() = default;
  explicit TLabeledPointSet(TBlockStreamDocument* owner) : T2DGraphPoints(owner) {}
  // A new set of the same owner holding this set's points; this set is left empty.
  virtual std::unique_ptr<TLabeledPointSet> TakeOver();
};

// ---- Parameters -------------------------------------------------------------------------------------

class THelicalWheelArgs : public TAnalysisArgs {
 public:
  THelicalWheelArgs() = default;
  THelicalWheelArgs(const THelicalWheelArgs& other, TEventHandler* handler);
  THelicalWheelArgs* Clone(TEventHandler* handler) const override { return new THelicalWheelArgs(*this, handler); }
  int32_t GetClassID() const override { return int32_t(kHelicalWheelArgsClassID); }
  // The base, then the labels from the chosen table's header lines (line 1 negative, 2 positive).
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void CreateResults() override;
  void Compute() override;

  // The 256 values by character code from a peptide scoring table (every code 0 first); entry 0
  // the normaliser.
  [[nodiscard]] static std::vector<float> LoadValues(CStream_AC& table);

  int32_t fChunkCount = 0;
  int32_t fChunkSize = kHelicalDefaultChunk;
  int32_t fReserved = 0;
  int32_t fReadPosition = 0;
  int32_t fInputLength = 0;
  Str255 fPositiveLabel = "Hydrophobic";
  Str255 fNegativeLabel = "Hydrophilic";

 private:
  std::vector<float> fValues;
  THelicalResults* fResults = nullptr;
};

// Registers the wheel's parameters, results, settings items, parts and older names.
void RegisterHelicalWheelClasses();
