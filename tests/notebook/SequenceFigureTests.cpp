// Sequence figures in notebooks: several sequences pasted into a notebook become an editor inside
// the notebook, no larger than the largest figure size; edited in place it has scroll bars and is
// 15 larger at the bottom and right; Fit to Content sizes it to the editor's content; and a
// notebook holding it saves and reopens with its sequences, alignment settings, format, panes and
// selection; an edit of the row being typed in that the disk refuses leaves every row as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/ClippingStream.h"
#include "app/DocumentKinds.h"
#include "app/EditingPreferences.h"
#include "app/VersionStamp.h"
#include "notebook/AliasView.h"
#include "notebook/ArrangeCommands.h"
#include "notebook/FigureCommands.h"
#include "notebook/NotebookLists.h"
#include "notebook/PageLayout.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "notebook/ViewPlacement.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Scroller.h"
#include "platform/files/Files.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequenceFigure.h"
#include "sequence_editor/SequenceFormat.h"
#include "sequence_editor/SequenceProseView.h"
#include "sequence_editor/SidePanes.h"
#include "sequence_editor/TypingMonitor.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "tests/support/Failures.h"
#include "ui/ChildView.h"
#include "ui/FeatureView.h"
#include "ui/Shapes.h"
#include "ui/SwitchableClusters.h"

namespace quillon::test {
namespace {

class SequenceFigures : public NotebookTest {
 protected:
  // A clip of sequences (DNA unless the kind says peptides) as a copy from a sequence document
  // makes it.
  static std::unique_ptr<TSequenceClipView> Clip(const std::vector<std::string>& residues, const std::string& title,
                                                  int16_t kind = 1) {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(kind);
    TSequenceTree& tree = clip->GetClipDocument()->GetTree();
    for (size_t i = 0; i < residues.size(); ++i) {
      TSequence* s = tree.AddNewSequence(0, "seq" + std::to_string(i + 1), kTreeNewEntryFlags, 0);
      s->InsertResidues(0, residues[i].data(), int32_t(residues[i].size()));
    }
    clip->SetTitle(title);
    clip->FitFrame();
    return clip;
  }

  // Pastes the sequences into the notebook as Edit > Paste does; answers the new figure.
  TChildView* Paste(TNotebookDocument* document, const std::vector<std::string>& residues,
                    const std::string& title = "Alignment", int16_t kind = 1) {
    ClaimClipboard(Clip(residues, title, kind).release());
    return PasteIntoNotebook(document);
  }

  static std::string Residues(TSequence& sequence) {
    std::string out(size_t(sequence.GetLength(0)), '\0');
    out.resize(size_t(sequence.GetResidues(out.data(), int32_t(out.size()), 0, 0)));
    return out;
  }

  // The residues of every sequence figure, in the notebook's order.
  static std::vector<std::vector<std::string>> FigureResidues(TNotebookDocument* document) {
    std::vector<std::vector<std::string>> out;
    if (ViewOf(document) == nullptr) return out;
    for (TView* child : ViewOf(document)->GetChildren()) {
      auto* figure = dynamic_cast<TSequenceView*>(child);
      if (figure == nullptr) continue;
      TSequenceTree* tree = figure->GetSequenceTree();
      out.emplace_back();
      for (int32_t i = 1; i <= tree->GetCount(); ++i) out.back().push_back(Residues(*tree->SequenceAt(i)));
    }
    return out;
  }

  // The notebook's first figure, pasted from two peptides, edited in place with the caret after
  // the first one's residues.
  TSequenceView* TypeableFigure(TNotebookDocument* document) {
    auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"MKV", "MKL"}, "Peptides", 2));
    if (figure == nullptr) return nullptr;
    figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
    figure->GetViewer()->RestoreTextSelection(SavedTextSelection{1, 3, 3}, true);
    qttest::Settle();
    return figure;
  }

  // The figure's size when it shows the residue pane's whole content with the panes beside it.
  static VPoint ContentSize(TSequenceView& figure) {
    TSequenceViewer* viewer = figure.GetViewer();
    const VRect place = viewer->GetScrollingView()->GetFrame();
    const VPoint pane = viewer->GetResiduePane()->GetSize();
    return VPoint{place.top + pane.v, place.left + pane.h};
  }

  static std::string Repeat(const std::string& unit, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += unit;
    return out;
  }
};

const std::string kUnit = "ACGTACGTAAGAATTCTTACGTACGGATCCACGTGAATTCAA";

TEST_F(SequenceFigures, PastedSequencesBecomeAnEditorNoLargerThanTheLargestFigure) {
  TNotebookDocument* document = NewNotebook();
  const std::vector<std::string> residues{Repeat(kUnit, 40), Repeat("TTGACA", 200), Repeat(kUnit, 10)};
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, residues, "Promoters"));
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(figure->GetViewer(), nullptr);
  EXPECT_EQ(figure->GetViewer()->GetFigure(), figure);
  // The figure holds copies of every sequence for the notebook, shown by its editor.
  TSequenceTree* tree = figure->GetSequenceTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_EQ(tree->GetCount(), 3);
  for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(Residues(*tree->SequenceAt(i)), residues[size_t(i - 1)]);
  EXPECT_EQ(figure->GetViewer()->GetTree(), tree);
  EXPECT_EQ(figure->GetInfo()->GetName(), "Promoters");
  // Lines of 50 residues are wider than a figure may be: the figure's own format has shorter
  // lines of whole groups, so that every residue of a line shows (and prints), and the figure
  // takes their width; the pasted sequences' format stays as it was. (The lines were cut at the
  // figure's right edge, 36 to 40 residues of each shown.)
  const VPoint content = ContentSize(*figure);
  EXPECT_LE(content.h, kSequenceFigureMaxWidth);
  EXPECT_EQ(figure->GetBounds().Width(), content.h);
  EXPECT_LE(figure->GetBounds().Height(), content.v);
  EXPECT_EQ(figure->GetViewer()->GetSize().h, figure->GetBounds().Width());
  const TSequenceFormat& format = *figure->GetSequenceFormat();
  EXPECT_LT(format.residuesPerLine, 50);
  EXPECT_EQ(format.residuesPerLine % format.groupSize, 0);
  std::unique_ptr<TSequenceClipView> clip = Clip(residues, "Small");
  EXPECT_EQ(clip->GetFormat()->residuesPerLine, 50);

  // Made outside a notebook it takes the content's size within the limit in each direction.
  std::unique_ptr<TSequenceView> made(TSequenceEditorView::MakeSequenceFigure(*clip, document, VPoint{32767, 342}));
  EXPECT_EQ(made->GetBounds(), (VRect{0, 0, ContentSize(*made).v, ContentSize(*made).h}));
  EXPECT_GT(made->GetBounds().Height(), 900);
  std::unique_ptr<TSequenceView> limited(TSequenceEditorView::MakeSequenceFigure(*clip, document, VPoint{90, 120}));
  EXPECT_EQ(limited->GetBounds(), (VRect{0, 0, 90, 120}));
  std::unique_ptr<TSequenceView> whole(TSequenceEditorView::MakeSequenceFigure(*clip, document, VPoint{32767, 32767}));
  EXPECT_EQ(whole->GetBounds(), (VRect{0, 0, ContentSize(*whole).v, ContentSize(*whole).h}));

  // One sequence still becomes a feature map.
  EXPECT_NE(dynamic_cast<TFeatureView*>(Paste(document, {kUnit})), nullptr);
}

// A map or figure made of pasted sequences goes to a free place of a page, as a results view
// does: not over the map pasted before it (it was put in the middle of the window, over whatever
// lay there, or beside the page where it does not print).
TEST_F(SequenceFigures, PastedSequencesGoToAFreePlaceOfAPage) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = ViewOf(document);
  TChildView* map = Paste(document, {Repeat(kUnit, 12)});
  TChildView* figure = Paste(document, {Repeat(kUnit, 4), Repeat("TTGACA", 20)});
  ASSERT_NE(dynamic_cast<TFeatureView*>(map), nullptr);
  ASSERT_NE(dynamic_cast<TSequenceView*>(figure), nullptr);
  const VRect a = map->GetOuterBounds(), b = figure->GetOuterBounds();
  EXPECT_TRUE(a.bottom <= b.top || b.bottom <= a.top || a.right <= b.left || b.right <= a.left);
  const VRect page = notebook->GetPageRect(1, false);
  for (TChildView* pasted : {map, figure}) {
    EXPECT_GE(pasted->GetBounds().left, page.left);
    EXPECT_LE(pasted->GetBounds().right, page.right);
    EXPECT_GE(pasted->GetBounds().top, page.top);
  }
}

// The texts drawn into a picture, each followed by "|".
struct CDrawnTexts : MPictureVisitor {
  void DrawText(const CPictureState&, Point, const std::string& text) override { all += text + "|"; }
  std::string all;
};

// A figure taller than the page column it is pasted into ends with the column, at the bottom of
// its last whole line band, and says under it which positions it shows; its page prints that
// note. Here the column is on a page the notebook did not have yet (a map filled the first).
// (It was as tall as a page and printed cut at the page's end without a word.)
TEST_F(SequenceFigures, AFigureTallerThanItsColumnEndsWithItAndSaysWhichPositionsItShows) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = ViewOf(document);
  ASSERT_NE(dynamic_cast<TFeatureView*>(Paste(document, {Repeat(kUnit, 100)})), nullptr);
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {Repeat(kUnit, 40), Repeat("TTGACA", 200)}));
  ASSERT_NE(figure, nullptr);
  VRect column;
  ASSERT_TRUE(FindColumnAt(notebook, VPoint{figure->GetBounds().top, figure->GetBounds().left}, column));
  EXPECT_GT(column.top, notebook->GetPageRect(1, false).bottom);
  EXPECT_LE(figure->GetOuterBounds().bottom, column.bottom);
  const VRect note = figure->GetNote();
  ASSERT_FALSE(note.IsEmpty());
  EXPECT_EQ(figure->GetViewer()->GetSize().v, note.top);
  EXPECT_LE(note.bottom, figure->GetShapeRect().bottom);
  // Whole bands of lines show above it.
  const CorridorGeometry geometry = figure->GetViewer()->GetResiduePane()->GetGeometry();
  const int32_t shown = figure->GetViewer()->GetScrollingView()->GetSize().v;
  ASSERT_GT(geometry.lineHeight, 0);
  EXPECT_EQ(shown % geometry.lineHeight, 0);
  const int32_t lastPosition = shown / geometry.lineHeight * geometry.residuesPerLine;
  const std::string expected = "Shown: positions 1 to " + std::to_string(lastPosition) +
                               " of 1 to 1680.|Open the figure in its window to see them all.|";
  auto* printer = dynamic_cast<TStdPrintHandler*>(notebook->GetBehaviorWithIdentifier('prnt'));
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->CountPages(), 2);
  PicHandle page = printer->DrawPagePicture(2);
  ASSERT_NE(page, nullptr);
  CDrawnTexts texts;
  ReadPicture(reinterpret_cast<const uint8_t*>(*page), GetHandleSize(page), texts);
  KillPicture(page);
  EXPECT_NE(texts.all.find(expected), std::string::npos) << texts.all.substr(0, 300);
}

