// Printing: print settings and their stored form, a view divided into pages (breaks adjusted by
// the handler, views sized by pages), each page's picture holding what the view draws there, the
// pages handed to the print host in order, and the print commands through the document.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;

namespace {

// Draws a black bar across the view at every multiple of 100 in view coordinates.
class TRuledView : public TView {
 public:
  TRuledView(TView* super, VPoint size) : TView(super, VPoint{0, 0}, size) {}
  void Draw(const VRect& area) override {
    for (VCoordinate v = 0; v < GetSize().v; v += 100) {
      if (v < area.top - 2 || v > area.bottom) continue;
      Rect r = ViewToQDRect(VRect{v, 0, v + 2, GetSize().h});
      PaintRect(&r);
    }
  }
};

// Collects the rectangles a picture paints.
class CPaintedRects : public MPictureVisitor {
 public:
  void Begin(const Rect& f, Fixed, Fixed) override { frame = f; }
  void DrawShape(const CPictureState&, GrafVerb verb, PicShape shape, const Rect& r, int16_t, int16_t,
                 const Pattern*) override {
    if (verb == kQDGrafVerbPaint && shape == PicShape::kRect) rects.push_back(r);
  }
  Rect frame;
  std::vector<Rect> rects;
};

struct PrintedPage {
  std::vector<Rect> rects;  // what the page's picture paints, relative to its frame
  VRect destination;
};

class FakePrintHost : public MPrintHost {
 public:
  FakePrintHost() { SetPrintHost(this); }
  ~FakePrintHost() override { SetPrintHost(nullptr); }
  class Job : public MPrintJob {
   public:
    explicit Job(FakePrintHost* host) : fHost(host) {}
    void BeginPage() override { fHost->pages.emplace_back(); }
    void DrawPicture(PicHandle picture, const VRect& destination) override {
      CPaintedRects rects;
      ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), rects);
      for (Rect r : rects.rects)
        fHost->pages.back().rects.push_back(
            Rect{int16_t(r.top - rects.frame.top), int16_t(r.left - rects.frame.left), int16_t(r.bottom - rects.frame.top),
                 int16_t(r.right - rects.frame.left)});
      fHost->pages.back().destination = destination;
    }
    void EndPage() override {}
    void Finish() override { fHost->finished = true; }
    void Abort() override { fHost->aborted = true; }
    FakePrintHost* fHost;
  };
  bool HasPrinter() override { return true; }
  bool RunPageSetupDialog(TPrintInfo& info) override {
    info.SetOrientation(TPrintInfo::kLandscape);
    return true;
  }
  bool RunPrintDialog(TPrintInfo&, CPrintJobSettings& settings) override {
    settings.firstPage = 2;
    settings.lastPage = 2;
    return dialogAnswer;
  }
  std::unique_ptr<MPrintJob> StartJob(const TPrintInfo&, const CPrintJobSettings& s) override {
    lastSettings = s;
    return std::make_unique<Job>(this);
  }
  std::vector<PrintedPage> pages;
  CPrintJobSettings lastSettings;
  bool finished = false, aborted = false, dialogAnswer = true;
};

// A handler whose vertical breaks fall on the bars (multiples of 100).
class TBarPrinter : public TStdPrintHandler {
 public:
  using TStdPrintHandler::TStdPrintHandler;
  VCoordinate AdjustPageBreak(VHSelect vhs, VCoordinate previous, VCoordinate proposed, bool automatic) override {
    if (vhs == vSel) return proposed / 100 * 100;
    return TStdPrintHandler::AdjustPageBreak(vhs, previous, proposed, automatic);
  }
};

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fWindow = new TWindow(VPoint{300, 400}, "Ruled");
    fView = new TRuledView(fWindow, VPoint{1700, 400});
    fDocument.AddWindow(fWindow);
    fWindow->Open();
  }
  FakeWindowSystem fSystem;
  TDispatcher fDispatcher;
  FakePrintHost fHost;
  TDocument fDocument{'TEST'};
  TWindow* fWindow = nullptr;
  TRuledView* fView = nullptr;
};

