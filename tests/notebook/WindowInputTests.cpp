// A notebook driven through its real window under the headless window system: typing with undo,
// a tab dragged from the ruler's well onto the ruler, text dragged to another place, and the zoom
// commands within their limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/EditingPreferences.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "notebook/Ruler.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Text.h"
#include "platform/qt/QtTestInput.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "tests/support/TestClock.h"
#include "ui/Magnification.h"

namespace quillon::test {
namespace {

class NotebookWindow : public NotebookTest {
 protected:
  // A new notebook in its window, with its ruler.
  void OpenNewNotebook() {
    fDocument = NewNotebook();
    fView = ViewOf(fDocument);
    fWindow = WindowOf(fDocument);
    fRuler = dynamic_cast<TProseRulerView*>(fWindow->FindSubView(kRulerViewID));
  }
  // A new notebook with the text typed into its text view through the window.
  void TypeIntoNewNotebook(const std::string& text) {
    OpenNewNotebook();
    qttest::Click(fWindow, InWindow(fView, VPoint{60, 100}));
    qttest::Type(fWindow, text);
  }
  TNotebookDocument* fDocument = nullptr;
  TNotebookView* fView = nullptr;
  TWindow* fWindow = nullptr;
  TProseRulerView* fRuler = nullptr;
};

std::string AllText(TProseView* view) { return view->GetText(0, view->GetTextLength()); }

TEST_F(NotebookWindow, TypedTextAppearsAndIsUndoneAsOneCommand) {
  TypeIntoNewNotebook("Gel run at 90 V");
  TNotebookDocument* document = fDocument;
  TNotebookView* view = fView;
  TWindow* window = fWindow;
  EXPECT_EQ(AllText(view), "Gel run at 90 V");
  qttest::Key(window, "Backspace");
  qttest::Type(window, "W");
  EXPECT_EQ(AllText(view), "Gel run at 90 W");
  EXPECT_TRUE(document->IsChanged());
  qttest::Key(window, "z", cmdKey);
  EXPECT_EQ(AllText(view), "");
  qttest::Key(window, "z", cmdKey | shiftKey);
  EXPECT_EQ(AllText(view), "Gel run at 90 W");
  // Alt+F opens the File menu of the menu bar; no "f" is typed.
  qttest::Key(window, "f", optionKey);
  EXPECT_EQ(qttest::OpenMenuTitle(), "File");
  qttest::OpenMenuKey("Escape");
  qttest::HideMainWindow();
  EXPECT_EQ(AllText(view), "Gel run at 90 W");
}

// Styled text cut, copied and pasted with the keys keeps its faces where it lands, and each change
// is undone in turn.
TEST_F(NotebookWindow, StyledTextCutCopiedAndPastedKeepsItsFaces) {
  TypeIntoNewNotebook("plain bold end");
  TNotebookView* view = fView;
  TWindow* window = fWindow;
  ProseStyle bold;
  bold.faceBits = 1;
  bold.faceMask = 1;
  SetProseStyle(view->GetDoc(), 6, 10, bold, 0);
  const auto isBold = [&](int32_t from, int32_t to) {
    const ProseStyle s = GetProseStyle(view->GetDoc(), from, to);
    return (s.faceMask & 1) != 0 && (s.faceBits & 1) != 0;
  };
  const auto isPlain = [&](int32_t from, int32_t to) {
    const ProseStyle s = GetProseStyle(view->GetDoc(), from, to);
    return (s.faceMask & 1) != 0 && (s.faceBits & 1) == 0;
  };

  const auto undo = [&]() { qttest::Key(window, "z", cmdKey); };
  const auto redo = [&]() { qttest::Key(window, "z", cmdKey | shiftKey); };

  view->SetSelection(6, 10, true);
  qttest::Key(window, "c", cmdKey);
  EXPECT_EQ(AllText(view), "plain bold end");
  view->SetSelection(14, 14, true);
  qttest::Key(window, "v", cmdKey);
  EXPECT_EQ(AllText(view), "plain bold endbold");
  EXPECT_TRUE(isBold(14, 18));
  EXPECT_TRUE(isPlain(11, 14));
  undo();
  EXPECT_EQ(AllText(view), "plain bold end");
  redo();
  EXPECT_EQ(AllText(view), "plain bold endbold");
  EXPECT_TRUE(isBold(14, 18));

  view->SetSelection(0, 6, true);
  qttest::Key(window, "x", cmdKey);
  EXPECT_EQ(AllText(view), "bold endbold");
  EXPECT_TRUE(isBold(0, 4));
  undo();
  EXPECT_EQ(AllText(view), "plain bold endbold");
  EXPECT_TRUE(isPlain(0, 6));
  EXPECT_TRUE(isBold(6, 10));
  redo();
  EXPECT_EQ(AllText(view), "bold endbold");
  // The cut text pasted at the end comes back plain beside the bold.
  view->SetSelection(12, 12, true);
  qttest::Key(window, "v", cmdKey);
  EXPECT_EQ(AllText(view), "bold endboldplain ");
  EXPECT_TRUE(isPlain(12, 18));
  EXPECT_TRUE(isBold(8, 12));
}

// Greek letters typed on the keyboard go in as the Symbol font's bytes while the letters typed
// or pasted after them stay Latin; they are undone with the rest, reach other programs as Greek
// letters, and Greek text pasted from another program comes in the same way. The Greek mu and the
// micro sign stay apart.
TEST_F(NotebookWindow, GreekLettersTypedCopiedAndPastedStayGreek) {
  const std::string typed = "\xCE\xB2-lactamase: 2 \xCE\xBCM \xC3\x97 5 \xC2\xB5l";
  TypeIntoNewNotebook(typed);
  TNotebookView* view = fView;
  TWindow* window = fWindow;
  auto utf8 = [&] { return view->GetTextUTF8(0, view->GetTextLength()); };
  EXPECT_EQ(utf8(), typed);
  EXPECT_EQ(AllText(view), "b-lactamase: 2 mM \xB4 5 \xB5l");
  qttest::Key(window, "z", cmdKey);
  EXPECT_EQ(AllText(view), "");
  qttest::Key(window, "z", cmdKey | shiftKey);
  EXPECT_EQ(utf8(), typed);

  view->SetSelection(0, view->GetTextLength(), true);
  qttest::Key(window, "c", cmdKey);
  EXPECT_EQ(qttest::SystemClipboardText(), typed);

  qttest::SetSystemClipboardText("\n\xCE\xB1-helix \xCE\xB3\xCE\xB4\n");
  view->SetSelection(view->GetTextLength(), view->GetTextLength(), true);
  qttest::Key(window, "v", cmdKey);
  EXPECT_EQ(utf8(), typed + "\r\xCE\xB1-helix \xCE\xB3\xCE\xB4\r");
  qttest::Type(window, "ok");
  EXPECT_EQ(utf8(), typed + "\r\xCE\xB1-helix \xCE\xB3\xCE\xB4\rok");
  // Pasted or typed right after a Greek letter, Latin letters stay Latin.
  qttest::SetSystemClipboardText("yz");
  view->SetSelection(1, 1, true);
  qttest::Key(window, "v", cmdKey);
  view->SetSelection(1, 1, true);
  qttest::Type(window, "x");
  EXPECT_EQ(utf8().substr(0, 6), "\xCE\xB2xyz-");
}

// Shift with the arrow keys, leftward from the caret, grows the selection to the left and keeps
// its right end; Shift+Right then gives back one character from the left.
TEST_F(NotebookWindow, ShiftLeftGrowsTheSelectionLeftwardFromTheCaret) {
  TypeIntoNewNotebook("abcdefgh");
  TNotebookView* view = fView;
  TWindow* window = fWindow;
  view->SetSelection(6, 6, true);
  const auto selection = [&]() {
    int32_t start = 0;
    int32_t end = 0;
    view->GetSelection(start, end);
    return std::make_pair(start, end);
  };
  qttest::Key(window, "Left", shiftKey);
  qttest::Key(window, "Left", shiftKey);
  EXPECT_EQ(selection(), std::make_pair(4, 6));
  qttest::Key(window, "Left", shiftKey);
  EXPECT_EQ(selection(), std::make_pair(3, 6));
  qttest::Key(window, "Right", shiftKey);
  EXPECT_EQ(selection(), std::make_pair(4, 6));
}

// A notebook is shown at 100 per cent at most, and at least so small that the page fits the
// window: Zoom In and Actual Size are there only below 100 per cent, Zoom Out and Fit in Window
// only above the fit, and each command ends exactly at its limit.
TEST_F(NotebookWindow, TheZoomCommandsAreEnabledWithinTheirLimits) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  WindowOf(document)->Select();
  constexpr int32_t kFull = 0xFF00FF;  // 100 per cent
  const int32_t fit = view->GetFitScale();
  ASSERT_GT(fit, kFull) << "the page must be larger than the test window";
  auto enabled = [&](CommandNumber c) {
    fApp->SetUpMenus();
    return IsCommandEnabled(c);
  };
  EXPECT_EQ(view->GetScale(), kFull);
  EXPECT_FALSE(enabled(cZoomIn));
  EXPECT_FALSE(enabled(cActualSize));
  EXPECT_TRUE(enabled(cZoomOut));
  EXPECT_TRUE(enabled(cZoomToFit));
  // One step out (the factor times the square root of 2: 255 x 1.41421... truncated is 360) and
  // back in lands on 100 per cent exactly.
  fApp->MenuCommandChosen(cZoomOut);
  EXPECT_EQ(view->GetScale(), std::min(fit, 0xFF0000 + 360));
  EXPECT_TRUE(enabled(cZoomIn));
  EXPECT_TRUE(enabled(cActualSize));
  fApp->MenuCommandChosen(cZoomIn);
  EXPECT_EQ(view->GetScale(), kFull);
  // Zooming out stops at the fit, where only the way back in is left.
  for (int i = 0; i < 20; ++i) fApp->MenuCommandChosen(cZoomOut);
  EXPECT_EQ(view->GetScale(), fit);
  EXPECT_FALSE(enabled(cZoomOut));
  EXPECT_FALSE(enabled(cZoomToFit));
  EXPECT_TRUE(enabled(cZoomIn));
  fApp->MenuCommandChosen(cActualSize);
  EXPECT_EQ(view->GetScale(), kFull);
}

// Mend: Notebook > Zoom… is in the menu and its dialog sets the percentage typed (the factor
// 100 / percent as a magnification code); Cancel leaves the zoom as it was.
TEST_F(NotebookWindow, TheZoomDialogShowsTheNotebookAtThePercentageTyped) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  WindowOf(document)->Select();
  fApp->SetUpMenus();
  int16_t menu = 0, item = 0;
  ASSERT_TRUE(FindMenuCommand(cZoom, menu, item));
  EXPECT_EQ(menu, kNotebookMenu);
  EXPECT_TRUE(IsCommandEnabled(cZoom));
  const int32_t fit = view->GetFitScale();
  ASSERT_GT(fit, 0xFF0000 + 425) << "the page must need less than 60 per cent to fit";
  struct Case {
    const char* typed;
    IDType button;
    int32_t scale;
  };
  const Case cases[] = {
      {"60", 'ok  ', 0xFF0000 + 425},  // 255 x 1.666... truncated
      {"90", 'cncl', 0xFF0000 + 425},
      {"80", 'ok  ', 0xFF0000 + 318},  // 255 x 1.25 truncated
      {"100", 'ok  ', 0xFF00FF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string prompt;
    qttest::Later([&] {
      TWindow* dialog = fApp->GetFrontWindow();
      ASSERT_NE(dialog, nullptr);
      if (auto* text = dynamic_cast<TStaticText*>(dialog->FindSubView('text'))) prompt = text->GetText();
      qttest::Key(dialog, "a", cmdKey);
      qttest::Type(dialog, c.typed);
      TView* button = dialog->FindSubView(c.button);
      ASSERT_NE(button, nullptr);
      VPoint at{button->GetSize().v / 2, button->GetSize().h / 2};
      button->LocalToWindow(at);
      qttest::Click(dialog, at);
    }, 50);
    fApp->MenuCommandChosen(cZoom);
    EXPECT_EQ(prompt, "Zoom to (per cent):");
    EXPECT_EQ(view->GetScale(), c.scale);
  }
}

// The ruler numbers its inches as far apart as they need: at every zoom, a space stays between
// one number and the next, fewer inches being numbered when they are narrow; a redraw of a part
// of the ruler numbers the same inches as the whole ruler does.
TEST_F(NotebookWindow, TheRulersInchNumbersKeepASpaceBetweenThemAtEveryZoom) {
  OpenNewNotebook();
  TNotebookView* view = fView;
  TProseRulerView* ruler = fRuler;
  ASSERT_NE(ruler, nullptr);
  struct Numbers : MPictureVisitor {
    void DrawText(const CPictureState& state, Point pen, const std::string& text) override {
      TextFont(state.txFont);
      TextSize(state.txSize);
      placed.push_back({text, pen.h, TextWidth(text.data(), 0, int16_t(text.size()))});
    }
    struct Number {
      std::string text;
      int32_t h, width;
    };
    std::vector<Number> placed;
  };
  for (const double divisor : {1.0, 4.0, 8.0, 11.0, 14.0, 20.0}) {
    SCOPED_TRACE(divisor);
    view->SetScale(MakeMagnificationCode(divisor), true);
    qttest::Settle();
    // Recorded as drawing, so that the numbers are read as text.
    auto numbersIn = [&](const VRect& area) {
      Numbers numbers;
      if (!ruler->Focus()) return numbers;
      PicHandle picture = ruler->RenderDrawingPicture(ruler->ViewToQDRect(area));
      if (picture == nullptr) return numbers;
      ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(reinterpret_cast<Handle>(picture)), numbers);
      KillPicture(picture);
      return numbers;
    };
    const VRect whole = ruler->GetExtent();
    const Numbers numbers = numbersIn(whole);
    ASSERT_FALSE(numbers.placed.empty());
    VRect left = whole;
    left.right = left.left + (whole.right - whole.left) / 6;
    for (const auto& number : numbersIn(left).placed) {
      const bool alsoInWhole = std::any_of(numbers.placed.begin(), numbers.placed.end(), [&](const auto& n) {
        return n.text == number.text && n.h == number.h;
      });
      EXPECT_TRUE(alsoInWhole) << number.text << " drawn only when the left part is redrawn";
    }
    for (size_t i = 1; i < numbers.placed.size(); ++i) {
      const auto& a = numbers.placed[i - 1];
      const auto& b = numbers.placed[i];
      EXPECT_GE(b.h - (a.h + a.width), 3) << a.text << " and " << b.text;
    }
  }
}

