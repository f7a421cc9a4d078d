// Find and replace in notebooks: one searcher for the whole program, made with the application's
// services. Its target is the notebook view activated last (a window closing hands it to the
// frontmost other notebook, or to none). It keeps the search settings, shows the modeless find
// window (view 1011: find text 'text', replace text 'subs', check boxes 'case', 'wrap', 'back',
// buttons 'next', ' all', 'repl'), answers the Find menu (13: 1301 Find…, 1302 Find Next, 1303
// Enter Selection, 1304 Replace, 1305 Replace and Find Next) and searches the notebook's own text
// (not the text inside its figures).
//
// Find Next starts one character after the selection when the selection is the previous match
// (so the same match is not found again), else at the selection; at the end (or the start,
// searching backwards) it wraps around only when asked and otherwise beeps and leaves the
// selection as it is. Replace is one undoable edit; Replace All asks first, replaces directly
// (not undoable) and tells how many it replaced. With an empty find text nothing is searched:
// the commands and buttons that search are disabled. The texts may hold Greek letters, kept as
// the notebook keeps them (in the Symbol font): a Greek letter finds only itself, a Latin letter
// only a Latin one (SearchTextExaminer), and a replacement's letters show as they were typed.
#pragma once

#include <cstdint>
#include <string>

#include "notebook/Prose.h"
#include "notebook/ProseCommands.h"
#include "platform/framework/View.h"

class TProseView;
class TFindDialogView;

constexpr ResID kFindWindowView = 1011;
constexpr ResID kReplaceAllConfirmAlert = 10101;
constexpr ResID kReplaceAllDoneAlert = 10102;
constexpr int16_t kFindMenu = 13;

enum : CommandNumber {
  cFindMenu = 1300,
  cFind = 1301,
  cFindNext = 1302,
  cEnterSelection = 1303,
  cReplace = 1304,
  cReplaceAndFindNext = 1305,
};

class TNotebookSearcher {
 public:
  // Becomes the program-wide searcher.
  TNotebookSearcher();
  // Closes its find window and stops being the program-wide searcher.
  virtual ~TNotebookSearcher();
  TNotebookSearcher(const TNotebookSearcher&) = delete;
  TNotebookSearcher& operator=(const TNotebookSearcher&) = delete;

  virtual void SetTarget(TProseView* target);
  TProseView* GetTarget() const { return fTarget; }
  virtual void FindWindowClosed(TFindDialogView* view);
  virtual void ShowFindWindow();
  // Each answers whether it found (or replaced) something.
  virtual bool FindNext();
  virtual void Replace(bool findAfter);
  // The number replaced (-1 when the user cancelled).
  virtual int32_t ReplaceAll();
  virtual void EnterSelection();
  virtual void DoCommand(CommandNumber command);
  virtual void EnableCommands();
  virtual bool SelectionMatches();

  CNotebookSearchState& GetState() { return fState; }
  TFindDialogView* GetFindView() const { return fFindView; }

 private:
  // The open find window's settings into the state.
  void ReadWindow();
  // The target's search for the state's find text.
  int32_t Search(int32_t from, int32_t to) const;
  // The replace text with its Greek letters.
  StoredText ReplaceText() const;
  void BringTargetForward();
  int32_t ReplacePass(int32_t start, int32_t limit, int32_t& last);

  CNotebookSearchState fState;
  TProseView* fTarget = nullptr;
  TFindDialogView* fFindView = nullptr;
};

// The program-wide searcher (null when there is none).
TNotebookSearcher* GetNotebookSearcher();

// The find window's content.
class TFindDialogView : public TView {
 public:
  TEventHandler* Clone() override { return nullptr; }
  void SetSearcher(TNotebookSearcher* searcher) { fSearcher = searcher; }
  TNotebookSearcher* GetSearcher() const { return fSearcher; }
  // Find Next and Replace All need a target and a find text; Replace also a selection that is the
  // find text.
  void EnableButtons(bool hasTarget, bool redraw);
  void ReadState(CNotebookSearchState& state);
  void WriteState(const CNotebookSearchState& state, bool redraw);
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;
  // The window is closing: the searcher keeps its settings.
  void WindowClosing();

 private:
  TNotebookSearcher* fSearcher = nullptr;
};

// The undoable replacement of the selection by the replace text (command 1305), followed by Find
// Next when asked.
class TReplaceCommand : public TProseEditCommand {
 public:
  TReplaceCommand(CommandNumber number, TProseView* view, TNotebookSearcher* searcher, bool findAfter,
                  StoredText replaceText);
  void Perform() override;

 private:
  TNotebookSearcher* fSearcher;
  bool fFindAfter;
};

// Registers "TFindDialogView".
void RegisterNotebookSearcherClasses();
