// 'View' resources: the compiler's view construct, the stored layout and its checks, the view
// server (classes by name, fields, post-create order, failures leave nothing behind), number
// field validation and list selection, headless through the fake window system.
#include <gtest/gtest.h>

#include <utility>

#include "FakeWindowSystem.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Resources.h"
#include "tests/support/TestSupport.h"
#include "tools/rescomp/ResourceCompiler.h"

using namespace frameworktest;

namespace {

std::string CompileView(const std::string& body) {
  ResourceFileImage image;
  CompileResourceText("resource 'View' 128 { " + body + " }", ".", "views.qrs", image);
  return image.Find('View', 128)->data;
}

int32_t ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const CException_AC& e) {
    return e.GetError();
  }
  return 0;
}

// Records the order of post-create calls and what a view found of its subviews then.
std::vector<IDType> gCreated;
class TProbeView : public TView {
 public:
  void DidCreateFromResource() override {
    gCreated.push_back(GetIdentifier());
    foundChild = FindSubView('kid ') != nullptr;
  }
  bool foundChild = false;
  static int alive;
  TProbeView() { ++alive; }
  ~TProbeView() override { --alive; }
};
int TProbeView::alive = 0;

class ViewServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterFrameworkViewClasses();
    RegisterClass<TProbeView>("TProbeView");
    gCreated.clear();
  }
  FakeWindowSystem fWindows;
  TDispatcher fDispatcher;
};

constexpr const char* kFindLayout = R"(
    view TWindow 'WIND' { location 40 60  size 200 300  title "Find"  kind dialog  firsttarget 'name'
      behavior TDialogBehavior 'dlgb' { default 'ok  '  cancel 'cncl' }
      view TEditText 'name' { frame 10 20 34 220  determiners relsuperview fixed  text "café"  maxchars 31
                              wantstarget  user -7  field 'xtra' { "a" "b" } }
      view TButton 'ok  ' { location 160 200  size 28 80  title "OK"  default true  dismisses  hidden  disabled }
    })";

