// The feature map of one sequence ('sqft' inside the notebook's feature figure): its residues
// wrapped into lines in their own text styles and groups, optionally with the complementary
// strand; restriction or cleavage site names stacked above the text; region translations as codon
// rows stacked below it; the numbers of each line's first and last residue beside it.
//
// The view owns a copy of the sequence (its residues in the owning document's block streams), the
// line array and the four feature arrays (sequence_editor/FeatureArrays.h). Layout walks the
// sequence at most 1024 residues at a time; drawing, highlighting and hit testing touch only the
// lines that meet the area concerned, found by bisection.
//
// Selection: what it consists of is the selection kind (text, regions, sites or columns); the text
// selection lives in the segments and exists in every kind. The insertion point is a one-pixel bar
// filled with a moving diagonal pattern.
//
// Stream, after the document view's data: byte sequence kind (1 nucleotide, 2 peptide), the
// sequence's stored fields, 8 display flag bytes (complement, sites, regions, left numbers, right
// numbers, reserved1, separators, reserved2), int16 left number width, right number width, number
// gap, left margin, right margin; uint16 selection kind; int32 the style key of the view's own
// style; then the segments, regions, sites and columns in their stored forms. Line spacing is not
// stored.
#pragma once

#include <cstdint>
#include <memory>

#include "sequence_editor/FeatureArrays.h"
#include "sequence_editor/FeatureText.h"
#include "ui/FeatureView.h"

class TSequence;
class TSequenceFormat;
class TFormatArray;

enum class FeatureSelection : int32_t { kText = 1, kRegions = 2, kSites = 4, kColumns = 16 };

struct FeatureDisplaySettings {
  bool showComplement = false;
  bool showSites = true;
  bool showRegions = true;
  bool reserved1 = true;
  bool showLeftNumbers = true;
  bool showRightNumbers = true;
  bool showSeparators = false;
  bool reserved2 = false;
  int16_t leftNumberWidth = 0, rightNumberWidth = 0;
  int16_t numberGap = 0;
  int16_t lineSpacing = 0;
  int16_t leftMargin = 0, rightMargin = 0;
  bool operator==(const FeatureDisplaySettings&) const = default;
};

// Feature map commands and their menus.
enum : CommandNumber {
  cFeatureSites = 11301,
  cFeatureTranslate = 11302,
  cFeatureExclude = 11303,
  cFeatureInclude = 11304,
  cFeatureShowComplement = 11401,
  cFeatureShowSites = 11402,
  cFeatureShowRegions = 11403,
  cFeatureShowLeftNumbers = 11405,
  cFeatureShowRightNumbers = 11406,
  cFeatureShowSeparators = 11407,
  cFeatureMargins = 11408,
  cFeatureLineSpacing = 11409,
  cFeatureAlternateTable = 11410,
  cFeatureStandardTable = 11411,
  cFeatureGroupBy3 = 11501,
  cFeatureGroupBy10 = 11502,
  cFeatureNoGrouping = 11503,
  cFeatureGroupOther = 11504,
  cFeatureInsertBreaks = 11506,
  cFeatureRemoveBreaks = 11507,
  cPeptideShowSites = 11702,
  cPeptideShowLeftNumbers = 11705,
  cPeptideShowRightNumbers = 11706,
  cPeptideShowSeparators = 11707,
  cPeptideMargins = 11708,
  cPeptideLineSpacing = 11709,
};

// Which part of the map a point falls in.
enum class FeaturePart : int32_t { kText = 1, kRegions = 2, kSites = 4, kColumns = 16 };

