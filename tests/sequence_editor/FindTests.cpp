// Find in sequence: the pattern's matchers over residue buffers (a table of cases), the checks
// that refuse a pattern, and the searcher on a document's window stepping through the hits and
// selecting each in the text-mode pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "notebook/ProseEngine.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/SequenceSearch.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/TestClock.h"

using namespace quillon::test;

namespace {

class FindPatterns : public SequenceDocumentTest {};

// Where the pattern is first found in the residues (-1 when it is not).
int32_t FirstHit(SequenceSearchPattern pattern, const std::string& residues) {
  pattern.Prepare();
  int32_t position = -1;
  const int16_t result =
      pattern.Search(reinterpret_cast<const uint8_t*>(residues.data()), int32_t(residues.size()), position);
  return result == 0 ? position : -1;
}

SequenceSearchPattern Pattern(const std::string& text, SearchMode mode, int16_t budget = 0, int32_t kind = 1) {
  SequenceSearchPattern p;
  p.pattern = text;
  p.mode = mode;
  p.budget = budget;
  p.kind = kind;
  return p;
}

TEST_F(FindPatterns, MatchTheResiduesTheirModeAllows) {
  struct Case {
    const char* pattern;
    SearchMode mode;
    int16_t budget;
    const char* residues;
    int32_t hit;
  };
  const SearchMode exact = SearchMode::kExact;
  const SearchMode ambiguity = SearchMode::kAmbiguity;
  for (const Case& c : {
           // A lower-case letter may differ while the budget lasts; an upper-case one may not.
           Case{"ACgT", exact, 1, "GGACGTGG", 2},
           Case{"ACgT", exact, 1, "GGACATGG", 2},
           Case{"ACgT", exact, 1, "GGCCGTGG", -1},
           Case{"ACgT", exact, 0, "GGACATGG", -1},
           Case{"acgt", exact, 0, "TTACGT", 2},
           // IUPAC codes stand for their bases.
           Case{"RCN", ambiguity, 0, "TTACT", 2},
           Case{"RCN", ambiguity, 0, "TTGCG", 2},
           Case{"RCN", ambiguity, 0, "TTTCG", -1},
           Case{"rCN", ambiguity, 1, "TTTCG", 2},
           // U in the pattern finds T unless they are told apart.
           Case{"AUG", ambiguity, 0, "CCATGCC", 2},
           Case{"AUG", exact, 0, "CCATGCC", 2},
       }) {
    SCOPED_TRACE(std::string(c.pattern) + " in " + c.residues);
    EXPECT_EQ(FirstHit(Pattern(c.pattern, c.mode, c.budget), c.residues), c.hit);
  }
}

TEST_F(FindPatterns, BothStrandsFindTheReverseComplementAtTheSamePosition) {
  SequenceSearchPattern p = Pattern("AACG", SearchMode::kAmbiguity);
  EXPECT_EQ(FirstHit(p, "TTCGTTAACG"), 6);
  p.bothStrands = true;  // CGTT is the reverse complement of AACG
  EXPECT_EQ(FirstHit(p, "TTCGTTAACG"), 2);
  p.mode = SearchMode::kExact;
  EXPECT_EQ(FirstHit(p, "TTCGTTAACG"), 2);
  // Peptides have no strands.
  SequenceSearchPattern peptide = Pattern("MKV", SearchMode::kExact, 0, 2);
  peptide.bothStrands = true;
  EXPECT_EQ(FirstHit(peptide, "AAVKMAAMKV"), 7);
}

TEST_F(FindPatterns, BackwardsFindsTheLastHit) {
  SequenceSearchPattern p = Pattern("AC", SearchMode::kExact);
  p.backward = true;
  EXPECT_EQ(FirstHit(p, "ACGTACGT"), 4);
}

TEST_F(FindPatterns, TheNextAmbiguousResidueIsOneResidueWhateverThePatternFieldHolds) {
  // The pattern field is disabled in this mode: what it still holds does not matter.
  SequenceSearchPattern p = Pattern("ACGTACGTACGT", SearchMode::kAmbiguousResidue);
  EXPECT_EQ(p.MinimumLength(), 1);
  EXPECT_EQ(FirstHit(p, "ACRT"), 2);
  EXPECT_EQ(FirstHit(p, "N"), 0);
  EXPECT_EQ(FirstHit(p, "ACGT"), -1);
  SequenceSearchPattern peptide = Pattern("", SearchMode::kAmbiguousResidue, 0, 2);
  EXPECT_EQ(FirstHit(peptide, "MKXV"), 2);
}

TEST_F(FindPatterns, ATextShorterThanThePatternIsNotSearched) {
  SequenceSearchPattern p = Pattern("ACGT", SearchMode::kExact);
  p.Prepare();
  int32_t position = 0;
  EXPECT_EQ(p.Search(reinterpret_cast<const uint8_t*>("ACG"), 3, position), 2);
  EXPECT_EQ(p.Search(reinterpret_cast<const uint8_t*>(""), 0, position), 2);
}

// ---- the searcher on a window ----

class Find : public SequenceWindowTest {
 protected:
  // The searcher the program makes with its services, made here before any window opens.
  void SetUp() override {
    SequenceWindowTest::SetUp();
    fSearcher = std::make_unique<TSequenceSearcher>();
  }
  void TearDown() override {
    SequenceWindowTest::TearDown();
    fSearcher.reset();
  }
  std::unique_ptr<TSequenceSearcher> fSearcher;
  void OpenDocument(const std::vector<std::pair<std::string, std::string>>& sequences) {
    fDocument = NewDNAWindow("Search", sequences);
    fDocument->GetMainWindow()->Select();
    qttest::Settle();
    ASSERT_EQ(Searcher().GetTarget(), EditorIn(fDocument));
  }
  TSequenceSearcher& Searcher() { return *GetSequenceSearcher(); }
  SavedTextSelection Selection() {
    SavedTextSelection s;
    EditorIn(fDocument)->SaveTextSelection(s);
    return s;
  }
  void Set(const std::string& pattern, SearchMode mode, uint16_t scope, int16_t budget = 0) {
    SequenceSearchPattern& p = Searcher().GetPattern();
    p.pattern = pattern;
    p.mode = mode;
    p.scope = scope;
    p.budget = budget;
    p.wrap = false;
    p.backward = false;
  }
  TSequenceDocument* fDocument = nullptr;
};

TEST_F(Find, OverlappingHitsAreFoundOneAfterTheOther) {
  OpenDocument({{"first", "GGAAAAGG"}, {"second", "CCAAAC"}});
  Set("AAA", SearchMode::kExact, kSearchAllSequences);
  struct Hit {
    int32_t index, start;
  };
  for (const Hit& h : {Hit{1, 2}, Hit{1, 3}, Hit{2, 2}}) {
    ASSERT_TRUE(Searcher().FindNext());
    const SavedTextSelection s = Selection();
    EXPECT_EQ(s.treeIndex, h.index);
    EXPECT_EQ(s.start, h.start);
    EXPECT_EQ(s.end, h.start + 3);
  }
  // Nothing after the last one without wrap: the alert says so, the selection stays.
  ClearLastAlert();
  EXPECT_FALSE(Searcher().FindNext());
  EXPECT_EQ(GetLastAlert().text, "\xD2" "AAA\xD3 was not found in \xD2Search\xD3 after the selection. Check Wrap around "
                                 "to search the rest too.");
  EXPECT_EQ(Selection().treeIndex, 2);
  // With wrap it starts again from the first.
  Searcher().GetPattern().wrap = true;
  ASSERT_TRUE(Searcher().FindNext());
  EXPECT_EQ(Selection().treeIndex, 1);
  EXPECT_EQ(Selection().start, 2);
}

// pBR322's only EcoRI site runs through its origin (GAA at its end, TTC at its start), as here.
TEST_F(Find, AMatchThroughTheOriginOfACircularSequenceIsSelectedInItsTwoPieces) {
  const std::string plasmid = "TTCTCATGAGAATTCGGCCGAA";  // one site inside, one through the origin
  const int32_t length = int32_t(plasmid.size());
  OpenDocument({{"pBR", plasmid}});
  auto* dna = dynamic_cast<TNucleotideSequence*>(fDocument->GetTree().SequenceAt(1));
  dna->SetCircular(true);
  Set("GAATTC", SearchMode::kAmbiguity, kSearchAllSequences);
  Searcher().GetPattern().wrap = true;
  struct Hit {
    int32_t start, end;
  };
  // Forwards: the one inside, then the one through the origin (its end before its start), then
  // round again.
  for (const Hit& h : {Hit{9, 15}, Hit{length - 3, 3}, Hit{9, 15}}) {
    ASSERT_TRUE(Searcher().FindNext()) << h.start;
    EXPECT_EQ(Selection().start, h.start);
    EXPECT_EQ(Selection().end, h.end);
  }
  // Backwards from there: the one through the origin first.
  Searcher().GetPattern().backward = true;
  ASSERT_TRUE(Searcher().FindNext());
  EXPECT_EQ(Selection().start, length - 3);
  // Selected in its two pieces, it is copied as the site reads.
  TSequenceProseView* pane = EditorIn(fDocument)->GetTextPane();
  int32_t start = 0, end = 0;
  ASSERT_TRUE(pane->GetSelectionThroughOrigin(start, end));
  std::vector<std::pair<int32_t, int32_t>> ranges = GetProseSelectionRanges(pane->GetDoc());
  std::sort(ranges.begin(), ranges.end());
  EXPECT_EQ(ranges, (std::vector<std::pair<int32_t, int32_t>>{{0, 3}, {length - 3, length}}));
  ASSERT_TRUE(pane->HandleMenuCommand(104));
  qttest::Settle();
  auto* clip = dynamic_cast<TSequenceClipView*>(GetClipboardView());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(ResiduesOf(*clip->GetTree()->SequenceAt(1)), "GAATTC");
  // Not changed as one piece: typing and cutting are refused and say why.
  for (CommandNumber command : {CommandNumber(103), CommandNumber(106)}) {
    ClearLastAlert();
    EXPECT_TRUE(pane->HandleMenuCommand(command));
    qttest::Settle();
    EXPECT_EQ(GetLastAlert().text, GetIndString(11007, 69));
  }
  ClearLastAlert();
  qttest::Type(fDocument->GetMainWindow(), "A");
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().text, GetIndString(11007, 69));
  // Use Selection for Find takes it as one piece too.
  Searcher().GetPattern().pattern.clear();
  Searcher().FindSelection();
  EXPECT_EQ(Searcher().GetPattern().pattern, "GAATTC");
  EditorIn(fDocument)->SetTextEditSequence(0, false);
  EXPECT_EQ(ResiduesOf(*dna), plasmid);
  // A linear sequence has no site through its origin.
  dna->SetCircular(false);
  Searcher().GetPattern().backward = false;
  EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{1, 10, 10}, false);
  ASSERT_TRUE(Searcher().FindNext());
  EXPECT_EQ(Selection().start, 9);
  ClearLastAlert();
  Searcher().GetPattern().wrap = false;
  EXPECT_FALSE(Searcher().FindNext());
  EXPECT_NE(GetLastAlert().text.find("was not found"), std::string::npos);
}

