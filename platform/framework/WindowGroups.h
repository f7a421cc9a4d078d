// Window groups and palette windows.
//
// Window groups: windows kept together in the front-to-back order of the screen.
// A group holds windows; one group may be kept behind another, so that bringing a window of the
// group behind to the front brings the shown windows of the group in front after it again (the
// palettes attached to a dialog stay in front of it). Every window without a group of its own
// belongs to the class group of its kind (all floating windows, all document windows, ...), whose
// members are the dispatcher's windows of that kind. Groups made here live until released.
#pragma once

#include <vector>

#include "platform/framework/Window.h"

class CWindowGroup;
using WindowGroupRef = CWindowGroup*;

WindowGroupRef CreateWindowGroup();
// The windows leave the group and it is deleted; groups kept in front of it or behind it forget it.
void ReleaseWindowGroup(WindowGroupRef group);
// Moves the window into the group (null: back into its class group).
void SetWindowGroup(TWindow* window, WindowGroupRef group);
// The window's own group, or the class group of its kind.
WindowGroupRef GetWindowGroup(const TWindow* window);
WindowGroupRef GetWindowGroupOfClass(WindowKind kind);
// The group's windows, front to back as the dispatcher orders them (shown or not).
std::vector<TWindow*> GetWindowGroupContents(WindowGroupRef group);
// Keeps group behind inFront (null: in front of nothing).
void SendWindowGroupBehind(WindowGroupRef group, WindowGroupRef inFront);
WindowGroupRef GetGroupInFrontOf(WindowGroupRef group);
// After the window came to the front: the shown floating windows of the groups kept in front of
// its group are brought to the front again, in their order, without taking the activation.
void RaiseGroupsInFrontOf(TWindow* window);
// A window is going away: it leaves its group.
void WindowLeavingGroups(TWindow* window);

// A palette: a floating window (in front of document and dialog windows, never the active one)
// whose close box only hides it, so that it can be shown again where it was.
class TPaletteWindow : public TWindow {
 public:
  TPaletteWindow();
  TPaletteWindow(const VPoint& size, const std::string& title);
  void CloseByUser() override;
};
