/*
 * Builds windows from named view resources, wraps their controls by id and routes their close and
 * command events to C++ objects. A nib is no more than a name prefix: windows are looked up as
 * "nib/window", and the window made is then held by a wrapper that releases it on destruction.
 * Wrappers, controls and command handlers register destroy observers under their own address, so
 * their pointers go null if the window dies first. Whichever side ends first must therefore undo
 * the link before the other is touched. The last part moves a container view into a navigation
 * dialog and back, following the dialog's start and terminate messages.
 */
#include "ui/NibWindows.h"

#include <memory>
#include <stdexcept>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Resources.h"

std::string NibResourceName(const std::string& nibName, const std::string& windowName) {
  return nibName + "/" + windowName;
}

// ---- NibFile ----

NibFile::NibFile(const std::string& nibName) : fName(nibName) {
  // The slash belongs to the prefix so that only whole nib names match: "Print" finds "Print/Main"
  // but not "Printer/Main".
  std::string prefix = nibName + "/";
  bool found = false;
  for (int16_t i = 1, n = CountResources(kViewResourceType); i <= n && !found; ++i) {
    Handle h = GetIndResource(kViewResourceType, i);
    if (h == nullptr) continue;
    ResID id;
    ResType type;
    std::string name;
    GetResInfo(h, &id, &type, &name);
    found = name.compare(0, prefix.size(), prefix) == 0;
  }
  if (!found) ThrowCException(kIBCarbonRuntimeCantFindNibFile, 0, nibName);
}

NibFile::~NibFile() = default;

WindowRef NibFile::CreateWindow(const std::string& windowName) {
  Handle h = GetNamedResource(kViewResourceType, NibResourceName(fName, windowName));
  if (h == nullptr) ThrowCException(kIBCarbonRuntimeCantFindObject, 0, NibResourceName(fName, windowName));
  ViewTemplate t = ParseViewResource(HandleToString(h));
  {
    // A throwaway object of the resource's class is made just to test its type, and is destroyed
    // before the real views are built. An unknown class that yields null fails the cast too, so
    // the static_cast below is reached only for a THIWindow.
    std::unique_ptr<TObject> probe(NewObjectByClassName(t.className));
    if (dynamic_cast<THIWindow*>(probe.get()) == nullptr)
      ThrowCException(kIBCarbonRuntimeObjectNotOfRequestedType, 0, t.className);
  }
  return static_cast<THIWindow*>(gViewServer->CreateViews(t, nullptr, nullptr)->AsWindow());
}

// ---- NibWindow ----

NibWindow::NibWindow(const std::string& name) { Create(name, name); }

NibWindow::NibWindow(const std::string& nibName, const std::string& windowName) { Create(nibName, windowName); }

void NibWindow::Create(const std::string& nibName, const std::string& windowName) {
  {
    NibFile nib(nibName);
    fWindow = nib.CreateWindow(windowName);
  }
  // The handler gets this object as a raw pointer, so it has to be removed before the object goes;
  // the destructor does that.
  fCloseHandler = fWindow->GetEventTarget().InstallHandler(&WindowCloseHandlerProc, {{kEventClassWindow, kEventWindowClose}}, this);
  fWindow->AddDestroyObserver(this, [this] { fWindow = nullptr; });
}

// A null fWindow means the window went first and took its handlers along, so nothing is left to
// undo. Otherwise the observer and the handler are removed while the window still exists, and
// Release comes last because it may destroy the window.
NibWindow::~NibWindow() {
  if (fWindow == nullptr) return;
  WindowRef window = fWindow;
  fWindow = nullptr;
  window->RemoveDestroyObserver(this);
  // The close box must not reach this object any more, whoever keeps the window.
  window->GetEventTarget().RemoveHandler(fCloseHandler);
  window->Release();
}

OSStatus NibWindow::WindowCloseHandlerProc(EventHandlerCallRef, CarbonEvent& event, void* userData) {
  if (userData == nullptr) throw std::logic_error("CommandHandler::WindowCloseHandlerProc, userData is NULL");
  if (event.GetClass() == kEventClassWindow && event.GetKind() == kEventWindowClose) {
    static_cast<NibWindow*>(userData)->Close();
    // The object may have been deleted by Close, so nothing of it is used here. Answering noErr
    // marks the event as handled, which keeps the standard close handling from running as well.
    return noErr;
  }
  return eventNotHandledErr;
}

void NibWindow::Close() {
  WillClose();
  Hide();
  // This must stay the last statement, and callers must not use the object afterwards. With
  // DeletesOnClose true, the default, the object has to be created with new; a dialog held as a
  // local or a member must override it to answer false.
  if (DeletesOnClose()) delete this;
}

