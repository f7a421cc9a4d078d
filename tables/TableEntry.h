// In-cell entry: a table view edits cell text through one single-line field, the 'entr' pane
// (TTableEntryView), shown as a bar above the table. The entry behaviour ('tebe', attached to
// the table view) ties the field to one cell at a time, the entry cell: it loads the cell's text
// into the field, stores the field's text back into the table, moves the entry with Tab, Return,
// Enter and the arrow keys, follows the selection and reports values the table refuses. The
// shared adorner 'tead' frames the entry cell. Typing is undoable (TTableTypingCommand).
//
// Refusals (the table's result of storing a text): 0 the first character is wrong (also an empty
// text for a numeric cell): a beep, the first character selected; 1 the number is too large: alert
// 1002 with item 14 of string list 1007; n >= 2 the character at position n is wrong: a beep,
// that character selected. A refused value keeps the entry on its cell and blocks every move
// until it is corrected or the field is cleared.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/Command.h"
#include "platform/framework/EditText.h"
#include "platform/framework/EventHandler.h"
#include "platform/framework/View.h"
#include "tables/TableData.h"

class TTableDataView;
class TTableEntryBehavior;

constexpr IDType kTableCellAdornerID = 'tead';
constexpr IDType kTableViewID = 'tabv';
constexpr ResID kTableEntryStrings = 1007;
constexpr int16_t kNumberTooLargeItem = 14;
constexpr ResID kTableMessageAlert = 1002;
// Event the field dispatches when it becomes its window's target.
constexpr EventNumber kEntryGainedTargetEvent = 24;

class TTableEntryView : public TTEView {
 public:
  TTableEntryView();
  TTableEntryView(const TTableEntryView& other);
  ~TTableEntryView() override;
  TEventHandler* Clone() override { return new TTableEntryView(*this); }
  void ReadViewFields(const CViewFields& fields) override;
  void DidCreateFromResource() override;

  // Backspace is the only control character the field takes; the others go up to the table
  // view's entry behaviour (Tab, Return, Enter, the arrows).
  bool IsValidChar(uint8_t ch) const override { return ch >= 0x20 && ch != 0x7F; }
  bool DoKeyEvent(TToolboxEvent* event) override;
  // Text-format commands change the field's style (then event 8013); the edit commands act on
  // the field's text.
  bool HandleMenuCommand(CommandNumber command) override;
  bool DoMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
  void DoBecomeTarget() override;
  void SetDocument(TDocument* document) override { TTEView::SetDocument(document); }

  // The text (at most 255 characters); setting it selects all of it.
  void SetEntryText(const Str255& text, bool redraw);
  Str255 GetEntryText() const;
  // Whether the field floats over the entry cell (the table figure's field) instead of standing
  // in a bar above the table.
  virtual bool FloatsInCell() const { return false; }
  // Whether the field stands over the cell and shows its text in the cell's place.
  virtual bool CoversCell(TableCell cell) const {
    (void)cell;
    return false;
  }
  virtual TTableEntryBehavior* MakeEntryBehavior();
  // The table view of the field ('tabv' up the view tree; a view of another class there is a
  // broken contract).
  TTableDataView* FindTableView() const;
  // The typing command ends (null: whichever is being extended); later keys start a new one.
  void TypingCommandEnded(class TTableTypingCommand* command);
  // Every typing command made for the field, kept until the command goes: a field destroyed
  // while its commands still wait in the undo history lets go of them all.
  void TypingCommandMade(class TTableTypingCommand* command) { fCommands.push_back(command); }
  void TypingCommandGone(class TTableTypingCommand* command);
  const std::vector<class TTableTypingCommand*>& GetTypingCommands() const { return fCommands; }

 protected:
  // Keys typed into the field are one undoable command until the entry moves.
  void NoteTyping(const std::string& before, size_t selStart, size_t selEnd, bool backspace);

 private:
  class TTableTypingCommand* fTyping = nullptr;
  std::vector<class TTableTypingCommand*> fCommands;
};

