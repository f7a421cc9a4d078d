// Settings items read from their 'CPin' resources and old streams, the required text fields'
// codes and reports, dependent controls switching one another through changes 31 and 32, the
// dependent list views, and the switchable clusters.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/VersionStamp.h"
#include "platform/core/Streams.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "tests/app/AppTestSupport.h"
#include "tests/ui/QtFixture.h"
#include "ui/ControlPanelItem.h"
#include "ui/DependentControls.h"
#include "ui/RequiredTextFields.h"
#include "ui/SwitchableClusters.h"

using quillon::test::ErrorOf;

namespace {

// An item whose 'CPin' id the test picks. The plain TControlPanelItem serves below as the item
// without a resource.
class TResourceItem : public TControlPanelItem {
 public:
  explicit TResourceItem(int16_t id) : fID(id) {}
  int16_t GetPanelResourceID() const override { return fID; }
  int16_t fID;
};

// Records the changes it is told.
class CListener : public MDependable_AC {
 public:
  // Keeps the changes in the order they arrive but only the newest data pointer, which the tests
  // compare and do not follow.
  void DoUpdate(ChangeID_AC change, MDependable_AC*, void* data) override {
    changes.push_back(change);
    lastData = data;
  }
  std::vector<ChangeID_AC> changes;
  void* lastData = nullptr;
};

// After the name come the icon, view and auxiliary ids, in that order; old streams put the
// auxiliary id first. The second resource writes its length byte by hand, since its 33 characters
// (26 small letters and 7 capitals) are more than an item accepts.
constexpr const char* kItemResources = R"(
resource 'CPin' 30000 "Input" { fixedpstring 33 "Sequence input" int16 128 int16 30100 int16 7 }
resource 'CPin' 30001 "Too long" { uint8 33 chars "abcdefghijklmnopqrstuvwxyzABCDEFG" int16 1 int16 2 int16 3 }
)";

class SettingsItems : public QtUiTest {
 protected:
  void SetUp() override {
    QtUiTest::SetUp();
    OpenResources(kItemResources);
  }
};

// Constructing an item reads nothing. The first getter loads the resource, which is why IsLoaded
// is checked before any other call.
TEST_F(SettingsItems, NameAndIdsComeFromTheResource) {
  TResourceItem item(30000);
  EXPECT_FALSE(item.IsLoaded());
  EXPECT_EQ(item.GetName(), "Sequence input");
  EXPECT_EQ(item.GetIconID(), 128);
  EXPECT_EQ(item.GetViewID(), 30100);
  EXPECT_EQ(item.GetAuxID(), 7);
}

// Loading happens inside the getters, so its errors come out of them: paramErr for the overlong
// name, and resNotFound for 30099, an id that kItemResources does not define.
TEST_F(SettingsItems, ANameOf33CharactersIsRefused) {
  TResourceItem item(30001);
  EXPECT_EQ(ErrorOf([&] { item.GetName(); }), paramErr);
  TResourceItem missing(30099);
  EXPECT_EQ(ErrorOf([&] { missing.GetViewID(); }), resNotFound);
}

TEST_F(SettingsItems, ResourceIdZeroTouchesNothing) {
  TControlPanelItem item;
  // A failing resource call before: the item's own reading would change ResError.
  GetResource('CPin', 31999);
  // The error left by the failed call serves as a marker. If it is still there after the getters
  // have run, they made no resource call that reset it.
  ASSERT_EQ(ResError(), resNotFound);
  EXPECT_EQ(item.GetName(), "");
  EXPECT_EQ(item.GetViewID(), 0);
  EXPECT_EQ(ResError(), resNotFound);
  // With nothing to read, the item counts as loaded and keeps its empty name and zero ids.
  EXPECT_TRUE(item.IsLoaded());
}

