// Find and replace in a notebook's text, the align rule and its preview, grouping and ungrouping
// undone, references to figures in closed or lost notebooks, and tool extensions across a restart
// (and moved in from their older file).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "notebook/AlignDialog.h"
#include "notebook/AliasView.h"
#include "notebook/ArrangeCommands.h"
#include "notebook/DrawingTools.h"
#include "notebook/NotebookCommands.h"
#include "notebook/NotebookSearcher.h"
#include "notebook/ToolExtensions.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/Shapes.h"

namespace quillon::test {
namespace {

// ---- find and replace ----

class NotebookFind : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    fDocument = NewNotebook("Search");
    fView = ViewOf(fDocument);
    fSearcher = GetNotebookSearcher();
    ASSERT_NE(fSearcher, nullptr);
    fSearcher->SetTarget(fView);
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert);
      return int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter({});
    NotebookTest::TearDown();
  }
  void Prepare(const std::string& text, int32_t start, int32_t end, const std::string& find,
               const std::string& replace = {}, bool wrap = false, bool backwards = false) {
    fView->ReplaceText(0, fView->GetTextLength(), reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()),
                       false, true);
    fView->SetSelection(start, end, false);
    CNotebookSearchState& state = fSearcher->GetState();
    state.fFindText = find;
    state.fReplaceText = replace;
    state.fWrapAround = wrap;
    state.fBackwards = backwards;
    state.fCaseSensitive = false;
    state.fWholeWords = false;
  }
  std::string Text() const { return fView->GetText(0, fView->GetTextLength()); }
  std::pair<int32_t, int32_t> Selection() const {
    int32_t s = 0, e = 0;
    fView->GetSelection(s, e);
    return {s, e};
  }

  TNotebookDocument* fDocument = nullptr;
  TNotebookView* fView = nullptr;
  TNotebookSearcher* fSearcher = nullptr;
  std::vector<AlertContent> fAlerts;
};

TEST_F(NotebookFind, FindNextMovesFromTheSelectionAsTheTableSays) {
  struct Case {
    const char* name;
    const char* text;
    int32_t start, end;
    const char* find;
    bool wrap, backwards;
    bool found;
    int32_t selStart, selEnd;  // the selection afterwards
  };
  const Case cases[] = {
      // A selection as long as the find text is the last match: the next starts one further.
      {"after a match", "aaaa", 0, 2, "aa", false, false, true, 1, 3},
      {"from a caret", "xx ab ab", 3, 3, "AB", false, false, true, 3, 5},
      {"a shorter selection starts at its start", "abab", 0, 1, "ab", false, false, true, 0, 2},
      {"at the end without wrap", "ab cd", 3, 5, "ab", false, false, false, 3, 5},
      {"at the end with wrap", "ab cd", 3, 5, "ab", true, false, true, 0, 2},
      {"backwards", "ab ab ab", 6, 8, "ab", false, true, true, 3, 5},
      {"backwards at the start with wrap", "ab cd ab", 0, 2, "ab", true, true, true, 6, 8},
      {"not there", "abc", 0, 0, "z", true, false, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.text, c.start, c.end, c.find, {}, c.wrap, c.backwards);
    EXPECT_EQ(fSearcher->FindNext(), c.found);
    EXPECT_EQ(Selection(), std::make_pair(c.selStart, c.selEnd));
  }
}

