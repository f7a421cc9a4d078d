/*
 * Gives a document's view its copying, pictures, stored form, clipboard data, scroll position,
 * menus and click handling. Pictures, JPEG export and the clipboard's picture flavor come down to
 * DrawViewTreeForPicture, which draws the live view tree into whatever port is current. A copied
 * view travels as the bytes of PrivateFlavorBytes, and ReadPrivateFlavor rebuilds it by reading
 * them in the same order. EnableMenuCommands gathers the selection's format into one shared
 * string, which HandleMenuCommand then starts from. The menu bar, format menus, scrap writer, JPEG
 * encoder and view maker are program-wide hooks set from outside, and JPEG export and pasting need
 * theirs installed first.
 */
#include "ui/DocumentView.h"

#include <filesystem>
#include <functional>
#include <memory>

#include "app/BlockStreamDocument.h"
#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/files/File.h"
#include "platform/files/SafeWrite.h"
#include "platform/framework/Application.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Command.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Regions.h"
#include "platform/gfx/Text.h"
#include "ui/FormatCommands.h"
#include "ui/ViewKinds.h"
#include "ui/ViewMemory.h"

namespace {

// The program's menu bar through the framework's menu manager.
class CFrameworkViewMenuBar : public MViewMenuBar {
 public:
  bool HasMenu(int16_t menuID) override { return IsMenuInBar(menuID); }
  void InsertMenu(int16_t menuID, int16_t beforeID) override {
    // A menu that GetMenuById does not find is passed over, so the bar stays as it is. The leading
    // :: reaches the framework's function instead of calling this method again.
    if (TMenu* menu = GetMenuById(menuID)) ::InsertMenu(menu, beforeID);
  }
  void DeleteMenu(int16_t menuID) override { ::DeleteMenu(menuID); }
  void MarkMenusNeedSetup() override { ::MarkMenusNeedSetup(); }
  bool MenusNeedSetup() override { return ::MenusNeedSetup(); }
};

CFrameworkViewMenuBar gFrameworkMenuBar;
MViewMenuBar* gViewMenuBar = &gFrameworkMenuBar;
MFormatMenus* gFormatMenus = nullptr;
MScrapWriter* gScrapWriter = nullptr;
JPEGEncoder gJPEGEncoder;
ViewFromResourceMaker gViewMaker;
// One string shared by all views and made on first use. It holds whatever was gathered last, so
// code that fills it clears it first.
std::unique_ptr<TFormatString> gSelectionFormat;

// The error of an export with no image encoder installed ("not implemented").
constexpr OSErr kNoEncoderErr = -4;

// Saves the current port's origin and clip and puts them back.
class CPortStateSaver {
 public:
  // The top left of the port's bounds is its origin, so saving the bounds is enough to put the
  // origin back later.
  CPortStateSaver() {
    GetPort(&fPort);
    GetPortBounds(fPort, &fBounds);
    fClip = NewRgn();
    GetClip(fClip);
  }
  ~CPortStateSaver() {
    // The port goes back first, because SetOrigin and SetClip act on the current port.
    SetPort(fPort);
    SetOrigin(fBounds.left, fBounds.top);
    SetClip(fClip);
    DisposeRgn(fClip);
  }
  CPortStateSaver(const CPortStateSaver&) = delete;
  CPortStateSaver& operator=(const CPortStateSaver&) = delete;

 private:
  GrafPtr fPort = nullptr;
  Rect fBounds;
  RgnHandle fClip = nullptr;
};

// A view tree drawn into a picture or an offscreen world counts as shown.
class COffscreenDrawing {
 public:
  // The earlier state is kept, not just reset at the end, so that one offscreen drawing can run
  // inside another, as when WriteFlavorData makes a picture.
  explicit COffscreenDrawing(TView* view) : fSaved(framework::GetOffscreenDrawingState()) {
    framework::SetOffscreenDrawingState({true, view});
  }
  ~COffscreenDrawing() { framework::SetOffscreenDrawingState(fSaved); }
  COffscreenDrawing(const COffscreenDrawing&) = delete;
  COffscreenDrawing& operator=(const COffscreenDrawing&) = delete;

