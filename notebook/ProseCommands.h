// The undoable edits of a text view and its trackers. Every change the user makes to the text of
// a TProseView goes through TProseEditCommand, which keeps the text it removes and the text it
// inserts as engine documents: cut and copy (103, 104), paste (105), clear (106, and 350: the
// selection dragged out of the view), typing (120), a move of the selection inside the view (352),
// a drop from elsewhere (351), text appended by a command of the document (an import, 25) and the
// text engine's break character put in place of the selection (Insert Page Break, 10006).
// Undo puts the removed text back; redo exchanges them again.
//
// TProseSelector tracks a click in the text (121, not undoable). TProseDragTracker is the source
// side of a drag of the view's selection: it supplies the 'PROS', 'TEXT' and 'styl' flavours;
// the destination side (feedback, drop offset, the drop's command) is the view's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "notebook/ProseEngine.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Tracker.h"

class TProseView;
class TDragSession;
class TDragItem;

class TProseEditCommand : public TCommand, public MViewCommand {
 public:
  TProseEditCommand(CommandNumber number, TProseView* view);
  ~TProseEditCommand() override;
  bool RefersToView(const TView* view) const override;
  void Perform() override;
  void Undo() override;
  void Redo() override;

  TProseView* GetView() const { return fView; }
  int32_t GetOldStart() const { return fOldStart; }
  int32_t GetOldEnd() const { return fOldEnd; }
  int32_t GetNewStart() const { return fNewStart; }
  int32_t GetNewEnd() const { return fNewEnd; }
  StyledDoc GetOldText() const { return fOldText; }
  StyledDoc GetNewStyledText() const { return fNewStyledText; }
  const std::string* GetNewPlainText() const { return fHasNewPlainText ? &fNewPlainText : nullptr; }

 protected:
  // The steps of Perform: removes the old range, inserts the new text, tells the view.
  void DoEdit(bool selectNew);
  void SetNewPlainText(std::string text);
  // Plain text whose ranges in the Symbol font hold characters Mac OS Roman lacks.
  void SetNewPlainText(StoredText text);
  void SetNewStyledText(StyledDoc doc);
  void DropOldText();
  // Runs the view's filter over the characters; answers whether characters were taken out (the
  // alert told the user), the kept characters in text.
  bool FilterText(std::string& text);

  TProseView* fView;
  StyledDoc fDoc;
  int32_t fOldStart = 0, fOldEnd = 0;
  int32_t fNewStart = 0, fNewEnd = 0;
  StyledDoc fOldText = nullptr;
  StyledDoc fNewStyledText = nullptr;
  std::string fNewPlainText;
  std::vector<TextRun> fNewSymbolRuns;  // of the plain text, set in the Symbol font once inserted
  bool fHasNewPlainText = false;
  std::string fStyleData;
};

class TProseCutCopyCommand : public TProseEditCommand {
 public:
  TProseCutCopyCommand(CommandNumber number, TProseView* view);
  void Perform() override;
};

class TProsePasteCommand : public TProseEditCommand {
 public:
  explicit TProsePasteCommand(TProseView* view);
};

class TProseClearCommand : public TProseEditCommand {
 public:
  TProseClearCommand(CommandNumber number, TProseView* view) : TProseEditCommand(number, view) {}
};

class TProseTypingCommand : public TProseEditCommand {
 public:
  TProseTypingCommand(CommandNumber number, TProseView* view, const TToolboxEvent& key);
  ~TProseTypingCommand() override;
  void Perform() override;
  void Undo() override;
  void Redo() override;
  virtual void ExtendBackward();
  virtual void AddKey(const TToolboxEvent& key);
  virtual void EndTyping();
  // The next key starts a new typing command (the document was saved).
  void EndExtending() override { EndTyping(); }

