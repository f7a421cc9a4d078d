/*
 * Stores, reads, formats and draws rectangles, ovals, rounded rectangles, groups and the
 * placeholders that stand for an opened figure. Stream methods run the base class's part first and
 * then add their own fields, so each reader must take its fields in the order the matching writer
 * puts them. A group passes formats, magnification and sketching on to its members, and keeps
 * fSaved and fReference as a pair: the members' bounds and the group size those bounds belong to.
 * Figures nested in a group or placeholder are made from a stored kind number and then read
 * themselves. Writes that leave figures out take a parallel path, which must still produce streams
 * the ordinary readers accept.
 */
#include "ui/Shapes.h"

#include <algorithm>

#include "app/VersionStamp.h"
#include "app/StorageErrors.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/DrawingUtilities.h"
#include "ui/PictView.h"
#include "ui/ViewKinds.h"

namespace {

Str255 Description(int16_t item) { return GetIndString(kFigureDescriptions, item); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Rectangles, ovals and rounded rectangles

TBasicShapeView::TBasicShapeView(const TBasicShapeView& other, TEventHandler* handler)
    : TShapeView(other, handler),
      fKind(other.fKind),
      fPenWidth(other.fPenWidth),
      fFill(other.fFill),
      fColor(other.fColor),
      fCornerHeight(other.fCornerHeight),
      fCornerWidth(other.fCornerWidth) {}

Str255 TBasicShapeView::DescriptionText(int16_t item) { return Description(item); }

void TBasicShapeView::ReadFrom(CStream_AC& stream) {
  TShapeView::ReadFrom(stream);
  ReadFormatData(stream, 0, false);
}

void TBasicShapeView::WriteTo(CStream_AC& stream) {
  TShapeView::WriteTo(stream);
  WriteFormatData(stream, 0);
}

// The place of the pen width depends on fKind: before the colour for rounded rectangles, after it
// for the others. ReadFormatData branches in the same way, so a change to one must be made in
// both, or every later field in the stream shifts.
void TBasicShapeView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TShapeView::WriteFormatData(stream, part);
  stream.WriteByte(fFill.filled);
  stream.WriteBytes(fFill.pattern.pat, 8);
  if (fKind == Kind::kRoundRect) stream.WriteShort(fPenWidth);
  stream.WriteRGBColor(fColor);
  if (fKind == Kind::kRoundRect) {
    stream.WriteShort(fCornerWidth);
    stream.WriteShort(fCornerHeight);
  } else {
    stream.WriteShort(fPenWidth);
  }
}

void TBasicShapeView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  // The base is told not to redraw, since the fields below still hold their old values; the one
  // redraw comes after the last of them is read.
  TShapeView::ReadFormatData(stream, part, false);
  // Any nonzero byte becomes 1, so after a read the flag is exactly 0 or 1.
  fFill.filled = stream.ReadByte() != 0 ? 1 : 0;
  stream.ReadBytes(fFill.pattern.pat, 8);
  if (fKind == Kind::kRoundRect) fPenWidth = stream.ReadShort();
  fColor = stream.ReadRGBColor();
  if (fKind == Kind::kRoundRect) {
    fCornerWidth = stream.ReadShort();
    fCornerHeight = stream.ReadShort();
  } else {
    fPenWidth = stream.ReadShort();
  }
  if (redraw) ForceRedraw();
}

void TBasicShapeView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TShapeView::GetSelectionFormat(format, part);
  SetFormatFillPattern(fFill, format, true);
  SetFormatRGB(format, kFormatPenColor, fColor);
  SetFormatShort(format, kFormatPenWidth, fPenWidth);
  // The format value holds height before width, while the stream holds width before height.
  if (fKind == Kind::kRoundRect) SetFormatTwoShorts(format, kFormatCornerRounding, fCornerHeight, fCornerWidth);
}

