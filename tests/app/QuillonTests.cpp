// The application's document side with real windows (Qt, headless): the New dialog driven by
// clicks and keys, new documents joining the documents, the Windows menu in the program's menu
// bar, stacking, and a view document that is saved, closed and opened again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/Ports.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// A format table of a pretend formats layer: int32 count and the entries, all in use.
class CNumberTable : public MDocumentFormatTable {
 public:
  void ClearSaveMarks() override {}
  void ReadTable(CStream_AC& stream) override {
    fEntries.clear();
    for (int32_t n = stream.ReadLong(); n > 0; --n) fEntries.push_back(stream.ReadLong());
  }
  void WriteTable(CStream_AC& stream) override {
    stream.WriteLong(int32_t(fEntries.size()));
    for (int32_t e : fEntries) stream.WriteLong(e);
  }
  std::vector<int32_t> fEntries;
};

// A view document with one window holding a scroller over a large view; MakeViews may fail.
class TTestDocument : public TViewDocument {
 public:
  TTestDocument(TFile* file, OSType kind, OSType fileType) : TViewDocument(file, kind) { SetFileType(fileType); }
  void MakeViews(bool) override {
    if (fFailure != 0) ThrowCException(fFailure, fFailureMessage);
    auto* window = new TWindow(VPoint{240, 320});
    fScroller = new TScroller(window, VPoint{0, 0}, VPoint{240, 320});
    auto* content = new TView(fScroller, VPoint{0, 0}, VPoint{8000, 8000});
    fPrinter = new TStdPrintHandler(this, content, false, false);
    fScroller->SetContentSize(VPoint{8000, 8000}, false);
    AddWindow(window);
  }
  TScroller* GetScrollingView() override { return fScroller; }
  void WriteDocumentData(CStream_AC& main) override {
    TViewDocument::WriteDocumentData(main);
    main.WritePString(fText);
  }
  void ReadDocumentData(CStream_AC& main) override {
    TViewDocument::ReadDocumentData(main);
    fText = main.ReadPString();
  }

  std::string fText;
  TScroller* fScroller = nullptr;
  TStdPrintHandler* fPrinter = nullptr;
  static inline int32_t fFailure = 0;
  static inline int32_t fFailureMessage = 0;
};

class QuillonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    RegisterFrameworkViewClasses();
    fApp = std::make_unique<TQuillon>();
    RegisterDocumentMaker(DocumentKind::kNotebook,
                          [](TFile* f) { return new TTestDocument(f, kNotebookDocumentKind, kNotebookFileType); });
    RegisterDocumentMaker(DocumentKind::kDNA,
                          [](TFile* f) { return new TTestDocument(f, kDNADocumentKind, kDNAFileType); });
    SetFormatTableMaker([] { return std::make_unique<CNumberTable>(); });
  }
  void TearDown() override {
    fApp.reset();
    qttest::Settle();
    ClearMenuBar();
    RegisterDocumentMaker(DocumentKind::kNotebook, {});
    RegisterDocumentMaker(DocumentKind::kDNA, {});
    SetFormatTableMaker({});
    SetStandardStateProvider({});
    TTestDocument::fFailure = 0;
    TTestDocument::fFailureMessage = 0;
    ShutdownQtPlatform();
  }
  // The middle of a view (radio buttons: of their button), in its window's coordinates.
  static VPoint Centre(TWindow* window, IDType id) {
    TView* v = window->FindSubView(id);
    VPoint p{v->GetSize().v / 2, dynamic_cast<TRadio*>(v) ? 8 : v->GetSize().h / 2};
    v->LocalToWindow(p);
    return p;
  }
  static TTestDocument* Doc(TDocument* d) { return RequireCast<TTestDocument>(d); }

  std::unique_ptr<TQuillon> fApp;
  quillon::test::TempDir fDir;
};

