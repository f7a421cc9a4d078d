// The text-mode pane, driven as a user drives it (Qt, headless): residues typed, pasted, cut and
// dropped into a sequence while they stay in their place in the corridor; undo; what is refused;
// the layout of the text lines over the sequence's rows; the text selection kept with the layout;
// residue drags of the residue pane.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "app/DocumentKinds.h"
#include "app/StorageErrors.h"
#include "notebook/Prose.h"
#include "notebook/ProseEngine.h"
#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/files/Files.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Events.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/NucleotideSequence.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/CorridorEditing.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/ResidueRenderer.h"
#include "sequence_editor/ResidueTextHooks.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequenceManipulation.h"
#include "sequence_editor/SequenceProseView.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/FormatString.h"
#include "tests/sequence_editor/SequenceEditorTestSupport.h"
#include "tests/support/Failures.h"

using namespace quillon::test;
namespace fs = std::filesystem;

namespace {

class TextMode : public SequenceWindowTest {
 protected:
  TSequenceDocument* Open(const std::vector<std::pair<std::string, std::string>>& sequences) {
    fDocument = NewDNAWindow("Typing", sequences);
    return fDocument;
  }
  TSequenceDocumentView* Editor() { return EditorIn(fDocument); }
  TSequenceProseView* Pane() { return Editor()->GetTextPane(); }
  TWindow* Window() { return fDocument->GetMainWindow(); }
  TSequence* Sequence(int32_t index) { return fDocument->GetTree().SequenceAt(index); }
  int32_t IndexNamed(const std::string& name) {
    for (int32_t i = 1; i <= fDocument->GetTree().GetCount(); ++i)
      if (Sequence(i)->GetName() == name) return i;
    return 0;
  }
  // Text mode on the sequence with the caret (or the range) given.
  void Edit(int32_t index, int32_t start, int32_t end) {
    Editor()->RestoreTextSelection(SavedTextSelection{index, start, end}, true);
    qttest::Settle();
  }
  void Type(const std::string& keys) {
    qttest::Type(Window(), keys);
    qttest::Settle();
  }
  std::string Residues(int32_t index) { return ResiduesOf(*Sequence(index)); }
  // The residues of every row of the document, a line each.
  std::string AllRows() {
    std::string out;
    for (int32_t i = 1; i <= fDocument->GetTree().GetCount(); ++i) out += Residues(i) + "\n";
    return out;
  }
  // The text line of the offset lies in the sequence's row of the offset's band.
  void ExpectInRow(int32_t offset) {
    const CorridorGeometry g = Editor()->GetResiduePane()->GetGeometry();
    const int32_t row = Editor()->GetResiduePane()->IndexToRow(Editor()->GetTextEditIndex());
    LayOutProseThrough(Pane()->GetDoc(), offset + 1);
    const LongRect line = ProseLineBoundsAt(Pane()->GetDoc(), offset);
    const VRect expected = g.RowRect(g.LineOfResidue(offset), row);
    EXPECT_EQ(line.top, expected.top) << "offset " << offset;
    EXPECT_EQ(line.bottom, expected.bottom) << "offset " << offset;
  }

  // The pixels of the residue pane that differ from what a whole redraw shows (the caret among
  // them: it does not blink in the suites, so it is drawn alike in both); -1 when the window
  // changed its size.
  int32_t PixelsUnlikeAWholeRedraw() {
    Window()->UpdateNow();
    int width = 0, height = 0;
    const std::vector<uint32_t> shown = qttest::GrabWindow(Window(), width, height);
    Window()->ForceRedraw();
    Window()->UpdateNow();
    int width2 = 0, height2 = 0;
    const std::vector<uint32_t> redrawn = qttest::GrabWindow(Window(), width2, height2);
    VRect pane;
    if (width != width2 || height != height2 || !Editor()->GetResiduePane()->GetVisibleRect(pane)) return -1;
    Editor()->GetResiduePane()->LocalToWindow(pane);
    int32_t count = 0;
    for (int32_t y = std::max(0, pane.top); y < std::min(height, pane.bottom); ++y)
      for (int32_t x = std::max(0, pane.left); x < std::min(width, pane.right); ++x)
        if (shown[size_t(y) * size_t(width) + size_t(x)] != redrawn[size_t(y) * size_t(width) + size_t(x)]) ++count;
    return count;
  }

