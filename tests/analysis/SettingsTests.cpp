// The settings of an analysis: the parameters' stored form and table choice, input settings
// (names, checks, recorded dates, old layouts) and output settings (the location popup, replace
// mode, stored form), and the stored forms of result objects.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "analysis/AnalysisErrors.h"
#include "analysis/AnalysisRegistry.h"
#include "analysis/TitleFormat.h"
#include "app/AliasResolution.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "app/PropertyList.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "tests/analysis/AnalysisTestSupport.h"
#include "ui/NameChooser.h"

using namespace quillon::test;
using UserInterface::CPropertyArray;
using UserInterface::CPropertyMap;
using UserInterface::CPropertyNode;

namespace {

class Settings : public AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    RegisterFrameworkViewClasses();
    RegisterNameChooserClasses();
    SetAlertPresenter([this](const AlertContent& alert) {
      fAlerts.push_back(alert.message);
      return int16_t(1);
    });
  }
  void TearDown() override {
    SetAlertPresenter({});
    AnalysisTest::TearDown();
  }
  std::unique_ptr<TAnalysisArgs> Args(int32_t id = kEachSequenceID) {
    TAnalysis analysis(id, nullptr);
    return std::unique_ptr<TAnalysisArgs>(analysis.GetArgs()->Clone(nullptr));
  }
  std::vector<std::string> fAlerts;
};

// The parameters' record after the settings-item part, in the order stored.
std::string ArgsRecord(bool withSummaryAndID) {
  CMemoryStream_AC s;
  s.WriteShort(20000);
  s.WriteShort(1);
  s.WriteByte(1);
  s.WritePString("(Default)");
  s.WriteLong(0);
  s.WriteByte(1);
  s.WriteShort(1);
  s.WriteByte(0);
  s.WriteShort(23034);
  s.WriteByte(0);
  s.WriteOSType(0);
  s.WriteLong(-1);
  s.WritePString("");
  s.WriteByte(0);
  if (withSummaryAndID) {
    s.WriteByte(1);
    s.WriteByte(kEachSequenceID);
  }
  return s.BytesAsString();
}

std::vector<std::string> Items(TPopup& popup) {
  std::vector<std::string> items;
  for (int16_t i = 1; i <= popup.CountItems(); ++i) items.push_back(popup.GetItemText(i));
  return items;
}

// What the popup shows of its items.
std::vector<std::string> Labels(TPopup& popup) {
  std::vector<std::string> labels;
  for (int16_t i = 1; i <= popup.CountItems(); ++i) labels.push_back(popup.GetItemLabel(i));
  return labels;
}

}  // namespace

TEST_F(Settings, ParametersStoreTheirFieldsInOrder) {
  std::unique_ptr<TAnalysisArgs> args = Args();
  CMemoryStream_AC stream;
  args->WriteTo(stream);
  // Defaults: default style 20000, standard style, no style name, no sheet, DNA, each sequence,
  // no table; an empty table name and no table data store a zero-length name and length -1.
  CMemoryStream_AC expected;
  expected.WriteShort(20000);
  expected.WriteShort(1);
  expected.WriteByte(0);
  expected.WritePString("");
  expected.WriteLong(0);
  expected.WriteByte(1);
  expected.WriteShort(1);
  expected.WriteByte(0);
  expected.WriteShort(23034);
  expected.WriteByte(0);
  expected.WriteOSType(0);
  expected.WriteLong(-1);
  expected.WritePString("");
  expected.WriteByte(0);
  expected.WriteByte(0);
  expected.WriteByte(kEachSequenceID);
  EXPECT_EQ(ToHex(stream.BytesAsString()), ToHex(expected.BytesAsString()));
  // Table data and name survive, and a copy has its own block.
  args->SetTableName("My table");
  args->SetTableListKey(kUserTablesKey);
  args->SetTableData(StringToHandle("cells"));
  args->SetSummaryMode(true);
  std::unique_ptr<TAnalysisArgs> copy(args->Clone(nullptr));
  EXPECT_NE(copy->GetTableData(), args->GetTableData());
  CMemoryStream_AC again;
  copy->WriteTo(again);
  again.SetPosition(0);
  std::unique_ptr<TAnalysisArgs> read = Args();
  read->ReadFrom(again);
  EXPECT_EQ(read->GetTableName(), "My table");
  EXPECT_EQ(read->GetTableListKey(), kUserTablesKey);
  EXPECT_EQ(HandleToString(read->GetTableData()), "cells");
  EXPECT_TRUE(read->IsSummaryMode());
  EXPECT_EQ(read->GetArgsName(), "Composition (Summary)");
  EXPECT_EQ(again.GetRemaining(), 0);
}

