/*
 * Turns format menus, palettes and the font panel into changes of a format value, and shows a
 * selection's format in the menus. EnableApplicationCommands clears old marks and enables what
 * needs no selection; SetUpMenus then enables and checks items from the attributes the selection
 * has. ApplyCommand goes the other way: FillChangeSet, with FillMenuItemChange for menu items,
 * collects the chosen attributes, and these replace the caller's format. The manager owns the
 * lists of custom colours, number formats and graphic frames whose entries extend the menus, and
 * the palettes that follow the menus.
 */
#include "ui/FormatManager.h"

#include "ui/GraphicFrame.h"
#include "ui/GraphicFrameDialogs.h"

#include <algorithm>
#include <cmath>

#include "app/DialogSession.h"
#include "app/ItemList.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "ui/Colors.h"
#include "ui/MenuListFiles.h"
#include "ui/MenuPaletteKinds.h"
#include "ui/NumericFormatList.h"

namespace {

// Set by the constructor and cleared by the destructor; null outside a manager's life.
TFormatManager* gFormatManager = nullptr;

// Items of string list 9107.
enum : int16_t {
  kFontSizePrompt = 1,
  kPenWidthPrompt = 2,
  kRaisePrompt = 3,
  kLowerPrompt = 4,
  kSpacingPrompt = 15,
  kShowFontsText = 16,
  kHideFontsText = 17,
};

constexpr uint32_t kAllOnes = 0xFFFFFFFF;

TMenu* Menu(int16_t id) { return GetMenuById(id); }

void EnableAllItems(int16_t menuID) {
  if (TMenu* m = Menu(menuID))
    for (int16_t i = 1; i <= m->CountItems(); ++i) m->EnableItem(i, true);
}

// Only check marks are removed; an item carrying another mark keeps it.
void ClearMarks(int16_t menuID) {
  if (TMenu* m = Menu(menuID))
    for (int16_t i = 1; i <= m->CountItems(); ++i)
      if (m->GetItem(i).mark == kCheckMark) m->CheckItem(i, false);
}

// Whether the attribute is present, and with a value.
struct AttributeState {
  bool present = false;
  bool single = false;
};
// The null buffer asks for the length alone. A length of 0 means the attribute is there but
// without one common value, so its menu items are enabled and none is checked.
AttributeState StateOf(const TFormatString& format, uint8_t tag) {
  int32_t length = 0;
  AttributeState state;
  state.present = format.GetAttributeValue(tag, length, nullptr);
  state.single = state.present && length > 0;
  return state;
}

// Runs a dialog with a prompt and a number field; true with the number when confirmed.
bool AskNumber(int16_t promptItem, int16_t& value) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kAskNumberView);
  if (dialog == nullptr) return false;
  dialog->SetText('text', GetIndString(kFormatPromptsList, promptItem));
  dialog->SetNumber('numb', value);
  // The caller's value is written only after confirmation, so a cancelled dialog leaves it as it
  // was. The other dialogs below keep the same rule.
  if (dialog->Pose() == kCancelButtonID) return false;
  value = ClampToShort(dialog->GetNumber('numb'));
  return true;
}

}  // namespace

MFontPanel::~MFontPanel() = default;

TFormatManager* GetFormatManager() { return gFormatManager; }

// The receiver is looked up when the command runs, not when it is posted. Without an application
// the dispatcher's current target gets the command, and with neither it is dropped.
void PostMenuCommand::Perform() {
  if (TApplication* app = GetApplication()) {
    app->DispatchMenuCommand(GetCommandNumber());
  } else if (TDispatcher* dispatcher = TDispatcher::Get()) {
    if (TEventHandler* target = dispatcher->GetTarget()) target->HandleMenuCommand(GetCommandNumber());
  }
}

// ---- Dialogs ----

bool AskPenWidth(int16_t& width) { return AskNumber(kPenWidthPrompt, width); }

bool AskFontSize(int16_t& size) { return AskNumber(kFontSizePrompt, size); }

// The sign of amount holds the direction, positive for superscript and negative for subscript,
// while the dialog shows the size alone. For cSubscript an amount of -3 is shown as 3, and
// entering 5 gives -5.
bool AskBaselineShift(int16_t& amount, int16_t& unit, CommandNumber command) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kAskBaselineShiftView);
  if (dialog == nullptr) return false;
  const bool raise = command == cSuperscript;
  dialog->SetText('text', GetIndString(kFormatPromptsList, raise ? kRaisePrompt : kLowerPrompt));
  dialog->SetOn(unit == 1 ? 'perc' : 'abso', true);
  // An amount of the other direction (or none) starts from 4.
  const bool sameSign = raise ? amount > 0 : amount < 0;
  dialog->SetNumber('numb', sameSign ? std::abs(amount) : 4);
  if (dialog->Pose() == kCancelButtonID) return false;
  const int16_t magnitude = ClampToShort(dialog->GetNumber('numb'));
  amount = raise ? magnitude : int16_t(-magnitude);
  // Unit 1 stands for the 'perc' button and 0 for 'abso'; on the way in, any unit other than 1
  // selects 'abso'.
  unit = dialog->IsOn('abso') ? 0 : 1;
  return true;
}

