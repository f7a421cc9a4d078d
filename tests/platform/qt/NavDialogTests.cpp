// The navigation dialogs driven as a person drives them, with keys typed into their windows: paths
// typed or pasted instead of browsing, type-ahead in the file list, several files selected with
// the keys, saving under a typed path, and the folder they start in, kept from one run to the
// next. Also how a typed path is read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {

TEST(TypedPaths, AreReadAsTheFileOrFolderMeant) {
  const char* home = std::getenv("HOME");
  ASSERT_NE(home, nullptr);
  const fs::path shown = "/data/plasmids";
  struct Case {
    const char* typed;
    fs::path path;
  };
  const Case cases[] = {
      {"pBR322.gb", "/data/plasmids/pBR322.gb"},
      {"  /srv/seq/x.fasta \n", "/srv/seq/x.fasta"},
      {"../genomes/./ecoli.gbk", "/data/genomes/ecoli.gbk"},
      {"'/srv/my seqs/a.fa'", "/srv/my seqs/a.fa"},
      {"\"/srv/my seqs/a.fa\"", "/srv/my seqs/a.fa"},
      {"file:///srv/my%20seqs/a%2Bb.fa", "/srv/my seqs/a+b.fa"},
      {"file://localhost/srv/a.fa", "/srv/a.fa"},
      {"file:///srv/100%ZZ", "/srv/100%ZZ"},
      {"~", fs::path(home)},
      {"~/x.gb", fs::path(home) / "x.gb"},
      {"sub/", "/data/plasmids/sub/"},
      {"   ", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ResolveTypedPath(c.typed, shown), c.path) << c.typed;
}

// A folder memory as the program's preferences would be, in memory.
class CFolderMemory : public MDialogFolderMemory {
 public:
  fs::path Recall() override {
    ++recalls;
    return kept;
  }
  void Keep(const fs::path& folder) override { kept = folder; }
  fs::path kept;
  int recalls = 0;
};

class NavDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkViewClasses();
    fDispatcher = std::make_unique<TDispatcher>();
    for (const char* name : {"alpha.gb", "beta.fa", "bravo.fa", "charlie.embl", "sub/inner.gb"}) {
      fs::create_directories((Dir() / name).parent_path());
      quillon::test::WriteFileBytes(Dir() / name, ">x\nACGT\n");
    }
    TNavDialog::SetStartFolder(Dir());
    ClearLastAlert();
  }
  void TearDown() override {
    if (fDialog != nullptr && fDialog->IsRunning()) fDialog->DoCancel();
    fDispatcher.reset();
    qttest::Settle();
    SetDialogFolderMemory(nullptr);
    TNavDialog::SetStartFolder({});
  }
  const fs::path& Dir() const { return fTemp.Path(); }

  // Opens a dialog of the kind as a sheet without a parent (it returns at once) and records how
  // it ends.
  TNavDialog* Run(NavDialogKind kind, uint32_t flags = 0) {
    NavDialogOptions options;
    options.flags = flags;
    options.clientName = "Test";
    options.saveFileName = "untitled.txt";
    options.modality = NavModality::kWindowModal;
    auto proc = [this](TNavDialog& dialog, NavMessage message, NavCallbackData& data) {
      if (message == NavMessage::kUserAction) {
        fAction = data.action;
        fReply = dialog.GetReply();
        fEndedIn = dialog.GetLocation();
      }
    };
    switch (kind) {
      case NavDialogKind::kGetFile: fDialog = TNavDialog::NewGetFile(options, {}, proc); break;
      case NavDialogKind::kPutFile: fDialog = TNavDialog::NewPutFile(options, 'TEXT', 'ttxt', proc); break;
      case NavDialogKind::kChooseObject: fDialog = TNavDialog::NewChooseObject(options, proc); break;
    }
    fDialog->Run();
    qttest::Settle();
    return fDialog;
  }
  TEditText* Field(IDType id) const { return dynamic_cast<TEditText*>(fDialog->FindSubView(id)); }
  // Types into the field as a person does: it takes the keyboard, its text is selected, and what
  // is typed replaces it.
  void TypeInto(IDType id, const std::string& text) {
    TEditText* field = Field(id);
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->BecomeTarget());
    field->SelectAll(true);
    qttest::Type(fDialog, text);
  }
  std::vector<std::string> SelectedNames() const {
    std::vector<std::string> names;
    for (const NavItem& item : fDialog->GetSelection()) names.push_back(item.path.filename().string());
    return names;
  }
  bool Ended() const { return fAction != NavUserAction::kNone; }

  quillon::test::TempDir fTemp;
  std::unique_ptr<TDispatcher> fDispatcher;
  TNavDialog* fDialog = nullptr;
  NavUserAction fAction = NavUserAction::kNone;
  NavReply fReply;
  fs::path fEndedIn;
};

