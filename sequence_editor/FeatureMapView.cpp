/*
 * Shows a sequence as wrapped lines, with site labels above the residues and translated regions
 * below. Segments, regions, sites and columns share the document's format table and refer to
 * styles by index. The line table is derived: lines are broken first, labels are then placed on
 * them, and heights are recomputed last because label tiers decide them. Drawing, hit testing and
 * selection painting read that table, so a change of content needs a layout before them.
 * Highlights are painted by exclusive or, so each selection change inverts exactly what differs
 * and stores the new state afterwards.
 */
#include "sequence_editor/FeatureMapView.h"

#include <algorithm>
#include <optional>
#include <string>

#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Tracker.h"
#include "platform/core/Streams.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Document.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/PastedSequenceText.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequencePositions.h"
#include "sequence_editor/FeatureMapCommands.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceFormat.h"
#include "ui/DocumentFormatTable.h"
#include "ui/FormatDefinition.h"
#include "ui/FormatString.h"
#include "ui/ShapeView.h"

namespace {

// This is also the most residues a line can hold, because fitting sees one window at a time.
constexpr int32_t kLayoutWindow = 1024;  // residues locked at a time while laying out
constexpr CommandNumber kTrackerCommand = 121;

// The insertion point's four phases: each row written twice makes the 8-byte pattern.
Pattern CaretPattern(int16_t phase) {
  static const uint8_t rows[4][4] = {
      {0x66, 0x33, 0x99, 0xCC}, {0x33, 0x99, 0xCC, 0x66}, {0x99, 0xCC, 0x66, 0x33}, {0xCC, 0x66, 0x33, 0x99}};
  Pattern p;
  // Masking keeps any phase within the rows, and a row's four bytes are read twice: i = 5 takes
  // byte 1.
  for (int i = 0; i < 8; ++i) p.pat[i] = rows[phase & 3][i & 3];
  return p;
}

// Where the host of a document's figure sequences is kept when the document has none of its own.
class CFigureSequenceHost : public MDocumentAttachment {
 public:
  explicit CFigureSequenceHost(TViewDocument& document) : fHost(document) {}
  CBlockDocumentSequenceHost fHost;
};

constexpr OSType kFigureSequenceHostKey = 'SqHo';

// Residues of [from, to) locked for as long as it lives.
class CLockedResidues {
 public:
  // Pairs each lock with its unlock, also when drawing throws in between. The pointer from Get
  // must not be used after this object is gone.
  CLockedResidues(TSequence& sequence, int32_t from, int32_t to) : fSequence(sequence) {
    fBytes = sequence.LockResidues(from, to, 0);
  }
  ~CLockedResidues() { fSequence.UnlockResidues(); }
  const uint8_t* Get() const { return fBytes; }

 private:
  TSequence& fSequence;
  uint8_t* fBytes;
};

}  // namespace

// Prefers the host the document already has and otherwise attaches a new one. A null document
// without a host, or one that is not a TViewDocument, ends in RequireThrow.
MSequenceHost& SequenceHostForDocument(TDocument* document) {
  if (MSequenceHost* host = SequenceHostOfDocument(document)) return *host;
  auto* viewDocument = dynamic_cast<TViewDocument*>(document);
  if (viewDocument == nullptr) RequireThrow();
  auto attachment = std::make_unique<CFigureSequenceHost>(*viewDocument);
  // Taken before the attachment is moved. Moving the unique_ptr does not move the object, so the
  // reference stays good for as long as the document keeps the attachment.
  MSequenceHost& host = attachment->fHost;
  viewDocument->AdoptAttachment(kFigureSequenceHostKey, std::move(attachment));
  return host;
}

// ---- making ----------------------------------------------------------------------------------

TSequenceFeatureView::TSequenceFeatureView() = default;

// Makes a deep copy: lines and settings are copied as values, the feature arrays and the sequence
// are cloned. A view that has no arrays or no sequence yet gives a copy without them.
TSequenceFeatureView::TSequenceFeatureView(const TSequenceFeatureView& other, TEventHandler* handler)
    : TFeatureMapPane(other, handler),
      fLines(other.fLines),
      fDefaultStyleIndex(other.fDefaultStyleIndex),
      fLayoutWidth(other.fLayoutWidth),
      fDisplay(other.fDisplay),
      fSelectionKind(other.fSelectionKind) {
  if (other.fSegments) {
    fSegments = other.fSegments->CloneFeatures();
    // The selected text range is carried over in a step of its own after the segments are cloned.
    int32_t s = 0, e = 0;
    other.fSegments->GetSelection(s, e);
    fSegments->SetSelection(s, e);
    fRegions = other.fRegions->CloneFeatures();
    fSites = other.fSites->CloneFeatures();
    fColumns = other.fColumns->CloneFeatures();
    // The copied styles are indices of the other document's format table: they move into this
    // one's, which outlives the other (a clipboard's document goes with the next copy).
    if (auto* document = dynamic_cast<TViewDocument*>(GetDocument())) BindFormatTable(&GetDocumentFormatArray(*document));
  }
  if (other.fSequence) {
    TDocument* document = GetDocument();
    // Without a document the sequence is cloned with a null host.
    MSequenceHost* host = document != nullptr ? &SequenceHostForDocument(document) : nullptr;
    fSequence.reset(other.fSequence->CloneForHandler(host));
  }
}

TSequenceFeatureView::~TSequenceFeatureView() = default;

bool TSequenceFeatureView::KeepsDataInStreams(const std::set<uint16_t>& streams) {
  return fSequence != nullptr && fSequence->KeepsResiduesInAnyOf(streams);
}

// Looks the table up at each call, so the result follows the view when it moves to another
// document. A view outside a TViewDocument cannot use it.
TFormatArray& TSequenceFeatureView::FormatTable() const {
  auto* document = dynamic_cast<TViewDocument*>(GetDocument());
  if (document == nullptr) RequireThrow();
  return GetDocumentFormatArray(*document);
}

// The arrays are made together on one table, which is why a test of fSegments elsewhere stands for
// all of them.
void TSequenceFeatureView::MakeArrays(TFormatArray* table) {
  fSegments = std::make_unique<TFeatureSegments>(table);
  fRegions = std::make_unique<TFeatureRegions>(table);
  fSites = std::make_unique<TFeatureSites>(table);
  fColumns = std::make_unique<TFeatureColumns>(table);
}

void TSequenceFeatureView::DidCreateFromResource() {
  TFeatureMapPane::DidCreateFromResource();
  // Needs the view to be in its document already, since FormatTable throws without one.
  MakeArrays(&FormatTable());
}

void TSequenceFeatureView::SetDocument(TDocument* document) {
  // Compared with the old document before the base class takes the new one. A null document, or a
  // view without arrays, has no styles to move.
  const bool moved = document != nullptr && document != GetDocument() && fSegments != nullptr;
  if (moved) {
    auto* viewDocument = dynamic_cast<TViewDocument*>(document);
    if (viewDocument == nullptr) RequireThrow();
    BindFormatTable(&GetDocumentFormatArray(*viewDocument));
  }
  TFeatureMapPane::SetDocument(document);
}

void TSequenceFeatureView::BindFormatTable(TFormatArray* table) {
  if (table == fSegments->GetFormatTable()) return;
  // The old index means something in the old table alone, so the style is read through the
  // segments before they are rebound. The same definition may have index 3 in one table and 8 in
  // the other.
  fDefaultStyleIndex = table->FindOrAddDefinition(fSegments->GetStyle(fDefaultStyleIndex));
  fSegments->RebindFormatTable(table);
  fRegions->RebindFormatTable(table);
  fSites->RebindFormatTable(table);
  fColumns->RebindFormatTable(table);
}

// Guards methods that use the sequence and the feature arrays without testing for them.
void TSequenceFeatureView::Need() const {
  if (!fSequence || !fSegments) RequireThrow();
}

FormatDefinition TSequenceFeatureView::GetDefaultStyle() const {
  FormatDefinition d;
  // Before the arrays exist the result is a definition as its constructor leaves it.
  if (fSegments) FormatTable().GetDefinition(fDefaultStyleIndex, d);
  return d;
}

// Reports 0 without a sequence, 2 for a peptide and 1 for anything else, RNA included.
int16_t TSequenceFeatureView::GetSequenceKind() const {
  if (!fSequence) return 0;
  return fSequence->GetKind() == kSequenceKindPeptide ? 2 : 1;
}

