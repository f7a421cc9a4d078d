/*
 * Asks the user for colours, edits the list of named custom colours and maps colour menu items to
 * RGB values. Choosing a colour goes through one replaceable picker shared by the program. The map
 * parses the standard colours once, at construction, but looks up custom colours in the list at
 * each call, so later edits of the list show through it.
 */
#include "ui/Colors.h"

#include "app/DialogSession.h"
#include "platform/core/Streams.h"
#include "platform/resources/Resources.h"
#include "ui/ColorPicker.h"

namespace {

// The picker is built on first use, so it exists however early SetColorPicker is called.
ColorPicker& Picker() {
  static ColorPicker picker;
  return picker;
}

}  // namespace

void SetColorPicker(ColorPicker picker) { Picker() = std::move(picker); }

bool AskColor(RGBColor& rgb) {
  Str255 prompt = GetIndString(kFormatPromptsList, 5);
  if (!Picker()) return AskColorInDialog(prompt, rgb);
  return Picker()(prompt, rgb);
}

// ---- TCustomColorList

TCustomColorList::TCustomColorList(int16_t menuID, MMenuChangeListener* listener)
    : TemplateStoredMenuItemList(menuID, listener, 1) {}

void TCustomColorList::AddColor(const Str255& name, const RGBColor& rgb) {
  AddItem(CustomColorListElement{TruncatePString(name), rgb});
  SetChanged(true);
}

void TCustomColorList::DeleteColor(int32_t n) {
  DeleteItem(n);
  SetChanged(true);
}

bool TCustomColorList::AskColorName(bool noSelectionColor, Str255& name, RGBColor& rgb) {
  bool pick = false;
  if (!AskEntryName(kAskColorNameView, noSelectionColor, name, pick)) return false;
  // Without a pick, rgb is left as this method received it, so the caller puts the selection's
  // colour there first.
  return pick ? AskColor(rgb) : true;
}

bool TCustomColorList::AskNewColor(bool noSelectionColor, Str255& name, RGBColor& rgb) {
  return AskColorName(noSelectionColor, name, rgb) && ConfirmNewEntryName(*this, name, 9, "Add Unique Color");
}

void TCustomColorList::RemoveColors() {
  std::unique_ptr<MDialogSession> dialog = MakeDialogSession(kRemoveColorsView);
  if (dialog == nullptr) return;
  int32_t countBefore = GetCount();
  dialog->ShowItemList('list', this);
  if (dialog->Pose() != kCancelButtonID) {
    std::vector<int32_t> rows = dialog->GetSelectedRows('list');
    // Going from the last row keeps the remaining numbers valid: with rows 2 and 5 chosen,
    // deleting 2 first would move 5 to 4.
    for (auto row = rows.rbegin(); row != rows.rend(); ++row)
      if (*row >= 1 && *row <= GetCount()) DeleteItem(*row);
  }
  NoteRemoval(countBefore);
}

void TCustomColorList::ReadRecord(CStream_AC& stream, CustomColorListElement& record, bool oldForm) {
  if (oldForm) {
    record.name = ReadOldListName(stream);
    record.color = stream.ReadRGBColor();
    stream.Skip(250);
  } else {
    record.name = stream.ReadPString();
    record.color = stream.ReadRGBColor();
  }
}

void TCustomColorList::WriteRecord(CStream_AC& stream, const CustomColorListElement& record) const {
  stream.WritePString(record.name);
  stream.WriteRGBColor(record.color);
}

// ---- MenuColorMap

ColorMapInterface::~ColorMapInterface() = default;

std::vector<RGBColor> MenuColorMap::ParseColorTable(const std::string& bytes) {
  std::vector<RGBColor> colors;
  CMemoryStream_AC stream(bytes);
  if (stream.GetSize() < 2) return colors;
  int16_t count = stream.ReadShort();
  // Entries the resource does not hold are not read.
  for (int16_t i = 0; i < count && stream.GetRemaining() >= 30; ++i) {
    stream.ReadShort();  // the entry's menu id is not looked at
    int16_t item = stream.ReadShort();
    RGBColor first = stream.ReadRGBColor();
    // 2 + 2 + 6 bytes are read by now; these 20 complete the 30-byte entry.
    stream.Skip(20);  // the other three colours and a reserved word
    // A negative number would turn into a huge index. The entry is already consumed, so the stream
    // stands at the next one.
    if (item < 0) continue;
    // Item 12 in an empty table grows it to 13 slots, the unnamed ones black. A repeated item
    // number takes the later colour.
    if (size_t(item) >= colors.size()) colors.resize(size_t(item) + 1);
    colors[size_t(item)] = first;
  }
  return colors;
}

MenuColorMap::MenuColorMap(const TCustomColorList* customColors) : fCustomColors(customColors) {
  Handle table = GetResource(kMenuColorTableType, kColorMenu);
  if (table != nullptr) fStandardColors = ParseColorTable(HandleToString(table));
}

bool MenuColorMap::HasItemColor(int16_t item) const {
  if (item >= kFirstStandardColorItem && item <= kLastStandardColorItem)
    return size_t(item) < fStandardColors.size();
  // Item 13 gives custom colour 1; items 1 to 4 give -11 to -8, hence no colour.
  int32_t k = item - kLastStandardColorItem;
  return k >= 1 && fCustomColors != nullptr && k <= fCustomColors->GetCount();
}

RGBColor MenuColorMap::GetItemColor(int16_t item) const {
  if (!HasItemColor(item)) return RGBColor();
  if (item <= kLastStandardColorItem) return fStandardColors[size_t(item)];
  return fCustomColors->GetEntryColor(item - kLastStandardColorItem);
}