// A figure scrolled down in its own window and put back into the notebook, or scrolled while
// worked in place and then left, shows and prints from its first line, as a figure pasted there
// does. (It kept the scroll position: the notebook and the printed page showed it with its first
// lines cut.)
TEST_F(SequenceFigures, AFigureBackFromItsWindowOrLeftShowsAndPrintsFromItsFirstLine) {
  for (const bool inPlace : {false, true}) {
    SCOPED_TRACE(inPlace ? "worked in place" : "in its own window");
    TNotebookDocument* document = NewNotebook();
    TNotebookView* notebook = ViewOf(document);
    auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {Repeat(kUnit, 40), Repeat("TTGACA", 200)}));
    ASSERT_NE(figure, nullptr);
    TScroller* scroller = figure->GetViewer()->GetScrollingView();
    if (inPlace) {
      figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
      ASSERT_TRUE(figure->IsEditing());
      qttest::Settle();
      qttest::Wheel(WindowOf(document), InWindow(scroller, VPoint{20, 40}), 3);
      qttest::Settle();
      ASSERT_GT(scroller->GetTranslation().v, 0);
      notebook->SetTargetChild(nullptr);
      qttest::Settle();
      ASSERT_FALSE(figure->IsEditing());
    } else {
      TWindow* window = OpenFigureWindow(document, figure);
      ASSERT_NE(window, nullptr);
      qttest::Key(window, "End", cmdKey);
      qttest::Settle();
      ASSERT_GT(scroller->GetTranslation().v, 0);
      window->Close();
      qttest::Settle();
    }
    ASSERT_EQ(figure->GetParent(), notebook);
    EXPECT_EQ(scroller->GetTranslation(), VPoint{});
    ASSERT_FALSE(figure->GetNote().IsEmpty());
    auto* printer = dynamic_cast<TStdPrintHandler*>(notebook->GetBehaviorWithIdentifier('prnt'));
    ASSERT_NE(printer, nullptr);
    PicHandle page = printer->DrawPagePicture(1);
    ASSERT_NE(page, nullptr);
    CDrawnTexts texts;
    ReadPicture(reinterpret_cast<const uint8_t*>(*page), GetHandleSize(page), texts);
    KillPicture(page);
    EXPECT_NE(texts.all.find("Shown: positions 1 to "), std::string::npos) << texts.all.substr(0, 300);
    Close(document);
  }
}

TEST_F(SequenceFigures, ANotebookKeepsTheSequencesSettingsFormatPanesAndSelectionWhenReopened) {
  const std::filesystem::path path = fDir.Path() / "Figure.nbk";
  const std::vector<std::string> residues{Repeat(kUnit, 3), Repeat("GATTACA", 9), "ACGTTGCA"};
  SequenceEditorLayout saved;
  {
    TNotebookDocument* document = NewNotebook();
    auto* figure = dynamic_cast<TSequenceView*>(Paste(document, residues));
    ASSERT_NE(figure, nullptr);
    TSequenceViewer* viewer = figure->GetViewer();
    auto format = figure->GetSequenceFormat()->Clone();
    format->residuesPerLine = 30;
    format->groupSize = 5;
    format->ComputeMetrics();
    figure->SetSequenceFormat(format);
    auto settings = figure->GetAlignmentInfo()->Clone();
    settings->fillFlag = 0;
    settings->scoreColour = RGBColor{0, 0x8000, 0xFFFF};
    settings->adornment.flags = kAdornGreyIdentical;
    figure->SetAlignmentInfo(settings);
    viewer->ToggleNumberColumn();
    viewer->ToggleRuler();
    viewer->SetSequenceSelected(2, true, false);
    viewer->CaptureLayout(saved);
    ASSERT_EQ(saved.selectionKind, LayoutSelection::kSequences);
    SaveAs(document, path);
    Close(document);
  }
  TNotebookDocument* document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(ViewOf(document)->GetChildren().size(), 1u);
  auto* figure = dynamic_cast<TSequenceView*>(ViewOf(document)->GetChildren().front());
  ASSERT_NE(figure, nullptr);
  TSequenceTree* tree = figure->GetSequenceTree();
  ASSERT_EQ(tree->GetCount(), 3);
  for (int32_t i = 1; i <= 3; ++i) {
    EXPECT_EQ(Residues(*tree->SequenceAt(i)), residues[size_t(i - 1)]);
    EXPECT_EQ(tree->SequenceAt(i)->GetName(), "seq" + std::to_string(i));
  }
  EXPECT_EQ(figure->GetSequenceFormat()->residuesPerLine, 30);
  EXPECT_EQ(figure->GetSequenceFormat()->groupSize, 5);
  EXPECT_EQ(figure->GetAlignmentInfo()->fillFlag, 0);
  EXPECT_EQ(figure->GetAlignmentInfo()->scoreColour, (RGBColor{0, 0x8000, 0xFFFF}));
  EXPECT_EQ(figure->GetAlignmentInfo()->adornment.flags, kAdornGreyIdentical);
  TSequenceViewer* viewer = figure->GetViewer();
  SequenceEditorLayout reopened;
  viewer->CaptureLayout(reopened);
  for (EditorPane pane : {EditorPane::kOverview, EditorPane::kRuler, EditorPane::kIndex, EditorPane::kName, EditorPane::kNumber}) {
    EXPECT_EQ(reopened.Pane(pane).present, saved.Pane(pane).present) << int(pane);
    EXPECT_EQ(reopened.Pane(pane).shown, saved.Pane(pane).shown) << int(pane);
  }
  EXPECT_EQ(reopened.Pane(EditorPane::kName).width, saved.Pane(EditorPane::kName).width);
  EXPECT_EQ(reopened.Pane(EditorPane::kNumber).width, saved.Pane(EditorPane::kNumber).width);
  EXPECT_EQ(reopened.selectionKind, saved.selectionKind);
  EXPECT_EQ(reopened.selection, saved.selection);
  EXPECT_TRUE(viewer->IsPaneShown(viewer->GetNumberPane()));
  EXPECT_FALSE(viewer->IsPaneShown(viewer->GetRuler()));
  EXPECT_TRUE(viewer->IsSequenceSelected(2));
  EXPECT_FALSE(viewer->IsSequenceSelected(1));
  EXPECT_EQ(viewer->GetFormat(), figure->GetSequenceFormat());
}

// Each sequence of a figure has an id of its own there, by which its settings find its consensus
// and score rows. The sequences pasted keep the ids their sequence document gave them, which the
// notebook's own count gives again: rows made in the figure take ids no sequence of it holds, so
// that the notebook reopens with the rows where they were and every sequence's residues whole.
TEST_F(SequenceFigures, ConsensusAndScoreRowsComeBackWithoutTakingASequencesPlace) {
  const std::filesystem::path path = fDir.Path() / "Rows.nbk";
  const std::vector<std::string> residues{"MQIFVKTLTG", "MQIYVKTLSG", "MKIFVRTLTG"};
  std::vector<std::string> shown;
  {
    TNotebookDocument* document = NewNotebook();
    auto* figure = dynamic_cast<TSequenceView*>(Paste(document, residues, "Peptides", 2));
    ASSERT_NE(figure, nullptr);
    figure->GetViewer()->ToggleConsensusRow();
    figure->GetViewer()->ToggleScoreRow();
    figure->GetViewer()->CompleteConsensus();
    TSequenceTree* tree = figure->GetSequenceTree();
    ASSERT_EQ(tree->GetCount(), 5);
    for (int32_t i = 1; i <= tree->GetCount(); ++i) {
      EXPECT_EQ(tree->IndexOfId(tree->SequenceAt(i)->GetUniqueID()), i) << "entry " << i << " shares its id";
      shown.push_back(tree->SequenceAt(i)->GetName() + ":" + Residues(*tree->SequenceAt(i)));
    }
    SaveAs(document, path);
    Close(document);
  }
  TNotebookDocument* document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  auto* figure = dynamic_cast<TSequenceView*>(ViewOf(document)->GetChildren().front());
  ASSERT_NE(figure, nullptr);
  TSequenceTree* tree = figure->GetSequenceTree();
  std::vector<std::string> reopened;
  for (int32_t i = 1; i <= tree->GetCount(); ++i)
    reopened.push_back(tree->SequenceAt(i)->GetName() + ":" + Residues(*tree->SequenceAt(i)));
  EXPECT_EQ(reopened, shown);
  ASSERT_EQ(tree->GetCount(), 5);
  EXPECT_EQ(figure->GetViewer()->GetScoreSequence(), tree->SequenceAt(1));
  EXPECT_EQ(figure->GetViewer()->GetConsensusSequence(), tree->SequenceAt(2));
  for (int32_t i = 3; i <= 5; ++i) EXPECT_EQ(Residues(*tree->SequenceAt(i)), residues[size_t(i - 3)]);
}

