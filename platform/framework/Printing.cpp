/*
 * Splits a view into printable pages, records each page as a picture and passes the pictures to
 * the installed print host. A TStdPrintHandler is attached to its view as a behavior and keeps its
 * own TPrintInfo, from which follows how much of the view fits on a page. Page breaks are worked
 * out per axis from that size and kept until they are recalculated; page counts, page areas and
 * the break lines on the screen come from them. Print goes through the pages in order and ends the
 * host's job with Finish, or with Abort when something throws. HandlePrintCommand is the way in
 * for menu commands.
 */
#include "platform/framework/Printing.h"

#include <algorithm>

#include "platform/core/Exceptions.h"
#include "platform/files/FileTypes.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/FileDialogs.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/framework/Yield.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"

namespace {

// Set through SetPrintHost and not owned here. While it is null, Print throws and
// EnablePrintCommands leaves only cShowBreaks enabled.
MPrintHost* gPrintHost = nullptr;

constexpr int32_t kMinPaper = 72, kMaxPaper = 14400;  // 1 to 200 inches

// Draws the page breaks over the view on the screen (never into pictures or on paper).
class TPageBreakAdorner : public TAdorner {
 public:
  // The handler owns this adorner and deletes it in its destructor, so the pointer back needs no
  // counting.
  explicit TPageBreakAdorner(TStdPrintHandler* handler) : TAdorner('brks'), fHandler(handler) {}
  void Draw(TView* view, const VRect& area) override {
    if (fHandler->IsPrinting() || framework::IsDrawingIntoPicture()) return;
    PenNormal();
    PenPat(&qd.gray);
    for (VCoordinate v : fHandler->GetPageBreaks(vSel)) {
      // The first break is 0 and the last is the view's end, so neither lies between two pages.
      // Breaks outside the area are dropped before they are converted to 16-bit points.
      if (v <= 0 || v < area.top || v >= area.bottom || v >= view->GetSize().v) continue;
      Point a = view->ViewToQDPt(VPoint{v, area.left}), b = view->ViewToQDPt(VPoint{v, area.right});
      MoveTo(a.h, a.v);
      LineTo(b.h, b.v);
    }
    for (VCoordinate h : fHandler->GetPageBreaks(hSel)) {
      if (h <= 0 || h < area.left || h >= area.right || h >= view->GetSize().h) continue;
      Point a = view->ViewToQDPt(VPoint{area.top, h}), b = view->ViewToQDPt(VPoint{area.bottom, h});
      MoveTo(a.h, a.v);
      LineTo(b.h, b.v);
    }
    PenNormal();
  }

 private:
  TStdPrintHandler* fHandler;
};

// Restores a flag when the scope ends.
class CFlagScope {
 public:
  // Keeps a reference, so the flag must outlive the scope. The former value is put back rather
  // than false, so that an inner scope does not end an outer one.
  CFlagScope(bool& flag, bool value) : fFlag(flag), fSaved(flag) { flag = value; }
  ~CFlagScope() { fFlag = fSaved; }

 private:
  bool& fFlag;
  bool fSaved;
};

}  // namespace

// ---- TPrintInfo ----

TPrintInfo::TPrintInfo() = default;

// The printable part of the sheet, measured from the sheet's top left corner and without the
// scale. Paper 792 high and 612 wide with margins of 36 gives top 36, left 36, bottom 756, right
// 576.
VRect TPrintInfo::GetPageRect() const {
  return VRect{fMarginTop, fMarginLeft, fPaperHeight - fMarginBottom, fPaperWidth - fMarginRight};
}

// The sides are given as for portrait and swapped here when the orientation is landscape. The name
// is cut to 255 bytes, the longest a Pascal string's length byte can count.
void TPrintInfo::SetPaper(const std::string& name, int32_t portraitHeight, int32_t portraitWidth) {
  fPaperName = name.substr(0, 255);
  fPaperHeight = fOrientation == kPortrait ? portraitHeight : portraitWidth;
  fPaperWidth = fOrientation == kPortrait ? portraitWidth : portraitHeight;
}

