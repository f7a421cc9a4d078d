// The base of every view that lives in a view document: figures, results views, text views, the
// notebook view, the sequence editor's panes and table views.
//
// It adds to the framework's view a stream form of its own (the saved scroll position, then the
// subclass's data), pictures of any area and the clipboard protocol, the text-format and
// style-sheet menus with their undoable commands, selection and format-data save and restore for
// undo, a menu shown while the view is active, conversions between a view and its nested
// subviews, and its own mouse-down dispatch.
//
// Stream form (big-endian): int32 vertical, int32 horizontal scroll position; subclasses append.
//
// Clipboard: the private flavour 'QUIL' is a version stamp (0x01509005, oldest 8), the int16
// clipboard kind (ui/ViewKinds.h) and the view's stream; 'PICT' is the view's picture bytes and
// 'TEXT' what WriteText writes. Flavours with no bytes are not put.
//
// What this needs of layers built later comes through hooks installed at start-up: the menu bar
// (MViewMenuBar, by default the framework's), the format and style-sheet managers (MFormatMenus), another scrap than the
// framework's (MScrapWriter),
// making a view from the view resource of a kind (ViewFromResourceMaker) and the JPEG encoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/Copyable.h"
#include "platform/framework/View.h"
#include "platform/gfx/QDTypes.h"
#include "ui/FormatString.h"
#include "ui/StyleSheet.h"

class TBlockStreamDocument;
class TFile;
class TScroller;

// Change told to a view's dependents when it is being destroyed.
constexpr ChangeID_AC kViewClosingChange = 28;
// Event dispatched when a document view gained its window's target.
constexpr EventNumber kViewGainedTargetEvent = 24;
// The menu before which a view's own menu is inserted (the Windows menu).
constexpr int16_t kViewMenuInsertBefore = 4;

// Clipboard flavours.
constexpr OSType kPrivateFlavor = 'QUIL';
constexpr OSType kPictureFlavor = 'PICT';
constexpr OSType kTextFlavor = 'TEXT';

// The menu bar as views see it: the framework's menus unless another is installed.
class MViewMenuBar {
 public:
  virtual ~MViewMenuBar();
  virtual bool HasMenu(int16_t menuID) = 0;
  // Inserts the menu of the framework's menu table before menu beforeID.
  virtual void InsertMenu(int16_t menuID, int16_t beforeID) = 0;
  virtual void DeleteMenu(int16_t menuID) = 0;
  // Asks for the menus to be set up again before they are next shown.
  virtual void MarkMenusNeedSetup() = 0;
  // Whether MarkMenusNeedSetup was called since the menus were last set up.
  virtual bool MenusNeedSetup() = 0;
};
void SetViewMenuBar(MViewMenuBar* bar);  // not owned; null restores the framework's menus
MViewMenuBar* GetViewMenuBar();

// The format manager and the style-sheet manager as views see them.
class MFormatMenus {
 public:
  virtual ~MFormatMenus();
  // Enables and checks the format menus for the selection's format and style marks.
  virtual void SetUpMenus(const TFormatString& format, TWindow* window, const std::vector<StyleMark>& marks) = 0;
  virtual bool IsFormatCommand(CommandNumber command) = 0;
  // Changes format for the command (a dialog may ask); false when nothing is to be done.
  virtual bool ApplyCommand(CommandNumber command, TFormatString& format, TWindow* window) = 0;
  virtual void EnableStyleSheetMenus(bool canDefine, bool canApply) = 0;
  virtual bool IsStyleSheetCommand(CommandNumber command) = 0;
  // Defines or removes a sheet, or loads a stored one into sheet.
  virtual void DoStyleSheetCommand(CommandNumber command, TStyleSheet& sheet) = 0;
};
void SetFormatMenus(MFormatMenus* menus);  // not owned
MFormatMenus* GetFormatMenus();

// A scrap other than the framework's (Clipboard.h): a flavour's bytes put on it (answers an
// error code, 0 when it worked).
class MScrapWriter {
 public:
  virtual ~MScrapWriter();
  virtual OSStatus PutScrapFlavor(OSType flavor, const std::string& bytes) = 0;
};
void SetScrapWriter(MScrapWriter* writer);  // not owned
MScrapWriter* GetScrapWriter();

