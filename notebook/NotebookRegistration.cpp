/*
 * Gathers the registrations of the notebook module into one call, and pairs the installing of its
 * program-wide services with their removal.
 */
#include "notebook/NotebookRegistration.h"

#include "app/InfoView.h"
#include "notebook/AlignDialog.h"
#include "notebook/AliasView.h"
#include "notebook/DrawingTools.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookLists.h"
#include "notebook/NotebookSearcher.h"
#include "notebook/NotebookView.h"
#include "notebook/PageLayoutViews.h"
#include "notebook/ParentView.h"
#include "notebook/ProseAdapters.h"
#include "notebook/ProseView.h"
#include "notebook/Ruler.h"
#include "notebook/Sidebar.h"
#include "notebook/ViewPlacement.h"

void RegisterNotebookClasses() {
  RegisterProseViewClasses();
  RegisterRulerClasses();
  RegisterSidebarClasses();
  RegisterPageLayoutClasses();
  RegisterParentViewClasses();
  RegisterNotebookViewClasses();
  RegisterNotebookListClasses();
  RegisterDrawingToolClasses();
  RegisterAlignDialogClasses();
  RegisterNotebookSearcherClasses();
  RegisterAliasViewClasses();
  RegisterNotebookDocumentMaker();
}

void InstallNotebookServicesOfProgram() {
  SetCommentPaneMaker(&MakeProseCommentPane);
  InstallNotebookServices();
}

// Undoes InstallNotebookServicesOfProgram in reverse order: the services go first, then an empty
// value replaces the comment pane maker. A step added to one function needs its counterpart in the
// other.
void RemoveNotebookServicesOfProgram() {
  RemoveNotebookServices();
  SetCommentPaneMaker({});
}
