#include "notebook/NotebookRegistration.h"

#include <memory>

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
std::unique_ptr<CDrawingTools> gTools;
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
  if (!gTools) {
    gTools = std::make_unique<CDrawingTools>();
    SetDrawingTools(gTools.get());
  }
}

void RemoveNotebookServicesOfProgram() {
  SetDrawingTools(nullptr);
  gTools.reset();
  RemoveNotebookServices();
  SetCommentPaneMaker({});
}
