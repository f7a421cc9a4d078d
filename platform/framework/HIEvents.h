// Command and window events in the HIToolbox's manner, over the framework's views and windows.
//
// A few dialogs of the program are written against the HIToolbox's model rather than the
// framework's numbered events: their controls carry a control id (a signature and a number, by
// which the dialog finds them) and a command id (a four-character code that using the control
// sends as a "process command" event), and their windows and views are event targets on which
// handlers are installed for event classes and kinds. This file supplies that model:
//   - CarbonEvent: an event of a class and a kind, with an optional HICommand parameter;
//   - CEventTarget: the handlers installed on a view or a window, newest first. A handler that
//     answers eventNotHandledErr passes the event on to the next one (or calls
//     CallNextEventHandler itself, whose answer then stands); an event that none of a view's
//     handlers takes goes on to its superviews and then its window (SendEventToView);
//   - THIViewBehavior: carries a view's control id, command id and event target. A control with
//     a command id sends kEventProcessCommand when it is used, before its numbered event, which
//     goes on only when no handler took the command;
//   - THIWindow: a window whose close box sends kEventWindowClose and whose moves send
//     kEventWindowBoundsChanged to its event target, with a count of retains;
//   - GetControlByID and the program-wide control signature.
//
// In 'View' resources a control gets its ids from a behaviour:
//   behavior THIViewBehavior 'hivw' { field 'csig' 'Quil'  field 'cid ' 1  field 'hcmd' 'ok  ' }
// ('csig' may be left out: the program-wide control signature is taken).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/framework/EventHandler.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/Window.h"

using OSStatus = int32_t;

// Event classes, kinds and parameters.
constexpr OSType kEventClassCommand = 'cmds';
constexpr OSType kEventClassWindow = 'wind';
constexpr OSType kEventClassControl = 'cntl';
constexpr uint32_t kEventProcessCommand = 1;
constexpr uint32_t kEventWindowBoundsChanged = 27;
constexpr uint32_t kEventWindowClose = 72;
constexpr OSType kEventParamDirectObject = '----';
constexpr OSType typeHICommand = 'hcmd';

// Results of the event system.
enum : OSStatus {
  eventClassIncorrectErr = -9864,
  eventInternalErr = -9868,
  eventKindIncorrectErr = -9869,
  eventParameterNotFoundErr = -9870,
  eventNotHandledErr = -9874,
  errUnknownControl = -30584,
};

// Standard command ids.
constexpr uint32_t kHICommandOK = 'ok  ';
constexpr uint32_t kHICommandCancel = 'not!';

// Where a command came from (HICommand attributes).
enum : uint32_t { kHICommandFromMenu = 1, kHICommandFromControl = 2, kHICommandFromWindow = 4 };

struct HICommand {
  uint32_t attributes = 0;
  uint32_t commandID = 0;
  struct {
    int16_t menuID = 0;          // the menu (or submenu) the command was chosen in; 0 for none
    uint16_t menuItemIndex = 0;  // the item's index in it
  } menu;
};

// An event: its class and kind, and the HICommand it carries (command events).
class CarbonEvent {
 public:
  CarbonEvent(OSType eventClass, uint32_t eventKind) : fClass(eventClass), fKind(eventKind) {}
  OSType GetClass() const { return fClass; }
  uint32_t GetKind() const { return fKind; }
  void SetCommand(const HICommand& command) {
    fCommand = command;
    fHasCommand = true;
  }
  bool HasCommand() const { return fHasCommand; }
  // The direct-object parameter of type 'hcmd': eventParameterNotFoundErr when the event has none
  // (or when another name or type is asked for).
  OSStatus GetParameter(OSType name, OSType type, HICommand& out) const;

 private:
  OSType fClass;
  uint32_t fKind;
  HICommand fCommand;
  bool fHasCommand = false;
};
// A command event from a control or a menu.
CarbonEvent MakeCommandEvent(const HICommand& command);

struct EventTypeSpec {
  OSType eventClass;
  uint32_t eventKind;
};

struct EventHandlerCall;
using EventHandlerCallRef = EventHandlerCall*;
using EventHandlerProcPtr = OSStatus (*)(EventHandlerCallRef next, CarbonEvent& event, void* userData);
struct InstalledEventHandler;
using EventHandlerRef = InstalledEventHandler*;

// The handlers installed on one view or window.
class CEventTarget {
 public:
  CEventTarget();
  ~CEventTarget();
  CEventTarget(const CEventTarget&) = delete;
  CEventTarget& operator=(const CEventTarget&) = delete;