// Changes only the attributes the format holds. Each getter fills a local, which reaches its field
// only when the getter succeeds and hasValue is set, so an absent attribute leaves the field as it
// was. The base is called before the null test and so gets a null format as well.
void TBasicShapeView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TShapeView::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  bool hasValue = false;
  FillPatternRecord fill;
  if (GetFormatFillPattern(fill, *format, hasValue) && hasValue) fFill = fill;
  RGBColor color = fColor;
  if (GetFormatPenColor(color, *format, hasValue) && hasValue) fColor = color;
  int16_t width = fPenWidth;
  if (GetFormatShort(*format, kFormatPenWidth, width, hasValue) && hasValue) fPenWidth = width;
  if (fKind == Kind::kRoundRect) {
    int16_t height = fCornerHeight, cornerWidth = fCornerWidth;
    if (GetFormatTwoShorts(*format, kFormatCornerRounding, height, cornerWidth, hasValue) && hasValue)
      SetCornerRounding(height, cornerWidth);
  }
  if (redraw) ForceRedraw();
}

void TBasicShapeView::ShapeWithVerb(GrafVerb verb, const Rect& r) {
  switch (fKind) {
    case Kind::kRect:
      DrawShapeWithVerb(verb, PicShape::kRect, &r, 0, 0, nullptr);
      break;
    case Kind::kOval:
      DrawShapeWithVerb(verb, PicShape::kOval, &r, 0, 0, nullptr);
      break;
    case Kind::kRoundRect:
      // Width goes first here, the reverse of SetCornerRounding; both are int16_t, so the compiler
      // would not catch a swap.
      DrawShapeWithVerb(verb, PicShape::kRoundRect, &r, fCornerWidth, fCornerHeight, nullptr);
      break;
  }
}

// Frames the shape in gray with whatever pen size is current; the fill, the colour and fPenWidth
// play no part in a sketch.
void TBasicShapeView::DrawSketch(const Rect& r) {
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  ShapeWithVerb(kQDGrafVerbFrame, r);
}

// Paints the fill first and the outline second, so the outline lies over the edge of the fill. The
// pen and foreground colour are saved after the base has drawn and put back at the end.
void TBasicShapeView::DrawShape() {
  TShapeView::DrawShape();
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  const Rect r = GetQDDisplayRect();
  if (fFill.filled != 0) {
    PenNormal();
    RGBForeColor(&fColor);
    PenPat(&fFill.pattern);
    ShapeWithVerb(kQDGrafVerbPaint, r);
  }
  if (fPenWidth != 0) {
    // Resets the pen again, because the fill above may have left its pattern in it and the outline
    // would then be drawn in that pattern.
    PenNormal();
    RGBForeColor(&fColor);
    int16_t w = fPenWidth;
    ScaleShortValue(fMagnification, true, w);
    // A thin pen may scale down to 0 at a reduced magnification; it is held at 1 so the outline
    // stays visible. A stored width of 0 never gets here and still means no outline.
    w = std::max<int16_t>(w, 1);
    PenSize(w, w);
    ShapeWithVerb(kQDGrafVerbFrame, r);
  }
  SetPenState(&pen);
  RGBForeColor(&fore);
}

// ---------------------------------------------------------------------------------------------
// Groups

TGroupView::TGroupView(const TGroupView& other, TEventHandler* handler)
    : TShapeView(other, handler), fReference(other.fReference) {
  // Each group disposes of its own block in its destructor, so a copy needs a duplicate; sharing
  // the handle would dispose of it twice.
  if (other.fSaved != nullptr) {
    fSaved = HandToHand(other.fSaved);
    if (fSaved == nullptr) ThrowCException(memFullErr);
  }
}

TGroupView::~TGroupView() { DisposeHandle(fSaved); }

Str255 TGroupView::GetDescription() { return Description(9); }

bool TGroupView::IsLeftOutBy(const FiguresLeftOut& leftOut) {
  const std::vector<TChildView*> members = GetMembers();
  // all_of is true for an empty list, which would leave out every group without members, so the
  // base class's rule decides for those.
  if (members.empty()) return TShapeView::IsLeftOutBy(leftOut);
  return std::all_of(members.begin(), members.end(), [&](TChildView* member) { return member->IsLeftOutBy(leftOut); });
}

