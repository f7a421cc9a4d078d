/*
 * Draws a pairwise alignment with its parameters, writes the same content as text, and edits the
 * colours and symbols of its column classes. The font measures decide how many columns fit a line,
 * and sizing, drawing, block layout and page breaks start from that. CountLines, DrawAlignment,
 * GetBlockLayout and AdjustPageBreak each work out the block height for themselves, so a change of
 * spacing has to reach all four. DrawAlignment leaves its columns per line in the results object,
 * where WriteAlignmentText picks them up. The styles travel as a packed format attribute and as a
 * format stream, and RunColorsDialog changes them through the coloured edit fields defined at the
 * end.
 */
#include "analyses/comparison/ComparisonSupport.h"
#include "analyses/comparison/GlobalAlignPlot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analyses/comparison/GlobalAlign.h"
#include "analyses/comparison/GlobalAlignResults.h"
#include "analyses/comparison/ScoreThresholds.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "analysis/ResultsView.h"
#include "app/BlockStream.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/ControlPainter.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Regions.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "ui/ColorState.h"
#include "ui/WorkPort.h"
#include "ui/FormatManager.h"
#include "ui/FormatString.h"
#include "ui/NumericFormat.h"

namespace {

// Labels of the parameter lines (string list 32207).
enum : int16_t {
  // The values are one-based positions in the string list, as GetIndString counts them, so they
  // have to follow the order of the resource.
  kTableLabel = 1,
  kMatchLabel = 2,
  kMismatchLabel = 3,
  kGapOpenLabel = 4,
  kGapExtendLabel = 5,
  kUpperPathLabel = 6,
  kLowerPathLabel = 7,
  kEndGapsPenalisedLabel = 8,
  kEndGapsFreeLabel = 9,
  kScoreLabel = 10,
  kFirstNameLabel = 11,
  kSecondNameLabel = 12,
  kZScoreLabel = 13,
  kMeanLabel = 14,
  kDeviationLabel = 15,
  kShufflesAboveLabel = 16,
  // Not a parameter line: Draw shows this string in place of the whole plot when the item holds no
  // alignment.
  kNotAvailableLabel = 17,
  kIdentityLabel = 18,
  kSimilarityLabel = 19,
  kGapsLabel = 20,
};

// The lines of the column counts (identity, similarity, gaps) among the parameters.
constexpr int32_t kCountLines = 3;

// The position in each array is the index used by the dialog: field i edits thresholds[i], or
// symbol and colour i of the class styles.
constexpr IDType kThresholdFields[3] = {'thr0', 'thr1', 'thr2'};
constexpr IDType kClassFields[4] = {'chr0', 'chr1', 'chr2', 'chr3'};
constexpr IDType kOKButton = 'okbt';
constexpr int32_t kReadPiece = 4096;

Str255 Label(int16_t item) { return GetIndString(kAlignmentLabels, item); }


// High byte first whatever the machine's byte order, six bytes per colour: a red of 0xB333 becomes
// B3 33. ReadColor is the exact inverse.
void WriteColor(uint8_t* out, const RGBColor& color) {
  for (uint16_t v : {color.red, color.green, color.blue}) {
    *out++ = uint8_t(v >> 8);
    *out++ = uint8_t(v);
  }
}

RGBColor ReadColor(const uint8_t* in) {
  return RGBColor{uint16_t((in[0] << 8) | in[1]), uint16_t((in[2] << 8) | in[3]), uint16_t((in[4] << 8) | in[5])};
}

// Reads count bytes of a data set from the position on (fewer at its end).
void ReadPiece(TBlockStream& stream, std::vector<uint8_t>& out, int64_t count) {
  // The size left in out tells the caller how many columns were really read. The lower bound of 0
  // covers a position already past the end, where the difference would be negative and turn into a
  // huge size_t.
  out.resize(size_t(std::max<int64_t>(0, std::min(count, stream.GetSize() - stream.GetPosition()))));
  if (!out.empty()) stream.ReadBytes(out.data(), int64_t(out.size()));
}

// A count over the alignment's length and as a percentage, as EMBOSS needle writes it:
// "224/300 (74.7%)".
Str255 FormatCount(int64_t count, int64_t length) {
  char text[64];
  // An alignment of length 0 gives 0.0% instead of a division by zero.
  const double percent = length > 0 ? 100.0 * double(count) / double(length) : 0.0;
  std::snprintf(text, sizeof text, "%lld/%lld (%.1f%%)", static_cast<long long>(count),
                static_cast<long long>(length), percent);
  return text;
}

// Writes the characters alone, with neither a length nor a terminating zero; an empty string
// writes nothing.
void WriteCString(CStream_AC& stream, const std::string& text) {
  if (!text.empty()) stream.WriteBytes(text.data(), int64_t(text.size()));
}

}  // namespace

