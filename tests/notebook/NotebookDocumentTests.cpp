// The notebook document's text export and import (Greek letters kept through both and through
// saving), the failures of both shown in an alert, the Info window's comment edited as styled
// text, the text view residues are handed to, and where keys go after a save or a trip behind
// another window.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Analysis.h"
#include "app/GeneralInfo.h"
#include "app/DocumentKinds.h"
#include "app/InfoView.h"
#include "notebook/ChildItemLists.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookSearcher.h"
#include "notebook/ProseAdapters.h"
#include "notebook/ProseEngine.h"
#include "notebook/Sidebar.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Files.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/Ports.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorInterface.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFigure.h"
#include "tables/TableDataView.h"
#include "tables/TableEntry.h"
#include "tables/TableFigure.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "tests/support/Failures.h"
#include "ui/ChildView.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace quillon::test {
namespace {

// What keys go into in a notebook: the text, a text box, a figure moved by arrow keys, a table
// figure's cell; each made in the new notebook, and the state the keys change.
struct TypingCase {
  const char* what;
  // Makes what the parts go into, in the new notebook; answers the state the parts change.
  std::function<std::function<std::string()>(TNotebookDocument*)> prepare;
  const char* part;  // a key typed, or a key pressed
  const char* name;  // what the Edit menu's Undo and Redo call the command the parts make
};

class NotebookDocument : public NotebookTest {
 protected:
  static std::vector<TypingCase> TypingCases();
  // Runs the check over each typing case, in a new notebook of its own closed after it: the check
  // gets the case, its notebook, the state its keys change and a press of its key.
  using TypingCheck = std::function<void(const TypingCase&, TNotebookDocument*, const std::function<std::string()>& state,
                                         const std::function<void()>& press)>;
  void ForEachTypingCase(const TypingCheck& check);
};

void SetText(TProseView* view, const std::string& text) {
  view->ReplaceText(0, view->GetTextLength(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true,
                    false);
}

std::vector<TypingCase> NotebookDocument::TypingCases() {
  const auto text = [](TProseView* pane) { return [pane] { return pane->GetText(0, pane->GetTextLength()); }; };
  return {
      {"the text",
       [text](TNotebookDocument* d) {
         qttest::Click(WindowOf(d), InWindow(ViewOf(d), VPoint{60, 100}));
         SetText(ViewOf(d), "Notes: ");
         ViewOf(d)->SetSelection(7, 7, true);
         return text(ViewOf(d));
       },
       "a", "Typing"},
      {"a text box",
       [text](TNotebookDocument* d) {
         ViewOf(d)->HandleMenuCommand(MenuItemCommand(kToolsMenu, 2));
         qttest::Drag(WindowOf(d), InWindow(ViewOf(d), VPoint{300, 60}), InWindow(ViewOf(d), VPoint{360, 260}), 6);
         qttest::Settle();
         auto* box = dynamic_cast<TSidebarView*>(ViewOf(d)->GetChildren().at(0));
         EXPECT_NE(box, nullptr);
         return box != nullptr ? text(box->GetPane()) : std::function<std::string()>([] { return std::string(); });
       },
       "a", "Typing"},
      {"a figure moved by arrow keys",
       [](TNotebookDocument* d) {
         TChildView* figure = MakeRectangleFigure(ViewOf(d), VRect{100, 100, 150, 200});
         ViewOf(d)->SelectChild(figure, false, false, true);
         return std::function<std::string()>([figure] { return std::to_string(figure->GetBounds().left); });
       },
       "Right", "Move"},
      {"a table figure's cell",
       [](TNotebookDocument* d) {
         TTableView* figure = MakeTableFigurePrototype(d);
         figure->SetBounds(VRect{100, 100, 200, 300}, false);
         ViewOf(d)->AddChild(figure, false, false);
         ViewOf(d)->SetTargetChild(figure);
         TTableDataView* table = figure->GetTableView();
         const VRect cell = table->GetCellRect({1, 1});
         VPoint at{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
         table->LocalToWindow(at);
         qttest::Click(WindowOf(d), at);
         EXPECT_EQ(table->GetEntryBehavior()->GetEntryCell(), (TableCell{1, 1}));
         return std::function<std::string()>([table] {
           return table->GetEntryView()->GetEntryText() + "|" + table->GetCellText({1, 1});
         });
       },
       "a", "Typing"},
      {"a sequence figure's residues",
       [](TNotebookDocument* d) {
         std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(kSequenceKindPeptide);
         for (const char* name : {"p2", "p1"})  // two sequences: one alone would paste as a map
           clip->GetClipDocument()->GetTree().AddNewSequence(0, name, kTreeNewEntryFlags, 0)->InsertResidues(0, "MKV", 3);
         clip->SetTitle("Peptides");
         clip->FitFrame();
         ClaimClipboard(clip.release());
         auto* figure = dynamic_cast<TSequenceView*>(PasteIntoNotebook(d));
         EXPECT_NE(figure, nullptr);
         if (figure == nullptr) return std::function<std::string()>([] { return std::string(); });
         figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
         figure->GetViewer()->RestoreTextSelection(SavedTextSelection{1, 3, 3}, true);
         qttest::Settle();
         // What the pane shows: the residues typed are held there until the pane lets go.
         return std::function<std::string()>([figure] {
           TSequence* sequence = figure->GetSequenceTree()->SequenceAt(1);
           std::string out(size_t(sequence->GetLength(0)), '\0');
           out.resize(size_t(sequence->GetResidues(out.data(), int32_t(out.size()), 0, 0)));
           return out;
         });
       },
       "W", "Typing"},
  };
}

void NotebookDocument::ForEachTypingCase(const TypingCheck& check) {
  for (const TypingCase& c : TypingCases()) {
    SCOPED_TRACE(c.what);
    TNotebookDocument* document = NewNotebook();
    TWindow* window = WindowOf(document);
    const std::function<std::string()> state = c.prepare(document);
    check(c, document, state, [&] {
      if (std::string(c.part).size() == 1) qttest::Type(window, c.part);
      else qttest::Key(window, c.part);
      qttest::Settle();
    });
    Close(document);
  }
}

// Mend: keys typed after a save with the caret not moved joined the typing the history had
// counted before the save, so the notebook read unchanged (Save grey, Close not asking) while its
// file lacked them; so did arrow keys moving figures. A save ends the typing and the move: what
// comes next is a change of its own, and its undo brings the notebook back to what was saved.
// A table figure's cell being typed in keeps its field through the save (the save took the field
// out of the cell, and the keys typed next went nowhere).
TEST_F(NotebookDocument, WhatJoinsTheLastCommandAfterASaveIsAChange) {
  ForEachTypingCase([&](const TypingCase& c, TNotebookDocument* document, const std::function<std::string()>& state,
                        const std::function<void()>& press) {
    TWindow* window = WindowOf(document);
    auto expectChanged = [&](bool changed) {
      EXPECT_EQ(document->IsChanged(), changed);
      fApp->SetUpMenus();
      EXPECT_EQ(IsCommandEnabled(cSave), changed);
      EXPECT_EQ(IsCommandEnabled(cRevert), changed);
    };
    for (int i = 0; i < 3; ++i) press();
    SaveAs(document, fDir.Path() / (std::string(c.what) + ".nbk"));
    const std::string saved = state();
    expectChanged(false);
    press();
    ASSERT_NE(state(), saved);
    expectChanged(true);
    // The part after the save is undone by itself, back to what was saved.
    qttest::Key(window, "z", cmdKey);
    EXPECT_EQ(state(), saved);
    expectChanged(false);
    qttest::Key(window, "z", cmdKey | shiftKey);
    expectChanged(true);
    // Saved with Ctrl+S, the next part is a change again.
    qttest::Key(window, "s", cmdKey);
    expectChanged(false);
    press();
    expectChanged(true);
  });
}

// Keys typed after a save and taken back by Undo leave the notebook as its file holds it: it reads
// unchanged (Save and Revert grey, Close does not ask), and Redo makes it changed again. (Every
// key after a typing's first counted as a change of its own: after the Undo the notebook still
// read changed.) The Edit menu names what Undo and Redo take back and do again.
TEST_F(NotebookDocument, TypingTakenBackByUndoLeavesTheNotebookAsSaved) {
  ForEachTypingCase([&](const TypingCase& c, TNotebookDocument* document, const std::function<std::string()>& state,
                        const std::function<void()>& press) {
    TWindow* window = WindowOf(document);
    SaveAs(document, fDir.Path() / (std::string(c.what) + ".nbk"));
    const std::string saved = state();
    for (int i = 0; i < 3; ++i) press();
    ASSERT_NE(state(), saved);
    EXPECT_TRUE(document->IsChanged());
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cUndo), std::string("Undo ") + c.name);
    qttest::Key(window, "z", cmdKey);
    EXPECT_EQ(state(), saved);
    EXPECT_FALSE(document->IsChanged());
    fApp->SetUpMenus();
    EXPECT_EQ(GetMenuCommandText(cRedo), std::string("Redo ") + c.name);
    EXPECT_FALSE(IsCommandEnabled(cSave));
    qttest::Key(window, "z", cmdKey | shiftKey);
    EXPECT_TRUE(document->IsChanged());
    qttest::Key(window, "z", cmdKey);
    EXPECT_FALSE(document->IsChanged());
  });
}

// A key whose change the disk refuses, from each of the first writes on, leaves what it was
// typed into as it was when the alert says the notebook is as it was before it; otherwise the key
// is there and the notebook reads changed. Typed again once the disk takes it, the key goes in.
// A Save As the disk refused comes first: the next change writes back what it left in the
// notebook's file before anything else. (A key refused in a table figure's cell stayed in the
// cell's field under that alert.)
TEST_F(NotebookDocument, AKeyTheDiskRefusesIsTakenBackOrAChange) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  for (int64_t failAt = 1; failAt <= 3; ++failAt) {
    SCOPED_TRACE("refused from write " + std::to_string(failAt));
    ForEachTypingCase([&](const TypingCase& c, TNotebookDocument* document, const std::function<std::string()>& state,
                          const std::function<void()>& press) {
      const std::filesystem::path path = fDir.Path() / (std::string(c.what) + " " + std::to_string(failAt) + ".nbk");
      SaveAs(document, path);
      {
        FailingWrites full(2);
        EXPECT_NE(FailureOf([&] { SaveAs(document, path); }).first, 0);
      }
      const std::string before = state();
      alerts.clear();
      {
        FailingWrites full(failAt);
        press();
      }
      const std::string notMade = "The change could not be made, so \xD2" + document->GetTitle() + "\xD3 is as it was before it.";
      const bool refused =
          std::any_of(alerts.begin(), alerts.end(), [&](const std::string& alert) { return alert.starts_with(notMade); });
      if (refused) {
        EXPECT_EQ(state(), before);
        EXPECT_FALSE(document->IsChanged());
      } else {
        EXPECT_NE(state(), before);
        EXPECT_TRUE(document->IsChanged());
      }
      alerts.clear();
      press();
      EXPECT_NE(state(), before) << ::testing::PrintToString(alerts);
      EXPECT_TRUE(document->IsChanged());
    });
  }
}

