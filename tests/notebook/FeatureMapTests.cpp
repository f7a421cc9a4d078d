// Feature maps in notebooks: a sequence pasted into a notebook becomes a map laid out in whole
// groups; restriction sites of the shipped enzyme list and translations are put on it; its text
// is selected by position; its residues are replaced by pasted text; and a notebook holding it
// saves and reopens with its sequence, features, display settings and selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include "analyses/dna/EnzymeList.h"
#include "analyses/protein/ProteaseList.h"
#include "app/DataFolderRegistry.h"
#include "app/ClippingStream.h"
#include "app/DocumentKinds.h"
#include "app/Preferences.h"
#include "app/VersionStamp.h"
#include "notebook/FigureCommands.h"
#include "notebook/NotebookView.h"
#include "notebook/ViewPlacement.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/files/Files.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Scroller.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/FeatureMapCommands.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceClipboard.h"
#include "tables/TableDataView.h"
#include "tables/TableFigure.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/notebook/NotebookTestSupport.h"
#include "ui/ChildView.h"
#include "ui/DocumentFormatTable.h"
#include "ui/FeatureView.h"
#include "ui/FormatDefinition.h"
#include "ui/NameChooser.h"

namespace quillon::test {
namespace {

class FeatureMaps : public BundledNotebookTest {
 protected:
  // Pastes one sequence (DNA unless the kind says peptide) into the notebook as File > Paste
  // does; answers the map.
  TSequenceFeatureView* PasteSequence(TNotebookDocument* document, const std::string& residues,
                                      const std::string& name = "pUC-like", int16_t kind = 1) {
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(kind);
    TSequence* s = clip->GetClipDocument()->GetTree().AddNewSequence(0, name, kTreeNewEntryFlags, 0);
    s->InsertResidues(0, residues.data(), int32_t(residues.size()));
    clip->FitFrame();
    ClaimClipboard(clip.release());
    auto* figure = dynamic_cast<TFeatureView*>(PasteIntoNotebook(document));
    if (figure == nullptr) return nullptr;
    return dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
  }

  // A map taller than a page column (4,368 residues, 88 lines) pasted into the notebook; its figure.
  TFeatureView* PasteTallMap(TNotebookDocument* document);

