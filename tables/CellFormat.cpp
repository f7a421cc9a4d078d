/*
 * Keeps the cell formats that differ from a pane's default as elements, each pairing a format with
 * a set of cells; a cell in no element has the default format. ApplyFormat builds each new format
 * with Merge and moves the cells through AddCells, while GetFormat sums up a selection with Mix. A
 * cell is taken out of its old element before it joins another. FormatOfCell caches the last cell
 * it found, so changes to the elements must reset that cache.
 */
#include "tables/CellFormat.h"

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

// ---- CellFormat -----------------------------------------------------------------------------

bool CellFormat::operator==(const CellFormat& o) const {
  // Style bits count only where their own side marks them uniform: styleSet 3 with styleUniform 1
  // equals styleSet 1 with all bits uniform, as both give 1.
  return font == o.font && (styleSet & styleUniform) == (o.styleSet & o.styleUniform) &&
         size == o.size && color == o.color && justification == o.justification &&
         numberStyle == o.numberStyle && numberSuffix == o.numberSuffix &&
         numberDigits == o.numberDigits;
}

bool CellFormat::Merge(const CellFormat& change, uint16_t flags) {
  bool changed = false;
  if ((flags & kCellFormatFont) && font != change.font) {
    font = change.font;
    changed = true;
  }
  if (flags & kCellFormatStyle) {
    uint32_t wanted = change.styleSet & change.styleUniform;
    if (wanted != (styleSet & styleUniform)) {
      // The change decides the bits it marks uniform and this format keeps the rest. With styleSet
      // 5 and a change of styleSet 2, styleUniform 3, wanted is 2, the kept part is 4 and the
      // result is 6.
      uint32_t merged = wanted | (styleSet & ~change.styleUniform);
      changed = merged != styleSet;
      styleSet = merged;
    }
  }
  if ((flags & kCellFormatSize) && size != change.size) {
    size = change.size;
    changed = true;
  }
  if ((flags & kCellFormatColor) && !(color == change.color)) {
    color = change.color;
    changed = true;
  }
  if ((flags & kCellFormatJustification) && justification != change.justification) {
    justification = change.justification;
    changed = true;
  }
  // The three number fields are one attribute under one flag, so a difference in one of them
  // copies all three.
  if ((flags & kCellFormatNumber) &&
      (numberStyle != change.numberStyle || numberSuffix != change.numberSuffix ||
       numberDigits != change.numberDigits)) {
    numberStyle = change.numberStyle;
    numberSuffix = change.numberSuffix;
    numberDigits = change.numberDigits;
    changed = true;
  }
  return changed;
}

// Mask bits are only cleared here, so an attribute that has differed once is not compared again;
// its field keeps the first format's value, which means nothing without the bit.
void CellFormat::Mix(const CellFormat& o, uint16_t& mask) {
  if ((mask & kCellFormatFont) && font != o.font) mask &= ~kCellFormatFont;
  if (mask & kCellFormatStyle) {
    // Must come before styleSet is narrowed, as it needs the old value. Mixing 3 with 1 differs in
    // bit value 2, which leaves styleUniform for good, and styleSet becomes 1.
    styleUniform &= ~(styleSet ^ o.styleSet);
    styleSet = styleSet & styleUniform & o.styleSet;
    if (styleUniform == 0) mask &= ~kCellFormatStyle;
  }
  if ((mask & kCellFormatSize) && size != o.size) mask &= ~kCellFormatSize;
  if ((mask & kCellFormatColor) && !(color == o.color)) mask &= ~kCellFormatColor;
  if ((mask & kCellFormatJustification) && justification != o.justification)
    mask &= ~kCellFormatJustification;
  if ((mask & kCellFormatNumber) &&
      (numberStyle != o.numberStyle || numberSuffix != o.numberSuffix ||
       numberDigits != o.numberDigits))
    mask &= ~kCellFormatNumber;
}

CellFormat CellFormat::FromTextStyle(const CellTextStyle& style, uint32_t extraStyleBits,
                                     int16_t justification) {
  CellFormat f;
  f.font = style.font;
  f.size = style.size;
  f.color = style.color;
  // Bits 0 to 6 carry the face and bits 7 to 30 the extra styles. Face 3 with extra bits 0x100
  // gives 0x103, which ToTextStyle splits into the same two values.
  f.styleSet = uint32_t(style.face) | (extraStyleBits & 0x7FFFFF80u);
  f.justification = JustificationToMenuIndex(justification);
  return f;
}

void CellFormat::ToTextStyle(CellTextStyle& style, uint32_t& extraStyleBits,
                             int16_t& just) const {
  style.font = font;
  style.face = uint8_t(styleSet & 0x7F);
  style.size = size;
  style.color = color;
  extraStyleBits = styleSet & 0x7FFFFF80u;
  just = MenuIndexToJustification(int16_t(justification));
}