// With wrap around, a match that is the only one is selected again when Find is chosen again, as a
// text editor does; no alert says that it was not found. pBR322's only EcoRI site runs through
// its origin; a linear sequence has its site inside.
TEST_F(Find, WithWrapAroundTheOnlyMatchIsSelectedAgain) {
  struct Case {
    const char* what;
    std::string residues;
    bool circular;
    int32_t start, end;
  };
  for (const Case& c : {Case{"inside", "TTCTCATGAGAATTCGGCCGA", false, 9, 15},
                        Case{"through the origin", "TTCTCATGAGCGGCCGAA", true, 15, 3}}) {
    for (const bool backward : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (backward ? ", backwards" : ", forwards"));
      OpenDocument({{"pBR", c.residues}});
      dynamic_cast<TNucleotideSequence*>(fDocument->GetTree().SequenceAt(1))->SetCircular(c.circular);
      Set("GAATTC", SearchMode::kAmbiguity, kSearchAllSequences);
      Searcher().GetPattern().wrap = true;
      Searcher().GetPattern().backward = backward;
      ClearLastAlert();
      for (int time = 1; time <= 2; ++time) {
        ASSERT_TRUE(Searcher().FindNext()) << time;
        EXPECT_EQ(Selection().start, c.start) << time;
        EXPECT_EQ(Selection().end, c.end) << time;
      }
      EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
    }
  }
}

