/*
 * Makes the members of a dialog cluster switch together. An event from a direct member enters
 * through HandleEvent, SetOn passes the new state to the members, and the event then goes on to
 * the base cluster. fOn holds the state, while the chosen radio's id or a mask of boxes survives
 * switching off, so switching on restores it. A separate view shows a colour that the format menus
 * can change.
 */
#include "ui/SwitchableClusters.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/framework/Menus.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ColorState.h"
#include "ui/FormatManager.h"
#include "ui/FormatString.h"

namespace {

// The source of a member's event as a view of this cluster; another object is a broken contract.
bool IsMemberOf(TView* cluster, TEventHandler* source) {
  auto* view = dynamic_cast<TView*>(source);
  if (view == nullptr) RequireThrow();
  return view->GetSuperView() == cluster;
}

EventNumber DefaultEvent(TView* view) {
  auto* control = dynamic_cast<TControl*>(view);
  return control != nullptr ? control->GetEventNumber() : 0;
}

// A cluster switches a member on or off by sending it 31 or 32. Members that take the events
// themselves (cluster check boxes, picture radios, dependent controls) get them; a plain radio or
// check box is set directly, as it has no handling of its own for them.
void SendSwitch(TView* cluster, TView* member, bool on) {
  const EventNumber event = on ? kSwitchOnEvent : kSwitchOffEvent;
  // TClusterCheckBox is itself a TCheckBox, so it has to be tested before the plain check box case
  // or it would be set directly.
  if (dynamic_cast<TClusterCheckBox*>(member) != nullptr || dynamic_cast<TPictRadio*>(member) != nullptr) {
    member->HandleEvent(event, cluster, nullptr);
  } else if (auto* radio = dynamic_cast<TRadio*>(member)) {
    if (radio->IsOn() != on) radio->TControl::SetValue(on ? 1 : 0, true);
  } else if (auto* box = dynamic_cast<TCheckBox*>(member)) {
    if (box->IsOn() != on) box->SetValue(on ? 1 : 0, true);
  } else {
    member->HandleEvent(event, cluster, nullptr);
  }
}

}  // namespace

// ---- TClusterCheckBox ----

void TClusterCheckBox::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kSwitchOnEvent) return SetChecked(true, true);
  if (eventNumber == kSwitchOffEvent) return SetChecked(false, true);
  TCheckBox::HandleEvent(eventNumber, source, event);
}

void TClusterCheckBox::SetChecked(bool on, bool redraw) {
  if (IsOn() != on) SetValue(on ? 1 : 0, redraw);
}

// ---- TPictRadio ----

TPictRadio::TPictRadio() { fEventNumber = mRadioHit; }

void TPictRadio::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kSwitchOnEvent) return SetOn(true, true);
  if (eventNumber == kSwitchOffEvent) return SetOn(false, true);
  if (eventNumber == mRadioHit && source == this) {
    // SetOn does nothing when the picture is already on, so a second click depends on the check
    // below to restore the highlight.
    SetOn(true, true);
    // The press's own highlight has just gone; an on picture stays pressed.
    if (!IsHilited()) SetHilite(true, true);
  }
  TPicture::HandleEvent(eventNumber, source, event);
}

void TPictRadio::SetOn(bool on, bool redraw) {
  if (fOn == on) return;
  // Set before SetHilite, so a redraw it causes sees the new state in Draw.
  fOn = on;
  SetHilite(on, redraw);
}

void TPictRadio::Draw(const VRect& area) {
  TPicture::Draw(area);
  if (!fOn && !IsHilited()) return;
  // The pressed look: the picture framed twice in the selection colour.
  Rect r = QDExtent();
  CColorState colors(RGBColor{0x2222, 0x5555, 0xBBBB});
  PenSize(2, 2);
  FrameRect(&r);
  PenNormal();
}

// ---- TCheckBoxCluster ----

void TCheckBoxCluster::DidCreateFromResource() {
  TCluster::DidCreateFromResource();
  // The radio that is on in the layout is the kept choice.
  const IDType chosen = TCluster::GetSelectedId();
  if (chosen != kNoIdentifier) fSelected = chosen;
  fOn = true;  // so that SetOn(false) switches the members off
  // Comes after the choice is read, since it switches that radio off.
  SetOn(false, false);
}

void TCheckBoxCluster::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (source != nullptr && IsMemberOf(this, source)) {
    auto* member = static_cast<TView*>(dynamic_cast<TView*>(source));
    if (eventNumber == mCheckBoxHit) {
      SetOn(!fOn, true);
    } else if (eventNumber == mRadioHit) {
      // SetOn touches only the check box and the radio in fSelected, so the other radios must be
      // cleared here, and fSelected stored before the call. Hitting radio B while A is kept clears
      // A, keeps B and turns the cluster on.
      for (TView* v : fSubViews)
        if (v != member && DefaultEvent(v) == mRadioHit) SendSwitch(this, v, false);
      fSelected = member->GetIdentifier();
      SetOn(true, true);
    } else if (eventNumber == kSwitchOnEvent) {
      SetOn(true, true);
    } else if (eventNumber == kSwitchOffEvent) {
      SetOn(false, true);
    }
  }
  // The event goes on to the next handler as a cluster's does.
  TCluster::HandleEvent(eventNumber, source, event);
}

