/*
 * Answers the classic mouse, keyboard and cursor questions from what the dispatcher remembers, and
 * reads patterns, cursors and icons out of resources. Without a dispatcher the queries give
 * neutral answers: point (0, 0), button up, no modifiers. The resource readers check the handle's
 * size before they copy fixed-size records, and decode 16-bit numbers from big-endian bytes.
 */
#include "platform/framework/Toolbox.h"

#include <algorithm>

#include <cstring>
#include <set>

#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Ports.h"
#include "platform/resources/Resources.h"

void GetMouse(Point* mouseLoc) {
  *mouseLoc = Point{};
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr || d->GetLastMouseWindow() == nullptr) return;
  TWindow* w = d->GetLastMouseWindow();
  VPoint p = d->GetLastMouseWindowPoint();
  CGrafPtr port = GetQDGlobalsThePort();
  // The stored point belongs to the window the mouse was last in. With that window at 100 on
  // screen and the current port's offset at 40, a point at 10 becomes 70.
  if (port != w->GetPort()) {
    // Through screen coordinates into another port.
    p.h += w->GetScreenLocation().h - port->screenOffset.h;
    p.v += w->GetScreenLocation().v - port->screenOffset.v;
  }
  *mouseLoc = Point{ClampToShort(int64_t(p.v) + port->pixMap.bounds.top), ClampToShort(int64_t(p.h) + port->pixMap.bounds.left)};
}

bool Button() {
  TDispatcher* d = TDispatcher::Get();
  return d && d->IsButtonDown();
}

bool StillDown() { return Button(); }
bool WaitMouseUp() { return Button(); }

uint32_t GetCurrentKeyModifiers() {
  TDispatcher* d = TDispatcher::Get();
  // The button and activation bits are masked out because they share the word with the modifier
  // keys.
  return d ? uint32_t(d->GetCurrentModifiers() & ~(btnState | activeFlag)) : 0;
}

void GetKeys(uint8_t keys[16]) {
  std::fill(keys, keys + 16, uint8_t(0));
  uint32_t m = GetCurrentKeyModifiers();
  // Code 55 sets bit 7 of byte 6, and code 56 sets bit 0 of byte 7.
  auto set = [&](int code) { keys[code / 8] |= uint8_t(1u << (code % 8)); };
  if (m & cmdKey) set(55);
  if (m & shiftKey) set(56);
  if (m & alphaLock) set(57);
  if (m & optionKey) set(58);
  if (m & controlKey) set(59);
}

namespace {
uint32_t gBeeps = 0;
}  // namespace

void SysBeep(int16_t) {
  ++gBeeps;
  if (MWindowSystem* ws = GetWindowSystem()) ws->Beep();
}

uint32_t SysBeepCount() { return gBeeps; }

void ObscureCursor() {
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr) return;
  if (TWindow* w = d->GetActiveWindow())
    if (w->GetHost()) w->GetHost()->SetCursor(kHiddenCursor);
  d->InvalidateCursor();
}

void InitCursor() {
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr) return;
  if (TWindow* w = d->GetActiveWindow())
    if (w->GetHost()) w->GetHost()->SetCursor(kArrowCursor);
  d->InvalidateCursor();
}

bool GetPattern(ResID id, Pattern* pat) {
  Handle h = GetResource('PAT ', id);
  if (h == nullptr || GetHandleSize(h) < 8) return false;
  std::memcpy(pat->pat, *h, 8);
  return true;
}

void GetIndPattern(Pattern* pat, ResID listID, int16_t index) {
  Handle h = GetResource('PAT#', listID);
  if (h == nullptr || GetHandleSize(h) < 2 || index < 1) return;
  const auto* b = reinterpret_cast<const uint8_t*>(*h);
  // The count is read as signed, so one of 0x8000 or more turns negative and every index is
  // refused.
  int32_t count = int16_t(uint16_t(b[0] << 8 | b[1]));
  // A count larger than the data is caught too: index 3 needs 2 + 24 = 26 bytes and is copied from
  // offset 18.
  if (index > count || GetHandleSize(h) < size_t(2 + 8 * index)) return;
  std::memcpy(pat->pat, b + 2 + 8 * (index - 1), 8);
}

bool GetCursorImage(ResID id, CursorImage* image) {
  Handle h = GetResource('CURS', id);
  // The 68 bytes are 32 of data, 32 of mask and two 16-bit hot spot coordinates, v before h.
  if (h == nullptr || GetHandleSize(h) < 68) return false;
  const auto* b = reinterpret_cast<const uint8_t*>(*h);
  std::memcpy(image->data, b, 32);
  std::memcpy(image->mask, b + 32, 32);
  image->hotSpot = Point{int16_t(uint16_t(b[64] << 8 | b[65])), int16_t(uint16_t(b[66] << 8 | b[67]))};
  return true;
}

PicHandle GetPicture(ResID id) { return GetResource('PICT', id); }

CIconHandle GetCIcon(ResID id) {
  Handle h = GetResource('cicn', id);
  return h ? NewCIconFromBytes(*h, GetHandleSize(h)) : nullptr;
}

Handle GetIcon(ResID id) { return GetResource('ICON', id); }

bool LoadCursorResource(ResID id) {
  CursorImage image;
  if (!GetCursorImage(id, &image)) return false;
  // Without a window system nothing is registered, yet the answer is still true because the
  // resource was found.
  if (MWindowSystem* ws = GetWindowSystem()) ws->RegisterCursorImage(id, image);
  return true;
}