// A text box made with the tool by a click or a drag, then typed in, in a notebook never saved or
// saved (a Save As refused after, so that the edits write into the file), the disk refusing from each of its first writes on or at that write alone: every step
// the alert calls refused (the box made, a key) leaves the notebook as it was before that step
// (its text, its figures, each text box's text) and its change count too; once the disk takes
// writes again, what the notebook holds is what it shows.
TEST_F(NotebookDocument, ATextBoxMadeAndTypedInWhileTheDiskRefusesIsWholeOrAsItWas) {
  // The refusal's words, naming the notebook (Mac OS Roman, as alerts hold them).
  const auto notMade = [](TNotebookDocument* d) {
    return "The change could not be made, so \xD2" + std::string(d->GetTitle()) + "\xD3 is as it was before it.";
  };
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const auto holds = [](TNotebookDocument* d) {
    std::string out = ViewOf(d)->GetText(0, ViewOf(d)->GetTextLength()) + "|" + std::to_string(ViewOf(d)->GetChildren().size());
    for (TChildView* child : ViewOf(d)->GetChildren())
      if (auto* box = dynamic_cast<TSidebarView*>(child)) out += "|box " + box->GetPane()->GetText(0, box->GetPane()->GetTextLength());
    return out;
  };
  int refused = 0;
  for (const bool saved : {false, true})
    for (const bool drag : {false, true})
      for (const bool alone : {false, true})
        for (int64_t failAt = 1; failAt <= 10; ++failAt) {
          SCOPED_TRACE(std::string(saved ? "saved" : "never saved") + (drag ? ", drawn" : ", clicked") +
                       ", refused at write " + std::to_string(failAt) + (alone ? " alone" : " on"));
          TNotebookDocument* document = NewNotebook();
          TWindow* window = WindowOf(document);
          window->Select();
          qttest::Type(window, "Notes");
          qttest::Settle();
          if (saved) {
            SaveAs(document, fDir.Path() / ("box " + std::to_string(failAt) + ".nbk"));
            // A refused Save As leaves its file to write back at the next change: the edits write.
            FailingWrites full(2);
            EXPECT_NE(FailureOf([&] { SaveAs(document, fDir.Path() / ("box " + std::to_string(failAt) + ".nbk")); }).first, 0);
          }
          alerts.clear();
          {
            FailingWrites full(failAt, alone ? 1 : INT64_MAX);
            std::vector<std::function<void()>> steps;
            steps.push_back([&] {
              ViewOf(document)->HandleMenuCommand(MenuItemCommand(kToolsMenu, 2));  // the text box
              if (drag) qttest::Drag(window, InWindow(ViewOf(document), VPoint{300, 60}), InWindow(ViewOf(document), VPoint{360, 260}), 6);
              else qttest::Click(window, InWindow(ViewOf(document), VPoint{300, 60}));
            });
            for (const char* key : {"G", "e", "l"}) steps.push_back([&window, key] { qttest::Type(window, key); });
            for (const auto& step : steps) {
              const std::string before = holds(document);
              const int32_t changes = document->GetChangeCount();
              const size_t shown = alerts.size();
              step();
              qttest::Settle();
              if (alerts.size() > shown && alerts[shown].starts_with(notMade(document))) {
                ++refused;
                EXPECT_EQ(holds(document), before) << ::testing::PrintToString(alerts);
                EXPECT_EQ(document->GetChangeCount(), changes);
              }
            }
          }
          if (saved && !document->IsChanged()) {
            const std::filesystem::path copy = fDir.Path() / "read again.nbk";
            std::filesystem::copy_file(fDir.Path() / ("box " + std::to_string(failAt) + ".nbk"), copy,
                                       std::filesystem::copy_options::overwrite_existing);
            TNotebookDocument* read = OpenNotebook(copy);
            EXPECT_EQ(holds(read), holds(document));
            Close(read);
          }
          Close(document);
        }
  EXPECT_GT(refused, 0);
}

