/*
 * Delivers Carbon-style events to installed handlers and ties commands to views. A CEventTarget
 * offers an event to its handlers, newest first, until one returns something other than
 * eventNotHandledErr. SendEventToView repeats this for a view and then its superviews, using the
 * target in each view's THIViewBehavior. That behavior also turns its control's own event into a
 * command event sent up the same chain. THIWindow lets handlers take over closing by the user and
 * tells them of moves.
 */
#include "platform/framework/HIEvents.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"

struct InstalledEventHandler {
  EventHandlerProcPtr proc = nullptr;
  std::vector<EventTypeSpec> types;
  void* userData = nullptr;
  // Set when the handler is taken out or its target dies. A dispatch still working from its copied
  // list sees the flag and skips the handler.
  bool removed = false;

  // Class and kind must match in the same entry. A handler installed with an empty list takes
  // nothing until AddEventTypes gives it some.
  bool Takes(const CarbonEvent& e) const {
    for (const EventTypeSpec& t : types)
      if (t.eventClass == e.GetClass() && t.eventKind == e.GetKind()) return true;
    return false;
  }
};

// The handlers after the one being called, for CallNextEventHandler.
struct EventHandlerCall {
  // Points into the list held by the running Dispatch, so a handler must not keep the call
  // reference after it returns.
  const std::vector<std::shared_ptr<InstalledEventHandler>>* handlers;
  size_t next;
  std::shared_ptr<bool> alive;
  bool calledNext = false;
};

namespace {
OSType gControlSignature = 0;
}

// Answers only for the direct object asked for as an HICommand, and only when a command was set;
// otherwise out is left untouched.
OSStatus CarbonEvent::GetParameter(OSType name, OSType type, HICommand& out) const {
  if (name != kEventParamDirectObject || type != typeHICommand || !fHasCommand) return eventParameterNotFoundErr;
  out = fCommand;
  return noErr;
}

CarbonEvent MakeCommandEvent(const HICommand& command) {
  CarbonEvent e(kEventClassCommand, kEventProcessCommand);
  e.SetCommand(command);
  return e;
}

// ---- CEventTarget ----

CEventTarget::CEventTarget() : fAlive(std::make_shared<bool>(true)) {}

// The flag is shared with dispatches in progress, which check it before each handler and stop
// without touching the dead target.
CEventTarget::~CEventTarget() {
  *fAlive = false;
  for (auto& h : fHandlers) h->removed = true;
}

// The returned reference is the address of the shared record and serves as the key for
// AddEventTypes and RemoveHandler. A handler installed during a dispatch first sees the next
// event, since the running one works from its copy.
EventHandlerRef CEventTarget::InstallHandler(EventHandlerProcPtr proc, const std::vector<EventTypeSpec>& types,
                                             void* userData) {
  Require(proc != nullptr);
  auto h = std::make_shared<InstalledEventHandler>();
  h->proc = proc;
  h->types = types;
  h->userData = userData;
  fHandlers.push_back(h);
  return h.get();
}

OSStatus CEventTarget::AddEventTypes(EventHandlerRef handler, const std::vector<EventTypeSpec>& types) {
  for (auto& h : fHandlers)
    if (h.get() == handler) {
      h->types.insert(h->types.end(), types.begin(), types.end());
      return noErr;
    }
  return paramErr;
}

void CEventTarget::RemoveHandler(EventHandlerRef handler) {
  auto it = std::find_if(fHandlers.begin(), fHandlers.end(), [&](auto& h) { return h.get() == handler; });
  if (it == fHandlers.end()) return;
  (*it)->removed = true;
  fHandlers.erase(it);
}

OSStatus CEventTarget::Dispatch(CarbonEvent& event) {
  // Newest first; the list is copied so that handlers may come and go (and the target itself may
  // be destroyed) while the event is handled.
  auto handlers = std::make_shared<std::vector<std::shared_ptr<InstalledEventHandler>>>(fHandlers.rbegin(),
                                                                                          fHandlers.rend());
  std::shared_ptr<bool> alive = fAlive;
  return DispatchFrom(*handlers, 0, event, alive);
}