 private:
  framework::OffscreenDrawingState fSaved;
};

}  // namespace

MViewMenuBar::~MViewMenuBar() = default;
MFormatMenus::~MFormatMenus() = default;
MScrapWriter::~MScrapWriter() = default;

// Null brings back the framework's own bar, so this setter cannot leave the program without one.
void SetViewMenuBar(MViewMenuBar* bar) { gViewMenuBar = bar != nullptr ? bar : &gFrameworkMenuBar; }
MViewMenuBar* GetViewMenuBar() { return gViewMenuBar; }
void SetFormatMenus(MFormatMenus* menus) { gFormatMenus = menus; }
MFormatMenus* GetFormatMenus() { return gFormatMenus; }
void SetScrapWriter(MScrapWriter* writer) { gScrapWriter = writer; }
MScrapWriter* GetScrapWriter() { return gScrapWriter; }
void SetJPEGEncoder(JPEGEncoder encoder) { gJPEGEncoder = std::move(encoder); }
void SetViewFromResourceMaker(ViewFromResourceMaker maker) { gViewMaker = std::move(maker); }

void CreateSelectionFormat() {
  if (!gSelectionFormat) gSelectionFormat = std::make_unique<TFormatString>();
}

TFormatString& GetSelectionFormat() {
  CreateSelectionFormat();
  return *gSelectionFormat;
}

// ---------------------------------------------------------------------------------------------
// Construction

TDocumentView::TDocumentView() : TView(nullptr, VPoint{}, VPoint{}, sizeVariable, sizeVariable) {}

TDocumentView::TDocumentView(TView* superView, const VPoint& location, const VPoint& size, SizeDeterminer h,
                             SizeDeterminer v)
    : TView(superView, location, size, h, v) {}

// Copies the view and its subviews for a new owner. The copy starts without a superview and takes
// along the saved scroll position, so it can open at the same place.
TDocumentView::TDocumentView(const TDocumentView& other, TEventHandler* handler)
    : MCopyable(other, handler),
      TView(nullptr, other.GetLocation(), other.GetSize(), other.GetSizeDeterminer(hSel),
            other.GetSizeDeterminer(vSel)),
      fOutlinePreferred(other.fOutlinePreferred),
      fSavedScroll(other.fSavedScroll) {
  SetIdentifier(other.GetIdentifier());
  fShown = other.fShown;
  fEnabled = other.fEnabled;
  fUserValue = other.fUserValue;
  // The subviews are copied for the same owner.
  for (TView* sub : other.GetSubViews()) {
    // Clone takes no argument, so the owner is handed over in gCloneHandler, where CloneAsView
    // picks it up. It is set again for each subview, so that nothing done while copying the one
    // before can change the owner.
    gCloneHandler = handler;
    if (TEventHandler* copy = sub->Clone()) {
      // Only views can become subviews; a copy of another type would have no owner here and is
      // deleted.
      if (auto* view = dynamic_cast<TView*>(copy)) AddSubView(view);
      else delete copy;
    }
  }
  // The new owner is a document, or a view of one.
  SetDocument(TApplication::DocumentOf(handler));
}

// Dependents are told while this part of the object still exists. They must not keep the view
// after this change.
TDocumentView::~TDocumentView() { MDependable_AC::Changed(kViewClosingChange, nullptr); }

TView* TDocumentView::CloneAsView() {
  // gCloneHandler must hold the new owner before this is called. The result is null when the copy
  // is not a view.
  MCopyable* copy = Clone(gCloneHandler);
  return dynamic_cast<TView*>(copy);
}

TEventHandler* TDocumentView::Clone() { return CloneAsView(); }

TMenu* TDocumentView::GetContextualMenu() { return GetMenuById(kContextMenuID); }

void TDocumentView::AddMemorySize(int32_t& total, int32_t, bool includeSelf) const {
  // Adds to the total without resetting it, so a caller can sum several views. Without includeSelf
  // only the estimate for the view tree is added.
  if (includeSelf) total += int32_t(sizeof(*this));
  total += EstimateViewTreeSize(this);
}