// Keys typed into a table figure's cell within one event make a typing command each, the later ones
// waiting for the first: when the disk refuses the first, all of them leave the cell's field, which
// shows what it held before, and the alert says the notebook is as it was. (The field kept the keys
// of all but the last.)
TEST_F(NotebookDocument, KeysTypedIntoACellInOneEventAndRefusedLeaveTheField) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const TypingCase cell = TypingCases().at(3);
  ASSERT_EQ(std::string(cell.what), "a table figure's cell");
  TNotebookDocument* document = NewNotebook();
  const std::function<std::string()> state = cell.prepare(document);
  qttest::Type(WindowOf(document), "Gel");
  qttest::Settle();
  SaveAs(document, fDir.Path() / "Cells.nbk");
  {
    // A refused Save As leaves its file to write back at the next change.
    FailingWrites full(2);
    EXPECT_NE(FailureOf([&] { SaveAs(document, fDir.Path() / "Cells.nbk"); }).first, 0);
  }
  alerts.clear();
  const std::string before = state();
  ASSERT_EQ(before, "Gel|Gel");
  {
    FailingWrites full(1);
    TDispatcher::Get()->RunGuarded([&] { qttest::Type(WindowOf(document), "AAT"); });
    qttest::Settle();
  }
  ASSERT_FALSE(alerts.empty());
  EXPECT_TRUE(alerts.front().starts_with("The change could not be made, so \xD2" + document->GetTitle() + "\xD3 is as it was before it."))
      << alerts.front();
  EXPECT_EQ(state(), before);
  EXPECT_FALSE(document->IsChanged());
  // The field takes keys again once the disk does.
  qttest::Type(WindowOf(document), "A");
  qttest::Settle();
  EXPECT_EQ(state(), "GelA|Gel");
  EXPECT_TRUE(document->IsChanged());
  Close(document);
}

// Arrow keys pressed within one event add to the move the first of them makes, which waits to be
// performed: when the disk refuses that move, the figure stays where it was before all of them,
// as the alert says, and the notebook reads unchanged. Pressed again once the disk takes the
// change, the keys move the figure, and Undo takes the move back. (The figure stayed moved by
// the keys after the first.)
TEST_F(NotebookDocument, ArrowKeysInOneEventWhoseMoveIsRefusedLeaveTheFigureWhereItWas) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  struct Case {
    std::vector<const char*> keys;
    VPoint moved;  // the figure's top left moves by this once the keys are taken
  };
  const std::vector<Case> cases = {
      {{"Right", "Right"}, VPoint{0, 2}},
      {{"Down", "Left", "Left"}, VPoint{1, -2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<std::string>(c.keys.begin(), c.keys.end())));
    TNotebookDocument* document = NewNotebook();
    TWindow* window = WindowOf(document);
    TChildView* figure = MakeRectangleFigure(ViewOf(document), VRect{100, 100, 150, 200});
    ViewOf(document)->SelectChild(figure, false, false, true);
    const std::filesystem::path path = fDir.Path() / "Moves.nbk";
    SaveAs(document, path);
    {
      // A refused Save As leaves its file to write back at the next change.
      FailingWrites full(2);
      EXPECT_NE(FailureOf([&] { SaveAs(document, path); }).first, 0);
    }
    const auto press = [&] {
      TDispatcher::Get()->RunGuarded([&] {
        for (const char* key : c.keys) qttest::Key(window, key);
      });
      qttest::Settle();
    };
    const VRect before = figure->GetBounds();
    alerts.clear();
    {
      FailingWrites full(1);
      press();
    }
    ASSERT_FALSE(alerts.empty());
    EXPECT_TRUE(alerts.front().starts_with("The change could not be made, so \xD2" + document->GetTitle() + "\xD3 is as it was before it."))
        << alerts.front();
    EXPECT_EQ(figure->GetBounds(), before);
    EXPECT_FALSE(document->IsChanged());
    alerts.clear();
    press();
    EXPECT_TRUE(alerts.empty()) << ::testing::PrintToString(alerts);
    EXPECT_EQ(figure->GetBounds().top, before.top + c.moved.v);
    EXPECT_EQ(figure->GetBounds().left, before.left + c.moved.h);
    EXPECT_TRUE(document->IsChanged());
    qttest::Key(window, "z", cmdKey);
    EXPECT_EQ(figure->GetBounds(), before);
    Close(document);
  }
}

// A rectangle whose showing where its bounds say fails (for want of memory, as the panes of a
// sequence figure or map may when they follow their figure): its bounds change first, as every
// figure's do.
class CFollowingFailsRect : public TRectView {
 public:
  enum class Fails { kNever, kOnceAFileWriteWasTried, kAlways };
  explicit CFollowingFailsRect(const TRectView& prototype) : TRectView(prototype, nullptr) {}
  void SetBounds(const VRect& bounds, bool redraw) override {
    TRectView::SetBounds(bounds, redraw);
    if (fFails == Fails::kAlways || (fFails == Fails::kOnceAFileWriteWasTried && CountedFileWrites() > 0))
      ThrowCException(memFullErr);
  }
  Fails fFails = Fails::kNever;
};

// Mend: arrow keys pressed within one event whose move fails, among the selected figures one that
// fails to show itself where it is moved, ended the program (the disk refused the move: the
// figures were taken back in the move's destructor, which the failure left) or left that figure
// moved while the alert said the notebook was as it was (it failed as the keys moved it: the
// figures after it stayed, and the move forgot the step). Every figure goes back to where it was,
// each failure is told, and the keys move them again once nothing fails; Undo takes them back.
TEST_F(NotebookDocument, ArrowKeysWhoseMoveFailsWhileAFigureFailsToShowLeaveTheFiguresWhereTheyWere) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  using Fails = CFollowingFailsRect::Fails;
  const struct {
    const char* what;
    Fails fails;
    int64_t failingWrite;  // the write the disk refuses while the keys are pressed (0: none)
  } cases[] = {
      {"the disk refuses the move, then the figure fails to show back in its place", Fails::kOnceAFileWriteWasTried, 1},
      {"the figure fails to show where the keys move it", Fails::kAlways, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TNotebookDocument* document = NewNotebook();
    TWindow* window = WindowOf(document);
    TParentView* view = ViewOf(document);
    std::unique_ptr<TChildView> prototype(MakeToolPrototype(kRectViewKind));
    auto* failing = new CFollowingFailsRect(*dynamic_cast<TRectView*>(prototype.get()));
    failing->SetBounds(VRect{100, 100, 150, 200}, false);
    view->AddChild(failing, false, false);
    TChildView* plain = MakeRectangleFigure(view, VRect{200, 100, 250, 200});
    view->SelectChild(failing, false, false, true);
    view->SelectChild(plain, true, false, true);
    ASSERT_EQ(view->CountSelectedChildren(), 2);
    const std::filesystem::path path = fDir.Path() / "Moves.nbk";
    SaveAs(document, path);
    if (c.failingWrite != 0) {
      // A refused Save As leaves its file to write back at the next change.
      FailingWrites full(2);
      EXPECT_NE(FailureOf([&] { SaveAs(document, path); }).first, 0);
    }
    const VRect before[] = {failing->GetBounds(), plain->GetBounds()};
    const auto press = [&] {
      TDispatcher::Get()->RunGuarded([&] {
        for (const char* key : {"Right", "Right", "Down"}) qttest::Key(window, key);
      });
      qttest::Settle();
    };
    alerts.clear();
    failing->fFails = c.fails;
    {
      FailingWrites full(c.failingWrite != 0 ? c.failingWrite : INT64_MAX);
      press();
    }
    failing->fFails = Fails::kNever;
    const std::string asItWas = "The change could not be made, so \xD2" + document->GetTitle() + "\xD3 is as it was before it.";
    EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(), [&](const std::string& a) { return a.starts_with(asItWas); }))
        << ::testing::PrintToString(alerts);
    EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(), [](const std::string& a) { return a.find("memory") != std::string::npos; }))
        << ::testing::PrintToString(alerts);
    EXPECT_EQ(failing->GetBounds(), before[0]);
    EXPECT_EQ(plain->GetBounds(), before[1]);
    EXPECT_FALSE(document->IsChanged());
    alerts.clear();
    press();
    EXPECT_TRUE(alerts.empty()) << ::testing::PrintToString(alerts);
    for (size_t i = 0; TChildView* figure : {static_cast<TChildView*>(failing), plain}) {
      EXPECT_EQ(figure->GetBounds().top, before[i].top + 1);
      EXPECT_EQ(figure->GetBounds().left, before[i++].left + 2);
    }
    EXPECT_TRUE(document->IsChanged());
    qttest::Key(window, "z", cmdKey);
    EXPECT_EQ(failing->GetBounds(), before[0]);
    EXPECT_EQ(plain->GetBounds(), before[1]);
    Close(document);
  }
}