TEST_F(Settings, OlderParameterRecordsAndStyleNames) {
  struct Case {
    std::string stored;
    std::string name;
    bool set;
  };
  for (const Case& c : {Case{"(Default)", "Default", false}, Case{"(Existing Style)", "Existing Style", false},
                        Case{"(Mine)", "Mine", true}, Case{"Plain", "Plain", true}}) {
    CMemoryStream_AC s;
    s.WriteShort(20000);
    s.WriteShort(4);
    s.WriteByte(1);
    s.WritePString(c.stored);
    std::string rest = ArgsRecord(true).substr(5 + 1 + 9);  // after the name "(Default)"
    s.WriteBytes(rest.data(), int64_t(rest.size()));
    s.SetPosition(0);
    std::unique_ptr<TAnalysisArgs> args = Args();
    args->ReadFrom(s);
    EXPECT_EQ(args->GetStyleName(), c.name);
    EXPECT_EQ(args->IsStyleNameSet(), c.set) << c.stored;
    EXPECT_EQ(args->GetStyleChoice(), 4);
  }
  // Before 0x01506001 the analysis id comes from the registry; before 8 there is no summary byte.
  for (int32_t version : {7, 0x01506000}) {
    gStreamVersion = version;
    CMemoryStream_AC s;
    if (version == 7) {
      s.WritePString("Composition");
      s.WriteShort(0);
      s.WriteShort(0);
      s.WriteShort(0);
    }
    std::string record = ArgsRecord(false);
    s.WriteBytes(record.data(), int64_t(record.size()));
    if (version != 7) s.WriteByte(1);
    s.SetPosition(0);
    std::unique_ptr<TAnalysisArgs> args = Args();
    args->ReadFrom(s);
    EXPECT_EQ(s.GetRemaining(), 0) << version;
    EXPECT_EQ(args->GetAnalysisID(), kEachSequenceID);
    EXPECT_EQ(args->IsSummaryMode(), version != 7);
  }
  gStreamVersion = kCurrentStreamVersion;
}

TEST_F(Settings, TableAvailabilityAndTheProtocol) {
  std::unique_ptr<TAnalysisArgs> noTable = Args();
  EXPECT_EQ(noTable->CheckAvailability(), 0);  // table kind 0
  std::unique_ptr<TAnalysisArgs> args = Args(kPairsID);  // a DNA similarity table
  EXPECT_EQ(args->GetTableKind(), 3);
  EXPECT_EQ(args->CheckAvailability(), 2);  // nothing chosen
  args->SetTableListKey(kNoTableWanted);
  EXPECT_EQ(args->CheckAvailability(), 0);
  args->SetTableListKey(kCachedTableKey);
  args->SetTableName("Old table");
  EXPECT_EQ(args->CheckAvailability(), 2);
  args->SetTableData(StringToHandle("held"));
  EXPECT_EQ(args->CheckAvailability(), 0);
  // A cached table stays as it is when the run loads its table.
  args->LoadChosenTable();
  EXPECT_EQ(HandleToString(args->GetTableData()), "held");
  std::unique_ptr<CStream_AC> table = args->OpenTableStream();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(StreamBytes(*table), "held");
  // Clean-up drops the table data unless the analysis keeps it.
  args->CleanUp();
  EXPECT_EQ(args->GetTableData(), nullptr);
  EXPECT_EQ(args->OpenTableStream(), nullptr);
  EXPECT_THROW(args->InitFromRegistryEntry(nullptr), std::logic_error);
}

