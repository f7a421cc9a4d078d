#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "app/DocumentKinds.h"
#include "app/QuillonServices.h"
#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/files/File.h"
#include "platform/framework/Menus.h"
#include "platform/resources/Alerts.h"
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
  const char* why;  // the refusal's second line when no command opens the file
};

// Document classes for the three kinds for a scope (they make nothing: only their presence counts).
class CAllKinds {
 public:
  CAllKinds() {
    for (DocumentKind kind : {DocumentKind::kNotebook, DocumentKind::kDNA, DocumentKind::kPeptide})
      RegisterDocumentMaker(kind, [](TFile*) { return nullptr; });
  }
  ~CAllKinds() {
    for (DocumentKind kind : {DocumentKind::kNotebook, DocumentKind::kDNA, DocumentKind::kPeptide})
      RegisterDocumentMaker(kind, {});
  }
};

// The alert shown by a call that refuses: its text, after a silent failure; empty when the call
// did not refuse so.
std::string RefusalOf(const std::function<void()>& f) {
  ClearLastAlert();
  try {
    f();
  } catch (const CException_AC& e) {
    if (e.GetError() != 0 || GetLastAlert().id != kCannotMakeOrOpenAlert) return "error " + std::to_string(e.GetError());
    return MacRomanToUTF8(GetLastAlert().text);
  }
  return {};
}

void WriteWithType(const fs::path& path, const std::string& bytes, OSType type) {
  quillon::test::WriteFileBytes(path, bytes);
  if (type == 0) return;
  TFile typed(type, 'Quil');
  typed.SpecifyPath(path);
  ASSERT_EQ(typed.WriteTypeAndCreator(), noErr);
}

TEST(DocumentKinds, FilesOpenByTypeOrName) {
  CAllKinds kinds;
  quillon::test::TempDir dir;
  const OpenCase cases[] = {
      {"plasmid.nuc", 0, kOpenDNACommand, true, ""},
      {"a.nbk.backup", 0, kOpenNotebookCommand, true, ""},  // the extension in the middle
      {"protein.pep", 0, kOpenPeptideCommand, true, ""},
      {"Notes", kNotebookFileType, kOpenNotebookCommand, true, ""},
      {"Seq", kPeptideFileType, kOpenPeptideCommand, true, ""},
      // Passes the check, refused when opened.
      {"text.nuc", 'TEXT', 0, true, "Its name ends like that of a Quillon document, but it is not one, or it is damaged."},
      {"picture.png", 'PNGf', 0, false, "It is not a Quillon document, or it is damaged."},
      {"plain", 0, 0, false, "It is not a Quillon document, or it is damaged."},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir.Path() / c.name;
    // Binary contents: a file without a stored type is not taken for text by its bytes.
    WriteWithType(path, std::string("\0\1\2binary", 9), c.type);
    TFile file;
    file.SpecifyPath(path);
    EXPECT_EQ(RefineCommandForFile(kOpenCommand, &file), c.refined);
    EXPECT_EQ(CanOpenFile(kOpenCommand, file), c.canOpen);
    if (c.refined == 0) {
      // Opening it anyway says why nothing opens.
      EXPECT_EQ(RefusalOf([&] { CommandForOpeningFile(kOpenCommand, file); }),
                std::string("\u201C") + c.name + "\u201D cannot be opened.\r" + c.why);
    } else {
      EXPECT_EQ(CommandForOpeningFile(kOpenAnyCommand, file), c.refined);
    }
  }
  EXPECT_EQ(RefineCommandForFile(kNewNotebookShortcutCommand, nullptr), kNewNotebookCommand);
  EXPECT_EQ(RefineCommandForFile(kImportDNACommand, nullptr), kImportDNACommand);
  EXPECT_EQ(RefineCommandForFile(999, nullptr), 0);
}

// What stands where a file is named but is not one is refused for what it is, named like a
// document or not, and without being opened (the open of a pipe would wait for ever).
TEST(DocumentKinds, AFolderAPipeOrADeviceIsRefusedForWhatItIs) {
  CAllKinds kinds;
  quillon::test::TempDir dir;
  ASSERT_TRUE(fs::create_directory(dir.Path() / "Plasmids"));
  ASSERT_TRUE(fs::create_directory(dir.Path() / "notes.nbk"));
  ASSERT_EQ(::mkfifo((dir.Path() / "pipe.nbk").c_str(), 0600), 0);
  fs::create_symlink("loop.nbk", dir.Path() / "loop.nbk");
  const struct {
    fs::path path;
    const char* why;
  } cases[] = {
      {dir.Path() / "Plasmids", "It is a folder, not a document: open the documents in it."},
      {dir.Path() / "notes.nbk", "It is a folder, not a document: open the documents in it."},
      {dir.Path() / "pipe.nbk", "It is a named pipe, not a file: Quillon opens documents only from files."},
      {"/dev/null", "It is a device, not a file: Quillon opens documents only from files."},
      // Mend: told as a file not found, without its name.
      {dir.Path() / "loop.nbk", "It is a link that leads round in a loop back to itself, so it holds no file to open."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.string());
    TFile file;
    file.SpecifyPath(c.path);
    EXPECT_EQ(RefusalOf([&] { CommandForOpeningFile(kOpenCommand, file); }),
              "\u201C" + c.path.filename().string() + "\u201D cannot be opened.\r" + c.why);
  }
}