void TPrintInfo::SetMargins(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  fMarginTop = top;
  fMarginLeft = left;
  fMarginBottom = bottom;
  fMarginRight = right;
}

// Only the paper's sides are swapped; the margins stay with the edges they are named for. Without
// the early return, setting the same orientation again would swap the sides back.
void TPrintInfo::SetOrientation(Orientation orientation) {
  if (orientation == fOrientation) return;
  std::swap(fPaperHeight, fPaperWidth);
  fOrientation = orientation;
}

// The leading 1 is the format number that ReadFrom insists on. The order and width of the fields
// must match ReadFrom exactly.
void TPrintInfo::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(1);
  stream.WriteLong(fPaperHeight);
  stream.WriteLong(fPaperWidth);
  stream.WriteLong(fMarginTop);
  stream.WriteLong(fMarginLeft);
  stream.WriteLong(fMarginBottom);
  stream.WriteLong(fMarginRight);
  stream.WriteShort(fOrientation);
  stream.WriteShort(fScale);
  stream.WriteShort(fCopies);
  stream.WritePString(fPaperName);
}

// Everything is read into a temporary and checked first, so bad data throws and leaves this object
// as it was.
void TPrintInfo::ReadFrom(CStream_AC& stream) {
  if (stream.ReadShort() != 1) ThrowCException(badFileFormat);
  TPrintInfo r;
  r.fPaperHeight = stream.ReadLong();
  r.fPaperWidth = stream.ReadLong();
  r.fMarginTop = stream.ReadLong();
  r.fMarginLeft = stream.ReadLong();
  r.fMarginBottom = stream.ReadLong();
  r.fMarginRight = stream.ReadLong();
  int16_t orientation = stream.ReadShort();
  r.fScale = stream.ReadShort();
  r.fCopies = stream.ReadShort();
  r.fPaperName = stream.ReadPString();
  auto inPaper = [](int32_t v) { return v >= kMinPaper && v <= kMaxPaper; };
  // Each margin must be less than half the paper, so that two opposite margins leave something to
  // print on: on paper 792 high each may be at most 395, which leaves 2.
  auto margin = [](int32_t m, int32_t paper) { return m >= 0 && m < paper / 2; };
  if (!inPaper(r.fPaperHeight) || !inPaper(r.fPaperWidth) || !margin(r.fMarginTop, r.fPaperHeight) ||
      !margin(r.fMarginBottom, r.fPaperHeight) || !margin(r.fMarginLeft, r.fPaperWidth) ||
      !margin(r.fMarginRight, r.fPaperWidth) || (orientation != kPortrait && orientation != kLandscape) ||
      r.fScale < 10 || r.fScale > 1000 || r.fCopies < 1 || r.fCopies > 999)
    ThrowCException(badFileFormat);
  r.fOrientation = Orientation(orientation);
  *this = r;
}

// Brings values into the ranges ReadFrom accepts, but by clamping instead of throwing. The paper
// comes first because the margins' limits depend on it; the smallest paper, 72, still allows
// margins up to 35.
void TPrintInfo::Validate() {
  fPaperHeight = std::clamp(fPaperHeight, kMinPaper, kMaxPaper);
  fPaperWidth = std::clamp(fPaperWidth, kMinPaper, kMaxPaper);
  auto fit = [](int32_t& m, int32_t paper) { m = std::clamp(m, 0, paper / 2 - 1); };
  fit(fMarginTop, fPaperHeight);
  fit(fMarginBottom, fPaperHeight);
  fit(fMarginLeft, fPaperWidth);
  fit(fMarginRight, fPaperWidth);
  fScale = std::clamp<int16_t>(fScale, 10, 1000);
  fCopies = std::clamp<int16_t>(fCopies, 1, 999);
}

bool TPrintInfo::operator==(const TPrintInfo& o) const {
  return fPaperHeight == o.fPaperHeight && fPaperWidth == o.fPaperWidth && fMarginTop == o.fMarginTop &&
         fMarginLeft == o.fMarginLeft && fMarginBottom == o.fMarginBottom && fMarginRight == o.fMarginRight &&
         fOrientation == o.fOrientation && fScale == o.fScale && fCopies == o.fCopies && fPaperName == o.fPaperName;
}

