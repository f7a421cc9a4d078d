/*
 * Draws a grid of text cells with ruling lines, finds which cell or border a point hits, and lets
 * a column be resized by dragging. TTableGridView keeps one text style, justification and number
 * format for the whole grid; TStyleGridView adds formats for single cells and a stored line height
 * and ascent per row, falling back to the shared values. A format change runs in a fixed order:
 * style, line metrics, row heights derived from those metrics, then an optional redraw, with
 * events sent after the metrics and after the heights. A press on a column border posts a
 * TTableColumnTracker, which sets the width through the grid and can undo it.
 */
#include "tables/TableGridView.h"

#include <algorithm>

#include "app/ViewShape.h"
#include "platform/core/Streams.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "ui/ColorState.h"
#include "ui/DrawingUtilities.h"
#include "ui/FormatString.h"

namespace {

Pattern GrayPattern() {
  Pattern p;
  GetQDGlobalsGray(&p);
  return p;
}

// Compares just the attributes held in CellTextStyle; TStyleGridView::MeasureRow uses it to avoid
// measuring the same style twice in a row.
bool SameStyle(const CellTextStyle& a, const CellTextStyle& b) {
  return a.font == b.font && a.face == b.face && a.size == b.size && a.color == b.color;
}

// Cell rectangles are half open and count from 1, so a grid of 3 rows and 2 columns gives top 1,
// left 1, bottom 4, right 3.
GridCellRect AllCells(const TGridView& grid) {
  return GridCellRect{1, 1, grid.GetNumberOfRows() + 1, grid.GetNumberOfColumns() + 1};
}

}  // namespace

// Falls back to the gray pattern when the resource is missing or holds fewer than the 8 bytes a
// QuickDraw pattern needs, so the caller gets a usable pattern either way.
Pattern ColumnFeedbackPattern() {
  Pattern pattern = GrayPattern();
  if (Handle h = GetResource('PAT ', kColumnFeedbackPattern); h != nullptr && GetHandleSize(h) >= 8)
    std::copy(reinterpret_cast<const uint8_t*>(*h), reinterpret_cast<const uint8_t*>(*h) + 8, pattern.pat);
  return pattern;
}

// ---- TTableGridView ---------------------------------------------------------------------------

TTableGridView::TTableGridView() : fHLinePattern(GrayPattern()), fVLinePattern(GrayPattern()) {
  fTextInset = 0;
  RecomputeTextMetrics();
}

// The base is default-constructed and the state is then copied by CopyGridFrom, so a field added
// to this class must be added there too or copies will lose it.
TTableGridView::TTableGridView(const TTableGridView& other) : TTextGridView() {
  CopyGridFrom(other);
}

// Assigns the fields directly instead of going through the setters. The selection is therefore
// copied without the stale-selection event, and the line height and ascent are taken over without
// measuring the font again.
void TTableGridView::CopyGridFrom(const TTableGridView& other) {
  CopyViewShape(other, *this);
  fRowHeights = other.fRowHeights;
  fColumnWidths = other.fColumnWidths;
  // Has to follow the copied row heights and column widths, since it tells the base that the
  // geometry was replaced behind its back.
  GeometryChanged();
  fSelection = other.fSelection;
  fSingleSelection = other.fSingleSelection;
  fTextStyle = other.fTextStyle;
  fTextInset = other.fTextInset;
  fHLinePattern = other.fHLinePattern;
  fVLinePattern = other.fVLinePattern;
  fLineColor = other.fLineColor;
  fTextColor = other.fTextColor;
  fExtraStyleBits = other.fExtraStyleBits;
  fLeadingEdge = other.fLeadingEdge;
  fNumberFormat = other.fNumberFormat;
  fJustification = other.fJustification;
  fLineHeight = other.fLineHeight;
  fAscent = other.fAscent;
  fRowSpacing = other.fRowSpacing;
  fColumnSpacing = other.fColumnSpacing;
}

void TTableGridView::ReadViewFields(const CViewFields& fields) {
  TTextGridView::ReadViewFields(fields);
  // A field value of 0 stays 0, 1 centers, and other values align right.
  fJustification = int16_t(fields.GetInt(kFieldJustify, fJustification) == 0 ? 0
                           : fields.GetInt(kFieldJustify) == 1             ? kJustifyCenter
                                                                           : kJustifyRight);
  // Both spacings are held to 0 through 32, so a stored 40 becomes 32. HitTest, the row heights
  // and the text inset all build on these values.
  fRowSpacing = int16_t(std::clamp(fields.GetInt('rspc', fRowSpacing), 0, 32));
  fColumnSpacing = int16_t(std::clamp(fields.GetInt('cspc', fColumnSpacing), 0, 32));
}

void TTableGridView::DidCreateFromResource() {
  TTextGridView::DidCreateFromResource();
  // The constructor measured the initial style; measuring again here takes in whatever style the
  // view has once its resource has been read.
  RecomputeTextMetrics();
}

CellTextStyle TTableGridView::GetTextStyle() const {
  // The color lives in its own field beside fTextStyle, so the two are joined here. Style bits
  // above the low eight are not part of the result; those are in fExtraStyleBits.
  return CellTextStyle{fTextStyle.font, uint8_t(fTextStyle.face), fTextStyle.size, fTextColor};
}

// Stores the style and measures it at once, so fLineHeight and fAscent match the style on return.
// Row heights stay as they were: a caller that wants them to follow must call RecalcRowHeights
// afterwards.
void TTableGridView::SetTextStyle(const CellTextStyle& style) {
  fTextStyle.font = style.font;
  // Keeps the low seven bits, the range of QuickDraw's own face bits. Higher style bits travel
  // separately in fExtraStyleBits, which this method leaves alone.
  fTextStyle.face = Style(style.face & 0x7F);
  fTextStyle.size = style.size;
  fTextColor = style.color;
  RecomputeTextMetrics();
}