// Pages narrower than the window (at Fit in Window, reduced, or at actual size in a wide window)
// stand in the middle of it, not in a column at its left; the ruler's inches stay over them.
TEST_F(NotebookWindow, PagesNarrowerThanTheWindowStandInItsMiddle) {
  OpenNewNotebook();
  TNotebookView* view = fView;
  ASSERT_NE(fRuler, nullptr);
  TScroller* scroller = view->GetScroller(true);
  ASSERT_NE(scroller, nullptr);
  VRect shown = scroller->GetFrame();
  scroller->GetSuperView()->LocalToWindow(shown);
  const int32_t fit = view->GetFitScale();
  ASSERT_GT(fit, kMagnification100) << "the page must be larger than the test window";
  for (const int32_t zoom : {fit, MakeMagnificationCode(2.0), kMagnification100}) {
    SCOPED_TRACE(zoom);
    view->SetScale(zoom, true);
    qttest::Settle();
    VRect page = GetPageRectOfLayout(view->GetPageLayout(), 1);
    ScaleLongRect(zoom, true, page);
    ASSERT_LT(page.Width(), shown.Width()) << "the page must be narrower than the test window";
    view->LocalToWindow(page);
    EXPECT_NEAR(page.left - shown.left, shown.right - page.right, 1);
    EXPECT_EQ(InWindow(fRuler, VPoint{0, 0}).h, InWindow(view, VPoint{0, 0}).h);
  }
}