void NibWindow::Show() {
  if (fWindow == nullptr) return;
  // A window that is already open, for instance one hidden earlier, is only made visible and
  // brought forward; Open is for one that is not open yet.
  if (fWindow->IsOpen()) {
    fWindow->Show(true, true);
    fWindow->Select();
  } else {
    fWindow->Open();
  }
}

void NibWindow::Hide() {
  if (fWindow) fWindow->Show(false, false);
}

bool NibWindow::IsVisible() const { return fWindow != nullptr && fWindow->IsShown(); }

// ---- NibControl ----

NibControl::NibControl(WindowRef window, int32_t controlID) : fWindow(window) {
  // The status is not looked at: a missing id leaves the wrapper without a control.
  if (window != nullptr) {
    GetControlByID(window, ControlID{GetProgramControlSignature(), controlID}, &fControl);
    // Once the window is gone, the wrapper behaves like one whose id was not found: getters answer
    // 0, false or an empty title, and setters do nothing.
    window->AddDestroyObserver(this, [this] {
      fControl = nullptr;
      fWindow = nullptr;
    });
  }
}

NibControl::~NibControl() {
  fControl = nullptr;
  if (fWindow) fWindow->RemoveDestroyObserver(this);
}

// The cast gives null for a plain view such as a container. Value, range and title then have no
// effect, while enabling and visibility still work because they use the view itself.
TControl* NibControl::GetControl() const { return dynamic_cast<TControl*>(fControl); }

void NibControl::SetNeedsDisplay(bool needsDisplay) {
  // Unlike the setters below, which skip a missing control, this one throws.
  if (fControl == nullptr) ThrowCException(paramErr);
  if (needsDisplay) fControl->ForceRedraw();
  else fControl->ValidateVRect(fControl->GetExtent());
}

int32_t NibControl::GetValue() const {
  TControl* c = GetControl();
  return c ? c->GetValue() : 0;
}

void NibControl::SetValue(int32_t value) {
  if (TControl* c = GetControl()) c->SetValue(value, true);
}

int32_t NibControl::GetMinimum() const {
  TControl* c = GetControl();
  return c ? c->GetMinimum() : 0;
}

int32_t NibControl::GetMaximum() const {
  TControl* c = GetControl();
  return c ? c->GetMaximum() : 0;
}

void NibControl::SetMaximum(int32_t maximum) {
  if (TControl* c = GetControl()) c->SetMaximum(maximum, true);
}

bool NibControl::IsEnabled() const { return fControl != nullptr && fControl->IsEnabled(); }

void NibControl::SetEnabled(bool enabled) {
  if (fControl) fControl->SetEnabled(enabled, true);
}

bool NibControl::IsVisible() const { return fControl != nullptr && fControl->IsShown(); }

void NibControl::SetVisible(bool visible) {
  if (fControl) fControl->Show(visible, true);
}

std::string NibControl::GetTitle() const {
  TControl* c = GetControl();
  return c ? c->GetTitle() : std::string();
}

void NibControl::SetTitle(const std::string& title) {
  if (TControl* c = GetControl()) c->SetTitle(title, true);
}

uint32_t NibControl::GetCommandID() const { return GetControlCommandID(fControl); }

CheckBox::CheckBox(WindowRef window, int32_t controlID, int16_t initialValue) : NibControl(window, controlID) {
  SetValue(initialValue);
}

PopupButton::PopupButton(WindowRef window, int32_t controlID) : NibControl(window, controlID) {}

TPopup* PopupButton::GetPopup() const { return dynamic_cast<TPopup*>(fControl); }

std::string PopupButton::GetSelectedItemText() const {
  TPopup* p = GetPopup();
  if (p == nullptr) return GetTitle();
  // A value of 0 means no current item, so the text falls back to the menu's title, and to the
  // popup's own title when there is no menu id or the menu is not found.
  if (p->GetValue() != 0) return p->GetItemText(int16_t(p->GetValue()));
  if (TMenu* menu = p->GetMenuID() != 0 ? GetMenuById(p->GetMenuID()) : nullptr) return menu->GetTitle();
  return p->GetTitle();
}

// ---- CommandHandler ----

CommandHandler::CommandHandler() = default;

CommandHandler::~CommandHandler() { Detach(); }

OSStatus CommandHandler::HandleCommand(EventHandlerCallRef, CarbonEvent&) { return eventNotHandledErr; }

void CommandHandler::Detach() {
  WindowRef old = fWindow;
  // The member is cleared first and the work goes on with the local copy. The observer and handler
  // both hold this object's address, so they are removed before Release, which may end the window.
  fWindow = nullptr;
  if (old == nullptr) return;
  old->RemoveDestroyObserver(this);
  old->GetEventTarget().RemoveHandler(fHandler);
  fHandler = nullptr;
  old->Release();
}