// Mend: keys typed into a sequence figure's residues went nowhere once the notebook's window had
// been behind another and came back: the figure's editor took the keys from its own residue pane.
// Whatever had the keys keeps them when its window comes back to the front.
TEST_F(NotebookDocument, KeysGoOnWhereTheyWentWhenTheWindowComesBack) {
  ForEachTypingCase([&](const TypingCase&, TNotebookDocument* document, const std::function<std::string()>& state,
                        const std::function<void()>& press) {
    press();
    const std::string before = state();
    Close(NewNotebook("Other"));
    WindowOf(document)->Select();
    qttest::Settle();
    press();
    EXPECT_NE(state(), before);
  });
}

// Mend: a figure's comment edited in its Info window left the notebook reading unchanged (Save
// grey, Close not asking), and an edit still held by the window when the notebook closed went with
// it: the edit was lost. An edit applied to a figure's information is a change of its notebook; the
// window applies its edits when it closes, when it goes behind another window, and when a document
// is about to close.
TEST_F(NotebookDocument, AFiguresInfoEditedIsAChangeTheNotebookSavesOrAsksAbout) {
  struct Case {
    const char* what;
    std::function<void(TNotebookDocument*, TWindow* infoWindow)> then;
    bool saveOffered;  // the notebook's Save is in the menu (it is not with the Info window in front)
  };
  const std::vector<Case> cases = {
      {"the Info window closed", [](TNotebookDocument*, TWindow* info) { info->Close(); }, true},
      {"the notebook brought to the front", [](TNotebookDocument* d, TWindow*) { WindowOf(d)->Select(); }, true},
      {"the Info window left in front", [](TNotebookDocument*, TWindow*) {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path path = fDir.Path() / (std::string(c.what) + ".nbk");
    TNotebookDocument* document = NewNotebook("Gel");
    MakeRectangleFigure(ViewOf(document), VRect{100, 100, 150, 200});
    SaveAs(document, path);
    ASSERT_FALSE(document->IsChanged());
    TGeneralInfo* info = ViewOf(document)->GetChildren().at(0)->GetInfo();
    info->OpenInfoWindow();
    qttest::Settle();
    TWindow* infoWindow = info->GetInfoView()->GetWindow();
    auto* pane = dynamic_cast<TView*>(infoWindow->FindSubView('comm'));
    ASSERT_NE(pane, nullptr);
    VRect box = pane->GetExtent();
    pane->LocalToWindow(box);
    qttest::Click(infoWindow, VPoint{box.top + 10, box.left + 10});
    qttest::Type(infoWindow, "lane 3");
    qttest::Settle();
    c.then(document, infoWindow);
    qttest::Settle();
    fApp->SetUpMenus();
    EXPECT_EQ(IsCommandEnabled(cSave), c.saveOffered);
    // Closing asks, and Save keeps the comment.
    std::vector<std::string> asked;
    SetAlertPresenter([&](const AlertContent& alert) {
      asked.push_back(alert.message);
      return int16_t(1);  // Save
    });
    document->Close(false);
    qttest::Settle();
    SetAlertPresenter({});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].find("Save the changes"), std::string::npos) << asked[0];
    TNotebookDocument* back = OpenNotebook(path);
    ASSERT_NE(back, nullptr);
    CHandleOwner comment(ViewOf(back)->GetChildren().at(0)->GetInfo()->GetCommentText());
    EXPECT_EQ(HandleToString(comment.Get()), "lane 3");
    Close(back);
  }
}

TEST_F(NotebookDocument, ExportWritesThePlainTextAsUtf8Lines) {
  TNotebookDocument* document = NewNotebook("Gel");
  SetText(ViewOf(document), "Lane 1: ladder\rLane 2: 37\xA1" "C digest");
  const std::filesystem::path target = fDir.Path() / "gel.txt";
  WriteFileBytes(target, "an older export that is much longer than the new one");
  CSaveAnswer answer(target);
  ClearLastAlert();
  document->ExportAsText();
  EXPECT_EQ(answer.fProposed, "Gel.txt");
  EXPECT_EQ(answer.fTitle, "Export as Text File");
  EXPECT_EQ(ReadFileBytes(target), "Lane 1: ladder\nLane 2: 37\xC2\xB0" "C digest");
  EXPECT_EQ(GetLastAlert().id, 0);
}

// Mend: Export Text proposed "gel.nbk.txt" for a notebook saved as "gel.nbk". An extension the
// program knows is replaced; other dots stay.
TEST_F(NotebookDocument, ExportProposesTheNotebooksNameWithTxtInPlaceOfItsExtension) {
  TNotebookDocument* saved = NewNotebook("Gel");
  SetText(ViewOf(saved), "Lane 1: ladder");
  SaveAs(saved, fDir.Path() / "gel.nbk");
  CSaveAnswer answer(fDir.Path() / "gel.txt");
  saved->ExportAsText();
  EXPECT_EQ(answer.fProposed, "gel.txt");
  const std::pair<const char*, const char*> titles[] = {
      {"Digest.NBK", "Digest.txt"}, {"notes.txt", "notes.txt"}, {"E. coli K-12", "E. coli K-12.txt"}, {"", "untitled.txt"}};
  for (const auto& [title, proposed] : titles) {
    SCOPED_TRACE(title);
    TNotebookDocument* document = NewNotebook(title);
    document->ExportAsText();
    EXPECT_EQ(answer.fProposed, proposed);
  }
}

// Mend: a failed export is reported in an alert, not swallowed.
TEST_F(NotebookDocument, AnExportThatCannotBeWrittenIsShownInAnAlert) {
  TNotebookDocument* document = NewNotebook("Gel");
  SetText(ViewOf(document), "Lane 1: ladder");
  CSaveAnswer answer(fDir.Path() / "no such folder" / "gel.txt");
  ClearLastAlert();
  document->ExportAsText();
  EXPECT_NE(GetLastAlert().id, 0);
  EXPECT_FALSE(std::filesystem::exists(answer.fAnswer));
  EXPECT_FALSE(document->IsChanged());
}

