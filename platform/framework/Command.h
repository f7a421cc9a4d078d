// Commands: the undoable actions of the program. The dispatcher performs a posted command after
// the current event; what becomes of a performed command (kept for undo, or deleted) is decided by
// TDispatcher::CommandPerformed, which the application overrides with its command history.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"

class TEventHandler;
class TView;

class TCommand : public TObject {
 public:
  TCommand(CommandNumber number = 0, TEventHandler* context = nullptr, bool canUndo = false, bool causesChange = false,
           MDependable_AC* objectToNotify = nullptr);
  ~TCommand() override;

  CommandNumber GetCommandNumber() const { return fCommandNumber; }
  TEventHandler* GetContext() const { return fContext; }
  MDependable_AC* GetObjectToNotify() const { return fObjectToNotify; }
  bool CanUndo() const { return fCanUndo; }
  void SetCanUndo(bool v) { fCanUndo = v; }
  bool CausesChange() const { return fCausesChange; }
  void SetCausesChange(bool v) { fCausesChange = v; }
  bool ChangesClipboard() const { return fChangesClipboard; }
  void SetChangesClipboard(bool v) { fChangesClipboard = v; }
  bool IsDone() const { return fDone; }
  // The text of the menu item the command was chosen by, as the item read then (an item that
  // flips between "Show" and "Hide" names what was done); Undo and Redo name the command by it.
  // Empty when no menu item chose the command: Undo and Redo then name it by its number.
  const std::string& GetChosenText() const { return fChosenText; }
  void SetChosenText(std::string text) { fChosenText = std::move(text); }

  // Does the command the first time; undoes and redoes it. Perform and Redo mark it done, Undo
  // marks it not done; when the command causes a change, the object to notify is told (change
  // number = the command number) after each.
  virtual void Perform();
  virtual void Undo();
  virtual void Redo();
  // Called when the command can no longer be undone (a new command replaced it).
  virtual void Commit() {}
  // The commands this one is made of: itself, or the parts of a command that acts in more than
  // one document (a move from one document's window into another's). What the history does with
  // a command's context it does with each part's: it counts the change in each part's document,
  // and a document that closes or reverts, or a context that goes, ends the whole command.
  virtual std::vector<const TCommand*> GetParts() const { return {this}; }
  // A command that later parts join while it is the last one (the keys of a typing, the steps of
  // an arrow-key move) takes no more: the next part makes a new command. The history calls it
  // when the command's document is saved, so that a part added after the save counts as a change
  // and an undo takes the document back to the saved state only.
  virtual void EndExtending() {}

  // The dispatcher's entry: Perform, then the change notice. The step itself runs through the
  // context's document (TDocument::RunCommandStep, then RunAtomically), so that a step that fails
  // leaves the document's data as it was.
  void DoPerform();
  void DoUndo();
  void DoRedo();
  // Runs a part that joins the command once it is done (a key added to a typing) through the
  // context's document, as a step of its own there (all or nothing). The history counted the
  // command once and its Undo takes the part back with it, so what the part tells the document of
  // its changed data counts nothing more: taken back, the document reads as before the command.
  void RunAddedPart(const std::function<void()>& part);

 protected:
  // Makes the view the clipboard once the step that is running (a perform or redo) has been made
  // whole, the command owning it until then: a cut whose removal fails (the disk refuses it)
  // leaves the clipboard as it was.
  void ClaimClipboardWhenDone(std::unique_ptr<TView> view);

  CommandNumber fCommandNumber;
  TEventHandler* fContext;
  bool fCanUndo;
  bool fCausesChange;
  bool fChangesClipboard = false;
  MDependable_AC* fObjectToNotify;
  bool fDone = false;

 private:
  // Runs a step through the context's document, counting nothing of it there.
  void RunInDocument(const std::function<void()>& step);
  // Runs a step through the context's document, then marks the command done or not and tells.
  void RunStep(const std::function<void()>& step, bool done);
  void Notify();

  std::unique_ptr<TView> fClipToClaim;
  std::string fChosenText;
};
