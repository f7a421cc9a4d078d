// The format manager: the one owner of the format menus (fill 91, lines 92, font 93, style 94,
// size 95, colour 96, paragraph 97, numeric format 98). A view that takes formats hands it the
// merged format of its selection; the manager enables and checks the menus from it (SetUpMenus),
// and turns a chosen format command into a format value holding only the attributes to change
// (ApplyCommand, asking for a value in a small dialog where the command needs one), which the
// view applies as one undoable command. It owns the user's lists that extend the colour and
// numeric-format menus, the tear-off palettes of the fill, lines and colour menus, and the font
// panel's link to the current target.
//
// Commands: 9N00 stands for the whole menu 9N; 9218 other width, 9219 arrow heads, 9220 corner
// rounding; 9301 show or hide the font panel, 9302 the font panel's choice; 9401 + n style bit n,
// 9413 superscript, 9414 subscript; 9500 + size, 9501 other size; 9601 other colour, 9602 add
// colour, 9603 remove colours; 9901 other frame, 9902 add frame, 9903 remove frames; 9701 to 9705 justification 0 to 4, 9706 to 9708 spacing 1, 1.5
// and 2, 9709 other spacing; 9801 other format, 9802 add, 9803 remove. The palettes are shown by
// 9190 (fill), 9290 (lines) and 9690 (colour).
#pragma once

#include <memory>
#include <vector>

#include "platform/core/Types.h"
#include "platform/framework/Command.h"
#include "ui/FormatString.h"

class TWindow;
class TCustomColorList;
class TNumericFormatList;
class TGraphicFrameList;
class MenuColorMap;
class FillMenuView;
class LinesMenuView;
class ColorMenuView;
class MenuView;

enum : int16_t {
  kFormatMenu = 8,  // holds the menus below that have no place of their own in the menu bar
  kFillMenu = 91,
  kLinesMenu = 92,
  kFontMenu = 93,
  kStyleMenu = 94,
  kSizeMenu = 95,
  kColourMenu = 96,
  kParagraphMenu = 97,
  kNumberFormatMenu = 98,
  kGraphicFrameMenu = 99,
};

enum : CommandNumber {
  cFillMenu = 9100,
  cLinesMenu = 9200,
  cOtherPenWidth = 9218,
  cArrowHeads = 9219,
  cCornerRounding = 9220,
  cFontMenu = 9300,
  cShowFontPanel = 9301,
  cFontPanelChoice = 9302,  // no menu item: the menu of command names calls it "Font"
  cStyleMenu = 9400,
  cFirstStyleBit = 9401,
  cSuperscript = 9413,
  cSubscript = 9414,
  cSizeMenu = 9500,
  cOtherSize = 9501,
  cColourMenu = 9600,
  cOtherColour = 9601,
  cAddColour = 9602,
  cRemoveColours = 9603,
  cParagraphMenu = 9700,
  cFirstJustification = 9701,
  cLastJustification = 9705,
  cSingleSpacing = 9706,
  cOneAndHalfSpacing = 9707,
  cDoubleSpacing = 9708,
  cOtherSpacing = 9709,
  cNumberFormatMenu = 9800,
  cOtherNumberFormat = 9801,
  cAddNumberFormat = 9802,
  cRemoveNumberFormats = 9803,
  cGraphicFrameMenu = 9900,
  cOtherGraphicFrame = 9901,
  cAddGraphicFrame = 9902,
  cRemoveGraphicFrames = 9903,
  cShowFillPalette = 9190,
  cShowLinesPalette = 9290,
  cShowColourPalette = 9690,
};

constexpr ResID kFillPatternList = 9100;
constexpr int16_t kFillColumns = 4;
constexpr int16_t kNoFillItem = 37;
constexpr int16_t kFontMenuFixedItems = 2;
constexpr int16_t kStyleMenuWalkedItems = 21;
constexpr int16_t kSizeMenuWalkedItems = 6;
constexpr int16_t kFirstListedFormatItem = 5;  // menus 98 and 99: item 5 + k is entry k + 1

// The dialogs of the commands (views 1101, 9003 and 1106; the colour picker; view 9005).
constexpr ResID kAskNumberView = 1101;
constexpr ResID kAskBaselineShiftView = 9003;
constexpr ResID kAskLineSpacingView = 1106;