  // Opens the notebook as File > Open does; its one figure, a feature map, or null.
  TFeatureView* OpenSoleMap(const std::filesystem::path& path, TNotebookDocument** opened = nullptr) {
    TNotebookDocument* document = OpenNotebook(path);
    if (opened != nullptr) *opened = document;
    if (document == nullptr || ViewOf(document)->GetChildren().size() != 1) return nullptr;
    return dynamic_cast<TFeatureView*>(ViewOf(document)->GetChildren().front());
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

  // The map as the clipboard and notebooks store it, and a new map read from such bytes.
  static std::string WrittenMap(TSequenceFeatureView& map, TNotebookDocument* document) {
    CHandleOwner bytes(NewHandle(0));
    {
      TClippingStream out(bytes.Get(), document);
      map.WriteTo(out);
    }
    return std::string(*bytes.Get(), size_t(GetHandleSize(bytes.Get())));
  }
  static std::unique_ptr<TSequenceFeatureView> ReadMap(const std::string& stored, TNotebookDocument* document) {
    auto map = std::make_unique<TSequenceFeatureView>();
    map->SetDocument(document);
    CHandleOwner bytes(StringToHandle(stored));
    TClippingStream in(bytes.Get(), document);
    gStreamVersion = kCurrentStreamVersion;  // as a current stamp before the map sets it
    map->ReadFrom(in);
    return map;
  }

  static void FindSites(TSequenceFeatureView& map, const std::vector<std::string>& enzymes) {
    TEnzymeList chosen;
    for (const std::string& e : enzymes) chosen.AppendName(e);
    TSiteSearchCommand command(&map, 1, LoadChosenSites(1, "REBASE Enzymes", chosen), 0,
                               map.GetSequence()->GetLength(0));
    command.Perform();
  }

  // The residues pasted as a map with its BamHI and EcoRI sites found and residues 3 to 63
  // translated (E. coli K12), shown with the complement (and separators when asked) and a left
  // margin of 40; null when the paste made no map.
  TSequenceFeatureView* PasteAnnotatedMap(TNotebookDocument* document, const std::string& residues, bool separators) {
    TSequenceFeatureView* map = PasteSequence(document, residues);
    if (map == nullptr) return nullptr;
    FindSites(*map, {"BamHI", "EcoRI"});
    TTranslationCommand translate(map, "E. coli K12", 3, 63);
    translate.Perform();
    FeatureDisplaySettings settings = map->GetDisplay();
    settings.showComplement = true;
    settings.showSeparators = separators;
    settings.leftMargin = 40;
    map->ApplyFeatureLayout(settings, false);
    return map;
  }
};

// 40 residues between and around two EcoRI sites (a palindrome) and a BamHI site.
const std::string kInsert = "ACGTACGTAAGAATTCTTACGTACGGATCCACGTGAATTCAA";

TFeatureView* FeatureMaps::PasteTallMap(TNotebookDocument* document) {
  std::string residues;
  for (int i = 0; i < 104; ++i) residues += kInsert;
  if (PasteSequence(document, residues) == nullptr) return nullptr;
  return dynamic_cast<TFeatureView*>(ViewOf(document)->GetChildren().back());
}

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

// The texts the notebook prints on its first page, each followed by "|".
std::string MapFirstPageTexts(TNotebookView* notebook) {
  auto* printer = dynamic_cast<TStdPrintHandler*>(notebook->GetBehaviorWithIdentifier('prnt'));
  if (printer == nullptr) return {};
  PicHandle page = printer->DrawPagePicture(1);
  if (page == nullptr) return {};
  CDrawnTexts texts;
  ReadPicture(reinterpret_cast<const uint8_t*>(*page), GetHandleSize(page), texts);
  KillPicture(page);
  return texts.all;
}

// A map taller than a page column (4,368 residues, 88 lines) ends with the column it lands in,
// at the bottom of its last whole line, and says under it which residues it shows; its page
// prints that note and its first line. (It was made as tall as a page from the top of the page,
// above the printable area, and printed cut at the page's end without a word.)
TEST_F(FeatureMaps, AMapTallerThanItsColumnEndsWithItAndSaysWhichResiduesItShows) {
  TNotebookDocument* document = NewNotebook();
  TFeatureView* figure = PasteTallMap(document);
  ASSERT_NE(figure, nullptr);
  auto* map = dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
  TNotebookView* notebook = ViewOf(document);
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
  const std::string printed = MapFirstPageTexts(notebook);
  EXPECT_NE(printed.find(expected + "|"), std::string::npos) << printed.substr(0, 300);
  EXPECT_NE(printed.find("|1|"), std::string::npos);
  EXPECT_NE(printed.find("|" + shownTo + "|"), std::string::npos);
  // Edited in place it shows the whole map, scrolled, without the note; done, the note is back.
  figure->BeginEditing();
  EXPECT_TRUE(figure->GetNote().IsEmpty());
  figure->EndEditing();
  EXPECT_EQ(figure->GetNote(), note);
}

// Takes print jobs in place of the printing system and keeps, for each page, every record of its
// picture as a line of text: what is drawn and where.
class CPrintedRecords : public MPrintHost, public MPictureVisitor {
 public:
  CPrintedRecords() : fPrevious(GetPrintHost()) { SetPrintHost(this); }
  ~CPrintedRecords() override { SetPrintHost(fPrevious); }
  bool HasPrinter() override { return true; }
  bool RunPageSetupDialog(TPrintInfo&) override { return false; }
  bool RunPrintDialog(TPrintInfo&, CPrintJobSettings&) override { return true; }
  std::unique_ptr<MPrintJob> StartJob(const TPrintInfo&, const CPrintJobSettings&) override {
    printed.clear();
    return std::make_unique<Job>(this);
  }
  void Begin(const Rect& frame, Fixed, Fixed) override { printed += "page " + Of(frame) + "\n"; }
  void DrawLine(const CPictureState&, Point from, Point to) override {
    printed += "line " + Of(from) + " " + Of(to) + "\n";
  }
  void DrawText(const CPictureState&, Point pen, const std::string& text) override {
    printed += "text " + Of(pen) + " " + text + "\n";
  }
  void DrawShape(const CPictureState&, GrafVerb verb, PicShape shape, const Rect& r, int16_t, int16_t,
                 const Pattern*) override {
    printed += "shape " + std::to_string(int(verb)) + " " + std::to_string(int(shape)) + " " + Of(r) + "\n";
  }
  void DrawPoly(const CPictureState&, GrafVerb verb, const std::vector<Point>& points, const Pattern*) override {
    printed += "polygon " + std::to_string(int(verb));
    for (Point p : points) printed += " " + Of(p);
    printed += "\n";
  }
  void DrawRgn(const CPictureState&, GrafVerb verb, const MacRegion&, const Pattern*) override {
    printed += "region " + std::to_string(int(verb)) + "\n";
  }
  void DrawBits(const CPictureState&, const CPictureBits& bits) override { printed += "image " + Of(bits.dstRect) + "\n"; }
  std::string printed;