// Takes a copy of the sequence and starts segments and columns afresh. It does not break lines:
// those come with SetLayoutWidth or ApplySequenceFormat, so one of them has to follow.
void TSequenceFeatureView::SetSequence(const TSequence& sequence) {
  if (!fSegments) MakeArrays(&FormatTable());
  fSequence.reset(sequence.CloneForHandler(&SequenceHostForDocument(GetDocument())));
  // The positions are what the conversions between gapped and ungapped places read, as in a site
  // search or in CutPosition.
  fSequence->SetKeepsPositions(true);
  (void)fSequence->RebuildPositions();
  // The view's own style: Monaco 9 in the sequence's default face and colour.
  FormatDefinition style;
  int16_t monaco = 0;
  GetFNum("monaco", &monaco);
  style.definedMask = kDefinesTextFont | kDefinesTextFace | kDefinesTextSize | kDefinesTextColor;
  style.validMask = style.definedMask;
  style.textFont = monaco;
  style.textSize = 9;
  style.textFace = fSequence->GetDefaultStyle().face & 0x7F;
  style.textColor = fSequence->GetDefaultStyle().color;
  TFormatArray& table = FormatTable();
  fDefaultStyleIndex = table.FindOrAddDefinition(style);
  // The gap between the numbers and the residues is as wide as one space in this style.
  fDisplay.numberGap = StyleTextWidth(style, " ");
  const int32_t length = fSequence->GetLength(0);
  fSegments->DeleteAll();
  fSegments->AddDefaultSegment(length, style);
  fColumns->DeleteAll();
  fColumns->AddColumn(FeatureColumn{0, length, fDefaultStyleIndex, 0, 0, 0, kLeftPositionColumn});
  fColumns->AddColumn(FeatureColumn{0, length, fDefaultStyleIndex, kColumnOnRight, 0, 0, kRightPositionColumn});
  // A peptide has no complementary strand and is not translated, so both displays are switched
  // off.
  if (GetSequenceKind() != 1) {
    fDisplay.showComplement = false;
    fDisplay.showRegions = false;
  }
  // The residues' own style runs carry over onto the segments.
  StyleRunIterator runs(fSequence->GetStyleRuns());
  runs.SetRange(0, length);
  for (; runs.HasMore(); runs.Next()) {
    ResidueStyle face;
    int32_t start = 0, count = 0;
    runs.Get(face, start, count);
    // Residues in the default style are already covered by the default segment.
    if (count <= 0 || (face == fSequence->GetDefaultStyle())) continue;
    // Splitting at both ends gives the run a segment of its own: a run of 5 at position 10 is
    // split at 10 and at 15, and the style below then reaches nothing outside it.
    fSegments->SplitAt(start);
    fSegments->SplitAt(start + count);
    const ArrayIndex_AC i = fSegments->IndexAt(start);
    if (i == 0) continue;
    // Starts from the segment's own style, so font and size stay and just face and colour change.
    FormatDefinition d = fSegments->GetStyle(fSegments->At(i).styleIndex);
    d.textFace = face.face & 0x7F;
    d.textColor = face.color;
    (void)fSegments->SetSegmentStyle(i, d);
  }
}

// Builds the lines from a given residue count and given metrics, without measuring text. The
// complement is switched off because these lines have room for one strand.
void TSequenceFeatureView::ApplySequenceFormat(const TSequenceFormat& format) {
  Need();
  FormatDefinition style = GetDefaultStyle();
  style.textFont = format.font;
  style.textSize = format.size;
  // The mark belongs to saving the old definition and must not go into the new one.
  style.saveMark = 0;
  fDefaultStyleIndex = FormatTable().FindOrAddDefinition(style);
  fDisplay.showComplement = false;
  fLines.complementShift = 0;
  fLines.Clear();
  const int32_t length = fSequence->GetLength(0);
  const int32_t perLine = std::max(1, format.residuesPerLine);
  // Rounds up: 125 residues at 60 per line give 124 / 60 + 1 = 3 lines. An empty sequence at 60
  // per line still gets one line, since -1 / 60 is 0.
  const int32_t count = (length - 1) / perLine + 1;
  for (int32_t i = 0; i < count; ++i)
    fLines.Append(FeatureLine{i * perLine, i * format.lineHeight, 0, format.leading, format.ascent, format.descent});
  fLines.totalHeight = count * format.lineHeight;
  fLines.sequenceLength = length;
  fLines.textWidth = format.lineWidth;
  (void)MeasureColumns();
  AdjustFrame();
}

// Measures the first and last number in each column's own style and keeps the wider. The result
// tells what changed: 0x001 is set for either column, and 0x100 in addition for the left one,
// whose width can shift the residues.
int32_t TSequenceFeatureView::MeasureColumns() {
  Need();
  const Str255 first = std::to_string(fSequence->IndexToNumber(0));
  const Str255 last = std::to_string(fSequence->IndexToNumber(fSequence->GetLength(0)));
  auto width = [&](OSType id) -> int16_t {
    const ArrayIndex_AC i = fColumns->IndexOfID(id);
    // A column that is not in the array is measured in the default style.
    const FormatDefinition d = i != 0 ? fColumns->GetStyle(fColumns->At(i).styleIndex) : GetDefaultStyle();
    return std::max(StyleTextWidth(d, first), StyleTextWidth(d, last));
  };
  const int16_t left = width(kLeftPositionColumn), right = width(kRightPositionColumn);
  int32_t result = 0;
  if (left != fDisplay.leftNumberWidth) result |= 0x101;
  if (right != fDisplay.rightNumberWidth) result |= 0x001;
  fDisplay.leftNumberWidth = left;
  fDisplay.rightNumberWidth = right;
  return result;
}

TFeatureMapPane::PositionColumns TSequenceFeatureView::GetPositionColumns() const {
  PositionColumns c;
  c.leftShown = fDisplay.showLeftNumbers;
  c.rightShown = fDisplay.showRightNumbers;
  c.leftNumberWidth = fDisplay.leftNumberWidth;
  c.rightNumberWidth = fDisplay.rightNumberWidth;
  c.gap = fDisplay.numberGap;
  c.leftAreaWidth = fDisplay.leftMargin;
  c.rightAreaWidth = fDisplay.rightMargin;
  return c;
}

void TSequenceFeatureView::SetLayoutWidth(int32_t width) {
  // Kept even when there is nothing to lay out yet, so that reading a map from a stream can lay it
  // out at once.
  fLayoutWidth = width;
  if (fSequence && fSegments) LayoutAll();
}

// ---- layout ----------------------------------------------------------------------------------

int32_t TSequenceFeatureView::LeftArea() const {
  // The margin is a minimum. With a margin of 20, a gap of 6 and numbers 30 wide, the area is 36;
  // with the numbers hidden it is 20.
  if (!fDisplay.showLeftNumbers) return fDisplay.leftMargin;
  return std::max<int32_t>(fDisplay.leftMargin, fDisplay.numberGap + fDisplay.leftNumberWidth);
}

int32_t TSequenceFeatureView::RightArea() const {
  if (!fDisplay.showRightNumbers) return fDisplay.rightMargin;
  return std::max<int32_t>(fDisplay.rightMargin, fDisplay.numberGap + fDisplay.rightNumberWidth);
}

// Adds the site band, the text and the region band, without the spacing below, which callers add.
// A text height of 12 with the complement shown and a site band of 10 gives 10 + 24 = 34 before
// regions.
int32_t TSequenceFeatureView::LineHeight(int32_t index) const {
  const FeatureLine line = fLines.GetLine(index);
  const int32_t end = fLines.GetLineEnd(index);
  int32_t height = line.siteBand + (int32_t(line.TextHeight()) << (fDisplay.showComplement ? 1 : 0));
  if (fDisplay.showRegions && !fRegions->IsEmpty()) height += fRegions->BandHeight(line.lineStart, end);
  return height;
}

// Breaks the sequence into lines and stacks them. The site bands used here come from the label
// tiers as they were, so after sites or line breaks change, LayoutSites and RecomputeLineHeights
// must follow, as LayoutAll does.
void TSequenceFeatureView::LayoutLines() {
  Need();
  fLines.complementShift = fDisplay.showComplement ? 1 : 0;
  const int32_t width = TextAreaWidth();
  const int32_t length = fSequence->GetLength(0);
  fLines.Clear();
  int32_t top = 0;
  for (int32_t h = 0; h < length;) {
    const int32_t to = std::min(h + kLayoutWindow, length);
    int32_t t = 0;
    {
      // The braces end the lock as soon as the fit is known; the window then moves on to the start
      // of the next line.
      CLockedResidues lock(*fSequence, h, to);
      t = FitResidueCount(ResidueRun{*fSegments, lock.Get(), h, to, 0}, width, false, true);
    }
    // A width too small for a residue stops the layout; the map shows the lines made so far.
    if (t <= 0) break;
    FeatureLine line;
    line.lineStart = h;
    line.lineTop = top;
    line.siteBand = fDisplay.showSites && !fSites->IsEmpty() ? fSites->BandHeight(h, h + t) : 0;
    GetTextMetrics(*fSegments, h, h + t, line.leading, line.ascent, line.descent);
    fLines.Append(line);
    int32_t height = line.siteBand + (int32_t(line.TextHeight()) << fLines.complementShift);
    if (fDisplay.showRegions && !fRegions->IsEmpty()) height += fRegions->BandHeight(h, h + t);
    // Spacing is added below every line, the last one included, and so is part of the total
    // height.
    top += height + fDisplay.lineSpacing;
    h += t;
  }
  // Set after the loop, so the totals describe the lines that were really made, while
  // sequenceLength covers the whole sequence even if the loop stopped early.
  fLines.textWidth = width;
  fLines.totalHeight = top;
  fLines.sequenceLength = length;
}

int32_t TSequenceFeatureView::XOfPosition(int32_t lineIndex, int32_t position) const {
  const int32_t start = fLines.GetLineStart(lineIndex);
  if (position <= start) return LeftArea();
  // No residue bytes are passed: the measure goes by segment styles and positions, so nothing has
  // to be locked.
  return LeftArea() + MeasureResidueText(ResidueRun{*fSegments, nullptr, start, position, 0});
}