// Bytes 0-23 hold the colours, 24-27 the symbols, 28-30 the switches and 31 the spare byte.
// UnpackClassStyles reads the same offsets, so the two have to change together.
void PackClassStyles(const GlobalAlignClassStyles& styles, uint8_t out[32]) {
  for (int i = 0; i < 4; ++i) WriteColor(out + 6 * i, styles.colors[i]);
  for (int i = 0; i < 4; ++i) out[24 + i] = styles.symbols[i];
  out[28] = styles.showParameters ? 1 : 0;
  out[29] = styles.showAlignment ? 1 : 0;
  out[30] = styles.showSymbols ? 1 : 0;
  out[31] = styles.spare;
}

// Any switch byte other than 0 counts as on, and packing again writes it as 1. The spare byte is
// carried through unchanged.
void UnpackClassStyles(const uint8_t in[32], GlobalAlignClassStyles& styles) {
  for (int i = 0; i < 4; ++i) styles.colors[i] = ReadColor(in + 6 * i);
  for (int i = 0; i < 4; ++i) styles.symbols[i] = in[24 + i];
  styles.showParameters = in[28] != 0;
  styles.showAlignment = in[29] != 0;
  styles.showSymbols = in[30] != 0;
  styles.spare = in[31];
}

// ---- TGlobalAlignPlot -----------------------------------------------------------------------------

TGlobalAlignPlot::TGlobalAlignPlot() { fText.font = 1; fText.size = 12; }

// Clone goes through this constructor, so a new member has to be added to the initialiser list
// here too, or copies start with its default value.
TGlobalAlignPlot::TGlobalAlignPlot(const TGlobalAlignPlot& other, TEventHandler* handler)
    : TOutputPart(other, handler), fStyles(other.fStyles), fText(other.fText) {}

// Climbs the enclosing views to the nearest results view, so the answer depends on where the plot
// is installed: a plot outside a results view has no run and therefore no parameters.
TAnalysis* TGlobalAlignPlot::GetRun() const {
  for (TView* v = GetSuperView(); v != nullptr; v = v->GetSuperView())
    if (auto* results = dynamic_cast<TResultsView*>(v)) return results->GetAnalysis();
  return nullptr;
}

// Null as well when the run exists but its parameters belong to another kind of analysis. A
// non-null result implies that GetRun is non-null, which Counts relies on.
TGlobalAlignArgs* TGlobalAlignPlot::GetArgs() const {
  TAnalysis* analysis = GetRun();
  return analysis != nullptr ? dynamic_cast<TGlobalAlignArgs*>(analysis->GetArgs()) : nullptr;
}

// Null both for no item at all and for an item of another type; CountLines tells the two apart by
// looking at fItem.
TGlobalAlignResults* TGlobalAlignPlot::GetAlignment() const { return dynamic_cast<TGlobalAlignResults*>(fItem); }

// Measures in the work port, so the metrics can be had outside of drawing. Digit, letter and line
// are held to at least 1 because other methods divide by letter and line.
TGlobalAlignPlot::Measures TGlobalAlignPlot::Measure() const {
  CPortSaver saver(GetWorkPort());
  fText.SetUp();
  FontInfo info;
  GetFontInfo(&info);
  Measures m;
  m.digit = std::max<int16_t>(CharWidth('0'), 1);
  m.letter = std::max<int16_t>(CharWidth('W'), 1);
  m.line = int16_t(std::max(info.ascent + info.descent + info.leading, 1));
  m.ascent = info.ascent;
  m.descent = info.descent;
  m.number = 10 * m.digit;
  return m;
}

// Takes the number fields off both sides and divides the rest by the width of a 'W'. With digits
// of 7 and letters of 11, a width of 640 gives (640 - 140) / 11 = 45 columns. The clamp to 20-100
// means that a narrow area still gets 20, and the plot is then wider than the area.
int32_t TGlobalAlignPlot::ResiduesPerLine(int32_t width) {
  const Measures m = Measure();
  return std::clamp((width - 2 * m.number) / m.letter, kMinAlignedPerLine, kMaxAlignedPerLine);
}

// Has to agree with the pairs ParameterLines builds, without building them. It may start the
// column count, since it calls Counts.
int32_t TGlobalAlignPlot::ParameterLineCount() {
  TGlobalAlignArgs* args = GetArgs();
  // Nine lines that are there with a scoring table (the empty first line, two names, the table,
  // two gap penalties, the end gap rule, the path and the score) plus the blank line after them.
  int32_t lines = 10;
  // Without a table, match and mismatch take the place of the table's one line.
  if (args != nullptr && !args->Settings().useTable) ++lines;
  // Mean, deviation, z-score and the number of shuffles above.
  if (args != nullptr && args->Settings().significance) lines += 4;
  if (Counts() != nullptr) lines += kCountLines;
  return lines;
}