TEST_F(NotebookWindow, ATabDraggedFromItsWellOntoTheRulerMovesTheTextAfterTheTab) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  qttest::Click(window, InWindow(view, VPoint{60, 100}));
  qttest::Type(window, "a");
  qttest::Key(window, "Tab");
  qttest::Type(window, "b");
  ASSERT_EQ(AllText(view), "a\tb");
  auto* ruler = dynamic_cast<TProseRulerView*>(window->FindSubView(kRulerViewID));
  TView* well = window->FindSubView('ltab');
  ASSERT_NE(ruler, nullptr);
  ASSERT_NE(well, nullptr);
  const int32_t before = PointOfOffset(view, 2).h;

  // Dropped 3 inches from the ruler's origin, on the marker band.
  const int32_t x = ruler->RulerToViewX(ruler->GetOrigin() + 216);
  const VPoint from = InWindow(well, VPoint{10, 10});
  const VPoint to = InWindow(ruler, VPoint{ruler->GetSize().v - 4, x});
  qttest::Press(window, from);
  qttest::MoveTo(window, VPoint{from.v + 2, from.h + 20});
  qttest::MoveTo(window, VPoint{to.v, to.h - 30});
  qttest::MoveTo(window, to);
  qttest::Release(window, to);
  qttest::Settle();

  const std::vector<ProseTab> tabs = GetProseTabs(view->GetDoc(), 0, 3);
  ASSERT_EQ(tabs.size(), 1u);
  EXPECT_EQ(tabs[0].kind, 1);
  const int32_t after = PointOfOffset(view, 2).h;
  EXPECT_GT(after, before);
  // The "b" starts under the ruler's mark where the tab was dropped.
  EXPECT_EQ(InWindow(view, VPoint{0, after - 1}).h, to.h);
  // Undone, the paragraph has no tab again.
  qttest::Key(window, "z", cmdKey);
  EXPECT_TRUE(GetProseTabs(view->GetDoc(), 0, 3).empty());
  EXPECT_EQ(PointOfOffset(view, 2).h, before);
}