// Gives each site its x first and then stacks the labels, as the tiers depend on where labels lie
// beside each other. Without sites or lines there is nothing to place.
void TSequenceFeatureView::LayoutSites() {
  Need();
  if (fSites->IsEmpty() || fLines.GetCount() == 0) return;
  int32_t line = 1;
  for (FeatureSite& site : *fSites) {
    // The line found for the previous site is passed along as the place to look from.
    line = fLines.LineAtPosition(site.start, line);
    site.x = XOfPosition(line, site.start);
  }
  // Tiers are worked out line by line, so labels compete for room just with those on their own
  // line.
  for (int32_t i = 1; i <= fLines.GetCount(); ++i) fSites->LayoutLabelTiers(fLines.GetLineStart(i), fLines.GetLineEnd(i));
}

// Keeps the line breaks and renews bands, text metrics and tops. It is needed after the label
// tiers have changed, because a taller site band pushes its text and the lines below it down.
void TSequenceFeatureView::RecomputeLineHeights() {
  Need();
  fLines.complementShift = fDisplay.showComplement ? 1 : 0;
  int32_t top = 0;
  for (int32_t i = 1; i <= fLines.GetCount(); ++i) {
    FeatureLine line = fLines.GetLine(i);
    const int32_t end = line.nextStart;
    line.lineTop = top;
    line.siteBand = fDisplay.showSites && !fSites->IsEmpty() ? fSites->BandHeight(line.lineStart, end) : 0;
    GetTextMetrics(*fSegments, line.lineStart, end, line.leading, line.ascent, line.descent);
    // The line must be stored before LineHeight is called, since that reads the new bands and
    // metrics back from the table.
    fLines.SetLine(i, line);
    top += LineHeight(i) + fDisplay.lineSpacing;
  }
  fLines.totalHeight = top;
}

int32_t TSequenceFeatureView::WholeLinesBottom(int32_t v) const {
  if (fLines.GetCount() == 0) return 0;
  const FeatureLine line = fLines.GetLine(fLines.LineAtV(v));
  // The line holding v ends below it: the lines before it end where it starts.
  return line.nextTop <= v ? line.nextTop : line.lineTop;
}

bool TSequenceFeatureView::GetShownResidues(int32_t top, int32_t bottom, ShownResidues& shown) const {
  if (!fSequence || fLines.GetCount() == 0) return false;
  // A line cut at the top is given up only if another line begins inside the area; otherwise it is
  // all there is to report.
  int32_t first = fLines.LineAtV(top);
  if (fLines.GetLine(first).lineTop < top && first < fLines.GetCount() && fLines.GetLine(first + 1).lineTop < bottom)
    ++first;
  int32_t last = fLines.LineAtV(std::max(top, bottom - 1), first);
  // The same rule at the bottom, where the first line is kept in any case so that the range is not
  // empty.
  if (last > first && fLines.GetLine(last).nextTop > bottom) --last;
  shown.first = fSequence->IndexToNumber(fLines.GetLineStart(first));
  // Line ends are exclusive, so the last residue is one before.
  shown.last = fSequence->IndexToNumber(fLines.GetLineEnd(last) - 1);
  shown.sequenceFirst = fSequence->IndexToNumber(0);
  shown.sequenceLast = fSequence->IndexToNumber(std::max(0, fSequence->GetLength(0) - 1));
  return true;
}

// The order matters: labels need the lines, and the final heights need the label tiers.
void TSequenceFeatureView::LayoutAll() {
  LayoutLines();
  LayoutSites();
  RecomputeLineHeights();
  AdjustFrame();
}

void TSequenceFeatureView::AdjustFrame() {
  // At least one pixel each way, so a map without lines still has a frame.
  const VPoint size{std::max<int32_t>(fLines.totalHeight, 1), std::max<int32_t>(fLayoutWidth, 1)};
  if (!(GetSize() == size)) Resize(size, true);
}

// ---- drawing ---------------------------------------------------------------------------------

bool TSequenceFeatureView::VisibleLines(const VRect& area, int32_t& first, int32_t& last) const {
  // The area is cut to the laid out height first, so empty space below the last line finds no
  // lines.
  return fLines.LinesInRect(std::max(0, area.top), std::min(area.bottom, fLines.totalHeight), first, last);
}

void TSequenceFeatureView::Draw(const VRect& area) {
  if (!fSequence || !fSegments) return;
  int32_t first = 0, last = 0;
  if (!VisibleLines(area, first, last)) return;
  TextFace(StyleParameter(fSequence->GetDefaultStyle().face & 0x7F));
  RGBForeColor(&fSequence->GetDefaultStyle().color);
  // The kind is tested as well as the flag, so a peptide never gets a second strand.
  const bool complement = fDisplay.showComplement && GetSequenceKind() == 1;
  const uint8_t* table = fSequence->IsRNA() ? gRNAComplementTable : gDNAComplementTable;
  std::string complemented;
  for (int32_t i = first; i <= last; ++i) {
    const int32_t from = fLines.GetLineStart(i), to = fLines.GetLineEnd(i);
    // Residues are locked one line at a time and released at the end of each turn.
    CLockedResidues lock(*fSequence, from, to);
    const Point pen = ViewToQDPt(VPoint{fLines.GetBaseline(i), LeftArea()});
    MoveTo(pen.h, pen.v);
    DrawFeatureResidueText(ResidueRun{*fSegments, lock.Get(), from, to, 0});
    if (complement && table != nullptr) {
      // The complement is built in a copy, as the locked bytes belong to the sequence. It is not
      // reversed: each letter stands under the residue it pairs with.
      complemented.assign(reinterpret_cast<const char*>(lock.Get()), size_t(to - from));
      for (char& c : complemented) c = char(table[uint8_t(c)]);
      const Point low = ViewToQDPt(VPoint{fLines.GetComplementBaseline(i), LeftArea()});
      MoveTo(low.h, low.v);
      DrawFeatureResidueText(ResidueRun{*fSegments, reinterpret_cast<const uint8_t*>(complemented.data()), from, to, 0});
    }
  }
  if (fDisplay.showRegions) DrawRegions(first, last);
  if (fDisplay.showSites) DrawSites(first, last);
  DrawNumbers(first, last);
  if (fDisplay.showSeparators) DrawLineRules(area);
}

void TSequenceFeatureView::DrawRegions(int32_t firstLine, int32_t lastLine) {
  const int32_t from = fLines.GetLineStart(firstLine), to = fLines.GetLineEnd(lastLine);
  // The walk is bounded by the end of the last line shown; regions that end before the first one
  // are dropped in the loop.
  const FeatureWalk w = fRegions->Walk(to);
  for (ArrayIndex_AC r = w.first; r <= w.last; ++r) {
    FeatureRegion& region = fRegions->At(r);
    // A translation of fewer residues than a codon has no stretch and so no letters to draw.
    if (region.end <= from || !region.texts[3] || region.texts[3]->size() < 8) continue;
    const FormatDefinition style = fRegions->GetStyle(region.styleIndex);
    // The style goes into the port just for measuring here, and the saver puts the port back
    // afterwards.
    const FontInfo metrics = [&] {
      FontInfo info;
      CPortSaver saver(GetQDGlobalsThePort());
      style.ApplyToPort();
      GetFontInfo(&info);
      return info;
    }();
    style.ApplyToPort();
    TranslationCursor cursor(*fSegments, region, nullptr);
    // The codons before the first line shown are counted, not drawn.
    int32_t counter = 0;
    // Sums the residues of each stretch up to the first one shown. For stretches 0 to 100 and 150
    // to 300 with drawing from 200, that is 100 + 50 = 150, so the codons go on from there.
    for (const auto& [a, b] : TranslationCursor::Stretches(region)) counter += std::max(0, std::min(b, std::max(from, region.start)) - a);
    const int32_t lineFrom = std::max(firstLine, fLines.LineAtPosition(region.start));
    for (int32_t i = lineFrom; i <= lastLine; ++i) {
      const int32_t ls = fLines.GetLineStart(i), le = fLines.GetLineEnd(i);
      const int32_t a = std::max(ls, region.start), b = std::min(le, region.end);
      // Nothing of the region lies on this line. A line that starts at or past the region's end
      // finishes the region, and otherwise the next line is tried.
      if (a >= b) {
        if (ls >= region.end) break;
        continue;
      }
      // The residues from the line's start up to the region give both the x of the first letter
      // and the group phase, so the codon row keeps the spacing of the residues above it.
      const ResidueRun before{*fSegments, nullptr, ls, a, 0};
      const int32_t x = LeftArea() + MeasureResidueText(before);
      // Regions hang below the text: the tier is added to the text's bottom, and the ascent takes
      // the pen down to the baseline.
      const int32_t y = fLines.GetTextBottom(i) + region.tierTop + metrics.ascent - 1;
      const Point pen = ViewToQDPt(VPoint{y, x});
      MoveTo(pen.h, pen.v);
      cursor.DrawCodonRow(a, b, counter, fDisplay.showLeftNumbers, fDisplay.showRightNumbers, GroupPhaseAfter(before));
    }
  }
}

