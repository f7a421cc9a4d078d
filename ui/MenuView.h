// Menu palette views: the menus that hold pictures rather than words (fill patterns, line widths
// and arrows, colours, graphic frames) and the drawing-tools palette are drawn by the program.
// One MenuView serves as the drawing of the pulled-down or popped-up menu (its custom menu
// definition), as a view placed in a window, and as the content of a floating palette window
// (MenuWindow) when the menu is torn off. Subclasses supply the layout of the items (GetItemRect,
// GetMenuSize) and the drawing of one item (DrawItem); MenuView answers the menu messages, draws,
// highlights, finds items, and tracks the mouse in the palette (TMenuViewTracker), turning a
// click into the menu's command (TMenuViewCommand), so that choosing from the palette does what
// choosing from the menu does.
//
// Item numbers are 1-based; rectangles are 16-bit; a packed size holds the height in its low and
// the width in its high 16 bits.
#pragma once

#include <memory>

#include "platform/framework/Command.h"
#include "platform/framework/Environments.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/View.h"

constexpr ResID kMenuWindowView = 1001;

// The framework's menu view: it keeps the id of its menu (loaded into the menu table), is listed
// program-wide by menu id, and installs itself as the menu's definition, so that the window
// system's menu messages reach DoMenuMessage.
class TMenuView : public TView {
 public:
  explicit TMenuView(int16_t menuID);
  ~TMenuView() override;

  int16_t GetMenuID() const { return fMenuID; }
  // The menu of the framework's menu table (null when there is none).
  TMenu* GetMenu() const;
  virtual void DoMenuMessage(int16_t message, TMenu* menu, Rect& menuRect, Point hitPt, void* data);
  // The item whose rectangle holds the point (QuickDraw coordinates of the view), 0 for none; its
  // rectangle copied out when asked.
  virtual int16_t FindItem(Point where, Rect* itemRect);

 private:
  class CDefinition;
  int16_t fMenuID;
  std::unique_ptr<CDefinition> fDefinition;
};

// The menu view of a menu id (the first one made that is still alive); null when none.
TMenuView* FindMenuView(int16_t menuID);

class MenuView : public TMenuView {
 public:
  explicit MenuView(int16_t menuID);
  // A view in a window: the window is closed and deleted with it (while the application lives).
  ~MenuView() override;

  // The menu's size as a frame: (0, 0)-(height, width) from GetMenuSize; empty without a menu.
  VRect GetContentFrame();
  // Sizes the view by its content (the menu's size).
  void AdjustToContent();

  // Every item in the view's extent, plain.
  void Draw(const VRect& area) override;
  // With a menu, a press starts a TMenuViewTracker.
  bool HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam) override;
  void DoMenuMessage(int16_t message, TMenu* menu, Rect& menuRect, Point hitPt, void* data) override;
  // The last item whose rectangle (over the view's extent) holds the point; the bottom and right
  // edges are outside.
  int16_t FindItem(Point where, Rect* itemRect) override;
  // Draws the item over the view's extent, selected or plain.
  virtual void HiliteItem(int16_t item, bool hilite);

  // The layout and drawing of the items, supplied by the kinds of palette.
  virtual Rect GetItemRect(TMenu* menu, const Rect& bounds, int16_t item) = 0;
  virtual void DrawItem(TMenu* menu, int16_t item, const Rect& rect) = 0;
  virtual int32_t GetMenuSize(TMenu* menu) = 0;

  // Whether the item can be chosen (the menu and the item enabled).
  static bool IsItemEnabled(TMenu* menu, int16_t item);
};

// Draws one item: its rectangle from the view's GetItemRect, the theme's item background between
// the menu rectangle's top and bottom in the state (0 plain, 1 selected; disabled items always
// disabled), then the view's DrawItem for the content.
void DrawMenuItem(MenuView* view, TMenu* menu, const Rect& menuRect, int16_t item, int16_t state);

// The tear-off: the view's window, or a new MenuWindow (view resource 1001; memFullErr when it
// cannot be made) holding the view sized to its content, titled with the menu's title, shown and
// in front.
TWindow* GetOrMakeMenuWindow(MenuView* view);

// The floating palette window of a torn-off menu: it always wraps its menu view (its size is the
// union of its subviews' frames, taken again whenever one changes); the view keeps its size
// when the window's changes. Keys typed while it is in front go to the front document, as
// floating windows never take the keyboard target.
class MenuWindow : public TFloatWindow {
 public:
  MenuWindow();
  // A new palette window of the same title and place (menu views belong to one window).
  TEventHandler* Clone() override;
  void ChildFrameChanged(TView* child, const VRect& oldFrame) override;
  void ChildAdded(TView* child) override;
  // The union of the subviews' frames.
  VRect GetSubViewsFrame() const;
  // Takes the size of GetSubViewsFrame, with its margins on the left and top kept on the right and
  // bottom.
  void AdjustFrame();
  // Takes the content size where the window stands. A window not placed yet keeps its placement
  // for when it first shows (beside the front document): a resize is no placement.
  void ResizeInPlace(const VPoint& size);
};

// Registers MenuWindow by name for view resources.
void RegisterMenuWindowClasses();

// Follows the mouse in a palette from a press to the release: the enabled item under it is the
// hit item and is highlighted; at the release its command is posted.
class TMenuViewTracker : public TTracker {
 public:
  TMenuViewTracker(MenuView* view, const VPoint& startPoint);
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  // The highlight removed; with a hit item, a TMenuViewCommand for its command (the item's
  // command number, or MenuItemCommand(menu, item) when it has none) posted through the view.
  void Perform() override;
  int16_t GetHitItem() const { return fHitItem; }
  int16_t GetHighlightedItem() const { return fHighlightedItem; }

 private:
  MenuView* fMenuView;
  int16_t fHitItem = 0;
  int16_t fHighlightedItem = 0;
};

// The command chosen in a palette, given to the current target as a menu command.
class TMenuViewCommand : public TCommand {
 public:
  explicit TMenuViewCommand(CommandNumber command);
  void Perform() override;
};