TEST_F(NotebookFind, ReplaceAllCountsAndEndsAsTheTableSays) {
  struct Case {
    const char* name;
    const char* text;
    int32_t start;
    const char* find;
    const char* replace;
    bool wrap, backwards;
    int32_t count;
    const char* after;
  };
  const Case cases[] = {
      // The replacement holds the find text: each search resumes after what was inserted.
      {"replacement holds the find text", "cat cat cat", 0, "cat", "concat", false, false, 3,
       "concat concat concat"},
      {"forwards from the middle", "ab ab ab ab", 4, "ab", "X", false, false, 2, "ab ab X X"},
      {"forwards with wrap", "ab ab ab ab", 4, "ab", "X", true, false, 4, "X X X X"},
      {"backwards from the middle", "ab ab ab ab", 5, "ab", "XYZ", false, true, 2, "XYZ XYZ ab ab"},
      // The first pass grew the text before the selection: the second pass stops where the
      // selection's start has moved to, so nothing is replaced twice and nothing is missed.
      {"backwards with wrap, growing", "ab ab ab ab", 7, "ab", "XYZ", true, true, 4, "XYZ XYZ XYZ XYZ"},
      {"backwards with wrap, shrinking", "abc abc abc abc", 9, "abc", "Q", true, true, 4, "Q Q Q Q"},
      {"ignores case", "Ab aB", 0, "ab", "c", false, false, 2, "c c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Prepare(c.text, c.start, c.start, c.find, c.replace, c.wrap, c.backwards);
    fAlerts.clear();
    EXPECT_EQ(fSearcher->ReplaceAll(), c.count);
    EXPECT_EQ(Text(), c.after);
    ASSERT_EQ(fAlerts.size(), 2u);
    EXPECT_EQ(fAlerts[0].id, kReplaceAllConfirmAlert);
    EXPECT_EQ(fAlerts[1].id, kReplaceAllDoneAlert);
    EXPECT_NE(fAlerts[1].message.find(std::to_string(c.count)), std::string::npos) << fAlerts[1].message;
  }
}

TEST_F(NotebookFind, AnEmptyFindTextFindsAndReplacesNothingAndItsCommandsAreOff) {
  Prepare("some text", 0, 0, "", "x", true);
  EXPECT_FALSE(fSearcher->FindNext());
  EXPECT_EQ(fSearcher->ReplaceAll(), 0);
  EXPECT_EQ(Text(), "some text");
  EXPECT_TRUE(fAlerts.empty());
  EXPECT_FALSE(fSearcher->SelectionMatches());
  // The find window's Find and Replace All buttons, and Find Next in the menu, are off until
  // there is something to find.
  fSearcher->ShowFindWindow();
  TFindDialogView* window = fSearcher->GetFindView();
  ASSERT_NE(window, nullptr);
  for (const char* text : {"", "text"}) {
    SCOPED_TRACE(text);
    dynamic_cast<TEditText&>(*window->FindSubView('text')).SetText(text, false);
    window->EnableButtons(true, false);
    EXPECT_EQ(window->FindSubView('next')->IsEnabled(), *text != 0);
    EXPECT_EQ(window->FindSubView(' all')->IsEnabled(), *text != 0);
    EnableCommand(cFindNext, true);
    ASSERT_TRUE(IsCommandEnabled(cFindNext)) << "the menu bar has Find Next";
    fSearcher->EnableCommands();
    EXPECT_EQ(IsCommandEnabled(cFindNext), *text != 0);
  }
}

TEST_F(NotebookFind, WholeWordsOnlySkipsMatchesInsideLongerWords) {
  // Find Next passes over "genes" and "transgene"; Replace All counts only the whole word.
  Prepare("genes, transgene; gene 4gene gene.", 0, 0, "gene", "locus");
  fSearcher->GetState().fWholeWords = true;
  EXPECT_TRUE(fSearcher->FindNext());
  EXPECT_EQ(Selection(), std::make_pair(18, 22));
  EXPECT_TRUE(fSearcher->FindNext());
  EXPECT_EQ(Selection(), std::make_pair(29, 33));
  EXPECT_FALSE(fSearcher->FindNext());
  fView->SetSelection(0, 0, false);
  EXPECT_EQ(fSearcher->ReplaceAll(), 2);
  EXPECT_EQ(Text(), "genes, transgene; locus 4gene locus.");
}

// What was found shows in the notebook's window, brought forward, and the Find window stays in
// front of it: it belongs to that window, which the window system keeps it above.
TEST_F(NotebookFind, TheFindWindowStaysInFrontOfTheNotebookItSearched) {
  Prepare("gene locus gene", 0, 0, "gene");
  fSearcher->ShowFindWindow();
  ASSERT_NE(fSearcher->GetFindView(), nullptr);
  TWindow* find = fSearcher->GetFindView()->GetWindow();
  ASSERT_NE(find, nullptr);
  EXPECT_TRUE(fSearcher->FindNext());
  EXPECT_EQ(find->GetOwnerWindow(), fView->GetWindow());
  find->Close();
  qttest::Settle();
}

// A text with Greek letters as the notebook keeps them: "~a" is the Greek letter of the byte a
// (the byte in the Symbol font).
class NotebookFindGreek : public NotebookFind {
 protected:
  void PrepareGreek(const std::string& marked, const std::string& find, const std::string& replace = {}) {
    std::string text;
    std::vector<TextRun> runs;
    for (size_t i = 0; i < marked.size(); ++i) {
      if (marked[i] == '~' && i + 1 < marked.size()) {
        runs.push_back(TextRun{int32_t(text.size()), int32_t(text.size()) + 1});
        text += marked[++i];
        continue;
      }
      text += marked[i];
    }
    Prepare(text, 0, 0, find, replace);
    Str255 font;
    GetFontName(applFont, font);
    SetProseFont(fView->GetDoc(), 0, fView->GetTextLength(), font, kProseDrawNone);
    GetFontName(kFontIDSymbol, font);
    for (const TextRun& run : runs) SetProseFont(fView->GetDoc(), run.start, run.end, font, kProseDrawNone);
  }
  // What the window shows of the text, the first character selected (no caret blinks).
  static std::vector<uint32_t> Shown(TNotebookDocument* document) {
    TWindow* window = WindowOf(document);
    window->Select();
    ViewOf(document)->SetSelection(0, 1, true);
    window->ForceRedraw();
    window->UpdateNow();
    qttest::Settle();
    int width = 0, height = 0;
    return qttest::GrabWindow(window, width, height);
  }
  // The pixels of the window that differ from those of a copy of the notebook, saved under the
  // name and opened again (the saved file itself would bring back this document), laid out afresh.
  int32_t PixelsDifferingFromACopyOpenedAgain(const std::string& name) {
    const std::vector<uint32_t> replaced = Shown(fDocument);
    const std::filesystem::path path = fDir.Path() / (name + ".nbk"), copy = fDir.Path() / (name + "-copy.nbk");
    SaveAs(fDocument, path);
    std::filesystem::copy_file(path, copy);
    TNotebookDocument* reopened = OpenNotebook(copy);
    if (reopened == nullptr || reopened == fDocument) {
      ADD_FAILURE() << "the copy did not open as a document of its own";
      return -1;
    }
    const std::vector<uint32_t> opened = Shown(reopened);
    int32_t differing = 0;
    if (replaced.size() != opened.size()) differing = -1;
    else
      for (size_t i = 0; i < replaced.size(); ++i)
        if (replaced[i] != opened[i]) ++differing;
    Close(reopened);
    return differing;
  }
  // The text with its Greek letters marked as PrepareGreek takes them.
  std::string Marked() const {
    const std::string text = Text();
    std::string out;
    const std::vector<TextRun> runs = ProseFontRuns(fView->GetDoc(), 0, int32_t(text.size()), kFontIDSymbol);
    for (size_t i = 0; i < text.size(); ++i) {
      for (const TextRun& run : runs)
        if (int32_t(i) >= run.start && int32_t(i) < run.end) out += '~';
      out += text[i];
    }
    return out;
  }
};

// Mend: a Latin find text matched Greek letters (kept as Latin bytes in the Symbol font):
// Replace All of "a" in "TNF-α binds a receptor" gave "TNF-one binds one receptor".
TEST_F(NotebookFindGreek, ALatinFindTextDoesNotMatchGreekLetters) {
  PrepareGreek("TNF-~a binds a receptor", "a", "one");
  fSearcher->GetState().fWholeWords = true;
  EXPECT_TRUE(fSearcher->FindNext());
  EXPECT_EQ(Selection(), std::make_pair(12, 13));
  EXPECT_TRUE(fSearcher->SelectionMatches());
  fView->SetSelection(4, 5, false);
  EXPECT_FALSE(fSearcher->SelectionMatches()) << "the selected alpha is no a";
  fView->SetSelection(0, 0, false);
  fAlerts.clear();
  EXPECT_EQ(fSearcher->ReplaceAll(), 1);
  EXPECT_EQ(Marked(), "TNF-~a binds one receptor");
  ASSERT_EQ(fAlerts.size(), 2u);
  EXPECT_NE(fAlerts[1].message.find("1 occurrence of"), std::string::npos) << fAlerts[1].message;

  // Case is ignored alike; Greek letters find Greek letters only, with whole words or without.
  struct Case {
    const char* text;
    const char* find;
    bool greekFind;  // the find text is Greek
    bool wholeWords;
    int32_t count;
    const char* after;
  };
  const Case cases[] = {
      {"~a and a and A and ~A", "a", false, true, 2, "~a and X and X and ~A"},
      {"~a and a and A and ~A", "a", true, true, 2, "X and a and A and X"},
      {"~a~b ab", "a", false, false, 1, "~a~b Xb"},
      {"~b~a ba~b~a", "ba", true, false, 2, "X baX"},
      {"~b~a ba~b~a", "ba", true, true, 1, "X ba~b~a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " / " + c.find);
    PrepareGreek(c.text, c.find, "X");
    fSearcher->GetState().fWholeWords = c.wholeWords;
    if (c.greekFind) fSearcher->GetState().fFindSymbolRuns = {TextRun{0, int32_t(std::string(c.find).size())}};
    fAlerts.clear();
    EXPECT_EQ(fSearcher->ReplaceAll(), c.count);
    EXPECT_EQ(Marked(), c.after);
    fSearcher->GetState().fFindSymbolRuns.clear();
  }
}

// A Greek letter typed into the Find field finds that Greek letter, never the Latin one, and one
// typed into the Replace field goes in as a Greek letter; Use Selection for Find takes a selected
// Greek letter as one. The Replace All messages name the Greek letters.
TEST_F(NotebookFindGreek, TheFindWindowsFieldsHoldGreekLetters) {
  PrepareGreek("TNF-~a binds a receptor, IL-~b binds a receptor", "", "");
  fSearcher->ShowFindWindow();
  TFindDialogView* find = fSearcher->GetFindView();
  ASSERT_NE(find, nullptr);
  TWindow* window = find->GetWindow();
  window->Select();
  qttest::Settle();
  auto& findField = dynamic_cast<TEditText&>(*find->FindSubView('text'));
  auto& replaceField = dynamic_cast<TEditText&>(*find->FindSubView('subs'));
  findField.BecomeTarget();
  qttest::Type(window, "\xCE\xB1");
  replaceField.BecomeTarget();
  qttest::Type(window, "\xCE\xB3-");
  EXPECT_EQ(findField.GetStoredText().text, "a");
  EXPECT_EQ(findField.GetStoredText().symbolRuns, (std::vector<TextRun>{{0, 1}}));
  fAlerts.clear();
  EXPECT_EQ(fSearcher->ReplaceAll(), 1);
  EXPECT_EQ(Marked(), "TNF-~g- binds a receptor, IL-~b binds a receptor");
  ASSERT_EQ(fAlerts.size(), 2u);
  for (const char* shown : {"Replaced 1 occurrence of", "alpha", "gamma-"})
    EXPECT_NE(fAlerts[1].message.find(shown), std::string::npos) << fAlerts[1].message;
  // Use Selection for Find with the selected beta: Find Next finds the next beta, not a "b".
  fView->SetSelection(28, 29, false);
  fSearcher->EnterSelection();
  EXPECT_EQ(findField.GetStoredText().symbolRuns, (std::vector<TextRun>{{0, 1}}));
  fView->SetSelection(0, 0, false);
  EXPECT_TRUE(fSearcher->FindNext());
  EXPECT_EQ(Selection(), std::make_pair(28, 29));
  window->Close();
  qttest::Settle();
}

// Mend: after Replace All a Greek letter later in the line was drawn over the letter before it
// until the notebook was opened again. The window shows the text as it shows it opened again.
TEST_F(NotebookFindGreek, AfterReplaceAllTheGreekLettersAreDrawnAsAfterOpening) {
  PrepareGreek("TNF-~a binds a receptor, IL-~b binds a receptor", "a", "alpha");
  fSearcher->GetState().fFindSymbolRuns = {TextRun{0, 1}};
  (void)Shown(fDocument);
  // Replace All from the Greek letter Find Next found.
  fView->SetSelection(0, 0, true);
  EXPECT_TRUE(fSearcher->FindNext());
  EXPECT_EQ(Selection(), std::make_pair(4, 5));
  fAlerts.clear();
  EXPECT_EQ(fSearcher->ReplaceAll(), 1);
  EXPECT_EQ(Marked(), "TNF-alpha binds a receptor, IL-~b binds a receptor");
  EXPECT_EQ(PixelsDifferingFromACopyOpenedAgain("replaced"), 0)
      << "the notebook shows its text otherwise than when it is opened again";
}

// Replace All that changes the length of the text before Greek letters on the same line (longer and
// shorter, several on a line, whole words, a line that wraps again, a Greek replacement) leaves the
// window showing the text as the notebook opened again shows it.
TEST_F(NotebookFindGreek, ReplaceAllBeforeGreekLettersDrawsAsOpenedAgain) {
  struct Case {
    const char* name;
    const char* text;
    const char* find;
    const char* replace;
    bool wholeWords;
    bool greekReplace;
  };
  const std::string longLine =
      "The receptor binds TNF-~a and IL-~b in cells, and the ligand binds TNF-~a again, then the receptor "
      "binds IL-~b and the ~g chain of it, and the receptor turns over ~a ~b ~g ~d in the cells";
  const Case cases[] = {
      {"longer", "a receptor binds TNF-~a, IL-~b", "receptor", "much longer receptor", false, false},
      {"shorter", "a receptor binds TNF-~a, IL-~b", "receptor", "R", false, false},
      {"several on a line", "ab ~a ab ~b ab ~g ab ~d", "ab", "abcdef", false, false},
      {"several shorter", "abcd ~a abcd ~b abcd ~g", "abcd", "x", false, false},
      {"whole words", "bind binds ~a bind ~b binding ~g", "bind", "attach", true, false},
      {"a line that wraps again", longLine.c_str(), "receptor", "very long receptor protein", false, false},
      {"a line that unwraps", longLine.c_str(), "receptor", "R", false, false},
      {"a Greek replacement", "a receptor binds TNF-~a, IL-~b", "receptor", "abg", false, true},
      {"right before the Greek letter", "TNF-~a and IL-~b", "-", "---", false, false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PrepareGreek(c.text, c.find, c.replace);
    fSearcher->GetState().fWholeWords = c.wholeWords;
    if (c.greekReplace) fSearcher->GetState().fReplaceSymbolRuns = {TextRun{0, int32_t(std::string(c.replace).size())}};
    (void)Shown(fDocument);
    fView->SetSelection(0, 0, true);
    fAlerts.clear();
    EXPECT_GT(fSearcher->ReplaceAll(), 0);
    fSearcher->GetState().fReplaceSymbolRuns.clear();
    EXPECT_EQ(PixelsDifferingFromACopyOpenedAgain("replaced" + std::to_string(++n)), 0)
        << "the notebook shows its text otherwise than when it is opened again";
  }
}

TEST_F(NotebookFind, CancellingReplaceAllChangesNothing) {
  Prepare("ab ab", 0, 0, "ab", "c");
  SetAlertPresenter([](const AlertContent&) { return int16_t(2); });
  EXPECT_EQ(fSearcher->ReplaceAll(), -1);
  EXPECT_EQ(Text(), "ab ab");
}

// ---- aligning ----

TEST(AlignRule, ThePreviewSamplesMoveAsTheSettingsSay) {
  size_t count = 0;
  TAlignmentView::GetSamples(count);
  ASSERT_EQ(count, 4u);
  VRect placed[4];

  AlignmentSettings tops;
  tops.verticalMode = 1;
  TAlignmentView::AlignSamples(tops, placed);
  const int32_t heights[4] = {40, 38, 30, 20};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(placed[i].top, 24) << i;
    EXPECT_EQ(placed[i].bottom - placed[i].top, heights[i]) << i;
  }

  AlignmentSettings widest;
  widest.widthMode = 2;
  TAlignmentView::AlignSamples(widest, placed);
  const int32_t lefts[4] = {24, 79, 51, 104};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(placed[i].left, lefts[i]) << i;
    EXPECT_EQ(placed[i].right, lefts[i] + 40) << i;
  }
}

TEST(AlignRule, CentresMeetAndLongNotebooksKeepFullPrecision) {
  AlignmentSettings centres;
  centres.horizontalMode = 3;
  centres.reference = VRect{0, 0, 0, 11};
  VRect r{0, 2, 0, 5};
  AlignRectBySettings(centres, r);
  EXPECT_EQ(r, (VRect{0, 4, 0, 7}));

  // Far down a long notebook the sizing shift exceeds 16 bits: it is kept whole.
  AlignmentSettings tallest;
  tallest.heightMode = 2;
  const VRect rects[2] = {VRect{0, 0, 100, 10}, VRect{4'999'000, 0, 5'000'000, 10}};
  CompleteAlignmentSettings(tallest, rects, 2);
  VRect low = rects[1];
  AlignRectBySettings(tallest, low);
  // Relative place 1 (at the reference's end): it grows upwards to the reference's bottom.
  EXPECT_EQ(low, (VRect{4'999'000, 0, 5'000'000, 10}));
  VRect high = rects[0];
  AlignRectBySettings(tallest, high);
  EXPECT_EQ(high, (VRect{0, 0, 1000, 10}));
  AlignmentSettings middle = tallest;
  middle.reference = VRect{0, 0, 5'000'000, 10};
  VRect mid{2'500'000, 0, 2'500'100, 10};
  AlignRectBySettings(middle, mid);
  // t = 2.5e6 / (5e6 - 100); shift = t * 900, about 450.
  EXPECT_EQ(mid.bottom - mid.top, 1000);
  EXPECT_NEAR(mid.top, 2'500'000 - 450, 1);
}

// ---- grouping ----

using NotebookArrange = NotebookTest;

TEST_F(NotebookArrange, UndoingAnUngroupReturnsEachFigureToItsOwnGroup) {
  TNotebookView* view = ViewOf(NewNotebook());
  std::vector<TChildView*> r;
  for (int i = 0; i < 4; ++i) r.push_back(MakeRectangleFigure(view, VRect{100, 100 + 100 * i, 150, 160 + 100 * i}));
  auto group = [&](std::vector<TChildView*> members) {
    view->SelectChildren(&members, false);
    auto command = std::make_unique<TGroupCommand>(10503, view);
    command->Perform();
    return std::make_pair(std::move(command), static_cast<TChildView*>(command->GetGroup()));
  };
  auto [first, g1] = group({r[0], r[1]});
  auto [second, g2] = group({r[2], r[3]});
  ASSERT_EQ(view->GetChildren().size(), 2u);
  EXPECT_EQ(g1->GetSubViews(), (std::vector<TView*>{r[0], r[1]}));

  std::vector<TChildView*> groups{g1, g2};
  view->SelectChildren(&groups, false);
  auto ungroup = std::make_unique<TUngroupCommand>(10504, view);
  ungroup->Perform();
  EXPECT_EQ(view->GetChildren().size(), 4u);
  EXPECT_EQ(r[1]->GetBounds(), (VRect{100, 200, 150, 260}));

  ungroup->Undo();
  ASSERT_EQ(view->GetChildren(), (std::vector<TChildView*>{g1, g2}));
  EXPECT_EQ(g1->GetSubViews(), (std::vector<TView*>{r[0], r[1]}));
  EXPECT_EQ(g2->GetSubViews(), (std::vector<TView*>{r[2], r[3]}));
  ungroup->Redo();
  EXPECT_EQ(view->GetChildren().size(), 4u);
  ungroup->Undo();
  ungroup.reset();  // undone: the groups are the notebook's again
  second->Undo();
  first->Undo();
  EXPECT_EQ(view->GetChildren(), r);
}

TEST_F(NotebookArrange, TheKeysOfTheArrangeSubmenuGroupAndUndoGroups) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  std::vector<TChildView*> figures{MakeRectangleFigure(view, VRect{100, 100, 150, 160}),
                                   MakeRectangleFigure(view, VRect{200, 100, 250, 160})};
  view->SelectChildren(&figures, false);
  qttest::Key(window, "G", cmdKey | shiftKey);
  qttest::Settle();
  ASSERT_EQ(view->GetChildren().size(), 1u);
  EXPECT_NE(dynamic_cast<TGroupView*>(view->GetChildren()[0]), nullptr);
  qttest::Key(window, "Z", cmdKey);
  qttest::Settle();
  EXPECT_EQ(view->GetChildren(), figures);
}