// Goes line by line, so each label is placed against the text top of the line it belongs to.
void TSequenceFeatureView::DrawSites(int32_t firstLine, int32_t lastLine) {
  for (int32_t i = firstLine; i <= lastLine; ++i) {
    const FeatureWalk w = fSites->Walk(fLines.GetLineStart(i), fLines.GetLineEnd(i));
    for (ArrayIndex_AC s = w.first; s <= w.last; ++s) {
      const FeatureSite& site = fSites->At(s);
      const FormatDefinition style = fSites->GetStyle(site.styleIndex);
      style.ApplyToPort();
      FontInfo info;
      GetFontInfo(&info);
      // Tiers count upward from the residues. With the text top at 100, a descent of 3 and a tier
      // at 12, the baseline is 85 and the label's bottom is 88, which is also the bottom SiteRect
      // uses.
      const Point pen = ViewToQDPt(VPoint{fLines.GetTextTop(i) - info.descent - site.tierTop, site.x});
      MoveTo(pen.h, pen.v);
      DrawString(fSites->EnzymeOf(site).name);
    }
  }
}

// Left numbers are aligned to end one gap before the residues, and right numbers begin one gap
// after the text width. The left shows the first residue of the line, the right its last.
void TSequenceFeatureView::DrawNumbers(int32_t firstLine, int32_t lastLine) {
  auto styleOf = [&](OSType id) {
    const ArrayIndex_AC c = fColumns->IndexOfID(id);
    return c != 0 ? fColumns->GetStyle(fColumns->At(c).styleIndex) : GetDefaultStyle();
  };
  for (int32_t i = firstLine; i <= lastLine; ++i) {
    const int32_t baseline = fLines.GetBaseline(i);
    if (fDisplay.showLeftNumbers) {
      styleOf(kLeftPositionColumn).ApplyToPort();
      // Set again after the style, so that just the low seven bits of the face reach the port.
      TextFace(StyleParameter(styleOf(kLeftPositionColumn).textFace & 0x7F));
      const Str255 n = std::to_string(fSequence->IndexToNumber(fLines.GetLineStart(i)));
      // StringWidth measures in the port's current font, so the style has to be applied before
      // this.
      const Point pen = ViewToQDPt(VPoint{baseline, LeftArea() - fDisplay.numberGap - StringWidth(n)});
      MoveTo(pen.h, pen.v);
      DrawString(n);
    }
    if (fDisplay.showRightNumbers) {
      styleOf(kRightPositionColumn).ApplyToPort();
      TextFace(StyleParameter(styleOf(kRightPositionColumn).textFace & 0x7F));
      const Str255 n = std::to_string(fSequence->IndexToNumber(fLines.GetLineEnd(i) - 1));
      const Point pen = ViewToQDPt(VPoint{baseline, LeftArea() + fLines.textWidth + fDisplay.numberGap});
      MoveTo(pen.h, pen.v);
      DrawString(n);
    }
  }
}

void TSequenceFeatureView::DrawLineRules(const VRect& area) {
  int32_t first = 0, last = 0;
  if (!VisibleLines(area, first, last)) return;
  PenState saved;
  GetPenState(&saved);
  Pattern gray;
  GetQDGlobalsLightGray(&gray);
  PenPat(&gray);
  // With exclusive or a second pass removes the rules, and ApplyFeatureLayout relies on that to
  // switch separators off without a redraw.
  PenMode(patXor);
  ForeColor(blackColor);
  for (int32_t i = first; i <= last; ++i) {
    // Puts the rule in the middle of the spacing below a line: with the next line at 120 and a
    // spacing of 10, it covers the pixel row from 114 to 115.
    const int32_t bottom = fLines.GetLine(i).nextTop - fDisplay.lineSpacing / 2;
    const Rect r = ViewToQDRect(VRect{bottom - 1, 0, bottom, GetSize().h});
    PaintRect(&r);
  }
  SetPenState(&saved);
}

// ---- highlighting ----------------------------------------------------------------------------

bool TSequenceFeatureView::IsHighlightOn() const {
  // Inside a figure the selection adorner shows the highlight while the window is active.
  if (GetHighlightState() == hlOn) return true;
  return FindAdorner('sele') != nullptr && FigureHiliteState(this) == hlOn;
}

// True tells the caller to invert the difference on screen at once. False means either that no
// redraw is wanted or that the visible part was invalidated, and the caller then just stores the
// new state.
bool TSequenceFeatureView::DrawSelectionChange(bool redraw) {
  if (!redraw) return false;
  if (IsHighlightOn() && Focus()) return true;
  // Not shown as highlight now: the screen catches up at the next update.
  VRect visible;
  if (GetVisibleRect(visible)) InvalidateVRect(visible);
  return false;
}

// Calling it twice on the same area restores the screen, so callers must not paint an item whose
// state stays the same. Empty rectangles are left out.
void TSequenceFeatureView::InvertRect(const VRect& rect) {
  if (rect.bottom <= rect.top || rect.right <= rect.left) return;
  const Rect r = ViewToQDRect(rect);
  PenState saved;
  GetPenState(&saved);
  PenMode(patXor);
  PaintRect(&r);
  SetPenState(&saved);
}

// Gives the area of the residues from one position to another on a line, over the line's full
// height. A range that reaches the line's start or end runs to the edge of the text area, so
// wholly selected lines show as full bars.
VRect TSequenceFeatureView::LinePartRect(int32_t line, int32_t from, int32_t to, bool textArea) const {
  const FeatureLine l = fLines.GetLine(line);
  const int32_t textLeft = textArea ? LeftArea() : 0;
  const int32_t textRight = textArea ? GetSize().h - RightArea() : GetSize().h;
  VRect r{l.lineTop, textLeft, l.nextTop, textRight};
  if (from > l.lineStart) r.left = textLeft + MeasureResidueText(ResidueRun{*fSegments, nullptr, l.lineStart, from, 0});
  if (to < l.nextStart) r.right = textLeft + MeasureResidueText(ResidueRun{*fSegments, nullptr, l.lineStart, to, 0});
  // For a caret at the end of a line the right side would otherwise still be the edge of the text
  // area.
  if (from == to) r.right = r.left;
  return r;
}

void TSequenceFeatureView::PaintTextRange(int32_t from, int32_t to) {
  if (from >= to) return;
  int32_t first = 0, last = 0;
  if (!fLines.LinesInRange(from, to, first, last)) return;
  for (int32_t i = first; i <= last; ++i) {
    VRect r = LinePartRect(i, std::max(from, fLines.GetLineStart(i)), std::min(to, fLines.GetLineEnd(i)), true);
    // Limits the highlight to the residue rows, leaving site labels and regions to
    // PaintSelectedItems.
    r.top = fLines.GetTextTop(i);
    r.bottom = fLines.GetTextBottom(i);
    InvertRect(r);
  }
}

void TSequenceFeatureView::InvalidateTextRange(int32_t from, int32_t to) {
  if (from >= to) return;
  int32_t first = 0, last = 0;
  // Unlike PaintTextRange this keeps the full line height, so the bands above and below the
  // residues are drawn again too.
  if (!fLines.LinesInRange(from, to, first, last)) return;
  for (int32_t i = first; i <= last; ++i)
    InvalidateVRect(LinePartRect(i, std::max(from, fLines.GetLineStart(i)), std::min(to, fLines.GetLineEnd(i)), true));
}

// Painted by exclusive or, so a second call with the same position and phase takes the caret away.
// It must be erased before the selection or the phase changes.
void TSequenceFeatureView::DrawCaret(int32_t position) {
  if (fLines.GetCount() == 0) return;
  // A position that ends a line is drawn at the next line's start, except at the very end.
  const int32_t line = position >= fLines.sequenceLength ? fLines.GetCount() : fLines.LineAtPosition(position);
  const VRect part = LinePartRect(line, position, position, true);
  const VRect bar{fLines.GetTextTop(line), part.left, fLines.GetTextBottom(line), part.left + 1};
  PenState saved;
  GetPenState(&saved);
  const Pattern p = CaretPattern(fCaretPhase);
  PenPat(&p);
  PenMode(patXor);
  const Rect r = ViewToQDRect(bar);
  PaintRect(&r);
  SetPenState(&saved);
}

// Moves a caret already on screen to its next phase in one pass, without erasing it in between.
void TSequenceFeatureView::StepCaret(int32_t position) {
  const int16_t next = int16_t((fCaretPhase + 1) % 4);
  if (fLines.GetCount() > 0) {
    const int32_t line = position >= fLines.sequenceLength ? fLines.GetCount() : fLines.LineAtPosition(position);
    const VRect part = LinePartRect(line, position, position, true);
    const Pattern a = CaretPattern(fCaretPhase), b = CaretPattern(next);
    Pattern x;
    // The screen holds the background combined with a. Painting a ^ b over it cancels a and leaves
    // the background combined with b, which is what DrawCaret would show for the next phase.
    for (int i = 0; i < 8; ++i) x.pat[i] = uint8_t(a.pat[i] ^ b.pat[i]);
    PenState saved;
    GetPenState(&saved);
    PenPat(&x);
    PenMode(patXor);
    const Rect r = ViewToQDRect(VRect{fLines.GetTextTop(line), part.left, fLines.GetTextBottom(line), part.left + 1});
    PaintRect(&r);
    SetPenState(&saved);
  }
  // The phase moves on even when there are no lines to paint.
  fCaretPhase = next;
}

