/*
 * Ties each menu view to its menu and lets one set of item routines serve both the pulled-down
 * menu and a palette window. A view enters itself in a shared list and installs a small definition
 * object that passes menu messages on to it. Drawing from either side goes through DrawMenuItem,
 * which asks the view for the item's rectangle and calls its DrawItem back inside the theme's
 * background. In a palette, a press posts a tracker, the tracker moves the highlight, and on
 * release it posts a command carrying the item's command number. MenuWindow keeps resizing itself
 * around the view it holds.
 */
#include "ui/MenuView.h"

#include <algorithm>
#include <vector>

#include "platform/core/Exceptions.h"
#include "platform/framework/Appearance.h"
#include "platform/framework/Application.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Geometry.h"

// ---- TMenuView ----

namespace {
// Built on first use, so it exists before the first view enters itself. The views are not owned
// here, and their order is the order of construction, on which FindMenuView relies.
std::vector<TMenuView*>& MenuViews() {
  static std::vector<TMenuView*> views;
  return views;
}
}  // namespace

// The menu's definition: every message goes to the view.
class TMenuView::CDefinition : public MMenuDefinition {
 public:
  explicit CDefinition(TMenuView& view) : fView(view) {}
  void DoMenuMessage(int16_t message, TMenu* menu, Rect& menuRect, Point hitPt, void* data) override {
    fView.DoMenuMessage(message, menu, menuRect, hitPt, data);
  }

 private:
  TMenuView& fView;
};

// The definition is installed only if the menu is already in the menu table at this moment;
// nothing here installs it later.
TMenuView::TMenuView(int16_t menuID) : fMenuID(menuID), fDefinition(std::make_unique<CDefinition>(*this)) {
  MenuViews().push_back(this);
  if (TMenu* menu = GetMenu()) menu->SetDefinition(fDefinition.get());
}

// The definition is taken off the menu only if it is still this view's own: a later view of the
// same menu id has replaced it, and must keep working when the earlier one goes. This happens
// before fDefinition is freed, so the menu is not left pointing at it.
TMenuView::~TMenuView() {
  auto& views = MenuViews();
  views.erase(std::remove(views.begin(), views.end(), this), views.end());
  if (TMenu* menu = GetMenu(); menu != nullptr && menu->GetDefinition() == fDefinition.get())
    menu->SetDefinition(nullptr);
}

TMenu* TMenuView::GetMenu() const { return GetMenuById(fMenuID); }

void TMenuView::DoMenuMessage(int16_t, TMenu*, Rect&, Point, void*) {}

int16_t TMenuView::FindItem(Point, Rect*) { return 0; }

TMenuView* FindMenuView(int16_t menuID) {
  for (TMenuView* v : MenuViews())
    if (v->GetMenuID() == menuID) return v;
  return nullptr;
}

// ---- MenuView ----

MenuView::MenuView(int16_t menuID) : TMenuView(menuID) {}

MenuView::~MenuView() {
  // A view in a palette takes its window with it; a window that is deleting its subviews has
  // already let go of this view.
  TWindow* window = GetSuperView() != nullptr ? GetWindow() : nullptr;
  if (window == nullptr) return;
  // The view detaches itself before the window closes, so that the window does not delete a view
  // whose destructor is already running.
  GetSuperView()->RemoveSubView(this);
  if (GetApplication() != nullptr) window->Close();
}

// Item 0, the "no item" result of the find routines, fails the range test and so counts as
// disabled. The range test must come before GetItem.
bool MenuView::IsItemEnabled(TMenu* menu, int16_t item) {
  return menu != nullptr && menu->IsEnabled() && item >= 1 && item <= menu->CountItems() && menu->GetItem(item).enabled;
}

VRect MenuView::GetContentFrame() {
  TMenu* menu = GetMenu();
  if (menu == nullptr) return VRect{0, 0, 0, 0};
  const int32_t packed = GetMenuSize(menu);
  // For a packed size of 0x00A00064 the low half gives height 100 and the high half width 160, so
  // the frame is (0, 0)-(100, 160).
  return VRect{0, 0, int16_t(packed & 0xFFFF), int16_t((packed >> 16) & 0xFFFF)};
}