  TSequenceDocument* fDocument = nullptr;
};

std::string Repeat(const std::string& unit, size_t count) {
  std::string out;
  out.reserve(unit.size() * count);
  for (size_t i = 0; i < count; ++i) out += unit;
  return out;
}

TEST_F(TextMode, TheTextLinesLieInTheSequencesRowOfEachBand) {
  Open({{"first", Repeat("ACGTA", 24)}, {"second", Repeat("TTGCA", 24)}});
  Edit(2, 0, 0);
  ASSERT_EQ(Pane()->GetTextLength(), 120);
  const TSequenceFormat& format = *Editor()->GetFormat();
  ASSERT_EQ(format.residuesPerLine, 50);
  // Three lines: 50, 50 and 20 residues, each in the second row of bands 1, 2 and 3.
  for (int32_t offset : {0, 49, 50, 99, 100, 119}) ExpectInRow(offset);
  const LongRect third = ProseLineBoundsAt(Pane()->GetDoc(), 100);
  EXPECT_EQ(third.left, GetResidueX(format, 100));
  // The caret after residue 12 stands where the residue pane's cell 12 starts (a group gap
  // after residue 10).
  const LongRect caret = ProseCaretRect(Pane()->GetDoc(), 12);
  const VRect cell = Editor()->GetResiduePane()->GetResidueRect(2, 12);
  EXPECT_NEAR(caret.left, cell.left, 1);
}

TEST_F(TextMode, TheTextPaneAnswersOnlyOverItsSequencesRows) {
  Open({{"first", Repeat("ACGTA", 24)}, {"second", Repeat("TTGCA", 24)}});
  Edit(1, 0, 0);
  const CorridorGeometry g = Editor()->GetResiduePane()->GetGeometry();
  const VRect own = g.RowRect(2, 1);
  const VRect other = g.RowRect(2, 2);
  EXPECT_TRUE(Pane()->ContainsMouse(VPoint{(own.top + own.bottom) / 2, 40}));
  EXPECT_FALSE(Pane()->ContainsMouse(VPoint{(other.top + other.bottom) / 2, 40}));
  // A click in the other row goes to the residue pane, which makes that sequence the edited one.
  VPoint at{(other.top + other.bottom) / 2, Editor()->GetResiduePane()->GetResidueRect(2, 55).left + 1};
  Editor()->GetResiduePane()->LocalToWindow(at);
  qttest::Click(Window(), at);
  qttest::Settle();
  EXPECT_EQ(Editor()->GetTextEditIndex(), 2);
  int32_t start = 0, end = 0;
  Pane()->GetSelection(start, end);
  EXPECT_EQ(start, 55);
  EXPECT_EQ(end, 55);
}

TEST_F(TextMode, TypingRedrawsOnlyTheEditedSequencesRows) {
  Open({{"first", Repeat("ACGTA", 24)}, {"second", Repeat("TTGCA", 24)}});
  Edit(2, 60, 60);
  // The dark pixels of the first sequence's row in the second band, where the text pane's lines
  // of the second sequence lie above and below.
  auto inked = [&] {
    const CorridorGeometry g = Editor()->GetResiduePane()->GetGeometry();
    VRect row = g.RowRect(2, Editor()->GetResiduePane()->IndexToRow(1));
    Editor()->GetResiduePane()->LocalToWindow(row);
    int32_t count = 0;
    for (int32_t y = row.top; y < row.bottom; ++y)
      for (int32_t x = row.left; x < row.right; ++x)
        if ((Window()->GetPort()->Pixels()->GetPixel32(x, y) & 0xFF) < 0x80) ++count;
    return count;
  };
  const int32_t before = inked();
  ASSERT_GT(before, 0);
  Type("gattaca");
  EXPECT_EQ(Residues(2).substr(60, 7), "gattaca");
  EXPECT_EQ(inked(), before);
  qttest::Key(Window(), "Backspace");
  qttest::Settle();
  EXPECT_EQ(inked(), before);
}

// Typing into a 5 Mb sequence at line and group boundaries: the residue lands there, the rest
// keeps its order, the lines stay in the row of their bands, and undo gives back every residue.
TEST_F(TextMode, TypingIntoAGenomeKeepsEveryResidueInItsPlace) {
  const std::string genome = Repeat("ACGTTGCAAT", 500000);
  Open({{"genome", genome}, {"other", "ACGT"}});
  struct Case {
    int32_t at;
    const char* keys;
  };
  for (const Case& c : {Case{0, "G"}, Case{9, "T"}, Case{10, "C"}, Case{49, "GA"}, Case{50, "N"}, Case{51, "A"},
                        Case{2500000, "TT"}, Case{int32_t(genome.size()), "C"}}) {
    SCOPED_TRACE(c.at);
    Edit(1, c.at, c.at);
    Type(c.keys);
    const std::string typed = c.keys;
    std::string expected = genome;
    expected.insert(size_t(c.at), typed);
    TSequence& s = *Sequence(1);
    ASSERT_EQ(s.GetLength(0), int32_t(expected.size()));
    std::string around(40, '\0');
    const int32_t from = std::max(0, c.at - 20);
    const int32_t count = std::min<int32_t>(40, s.GetLength(0) - from);
    s.GetResidues(around.data(), count, from, 0);
    EXPECT_EQ(around.substr(0, size_t(count)), expected.substr(size_t(from), size_t(count)));
    for (int32_t offset : {c.at, c.at + int32_t(typed.size()), std::min(c.at + 49, s.GetLength(0) - 1)}) ExpectInRow(offset);
    fApp->UndoLastCommand();
    qttest::Settle();
    ASSERT_EQ(s.GetLength(0), int32_t(genome.size()));
    s.GetResidues(around.data(), std::min<int32_t>(40, s.GetLength(0) - from), from, 0);
    EXPECT_EQ(around.substr(0, size_t(std::min<int32_t>(40, s.GetLength(0) - from))),
              genome.substr(size_t(from), size_t(std::min<int32_t>(40, s.GetLength(0) - from))));
  }
  Editor()->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(1), genome);
}

// A residue typed at the end of the longest row gives the corridor a line (and Backspace takes it
// away): every line the text had stays where it was, so the text laid out before the caret is
// kept, not laid out again from its start (which took a whole genome's lines at the first key).
TEST_F(TextMode, ALineAddedAtTheCorridorsEndKeepsTheTextLaidOutBeforeIt) {
  const std::string genome = Repeat("ACGTTGCAAT", 2000);  // 400 whole lines, several text blocks
  Open({{"genome", genome}});
  for (const char* key : {"G", "Backspace"}) {
    SCOPED_TRACE(key);
    const bool backspace = std::string(key) == "Backspace";
    Edit(1, int32_t(genome.size()), int32_t(genome.size()));
    if (backspace) Type("G");  // the line the Backspace takes away
    Window()->UpdateNow();
    const int32_t shownFrom = int32_t(genome.size()) - 2 * Editor()->GetFormat()->residuesPerLine;
    ASSERT_TRUE(IsResidueTextLaidOutBefore(Pane()->GetDoc(), shownFrom));
    const int32_t lines = Editor()->GetResiduePane()->GetGeometry().lineCount;
    // The key as the window system hands it over, looked at before the window is drawn again.
    TToolboxEvent event;
    event.fWhat = keyDown;
    event.fCharacter = backspace ? uint8_t(kBackspaceCharCode) : uint8_t('G');
    if (!backspace) event.fText = "G";
    event.fWindow = Window();
    TDispatcher::Get()->HandleToolboxEvent(event);
    EXPECT_NE(Editor()->GetResiduePane()->GetGeometry().lineCount, lines);
    EXPECT_TRUE(IsResidueTextLaidOutBefore(Pane()->GetDoc(), shownFrom)) << "to be laid out again from the start";
    qttest::Settle();
    for (int32_t offset : {0, 49, int32_t(genome.size()) - 1}) ExpectInRow(offset);
    fApp->UndoLastCommand();
    qttest::Settle();
  }
}

// Saving while residues are typed into a sequence writes them and leaves the text pane as it is:
// the pane is not closed and opened again (which copied a genome out of the text and back and
// redrew the window: seconds of a save that takes milliseconds), and typing goes on.
TEST_F(TextMode, SavingWhileTypingWritesTheResiduesAndLeavesThePaneAsItIs) {
  Open({{"dna", "ACGTACGT"}, {"other", "TTTT"}});
  Edit(1, 4, 4);
  Type("G");
  qttest::Settle();
  ASSERT_FALSE(Window()->NeedsUpdate());
  const fs::path file = Dir() / "typed.nuc";
  fDocument->SaveAs(SpecFromPath(file));
  EXPECT_FALSE(fDocument->IsChanged());
  EXPECT_FALSE(Window()->NeedsUpdate()) << "nothing of the window changed";
  EXPECT_EQ(Editor()->GetTextEditIndex(), 1);
  EXPECT_TRUE(fDocument->GetTree().Flags(1) & kTreeTextPane);
  int32_t start = 0, end = 0;
  Pane()->GetSelection(start, end);
  EXPECT_EQ(start, 5);
  EXPECT_EQ(end, 5);
  Type("T");
  EXPECT_EQ(Residues(1), "ACGTGTACGT");
  {
    const std::unique_ptr<TSequenceDocument> saved = OpenDocument(file, kDNASequenceDocument);
    ASSERT_EQ(saved->GetTree().GetCount(), 2);
    EXPECT_EQ(ResiduesOf(*saved->GetTree().SequenceAt(1)), "ACGTGACGT");
    EXPECT_FALSE(saved->GetTree().Flags(1) & kTreeTextPane) << "the pane is no state of the file";
  }
  // Mend: the key after the save joined the typing counted before it, and the document read
  // unchanged while its file lacked the key. The save ends the typing: the key is a change of its
  // own, and its undo takes the document back to what was saved.
  EXPECT_TRUE(fDocument->IsChanged());
  EXPECT_TRUE(IsEnabled(cSave));
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Residues(1), "ACGTGACGT");
  EXPECT_FALSE(fDocument->IsChanged());
  Type("C");
  EXPECT_EQ(Residues(1), "ACGTGCACGT");
  EXPECT_TRUE(fDocument->IsChanged());
}

