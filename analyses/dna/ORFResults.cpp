#include "analyses/dna/ORFResults.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "analyses/dna/ORFSearch.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "analysis/AxisFormat.h"
#include "analysis/DataSets.h"
#include "analysis/GraphAxes.h"
#include "analysis/GraphSelection.h"
#include "analysis/InputArgs.h"
#include "analysis/SequenceInputStream.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/InfoView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/WorkProgress.h"
#include "platform/core/TextUtils.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTree.h"
#include "sequence/TempSequenceFiles.h"
#include "tables/CodonTable.h"
#include "ui/ControlPanelWindow.h"

// ---- Row cache ------------------------------------------------------------------------------------

// What a plot draws of each row, read from the point sets in large reads and extended as the
// points grow: the ORFs in scan order and the rare-codon positions sorted.
//
// Every point read must be a position the scan records over the range the x axis spans (its full
// range runs from 0 to the range's length L - 1): whole numbers from -(L + 3) (a reverse ORF
// through the origin of a circle) to 2L (a forward one through it). A point beyond them is a
// damaged document, refused before it becomes a selected ORF's positions or the residues an
// export reads.
class CORFRowCache {
 public:
  struct Row {
    TGraphPoints* set = nullptr;
    int32_t count = 0;
    std::vector<GraphPoint> orfs;  // x and y of each ORF, in scan order
    std::vector<double> ticks;     // rare codons, ascending once sorted
    bool sorted = true;
  };

  Row& Update(int32_t index, TGraphPoints* set, const TAxisFormat& axis) {
    Row& row = fRows[size_t(index)];
    const int32_t count = set != nullptr ? set->GetCount() : 0;
    if (set != row.set || count < row.count) row = Row{set, 0, {}, {}, true};
    if (count > row.count) {
      float start = 0, end = 0;
      axis.GetFullRange(start, end);
      // The length as the axis keeps it in float32 (past 2^24 a little off the range's), widened
      // by that rounding.
      const double length = (std::fabs(double(end) - double(start)) + 1) * (1 + 0x1p-23);
      const double lowest = -(length + 3), highest = 2 * length;
      auto recorded = [&](double v) { return v >= lowest && v <= highest && std::trunc(v) == v; };
      row.sorted = false;
      std::vector<GraphPoint> points;
      for (int32_t first = row.count + 1; first <= count; first += kPiece) {
        set->GetPoints(first, std::min(kPiece, count - first + 1), points);
        // A piece joins the row whole or not at all.
        for (const GraphPoint& p : points)
          if (!recorded(p.x) || !recorded(p.y)) ThrowCException(badFileFormat);
        for (const GraphPoint& p : points) {
          if (p.x == p.y) row.ticks.push_back(p.x);
          else row.orfs.push_back(p);
        }
        row.count = first + int32_t(points.size()) - 1;
      }
    }
    if (!row.sorted) {
      std::sort(row.ticks.begin(), row.ticks.end());
      row.sorted = true;
    }
    return row;
  }

 private:
  static constexpr int32_t kPiece = 8192;

  Row fRows[6];
};

namespace {

constexpr int16_t kFrameCount = 6;
// String list 21012: comment templates, keys and strand words, command names.
enum : int16_t {
  kTranslationTemplate = 1,
  kSegmentTemplate = 2,
  kFirstKey = 3,
  kLastKey = 4,
  kNameKey = 5,
  kStrandKey = 6,
  kForwardWord = 7,
  kReverseWord = 8,
  kTranslationsCommandName = 9,
  kSegmentsCommandName = 10,
  kProgressLine = 11,
  kTooManyORFs = 12,
};
constexpr ResID kExportAlert = 1002;  // the message alert
constexpr const char* kTranslationPrefix = "ORF";
constexpr const char* kSegmentPrefix = "Segment";
constexpr int32_t kExportRefreshReason = 0;

// The x pixel of a position, held within three plot widths of the shown range: positions far off
// a zoomed axis would not fit the 16-bit pixels.
int16_t SafePixel(const TAxisFormat& axis, double value) {
  float lo = 0, hi = 0;
  axis.GetRange(lo, hi);
  const double span = std::fabs(double(hi) - lo) + 1;
  return axis.PositionToPixel(float(std::clamp(value, std::min(lo, hi) - span, std::max(lo, hi) + span)));
}

// The pieces of the ORF drawn last in a row. A row's ORFs come in the order of their positions,
// so the ORFs that fall into one pixel column of a genome seen whole (several, for a bacterial
// genome in a plot a few hundred pixels wide) follow one another with the same pieces: the first
// draws them all.
class CSamePieces {
 public:
  bool AsBefore(const Rect& first, const Rect& second) {
    const bool same = fAny && first == fFirst && second == fSecond;
    fAny = true;
    fFirst = first;
    fSecond = second;
    return same;
  }