// The table popup lists the remembered tables that exist, by section, and reads the choice back
// into the parameters and the preferences.
TEST_F(Settings, TheTablePopupListsRememberedTablesBySection) {
  setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
  InitPreferencesAndDataFolders();
  std::unique_ptr<TFile> user(gDataFolderRegistry->OpenFile(kUserTablesKey, "Mine", 'Tab4', true, false));
  ASSERT_NE(user, nullptr);
  CPropertyMap remembered;
  CPropertyArray users, standard;
  users.push_back(CPropertyNode(std::string("Mine")));
  users.push_back(CPropertyNode(std::string("Gone")));
  standard.push_back(CPropertyNode(std::string("Code 1 Standard.tb4")));
  standard.push_back(CPropertyNode(std::string("Code 2 Vertebrate Mito.tb4")));
  remembered[std::string("UserTables")] = CPropertyNode(users);
  remembered[std::string("StandardTables")] = CPropertyNode(standard);
  remembered.SetString("CurrentName", "Code 2 Vertebrate Mito.tb4");
  remembered.SetString("CurrentLocation", "StandardTables");
  CurrentApplicationPreferences().SetValue("CodonMapTablePrefs", CPropertyNode(remembered));

  std::unique_ptr<TAnalysisArgs> args = Args();
  TPopup popup(nullptr, VPoint{0, 0}, VPoint{20, 200}, {"Other Table\xC9"});
  args->FillTableMenu(&popup, 5);
  EXPECT_EQ(Items(popup), (std::vector<std::string>{"User Tables", "Mine", "-", "Standard Tables", "Code 1 Standard.tb4",
                                                     "Code 2 Vertebrate Mito.tb4", "-", "Other Table\xC9"}));
  // Tables are shown by name, without their files' extension.
  EXPECT_EQ(Labels(popup), (std::vector<std::string>{"User Tables", "Mine", "-", "Standard Tables", "Code 1 Standard",
                                                      "Code 2 Vertebrate Mito", "-", "Other Table\xC9"}));
  EXPECT_EQ(popup.GetCurrentItem(), 6);
  EXPECT_EQ(popup.GetItemReference(2), kUserTablesKey);
  EXPECT_EQ(popup.GetItemIndent(2), 1);
  EXPECT_FALSE(popup.IsItemEnabled(1));
  EXPECT_EQ(popup.GetItemReference(8), OSType('Tab4'));
  // Choosing the user table loads it and remembers it.
  popup.SetCurrentItem(2, false);
  args->ReadTableMenu(&popup, 5);
  EXPECT_EQ(args->GetTableName(), "Mine");
  EXPECT_EQ(args->GetTableListKey(), kUserTablesKey);
  EXPECT_NE(args->GetTableData(), nullptr);
  CPropertyNode stored;
  ASSERT_TRUE(CurrentApplicationPreferences().GetValue("CodonMapTablePrefs", stored));
  EXPECT_EQ(stored.GetMap().GetString("CurrentName"), "Mine");
  EXPECT_EQ(stored.GetMap().GetString("CurrentLocation"), "UserTables");
  EXPECT_EQ(stored.GetMap().at("UserTables").GetArray().size(), 1u);  // "Gone" is not there
  // A table chosen in the browser that is listed already is only selected; a new one heads its
  // section, which keeps at most 9 names before it.
  std::unique_ptr<TFile> standardFile(gDataFolderRegistry->OpenFile(kShippedTablesKey, "Code 1 Standard.tb4", 'Tab4', false, false));
  args->AddChosenTableToMenu(&popup, standardFile.get());
  EXPECT_EQ(popup.GetCurrentItem(), 5);
  EXPECT_EQ(popup.CountItems(), 8);
  TPopup crowded(nullptr, VPoint{0, 0}, VPoint{20, 200}, {"User Tables"});
  crowded.EnableItem(1, false);
  for (int i = 1; i <= 12; ++i) {
    crowded.AppendItem("t" + std::to_string(i));
    crowded.SetItemReference(crowded.CountItems(), kUserTablesKey);
  }
  crowded.AppendItem("-");
  crowded.AppendItem("Other Table\xC9");
  args->AddChosenTableToMenu(&crowded, user.get());
  EXPECT_EQ(Items(crowded), (std::vector<std::string>{"User Tables", "Mine", "t1", "t2", "t3", "t4", "t5", "t6", "t7",
                                                       "t8", "t9", "-", "Other Table\xC9"}));
  EXPECT_EQ(crowded.GetCurrentItem(), 2);
  // The last item chosen: no table, and nothing remembered as current.
  popup.SetCurrentItem(popup.CountItems(), false);
  args->ReadTableMenu(&popup, 5);
  EXPECT_EQ(args->GetTableName(), "Mine");
  ASSERT_TRUE(CurrentApplicationPreferences().GetValue("CodonMapTablePrefs", stored));
  EXPECT_EQ(stored.GetMap().count("CurrentName"), 0u);
  CurrentApplicationPreferences().RemoveValue("CodonMapTablePrefs");
  CurrentApplicationPreferences().Synchronize();
  user.reset();
  standardFile.reset();
  FreePreferencesAndDataFolders();
}