// ---------------------------------------------------------------------------------------------
// Drawing and pictures

bool TDocumentView::Focus() {
  // The outline setting is not part of the view's own state in the port, so it is set again after
  // each successful focus. When focusing fails it is left alone.
  if (!TView::Focus()) return false;
  SetOutlinePreferred(fOutlinePreferred);
  return true;
}

// The caller must have made the target port current and set its clip. The port state, the focused
// view and the port override are put back at the end, also when drawing throws.
void TDocumentView::DrawViewTreeForPicture(TView* view, const Rect& area) {
  COffscreenDrawing offscreen(view);
  CPortStateSaver portState;
  TView* focused = framework::GetFocusedView();
  CGrafPtr port = nullptr;
  GetPort(&port);
  Rect bounds;
  GetPortBounds(port, &bounds);
  // The views focus into the current port with its coordinates as they stand: the port's pixel
  // (0, 0) is the window point of the view's local point bounds.topLeft + its QuickDraw origin.
  const VPoint offset = view->GetWindowOffset();
  const VPoint qdOrigin = view->GetQDOrigin();
  // The vertical part comes first. With port bounds starting at top 30, left 10, a window offset
  // of 100 down and 40 across and a QuickDraw origin of 0, port pixel (0, 0) stands for window
  // point 130 down, 50 across.
  const framework::FocusPortOverride previous = framework::SetFocusPortOverride(
      {port, VPoint{bounds.top + offset.v + qdOrigin.v, bounds.left + offset.h + qdOrigin.h}});
  try {
    view->DrawContents(view->QDToViewRect(area));
  } catch (...) {
    // The override and the focused view have no guard object, so they are put back by hand here as
    // well as on the normal way out. Left in place, the override would send later focusing to a
    // port that may be gone.
    framework::SetFocusPortOverride(previous);
    framework::SetFocusedView(focused);
    throw;
  }
  framework::SetFocusPortOverride(previous);
  framework::SetFocusedView(focused);
}

PicHandle TDocumentView::MakePictureOfArea(const VRect& area) {
  // Narrows the port's visible region to the area, lets RenderPicture make the picture and puts
  // the region back. The caller owns the picture.
  FocusSaver focusState;
  bool focused = Focus();
  if (!focused) {
    // A view that cannot be focused draws through the default port with its own origin.
    SetPort(GetDefaultPort());
    const VPoint qdOrigin = GetQDOrigin();
    SetOrigin(ClampToShort(qdOrigin.h), ClampToShort(qdOrigin.v));
    framework::SetFocusedView(this);
  }
  const Rect rect = ViewToQDRect(area);
  CGrafPtr port = nullptr;
  GetPort(&port);
  // The region passed in is filled with a copy of the port's own, so both regions belong to this
  // method and are disposed of on both ways out.
  RgnHandle savedVisible = GetPortVisibleRegion(port, NewRgn());
  RgnHandle visible = NewRgn();
  RectRgn(visible, &rect);
  SetPortVisibleRegion(port, visible);
  PicHandle picture = nullptr;
  try {
    picture = RenderPicture(rect);
  } catch (...) {
    // The port is named, not taken from what is current, so the region returns to the right port
    // even if rendering has changed the current one.
    SetPortVisibleRegion(port, savedVisible);
    DisposeRgn(savedVisible);
    DisposeRgn(visible);
    throw;
  }
  SetPortVisibleRegion(port, savedVisible);
  DisposeRgn(savedVisible);
  DisposeRgn(visible);
  return picture;
}

PicHandle TDocumentView::RenderPicture(const Rect& rect) { return RenderBitmapPicture(rect); }