 private:
  bool fAny = false;
  Rect fFirst{}, fSecond{};
};

bool Inside(const Rect& r, Point p) { return p.v >= r.top && p.v < r.bottom && p.h >= r.left && p.h < r.right; }
bool IsEmptyPiece(const Rect& r) { return r.right <= r.left; }

// The arrow of one ORF piece: a shaft along the middle line and a filled head at the tip.
void DrawORFArrow(const Rect& r, bool right, const Pattern& fill) {
  const int32_t h = int32_t(r.bottom) - r.top;
  const int32_t d = (h + 1) / 6 + 1;
  const int32_t m = r.bottom - (h + 1) / 2;
  if (r.right - r.left <= 1) {
    // A piece one pixel wide (most ORFs of a genome seen whole) is all head: the head's base, as
    // high as the head, on one pixel column and its tip, half as high, on the next, as the head's
    // polygon covers them, in two rectangles of the pen (a fraction of a polygon's cost).
    const int16_t base = right ? r.left : r.right, tip = right ? r.right : r.left;
    const Rect baseBar{int16_t(m - d), base, int16_t(m + d + 1), int16_t(base + 1)};
    const Rect tipBar{int16_t(m - d / 2), tip, int16_t(m + d / 2 + 1), int16_t(tip + 1)};
    PaintRect(&baseBar);
    PaintRect(&tipBar);
    return;
  }
  const int32_t tip = right ? r.right : r.left;
  // The head stays within the ORF's piece: an ORF narrower than a head (a genome seen whole) is
  // a narrow spike rather than a head that covers its neighbours.
  const int32_t base = right ? std::max(tip - 2 * d, int32_t(r.left)) : std::min(tip + 2 * d, int32_t(r.right));
  MoveTo(int16_t(right ? r.left : r.right), int16_t(m));
  LineTo(int16_t(base), int16_t(m));
  PolyHandle head = OpenPoly();
  MoveTo(int16_t(tip), int16_t(m));
  LineTo(int16_t(base), int16_t(m - d));
  LineTo(int16_t(base), int16_t(m + d));
  LineTo(int16_t(tip), int16_t(m));
  ClosePoly();
  FillPoly(head, &fill);
  FramePoly(head);
  KillPoly(head);
}

void DrawMiddleLine(const Rect& r) {
  const int32_t h = int32_t(r.bottom) - r.top;
  const int16_t m = int16_t(r.bottom - (h + 1) / 2);
  MoveTo(r.left, m);
  LineTo(r.right, m);
}

// Inverts both pieces in the highlight colour.
void InvertPieces(const ORFRecord& record) {
  for (const Rect* r : {&record.first, &record.second}) {
    if (IsEmptyPiece(*r)) continue;
    LMSetHiliteMode(uint8_t(LMGetHiliteMode() & ~kHiliteModeBit));
    InvertRect(r);
  }
}

Str255 ExportText(int16_t item) { return Str255(GetIndString(kORFExportStrings, item)); }

void ReplaceAll(std::string& text, const std::string& key, const std::string& value) {
  if (key.empty()) return;
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
}

// The comments of exported sequences: each made from its template with the exported range (the
// numbers of its first and last residues), the input's name and the strand. The texts are read
// once for a whole export.
class CExportComment {
 public:
  explicit CExportComment(int16_t templateItem)
      : fTemplate(ExportText(templateItem)),
        fFirstKey(ExportText(kFirstKey)),
        fLastKey(ExportText(kLastKey)),
        fNameKey(ExportText(kNameKey)),
        fStrandKey(ExportText(kStrandKey)),
        fForward(ExportText(kForwardWord)),
        fReverse(ExportText(kReverseWord)) {}

  std::string Make(int32_t first, int32_t last, const Str255& inputName, bool forward) const {
    std::string text = fTemplate;
    ReplaceAll(text, fFirstKey, std::to_string(first));
    ReplaceAll(text, fLastKey, std::to_string(last));
    ReplaceAll(text, fNameKey, inputName);
    ReplaceAll(text, fStrandKey, forward ? fForward : fReverse);
    return text;
  }

 private:
  std::string fTemplate, fFirstKey, fLastKey, fNameKey, fStrandKey, fForward, fReverse;
};

}  // namespace

// ---- TORFResults ----------------------------------------------------------------------------------

TORFResults::TORFResults(TBlockStreamDocument* owner, const Str255& title, const ResidueNumbering& numbering,
                         int32_t length, bool showRareCodons)
    : TResidueResults(owner, kORFResultsViewKind, title, 0, numbering, length, 0.0f, 0.0f),
      fShowRareCodons(showRareCodons) {
  // A genome's rare codons run into hundreds of thousands of points: large blocks, and points of
  // whole positions packed (exact at any length, a byte or two for most rare codons).
  for (int32_t i = 0; i < kFrameCount; ++i)
    DataSets().Append(new T2DGraphPoints(owner, kLargeDataSetBlockKind, PointForm::kPacked));
}

TORFResults* TORFResults::Clone(TEventHandler* handler) const {
  return new TORFResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

void TORFResults::WriteTo(CStream_AC& stream) const {
  TResidueResults::WriteTo(stream);
  stream.WriteByte(fShowRareCodons ? 1 : 0);
}

void TORFResults::ReadFrom(CStream_AC& stream) {
  TResidueResults::ReadFrom(stream);
  // The map places every ORF and rare codon along its x axis and lays its rows out with both:
  // results without them (a damaged document or clipboard) are no map.
  if (GetXAxis() == nullptr || GetYAxis() == nullptr) ThrowCException(badFileFormat);
  fShowRareCodons = stream.ReadByte() != 0;
}

// ---- Selection list and geometry ------------------------------------------------------------------

bool TCRectList::FindORFAt(Point point, bool remove) {
  for (auto it = fRecords.begin(); it != fRecords.end(); ++it) {
    if (!Inside(it->first, point) && !Inside(it->second, point)) continue;
    if (remove) fRecords.erase(it);
    return true;
  }
  return false;
}

void LayOutORFRows(const Rect& plot, Rect rows[6]) {
  Rect r{int16_t(plot.top + 1), plot.left, int16_t(plot.bottom - 3), int16_t(plot.right + 1)};
  const int32_t step = (int32_t(r.bottom) - r.top) / 6;
  r.top = int16_t(r.bottom - step - 1);
  for (int32_t row = 5; row >= 0; --row) {
    rows[row] = r;
    OffsetRect(&r, 0, int16_t(-step));
  }
}

void ComputeORFRects(const TAxisFormat& xAxis, const Rect& row, double x, double y, bool forward, Rect& first,
                     Rect& second) {
  first = second = row;
  float lo = 0, full = 0;
  xAxis.GetFullRange(lo, full);
  const double m = full;
  auto px = [&](double v) { return int16_t(row.left + SafePixel(xAxis, v)); };
  if (forward) {
    first.left = px(x);
    if (y < m) {
      first.right = px(y);
      second.right = second.left;
    } else {
      first.right = px(m);
      second.left = px(0);
      second.right = px(y - m);
    }
  } else if (x >= 0) {
    second.left = px(x);
    second.right = px(y);
    first.right = first.left;
  } else {
    first.left = px(0);
    first.right = px(y);
    second.left = px(x + m);
    second.right = px(m);
  }
  if (IsEmptyPiece(first)) first.right = first.left;
  if (IsEmptyPiece(second)) second.right = second.left;
  // An ORF narrower than a pixel (a genome seen whole) keeps one pixel of the piece its arrow is
  // drawn in, the first forward and the second reverse, so that it shows as an arrow head and can
  // be clicked; the other piece stays empty.
  if (IsEmptyPiece(first) && IsEmptyPiece(second)) {
    Rect& own = forward ? first : second;
    own.right = int16_t(own.left + 1);
  }
}

// ---- TORFPlot -------------------------------------------------------------------------------------

TORFPlot::TORFPlot() = default;

TORFPlot::TORFPlot(const TORFPlot& other, TEventHandler* handler)
    : TGraphPlot(other, handler), fExtend(other.fExtend) {
  std::copy(std::begin(other.fRows), std::end(other.fRows), std::begin(fRows));
  // ORF plots handle their own clicks: the selector behaviour the part copy added goes again.
  if (TGraphSelectorBehavior* selector = GetSelector()) {
    RemoveBehavior(selector);
    delete selector;
  }
}

TORFPlot::~TORFPlot() = default;

void TORFPlot::DidCreateFromResource() {
  TGraphPlot::DidCreateFromResource();
  if (TGraphSelectorBehavior* selector = GetSelector()) {
    RemoveBehavior(selector);
    delete selector;
  }
  fExtend = false;
}

void TORFPlot::SetResultsItem(TAnalysisResults* item) {
  ForgetSelection();
  fCache.reset();
  TGraphPlot::SetResultsItem(item);
}

TGraphPoints* TORFPlot::RowPoints(int32_t row) const {
  auto* graph = dynamic_cast<TGraphResults*>(fItem);
  if (graph == nullptr || row + 1 > graph->DataSets().GetCount()) return nullptr;
  return dynamic_cast<TGraphPoints*>(graph->GetDataSet(row + 1));
}

CORFRowCache& TORFPlot::Cache() {
  if (fCache == nullptr) fCache = std::make_unique<CORFRowCache>();
  return *fCache;
}

void TORFPlot::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  PenNormal();
  ForeColor(blackColor);
  LayOutORFRows(fPlotRect, fRows);
  for (const Rect& row : fRows) FrameRect(&row);
  PenNormal();
  RGBForeColor(&fPen.color);
  PenPat(&fPen.pattern.pattern);
}

