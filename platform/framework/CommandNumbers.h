// The framework's command numbers: what the menus, the documents and the application agree on.
// The program's own commands take other numbers (the menus resources name them all).
//
// A menu item without a command number answers the number MenuItemCommand(menu, item), which is
// negative, so that a handler can still tell which item of which menu was chosen (the Windows
// menu's window items, for example).
#pragma once

#include "platform/core/Types.h"

enum : CommandNumber {
  cNoCommand = 0,
  cAboutApp = 1,
  cNew = 10,
  cOpen = 20,
  cSave = 30,
  cClose = 31,
  cSaveAs = 32,
  cSaveCopy = 33,
  cRevert = 34,
  cQuit = 36,
  cUndo = 101,
  cRedo = 102,
  cCut = 103,
  cCopy = 104,
  cPaste = 105,
  cClear = 106,
  cSelectAll = 110,
  cMouseCommand = 121,   // trackers of mouse presses
  cTyping = 122,         // typing in a text view
  cPageSetup = 176,
  cPrint = 177,
  cPrintOne = 178,
  cPrintToPDF = 179,     // print into a PDF file chosen with the save dialog
  cShowBreaks = 201,
  cDragRemove = 350,     // the source side of a drag that moves the data elsewhere (or to the trash)
  cDrop = 351,           // data dropped on a view
  cDragMove = 352,       // a drag that ends in the window where it started and moves the data
  cResize = 353,         // a figure resized by one of its handles
  cDraw = 354,           // a new figure drawn with a drawing tool
  cColumnWidth = 355,    // a table column's width dragged to a new one
};

// Change codes the framework sends to dependents.
enum : int32_t {
  cClosingView = 28,       // a view is being destroyed
  cPrintInfoChanged = 42,  // a document's print settings changed
};

// Numbered events the framework dispatches along the handler chain.
enum : EventNumber {
  cGainedTargetEvent = 24,  // a view became its window's target
};

constexpr CommandNumber MenuItemCommand(int16_t menuID, int16_t item) {
  return -((CommandNumber(menuID) << 8) | CommandNumber(item & 0xFF));
}
// Whether command is a menu item's own number; when it is, the menu and the item.
inline bool IsMenuItemCommand(CommandNumber command, int16_t& menuID, int16_t& item) {
  if (command >= 0) return false;
  CommandNumber c = -command;
  menuID = int16_t(c >> 8);
  item = int16_t(c & 0xFF);
  return item > 0;
}