PicHandle TDocumentView::RenderDrawingPicture(const Rect& rect) {
  // Recorded in an offscreen world over the port's bounds: the view drawn for its picture (at
  // 100 %, clipped to the area) leaves the window's pixels as they are. The recording holds the
  // whole area, also what lies beyond the world's pixels (a figure partly scrolled out of its
  // window), and the world stays as small as the window however large the area.
  CGrafPtr port = nullptr;
  GetPort(&port);
  Rect bounds;
  GetPortBounds(port, &bounds);
  OffscreenGWorld world(32, bounds);  // current until it goes
  OpenCPicParams params;
  params.srcRect = rect;
  PicHandle picture = OpenCPicture(&params);
  // A null picture means that recording could not start, which is reported as lack of memory.
  if (picture == nullptr) ThrowCException(memFullErr);
  try {
    // The world covers the port's bounds, which may be larger than the area, so the clip keeps
    // drawing to the area asked for.
    ClipRect(&rect);
    DrawViewTreeForPicture(this, rect);
  } catch (...) {
    // The recording must be closed before the picture is disposed of, since an open picture still
    // belongs to the port.
    ClosePicture();
    KillPicture(picture);
    throw;
  }
  ClosePicture();
  return picture;
}

PicHandle TDocumentView::RenderBitmapPicture(const Rect& rect) {
  // The pixels of the area itself, wherever it lies from the window (partly scrolled out of it,
  // or larger than it).
  OffscreenGWorld world(32, rect);  // current until it goes
  // The view may not paint all of its area, so the pixels are cleared first.
  world.Erase();
  ClipRect(&rect);
  DrawViewTreeForPicture(this, rect);
  return world.MakePicture(rect, srcOr);
}

void TDocumentView::ExportAreaAsJPEG(const VRect& area, TFile& file) {
  const Rect rect = ViewToQDRect(area);
  const std::filesystem::path path = file.GetPath();
  // The image is written by path, so a file without one is refused before anything is drawn.
  if (path.empty()) ThrowCException(fnfErr, 0, file.GetName());
  // The image is written safely (platform/files/SafeWrite.h): a failed export leaves no
  // half-written image and never removes a file that was there before.
  CSafeFileWrite out(path);
  OSErr err = noErr;
  {
    // The inner block ends the world's life before the result is looked at, so that it is no
    // longer the current port when an error is thrown or the file is committed.
    OffscreenGWorld world(32, rect);
    world.Erase();
    DrawViewTreeForPicture(this, rect);
    PixMapHandle pixels = GetGWorldPixMap(world.Get());
    if (!gJPEGEncoder) {
      err = kNoEncoderErr;
    } else {
      // The bytes per row are passed apart from the width because rows can be padded. An area from
      // left 10 to right 110 has a width of 100, while its rows may take more than 400 bytes.
      err = gJPEGEncoder(reinterpret_cast<const uint32_t*>(GetPixBaseAddr(pixels)), GetPixRowBytes(pixels),
                         rect.right - rect.left, rect.bottom - rect.top, out.GetScratchPath().string());
    }
  }
  // Leaving here without Commit is what keeps an earlier file of that name in place.
  if (err != noErr) ThrowCException(err, 0, file.GetName());
  out.Commit();
}

// ---------------------------------------------------------------------------------------------
// Stream

void TDocumentView::ReadFrom(CStream_AC& stream) {
  // Vertical first, then horizontal, as WriteTo writes them. The order is part of the stored form
  // and must change in both or neither.
  fSavedScroll.v = stream.ReadLong();
  fSavedScroll.h = stream.ReadLong();
  // The position read is taken up at the next placement in a scroller.
  fAdoptedScroller = nullptr;
}

void TDocumentView::WriteTo(CStream_AC& stream) {
  // Inside a scroller its present position is stored; outside one, the position last saved or read
  // is written again.
  if (TScroller* scroller = GetScroller(true)) fSavedScroll = scroller->GetTranslation();
  stream.WriteLong(fSavedScroll.v);
  stream.WriteLong(fSavedScroll.h);
}

// ---------------------------------------------------------------------------------------------
// Clipboard

void TDocumentView::WritePicture(CStream_AC& stream) {
  // Takes the whole extent, not just the visible part.
  PicHandle picture = MakePictureOfArea(GetExtent());
  CHandleOwner owner(reinterpret_cast<Handle>(picture));
  // WriteBytes gets a bare pointer into the handle, which must not move while the stream grows its
  // own memory.
  HLock(reinterpret_cast<Handle>(picture));
  stream.WriteBytes(*reinterpret_cast<Handle>(picture), int64_t(GetHandleSize(reinterpret_cast<Handle>(picture))));
}

