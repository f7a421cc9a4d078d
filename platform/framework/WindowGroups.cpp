/*
 * Keeps a registry of window groups and works out which windows belong to each. A window put in a
 * group by hand is recorded twice, in the group's member list and in a window-to-group map, and
 * the two must change together. Class groups store no members: their contents are filtered from
 * the dispatcher's list on request. Each group links to at most one group in front of it, and
 * raising a window follows those links.
 */
#include "platform/framework/WindowGroups.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/framework/Dispatcher.h"

class CWindowGroup {
 public:
  bool fIsClassGroup = false;
  WindowKind fKind = kDocumentWindow;
  std::vector<TWindow*> fMembers;
  WindowGroupRef fInFront = nullptr;
};

namespace {

std::vector<std::unique_ptr<CWindowGroup>>& Groups() {
  static std::vector<std::unique_ptr<CWindowGroup>> groups;
  return groups;
}

std::map<const TWindow*, WindowGroupRef>& Membership() {
  static std::map<const TWindow*, WindowGroupRef> members;
  return members;
}

}  // namespace

WindowGroupRef CreateWindowGroup() {
  Groups().push_back(std::make_unique<CWindowGroup>());
  return Groups().back().get();
}

void ReleaseWindowGroup(WindowGroupRef group) {
  if (group == nullptr || group->fIsClassGroup) return;
  for (TWindow* w : std::vector<TWindow*>(group->fMembers)) Membership().erase(w);
  // The links are raw pointers, so they are cleared before the group is destroyed.
  for (auto& g : Groups())
    if (g->fInFront == group) g->fInFront = nullptr;
  std::erase_if(Groups(), [&](auto& g) { return g.get() == group; });
}

WindowGroupRef GetWindowGroupOfClass(WindowKind kind) {
  for (auto& g : Groups())
    if (g->fIsClassGroup && g->fKind == kind) return g.get();
  // Made on first request; later calls for the same kind find this one.
  WindowGroupRef g = CreateWindowGroup();
  g->fIsClassGroup = true;
  g->fKind = kind;
  return g;
}

void SetWindowGroup(TWindow* window, WindowGroupRef group) {
  if (window == nullptr) return;
  // Leaving first keeps a window in one group at most; for a null or class group this is all that
  // is needed.
  WindowLeavingGroups(window);
  if (group == nullptr || group->fIsClassGroup) return;
  group->fMembers.push_back(window);
  Membership()[window] = group;
}

WindowGroupRef GetWindowGroup(const TWindow* window) {
  auto it = Membership().find(window);
  if (it != Membership().end()) return it->second;
  return GetWindowGroupOfClass(window->GetKind());
}

std::vector<TWindow*> GetWindowGroupContents(WindowGroupRef group) {
  std::vector<TWindow*> result;
  if (group == nullptr) return result;
  std::vector<TWindow*> order;
  if (TDispatcher* d = TDispatcher::Get()) order = d->GetWindows();
  if (group->fIsClassGroup) {
    for (TWindow* w : order)
      if (w->GetKind() == group->fKind && Membership().count(w) == 0) result.push_back(w);
    return result;
  }
  // With dispatcher order A, B, C and members C, D, A, the result is A, C, D.
  for (TWindow* w : order)
    if (std::find(group->fMembers.begin(), group->fMembers.end(), w) != group->fMembers.end()) result.push_back(w);
  // Members the dispatcher does not list (never opened) come last.
  for (TWindow* w : group->fMembers)
    if (std::find(result.begin(), result.end(), w) == result.end()) result.push_back(w);
  return result;
}

void SendWindowGroupBehind(WindowGroupRef group, WindowGroupRef inFront) {
  // If A is already behind B, sending B behind A walks from A to B and returns. Without this the
  // walk in RaiseGroupsInFrontOf would not end.
  if (group == nullptr || group == inFront) return;
  // No circles: a group in front of inFront (directly or not) cannot go behind it.
  for (WindowGroupRef g = inFront; g != nullptr; g = g->fInFront)
    if (g == group) return;
  group->fInFront = inFront;
}

WindowGroupRef GetGroupInFrontOf(WindowGroupRef group) { return group ? group->fInFront : nullptr; }

void RaiseGroupsInFrontOf(TWindow* window) {
  if (window == nullptr) return;
  // The nearest group is raised first, so the furthest along the chain ends frontmost.
  for (WindowGroupRef g = GetWindowGroup(window)->fInFront; g != nullptr; g = g->fInFront) {
    std::vector<TWindow*> windows = GetWindowGroupContents(g);
    // Back to front, so that the front one ends in front.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it)
      if ((*it)->IsFloating() && (*it)->IsShown()) (*it)->Select();
  }
}

void WindowLeavingGroups(TWindow* window) {
  auto it = Membership().find(window);
  if (it == Membership().end()) return;
  // The list entry goes first, because the group is reached through the map entry erased next.
  std::erase(it->second->fMembers, window);
  Membership().erase(it);
}

// The base default constructor makes a document window, so the kind is changed here, before the
// window is first shown.
TPaletteWindow::TPaletteWindow() { SetKind(kFloatingWindow); }

TPaletteWindow::TPaletteWindow(const VPoint& size, const std::string& title) : TWindow(size, title, kFloatingWindow) {}

void TPaletteWindow::CloseByUser() { Show(false, false); }
