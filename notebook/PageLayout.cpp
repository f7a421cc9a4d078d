/*
 * Works out where pages, sheets of paper and text columns lie for a page layout, and keeps default
 * layouts and display settings in files. Readers and setters build a changed copy and replace the
 * caller's record only once it is complete and, for layouts, passes IsPageLayoutSound. The
 * geometry functions derive everything from paper size, insets, margins and page size; the walks
 * and the break iterator step through their results. Pages, sheets and columns are numbered from
 * 1, and 0 means the walk is over. UpdatePageCount has to run before a page, sheet or column walk
 * starts, because the walk takes its end from pageCount.
 */
#include "notebook/PageLayout.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Files.h"
#include "platform/files/SafeWrite.h"
#include "platform/resources/Resources.h"

namespace fs = std::filesystem;

namespace {

constexpr OSType kMiscFolder = 'Misc';
constexpr OSType kPrefFileType = 'pref';
constexpr int16_t kDisplayPrefsItem = 3;
constexpr int16_t kFirstStyleLayoutItem = 4;
constexpr int16_t kGeneralLayoutItem = 7;

// The range is symmetric because right and bottom margins and insets are kept as negative offsets
// from the far edge.
bool WithinLength(int32_t v) { return v >= -kMaxLayoutLength && v <= kMaxLayoutLength; }
bool WithinRect(const VRect& r) {
  return WithinLength(r.top) && WithinLength(r.left) && WithinLength(r.bottom) && WithinLength(r.right);
}

// Right is negative, so subtracting it adds the two sides: left 72 and right -72 give 144.
int32_t MarginsH(const PageLayout& l) { return l.margins.left - l.margins.right; }
int32_t MarginsV(const PageLayout& l) { return l.margins.top - l.margins.bottom; }

// The default file of an item of string list 10008 in the 'Misc' folder; empty when there is no
// data folder registry or no name.
fs::path DefaultFile(int16_t item) {
  if (gDataFolderRegistry == nullptr) return {};
  const std::string name = GetIndString(kNotebookFileNames, item);
  if (name.empty()) return {};
  return gDataFolderRegistry->LocateFolderPath(kMiscFolder) / MacRomanToUTF8(name);
}

// The bytes of a default file; false when there is none. An empty file is deleted.
bool ReadDefaultFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) ThrowCException(ioErr, 0, path.string());
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!bytes.empty()) return true;
  // The stream is closed first, since some platforms refuse to delete a file that is still open. A
  // failed deletion is ignored, and the caller sees no default either way.
  in.close();
  fs::remove(path, ec);
  return false;
}

void WriteDefaultFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  if (path.empty()) return;
  WriteFileSafely(path, bytes.data(), bytes.size(), kPrefFileType, kApplicationSignature);
}

// Writes the record to memory first, so an exception while it is being written leaves the existing
// default file untouched.
template <class Record>
std::vector<uint8_t> StoredBytes(const Record& record, void (*write)(const Record&, CStream_AC&)) {
  CMemoryStream_AC stream;
  write(record, stream);
  return stream.Bytes();
}

// Gives the page size when no default file can be used. Sheets share one set of insets: with paper
// 612 wide and insets of 36 in total, a double page is 2 * 612 - 36 = 1188, which is two printable
// widths of 576 plus the insets. A style not listed keeps the page size it came with.
void DeriveLayoutFromStyle(PageLayout& layout) {
  const int32_t hIns = HorizontalInsets(layout);
  const int32_t vIns = VerticalInsets(layout);
  switch (layout.style) {
    case kSinglePageStyle:
      layout.pageHeight = layout.paperHeight;
      layout.pageWidth = layout.paperWidth;
      layout.sizeInPages = layout.columnsPerSheet = true;
      break;
    case kDoublePageStyle:
      layout.pageHeight = layout.paperHeight;
      layout.pageWidth = 2 * layout.paperWidth - hIns;
      layout.sizeInPages = layout.columnsPerSheet = true;
      break;
    case kPosterStyle:
      layout.pageHeight = 2 * layout.paperHeight - vIns;
      layout.pageWidth = 2 * layout.paperWidth - hIns;
      layout.binding = 0;
      break;
    default:
      break;
  }
}

}  // namespace