bool AskLineSpacing(int32_t& spacing) {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kAskLineSpacingView);
  if (dialog == nullptr) return false;
  dialog->SetText('text', GetIndString(kFormatPromptsList, kSpacingPrompt));
  Str255 shown;
  // Spacing is 16.16 fixed point: 0x18000 is 98304, and 98304 / 65536 = 1.5.
  FormatNumberToString(NumericFormat{kFixedNumbers, 0, 2}, spacing / 65536.0, shown);
  dialog->SetText('numb', shown);
  if (dialog->Pose() == kCancelButtonID) return false;
  double value = 0;
  // The field refuses what it cannot read and values outside 0.5 to 4 before the dialog ends.
  if (ParseNumberWithFormat(NumericFormat{kFixedNumbers, 0, 2}, dialog->GetText('numb'), value) != -1) return false;
  value = std::clamp(value, 0.5, 4.0);
  // The cast truncates: 1.25 becomes exactly 81920, while 1.1 becomes 72089 from 72089.6.
  spacing = int32_t(value * 65536.0);
  return true;
}

// ---- The palettes' link to the colour list ----

class TFormatManager::CPaletteRefresher : public MMenuChangeListener {
 public:
  explicit CPaletteRefresher(TFormatManager& manager) : fManager(manager) {}
  // The colour list holds this listener before the colour palette exists and after it is gone,
  // because the constructor makes the palette last and the destructor drops it first. The null
  // test covers changes reported at those times.
  void MenuItemsChanged() override {
    if (MenuView* view = fManager.GetPaletteView(kColourMenu)) {
      view->AdjustToContent();
      view->ForceRedraw();
    }
  }

 private:
  TFormatManager& fManager;
};

// ---- The manager ----

TFormatManager::TFormatManager() {
  // The menus are loaded before the lists, which mirror their entries after the fixed items.
  for (int16_t id : {kFillMenu, kLinesMenu, kFontMenu, kStyleMenu, kSizeMenu, kColourMenu, kParagraphMenu,
                     kNumberFormatMenu, kGraphicFrameMenu})
    Menu(id);
  // Made before the colour list, which is given a pointer to it.
  fRefresher = std::make_unique<CPaletteRefresher>(*this);
  fNumericFormats = std::make_unique<TNumericFormatList>(kNumberFormatMenu, nullptr);
  fColors = std::make_unique<TCustomColorList>(kColourMenu, fRefresher.get());
  fFrames = std::make_unique<TGraphicFrameList>(kGraphicFrameMenu, nullptr);
  // Registered before the lists load, so GetFormatManager already answers this object while they
  // do.
  gFormatManager = this;
  // A list file that cannot be read has been reported as it failed; the menus go on without it.
  try {
    ReloadLists();
  } catch (const std::exception& failure) {
    if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->ReportFailure(failure);
  }
  // Items past the fixed ones are dropped from the end. SetUpFontMenu adds its own there, and
  // FillMenuItemChange counts on them matching fMarks.
  if (TMenu* font = Menu(kFontMenu))
    while (font->CountItems() > kFontMenuFixedItems) font->DeleteItem(font->CountItems());
  fFillPalette = std::make_unique<FillMenuView>(kFillMenu, kFillPatternList, kFillColumns);
  fLinesPalette = std::make_unique<LinesMenuView>(kLinesMenu);
  // GetMenuColorMap makes the map here at the latest; the palette is given its address, so the map
  // has to outlive the palette.
  fColorPalette = std::make_unique<ColorMenuView>(kColourMenu, &GetMenuColorMap());
}

TFormatManager::~TFormatManager() {
  // Palettes go first: the colour palette was given the colour map, which is released further
  // down, and a list that reports a change while removing its items then finds no palette to
  // redraw.
  fColorPalette.reset();
  fLinesPalette.reset();
  fFillPalette.reset();
  // The lists take their entries out of the menus as they go.
  if (fColors) fColors->RemoveItemsFromMenu();
  if (fNumericFormats) fNumericFormats->RemoveItemsFromMenu();
  if (fFrames) fFrames->RemoveItemsFromMenu();
  // The map was built on a pointer to the colour list, so it is released here while that list
  // still exists.
  fColorMap.reset();
  // If another manager has registered itself since, its registration is left alone.
  if (gFormatManager == this) gFormatManager = nullptr;
}

// Made on first use from the colour list, so the first call must come after fColors is set. Later
// calls answer the same map.
MenuColorMap& TFormatManager::GetMenuColorMap() {
  if (!fColorMap) fColorMap = std::make_unique<MenuColorMap>(fColors.get());
  return *fColorMap;
}

// Only the Fill, Lines and colour menus have palettes; for other menus the answer is null and
// callers must test it.
MenuView* TFormatManager::GetPaletteView(int16_t menuID) const {
  switch (menuID) {
    case kFillMenu: return fFillPalette.get();
    case kLinesMenu: return fLinesPalette.get();
    case kColourMenu: return fColorPalette.get();
    default: return nullptr;
  }
}

