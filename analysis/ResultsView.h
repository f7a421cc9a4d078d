// Results views: the notebook figure that shows the results of one analysis run.
//
// A results view owns its run (TAnalysis, with parameters, input, output and results). Until the
// run has finished it shows the run's title followed by " Work in progress." (or, when its user
// value allows partial drawing, its parts as far as they go), with a small status badge in its
// top-right corner; then it lays out and draws a stack of output parts (titles, labels, axes,
// legends, graphs, tables), each showing one result object of the run. A run that was cancelled,
// failed, or was stored or copied while it was still going says so in its place, with the
// parameters' name and the advice to recalculate, and draws no badge. The view recalculates on request, carries its parts' formatting over a
// recalculation and over saving, and stores the whole run with itself.
//
// TOutputView is the base of every part and part group: it knows the run whose results it shows
// and forwards formatting and selection to its subviews (which must be output views; another
// kind is the logic error). TOutputGroup holds parts and lays them out inside its frame in two
// passes over LayoutMargins records: every child reserves what it needs (fixed parts: titles,
// labels, axes, legends), then every child places itself. TResultsView stacks its flexible direct
// parts from the top, each its weight's share of the height left by the fixed ones.
//
// User values from the view resources: a results view's low 16 bits are its part-group prefix,
// and a value above 65535 allows partial drawing; a group's high 16 bits are the results item it
// shows, its low 16 bits the data set; plots and axes read theirs as their part code.
//
// Stored form (after what precedes the view in the notebook): the parts' styles are first captured
// into the parameters; a flag byte (bit 0: the run failed because the user cancelled it; bits 1
// to 6: the view kind, written for a run that has not finished or holds no result that tells
// it; bit 7 0; older writers always wrote 0 there, and older readers ignore the byte); the run
// as an object record (the empty record for none, which no container or clipboard stores: a view
// without a run has no kind); the data figure's stream. A view read without a run, or with a run
// missing its parameters or input settings, is a damaged file (badFileFormat). Reading a
// run makes the view its dependent and replays changes 1101 and 1106, so the view attaches it again.
//
// The view kind. A figure is stored under the kind of its run's first result (the container
// stores no figure of kind 0). A run that was cancelled or failed has lost its results, and one
// stored while it went comes back without them, so the view keeps the kind it last learnt from
// them: its figure, with its message and its setup for Recalculate, is stored, copied and read
// back as it was. How a run ends (cancelled, failed, finished) changes its document.
//
// Destroying: the run is ended through TAnalysis::Dispose, never deleted directly (its body may
// be on the stack). When the run is destroyed by anyone else the view forgets it and, when it
// sits in a container, leaves it and deletes itself.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analysis/AnalysisResults.h"
#include "platform/framework/Command.h"
#include "platform/framework/CommandNumbers.h"
#include "ui/AnalysisView.h"
#include "ui/DocumentView.h"

class TAnalysis;
class TFormatString;
class TStyleSheet;

// The two margin records of the two-pass layout: top, left, bottom, right.
struct LayoutMargins {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
};

enum : ChangeID_AC {
  kPlotFormatChanged = 1100,
  kResultsViewResized = 1106,
  kResultsFormatChanged = 1201,
  kPointsAdded = 1202,
  kSettingsItemReadBack = 1501,
  kListItemRefreshed = 1502,
};
// Event a part sends up when a plain click starts a new selection: every part is deselected.
constexpr EventNumber kDeselectAllPartsEvent = 1015;
// Select All (cSelectAll) is the framework's.
enum : CommandNumber {
  cEditResultsFormat = 21003,
  cRecalculateResults = 21004,
};
constexpr int16_t kResultsMenuID = 38;
constexpr int16_t kTableResultsMenuID = 35;
// The texts a results view shows in place of its parts.
constexpr const char* kWorkInProgressText = " Work in progress.";
// How a run ended before it finished (string list 23812, ^0 the parameters' name).
constexpr ResID kUnfinishedRunTexts = 23812;
enum : int16_t { kRunCancelledItem = 1, kRunFailedItem = 2, kRunSavedItem = 3, kRunCopiedItem = 4 };

// The part whose format the next edit-results-format command opens (1 title, 2 x axis, 3 y axis,
// 4 plot or thresholds); a double-click on a part sets it, and the command resets it to 1.
int32_t& ResultsFormatPart();

// The note that a part of a finished run's figure shows where its result holds nothing
// (TAnalysisArgs::DescribeNothingFound); empty while the run goes on, when it failed, and without
// a run.
Str255 NothingFoundNote(TAnalysis* run, const TAnalysisResults* item);
// Draws a figure's note centred in the box, in small italic type wrapped to the box's width.
void DrawCentredNote(const Str255& text, const Rect& box);