TEST(PrintInfo, StoredFormRoundTripsAndDamagedValuesAreRefused) {
  TPrintInfo info;
  info.SetPaper("Letter", 792, 612);
  info.SetOrientation(TPrintInfo::kLandscape);
  info.SetMargins(20, 30, 40, 50);
  info.SetScale(150);
  info.SetCopies(3);
  EXPECT_EQ(info.GetPaperRect(), (VRect{0, 0, 612, 792}));
  EXPECT_EQ(info.GetPageRect(), (VRect{20, 30, 572, 742}));
  CMemoryStream_AC stream;
  info.WriteTo(stream);
  EXPECT_EQ(quillon::test::ToHex(stream.BytesAsString().substr(0, 10)), "00 01 00 00 02 64 00 00 03 18");
  stream.SetPosition(0);
  TPrintInfo back;
  back.ReadFrom(stream);
  EXPECT_TRUE(back == info);
  // A scale of 5 % is refused, and the settings stay as they were.
  std::string bytes = stream.BytesAsString();
  bytes[28] = 0;
  bytes[29] = 5;
  CMemoryStream_AC damaged(bytes);
  TPrintInfo kept;
  EXPECT_THROW(kept.ReadFrom(damaged), CException_AC);
  EXPECT_TRUE(kept == TPrintInfo());
  // Validate puts impossible values right.
  TPrintInfo odd;
  odd.SetMargins(-5, 0, 900, 0);
  odd.SetScale(3);
  odd.Validate();
  EXPECT_EQ(odd.GetPageRect().top, 0);
  EXPECT_LT(odd.GetPageRect().top, odd.GetPageRect().bottom);
  EXPECT_EQ(odd.GetScale(), 10);
}

TEST_F(PrintingTest, PagesDivideTheViewAndEachShowsWhatIsDrawnThere) {
  auto* printer = new TStdPrintHandler(&fDocument, fView, true, true);
  // A4 with half-inch margins: 770 x 523 points printable.
  EXPECT_EQ(printer->GetPageInteriorSize(), (VPoint{770, 523}));
  printer->CalcPageBreaks();
  EXPECT_EQ(printer->GetPageBreaks(vSel), (std::vector<VCoordinate>{0, 770, 1540, 1700}));
  EXPECT_EQ(printer->CountPages(), 3);
  EXPECT_EQ(printer->GetPageArea(2), (VRect{770, 0, 1540, 400}));
  EXPECT_TRUE(printer->GetPageArea(4).IsEmpty());

  printer->Print(CPrintJobSettings{});
  ASSERT_EQ(fHost.pages.size(), 3u);
  EXPECT_TRUE(fHost.finished);
  EXPECT_EQ(fHost.lastSettings.jobName, "Ruled") << "a document without a title: its window's";
  fDocument.SetTitle("Ruled notes");
  EXPECT_EQ(printer->GetJobName(), "Ruled notes");
  // Page 2 shows the bars at 800, 900, … 1500, each 30 + 100 k below the page's top.
  std::vector<Rect>& bars = fHost.pages[1].rects;
  ASSERT_EQ(bars.size(), 8u);
  EXPECT_EQ(bars[0], (Rect{30, 0, 32, 400}));
  EXPECT_EQ(bars[7], (Rect{730, 0, 732, 400}));
  EXPECT_EQ(fHost.pages[1].destination, (VRect{36, 36, 806, 436}));
  // The last page is as long as what is left.
  EXPECT_EQ(fHost.pages[2].destination, (VRect{36, 36, 196, 436}));
  EXPECT_EQ(printer->GetCurrentPage(), 0);
}

TEST_F(PrintingTest, TheHandlerPlacesBreaksAndTheScaleSizesThePages) {
  auto* printer = new TBarPrinter(&fDocument, fView, true, true);
  TPrintInfo info;
  info.SetScale(50);
  printer->SetPrintInfo(info);
  EXPECT_EQ(printer->GetPageInteriorSize(), (VPoint{1540, 1046}));
  EXPECT_EQ(printer->GetPageBreaks(vSel), (std::vector<VCoordinate>{0, 1500, 1700}));
  printer->Print(CPrintJobSettings{});
  ASSERT_EQ(fHost.pages.size(), 2u);
  EXPECT_EQ(fHost.pages[0].destination, (VRect{36, 36, 786, 236})) << "half size on paper";
}

// Forced breaks end their pages and reach the handler as not automatic: one that moves breaks
// (onto the bars here) leaves a forced one where it is. Pages after it are broken as before.
TEST_F(PrintingTest, ForcedBreaksEndTheirPagesAndAreOfferedAsNotAutomatic) {
  struct TRecordingPrinter : TBarPrinter {
    using TBarPrinter::TBarPrinter;
    VCoordinate AdjustPageBreak(VHSelect vhs, VCoordinate previous, VCoordinate proposed, bool automatic) override {
      if (vhs == vSel) offered.push_back({proposed, automatic});
      if (!automatic) return proposed;
      return TBarPrinter::AdjustPageBreak(vhs, previous, proposed, automatic);
    }
    std::vector<std::pair<VCoordinate, bool>> offered;
  };
  auto* printer = new TRecordingPrinter(&fDocument, fView, true, true);
  printer->SetForcedBreaks(vSel, {1650, 250, 250});
  EXPECT_EQ(printer->GetForcedBreaks(vSel), (std::vector<VCoordinate>{250, 1650}));
  printer->CalcPageBreaks();
  EXPECT_EQ(printer->GetPageBreaks(vSel), (std::vector<VCoordinate>{0, 250, 1000, 1650, 1700}));
  const std::vector<std::pair<VCoordinate, bool>> offered{
      {250, false}, {1020, true}, {1650, false}, {2420, true}};
  EXPECT_EQ(printer->offered, offered);
  EXPECT_EQ(printer->CountPages(), 4);
  printer->SetForcedBreaks(vSel, {});
  EXPECT_EQ(printer->CountPages(), 3) << "the breaks are computed again";
}

