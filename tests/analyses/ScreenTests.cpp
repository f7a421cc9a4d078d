// What a person sees of the analyses, drawn by the Qt layer: each analysis's settings panel in a
// window (every control inside the panel), and the results views of a profile, a composition
// along the sequence and a histogram as pictures with their titles and axes. With
// QUILLON_SAVE_IMAGES naming a folder, the windows and pictures are saved there for looking at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "analyses/dna/Composition.h"
#include "analyses/dna/Repeats.h"
#include "analyses/dna/SegmentSearch.h"
#include "analyses/protein/PrositeSearch.h"
#include "analyses/protein/HelicalWheel.h"
#include "analyses/protein/SecondaryStructure.h"
#include "analyses/protein/PhysChar.h"
#include "analyses/dna/CodingTest.h"
#include "analyses/protein/Cleavage.h"
#include "analyses/protein/ProfileScales.h"
#include "analyses/comparison/DotMatrix.h"
#include "analyses/comparison/MultipleAlign.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/ResultsView.h"
#include "analysis/ResultTableView.h"
#include "analysis/TableResultsView.h"
#include "analysis/AxisFormat.h"
#include "analysis/GraphResults.h"
#include "platform/core/Handles.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ImageExport.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Pictures.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "tests/analyses/AnalysesTestSupport.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"