// A figure stored before its rows took ids of their own may hold a consensus or score row with
// the id of a sequence. Read, the rows keep their ids, by which the settings find them, and the
// sequences take new ones, whether the rows stand above the sequences (where they are made) or
// were moved below them: no sequence is taken for a row, whose residues the next consensus would
// overwrite.
TEST_F(SequenceFigures, AStoredFigureWhoseRowsShareTheSequencesIdsReadsWithEachRowInItsPlace) {
  const std::vector<std::string> residues{"MQIFVKTLTG", "MQIYVKTLSG", "MKIFVRTLTG"};
  for (const bool rowsBelow : {false, true}) {
    SCOPED_TRACE(rowsBelow ? "rows below the sequences" : "rows above the sequences");
    TNotebookDocument* document = NewNotebook();
    auto* figure = dynamic_cast<TSequenceView*>(Paste(document, residues, "Peptides", 2));
    ASSERT_NE(figure, nullptr);
    figure->GetViewer()->ToggleConsensusRow();
    figure->GetViewer()->ToggleScoreRow();
    TSequenceTree* tree = figure->GetSequenceTree();
    ASSERT_EQ(tree->GetCount(), 5);  // the score row, the consensus row, the three sequences
    if (rowsBelow) {
      std::vector<std::pair<TSequence*, uint16_t>> entries;
      for (int32_t i : {3, 4, 5, 1, 2}) entries.emplace_back(tree->SequenceAt(i), tree->Flags(i));
      tree->DetachAll();
      for (const auto& [sequence, flags] : entries) tree->InsertEntry(tree->GetCount() + 1, sequence, flags, 0);
    }
    TSequence* score = figure->GetViewer()->GetScoreSequence();
    TSequence* consensus = figure->GetViewer()->GetConsensusSequence();
    const int32_t scoreAt = tree->IndexOf(score), consensusAt = tree->IndexOf(consensus);
    const int32_t firstSequence = rowsBelow ? 1 : 3;
    CHandleOwner bytes(NewHandle(0));
    {
      TClippingStream out(bytes.Get(), document);
      figure->WriteTo(out);
    }
    std::string stored(*bytes.Get(), size_t(GetHandleSize(bytes.Get())));
    auto bigEndian = [](uint32_t value) {
      return std::string{char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
    };
    // The sequence's stored id (followed by its modification date) becomes the row's.
    auto giveRowsId = [&](const TSequence* sequence, const TSequence* row) {
      const std::string field = bigEndian(uint32_t(sequence->GetUniqueID())) + bigEndian(sequence->GetModificationDate());
      const size_t at = stored.find(field);
      ASSERT_NE(at, std::string::npos);
      ASSERT_EQ(stored.find(field, at + 1), std::string::npos);
      stored.replace(at, 4, bigEndian(uint32_t(row->GetUniqueID())));
    };
    giveRowsId(tree->SequenceAt(firstSequence + 2), score);
    giveRowsId(tree->SequenceAt(firstSequence + 1), consensus);
    std::unique_ptr<TChildView> made(MakeFigureOfKind(kSequenceViewKind, document));
    auto* read = dynamic_cast<TSequenceView*>(made.get());
    ASSERT_NE(read, nullptr);
    CHandleOwner in(StringToHandle(stored));
    TClippingStream stream(in.Get(), document);
    gStreamVersion = kCurrentStreamVersion;
    read->ReadFrom(stream);
    TSequenceTree* back = read->GetSequenceTree();
    ASSERT_EQ(back->GetCount(), 5);
    EXPECT_EQ(read->GetViewer()->GetScoreSequence(), back->SequenceAt(scoreAt));
    EXPECT_EQ(read->GetViewer()->GetConsensusSequence(), back->SequenceAt(consensusAt));
    for (int32_t i = 1; i <= 5; ++i) EXPECT_EQ(back->IndexOfId(back->SequenceAt(i)->GetUniqueID()), i);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(Residues(*back->SequenceAt(firstSequence + i)), residues[size_t(i)]);
    made.reset();  // before its notebook, whose storage holds its residues
    Close(document);
  }
}

// Mend: a figure whose settings named a sequence (an entry without the editor's mark) as its
// consensus or score row, kept up to date, had that sequence's residues overwritten by the
// consensus or replaced by score bytes as its notebook opened; with the score row the notebook,
// saved again, was then refused as damaged. Such settings name no row: the notebook opens, and
// opens again after a save, with every sequence as stored and no row computed into one.
TEST_F(SequenceFigures, SettingsThatNameASequenceAsAComputedRowNameNone) {
  const std::vector<std::string> residues{"MQIFVKTLTG", "MQIYVKTLSG", "MKIFVRTLTG"};
  for (const bool score : {false, true}) {
    SCOPED_TRACE(score ? "score row" : "consensus row");
    const std::filesystem::path first = fDir.Path() / (score ? "Score.nbk" : "Consensus.nbk");
    const std::filesystem::path second = fDir.Path() / (score ? "Score again.nbk" : "Consensus again.nbk");
    {
      TNotebookDocument* document = NewNotebook();
      auto* figure = dynamic_cast<TSequenceView*>(Paste(document, residues, "Peptides", 2));
      ASSERT_NE(figure, nullptr);
      TAlignmentInfo* info = figure->GetAlignmentInfo();
      (score ? info->scoreId : info->consensusId) = figure->GetSequenceTree()->SequenceAt(2)->GetUniqueID();
      info->keepUpdated = true;
      SaveAs(document, first);
      Close(document);
    }
    for (const auto& [from, to] : {std::pair{first, second}, std::pair{second, std::filesystem::path()}}) {
      TNotebookDocument* document = OpenNotebook(from);
      ASSERT_NE(document, nullptr) << from;
      EXPECT_EQ(FigureResidues(document), std::vector<std::vector<std::string>>{residues}) << from;
      auto* figure = dynamic_cast<TSequenceView*>(ViewOf(document)->GetChildren().front());
      ASSERT_NE(figure, nullptr);
      EXPECT_EQ(figure->GetViewer()->GetConsensusSequence(), nullptr);
      EXPECT_EQ(figure->GetViewer()->GetScoreSequence(), nullptr);
      EXPECT_EQ(figure->GetAlignmentInfo()->consensusId, 0);
      EXPECT_EQ(figure->GetAlignmentInfo()->scoreId, 0);
      if (!to.empty()) SaveAs(document, to);
      Close(document);
    }
  }
}

// A Save As that the disk refuses, of a notebook that never had a file, leaves nothing behind
// that a later save trips over: sequences pasted after it (new residue streams) and a Save As
// that succeeds give a file that opens to the figures the notebook showed. The disk refuses the
// first save at its 1st, 2nd, 3rd or 5th write.
TEST_F(SequenceFigures, ASaveAsTheDiskRefusedLeavesTheNextSaveWhole) {
  const auto figures = &FigureResidues;
  for (const int64_t refused : {1, 2, 3, 5}) {
    SCOPED_TRACE(refused);
    TNotebookDocument* document = NewNotebook();
    ASSERT_NE(dynamic_cast<TSequenceView*>(Paste(document, {Repeat(kUnit, 3), "ACGTTGCA"})), nullptr);
    const std::filesystem::path path = fDir.Path() / ("refused at " + std::to_string(refused) + ".nbk");
    {
      FailingWrites full(refused);
      EXPECT_EQ(ErrorOf([&] { SaveAs(document, path); }), dskFulErr);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(document->IsChanged());
    ASSERT_NE(dynamic_cast<TSequenceView*>(Paste(document, {Repeat("GATTACA", 9), Repeat(kUnit, 2)})), nullptr);
    EXPECT_EQ(ErrorOf([&] { SaveAs(document, path); }), 0);
    EXPECT_FALSE(document->IsChanged());
    const std::vector<std::vector<std::string>> shown = figures(document);
    ASSERT_EQ(shown.size(), 2u);
    Close(document);
    TNotebookDocument* reopened = nullptr;
    EXPECT_EQ(ErrorOf([&] { reopened = OpenNotebook(path); }), 0);
    if (reopened != nullptr) {
      EXPECT_EQ(figures(reopened), shown);
      Close(reopened);
    }
  }
}

TEST_F(SequenceFigures, FitToContentEnlargesASmallFigureAndMarksTheNotebookChanged) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {Repeat(kUnit, 2), kUnit}));
  ASSERT_NE(figure, nullptr);
  figure->SetBounds(VRect{20, 30, 60, 100}, false);
  document->SetChangeCount(0);
  figure->InstallViewMenu(kSequenceFigureMenu, true);
  figure->EnableMenuCommands();
  EXPECT_TRUE(IsCommandEnabled(kFitSequenceFigureCommand));
  EXPECT_TRUE(figure->HandleMenuCommand(kFitSequenceFigureCommand));
  const VPoint content = ContentSize(*figure);
  EXPECT_EQ(figure->GetBounds(), (VRect{20, 30, 20 + content.v, 30 + content.h}));
  EXPECT_GT(content.v, 40);
  EXPECT_GT(content.h, 70);
  EXPECT_TRUE(document->IsChanged());
}

// After the notebook is saved, undoing an edit of its figure's sequences leaves it changed, and
// redoing it back to what was saved leaves it unchanged.
TEST_F(SequenceFigures, AfterASaveUndoingAFiguresEditIsAChangeAndTheRedoBackIsNone) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {Repeat(kUnit, 2), kUnit}));
  ASSERT_NE(figure, nullptr);
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  TSequenceViewer* viewer = figure->GetViewer();
  viewer->DeselectAllSequences(false);
  viewer->SetSequenceSelected(1, true, false);
  ASSERT_TRUE(viewer->HandleMenuCommand(kSequenceClearCommand));
  qttest::Settle();
  ASSERT_EQ(figure->GetSequenceTree()->GetCount(), 1);
  SaveAs(document, fDir.Path() / "figure.notebook");
  ASSERT_FALSE(document->IsChanged());
  fApp->UndoLastCommand();
  ASSERT_EQ(figure->GetSequenceTree()->GetCount(), 2);
  EXPECT_TRUE(document->IsChanged());
  fApp->RedoLastCommand();
  ASSERT_EQ(figure->GetSequenceTree()->GetCount(), 1);
  EXPECT_FALSE(document->IsChanged());
}

// Mend: a figure whose rows were all cleared, given an adornment in the adornment dialog, rebuilt
// its consensus over no rows, emptying the consensus row (and made a score row of nothing). The
// consensus row keeps its residues; the dialog ends the clear's command, so an Undo after it
// changes nothing.
TEST_F(SequenceFigures, AnAdornmentChosenWhileEveryRowIsClearedLeavesTheConsensusRowAsItWas) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"ACGTACGT", "ACGAACGA", "TCGTTT"}));
  ASSERT_NE(figure, nullptr);
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  TSequenceViewer* viewer = figure->GetViewer();
  TSequenceTree* tree = figure->GetSequenceTree();
  ASSERT_TRUE(viewer->HandleMenuCommand(kFigureToggleConsensusCommand));
  auto consensus = [&] {
    viewer->CompleteConsensus();
    TSequence* row = viewer->GetConsensusSequence();
    std::string residues(size_t(row->GetLength(0)), '\0');
    residues.resize(size_t(row->GetResidues(residues.data(), int32_t(residues.size()), 0, 0)));
    return residues;
  };
  const std::string before = consensus();
  ASSERT_NE(before, "");
  ASSERT_EQ(tree->GetCount(), 4);
  viewer->DeselectAllSequences(false);
  for (int32_t i = 1; i <= tree->GetCount(); ++i)
    if (tree->SequenceAt(i) != viewer->GetConsensusSequence()) viewer->SetSequenceSelected(i, true, false);
  ASSERT_TRUE(viewer->HandleMenuCommand(kSequenceClearCommand));
  qttest::Settle();
  qttest::Later([&] {
    TWindow* window = TDispatcher::Get()->GetFrontWindow();
    qttest::Click(window, CentreOf(FindIn<TCheckBoxCluster>(window, 'gra ')->FindSubView('chk ')));
    ClickView(window, 'ok  ');
  });
  ASSERT_TRUE(viewer->HandleMenuCommand(kFigureEditAdornmentCommand));
  ASSERT_NE(viewer->GetAlignmentInfo()->adornment.flags, 0);
  EXPECT_EQ(viewer->GetScoreSequence(), nullptr);
  EXPECT_EQ(consensus(), before);
  fApp->UndoLastCommand();
  qttest::Settle();
  EXPECT_EQ(tree->GetCount(), 1);
  EXPECT_EQ(viewer->GetScoreSequence(), nullptr);
  EXPECT_EQ(consensus(), before);
}

