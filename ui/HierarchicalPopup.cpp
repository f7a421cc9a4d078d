/*
 * Implements a popup whose menu comes from the menu table and may have submenus, with an optional
 * label at its left. A click shows the menu, sends the choice as a command through the popup's own
 * event target, where the handler records menu and item, and then sets the value to the top-level
 * item that holds the choice. Once created from its resource, the popup adds a plain companion
 * popup to its superview, whose behaviour passes events back to it. Either of the pair may be
 * destroyed first, so both destructors clear the links between them.
 */
#include "ui/HierarchicalPopup.h"

#include <algorithm>
#include <set>

#include "platform/core/Exceptions.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"

namespace {

// Every selection behaviour, so that a popup going away leaves none pointing at it.
std::set<TPopupSelectionBehavior*>& SelectionBehaviors() {
  // Built on first use, so it exists before the first behaviour registers itself.
  static std::set<TPopupSelectionBehavior*> all;
  return all;
}

// Whether the menu's submenus, at any depth, include the menu id (menus seen once only).
bool LeadsTo(const TMenu* menu, int16_t menuID, std::set<int16_t>& seen) {
  // The insert fails for a menu already visited, which ends the recursion when submenus refer back
  // to each other.
  if (menu == nullptr || !seen.insert(menu->GetID()).second) return false;
  if (menu->GetID() == menuID) return true;
  for (int16_t i = 1; i <= menu->CountItems(); ++i) {
    int16_t sub = menu->GetItem(i).submenu;
    if (sub != 0 && LeadsTo(GetMenuById(sub), menuID, seen)) return true;
  }
  return false;
}

// The menu and item that answer the command, searching the menu and its submenus.
bool FindCommandInTree(const TMenu* menu, CommandNumber command, int16_t& menuID, int16_t& item,
                       std::set<int16_t>& seen) {
  if (menu == nullptr || !seen.insert(menu->GetID()).second) return false;
  // The menu's own items are checked before its submenus, so if a command occurs at both levels
  // the outer item wins.
  for (int16_t i = 1; i <= menu->CountItems(); ++i)
    if (menu->GetItemCommand(i) == command) {
      menuID = menu->GetID();
      item = i;
      return true;
    }
  for (int16_t i = 1; i <= menu->CountItems(); ++i)
    if (int16_t sub = menu->GetItem(i).submenu; sub != 0)
      if (FindCommandInTree(GetMenuById(sub), command, menuID, item, seen)) return true;
  return false;
}

}  // namespace

// ---- THierarchicalPopup ----

THierarchicalPopup::THierarchicalPopup() {
  SetIdentifier('    ');
  // The handler gets this popup as its user data, which EventHandlerProc casts back.
  fHandler = GetViewEventTarget(this).InstallHandler(&EventHandlerProc, {{kEventClassCommand, kEventProcessCommand}},
                                                     this);
}

THierarchicalPopup::~THierarchicalPopup() {
  // Must come before the companion is deleted: a behaviour destroyed afterwards finds fPopup null
  // and leaves this popup alone. Deleting inside the loop would not do, as a behaviour's
  // destructor erases it from the set being walked.
  for (TPopupSelectionBehavior* b : SelectionBehaviors())
    if (b->fPopup == this) b->fPopup = nullptr;
  // While the superview deletes its subviews it owns the companion too; otherwise it goes with
  // this popup.
  if (fCompanion != nullptr && fSuperView != nullptr) {
    TPopup* companion = fCompanion;
    fCompanion = nullptr;
    delete companion;
  }
}

void THierarchicalPopup::ReadViewFields(const CViewFields& fields) {
  TPopup::ReadViewFields(fields);
  fLabel = fields.GetText(kFieldLabel, fLabel);
  // A field missing from the resource keeps the present value, and a negative width becomes 0,
  // which means no label.
  fLabelWidth = int16_t(std::max(0, fields.GetInt(kFieldLabelWidth, fLabelWidth)));
  // A resource without its own item list takes the items from the menu table. The value is saved
  // before the items are replaced and set again afterwards, at least 1 because items count from 1.
  if (!fields.Has(kFieldItems) && GetMenuID() != 0 && GetMenuById(GetMenuID()) != nullptr) {
    int32_t value = fValue;
    SetMenuFromTable(GetMenuID(), false);
    SetValue(std::max<int32_t>(1, value), false);
  }
}

// Separators keep their place as disabled "-" items, so popup item numbers equal menu item
// numbers: for A, separator, B, item 3 is still B. An unknown menu leaves the list empty.
void THierarchicalPopup::SetMenuFromTable(int16_t menuID, bool redraw) {
  std::vector<std::string> items;
  std::vector<bool> enabled;
  if (TMenu* menu = GetMenuById(menuID))
    for (int16_t i = 1; i <= menu->CountItems(); ++i) {
      const CMenuItem& it = menu->GetItem(i);
      items.push_back(it.separator ? std::string("-") : it.text);
      enabled.push_back(it.enabled && !it.separator);
    }
  // The item texts only: the menu itself is the table's.
  TPopup::SetMenuID(menuID, false);
  SetItems(items, false);
  for (size_t i = 0; i < enabled.size(); ++i) EnableItem(int16_t(i + 1), enabled[i]);
  if (redraw) ForceRedraw();
}