OSStatus CEventTarget::DispatchFrom(const std::vector<std::shared_ptr<InstalledEventHandler>>& handlers, size_t start,
                                    CarbonEvent& event, const std::shared_ptr<bool>& alive) {
  for (size_t i = start; i < handlers.size(); ++i) {
    if (!*alive) return eventNotHandledErr;
    const std::shared_ptr<InstalledEventHandler> h = handlers[i];
    if (h->removed || !h->Takes(event)) continue;
    // With A, B and C installed in that order the list is C, B, A. While C runs, i is 0 and next
    // is 1, so CallNextEventHandler resumes at B. If C then returns eventNotHandledErr, the loop
    // ends there, and B and A are not run twice.
    EventHandlerCall call{&handlers, i + 1, alive};
    OSStatus status = h->proc(&call, event, h->userData);
    // A handler that called the next ones itself has the last word.
    if (call.calledNext || status != eventNotHandledErr) return status;
  }
  return eventNotHandledErr;
}

OSStatus CallNextEventHandler(EventHandlerCallRef next, CarbonEvent& event) {
  if (next == nullptr) return eventNotHandledErr;
  next->calledNext = true;
  return CEventTarget::DispatchFrom(*next->handlers, next->next, event, next->alive);
}

// ---- Control ids ----

void SetProgramControlSignature(OSType signature) { gControlSignature = signature; }
OSType GetProgramControlSignature() { return gControlSignature; }

// ---- THIViewBehavior ----

THIViewBehavior::THIViewBehavior() : TBehavior(kHIViewBehaviorID), fTarget(std::make_unique<CEventTarget>()) {}

THIViewBehavior::~THIViewBehavior() = default;

void THIViewBehavior::ReadViewFields(const CViewFields& fields) {
  // A view without a signature field gets the program's signature as it is at this moment, so that
  // must be set before such views are read.
  fControlID.signature = OSType(fields.GetInt(kFieldControlSignature, int32_t(GetProgramControlSignature())));
  fControlID.id = fields.GetInt(kFieldControlID, 0);
  fCommandID = uint32_t(fields.GetInt(kFieldCommandID, 0));
}

// Identifier, enabled state and both ids are copied. The copy has a new, empty event target, so
// installed handlers stay with the original alone.
TEventHandler* THIViewBehavior::Clone() {
  auto* copy = new THIViewBehavior;
  copy->SetIdentifier(GetIdentifier());
  copy->SetEnabled(IsEnabled());
  copy->fControlID = fControlID;
  copy->fCommandID = fCommandID;
  return copy;
}

bool THIViewBehavior::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  (void)event;
  auto* control = dynamic_cast<TControl*>(GetOwner());
  // Only the owner's own event counts, not one passing through from another source; command 0
  // means the control sends none.
  if (fCommandID == 0 || control == nullptr || source != control || eventNumber != control->GetEventNumber())
    return false;
  HICommand command;
  command.attributes = kHICommandFromControl;
  command.commandID = fCommandID;
  // Any status but eventNotHandledErr counts as handled, so an error returned by a handler also
  // stops the event here.
  return ProcessHICommand(control, command) != eventNotHandledErr;
}

THIViewBehavior* FindHIViewBehavior(const TView* view) {
  if (view == nullptr) return nullptr;
  for (TBehavior* b : view->GetBehaviors())
    if (auto* h = dynamic_cast<THIViewBehavior*>(b)) return h;
  return nullptr;
}

// Adds the behavior on first use, so installing a handler works on any view. The plain lookups use
// FindHIViewBehavior instead and leave the view unchanged.
THIViewBehavior* GetHIViewBehavior(TView* view) {
  Require(view != nullptr);
  THIViewBehavior* b = FindHIViewBehavior(view);
  if (b == nullptr) {
    b = new THIViewBehavior;
    view->AddBehavior(b);
  }
  return b;
}

