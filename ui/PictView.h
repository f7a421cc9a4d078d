// Picture and data figures: shape figures whose content is a picture (platform/gfx/Pictures.h).
//
// TPictView holds a pasted or imported picture. TDataView is the base of figures that compute
// what they show (results views, the feature map, table and sequence figures): while it sits in a
// container and is not being edited, it is drawn from a cached picture of itself; only the parts
// of the cache that were invalidated are drawn again into it, and the cache is dropped when the
// figure's look changes. A data figure that can be frozen gives up its computed data and keeps
// its picture for good.
//
// Streams: the shape figure's (ui/ShapeView.h), then the picture as a block (int32 size, -1 for
// none, then the bytes). A data figure stores its cache only while it draws from it.
//
// A figure draws its picture through a drawable picture that owns the bytes it draws; a copy of
// a figure shares its original's drawable picture by reference count, so neither outlives what
// the other draws.
#pragma once

#include <memory>

#include "app/InfoView.h"
#include "ui/ShapeView.h"

constexpr ResID kDataInfoView = 1022;
constexpr ResID kFrozenStateTexts = 1007;  // 2 not frozen, 3 frozen
constexpr ResID kFreezeAlert = 1001;
constexpr ResID kFreezeAlertTexts = 10007;  // item 25: the freeze question

// The bytes of a picture, kept for drawing for as long as any figure holds them.
class CDrawablePicture {
 public:
  // Copies the picture's bytes.
  explicit CDrawablePicture(Handle picture);
  ~CDrawablePicture();
  CDrawablePicture(const CDrawablePicture&) = delete;
  CDrawablePicture& operator=(const CDrawablePicture&) = delete;
  // Replays the picture into the rectangle of the current port.
  void Draw(const Rect& rect) const;
  Rect GetFrame() const;

 private:
  Handle fBytes;
};
using DrawablePicture = std::shared_ptr<const CDrawablePicture>;

class TAbstractPictView : public TShapeView {
 public:
  TAbstractPictView() = default;
  TAbstractPictView(const VRect& bounds, int32_t magnification) : TShapeView(bounds, magnification) {}
  TAbstractPictView(const TAbstractPictView& other, TEventHandler* handler) : TShapeView(other, handler) {}

  bool ProvidesFlavor(OSType flavor) override {
    return flavor == 'PICV' || flavor == 'SHAP' || flavor == 'CHIL' || flavor == kPictureFlavor ||
           TDocumentView::ProvidesFlavor(flavor);
  }
  void DrawShape() override;

  // The picture drawn into the display rectangle (nothing without one).
  virtual void DrawPicture();
  virtual Handle GetPictureHandle() const = 0;
  // Takes the handle (owned).
  virtual void SetPicture(Handle picture) = 0;
  virtual DrawablePicture GetQDPict() const = 0;
  virtual void SetQDPict(DrawablePicture picture) = 0;
};

class TPictView : public TAbstractPictView {
 public:
  TPictView() = default;
  TPictView(const VRect& bounds, int32_t magnification) : TAbstractPictView(bounds, magnification) {}
  TPictView(const TPictView& other, TEventHandler* handler);
  ~TPictView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TPictView(*this, handler); }

  int32_t GetClassID() const override { return 0x100011; }
  int16_t GetClipboardKind() override { return 12; }
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  Str255 GetDescription() override;

  Handle GetPictureHandle() const override { return fPicture; }
  void SetPicture(Handle picture) override;
  DrawablePicture GetQDPict() const override { return fDrawable; }
  void SetQDPict(DrawablePicture picture) override { fDrawable = std::move(picture); }

 private:
  Handle fPicture = nullptr;
  DrawablePicture fDrawable;
};

class TDataView : public TAbstractPictView {
 public:
  TDataView() = default;
  TDataView(const TDataView& other, TEventHandler* handler);
  ~TDataView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TDataView(*this, handler); }

  int32_t GetClassID() const override { return 0x100007; }
  void MakeInfo() override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void SetBounds(const VRect& bounds, bool redraw) override;
  void SetActive(bool active) override;
  void RestoreFromPlaceholder() override;
  PicHandle MakePictureOfArea(const VRect& area) override;
  // The frame only: the contents come from the subclass or from the cache.
  void DrawShape() override;
  // Drawing goes through the cache while the figure draws from it. Drawn into a picture that is
  // being recorded (a printed page, a PDF, a picture for the clipboard), a figure that is not
  // frozen draws itself as it is, so that its shapes and text go there as drawing, never as the
  // pixels that partial updates of the cache are made of.
  void DrawContents(const VRect& area) override;

  Handle GetPictureHandle() const override { return fCache; }
  void SetPicture(Handle picture) override;
  DrawablePicture GetQDPict() const override { return fDrawable; }
  void SetQDPict(DrawablePicture picture) override { fDrawable = std::move(picture); }

  virtual bool CanFreeze() { return false; }
  virtual void Freeze() {}
  virtual bool IsFrozen() { return false; }
  virtual bool DrawsFromCache();
  virtual void DrawCached(const VRect& area);

  void DiscardCachedPicture();
  void DiscardCachedPictureAndRedraw(bool redraw);
  void MakeWholeCachedPicture();
  // Adds the region (view coordinates at 100 %) to the out-of-date part of the cache.
  void InvalidateCache(RgnHandle region, bool redraw);
  // Draws the region of the figure again into its cache. Nothing is drawn, and the region stays
  // out of date, when the figure cannot be focused.
  void RenderIntoCache(RgnHandle region);
  // The out-of-date part of the cache, or null when the cache is wholly valid.
  RgnHandle GetInvalidRegion() const { return fInvalid; }

 private:
  void DropCacheUnlessFrozen();

  Handle fCache = nullptr;
  RgnHandle fInvalid = nullptr;
  DrawablePicture fDrawable;
  bool fRendering = false;  // the figure draws itself live (into its own picture)
};

class TDataInfo : public TChildInfo {
 public:
  explicit TDataInfo(TChildView* figure = nullptr, const Str255& name = {}) : TChildInfo(figure, name) {}
  TGeneralInfo* Clone() const override { return new TDataInfo(*this); }
  TInfoView* MakeInfoView() override;
};

// The Info pane of a data figure: 'stat' tells whether it is frozen, 'disc' freezes it.
class TDataInfoView : public TInfoView {
 public:
  TDataInfoView() = default;
  void ShowAll(bool redraw) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  TDataView* GetDataFigure() const;
};

void RegisterDataViewClasses();
