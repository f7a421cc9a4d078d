// The sequence document's residue-changing commands through its menu (Qt, headless):
// reverse-complement of whole sequences and of residue ranges in gapped sequences, undone by doing
// it again; unspecified and random residues appended or put in place of a range; removing gaps
// with their style runs kept; the confirmation option; the open views list and a closing view that
// stops hearing from an alignment run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "analysis/Analysis.h"
#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"

using namespace quillon::test;

namespace {

class Manipulation : public SequenceWindowTest {
 protected:
  void TearDown() override {
    SetAlertPresenter({});
    SetConfirmSequenceChanges(false);
    SequenceWindowTest::TearDown();
  }
  TSequenceDocument* Document(const std::vector<std::string>& residues, const std::string& title = "Manip") {
    auto* document = RequireCast<TSequenceDocument>(fApp->NewDocumentWithTitle(kNewDNACommand, title));
    char name = 'a';
    for (const std::string& r : residues) AddSequence(*document, std::string(1, name++), r);
    Editor(document)->RelayoutPanes();
    document->GetMainWindow()->Select();
    qttest::Settle();
    return document;
  }
  static TSequenceDocumentView* Editor(TSequenceDocument* document) {
    return RequireCast<TSequenceDocumentView>(document->GetMainWindow()->FindSubView(kEditorViewID));
  }
  void Menu(CommandNumber command) {
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }
  static std::string Residues(TSequenceDocument* document, int32_t index) {
    return ResiduesOf(*document->GetTree().SequenceAt(index));
  }
  // Answers the count dialog (and any other modal dialog) with the number.
  void AnswerCount(int32_t count) {
    qttest::Later([count] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      ASSERT_NE(dialog, nullptr);
      ASSERT_NE(dialog->FindSubView('bmun'), nullptr) << "no count dialog";
      RequireCast<TNumberText>(dialog->FindSubView('bmun'))->SetValue(count, false);
      ClickView(dialog, 'ok  ');
    });
  }
};

TEST_F(Manipulation, ReverseComplementingWholeSequencesTwiceGivesThemBack) {
  TSequenceDocument* document = Document({"AACGTTTg-c", "GGGA"});
  Editor(document)->SelectAllSequences(false);
  TSequence* first = document->GetTree().SequenceAt(1);
  ASSERT_TRUE(first->GetDirection());
  Menu(kReverseComplementCommand);
  EXPECT_EQ(Residues(document, 1), "g-cAAACGTT");
  EXPECT_EQ(Residues(document, 2), "TCCC");
  EXPECT_FALSE(first->GetDirection());
  fApp->UndoLastCommand();
  EXPECT_EQ(Residues(document, 1), "AACGTTTg-c");
  EXPECT_EQ(Residues(document, 2), "GGGA");
  EXPECT_TRUE(first->GetDirection());
  fApp->RedoLastCommand();
  EXPECT_EQ(Residues(document, 1), "g-cAAACGTT");
}

TEST_F(Manipulation, ReverseComplementOfColumnsTurnsTheResiduesTheyHoldInAGappedSequence) {
  // Columns 4 to 8 hold GTTA: after the two gaps, residues 2 to 6 when gaps are not counted.
  TSequenceDocument* document = Document({"AC--GTTAC"});
  Editor(document)->GetResiduePane()->SetColumnSelection(ResidueSpan{4, 8}, false);
  Menu(kReverseComplementCommand);
  EXPECT_EQ(Residues(document, 1), "AC--TAACC");
  EXPECT_TRUE(document->GetTree().SequenceAt(1)->GetDirection());  // a range leaves the strand alone
  fApp->UndoLastCommand();
  EXPECT_EQ(Residues(document, 1), "AC--GTTAC");
}

TEST_F(Manipulation, InsertedResiduesGoAtTheEndOrInPlaceOfTheColumns) {
  TSequenceDocument* document = Document({"ACGT--", "TT"});
  Editor(document)->SelectAllSequences(false);
  AnswerCount(3);
  Menu(kUnknownResiduesCommand);
  // After the trailing gaps: the end of the stored residues, not the count without gaps.
  EXPECT_EQ(Residues(document, 1), "ACGT--nnn");
  EXPECT_EQ(Residues(document, 2), "TTnnn");

  TSequenceDocument* columns = Document({"AC--GTTAC"}, "Columns");
  Editor(columns)->GetResiduePane()->SetColumnSelection(ResidueSpan{4, 6}, false);
  AnswerCount(5);
  Menu(kRandomResiduesCommand);
  const std::string r = Residues(columns, 1);
  ASSERT_EQ(r.size(), 12u);
  EXPECT_EQ(r.substr(0, 4), "AC--");
  EXPECT_EQ(r.substr(9), "TAC");
  EXPECT_EQ(r.substr(4, 5).find_first_not_of("ACGT"), std::string::npos);
}