void TORFPlot::DrawORF(const Rect& first, const Rect& second, bool forward) {
  const Pattern& fill = fPen.pattern.pattern;
  const bool hasFirst = !IsEmptyPiece(first), hasSecond = !IsEmptyPiece(second);
  if (hasFirst && !hasSecond) {
    DrawORFArrow(first, true, fill);
  } else if (!hasFirst && hasSecond) {
    DrawORFArrow(second, false, fill);
  } else if (hasFirst && hasSecond) {
    DrawMiddleLine(first);
    DrawORFArrow(second, forward ? first.left > second.left : false, fill);
  }
}

void TORFPlot::DrawORFs(const VRect& area) {
  auto* results = dynamic_cast<TORFResults*>(fItem);
  if (results == nullptr || fXAxis == nullptr) return;
  SetUpMapping();
  const Rect clip = ViewToQDRect(area);
  const int16_t tick = int16_t((int32_t(fRows[0].bottom) - fRows[0].top) / 4);
  for (int32_t r = 0; r < kFrameCount; ++r) {
    CORFRowCache::Row& row = Cache().Update(r, RowPoints(r), *fXAxis);
    const Rect& rect = fRows[r];
    const bool forward = r < 3;
    if (results->ShowsRareCodons()) DrawTicks(row.ticks, rect, tick, clip);
    CSamePieces same;
    for (auto it = row.orfs.rbegin(); it != row.orfs.rend(); ++it) {
      Rect first, second;
      ComputeORFRects(*fXAxis, rect, it->x, it->y, forward, first, second);
      const bool visible = (!IsEmptyPiece(first) && first.right >= clip.left && first.left <= clip.right) ||
                           (!IsEmptyPiece(second) && second.right >= clip.left && second.left <= clip.right);
      if (visible && !same.AsBefore(first, second)) DrawORF(first, second, forward);
    }
  }
  EndDraw();
}

void TORFPlot::DrawTicks(const std::vector<double>& ticks, const Rect& row, int16_t height, const Rect& clip) {
  if (ticks.empty() || height <= 0) return;
  // One tick per pixel column that holds any rare codon, from the first column of the area on.
  // The ticks of neighbouring columns (a genome's rows are full of them) are painted together,
  // as one rectangle of the pen over the columns.
  int32_t runFrom = 0, runTo = -1;  // the columns of the ticks not painted yet
  auto paintRun = [&] {
    if (runTo < runFrom) return;
    const Rect run{int16_t(row.bottom - height), int16_t(runFrom), row.bottom, int16_t(runTo + 1)};
    PaintRect(&run);
  };
  const float from = fXAxis->PixelToPosition(int32_t(clip.left) - row.left - 1);
  auto it = std::lower_bound(ticks.begin(), ticks.end(), from);
  while (it != ticks.end()) {
    const int16_t p = SafePixel(*fXAxis, *it);
    const int32_t h = row.left + p;
    if (h > clip.right) break;
    if (h != runTo + 1) {
      paintRun();
      runFrom = h;
    }
    runTo = h;
    auto next = std::lower_bound(it, ticks.end(), fXAxis->PixelToPosition(int32_t(p) + 1));
    while (next != ticks.end() && SafePixel(*fXAxis, *next) <= p) ++next;
    it = std::max(next, it + 1);
  }
  paintRun();
}

void TORFPlot::Draw(const VRect& area) {
  try {
    DrawORFs(area);
  } catch (const CException_AC& failure) {
    // Points the data does not hold, or points no scan records (a damaged document): the rows
    // read so far stay drawn, and the user hears of it once.
    if (failure.GetError() != eofErr && failure.GetError() != badFileFormat) throw;
    TellUnreadablePointsOnce();
  }
}

void TORFPlot::DrawPoints(bool all, const VRect& area) {
  (void)all;
  DrawORFs(area);
}

void TORFPlot::DrawNewPoints() { ForceRedraw(); }

void TORFPlot::DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) {
  if (change == kPointsAdded) {
    ForceRedraw();
    return;
  }
  TGraphPlot::DoUpdate(change, changedObject, changeData);
}