// Each handler copies these settings when it is constructed, so a later change here reaches only
// handlers made afterwards.
TPrintInfo& GetDefaultPrintInfo() {
  static TPrintInfo info;
  return info;
}

MPrintJob::~MPrintJob() = default;
MPrintHost::~MPrintHost() = default;

void SetPrintHost(MPrintHost* host) { gPrintHost = host; }
MPrintHost* GetPrintHost() { return gPrintHost; }

// ---- TStdPrintHandler ----

TStdPrintHandler::TStdPrintHandler(TDocument* document, TView* view, bool hFixedSize, bool vFixedSize)
    : TBehavior('prnt'), fDocument(document), fView(view), fPrintInfo(GetDefaultPrintInfo()) {
  // The document may be null, and each use of it is guarded; the view is used without a test.
  Require(view != nullptr);
  fFixedSize[vSel] = vFixedSize;
  fFixedSize[hSel] = hFixedSize;
  view->AddBehavior(this);
  if (fDocument) fDocument->AddPrintHandler(this);
}

TStdPrintHandler::~TStdPrintHandler() {
  if (fDocument) fDocument->RemovePrintHandler(this);
  // A handler taken off its view first may still reach it; one deleted with its view may not.
  if (fBreaksAdorner && GetOwner() != fView) fView->RemoveAdorner(fBreaksAdorner, true);
  // SetShowBreaks takes the adorner off the view but keeps it for the next time, so it is deleted
  // only here.
  delete fBreaksAdorner;
}

// The settings are validated before the breaks are calculated from them. The calculation may also
// resize the view, through FitViewToPages.
void TStdPrintHandler::SetPrintInfo(const TPrintInfo& info) {
  fPrintInfo = info;
  fPrintInfo.Validate();
  CalcPageBreaks();
  if (fShowBreaks) fView->ForceRedraw();
  if (fDocument) fDocument->TellDependents(cPrintInfoChanged, this);
}

// Settings the user chose are stored with the document: a change of it, which Save writes and
// Close asks about. (SetPrintInfo alone also takes the settings a document is read with.)
void TStdPrintHandler::SetChosenPrintInfo(const TPrintInfo& info) {
  SetPrintInfo(info);
  if (fDocument) fDocument->Changed();
}

std::string PDFNameForJob(const std::string& jobName) { return NameWithExtension(jobName, "pdf"); }

// The document's title, else the window's; empty when there is neither.
std::string TStdPrintHandler::GetJobName() {
  std::string name = fDocument ? fDocument->GetTitle() : std::string();
  if (name.empty())
    if (TWindow* w = fView->GetWindow()) name = w->GetTitle();
  return name;
}

// How much of the view fits on a page, in the view's units: 720 printable points at a scale of 50
// hold 1440. The result is at least 1, so that FitViewToPages can divide by it and CalcPageBreaks
// moves forward.
VPoint TStdPrintHandler::GetPageInteriorSize() {
  VRect page = fPrintInfo.GetPageRect();
  int32_t scale = std::max<int32_t>(fPrintInfo.GetScale(), 1);
  return VPoint{std::max<VCoordinate>(1, VCoordinate(int64_t(page.bottom - page.top) * 100 / scale)),
                std::max<VCoordinate>(1, VCoordinate(int64_t(page.right - page.left) * 100 / scale))};
}

void TStdPrintHandler::FitViewToPages() {
  VPoint interior = GetPageInteriorSize();
  VPoint size = fView->GetSize();
  for (VHSelect vhs : {vSel, hSel}) {
    if (fFixedSize[vhs]) continue;
    VCoordinate& s = vhs == vSel ? size.v : size.h;
    VCoordinate page = vhs == vSel ? interior.v : interior.h;
    switch (fView->GetSizeDeterminer(vhs)) {
      case sizePage:
        s = page;
        break;
      case sizeFillPages:
        // Rounds up to whole pages, and to one page for an empty view: a size of 1500 with pages
        // of 720 gives 3 pages, 2160.
        s = std::max<VCoordinate>(1, (s + page - 1) / page) * page;
        break;
      default:
        break;
    }
  }
  if (!(size == fView->GetSize())) fView->Resize(size, true);
}