void THierarchicalPopup::SetLabel(const std::string& label, int16_t width, bool redraw) {
  fLabel = label;
  fLabelWidth = std::max<int16_t>(0, width);
  if (redraw) ForceRedraw();
}

int16_t THierarchicalPopup::GetMenuWidth() const {
  // Text is measured in a scratch port, so the popup's text style does not disturb the current
  // one. The inner block ends before DisposePort, so the saver has restored the old port by then.
  CGrafPtr scratch = CreateNewPort();
  int32_t widest = 0;
  bool hasSubmenus = false;
  {
    CPortSaver saver(scratch);
    fTextStyle.Apply();
    TMenu* menu = GetMenuID() != 0 ? GetMenuById(GetMenuID()) : nullptr;
    if (menu != nullptr) {
      for (int16_t i = 1; i <= menu->CountItems(); ++i) {
        const CMenuItem& it = menu->GetItem(i);
        if (it.separator) continue;
        widest = std::max<int32_t>(widest, StringWidth(it.text));
        hasSubmenus = hasSubmenus || it.submenu != 0;
      }
    } else {
      // Items starting with '-' are separators and do not count towards the width.
      for (const std::string& s : GetItems())
        if (s.empty() || s[0] != '-') widest = std::max<int32_t>(widest, StringWidth(s));
    }
  }
  DisposePort(scratch);
  // The mark column at the left, the margin at the right, and the arrow of submenus.
  return ClampToShort(widest + 28 + (hasSubmenus ? 16 : 0));
}

void THierarchicalPopup::DidCreateFromResource() {
  TPopup::DidCreateFromResource();
  VRect frame = GetFrame();
  int32_t resourceWidth = frame.Width();
  // The control's insets are both 0 here: the label's room and the menu's decide the width.
  int32_t width = GetMenuWidth() + fLabelWidth + 16;
  SetFrame(VRect{frame.top, frame.left, frame.bottom, frame.left + width}, false);
  // The companion needs a superview to live in, and a second call must not make another.
  if (fSuperView == nullptr || fCompanion != nullptr) return;

  auto* companion = new TPopup;
  companion->SetIdentifier(kCompanionPopupID);
  companion->fTextStyle = fTextStyle;
  companion->SetItems(GetItems(), false);
  for (int16_t i = 1; i <= CountItems(); ++i) companion->EnableItem(i, IsItemEnabled(i));
  companion->SetValue(fValue, false);
  companion->SetDocument(GetDocument());
  int32_t left = frame.left + width + 2;
  int32_t right = std::max(left, frame.left + resourceWidth);
  companion->SetFrame(VRect{frame.top, left, frame.bottom, right}, false);
  companion->SetSizeDeterminer(GetSizeDeterminer(hSel), GetSizeDeterminer(vSel));
  // From here the superview owns the companion; fCompanion is just a link, cleared by the
  // behaviour's destructor.
  fSuperView->AddSubView(companion);
  fCompanion = companion;
  companion->DidCreateFromResource();
  companion->AddBehavior(new TPopupSelectionBehavior(this));
  companion->SetEnabled(false, true);
}

OSStatus THierarchicalPopup::EventHandlerProc(EventHandlerCallRef next, CarbonEvent& event, void* userData) {
  return static_cast<THierarchicalPopup*>(userData)->HandleCarbonEvent(next, event);
}

OSStatus THierarchicalPopup::HandleCarbonEvent(EventHandlerCallRef, CarbonEvent& event) {
  // The kind is tested first, so other events pass quietly, while the same kind under another
  // class is an error.
  if (event.GetKind() != kEventProcessCommand) return eventNotHandledErr;
  if (event.GetClass() != kEventClassCommand) ThrowCException(eventClassIncorrectErr);
  HICommand command;
  if (event.GetParameter(kEventParamDirectObject, typeHICommand, command) != noErr) command = HICommand{};
  fChosenMenuID = command.menu.menuID;
  fChosenItem = command.menu.menuItemIndex;
  // The choice is only recorded. Reporting the event as not handled lets the command travel on to
  // whoever carries it out.
  return eventNotHandledErr;
}

int16_t THierarchicalPopup::TopItemLeadingTo(int16_t menuID) const {
  TMenu* menu = GetMenuById(GetMenuID());
  if (menu == nullptr) return 0;
  for (int16_t i = 1; i <= menu->CountItems(); ++i) {
    // Starting with the popup's own menu as seen stops a submenu that refers back to it from being
    // followed round again.
    std::set<int16_t> seen{menu->GetID()};
    if (int16_t sub = menu->GetItem(i).submenu; sub != 0 && LeadsTo(GetMenuById(sub), menuID, seen)) return i;
  }
  return 0;
}

