// The Qt layer's menus: the program's main window, titled with the program's name and showing its
// icon, holds the menu bar (the menus belong to the program, not to one window) and below it
// what the program puts there (MMenuBarHost::SetMainWindowContent). Closing the main window
// quits the program as Quit does. Menu titles and items get Alt+letter mnemonics (each letter once
// in a menu); key equivalents are shown in the items; the framework matches them itself when a
// window of the program has the keyboard, the bar's own shortcuts when the main window has.
// Pop-up menus too. No Qt type here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Menus.h"

class QMenuBar;
class QWidget;
class CCustomMenuWidget;

class CQtMenuBarHost : public MMenuBarHost {
 public:
  CQtMenuBarHost();
  ~CQtMenuBarHost() override;
  void MenuBarChanged() override;
  CommandNumber PopUpMenu(TMenu* menu, Point globalWhere) override;
  void SetMainWindowContent(const CMainWindowContent& content) override;
  // The program's name or icon changed (SetQtProgramIdentity): the main window shows them.
  void ProgramIdentityChanged();
  // The main window (shown once the bar has menus, except under the headless test platform).
  QWidget* GetMainWindow() const;
  // Alt+letter or F10 typed in another window of the program: the menu of the bar whose title has
  // that mnemonic (letter 0: the first menu) opens, the main window coming forward with it; the
  // window the key was typed in keeps the keyboard, the menus act on it, and it comes back in
  // front once the menu closes. Answers whether a menu has the letter.
  bool OpenMenuFromKeyboard(char16_t letter);

  // For tests: the menu bar, and choosing an item as the user does (the menu is opened, so that
  // it is set up, then the item is triggered when it is enabled). Answers whether it was.
  QMenuBar* GetMenuBar() const;
  bool ChooseItem(const std::string& menuTitleUTF8, const std::string& itemTextUTF8);
  // For tests of menus the program draws (the menu in the bar, or a submenu of one there): what
  // the menu shows now (0xRRGGBB pixels), and the mouse moved to a point of it (pixels from its
  // top-left) or released there. Moving answers the item highlighted after it; releasing the
  // item chosen (0 when none); -1 when the menu is not shown by the bar.
  bool CustomMenuImage(int16_t menuID, std::vector<uint32_t>& pixels, int& width, int& height);
  int16_t MouseInCustomMenu(int16_t menuID, Point where, bool release);

 private:
  struct Impl;
  std::unique_ptr<Impl> fImpl;
};

// The host installed by InitQtPlatform (null before).
CQtMenuBarHost* GetQtMenuBarHost();