// Font metrics come from the current port's font settings, so the style has to be set in a port
// first; the default port is used, under a saver. With ascent 12, descent 3 and leading 1 the line
// height is 16. Row spacing is not included.
void TTableGridView::MeasureStyle(const CellTextStyle& style, int16_t& lineHeight, int16_t& ascent) {
  CPortSaver saver(GetDefaultPort());
  TextFont(style.font);
  TextFace(Style(style.face & 0x7F));
  TextSize(style.size);
  FontInfo info;
  GetFontInfo(&info);
  lineHeight = int16_t(info.ascent + info.descent + info.leading);
  ascent = info.ascent;
}

void TTableGridView::RecomputeTextMetrics() { MeasureStyle(GetTextStyle(), fLineHeight, fAscent); }

// Changes the current port and restores nothing, so the caller must save and restore the text
// state, as DrawCellShowing does. The extra style bits are ignored here; they reach the text
// through the decoration flags when the string is drawn.
void TTableGridView::ApplyTextStyle(const CellTextStyle& style, uint32_t) const {
  TextFont(style.font);
  TextFace(Style(style.face & 0x7F));
  TextSize(style.size);
  RGBForeColor(&style.color);
}

// Writes an attribute into format and raises its flag when the string holds a value for it. Other
// members stay untouched, so a caller can fill format with defaults first, as ApplyFormatString
// does, and must consult the flags to learn what was really given.
uint16_t TTableGridView::ReadFormatValue(const TFormatString& value, CellFormat& format) {
  uint16_t flags = 0;
  bool hasValue = false;
  int16_t font = 0;
  if (GetFormatShort(value, kFormatFont, font, hasValue) && hasValue) {
    format.font = font;
    flags |= kCellFormatFont;
  }
  TextFaceRecord face;
  hasValue = false;
  if (GetFormatTextFace(face, value, hasValue) && hasValue) {
    format.styleApplicable = face.applicable;
    format.styleSet = face.set;
    format.styleUniform = face.uniform;
    flags |= kCellFormatStyle;
  }
  int16_t size = 0;
  // A size of zero or less counts as not given, which keeps an unusable size out of the style.
  if (GetFormatShort(value, kFormatSize, size, hasValue) && hasValue && size > 0) {
    format.size = size;
    flags |= kCellFormatSize;
  }
  RGBColor color;
  if (GetFormatTextForeColor(color, value, hasValue) && hasValue) {
    format.color = color;
    flags |= kCellFormatColor;
  }
  uint8_t justification = 0;
  if (GetFormatByte(value, kFormatJustification, justification, hasValue) && hasValue) {
    format.justification = justification;
    flags |= kCellFormatJustification;
  }
  NumericFormat number;
  if (GetFormatNumeric(value, number, hasValue) && hasValue) {
    format.numberStyle = number.style;
    format.numberSuffix = number.affix;
    format.numberDigits = number.digits;
    flags |= kCellFormatNumber;
  }
  return flags;
}

// This class has one style for the whole grid, so a change meant for the selection still reaches
// all cells. The selectionOnly argument decides two things: an empty selection makes the call do
// nothing, and the line color is taken only when the whole view is meant.
void TTableGridView::SetTextFormat(const TFormatString& value, bool selectionOnly, bool redraw) {
  if (selectionOnly && fSelection.IsEmpty()) return;
  if (!selectionOnly) {
    RGBColor color;
    bool hasValue = false;
    if (GetFormatPenColor(color, value, hasValue) && hasValue) fLineColor = color;
  }
  CellFormat change;
  const uint16_t flags = ReadFormatValue(value, change);
  CellTextStyle style = GetTextStyle();
  if (flags & kCellFormatFont) style.font = change.font;
  if (flags & kCellFormatStyle) {
    // The style word is split in two: the low seven bits become the QuickDraw face and bits 7 to
    // 30 are kept as extra bits. A set of 0x181 gives face 0x01 and extra bits 0x180.
    // GetTextFormat joins them again.
    style.face = uint8_t(change.styleSet & 0x7F);
    fExtraStyleBits = change.styleSet & 0x7FFFFF80u;
  }
  if (flags & kCellFormatSize) style.size = change.size;
  if (flags & kCellFormatColor) style.color = change.color;
  if (flags & kCellFormatJustification) fJustification = MenuIndexToJustification(int16_t(change.justification));
  if (flags & kCellFormatNumber)
    fNumberFormat = NumericFormat{change.numberStyle, change.numberSuffix, change.numberDigits};
  // Must come before the row heights are recalculated, because GetNeededRowHeight reads the line
  // height that this call measures.
  SetTextStyle(style);
  DispatchEvent(kTableRowMetricsEvent, this, nullptr);
  // The bounds exclude their bottom row: a selection of rows 3 to 5 has top 3 and bottom 6, hence
  // the minus one below.
  const GridCellRect bounds = fSelection.Bounds();
  if (fSelection.IsEmpty()) RecalcRowHeights(1, 1, false);
  else RecalcRowHeights(bounds.top, bounds.bottom - 1, false);
  DispatchEvent(kTableRowHeightsEvent, this, nullptr);
  if (redraw) ForceRedraw();
}

// Reports the line color under the same condition as SetTextFormat accepts it, so a format read
// from a selection does not carry it.
void TTableGridView::GetTextFormat(TFormatString& format, bool selectionOnly) {
  if (selectionOnly && fSelection.IsEmpty()) return;
  if (!selectionOnly) SetFormatRGB(format, kFormatPenColor, fLineColor);
  const CellTextStyle style = GetTextStyle();
  SetFormatShort(format, kFormatFont, style.font);
  TextFaceRecord face;
  face.applicable = 0x7FFFFFFFu;
  face.set = style.face | fExtraStyleBits;
  // One style serves the whole grid, so each style bit is reported as uniform.
  face.uniform = 0xFFFFFFFFu;
  SetFormatTextFace(format, face);
  SetFormatShort(format, kFormatSize, style.size);
  SetFormatRGB(format, kFormatTextForeColor, style.color);
  SetFormatByte(format, kFormatJustification, uint8_t(JustificationToMenuIndex(fJustification)));
  SetFormatNumeric(format, fNumberFormat);
}

