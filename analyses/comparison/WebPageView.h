// The notebook figure of a BLAST search (view kind 38): the run's title, then an icon with a line
// that says what the result holds. A double-click on the icon opens the result page in the web
// browser (or, when the service gave no request id, the reply page it kept); the view's menu
// opens either one.
#pragma once

#include "analysis/OutputParts.h"
#include "analysis/ResultsView.h"

class TWebPageResults;

enum : CommandNumber { cOpenResultsInBrowser = 16011, cOpenSavedPage = 16012 };
constexpr int16_t kWebPageMenuID = 16010;
constexpr ResID kWebPageStrings = 16007;  // item 9: the page cannot be opened
constexpr int16_t kCannotOpenPageItem = 9;

// The icon and its line.
class TWebPagePart : public TOutputPart {
 public:
  TWebPagePart() = default;
  TWebPagePart(const TWebPagePart& other, TEventHandler* handler) : TOutputPart(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TWebPagePart(*this, handler); }
  void Draw(const VRect& area) override;
  // The part takes the room the title leaves.
  bool ReserveLayoutSpace(LayoutMargins& stacked, LayoutMargins& overhang) override {
    (void)stacked;
    (void)overhang;
    return false;
  }
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  // The icon's place in the part's coordinates.
  [[nodiscard]] VRect IconRect() const;
};

class TWebPageResultsView : public TResultsView {
 public:
  TWebPageResultsView() = default;
  TWebPageResultsView(const TWebPageResultsView& other, TEventHandler* handler) : TResultsView(other, handler) {}
  MCopyable* Clone(TEventHandler* handler) const override { return new TWebPageResultsView(*this, handler); }
  int16_t GetResultsMenuID() override { return kWebPageMenuID; }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  bool CanDrawPartialResults() override { return true; }
  void DrawStatusBadge(bool frame) override { (void)frame; }
  int32_t GetMinimumPartHeight() override { return 18; }
  bool EditResultsFormat() override { return false; }

  [[nodiscard]] TWebPageResults* GetWebPageResults() const;
  // The address in the browser, else the kept page; the cannot-open alert when neither opens.
  void OpenResults();
  // One of the two commands' actions; the alert when it answers false.
  void RunOpenCommand(CommandNumber command);
};

// Asks the user before an address outside the search service is opened (installed at start-up).
void InstallForeignAddressQuestion();

void RegisterWebPageViewClasses();