// Expects a line the region touches. Where the region goes on past the line, the rectangle runs to
// the edge of the text area.
VRect TSequenceFeatureView::RegionRect(const FeatureRegion& region, int32_t line) const {
  const int32_t ls = fLines.GetLineStart(line), le = fLines.GetLineEnd(line);
  const int32_t left = region.start > ls ? XOfPosition(line, region.start) : LeftArea();
  const int32_t right = region.end < le ? XOfPosition(line, region.end) : GetSize().h - RightArea();
  const int32_t top = fLines.GetTextBottom(line) + region.tierTop;
  return VRect{top, left, top + region.labelHeight, right};
}

VRect TSequenceFeatureView::SiteRect(const FeatureSite& site) const {
  // A map too narrow for one residue has no lines, and so no label shown.
  if (fLines.GetCount() == 0) return VRect{};
  const int32_t line = fLines.LineAtPosition(site.start);
  // Must agree with DrawSites, or highlights and clicks would miss the label as it is drawn.
  const int32_t bottom = fLines.GetTextTop(line) - site.tierTop;
  return VRect{bottom - site.labelHeight, site.x, bottom, site.x + site.labelWidth};
}

// Any id other than the left column's is taken as the right one. The rectangle spans the whole
// height of the map.
VRect TSequenceFeatureView::ColumnRect(OSType id) const {
  if (id == kLeftPositionColumn) {
    const int32_t right = LeftArea() - fDisplay.numberGap;
    return VRect{0, right - fDisplay.leftNumberWidth, GetSize().v, right};
  }
  const int32_t left = GetSize().h - RightArea() + fDisplay.numberGap;
  return VRect{0, left, GetSize().v, left + fDisplay.rightNumberWidth};
}

// Inverts the marked items of the current selection kind within the lines shown. Text is not
// handled here because DoHighlightSelection paints it.
void TSequenceFeatureView::PaintSelectedItems(const VRect& area) {
  int32_t first = 0, last = 0;
  if (!VisibleLines(area, first, last)) return;
  const int32_t from = fLines.GetLineStart(first), to = fLines.GetLineEnd(last);
  switch (fSelectionKind) {
    case FeatureSelection::kColumns:
      for (const FeatureColumn& c : *fColumns) {
        const bool shown = c.columnID == kLeftPositionColumn ? fDisplay.showLeftNumbers : fDisplay.showRightNumbers;
        if ((c.flags & kFeatureSelected) != 0 && shown) InvertRect(ColumnRect(c.columnID));
      }
      break;
    case FeatureSelection::kSites: {
      const FeatureWalk w = fSites->Walk(from, to);
      for (ArrayIndex_AC i = w.first; i <= w.last; ++i)
        if ((fSites->At(i).flags & kFeatureSelected) != 0) InvertRect(SiteRect(fSites->At(i)));
      break;
    }
    case FeatureSelection::kRegions: {
      const FeatureWalk w = fRegions->Walk(to);
      for (ArrayIndex_AC r = w.first; r <= w.last; ++r) {
        const FeatureRegion& region = fRegions->At(r);
        // The walk also yields regions that ended above the first line shown.
        if ((region.flags & kFeatureSelected) == 0 || region.end <= from) continue;
        for (int32_t i = std::max(first, fLines.LineAtPosition(region.start)); i <= last; ++i) {
          // Lines from the region's end onward hold none of it.
          if (fLines.GetLineStart(i) >= region.end) break;
          InvertRect(RegionRect(region, i));
        }
      }
      break;
    }
    case FeatureSelection::kText: break;
  }
}

void TSequenceFeatureView::DoHighlightSelection(HLState fromHL, HLState toHL) {
  const bool wasOn = fromHL == hlOn, isOn = toHL == hlOn;  // dim counts as off
  // Exclusive or painting is needed only when on and off really change places; going from dim to
  // off would otherwise invert the text a second time.
  if (wasOn == isOn || !fSegments || !fSequence) return;
  VRect visible;
  // With no visible part known, the whole view is taken.
  if (!GetVisibleRect(visible)) visible = VRect{0, 0, GetSize().v, GetSize().h};
  int32_t s = 0, e = 0;
  fSegments->GetSelection(s, e);
  // The caret or text range is painted for every selection kind, since selecting a region or site
  // also places the caret.
  if (s == e) {
    DrawCaret(s);
  } else {
    int32_t first = 0, last = 0;
    if (VisibleLines(visible, first, last))
      PaintTextRange(std::max(s, fLines.GetLineStart(first)), std::min(e, fLines.GetLineEnd(last)));
  }
  PaintSelectedItems(visible);
}

// ---- selection -------------------------------------------------------------------------------

void TSequenceFeatureView::SetTextSelection(int32_t oneEnd, int32_t otherEnd, bool redraw) {
  Need();
  const int32_t length = fSequence->GetLength(0);
  // The ends may come in either order and from outside the sequence, as in a drag to the left.
  const int32_t lo = std::clamp(std::min(oneEnd, otherEnd), 0, length);
  const int32_t hi = std::clamp(std::max(oneEnd, otherEnd), 0, length);
  int32_t s = 0, e = 0;
  fSegments->GetSelection(s, e);
  if (!(s == lo && e == hi) && DrawSelectionChange(redraw)) {
    // The old caret is erased first, while its position and phase are still the ones it was
    // painted with.
    if (s == e) DrawCaret(s);
    if (lo < hi || s < e) {
      // Invert exactly the residues that lie in one range and not the other.
      const int32_t a = std::min(s, lo), b = std::max(std::min(s, hi), std::min(e, lo));
      // From 10 to 20 changing to 15 to 30, this inverts 10 to 15 and the next pair inverts 20 to
      // 30, while 15 to 20 stays as it is. For separate ranges, 10 to 20 and 30 to 40, the pairs
      // are the old and the new range.
      if (a < b) PaintTextRange(a, b);
      const int32_t c = std::min(std::max(lo, e), std::max(hi, s)), d = std::max(hi, e);
      if (c < d) PaintTextRange(c, d);
    }
    if (lo == hi) DrawCaret(lo);
  }
  // Stored last, because the painting above compares the new range with the old one.
  fSegments->SetSelection(lo, hi);
}

// Turns a point into a position between residues. Above the map that is 0 and below it the end of
// the sequence; beside the text it is the start or the end of the line.
int32_t TSequenceFeatureView::PositionAt(const VPoint& where) {
  Need();
  if (where.v < 1 || fLines.GetCount() == 0) return 0;
  if (where.v >= fLines.totalHeight) return fLines.sequenceLength;
  const int32_t line = fLines.LineAtV(where.v);
  if (where.h <= LeftArea()) return fLines.GetLineStart(line);
  if (where.h >= GetSize().h - RightArea()) return fLines.GetLineEnd(line);
  const int32_t start = fLines.GetLineStart(line), end = fLines.GetLineEnd(line);
  return start + FitResidueCount(ResidueRun{*fSegments, nullptr, start, end, 0}, where.h - LeftArea(), true, false);
}

// Clears the selection of the kind being left and does not touch items of the new kind. Asking for
// the current kind does nothing, so callers that want a clean start must deselect themselves.
void TSequenceFeatureView::SetSelectionKind(FeatureSelection kind, bool redraw) {
  if (kind == fSelectionKind) return;
  switch (fSelectionKind) {
    case FeatureSelection::kSites: SelectAllSites(false, redraw); break;
    case FeatureSelection::kRegions: SelectAllRegions(false, redraw); break;
    case FeatureSelection::kColumns: SelectAllColumns(false, redraw); break;
    case FeatureSelection::kText: {
      int32_t s = 0, e = 0;
      fSegments->GetSelection(s, e);
      // Text is left as a caret at the start of the old range.
      SetTextSelection(s, s, redraw);
      break;
    }
  }
  fSelectionKind = kind;
}

void TSequenceFeatureView::SelectRegion(ArrayIndex_AC index, bool on, bool redraw) {
  FeatureRegion& region = fRegions->At(index);
  // Inverting an item whose state stays the same would remove its highlight, so this is checked
  // first.
  if (((region.flags & kFeatureSelected) != 0) == on) return;
  if (DrawSelectionChange(redraw)) {
    // A region may cross several lines and is inverted on each of them.
    for (int32_t i = fLines.LineAtPosition(region.start); i <= fLines.GetCount() && fLines.GetLineStart(i) < region.end; ++i)
      InvertRect(RegionRect(region, i));
  }
  fRegions->SetSelected(index, on);
}

void TSequenceFeatureView::SelectAllRegions(bool on, bool redraw) {
  for (ArrayIndex_AC i = 1; i <= fRegions->GetCount(); ++i) SelectRegion(i, on, redraw);
}

void TSequenceFeatureView::SelectSite(ArrayIndex_AC index, bool on, bool redraw) {
  const FeatureSite& site = fSites->At(index);
  if (((site.flags & kFeatureSelected) != 0) == on) return;
  // A hidden label has nothing to invert, but its mark is still changed below.
  if (DrawSelectionChange(redraw) && fDisplay.showSites) InvertRect(SiteRect(site));
  fSites->SetSelected(index, on);
}

