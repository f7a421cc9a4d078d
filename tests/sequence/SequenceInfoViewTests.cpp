// The Info windows of sequences with real windows (Qt, headless): each pane shows its sequence's
// count, first number, ambiguity count and (nucleotides) type and form, and the user's edits
// reach the sequence with a change mark; the window of a specified sequence shows what its file
// holds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/InfoView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtPlatform.h"
#include "platform/resources/Alerts.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/SequenceInfoView.h"
#include "sequence/SequenceSpecifier.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence/SequenceDocumentFakes.h"
#include "tests/sequence/SequenceFileTestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"
#include "ui/RequiredTextFields.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

class SequenceInfoWindows : public SequenceFileTest {
 protected:
  // The order matters: the platform has to be up and the view classes registered before the
  // application exists and a test opens a window, since the window templates refer to view classes
  // by name.
  void SetUp() override {
    SequenceFileTest::SetUp();
    InitQtPlatformForTests();
    RegisterFrameworkViewClasses();
    RegisterInfoViewClasses();
    RegisterSequenceInfoClasses();
    fApp = std::make_unique<TApplication>();
  }
  // The reverse of SetUp: the application goes first, then the events still pending are run while
  // the Qt platform is there to handle them, and only then is the platform shut down.
  void TearDown() override {
    fApp.reset();
    qttest::Settle();
    ShutdownQtPlatform();
    SequenceFileTest::TearDown();
  }
  // A sequence of the document stand-in holding the residues.
  template <class T>
  std::unique_ptr<T> Make(const std::string& name, const std::string& residues) {
    // Attached before the residues go in, because a sequence without a document has no residue
    // stream from which to compute its ambiguity count again.
    auto s = std::make_unique<T>(name);
    s->AttachToDocument(&Host());
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    s->MarkChanged(0);  // as the editor marks an edit: the counts are computed again
    // Starts the counter at zero, so that a test sees only the changes made after the sequence was
    // built.
    Host().infoChanges = 0;
    return s;
  }
  // Only for a sequence whose Info window is open: the info view is dereferenced without a check.
  static TWindow* WindowOf(TSequence& s) { return s.GetInfo()->GetInfoView()->GetWindow(); }
  static std::string Residues(TSequence& s) {
    CMemoryStream_AC stream;
    s.ExportResidues(stream);
    return stream.BytesAsString();
  }

  // Tests close windows through it as the user would, which is the path that applies the edits or
  // refuses them.
  std::unique_ptr<TApplication> fApp;
};