// Writes the same layout as WriteTo, with only the kept members. The saved bounds then go out in
// one of three ways: whole when nothing changed, as none when they cannot be matched to the
// members, or cut down to the records of the members kept.
void TGroupView::WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
  const std::vector<TChildView*> members = GetMembers();
  const std::vector<TChildView*> kept = FiguresKept(members, leftOut);
  TShapeView::WriteTo(stream);
  WriteStoredFigures(stream, members, leftOut);
  stream.WriteVRect(fReference);
  // The saved bounds keep the records of the members written, in order. A member written as
  // another figure (a group left with one member) has another record: the block is then written
  // as none, as is one that does not fit the members (taken as none when read), so that no block
  // is taken for other members by chance.
  const bool asTheyAre = std::none_of(kept.begin(), kept.end(), [&](TChildView* member) {
    auto* group = dynamic_cast<TGroupView*>(member);
    return group != nullptr && group->LoneMemberLeftBy(leftOut) != nullptr;
  });
  if (kept.size() == members.size() && asTheyAre) {
    stream.WriteHandle(fSaved);
    return;
  }
  if (!asTheyAre || !SavedBoundsFitMembers()) {
    stream.WriteHandle(nullptr);
    return;
  }
  // Walks the block record by record. A member's record length is found by writing its present
  // bounds, and the offset moves on for dropped members too. With three records of, say, 16 bytes
  // and the middle one dropped, bytes 0 to 15 and 32 to 47 are taken and the length written is 32.
  const std::string saved = HandleToString(fSaved);
  std::string written;
  size_t at = 0;
  for (TChildView* member : members) {
    CMemoryStream_AC record;
    member->WriteBounds(record);
    const size_t length = record.Bytes().size();
    if (std::find(kept.begin(), kept.end(), member) != kept.end()) written += saved.substr(at, length);
    at += length;
  }
  // This is the form in which a handle is stored, length and then bytes, so ReadFrom can take it
  // with ReadHandle.
  stream.WriteLong(int32_t(written.size()));
  if (!written.empty()) stream.WriteBytes(written.data(), int64_t(written.size()));
}

TChildView* TGroupView::LoneMemberLeftBy(const FiguresLeftOut& leftOut) {
  const std::vector<TChildView*> members = GetMembers();
  // A group that had a single member to begin with stays a group; only one cut down from two or
  // more is replaced by its member.
  if (!leftOut || members.size() < 2) return nullptr;
  const std::vector<TChildView*> kept = FiguresKept(members, leftOut);
  return kept.size() == 1 ? kept.front() : nullptr;
}

void TGroupView::WriteStoredLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
  TChildView* member = LoneMemberLeftBy(leftOut);
  if (member == nullptr) {
    TShapeView::WriteStoredLeavingOut(stream, leftOut);
    return;
  }
  // The lone member takes the group's place for the write, and is put back as it was after.
  TChildView& lone = *member;
  // Checked before the member is touched: a figure of kind 0 cannot be stored.
  if (lone.GetClipboardKind() == 0) FailFigureNotStored();
  // Members lie in group coordinates, so adding the group's top left corner gives the place on the
  // page. In a group at top 100, left 50, a member at top 10, left 20 is written at 110, 70.
  const VPoint origin{GetBounds().top, GetBounds().left};
  const int32_t id = lone.GetID();
  const uint8_t flow = lone.GetTextFlow();
  const VPoint standoff = lone.GetStandoff();
  lone.MoveBy(origin, false);
  // Undoes the move and the borrowed values when the scope ends, also when the write throws, so
  // the live group is not left altered. The old values must be read before the setters below run.
  ScopeGuard back([&] {
    lone.MoveBy(VPoint{-origin.v, -origin.h}, false);
    lone.SetID(id);
    lone.SetTextFlow(flow);
    lone.SetStandoff(standoff);
  });
  lone.SetID(GetID());
  lone.SetTextFlow(GetTextFlow());
  lone.SetStandoff(GetStandoff());
  // If the member is itself a group left with one member, the same exchange happens one level
  // down. That group already has its page position and the outer identifier, so both carry through
  // to the innermost figure.
  lone.WriteStoredLeavingOut(stream, leftOut);
}