void MenuView::AdjustToContent() {
  const VRect frame = GetContentFrame();
  Resize(VPoint{frame.Height(), frame.Width()}, true);
}

void MenuView::Draw(const VRect&) {
  TMenu* menu = GetMenu();
  if (menu == nullptr) return;
  const Rect extent = ViewToQDRect(GetExtent());
  for (int16_t item = 1; item <= menu->CountItems(); ++item) DrawMenuItem(this, menu, extent, item, kThemeMenuActive);
}

bool MenuView::HandleMouseDown(const VPoint& where, TToolboxEvent*, const VPoint&) {
  if (GetMenu() == nullptr) return false;
  PostCommand(new TMenuViewTracker(this, where));
  return true;
}

void MenuView::DoMenuMessage(int16_t message, TMenu* menu, Rect& menuRect, Point hitPt, void* data) {
  // As the framework's menu view: shown, and enabled as the menu is.
  fShown = true;
  if (menu != nullptr) SetEnabled(menu->IsEnabled(), false);
  if (menu == nullptr) return;
  switch (message) {
    case kMenuDrawMsg:
      for (int16_t item = 1; item <= menu->CountItems(); ++item)
        DrawMenuItem(this, menu, menuRect, item, kThemeMenuActive);
      break;
    case kMenuSizeMsg: {
      const int32_t packed = GetMenuSize(menu);
      menu->SetMenuSize(int16_t((packed >> 16) & 0xFFFF), int16_t(packed & 0xFFFF));
      break;
    }
    case kMenuCalcItemMsg:
      // menuRect serves both ways: it arrives as the bounds of the whole menu and leaves as the
      // rectangle of the one item.
      if (data != nullptr) menuRect = GetItemRect(menu, menuRect, *static_cast<int16_t*>(data));
      break;
    case kMenuThemeSavvyMsg:
      if (data != nullptr) *static_cast<int16_t*>(data) = kThemeSavvyMenuResponse;
      break;
    case kMenuFindItemMsg: {
      if (data == nullptr) break;
      auto& tracking = *static_cast<MenuTrackingData*>(data);
      int16_t found = 0;
      Rect foundRect{};
      // The search stops at the first item that holds the point, while FindItem goes on to the
      // last; the two differ only where item rectangles overlap.
      for (int16_t item = 1; item <= menu->CountItems() && found == 0; ++item) {
        const Rect r = GetItemRect(menu, menuRect, item);
        if (PtInRect(hitPt, &r)) {
          found = item;
          foundRect = r;
        }
      }
      tracking.itemUnderMouse = found;
      // A disabled item is still reported as being under the mouse but not as selected: over a
      // disabled item 3 the answers are 3 and 0.
      tracking.itemSelected = IsItemEnabled(menu, found) ? found : 0;
      tracking.itemRect = foundRect;
      break;
    }
    case kMenuHiliteItemMsg: {
      if (data == nullptr) break;
      const auto& hilite = *static_cast<MDEFHiliteItemData*>(data);
      // The old item is drawn plain before the new one is drawn selected. Either number may be 0,
      // so leaving the menu only clears the old highlight.
      if (hilite.previousItem != 0) DrawMenuItem(this, menu, menuRect, hilite.previousItem, kThemeMenuActive);
      if (hilite.newItem != 0) DrawMenuItem(this, menu, menuRect, hilite.newItem, kThemeMenuSelected);
      break;
    }
    case kMenuDrawItemsMsg: {
      if (data == nullptr) break;
      const auto& items = *static_cast<MDEFDrawItemsData*>(data);
      // The requested range is cut to the items that exist: a request for 0 to 99 in a menu of
      // five items draws 1 to 5.
      for (int16_t item = std::max<int16_t>(1, items.firstItem); item <= items.lastItem && item <= menu->CountItems();
           ++item)
        DrawMenuItem(this, menu, menuRect, item, kThemeMenuActive);
      break;
    }
    default:
      break;
  }
}