// Keeps the counts in the results object, so they are worked out once per result and not at every
// draw. The pointer returned points into that object and must not outlive it. Null means that the
// three count lines are left out.
const AlignmentCounts* TGlobalAlignPlot::Counts() {
  TGlobalAlignResults* results = GetAlignment();
  TGlobalAlignArgs* args = GetArgs();
  if (results == nullptr) return nullptr;
  // Only a finished run's texts are the alignment: counts of a run still going would stay behind.
  if (!results->fCounts && args != nullptr && GetRun()->GetState() == kRunFinished) {
    try {
      // When CountColumns throws, fCounts stays empty, so the next call tries again.
      results->fCounts = args->CountColumns(*results);
    } catch (const std::exception&) {
      // A table that cannot be read again leaves the counts out; the alignment still shows.
    }
  }
  return results->fCounts ? &*results->fCounts : nullptr;
}

// The line total that gives the plot its height. residuesPerLine must be above 0, which
// ResiduesPerLine ensures.
int32_t TGlobalAlignPlot::CountLines(int32_t residuesPerLine) {
  TGlobalAlignResults* results = GetAlignment();
  if (results == nullptr) return fItem != nullptr ? 1 : 0;  // the note that there is nothing to show
  int32_t lines = 0;
  if (fStyles.showParameters) lines = ParameterLineCount();
  if (fStyles.showAlignment) {
    const int64_t n = results->FirstText() != nullptr ? results->FirstText()->GetDataLength() : 0;
    // Rounds up so that a last, shorter block counts in full: 230 columns at 45 per line give (230
    // + 44) / 45 = 6 blocks, and with symbols 6 x 4 + 1 = 25 lines.
    const int64_t blocks = (n + residuesPerLine - 1) / residuesPerLine;
    // The limit is applied in 64 bits before the cast, which leaves room to add the parameter
    // lines without overflow.
    lines += int32_t(std::min<int64_t>(blocks * (fStyles.showSymbols ? 4 : 3) + 1, INT32_MAX / 256));
  }
  return lines;
}

// The width is set to exactly the columns that fit, so working out the columns again from the new
// frame gives the same number. With digits of 7 and letters of 11, an area of 640 gives 45 columns
// and a frame of 140 + 495 = 635, and (635 - 140) / 11 is 45 again. DrawAlignment and
// GetBlockLayout depend on this, as they start from the extent.
void TGlobalAlignPlot::FitToWidth(const VRect& area) {
  const Measures m = Measure();
  const int32_t g = ResiduesPerLine(area.right - area.left);
  const int32_t h = CountLines(g);
  VRect frame = GetFrame();
  frame.right = frame.left + 2 * m.number + g * m.letter;
  // Multiplied in 64 bits and capped, since many lines times the line height could pass the 32-bit
  // range.
  frame.bottom = frame.top + int32_t(std::min<int64_t>(int64_t(h) * m.line, INT32_MAX / 2));
  SetFrame(frame, true);
}

// The one source of the parameter text, used by drawing, by text export and by GetBlockLayout for
// its height. A line added here needs its counterpart in ParameterLineCount. Without the run's
// parameters, default settings are shown.
std::vector<std::pair<Str255, Str255>> TGlobalAlignPlot::ParameterLines() {
  std::vector<std::pair<Str255, Str255>> lines;
  TGlobalAlignResults* results = GetAlignment();
  TGlobalAlignArgs* args = GetArgs();
  if (results == nullptr) return lines;
  GlobalAlignSettings settings;
  if (args != nullptr) settings = args->Settings();
  lines.emplace_back(Str255(), Str255());
  lines.emplace_back(Label(kFirstNameLabel), results->fFirstName);
  lines.emplace_back(Label(kSecondNameLabel), results->fSecondName);
  if (settings.useTable) {
    lines.emplace_back(Label(kTableLabel), results->fTableName);
  } else {
    lines.emplace_back(Label(kMatchLabel), FormatTwoDecimals(settings.match));
    lines.emplace_back(Label(kMismatchLabel), FormatTwoDecimals(settings.mismatch));
  }
  lines.emplace_back(Label(kGapOpenLabel), FormatTwoDecimals(settings.gapOpen));
  lines.emplace_back(Label(kGapExtendLabel), FormatTwoDecimals(settings.gapExtend));
  lines.emplace_back(Label(settings.endGapsPenalised ? kEndGapsPenalisedLabel : kEndGapsFreeLabel), Str255());
  lines.emplace_back(Label(settings.upperPath ? kUpperPathLabel : kLowerPathLabel), Str255());
  if (const AlignmentCounts* counts = Counts()) {
    lines.emplace_back(Label(kIdentityLabel), FormatCount(counts->identities, counts->length));
    lines.emplace_back(Label(kSimilarityLabel), FormatCount(counts->similarities, counts->length));
    lines.emplace_back(Label(kGapsLabel), FormatCount(counts->gaps, counts->length));
  }
  lines.emplace_back(Label(kScoreLabel), FormatTwoDecimals(results->fScore));
  // A z-score that is not a number counts as not 0.
  if (results->fZScore != 0 || std::isnan(results->fZScore)) {
    lines.emplace_back(Label(kMeanLabel), FormatTwoDecimals(results->fMean));
    lines.emplace_back(Label(kDeviationLabel), FormatTwoDecimals(results->fDeviation));
    lines.emplace_back(Label(kZScoreLabel), FormatTwoDecimals(results->fZScore));
    // The numbers come before the words here, so the whole sentence goes in the label's place and
    // the value stays empty. No space is put between the shuffle count and the string.
    lines.emplace_back(std::to_string(results->fCountAbove) + " of " + std::to_string(settings.shuffleCount) +
                           Label(kShufflesAboveLabel),
                       Str255());
  }
  return lines;
}