std::string TDocumentView::PrivateFlavorBytes() {
  const int16_t kind = GetClipboardKind();
  // Kind 0 marks a view without a private form. The empty result makes CopyToClipboard leave this
  // flavor out.
  if (kind == 0) return {};
  CHandleOwner bytes(NewHandle(0));
  TClippingStream stream(bytes.Get(), GetDocument());
  // The order is version stamp, kind, then the view's own data. ReadPrivateFlavor needs the kind
  // before the data, to know which view to make.
  WriteCurrentVersionStamp(stream);
  stream.WriteShort(kind);
  WriteTo(stream);
  return HandleToString(bytes.Get());
}

void TDocumentView::CopyToClipboard() {
  MScrapWriter* scrap = gScrapWriter;
  auto put = [scrap](OSType flavor, const std::string& bytes) {
    if (bytes.empty()) return;
    // The framework's scrap unless another writer is installed.
    const OSStatus err = scrap != nullptr ? scrap->PutScrapFlavor(flavor, bytes) : ::PutScrapFlavor(flavor, 0, bytes);
    if (err != 0) ThrowCException(err);
  };
  // The private flavor is written at once and not promised, so it holds the view as it is now.
  put(kPrivateFlavor, PrivateFlavorBytes());
  // This maker and the next capture only the view, no locals of this call, because a promised one
  // runs after this method has returned.
  auto picture = [this] {
    CHandleOwner bytes(NewHandle(0));
    TClippingStream stream(bytes.Get(), GetDocument());
    WritePicture(stream);
    return HandleToString(bytes.Get());
  };
  auto text = [this] {
    CHandleOwner bytes(NewHandle(0));
    TClippingStream stream(bytes.Get(), GetDocument());
    WriteText(stream);
    return HandleToString(bytes.Get());
  };
  // The picture (a bitmap of the whole view, large for a view of many rows) and the text (as
  // large as what the view holds) are made for the framework's scrap only when they are asked
  // for, when this view is the clipboard's, which keeps what they are made of until then.
  const bool promise = scrap == nullptr && IsClipboardView(this);
  auto offer = [&](OSType flavor, const std::function<std::string()>& make) {
    if (!promise) put(flavor, make());
    else if (const OSStatus err = PromiseScrapFlavor(flavor, make); err != 0) ThrowCException(err);
  };
  if (ProvidesFlavor(kPictureFlavor)) offer(kPictureFlavor, picture);
  if (ProvidesFlavor(kTextFlavor)) offer(kTextFlavor, text);
}

int32_t TDocumentView::WriteFlavorData(Handle handle, OSType flavor) {
  // Other flavors are not made here: the handle stays as it is and its present size is the answer.
  if (flavor != kPictureFlavor && flavor != kTextFlavor) return int32_t(GetHandleSize(handle));
  std::unique_ptr<CStream_AC> stream;
  // Without a handle the same writing goes to a stream that only counts, so a caller can ask for
  // the size first. A text of 500 bytes then answers 500 and stores nothing.
  if (handle != nullptr) stream = std::make_unique<CHandleStream_AC>(handle);
  else stream = std::make_unique<CCountingStream_AC>();
  if (flavor == kPictureFlavor) {
    COffscreenDrawing offscreen(this);
    WritePicture(*stream);
  } else {
    WriteText(*stream);
  }
  return handle != nullptr ? int32_t(GetHandleSize(handle)) : int32_t(stream->GetSize());
}

