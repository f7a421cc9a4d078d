// What shows and edits a notebook's page layout: the overlay drawn over the notebook (binding
// strips, printable areas, sheet breaks, column frames and the page frames with the grey space
// between pages), the page layout dialog (window 10308) with its live preview, and the display
// settings dialog (window 10313).
//
// Page layout dialog items: 'styl' ('sing', 'doub', 'post'), 'size' ('page' in printable areas,
// 'inch'), 'wide' and 'tall' (the page size), 'cols' ('prin' columns per sheet, 'shee' per page),
// 'ncol', 'scol' (column spacing, inches), 'lmar', 'rmar', 'tmar', 'bmar' (margins, inches),
// 'bind' (binding, inches), 'demo' (the preview), 'save' (makes the dialog's layout the default at
// once), 'ok  ' and 'cncl'. Display settings items: check boxes 'brea', 'marg', 'prin', 'bind'
// with their colour indicators 'cbre', 'cmar', 'cpri', 'cbin', and 'save'.
#pragma once

#include "notebook/PageLayout.h"
#include "platform/framework/View.h"

class TView;

constexpr ResID kPageLayoutWindow = 10308;
constexpr ResID kDisplayPrefsWindow = 10313;
constexpr ResID kZoomWindow = 1102;

// The drawing context of the overlay.
struct PageLayoutDrawer {
  TView* view = nullptr;
  PageLayout layout;
  int32_t magnification = 0x00FF00FF;
  DisplayPrefs prefs;
};
PageLayoutDrawer MakePageLayoutDrawer(TView* view, const PageLayout& layout, int32_t magnification,
                                      const DisplayPrefs& prefs);
// Draws the overlay for an area of the view (view coordinates; the view is focused).
void DrawPageLayout(const PageLayoutDrawer& drawer, const VRect& area);

class TPageLayoutDialog : public TView {
 public:
  TPageLayoutDialog() = default;
  TEventHandler* Clone() override { return new TPageLayoutDialog(*this); }
  virtual void SetDisplayPrefs(const DisplayPrefs& prefs, bool redraw);
  virtual const DisplayPrefs& GetDisplayPrefs() const { return fPrefs; }
  virtual void SetPageLayout(const PageLayout& layout, bool redraw);
  // The layout the items show (false when the items show a layout that is not sound).
  virtual bool GetPageLayout(PageLayout& layout);
  virtual void UpdateForChange(bool redraw);
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // A field that refuses what it holds comes first (the dialog then answers 0, so that the field
  // reports itself); then a layout that leaves no room for the text.
  int32_t Validate() override;
  void ReportValidationError(int32_t code) override;

 private:
  // Width and Height take no less than a page whose text area holds an inch of each column and
  // the spacing between them (one sheet when the columns are laid out on each sheet), and an inch
  // of height, in the unit the size is shown in, given what the other fields hold.
  void SetLeastPageSize();

  DisplayPrefs fPrefs;
  PageLayout fLayout;
};

class TPageLayoutView : public TView {
 public:
  TPageLayoutView() = default;
  TEventHandler* Clone() override { return new TPageLayoutView(*this); }
  virtual int32_t GetPreviewScale(const PageLayout& layout) const;
  void Draw(const VRect& area) override;
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
};

class TDisplayPrefsDialog : public TView {
 public:
  TDisplayPrefsDialog() = default;
  TEventHandler* Clone() override { return new TDisplayPrefsDialog(*this); }
};

// The dialogs; true when confirmed (the records then hold the new values).
bool RunPageLayoutDialog(PageLayout& layout, DisplayPrefs& prefs);
bool RunDisplayPrefsDialog(DisplayPrefs& prefs);
// The zoom dialog: asks for the percentage to show a notebook at, between the one at which the
// page fits (fitCode, a magnification code) and 100, starting at the one of code; confirmed, code
// holds the new magnification code.
bool RunZoomDialog(int32_t fitCode, int32_t& code);

// Registers "TPageLayoutDialog", "TPageLayoutView" and "TDisplayPrefsDialog".
void RegisterPageLayoutClasses();
