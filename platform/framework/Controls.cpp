/*
 * Holds the state of the controls, turns presses and keys into control events and hands the
 * drawing to the control painter. For a plain control a press posts a tracker; a release inside
 * leads through its Perform to DoClick, which dispatches the control's event number, and the space
 * bar takes the shorter way through DoKeyboardClick. Popups open their menu on the press, and
 * scroll bars have a tracker that acts while the mouse is down. SetValue keeps the value within
 * the range and sends no event, so program changes stay silent. A scroll bar and its scroller know
 * each other, and the link has to be undone from whichever side goes first.
 */
#include "platform/framework/Controls.h"

#include <algorithm>

#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Events.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"

namespace {

// Shared by all popups. Until a loader is set, a menu ID brings no items, and both users test for
// that before calling.
PopupMenuLoader gMenuLoader;

// Whether the view and every superview are enabled.
bool EnabledInTree(const TView* v) {
  for (; v != nullptr; v = v->GetSuperView())
    if (!v->IsEnabled()) return false;
  return true;
}

}  // namespace

void SetPopupMenuLoader(PopupMenuLoader loader) { gMenuLoader = std::move(loader); }

// ---- ControlTextStyle ----

void ControlTextStyle::Read(const CViewFields& fields) {
  font = int16_t(fields.GetInt(kFieldFont, font));
  std::string name = fields.GetText(kFieldFontName);
  if (!name.empty()) {
    int16_t num = 0;
    GetFNum(name, &num);
    // GetFNum answers 0 for a name it does not know, but 0 is also Chicago's own number. A zero
    // therefore counts only when the name really is Chicago; otherwise the font number read above
    // stays.
    if (num != 0 || EqualString(name, "Chicago", false, false)) font = num;
  }
  size = int16_t(fields.GetInt(kFieldFontSize, size));
  face = Style(fields.GetInt(kFieldFontFace, face));
  justify = int16_t(fields.GetInt(kFieldJustify, justify));
}

void ControlTextStyle::Apply() const {
  TextFont(font);
  TextSize(size);
  TextFace(face);
}

// ---- TControl ----

TControl::TControl() = default;

TControl::TControl(TView* superView, const VPoint& location, const VPoint& size)
    : TView(superView, location, size, sizeFixed, sizeFixed) {}

void TControl::ReadViewFields(const CViewFields& fields) {
  fTitle = fields.GetText(kFieldTitle, fTitle);
  fMinimum = fields.GetInt(kFieldMinimum, fMinimum);
  fMaximum = fields.GetInt(kFieldMaximum, fMaximum);
  // std::clamp is undefined when its upper bound is below the lower, so the range is put right
  // before the value is clamped.
  if (fMaximum < fMinimum) fMaximum = fMinimum;
  fValue = std::clamp(fields.GetInt(kFieldValue, fValue), fMinimum, fMaximum);
  fEventNumber = fields.GetInt(kFieldEventNumber, fEventNumber);
  fTextStyle.Read(fields);
}

// Out of range values are clamped, not refused. Callers such as TScrollBar::StepBy rely on this
// and compare the value before and after to learn whether anything moved.
void TControl::SetValue(int32_t value, bool redraw) {
  value = std::clamp(value, fMinimum, fMaximum);
  if (value == fValue) return;
  fValue = value;
  if (redraw) ForceRedraw();
}

// Pushes the maximum up when needed, so the range cannot turn over: 0 to 10 with minimum set to 12
// becomes 12 to 12, with value 12. SetMaximum does the same downwards. A redraw comes only from
// SetValue, so a new range that leaves the value alone draws nothing.
void TControl::SetMinimum(int32_t v, bool redraw) {
  fMinimum = v;
  if (fMaximum < v) fMaximum = v;
  SetValue(fValue < v ? v : fValue, redraw);
}

void TControl::SetMaximum(int32_t v, bool redraw) {
  fMaximum = v;
  if (fMinimum > v) fMinimum = v;
  SetValue(fValue > v ? v : fValue, redraw);
}

void TControl::SetTitle(const std::string& title, bool redraw) {
  if (title == fTitle) return;
  fTitle = title;
  if (redraw) ForceRedraw();
}

void TControl::SetEnabled(bool state, bool redraw) {
  TView::SetEnabled(state, redraw);
  // Dimming dims what the control contains too (clusters).
  if (redraw)
    for (TView* v : fSubViews) v->ForceRedraw();
}

