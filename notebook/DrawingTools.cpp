/*
 * Holds the single prototype list and the single tools palette, and keeps track of which tool is
 * current. A click or a menu choice records the chosen tool and then selects it; selecting updates
 * the framed cell and redraws, and reverting later returns to the selection tool or to the
 * recorded choice. Set-up makes the list and the palette, tear-down disposes of the palette, and
 * the list is freed by a separate call.
 */
#include "notebook/DrawingTools.h"

#include <memory>

#include "notebook/ToolExtensions.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "ui/ChildView.h"
#include "ui/DrawingUtilities.h"
#include "ui/MenuView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace {

constexpr int32_t kNarrowestPalette = 300;

constexpr CommandNumber cDrawingToolMenu = 10100;
constexpr ResID kToolsPaletteWindow = 10120;

// Outlives the palette: TearDownToolPrototypes leaves it alone, and only FreeToolPrototypes
// deletes it.
TPrototypeList* gPrototypes = nullptr;
TToolsMenuView* gPalette = nullptr;

// The figure kinds of tools 1 to 6.
constexpr int32_t kToolKinds[kToolCellCount] = {0, kSidebarViewKind, kTableViewKind, kLineViewKind, kRectViewKind,
                                                kRoundRectViewKind, kOvalViewKind};

// The palette's own window: its close box hides it (the palette and its window live as long as
// the tools).
class TToolsPaletteWindow : public MenuWindow {
 public:
  TEventHandler* Clone() override { return nullptr; }
  // Hiding keeps the palette inside its window, so ShowPalette finds the same window again through
  // the superview.
  void CloseByUser() override { Show(false, false); }
};

}  // namespace

TPrototypeList* GetPrototypeList() { return gPrototypes; }
TToolsMenuView* GetToolsPalette() { return gPalette; }

// ---- the palette ----

TToolsMenuView::TToolsMenuView(int16_t menuID) : CellMenuView(menuID) {
  for (int16_t cursor = kFirstToolCursor; cursor < kFirstToolCursor + kToolCellCount; ++cursor)
    LoadCursorResource(cursor);
  TMenu* menu = GetMenu();
  if (menu == nullptr) RequireThrow();
  menu->DeleteAllItems();
  // The items only provide cells to count, click and enable; DrawItem paints a cursor image and
  // ignores the "*".
  for (int16_t i = 0; i < kToolCellCount; ++i) menu->InsertItem(0, "*");
  MarkMenusNeedSetup();
}

TToolsMenuView::~TToolsMenuView() = default;

bool TToolsMenuView::IsPaletteShown() const {
  TWindow* window = GetSuperView() != nullptr ? GetWindow() : nullptr;
  return window != nullptr && window->IsShown();
}

// Hiding a palette that was never shown does nothing; the window is built only on the first
// request to show it.
void TToolsMenuView::ShowPalette(bool show) {
  TWindow* window = GetSuperView() != nullptr ? GetWindow() : nullptr;
  if (!show) {
    if (window != nullptr) window->Show(false, false);
    return;
  }
  if (window == nullptr) {
    std::unique_ptr<TWindow> made(NewTemplateWindow(kToolsPaletteWindow, nullptr));
    auto* palette = dynamic_cast<MenuWindow*>(made.get());
    if (palette == nullptr) RequireThrow();
    AdjustToContent();
    SetSizeDeterminer(sizeFixed, sizeFixed);
    SetLocation(VPoint{0, 0}, false);
    palette->AddSubView(this);
    palette->AdjustFrame();
    // The window manager shows the title with the program's name after it; a window as narrow
    // as the tools cuts that to "To… n". The palette is widened and the tools centred in it.
    const VPoint fitted = palette->GetSize();
    if (fitted.h < kNarrowestPalette) {
      // VPoint takes the vertical part first. If the view is 144 wide, the window becomes 300 wide
      // and the view's left edge goes to (300 - 144) / 2 = 78.
      palette->ResizeInPlace(VPoint{fitted.v, kNarrowestPalette});
      SetLocation(VPoint{0, (kNarrowestPalette - GetSize().h) / 2}, false);
    }
    window = made.release();
    window->Open();
  }
  Show(true, false);
  window->Show(true, true);
  window->Select();
}

