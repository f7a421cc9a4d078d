// The notebook figure of a network request's exchange (view kind 37, 'View' 16201): the results'
// title and the sections of the exchange (query, log, reply header, results) as one read-only
// styled text in a text view ('pros') inside the figure's one part ('part'). The view's menu
// shows and hides each section; the text is made anew from the results each time, the title in
// its own style and centred, the sections in the fixed-width face at 9 points. The text can be
// selected, copied and printed; opened in its own window the figure scrolls its text with scroll
// bars. Older notebooks hold these figures; no search of this program makes new ones.
//
// Which sections are shown is not stored: a figure read from a notebook shows the log and the
// results. The figure's stored form is the results view's (its run with the results).
#pragma once

#include <array>
#include <cstdint>

#include "analyses/comparison/InternetResults.h"
#include "analysis/OutputParts.h"
#include "analysis/ResultsView.h"

class TProseView;
class TScrollBar;
class TScroller;

enum : CommandNumber {
  cToggleInternetQuery = 16001,
  cToggleInternetLog = 16002,
  cToggleInternetHeader = 16003,
  cToggleInternetResults = 16004,
};
constexpr int16_t kInternetResultsMenuID = 16009;
// Items 2n - 1 and 2n: the show and hide texts of section n (1 query, 2 log, 3 header, 4 results).
constexpr ResID kInternetResultsStrings = 16007;
constexpr IDType kInternetTextViewID = 'pros';
constexpr IDType kInternetPartID = 'part';
// The sections' text: the fixed-width face at this size, left aligned.
constexpr int16_t kInternetTextSize = 9;

// The section a toggle command shows or hides (1 to 4), 0 for another command.
[[nodiscard]] int16_t InternetSectionOfCommand(CommandNumber command);

class TInternetPart : public TOutputPart {
 public:
  TInternetPart() = default;
  TInternetPart(const TInternetPart& other, TEventHandler* handler);
  MCopyable* Clone(TEventHandler* handler) const override { return new TInternetPart(*this, handler); }

  void DidCreateFromResource() override;
  // With an item, the text is made anew (a non-null item that is not an internet result is the
  // logic error).
  void SetResultsItem(TAnalysisResults* item) override;
  // The part takes what the margins leave (placed by PlaceInLayout, reserving nothing).
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override;
  void PlaceInLayout(const LayoutMargins& stacked, const LayoutMargins& overhang) override;
  // The text view's scroller sits in the part beside nothing else of the output views.
  bool HoldsOtherViews() const override { return true; }

  // Formats and selections are the text view's.
  void GetSelectionFormat(TFormatString& format, int16_t part) override;
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) override;
  void WriteFormatData(CStream_AC& stream, int16_t part) override;
  void ReadSelection(CStream_AC& stream, bool redraw) override;
  void WriteSelection(CStream_AC& stream) override;
  void DeselectAll(bool redraw) override;
  bool HasSelection() override { return IsTextHighlighted(); }
  // Whether the text view shows a selection (false without a text view).
  [[nodiscard]] virtual bool IsTextHighlighted() const;

  // Makes the text anew from the results: the title (when shown) and each shown section, then
  // scrolls to the start of section `reveal` (1 query to 4 results) when it is shown; 0 reveals
  // nothing. Does nothing without results or without a text view.
  void FillText(int16_t reveal);
  [[nodiscard]] bool IsSectionShown(InternetSection section) const { return fShown[size_t(section)]; }
  void SetSectionShown(InternetSection section, bool shown) { fShown[size_t(section)] = shown; }
  [[nodiscard]] TProseView* GetTextView() const { return fTextView; }

 private:
  std::array<bool, kInternetSections> fShown{false, true, false, true};
  TProseView* fTextView = nullptr;  // in the part's view tree
};

class TInternetResultsView : public TResultsView {
 public:
  TInternetResultsView();
  TInternetResultsView(const TInternetResultsView& other, TEventHandler* handler);
  // The copy finds its own text view and part, and leaves the scroll bars of an edited original.
  MCopyable* Clone(TEventHandler* handler) const override;

  void DidCreateFromResource() override;
  // The text view's plain text ('TEXT'), besides the pictures of every figure.
  void WriteText(CStream_AC& stream) override;
  bool ProvidesFlavor(OSType flavor) override;
  // The text keeps the style it is made in: formats and style sheets do not apply to it.
  void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) override;
  void AddToStyleSheet(TStyleSheet& sheet, int16_t part) override;
  void ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) override;

  int16_t GetResultsMenuID() override { return kInternetResultsMenuID; }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  bool EditResultsFormat() override;
  // The parts get the run's results; the view depends on its run and on its first result.
  void DistributeResults(TAnalysis* analysis) override;
  bool CanDrawPartialResults() override { return true; }
  void DrawStatusBadge(bool frame) override { (void)frame; }
  int32_t GetMinimumPartHeight() override { return 17; }
  // No service answers these requests any more: running one again would replace the kept
  // exchange with nothing.
  bool CanRecalculate() override { return false; }

  // ---- Printing, activation, editing ----
  void AttachPrintHandler() override;
  void DetachPrintHandler() override;
  TView* GetPrintView() override;
  TView* GetTargetView() override;
  void SetActive(bool active) override;
  void DoActivate(bool active) override;
  void SetParent(MFigureContainer* parent) override;
  // Edited (in its own window) the text scrolls with scroll bars beside and below it; the figure's
  // bounds grow by their room (so its content bounds are its bounds), and its part keeps its width.
  void BeginEditing() override;
  void EndEditing() override;
  bool IsEditing() const override { return fVBar != nullptr || fHBar != nullptr; }
  void LayoutParts(bool invalidate) override;

  [[nodiscard]] TInternetPart* GetPart() const { return fPart; }
  [[nodiscard]] TProseView* GetTextView() const { return fTextView; }

 private:
  void FindSubviews();
  void DependOnRun(TAnalysis* analysis);
  [[nodiscard]] TScroller* TextScroller() const;
  // The bars beside and below the text's scroller (in the view's coordinates).
  void PlaceScrollBars();
  // Grows (or shrinks) the bounds by the bars' room while the scroller keeps its size.
  void ResizeForScrollBars(int32_t room);

  TProseView* fTextView = nullptr;
  TInternetPart* fPart = nullptr;
  TScrollBar* fVBar = nullptr;
  TScrollBar* fHBar = nullptr;
};

void RegisterInternetResultsViewClasses();