TEST_F(NotebookWindow, SelectedTextDraggedAfterTheLastWordMovesThere) {
  EditingPreferences.textDragAndDrop = 1;
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  qttest::Click(window, InWindow(view, VPoint{60, 100}));
  qttest::Type(window, "alpha beta gamma");
  view->SetSelection(6, 11, true);  // "beta "
  qttest::Settle();
  const VPoint from = InWindow(view, PointOfOffset(view, 8));
  LongRect last;
  ASSERT_TRUE(ProseRangeBounds(view->GetDoc(), 15, 16, last));
  const VRect lastRect = view->EngineToView(last);
  const VPoint to = InWindow(view, VPoint{(lastRect.top + lastRect.bottom) / 2, lastRect.right + 2});
  // The press waits for the mouse to move; the rest of the drag comes from the event loop.
  qttest::Later([&] {
    qttest::MoveTo(window, VPoint{from.v, from.h + 8});
    qttest::Later([&] {
      qttest::MoveTo(window, VPoint{to.v, (from.h + to.h) / 2});
      qttest::MoveTo(window, to);
      qttest::Release(window, to);
    });
  });
  qttest::Press(window, from);
  qttest::Settle();
  EXPECT_EQ(AllText(view), "alpha gammabeta ");
  qttest::Key(window, "z", cmdKey);
  EXPECT_EQ(AllText(view), "alpha beta gamma");
}

