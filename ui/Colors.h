// Colours of the colour menu 96 and the user's own named colours that extend it.
//
// Menu 96: items 1 to 4 are commands, items 5 to 12 the standard colours of the menu colour table
// 'mctb' 96, item 12 + k the custom colour k. The custom colours are kept sorted by name in the
// data folder's file named by item 1 of string list 9108; each record is the name (length byte and
// characters) and the colour (three uint16); old files hold 512-byte records (the name's 256-byte
// field, the colour, 250 spare bytes).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/core/Types.h"
#include "ui/MenuListFiles.h"

constexpr int16_t kColorMenu = 96;
constexpr ResType kMenuColorTableType = 'mctb';
constexpr int16_t kFirstStandardColorItem = 5;
constexpr int16_t kLastStandardColorItem = 12;
constexpr ResID kAskColorNameView = 9001;   // radios 'pick' and 'sele', name field 'name'
constexpr ResID kRemoveColorsView = 9002;   // colour list view 'list'

// A colour picker: shows the prompt and the colour, answers true with the chosen colour when the
// user confirms. Without one installed, the program's own picker dialog is used (ColorPicker.h).
using ColorPicker = std::function<bool(const Str255& prompt, RGBColor& rgb)>;
void SetColorPicker(ColorPicker picker);
// The picker with item 5 of string list 9107 as prompt.
bool AskColor(RGBColor& rgb);

struct CustomColorListElement {
  Str255 name;
  RGBColor color;
};

class TCustomColorList : public TemplateStoredMenuItemList<CustomColorListElement> {
 public:
  explicit TCustomColorList(int16_t menuID = kColorMenu, MMenuChangeListener* listener = nullptr);

  RGBColor GetEntryColor(int32_t n) const { return GetItem(n).color; }
  void AddColor(const Str255& name, const RGBColor& rgb);
  void DeleteColor(int32_t n);
  // The name dialog: take the selection's colour or pick one ('pick'); true when confirmed.
  bool AskColorName(bool noSelectionColor, Str255& name, RGBColor& rgb);
  // As AskColorName, asking for a unique name when the name is taken.
  bool AskNewColor(bool noSelectionColor, Str255& name, RGBColor& rgb);
  // The removal dialog (view 9002): the selected rows are deleted, the last first.
  void RemoveColors();

 protected:
  int32_t MinRecordSize() const override { return 1 + 6; }
  void ReadRecord(CStream_AC& stream, CustomColorListElement& record, bool oldForm) override;
  void WriteRecord(CStream_AC& stream, const CustomColorListElement& record) const override;
};

class ColorMapInterface {
 public:
  virtual ~ColorMapInterface();
  virtual bool HasItemColor(int16_t item) const = 0;
  virtual RGBColor GetItemColor(int16_t item) const = 0;
};

// The colour of each item of the colour menu.
class MenuColorMap : public ColorMapInterface {
 public:
  // Reads 'mctb' 96 (int16 count, then 30-byte entries: menu id, item number, four RGB colours,
  // a reserved word; an item's colour is the first). The custom list is not owned and may be null.
  explicit MenuColorMap(const TCustomColorList* customColors);
  bool HasItemColor(int16_t item) const override;
  RGBColor GetItemColor(int16_t item) const override;
  // Reads a menu colour table's bytes into one colour per item number (black where none is named).
  static std::vector<RGBColor> ParseColorTable(const std::string& bytes);

 private:
  std::vector<RGBColor> fStandardColors;  // indexed by item number
  const TCustomColorList* fCustomColors;
};
