// Printing a notebook: each printed page is one sheet of the notebook's page layout, whole, at its
// place on the paper the layout is made for, whatever paper, margins, columns and binding it has,
// also when the layout was made for other print settings than the notebook holds, and at 100 per
// cent whatever scale its stored print settings hold. A revert gives the stored settings back.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notebook/NotebookDocument.h"
#include "notebook/PageLayout.h"
#include "notebook/ProseEngine.h"
#include "platform/core/Handles.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Printing.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtTestInput.h"
#include "tables/TableDataView.h"
#include "tables/TableEntry.h"
#include "tables/TableFigure.h"
#include "tests/notebook/NotebookTestSupport.h"

namespace quillon::test {
namespace {

// Takes the print jobs in place of the printing system: the paper of the last job and, for each
// of its pages, the frame of the page's picture and where on the paper it went.
class CPageRecorder : public MPrintHost {
 public:
  struct Page {
    Rect frame;
    VRect destination;
    std::string text;  // every text the page draws, one after another
  };
  CPageRecorder() : fPrevious(GetPrintHost()) { SetPrintHost(this); }
  ~CPageRecorder() override { SetPrintHost(fPrevious); }
  bool HasPrinter() override { return true; }
  bool RunPageSetupDialog(TPrintInfo&) override { return false; }
  // Shows the settings and prints with them.
  bool RunPrintDialog(TPrintInfo& info, CPrintJobSettings&) override {
    shown = info;
    return true;
  }
  std::unique_ptr<MPrintJob> StartJob(const TPrintInfo& info, const CPrintJobSettings&) override {
    paper = info.GetPaperRect();
    pages.clear();
    return std::make_unique<Job>(this);
  }
  VRect paper;
  std::vector<Page> pages;
  TPrintInfo shown;

 private:
  class Frame : public MPictureVisitor {
   public:
    void Begin(const Rect& f, Fixed, Fixed) override { frame = f; }
    void DrawText(const CPictureState&, Point, const std::string& bytes) override { text += bytes + "|"; }
    Rect frame{};
    std::string text;
  };
  class Job : public MPrintJob {
   public:
    explicit Job(CPageRecorder* host) : fHost(host) {}
    void BeginPage() override { fHost->pages.emplace_back(); }
    void DrawPicture(PicHandle picture, const VRect& destination) override {
      Frame frame;
      ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), frame);
      fHost->pages.back() = Page{frame.frame, destination, frame.text};
    }
    void EndPage() override {}
    void Finish() override {}
    void Abort() override {}

   private:
    CPageRecorder* fHost;
  };
  MPrintHost* fPrevious;
};

int64_t AreaOf(const VRect& r) { return r.IsEmpty() ? 0 : int64_t(r.Height()) * r.Width(); }

VRect Intersection(const VRect& a, const VRect& b) {
  return VRect{std::max(a.top, b.top), std::max(a.left, b.left), std::min(a.bottom, b.bottom), std::min(a.right, b.right)};
}

using NotebookPrinting = NotebookTest;