// Mend: a notebook saved as the file of a document open in another window (a sequence document's
// pbr2.nuc), or its text exported there, left two windows on one file, and the first save of either
// destroyed the other. The file of an open document is refused in an alert that names it; nothing
// is written, and the notebook keeps its title and its changes. Its own file takes no export
// either: the notebook would read saved while its file held the text.
TEST_F(NotebookDocument, SaveAsAndExportRefuseTheFileOfAnOpenDocument) {
  auto* sequences = dynamic_cast<TFileBasedDocument*>(fApp->NewDocumentWithTitle(kNewDNACommand, "pbr2"));
  ASSERT_NE(sequences, nullptr);
  const std::filesystem::path nuc = fDir.Path() / "pbr2.nuc";
  sequences->SaveAs(SpecFromPath(nuc));
  const std::string before = ReadFileBytes(nuc);
  TNotebookDocument* saved = NewNotebook("Gel");
  SetText(ViewOf(saved), "Lane 1: ladder");
  SaveAs(saved, fDir.Path() / "gel.nbk");
  const std::string notebookBefore = ReadFileBytes(fDir.Path() / "gel.nbk");
  TNotebookDocument* notes = NewNotebook("Notes");
  qttest::Type(WindowOf(notes), "Lane 2");
  qttest::Settle();
  ASSERT_TRUE(notes->IsChanged());

  const struct {
    TNotebookDocument* document;
    std::filesystem::path target;
    CommandNumber command;
    int16_t alert = kFileIsOpenAlertID;
    const char* says = " is open in";
  } cases[] = {
      {notes, nuc, cSaveAs},
      {notes, nuc, cSaveCopy},
      {notes, nuc, cExportNotebookText},
      {saved, nuc, cExportNotebookText},
      // The notebook's own file: closing it would not help, so the alert does not ask for that.
      {saved, fDir.Path() / "gel.nbk", cExportNotebookText, kExportOntoItselfAlertID, " is the file of this document"},
      {saved, fDir.Path() / "gel.nbk", cPrintToPDF, kExportOntoItselfAlertID, " is the file of this document"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.target.string());
    const Str255 title = c.document->GetTitle();
    const bool changed = c.document->IsChanged();
    CSaveAnswer answer(c.target);
    ClearLastAlert();
    WindowOf(c.document)->Select();
    fApp->MenuCommandChosen(c.command);
    qttest::Settle();
    EXPECT_EQ(GetLastAlert().id, c.alert);
    EXPECT_NE(GetLastAlert().text.find("\xD2" + c.target.filename().string() + "\xD3" + c.says), std::string::npos)
        << GetLastAlert().text;
    EXPECT_EQ(ReadFileBytes(nuc), before);
    EXPECT_EQ(ReadFileBytes(fDir.Path() / "gel.nbk"), notebookBefore);
    EXPECT_FALSE(sequences->IsChanged());
    EXPECT_EQ(c.document->GetTitle(), title);
    EXPECT_EQ(c.document->IsChanged(), changed);
  }
  // Another name is written.
  CSaveAnswer answer(fDir.Path() / "notes.nbk");
  WindowOf(notes)->Select();
  fApp->MenuCommandChosen(cSaveAs);
  EXPECT_EQ(notes->GetTitle(), "notes.nbk");
  EXPECT_FALSE(notes->IsChanged());
}

// Mend: the File menu's Export All Sequences (1202, the number the notebook also answers) stays
// grey while a notebook is in front; the notebook's own Export Text item is the one enabled.
TEST_F(NotebookDocument, OnlyTheNotebooksOwnExportItemIsEnabled) {
  TNotebookDocument* document = NewNotebook("Gel");
  SetText(ViewOf(document), "Lane 1: ladder");
  fApp->SetUpMenus();
  EXPECT_FALSE(IsCommandEnabled(kExportAllCommand));
  EXPECT_FALSE(IsCommandEnabled(kExportSelectedCommand));
  EXPECT_TRUE(IsCommandEnabled(cExportNotebookText));
  const std::filesystem::path target = fDir.Path() / "gel.txt";
  CSaveAnswer answer(target);
  fApp->MenuCommandChosen(cExportNotebookText);
  EXPECT_EQ(ReadFileBytes(target), "Lane 1: ladder");
}

TEST_F(NotebookDocument, ImportedTextIsAppendedInTheProgramsCharacters) {
  TNotebookDocument* document = NewNotebook("Gel");
  SetText(ViewOf(document), "Notes: ");
  const std::filesystem::path source = fDir.Path() / "protocol.txt";
  WriteFileBytes(source, "Incubate at 37\xC2\xB0" "C\nfor 1 h");
  TFile file('TEXT', kUnknownType);
  file.SpecifyPath(source);
  document->ImportTextFile(kImportNotebookCommand, file);
  TNotebookView* view = ViewOf(document);
  EXPECT_EQ(view->GetText(0, view->GetTextLength()), "Notes: Incubate at 37\xA1" "C\rfor 1 h");
  // A file that cannot be read fails (and the command's caller shows it): nothing is appended.
  TFile missing('TEXT', kUnknownType);
  missing.SpecifyPath(fDir.Path() / "missing.txt");
  EXPECT_THROW(document->ImportTextFile(kImportNotebookCommand, missing), CException_AC);
  EXPECT_EQ(view->GetTextLength(), 31);
}