// A leading byte of 1 says that a selection follows. With another value the designator stays empty
// and, as extend is false, replaces the present selection. WriteSelection produces this layout.
void TTableGridView::ReadSelection(CStream_AC& stream, bool redraw) {
  TGridViewDesignator selection;
  if (stream.ReadByte() == 1) selection.ReadFrom(stream);
  SetSelection(selection, false, redraw);
}

void TTableGridView::WriteSelection(CStream_AC& stream) {
  stream.WriteByte(fSelection.IsEmpty() ? 0 : 1);
  if (!fSelection.IsEmpty()) fSelection.WriteTo(stream);
}

// Reads the fields in exactly the order and widths WriteFormatData writes them; a change to one
// must be made in the other, or the fields that follow are misread. Values that could upset later
// measuring or formatting are brought into range on the way in.
void TTableGridView::ReadFormatData(CStream_AC& stream, bool redraw) {
  CellTextStyle style;
  style.font = stream.ReadShort();
  style.face = stream.ReadByte();
  // Skips the zero byte written after the face.
  stream.ReadByte();
  style.size = stream.ReadShort();
  // Sizes outside 1 to 1000 are replaced by 12, so the measuring below gets a positive size.
  if (style.size <= 0 || style.size > 1000) style.size = 12;
  style.color = stream.ReadRGBColor();
  fExtraStyleBits = stream.ReadUnsignedLong() & 0x7FFFFF80u;
  const int16_t justification = stream.ReadShort();
  // A code that maps to menu index 0 is stored as 0; others are kept as they were read.
  fJustification = JustificationToMenuIndex(justification) == 0 ? int16_t(0) : justification;
  fNumberFormat.style = stream.ReadByte();
  fNumberFormat.affix = stream.ReadByte();
  // Limits the digits to 0 through 15, so a stored 20 becomes 15.
  fNumberFormat.digits = std::clamp<int16_t>(stream.ReadShort(), 0, 15);
  // Comes after the reads because it measures the finished style. Row heights are not touched
  // here; TStyleGridView recalculates them in its own version.
  SetTextStyle(style);
  if (redraw) ForceRedraw();
}

void TTableGridView::WriteFormatData(CStream_AC& stream) {
  const CellTextStyle style = GetTextStyle();
  stream.WriteShort(style.font);
  stream.WriteByte(style.face);
  stream.WriteByte(0);
  stream.WriteShort(style.size);
  stream.WriteRGBColor(style.color);
  stream.WriteUnsignedLong(fExtraStyleBits);
  stream.WriteShort(fJustification);
  stream.WriteByte(fNumberFormat.style);
  stream.WriteByte(fNumberFormat.affix);
  stream.WriteShort(fNumberFormat.digits);
}

// Shrinks the cell by half the spacing on each side; what lies outside is border. A border is
// reported with the cell to its left or above it. With column spacing 6 and a cell from 100 to
// 180, the inner part is 103 to 177: in column 2, h 101 gives the border of column 1 and h 178
// that of column 2. Columns are tested first, so at a corner the column border wins.
TableHit TTableGridView::HitTest(const VPoint& where, GridCell& cell) const {
  if (!GetCell(where, cell)) return kHitNothing;
  VRect inner = GetCellRect(cell);
  inner.left += fColumnSpacing / 2;
  inner.right -= fColumnSpacing / 2;
  inner.top += fRowSpacing / 2;
  inner.bottom -= fRowSpacing / 2;
  if (fColumnSpacing > 0) {
    if (where.h < inner.left) {
      if (cell.column > 1) {
        // The strip at the left of this cell belongs to the previous column's border, so the
        // caller's cell is moved back by one. Column 1 has no predecessor and reports the leading
        // edge instead.
        --cell.column;
        return kHitColumnBorder;
      }
      return kHitLeadingEdge;
    }
    if (where.h >= inner.right) return kHitColumnBorder;
  }
  if (fRowSpacing > 0) {
    if (where.v < inner.top) {
      if (cell.row > 1) {
        --cell.row;
        return kHitRowBorder;
      }
      return kHitTopEdge;
    }
    if (where.v >= inner.bottom) return kHitRowBorder;
  }
  return kHitCell;
}

// Uses the stored line height and measures nothing, so the metrics must be current before
// RecalcRowHeights asks for this.
int32_t TTableGridView::GetNeededRowHeight(int32_t row) { return GetRowLineHeight(row) + fRowSpacing; }

// Measures the style afresh and hands back the result without storing it. The height includes the
// row spacing, unlike the one from MeasureStyle.
void TTableGridView::MeasureRow(int32_t, int16_t& height, int16_t& ascent) {
  MeasureStyle(GetTextStyle(), height, ascent);
  height = int16_t(height + fRowSpacing);
}

void TTableGridView::SetRowHeightOf(int32_t row, int32_t height, bool redraw) {
  // Rows out of range and unchanged heights end here, which spares the frame adjustment and the
  // redraw.
  if (row < 1 || row > GetNumberOfRows() || GetRowHeight(row) == height) return;
  SetRowHeight(row, 1, height);
  AdjustFrame();
  if (redraw) ForceRedraw();
}

void TTableGridView::SetColumnWidthOf(int32_t column, int32_t width, bool redraw) {
  if (column < 1 || column > GetNumberOfColumns() || GetColWidth(column) == width) return;
  SetColWidth(column, 1, std::max(0, width));
  AdjustFrame();
  if (redraw) ForceRedraw();
}

// Gives the last column what the others leave. If the view is 500 wide and the last column starts
// at 380 it becomes 120 wide; if it starts at 520 the width is 0 instead of negative.
void TTableGridView::FitLastColumn(bool redraw) {
  const int32_t last = GetNumberOfColumns();
  if (last < 1) return;
  const int32_t others = GetColumnLeft(last);
  SetColumnWidthOf(last, std::max(0, fSize.h - others), redraw);
}