// The global gStreamVersion decides what ReadFrom expects. Under version 7 the name and three ids
// stand in the stream itself; under the current version the item writes none of them, and the
// resource supplies them.
TEST_F(SettingsItems, OldStreamsHoldTheNameAndIdsInline) {
  CMemoryStream_AC stream;
  stream.WritePString("Old name");
  stream.WriteShort(9);   // auxiliary
  stream.WriteShort(10);  // icon
  stream.WriteShort(11);  // view
  // The version is shared by the whole program, so it is put back at the end. The checks in
  // between are EXPECTs, which carry on after a failure, where an ASSERT would leave before the
  // restoring line.
  const int32_t saved = gStreamVersion;
  gStreamVersion = 7;
  TControlPanelItem plain;
  stream.SetPosition(0);
  plain.ReadFrom(stream);
  EXPECT_EQ(plain.GetName(), "Old name");
  EXPECT_EQ(plain.GetAuxID(), 9);
  EXPECT_EQ(plain.GetIconID(), 10);
  EXPECT_EQ(plain.GetViewID(), 11);
  // An item with a resource takes the resource's values.
  TResourceItem withResource(30000);
  // The same bytes are read a second time, so a name other than "Old name" can only have come from
  // the resource.
  stream.SetPosition(0);
  withResource.ReadFrom(stream);
  EXPECT_EQ(withResource.GetName(), "Sequence input");
  EXPECT_EQ(withResource.GetViewID(), 30100);
  // The current layout holds only the subclass's fields: nothing here.
  gStreamVersion = kCurrentStreamVersion;
  CMemoryStream_AC current;
  withResource.WriteTo(current);
  EXPECT_EQ(current.GetSize(), 0);
  gStreamVersion = saved;
}

// A stored name may be as long as its length byte can say.
TEST_F(SettingsItems, AnOldStreamsNameOf255CharactersIsRead) {
  // 255 is the largest value of a length byte. The limit that refuses 33 characters in a resource
  // does not hold for names read from a stream.
  const std::string name(255, 'n');
  CMemoryStream_AC stream;
  stream.WritePString(name);
  stream.WriteShort(9);
  stream.WriteShort(10);
  stream.WriteShort(11);
  const int32_t saved = gStreamVersion;
  gStreamVersion = 7;
  TControlPanelItem item;
  stream.SetPosition(0);
  // EXPECT_NO_THROW catches an exception as well as reporting it, so the stream version is
  // restored even when the reading fails.
  EXPECT_NO_THROW(item.ReadFrom(stream));
  gStreamVersion = saved;
  EXPECT_EQ(item.GetName(), name);
  EXPECT_EQ(item.GetViewID(), 11);
}

// The copy takes the name the item holds now, "Renamed", not the one in resource 30000. It has no
// view of its own, so it adds nothing to the memory count.
TEST_F(SettingsItems, ACopySharesNoPanel) {
  TResourceItem item(30000);
  item.SetName("Renamed");
  std::unique_ptr<TControlPanelItem> copy(item.Clone(nullptr));
  EXPECT_EQ(copy->GetName(), "Renamed");
  EXPECT_EQ(copy->GetView(), nullptr);
  int32_t size = 0;
  copy->AddMemorySize(size, false);
  EXPECT_EQ(size, 0);
}

// UpdateFromView announces the reading even though this item has no view, and passes the item
// itself as the data, so a listener can tell which item spoke.
TEST_F(SettingsItems, ReadingBackTellsTheDependents) {
  TControlPanelItem item;
  CListener listener;
  item.AddDependent(&listener);
  item.UpdateFromView();
  EXPECT_EQ(listener.changes, std::vector<ChangeID_AC>{kItemSettingsReadBack});
  EXPECT_EQ(listener.lastData, &item);
}

// ---- Required text fields ----