TEST_F(NotebookArrange, GroupNamesJoinTheMembersNames) {
  TNotebookView* view = ViewOf(NewNotebook());
  std::vector<TChildView*> figures;
  for (const char* name : {"Plot", "Table", "Notes"}) {
    TChildView* figure = MakeRectangleFigure(view, VRect{10, 10, 40, 40});
    figure->GetInfo()->SetName(name);
    figures.push_back(figure);
  }
  view->SelectChildren(&figures, false);
  TGroupCommand three(10503, view);
  EXPECT_EQ(three.GetGroup()->GetInfo()->GetName(), "Plot, Table and Notes");
  std::vector<TChildView*> two{figures[0], figures[1]};
  view->SelectChildren(&two, false);
  TGroupCommand pair(10503, view);
  EXPECT_EQ(pair.GetGroup()->GetInfo()->GetName(), "Plot and Table");
}

// ---- references to figures ----

using NotebookAliases = NotebookTest;

TEST_F(NotebookAliases, AReferenceToAClosedNotebookOpensItAndSelectsTheOriginal) {
  TNotebookDocument* source = NewNotebook("Gels");
  TChildView* original = MakeRectangleFigure(ViewOf(source), VRect{300, 100, 360, 200});
  MakeRectangleFigure(ViewOf(source), VRect{100, 100, 160, 200});
  const int32_t id = original->GetID();
  const std::filesystem::path file = fDir.Path() / "gels.nbk";
  SaveAs(source, file);

  TNotebookDocument* notes = NewNotebook("Summary");
  TChildView* alias = original->MakeAlias(VPoint{50, 50}, "Gel 1");
  alias->SetDocument(notes);
  ViewOf(notes)->AddChild(alias, false, false);
  Close(source);
  ASSERT_EQ(fApp->GetDocuments().size(), 1u);

  auto* reference = dynamic_cast<TAliasView*>(alias);
  ASSERT_NE(reference, nullptr);
  ClearLastAlert();
  reference->OpenOriginalOrTell();
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().id, 0);
  ASSERT_EQ(fApp->GetDocuments().size(), 2u);
  auto* reopened = dynamic_cast<TNotebookDocument*>(fApp->GetDocuments().back());
  ASSERT_NE(reopened, nullptr);
  TChildView* selected = ViewOf(reopened)->GetSoleSelectedChild();
  ASSERT_NE(selected, nullptr);
  EXPECT_EQ(selected->GetID(), id);
  EXPECT_EQ(selected->GetBounds(), (VRect{300, 100, 360, 200}));
}

