// Modal dialogs made from view resources, seen through their controls.
//
// Code that asks the user something (a name, a choice of rows to remove, a format) makes a session
// for the dialog's view resource, fills the controls it names by their four-character ids, poses
// the dialog and reads the controls back. Once the window system and the event dispatcher are up,
// each session is one window made by the view server, posed modally, and closed and deleted when
// the session goes (WindowDialogSession.h); tests install a factory of their own
// (SetDialogSessionFactory). Without either no dialog can be shown and MakeDialogSession answers
// null; callers then answer as if the user had cancelled.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/Types.h"

class TItemList;
class TView;

constexpr IDType kCancelButtonID = 'cncl';

class MDialogSession {
 public:
  virtual ~MDialogSession();
  virtual void SetTitle(const Str255& title) = 0;
  // Static and edit texts.
  virtual void SetText(IDType control, const Str255& text) = 0;
  virtual Str255 GetText(IDType control) = 0;
  // Number fields.
  virtual void SetNumber(IDType control, int32_t value) = 0;
  virtual int32_t GetNumber(IDType control) = 0;
  // Check boxes and radio buttons.
  virtual void SetOn(IDType control, bool on) = 0;
  virtual bool IsOn(IDType control) = 0;
  virtual void SetDimmed(IDType control, bool dimmed) = 0;
  // Clusters of choices: the id of the selected choice.
  virtual void SelectChoice(IDType cluster, IDType choice) = 0;
  virtual IDType GetSelectedChoice(IDType cluster) = 0;
  // List views showing an item list, and their selected rows (1-based, ascending).
  virtual void ShowItemList(IDType control, TItemList* list) = 0;
  virtual std::vector<int32_t> GetSelectedRows(IDType control) = 0;
  virtual void SelectRows(IDType control, const std::vector<int32_t>& rows) = 0;
  // The view of the dialog with the identifier when the dialog is a window of views (null for
  // dialogs that are not): for dialogs whose content views are set up beyond their controls.
  virtual TView* FindView(IDType id) { (void)id; return nullptr; }
  // Runs the dialog modally; answers the id of the control that dismissed it.
  virtual IDType Pose() = 0;
};

using DialogSessionFactory = std::function<std::unique_ptr<MDialogSession>(ResID viewID)>;
// Installs the factory (an empty function removes it).
void SetDialogSessionFactory(DialogSessionFactory factory);
// A session for the view resource: the installed factory's, else a window's when windows can be
// shown, else null.
std::unique_ptr<MDialogSession> MakeDialogSession(ResID viewID);