void TFormatManager::ReloadLists() {
  // Each list reports its own file's failure; one unreadable file does not keep the others out.
  std::exception_ptr failure;
  // The unary plus turns each lambda into a plain function pointer, giving the braced list the
  // single element type that the loop needs.
  for (auto load : {+[](TFormatManager& m) { m.fNumericFormats->Load(); },
                    +[](TFormatManager& m) { m.fFrames->Load(); },
                    +[](TFormatManager& m) { m.fColors->Load(); }}) {
    try {
      load(*this);
    } catch (...) {
      // The first failure is kept for the caller and later ones are not passed on, but the
      // remaining lists are still loaded.
      if (!failure) failure = std::current_exception();
    }
  }
  if (failure) std::rethrow_exception(failure);
}

// Unlike loading, saving stops at the first exception, and the lists after the failing one are
// then not written.
void TFormatManager::SaveLists() {
  fNumericFormats->Save();
  fFrames->Save();
  fColors->Save();
}

// Windows are hidden, not destroyed, and none is made just to be hidden.
void TFormatManager::ClosePaletteWindows() {
  for (MenuView* view : {GetPaletteView(kFillMenu), GetPaletteView(kLinesMenu), GetPaletteView(kColourMenu)})
    if (view != nullptr)
      if (TWindow* window = view->GetWindow(); window != nullptr && window->IsShown()) window->Show(false, false);
}

// The window is made on first demand; a menu without a palette gives null.
TWindow* TFormatManager::FindMenuView(int16_t menuID) {
  MenuView* view = GetPaletteView(menuID);
  return view != nullptr ? GetOrMakeMenuWindow(view) : nullptr;
}

bool TFormatManager::IsFormatCommand(CommandNumber command) {
  switch (command) {
    case cOtherPenWidth:
    case cArrowHeads:
    case cShowFontPanel:
    case cFontPanelChoice:
    case cSuperscript:
    case cSubscript:
    case cOtherSize:
    case cOtherColour:
    case cAddColour:
    case cRemoveColours:
    case cOtherNumberFormat:
    case cAddNumberFormat:
    case cRemoveNumberFormats:
      return true;
    default:
      break;
  }
  if (command >= 9702 && command <= cOtherSpacing) return true;
  if (command >= 9901 && command <= 9903) return true;
  // These two are turned away before the menu search, so an item that happens to carry either
  // number cannot make it a format command.
  if (command == 0 || command == cNoCommand) return false;
  // The search walks the menu numbers from kFillMenu to kGraphicFrameMenu, so the format menus
  // must stay within that range. FindCommand answers 0 when the menu lacks the command.
  for (int16_t id = kFillMenu; id <= kGraphicFrameMenu; ++id)
    if (TMenu* m = Menu(id); m != nullptr && m->FindCommand(command) != 0) return true;
  return false;
}

// Must run before SetUpMenus, whose check marks it would otherwise wipe out.
void TFormatManager::EnableApplicationCommands() {
  // Marks of the last selection go; the target's setup checks what its selection has.
  for (int16_t id : {kFillMenu, kLinesMenu, kFontMenu, kStyleMenu, kSizeMenu, kColourMenu, kParagraphMenu,
                     kNumberFormatMenu})
    ClearMarks(id);
  for (CommandNumber c : {cColourMenu, cAddColour, cNumberFormatMenu, cAddNumberFormat, cGraphicFrameMenu,
                          cAddGraphicFrame, cShowFillPalette,
                          cShowLinesPalette, cShowColourPalette})
    EnableCommand(c, true);
  // The remove commands make sense only while their list has entries.
  EnableCommand(cRemoveColours, fColors->GetCount() > 0);
  EnableCommand(cRemoveNumberFormats, fNumericFormats->GetCount() > 0);
  EnableCommand(cRemoveGraphicFrames, fFrames->GetCount() > 0);
}

// Handles the commands that work without a selection. True means the command was dealt with, even
// if its dialog was cancelled; false leaves it to the caller.
bool TFormatManager::DoApplicationCommand(CommandNumber command) {
  switch (command) {
    case cAddColour: {
      Str255 name;
      RGBColor rgb;
      // The first argument is true because no selection offers a colour here. FillChangeSet passes
      // true only when the selection has no single colour to start from. Number formats and frames
      // follow the same pattern.
      if (fColors->AskNewColor(true, name, rgb)) fColors->AddColor(name, rgb);
      return true;
    }
    case cRemoveColours:
      fColors->RemoveColors();
      return true;
    case cAddNumberFormat: {
      Str255 name;
      NumericFormat format = kDefaultNumericFormat;
      if (fNumericFormats->AskNewFormat(true, name, format)) fNumericFormats->AddFormat(name, format);
      return true;
    }
    case cRemoveNumberFormats:
      fNumericFormats->RemoveFormats();
      return true;
    case cAddGraphicFrame: {
      Str255 name;
      GraphicFrame frame;
      if (fFrames->AskNewFrame(true, name, frame)) fFrames->AddFrame(name, frame);
      return true;
    }
    case cRemoveGraphicFrames:
      fFrames->RemoveFrames();
      return true;
    case cShowFillPalette:
    case cShowLinesPalette:
    case cShowColourPalette: {
      const int16_t menu = command == cShowFillPalette ? kFillMenu : command == cShowLinesPalette ? kLinesMenu : kColourMenu;
      if (TWindow* window = FindMenuView(menu)) {
        // A window already shown is only selected, so choosing the command again brings its
        // palette forward and does not hide it.
        if (!window->IsShown()) window->Show(true, true);
        window->Select();
      }
      return true;
    }
    default:
      return false;
  }
}

