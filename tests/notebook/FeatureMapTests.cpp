// Feature maps in notebooks: a sequence pasted into a notebook becomes a map laid out in whole
// groups; restriction sites of the shipped enzyme list and translations are put on it; its text
// is selected by position; its residues are replaced by pasted text; and a notebook holding it
// saves and reopens with its sequence, features, display settings and selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "analyses/dna/EnzymeList.h"
#include "app/DocumentKinds.h"
#include "app/Preferences.h"
#include "notebook/FigureCommands.h"
#include "notebook/NotebookView.h"
#include "notebook/ViewPlacement.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Scroller.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/FeatureMapCommands.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceClipboard.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/FeatureView.h"
#include "ui/NameChooser.h"

namespace quillon::test {
namespace {

class FeatureMaps : public NotebookTest {
 protected:
  void SetUp() override {
    // The shipped enzyme lists and codon tables of the build's bundle.
    setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
    NotebookTest::SetUp();
    // Again with the bundle set, in place of the ones the program's start made.
    FreePreferencesAndDataFolders();
    InitPreferencesAndDataFolders();
  }
  // Pastes one DNA sequence into the notebook as File > Paste does; answers the map.
  TSequenceFeatureView* PasteSequence(TNotebookDocument* document, const std::string& residues,
                                      const std::string& name = "pUC-like") {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(1);
    TSequence* s = clip->GetClipDocument()->GetTree().AddNewSequence(0, name, kTreeNewEntryFlags, 0);
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    clip->FitFrame();
    ClaimClipboard(clip.release());
    TNotebookView* notebook = ViewOf(document);
    const size_t before = notebook->GetChildren().size();
    EXPECT_TRUE(notebook->HandleMenuCommand(cPaste));
    qttest::Settle();
    if (notebook->GetChildren().size() != before + 1) return nullptr;
    auto* figure = dynamic_cast<TFeatureView*>(notebook->GetChildren().back());
    if (figure == nullptr) return nullptr;
    return dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
  }

  static std::string Residues(TSequenceFeatureView& map) {
    CMemoryStream_AC out;
    map.WriteText(out);
    return out.BytesAsString();
  }

  static std::vector<std::string> SiteNames(TSequenceFeatureView& map) {
    std::vector<std::string> names;
    for (const FeatureSite& site : map.GetSites())
      names.push_back(map.GetSites().EnzymeOf(site).name + "@" + std::to_string(site.start));
    return names;
  }

