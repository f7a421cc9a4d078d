// The input panel (the sequence specifier pane) built from its view resource over input settings:
// the rows' texts with their positions, the range pane storing whole, segment and circular
// ranges, adding through the chooser, removing, and position fields that refuse 0, naming themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "analysis/InputArgs.h"
#include "analysis/SequenceInputStream.h"
#include "analysis/SequenceSpecifierViews.h"
#include "app/PanelScrollers.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/ViewServer.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceSupport.h"
#include "tests/analysis/AnalysisWindowSupport.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

class SpecifierPane : public AnalysisWindowTest {
 protected:
  void SetUp() override {
    AnalysisWindowTest::SetUp();
    fDocument = &OpenDocument("pane-doc");
    fMinus = Add(*fDocument, "minus five", "ACGTACGTACGTACGT");
    fMinus->SetFirstNumber(-5);
    fPlain = Add(*fDocument, "plain", "ACGTACGTAC");
    fCircle = Add(*fDocument, "circle", "ACGTACGTACGTACGTACGT");
    static_cast<TNucleotideSequence*>(fCircle)->SetCircularField(true);
  }
  void TearDown() override {
    if (fInput != nullptr) fInput->DisposeView();
    fInput.reset();
    AnalysisWindowTest::TearDown();
  }
  // Input settings over the sequences, with their panel made and filled.
  TSequenceSpecifierView* Panel(const std::vector<TSequence*>& sequences,
                                const std::function<void(TSequenceSpecifierList&)>& before = {}) {
    if (fInput != nullptr) fInput->DisposeView();
    fInput = InputOf(*fDocument, sequences);
    if (before) before(*fInput->GetSpecifiers());
    fInput->MakeView(true);
    fInput->UpdateView();
    return dynamic_cast<TSequenceSpecifierView*>(fInput->GetView());
  }
  template <class T>
  T* In(TView* view, IDType id) {
    return dynamic_cast<T*>(view->FindSubView(id));
  }
  void TypePosition(TView* panel, IDType id, int32_t value) {
    auto* field = In<TSequencePositionText>(panel, id);
    field->SetValue(value, false);
    field->Changed(kPositionEditingEnded, nullptr);  // the field was left
  }

  FakeSequenceDocument* fDocument = nullptr;
  TSequence* fMinus = nullptr;
  TSequence* fPlain = nullptr;
  TSequence* fCircle = nullptr;
  std::unique_ptr<TInputArgs> fInput;
};

TEST_F(SpecifierPane, RowsShowNamesAndPositionsWithoutAPositionZero) {
  // A sequence numbered from -5 whose range runs from index 0 to end index 10.
  TSequenceSpecifierView* panel =
      Panel({fMinus, fPlain}, [](TSequenceSpecifierList& list) { list.SpecifierAt(1)->SetRange(false, 0, 10); });
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetSequenceKind(), 1);
  TSequenceSpecListView* list = panel->GetListView();
  ASSERT_EQ(list->GetNumberOfRows(), 2);
  const std::string row = list->GetText(GridCell{1, 1});
  // No ambiguous residue: nothing follows the range (no mark with a bare count).
  EXPECT_EQ(row, "minus five  (-5 : 5)");
  EXPECT_EQ(list->GetText(GridCell{2, 1}), "plain  (1 : 10)");
  EXPECT_THROW(list->GetText(GridCell{3, 1}), std::logic_error);
  // The first row is selected, its range shown.
  EXPECT_EQ(list->GetSelectedRow(), 1);
  EXPECT_EQ(In<TSequencePositionText>(panel, 'begn')->GetValue(), -5);
  EXPECT_EQ(In<TSequencePositionText>(panel, 'endn')->GetValue(), 5);
}

