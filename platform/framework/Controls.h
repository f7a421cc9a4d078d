// Controls: buttons, check boxes, radio buttons, clusters, popups, static text, scroll bars,
// pictures and separators. Each is a view drawn through the control painter (ControlPainter.h),
// so it takes the desktop's look, and each tells its superviews what the user did by a numbered
// event (DispatchEvent with the control as source) that travels up the handler chain:
//   3 a button was pushed, 4 a check box was clicked, 5 a cluster's choice changed,
//   11 a popup's choice changed, 12 a radio button was turned on, 13 a scroll bar moved.
// A control with the dismiss flag ends the modal dialog it is in (Dialogs.h) when it is used.
//
// The keyboard: buttons, check boxes, radio buttons and popups are Tab stops. The one that holds
// the keyboard (its window's target) draws the style's focus mark; Space uses it as a click
// does (a popup opens its menu), Tab and Shift-Tab move on, and the arrow keys move among the
// radio buttons of one group, turning on the one reached. A click does not take the keyboard.
//
// Texts are Mac OS Roman. Controls made from 'View' resources read the fields listed in
// ViewResource.h (title, value, minimum, maximum, font, default, menu, items ...).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/ControlPainter.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/View.h"
#include "platform/framework/ViewResource.h"

enum : EventNumber {
  mButtonHit = 3,
  mCheckBoxHit = 4,
  mClusterHit = 5,
  mControlHit = 6,
  mEditTextHit = 7,   // the text of an edit field changed
  mListSelectionHit = 10,  // a grid's or list's selection changed through the user
  mPopupHit = 11,
  mRadioHit = 12,
  mScrollBarHit = 13,
};

// The text style of a control (font number, size, face, justification: 0 left, 1 centre,
// -1 right).
struct ControlTextStyle {
  int16_t font = 1;  // applFont
  int16_t size = 12;
  Style face = 0;
  int16_t justify = 0;
  void Read(const CViewFields& fields);
  void Apply() const;  // sets the current port's text font, size and face
};

class TControl : public TView, public MReadsViewFields {
 public:
  TControl();
  TControl(TView* superView, const VPoint& location, const VPoint& size);

  void ReadViewFields(const CViewFields& fields) override;

  // The value, kept within minimum .. maximum.
  virtual int32_t GetValue() const { return fValue; }
  virtual void SetValue(int32_t value, bool redraw);
  int32_t GetMinimum() const { return fMinimum; }
  int32_t GetMaximum() const { return fMaximum; }
  virtual void SetMinimum(int32_t v, bool redraw);
  virtual void SetMaximum(int32_t v, bool redraw);

  const std::string& GetTitle() const { return fTitle; }
  virtual void SetTitle(const std::string& title, bool redraw);

  // Dimmed controls draw grey and take no clicks (the same as not enabled).
  bool IsDimmed() const { return !IsEnabled(); }
  void DimState(bool dimmed, bool redraw) { SetEnabled(!dimmed, redraw); }
  void SetEnabled(bool state, bool redraw) override;

  bool DismissesDialog() const { return fDismisses; }
  void SetDismisses(bool dismisses) { fDismisses = dismisses; }
  EventNumber GetEventNumber() const { return fEventNumber; }
  void SetEventNumber(EventNumber n) { fEventNumber = n; }

  // Highlighted while the mouse is pressed inside it.
  bool IsHilited() const { return fHilited; }
  void SetHilite(bool hilite, bool redraw);
  // The user used the control (a click released inside, or its key): the control changes its
  // value as its kind does and sends its event.
  virtual void DoClick(TToolboxEvent* event);
  // Sends the control's event up the handler chain.
  void SendControlEvent(TToolboxEvent* event);
  // Whether clicks track the mouse (static texts, pictures and separators take none).
  virtual bool TakesClicks() const { return true; }

  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  void SetDrawingEnvironment() override;
  void DoActivate(bool active) override;

  // ---- The keyboard ----
  // Whether the user can work the control from the keyboard (none by default).
  virtual bool IsKeyboardOperable() const { return false; }
  // Shown, enabled in its tree and keyboard operable.
  bool IsTabStop() override;
  // Whether the control holds the keyboard in its window.
  bool HasKeyboardFocus() const;
  // Space, Tab and Shift-Tab while the control holds the keyboard.
  bool DoKeyEvent(TToolboxEvent* event) override;
  // Space: the control is used as a click would use it.
  virtual void DoKeyboardClick(TToolboxEvent* event) { DoClick(event); }
  void DoBecomeTarget() override { ForceRedraw(); }
  void DoResignTarget() override { ForceRedraw(); }