// The container of the entry bar: it reaches one pixel past its subviews where its size follows
// its content.
class TTableEntryContainer : public TView {
 public:
  TEventHandler* Clone() override;
  void ChildFrameChanged(TView* child, const VRect& oldFrame) override;
  void DidCreateFromResource() override;

 private:
  void FitToSubviews();
};

class TTableEntryBehavior : public TBehavior {
 public:
  TTableEntryBehavior();
  ~TTableEntryBehavior() override;
  TEventHandler* Clone() override;
  void SetOwner(TEventHandler* owner) override;
  bool DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool DoKeyEvent(TToolboxEvent* event) override;

  virtual void SetEntryView(TTableEntryView* view);
  TTableEntryView* GetEntryView() const { return fEntryView; }
  // Stores the field's text into the entry cell; true when there was nothing to store or it was
  // taken.
  virtual bool StoreEntry(bool redraw);
  virtual void LoadEntry(bool redraw);
  virtual void StoreEntryAt(TableCell cell, bool redraw);
  // Stores the pending entry, then makes the cell the entry cell and loads it; false when the
  // cell is the current one or the store was refused.
  virtual bool MoveEntryTo(TableCell cell, bool redraw);
  // The entry cell for the current selection; answers whether it differs from the entry cell.
  virtual bool FindEntryCell(TableCell& cell);
  // The cell a navigation key leads to from cell (null cell when none).
  virtual void NextEntryCell(uint8_t key, bool shift, TableCell& cell);
  virtual class TTableCellAdorner* GetCellAdorner();
  TableCell GetEntryCell() const { return fEntryCell; }
  TTableDataView* GetTableView() const;
  // The last refusal's result (-1 when the last store was taken).
  int8_t GetLastRefusal() const { return fLastRefusal; }
  // The user changed the field's text since it was loaded or stored.
  void NoteEdited() { fEdited = true; }
  bool IsEdited() const { return fEdited; }

 protected:
  // Tab, Return and the arrows: moves the entry and the selection.
  void MoveByKey(uint8_t key, bool shift);
  void ReportRefusal(int8_t result);

  TTableEntryView* fEntryView = nullptr;
  TableCell fEntryCell = kNullTableCell;
  Str255 fTextBuffer;
  TableCell fSecondCell = kNullTableCell;
  int8_t fLastRefusal = -1;
  bool fEdited = false;
};

// Frames the entry cell (and, in a symmetric table, its mirror). One shared instance ('tead').
class TTableCellAdorner : public TAdorner {
 public:
  explicit TTableCellAdorner(IDType id = kTableCellAdornerID) : TAdorner(id) {}
  void Draw(TView* view, const VRect& area) override;
  void FrameCell(TTableDataView* view, const VRect& area, TableCell cell);
  void InvalidateCell(TTableDataView* view, TableCell cell);
  // The shared instance (made at first use, kept for the program's life).
  static TTableCellAdorner* Shared();
};

// Typing in the field: undo puts back the field's text from before and stores it into the cell
// it was typed for, with the table's selection of that moment; redo the text typed.
class TTableTypingCommand : public TCommand {
 public:
  TTableTypingCommand(TTableEntryView* field, TTableDataView* view, const Str255& before, size_t selStart,
                      size_t selEnd);
  ~TTableTypingCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  void Commit() override;
  // The next key typed into the field starts a new typing command.
  void EndExtending() override;
  // The field's text after the latest key.
  void AddTypedText(const Str255& after);
  TableCell GetCell() const { return fCell; }
  void FieldGone() { fField = nullptr; }

 private:
  void Restore(const Str255& text);
  // Puts the field back as it was before the keys of this command, which was never done.
  void TakeKeysBack();
  TTableEntryView* fField;
  TTableDataView* fView;
  std::string fSavedSelection;
  TableCell fCell;
  Str255 fBefore, fAfter;
  size_t fSelStart, fSelEnd;
  // Undo ran: the command was done once, so its keys were taken.
  bool fUndone = false;
  // Its keys were taken out of the field with a refused command's before it: it does nothing.
  bool fWithdrawn = false;
};

void RegisterTableEntryClasses();