// Draws at once instead of waiting for the next update, because Flash waits in a loop and
// TPopup::DoClick opens its menu straight after the call.
void TControl::SetHilite(bool hilite, bool redraw) {
  if (hilite == fHilited) return;
  fHilited = hilite;
  if (redraw) {
    ForceRedraw();
    if (TWindow* w = GetWindow()) w->UpdateNow();
  }
}

void TControl::DoClick(TToolboxEvent* event) { SendControlEvent(event); }

// The event may be null: scroll bars report their changes without one, so handlers must not count
// on it.
void TControl::SendControlEvent(TToolboxEvent* event) { DispatchEvent(fEventNumber, this, event); }

bool TControl::DoMouseCommand(const VPoint& where, TToolboxEvent* event, const VPoint& hysteresis) {
  (void)hysteresis;
  (void)event;
  if (!TakesClicks() || !EnabledInTree(this)) return false;
  PostCommand(new TControlTracker(this, where));
  return true;
}

void TControl::SetDrawingEnvironment() {
  TView::SetDrawingEnvironment();
  fTextStyle.Apply();
}

void TControl::DoActivate(bool active) {
  (void)active;
  // The look's active and focused flags depend on the window, so they change with it.
  ForceRedraw();
}

bool TControl::IsTabStop() { return fShown && EnabledInTree(this) && IsKeyboardOperable(); }

bool TControl::HasKeyboardFocus() const {
  TWindow* w = GetWindow();
  return w != nullptr && w->GetTarget() == this;
}

bool TControl::DoKeyEvent(TToolboxEvent* event) {
  // Only the window's target acts on Tab and the space bar here; other keys and command keys go on
  // to TView.
  if (!HasKeyboardFocus() || event->IsCommandKeyPressed()) return TView::DoKeyEvent(event);
  if (event->fCharacter == kTabCharCode) {
    // Tab is used up even when there is no other control to go to; the beep tells the user so.
    if (!SelectNextTarget(GetWindow(), this, event->IsShiftKeyPressed())) SysBeep(1);
    return true;
  }
  // Being the target is not enough: the control may have been disabled or hidden since it became
  // one.
  if (event->fCharacter == ' ' && IsTabStop()) {
    DoKeyboardClick(event);
    return true;
  }
  return TView::DoKeyEvent(event);
}

ControlLook TControl::MakeLook() const {
  ControlLook look;
  look.enabled = EnabledInTree(this);
  TWindow* w = GetWindow();
  // A control without a window, or in one that is not open, counts as active.
  look.active = w == nullptr || w->IsActiveWindow() || !w->IsOpen();
  look.focused = look.active && HasKeyboardFocus();
  look.pressed = fHilited;
  // Squeezed into the look's range of 0 to 2. Scroll bars pass their full value in ScrollBarLook,
  // and popups show theirs as text.
  look.value = int16_t(std::clamp(fValue, 0, 2));
  return look;
}

// ---- TControlTracker ----

TControlTracker::TControlTracker(TControl* control, const VPoint& where)
    : TTracker(0, control, false, false, nullptr, control, nullptr, where), fControl(control) {
  // TrackMouse must see points outside the control to drop the highlight and to give up the click.
  fConstrainToView = false;
}

TTracker* TControlTracker::TrackMouse(TrackPhase phase, VPoint&, VPoint&, VPoint& next, bool) {
  bool inside = VPtInRect(next, fControl->GetExtent());
  if (phase != trackRelease) {
    fControl->SetHilite(inside, true);
    return this;
  }
  // The highlight goes off on every release, so it is gone before the click acts.
  fControl->SetHilite(false, true);
  fEvent.fWhat = mouseUp;
  fEvent.fModifiers = GetModifiers();
  fEvent.fWindow = fControl->GetWindow();
  // Released inside: the click acts once tracking is over (Perform).
  return inside ? this : nullptr;
}

void TControlTracker::Perform() {
  TCommand::Perform();
  // The event is a member of this tracker, filled in at the release, so the pointer is good only
  // as long as the tracker lives.
  fControl->DoClick(&fEvent);
}

// ---- TButton ----

TButton::TButton() { fEventNumber = mButtonHit; }

TButton::TButton(TView* superView, const VPoint& location, const VPoint& size, const std::string& title)
    : TControl(superView, location, size) {
  fEventNumber = mButtonHit;
  fTitle = title;
}

void TButton::ReadViewFields(const CViewFields& fields) {
  TControl::ReadViewFields(fields);
  fDefault = fields.GetInt(kFieldDefault, fDefault) != 0;
}

void TButton::SetDefault(bool isDefault, bool redraw) {
  if (isDefault == fDefault) return;
  fDefault = isDefault;
  if (redraw) ForceRedraw();
}

