// The keys of a notebook's text, pressed in its real window under the headless window system:
// keys that are no text never reach it, the caret keys move as in every Linux text editor, the
// deleting keys are undone whole, and letters typed in a Symbol font the user chose stay Greek.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "notebook/NotebookSearcher.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtTestInput.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/ChildView.h"
#include "ui/FormatString.h"

namespace quillon::test {
namespace {

class TextKeys : public NotebookTest {
 protected:
  // A new notebook holding the text, the caret at its end after a click in the text.
  void NewNotebookWith(const std::string& text) {
    fDocument = NewNotebook();
    fView = ViewOf(fDocument);
    fWindow = WindowOf(fDocument);
    qttest::Click(fWindow, InWindow(fView, VPoint{60, 100}));
    SetText(text);
  }
  // A new notebook holding "gene locus gene" as typed, searched by the notebooks' searcher.
  TNotebookSearcher* SearchTypedLocus() {
    NewNotebookWith("");
    qttest::Type(fWindow, "gene locus gene");
    TNotebookSearcher* searcher = GetNotebookSearcher();
    EXPECT_NE(searcher, nullptr);
    if (searcher != nullptr) searcher->SetTarget(fView);
    return searcher;
  }
  void SetText(const std::string& text) {
    fView->ReplaceText(0, fView->GetTextLength(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()),
                       true, true);
    Select(int32_t(text.size()), int32_t(text.size()));
  }
  std::string Text() const { return fView->GetText(0, fView->GetTextLength()); }
  std::string TextUTF8() const { return fView->GetTextUTF8(0, fView->GetTextLength()); }
  std::pair<int32_t, int32_t> Selection() const {
    int32_t start = 0, end = 0;
    fView->GetSelection(start, end);
    return {start, end};
  }
  // Selects as a click in the text does: the typing so far ends.
  void Select(int32_t start, int32_t end) {
    fView->EndTyping();
    fView->SetSelection(start, end, true);
    qttest::Settle();
  }
  // The Symbol font chosen for the selection (or the caret), as the Font menu and the font panel
  // choose it.
  void ChooseSymbolFont() {
    TFormatString format;
    SetFormatShort(format, kFormatFont, kFontIDSymbol);
    fView->ApplyFormat(&format, 1, true);
  }
  // The pixels of the window that differ from what a full redraw shows.
  int32_t PixelsDifferingFromARedraw() {
    fWindow->UpdateNow();
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = qttest::GrabWindow(fWindow, width, height);
    fWindow->ForceRedraw();
    fWindow->UpdateNow();
    int width2 = 0, height2 = 0;
    const std::vector<uint32_t> redrawn = qttest::GrabWindow(fWindow, width2, height2);
    if (width != width2 || height != height2) return -1;
    int32_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i] != redrawn[i]) ++differing;
    return differing;
  }
  // The text as it reads back from the saved notebook.
  std::string SavedAndReopened(const std::string& name) {
    const std::filesystem::path path = fDir.Path() / name;
    SaveAs(fDocument, path);
    TNotebookDocument* reopened = OpenNotebook(path);
    EXPECT_NE(reopened, nullptr);
    if (reopened == nullptr) return {};
    TNotebookView* view = ViewOf(reopened);
    const std::string text = view->GetTextUTF8(0, view->GetTextLength());
    Close(reopened);
    return text;
  }

  TNotebookDocument* fDocument = nullptr;
  TNotebookView* fView = nullptr;
  TWindow* fWindow = nullptr;
};

// Mend: Escape, the function keys and the other keys that are no text typed invisible control
// characters into the text, over the selection; they are saved with it.
TEST_F(TextKeys, KeysThatAreNoTextLeaveTheTextAndTheSelectionAsTheyWere) {
  NewNotebookWith("TNF binds a receptor");
  struct Key {
    const char* name;
    uint16_t modifiers;
  };
  const Key keys[] = {{"Escape", 0}, {"Escape", shiftKey}, {"F1", 0}, {"F5", 0}, {"F12", 0},
                      {"Insert", 0}, {"Help", 0},        {"j", cmdKey}, {"k", cmdKey | shiftKey}};
  for (const std::pair<int32_t, int32_t> selection : {std::pair{4, 9}, std::pair{9, 9}}) {
    for (const Key& key : keys) {
      SCOPED_TRACE(std::string(key.name) + " over " + std::to_string(selection.first) + "-" +
                   std::to_string(selection.second));
      SetText("TNF binds a receptor");
      Select(selection.first, selection.second);
      qttest::Key(fWindow, key.name, key.modifiers);
      EXPECT_EQ(Text(), "TNF binds a receptor");
      EXPECT_EQ(Selection(), selection);
    }
  }
  // Return, Tab and the keypad's Enter are text: a line break and a tab.
  Select(3, 3);
  qttest::Key(fWindow, "Enter");
  qttest::Key(fWindow, "Tab");
  qttest::Key(fWindow, "Return");
  EXPECT_EQ(Text(), "TNF\r\t\r binds a receptor");
  EXPECT_EQ(SavedAndReopened("keys.nbk"), "TNF\r\t\r binds a receptor");
}