// Writes 32-bit pixels (rows of 0x00RRGGBB words, rowBytes apart) as a JPEG file of 24-bit depth;
// answers an error code, 0 when it worked.
using JPEGEncoder = std::function<OSErr(const uint32_t* pixels, int32_t rowBytes, int32_t width, int32_t height,
                                        const std::string& utf8Path)>;
void SetJPEGEncoder(JPEGEncoder encoder);

class TDocumentView;
// Makes the view of a view resource for a document (the view server; null when none).
using ViewFromResourceMaker = std::function<TDocumentView*(ResID resource, TDocument* document)>;
void SetViewFromResourceMaker(ViewFromResourceMaker maker);

// The program-wide format value the format menus work on (made by CreateSelectionFormat).
void CreateSelectionFormat();
TFormatString& GetSelectionFormat();

class TDocumentView : public MCopyable, public TView {
 public:
  TDocumentView();
  TDocumentView(TView* superView, const VPoint& location, const VPoint& size, SizeDeterminer h, SizeDeterminer v);
  // Copies the view for a new owner (recorded as the clone handler), its subviews included; the
  // copy's document is the handler.
  TDocumentView(const TDocumentView& other, TEventHandler* handler);
  // Tells the dependents change 28 first.
  ~TDocumentView() override;

  // ---- Copies ----
  virtual TView* CloneAsView();
  TEventHandler* Clone() override;
  using MCopyable::Clone;

  virtual int32_t GetClassID() const { return 0x100000; }
  ClassID_AC GetStreamSignature() const { return ClassID_AC(GetClassID()); }
  virtual void AddMemorySize(int32_t& total, int32_t ignored, bool includeSelf) const;

  // ---- Drawing and pictures ----
  bool Focus() override;
  void SetOutlinePreferred(bool preferred) { fOutlinePreferred = preferred; }
  bool GetOutlinePreferred() const { return fOutlinePreferred; }
  virtual PicHandle MakePictureOfArea(const VRect& area);
  virtual PicHandle RenderPicture(const Rect& rect);
  virtual PicHandle RenderDrawingPicture(const Rect& rect);
  virtual PicHandle RenderBitmapPicture(const Rect& rect);
  // Writes the area as a JPEG file. A failure removes the partial file and is thrown.
  virtual void ExportAreaAsJPEG(const VRect& area, TFile& file);
  // Draws the area (local coordinates of the current port, which stand for the view's QuickDraw
  // coordinates) of a view tree into the current port as the view's own focus would, counting
  // the view as shown while it draws. The whole area is drawn, also where it reaches beyond the
  // port's bounds: what is recorded into a picture there is kept.
  static void DrawViewTreeForPicture(TView* view, const Rect& area);

  // ---- Stream ----
  virtual void ReadFrom(CStream_AC& stream);
  virtual void WriteTo(CStream_AC& stream);
  const VPoint& GetSavedScrollPosition() const { return fSavedScroll; }

  // ---- Clipboard ----
  virtual void PasteText(CStream_AC& stream) { (void)stream; }
  virtual void WriteText(CStream_AC& stream) { (void)stream; }
  virtual void WritePicture(CStream_AC& stream);
  virtual bool ProvidesFlavor(OSType flavor) { return flavor == kPictureFlavor; }
  virtual int16_t GetClipboardKind() { return 0; }
  // The view was made from the resource of a stored kind (a container's child, the private
  // clipboard flavour) and reads its stream next: what it reads must be of that kind. Views whose
  // kind follows from their class alone need not know it.
  virtual void SetStoredKind(int16_t kind) { (void)kind; }
  virtual void CopyToClipboard();
  // As the framework's clipboard view: the flavours ProvidesFlavor names, put by CopyToClipboard.
  bool HasScrapFlavor(OSType type) override { return ProvidesFlavor(type); }
  void PutOnScrap() override { CopyToClipboard(); }
  // Fills a promised flavour (with no handle, counts the bytes); answers the size.
  virtual int32_t WriteFlavorData(Handle handle, OSType flavor);
  // The 'QUIL' bytes of this view (empty for kind 0).
  std::string PrivateFlavorBytes();