// The choice is stored before the command is posted, because FillChangeSet reads these fields only
// when cFontPanelChoice arrives. If a second choice comes in before then, both commands work with
// the later one.
int32_t TFormatManager::HandleFontPanelEvent(int16_t family, int16_t style, int16_t size) {
  fPanelFamily = family;
  fPanelStyle = style;
  fPanelSize = size;
  if (TDispatcher* dispatcher = TDispatcher::Get()) dispatcher->PostCommand(new PostMenuCommand(cFontPanelChoice));
  return 0;
}

// ---- Menu setup ----

void TFormatManager::SetUpMenus(const TFormatString& format, TWindow* window, const std::vector<StyleMark>* marks) {
  // 1. Fill patterns.
  if (StateOf(format, kFormatFillPattern).present) {
    EnableCommand(cFillMenu, true);
    // FillMenuItemChange uses the item number itself as the pattern index and kNoFillItem as "no
    // fill", so the menu is first topped up with placeholder items until it reaches that item.
    if (TMenu* fill = Menu(kFillMenu)) {
      while (fill->CountItems() < kNoFillItem) fill->InsertItem(0, "*");
      EnableAllItems(kFillMenu);
    }
  }
  // 2. Arrow heads and corners.
  if (StateOf(format, kFormatArrowHeads).present) EnableCommand(cArrowHeads, true);
  if (StateOf(format, kFormatCornerRounding).present) EnableCommand(cCornerRounding, true);
  // 3. Line styles.
  if (const AttributeState s = StateOf(format, kFormatLineStyle); s.present) {
    EnableCommand(cLinesMenu, true);
    int16_t style = 0, second = 0;
    bool single = false;
    GetFormatTwoShorts(format, kFormatLineStyle, style, second, single);
    LineStyleItemIterator it(kLinesMenu);
    for (int16_t item = it.GetCurrent(); item != 0; item = it.Next()) {
      it.GetMenu()->EnableItem(item, true);
      // Each item is set either way, so an old mark goes when the selection changes. Only the
      // first of the two shorts is compared; choosing a line style from the menu writes the same
      // value into both.
      it.GetMenu()->CheckItem(item, s.single && it.GetItemValue() == style);
    }
  }
  // 4. Pen widths.
  if (const AttributeState s = StateOf(format, kFormatPenWidth); s.present) {
    EnableCommand(cOtherPenWidth, true);
    int16_t width = 0;
    bool single = false;
    GetFormatShort(format, kFormatPenWidth, width, single);
    LineWidthItemIterator it(kLinesMenu);
    for (int16_t item = it.GetCurrent(); item != 0; item = it.Next()) {
      it.GetMenu()->EnableItem(item, true);
      it.GetMenu()->CheckItem(item, s.single && it.GetItemValue() == width);
    }
  }
  // 5. Font.
  int16_t font = 0;
  bool fontSingle = false;
  if (StateOf(format, kFormatFont).present) {
    EnableCommand(cFontMenu, true);
    GetFormatShort(format, kFormatFont, font, fontSingle);
    // A mixed font is passed on as 0 to the font menu and the font panel.
    if (!fontSingle) font = 0;
  }
  // 6. Face.
  TextFaceRecord face;
  bool faceSingle = false;
  int16_t setBits = 0;
  if (GetFormatTextFace(face, format, faceSingle)) {
    EnableCommand(cStyleMenu, true);
    setBits = faceSingle ? int16_t(face.set & 0xFFFF) : 0;
    if (TMenu* style = Menu(kStyleMenu)) {
      const int16_t last = std::min<int16_t>(kStyleMenuWalkedItems, style->CountItems());
      for (int16_t item = 1; item <= last; ++item) {
        if (item == 1) {
          style->EnableItem(1, true);
          // The first item is the plain style: checked only when no style bit is set and all bits
          // are uniform. If part of the selection is bold, that bit is not uniform and the mark
          // stays off.
          style->CheckItem(1, faceSingle && face.uniform == kAllOnes && face.set == 0);
          continue;
        }
        const CommandNumber command = style->GetItemCommand(item);
        // Items outside the 32 style commands are left alone here; superscript and subscript get
        // their state in step 11.
        if (command < cFirstStyleBit || command > cFirstStyleBit + 31) continue;
        // The command's distance from cFirstStyleBit is the bit number: cFirstStyleBit + 2 gives 1
        // << 2 = 4.
        const uint32_t bit = 1u << (command - cFirstStyleBit);
        const bool applicable = (face.applicable & bit) != 0;
        style->EnableItem(item, applicable);
        // A style is checked only when the whole selection has it. With set bits 3 and uniform
        // bits 2, only the item of bit 2 is checked.
        style->CheckItem(item, applicable && faceSingle && (face.set & face.uniform & bit) != 0);
      }
    }
  }
  // 7. Size.
  int16_t size = 0;
  if (const AttributeState s = StateOf(format, kFormatSize); s.present) {
    EnableCommand(cSizeMenu, true);
    bool single = false;
    GetFormatShort(format, kFormatSize, size, single);
    if (!single) size = 0;
    if (TMenu* sizes = Menu(kSizeMenu)) {
      const int16_t last = std::min<int16_t>(kSizeMenuWalkedItems, sizes->CountItems());
      for (int16_t item = 1; item <= last; ++item) {
        sizes->EnableItem(item, true);
        const CommandNumber command = sizes->GetItemCommand(item);
        // Size commands carry the size in their number: cSizeMenu + 12 stands for 12.
        sizes->CheckItem(item, s.single && command - cSizeMenu == size);
      }
    }
    EnableCommand(cOtherSize, true);
  }
  // 8. The font menu's marks.
  SetUpFontMenu(marks, font, setBits, size, fontSingle);
  // 9. The font panel follows the window's selection.
  if (window != nullptr) {
    const bool visible = fFontPanel != nullptr && fFontPanel->IsVisible();
    // The item names what choosing it will do, so a visible panel gives the "hide" text.
    SetMenuCommandText(cShowFontPanel, GetIndString(kFormatPromptsList, visible ? kHideFontsText : kShowFontsText));
    EnableCommand(cShowFontPanel, fFontPanel != nullptr);
    if (visible) {
      RGBColor textColor;
      bool hasColor = false;
      GetFormatTextForeColor(textColor, format, hasColor);
      // A missing or mixed colour is shown in the panel as a default RGBColor.
      if (!hasColor) textColor = RGBColor{};
      fFontPanel->SetFontInfoForSelection(font, setBits, size, textColor);
    }
  }
  // 10. Colour.
  EnableCommand(cColourMenu, true);
  RGBColor color;
  bool colorSingle = false;
  if (GetFormatAnyColor(color, format, colorSingle)) {
    EnableCommand(cOtherColour, true);
    ColorItemIterator it(kColourMenu, &GetMenuColorMap());
    for (int16_t item = it.GetCurrent(); item != 0; item = it.Next()) {
      it.GetMenu()->EnableItem(item, true);
      // The comparison uses the colour itself, not the item chosen earlier, so if two items have
      // the same colour both are checked.
      it.GetMenu()->CheckItem(item, colorSingle && GetMenuColorMap().GetItemColor(item) == color);
    }
  }
  // 11. Baseline shift.
  if (const AttributeState s = StateOf(format, kFormatBaselineShift); s.present) {
    int16_t amount = 0, unit = 0;
    bool single = false;
    GetFormatTwoShorts(format, kFormatBaselineShift, amount, unit, single);
    // The style menu is enabled again because a selection may have a baseline shift but no text
    // face, in which case step 6 did not enable it.
    EnableCommand(cStyleMenu, true);
    // A shift of 0 checks neither item.
    EnableCheck(cSuperscript, true, s.single && amount > 0);
    EnableCheck(cSubscript, true, s.single && amount < 0);
  }
  // 12. Justification.
  if (const AttributeState s = StateOf(format, kFormatJustification); s.present) {
    uint8_t value = 0;
    bool single = false;
    GetFormatByte(format, kFormatJustification, value, single);
    EnableCommand(cParagraphMenu, true);
    // Value j belongs to command cFirstJustification + j, the reverse of the subtraction in
    // FillChangeSet.
    for (uint8_t j = 1; j <= 4; ++j) EnableCheck(cFirstJustification + j, true, s.single && value == j);
  }
  // 13. Line spacing.
  if (const AttributeState s = StateOf(format, kFormatLineSpacing); s.present) {
    int32_t spacing = 0;
    bool single = false;
    GetFormatLong(format, kFormatLineSpacing, spacing, single);
    EnableCommand(cParagraphMenu, true);
    // In 16.16 fixed point these are 1.0, 1.5 and 2.0. A spacing of 1.5 typed in the dialog also
    // becomes exactly 0x18000 and so checks the one-and-a-half item.
    EnableCheck(cSingleSpacing, true, s.single && spacing == 0x10000);
    EnableCheck(cOneAndHalfSpacing, true, s.single && spacing == 0x18000);
    EnableCheck(cDoubleSpacing, true, s.single && spacing == 0x20000);
    EnableCommand(cOtherSpacing, true);
  }
  // 14. Numeric formats.
  EnableCommand(cNumberFormatMenu, true);
  NumericFormat numeric;
  bool numericSingle = false;
  if (GetFormatNumeric(format, numeric, numericSingle)) {
    EnableCommand(cOtherNumberFormat, true);
    MenuItemIterator it(kNumberFormatMenu, kFirstListedFormatItem);
    for (int16_t item = it.GetCurrent(); item != 0; item = it.Next()) {
      it.GetMenu()->EnableItem(item, true);
      // The item at kFirstListedFormatItem is entry 1. The range test must come before the entry
      // is read, as the menu may hold more items than the list has entries.
      const int32_t entry = item - kFirstListedFormatItem + 1;
      const bool same = entry >= 1 && entry <= fNumericFormats->GetCount() &&
                        fNumericFormats->GetEntryFormat(entry) == numeric;
      it.GetMenu()->CheckItem(item, numericSingle && same);
    }
  }
  // 15. Graphic frames.
  EnableCommand(cGraphicFrameMenu, true);
  GraphicFrame frame;
  bool frameSingle = false;
  if (GetGraphicFrameAttribute(frame, format, frameSingle)) {
    EnableCommand(cOtherGraphicFrame, true);
    MenuItemIterator it(kGraphicFrameMenu, kFirstListedFormatItem);
    for (int16_t item = it.GetCurrent(); item != 0; item = it.Next()) {
      it.GetMenu()->EnableItem(item, true);
      const int32_t entry = item - kFirstListedFormatItem + 1;
      // Here too the range test guards the entry access; a mixed frame leaves all listed items
      // unchecked.
      const bool same = entry >= 1 && entry <= fFrames->GetCount() && EqualGraphicFrames(fFrames->GetEntryFrame(entry), frame);
      it.GetMenu()->CheckItem(item, frameSingle && same);
    }
  }
  // 16. The palettes shown are brought up to date.
  RefreshPalettes();
}

