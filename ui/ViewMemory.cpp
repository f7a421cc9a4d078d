/*
 * Estimates memory by adding fixed sizes for what is attached to a view, then summing over the
 * tree of subviews. The views are only read, and a null view counts 0.
 */
#include "ui/ViewMemory.h"

#include "platform/framework/Environments.h"
#include "platform/framework/View.h"

bool IsDrawingEnvironment(const TAdorner* adorner) {
  // The casts test the dynamic type, so classes derived from these match too; a null adorner gives
  // false.
  return dynamic_cast<const TThemeDialogEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeAlertEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeModelessDialogEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeUtilityWindowEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeMovableModalEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeStaticAreaEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeListViewEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeDocumentEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeActiveAreaEnvironment*>(adorner) != nullptr ||
         dynamic_cast<const TThemeWhiteEnvironment*>(adorner) != nullptr;
}

// Two adorners, one of them a theme environment, and one behaviour give 28 + 2 x 8 + 32 + 72 =
// 148.
int32_t EstimateViewSize(const TView* view) {
  if (view == nullptr) return 0;
  int32_t size = 0;
  bool environment = false;
  if (view->HasAdorners()) {
    // The framework's adorners are shared between views: none is owned by the view.
    size += kAdornerListSize + view->CountAdorners() * kAdornerEntrySize;
    // Adorners are numbered from 1. The flag only records that an environment was found, so
    // several still add 72 once.
    for (int32_t i = 1; i <= view->CountAdorners(); ++i) environment = environment || IsDrawingEnvironment(view->GetAdornerAt(i));
  }
  size += int32_t(view->GetBehaviors().size()) * kBehaviorSize;
  if (environment) size += kDrawingEnvironmentSize;
  return size;
}

int32_t EstimateViewTreeSize(const TView* view) {
  if (view == nullptr) return 0;
  int32_t size = EstimateViewSize(view);
  // Recurses depth first; a view without subviews ends the descent with its own estimate.
  for (const TView* sub : view->GetSubViews()) size += EstimateViewTreeSize(sub);
  return size;
}