bool THierarchicalPopup::ChooseFromMenu(int16_t& menuID, int16_t& item) {
  // The menu opens at the lower left corner of the button, to the right of the label.
  VPoint corner{fSize.v, fLabelWidth};
  LocalToGlobal(corner);
  Point global{ClampToShort(corner.v), ClampToShort(corner.h)};
  TMenu* menu = GetMenuID() != 0 ? GetMenuById(GetMenuID()) : nullptr;
  MMenuBarHost* host = GetMenuBarHost();
  if (menu == nullptr || host == nullptr) {
    // Without the menu (or a host that shows submenus) the items are shown flat.
    std::vector<bool> enabled;
    for (int16_t i = 1; i <= CountItems(); ++i) enabled.push_back(IsItemEnabled(i));
    item = ChooseFromPopupMenu(GetItems(), enabled, int16_t(fValue), global);
    menuID = GetMenuID();
    return item >= 1 && item <= CountItems() && IsItemEnabled(item);
  }
  CommandNumber command = host->PopUpMenu(menu, global);
  // No command means that nothing was chosen. Otherwise the command either encodes its menu and
  // item directly or is looked up in the menu tree; if the lookup fails too, the click counts as
  // no choice.
  if (command == cNoCommand) return false;
  if (IsMenuItemCommand(command, menuID, item)) return true;
  std::set<int16_t> seen;
  return FindCommandInTree(menu, command, menuID, item, seen);
}

void THierarchicalPopup::DoClick(TToolboxEvent* event) {
  SetHilite(true, true);
  int16_t menuID = 0, item = 0;
  bool chosen = ChooseFromMenu(menuID, item);
  SetHilite(false, true);
  if (!chosen) return;
  HICommand command;
  command.attributes = kHICommandFromMenu;
  // The command number is filled in only if the item really exists in the menu; menu id and item
  // index are sent in either case.
  if (TMenu* m = GetMenuById(menuID); m != nullptr && item >= 1 && item <= m->CountItems())
    command.commandID = uint32_t(m->GetItemCommand(item));
  command.menu.menuID = menuID;
  command.menu.menuItemIndex = uint16_t(item);
  // HandleCarbonEvent runs within this call, so the chosen menu and item are recorded before the
  // control event goes out.
  ProcessHICommand(this, command);
  // The value can name top-level items only. A choice in a submenu hanging from item 3 sets the
  // value to 3, and it sends the control event even if the value was 3 already, since a different
  // subitem may have been picked. Choosing the current top-level item again sends none.
  bool inSubmenu = menuID != GetMenuID();
  int16_t top = inSubmenu ? TopItemLeadingTo(menuID) : item;
  if (top < 1 || top > CountItems()) return;
  if (top == fValue && !inSubmenu) return;
  SetValue(top, true);
  SendControlEvent(event);
}

void THierarchicalPopup::Draw(const VRect& area) {
  if (fLabelWidth <= 0) {
    TPopup::Draw(area);
    return;
  }
  Rect r = QDExtent();
  if (!fLabel.empty()) {
    FontInfo fi;
    GetFontInfo(&fi);
    RGBColor grey{0x8000, 0x8000, 0x8000};
    if (!MakeLook().enabled) RGBForeColor(&grey);
    int16_t w = StringWidth(fLabel);
    int16_t baseline = int16_t(r.top + (r.bottom - r.top + fi.ascent - fi.descent) / 2);
    // The label is right-aligned, ending 6 before the button: with a label width of 60, a text 40
    // wide starts 14 from the left. A text too long for its room starts at the left edge.
    MoveTo(int16_t(std::max<int32_t>(r.left, r.left + fLabelWidth - 6 - w)), baseline);
    DrawString(fLabel);
    ForeColor(blackColor);
  }
  Rect button = r;
  button.left = ClampToShort(r.left + fLabelWidth);
  GetControlPainter().DrawPopupButton(button, GetItemText(int16_t(fValue)), MakeLook());
}

// ---- TPopupSelectionBehavior ----

TPopupSelectionBehavior::TPopupSelectionBehavior(THierarchicalPopup* popup) : TBehavior('spop'), fPopup(popup) {
  SelectionBehaviors().insert(this);
}

TPopupSelectionBehavior::~TPopupSelectionBehavior() {
  SelectionBehaviors().erase(this);
  // Clears the link only if this behaviour sits on the popup's companion, so a clone owned by
  // another view does not cut it. Otherwise the popup's destructor would delete the companion
  // again.
  if (fPopup != nullptr && fPopup->fCompanion == GetOwner()) fPopup->fCompanion = nullptr;
}

TEventHandler* TPopupSelectionBehavior::Clone() {
  // The constructor registers the copy as well, so it too is detached when the popup goes.
  // Identifier and enabled state have to be copied by hand.
  auto* copy = new TPopupSelectionBehavior(fPopup);
  copy->SetIdentifier(GetIdentifier());
  copy->SetEnabled(IsEnabled());
  return copy;
}

bool TPopupSelectionBehavior::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  // Once the popup is gone there is nobody to forward to, and the event is reported as not taken.
  if (fPopup == nullptr) return false;
  fPopup->HandleEvent(eventNumber, source, event);
  return true;
}

void RegisterHierarchicalPopupClasses() { RegisterClass<THierarchicalPopup>("THierarchicalPopup", kHierarchicalPopupSignature); }
