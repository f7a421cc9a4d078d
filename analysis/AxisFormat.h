// Axis formats: everything about one axis of a graph result. Its full range (the extent of the
// data) and shown range, the spacing and look of its ticks and grid lines, its title, optional
// text labels at chosen positions and a reference value some plots draw as a line. An axis format
// is a settings item, edited in a panel of the result-formatting window and stored with its
// result; the axis, grid and plot parts convert between axis values and pixels through it and walk
// its ticks with the tick iterators below.
//
// TAxisFormat is a plain numeric axis; TResidueAxisFormat an axis over residue positions (values
// are 0-based indices, shown and typed as the sequence's own numbers through its numbering);
// TResidueYAxisFormat the same along a vertical axis whose full range runs from the last residue
// down to the first. The old names TAxis, TResidueAxis and TResidueYAxis load as these.
//
// Stored form (big-endian), after the settings-item part (whose own fields are the axis id, int32):
// title (pstring); float full maximum, full minimum; bytes show axis, show title, major grid,
// major labels, major ticks, minor grid, minor labels, minor ticks; the label data as an object
// record (or the empty record); float major step; int16 major tick length, minor tick count,
// minor tick length; float reference value, shown maximum, shown minimum; residue axes then their
// numbering (three int32). Automatic ticks and the pixel factors are not stored: a format read
// back keeps its stored step and count.
//
// Tick iterators walk the shown range from its low end in minor steps. A walk always ends: it
// stops when a step no longer moves the value (a step below the float resolution of the values,
// as on an axis zoomed far into positions above 2^24), when the step is not a positive finite
// number, and after kMaxAxisTicks ticks (more than any axis has pixels), so that a step and count
// read from a damaged document cannot make drawing an axis last for ever.
#pragma once

#include <cstdint>
#include <memory>

#include "analysis/SequenceInputStream.h"
#include "platform/core/Types.h"
#include "ui/ControlPanelItem.h"
#include "ui/NumericFormat.h"

class TBlockStreamDocument;
class TLabelData;
class CAxisTickIterator;

enum : ClassID_AC {
  kAxisFormatClassID = 0x30001,
  kResidueAxisFormatClassID = 0x30002,
  kResidueYAxisFormatClassID = 0x30003,
};

// Axis ids and their panels.
enum : OSType {
  kHorizontalAxisID = 'H Ax',
  kVerticalAxisID = 'V Ax',
  kHistogramYAxisID = 'VHAx',
  kHistogramXAxisID = 'HHAx',
  kPositionAxisID = 'PRAx',
  kResidueAxisID = 'FRAx',
  kResidueYAxisID = 'VRAx',
};

// The string list of axis titles every analysis names, and the one of the default title.
constexpr ResID kAxisTitlesList = 23800;
constexpr ResID kDefaultAxisTitleList = 20500;
constexpr ChangeID_AC kAxisFormatChanged = 1201;
// The message of a range whose ends are in the wrong order.
constexpr const char* kRangeOrderMessage = "The left and right positions you have specified are incorrectly ordered.";

// The major step of automatic ticks over a range: a quarter of it brought down to 1, 2.5 or 5
// times a power of ten (0 to 100 gives 25, 0 to 1 gives 0.25); 2 for an empty range.
float AutomaticMajorStep(float minimum, float maximum);
// Widens the range to whole steps of its automatic major ticks, which start at its minimum, so
// that every tick falls on a round value; the step is taken again over the widened range until
// it holds (0.35 to 1.32 gives 0.25 to 1.5, not 0.3 to 1.4, whose step is 0.25).
void WidenToWholeMajorSteps(float& minimum, float& maximum);

class TAxisFormat : public TControlPanelItem {
 public:
  TAxisFormat();  // the empty object of the class registry: every field 0, axis id four blanks
  TAxisFormat(OSType axisID, float minimum, float maximum, ResID labelList, int16_t labelIndex);
  TAxisFormat(const TAxisFormat& other, TEventHandler* handler = nullptr);
  ~TAxisFormat() override;

  TAxisFormat* Clone(TEventHandler* handler) const override;
  virtual TAxisFormat* CopyFormat() const { return Clone(nullptr); }
  int16_t GetPanelResourceID() const override;
  void WriteFields(CStream_AC& stream) const override;
  void ReadFields(CStream_AC& stream) override;
  void ConvertLegacyFields() override;
  int32_t GetClassID() const override { return int32_t(kAxisFormatClassID); }
  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void AddMemorySize(int32_t& size, bool includeSelf) const;

  // A new iterator over the ticks (the caller owns it): labels when the format has label data,
  // else linear ticks; residue axes walk residue ticks.
  virtual std::unique_ptr<CAxisTickIterator> NewTickIterator(const NumericFormat& format) const;
  // Whether the shown range covers the full range.
  virtual bool IsRangeValid() const;