TEST_F(NotebookPrinting, EveryPagePrintsOneSheetWholeOnThePaperOfTheLayout) {
  struct Case {
    const char* name;
    const char* paper;
    int32_t height, width;  // portrait
    bool landscape;
    VRect margins;  // top, left, bottom, right of the print settings
    int16_t scale;  // of the print settings; other than 100, the notebook is saved and opened
    std::function<void(PageLayout&)> choose;  // the notebook's own layout
    bool otherLayout;  // the layout is made for US Letter without insets, the notebook saved and opened
  };
  const auto margins = [](int32_t m) {
    return [m](PageLayout& l) { l.margins = VRect{m, m, -m, -m}; };
  };
  const Case cases[] = {
      {"A4", "A4", 842, 595, false, VRect{36, 36, 36, 36}, 100, margins(36), false},
      {"US Letter", "Letter", 792, 612, false, VRect{18, 18, 18, 18}, 100, margins(36), false},
      {"custom size", "", 600, 480, false, VRect{10, 12, 14, 16}, 100, margins(24), false},
      {"landscape, two columns", "A4", 842, 595, true, VRect{36, 36, 36, 36}, 100,
       [](PageLayout& l) {
         l.margins = VRect{36, 36, -36, -36};
         l.columns = 2;
         l.columnSpacing = 18;
       },
       false},
      {"double page with a binding", "Letter", 792, 612, false, VRect{36, 36, 36, 36}, 100,
       [](PageLayout& l) {
         l.margins = VRect{36, 36, -36, -36};
         l.style = kDoublePageStyle;
         l.pageWidth = 2 * l.paperWidth - HorizontalInsets(l);
         l.binding = 36;
       },
       false},
      {"A4 settings, a layout for US Letter", "A4", 842, 595, false, VRect{36, 36, 36, 36}, 100, margins(36), true},
      {"stored settings at 50 per cent", "A4", 842, 595, false, VRect{36, 36, 36, 36}, 50, margins(36), false},
  };
  std::string text;
  for (int i = 0; i < 700; ++i) text += "lanes" + std::to_string(i % 10) + (i % 60 == 59 ? "\r" : " Sequence ");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CPageRecorder recorder;
    TNotebookDocument* document = NewNotebook(c.name);
    ASSERT_NE(document, nullptr);
    auto* printer = dynamic_cast<TNotebookPrinter*>(ViewOf(document)->GetBehaviorWithIdentifier('prnt'));
    ASSERT_NE(printer, nullptr);
    TPrintInfo settings;
    if (c.landscape) settings.SetOrientation(TPrintInfo::kLandscape);
    settings.SetPaper(c.paper, c.height, c.width);
    settings.SetMargins(c.margins.top, c.margins.left, c.margins.bottom, c.margins.right);
    settings.SetScale(c.scale);
    printer->SetPrintInfo(settings);
    PageLayout layout = ViewOf(document)->GetPageLayout();
    if (c.otherLayout) {
      layout.paperHeight = layout.pageHeight = 792;
      layout.paperWidth = layout.pageWidth = 612;
      layout.insets = VRect{};
    }
    c.choose(layout);
    ViewOf(document)->SetPageLayout(layout);
    ViewOf(document)->ReplaceText(0, ViewOf(document)->GetTextLength(), reinterpret_cast<const uint8_t*>(text.data()),
                                  int32_t(text.size()), true, false);
    if (c.otherLayout || c.scale != 100) {
      SaveAs(document, fDir.Path() / "Other paper.nbk");
      Close(document);
      document = OpenNotebook(fDir.Path() / "Other paper.nbk");
      ASSERT_NE(document, nullptr);
      printer = dynamic_cast<TNotebookPrinter*>(ViewOf(document)->GetBehaviorWithIdentifier('prnt'));
      ASSERT_NE(printer, nullptr);
      // The notebook keeps its print settings' scale, and prints at 100 per cent all the same.
      ASSERT_EQ(printer->GetPrintInfo().GetScale(), c.scale);
    }
    if (c.otherLayout) {
      ASSERT_EQ(ViewOf(document)->GetPageLayout().paperWidth, 612);
      // The print dialog offers the paper the notebook is laid out on.
      ASSERT_TRUE(printer->HandlePrintCommand(cPrint));
      EXPECT_EQ(recorder.shown.GetPaperRect(), (VRect{0, 0, 792, 612}));
      EXPECT_EQ(recorder.shown.GetPageRect(), (VRect{0, 0, 792, 612}));
    }
    printer->PrintToPDF(fDir.Path() / "Notes.pdf");
    // The text laid out whole (a notebook lays out what it does not show yet later, and counts
    // its pages from an estimate until then).
    const int32_t textBottom = GetProsePageAreaBounds(ViewOf(document)->GetDoc()).top +
                               ProseTextHeight(ViewOf(document)->GetDoc(), true);
    layout = ViewOf(document)->GetPageLayout();

    ASSERT_GE(recorder.pages.size(), 2u);
    const int32_t printedPages = int32_t(recorder.pages.size()) / (CountSheetsDown(layout) * CountSheetsAcross(layout));
    EXPECT_GE(GetPageRectOfLayout(layout, printedPages).bottom, textBottom) << "the text's last page printed";
    EXPECT_EQ(recorder.paper, (VRect{0, 0, layout.paperHeight, layout.paperWidth})) << "the paper of the layout";
    std::vector<VRect> areas;
    for (int16_t n = 1; n <= int16_t(recorder.pages.size()); ++n) {
      const CPageRecorder::Page& page = recorder.pages[size_t(n - 1)];
      const VRect area = printer->GetPageArea(n);
      areas.push_back(area);
      // The sheet goes onto the paper whole and as large as it is laid out, at its printable area.
      const VRect& d = page.destination;
      EXPECT_TRUE(d.top >= 0 && d.left >= 0 && d.bottom <= recorder.paper.bottom && d.right <= recorder.paper.right)
          << "page " << n << " goes to " << d.top << ", " << d.left << ", " << d.bottom << ", " << d.right;
      EXPECT_EQ(d.Height(), area.Height()) << "page " << n;
      EXPECT_EQ(d.Width(), area.Width()) << "page " << n;
      EXPECT_EQ(page.frame.bottom - page.frame.top, area.Height()) << "page " << n;
      EXPECT_EQ(page.frame.right - page.frame.left, area.Width()) << "page " << n;
      EXPECT_EQ((VPoint{d.top, d.left}), (VPoint{std::max(0, layout.insets.top), std::max(0, layout.insets.left)}))
          << "page " << n;
    }
    // Every text column of the pages printed lies on the sheets printed.
    LayoutWalk walk;
    StartColumnWalk(walk, layout, true);
    for (; walk.current != 0; NextColumnOfWalk(walk)) {
      const VRect column = GetWalkColumnRect(walk);
      int64_t covered = 0;
      for (const VRect& area : areas) covered += AreaOf(Intersection(column, area));
      EXPECT_EQ(covered, AreaOf(column)) << "column " << walk.current;
    }
    Close(document);
  }
}