TEST_F(NavDialogTest, APathTypedInTheOpenDialogListsAFolderAndOpensAFile) {
  Run(NavDialogKind::kGetFile);
  // The path field shows the folder listed.
  EXPECT_EQ(Field(kNavPathID)->GetText(), Dir().string() + "/");
  // A folder typed (relative to the one listed) is listed; the dialog stays.
  TypeInto(kNavPathID, "sub");
  qttest::Key(fDialog, "Return");
  EXPECT_FALSE(Ended());
  EXPECT_EQ(fDialog->GetLocation(), fs::canonical(Dir() / "sub"));
  EXPECT_EQ(Field(kNavPathID)->GetText(), fs::canonical(Dir() / "sub").string() + "/");
  // A file typed with its whole path is opened, as Return on it in the list would.
  TypeInto(kNavPathID, (Dir() / "beta.fa").string());
  qttest::Key(fDialog, "Return");
  ASSERT_EQ(fAction, NavUserAction::kOpen);
  ASSERT_EQ(fReply.selection.size(), 1u);
  EXPECT_EQ(fReply.selection[0].path.filename(), "beta.fa");
  fDialog = nullptr;  // it closed itself
}

TEST_F(NavDialogTest, APathThatLeadsNowhereIsSaidSoAndTheDialogStays) {
  Run(NavDialogKind::kGetFile);
  TypeInto(kNavPathID, "missing/none.gb");
  qttest::Key(fDialog, "Return");
  EXPECT_FALSE(Ended());
  EXPECT_NE(GetLastAlert().text.find("There is no file or folder"), std::string::npos) << GetLastAlert().text;
  EXPECT_NE(GetLastAlert().text.find("none.gb"), std::string::npos) << GetLastAlert().text;
  EXPECT_TRUE(fDialog->IsRunning());
}

// A path typed half-way and then left for the list is set aside: the action acts on the file
// chosen in the list.
TEST_F(NavDialogTest, ChoosingInTheListSetsAsideAHalfTypedPath) {
  Run(NavDialogKind::kGetFile);
  TypeInto(kNavPathID, "al");
  ASSERT_TRUE(fDialog->FindSubView(kNavBrowserID)->BecomeTarget());
  qttest::Type(fDialog, "be");
  EXPECT_EQ(Field(kNavPathID)->GetText(), Dir().string() + "/");
  qttest::Key(fDialog, "Return");
  ASSERT_EQ(fAction, NavUserAction::kOpen);
  ASSERT_EQ(fReply.selection.size(), 1u);
  EXPECT_EQ(fReply.selection[0].path.filename(), "beta.fa");
  fDialog = nullptr;
}

// After a folder typed in the path field, the list has the keyboard: letters choose in it.
TEST_F(NavDialogTest, AfterAFolderIsTypedTheListTakesTheKeys) {
  Run(NavDialogKind::kGetFile);
  TypeInto(kNavPathID, "sub");
  qttest::Key(fDialog, "Return");
  qttest::Type(fDialog, "i");
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"inner.gb"});
}

TEST_F(NavDialogTest, TypingASlashInTheListStartsAPath) {
  Run(NavDialogKind::kGetFile);
  qttest::Type(fDialog, "/");
  EXPECT_EQ(Field(kNavPathID)->GetText(), "/");
  EXPECT_TRUE(Field(kNavPathID)->IsWindowTarget());
}

TEST_F(NavDialogTest, TheFirstLettersOfANameSelectIt) {
  Run(NavDialogKind::kGetFile);
  qttest::Type(fDialog, "br");
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"bravo.fa"});
  qttest::Type(fDialog, "x");  // no name goes on with "brx": the selection stays
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"bravo.fa"});
}

TEST_F(NavDialogTest, TheSameLetterAgainGoesToTheNextNameWithIt) {
  Run(NavDialogKind::kGetFile);
  const std::vector<std::string> expected[] = {{"beta.fa"}, {"bravo.fa"}, {"beta.fa"}};
  for (const auto& names : expected) {
    qttest::Type(fDialog, "b");
    EXPECT_EQ(SelectedNames(), names);
  }
}

TEST_F(NavDialogTest, SeveralFilesAreSelectedWithShiftAndTheArrows) {
  Run(NavDialogKind::kGetFile, kNavAllowMultipleFiles);
  qttest::Type(fDialog, "a");  // alpha.gb
  qttest::Key(fDialog, "Down", shiftKey);
  qttest::Key(fDialog, "Down", shiftKey);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"alpha.gb", "beta.fa", "bravo.fa"}));
  qttest::Key(fDialog, "Up", shiftKey);
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"alpha.gb", "beta.fa"}));
  qttest::Key(fDialog, "Return");
  ASSERT_EQ(fAction, NavUserAction::kOpen);
  EXPECT_EQ(fReply.selection.size(), 2u);
  fDialog = nullptr;
}