int16_t MenuView::FindItem(Point where, Rect* itemRect) {
  TMenu* menu = GetMenu();
  if (menu == nullptr) return 0;
  const Rect extent = ViewToQDRect(GetExtent());
  int16_t found = 0;
  Rect foundRect{};
  for (int16_t item = 1; item <= menu->CountItems(); ++item) {
    const Rect r = GetItemRect(menu, extent, item);
    if (PtInRect(where, &r)) {
      found = item;
      foundRect = r;
    }
  }
  if (found != 0 && itemRect != nullptr) *itemRect = foundRect;
  return found;
}

void MenuView::HiliteItem(int16_t item, bool hilite) {
  TMenu* menu = GetMenu();
  // Focus comes last, so it is tried only when there is an item to draw; if it fails, nothing is
  // drawn.
  if (menu == nullptr || item < 1 || item > menu->CountItems() || !Focus()) return;
  DrawMenuItem(this, menu, ViewToQDRect(GetExtent()), item, hilite ? kThemeMenuSelected : kThemeMenuActive);
}

void DrawMenuItem(MenuView* view, TMenu* menu, const Rect& menuRect, int16_t item, int16_t state) {
  const Rect itemRect = view->GetItemRect(menu, menuRect, item);
  // Being disabled wins over the state asked for, so a disabled item is never shown selected.
  const ThemeMenuState theme = !MenuView::IsItemEnabled(menu, item) ? kThemeMenuDisabled
                               : state == kThemeMenuSelected         ? kThemeMenuSelected
                                                                     : kThemeMenuActive;
  DrawThemeMenuItem(menuRect, itemRect, menuRect.top, menuRect.bottom, theme, kThemeMenuItemPlain,
                    [&](const Rect& r) { view->DrawItem(menu, item, r); });
}

TWindow* GetOrMakeMenuWindow(MenuView* view) {
  Require(view != nullptr);
  if (TWindow* window = view->GetSuperView() != nullptr ? view->GetWindow() : nullptr) return window;
  TWindow* made = nullptr;
  try {
    made = NewTemplateWindow(kMenuWindowView, nullptr);
  } catch (const CException_AC& e) {
    if (e.GetError() == kindNotAvailableErr) throw;  // a class of the layout is not in the program: said as such
    ThrowCException(memFullErr);
  }
  // The cast gives null both when no window was made and when the template made another class;
  // deleting a null pointer does nothing, so one branch covers both.
  auto* window = dynamic_cast<MenuWindow*>(made);
  if (window == nullptr) {
    delete made;
    ThrowCException(memFullErr);
  }
  // The view gets its size and its place at the origin before it is added, because the window
  // takes its own size from the frames of its subviews.
  view->AdjustToContent();
  view->SetSizeDeterminer(sizeFixed, sizeFixed);
  view->SetLocation(VPoint{0, 0}, false);
  window->AddSubView(view);
  window->AdjustFrame();
  if (TMenu* menu = view->GetMenu()) window->SetTitle(menu->GetTitle());
  view->Show(true, false);
  window->Open();
  return window;
}

// ---- MenuWindow ----

MenuWindow::MenuWindow() = default;

TEventHandler* MenuWindow::Clone() {
  auto* copy = new MenuWindow;
  copy->SetTitle(GetTitle());
  copy->SetScreenLocation(GetScreenLocation());
  return copy;
}

VRect MenuWindow::GetSubViewsFrame() const {
  VRect frame{0, 0, 0, 0};
  bool first = true;
  for (TView* v : GetSubViews()) {
    // The first frame is taken as it is, not joined with the zero rectangle, so that the left and
    // top margins AdjustFrame needs survive.
    frame = first ? v->GetFrame() : UnionVRect(frame, v->GetFrame());
    first = false;
  }
  return frame;
}