// Mend: a table figure's cell being typed in printed its older text, for the field that shows
// what is typed floats over the cell on the screen only. The page shows what the screen shows.
TEST_F(NotebookPrinting, ACellBeingTypedInPrintsWhatIsTyped) {
  CPageRecorder recorder;
  TNotebookDocument* document = NewNotebook();
  ASSERT_NE(document, nullptr);
  TTableView* figure = MakeTableFigurePrototype(document);
  figure->SetBounds(VRect{100, 100, 200, 300}, false);
  ViewOf(document)->AddChild(figure, false, false);
  ViewOf(document)->SetTargetChild(figure);
  TTableDataView* table = figure->GetTableView();
  ASSERT_EQ(table->SetCellText({1, 1}, "Stored", false), kCellTextStored);
  const VRect cell = table->GetCellRect({1, 1});
  VPoint at{(cell.top + cell.bottom) / 2, (cell.left + cell.right) / 2};
  table->LocalToWindow(at);
  qttest::Click(WindowOf(document), at);
  ASSERT_EQ(table->GetEntryBehavior()->GetEntryCell(), (TableCell{1, 1}));
  qttest::Type(WindowOf(document), "Typed");
  qttest::Settle();
  ASSERT_EQ(table->GetEntryView()->GetEntryText(), "Typed");
  ASSERT_EQ(table->GetCellText({1, 1}), "Stored");
  auto* printer = dynamic_cast<TNotebookPrinter*>(ViewOf(document)->GetBehaviorWithIdentifier('prnt'));
  ASSERT_NE(printer, nullptr);
  printer->PrintToPDF(fDir.Path() / "Notes.pdf");
  ASSERT_FALSE(recorder.pages.empty());
  const std::string& printed = recorder.pages.front().text;
  EXPECT_NE(printed.find("Typed"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("Stored"), std::string::npos) << printed;
  // Printing neither stored the entry nor took the field from the cell.
  EXPECT_EQ(table->GetCellText({1, 1}), "Stored");
  EXPECT_EQ(table->GetEntryView()->GetEntryText(), "Typed");
  Close(document);
}

// Mend: File > Revert of a notebook gave the print settings its file holds to the printer of the
// window it let go of (deleted after the event), and the new window's printer kept the defaults,
// which the print dialog then offered and the next Save wrote. The settings read come back to the
// printer of the notebook's window, and a Save after the revert keeps them.
TEST_F(NotebookPrinting, RevertGivesTheStoredPrintSettingsToTheNotebooksPrinter) {
  CPageRecorder recorder;
  const std::filesystem::path path = fDir.Path() / "Letter.nbk";
  TNotebookDocument* document = NewNotebook();
  ASSERT_NE(document, nullptr);
  auto printerOf = [&](TNotebookDocument* notebook) {
    return dynamic_cast<TNotebookPrinter*>(ViewOf(notebook)->GetBehaviorWithIdentifier('prnt'));
  };
  TPrintInfo chosen;
  chosen.SetPaper("Letter", 792, 612);
  chosen.SetCopies(2);
  chosen.SetScale(50);
  printerOf(document)->SetPrintInfo(chosen);
  SaveAs(document, path);
  Close(document);
  document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  qttest::Type(WindowOf(document), "typed");
  qttest::Settle();
  ASSERT_TRUE(document->IsChanged());
  ASSERT_EQ(RevertAnsweringAlerts(*fApp).size(), 1u) << "the question alone";
  auto expectChosen = [&](TNotebookDocument* notebook) {
    TNotebookPrinter* printer = printerOf(notebook);
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(notebook->GetPrintHandler(), printer);
    const TPrintInfo& info = printer->GetPrintInfo();
    EXPECT_EQ(info.GetPaperName(), "Letter");
    EXPECT_EQ(info.GetCopies(), 2);
    EXPECT_EQ(info.GetScale(), 50);
  };
  ASSERT_FALSE(document->IsChanged());
  expectChosen(document);
  ASSERT_TRUE(printerOf(document)->HandlePrintCommand(cPrint));
  EXPECT_EQ(recorder.shown.GetPaperName(), "Letter");
  EXPECT_EQ(recorder.shown.GetCopies(), 2);
  // The next Save writes them.
  qttest::Type(WindowOf(document), "again");
  qttest::Settle();
  document->Save();
  Close(document);
  document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  expectChosen(document);
  Close(document);
}

}  // namespace
}  // namespace quillon::test
