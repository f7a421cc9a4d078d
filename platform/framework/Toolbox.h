// Mouse, keyboard and cursor queries of the classic toolbox, and the drawing resources
// (patterns, cursors, pictures). Under a window system the mouse button cannot be polled: the
// answers come from the last events the dispatcher handled.
#pragma once

#include "platform/core/Types.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/Icons.h"
#include "platform/gfx/QDTypes.h"

// The last mouse position, in the current port's local coordinates.
void GetMouse(Point* mouseLoc);
// Whether the button is down (as the last mouse event left it).
bool Button();
bool StillDown();
// Answers whether the button is still down; it does not wait (the button cannot be polled).
bool WaitMouseUp();
// The modifier bits of the last event (cmdKey, shiftKey, optionKey, controlKey, alphaLock).
uint32_t GetCurrentKeyModifiers();
// The keyboard map as the classic toolbox gave it: 16 bytes in key-code order, key code k being
// bit k mod 8 of byte k div 8. Only the modifier keys of the last event are known: Command
// (Ctrl) 55, Shift 56, Caps Lock 57, Option (Alt) 58, Control (Meta) 59.
void GetKeys(uint8_t keys[16]);
void SysBeep(int16_t duration);
// The beeps so far (tests see what a user would have heard).
uint32_t SysBeepCount();
// Hides the cursor until the mouse next moves (while typing).
void ObscureCursor();
// Shows the arrow in the active window.
void InitCursor();

// 'PAT ' resource: the pattern; false (pattern unchanged) when there is none.
bool GetPattern(ResID id, Pattern* pat);
// Pattern `index` (from 1) of the 'PAT#' list `listID` (int16 count, then 8-byte patterns);
// the pattern is left as it was when the list or the index is missing.
void GetIndPattern(Pattern* pat, ResID listID, int16_t index);
// 'CURS' resource (16 x 16 data, 16 x 16 mask, hot spot v, h: 68 bytes); false when missing or
// short.
bool GetCursorImage(ResID id, CursorImage* image);
// 'cicn' resource as a colour icon (owned by the caller: DisposeCIcon); null when missing or
// damaged.
CIconHandle GetCIcon(ResID id);
// 'ICON' resource (128 bytes), owned by the resource manager; null when missing.
Handle GetIcon(ResID id);
// 'PICT' resource: the picture's handle, owned by the resource manager; null when missing.
PicHandle GetPicture(ResID id);
// Makes a 'CURS' resource's image known to the window system under its id (views answer cursor
// ids from GetCursorId); ids 1-4 without a resource are the standard cursors. Answers whether a
// resource was found.
bool LoadCursorResource(ResID id);