  ControlTextStyle fTextStyle;

 protected:
  // The look the painter gets (enabled, active, pressed, value).
  ControlLook MakeLook() const;
  Rect QDExtent() const { return ViewToQDRect(GetExtent()); }

  std::string fTitle;
  int32_t fValue = 0;
  int32_t fMinimum = 0;
  int32_t fMaximum = 0x7FFFFFFF;
  EventNumber fEventNumber = mControlHit;
  bool fDismisses = false;
  bool fHilited = false;
};

// Follows the mouse from a press in a control: the control is highlighted while the mouse is
// inside it; released inside, the control's DoClick runs once tracking is over.
class TControlTracker : public TTracker {
 public:
  TControlTracker(TControl* control, const VPoint& where);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool moved) override;
  void Perform() override;

 private:
  TControl* fControl;
  TToolboxEvent fEvent;
};

class TButton : public TControl {
 public:
  TButton();
  TButton(TView* superView, const VPoint& location, const VPoint& size, const std::string& title);
  void ReadViewFields(const CViewFields& fields) override;
  // The default button is drawn with the ring; Return and Enter push it in a dialog.
  bool IsDefault() const { return fDefault; }
  void SetDefault(bool isDefault, bool redraw);
  // Shows the button pressed for a moment (a key pushed it).
  void Flash();
  void Draw(const VRect& area) override;
  bool IsKeyboardOperable() const override { return true; }
  void DoKeyboardClick(TToolboxEvent* event) override;

 private:
  bool fDefault = false;
};

class TCheckBox : public TControl {
 public:
  TCheckBox();
  TCheckBox(TView* superView, const VPoint& location, const VPoint& size, const std::string& title);
  bool IsOn() const { return fValue != 0; }
  virtual void SetOn(bool on, bool redraw) { SetValue(on ? 1 : 0, redraw); }
  void DoClick(TToolboxEvent* event) override;  // toggles, then event 4
  void Draw(const VRect& area) override;
  bool IsKeyboardOperable() const override { return true; }
};

class TRadio : public TControl {
 public:
  TRadio();
  TRadio(TView* superView, const VPoint& location, const VPoint& size, const std::string& title);
  bool IsOn() const { return fValue != 0; }
  // Turning a radio on turns off the other radios of its superview.
  virtual void SetOn(bool on, bool redraw);
  void SetValue(int32_t value, bool redraw) override;
  void DoClick(TToolboxEvent* event) override;  // turns it on; event 12 when it was off
  void Draw(const VRect& area) override;
  bool IsKeyboardOperable() const override { return true; }
  // The arrow keys move to the previous or next radio button of the same superview.
  bool DoKeyEvent(TToolboxEvent* event) override;
};

// A group of choices (radio buttons, check boxes) with an optional framed title. The choice is
// named by the identifier of the radio that is on.
class TCluster : public TControl {
 public:
  TCluster();
  // Virtual so that clusters that keep their choice while switched off answer their own.
  virtual IDType GetSelectedId() const;  // kNoIdentifier when no radio is on
  // Turns on the radio with the identifier (and the others off); an unknown id changes nothing.
  virtual void SelectById(IDType id, bool redraw);
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool TakesClicks() const override { return false; }
  void Draw(const VRect& area) override;
};

// A popup menu button: its value is the chosen item (1-based); every choice, also of the item
// shown, sends the popup's event.
class TPopup : public TControl {
 public:
  TPopup();
  TPopup(TView* superView, const VPoint& location, const VPoint& size, const std::vector<std::string>& items);
  void ReadViewFields(const CViewFields& fields) override;

  int16_t GetMenuID() const { return fMenuID; }
  // Takes the items of a menu (through the menu loader).
  void SetMenuID(int16_t menuID, bool redraw);
  int16_t GetCurrentItem() const { return int16_t(fValue); }
  void SetCurrentItem(int16_t item, bool redraw) { SetValue(item, redraw); }
  int16_t CountItems() const { return int16_t(fItems.size()); }
  std::string GetItemText(int16_t item) const;
  void SetItemText(int16_t item, const std::string& text, bool redraw);
  void AppendItem(const std::string& text);
  void InsertItem(int16_t afterItem, const std::string& text);
  void DeleteItem(int16_t item);
  void DeleteAllItems();
  void EnableItem(int16_t item, bool enable);
  bool IsItemEnabled(int16_t item) const;
  const std::vector<std::string>& GetItems() const { return fItems; }
  void SetItems(const std::vector<std::string>& items, bool redraw);
  // What an item stands for beyond its text (a list key, a file type), and how far it is indented
  // (a level is three blanks in the menu shown). Both move with their item and are 0 when made.
  uint32_t GetItemReference(int16_t item) const;
  void SetItemReference(int16_t item, uint32_t reference);
  int16_t GetItemIndent(int16_t item) const;
  void SetItemIndent(int16_t item, int16_t level);
  // What the menu and the button show for an item, when it is not its text (a file's name
  // without its extension, while the text is the file's name); it moves with its item. The
  // label answered is the item's text when none is set.
  std::string GetItemLabel(int16_t item) const;
  void SetItemLabel(int16_t item, const std::string& label);
  // Shows the menu; a new choice becomes the value and sends event 11.
  void DoClick(TToolboxEvent* event) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  void Draw(const VRect& area) override;
  bool IsKeyboardOperable() const override { return true; }