 private:
  // Types the byte at the selection in the Symbol font.
  void TypeInSymbolFont(uint8_t character, int16_t draw);
  // Where the next character would take the Symbol font (the caret after a Greek letter), it
  // takes the font of the text before the Greek letters instead.
  void KeepTypingOutOfSymbolFont();
  // Whether the user chose the Symbol font for what is typed: with the Font menu at the caret, or
  // by typing over a selection that is all in it. Latin keys then give its Greek letters.
  bool SymbolFontChosenAtCaret() const;
  bool SelectionInSymbolFont() const;
  // The forward-delete key: what it removes after the caret joins the text Undo puts back.
  void DeleteForward(int16_t draw);

  TToolboxEvent fKey;
  // Keys that came before the command was performed (while the event that posted it was still
  // being handled): the perform types them after the first, so that they go in with it or, when
  // it fails, not at all. Typed at once, they were in the text with no command to count them.
  std::vector<TToolboxEvent> fKeysBeforePerform;
  bool fPerformed = false;
  int32_t fHeight;
  bool fFilterTyped;
  bool fReportRefused;
  bool fSymbolChosen = false;
};

class TProseDragMoveCommand : public TProseEditCommand {
 public:
  // The selection of the view moved to the drop offset.
  TProseDragMoveCommand(TProseView* view, int32_t dropOffset);
  ~TProseDragMoveCommand() override;
  void Perform() override;
};

class TProseDragDropCommand : public TProseEditCommand {
 public:
  // Data of the drag's item inserted at the offset (nothing removed).
  TProseDragDropCommand(CommandNumber number, TProseView* view, TDragItem& item, int32_t offset);
  void Perform() override;
};

// Text put after the last character of the view's text by a command of its document (File >
// Import Text into Notebook…, 25): an edit as the others are, so that it ends what Redo could do
// before it, and Undo takes the text out again.
class TProseAppendCommand : public TProseEditCommand {
 public:
  TProseAppendCommand(CommandNumber number, TProseView* view, StoredText text);
};

// The text engine's break character in place of the selection: an edit as typing is, so that it
// ends the typing before it and Undo takes back the break alone.
class TProseBreakCommand : public TProseEditCommand {
 public:
  TProseBreakCommand(CommandNumber number, TProseView* view);
  // Puts the break in again the way the command does, the caret after it: the break selected
  // would go with the next key typed.
  void Redo() override;
};

// Tracks a click in the text: click mode 1 extends (shift), plus 2 (double click, words) or 4
// (triple click, lines).
class TProseSelector : public TTracker {
 public:
  TProseSelector(TProseView* view, const VPoint& start, int16_t clickMode);
  void DrawFeedback(const VPoint& anchor, const VPoint& previous, const VPoint& next, bool turnItOn,
                    bool mouseDidMove) override;
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint& previous, VPoint& next, bool mouseDidMove) override;
  void Perform() override;

 private:
  void Feed(TrackPhase phase, const VPoint& point);
  TProseView* fProseView;
  int16_t fClickMode;
  int32_t fStartSelection[2];
  int32_t fLastSelection[2];
  bool fStarted = false;
};

// The source of a drag of the view's selection: promised 'PROS' and 'TEXT' come from a styled copy
// of the selection made when the drag starts.
class TProseDragTracker : public TDragTracker {
 public:
  TProseDragTracker(TProseView* view, const VPoint& start, std::vector<TDragItem> items);
  ~TProseDragTracker() override;
  bool SendFlavorData(TDragItem& item, OSType type, std::string& data) override;
  TProseView* GetProseView() const { return fProseView; }

 protected:
  TProseView* fProseView;
};

// The clipboard's plain text: the clipboard view's when it has some, else the system's. A failure
// to read it is thrown.
std::string ClipboardText();

// Another program's text (UTF-8) as the notebook keeps it, its Greek letters and multiplication
// sign in the Symbol font; the characters no font here shows are left out and the user is told so
// (`what` names the text: "the pasted text").
StoredText OtherProgramsText(const std::string& utf8, const char* what);

// The 'PROS' bytes of a styled copy of the view's selection.
std::string SelectionProseFlavor(TProseView* view);
