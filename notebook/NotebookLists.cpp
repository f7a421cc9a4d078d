#include "notebook/NotebookLists.h"

#include "notebook/Sidebar.h"
#include "platform/core/Exceptions.h"
#include "ui/ChildView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace {

MDrawingTools* gDrawingTools = nullptr;

// The figure kinds of tools 1 to 6.
constexpr int32_t kToolKinds[kToolCount] = {0, kSidebarViewKind, kTableViewKind, kLineViewKind, kRectViewKind,
                                            kRoundRectViewKind, kOvalViewKind};

}  // namespace

int32_t TBookmarkList::AddBookmark(const Str255& name, TChildView* figure) {
  return AddItem(BookmarkRecord{name, figure});
}

void TBookmarkList::RemoveBookmark(TChildView* figure) {
  for (int32_t n = GetCount(); n >= 1; --n)
    if (GetItem(n).figure == figure) DeleteItem(n);
}

TAppendixList::~TAppendixList() = default;

int32_t TAppendixList::AddAppendix(const Str255& name, TChildView* figure) {
  return AddItem(AppendixRecord{name, figure});
}

void TAppendixList::DeleteItem(int32_t n) {
  TChildView* figure = GetItem(n).figure;
  TemplateMenuItemList<AppendixRecord>::DeleteItem(n);
  if (figure == nullptr) return;
  if (figure->GetSuperView() != nullptr) figure->GetSuperView()->RemoveSubView(figure);
  delete figure;
}

bool TAppendixList::RemoveAppendix(TChildView* figure) {
  const int32_t n = FindFigure(figure);
  if (n == 0) return false;
  TemplateMenuItemList<AppendixRecord>::DeleteItem(n);
  return true;
}

int32_t TAppendixList::FindFigure(const TChildView* figure) const {
  for (int32_t n = 1; n <= GetCount(); ++n)
    if (GetItem(n).figure == figure) return n;
  return 0;
}

// ---- tools ------------------------------------------------------------------------------------

MDrawingTools::~MDrawingTools() = default;
MDrawingTools* GetDrawingTools() { return gDrawingTools; }
void SetDrawingTools(MDrawingTools* tools) { gDrawingTools = tools; }

CDrawingTools::CDrawingTools() = default;

void CDrawingTools::MakePrototypes() {
  if (!fPrototypes.empty()) return;
  fPrototypes.resize(kToolCount);
  for (int32_t tool = 1; tool < kToolCount; ++tool) {
    try {
      TChildView* prototype = MakeToolPrototype(kToolKinds[tool]);
      if (prototype != nullptr && prototype->GetInfo() != nullptr) prototype->GetInfo()->SetName(prototype->GetDescription());
      fPrototypes[size_t(tool)].reset(prototype);
    } catch (const std::exception&) {
      // A figure kind this program does not have (the table) is no tool.
    }
  }
}

CDrawingTools::~CDrawingTools() = default;

TChildView* CDrawingTools::GetCurrentPrototype() {
  if (fCurrent <= kSelectionTool || fCurrent >= kToolCount) return nullptr;
  MakePrototypes();
  return fPrototypes[size_t(fCurrent)].get();
}

void CDrawingTools::SelectTool(int32_t tool) {
  if (tool < 0 || tool >= kToolCount) return;
  fCurrent = tool;
}

void CDrawingTools::ChooseTool(int32_t tool) {
  fChosen = tool;
  SelectTool(tool);
}

void CDrawingTools::RevertTool(bool force) {
  const int32_t target = force || fSticky ? fChosen : kSelectionTool;
  if (target != fCurrent) SelectTool(target);
}