// The font panel: the desktop's has no part in this program, so it is a window of the program
// that tells the manager the family, style and size the user picks (HandleFontPanelEvent).
class MFontPanel {
 public:
  virtual ~MFontPanel();
  virtual bool IsVisible() = 0;
  virtual void ShowOrHide() = 0;
  // The selection's font, style and text colour, shown while the panel is up.
  virtual void SetFontInfoForSelection(int16_t family, int16_t style, int16_t size, const RGBColor& color) = 0;
};

// Hands a command number to the current target's menu-command dispatch when performed, as if the
// user had chosen a menu item bearing it.
class PostMenuCommand : public TCommand {
 public:
  explicit PostMenuCommand(CommandNumber command) : TCommand(command) {}
  void Perform() override;
};

class TFormatManager {
 public:
  // Makes the lists and reads them, prepares the font menu, makes the three palette views and
  // becomes the program-wide manager.
  TFormatManager();
  virtual ~TFormatManager();
  TFormatManager(const TFormatManager&) = delete;
  TFormatManager& operator=(const TFormatManager&) = delete;

  // Enables and checks the menus for a selection's merged format; with a window, the font panel
  // follows that window's selection; a mark list (or none) becomes the font menu's items.
  void SetUpMenus(const TFormatString& format, TWindow* window, const std::vector<StyleMark>* marks);
  // Replaces the format (the selection's on entry) by the change set of the command; answers
  // whether it holds any value (false: nothing to apply, for example a cancelled dialog).
  bool ApplyCommand(CommandNumber command, TFormatString& format, TWindow* window);
  static bool IsFormatCommand(CommandNumber command);
  // The list commands and the palettes, whatever the target.
  void EnableApplicationCommands();
  bool DoApplicationCommand(CommandNumber command);

  void ReloadLists();
  void SaveLists();
  void ClosePaletteWindows();
  // The palette window of the menu (torn off when it has none yet); null for a menu without one.
  TWindow* FindMenuView(int16_t menuID);
  MenuColorMap& GetMenuColorMap();

  // The font panel's choice: stored, and command 9302 posted.
  virtual int32_t HandleFontPanelEvent(int16_t family, int16_t style, int16_t size);
  void SetFontPanel(MFontPanel* panel) { fFontPanel = panel; }  // not owned

  TCustomColorList& GetCustomColors() { return *fColors; }
  TNumericFormatList& GetNumericFormats() { return *fNumericFormats; }
  TGraphicFrameList& GetGraphicFrames() { return *fFrames; }
  const std::vector<StyleMark>& GetKeptMarks() const { return fMarks; }
  MenuView* GetPaletteView(int16_t menuID) const;

 private:
  class CPaletteRefresher;
  void SetUpFontMenu(const std::vector<StyleMark>* marks, int16_t font, int16_t setBits, int16_t size,
                     bool fontSingle);
  void FillChangeSet(CommandNumber command, const TFormatString& current, TFormatString& changes);
  bool FillMenuItemChange(int16_t menuID, int16_t item, CommandNumber command, const TFormatString& current,
                          TFormatString& changes);
  void RefreshPalettes();

  std::unique_ptr<CPaletteRefresher> fRefresher;
  std::unique_ptr<TNumericFormatList> fNumericFormats;
  std::unique_ptr<TCustomColorList> fColors;
  std::unique_ptr<TGraphicFrameList> fFrames;
  std::unique_ptr<MenuColorMap> fColorMap;
  std::unique_ptr<FillMenuView> fFillPalette;
  std::unique_ptr<LinesMenuView> fLinesPalette;
  std::unique_ptr<ColorMenuView> fColorPalette;
  MFontPanel* fFontPanel = nullptr;
  int16_t fPanelFamily = 0, fPanelStyle = 0, fPanelSize = 0;
  std::vector<StyleMark> fMarks;
};

// The program-wide manager (null before it is made and after it is deleted).
TFormatManager* GetFormatManager();

// The dialogs of the format commands; each answers true when confirmed.
bool AskPenWidth(int16_t& width);
bool AskFontSize(int16_t& size);
bool AskBaselineShift(int16_t& amount, int16_t& unit, CommandNumber command);
bool AskLineSpacing(int32_t& spacing);