void CommandHandler::AttachToWindow(WindowRef window) {
  // The old window is let go before the null test, so passing null is the way to stop listening.
  Detach();
  if (window == nullptr) return;
  // The reference taken here is given back by Detach.
  window->Retain();
  fWindow = window;
  fHandler = window->GetEventTarget().InstallHandler(&EventHandlerProc, {{kEventClassCommand, kEventProcessCommand}},
                                                     this);
  window->AddDestroyObserver(this, [this] {
    fWindow = nullptr;
    fHandler = nullptr;
  });
}

OSStatus CommandHandler::EventHandlerProc(EventHandlerCallRef next, CarbonEvent& event, void* userData) {
  if (userData == nullptr) throw std::logic_error("CommandHandler::EventHandlerProc, userData is NULL");
  // Answering eventNotHandledErr lets the event go on to other handlers.
  if (event.GetClass() != kEventClassCommand) return eventNotHandledErr;
  try {
    return static_cast<CommandHandler*>(userData)->HandleCommand(next, event);
  } catch (...) {
    // Failures never leave the event system.
    return eventInternalErr;
  }
}

// ---- Free functions ----

uint32_t GetCommandID(const CarbonEvent& event) {
  if (event.GetClass() != kEventClassCommand) ThrowCException(eventClassIncorrectErr);
  if (event.GetKind() != kEventProcessCommand) ThrowCException(eventKindIncorrectErr);
  HICommand command;
  if (event.GetParameter(kEventParamDirectObject, typeHICommand, command) != noErr) return 0;
  return command.commandID;
}

namespace {
// Walks the views in preorder, and the counter is shared by reference across the recursion. With a
// plain box holding button A, followed by button B, item 2 takes the counter from 2 to 1 at A and
// to 0 at B, so B is returned. The box is not counted as it is no TControl; a control that has
// subviews counts before them.
TView* NthControl(TView* v, int16_t& remaining) {
  for (TView* s : v->GetSubViews()) {
    if (dynamic_cast<TControl*>(s) != nullptr && --remaining == 0) return s;
    if (TView* found = NthControl(s, remaining)) return found;
  }
  return nullptr;
}
}  // namespace

ControlRef GetControlFromDialog(TWindow* dialog, int16_t itemNo) {
  if (dialog == nullptr || itemNo < 1) return nullptr;
  int16_t remaining = itemNo;
  return NthControl(dialog, remaining);
}

// ---- Nib containers in navigation dialogs ----

namespace {

// Moves a nib's container into the dialog's custom area, or back into the nib's window.
void MoveContainer(NibControl& container, TView* into) {
  TView* view = container.GetControlRef();
  // A container already in place is left alone, so a repeated message does no harm. The view
  // leaves its old parent before it joins the new one, and lands at that parent's origin in both
  // directions.
  if (view == nullptr || into == nullptr || view->GetSuperView() == into) return;
  if (TView* from = view->GetSuperView()) from->RemoveSubView(view);
  into->AddSubView(view);
  view->SetLocation(VPoint{}, false);
  view->ForceRedraw();
}

VPoint ContainerSize(const NibControl& container) {
  const TView* view = container.GetControlRef();
  return view != nullptr ? view->GetSize() : VPoint{};
}

}  // namespace

void LendNibContainer(NibWindow& nib, NibControl& container, CommandHandler& handler, TNavDialog& dialog,
                      NavMessage message, NavCallbackData& data) {
  switch (message) {
    case NavMessage::kCustomize:
      // A size already set by the caller is kept; only an unset one is filled from the container.
      if (data.customSize == VPoint{}) data.customSize = ContainerSize(container);
      return;
    case NavMessage::kStart:
      MoveContainer(container, dialog.GetCustomArea());
      handler.AttachToWindow(&dialog);
      return;
    case NavMessage::kTerminate:
      // The handler stops listening before the container leaves, while the dialog still exists to
      // be detached from.
      handler.AttachToWindow(nullptr);
      MoveContainer(container, nib.GetWindowRef());
      return;
    default:
      return;
  }
}

void ReportingDialogFailures(const std::function<void()>& body) {
  try {
    // Error 0 and userCanceledErr are the silent failures: a cancelled dialog ends the body
    // without a message. Without an application object, the other failures caught here are dropped
    // too.
    body();
  } catch (const CException_AC& e) {
    if (e.GetError() != 0 && e.GetError() != userCanceledErr)
      if (TApplication* app = GetApplication()) app->ShowError(e.GetError(), e.GetMessage(), e.GetDetail());
  } catch (const std::exception& e) {
    if (TApplication* app = GetApplication()) app->ReportFailure(e);
  }
}