TEST_F(ViewServerTest, TheCompiledLayoutReadsBackFieldByField) {
  ViewTemplate t = ParseViewResource(CompileView(kFindLayout));
  EXPECT_EQ(t.className, "TWindow");
  EXPECT_EQ(t.id, IDType('WIND'));
  EXPECT_EQ(t.location, (VPoint{40, 60}));
  EXPECT_EQ(t.size, (VPoint{200, 300}));
  EXPECT_EQ(t.fields.GetText('titl'), "Find");
  EXPECT_EQ(t.fields.GetInt('wknd'), 1);
  EXPECT_EQ(IDType(t.fields.GetInt('targ')), IDType('name'));
  ASSERT_EQ(t.behaviors.size(), 1u);
  EXPECT_EQ(IDType(t.behaviors[0].fields.GetInt('dflt')), IDType('ok  '));
  ASSERT_EQ(t.subviews.size(), 2u);
  const ViewTemplate& name = t.subviews[0];
  EXPECT_EQ(name.location, (VPoint{10, 20}));
  EXPECT_EQ(name.size, (VPoint{24, 200}));
  EXPECT_EQ(name.hDeterminer, sizeRelSuperView);
  EXPECT_EQ(name.vDeterminer, sizeFixed);
  EXPECT_EQ(name.flags, kViewShown | kViewEnabled | kViewWantsTarget);
  EXPECT_EQ(name.userValue, -7);
  EXPECT_EQ(name.fields.GetText('text'), "caf\x8E");  // Mac OS Roman from UTF-8
  EXPECT_EQ(name.fields.GetTexts('xtra'), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(t.subviews[1].flags, kViewDismisses);
  // Writing the template gives the compiler's bytes again.
  EXPECT_EQ(WriteViewResource(t), CompileView(kFindLayout));
}

TEST_F(ViewServerTest, TheCompilerRefusesBadViews) {
  for (const char* bad : {"view TView 'abcd' { size 10 }",            // missing a number
                          "view TView 'abcd' { colour 3 }",           // unknown field
                          "view TView 'abcd' { title \"a\" title \"b\" }",  // twice
                          "view TView 'abcd' { frame 10 10 5 20 }",   // upside down
                          "view TView 'abcd' { determiners fixed 9 }",
                          "view TView 'abcd' { size 10 10"})          // unclosed
    EXPECT_THROW(CompileView(bad), ResourceCompileError) << bad;
}

TEST_F(ViewServerTest, DamagedLayoutsAreRefused) {
  std::string good = CompileView("view TView 'root' { size 10 10 view TView 'kid ' { size 5 5 } }");
  ASSERT_NO_THROW(ParseViewResource(good));
  std::vector<std::string> bad;
  for (size_t n : {size_t(0), size_t(1), size_t(2), good.size() / 2, good.size() - 1}) bad.push_back(good.substr(0, n));
  std::string version = good;
  version[1] = 0x01;
  bad.push_back(version);
  bad.push_back(good + "x");  // trailing bytes
  std::string hugeCount = good;
  hugeCount[2 + 6 + 4 + 16 + 4 + 2 + 4 + 2 + 2] = 0x7F;  // the root's subview count
  bad.push_back(hugeCount);
  for (const std::string& b : bad) EXPECT_EQ(ErrorOf([&] { ParseViewResource(b); }), badFileFormat) << b.size();
  // Locations and sizes outside the 16-bit drawing coordinates: a far edge past the 32-bit
  // coordinates overflowed when the view was made, and a view far to the left of its neighbours
  // overflowed the difference of their edges when a scroller placed its panels.
  const std::pair<VPoint, VPoint> frames[] = {{{INT32_MAX - 4, 0}, {5, 200000000}},
                                              {{0, 2000000000}, {5, 5}},
                                              {{16, INT32_MIN}, {10, 10}},
                                              {{-32769, 0}, {10, 10}},
                                              {{0, 0}, {32768, 10}}};
  for (const auto& [location, size] : frames) {
    ViewTemplate far;
    far.className = "TView";
    far.location = location;
    far.size = size;
    EXPECT_EQ(ErrorOf([&] { ParseViewResource(WriteViewResource(far)); }), badFileFormat)
        << location.v << " " << location.h << " " << size.v << " " << size.h;
  }
  // The edges of the range are a layout's.
  ViewTemplate edges;
  edges.className = "TView";
  edges.location = VPoint{-32768, 32767};
  edges.size = VPoint{32767, 0};
  EXPECT_NO_THROW(ParseViewResource(WriteViewResource(edges)));
  // So are a grid's row heights, column widths and counts of rows and columns: a grid of 65536
  // columns 40000 pixels wide had its right edge pinned at the 32-bit limit, and the margin and
  // location added to it overflowed.
  for (OSType key : {kFieldRowHeight, kFieldColumnWidth, kFieldRows, kFieldColumns}) {
    for (int32_t value : {-1, 32768, 40000, INT32_MAX, INT32_MIN}) {
      ViewTemplate grid;
      grid.className = "TTextGridView";
      grid.fields.SetInt(key, value);
      EXPECT_EQ(ErrorOf([&] { ParseViewResource(WriteViewResource(grid)); }), badFileFormat)
          << std::string(reinterpret_cast<const char*>(&key), 4) << " " << value;
    }
    for (int32_t value : {0, 32767}) {
      ViewTemplate grid;
      grid.className = "TTextGridView";
      grid.fields.SetInt(key, value);
      EXPECT_NO_THROW(ParseViewResource(WriteViewResource(grid))) << value;
    }
  }
  // Nesting deeper than the reader allows.
  ViewTemplate deep;
  deep.className = "TView";
  ViewTemplate* at = &deep;
  for (int i = 0; i < 70; ++i) {
    at->subviews.emplace_back();
    at = &at->subviews.back();
    at->className = "TView";
  }
  EXPECT_EQ(ErrorOf([&] { ParseViewResource(WriteViewResource(deep)); }), badFileFormat);
}

TEST_F(ViewServerTest, ViewsAreMadeByClassNameAndFinishedInsideOut) {
  ViewTemplate t = ParseViewResource(CompileView(R"(
    view TWindow 'WIND' { size 100 200  title "Probe"
      view TProbeView 'outr' { size 80 180
        view TProbeView 'kid ' { location 5 5  size 20 20 }
        view TCheckBox 'chck' { location 30 5  size 20 100  title "On"  value 1  disabled }
      }
    })"));
  TView* root = gViewServer->CreateViews(t, nullptr, nullptr);
  TWindow* w = root->AsWindow();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(gCreated, (std::vector<IDType>{'kid ', 'outr'}));
  EXPECT_TRUE(RequireCast<TProbeView>(w->FindSubView('outr'))->foundChild);
  auto* check = RequireCast<TCheckBox>(w->FindSubView('chck'));
  EXPECT_TRUE(check->IsOn());
  EXPECT_TRUE(check->IsDimmed());
  EXPECT_EQ(check->GetTitle(), "On");
  EXPECT_EQ(check->GetWindow(), w);
  delete w;
  EXPECT_EQ(TProbeView::alive, 0);
}

TEST_F(ViewServerTest, AFailureLeavesNothingBehind) {
  // A class the program does not have is said to be missing, not memory; a class of the wrong
  // sort is a broken resource. Either names the class.
  struct Case {
    const char* body;
    int32_t error;
    const char* detail;
  };
  const Case cases[] = {
      {"view TProbeView 'root' { size 9 9 view TProbeView 'a   ' { } view TNoSuchView 'b   ' { } }", kindNotAvailableErr,
       "TNoSuchView"},
      {"view TProbeView 'root' { view TProbeView 'a   ' { } behavior TNoSuchBehavior 'x   ' { } }", kindNotAvailableErr,
       "TNoSuchBehavior"},
      {"view TProbeView 'root' { environment \"TNoSuchAdorner\" }", kindNotAvailableErr, "TNoSuchAdorner"},
      {"view TProbeView 'root' { view TProbeView 'a   ' { } behavior TView 'x   ' { } }", badFileFormat, "TView"},
      {"view TProbeView 'root' { view TWindow 'wind' { } }", badFileFormat, "TWindow"},
  };
  TView host;
  for (const Case& c : cases) {
    ViewTemplate t = ParseViewResource(CompileView(c.body));
    try {
      gViewServer->CreateViews(t, nullptr, &host);
      ADD_FAILURE() << c.body;
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), c.error) << c.body;
      EXPECT_EQ(e.GetMessage(), kViewCannotBeMadeMessage) << c.body;
      EXPECT_EQ(e.GetDetail(), c.detail) << c.body;
    }
    EXPECT_EQ(TProbeView::alive, 0) << c.body;
    EXPECT_EQ(host.CountSubViews(), 0);
  }
  // A window from a resource whose class is missing, or is no window.
  const std::pair<const char*, int32_t> windows[] = {{"view TNoSuchWindow 'WIND' { }", kindNotAvailableErr},
                                                     {"view TProbeView 'WIND' { }", badFileFormat}};
  for (const auto& [body, error] : windows) {
    ResourceFileImage image;
    CompileResourceText(std::string("resource 'View' 31998 { ") + body + " }", ".", "views.qrs", image);
    quillon::test::TempDir dir;
    image.Save(dir.Path() / "w.rsrc");
    const ResFileRefNum ref = OpenResourceFile(dir.Path() / "w.rsrc", fsRdPerm);
    ASSERT_NE(ref, kResFileNotOpened);
    EXPECT_EQ(ErrorOf([&] { NewTemplateWindow(31998, nullptr); }), error) << body;
    CloseResFile(ref);
  }
  // A missing resource.
  EXPECT_EQ(ErrorOf([&] { NewTemplateWindow(31999, nullptr); }), resNotFound);
}