// Services that know one file as a sequence file of a format.
class CSequenceFormatServices : public MQuillonServices {
 public:
  CSequenceFormatServices() { SetQuillonServices(this); }
  ~CSequenceFormatServices() override { SetQuillonServices(nullptr); }
  std::string SequenceFileFormatName(TFile& file) override { return file.GetName() == fFile ? fFormat : std::string(); }
  std::string fFile, fFormat;
};

// A document kind, a table or a sequence file that the program cannot open as a document is
// named for what it is, with the way it does come in: never "not enough memory" nor "damaged".
TEST(DocumentKinds, RefusalsSayWhatTheFileIsAndHowItComesIn) {
  quillon::test::TempDir dir;
  CSequenceFormatServices services;
  services.fFile = "pUC19.gb";
  services.fFormat = "a GenBank";
  WriteWithType(dir.Path() / "pUC19.gb", "LOCUS       pUC19\nORIGIN\n        1 tcgcgcgttt\n//\n", 0);
  WriteWithType(dir.Path() / "BLOSUM62.tb6", std::string("\1\x50\x90\5\0\0\0\6", 8), 0);
  WriteWithType(dir.Path() / "Lab book.nbk", std::string("\0\0\0\0", 4), 0);
  WriteWithType(dir.Path() / "Lab", std::string("\0\0\0\0", 4), kNotebookFileType);
  auto refusal = [&](const char* name) {
    TFile file;
    file.SpecifyPath(dir.Path() / name);
    return RefusalOf([&] { CommandForOpeningFile(kOpenCommand, file); });
  };
  // No notebooks, sequence documents, table menu or import commands in this program.
  const std::string notHere = "this version of Quillon does not have";
  EXPECT_EQ(refusal("Lab book.nbk"),
            "\u201CLab book.nbk\u201D cannot be opened.\rIt is a notebook, and " + notHere + " this kind of document.");
  EXPECT_EQ(refusal("Lab"), "\u201CLab\u201D cannot be opened.\rIt is a notebook, and " + notHere + " this kind of document.");
  EXPECT_EQ(refusal("pUC19.gb"),
            "\u201CpUC19.gb\u201D is a GenBank sequence file, not a Quillon document.\r"
            "Sequence files come into Quillon through File > Import, which " + notHere + " yet.");
  EXPECT_EQ(refusal("BLOSUM62.tb6"),
            "\u201CBLOSUM62.tb6\u201D is a protein similarity table, not a Quillon document.\r"
            "Tables are opened through the Tables menu, which " + notHere + " yet.");
  EXPECT_EQ(RefusalOf([] { RefuseNewDocument(kNewPeptideCommand); }),
            "Quillon cannot make a new protein sequence document.\rThis version of Quillon does not have this kind of document.");
  EXPECT_EQ(DescribeNewDocumentRefusal(kNewNotebookShortcutCommand).what, "Quillon cannot make a new notebook.");
  // A command of no kind is the framework's to report.
  EXPECT_EQ(ErrorOf([] { RefuseNewDocument(999); }), kindNotAvailableErr);

  // With the import commands and a table menu in the menu bar, the refusal names them.
  ClearMenuBar();
  auto* file = new TMenu(2, "File");
  file->AppendItem("Import DNA\xC9", kImportDNACommand);
  file->AppendItem("Import Protein\xC9", kImportPeptideCommand);
  AddMenuToTable(file);
  InsertMenu(file, 0);
  auto* tables = new TMenu(24, "Tables");
  tables->AppendItem("Edit Table\xC9", kEditUserTableCommand);
  AddMenuToTable(tables);
  InsertMenu(tables, 0);
  EXPECT_EQ(MenuPathOfCommand(kImportDNACommand), "File > Import DNA");
  EXPECT_EQ(MenuPathOfCommand(kOpenCommand), "");
  EXPECT_EQ(refusal("pUC19.gb"),
            "\u201CpUC19.gb\u201D is a GenBank sequence file, not a Quillon document.\r"
            "Sequence files come into Quillon through File > Import DNA / File > Import Protein.");
  EXPECT_EQ(refusal("BLOSUM62.tb6"),
            "\u201CBLOSUM62.tb6\u201D is a protein similarity table, not a Quillon document.\r"
            "Tables are opened through the Tables menu: New Table from a Copy opens any table, Edit User Table one "
            "of your own.");
  ClearMenuBar();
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
