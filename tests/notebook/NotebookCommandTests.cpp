// The commands of a notebook's menus and dialogs and of its figures' menus as a person chooses
// them after typing: each that changes the text or what the notebook stores is a command of its
// own in the history (Undo takes back that command and nothing of the typing before it) and a
// change of the notebook (Save is offered, closing asks, the file reopens with it); a dialog
// confirmed with nothing changed is no change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "notebook/ArrangeCommands.h"
#include "notebook/ContainerSettings.h"
#include "notebook/DrawingTools.h"
#include "notebook/NotebookLists.h"
#include "notebook/NotebookView.h"
#include "notebook/Sidebar.h"
#include "platform/framework/Application.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceFigure.h"
#include "sequence_editor/SidePanes.h"
#include "tables/TableDataView.h"
#include "tables/TableFigure.h"
#include "tables/TablePanes.h"
#include "tests/app/FakeDialogs.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/ShapeView.h"

namespace quillon::test {
namespace {

class NotebookCommands : public NotebookTest {
 public:
  using NotebookTest::InWindow;
  using NotebookTest::ViewOf;
  using NotebookTest::WindowOf;
};

// A control of the dialog in front clicked where a person clicks it.
void ClickInFront(IDType id) {
  TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
  ASSERT_NE(dialog, nullptr);
  TView* control = dialog->FindSubView(id);
  ASSERT_NE(control, nullptr) << "no control " << id;
  VPoint p{std::min(8, control->GetSize().v / 2), std::min(8, control->GetSize().h / 2)};
  control->LocalToWindow(p);
  qttest::Click(dialog, p);
}

// The dialog the command shows gets these clicks, the last one its button.
std::function<void(TNotebookDocument*)> WithDialog(CommandNumber command, std::vector<IDType> clicks) {
  return [command, clicks](TNotebookDocument*) {
    qttest::Later([clicks] {
      for (IDType id : clicks) ClickInFront(id);
    });
    GetApplication()->MenuCommandChosen(command);
  };
}

// The figure's own menu command, its dialog answered with the clicks.
std::function<void(TNotebookDocument*)> OnTheFigure(CommandNumber command, std::vector<IDType> clicks = {}) {
  return [command, clicks](TNotebookDocument* d) {
    if (!clicks.empty())
      qttest::Later([clicks] {
        for (IDType id : clicks) ClickInFront(id);
      });
    EXPECT_TRUE(d->GetNotebookView()->GetChildren().at(0)->HandleMenuCommand(command));
  };
}

std::function<void(TNotebookDocument*)> Menu(CommandNumber command) {
  return [command](TNotebookDocument*) { GetApplication()->MenuCommandChosen(command); };
}

// The text with its control characters as <n>.
std::string Shown(const std::string& text) {
  std::string out;
  for (char c : text) out += uint8_t(c) < 0x20 ? "<" + std::to_string(int(uint8_t(c))) + ">" : std::string(1, c);
  return out;
}

// What the notebook stores that the commands change: its text, its layout and display settings,
// its figures' heights and natural sizes, its text boxes' texts, its bookmarks.
std::string Stored(TNotebookDocument* document) {
  TNotebookView* view = document->GetNotebookView();
  const ContainerSettings s = GetContainerSettings(*view);
  std::string out = Shown(view->GetText(0, view->GetTextLength())) + " | style " + std::to_string(s.layout.style) + " columns " + std::to_string(s.layout.columns) +
                    " binding " + std::to_string(s.layout.binding) + " | shown";
  for (bool on : {s.display.showBreaks, s.display.showColumns, s.display.showPrintable, s.display.showBinding,
                  s.rulerShown, (s.textDisplay & 0x80) != 0, (s.textDisplay & 0x40) != 0})
    out += on ? " 1" : " 0";
  for (TChildView* figure : view->GetChildren()) {
    out += " | height " + std::to_string(figure->GetBounds().Height());
    if (auto* shape = dynamic_cast<TShapeView*>(figure))
      out += " natural " + std::to_string(shape->GetNaturalHeight()) + "x" + std::to_string(shape->GetNaturalWidth());
    if (auto* box = dynamic_cast<TSidebarView*>(figure)) out += " text " + Shown(box->GetPane()->PlainTextUTF8());
    if (figure->CanRecalculate()) out += figure->GetAutoRecalc() ? " recalculates" : " waits";
    if (auto* sequences = dynamic_cast<TSequenceView*>(figure)) {
      TSequenceViewer* viewer = sequences->GetViewer();
      out += " rows " + std::to_string(sequences->GetSequenceTree()->GetCount()) + " ruler " +
             (viewer->IsPaneShown(viewer->GetRuler()) ? "1" : "0");
    }
    if (auto* table = dynamic_cast<TTableView*>(figure)) {
      const TableCell size = table->GetTableView()->GetTableSize();
      out += " table " + std::to_string(size.row) + "x" + std::to_string(size.column) + " titles " +
             (table->RowTitlesShown() ? "1" : "0") + (table->ColumnTitlesShown() ? "1" : "0");
    }
  }
  for (int32_t n = 1; view->GetBookmarks() != nullptr && n <= view->GetBookmarks()->GetCount(); ++n)
    out += " | bookmark " + view->GetBookmarks()->GetItemName(n);
  return out;
}

struct CommandCase {
  const char* name;
  // Makes what the command needs in the new notebook; answers the text the keys then type into.
  std::function<TProseView*(TNotebookDocument*)> prepare;
  // Chooses the command as a person does.
  std::function<void(TNotebookDocument*)> choose;
  // The typed text after the command ("abc" typed, the caret then moved back to its start).
  const char* textAfter;
  // False for a command that leaves what the notebook stores as it was.
  bool changes = true;
  // False where the figure is a stand-in that no file keeps.
  bool savable = true;
  // False for a command that cannot be taken back: it ends what could be undone before it, and
  // Undo and Redo then leave the notebook as the command left it.
  bool undoable = true;
};

// A figure that recalculates as a results figure does, whether automatically kept in itself.
class TRecalculableFigure : public TShapeView {
 public:
  bool CanRecalculate() override { return true; }
  void SetAutoRecalc(bool on) override { fAuto = on; }
  bool GetAutoRecalc() override { return fAuto; }