// Shows a keyboard click the way a press would look, for 6 ticks or a tenth of a second. No events
// are handled during the wait, so it must stay short.
void TButton::Flash() {
  SetHilite(true, true);
  uint32_t until = TickCount() + 6;
  while (TickCount() < until) {
  }
  SetHilite(false, true);
}

void TButton::DoKeyboardClick(TToolboxEvent* event) {
  Flash();
  DoClick(event);
}

void TButton::Draw(const VRect&) {
  ControlLook look = MakeLook();
  // MakeLook knows nothing of default buttons, so the ring is asked for here.
  look.isDefault = fDefault;
  GetControlPainter().DrawPushButton(QDExtent(), fTitle, look);
}

// ---- TCheckBox ----

TCheckBox::TCheckBox() {
  fEventNumber = mCheckBoxHit;
  // Leaves room for 2, the mixed state. It also serves as the fallback when the view's fields name
  // no maximum.
  fMaximum = 2;
}

TCheckBox::TCheckBox(TView* superView, const VPoint& location, const VPoint& size, const std::string& title)
    : TControl(superView, location, size) {
  fEventNumber = mCheckBoxHit;
  fMaximum = 2;
  fTitle = title;
}

// The value changes before the event goes out, so a handler reads the new state.
void TCheckBox::DoClick(TToolboxEvent* event) {
  SetOn(fValue != 1, true);  // off or mixed turns on
  SendControlEvent(event);
}

void TCheckBox::Draw(const VRect&) { GetControlPainter().DrawCheckBox(QDExtent(), fTitle, MakeLook()); }

// ---- TRadio ----

TRadio::TRadio() {
  fEventNumber = mRadioHit;
  fMaximum = 1;
}

TRadio::TRadio(TView* superView, const VPoint& location, const VPoint& size, const std::string& title)
    : TControl(superView, location, size) {
  fEventNumber = mRadioHit;
  fMaximum = 1;
  fTitle = title;
}

// Turning a radio on turns off the other radios directly in the same superview, without events for
// them. Turning one off leaves the others alone, so a group may have none on.
void TRadio::SetValue(int32_t value, bool redraw) {
  bool turningOn = value != 0 && fValue == 0;
  TControl::SetValue(value, redraw);
  if (!turningOn || fSuperView == nullptr) return;
  for (TView* v : fSuperView->GetSubViews())
    if (auto* r = dynamic_cast<TRadio*>(v); r && r != this && r->IsOn()) r->TControl::SetValue(0, redraw);
}

void TRadio::SetOn(bool on, bool redraw) { SetValue(on ? 1 : 0, redraw); }

void TRadio::DoClick(TToolboxEvent* event) {
  // A click on the radio already chosen changes nothing and sends no event.
  if (IsOn()) return;
  SetOn(true, true);
  SendControlEvent(event);
}

bool TRadio::DoKeyEvent(TToolboxEvent* event) {
  const uint8_t ch = event->fCharacter;
  const bool back = ch == kUpArrowCharCode || ch == kLeftArrowCharCode;
  const bool forward = ch == kDownArrowCharCode || ch == kRightArrowCharCode;
  if (!HasKeyboardFocus() || event->IsCommandKeyPressed() || (!back && !forward) || GetSuperView() == nullptr)
    return TControl::DoKeyEvent(event);
  // The group always holds this radio, even if it is no tab stop itself, so the search below finds
  // it and the remainder never divides by zero.
  std::vector<TRadio*> group;
  for (TView* v : GetSuperView()->GetSubViews())
    if (auto* r = dynamic_cast<TRadio*>(v); r != nullptr && (r == this || r->IsTabStop())) group.push_back(r);
  const size_t at = size_t(std::find(group.begin(), group.end(), this) - group.begin());
  // Going back is adding the size less one, which wraps round: of three radios, back from index 0
  // gives (0 + 2) % 3 = 2, and forward from 2 gives 0.
  TRadio* next = group[(at + (back ? group.size() - 1 : 1)) % group.size()];
  // The target moves first, and a radio that refuses it is not turned on. DoClick then chooses the
  // new radio and sends its event as a mouse click would.
  if (next != this && next->BecomeTarget()) next->DoClick(event);
  return true;
}

void TRadio::Draw(const VRect&) { GetControlPainter().DrawRadioButton(QDExtent(), fTitle, MakeLook()); }

// ---- TCluster ----

TCluster::TCluster() { fEventNumber = mClusterHit; }