namespace quillon::test {
namespace {

// The texts a picture draws, one after another.
class CTextCollector : public MPictureVisitor {
 public:
  void DrawText(const CPictureState&, Point, const std::string& text) override { texts += text; }
  std::string texts;
};

// Where a picture starts each text it draws (pen positions), by text.
class CTextPlaces : public MPictureVisitor {
 public:
  void DrawText(const CPictureState&, Point pen, const std::string& text) override { starts[text].push_back(pen.h); }
  std::map<std::string, std::vector<int16_t>> starts;
};

class AnalysesOnScreen : public AnalysesTest {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();
    AnalysesTest::SetUp();
    fDispatcher = std::make_unique<TDispatcher>();
  }
  void TearDown() override {
    AnalysesTest::TearDown();
    fDispatcher.reset();
    qttest::Settle();
    ShutdownQtPlatform();
  }
  static void Save(TWindow* window, const std::string& name) {
    const char* folder = std::getenv("QUILLON_SAVE_IMAGES");
    if (folder == nullptr) return;
    if (!window->IsOpen()) window->Open();
    window->UpdateNow();
    qttest::Settle();
    qttest::SaveWindowImage(window, (std::filesystem::path(folder) / (name + ".png")).string());
  }
  // The picture of the view's figure in a window (as in a notebook), saved for looking at;
  // answers the text it draws.
  static std::string Picture(TResultsView& view, const std::string& name) {
    CTextCollector collector;
    Picture(view, name, collector);
    return collector.texts;
  }
  // The same picture, read by the visitor.
  static void Picture(TResultsView& view, const std::string& name, MPictureVisitor& visitor) {
    ReadResultsViewPicture(view, name, visitor);
  }
  // Shows every analysis's set-up panel the program offers (the fixture registers the common
  // ones) and hands each number field of it to the visitor, enabled, with the check boxes that
  // switch fields on ticked. The dot matrix's threshold value is no setting of the run (it is
  // checked when a threshold is added or changed) and is left out.
  static void ForEachSetupNumberField(const std::function<void(int32_t id, TView& panel, TEditText& field)>& visit) {
    RegisterPrositeClasses();
    RegisterCleavageClasses();
    RegisterCodingRegionClasses();
    RegisterPhysCharClasses();
    RegisterSecondaryStructureClasses();
    RegisterHelicalWheelClasses();
    for (int32_t index = 0; index < kRegistryEntryCount; ++index) {
      const int32_t id = RegistryEntryAt(index).analysisID;
      // The PROSITE motif search offers to install the motif files first (a file dialog).
      if (id == kPrositeMotifSearchID) continue;
      SCOPED_TRACE(id);
      auto analysis = std::make_unique<TAnalysis>(id, nullptr);
      TAnalysisArgs& args = *analysis->GetArgs();
      args.MakeView(true);
      TView* panel = args.GetView();
      if (panel == nullptr) continue;
      args.UpdateView();
      std::vector<TEditText*> fields;
      std::function<void(TView*)> collect = [&](TView* view) {
        if (auto* check = dynamic_cast<TDependentCheck*>(view)) check->SetStateAndAnnounce(1, false);
        const bool number = dynamic_cast<TNumberText*>(view) != nullptr || dynamic_cast<TNeedsCharsFloatText*>(view) != nullptr;
        if (number && dynamic_cast<TThresholdValueText*>(view) == nullptr) fields.push_back(static_cast<TEditText*>(view));
        for (TView* sub : view->GetSubViews()) collect(sub);
      };
      collect(panel);
      for (TEditText* field : fields) {
        SCOPED_TRACE(OSTypeToString(field->GetIdentifier()));
        field->SetEnabled(true, false);
        const std::string kept = field->GetText();
        visit(id, *panel, *field);
        field->SetText(kept, false);
      }
      args.DisposeView();
    }
  }
  std::unique_ptr<TDispatcher> fDispatcher;
};

TEST_F(AnalysesOnScreen, EveryPanelHoldsItsControls) {
  for (int32_t id : {7, 1, 2, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19, 20, 21, 42, 43, 44, 45, 46, 48, 50, 51}) {
    SCOPED_TRACE(id);
    auto analysis = std::make_unique<TAnalysis>(id, nullptr);
    TAnalysisArgs& args = *analysis->GetArgs();
    args.MakeView(true);
    TView* panel = args.GetView();
    ASSERT_NE(panel, nullptr);
    auto window = std::make_unique<TWindow>(VPoint{panel->GetSize().v + 24, panel->GetSize().h + 24}, "Settings");
    window->AddSubView(panel);
    panel->SetLocation(VPoint{12, 12}, false);
    args.UpdateView();
    for (TView* control : panel->GetSubViews()) {
      EXPECT_GE(control->GetLocation().v, 0);
      EXPECT_LE(control->GetLocation().v + control->GetSize().v, panel->GetSize().v) << control->GetIdentifier();
      EXPECT_LE(control->GetLocation().h + control->GetSize().h, panel->GetSize().h) << control->GetIdentifier();
    }
    Save(window.get(), "panel-" + std::to_string(id));
    window->RemoveSubView(panel);
    args.DisposeView();
  }
  EXPECT_TRUE(fAlerts.empty());
}

// Every number a setup's panel asks for is needed for the run: emptied, its field refuses the
// confirmation and says that it cannot be left empty, naming itself by its label, rather than
// being read as 0 (two shuffled copies, a window of none and a message about thresholds, a size
// message about k-tuples). Fields that depend on a check box or a radio button are checked while
// it enables them. The dot matrix's threshold value is no setting of the run (it is checked when
// a threshold is added or changed).
TEST_F(AnalysesOnScreen, EveryNumberASetupAsksForRefusesToBeLeftEmptyNamingItself) {
  std::set<std::string> checked;
  ForEachSetupNumberField([&](int32_t id, TView& panel, TEditText& field) {
    field.SetText("", false);
    int32_t code = 0;
    EXPECT_EQ(FirstRefusingView(&panel, code, HiddenViews::kChecked), &field);
    EXPECT_EQ(code, kEmptyField);
    field.ReportValidationError(code);
    const Str255 label = FieldLabel(field);
    EXPECT_FALSE(label.empty());
    ASSERT_EQ(fAlerts.size(), 1u);
    EXPECT_EQ(fAlerts[0].find("\xD2" + label + "\xD3 cannot be left empty."), 0u) << fAlerts[0];
    fAlerts.clear();
    checked.insert(std::to_string(id) + OSTypeToString(field.GetIdentifier()));
  });
  // The fields the faults were met in: the global alignment's shuffled copies, the dot matrix's
  // window, a profile's window and median filter.
  for (const char* field : {"50znum", "9winS", "11winS", "11mesS"}) EXPECT_EQ(checked.count(field), 1u) << field;
}

// Mend: a number typed wrongly into a set-up was refused with "This is not a number" or "This
// number is too large", whichever field of the panel it was. Letters and a number beyond the
// field's largest are refused by the field, whose message names it by its label and gives the
// range it takes; the largest is put in its place, as the message says.
TEST_F(AnalysesOnScreen, EveryNumberASetupAsksForNamesItselfAndItsRangeWhenRefused) {
  ForEachSetupNumberField([&](int32_t, TView& panel, TEditText& field) {
    const std::string subject = "\xD2" + FieldLabel(field) + "\xD3 takes a ";
    std::string range;
    if (auto* whole = dynamic_cast<TNumberText*>(&field)) {
      range = "whole number from " + NumToString(whole->GetMinimum()) + " to " + NumToString(whole->GetMaximum());
      if (whole->GetMaximum() == INT32_MAX) range = "whole number of at least " + NumToString(whole->GetMinimum());
    }
    for (const char* typed : {"x", "99999999999"}) {
      SCOPED_TRACE(typed);
      field.SetText(typed, false);
      int32_t code = 0;
      EXPECT_EQ(FirstRefusingView(&panel, code, HiddenViews::kChecked), &field);
      field.ReportValidationError(code);
      ASSERT_EQ(fAlerts.size(), 1u);
      EXPECT_EQ(fAlerts[0].find(subject + range), 0u) << fAlerts[0];
      if (code == kValueTooLarge)
        EXPECT_NE(fAlerts[0].find("The largest, " + field.GetText() + ", has been put in its place."), std::string::npos)
            << fAlerts[0];
      fAlerts.clear();
    }
  });
}

// Mend: the multiple alignment's panel serves DNA and proteins, and its k-tuple field took 0 to 6
// for both: a protein's 99 became 6 and was refused again at Run, 0 and -1 were refused only at
// Run or as no number. The field takes the sizes of the kind.
TEST_F(AnalysesOnScreen, TheKTupleFieldTakesTheSizesOfItsSequenceKind) {
  const struct {
    int32_t id;
    const char* typed;
    const char* message;
    const char* after;
  } cases[] = {
      {kDnaMultipleAlignID, "99", "\xD2K-tuple size\xD3 takes a whole number from 1 to 6. The largest, 6, has been put in its place.", "6"},
      {kPeptideMultipleAlignID, "99", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2. The largest, 2, has been put in its place.", "2"},
      {kPeptideMultipleAlignID, "3", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2. The largest, 2, has been put in its place.", "2"},
      {kPeptideMultipleAlignID, "0", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2. The smallest, 1, has been put in its place.", "1"},
      {kPeptideMultipleAlignID, "-1", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2.", "-1"},
      {kDnaMultipleAlignID, "", "\xD2K-tuple size\xD3 cannot be left empty. Please type a whole number from 1 to 6.", ""},
      {kDnaMultipleAlignID, "3", nullptr, "3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.id) + " " + c.typed);
    auto analysis = std::make_unique<TAnalysis>(c.id, nullptr);
    TAnalysisArgs& args = *analysis->GetArgs();
    args.MakeView(true);
    TView* panel = args.GetView();
    ASSERT_NE(panel, nullptr);
    args.UpdateView();
    auto* field = dynamic_cast<TEditText*>(panel->FindSubView('ktup'));
    ASSERT_NE(field, nullptr);
    field->SetText(c.typed, false);
    int32_t code = 0;
    TView* refusing = FirstRefusingView(panel, code, HiddenViews::kChecked);
    if (c.message == nullptr) {
      EXPECT_EQ(refusing, nullptr);
    } else {
      ASSERT_EQ(refusing, field);
      field->ReportValidationError(code);
      ASSERT_EQ(fAlerts.size(), 1u);
      EXPECT_EQ(fAlerts[0], c.message);
    }
    EXPECT_EQ(field->GetText(), c.after);
    fAlerts.clear();
    args.DisposeView();
  }
}

// The dot matrix's threshold value is what Add and Change take, no setting of the run: a value
// typed and not added is checked when it is added, and does not refuse the setup nor get replaced
// by a limit when the panel is confirmed.
TEST_F(AnalysesOnScreen, TheThresholdValueIsCheckedWhenAddedNotWhenTheSetupIsConfirmed) {
  auto analysis = std::make_unique<TAnalysis>(kPeptideDotMatrixID, nullptr);
  TAnalysisArgs& args = *analysis->GetArgs();
  args.MakeView(true);
  args.UpdateView();
  auto* panel = dynamic_cast<TDotMatrixArgsView*>(args.GetView());
  ASSERT_NE(panel, nullptr);
  auto* value = dynamic_cast<TEditText*>(panel->FindSubView(kThresholdValueField));
  ASSERT_NE(value, nullptr);
  const int32_t before = panel->GetThresholds()->GetCount();
  value->SetText("2000000", false);
  int32_t code = 0;
  EXPECT_EQ(FirstRefusingView(panel, code, HiddenViews::kChecked), nullptr);
  EXPECT_TRUE(fAlerts.empty());
  EXPECT_EQ(value->GetText(), "2000000");
  panel->AddThreshold();
  ASSERT_EQ(fAlerts.size(), 1u);  // too large: the largest value put in its place
  fAlerts.clear();
  EXPECT_EQ(panel->GetThresholds()->GetCount(), before);
  args.DisposeView();
}

TEST_F(AnalysesOnScreen, AProfileAndTheCompositionsDrawTheirTitlesAndAxes) {
  TSequence* protein = NewSequence(ResiduesOfDataFile("sequence/bio-P39896.sp"), 2, "P39896");
  RunAnalysis(14, DocumentOf(protein), protein, [](TAnalysisArgs& args) {
    dynamic_cast<TSlidingWindowArgs&>(args).fWindow = 9;
  });
  TSequence* dna = NewSequence(ResiduesOfDataFile("sequence/bio-NC_005816.gb"), 1, "NC_005816");
  RunAnalysis(7, DocumentOf(dna), dna, [](TAnalysisArgs& args) { dynamic_cast<TCompositionArgs&>(args).fWindow = 200; });
  RunAnalysis(1, DocumentOf(dna), dna, [](TAnalysisArgs& args) {
    dynamic_cast<TBaseCompositionArgs&>(args).fOligoLength = 2;
  });
  ASSERT_EQ(fNotebooks.placed.size(), 3u);
  const char* names[3] = {"hydropathy", "composition-along", "dinucleotides"};
  const char* titles[3] = {"Hydropathy (Kyte-Doolittle) : P39896", "Composition Along Sequence: NC_005816",
                           "Base Composition: NC_005816"};
  // A title of the y axis, then labels of the x axis.
  const char* axisTexts[3] = {"Hydrophobic151101", "C + G1100120013001", "AAACAGATCACCCGCT"};
  for (size_t i = 0; i < 3; ++i) {
    auto* view = dynamic_cast<TResultsView*>(fNotebooks.placed[i].get());
    ASSERT_NE(view, nullptr) << names[i];
    const std::string texts = Picture(*view, names[i]);
    EXPECT_NE(texts.find(titles[i]), std::string::npos) << texts;
    EXPECT_EQ(texts.find("Work in progress"), std::string::npos) << texts;
    EXPECT_NE(texts.find(axisTexts[i]), std::string::npos) << texts;
  }
}

TEST_F(AnalysesOnScreen, ACompositionTableDrawsItsTitlesAndCells) {
  TSequence* dna = NewSequence("ACGTACGTAC", 1, "short");
  RunAnalysis(1, DocumentOf(dna), dna, [](TAnalysisArgs& args) {
    dynamic_cast<TBaseCompositionArgs&>(args).fHistogram = false;
  });
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TTableResultsView*>(fNotebooks.placed.front().get());
  ASSERT_NE(view, nullptr);
  // With no notebook window to reveal it in, the view went to a window of its own, where its table
  // scrolls; placed in a notebook, it shows no scroll bars.
  EXPECT_TRUE(view->IsEditing());
  view->EndEditing();
  EXPECT_FALSE(view->IsEditing());
  const std::string texts = Picture(*view, "base-composition-table");
  // Pane by pane: the column titles, the row titles, then the cells row by row (A and C are 3 of
  // 10, G and T 2).
  for (const char* text : {"OccurencesPercentage", "ACGT", "330.0330.0220.0220.0"})
    EXPECT_NE(texts.find(text), std::string::npos) << text << " in " << texts;
}

// The numbers of a composition table stand right-aligned in their columns: a shorter number starts
// further right than a longer one above it.
TEST_F(AnalysesOnScreen, TheNumbersOfACompositionTableAreRightAligned) {
  TSequence* dna = NewSequence("AAAAAAAAAAACGT", 1, "short");
  RunAnalysis(1, DocumentOf(dna), dna, [](TAnalysisArgs& args) { dynamic_cast<TBaseCompositionArgs&>(args).fHistogram = false; });
  ASSERT_EQ(fNotebooks.placed.size(), 1u);
  auto* view = dynamic_cast<TResultsView*>(fNotebooks.placed[0].get());
  ASSERT_NE(view, nullptr);
  CTextPlaces places;
  Picture(*view, "composition-table", places);
  // A: 11 of 14 (78.6 %); C, G, T: 1 each (7.1 %).
  const struct {
    const char* longer;
    const char* shorter;
  } columns[] = {{"11", "1"}, {"78.6", "7.1"}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.longer);
    ASSERT_EQ(places.starts[c.longer].size(), 1u);
    ASSERT_EQ(places.starts[c.shorter].size(), 3u);
    for (int16_t start : places.starts[c.shorter]) EXPECT_GT(start, places.starts[c.longer][0]);
  }
}

// The tables of the segment search and the repeats open in the view they share with the pattern
// find of PROSITE.
class FindTablesOnScreen : public AnalysesOnScreen {
 protected:
  void RegisterArgsClasses() override {
    AnalysesOnScreen::RegisterArgsClasses();
    RegisterPrositeClasses();
  }
};

// A finished run whose result holds nothing says so in its figure, in words that name what was
// not found (and why, where the parameters tell): a table under its column titles (in a figure
// made tall enough for the note), a graph in its plot area. A run that finds something shows its
// rows and no note.
TEST_F(FindTablesOnScreen, ResultsThatHoldNothingSayWhatWasNotFound) {
  TSequence* bare = NewSequence(std::string(40, 'A'), 1, "polyA");
  TSequence* palindromes = NewSequence("TTGAATTCAAAAGAATTCTT", 1, "palindromes");
  const auto repeats = [](bool inverted) {
    return [inverted](TAnalysisArgs& args) {
      auto& settings = dynamic_cast<TFindDnaRepeatsArgs&>(args).fSettings;
      settings.wordLength = 6;
      settings.mismatches = 0;
      settings.inverted = inverted;
    };
  };
  RunAnalysis(41, DocumentOf(bare), bare, repeats(true));
  RunAnalysis(39, DocumentOf(bare), bare, [](TAnalysisArgs& args) {
    dynamic_cast<TFindDnaRepeatsArgs&>(args).fSettings.minimum = 100;  // no copy that far
  });
  RunAnalysis(30, DocumentOf(bare), bare, [](TAnalysisArgs& args) {
    dynamic_cast<TFindDnaSequenceArgs&>(args).fSegments->Append(SearchSegment{{}, false, "GGCC"});
  });
  RunAnalysis(7, DocumentOf(bare), bare, [](TAnalysisArgs& args) { dynamic_cast<TCompositionArgs&>(args).fWindow = 200; });
  RunAnalysis(41, DocumentOf(palindromes), palindromes, repeats(true));
  ASSERT_EQ(fNotebooks.placed.size(), 5u);
  const struct {
    const char* name;
    const char* note;  // null: the figure shows rows and no note
  } cases[] = {
      {"none-inverted", "No inverted repeats of 6 bases were found (differences allowed: 0)."},
      {"none-direct", "No direct repeats of 8 bases were found (differences allowed: 1)."},
      {"none-segments", "No chain of the segments was found."},
      {"none-composition", "Nothing to plot: the window (200 bases) is not shorter than the sequence"},
      {"inverted", nullptr},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    auto* view = dynamic_cast<TResultsView*>(fNotebooks.placed[i].get());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->GetAnalysis()->GetState(), kRunFinished);
    const std::string texts = Picture(*view, cases[i].name);
    if (cases[i].note != nullptr) {
      EXPECT_NE(texts.find(cases[i].note), std::string::npos) << texts;
    } else {
      EXPECT_EQ(texts.find("found"), std::string::npos) << texts;
      EXPECT_NE(texts.find("GAATTC"), std::string::npos) << texts;
    }
    auto* table = dynamic_cast<TTableResultsView*>(view);
    if (table == nullptr) continue;
    // The note stands under the titles, inside a figure made tall enough for it.
    TTableObject* group = table->GetTableObject();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetNothingFoundNote().IsEmpty(), cases[i].note == nullptr);
    if (cases[i].note == nullptr) continue;
    table->FitToTable(false);
    EXPECT_GE(group->GetExtent().bottom, group->GetNothingFoundNote().bottom);
    EXPECT_EQ(group->GetNothingFoundNote().top, group->GetTableView()->GetFrame().bottom);
  }
}

}  // namespace
}  // namespace quillon::test