// Ambiguous residues are counted in words after the range.
TEST_F(SpecifierPane, RowsNameTheAmbiguousResiduesThereAre) {
  TSequence* one = Add(*fDocument, "one", "ACGNT");
  TSequence* three = Add(*fDocument, "three", "ACNNRTT");
  for (TSequence* s : {one, three}) s->MarkChanged(0);  // counted again, as after an edit
  TSequenceSpecifierView* panel = Panel({one, three});
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->GetListView()->GetText(GridCell{1, 1}), "one  (1 : 5), 1 ambiguous residue");
  EXPECT_EQ(panel->GetListView()->GetText(GridCell{2, 1}), "three  (1 : 7), 3 ambiguous residues");
}

// The location line under the list names where the selected row's sequences are by the path the
// user knows.
TEST_F(SpecifierPane, TheLocationLineShowsThePathOfTheSequences) {
  fs::create_directory(Dir() / "plasmids");
  TSequenceSpecifierView* panel = Panel({fPlain}, [&](TSequenceSpecifierList& list) {
    list.AppendSpecifier(new TSequenceSpecifier(1, SpecFromPath(Dir() / "plasmids"), 0));
  });
  ASSERT_NE(panel, nullptr);
  panel->SelectRow(2);
  const Str255 folder = UTF8ToMacRoman((Dir() / "plasmids").string());
  EXPECT_EQ(SpecifierPath(*fInput->GetSpecifiers()->SpecifierAt(2)), folder);
  // The line itself, cut in its middle where it is too long for the pane.
  const Str255 shown = In<TStaticText>(panel, 'path')->GetText();
  EXPECT_EQ(shown.substr(0, 5), folder.substr(0, 5)) << shown;
  EXPECT_EQ(shown.substr(shown.size() - 9), "/plasmids") << shown;
}

TEST_F(SpecifierPane, SegmentsAreStoredAsTypedAndTheRangeMovesWithTheSelection) {
  TSequenceSpecifierView* panel = Panel({fPlain, fMinus});
  TSequenceSpecifier* plain = fInput->GetSpecifiers()->SpecifierAt(1);
  auto* segment = In<TDependentRadio>(panel, 'segm');
  auto* cluster = In<TCluster>(panel, 'clus');
  cluster->SelectById('segm', false);
  segment->AnnounceState(nullptr);
  // Switched to a segment: the segment the fields show (the whole sequence) is stored.
  EXPECT_FALSE(plain->IsWholeRange());
  EXPECT_EQ(plain->GetRangeEnd(), 10);
  TypePosition(panel, 'begn', 8);
  EXPECT_EQ(plain->GetRangeStart(), 7);
  // First position after the last of a linear sequence: stored as the fields show it, the row
  // says it does not fit, and a run refuses it with a message naming the sequence.
  TypePosition(panel, 'endn', 3);
  EXPECT_EQ(plain->GetRangeStart(), 7);
  EXPECT_EQ(plain->GetRangeEnd(), 3);
  EXPECT_EQ(panel->GetListView()->GetText(GridCell{1, 1}), "plain" + GetIndString(32205, 7));
  ClearLastAlert();
  EXPECT_FALSE(fInput->Validate());
  EXPECT_NE(GetLastAlert().text.find("plain"), std::string::npos) << GetLastAlert().text;
  EXPECT_NE(GetLastAlert().text.find("not circular"), std::string::npos) << GetLastAlert().text;
  // A segment of one position is stored.
  TypePosition(panel, 'endn', 8);
  EXPECT_FALSE(plain->IsWholeRange());
  EXPECT_EQ(plain->GetRangeStart(), 7);
  EXPECT_EQ(plain->GetRangeEnd(), 8);
  // Typed, then another row selected: the range typed is stored before the next one shows.
  TypePosition(panel, 'begn', 2);
  In<TSequencePositionText>(panel, 'begn')->SetValue(3, false);
  panel->SelectRow(2);
  EXPECT_EQ(plain->GetRangeStart(), 2);
  EXPECT_EQ(In<TSequencePositionText>(panel, 'begn')->GetValue(), -5);
}