// ---- records ----------------------------------------------------------------------------------

void InitPageLayout(PageLayout& layout) { layout = PageLayout{}; }
void InitDisplayPrefs(DisplayPrefs& prefs) { prefs = DisplayPrefs{}; }

// Tests the ranges the geometry relies on. Printable width and height must be above zero because
// ratios and sheet counts divide by them, and there must be at least one column for the same
// reason.
bool IsPageLayoutSound(const PageLayout& l) {
  if (l.pageHeight <= 0 || l.pageWidth <= 0 || l.paperHeight <= 0 || l.paperWidth <= 0) return false;
  if (l.pageHeight > kMaxLayoutLength || l.pageWidth > kMaxLayoutLength || l.paperHeight > kMaxLayoutLength ||
      l.paperWidth > kMaxLayoutLength)
    return false;
  if (!WithinRect(l.margins) || !WithinRect(l.insets)) return false;
  if (PrintableWidth(l) <= 0 || PrintableHeight(l) <= 0) return false;
  if (l.columns < 1 || l.columns > kMaxLayoutColumns) return false;
  if (l.pageGap < 0 || l.pageGap > kMaxLayoutLength) return false;
  if (!WithinLength(l.columnSpacing) || l.binding < 0 || l.binding > kMaxLayoutLength) return false;
  return true;
}

// The order and width of the fields are the stored form, so ReadPageLayout must change in step.
// The page count is not written; it depends on the content and comes from UpdatePageCount.
void WritePageLayout(const PageLayout& l, CStream_AC& stream) {
  stream.WriteByte(uint8_t(l.style));
  stream.WriteVRect(l.margins);
  stream.WriteVRect(l.insets);
  for (int32_t v : {l.pageHeight, l.pageWidth, l.paperHeight, l.paperWidth, l.reserved, l.columns, l.pageGap,
                    l.columnSpacing, l.binding})
    stream.WriteLong(v);
  stream.WriteByte(l.sizeInPages ? 1 : 0);
  stream.WriteByte(l.columnsPerSheet ? 1 : 0);
}

void ReadPageLayout(PageLayout& layout, CStream_AC& stream) {
  // Starting from the caller's layout keeps the fields that are not stored, such as pageCount. The
  // caller's record is replaced only after the soundness test, so a throw leaves it as it was.
  PageLayout l = layout;
  l.style = stream.ReadByte();
  l.margins = stream.ReadVRect();
  l.insets = stream.ReadVRect();
  for (int32_t* v : {&l.pageHeight, &l.pageWidth, &l.paperHeight, &l.paperWidth, &l.reserved, &l.columns, &l.pageGap,
                     &l.columnSpacing, &l.binding})
    *v = stream.ReadLong();
  l.sizeInPages = stream.ReadByte() != 0;
  l.columnsPerSheet = stream.ReadByte() != 0;
  if (!IsPageLayoutSound(l)) ThrowCException(badFileFormat);
  layout = l;
}

void WriteDisplayPrefs(const DisplayPrefs& p, CStream_AC& stream) {
  for (bool b : {p.showBreaks, p.showColumns, p.showPrintable, p.showBinding}) stream.WriteByte(b ? 1 : 0);
  for (const RGBColor& c : {p.breakColor, p.columnColor, p.printableColor, p.bindingColor}) stream.WriteRGBColor(c);
}

void ReadDisplayPrefs(DisplayPrefs& prefs, CStream_AC& stream) {
  // Reads into a local record, so an exception halfway does not leave a mixture of old and new
  // settings.
  DisplayPrefs p;
  for (bool* b : {&p.showBreaks, &p.showColumns, &p.showPrintable, &p.showBinding}) *b = stream.ReadByte() != 0;
  for (RGBColor* c : {&p.breakColor, &p.columnColor, &p.printableColor, &p.bindingColor}) *c = stream.ReadRGBColor();
  prefs = p;
}

