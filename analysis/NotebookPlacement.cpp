/*
 * Holds the one services pointer through which analysis code reaches the notebooks, and builds the
 * records that say where a view goes.
 */
#include "analysis/NotebookPlacement.h"

#include "platform/core/Exceptions.h"

namespace {
MNotebookServices* gNotebookServices = nullptr;
}

MNotebookServices::~MNotebookServices() = default;

void InitViewPlacement(ViewPlacement& placement) { placement = ViewPlacement{}; }

void PlaceInContainer(ViewPlacement& placement, TView* container) {
  // Cleared first so that no view, identifier, placeholder or frame of an earlier placement
  // survives in the new target.
  InitViewPlacement(placement);
  placement.kind = ViewPlacement::kNewChild;
  placement.container = container;
  placement.holder = container;
}

TView* GetViewPlacementContainer(const ViewPlacement& placement) { return placement.container; }

void SetNotebookServices(MNotebookServices* services) { gNotebookServices = services; }

MNotebookServices* GetNotebookServices() { return gNotebookServices; }

MNotebookServices& RequireNotebookServices() {
  Require(gNotebookServices != nullptr);
  return *gNotebookServices;
}
