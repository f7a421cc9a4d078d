/*
 * Lets typed keys press controls. A broadcasting behaviour on an enclosing view walks the views
 * inside it and offers them the key; a key behaviour that recognises its character checks that its
 * target can be used, flashes it and sends it a click. The first behaviour that answers true ends
 * the walk.
 */
#include "ui/CommandKeyBehaviors.h"

#include "platform/core/Streams.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"

namespace {

constexpr IDType kBlankIdentifier = '    ';

// The fields every stored behaviour starts with.
void WriteBehaviorFields(CStream_AC& stream, const TBehavior& b) {
  stream.WriteOSType(b.GetIdentifier());
  stream.WriteBoolean(b.IsEnabled());
  stream.WriteLong(b.GetIdleFreq());
}

void ReadBehaviorFields(CStream_AC& stream, TBehavior& b) {
  b.SetIdentifier(stream.ReadOSType());
  b.SetEnabled(stream.ReadBoolean());
  b.SetIdleFreq(stream.ReadLong());
}

bool IsKeyEvent(const TToolboxEvent& e) { return e.fWhat == keyDown || e.fWhat == autoKey; }

bool IsRepeat(const TToolboxEvent& e) { return e.fWhat == autoKey || e.fIsRepeat; }

// The view and every view around it are shown and enabled.
bool IsUsable(TView* view) {
  for (TView* v = view; v != nullptr; v = v->GetSuperView())
    if (!v->IsShown() || !v->IsEnabled()) return false;
  return true;
}

// Gives the key to the enabled behaviours of the views inside `view`, depth first.
bool BroadcastToSubviews(TView* view, TToolboxEvent* event) {
  // The loops run over copies, because a pressed control may add or remove views or behaviours
  // while the walk is still on the stack.
  for (TView* sub : std::vector<TView*>(view->GetSubViews())) {
    for (TBehavior* b : std::vector<TBehavior*>(sub->GetBehaviors()))
      if (b->IsEnabled() && b->DoKeyEvent(event)) return true;
    if (BroadcastToSubviews(sub, event)) return true;
  }
  return false;
}

}  // namespace

// ---- TCmdKeyBehavior ----

TCmdKeyBehavior::TCmdKeyBehavior() : TBehavior(kBlankIdentifier) {}

void TCmdKeyBehavior::ReadFrom(CStream_AC& stream) {
  ReadBehaviorFields(stream, *this);
  // Only the lower key is stored, and SetKey works out the other: a stored 'd' (100) gives back
  // the upper key 'D' (68).
  SetKey(stream.ReadByte());
  fCommandOnly = stream.ReadBoolean();
}

void TCmdKeyBehavior::WriteTo(CStream_AC& stream) const {
  WriteBehaviorFields(stream, *this);
  stream.WriteByte(fLowerKey);
  stream.WriteBoolean(fCommandOnly);
}

void TCmdKeyBehavior::ReadViewFields(const CViewFields& fields) {
  if (fields.Has(kFieldCommandKey)) {
    std::string text = fields.GetText(kFieldCommandKey);
    // Text wins over a number, and just its first character counts; an empty text falls back to
    // the field's integer as a character code.
    SetKey(text.empty() ? uint8_t(fields.GetInt(kFieldCommandKey)) : uint8_t(text[0]));
  }
  fCommandOnly = fields.GetInt(kFieldCommandOnly, 0) != 0;
}

TEventHandler* TCmdKeyBehavior::Clone() {
  auto* copy = new TCmdKeyBehavior;
  copy->SetIdentifier(GetIdentifier());
  copy->SetEnabled(IsEnabled());
  copy->SetIdleFreq(GetIdleFreq());
  copy->fLowerKey = fLowerKey;
  copy->fUpperKey = fUpperKey;
  copy->fCommandOnly = fCommandOnly;
  // The copy keeps the original's target until SetOwner gives it one of its own.
  copy->fTarget = fTarget;
  return copy;
}

void TCmdKeyBehavior::SetOwner(TEventHandler* owner) {
  TBehavior::SetOwner(owner);
  fTarget = owner;
}

void TCmdKeyBehavior::SetKey(uint8_t key) {
  if (key >= 'A' && key <= 'Z') {
    fLowerKey = uint8_t(key + 32);
    fUpperKey = key;
  } else {
    fLowerKey = key;
    // For 'd', 100 - 32 gives 'D' (68). Codes below 32 wrap around: 13 gives 237.
    fUpperKey = uint8_t(key - 32);
  }
}

bool TCmdKeyBehavior::Matches(const TToolboxEvent& event) const {
  return event.fCharacter == fLowerKey || event.fCharacter == fUpperKey;
}

bool TCmdKeyBehavior::DoKeyEvent(TToolboxEvent* event) {
  if (event == nullptr || !IsKeyEvent(*event) || fTarget == nullptr) return false;
  if (!event->IsCommandKeyPressed() && fCommandOnly) return false;
  if (!Matches(*event)) return false;
  auto* view = dynamic_cast<TView*>(fTarget);
  // A target that is no view has no shown or enabled state to test, so it goes straight on to
  // Press.
  if (view != nullptr && !IsUsable(view)) return false;
  Press();
  return true;
}

void TCmdKeyBehavior::Press() {
  TEventHandler* target = fTarget;
  if (target == nullptr) return;
  auto* control = dynamic_cast<TControl*>(target);
  if (control == nullptr) {
    target->DispatchEvent(mControlHit, target, nullptr);
    return;
  }
  // Tested here too, because Press is public and can be called without DoKeyEvent.
  if (!IsUsable(control)) return;
  // The flash: highlighted on the screen for a moment.
  control->SetHilite(true, true);
  // The window is updated before the delay, or the highlight might not be drawn until it is
  // already over.
  if (TWindow* w = control->GetWindow()) w->UpdateNow();
  Delay(8);
  control->SetHilite(false, true);
  TToolboxEvent e;
  e.fWhat = keyDown;
  e.fWindow = control->GetWindow();
  control->DoClick(&e);
}

// ---- TBroadcastCmdKey ----

TBroadcastCmdKey::TBroadcastCmdKey() : TBehavior(kBlankIdentifier) {}

TEventHandler* TBroadcastCmdKey::Clone() {
  auto* copy = new TBroadcastCmdKey;
  copy->SetIdentifier(GetIdentifier());
  copy->SetEnabled(IsEnabled());
  copy->SetIdleFreq(GetIdleFreq());
  return copy;
}

bool TBroadcastCmdKey::DoKeyEvent(TToolboxEvent* event) {
  // Repeats stop here, so holding a key down does not press a button again and again;
  // TCmdKeyBehavior itself accepts them.
  if (event == nullptr || !IsKeyEvent(*event) || IsRepeat(*event)) return false;
  auto* owner = dynamic_cast<TView*>(GetOwner());
  if (owner == nullptr) return false;
  return BroadcastToSubviews(owner, event);
}

void RegisterCommandKeyBehaviors() {
  RegisterClass<TCmdKeyBehavior>("TCmdKeyBehavior");
  RegisterClass<TBroadcastCmdKey>("TBroadcastCmdKey");
}