// ---- defaults ---------------------------------------------------------------------------------

void SaveDefaultPageLayout(const PageLayout& layout, bool perStyle) {
  const int16_t item = perStyle ? int16_t(kFirstStyleLayoutItem + layout.style) : kGeneralLayoutItem;
  // A style outside the known range has no file of its own, so nothing is saved for it.
  if (perStyle && (layout.style < kSinglePageStyle || layout.style > kPosterStyle)) return;
  WriteDefaultFile(DefaultFile(item), StoredBytes<PageLayout>(layout, &WritePageLayout));
}

// The style in the passed layout selects the file when perStyle is set, so it must be set before
// the call. Without a usable file the layout keeps its other fields and only the style's rule is
// applied. A file that exists but cannot be opened is different: that exception reaches the
// caller.
void LoadDefaultPageLayout(PageLayout& layout, bool perStyle) {
  const bool known = layout.style >= kSinglePageStyle && layout.style <= kPosterStyle;
  const int16_t item = perStyle ? int16_t(kFirstStyleLayoutItem + layout.style) : kGeneralLayoutItem;
  std::vector<uint8_t> bytes;
  if ((!perStyle || known) && ReadDefaultFile(DefaultFile(item), bytes)) {
    CMemoryStream_AC stream(std::move(bytes));
    try {
      ReadPageLayout(layout, stream);
      return;
    } catch (const CException_AC&) {
      // A damaged default file is no layout: the style's rule gives the page size.
    }
  }
  DeriveLayoutFromStyle(layout);
}

void SaveDefaultDisplayPrefs(const DisplayPrefs& prefs) {
  WriteDefaultFile(DefaultFile(kDisplayPrefsItem), StoredBytes<DisplayPrefs>(prefs, &WriteDisplayPrefs));
}

// When the file is absent or cannot be read as settings, prefs keeps the values it had, so the
// caller should initialize it first.
void LoadDefaultDisplayPrefs(DisplayPrefs& prefs) {
  std::vector<uint8_t> bytes;
  if (!ReadDefaultFile(DefaultFile(kDisplayPrefsItem), bytes)) return;
  CMemoryStream_AC stream(std::move(bytes));
  try {
    ReadDisplayPrefs(prefs, stream);
  } catch (const CException_AC&) {
  }
}

// ---- geometry ---------------------------------------------------------------------------------

int32_t HorizontalInsets(const PageLayout& l) { return l.insets.left - l.insets.right; }
int32_t VerticalInsets(const PageLayout& l) { return l.insets.top - l.insets.bottom; }
int32_t PrintableWidth(const PageLayout& l) { return l.paperWidth - HorizontalInsets(l); }
int32_t PrintableHeight(const PageLayout& l) { return l.paperHeight - VerticalInsets(l); }

bool SetPaperSize(PageLayout& layout, int32_t height, int32_t width) {
  // The same paper again leaves the page as it is (the ratio taken and applied again could lose
  // a point to rounding).
  if (height == layout.paperHeight && width == layout.paperWidth) return IsPageLayoutSound(layout);
  PageLayout l = layout;
  const int32_t hIns = HorizontalInsets(l);
  const int32_t vIns = VerticalInsets(l);
  // Keeps the page the same number of sheets large on the new paper. With insets of 36, a page
  // 1188 wide on paper 612 wide has the ratio 1152 / 576 = 2; paper 595 wide then gives 36 + 559 *
  // 2 = 1154. Without sizeInPages the page size stays fixed.
  if (l.sizeInPages && PrintableWidth(l) > 0 && PrintableHeight(l) > 0) {
    const double rw = double(l.pageWidth - hIns) / double(PrintableWidth(l));
    const double rh = double(l.pageHeight - vIns) / double(PrintableHeight(l));
    l.pageWidth = hIns + int32_t(std::trunc(double(width - hIns) * rw));
    l.pageHeight = vIns + int32_t(std::trunc(double(height - vIns) * rh));
  }
  l.paperHeight = height;
  l.paperWidth = width;
  // On false the caller's layout still has its old paper and page size.
  if (!IsPageLayoutSound(l)) return false;
  layout = l;
  return true;
}