void TFormatManager::SetUpFontMenu(const std::vector<StyleMark>* marks, int16_t font, int16_t setBits, int16_t size,
                                   bool fontSingle) {
  // The items after the fixed ones are rebuilt on each call, and a null marks pointer leaves none.
  TMenu* menu = Menu(kFontMenu);
  if (menu != nullptr)
    while (menu->CountItems() > kFontMenuFixedItems) menu->DeleteItem(menu->CountItems());
  if (marks == nullptr) {
    fMarks.clear();
    return;
  }
  // The marks are copied because a later menu choice looks them up by position: the first item
  // after the fixed ones is fMarks[0]. The items appended below must keep this order.
  fMarks = *marks;
  if (menu == nullptr) return;
  for (const StyleMark& mark : fMarks) {
    Str255 name;
    GetFontName(mark.font, name);
    // A font without a name still gets a readable item: font 20 at size 12 becomes "Font 20 12
    // pt.".
    if (name.empty()) name = "Font " + NumToString(mark.font);
    const int16_t item = menu->AppendItem(name + " " + NumToString(mark.size) + " pt.");
    menu->EnableItem(item, true);
    // Font, style and size must all agree; the mark's colour is not compared, so marks that differ
    // only in colour are checked together.
    menu->CheckItem(item, fontSingle && mark.font == font && mark.style == setBits && mark.size == size);
  }
}