// Builds a new list at each call, so it does not follow subviews added or removed afterwards. A
// subview that is not a TChildView is an error here and is not skipped.
std::vector<TChildView*> TGroupView::GetMembers() const {
  std::vector<TChildView*> members;
  for (TView* sub : GetSubViews()) {
    TChildView* member = RequireCast<TChildView>(sub);
    if (member == nullptr) RequireThrow();
    members.push_back(member);
  }
  return members;
}

void TGroupView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  if (includeSelf) total += 324;
  // The group's fixed share is added above, so the base is asked not to count the object again;
  // the members count themselves in full.
  TChildView::AddMemorySize(total, ignored, false);
  for (TChildView* member : GetMembers()) member->AddMemorySize(total, ignored, true);
  total += int32_t(GetHandleSize(fSaved));
}

void TGroupView::WriteTo(CStream_AC& stream) {
  TShapeView::WriteTo(stream);
  WriteStoredFigures(stream, GetMembers());
  stream.WriteVRect(fReference);
  stream.WriteHandle(fSaved);
}

void TGroupView::ReadFrom(CStream_AC& stream) {
  TShapeView::ReadFrom(stream);
  const int16_t count = stream.ReadShort();
  // Each member takes at least its kind: a count the stream cannot hold is damage.
  if (count < 0 || int64_t(count) * 2 > stream.GetRemaining()) ThrowCException(badFileFormat);
  for (int16_t i = 0; i < count; ++i) {
    // The member is owned here until AddSubView takes it, so a throw while it is being read frees
    // it.
    std::unique_ptr<TChildView> member(MakeStoredFigure(stream.ReadShort(), GetDocument()));
    member->ReadFrom(stream);
    member->SetMagnification(fMagnification, false);
    AddSubView(member.release());
  }
  fReference = ReadFigureRect(stream);
  DisposeHandle(fSaved);
  // Cleared before the read: if ReadHandle throws, the destructor must not find the handle already
  // disposed of.
  fSaved = nullptr;
  fSaved = stream.ReadHandle();
}

void TGroupView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TShapeView::GetSelectionFormat(format, part);
  for (TChildView* member : GetMembers()) {
    TFormatString one;
    member->GetSelectionFormat(one, part);
    // The frame reported is the group's own, set by the base call above; a member's frame must not
    // be merged into it.
    one.RemoveAttribute(kFormatGraphicFrame);
    format.MergeFrom(one);
  }
}

void TGroupView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  // Must run before the frame attribute is removed, since this call is what gives the frame to the
  // group. A nested group later receives the value without it, so inner groups keep their frames.
  TShapeView::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  // The frame is the group's: the members never take it, and the caller's value no longer holds it.
  auto* changes = const_cast<TFormatString*>(format);
  changes->RemoveAttribute(kFormatGraphicFrame);
  if (changes->HasAnyValue())
    for (TChildView* member : GetMembers()) member->ApplyFormat(changes, part, false);
  if (redraw) ForceRedraw();
}

// The stream holds no member count here: after the group's own part comes one block for each
// member. It can only be read into a group whose members match, in kind and order, those that
// wrote it.
void TGroupView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TShapeView::ReadFormatData(stream, part, false);
  for (TChildView* member : GetMembers()) member->ReadFormatData(stream, part, false);
  if (redraw) ForceRedraw();
}

void TGroupView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TShapeView::WriteFormatData(stream, part);
  for (TChildView* member : GetMembers()) member->WriteFormatData(stream, part);
}

void TGroupView::SetMagnification(int32_t code, bool redraw) {
  // The members change first, so a redraw made by the base call finds them at the new
  // magnification.
  for (TChildView* member : GetMembers()) member->SetMagnification(code, false);
  TShapeView::SetMagnification(code, redraw);
}