  static void FindSites(TSequenceFeatureView& map, const std::vector<std::string>& enzymes) {
    TEnzymeList chosen;
    for (const std::string& e : enzymes) chosen.AppendName(e);
    TSiteSearchCommand command(&map, 1, LoadChosenSites(1, "REBASE Enzymes", chosen), 0,
                               map.GetSequence()->GetLength(0));
    command.Perform();
  }
};

// 40 residues between and around two EcoRI sites (a palindrome) and a BamHI site.
const std::string kInsert = "ACGTACGTAAGAATTCTTACGTACGGATCCACGTGAATTCAA";

TEST_F(FeatureMaps, APastedSequenceBecomesAMapInWholeGroupsWithNumbersBeside) {
  TNotebookDocument* document = NewNotebook();
  std::string residues;
  for (int i = 0; i < 20; ++i) residues += kInsert;
  TSequenceFeatureView* map = PasteSequence(document, residues);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Residues(*map), residues);
  TSequenceLineArray& lines = map->GetLines();
  ASSERT_GT(lines.GetCount(), 1);
  for (int32_t i = 1; i < lines.GetCount(); ++i)
    EXPECT_EQ((lines.GetLineEnd(i) - lines.GetLineStart(i)) % 10, 0) << "line " << i;
  EXPECT_EQ(lines.GetLineEnd(lines.GetCount()), int32_t(residues.size()));
  EXPECT_GT(map->GetDisplay().leftNumberWidth, 0);
  EXPECT_GT(map->LeftArea(), 0);
  // The frame follows the layout, and the figure shows the whole map.
  EXPECT_EQ(map->GetSize().v, lines.totalHeight);
  auto* figure = dynamic_cast<TFeatureView*>(ViewOf(document)->GetChildren().back());
  EXPECT_EQ(figure->GetBounds().Height(), lines.totalHeight);
  // A figure made narrower than the map's natural width is fitted to the lines it wraps into.
  {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(1);
    TSequence* s = clip->GetClipDocument()->GetTree().AddNewSequence(0, "narrow", kTreeNewEntryFlags, 0);
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    clip->FitFrame();
    std::unique_ptr<TFeatureView> narrow(MakeFeatureFigure(*clip, document, VPoint{32767, 200}));
    ASSERT_NE(narrow, nullptr);
    auto* pane = dynamic_cast<TSequenceFeatureView*>(narrow->GetPane());
    EXPECT_EQ(narrow->GetBounds().Width(), 200);
    EXPECT_EQ(narrow->GetBounds().Height(), pane->GetLines().totalHeight);
  }
  // A width below one residue lays out nothing, and a usable width brings the lines back.
  const int32_t width = map->GetSize().h;
  map->SetLayoutWidth(map->LeftArea() + map->RightArea() + 1);
  EXPECT_EQ(lines.GetCount(), 0);
  map->SetLayoutWidth(width);
  EXPECT_GT(lines.GetCount(), 1);
}

// The texts drawn into a picture, each followed by "|".
struct CDrawnTexts : MPictureVisitor {
  void DrawText(const CPictureState&, Point, const std::string& text) override { all += text + "|"; }
  std::string all;
};

// A map taller than a page column (4,368 residues, 88 lines) ends with the column it lands in,
// at the bottom of its last whole line, and says under it which residues it shows; its page
// prints that note and its first line. (It was made as tall as a page from the top of the page,
// above the printable area, and printed cut at the page's end without a word.)
TEST_F(FeatureMaps, AMapTallerThanItsColumnEndsWithItAndSaysWhichResiduesItShows) {
  TNotebookDocument* document = NewNotebook();
  std::string residues;
  for (int i = 0; i < 104; ++i) residues += kInsert;
  TSequenceFeatureView* map = PasteSequence(document, residues);
  ASSERT_NE(map, nullptr);
  TNotebookView* notebook = ViewOf(document);
  auto* figure = dynamic_cast<TFeatureView*>(notebook->GetChildren().back());
  ASSERT_NE(figure, nullptr);
  VRect column;
  ASSERT_TRUE(FindColumnAt(notebook, VPoint{figure->GetBounds().top, figure->GetBounds().left}, column));
  EXPECT_GE(figure->GetOuterBounds().top, column.top);
  EXPECT_LE(figure->GetOuterBounds().bottom, column.bottom);
  ASSERT_GT(map->GetLines().totalHeight, figure->GetBounds().Height());
  // The map shows whole lines down to the note, which lies inside the figure.
  const VRect note = figure->GetNote();
  ASSERT_FALSE(note.IsEmpty());
  const int32_t shownHeight = map->GetScroller()->GetSize().v;
  EXPECT_EQ(map->WholeLinesBottom(shownHeight), shownHeight);
  EXPECT_EQ(note.top, shownHeight);
  EXPECT_LE(note.bottom, figure->GetShapeRect().bottom);
  const int32_t lastShown = map->GetLines().LineAtV(shownHeight - 1);
  const std::string shownTo = std::to_string(map->GetLines().GetLineEnd(lastShown));
  const std::string expected = "Shown: residues 1 to " + shownTo + " of 1 to 4368.|Open the map in its window to see them all.";
  // Printed, the page holds the map's first and last shown lines and the note.
  auto* printer = dynamic_cast<TStdPrintHandler*>(notebook->GetBehaviorWithIdentifier('prnt'));
  ASSERT_NE(printer, nullptr);
  PicHandle page = printer->DrawPagePicture(1);
  ASSERT_NE(page, nullptr);
  CDrawnTexts texts;
  ReadPicture(reinterpret_cast<const uint8_t*>(*page), GetHandleSize(page), texts);
  KillPicture(page);
  EXPECT_NE(texts.all.find(expected + "|"), std::string::npos) << texts.all.substr(0, 300);
  EXPECT_NE(texts.all.find("|1|"), std::string::npos);
  EXPECT_NE(texts.all.find("|" + shownTo + "|"), std::string::npos);
  // Edited in place it shows the whole map, scrolled, without the note; done, the note is back.
  figure->BeginEditing();
  EXPECT_TRUE(figure->GetNote().IsEmpty());
  figure->EndEditing();
  EXPECT_EQ(figure->GetNote(), note);
}

TEST_F(FeatureMaps, RestrictionSitesComeFromTheShippedListOncePerOccurrenceAndKeepTheirNames) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, kInsert);
  ASSERT_NE(map, nullptr);
  // A chosen name the file does not hold takes no other enzyme's name with it.
  FindSites(*map, {"AaaNotAnEnzyme", "BamHI", "EcoRI"});
  std::vector<std::string> names = SiteNames(*map);
  EXPECT_EQ(names, (std::vector<std::string>{"EcoRI@10", "BamHI@24", "EcoRI@34"}));
  EXPECT_EQ(map->GetSelectionKind(), FeatureSelection::kSites);
  EXPECT_EQ(map->GetSites().GetEnzymes().GetCount(), 2);
  // Sites take a band above their lines.
  EXPECT_GT(map->GetLines().GetLine(1).siteBand, 0);
  // A click on a site's label selects it and puts the insertion point at its cut.
  const FeatureSite site = map->GetSites().At(1);
  map->SetSelectionKind(FeatureSelection::kText, false);
  map->SelectAllSites(false, false);
  const VPoint onLabel{map->GetLines().GetTextTop(1) - site.tierTop - 2, site.x + 2};
  EXPECT_EQ(map->HitPart(onLabel), FeaturePart::kSites);
  EXPECT_EQ(map->SiteAt(onLabel), 1);
  EXPECT_EQ(map->CutPosition(site), 11);  // G^AATTC
}