bool SetPrinterInsets(PageLayout& layout, const VRect& insets) {
  if (insets == layout.insets) return IsPageLayoutSound(layout);
  PageLayout l = layout;
  double rw = 1.0;
  double rh = 1.0;
  const bool keepPages = l.sizeInPages && PrintableWidth(l) > 0 && PrintableHeight(l) > 0;
  // The ratios have to be taken before the new insets are stored, because the printable size and
  // the inset totals both change with them.
  if (keepPages) {
    rw = double(l.pageWidth - HorizontalInsets(l)) / double(PrintableWidth(l));
    rh = double(l.pageHeight - VerticalInsets(l)) / double(PrintableHeight(l));
  }
  l.insets = insets;
  if (keepPages) {
    l.pageWidth = int32_t(std::trunc(rw * double(PrintableWidth(l)))) + HorizontalInsets(l);
    l.pageHeight = int32_t(std::trunc(rh * double(PrintableHeight(l)))) + VerticalInsets(l);
  }
  if (!IsPageLayoutSound(l)) return false;
  layout = l;
  return true;
}

// The content height includes the gaps between pages. With pages 792 high and a gap of 8 the step
// is 800: a height of 800 gives 1 page, 801 gives 2, and empty content still gives 1.
void UpdatePageCount(PageLayout& layout, int32_t contentHeight) {
  const int32_t step = std::max(1, layout.pageGap + layout.pageHeight);
  layout.pageCount = std::max(1, (contentHeight - 1) / step + 1);
}

int32_t GetPageNumberAt(const PageLayout& layout, int32_t v) {
  const int32_t step = std::max(1, layout.pageGap + layout.pageHeight);
  // Adding the gap assigns the space between two pages to the lower one. With height 792 and gap
  // 8, position 791 is on page 1 and 792 already on page 2. The result is not limited to
  // pageCount.
  return (layout.pageGap + v) / step + 1;
}

int32_t CountSheetsAcross(const PageLayout& l) {
  const int32_t pw = PrintableWidth(l);
  if (pw <= 0) return 1;
  // Subtracting 1 before dividing keeps an exact fit from counting an extra sheet: (1188 - 36 - 1)
  // / 576 + 1 = 2, while one point more gives 3.
  return std::max(1, (l.pageWidth - HorizontalInsets(l) - 1) / pw + 1);
}

int32_t CountSheetsDown(const PageLayout& l) {
  const int32_t ph = PrintableHeight(l);
  if (ph <= 0) return 1;
  return std::max(1, (l.pageHeight - VerticalInsets(l) - 1) / ph + 1);
}

int32_t CountColumnsPerPage(const PageLayout& l) {
  if (!l.columnsPerSheet) return l.columns;
  // A sheet takes columns only when its text area ends within the page: the last sheet of a page
  // between whole numbers of sheets wide stays blank, where its columns would run past the page's
  // right edge. (An even sheet's text area starts after the binding, so it ends furthest right.)
  const int32_t across = CountSheetsAcross(l);
  // The right end of the first sheet's text area; each further sheet adds one printable width.
  // With margins of 72, no binding and the text 468 wide it is 540, so a second sheet ends at
  // 1116. That fits a page 1188 wide, but on one 1000 wide only the first sheet gets columns.
  const int32_t firstEnd = std::max(l.margins.left, l.insets.left) + GetTextAreaSize(l, true).h +
                           (l.binding > 0 && l.style != kPosterStyle ? l.binding : 0);
  int32_t sheets = 1;
  while (sheets < across && firstEnd + sheets * PrintableWidth(l) <= l.pageWidth) ++sheets;
  return l.columns * sheets;
}

