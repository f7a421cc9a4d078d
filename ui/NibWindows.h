// The interface-builder window layer: dialogs whose windows and controls are described as named
// windows of "nib files", found by control ids and driven by command events.
//
// A nib file here is a set of 'View' resources named "<nib>/<window>": NibFile opens the set by
// its nib name and CreateWindow makes the window of a name from it (the window's class must be
// THIWindow, platform/framework/HIEvents.h). Controls carry their control ids (the program-wide
// signature 'Quil' and a number) and command ids in THIViewBehavior behaviours; using a control
// with a command id sends a process-command event to the window, which a CommandHandler attached
// to it receives. A dialog derives from NibWindow and CommandHandler together.
#pragma once

#include <functional>
#include <string>

#include "platform/core/Types.h"
#include "platform/framework/HIEvents.h"

class TControl;
class TPopup;
class TCheckBox;

namespace Common {
class Uncopyable {
 protected:
  Uncopyable() = default;
  ~Uncopyable() = default;
 public:
  Uncopyable(const Uncopyable&) = delete;
  Uncopyable& operator=(const Uncopyable&) = delete;
};
}  // namespace Common

// Errors of the nib services.
enum : OSStatus {
  kIBCarbonRuntimeCantFindNibFile = -10960,
  kIBCarbonRuntimeObjectNotOfRequestedType = -10961,
  kIBCarbonRuntimeCantFindObject = -10962,
};

// The window reference the layer works with.
using WindowRef = THIWindow*;
using ControlRef = TView*;

// The names of the 'View' resources of a nib.
std::string NibResourceName(const std::string& nibName, const std::string& windowName);

class NibFile : Common::Uncopyable {
 public:
  // Opens the nib: kIBCarbonRuntimeCantFindNibFile (thrown as CException_AC) when no window of it
  // exists in the open resource files.
  explicit NibFile(const std::string& nibName);
  ~NibFile();
  // A new window (not yet shown) of the name: kIBCarbonRuntimeCantFindObject when the nib has
  // none, kIBCarbonRuntimeObjectNotOfRequestedType when the resource is not a THIWindow.
  WindowRef CreateWindow(const std::string& windowName);
  const std::string& GetName() const { return fName; }

 private:
  std::string fName;
};

// A dialog's window made from a nib by name. The user's close box calls Close; destroying the
// object releases the window.
class NibWindow : Common::Uncopyable {
 public:
  // The window of the same name in the nib of that name (the nib's failure is thrown).
  explicit NibWindow(const std::string& name);
  // The window named windowName in the nib nibName.
  NibWindow(const std::string& nibName, const std::string& windowName);
  virtual ~NibWindow();

  // Hook before the window is hidden; default nothing.
  virtual void WillClose() {}
  // WillClose, the window hidden, and (when DeletesOnClose) this object deleted.
  virtual void Close();
  virtual bool DeletesOnClose() { return true; }

  // The window (null once it was destroyed by someone else).
  WindowRef GetWindowRef() const { return fWindow; }
  void Show();
  void Hide();
  bool IsVisible() const;

 private:
  void Create(const std::string& nibName, const std::string& windowName);
  static OSStatus WindowCloseHandlerProc(EventHandlerCallRef next, CarbonEvent& event, void* userData);
  WindowRef fWindow = nullptr;
  EventHandlerRef fCloseHandler = nullptr;
};

// A control of a nib window, found by its control id. The control belongs to its window: the
// wrapper never deletes it, and lets go of it when the window goes.
class NibControl : Common::Uncopyable {
 public:
  NibControl(WindowRef window, int32_t controlID);
  virtual ~NibControl();

  bool HasControl() const { return fControl != nullptr; }
  ControlRef GetControlRef() const { return fControl; }
  // The control as a framework control (null when it is none).
  TControl* GetControl() const;
  // Asks for the control to be drawn again (or drops such a request); paramErr (thrown) without
  // a control.
  void SetNeedsDisplay(bool needsDisplay);

  // The framework control's value, range, state and title.
  int32_t GetValue() const;
  void SetValue(int32_t value);
  int32_t GetMinimum() const;
  int32_t GetMaximum() const;
  void SetMaximum(int32_t maximum);
  bool IsEnabled() const;
  void SetEnabled(bool enabled);
  bool IsVisible() const;
  void SetVisible(bool visible);
  std::string GetTitle() const;
  void SetTitle(const std::string& title);
  uint32_t GetCommandID() const;

 protected:
  ControlRef fControl = nullptr;

 private:
  WindowRef fWindow = nullptr;
};

class CheckBox : public NibControl {
 public:
  CheckBox(WindowRef window, int32_t controlID, int16_t initialValue);
  void SetValue(int16_t value) { NibControl::SetValue(value); }
  int16_t GetValue() const { return int16_t(NibControl::GetValue()); }
};

class PopupButton : public NibControl {
 public:
  PopupButton(WindowRef window, int32_t controlID);
  // The text of the current item (the control's value) in its menu, or the menu's title when the
  // value is 0 (the popup's title when it has no menu).
  std::string GetSelectedItemText() const;
  TPopup* GetPopup() const;
};

// Receives the command events of a window.
class CommandHandler : Common::Uncopyable {
 public:
  CommandHandler();
  virtual ~CommandHandler();
  // A command of the window; the default answers eventNotHandledErr.
  virtual OSStatus HandleCommand(EventHandlerCallRef next, CarbonEvent& event);
  // Listens to the window (null: to none): the window listened to before is let go (released),
  // the new one retained.
  void AttachToWindow(WindowRef window);
  WindowRef GetAttachedWindow() const { return fWindow; }

 private:
  static OSStatus EventHandlerProc(EventHandlerCallRef next, CarbonEvent& event, void* userData);
  void Detach();
  WindowRef fWindow = nullptr;
  EventHandlerRef fHandler = nullptr;
};

// The command id of a command event (0 when it carries no HICommand); an event of another class
// is eventClassIncorrectErr, of another kind eventKindIncorrectErr (thrown as CException_AC).
uint32_t GetCommandID(const CarbonEvent& event);
// Item itemNo (from 1) of a dialog of the system: its itemNo-th control, in the order of its
// views (depth first); null when there is none.
ControlRef GetControlFromDialog(TWindow* dialog, int16_t itemNo);

// ---- Nib containers in navigation dialogs ----
class TNavDialog;
struct NavCallbackData;
enum class NavMessage;

// Lends a nib's container to a navigation dialog's custom area: its size is asked for before the
// dialog shows; when the dialog starts the container moves in and the handler listens to the
// dialog; when it ends both go back.
void LendNibContainer(NibWindow& nib, NibControl& container, CommandHandler& handler, TNavDialog& dialog,
                      NavMessage message, NavCallbackData& data);

// Runs the body; a failure is shown to the user (unless it was a silent one) and goes no further,
// so that a dialog's event handling stays usable.
void ReportingDialogFailures(const std::function<void()>& body);