// Works from top to bottom with one running position: DrawParameters moves it past its lines, and
// DrawAlignment starts wherever it was left, which is the top when the parameters are hidden.
void TGlobalAlignPlot::Draw(const VRect& area) {
  (void)area;
  PenNormal();
  CColorState colors(fText.color);
  fText.SetUp();
  const Measures m = Measure();
  const VRect extent = GetExtent();
  int32_t baseline = extent.top;
  if (GetAlignment() == nullptr) {
    // A result of the same view kind that holds no alignment (the second Staden coding-test
    // variant of older notebooks, which computed nothing) says so instead.
    const Point p = ViewToQDPt(VPoint{baseline + m.ascent, extent.left + 4});
    MoveTo(p.h, p.v);
    DrawString(Label(kNotAvailableLabel));
    return;
  }
  if (fStyles.showParameters) DrawParameters(extent.left, baseline, m);
  if (fStyles.showAlignment) DrawAlignment(extent.left, baseline, m);
}

void TGlobalAlignPlot::DrawParameters(int32_t left, int32_t& top, const Measures& m) {
  const auto lines = ParameterLines();
  if (lines.empty()) return;
  for (const auto& [label, value] : lines) {
    // VPoint takes the vertical coordinate first, while MoveTo takes the horizontal one first.
    const Point p = ViewToQDPt(VPoint{top + m.ascent, left + 4});
    MoveTo(p.h, p.v);
    // Label and value are cut together to kMaxPString, because DrawString takes a Pascal string of
    // limited length.
    DrawString((label + value).substr(0, kMaxPString));
    top += m.line;
  }
  // The gap between the parameters and the alignment; GetBlockLayout repeats this sum in its
  // header height.
  top += m.line + m.descent;
}