TEST_F(ViewServerTest, NumberFieldsCheckTheirLimits) {
  TNumberText field;
  field.SetMinimum(1);
  field.SetMaximum(100);
  struct Case {
    const char* text;
    int32_t code;
    int32_t value;
  };
  for (const Case& c : {Case{"", 0, 0}, Case{"12", 0, 12}, Case{"+7", 0, 7}, Case{"100", 0, 100}, Case{"0", 2, 0},
                        Case{"-5", 2, -5}, Case{"101", 3, 101}, Case{"99999999999", 3, INT32_MAX},
                        Case{"12a", 4, 0}, Case{"1.5", 4, 0}, Case{"-", 4, 0}, Case{" 3", 4, 0}}) {
    field.SetText(c.text, false);
    EXPECT_EQ(field.Validate(), c.code) << c.text;
    EXPECT_EQ(field.GetValue(), c.value) << c.text;
  }
  field.SetValue(-42, false);
  EXPECT_EQ(field.GetText(), "-42");
}

TEST_F(ViewServerTest, EditFieldsKeepTheirMaximumLength) {
  auto* w = new TWindow(VPoint{100, 200});
  auto* field = new TEditText(w, VPoint{10, 10}, VPoint{24, 150}, "");
  field->fMaxChars = 5;
  w->Open();
  ASSERT_TRUE(field->BecomeTarget());
  for (char c : std::string("abcdefg")) SendKey(w, uint8_t(c));
  EXPECT_EQ(field->GetText(), "abcde");
  EXPECT_EQ(fWindows.beeps, 2);
  // Pasting is cut to what fits (here two of three characters in place of two).
  PutClipboardText("XYZ");
  field->SetSelection(1, 3, false);
  SendKey(w, 'v', cmdKey);
  EXPECT_EQ(field->GetText(), "aXYde");
  EXPECT_EQ(fWindows.beeps, 3);
  // Cutting a selection.
  field->SetSelection(1, 4, false);
  SendKey(w, 'x', cmdKey);
  EXPECT_EQ(field->GetText(), "ae");
  EXPECT_EQ(GetClipboardText(), "XYd");
  w->Close();
}