  EventHandlerRef InstallHandler(EventHandlerProcPtr proc, const std::vector<EventTypeSpec>& types, void* userData);
  // Adds event types to an installed handler; paramErr when the handler is not installed here.
  OSStatus AddEventTypes(EventHandlerRef handler, const std::vector<EventTypeSpec>& types);
  // Removes an installed handler (an unknown one is ignored). Safe while an event is handled.
  void RemoveHandler(EventHandlerRef handler);
  int32_t CountHandlers() const { return int32_t(fHandlers.size()); }
  // Gives the event to the handlers installed for its class and kind, newest first; answers the
  // first answer other than eventNotHandledErr, or eventNotHandledErr when none takes it. The
  // target (and the handlers) may be destroyed by a handler: nothing is touched afterwards.
  OSStatus Dispatch(CarbonEvent& event);

 private:
  friend OSStatus CallNextEventHandler(EventHandlerCallRef next, CarbonEvent& event);
  static OSStatus DispatchFrom(const std::vector<std::shared_ptr<InstalledEventHandler>>& handlers, size_t start,
                               CarbonEvent& event, const std::shared_ptr<bool>& alive);

  std::vector<std::shared_ptr<InstalledEventHandler>> fHandlers;  // oldest first
  std::shared_ptr<bool> fAlive;
};

// Called by a handler to give the event to the handlers after it (on the same target) now.
OSStatus CallNextEventHandler(EventHandlerCallRef next, CarbonEvent& event);

// A control id: the program's signature and a number.
struct ControlID {
  OSType signature = 0;
  int32_t id = 0;
  bool operator==(const ControlID& o) const { return signature == o.signature && id == o.id; }
};

// The signature every control id of the program's dialogs carries ('Quil'); the program entry
// stores it before any window exists, and every lookup reads it.
void SetProgramControlSignature(OSType signature);
OSType GetProgramControlSignature();

constexpr IDType kHIViewBehaviorID = 'hivw';
enum : OSType {
  kFieldControlSignature = 'csig',  // int: the control id's signature
  kFieldControlID = 'cid ',         // int: the control id's number
  kFieldCommandID = 'hcmd',         // int: the command id sent when the control is used
};

// A view's control id, command id and event target.
class THIViewBehavior : public TBehavior, public MReadsViewFields {
 public:
  THIViewBehavior();
  ~THIViewBehavior() override;
  void ReadViewFields(const CViewFields& fields) override;
  TEventHandler* Clone() override;

  const ControlID& GetControlID() const { return fControlID; }
  void SetControlID(const ControlID& id) { fControlID = id; }
  uint32_t GetCommandID() const { return fCommandID; }
  void SetCommandID(uint32_t command) { fCommandID = command; }
  CEventTarget& GetTarget() { return *fTarget; }

  // The owner control's own event: with a command id, the command event goes out first; the
  // numbered event stops when a handler took the command.
  bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

 private:
  ControlID fControlID;
  uint32_t fCommandID = 0;
  std::unique_ptr<CEventTarget> fTarget;
};

// The view's behaviour with its ids and target; null when it has none (FindHIViewBehavior) or
// made and attached on first use (GetHIViewBehavior).
THIViewBehavior* FindHIViewBehavior(const TView* view);
THIViewBehavior* GetHIViewBehavior(TView* view);
// The view's (or window's) event target, made on first use.
CEventTarget& GetViewEventTarget(TView* view);
// Gives the event to the view's handlers, then to those of its superviews up to the window;
// answers the first answer other than eventNotHandledErr.
OSStatus SendEventToView(TView* view, CarbonEvent& event);
// Sends the command event to the view's chain: the command of a control with the kind of source.
OSStatus ProcessHICommand(TView* view, const HICommand& command);

// The view in the tree of root with the control id (depth first, subview order): noErr, or
// errUnknownControl with *control null.
OSStatus GetControlByID(TView* root, const ControlID& id, TView** control);
// A control's id and command id, as the view's behaviour holds them (0 when none).
ControlID GetControlIDOf(const TView* view);
uint32_t GetControlCommandID(const TView* view);

// A window that speaks the HIToolbox's window events. Its close box sends kEventWindowClose to
// its event target (the framework closes the window when no handler takes it); a move by the
// window system sends kEventWindowBoundsChanged. Retains are counted: the window is made with
// one, and the release of the last closes it.
class THIWindow : public TWindow {
 public:
  THIWindow();
  ~THIWindow() override;
  CEventTarget& GetEventTarget() { return GetViewEventTarget(this); }
  void CloseByUser() override;
  void MovedByHost(const VPoint& screenLocation) override;

  void Retain() { ++fRetainCount; }
  void Release();
  int32_t GetRetainCount() const { return fRetainCount; }
  // Observers told when the window is destroyed (wrappers that hold it let go), by key.
  void AddDestroyObserver(const void* key, std::function<void()> observer);
  void RemoveDestroyObserver(const void* key);

 private:
  int32_t fRetainCount = 1;
  std::vector<std::pair<const void*, std::function<void()>>> fObservers;
};

// Registers THIWindow and THIViewBehavior by name for view resources.
void RegisterHIViewClasses();
