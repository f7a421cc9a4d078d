// A popup-menu control whose menu may carry submenus.
//
// THierarchicalPopup takes its items from a menu of the menu table ('menu' field). Built from its
// resource, it narrows itself to what its label and its menu need and places a second, plain
// popup ('1pop', disabled until its owner enables it) in the rest of the room its resource gave
// it; a TPopupSelectionBehavior hands that popup's events to the hierarchical popup. The popup
// listens to the command events of its control ('cmds', process command) and records the menu
// (or submenu) and the item of the last choice, so that a choice made in a submenu is known.
// Choosing a submenu's item makes the top-level item that leads to it the popup's value and sends
// the popup's event (11), as a new top-level choice does.
//
// Fields: 'menu' the menu id, 'labl' a label drawn at the left, 'lblw' the label's width.
#pragma once

#include <string>

#include "platform/framework/Controls.h"
#include "platform/framework/HIEvents.h"

class TMenu;

enum : OSType {
  kFieldLabel = 'labl',       // text: the label in front of the menu
  kFieldLabelWidth = 'lblw',  // int: the room of the label
};

constexpr ClassID_AC kHierarchicalPopupSignature = 'hpop';
constexpr IDType kCompanionPopupID = '1pop';

class THierarchicalPopup : public TPopup {
 public:
  THierarchicalPopup();
  ~THierarchicalPopup() override;
  void ReadViewFields(const CViewFields& fields) override;
  void DidCreateFromResource() override;
  ClassID_AC GetViewClassSignature() const { return kHierarchicalPopupSignature; }

  // The menu and item of the last chosen command (-1 and 0 until one is chosen).
  int16_t GetChosenMenuID() const { return fChosenMenuID; }
  int32_t GetChosenItem() const { return fChosenItem; }
  // The second popup placed beside this one (null until built, or once it went).
  TPopup* GetCompanion() const { return fCompanion; }
  const std::string& GetLabel() const { return fLabel; }
  int16_t GetLabelWidth() const { return fLabelWidth; }
  void SetLabel(const std::string& label, int16_t width, bool redraw);

  // The width the menu needs when it is shown: its widest item, the mark column and the
  // submenu arrows, in the control's font.
  int16_t GetMenuWidth() const;
  // Takes the items of a menu of the menu table.
  void SetMenuFromTable(int16_t menuID, bool redraw);

  // The command events of the control: a process-command event records the menu and item it
  // carries (none: menu 0, item 0); a kind-1 event of another class is eventClassIncorrectErr
  // (thrown). Every event is answered eventNotHandledErr, so that its handling goes on.
  OSStatus HandleCarbonEvent(EventHandlerCallRef next, CarbonEvent& event);

  // Shows the menu with its submenus; the choice goes out as a command event and becomes the value.
  void DoClick(TToolboxEvent* event) override;
  void Draw(const VRect& area) override;

 private:
  friend class TPopupSelectionBehavior;
  static OSStatus EventHandlerProc(EventHandlerCallRef next, CarbonEvent& event, void* userData);
  // The top-level item whose submenus (at any depth) hold the menu; 0 when none does.
  int16_t TopItemLeadingTo(int16_t menuID) const;
  // Asks the user; false when nothing was chosen.
  bool ChooseFromMenu(int16_t& menuID, int16_t& item);

  int16_t fChosenMenuID = -1;
  int32_t fChosenItem = 0;
  TPopup* fCompanion = nullptr;
  std::string fLabel;
  int16_t fLabelWidth = 0;
  EventHandlerRef fHandler = nullptr;
};

// Hands every numbered event of the view it is attached to to a hierarchical popup, instead of
// the view's own chain.
class TPopupSelectionBehavior : public TBehavior {
 public:
  explicit TPopupSelectionBehavior(THierarchicalPopup* popup = nullptr);
  ~TPopupSelectionBehavior() override;
  TEventHandler* Clone() override;
  bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  THierarchicalPopup* GetPopup() const { return fPopup; }

 private:
  friend class THierarchicalPopup;
  THierarchicalPopup* fPopup;
};

// Registers "THierarchicalPopup" by name (class signature 'hpop') for view resources.
void RegisterHierarchicalPopupClasses();
