// Drag and drop between the program's views, and drops from other programs.
//
// Source: a view whose drag region holds the press (TView::CanStartDragAt) waits until the mouse
// moves past the drag threshold (WaitMouseMoved, a short nested loop: under a window system the
// button cannot be polled) and then posts a TDragTracker with the dragged items. Each item
// carries flavours: data given at once, or promised and supplied when a destination asks
// (TDragTracker::SendFlavorData).
//
// Destination: each window keeps an ordered list of the views that take part in drag and drop
// (TWindow::AddDropView), with a state per view for the current drag (0 accepts, 1 refuses,
// 2 not asked yet). While the mouse moves, the front window under it finds the listed view under
// the point (TWindow::FindListedViewAt: the innermost accepting view wins; views are asked
// TView::WillAcceptDrag once per drag) and tells it DragEnter, DragWithin and DragLeave. At the
// release the destination makes the drop command: 352 (cDragMove) when the drag ends in the window
// where it started and is not a copy (the Option key, Alt, copies), else 351 (cDrop); for a move
// into another window the source makes 350 (cDragRemove), which removes the data at the source
// after the drop; the two go into the command history as one command (TDragMoveCommand), so that
// undo and redo act in both windows. The commands are posted; the session ends with the drag, so
// MakeDropCommand takes from it what the command will need.
//
// From other programs (the Qt layer): files, text and images dragged in become a drag session
// with the flavours 'hfs ' (the file's path, UTF-8), 'TEXT', 'PICT' and private types; files
// dropped where no view takes them are opened as documents.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Tracker.h"
#include "platform/framework/View.h"

class TDragTracker;
class TWindow;

constexpr OSType kDragFlavorTypeHFS = 'hfs ';  // a file: its path, UTF-8

class TDragItem {
 public:
  explicit TDragItem(uint32_t id = 0) : fID(id) {}
  uint32_t GetID() const { return fID; }
  // The item's bounds when it was picked up (source window coordinates; empty when unknown).
  VRect fBounds;
  // Data given now, or promised (supplied by the source when asked).
  void AddFlavor(OSType type, const std::string& data) { fData[type] = data; }
  void PromiseFlavor(OSType type);
  bool HasFlavor(OSType type) const;
  std::vector<OSType> GetFlavors() const;
  // The flavour's data; a promised flavour is asked of the source first. False when the item
  // does not have the flavour.
  bool GetFlavorData(OSType type, std::string& data);

 private:
  friend class TDragSession;
  uint32_t fID;
  std::map<OSType, std::string> fData;
  std::vector<OSType> fPromised;
  TDragTracker* fSource = nullptr;
};

class TDragSession {
 public:
  std::vector<TDragItem>& GetItems() { return fItems; }
  int32_t CountItems() const { return int32_t(fItems.size()); }
  TDragItem& GetItem(int32_t index);  // from 1
  // Whether some item has the flavour.
  bool HasFlavor(OSType type) const;
  // The view the drag started in (null for a drag from another program).
  TView* GetSourceView() const { return fSourceView; }
  TWindow* GetSourceWindow() const { return fSourceWindow; }
  bool IsFromOutside() const { return fSourceView == nullptr; }
  // Where the mouse is (or was released), on the screen.
  const VPoint& GetGlobalLocation() const { return fGlobal; }
  uint16_t GetModifiers() const { return fModifiers; }
  // The Option key (Alt) copies.
  bool IsCopy() const { return (fModifiers & optionKey) != 0; }
  // Whether the drop lands in the window the drag started in.
  bool IsWithinSourceWindow(TWindow* destination) const { return fSourceWindow && destination == fSourceWindow; }

  void AddItem(TDragItem item);
  void SetLocation(const VPoint& global, uint16_t modifiers) {
    fGlobal = global;
    fModifiers = modifiers;
  }

 private:
  friend class TDragTracker;
  std::vector<TDragItem> fItems;
  TView* fSourceView = nullptr;
  TWindow* fSourceWindow = nullptr;
  TDragTracker* fTracker = nullptr;
  VPoint fGlobal;
  uint16_t fModifiers = 0;
};

// Whether drag and drop is available (always).
bool HasDragManager();
// Waits (a nested loop) until the button goes up or the mouse moves more than the drag threshold
// (3 pixels) from the global point; answers whether it moved.
bool WaitMouseMoved(const VPoint& globalStart);

// The source side of a drag: posted by the source view at the press (command 350).
class TDragTracker : public TTracker {
 public:
  TDragTracker(TView* source, const VPoint& start, std::vector<TDragItem> items);
  ~TDragTracker() override;
  TDragSession& GetSession() { return fSession; }
  TView* GetDestination() const { return fDestination; }
  // Supplies a promised flavour (the default: nothing).
  virtual bool SendFlavorData(TDragItem& item, OSType type, std::string& data);
  TTracker* RunTrackingLoop(TrackPhase phase, const VPoint& windowPoint, const TToolboxEvent* event) override;

 private:
  TDragSession fSession;
  TView* fDestination = nullptr;
  TWindow* fDestinationWindow = nullptr;
};

// A move into another window as one command: the drop at the destination, then the removal at
// the source; undo takes them back the other way round. Each part runs as a step of its own
// document (all or nothing there), and a part that fails takes back the part done before it, so
// that the move is made in both documents or in neither. The history counts the change in each
// document (GetParts). Its context is the drop's.
class TDragMoveCommand : public TCommand {
 public:
  TDragMoveCommand(std::unique_ptr<TCommand> drop, std::unique_ptr<TCommand> removal);
  ~TDragMoveCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  void Commit() override;
  std::vector<const TCommand*> GetParts() const override { return {fDrop.get(), fRemoval.get()}; }

 private:
  // Does first then second; when second fails, first is taken back before the failure passes on.
  static void BothOrNeither(const std::function<void()>& first, const std::function<void()>& second,
                            const std::function<void()>& takeBackFirst);

  std::unique_ptr<TCommand> fDrop;
  std::unique_ptr<TCommand> fRemoval;
};

// The destination view under a screen point: the front shown window that contains it is asked
// (TWindow::FindListedViewAt); null when it has no accepting view there.
TView* FindDropDestination(TDragSession& session, const VPoint& global, VPoint& local, TWindow** window = nullptr);

// A drag from another program over one of the program's windows (the Qt layer calls these): the
// phases enter/move (answer whether a view there accepts it), leave, and drop (answers whether
// it was taken).
bool DragFromOutsideOver(TWindow* window, TDragSession& session);
void DragFromOutsideLeft(TWindow* window);
bool DropFromOutside(TWindow* window, TDragSession& session);