void MenuWindow::AdjustFrame() {
  // The margins left and above the subviews are kept right and below them too: subviews centred
  // in a palette wider than they are (widened for its title) stay centred.
  const VRect frame = GetSubViewsFrame();
  // A subview frame of (4, 10)-(54, 90) gives height 54 + 4 = 58 and width 90 + 10 = 100. A
  // negative top or left adds no margin, and each side is at least 1.
  const VPoint size{std::max(1, frame.bottom + std::max(0, frame.top)), std::max(1, frame.right + std::max(0, frame.left))};
  // An unchanged size also ends the round when resizing leads back here through ChildFrameChanged.
  if (size == GetSize()) return;
  ResizeInPlace(size);
  ForceRedraw();
}

void MenuWindow::ResizeInPlace(const VPoint& size) {
  // The placement flag is read before SetFrame and put back after it, so that setting the frame
  // does not count as placing the window.
  const bool unplaced = HasAutomaticPlacement();
  const VPoint at = GetScreenLocation();
  SetFrame(VRect{at.v, at.h, at.v + size.v, at.h + size.h}, false);
  SetAutomaticPlacement(unplaced);
}

void MenuWindow::ChildFrameChanged(TView* child, const VRect& oldFrame) {
  TFloatWindow::ChildFrameChanged(child, oldFrame);
  AdjustFrame();
}

void MenuWindow::ChildAdded(TView* child) {
  TFloatWindow::ChildAdded(child);
  AdjustFrame();
}

void RegisterMenuWindowClasses() { RegisterClass<MenuWindow>("MenuWindow"); }

// ---- TMenuViewTracker ----

TMenuViewTracker::TMenuViewTracker(MenuView* view, const VPoint& startPoint)
    : TTracker(0, view, false, false, nullptr, view, nullptr, startPoint), fMenuView(view) {
  // Outside the palette no item is hit.
  fConstrainToView = false;
  fHysteresis = VPoint{0, 0};
}

TTracker* TMenuViewTracker::TrackMouse(TrackPhase, VPoint&, VPoint&, VPoint& next, bool) {
  const Point where = fMenuView->ViewToQDPt(next);
  const int16_t item = fMenuView->FindItem(where, nullptr);
  // A disabled item gives 0, so moving onto one clears the hit just as leaving the items does.
  fHitItem = MenuView::IsItemEnabled(fMenuView->GetMenu(), item) ? item : 0;
  return this;
}

void TMenuViewTracker::DrawFeedback(const VPoint&, const VPoint&, const VPoint&, bool, bool) {
  // fHighlightedItem records what is on the screen, and drawing happens only when the hit differs
  // from it: going from item 2 to 5 redraws 2 plain, then 5 selected.
  if (fHitItem == fHighlightedItem) return;
  if (fHighlightedItem != 0) fMenuView->HiliteItem(fHighlightedItem, false);
  if (fHitItem != 0) fMenuView->HiliteItem(fHitItem, true);
  fHighlightedItem = fHitItem;
}

void TMenuViewTracker::Perform() {
  if (fHighlightedItem != 0) {
    fMenuView->HiliteItem(fHighlightedItem, false);
    fHighlightedItem = 0;
  }
  TMenu* menu = fMenuView->GetMenu();
  if (fHitItem == 0 || menu == nullptr) return;
  // The command takes only the number, so it does not depend on the view or the menu when it is
  // performed.
  fMenuView->PostCommand(new TMenuViewCommand(menu->GetItemCommand(fHitItem)));
}

// ---- TMenuViewCommand ----

TMenuViewCommand::TMenuViewCommand(CommandNumber command) : TCommand(command) {}

void TMenuViewCommand::Perform() {
  TApplication* app = GetApplication();
  // Without an application or a current target the choice is dropped silently.
  if (app == nullptr || app->GetTarget() == nullptr) return;
  app->DispatchMenuCommand(GetCommandNumber());
}