// Make Reference puts the reference 20 below the figure at its left; where another figure stands
// there, the reference goes on down below it rather than over it.
TEST_F(NotebookAliases, AReferenceIsMadeBelowTheFigureAndCoversNoOther) {
  TNotebookView* view = ViewOf(NewNotebook("Gels"));
  TChildView* gel = MakeRectangleFigure(view, VRect{100, 100, 160, 200});
  struct Case {
    const char* what;
    std::vector<VRect> others;
    int above;  // the figure the reference stands below: -1 the figure itself, else of `others`
  };
  const Case cases[] = {
      {"room below the figure", {}, -1},
      {"a figure just below", {VRect{170, 60, 230, 160}}, 0},
      {"two figures one below the other", {VRect{170, 60, 230, 160}, VRect{240, 150, 300, 400}}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TChildView*> made;
    for (const VRect& frame : c.others) made.push_back(MakeRectangleFigure(view, frame));
    ASSERT_TRUE(gel->PlaceAliasBeside("Gel"));
    TChildView* alias = view->GetSoleSelectedChild();
    ASSERT_NE(alias, nullptr);
    ASSERT_NE(alias, gel);
    const TChildView* above = c.above < 0 ? gel : made[size_t(c.above)];
    EXPECT_EQ(alias->GetBounds().top, above->GetOuterBounds().bottom + TChildView::kAliasGap);
    EXPECT_EQ(alias->GetBounds().left, 100);
    for (TChildView* other : made) {
      const VRect a = alias->GetOuterBounds(), b = other->GetOuterBounds();
      EXPECT_FALSE(a.top < b.bottom && b.top < a.bottom && a.left < b.right && b.left < a.right);
    }
    made.push_back(alias);
    for (TChildView* figure : made) {
      view->RemoveSubView(figure);
      delete figure;
    }
  }
}

TEST_F(NotebookAliases, AReferenceWhoseOriginalIsGoneShowsTheAlert) {
  TNotebookDocument* source = NewNotebook("Gels");
  TChildView* original = MakeRectangleFigure(ViewOf(source), VRect{300, 100, 360, 200});
  const std::filesystem::path file = fDir.Path() / "gels.nbk";
  SaveAs(source, file);
  TNotebookDocument* notes = NewNotebook("Summary");
  TChildView* alias = original->MakeAlias(VPoint{50, 50}, "Gel 1");
  alias->SetDocument(notes);
  ViewOf(notes)->AddChild(alias, false, false);
  Close(source);
  std::filesystem::remove(file);

  ClearLastAlert();
  dynamic_cast<TAliasView*>(alias)->OpenOriginalOrTell();
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().id, kStopMessageAlert);
  EXPECT_EQ(fApp->GetDocuments().size(), 1u);
}