TEST_F(SpecifierPane, ACircularSequenceStartsItsWholeRangeWhereTyped) {
  TSequenceSpecifierView* panel = Panel({fCircle});
  auto* start = In<TSequencePositionText>(panel, 'strt');
  EXPECT_TRUE(start->IsEnabled());
  EXPECT_EQ(In<TStaticText>(panel, 'styp')->GetText(), "Circular sequence");
  TypePosition(panel, 'strt', 11);
  TSequenceSpecifier* circle = fInput->GetSpecifiers()->SpecifierAt(1);
  EXPECT_TRUE(circle->IsWholeRange());
  EXPECT_EQ(circle->GetRangeStart(), 10);
  EXPECT_EQ(circle->GetRangeEnd(), 10);
  // A linear sequence's start field is dimmed.
  Panel({fPlain});
  EXPECT_FALSE(In<TSequencePositionText>(fInput->GetView(), 'strt')->IsEnabled());
  EXPECT_EQ(In<TStaticText>(fInput->GetView(), 'styp')->GetText(), "Linear sequence");
}

// From a position after the last on a circular sequence: the segment runs through the origin,
// and the row, the fields and the residues an analysis reads all agree.
TEST_F(SpecifierPane, ACircularSegmentFromAfterItsEndRunsThroughTheOrigin) {
  TSequenceSpecifierView* panel = Panel({fCircle});
  In<TCluster>(panel, 'clus')->SelectById('segm', false);
  In<TDependentRadio>(panel, 'segm')->AnnounceState(nullptr);
  TypePosition(panel, 'begn', 17);
  TypePosition(panel, 'endn', 3);
  TSequenceSpecifier* circle = fInput->GetSpecifiers()->SpecifierAt(1);
  EXPECT_FALSE(circle->IsWholeRange());
  EXPECT_EQ(circle->GetRangeStart(), 16);
  EXPECT_EQ(circle->GetRangeEnd(), 3);
  EXPECT_EQ(panel->GetListView()->GetText(GridCell{1, 1}), "circle  (17 : 3)");
  EXPECT_EQ(In<TSequencePositionText>(panel, 'begn')->GetValue(), 17);
  EXPECT_EQ(In<TSequencePositionText>(panel, 'endn')->GetValue(), 3);
  EXPECT_TRUE(fInput->Validate());
  // Positions 17..20, then 1..3.
  std::unique_ptr<TSequenceStream> stream = TSequenceStream::NewFromSpecifier(*circle);
  std::string read(size_t(stream->GetLength()), '\0');
  stream->Read(read.data(), stream->GetLength());
  EXPECT_EQ(read, "ACGT" "ACG");
  EXPECT_EQ(stream->GetWrapLength(), 3);
}

TEST_F(SpecifierPane, AddingThroughTheChooserRemovingAndRemovingAll) {
  TSequenceSpecifierView* panel = Panel({fPlain});
  // The user adds two folders in the sequence chooser and clicks Done: they join the end of the
  // list, each row naming its folder and the sequences found, and the last row is selected.
  TempDir place;
  for (const char* name : {"more", "other"}) fs::create_directory(place.Path() / name);
  bool seen = false;
  qttest::Later([&] {
    auto* dialog = dynamic_cast<TNavDialog*>(TDispatcher::Get()->GetFrontWindow());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    dialog->SetLocation(place.Path());
    for (const char* name : {"more", "other"}) {
      ASSERT_TRUE(dialog->SelectItemNamed(name));
      ClickView(dialog, 'addo');
    }
    ClickView(dialog, kNavActionID);
  });
  panel->AddSequences();
  qttest::Settle();
  EXPECT_TRUE(seen);
  EXPECT_TRUE(fAlerts.empty());
  ASSERT_EQ(fInput->GetSpecifiers()->GetCount(), 3);
  EXPECT_EQ(panel->GetListView()->GetSelectedRow(), 3);
  EXPECT_EQ(panel->GetListView()->GetText(GridCell{2, 1}), "more  (0 sequences)");
  EXPECT_EQ(panel->GetListView()->GetText(GridCell{3, 1}), "other  (0 sequences)");
  // Cancelling the chooser adds nothing.
  qttest::Later([&] {
    auto* dialog = dynamic_cast<TNavDialog*>(TDispatcher::Get()->GetFrontWindow());
    ASSERT_NE(dialog, nullptr);
    dialog->SetLocation(place.Path());
    ASSERT_TRUE(dialog->SelectItemNamed("more"));
    ClickView(dialog, 'addo');
    ClickView(dialog, kNavCancelID);
  });
  panel->AddSequences();
  qttest::Settle();
  EXPECT_EQ(fInput->GetSpecifiers()->GetCount(), 3);
  // Removing one of three selects the last row.
  panel->SelectRow(1);
  panel->RemoveSelected();
  EXPECT_EQ(fInput->GetSpecifiers()->GetCount(), 2);
  EXPECT_EQ(panel->GetListView()->GetSelectedRow(), 2);
  EXPECT_EQ(panel->GetRangePane()->GetSpecifier(), fInput->GetSpecifiers()->SpecifierAt(2));
  panel->RemoveAll();
  EXPECT_EQ(fInput->GetSpecifiers()->GetCount(), 0);
  EXPECT_EQ(panel->GetListView()->GetSelectedRow(), 0);
  EXPECT_EQ(panel->GetRangePane()->GetSpecifier(), nullptr);
  EXPECT_FALSE(In<TControl>(panel, 'clus')->IsEnabled());
}