// Mend: after a typing step was undone, File > Import Text into Notebook… left Redo in place, and
// Redo typed the old characters at their old offset, inside the imported text. A change made
// outside typing ends what Redo could do; the import itself is undone and redone whole.
TEST_F(NotebookDocument, AChangeAfterAnUndoneTypingStepLeavesNothingToRedo) {
  const std::filesystem::path source = fDir.Path() / "protocol.txt";
  WriteFileBytes(source, "Incubate at 37\xC2\xB0" "C");
  SetAlertPresenter([](const AlertContent&) { return int16_t(1); });
  struct Case {
    const char* name;
    std::function<void(TNotebookDocument*)> change;
    const char* after;
    bool undone;  // Undo takes the change back
  };
  const Case cases[] = {
      {"File > Import Text into Notebook",
       [&](TNotebookDocument* document) {
         TFile file('TEXT', kUnknownType);
         file.SpecifyPath(source);
         document->ImportTextFile(kImportNotebookCommand, file);
       },
       "Notes: Incubate at 37\xA1" "C", true},
      {"Replace All",
       [](TNotebookDocument* document) {
         TNotebookSearcher* searcher = GetNotebookSearcher();
         searcher->SetTarget(ViewOf(document));
         searcher->GetState().fWrapAround = true;
         searcher->GetState().fFindText = "Notes";
         searcher->GetState().fReplaceText = "Lanes";
         EXPECT_EQ(searcher->ReplaceAll(), 1);
       },
       "Lanes: ", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TNotebookDocument* document = NewNotebook("Gel");
    TNotebookView* view = ViewOf(document);
    TWindow* window = WindowOf(document);
    qttest::Click(window, InWindow(view, VPoint{60, 100}));
    SetText(view, "Notes: ");
    view->SetSelection(7, 7, true);
    qttest::Type(window, "ladder");
    qttest::Key(window, "z", cmdKey);
    ASSERT_EQ(view->GetText(0, view->GetTextLength()), "Notes: ");
    c.change(document);
    EXPECT_EQ(view->GetText(0, view->GetTextLength()), c.after);
    qttest::Key(window, "z", cmdKey | shiftKey);
    EXPECT_EQ(view->GetText(0, view->GetTextLength()), c.after);
    if (c.undone) {
      qttest::Key(window, "z", cmdKey);
      EXPECT_EQ(view->GetText(0, view->GetTextLength()), "Notes: ");
      qttest::Key(window, "z", cmdKey | shiftKey);
      EXPECT_EQ(view->GetText(0, view->GetTextLength()), c.after);
    }
    EXPECT_TRUE(document->IsChanged());
    Close(document);
  }
  SetAlertPresenter({});
}

// Where each paragraph's first line starts and how far the widest line reaches.
struct LaidOutLines {
  std::vector<int32_t> tops;
  int32_t right = 0;
};
LaidOutLines LinesOf(TProseView* view) {
  LaidOutLines lines;
  const std::string text = view->GetText(0, view->GetTextLength());
  for (size_t start = 0; start < text.size(); start = text.find('\r', start) + 1) {
    lines.tops.push_back(ProseLineBoundsAt(view->GetDoc(), int32_t(start)).top);
    if (text.find('\r', start) == std::string::npos) break;
  }
  for (int32_t offset = 0; offset < view->GetTextLength(); ++offset)
    lines.right = std::max(lines.right, ProseLineBoundsAt(view->GetDoc(), offset).right);
  return lines;
}

// The letters a biologist writes every day survive import, saving, opening and export: those
// Mac OS Roman lacks (Greek, the multiplication sign, the Greek mu beside the micro sign) are kept
// as Symbol-font runs; what no stored text holds is left out and named in an alert, never
// written as "?". Each line of the file is a line of the page at once.
TEST_F(NotebookDocument, GreekLettersSurviveImportSaveOpenAndExport) {
  TNotebookDocument* document = NewNotebook("Assay");
  const std::string kept =
      "\xCE\xB2-lactamase and \xCE\xB1-amylase\n5 \xC2\xB5g in 2 \xCE\xBCM, 3 \xC3\x85, 37 \xC2\xB0" "C \xC2\xB1 2, 3 \xC3\x97 4\n"
      "\xCE\xB3\xCE\xB4 T cells, \xCE\xBA and \xCE\xBB chains\nLeft out: ";
  const std::filesystem::path source = fDir.Path() / "assay.txt";
  WriteFileBytes(source, kept + "\xE2\x98\x83 \xF0\x9F\x98\x80 \xE2\x98\x83\n");
  std::vector<AlertContent> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert);
    return int16_t(1);
  });
  TFile file('TEXT', kUnknownType);
  file.SpecifyPath(source);
  document->ImportTextFile(kImportNotebookCommand, file);
  SetAlertPresenter({});
  TNotebookView* view = ViewOf(document);
  const std::string expected = kept + "  \n";
  auto inNotebook = [](std::string utf8) {
    std::replace(utf8.begin(), utf8.end(), '\n', '\r');
    return utf8;
  };
  EXPECT_EQ(view->GetTextUTF8(0, view->GetTextLength()), inNotebook(expected));
  EXPECT_EQ(view->GetText(0, view->GetTextLength()).find('?'), std::string::npos);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].message,
            "3 characters of \xD2" "assay.txt\xD3 cannot be stored in this program's text and were left out: snowman (U+2603), grinning face (U+1F600) "
            "(the first on line 4).");
  // The page shows the file's four lines, one under the other, none wider than the page.
  const LaidOutLines lines = LinesOf(view);
  ASSERT_EQ(lines.tops.size(), 4u);
  EXPECT_TRUE(std::is_sorted(lines.tops.begin(), lines.tops.end()));
  EXPECT_EQ(std::adjacent_find(lines.tops.begin(), lines.tops.end()), lines.tops.end());
  EXPECT_LE(lines.right, view->GetPageWidth());
  // The Greek letters are drawn in the Symbol font, the rest in the font it was in.
  EXPECT_EQ(GetProseStyle(view->GetDoc(), 0, 1).fontName, "Symbol");
  EXPECT_NE(GetProseStyle(view->GetDoc(), 1, 2).fontName, "Symbol");

  const std::filesystem::path saved = fDir.Path() / "Assay.nbk";
  SaveAs(document, saved);
  Close(document);
  document = OpenNotebook(saved);
  ASSERT_NE(document, nullptr);
  view = ViewOf(document);
  EXPECT_EQ(view->GetTextUTF8(0, view->GetTextLength()), inNotebook(expected));
  const std::filesystem::path exported = fDir.Path() / "assay export.txt";
  CSaveAnswer answer(exported);
  document->ExportAsText();
  EXPECT_EQ(ReadFileBytes(exported), expected);
}

// Keys typed into a saved notebook's text while the disk refuses its writes, from each of the
// first writes on: the notebook either holds the keys and reads changed, or holds what its file
// holds. (A key that came before the typing command of the first one was performed went into the
// text at once; when the command then failed, the text kept that key while the notebook read
// unchanged, and closing lost it without a question.)
TEST_F(NotebookDocument, KeysTypedWhileTheDiskRefusesAreTakenBackOrAChange) {
  SetAlertPresenter([](const AlertContent&) { return int16_t(1); });
  for (int64_t failAt = 1; failAt <= 6; ++failAt) {
    SCOPED_TRACE("refused from write " + std::to_string(failAt));
    TNotebookDocument* document = NewNotebook("Gel");
    ViewOf(document)->TargetAndSelect(0, 0, true);
    qttest::Type(WindowOf(document), "Lane 1 ladder");
    qttest::Settle();
    SaveAs(document, fDir.Path() / ("Gel " + std::to_string(failAt) + ".nbk"));
    // A cut taken back by Revert, and Redo with nothing to redo.
    ViewOf(document)->TargetAndSelect(2, 5, true);
    fApp->MenuCommandChosen(cProseCut);
    qttest::Settle();
    fApp->MenuCommandChosen(cRevert);
    qttest::Settle();
    fApp->MenuCommandChosen(cRedo);
    qttest::Settle();
    ViewOf(document)->TargetAndSelect(2, 2, true);
    {
      // Both keys come while one event is handled: the typing command the first one posts is
      // performed when the event ends.
      FailingWrites full(failAt);
      TDispatcher::Get()->RunGuarded([&] { qttest::Type(WindowOf(document), "TG"); });
      qttest::Settle();
    }
    const std::string text = ViewOf(document)->GetText(0, ViewOf(document)->GetTextLength());
    if (document->IsChanged()) EXPECT_EQ(text, "LaTGne 1 ladder");
    else EXPECT_EQ(text, "Lane 1 ladder") << "the notebook reads unchanged";
    Close(document);
  }
  SetAlertPresenter({});
}

TEST_F(NotebookDocument, TheInfoWindowEditsTheCommentAsStyledText) {
  TNotebookDocument* document = NewNotebook("Gel");
  TChildView* figure = MakeRectangleFigure(ViewOf(document), VRect{100, 100, 150, 200});
  TGeneralInfo* info = figure->GetInfo();
  ASSERT_NE(info, nullptr);
  info->SetCommentText("stained", 7);
  info->OpenInfoWindow();
  ASSERT_TRUE(info->IsInfoWindowOpen());
  TWindow* window = info->GetInfoView()->GetWindow();
  auto* pane = dynamic_cast<TProseView*>(window->FindSubView('comm'));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(pane->GetText(0, pane->GetTextLength()), "stained");
  // Typed at its end and made bold, then written back when the window closes.
  VPoint p{pane->GetSize().v / 2, pane->GetSize().h / 2};
  pane->LocalToWindow(p);
  qttest::Click(window, p);
  pane->SetSelection(7, 7, true);
  qttest::Type(window, " overnight");
  ProseStyle bold;
  bold.faceBits = 1;
  bold.faceMask = 1;
  SetProseStyle(pane->GetDoc(), 8, 17, bold, 0);
  pane->NoteChange(kStyleChangeCode);
  fApp->CloseWindowByUser(window);
  qttest::Settle();
  EXPECT_FALSE(info->IsInfoWindowOpen());
  Handle text = info->GetCommentText();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(std::string(*text, size_t(GetHandleSize(text))), "stained overnight");
  DisposeHandle(text);
  // Shown again, the bold run is still there.
  info->OpenInfoWindow();
  auto* again = dynamic_cast<TProseView*>(info->GetInfoView()->GetWindow()->FindSubView('comm'));
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(GetProseStyle(again->GetDoc(), 8, 17).faceBits & 1, 1);
  EXPECT_EQ(GetProseStyle(again->GetDoc(), 0, 7).faceBits & 1, 0);
  info->CloseInfoWindow();
}

