// Where analysis results are put in notebooks. The notebooks belong to a higher module: it fills
// MNotebookServices at start-up, and the analysis framework reaches the notebooks only through
// it. A ViewPlacement says where a results view goes: a new child of a notebook's figure container
// (with no frame yet), or the place of a view that is being recalculated.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"

class TView;

struct ViewPlacement {
  enum Kind : int32_t {
    kNone = 0,
    kNewChild = 1,                  // a child figure of the notebook view (an empty frame: a free place)
    kOwnWindowWithPlaceholder = 2,  // in a window of its own, a placeholder left in the notebook
    kAppendixWindow = 3,            // in a window of its own as an appendix
    kElsewhere = 4,                 // in none of these places
  };
  Kind kind = kNone;
  int32_t identifier = 0;          // the placed view's document-wide identifier; 0 for a target
  TView* view = nullptr;           // the placed view (not owned); null for a target
  TView* container = nullptr;      // the notebook view of the view's notebook (not owned)
  TView* holder = nullptr;         // kNewChild: the notebook view; 2 and 3: the view's superview
  TView* placeholder = nullptr;    // kOwnWindowWithPlaceholder: the placeholder in the notebook
  VRect frame;                     // kNewChild: the view's bounds (unscaled); empty otherwise
};

void InitViewPlacement(ViewPlacement& placement);
// A new child of the container (a notebook view) with an empty frame: the target of a new run.
void PlaceInContainer(ViewPlacement& placement, TView* container);
TView* GetViewPlacementContainer(const ViewPlacement& placement);

class MNotebookServices {
 public:
  virtual ~MNotebookServices();
  // Clears the record and notes where the view lives now, so that a replacement goes there.
  virtual void CaptureViewPlacement(ViewPlacement& placement, TView* view) = 0;
  // Inserts the view where the record says (the document hears change 10017).
  virtual void RestorePlacedView(const ViewPlacement& placement, TView* view) = 0;
  // Takes the recorded view out of its container and clears the record.
  virtual void DetachPlacedView(ViewPlacement& placement) = 0;
  // The notebook view ('note') of every open document that has one, in the application's order.
  virtual std::vector<TView*> CollectNotebookViews() = 0;
  // Makes a new notebook document (the new-notebook command, 11) and answers its notebook view.
  virtual TView* NewNotebookView() = 0;
};

void SetNotebookServices(MNotebookServices* services);  // not owned; null removes them
MNotebookServices* GetNotebookServices();
// The services; without them the operation that needs a notebook is the logic error.
MNotebookServices& RequireNotebookServices();