 private:
  static std::string Of(Point p) { return std::to_string(p.h) + "," + std::to_string(p.v); }
  static std::string Of(const Rect& r) { return Of(Point{r.top, r.left}) + "-" + Of(Point{r.bottom, r.right}); }
  class Job : public MPrintJob {
   public:
    explicit Job(CPrintedRecords* host) : fHost(host) {}
    void BeginPage() override {}
    void DrawPicture(PicHandle picture, const VRect&) override {
      ReadPicture(reinterpret_cast<const uint8_t*>(*picture), GetHandleSize(picture), *fHost);
    }
    void EndPage() override {}
    void Finish() override {}
    void Abort() override {}

   private:
    CPrintedRecords* fHost;
  };
  MPrintHost* fPrevious;
};

// A notebook prints the same whether or not a figure in it is being worked in: a map worked in
// prints without its scroll bars and with the note that says which residues it shows, and is
// worked in again after. (It printed its scroll bar over the residue numbers and no note.)
TEST_F(FeatureMaps, ANotebookPrintsTheSameWhileAMapInItIsWorkedIn) {
  TNotebookDocument* document = NewNotebook();
  TNotebookView* notebook = ViewOf(document);
  auto* printer = dynamic_cast<TStdPrintHandler*>(notebook->GetBehaviorWithIdentifier('prnt'));
  ASSERT_NE(printer, nullptr);
  TFeatureView* figure = PasteTallMap(document);
  ASSERT_NE(figure, nullptr);
  auto* map = dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
  CPrintedRecords host;
  printer->PrintToPDF(fDir.Path() / "Notes.pdf");
  const std::string alone = host.printed;
  ASSERT_NE(alone.find("Shown: residues 1 to "), std::string::npos);
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  ASSERT_TRUE(figure->IsEditing());
  map->SetTextSelection(20, 30, true);
  printer->PrintToPDF(fDir.Path() / "Notes.pdf");
  EXPECT_EQ(host.printed, alone);
  // Worked in as before, with its selection.
  EXPECT_TRUE(figure->IsEditing());
  EXPECT_EQ(notebook->GetTargetChild(), figure);
  int32_t start = 0, end = 0;
  map->GetTextSelection(start, end);
  EXPECT_EQ(std::pair(start, end), std::pair(20, 30));
}

// A map scrolled down in its own window and put back into the notebook (its window closed, or
// returned from the appendixes) shows and prints from its first line, as a map pasted there does;
// so does a map read from a notebook stored with its map scrolled. (It kept the window's scroll
// position: the notebook and the printed page showed the map with its first lines cut.)
TEST_F(FeatureMaps, AMapBackInTheNotebookShowsAndPrintsFromItsFirstLine) {
  std::string residues;
  for (int i = 0; i < 104; ++i) residues += kInsert;
  // The map shows its first residue, and (when printed) its page holds that residue's line and
  // the note that says so.
  auto showsFirstLine = [](TNotebookDocument* document, TFeatureView* figure, bool printed) {
    TScroller* scroller = figure->GetPane()->GetScroller();
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(scroller->GetTranslation(), VPoint{});
    ASSERT_FALSE(figure->GetNote().IsEmpty());
    TFeatureMapPane::ShownResidues shown;
    ASSERT_TRUE(figure->GetPane()->GetShownResidues(0, scroller->GetSize().v, shown));
    EXPECT_EQ(shown.first, 1);
    if (!printed) return;
    const std::string page = MapFirstPageTexts(ViewOf(document));
    EXPECT_NE(page.find("Shown: residues 1 to " + std::to_string(shown.last) + " of 1 to 4368.|"), std::string::npos)
        << page.substr(0, 300);
    EXPECT_NE(page.find("|1|"), std::string::npos) << page.substr(0, 600);
  };
  for (const bool appendix : {false, true}) {
    SCOPED_TRACE(appendix ? "returned from the appendixes" : "window closed");
    TNotebookDocument* document = NewNotebook();
    ASSERT_NE(PasteSequence(document, residues), nullptr);
    TNotebookView* notebook = ViewOf(document);
    auto* figure = dynamic_cast<TFeatureView*>(notebook->GetChildren().back());
    ASSERT_NE(figure, nullptr);
    TWindow* window = nullptr;
    if (appendix) {
      ASSERT_TRUE(figure->RemoveFromParent(false, Str255{}));
      notebook->MakeAppendixes().AddAppendix("pUC", figure);
      figure->RevealInWindow(true);
      qttest::Settle();
      window = figure->GetWindow();
    } else {
      window = OpenFigureWindow(document, figure);
    }
    ASSERT_NE(window, nullptr);
    qttest::Key(window, "End", cmdKey);
    qttest::Settle();
    ASSERT_GT(figure->GetPane()->GetScroller()->GetTranslation().v, 0);
    if (appendix) {
      figure->PlaceInParent(notebook, nullptr);
      notebook->GetAppendixes()->ReleaseItem(notebook->GetAppendixes()->IndexOfFigure(figure));
    }
    window->Close();
    qttest::Settle();
    ASSERT_EQ(figure->GetParent(), notebook);
    // (A returned appendix is placed in the middle of what the window shows, which may lie above
    // the page's margin: its print is not this test's concern.)
    showsFirstLine(document, figure, !appendix);
    Close(document);
  }
  // Scrolled with the wheel while worked in place and then left: it
  // shows and prints from its first line too. (It kept the scroll, its first line cut in half.)
  {
    TNotebookDocument* document = NewNotebook();
    TSequenceFeatureView* map = PasteSequence(document, residues);
    ASSERT_NE(map, nullptr);
    TNotebookView* notebook = ViewOf(document);
    auto* figure = dynamic_cast<TFeatureView*>(notebook->GetChildren().back());
    ASSERT_NE(figure, nullptr);
    figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
    ASSERT_TRUE(figure->IsEditing());
    qttest::Settle();
    qttest::Wheel(WindowOf(document), InWindow(map, VPoint{20, 40}), 3);
    qttest::Settle();
    const int32_t top = map->GetScroller()->GetTranslation().v;
    ASSERT_GT(top, 0);
    notebook->SetTargetChild(nullptr);
    qttest::Settle();
    ASSERT_FALSE(figure->IsEditing());
    SCOPED_TRACE("left after being worked in place");
    showsFirstLine(document, figure, true);
    Close(document);
  }
  // A notebook stored with its map scrolled (as earlier versions stored a map put back from its
  // window) opens with the map at its first line.
  const std::filesystem::path path = fDir.Path() / "Scrolled.nbk";
  {
    TNotebookDocument* document = NewNotebook();
    TSequenceFeatureView* map = PasteSequence(document, residues);
    ASSERT_NE(map, nullptr);
    map->GetScroller()->ScrollTo(VPoint{600, 0}, false);
    ASSERT_GT(map->GetScroller()->GetTranslation().v, 0);
    SaveAs(document, path);
    Close(document);
  }
  TNotebookDocument* document = nullptr;
  TFeatureView* figure = OpenSoleMap(path, &document);
  ASSERT_NE(figure, nullptr);
  showsFirstLine(document, figure, true);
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

// A chosen enzyme or protease whose record has no site is reported by name and left out; the
// others keep their sites.
TEST_F(FeatureMaps, EnzymesAndProteasesWithoutASiteAreReportedAndLeftOut) {
  const std::filesystem::path folder = gDataFolderRegistry->LocateFolderPath(kEnzymeFolderKey);
  // The lists go again with the test: other tests list the folder's files.
  ScopeGuard removeLists([&] {
    std::error_code ec;
    std::filesystem::remove(folder / "Blank Enzymes.ls0", ec);
    std::filesystem::remove(folder / "Blank Proteases.ls1", ec);
  });
  const Str255 enzymes = SaveEnzymeListFile("Blank Enzymes", {{"BamHI", "GGATCC", 1, 5}, {"Blank", "", 0, 0}});
  CMemoryStream_AC proteases;
  WriteFileVersionStamp(proteases, kCurrentStreamVersion, kOldestFileReader);
  proteases.WriteLong(2);
  for (const auto& [name, site] : {std::pair{"Blank", ""}, std::pair{"Trypsin", "[KR]'-{P}"}}) {
    proteases.WritePString(name);
    proteases.WritePString(site);
    proteases.WriteLong(0);
  }
  const std::string bytes = proteases.BytesAsString();
  WriteFileSafely(folder / "Blank Proteases.ls1", bytes.data(), bytes.size(), kProteaseListType, kApplicationSignature);
  struct Case {
    int16_t kind;
    Str255 list;
    std::string kept;
  };
  for (const Case& c : {Case{1, enzymes, "BamHI"}, Case{2, "Blank Proteases.ls1", "Trypsin"}}) {
    SCOPED_TRACE(c.kind);
    std::unique_ptr<TNameList> chosen = NewEnzymeList(c.kind);
    chosen->AppendName("Blank");
    chosen->AppendName(c.kept);
    ClearLastAlert();
    const std::vector<ChosenSite> sites = LoadChosenSites(c.kind, c.list, *chosen);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].name, c.kept);
    EXPECT_NE(GetLastAlert().text.find("Blank"), std::string::npos) << GetLastAlert().text;
  }
}

// Find Cleavage Sites and Find Restriction Sites take the list as their popup shows it, without its
// file's extension (".ls1", ".ls0"), as the analyses do; the whole file name, as settings stored
// earlier hold it, finds it too; a list of neither name is said to be missing, by its name.
TEST_F(FeatureMaps, TheSitesCommandsFindAListByTheNameItsPopupShows) {
  struct Case {
    int16_t kind;
    const char* list;
    const char* chosen;
  };
  for (const Case& c : {Case{2, "Proteases", "CNBr"}, Case{2, "Proteases.ls1", "CNBr"},
                        Case{1, "REBASE Enzymes", "BamHI"}, Case{1, "REBASE Enzymes.ls0", "BamHI"}}) {
    SCOPED_TRACE(c.list);
    std::unique_ptr<TNameList> chosen = NewEnzymeList(c.kind);
    chosen->AppendName(c.chosen);
    const std::vector<ChosenSite> sites = LoadChosenSites(c.kind, c.list, *chosen);
    ASSERT_EQ(sites.size(), 1u);
    EXPECT_EQ(sites[0].name, c.chosen);
    EXPECT_FALSE(sites[0].pattern.empty());
  }
  TProteinEnzymeList chosen;
  chosen.AppendName("CNBr");
  try {
    LoadChosenSites(2, "No Such Proteases", chosen);
    ADD_FAILURE() << "a missing list was read";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetError(), fnfErr);
    EXPECT_EQ(e.GetDetail(), "No Such Proteases");
  }
}

// Cleavage sites of several proteases each carry the name of the protease whose pattern found
// them, also after a chosen name the list does not hold.
TEST_F(FeatureMaps, CleavageSitesKeepTheNamesOfTheirProteases) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, "GAKGMGRGMA", "peptide", 2);
  ASSERT_NE(map, nullptr);
  TProteinEnzymeList chosen;
  for (const char* name : {"AaaNotAProtease", "CNBr", "Trypsin"}) chosen.AppendName(name);
  TSiteSearchCommand command(map, 2, LoadChosenSites(2, kShippedProteaseList, chosen), 0,
                             map->GetSequence()->GetLength(0));
  command.Perform();
  const std::string residues = Residues(*map);
  std::multiset<std::string> found;
  for (const FeatureSite& site : map->GetSites()) {
    const std::string name = map->GetSites().EnzymeOf(site).name;
    found.insert(name);
    const char residue = residues.at(size_t(site.start));
    EXPECT_EQ(name, residue == 'M' ? "CNBr" : "Trypsin") << "site at " << site.start << " (" << residue << ")";
  }
  EXPECT_EQ(found, (std::multiset<std::string>{"CNBr", "CNBr", "Trypsin", "Trypsin"}));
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
  // Longer than 32767 characters: copied whole, onto the clipboard.
  EXPECT_EQ(TFeatureCopyCommand::SelectedResidues(*map), residues.substr(0, 40000));
  TFeatureCopyCommand copy(map, false);
  copy.Perform();
  std::string copied;
  ASSERT_EQ(GetScrapFlavorData(kTextFlavor, copied), noErr);
  EXPECT_EQ(copied, residues.substr(0, 40000));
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