TEST_F(QuillonTest, TheNewDialogMakesATitledDocumentOfTheKindChosen) {
  IDType shownKind = 0;
  std::string shownTitle;
  auto look = [&](TWindow* dialog) {
    shownKind = RequireCast<TCluster>(dialog->FindSubView('clus'))->GetSelectedId();
    shownTitle = RequireCast<TEditText>(dialog->FindSubView('name'))->GetText();
  };
  qttest::Later([&] {
    TWindow* dialog = fApp->GetFrontWindow();
    look(dialog);
    qttest::Click(dialog, Centre(dialog, 'dna '));
    qttest::Type(dialog, "pUC19");  // the title is selected: typing replaces it
    qttest::Click(dialog, Centre(dialog, 'ok  '));
  });
  fApp->NewDocument(cNew);
  EXPECT_EQ(shownKind, IDType('note'));
  EXPECT_EQ(shownTitle, "untitled");
  ASSERT_EQ(fApp->GetDocuments().size(), 1u);
  TDocument* made = fApp->GetDocuments().front();
  EXPECT_EQ(made->GetDocumentKind(), kDNADocumentKind);
  EXPECT_EQ(made->GetTitle(), "pUC19");
  ASSERT_NE(made->GetMainWindow(), nullptr);
  EXPECT_TRUE(made->GetMainWindow()->IsOpen());
  EXPECT_EQ(made->GetMainWindow()->GetTitle(), "pUC19");
  EXPECT_EQ(GetLastNewDocumentKind(), kNewDNACommand);

  // The next time it shows the kind chosen last; Escape cancels and nothing is made.
  qttest::Later([&] {
    TWindow* dialog = fApp->GetFrontWindow();
    look(dialog);
    qttest::Key(dialog, "Escape");
  });
  fApp->NewDocument(cNew);
  EXPECT_EQ(shownKind, IDType('dna '));
  EXPECT_EQ(shownTitle, "untitled");
  EXPECT_EQ(fApp->GetDocuments().size(), 1u);
  EXPECT_EQ(fApp->GetFrontWindow(), made->GetMainWindow());
}

// Saves what a window shows as a PNG in the folder named by QUILLON_SNAPSHOTS, for looking at.
void Snapshot(TWindow* window, const std::string& name) {
  if (const char* folder = std::getenv("QUILLON_SNAPSHOTS"))
    EXPECT_TRUE(qttest::SaveWindowImage(window, (fs::path(folder) / name).string()));
}

// Rows of the window's image that hold something besides the background.
int DrawnRows(TWindow* window) {
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = qttest::GrabWindow(window, width, height);
  int rows = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFFFFF;
      if (p != pixels[0]) {
        ++rows;
        break;
      }
    }
  }
  return rows;
}

TEST_F(QuillonTest, TheNewDialogIsDrawn) {
  TWindow* dialog = NewTemplateWindow(kNewDocumentDialog, nullptr);
  dialog->Open();
  dialog->UpdateNow();
  qttest::Settle();
  EXPECT_GT(DrawnRows(dialog), dialog->GetSize().v / 3);
  Snapshot(dialog, "NewDocumentDialog.png");
  dialog->Close();
}

TEST_F(QuillonTest, NewDocumentsJoinTheDocumentsAndFailuresFreeThem) {
  TDocument* book = fApp->NewDocumentWithTitle(kNewNotebookShortcutCommand, "Lab book");
  TDocument* first = fApp->NewDocumentWithTitle(kNewNotebookCommand, "");
  TDocument* second = fApp->NewDocumentWithTitle(kNewDNACommand, "");
  EXPECT_EQ(fApp->GetDocuments(), (std::vector<TDocument*>{book, first, second}));
  EXPECT_EQ(book->GetTitle(), "Lab book");
  EXPECT_EQ(first->GetTitle(), "untitled");
  EXPECT_EQ(second->GetTitle(), "untitled 2");
  EXPECT_EQ(fApp->GetFrontWindow(), second->GetMainWindow());

  // No class for the kind: the user is told that this kind of document is not in the program
  // (not that memory ran out), by every way of making one. A failure while the document is set
  // up frees it and carries its own message, or the message of a new document that could not be
  // made.
  const std::string noProteinDocuments = DescribeNewDocumentRefusal(kNewPeptideCommand).what;
  EXPECT_EQ(noProteinDocuments, "Quillon cannot make a new protein sequence document.");
  for (const auto& make : std::vector<std::function<void()>>{
           [&] { fApp->NewDocumentWithTitle(kNewPeptideCommand, "x"); },
           [&] { fApp->NewDocumentBehindFront(kNewPeptideCommand); },
           [&] { fApp->OpenNewDocument(kNewPeptideCommand); },
           [&] { fApp->OpenNewDocument(kImportPeptideCommand); }}) {
    ClearLastAlert();
    EXPECT_EQ(quillon::test::ErrorOf(make), 0);
    EXPECT_EQ(GetLastAlert().id, kCannotMakeOrOpenAlert);
    EXPECT_EQ(GetLastAlert().text.substr(0, noProteinDocuments.size()), noProteinDocuments);
  }
  EXPECT_EQ(fApp->GetDocuments().size(), 3u);
  struct Case {
    int32_t message;
    int32_t expected;
  };
  for (const Case c : {Case{0, kNewDocumentFailedMessage}, Case{0x03F20001, 0x03F20001}}) {
    TTestDocument::fFailure = eofErr;
    TTestDocument::fFailureMessage = c.message;
    try {
      fApp->NewDocumentWithTitle(kNewNotebookCommand, "broken");
      ADD_FAILURE() << "no failure";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), eofErr);
      EXPECT_EQ(e.GetMessage(), c.expected);
    }
    EXPECT_EQ(fApp->GetDocuments().size(), 3u);
  }
  TTestDocument::fFailure = 0;

  // A new document made while a modal dialog is up opens behind it.
  TWindow* dialog = NewTemplateWindow(kNewDocumentDialog, nullptr);
  dialog->Open();
  TDocument* behind = fApp->NewDocumentBehindFront(kNewNotebookShortcutCommand);
  EXPECT_EQ(behind->GetTitle(), "untitled 3");
  EXPECT_EQ(fApp->GetFrontWindow(), dialog);
  EXPECT_EQ(fApp->GetWindows().at(1), behind->GetMainWindow());
  dialog->Close();
}