// Only radios directly inside the cluster are looked at; the answer is kNoIdentifier when none is
// on.
IDType TCluster::GetSelectedId() const {
  for (TView* v : fSubViews)
    if (auto* r = dynamic_cast<TRadio*>(v); r && r->IsOn()) return r->GetIdentifier();
  return kNoIdentifier;
}

// The other radios go off through TRadio::SetValue, and no event is sent. An unknown id leaves the
// choice as it was.
void TCluster::SelectById(IDType id, bool redraw) {
  for (TView* v : fSubViews)
    if (auto* r = dynamic_cast<TRadio*>(v); r && r->GetIdentifier() == id) r->SetOn(true, redraw);
}

void TCluster::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  TControl::HandleEvent(eventNumber, source, event);
  // A radio of the cluster was turned on: the cluster's choice changed.
  auto* radio = dynamic_cast<TRadio*>(source);
  // The superview test keeps out radios that belong to a cluster nested in this one. The cluster
  // sends its own number after the radio's, by which time the new choice can be read with
  // GetSelectedId.
  if (eventNumber == mRadioHit && radio && radio->GetSuperView() == this)
    SendControlEvent(dynamic_cast<TToolboxEvent*>(event));
}

void TCluster::Draw(const VRect&) {
  if (fTitle.empty()) return;
  GetControlPainter().DrawGroupBox(QDExtent(), fTitle, MakeLook());
}

// ---- TPopup ----

TPopup::TPopup() {
  fEventNumber = mPopupHit;
  fMinimum = 0;
  fMaximum = 0;
}

TPopup::TPopup(TView* superView, const VPoint& location, const VPoint& size, const std::vector<std::string>& items)
    : TControl(superView, location, size) {
  fEventNumber = mPopupHit;
  SetItems(items, false);
}

void TPopup::ReadViewFields(const CViewFields& fields) {
  // Read before the base class runs, because that clamps the value while the items are still
  // unknown. With five items and no range in the fields, value 3 would be cut to 0 there; it is
  // put back at the end, when the range is 1 to 5.
  int32_t value = fields.GetInt(kFieldValue, 1);
  TControl::ReadViewFields(fields);
  fMenuID = int16_t(fields.GetInt(kFieldMenuID, 0));
  std::vector<std::string> items = fields.GetTexts(kFieldItems);
  // Items listed in the fields win over the menu; the loader is asked only when there are none.
  if (items.empty() && fMenuID != 0 && gMenuLoader) items = gMenuLoader(fMenuID);
  SetItems(items, false);
  fValue = std::clamp(value, fMinimum, fMaximum);
}

void TPopup::SetMenuID(int16_t menuID, bool redraw) {
  fMenuID = menuID;
  // The old items go in any case, so without a loader the popup ends up empty.
  SetItems(gMenuLoader ? gMenuLoader(menuID) : std::vector<std::string>{}, redraw);
}

// Keeps the rule that the value is a 1-based item, or 0 when there are no items. It must run after
// every change to the number of items.
void TPopup::FitRange() {
  fMinimum = fItems.empty() ? 0 : 1;
  fMaximum = int32_t(fItems.size());
  fValue = std::clamp(fValue, fMinimum, fMaximum);
}

std::string TPopup::GetItemText(int16_t item) const {
  return item >= 1 && item <= CountItems() ? fItems[size_t(item - 1)] : std::string();
}

void TPopup::SetItemText(int16_t item, const std::string& text, bool redraw) {
  if (item < 1 || item > CountItems()) return;
  fItems[size_t(item - 1)] = text;
  if (redraw && item == fValue) ForceRedraw();
}

void TPopup::AppendItem(const std::string& text) { InsertItem(CountItems(), text); }

void TPopup::InsertItem(int16_t afterItem, const std::string& text) {
  size_t at = size_t(std::clamp<int16_t>(afterItem, 0, CountItems()));
  fItems.insert(fItems.begin() + ptrdiff_t(at), text);
  fEnabled.insert(fEnabled.begin() + ptrdiff_t(at), true);
  fInfo.insert(fInfo.begin() + ptrdiff_t(at), ItemInfo{});
  // Keeps the same item shown when one is put in before it: with value 2, inserting after item 1
  // makes the value 3, while inserting after item 2 leaves it. The three lists must grow together,
  // as they share one index.
  if (fValue > int32_t(at)) ++fValue;
  FitRange();
  if (fValue == 0) fValue = 1;
}

