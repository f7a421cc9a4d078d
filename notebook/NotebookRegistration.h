// The notebook module joins the program: its classes by name, the engine of its texts, the maker
// of notebook documents, the comment panes of Info windows, the analysis framework's notebook
// services and the drawing tools.
#pragma once

// Registers "TProseView", the ruler classes, "TSidebarView", "TSidebarScroller", the page layout
// dialogs, "TParentView", "TDragDropScroller" and "TNotebookView" (the first registration of a
// name wins) and sets the styled-text engine up.
void RegisterNotebookClasses();
// The program-wide services (once the application object exists), and their removal at quit.
void InstallNotebookServicesOfProgram();
void RemoveNotebookServicesOfProgram();