  // ---- Pixels ----
  // Pixels along the rectangle (width when horizontal, else height); sets the two factors.
  int32_t SetPixelSpan(const Rect& rect, bool horizontal);
  int16_t PositionToPixel(float value) const;
  // The pixel of the value, not truncated: where a curve's point lies between pixels.
  double PositionToExactPixel(float value) const;
  float PixelToPosition(int32_t pixel) const;
  float ClampToFullRange(float value) const;

  // ---- Range and ticks ----
  void SetRange(float minimum, float maximum);
  void GetRange(float& minimum, float& maximum) const {
    minimum = fShownMin;
    maximum = fShownMax;
  }
  void GetFullRange(float& minimum, float& maximum) const {
    minimum = fFullMin;
    maximum = fFullMax;
  }
  void SetFullRange(float minimum, float maximum) {
    fFullMin = minimum;
    fFullMax = maximum;
  }
  void ResetRange();
  // The automatic major step for the shown range, and the minor count 2.
  void RecomputeTicks();
  void SetReferenceValue(float value) { fReference = value; }
  float GetReferenceValue() const { return fReference; }
  // Adds a text label at the position (the label data made in the document on first use).
  void AddLabel(TBlockStreamDocument* owner, float position, const Str255& text);
  TLabelData* GetLabelData() const { return fLabels.get(); }

  // ---- Fields ----
  OSType GetAxisID() const { return fAxisID; }
  const Str255& GetTitle() const { return fTitle; }
  void SetTitle(const Str255& title) { fTitle = title.substr(0, kMaxPString); }
  float GetMajorStep() const { return fMajorStep; }
  int16_t GetMinorCount() const { return fMinorCount; }
  void SetTicks(float majorStep, int16_t minorCount) {
    fMajorStep = majorStep;
    fMinorCount = minorCount;
  }
  bool GetAutomaticTicks() const { return fAutomatic; }
  void SetAutomaticTicks(bool on) { fAutomatic = on; }
  // Whether the ticks are spaced as automatic ticks space them: the flag is on, or the step and
  // count are the automatic ones for the shown range. A format read back from a document has the
  // flag off (it is not stored), yet its automatic ticks must start where they started before.
  bool HasAutomaticTickSpacing() const;
  float GetPixelsPerUnit() const { return fPixelsPerUnit; }
  float GetUnitsPerPixel() const { return fUnitsPerPixel; }

  bool fShowAxis = false;
  bool fShowTitle = false;
  bool fMajorGrid = false;
  bool fMinorGrid = false;
  bool fMajorLabels = false;
  bool fMinorLabels = false;
  bool fMajorTicks = false;
  bool fMinorTicks = false;
  int16_t fMajorTickLength = 0;
  int16_t fMinorTickLength = 0;

 protected:
  // The residue axes' numbering fields and their position fields in the panel.
  virtual void UpdateRangeFields(TView* panel);
  virtual void ReadRangeFields(TView* panel);
  virtual void UpdateStepFields(TView* panel);
  virtual void ReadStepFields(TView* panel);
  // The two range fields' values as the panel holds them (in axis values).
  virtual void GetRangeFieldValues(TView* panel, double& minimum, double& maximum) const;
  virtual bool RangeFieldsInOrder(double minimum, double maximum) const { return maximum >= minimum; }
  void UpdateCommonFields(TView* panel);
  void ReadCommonFields(TView* panel);

  float fPixelsPerUnit = 0;
  float fUnitsPerPixel = 0;
  Str255 fTitle;
  std::unique_ptr<TLabelData> fLabels;
  float fFullMin = 0;
  float fFullMax = 0;
  float fShownMin = 0;
  float fShownMax = 0;
  float fReference = 0;
  float fMajorStep = 0;
  int16_t fMinorCount = 0;
  bool fAutomatic = false;
  OSType fAxisID = 0x20202020;
};

class TResidueAxisFormat : public TAxisFormat {
 public:
  TResidueAxisFormat();
  // Axis id 'FRAx' with fullRange set, else 'PRAx'; range 0 .. length - 1.
  TResidueAxisFormat(const ResidueNumbering& numbering, int32_t length, bool fullRange);
  TResidueAxisFormat(const TResidueAxisFormat& other, TEventHandler* handler = nullptr);
  TResidueAxisFormat* Clone(TEventHandler* handler) const override;
  int32_t GetClassID() const override { return int32_t(kResidueAxisFormatClassID); }
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  std::unique_ptr<CAxisTickIterator> NewTickIterator(const NumericFormat& format) const override;
  const ResidueNumbering& GetNumbering() const { return fNumbering; }
  void SetNumbering(const ResidueNumbering& numbering) { fNumbering = numbering; }