// The menus are marked even when nothing is redrawn, because their check marks follow the current
// extension whether or not the palette shows.
void TToolsMenuView::Redraw(bool redraw) {
  if (redraw && IsPaletteShown()) ForceRedraw();
  MarkMenusNeedSetup();
}

// Both lists count from 1, so the tool or extension number is used directly as the index; a number
// past the end of its list gives null.
TChildView* TToolsMenuView::GetCurrentPrototype() {
  if (fCurrentTool == kSelectionTool) return nullptr;
  if (fCurrentTool == kExtensionTool) {
    TExtensionList* extensions = GetExtensionList();
    if (fCurrentExtension == 0 || extensions == nullptr || fCurrentExtension > extensions->GetCount()) return nullptr;
    return extensions->GetFigure(fCurrentExtension);
  }
  if (gPrototypes == nullptr || fCurrentTool > gPrototypes->GetCount()) return nullptr;
  return gPrototypes->GetFigure(fCurrentTool);
}

// After ChooseTool(3), an unforced call goes back to tool 0 when not sticky; when sticky the
// target is 3, which is already current, so nothing changes. If the chosen tool is itself the
// selection tool, a forced or sticky call leaves the current tool as it is.
void TToolsMenuView::RevertTool(bool force) {
  int32_t target = kSelectionTool;
  if (force || fSticky) {
    if (fChosenTool == kSelectionTool) return;
    target = fChosenTool;
  }
  if (target != fCurrentTool) SelectTool(target, IsPaletteShown());
}

void TToolsMenuView::ChooseTool(int32_t tool) {
  fChosenTool = tool;
  SelectTool(tool, IsPaletteShown());
}

void TToolsMenuView::ChooseExtension(int32_t extension) {
  fChosenTool = extension != 0 ? kExtensionTool : kSelectionTool;
  SelectExtension(extension, IsPaletteShown());
}

void TToolsMenuView::SelectTool(int32_t tool, bool redraw) {
  if (tool == fCurrentTool) return;
  // Tool 7 without an extension is no tool: it stands for the extension SelectExtension chose.
  if (tool < kSelectionTool || tool > kExtensionTool) return;
  // Cells count from 1 and tools from 0: tool 3 frames cell 4, while tool 7 gives 8, which is
  // kNoToolCell, so no cell is framed.
  fFramedCell = int16_t(tool + 1);
  fCurrentTool = tool;
  // Without this, choosing the same extension again after a plain tool would be taken for no
  // change by SelectExtension and ignored.
  fCurrentExtension = 0;
  Redraw(redraw);
}

void TToolsMenuView::SelectExtension(int32_t extension, bool redraw) {
  if (extension == fCurrentExtension) return;
  fCurrentExtension = extension;
  if (extension != 0) {
    fFramedCell = kNoToolCell;
    fCurrentTool = kExtensionTool;
  } else {
    fFramedCell = 1;
    fCurrentTool = kSelectionTool;
  }
  Redraw(redraw);
}

void TToolsMenuView::DrawItem(TMenu*, int16_t item, const Rect& rect) {
  Rect cell = rect;
  InsetRect(&cell, 3, 3);
  DrawCursorCentered(int16_t(kFirstToolCursor - 1 + item), cell, -1, srcOr);
  if (item != fFramedCell) return;
  // Undoes the inset made for the image, so the frame runs along the cell's full edge.
  InsetRect(&cell, -3, -3);
  PenState pen;
  GetPenState(&pen);
  PenSize(2, 2);
  FrameRect(&cell);
  SetPenState(&pen);
}

// Returns true in every case, so a click on a disabled or empty cell is used up without changing
// the tool.
bool TToolsMenuView::HandleMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint&) {
  TMenu* menu = GetMenu();
  if (menu == nullptr || !IsEnabled()) return true;
  const int16_t item = FindItem(ViewToQDPt(where), nullptr);
  if (item < 1 || item > kToolCellCount || !IsItemEnabled(menu, item)) return true;
  ChooseTool(item - 1);
  // Set on each accepted click, so a single click also ends the stickiness left by an earlier
  // double click.
  SetToolSticky(event != nullptr && event->fClickCount >= 2);
  if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->InvalidateCursor();
  return true;
}

