/*
 * Holds the font, grouping and line-length settings a sequence is laid out with, and turns them
 * into pixel metrics by measuring the font. The settings are the source and the metrics follow
 * from them, so the constructor, the format dialog, the applied font attributes and the stream
 * reader each finish by calling ComputeMetrics. One template fixes the stored field order for both
 * reading and writing, and comparing two formats reuses the writer. Stored values are forced into
 * usable ranges before anything is measured from them.
 */
#include "sequence_editor/SequenceFormat.h"

#include <algorithm>
#include <memory>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence_editor/StoredFields.h"
#include "ui/FormatString.h"
#include "ui/WorkPort.h"

namespace {

constexpr ResID kMessageAlert = 1002;

// The letters whose widths tell a proportional font from a monospaced one (the font-test
// alphabet, 'HEXA' 11008).
std::string FontTestLetters() {
  // The table pointer can be null, so plain ACGT stands in; otherwise exactly four bytes are
  // taken, with no terminator needed.
  if (gRandomNucleotideLetters != nullptr)
    return std::string(reinterpret_cast<const char*>(gRandomNucleotideLetters), 4);
  return "ACGT";
}

// Clamping happens in 32 bits before the narrowing, so 40000 stops at the upper bound instead of
// wrapping to a negative short.
int16_t ClampShort(int32_t value, int32_t low, int32_t high) { return int16_t(std::clamp(value, low, high)); }

// Puts right what a stored format may carry that no layout can use: a group size of 0 makes
// the metrics fail, residues per line below one group (which the dialog once allowed) make every
// line empty, sizes beyond the limits overflow the panes' 32-bit geometry, and a control
// character (or DEL) as the measuring letter has no width.
void MakeUsable(TSequenceFormat& f) {
  f.grouping = f.grouping != 0 ? 1 : 0;
  f.relativeSpacing = f.relativeSpacing != 0 ? 1 : 0;
  if (f.lineBreakMode != 1) f.lineBreakMode = 2;
  if (f.groupSize < 1 || f.groupSize > kMaxGroupSize) f.groupSize = 10;
  f.spacing = std::clamp(f.spacing, 0, kMaxGroupSpacing);
  // The order matters: the group size is already valid here, the line is capped first and then
  // raised to one whole group. A stored group size of 0 with 7 residues per line ends as 10 and
  // 10.
  f.residuesPerLine = std::min(f.residuesPerLine, kMaxResiduesPerLine);
  if (f.residuesPerLine < f.groupSize) f.residuesPerLine = f.groupSize;
  f.size = ClampShort(f.size, 1, kMaxResidueSize);
  f.nameJustification = std::clamp(f.nameJustification, 0, 4);
  f.numberJustification = std::clamp(f.numberJustification, 0, 4);
  if (f.measuringLetter < ' ' || f.measuringLetter == 0x7F) f.measuringLetter = 'W';
}

}  // namespace

int16_t DefaultResidueFont() {
  int16_t number = 0;
  // GetFNum gives 0 for a name it doesn't find, which is the system font's number.
  GetFNum("monaco", &number);
  return number;
}

TSequenceFormat::TSequenceFormat(int32_t kind)
    : font(DefaultResidueFont()), measuringLetter(kind == 1 ? 'A' : 'W') {
  ComputeMetrics();
}

void TSequenceFormat::Assign(const TSequenceFormat& other) {
  if (&other != this) *this = other;
}

void TSequenceFormat::ComputeMetrics() {
  CPortSaver saver(GetWorkPort());
  // The outline preference is global to the font system, not part of the port, so it is kept here
  // and put back after measuring.
  const bool outline = GetOutlinePreferred();
  SetOutlinePreferred(false);
  TextFont(font);
  TextFace(0);
  TextSize(size);
  const std::string letters = FontTestLetters();
  const int16_t first = CharWidth(uint8_t(letters[0]));
  // One letter whose width differs from the first is enough to call the font proportional.
  proportional = std::any_of(letters.begin() + 1, letters.end(),
                             [&](char c) { return CharWidth(uint8_t(c)) != first; });
  cellWidth = CharWidth(measuringLetter);
  FontInfo info{};
  GetFontInfo(&info);
  ascent = info.ascent;
  descent = info.descent;
  leading = info.leading;
  lineHeight = int16_t(ascent + descent + leading);
  // Relative spacing is a percentage of the cell width, in whole pixels: 50 with a 7-pixel cell
  // gives 350 / 100 = 3. Otherwise spacing is already in pixels.
  groupGap = relativeSpacing != 0 ? ClampShort(spacing * cellWidth / 100, 0, INT16_MAX) : ClampShort(spacing, 0, INT16_MAX);
  int64_t width = int64_t(cellWidth) * residuesPerLine;
  if (grouping == 1) {
    Require(groupSize > 0);
    // Gaps lie only between groups, hence one fewer than the groups. With 7-pixel cells and gaps,
    // 60 residues in tens take 420 + 7 * 5 = 455.
    width += int64_t(groupGap) * (residuesPerLine / groupSize - 1);
  }
  lineWidth = int32_t(std::clamp<int64_t>(width, 0, INT32_MAX));
  SetOutlinePreferred(outline);
}

void TSequenceFormat::GetFormatAttributes(TFormatString& format) const {
  // Attributes carry big-endian shorts, high byte first, whatever the machine's own order;
  // ApplyFormatAttributes puts them together the same way.
  const uint8_t fontBytes[2] = {uint8_t(uint16_t(font) >> 8), uint8_t(font)};
  const uint8_t sizeBytes[2] = {uint8_t(uint16_t(size) >> 8), uint8_t(size)};
  format.SetAttribute(kFormatFont, 2, fontBytes);
  format.SetAttribute(kFormatSize, 2, sizeBytes);
}