void TPopup::DeleteItem(int16_t item) {
  if (item < 1 || item > CountItems()) return;
  fItems.erase(fItems.begin() + (item - 1));
  fEnabled.erase(fEnabled.begin() + (item - 1));
  fInfo.erase(fInfo.begin() + (item - 1));
  // An item after the deleted one keeps being shown under its new number. If the shown item itself
  // goes, the next one takes its place, or the last one through FitRange. Nothing is redrawn here.
  if (fValue > item) --fValue;
  FitRange();
}

void TPopup::DeleteAllItems() {
  fItems.clear();
  fEnabled.clear();
  fInfo.clear();
  FitRange();
}

void TPopup::EnableItem(int16_t item, bool enable) {
  // This governs choosing from the menu only; SetValue can still show a disabled item.
  if (item >= 1 && item <= CountItems()) fEnabled[size_t(item - 1)] = enable;
}

bool TPopup::IsItemEnabled(int16_t item) const {
  return item >= 1 && item <= CountItems() && fEnabled[size_t(item - 1)];
}

// Enables every item and drops all references, indents and labels, so those have to be set after
// this call. The value stays if it still fits the new count.
void TPopup::SetItems(const std::vector<std::string>& items, bool redraw) {
  fItems = items;
  fEnabled.assign(items.size(), true);
  fInfo.assign(items.size(), ItemInfo{});
  FitRange();
  if (fValue == 0 && !fItems.empty()) fValue = 1;
  if (redraw) ForceRedraw();
}

uint32_t TPopup::GetItemReference(int16_t item) const {
  return item >= 1 && item <= CountItems() ? fInfo[size_t(item - 1)].reference : 0;
}

void TPopup::SetItemReference(int16_t item, uint32_t reference) {
  if (item >= 1 && item <= CountItems()) fInfo[size_t(item - 1)].reference = reference;
}

int16_t TPopup::GetItemIndent(int16_t item) const {
  return item >= 1 && item <= CountItems() ? fInfo[size_t(item - 1)].indent : 0;
}

void TPopup::SetItemIndent(int16_t item, int16_t level) {
  // A negative level would become a huge count of spaces in DoClick.
  if (item >= 1 && item <= CountItems()) fInfo[size_t(item - 1)].indent = std::max<int16_t>(level, 0);
}

// The label is what the user sees, in the menu and on the button; without one it is the item's
// text. GetItemText gives the text whatever the label is.
std::string TPopup::GetItemLabel(int16_t item) const {
  if (item < 1 || item > CountItems()) return {};
  const std::string& label = fInfo[size_t(item - 1)].label;
  return label.empty() ? fItems[size_t(item - 1)] : label;
}

void TPopup::SetItemLabel(int16_t item, const std::string& label) {
  if (item >= 1 && item <= CountItems()) fInfo[size_t(item - 1)].label = label;
}

bool TPopup::DoMouseCommand(const VPoint&, TToolboxEvent* event, const VPoint&) {
  // The menu opens at once on the press; it tracks the mouse itself.
  if (!EnabledInTree(this) || fItems.empty()) return false;
  DoClick(event);
  return true;
}

void TPopup::DoClick(TToolboxEvent* event) {
  // The popup's bottom left corner, where the top left of the menu goes.
  VPoint corner{fSize.v, 0};
  LocalToGlobal(corner);
  SetHilite(true, true);
  std::vector<std::string> shown;
  shown.reserve(fItems.size());
  for (int16_t i = 1; i <= CountItems(); ++i)
    shown.push_back(std::string(size_t(3 * fInfo[size_t(i - 1)].indent), ' ') + GetItemLabel(i));
  int16_t chosen = ChooseFromPopupMenu(shown, fEnabled, int16_t(fValue),
                                       Point{ClampToShort(corner.v), ClampToShort(corner.h)});
  SetHilite(false, true);
  // A disabled item can come back, since a popup menu chooser is not told about the flags.
  if (chosen < 1 || chosen > CountItems() || !IsItemEnabled(chosen)) return;
  // Choosing the item shown again is a choice too, as the menu reports it: an item that acts (a
  // "Choose a Table…" shown while no table is chosen) must act when it is the only one.
  if (chosen != fValue) SetValue(chosen, true);
  SendControlEvent(event);
}

void TPopup::Draw(const VRect&) {
  GetControlPainter().DrawPopupButton(QDExtent(), GetItemLabel(int16_t(fValue)), MakeLook());
}

// ---- TStaticText ----