TEST_F(Settings, InputSettingsNameCheckAndRecordTheirSequences) {
  FakeSequenceDocument& document = OpenDocument("dna");
  TSequence* a = Add(document, "A", "ACGT");
  TSequence* b = Add(document, "B", "ACGTAC");
  TSequence* c = Add(document, "C", "AC");
  struct Case {
    std::vector<TSequence*> sequences;
    std::string name;
  };
  for (const Case& k : {Case{{a}, "A"}, Case{{a, b}, "A & B"}, Case{{a, b, c}, "A, etc."}}) {
    std::unique_ptr<TInputArgs> input = InputOf(document, k.sequences);
    Str255 name = "unchanged";
    input->GetInputName(name);
    EXPECT_EQ(name, k.name);
    EXPECT_EQ(input->GetSequenceCount(), int32_t(k.sequences.size()));
  }
  TInputArgs empty(nullptr, 1);
  Str255 name = "kept";
  empty.GetInputName(name);
  EXPECT_EQ(name, "kept");
  EXPECT_EQ(empty.CheckAvailability(), 1);
  EXPECT_FALSE(empty.Validate());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("Input Sequence"), std::string::npos) << fAlerts[0];
  EXPECT_EQ(empty.GetPanelResourceID(), kDNAInputPanelID);
  EXPECT_EQ(TInputArgs(nullptr, 2).GetPanelResourceID(), kPeptideInputPanelID);
  // After a run the dates are recorded; a later change of the sequence shows.
  std::unique_ptr<TInputArgs> input = InputOf(document, {a, b});
  EXPECT_EQ(input->CheckAvailability(), 0);
  input->RecordInputDates();
  EXPECT_FALSE(input->HasInputChanged());
  TSequenceSpecifier* second = input->GetSpecifiers()->SpecifierAt(2);
  second->RecordModificationDate(second->GetModificationDate() + 1);
  EXPECT_TRUE(input->HasInputChanged());
  // Stored and read again, the kind and the list come back.
  CMemoryStream_AC stream;
  stream.WriteObject(input.get());
  stream.SetPosition(0);
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* read = dynamic_cast<TInputArgs*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetSequenceKind(), 1);
  EXPECT_EQ(read->GetSpecifiers()->GetCount(), 2);
  EXPECT_EQ(read->GetName(), "Input Sequences");
  // Old layouts: the kind from the icon id, the specifiers from the stored panes.
  for (int16_t icon : {int16_t(25000), int16_t(128)}) {
    gStreamVersion = 7;
    CMemoryStream_AC old;
    old.WritePString("Input");
    old.WriteShort(0);
    old.WriteShort(icon);
    old.WriteShort(0);
    TCloneableList panes;
    old.WriteObject(&panes);
    old.WriteByte(0);
    old.SetPosition(0);
    TInputArgs legacy;
    legacy.ReadFrom(old);
    EXPECT_EQ(legacy.GetSequenceKind(), icon == 25000 ? 1 : 2);
    EXPECT_EQ(legacy.GetSpecifiers()->GetCount(), 0);
    EXPECT_EQ(old.GetRemaining(), 0);
  }
  gStreamVersion = kCurrentStreamVersion;
}

// Validation walks the input sequences in order and stops at the first that fails: with three
// sequences of which the second and the third have bad ranges, only the second is reported.
TEST_F(Settings, ValidationStopsAtTheFirstBadRange) {
  FakeSequenceDocument& document = OpenDocument("dna");
  TSequence* a = Add(document, "First", "ACGTACGT");
  TSequence* b = Add(document, "Second", "ACGT");
  TSequence* c = Add(document, "Third", "ACGT");
  std::unique_ptr<TInputArgs> input = InputOf(document, {a, b, c});
  input->GetSpecifiers()->SpecifierAt(1)->SetRange(false, 1, 5);
  input->GetSpecifiers()->SpecifierAt(2)->SetRange(false, 9, 12);  // starts past the end
  input->GetSpecifiers()->SpecifierAt(3)->SetRange(false, 0, 40);  // ends past the end
  fAlerts.clear();
  EXPECT_FALSE(input->Validate());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("Second"), std::string::npos) << fAlerts[0];
  EXPECT_EQ(input->CheckAvailability(), 4);
  // With the second put right, the third is the one reported.
  input->GetSpecifiers()->SpecifierAt(2)->SetRange(true, 0, 0);
  fAlerts.clear();
  EXPECT_FALSE(input->Validate());
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("Third"), std::string::npos) << fAlerts[0];
}

