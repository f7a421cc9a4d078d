// The drawn shapes (rectangles, ovals, rounded rectangles), the group figure and the placeholder a
// figure leaves in its container while it is open in a window of its own.
//
// Basic shapes: an outline pen width (0 draws none), a fill record and one colour for outline and
// fill; rounded rectangles also the corner rounding (height, width; used as stored at any
// magnification). Their stream is the shape figure's (ui/ShapeView.h) followed by their format
// data: the graphic frame again, then the filled flag (uint8), the 8-byte pattern and
//   rectangles, ovals: red, green, blue, pen width (int16 each), 17 bytes;
//   rounded rectangles: pen width, red, green, blue, corner width, corner height, 21 bytes.
//
// Groups: the members are the group's subviews, in group coordinates. Stream: the shape figure's,
// int16 count of members with a view kind, per member its int16 kind and its own stream, the
// reference rectangle (4 x int32) and the saved member bounds (int32 length, -1 for none, then the
// members' WriteBounds records). Resizing maps the members from their geometry at the first
// resize, so repeated resizing never accumulates rounding.
//
// Placeholders: the original's bounds and graphic frame with its name drawn inside. Stream: the
// shape figure's, the format data (graphic frame, int16 font, face as 3 x int32, int16 size, RGB,
// uint8 justification: 80 + 23 bytes), uint8 1 when an original with a kind follows, then its
// int16 kind and its own stream. Read back, the placeholder holds its original until the
// container puts the original in its place: a notebook saved while a figure was open in its own
// window opens with the figure where it stood.
#pragma once

#include <memory>

#include "ui/FormatString.h"
#include "ui/ShapeView.h"

// A rectangle, oval or rounded rectangle.
class TBasicShapeView : public TShapeView {
 public:
  enum class Kind { kRect, kOval, kRoundRect };
  explicit TBasicShapeView(Kind kind) : fKind(kind) {}
  TBasicShapeView(const TBasicShapeView& other, TEventHandler* handler);

  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void DrawSketch(const Rect& r) override;
  void DrawShape() override;

  int16_t GetPenWidth() const { return fPenWidth; }
  void SetPenWidth(int16_t width) { fPenWidth = width; }
  const FillPatternRecord& GetFill() const { return fFill; }
  void SetFill(const FillPatternRecord& fill) { fFill = fill; }
  const RGBColor& GetColor() const { return fColor; }
  void SetColor(const RGBColor& color) { fColor = color; }
  int16_t GetCornerHeight() const { return fCornerHeight; }
  int16_t GetCornerWidth() const { return fCornerWidth; }
  void SetCornerRounding(int16_t height, int16_t width) { fCornerHeight = height, fCornerWidth = width; }

 protected:
  static Str255 DescriptionText(int16_t item);

 private:
  void ShapeWithVerb(GrafVerb verb, const Rect& r);

  Kind fKind;
  int16_t fPenWidth = 1;
  FillPatternRecord fFill;
  RGBColor fColor;
  int16_t fCornerHeight = 32;
  int16_t fCornerWidth = 32;
};

// One basic shape class: its kind, class identifier (also its stream and view signature), view
// kind, own clipboard flavour and the item of its description in string list 10010.
template <TBasicShapeView::Kind K, int32_t ClassID, int16_t ViewKind, OSType Flavor, int16_t DescriptionItem>
class TBasicShape : public TBasicShapeView {
 public:
  TBasicShape() : TBasicShapeView(K) {}
  TBasicShape(const TBasicShape& other, TEventHandler* handler) : TBasicShapeView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TBasicShape(*this, handler); }
  int32_t GetClassID() const override { return ClassID; }
  bool ProvidesFlavor(OSType flavor) override { return flavor == Flavor || TShapeView::ProvidesFlavor(flavor); }
  int16_t GetClipboardKind() override { return ViewKind; }
  Str255 GetDescription() override { return DescriptionText(DescriptionItem); }
};

using TRectView = TBasicShape<TBasicShapeView::Kind::kRect, 0x10000D, 8, 'RECT', 6>;
using TRoundRectView = TBasicShape<TBasicShapeView::Kind::kRoundRect, 0x10000F, 9, 'RREC', 7>;
using TOvalView = TBasicShape<TBasicShapeView::Kind::kOval, 0x10000E, 10, 'OVAL', 8>;

