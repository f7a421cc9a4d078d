// The text format of table cells and the array that keeps, for a grid pane, the cells whose
// format differs from the pane's default, grouped by format.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/GridDesignator.h"
#include "platform/core/Types.h"
#include "tables/TableData.h"
#include "ui/FormatString.h"

class CStream_AC;

// Attribute flags: which attributes a change carries and which are uniform over a selection.
enum : uint16_t {
  kCellFormatFont = 1,
  kCellFormatStyle = 2,
  kCellFormatSize = 4,
  kCellFormatColor = 8,
  kCellFormatJustification = 16,
  kCellFormatNumber = 32,
  kCellFormatAll = 63,
};

// Text justification codes of the drawing layer.
enum : int16_t {
  kJustifyDefault = 0,
  kJustifyCenter = 1,
  kJustifyRight = -1,
  kJustifyLeft = -2,
};
// The justification menu index (0 default, 1 left, 2 centre, 3 right, 4 default) and the codes
// convert with MenuIndexToJustification and JustificationToMenuIndex of the formats.

// A text style as the drawing layer describes one: font, face bits, size, colour.
struct CellTextStyle {
  int16_t font = 0;
  uint8_t face = 0;
  int16_t size = 12;
  RGBColor color{};
};

struct CellFormat {
  int16_t font = 0;
  uint32_t styleApplicable = 127;
  uint32_t styleSet = 0;
  uint32_t styleUniform = 0xFFFFFFFFu;
  int16_t size = 12;
  RGBColor color{};
  int32_t justification = 0;  // menu index
  uint8_t numberStyle = 2;    // 2: the text as typed
  uint8_t numberSuffix = 0;
  int16_t numberDigits = 3;

  // Font, the uniform style bits, size, colour, justification and number format; the
  // applicable style bits are not compared.
  bool operator==(const CellFormat& other) const;

  // Takes the attributes selected by flags from the change; answers whether anything changed.
  // Style bits marked uniform in the change take its values, the others keep theirs.
  bool Merge(const CellFormat& change, uint16_t flags);
  // Mixes another cell's format into a running result: attributes that differ lose their bit
  // in the mask; style bits that differ stop being uniform.
  void Mix(const CellFormat& other, uint16_t& mask);

  static CellFormat FromTextStyle(const CellTextStyle& style, uint32_t extraStyleBits,
                                  int16_t justification);
  void ToTextStyle(CellTextStyle& style, uint32_t& extraStyleBits, int16_t& justification) const;

  // The stored record (the current layout, or the older one with its spare bytes).
  void WriteTo(CStream_AC& stream) const;
  void ReadFrom(CStream_AC& stream, bool olderLayout);
};

struct CCellFormatArrayElement {
  TGridViewDesignator cells;
  CellFormat format;
};

class TCellFormatArray {
 public:
  TCellFormatArray() = default;
  virtual ~TCellFormatArray() = default;
  TCellFormatArray(const TCellFormatArray&) = default;
  TCellFormatArray& operator=(const TCellFormatArray&) = default;

  virtual TCellFormatArray* Clone() const { return new TCellFormatArray(*this); }
  virtual void ApplyFormat(const TGridViewDesignator& cells, uint16_t flags,
                           const CellFormat& change, const CellFormat& defaultFormat);
  // Mixes the formats of the elements that meet the cells into format and mask; both stay as
  // passed when no element meets them.
  virtual void GetFormat(const TGridViewDesignator& cells, uint16_t& mask, CellFormat& format) const;
  virtual bool FormatOfCell(TableCell cell, CellFormat& format) const;
  virtual void SetFormat(const TGridViewDesignator& cells, const CellFormat& format);
  virtual void RemoveCellFormats(const TGridViewDesignator& cells);
  virtual void RemoveAllFormats();
  virtual void InsertRows(int32_t position, int32_t count);
  virtual void InsertColumns(int32_t position, int32_t count);
  virtual void DeleteRows(int32_t position, int32_t count);
  virtual void DeleteColumns(int32_t position, int32_t count);
  // Reads with the layout of the stream's version (older data: region cell sets and the format's
  // spare bytes).
  virtual void ReadFrom(CStream_AC& stream);
  virtual void WriteTo(CStream_AC& stream) const;

  // 1-based index of the first element with an equal format, 0 when none.
  int32_t FindFormat(const CellFormat& format) const;
  // True when every element has one format and together they cover every cell of the set.
  bool GetUniformFormat(const TGridViewDesignator& cells, CellFormat& format) const;

  int32_t GetCount() const { return int32_t(fElements.size()); }
  const CCellFormatArrayElement& At(int32_t index) const { return fElements.at(size_t(index - 1)); }

 private:
  void ResetCache() const { fCacheCell = kZeroTableCell; }
  void AddCells(const TGridViewDesignator& cells, const CellFormat& format,
                const CellFormat* defaultFormat);
  void DropEmptyElements();

  std::vector<CCellFormatArrayElement> fElements;
  mutable TableCell fCacheCell = kZeroTableCell;
  mutable CellFormat fCacheFormat;
};