// Follows one nucleotide sequence through the whole round: shown, edited by mouse and keyboard,
// applied on closing, shown again, and edited once more through ApplyEdits alone.
TEST_F(SequenceInfoWindows, TheNucleotidePaneShowsAndAppliesTypeFormAndNumber) {
  auto dna = Make<TNucleotideSequence>("pUC19 fragment", "ACGTTNNACT");
  // A number other than the initial 1, so that the field is seen to show the sequence's own value.
  dna->SetFirstNumber(101);
  ASSERT_NE(dynamic_cast<TNucleotideInfo*>(dna->GetInfo()), nullptr);
  dna->GetInfo()->OpenInfoWindow();
  TWindow* window = WindowOf(*dna);
  ASSERT_NE(dynamic_cast<TNucleotideInfoView*>(window->FindSubView('info')), nullptr);
  EXPECT_EQ(window->GetTitle(), "pUC19 fragment Info");
  Str255 kind;
  dna->GetTypeName(kind);
  EXPECT_EQ(StaticTextIn(window, 'desc'), kind);
  // Ten residues are shown here, and below an ambiguity count of 2 for the two Ns in ACGTTNNACT.
  EXPECT_EQ(StaticTextIn(window, 'leng'), "10");
  EXPECT_EQ(FindIn<TNumberText>(window, 'star')->GetText(), "101");
  EXPECT_EQ(StaticTextIn(window, 'ambi'), "2");
  // A cluster reports its choice as the id of the selected button. Ids have four characters, so
  // the blank in 'dna ' is part of the id.
  EXPECT_EQ(FindIn<TCluster>(window, 'type')->GetSelectedId(), IDType('dna '));
  EXPECT_EQ(FindIn<TCluster>(window, 'form')->GetSelectedId(), IDType('line'));
  SnapshotWindow(window, "NucleotideInfoWindow.png");

  // The user makes it circular RNA numbered from -3; closing the window applies it all.
  const uint32_t before = dna->GetModificationDate();
  ClickView(window, 'rna ');
  ClickView(window, 'circ');
  TypeIntoField(window, 'star', "-3");
  EXPECT_EQ(Host().infoChanges, 0);  // nothing applied while the user edits
  fApp->CloseWindowByUser(window);
  qttest::Settle();
  EXPECT_FALSE(dna->GetInfo()->IsInfoWindowOpen());
  EXPECT_TRUE(dna->IsRNA());
  EXPECT_TRUE(dna->IsCircular());
  EXPECT_EQ(dna->GetFirstNumber(), -3);
  // Changing the type rewrites the residues too: each T became U, while the Ns stayed as they
  // were.
  EXPECT_EQ(Residues(*dna), "ACGUUNNACU");
  // Not strictly greater, because an edit made within the same clock unit leaves the date at an
  // equal value.
  EXPECT_GE(dna->GetModificationDate(), before);
  // Type, form and number were all changed; the test asks only that a change was reported, not how
  // many times.
  EXPECT_GT(Host().infoChanges, 0);

  // Shown again as stored; switching back to DNA converts the residues back.
  dna->GetInfo()->OpenInfoWindow();
  // Fetched again, because the earlier pointer belongs to the window that was closed.
  window = WindowOf(*dna);
  EXPECT_EQ(FindIn<TCluster>(window, 'type')->GetSelectedId(), IDType('rna '));
  EXPECT_EQ(FindIn<TCluster>(window, 'form')->GetSelectedId(), IDType('circ'));
  EXPECT_EQ(FindIn<TNumberText>(window, 'star')->GetText(), "-3");
  FindIn<TCluster>(window, 'type')->SelectById('dna ', true);
  auto* pane = RequireCast<TNucleotideInfoView>(window->FindSubView('info'));
  bool sizes = false;
  // Applies the pane's edits with the window still open. The result tells whether anything was
  // changed.
  EXPECT_TRUE(pane->ApplyEdits(sizes));
  EXPECT_FALSE(dna->IsRNA());
  EXPECT_TRUE(dna->IsCircular());
  EXPECT_EQ(Residues(*dna), "ACGTTNNACT");
  dna->GetInfo()->CloseInfoWindow();
}

// A peptide gets the general pane, without type and form. ApplyEdits is called directly here, so
// an entry that cannot be taken is simply not applied, and no window has to close.
TEST_F(SequenceInfoWindows, TheSequencePaneAppliesOnlyANewValidNumber) {
  auto peptide = Make<TPeptideSequence>("Kinase domain", "MKVLAXX");
  ASSERT_EQ(dynamic_cast<TNucleotideInfo*>(peptide->GetInfo()), nullptr);
  TSequenceInfo* info = peptide->GetInfo();
  info->OpenInfoWindow();
  TWindow* window = WindowOf(*peptide);
  auto* pane = dynamic_cast<TSequenceInfoView*>(window->FindSubView('info'));
  ASSERT_NE(pane, nullptr);
  EXPECT_EQ(dynamic_cast<TNucleotideInfoView*>(pane), nullptr);
  EXPECT_EQ(window->FindSubView('type'), nullptr);
  EXPECT_EQ(StaticTextIn(window, 'leng'), "7");
  // The two Xs of MKVLAXX are the ambiguous residues.
  EXPECT_EQ(StaticTextIn(window, 'ambi'), "2");
  SnapshotWindow(window, "SequenceInfoWindow.png");

  auto* star = FindIn<TNumberText>(window, 'star');
  // Taken before the cases run. The entries that must change nothing come first and the valid 250
  // last, because once a number is applied neither this date nor a zero infoChanges can be
  // expected any longer.
  const uint32_t modified = peptide->GetModificationDate();
  struct Case {
    const char* typed;
    bool applied;
    int32_t number;  // the first number afterwards
    const char* shown;
  } cases[] = {
      {"1", false, 1, "1"},        // the same number again changes and marks nothing
      {"12x", false, 1, "12x"},    // not a number: not applied, kept for correction
      {"", false, 1, ""},          // empty: likewise
      {"0", false, 1, "0"},        // there is no position 0: likewise
      {"250", true, 250, "250"},
  };
  for (const Case& c : cases) {
    // The same window and field serve all the cases, so each one replaces the text that the case
    // before left behind.
    star->SetText(c.typed, false);
    bool sizes = false;
    EXPECT_EQ(pane->ApplyEdits(sizes), c.applied) << c.typed;
    EXPECT_EQ(peptide->GetFirstNumber(), c.number) << c.typed;
    EXPECT_EQ(star->GetText(), c.shown) << c.typed;
    if (!c.applied) {
      EXPECT_EQ(peptide->GetModificationDate(), modified) << c.typed;
      EXPECT_EQ(Host().infoChanges, 0) << c.typed;
    }
  }
  EXPECT_GT(Host().infoChanges, 0);
  info->CloseInfoWindow();
}

