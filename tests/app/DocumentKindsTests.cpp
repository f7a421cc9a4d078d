#include <gtest/gtest.h>

#include <filesystem>

#include "app/DocumentKinds.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/files/File.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/FakeDialogs.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

using quillon::test::ErrorOf;


struct OpenCase {
  const char* name;
  OSType type;  // 0: none stored
  CommandNumber refined;
  bool canOpen;
};

TEST(DocumentKinds, FilesOpenByTypeOrName) {
  quillon::test::TempDir dir;
  const OpenCase cases[] = {
      {"plasmid.nuc", 0, kOpenDNACommand, true},
      {"a.nbk.backup", 0, kOpenNotebookCommand, true},  // the extension in the middle
      {"protein.pep", 0, kOpenPeptideCommand, true},
      {"Notes", kNotebookFileType, kOpenNotebookCommand, true},
      {"Seq", kPeptideFileType, kOpenPeptideCommand, true},
      {"text.nuc", 'TEXT', 0, true},  // passes the check, refused when opened
      {"picture.png", 'PNGf', 0, false},
      {"plain", 0, 0, false},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.Path() / c.name;
    // Binary contents: a file without a stored type is not taken for text by its bytes.
    quillon::test::WriteFileBytes(path, std::string("\0\1\2binary", 9));
    {
      TFile typed(c.type, 'Quil');
      typed.SpecifyPath(path);
      if (c.type != 0) ASSERT_EQ(typed.WriteTypeAndCreator(), noErr);
    }
    TFile file;
    file.SpecifyPath(path);
    EXPECT_EQ(RefineCommandForFile(kOpenCommand, &file), c.refined);
    EXPECT_EQ(CanOpenFile(kOpenCommand, file), c.canOpen);
    if (c.refined == 0) {
      // Opening it anyway says why nothing opens.
      try {
        CommandForOpeningFile(kOpenCommand, file);
        ADD_FAILURE() << "not refused";
      } catch (const CException_AC& e) {
        EXPECT_EQ(e.GetError(), badFileFormat);
        EXPECT_EQ(e.GetMessage(), (int32_t(kDocumentKindMessages) << 16) | 1);
      }
    } else {
      EXPECT_EQ(CommandForOpeningFile(kOpenAnyCommand, file), c.refined);
    }
  }
  EXPECT_EQ(RefineCommandForFile(kNewNotebookShortcutCommand, nullptr), kNewNotebookCommand);
  EXPECT_EQ(RefineCommandForFile(kImportDNACommand, nullptr), kImportDNACommand);
  EXPECT_EQ(RefineCommandForFile(999, nullptr), 0);
}

TEST(DocumentKinds, FileObjectsTypesAndDialogOptions) {
  auto notebook = MakeFile(kNotebookFileCommand);
  EXPECT_EQ(notebook->GetFileType(), kNotebookFileType);
  EXPECT_EQ(notebook->GetCreator(), kApplicationSignature);
  EXPECT_FALSE(notebook->KeepsDataOpen());
  EXPECT_EQ(MakeFile(kOpenDNACommand)->GetFileType(), kDNAFileType);
  EXPECT_EQ(MakeFile(kNewPeptideCommand)->GetFileType(), kPeptideFileType);
  auto text = MakeFile(kImportDNACommand);
  EXPECT_EQ(text->GetFileType(), OSType('TEXT'));
  EXPECT_EQ(text->GetCreator(), OSType('MSWD'));
  EXPECT_TRUE(text->KeepsDataOpen());
  EXPECT_EQ(GetOpenFileTypes(kImportDNACommand), (std::vector<OSType>{'TEXT', 'WLMc'}));
  EXPECT_EQ(GetOpenFileTypes(kOpenCommand), (std::vector<OSType>{'SeqD', 'SeqP', 'Ntbk'}));
  EXPECT_EQ(GetDialogOptionFlags(kImportNotebookCommand), 0x10u);
  EXPECT_EQ(GetDialogOptionFlags(kOpenCommand), 0x90u);
  EXPECT_EQ(MakeDocument(kOpenDNACommand, nullptr), nullptr);  // no sequence documents linked in
  EXPECT_EQ(MakeDocument(1031, nullptr), nullptr);
}

class WindowArrangementTest : public ::testing::Test {
 protected:
  ~WindowArrangementTest() override { SetStandardStateProvider({}); }
  TWindow* Open(const std::string& title, VPoint size = VPoint{100, 100}, WindowKind kind = kDocumentWindow) {
    auto* w = new TWindow(size, title, kind);
    w->Open();
    return w;
  }
  frameworktest::FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
};

TEST_F(WindowArrangementTest, WindowsMenuListsShownWindowsFrontToBack) {
  EXPECT_TRUE(BuildWindowsMenuItems().empty());  // the placeholder then
  TViewDocument dna(nullptr, kDNADocumentKind);
  TWindow* main = Open("pBR322");
  dna.AddWindow(main);
  TWindow* second = Open("pBR322 map");
  dna.AddWindow(second);
  Open("");                                            // no title
  Open("Tools", VPoint{50, 50}, kFloatingWindow);      // floating
  TWindow* hidden = Open("Hidden");
  hidden->Show(false, false);
  TWindow* front = Open("Results");
  const auto items = BuildWindowsMenuItems();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].title, "Results");
  EXPECT_TRUE(items[0].checked);
  EXPECT_EQ(items[0].icon, 4);
  EXPECT_EQ(items[1].title, "pBR322 map");
  EXPECT_EQ(items[1].icon, 4);  // not its document's main window
  EXPECT_EQ(items[2].title, "pBR322");
  EXPECT_EQ(items[2].icon, 1);
  EXPECT_FALSE(items[2].checked);
  EXPECT_TRUE(SelectWindowsMenuItem(5));
  EXPECT_EQ(fDispatcher->GetFrontWindow(), main);
  EXPECT_FALSE(SelectWindowsMenuItem(6));
  (void)front;
}

TEST_F(WindowArrangementTest, StackingStepsFromTheCorner) {
  SetStandardStateProvider([](TWindow*) { return VRect{24, 0, 600, 800}; });
  TWindow* back = Open("A");
  TWindow* middle = Open("B", VPoint{2000, 100});  // taller than the screen: shrunk
  TWindow* front = Open("C");
  Open("Palette", VPoint{40, 40}, kFloatingWindow);
  StackWindows();
  EXPECT_EQ(back->GetScreenLocation(), (VPoint{24 + 20, 0 + 4}));
  EXPECT_EQ(middle->GetScreenLocation(), (VPoint{24 + 40, 0 + 10}));
  EXPECT_EQ(front->GetScreenLocation(), (VPoint{24 + 60, 0 + 16}));
  EXPECT_EQ(middle->GetSize().v, 600 - 64);
  EXPECT_EQ(front->GetSize(), (VPoint{100, 100}));
}

}  // namespace
