/*
 * Draws the figure of a web page result and carries out its two open commands. The part looks up
 * the result afresh at each drawing and picks its line of text from what is stored; a double-click
 * on its icon climbs the superviews to the results view, which does the opening. The view tries
 * the address first and the kept page second, while each menu command tries just its own one.
 * Immediate and later failures end in the same alert.
 */
#include "analyses/comparison/WebPageView.h"

#include "analyses/comparison/WebPageResults.h"
#include "analysis/Analysis.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Toolbox.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

constexpr int16_t kIconSize = 32;
constexpr int16_t kMargin = 6;
// Items of string list 16007 that the part shows.
constexpr int16_t kAddressKeptItem = 10;
constexpr int16_t kPageKeptItem = 11;
constexpr int16_t kNothingYetItem = 12;
constexpr ResID kForeignAddressAlert = 16011;

}  // namespace

// ---- TWebPagePart ----

VRect TWebPagePart::IconRect() const {
  const VRect extent = GetExtent();
  return VRect{extent.top + kMargin, extent.left + kMargin, extent.top + kMargin + kIconSize,
               extent.left + kMargin + kIconSize};
}

void TWebPagePart::Draw(const VRect& area) {
  (void)area;
  const Rect icon = ViewToQDRect(IconRect());
  // A web page: a sheet with its address bar and lines of text, drawn in lines so that it shows
  // alike on screen, in pictures and in print.
  PenNormal();
  // The sheet is inset by 2 above and below and 4 at the sides, so the 32 by 32 icon holds a sheet
  // 28 high and 24 wide.
  Rect sheet{int16_t(icon.top + 2), int16_t(icon.left + 4), int16_t(icon.bottom - 2), int16_t(icon.right - 4)};
  EraseRect(&sheet);
  FrameRect(&sheet);
  Rect bar{int16_t(sheet.top + 3), int16_t(sheet.left + 3), int16_t(sheet.top + 8), int16_t(sheet.right - 3)};
  FrameRect(&bar);
  // With a sheet from 8 to 36, lines fall at 20, 24, 28 and 32. Those at 24 and 32 divide by 8 and
  // end 3 pixels shorter, which gives the text a ragged edge.
  for (int16_t v = int16_t(sheet.top + 12); v < sheet.bottom - 3; v = int16_t(v + 4)) {
    MoveTo(int16_t(sheet.left + 4), v);
    LineTo(int16_t(sheet.right - (v % 8 == 0 ? 8 : 5)), v);
  }
  auto* results = dynamic_cast<TWebPageResults*>(GetResultsItem());
  int16_t item = kNothingYetItem;
  if (results != nullptr) {
    // The address wins over the page, the same preference as in OpenResults, so the line tells
    // what a double-click will try first.
    if (!results->GetURL().empty()) item = kAddressKeptItem;
    else if (!results->GetPage().empty()) item = kPageKeptItem;
  }
  const Rect extent = ViewToQDRect(GetExtent());
  const Rect box{int16_t(icon.top + 8), int16_t(icon.right + kMargin), int16_t(icon.top + 26), extent.right};
  PenNormal();
  TextSize(11);
  DrawStringInBox(GetIndString(kWebPageStrings, item), box, 0);
}

bool TWebPagePart::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) {
  const VRect icon = IconRect();
  // Right and bottom edges are outside, as usual for rectangles. A single click, or one beside the
  // icon, goes to the inherited handling.
  const bool inIcon = where.v >= icon.top && where.v < icon.bottom && where.h >= icon.left && where.h < icon.right;
  if (inIcon && event != nullptr && event->fClickCount >= 2) {
    for (TView* up = GetSuperView(); up != nullptr; up = up->GetSuperView())
      if (auto* view = dynamic_cast<TWebPageResultsView*>(up)) {
        view->OpenResults();
        return true;
      }
  }
  return TOutputPart::HandleMouseDown(where, event, clickParam);
}

// ---- TWebPageResultsView ----

TWebPageResults* TWebPageResultsView::GetWebPageResults() const {
  TAnalysis* run = GetAnalysis();
  // Null when there is no analysis or its first result is of another class; callers have to test
  // for it.
  return run != nullptr ? dynamic_cast<TWebPageResults*>(run->GetResultsItem(1)) : nullptr;
}

void TWebPageResultsView::EnableMenuCommands() {
  TResultsView::EnableMenuCommands();
  // Tests only that the result exists, not that it holds anything. Choosing a command for an empty
  // entry therefore leads to the alert.
  const bool present = GetWebPageResults() != nullptr;
  Enable(cOpenResultsInBrowser, present);
  Enable(cOpenSavedPage, present);
  Enable(cEditResultsFormat, false);
}

// A plain function without any captured view, so it can still be called by a late failure after
// the view is gone.
static void ShowCannotOpen() {
  ParamText(GetIndString(kWebPageStrings, kCannotOpenPageItem));
  StopAlert(1003);
}

void TWebPageResultsView::RunOpenCommand(CommandNumber command) {
  TWebPageResults* results = GetWebPageResults();
  bool opened = false;
  if (results != nullptr)
    opened = command == cOpenResultsInBrowser ? results->OpenInBrowser(&ShowCannotOpen) : results->OpenSavedPage(&ShowCannotOpen);
  if (!opened) ShowCannotOpen();
}

bool TWebPageResultsView::HandleMenuCommand(CommandNumber command) {
  if (command == cOpenResultsInBrowser || command == cOpenSavedPage) {
    RunOpenCommand(command);
    // Taken even when opening failed, as the user has already been told.
    return true;
  }
  return TResultsView::HandleMenuCommand(command);
}

void TWebPageResultsView::OpenResults() {
  TWebPageResults* results = GetWebPageResults();
  // The page is written and opened only if the address is missing, refused or fails at once. A
  // failure reported later shows the alert but does not fall back to the page.
  if (results != nullptr && (results->OpenInBrowser(&ShowCannotOpen) || results->OpenSavedPage(&ShowCannotOpen))) return;
  ShowCannotOpen();
}

void InstallForeignAddressQuestion() {
  SetForeignAddressConfirmer([](const std::string& url) {
    // Converted before it is cut, so that 255, the most a Pascal string can hold, counts Mac Roman
    // bytes and not UTF-8 ones.
    ParamText(UTF8ToMacRoman(url).substr(0, 255));
    // Only button 1 counts as consent; any other answer refuses the address.
    return CautionAlert(kForeignAddressAlert) == 1;
  });
}

void RegisterWebPageViewClasses() {
  RegisterClass<TWebPageResultsView>("TWebPageResultsView");
  RegisterClass<TWebPagePart>("TWebPagePart");
}