void CellFormat::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(font);
  stream.WriteUnsignedLong(styleApplicable);
  stream.WriteUnsignedLong(styleSet);
  stream.WriteUnsignedLong(styleUniform);
  stream.WriteShort(size);
  stream.WriteRGBColor(color);
  stream.WriteByte(uint8_t(justification));
  stream.WriteByte(numberStyle);
  stream.WriteByte(numberSuffix);
  stream.WriteShort(numberDigits);
}

void CellFormat::ReadFrom(CStream_AC& stream, bool olderLayout) {
  font = stream.ReadShort();
  styleApplicable = stream.ReadUnsignedLong();
  styleSet = stream.ReadUnsignedLong();
  styleUniform = stream.ReadUnsignedLong();
  size = stream.ReadShort();
  color = stream.ReadRGBColor();
  // The older layout has four spare bytes after the colour and one after the justification;
  // without both skips the later fields would be read from the wrong place.
  if (olderLayout) stream.Skip(4);
  justification = stream.ReadByte();
  if (olderLayout) stream.Skip(1);
  numberStyle = stream.ReadByte();
  numberSuffix = stream.ReadByte();
  numberDigits = stream.ReadShort();
}

// ---- TCellFormatArray -----------------------------------------------------------------------

int32_t TCellFormatArray::FindFormat(const CellFormat& format) const {
  for (size_t i = 0; i < fElements.size(); ++i)
    if (fElements[i].format == format) return int32_t(i + 1);
  return 0;
}

// The caller must already have taken the cells out of their old element. With a default given,
// cells of that format get no new element; null stores the format without that test.
void TCellFormatArray::AddCells(const TGridViewDesignator& cells, const CellFormat& format,
                                const CellFormat* defaultFormat) {
  if (int32_t index = FindFormat(format)) {
    fElements[size_t(index - 1)].cells.Add(cells);
  } else if (defaultFormat == nullptr || !(format == *defaultFormat)) {
    fElements.push_back({cells, format});
  }
}

// An element without cells would still be compared by GetUniformFormat, which could then answer
// false because of a format that no cell has.
void TCellFormatArray::DropEmptyElements() {
  std::erase_if(fElements, [](const CCellFormatArrayElement& e) { return e.cells.IsEmpty(); });
}

// Treats cells with an element first, then those with the default format; rest holds the cells not
// yet moved. With default size 12, a size 9 element on row 1 and a change to size 12 for rows 1 to
// 3, row 1 leaves its element and, if nothing else differs, is stored nowhere; rows 2 and 3 need
// no element either.
void TCellFormatArray::ApplyFormat(const TGridViewDesignator& cells, uint16_t flags,
                                   const CellFormat& change, const CellFormat& defaultFormat) {
  if (cells.IsEmpty()) return;
  TGridViewDesignator rest = cells;
  const GridCellRect bounds = cells.Bounds();
  // Elements are changed while walking, so walk by index over the elements present at the start.
  for (size_t i = 0; i < fElements.size() && !rest.IsEmpty(); ++i) {
    if (!fElements[i].cells.Bounds().Intersects(bounds)) continue;
    CellFormat merged = fElements[i].format;
    merged.Merge(change, flags);
    // These cells stay in rest, so the default step below has to take them out before it adds
    // anything.
    if (merged == fElements[i].format) continue;
    TGridViewDesignator common = fElements[i].cells.Intersection(rest);
    if (common.IsEmpty()) continue;
    fElements[i].cells.Remove(common);
    AddCells(common, merged, &defaultFormat);
    // Keeps cells that were moved to a later or appended element from being changed again when the
    // walk reaches it.
    rest.Remove(common);
  }
  // Waits until the walk is over, because erasing shifts the indexes.
  DropEmptyElements();
  if (!rest.IsEmpty()) {
    // Cells that had the default format.
    CellFormat merged = defaultFormat;
    merged.Merge(change, flags);
    if (!(merged == defaultFormat)) {
      // Cells already carrying a format (that the change left alone) keep their element.
      for (const CCellFormatArrayElement& e : fElements) rest.Remove(e.cells);
      if (!rest.IsEmpty()) AddCells(rest, merged, nullptr);
    }
  }
  ResetCache();
}

// Cells in no element take no part in the mix, so the mask speaks only for the elements that meet
// the selection.
void TCellFormatArray::GetFormat(const TGridViewDesignator& cells, uint16_t& mask,
                                 CellFormat& format) const {
  bool first = true;
  for (const CCellFormatArrayElement& e : fElements) {
    if (!e.cells.Intersects(cells)) continue;
    if (first) {
      format = e.format;
      mask = kCellFormatAll;
      first = false;
    } else {
      format.Mix(e.format, mask);
    }
  }
}