TEST_F(Manipulation, NothingMarkedChangesNothing) {
  TSequenceDocument* document = Document({"ACGT"});
  Editor(document)->DeselectAll(false);
  fApp->SetUpMenus();
  EXPECT_FALSE(IsEnabled(kReverseComplementCommand));
  TSequenceManipulateCommand command(Editor(document));
  EXPECT_FALSE(command.HasReferences());
  command.DoPerform();
  EXPECT_EQ(Residues(document, 1), "ACGT");
}

TEST_F(Manipulation, RemovingGapsKeepsEachResiduesStyle) {
  TSequenceDocument* document = Document({"A-CG--T", "G-G"});
  TSequence* s = document->GetTree().SequenceAt(1);
  s->SetStoredSelection(2, 4);  // C and G bold
  s->ApplySelectionFormat(true, 1, 1, false, RGBColor{});
  s->SetStoredSelection(0, 0);
  Editor(document)->SetSequenceSelected(1, true, false);
  Menu(7503);
  EXPECT_EQ(Residues(document, 1), "ACGT");
  EXPECT_EQ(Residues(document, 2), "G-G");
  int32_t boldStart = -1, boldEnd = -1;
  const SequenceStyleRuns& runs = s->GetStyleRuns();
  for (size_t i = 0; i < runs.runs.size(); ++i)
    if ((runs.styles[size_t(runs.runs[i].styleIndex)].face & 1) != 0) {
      boldStart = runs.runs[i].start;
      boldEnd = i + 1 < runs.runs.size() ? runs.runs[i + 1].start : runs.length;
    }
  EXPECT_EQ(boldStart, 1);
  EXPECT_EQ(boldEnd, 3);
}

TEST_F(Manipulation, WithConfirmationOnAnUnconfirmedCommandChangesNothing) {
  TSequenceDocument* document = Document({"AACG"});
  Editor(document)->SelectAllSequences(false);
  int asked = 0;
  SetAlertPresenter([&](const AlertContent&) {
    ++asked;
    return int16_t(1);
  });
  Menu(11011);  // Yes: confirm from now on
  EXPECT_TRUE(ConfirmSequenceChanges());
  SetAlertPresenter([&](const AlertContent&) {
    ++asked;
    return int16_t(2);
  });
  Menu(kReverseComplementCommand);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(Residues(document, 1), "AACG");
  Menu(11011);  // any answer but Yes turns it off
  EXPECT_FALSE(ConfirmSequenceChanges());
}

TEST_F(Manipulation, TheFrontViewLeadsTheOpenViewsAndAClosedViewLeavesTheAlignmentRun) {
  TSequenceDocument* first = Document({"ACGT"}, "First");
  TSequenceDocument* second = Document({"ACGT"}, "Second");
  ASSERT_FALSE(OpenSequenceDocumentViews().empty());
  EXPECT_EQ(OpenSequenceDocumentViews().front(), Editor(second));
  first->GetMainWindow()->Select();
  qttest::Settle();
  EXPECT_EQ(OpenSequenceDocumentViews().front(), Editor(first));

  // A run of the alignment the document started hears about its view.
  TSequenceDocumentView* view = Editor(second);
  std::unique_ptr<TAnalysis> run(new TAnalysis());  // a run as it is read back
  TAnalysis* raw = run.get();
  view->GetAlignmentInfo()->SetAlignmentRun(std::move(run));
  ASSERT_EQ(view->GetAlignmentInfo()->GetAlignmentRun(), raw);
  raw->AddDependent(view);
  second->Close(true);
  // The window goes later; the view no longer hears from the run and has left the list.
  EXPECT_FALSE(raw->HasDependent(view));
  EXPECT_EQ(std::count(OpenSequenceDocumentViews().begin(), OpenSequenceDocumentViews().end(), view), 0);
  qttest::Settle();
}

}  // namespace
