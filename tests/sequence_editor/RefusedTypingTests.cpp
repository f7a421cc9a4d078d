// Keys typed into a row of an alignment whose consensus is kept up to date, the disk refusing the
// writes of the keys (Qt, headless): a key refused with the alert that the document is as it was
// leaves every row, the consensus and the change count as they were before it. The conditions
// are drawn at random from a seed and combined: protein text pasted into the DNA alignment, a
// document saved or never saved, the typing right after Undo, Redo, a column Cut, a Save a Copy
// or a key, the row opened in the text pane or clicked in the grid, rows short enough to be all
// in view or long enough for the consensus beyond the view to wait for a pause, that wait over or
// not before the keys and while they are refused, the keys given in one event or one by one, and
// the disk refusing from one of the first ten writes on or at that write alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceProseView.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"
#include "tests/support/TestClock.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

// The alert's words for a change the disk refused and the document took back whole, naming the
// document (Mac OS Roman, as alerts hold them).
std::string NotMade(const TDocument& document) {
  return "The change could not be made, so \xD2" + std::string(document.GetTitle()) + "\xD3 is as it was before it.";
}

int Pick(std::mt19937& random, int count) { return std::uniform_int_distribution<int>(0, count - 1)(random); }

std::string RandomText(std::mt19937& random, int length, const std::string& letters) {
  std::string out;
  for (int i = 0; i < length; ++i) out.push_back(letters[size_t(Pick(random, int(letters.size())))]);
  return out;
}

// Answers every save dialog with the path set.
class CSavePath : public MFileDialogs {
 public:
  CSavePath() { SetFileDialogs(this); }
  ~CSavePath() override { SetFileDialogs(nullptr); }
  bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<fs::path>&) override { return false; }
  bool ChooseSaveFile(const CFileDialogOptions&, fs::path& file) override {
    file = fPath;
    return true;
  }
  bool ChooseFolder(const CFileDialogOptions&, fs::path&) override { return false; }
  fs::path fPath;
};