 protected:
  TResidueAxisFormat(OSType axisID, float minimum, float maximum, const ResidueNumbering& numbering);
  void UpdateRangeFields(TView* panel) override;
  void ReadRangeFields(TView* panel) override;
  void UpdateStepFields(TView* panel) override;
  void ReadStepFields(TView* panel) override;
  void GetRangeFieldValues(TView* panel, double& minimum, double& maximum) const override;
  // Whether the lower position field holds the shown minimum ('minV' of a residue axis).
  virtual bool LowerFieldIsMinimum() const { return true; }

  ResidueNumbering fNumbering;
};

class TResidueYAxisFormat : public TResidueAxisFormat {
 public:
  TResidueYAxisFormat() = default;
  // Axis id 'VRAx', full range length - 1 down to 0.
  TResidueYAxisFormat(const ResidueNumbering& numbering, int32_t length);
  TResidueYAxisFormat(const TResidueYAxisFormat& other, TEventHandler* handler = nullptr)
      : TResidueAxisFormat(other, handler) {}
  TResidueYAxisFormat* Clone(TEventHandler* handler) const override;
  int32_t GetClassID() const override { return int32_t(kResidueYAxisFormatClassID); }
  bool IsRangeValid() const override;

 protected:
  void UpdateStepFields(TView* panel) override;
  bool RangeFieldsInOrder(double minimum, double maximum) const override { return minimum < maximum; }
  bool LowerFieldIsMinimum() const override { return false; }
};

// Old names, made as the modern classes (their copies are of the modern class).
class TAxis : public TAxisFormat {
 public:
  TAxisFormat* CopyFormat() const override { return new TAxis(*this); }
};
class TResidueAxis : public TResidueAxisFormat {
 public:
  TAxisFormat* CopyFormat() const override { return new TResidueAxis(*this); }
};
class TResidueYAxis : public TResidueYAxisFormat {
 public:
  TAxisFormat* CopyFormat() const override { return new TResidueYAxis(*this); }
};

// The next stored object when it is an axis format, else null (another object is deleted).
TAxisFormat* ReadAxisFormatObject(CStream_AC& stream);

// ---- Ticks ----------------------------------------------------------------------------------------

struct AxisTick {
  bool major = false;
  Str255 label;
  float value = 0;
};
void InitAxisTick(AxisTick& tick);

constexpr int32_t kMaxAxisTicks = 65536;

class CAxisTickIterator {
 public:
  virtual ~CAxisTickIterator();
  virtual bool HasMore() = 0;
  virtual void Next() = 0;
  virtual void Reset() = 0;
  // The current tick, without moving.
  virtual void GetTick(AxisTick& tick) = 0;
  virtual void GetTickAndNext(AxisTick& tick) {
    GetTick(tick);
    Next();
  }
};

// Numeric ticks from the low end of the shown range, in minor steps; with automatic tick spacing
// and a major step above 1 the first tick is aligned on a multiple of the step.
class CLinearTickIterator : public CAxisTickIterator {
 public:
  CLinearTickIterator(const TAxisFormat& format, const NumericFormat& numeric, bool align = true);
  bool HasMore() override;
  void Next() override;
  void Reset() override;
  void GetTick(AxisTick& tick) override;
  float GetValue() const { return fValue; }

 protected:
  virtual bool CounterWraps(int16_t counter) const { return counter == fFormat.GetMinorCount(); }

  const TAxisFormat& fFormat;
  NumericFormat fNumeric;
  float fValue = 0;
  float fEnd = 0;
  float fMinorStep = 0;
  int16_t fCounter = 0;
  int32_t fTicks = 0;
  // The walk is over: a step left the value where it was (or the step is unusable).
  bool fStalled = false;
};

// Residue ticks: labels are the residue numbers of the indices; never aligned.
class CResidueTickIterator : public CLinearTickIterator {
 public:
  CResidueTickIterator(const TResidueAxisFormat& format, const NumericFormat& numeric);
  void GetTick(AxisTick& tick) override;

 protected:
  bool CounterWraps(int16_t counter) const override { return counter >= fFormat.GetMinorCount(); }

 private:
  const ResidueNumbering& fNumbering;
};

// The text labels of an axis, each a major tick.
class CLabelTickIterator : public CAxisTickIterator {
 public:
  explicit CLabelTickIterator(TLabelData& labels) : fLabels(labels) {}
  bool HasMore() override;
  void Next() override;
  void Reset() override { fIndex = 0; }
  void GetTick(AxisTick& tick) override;
  void GetTickAndNext(AxisTick& tick) override;

 private:
  TLabelData& fLabels;
  int64_t fIndex = 0;
};

// Registers the axis and title classes: TAxisFormat, TResidueAxisFormat, TResidueYAxisFormat
// with their ids, the old axis names by name only, TTitleFormat with its id, and TResidueText,
// TResidueCluster, TGraphTitle and TSimpleTitle by name.
void RegisterAxisAndTitleClasses();