TDocumentView* ReadPrivateFlavor(const std::string& bytes, TDocument* document) {
  // Rebuilds a view from the bytes of PrivateFlavorBytes. The caller owns the result, and null
  // means that the bytes cannot be used here.
  CHandleOwner handle(StringToHandle(bytes));
  TClippingStream stream(handle.Get(), document);
  try {
    ReadCurrentVersionStamp(stream);  // a refused stamp is reported, then fails silently
  } catch (const CException_AC& e) {
    if (e.IsSilent()) return nullptr;
    throw;
  }
  const int16_t kind = stream.ReadShort();
  // The kind comes from the clipboard, so it is checked before it chooses a resource: only 1 to
  // kLastViewKind pass.
  if (kind <= 0 || kind > kLastViewKind || !gViewMaker) return nullptr;
  // Held by a unique_ptr so that the view is deleted if ReadFrom throws on short or damaged data.
  std::unique_ptr<TDocumentView> view(gViewMaker(ViewKindToResourceID(kind), document));
  if (!view) return nullptr;
  view->SetStoredKind(kind);
  view->ReadFrom(stream);
  return view.release();
}

// ---------------------------------------------------------------------------------------------
// Formats and style sheets

void TDocumentView::AddToStyleSheet(TStyleSheet& sheet, int16_t part) {
  TFormatString& shared = ::GetSelectionFormat();
  // The shared string may still hold the format of an earlier selection, which would otherwise end
  // up in the sheet.
  shared.Clear();
  GetSelectionFormat(shared, part);
  if (shared.HasAnyValue()) sheet.AddStyle(kGeneralStyleKey, shared);
}

void TDocumentView::ApplyStyleSheet(const TStyleSheet* sheet, int16_t part, bool redraw) {
  TFormatString format;
  // Without a sheet the format stays empty, but ApplyFormat is still called with it.
  if (sheet != nullptr) sheet->GetStyle(kGeneralStyleKey, format);
  ApplyFormat(&format, part, redraw);
}

bool TDocumentView::GetStyleSheetAbilities(bool& canDefine, bool& canApply) {
  // By default a view can both define styles and take them. The return value tells whether the
  // style sheet menus concern this view at all.
  canDefine = true;
  canApply = true;
  return true;
}

// ---------------------------------------------------------------------------------------------
// Scrolling, targets and menus

void TDocumentView::AdoptScroller(TScroller* scroller) {
  // TView's version is named on purpose: the override below calls this method, and with no
  // scroller the two would call each other without end. The limits come before the scrolling so
  // that the range already fits the view.
  TView::UpdateScrollerLimits(false);
  if (scroller != nullptr) scroller->ScrollTo(fSavedScroll, false);
  else if (TScroller* enclosing = GetScroller(true)) fSavedScroll = enclosing->GetTranslation();
}

void TDocumentView::UpdateScrollerLimits(bool redraw) {
  // Put into a scroller: the saved position is taken up. Already in it, the view only changed
  // size: the limits follow and the reader keeps his place.
  TScroller* scroller = GetScroller(true);
  // A view that grows from 500 to 800 in the same scroller while scrolled to 300 stays at 300;
  // only a change of scroller, or a fresh ReadFrom, brings back the saved position.
  if (scroller != nullptr && scroller == fAdoptedScroller) {
    TView::UpdateScrollerLimits(redraw);
    return;
  }
  // Noted before AdoptScroller, so that a call coming back here during the scrolling takes the
  // short way above.
  fAdoptedScroller = scroller;
  AdoptScroller(scroller);
}

void TDocumentView::AnnounceTargetGained() { DispatchEvent(kViewGainedTargetEvent, this, nullptr); }

void TDocumentView::InstallViewMenu(int16_t menuID, bool activating) {
  if (menuID == 0 || gViewMenuBar == nullptr) return;
  // The bar is changed only when the menu's presence differs from what is wanted, so repeated
  // activation neither inserts it twice nor sets up the menus again for nothing.
  const bool present = gViewMenuBar->HasMenu(menuID);
  if (activating && !present) {
    gViewMenuBar->InsertMenu(menuID, kViewMenuInsertBefore);
    gViewMenuBar->MarkMenusNeedSetup();
  } else if (!activating && present) {
    gViewMenuBar->DeleteMenu(menuID);
    gViewMenuBar->MarkMenusNeedSetup();
  }
}

