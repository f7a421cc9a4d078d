// Page layouts: the geometry of pages, sheets and columns, the walks, the stored form, the
// soundness a layout needs before anything divides by its sizes, and the page layout dialog.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "notebook/PageLayout.h"
#include "notebook/PageLayoutViews.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "tests/notebook/NotebookTestSupport.h"

namespace quillon::test {
namespace {

PageLayout Letter() {
  PageLayout l;
  InitPageLayout(l);
  return l;
}

TEST(PageLayoutGeometry, ALetterPageWithoutInsetsIsOneSheetWithOneColumnLessTheMargins) {
  PageLayout l = Letter();
  l.margins = VRect{36, 54, -36, -54};
  EXPECT_EQ(CountSheetsAcross(l), 1);
  EXPECT_EQ(CountSheetsDown(l), 1);
  CBreakIterator across(l, true);
  EXPECT_EQ(across.First(), 0);
  EXPECT_EQ(GetColumnSize(l), (VPoint{792 - 72, 612 - 108}));
  EXPECT_EQ(GetColumnOrigin(l, 1), (VPoint{36, 54}));
}

TEST(PageLayoutGeometry, ADoubleLayoutIsTwoSheetsAcrossWithTheSecondPrintableAreaAfterTheFirst) {
  PageLayout l = Letter();
  l.style = kDoublePageStyle;
  l.insets = VRect{18, 18, -18, -18};
  l.pageWidth = 2 * 612 - 36;
  EXPECT_EQ(l.pageWidth, 1188);
  EXPECT_EQ(CountSheetsAcross(l), 2);
  EXPECT_EQ(GetSheetOrigin(l, 2).h, 18 + 576);
  CBreakIterator across(l, true);
  ASSERT_EQ(across.First(), 1);
  EXPECT_EQ(across.BreakPosition(1), 18 + 576);
  EXPECT_EQ(across.Next(), 0);
}

TEST(PageLayoutGeometry, TheGapBelowAPageCountsToTheNextPage) {
  PageLayout l = Letter();
  EXPECT_EQ(GetPageNumberAt(l, 0), 1);
  EXPECT_EQ(GetPageNumberAt(l, 791 - 12), 1);
  EXPECT_EQ(GetPageNumberAt(l, 792), 2);
  UpdatePageCount(l, 1);
  EXPECT_EQ(l.pageCount, 1);
  UpdatePageCount(l, 0);
  EXPECT_EQ(l.pageCount, 1);
  UpdatePageCount(l, 804 + 1);
  EXPECT_EQ(l.pageCount, 2);
}

TEST(PageLayoutGeometry, TheBindingShiftsTheColumnsOfEvenSheetsAndNoColumnsOfASheetOverlap) {
  PageLayout l = Letter();
  l.columns = 2;
  l.binding = 36;
  l.pageCount = 2;
  const VPoint size = GetColumnSize(l);
  // Page 1: both columns start without the binding.
  EXPECT_EQ(GetColumnOrigin(l, 1).h, 0);
  EXPECT_EQ(GetColumnOrigin(l, 2).h, 72 + size.h);
  // Page 2 (an even sheet): both shifted right by the binding.
  EXPECT_EQ(GetColumnOrigin(l, 3).h, 36);
  EXPECT_EQ(GetColumnOrigin(l, 4).h, 36 + 72 + size.h);
  EXPECT_EQ(GetColumnOrigin(l, 3).v, 792 + 12);
  for (int32_t first : {1, 3}) EXPECT_LE(GetColumnOrigin(l, first).h + size.h, GetColumnOrigin(l, first + 1).h);
  // Odd sheets are narrowed by the binding instead.
  EXPECT_EQ(GetTextAreaSize(l, true).h, 612 - 36);
}

// Columns laid out on each sheet of a page between whole numbers of sheets wide: the sheets whose
// text area would run past the page's right edge take none, so that every column of every page
// lies within the page, one beside the other; a page of whole sheets (a double or a poster
// layout) keeps the columns of each. (The second sheet of a page one and a half sheets wide took
// columns a whole sheet wide, running past the page.)
TEST(PageLayoutGeometry, NoColumnLaidOutOnEachSheetRunsPastThePagesEdge) {
  struct Case {
    const char* name;
    int32_t style;
    int32_t pageWidth;  // in points, the printable width of a sheet being 576
    int32_t columns;
    int32_t binding;
    int32_t columnsPerPage;
  };
  const Case cases[] = {
      {"one sheet", kSinglePageStyle, 612, 2, 0, 2},
      {"one sheet and a point", kSinglePageStyle, 613, 2, 0, 2},
      {"one and a half sheets", kSinglePageStyle, 36 + 864, 1, 0, 1},
      {"one and a half sheets, two columns a sheet", kSinglePageStyle, 36 + 864, 2, 0, 2},
      {"one and a half sheets, a binding", kSinglePageStyle, 36 + 864, 2, 36, 2},
      {"two sheets less a point", kSinglePageStyle, 36 + 1152 - 1, 2, 0, 4},
      {"two sheets", kDoublePageStyle, 36 + 1152, 2, 0, 4},
      {"two sheets, a binding", kDoublePageStyle, 36 + 1152, 2, 36, 4},
      {"two and a half sheets", kSinglePageStyle, 36 + 1440, 1, 0, 2},
      {"a poster", kPosterStyle, 36 + 1152, 3, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageLayout l = Letter();
    l.style = c.style;
    l.insets = VRect{18, 18, -18, -18};
    l.margins = VRect{36, 36, -36, -36};
    l.pageWidth = c.pageWidth;
    l.columns = c.columns;
    l.columnSpacing = 18;
    l.binding = c.binding;
    l.pageCount = 2;
    ASSERT_TRUE(IsPageLayoutSound(l));
    EXPECT_EQ(CountColumnsPerPage(l), c.columnsPerPage);
    LayoutWalk walk;
    StartColumnWalk(walk, l, true);
    EXPECT_EQ(walk.last, 2 * c.columnsPerPage);
    VRect before;
    for (FirstColumnOfWalk(walk); walk.current != 0; NextColumnOfWalk(walk)) {
      const VRect column = GetWalkColumnRect(walk);
      SCOPED_TRACE("column " + std::to_string(walk.current));
      EXPECT_GE(column.left, 0);
      EXPECT_LE(column.right, l.pageWidth);
      EXPECT_GT(column.right, column.left);
      // Columns of a page follow one another, each after the one before.
      if ((walk.current - 1) % c.columnsPerPage != 0) {
        EXPECT_EQ(column.top, before.top);
        EXPECT_GE(column.left, before.right);
      }
      before = column;
    }
  }
}

TEST(PageLayoutGeometry, WalksStepForwardAndBackwardOverTheirItems) {
  PageLayout l = Letter();
  l.pageCount = 3;
  LayoutWalk walk;
  StartPageWalk(walk, l, true);
  std::vector<int32_t> tops;
  for (; walk.current != 0; NextPageOfWalk(walk)) tops.push_back(GetWalkPageRect(walk).top);
  EXPECT_EQ(tops, (std::vector<int32_t>{0, 804, 1608}));
  StartPageWalk(walk, l, false);
  EXPECT_EQ(walk.current, 3);
  l.columns = 2;
  StartColumnWalk(walk, l, true);
  EXPECT_EQ(walk.last, 6);
  int32_t count = 0;
  for (FirstColumnOfWalk(walk); walk.current != 0; NextColumnOfWalk(walk)) ++count;
  EXPECT_EQ(count, 6);
}

TEST(PageLayoutRecords, TheStoredFormsReadBackAsTheyWereWritten) {
  PageLayout l = Letter();
  l.style = kPosterStyle;
  l.margins = VRect{10, 20, -30, -40};
  l.insets = VRect{1, 2, -3, -4};
  l.columns = 3;
  l.columnSpacing = 18;
  l.sizeInPages = false;
  DisplayPrefs prefs;
  prefs.showBinding = true;
  prefs.columnColor = RGBColor{1, 2, 3};
  CMemoryStream_AC stream;
  WritePageLayout(l, stream);
  WriteDisplayPrefs(prefs, stream);
  EXPECT_EQ(stream.GetSize(), 1 + 16 + 16 + 36 + 2 + 4 + 24);
  stream.SetPosition(0);
  PageLayout read = Letter();
  DisplayPrefs readPrefs;
  ReadPageLayout(read, stream);
  ReadDisplayPrefs(readPrefs, stream);
  EXPECT_EQ(read, l);
  EXPECT_EQ(readPrefs, prefs);
}

// Mend: a stored layout whose sizes would be divided by although they are not positive is refused.
TEST(PageLayoutRecords, ALayoutWithoutAPositivePrintableSizeIsRefused) {
  PageLayout l = Letter();
  l.insets = VRect{0, 400, 0, -300};  // wider than the paper
  EXPECT_FALSE(IsPageLayoutSound(l));
  CMemoryStream_AC stream;
  WritePageLayout(l, stream);
  stream.SetPosition(0);
  PageLayout read = Letter();
  EXPECT_THROW(ReadPageLayout(read, stream), CException_AC);
  EXPECT_EQ(read, Letter());
  // A print setup that would leave no printable width is not taken.
  PageLayout taken = Letter();
  EXPECT_FALSE(SetPrinterInsets(taken, VRect{0, 400, 0, -300}));
  EXPECT_EQ(taken, Letter());
  EXPECT_FALSE(SetPaperSize(taken, 792, 0));
  EXPECT_EQ(taken, Letter());
  PageLayout noColumns = Letter();
  noColumns.columns = 0;
  EXPECT_FALSE(IsPageLayoutSound(noColumns));
}

TEST(PageLayoutRecords, ANewPaperSizeKeepsThePageSizeInPrintableAreas) {
  PageLayout l = Letter();
  l.style = kDoublePageStyle;
  l.pageWidth = 2 * 612;
  ASSERT_TRUE(SetPaperSize(l, 842, 595));
  EXPECT_EQ(l.pageWidth, 2 * 595);
  EXPECT_EQ(l.pageHeight, 842);
  l.sizeInPages = false;
  ASSERT_TRUE(SetPaperSize(l, 792, 612));
  EXPECT_EQ(l.pageWidth, 2 * 595);
}

// Mend: the same print setup given again leaves the page as it is; taking the ratio of the page to
// the printable area and applying it again lost a point to rounding at some sizes.
TEST(PageLayoutRecords, TheSamePaperAndInsetsAgainKeepThePageSize) {
  PageLayout l = Letter();
  ASSERT_TRUE(SetPaperSize(l, 842, 595));
  ASSERT_TRUE(SetPrinterInsets(l, VRect{36, 36, -36, -36}));
  l.pageWidth = 72 + 791;  // 791 / 523 of the printable width
  l.pageHeight = 72 + 2 * 770;
  const PageLayout before = l;
  EXPECT_TRUE(SetPaperSize(l, 842, 595));
  EXPECT_TRUE(SetPrinterInsets(l, VRect{36, 36, -36, -36}));
  EXPECT_EQ(l, before);
}

using PageLayoutDialog = NotebookTest;

TView* RadioOf(TWindow* dialog, IDType id) { return dialog->FindSubView(id); }

void ClickRadio(TWindow* dialog, IDType id) {
  TView* radio = RadioOf(dialog, id);
  ASSERT_NE(radio, nullptr);
  VPoint p{8, 8};
  radio->LocalToWindow(p);
  qttest::Click(dialog, p);
}

void ClickButton(TWindow* dialog, IDType id) {
  TView* button = dialog->FindSubView(id);
  ASSERT_NE(button, nullptr);
  VPoint p{button->GetSize().v / 2, button->GetSize().h / 2};
  button->LocalToWindow(p);
  qttest::Click(dialog, p);
}

int32_t ColumnsShown(TWindow* dialog) { return RequireCast<TNumberText>(dialog->FindSubView('ncol'))->GetValue(); }

TEST_F(PageLayoutDialog, SwitchingTheColumnBasisOfADoubleLayoutDoublesTheColumns) {
  PageLayout l = Letter();
  l.style = kDoublePageStyle;
  l.pageWidth = 2 * 612;
  l.columns = 1;
  l.columnSpacing = 18;
  DisplayPrefs prefs;
  int32_t shown = 0;
  qttest::Later([&] {
    TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
    ASSERT_NE(dialog, nullptr);
    ClickRadio(dialog, 'shee');
    shown = ColumnsShown(dialog);
    ClickButton(dialog, 'ok  ');
  });
  ASSERT_TRUE(RunPageLayoutDialog(l, prefs));
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(l.columns, 2);
  EXPECT_FALSE(l.columnsPerSheet);
}

// Mend: a layout page narrower than one printable width keeps its columns when the basis changes,
// either way. (OK takes it with the columns across the page: laid out on each sheet, they need a
// page of a sheet.)
TEST_F(PageLayoutDialog, APageNarrowerThanOnePrintableWidthKeepsItsColumns) {
  PageLayout l = Letter();
  l.pageWidth = 300;
  l.columns = 2;
  l.columnSpacing = 0;
  l.sizeInPages = false;
  DisplayPrefs prefs;
  std::vector<int32_t> shown;
  qttest::Later([&] {
    TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
    ASSERT_NE(dialog, nullptr);
    for (IDType basis : {'shee', 'prin', 'shee'}) {
      ClickRadio(dialog, basis);
      shown.push_back(ColumnsShown(dialog));
    }
    ClickButton(dialog, 'ok  ');
  });
  ASSERT_TRUE(RunPageLayoutDialog(l, prefs));
  EXPECT_EQ(shown, (std::vector<int32_t>{2, 2, 2}));
  EXPECT_EQ(l.columns, 2);
  EXPECT_FALSE(l.columnsPerSheet);
}

// Mend: an entry the Columns field refused (empty, letters, -1, 99999) was told as margins that
// leave no room, and a Width or Height of 0 was taken, the page drawn an inch wide with its text
// running past it. The field says what it takes, naming itself and its range, and takes the
// keyboard; Width and Height take no less than a page with room for its text, in the unit shown:
// one sheet where the columns are laid out on each sheet (they take the sheet's width whatever
// the page's), the margins, an inch of each column and the spacing between them where they run
// across the page, and an inch of height. OK then takes the least value put in place.
TEST_F(PageLayoutDialog, AFieldThatRefusesItsEntrySaysSoAndAPageLeavesRoomForItsText) {
  enum class Unit { kSheets, kInches };
  enum class Basis { kEachSheet, kAcrossThePage };
  const struct {
    IDType field;
    const char* typed;
    Unit unit;
    Basis basis;
    const char* message;
  } cases[] = {
      {'ncol', "", Unit::kSheets, Basis::kEachSheet,
       "\xD2" "Columns\xD3 cannot be left empty. Please type a whole number from 1 to 6."},
      {'ncol', "abc", Unit::kSheets, Basis::kEachSheet, "\xD2" "Columns\xD3 takes a whole number from 1 to 6, written in digits."},
      {'ncol', "-1", Unit::kSheets, Basis::kEachSheet, "\xD2" "Columns\xD3 takes a whole number from 1 to 6."},
      {'ncol', "99999", Unit::kSheets, Basis::kEachSheet,
       "\xD2" "Columns\xD3 takes a whole number from 1 to 6. The largest, 6, has been put in its place."},
      {'wide', "", Unit::kSheets, Basis::kEachSheet,
       "\xD2Width\xD3 cannot be left empty. Please type a number from 1.00 to 53.54."},
      // A page of a sheet holds the sheet's columns; across the page, two columns of an inch and
      // their spacing of a quarter inch take 2.25 inches of the 8.5 inch printable width.
      {'wide', "0", Unit::kSheets, Basis::kEachSheet,
       "\xD2Width\xD3 takes a number from 1.00 to 53.54. The smallest, 1.00, has been put in its place."},
      {'wide', "0", Unit::kSheets, Basis::kAcrossThePage,
       "\xD2Width\xD3 takes a number from 0.27 to 53.54. The smallest, 0.27, has been put in its place."},
      {'wide', "0.2", Unit::kInches, Basis::kEachSheet,
       "\xD2Width\xD3 takes a number from 8.50 to 455.10. The smallest, 8.50, has been put in its place."},
      {'wide', "0", Unit::kInches, Basis::kAcrossThePage,
       "\xD2Width\xD3 takes a number from 2.25 to 455.10. The smallest, 2.25, has been put in its place."},
      {'tall', "0", Unit::kSheets, Basis::kEachSheet,
       "\xD2Height\xD3 takes a number from 0.10 to 41.37. The smallest, 0.10, has been put in its place."},
      {'tall', "0", Unit::kInches, Basis::kEachSheet,
       "\xD2Height\xD3 takes a number from 1.00 to 455.10. The smallest, 1.00, has been put in its place."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, char(c.field >> 24)) + " with \"" + c.typed + "\" in " +
                 (c.unit == Unit::kSheets ? "sheets" : "inches") +
                 (c.basis == Basis::kEachSheet ? ", columns on each sheet" : ", columns across the page"));
    PageLayout l = Letter();
    l.columns = 2;
    l.columnSpacing = 18;
    l.sizeInPages = c.unit == Unit::kSheets;
    l.columnsPerSheet = c.basis == Basis::kEachSheet;
    DisplayPrefs prefs;
    std::vector<std::string> messages;
    SetAlertPresenter([&](const AlertContent& alert) {
      messages.push_back(alert.message);
      return int16_t(1);
    });
    bool tookTheKeyboard = false;
    std::string putInPlace;
    qttest::Later([&] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      ASSERT_NE(dialog, nullptr);
      auto* field = RequireCast<TEditText>(dialog->FindSubView(c.field));
      field->SetText(c.typed, true);
      ClickButton(dialog, 'ok  ');
      tookTheKeyboard = dialog->GetTarget() == field;
      putInPlace = field->GetText();
      // A limit put in the entry's place is taken; else the dialog is cancelled.
      ClickButton(dialog, !putInPlace.empty() && putInPlace != c.typed ? 'ok  ' : 'cncl');
    });
    const bool confirmed = RunPageLayoutDialog(l, prefs);
    SetAlertPresenter({});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], c.message);
    EXPECT_TRUE(tookTheKeyboard);
    if (putInPlace.empty() || putInPlace == c.typed) continue;
    EXPECT_TRUE(confirmed) << "with " << putInPlace << " in place";
    // Every column of the first page, an inch wide or more, lies on the page, which has an inch
    // of height for the text.
    EXPECT_GE(GetTextAreaSize(l, false).v, 72);
    EXPECT_GE(GetColumnSize(l).h, 72);
    l.pageCount = 1;
    LayoutWalk walk;
    for (StartColumnWalk(walk, l, true); walk.current != 0; NextColumnOfWalk(walk))
      EXPECT_LE(GetWalkColumnRect(walk).right, l.pageWidth) << "column " << walk.current;
  }
}

TEST_F(PageLayoutDialog, CancelLeavesTheLayout) {
  PageLayout l = Letter();
  DisplayPrefs prefs;
  qttest::Later([&] {
    TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
    ASSERT_NE(dialog, nullptr);
    ClickRadio(dialog, 'doub');
    ClickButton(dialog, 'cncl');
  });
  EXPECT_FALSE(RunPageLayoutDialog(l, prefs));
  EXPECT_EQ(l, Letter());
}

}  // namespace
}  // namespace quillon::test
