// The notebook's Arrange commands: undoable changes of the selected figures. Bring to front
// (10502: drawn over all others) and send to back (10501: under all others), group (10503) and
// ungroup (10504), align (10505, with the align dialog's settings), the current size kept as the
// natural size (10510) and back to natural size (10511), automatic recalculation of results
// figures on or off (10901, 10902: those of the selection that can recalculate), text flow (10601-10606: the mode is the command less 10600) and text standoff (10607).
//
// Each command takes the selected figures (in z-order) when it is made; it never owns a figure
// except a group while its grouping is undone (TGroupCommand) and the emptied groups while an
// ungrouping is in effect (TUngroupCommand). Undo and redo select the command's figures again.
// The saved bounds, modes and standoffs are written figure by figure into a big-endian memory
// stream, and read back from it on undo.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "notebook/AlignDialog.h"
#include "notebook/NotebookLists.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/Command.h"

class CMemoryStream_AC;
class TChildView;
class TGroupView;
class TNotebookView;

enum : CommandNumber {
  cSendToBack = 10501,
  cBringToFront = 10502,
  cGroup = 10503,
  cUngroup = 10504,
  cAlign = 10505,
  cRememberNaturalSize = 10510,
  cRestoreNaturalSize = 10511,
};

// What the seven commands share: the notebook view and the selected figures.
class TArrangeCommand : public TCommand, public MViewCommand {
 public:
  TArrangeCommand(CommandNumber number, TNotebookView* view);
  ~TArrangeCommand() override;
  bool RefersToView(const TView* view) const override;
  const std::vector<TChildView*>& GetFigures() const { return fFigures; }

 protected:
  // The command's figures become the selection (the notebook's own, not redrawn).
  void Reselect(bool redraw);

  TNotebookView* fView;
  std::vector<TChildView*> fFigures;
  // The bookmarks before figures left the notebook (into a group, or a group dissolved), taking
  // theirs with them: the undo puts them back.
  std::vector<BookmarkListElement> fBookmarks;
};

class TReorderCommand : public TArrangeCommand {
 public:
  TReorderCommand(CommandNumber number, TNotebookView* view);
  void Perform() override;
  void Undo() override;
  void Redo() override;
  const std::vector<TChildView*>& GetNewOrder() const { return fNewOrder; }

 private:
  void Relink(const std::vector<TChildView*>& order);
  std::vector<TChildView*> fOldOrder;
  std::vector<TChildView*> fNewOrder;
};

class TGroupCommand : public TArrangeCommand {
 public:
  TGroupCommand(CommandNumber number, TNotebookView* view);
  ~TGroupCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }
  TGroupView* GetGroup() const { return fGroup; }

 private:
  TGroupView* fGroup = nullptr;  // owned while the grouping is undone (or not yet done)
  std::vector<TChildView*> fOrderBefore;
};

class TUngroupCommand : public TArrangeCommand {
 public:
  TUngroupCommand(CommandNumber number, TNotebookView* view);
  ~TUngroupCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }

 private:
  // Per group (the command's figures), its members in their order inside it.
  std::vector<std::vector<TChildView*>> fMembers;
};

// The saved state of the command's figures, written at making and read back on undo.
class TSavingArrangeCommand : public TArrangeCommand {
 public:
  TSavingArrangeCommand(CommandNumber number, TNotebookView* view);
  ~TSavingArrangeCommand() override;
  void Undo() override;
  void Redo() override;

 protected:
  virtual void SaveOne(TChildView* figure, CMemoryStream_AC& stream) = 0;
  virtual void RestoreOne(TChildView* figure, CMemoryStream_AC& stream) = 0;
  void SaveAll();
  std::unique_ptr<CMemoryStream_AC> fSaved;
};

class TAlignCommand : public TSavingArrangeCommand {
 public:
  TAlignCommand(CommandNumber number, TNotebookView* view, const AlignmentSettings& settings);
  void Perform() override;
  const AlignmentSettings& GetSettings() const { return fSettings; }

 protected:
  void SaveOne(TChildView* figure, CMemoryStream_AC& stream) override;
  void RestoreOne(TChildView* figure, CMemoryStream_AC& stream) override;

 private:
  AlignmentSettings fSettings;
};

class TRestoreFigureCommand : public TSavingArrangeCommand {
 public:
  TRestoreFigureCommand(CommandNumber number, TNotebookView* view);
  void Perform() override;

 protected:
  void SaveOne(TChildView* figure, CMemoryStream_AC& stream) override;
  void RestoreOne(TChildView* figure, CMemoryStream_AC& stream) override;
};

class TRememberSizeCommand : public TSavingArrangeCommand {
 public:
  TRememberSizeCommand(CommandNumber number, TNotebookView* view);
  void Perform() override;
  // Whether the command changes any figure: one whose natural size is its size already keeps it.
  bool ChangesAny() const;

 protected:
  void SaveOne(TChildView* figure, CMemoryStream_AC& stream) override;
  void RestoreOne(TChildView* figure, CMemoryStream_AC& stream) override;
};

class TAutoRecalcCommand : public TSavingArrangeCommand {
 public:
  // figures: those of the selection that can recalculate.
  TAutoRecalcCommand(CommandNumber number, TNotebookView* view, bool on, std::vector<TChildView*> figures);
  void Perform() override;
  // Whether the command changes any figure (one already so is left as it is).
  bool ChangesAny() const;

 protected:
  void SaveOne(TChildView* figure, CMemoryStream_AC& stream) override;
  void RestoreOne(TChildView* figure, CMemoryStream_AC& stream) override;

 private:
  bool fOn;
};

class TTextFlowCommand : public TSavingArrangeCommand {
 public:
  TTextFlowCommand(CommandNumber number, TNotebookView* view);
  void Perform() override;

 protected:
  void SaveOne(TChildView* figure, CMemoryStream_AC& stream) override;
  void RestoreOne(TChildView* figure, CMemoryStream_AC& stream) override;

 private:
  int32_t fMode;
};

class TTextStandoffCommand : public TSavingArrangeCommand {
 public:
  // standoff: v vertical, h horizontal (each kept in 16 bits).
  TTextStandoffCommand(CommandNumber number, TNotebookView* view, const VPoint& standoff);
  void Perform() override;

 protected:
  void SaveOne(TChildView* figure, CMemoryStream_AC& stream) override;
  void RestoreOne(TChildView* figure, CMemoryStream_AC& stream) override;

 private:
  VPoint fStandoff;
};

// The name of a group of figures with these names: "A", "A and B", "A, B and C", at most 255
// characters.
Str255 JoinGroupName(const std::vector<Str255>& names);