TEST_F(FeatureMaps, PositionsUnderPointsFollowTheCellsAndTheLineEnds) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, std::string(200, 'A'));
  ASSERT_NE(map, nullptr);
  TSequenceLineArray& lines = map->GetLines();
  const int32_t cell = map->GetSegments().At(1).charWidth;
  const int32_t v = lines.GetTextTop(2) + 2;
  EXPECT_EQ(map->PositionAt(VPoint{0, 100}), 0);
  EXPECT_EQ(map->PositionAt(VPoint{lines.totalHeight + 5, 10}), 200);
  EXPECT_EQ(map->PositionAt(VPoint{v, 0}), lines.GetLineStart(2));
  EXPECT_EQ(map->PositionAt(VPoint{v, map->GetSize().h - 1}), lines.GetLineEnd(2));
  // The right half of the third residue's cell gives the position after it.
  EXPECT_EQ(map->PositionAt(VPoint{v, map->LeftArea() + 2 * cell + cell * 3 / 4}), lines.GetLineStart(2) + 3);
  EXPECT_EQ(map->PositionAt(VPoint{v, map->LeftArea() + 2 * cell + cell / 4}), lines.GetLineStart(2) + 2);
  // The gap between the left numbers and the text belongs to the text.
  EXPECT_EQ(map->HitPart(VPoint{v, map->LeftArea() - 1}), FeaturePart::kText);
  EXPECT_EQ(map->HitPart(VPoint{v, 0}), FeaturePart::kColumns);
}

TEST_F(FeatureMaps, PastedTextReplacesTheResiduesAndDropsFeaturesPastTheEnd) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, kInsert);
  ASSERT_NE(map, nullptr);
  FindSites(*map, {"EcoRI"});
  map->SetTextSelection(5, 30, false);
  map->GetSegments().SetGroupSize(3, 1);
  ASSERT_GT(map->GetSegments().GetCount(), 1);
  CMemoryStream_AC text(std::string("gg aat\rTCC 12 acgt"));
  map->PasteText(text);
  EXPECT_EQ(Residues(*map), "ggaatTCCacgt");
  ASSERT_EQ(map->GetSegments().GetCount(), 1);
  EXPECT_EQ(map->GetSegments().At(1).end, 12);
  EXPECT_EQ(map->GetSites().GetCount(), 0);
  int32_t s = 0, e = 0;
  map->GetTextSelection(s, e);
  EXPECT_LE(e, 12);
  EXPECT_EQ(map->GetLines().GetLineEnd(map->GetLines().GetCount()), 12);
}

