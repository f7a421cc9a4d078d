// The format manager and the style-sheet manager as the rest of the program reaches them: made and
// deleted with the application's services, reached by views through the format-menu hook
// (DocumentView.h), and given the application's commands, its menu enabling, its coming back to
// the front, its end and the moves of the data folder.
#pragma once

#include "platform/core/Types.h"

// Makes both managers (format first) and installs the views' hook; DeleteFormatMenus removes the
// hook and deletes the style-sheet manager, then the format manager.
void MakeFormatMenus();
void DeleteFormatMenus();

// A style-sheet command, else a format command, done by its manager; false for others.
bool DoFormatApplicationCommand(CommandNumber command);
void EnableFormatApplicationCommands();
// The program came to the front: the style-sheet names are read again.
void FormatMenusResume();
// At quit: the changed lists are written.
void FormatMenusTerminate();
// Before and after the data folder moves.
void FormatMenusDataFolderWillMove();
void FormatMenusDataFolderMoved();
