/*
 * Passes keys, menu commands, numbered events and menu enabling along a chain of handlers linked
 * by fNextHandler. At each handler the enabled behaviours come first, in the order they were
 * added, then the handler's own hook, then the next handler. Target changes go through the window
 * when there is one and otherwise through the dispatcher, with the old target resigning before the
 * new one is recorded. The dispatcher may be absent, so its uses here check for null.
 */
#include "platform/framework/EventHandler.h"

#include <algorithm>

#include "platform/core/Ticks.h"
#include "platform/framework/Command.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"

namespace {
// Shared by all handlers; while it is null, Enable does nothing.
TEventHandler::CommandEnabler gEnabler = nullptr;
}

TEvent::~TEvent() = default;

TEventHandler::TEventHandler(TEventHandler* nextHandler) : fNextHandler(nextHandler) {}

TEventHandler::~TEventHandler() {
  if (TDispatcher* d = TDispatcher::Get()) d->HandlerDestroyed(this);
  // The list is emptied before the behaviours are deleted, so code that runs during their
  // destruction finds no dying pointers in fBehaviors.
  std::vector<TBehavior*> behaviors;
  behaviors.swap(fBehaviors);
  for (TBehavior* b : behaviors) delete b;
}

TEventHandler* TEventHandler::Clone() { return nullptr; }

void TEventHandler::DispatchEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  for (TBehavior* b : fBehaviors)
    if (b->IsEnabled() && b->DoEvent(eventNumber, source, event)) return;
  HandleEvent(eventNumber, source, event);
}

// The source stays the handler that first sent the event, however far it travels. An override that
// does not call this one ends the journey.
void TEventHandler::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (fNextHandler) fNextHandler->DispatchEvent(eventNumber, source, event);
}

bool TEventHandler::HandleKeyEvent(TToolboxEvent* event) {
  for (TBehavior* b : fBehaviors)
    if (b->IsEnabled() && b->DoKeyEvent(event)) return true;
  if (DoKeyEvent(event)) return true;
  return fNextHandler ? fNextHandler->HandleKeyEvent(event) : false;
}

bool TEventHandler::DoKeyEvent(TToolboxEvent*) { return false; }

bool TEventHandler::HandleMenuCommand(CommandNumber command) {
  for (TBehavior* b : fBehaviors)
    if (b->IsEnabled() && b->DoMenuCommand(command)) return true;
  if (DoMenuCommand(command)) return true;
  return fNextHandler ? fNextHandler->HandleMenuCommand(command) : false;
}

bool TEventHandler::DoMenuCommand(CommandNumber) { return false; }

// Unlike keys and commands, nothing stops this walk early: the whole chain contributes, provided
// overrides call the inherited method.
void TEventHandler::EnableMenuCommands() {
  for (TBehavior* b : fBehaviors)
    if (b->IsEnabled()) b->EnableMenuCommands();
  if (fNextHandler) fNextHandler->EnableMenuCommands();
}

void TEventHandler::Enable(CommandNumber command, bool enable) {
  if (gEnabler) gEnabler(command, enable);
}

void TEventHandler::SetCommandEnabler(CommandEnabler enabler) { gEnabler = enabler; }

bool TEventHandler::HandleIdle(IdlePhase phase) {
  // Noted before DoIdle, so the time the idle work takes counts towards the next interval.
  fLastIdle = TickCount();
  return DoIdle(phase);
}

bool TEventHandler::DoIdle(IdlePhase) { return false; }

// Takes over the command: without a dispatcher it is deleted unperformed, so the caller must not
// use it afterwards.
void TEventHandler::PostCommand(TCommand* command) {
  if (TDispatcher* d = TDispatcher::Get()) {
    d->PostCommand(command);
  } else {
    delete command;
  }
}

void TEventHandler::AddBehavior(TBehavior* behavior) {
  // A behaviour listed twice would be deleted twice by the destructor.
  if (behavior == nullptr || std::find(fBehaviors.begin(), fBehaviors.end(), behavior) != fBehaviors.end()) return;
  fBehaviors.push_back(behavior);
  behavior->SetOwner(this);
}

void TEventHandler::RemoveBehavior(TBehavior* behavior) {
  auto it = std::find(fBehaviors.begin(), fBehaviors.end(), behavior);
  if (it == fBehaviors.end()) return;
  fBehaviors.erase(it);
  behavior->SetOwner(nullptr);
}

TBehavior* TEventHandler::GetBehaviorWithIdentifier(IDType id) const {
  for (TBehavior* b : fBehaviors)
    if (b->GetIdentifier() == id) return b;
  return nullptr;
}

bool TEventHandler::BecomeTarget() {
  TWindow* w = GetTargetWindow();
  TDispatcher* d = TDispatcher::Get();
  TEventHandler* current = w ? w->GetTarget() : d ? d->GetApplicationTarget() : nullptr;
  if (current == this) return true;
  // A refusal leaves the old target in place, and nothing has changed yet.
  if (current && !current->ResignTarget()) return false;
  if (w) w->SetTarget(this);
  else if (d) d->SetApplicationTarget(this);
  // Runs once the new target is recorded, so the hook can already look it up.
  DoBecomeTarget();
  return true;
}

bool TEventHandler::ResignTarget() {
  if (!WillingToResignTarget()) return false;
  DoResignTarget();
  TWindow* w = GetTargetWindow();
  // DoResignTarget may have chosen another target, so the slot is cleared only while it still
  // holds this handler.
  if (w && w->GetTarget() == this) w->SetTarget(nullptr);
  TDispatcher* d = TDispatcher::Get();
  if (!w && d && d->GetApplicationTarget() == this) d->SetApplicationTarget(nullptr);
  return true;
}

bool TEventHandler::IsTarget() const {
  TDispatcher* d = TDispatcher::Get();
  return d && d->GetTarget() == this;
}

TBehavior::TBehavior(IDType id) { SetIdentifier(id); }