// ---- tool extensions ----

std::filesystem::path MiscFolder() { return gDataFolderRegistry->LocateFolderPath(kMiscFolderKey); }

// Each test starts with no extension files (the data folder outlives a test) and leaves none.
class ToolExtensions : public NotebookTest {
 protected:
  void SetUp() override {
    NotebookTest::SetUp();
    RemoveFiles();
  }
  void TearDown() override {
    RemoveFiles();
    NotebookTest::TearDown();
  }
  void RemoveFiles() {
    TearDownToolPrototypes();
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(MiscFolder(), ignored))
      if (entry.path().filename().string().starts_with("Tool Extension")) std::filesystem::remove(entry.path(), ignored);
    SetUpToolPrototypes();
  }
};

TEST_F(ToolExtensions, AnExtensionSurvivesARestart) {
  TNotebookView* view = ViewOf(NewNotebook());
  TChildView* figure = MakeRectangleFigure(view, VRect{10, 10, 70, 130});
  auto* copy = dynamic_cast<TChildView*>(figure->Clone(nullptr));
  ASSERT_NE(copy, nullptr);
  copy->SetDocument(nullptr);
  GetExtensionList()->InsertNamed("Wide box", copy);
  // Quit and start again.
  TearDownToolPrototypes();
  SetUpToolPrototypes();
  TExtensionList* extensions = GetExtensionList();
  ASSERT_EQ(extensions->GetCount(), 1);
  EXPECT_EQ(extensions->GetItemName(1), "Wide box");
  EXPECT_EQ(extensions->GetFigure(1)->GetBounds().right - extensions->GetFigure(1)->GetBounds().left, 120);
  GetToolsPalette()->ChooseExtension(1);
  EXPECT_EQ(GetToolsPalette()->GetCurrentPrototype(), extensions->GetFigure(1));
  EXPECT_EQ(GetToolsPalette()->GetFramedCell(), kNoToolCell);
  GetToolsPalette()->ChooseTool(kSelectionTool);
  EXPECT_EQ(GetToolsPalette()->GetCurrentExtension(), 0);
}