int16_t TTableGridView::GetRowAscent(int32_t) const { return fAscent; }
int16_t TTableGridView::GetRowLineHeight(int32_t) const { return fLineHeight; }

// The row is ignored because this class has one ascent for the whole grid; TStyleGridView stores
// one per row.
void TTableGridView::SetRowAscent(int32_t, int16_t value, bool redraw) {
  if (fAscent == value) return;
  fAscent = value;
  if (redraw) ForceRedraw();
}

void TTableGridView::SetRowLineHeight(int32_t, int16_t value, bool redraw) {
  if (fLineHeight == value) return;
  fLineHeight = value;
  if (redraw) ForceRedraw();
}

void TTableGridView::GetCellTextStyle(const GridCell&, CellTextStyle& style, uint32_t& extraStyleBits,
                                      int16_t& justification) const {
  style = GetTextStyle();
  extraStyleBits = fExtraStyleBits;
  justification = fJustification;
}

void TTableGridView::GetCellNumberFormat(const GridCell&, NumericFormat& format) const { format = fNumberFormat; }

void TTableGridView::SelectAll(bool redraw) {
  SetSelection(TGridViewDesignator(AllCells(*this)), false, redraw);
}

// Brings the actual row heights in line with the stored line metrics, within the grid's minimum
// and maximum. The range is cut to existing rows, and an empty range does nothing. Rows that
// already fit are skipped where possible, and the frame is adjusted once at the end.
void TTableGridView::RecalcRowHeights(int32_t first, int32_t last, bool redraw) {
  first = std::max(first, 1);
  last = std::min(last, GetNumberOfRows());
  if (first > last) return;
  auto needed = [&](int32_t row) {
    return std::clamp(GetNeededRowHeight(row), GetMinRowHeight(), GetMaxRowHeight());
  };
  // Rows count from 1, so 0 can stand for "nothing changed".
  int32_t firstChanged = 0;
  if (HasUniformRows()) {
    // Every row of the range has the first row's height: measured once, set at once.
    const int32_t height = needed(first);
    for (int32_t row = first; row <= last && firstChanged == 0; ++row)
      if (GetRowHeight(row) != height) firstChanged = row;
    // Starts at the first row that differs and runs to the end of the range: for rows 1 to 10 with
    // the first difference at row 4, seven rows are set in one call.
    if (firstChanged != 0) SetRowHeight(firstChanged, last - firstChanged + 1, height);
  } else {
    for (int32_t row = first; row <= last; ++row) {
      const int32_t height = needed(row);
      if (GetRowHeight(row) == height) continue;
      if (firstChanged == 0) firstChanged = row;
      SetRowHeight(row, 1, height);
    }
  }
  if (firstChanged == 0) return;
  AdjustFrame();
  if (redraw) ForceRedraw();
}

Str255 TTableGridView::GetCellText(const GridCell& cell) const { return TTextGridView::GetText(cell); }

// The number format affects display alone; the cell's text is not changed. Text comes back as
// entered when no number format is set, when it is empty, or when it does not parse as a number.
Str255 TTableGridView::GetShownText(const GridCell& cell) const {
  Str255 text = GetCellText(cell);
  NumericFormat format{kNumbersAsEntered, 0, 3};
  GetCellNumberFormat(cell, format);
  if (format.style == kNumbersAsEntered || text.empty()) return text;
  double value = 0;
  // A result of -1 means the text was read as a number; other results leave the text as it is.
  // Parsing uses the plain as-entered format, not the cell's display format.
  if (ParseNumberWithFormat(NumericFormat{kNumbersAsEntered, 0, 3}, text, value) != -1) return text;
  Str255 shown;
  FormatNumberToString(format, value, shown);
  return shown;
}

void TTableGridView::Draw(const VRect& area) { TTextGridView::Draw(area); }

void TTableGridView::DrawCell(const GridCell& cell, const VRect& rect) { DrawCellShowing(cell, rect, GetShownText(cell)); }

// Takes the text by value because truncation alters it. Text state is saved and restored in the
// inner block, so the ruling lines drawn afterwards start from the caller's colors. Empty text
// skips the text work, but the lines are still drawn.
void TTableGridView::DrawCellShowing(const GridCell& cell, const VRect& rect, Str255 text) {
  {
    SavedTextAndColors saved;
    SaveTextAndColors(saved);
    CellTextStyle style;
    uint32_t extra = 0;
    int16_t justification = 0;
    GetCellTextStyle(cell, style, extra, justification);
    if (!text.empty()) {
      ApplyTextStyle(style, extra);
      TextMode(srcOr);
      VRect inner = rect;
      // One pixel more than half the spacing is kept free at each side. With spacing 4 that is 3
      // pixels, leaving 74 for text in a cell 80 wide.
      inner.left += fColumnSpacing / 2 + 1;
      inner.right -= fColumnSpacing / 2 + 1;
      inner.top += fRowSpacing / 2;
      // A column too narrow for the insets shows no text, which also keeps an empty or negative
      // width away from truncation and clipping.
      if (inner.right > inner.left) {
        Rect qd = ViewToQDRect(inner);
        MacRegion savedClip, clip;
        GetClip(&savedClip);
        clip.SetRect(Rect32{qd.top, qd.left, qd.bottom, qd.right});
        // Intersects with the clip already in force, so text stays inside both its cell and the
        // area being drawn. The old clip is put back after the string.
        clip.SectWith(savedClip);
        SetClip(&clip);
        // The width is capped at 0x7FFF before it is narrowed to 16 bits; a wider cell would
        // otherwise wrap to a wrong value.
        TruncateStringToWidth(text, int16_t(std::min<int32_t>(inner.Width(), 0x7FFF)), true, false);
        DrawJustifiedString(text, qd, GetRowAscent(cell.row), justification,
                            TextDecorationFlags(style.face) | extra, false);
        SetClip(&savedClip);
      }
    }
    RestoreTextAndColors(saved);
  }
  DrawCellLines(rect);
}

