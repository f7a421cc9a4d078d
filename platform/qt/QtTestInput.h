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
void DoubleClick(TWindow* window, VPoint where, uint16_t modifiers = 0);
// Press at from, move through `steps` points to to, release there.
void Drag(TWindow* window, VPoint from, VPoint to, int steps = 4, uint16_t modifiers = 0);
void Press(TWindow* window, VPoint where, uint16_t modifiers = 0);
void MoveTo(TWindow* window, VPoint where);
void Release(TWindow* window, VPoint where, uint16_t modifiers = 0);
// Types UTF-8 text, one key per character.
void Type(TWindow* window, const std::string& utf8);
// A named key: "Return", "Tab", "Escape", "Backspace", "Delete", "Left", "Right", "Up", "Down",
// "Home", "End", "PageUp", "PageDown", or a single character.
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

}  // namespace qttest