// The Find window keeps the keys; the document's window behind it shows the match at once.
TEST_F(Find, TheMatchShowsAtOnceWhileTheFindWindowIsInFront) {
  OpenDocument({{"gene", "CCCATGCCCATGCC"}});
  EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{1, 0, 0}, true);
  Set("ATG", SearchMode::kExact, kSearchAllSequences);
  Searcher().OpenDialog();
  qttest::Settle();
  TSequenceProseView* pane = EditorIn(fDocument)->GetTextPane();
  int16_t selection = 0, caret = 0;
  pane->GetHighlightStates(selection, caret);
  ASSERT_EQ(selection, kProseHighlightInactive);  // its window is not the active one
  ASSERT_TRUE(Searcher().FindNext());
  // The Find window keeps (or takes back) the keys, as the window system gives them back to it.
  Searcher().GetDialog()->GetWindow()->Select();
  qttest::Settle();
  EXPECT_FALSE(fDocument->GetMainWindow()->IsActiveWindow());
  EXPECT_EQ(Selection().start, 3);
  pane->GetHighlightStates(selection, caret);
  EXPECT_EQ(selection, kProseHighlightActive);
  EXPECT_FALSE(ProseSelectionHighlight(pane->GetDoc()).empty());
}

TEST_F(Find, AUGFindsATGInADNADocument) {
  OpenDocument({{"gene", "CCCATGCCC"}});
  Set("AUG", SearchMode::kAmbiguity, kSearchAllSequences);
  ASSERT_TRUE(Searcher().FindNext());
  EXPECT_EQ(Selection().start, 3);
  // Told apart, U finds nothing in DNA.
  Searcher().GetPattern().distinguishTU = true;
  EditorIn(fDocument)->SetTextEditSequence(0, false);
  EXPECT_FALSE(Searcher().FindNext());
}