class RefusedTyping : public SequenceWindowTest {
 protected:
  void SetUp() override {
    SequenceWindowTest::SetUp();
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert.message);
      return int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter({});
    SequenceWindowTest::TearDown();
  }
  void Menu(CommandNumber command) {
    fApp->MenuCommandChosen(command);
    qttest::Settle();
  }
  static void Idle() { TDispatcher::Get()->DoIdleTime(idleContinue); }
  // The rows that are not computed, by name and residues.
  static std::string RealRows(TSequenceDocument* document) {
    std::string out;
    TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if ((tree.Flags(i) & kTreeComputed) == 0) out += tree.SequenceAt(i)->GetName() + "=" + ResiduesOf(*tree.SequenceAt(i)) + "\n";
    return out;
  }
  static std::string ConsensusRow(TSequenceDocument* document) {
    TSequence* consensus = EditorIn(document)->GetConsensusSequence();
    return consensus != nullptr ? ResiduesOf(*consensus) : std::string();
  }
  // The consensus a document made afresh of the same rows keeps.
  std::string FreshConsensus(TSequenceDocument* document) {
    std::vector<std::pair<std::string, std::string>> rows;
    TSequenceTree& tree = document->GetTree();
    for (int32_t i = 1; i <= tree.GetCount(); ++i)
      if ((tree.Flags(i) & kTreeComputed) == 0) rows.emplace_back(tree.SequenceAt(i)->GetName(), ResiduesOf(*tree.SequenceAt(i)));
    TSequenceDocument* made = NewDNAWindow("afresh", rows);
    EditorIn(made)->ToggleConsensusRow();
    EditorIn(made)->GetAlignmentInfo()->keepUpdated = true;
    qttest::Settle();
    EditorIn(made)->CompleteConsensus();
    const std::string consensus = ConsensusRow(made);
    made->CloseWindows();
    qttest::Settle();
    return consensus;
  }

  // One trial drawn from the seed; a failure names the seed and what the trial did.
  void Trial(uint32_t seed) {
    std::mt19937 random(seed);
    std::string& log = fLog;
    log = "seed " + std::to_string(seed) + ":";
    TestClock clock;
    CSavePath dialogs;
    const int32_t length = Pick(random, 3) == 0 ? 9000 : 12;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const char* name : {"a", "b", "c"}) rows.emplace_back(name, RandomText(random, length, "ACGT-"));
    TSequenceDocument* document = fDocument = NewDNAWindow("typed " + std::to_string(seed), rows);
    TSequenceDocumentView* editor = EditorIn(document);
    TWindow* window = document->GetMainWindow();
    editor->ToggleConsensusRow();
    editor->GetAlignmentInfo()->keepUpdated = true;
    qttest::Settle();
    log += " rows of " + std::to_string(length);
    TSequenceTree& tree = document->GetTree();
    auto realIndex = [&] {
      std::vector<int32_t> real;
      for (int32_t i = 1; i <= tree.GetCount(); ++i)
        if ((tree.Flags(i) & kTreeComputed) == 0 && (tree.Flags(i) & kTreeShown) != 0) real.push_back(i);
      return real.empty() ? 0 : real[size_t(Pick(random, int(real.size())))];
    };
    // Protein text pasted in as rows of their own.
    if (const int paste = Pick(random, 3); paste != 0) {
      qttest::SetSystemClipboardText(paste == 1 ? "MKWLYQEHHP" : ">pep\nMKVLAWQ*\n>dna\nACGT-TG\n");
      editor->DeselectAll(false);
      if (Pick(random, 2) == 0) editor->SetSequenceSelected(1 + Pick(random, tree.GetCount()), true, false);
      Menu(kSequencePasteCommand);
      log += paste == 1 ? ", protein pasted" : ", protein and DNA records pasted";
    }
    if (Pick(random, 2) == 0) {
      document->SaveAs(SpecFromPath(Dir() / ("typed " + std::to_string(seed) + ".nuc")));
      log += ", saved";
    }
    // What comes right before the keys.
    auto typeAt = [&](int32_t index, int32_t at, bool grid) {
      if (grid && at < 10) {
        TSequenceCodonView* pane = editor->GetResiduePane();
        const VRect r = pane->GetResidueRect(index, at);
        VPoint p{(r.top + r.bottom) / 2, r.left + 1};
        pane->LocalToWindow(p);
        qttest::Click(window, p);
      } else {
        editor->RestoreTextSelection(SavedTextSelection{index, at, at}, true);
      }
      qttest::Settle();
    };
    switch (Pick(random, 6)) {
      case 1:
      case 2: {
        const int32_t index = realIndex();
        if (index == 0) break;
        typeAt(index, Pick(random, std::min(tree.SequenceAt(index)->GetLength(0), 10) + 1), false);
        qttest::Type(window, "T");
        Menu(cUndo);
        log += ", a key undone";
        if (Pick(random, 2) == 0) {
          Menu(cRedo);
          log += " and redone";
        }
        break;
      }
      case 3: {
        const int32_t longest = tree.MaxLength(kTreeShown);
        if (longest < 2) break;
        const int32_t start = Pick(random, std::min(longest - 1, 9));
        editor->DeselectAll(false);
        editor->GetResiduePane()->SetColumnSelection(ResidueSpan{start, start + 1 + Pick(random, 2)}, false);
        static_cast<TEventHandler*>(editor->GetResiduePane())->BecomeTarget();
        Menu(kSequenceCutCommand);
        log += ", columns cut from " + std::to_string(start);
        break;
      }
      case 4:
        dialogs.fPath = Dir() / ("copy " + std::to_string(seed) + ".nuc");
        Menu(cSaveCopy);
        log += ", a copy saved";
        break;
      case 5: {
        const int32_t index = realIndex();
        if (index == 0) break;
        typeAt(index, 0, false);
        qttest::Type(window, "G");
        log += ", a key typed";
        break;
      }
      default:
        break;
    }
    if (Pick(random, 2) == 0) {
      clock.Advance(SequenceEditorPendingDelay());
      Idle();
      log += ", idle";
    }
    const int32_t index = realIndex();
    if (index == 0) {
      document->Close(true);
      qttest::Settle();
      return;
    }
    const bool grid = Pick(random, 2) == 0;
    const int32_t at = Pick(random, std::min(tree.SequenceAt(index)->GetLength(0), 10) + 1);
    if (!(Pick(random, 3) == 0 && editor->GetTextEditIndex() == index)) typeAt(index, at, grid);
    const int64_t failAt = 1 + Pick(random, 10);
    const int64_t failCount = Pick(random, 3) == 0 ? 1 : INT64_MAX;
    const std::string keys = RandomText(random, 1 + Pick(random, 3), "ACGT");
    const bool oneEvent = Pick(random, 2) == 0;
    const bool idleRefused = Pick(random, 2) == 0;
    log += ", row " + std::to_string(index) + (grid ? " clicked at " : " opened at ") + std::to_string(at) +
           ", refused from write " + std::to_string(failAt) + (failCount == 1 ? " alone" : "") + ": " + keys +
           (oneEvent ? " in one event" : " key by key") + (idleRefused ? ", idle while refused" : "");
    const bool pendingBeforeKeys = editor->IsConsensusPending();
    bool allRefused = true;
    std::string idleRows, idleConsensus;
    int32_t idleChanges = 0;
    {
      FailingWrites full(failAt, failCount);
      const std::vector<std::string> parts =
          oneEvent ? std::vector<std::string>{keys} : [&] {
            std::vector<std::string> each;
            for (char key : keys) each.emplace_back(1, key);
            return each;
          }();
      for (const std::string& part : parts) {
        const std::string rowsBefore = RealRows(document), consensusBefore = ConsensusRow(document);
        const bool pendingBefore = editor->IsConsensusPending();
        // Keys that come while an event is handled wait for the typing they begin: they go in with
        // its first key or not at all. Keys that go on a run already begun are a change each.
        const bool atOnce = part.size() == 1 || editor->GetTextPane()->GetTypingCommand() == nullptr;
        const int32_t changes = document->GetChangeCount();
        const size_t alerts = fAlerts.size();
        fStage = "typing";
        if (oneEvent) TDispatcher::Get()->RunGuarded([&] { qttest::Type(window, part); });
        else qttest::Type(window, part);
        qttest::Settle();
        fStage = "checking after the keys";
        allRefused = allRefused && fAlerts.size() > alerts && fAlerts[alerts].find(NotMade(*document)) == 0;
        if (atOnce) Check(log + ", key(s) " + part, alerts, rowsBefore, consensusBefore, pendingBefore, changes);
        fStage.clear();
      }
      if (idleRefused) {
        // The columns beyond the view catch up while the disk still refuses (the document is read
        // again once it takes writes: a change taken back may have old bytes still to write).
        idleRows = RealRows(document);
        idleConsensus = ConsensusRow(document);
        idleChanges = document->GetChangeCount();
        clock.Advance(SequenceEditorPendingDelay());
        fStage = "idle";
        TDispatcher::Get()->RunGuarded([] { Idle(); });
        qttest::Settle();
        fStage.clear();
      }
    }
    if (idleRefused) {
      // A pause after keys that were all refused, with no rebuild waiting before them, has nothing
      // to finish: the document stays as it was, and reads as it did.
      if (allRefused && !pendingBeforeKeys) {
        EXPECT_EQ(RealRows(document), idleRows) << log << ", then idle";
        EXPECT_EQ(document->GetChangeCount(), idleChanges) << log << ", then idle";
        EXPECT_EQ(ConsensusRow(document), idleConsensus) << log << ", then idle";
      }
    }
    // Once the disk takes writes again, the consensus kept is that of the rows.
    editor->CompleteConsensus();
    const std::string kept = ConsensusRow(document), fresh = FreshConsensus(document);
    EXPECT_TRUE(kept == fresh) << log << "\n  the consensus kept differs from the rows' " << Difference(fresh, kept);
    document->Close(true);
    qttest::Settle();
  }
  // The first line where two texts differ, with the column it differs at (the rows are long).
  static std::string Difference(const std::string& before, const std::string& after) {
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at]) ++at;
    const size_t line = before.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t from = line == std::string::npos ? 0 : line + 1;
    const size_t show = at > from + 20 ? at - 20 : from;
    return "at " + std::to_string(at - from) + ": before \"" + before.substr(show, 40) + "\" after \"" + after.substr(show, 40) + "\"";
  }
  // After an event: when it was refused with the alert that the document is as it was, it is.
  void Check(const std::string& what, size_t alerts, const std::string& rowsBefore, const std::string& consensusBefore,
             bool pendingBefore, int32_t changes) {
    TSequenceDocumentView* editor = EditorIn(fDocument);
    std::string said;
    for (size_t i = alerts; i < fAlerts.size(); ++i) said += "\n  alert: " + fAlerts[i];
    if (fAlerts.size() == alerts || fAlerts[alerts].find(NotMade(*fDocument)) != 0) {
      for (size_t i = alerts; i < fAlerts.size(); ++i) fOtherAlerts.insert(fAlerts[i].substr(0, 100));
      return;
    }
    ++fRefused;
    const std::string rows = RealRows(fDocument);
    EXPECT_TRUE(rows == rowsBefore) << what << said << "\n  rows differ " << Difference(rowsBefore, rows);
    EXPECT_EQ(fDocument->GetChangeCount(), changes) << what << said;
    const std::string consensus = ConsensusRow(fDocument);
    if (!pendingBefore && !editor->IsConsensusPending()) {
      EXPECT_TRUE(consensus == consensusBefore) << what << said << "\n  consensus differs " << Difference(consensusBefore, consensus);
    }
  }
  // More ticks than the editor waits after an edit before it rebuilds the columns beyond the view.
  static uint32_t SequenceEditorPendingDelay() { return 10; }

  TSequenceDocument* fDocument = nullptr;
  std::string fLog, fStage;
  std::vector<std::string> fAlerts;
  std::set<std::string> fOtherAlerts;
  int fRefused = 0;
};