// Draws the pair block by block, reading the three texts side by side. Nothing is drawn unless
// both texts and the classes are present. Each block is read even when it is outside the clip,
// because the residue numbers of a block depend on the gaps in all blocks before it.
void TGlobalAlignPlot::DrawAlignment(int32_t left, int32_t& top, const Measures& m) {
  TGlobalAlignResults* results = GetAlignment();
  if (results == nullptr || results->FirstText() == nullptr || results->SecondText() == nullptr ||
      results->Classes() == nullptr)
    return;
  const int32_t g = ResiduesPerLine(GetExtent().right - GetExtent().left);
  // Kept for WriteAlignmentText, so that exported text breaks its lines where the last drawing
  // did.
  results->fLineWidth = g;
  TBlockStream& first = results->FirstText()->DataStream();
  TBlockStream& second = results->SecondText()->DataStream();
  TBlockStream& classes = results->Classes()->DataStream();
  const int64_t n = first.GetSize();
  // The streams belong to the results and keep their position between uses, so each pass has to
  // start by rewinding them.
  first.SetPosition(0);
  second.SetPosition(0);
  classes.SetPosition(0);
  // Only the blocks that meet the area being drawn need their letters.
  Rect clip;
  {
    // GetClip copies the port's clip into a region made here, which is why it is disposed of once
    // its bounds are known.
    RgnHandle region = NewRgn();
    GetClip(region);
    GetRegionBounds(region, &clip);
    DisposeRgn(region);
  }
  // One ascent and leading below the pen, then an empty line.
  int32_t baseline = top + (m.line - m.descent) + m.line;
  // Residues, gaps not counted, that each sequence has shown before the current block.
  int64_t c1 = 0, c2 = 0;
  std::vector<uint8_t> a, b, k;
  RGBColor pen;
  // The text colour that Draw has set. Letters and symbols change the pen to class colours, and it
  // is put back so that the numbers come out in the text colour.
  GetForeColor(&pen);
  const int32_t blockHeight = m.line * (fStyles.showSymbols ? 4 : 3);
  for (int64_t at = 0; at < n; at += g) {
    const int64_t count = std::min<int64_t>(g, n - at);
    ReadPiece(first, a, count);
    ReadPiece(second, b, count);
    ReadPiece(classes, k, count);
    // Columns without a stored class fall into the last class, 3.
    k.resize(a.size(), 3);
    // Draws one sequence line and moves its residue count on. A line of nothing but gaps gets no
    // numbers, as it holds no residue to number. With 40 residues shown before and 45 columns
    // holding 5 gaps, the ends are numbered from residue indexes 40 and 79, and the next block
    // starts at 80.
    auto drawLine = [&](const std::vector<uint8_t>& text, int64_t& shown, const ResidueNumbering& numbering) {
      const auto residues = int64_t(std::count_if(text.begin(), text.end(), [](uint8_t c) { return c != '-'; }));
      if (residues > 0) {
        const Str255 firstNumber = std::to_string(ResidueNumberAt(numbering, int32_t(shown)));
        // Ends the number seven digits from the left edge: "128" starts at 7 - 3 = 4 digit widths,
        // leaving three digit widths free before the letters.
        const Point p = ViewToQDPt(VPoint{baseline, left + 7 * m.digit - int32_t(firstNumber.size()) * m.digit});
        MoveTo(p.h, p.v);
        DrawString(firstNumber);
      }
      for (size_t i = 0; i < text.size(); ++i) {
        // A stored class above 3 is treated as 3, since there are four colours and symbols.
        const uint8_t kind = std::min<uint8_t>(k[i], 3);
        RGBForeColor(&fStyles.colors[kind]);
        const int16_t w = CharWidth(text[i]);
        // Each letter is centred in a cell as wide as 'W', which keeps the columns aligned in a
        // proportional font: a letter 3 wide in a cell of 11 starts 4 in.
        const Point p = ViewToQDPt(VPoint{baseline, left + m.number + int32_t(i) * m.letter + (m.letter - w) / 2});
        MoveTo(p.h, p.v);
        DrawChar(text[i]);
      }
      RGBForeColor(&pen);
      if (residues > 0) {
        // The letters end at 10 digit widths plus g cells, so the number starts three digit widths
        // after them, even on a short last line.
        const Point p = ViewToQDPt(VPoint{baseline, left + 13 * m.digit + g * m.letter});
        MoveTo(p.h, p.v);
        DrawString(std::to_string(ResidueNumberAt(numbering, int32_t(shown + residues - 1))));
      }
      shown += residues;
    };
    // The whole band of the block, from the top of its first line to the top of the next block, in
    // the port coordinates that the clip uses.
    const Rect block = ViewToQDRect(VRect{baseline - m.ascent, left, baseline - m.ascent + blockHeight, left + 32000});
    if (block.bottom < clip.top || block.top > clip.bottom) {
      // Off the area: only the residue counts move on.
      c1 += std::count_if(a.begin(), a.end(), [](uint8_t c) { return c != '-'; });
      c2 += std::count_if(b.begin(), b.end(), [](uint8_t c) { return c != '-'; });
      // Must equal what the drawing path below adds in total: a line for the first text, one for
      // the symbols if shown, and two for the second text and the empty line.
      baseline += blockHeight;
      continue;
    }
    drawLine(a, c1, results->fFirstNumbering);
    baseline += m.line;
    if (fStyles.showSymbols) {
      for (size_t i = 0; i < a.size(); ++i) {
        const uint8_t kind = std::min<uint8_t>(k[i], 3);
        RGBForeColor(&fStyles.colors[kind]);
        const uint8_t symbol = fStyles.symbols[kind];
        const int16_t w = CharWidth(symbol);
        const Point p = ViewToQDPt(VPoint{baseline, left + m.number + int32_t(i) * m.letter + (m.letter - w) / 2});
        MoveTo(p.h, p.v);
        DrawChar(symbol);
      }
      RGBForeColor(&pen);
      baseline += m.line;
    }
    drawLine(b, c2, results->fSecondNumbering);
    baseline += 2 * m.line;
  }
  top = baseline + m.descent;
}

void TGlobalAlignPlot::WriteParametersText(CStream_AC& stream) {
  const auto lines = ParameterLines();
  for (const auto& [label, value] : lines) {
    WriteCString(stream, label + value);
    stream.WriteByte(13);
  }
}