class TGroupView : public TShapeView {
 public:
  TGroupView() = default;
  TGroupView(const VRect& bounds, int32_t magnification) : TShapeView(bounds, magnification) {}
  TGroupView(const TGroupView& other, TEventHandler* handler);
  ~TGroupView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TGroupView(*this, handler); }

  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  int32_t GetClassID() const override { return 0x100010; }
  bool ProvidesFlavor(OSType flavor) override { return flavor == 'GROU' || TShapeView::ProvidesFlavor(flavor); }
  int16_t GetClipboardKind() override { return 11; }
  Str255 GetDescription() override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  // Frames the group from attribute 17, which is then taken out of the caller's value; what else
  // the value holds goes to every member.
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  bool DispatchClicksToSubviews() override { return false; }
  void SetMagnification(int32_t code, bool redraw) override;
  void DrawSketch(const Rect& r) override;
  bool IsGroup() const override { return true; }
  void SetBounds(const VRect& bounds, bool redraw) override;
  void SetDocument(TDocument* document) override;

  virtual void SaveMemberBounds();
  virtual void RestoreMemberBounds(bool redraw);
  // Whether the saved block holds the bounds of every member as they write them.
  bool SavedBoundsFitMembers();
  const VRect& GetReferenceRect() const { return fReference; }
  bool HasSavedMemberBounds() const { return fSaved != nullptr; }
  // The members (the group's subviews), in order.
  std::vector<TChildView*> GetMembers() const;
  // A write that leaves figures out holds the group while it holds one of its members, and writes
  // it with those members only. Left with one member of several, the group is written as that
  // member in its place: an ordinary figure where it stands on the page, with the group's
  // identifier (references to the group find it), text flow and standoff.
  bool IsLeftOutBy(const FiguresLeftOut& leftOut) override;
  void WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) override;
  void WriteStoredLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) override;
  // The member such a write keeps alone of the group's several, or null.
  TChildView* LoneMemberLeftBy(const FiguresLeftOut& leftOut);

 private:
  VRect fReference;
  Handle fSaved = nullptr;
};

class TSubstituteView : public TShapeView {
 public:
  TSubstituteView();
  TSubstituteView(const TSubstituteView& other, TEventHandler* handler);
  ~TSubstituteView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TSubstituteView(*this, handler); }

  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  int16_t GetClipboardKind() override { return 13; }
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void SetOriginal(TChildView* figure) override;
  TChildView* GetOriginal() override { return fOriginal != nullptr ? fOriginal : this; }
  // The original is stored with the placeholder: whether it keeps data in one of the streams.
  bool KeepsDataInStreams(const std::set<uint16_t>& streams) override {
    return fOriginal != nullptr && fOriginal->KeepsDataInStreams(streams);
  }
  // The placeholder goes by its original, which it writes as the write leaves it.
  bool IsLeftOutBy(const FiguresLeftOut& leftOut) override {
    return fOriginal != nullptr ? fOriginal->IsLeftOutBy(leftOut) : TShapeView::IsLeftOutBy(leftOut);
  }
  void WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) override;
  void DrawShape() override;
  // The original read with this placeholder, given the placeholder's place (bounds and
  // magnification) for the container to put in the placeholder's stead; null when none was read
  // or it was taken.
  std::unique_ptr<TChildView> TakeStoredOriginal();

 private:
  TChildView* fOriginal = nullptr;  // not owned, but for one read and not yet taken
  std::unique_ptr<TChildView> fStoredOriginal;
  int16_t fFont = 1;
  TextFaceRecord fFace{127, 2, 0xFFFFFFFF};
  int16_t fSize = 9;
  RGBColor fColor;
  uint8_t fJustification = 1;
};

// Registers the shapes, pictures, groups and placeholders with the class registry.
void RegisterShapeClasses();
// A tool's prototype: the figure of the view kind with no document (its resource frame gives the
// default size); none made is the out-of-memory error.
TChildView* MakeToolPrototype(int32_t kind);