// Mend: Ctrl with the arrows, Home and End did nothing in a field, with Shift or without. The caret
// keys move the caret (Ctrl: by words, to the text's start and end); with Shift each press moves
// the selection's free end and keeps its anchor, in both directions across it, and Delete then
// removes what the user selected.
TEST_F(ViewServerTest, CaretKeysOfAFieldMoveTheFreeEndAndKeepTheAnchor) {
  auto* w = new TWindow(VPoint{100, 300});
  const std::string text = "Lane one holds the ladder";  // words at 0, 5, 9, 15, 19
  auto* field = new TEditText(w, VPoint{10, 10}, VPoint{24, 280}, text);
  w->Open();
  ASSERT_TRUE(field->BecomeTarget());
  struct Case {
    size_t caret;
    std::vector<std::pair<uint8_t, uint16_t>> keys;
    size_t start, end;
  };
  const uint16_t shift = shiftKey, ctrlShift = shiftKey | cmdKey;
  const uint8_t left = kLeftArrowCharCode, right = kRightArrowCharCode, home = kHomeCharCode, end = kEndCharCode;
  const Case cases[] = {
      {10, {{right, cmdKey}}, 15, 15},
      {10, {{left, cmdKey}}, 9, 9},
      {9, {{left, cmdKey}}, 5, 5},
      {10, {{end, cmdKey}}, 25, 25},
      {10, {{home, cmdKey}}, 0, 0},
      {10, {{left, shift}, {left, shift}, {right, shift}, {right, shift}, {right, shift}}, 10, 11},
      {10, {{right, ctrlShift}, {right, ctrlShift}}, 10, 19},
      {10, {{left, ctrlShift}, {left, ctrlShift}, {right, ctrlShift}}, 9, 10},
      {10, {{right, ctrlShift}, {left, ctrlShift}, {left, ctrlShift}}, 5, 10},
      {10, {{right, shift}, {end, ctrlShift}, {end, ctrlShift}}, 10, 25},
      {10, {{left, shift}, {home, ctrlShift}, {end, ctrlShift}}, 10, 25},
      {10, {{kUpArrowCharCode, shift}, {end, shift}}, 10, 25},
      {10, {{kDownArrowCharCode, shift}, {home, shift}}, 0, 10},
      {10, {{home, shift}, {right, ctrlShift}, {end, shift}}, 10, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.caret) + ", " + std::to_string(c.keys.size()) + " keys to " + std::to_string(c.start) +
                 "-" + std::to_string(c.end));
    field->SetText(text, false);
    field->SetSelection(c.caret, c.caret, false);
    for (const auto& [key, modifiers] : c.keys) SendKey(w, key, modifiers);
    EXPECT_EQ(field->GetSelStart(), c.start);
    EXPECT_EQ(field->GetSelEnd(), c.end);
    SendKey(w, kDeleteCharCode);
    if (c.end > c.start) {
      EXPECT_EQ(field->GetText(), text.substr(0, c.start) + text.substr(c.end));
    }
  }
  w->Close();
}