CEventTarget& GetViewEventTarget(TView* view) { return GetHIViewBehavior(view)->GetTarget(); }

OSStatus SendEventToView(TView* view, CarbonEvent& event) {
  // The chain is collected first: a handler may take views out of the tree.
  std::vector<TView*> chain;
  for (TView* v = view; v != nullptr; v = v->GetSuperView()) chain.push_back(v);
  for (size_t i = 0; i < chain.size(); ++i) {
    THIViewBehavior* b = FindHIViewBehavior(chain[i]);
    if (b == nullptr) continue;
    OSStatus status = b->GetTarget().Dispatch(event);
    if (status != eventNotHandledErr) return status;
  }
  return eventNotHandledErr;
}

OSStatus ProcessHICommand(TView* view, const HICommand& command) {
  CarbonEvent e = MakeCommandEvent(command);
  return SendEventToView(view, e);
}

namespace {
// Depth first, a view before its subviews: with duplicate ids the first one met wins. A view
// without the behavior never matches, even for a zero id.
TView* FindByControlID(TView* v, const ControlID& id) {
  if (THIViewBehavior* b = FindHIViewBehavior(v); b && b->GetControlID() == id) return v;
  for (TView* s : v->GetSubViews())
    if (TView* found = FindByControlID(s, id)) return found;
  return nullptr;
}
}  // namespace

OSStatus GetControlByID(TView* root, const ControlID& id, TView** control) {
  Require(control != nullptr);
  *control = root ? FindByControlID(root, id) : nullptr;
  return *control ? OSStatus(noErr) : OSStatus(errUnknownControl);
}

ControlID GetControlIDOf(const TView* view) {
  THIViewBehavior* b = FindHIViewBehavior(view);
  return b ? b->GetControlID() : ControlID{};
}

uint32_t GetControlCommandID(const TView* view) {
  THIViewBehavior* b = FindHIViewBehavior(view);
  return b ? b->GetCommandID() : 0;
}

// ---- THIWindow ----

THIWindow::THIWindow() { SetKind(kDialogWindow); }

THIWindow::~THIWindow() {
  // Moved out first, so an observer that calls RemoveDestroyObserver does not change the list
  // being walked.
  auto observers = std::move(fObservers);
  for (auto& o : observers) o.second();
}

void THIWindow::CloseByUser() {
  CarbonEvent e(kEventClassWindow, kEventWindowClose);
  // A handler may delete the window: nothing of it is touched after a handler took the event.
  if (GetEventTarget().Dispatch(e) == eventNotHandledErr) TWindow::CloseByUser();
}

void THIWindow::MovedByHost(const VPoint& screenLocation) {
  // The base class takes in the new location before the handlers hear of it; their status is
  // ignored.
  TWindow::MovedByHost(screenLocation);
  CarbonEvent e(kEventClassWindow, kEventWindowBoundsChanged);
  GetEventTarget().Dispatch(e);
}

// Only the step from 1 to 0 closes the window: from 2 the count just drops to 1, and further calls
// at 0 do nothing.
void THIWindow::Release() {
  if (fRetainCount <= 0) return;
  if (--fRetainCount == 0) Close();
}

void THIWindow::AddDestroyObserver(const void* key, std::function<void()> observer) {
  // One observer per key: adding again under the same key replaces the earlier one.
  RemoveDestroyObserver(key);
  fObservers.emplace_back(key, std::move(observer));
}

void THIWindow::RemoveDestroyObserver(const void* key) {
  std::erase_if(fObservers, [&](auto& o) { return o.first == key; });
}

void RegisterHIViewClasses() {
  RegisterClass<THIWindow>("THIWindow");
  RegisterClass<THIViewBehavior>("THIViewBehavior");
}