// Draws just the bottom and right edges; the neighbors above and to the left supply the other two,
// so shared lines are not drawn twice. The QuickDraw pen hangs below and to the right of its
// point, so the one-pixel lines are placed at bottom - 1 and right - 1 to stay inside the cell.
void TTableGridView::DrawCellLines(const VRect& rect) {
  CPenAndColorsSaver pen;
  PenNormal();
  RGBForeColor(&fLineColor);
  const Point bottomLeft = ViewToQDPt(VPoint{rect.bottom - 1, rect.left});
  const Point bottomRight = ViewToQDPt(VPoint{rect.bottom - 1, rect.right - 1});
  const Point topRight = ViewToQDPt(VPoint{rect.top, rect.right - 1});
  PenPat(&fHLinePattern);
  MoveTo(bottomLeft.h, bottomLeft.v);
  LineTo(bottomRight.h, bottomRight.v);
  PenPat(&fVLinePattern);
  MoveTo(topRight.h, topRight.v);
  LineTo(bottomRight.h, bottomRight.v);
}

// Leaves out the last pixel row and column, where DrawCellLines puts the ruling lines, so the
// highlight does not cover them.
void TTableGridView::HighlightCell(const GridCell& cell, const VRect& rect) {
  VRect inner = rect;
  inner.bottom -= 1;
  inner.right -= 1;
  TTextGridView::HighlightCell(cell, inner);
}

// Returns -1 where this view has no special cursor. The leading edge shows the resize cursor only
// when fLeadingEdge is set.
int16_t TTableGridView::GetCursorId(const VPoint& where) const {
  GridCell cell;
  const TableHit hit = HitTest(where, cell);
  if (hit == kHitColumnBorder || (hit == kHitLeadingEdge && fLeadingEdge)) return kColumnResizeCursor;
  return -1;
}

bool TTableGridView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
  GridCell cell;
  // HitTest has already moved the cell to the column left of the border, so the tracker resizes
  // that column even if the press was just inside the next one.
  if (HitTest(where, cell) == kHitColumnBorder && cell.column > 0) {
    PostCommand(new TTableColumnTracker(this, cell.column, where));
    return true;
  }
  return DoGridMouseCommand(where, event, hysteresis);
}

void TTableGridView::SetSelection(const TGridViewDesignator& cells, bool extend, bool highlight) {
  // The copy must be taken before the base call, which changes fSelection; comparing the two
  // afterwards shows whether the event is needed.
  const TGridViewDesignator old = fSelection;
  TTextGridView::SetSelection(cells, extend, highlight);
  // The table view caches the selection of its panes: any change makes its copy stale (a
  // toggled cell inside the old bounds counts too).
  if (!(old.Rects() == fSelection.Rects())) DispatchEvent(kTableSelectionStaleEvent, this, nullptr);
}

// ---- TStyleGridView ---------------------------------------------------------------------------

TStyleGridView::TStyleGridView(const TStyleGridView& other)
    : TTableGridView(other),
      fRowAscents(other.fRowAscents),
      fRowLineHeights(other.fRowLineHeights),
      fCellFormats(other.fCellFormats) {}

// Line metrics come first, since RecalcRowHeights derives the row heights from them.
void TStyleGridView::DidCreateFromResource() {
  TTableGridView::DidCreateFromResource();
  if (GetNumberOfRows() > 0) {
    RecalcStyledRowHeights(1, GetNumberOfRows(), false);
    RecalcRowHeights(1, GetNumberOfRows(), false);
  }
}

CellFormat TStyleGridView::GetDefaultFormat() const {
  CellFormat format = CellFormat::FromTextStyle(GetTextStyle(), fExtraStyleBits, fJustification);
  format.numberStyle = fNumberFormat.style;
  format.numberSuffix = fNumberFormat.affix;
  format.numberDigits = fNumberFormat.digits;
  return format;
}

// Sets the shared format from a cell format. The style is set last and measures the font; rows and
// listeners are not updated, which is left to the caller.
void TStyleGridView::SetDefaultFormat(const CellFormat& format) {
  CellTextStyle style;
  uint32_t extra = 0;
  int16_t justification = 0;
  format.ToTextStyle(style, extra, justification);
  fExtraStyleBits = extra;
  fJustification = justification;
  fNumberFormat = NumericFormat{format.numberStyle, format.numberSuffix, format.numberDigits};
  SetTextStyle(style);
}

// The result can be empty when there is no selection; ApplyFormatString and GetCellsFormat both
// return early for that.
TGridViewDesignator TStyleGridView::GetFormatTarget(bool selectionOnly) const {
  if (selectionOnly) return fSelection;
  return TGridViewDesignator(AllCells(*this));
}

// With no cell formats, mask and format are left as passed in, so the caller must fill them with
// sensible defaults beforehand.
void TStyleGridView::GetFormat(const TGridViewDesignator& cells, uint16_t& mask, CellFormat& format) const {
  if (HasCellFormats()) fCellFormats.GetFormat(cells, mask, format);
}

// Starts from the default format with the full mask and lets the cell formats adjust both. An
// attribute whose mask bit is then cleared is written with a false value flag. The text face has
// no such flag here, because its record carries its own uniform bits.
void TStyleGridView::GetCellsFormat(TFormatString& value, const TGridViewDesignator& cells) {
  if (cells.IsEmpty()) return;
  if (!HasCellFormats()) {
    TTableGridView::GetTextFormat(value, false);
    return;
  }
  uint16_t mask = kCellFormatAll;
  CellFormat format = GetDefaultFormat();
  GetFormat(cells, mask, format);
  SetFormatShort(value, kFormatFont, format.font, (mask & kCellFormatFont) != 0);
  TextFaceRecord face;
  face.applicable = format.styleApplicable;
  face.set = format.styleSet;
  face.uniform = format.styleUniform;
  SetFormatTextFace(value, face);
  SetFormatShort(value, kFormatSize, format.size, (mask & kCellFormatSize) != 0);
  SetFormatRGB(value, kFormatTextForeColor, format.color, (mask & kCellFormatColor) != 0);
  SetFormatByte(value, kFormatJustification, uint8_t(format.justification), (mask & kCellFormatJustification) != 0);
  SetFormatNumeric(value, NumericFormat{format.numberStyle, format.numberSuffix, format.numberDigits},
                   (mask & kCellFormatNumber) != 0);
}