// Mend: Escape pressed to stop working in a figure deleted the text selection kept from before
// (the word Replace All changed last, say). It leaves the figure, selected, and the text alone.
TEST_F(TextKeys, EscapeLeavesAFigureWorkedInAndNotTheText) {
  NewNotebookWith("A gel of the digest");
  Select(2, 5);
  TChildView* figure = MakeRectangleFigure(fView, VRect{100, 60, 160, 200});
  figure->SetFlags(int16_t(figure->GetFlags() | kFigureLiveAt100));
  // What a double-click on the figure asks of the notebook.
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  ASSERT_EQ(fView->GetTargetChild(), figure) << "the figure is not worked in: the case is not set up";
  qttest::Key(fWindow, "x");
  qttest::Key(fWindow, "Escape");
  EXPECT_EQ(fView->GetTargetChild(), nullptr);
  EXPECT_TRUE(figure->IsSelected());
  EXPECT_EQ(Text(), "A gel of the digest");
  EXPECT_EQ(Selection(), std::make_pair(2, 5));
  qttest::Key(fWindow, "Escape");
  EXPECT_EQ(Text(), "A gel of the digest");
}

// Mend: Home and End did nothing (a letter typed after Home went in where the caret was). They
// go to the line's start and end, with Ctrl to the text's, with Shift extending the selection;
// Ctrl with the arrows moves by words, Page Down and Page Up by a window's height.
TEST_F(TextKeys, TheCaretKeysMoveAsInEveryLinuxTextEditor) {
  NewNotebookWith("Lane one holds the ladder\rLane two holds the digest");
  struct Case {
    const char* name;
    int32_t start, end;  // the selection before
    const char* key;
    uint16_t modifiers;
    int32_t afterStart, afterEnd;
  };
  const Case cases[] = {
      {"Home", 31, 31, "Home", 0, 26, 26},
      {"End", 31, 31, "End", 0, 51, 51},
      {"End of the first line", 3, 3, "End", 0, 25, 25},
      {"Ctrl+Home", 31, 31, "Home", cmdKey, 0, 0},
      {"Ctrl+End", 3, 3, "End", cmdKey, 51, 51},
      {"Shift+Home", 31, 31, "Home", shiftKey, 26, 31},
      {"Shift+End", 31, 31, "End", shiftKey, 31, 51},
      {"Ctrl+Shift+Home", 31, 31, "Home", cmdKey | shiftKey, 0, 31},
      {"Ctrl+Shift+End", 3, 3, "End", cmdKey | shiftKey, 3, 51},
      {"Home over a selection", 28, 35, "Home", 0, 26, 26},
      {"Right over a selection", 28, 35, "Right", 0, 35, 35},
      {"Left over a selection", 28, 35, "Left", 0, 28, 28},
      {"Right over a selection to the end", 40, 51, "Right", 0, 51, 51},
      {"Left over a selection from the start", 0, 7, "Left", 0, 0, 0},
      {"Shift+Right over a selection", 28, 35, "Right", shiftKey, 28, 36},
      {"Shift+Left over a selection", 28, 35, "Left", shiftKey, 28, 34},
      {"Shift+Right at the end", 51, 51, "Right", shiftKey, 51, 51},
      {"Shift+Left at the start", 0, 0, "Left", shiftKey, 0, 0},
      {"Ctrl+Right", 0, 0, "Right", cmdKey, 5, 5},
      {"Ctrl+Left", 9, 9, "Left", cmdKey, 5, 5},
      {"Ctrl+Shift+Right", 0, 0, "Right", cmdKey | shiftKey, 0, 5},
      {"Ctrl+Shift+Left", 9, 9, "Left", cmdKey | shiftKey, 5, 9},
      {"Page Down", 3, 3, "PageDown", 0, 51, 51},
      {"Page Up", 40, 40, "PageUp", 0, 0, 0},
      {"Shift+Page Down", 3, 3, "PageDown", shiftKey, 3, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.start, c.end);
    qttest::Key(fWindow, c.key, c.modifiers);
    EXPECT_EQ(Selection(), std::make_pair(c.afterStart, c.afterEnd));
    // The window shows the selection moved, nothing left of the old one.
    if (c.afterStart != c.afterEnd) EXPECT_EQ(PixelsDifferingFromARedraw(), 0);
  }
  // A letter typed after Home goes in at the line's start.
  Select(40, 40);
  qttest::Key(fWindow, "Home");
  qttest::Type(fWindow, "X");
  EXPECT_EQ(Text(), "Lane one holds the ladder\rXLane two holds the digest");

  // In a long text Page Down moves the caret a window's height down, and the window with it;
  // Page Up brings it back.
  std::string lanes;
  for (int i = 100; i < 400; ++i) lanes += "lane " + std::to_string(i) + "\r";
  SetText(lanes);
  Select(0, 0);
  const int32_t lines = fView->GetScroller(true)->GetSize().v / (PointOfOffset(fView, 9).v - PointOfOffset(fView, 0).v);
  ASSERT_GT(lines, 5);
  qttest::Key(fWindow, "PageDown");
  const int32_t line = Selection().first / 9;
  EXPECT_EQ(Selection().first % 9, 0);
  EXPECT_GE(line, lines - 2);
  EXPECT_LE(line, lines + 2);
  VRect visible;
  ASSERT_TRUE(fView->GetVisibleRect(visible));
  EXPECT_GT(PointOfOffset(fView, Selection().first).v, visible.top);
  EXPECT_LT(PointOfOffset(fView, Selection().first).v, visible.bottom);
  qttest::Key(fWindow, "PageUp");
  EXPECT_EQ(Selection(), std::make_pair(0, 0));
}