// Takes over only the attributes that are present with a value, and returns whether there was one,
// even if it equals the current setting. The metrics are measured once, after both.
bool TSequenceFormat::ApplyFormatAttributes(const TFormatString& format) {
  uint8_t bytes[2] = {};
  bool hasValue = false;
  bool taken = false;
  if (format.GetAttribute(kFormatFont, 2, bytes, hasValue) && hasValue) {
    font = int16_t(uint16_t(bytes[0] << 8 | bytes[1]));
    taken = true;
  }
  if (format.GetAttribute(kFormatSize, 2, bytes, hasValue) && hasValue) {
    size = ClampShort(int16_t(uint16_t(bytes[0] << 8 | bytes[1])), 1, kMaxResidueSize);
    taken = true;
  }
  if (taken) ComputeMetrics();
  return taken;
}

// Rounds down to whole groups but never below one: with groups of 10, 65 becomes 60 and 7 becomes
// 10. A group below 1 leaves the count alone.
int32_t TSequenceFormat::RoundToGroups(int32_t residues, int32_t group) {
  if (group < 1) return residues;
  const int32_t whole = residues - residues % group;
  return std::max(whole, group);
}

bool TSequenceFormat::EditFormat() {
  std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kSequenceFormatDialog, nullptr),
                                                       [](TWindow* w) { w->Close(); });
  if (!window) ThrowCException(memFullErr);
  auto* groups = RequireCast<TCluster>(window->FindSubView('grou'));
  auto* groupSizeField = RequireCast<TNumberText>(window->FindSubView('numg'));
  auto* spacingCluster = RequireCast<TCluster>(window->FindSubView('spac'));
  auto* spacingField = RequireCast<TNumberText>(window->FindSubView('nums'));
  auto* lineField = RequireCast<TNumberText>(window->FindSubView('numw'));
  auto* proportionalBox = RequireCast<TCheckBox>(window->FindSubView('mono'));
  groups->SelectById(grouping != 0 ? 'dogr' : 'nogr', false);
  groupSizeField->SetValue(groupSize, false);
  spacingCluster->SelectById(relativeSpacing != 0 ? 'perc' : 'abso', false);
  spacingField->SetValue(spacing, false);
  lineField->SetValue(residuesPerLine, false);
  proportionalBox->SetOn(proportional, false);
  // No member has been written up to this point, so cancelling leaves the format as it was.
  if (PoseModally(window.get()) == kCancelItem) return false;
  grouping = groups->GetSelectedId() != 'nogr' ? 1 : 0;
  groupSize = std::clamp(groupSizeField->GetValue(), 1, kMaxGroupSize);
  relativeSpacing = spacingCluster->GetSelectedId() != 'abso' ? 1 : 0;
  spacing = std::clamp(spacingField->GetValue(), 0, kMaxGroupSpacing);
  residuesPerLine = std::clamp(lineField->GetValue(), 1, kMaxResiduesPerLine);
  proportional = proportionalBox->IsOn();
  const int32_t rounded = RoundToGroups(residuesPerLine, groupSize);
  if (rounded != residuesPerLine) {
    // Rounding up to one group could pass the maximum, so the result is held to the largest
    // multiple of the group within it. It is stored before the alert, which shows the adjusted
    // number.
    residuesPerLine = std::min(rounded, kMaxResiduesPerLine - kMaxResiduesPerLine % groupSize);
    ParamText(GetIndString(kSequenceFileMessages, kRoundedResiduesItem), std::to_string(residuesPerLine),
              GetIndString(kSequenceFileMessages, kRoundedResiduesReasonItem), {});
    Alert(kMessageAlert);
  }
  ComputeMetrics();
  return true;
}

// ---- Stored form ----

namespace {

// The order and widths of these calls are the stored layout, so changing one makes existing data
// unreadable. Format is deduced as const when writing.
template <class Io, class Format>
void TransferSequenceFormat(Io& io, Format& f) {
  io.Byte(f.nameJustification);
  io.Color(f.rulerColor);
  io.Byte(f.numberJustification);
  io.Short(f.font);
  io.Short(f.size);
  io.Byte(f.measuringLetter);
  io.Byte(f.proportional);
  io.Short(f.grouping);
  io.Short(f.relativeSpacing);
  io.Short(f.lineBreakMode);
  io.Long(f.groupSize);
  io.Long(f.spacing);
  io.Long(f.residuesPerLine);
}

}  // namespace

void ReadSequenceFormat(TSequenceFormat& format, CStream_AC& stream) {
  // Reading goes into a copy that is assigned only at the end, so an exception on the way leaves
  // the caller's format unchanged.
  TSequenceFormat read = format;
  CFieldReader reader(stream);
  TransferSequenceFormat(reader, read);
  MakeUsable(read);
  read.ComputeMetrics();
  // A letter the font draws with no width (DEL, say) would make every cell empty.
  if (read.cellWidth < 1) {
    read.measuringLetter = 'W';
    read.ComputeMetrics();
  }
  format = read;
}

void WriteSequenceFormat(const TSequenceFormat& format, CStream_AC& stream) {
  CFieldWriter writer(stream);
  TransferSequenceFormat(writer, format);
}

// Compares the stored bytes, so a difference only in derived metrics such as line height doesn't
// count.
bool SequenceFormatsDiffer(const TSequenceFormat& a, const TSequenceFormat& b) {
  CMemoryStream_AC first, second;
  WriteSequenceFormat(a, first);
  WriteSequenceFormat(b, second);
  return first.Bytes() != second.Bytes();
}