TEST_F(SequenceFigures, EditedInPlaceTheFigureHasScrollBarsAndIsFifteenLarger) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {Repeat(kUnit, 30), Repeat(kUnit, 30)}));
  ASSERT_NE(figure, nullptr);
  const VRect before = figure->GetBounds();
  EXPECT_FALSE(figure->IsEditing());
  // A double-click asks the notebook to edit the figure in place.
  TNotebookView* notebook = ViewOf(document);
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  ASSERT_EQ(notebook->GetTargetChild(), figure);
  EXPECT_TRUE(figure->IsEditing());
  EXPECT_TRUE(figure->GetViewer()->HasScrollBars());
  EXPECT_EQ(figure->GetBounds(), (VRect{before.top, before.left, before.bottom + 15, before.right + 15}));
  EXPECT_EQ(figure->GetViewer()->GetSize(), (VPoint{before.Height() + 15, before.Width() + 15}));
  // The residue pane keeps its size; the bars lie beside it, inside the figure.
  TScroller* scroller = figure->GetViewer()->GetScrollingView();
  EXPECT_EQ(scroller->GetFrame().bottom, before.Height());
  EXPECT_EQ(scroller->GetFrame().right, before.Width());
  // Saved while edited, it keeps the bounds it has when the edit ends.
  {
    CHandleOwner bytes(NewHandle(0));
    {
      TClippingStream out(bytes.Get(), document);
      WriteCurrentVersionStamp(out);
      figure->WriteTo(out);
    }
    std::unique_ptr<TChildView> saved(MakeFigureOfKind(kSequenceViewKind, document));
    TClippingStream in(bytes.Get(), document);
    ReadCurrentVersionStamp(in);
    saved->ReadFrom(in);
    EXPECT_EQ(saved->GetBounds(), before);
    EXPECT_EQ(figure->GetBounds().Height(), before.Height() + 15);
  }
  // Ending the edit takes the bars away and restores the bounds; the figure, taller than its
  // column would allow, ends with its note again.
  notebook->SetTargetChild(nullptr);
  EXPECT_FALSE(figure->IsEditing());
  EXPECT_EQ(figure->GetBounds(), before);
  ASSERT_FALSE(figure->GetNote().IsEmpty());
  EXPECT_EQ(scroller->GetFrame().bottom, figure->GetNote().top);
  // Fitted while edited, the figure keeps the bars' room beside the content.
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  EXPECT_TRUE(figure->HandleMenuCommand(kFitSequenceFigureCommand));
  const VPoint content = ContentSize(*figure);
  EXPECT_EQ(figure->GetBounds().Height(), content.v + 15);
  EXPECT_EQ(figure->GetBounds().Width(), content.h + 15);
  notebook->SetTargetChild(nullptr);
  EXPECT_EQ(figure->GetBounds().Height(), content.v);
  EXPECT_EQ(figure->GetBounds().Width(), content.h);

  // A feature map edited in place scrolls with bars too.
  auto* map = dynamic_cast<TFeatureView*>(Paste(document, {Repeat(kUnit, 30)}));
  ASSERT_NE(map, nullptr);
  map->DispatchEvent(kEditFigureInPlaceEvent, map, nullptr);
  EXPECT_TRUE(map->IsEditing());
  notebook->SetTargetChild(nullptr);
  EXPECT_FALSE(map->IsEditing());
}

TEST_F(SequenceFigures, DroppedSequencesBecomeAFigureAndOneSequenceAMap) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = ViewOf(document);
  auto drop = [&](OSType flavor, const std::string& bytes) {
    TDragSession drag;
    TDragItem item(1);
    item.AddFlavor(flavor, bytes);
    drag.AddItem(item);
    VPoint global{200, 150};
    drag.SetLocation(global, 0);
    TParentDragDropCommand command(notebook, drag);
    command.Perform();
    return notebook->GetChildren().empty() ? nullptr : notebook->GetChildren().back();
  };
  auto* figure = dynamic_cast<TSequenceView*>(drop('NUCL', Clip({kUnit, "GGGCCC", "TTAA"}, "Dragged")->ClipDataBytes()));
  ASSERT_NE(figure, nullptr);
  EXPECT_EQ(figure->GetSequenceTree()->GetCount(), 3);
  EXPECT_EQ(figure->GetInfo()->GetName(), "Dragged");
  EXPECT_NE(dynamic_cast<TFeatureView*>(drop('NUC1', Clip({kUnit}, "One")->ClipDataBytes())), nullptr);
  // Bytes that hold no sequences are refused with a message (a damaged stamp) or a failure (cut
  // short), and nothing is added.
  const size_t before = notebook->GetChildren().size();
  (void)drop('NUCL', std::string("\0\x01garbage", 9));
  EXPECT_EQ(notebook->GetChildren().size(), before);
  const std::string whole = Clip({kUnit, "GGGCCC"}, "Cut")->ClipDataBytes();
  EXPECT_THROW(drop('NUCL', whole.substr(0, whole.size() / 2)), CException_AC);
  EXPECT_EQ(notebook->GetChildren().size(), before);
}

// Mend: sequences dropped near a page's right edge, or beside the page, made a figure whose left
// edge stood where they were dropped, hanging past the page onto the desk, where it does not
// print. The figure lands on a page: where it was dropped when it fits there, moved left into the
// column when it hangs past the column's edge only, else at a free place as pasted sequences go.
TEST_F(SequenceFigures, DroppedSequencesLandOnThePage) {
  const std::string bytes = Clip({kUnit, "GGGCCC", "TTAA"}, "Dragged")->ClipDataBytes();
  enum class Where { kAsDropped, kMovedLeft, kOnThePage };
  const struct {
    const char* name;
    VPoint down;  // from the column's top left
    bool fromRight;  // the point's h from the column's right edge instead
    Where where;
  } cases[] = {
      {"well inside the column", {300, 4}, false, Where::kAsDropped},
      {"near the column's right edge", {300, -30}, true, Where::kMovedLeft},
      {"beside the page", {300, 150}, true, Where::kOnThePage},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TNotebookDocument* document = NewNotebook();
    TNotebookView* notebook = ViewOf(document);
    VRect column;
    ASSERT_TRUE(FindColumnAt(notebook, VPoint{200, 200}, column));
    const VPoint at{column.top + c.down.v, (c.fromRight ? column.right : column.left) + c.down.h};
    {
      TDragSession drag;
      TDragItem item(1);
      item.AddFlavor('NUCL', bytes);
      drag.AddItem(item);
      VPoint global = at;
      notebook->LocalToGlobal(global);
      drag.SetLocation(global, 0);
      TParentDragDropCommand command(notebook, drag);
      command.Perform();
    }
    ASSERT_EQ(notebook->GetChildren().size(), 1u);
    TChildView* figure = notebook->GetChildren().back();
    const VRect outer = figure->GetOuterBounds();
    ASSERT_LT(outer.Width(), column.Width()) << "the figure fits a column";
    VRect on;
    ASSERT_TRUE(FindColumnAt(notebook, VPoint{outer.top, outer.left}, on));
    EXPECT_TRUE(outer.left >= on.left && outer.right <= on.right && outer.top >= on.top && outer.bottom <= on.bottom)
        << outer.top << ", " << outer.left << ", " << outer.bottom << ", " << outer.right << " in " << on.top << ", "
        << on.left << ", " << on.bottom << ", " << on.right;
    const VRect bounds = figure->GetBounds();
    if (c.where == Where::kAsDropped) EXPECT_EQ((VPoint{bounds.top, bounds.left}), at);
    if (c.where == Where::kMovedLeft) {
      EXPECT_EQ(bounds.top, at.v);
      EXPECT_EQ(outer.right, column.right);
    }
    Close(document);
  }
}

// The typing monitor follows the DNA document in text mode; keys typed into a protein figure of
// a notebook are that protein's: E is an amino acid, and 3 is no monitor key there.
TEST_F(SequenceFigures, KeysTypedIntoAFigureAreJudgedByItsOwnSequence) {
  ASSERT_NE(GetSequenceMonitor(), nullptr);
  auto* dna = dynamic_cast<TSequenceDocument*>(fApp->NewDocumentWithTitle(kNewDNACommand, "Monitored"));
  ASSERT_NE(dna, nullptr);
  TSequence* monitored = dna->GetTree().AddNewSequence(0, "dna", kTreeNewEntryFlags, 0);
  monitored->InsertResidues(0, "ACGT", 4);
  auto* editor = dynamic_cast<TSequenceDocumentView*>(dna->GetMainWindow()->FindSubView(kEditorViewID));
  ASSERT_NE(editor, nullptr);
  editor->RelayoutPanes();
  dna->GetMainWindow()->Select();
  qttest::Settle();
  editor->RestoreTextSelection(SavedTextSelection{1, 4, 4}, true);
  qttest::Settle();
  ASSERT_EQ(GetSequenceMonitor()->GetCurrentSequence(), monitored);

  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"MKV", "MKL"}, "Peptides", 2));
  ASSERT_NE(figure, nullptr);
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  TSequenceViewer* viewer = figure->GetViewer();
  viewer->RestoreTextSelection(SavedTextSelection{1, 3, 3}, true);
  qttest::Settle();
  ASSERT_EQ(GetSequenceMonitor()->GetCurrentSequence(), monitored);
  qttest::Type(WindowOf(document), "E3");
  qttest::Settle();
  viewer->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(*figure->GetSequenceTree()->SequenceAt(1)), "MKVE");
  EXPECT_EQ(Residues(*monitored), "ACGT");
}

// Mend: keys typed into a pasted sequence figure right after the double-click that opened it for
// editing in place went nowhere without a word: the double-click gives the keys to the figure's
// editor, not to a sequence's residues. With no caret yet, the keys are refused saying where to
// click; once a sequence is being edited, they go in at its caret, also while the editor itself
// has the keys.
TEST_F(SequenceFigures, KeysTypedIntoAFigureJustOpenedWithoutACaretSayWhereToClick) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"MKV", "MKL"}, "Peptides", 2));
  ASSERT_NE(figure, nullptr);
  TSequenceViewer* viewer = figure->GetViewer();
  VRect residues{0, 0, 1, 1};
  viewer->GetResiduePane()->LocalToWindow(residues);
  // The double-click on the first residue, not a drag of the figure pasted selected.
  EditingPreferences.notebookDragAndDrop = 0;
  ScopeGuard dragging([] { EditingPreferences.notebookDragAndDrop = 1; });
  qttest::DoubleClick(WindowOf(document), VPoint{residues.top + 4, residues.left + 4});
  qttest::Settle();
  ASSERT_EQ(ViewOf(document)->GetTargetChild(), figure);
  ASSERT_EQ(viewer->GetTextEditSequence(), nullptr);
  ClearLastAlert();
  qttest::Type(WindowOf(document), "E");
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().text,
            "No sequence is being edited, so what was typed was not put in: click among a sequence's residues first, "
            "then type.");
  EXPECT_EQ(Residues(*figure->GetSequenceTree()->SequenceAt(1)), "MKV");
  EXPECT_EQ(Residues(*figure->GetSequenceTree()->SequenceAt(2)), "MKL");
  // A click puts the caret among the residues: the keys go in there.
  viewer->RestoreTextSelection(SavedTextSelection{1, 3, 3}, true);
  qttest::Settle();
  ClearLastAlert();
  qttest::Type(WindowOf(document), "E");
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().text, "");
  // With the caret kept while the editor itself has the keys (as the figure opened again from a
  // notebook read from its file has them), the keys go in at the caret.
  viewer->BecomeTarget();
  ASSERT_NE(viewer->GetTextEditSequence(), nullptr);
  qttest::Type(WindowOf(document), "W");
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().text, "");
  viewer->SetTextEditSequence(0, false);
  EXPECT_EQ(Residues(*figure->GetSequenceTree()->SequenceAt(1)), "MKVEW");
}

// The text of a figure of proteins goes to other programs: each stop (the stored bullet) as '*'.
TEST_F(SequenceFigures, AProteinFiguresTextWritesItsStopsAsStars) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"MK\xA5W", "W\xA5"}, "Proteins", 2));
  ASSERT_NE(figure, nullptr);
  CMemoryStream_AC text;
  figure->WriteText(text);
  EXPECT_EQ(text.BytesAsString(), "MK*W\rW*\r");
}

