/*
 * Owns the format manager, the style-sheet manager and the font panel, and passes calls on to
 * them. Views come in through a stateless hook object that looks up the current manager on each
 * call, while the application's own events use the owning pointers below. MakeFormatMenus must run
 * before either path has any effect; until then, and after DeleteFormatMenus, the calls do nothing
 * or answer false.
 */
#include "ui/FormatMenus.h"

#include <exception>
#include <memory>

#include "platform/framework/Dispatcher.h"
#include "ui/DocumentView.h"
#include "ui/FontPanel.h"
#include "ui/FormatManager.h"
#include "ui/StyleSheet.h"
#include "ui/StyleSheetManager.h"

namespace {

// The views' hook, passed to the two managers.
class CFormatMenus : public MFormatMenus {
 public:
  void SetUpMenus(const TFormatString& format, TWindow* window, const std::vector<StyleMark>& marks) override {
    if (TFormatManager* manager = GetFormatManager()) manager->SetUpMenus(format, window, &marks);
  }
  bool IsFormatCommand(CommandNumber command) override { return TFormatManager::IsFormatCommand(command); }
  bool ApplyCommand(CommandNumber command, TFormatString& format, TWindow* window) override {
    TFormatManager* manager = GetFormatManager();
    // Without a manager the answer is false, the same as for a cancelled dialog, so the view has
    // nothing to apply.
    return manager != nullptr && manager->ApplyCommand(command, format, window);
  }
  void EnableStyleSheetMenus(bool canDefine, bool canApply) override {
    if (TStyleSheetManager* manager = GetStyleSheetManager()) manager->EnableMenus(canDefine, canApply);
  }
  bool IsStyleSheetCommand(CommandNumber command) override { return TStyleSheetManager::IsStyleSheetCommand(command); }
  void DoStyleSheetCommand(CommandNumber command, TStyleSheet& sheet) override {
    if (TStyleSheetManager* manager = GetStyleSheetManager()) manager->DoStyleSheetCommand(command, sheet);
  }
};

CFormatMenus gFormatMenus;
std::unique_ptr<TFormatManager> gManager;
std::unique_ptr<TStyleSheetManager> gSheets;
std::unique_ptr<TFontPanelWindowController> gFontPanel;

// A list that cannot be read has been reported by the time it fails; the program goes on
// without it rather than not starting.
template <class F>
void Reporting(F f) {
  try {
    f();
  } catch (const std::exception& failure) {
    // Only exceptions derived from std::exception stop here; with no dispatcher they are dropped
    // unreported.
    if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->ReportFailure(failure);
  }
}

}  // namespace

void MakeFormatMenus() {
  gManager = std::make_unique<TFormatManager>();
  // The panel is built on a reference to the manager, so the manager must exist first.
  gFontPanel = std::make_unique<TFontPanelWindowController>(*gManager);
  gManager->SetFontPanel(gFontPanel.get());
  gSheets = std::make_unique<TStyleSheetManager>();
  SetFormatMenus(&gFormatMenus);
}

void DeleteFormatMenus() {
  SetFormatMenus(nullptr);
  gSheets.reset();
  // The manager holds the panel by a plain pointer, so the link is cleared before the panel goes;
  // the manager goes last because the panel was given a reference to it.
  if (gManager) gManager->SetFontPanel(nullptr);
  gFontPanel.reset();
  gManager.reset();
}

bool DoFormatApplicationCommand(CommandNumber command) {
  // The format manager is asked only when the style-sheet manager declines the command.
  if (gSheets && gSheets->DoApplicationCommand(command)) return true;
  return gManager && gManager->DoApplicationCommand(command);
}

void EnableFormatApplicationCommands() {
  if (gSheets) gSheets->EnableRemoveCommand();
  if (gManager) gManager->EnableApplicationCommands();
}

void FormatMenusResume() {
  if (gSheets) gSheets->LoadStyleSheetNames();
}

void FormatMenusTerminate() {
  if (gManager) Reporting([] { gManager->SaveLists(); });
}

void FormatMenusDataFolderWillMove() {
  if (!gManager) return;
  gManager->ClosePaletteWindows();
  Reporting([] { gManager->SaveLists(); });
}

void FormatMenusDataFolderMoved() {
  // A failed reload is caught here, so the style-sheet names are still read afterwards.
  if (gManager) Reporting([] { gManager->ReloadLists(); });
  if (gSheets) gSheets->LoadStyleSheetNames();
}
