// The undoable application of a format value or a style sheet to a document view's selection.
//
// When made, a command saves the view's selection and the current format data of that selection
// (whatever the view's WriteSelection and WriteFormatData write, kept in handles through
// big-endian handle streams). Undo restores the selection, then the saved formats; Redo selects
// again and applies the new format or sheet. The saved data never change, so undo and redo
// alternate between the same two states.
//
// Undo and Redo name a command by its number, the menu item chosen; a fill pattern or a line of
// the Fill and Lines menus, which have no text of their own, by their menu ("Undo Fill").
//
// A command depends on its view: when the view is destroyed (change 28) the command forgets it,
// and Perform, Undo and Redo then do nothing.
#pragma once

#include <memory>

#include "platform/core/Handles.h"
#include "platform/framework/Command.h"

class TDocumentView;
class TFormatString;
class TStyleSheet;

// What both commands share: the view, the saved selection and format data.
class TViewFormatCommandBase : public TCommand, public MDependable_AC {
 public:
  ~TViewFormatCommandBase() override;
  TDocumentView* GetView() const { return fView; }
  void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData) override;
  Handle GetSavedSelection() const { return fSavedSelection.Get(); }
  Handle GetSavedFormatData() const { return fSavedFormatData.Get(); }

 protected:
  TViewFormatCommandBase(CommandNumber number, TDocumentView* view);
  // Re-selects what was selected when the command was made.
  void RestoreSelection();
  void RestoreFormatData();

  TDocumentView* fView;

 private:
  CHandleOwner fSavedSelection;
  CHandleOwner fSavedFormatData;
  bool fNotifiesWindow = false;
};

class TDocumentFormatCommand : public TViewFormatCommandBase {
 public:
  // format may be null (the view decides what applying none means); the command keeps a copy.
  TDocumentFormatCommand(CommandNumber number, TDocumentView* view, const TFormatString* format);
  ~TDocumentFormatCommand() override;
  void Perform() override;
  // Reads the saved data as current-version data, whatever file was read last.
  void Undo() override;
  void Redo() override;
  const TFormatString* GetFormat() const { return fFormat.get(); }

 private:
  std::unique_ptr<TFormatString> fFormat;
};

class TStyleSheetCommand : public TViewFormatCommandBase {
 public:
  TStyleSheetCommand(CommandNumber number, TDocumentView* view, const TStyleSheet* sheet);
  ~TStyleSheetCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  const TStyleSheet* GetStyleSheet() const { return fSheet.get(); }

 private:
  std::unique_ptr<TStyleSheet> fSheet;
};
