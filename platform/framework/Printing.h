// Printing: print settings, the standard print handler that divides a view into pages, and the
// print host (the Qt layer: printers through the print dialogs, and PDF files) that puts pages on
// paper. Each page is recorded as one of our pictures of the view's area and replayed onto the
// page by the host (vector drawing: lines, shapes, text and pixel images), so printing never
// depends on XOR drawing.
//
// Units: print settings are in points (1/72 inch); views print at 72 view units per inch times
// the settings' scale.
//
// TPrintInfo stream form (big-endian): int16 version (1); int32 paper height, int32 paper width
// (points, the paper as it lies: landscape swaps them); int32 margins top, left, bottom, right;
// int16 orientation (0 portrait, 1 landscape); int16 scale in percent (10..1000); int16 copies
// (1..999); pstring paper name. Values out of range are refused with badFileFormat.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/framework/EventHandler.h"
#include "platform/framework/View.h"
#include "platform/gfx/QDTypes.h"

class TDocument;

class TPrintInfo {
 public:
  enum Orientation : int16_t { kPortrait = 0, kLandscape = 1 };
  // A4 portrait with half-inch margins.
  TPrintInfo();

  // The paper as it lies (0, 0, height, width) and the printable part of it.
  VRect GetPaperRect() const { return VRect{0, 0, fPaperHeight, fPaperWidth}; }
  VRect GetPageRect() const;
  // Paper size as named by the printer ("A4", "Letter"), portrait dimensions.
  void SetPaper(const std::string& name, int32_t portraitHeight, int32_t portraitWidth);
  const std::string& GetPaperName() const { return fPaperName; }
  void SetMargins(int32_t top, int32_t left, int32_t bottom, int32_t right);
  Orientation GetOrientation() const { return fOrientation; }
  void SetOrientation(Orientation orientation);
  int16_t GetScale() const { return fScale; }
  void SetScale(int16_t percent) { fScale = percent; }
  int16_t GetCopies() const { return fCopies; }
  void SetCopies(int16_t copies) { fCopies = copies; }

  void WriteTo(CStream_AC& stream) const;
  // Reads the settings; damaged values throw badFileFormat and leave the settings as they were.
  void ReadFrom(CStream_AC& stream);
  // Puts impossible values right (a page larger than the paper, a scale out of range).
  void Validate();
  void Reset() { *this = TPrintInfo(); }
  bool operator==(const TPrintInfo& o) const;

 private:
  int32_t fPaperHeight = 842, fPaperWidth = 595;
  int32_t fMarginTop = 36, fMarginLeft = 36, fMarginBottom = 36, fMarginRight = 36;
  Orientation fOrientation = kPortrait;
  int16_t fScale = 100;
  int16_t fCopies = 1;
  std::string fPaperName = "A4";
};

// The application's default print settings (new documents start with a copy).
TPrintInfo& GetDefaultPrintInfo();

// What a print job is asked for.
struct CPrintJobSettings {
  std::string jobName;              // Mac OS Roman
  std::filesystem::path pdfFile;    // empty: the printer
  std::string printerName;          // UTF-8; empty: the default printer
  int16_t firstPage = 1;
  int16_t lastPage = 0x7FFF;
  int16_t copies = 1;
};

// One job: pages, each made of pictures placed on the paper (points, the paper's coordinates).
class MPrintJob {
 public:
  virtual ~MPrintJob();
  virtual void BeginPage() = 0;
  virtual void DrawPicture(PicHandle picture, const VRect& destination) = 0;
  virtual void EndPage() = 0;
  // Ends the job; failures throw (the file or the printer could not be written).
  virtual void Finish() = 0;
  // Ends the job without printing more; a PDF file begun is removed.
  virtual void Abort() = 0;
};

class MPrintHost {
 public:
  virtual ~MPrintHost();
  virtual bool HasPrinter() = 0;
  // The page-setup and print dialogs; false when cancelled.
  virtual bool RunPageSetupDialog(TPrintInfo& info) = 0;
  virtual bool RunPrintDialog(TPrintInfo& info, CPrintJobSettings& settings) = 0;
  // Starts a job (throws when the printer or the file cannot be opened).
  virtual std::unique_ptr<MPrintJob> StartJob(const TPrintInfo& info, const CPrintJobSettings& settings) = 0;
};
void SetPrintHost(MPrintHost* host);  // not owned
MPrintHost* GetPrintHost();

// The file name Print to PDF proposes for a job: the job's name with the extension of a kind of
// document the program knows removed ("gel.nbk" gives "gel.pdf"), "untitled.pdf" for no name.
std::string PDFNameForJob(const std::string& jobName);