TMenu* TToolsMenuView::GetContextualMenu(const VPoint&, TToolboxEvent*) {
  TMenu* menu = GetMenuById(kExtensionToolsMenu);
  // The first item stands for no extension, so the menu is offered only when at least one more
  // follows it.
  return IsEnabled() && menu != nullptr && menu->CountItems() > 1 ? menu : nullptr;
}

// ---- set-up and tear-down ----

void SetUpToolPrototypes() {
  if (gPrototypes == nullptr) gPrototypes = new TPrototypeList;
  // A full list holds six, so five or fewer means an incomplete one, which is rebuilt from empty
  // to keep each position equal to its tool number.
  if (gPrototypes->GetCount() <= 5) {
    gPrototypes->DeleteAll();
    for (int32_t tool = 1; tool < kToolCellCount; ++tool) {
      std::unique_ptr<TChildView> prototype(MakeToolPrototype(kToolKinds[tool]));
      if (!prototype) ThrowCException(memFullErr);
      // Read before release() empties the owner, since the order in which call arguments are
      // evaluated is not fixed.
      const Str255 name = prototype->GetDescription();
      gPrototypes->InsertNamed(name, prototype.release());
    }
  }
  if (GetExtensionList() == nullptr) OpenToolExtensions();
  if (gPalette == nullptr) gPalette = new TToolsMenuView(kToolsMenu);
}

void TearDownToolPrototypes() {
  if (gPalette != nullptr) {
    TToolsMenuView* palette = gPalette;
    // Cleared first, so GetToolsPalette already answers null while the window closes.
    gPalette = nullptr;
    if (TWindow* window = palette->GetSuperView() != nullptr ? palette->GetWindow() : nullptr) {
      // Taken out before the window closes, so that the palette's deletion is left to the delete
      // below.
      window->RemoveSubView(palette);
      window->Close();
    }
    delete palette;
  }
  CloseToolExtensions();
}

void FreeToolPrototypes() {
  if (gPrototypes == nullptr) return;
  gPrototypes->DeleteAll();
  delete gPrototypes;
  gPrototypes = nullptr;
}

void EnableToolMenus(bool active) {
  if (gPalette == nullptr) return;
  if (TMenu* tools = gPalette->GetMenu()) {
    for (int16_t item = 1; item <= tools->CountItems(); ++item) tools->EnableItem(item, active);
  }
  if (gPalette->IsPaletteShown()) {
    if (TWindow* window = gPalette->GetWindow()) {
      gPalette->AdjustToContent();
      if (auto* palette = dynamic_cast<MenuWindow*>(window)) palette->AdjustFrame();
    }
  }
  EnableCommand(cDrawingToolMenu, active);
  if (gPalette->IsEnabled() != active) gPalette->SetEnabled(active, gPalette->IsPaletteShown());
  TMenu* extensions = GetMenuById(kExtensionsMenu);
  if (extensions == nullptr) return;
  // 0 matches no item, because the loop starts after the fixed ones; extension 2 checks the second
  // item after them.
  const int16_t chosen = gPalette->GetCurrentExtension() != 0 ? int16_t(kExtensionsMenuFixedItems + gPalette->GetCurrentExtension()) : 0;
  for (int16_t item = kExtensionsMenuFixedItems + 1; item <= extensions->CountItems(); ++item) {
    extensions->EnableItem(item, active);
    extensions->CheckItem(item, item == chosen);
  }
  if (TMenu* alternatives = GetMenuById(kExtensionToolsMenu)) {
    for (int16_t item = 1; item <= alternatives->CountItems(); ++item) {
      alternatives->EnableItem(item, active);
      // Here item 1 means no extension, so extension 2 checks item 3, and item 1 is checked when
      // none is current.
      alternatives->CheckItem(item, item == gPalette->GetCurrentExtension() + 1);
    }
  }
}

void RegisterDrawingToolClasses() { RegisterClass<TToolsPaletteWindow>("TToolsPaletteWindow"); }