// Keeps the proposed break. CalcPageBreaks takes a different answer only if it lies after the
// previous break and not beyond the proposed one.
VCoordinate TStdPrintHandler::AdjustPageBreak(VHSelect, VCoordinate, VCoordinate proposed, bool) { return proposed; }

// Each axis gets a list that starts with 0 and ends with the view's size, two neighbours bounding
// a page. A size of 1500 with pages of 720 gives 0, 720, 1440, 1500; a forced break at 1000 makes
// it 0, 720, 1000, 1500. An axis of size 0 keeps only the 0 and so has no pages.
void TStdPrintHandler::CalcPageBreaks() {
  FitViewToPages();
  VPoint interior = GetPageInteriorSize();
  VPoint size = fView->GetSize();
  for (VHSelect vhs : {vSel, hSel}) {
    VCoordinate end = vhs == vSel ? size.v : size.h;
    VCoordinate page = vhs == vSel ? interior.v : interior.h;
    std::vector<VCoordinate>& breaks = fBreaks[vhs];
    breaks.assign(1, 0);
    const std::vector<VCoordinate>& forced = fForced[vhs];
    VCoordinate at = 0;
    while (at < end) {
      VCoordinate proposed = at + page;
      // A forced break within the page ends it there.
      const auto next = std::upper_bound(forced.begin(), forced.end(), at);
      const bool automatic = next == forced.end() || *next > proposed || *next >= end;
      if (!automatic) proposed = *next;
      VCoordinate b = AdjustPageBreak(vhs, at, proposed, automatic);
      // A break must move on and may not make a page longer than the printable size.
      if (b <= at || b > proposed) b = proposed;
      // Trimmed only after the adjustment, so AdjustPageBreak may be offered a position beyond the
      // view's end.
      b = std::min(b, end);
      breaks.push_back(b);
      at = b;
    }
  }
}

// Sorted and without duplicates, as the search in CalcPageBreaks expects. Emptying the lists makes
// CountPages calculate them anew.
void TStdPrintHandler::SetForcedBreaks(VHSelect vhs, std::vector<VCoordinate> breaks) {
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  fForced[vhs] = std::move(breaks);
  fBreaks[vSel].clear();
  fBreaks[hSel].clear();
}

// A list of n breaks bounds n - 1 pages: 4 vertical and 3 horizontal breaks make 3 x 2 = 6 pages.
// The count stops at 32767 because page numbers are 16-bit.
int16_t TStdPrintHandler::CountPages() {
  if (fBreaks[vSel].empty() || fBreaks[hSel].empty()) CalcPageBreaks();
  int64_t n = int64_t(fBreaks[vSel].size() - 1) * int64_t(fBreaks[hSel].size() - 1);
  return int16_t(std::min<int64_t>(n, 0x7FFF));
}

// Pages are numbered from 1, down the first column and then down the next. With 3 rows, page 5 has
// index 4, so column 1 and row 1, counted from 0. A number out of range gives an empty rectangle,
// which DrawPagePicture refuses with paramErr.
VRect TStdPrintHandler::GetPageArea(int16_t page) {
  int16_t count = CountPages();
  if (page < 1 || page > count) return VRect{};
  size_t rows = fBreaks[vSel].size() - 1;
  size_t index = size_t(page - 1);
  size_t column = index / rows, row = index % rows;
  return VRect{fBreaks[vSel][row], fBreaks[hSel][column], fBreaks[vSel][row + 1], fBreaks[hSel][column + 1]};
}