// False means the cell has no element, and format is then left as passed. Only hits are cached; a
// miss searches the elements again each time.
bool TCellFormatArray::FormatOfCell(TableCell cell, CellFormat& format) const {
  if (fElements.empty()) return false;
  if (cell == fCacheCell) {
    format = fCacheFormat;
    return true;
  }
  for (const CCellFormatArrayElement& e : fElements) {
    if (e.cells.Contains(cell.row, cell.column)) {
      fCacheCell = cell;
      fCacheFormat = e.format;
      format = e.format;
      return true;
    }
  }
  return false;
}

// Appends without looking for an equal format, so two elements can hold the same one.
void TCellFormatArray::SetFormat(const TGridViewDesignator& cells, const CellFormat& format) {
  if (cells.IsEmpty()) return;
  RemoveCellFormats(cells);
  fElements.push_back({cells, format});
  ResetCache();
}

void TCellFormatArray::RemoveCellFormats(const TGridViewDesignator& cells) {
  if (fElements.empty() || cells.IsEmpty()) return;
  for (CCellFormatArrayElement& e : fElements) e.cells.Remove(cells);
  DropEmptyElements();
  ResetCache();
}

void TCellFormatArray::RemoveAllFormats() {
  fElements.clear();
  ResetCache();
}

// The cell sets shift with the grid, and the cached position may now belong to another cell, hence
// the reset.
void TCellFormatArray::InsertRows(int32_t position, int32_t count) {
  if (fElements.empty()) return;
  for (CCellFormatArrayElement& e : fElements) e.cells.InsertRows(position, count);
  ResetCache();
}

void TCellFormatArray::InsertColumns(int32_t position, int32_t count) {
  if (fElements.empty()) return;
  for (CCellFormatArrayElement& e : fElements) e.cells.InsertColumns(position, count);
  ResetCache();
}

void TCellFormatArray::DeleteRows(int32_t position, int32_t count) {
  if (fElements.empty()) return;
  for (CCellFormatArrayElement& e : fElements) e.cells.DeleteRows(position, count);
  DropEmptyElements();
  ResetCache();
}

void TCellFormatArray::DeleteColumns(int32_t position, int32_t count) {
  if (fElements.empty()) return;
  for (CCellFormatArrayElement& e : fElements) e.cells.DeleteColumns(position, count);
  DropEmptyElements();
  ResetCache();
}

// Elements outside the cells are compared too, so a second format elsewhere in the table gives
// false. The sets are joined because equal formats can sit in separate elements.
bool TCellFormatArray::GetUniformFormat(const TGridViewDesignator& cells,
                                        CellFormat& format) const {
  if (fElements.empty()) return false;
  TGridViewDesignator covered;
  for (const CCellFormatArrayElement& e : fElements) {
    if (!(e.format == fElements.front().format)) return false;
    covered.Add(e.cells);
  }
  if (!covered.ContainsAll(cells)) return false;
  format = fElements.front().format;
  return true;
}

namespace {

// The cell set of older data: a region block whose bounding box is the set when the region is
// a plain rectangle (a 10-byte region); any other region gives an empty set.
TGridViewDesignator ReadRegionCellSet(CStream_AC& stream) {
  TGridViewDesignator cells;
  int32_t byteCount = stream.ReadLong();
  if (byteCount == -1) return cells;
  // Checked before the buffer is made, so that a damaged length cannot ask for more memory than
  // the stream has bytes.
  if (byteCount < 0 || byteCount > stream.GetRemaining()) ThrowCException(badFileFormat);
  std::vector<uint8_t> bytes(static_cast<size_t>(byteCount));
  if (byteCount > 0) stream.ReadBytes(bytes.data(), byteCount);
  if (byteCount >= 10) {
    auto word = [&](size_t at) { return int16_t((bytes[at] << 8) | bytes[at + 1]); };
    // The first word is the region's size, the next four its top, left, bottom and right. Words
    // 10, 1, 2, 4, 3 give rows 1 to 3 of column 2, since bottom and right are exclusive.
    if (word(0) == 10) cells.SetRect(GridCellRect{word(2), word(4), word(6), word(8)});
  }
  return cells;
}

}  // namespace

void TCellFormatArray::ReadFrom(CStream_AC& stream) {
  fElements.clear();
  ResetCache();
  const bool older = gStreamVersion <= 0x01507FFF;
  int32_t count = stream.ReadLong();
  // Each element takes at least 16 stored bytes: a count beyond that is a damaged stream.
  if (count < 0 || int64_t(count) * 16 > stream.GetRemaining()) ThrowCException(badFileFormat);
  for (int32_t i = 0; i < count; ++i) {
    CCellFormatArrayElement e;
    if (older) e.cells = ReadRegionCellSet(stream);
    else e.cells.ReadFrom(stream);
    e.format.ReadFrom(stream, older);
    fElements.push_back(std::move(e));
  }
}

void TCellFormatArray::WriteTo(CStream_AC& stream) const {
  stream.WriteLong(int32_t(fElements.size()));
  for (const CCellFormatArrayElement& e : fElements) {
    e.cells.WriteTo(stream);
    e.format.WriteTo(stream);
  }
}