TEST_F(Find, TheEditedSequenceAloneIsSearchedWhenAskedFor) {
  OpenDocument({{"first", "TTTT"}, {"second", "GGAC"}});
  Set("AC", SearchMode::kExact, kSearchTextModeSequence);
  // No sequence in text mode: nothing is found, and the alert says why.
  ClearLastAlert();
  EXPECT_FALSE(Searcher().FindNext());
  EXPECT_EQ(GetLastAlert().text, GetIndString(11007, 74));
  EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{1, 0, 0}, false);
  EXPECT_FALSE(Searcher().FindNext());
  EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{2, 0, 0}, false);
  EXPECT_TRUE(Searcher().FindNext());
  EXPECT_EQ(Selection().start, 2);
}

TEST_F(Find, PatternsThatCannotWorkAreRefused) {
  OpenDocument({{"first", "ACGT"}});
  struct Case {
    const char* pattern;
    SearchMode mode;
    int16_t budget;
    const char* message;  // the alert's text, or null for a beep
  };
  const std::string unusedBudget = GetIndString(32203, 6);
  const std::string anywhere = GetIndString(32203, 8);
  for (const Case& c : {Case{"ACGT", SearchMode::kExact, 2, unusedBudget.c_str()},
                        Case{"nnn", SearchMode::kAmbiguity, 0, anywhere.c_str()},
                        Case{"acg", SearchMode::kAmbiguity, 3, anywhere.c_str()},
                        Case{"", SearchMode::kExact, 0, nullptr}, Case{"AC!T", SearchMode::kExact, 0, nullptr}}) {
    SCOPED_TRACE(c.pattern);
    Set(c.pattern, c.mode, kSearchAllSequences, c.budget);
    ClearLastAlert();
    const uint32_t beeps = SysBeepCount();
    EXPECT_FALSE(Searcher().FindNext());
    if (c.message != nullptr) EXPECT_EQ(GetParamText(0), c.message);
    else EXPECT_EQ(SysBeepCount(), beeps + 1);
  }
  // The next ambiguous residue needs no pattern at all.
  OpenDocument({{"with n", "ACNGT"}});
  Set("", SearchMode::kAmbiguousResidue, kSearchAllSequences, 2);
  EXPECT_TRUE(Searcher().FindNext());
  EXPECT_EQ(Selection().start, 2);
  EXPECT_EQ(Selection().end, 3);
}