// Greek letters (kept in the Symbol font) stay Greek when dragged within the notebook, and Greek
// text dropped from another program comes in Greek, as a paste of it does.
TEST_F(NotebookWindow, GreekLettersStayGreekWhenDraggedAndWhenDroppedFromAnotherProgram) {
  EditingPreferences.textDragAndDrop = 1;
  TypeIntoNewNotebook("\xCE\xB1-helix and \xCE\xB2-sheet");
  TNotebookView* view = fView;
  TWindow* window = fWindow;
  auto utf8 = [&] { return view->GetTextUTF8(0, view->GetTextLength()); };
  auto middleOf = [&](int32_t from, int32_t to) {
    LongRect bounds;
    EXPECT_TRUE(ProseRangeBounds(view->GetDoc(), from, to, bounds));
    const VRect rect = view->EngineToView(bounds);
    return InWindow(view, VPoint{(rect.top + rect.bottom) / 2, (rect.left + rect.right) / 2});
  };
  auto endOf = [&](int32_t offset) {
    LongRect bounds;
    EXPECT_TRUE(ProseRangeBounds(view->GetDoc(), offset - 1, offset, bounds));
    const VRect rect = view->EngineToView(bounds);
    return InWindow(view, VPoint{(rect.top + rect.bottom) / 2, rect.right + 2});
  };
  // "β-sheet" dragged before "α".
  view->SetSelection(12, 19, true);
  qttest::Settle();
  const VPoint from = middleOf(14, 15), to = middleOf(0, 1);
  qttest::Later([&] {
    qttest::MoveTo(window, VPoint{from.v, from.h - 8});
    qttest::Later([&] {
      qttest::MoveTo(window, VPoint{to.v, (from.h + to.h) / 2});
      qttest::MoveTo(window, VPoint{to.v, to.h - 3});
      qttest::Release(window, VPoint{to.v, to.h - 3});
    });
  });
  qttest::Press(window, from);
  qttest::Settle();
  EXPECT_EQ(utf8(), "\xCE\xB2-sheet\xCE\xB1-helix and ");
  // Another program's Greek text dropped after the last word.
  const int32_t end = view->GetTextLength();
  EXPECT_TRUE(qttest::DropFromOtherProgram(window, endOf(end), "\xCE\xB3\xCE\xB4 T cells"));
  qttest::Settle();
  EXPECT_EQ(utf8(), "\xCE\xB2-sheet\xCE\xB1-helix and \xCE\xB3\xCE\xB4 T cells");
}