// The standard print handler: a behaviour of the printed view (deleted with it) that the document
// also knows, so that the print commands reach it from any target of the document's windows:
// Page Setup 176, Print 177, Print One 178 (no dialog), Print to PDF 179 (the save dialog asks
// for the file), Show Page Breaks 201. A PDF file named in either dialog that is the file of an
// open document is refused (FileDialogs.h: MayWriteChosenFile), and nothing is printed.
//
// Pages: the view's extent is divided by page breaks on each axis, a page interior apart (the
// printable size divided by the scale), each break offered to AdjustPageBreak; pages are numbered
// from 1 down the first column, then the next column. With a fixed-size flag off on an axis, a
// view sized by the page (sizePage: one page; sizeFillPages: whole pages) is resized to it.
class TStdPrintHandler : public TBehavior {
 public:
  TStdPrintHandler(TDocument* document, TView* view, bool hFixedSize, bool vFixedSize);
  ~TStdPrintHandler() override;

  TView* GetView() const { return fView; }
  TDocument* GetDocument() const { return fDocument; }
  TPrintInfo& GetPrintInfo() { return fPrintInfo; }
  // New settings: the view is fitted and the document's dependents are told (change 42).
  virtual void SetPrintInfo(const TPrintInfo& info);
  // Settings chosen in Page Setup or the print dialog: set, and counted as a change of the document.
  void SetChosenPrintInfo(const TPrintInfo& info);
  // The settings the print commands show in their dialogs and print with: the handler's own. A
  // handler whose view lays itself out on pages of its own answers the paper and printable area
  // the view is laid out on, so that every page prints whole.
  virtual TPrintInfo GetJobPrintInfo() { return fPrintInfo; }
  virtual std::string GetJobName();

  // ---- Pages ----
  // The printable size in view units.
  virtual VPoint GetPageInteriorSize();
  virtual void CalcPageBreaks();
  // The break after previousBreak on the axis (vSel: a vertical position between pages above
  // and below), proposed one page interior on (automatic), or at a forced break that comes
  // sooner (not automatic: a handler that moves breaks leaves such a one where it is); answers
  // where it goes (previousBreak excluded).
  virtual VCoordinate AdjustPageBreak(VHSelect vhs, VCoordinate previousBreak, VCoordinate proposed, bool automatic);
  // Forced page breaks on the axis (view coordinates, in any order): a page ends at each, however
  // short it is; pages longer than the printable size are still broken automatically. The
  // breaks are computed again.
  void SetForcedBreaks(VHSelect vhs, std::vector<VCoordinate> breaks);
  const std::vector<VCoordinate>& GetForcedBreaks(VHSelect vhs) const { return fForced[vhs]; }
  const std::vector<VCoordinate>& GetPageBreaks(VHSelect vhs) const { return fBreaks[vhs]; }
  virtual int16_t CountPages();
  // The view area of a page (view coordinates); empty for a page that does not exist.
  virtual VRect GetPageArea(int16_t page);
  virtual void SetCurrentPage(int16_t page) { fCurrentPage = page; }
  int16_t GetCurrentPage() const { return fCurrentPage; }
  // The page's picture: the view drawn over the page area (owned by the caller).
  virtual PicHandle DrawPagePicture(int16_t page);
  bool IsPrinting() const { return fPrinting; }

  // ---- Printing ----
  // The standard print: the pages of the settings' range, each drawn at the page rectangle of
  // the job's settings (GetJobPrintInfo).
  virtual void Print(const CPrintJobSettings& settings);
  void PrintToPDF(const std::filesystem::path& file);
  virtual bool HandlePrintCommand(CommandNumber command);
  virtual void EnablePrintCommands();
  bool DoMenuCommand(CommandNumber command) override { return HandlePrintCommand(command); }
  void EnableMenuCommands() override { EnablePrintCommands(); }

  // ---- Page breaks on the screen ----
  bool GetShowBreaks() const { return fShowBreaks; }
  void SetShowBreaks(bool show);

 private:
  void FitViewToPages();

  TDocument* fDocument;
  TView* fView;
  bool fFixedSize[2];
  TPrintInfo fPrintInfo;
  std::vector<VCoordinate> fBreaks[2];  // fBreaks[vSel]: vertical positions; each list starts at 0
  std::vector<VCoordinate> fForced[2];  // sorted, without duplicates
  int16_t fCurrentPage = 0;
  bool fPrinting = false;
  bool fShowBreaks = false;
  TAdorner* fBreaksAdorner = nullptr;
  friend class TDocument;
};