// Saving again and again while typing stores each time exactly what the text holds, with the count
// of its ambiguous residues: residues typed over a selection, typed in, and cleared at the start,
// at the end, in the middle and where the pieces the text is stored in meet (every 64 kb), the
// sequence growing and shrinking between the saves.
TEST_F(TextMode, SavingAgainAndAgainWhileTypingStoresWhatTheTextHolds) {
  std::string residues = Repeat("ACGTTGCAAT", 30000);
  Open({{"dna", residues}, {"other", "TTTT"}});
  const fs::path file = Dir() / "typed.nuc";
  struct Step {
    int32_t start, end;  // the selection, which the keys replace (none: Backspace clears it)
    std::string keys;
  };
  const std::vector<Step> steps = {{150000, 150000, "G"}, {0, 1, "N"},           {65535, 65537, "CR"},
                                   {65536, 65536, "YY"},  {131072, 131075, ""},  {0, 0, "KA"},
                                   {299998, 300001, ""},  {299990, 299990, "NNT"}, {196607, 196608, "A"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(std::to_string(step.start) + " " + step.keys);
    Edit(1, step.start, step.end);
    if (step.keys.empty()) {
      qttest::Key(Window(), "Backspace");
      qttest::Settle();
    } else {
      Type(step.keys);
    }
    residues.replace(size_t(step.start), size_t(step.end - step.start), step.keys);
    ASSERT_EQ(Residues(1), residues);
    fDocument->SaveAs(SpecFromPath(file));
    const std::unique_ptr<TSequenceDocument> saved = OpenDocument(file, kDNASequenceDocument);
    TSequence& stored = *saved->GetTree().SequenceAt(1);
    EXPECT_EQ(ResiduesOf(stored), residues);
    EXPECT_EQ(stored.GetAmbiguityCount(), int32_t(std::count_if(residues.begin(), residues.end(), [](char c) {
                return std::string_view("NRYK").find(c) != std::string_view::npos;
              })));
  }
}

// Closing the window runs while a key is dispatched: the window goes only after the document has
// freed its sequences, so the text pane must have let go of its sequence before that.
TEST_F(TextMode, ClosingTheWindowAfterTypingFreesTheDocumentWithoutHarm) {
  Open({{"dna", "ACGTACGT"}, {"other", "TTTT"}});
  Edit(1, 4, 4);
  Type("G");
  ASSERT_TRUE(fDocument->IsChanged());
  int asked = 0;
  SetAlertPresenter([&](const AlertContent&) {
    ++asked;
    return int16_t(2);  // Don't Save
  });
  qttest::Key(Window(), "w", cmdKey);
  qttest::Settle();
  SetAlertPresenter({});
  fDocument = nullptr;
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(fApp->CountDocuments(), 0);
}

// Residues typed in text mode that the disk refuses when they go back into the sequence's storage
// stay in the text: the sequence is still edited there, and going on to another sequence once the
// disk takes writes again keeps every residue of both. The failure says that the residues stay in
// the text (not that the document is as it was before the typing).
TEST_F(TextMode, ResiduesTheDiskRefusesOnLeavingTheTextStayInIt) {
  const std::string genome = Repeat("ACGTTGCAAT", 100000);
  Open({{"genome", genome}, {"other", "ACGT"}});
  Edit(1, 10, 10);
  Type("GGG");
  std::string expected = genome;
  expected.insert(10, "GGG");
  {
    quillon::test::FailingWrites full(1);
    const auto [error, message] = FailureOf([&] { Editor()->SetTextEditSequence(2, false); });
    EXPECT_EQ(error, dskFulErr);
    EXPECT_EQ(message, StorageMessageNumber(kMsgTypedResiduesKept));
  }
  EXPECT_EQ(Editor()->GetTextEditIndex(), 1);
  EXPECT_EQ(Pane()->GetSequence(), Sequence(1));
  EXPECT_TRUE(SameBytes(Residues(1), expected));
  Edit(2, 0, 0);
  Type("T");
  Editor()->SetTextEditSequence(0, false);
  EXPECT_TRUE(SameBytes(Residues(1), expected));
  EXPECT_EQ(Residues(2), "TACGT");
}

// A sequence that leaves the tree while it is edited as text (the paste that brought it undone)
// is let go of by the text pane at once, its typed residues in it: the command that took
// it may free it (a revert empties the history), and the pane stayed on the freed sequence, which
// the revert (or the next selection change, or the close) then used.
TEST_F(TextMode, ASequenceLeavingTheTreeLeavesTheTextPane) {
  Open({{"dna", "ACGTACGT"}, {"other", "TTTT"}});
  const fs::path file = Dir() / "cut.nuc";
  fDocument->SaveAs(SpecFromPath(file));
  SetAlertPresenter([&](const AlertContent&) { return int16_t(1); });  // Revert
  struct Case {
    const char* what;
    std::function<void()> takeOut;
  };
  const std::vector<Case> cases = {
      {"the paste that brought it undone",
       [&] {
         Editor()->SetSequenceSelected(1, true, false);
         fApp->MenuCommandChosen(kSequenceCopyCommand);
         qttest::Settle();
         fApp->MenuCommandChosen(kSequencePasteCommand);
         qttest::Settle();
         ASSERT_EQ(fDocument->GetTree().GetCount(), 3);
         Edit(2, 0, 0);
         fApp->MenuCommandChosen(cUndo);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.takeOut();
    qttest::Settle();
    EXPECT_EQ(Pane()->GetSequence(), nullptr);
    EXPECT_EQ(Editor()->GetTextEditIndex(), 0);
    fApp->MenuCommandChosen(cRevert);
    qttest::Settle();
    Editor()->DeselectAll(true);
    Editor()->SetSequenceSelected(1, true, true);
    qttest::Settle();
    ASSERT_EQ(fDocument->GetTree().GetCount(), 2);
    EXPECT_EQ(Residues(2), "TTTT");
  }
  SetAlertPresenter({});
}

// A document closed without saving its typed residues closes also when they cannot go back into
// their sequence (the disk is full): they go, as the user chose.
TEST_F(TextMode, ClosingWithoutSavingClosesWhenTheTypedResiduesCannotGoBack) {
  Open({{"dna", Repeat("ACGTTGCAAT", 10000)}, {"other", "TTTT"}});
  Edit(1, 4, 4);
  Type("G");
  SetAlertPresenter([&](const AlertContent&) { return int16_t(2); });  // Don't Save
  {
    quillon::test::FailingWrites full(1);
    qttest::Key(Window(), "w", cmdKey);
    qttest::Settle();
  }
  SetAlertPresenter({});
  fDocument = nullptr;
  EXPECT_EQ(fApp->CountDocuments(), 0);
}

// Mend: the editor of a window closed while its document stays open (a hidden document's) hands
// the residues typed in its text pane back into their sequence as it goes, and a disk that refused
// them ended the program (the failure left the editor's destructor). They are dropped, the
// sequence holds what it held before the typing, and the loss is told once the window is gone.
TEST_F(TextMode, AWindowClosedWhileItsDocumentStaysTellsOfTypedResiduesItCouldNotKeep) {
  const std::string residues = Repeat("ACGTTGCAAT", 10000);
  Open({{"dna", residues}, {"other", "TTTT"}});
  Edit(1, 4, 4);
  Type("G");
  fDocument->SetHidden(true);
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  {
    quillon::test::FailingWrites full(1);
    fApp->RunGuarded([&] { fDocument->CloseWindow(Window()); });
  }
  SetAlertPresenter({});
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].find("so they are lost"), std::string::npos) << alerts[0];
  EXPECT_EQ(fDocument->GetMainWindow(), nullptr);
  EXPECT_TRUE(SameBytes(Residues(1), residues));
}

TEST_F(TextMode, OnlyResiduesAndGapsAreTyped) {
  Open({{"dna", "ACGT"}});
  Edit(1, 4, 4);
  const uint32_t beeps = SysBeepCount();
  Type("jG!t-");
  Editor()->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(1), "ACGTGt-");
  EXPECT_EQ(SysBeepCount() - beeps, 2u);  // j and ! refused
}