void TSequenceFeatureView::SelectAllSites(bool on, bool redraw) {
  for (ArrayIndex_AC i = 1; i <= fSites->GetCount(); ++i) SelectSite(i, on, redraw);
}

// Adds the sites that share this site's enzyme to the selection; deselecting others is left to the
// caller.
void TSequenceFeatureView::SelectSitesOfEnzyme(ArrayIndex_AC index, bool redraw) {
  const int32_t enzyme = fSites->At(index).enzymeIndex;
  for (ArrayIndex_AC i = 1; i <= fSites->GetCount(); ++i)
    if (fSites->At(i).enzymeIndex == enzyme) SelectSite(i, true, redraw);
}

void TSequenceFeatureView::SelectColumn(OSType id, bool on, bool redraw) {
  const ArrayIndex_AC i = fColumns->IndexOfID(id);
  // A column that does not exist, or already has the wanted state, is left alone.
  if (i == 0 || ((fColumns->At(i).flags & kFeatureSelected) != 0) == on) return;
  if (DrawSelectionChange(redraw)) InvertRect(ColumnRect(id));
  fColumns->SetSelected(id, on);
}

void TSequenceFeatureView::SelectAllColumns(bool on, bool redraw) {
  SelectColumn(kLeftPositionColumn, on, redraw);
  SelectColumn(kRightPositionColumn, on, redraw);
}

void TSequenceFeatureView::DeleteSelectedRegions(bool redraw) {
  fRegions->DeleteSelected();
  // Region bands lie below the text, so the labels keep their x and tiers and need no new layout.
  LayoutLines();
  AdjustFrame();
  if (redraw) ForceRedraw();
}

void TSequenceFeatureView::DeleteSelectedSites(bool redraw) {
  fSites->DeleteSelected();
  // The remaining labels can take other tiers once some are gone, which changes the site bands, so
  // everything is laid out.
  LayoutAll();
  if (redraw) ForceRedraw();
}

void TSequenceFeatureView::DeselectAll(bool redraw) {
  if (!fSegments) return;
  // Going back to the text kind clears the marks of regions, sites or columns. A map already in
  // the text kind keeps its range.
  SetSelectionKind(FeatureSelection::kText, redraw);
}

void TSequenceFeatureView::NotifyChange(CommandNumber command) {
  TDocument* document = GetDocument();
  if (document == nullptr) return;
  document->StoredDataChanged(command, this);
  // As a command that cannot be undone does (TApplication::CommandPerformed), the change ends the
  // command before it: Undo would otherwise offer that one, as if it took back the change.
  if (TApplication* application = GetApplication()) application->CommitLastCommand(document);
}

// ---- hit testing and input -------------------------------------------------------------------

FeaturePart TSequenceFeatureView::HitPart(const VPoint& where) const {
  // The number columns are tested first and span the whole height. After that the height within
  // the line decides: labels above the text, then residues, then regions.
  if (fDisplay.showLeftNumbers && where.h < LeftArea() - fDisplay.numberGap) return FeaturePart::kColumns;
  if (fDisplay.showRightNumbers && where.h > GetSize().h - RightArea() + fDisplay.numberGap) return FeaturePart::kColumns;
  if (fLines.GetCount() == 0) return FeaturePart::kText;
  const int32_t line = fLines.LineAtV(where.v);
  if (where.v < fLines.GetTextTop(line)) return FeaturePart::kSites;
  // The last pixel row of the text already counts as part of the region band.
  if (where.v < fLines.GetTextBottom(line) - 1) return FeaturePart::kText;
  return FeaturePart::kRegions;
}

OSType TSequenceFeatureView::ColumnAt(const VPoint& where) const {
  // Reaches up to the residues, while HitPart leaves the gap out; a click is judged by HitPart
  // first.
  if (fDisplay.showLeftNumbers && where.h < LeftArea()) return kLeftPositionColumn;
  if (fDisplay.showRightNumbers && where.h > GetSize().h - RightArea()) return kRightPositionColumn;
  return '    ';
}

ArrayIndex_AC TSequenceFeatureView::SiteAt(const VPoint& where) {
  if (fLines.GetCount() == 0) return 0;
  const int32_t line = fLines.LineAtV(where.v);
  const FeatureWalk w = fSites->Walk(fLines.GetLineStart(line), fLines.GetLineEnd(line));
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    const VRect r = SiteRect(fSites->At(i));
    // The top and left sides count and the bottom and right do not, so two labels that touch
    // cannot both claim a point.
    if (where.v >= r.top && where.v < r.bottom && where.h >= r.left && where.h < r.right) return i;
  }
  return 0;
}

ArrayIndex_AC TSequenceFeatureView::RegionAt(const VPoint& where) {
  if (fLines.GetCount() == 0) return 0;
  const int32_t position = PositionAt(where);
  const int32_t line = fLines.LineAtV(where.v);
  const int32_t bottom = fLines.GetTextBottom(line);
  for (ArrayIndex_AC i = 1; i <= fRegions->GetCount(); ++i) {
    const FeatureRegion& r = fRegions->At(i);
    // No later region can hold the point once one starts past it, as regions are walked in order
    // of their start.
    if (r.start >= position + 1) break;
    // A position lies between residues, so the region's end counts as inside.
    if (!(r.start <= position && position <= r.end)) continue;
    if (where.v >= bottom + r.tierTop && where.v < bottom + r.tierTop + r.labelHeight) return i;
  }
  return 0;
}

// Cut offsets count ungapped residues from the site's start. A site at gapped 12 with two gaps
// before it is ungapped 10, and a cut of 1 makes 11, which is then converted back. The clamp is
// needed because an enzyme may cut outside its site and so past an end of the sequence.
int32_t TSequenceFeatureView::CutPosition(const FeatureSite& site) const {
  const EnzymeInfo& enzyme = fSites->EnzymeOf(site);
  const TSequencePositions* positions = fSequence->GetPositions();
  if (positions == nullptr) return std::clamp(site.start + enzyme.cut1, 0, fSequence->GetLength(0));
  const int32_t ungapped = GappedToUngapped(*positions, site.start) + enzyme.cut1;
  return UngappedToGapped(*positions, std::clamp(ungapped, 0, fSequence->GetLength(kLockUngapped)));
}

namespace {

// Selects residues as text while the mouse is dragged; shift extends from the nearer end.
class TSequenceTextSelector : public TTracker {
 public:
  TSequenceTextSelector(TSequenceFeatureView* view, const VPoint& where, bool extend)
      : TTracker(kTrackerCommand, view, false, false, nullptr, view, view->GetScroller(true), where),
        fMap(view),
        fExtend(extend) {}
  // Nothing to draw: SetTextSelection paints the highlight as the range changes.
  void DrawFeedback(const VPoint&, const VPoint&, const VPoint&, bool, bool) override {}
  TTracker* TrackMouse(TrackPhase phase, VPoint&, VPoint& previous, VPoint& next, bool moved) override {
    if (phase == trackPress) {
      const int32_t q = fMap->PositionAt(next);
      int32_t s = 0, e = 0;
      fMap->GetTextSelection(s, e);
      // The end farther from the click becomes the anchor. With 10 to 20 selected, a shift click
      // at 25 is 5 from the end and 15 from the start, so 10 stays and the range becomes 10 to 25.
      fAnchor = fExtend ? (std::abs(q - e) < std::abs(s - q) ? s : e) : q;
      fMap->SetTextSelection(fAnchor, q, true);
    } else if (moved && !(next == previous)) {
      // The anchor stays fixed during the drag, so the range can turn over to its other side.
      fMap->SetTextSelection(fAnchor, fMap->PositionAt(next), true);
    }
    return this;
  }

 private:
  TSequenceFeatureView* fMap;
  bool fExtend;
  int32_t fAnchor = 0;
};

}  // namespace