// What runs an analysis again (the analysis server): the run with its output settings pointing
// at the view's place; with the panel the user may change the parameters first. Installed by the
// program at start-up; without it recalculation answers false.
class MRecalculator {
 public:
  virtual ~MRecalculator();
  virtual bool RunAgain(TAnalysis& run, bool withPanel) = 0;
};
void SetRecalculator(MRecalculator* recalculator);  // not owned; null removes it
MRecalculator* GetRecalculator();

class TOutputView : public TDocumentView {
 public:
  TOutputView() = default;
  TOutputView(const TOutputView& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TOutputView(*this, handler); }

  virtual int32_t GetDataSetIndex() { return 1; }
  virtual int32_t GetResultsIndex() { return 1; }
  virtual void SetAnalysis(TAnalysis* analysis) { fAnalysis = analysis; }
  virtual void SetResultsItem(TAnalysisResults* item) { (void)item; }
  // Whether the part can show the item (null: no results). A damaged document or clipboard may
  // give a view another analysis's results, which its parts must not be given.
  virtual bool TakesResults(TAnalysisResults* item) {
    (void)item;
    return true;
  }
  // A fixed part adds its extent to one of the records and answers true.
  virtual bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) {
    (void)stacked;
    (void)overhang;
    return false;
  }
  virtual void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) {
    (void)stacked;
    (void)overhang;
  }
  virtual void CollectParts(std::vector<TOutputView*>& parts) { (void)parts; }
  TAnalysis* GetAnalysis() const { return fAnalysis; }
  // Whether the part itself is selected (its selector behaviour is active), and selecting it;
  // groups are never selected themselves.
  virtual bool IsPartSelected() { return false; }
  virtual void SetPartSelected(bool on) { (void)on; }

  // Forwarded to every subview (selectionOnly: only those with a selection).
  void GetSelectionFormat(TFormatString& format, int16_t selectionOnly) override;
  void ApplyFormat(const TFormatString* format, int16_t selectionOnly, bool redraw) override;
  void AddToStyleSheet(TStyleSheet& sheet, int16_t selectionOnly) override;
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t selectionOnly, bool redraw) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void DeselectAll(bool redraw) override;
  bool HasSelection() override;

  // The subviews as output views (another kind is the logic error, unless the view holds other
  // views beside its parts, whose own handling they then need).
  std::vector<TOutputView*> OutputSubviews() const;
  virtual bool HoldsOtherViews() const { return false; }
  // Pictures of parts are drawings, not pixels, so that they stay sharp at any scale.
  PicHandle RenderPicture(const Rect& rect) override { return RenderDrawingPicture(rect); }

 protected:
  TAnalysis* fAnalysis = nullptr;
};

class TOutputGroup : public TOutputView {
 public:
  TOutputGroup() = default;
  TOutputGroup(const TOutputGroup& other, TEventHandler* handler) : TOutputView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TOutputGroup(*this, handler); }

  int32_t GetDataSetIndex() override { return fUserValue & 0xFFFF; }
  int32_t GetResultsIndex() override { return int32_t(uint32_t(fUserValue) >> 16); }
  // Becomes a dependent of the run's parameters (error -108 without), then tells every child.
  void SetAnalysis(TAnalysis* analysis) override;
  void SetResultsItem(TAnalysisResults* item) override;
  bool TakesResults(TAnalysisResults* item) override;  // when every child takes it
  void CollectParts(std::vector<TOutputView*>& parts) override;
  // A group is never selected itself: selecting it selects its parts.
  void SetPartSelected(bool on) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  // Every child reserves, then every child places itself.
  virtual void LayoutChildren();
  virtual void SetFrameAndLayout(const VRect& frame, bool invalidate);
  void SetFrame(const VRect& frame, bool invalidate) override;
  // A click outside the parts deselects them all, unless the shift key is down.
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;

 private:
  TAnalysisResults* fItem = nullptr;
};

class TResultsView : public TAnalysisView, public MResultsView {
 public:
  TResultsView();
  TResultsView(const TResultsView& other, TEventHandler* handler);
  ~TResultsView() override;
  MCopyable* Clone(TEventHandler* handler) const override { return new TResultsView(*this, handler); }