// Applies the given attributes to the cells, then updates what depends on them: line metrics, then
// row heights, each followed by its event. The order matters because the heights are computed from
// the metrics. An empty target or a string without known attributes changes nothing.
void TStyleGridView::ApplyFormatString(const TFormatString& value, const TGridViewDesignator& cells, bool redraw) {
  if (cells.IsEmpty()) return;
  const CellFormat defaults = GetDefaultFormat();
  // Starting from the defaults gives the attributes that the string does not mention defined
  // values; the flags say which ones to apply.
  CellFormat change = defaults;
  const uint16_t flags = ReadFormatValue(value, change);
  if (flags == 0) return;
  ApplyCellFormat(cells, flags, change, defaults);
  const GridCellRect bounds = cells.Bounds();
  RecalcStyledRowHeights(bounds.top, bounds.bottom - 1, false);
  DispatchEvent(kTableRowMetricsEvent, this, nullptr);
  RecalcRowHeights(bounds.top, bounds.bottom - 1, false);
  DispatchEvent(kTableRowHeightsEvent, this, nullptr);
  if (redraw) ForceRedraw();
}

void TStyleGridView::ApplyCellFormat(const TGridViewDesignator& cells, uint16_t flags, const CellFormat& change,
                                     const CellFormat& defaultFormat) {
  // Afterwards the cell formats may be gone again: if the whole grid has become uniform they are
  // folded into the default. Callers must therefore ask HasCellFormats anew instead of relying on
  // an earlier answer. Row metrics are left to the caller.
  fCellFormats.ApplyFormat(cells, flags, change, defaultFormat);
  CellFormat uniform;
  if (HasCellFormats() && fCellFormats.GetUniformFormat(TGridViewDesignator(AllCells(*this)), uniform)) {
    // Every cell has one format: it becomes the default and the cells keep none of their own.
    SetDefaultFormat(uniform);
    fCellFormats.RemoveAllFormats();
  }
}

// A change to the selection stops once cell formats exist, because going on would also change the
// default that unformatted cells use. A change to the whole grid first updates the cell formats,
// if there are any, and then goes to the base, which sets the defaults and the line color.
void TStyleGridView::SetTextFormat(const TFormatString& value, bool selectionOnly, bool redraw) {
  if (selectionOnly || HasCellFormats()) {
    ApplyFormatString(value, GetFormatTarget(selectionOnly), redraw);
    if (selectionOnly && HasCellFormats()) return;
  }
  TTableGridView::SetTextFormat(value, selectionOnly, redraw);
}

void TStyleGridView::GetTextFormat(TFormatString& value, bool selectionOnly) {
  if (!HasCellFormats()) {
    TTableGridView::GetTextFormat(value, selectionOnly);
    return;
  }
  GetCellsFormat(value, GetFormatTarget(selectionOnly));
}

void TStyleGridView::ReadFormatData(CStream_AC& stream, bool redraw) {
  // Redraw is held back here, as the cell formats and row heights are still those from before the
  // read; one redraw follows at the end.
  TTableGridView::ReadFormatData(stream, false);
  // The cell formats are replaced either way, so that reading back older format data (undo)
  // also removes formats given since.
  fCellFormats.RemoveAllFormats();
  // The byte after the shared format tells whether cell formats follow; WriteFormatData writes 1
  // or 0 there to match.
  if (stream.ReadByte() == 1) fCellFormats.ReadFrom(stream);
  if (GetNumberOfRows() > 0) {
    RecalcStyledRowHeights(1, GetNumberOfRows(), false);
    DispatchEvent(kTableAllRowMetricsEvent, this, nullptr);
    RecalcRowHeights(1, GetNumberOfRows(), false);
    DispatchEvent(kTableAllRowHeightsEvent, this, nullptr);
  }
  if (redraw) ForceRedraw();
}

void TStyleGridView::WriteFormatData(CStream_AC& stream) {
  TTableGridView::WriteFormatData(stream);
  stream.WriteByte(HasCellFormats() ? 1 : 0);
  if (HasCellFormats()) fCellFormats.WriteTo(stream);
}

// Measures the style the cell really shows, its own or the default. Row spacing is not included.
void TStyleGridView::MeasureCellStyled(const GridCell& cell, int16_t& lineHeight, int16_t& ascent) const {
  CellTextStyle style;
  uint32_t extra = 0;
  int16_t justification = 0;
  GetCellTextStyle(cell, style, extra, justification);
  MeasureStyle(style, lineHeight, ascent);
}

// Takes the largest line height and the largest ascent separately, so they may come from different
// cells: 16 with ascent 12 beside 20 with ascent 11 gives height 20 plus spacing and ascent 12.
// Stored metrics are not changed.
void TStyleGridView::MeasureRow(int32_t row, int16_t& height, int16_t& ascent) {
  height = 0;
  ascent = 0;
  CellTextStyle last;
  bool measured = false;
  // Runs at least once, so a row in a grid without columns still gets a height from the style
  // reported for column 1.
  for (int32_t column = 1; column <= std::max(1, GetNumberOfColumns()); ++column) {
    CellTextStyle style;
    uint32_t extra = 0;
    int16_t justification = 0;
    GetCellTextStyle(GridCell{row, column}, style, extra, justification);
    // Compares with the last measured style alone: styles A, A, B, A are measured three times.
    // This suits rows where neighboring cells look alike.
    if (measured && SameStyle(style, last)) continue;
    int16_t h = 0, a = 0;
    MeasureStyle(style, h, a);
    height = std::max(height, h);
    ascent = std::max(ascent, a);
    last = style;
    measured = true;
  }
  height = int16_t(height + fRowSpacing);
}

// The stored list may be shorter than the number of rows; rows without an entry use the shared
// ascent. GetRowLineHeight works the same way.
int16_t TStyleGridView::GetRowAscent(int32_t row) const {
  return row >= 1 && row <= int32_t(fRowAscents.size()) ? fRowAscents[size_t(row - 1)] : fAscent;
}