TEST_F(SequenceFigures, CopiesOwnTheirSequencesAndBrokenStoredFiguresAreRefused) {
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {kUnit, "GGGCCC"}));
  ASSERT_NE(figure, nullptr);
  std::unique_ptr<TSequenceView> copy(dynamic_cast<TSequenceView*>(figure->Clone(document)));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy->GetViewer(), nullptr);
  EXPECT_EQ(copy->GetViewer()->GetFigure(), copy.get());
  EXPECT_NE(copy->GetSequenceTree(), figure->GetSequenceTree());
  EXPECT_EQ(copy->GetViewer()->GetTree(), copy->GetSequenceTree());
  EXPECT_EQ(Residues(*copy->GetSequenceTree()->SequenceAt(2)), "GGGCCC");
  // Text of the figure: each sequence's residues on a line of its own.
  CMemoryStream_AC text;
  figure->WriteText(text);
  EXPECT_EQ(text.BytesAsString(), kUnit + "\r" + "GGGCCC\r");

  // A stored figure whose kind byte names no sequence kind, or that stops short, is refused
  // with a failure rather than read.
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream out(bytes.Get(), document);
    figure->WriteTo(out);
  }
  const std::string stored(*bytes.Get(), size_t(GetHandleSize(bytes.Get())));
  CHandleOwner dataOnly(NewHandle(0));
  {
    TClippingStream out(dataOnly.Get(), document);
    figure->TDataView::WriteTo(out);
  }
  const size_t kindAt = size_t(GetHandleSize(dataOnly.Get()));
  ASSERT_LT(kindAt, stored.size());
  EXPECT_EQ(uint8_t(stored[kindAt]), 1);
  for (const std::string& broken : {stored.substr(0, kindAt) + '\x03' + stored.substr(kindAt + 1), stored.substr(0, stored.size() - 20)}) {
    std::unique_ptr<TChildView> made(MakeFigureOfKind(kSequenceViewKind, document));
    CHandleOwner in(StringToHandle(broken));
    TClippingStream stream(in.Get(), document);
    gStreamVersion = kCurrentStreamVersion;  // as a current stamp before the figure sets it
    EXPECT_THROW(made->ReadFrom(stream), CException_AC);
  }
}

// A copy of a sequence figure (Edit > Copy, then Paste) shows its sequences in an editor of its
// own with the panes, layout and selection of the one copied; pasted into the same notebook or
// into another after the first has closed, it saves and reopens so.
TEST_F(SequenceFigures, ACopiedFigureKeepsItsEditorThroughPasteSaveAndReopen) {
  const std::vector<std::string> residues{Repeat(kUnit, 3), Repeat("GATTACA", 9), "ACGTTGCA"};
  SequenceEditorLayout saved;
  VPoint content;
  auto sameFigure = [&](TChildView* child, TNotebookDocument*) {
    auto* figure = dynamic_cast<TSequenceView*>(child);
    ASSERT_NE(figure, nullptr);
    TSequenceViewer* viewer = figure->GetViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->GetFigure(), figure);
    ASSERT_NE(viewer->GetResiduePane(), nullptr);
    ASSERT_NE(viewer->GetScrollingView(), nullptr);
    ASSERT_NE(viewer->GetNamePane(), nullptr);
    ASSERT_EQ(viewer->GetTree(), figure->GetSequenceTree());
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(Residues(*viewer->GetTree()->SequenceAt(i)), residues[size_t(i - 1)]);
    EXPECT_EQ(ContentSize(*figure), content);
    EXPECT_EQ(figure->GetSequenceFormat()->residuesPerLine, 30);
    SequenceEditorLayout layout;
    viewer->CaptureLayout(layout);
    for (EditorPane pane : {EditorPane::kOverview, EditorPane::kRuler, EditorPane::kIndex, EditorPane::kName, EditorPane::kNumber}) {
      EXPECT_EQ(layout.Pane(pane).present, saved.Pane(pane).present) << int(pane);
      EXPECT_EQ(layout.Pane(pane).shown, saved.Pane(pane).shown) << int(pane);
      EXPECT_EQ(layout.Pane(pane).width, saved.Pane(pane).width) << int(pane);
    }
    EXPECT_TRUE(viewer->IsSequenceSelected(2));
    EXPECT_FALSE(viewer->IsSequenceSelected(1));
  };
  {
    TNotebookDocument* document = NewNotebook();
    auto* figure = dynamic_cast<TSequenceView*>(Paste(document, residues));
    ASSERT_NE(figure, nullptr);
    auto format = figure->GetSequenceFormat()->Clone();
    format->residuesPerLine = 30;
    format->ComputeMetrics();
    figure->SetSequenceFormat(format);
    TSequenceViewer* viewer = figure->GetViewer();
    viewer->ToggleRuler();
    viewer->SetSequenceSelected(2, true, false);
    viewer->CaptureLayout(saved);
    content = ContentSize(*figure);
    CopyPasteSaveAndReopen(document, figure, sameFigure);
  }
}

// Residues typed into a figure edited in place are in the notebook saved while the typing goes
// on, and the typing goes on into the same sequence after the save: a second save keeps both.
TEST_F(SequenceFigures, ResiduesTypedIntoAFigureAreSavedWithTheNotebook) {
  const std::filesystem::path path = fDir.Path() / "Typed.nbk";
  // A copy of the file as a save left it, read once the typing is over.
  std::vector<std::filesystem::path> copies;
  auto keepCopy = [&] {
    copies.push_back(fDir.Path() / ("Copy " + std::to_string(copies.size() + 1) + ".nbk"));
    std::filesystem::copy_file(path, copies.back());
  };
  auto residuesIn = [&](const std::filesystem::path& file) {
    std::vector<std::string> out;
    TNotebookDocument* reopened = OpenNotebook(file);
    if (reopened == nullptr) return out;
    for (TView* child : ViewOf(reopened)->GetChildren())
      if (auto* figure = dynamic_cast<TSequenceView*>(child)) {
        TSequenceTree* tree = figure->GetSequenceTree();
        for (int32_t i = 1; i <= tree->GetCount(); ++i) out.push_back(Residues(*tree->SequenceAt(i)));
      }
    Close(reopened);
    return out;
  };
  TNotebookDocument* document = NewNotebook();
  auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"MKV", "MKL"}, "Peptides", 2));
  ASSERT_NE(figure, nullptr);
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  figure->GetViewer()->RestoreTextSelection(SavedTextSelection{1, 3, 3}, true);
  qttest::Settle();
  qttest::Type(WindowOf(document), "EW");
  qttest::Settle();
  SaveAs(document, path);
  EXPECT_FALSE(document->IsChanged());
  keepCopy();
  qttest::Type(WindowOf(document), "Q");
  qttest::Settle();
  EXPECT_TRUE(document->IsChanged());
  document->Save();
  keepCopy();
  EXPECT_EQ(residuesIn(copies[0]), (std::vector<std::string>{"MKVEW", "MKL"}));
  EXPECT_EQ(residuesIn(copies[1]), (std::vector<std::string>{"MKVEWQ", "MKL"}));
}

// Mend: File > Revert of a notebook while residues typed into one of its sequence figures were
// held in the figure's pane ended the program: the old window, deleted after the event, handed
// the typed residues back into the notebook's storage after the file had been read into it, where
// the new figure held the same residue stream, and the refusal left a destructor. What the revert
// throws away is dropped: the notebook shows its file again, unchanged, and saves it as it was.
TEST_F(SequenceFigures, RevertingWhileResiduesAreTypedIntoAFigureShowsTheFileAgain) {
  const std::filesystem::path path = fDir.Path() / "Reverted.nbk";
  TNotebookDocument* document = NewNotebook();
  ASSERT_NE(Paste(document, {"MKV", "MKL"}, "Peptides", 2), nullptr);
  SaveAs(document, path);
  Close(document);
  document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  auto* figure = dynamic_cast<TSequenceView*>(ViewOf(document)->GetChildren().at(0));
  ASSERT_NE(figure, nullptr);
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  figure->GetViewer()->RestoreTextSelection(SavedTextSelection{1, 3, 3}, true);
  qttest::Settle();
  qttest::Type(WindowOf(document), "WW");
  qttest::Settle();
  ASSERT_EQ(FigureResidues(document), (std::vector<std::vector<std::string>>{{"MKVWW", "MKL"}}));
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);  // Revert
  });
  fApp->MenuCommandChosen(cRevert);
  qttest::Settle();
  SetAlertPresenter({});
  EXPECT_EQ(alerts.size(), 1u) << "only the question";
  EXPECT_EQ(fApp->CountDocuments(), 1);
  ASSERT_NE(WindowOf(document), nullptr);
  EXPECT_FALSE(document->IsChanged());
  EXPECT_EQ(FigureResidues(document), (std::vector<std::vector<std::string>>{{"MKV", "MKL"}}));
  document->Save();
  Close(document);
  TNotebookDocument* reopened = OpenNotebook(path);
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(FigureResidues(reopened), (std::vector<std::vector<std::string>>{{"MKV", "MKL"}}));
  Close(reopened);
}

// Mend: a notebook closed without saving while residues typed into a figure were held in its pane
// wrote them into its storage as the window was deleted after the event, and a disk that refused
// them ended the program (the failure left the editor's destructor). What the close throws away
// is dropped, never written: nothing is stored, so the question is the only alert (a second one
// said that the residues typed were lost).
TEST_F(SequenceFigures, ClosingWithoutSavingDropsTheResiduesTypedIntoAFigure) {
  TNotebookDocument* document = NewNotebook();
  ASSERT_NE(TypeableFigure(document), nullptr);
  qttest::Type(WindowOf(document), "WW");
  qttest::Settle();
  ASSERT_TRUE(document->IsChanged());
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(2);  // Don't Save
  });
  {
    FailingWrites full(1);
    qttest::Key(WindowOf(document), "w", cmdKey);
    qttest::Settle();
  }
  SetAlertPresenter({});
  EXPECT_EQ(fApp->CountDocuments(), 0);
  EXPECT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
}

