// The figure container changes its set of figures only through undoable commands: cut (103) and
// copy (104), paste (105, 1501 text as a text box, 1502 picture as a picture figure), clear (106,
// and 350 after a drag out), drop from a drag (351), move by a drag (352) and references made beside
// figures (Make Alias, 10003).
//
// A TParentEditCommand remembers every child in z-order when it is made, the figures it takes out
// (remove list) and the figures it puts in (add list). While it is done it owns the figures of the
// remove list; while it is not done, those of the add list; its destructor deletes exactly the
// figures it owns. Undo puts the removed figures back at their old places in the z-order.
//
// Clipboard: one copied figure is itself the clipboard view ('CHIL', 'PICT'), moved to (0, 0) at
// 100 per cent; several are children of a new container ('PARE') keeping their relative places,
// the union of their outer bounds at (0, 0). Drag data of a figure ('CHIL'): the version stamp,
// int16 kind, the figure's stream (empty for kind 0); 'PICT' its picture.
#pragma once

#include <memory>
#include <vector>

#include "notebook/NotebookLists.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/Command.h"
#include "platform/framework/DragDrop.h"

class TChildView;
class TParentView;

class TParentEditCommand : public TCommand, public MViewCommand {
 public:
  TParentEditCommand(CommandNumber number, TParentView* container, bool canUndo, bool causesChange,
                     bool changesClipboard);
  ~TParentEditCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  bool RefersToView(const TView* view) const override;

  TParentView* GetContainer() const { return fContainer; }
  const std::vector<TChildView*>& GetRemoveList() const { return fRemove; }
  const std::vector<TChildView*>& GetAddList() const { return fAdd; }

 protected:
  void DoPerform();
  TParentView* fContainer;
  std::vector<TChildView*> fSnapshot;
  std::vector<TChildView*> fRemove;
  std::vector<TChildView*> fAdd;
  // A notebook's bookmarks before the removed figures took theirs with them.
  std::vector<BookmarkListElement> fBookmarks;
};

class TCutCopyCommand : public TParentEditCommand {
 public:
  TCutCopyCommand(CommandNumber number, TParentView* container);
  void Perform() override;
};

// Pasted figures keep their relative places and land in the middle of the window; a feature map
// or sequence figure made of pasted sequences goes to a free place of a notebook's pages instead,
// and ends with the text column it lands in.
class TPasteCommand : public TParentEditCommand {
 public:
  TPasteCommand(CommandNumber number, TParentView* container);
};

class TClearCommand : public TParentEditCommand {
 public:
  TClearCommand(CommandNumber number, TParentView* container);
};

class TParentDragDropCommand : public TParentEditCommand {
 public:
  TParentDragDropCommand(TParentView* container, TDragSession& drag);
};

// A reference made beside each figure under its name; the references are the add list.
class TMakeAliasesCommand : public TParentEditCommand {
 public:
  struct Named {
    TChildView* figure;
    Str255 name;
  };
  TMakeAliasesCommand(CommandNumber number, TParentView* container, std::vector<Named> named);
  void Perform() override;

 private:
  std::vector<Named> fNamed;
};

class TParentDragMoveCommand : public TCommand, public MViewCommand {
 public:
  TParentDragMoveCommand(TParentView* container, TDragSession& drag);
  void Perform() override;
  void Undo() override;
  void Redo() override;
  bool RefersToView(const TView* view) const override;
  const VPoint& GetOffset() const { return fOffset; }

 private:
  void Move(const VPoint& offset);
  TParentView* fContainer;
  VPoint fOffset;
  std::vector<TChildView*> fMoved;
};

// Figures made from clipboard or drag data are no larger than this (layout units).
constexpr int32_t kSequenceFigureMaxWidth = 342;
constexpr int32_t kSequenceFigureMaxHeight = 32767;

// The 'CHIL' drag data of a figure.
std::string ChildDragData(TChildView* child);
// Where a drag that started in a container began (global), for the drop places of its items.
void NoteFigureDragStart(const VPoint& global);
VPoint GetFigureDragStart();