class RequiredFields : public ::testing::Test {
 protected:
  void SetUp() override {
    // The program's messages: the views file in front of the chain.
    UseResFile(OpenResourceFile(quillon::test::BundlePath() / "Resources" / "QuillonViews.rsrc", fsRdPerm));
    // Stands in for the alert window: it keeps the message for the test and answers 1 at once, so
    // no test waits for a user.
    SetAlertPresenter([this](const AlertContent& alert) {
      alerts.push_back(alert.message);
      return int16_t(1);
    });
  }
  // The presenter holds a pointer to this fixture, which is destroyed after the test, so it has to
  // be taken out here.
  void TearDown() override { SetAlertPresenter({}); }
  std::vector<std::string> alerts;
};

// Validate answers 0 for a usable entry. The form of the text is judged before its value: "1.0" is
// refused for its fraction though it equals 1, and "-3" for its minus sign, not for lying below
// the minimum of 0.
TEST_F(RequiredFields, NumberFieldCodes) {
  struct Case {
    const char* text;
    int32_t code;
  };
  const Case cases[] = {{"12", 0},  {"1.5", kNotAWholeNumber}, {"12a", kNonNumericCharacters},
                        {"-3", kNonNumericCharacters}, {"", kEmptyField}, {"150", kValueTooLarge},
                        {"1.0", kNotAWholeNumber}, {"1e3", kNonNumericCharacters}, {"0", 0}};
  TNeedsCharsNumberText field;
  field.SetMinimum(0);
  field.SetMaximum(100);
  for (const Case& c : cases) {
    field.SetText(c.text, false);
    EXPECT_EQ(field.Validate(), c.code) << c.text;
  }
  // Limits left at 0 are real limits and do not mean "no limit": 1 is already too large.
  TNeedsCharsNumberText defaults;  // minimum and maximum 0
  defaults.SetText("1", false);
  EXPECT_EQ(defaults.Validate(), kValueTooLarge);
}

// Mend: an empty field refused was filled with "???", which no one can read as a value (the dot
// matrix set-up's threshold showed it after Run). It stays empty, and the message says what to type.
TEST_F(RequiredFields, EmptyFieldsAreRefusedAndStayEmpty) {
  TNeedsCharsEditText text;
  TNeedsCharsNumberText number;
  number.SetMaximum(12);
  TNeedsCharsFloatText decimal;
  decimal.fMaximum = 0.5;
  const struct {
    const char* name;
    TEditText* field;
    const char* message;
  } cases[] = {{"text", &text, "This field cannot be left empty. Please type some text."},
               {"whole number", &number, "This field cannot be left empty. Please type a whole number from 0 to 12."},
               {"decimal number", &decimal, "This field cannot be left empty. Please type a number from 0.00 to 0.50."}};
  // The fields stand in no panel and have no label, so the messages begin with "This field".
  // Minimums that are not set show as 0 or 0.00.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    alerts.clear();
    EXPECT_EQ(c.field->Validate(), kEmptyField);
    c.field->ReportValidationError(kEmptyField);
    EXPECT_EQ(c.field->GetText(), "");
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], c.message);
  }
}

TEST_F(RequiredFields, UnreadableEntriesKeepTheirTextWithTheCaretAfterTheBadCharacter) {
  TNeedsCharsNumberText field;
  field.SetMaximum(100);
  field.SetText("12a", false);
  // Validate only answers a code; ReportValidationError shows the message and changes the field.
  // In "12a" the bad character is at index 2, so the caret goes to 3, just behind it.
  field.ReportValidationError(field.Validate());
  EXPECT_EQ(field.GetText(), "12a");
  EXPECT_EQ(field.GetSelStart(), 3u);
  EXPECT_EQ(alerts.back(), "This field takes a whole number from 0 to 100, written in digits.");
  field.SetText("250", false);
  field.ReportValidationError(field.Validate());
  EXPECT_EQ(field.GetText(), "100");  // the maximum put in place
}