bool TORFPlot::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  (void)clickParam;
  const int16_t clicks = event != nullptr ? event->fClickCount : 1;
  if (clicks == 2) {
    ResultsFormatPart() = GetSelectionKind();
    HandleMenuCommand(cEditResultsFormat);
    return true;
  }
  if (clicks != 1) return false;
  const bool shift = event != nullptr && event->IsShiftKeyPressed();
  if (HitsORF(where)) {
    fExtend = true;
    try {
      if (!shift) DispatchEvent(kDeselectAllPartsEvent, this, nullptr);
      SelectORFAt(where, shift);
    } catch (...) {
      fExtend = false;
      throw;
    }
    fExtend = false;
    return true;
  }
  SetPartHighlight(false);
  ForgetSelection();
  PostCommand(new TGraphSelector(this, where, shift));
  return true;
}

void TORFPlot::SelectORFAt(const VPoint& where, bool extend) {
  if (!extend) {
    const bool keep = fExtend;
    fExtend = false;
    DeselectAll(true);
    fExtend = keep;
  }
  AddORFAt(where);
  SetPartHighlight(fSelection.GetCount() > 0);
}

void TORFPlot::DeselectAll(bool redraw) {
  TGraphPlot::DeselectAll(redraw);
  if (!fExtend) {
    if (fSelection.GetCount() > 0) ForceRedraw();
    ForgetSelection();
  }
}

void TORFPlot::ForgetSelection() {
  fSelection.DeleteAll();
  fAllSelected = false;
}

void TORFPlot::SelectAllORFs() {
  if (fItem == nullptr || AsGraphResults(fItem) == nullptr) return;
  ForgetSelection();
  SetUpMappingQuietly();
  for (int32_t row = 0; row < kFrameCount; ++row) {
    const bool forward = row < 3;
    for (const GraphPoint& orf : Cache().Update(row, RowPoints(row), *fXAxis).orfs) {
      ORFRecord record;
      ComputeORFRects(*fXAxis, fRows[row], orf.x, orf.y, forward, record.first, record.second);
      record.from = int64_t(forward ? orf.x : orf.y);
      record.to = int64_t(forward ? orf.y : orf.x);
      fSelection.Append(record);
    }
  }
  fAllSelected = fSelection.GetCount() > 0;
  SetPartHighlight(true);
  ForceRedraw();
}

bool TORFPlot::HasSelection() { return IsPartHighlighted() && fSelection.GetCount() == 0; }

bool TORFPlot::IsPartHighlighted() { return HasAdorners(); }

void TORFPlot::SetPartHighlight(bool on) {
  const bool highlighted = IsPartHighlighted();
  if (on && !highlighted) AddAdorner(MakeGraphSelectionAdorner(), kSelectionAdornerPriority, true);
  else if (!on && highlighted) RemoveAdorner(MakeGraphSelectionAdorner(), true);
}

void TORFPlot::GetHighlightRegion(RgnHandle region) {
  // Every ORF selected (a genome's thousands): the plot is highlighted as a whole.
  if (fSelection.GetCount() == 0 || fAllSelected) return TGraphPlot::GetHighlightRegion(region);
  SetEmptyRgn(region);
  RgnHandle piece = NewRgn();
  for (int32_t n = 1; n <= fSelection.GetCount(); ++n) {
    for (const Rect* r : {&fSelection.At(n).first, &fSelection.At(n).second}) {
      if (IsEmptyPiece(*r)) continue;
      RectRgn(piece, r);
      UnionRgn(region, piece, region);
    }
  }
  DisposeRgn(piece);
}

bool TORFPlot::FindORFInRow(int32_t row, const Rect& rowRect, bool forward, Point p, ORFRecord& record) {
  CORFRowCache::Row& cached = Cache().Update(row, RowPoints(row), *fXAxis);
  for (const GraphPoint& orf : cached.orfs) {
    Rect first, second;
    ComputeORFRects(*fXAxis, rowRect, orf.x, orf.y, forward, first, second);
    if (!Inside(first, p) && !Inside(second, p)) continue;
    record.first = first;
    record.second = second;
    record.from = int64_t(forward ? orf.x : orf.y);
    record.to = int64_t(forward ? orf.y : orf.x);
    return true;
  }
  return false;
}

void TORFPlot::AddORFAt(const VPoint& where) {
  const Point p = ViewToQDPt(where);
  if (fSelection.FindORFAt(p, false) || fItem == nullptr) return;
  SetUpMappingQuietly();
  for (int32_t row = 0; row < kFrameCount; ++row) {
    if (!Inside(fRows[row], p)) continue;
    ORFRecord record;
    if (!FindORFInRow(row, fRows[row], row < 3, p, record)) return;
    AppendSelected(record);
    return;
  }
}

void TORFPlot::AppendSelected(const ORFRecord& record) {
  // The first ORF shows through the part's highlight region; later ones are inverted at once.
  if (fSelection.GetCount() > 0) {
    FocusSaver focus;
    if (Focus()) InvertPieces(record);
  }
  fSelection.Append(record);
}

void TORFPlot::SetUpMappingQuietly() {
  fPlotRect = ViewToQDRect(GetExtent());
  TGraphResults& graph = RequireGraph();
  fXAxis = graph.GetXAxis();
  fYAxis = graph.GetYAxis();
  if (fXAxis == nullptr) RequireThrow();
  fXAxis->SetPixelSpan(fPlotRect, true);
  LayOutORFRows(fPlotRect, fRows);
}

bool TORFPlot::HitsORF(const VPoint& where) {
  const Point p = ViewToQDPt(where);
  if (fSelection.FindORFAt(p, false)) return true;
  if (fItem == nullptr || AsGraphResults(fItem) == nullptr) return false;
  SetUpMappingQuietly();
  ORFRecord record;
  for (int32_t row = 0; row < kFrameCount; ++row)
    if (Inside(fRows[row], p)) return FindORFInRow(row, fRows[row], row < 3, p, record);
  return false;
}

// ---- TSingleORFPlot -------------------------------------------------------------------------------

void TSingleORFPlot::SetUpMapping() {
  TGraphPlot::SetUpMapping();
  FrameRect(&fPlotRect);
}

void TSingleORFPlot::SetUpMappingQuietly() {
  TORFPlot::SetUpMappingQuietly();
  fRows[0] = fPlotRect;
}