TEST_F(ViewServerTest, ListsSelectWithClicksShiftAndCommand) {
  auto* w = new TWindow(VPoint{200, 200});
  auto* list = new TTextListView;
  list->SetFrame(VRect{0, 0, 200, 200}, false);
  w->AddSubView(list);
  list->SetItems({"EcoRI", "BamHI", "HindIII", "NotI", "PstI"}, false);
  w->Open();
  int32_t rh = list->GetRowHeight(1);
  auto clickRow = [&](int32_t row, uint16_t mods) {
    SendMouse(mouseDown, w, VPoint{(row - 1) * rh + 2, 20}, mods);
    SendMouse(mouseUp, w, VPoint{(row - 1) * rh + 2, 20}, mods);
  };
  clickRow(2, 0);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{2}));
  clickRow(4, shiftKey);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{2, 3, 4}));
  clickRow(3, cmdKey);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{2, 4}));
  // The arrows move a single selection while the list holds the keyboard.
  clickRow(1, 0);
  SendKey(w, kDownArrowCharCode);
  SendKey(w, kDownArrowCharCode);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{3}));
  list->fSingleSelection = true;
  clickRow(5, shiftKey);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{5}));
  EXPECT_EQ(list->GetItemText(3), "HindIII");
  w->Close();
}

