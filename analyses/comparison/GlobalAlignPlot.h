// The plot of a global alignment: a block of parameter lines (names, scores and penalties, the
// identities, similarities and gaps, each a count over the alignment's length and a percentage as
// EMBOSS needle gives them, the score and, after a significance test, its figures), then the
// aligned pair in blocks of as many columns as fit the width (20 to 100), each residue in the
// colour of its column's class, residue numbers at both ends of every line and, optionally, a line
// of class symbols between the two sequences. The same layout is written as plain text for the clipboard and text export. The
// class colours, symbols and show switches are the part's format; the colours dialog edits them
// together with the three class thresholds of the parameters and classifies the columns again.
//
// Measures (in the plot's font): w0 the width of '0', wW the width of 'W', lh the line height,
// nf = 10 x w0 the number field on each side of the letters. A block's first line is the first
// text, numbered at both ends when it holds residues; then the symbols; then the second text;
// then an empty line.
//
// Format data (after the output part's, big-endian): text colour (3 x uint16), int16 font, int16
// size, face (3 x int32), the four class colours (4 x 3 x uint16), the four class symbols (4
// bytes), show parameters, show alignment, show symbols (3 bytes). Format attribute 70 carries the
// 32-byte block of colours, symbols and switches.
#pragma once

#include <cstdint>

#include "analysis/OutputParts.h"
#include "ui/RequiredTextFields.h"

class TAnalysis;
class TGlobalAlignArgs;
class TGlobalAlignResults;
struct AlignmentCounts;

// The strings of the parameter lines (labels 1-16, 18-20) and the colours dialog's message (item 7).
constexpr ResID kAlignmentLabels = 32207;
constexpr ResID kAlignmentMessages = 32204;
constexpr int16_t kThresholdsOutOfOrderItem = 7;
constexpr ResID kAlignmentColorsDialog = 32005;
constexpr int32_t kMinAlignedPerLine = 20;
constexpr int32_t kMaxAlignedPerLine = 100;

struct GlobalAlignClassStyles {
  RGBColor colors[4] = {{0x0000, 0x0000, 0x0000}, {0x5999, 0x5999, 0x5999}, {0xA666, 0xA666, 0xA666},
                        {0xB333, 0x0AC0, 0x0001}};
  uint8_t symbols[4] = {'|', ':', '.', ' '};
  bool showParameters = true;
  bool showAlignment = true;
  bool showSymbols = true;
  uint8_t spare = 0;
};

// The 32-byte form of the block (attribute 70): colours big-endian, then the bytes.
void PackClassStyles(const GlobalAlignClassStyles& styles, uint8_t out[32]);
void UnpackClassStyles(const uint8_t in[32], GlobalAlignClassStyles& styles);

class TGlobalAlignPlot : public TOutputPart {
 public:
  TGlobalAlignPlot();
  TGlobalAlignPlot(const TGlobalAlignPlot& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TGlobalAlignPlot(*this, handler); }

  void WriteText(CStream_AC& stream) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void Draw(const VRect& area) override;

  // The run that the enclosing results view shows, and its parameters; null without one.
  TAnalysis* GetRun() const;
  TGlobalAlignArgs* GetArgs() const;
  TGlobalAlignResults* GetAlignment() const;
  // Residues per line for an area of that width.
  int32_t ResiduesPerLine(int32_t width);
  // The number of lines the plot needs.
  int32_t CountLines(int32_t residuesPerLine);
  // The lines of the parameters, the blank line after them included.
  int32_t ParameterLineCount();
  // The identities, similarities and gaps of the alignment, worked out on first use; null without
  // the parameters of its run (whose table scores the pairs).
  const AlignmentCounts* Counts();
  // Keeps the frame's top-left corner; takes the width and height the alignment needs in the area.
  void FitToWidth(const VRect& area);
  // Where the blocks of the aligned pair lie, from the plot's top at its width: block k (from 0)
  // has its lines from first + k x step, text lines high; perLine columns each, columns in all.
  struct BlockLayout {
    int32_t first = 0;
    int32_t step = 1;
    int32_t text = 0;
    int64_t count = 0;
    int32_t perLine = 1;
    int64_t columns = 0;
  };
  BlockLayout GetBlockLayout();
  // The page break on the axis nearest above the proposed one that falls between parameter lines
  // or between blocks of the alignment.
  VCoordinate AdjustPageBreak(VHSelect vhs, VCoordinate proposed);
  // The colours dialog; true when the user changed thresholds, symbols and colours.
  bool RunColorsDialog();

  void WriteParametersText(CStream_AC& stream);
  void WriteAlignmentText(CStream_AC& stream);

  GlobalAlignClassStyles& Styles() { return fStyles; }
  const CPartTextStyle& TextStyle() const { return fText; }

 private:
  struct Measures {
    int16_t digit = 0;   // w0
    int16_t letter = 0;  // wW
    int16_t line = 0;    // lh
    int16_t ascent = 0;
    int16_t descent = 0;
    int32_t number = 0;  // nf
  };
  Measures Measure() const;
  // The parameter lines as label and value pairs, in order (the first line is empty).
  std::vector<std::pair<Str255, Str255>> ParameterLines();
  void DrawParameters(int32_t left, int32_t& baseline, const Measures& m);
  void DrawAlignment(int32_t left, int32_t& baseline, const Measures& m);

  GlobalAlignClassStyles fStyles;
  CPartTextStyle fText;
};

// A one-character field of the colours dialog that carries a colour, drawn in it; the Colour
// menu changes the colour while the field is the target.
class TColorNeedsCharsEditText : public TNeedsCharsEditText {
 public:
  TColorNeedsCharsEditText();
  TEventHandler* Clone() override { return new TColorNeedsCharsEditText(*this); }
  void SetColor(const RGBColor& color, bool redraw);
  const RGBColor& GetColor() const { return fColor; }
  void Draw(const VRect& area) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  // A right-click offers the colour menu: the dialog is modal, so the menu bar cannot be used.
  TMenu* GetContextualMenu(const VPoint& where, TToolboxEvent* event) override;
  void DoBecomeTarget() override;
  void DoResignTarget() override;

 private:
  RGBColor fColor{0x0000, 0xFFFF, 0x0000};
};

void RegisterGlobalAlignPlotClasses();