bool TDocumentView::IsInTargetChain() const {
  TDispatcher* dispatcher = TDispatcher::Get();
  if (dispatcher == nullptr) return false;
  // Walks from the current target along the next handlers, so the view counts also when one of the
  // handlers before it is the target.
  for (TEventHandler* h = dispatcher->GetTarget(); h != nullptr; h = h->GetNextHandler())
    if (h == this) return true;
  return false;
}

TBlockStreamDocument* TDocumentView::GetBlockStreamDocument() const {
  return RequireCast<TBlockStreamDocument>(GetDocument());
}

void TDocumentView::EnableMenuCommands() {
  TView::EnableMenuCommands();
  bool canDefine = false, canApply = false;
  if (GetStyleSheetAbilities(canDefine, canApply) && gFormatMenus != nullptr)
    gFormatMenus->EnableStyleSheetMenus(canDefine, canApply);
  if (TakesTextFormats()) {
    // Gathered even when no format menus are installed, and left in the shared string for
    // HandleMenuCommand.
    TFormatString& shared = ::GetSelectionFormat();
    shared.Clear();
    GetSelectionFormat(shared, 1);
    std::vector<StyleMark> marks;
    CollectStyleMarks(marks);
    if (gFormatMenus != nullptr) gFormatMenus->SetUpMenus(shared, GetWindow(), marks);
  }
}

bool TDocumentView::HandleMenuCommand(CommandNumber command) {
  bool canDefine = false, canApply = false;
  // Style sheet commands are tried first, then format commands; what neither claims goes to TView.
  if (gFormatMenus != nullptr && GetStyleSheetAbilities(canDefine, canApply) &&
      gFormatMenus->IsStyleSheetCommand(command)) {
    TStyleSheet sheet;
    AddToStyleSheet(sheet, 1);
    gFormatMenus->DoStyleSheetCommand(command, sheet);
    PostCommand(new TStyleSheetCommand(command, this, &sheet));
    return true;
  }
  if (gFormatMenus != nullptr && TakesTextFormats() && gFormatMenus->IsFormatCommand(command)) {
    TFormatString& shared = ::GetSelectionFormat();
    // If the menus still wait to be set up, the shared string may describe an older selection and
    // is gathered again. Otherwise it still holds what EnableMenuCommands put there.
    if (gViewMenuBar != nullptr && gViewMenuBar->MenusNeedSetup()) {
      shared.Clear();
      GetSelectionFormat(shared, 1);
    }
    // A declined command (a cancelled dialog) is handled with nothing done.
    if (gFormatMenus->ApplyCommand(command, shared, GetWindow()))
      PostCommand(new TDocumentFormatCommand(command, this, &shared));
    return true;
  }
  return TView::HandleMenuCommand(command);
}

// ---------------------------------------------------------------------------------------------
// Subviews

TView* TDocumentView::FindDeepestSubviewAt(const VPoint& where) {
  // Null only when the point is outside this view; from here on the answer is at least this view
  // itself.
  if (!ContainsMouse(where)) return nullptr;
  TView* current = this;
  VPoint point = where;
  for (;;) {
    TView* found = nullptr;
    const auto& subs = current->GetSubViews();
    // Searched from the last subview back, so where several overlap the later one wins, as in
    // HandleMouseDownPhase.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it) {
      VPoint local = point;
      (*it)->SuperToLocal(local);
      if ((*it)->ContainsMouse(local)) {
        found = *it;
        // The point moves on in the found subview's coordinates, which the next level down needs.
        point = local;
        break;
      }
    }
    if (found == nullptr) return current;
    current = found;
  }
}

VPoint TDocumentView::SubviewOffset(TView* subview) const {
  VPoint sum;
  // Adds up locations less each superview's scrolling. A subview at 10 in a panel that is scrolled
  // by 30 and lies at 100 in this unscrolled view gives 10 - 30 + 100 = 80. Null or this view
  // gives 0; a view that is not below this one is summed up to the top of its tree.
  for (TView* v = subview; v != nullptr && v != this; v = v->GetSuperView()) {
    const VPoint translation = v->GetSuperView() != nullptr ? v->GetSuperView()->GetSubViewTranslation() : VPoint{};
    sum.v += v->GetLocation().v - translation.v;
    sum.h += v->GetLocation().h - translation.h;
  }
  return sum;
}