// Mend: the messages about a number said "This is not a number" for -1 and "This number is too
// large" without saying which field of a panel was meant or what it takes. Each names the field
// by its label and gives its range (the limits a field lacks are left out), whatever kind of
// number field it is; a limit put in place is the one the message gives.
TEST_F(RequiredFields, EveryMessageAboutANumberNamesItsFieldAndItsRange) {
  // The two kinds of whole number field treat a minus sign differently. TNeedsCharsNumberText
  // refuses "-1" and leaves it standing, while TDependentNum reads "-5" as a number below its
  // minimum and puts the minimum in its place.
  enum class Kind { kWhole, kDependentWhole, kDecimal };
  // In the messages \xD2 and \xD3 are the curly quotes of the Mac Roman character set, and the
  // label loses its colon. INT32_MIN and INT32_MAX count as missing limits: 0 to INT32_MAX reads
  // "at least 0", INT32_MIN to 10 reads "at most 10", and with both missing no range is named.
  const struct {
    Kind kind;
    const char* label;
    double minimum, maximum;
    const char* typed;
    const char* message;
    const char* after;  // the text the field holds afterwards
  } cases[] = {
      {Kind::kWhole, "K-tuple size:", 1, 2, "", "\xD2K-tuple size\xD3 cannot be left empty. Please type a whole number from 1 to 2.", ""},
      {Kind::kWhole, "K-tuple size:", 1, 2, "99", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2. The largest, 2, has been put in its place.", "2"},
      {Kind::kWhole, "K-tuple size:", 1, 2, "0", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2. The smallest, 1, has been put in its place.", "1"},
      {Kind::kWhole, "K-tuple size:", 1, 2, "-1", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2.", "-1"},
      {Kind::kWhole, "K-tuple size:", 1, 2, "+2", "\xD2K-tuple size\xD3 takes a whole number from 1 to 2, written in digits.", "+2"},
      {Kind::kWhole, "Window:", 1, 100, "12a", "\xD2Window\xD3 takes a whole number from 1 to 100, written in digits.", "12a"},
      {Kind::kWhole, "Window:", 1, 100, "1.5", "\xD2Window\xD3 takes a whole number from 1 to 100, without a fractional part.", "1.5"},
      {Kind::kWhole, "", 0, INT32_MAX, "x", "This field takes a whole number of at least 0, written in digits.", "x"},
      {Kind::kWhole, "Start:", INT32_MIN, INT32_MAX, "x", "\xD2Start\xD3 takes a whole number, written in digits.", "x"},
      {Kind::kDependentWhole, "Largest gap:", 0, INT32_MAX, "", "\xD2Largest gap\xD3 cannot be left empty. Please type a whole number of at least 0.", ""},
      {Kind::kDependentWhole, "Largest gap:", 0, INT32_MAX, "gap", "\xD2Largest gap\xD3 takes a whole number of at least 0, written in digits.", "gap"},
      {Kind::kDependentWhole, "Largest gap:", 0, INT32_MAX, "-5", "\xD2Largest gap\xD3 takes a whole number of at least 0. The smallest, 0, has been put in its place.", "0"},
      {Kind::kDependentWhole, "Shift:", INT32_MIN, 10, "11", "\xD2Shift\xD3 takes a whole number of at most 10. The largest, 10, has been put in its place.", "10"},
      {Kind::kDecimal, "Line spacing:", 0.5, 4, "", "\xD2Line spacing\xD3 cannot be left empty. Please type a number from 0.50 to 4.00.", ""},
      {Kind::kDecimal, "Line spacing:", 0.5, 4, "9", "\xD2Line spacing\xD3 takes a number from 0.50 to 4.00. The largest, 4.00, has been put in its place.", "4.00"},
      {Kind::kDecimal, "Line spacing:", 0.5, 4, "0.1", "\xD2Line spacing\xD3 takes a number from 0.50 to 4.00. The smallest, 0.50, has been put in its place.", "0.50"},
      {Kind::kDecimal, "Line spacing:", 0.5, 4, "wide", "\xD2Line spacing\xD3 takes a number from 0.50 to 4.00, and this text cannot be read as one.", "wide"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.typed);
    TView panel(nullptr, VPoint{0, 0}, VPoint{100, 300});
    // The test ties label and field together only by place: the label covers columns 10 to 150 and
    // the field starts at 160 in the same rows of the same panel. Without a label the message
    // falls back on "This field".
    if (*c.label != 0) (void)new TStaticText(&panel, VPoint{12, 10}, VPoint{18, 140}, c.label);
    TEditText* field = nullptr;
    if (c.kind == Kind::kDecimal) {
      auto* decimal = new TNeedsCharsFloatText;
      decimal->fMinimum = c.minimum;
      decimal->fMaximum = c.maximum;
      field = decimal;
    } else {
      // The two branches create different classes, so one of them is cast to the common base to
      // give the conditional expression a single type.
      TNumberText* number = c.kind == Kind::kWhole ? static_cast<TNumberText*>(new TNeedsCharsNumberText) : new TDependentNum;
      number->SetMinimum(int32_t(c.minimum));
      number->SetMaximum(int32_t(c.maximum));
      field = number;
    }
    panel.AddSubView(field);
    field->SetFrame(VRect{10, 160, 36, 240}, false);
    field->SetText(c.typed, false);
    // Cleared before Validate, so the single alert counted below also shows that validating alone
    // puts up no message.
    alerts.clear();
    const int32_t code = field->Validate();
    EXPECT_NE(code, 0);
    field->ReportValidationError(code);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0], c.message);
    EXPECT_EQ(field->GetText(), c.after);
  }
}

// Typed text may hold the affix and commas, but the field writes its own text without commas: 2e6
// is cut to the maximum of 1e6 and shows as "$1000000.0". A range of 0 to 0 accepts only 0, with
// 0.5 too large and -1 too small.
TEST_F(RequiredFields, FloatFieldReadsThroughItsFormat) {
  TNeedsCharsFloatText field;
  field.SetNumericFormat(NumericFormat{kFixedNumbers, '$', 1}, false);
  field.fMaximum = 1e6;
  field.SetText("$1,234.5", false);
  EXPECT_EQ(field.Validate(), 0);
  EXPECT_DOUBLE_EQ(field.GetFloatValue(), 1234.5);
  field.SetFloatValue(2e6, false);  // above the maximum: the maximum shows
  EXPECT_EQ(field.GetText(), "$1000000.0");
  TNeedsCharsFloatText zeroRange;  // minimum and maximum 0
  zeroRange.SetText("0.5", false);
  EXPECT_EQ(zeroRange.Validate(), kValueTooLarge);
  zeroRange.SetText("-1", false);
  EXPECT_EQ(zeroRange.Validate(), kValueTooSmall);
  zeroRange.SetText("0", false);
  EXPECT_EQ(zeroRange.Validate(), 0);
}

// The field acts on changes 32 (off) and 31 (on) and hands them on. Change 1500, which means
// nothing to it, is passed on as well, so the listener hears all three in order.
TEST_F(RequiredFields, ChangesSwitchTheFieldAndGoOnToItsDependents) {
  TNeedsCharsNumberText field;
  CListener listener;
  field.AddDependent(&listener);
  field.DoUpdate(kDisableDependents, nullptr, nullptr);
  EXPECT_FALSE(field.IsEnabled());
  field.DoUpdate(kEnableDependents, nullptr, nullptr);
  EXPECT_TRUE(field.IsEnabled());
  field.DoUpdate(1500, nullptr, nullptr);
  EXPECT_EQ(listener.changes, (std::vector<ChangeID_AC>{32, 31, 1500}));
}

// ---- Dependent controls ----

class DependentControls : public QtUiTest {};

TEST_F(DependentControls, ACheckBoxSwitchesItsDependentsThroughChanges31And32) {
  TWindow window(VPoint{200, 300}, "Panel", kDialogWindow);
  auto* box = new TDependentCheck;
  auto* number = new TDependentNum;
  auto* label = new TDependentStat;
  auto* button = new TDependentButton;
  auto* field = new TNeedsCharsNumberText;
  for (TView* v : std::vector<TView*>{box, number, label, button, field}) window.AddSubView(v);
  // Dependents are separate from the view tree. All five views are siblings in the window, and the
  // box reaches the others only through these ties.
  box->AddDependent(number);
  box->AddDependent(label);
  box->AddDependent(button);
  number->AddDependent(field);  // numbers pass nothing on; the field stays as it was
  box->AddDependent(field);
  box->SetStateAndAnnounce(0, false);
  for (TView* v : std::vector<TView*>{number, label, button, field}) EXPECT_FALSE(v->IsEnabled());
  box->SetStateAndAnnounce(1, false);
  for (TView* v : std::vector<TView*>{number, label, button, field}) EXPECT_TRUE(v->IsEnabled());
  // A box that is on but dimmed announces 32: its dependents stay off.
  box->SetEnabled(false, false);
  box->HandleEvent(mCheckBoxHit, box, nullptr);
  EXPECT_FALSE(number->IsEnabled());
}

TEST_F(DependentControls, ADisabledNumberFieldGivesUpTheKeyboardFirst) {
  TWindow window(VPoint{200, 300}, "Panel", kDialogWindow);
  auto* number = new TDependentNum;
  number->fWantsTarget = true;
  window.AddSubView(number);
  window.Open();
  // An ASSERT, because the later check that the field is no longer the target would prove nothing
  // if it had not been the target to begin with.
  ASSERT_TRUE(number->BecomeTarget());
  CListener listener;
  number->AddDependent(&listener);
  number->DoUpdate(kChangeDisable, nullptr, nullptr);
  EXPECT_NE(window.GetTarget(), number);
  EXPECT_FALSE(number->IsEnabled());
  // The end of editing is the only change told: the field does not pass the disabling itself on to
  // its dependents.
  EXPECT_EQ(listener.changes, std::vector<ChangeID_AC>{kNumberEditingEnded});
}

// One change answers each DoUpdate. Switched off while on, the radio tells 32; switched on again
// it tells 31, since it is still on; after SetOn(false) the same call tells 32. SetOn with false
// as its second argument tells the listener nothing.
TEST_F(DependentControls, ARadioSwitchedOffTellsOffWhateverItsValueAndOnItsRealState) {
  TWindow window(VPoint{200, 300}, "Panel", kDialogWindow);
  auto* radio = new TDependentRadio;
  window.AddSubView(radio);
  radio->SetOn(true, false);
  CListener listener;
  radio->AddDependent(&listener);
  radio->DoUpdate(kChangeDisable, nullptr, nullptr);
  radio->DoUpdate(kChangeEnable, nullptr, nullptr);
  radio->SetOn(false, false);
  radio->DoUpdate(kChangeEnable, nullptr, nullptr);
  EXPECT_EQ(listener.changes, (std::vector<ChangeID_AC>{32, 31, 32}));
}

TEST_F(DependentControls, GroupsCascadeToTheirSubviews) {
  TWindow window(VPoint{200, 300}, "Panel", kDialogWindow);
  auto* cluster = new TDependentRadioCluster;
  // The inner text is made a subview and not a dependent, so it can only be switched through the
  // cluster. DidCreateFromResource is called by hand, once the subview is in place, because no
  // resource built this panel.
  auto* inner = new TDependentStat;
  window.AddSubView(cluster);
  cluster->AddSubView(inner);
  cluster->DidCreateFromResource();
  cluster->DoUpdate(kChangeDisable, nullptr, nullptr);
  EXPECT_FALSE(cluster->IsEnabled());
  EXPECT_FALSE(inner->IsEnabled());
}

// Shows a list of std::string pointers as text. The list holds untyped pointers, so the cast is
// right only while its objects are strings. Rows count from 1 and the list from 0, hence the
// subtraction; a row past the end gives an empty text.
class TTextRows : public VoidListView {
 public:
  std::string GetText(const GridCell& cell) const override {
    return cell.row <= int32_t(GetList().size()) ? *static_cast<std::string*>(GetList()[size_t(cell.row - 1)]) : "";
  }
};

TEST_F(DependentControls, VoidListsAnnounceTheirSelectedObject) {
  std::string a = "apple", b = "Banana", c = "cherry";
  TTextRows list;
  list.SetList({&a, &b, &c});
  EXPECT_EQ(list.GetNumberOfRows(), 3);
  CListener listener;
  list.AddDependent(&listener);
  // Selecting an object first tells the dependents to switch on, then announces the selection with
  // the object's address as the data.
  list.SelectObject(&b);
  EXPECT_EQ(listener.changes, (std::vector<ChangeID_AC>{kChangeEnable, kSelectionAnnounced}));
  EXPECT_EQ(listener.lastData, &b);
  // As many objects as rows: rows and selection stay.
  std::string d = "date";
  // The list still has three objects, so row 2 stays selected though it now stands for d. That is
  // why the change to d on the next lines is announced as one to the selected object.
  list.SetList({&a, &d, &c});
  EXPECT_EQ(list.GetSelectedRow(), 2);
  list.ObjectChanged(&d);
  EXPECT_EQ(listener.changes.back(), kSelectedObjectChanged);
  // Selecting null clears the selection, and it is announced too, with null as the data.
  list.SelectObject(nullptr);
  EXPECT_EQ(list.GetSelectedObject(), nullptr);
  EXPECT_EQ(listener.changes.back(), kSelectionAnnounced);
  EXPECT_EQ(listener.lastData, nullptr);
}

// The list has to be in order. Case is ignored: by plain character codes "Banana" would come
// before "b" and the answer would be row 3, not 2. A text beyond all rows, such as "z", picks the
// last one.
TEST_F(DependentControls, TypeAheadSelectsTheFirstRowNotBeforeTheTypedText) {
  std::string a = "apple", b = "Banana", c = "cherry";
  TTextRows list;
  list.SetList({&a, &b, &c});
  list.SelectByTypedText("b");
  EXPECT_EQ(list.GetSelectedRow(), 2);
  list.SelectByTypedText("z");
  EXPECT_EQ(list.GetSelectedRow(), 3);
  list.SelectByTypedText("A");
  EXPECT_EQ(list.GetSelectedRow(), 1);
}

TEST_F(DependentControls, TheKeySelectionBehaviourGivesAnyTextListTypeAhead) {
  TTextListView list;
  for (const char* text : {"apple", "Apricot", "banana"}) list.InsertItem(list.GetItemCount() + 1, text, false);
  list.AddBehavior(new TKeySelectionBehavior);
  // Sends one key press through the list's own key handling, where the added behaviour picks it
  // up, and answers whether it was taken.
  auto type = [&](char ch, uint16_t modifiers) {
    TToolboxEvent event;
    event.fWhat = keyDown;
    event.fCharacter = uint8_t(ch);
    event.fModifiers = modifiers;
    return list.HandleKeyEvent(&event);
  };
  // Keys typed together make one text: "apr" finds the second row, where "r" alone would not.
  const struct {
    char typed;
    int32_t row;
  } steps[] = {{'a', 1}, {'p', 1}, {'r', 2}};
  // The text grows to "a", "ap" and "apr". The first two stop at "apple"; "apr" comes after it and
  // so reaches "Apricot". The keys follow one another without a pause, as they must to count as
  // one text.
  for (const auto& step : steps) {
    EXPECT_TRUE(type(step.typed, btnState));
    EXPECT_EQ(list.GetSelectedItems(), std::vector<int32_t>{step.row}) << step.typed;
  }
  // A command key is no typing: the list leaves it to others.
  list.SelectItem(3, false, false);
  // Row 3 was selected beforehand because an "a" taken as typing would move the selection to row
  // 1.
  EXPECT_FALSE(type('a', btnState | cmdKey));
  EXPECT_EQ(list.GetSelectedItems(), std::vector<int32_t>{3});
}

// ---- Switchable clusters ----

TEST_F(DependentControls, ACheckBoxClusterKeepsItsChoiceWhileOff) {
  TWindow window(VPoint{200, 300}, "Panel", kDialogWindow);
  auto* cluster = new TCheckBoxCluster;
  auto* box = new TClusterCheckBox;
  auto* one = new TRadio;
  auto* two = new TRadio;
  // The cluster remembers its choice by identifier, so the radios need different ones.
  one->SetIdentifier('one ');
  two->SetIdentifier('two ');
  two->SetOn(true, false);
  window.AddSubView(cluster);
  for (TView* v : std::vector<TView*>{box, one, two}) cluster->AddSubView(v);
  // The box is off, so the cluster starts off and clears the radio that was on. The choice is not
  // lost: the first click on the box below brings 'two ' back.
  cluster->DidCreateFromResource();
  EXPECT_FALSE(cluster->IsOn());
  EXPECT_FALSE(two->IsOn());
  EXPECT_EQ(cluster->GetSelectedId(), kBlankIdentifier);
  box->DoClick(nullptr);  // the user checks the box
  EXPECT_TRUE(cluster->IsOn());
  EXPECT_TRUE(box->IsOn());
  EXPECT_TRUE(two->IsOn());
  EXPECT_EQ(cluster->GetSelectedId(), IDType('two '));
  box->DoClick(nullptr);
  EXPECT_FALSE(two->IsOn());
  EXPECT_EQ(cluster->GetKeptChoice(), IDType('two '));
  // The radio clicked wins over the kept choice, which is still 'two ' at this point, and the box
  // is checked along with it.
  one->DoClick(nullptr);  // a radio of an off cluster turns it on
  EXPECT_TRUE(cluster->IsOn());
  EXPECT_TRUE(one->IsOn());
  EXPECT_FALSE(two->IsOn());
  EXPECT_TRUE(box->IsOn());
}

// Members take the bits of the mask in the order they were added, starting with the lowest: boxes
// 0 and 2 give 1 + 4 = 5. The master box has no bit, though it is the first subview.
TEST_F(DependentControls, AMultiCheckBoxClusterKeepsAMaskOfItsMembers) {
  TWindow window(VPoint{200, 300}, "Panel", kDialogWindow);
  auto* cluster = new TMultiCheckBoxCluster;
  auto* master = new TClusterCheckBox;
  window.AddSubView(cluster);
  cluster->AddSubView(master);
  std::vector<TCheckBox*> members;
  for (int i = 0; i < 5; ++i) {
    auto* member = new TCheckBox;
    member->SetEventNumber(kMemberCheckBoxHit);
    cluster->AddSubView(member);
    members.push_back(member);
  }
  members[0]->SetOn(true, false);
  members[2]->SetOn(true, false);
  EXPECT_EQ(cluster->GetMemberMask(), 5u);
  // Stored before member 4 is turned on, so the stored mask stays 5. Switching the cluster off and
  // on then touches only members 0 and 2.
  cluster->StoreMemberMask();
  members[4]->SetOn(true, false);
  cluster->SetOn(false, false);
  EXPECT_FALSE(members[0]->IsOn());
  EXPECT_FALSE(members[2]->IsOn());
  EXPECT_TRUE(members[4]->IsOn());  // not in the stored mask: left alone
  EXPECT_FALSE(master->IsOn());
  cluster->SetOn(true, false);
  EXPECT_TRUE(members[0]->IsOn());
  EXPECT_TRUE(master->IsOn());
  members[1]->DoClick(nullptr);  // a member clicked: its bit joins and the cluster is on
  // The mask is taken afresh from the boxes that are on: members 0, 1, 2 and 4 give 1 + 2 + 4 + 16
  // = 23. Adding only the clicked bit to the stored 5 would give 7.
  EXPECT_EQ(cluster->GetStoredMask(), 0b10111u);
}

}  // namespace