// A protein map's text and its copies go to other programs: each stop (the stored bullet) as '*'.
TEST_F(FeatureMaps, AProteinMapsTextAndCopiesWriteItsStopsAsStars) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, "MK\xA5WA\xA5", "protein", 2);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(Residues(*map), "MK*WA*");
  map->SetTextSelection(1, 6, false);
  EXPECT_EQ(TFeatureCopyCommand::SelectedResidues(*map), "K*WA*");
}

// Made narrower than one residue, the map has no lines: a click still deselects its sites.
TEST_F(FeatureMaps, AMapWithoutLinesTakesClicksWhileSitesAreSelected) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, kInsert);
  ASSERT_NE(map, nullptr);
  auto* figure = dynamic_cast<TFeatureView*>(ViewOf(document)->GetChildren().back());
  figure->DispatchEvent(kEditFigureInPlaceEvent, figure, nullptr);
  FindSites(*map, {"EcoRI"});
  ASSERT_EQ(map->GetSelectionKind(), FeatureSelection::kSites);
  map->SetLayoutWidth(map->LeftArea() + map->RightArea() + 1);
  ASSERT_EQ(map->GetLines().GetCount(), 0);
  qttest::Settle();
  VPoint at{0, map->LeftArea()};
  map->LocalToWindow(at);
  ClearLastAlert();
  qttest::Click(WindowOf(document), at);
  qttest::Settle();
  EXPECT_EQ(GetLastAlert().id, 0) << GetLastAlert().text;
  EXPECT_EQ(map->GetSelectionKind(), FeatureSelection::kText);
}