  // ---- Formats and style sheets ----
  virtual void GetSelectionFormat(TFormatString& format, int16_t part) { (void)format; (void)part; }
  virtual void ApplyFormat(const TFormatString* format, int16_t part, bool redraw) {
    (void)format; (void)part; (void)redraw;
  }
  virtual void AddToStyleSheet(TStyleSheet& sheet, int16_t part);
  virtual void ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw);
  virtual bool TakesTextFormats() { return true; }
  virtual bool GetStyleSheetAbilities(bool& canDefine, bool& canApply);
  virtual void CollectStyleMarks(std::vector<StyleMark>& marks) { (void)marks; }

  // ---- Selection and format data for undo ----
  virtual void ReadSelection(CStream_AC& stream, bool redraw) { (void)stream; (void)redraw; }
  virtual void WriteSelection(CStream_AC& stream) { (void)stream; }
  virtual void ReadFormatData(CStream_AC& stream, int16_t part, bool redraw) {
    (void)stream; (void)part; (void)redraw;
  }
  virtual void WriteFormatData(CStream_AC& stream, int16_t part) { (void)stream; (void)part; }
  virtual void DeselectAll(bool redraw) { (void)redraw; }
  virtual bool HasSelection() { return true; }

  // ---- Scrolling and targets ----
  virtual void AdoptScroller(TScroller* scroller);
  void UpdateScrollerLimits(bool redraw) override;
  virtual void AnnounceTargetGained();
  void DoBecomeTarget() override { AnnounceTargetGained(); }
  virtual int16_t GetViewMenuID() { return 0; }
  // Inserts (activating) or deletes the view's menu; id 0 does nothing.
  void InstallViewMenu(int16_t menuID, bool activating);
  bool IsTargetView() const { return IsTarget(); }
  bool IsInTargetChain() const;
  // The view's document as a block-stream document; another class is the logic error.
  TBlockStreamDocument* GetBlockStreamDocument() const;

  // ---- Subviews ----
  virtual TView* FindDeepestSubviewAt(const VPoint& where);
  virtual void AddSubviewOffset(TView* subview, VPoint& point);
  virtual void SubtractSubviewOffset(TView* subview, VPoint& point);
  virtual void OffsetRectFromSubview(TView* subview, VRect& rect);
  virtual void OffsetRectToSubview(TView* subview, VRect& rect);
  virtual TView* FindAncestorByID(IDType id);
  virtual TView* DirectSubviewContaining(TView* view);

  // ---- Menus and clicks ----
  // The framework's contextual menu (90), for a contextual click anywhere in the view.
  virtual TMenu* GetContextualMenu();
  TMenu* GetContextualMenu(const VPoint& where, TToolboxEvent* event) override {
    (void)where;
    (void)event;
    return GetContextualMenu();
  }
  void EnableMenuCommands() override;
  bool HandleMenuCommand(CommandNumber command) override;
  bool DispatchClicksToSubviews() override { return true; }
  bool DispatchMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam, int16_t phase) override;
  virtual bool HandleMouseDownPhase(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam,
                                    int16_t phase);

 private:
  // The summed location less scroll translation of the views from subview up to, not
  // including, this view.
  VPoint SubviewOffset(TView* subview) const;

  bool fOutlinePreferred = false;
  VPoint fSavedScroll;
  // The scroller the view was last put into (compared, never followed): the saved position is
  // restored once, when the view meets a scroller, not each time its size changes.
  const TScroller* fAdoptedScroller = nullptr;
};

// Reads 'QUIL' bytes back into a view of the document: the stamp (a refused one shows alert 1002
// and gives null), the kind and the view's stream; null when no view can be made for the kind.
TDocumentView* ReadPrivateFlavor(const std::string& bytes, TDocument* document);