  void DidCreateFromResource() override;
  void SetResultsTitle(const Str255& title) override;
  // Pictures of the view (clipboard, export, printing, its cached picture) are drawings, so that
  // axes, labels and plots stay sharp at every scale and in PDF.
  PicHandle RenderPicture(const Rect& rect) override { return RenderDrawingPicture(rect); }
  void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) override;

  // ---- The run ----
  // Takes the run (deleting a different previous one), distributes its results, applies the
  // parameters' style sheet to the parts (with adoptStyles the stored sheet is then cleared),
  // makes the legend a dependent of the first plot, and points the input at the view's document.
  virtual void AttachAnalysis(TAnalysis* analysis, bool adoptStyles);
  // Hands each part its results item and lays the parts out.
  virtual void DistributeResults(TAnalysis* analysis);
  TAnalysis* GetAnalysis() const { return fAnalysis.get(); }
  // Whether a data set of the run's results keeps its data in one of the streams.
  bool KeepsDataInStreams(const std::set<uint16_t>& streams) override;
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  void SetDocument(TDocument* document) override;
  virtual void RetargetInputAliases(TDocument* document);

  // ---- Parts and layout ----
  virtual int16_t GetPartIDPrefix() { return int16_t(fUserValue & 0xFFFF); }
  virtual int32_t GetPartWeight(int32_t n) { (void)n; return 1; }
  virtual int32_t GetMinimumPartHeight() { return 38; }
  virtual bool CanDrawPartialResults() { return fUserValue > 65535; }
  virtual void LayoutParts(bool invalidate);
  // After the run's results grew the view from its outer bounds before: the figures below it in
  // its container make room.
  void MakeRoomBelow(const VRect& before);
  // The group whose user value is high * 65536 + low (another kind of view is the logic error).
  TOutputGroup* FindPartByID(int32_t high, int32_t low) const;
  void SetBounds(const VRect& bounds, bool redraw) override;
  // The direct subviews as output views (another kind is the logic error, unless the view holds
  // other views beside its parts, such as the scroll bars of a view edited in its own window).
  std::vector<TOutputView*> Parts() const;
  // Hands each part its results item (none without a run), leaving the layout as it is.
  void HandResultsToParts(TAnalysis* analysis);
  // A field, not a virtual answer: copies and the destructor ask it while the view is only a
  // TResultsView.
  bool HoldsOtherViews() const { return fHoldsOtherViews; }

  // ---- Drawing ----
  void Draw(const VRect& area) override;
  void DrawContents(const VRect& area) override;
  // The badge's rectangle: the display rectangle's top-right corner, 35 x 12.
  virtual void GetStatusBadgeRect(Rect& rect) const;
  virtual void DrawStatusBadge(bool frame);
  // The text shown in place of the parts, or empty when the parts are drawn.
  Str255 GetStatusMessage();

  // ---- Selection, formats, commands ----
  virtual int16_t GetResultsMenuID() { return kResultsMenuID; }
  int16_t GetViewMenuID() override { return GetResultsMenuID(); }
  virtual void SelectAllParts();
  // Results > Edit Results Format…: edits the format of the part asked for (ResultsFormatPart);
  // true when the user confirmed it, which counts as a change of the document.
  virtual bool EditResultsFormat();
  // What Edit > Copy puts on the clipboard while the view's parts are being worked in: the text
  // the view writes for the clipboard.
  virtual std::string TextToCopy();
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  void DoActivate(bool active) override;
  void GetSelectionFormat(TFormatString& format, int16_t selectionOnly) override;
  void ApplyFormat(const TFormatString* format, int16_t selectionOnly, bool redraw) override;
  void AddToStyleSheet(TStyleSheet& sheet, int16_t selectionOnly) override;
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t selectionOnly, bool redraw) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void DeselectAll(bool redraw) override;
  bool HasSelection() override;
  bool TakesTextFormats() override { return true; }
  bool GetStyleSheetAbilities(bool& canDefine, bool& canApply) override;
  int16_t GetClipboardKind() override;
  void SetStoredKind(int16_t kind) override;
  // A new sheet of the parts' formats stored in the parameters.
  void CaptureStylesIntoArgs();

  // ---- Figure answers ----
  bool CanRecalculate() override { return true; }
  bool Recalculate() override;
  virtual bool RecalculateWithPanel();
  void SetAutoRecalc(bool on) override;
  bool GetAutoRecalc() override;
  int16_t GetInputStatus() override;
  void ForEachInput(const std::function<void(TObject*)>& visitor) override;
  void GetDescriptionText(Str255& text) override;
  void GetSequenceText(Str255& text) override;
  void GetTableText(Str255& text) override;
  int16_t GetToolIconID() override;

 protected:
  void DeleteRun();
  bool fHoldsOtherViews = false;
  // Lets go of the run without ending it (another view has taken it over).
  void ReleaseRun();
  bool RecalculateBy(bool withPanel);
  bool IsDrawnLive();

 private:
  struct RunDisposer {
    void operator()(TAnalysis* run) const;
  };
  // Learns the view kind from the run's first result, when it has one.
  void NoteViewKind(TAnalysis* analysis);
  // The run ended (or failed): the document holds something new to save.
  void NoteRunEnded();

  std::unique_ptr<TAnalysis, RunDisposer> fAnalysis;
  std::unique_ptr<TFormatString> fFormatCache;
  bool fFormatStale = true;
  int16_t fViewKind = 0;  // the kind of the results shown; kept when the run loses them
  int16_t fStoredKind = 0;  // the kind it was made for from a stream (0: made otherwise)
};

// Puts the text a results view gives to copy (TResultsView::TextToCopy) on the clipboard in place
// of what was there: Edit > Copy of a view whose parts are being worked in; not undoable.
class TResultsCopyCommand : public TCommand {
 public:
  explicit TResultsCopyCommand(TResultsView* view);
  void Perform() override;

 private:
  TResultsView* fView;
};

void RegisterResultsViewClasses();