TEST_F(Find, TheSelectionIsSearchedForWhenItIsShortEnough) {
  OpenDocument({{"first", std::string(300, 'A') + "CGT" + std::string(10, 'A') + "CGT"}});
  ClearLastAlert();
  Searcher().FindSelection();
  EXPECT_EQ(GetParamText(0), GetIndString(10007, 6));
  EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{1, 0, 300}, false);
  Searcher().FindSelection();
  EXPECT_EQ(GetParamText(0), GetIndString(10007, 7));
  EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{1, 300, 303}, false);
  Searcher().GetPattern().mode = SearchMode::kExact;
  Searcher().FindSelection();
  EXPECT_EQ(Searcher().GetPattern().pattern, "CGT");
  EXPECT_EQ(Selection().start, 313);
}

TEST_F(Find, TheFindWindowKeepsItsSettings) {
  OpenDocument({{"first", "ACGTACGT"}});
  ASSERT_TRUE(EditorIn(fDocument)->HandleMenuCommand(kSequenceFindCommand));
  qttest::Settle();
  TWindow* window = Searcher().GetDialog()->GetWindow();
  auto* field = RequireCast<TEditText>(window->FindSubView('sExp'));
  field->SetText("GTA", false);
  RequireCast<TPopup>(window->FindSubView('mTyp'))->SetCurrentItem(1, false);
  RequireCast<TCheckBox>(window->FindSubView('wrap'))->SetOn(true, false);
  // The title of the scope says which document is searched.
  EXPECT_NE(RequireCast<TControl>(window->FindSubView('sAll'))->GetTitle().find("Search"), std::string::npos);
  // Choosing the next ambiguous residue disables the pattern.
  auto* popup = RequireCast<TPopup>(window->FindSubView('mTyp'));
  popup->SetCurrentItem(3, false);
  Searcher().GetDialog()->HandleEvent(mPopupHit, popup, nullptr);
  EXPECT_FALSE(field->IsEnabled());
  popup->SetCurrentItem(1, false);
  Searcher().GetDialog()->HandleEvent(mPopupHit, popup, nullptr);
  EXPECT_TRUE(field->IsEnabled());
  // Find in the window.
  auto* next = RequireCast<TButton>(window->FindSubView('next'));
  Searcher().GetDialog()->HandleEvent(mButtonHit, next, nullptr);
  EXPECT_EQ(Selection().start, 2);
  // The document came forward to show it; the Find window stays in front of it, as its own.
  EXPECT_EQ(window->GetOwnerWindow(), fDocument->GetMainWindow());
  // Closed and opened again: the settings come back.
  window->Close();
  qttest::Settle();
  EXPECT_EQ(Searcher().GetDialog(), nullptr);
  EXPECT_EQ(Searcher().GetPattern().pattern, "GTA");
  EXPECT_TRUE(Searcher().GetPattern().wrap);
  EXPECT_EQ(Searcher().GetPattern().mode, SearchMode::kExact);
  Searcher().OpenDialog();
  window = Searcher().GetDialog()->GetWindow();
  EXPECT_EQ(RequireCast<TEditText>(window->FindSubView('sExp'))->GetText(), "GTA");
  EXPECT_TRUE(RequireCast<TCheckBox>(window->FindSubView('wrap'))->IsOn());
}