// Mend: a Revert that could not read the saved file (cut short, removed or renamed) had let go of
// the document first: a sequence document's window showed nothing and Undo was grey, and a
// notebook's window went while the notebook stayed open (its Save then wrote what the file held
// at its last save). The file is read before anything is let go of: the failure is told, and the
// document, its window, what was typed and its Undo stay as they were, still changed.
// Mend: a file whose blocks read but whose content is damaged inside (the sequence tree, the
// notebook's stream id, its pages) was read only after the document let go: the sequence
// document showed empty, the notebook closed. The content is read on the side as well.
TEST_F(SequenceFigures, ARevertThatCannotReadTheFileLeavesTheDocumentAsItWas) {
  namespace fs = std::filesystem;
  // Two bytes 0xFF at a place of the file: a count or an id read there is negative.
  auto overwrite = [](const fs::path& p, int64_t at) {
    std::fstream file(p, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(at);
    file.write("\xFF\xFF", 2);
  };
  // Whether the damage applies to the document's kind; when it does, the file is damaged. The
  // failure says what became of the document: as it was, or, when the file lost the blocks it
  // still read from it, that those may be lost, that the changes are kept and that Save As writes
  // what is still whole into a new file.
  struct Damage {
    const char* what;
    std::function<bool(const fs::path&, TDocument*)> apply;
    const char* told = "the document is as it was";
    bool lostParts = false;
  };
  const std::vector<Damage> damages = {
      {"cut short", [](const fs::path& p, TDocument*) { fs::resize_file(p, fs::file_size(p) / 2); return true; },
       "may be lost. Changes made since the last save are still in the document", true},
      {"removed", [](const fs::path& p, TDocument*) { return fs::remove(p); }},
      {"renamed", [](const fs::path& p, TDocument*) { fs::rename(p, p.string() + " moved"); return true; }},
      // The sequence tree's count, or the notebook stream's id, where the kind's data begins.
      {"damaged inside its document data",
       [&](const fs::path& p, TDocument*) {
         overwrite(p, int64_t(LocateDocumentDataInFile(SpecFromPath(p)).start));
         return true;
       },
       "another program made its file unreadable, so parts whose bytes it changed may be lost", true},
      // The count of appendixes, two bytes before the ruler's flag that ends the notebook's stream.
      {"damaged inside its notebook's pages",
       [&](const fs::path& p, TDocument* d) {
         auto* notebook = dynamic_cast<TNotebookDocument*>(d);
         if (notebook == nullptr) return false;
         const Common::Range pages = LocateStreamInClosedFile(SpecFromPath(p), uint16_t(notebook->GetNotebookStreamID()));
         overwrite(p, int64_t(pages.start + pages.length) - 3);
         return true;
       },
       "another program made its file unreadable, so parts whose bytes it changed may be lost", true},
  };
  // A document of the kind saved at the path, then typed in; what it shows.
  struct Kind {
    const char* what;
    std::function<TDocument*(const fs::path&)> typedIn;
    std::function<std::string(TDocument*)> shown;
  };
  auto notebookOf = [](TDocument* d) { return dynamic_cast<TNotebookDocument*>(d); };
  const std::vector<Kind> kinds = {
      {"a DNA document typed in as text",
       [&](const fs::path& path) -> TDocument* {
         auto* dna = dynamic_cast<TSequenceDocument*>(fApp->NewDocumentWithTitle(kNewDNACommand, "rev"));
         if (dna == nullptr) return nullptr;
         dna->GetTree().AddNewSequence(0, "dna", kTreeNewEntryFlags, 0)->InsertResidues(0, "ACGT", 4);
         dna->SaveAs(SpecFromPath(path));
         auto* editor = dynamic_cast<TSequenceDocumentView*>(dna->GetMainWindow()->FindSubView(kEditorViewID));
         editor->RelayoutPanes();
         dna->GetMainWindow()->Select();
         qttest::Settle();
         editor->RestoreTextSelection(SavedTextSelection{1, 4, 4}, true);
         qttest::Settle();
         qttest::Type(dna->GetMainWindow(), "ccc");
         qttest::Settle();
         return dna;
       },
       [](TDocument* d) {
         auto* dna = dynamic_cast<TSequenceDocument*>(d);
         return dna->GetTree().GetCount() > 0 ? Residues(*dna->GetTree().SequenceAt(1)) : std::string("(none)");
       }},
      {"a notebook typed in as text",
       [&](const fs::path& path) -> TDocument* {
         TNotebookDocument* notebook = NewNotebook();
         qttest::Type(WindowOf(notebook), "abc");
         qttest::Settle();
         SaveAs(notebook, path);
         qttest::Type(WindowOf(notebook), "def");
         qttest::Settle();
         return notebook;
       },
       [&](TDocument* d) { return ViewOf(notebookOf(d)) != nullptr ? ViewOf(notebookOf(d))->PlainTextUTF8() : std::string("(no window)"); }},
      {"a notebook typed in a sequence figure",
       [&](const fs::path& path) -> TDocument* {
         TNotebookDocument* notebook = NewNotebook();
         if (TypeableFigure(notebook) == nullptr) return nullptr;
         SaveAs(notebook, path);
         qttest::Type(WindowOf(notebook), "WW");
         qttest::Settle();
         return notebook;
       },
       [&](TDocument* d) {
         const std::vector<std::vector<std::string>> figures = FigureResidues(notebookOf(d));
         return figures.empty() ? std::string("(no window)") : figures[0][0];
       }},
  };
  for (const Kind& kind : kinds)
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(kind.what) + ", its file " + damage.what);
      const fs::path path = fDir.Path() / (std::string(kind.what) + " " + damage.what);
      TDocument* document = kind.typedIn(path);
      ASSERT_NE(document, nullptr);
      TWindow* window = document->GetMainWindow();
      const std::string typed = kind.shown(document);
      ASSERT_TRUE(document->IsChanged());
      if (!damage.apply(path, document)) {
        document->Close(true);
        qttest::Settle();
        continue;
      }
      const std::vector<std::string> alerts = RevertAnsweringAlerts(*fApp);
      EXPECT_EQ(alerts.size(), 2u) << "the question, then the failure";
      EXPECT_NE(alerts.back().find(damage.told), std::string::npos) << alerts.back();
      if (damage.lostParts)
        EXPECT_NE(alerts.back().find("Save As writes every part still whole to a new file"), std::string::npos)
            << alerts.back();
      EXPECT_EQ(fApp->CountDocuments(), 1);
      EXPECT_EQ(document->GetMainWindow(), window);
      EXPECT_TRUE(window != nullptr && window->IsShown());
      EXPECT_TRUE(document->IsChanged());
      EXPECT_EQ(kind.shown(document), typed);
      fApp->SetUpMenus();
      EXPECT_TRUE(IsCommandEnabled(cUndo));
      EXPECT_TRUE(IsCommandEnabled(cRevert));
      document->Close(true);
      qttest::Settle();
    }
}

// Mend: once another program cut a notebook's file short or wrote into it in place, Save As and
// Save a Copy were refused as Save is ("cannot be saved whole"), so what was made since the last
// save could only be kept by hand. Into another file they now write the text with its styles, what
// was typed since and every figure whose data is whole, and name in one alert the figure whose
// residues were spoiled; after Save As the notebook is the new file's, read back as it holds it.
// The notebook's pages (written anew at every save) lie after the figures in the file, so a cut
// inside the second figure's residues loses them too: the save writes them from the notebook.
TEST_F(SequenceFigures, SaveAsAfterAnotherProgramSpoiledTheFileKeepsTheTextAndTheFiguresThatAreWhole) {
  namespace fs = std::filesystem;
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(MacRomanToUTF8(alert.message));
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  const std::string spoiled = Repeat("TTGACCAGGATTACA", 200);
  // The text with its bold characters in brackets.
  auto text = [](TNotebookDocument* document) {
    const std::string plain = ViewOf(document)->PlainTextUTF8();
    std::string out;
    bool inBold = false;
    for (size_t i = 0; i < plain.size(); ++i) {
      const bool bold = (GetProseStyle(ViewOf(document)->GetDoc(), int32_t(i), int32_t(i) + 1).faceBits & 1) != 0;
      if (bold != inBold) out += bold ? "[" : "]";
      inBold = bold;
      out += plain[i];
    }
    return out;
  };
  // The second figure, whose residues the file is spoiled inside: a sequence figure of two
  // sequences, or the feature map one sequence pasted makes; how the alert names it.
  struct Spoiled {
    std::vector<std::string> residues;
    const char* named;
  };
  const Spoiled figures[] = {{{spoiled, "GGCCAATT"}, "Sequences \u201CClones\u201D on page 2"},
                             {{spoiled}, "Feature map \u201Cseq1\u201D on page 2"}};
  for (const Spoiled& second : figures)
    for (const SpoiledSaveCase& c : kSpoiledSaveCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + second.named);
      const fs::path path = fDir.Path() / "written.nbk";
      const fs::path other = fDir.Path() / "kept.nbk";
      fs::remove(other);
      TNotebookDocument* document = NewNotebook();
      qttest::Type(WindowOf(document), "Digest of pUC19");
      qttest::Settle();
      ProseStyle bold;
      bold.faceBits = 1;
      bold.faceMask = 1;
      SetProseStyle(ViewOf(document)->GetDoc(), 0, 6, bold, 0);
      ASSERT_NE(Paste(document, {"MKVLAAGIV", "MKLLAAGIV"}, "Peptides", 2), nullptr);
      ASSERT_NE(Paste(document, second.residues, "Clones"), nullptr);
      ASSERT_EQ(ViewOf(document)->GetChildren().size(), 2u);
      SaveAs(document, path);
      ASSERT_FALSE(document->IsChanged());
      // Typed since the save, at the end of the text.
      ViewOf(document)->GetScroller(true)->ScrollTo(VPoint{}, true);  // back up from the second figure
      qttest::Settle();
      ClickAsAPerson(WindowOf(document), InWindow(ViewOf(document), PointOfOffset(ViewOf(document), 3)));
      qttest::Settle();
      qttest::Key(WindowOf(document), "End", cmdKey);
      qttest::Type(WindowOf(document), ", lanes 1 to 4");
      qttest::Settle();
      ASSERT_TRUE(document->IsChanged());
      const std::string typed = ViewOf(document)->PlainTextUTF8();
      ASSERT_EQ(typed, "Digest of pUC19, lanes 1 to 4");
      const std::string styled = text(document);
      ASSERT_EQ(styled, "[Digest] of pUC19, lanes 1 to 4");
      const std::vector<std::vector<std::string>> whole = {{"MKVLAAGIV", "MKLLAAGIV"}};

      const std::string bytes = SpoilFileAfter(path, spoiled.substr(0, 600), c.how);

      // Into the spoiled file itself the save would mix the other program's bytes in.
      alerts.clear();
      document->GetMainWindow()->Select();
      fApp->MenuCommandChosen(cSave);
      qttest::Settle();
      ASSERT_EQ(alerts.size(), 1u);
      EXPECT_NE(alerts[0].find("Save As writes every part still whole to a new file"), std::string::npos) << alerts[0];
      EXPECT_TRUE(document->IsChanged());
      EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));

      alerts.clear();
      {
        CSaveAnswer answer(other);
        document->GetMainWindow()->Select();
        fApp->MenuCommandChosen(c.copy ? cSaveCopy : cSaveAs);
        qttest::Settle();
      }
      EXPECT_EQ(alerts, std::vector<std::string>{"\u201Ckept.nbk\u201D was saved without these figures, whose data lay in "
                                                 "\u201Cwritten.nbk\u201D when another program changed it or cut it short, "
                                                 "and can no longer be read as they were: " +
                                                 std::string(second.named) + ".\r"});
      ASSERT_TRUE(fs::exists(other));
      if (!c.copy) {
        // The window shows what the new file holds.
        EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), "kept.nbk");
        EXPECT_FALSE(document->IsChanged());
        EXPECT_EQ(ViewOf(document)->PlainTextUTF8(), typed);
        EXPECT_EQ(text(document), styled);
        EXPECT_EQ(FigureResidues(document), whole);
        EXPECT_EQ(ViewOf(document)->GetChildren().size(), 1u);
      } else {
        // The notebook keeps its file, its changes and both figures (the residues of the second
        // are lost with the file).
        EXPECT_EQ(MacRomanToUTF8(document->GetTitle()), "written.nbk");
        EXPECT_TRUE(document->IsChanged());
        EXPECT_EQ(ViewOf(document)->GetChildren().size(), 2u);
      }
      EXPECT_TRUE(SameBytes(ReadFileBytes(path), bytes));
      Close(document);

      alerts.clear();
      TNotebookDocument* reopened = OpenNotebook(other);
      ASSERT_NE(reopened, nullptr);
      EXPECT_EQ(alerts, std::vector<std::string>{});
      EXPECT_EQ(ViewOf(reopened)->PlainTextUTF8(), typed);
      EXPECT_EQ(text(reopened), styled);
      EXPECT_EQ(FigureResidues(reopened), whole);
      EXPECT_EQ(ViewOf(reopened)->GetChildren().size(), 1u);
      EXPECT_FALSE(reopened->IsChanged());
      Close(reopened);
    }
}