void TSingleORFPlot::DrawORFs(const VRect& area) {
  auto* results = dynamic_cast<TORFResults*>(fItem);
  if (results == nullptr || fXAxis == nullptr || fPoints == nullptr) return;
  SetUpMapping();
  const Rect clip = ViewToQDRect(area);
  CORFRowCache::Row& row = Cache().Update(0, fPoints, *fXAxis);
  if (results->ShowsRareCodons())
    DrawTicks(row.ticks, fPlotRect, int16_t((int32_t(fPlotRect.bottom) - fPlotRect.top) / 4), clip);
  CSamePieces same;
  for (auto it = row.orfs.rbegin(); it != row.orfs.rend(); ++it) {
    Rect first, second;
    ComputeORFRects(*fXAxis, fPlotRect, it->x, it->y, true, first, second);
    if (!same.AsBefore(first, second)) DrawORF(first, second, true);
  }
  EndDraw();
}

void TSingleORFPlot::AddORFAt(const VPoint& where) {
  const Point p = ViewToQDPt(where);
  if (fSelection.FindORFAt(p, false) || fItem == nullptr || fPoints == nullptr) return;
  SetUpMappingQuietly();
  if (!Inside(fPlotRect, p)) return;
  for (const GraphPoint& orf : Cache().Update(0, fPoints, *fXAxis).orfs) {
    Rect first, second;
    ComputeORFRects(*fXAxis, fPlotRect, orf.x, orf.y, true, first, second);
    if (!Inside(first, p) && !Inside(second, p)) continue;
    AppendSelected(RecordOf(orf, first, second));
    return;
  }
}

ORFRecord TSingleORFPlot::RecordOf(const GraphPoint& orf, const Rect& first, const Rect& second) const {
  ORFRecord record{first, second, int64_t(orf.x), int64_t(orf.y)};
  // Positions past the origin go back into the range, as WrapResidueIndex moves them (the export
  // reads them from the range's start and wraps them itself, so an ORF across the origin keeps
  // from < to by its length).
  if (auto* residues = dynamic_cast<TResidueAxisFormat*>(fXAxis)) {
    const int64_t total = residues->GetNumbering().totalLength;
    const int64_t shift = record.from < 0 ? total : record.from >= total ? -total : 0;
    record.from += shift;
    record.to += shift;
  }
  return record;
}

void TSingleORFPlot::SelectAllORFs() {
  if (fItem == nullptr || fPoints == nullptr || AsGraphResults(fItem) == nullptr) return;
  ForgetSelection();
  SetUpMappingQuietly();
  for (const GraphPoint& orf : Cache().Update(0, fPoints, *fXAxis).orfs) {
    Rect first, second;
    ComputeORFRects(*fXAxis, fPlotRect, orf.x, orf.y, true, first, second);
    fSelection.Append(RecordOf(orf, first, second));
  }
  fAllSelected = fSelection.GetCount() > 0;
  SetPartHighlight(true);
  ForceRedraw();
}

bool TSingleORFPlot::HitsORF(const VPoint& where) {
  const Point p = ViewToQDPt(where);
  if (fSelection.FindORFAt(p, false)) return true;
  if (fItem == nullptr || fPoints == nullptr || AsGraphResults(fItem) == nullptr) return false;
  SetUpMappingQuietly();
  if (!Inside(fPlotRect, p)) return false;
  for (const GraphPoint& orf : Cache().Update(0, fPoints, *fXAxis).orfs) {
    Rect first, second;
    ComputeORFRects(*fXAxis, fPlotRect, orf.x, orf.y, true, first, second);
    if (Inside(first, p) || Inside(second, p)) return true;
  }
  return false;
}

// ---- TORFFrameLabels ------------------------------------------------------------------------------

bool TORFFrameLabels::ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
  (void)overhang;
  stacked.left = int16_t(stacked.left + kWidth);
  return true;
}

void TORFFrameLabels::PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
  TView* super = GetSuperView();
  if (super == nullptr) return;
  const VRect area = PlotAreaOf(super, stacked, overhang);
  SetFrame(VRect{area.top, area.left - kWidth, area.bottom, area.left}, true);
}

void TORFFrameLabels::Draw(const VRect& area) {
  (void)area;
  TView* super = GetSuperView();
  auto* plot = super != nullptr ? dynamic_cast<TORFPlot*>(super->FindSubView('grph')) : nullptr;
  if (plot == nullptr || fItem == nullptr) return;
  // The plot's rows, in this part's coordinates.
  const VRect plotFrame = plot->GetFrame(), frame = GetFrame();
  Rect plotRect = plot->ViewToQDRect(plot->GetExtent());
  OffsetRect(&plotRect, int16_t(plotFrame.left - frame.left), int16_t(plotFrame.top - frame.top));
  Rect rows[6];
  LayOutORFRows(plotRect, rows);
  static const char* const kNames[6] = {"+1", "+2", "+3", "-1", "-2", "-3"};
  PenNormal();
  ForeColor(blackColor);
  CPartTextStyle::OfSize(9).SetUp();
  const Rect extent = ViewToQDRect(GetExtent());
  for (int32_t r = 0; r < 6; ++r) {
    const Rect box{rows[r].top, extent.left, rows[r].bottom, int16_t(extent.right - 3)};
    if (int32_t(box.bottom) - box.top >= 8) DrawStringInBox(kNames[r], box, -1);
  }
}

// ---- Results view ---------------------------------------------------------------------------------

std::vector<TORFPlot*> TORFResultsView::ExportPlots() const {
  TOutputGroup* group = FindPartByID(const_cast<TORFResultsView*>(this)->GetPartIDPrefix(), 1);
  if (group == nullptr) return {};
  auto* plot = dynamic_cast<TORFPlot*>(group->FindSubView('grph'));
  if (plot == nullptr) RequireThrow();
  return {plot};
}

bool AnyORFSelected(const std::vector<TORFPlot*>& plots) {
  return std::any_of(plots.begin(), plots.end(), [](TORFPlot* plot) { return plot->HasSelectedORFs(); });
}

void AddORFExportCommands(bool active) {
  TMenu* menu = GetMenuById(kResultsMenuID);
  if (menu == nullptr) return;
  // The commands go with the separator line above them (added together below).
  if (const int16_t first = menu->FindCommand(cExportORFTranslations); first != 0) {
    for (CommandNumber command : {cExportORFSegments, cExportORFTranslations})
      if (const int16_t item = menu->FindCommand(command); item != 0) menu->DeleteItem(item);
    if (first > 1 && menu->GetItem(int16_t(first - 1)).separator) menu->DeleteItem(int16_t(first - 1));
  }
  if (!active) return;
  menu->AppendSeparator();
  menu->AppendItem(ExportText(kTranslationsCommandName), cExportORFTranslations);
  menu->AppendItem(ExportText(kSegmentsCommandName), cExportORFSegments);
}