// A comment longer than its box (a GenBank header) is drawn inside the box's border: the line the
// box cuts at its foot is not drawn over the box's lower edge, which stays whole.
TEST_F(NotebookDocument, TheInfoWindowsCommentBoxKeepsItsLowerEdgeUnderALongComment) {
  TNotebookDocument* document = NewNotebook("Gel");
  TChildView* figure = MakeRectangleFigure(ViewOf(document), VRect{100, 100, 150, 200});
  TGeneralInfo* info = figure->GetInfo();
  ASSERT_NE(info, nullptr);
  std::string comment;
  for (int line = 0; line < 40; ++line) comment += "SOURCE      Yersinia pestis biovar Microtus WWWWW\r";
  info->SetCommentText(comment.data(), int32_t(comment.size()));
  info->OpenInfoWindow();
  TWindow* window = info->GetInfoView()->GetWindow();
  auto* pane = dynamic_cast<TProseView*>(window->FindSubView('comm'));
  ASSERT_NE(pane, nullptr);
  window->UpdateNow();
  qttest::Settle();
  VRect box = pane->GetExtent();
  pane->LocalToWindow(box);
  CPixelBuffer* pixels = window->GetPort()->Pixels();
  ASSERT_NE(pixels, nullptr);
  int32_t notBorder = 0;
  for (int32_t x = box.left + 1; x < box.right - 1; ++x)
    if ((pixels->GetPixel32(x, box.bottom - 1) & 0xFFFFFF) != 0x808080) ++notBorder;
  EXPECT_EQ(notBorder, 0) << "pixels of the lower edge drawn over by the text";
  info->CloseInfoWindow();
}

TEST_F(NotebookDocument, ResiduesHandedToATextViewKeepTheirRunsOfFaceAndColour) {
  TProseView view;
  view.SetProse(std::make_unique<TProse>());
  CProseSequenceText text(&view);
  std::unique_ptr<CStream_AC> stream = text.NewTextStream();
  stream->WriteBytes("ACGTACGTAC", 10);
  EXPECT_EQ(text.TextLength(), 10);
  ResidueStyle red;
  red.color = RGBColor{65535, 0, 0};
  ResidueStyle boldBlue;
  boldBlue.face = 1;
  boldBlue.color = RGBColor{0, 0, 65535};
  text.ApplyStyle(2, 5, red);
  text.ApplyStyle(5, 8, boldBlue);
  const auto runs = text.GetStyleRuns();
  ASSERT_GE(runs.size(), 3u);
  EXPECT_EQ(runs[1].first, 2);
  EXPECT_EQ(runs[1].second.color, red.color);
  EXPECT_EQ(runs[2].first, 5);
  EXPECT_EQ(runs[2].second, boldBlue);
  // Writing over characters keeps their styles.
  stream->SetPosition(5);
  stream->WriteBytes("NNN", 3);
  EXPECT_EQ(view.GetText(0, 10), "ACGTANNNAC");
  EXPECT_EQ(text.GetStyleRuns()[2].second, boldBlue);
  text.EmptyText();
  EXPECT_EQ(text.TextLength(), 0);
}

// A damaged notebook is refused as other files are: named, and called damaged (one byte of its
// figure data changed: the count of figures, the kind of the first figure).
TEST_F(NotebookDocument, ADamagedNotebookIsRefusedByNameAsDamaged) {
  const std::string notes = quillon::test::ReadFileBytes(quillon::test::SourcePath("fuzz/corpus/notebook_file/notes.nbk"));
  const struct {
    size_t at;
    uint8_t was;
  } flips[] = {{0xBD9, 0x01}, {0xBDB, 0x08}};
  for (const auto& flip : flips) {
    SCOPED_TRACE(flip.at);
    ASSERT_EQ(uint8_t(notes.at(flip.at)), flip.was);
    std::string damaged = notes;
    damaged[flip.at] = char(~flip.was);
    const std::filesystem::path path = fDir.Path() / "digest.nbk";
    quillon::test::WriteFileBytes(path, damaged);
    ExpectRefusedAsDamaged(*fApp, path);
  }
}