// The caller owns the picture returned and must kill it.
PicHandle TStdPrintHandler::DrawPagePicture(int16_t page) {
  VRect area = GetPageArea(page);
  if (area.IsEmpty()) ThrowCException(paramErr);
  TView* view = fView;
  FocusSaver focus;
  // A page far from what the window shows is scrolled near it for the drawing (the drawing port's
  // coordinates are 16-bit), and scrolled back afterwards; nothing is redrawn on the screen.
  TScroller* scroller = view->GetScroller();
  VPoint savedTranslation;
  if (scroller) {
    savedTranslation = scroller->GetTranslation();
    VPoint offset = view->GetWindowOffset();
    VPoint scrollerOffset = scroller->GetWindowOffset();
    // Where the page's corner lies relative to the scroller's. Within 8000 either way the page is
    // drawn without scrolling.
    VPoint delta{area.top + offset.v - scrollerOffset.v, area.left + offset.h - scrollerOffset.h};
    if (std::abs(delta.v) > 8000 || std::abs(delta.h) > 8000) scroller->ScrollBy(delta, false);
  }
  const framework::OffscreenDrawingState savedState = framework::GetOffscreenDrawingState();
  const bool savedIntoPicture = framework::IsDrawingIntoPicture();
  framework::SetOffscreenDrawingState({true, view});
  framework::SetDrawingIntoPicture(true);
  // Runs on success and on failure alike. It puts back the saved states, not fixed values, in case
  // the caller was itself drawing into a picture.
  auto restore = [&] {
    framework::SetDrawingIntoPicture(savedIntoPicture);
    framework::SetOffscreenDrawingState(savedState);
    if (scroller && !(scroller->GetTranslation() == savedTranslation)) scroller->ScrollTo(savedTranslation, false);
  };
  PicHandle picture = nullptr;
  try {
    // Taken after any scrolling, since the conversion depends on where the view now stands.
    const Rect bounds = view->ViewToQDRect(area);
    OffscreenGWorld world(32, bounds);
    picture = OpenPicture(&bounds);
    if (picture == nullptr) ThrowCException(memFullErr);
    ClipRect(&bounds);
    const VPoint offset = view->GetWindowOffset();
    const VPoint qdOrigin = view->GetQDOrigin();
    // The override refers to the offscreen world, which is destroyed at the end of this block, so
    // it is put back both after the drawing and when the drawing throws.
    const framework::FocusPortOverride previous = framework::SetFocusPortOverride(
        {world.Get(), VPoint{bounds.top + offset.v + qdOrigin.v, bounds.left + offset.h + qdOrigin.h}});
    try {
      view->DrawContents(view->QDToViewRect(bounds));
    } catch (...) {
      framework::SetFocusPortOverride(previous);
      throw;
    }
    framework::SetFocusPortOverride(previous);
    ClosePicture();
  } catch (...) {
    if (picture) KillPicture(picture);
    restore();
    throw;
  }
  restore();
  return picture;
}

void TStdPrintHandler::Print(const CPrintJobSettings& requested) {
  MPrintHost* host = GetPrintHost();
  if (host == nullptr) ThrowCException(ioErr, 0, "no printing service");
  CFlagScope printing(fPrinting, true);
  // Calculated afresh even if breaks exist, because the view may have changed size since.
  CalcPageBreaks();
  CPrintJobSettings settings = requested;
  if (settings.jobName.empty()) settings.jobName = GetJobName();
  int16_t count = CountPages();
  // The requested range is cut to the pages there are: 0 to 100 in a view of 6 pages prints 1 to
  // 6. If nothing is left, no job is started.
  int16_t first = std::max<int16_t>(1, settings.firstPage), last = std::min(count, settings.lastPage);
  if (first > last) return;
  const TPrintInfo info = GetJobPrintInfo();
  std::unique_ptr<MPrintJob> job = host->StartJob(info, settings);
  CYielder yielder;
  try {
    const VRect page = info.GetPageRect();
    const int32_t scale = info.GetScale();
    for (int16_t p = first; p <= last; ++p) {
      SetCurrentPage(p);
      VRect area = GetPageArea(p);
      PicHandle picture = DrawPagePicture(p);
      // Turns the page's area back into paper units: 1440 view units at a scale of 50 take 720
      // points. A page cut short by a break keeps its scale and leaves the rest of the sheet
      // empty.
      VRect dest{page.top, page.left, page.top + VCoordinate(int64_t(area.bottom - area.top) * scale / 100),
                 page.left + VCoordinate(int64_t(area.right - area.left) * scale / 100)};
      job->BeginPage();
      try {
        job->DrawPicture(picture, dest);
      } catch (...) {
        KillPicture(picture);
        throw;
      }
      // Killed as soon as it is drawn, so a long job does not gather pictures; the job must not
      // hold on to the handle.
      KillPicture(picture);
      job->EndPage();
      // Long jobs leave the windows alive.
      yielder.YieldAndCheckCancel();
    }
    job->Finish();
  } catch (...) {
    job->Abort();
    throw;
  }
  SetCurrentPage(0);
}