// Presses keys written as "S-Up" (Shift), "C-Right" (Ctrl), "CS-End" (both), "Delete", one after
// the other, separated by spaces.
void PressKeys(TWindow* window, const std::string& keys) {
  size_t at = 0;
  while (at < keys.size()) {
    size_t end = keys.find(' ', at);
    if (end == std::string::npos) end = keys.size();
    std::string key = keys.substr(at, end - at);
    uint16_t modifiers = 0;
    if (const size_t dash = key.find('-'); dash != std::string::npos) {
      for (char m : key.substr(0, dash)) modifiers = uint16_t(modifiers | (m == 'S' ? shiftKey : cmdKey));
      key = key.substr(dash + 1);
    }
    qttest::Key(window, key, modifiers);
    at = end + 1;
  }
}

// Mend: Ctrl+Shift+Right after Ctrl+Shift+Left selected only the word passed (the anchor jumped to
// the selection's other end), Ctrl+Shift+End pressed again dropped the selection, and Shift+Page
// Down, Shift+Home and Shift+End after a selection made upwards anchored it at its far end. Each
// press moves the selection's free end and keeps its anchor, in both directions across it; what
// Delete then removes is what the user selected.
TEST_F(TextKeys, ShiftedCaretKeysMoveTheFreeEndAndKeepTheAnchor) {
  // Lines at 0-25, 26-51, 52-77 and 78-96; the words of the second line start at 26, 31, 35, 41, 45.
  const std::string text = "Lane one holds the ladder\rLane two holds the digest\rLane three holds a marker\r"
                           "Lane four is empty";
  NewNotebookWith(text);
  struct Case {
    int32_t caret;      // where the caret is before the keys
    const char* keys;
    int32_t start, end;  // the selection after them
  };
  const Case cases[] = {
      {90, "S-Up S-Up S-Up S-Home", 0, 90},
      {90, "S-Up S-Up S-Up S-End", 25, 90},
      {90, "S-Up S-Up S-Up S-Home S-End", 25, 90},
      {3, "S-Down S-Down S-End", 3, 77},
      {3, "S-Down S-Down S-Home", 3, 52},
      {60, "S-Left S-Left S-Left S-Right S-Right S-Right S-Right S-Right", 60, 62},
      {60, "S-Right S-Right S-Home", 52, 60},
      {60, "S-Home S-End", 60, 77},
      {60, "S-Home S-End S-Home", 52, 60},
      {26, "CS-Right CS-Right", 26, 35},
      {44, "CS-Left CS-Left CS-Right", 41, 44},
      {41, "CS-Right CS-Left CS-Left", 35, 41},
      {44, "CS-Left CS-Left CS-Right CS-Right", 44, 45},
      {10, "S-Right CS-End", 10, 96},
      {10, "S-Right CS-End CS-End", 10, 96},
      {10, "S-Right CS-End CS-Home", 0, 10},
      {10, "S-Left CS-Home CS-Home CS-End", 10, 96},
      {90, "S-Up S-PageDown", 90, 96},
      {10, "S-Down S-PageUp", 0, 10},
      {10, "S-Down S-PageUp S-PageDown", 10, 96},
      {64, "S-Up CS-Left S-End", 51, 64},
      {38, "S-Down S-Home CS-Left CS-Left S-End", 38, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.caret) + ": " + c.keys);
    SetText(text);
    Select(c.caret, c.caret);
    PressKeys(fWindow, c.keys);
    EXPECT_EQ(Selection(), std::make_pair(c.start, c.end));
    // Delete removes the selection; Undo puts it back.
    qttest::Key(fWindow, "Delete");
    EXPECT_EQ(Text(), text.substr(0, size_t(c.start)) + text.substr(size_t(c.end)));
    qttest::Key(fWindow, "z", cmdKey);
    EXPECT_EQ(Text(), text);
  }
}