void TORFResultsView::DoActivate(bool active) {
  if (active) {
    TResultsView::DoActivate(true);
    AddORFExportCommands(true);
    return;
  }
  AddORFExportCommands(false);
  TResultsView::DoActivate(false);
}

void TORFResultsView::EnableMenuCommands() {
  TResultsView::EnableMenuCommands();
  TAnalysis* run = GetAnalysis();
  if (run == nullptr || run->GetState() != kRunFinished) return;
  const bool any = AnyORFSelected(ExportPlots());
  Enable(cExportORFTranslations, any);
  Enable(cExportORFSegments, any);
}

bool TORFResultsView::HandleMenuCommand(CommandNumber command) {
  TAnalysis* run = GetAnalysis();
  if (run != nullptr && (command == cExportORFTranslations || command == cExportORFSegments)) {
    for (TORFPlot* plot : ExportPlots()) {
      if (command == cExportORFTranslations) ExportORFTranslations(*plot, *run);
      else ExportORFSegments(*plot, *run);
    }
    return true;
  }
  return TResultsView::HandleMenuCommand(command);
}

void AlignPlotAreas(TResultsView& view, bool invalidate) {
  struct Entry {
    TOutputView* part;
    TView* plot;
  };
  std::vector<Entry> entries;
  LayoutMargins a, b;
  for (TOutputView* part : view.Parts()) {
    if (part->ReserveLayoutSpace(a, b)) continue;
    if (TView* plot = part->FindSubView('grph')) entries.push_back({part, plot});
  }
  if (entries.empty()) return;
  VCoordinate maxLeft = 0, minRight = 1000000;
  for (const Entry& e : entries) {
    maxLeft = std::max(maxLeft, e.plot->GetFrame().left);
    minRight = std::min(minRight, e.plot->GetFrame().right);
  }
  for (const Entry& e : entries) {
    const VRect f = e.part->GetFrame(), g = e.plot->GetFrame();
    e.part->SetFrame(VRect{f.top, f.left + (maxLeft - g.left), f.bottom, f.right + (minRight - g.right)}, invalidate);
  }
}

void TORFResultsView::LayoutParts(bool invalidate) {
  TResultsView::LayoutParts(invalidate);
  AlignPlotAreas(*this, invalidate);
}

bool EditSharedXAxis(TAnalysis& run, int32_t axisItem, int32_t lastItem) {
  auto* axisResult = dynamic_cast<TGraphResults*>(run.GetResultsItem(axisItem));
  auto* titleResult = dynamic_cast<TNotebookResults*>(run.GetResultsItem(1));
  TAxisFormat* axis = axisResult != nullptr ? axisResult->GetXAxis() : nullptr;
  TTitleFormat* title = titleResult != nullptr ? titleResult->GetTitleFormat() : nullptr;
  if (axis == nullptr || title == nullptr) return false;
  std::unique_ptr<TControlPanelWindow> window(MakeControlPanelWindow(kResultFormattingWindowKind));
  if (window == nullptr) ThrowCException(memFullErr);
  window->AddItem(axis, false);
  window->AddItem(title, false);
  const int32_t part = ResultsFormatPart();
  ResultsFormatPart() = 1;
  TControlPanelItem* first = part == kFormatTitlePart ? static_cast<TControlPanelItem*>(title) : axis;
  const bool confirmed = window->RunModal(first);
  window.reset();
  if (!confirmed) return false;
  float minimum = 0, maximum = 0;
  axis->GetRange(minimum, maximum);
  for (int32_t n = 1; n <= lastItem; ++n) {
    auto* item = dynamic_cast<TGraphResults*>(run.GetResultsItem(n));
    TAxisFormat* x = item != nullptr ? item->GetXAxis() : nullptr;
    if (x == nullptr) continue;
    if (x != axis) {
      x->SetRange(minimum, maximum);
      x->SetTicks(axis->GetMajorStep(), axis->GetMinorCount());
      x->fMajorGrid = axis->fMajorGrid;
      x->fMinorGrid = axis->fMinorGrid;
      x->SetAutomaticTicks(axis->GetAutomaticTicks());
    }
    item->Changed(kAxisFormatChanged, item);
  }
  return true;
}

void TORFResultsView::SelectAllParts() {
  TResultsView::SelectAllParts();
  for (TORFPlot* plot : ExportPlots()) plot->SelectAllORFs();
}

void TORFResultsView::MakeInfo() { fInfo = std::make_unique<TORFInfo>(this); }

std::array<int32_t, 6> CountORFsByFrame(TORFResults& results) {
  std::array<int32_t, 6> counts{};
  std::vector<GraphPoint> piece;
  constexpr int32_t kPiece = 65536;
  for (int32_t frame = 0; frame < kFrameCount && frame < results.DataSets().GetCount(); ++frame) {
    auto* set = dynamic_cast<TGraphPoints*>(results.GetDataSet(frame + 1));
    if (set == nullptr) continue;
    for (int32_t first = 1; first <= set->GetCount(); first += kPiece) {
      set->GetPoints(first, std::min(kPiece, set->GetCount() - first + 1), piece);
      for (const GraphPoint& p : piece) counts[size_t(frame)] += p.x != p.y ? 1 : 0;
    }
  }
  return counts;
}

namespace {

// A count with its thousands apart: 12,345.
std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n);
  for (auto at = int64_t(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return digits;
}

}  // namespace

Str255 DescribeORFCounts(TGeneralInfo* info) {
  auto* figure = info == nullptr ? nullptr : dynamic_cast<TResultsView*>(info->GetOwner());
  TAnalysis* run = figure == nullptr ? nullptr : figure->GetAnalysis();
  const int32_t items = run != nullptr && run->GetResults() != nullptr ? run->GetResults()->GetCount() : 0;
  // The ORFs are the last results item (after the curves of the coding analyses).
  auto* results = items > 0 ? dynamic_cast<TORFResults*>(run->GetResultsItem(items)) : nullptr;
  if (results == nullptr) return "Not Available";
  const std::array<int32_t, 6> counts = CountORFsByFrame(*results);
  std::string text;
  int64_t all = 0;
  for (size_t frame = 0; frame < 3; ++frame) {
    text += "+" + std::to_string(frame + 1) + ": " + Grouped(counts[frame]) + "      -" + std::to_string(frame + 1) +
            ": " + Grouped(counts[frame + 3]) + "\r";
    all += int64_t(counts[frame]) + counts[frame + 3];
  }
  return (text + Grouped(all) + " in all").substr(0, kMaxPString);
}