int16_t TStyleGridView::GetRowLineHeight(int32_t row) const {
  return row >= 1 && row <= int32_t(fRowLineHeights.size()) ? fRowLineHeights[size_t(row - 1)] : fLineHeight;
}

void TStyleGridView::SetRowAscent(int32_t row, int16_t value, bool redraw) {
  if (row < 1 || row > GetNumberOfRows()) return;
  // Matches the list to the row count before it is indexed; new entries start with the shared
  // ascent.
  fRowAscents.resize(size_t(GetNumberOfRows()), fAscent);
  if (fRowAscents[size_t(row - 1)] == value) return;
  fRowAscents[size_t(row - 1)] = value;
  if (redraw) ForceRedraw();
}

void TStyleGridView::SetRowLineHeight(int32_t row, int16_t value, bool redraw) {
  if (row < 1 || row > GetNumberOfRows()) return;
  fRowLineHeights.resize(size_t(GetNumberOfRows()), fLineHeight);
  if (fRowLineHeights[size_t(row - 1)] == value) return;
  fRowLineHeights[size_t(row - 1)] = value;
  if (redraw) ForceRedraw();
}

// A cell's own format replaces the default style as a whole; the default serves cells without one.
void TStyleGridView::GetCellTextStyle(const GridCell& cell, CellTextStyle& style, uint32_t& extraStyleBits,
                                      int16_t& justification) const {
  CellFormat format;
  if (HasCellFormats() && fCellFormats.FormatOfCell(TableCell{cell.row, cell.column}, format)) {
    format.ToTextStyle(style, extraStyleBits, justification);
    return;
  }
  TTableGridView::GetCellTextStyle(cell, style, extraStyleBits, justification);
}

void TStyleGridView::GetCellNumberFormat(const GridCell& cell, NumericFormat& number) const {
  CellFormat format;
  if (HasCellFormats() && fCellFormats.FormatOfCell(TableCell{cell.row, cell.column}, format)) {
    number = NumericFormat{format.numberStyle, format.numberSuffix, format.numberDigits};
    return;
  }
  TTableGridView::GetCellNumberFormat(cell, number);
}

// Refreshes the stored line height and ascent of the rows, not the row heights themselves, so
// RecalcRowHeights has to follow if those should change. Rows take the maximum over their cells,
// as in MeasureRow but without spacing.
void TStyleGridView::RecalcStyledRowHeights(int32_t first, int32_t last, bool redraw) {
  first = std::max(first, 1);
  last = std::min(last, GetNumberOfRows());
  if (first > last) return;
  // Must precede the store calls below, which index both lists by row - 1 without checking.
  fRowAscents.resize(size_t(GetNumberOfRows()), fAscent);
  fRowLineHeights.resize(size_t(GetNumberOfRows()), fLineHeight);
  bool changed = false;
  auto store = [&](int32_t row, int16_t height, int16_t ascent) {
    int16_t& h = fRowLineHeights[size_t(row - 1)];
    int16_t& a = fRowAscents[size_t(row - 1)];
    if (h != height || a != ascent) changed = true;
    h = height;
    a = ascent;
  };
  if (HasUniformRows()) {
    int16_t height = 0, ascent = 0;
    // With uniform rows the first cell of the first row is measured and stands for the whole
    // range.
    MeasureCellStyled(GridCell{first, 1}, height, ascent);
    for (int32_t row = first; row <= last; ++row) store(row, height, ascent);
  } else {
    for (int32_t row = first; row <= last; ++row) {
      int16_t height = 0, ascent = 0;
      for (int32_t column = 1; column <= std::max(1, GetNumberOfColumns()); ++column) {
        int16_t h = 0, a = 0;
        MeasureCellStyled(GridCell{row, column}, h, a);
        height = std::max(height, h);
        ascent = std::max(ascent, a);
      }
      store(row, height, ascent);
    }
  }
  if (changed && redraw) ForceRedraw();
}

// Groups equal neighboring heights so that each run needs at most one SetRowHeight call. From row
// 5, the heights 20, 20, 30 become one call for rows 5 and 6 and one for row 7. Runs past the last
// row are shortened, and the frame is adjusted once, if something changed.
void TStyleGridView::SetRowHeights(int32_t first, const std::vector<int32_t>& heights, bool redraw) {
  bool changed = false;
  const int32_t rows = GetNumberOfRows();
  for (size_t i = 0; i < heights.size();) {
    size_t j = i + 1;
    while (j < heights.size() && heights[j] == heights[i]) ++j;
    const int32_t from = first + int32_t(i), count = std::min<int32_t>(int32_t(j - i), rows - from + 1);
    if (from >= 1 && count > 0) {
      bool differs = false;
      for (int32_t r = from; r < from + count && !differs; ++r) differs = GetRowHeight(r) != heights[i];
      if (differs) {
        SetRowHeight(from, count, heights[i]);
        changed = true;
      }
    }
    i = j;
  }
  if (!changed) return;
  AdjustFrame();
  if (redraw) ForceRedraw();
}

// Stores metrics supplied by the caller instead of measuring. Pairs are read until the shorter
// list ends, and rows outside the grid are skipped. Row heights are not altered; SetRowHeights
// does that.
void TStyleGridView::SetRowMetrics(int32_t first, const std::vector<int16_t>& lineHeights,
                                   const std::vector<int16_t>& ascents, bool redraw) {
  const int32_t rows = GetNumberOfRows();
  fRowAscents.resize(size_t(rows), fAscent);
  fRowLineHeights.resize(size_t(rows), fLineHeight);
  bool changed = false;
  for (size_t i = 0; i < lineHeights.size() && i < ascents.size(); ++i) {
    const int32_t row = first + int32_t(i);
    if (row < 1 || row > rows) continue;
    int16_t& h = fRowLineHeights[size_t(row - 1)];
    int16_t& a = fRowAscents[size_t(row - 1)];
    if (h == lineHeights[i] && a == ascents[i]) continue;
    h = lineHeights[i];
    a = ascents[i];
    changed = true;
  }
  if (changed && redraw) ForceRedraw();
}

