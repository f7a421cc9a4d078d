// Modal dialogs and the windowed alerts.
//
// A dialog is a window with a TDialogBehavior. The behaviour ends the dialog when a control with
// the dismiss flag is used (or a list with it is double-clicked): the control's identifier becomes
// the dismisser. Return and Enter push the default button, Escape and Ctrl-. the cancel button.
// Before a dismissal by anything but the cancel item, every field of the window is validated
// (TView::Validate); the first refusal is reported by its view (ReportValidationError) and the
// dialog stays up.
//
// PoseModally shows the window modally and runs a nested event loop until the dialog is
// dismissed; it answers the dismisser and leaves the window open (hidden or not is the caller's
// choice: callers close it).
#pragma once

#include "platform/framework/EventHandler.h"
#include "platform/framework/ViewResource.h"
#include "platform/resources/Alerts.h"

class TWindow;
class TView;

// The first view of the tree (the root first, then each subview's tree in order) that refuses
// what it holds (TView::Validate), with its code; null when all pass. Disabled views, and what
// they hold, are not checked; nor hidden ones, unless the tree is one put out of sight as a whole
// (a panel not shown at the moment) whose views count as they would be shown.
enum class HiddenViews { kSkipped, kChecked };
TView* FirstRefusingView(TView* root, int32_t& code, HiddenViews hidden = HiddenViews::kSkipped);

// The error of posing a window that has no dialog behaviour.
constexpr int32_t kNoDialogBehaviorErr = -20008;
constexpr IDType kDialogBehaviorID = 'dlgb';
constexpr IDType kOKItem = 'ok  ';
constexpr IDType kCancelItem = 'cncl';

class TDialogBehavior : public TBehavior, public MReadsViewFields {
 public:
  explicit TDialogBehavior(IDType defaultItem = kNoIdentifier, IDType cancelItem = kNoIdentifier,
                           bool modal = true);
  void ReadViewFields(const CViewFields& fields) override;

  IDType GetDefaultItem() const { return fDefaultItem; }
  IDType GetCancelItem() const { return fCancelItem; }
  void SetDefaultItem(IDType id);  // also rings the button
  void SetCancelItem(IDType id) { fCancelItem = id; }
  bool IsModal() const { return fModal; }
  void SetModal(bool modal) { fModal = modal; }

  bool IsDismissed() const { return fDismissed; }
  IDType GetDismisser() const { return fDismisser; }
  // Ends the dialog with the item, after validating the fields unless it is the cancel item;
  // answers whether it ended.
  bool DismissByItem(IDType item);
  // Ends it without validation (closing the window ends it as a cancel would).
  void SetDismissed(IDType item);
  void ResetDismissed();

  // Keys: Return/Enter and Escape/Ctrl-. push the default and cancel items.
  bool DoKeyEvent(TToolboxEvent* event) override;
  // Events from dismissing controls and lists end the dialog.
  bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;

  // The window the behaviour belongs to.
  TWindow* GetWindow() const;
  // Validates every field of the window; the first refusal is reported; answers whether all passed.
  bool ValidateFields();

 private:
  // Pushes a button by its identifier as a click would (it flashes); false when there is none
  // or it is dimmed.
  bool PushItem(IDType id);

  IDType fDefaultItem;
  IDType fCancelItem;
  bool fModal;
  bool fDismissed = false;
  IDType fDismisser = kNoIdentifier;
};

// The dialog behaviour of a window, or null.
TDialogBehavior* GetDialogBehavior(TWindow* window);
// Shows the window modally (opened and in front, other windows taking no input) and handles
// events until its dialog is dismissed; answers the dismisser. A window without a dialog
// behaviour fails with kNoDialogBehaviorErr. The window's first target is the view named by its
// target field, else the first view that takes the keyboard.
IDType PoseModally(TWindow* window);
// The same; the name the dialog code of the program uses.
inline IDType ShowModal(TWindow* window) { return PoseModally(window); }

// Alerts in windows: the alert's message with its parameters substituted, its icon by kind and
// its buttons in a row (the default one ringed, the cancel one on Escape), titled with the
// program's name (MWindowSystem::ProgramDisplayName); the default button holds the keyboard and
// Tab moves it to the others. Answers the button pushed (1-based). Needs a window system.
int16_t PresentAlertInWindow(const AlertContent& alert);
// Installs PresentAlertInWindow as the presenter of Alert, NoteAlert, CautionAlert and StopAlert.
void InstallWindowedAlertPresenter();
// The window an alert is being shown in (tests push its buttons); null when none is up.
TWindow* GetAlertWindow();