// Seeds 1 to 120 (QUILLON_REFUSED_TYPING_SEEDS=first-last searches further).
TEST_F(RefusedTyping, AKeyRefusedWithTheDocumentAsItWasLeavesRowsAndConsensusAsTheyWere) {
  uint32_t first = 1, last = 120;
  if (const char* range = std::getenv("QUILLON_REFUSED_TYPING_SEEDS")) {
    char* end = nullptr;
    first = uint32_t(std::strtoul(range, &end, 10));
    last = end != nullptr && *end == '-' ? uint32_t(std::strtoul(end + 1, nullptr, 10)) : first;
  }
  for (uint32_t seed = first; seed <= last; ++seed) {
    try {
      Trial(seed);
    } catch (const std::exception& e) {
      ADD_FAILURE() << fLog << ": " << e.what() << " thrown while " << fStage;
    }
  }
  EXPECT_GT(fRefused, 0);
  for (const std::string& alert : fOtherAlerts) std::fprintf(stderr, "other alert: %s\n", alert.c_str());
}

// A key the disk refuses in a long alignment, the consensus beyond the view not yet rebuilt when
// the key came or rebuilt already, in a document saved or never saved: after the pause that
// rebuilds the columns beyond the view, the document is as it was and reads as it did (Save grey
// when it was saved), its consensus and agreement those of before the key. (The rebuild the
// refused key began stayed waiting, and finished at the pause as a change nothing had made.)
TEST_F(RefusedTyping, APauseAfterARefusedKeyLeavesTheDocumentAsItWas) {
  TestClock clock;
  std::mt19937 random(5);
  std::vector<std::pair<std::string, std::string>> rows;
  for (const char* name : {"a", "b", "c"}) rows.emplace_back(name, RandomText(random, 9000, "ACGT-"));
  struct Case {
    const char* name;
    bool saved;
    bool waiting;  // a key typed before, the columns beyond the view still to rebuild
    int64_t failAt;
  };
  const Case cases[] = {
      {"never saved", false, false, 1},       {"saved", true, false, 1},
      {"saved, refused at write 2", true, false, 2}, {"saved, a rebuild waiting", true, true, 1},
      {"never saved, a rebuild waiting", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TSequenceDocument* document = fDocument = NewDNAWindow(c.name, rows);
    TSequenceDocumentView* editor = EditorIn(document);
    editor->ToggleConsensusRow();
    editor->GetAlignmentInfo()->keepUpdated = true;
    qttest::Settle();
    editor->RestoreTextSelection(SavedTextSelection{2, 5, 5}, true);
    qttest::Settle();
    if (c.waiting) {
      qttest::Type(document->GetMainWindow(), "T");
      ASSERT_TRUE(editor->IsConsensusPending());
    }
    if (c.saved) document->SaveAs(SpecFromPath(Dir() / (std::string(c.name) + ".nuc")));
    editor->CompleteConsensus();
    const std::string before = RealRows(document), consensus = ConsensusRow(document);
    const int32_t changes = document->GetChangeCount(), agreement = editor->GetAgreementPercent();
    if (c.waiting) {
      // The rebuild waits again, as after any key.
      qttest::Type(document->GetMainWindow(), "A");
      ASSERT_TRUE(editor->IsConsensusPending());
      fApp->UndoLastCommand();
      qttest::Settle();
    }
    const std::string waiting = RealRows(document);
    const int32_t waitingChanges = document->GetChangeCount();
    fAlerts.clear();
    {
      FailingWrites full(c.failAt);
      qttest::Type(document->GetMainWindow(), "G");
    }
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].find(NotMade(*document)), 0u) << fAlerts[0];
    EXPECT_EQ(RealRows(document), waiting);
    EXPECT_EQ(document->GetChangeCount(), waitingChanges);
    clock.Advance(SequenceEditorPendingDelay());
    Idle();
    qttest::Settle();
    EXPECT_FALSE(editor->IsConsensusPending());
    EXPECT_EQ(RealRows(document), c.waiting ? waiting : before);
    if (!c.waiting) {
      EXPECT_EQ(document->GetChangeCount(), changes);
      EXPECT_EQ(document->IsChanged(), !c.saved);
      EXPECT_EQ(ConsensusRow(document), consensus);
      EXPECT_EQ(editor->GetAgreementPercent(), agreement);
    }
    EXPECT_EQ(ConsensusRow(document), FreshConsensus(document));
    EXPECT_EQ(fAlerts.size(), 1u);
    document->Close(true);
    qttest::Settle();
  }
}

}  // namespace
