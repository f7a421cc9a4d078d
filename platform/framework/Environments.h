// Backgrounds, borders and the theme drawing environments, attached to views as adorners; the
// floating window and the primary and secondary scrollers that view resources make by name.
//
// A drawing environment is the background a view's area takes from the desktop's theme: dialog
// and alert areas the theme's window colour, lists, documents and white areas white. Views from
// 'View' resources name one in their environment field and any adorners in their adorner field;
// the view server attaches one shared instance of each class (SharedAdorner).
#pragma once

#include <string>

#include "platform/framework/Scroller.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"

// Priority of background adorners (before the view draws) and of borders (after).
constexpr int16_t kBackgroundPriority = 0;
constexpr int16_t kBorderPriority = 110;

// Erases the view's extent with a colour: the theme's dialog colour, or white.
class TBackgroundAdorner : public TAdorner {
 public:
  TBackgroundAdorner() : TAdorner('bkgd') {}
  void Draw(TView* view, const VRect& area) override;
  // The colour used; the default is the theme's dialog background.
  virtual RGBColor BackgroundColor() const;
  // Leaves the bottom-right corner (the size box's square) undrawn.
  bool fNotched = false;
};

class TModalBackgroundAdorner : public TBackgroundAdorner {};

class TWhiteBackgroundAdorner : public TBackgroundAdorner {
 public:
  RGBColor BackgroundColor() const override { return RGBColor{0xFFFF, 0xFFFF, 0xFFFF}; }
};

class TNotchedWhiteBackgroundAdorner : public TWhiteBackgroundAdorner {
 public:
  TNotchedWhiteBackgroundAdorner() { fNotched = true; }
};

// A one-pixel grey frame around the view's extent.
class TBorderFrameAdorner : public TAdorner {
 public:
  TBorderFrameAdorner() : TAdorner('bord') {}
  void Draw(TView* view, const VRect& area) override;
  bool fNotched = false;
};

class TNotchedBorderFrameAdorner : public TBorderFrameAdorner {
 public:
  TNotchedBorderFrameAdorner() { fNotched = true; }
};

// A behaviour that gives its owner view the theme's flat dialog background.
class TFlatBackgroundBehavior : public TBehavior {
 public:
  TFlatBackgroundBehavior() : TBehavior('flat') {}
  void SetOwner(TEventHandler* owner) override;
};

// The theme environments.
class TThemeDialogEnvironment : public TBackgroundAdorner {
 public:
  TThemeDialogEnvironment() = default;
};
class TThemeAlertEnvironment : public TBackgroundAdorner {};
class TThemeModelessDialogEnvironment : public TBackgroundAdorner {};
class TThemeUtilityWindowEnvironment : public TBackgroundAdorner {};
class TThemeMovableModalEnvironment : public TBackgroundAdorner {};
class TThemeStaticAreaEnvironment : public TBackgroundAdorner {};
class TThemeListViewEnvironment : public TWhiteBackgroundAdorner {};
class TThemeDocumentEnvironment : public TWhiteBackgroundAdorner {};
class TThemeActiveAreaEnvironment : public TWhiteBackgroundAdorner {};
class TThemeWhiteEnvironment : public TWhiteBackgroundAdorner {};

// The one instance of a registered adorner class (made at first use, kept for the program's
// life), or null when the name is not a registered adorner class.
TAdorner* SharedAdorner(const std::string& className);
// The priority an adorner is attached to a view with: borders after the view draws, backgrounds
// before it, except on windows, whose own drawing erases with white: there after it.
int16_t AdornerPriority(const TAdorner* adorner, const TView* view);

// A palette window that floats above document windows.
class TFloatWindow : public TWindow {
 public:
  TFloatWindow() { SetKind(kFloatingWindow); }
};

// A scroller whose secondary scrollers (row or column headers) follow it on one axis.
class TPrimaryScroller : public TScroller {
 public:
  void AddSecondaryScroller(TScroller* secondary, bool horizontally, bool vertically) {
    LinkSecondary(secondary, horizontally, vertically);
  }
  void RemoveSecondaryScroller(TScroller* secondary) { UnlinkSecondary(secondary); }
};

class TSecondaryScroller : public TScroller {};