void TGroupView::SetDocument(TDocument* document) {
  TShapeView::SetDocument(document);
  for (TView* sub : GetSubViews()) sub->SetDocument(document);
}

// Maps each member from the group's own extent to r, so the sketch follows a rectangle of another
// size. If the group is 200 high and 100 wide and r is 0, 0, 100, 50, a member at 40, 20, 80, 60
// is sketched at 20, 10, 40, 30. Values are clamped because Rect holds 16-bit coordinates.
void TGroupView::DrawSketch(const Rect& r) {
  const Rect extent{0, 0, ClampToShort(fBounds.Height()), ClampToShort(fBounds.Width())};
  for (TChildView* member : GetMembers()) {
    const VRect b = member->GetBounds();
    Rect mr{ClampToShort(b.top), ClampToShort(b.left), ClampToShort(b.bottom), ClampToShort(b.right)};
    MapRect(&mr, &extent, &r);
    member->DrawSketch(mr);
  }
}

void TGroupView::SetBounds(const VRect& bounds, bool redraw) {
  // Copied before the base call replaces fBounds; it is needed for the size test and as the
  // reference size at a first resize.
  const VRect old = fBounds;
  TShapeView::SetBounds(bounds, redraw);
  // A plain move ends here, as members are placed relative to the group.
  if (old.Height() == bounds.Height() && old.Width() == bounds.Width()) return;
  // A group without members has no geometry to keep: the group command sizes the group before
  // its members move in, and a block saved then would hold nothing to restore them from.
  if (GetSubViews().empty()) return;
  VRect from{0, 0, old.Height(), old.Width()};
  const VRect to{0, 0, bounds.Height(), bounds.Width()};
  // Later resizes go back to the saved geometry and map from fReference; the first one saves the
  // present geometry with the old size. Say a group 100 wide is shrunk to 33 and widened to 100
  // again. A member at left 10 goes to about 3, but the second resize starts from 10 and gives 10,
  // where mapping from 3 would give about 9.
  if (SavedBoundsFitMembers()) {
    RestoreMemberBounds(false);
    from = fReference;
  } else {
    SaveMemberBounds();
    fReference = from;
  }
  for (TChildView* member : GetMembers()) member->MapBounds(from, to, false);
}

// The new block is built before the old one is disposed of, so a throw while the members write
// leaves fSaved as it was. The caller must set fReference to the matching size.
void TGroupView::SaveMemberBounds() {
  CMemoryStream_AC stream;
  for (TChildView* member : GetMembers()) member->WriteBounds(stream);
  Handle block = NewHandleFromBytes(stream.Bytes().data(), stream.Bytes().size());
  DisposeHandle(fSaved);
  fSaved = block;
}

bool TGroupView::SavedBoundsFitMembers() {
  if (fSaved == nullptr) return false;
  // Groups stored by earlier versions may keep a block saved before their members moved in: one
  // that does not hold exactly the members' bounds is taken as none, and saved afresh.
  CMemoryStream_AC stream;
  for (TChildView* member : GetMembers()) member->WriteBounds(stream);
  // Only lengths are compared: after a resize the saved values are expected to differ from the
  // members' present ones.
  return GetHandleSize(fSaved) == stream.Bytes().size();
}

// Records carry no member identifier, so they are read back in member order, which must be the
// order of the save. The block is kept, so it can serve the next resize too.
void TGroupView::RestoreMemberBounds(bool redraw) {
  if (fSaved == nullptr) return;
  CMemoryStream_AC stream(HandleToString(fSaved));
  for (TChildView* member : GetMembers()) member->ReadBounds(stream, redraw);
}

// ---------------------------------------------------------------------------------------------
// Placeholders

TSubstituteView::TSubstituteView() = default;

// fOriginal is not copied: the copy refers to no original, so GetOriginal returns the copy itself,
// and destroying it does not touch the first placeholder's link.
TSubstituteView::TSubstituteView(const TSubstituteView& other, TEventHandler* handler)
    : TShapeView(other, handler),
      fFont(other.fFont),
      fFace(other.fFace),
      fSize(other.fSize),
      fColor(other.fColor),
      fJustification(other.fJustification) {}

