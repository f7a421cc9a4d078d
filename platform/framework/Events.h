// Events as the framework hands them to windows, views and handlers.
//
// The window system (the Qt layer) turns what it receives into TToolboxEvent records: mouse
// presses, releases and moves, keys, wheel turns, activation, resizing and close requests. The
// classic modifier bits are kept: the Command key is Ctrl, Option is Alt, Control is the Meta
// (Super) key. Characters are Mac OS Roman; the typed text is also kept as UTF-8.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Object.h"
#include "platform/core/Types.h"

class TWindow;

enum EventKind : int16_t {
  nullEvent = 0,
  mouseDown = 1,
  mouseUp = 2,
  keyDown = 3,
  keyUp = 4,
  autoKey = 5,
  updateEvt = 6,
  activateEvt = 8,
  osEvt = 15,
  kHighLevelEvent = 23,
  // Events the classic record had no kind for.
  kMouseMovedEvent = 100,
  kMouseWheelEvent = 101,
  kWindowResizedEvent = 102,
  kWindowCloseEvent = 103,
};

// Modifier bits.
enum : uint16_t {
  activeFlag = 0x0001,  // activateEvt: activating
  btnState = 0x0080,    // set while the button is UP (as the classic record had it)
  cmdKey = 0x0100,      // Ctrl
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,   // Alt
  controlKey = 0x1000,  // Meta
};

// Character codes of the special keys.
enum : uint8_t {
  kHomeCharCode = 1,
  kEnterCharCode = 3,
  kEndCharCode = 4,
  kHelpCharCode = 5,
  kBackspaceCharCode = 8,
  kTabCharCode = 9,
  kLineFeedCharCode = 10,
  kPageUpCharCode = 11,
  kPageDownCharCode = 12,
  kReturnCharCode = 13,
  kFunctionKeyCharCode = 16,
  kEscapeCharCode = 27,
  kLeftArrowCharCode = 28,
  kRightArrowCharCode = 29,
  kUpArrowCharCode = 30,
  kDownArrowCharCode = 31,
  kSpaceCharCode = 32,
  kDeleteCharCode = 127,  // forward delete
};

// Virtual key codes (the classic keyboard's numbering) of the keys programs look at.
enum : uint16_t {
  kVKReturn = 0x24,
  kVKTab = 0x30,
  kVKSpace = 0x31,
  kVKDelete = 0x33,
  kVKEscape = 0x35,
  kVKEnter = 0x4C,
  kVKF1 = 0x7A,
  kVKF2 = 0x78,
  kVKF3 = 0x63,
  kVKF4 = 0x76,
  kVKF5 = 0x60,
  kVKF6 = 0x61,
  kVKF7 = 0x62,
  kVKF8 = 0x64,
  kVKF9 = 0x65,
  kVKF10 = 0x6D,
  kVKF11 = 0x67,
  kVKF12 = 0x6F,
  kVKHelp = 0x72,
  kVKHome = 0x73,
  kVKPageUp = 0x74,
  kVKForwardDelete = 0x75,
  kVKEnd = 0x77,
  kVKPageDown = 0x79,
  kVKLeftArrow = 0x7B,
  kVKRightArrow = 0x7C,
  kVKDownArrow = 0x7D,
  kVKUpArrow = 0x7E,
};

// The base of everything passed as the event of a numbered event (HandleEvent).
class TEvent : public TObject {
 public:
  ~TEvent() override;
};

class TToolboxEvent : public TEvent {
 public:
  EventKind fWhat = nullEvent;
  uint32_t fWhen = 0;       // ticks
  VPoint fWhere;            // window coordinates of fWindow (mouse events)
  Point fGlobal;            // screen coordinates
  uint16_t fModifiers = btnState;
  uint8_t fCharacter = 0;   // Mac OS Roman character, or a special key's code; 0 when none
  uint16_t fKeyCode = 0;    // virtual key code
  std::string fText;        // the text typed, UTF-8
  int16_t fClickCount = 1;  // 2 for a double click, ...
  VPoint fWheelDelta;       // pixels the content should move: positive v scrolls down
  TWindow* fWindow = nullptr;
  bool fIsRepeat = false;   // an auto-repeated key

  bool IsCommandKeyPressed() const { return (fModifiers & cmdKey) != 0; }
  bool IsShiftKeyPressed() const { return (fModifiers & shiftKey) != 0; }
  bool IsOptionKeyPressed() const { return (fModifiers & optionKey) != 0; }
  bool IsControlKeyPressed() const { return (fModifiers & controlKey) != 0; }
  bool IsButtonDown() const { return (fModifiers & btnState) == 0; }
};