std::vector<std::pair<size_t, size_t>> WrapTextLines(const std::string& text, int32_t width) {
  // Each line is a pair of start and end offsets into text, the end not included. Widths come from
  // the current port's font, so the caller sets port and text style first. Empty text gives one
  // empty line, and a line end at the very end of the text gives an empty last line.
  std::vector<std::pair<size_t, size_t>> lines;
  size_t start = 0, n = text.size();
  while (start <= n) {
    size_t end = text.find('\r', start);
    size_t nl = text.find('\n', start);
    // A search that finds nothing answers npos, the largest size_t, so the comparison also holds
    // when one of the two characters is absent.
    if (nl < end) end = nl;
    if (end == std::string::npos) end = n;
    // Wrap the paragraph [start, end).
    size_t lineStart = start;
    while (true) {
      size_t lastBreak = std::string::npos;
      int32_t w = 0;
      size_t i = lineStart;
      for (; i < end; ++i) {
        w += CharWidth(uint8_t(text[i]));
        if (text[i] == ' ') lastBreak = i;
        // The first character of a line is taken however narrow the width is, so every round gets
        // further and the loop ends. Spaces may hang over the edge.
        if (w > width && i > lineStart && text[i] != ' ') break;
      }
      if (i >= end) {
        lines.emplace_back(lineStart, end);
        break;
      }
      // Cuts after the last space, which stays on the upper line, or inside the word when there is
      // none. With characters 10 wide and a width of 40, "ab cd" overflows at index 4 and is cut
      // at 3, giving "ab " and "cd".
      size_t cut = lastBreak != std::string::npos && lastBreak > lineStart ? lastBreak + 1 : i;
      lines.emplace_back(lineStart, cut);
      lineStart = cut;
    }
    if (end >= n) break;
    start = end + 1;
    // A return followed by a newline counts as one line end, not two.
    if (text[end] == '\r' && start < n && text[start] == '\n') ++start;
  }
  return lines;
}

TStaticText::TStaticText() { fEventNumber = mControlHit; }

TStaticText::TStaticText(TView* superView, const VPoint& location, const VPoint& size, const std::string& text)
    : TControl(superView, location, size), fText(text) {}

void TStaticText::ReadViewFields(const CViewFields& fields) {
  TControl::ReadViewFields(fields);
  // Fields without a text of their own fall back to the title.
  fText = fields.GetText(kFieldText, fields.GetText(kFieldTitle));
}

void TStaticText::SetText(const std::string& text, bool redraw) {
  if (text == fText) return;
  fText = text;
  if (redraw) ForceRedraw();
}

int32_t TStaticText::NeededHeight() {
  // Measuring needs a port with this control's font, and the call may come outside drawing. The
  // saver gives the old port back at the end.
  CPortSaver saver(GetDefaultPort());
  fTextStyle.Apply();
  FontInfo fi;
  GetFontInfo(&fi);
  return int32_t(WrapTextLines(fText, fSize.h).size()) * (fi.ascent + fi.descent + fi.leading);
}

void TStaticText::Draw(const VRect&) {
  Rect r = QDExtent();
  FontInfo fi;
  GetFontInfo(&fi);
  int16_t lineHeight = int16_t(fi.ascent + fi.descent + fi.leading);
  RGBColor grey{0x8000, 0x8000, 0x8000};
  if (!MakeLook().enabled) RGBForeColor(&grey);
  int32_t v = r.top + fi.ascent;
  for (auto [s, e] : WrapTextLines(fText, fSize.h)) {
    while (e > s && (fText[e - 1] == ' ')) --e;  // trailing spaces do not count for justification
    int16_t w = TextWidth(fText.data(), int16_t(s), int16_t(e - s));
    int16_t h = r.left;
    // Justification 1 centres the line and -1 sets it to the right; other values leave it at the
    // left.
    if (fTextStyle.justify == 1) h = int16_t(r.left + (fSize.h - w) / 2);
    else if (fTextStyle.justify == -1) h = int16_t(r.right - w);
    MoveTo(h, ClampToShort(v));
    DrawText(fText.data(), int16_t(s), int16_t(e - s));
    v += lineHeight;
    // v - fi.ascent is the top of the next line. Drawing stops once that is below the view, so a
    // line that shows only in part is still drawn.
    if (v - fi.ascent > r.bottom) break;
  }
}

// ---- TScrollBar ----

TScrollBar::TScrollBar() {
  fEventNumber = mScrollBarHit;
  fMaximum = 0;
}

TScrollBar::~TScrollBar() {
  // The scroller would otherwise keep calling a bar that no longer exists.
  if (fScroller) fScroller->RemoveListener(this);
}

void TScrollBar::ScrollerDestroyed(TScroller* scroller) {
  // The other end of the link: the pointer is cleared so that the destructor does not reach for a
  // scroller that has gone.
  if (fScroller == scroller) fScroller = nullptr;
}