// A selection shorter than a codon translates into a region without a stretch: it is drawn (with
// nothing under the residues), stored and read back.
TEST_F(FeatureMaps, TranslationsShorterThanACodonDrawNothingAndReadBack) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, kInsert);
  ASSERT_NE(map, nullptr);
  for (int32_t length : {1, 2}) {
    SCOPED_TRACE(length);
    map->SetTextSelection(10, 10 + length, false);
    TTranslationCommand translate(map, "E. coli K12", 10, 10 + length);
    translate.Perform();
    ASSERT_TRUE(map->Focus());
    EXPECT_NO_THROW(map->Draw(VRect{0, 0, map->GetSize().v, map->GetSize().h}));
  }
  ASSERT_EQ(map->GetRegions().GetCount(), 2);
  std::unique_ptr<TSequenceFeatureView> back = ReadMap(WrittenMap(*map, document), document);
  EXPECT_EQ(back->GetRegions().GetCount(), 2);
}

// Stored maps that name no sequence kind, with a region starting before the sequence, or whose
// translated stretches are not whole pairs in order inside their region, are refused as damaged
// rather than read.
TEST_F(FeatureMaps, DamagedStoredMapsAreRefused) {
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, kInsert);
  ASSERT_NE(map, nullptr);
  TTranslationCommand translate(map, "E. coli K12", 3, 30);
  translate.Perform();
  ASSERT_EQ(map->GetRegions().GetCount(), 1);
  const std::string stored = WrittenMap(*map, document);
  EXPECT_NO_THROW(ReadMap(stored, document));
  CHandleOwner paneOnly(NewHandle(0));
  {
    TClippingStream out(paneOnly.Get(), document);
    map->TFeatureMapPane::WriteTo(out);
  }
  const size_t kindAt = size_t(GetHandleSize(paneOnly.Get()));
  ASSERT_EQ(uint8_t(stored.at(kindAt)), 1);
  std::vector<std::string> damaged{stored.substr(0, kindAt) + '\x03' + stored.substr(kindAt + 1)};
  // Stretches of the region [3, 30): part of a pair, one reaching out of the region on either
  // side, and two that overlap.
  auto pairs = [](std::initializer_list<int32_t> values) {
    std::string bytes;
    for (int32_t v : values)
      for (int shift : {24, 16, 8, 0}) bytes.push_back(char(uint32_t(v) >> shift));
    return bytes;
  };
  FeatureRegion& region = map->GetRegions().At(1);
  const FeatureText kept = region.texts[3];
  for (const std::string& bad : {pairs({3, 30}).substr(0, 5), pairs({0, 27}), pairs({3, 33}), pairs({3, 15, 12, 30})}) {
    region.texts[3] = bad;
    damaged.push_back(WrittenMap(*map, document));
  }
  region.texts[3] = kept;
  // A region starting before the first residue.
  region.start = -2147483645;
  region.texts[3] = pairs({-2147483645, 30});
  damaged.push_back(WrittenMap(*map, document));
  region.start = 3;
  region.texts[3] = kept;
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_THROW(ReadMap(damaged[i], document), CException_AC);
  }
}