TEST_F(FeatureMaps, CopiesHoldTheWholeSelectionAndTheTranslationLetters) {
  TNotebookDocument* document = NewNotebook();
  std::string residues;
  while (residues.size() < 40000) residues += "ATGGCTTAA";
  TSequenceFeatureView* map = PasteSequence(document, residues);
  ASSERT_NE(map, nullptr);
  map->SetTextSelection(0, 40000, false);
  // Longer than 32767 characters: copied whole.
  EXPECT_EQ(TFeatureCopyCommand::SelectedResidues(*map), residues.substr(0, 40000));
  map->SetTextSelection(0, 600, false);
  TTranslationCommand translate(map, "E. coli K12", 0, 600);
  translate.Perform();
  ASSERT_EQ(map->GetRegions().GetCount(), 1);
  EXPECT_EQ(map->GetSelectionKind(), FeatureSelection::kRegions);
  const std::string letters = TFeatureCopyCommand::RegionTranslation(*map);
  ASSERT_EQ(letters.size(), 600u);  // 200 codons
  EXPECT_EQ(letters.substr(0, 9), "MetAlaTer");
  EXPECT_GT(map->GetRegions().BandHeight(0, 600), 0);
}

TEST_F(FeatureMaps, ANotebookKeepsTheMapItsFeaturesDisplayAndSelectionWhenReopened) {
  const std::filesystem::path path = fDir.Path() / "Map.nbk";
  std::string residues;
  for (int i = 0; i < 12; ++i) residues += kInsert;
  int32_t lineCount = 0;
  {
    TNotebookDocument* document = NewNotebook();
    TSequenceFeatureView* map = PasteSequence(document, residues);
    ASSERT_NE(map, nullptr);
    FindSites(*map, {"BamHI", "EcoRI"});
    TTranslationCommand translate(map, "E. coli K12", 3, 63);
    translate.Perform();
    FeatureDisplaySettings settings = map->GetDisplay();
    settings.showComplement = true;
    settings.showSeparators = true;
    settings.leftMargin = 40;
    map->ApplyFeatureLayout(settings, false);
    map->SetSelectionKind(FeatureSelection::kText, false);
    map->SetTextSelection(20, 50, false);
    map->GetSegments().SetGroupSize(3, 1);
    map->LayoutAll();
    lineCount = map->GetLines().GetCount();
    SaveAs(document, path);
    Close(document);
  }
  TNotebookDocument* document = OpenNotebook(path);
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(ViewOf(document)->GetChildren().size(), 1u);
  auto* figure = dynamic_cast<TFeatureView*>(ViewOf(document)->GetChildren().front());
  ASSERT_NE(figure, nullptr);
  auto* map = dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Residues(*map), residues);
  EXPECT_EQ(map->GetSites().GetCount(), 36);
  EXPECT_EQ(map->GetRegions().GetCount(), 1);
  EXPECT_EQ(map->GetRegions().At(1).texts[2]->size(), 20u);
  EXPECT_TRUE(map->GetDisplay().showComplement);
  EXPECT_TRUE(map->GetDisplay().showSeparators);
  EXPECT_EQ(map->GetDisplay().leftMargin, 40);
  int32_t s = 0, e = 0;
  map->GetTextSelection(s, e);
  EXPECT_EQ(s, 20);
  EXPECT_EQ(e, 50);
  int32_t size = 0;
  EXPECT_TRUE(map->GetSegments().GetGroupSize(size, 1));
  EXPECT_EQ(size, 3);
  EXPECT_EQ(map->GetLines().GetCount(), lineCount);
  EXPECT_EQ(map->GetLines().complementShift, 1);
}

}  // namespace
}  // namespace quillon::test