// Where ApplyEdits merely declines an entry, closing the window has to tell the user. Each case
// goes through a refusal and then a correction in the same window.
TEST_F(SequenceInfoWindows, ClosingRefusesAFirstNumberThatCannotBeTakenAndSaysWhy) {
  auto peptide = Make<TPeptideSequence>("Kinase domain", "MKVLAXX");
  peptide->SetFirstNumber(5);
  // The bytes D2 and D3 are the curly quotation marks of Mac Roman. The literal is split after
  // \xD2 because the F of "First" is itself a hex digit and would be read as part of the escape.
  struct Case {
    const char* typed;
    const char* message;
  } cases[] = {
      {"12x", "\xD2" "First number\xD3 takes a whole number, written in digits."},
      {"", "\xD2" "First number\xD3 cannot be left empty. Please type a whole number."},
      {"0", "\xD2" "First number\xD3 takes a whole number other than 0: there is no position 0."},
  };
  for (const Case& c : cases) {
    // Opened anew in each pass, since the pass before ended with the window closed.
    peptide->GetInfo()->OpenInfoWindow();
    TWindow* window = WindowOf(*peptide);
    auto* star = FindIn<TNumberText>(window, 'star');
    star->SetText(c.typed, false);
    // Cleared first, so that an alert left from an earlier case cannot pass for this one.
    ClearLastAlert();
    fApp->CloseWindowByUser(window);
    qttest::Settle();
    // Refused with the reason; the window stays with the entry in the field for correction.
    EXPECT_EQ(GetLastAlert().id, kFieldMessageAlert) << c.typed;
    EXPECT_EQ(GetLastAlert().text, c.message) << c.typed;
    // An ASSERT, because the lines after it go on using the window and its field, which needs the
    // window to be still open.
    ASSERT_TRUE(peptide->GetInfo()->IsInfoWindowOpen()) << c.typed;
    EXPECT_EQ(star->GetText(), c.typed) << c.typed;
    // The field at fault is the window's target, so the user can type the correction at once.
    EXPECT_EQ(window->GetTarget(), star) << c.typed;
    EXPECT_EQ(peptide->GetFirstNumber(), 5) << c.typed;
    EXPECT_EQ(Host().infoChanges, 0) << c.typed;

    // Corrected, the number is taken when the window closes.
    star->SetText("-7", false);
    ClearLastAlert();
    fApp->CloseWindowByUser(window);
    qttest::Settle();
    // An id of 0 means that no alert was shown since the clearing above.
    EXPECT_EQ(GetLastAlert().id, 0) << c.typed;
    EXPECT_FALSE(peptide->GetInfo()->IsInfoWindowOpen()) << c.typed;
    EXPECT_EQ(peptide->GetFirstNumber(), -7) << c.typed;
    // Back to the state the next case expects: the first number 5 and no changes counted.
    peptide->SetFirstNumber(5);
    Host().infoChanges = 0;
  }
}

TEST_F(SequenceInfoWindows, AnUnknownAmbiguityCountShowsADash) {
  // No residue stream: a count reset by a change cannot be computed again.
  TPeptideSequence peptide("Loose");
  // Discards the stored count. This sequence was never attached to a document, so the count stays
  // at -1, which the pane must show as a dash and not as a number.
  peptide.MarkChanged(0);
  ASSERT_EQ(peptide.GetAmbiguityCount(), -1);
  peptide.GetInfo()->OpenInfoWindow();
  EXPECT_EQ(StaticTextIn(WindowOf(peptide), 'ambi'), "-");
  peptide.GetInfo()->CloseInfoWindow();
}

