// Input for tests, delivered the way the window system delivers it (through QTest on the
// window's widget), so that it passes through the same translation as real input. For test
// programs only (library ql_platform_qt_testinput). Points are window coordinates.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class TWindow;

namespace qttest {

// Modifiers are the framework's bits (cmdKey = Ctrl, optionKey = Alt, shiftKey, controlKey).
void Click(TWindow* window, VPoint where, uint16_t modifiers = 0);
// A click handed to the window system's queue for the window's native window, not to its widget:
// it meets what the window system does with input first, so that a window a modal window blocks
// never gets it.
void ClickThroughWindowSystem(TWindow* window, VPoint where, uint16_t modifiers = 0);
// Asks the window system to activate the window and returns at once: the activation is reported
// to the window later, from the event loop, as a window system may report it late.
void ActivateThroughWindowSystem(TWindow* window);
void DoubleClick(TWindow* window, VPoint where, uint16_t modifiers = 0);
// The second press of a double click, as the window system reports it; the release is the
// test's, for a press that follows the mouse until it comes.
void PressAgain(TWindow* window, VPoint where, uint16_t modifiers = 0);
// Press at from, move through `steps` points to to, release there.
void Drag(TWindow* window, VPoint from, VPoint to, int steps = 4, uint16_t modifiers = 0);
void Press(TWindow* window, VPoint where, uint16_t modifiers = 0);
void MoveTo(TWindow* window, VPoint where);
void Release(TWindow* window, VPoint where, uint16_t modifiers = 0);
// Types UTF-8 text, one key per character.
void Type(TWindow* window, const std::string& utf8);
// A named key: "Return", "Tab", "Escape", "Backspace", "Delete", "Left", "Right", "Up", "Down",
// "Home", "End", "PageUp", "PageDown", "Enter", "Space", "Insert", "Help", "F1", "F4", "F5", "F10",
// "F12", or a single character.
void Key(TWindow* window, const std::string& key, uint16_t modifiers = 0);
// Turns the wheel by notches (positive scrolls down).
void Wheel(TWindow* window, VPoint where, int notches);
// Runs the action from the event loop after the given milliseconds (input for a modal loop that
// the test is about to enter).
void Later(std::function<void()> action, int milliseconds = 0);
// Lets Qt deliver what is waiting (updates, timers).
void Settle();
// What the window's widget shows, rendered by Qt, as 0xRRGGBB pixels row by row.
std::vector<uint32_t> GrabWindow(TWindow* window, int& width, int& height);
// Saves what the window shows as a PNG file, for looking at.
bool SaveWindowImage(TWindow* window, const std::string& path);
// Reads an image file (golden images of tests) as 0xRRGGBB pixels row by row; false when it
// cannot be read.
bool ReadImageFile(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);
// Writes 0xRRGGBB pixels as a PNG file.
bool WritePNGFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);

// The system clipboard as another program sees it: its plain text (UTF-8) and image, and putting
// text or a one-colour image there as another program would.
std::string SystemClipboardText();
bool SystemClipboardImageSize(int& width, int& height);
void SetSystemClipboardText(const std::string& utf8);
void SetSystemClipboardImage(int width, int height, uint32_t rgb);

// Another program drags text (UTF-8) and files onto the window at a point and drops them there;
// answers whether the window took the drop.
bool DropFromOtherProgram(TWindow* window, VPoint where, const std::string& utf8Text,
                          const std::vector<std::string>& files = {});

// The program's main window (the one holding the menu bar; the headless platform does not show
// it by itself): showing it as the active window, whether it shows, its title, keys typed in it,
// the close request the window manager sends (its close button, Alt+F4), what its panel shows
// (label texts, then button titles) and pushing a panel button by its title.
void ShowMainWindow();
void HideMainWindow();
bool IsMainWindowShown();
bool MainWindowHasIcon();
std::string MainWindowTitle();
void MainWindowKey(const std::string& key, uint16_t modifiers = 0);
void CloseMainWindow();
std::vector<std::string> MainWindowPanelTexts();
bool PushMainWindowButton(const std::string& title);
// The menu open now: its title (mnemonic marks taken out; empty when none is open), and a key
// typed in it.
std::string OpenMenuTitle();
// The text of the open menu's highlighted item ("" for none), and of its first enabled item.
std::string OpenMenuHighlightedItem();
std::string OpenMenuFirstEnabledItem();
void OpenMenuKey(const std::string& key, uint16_t modifiers = 0);
// The texts of a menu's items as the bar shows them ('&' before the mnemonic letter, "&&" for
// '&'); the bar's menu titles when menuTitle is empty.
std::vector<std::string> MenuTextsWithMnemonics(const std::string& menuTitle);

// Whether the user can resize the window (its smallest and largest sizes differ).
bool IsResizable(TWindow* window);
// Whether the window system has the window as the active one (the one that takes the keys).
bool IsActiveOnScreen(TWindow* window);
// Beeps the window system has sounded since the program started.
int CountBeeps();
// The native windows the program holds, shown or hidden, once the deletions waiting are done.
int CountNativeWindows();

// The window the window system keeps the window in front of: its native window's transient
// parent, when the two stand in the same layer (a window kept above the others covers the
// windows of the layers below it, its transient ones too); null for none.
TWindow* WindowKeptInFrontOf(TWindow* window);
// Whether the window system keeps the window above the other windows (as it keeps palettes and
// modal dialogs).
bool KeptAboveOtherWindows(TWindow* window);
// Of the window system's own dialog showing now (a file or print dialog): the program's window
// it stays in front of, or null when it stands alone; false when no such dialog shows.
bool SystemDialogShows(TWindow*& keptInFrontOf);
// Closes the window system's dialog showing now as its Cancel button would.
void CancelSystemDialog();
// Names the file (a path) in the window system's file dialog showing now and clicks its Save or
// Open button; false when no file dialog shows (or one without such a button).
bool ChooseInSystemFileDialog(const std::string& path);
// The text of the window system's question showing now (a message box, such as a file dialog's
// question whether to replace a file), UTF-8; empty when none shows.
std::string SystemQuestionText();

}  // namespace qttest
