// Drops on windows: what a drag carries, the views that take drops, and windows that find the
// view under the mouse that takes the drag.
//
// A drag carries items, each with data in one or more flavours (four-character types); files
// dragged from the desktop carry their paths in the 'hfs ' flavour. A view takes part in drag
// and drop by deriving from MDropTarget and being listed with its window (TDragWindow::
// AddDragTarget), in order. While a drag is over the window, each listed view is asked at most
// once whether it takes the drag; its answer is cached for the rest of that drag (a state per
// view: kDragAccepts, kDragRefuses, kDragNotAsked). The window system hands the drag to the
// window with DragEntered, DragMoved, DragLeft and Drop (points in screen coordinates).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/core/PathForward.h"
#include "platform/framework/Window.h"

constexpr OSType kDragFlavorFiles = 'hfs ';

class CDragContents {
 public:
  struct Item {
    std::map<OSType, std::string> flavors;
  };
  // Adds the flavour's data to item `index` (0-based; a new item when it is the count).
  void AddFlavor(size_t index, OSType flavor, const std::string& data);
  // Adds an item carrying a file's path (UTF-8, as the file system names it).
  void AddFile(const std::filesystem::path& file);
  size_t CountItems() const { return fItems.size(); }
  const Item& GetItem(size_t index) const { return fItems.at(index); }
  // Whether some item carries the flavour.
  bool HasFlavor(OSType flavor) const;
  // The files the items carry, in item order.
  std::vector<std::filesystem::path> GetFiles() const;

 private:
  std::vector<Item> fItems;
};

// A view that can take drops.
class MDropTarget {
 public:
  virtual ~MDropTarget();
  // Whether the view takes part at all (the drop-target mark).
  virtual bool IsDropTarget() const { return true; }
  // Asked once per drag: whether the view takes what is dragged.
  virtual bool WillAcceptDrag(const CDragContents& drag) = 0;
  // The drag entered, moved in or left the view (view coordinates); default nothing.
  virtual void DragEnteredView(const CDragContents& drag, const VPoint& where) { (void)drag; (void)where; }
  virtual void DragLeftView(const CDragContents& drag) { (void)drag; }
  // The drop at a point (view coordinates); answers whether it was taken.
  virtual bool DoDrop(const CDragContents& drag, const VPoint& where) = 0;
};

enum DragTargetState : int8_t { kDragAccepts = 0, kDragRefuses = 1, kDragNotAsked = 2 };

class TDragWindow : public TWindow {
 public:
  TDragWindow();
  TDragWindow(const VPoint& size, const std::string& title = {}, WindowKind kind = kDocumentWindow);

  // The listed views, in order (a view listed twice stays where it was first listed). A listed
  // view takes itself off the list before it goes.
  struct DragListEntry {
    TView* view;
    DragTargetState state;
  };
  void AddDragTarget(TView* view);
  void RemoveDragTarget(TView* view);
  const std::vector<DragListEntry>& GetDragList() const { return fDragList; }

  // The listed view under a screen point that takes the drag (the point in its coordinates goes
  // to where), or null. The framework's test: the view must be a drop target, shown, enabled and
  // take the drag, and the point must lie in its visible extent; of several, the innermost wins.
  virtual TView* FindListedViewAt(const CDragContents& drag, const VPoint& globalPoint, VPoint& where);

  // What the window system reports of a drag over the window.
  void DragEntered(const CDragContents& drag, const VPoint& globalPoint);
  void DragMoved(const CDragContents& drag, const VPoint& globalPoint);
  void DragLeft(const CDragContents& drag);
  // Answers whether a view took the drop; the cached answers are cleared afterwards.
  bool Drop(const CDragContents& drag, const VPoint& globalPoint);
  // The view the drag is over and that takes it (null when none).
  TView* GetDragTargetView() const { return fOver; }

 protected:
  // The search of FindListedViewAt; with testShape a hit must also pass the view's own
  // containment test (ContainsMouse), for views whose shape is not their rectangle.
  TView* SearchListedViews(const CDragContents& drag, const VPoint& globalPoint, VPoint& where, bool testShape);
  std::vector<DragListEntry> fDragList;

 private:
  void ForgetDrag();
  TView* fOver = nullptr;
};