TEST_F(QuillonTest, TheWindowsMenuListsAndStacksTheWindows) {
  SetUpMenuBarFromResource();
  TMenu* menu = GetMenuById(kWindowsMenuID);
  ASSERT_NE(menu, nullptr);
  fApp->SetUpMenus();
  ASSERT_EQ(menu->CountItems(), 3);
  EXPECT_EQ(menu->GetItem(3).text, "No Windows");
  EXPECT_FALSE(menu->GetItem(3).enabled);
  EXPECT_FALSE(IsCommandEnabled(kStackWindowsCommand));

  TDocument* book = fApp->NewDocumentWithTitle(kNewNotebookCommand, "Lab book");
  TDocument* dna = fApp->NewDocumentWithTitle(kNewDNACommand, "pBR322 (circular)");
  // The map may grow no wider than 250: its standard state is that narrow.
  auto* map = new TWindow(VPoint{100, 300}, "pBR322 map");
  map->SetResizeLimits(VPoint{50, 50}, VPoint{600, 250});
  dna->AddWindow(map);
  map->Open();
  auto* palette = new TWindow(VPoint{60, 60}, "Tools", kFloatingWindow);
  palette->Open();
  auto* hidden = new TWindow(VPoint{60, 60}, "Hidden");
  hidden->Open();
  hidden->Show(false, false);
  fApp->SetUpMenus();
  ASSERT_EQ(menu->CountItems(), 5);
  EXPECT_EQ(menu->GetItem(3).text, "pBR322 map");
  EXPECT_EQ(menu->GetItem(3).icon, 4);  // not its document's main window
  EXPECT_EQ(menu->GetItem(3).mark, kCheckMark);
  EXPECT_EQ(menu->GetItem(4).text, "pBR322 (circular)");  // taken as it is, not as menu syntax
  EXPECT_EQ(menu->GetItem(4).icon, 1);
  EXPECT_EQ(menu->GetItem(4).mark, 0);
  EXPECT_EQ(menu->GetItem(5).text, "Lab book");
  EXPECT_EQ(menu->GetItem(5).icon, 3);
  EXPECT_TRUE(menu->GetItem(5).enabled);

  // Choosing an item brings its window to the front.
  fApp->MenuCommandChosen(menu->GetItemCommand(5));
  EXPECT_EQ(fApp->GetFrontWindow(), book->GetMainWindow());
  fApp->SetUpMenus();
  EXPECT_EQ(menu->GetItem(3).text, "Lab book");
  EXPECT_EQ(menu->GetItem(3).mark, kCheckMark);

  // Stacking: back to front from the corner of the standard state, 6 right and 20 down each;
  // the palette and the hidden window stay where they are.
  const VRect s = StandardStateOfWindow(map);
  const VPoint paletteAt = palette->GetScreenLocation();
  fApp->MenuCommandChosen(kStackWindowsCommand);
  EXPECT_EQ(dna->GetMainWindow()->GetScreenLocation(), (VPoint{s.top + 20, s.left + 4}));
  EXPECT_EQ(map->GetScreenLocation(), (VPoint{s.top + 40, s.left + 10}));
  EXPECT_EQ(s.right - s.left, 250);
  EXPECT_EQ(map->GetSize(), (VPoint{100, 250 - 10}));  // shrunk to fit it
  EXPECT_EQ(book->GetMainWindow()->GetScreenLocation(), (VPoint{s.top + 60, s.left + 16}));
  EXPECT_EQ(palette->GetScreenLocation(), paletteAt);
  hidden->Close();
  palette->Close();
}