TEST_F(PrintingTest, AViewSizedByPagesFillsWholePages) {
  fView->SetSizeDeterminer(sizeVariable, sizeFillPages);
  auto* printer = new TStdPrintHandler(&fDocument, fView, true, false);
  printer->CalcPageBreaks();
  EXPECT_EQ(fView->GetSize().v, 3 * 770);
  EXPECT_EQ(printer->CountPages(), 3);
}

TEST_F(PrintingTest, PrintCommandsReachTheHandlerThroughTheDocument) {
  auto* printer = new TStdPrintHandler(&fDocument, fView, true, true);
  ASSERT_EQ(fDocument.GetPrintHandler(), printer);
  // Print: the dialog chose page 2 only.
  EXPECT_TRUE(fDocument.HandleMenuCommand(cPrint));
  ASSERT_EQ(fHost.pages.size(), 1u);
  EXPECT_EQ(fHost.pages[0].rects.size(), 8u);
  // A cancelled print dialog prints nothing.
  fHost.dialogAnswer = false;
  EXPECT_TRUE(fDocument.HandleMenuCommand(cPrint));
  EXPECT_EQ(fHost.pages.size(), 1u);
  // Page setup changes the settings and tells the document's dependents; the settings are stored
  // with the document, so the document reads changed.
  EXPECT_FALSE(fDocument.IsChanged());
  EXPECT_TRUE(fDocument.HandleMenuCommand(cPageSetup));
  EXPECT_TRUE(fDocument.IsChanged());
  EXPECT_EQ(printer->GetPrintInfo().GetOrientation(), TPrintInfo::kLandscape);
  EXPECT_EQ(printer->GetPageInteriorSize(), (VPoint{523, 770}));
  // Show Page Breaks toggles, and the menu item is checked.
  TMenu* file = new TMenu(2, "File");
  file->AppendItem("Show Page Breaks", cShowBreaks);
  AddMenuToTable(file);
  InsertMenu(file, 0);
  TEventHandler::SetCommandEnabler(&EnableCommand);
  EXPECT_TRUE(fDocument.HandleMenuCommand(cShowBreaks));
  EXPECT_TRUE(printer->GetShowBreaks());
  fDocument.EnableMenuCommands();
  EXPECT_TRUE(IsCommandChecked(cShowBreaks));
  EXPECT_NE(fView->FindAdorner('brks'), nullptr);
  // The view goes: the document no longer knows its handler.
  fDocument.CloseWindows();
  EXPECT_EQ(fDocument.GetPrintHandler(), nullptr);
  TEventHandler::SetCommandEnabler(nullptr);
  ClearMenuBar();
}

// Mend: Print to PDF proposes the document's name with its extension replaced, not "gel.nbk.pdf".
TEST_F(PrintingTest, PrintToPDFProposesTheNameWithoutTheDocumentsExtension) {
  class CProposedName : public MFileDialogs {
   public:
    CProposedName() { SetFileDialogs(this); }
    ~CProposedName() override { SetFileDialogs(nullptr); }
    bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<std::filesystem::path>&) override { return false; }
    bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path&) override {
      proposed = options.defaultName;
      title = options.windowTitle;
      return false;  // cancelled: nothing is printed
    }
    bool ChooseFolder(const CFileDialogOptions&, std::filesystem::path&) override { return false; }
    std::string proposed, title;
  };
  new TStdPrintHandler(&fDocument, fView, true, true);
  const struct {
    const char* title;
    const char* proposed;
  } cases[] = {
      {"gel.nbk", "gel.pdf"},            {"Clones.nuc", "Clones.pdf"},  {"pUC19.PEP", "pUC19.pdf"},
      {"notes.txt", "notes.pdf"},        {"E. coli K-12", "E. coli K-12.pdf"},
      {"run 2.5", "run 2.5.pdf"},        {"digest.v2", "digest.v2.pdf"}, {"", "Ruled.pdf"},
  };
  for (const auto& c : cases) {
    CProposedName dialogs;
    fDocument.SetTitle(c.title);
    EXPECT_TRUE(fDocument.HandleMenuCommand(cPrintToPDF));
    EXPECT_EQ(dialogs.proposed, c.proposed) << c.title;
    EXPECT_EQ(dialogs.title, "Print to PDF File") << "the save dialog says what it saves";
  }
  EXPECT_TRUE(fHost.pages.empty());
  EXPECT_EQ(PDFNameForJob(""), "untitled.pdf");
}

}  // namespace
