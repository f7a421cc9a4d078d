/*
 * Keeps two lists in step with the selection's font and turns a pick in either into a font change.
 * The controller remembers the last family, style and size, makes the window when it is first
 * shown and passes the values in through ShowSelection. The other way, a list hit goes through
 * HandleEvent to SendChoice and on to the manager. The flag fShowing parts the two directions:
 * hits raised while rows are being selected to match are not sent back.
 */
#include "ui/FontPanel.h"

#include <algorithm>

#include "platform/core/Object.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/QuickDraw.h"

namespace {

TTextListView* ListIn(TWindow* window, IDType id) { return dynamic_cast<TTextListView*>(window->FindSubView(id)); }

void SelectText(TTextListView* list, const std::string& text) {
  if (list == nullptr) return;
  const auto& items = list->GetItems();
  auto it = std::find(items.begin(), items.end(), text);
  if (it == items.end()) return list->DeselectAll(true);
  // Rows count from 1: size 12 is at index 5 of the sizes, so row 6. A size not listed, such as
  // 13, leaves no row selected.
  const int32_t row = int32_t(it - items.begin()) + 1;
  list->SelectItem(row, false, true);
  list->RevealCell(GridCell{row, 1});
}

}  // namespace

const std::vector<int16_t>& FontPanelSizes() {
  static const std::vector<int16_t> sizes{7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 64, 72};
  return sizes;
}

void TFontPanelWindow::ShowSelection(int16_t family, int16_t style, int16_t size) {
  // No list shows the style; it is kept so that SendChoice can send it back unchanged.
  fStyle = style;
  fShowing = true;
  Str255 name;
  GetFontName(family, name);
  SelectText(ListIn(this, 'fams'), name);
  SelectText(ListIn(this, 'sizs'), NumToString(size));
  fShowing = false;
}

void TFontPanelWindow::SendChoice() {
  TTextListView* families = ListIn(this, 'fams');
  TTextListView* sizes = ListIn(this, 'sizs');
  if (fManager == nullptr || families == nullptr || sizes == nullptr) return;
  const std::vector<int32_t> familyRows = families->GetSelectedItems();
  const std::vector<int32_t> sizeRows = sizes->GetSelectedItems();
  // A list without a selected row sends 0 for its value, so picking a family while the size is
  // unlisted sends size 0.
  int16_t family = 0;
  if (!familyRows.empty()) GetFNum(families->GetItemText(familyRows.front()), &family);
  const int16_t size = sizeRows.empty() ? 0 : int16_t(StringToNum(sizes->GetItemText(sizeRows.front())));
  fManager->HandleFontPanelEvent(family, fStyle, size);
}

void TFontPanelWindow::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mListSelectionHit && !fShowing && source != nullptr &&
      (source->GetIdentifier() == 'fams' || source->GetIdentifier() == 'sizs'))
    return SendChoice();
  TWindow::HandleEvent(eventNumber, source, event);
}

TFontPanelWindowController::~TFontPanelWindowController() {
  // The window is closed only while the dispatcher still exists.
  if (fWindow != nullptr && TDispatcher::Get() != nullptr) fWindow->Close();
}

bool TFontPanelWindowController::IsVisible() { return fWindow != nullptr && fWindow->IsOpen() && fWindow->IsShown(); }

void TFontPanelWindowController::ShowOrHide() {
  if (IsVisible()) return fWindow->Show(false, false);
  if (fWindow == nullptr) {
    TWindow* window = NewTemplateWindow(kFontPanelView, nullptr);
    fWindow = dynamic_cast<TFontPanelWindow*>(window);
    // A window of the wrong type is deleted and fWindow stays null, so the next call tries again.
    if (fWindow == nullptr) {
      delete window;
      return;
    }
    fWindow->SetManager(&fManager);
    if (TTextListView* families = ListIn(fWindow, 'fams')) {
      std::vector<std::string> names;
      for (const std::string& family : ListFontFamilies()) names.push_back(UTF8ToMacRoman(family));
      std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
      // Removes only neighbouring equal names, so it has to follow the sort.
      names.erase(std::unique(names.begin(), names.end()), names.end());
      families->SetItems(names, false);
    }
    if (TTextListView* sizes = ListIn(fWindow, 'sizs')) {
      std::vector<std::string> texts;
      for (int16_t size : FontPanelSizes()) texts.push_back(NumToString(size));
      sizes->SetItems(texts, false);
    }
  }
  if (!fWindow->IsOpen()) fWindow->Open();
  fWindow->Show(true, true);
  // Fills in the values stored while the panel was hidden.
  fWindow->ShowSelection(fFamily, fStyle, fSize);
}

void TFontPanelWindowController::SetFontInfoForSelection(int16_t family, int16_t style, int16_t size,
                                                         const RGBColor& color) {
  (void)color;
  // Stored even when the panel is not visible, for ShowOrHide to use later.
  fFamily = family;
  fStyle = style;
  fSize = size;
  if (IsVisible()) fWindow->ShowSelection(family, style, size);
}

void RegisterFontPanelClasses() { RegisterClass<TFontPanelWindow>("TFontPanelWindow"); }