TEST_F(TextMode, PastedTextLosesItsGapsUnlessShiftIsHeld) {
  Open({{"dna", "AAAA"}});
  struct Case {
    uint16_t modifiers;
    const char* residues;
    const char* reported;
  };
  for (const Case& c : {Case{cmdKey, "AACGTAA", "5"}, Case{uint16_t(cmdKey | shiftKey), "AAC-G.TAA", "3"}}) {
    SCOPED_TRACE(c.residues);
    qttest::SetSystemClipboardText("C-G.T 12");
    Edit(1, 2, 2);
    ClearLastAlert();
    qttest::Key(Window(), (c.modifiers & shiftKey) != 0 ? "V" : "v", c.modifiers);
    qttest::Settle();
    EXPECT_EQ(Residues(1), c.residues);
    // The blank and the digits are not residues (with the gaps when they go): the alert counts them.
    EXPECT_EQ(GetParamText(0), c.reported);
    fApp->UndoLastCommand();
    qttest::Settle();
    EXPECT_EQ(Residues(1), "AAAA");
  }
}

TEST_F(TextMode, RNAPastedIntoAnEmptyDNASequenceMakesItRNAUntilUndone) {
  Open({{"rna", "ACGU"}, {"empty", ""}});
  auto* rna = dynamic_cast<TNucleotideSequence*>(Sequence(1));
  rna->SetNucleicType(kNucleicRNA);
  // Copy the RNA sequence as a whole (its row), then paste it into the empty DNA one.
  Editor()->SetTextEditSequence(0, false);
  Editor()->DeselectAll(false);
  Editor()->SetSequenceSelected(1, true, false);
  ASSERT_TRUE(Editor()->HandleMenuCommand(kSequenceCopyCommand));
  qttest::Settle();
  Edit(2, 0, 0);
  ASSERT_TRUE(Pane()->HandleMenuCommand(105));
  qttest::Settle();
  auto* target = dynamic_cast<TNucleotideSequence*>(Sequence(2));
  EXPECT_TRUE(target->IsRNA());
  EXPECT_EQ(Residues(2), "ACGU");
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_FALSE(target->IsRNA());
  EXPECT_EQ(Residues(2), "");
  // Into a DNA sequence with residues, the U becomes T.
  Edit(1, 0, 0);
  Editor()->SetTextEditSequence(0, false);
  Sequence(2)->InsertResidues(0, "GG", 2);
  Edit(2, 1, 1);
  ASSERT_TRUE(Pane()->HandleMenuCommand(105));
  qttest::Settle();
  EXPECT_EQ(Residues(2), "GACGTG");
}

TEST_F(TextMode, APasteOfSeveralSequencesIsRefusedWithoutAChange) {
  Open({{"one", "AAAA"}, {"two", "CCCC"}});
  Editor()->SelectAllSequences(false);
  ASSERT_TRUE(Editor()->HandleMenuCommand(kSequenceCopyCommand));
  qttest::Settle();
  Edit(1, 2, 2);
  ClearLastAlert();
  try {
    Pane()->HandleMenuCommand(105);
    qttest::Settle();
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), 0);
  }
  EXPECT_EQ(Residues(1), "AAAA");
  EXPECT_NE(GetParamText(0).find("one sequence"), std::string::npos);
}

// A FASTA text pasted or dropped into a sequence's residues: one record gives only its residues,
// and the alert says its header was left out; several records are sequences of their own, so the
// text is refused and nothing changes.
TEST_F(TextMode, AFASTATextGivesASequenceOnlyItsOneRecordsResidues) {
  Open({{"dna", "AAAA"}});
  struct Text {
    const char* text;
    const char* residues;
    const char* said;  // a part of the alert's text
  };
  const std::vector<Text> texts = {
      {">myseq pasted\nCCGG\n;made by hand\n", "AACCGGAA", ">myseq pasted"},
      {">myseq pasted\nC9C\n", "AACCAA", "left out as well: 1."},
      {">one\nCC\n>two\nGG\n", "AAAA", "2 FASTA records"},
  };
  using Path = std::function<void(const std::string&)>;
  const std::vector<std::pair<const char*, Path>> paths = {
      {"paste",
       [&](const std::string& text) {
         qttest::SetSystemClipboardText(text);
         Edit(1, 2, 2);
         Pane()->HandleMenuCommand(105);
       }},
      {"drop", [&](const std::string& text) {
         Editor()->SetTextEditSequence(0, false);
         TDragItem item(1);
         item.AddFlavor(kTextFlavor, text);
         TDispatcher::Get()->PostCommand(new TSegmentDragDropCommand(Pane(), item, 1, 2, true));
       }},
      // Styled text dragged from a notebook.
      {"styled drop", [&](const std::string& text) {
         Editor()->SetTextEditSequence(0, false);
         TProse prose;
         prose.ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), kProseDrawNone);
         CHandleOwner styled(NewHandle(0));
         prose.WriteToHandle(styled.Get());
         TDragItem item(1);
         item.AddFlavor(kProseFlavor, std::string(*styled.Get(), GetHandleSize(styled.Get())));
         TDispatcher::Get()->PostCommand(new TSegmentDragDropCommand(Pane(), item, 1, 2, true));
       }}};
  for (const auto& [name, path] : paths) {
    for (const Text& t : texts) {
      SCOPED_TRACE(std::string(name) + ": " + t.text);
      ClearLastAlert();
      bool refused = false;
      try {
        path(t.text);
      } catch (const CException_AC& e) {
        EXPECT_EQ(e.GetError(), 0);  // told already: a silent cancel
        refused = true;
      }
      qttest::Settle();
      Editor()->SetTextEditSequence(0, false);
      EXPECT_EQ(Residues(1), t.residues);
      EXPECT_NE(GetLastAlert().text.find(t.said), std::string::npos) << GetLastAlert().text;
      if (refused) continue;
      fApp->UndoLastCommand();
      qttest::Settle();
      Editor()->SetTextEditSequence(0, false);
      EXPECT_EQ(Residues(1), "AAAA");
    }
  }
}