TEST_F(FeatureMaps, ANotebookKeepsTheMapItsFeaturesDisplayAndSelectionWhenReopened) {
  const std::filesystem::path path = fDir.Path() / "Map.nbk";
  std::string residues;
  for (int i = 0; i < 12; ++i) residues += kInsert;
  int32_t lineCount = 0;
  {
    TNotebookDocument* document = NewNotebook();
    TSequenceFeatureView* map = PasteAnnotatedMap(document, residues, true);
    ASSERT_NE(map, nullptr);
    map->SetSelectionKind(FeatureSelection::kText, false);
    map->SetTextSelection(20, 50, false);
    map->GetSegments().SetGroupSize(3, 1);
    map->LayoutAll();
    lineCount = map->GetLines().GetCount();
    SaveAs(document, path);
    Close(document);
  }
  TFeatureView* figure = OpenSoleMap(path);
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

// A copy of a map figure (Edit > Copy, then Paste) is a map of its own: the same sequence,
// features, display settings and styles. Pasted into the same notebook, or into another after the
// first has closed, it keeps its styles in the format table of the notebook it is in; both
// notebooks save and reopen with their maps.
TEST_F(FeatureMaps, ACopiedMapFigureKeepsItsMapThroughPasteSaveAndReopen) {
  std::string residues;
  for (int i = 0; i < 6; ++i) residues += kInsert;
  int32_t lineCount = 0;
  FormatDefinition style;
  auto sameMap = [&](TChildView* child, TNotebookDocument* document) {
    auto* figure = dynamic_cast<TFeatureView*>(child);
    ASSERT_NE(figure, nullptr);
    auto* map = dynamic_cast<TSequenceFeatureView*>(figure->GetPane());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetScroller(), map->GetSuperView());
    EXPECT_EQ(Residues(*map), residues);
    EXPECT_EQ(SiteNames(*map).size(), 18u);
    ASSERT_EQ(map->GetRegions().GetCount(), 1);
    EXPECT_EQ(map->GetRegions().At(1).texts[2]->size(), 20u);
    EXPECT_TRUE(map->GetDisplay().showComplement);
    EXPECT_EQ(map->GetDisplay().leftMargin, 40);
    EXPECT_EQ(map->GetLines().GetCount(), lineCount);
    EXPECT_EQ(map->GetSegments().GetFormatTable(), &GetDocumentFormatArray(*document));
    EXPECT_EQ(map->GetDefaultStyle().textFont, style.textFont);
    EXPECT_EQ(map->GetDefaultStyle().textSize, style.textSize);
  };
  {
    TNotebookDocument* document = NewNotebook();
    TSequenceFeatureView* map = PasteAnnotatedMap(document, residues, false);
    ASSERT_NE(map, nullptr);
    lineCount = map->GetLines().GetCount();
    style = map->GetDefaultStyle();
    CopyPasteSaveAndReopen(document, ViewOf(document)->GetChildren().back(), sameMap);
  }
}