// Shift adds to a selection, the command key flips one item, and a plain click replaces what was
// selected. Switching the kind first drops a selection of another kind.
bool TSequenceFeatureView::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint&) {
  if (!fSequence || !fSegments) return false;
  const bool redraw = Focus();
  const bool extend = event != nullptr && event->IsShiftKeyPressed();
  const bool toggle = event != nullptr && event->IsCommandKeyPressed();
  const bool twice = event != nullptr && event->fClickCount > 1;
  switch (HitPart(where)) {
    case FeaturePart::kText:
      SetSelectionKind(FeatureSelection::kText, redraw);
      PostCommand(new TSequenceTextSelector(this, where, extend));
      return true;
    case FeaturePart::kRegions: {
      const ArrayIndex_AC r = RegionAt(where);
      // A click beside the regions is used up but leaves the selection alone.
      if (r == 0) return true;
      // A double click turns the region into a selection of the residues it covers.
      if (twice) {
        SetSelectionKind(FeatureSelection::kText, redraw);
        SetTextSelection(fRegions->At(r).start, fRegions->At(r).end, redraw);
        return true;
      }
      SetSelectionKind(FeatureSelection::kRegions, redraw);
      // Read before the others are deselected, since that would clear this mark as well.
      const bool was = (fRegions->At(r).flags & kFeatureSelected) != 0;
      if (!extend && !toggle) SelectAllRegions(false, redraw);
      // Off results in one case alone: the command key without shift on a region that was
      // selected.
      const bool on = extend ? true : !(toggle && was);
      SelectRegion(r, on, redraw);
      // Places the caret at the region's start while the selection kind stays with regions.
      if (on) SetTextSelection(fRegions->At(r).start, fRegions->At(r).start, redraw);
      return true;
    }
    case FeaturePart::kSites: {
      const ArrayIndex_AC s = SiteAt(where);
      if (s == 0) return true;
      SetSelectionKind(FeatureSelection::kSites, redraw);
      const bool was = (fSites->At(s).flags & kFeatureSelected) != 0;
      if (!extend && !toggle) SelectAllSites(false, redraw);
      // A double click takes in all sites of the same enzyme and leaves the caret where it is.
      if (twice) {
        SelectSitesOfEnzyme(s, redraw);
        return true;
      }
      const bool on = extend ? true : !(toggle && was);
      SelectSite(s, on, redraw);
      if (on) {
        // The caret goes to the place of the cut, not to the start of the site.
        const int32_t cut = CutPosition(fSites->At(s));
        SetTextSelection(cut, cut, redraw);
      }
      return true;
    }
    case FeaturePart::kColumns: {
      const OSType id = ColumnAt(where);
      if (id == '    ') return true;
      SetSelectionKind(FeatureSelection::kColumns, redraw);
      const ArrayIndex_AC i = fColumns->IndexOfID(id);
      const bool was = i != 0 && (fColumns->At(i).flags & kFeatureSelected) != 0;
      if (!extend && !toggle) SelectAllColumns(false, redraw);
      // A plain click on a selected column turns it off, unlike a plain click on a region or site.
      SelectColumn(id, extend ? true : !was, redraw);
      return true;
    }
  }
  return false;
}

bool TSequenceFeatureView::DoKeyEvent(TToolboxEvent* event) {
  // Home, End and the page keys scroll the map (in its own window, or edited in place).
  if (TScroller* scroller = GetScroller(true); event != nullptr && scroller != nullptr &&
                                              scroller->ScrollForNavigationKey(event->fCharacter))
    return true;
  if (event != nullptr && event->fCharacter == kBackspaceCharCode && fSegments) {
    // Goes through the menu command, so the change is reported in the same way as Clear.
    if (fSelectionKind == FeatureSelection::kSites) return HandleMenuCommand(cClear);
    if (fSelectionKind == FeatureSelection::kRegions) return HandleMenuCommand(cClear);
  }
  return TFeatureMapPane::DoKeyEvent(event);
}

bool TSequenceFeatureView::DoIdle(IdlePhase phase) {
  if (!IsTarget() || !fSegments) {
    // A map that is not the target has no caret to move and asks for the slowest idling.
    SetIdleFreq(kMaxIdleTime);
    return TFeatureMapPane::DoIdle(phase);
  }
  // At least 1, so that a caret time of 0 or 1 does not make a zero interval.
  const uint32_t half = std::max<uint32_t>(1, GetCaretTime() / 2);
  SetIdleFreq(int32_t(half));
  const uint32_t now = TickCount();
  if (now >= fNextCaretTime) {
    int32_t s = 0, e = 0;
    fSegments->GetSelection(s, e);
    // The cheaper tests come first, and Focus is called only if the caret is really to be painted.
    if (s == e && IsHighlightOn() && ClockDrawingMoves() && Focus()) StepCaret(s);
    fNextCaretTime = now + half;
  }
  return false;
}

void TSequenceFeatureView::EnableMenuCommands() {
  TFeatureMapPane::EnableMenuCommands();
  EnableFeatureMapCommands(*this);
}

bool TSequenceFeatureView::HandleMenuCommand(CommandNumber command) {
  // Map commands are tried first; what they do not know goes to the base class.
  if (HandleFeatureMapCommand(*this, command)) return true;
  return TFeatureMapPane::HandleMenuCommand(command);
}

// ---- display settings ------------------------------------------------------------------------

void TSequenceFeatureView::ApplyFeatureLayout(const FeatureDisplaySettings& settings, bool redraw) {
  Need();
  // Items about to be hidden lose their selection first, while the old layout still tells where
  // their highlight was painted.
  if (fSelectionKind == FeatureSelection::kRegions && !settings.showRegions) SetSelectionKind(FeatureSelection::kText, redraw);
  if (fSelectionKind == FeatureSelection::kSites && !settings.showSites) SetSelectionKind(FeatureSelection::kText, redraw);
  if (fDisplay.showLeftNumbers && !settings.showLeftNumbers) SelectColumn(kLeftPositionColumn, false, redraw);
  if (fDisplay.showRightNumbers && !settings.showRightNumbers) SelectColumn(kRightPositionColumn, false, redraw);
  const FeatureDisplaySettings old = fDisplay;
  // True when nothing changes that shifts the residues sideways or decides whether labels are
  // shown, so the measured columns can be kept.
  const bool sameFrame = old.showSites == settings.showSites && old.showLeftNumbers == settings.showLeftNumbers &&
                         old.showRightNumbers == settings.showRightNumbers && old.numberGap == settings.numberGap &&
                         old.leftMargin == settings.leftMargin && old.rightMargin == settings.rightMargin;
  if (sameFrame) {
    fDisplay = settings;
    // Settings held by a command may carry number widths from an earlier time, so the measured
    // ones are put back.
    fDisplay.leftNumberWidth = old.leftNumberWidth;
    fDisplay.rightNumberWidth = old.rightNumberWidth;
    const bool bands = old.showComplement != settings.showComplement || old.showRegions != settings.showRegions;
    // With equal bands and spacing, the lines are still right and no layout is needed.
    if (!bands && old.lineSpacing == settings.lineSpacing) {
      // Only the separators can differ: they are painted over or off in place.
      if (old.showSeparators != settings.showSeparators && redraw && Focus())
        DrawLineRules(VRect{0, 0, GetSize().v, GetSize().h});
      return;
    }
    LayoutLines();
    if (bands) RecomputeLineHeights();
  } else {
    fDisplay = settings;
    (void)MeasureColumns();
    // The text area may have another width now, so lines, labels and heights are all redone.
    LayoutAll();
  }
  AdjustFrame();
  if (redraw) ForceRedraw();
}

// ---- stream ----------------------------------------------------------------------------------

void TSequenceFeatureView::WriteTo(CStream_AC& stream) {
  // The order of fields from here on must stay in step with ReadFrom.
  TFeatureMapPane::WriteTo(stream);
  Need();
  stream.WriteByte(uint8_t(GetSequenceKind()));
  fSequence->WriteTo(stream);
  // The reserved flags are written too, because the reader goes by position.
  for (bool flag : {fDisplay.showComplement, fDisplay.showSites, fDisplay.showRegions, fDisplay.showLeftNumbers,
                    fDisplay.showRightNumbers, fDisplay.reserved1, fDisplay.showSeparators, fDisplay.reserved2})
    stream.WriteByte(flag ? 1 : 0);
  for (int16_t v : {fDisplay.leftNumberWidth, fDisplay.rightNumberWidth, fDisplay.numberGap, fDisplay.leftMargin,
                    fDisplay.rightMargin})
    stream.WriteShort(v);
  stream.WriteUnsignedShort(uint16_t(fSelectionKind));
  TFormatArray& table = FormatTable();
  // A self-contained stream must be readable without the document's table, so the definition
  // itself goes along. Otherwise the index is enough, and the definition is marked to be saved
  // with the table.
  const bool selfContained = GetStreamInfo(stream) != nullptr && GetStreamInfo(stream)->IsSelfContained();
  if (selfContained) {
    stream.WriteLong(fDefaultStyleIndex);
    WriteFormatDefinition(stream, GetDefaultStyle());
  } else {
    if (fDefaultStyleIndex >= 1 && fDefaultStyleIndex <= table.GetCount()) table.MarkForSave(fDefaultStyleIndex);
    stream.WriteLong(fDefaultStyleIndex);
  }
  fSegments->WriteFeatures(stream);
  fRegions->WriteFeatures(stream);
  fSites->WriteFeatures(stream);
  fColumns->WriteFeatures(stream);
}