void TScrollBar::ReadViewFields(const CViewFields& fields) {
  TControl::ReadViewFields(fields);
  if (!fields.Has(kFieldMaximum)) fMaximum = 0;
}

void TScrollBar::SetScroller(TScroller* scroller, VHSelect axis) {
  if (fScroller) fScroller->RemoveListener(this);
  fScroller = scroller;
  fAxis = axis;
  if (scroller) {
    scroller->AddListener(this);
    // A listener hears only of later changes, so the present state is fetched here.
    ScrollerChanged(scroller, false);
  }
}

// Copies range, page, step and position from the scroller. It neither scrolls nor sends an event,
// so a scroll that the bar itself started does not come back round.
void TScrollBar::ScrollerChanged(TScroller* scroller, bool redraw) {
  const VPoint& limit = scroller->GetScrollLimit();
  const VPoint& t = scroller->GetTranslation();
  fMinimum = 0;
  fMaximum = fAxis == vSel ? limit.v : limit.h;
  // A page is 16 less than the visible length, so a strip of the old contents stays in sight: 200
  // gives 184. It is at least 1, so that a page step in a tiny view still moves.
  fPageSize = std::max(1, (fAxis == vSel ? scroller->GetSize().v : scroller->GetSize().h) - 16);
  fArrowStep = fAxis == vSel ? scroller->fScrollUnit.v : scroller->fScrollUnit.h;
  TControl::SetValue(fAxis == vSel ? t.v : t.h, false);
  if (redraw) ForceRedraw();
}

void TScrollBar::SetValue(int32_t value, bool redraw) { TControl::SetValue(value, redraw); }

ScrollBarLook TScrollBar::MakeBarLook() const {
  ScrollBarLook l;
  l.look = MakeLook();
  l.vertical = IsVertical();
  l.value = fValue;
  l.minimum = fMinimum;
  l.maximum = fMaximum;
  l.page = fPageSize;
  l.pressedPart = fPressedPart;
  return l;
}

void TScrollBar::ValueChangedByUser() {
  if (fScroller) {
    // Starts from the present translation so that the other axis keeps its place. The scrolling
    // comes before the event, so handlers find the contents already moved.
    VPoint t = fScroller->GetTranslation();
    (fAxis == vSel ? t.v : t.h) = fValue;
    fScroller->ScrollTo(t, true);
  }
  SendControlEvent(nullptr);
}

void TScrollBar::StepBy(ScrollBarPart part) {
  int32_t old = fValue;
  switch (part) {
    case kScrollUpArrow: TControl::SetValue(fValue - fArrowStep, true); break;
    case kScrollDownArrow: TControl::SetValue(fValue + fArrowStep, true); break;
    case kScrollPageUp: TControl::SetValue(fValue - fPageSize, true); break;
    case kScrollPageDown: TControl::SetValue(fValue + fPageSize, true); break;
    default: break;
  }
  // A step is cut short at the ends of the range; when the value was already there, nothing is
  // scrolled or sent.
  if (fValue != old) ValueChangedByUser();
}

namespace {

// Presses on a scroll bar: arrows and pages step at the press and again while the mouse is held
// on the part; the thumb follows the mouse along the track.
class TScrollBarTracker : public TTracker {
 public:
  TScrollBarTracker(TScrollBar* bar, const VPoint& where, ScrollBarPart part)
      : TTracker(0, bar, false, false, nullptr, bar, nullptr, where), fBar(bar), fPart(part) {
    fConstrainToView = false;
    // A thumb drag is worked out from the value at the press, not from the last one, so rounding
    // does not add up over many moves and the thumb meets the mouse again after an overshoot.
    fStartValue = bar->GetValue();
  }

  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) override {
    if (fPart == kScrollThumb) {
      // GetControlPainter chooses by the current port, and tracking runs outside drawing, so a
      // port is set first.
      CPortSaver saver(GetDefaultPort());
      Rect r{0, 0, ClampToShort(fBar->GetSize().v), ClampToShort(fBar->GetSize().h)};
      ScrollBarLook look = fBar->MakeBarLook();
      Rect track = GetControlPainter().ScrollBarPartRect(r, look, kScrollTrack);
      Rect thumb = GetControlPainter().ScrollBarPartRect(r, look, kScrollThumb);
      // The pixels the thumb can travel. With a track of 168 and a thumb of 42 that is 126, so
      // over a range of 300 a move of 21 pixels changes the value by 21 * 300 / 126 = 50.
      int32_t room = look.vertical ? (track.bottom - track.top) - (thumb.bottom - thumb.top)
                                   : (track.right - track.left) - (thumb.right - thumb.left);
      int32_t moved = look.vertical ? next.v - anchor.v : next.h - anchor.h;
      int32_t range = fBar->GetMaximum() - fBar->GetMinimum();
      if (room > 0) {
        int32_t v = fStartValue + int32_t(int64_t(moved) * range / room);
        int32_t old = fBar->GetValue();
        fBar->TControl::SetValue(v, true);
        if (fBar->GetValue() != old) Changed();
      }
    } else if (phase == trackPress || (phase == trackMove && Inside(next))) {
      // The press steps once without a test; after that the part must still be under the mouse.
      // Paging therefore stops when the thumb arrives there, as the painter then answers the
      // thumb. The part is noted first so that the redraw shows it pressed.
      fBar->fPressedPart = fPart;
      fBar->StepBy(fPart);
    }
    if (phase == trackRelease) {
      fBar->fPressedPart = kScrollNone;
      fBar->ForceRedraw();
      // Everything was done while the mouse was down, so no command is left to perform.
      return nullptr;
    }
    return this;
  }

