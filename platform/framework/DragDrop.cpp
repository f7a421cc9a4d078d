/*
 * Runs drags that start in the program and drags that arrive from other programs, over the same
 * per-window lists of drop views. Both paths ask a window for the innermost accepting view under
 * the mouse, tell that view of entering, moving and leaving, and finally have it make a drop
 * command, which is posted rather than performed here. An inside drag keeps its current
 * destination in the tracker, an outside drag in one record shared by the three outside functions.
 * The answers cached per view hold for one drag, so they are reset before a new drag searches the
 * lists.
 */
#include "platform/framework/DragDrop.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/core/Exceptions.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Window.h"

namespace {

// Tested on each axis by itself and strictly: 3 down and 3 across is still a press, 4 in either
// direction alone is a move.
constexpr int32_t kDragThreshold = 3;

VPoint ScreenPointOf(TWindow* window, const VPoint& windowPoint) {
  VPoint loc = window->GetScreenLocation();
  return VPoint{windowPoint.v + loc.v, windowPoint.h + loc.h};
}

// Half-open on both axes: a window at h 100 that is 50 wide holds 100 to 149, so two windows side
// by side never both claim the shared edge.
bool WindowContains(TWindow* w, const VPoint& global) {
  VPoint loc = w->GetScreenLocation(), size = w->GetSize();
  return global.v >= loc.v && global.v < loc.v + size.v && global.h >= loc.h && global.h < loc.h + size.h;
}

// The drag from another program that is over a window now, and the view it is over.
struct OutsideDrag {
  TWindow* window = nullptr;
  TView* view = nullptr;
  TDragSession* session = nullptr;
};
// The pointers are borrowed, not owned. The session's address identifies the drag, so the caller
// passes the same session object for every step of one drag; another object counts as a new drag.
OutsideDrag gOutside;

}  // namespace

// ---- Items and sessions ----

void TDragItem::PromiseFlavor(OSType type) {
  if (std::find(fPromised.begin(), fPromised.end(), type) == fPromised.end()) fPromised.push_back(type);
}

bool TDragItem::HasFlavor(OSType type) const {
  return fData.count(type) != 0 || std::find(fPromised.begin(), fPromised.end(), type) != fPromised.end();
}

std::vector<OSType> TDragItem::GetFlavors() const {
  std::vector<OSType> out;
  for (auto& [type, data] : fData) out.push_back(type);
  // A promise that has been fulfilled is in both places, so it is left out here and each flavour
  // is listed once.
  for (OSType t : fPromised)
    if (fData.count(t) == 0) out.push_back(t);
  return out;
}

// Looks at the data in hand first, then asks the source for a promised flavour and keeps the
// answer, so a promise is fulfilled at most once per item. When the source declines, nothing is
// stored and a later call asks again. The caller's string changes only on success.
bool TDragItem::GetFlavorData(OSType type, std::string& data) {
  auto it = fData.find(type);
  if (it != fData.end()) {
    data = it->second;
    return true;
  }
  if (std::find(fPromised.begin(), fPromised.end(), type) == fPromised.end() || fSource == nullptr) return false;
  std::string supplied;
  if (!fSource->SendFlavorData(*this, type, supplied)) return false;
  fData[type] = supplied;
  data = supplied;
  return true;
}

TDragItem& TDragSession::GetItem(int32_t index) {
  Require(index >= 1 && index <= CountItems());
  return fItems[size_t(index - 1)];
}

bool TDragSession::HasFlavor(OSType type) const {
  return std::any_of(fItems.begin(), fItems.end(), [&](const TDragItem& i) { return i.HasFlavor(type); });
}

void TDragSession::AddItem(TDragItem item) {
  // Promised flavours are asked of this tracker later. In a session without a tracker it is null,
  // and GetFlavorData then answers false for a promise.
  item.fSource = fTracker;
  fItems.push_back(std::move(item));
}

bool HasDragManager() { return true; }

// One test serves as the first look and as the end condition of the nested loop, so the loop is
// not entered when the button is already up. If the button goes up first, the test ends the wait
// with the answer still false.
bool WaitMouseMoved(const VPoint& globalStart) {
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr) return false;
  bool moved = false;
  auto check = [&] {
    if (!d->IsButtonDown()) return true;
    TWindow* w = d->GetLastMouseWindow();
    if (w == nullptr) return false;
    VPoint now = ScreenPointOf(w, d->GetLastMouseWindowPoint());
    moved = std::abs(now.v - globalStart.v) > kDragThreshold || std::abs(now.h - globalStart.h) > kDragThreshold;
    return moved;
  };
  if (!check()) d->RunModalLoop(check);
  return moved;
}

// ---- Windows ----

void TWindow::AddDropView(TView* view) {
  if (view == nullptr) return;
  for (const CDropView& d : fDropViews)
    if (d.view == view) return;
  // State 2 means that a view added during a drag is still asked. The view is also stored as a
  // handler, because RemoveDropView is given only a TEventHandler to compare with.
  fDropViews.push_back(CDropView{view, 2, view});
}