// Palettes without a window or not shown are skipped. This must follow the rest of the menu setup,
// because a palette takes over the enabled state its menu has by then.
void TFormatManager::RefreshPalettes() {
  for (MenuView* view : {GetPaletteView(kFillMenu), GetPaletteView(kLinesMenu), GetPaletteView(kColourMenu)}) {
    if (view == nullptr || view->GetWindow() == nullptr || !view->IsShown()) continue;
    view->AdjustToContent();
    view->ForceRedraw();
    TMenu* menu = view->GetMenu();
    view->SetEnabled(menu != nullptr && menu->IsEnabled(), false);
  }
}

// ---- Applying a command ----

bool TFormatManager::ApplyCommand(CommandNumber command, TFormatString& format, TWindow* window) {
  (void)window;
  // The changes are gathered apart because FillChangeSet still reads the current format.
  // Afterwards format holds only what is to change, and the result is false when nothing is, as
  // after a cancelled dialog or a command that only edits a list.
  TFormatString changes;
  FillChangeSet(command, format, changes);
  format.Assign(changes);
  return format.HasAnyValue();
}

// Commands that open a dialog start it from the selection's single value, or from a default when
// the attribute is missing or mixed. An attribute is written to changes only after confirmation,
// so a cancel leaves changes empty.
void TFormatManager::FillChangeSet(CommandNumber command, const TFormatString& current, TFormatString& changes) {
  bool single = false;
  switch (command) {
    case cOtherPenWidth: {
      int16_t width = 1;
      // The default is assigned again so that it holds whatever the call may have left in width.
      if (!GetFormatShort(current, kFormatPenWidth, width, single) || !single) width = 1;
      if (AskPenWidth(width)) SetFormatShort(changes, kFormatPenWidth, width);
      return;
    }
    case cShowFontPanel:
      if (fFontPanel != nullptr) fFontPanel->ShowOrHide();
      return;
    case cFontPanelChoice: {
      int16_t font = 0, size = 0;
      // An attribute follows the panel only if the selection has one value for it and that value
      // differs. For a selection in font 3 at size 12 and a panel at font 3 and size 14, just the
      // size is changed; a mixed font or size is left alone.
      if (GetFormatShort(current, kFormatFont, font, single) && single && font != fPanelFamily)
        SetFormatShort(changes, kFormatFont, fPanelFamily);
      TextFaceRecord face;
      bool faceSingle = false;
      // Only the style bits common to the selection are compared. The new face is written with all
      // bits uniform, so it replaces the old styles as a whole.
      if (GetFormatTextFace(face, current, faceSingle) && faceSingle &&
          (face.set & face.uniform) != uint32_t(uint8_t(fPanelStyle)))
        SetFormatTextFace(changes, TextFaceRecord{127, uint32_t(uint16_t(fPanelStyle)), kAllOnes});
      if (GetFormatShort(current, kFormatSize, size, single) && single && size != fPanelSize)
        SetFormatShort(changes, kFormatSize, fPanelSize);
      return;
    }
    case cSuperscript:
    case cSubscript: {
      int16_t amount = 0, unit = 0;
      // With both values 0 the dialog starts from 4 and the 'abso' button.
      if (!GetFormatTwoShorts(current, kFormatBaselineShift, amount, unit, single) || !single) amount = unit = 0;
      if (AskBaselineShift(amount, unit, command)) SetFormatTwoShorts(changes, kFormatBaselineShift, amount, unit);
      return;
    }
    case cOtherSize: {
      int16_t size = 12;
      if (!GetFormatShort(current, kFormatSize, size, single) || !single) size = 12;
      if (AskFontSize(size)) SetFormatShort(changes, kFormatSize, size);
      return;
    }
    case cOtherColour: {
      RGBColor rgb{0xFFFF, 0xFFFF, 0xFFFF};
      if (!GetFormatAnyColor(rgb, current, single) || !single) rgb = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
      if (AskColor(rgb)) {
        // The colour goes out both as pen colour and as text colour, so the command serves drawn
        // objects and text alike.
        SetFormatRGB(changes, kFormatPenColor, rgb);
        SetFormatRGB(changes, kFormatTextForeColor, rgb);
      }
      return;
    }
    case cAddColour: {
      RGBColor rgb{0xFFFF, 0xFFFF, 0xFFFF};
      // A single colour in the selection is offered as the new entry. Adding it changes only the
      // list: nothing is put into changes, so ApplyCommand does not report a new format for the
      // selection.
      const bool hasColor = GetFormatAnyColor(rgb, current, single) && single;
      if (!hasColor) rgb = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
      Str255 name;
      if (fColors->AskNewColor(!hasColor, name, rgb)) fColors->AddColor(name, rgb);
      return;
    }
    case cRemoveColours:
      fColors->RemoveColors();
      return;
    case cOtherSpacing: {
      int32_t spacing = 0x10000;
      if (!GetFormatLong(current, kFormatLineSpacing, spacing, single) || !single) spacing = 0x10000;
      if (AskLineSpacing(spacing)) SetFormatLong(changes, kFormatLineSpacing, spacing);
      return;
    }
    case cOtherNumberFormat: {
      NumericFormat numeric = kDefaultNumericFormat;
      if (!GetFormatNumeric(current, numeric, single) || !single) numeric = kDefaultNumericFormat;
      if (AskNumericFormat(numeric)) SetFormatNumeric(changes, numeric);
      return;
    }
    case cAddNumberFormat: {
      NumericFormat numeric = kDefaultNumericFormat;
      const bool hasFormat = GetFormatNumeric(current, numeric, single) && single;
      if (!hasFormat) numeric = kDefaultNumericFormat;
      Str255 name;
      if (fNumericFormats->AskNewFormat(!hasFormat, name, numeric)) fNumericFormats->AddFormat(name, numeric);
      return;
    }
    case cRemoveNumberFormats:
      fNumericFormats->RemoveFormats();
      return;
    case cArrowHeads: {
      int16_t penWidth = 1, headWidth = 12, headLength = 12;
      // The pen width is handed to the dialog together with the head sizes but is not itself
      // written as a change.
      if (!GetFormatShort(current, kFormatPenWidth, penWidth, single) || !single) penWidth = 1;
      if (!GetFormatTwoShorts(current, kFormatArrowHeads, headWidth, headLength, single) || !single)
        headWidth = headLength = 12;
      if (AskArrowHeadSize(headWidth, headLength, penWidth))
        SetFormatTwoShorts(changes, kFormatArrowHeads, headWidth, headLength);
      return;
    }
    case cCornerRounding: {
      int16_t height = 0, width = 0;
      if (!GetFormatTwoShorts(current, kFormatCornerRounding, height, width, single) || !single) height = width = 0;
      if (AskCornerRounding(height, width)) SetFormatTwoShorts(changes, kFormatCornerRounding, height, width);
      return;
    }
    case cOtherGraphicFrame: {
      GraphicFrame frame;
      if (!GetGraphicFrameAttribute(frame, current, single) || !single) InitGraphicFrame(frame);
      if (RunGraphicFrameDialog(frame)) PutGraphicFrameAttribute(frame, changes, true);
      return;
    }
    case cAddGraphicFrame: {
      GraphicFrame frame;
      const bool hasFrame = GetGraphicFrameAttribute(frame, current, single) && single;
      if (!hasFrame) InitGraphicFrame(frame);
      Str255 name;
      if (fFrames->AskNewFrame(!hasFrame, name, frame)) fFrames->AddFrame(name, frame);
      return;
    }
    case cRemoveGraphicFrames:
      fFrames->RemoveFrames();
      return;
    default:
      break;
  }
  if (command >= cFirstJustification && command <= cLastJustification) {
    SetFormatByte(changes, kFormatJustification, uint8_t(command - cFirstJustification));
    return;
  }
  if (command >= cSingleSpacing && command <= cDoubleSpacing) {
    // The table must follow the order of the spacing commands, which index it from cSingleSpacing
    // on.
    static constexpr int32_t kSpacings[] = {0x10000, 0x18000, 0x20000};
    SetFormatLong(changes, kFormatLineSpacing, kSpacings[command - cSingleSpacing]);
    return;
  }
  // An item of one of the format menus.
  int16_t menuID = 0, item = 0;
  // A menu choice arrives in one of two forms: a number that itself encodes menu and item, or a
  // command of its own, which is then searched for in the format menus; the first menu that has it
  // wins.
  if (!IsMenuItemCommand(command, menuID, item)) {
    menuID = 0;
    for (int16_t id = kFillMenu; id <= kGraphicFrameMenu && menuID == 0; ++id)
      if (TMenu* m = Menu(id); m != nullptr && (item = m->FindCommand(command)) != 0) menuID = id;
  }
  // A command found in none of the format menus ends here with changes still empty.
  if (menuID >= kFillMenu && menuID <= kGraphicFrameMenu) FillMenuItemChange(menuID, item, command, current, changes);
}