// The text counterpart of DrawAlignment, with character columns in place of measured cells. Unlike
// the drawing it also works without classes, in which case all columns take the symbol of class 3.
void TGlobalAlignPlot::WriteAlignmentText(CStream_AC& stream) {
  TGlobalAlignResults* results = GetAlignment();
  // Written before the check for texts, so this empty line appears even when no alignment follows.
  // Lines end in a carriage return, 13.
  stream.WriteByte(13);
  if (results == nullptr || results->FirstText() == nullptr || results->SecondText() == nullptr) return;
  // The width left by the last drawing. The lower limit matters: with a width of 0 the loop below
  // would never move on.
  const int32_t g = std::clamp(results->fLineWidth, 1, kMaxAlignedPerLine);
  TBlockStream& first = results->FirstText()->DataStream();
  TBlockStream& second = results->SecondText()->DataStream();
  TBlockStream* classes = results->Classes() != nullptr ? &results->Classes()->DataStream() : nullptr;
  const int64_t n = first.GetSize();
  first.SetPosition(0);
  second.SetPosition(0);
  if (classes != nullptr) classes->SetPosition(0);
  int64_t c1 = 0, c2 = 0;
  std::vector<uint8_t> a, b, k;
  char number[32];
  auto line = [&](const std::vector<uint8_t>& text, int64_t& shown, const ResidueNumbering& numbering) {
    const auto residues = int64_t(std::count_if(text.begin(), text.end(), [](uint8_t c) { return c != '-'; }));
    if (residues > 0) {
      // Seven places and three spaces make ten characters, the same number that indents the symbol
      // line.
      std::snprintf(number, sizeof number, "%7d   ", ResidueNumberAt(numbering, int32_t(shown)));
      WriteCString(stream, number);
    }
    if (!text.empty()) stream.WriteBytes(text.data(), int64_t(text.size()));
    if (residues > 0) {
      std::snprintf(number, sizeof number, "   %d", ResidueNumberAt(numbering, int32_t(shown + residues - 1)));
      WriteCString(stream, number);
    }
    stream.WriteByte(13);
    shown += residues;
  };
  for (int64_t at = 0; at < n; at += g) {
    const int64_t count = std::min<int64_t>(g, n - at);
    ReadPiece(first, a, count);
    ReadPiece(second, b, count);
    if (classes != nullptr) ReadPiece(*classes, k, count);
    k.resize(a.size(), 3);
    line(a, c1, results->fFirstNumbering);
    if (fStyles.showSymbols) {
      WriteCString(stream, std::string(10, ' '));
      for (size_t i = 0; i < a.size(); ++i) stream.WriteByte(fStyles.symbols[std::min<uint8_t>(k[i], 3)]);
      stream.WriteByte(13);
    }
    line(b, c2, results->fSecondNumbering);
    stream.WriteByte(13);
  }
  (void)kReadPiece;
}

void TGlobalAlignPlot::WriteText(CStream_AC& stream) {
  if (fStyles.showParameters) WriteParametersText(stream);
  if (fStyles.showAlignment) WriteAlignmentText(stream);
  // Cuts off whatever the stream held beyond the text just written.
  stream.SetSize(stream.GetPosition());
}

// Adds the plot's own text style and class styles to those of the output part; ApplyFormat takes
// the same attributes back in.
void TGlobalAlignPlot::GetSelectionFormat(TFormatString& format, int16_t part) {
  TOutputPart::GetSelectionFormat(format, part);
  fText.AddTo(format, kFormatTextForeColor);
  uint8_t block[32];
  PackClassStyles(fStyles, block);
  format.SetAttribute(kFormatAlignmentColors, 32, block);
}

// Takes over only the attributes that the format holds a value for, so a format with just a text
// colour leaves font, symbols and switches as they are. A redraw is asked for here only if
// something was taken.
void TGlobalAlignPlot::ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
  TOutputPart::ApplyFormat(format, part, redraw);
  if (format == nullptr) return;
  bool changed = false;
  RGBColor color;
  bool hasValue = false;
  if (GetFormatTextForeColor(color, *format, hasValue) && hasValue) {
    fText.color = color;
    changed = true;
  }
  // Copied after the colour was stored, so the copy already carries it; fText is replaced only if
  // TakeFrom reports success.
  CPartTextStyle style = fText;
  if (style.TakeFrom(*format, kFormatTextForeColor)) {
    fText = style;
    changed = true;
  }
  uint8_t block[32];
  if (format->GetAttribute(kFormatAlignmentColors, 32, block, hasValue) && hasValue) {
    UnpackClassStyles(block, fStyles);
    changed = true;
  }
  if (changed && redraw) ForceRedraw();
}

// The fields carry no tags or lengths, so ReadFormatData has to read them in exactly this order,
// or all that follows is shifted. The spare byte is not part of this data, unlike in the packed
// attribute.
void TGlobalAlignPlot::WriteFormatData(CStream_AC& stream, int16_t part) {
  TOutputPart::WriteFormatData(stream, part);
  fText.Write(stream);
  for (const RGBColor& color : fStyles.colors) {
    stream.WriteUnsignedShort(color.red);
    stream.WriteUnsignedShort(color.green);
    stream.WriteUnsignedShort(color.blue);
  }
  for (uint8_t symbol : fStyles.symbols) stream.WriteByte(symbol);
  stream.WriteByte(fStyles.showParameters ? 1 : 0);
  stream.WriteByte(fStyles.showAlignment ? 1 : 0);
  stream.WriteByte(fStyles.showSymbols ? 1 : 0);
}