TEST_F(ToolExtensions, TheOlderFileIsMovedIntoTheNewOne) {
  TearDownToolPrototypes();
  const std::filesystem::path folder = MiscFolder();
  const std::filesystem::path old = folder / kOldExtensionFileName;
  {
    // The older form: a version stamp, then the list.
    TExtensionList list;
    list.InsertNamed("Oval", MakeToolPrototype(kOvalViewKind));
    list.InsertNamed("Box", MakeToolPrototype(kRectViewKind));
    CMemoryStream_AC stream;
    WriteVersionStamp(stream, 0x01509005, 8);
    list.WriteTo(stream);
    WriteFileBytes(old, stream.BytesAsString());
    list.DeleteAll();
  }
  SetUpToolPrototypes();
  TExtensionList* extensions = GetExtensionList();
  ASSERT_EQ(extensions->GetCount(), 2);
  EXPECT_EQ(extensions->GetItemName(1), "Box");
  EXPECT_EQ(extensions->GetItemName(2), "Oval");
  EXPECT_FALSE(std::filesystem::exists(old));
  // Read from the new file at the next start.
  TearDownToolPrototypes();
  SetUpToolPrototypes();
  EXPECT_EQ(GetExtensionList()->GetCount(), 2);
}

TEST_F(ToolExtensions, AnUnreadableFileIsSetAsideWithAWarning) {
  const Str255 name = GetToolExtensionDocument() != nullptr ? GetIndString(10008, 1) : Str255();
  ASSERT_FALSE(name.empty());
  TearDownToolPrototypes();
  const std::filesystem::path file = MiscFolder() / name;
  WriteFileBytes(file, "not a block-stream file at all, but the user's tools are in here");
  std::vector<std::string> shown;
  SetAlertPresenter([&](const AlertContent& alert) {
    shown.push_back(alert.message);
    return int16_t(1);
  });
  SetUpToolPrototypes();
  SetAlertPresenter({});
  EXPECT_EQ(GetExtensionList()->GetCount(), 0);
  // One alert, which says where the file went; none that blames a newer version for the damage.
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].find(name + " (unreadable)"), std::string::npos) << shown[0];
  EXPECT_EQ(shown[0].find("newer"), std::string::npos) << shown[0];
  EXPECT_TRUE(std::filesystem::exists(MiscFolder() / (name + " (unreadable)")));
}

}  // namespace
}  // namespace quillon::test