// The point is height first, then width. The height is the page's even when perSheet is set; only
// the width changes to that of one sheet, less the binding. Margins and insets do not add up: the
// larger total counts.
VPoint GetTextAreaSize(const PageLayout& l, bool perSheet) {
  const int32_t height = l.pageHeight - std::max(MarginsV(l), VerticalInsets(l));
  const int32_t base = perSheet ? l.paperWidth - (l.style < kPosterStyle ? l.binding : 0) : l.pageWidth;
  return VPoint{height, base - std::max(MarginsH(l), HorizontalInsets(l))};
}

VPoint GetColumnSize(const PageLayout& l) {
  VPoint size = GetTextAreaSize(l, l.columnsPerSheet);
  // The spacing lies only between columns: 468 wide with 2 columns and spacing 18 gives 225 each.
  // The division drops any remainder.
  if (l.columns > 1) size.h = (size.h - (l.columns - 1) * l.columnSpacing) / l.columns;
  return size;
}

// The widest spacing that still leaves each column 72 wide: 3 columns in 468 leave 252, shared by
// two gaps of 126. The result is negative when the columns alone do not fit.
int32_t GetMaxColumnSpacing(const PageLayout& l, bool perSheet) {
  const int32_t c = GetTextAreaSize(l, perSheet).h - 72 * l.columns;
  return l.columns >= 2 ? c / (l.columns - 1) : c;
}

// Sheets are counted down first, then across, then on to the next page. On a page of two by two,
// sheet 2 lies below sheet 1 and sheet 3 to its right. n must be at least 1.
VPoint GetSheetOrigin(const PageLayout& l, int32_t n) {
  const int32_t down = CountSheetsDown(l);
  const int32_t s = CountSheetsAcross(l) * down;
  const int32_t p = (n - 1) / s;
  const int32_t r = (n - 1) % s;
  const int32_t c = r / down;
  const int32_t w = r % down;
  return VPoint{l.insets.top + p * (l.pageHeight + l.pageGap) + w * PrintableHeight(l),
                l.insets.left + c * PrintableWidth(l)};
}

VPoint GetColumnOrigin(const PageLayout& l, int32_t n) {
  if (n == 0 || l.columns < 1) return VPoint{};
  const int32_t perPage = CountColumnsPerPage(l);
  const int32_t p = (n - 1) / perPage;
  int32_t i = (n - 1) % perPage;
  const int32_t v = std::max(l.margins.top, l.insets.top) + p * (l.pageHeight + l.pageGap);
  int32_t h = std::max(l.margins.left, l.insets.left);
  // Every second sheet's columns move right by the binding. With 2 columns per sheet, columns 3
  // and 4 are on sheet 2 and are shifted. GetTextAreaSize has already taken the binding from the
  // width, so the shifted columns keep their right margin.
  if (l.binding > 0 && l.columnsPerSheet && l.style != kPosterStyle && ((n - 1) / l.columns + 1) % 2 == 0)
    h += l.binding;
  if (l.columnsPerSheet) {
    // Splits the index within the page into a sheet and a column on that sheet, so the last line
    // adds only the columns to the left on the same sheet.
    h += (i / l.columns) * PrintableWidth(l);
    i %= l.columns;
  }
  h += i * (l.columnSpacing + GetColumnSize(l).h);
  return VPoint{v, h};
}

// ---- walks ------------------------------------------------------------------------------------

namespace {

// A forward walk starts at first, a backward one at last, and an empty range starts at 0, so
// callers can loop while current is not 0.
void StartWalk(LayoutWalk& walk, const PageLayout& layout, int32_t first, int32_t last, bool forward) {
  walk.layout = layout;
  walk.first = first;
  walk.last = last;
  walk.forward = forward;
  if (forward) walk.current = first != 0 && first <= last ? first : 0;
  else walk.current = last != 0 && last >= first ? last : 0;
}

// Passing the end of the range sets current to 0, and further steps leave it there.
void StepWalk(LayoutWalk& walk) {
  if (walk.forward) walk.current = walk.current != 0 && walk.current < walk.last ? walk.current + 1 : 0;
  else walk.current = walk.current != 0 && walk.current > walk.first ? walk.current - 1 : 0;
}

}  // namespace