// What a notebook shows of its figures, for the saves that leave out a figure whose data another
// program spoiled: each figure by its kind and content where it stands on the page (a group's
// members within it), a reference by the figure it finds, a bookmark by its name and figure.
class SpoiledFigureSaves : public SequenceFigures {
 protected:
  // The figure at its place in the container's coordinates: a sequence figure by its residues, a
  // group by its members, a reference by what it finds, another figure by its kind.
  static std::string Describe(TChildView* figure, VPoint origin = {}) {
    const VRect b = figure->GetBounds();
    const VPoint at{origin.v + b.top, origin.h + b.left};
    const std::string place = " at " + std::to_string(at.v) + "," + std::to_string(at.h);
    if (auto* group = dynamic_cast<TGroupView*>(figure)) {
      std::string out = "group(";
      for (TChildView* member : group->GetMembers()) out += (out.back() == '(' ? "" : " ") + Describe(member, at);
      return out + ")";
    }
    if (auto* sequences = dynamic_cast<TSequenceView*>(figure)) {
      std::string out = "sequences";
      TSequenceTree* tree = sequences->GetSequenceTree();
      for (int32_t i = 1; i <= tree->GetCount(); ++i) out += " " + Residues(*tree->SequenceAt(i)).substr(0, 12);
      return out + place;
    }
    if (auto* alias = dynamic_cast<TAliasView*>(figure)) {
      TChildView* original = alias->GetReference() != nullptr ? alias->GetReference()->FindOriginal(true) : nullptr;
      return std::string(alias->GetReference() == nullptr ? "reference to nothing" : "reference to ") +
             (original != nullptr ? "[" + Describe(original) + "]" : alias->GetReference() != nullptr ? "a figure it cannot find" : "");
    }
    return MacRomanToUTF8(figure->GetDescription()) + place;
  }
  // The notebook's figures on its pages, then its bookmarks and appendixes.
  static std::string Shown(TNotebookDocument* document) {
    TNotebookView* view = ViewOf(document);
    std::string out;
    for (TChildView* child : view->GetChildren()) out += Describe(child) + "; ";
    for (int32_t n = 1; view->GetBookmarks() != nullptr && n <= view->GetBookmarks()->GetCount(); ++n)
      out += "bookmark " + view->GetBookmarks()->GetItemName(n) + " of [" + Describe(view->GetBookmarks()->GetBookmarkChild(n)) + "]; ";
    for (int32_t n = 1; view->GetAppendixes() != nullptr && n <= view->GetAppendixes()->GetCount(); ++n)
      out += "appendix " + view->GetAppendixes()->GetItemName(n) + " [" + Describe(view->GetAppendixes()->GetAppendix(n)) + "]; ";
    return out;
  }
  // Groups the figures as Arrange > Group does; answers the group.
  TChildView* Group(TNotebookDocument* document, std::vector<TChildView*> figures) {
    ViewOf(document)->SelectChildren(&figures, true);
    EXPECT_TRUE(ViewOf(document)->HandleMenuCommand(cGroup));
    qttest::Settle();
    return ViewOf(document)->GetSoleSelectedChild();
  }
  // The alert that names the figures a save into another file left out.
  static std::string LeftOutAlert(const std::string& names) {
    return "\u201Ckept.nbk\u201D was saved without these figures, whose data lay in \u201Cwritten.nbk\u201D when another "
           "program changed it or cut it short, and can no longer be read as they were: " + names + ".\r";
  }
  // A sequence figure and how the alert names it.
  static std::string NameOf(TNotebookDocument* document, TChildView* figure, const std::string& name) {
    return "Sequences \u201C" + name + "\u201D on page " +
           std::to_string(GetPageNumberAt(ViewOf(document)->GetPageLayout(), figure->GetBounds().top));
  }

  // Saves the notebook as written.nbk, spoils the residues of the sequences it holds spoiled
  // (past their start, as the case says), and saves it into kept.nbk with Save As or Save a Copy:
  // expects the one alert, what the notebook shows (after Save As, as the new file holds it), and
  // the same once kept.nbk is opened again, without an alert; the text is kept throughout.
  void SaveSpoiledAndExpect(TNotebookDocument* document, const std::string& spoiled, const SpoiledSaveCase& c,
                            const std::string& alert, const std::string& shown,
                            const std::function<void(TNotebookDocument*)>& alsoReopened = {}) {
    namespace fs = std::filesystem;
    std::vector<std::string> alerts;
    SetAlertPresenter([&](const AlertContent& content) {
      alerts.push_back(MacRomanToUTF8(content.message));
      return int16_t(1);
    });
    ScopeGuard presenter([] { SetAlertPresenter({}); });
    const fs::path path = fDir.Path() / "written.nbk", other = fDir.Path() / "kept.nbk";
    fs::remove(other);
    const std::string text = ViewOf(document)->PlainTextUTF8();
    SaveAs(document, path);
    SpoilFileAfter(path, spoiled.substr(0, 600), c.how);
    alerts.clear();
    {
      CSaveAnswer answer(other);
      document->GetMainWindow()->Select();
      fApp->MenuCommandChosen(c.copy ? cSaveCopy : cSaveAs);
      qttest::Settle();
    }
    // After Save a Copy the notebook keeps the figure left out, whose window (when open) tells too
    // that it cannot read its residues as the file holds them.
    ASSERT_FALSE(alerts.empty());
    EXPECT_EQ(alerts[0], alert);
    for (size_t i = 1; i < alerts.size(); ++i)
      EXPECT_TRUE(c.copy && alerts[i].starts_with("“written.nbk” was changed by another program")) << alerts[i];
    ASSERT_TRUE(fs::exists(other));
    EXPECT_EQ(ViewOf(document)->PlainTextUTF8(), text);
    // After Save a Copy the notebook keeps its file, whose spoiled residues it no longer reads.
    if (!c.copy) EXPECT_EQ(Shown(document), shown);
    Close(document);
    alerts.clear();
    TNotebookDocument* reopened = OpenNotebook(other);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(alerts, std::vector<std::string>{});
    EXPECT_EQ(ViewOf(reopened)->PlainTextUTF8(), text);
    EXPECT_EQ(Shown(reopened), shown);
    EXPECT_FALSE(reopened->IsChanged());
    if (alsoReopened) alsoReopened(reopened);
    Close(reopened);
  }
};

// Mend: after another program spoiled a notebook's file, Save As and Save a Copy left a group out
// whole when one of its members kept its residues in the bytes spoiled: its whole members were
// lost with it. The group is written with its whole members where they stood, and the alert names
// the spoiled member alone; a group left with one member is written as that member, an ordinary
// figure where it stood, which the group's bookmark and a reference to the group then find, and
// around which the text flows as it flowed around the group.
TEST_F(SpoiledFigureSaves, AGroupKeepsItsWholeMembersWhenOneOfThemIsLeftOut) {
  const std::string spoiled = Repeat("TTGACCAGGATTACA", 200);
  struct Case {
    const char* what;
    // Groups the rectangle, the peptides and the spoiled clones; answers the outermost group.
    using Grouping = std::function<TChildView*(std::vector<TChildView*>)>;
    std::function<TChildView*(const Grouping&, TChildView* rect, TChildView* peptides, TChildView* clones)> group;
    const char* grouped;  // the group before the save (R the rectangle, P the peptides, C the clones)
    const char* saved;    // what the save keeps of it
    const char* besides = "";  // the figures on the page before it
  };
  const Case cases[] = {
      {"a group of three",
       [](const Case::Grouping& group, TChildView* r, TChildView* p, TChildView* c) { return group({r, p, c}); },
       "group(R P C)", "group(R P)"},
      {"a group of two",
       [](const Case::Grouping& group, TChildView*, TChildView* p, TChildView* c) { return group({p, c}); },
       "group(P C)", "P", "R; "},
      {"a group within a group",
       [](const Case::Grouping& group, TChildView* r, TChildView* p, TChildView* c) {
         TChildView* inner = group({r, c});
         return group({p, inner});
       },
       "group(P group(R C))", "group(P R)"},
  };
  for (const Case& c : cases)
    for (const SpoiledSaveCase& how : kSpoiledSaveCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + how.what);
      TNotebookDocument* document = NewNotebook();
      qttest::Type(WindowOf(document), "Gel of the clones");
      qttest::Settle();
      TChildView* rect = MakeRectangleFigure(ViewOf(document), VRect{300, 300, 340, 420});
      TChildView* peptides = Paste(document, {"MKVLAAGIV", "MKLLAAGIV"}, "Peptides", 2);
      // Pasted last, its residues lie last in the file, where a cut spoils nothing else.
      TChildView* clones = Paste(document, {spoiled, "GGCCAATT"}, "Clones");
      ASSERT_TRUE(rect != nullptr && peptides != nullptr && clones != nullptr);
      // Each figure as it shows at its place, which grouping keeps.
      const std::map<char, std::string> names = {{'R', Describe(rect)}, {'P', Describe(peptides)}, {'C', Describe(clones)}};
      auto spelled = [&](const std::string& shape) {
        std::string out;
        for (char letter : shape) out += names.count(letter) != 0 ? names.at(letter) : std::string(1, letter);
        return out;
      };
      const std::string named = NameOf(document, clones, "Clones");
      TChildView* group = c.group([&](std::vector<TChildView*> figures) { return Group(document, figures); }, rect, peptides, clones);
      ASSERT_NE(group, nullptr);
      ASSERT_EQ(Describe(group), spelled(c.grouped));
      ViewOf(document)->SetChildTextFlow(group, kTextKeptNearerEdge, false);
      ViewOf(document)->SetChildStandoff(group, VPoint{12, 10}, false);
      ViewOf(document)->MakeBookmarks().AddBookmark("Gel", group);
      ASSERT_NE(group->PlaceAliasBeside("Gel"), nullptr);
      qttest::Settle();
      const std::string kept = spelled(c.saved);
      SaveSpoiledAndExpect(document, spoiled, how, LeftOutAlert(named),
                           spelled(c.besides) + kept + "; reference to [" + kept + "]; bookmark Gel of [" + kept + "]; ",
                           [](TNotebookDocument* reopened) {
                             const TBookmarkList* bookmarks = ViewOf(reopened)->GetBookmarks();
                             ASSERT_TRUE(bookmarks != nullptr && bookmarks->GetCount() == 1);
                             TChildView* stands = bookmarks->GetBookmarkChild(1);
                             EXPECT_EQ(stands->GetTextFlow(), kTextKeptNearerEdge);
                             EXPECT_EQ(stands->GetStandoff(), (VPoint{12, 10}));
                           });
    }
}

