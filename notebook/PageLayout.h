// The geometry of a notebook's layout pages: the page-layout record (page style, page size, paper
// size, printer insets, margins, columns, binding, gap between pages), the rules that turn it into
// page, sheet and column rectangles, the walks over pages, printed sheets and text columns, the
// display settings that say which parts of the layout are drawn over the notebook, and the default
// records kept in the data folder. A layout page larger than a printed sheet prints as a grid of
// sheets, each covering one printable area of the paper.
//
// All lengths are 32-bit points (1/72 inch) in layout coordinates, v down and h right,
// rectangles (top, left, bottom, right); pages are stacked downwards with a gap between them, page
// 1 at (0, 0). Margins: top and left positive, bottom and right negative (added to the page's
// bottom and right edge). Printer insets: printable rectangle minus paper rectangle, component by
// component (top and left positive, bottom and right negative).
//
// Stored PageLayout (big-endian, no stamp): style as one byte; margins as four int32 (top, left,
// bottom, right); insets likewise; nine int32: page height, page width, paper height, paper width,
// reserved, columns, page gap, column spacing, binding (the page count is not stored); size in
// pages as one byte and columns per sheet as one byte. Stored DisplayPrefs: four switch bytes
// (non-zero reads true), then twelve int16 colour components in field order.
//
// A layout is sound when its page and paper sizes, its printable width and height and its column
// count are positive and its gap is not negative (and no value passes 32767 points or 100
// columns): only sound layouts are read, taken from the dialog or computed with, so that no rule
// divides by zero or walks without end.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

class CStream_AC;

enum : int32_t { kSinglePageStyle = 0, kDoublePageStyle = 1, kPosterStyle = 2 };
constexpr int32_t kMaxLayoutLength = 32767;
constexpr int32_t kMaxLayoutColumns = 100;

struct PageLayout {
  int32_t style = kSinglePageStyle;
  VRect margins;
  VRect insets;
  int32_t pageHeight = 792, pageWidth = 612;
  int32_t paperHeight = 792, paperWidth = 612;
  int32_t pageCount = 1;
  int32_t reserved = 1;
  int32_t columns = 1;
  int32_t pageGap = 12;
  int32_t columnSpacing = 72;
  int32_t binding = 0;
  bool sizeInPages = true;
  bool columnsPerSheet = true;
  friend bool operator==(const PageLayout&, const PageLayout&) = default;
};

struct DisplayPrefs {
  bool showBreaks = false;
  bool showColumns = false;
  bool showPrintable = false;
  bool showBinding = false;
  RGBColor breakColor{0, 65535, 0};
  RGBColor columnColor{0, 0, 65535};
  RGBColor printableColor{65535, 0, 0};
  RGBColor bindingColor{65535, 0, 0};
  friend bool operator==(const DisplayPrefs&, const DisplayPrefs&) = default;
};

void InitPageLayout(PageLayout& layout);
void InitDisplayPrefs(DisplayPrefs& prefs);
bool IsPageLayoutSound(const PageLayout& layout);
void WritePageLayout(const PageLayout& layout, CStream_AC& stream);
// An unsound stored layout is a damaged stream (badFileFormat) and leaves the record as it was.
void ReadPageLayout(PageLayout& layout, CStream_AC& stream);
void WriteDisplayPrefs(const DisplayPrefs& prefs, CStream_AC& stream);
void ReadDisplayPrefs(DisplayPrefs& prefs, CStream_AC& stream);

// ---- Defaults in the data folder ('Misc', string list 10008: item 3 the display settings, 4 +
// style the layout of a style, 7 the general layout) ----
constexpr ResID kNotebookFileNames = 10008;
void SaveDefaultPageLayout(const PageLayout& layout, bool perStyle);
void LoadDefaultPageLayout(PageLayout& layout, bool perStyle);
void SaveDefaultDisplayPrefs(const DisplayPrefs& prefs);
void LoadDefaultDisplayPrefs(DisplayPrefs& prefs);

// ---- Geometry ----
int32_t HorizontalInsets(const PageLayout& layout);  // hIns
int32_t VerticalInsets(const PageLayout& layout);    // vIns
int32_t PrintableWidth(const PageLayout& layout);    // pw
int32_t PrintableHeight(const PageLayout& layout);   // ph
// A new print setup; an unsound result keeps the layout as it was (answers false), and so does
// the paper or the insets the layout has already.
bool SetPaperSize(PageLayout& layout, int32_t height, int32_t width);
bool SetPrinterInsets(PageLayout& layout, const VRect& insets);
void UpdatePageCount(PageLayout& layout, int32_t contentHeight);
int32_t GetPageNumberAt(const PageLayout& layout, int32_t v);
int32_t CountSheetsAcross(const PageLayout& layout);
int32_t CountSheetsDown(const PageLayout& layout);
// The text columns of one layout page: the layout's columns, laid out on each sheet across that
// holds them whole (columns per sheet), or across the page.
int32_t CountColumnsPerPage(const PageLayout& layout);
// (height, width) of the text area, per printed sheet or per layout page.
VPoint GetTextAreaSize(const PageLayout& layout, bool perSheet);
VPoint GetColumnSize(const PageLayout& layout);
int32_t GetMaxColumnSpacing(const PageLayout& layout, bool perSheet);
VPoint GetSheetOrigin(const PageLayout& layout, int32_t n);
VPoint GetColumnOrigin(const PageLayout& layout, int32_t n);

// ---- Walks (items numbered from 1; current 0 when finished) ----
struct LayoutWalk {
  PageLayout layout;
  int32_t current = 0;
  int32_t first = 0;
  int32_t last = 0;
  VPoint itemSize;  // sheets and columns: (height, width) of one item
  bool forward = true;
};
void StartPageWalk(LayoutWalk& walk, const PageLayout& layout, bool forward);
void NextPageOfWalk(LayoutWalk& walk);
VRect GetWalkPageRect(const LayoutWalk& walk);
// The printable part of the current page.
VRect GetWalkPageRectAt(const LayoutWalk& walk);
void StartSheetWalk(LayoutWalk& walk, const PageLayout& layout, bool forward);
void NextSheetOfWalk(LayoutWalk& walk);
void StartColumnWalk(LayoutWalk& walk, const PageLayout& layout, bool forward);
void StartColumnRangeWalk(LayoutWalk& walk, const PageLayout& layout, int32_t first, int32_t last, bool forward);
void FirstColumnOfWalk(LayoutWalk& walk);
void NextColumnOfWalk(LayoutWalk& walk);
VRect GetWalkColumnRect(const LayoutWalk& walk);
// The page rectangle of page n (1-based).
VRect GetPageRectOfLayout(const PageLayout& layout, int32_t n);

class CBreakIterator {
 public:
  // across: breaks are vertical lines between sheets side by side; else horizontal lines.
  CBreakIterator(const PageLayout& layout, bool across);
  virtual ~CBreakIterator() = default;
  virtual int32_t First();
  virtual int32_t Next();
  // Where break k lies from the page's top-left (h across, v down).
  int32_t BreakPosition(int32_t k) const;

 private:
  PageLayout fLayout;
  int32_t fCurrent = 0;
  int32_t fFirst = 1;
  int32_t fLast = 0;
  bool fAcross;
};