// Keeps the stored metrics and cell formats lined up with their rows. The position is worked out
// from the row count before the base adds rows. With 5 rows, inserting 2 before row 3 gives index
// 2: the new entries go after the second one and the formats move from row 3 on.
void TStyleGridView::InsRowBefore(int32_t before, int32_t count, int32_t height) {
  const size_t at = size_t(std::clamp(before - 1, 0, GetNumberOfRows()));
  // A list too short to reach the position is left alone, as the getters fall back to the shared
  // value for rows it does not cover.
  if (count > 0 && fRowAscents.size() >= at) fRowAscents.insert(fRowAscents.begin() + ptrdiff_t(at), size_t(count), fAscent);
  if (count > 0 && fRowLineHeights.size() >= at)
    fRowLineHeights.insert(fRowLineHeights.begin() + ptrdiff_t(at), size_t(count), fLineHeight);
  TTableGridView::InsRowBefore(before, count, height);
  if (count > 0) fCellFormats.InsertRows(int32_t(at) + 1, count);
}

// Removes the stored metrics and formats before the base call, because the limits depend on the
// old row count. Deleting 5 rows at row 9 of 10 is cut to 2.
void TStyleGridView::DelRowAt(int32_t at, int32_t count) {
  if (at >= 1 && at <= GetNumberOfRows() && count > 0) {
    const int32_t n = std::min(count, GetNumberOfRows() - at + 1);
    auto drop = [&](std::vector<int16_t>& v) {
      // The end of the erased part is limited to the list's own size, which may be smaller than
      // the row count.
      if (int32_t(v.size()) >= at) v.erase(v.begin() + (at - 1), v.begin() + std::min<int32_t>(int32_t(v.size()), at - 1 + n));
    };
    drop(fRowAscents);
    drop(fRowLineHeights);
    fCellFormats.DeleteRows(at, n);
  }
  TTableGridView::DelRowAt(at, count);
}

void TStyleGridView::InsColBefore(int32_t before, int32_t count, int32_t width) {
  // Computed before the base call changes the column count; one past the last column is allowed
  // and means appending.
  const int32_t at = std::clamp(before, 1, GetNumberOfColumns() + 1);
  TTableGridView::InsColBefore(before, count, width);
  if (count > 0) fCellFormats.InsertColumns(at, count);
}

// The formats go first, since the number of columns to remove is limited by the count before
// deletion.
void TStyleGridView::DelColAt(int32_t at, int32_t count) {
  if (at >= 1 && at <= GetNumberOfColumns() && count > 0)
    fCellFormats.DeleteColumns(at, std::min(count, GetNumberOfColumns() - at + 1));
  TTableGridView::DelColAt(at, count);
}

// ---- TTableColumnTracker ------------------------------------------------------------------------

TTableColumnTracker::TTableColumnTracker(TTableGridView* grid, int32_t column, const VPoint& where)
    : TTracker(cColumnWidth, grid, true, true, nullptr, grid, grid->GetScroller(), where),
      fGrid(grid),
      fStartWidth(int16_t(grid->GetColWidth(column))),
      fNewWidth(fStartWidth),
      fColumn(column),
      fPattern(ColumnFeedbackPattern()) {
  // The pointer may leave the view during the drag; ConstrainPoint sets the limits from the column
  // widths instead.
  fConstrainToView = false;
}

// Limits the pointer so that the resulting width stays within the grid's range. The new width is
// the start width plus the distance moved: for a column 80 wide pressed at h 300, d is 220, and a
// minimum width of 10 keeps the pointer at 230 or beyond.
void TTableColumnTracker::ConstrainPoint(TrackPhase, const VPoint& anchor, const VPoint&, VPoint& next, bool) {
  const int32_t d = anchor.h - fStartWidth;
  next.h = std::clamp(next.h, d + fGrid->GetMinColumnWidth(), d + fGrid->GetMaxColumnWidth());
}

// Draws a one-pixel bar where the column's right edge would fall. It uses exclusive-or mode, so
// painting the same bar a second time removes it; the position must therefore depend on nothing
// that changes during the drag. Without a visible rectangle the bar spans the view's extent.
void TTableColumnTracker::DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool, bool) {
  const int32_t x = fGrid->GetColumnLeft(fColumn) + fStartWidth + (next.h - anchor.h);
  VRect visible;
  if (!fGrid->GetVisibleRect(visible)) visible = fGrid->GetExtent();
  CPenAndColorsSaver pen;
  PenNormal();
  PenMode(patXor);
  PenPat(&fPattern);
  Rect bar = fGrid->ViewToQDRect(VRect{visible.top, x - 1, visible.bottom, x});
  PaintRect(&bar);
}

// Does nothing until release, then fixes the new width. Clamping again keeps the stored width in
// range whatever point arrives. Returning null for an unchanged width means no command is carried
// out, so there is nothing to undo.
TTracker* TTableColumnTracker::TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) {
  if (phase != trackRelease) return this;
  fNewWidth = int16_t(std::clamp<int32_t>(fStartWidth + (next.h - anchor.h), fGrid->GetMinColumnWidth(),
                                          fGrid->GetMaxColumnWidth()));
  return fNewWidth == fStartWidth ? nullptr : this;
}

// Perform and Undo set absolute widths saved in the tracker rather than differences, so repeating
// either one does not add up.
void TTableColumnTracker::Perform() { fGrid->SetColumnWidthOf(fColumn, fNewWidth, true); }

void TTableColumnTracker::Undo() { fGrid->SetColumnWidthOf(fColumn, fStartWidth, true); }

// Registers both view classes by name, so the framework can create them from a name; this must run
// before such views are created.
void RegisterTableGridClasses() {
  RegisterClass<TTableGridView>("TTableGridView");
  RegisterClass<TStyleGridView>("TStyleGridView");
}