// The base class part comes first, as it was written. The spare byte keeps the value it had
// before.
void TGlobalAlignPlot::ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
  TOutputPart::ReadFormatData(stream, part, redraw);
  fText.Read(stream);
  for (RGBColor& color : fStyles.colors) {
    color.red = stream.ReadUnsignedShort();
    color.green = stream.ReadUnsignedShort();
    color.blue = stream.ReadUnsignedShort();
  }
  for (uint8_t& symbol : fStyles.symbols) symbol = stream.ReadByte();
  fStyles.showParameters = stream.ReadByte() != 0;
  fStyles.showAlignment = stream.ReadByte() != 0;
  fStyles.showSymbols = stream.ReadByte() != 0;
  if (redraw) ForceRedraw();
}

// Gives the positions that DrawAlignment would use, without drawing. A default layout, with a
// count of 0, comes back when there is no alignment on show.
TGlobalAlignPlot::BlockLayout TGlobalAlignPlot::GetBlockLayout() {
  BlockLayout layout;
  TGlobalAlignResults* results = GetAlignment();
  if (results == nullptr || !fStyles.showAlignment || results->FirstText() == nullptr) return layout;
  // As Draw lays them out: the parameter lines, a line and a descent after them, then each block's
  // first baseline a line and an ascent below the top of the line above it.
  const Measures m = Measure();
  const int32_t header = fStyles.showParameters ? int32_t(ParameterLines().size()) * m.line + m.line + m.descent : 0;
  const int32_t rows = fStyles.showSymbols ? 3 : 2;
  // With lines of 15, ascent 12, descent 3 and nine parameter lines, the header is 135 + 15 + 3 =
  // 153 and the first block starts at 153 + 12 + 15 - 12 = 168.
  layout.first = header + (m.line - m.descent) + m.line - m.ascent;
  layout.step = m.line * (rows + 1);
  // From the top of the first line to the bottom of the last, without the empty line: 2 x 15 + 12
  // + 3 = 45 with symbols, against a step of 60.
  layout.text = (rows - 1) * m.line + m.ascent + m.descent;
  layout.perLine = ResiduesPerLine(GetExtent().Width());
  layout.columns = results->FirstText()->GetDataLength();
  layout.count = (layout.columns + layout.perLine - 1) / layout.perLine;
  return layout;
}

// Handles vertical breaks inside the plot; horizontal ones and those at or below the bottom come
// back unchanged. With lines of 15, a header of 150 and blocks of 60, a proposal of 380 first
// drops to the line boundary 375, then by (375 - 150) % 60 = 45 to 330, three blocks below the
// header.
VCoordinate TGlobalAlignPlot::AdjustPageBreak(VHSelect vhs, VCoordinate proposed) {
  const VRect extent = GetExtent();
  if (vhs != vSel || proposed >= extent.bottom) return proposed;
  const Measures m = Measure();
  VCoordinate b = proposed - proposed % m.line;
  if (fStyles.showAlignment) {
    const int32_t header = fStyles.showParameters ? ParameterLineCount() * m.line : 0;
    const int32_t block = m.line * (3 + (fStyles.showSymbols ? 1 : 0));
    // Breaks within the parameter lines skip this step and stay on a line boundary.
    if (header < b) b -= (b - header) % block;
  }
  // A break that would not move forward keeps the proposal.
  return b > 0 ? b : proposed;
}