TEST_F(TextMode, CutAndCopyPutTheSelectedResiduesOnTheClipboard) {
  Open({{"dna", "AACCGGTT"}});
  Edit(1, 2, 6);
  ASSERT_TRUE(Pane()->HandleMenuCommand(103));
  qttest::Settle();
  EXPECT_EQ(Residues(1), "AATT");
  auto* clip = dynamic_cast<TSequenceClipView*>(GetClipboardView());
  ASSERT_NE(clip, nullptr);
  ASSERT_EQ(clip->GetTree()->GetCount(), 1);
  EXPECT_EQ(ResiduesOf(*clip->GetTree()->SequenceAt(1)), "CCGG");
  EXPECT_EQ(clip->GetTitle(), "Typing (2:6)");
  EXPECT_EQ(qttest::SystemClipboardText(), "CCGG");
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Residues(1), "AACCGGTT");
  // Pasting it back at the end.
  Edit(1, 8, 8);
  ASSERT_TRUE(Pane()->HandleMenuCommand(105));
  qttest::Settle();
  EXPECT_EQ(Residues(1), "AACCGGTTCCGG");
}

// Undo after clicking into another sequence changes the sequence that was typed in.
TEST_F(TextMode, UndoGoesBackToTheSequenceThatWasEdited) {
  Open({{"one", "AAAA"}, {"two", "CCCC"}});
  Edit(1, 2, 2);
  Type("GG");
  Edit(2, 0, 0);
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_EQ(Editor()->GetTextEditIndex(), 1);
  Editor()->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(1), "AAAA");
  EXPECT_EQ(Residues(2), "CCCC");
  fApp->RedoLastCommand();
  qttest::Settle();
  Editor()->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(1), "AAGGAA");
}

TEST_F(TextMode, TheTextSelectionIsKeptWithTheLayout) {
  Open({{"one", "AAAACCCC"}, {"two", "GGGGTTTT"}});
  Edit(2, 3, 6);
  SequenceEditorLayout layout;
  Editor()->CaptureLayout(layout);
  EXPECT_EQ(layout.selectionKind, LayoutSelection::kTextSelection);
  EXPECT_EQ(layout.selection[0], 2);
  EXPECT_EQ(layout.selection[1], 3);
  EXPECT_EQ(layout.selection[2], 6);
  Editor()->SetTextEditSequence(0, false);
  Editor()->ApplyLayout(layout);
  EXPECT_EQ(Editor()->GetTextEditIndex(), 2);
  int32_t start = 0, end = 0;
  Pane()->GetSelection(start, end);
  EXPECT_EQ(start, 3);
  EXPECT_EQ(end, 6);
  // A sequence that became shorter keeps the selection within it.
  Editor()->SetTextEditSequence(0, false);
  Sequence(2)->DeleteRange(2, 6, 0);
  Editor()->ApplyLayout(layout);
  Pane()->GetSelection(start, end);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 2);
}

TEST_F(TextMode, TheScoreRowIsNeverEditedAsText) {
  Open({{"one", "ACGT"}, {"two", "ACGA"}});
  Editor()->ToggleScoreRow();
  TSequence* score = Editor()->GetScoreSequence();
  ASSERT_NE(score, nullptr);
  Editor()->SetTextEditSequence(fDocument->GetTree().IndexOf(score), true);
  EXPECT_EQ(Editor()->GetTextEditIndex(), 0);
}

// With the consensus kept up to date, typing rebuilds the columns from the one typed into: once
// the rest is done (at idle time), the rows are those a full rebuild makes.
TEST_F(TextMode, TypingKeepsTheConsensusUpToDate) {
  Open({{"one", Repeat("ACGT", 3000)}, {"two", Repeat("ACGA", 3000)}, {"three", Repeat("TCGA", 3000)}});
  Editor()->ToggleConsensusRow();
  Editor()->GetAlignmentInfo()->keepUpdated = true;
  Edit(IndexNamed("one"), 6000, 6000);  // the consensus row came in first
  Type("G");
  Editor()->CompleteConsensus();
  const std::string incremental = ResiduesOf(*Editor()->GetConsensusSequence());
  const int32_t percent = Editor()->GetAgreementPercent();
  Editor()->RebuildConsensus(false);
  EXPECT_EQ(incremental, ResiduesOf(*Editor()->GetConsensusSequence()));
  EXPECT_EQ(percent, Editor()->GetAgreementPercent());
  EXPECT_EQ(int32_t(incremental.size()), 12001);
}

// Cutting the row of the sequence being typed in, with a consensus kept up to date: the consensus
// is rebuilt without it, the pane lets go of it (its typed residues in it, for the undo), and no
// internal error is reported (the consensus read the text-mode sequence at an index the tree no
// longer had).
TEST_F(TextMode, CuttingTheRowBeingTypedInKeepsTheConsensus) {
  Open({{"one", "ACGTACGT"}, {"two", "ACGAACGA"}, {"three", "TCGATCGA"}});
  Editor()->ToggleConsensusRow();
  Editor()->GetAlignmentInfo()->keepUpdated = true;
  const int32_t three = IndexNamed("three");
  Edit(three, 0, 0);
  Type("G");
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  Editor()->DeselectAll(false);
  Editor()->SetSequenceSelected(three, true, false);
  Editor()->BecomeTarget();  // as a click on the row's name makes it
  fApp->MenuCommandChosen(kSequenceCutCommand);
  qttest::Settle();
  EXPECT_TRUE(alerts.empty()) << alerts.front();
  EXPECT_EQ(IndexNamed("three"), 0);
  EXPECT_EQ(Pane()->GetSequence(), nullptr);
  EXPECT_EQ(Editor()->GetTextEditIndex(), 0);
  fApp->UndoLastCommand();
  qttest::Settle();
  SetAlertPresenter({});
  EXPECT_TRUE(alerts.empty());
  ASSERT_NE(IndexNamed("three"), 0);
  EXPECT_EQ(Residues(IndexNamed("three")), "GTCGATCGA");
}