// A sequence without residues is refused once, by name and reason: the panel says it in one
// alert, not in a second, vaguer one after it.
TEST_F(SpecifierPane, AnEmptySequenceIsReportedInOneAlertThatNamesIt) {
  TSequence* empty = Add(*fDocument, "no residues", "");
  fAlerts.clear();
  Panel({fPlain, empty});
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(fAlerts.front(), "The range chosen in no residues cannot be used: the sequence is empty.");
  fAlerts.clear();
  EXPECT_FALSE(fInput->CheckAllSpecifiers());
  EXPECT_EQ(fAlerts.size(), 1u);
}

// Each of the three position fields refuses 0 in a message that names it by the label beside it.
TEST_F(SpecifierPane, APositionOfZeroIsRefusedAndReplacedByOne) {
  const std::string rest =
      " takes a whole number other than 0. There is no position 0: positions run ..., -2, -1, 1, 2, and "
      "so on. 1 has been put in its place.";
  const struct Case {
    IDType field;
    IDType radio;  // the range radio that enables the field
    std::string message;
  } cases[] = {
      {'begn', 'segm', "\xD2" "From\xD3" + rest},
      {'endn', 'segm', "\xD2to\xD3" + rest},
      {'strt', 'whol', "\xD2starting at\xD3" + rest},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TSequenceSpecifierView* panel = Panel({fCircle});
    In<TCluster>(panel, 'clus')->SelectById(c.radio, false);
    In<TDependentRadio>(panel, c.radio)->AnnounceState(nullptr);
    auto* field = In<TSequencePositionText>(panel, c.field);
    ASSERT_TRUE(field->IsEnabled());
    field->SetText("0", false);
    EXPECT_EQ(field->Validate(), kPositionZeroError);
    fAlerts.clear();
    field->ReportValidationError(kPositionZeroError);
    EXPECT_EQ(field->GetText(), "1");
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts.front(), c.message);
  }

  TSequenceSpecifierView* panel = Panel({fPlain});
  In<TCluster>(panel, 'clus')->SelectById('segm', false);
  In<TDependentRadio>(panel, 'segm')->AnnounceState(nullptr);
  auto* first = In<TSequencePositionText>(panel, 'begn');
  first->SetText("-3", false);
  EXPECT_EQ(first->Validate(), 0);
  // A field its radio switched off takes no events and is valid whatever it holds.
  In<TCluster>(panel, 'clus')->SelectById('whol', false);
  In<TDependentRadio>(panel, 'whol')->AnnounceState(nullptr);
  In<TDependentRadio>(panel, 'segm')->AnnounceState(nullptr);
  first->SetText("0", false);
  EXPECT_FALSE(first->IsEnabled());
  EXPECT_EQ(first->Validate(), 0);
}

}  // namespace