// Mend: after another program spoiled a notebook's file, Save As and Save a Copy left out the
// figure whose residues lay in the bytes spoiled, but not what referred to it: a reference figure
// (of the figure, or of it moved among the appendixes) was written referring to a figure the new
// file does not hold, which a figure made later could take the identifier of. The reference is
// written referring to nothing; a bookmark goes with its figure; a figure open in its own window
// is left out with its placeholder; the text flows as if the figure was never there. The alert
// names the figure left out, and only it (the reference still shows as it did).
TEST_F(SpoiledFigureSaves, WhatReferredToAFigureLeftOutIsSavedReferringToNothing) {
  const std::string spoiled = Repeat("TTGACCAGGATTACA", 200);
  // A text that fills the page around the figures (numbered, so that each line differs).
  std::string text;
  for (int i = 1; i <= 150; ++i) text += "Lane " + std::to_string(i) + " of the digest ran as the ladder said it would. ";
  struct Case {
    const char* what;
    // Refers to the clones in the notebook; answers where the alert says they stand ("" for the page).
    std::function<std::string(TNotebookDocument*, TChildView* peptides, TChildView* clones)> refer;
    const char* saved;  // what the save shows (P the peptides)
    bool flowsAsIfNeverThere = true;  // the text (no figure stands in the clones' place)
  };
  const Case cases[] = {
      {"a reference to it",
       [](TNotebookDocument*, TChildView*, TChildView* clones) {
         EXPECT_NE(clones->PlaceAliasBeside("Clones"), nullptr);
         return std::string();
       },
       "P; reference to nothing; "},
      {"a reference to it left in its place when it went among the appendixes",
       [](TNotebookDocument* d, TChildView*, TChildView* clones) {
         EXPECT_TRUE(clones->RemoveFromParent(true, "Clones"));
         ViewOf(d)->MakeAppendixes().AddAppendix("Clones", clones);
         return std::string("among the appendixes");
       },
       "P; reference to nothing; ", false},
      {"a bookmark of it beside a bookmark of the whole figure",
       [](TNotebookDocument* d, TChildView* peptides, TChildView* clones) {
         ViewOf(d)->MakeBookmarks().AddBookmark("Clones", clones);
         ViewOf(d)->MakeBookmarks().AddBookmark("Peptides", peptides);
         return std::string();
       },
       "P; bookmark Peptides of [P]; "},
      {"its placeholder while it is open in its own window",
       [](TNotebookDocument* d, TChildView*, TChildView* clones) {
         EXPECT_NE(OpenFigureWindow(d, clones), nullptr);
         return std::string();
       },
       "P; "},
  };
  // The text's lines as laid out: where every tenth character stands.
  auto lines = [](TNotebookDocument* document) {
    std::vector<VPoint> out;
    TNotebookView* view = ViewOf(document);
    ProseTextHeight(view->GetDoc(), true);
    for (int32_t at = 0; at < view->GetTextLength(); at += 10) out.push_back(PointOfOffset(view, at));
    return out;
  };
  // The text and the peptides alone, as a notebook that never held the clones lays them out.
  std::vector<VPoint> unspoiled;
  {
    TNotebookDocument* document = NewNotebook();
    ViewOf(document)->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true, false);
    ASSERT_NE(Paste(document, {"MKVLAAGIV", "MKLLAAGIV"}, "Peptides", 2), nullptr);
    unspoiled = lines(document);
    Close(document);
  }
  for (const Case& c : cases)
    for (const SpoiledSaveCase& how : kSpoiledSaveCases) {
      SCOPED_TRACE(std::string(c.what) + ", " + how.what);
      TNotebookDocument* document = NewNotebook();
      ViewOf(document)->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), true, false);
      TChildView* peptides = Paste(document, {"MKVLAAGIV", "MKLLAAGIV"}, "Peptides", 2);
      TChildView* clones = Paste(document, {spoiled, "GGCCAATT"}, "Clones");
      ASSERT_TRUE(peptides != nullptr && clones != nullptr);
      ASSERT_NE(lines(document), unspoiled) << "the text flows around the clones: " << Describe(clones);
      const std::string p = Describe(peptides);
      std::string named = NameOf(document, clones, "Clones");
      if (const std::string where = c.refer(document, peptides, clones); !where.empty())
        named = named.substr(0, named.find(" on page ")) + " " + where;
      qttest::Settle();
      std::string shown = c.saved;
      shown.replace(shown.find('P'), 1, p);
      if (const size_t again = shown.find("[P]"); again != std::string::npos) shown.replace(again + 1, 1, p);
      SaveSpoiledAndExpect(document, spoiled, how, LeftOutAlert(named), shown);
      if (!c.flowsAsIfNeverThere) continue;
      TNotebookDocument* reopened = OpenNotebook(fDir.Path() / "kept.nbk");
      ASSERT_NE(reopened, nullptr);
      EXPECT_EQ(lines(reopened), unspoiled);
      Close(reopened);
    }
}

// A column Clear, Cut or Backspace over the row of a figure whose residues are being typed in,
// refused by the disk from each of its first writes on, leaves every row as it was, the typed
// residues with it, and the notebook's change count as it was; done whole, its undo gives the rows
// back. (The figure's text pane kept the typed row out of the change: a refused Clear dropped its
// typed residues.)
TEST_F(SequenceFigures, ARefusedEditOfTheRowBeingTypedInLeavesEveryRowAsItWas) {
  struct Edit {
    const char* name;
    CommandNumber command;
    const char* key;  // pressed in place of the command, when given
  };
  const Edit edits[] = {{"clear", kSequenceClearCommand, nullptr},
                        {"cut", kSequenceCutCommand, nullptr},
                        {"backspace", 0, "Backspace"}};
  std::string alert;
  SetAlertPresenter([&](const AlertContent& content) {
    if (alert.empty()) alert = content.message;
    return int16_t(1);
  });
  struct Presenter {
    ~Presenter() { SetAlertPresenter({}); }
  } presenter;
  auto rows = [](TSequenceView& figure) {
    std::string out;
    TSequenceTree* tree = figure.GetSequenceTree();
    for (int32_t i = 1; i <= tree->GetCount(); ++i) out += Residues(*tree->SequenceAt(i)) + "\n";
    return out;
  };
  for (const Edit& edit : edits) {
    for (int64_t failAt = 0; failAt <= 9; ++failAt) {
      SCOPED_TRACE(std::string(edit.name) + (failAt == 0 ? std::string(", not refused") : ", refused at write " + std::to_string(failAt)));
      TNotebookDocument* document = NewNotebook();
      auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"ACGT--ACGTAC", "AC-TTGCA--GT", "ACGTTG-AACGT"}));
      ASSERT_NE(figure, nullptr);
      figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
      TSequenceViewer* viewer = figure->GetViewer();
      viewer->RestoreTextSelection(SavedTextSelection{2, 3, 3}, true);
      qttest::Settle();
      qttest::Type(WindowOf(document), "GAT");
      qttest::Settle();
      TSequence* typed = figure->GetSequenceTree()->SequenceAt(2);
      ASSERT_EQ(viewer->GetTextPane()->GetSequence(), typed);
      ASSERT_EQ(Residues(*typed), "AC-GATTTGCA--GT");
      viewer->DeselectAll(false);
      viewer->GetResiduePane()->SetColumnSelection(ResidueSpan{5, 8}, false);
      static_cast<TEventHandler*>(viewer->GetResiduePane())->BecomeTarget();
      const std::string before = rows(*figure);
      const int32_t changes = document->GetChangeCount();
      alert.clear();
      {
        FailingWrites full(failAt == 0 ? INT64_MAX : failAt);
        if (edit.key != nullptr) qttest::Key(WindowOf(document), edit.key);
        else fApp->MenuCommandChosen(edit.command);
        qttest::Settle();
      }
      if (failAt == 0 || alert.empty()) {
        ASSERT_TRUE(alert.empty()) << alert;
        EXPECT_NE(rows(*figure), before);
        fApp->UndoLastCommand();
        qttest::Settle();
        EXPECT_EQ(rows(*figure), before) << "undone";
      } else {
        // The change was taken back whole, or the typed residues could not be stored first and stay
        // where they were typed.
        const bool kept = alert.find("The residues typed could not be stored") == 0;
        EXPECT_TRUE(kept || alert.find("The change could not be made, so \xD2" + document->GetTitle() + "\xD3 is as it was before it.") == 0) << alert;
        if (kept) EXPECT_EQ(viewer->GetTextPane()->GetSequence(), typed);
        EXPECT_EQ(rows(*figure), before);
        EXPECT_EQ(document->GetChangeCount(), changes);
      }
      Close(document);
    }
  }
}

// Mend: a click into a figure's row from another row that the caret was only put in, once notebook
// text was typed since, stored the other row's residues all the same, as a change of the notebook's
// storage that wrote the typed text out first; a disk that refused that brought the alert that the
// residues typed could not be stored, and the other row stayed the one edited. A row nothing was
// typed into goes back as it is: nothing is written, no alert comes, and the row clicked is the one
// edited. Residues typed into the row still go back as a change, whose refusal keeps them in the
// row and says so.
TEST_F(SequenceFigures, LeavingARowNothingWasTypedIntoWritesNothing) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  struct Presenter {
    ~Presenter() { SetAlertPresenter({}); }
  } presenter;
  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "residues typed into row 2" : "nothing typed into row 2");
    TNotebookDocument* document = NewNotebook();
    TWindow* window = WindowOf(document);
    qttest::Type(window, "abc ");
    qttest::Settle();
    auto* figure = dynamic_cast<TSequenceView*>(Paste(document, {"ACGTACGTAA", "ACCTACGGTT"}));
    ASSERT_NE(figure, nullptr);
    figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
    qttest::Settle();
    TSequenceViewer* viewer = figure->GetViewer();
    TSequenceCodonView* residues = viewer->GetResiduePane();
    auto rowPoint = [&](int32_t row) {
      const VRect r = residues->GetGeometry().RowRect(1, row);
      return InWindow(residues, VPoint{(r.top + r.bottom) / 2, r.left + 3 * (r.right - r.left) / 4});
    };
    ClickAsAPerson(window, rowPoint(2));
    TSequence* second = figure->GetSequenceTree()->SequenceAt(2);
    ASSERT_EQ(viewer->GetTextPane()->GetSequence(), second);
    if (typed) {
      qttest::Type(window, "GG");
      qttest::Settle();
    }
    const std::string rowTwo = Residues(*second);
    ClickAsAPerson(window, InWindow(ViewOf(document), PointOfOffset(ViewOf(document), 1)));
    qttest::Type(window, "def");
    qttest::Settle();
    // The figure edited in place again (the click into the text ended that), the caret still in
    // row 2.
    DoubleClickAsAPerson(window, rowPoint(1));
    qttest::Settle();
    ASSERT_EQ(ViewOf(document)->GetTargetChild(), figure);
    ASSERT_EQ(viewer->GetTextPane()->GetSequence(), second);
    alerts.clear();
    {
      FailingWrites full(1);
      ClickAsAPerson(window, rowPoint(1));
      qttest::Settle();
    }
    EXPECT_EQ(Residues(*second), rowTwo);
    if (!typed) {
      EXPECT_TRUE(alerts.empty()) << ::testing::PrintToString(alerts);
      EXPECT_EQ(viewer->GetTextPane()->GetSequence(), figure->GetSequenceTree()->SequenceAt(1));
    } else {
      ASSERT_EQ(alerts.size(), 1u) << ::testing::PrintToString(alerts);
      EXPECT_EQ(alerts[0].find("The residues typed could not be stored"), 0u) << alerts[0];
      EXPECT_EQ(viewer->GetTextPane()->GetSequence(), second);
    }
    // The notebook saves whole once the disk writes again.
    const std::filesystem::path path = fDir.Path() / (typed ? "typed.nbk" : "untyped.nbk");
    SaveAs(document, path);
    const std::vector<std::vector<std::string>> shown = FigureResidues(document);
    const std::string text = ViewOf(document)->PlainTextUTF8();
    Close(document);
    TNotebookDocument* reopened = OpenNotebook(path);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(FigureResidues(reopened), shown);
    EXPECT_EQ(ViewOf(reopened)->PlainTextUTF8(), text);
    Close(reopened);
  }
}

}  // namespace
}  // namespace quillon::test