// A Map menu edit of the map's stored features is no command of the history: it ends the command
// before it, as a command that cannot be undone does, so Undo no longer offers that command (a
// display setting chosen before) as if it took back the edit. (Undo stayed offered and put the
// display setting back, leaving the edit.)
TEST_F(FeatureMaps, AMapMenuEditEndsTheCommandBeforeIt) {
  struct Edit {
    const char* name;
    CommandNumber command;
    FeatureSelection selection;
  };
  const Edit edits[] = {
      {"sites cleared", cClear, FeatureSelection::kSites},
      {"translation cleared", cClear, FeatureSelection::kRegions},
      {"residues excluded from the translation", cFeatureExclude, FeatureSelection::kText},
      {"alternate codon table", cFeatureAlternateTable, FeatureSelection::kRegions},
      {"grouped by 3", cFeatureGroupBy3, FeatureSelection::kText},
      {"line breaks inserted", cFeatureInsertBreaks, FeatureSelection::kText},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    TNotebookDocument* document = NewNotebook();
    TSequenceFeatureView* map = PasteAnnotatedMap(document, kInsert + kInsert, false);
    ASSERT_NE(map, nullptr);
    const bool shown = map->GetDisplay().showRegions;
    ASSERT_TRUE(HandleFeatureMapCommand(*map, cFeatureShowRegions));
    qttest::Settle();
    fApp->SetUpMenus();
    ASSERT_TRUE(IsCommandEnabled(cUndo));
    map->SetSelectionKind(edit.selection, false);
    if (edit.selection == FeatureSelection::kText) map->SetTextSelection(6, 20, false);
    if (edit.selection == FeatureSelection::kSites) map->SelectAllSites(true, false);
    if (edit.selection == FeatureSelection::kRegions) map->SelectAllRegions(true, false);
    ASSERT_EQ(map->GetSelectionKind(), edit.selection);
    EXPECT_TRUE(HandleFeatureMapCommand(*map, edit.command));
    fApp->SetUpMenus();
    EXPECT_FALSE(IsCommandEnabled(cUndo));
    fApp->MenuCommandChosen(cUndo);
    EXPECT_NE(map->GetDisplay().showRegions, shown);
    Close(document);
  }
}

