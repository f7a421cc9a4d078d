/*
 * Runs the popup window for picking a saved table and registers it as the chooser that
 * ChooseSavedCodonTable calls.
 */
#include "tables/SavedTableWindow.h"

#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "tables/SavedTables.h"

bool ChooseSavedTableInWindow(const std::vector<Str255>& items, int preselected, int& chosen) {
  // The deleter closes the window, so it also goes when a later step throws.
  std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kSavedTableChooserView, nullptr),
                                                       [](TWindow* w) { w->Close(); });
  auto* popup = RequireCast<TPopup>(window->FindSubView('tpop'));
  popup->SetItems(items, false);
  // Popup items count from 1, the vector from 0.
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i] == "-") popup->EnableItem(int16_t(i + 1), false);
  // A preselection outside the list is ignored.
  if (preselected >= 1 && preselected <= popup->CountItems()) popup->SetCurrentItem(int16_t(preselected), false);
  if (PoseModally(window.get()) != 'okbt') return false;
  // Read while the window still exists; on cancel, chosen stays untouched.
  chosen = popup->GetCurrentItem();
  return true;
}

void InstallSavedTableChooserWindow() { SetSavedTableChooser(ChooseSavedTableInWindow); }