TSubstituteView::~TSubstituteView() {
  // Clears the link only if it still leads here, since the original may have been given another
  // placeholder. fOriginal must be null or still alive at this point; a stored original is,
  // because members are destroyed after this body runs.
  if (fOriginal != nullptr && fOriginal->GetPlaceholder() == this) fOriginal->SetPlaceholderLink(nullptr);
}

void TSubstituteView::SetOriginal(TChildView* figure) {
  fOriginal = figure;
  // A figure that is not a TShapeView, or a null one, leaves the present frame unchanged.
  if (auto* shape = dynamic_cast<TShapeView*>(figure)) fFrame = shape->GetGraphicFrame();
}

void TSubstituteView::WriteFormatData(CStream_AC& stream, int16_t part) {
  TShapeView::WriteFormatData(stream, part);
  stream.WriteShort(fFont);
  stream.WriteUnsignedLong(fFace.applicable);
  stream.WriteUnsignedLong(fFace.set);
  stream.WriteUnsignedLong(fFace.uniform);
  stream.WriteShort(fSize);
  stream.WriteRGBColor(fColor);
  stream.WriteByte(fJustification);
}

void TSubstituteView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TShapeView::ReadFormatData(stream, part, false);
  fFont = stream.ReadShort();
  fFace.applicable = stream.ReadUnsignedLong();
  fFace.set = stream.ReadUnsignedLong();
  fFace.uniform = stream.ReadUnsignedLong();
  fSize = stream.ReadShort();
  fColor = stream.ReadRGBColor();
  fJustification = stream.ReadByte();
  if (redraw) ForceRedraw();
}

void TSubstituteView::WriteTo(CStream_AC& stream) { WriteLeavingOut(stream, {}); }

void TSubstituteView::WriteLeavingOut(CStream_AC& stream, const FiguresLeftOut& leftOut) {
  TShapeView::WriteTo(stream);
  WriteFormatData(stream, 0);
  // Without an original, or with one of kind 0, only the flag 0 is written, and ReadFrom stops at
  // it.
  const int16_t kind = fOriginal != nullptr ? fOriginal->GetClipboardKind() : 0;
  stream.WriteByte(kind != 0 ? 1 : 0);
  if (kind == 0) return;
  // The original as the write leaves it. A group stays a group here, even left with one member:
  // read back, the original is fitted to the placeholder's bounds, which are the group's.
  stream.WriteShort(kind);
  fOriginal->WriteLeavingOut(stream, leftOut);
}

void TSubstituteView::ReadFrom(CStream_AC& stream) {
  TShapeView::ReadFrom(stream);
  ReadFormatData(stream, 0, false);
  // Any earlier original is freed and its pointer cleared before more is read, so a throw below
  // cannot leave fOriginal pointing at a deleted figure.
  fStoredOriginal.reset();
  fOriginal = nullptr;
  if (stream.ReadByte() != 1) return;
  // Held in a local until it has been read completely; if its read throws, the placeholder is left
  // with no original.
  std::unique_ptr<TChildView> original(MakeStoredFigure(stream.ReadShort(), GetDocument()));
  original->ReadFrom(stream);
  // Stored while open in its window, the original goes back in its place when its container
  // takes it (TakeStoredOriginal); it is not reopened half-read, nor dropped when it was stored
  // closed.
  (void)original->TakeStoredOpenState();
  fStoredOriginal = std::move(original);
  fOriginal = fStoredOriginal.get();
}

std::unique_ptr<TChildView> TSubstituteView::TakeStoredOriginal() {
  if (!fStoredOriginal) return nullptr;
  std::unique_ptr<TChildView> original = std::move(fStoredOriginal);
  // Ownership passes to the caller, so the placeholder forgets the figure, and a second call
  // returns null.
  fOriginal = nullptr;
  // Where this placeholder stands, as closing the original's window would put it.
  original->SetSizeDeterminer(sizeVariable, sizeVariable);
  // fBounds are measured at the placeholder's magnification, so the original takes that first.
  // Mapping from its own bounds to fBounds then lands it exactly on the placeholder, whatever size
  // it was stored with.
  original->SetMagnification(fMagnification, false);
  original->MapBounds(original->GetBounds(), fBounds, false);
  return original;
}