void TWindow::RemoveDropView(const TEventHandler* view) {
  fDropViews.erase(std::remove_if(fDropViews.begin(), fDropViews.end(), [&](const CDropView& d) { return d.handler == view; }),
                   fDropViews.end());
}

void TWindow::ResetDropStates() {
  for (CDropView& d : fDropViews) d.state = 2;
}

// Goes through the whole list, since a later entry may lie inside the current result. If a panel
// and a field within it both accept, the field wins whichever was listed first; of two views where
// neither encloses the other, the first listed wins. The local point is written only when a view
// is found.
TView* TWindow::FindListedViewAt(TDragSession& drag, const VPoint& global, VPoint& where) {
  VPoint windowPoint{global.v - GetScreenLocation().v, global.h - GetScreenLocation().h};
  TView* result = nullptr;
  for (CDropView& d : fDropViews) {
    if (d.state == 1) continue;
    TView* v = d.view;
    // A view that is hidden or disabled when first looked at counts as refusing for the rest of
    // this drag, even if it is shown later.
    if (d.state == 2 && (!v->IsShown() || !v->IsEnabled())) {
      d.state = 1;
      continue;
    }
    VPoint local = windowPoint;
    v->WindowToLocal(local);
    VRect visible;
    // The position is tested before the view is asked, so a view the mouse has not reached keeps
    // state 2 and is asked when it does.
    if (!v->GetVisibleRect(visible) || !VPtInRect(local, visible) || !v->ContainsMouse(local)) continue;
    if (d.state == 2) d.state = v->WillAcceptDrag(drag) ? 0 : 1;
    if (d.state != 0) continue;
    if (result == nullptr || result->Encloses(v)) {
      result = v;
      where = local;
    }
  }
  return result;
}

TView* FindDropDestination(TDragSession& session, const VPoint& global, VPoint& local, TWindow** window) {
  TDispatcher* d = TDispatcher::Get();
  if (window) *window = nullptr;
  if (d == nullptr) return nullptr;
  // The front window under the point decides, floating windows first as they lie above.
  std::vector<TWindow*> order;
  for (TWindow* w : d->GetWindows())
    if (w->IsFloating()) order.push_back(w);
  for (TWindow* w : d->GetWindows())
    if (!w->IsFloating()) order.push_back(w);
  for (TWindow* w : order) {
    if (!w->IsShown() || !WindowContains(w, global)) continue;
    // Set before the search, so the caller learns which window lies under the point even when none
    // of its views accepts. Windows below it are not tried.
    if (window) *window = w;
    return w->FindListedViewAt(session, global, local);
  }
  return nullptr;
}

// ---- The drag tracker ----

TDragTracker::TDragTracker(TView* source, const VPoint& start, std::vector<TDragItem> items)
    : TTracker(cDragRemove, source, false, false, nullptr, source, nullptr, start) {
  // The point must be able to leave the source view to reach other views and windows.
  fConstrainToView = false;
  fSession.fSourceView = source;
  fSession.fSourceWindow = source ? source->GetWindow() : nullptr;
  // Set before the items are added, because AddItem copies this pointer into each item.
  fSession.fTracker = this;
  for (TDragItem& item : items) fSession.AddItem(std::move(item));
  if (TDispatcher* d = TDispatcher::Get())
    for (TWindow* w : d->GetWindows()) w->ResetDropStates();
}

TDragTracker::~TDragTracker() = default;

bool TDragTracker::SendFlavorData(TDragItem&, OSType, std::string&) { return false; }

// Each call finds the destination again and compares it with the last one: a change sends
// DragLeave to the old view and DragEnter to the new one, otherwise the view gets DragWithin. The
// release takes the same steps first, so the drop goes to the view under the final point.
// Returning the tracker continues the drag; null ends it.
TTracker* TDragTracker::RunTrackingLoop(TrackPhase phase, const VPoint& windowPoint, const TToolboxEvent* event) {
  if (event) fModifiers = event->fModifiers;
  TWindow* sourceWindow = fSession.fSourceWindow;
  if (fView == nullptr || sourceWindow == nullptr) return nullptr;
  VPoint global = ScreenPointOf(sourceWindow, windowPoint);
  fSession.SetLocation(global, fModifiers);
  VPoint local;
  TWindow* window = nullptr;
  TView* destination = FindDropDestination(fSession, global, local, &window);
  if (destination != fDestination) {
    if (fDestination) fDestination->DragLeave(fSession);
    fDestination = destination;
    fDestinationWindow = window;
    if (destination) destination->DragEnter(fSession, local);
  } else if (destination) {
    destination->DragWithin(fSession, local);
  }
  if (phase != trackRelease) return this;
  // The destination hears DragLeave before it is asked for the command, so it must not discard
  // there what MakeDropCommand needs.
  if (fDestination) fDestination->DragLeave(fSession);
  if (destination == nullptr) return nullptr;
  // A drop where the drag started, or a move within the source window, is the destination's
  // command; a move into another window also removes the data at the source.
  bool within = fSession.IsWithinSourceWindow(window);
  CommandNumber number = within && !fSession.IsCopy() ? CommandNumber(cDragMove) : CommandNumber(cDrop);
  std::unique_ptr<TCommand> drop(destination->MakeDropCommand(number, fSession));
  // The destination may still decline here. Nothing has been posted yet, and the source is not
  // asked to remove its data.
  if (drop == nullptr) return nullptr;
  std::unique_ptr<TCommand> removal;
  if (!within && !fSession.IsCopy()) removal.reset(fView->MakeDropCommand(cDragRemove, fSession));
  if (removal) fView->PostCommand(new TDragMoveCommand(std::move(drop), std::move(removal)));
  else fView->PostCommand(drop.release());
  return nullptr;
}