TEST_F(QuillonTest, AViewDocumentSavesClosesAndReopensWithItsWindowAndSettings) {
  const fs::path path = fDir.Path() / "Cloning plan";
  {
    auto* doc = Doc(fApp->NewDocumentWithTitle(kNewNotebookCommand, "Cloning plan"));
    doc->fText = "ligate, then transform";
    TWindow* window = doc->GetMainWindow();
    window->SetFrame(VRect{90, 120, 90 + 300, 120 + 420}, false);
    doc->fScroller->ScrollTo(VPoint{640, 48}, false);
    // Page setup through the view's print handler.
    TPrintInfo letter;
    letter.SetPaper("US Letter", 792, 612);
    letter.SetOrientation(TPrintInfo::kLandscape);
    letter.SetScale(80);
    doc->fPrinter->SetPrintInfo(letter);
    static_cast<CNumberTable&>(doc->GetFormatArray()).fEntries = {7, 11, 13};
    doc->SaveAs(SpecFromPath(path));
    EXPECT_FALSE(doc->IsChanged());
    // Its close box closes it.
    fApp->CloseWindowByUser(window);
    EXPECT_TRUE(fApp->GetDocuments().empty());
  }
  qttest::Settle();
  auto* file = fApp->MakeFile(kOpenCommand);
  file->SpecifyPath(path);
  auto* doc = Doc(fApp->OpenOld(kOpenCommand, file));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->fText, "ligate, then transform");
  EXPECT_EQ(doc->GetTitle(), "Cloning plan");
  TWindow* window = doc->GetMainWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->GetScreenLocation(), (VPoint{90, 120}));
  EXPECT_EQ(window->GetSize(), (VPoint{300, 420}));
  EXPECT_EQ(doc->fScroller->GetTranslation(), (VPoint{640, 48}));
  const TPrintInfo& printing = doc->fPrinter->GetPrintInfo();
  EXPECT_EQ(printing.GetPaperName(), "US Letter");
  EXPECT_EQ(printing.GetOrientation(), TPrintInfo::kLandscape);
  EXPECT_EQ(printing.GetScale(), 80);
  EXPECT_EQ(printing.GetPaperRect(), (VRect{0, 0, 612, 792}));
  ASSERT_TRUE(doc->HasFormatArray());
  EXPECT_EQ(static_cast<CNumberTable&>(doc->GetFormatArray()).fEntries, (std::vector<int32_t>{7, 11, 13}));
  // Opening it again brings its window forward instead of a second copy.
  auto* again = fApp->MakeFile(kOpenCommand);
  again->SpecifyPath(path);
  EXPECT_EQ(fApp->OpenOld(kOpenCommand, again), doc);
}

TEST_F(QuillonTest, AFileThatOnlyLooksLikeADocumentIsRefusedWithAMessage) {
  const fs::path path = fDir.Path() / "notes.nuc";
  quillon::test::WriteFileBytes(path, "just some text\n");
  {
    TFile typed('TEXT', 'ttxt');
    typed.SpecifyPath(path);
    ASSERT_EQ(typed.WriteTypeAndCreator(), noErr);
  }
  auto* file = fApp->MakeFile(kOpenCommand);
  file->SpecifyPath(path);
  ClearLastAlert();
  EXPECT_EQ(quillon::test::ErrorOf([&] { fApp->OpenOld(kOpenCommand, file); }), 0);  // told, then silent
  EXPECT_EQ(GetLastAlert().id, kCannotMakeOrOpenAlert);
  EXPECT_EQ(GetLastAlert().text, "\xD2notes.nuc\xD3 cannot be opened.\r" + GetIndString(kDocumentKindMessages, kNamedLikeADocumentItem));
  // A document of a kind whose class the program does not have names the kind.
  const fs::path protein = fDir.Path() / "kinase.pep";
  quillon::test::WriteFileBytes(protein, std::string("\0\1", 2));
  file = fApp->MakeFile(kOpenCommand);
  file->SpecifyPath(protein);
  EXPECT_EQ(quillon::test::ErrorOf([&] { fApp->OpenOld(kOpenCommand, file); }), 0);
  EXPECT_EQ(MacRomanToUTF8(GetLastAlert().text),
            "\u201Ckinase.pep\u201D cannot be opened.\rIt is a protein sequence document, and this version of Quillon "
            "does not have this kind of document.");
  EXPECT_TRUE(fApp->GetDocuments().empty());
}

}  // namespace