// A word typed beside a figure that grows too wide for the stretch of line left of the figure
// goes whole to the stretch right of it; the window shows it there, as a full redraw does, with
// nothing left behind.
TEST_F(NotebookWindow, AWordTypedBesideAFigureIsDrawnWhereTheLayoutPutsIt) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* view = ViewOf(document);
  TWindow* window = WindowOf(document);
  const std::string before =
      "Restriction map of pUC19. The plasmid was cut with EcoRI and HindIII and the fragments were run "
      "on a one percent agarose gel next to a ladder; the bands came out as expected and were cut from "
      "the gel for ligation ";
  view->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(before.data()), int32_t(before.size()), true, false);
  // Left of the figure, a stretch as wide as "int" and a little more.
  TChildView* figure = MakeRectangleFigure(view, VRect{69, 60, 169, 210});
  const VRect kept = view->GetChildExclusionRect(figure);
  qttest::Click(window, InWindow(view, VPoint{300, 300}));
  for (char c : std::string("into")) {
    qttest::Type(window, std::string(1, c));
    window->UpdateNow();
  }
  ASSERT_EQ(AllText(view), before + "into");
  const int32_t into = int32_t(before.size());
  LongRect first;
  ASSERT_TRUE(ProseRangeBounds(view->GetDoc(), into, into + 1, first));
  ASSERT_GE(VRect(first).left, kept.right) << "the word is not right of the figure: the case is not set up";
  int width = 0, height = 0;
  const std::vector<uint32_t> typed = qttest::GrabWindow(window, width, height);
  window->ForceRedraw();
  window->UpdateNow();
  int width2 = 0, height2 = 0;
  const std::vector<uint32_t> redrawn = qttest::GrabWindow(window, width2, height2);
  ASSERT_EQ(width, width2);
  ASSERT_EQ(height, height2);
  int32_t differing = 0;
  for (size_t i = 0; i < typed.size(); ++i)
    if (typed[i] != redrawn[i]) ++differing;
  EXPECT_EQ(differing, 0) << "what typing drew differs from a full redraw";
}