// A row reached from the keyboard, also the free end of a selection grown with Shift, comes
// wholly into view: a row that shows one pixel of itself hides what was chosen.
TEST_F(ViewServerTest, ARowReachedFromTheKeyboardComesWhollyIntoView) {
  auto* w = new TWindow(VPoint{200, 200});
  auto* list = new TTextListView;
  list->SetItems({"EcoRI", "BamHI", "HindIII", "NotI", "PstI", "SmaI", "XhoI", "SalI"}, false);
  const int32_t rh = list->GetRowHeight(1);
  // Three rows and a pixel of the fourth show.
  auto* s = new TScroller(w, VPoint{0, 0}, VPoint{3 * rh + 1, 200});
  list->SetFrame(VRect{0, 0, 8 * rh, 200}, false);
  s->AddSubView(list);
  s->SetContentSize(list->GetSize(), false);
  w->Open();
  SendMouse(mouseDown, w, VPoint{2, 20}, 0);
  SendMouse(mouseUp, w, VPoint{2, 20}, 0);
  auto wholly = [&](int32_t row) {
    const int32_t top = s->GetTranslation().v;
    return (row - 1) * rh >= top && row * rh <= top + s->GetSize().v;
  };
  SendKey(w, kDownArrowCharCode, shiftKey);
  SendKey(w, kDownArrowCharCode, shiftKey);
  SendKey(w, kDownArrowCharCode, shiftKey);
  EXPECT_EQ(list->GetSelectedItems(), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_TRUE(wholly(4)) << "scrolled to " << s->GetTranslation().v;
  SendKey(w, kDownArrowCharCode);
  EXPECT_TRUE(wholly(5)) << "scrolled to " << s->GetTranslation().v;
  w->Close();
}

// Records the numbered events that reach a window.
class TEventRecorder : public TBehavior {
 public:
  bool DoEvent(EventNumber n, TEventHandler* source, TEvent*) override {
    events.emplace_back(n, source ? source->GetIdentifier() : kNoIdentifier);
    return false;
  }
  std::vector<std::pair<EventNumber, IDType>> events;
};

TEST_F(ViewServerTest, ArrowKeysMoveTheChoiceAmongTheEnabledRadiosOfACluster) {
  // A cluster of four radios, the third one disabled, and a field beside it that must not see
  // the arrows.
  auto* w = new TWindow(VPoint{200, 300});
  auto* field = new TEditText(w, VPoint{150, 10}, VPoint{24, 200}, "pBR322");
  auto* cluster = new TCluster;
  cluster->SetFrame(VRect{10, 10, 130, 250}, false);
  w->AddSubView(cluster);
  const IDType ids[] = {'dna ', 'rna ', 'pept', 'note'};
  for (int i = 0; i < 4; ++i) {
    auto* r = new TRadio(cluster, VPoint{10 + 25 * i, 10}, VPoint{20, 200}, "choice");
    r->SetIdentifier(ids[i]);
  }
  cluster->FindSubView('pept')->SetEnabled(false, false);
  auto* recorder = new TEventRecorder;
  w->AddBehavior(recorder);
  w->Open();
  struct Case {
    IDType from;  // checked and holding the keyboard
    uint8_t key;
    IDType to;    // checked and holding the keyboard after the key
  };
  for (const Case& c : {Case{'dna ', kDownArrowCharCode, 'rna '}, Case{'dna ', kRightArrowCharCode, 'rna '},
                        Case{'rna ', kDownArrowCharCode, 'note'},  // the disabled radio is passed over
                        Case{'note', kUpArrowCharCode, 'rna '}, Case{'note', kLeftArrowCharCode, 'rna '},
                        Case{'note', kDownArrowCharCode, 'dna '},  // round from the last to the first
                        Case{'dna ', kUpArrowCharCode, 'note'}, Case{'dna ', kLeftArrowCharCode, 'note'}}) {
    const std::string label = std::to_string(c.from) + " key " + std::to_string(c.key);
    cluster->SelectById(c.from, false);
    ASSERT_TRUE(cluster->FindSubView(c.from)->BecomeTarget()) << label;
    recorder->events.clear();
    SendKey(w, c.key);
    EXPECT_EQ(cluster->GetSelectedId(), c.to) << label;
    EXPECT_EQ(w->GetTarget(), cluster->FindSubView(c.to)) << label;
    // The radio and then its cluster tell of the change, as a click does.
    const std::vector<std::pair<EventNumber, IDType>> expected = {{mRadioHit, c.to}, {mClusterHit, kNoIdentifier}};
    EXPECT_EQ(recorder->events, expected) << label;
  }
  // A lone enabled radio keeps the choice and the keyboard; the arrow goes nowhere else.
  for (IDType id : {'dna ', 'rna '}) cluster->FindSubView(id)->SetEnabled(false, false);
  cluster->SelectById('note', false);
  ASSERT_TRUE(cluster->FindSubView('note')->BecomeTarget());
  recorder->events.clear();
  SendKey(w, kDownArrowCharCode);
  EXPECT_EQ(cluster->GetSelectedId(), IDType('note'));
  EXPECT_EQ(w->GetTarget(), cluster->FindSubView('note'));
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_EQ(field->GetText(), "pBR322");
  w->Close();
}

}  // namespace
