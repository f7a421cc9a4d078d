// The views of the format dialogs in their windows, made from the program's view resources: the
// colour list drawn in its colours, the number-format view's live sample and label, the dialogs
// that use them driven through their windows, and the program's own colour picker.
#include <gtest/gtest.h>

#include <memory>

#include "app/ItemListView.h"
#include "app/PanelScrollers.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "ui/ColorListView.h"
#include "ui/ColorPicker.h"
#include "ui/Colors.h"
#include "ui/FormatViewClasses.h"
#include "ui/NumericFormatDialog.h"
#include "ui/NumericFormatList.h"

using namespace frameworktest;

namespace {

constexpr RGBColor kRed{0xFFFF, 0, 0};
constexpr RGBColor kBlue{0, 0, 0xFFFF};

class FormatViews : public ::testing::Test {
 protected:
  void SetUp() override {
    InitPreferencesAndDataFolders();
  }
  void TearDown() override {
    for (TWindow* w : std::vector<TWindow*>(fDispatcher->GetWindows())) w->Close();
    fDispatcher.reset();
    FreePreferencesAndDataFolders();
  }
  static uint32_t Pixel(TWindow* w, VPoint p) { return w->GetPort()->Pixels()->GetPixel32(p.h, p.v) & 0xFFFFFF; }
  // How many pixels of the view's rectangle (its coordinates) have the colour.
  static int Count(TView* view, const VRect& r, uint32_t rgb) {
    int n = 0;
    for (int32_t v = r.top; v < r.bottom; ++v)
      for (int32_t h = r.left; h < r.right; ++h) {
        VPoint p{v, h};
        view->LocalToWindow(p);
        n += Pixel(view->GetWindow(), p) == rgb;
      }
    return n;
  }
  static VPoint Centre(TView* v) {
    VPoint p{v->GetSize().v / 2, v->GetSize().h / 2};
    v->LocalToWindow(p);
    return p;
  }
  static void Click(TWindow* w, VPoint where, uint16_t modifiers = 0) {
    SendMouse(mouseDown, w, where, modifiers);
    SendMouse(mouseUp, w, where, modifiers);
  }
  // Replaces the text of a field as the user would: tab into it (selecting it) and type.
  static void TypeInto(TWindow* w, IDType field, const std::string& text) {
    auto* edit = RequireCast<TEditText>(w->FindSubView(field));
    edit->BecomeTarget();
    edit->SelectAll(true);
    for (char c : text) SendKey(w, uint8_t(c));
  }
  TWindow* Front() { return fDispatcher->GetFrontWindow(); }

  FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
};

TEST_F(FormatViews, ColourListRowsAreDrawnInTheirColours) {
  TCustomColorList colors(0);
  colors.AddColor("Red", kRed);
  colors.AddColor("Sea", kBlue);
  auto* window = new TWindow(VPoint{100, 120}, "Colours");
  auto* list = new TColorListView;
  list->SetFrame(VRect{0, 0, 100, 120}, false);
  window->AddSubView(list);
  window->Open();
  fDispatcher->DoUpdates();
  EXPECT_EQ(Count(list, list->GetExtent(), 0xFF0000), 0) << "no list, no cells";

  list->SetColorList(&colors);
  list->SelectItem(2, false, true);
  fDispatcher->DoUpdates();
  VRect row1 = list->GetCellRect(GridCell{1, 1}), row2 = list->GetCellRect(GridCell{2, 1});
  // Row 1: the name in red on white. Row 2, selected: white on blue.
  EXPECT_GT(Count(list, row1, 0xFF0000), 10);
  EXPECT_GT(Count(list, row1, 0xFFFFFF), Count(list, row1, 0xFF0000));
  EXPECT_EQ(Count(list, row1, 0x0000FF), 0);
  int blue = Count(list, row2, 0x0000FF), white = Count(list, row2, 0xFFFFFF);
  EXPECT_GT(blue, white);
  EXPECT_GT(white, 10);
  EXPECT_EQ(blue + white, row2.Height() * row2.Width()) << "only the two colours";

  // Turning the highlight off draws the row as unselected, in its colour on white.
  ASSERT_TRUE(list->IsCellSelected(GridCell{2, 1}));
  list->HiliteCells(list->GetSelection(), hlOn, hlOff);
  EXPECT_EQ(Count(list, row2, 0x0000FF), white);
  // Other changes of state draw nothing.
  list->HiliteCells(list->GetSelection(), hlOff, hlDim);
  EXPECT_EQ(Count(list, row2, 0x0000FF), white);
  list->HiliteCells(list->GetSelection(), hlOff, hlOn);
  EXPECT_EQ(Count(list, row2, 0x0000FF), blue);

  std::unique_ptr<TColorListView> copy(static_cast<TColorListView*>(list->Clone()));
  EXPECT_EQ(copy->GetColorList(), &colors);
}

TEST_F(FormatViews, NumberFormatViewShowsItsSampleInTheChosenFormat) {
  TWindow* window = NewTemplateWindow(kNumericFormatDialogView, nullptr);
  auto* view = RequireCast<TNumericFormatDialog>(window->FindSubView('dlog'));
  auto* sample = RequireCast<TStaticText>(window->FindSubView('samp'));
  auto* label = RequireCast<TStaticText>(window->FindSubView('digs'));
  const Str255 text = view->GetSampleText();
  double value = 0;
  ASSERT_EQ(ParseNumberWithFormat(kDefaultNumericFormat, text, value), -1) << "the layout's sample is a number";
  EXPECT_EQ(view->GetSampleValue(), value);
  EXPECT_GE(view->GetIdleFreq(), 1);
  EXPECT_LT(view->GetIdleFreq(), kMaxIdleTime);

  NumericFormat fixed{kFixedNumbers, '$', 2};
  view->SetFormat(fixed, false);
  EXPECT_EQ(view->GetFormat(), fixed);
  EXPECT_EQ(label->GetText(), GetIndString(kFormatPromptsList, 11));
  view->UpdateSample(false);
  EXPECT_EQ(sample->GetText(), NumericSampleText(fixed, text, value));
  EXPECT_EQ(sample->GetText().front(), '$');

  // The user picks the floating style and types digits: the label follows the radio at once, the
  // sample at idle time.
  window->Open();
  Click(window, Centre(window->FindSubView('flot')));
  EXPECT_EQ(label->GetText(), GetIndString(kFormatPromptsList, 12));
  Click(window, Centre(window->FindSubView(' sg%')));
  TypeInto(window, 'numb', "4");
  NumericFormat floating{kFloatingNumbers, '%', 4};
  EXPECT_EQ(view->GetFormat(), floating);
  EXPECT_NE(sample->GetText(), NumericSampleText(floating, text, value));
  ASSERT_EQ(window->GetTarget(), window->FindSubView('numb'));
  fDispatcher->DoIdleTime(idleBegin);
  EXPECT_EQ(sample->GetText(), NumericSampleText(floating, text, value));
  EXPECT_EQ(sample->GetText().back(), '%');

  // Shown as entered: the label is dimmed, the field is not, the sample is the layout's text.
  Click(window, Centre(window->FindSubView('none')));
  EXPECT_TRUE(label->IsDimmed());
  EXPECT_TRUE(window->FindSubView('numb')->IsEnabled());
  fDispatcher->DoIdleTime(idleBegin);
  EXPECT_EQ(sample->GetText(), text);
}

TEST_F(FormatViews, ALayoutWithoutASampleCannotBeMade) {
  ViewTemplate root;
  root.className = "TNumericFormatDialog";
  root.size = VPoint{100, 100};
  int32_t error = 0;
  try {
    gViewServer->CreateViews(root, nullptr, nullptr);
  } catch (const CException_AC& e) {
    error = e.GetError();
  }
  EXPECT_EQ(error, memFullErr);
}

TEST_F(FormatViews, NumberFormatDialogReturnsWhatTheUserBuilt) {
  std::string shown;
  fSystem.actions.push_back([&] {
    TWindow* w = Front();
    Click(w, Centre(w->FindSubView('fixd')));
    TypeInto(w, 'numb', "1");
    fDispatcher->DoIdleTime(idleBegin);
    shown = RequireCast<TStaticText>(w->FindSubView('samp'))->GetText();
    SendKey(w, kReturnCharCode);
  });
  NumericFormat format{kFloatingNumbers, '$', 6};
  EXPECT_TRUE(AskNumericFormat(format));
  EXPECT_EQ(format, (NumericFormat{kFixedNumbers, '$', 1}));
  EXPECT_EQ(shown, "$-1234.6");
  EXPECT_TRUE(fDispatcher->GetWindows().empty());

  fSystem.actions.push_back([&] { SendKey(Front(), kEscapeCharCode); });
  EXPECT_FALSE(AskNumericFormat(format));
  EXPECT_EQ(format, (NumericFormat{kFixedNumbers, '$', 1}));
}

TEST_F(FormatViews, RemovingColoursInTheirWindow) {
  TCustomColorList colors(0);
  colors.AddColor("Amber", kRed);
  colors.AddColor("Blue", kBlue);
  colors.AddColor("Cyan", RGBColor{0, 0xFFFF, 0xFFFF});
  colors.Save();
  fSystem.actions.push_back([&] {
    TWindow* w = Front();
    auto* list = RequireCast<TColorListView>(w->FindSubView('list'));
    EXPECT_EQ(list->GetColorList(), &colors);
    VRect r = list->GetCellRect(GridCell{3, 1});
    VPoint p{(r.top + r.bottom) / 2, 10};
    list->LocalToWindow(p);
    Click(w, p);
    Click(w, Centre(w->FindSubView('ok  ')));
  });
  colors.RemoveColors();
  EXPECT_EQ(colors.GetCount(), 2);
  EXPECT_EQ(colors.GetItemName(2), "Blue");
  EXPECT_TRUE(colors.IsChanged());
}

TEST_F(FormatViews, TheProgramsOwnColourPicker) {
  SetColorPicker({});
  fSystem.actions.push_back([&] {
    TWindow* w = Front();
    EXPECT_EQ(RequireCast<TStaticText>(w->FindSubView('text'))->GetText(), GetIndString(kFormatPromptsList, 5));
    EXPECT_EQ(RequireCast<TNumberText>(w->FindSubView('red '))->GetValue(), 0x12);
    TView* swatch = w->FindSubView('swch');
    VRect inside = swatch->GetExtent();
    InsetVRect(inside, 2, 2);
    EXPECT_EQ(Count(swatch, inside, 0x123456), inside.Height() * inside.Width());
    TypeInto(w, 'gren', "255");
    fDispatcher->DoUpdates();
    EXPECT_EQ(Count(swatch, inside, 0x12FF56), inside.Height() * inside.Width()) << "the swatch follows the typing";
    Click(w, Centre(w->FindSubView('ok  ')));
  });
  RGBColor rgb{0x1234, 0x3456, 0x5678};
  EXPECT_TRUE(AskColor(rgb));
  // Parts left alone keep their full value.
  EXPECT_EQ(rgb, (RGBColor{0x1234, 0xFFFF, 0x5678}));

  // A part out of range is refused and the dialog stays up; Escape then cancels.
  fSystem.actions.push_back([&] {
    TWindow* w = Front();
    TypeInto(w, 'blue', "300");
    SendKey(w, kReturnCharCode);
    EXPECT_FALSE(GetDialogBehavior(w)->IsDismissed());
  });
  fSystem.actions.push_back([&] { SendKey(Front(), kEscapeCharCode); });
  SetAlertPresenter([](const AlertContent&) { return int16_t(1); });
  EXPECT_FALSE(AskColor(rgb));
  SetAlertPresenter({});
  EXPECT_EQ(rgb, (RGBColor{0x1234, 0xFFFF, 0x5678}));
}

}  // namespace