void TDocumentView::AddSubviewOffset(TView* subview, VPoint& point) {
  // Turns a point of the subview into one of this view: with the offset 80, 1 becomes 81.
  // SubtractSubviewOffset is the way back.
  const VPoint d = SubviewOffset(subview);
  point.v += d.v;
  point.h += d.h;
}

void TDocumentView::SubtractSubviewOffset(TView* subview, VPoint& point) {
  const VPoint d = SubviewOffset(subview);
  point.v -= d.v;
  point.h -= d.h;
}

void TDocumentView::OffsetRectFromSubview(TView* subview, VRect& rect) {
  const VPoint d = SubviewOffset(subview);
  // OffsetVRect takes the horizontal part first, unlike VPoint.
  OffsetVRect(rect, d.h, d.v);
}

void TDocumentView::OffsetRectToSubview(TView* subview, VRect& rect) {
  const VPoint d = SubviewOffset(subview);
  OffsetVRect(rect, -d.h, -d.v);
}

TView* TDocumentView::FindAncestorByID(IDType id) {
  // The search starts with this view itself, so its own identifier can match.
  for (TView* v = this; v != nullptr; v = v->GetSuperView())
    if (v->GetIdentifier() == id) return v;
  return nullptr;
}

TView* TDocumentView::DirectSubviewContaining(TView* view) {
  // A direct subview answers itself. This view, null or a view elsewhere gives null.
  for (TView* v = view; v != nullptr; v = v->GetSuperView())
    if (v->GetSuperView() == this) return v;
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Clicks

bool TDocumentView::DispatchMouseDown(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam,
                                      int16_t phase) {
  // Clicks enter here, also those passed down from a superview, so the whole tree goes through the
  // phase handling below.
  return HandleMouseDownPhase(where, event, clickParam, phase);
}

bool TDocumentView::HandleMouseDownPhase(const VPoint& where, TToolboxEvent* event, const VPoint& clickParam,
                                         int16_t phase) {
  if (!Focus()) return false;
  TDispatcher* dispatcher = TDispatcher::Get();
  bool handled = false;
  // There is no drag manager here: drags start from the views' own trackers.
  if (DispatchClicksToSubviews()) {
    // A copy of the list, so that a click that adds or removes subviews does not upset the loop. A
    // subview that leaves the click unhandled lets it go on to the one beneath it, and at last to
    // this view.
    const auto subs = GetSubViews();
    for (auto it = subs.rbegin(); it != subs.rend() && !handled; ++it) {
      VPoint local = where;
      (*it)->SuperToLocal(local);
      if ((*it)->ContainsMouse(local)) handled = (*it)->DispatchMouseDown(local, event, clickParam, phase);
    }
  }
  if (!handled && (phase == 1 || phase == 2)) {
    if (TWindow* window = GetWindow()) {
      if (dispatcher != nullptr) dispatcher->SelectWindow(window);
      // Selecting the window may have changed the port, so the view is focused again before the
      // click goes further.
      Focus();
      // A view that acts on the first click leaves it unhandled, so in phase 2 it goes on below.
      // For other views it is used up by bringing the window forward.
      handled = !DoesFirstClick();
    }
  }
  if (!handled && (phase == 0 || phase == 2) && IsEnabled()) {
    if (WantsToBeTarget() && !BecomeTarget()) {
      // When the present target will not give way, for instance, the click is used up and the view
      // does nothing with it.
      handled = true;
    } else {
      for (TBehavior* behavior : GetBehaviors()) {
        // Only the first enabled behavior is offered the click. If it declines, the view's own
        // HandleMouseDown follows, not the next behavior.
        if (!behavior->IsEnabled()) continue;
        handled = behavior->DoMouseDown(where, event);
        break;
      }
      // Asked again because the behavior may have disabled the view.
      if (!handled && IsEnabled()) {
        HandleMouseDown(where, event, clickParam);
        handled = true;
      }
    }
  }
  if (handled && dispatcher != nullptr) dispatcher->InvalidateCursor();
  return handled;
}