void TStdPrintHandler::PrintToPDF(const std::filesystem::path& file) {
  CPrintJobSettings settings;
  settings.pdfFile = file;
  Print(settings);
}

// True means the command was one of these, even if the user cancelled; false leaves it to others.
bool TStdPrintHandler::HandlePrintCommand(CommandNumber command) {
  MPrintHost* host = GetPrintHost();
  switch (command) {
    case cPageSetup: {
      TPrintInfo info = GetJobPrintInfo();
      // The dialog edits a copy, and settings that come back equal are not set, so an unchanged
      // page setup does not mark the document as changed.
      if (host && host->RunPageSetupDialog(info) && !(info == GetJobPrintInfo())) SetChosenPrintInfo(info);
      return true;
    }
    case cPrint: {
      CPrintJobSettings settings;
      settings.jobName = GetJobName();
      TPrintInfo info = GetJobPrintInfo();
      if (host == nullptr || !host->RunPrintDialog(info, settings)) return true;
      // The print dialog's "print to file" names a file to write, as Print to PDF File does.
      if (!settings.pdfFile.empty() &&
          !MayWriteChosenFile(settings.pdfFile, COwnFile{fDocument, OwnFileChoice::kIsExportedOnto}))
        return true;
      // Set before printing so that the page breaks follow the new settings, and after the check
      // of the file so that a refusal there leaves the settings alone.
      if (!(info == GetJobPrintInfo())) SetChosenPrintInfo(info);
      Print(settings);
      return true;
    }
    case cPrintOne:
      Print(CPrintJobSettings{});
      return true;
    case cPrintToPDF: {
      CFileDialogOptions options;
      // This replaces the whole options structure, so it must come before the fields set below.
      if (TApplication* app = GetApplication()) options = app->GetSaveDialogOptions(command);
      options.command = command;
      options.windowTitle = "Print to PDF File";
      options.defaultName = PDFNameForJob(GetJobName());
      options.saveType = 'PDF ';
      options.own = {fDocument, OwnFileChoice::kIsExportedOnto};
      std::filesystem::path file;
      if (ChooseSaveFile(options, file)) PrintToPDF(file);
      return true;
    }
    case cShowBreaks:
      SetShowBreaks(!fShowBreaks);
      return true;
    default:
      return false;
  }
}

void TStdPrintHandler::EnablePrintCommands() {
  bool host = GetPrintHost() != nullptr;
  Enable(cPageSetup, host);
  Enable(cPrint, host);
  Enable(cPrintOne, host);
  Enable(cPrintToPDF, host);
  Enable(cShowBreaks, true);
  CheckCommand(cShowBreaks, fShowBreaks);
}

void TStdPrintHandler::SetShowBreaks(bool show) {
  if (show == fShowBreaks) return;
  fShowBreaks = show;
  if (show) {
    // The breaks are calculated before the adorner that draws them is put on the view.
    CalcPageBreaks();
    if (fBreaksAdorner == nullptr) fBreaksAdorner = new TPageBreakAdorner(this);
    fView->AddAdorner(fBreaksAdorner, 200, true);
  } else if (fBreaksAdorner) {
    fView->RemoveAdorner(fBreaksAdorner, true);
  }
  MarkMenusNeedSetup();
}