class TSequenceFeatureView : public TFeatureMapPane {
 public:
  TSequenceFeatureView();
  TSequenceFeatureView(const TSequenceFeatureView& other, TEventHandler* handler);
  ~TSequenceFeatureView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TSequenceFeatureView(*this, handler); }
  int32_t GetClassID() const override { return 0x10001B; }

  // ---- set-up by the figure ----
  void DidCreateFromResource() override;
  void SetDocument(TDocument* document) override;
  // A copy of the sequence becomes the map's, in the view's style "monaco" 9 with its own runs.
  void SetSequence(const TSequence& sequence);
  // The editor's font and size, its residues per line and line height as a first layout.
  void ApplySequenceFormat(const TSequenceFormat& format);
  void SetLayoutWidth(int32_t width) override;
  int16_t GetSequenceKind() const override;
  void MeasurePositionColumns() override { (void)MeasureColumns(); }
  // Bit 0 when either width changed, bit 8 when the left one did.
  int32_t MeasureColumns();
  PositionColumns GetPositionColumns() const override;
  int32_t WholeLinesBottom(int32_t v) const override;
  bool GetShownResidues(int32_t top, int32_t bottom, ShownResidues& shown) const override;

  // ---- layout ----
  void LayoutLines();
  void LayoutSites();
  void RecomputeLineHeights();
  // The whole layout, then the frame takes the map's size.
  void LayoutAll();
  void AdjustFrame();
  int32_t LeftArea() const;
  int32_t RightArea() const;
  int32_t TextAreaWidth() const { return fLayoutWidth - LeftArea() - RightArea(); }

  // ---- drawing ----
  void Draw(const VRect& area) override;
  void DoHighlightSelection(HLState fromHL, HLState toHL) override;
  void DrawLineRules(const VRect& area);

  // ---- selection ----
  FeatureSelection GetSelectionKind() const { return fSelectionKind; }
  void SetSelectionKind(FeatureSelection kind, bool redraw);
  void SetTextSelection(int32_t oneEnd, int32_t otherEnd, bool redraw);
  void GetTextSelection(int32_t& start, int32_t& end) const { fSegments->GetSelection(start, end); }
  int32_t PositionAt(const VPoint& where);
  void PaintTextRange(int32_t from, int32_t to);
  void InvalidateTextRange(int32_t from, int32_t to);
  void DrawCaret(int32_t position);
  void StepCaret(int32_t position);
  int16_t GetCaretPhase() const { return fCaretPhase; }
  void SelectRegion(ArrayIndex_AC index, bool on, bool redraw);
  void SelectAllRegions(bool on, bool redraw);
  void SelectSite(ArrayIndex_AC index, bool on, bool redraw);
  void SelectAllSites(bool on, bool redraw);
  void SelectSitesOfEnzyme(ArrayIndex_AC index, bool redraw);
  void SelectColumn(OSType id, bool on, bool redraw);
  void SelectAllColumns(bool on, bool redraw);
  void DeleteSelectedRegions(bool redraw);
  void DeleteSelectedSites(bool redraw);
  void DeselectAll(bool redraw) override;

  // ---- hit testing and input ----
  FeaturePart HitPart(const VPoint& where) const;
  OSType ColumnAt(const VPoint& where) const;
  ArrayIndex_AC SiteAt(const VPoint& where);
  ArrayIndex_AC RegionAt(const VPoint& where);
  // Residue position of the site's first cut.
  int32_t CutPosition(const FeatureSite& site) const;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  bool DoKeyEvent(TToolboxEvent* event) override;
  bool DoIdle(IdlePhase phase) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;

  // ---- display settings ----
  const FeatureDisplaySettings& GetDisplay() const { return fDisplay; }
  // Applies new settings with the least relayout they need.
  void ApplyFeatureLayout(const FeatureDisplaySettings& settings, bool redraw);

  // ---- stream, text and formats ----
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;
  void PasteText(CStream_AC& stream) override;
  void WriteText(CStream_AC& stream) override;
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadSelection(CStream_AC&, bool) override {}
  void WriteSelection(CStream_AC&) override {}
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;

  // ---- parts ----
  TSequence* GetSequence() const { return fSequence.get(); }
  bool KeepsDataInStreams(const std::set<uint16_t>& streams) override;
  TSequenceLineArray& GetLines() { return fLines; }
  TFeatureSegments& GetSegments() const { return *fSegments; }
  TFeatureRegions& GetRegions() const { return *fRegions; }
  TFeatureSites& GetSites() const { return *fSites; }
  TFeatureColumns& GetColumns() const { return *fColumns; }
  int32_t GetDefaultStyleIndex() const { return fDefaultStyleIndex; }
  FormatDefinition GetDefaultStyle() const;
  // The x of a residue position within its line (left area included).
  int32_t XOfPosition(int32_t lineIndex, int32_t position) const;
  // Tells the document of a change of the map made outside the history (a Map menu edit) and
  // ends the document's command before it; never called from a command's step.
  void NotifyChange(CommandNumber command);

 private:
  TFormatArray& FormatTable() const;
  void MakeArrays(TFormatArray* table);
  // Moves the view's own style and its arrays' styles into the table (equal definitions reused).
  void BindFormatTable(TFormatArray* table);
  void Need() const;
  int32_t LineHeight(int32_t lineIndex) const;
  // Lines that meet the area, or false.
  [[nodiscard]] bool VisibleLines(const VRect& area, int32_t& first, int32_t& last) const;
  VRect LinePartRect(int32_t line, int32_t from, int32_t to, bool textArea) const;
  VRect RegionRect(const FeatureRegion& region, int32_t line) const;
  VRect SiteRect(const FeatureSite& site) const;
  VRect ColumnRect(OSType id) const;
  void InvertRect(const VRect& rect);
  void PaintSelectedItems(const VRect& area);
  void DrawRegions(int32_t firstLine, int32_t lastLine);
  void DrawSites(int32_t firstLine, int32_t lastLine);
  void DrawNumbers(int32_t firstLine, int32_t lastLine);
  bool IsHighlightOn() const;
  // Whether a selection change is to be painted now; when it cannot be, the visible part is
  // invalidated instead (with redraw asked).
  bool DrawSelectionChange(bool redraw);

  TSequenceLineArray fLines;
  int32_t fDefaultStyleIndex = 0;
  int32_t fLayoutWidth = 0;
  int16_t fCaretPhase = 0;
  uint32_t fNextCaretTime = 0;
  std::unique_ptr<TSequence> fSequence;
  FeatureDisplaySettings fDisplay;
  FeatureSelection fSelectionKind = FeatureSelection::kText;
  std::unique_ptr<TFeatureSegments> fSegments;
  std::unique_ptr<TFeatureRegions> fRegions;
  std::unique_ptr<TFeatureSites> fSites;
  std::unique_ptr<TFeatureColumns> fColumns;
};

// The host of the sequences that the figures of a view document keep (made on first use).
class MSequenceHost;
MSequenceHost& SequenceHostForDocument(TDocument* document);

void RegisterFeatureMapClasses();