// The caret does not blink in the suites (what is drawn on the clock is stopped), so two pictures
// of a window agree however long passes between them; let move, the same time turns it.
TEST_F(NotebookWindow, TheCaretIsDrawnAlikeHoweverLongPassesBetweenTwoPictures) {
  TypeIntoNewNotebook("Gel run at 90 V");
  const TestClock clock;
  auto picture = [&] {
    fWindow->UpdateNow();
    int width = 0, height = 0;
    return qttest::GrabWindow(fWindow, width, height);
  };
  const std::vector<uint32_t> first = picture();
  // The number of pixels that differ from the first picture once one more blink period has passed
  // and the window's handlers have had their idle time.
  auto differingAfterAPeriod = [&] {
    clock.Advance(GetCaretTime());
    TDispatcher::Get()->DoIdleTime();
    const std::vector<uint32_t> now = picture();
    if (now.size() != first.size()) return -1;
    int32_t differing = 0;
    for (size_t i = 0; i < now.size(); ++i) differing += now[i] != first[i] ? 1 : 0;
    return differing;
  };
  for (int period = 1; period <= 3; ++period)
    EXPECT_EQ(differingAfterAPeriod(), 0) << "the caret turned after " << period << " blink periods";
  const ClockDrawingMoving moving;
  EXPECT_GT(differingAfterAPeriod(), 0) << "the clock moved on did not reach the caret";
}

// A notebook whose last page holds only a figure, its window grown by the window system: the
// vertical bar ends where the notebook's part of the window does, and its thumb dragged to the
// bar's end shows the bottom of the last page.
TEST_F(NotebookWindow, TheScrollBarsThumbDraggedToItsEndShowsTheBottomOfTheLastPage) {
  OpenNewNotebook();
  fView->SetScale(kMagnification100, false);
  const VRect last = GetPageRectOfLayout(fView->GetPageLayout(), 5);
  MakeRectangleFigure(fView, VRect{last.top + 100, last.left + 100, last.top + 300, last.left + 300});
  fWindow->SizeChangedByHost(VPoint{fWindow->GetSize().v + 200, fWindow->GetSize().h + 300});
  qttest::Settle();
  ASSERT_EQ(fView->GetPageLayout().pageCount, 5);
  TScroller* scroller = fView->GetScroller(true);
  auto* bar = dynamic_cast<TScrollBar*>(fWindow->FindSubView('vbar'));
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->GetLinkedScroller(), scroller);
  EXPECT_EQ(InWindow(bar, VPoint{bar->GetSize().v, 0}).v, InWindow(scroller, VPoint{scroller->GetSize().v, 0}).v + 1);
  scroller->ScrollTo(VPoint{0, 0}, true);
  qttest::Settle();
  // The thumb, just below the bar's up arrow, dragged down to the window's lowest row.
  const VPoint thumb = InWindow(bar, VPoint{20, bar->GetSize().h / 2});
  qttest::Drag(fWindow, thumb, VPoint{fWindow->GetSize().v - 1, thumb.h});
  qttest::Settle();
  EXPECT_EQ(scroller->GetTranslation().v, scroller->GetScrollLimit().v);
  VRect shown;
  ASSERT_TRUE(fView->GetVisibleRect(shown));
  EXPECT_GE(shown.bottom, last.bottom);
}

}  // namespace
}  // namespace quillon::test