 private:
  void FitRange();
  int16_t fMenuID = 0;
  struct ItemInfo {
    uint32_t reference = 0;
    int16_t indent = 0;
    std::string label;  // empty: the text is shown
  };
  std::vector<std::string> fItems;
  std::vector<bool> fEnabled;
  std::vector<ItemInfo> fInfo;
};

// Where popups get the items of a menu id (the menu layer installs the loader); without one a
// menu id gives no items.
using PopupMenuLoader = std::function<std::vector<std::string>(int16_t menuID)>;
void SetPopupMenuLoader(PopupMenuLoader loader);

// Text that the user reads: words wrap at the view's width, lines break at returns.
class TStaticText : public TControl {
 public:
  TStaticText();
  TStaticText(TView* superView, const VPoint& location, const VPoint& size, const std::string& text);
  void ReadViewFields(const CViewFields& fields) override;
  const std::string& GetText() const { return fText; }
  virtual void SetText(const std::string& text, bool redraw);
  bool TakesClicks() const override { return false; }
  void Draw(const VRect& area) override;
  // The height the text needs at the view's width.
  int32_t NeededHeight();

 private:
  std::string fText;
};

// Splits Mac OS Roman text into lines that fit the width in the current port's font: breaks at
// returns, wraps after spaces, and cuts words longer than a line. Answers [start, end) pairs.
std::vector<std::pair<size_t, size_t>> WrapTextLines(const std::string& text, int32_t width);

class TScrollBar : public TControl, public MScrollerListener {
 public:
  TScrollBar();
  ~TScrollBar() override;
  void ReadViewFields(const CViewFields& fields) override;
  bool IsVertical() const { return fSize.v >= fSize.h; }
  // The amount a click in the track moves (a page) and an arrow moves.
  int32_t fPageSize = 10;
  int32_t fArrowStep = 1;
  // Links the bar to a scroller's axis: the bar shows the scroller's translation and scrolls it.
  void SetScroller(TScroller* scroller, VHSelect axis);
  TScroller* GetLinkedScroller() const { return fScroller; }
  void ScrollerChanged(TScroller* scroller, bool redraw) override;
  void ScrollerDestroyed(TScroller* scroller) override;
  void SetValue(int32_t value, bool redraw) override;
  bool DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) override;
  void Draw(const VRect& area) override;
  // Moves by a part's amount (arrows, pages) and tells the scroller and the handlers.
  void StepBy(ScrollBarPart part);
  ScrollBarLook MakeBarLook() const;
  ScrollBarPart fPressedPart = kScrollNone;

 private:
  void ValueChangedByUser();
  TScroller* fScroller = nullptr;
  VHSelect fAxis = vSel;
};

// A 'PICT' resource (or a picture given) drawn in the view's extent.
class TPicture : public TControl {
 public:
  TPicture();
  ~TPicture() override;
  void ReadViewFields(const CViewFields& fields) override;
  // The picture to show; owned when owned is true.
  void SetPicture(PicHandle picture, bool owned, bool redraw);
  PicHandle GetPicture() const { return fPicture; }
  bool TakesClicks() const override { return fEventNumber != mControlHit; }
  void Draw(const VRect& area) override;

 private:
  PicHandle fPicture = nullptr;
  bool fOwned = false;
};

// The program's own icon drawn in the view's extent (About windows).
class TApplicationIcon : public TView {
 public:
  TApplicationIcon() = default;
  void Draw(const VRect& area) override;
};

// A line between groups of controls (vertical when the view is taller than wide).
class TSeparator : public TControl {
 public:
  TSeparator();
  bool TakesClicks() const override { return false; }
  void Draw(const VRect& area) override;
};