TEST_F(SequenceInfoWindows, AWindowWithoutTheSequencePaneIsRefused) {
  // Builds a window template whose 'info' view is a plain TInfoView, which lacks what a sequence's
  // Info window needs, and opens it as a resource file so that the sequence's window is made from
  // it.
  ResourceFileImage image;
  CompileResourceText(R"(
resource 'View' 1025 "a general pane" {
  view TInfoWindow 'WIND' { size 100 100  view TInfoView 'info' { size 100 100 } }
}
)", ".", "pane.qrs", image);
  const fs::path path = Dir() / "Pane.rsrc";
  image.Save(path);
  const ResFileRefNum ref = OpenResourceFile(path, fsRdPerm);
  ASSERT_NE(ref, kResFileNotOpened);
  TPeptideSequence peptide("Refused");
  // The refusal is an exception, and after it the info must not count its window as open.
  EXPECT_THROW(peptide.GetInfo()->OpenInfoWindow(), std::logic_error);
  EXPECT_FALSE(peptide.GetInfo()->IsInfoWindowOpen());
  // Closed again so that this template does not stay in use after the test.
  CloseResFile(ref);
}

TEST_F(SequenceInfoWindows, ASpecifiedSequenceShowsWhatItsFileHolds) {
  FakeServices services;
  SetSequenceDocumentServices(&services);
  // Emptied at the start and at the end, so that no tree kept from other work is used here and
  // none is left behind for later tests.
  FreeTreeCache();
  TSequenceTree tree(1, &Host());
  TSequence* stored = tree.AddNewSequence(0, "Lambda cI", kTreeNewEntryFlags, 0);
  // Eight characters, two of them gaps: the window must show a length of 6.
  stored->InsertResidues(0, "ATG--GCA", 8);
  SetCommentTextOf(*stored->GetInfo(), "repressor\rfrom the lambda genome");
  const fs::path path = Dir() / "Phage.nuc";
  // The content is only a placeholder; what the file holds is the tree entered for this path in
  // services.saved.
  WriteFileBytes(path, "saved");
  WriteTypeAndCreator(path, 'SeqD', 'Quil');
  services.saved[path.string()] = &tree;

  TSequenceSpecifier specifier(1, SpecFromPath(path), stored->GetUniqueID());
  ShowSpecifiedSequenceInfo(specifier);
  // ShowSpecifiedSequenceInfo hands back no window, so the test takes the one in front.
  TWindow* window = TDispatcher::Get()->GetFrontWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->IsOpen());
  EXPECT_EQ(window->GetTitle(), "Lambda cI Info");
  EXPECT_EQ(StaticTextIn(window, 'name'), "Lambda cI");
  EXPECT_NE(StaticTextIn(window, 'path').find("Phage.nuc"), std::string::npos) << StaticTextIn(window, 'path');
  Str255 kind;
  stored->GetTypeName(kind);
  EXPECT_EQ(StaticTextIn(window, 'desc'), kind);
  EXPECT_EQ(StaticTextIn(window, 'leng'), "6");
  // The dates depend on the clock, so only the ", " within their text is checked.
  for (IDType date : {IDType('crea'), IDType('modi')}) EXPECT_NE(StaticTextIn(window, date).find(", "), std::string::npos);
  auto* comment = FindIn<TTEView>(window, 'comm');
  EXPECT_EQ(comment->GetText(), "repressor\rfrom the lambda genome");
  // This window only shows what the file holds, so the comment cannot be edited.
  EXPECT_FALSE(comment->fEditable);
  SnapshotWindow(window, "SpecifiedSequenceInfo.png");
  window->Close();

  // A sequence that is no longer in its file cannot be shown.
  TSequenceSpecifier gone(1, SpecFromPath(path), stored->GetUniqueID() + 100);
  // The file is there, but the tree has no sequence with this id; the error is the same as for a
  // missing file.
  EXPECT_EQ(ErrorOf([&] { ShowSpecifiedSequenceInfo(gone); }), fnfErr);
  FreeTreeCache();
  SetSequenceDocumentServices(nullptr);
}

}  // namespace
