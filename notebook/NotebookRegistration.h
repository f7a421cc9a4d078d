// The notebook module joins the program: its classes by name, the engine of its texts, the maker
// of notebook documents, the comment panes of Info windows and the analysis framework's notebook
// services. (The drawing tools and the notebook searcher are program-wide managers that the
// application's services make: notebook/DrawingTools.h, notebook/NotebookSearcher.h.)
#pragma once

// Registers "TProseView", the ruler classes, "TSidebarView", "TSidebarScroller", the page layout
// dialogs, "TParentView", "TDragDropScroller" and "TNotebookView" (the first registration of a
// name wins), the dialogs and views of the notebook's commands, the tools palette's window and
// the alias figure's classes, and sets the styled-text engine up.
void RegisterNotebookClasses();
// The program-wide services (once the application object exists), and their removal at quit.
void InstallNotebookServicesOfProgram();
void RemoveNotebookServicesOfProgram();