 private:
  bool fAuto = false;
};

TProseView* TheText(TNotebookDocument* document) {
  qttest::Click(NotebookCommands::WindowOf(document), NotebookCommands::InWindow(NotebookCommands::ViewOf(document), VPoint{60, 100}));
  return NotebookCommands::ViewOf(document);
}

TProseView* TextAndAFigure(TNotebookDocument* document) {
  TChildView* figure = MakeRectangleFigure(NotebookCommands::ViewOf(document), VRect{300, 100, 350, 200});
  static_cast<TShapeView*>(figure)->SetBounds(VRect{300, 100, 380, 260}, false);
  return TheText(document);
}

// A text box drawn with the tools, being edited, made higher than its text.
TProseView* ATallTextBox(TNotebookDocument* document) {
  TNotebookView* view = NotebookCommands::ViewOf(document);
  TWindow* window = NotebookCommands::WindowOf(document);
  view->HandleMenuCommand(MenuItemCommand(kToolsMenu, 2));
  qttest::Drag(window, NotebookCommands::InWindow(view, VPoint{300, 60}), NotebookCommands::InWindow(view, VPoint{360, 260}), 6);
  qttest::Settle();
  auto* box = dynamic_cast<TSidebarView*>(view->GetChildren().at(0));
  EXPECT_NE(box, nullptr);
  if (box == nullptr) return view;
  const VRect bounds = box->GetBounds();
  box->SetBounds(VRect{bounds.top, bounds.left, bounds.top + 200, bounds.right}, true);
  return box->GetPane();
}

// The figure's natural size its size.
TProseView* TextAndARememberedFigure(TNotebookDocument* document) {
  TProseView* text = TextAndAFigure(document);
  NotebookCommands::ViewOf(document)->GetChildren().at(0)->RememberNaturalSize();
  return text;
}

TProseView* TextAndARecalculableFigure(TNotebookDocument* document) {
  auto* figure = new TRecalculableFigure;
  figure->SetBounds(VRect{300, 100, 350, 200}, false);
  NotebookCommands::ViewOf(document)->AddChild(figure, false, false);
  return TheText(document);
}

TProseView* TextAndABookmarkedFigure(TNotebookDocument* document) {
  TProseView* text = TextAndAFigure(document);
  TNotebookView* view = NotebookCommands::ViewOf(document);
  view->MakeBookmarks().AddBookmark("Gel", view->GetChildren().at(0));
  return text;
}

TProseView* TextAndATable(TNotebookDocument* document) {
  TTableView* figure = MakeTableFigurePrototype(document);
  figure->SetBounds(VRect{300, 100, 500, 400}, false);
  NotebookCommands::ViewOf(document)->AddChild(figure, false, false);
  return TheText(document);
}

// A sequence figure of two rows, smaller than its content, pasted before the text is clicked.
TProseView* TextAndASequenceFigure(TNotebookDocument* document) {
  std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(1);
  for (const char* residues : {"ACGTACGTAAGAATTCTTACGTACGG", "ACGTACGTAAGA"}) {
    TSequence* row = clip->GetClipDocument()->GetTree().AddNewSequence(0, residues, kTreeNewEntryFlags, 0);
    row->InsertResidues(0, residues, int32_t(std::strlen(residues)));
  }
  clip->FitFrame();
  ClaimClipboard(clip.release());
  auto* figure = dynamic_cast<TSequenceView*>(PasteIntoNotebook(document));
  EXPECT_NE(figure, nullptr);
  if (figure != nullptr) figure->SetBounds(VRect{300, 100, 330, 160}, false);
  return TheText(document);
}

// The same figure with the bounds Fit to Content gives it.
TProseView* TextAndAFittedSequenceFigure(TNotebookDocument* document) {
  TProseView* text = TextAndASequenceFigure(document);
  if (auto* figure = dynamic_cast<TSequenceView*>(document->GetNotebookView()->GetChildren().at(0)))
    figure->SizeToEditor(false);
  return text;
}

// The sequence figure's own menu command, as its viewer (the target inside it) takes it.
std::function<void(TNotebookDocument*)> OnTheSequenceViewer(CommandNumber command) {
  return [command](TNotebookDocument* d) {
    auto* figure = dynamic_cast<TSequenceView*>(d->GetNotebookView()->GetChildren().at(0));
    ASSERT_NE(figure, nullptr);
    EXPECT_TRUE(figure->GetViewer()->HandleMenuCommand(command));
  };
}

// The table's first row selected across the table, as a click on its title selects it.
TProseView* TextAndATableWithARowSelected(TNotebookDocument* document) {
  TProseView* text = TextAndATable(document);
  auto* table = static_cast<TTableView*>(NotebookCommands::ViewOf(document)->GetChildren().at(0))->GetTableView();
  table->GetRowsPane()->SetSelection(TGridViewDesignator(GridCellRect{1, 1, 2, 2}), false, true);
  table->GetCellsPane()->SetSelection(TGridViewDesignator(GridCellRect{1, 1, 2, table->GetTableSize().column + 1}), false,
                                      true);
  return text;
}

void SelectTheFigure(TNotebookDocument* document) {
  TNotebookView* view = NotebookCommands::ViewOf(document);
  view->SelectChild(view->GetChildren().at(0), false, false, true);
}

std::vector<CommandCase> Cases() {
  auto confirmed = [](CommandNumber command) {
    return [command](TNotebookDocument* d) {
      SelectTheFigure(d);
      SetAlertPresenter([](const AlertContent&) { return int16_t(1); });
      GetApplication()->MenuCommandChosen(command);
      SetAlertPresenter({});
    };
  };
  auto onTheFigure = [](CommandNumber command) {
    return [command](TNotebookDocument* d) {
      SelectTheFigure(d);
      GetApplication()->MenuCommandChosen(command);
    };
  };
  return {
      {"Insert Page Break", TheText, Menu(cInsertPageBreak), "<14>abc"},
      {"Page Layout… with double pages", TheText, WithDialog(cPageLayout, {'doub', 'ok  '}), "abc"},
      {"Page Layout… confirmed unchanged", TheText, WithDialog(cPageLayout, {'ok  '}), "abc", false},
      {"Display Settings… with sheet breaks", TheText, WithDialog(cDisplaySettings, {'brea', 'ok  '}), "abc"},
      {"Display Settings… confirmed unchanged", TheText, WithDialog(cDisplaySettings, {'ok  '}), "abc", false},
      // How large the window shows the pages is no change of the notebook, as its scroll is none.
      {"Zoom Out", TheText,
       [](TNotebookDocument* d) {
         const int32_t before = NotebookCommands::ViewOf(d)->GetScale();
         Menu(cZoomOut)(d);
         EXPECT_NE(NotebookCommands::ViewOf(d)->GetScale(), before) << "nothing was zoomed";
       },
       "abc", false},
      {"Show Ruler", TheText, Menu(cShowRuler), "abc"},
      {"Show Sheet Breaks", TheText, Menu(cShowSheetBreaks), "abc"},
      {"Show Column Frames", TheText, Menu(cShowColumnFrames), "abc"},
      {"Show Printable Areas", TheText, Menu(cShowPrintableAreas), "abc"},
      {"Show Binding", TheText, Menu(cShowBinding), "abc"},
      {"Show Invisibles", TheText, Menu(cShowInvisibles), "abc"},
      {"Hide Hidden Text", TheText, Menu(cShowHiddenText), "abc"},
      {"Remember Natural Size", TextAndAFigure, confirmed(cRememberNaturalSize), "abc"},
      {"Remember Natural Size, remembered already", TextAndARememberedFigure, confirmed(cRememberNaturalSize), "abc",
       false},
      {"Restore Natural Size", TextAndAFigure, onTheFigure(cRestoreNaturalSize), "abc"},
      {"Recalculate Automatically", TextAndARecalculableFigure, onTheFigure(cAutoRecalcOn), "abc", true, false},
      {"Make Alias…", TextAndAFigure,
       [](TNotebookDocument* d) {
         SelectTheFigure(d);
         WithDialog(cMakeAlias, {'ok  '})(d);
       },
       "abc"},
      {"Add Bookmark…", TextAndAFigure,
       [](TNotebookDocument* d) {
         SelectTheFigure(d);
         FakeDialogs dialogs;
         dialogs.Expect(FakeDialog{.user = [](FakeDialog& f) { f.texts['name'] = "Gel"; }});
         GetApplication()->MenuCommandChosen(cAddBookmark);
       },
       "abc"},
      {"Remove Bookmark…", TextAndABookmarkedFigure,
       [](TNotebookDocument*) {
         FakeDialogs dialogs;
         dialogs.Expect(FakeDialog{.selectedRows = {1}});
         GetApplication()->MenuCommandChosen(cRemoveBookmark);
       },
       "abc"},
      {"Table > Hide Column Titles", TextAndATable, OnTheFigure(cShowColumnTitles), "abc"},
      {"Table > Add Rows…", TextAndATable, OnTheFigure(cAddRows, {'ok  '}), "abc"},
      {"Table > Fit Figure to Table", TextAndATable, OnTheFigure(cFitTableFigure), "abc"},
      {"Table > Insert Row", TextAndATableWithARowSelected, OnTheFigure(cInsertRowOrColumn), "abc"},
      {"Table > Delete Rows", TextAndATableWithARowSelected, OnTheFigure(cDeleteRowsOrColumns), "abc", true, true, false},
      {"Sequence figure > Fit to Content", TextAndASequenceFigure, OnTheFigure(kFitSequenceFigureCommand), "abc"},
      {"Sequence figure > Fit to Content, fitted already", TextAndAFittedSequenceFigure,
       OnTheFigure(kFitSequenceFigureCommand), "abc", false},
      // Shown panes and rows are kept with the figure but are not undoable: they end the history.
      {"Sequence figure > Hide Ruler", TextAndASequenceFigure, OnTheSequenceViewer(kFigureToggleRulerCommand), "abc",
       true, true, false},
      {"Sequence figure > Show Consensus", TextAndASequenceFigure, OnTheSequenceViewer(kFigureToggleConsensusCommand),
       "abc", true, true, false},
      // The program has no menu that shows the text box's command: it is sent as its menu would.
      {"Fit to Text on a text box", ATallTextBox,
       [](TNotebookDocument* d) { EXPECT_TRUE(NotebookCommands::ViewOf(d)->GetChildren().at(0)->HandleMenuCommand(cFitToText)); },
       "abc"},
  };
}

void TypeAbcAndGoBack(TWindow* window) {
  qttest::Type(window, "abc");
  for (int i = 0; i < 3; ++i) qttest::Key(window, "Left");
  qttest::Settle();
}

// Mend: Insert Page Break put its character into the text outside the history, so the Undo that
// followed took back the typing's recorded range, which then held other characters ("abc", Left
// three times, Insert Page Break, Undo left "c"); the layout and display commands and Remember
// Natural Size changed the notebook in place, so Undo took back the typing before them instead,
// and Fit to Text on a text box did the same, and so did a table figure's own menu. Each is a
// command of its own: Undo takes it back alone (a second Undo has nothing left to take), Redo does
// it again; a deletion of table rows, which cannot be taken back, ends what could be undone.
TEST_F(NotebookCommands, UndoTakesBackTheCommandAloneAndRedoDoesItAgain) {
  for (const CommandCase& c : Cases()) {
    if (!c.changes) continue;
    SCOPED_TRACE(c.name);
    TNotebookDocument* document = NewNotebook();
    TWindow* window = WindowOf(document);
    TProseView* typed = c.prepare(document);
    TypeAbcAndGoBack(window);
    auto state = [&] { return Stored(document); };
    const std::string before = state();
    ASSERT_EQ(Shown(typed->GetText(0, typed->GetTextLength())), "abc");
    c.choose(document);
    qttest::Settle();
    const std::string after = state();
    EXPECT_EQ(Shown(typed->GetText(0, typed->GetTextLength())), c.textAfter);
    EXPECT_NE(after, before) << "the command changed nothing";
    const std::string undone = c.undoable ? before : after;
    for (const auto& [step, expected] : std::vector<std::pair<CommandNumber, std::string>>{
             {cUndo, undone}, {cUndo, undone}, {cRedo, after}, {cRedo, after}}) {
      fApp->MenuCommandChosen(step);
      qttest::Settle();
      EXPECT_EQ(state(), expected) << (step == cUndo ? "after Undo" : "after Redo");
    }
    Close(document);
  }
}

// Where the keys go after a command: the typed text's selection, the figures selected and the
// figure worked in.
std::string SelectionOf(TNotebookDocument* document, TProseView* typed) {
  TNotebookView* view = document->GetNotebookView();
  int32_t start = 0, end = 0;
  typed->GetSelection(start, end);
  std::string out = "text " + std::to_string(start) + "-" + std::to_string(end) + " | selected";
  const std::vector<TChildView*> children = view->GetChildren();
  for (size_t n = 0; n < children.size(); ++n)
    if (children[n]->IsSelected()) out += " " + std::to_string(n);
  const auto worked = std::find(children.begin(), children.end(), view->GetTargetChild());
  out += " | worked in " + (worked == children.end() ? std::string("none") : std::to_string(worked - children.begin()));
  return out;
}

// Mend: Redo of Insert Page Break left the break selected, where the command left the caret after
// it, so that the next key typed replaced the break. Redo leaves the selection the command left.
TEST_F(NotebookCommands, RedoLeavesTheSelectionTheCommandLeft) {
  for (const CommandCase& c : Cases()) {
    if (!c.changes || !c.undoable) continue;
    SCOPED_TRACE(c.name);
    TNotebookDocument* document = NewNotebook();
    TProseView* typed = c.prepare(document);
    TypeAbcAndGoBack(WindowOf(document));
    c.choose(document);
    qttest::Settle();
    const std::string left = SelectionOf(document, typed);
    for (CommandNumber step : {cUndo, cRedo}) {
      fApp->MenuCommandChosen(step);
      qttest::Settle();
    }
    EXPECT_EQ(SelectionOf(document, typed), left);
    Close(document);
  }
}

// Mend: the notebook's page count followed its frame, which also fills the window: Zoom Out
// counted the pages of the window's height in the smaller pages, Redo of Page Layout put back the
// count the notebook had when the layout was chosen (two where posters take one), and what
// printed and was searched for a free place followed. The count is the pages the text and the
// figures take of the layout, whatever the window and the zoom, and the same after Undo and Redo
// (where the frame fills a window larger than either layout's pages, and so stays as it is) and in
// the notebook opened again.
TEST_F(NotebookCommands, ThePagesAreThoseTheContentTakesOfTheLayout) {
  const std::filesystem::path path = fDir.Path() / "Pages.nbk";
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  MakeRectangleFigure(view, VRect{900, 100, 950, 200});  // on the second page
  TypeAbcAndGoBack(WindowOf(document));
  auto pages = [](TNotebookDocument* d) { return ViewOf(d)->GetPageLayout().pageCount; };
  auto printed = [](TNotebookDocument* d) {
    auto* printer = dynamic_cast<TNotebookPrinter*>(ViewOf(d)->GetBehaviorWithIdentifier('prnt'));
    return printer != nullptr ? printer->CountPages() : -1;
  };
  ASSERT_EQ(pages(document), 2);
  for (CommandNumber zoom : {cZoomOut, cZoomOut, cZoomOut, cZoomIn, cZoomIn, cZoomIn}) {
    const int32_t scale = view->GetScale();
    Menu(zoom)(document);
    qttest::Settle();
    ASSERT_NE(view->GetScale(), scale) << "nothing was zoomed";
    EXPECT_EQ(pages(document), 2) << "at scale " << std::hex << view->GetScale();
  }
  WithDialog(cPageLayout, {'post', 'ok  '})(document);
  qttest::Settle();
  ASSERT_EQ(view->GetPageLayout().style, kPosterStyle);
  EXPECT_EQ(pages(document), 1) << "a poster holds the figure";
  const int16_t posterSheets = printed(document);
  // The window made larger than the poster page and the content, in both directions: the frame
  // then fills the window whichever layout is set, and neither Undo nor Redo changes it.
  {
    TWindow* window = WindowOf(document);
    const VRect f = window->GetFrame();
    const PageLayout poster = view->GetPageLayout();
    window->SetFrame(VRect{f.top, f.left, f.top + 2 * poster.pageHeight, f.left + poster.pageWidth + 200}, true);
    qttest::Settle();
    ASSERT_GT(view->GetFrame().Width(), poster.pageWidth);
  }
  EXPECT_EQ(pages(document), 1) << "in the larger window";
  for (const auto& [step, expected] : std::vector<std::pair<CommandNumber, int32_t>>{{cUndo, 2}, {cRedo, 1}}) {
    fApp->MenuCommandChosen(step);
    qttest::Settle();
    EXPECT_EQ(pages(document), expected) << (step == cUndo ? "after Undo" : "after Redo");
  }
  EXPECT_EQ(printed(document), posterSheets);
  Menu(cZoomOut)(document);
  qttest::Settle();
  SaveAs(document, path);
  Close(document);
  TNotebookDocument* reopened = OpenNotebook(path);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(pages(reopened), 1);
  EXPECT_EQ(printed(reopened), posterSheets);
  Close(reopened);
}

// Mend: Page Layout… confirmed, Show Invisibles, Hide Hidden Text, Remember Natural Size and Fit
// to Text changed what the notebook stores without counting it: Save and Revert stayed grey, Close
// did not ask and the file reopened without the change. Display Settings… confirmed with nothing
// changed counted as a change, and so did Remember Natural Size… for a figure whose natural size
// was its size already (the file saved then was the same to the byte). Each command that changes what the file stores is a change; a
// dialog confirmed unchanged is none.
TEST_F(NotebookCommands, WhatTheFileStoresChangedIsAChangeAndNothingElseIs) {
  for (const CommandCase& c : Cases()) {
    if (!c.savable) continue;  // counted with a results figure in FigureChanges
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = fDir.Path() / "Commands.nbk";
    TNotebookDocument* document = NewNotebook();
    c.prepare(document);
    TypeAbcAndGoBack(WindowOf(document));
    SaveAs(document, path);
    ASSERT_FALSE(document->IsChanged());
    const std::string saved = Stored(document);
    c.choose(document);
    qttest::Settle();
    const std::string chosen = Stored(document);
    EXPECT_EQ(chosen != saved, c.changes);
    EXPECT_EQ(document->IsChanged(), c.changes);
    fApp->SetUpMenus();
    EXPECT_EQ(IsCommandEnabled(cSave), c.changes);
    EXPECT_EQ(IsCommandEnabled(cRevert), c.changes);
    int asked = 0;
    SetAlertPresenter([&](const AlertContent&) {
      ++asked;
      return int16_t(1);  // Save
    });
    document->Close(false);
    qttest::Settle();
    SetAlertPresenter({});
    EXPECT_EQ(asked, c.changes ? 1 : 0) << "closing asked";
    TNotebookDocument* reopened = OpenNotebook(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(Stored(reopened), chosen);
    Close(reopened);
  }
}

// Mend: with a text box being typed in, or a figure selected, Insert Page Break put its break into
// the notebook's text at the caret the text had kept, out of sight, though keys typed then do not
// go into that text. The command is offered only while the notebook's text takes the keys.
TEST_F(NotebookCommands, APageBreakGoesOnlyIntoTheTextThatTakesTheKeys) {
  const struct {
    const char* where;
    std::function<void(TNotebookDocument*)> then;
    bool offered;
  } cases[] = {
      {"the text", [](TNotebookDocument*) {}, true},
      {"a text box being typed in", [](TNotebookDocument* d) { ATallTextBox(d); }, false},
      {"a figure selected",
       [](TNotebookDocument* d) {
         MakeRectangleFigure(ViewOf(d), VRect{300, 100, 350, 200});
         SelectTheFigure(d);
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    TNotebookDocument* document = NewNotebook();
    TheText(document);
    TypeAbcAndGoBack(WindowOf(document));
    c.then(document);
    qttest::Settle();
    fApp->SetUpMenus();
    EXPECT_EQ(IsCommandEnabled(cInsertPageBreak), c.offered);
    fApp->MenuCommandChosen(cInsertPageBreak);
    qttest::Settle();
    EXPECT_EQ(Shown(ViewOf(document)->GetText(0, ViewOf(document)->GetTextLength())), c.offered ? "<14>abc" : "abc");
    Close(document);
  }
}

// A text box being typed in puts its own menu into the menu bar, whose Fit to Text makes the box
// as tall as its text; the menu goes when the box is left.
TEST_F(NotebookCommands, ATextBoxBeingTypedInOffersFitToTextInItsMenu) {
  TNotebookDocument* document = NewNotebook();
  TProseView* pane = ATallTextBox(document);
  qttest::Type(WindowOf(document), "abc");
  qttest::Settle();
  ASSERT_TRUE(IsMenuInBar(111));
  fApp->SetUpMenus();
  ASSERT_TRUE(IsCommandEnabled(cFitToText));
  EXPECT_EQ(GetMenuCommandText(cFitToText), "Fit to Text");
  auto* box = dynamic_cast<TSidebarView*>(ViewOf(document)->GetChildren().at(0));
  ASSERT_NE(box, nullptr);
  const VRect tall = box->GetBounds();
  fApp->MenuCommandChosen(cFitToText);
  qttest::Settle();
  EXPECT_EQ(box->GetBounds().top, tall.top);
  EXPECT_EQ(box->GetBounds().Height(), pane->GetTextHeight(true));
  EXPECT_LT(box->GetBounds().Height(), tall.Height());
  qttest::Click(WindowOf(document), InWindow(ViewOf(document), VPoint{40, 40}));
  qttest::Settle();
  EXPECT_FALSE(IsMenuInBar(111));
  Close(document);
}

// Mend: a paper chosen in Page Setup after Page Layout… went back to the old paper in the layout
// when Page Layout… was undone, while the print settings kept the new one. Undo takes back the
// layout chosen and keeps the paper.
TEST_F(NotebookCommands, UndoingPageLayoutKeepsThePaperChosenSince) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  WithDialog(cPageLayout, {'doub', 'ok  '})(document);
  qttest::Settle();
  ASSERT_EQ(view->GetPageLayout().style, kDoublePageStyle);
  auto* printer = dynamic_cast<TStdPrintHandler*>(view->GetBehaviorWithIdentifier('prnt'));
  ASSERT_NE(printer, nullptr);
  TPrintInfo info = printer->GetPrintInfo();
  info.SetOrientation(info.GetOrientation() == TPrintInfo::kPortrait ? TPrintInfo::kLandscape : TPrintInfo::kPortrait);
  printer->SetChosenPrintInfo(info);
  const PageLayout landscape = view->GetPageLayout();
  ASSERT_EQ(landscape.paperWidth, info.GetPaperRect().Width());
  fApp->MenuCommandChosen(cUndo);
  qttest::Settle();
  EXPECT_EQ(view->GetPageLayout().style, kSinglePageStyle);
  EXPECT_EQ(view->GetPageLayout().paperHeight, landscape.paperHeight);
  EXPECT_EQ(view->GetPageLayout().paperWidth, landscape.paperWidth);
  EXPECT_EQ(view->GetPageLayout().insets, landscape.insets);
  Close(document);
}

// The table figure worked in, its first row or its first column selected across the table as a
// click on its title selects it.
TProseView* TextAndATableWorkedIn(TNotebookDocument* document, bool column) {
  TProseView* text = TextAndATable(document);
  auto* figure = static_cast<TTableView*>(NotebookCommands::ViewOf(document)->GetChildren().at(0));
  NotebookCommands::ViewOf(document)->SetTargetChild(figure);
  TTableDataView* table = figure->GetTableView();
  const TableCell size = table->GetTableSize();
  TGridView* titles = column ? static_cast<TGridView*>(table->GetColumnsPane()) : static_cast<TGridView*>(table->GetRowsPane());
  titles->SetSelection(TGridViewDesignator(GridCellRect{1, 1, 2, 2}), false, true);
  table->GetCellsPane()->SetSelection(
      TGridViewDesignator(column ? GridCellRect{1, 1, size.row + 1, 2} : GridCellRect{1, 1, 2, size.column + 1}), false,
      true);
  return text;
}

// Mend: Undo and Redo named a command by the text its menu item had when the menus were loaded,
// so an item whose text follows what it would do gave the wrong name: an inserted column read
// "Undo Insert Row", column titles shown read "Undo Hide Column Titles", the ruler shown again
// read "Undo Hide Ruler". Each is named by what its item read when it was chosen: the command is
// chosen once, then, after Undo and Redo, once more the other way.
TEST_F(NotebookCommands, UndoAndRedoNameWhatTheChosenItemRead) {
  struct NamingCase {
    const char* what;
    std::function<TProseView*(TNotebookDocument*)> prepare;
    CommandNumber command;
    std::vector<std::string> names;  // the item's text at each choice
  };
  auto table = [](bool column) {
    return [column](TNotebookDocument* d) { return TextAndATableWorkedIn(d, column); };
  };
  const std::vector<NamingCase> cases = {
      {"notebook ruler", TheText, cShowRuler, {"Hide Ruler", "Show Ruler"}},
      {"notebook sheet breaks", TheText, cShowSheetBreaks, {"Show Sheet Breaks", "Hide Sheet Breaks"}},
      {"notebook column frames", TheText, cShowColumnFrames, {"Show Column Frames", "Hide Column Frames"}},
      {"notebook printable areas", TheText, cShowPrintableAreas, {"Show Printable Areas", "Hide Printable Areas"}},
      {"notebook binding", TheText, cShowBinding, {"Show Binding", "Hide Binding"}},
      {"notebook invisibles", TheText, cShowInvisibles, {"Show Invisibles", "Hide Invisibles"}},
      {"notebook hidden text", TheText, cShowHiddenText, {"Hide Hidden Text", "Show Hidden Text"}},
      {"table column titles", table(false), cShowColumnTitles, {"Hide Column Titles", "Show Column Titles"}},
      {"table row titles", table(false), cShowRowTitles, {"Hide Row Titles", "Show Row Titles"}},
      {"table row inserted", table(false), cInsertRowOrColumn, {"Insert Row"}},
      {"table column inserted", table(true), cInsertRowOrColumn, {"Insert Column"}},
  };
  for (const NamingCase& c : cases) {
    SCOPED_TRACE(c.what);
    TNotebookDocument* document = NewNotebook();
    c.prepare(document);
    qttest::Settle();
    for (const std::string& name : c.names) {
      fApp->SetUpMenus();
      ASSERT_TRUE(IsCommandEnabled(c.command));
      EXPECT_EQ(GetMenuCommandText(c.command), name);
      const std::string before = Stored(document);
      fApp->MenuCommandChosen(c.command);
      qttest::Settle();
      ASSERT_NE(Stored(document), before) << name << " changed nothing";
      for (const auto& [step, shown] : std::vector<std::pair<CommandNumber, std::string>>{
               {cUndo, "Undo " + name}, {cRedo, "Redo " + name}, {cUndo, "Undo " + name}}) {
        fApp->SetUpMenus();
        EXPECT_EQ(GetMenuCommandText(step), shown);
        fApp->MenuCommandChosen(step);
        qttest::Settle();
      }
      EXPECT_EQ(Stored(document), before) << "after Undo " << name;
      fApp->MenuCommandChosen(cRedo);
      qttest::Settle();
    }
    Close(document);
  }
}

}  // namespace
}  // namespace quillon::test