// A clear of the row being typed in that the disk refuses at any of its writes changes nothing:
// the row stays with its typed residues, still edited as text. (The pane let go of the sequence
// after the clear's change was settled, dropping the residues the disk refused, and a failure
// after that left the rows cleared while the document read unchanged.)
TEST_F(TextMode, ARefusedClearOfTheRowBeingTypedInChangesNothing) {
  for (int64_t failAt = 1; failAt <= 6; ++failAt) {
    SCOPED_TRACE("refused at write " + std::to_string(failAt));
    Open({{"dna", "ACGTACGT"}, {"other", "TTTT"}});
    Edit(1, 2, 2);
    Type("G");
    Editor()->DeselectAll(false);
    Editor()->SetSequenceSelected(1, true, false);
    Editor()->BecomeTarget();  // as a click on the row's name makes it
    SetAlertPresenter([&](const AlertContent&) { return int16_t(1); });
    {
      FailingWrites full(failAt);
      fApp->MenuCommandChosen(kSequenceClearCommand);
      qttest::Settle();
    }
    SetAlertPresenter({});
    if (fDocument->GetTree().GetCount() == 2) {
      EXPECT_EQ(Residues(1), "ACGGTACGT");
      EXPECT_EQ(Pane()->GetSequence(), Sequence(1));
    } else {
      // Done whole: its undo brings the typed residues back.
      EXPECT_EQ(Residues(1), "TTTT");
      fApp->UndoLastCommand();
      qttest::Settle();
      EXPECT_EQ(Residues(1), "ACGGTACGT");
    }
    fDocument->Close(true);
    qttest::Settle();
  }
}

// A Reverse Complement over a row open in the text pane (the kept consensus row, or an aligned
// row), refused at any of its writes, leaves every row as it was, the consensus in step with the
// rows. (The row turned in the pane, out of reach of the change that the refusal took back; for
// the consensus row the rebuild after the edit let the pane go of it within the change, and the
// turned row stayed while the document read unchanged.)
TEST_F(TextMode, ARefusedReverseComplementOfTheRowInThePaneLeavesTheRowsAsTheyWere) {
  for (const bool consensusInPane : {true, false})
    for (int64_t failAt = 1; failAt <= 6; ++failAt) {
      SCOPED_TRACE(std::string(consensusInPane ? "consensus" : "row a") + " in the pane, refused at write " +
                   std::to_string(failAt));
      Open({{"a", "ACGT--ACGTAC"}, {"b", "AC-TTGCA--GT"}});
      Editor()->ToggleConsensusRow();
      Editor()->GetAlignmentInfo()->keepUpdated = true;
      qttest::Settle();
      const std::string before = AllRows();
      Edit(consensusInPane ? IndexNamed(Editor()->GetConsensusSequence()->GetName()) : IndexNamed("a"), 0, 0);
      Editor()->DeselectAll(false);
      Editor()->GetResiduePane()->SetColumnSelection(ResidueSpan{0, 6}, false);
      bool refused = false;
      SetAlertPresenter([&](const AlertContent&) {
        refused = true;
        return int16_t(1);
      });
      {
        FailingWrites full(failAt);
        fApp->MenuCommandChosen(kReverseComplementCommand);
        qttest::Settle();
      }
      if (!refused) {
        // Done whole: its undo brings the rows and the consensus back.
        fApp->UndoLastCommand();
        qttest::Settle();
      }
      SetAlertPresenter({});
      EXPECT_EQ(AllRows(), before);
      fDocument->Close(true);
      qttest::Settle();
    }
}

// Random or unspecified residues put in place of columns of the row open in the text pane,
// refused at any of the first writes, leave every row as it was. (The row changed in the pane,
// out of reach of the change that the refusal took back, and stayed changed.)
TEST_F(TextMode, RefusedRandomOrUnspecifiedResiduesOverTheRowInThePaneLeaveTheRowsAsTheyWere) {
  for (const bool unspecified : {false, true})
    for (int64_t failAt = 1; failAt <= 3; ++failAt) {
      SCOPED_TRACE(std::string(unspecified ? "unspecified" : "random") + " residues refused at write " +
                   std::to_string(failAt));
      Open({{"a", "ACGT--ACGTAC"}, {"b", "AC-TTGCA--GT"}});
      const std::string before = AllRows();
      Edit(IndexNamed("a"), 0, 0);
      Editor()->DeselectAll(false);
      Editor()->GetResiduePane()->SetColumnSelection(ResidueSpan{0, 6}, false);
      bool refused = false;
      SetAlertPresenter([&](const AlertContent&) {
        refused = true;
        return int16_t(1);
      });
      {
        FailingWrites full(failAt);
        TDispatcher::Get()->PostCommand(unspecified ? new TAmbiguousSequenceCommand(Editor(), 4)
                                                    : new TRandomSequenceCommand(Editor(), 4));
        qttest::Settle();
      }
      EXPECT_TRUE(refused) << "the disk refused no write: the case is not set up";
      SetAlertPresenter({});
      EXPECT_EQ(AllRows(), before);
      fDocument->Close(true);
      qttest::Settle();
    }
}

TEST_F(TextMode, ResiduesDroppedOnARowGoIntoItsSequence) {
  Open({{"one", "AAAA"}, {"two", "CCCC"}});
  Editor()->SetTextEditSequence(0, false);
  TDragItem item(1);
  item.AddFlavor(kTextFlavor, "GT");
  auto* drop = new TSegmentDragDropCommand(Pane(), item, 2, 2, true);
  TDispatcher::Get()->PostCommand(drop);
  qttest::Settle();
  EXPECT_EQ(Editor()->GetTextEditIndex(), 2);
  Editor()->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(2), "CCGTCC");
  fApp->UndoLastCommand();
  qttest::Settle();
  Editor()->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(2), "CCCC");
}

TEST_F(TextMode, AResidueDragOffersWhatItsSelectionHolds) {
  Open({{"one", "AACCGGTT"}});
  TSequenceCodonView& pane = *Editor()->GetResiduePane();
  pane.SetColumnSelection(ResidueSpan{2, 5}, false);
  std::vector<TDragItem> items;
  pane.AddResidueDragFlavors(items);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].HasFlavor(kPictureFlavor));
  EXPECT_TRUE(items[0].HasFlavor(kNucleotideSequenceFlavor));
  EXPECT_TRUE(items[0].HasFlavor(kTextFlavor));
  std::string text;
  ASSERT_TRUE(pane.WriteResidueDragFlavor(kTextFlavor, text));
  EXPECT_EQ(text, "CCG");
  std::string clip;
  ASSERT_TRUE(pane.WriteResidueDragFlavor(kNucleotideSequenceFlavor, clip));
  std::unique_ptr<TSequenceClipView> read = ReadSequenceClipView(clip, kSequenceKindNucleotide);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(ResiduesOf(*read->GetTree()->SequenceAt(1)), "CCG");
  // A block drags as a picture only.
  pane.SetColumnSelection(ResidueSpan{}, false);
  pane.SetBlockSelection(BlockSelection{1, 1, 1, 4}, false);
  items.clear();
  pane.AddResidueDragFlavors(items);
  EXPECT_TRUE(items[0].HasFlavor(kPictureFlavor));
  EXPECT_FALSE(items[0].HasFlavor(kTextFlavor));
  EXPECT_FALSE(pane.WriteResidueDragFlavor(kTextFlavor, text));
}