// Mend: Delete after typing removed the character after the caret for good: Undo did not bring
// it back (and with a selection, Delete removed the next character as well). Ctrl+Backspace and
// Ctrl+Delete remove a word, undone as one.
TEST_F(TextKeys, TheDeletingKeysAreUndoneWhole) {
  NewNotebookWith("digest with EcoRI");
  struct Case {
    const char* name;
    int32_t start, end;
    const char* keys;  // 'D' Delete, 'B' Backspace, 'd' Ctrl+Delete, 'b' Ctrl+Backspace, else typed
    const char* after;
  };
  const Case cases[] = {
      {"Delete twice", 7, 7, "DD", "digest th EcoRI"},
      {"typed, then Delete", 7, 7, "xD", "digest xith EcoRI"},
      {"Delete over a selection", 7, 11, "D", "digest  EcoRI"},
      {"Backspace then Delete", 7, 7, "BD", "digestith EcoRI"},
      {"Ctrl+Backspace", 11, 11, "b", "digest  EcoRI"},
      {"Ctrl+Delete", 7, 7, "d", "digest EcoRI"},
      {"Ctrl+Backspace at the start", 0, 0, "b", "digest with EcoRI"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Select(c.start, c.end);
    for (const char* k = c.keys; *k != 0; ++k) {
      switch (*k) {
        case 'D': qttest::Key(fWindow, "Delete"); break;
        case 'B': qttest::Key(fWindow, "Backspace"); break;
        case 'd': qttest::Key(fWindow, "Delete", cmdKey); break;
        case 'b': qttest::Key(fWindow, "Backspace", cmdKey); break;
        default: qttest::Type(fWindow, std::string(1, *k)); break;
      }
    }
    EXPECT_EQ(Text(), c.after);
    if (Text() == "digest with EcoRI") continue;
    qttest::Key(fWindow, "z", cmdKey);
    EXPECT_EQ(Text(), "digest with EcoRI");
    qttest::Key(fWindow, "z", cmdKey | shiftKey);
    EXPECT_EQ(Text(), c.after);
    qttest::Key(fWindow, "z", cmdKey);
  }
}

// Mend: Backspace at the text's start or Delete at its end, nothing selected, made a typing
// command of its own that removed nothing: what was done before could no longer be undone, and a
// notebook just saved read as changed (Save and Revert enabled, closing asked to save it).
TEST_F(TextKeys, DeletingKeysThatRemoveNothingLeaveUndoAndTheSavedNotebookAlone) {
  NewNotebookWith("digest with EcoRI");
  qttest::Type(fWindow, "!");
  SaveAs(fDocument, fDir.Path() / "digest.nbk");
  ASSERT_FALSE(fDocument->IsChanged());
  const int32_t end = int32_t(std::string("digest with EcoRI!").size());
  struct Case {
    const char* key;
    int32_t at;
  };
  for (const Case& c : {Case{"Backspace", 0}, Case{"Delete", end}, Case{"Backspace", 0}}) {
    SCOPED_TRACE(std::string(c.key) + " at " + std::to_string(c.at));
    Select(c.at, c.at);
    qttest::Key(fWindow, c.key);
    EXPECT_EQ(Text(), "digest with EcoRI!");
    EXPECT_FALSE(fDocument->IsChanged());
  }
  // Undo still takes back the typing from before the save.
  qttest::Key(fWindow, "z", cmdKey);
  EXPECT_EQ(Text(), "digest with EcoRI");
  EXPECT_TRUE(fDocument->IsChanged());
}

// Mend: a Symbol font chosen with the Font menu at the caret was dropped for typing, and typing
// over a selected Greek letter gave a Latin one. Latin letters leave the Symbol font only where
// the caret merely took it from the Greek letter before it.
TEST_F(TextKeys, LettersTypedInAChosenSymbolFontStayGreek) {
  NewNotebookWith("TNF- binds");
  // Font > Symbol at the caret, then Latin keys: Greek letters.
  Select(4, 4);
  ChooseSymbolFont();
  qttest::Type(fWindow, "ab");
  EXPECT_EQ(TextUTF8(), "TNF-\xCE\xB1\xCE\xB2 binds");
  // Typed over a selected Greek letter, a Latin key gives a Greek letter.
  Select(5, 6);
  qttest::Type(fWindow, "g");
  EXPECT_EQ(TextUTF8(), "TNF-\xCE\xB1\xCE\xB3 binds");
  // After a Greek letter the caret merely inherits the Symbol font: Latin keys give Latin letters.
  Select(6, 6);
  qttest::Type(fWindow, "x");
  EXPECT_EQ(TextUTF8(), "TNF-\xCE\xB1\xCE\xB3x binds");
  // In an empty text, Font > Symbol is chosen too.
  Select(0, fView->GetTextLength());
  qttest::Key(fWindow, "Backspace");
  ChooseSymbolFont();
  qttest::Type(fWindow, "d");
  EXPECT_EQ(TextUTF8(), "\xCE\xB4");
  EXPECT_EQ(SavedAndReopened("symbol.nbk"), "\xCE\xB4");
}

// Mend: typing after Find Next had selected a match went on with the typing before it, so that
// Undo took out the wrong characters. What Find selects starts a new typing command.
TEST_F(TextKeys, TypingOverWhatFindSelectedIsUndoneByItself) {
  TNotebookSearcher* searcher = SearchTypedLocus();
  ASSERT_NE(searcher, nullptr);
  searcher->GetState().fFindText = "locus";
  fView->SetSelection(0, 0, true);
  ASSERT_TRUE(searcher->FindNext());
  ASSERT_EQ(Selection(), std::make_pair(5, 10));
  qttest::Type(fWindow, "site");
  EXPECT_EQ(Text(), "gene site gene");
  qttest::Key(fWindow, "z", cmdKey);
  EXPECT_EQ(Text(), "gene locus gene");
  qttest::Key(fWindow, "z", cmdKey | shiftKey);
  EXPECT_EQ(Text(), "gene site gene");
}

// With Wrap around, Find Next on the only match finds it again, forwards and backwards: the
// notebook comes forward and shows it highlighted, also when the Find window was in front.
TEST_F(TextKeys, FindNextWithWrapAroundFindsTheOnlyMatchAgainAndShowsIt) {
  TNotebookSearcher* searcher = SearchTypedLocus();
  ASSERT_NE(searcher, nullptr);
  for (const bool backwards : {false, true}) {
    SCOPED_TRACE(backwards);
    CNotebookSearchState& state = searcher->GetState();
    state.fFindText = "locus";
    state.fWrapAround = true;
    state.fBackwards = backwards;
    fView->SetSelection(5, 10, true);
    searcher->ShowFindWindow();
    qttest::Settle();
    TWindow* find = TDispatcher::Get()->GetActiveWindow();
    ASSERT_NE(find, fWindow);
    int16_t selection = 0, caret = 0;
    fView->GetHighlightStates(selection, caret);
    ASSERT_EQ(selection, kProseHighlightInactive);
    ASSERT_TRUE(searcher->FindNext());
    EXPECT_EQ(Selection(), std::make_pair(5, 10));
    fView->GetHighlightStates(selection, caret);
    EXPECT_EQ(selection, kProseHighlightActive);
    find->Close();
    qttest::Settle();
  }
}

}  // namespace
}  // namespace quillon::test