bool TFormatManager::FillMenuItemChange(int16_t menuID, int16_t item, CommandNumber command,
                                        const TFormatString& current, TFormatString& changes) {
  bool single = false;
  switch (menuID) {
    case kFillMenu: {
      FillPatternRecord record;
      // Items from kNoFillItem on remove the fill: not filled, with a zeroed pattern. Lower item
      // numbers are used directly as the index in the pattern list.
      if (item >= kNoFillItem) {
        record.filled = 0;
        std::fill(std::begin(record.pattern.pat), std::end(record.pattern.pat), uint8_t(0));
      } else {
        record.filled = 1;
        GetIndPattern(&record.pattern, kFillPatternList, item);
      }
      SetFormatFillPattern(record, changes, true);
      return true;
    }
    case kLinesMenu: {
      const int16_t value = GetMenuItemNumber(Menu(kLinesMenu), item);
      // Items 4 to 7 are the line styles and 9 to 15 the pen widths, so the menu's layout must
      // match. Other items change nothing but still count as handled.
      if (item >= 4 && item <= 7)
        SetFormatTwoShorts(changes, kFormatLineStyle, value, value);
      else if (item >= 9 && item <= 15)
        SetFormatShort(changes, kFormatPenWidth, value);
      return true;
    }
    case kFontMenu: {
      const int32_t index = item - kFontMenuFixedItems;
      // Protects the array access below: an item that has no mark behind it raises paramErr.
      if (index < 1 || index > int32_t(fMarks.size())) ThrowCException(paramErr);
      const StyleMark& mark = fMarks[size_t(index - 1)];
      SetFormatShort(changes, kFormatFont, mark.font);
      SetFormatTextFace(changes, TextFaceRecord{127, uint32_t(uint16_t(mark.style)), kAllOnes});
      SetFormatShort(changes, kFormatSize, mark.size);
      // A mark without a colour leaves the selection's text colour as it is.
      if (mark.hasColor) SetFormatRGB(changes, kFormatTextForeColor, mark.color);
      return true;
    }
    case kStyleMenu: {
      if (command >= cFirstStyleBit && command <= cFirstStyleBit + 31) {
        TextFaceRecord face;
        GetFormatTextFace(face, current, single);
        const uint32_t bit = 1u << (command - cFirstStyleBit);
        // Toggles one style and reports only that bit as uniform, so the others keep their state.
        // With common styles 3 and bit 1 the value is 1 ^ 3 = 2, whose bit 1 is clear: the style
        // goes off. A style that only part of the selection has is not common, so it is switched
        // on for all of it.
        SetFormatTextFace(changes, TextFaceRecord{face.applicable, bit ^ (face.set & face.uniform), bit});
      } else {
        // Any other item of the menu means plain: no bits set and all uniform, which clears every
        // style.
        SetFormatTextFace(changes, TextFaceRecord{127, 0, kAllOnes});
      }
      return true;
    }
    case kSizeMenu:
      // Only numbers standing for sizes 1 to 99 are applied; others in this menu change nothing.
      if (command > cSizeMenu && command < cSizeMenu + 100) SetFormatShort(changes, kFormatSize, int16_t(command - cSizeMenu));
      return true;
    case kColourMenu: {
      const RGBColor rgb = GetMenuColorMap().GetItemColor(item);
      SetFormatRGB(changes, kFormatPenColor, rgb);
      SetFormatRGB(changes, kFormatTextForeColor, rgb);
      return true;
    }
    case kGraphicFrameMenu: {
      const int32_t entry = item - (kFirstListedFormatItem - 1);
      GraphicFrame frame;
      // An item outside the list leaves the frame as constructed, and that frame is still written
      // as a change.
      if (entry >= 1 && entry <= fFrames->GetCount()) frame = fFrames->GetEntryFrame(entry);
      PutGraphicFrameAttribute(frame, changes, true);
      return true;
    }
    case kNumberFormatMenu: {
      const int32_t entry = item - (kFirstListedFormatItem - 1);
      // An item without a list entry applies the default number format.
      const NumericFormat numeric = entry >= 1 && entry <= fNumericFormats->GetCount()
                                        ? fNumericFormats->GetEntryFormat(entry)
                                        : kDefaultNumericFormat;
      SetFormatNumeric(changes, numeric);
      return true;
    }
    default:
      return false;
  }
}