// Mend: the find window's mismatches field took an empty entry and letters as 0, and 300 as 255,
// without a word, and the search went ahead with it. Find refuses what the field cannot take,
// naming it and its range: nothing is searched, the field keeps the keyboard, and the count the
// searcher keeps (closing the window reads the fields) stays what it was, unless the field's
// largest was put in place of the entry, as the message says.
TEST_F(Find, TheMismatchesFieldRefusesWhatItCannotTakeNamingIt) {
  OpenDocument({{"first", "ACGTACGT"}});
  const struct {
    const char* typed;
    const char* message;
    const char* after;  // the field's text after the refusal
    int16_t kept;       // the searcher's count once the window is closed
  } cases[] = {
      {"", "\xD2Mismatches\xD3 cannot be left empty. Please type a whole number from 0 to 255.", "", 1},
      {"one", "\xD2Mismatches\xD3 takes a whole number from 0 to 255, written in digits.", "one", 1},
      {"300", "\xD2Mismatches\xD3 takes a whole number from 0 to 255. The largest, 255, has been put in its place.", "255", 255},
      {"-1", "\xD2Mismatches\xD3 takes a whole number from 0 to 255.", "-1", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A lower-case letter may differ, so that any count of mismatches is one the pattern can use.
    Set("gta", SearchMode::kExact, kSearchAllSequences, 1);
    EditorIn(fDocument)->RestoreTextSelection(SavedTextSelection{1, 0, 0}, false);
    ASSERT_TRUE(EditorIn(fDocument)->HandleMenuCommand(kSequenceFindCommand));
    qttest::Settle();
    TWindow* window = Searcher().GetDialog()->GetWindow();
    auto* field = RequireCast<TEditText>(window->FindSubView('miss'));
    field->SetText(c.typed, false);
    ClearLastAlert();
    Searcher().GetDialog()->HandleEvent(mButtonHit, RequireCast<TButton>(window->FindSubView('next')), nullptr);
    EXPECT_EQ(GetParamText(0), c.message);
    EXPECT_EQ(window->GetTarget(), field);
    EXPECT_EQ(field->GetText(), c.after);
    EXPECT_EQ(Selection().start, 0);
    EXPECT_EQ(Selection().end, 0);
    window->Close();
    qttest::Settle();
    EXPECT_EQ(Searcher().GetPattern().budget, c.kept);
  }
}

// Find Next chosen while the Find window is in front, right after a key in an alignment whose
// consensus is kept (the columns beyond the view not yet caught up, no tick having passed): the
// consensus searched is that of the rows with the key. The key makes the only ambiguous residue of
// any row, a tie in a column far beyond the view.
TEST_F(Find, FindNextFromTheFindWindowRightAfterAKeySearchesTheWholeConsensus) {
  TestClock clock;
  const int32_t tie = 50000, length = 60000;
  const std::string start(size_t(tie), 'A');
  OpenDocument({{"a", start + std::string(size_t(length - tie), 'G')},
                {"b", start + std::string(size_t(length - tie), 'C')},
                {"c", start + std::string(size_t(length - tie), 'C')}});
  TSequenceDocumentView* editor = EditorIn(fDocument);
  editor->ToggleConsensusRow();
  editor->GetAlignmentInfo()->keepUpdated = true;
  editor->CompleteConsensus();
  const int32_t b = fDocument->GetTree().IndexOf(fDocument->GetTree().SequenceAt(3));
  ASSERT_EQ(fDocument->GetTree().SequenceAt(b)->GetName(), "b");
  editor->RestoreTextSelection(SavedTextSelection{b, 100, 100}, true);
  qttest::Settle();
  Set("", SearchMode::kAmbiguousResidue, kSearchAllSequences);
  Searcher().GetPattern().wrap = true;
  Searcher().OpenDialog();
  fDocument->GetMainWindow()->Select();
  qttest::Settle();
  // The key shifts the rest of b by one column: in column `tie` the rows then hold G, A and C.
  qttest::Type(fDocument->GetMainWindow(), "A");
  Searcher().GetDialog()->GetWindow()->Select();
  qttest::Settle();
  ASSERT_TRUE(editor->IsConsensusPending());
  ASSERT_EQ(TDispatcher::Get()->GetFrontWindow(), Searcher().GetDialog()->GetWindow());
  fApp->MenuCommandChosen(kSequenceFindNextCommand);
  EXPECT_EQ(Selection().treeIndex, fDocument->GetTree().IndexOf(editor->GetConsensusSequence()));
  EXPECT_EQ(Selection().start, tie);
}

// The same, searched with the Find window's own Find button clicked at once after the key (no
// tick between): the button searches as Find Next does, the consensus columns beyond the view
// completed first. (The button searched the letters the consensus had before the key, and found
// no tie.)
TEST_F(Find, TheFindWindowsButtonRightAfterAKeySearchesTheWholeConsensus) {
  TestClock clock;
  const int32_t tie = 50000, length = 60000;
  const std::string start(size_t(tie), 'A');
  OpenDocument({{"a", start + std::string(size_t(length - tie), 'G')},
                {"b", start + std::string(size_t(length - tie), 'C')},
                {"c", start + std::string(size_t(length - tie), 'C')}});
  TSequenceDocumentView* editor = EditorIn(fDocument);
  editor->ToggleConsensusRow();
  editor->GetAlignmentInfo()->keepUpdated = true;
  editor->CompleteConsensus();
  const int32_t b = fDocument->GetTree().IndexOf(fDocument->GetTree().SequenceAt(3));
  ASSERT_EQ(fDocument->GetTree().SequenceAt(b)->GetName(), "b");
  editor->RestoreTextSelection(SavedTextSelection{b, 100, 100}, true);
  qttest::Settle();
  Set("", SearchMode::kAmbiguousResidue, kSearchAllSequences);
  Searcher().GetPattern().wrap = true;
  Searcher().OpenDialog();
  fDocument->GetMainWindow()->Select();
  qttest::Settle();
  qttest::Type(fDocument->GetMainWindow(), "A");
  TWindow* window = Searcher().GetDialog()->GetWindow();
  window->Select();
  qttest::Settle();
  ASSERT_TRUE(editor->IsConsensusPending());
  ClearLastAlert();
  const VRect button = RequireCast<TButton>(window->FindSubView('next'))->GetFrame();
  qttest::Click(window, VPoint{(button.top + button.bottom) / 2, (button.left + button.right) / 2});
  EXPECT_EQ(GetLastAlert().text, "");
  EXPECT_EQ(Selection().treeIndex, fDocument->GetTree().IndexOf(editor->GetConsensusSequence()));
  EXPECT_EQ(Selection().start, tie);
}

TEST_F(Find, FindFollowsTheFrontDocument) {
  OpenDocument({{"first", "ACGT"}});
  TSequenceDocument* first = fDocument;
  OpenDocument({{"second", "ACGT"}});
  EXPECT_EQ(Searcher().GetTarget(), EditorIn(fDocument));
  fDocument->CloseWindows();
  fApp->DocumentClosed(fDocument);
  qttest::Settle();
  EXPECT_EQ(Searcher().GetTarget(), EditorIn(first));
}

}  // namespace