 private:
  bool Inside(const VPoint& p) {
    CPortSaver saver(GetDefaultPort());
    Rect r{0, 0, ClampToShort(fBar->GetSize().v), ClampToShort(fBar->GetSize().h)};
    return GetControlPainter().ScrollBarPartAt(r, fBar->MakeBarLook(), Point{ClampToShort(p.v), ClampToShort(p.h)}) ==
           fPart;
  }
  void Changed() {
    if (TScroller* s = fBar->GetLinkedScroller()) {
      VPoint t = s->GetTranslation();
      (fBar->IsVertical() ? t.v : t.h) = fBar->GetValue();
      s->ScrollTo(t, true);
    }
    fBar->SendControlEvent(nullptr);
  }

  TScrollBar* fBar;
  ScrollBarPart fPart;
  int32_t fStartValue;
};

}  // namespace

bool TScrollBar::DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) {
  // With nothing to scroll the press is not taken.
  if (!EnabledInTree(this) || fMaximum <= fMinimum) return false;
  ScrollBarPart part;
  {
    // The port is needed only for this test, so the block gives the old one back before the
    // tracker is posted.
    CPortSaver saver(GetDefaultPort());
    Rect r{0, 0, ClampToShort(fSize.v), ClampToShort(fSize.h)};
    part = GetControlPainter().ScrollBarPartAt(r, MakeBarLook(), Point{ClampToShort(where.v), ClampToShort(where.h)});
  }
  // A painter may answer the bare track, which has no step of its own.
  if (part == kScrollNone || part == kScrollTrack) return false;
  PostCommand(new TScrollBarTracker(this, where, part));
  return true;
}

void TScrollBar::Draw(const VRect&) { GetControlPainter().DrawScrollBar(QDExtent(), MakeBarLook()); }

// ---- TApplicationIcon ----

void TApplicationIcon::Draw(const VRect&) { GetControlPainter().DrawAlertIcon(ViewToQDRect(GetExtent()), kAlertIconApplication); }

// ---- TPicture ----

TPicture::TPicture() = default;

TPicture::~TPicture() {
  if (fOwned && fPicture) KillPicture(fPicture);
}

void TPicture::ReadViewFields(const CViewFields& fields) {
  TControl::ReadViewFields(fields);
  // The picture is passed as not owned, so neither the destructor nor a later SetPicture kills it.
  if (fields.Has(kFieldPictureID)) SetPicture(::GetPicture(int16_t(fields.GetInt(kFieldPictureID))), false, false);
}

void TPicture::SetPicture(PicHandle picture, bool owned, bool redraw) {
  // Setting the same picture again must not kill it, since it is about to be kept; this way the
  // call can also just change who owns it.
  if (fOwned && fPicture && fPicture != picture) KillPicture(fPicture);
  fPicture = picture;
  fOwned = owned;
  if (redraw) ForceRedraw();
}

void TPicture::Draw(const VRect&) {
  if (fPicture == nullptr) return;
  Rect r = QDExtent();
  // The picture is scaled to fill the view, whatever its own size.
  DrawPicture(fPicture, &r);
}

// ---- TSeparator ----

TSeparator::TSeparator() = default;

// The direction follows the shape: higher than wide is vertical, and a square counts as
// horizontal.
void TSeparator::Draw(const VRect&) { GetControlPainter().DrawSeparator(QDExtent(), fSize.v > fSize.h); }
