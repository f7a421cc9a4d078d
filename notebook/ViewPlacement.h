// Where analysis results go in notebooks: the view-placement record (analysis/NotebookPlacement.h)
// carries the place of a results view from the moment the old view is noted, or a notebook is
// chosen, to the moment the new view is inserted, whether that place is inside the notebook's
// text (a child figure), in a window of its own with a placeholder left in the notebook, or in a
// window of its own as an appendix. A new results view goes to a free place: below the visible
// top of the first text column that has room, clear of every other figure by 8 points above and
// below; when no column has room it goes below the lowest figure and the notebook grows by pages.
//
// CNotebookServices gives the analysis framework these operations and the open notebooks.
#pragma once

#include <vector>

#include "analysis/NotebookPlacement.h"

class TNotebookView;
class TParentView;
class TChildView;
class TView;

// Change told to the notebook's document when a results view was placed.
constexpr ChangeID_AC kResultsViewPlacedChange = 10017;
constexpr int32_t kLocationNotebook = 5;

void CaptureViewPlacement(ViewPlacement& placement, TView* view);
// The view's document must be a notebook document with its notebook view (logic error otherwise).
void RecordViewPlacement(ViewPlacement& placement, TView* view);
// Only location kind 5 (a notebook) changes the record.
void TargetViewPlacement(ViewPlacement& placement, TNotebookView* notebook, int32_t locationKind);
void DetachPlacedView(ViewPlacement& placement);
void RestorePlacedView(ViewPlacement& placement, TView* view);
// Moves bounds (unscaled) to a free place of the notebook; margins: outer bounds less bounds. A
// figure taller than a column goes to the top of the first column with room at its top.
void FindFreeFigurePlace(TNotebookView* notebook, VRect& bounds, const VRect& margins);
// The text column (unscaled) that holds the point; false when none does.
bool FindColumnAt(TParentView* notebook, const VPoint& point, VRect& column);
// The figure grew where it stands from the outer bounds before: each figure that lay below those
// bounds and that the figure now meets moves down below it, and each figure a moved one then meets
// moves below that one, as the free place of a new figure is found; a figure that no longer fits
// in its column goes to the top of the next one. Figures that met each other before stay as they
// were to each other, and figures drawn over the grown one (a frame around a motif, a note over a
// peak) stay where the user put them: they are part of what it shows.
void MakeRoomBelowFigure(TParentView* notebook, TChildView* grown, const VRect& before);

class CNotebookServices : public MNotebookServices {
 public:
  void CaptureViewPlacement(ViewPlacement& placement, TView* view) override;
  void RestorePlacedView(const ViewPlacement& placement, TView* view) override;
  void DetachPlacedView(ViewPlacement& placement) override;
  std::vector<TView*> CollectNotebookViews() override;
  TView* NewNotebookView() override;
};

// The program's notebook services, installed as the analysis framework's.
void InstallNotebookServices();
void RemoveNotebookServices();