// Other programs read a protein's stop as '*': the text of a peptide's rows goes out with its stops
// (the stored bullet) as '*', copied, dragged from the text or from the residues, and text pasted
// into the row takes '*' back as the stop.
TEST_F(TextMode, APeptidesTextGivesAndTakesItsStopsAsStars) {
  fDocument = RequireCast<TSequenceDocument>(fApp->NewDocumentWithTitle(kNewPeptideCommand, "Protein"));
  AddSequence(*fDocument, "p", "MK\xA5W\xA5");
  Editor()->RelayoutPanes();
  fDocument->GetMainWindow()->Select();
  qttest::Settle();
  Edit(1, 1, 5);
  Pane()->HandleMenuCommand(cProseCopy);
  qttest::Settle();
  std::string copied;
  ASSERT_EQ(GetScrapFlavorData(kTextFlavor, copied), noErr);
  EXPECT_EQ(copied, "K*W*");
  TSegmentDragTracker drag(Pane(), VPoint{}, {});
  TDragItem item(1);
  std::string dragged;
  ASSERT_TRUE(drag.SendFlavorData(item, kTextFlavor, dragged));
  EXPECT_EQ(dragged, "K*W*");
  Editor()->SetTextEditSequence(0, false);
  TSequenceCodonView& residues = *Editor()->GetResiduePane();
  residues.SetColumnSelection(ResidueSpan{0, 3}, false);
  ASSERT_TRUE(residues.WriteResidueDragFlavor(kTextFlavor, dragged));
  EXPECT_EQ(dragged, "MK*");
  qttest::SetSystemClipboardText("A*C");
  Edit(1, 0, 0);
  Pane()->HandleMenuCommand(105);
  qttest::Settle();
  Editor()->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(1), "A\xA5" "CMK\xA5W\xA5");
}

TEST_F(TextMode, TheResiduePaneRefusesTheOtherKindsResidues) {
  Open({{"one", "AACC"}});
  TSequenceCodonView& pane = *Editor()->GetResiduePane();
  struct Case {
    OSType flavor;
    bool accepted;
  };
  for (const Case& c : {Case{kPeptideSequenceFlavor, false}, Case{kTextFlavor, true}, Case{kNucleotideSequenceFlavor, true},
                        Case{kStyledTextFlavor, true}, Case{kPictureFlavor, false}}) {
    TDragSession drag;
    TDragItem item(1);
    item.AddFlavor(c.flavor, "x");
    drag.AddItem(item);
    EXPECT_EQ(pane.CanAcceptResidueDrop(drag), c.accepted) << c.flavor;
  }
}

TEST_F(TextMode, BackspaceClearsAColumnRange) {
  Open({{"one", "AACCGG"}, {"two", "TTGGAA"}});
  TSequenceCodonView& pane = *Editor()->GetResiduePane();
  pane.SetColumnSelection(ResidueSpan{2, 4}, true);
  qttest::Settle();
  qttest::Key(Window(), "Backspace");
  qttest::Settle();
  EXPECT_EQ(Residues(1), "AAGG");
  EXPECT_EQ(Residues(2), "TTAA");
}

TEST_F(TextMode, GoToPositionSelectsTheNumberedResidueSkippingGaps) {
  Open({{"one", "AACC"}, {"two", "AC--GTTA"}});
  Sequence(2)->SetFirstNumber(-2);  // numbered -2, -1, 1, 2 ...: no residue 0
  Edit(2, 0, 0);
  struct Case {
    int32_t typed;
    int32_t start;  // the residue selected, gaps counted
    int32_t minimum, maximum;
  };
  for (const Case& c : {Case{2, 5, -2, 4}, Case{-2, 0, -2, 4}, Case{4, 7, -2, 4}}) {
    int32_t minimum = 0, maximum = 0;
    qttest::Later([&] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      ASSERT_NE(dialog, nullptr);
      auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView('bmun'));
      ASSERT_NE(field, nullptr) << "no number dialog";
      minimum = field->GetMinimum();
      maximum = field->GetMaximum();
      field->SetValue(c.typed, false);
      ClickView(dialog, 'ok  ');
    });
    fApp->MenuCommandChosen(11005);
    qttest::Settle();
    EXPECT_EQ(minimum, c.minimum);
    EXPECT_EQ(maximum, c.maximum);
    int32_t start = 0, end = 0;
    Pane()->GetSelection(start, end);
    EXPECT_EQ(start, c.start) << c.typed;
    EXPECT_EQ(end, c.start + 1) << c.typed;
    EXPECT_EQ(Editor()->GetTextEditIndex(), 2);
  }
}

// Go to Position selects the residue; Right then puts the caret after it and Left before it, and
// the letters typed go in there.
TEST_F(TextMode, RightAndLeftAfterGoToPositionLeaveTheCaretAtTheResidue) {
  const std::string residues = Repeat("ACGTA", 10);
  Open({{"one", residues}});
  struct Case {
    const char* key;
    int32_t caret;
  };
  for (const Case& c : {Case{"Right", 20}, Case{"Left", 19}}) {
    SCOPED_TRACE(c.key);
    Edit(1, 0, 0);
    qttest::Later([&] {
      // A failure here still closes the dialog, so that the test fails instead of waiting on it.
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      auto* field = dynamic_cast<TNumberText*>(dialog->FindSubView('bmun'));
      EXPECT_NE(field, nullptr) << "no number dialog";
      if (field != nullptr) field->SetValue(20, false);
      ClickView(dialog, 'ok  ');
    });
    fApp->MenuCommandChosen(11005);
    qttest::Settle();
    qttest::Key(Window(), c.key);
    qttest::Settle();
    int32_t start = 0, end = 0;
    Pane()->GetSelection(start, end);
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(c.caret, c.caret));
    Type("g");
    std::string expected = residues;
    expected.insert(size_t(c.caret), "g");
    EXPECT_EQ(Residues(1), expected);
    fApp->UndoLastCommand();
    qttest::Settle();
  }
}

// The text measures where each residue lies once and keeps the measures while typing. An edit
// moves the residues after it across the group gaps, which stay at their columns: a selection made
// after typing (and the caret) stands on the cells of the residues it holds, as the residue pane
// places them, at every group edge.
TEST_F(TextMode, ASelectionAfterTypingLiesOnItsResidues) {
  const std::string plasmid = Repeat("TTCTCATGTTTGACAGCTTATCATCG", 168).substr(0, 4361);
  struct Case {
    const char* key;  // typed, or a key pressed, at residue 27
    int32_t start, end;
  };
  for (const Case& c : {Case{"a", 31, 40}, Case{"a", 30, 41}, Case{"Backspace", 29, 40}, Case{"Backspace", 50, 61}}) {
    SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.start));
    Open({{"pBR322", plasmid}});
    Edit(1, 27, 27);
    StyledDoc doc = Pane()->GetDoc();
    // Measured before the edit, as the blinking caret has it measured.
    ProseCaretRect(doc, 27);
    if (std::string(c.key) == "Backspace") qttest::Key(Window(), c.key);
    else Type(c.key);
    qttest::Settle();
    TSequenceCodonView* residues = Editor()->GetResiduePane();
    for (int32_t at = 26; at <= 62; ++at)
      EXPECT_NEAR(ProseCaretRect(doc, at).left, residues->GetResidueRect(1, at).left, 1) << "caret before residue " << at;
    Pane()->SetSelection(c.start, c.end, true);
    const std::vector<LongRect> highlight = ProseSelectionHighlight(doc);
    ASSERT_FALSE(highlight.empty());
    EXPECT_NEAR(highlight.front().left, residues->GetResidueRect(1, c.start).left, 1);
    EXPECT_NEAR(highlight.back().right, residues->GetResidueRect(1, c.end - 1).right, 1 + Editor()->GetFormat()->groupGap);
  }
}

