#include "notebook/NotebookRegistration.h"

#include "app/InfoView.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookLists.h"
#include "notebook/NotebookView.h"
#include "notebook/PageLayoutViews.h"
#include "notebook/ParentView.h"
#include "notebook/ProseAdapters.h"
#include "notebook/ProseView.h"
#include "notebook/Ruler.h"
#include "notebook/Sidebar.h"
#include "notebook/ViewPlacement.h"

namespace {
// Made when the services are installed and deleted when they are removed; a run that never removes
// them leaves the tools to the end of the process (their figures need the view classes and the
// text engine, which may be gone by the time static objects are destroyed).
CDrawingTools* gTools = nullptr;
}

void RegisterNotebookClasses() {
  RegisterProseViewClasses();
  RegisterRulerClasses();
  RegisterSidebarClasses();
  RegisterPageLayoutClasses();
  RegisterParentViewClasses();
  RegisterNotebookViewClasses();
  RegisterNotebookDocumentMaker();
}

void InstallNotebookServicesOfProgram() {
  SetCommentPaneMaker(&MakeProseCommentPane);
  InstallNotebookServices();
  if (gTools == nullptr) {
    gTools = new CDrawingTools;
    SetDrawingTools(gTools);
  }
}

void RemoveNotebookServicesOfProgram() {
  SetDrawingTools(nullptr);
  delete gTools;
  gTools = nullptr;
  RemoveNotebookServices();
  SetCommentPaneMaker({});
}