void StartPageWalk(LayoutWalk& walk, const PageLayout& layout, bool forward) {
  StartWalk(walk, layout, 1, std::max(1, layout.pageCount), forward);
}

void NextPageOfWalk(LayoutWalk& walk) { StepWalk(walk); }

// Pages are stacked downwards from 0 with the gap between them: at height 792 and gap 8, page 2
// runs from 800 to 1592.
VRect GetPageRectOfLayout(const PageLayout& l, int32_t n) {
  const int32_t top = (n - 1) * (l.pageHeight + l.pageGap);
  return VRect{top, 0, top + l.pageHeight, l.pageWidth};
}

VRect GetWalkPageRect(const LayoutWalk& walk) { return GetPageRectOfLayout(walk.layout, walk.current); }

VRect GetWalkPageRectAt(const LayoutWalk& walk) {
  VRect r = GetWalkPageRect(walk);
  const VRect& i = walk.layout.insets;
  // All four insets are added, since the negative right and bottom values pull those edges
  // inwards.
  return VRect{r.top + i.top, r.left + i.left, r.bottom + i.bottom, r.right + i.right};
}

void StartSheetWalk(LayoutWalk& walk, const PageLayout& layout, bool forward) {
  StartWalk(walk, layout, 1, CountSheetsAcross(layout) * std::max(1, layout.pageCount) * CountSheetsDown(layout),
            forward);
  // Every sheet has the same size, so it is worked out once for the whole walk.
  walk.itemSize = VPoint{PrintableHeight(layout), PrintableWidth(layout)};
}

void NextSheetOfWalk(LayoutWalk& walk) { StepWalk(walk); }

void StartColumnWalk(LayoutWalk& walk, const PageLayout& layout, bool forward) {
  const int32_t perPage = CountColumnsPerPage(layout);
  StartColumnRangeWalk(walk, layout, 1, std::max(1, layout.pageCount) * perPage, forward);
}

void StartColumnRangeWalk(LayoutWalk& walk, const PageLayout& layout, int32_t first, int32_t last, bool forward) {
  StartWalk(walk, layout, first, last, forward);
  walk.itemSize = GetColumnSize(layout);
}

// Starts the same range again from the end that suits its direction, keeping the layout and column
// size.
void FirstColumnOfWalk(LayoutWalk& walk) { walk.current = walk.forward ? walk.first : walk.last; }

void NextColumnOfWalk(LayoutWalk& walk) { StepWalk(walk); }

VRect GetWalkColumnRect(const LayoutWalk& walk) {
  const VPoint origin = GetColumnOrigin(walk.layout, walk.current);
  return VRect{origin.v, origin.h, origin.v + walk.itemSize.v, origin.h + walk.itemSize.h};
}

// Breaks lie between sheets, so there is one fewer than the sheets across or down. A page that
// fits one sheet has none, and First then returns 0.
CBreakIterator::CBreakIterator(const PageLayout& layout, bool across) : fLayout(layout), fAcross(across) {
  const int32_t pw = PrintableWidth(layout);
  const int32_t ph = PrintableHeight(layout);
  if (across) fLast = pw > 0 ? (layout.pageWidth - HorizontalInsets(layout) - 1) / pw : 0;
  else fLast = ph > 0 ? (layout.pageHeight - VerticalInsets(layout) - 1) / ph : 0;
  if (fLast < 0) fLast = 0;
}

int32_t CBreakIterator::First() {
  fCurrent = fLast >= 1 ? 1 : 0;
  return fCurrent;
}

int32_t CBreakIterator::Next() {
  fCurrent = fCurrent != 0 && fCurrent < fLast ? fCurrent + 1 : 0;
  return fCurrent;
}

// Break k lies after k printable lengths, counted from the inset: with a left inset of 18 and
// printable width 576, break 1 is at 594. The position is relative to the page, not to the whole
// notebook.
int32_t CBreakIterator::BreakPosition(int32_t k) const {
  return fAcross ? fLayout.insets.left + k * PrintableWidth(fLayout) : fLayout.insets.top + k * PrintableHeight(fLayout);
}