// A size chosen from the Size menu while a sequence is edited as text, or before one is: the text
// shows its residues in the cells the other rows and the column highlights use, in the size
// chosen, as the residue pane draws the same row once the text is left.
TEST_F(TextMode, TheTextShowsItsResiduesInTheSizeChosen) {
  const std::string plasmid = Repeat("TTCTCATGTTTGACAGCTTATCATCG", 10);
  for (const bool editing : {true, false}) {
    SCOPED_TRACE(editing ? "while editing" : "before editing");
    Open({{"pBR322", plasmid}});
    if (editing) Edit(1, 0, 0);
    TFormatString size;
    const uint8_t points[2] = {0, 18};
    size.SetAttribute(kFormatSize, 2, points);
    Editor()->ApplyFormat(&size, 0, true);
    ASSERT_EQ(Editor()->GetFormat()->size, 18);
    if (!editing) Edit(1, 0, 0);
    auto grab = [&] {
      Window()->ForceRedraw();
      Window()->UpdateNow();
      int width = 0, height = 0;
      return qttest::GrabWindow(Window(), width, height);
    };
    const std::vector<uint32_t> asText = grab();
    Editor()->SetTextEditSequence(0, false);
    const std::vector<uint32_t> asResidues = grab();
    ASSERT_EQ(asText.size(), asResidues.size());
    // The pixels of the sequence's rows that differ, but for the caret (a column of its own).
    int width = 0, height = 0;
    qttest::GrabWindow(Window(), width, height);
    const CorridorGeometry g = Editor()->GetResiduePane()->GetGeometry();
    std::set<int32_t> columns;
    for (int32_t line = 1; line <= g.lineCount; ++line) {
      VRect row = g.RowRect(line, 1);
      Editor()->GetResiduePane()->LocalToWindow(row);
      for (int32_t y = std::max(0, row.top); y < std::min(height, row.bottom); ++y)
        for (int32_t x = std::max(0, row.left); x < std::min(width, row.right); ++x)
          if (asText[size_t(y) * size_t(width) + size_t(x)] != asResidues[size_t(y) * size_t(width) + size_t(x)])
            columns.insert(x);
    }
    EXPECT_LE(columns.size(), 1u) << "columns that differ from the residue pane's drawing";
  }
}

// An edit moves the residues after it, and the text blocks' starts with them: a block then starts
// inside a residue line (the one numbered 1651 here, the first of the second block). After typing
// before it or after it, the window shows what a whole redraw shows.
TEST_F(TextMode, TypingShowsWhatAWholeRedrawShows) {
  const std::string plasmid = Repeat("TTCTCATGTTTGACAGCTTATCATCG", 168).substr(0, 4361);
  Open({{"pBR322", plasmid}});
  Window()->Resize(VPoint{900, 780}, false);
  qttest::Settle();
  auto differing = [&] { return PixelsUnlikeAWholeRedraw(); };
  struct Case {
    int32_t at;
    const char* keys;
  };
  for (const Case& c : {Case{55, "gat"}, Case{1620, "g"}, Case{1651, "ca"}, Case{1660, "ga"}, Case{1900, "c"}}) {
    SCOPED_TRACE(std::to_string(c.at) + " " + c.keys);
    Edit(1, c.at, c.at);
    ASSERT_EQ(differing(), 0);
    Type(c.keys);
    EXPECT_EQ(differing(), 0);
    qttest::Key(Window(), "Backspace");
    qttest::Settle();
    EXPECT_EQ(differing(), 0);
  }
}

// Keys typed into the middle of a 5 Mb row of an alignment whose consensus is kept updated, in a
// line in view and at the end of the last line in view (the caret goes on into the line below,
// which the window scrolls to show): the window shows what a whole redraw shows. (Far into the
// row the lines of the text pane were drawn over what they showed without being cleared: the
// residues typed and those after them became dark bars until the rows were scrolled away and back.)
TEST_F(TextMode, TypingFarIntoALongRowShowsWhatAWholeRedrawShows) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (const char* name : {"one", "two", "three", "four"}) rows.emplace_back(name, Repeat("ACGTTGCAAT", 500000));
  Open(rows);
  Editor()->ToggleConsensusRow();
  Editor()->GetAlignmentInfo()->keepUpdated = true;
  Window()->Resize(VPoint{400, 700}, false);
  qttest::Settle();
  struct Case {
    const char* name;
    bool lastLine;
  };
  for (const Case& c : {Case{"a line in view", false}, Case{"the end of the last line in view", true}}) {
    SCOPED_TRACE(c.name);
    Edit(IndexNamed("three"), 2500000, 2500000);
    Editor()->RevealSelection(true);
    qttest::Settle();
    const ResidueSpan shown = Editor()->GetResiduePane()->GetVisibleResidueRange();
    const int32_t caret = c.lastLine ? shown.end - 2 : shown.start + 10;
    Edit(IndexNamed("three"), caret, caret);
    ASSERT_EQ(PixelsUnlikeAWholeRedraw(), 0);
    for (int i = 0; i < 6; ++i) {
      Type("G");
      Window()->UpdateNow();
    }
    EXPECT_EQ(PixelsUnlikeAWholeRedraw(), 0);
  }
}

// Residues 1000 to 1009 cut and pasted before 2000 while typing, in a wide and a narrow window
// with a second sequence below: the pane shows what a whole redraw shows, after the paste and
// after the next keystroke.
TEST_F(TextMode, ACutAndAPasteWhileTypingShowWhatAWholeRedrawShows) {
  const std::string plasmid = Repeat("TTCTCATGTTTGACAGCTTATCATCGATAAGCTTTAATGCGG", 120);
  struct Case {
    const char* name;
    int32_t width;
  };
  for (const Case& c : {Case{"wide", 1200}, Case{"narrow", 700}}) {
    SCOPED_TRACE(c.name);
    Open({{"pBR322", plasmid}, {"pUC19", plasmid.substr(7)}});
    Window()->Resize(VPoint{900, c.width}, false);
    qttest::Settle();
    Edit(1, 500, 500);
    Type("ga");
    Edit(1, 1000, 1010);
    fApp->MenuCommandChosen(cCut);
    qttest::Settle();
    Edit(1, 2000, 2000);
    fApp->MenuCommandChosen(cPaste);
    qttest::Settle();
    Editor()->RevealSelection(true);
    qttest::Settle();
    EXPECT_EQ(PixelsUnlikeAWholeRedraw(), 0);
    Type("t");
    EXPECT_EQ(PixelsUnlikeAWholeRedraw(), 0);
    fDocument->Close(true);
    qttest::Settle();
  }
}

}  // namespace