TEST_F(Settings, TheOutputPanelListsTheOpenNotebooks) {
  TOutputArgs output(false, true);
  output.MakeView(true);
  ASSERT_NE(output.GetView(), nullptr);
  auto* popup = dynamic_cast<TPopup*>(output.GetView()->FindSubView('GLoc'));
  ASSERT_NE(popup, nullptr);
  fNotebooks.notebooks.clear();
  output.UpdateView();
  EXPECT_EQ(popup->CountItems(), 1);
  EXPECT_EQ(popup->GetCurrentItem(), 1);
  // Two notebooks open, the location in the second.
  TWindow first(VPoint{100, 100}, "Notebook 1"), second(VPoint{100, 100}, "Notebook 2");
  auto* view1 = new TNotebookStandIn;
  auto* view2 = new TNotebookStandIn;
  first.AddSubView(view1);
  second.AddSubView(view2);
  fNotebooks.notebooks = {view1, view2};
  ViewPlacement place;
  PlaceInContainer(place, view2);
  output.SetLocation(place);
  output.UpdateView();
  EXPECT_EQ(Items(*popup), (std::vector<std::string>{"A new notebook", "Notebook 1", "Notebook 2"}));
  EXPECT_EQ(popup->GetCurrentItem(), 3);
  auto* name = dynamic_cast<TStaticText*>(output.GetView()->FindSubView('nNam'));
  auto* replace = dynamic_cast<TRadio*>(output.GetView()->FindSubView('Repl'));
  EXPECT_TRUE(name->IsDimmed());
  EXPECT_TRUE(replace->IsDimmed());
  EXPECT_EQ(name->GetText(), "");
  output.SetReplaceMode(true);
  EXPECT_FALSE(name->IsDimmed());
  EXPECT_FALSE(replace->IsDimmed());
  EXPECT_EQ(name->GetText(), "Notebook 2");
  output.ReadLocationFromPanel();
  EXPECT_TRUE(output.ReplacesPrevious());
  // Creating: item 2 puts the results into the first notebook; item 1 makes a new one.
  output.SetReplaceMode(false);
  popup->SetCurrentItem(2, false);
  output.ReadLocationFromPanel();
  EXPECT_EQ(output.GetLocation(), view1);
  popup->SetCurrentItem(1, false);
  output.ReadLocationFromPanel();
  EXPECT_EQ(fNotebooks.newNotebooks, 1);
  EXPECT_EQ(output.GetLocation(), fNotebooks.notebooks.back());
  EXPECT_EQ(popup->GetCurrentItem(), 4);
  // Written and read back, the output settings lose their place and replace flag.
  output.SetReplaceMode(true);
  CMemoryStream_AC stream;
  stream.WriteObject(&output);
  stream.SetPosition(0);
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* read = dynamic_cast<TOutputArgs*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetLocation(), nullptr);
  EXPECT_FALSE(read->ReplacesPrevious());
  EXPECT_FALSE(read->ProducesNotebookResults());
  EXPECT_TRUE(read->HasNewName());
  output.DisposeView();
}

