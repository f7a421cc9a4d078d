// The analysis figure: the base of every results view, a data figure (ui/PictView.h) that shows a
// recalculation badge in its top-right corner while automatic recalculation is on, and whose
// Info pane tells the analysis's description, its input sequences and its tables.
//
// The badge is the 'PICT' resource 10111 + the input status, drawn at its natural size by one
// adorner shared by every analysis figure ('rcad'); a missing picture draws nothing.
#pragma once

#include "ui/PictView.h"

constexpr ResID kAnalysisInfoView = 1023;
constexpr ResID kFirstBadgePicture = 10111;
constexpr ResID kDefaultBadgePicture = 10112;

class TAnalysisView : public TDataView {
 public:
  TAnalysisView() = default;
  TAnalysisView(const TAnalysisView& other, TEventHandler* handler)
      : TDataView(other, handler), fBadgePicture(other.fBadgePicture), fBadgeState(other.fBadgeState) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TAnalysisView(*this, handler); }

  int32_t GetClassID() const override { return 0x100002; }
  void MakeInfo() override;
  void UpdateRecalcBadge() override;
  int16_t GetRecalcState() override { return fBadgeState; }

  // Texts of the Info pane (the results views answer them); the caller passes them empty.
  virtual void GetDescriptionText(Str255& text) { (void)text; }
  virtual void GetTableText(Str255& text) { (void)text; }
  virtual void GetSequenceText(Str255& text) { (void)text; }

  ResID GetBadgePictureID() const { return fBadgePicture; }
  // The badge's rectangle (QuickDraw coordinates of the figure's focus); false without a picture.
  bool GetBadgeRect(Rect& rect) const;

 private:
  ResID fBadgePicture = kDefaultBadgePicture;
  uint8_t fBadgeState = 0;
};

class TAutoRecalcAdorner : public TAdorner {
 public:
  TAutoRecalcAdorner() : TAdorner('rcad') {}
  OSType GetStreamSignature() const { return 'RCAD'; }
  void Draw(TView* view, const VRect& area) override;
  void Hilite(TView* view, const VRect& area, HLState fromHL, HLState toHL) override;
  void InvalidateView(TView* view);
};
TAutoRecalcAdorner* GetAutoRecalcAdorner();

class TAnalysisInfo : public TDataInfo {
 public:
  explicit TAnalysisInfo(TChildView* figure = nullptr, const Str255& name = {}) : TDataInfo(figure, name) {}
  TGeneralInfo* Clone() const override { return new TAnalysisInfo(*this); }
  TInfoView* MakeInfoView() override;
};

// 'desc', 'sequ' (label 'slab') and 'tabl' (label 'tlab') besides the general fields.
class TAnalysisInfoView : public TInfoView {
 public:
  TAnalysisInfoView() = default;
  void ShowAll(bool redraw) override;
};

void RegisterAnalysisViewClasses();
