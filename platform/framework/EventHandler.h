// Event handlers: the chain through which keys, menu commands, numbered events and idle time
// travel (view -> superviews -> window -> document -> application), and the behaviours that see a
// handler's events before it does.
#pragma once

#include <vector>

#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "platform/framework/Events.h"

class TBehavior;
class TCommand;

enum IdlePhase : int16_t { idleBegin = 0, idleContinue = 1, idleEnd = 2 };
constexpr int32_t kMaxIdleTime = 0x7FFFFFFF;  // an idle frequency that never comes
constexpr IDType kNoIdentifier = 0x3F3F3F3F;  // '????'

class TEventHandler : public TObject, public MDependable_AC {
 public:
  explicit TEventHandler(TEventHandler* nextHandler = nullptr);
  ~TEventHandler() override;

  TEventHandler* GetNextHandler() const { return fNextHandler; }
  virtual void SetNextHandler(TEventHandler* next) { fNextHandler = next; }
  IDType GetIdentifier() const { return fIdentifier; }
  void SetIdentifier(IDType id) { fIdentifier = id; }
  // A copy of the handler (views copy their subviews); null for handlers that are not copied.
  virtual TEventHandler* Clone();

  // Numbered events: DispatchEvent gives the event to the enabled behaviours first, then to
  // HandleEvent, whose default passes it on to the next handler.
  virtual void DispatchEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event);
  virtual void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event);

  // Keys: behaviours, then DoKeyEvent, then the next handler. Answers whether it was handled.
  virtual bool HandleKeyEvent(TToolboxEvent* event);
  virtual bool DoKeyEvent(TToolboxEvent* event);

  // Menu commands by number, and menu enabling, along the same chain.
  virtual bool HandleMenuCommand(CommandNumber command);
  virtual bool DoMenuCommand(CommandNumber command);
  virtual void EnableMenuCommands();
  // Enables or disables a command in the menus (the menu layer installs the enabler).
  static void Enable(CommandNumber command, bool enable);
  using CommandEnabler = void (*)(CommandNumber, bool);
  static void SetCommandEnabler(CommandEnabler enabler);

  // Idle time: the dispatcher gives it to the co-handlers and to the handlers of the target chain
  // (each behaviour before its owner) whose frequency (ticks) has passed; HandleIdle notes the
  // time and calls DoIdle, whose answer true asks for idle time again at once.
  int32_t GetIdleFreq() const { return fIdleFreq; }
  void SetIdleFreq(int32_t ticks) { fIdleFreq = ticks; }
  uint32_t GetLastIdle() const { return fLastIdle; }
  virtual bool HandleIdle(IdlePhase phase);
  virtual bool DoIdle(IdlePhase phase);

  // Commands are posted to the dispatcher, which performs them after the current event.
  virtual void PostCommand(TCommand* command);

  // Behaviours (owned; deleted with the handler).
  void AddBehavior(TBehavior* behavior);
  void RemoveBehavior(TBehavior* behavior);  // does not delete it
  TBehavior* GetBehaviorWithIdentifier(IDType id) const;
  const std::vector<TBehavior*>& GetBehaviors() const { return fBehaviors; }

  // Targets: the handler that receives keys and menu commands first in its window.
  virtual bool WantsToBeTarget() { return false; }
  // Makes this the target of its window (or of the application); answers false when the current
  // target refuses to resign.
  virtual bool BecomeTarget();
  virtual bool ResignTarget();
  bool IsTarget() const;
  // Hooks: this handler became target / stops being it.
  virtual void DoBecomeTarget() {}
  virtual void DoResignTarget() {}
  // Whether the target may leave this handler (a field with a bad entry refuses).
  virtual bool WillingToResignTarget() { return true; }
  // The window whose target this handler would be; null for the application's handlers.
  virtual TWindow* GetTargetWindow() { return nullptr; }

 protected:
  TEventHandler* fNextHandler;
  IDType fIdentifier = kNoIdentifier;
  int32_t fIdleFreq = kMaxIdleTime;
  uint32_t fLastIdle = 0;
  std::vector<TBehavior*> fBehaviors;
};

// A behaviour attached to a handler sees the handler's events first; what it does not handle
// goes on to the handler itself.
class TBehavior : public TEventHandler {
 public:
  explicit TBehavior(IDType id = kNoIdentifier);
  TEventHandler* GetOwner() const { return fOwner; }
  virtual void SetOwner(TEventHandler* owner) { fOwner = owner; }
  bool IsEnabled() const { return fEnabled; }
  void SetEnabled(bool enabled) { fEnabled = enabled; }

  // A behaviour takes its owner's keys and commands through DoKeyEvent and DoMenuCommand (the
  // default takes none) and adds to the owner's menu enabling through EnableMenuCommands.
  void EnableMenuCommands() override {}
  // Mouse-downs in the owner view (behaviours of views); answers whether it was handled.
  virtual bool DoMouseDown(const VPoint& where, TToolboxEvent* event) { (void)where; (void)event; return false; }
  // Numbered events the behaviour takes (the default takes none).
  virtual bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
    (void)eventNumber; (void)source; (void)event;
    return false;
  }

 private:
  TEventHandler* fOwner = nullptr;
  bool fEnabled = true;
};