// Mend: a document copied by a program that drops the attribute holding its kind (cp, a zip
// archive, scp, a USB stick) was taken for the kind its name's extension says: a notebook saved as
// "pbr.nuc" was read as a DNA document ("The data ended too early"), and a copy without an
// extension was called no document or damaged. Such a copy opens as the kind its content is,
// whatever its name says; a sequence document without sequences takes its name's kind, else the
// measuring letter its kind gives a new document. A file cut short is still refused as damaged.
TEST_F(NotebookDocument, ACopyThatLostItsStoredKindOpensAsTheKindItHolds) {
  namespace fs = std::filesystem;
  const fs::path saved = fDir.Path() / "saved";
  fs::create_directory(saved);
  auto sequences = [&](CommandNumber command, const std::string& name, const std::vector<std::string>& residues) {
    auto* document = dynamic_cast<TSequenceDocument*>(fApp->NewDocumentWithTitle(command, name));
    EXPECT_NE(document, nullptr);
    if (document == nullptr) return;
    for (const std::string& r : residues)
      document->GetTree().AddNewSequence(0, "s", kTreeNewEntryFlags, 0)->InsertResidues(0, r.data(), int32_t(r.size()));
    // The settings keep the alignment's run, a stored object of the analyses.
    auto run = std::make_unique<TAnalysis>();
    run->SetState(kRunSaved);
    document->GetAlignmentInfo()->SetAlignmentRun(std::move(run));
    document->SaveAs(SpecFromPath(saved / name));
    document->Close(true);
  };
  {
    TNotebookDocument* notebook = NewNotebook("pbr");
    SetText(ViewOf(notebook), "pBR322 notes");
    SaveAs(notebook, saved / "pbr.nuc");  // the Save As dialog takes the name
    Close(notebook);
  }
  sequences(kNewDNACommand, "dna.nuc", {"ACGTTGCA", "GATTACA"});
  sequences(kNewPeptideCommand, "protein.pep", {"MKVLAT"});
  sequences(kNewPeptideCommand, "empty.pep", {});
  const struct {
    const char* from;
    const char* copy;
    CommandNumber opens;
  } cases[] = {
      {"pbr.nuc", "pbr copy.nuc", kOpenNotebookCommand}, {"pbr.nuc", "pbr", kOpenNotebookCommand},
      {"dna.nuc", "dna", kOpenDNACommand},               {"dna.nuc", "dna.pep", kOpenDNACommand},
      {"protein.pep", "protein", kOpenPeptideCommand},   {"protein.pep", "protein.nbk", kOpenPeptideCommand},
      {"empty.pep", "empty", kOpenPeptideCommand},       {"empty.pep", "empty.nuc", kOpenDNACommand},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy);
    const fs::path path = fDir.Path() / c.copy;
    fs::copy_file(saved / c.from, path);  // the content only, as cp copies it
    ASSERT_FALSE(HasStoredFileType(path));
    TFile file;
    file.SpecifyPath(path);
    EXPECT_EQ(CommandForOpeningFile(kOpenCommand, file), c.opens);
    TFile* opened = fApp->MakeFile(kOpenCommand);
    opened->SpecifyPath(path);
    ClearLastAlert();
    TDocument* document = fApp->OpenOld(kOpenCommand, opened);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
    if (c.opens == kOpenNotebookCommand) {
      auto* notebook = dynamic_cast<TNotebookDocument*>(document);
      ASSERT_NE(notebook, nullptr);
      EXPECT_EQ(ViewOf(notebook)->GetText(0, ViewOf(notebook)->GetTextLength()), "pBR322 notes");
    } else {
      auto* read = dynamic_cast<TSequenceDocument*>(document);
      ASSERT_NE(read, nullptr);
      EXPECT_EQ(read->GetKind(), c.opens == kOpenDNACommand ? kDNASequenceDocument : kPeptideSequenceDocument);
      EXPECT_EQ(read->GetTree().GetCount(), std::string(c.from) == "dna.nuc" ? 2 : std::string(c.from) == "protein.pep" ? 1 : 0);
    }
    document->Close(true);
    qttest::Settle();
  }
  // Cut short, a copy is refused as damaged: read as the kind its name says, or as no document.
  const std::string notebook = ReadFileBytes(saved / "pbr.nuc");
  WriteFileBytes(fDir.Path() / "cut", notebook.substr(0, notebook.size() / 2));
  ExpectRefusedAsDamaged(*fApp, fDir.Path() / "cut");
  WriteFileBytes(fDir.Path() / "cut.nbk", notebook.substr(0, notebook.size() / 2));
  TFile* cut = fApp->MakeFile(kOpenCommand);
  cut->SpecifyPath(fDir.Path() / "cut.nbk");
  ClearLastAlert();
  EXPECT_EQ(ErrorOf([&] { fApp->OpenOld(kOpenCommand, cut); }), 0);
  EXPECT_EQ(MacRomanToUTF8(GetLastAlert().text),
            "\u201Ccut.nbk\u201D cannot be opened.\rThe document is damaged: a part of its contents is missing or does "
            "not fit in its file. The file is damaged or of the wrong kind (the blocks tree lies outside the file).");
  EXPECT_TRUE(fApp->GetDocuments().empty());
}

// Mend: a notebook copied without its stored kind and without an extension, dropped on a
// sequence document's window, was imported as a text of sequences (and refused as holding none).
// It opens as the notebook it is, and the sequence document is left as it was.
TEST_F(NotebookDocument, ACopiedNotebookDroppedOnASequenceDocumentOpens) {
  namespace fs = std::filesystem;
  {
    TNotebookDocument* notebook = NewNotebook("gel");
    SetText(ViewOf(notebook), "Gel of the digest");
    SaveAs(notebook, fDir.Path() / "gel.nbk");
    Close(notebook);
  }
  fs::copy_file(fDir.Path() / "gel.nbk", fDir.Path() / "gel");
  auto* target = dynamic_cast<TSequenceDocument*>(fApp->NewDocumentWithTitle(kNewDNACommand, "clones"));
  ASSERT_NE(target, nullptr);
  target->GetTree().AddNewSequence(0, "clone", kTreeNewEntryFlags, 0)->InsertResidues(0, "ACGT", 4);
  auto* editor = dynamic_cast<TSequenceDocumentView*>(target->GetMainWindow()->FindSubView(kEditorViewID));
  ASSERT_NE(editor, nullptr);
  TDragSession drag;
  TDragItem item(1);
  item.AddFlavor(kDragFlavorTypeHFS, (fDir.Path() / "gel").string());
  drag.AddItem(item);
  ClearLastAlert();
  editor->PostCommand(editor->MakeDropCommand(cDrop, drag));
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
  EXPECT_EQ(target->GetTree().GetCount(), 1);
  TNotebookDocument* opened = nullptr;
  for (TDocument* document : fApp->GetDocuments())
    if (auto* notebook = dynamic_cast<TNotebookDocument*>(document)) opened = notebook;
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(ViewOf(opened)->GetText(0, ViewOf(opened)->GetTextLength()), "Gel of the digest");
}

// Mend: a figure's data damaged inside was read only when the figure was drawn: a table figure's
// picture, a sequence figure's residues (a residue stream's id, which then read empty, or a
// residue, which showed as a letter of no kind). Such a notebook opened, drew what it could and
// told of damage, naming no file; a Revert to it went ahead. The notebook is read whole: Open
// refuses it by name, and a Revert to it leaves the notebook as it was, with its changes, which
// go on as before.
TEST_F(NotebookDocument, ANotebookWithAFiguresDataDamagedIsRefusedByOpenAndByRevert) {
  const struct {
    const char* good;  // in fuzz/corpus/notebook_file
    const char* damaged;  // in fuzz/reproducers/notebook_file
  } cases[] = {
      {"figures.nbk", "table-figure-picture-damaged-inside.nbk"},
      {"sequence-figure.nbk", "sequence-figure-residue-stream-id-damaged.nbk"},
      {"sequence-figure.nbk", "sequence-figure-residue-damaged.nbk"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damaged);
    const std::string good = ReadFileBytes(SourcePath(std::string("fuzz/corpus/notebook_file/") + c.good));
    const std::string damaged = ReadFileBytes(SourcePath(std::string("fuzz/reproducers/notebook_file/") + c.damaged));
    const std::filesystem::path path = fDir.Path() / "Figures.nbk";
    WriteFileBytes(path, damaged);
    ExpectRefusedAsDamaged(*fApp, path);
    WriteFileBytes(path, good);
    TNotebookDocument* document = OpenNotebook(path);
    ASSERT_NE(document, nullptr);
    // The last figure (the table figure, the sequence figure) selected and moved up by a key.
    ASSERT_FALSE(ViewOf(document)->GetChildren().empty());
    TChildView* figure = ViewOf(document)->GetChildren().back();
    const VRect stored = figure->GetBounds();
    ViewOf(document)->SelectChild(figure, false, false, false);
    qttest::Key(WindowOf(document), "Up");
    qttest::Settle();
    ASSERT_EQ(figure->GetBounds().top, stored.top - 1);
    WriteFileBytes(path, damaged);
    const std::vector<std::string> alerts = RevertAnsweringAlerts(*fApp);
    ASSERT_EQ(alerts.size(), 2u) << "the question, then the failure";
    // The damaged bytes were written over the saved file by another program: the revert is refused
    // naming the file as changed, and the notebook keeps its changes.
    EXPECT_NE(alerts.back().find("was not reverted: another program made its file unreadable"), std::string::npos) << alerts.back();
    ASSERT_EQ(ViewOf(document)->GetChildren().back(), figure);
    EXPECT_TRUE(document->IsChanged());
    EXPECT_EQ(figure->GetBounds().top, stored.top - 1);
    qttest::Key(WindowOf(document), "Up");
    qttest::Settle();
    EXPECT_EQ(figure->GetBounds().top, stored.top - 2);
    Close(document);
  }
}

}  // namespace
}  // namespace quillon::test