TInfoView* TORFInfo::MakeInfoView() { return MakeInfoViewOfClass<TORFInfoView>(*this, kORFInfoWindow); }

void TORFInfoView::ShowAll(bool redraw) {
  TAnalysisInfoView::ShowAll(redraw);
  const Str255 text = DescribeORFCounts(GetInfo());
  if (auto* field = dynamic_cast<TStaticText*>(FindSubView('ORFn')); field != nullptr && field->GetText() != text)
    field->SetText(text, redraw);
}

bool TORFResultsView::EditResultsFormat() {
  TAnalysis* run = GetAnalysis();
  if (run == nullptr || run->GetResults() == nullptr || run->GetResults()->GetCount() == 0) return false;
  const int32_t last = run->GetResults()->GetCount();
  if (!EditSharedXAxis(*run, last, last)) return false;
  LayoutParts(true);
  return true;
}

void FollowCodingViewChange(TResultsView& view, ChangeID_AC change) {
  if (change == kResultsPosted) {
    TAnalysis* run = view.GetAnalysis();
    if (run == nullptr) RequireThrow();
    if (auto* first = dynamic_cast<TNotebookResults*>(run->GetResultsItem(1)))
      if (TTitleFormat* title = first->GetTitleFormat()) title->AddDependent(&view);
  } else if (change == kAxisFormatChanged || change == kSettingsItemReadBack) {
    view.LayoutParts(false);
  }
}

// ---- Export ---------------------------------------------------------------------------------------

ORFSpan ORFSpanInSequence(int64_t from, int64_t to, int32_t rangeStart, int32_t sequenceLength) {
  const int64_t lo = std::min(from, to), hi = std::max(from, to);
  ORFSpan span;
  int64_t length = hi - lo + 1;
  int64_t start = rangeStart + lo;
  if (sequenceLength > 0) {
    start = ((start % sequenceLength) + sequenceLength) % sequenceLength;
    length = std::min<int64_t>(length, sequenceLength);
  }
  span.start = int32_t(start);
  span.length = int32_t(length);
  return span;
}

namespace {

struct CExportSource {
  std::unique_ptr<TSequenceReference> reference;  // the run's first input sequence
  SequenceSummary summary;
  int32_t rangeStart = 0;
  Str255 inputName;
};

CExportSource ExportSourceOf(TAnalysis& run) {
  TInputArgs* input = run.GetInputArgs();
  TSequenceSpecifierList* list = input != nullptr ? input->GetSpecifiers() : nullptr;
  TSequenceSpecifier* specifier = list != nullptr ? list->SpecifierAt(1) : nullptr;
  if (specifier == nullptr) ThrowCException(kNoInputError);
  CSequenceRefIterator references(*specifier, kInputTreeFilter);
  TSequenceReference* first = references.First();
  if (first == nullptr) ThrowCException(fnfErr);
  CExportSource source;
  source.reference.reset(first->Clone(nullptr));
  if (!source.reference->DescribeSequence(source.summary)) ThrowCException(fnfErr, 0, source.reference->GetName());
  source.rangeStart = source.reference->GetEffectiveRange().start;
  source.inputName = run.GetInputName();
  return source;
}

// A reference to the residues of one selected ORF in its sequence.
void SetRangeOfORF(TSequenceReference& range, const CExportSource& source, const ORFRecord& orf) {
  const int32_t length = source.summary.length;
  const ORFSpan span = ORFSpanInSequence(orf.from, orf.to, source.rangeStart, length);
  int64_t end = int64_t(span.start) + span.length;
  if (end > length) end -= length;  // through the origin of a circular sequence
  range.SetRange(false, span.start, int32_t(end));
}

// A stream over the residues of one selected ORF in its sequence.
std::unique_ptr<TSequenceStream> StreamOverORF(const CExportSource& source, const ORFRecord& orf) {
  std::unique_ptr<TSequenceReference> range(source.reference->Clone(nullptr));
  SetRangeOfORF(*range, source, orf);
  return TSequenceStream::NewFromSpecifier(*range);
}

// Copies the residues of one ORF after another out of the run's input sequence into sequences of
// their own. The input sequence is acquired once for them all (the export is modal: nothing
// changes it meanwhile), and the residues go from it straight into each new sequence: the same
// residues a stream over the ORF reads (ungapped, upper case, U as T), without the working file
// each such stream fills.
class CORFResidueCopier {
 public:
  explicit CORFResidueCopier(const CExportSource& source)
      : fRange(source.reference->Clone(nullptr)), fSequence(fRange->AcquireSequence()) {
    Require(fSequence != nullptr);
  }
  ~CORFResidueCopier() { fRange->ReleaseSequence(fSequence); }
  CORFResidueCopier(const CORFResidueCopier&) = delete;
  CORFResidueCopier& operator=(const CORFResidueCopier&) = delete;

  // The part of the sequence the ORF covers, as a stream over it would take it.
  EffectiveRange RangeOf(const CExportSource& source, const ORFRecord& orf) {
    SetRangeOfORF(*fRange, source, orf);
    EffectiveRange range = fRange->GetEffectiveRange();
    range.wrapLength = std::max(range.wrapLength, 0);
    return range;
  }

  // Appends the residues of the range to the sequence, as one change of its document's storage.
  void CopyInto(const EffectiveRange& range, TSequence& target) {
    target.RunChange([&] {
      Append(range.start, range.length, target);
      Append(0, range.wrapLength, target);
      target.FlushCache();
    });
  }

 private:
  // Bounded pieces, so that the memory an ORF the length of a genome takes stays small.
  static constexpr int32_t kPiece = 1 << 20;

  void Append(int32_t start, int32_t count, TSequence& target) {
    for (int32_t done = 0; done < count;) {
      const int32_t n = std::min(kPiece, count - done);
      fPiece.resize(size_t(n));
      fSequence->GetResidues(fPiece.data(), n, start + done, kLockAnalysisT);
      target.InsertResidues(target.GetStoredLength(), fPiece.data(), n);
      done += n;
    }
  }