void TCheckBoxCluster::SelectById(IDType id, bool redraw) {
  (void)redraw;
  // While off, only the choice is stored, and it shows at the next SetOn(true). While on, the
  // other members go off, except those that send mCheckBoxHit.
  if (fOn) {
    for (TView* v : fSubViews) {
      if (v->GetIdentifier() == id)
        SendSwitch(this, v, true);
      else if (DefaultEvent(v) != mCheckBoxHit)
        SendSwitch(this, v, false);
    }
  }
  fSelected = id;
}

void TCheckBoxCluster::SetOn(bool on, bool redraw) {
  (void)redraw;
  for (TView* v : fSubViews)
    if (DefaultEvent(v) == mCheckBoxHit || v->GetIdentifier() == fSelected) SendSwitch(this, v, on);
  fOn = on;
}

// ---- TMultiCheckBoxCluster ----

void TMultiCheckBoxCluster::DidCreateFromResource() {
  TCluster::DidCreateFromResource();
  SetOn(false, false);
}

void TMultiCheckBoxCluster::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (source != nullptr && IsMemberOf(this, source)) {
    if (eventNumber == mCheckBoxHit) {
      SetOn(!fOn, true);
    } else if (eventNumber == kMemberCheckBoxHit) {
      // The framework's check box has toggled itself on the click that sent this event.
      (void)RequireCast<TCheckBox>(source);
      // Must come before SetOn, which takes the boxes to turn on from fMask.
      StoreMemberMask();
      SetOn(true, true);
    } else if (eventNumber == kSwitchOnEvent) {
      SetOn(true, true);
    } else if (eventNumber == kSwitchOffEvent) {
      SetOn(false, true);
    }
  }
  TCluster::HandleEvent(eventNumber, source, event);
}

void TMultiCheckBoxCluster::SetOn(bool on, bool redraw) {
  (void)redraw;
  // Counts the member boxes in subview order, and box n answers to bit n from 0: fMask 5 covers
  // the first and third. Boxes outside the mask are not touched, and switching off leaves the mask
  // as it was.
  int32_t member = 0;
  for (TView* v : fSubViews) {
    const EventNumber event = DefaultEvent(v);
    if (event == kMemberCheckBoxHit) {
      // Shifting a 32-bit value by 32 or more is undefined, so boxes past the thirty-second are
      // skipped.
      if (member < 32 && (fMask & (1u << member)) != 0)
        if (auto* box = dynamic_cast<TCheckBox*>(v)) box->SetValue(on ? 1 : 0, true);
      ++member;
    } else if (event == mCheckBoxHit) {
      SendSwitch(this, v, on);
    }
  }
  fOn = on;
}

uint32_t TMultiCheckBoxCluster::GetMemberMask() const {
  uint32_t mask = 0;
  int32_t member = 0;
  for (TView* v : fSubViews) {
    auto* box = dynamic_cast<TCheckBox*>(v);
    // Numbering must match SetOn, so other members are passed over without using up a bit, while
    // an unticked box does use one. First and third ticked gives 1 + 4 = 5.
    if (box == nullptr || box->GetEventNumber() != kMemberCheckBoxHit) continue;
    if (member < 32 && box->IsOn()) mask |= 1u << member;
    ++member;
  }
  return mask;
}

// ---- TColorIndicatorView ----

void TColorIndicatorView::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kBecameTargetEvent) MarkMenusNeedSetup();
  TView::HandleEvent(eventNumber, source, event);
}

void TColorIndicatorView::DoBecomeTarget() {
  TView::DoBecomeTarget();
  // The menus reflect this view's colour, so they have to be set up afresh when it becomes the
  // target.
  MarkMenusNeedSetup();
}

void TColorIndicatorView::MakeFormat(TFormatString& format) const {
  format.Clear();
  SetFormatRGB(format, kFormatColor, fColor);
}

void TColorIndicatorView::EnableMenuCommands() {
  TView::EnableMenuCommands();
  if (TFormatManager* manager = GetFormatManager()) {
    TFormatString format;
    MakeFormat(format);
    manager->SetUpMenus(format, nullptr, nullptr);
  }
}

bool TColorIndicatorView::HandleMenuCommand(CommandNumber command) {
  TFormatManager* manager = GetFormatManager();
  if (manager == nullptr || !manager->IsFormatCommand(command)) return TView::HandleMenuCommand(command);
  TFormatString format;
  MakeFormat(format);
  // The command works on a temporary format holding just the colour. fColor changes only if a
  // colour can be read back; the command counts as handled either way.
  if (manager->ApplyCommand(command, format, GetWindow())) {
    RGBColor rgb;
    bool hasValue = false;
    if (GetFormatAnyColor(rgb, format, hasValue) && hasValue) {
      fColor = rgb;
      ForceRedraw();
    }
  }
  return true;
}

void TColorIndicatorView::Draw(const VRect& area) {
  (void)area;
  Rect r = ViewToQDRect(GetExtent());
  CColorState colors(fColor);
  PaintRect(&r);
  colors.SetForeColor(RGBColor{0x5555, 0x5555, 0x5555});
  // Drawn after the fill, which would otherwise cover it.
  FrameRect(&r);
}

void RegisterClusterDialogClasses() {
  RegisterClass<TMultiCheckBoxCluster>("TMultiCheckBoxCluster");
  RegisterClass<TColorIndicatorView>("TColorIndicatorView");
}