void TSubstituteView::GetSelectionFormat(TFormatString& format, int16_t part) {
  TShapeView::GetSelectionFormat(format, part);
  SetFormatShort(format, kFormatFont, fFont);
  SetFormatTextFace(format, fFace);
  SetFormatShort(format, kFormatSize, fSize);
  SetFormatRGB(format, kFormatTextForeColor, fColor);
  SetFormatByte(format, kFormatJustification, fJustification);
}

void TSubstituteView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TShapeView::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  bool hasValue = false;
  // Shared by the font and the size; what the font leaves in it cannot reach fSize, which is set
  // only when its own getter reports a value.
  int16_t value = 0;
  if (GetFormatShort(*format, kFormatFont, value, hasValue) && hasValue) fFont = value;
  TextFaceRecord face = fFace;
  if (GetFormatTextFace(face, *format, hasValue) && hasValue) fFace = face;
  if (GetFormatShort(*format, kFormatSize, value, hasValue) && hasValue) fSize = value;
  RGBColor color = fColor;
  if (GetFormatTextForeColor(color, *format, hasValue) && hasValue) fColor = color;
  uint8_t justification = fJustification;
  if (GetFormatByte(*format, kFormatJustification, justification, hasValue) && hasValue)
    fJustification = justification;
  if (redraw) ForceRedraw();
}

void TSubstituteView::DrawShape() {
  // Saved before the base draws, so that what the base changes in the pen and foreground colour is
  // undone as well.
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  TShapeView::DrawShape();
  Rect r = GetQDDisplayRect();
  PenNormal();
  Pattern gray;
  GetQDGlobalsGray(&gray);
  PenPat(&gray);
  FrameRect(&r);
  PenNormal();
  // The name stays empty when there is no original or it has no info, and then only the gray frame
  // is drawn.
  Str255 name = fOriginal != nullptr && fOriginal->GetInfo() != nullptr ? fOriginal->GetInfo()->GetName() : Str255{};
  if (!name.empty()) {
    // Done after the frame is drawn, as it shrinks r itself: the text area is 8 narrower and 8
    // lower than the frame.
    InsetRect(&r, 4, 4);
    TextFont(fFont);
    // QuickDraw's Style takes the low seven bits; the default set of 2 is italic. The full set
    // goes to TextDecorationFlags below.
    TextFace(Style(fFace.set & 0x7F));
    TextSize(fSize);
    RGBForeColor(&fColor);
    // Font, face and size must be set by now, because both this measurement and GetFontInfo go by
    // the current text settings.
    TruncateStringToWidth(name, int16_t(r.right - r.left), true, GetOutlinePreferred());
    FontInfo info;
    GetFontInfo(&info);
    DrawJustifiedString(name, r, info.ascent, MenuIndexToJustification(fJustification),
                        TextDecorationFlags(fFace.set), GetOutlinePreferred());
  }
  SetPenState(&pen);
  RGBForeColor(&fore);
}

// ---------------------------------------------------------------------------------------------
// Registration and prototypes

void RegisterShapeClasses() {
  RegisterClass<TRectView>("TRectView");
  RegisterClass<TOvalView>("TOvalView");
  RegisterClass<TRoundRectView>("TRoundRectView");
  RegisterClass<TPictView>("TPictView");
  RegisterClass<TGroupView>("TGroupView");
  RegisterClass<TSubstituteView>("TSubstituteView");
}

// Callers can use the result without a null test. Nothing here keeps hold of the prototype.
TChildView* MakeToolPrototype(int32_t kind) {
  TChildView* prototype = MakeFigureOfKind(kind, nullptr);
  if (prototype == nullptr) ThrowCException(memFullErr);
  return prototype;
}