TEST_F(NavDialogTest, AnOpenDialogForOneFileKeepsOneSelected) {
  Run(NavDialogKind::kGetFile);
  qttest::Type(fDialog, "a");
  qttest::Key(fDialog, "Down", shiftKey);
  EXPECT_EQ(SelectedNames(), std::vector<std::string>{"beta.fa"});
}

TEST_F(NavDialogTest, TheSaveDialogSavesUnderAPathTypedAsTheName) {
  Run(NavDialogKind::kPutFile);
  // A folder that is not there: said so, and nothing is saved.
  TypeInto(kNavNameID, "nowhere/out.fasta");
  qttest::Key(fDialog, "Return");
  EXPECT_FALSE(Ended());
  EXPECT_NE(GetLastAlert().text.find("There is no folder"), std::string::npos) << GetLastAlert().text;
  // A path into a folder that is there: saved there under the name typed.
  TypeInto(kNavNameID, (Dir() / "sub" / "out.fasta").string());
  qttest::Key(fDialog, "Return");
  ASSERT_EQ(fAction, NavUserAction::kSaveAs);
  ASSERT_EQ(fReply.selection.size(), 1u);
  EXPECT_EQ(fReply.selection[0].path, fs::canonical(Dir() / "sub"));
  EXPECT_EQ(fReply.saveFileName, "out.fasta");
  fDialog = nullptr;
}

// Scrolling the list moves its rows only: the border round it stays at the edges and leaves no
// line across the rows.
TEST_F(NavDialogTest, ScrollingTheListLeavesNoLinesAcrossIt) {
  for (int i = 0; i < 40; ++i) quillon::test::WriteFileBytes(Dir() / ("clone" + std::to_string(100 + i) + ".fa"), ">x\n");
  Run(NavDialogKind::kGetFile);
  fDialog->UpdateNow();
  TView* list = fDialog->FindSubView(kNavBrowserID);
  ASSERT_NE(list, nullptr);
  TView* scroller = list->GetSuperView();
  VRect box{0, 0, scroller->GetSize().v, scroller->GetSize().h};
  scroller->LocalToWindow(box);
  const VPoint middle{(box.top + box.bottom) / 2, (box.left + box.right) / 2};
  for (int turn = 0; turn < 3; ++turn) qttest::Wheel(fDialog, middle, 1);
  fDialog->UpdateNow();
  ASSERT_GT(dynamic_cast<TScroller*>(scroller)->GetTranslation().v, 0) << "the list scrolled";
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = qttest::GrabWindow(fDialog, width, height);
  // A row of pixels inside the list that is dark all across is a line: text never is.
  for (int32_t y = box.top + 2; y < box.bottom - 2; ++y) {
    int dark = 0;
    for (int32_t x = box.left + 2; x < box.right - 2; ++x) {
      const uint32_t p = pixels[size_t(y) * size_t(width) + size_t(x)];
      if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0xA0) ++dark;
    }
    EXPECT_LT(dark, (box.right - box.left) * 3 / 4) << "a line across the list at " << y - box.top;
  }
}

TEST_F(NavDialogTest, DialogsStartInTheLastFolderUsedAlsoByAnEarlierRun) {
  CFolderMemory memory;
  memory.kept = Dir() / "sub";  // where the last run ended
  SetDialogFolderMemory(&memory);
  Run(NavDialogKind::kGetFile);
  EXPECT_EQ(fDialog->GetLocation(), fs::canonical(Dir() / "sub"));
  EXPECT_EQ(memory.recalls, 1);
  // Ending in another folder keeps that one for the next dialog and the next run.
  fDialog->SetLocation(Dir());
  fDialog->DoCancel();
  fDialog = nullptr;
  EXPECT_EQ(memory.kept, fs::canonical(Dir()));
  Run(NavDialogKind::kPutFile);
  EXPECT_EQ(fDialog->GetLocation(), fs::canonical(Dir()));
  // The system's dialogs start there too.
  EXPECT_EQ(FileDialogStartFolder(), fs::canonical(Dir()));
  // A folder that has gone since is passed over.
  fDialog->DoCancel();
  fDialog = nullptr;
  SetDialogFolderMemory(nullptr);
  CFolderMemory gone;
  gone.kept = Dir() / "gone";
  SetDialogFolderMemory(&gone);
  EXPECT_EQ(LastDialogFolder(), fs::path());
}

}  // namespace