// ---- A move into another window ----

TDragMoveCommand::TDragMoveCommand(std::unique_ptr<TCommand> drop, std::unique_ptr<TCommand> removal)
    : TCommand(cDrop, drop->GetContext(), drop->CanUndo() && removal->CanUndo(),
               drop->CausesChange() || removal->CausesChange()),
      fDrop(std::move(drop)),
      fRemoval(std::move(removal)) {}

TDragMoveCommand::~TDragMoveCommand() = default;

void TDragMoveCommand::BothOrNeither(const std::function<void()>& first, const std::function<void()>& second,
                                     const std::function<void()>& takeBackFirst) {
  // A failure here passes straight out, as the second part has not begun.
  first();
  try {
    second();
  } catch (...) {
    try {
      takeBackFirst();
    } catch (...) {
      // The first part's own step put its document back as it was before the taking back; the
      // failure of the second part is the one reported.
    }
    throw;
  }
}

void TDragMoveCommand::Perform() {
  BothOrNeither([this] { fDrop->DoPerform(); }, [this] { fRemoval->DoPerform(); }, [this] { fDrop->DoUndo(); });
}

// The removed data goes back before the dropped data is taken out. If the second step fails, the
// removal is redone, so both parts stand as performed.
void TDragMoveCommand::Undo() {
  BothOrNeither([this] { fRemoval->DoUndo(); }, [this] { fDrop->DoUndo(); }, [this] { fRemoval->DoRedo(); });
}

void TDragMoveCommand::Redo() {
  BothOrNeither([this] { fDrop->DoRedo(); }, [this] { fRemoval->DoRedo(); }, [this] { fDrop->DoUndo(); });
}

void TDragMoveCommand::Commit() {
  fDrop->Commit();
  fRemoval->Commit();
}

// ---- Drags from other programs ----

bool DragFromOutsideOver(TWindow* window, TDragSession& session) {
  // Entering and moving both arrive here; a change of window or session is what starts a new drag
  // and clears the cached answers.
  if (gOutside.window != window || gOutside.session != &session) {
    if (gOutside.view && gOutside.session) gOutside.view->DragLeave(*gOutside.session);
    if (window) window->ResetDropStates();
    gOutside = OutsideDrag{window, nullptr, &session};
  }
  VPoint local;
  TView* view = window ? window->FindListedViewAt(session, session.GetGlobalLocation(), local) : nullptr;
  if (view != gOutside.view) {
    if (gOutside.view) gOutside.view->DragLeave(session);
    gOutside.view = view;
    if (view) view->DragEnter(session, local);
  } else if (view) {
    view->DragWithin(session, local);
  }
  // Files are welcome even where no view takes them, because DropFromOutside opens them as
  // documents.
  return view != nullptr || session.HasFlavor(kDragFlavorTypeHFS);
}

void DragFromOutsideLeft(TWindow* window) {
  // When the mouse goes from one window to another, the new window may report first and replace
  // the record; a late leave from the old window must not wipe it.
  if (gOutside.window != window) return;
  if (gOutside.view && gOutside.session) gOutside.view->DragLeave(*gOutside.session);
  gOutside = OutsideDrag{};
}

bool DropFromOutside(TWindow* window, TDragSession& session) {
  // Runs the move step once more, so the record holds the view under the release point.
  DragFromOutsideOver(window, session);
  TView* view = gOutside.view;
  if (view) view->DragLeave(session);
  gOutside = OutsideDrag{};
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr) return false;
  bool taken = false;
  d->RunGuarded([&] {
    if (view) {
      if (TCommand* drop = view->MakeDropCommand(cDrop, session)) {
        view->PostCommand(drop);
        taken = true;
      }
      // An accepting view that makes no command still ends the drop: its files are not opened as
      // documents instead.
      return;
    }
    // Files that no view takes are opened as documents.
    std::vector<std::filesystem::path> files;
    for (TDragItem& item : session.GetItems()) {
      std::string path;
      if (item.GetFlavorData(kDragFlavorTypeHFS, path)) files.emplace_back(path);
    }
    if (!files.empty())
      if (TApplication* app = GetApplication()) {
        app->OpenDocumentsEvent(files);
        taken = true;
      }
  });
  return taken;
}
