// The sequence document's residue-changing commands through its menu (Qt, headless):
// reverse-complement of whole sequences and of residue ranges in gapped sequences, undone by doing
// it again; unspecified and random residues appended or put in place of a range; removing gaps
// with their style runs kept; the confirmation option; the open views list and a closing view that
// stops hearing from an alignment run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "analysis/Analysis.h"
#include "app/DocumentKinds.h"
#include "app/InfoView.h"
#include "app/Quillon.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/SequenceInfo.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SidePanes.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/FormatManager.h"
#include "ui/FormatMenus.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/CorridorEditing.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"

using namespace quillon::test;

namespace {

class Manipulation : public SequenceWindowTest {
 protected:
  void TearDown() override {
    SetAlertPresenter({});
    SetConfirmSequenceChanges(false);
    SequenceWindowTest::TearDown();
  }
  // Sequences named a, b, c... with the residues.
  TSequenceDocument* Document(const std::vector<std::string>& residues, const std::string& title = "Manip") {
    std::vector<std::pair<std::string, std::string>> sequences;
    char name = 'a';
    for (const std::string& r : residues) sequences.emplace_back(std::string(1, name++), r);
    return NewDNAWindow(title, sequences);
  }
  static TSequenceDocumentView* Editor(TSequenceDocument* document) { return EditorIn(document); }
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

// Residues inserted into two sequences that the disk refuses part-way go into neither: the
// command is taken back whole (the first sequence's insertion too), the document does not count
// as changed, and the alert says that the change was not made.
TEST_F(Manipulation, InsertedResiduesTheDiskRefusesGoIntoNoSequence) {
  const std::string a(300'000, 'A'), b(200'000, 'c');
  auto insert = [&](TSequenceDocument* document) {
    Editor(document)->SelectAllSequences(false);
    AnswerCount(30'000);
    Menu(kUnknownResiduesCommand);
  };
  // The first command after an earlier one may write what that one left (a clipboard it claimed):
  // the edit's own writes are those of the second of two counted inserts.
  int64_t writes = 0;
  for (const char* name : {"Counted first", "Counted"}) {
    TSequenceDocument* document = Document({a, b}, name);
    quillon::test::CountingWrites counting;
    insert(document);
    writes = counting.Count();
    ASSERT_TRUE(SameBytes(Residues(document, 1), a + std::string(30'000, 'n')));
    ASSERT_TRUE(SameBytes(Residues(document, 2), b + std::string(30'000, 'n')));
  }
  ASSERT_GT(writes, 2);
  std::string alert;
  SetAlertPresenter([&](const AlertContent& content) {
    alert = content.message;
    return int16_t(1);
  });
  for (int64_t n = 1; n <= writes; n += std::max<int64_t>(1, writes / 6)) {
    TSequenceDocument* document = Document({a, b}, "Refused " + std::to_string(n));
    const int32_t changes = document->GetChangeCount();
    alert.clear();
    {
      quillon::test::FailingWrites full(n);
      insert(document);
    }
    EXPECT_TRUE(SameBytes(Residues(document, 1), a)) << n;
    EXPECT_TRUE(SameBytes(Residues(document, 2), b)) << n;
    EXPECT_EQ(document->GetChangeCount(), changes) << n;
    EXPECT_NE(alert.find("The change could not be made"), std::string::npos) << alert;
    EXPECT_NE(alert.find("The disk is full"), std::string::npos) << alert;
  }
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

  // A run of the alignment the document started hears about its view; once the document closes,
  // the view no longer hears from it and has left the list. A close while an event is handled
  // leaves the window (and the view) until the event is done; one outside takes them at once.
  for (const bool whileDispatching : {true, false}) {
    SCOPED_TRACE(whileDispatching ? "while an event is handled" : "outside an event");
    TSequenceDocument* document = whileDispatching ? second : first;
    TSequenceDocumentView* view = Editor(document);
    std::unique_ptr<TAnalysis> run(new TAnalysis());  // a run as it is read back
    TAnalysis* raw = run.get();
    view->GetAlignmentInfo()->SetAlignmentRun(std::move(run));
    ASSERT_EQ(view->GetAlignmentInfo()->GetAlignmentRun(), raw);
    raw->AddDependent(view);
    // The run outlives the document here, as a run still going would.
    std::unique_ptr<TAnalysis> kept(new TAnalysis());
    kept->AddDependent(view);
    auto closed = [&] {
      EXPECT_FALSE(kept->HasDependent(view));
      EXPECT_EQ(std::count(OpenSequenceDocumentViews().begin(), OpenSequenceDocumentViews().end(), view), 0);
    };
    if (whileDispatching) {
      TDispatcher::Get()->RunGuarded([&] {
        document->Close(true);
        closed();
      });
    } else {
      document->Close(true);
      closed();
    }
    qttest::Settle();
  }
}


// An alignment run tells the view of its results (1101), progress (1103), failure (1104) and end
// (1105): the real sequences stay locked in between and the name header shows how far it is.
TEST_F(Manipulation, AnAlignmentRunLocksTheRealSequencesAndShowsItsProgress) {
  TSequenceDocument* document = Document({"ACGU", "AC-G"}, "Aligned");
  TSequenceDocumentView* view = Editor(document);
  view->ToggleConsensusRow();
  TSequenceTree& tree = document->GetTree();
  auto* rna = RequireCast<TNucleotideSequence>(tree.SequenceAt(2));
  auto lockedRows = [&] {
    std::string locked;
    for (int32_t i = 1; i <= tree.GetCount(); ++i) locked += (tree.Flags(i) & kTreeLocked) != 0 ? 'L' : '-';
    return locked;
  };
  auto title = [&] {
    std::string t;
    view->GetNameHeader()->GetHeaderTitle(t);
    return t;
  };
  ASSERT_NE(view->GetNameHeader(), nullptr);
  ASSERT_EQ(tree.GetCount(), 3);  // the consensus row first, then the two sequences
  ASSERT_NE(tree.Flags(1) & kTreeComputed, 0);

  // A run that no results view owns (one writing into a new document): the settings take it,
  // stored with them, and free it with the document.
  TAnalysis& run = *new TAnalysis();
  run.AddDependent(view);
  run.ReportProgress(12, false);
  run.SetState(kRunRunning);
  run.Changed(kResultsPosted, &run);
  ASSERT_EQ(view->GetAlignmentInfo()->GetAlignmentRun(), &run);
  EXPECT_EQ(lockedRows(), "-LL");
  EXPECT_EQ(title(), "Aligning... 12");
  run.ReportProgress(0, false);
  run.Changed(kRunProgress, &run);
  EXPECT_EQ(title(), "Aligning... 12");  // no progress yet: the title stays
  run.ReportProgress(47, false);
  run.Changed(kRunProgress, &run);
  EXPECT_EQ(title(), "Aligning... 47");

  // A failure notice of a run that has not failed changes nothing; a failed run unlocks.
  run.Changed(kRunFailedChange, &run);
  EXPECT_EQ(lockedRows(), "-LL");
  run.SetState(kRunFailed);
  run.Changed(kRunFailedChange, &run);
  EXPECT_EQ(lockedRows(), "---");
  EXPECT_EQ(title(), "");

  // The end of a run: the RNA sequence, written back in DNA letters, takes the U again.
  run.SetState(kRunRunning);
  run.Changed(kResultsPosted, &run);
  EXPECT_EQ(lockedRows(), "-LL");
  rna->SetNucleicTypeField(kNucleicRNA);
  ASSERT_TRUE(rna->IsRNA());
  ASSERT_EQ(ResiduesOf(*rna), "ACGU");
  uint8_t* residues = rna->LockResidues(0, 4, 0);
  residues[3] = 'T';
  rna->UnlockResidues();
  ASSERT_EQ(ResiduesOf(*rna), "ACGT");
  run.SetState(kRunFinished);
  run.Changed(kRunEnded, &run);
  EXPECT_EQ(ResiduesOf(*rna), "ACGU");
  EXPECT_EQ(lockedRows(), "---");
  EXPECT_EQ(title(), "");

  // A later run takes the place of the kept one (freed); disposed of by whoever started it while
  // it goes, it is forgotten by the settings, not freed twice, and the rows are free again.
  auto* later = new TAnalysis();
  later->AddDependent(view);
  later->SetState(kRunRunning);
  later->Changed(kResultsPosted, later);
  ASSERT_EQ(view->GetAlignmentInfo()->GetAlignmentRun(), later);
  EXPECT_EQ(lockedRows(), "-LL");
  TAnalysis::Dispose(later);
  EXPECT_EQ(view->GetAlignmentInfo()->GetAlignmentRun(), nullptr);
  EXPECT_EQ(lockedRows(), "---");
}

// A multiple alignment that fails closes the new untitled document made for its rows when none
// came into it (nothing of the user's is in it); a document whose own rows were being aligned
// stays open.
TEST_F(Manipulation, AFailedAlignmentClosesOnlyTheEmptyNewDocumentMadeForItsRows) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> sequences;
    bool closed;
  };
  const Case cases[] = {
      {"new document for the rows", {}, true},
      {"aligned in place", {{"a", "ACGTACGT"}, {"b", "ACG-ACGT"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSequenceDocument* document = NewDNAWindow(c.name, c.sequences);
    TSequenceDocumentView* view = EditorIn(document);
    auto isOpen = [&] {
      const std::vector<TDocument*>& open = fApp->GetDocuments();
      return std::find(open.begin(), open.end(), document) != open.end();
    };
    // The document keeps the run, as one made for a run's rows does.
    auto* run = new TAnalysis();
    run->AddDependent(view);
    run->SetState(kRunRunning);
    run->Changed(kResultsPosted, run);
    ASSERT_EQ(view->GetAlignmentInfo()->GetAlignmentRun(), run);
    // The run fails; the program tells the document so while it handles its events.
    run->SetState(kRunFailed);
    TDispatcher::Get()->RunGuarded([&] { run->Changed(kRunFailedChange, run); });
    qttest::Settle();
    EXPECT_EQ(isOpen(), !c.closed);
  }
}

// The Info window of a selected sequence tells the editor of the edits it applies, and the
// editor redraws that sequence's rows only.
TEST_F(Manipulation, EditsAppliedInAnInfoWindowRedrawTheirSequence) {
  TSequenceDocument* document = Document({"ACGT", "GGCC"}, "Infos");
  TSequenceDocumentView* view = Editor(document);
  view->DeselectAll(false);
  view->SetSequenceSelected(2, true, false);
  Menu(11001);
  TSequence* second = document->GetTree().SequenceAt(2);
  ASSERT_TRUE(second->GetInfo()->IsInfoWindowOpen());
  EXPECT_FALSE(document->GetTree().SequenceAt(1)->GetInfo()->IsInfoWindowOpen());
  TInfoView* info = second->GetInfo()->GetInfoView();
  ASSERT_TRUE(info->HasDependent(view));
  TWindow* window = document->GetMainWindow();
  window->UpdateNow();
  ASSERT_FALSE(window->NeedsUpdate());
  RequireCast<TEditText>(info->GetWindow()->FindSubView('name'))->SetText("renamed", false);
  bool sizes = false;
  ASSERT_TRUE(info->ApplyEdits(sizes));
  info->AfterEdit(sizes);
  EXPECT_EQ(second->GetName(), "renamed");
  ASSERT_TRUE(window->NeedsUpdate());
  // The name column's row of the second sequence is to be redrawn, the first one's not.
  TSequenceCorridorView* names = view->GetNamePane();
  auto inWindow = [&](int32_t row) {
    const VRect r = names->GetGeometry().RowRect(1, row);
    VPoint topLeft{r.top + 1, r.left + 1}, bottomRight{r.bottom - 1, r.right - 1};
    names->LocalToWindow(topLeft);
    names->LocalToWindow(bottomRight);
    return Rect32{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
  };
  EXPECT_TRUE(window->GetInvalidRegion().Intersects(inWindow(2)));
  EXPECT_FALSE(window->GetInvalidRegion().Intersects(inWindow(1)));
  second->GetInfo()->CloseInfoWindow();
}


// The Format menus reach the residues: a style goes to the selected sequences whole, or to the
// residues of a column range only; the size goes to the residue format; undo puts each back.
TEST_F(Manipulation, FormatMenusStyleTheSelectedResiduesAndUndoPutsThemBack) {
  MakeFormatMenus();
  struct Menus {
    ~Menus() { DeleteFormatMenus(); }
  } menus;
  TSequenceDocument* document = Document({"ACGTACGT", "GGCCGGCC", "TTTT"}, "Styled");
  TSequenceDocumentView* view = Editor(document);
  TSequenceTree& tree = document->GetTree();
  // The faces of a sequence's residues, one letter each: b bold, i italic, - plain.
  auto faces = [&](int32_t index) {
    const TSequence& s = *tree.SequenceAt(index);
    std::string out;
    for (int32_t r = 0; r < s.GetLength(0); ++r) {
      int32_t face = s.GetDefaultStyle().face;
      const SequenceStyleRuns& runs = s.GetStyleRuns();
      for (size_t k = 0; k < runs.runs.size(); ++k)
        if (runs.runs[k].start <= r) face = runs.styles[size_t(runs.runs[k].styleIndex)].face;
      out += (face & 1) != 0 ? ((face & 2) != 0 ? 'B' : 'b') : (face & 2) != 0 ? 'i' : '-';
    }
    return out;
  };
  view->DeselectAll(false);
  view->SetSequenceSelected(2, true, false);
  fApp->SetUpMenus();
  Menu(cFirstStyleBit);  // bold
  EXPECT_EQ(faces(1), "--------");
  EXPECT_EQ(faces(2), "bbbbbbbb");
  EXPECT_EQ(faces(3), "----");
  EXPECT_GT(document->GetChangeCount(), 0);
  fApp->UndoLastCommand();
  EXPECT_EQ(faces(2), "--------");
  fApp->RedoLastCommand();
  EXPECT_EQ(faces(2), "bbbbbbbb");

  // Columns 2 to 6 of every sequence (the third one ends at 4): italic there only.
  view->DeselectAll(false);
  view->GetResiduePane()->SetColumnSelection(ResidueSpan{2, 6}, false);
  fApp->SetUpMenus();
  Menu(cFirstStyleBit + 1);  // italic
  EXPECT_EQ(faces(1), "--iiii--");
  EXPECT_EQ(faces(2), "bbBBBBbb");
  EXPECT_EQ(faces(3), "--ii");
  fApp->UndoLastCommand();
  EXPECT_EQ(faces(1), "--------");
  EXPECT_EQ(faces(2), "bbbbbbbb");
  EXPECT_EQ(faces(3), "----");

  // A block over the first two sequences, residues 1 to 3: underlined there, also after undo and redo.
  view->GetResiduePane()->SetColumnSelection(ResidueSpan{}, false);
  view->GetResiduePane()->SetBlockSelection(BlockSelection{2, 1, 3, 1}, false);  // dragged up and left
  fApp->SetUpMenus();
  Menu(cFirstStyleBit + 2);  // underline
  auto underlined = [&](int32_t index) {
    const TSequence& seq = *tree.SequenceAt(index);
    std::string out;
    for (int32_t r = 0; r < seq.GetLength(0); ++r) {
      int32_t face = seq.GetDefaultStyle().face;
      for (const auto& run : seq.GetStyleRuns().runs)
        if (run.start <= r) face = seq.GetStyleRuns().styles[size_t(run.styleIndex)].face;
      out += (face & 4) != 0 ? 'u' : '-';
    }
    return out;
  };
  EXPECT_EQ(underlined(1), "-uu-----");
  EXPECT_EQ(underlined(2), "-uu-----");
  EXPECT_EQ(underlined(3), "----");
  // Another selection meanwhile: undo and redo still reach the block's residues, and only them.
  view->SetSequenceSelected(3, true, false);
  fApp->UndoLastCommand();
  EXPECT_EQ(underlined(1), "--------");
  EXPECT_EQ(underlined(2), "--------");
  view->SetSequenceSelected(3, true, false);
  fApp->RedoLastCommand();
  EXPECT_EQ(underlined(1), "-uu-----");
  EXPECT_EQ(underlined(2), "-uu-----");
  EXPECT_EQ(underlined(3), "----");
  fApp->UndoLastCommand();
  view->GetResiduePane()->SetBlockSelection(BlockSelection{}, false);

  // The size is the residue format's: the cells grow, and undo gives the old size back.
  const int16_t size = view->GetFormat()->size;
  const int16_t wider = 18;
  ASSERT_NE(size, wider);
  Menu(CommandNumber(cSizeMenu + wider));
  EXPECT_EQ(view->GetFormat()->size, wider);
  fApp->UndoLastCommand();
  EXPECT_EQ(view->GetFormat()->size, size);

  // With Confirm Changes on, a new size is taken only when the question is answered with OK.
  SetConfirmSequenceChanges(true);
  int16_t answer = 2;
  std::string asked;
  SetAlertPresenter([&](const AlertContent& alert) {
    asked = alert.message;
    return answer;
  });
  fApp->SetUpMenus();
  Menu(CommandNumber(cSizeMenu + wider));
  EXPECT_EQ(asked, GetIndString(11011, 2));
  EXPECT_EQ(view->GetFormat()->size, size);
  answer = 1;
  Menu(CommandNumber(cSizeMenu + wider));
  EXPECT_EQ(view->GetFormat()->size, wider);
}

}  // namespace