// Edits copies and stores them only after OK with thresholds in order, so any other button returns
// false with nothing changed. Throws when there are no parameters or no alignment to work on.
bool TGlobalAlignPlot::RunColorsDialog() {
  TGlobalAlignArgs* args = GetArgs();
  TGlobalAlignResults* results = GetAlignment();
  if (args == nullptr || results == nullptr) RequireThrow();
  TWindow* window = NewTemplateWindow(kAlignmentColorsDialog, nullptr);
  if (window == nullptr) ThrowCException(memFullErr);
  // Closes the window on every way out, including the exceptions thrown below.
  ScopeGuard close([&] { window->Close(); });
  GlobalAlignSettings settings = args->Settings();
  TNeedsCharsFloatText* fields[3];
  for (int i = 0; i < 3; ++i) {
    fields[i] = dynamic_cast<TNeedsCharsFloatText*>(window->FindSubView(kThresholdFields[i]));
    // The threshold fields are required, while a missing class field is merely skipped and leaves
    // its symbol and colour alone.
    if (fields[i] == nullptr) throw std::bad_cast();
    fields[i]->fMinimum = -1000;
    fields[i]->fMaximum = 1000;
    // Thresholds are stored as whole hundredths: 150 is shown as 1.5.
    fields[i]->SetFloatValue(settings.thresholds[i] / 100.0, false);
  }
  TColorNeedsCharsEditText* classes[4] = {};
  for (int i = 0; i < 4; ++i) {
    classes[i] = dynamic_cast<TColorNeedsCharsEditText*>(window->FindSubView(kClassFields[i]));
    if (classes[i] == nullptr) continue;
    classes[i]->SetText(std::string(1, char(fStyles.symbols[i])), false);
    classes[i]->SetColor(fStyles.colors[i], false);
  }
  double values[3];
  for (;;) {
    if (PoseModally(window) != kOKButton) return false;
    for (int i = 0; i < 3; ++i) values[i] = fields[i]->GetFloatValue();
    if (values[1] > values[0] || values[2] > values[1]) {
      // Thresholds go from the highest down; equal values pass.
      ParamText(GetIndString(kAlignmentMessages, kThresholdsOutOfOrderItem));
      Alert(kFieldMessageAlert);
      continue;
    }
    break;
  }
  // Back to hundredths, with further decimals dropped towards zero: 1.239 becomes 123 and -0.125
  // becomes -12.
  for (int i = 0; i < 3; ++i) settings.thresholds[i] = int32_t(std::trunc(values[i] * 100));
  for (int i = 0; i < 4; ++i) {
    if (classes[i] == nullptr) continue;
    const std::string text = classes[i]->GetText();
    // An emptied field keeps the old symbol, but its colour is still taken below.
    if (!text.empty()) fStyles.symbols[i] = uint8_t(text[0]);
    fStyles.colors[i] = classes[i]->GetColor();
  }
  args->Settings().thresholds[0] = settings.thresholds[0];
  args->Settings().thresholds[1] = settings.thresholds[1];
  args->Settings().thresholds[2] = settings.thresholds[2];
  // Comes after the new thresholds are stored in the parameters, as it is handed only the results.
  args->ClassifyColumns(*results);
  return true;
}

// ---- TColorNeedsCharsEditText ---------------------------------------------------------------------

TColorNeedsCharsEditText::TColorNeedsCharsEditText() = default;

void TColorNeedsCharsEditText::SetColor(const RGBColor& color, bool redraw) {
  fColor = color;
  if (redraw) ForceRedraw();
}

// Paints the field's frame first, then the text in the field's own colour, and returns to black
// for the outline so that it does not take that colour. The text is drawn by calling TTEView
// directly, not the immediate parent class.
void TColorNeedsCharsEditText::Draw(const VRect& area) {
  ControlLook look;
  look.enabled = IsEnabled();
  look.focused = IsWindowTarget();
  GetControlPainter().DrawFieldFrame(ViewToQDRect(GetExtent()), look);
  fTextStyle.Apply();
  CColorState colors(fColor);
  TTEView::Draw(area);
  colors.SetForeColor(kBlackRGB);
  const Rect frame = ViewToQDRect(GetExtent());
  FrameRect(&frame);
}

// Describes the field to the format manager as a format holding one pen colour, so the menus can
// be set up from the current colour.
void TColorNeedsCharsEditText::EnableMenuCommands() {
  TNeedsCharsEditText::EnableMenuCommands();
  if (TFormatManager* manager = GetFormatManager()) {
    TFormatString format;
    SetFormatRGB(format, kFormatPenColor, fColor);
    manager->SetUpMenus(format, nullptr, nullptr);
  }
}

// Runs a format command on a temporary format that starts with the field's colour, then reads the
// colour back from it. Once a manager exists, a format command counts as handled even if it
// changes nothing; other commands go to the base class.
bool TColorNeedsCharsEditText::HandleMenuCommand(CommandNumber command) {
  TFormatManager* manager = GetFormatManager();
  if (manager == nullptr || !TFormatManager::IsFormatCommand(command))
    return TNeedsCharsEditText::HandleMenuCommand(command);
  TFormatString format;
  SetFormatRGB(format, kFormatPenColor, fColor);
  if (manager->ApplyCommand(command, format, GetWindow())) {
    RGBColor color;
    bool hasValue = false;
    if (GetFormatPenColor(color, format, hasValue) && hasValue) SetColor(color, true);
  }
  return true;
}

TMenu* TColorNeedsCharsEditText::GetContextualMenu(const VPoint&, TToolboxEvent*) {
  return GetMenuById(kColorMenuID);
}

// The menus reflect the colour of the target field, so they have to be set up again when the
// target changes, here and in DoResignTarget.
void TColorNeedsCharsEditText::DoBecomeTarget() {
  TNeedsCharsEditText::DoBecomeTarget();
  MarkMenusNeedSetup();
}

void TColorNeedsCharsEditText::DoResignTarget() {
  TNeedsCharsEditText::DoResignTarget();
  MarkMenusNeedSetup();
}

void RegisterGlobalAlignPlotClasses() {
  RegisterClass<TGlobalAlignPlot>("TGlobalAlignPlot");
  RegisterClass<TColorNeedsCharsEditText>("TColorNeedsCharsEditText");
}