void TSequenceFeatureView::ReadFrom(CStream_AC& stream) {
  TFeatureMapPane::ReadFrom(stream);
  if (!fSegments) MakeArrays(&FormatTable());
  // The kind comes before the sequence because it decides which class reads it.
  const uint8_t kind = stream.ReadByte();
  if (kind == 1) fSequence = std::make_unique<TNucleotideSequence>();
  else if (kind == 2) fSequence = std::make_unique<TPeptideSequence>();
  // Another kind keeps the map's sequence; a map read fresh has none, so the figure is damaged.
  if (!fSequence) ThrowCException(badFileFormat);
  // The sequence finds the host of its residues through the stream's document.
  if (const MStreamInfo* info = GetStreamInfo(stream); info != nullptr && info->GetDocument() != nullptr)
    (void)SequenceHostForDocument(info->GetDocument());
  fSequence->ReadFrom(stream);
  bool* flags[] = {&fDisplay.showComplement, &fDisplay.showSites, &fDisplay.showRegions, &fDisplay.showLeftNumbers,
                   &fDisplay.showRightNumbers, &fDisplay.reserved1, &fDisplay.showSeparators, &fDisplay.reserved2};
  for (bool* flag : flags) *flag = stream.ReadByte() != 0;
  for (int16_t* v : {&fDisplay.leftNumberWidth, &fDisplay.rightNumberWidth, &fDisplay.numberGap, &fDisplay.leftMargin,
                     &fDisplay.rightMargin})
    *v = stream.ReadShort();
  const uint16_t kindOfSelection = stream.ReadUnsignedShort();
  // A stored value other than the accepted ones falls back to the text kind, so no switch over the
  // kind meets an unknown value.
  fSelectionKind = (kindOfSelection == 2 || kindOfSelection == 4 || kindOfSelection == 16)
                       ? FeatureSelection(kindOfSelection)
                       : FeatureSelection::kText;
  const bool selfContained = GetStreamInfo(stream) != nullptr && GetStreamInfo(stream)->IsSelfContained();
  const int32_t key = stream.ReadLong();
  if (selfContained) {
    FormatDefinition d;
    // The key read above is not used here: the definition is looked up or added in this document's
    // table and gets its own index.
    ReadFormatDefinition(stream, d);
    d.saveMark = 0;
    fDefaultStyleIndex = FormatTable().FindOrAddDefinition(d);
  } else {
    fDefaultStyleIndex = FormatTable().IndexForSavedIndex(key);
  }
  fSegments->ReadFeatures(stream);
  fRegions->ReadFeatures(stream);
  fSites->ReadFeatures(stream);
  fColumns->ReadFeatures(stream);
  // Stored segments must cover the residues exactly; damaged ones are replaced by one default
  // segment so that layout and drawing never read past the sequence.
  const int32_t length = fSequence->GetLength(0);
  // For 120 residues, segments 0 to 50 and 50 to 120 pass; 0 to 50 and 60 to 120 fail at the
  // second one.
  bool covers = !fSegments->IsEmpty() && fSegments->At(1).start == 0 && fSegments->GetTotalEnd() == length;
  for (ArrayIndex_AC i = 2; covers && i <= fSegments->GetCount(); ++i)
    covers = fSegments->At(i).start == fSegments->At(i - 1).end && fSegments->At(i).end > fSegments->At(i).start;
  if (!covers) fSegments->ResetToLength(length);
  fRegions->ClipToLength(length);
  fSites->ClipToLength(length);
  // A width of 0 means the map has not been given one yet; SetLayoutWidth lays it out when it
  // comes.
  if (fLayoutWidth > 0) LayoutAll();
}

void TSequenceFeatureView::PasteText(CStream_AC& stream) {
  Need();
  // A FASTA record's header and comment lines are no residues; several records are refused.
  std::string text = ReadPastedStream(stream);
  const std::optional<std::string> header = TakeOneFASTARecord(text);
  CMemoryStream_AC residues(text);
  // Runs before any feature is touched, so if the import throws, segments, regions and sites are
  // still as they were.
  fSequence->ImportResidues(residues);
  AlertResiduesLeftOut(header, 0);
  // The residues are new: one default segment covers them, and features past the end go.
  const int32_t length = fSequence->GetLength(0);
  fSegments->ResetToLength(length);
  fRegions->ClipToLength(length);
  fSites->ClipToLength(length);
  // The number columns span the whole sequence and follow its new length.
  for (FeatureColumn& c : *fColumns) c.end = length;
  (void)MeasureColumns();
  // The numbers may have become wider or narrower, so the columns are measured before the lines
  // are broken.
  LayoutAll();
  ForceRedraw();
}

void TSequenceFeatureView::WriteText(CStream_AC& stream) {
  Need();
  (void)fSequence->ExportResiduesAsText(stream);
}

// ---- formats ---------------------------------------------------------------------------------

void TSequenceFeatureView::GetSelectionFormat(TFormatString& format, int16_t part) {
  Need();
  // Part 0 stands for the map's default style and part 1 for what is selected; any other part
  // leaves the format as it came.
  if (part == 0) {
    FormatDefinition d = GetDefaultStyle();
    d.validMask = d.definedMask;
    d.ToFormatString(format);
    return;
  }
  if (part != 1) return;
  int32_t s = 0, e = 0;
  fSegments->GetSelection(s, e);
  switch (fSelectionKind) {
    case FeatureSelection::kText:
      // A caret has no residues to report a format for.
      if (s < e) fSegments->GetFormat(format, 1);
      break;
    case FeatureSelection::kRegions: fRegions->GetFormat(format, 1); break;
    case FeatureSelection::kSites: fSites->GetFormat(format, 1); break;
    case FeatureSelection::kColumns: fColumns->GetFormat(format, 1); break;
  }
}

void TSequenceFeatureView::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  Need();
  if (format == nullptr) return;
  int32_t s = 0, e = 0;
  fSegments->GetSelection(s, e);
  if (part == 1) {
    switch (fSelectionKind) {
      case FeatureSelection::kText:
        if (s < e) fSegments->ApplyFormat(*format, 1);
        break;
      case FeatureSelection::kRegions: fRegions->ApplyFormat(*format, 1); break;
      case FeatureSelection::kSites: fSites->ApplyFormat(*format, 1); break;
      case FeatureSelection::kColumns: fColumns->ApplyFormat(*format, 1); break;
    }
  } else if (part == 0) {
    // Part 0 changes the default style and every feature array with it, so that the parts of the
    // map do not drift apart.
    FormatDefinition d = GetDefaultStyle();
    d.ApplyFormatString(*format);
    d.validMask = d.definedMask;
    d.saveMark = 0;
    fDefaultStyleIndex = FormatTable().FindOrAddDefinition(d);
    fRegions->ApplyFormat(*format, 0);
    fSites->ApplyFormat(*format, 0);
    fColumns->ApplyFormat(*format, 0);
    fSegments->ApplyFormat(*format, 0);
  } else {
    return;
  }
  (void)MeasureColumns();
  LayoutLines();
  if (part == 0 || fSelectionKind == FeatureSelection::kText || fSelectionKind == FeatureSelection::kSites) {
    LayoutSites();
    RecomputeLineHeights();
  }
  AdjustFrame();
  if (redraw) ForceRedraw();
}

// Stores what ApplyFormat may change, so that ReadFormatData can put it back. For part 1 the
// selection kind is not written, so it must be the same when the data is read.
void TSequenceFeatureView::WriteFormatData(CStream_AC& stream, int16_t part) {
  Need();
  if (part == 1) {
    switch (fSelectionKind) {
      case FeatureSelection::kText: fSegments->WriteFeatures(stream); break;
      case FeatureSelection::kRegions: fRegions->WriteFeatures(stream); break;
      case FeatureSelection::kSites: fSites->WriteFeatures(stream); break;
      case FeatureSelection::kColumns: fColumns->WriteFeatures(stream); break;
    }
    return;
  }
  // Reading follows this same order, with the segments last.
  stream.WriteLong(fDefaultStyleIndex);
  fRegions->WriteFeatures(stream);
  fSites->WriteFeatures(stream);
  fColumns->WriteFeatures(stream);
  fSegments->WriteFeatures(stream);
}

void TSequenceFeatureView::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  Need();
  // Undo data is written and read in one session, so the current version's forms apply.
  const int32_t version = gStreamVersion;
  gStreamVersion = kCurrentStreamVersion;
  // Puts the global version back on each way out, including a throw while reading.
  ScopeGuard restore([&] { gStreamVersion = version; });
  FormatTable().ClearSaveMarks();
  for (ArrayIndex_AC i = 1; i <= FormatTable().GetCount(); ++i) FormatTable().MarkForSave(i);
  if (part == 1) {
    switch (fSelectionKind) {
      case FeatureSelection::kText: fSegments->ReadFeatures(stream); break;
      case FeatureSelection::kRegions: fRegions->ReadFeatures(stream); break;
      case FeatureSelection::kSites: fSites->ReadFeatures(stream); break;
      case FeatureSelection::kColumns: fColumns->ReadFeatures(stream); break;
    }
  } else {
    // Taken as it stands, without a translation between tables, so the data must go back into the
    // table it was written from.
    fDefaultStyleIndex = stream.ReadLong();
    fRegions->ReadFeatures(stream);
    fSites->ReadFeatures(stream);
    fColumns->ReadFeatures(stream);
    fSegments->ReadFeatures(stream);
  }
  (void)MeasureColumns();
  // Styles may have changed widths and heights anywhere, so lines, labels and bands are all worked
  // out again.
  LayoutAll();
  if (redraw) ForceRedraw();
}

void TSequenceFeatureView::AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(*this));
  // The base class is told not to count itself, as the size of this object already includes it.
  TFeatureMapPane::AddMemorySize(total, ignored, false);
  total += fLines.GetCount() * int32_t(sizeof(FeatureLine));
  if (fSequence) {
    int32_t memory = 0, disk = 0;
    // Memory and disk use are reported apart, and only the memory goes into the total.
    fSequence->AddMemoryUse(memory, disk, true);
    total += memory;
  }
  if (fSegments) {
    fSegments->AddMemorySize(total, true);
    fRegions->AddMemorySize(total, true);
    fSites->AddMemorySize(total, true);
    fColumns->AddMemorySize(total, true);
  }
}

void RegisterFeatureMapClasses() { RegisterClass<TSequenceFeatureView>("TSequenceFeatureView"); }