  std::unique_ptr<TSequenceReference> fRange;
  TSequence* fSequence;
  std::vector<uint8_t> fPiece;
};

// Makes the document and one sequence per selected ORF; `fill` writes each sequence. The editor is
// laid out once, at the end, so the time grows as the number of ORFs does. An export that lasts
// longer than a moment shows how far it has come, with a Cancel button; a cancelled or failed one
// closes the half-made document, and the user is left with no document or a whole one.
template <class Fill>
void ExportSelection(const TCRectList& selection, TAnalysis& run, int32_t kind, const char* prefix, Fill fill) {
  if (selection.GetCount() == 0) return;
  CExportSource source = ExportSourceOf(run);
  FSSpec token;
  MSequenceDocument* document = NewSequenceDocumentForKind(kind, Str255(), token);
  Require(document != nullptr);
  int32_t last = 0;
  try {
    CDeferredLayout deferred(*document);
    CWorkProgress progress(
        [](int64_t done, int64_t total) { return CountedProgressLine(ExportText(kProgressLine), done, total); },
        selection.GetCount());
    for (int32_t n = 1; n <= selection.GetCount(); ++n) {
      progress.Step(n - 1);
      const ORFRecord& orf = selection.At(n);
      last = fill(source, orf, orf.from < orf.to, *document, token, Str255(prefix + std::to_string(n)));
      RefreshSequenceInFile(token, last, kExportRefreshReason, true, false);
    }
  } catch (...) {
    if (MDocumentReferences* references = document->GetDocumentReferences()) references->ReferencedDocument().Close(true);
    throw;
  }
  document->RevealSequence(last);
}

// Each sequence of a document keeps its residues in a stream of its own, and a document has only
// so many: a selection of more ORFs than a new document can hold is told so before anything is
// made, rather than failing part-way through the export with the storage's message.
bool FitsInOneDocument(const TCRectList& orfs) {
  if (orfs.GetCount() <= kMaxSequencesPerDocument) return true;
  const std::string params[4] = {Grouped(kMaxSequencesPerDocument), Grouped(orfs.GetCount()), {}, {}};
  ParamText(SubstituteParams(ExportText(kTooManyORFs), params));
  Alert(kExportAlert);
  return false;
}

}  // namespace

void ExportORFTranslations(const TORFPlot& plot, TAnalysis& run) { ExportORFTranslations(plot.GetSelectedORFs(), run); }

void ExportORFSegments(const TORFPlot& plot, TAnalysis& run) { ExportORFSegments(plot.GetSelectedORFs(), run); }

void ExportORFTranslations(const TCRectList& orfs, TAnalysis& run) {
  if (orfs.GetCount() == 0 || !FitsInOneDocument(orfs)) return;
  TAnalysisArgs* args = run.GetArgs();
  Require(args != nullptr);
  args->LoadChosenTable();
  std::unique_ptr<CStream_AC> table = args->OpenTableStream();
  if (table == nullptr) ThrowCException(kNoTableChosenError);
  TCodonMapper mapper;
  mapper.ReadWithThreshold(*table, 0);
  const CExportComment comment(kTranslationTemplate);
  ExportSelection(orfs, run, 2, kTranslationPrefix,
                  [&](const CExportSource& source, const ORFRecord& orf, bool forward, MSequenceDocument&,
                      const FSSpec& token, const Str255& name) {
                    std::unique_ptr<TSequenceStream> over = StreamOverORF(source, orf);
                    TSequenceStream& stream = *over;
                    const int32_t id = AddSequenceToTempDocument(token, 0, name, 1, 0, false);
                    int32_t first = 0, last = 0;
                    stream.GetFirstLastResidueNumbers(first, last);
                    SetSequenceCommentInFile(token, id, comment.Make(first, last, source.inputName, forward));
                    std::unique_ptr<TSequenceReference> made(ReferenceForSequence(token, id));
                    std::unique_ptr<TTempSequenceFileStream> out(
                        NewTempSequenceFileStream(made.get(), kTempStreamOutput, 0, 0));
                    if (forward) stream.CopyToSequenceFile(out.get(), &mapper, true);
                    else stream.CopyComplementToSequenceFile(out.get(), &mapper, true);
                    out->WriteBack();
                    return id;
                  });
}

void ExportORFSegments(const TCRectList& orfs, TAnalysis& run) {
  if (!FitsInOneDocument(orfs)) return;
  std::unique_ptr<CORFResidueCopier> copier;  // made at the first ORF
  const CExportComment comment(kSegmentTemplate);
  ExportSelection(orfs, run, 1, kSegmentPrefix,
                  [&](const CExportSource& source, const ORFRecord& orf, bool forward, MSequenceDocument& document,
                      const FSSpec& token, const Str255& name) {
                    if (copier == nullptr) copier = std::make_unique<CORFResidueCopier>(source);
                    const ORFSpan span = ORFSpanInSequence(orf.from, orf.to, source.rangeStart, source.summary.length);
                    const int32_t first = IndexToResidueNumber(source.summary.firstNumber, span.start, false);
                    const int32_t id = AddSequenceToTempDocument(token, 0, name, first, source.summary.nucleotideType, false);
                    const EffectiveRange range = copier->RangeOf(source, orf);
                    const ResidueNumbering numbering =
                        NumberingOfRange(source.summary.firstNumber, range.start, range.length, range.wrapLength);
                    SetSequenceCommentInFile(token, id,
                                             comment.Make(ResidueNumberAt(numbering, 0),
                                                          ResidueNumberAt(numbering, numbering.totalLength - 1),
                                                          source.inputName, forward));
                    TSequenceTree* tree = document.GetSequenceTree();
                    TSequence* made = tree != nullptr ? tree->FindSequenceById(id) : nullptr;
                    Require(made != nullptr);
                    copier->CopyInto(range, *made);
                    return id;
                  });
}

void RegisterORFResultsClasses() {
  RegisterClass<TORFResults>("TORFResults", kORFResultsClassID);
  RegisterClass<TORFPlot>("TORFPlot");
  RegisterClass<TSingleORFPlot>("TSingleORFPlot");
  RegisterClass<TORFResultsView>("TORFResultsView");
  RegisterClass<TORFFrameLabels>("TORFFrameLabels");
  RegisterClass<TORFInfoView>("TORFInfoView");
}