TEST_F(Settings, OutputWithoutNotebookResultsOffersANewSequenceDocumentAndMakesNoNotebook) {
  TOutputArgs output(false, false);
  output.MakeView(true);
  ASSERT_NE(output.GetView(), nullptr);
  auto* popup = dynamic_cast<TPopup*>(output.GetView()->FindSubView('GLoc'));
  ASSERT_NE(popup, nullptr);
  TWindow open(VPoint{100, 100}, "Notebook 1");
  auto* notebook = new TNotebookStandIn;
  open.AddSubView(notebook);
  fNotebooks.notebooks = {notebook};
  output.UpdateView();
  EXPECT_EQ(Items(*popup), (std::vector<std::string>{"A new sequence document"}));
  EXPECT_TRUE(dynamic_cast<TRadio*>(output.GetView()->FindSubView('Repl'))->IsDimmed());
  output.ReadLocationFromPanel();
  EXPECT_EQ(fNotebooks.newNotebooks, 0);
  EXPECT_EQ(output.GetLocation(), nullptr);
  EXPECT_FALSE(output.ReplacesPrevious());
  EXPECT_TRUE(output.HasNewName());
  // Told that its analyses make notebook results after all, it offers the notebooks again.
  output.SetProducesNotebookResults(true);
  output.UpdateView();
  EXPECT_EQ(Items(*popup), (std::vector<std::string>{"A new notebook", "Notebook 1"}));
  output.DisposeView();
}

TEST_F(Settings, ResultObjectsStoreWhatTheirClassesKeep) {
  // Notebook results without a title format write the empty record and read back without one.
  uint16_t id = 0;
  std::unique_ptr<TBlockStream> stream = fNotebook->NewStream(id, 0);
  TNotebookResults bare(fNotebook.get(), 0, "x");
  bare.SetTitleFormat(nullptr);
  stream->WriteObject(&bare);
  stream->SetPosition(0);
  std::unique_ptr<TObject> object(stream->ReadObject());
  auto* read = dynamic_cast<TNotebookResults*>(object.get());
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetTitleFormat(), nullptr);
  EXPECT_EQ(read->GetViewKind(), 0);
  EXPECT_EQ(read->GetOwner(), fNotebook.get());
  // A view kind of 0 posts no view.
  TOutputArgs output(false, true);
  EXPECT_EQ(bare.MakeView(&output, "t"), nullptr);
  // Version 7: the view's resource id (renumbered since) becomes its kind and no title format
  // follows; version 0x01506000 holds no data sets. The id of a view that shows no results (a
  // text box) is a damaged file.
  stream->SetSize(0);
  stream->SetPosition(0);
  stream->WriteShort(21016);
  stream->WriteLong(0x11223344);
  stream->WriteShort(10102);
  stream->SetPosition(0);
  gStreamVersion = 7;
  TNotebookResults old;
  old.ReadFrom(*stream);
  EXPECT_EQ(old.GetViewKind(), 17);
  EXPECT_EQ(stream->ReadLong(), 0x11223344);
  TNotebookResults figure;
  EXPECT_THROW(figure.ReadFrom(*stream), CException_AC);
  // Stream and sequence results store nothing; stream results cannot be copied.
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC empty;
  TStreamResults text;
  TSequenceResults sequence(false);
  text.WriteTo(empty);
  sequence.WriteTo(empty);
  EXPECT_EQ(empty.GetSize(), 0);
  EXPECT_THROW(text.Clone(nullptr), std::logic_error);
  // Sequence results whose output asks for no new document make none and forget their file.
  output.ClearNewName();
  EXPECT_EQ(sequence.MakeView(&output, "t"), nullptr);
  EXPECT_EQ(sequence.GetDocumentFile().name, "");
  // A title format keeps its style exactly.
  TTitleFormat title("Hydropathy");
  title.SetStyle(TitleTextStyle{3, 1, 12, RGBColor{0x1234, 0xABCD, 0xFFFF}});
  CMemoryStream_AC titled;
  titled.WriteObject(&title);
  titled.SetPosition(0);
  std::unique_ptr<TTitleFormat> back(ReadTitleFormatObject(titled));
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->GetTitle(), "Hydropathy");
  EXPECT_EQ(back->GetStyle().color, (RGBColor{0x1234, 0xABCD, 0xFFFF}));
  EXPECT_EQ(back->GetStyle().size, 12);
  DeleteBlockStream(*stream);
}

TEST_F(Settings, ErrorMessagesNameTheirDetail) {
  EXPECT_NE(AnalysisErrorMessage(kNoTableChosenError, "Analysis").find("Analysis"), std::string::npos);
  EXPECT_NE(AnalysisErrorMessage(kAnalysisFailedError, "-34").find("-34"), std::string::npos);
  ShowAnalysisError(kNoInputError, "Input Sequence");
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_EQ(GetLastAlert().id, 32100);
}