// Mend: the number dialogs of maps and tables took an empty field as 0 (a margin of 0, no row
// added) and letters as 0, and put a line spacing over its largest back without a word. Each
// refuses what its field cannot take with a message naming the field and the range it takes:
// the dialog stays up with the field holding the keyboard (the limit put in its place when the
// number was beyond it), and Cancel then leaves the map and the table as they were.
TEST_F(FeatureMaps, NumberDialogsOfMapsAndTablesRefuseWhatTheirFieldCannotTakeNamingIt) {
  enum class Ask { kMargins, kLineSpacing, kGroupSize, kAddRows };
  const struct {
    Ask ask;
    IDType field;
    const char* typed;
    const char* message;
    const char* after;  // the field's text after the refusal
  } cases[] = {
      {Ask::kMargins, 'left', "", "\xD2Left margin (pixels)\xD3 cannot be left empty. Please type a whole number from 0 to 2000.", ""},
      {Ask::kMargins, 'gap ', "", "\xD2Space beside numbers\xD3 cannot be left empty. Please type a whole number from 0 to 2000.", ""},
      {Ask::kMargins, 'gap ', "wide", "\xD2Space beside numbers\xD3 takes a whole number from 0 to 2000, written in digits.", "wide"},
      {Ask::kMargins, 'righ', "2500", "\xD2Right margin (pixels)\xD3 takes a whole number from 0 to 2000. The largest, 2000, has been put in its place.", "2000"},
      {Ask::kLineSpacing, 'numb', "", "\xD2" "Extra space below each line (pixels)\xD3 cannot be left empty. Please type a whole number from 0 to 2000.", ""},
      {Ask::kLineSpacing, 'numb', "5000", "\xD2" "Extra space below each line (pixels)\xD3 takes a whole number from 0 to 2000. The largest, 2000, has been put in its place.", "2000"},
      {Ask::kLineSpacing, 'numb', "-1", "\xD2" "Extra space below each line (pixels)\xD3 takes a whole number from 0 to 2000.", "-1"},
      {Ask::kGroupSize, 'numb', "0", "\xD2Group size\xD3 takes a whole number from 1 to 1000000. The smallest, 1, has been put in its place.", "1"},
      {Ask::kAddRows, 'bmun', "", "\xD2Number of rows to add\xD3 cannot be left empty. Please type a whole number from 1 to 32767.", ""},
      {Ask::kAddRows, 'bmun', "0", "\xD2Number of rows to add\xD3 takes a whole number from 1 to 32767. The smallest, 1, has been put in its place.", "1"},
      {Ask::kAddRows, 'bmun', "two", "\xD2Number of rows to add\xD3 takes a whole number from 1 to 32767, written in digits.", "two"},
  };
  TNotebookDocument* document = NewNotebook();
  TSequenceFeatureView* map = PasteSequence(document, kInsert);
  ASSERT_NE(map, nullptr);
  TTableView* table = MakeTableFigurePrototype(document);
  table->SetBounds(VRect{300, 100, 500, 400}, false);
  ViewOf(document)->AddChild(table, false, false);
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  ScopeGuard presenter([] { SetAlertPresenter({}); });
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(OSTypeToString(c.field)) + " " + c.typed);
    alerts.clear();
    const FeatureDisplaySettings display = map->GetDisplay();
    int32_t group = 0;
    (void)map->GetSegments().GetGroupSize(group, 1);
    const TableCell size = table->GetTableView()->GetTableSize();
    bool stayed = false, focused = false;
    std::string after = "(none)";
    qttest::Later([&] {
      TWindow* dialog = TDispatcher::Get()->GetFrontWindow();
      ASSERT_NE(dialog, nullptr);
      auto* field = dynamic_cast<TEditText*>(dialog->FindSubView(c.field));
      ASSERT_NE(field, nullptr);
      field->SetText(c.typed, false);
      ClickView(dialog, 'ok  ');
      qttest::Later([&, dialog, field] {
        // Compared, not followed: a dialog that took the entry is gone.
        stayed = TDispatcher::Get()->GetFrontWindow() == dialog;
        if (!stayed) return;
        focused = dialog->GetTarget() == field;
        after = field->GetText();
        ClickView(dialog, 'cncl');
      });
    });
    switch (c.ask) {
      case Ask::kMargins: EXPECT_TRUE(HandleFeatureMapCommand(*map, cFeatureMargins)); break;
      case Ask::kLineSpacing: EXPECT_TRUE(HandleFeatureMapCommand(*map, cFeatureLineSpacing)); break;
      case Ask::kGroupSize:
        map->SetSelectionKind(FeatureSelection::kText, false);
        map->SetTextSelection(0, 10, false);
        EXPECT_TRUE(HandleFeatureMapCommand(*map, cFeatureGroupOther));
        break;
      case Ask::kAddRows: EXPECT_TRUE(table->HandleMenuCommand(cAddRows)); break;
    }
    qttest::Settle();
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(focused);
    EXPECT_EQ(after, c.after);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].find(c.message), 0u) << alerts[0];
    EXPECT_EQ(map->GetDisplay().leftMargin, display.leftMargin);
    EXPECT_EQ(map->GetDisplay().rightMargin, display.rightMargin);
    EXPECT_EQ(map->GetDisplay().numberGap, display.numberGap);
    EXPECT_EQ(map->GetDisplay().lineSpacing, display.lineSpacing);
    int32_t groupAfter = 0;
    (void)map->GetSegments().GetGroupSize(groupAfter, 1);
    EXPECT_EQ(groupAfter, group);
    EXPECT_EQ(table->GetTableView()->GetTableSize().row, size.row);
  }
  Close(document);
}

}  // namespace
}  // namespace quillon::test
