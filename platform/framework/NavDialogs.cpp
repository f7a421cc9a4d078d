/*
 * Builds and runs the open, save and choose dialogs, together with the list views and row icons
 * they use to browse folders. A factory makes the dialog, whose constructor creates the views with
 * provisional sizes; Run then lets the caller's procedure customise it, lays it out, fills the
 * list and shows it. fLocation is the folder shown, and Refill derives the list and the location
 * popup from it. Clicks, popup choices and typed paths come together in HandleEvent, DoAction and
 * SetLocation. The action and cancel buttons end the dialog through Finish, which tells the
 * procedure and then closes the window. TDataBrowser does not depend on the dialog and gets its
 * rows through callbacks.
 */
#include "platform/framework/NavDialogs.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Files.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Environments.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Alerts.h"

namespace fs = std::filesystem;

namespace {

// The browser's double click, sent up to the dialog.
constexpr EventNumber kNavOpenRowEvent = 1611;
// The alert that asks before a save replaces a file (its text when the resource file has none),
// and the one that says where a typed path does not lead.
constexpr ResID kNavReplaceAlert = 1121;
constexpr ResID kNavTypedPathAlert = 1122;

constexpr int32_t kMargin = 16;
constexpr int32_t kMinWidth = 560;
constexpr int32_t kBrowserHeight = 216;
constexpr int32_t kRowHeight = 18;
constexpr int32_t kGlyphWidth = 20;
// Upper bound of the caller's custom area in each direction; Run clamps to it, so the dialog gets
// no wider than 2000 + 2 * 16 = 2032.
constexpr int32_t kMaxCustomSize = 2000;
// The labels before the fields stand right-aligned in a column of this width, as the custom
// areas' labels do, so that the fields line up.
constexpr int32_t kLabelWidth = 110;

// Shared by all the dialogs. While it is empty, GetStartFolder falls back to the environment.
fs::path gStartFolder;

// The root folder and a path ending in a slash have no file name, so the whole path is shown for
// them. The result is for the screen only: Mac Roman cannot hold every file name, which is why
// items keep their native path.
std::string Display(const fs::path& path) {
  std::string name = path.filename().string();
  if (name.empty()) name = path.string();
  return UTF8ToMacRoman(name);
}

// The sort key of the list: the name as shown, with case ignored.
std::string LowerName(const NavItem& item) { return MacRomanLowerString(Display(item.path)); }

// The alert's button that replaces.
bool ConfirmReplace(const std::string& name) {
  // Cancel is both the default and the cancel button, so Return does not replace a file. Buttons
  // count from 1, so answer 1 is Replace. ParamText supplies the name that stands for ^0.
  AlertContent content;
  content.kind = kCautionAlert;
  content.message = "\xD2^0\xD3 already exists. Do you want to replace it?";
  content.buttons = {"Replace", "Cancel"};
  content.defaultButton = 2;
  content.cancelButton = 2;
  ParamText(name);
  return AlertOrFallback(kNavReplaceAlert, content) == 1;
}

}  // namespace

// The last folder used has to be forgotten too, because Run prefers it to the start folder and the
// new setting would otherwise have no effect.
void TNavDialog::SetStartFolder(const fs::path& folder) {
  gStartFolder = folder;
  ForgetLastDialogFolder();
}

fs::path TNavDialog::GetStartFolder() {
  // The order is the folder set by the program, then HOME if it is set and not empty, then the
  // current directory.
  if (!gStartFolder.empty()) return gStartFolder;
  const char* home = std::getenv("HOME");
  return home != nullptr && *home != '\0' ? fs::path(home) : fs::current_path();
}

// Build runs here, before the factory has set fTypes and fAllFiles, so it may depend only on the
// kind and the options.
TNavDialog::TNavDialog(NavDialogKind kind, const NavDialogOptions& options, NavEventProc proc, NavObjectFilter filter)
    : fDialogKind(kind), fOptions(options), fProc(std::move(proc)), fFilter(std::move(filter)) {
  SetKind(kModalWindow);
  SetTitle(!options.windowTitle.empty() ? options.windowTitle : options.clientName);
  TAdorner* background = SharedAdorner("TThemeDialogEnvironment");
  if (background != nullptr) AddAdorner(background, AdornerPriority(background, this), false);
  Build();
}

TNavDialog::~TNavDialog() {
  // The subviews go in the order they were added, the browser's scroller before its bar: the bar
  // stops listening to it first.
  if (fBrowserBar != nullptr) fBrowserBar->SetScroller(nullptr, vSel);
}

TNavDialog* TNavDialog::NewGetFile(const NavDialogOptions& options, std::vector<OSType> types, NavEventProc proc,
                                   NavObjectFilter filter) {
  auto* dialog = new TNavDialog(NavDialogKind::kGetFile, options, std::move(proc), std::move(filter));
  dialog->fTypes = std::move(types);
  // A type that is a component signature ('****') says nothing about the files.
  dialog->fTypes.erase(std::remove(dialog->fTypes.begin(), dialog->fTypes.end(), OSType('****')), dialog->fTypes.end());
  // Must follow the erasing above: {'TEXT', '****'} still filters on 'TEXT', while {'****'} alone
  // leaves no type and so lists all files.
  dialog->fAllFiles = dialog->fTypes.empty();
  return dialog;
}

TNavDialog* TNavDialog::NewPutFile(const NavDialogOptions& options, OSType fileType, OSType creator, NavEventProc proc) {
  auto* dialog = new TNavDialog(NavDialogKind::kPutFile, options, std::move(proc), {});
  dialog->fSaveType = fileType;
  dialog->fSaveCreator = creator;
  // Existing files are listed whatever their type, so that the user sees which names are taken and
  // can pick one.
  dialog->fAllFiles = true;
  return dialog;
}

TNavDialog* TNavDialog::NewChooseObject(const NavDialogOptions& options, NavEventProc proc, NavObjectFilter filter) {
  auto* dialog = new TNavDialog(NavDialogKind::kChooseObject, options, std::move(proc), std::move(filter));
  // No types are given for this kind; only the filter narrows what is listed.
  dialog->fAllFiles = true;
  return dialog;
}

// Creates the views; their positions come later from LayOut. A VPoint is vertical first, so {18,
// 100} is 18 high and 100 wide. Optional views stay null when the dialog does not have them, and
// the other methods test these pointers: fPath is null when saving, fName is null otherwise.
void TNavDialog::Build() {
  const bool saving = fDialogKind == NavDialogKind::kPutFile;
  fMessage = new TStaticText(this, VPoint{}, VPoint{18, 100}, fOptions.message);
  fMessage->SetIdentifier(kNavMessageID);
  fLocationPopup = new TPopup(this, VPoint{}, VPoint{24, 320}, {});
  fLocationPopup->SetIdentifier(kNavLocationID);
  // The border is a view of its own round the scroller, not an adorner of the scroller: scrolling
  // moves the scroller's pixels, and would carry a border drawn inside it into the list.
  fBrowserFrame = new TView(this, VPoint{}, VPoint{kBrowserHeight, 100});
  TAdorner* frame = SharedAdorner("TBorderFrameAdorner");
  if (frame != nullptr) fBrowserFrame->AddAdorner(frame, AdornerPriority(frame, fBrowserFrame), false);
  // Two pixels smaller than the frame in both directions, which leaves the one-pixel border free
  // on each side; LayOut keeps the same inset.
  fBrowserScroller = new TScroller(this, VPoint{}, VPoint{kBrowserHeight - 2, 98});
  fBrowser = new TNavBrowser(this);
  fBrowser->SetIdentifier(kNavBrowserID);
  fBrowserScroller->AddSubView(fBrowser);
  fBrowserBar = new TScrollBar;
  AddSubView(fBrowserBar);
  fBrowserBar->SetScroller(fBrowserScroller, vSel);
  if (!saving) {
    fPathLabel = new TStaticText(this, VPoint{}, VPoint{18, kLabelWidth}, "Path:");
    fPathLabel->fTextStyle.justify = -1;
    fPath = new TEditText(this, VPoint{}, VPoint{24, 300}, {});
    fPath->SetIdentifier(kNavPathID);
  }
  // The type popup appears only in an open dialog whose options ask for "All Files" and do not
  // forbid the popup.
  const bool typePopup = fDialogKind == NavDialogKind::kGetFile && (fOptions.flags & kNavNoTypePopup) == 0 &&
                         (fOptions.flags & kNavAllFilesInPopup) != 0;
  if (typePopup) {
    fTypeLabel = new TStaticText(this, VPoint{}, VPoint{18, kLabelWidth}, "Show:");
    fTypeLabel->fTextStyle.justify = -1;
    // The order of the items counts: HandleEvent and RevealFile take item 2 for "All Files".
    fTypePopup = new TPopup(this, VPoint{}, VPoint{24, 220}, {"Readable Files", "All Files"});
    fTypePopup->SetIdentifier(kNavTypePopupID);
    fTypePopup->SetCurrentItem(1, false);
  }
  if (saving) {
    fNameLabel = new TStaticText(this, VPoint{}, VPoint{18, kLabelWidth}, "Save As:");
    fNameLabel->fTextStyle.justify = -1;
    fName = new TEditText(this, VPoint{}, VPoint{24, 300}, fOptions.saveFileName);
    fName->SetIdentifier(kNavNameID);
    if (!fOptions.popupItems.empty()) {
      fFormatLabel = new TStaticText(this, VPoint{}, VPoint{18, kLabelWidth}, "Format:");
      fFormatLabel->fTextStyle.justify = -1;
      fFormatPopup = new TPopup(this, VPoint{}, VPoint{24, 300}, fOptions.popupItems);
      fFormatPopup->SetIdentifier(kNavFormatPopupID);
      fFormatPopup->SetCurrentItem(1, false);
    }
  }
  // Empty until Run has asked the procedure how much room it wants.
  fCustomArea = new TView(this, VPoint{}, VPoint{0, 0});
  fCustomArea->SetIdentifier(kNavCustomAreaID);
  fCancel = new TButton(this, VPoint{}, VPoint{28, 96}, "Cancel");
  fCancel->SetIdentifier(kNavCancelID);
  std::string action = fOptions.actionButtonLabel;
  if (action.empty()) action = saving ? "Save" : fDialogKind == NavDialogKind::kGetFile ? "Open" : "Choose";
  fAction = new TButton(this, VPoint{}, VPoint{28, 96}, action);
  fAction->SetIdentifier(kNavActionID);
  fAction->SetDefault(true, false);
  AddBehavior(new TDialogBehavior(kNavActionID, kNavCancelID, true));
  // A save starts in the name field, the other kinds in the list, where typed letters and arrows
  // choose a row.
  SetTarget(saving ? static_cast<TEventHandler*>(fName) : fBrowser);
}

// Stacks the views from the top down, with top as the running position; views that do not exist
// take no room. An open dialog with no message, type popup or custom area runs 12, 46 after the
// path, 78 after the location popup and 304 after the list, which makes it 304 + 4 + 28 + 16 = 352
// high and 560 wide.
void TNavDialog::LayOut() {
  const int32_t width = std::max(kMinWidth, fCustomSize.h + 2 * kMargin);
  const int32_t inner = width - 2 * kMargin;
  int32_t top = 12;
  auto place = [](TView* view, int32_t v, int32_t h, int32_t height, int32_t w) {
    view->SetFrame(VRect{v, h, v + height, h + w}, false);
  };
  if (!fOptions.message.empty()) {
    // As many lines as the message needs at the dialog's width.
    place(fMessage, top, kMargin, 18, inner);
    // A short message keeps the height of 18; one that needs 54 moves top from 12 to 74.
    const int32_t lines = std::max<int32_t>(18, fMessage->NeededHeight());
    place(fMessage, top, kMargin, lines, inner);
    top += lines + 8;
  } else {
    fMessage->Show(false, false);
  }
  if (fName != nullptr) {
    place(fNameLabel, top + 3, kMargin, 18, kLabelWidth);
    place(fName, top, kMargin + kLabelWidth + 6, 24, std::min(inner - kLabelWidth - 6, 320));
    top += 34;
  }
  if (fPath != nullptr) {
    place(fPathLabel, top + 3, kMargin, 18, kLabelWidth);
    place(fPath, top, kMargin + kLabelWidth + 6, 24, inner - kLabelWidth - 6);
    top += 34;
  }
  place(fLocationPopup, top, kMargin, 24, std::min(inner, 360));
  top += 32;
  // The frame leaves the right 16 pixels to the scroll bar. At the minimum width, inner is 528:
  // the frame spans 16 to 528 and the bar 528 to 544.
  place(fBrowserFrame, top, kMargin, kBrowserHeight, inner - 16);
  place(fBrowserScroller, top + 1, kMargin + 1, kBrowserHeight - 2, inner - 18);
  place(fBrowserBar, top, kMargin + inner - 16, kBrowserHeight, 16);
  // The list is at least as tall as the scroller, so that it fills the area even with few rows.
  fBrowser->SetFrame(VRect{0, 0, std::max<int32_t>(kBrowserHeight - 2, fBrowser->GetSize().v), inner - 18}, false);
  top += kBrowserHeight + 10;
  if (fTypePopup != nullptr) {
    place(fTypeLabel, top + 3, kMargin, 18, kLabelWidth);
    place(fTypePopup, top, kMargin + kLabelWidth + 6, 24, 300);
    top += 32;
  }
  if (fFormatPopup != nullptr) {
    place(fFormatLabel, top + 3, kMargin, 18, kLabelWidth);
    place(fFormatPopup, top, kMargin + kLabelWidth + 6, 24, std::min(inner - kLabelWidth - 6, 300));
    top += 32;
  }
  place(fCustomArea, top, kMargin, fCustomSize.v, fCustomSize.h);
  if (fCustomSize.v > 0) top += fCustomSize.v + 10;
  place(fAction, top + 4, width - kMargin - 96, 28, 96);
  place(fCancel, top + 4, width - kMargin - 96 - 12 - 96, 28, 96);
  const int32_t height = top + 4 + 28 + kMargin;
  SetFrame(VRect{0, 0, height, width}, false);
  // Equal lower and upper limits fix the window at the size just computed.
  SetResizeLimits(VPoint{height, width}, VPoint{height, width});
}

// The procedure is optional. It gets the data by reference, so it can answer through it, as Run
// expects of customSize.
void TNavDialog::Send(NavMessage message, NavCallbackData& data) {
  if (fProc) fProc(*this, message, data);
}

void TNavDialog::Send(NavMessage message) {
  NavCallbackData data;
  Send(message, data);
}

void TNavDialog::Run() {
  // A dialog runs once: fEnded stays set after Finish, so another choice needs a new dialog.
  Require(!fRunning && !fEnded);
  {
    // Until it is shown the dialog is the caller's to clean up: a failure closes it.
    ScopeGuard fail([this] { Close(); });
    // Customising comes first because LayOut needs the size asked for. The clamp turns a negative
    // size into 0 and 5000 into 2000.
    NavCallbackData customise;
    Send(NavMessage::kCustomize, customise);
    fCustomSize = VPoint{std::clamp(customise.customSize.v, 0, kMaxCustomSize),
                         std::clamp(customise.customSize.h, 0, kMaxCustomSize)};
    LayOut();
    // The last folder used, also by an earlier run, is where the user most likely goes on.
    std::error_code ec;
    const fs::path last = LastDialogFolder();
    // The caller's folder wins if it exists, then the last one used, then the general start
    // folder. The error code keeps a failing test from throwing; it just counts as no folder.
    if (!fOptions.startFolder.empty() && fs::is_directory(fOptions.startFolder, ec)) fLocation = fOptions.startFolder;
    else fLocation = !last.empty() ? last : GetStartFolder();
    Refill();
    // Sent when the list is filled but the window is not yet shown, so the procedure can already
    // select an item or change the name.
    Send(NavMessage::kStart);
    // Centred over the parent window (a sheet), else in the upper part of the main screen.
    TWindow* parent = fOptions.parentWindow;
    if (parent != nullptr && parent->IsOpen()) {
      const VPoint p = parent->GetScreenLocation();
      // A parent at 200 that is 900 wide puts a dialog of 560 at 200 + (900 - 560) / 2 = 370.
      SetScreenLocation(VPoint{p.v + 20, p.h + (parent->GetSize().h - GetSize().h) / 2});
    } else {
      SetScreenLocation(VPoint{80, 120});
    }
    // From here on a failure no longer closes the dialog through this guard; Finish has its own.
    fail.Disarm();
  }
  fRunning = true;
  // A dialog that is not application modal returns at once while it is still open, so its caller
  // learns the result only through the procedure.
  if (fOptions.modality != NavModality::kApplicationModal) {
    Open();
    Select();
    return;
  }
  PoseModally(this);
  // The dialog ended (its window is closing, and goes once the loop is left): nothing of it may
  // be touched now. A loop that ended without it (the program quitting) cancels it.
}

void TNavDialog::SetLocation(const fs::path& folder) {
  std::error_code ec;
  // A folder that has gone or cannot be examined leaves the present listing as it was.
  if (!fs::is_directory(folder, ec)) {
    SysBeep(1);
    return;
  }
  // Links and ".." are resolved, so that the location popup climbs through the real parent
  // folders. If that fails the path is used as given.
  fLocation = fs::canonical(folder, ec);
  if (ec) fLocation = folder;
  // Cleared before Refill, or a hidden name revealed in the folder before could show up in this
  // one as well.
  fRevealName.clear();
  Refill();
  // Reset before the procedure hears of the new folder, so that a state it sets in answer is kept.
  fActionState = kNavNormalState;
  Send(NavMessage::kNewLocation);
}

// Folders skip the type test but still go to the filter, which may hide them. Without a type
// popup, fAllFiles only switches the type test off, and the filter still judges files.
bool TNavDialog::Shows(const NavItem& item) const {
  if (!item.isFolder && !fAllFiles && std::find(fTypes.begin(), fTypes.end(), item.fileType) == fTypes.end())
    return false;
  // "All Files" in the type popup shows every file: the filter only narrows the readable ones.
  if (!item.isFolder && fAllFiles && fTypePopup != nullptr) return true;
  return !fFilter || fFilter(item);
}

NavItem TNavDialog::ItemAt(const fs::path& path) {
  std::error_code ignored;
  return ItemAt(fs::directory_entry(path, ignored));
}

NavItem TNavDialog::ItemAt(const fs::directory_entry& entry) {
  NavItem item;
  item.path = entry.path();
  // A folder listing's entry knows its kind already (a link's target is looked at).
  std::error_code kindError;
  // A failed query counts as not a folder. If the file information cannot be read either, fileType
  // keeps its initial value and the item is still answered.
  item.isFolder = entry.is_directory(kindError);
  if (!item.isFolder) {
    FInfo info;
    if (FSpGetFInfo(SpecFromPath(item.path), info) == noErr) item.fileType = info.fdType;
  }
  return item;
}

// Reads the folder afresh and rebuilds what is shown from it. The selection is dropped, since row
// numbers of the old list mean nothing in the new one.
void TNavDialog::Refill() {
  fItems.clear();
  std::error_code ec;
  // The error-code forms do not throw for a folder that cannot be read: the loop ends, and the
  // list holds what was read so far, perhaps nothing.
  for (fs::directory_iterator it(fLocation, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path path = it->path();
    // Hidden, unless the user typed its path.
    if (path.filename().string().rfind('.', 0) == 0 && path.filename().string() != fRevealName) continue;
    NavItem item = ItemAt(*it);
    if (Shows(item)) fItems.push_back(std::move(item));
  }
  std::sort(fItems.begin(), fItems.end(), [](const NavItem& a, const NavItem& b) { return LowerName(a) < LowerName(b); });
  // Row r shows fItems[r - 1]; GetSelection, OpenRow and the browser's drawing rely on it, so the
  // row count has to follow each change of fItems. The row heights are set after the count because
  // they cover the new number of rows.
  fBrowser->SetItemCount(int32_t(fItems.size()), false);
  fBrowser->SetRowHeight(1, fBrowser->GetNumberOfRows(), kRowHeight);
  fBrowser->DeselectAll(false);
  fBrowser->AdjustFrame();
  fBrowserScroller->ScrollTo(VPoint{}, false);
  // The location popup: this folder, then each folder above it.
  fLocationItems.clear();
  std::vector<std::string> names;
  // Fills names and fLocationItems in step, so that a popup item leads to its folder: "/home/data"
  // gives "data", "home" and "/". The tests after the root test end the loop for a path that has
  // no root.
  for (fs::path p = fLocation;; p = p.parent_path()) {
    fLocationItems.push_back(p);
    names.push_back(p == p.root_path() ? std::string("/") : Display(p));
    if (p == p.root_path() || p.parent_path() == p || p.empty()) break;
  }
  fLocationPopup->SetItems(names, false);
  fLocationPopup->SetCurrentItem(1, false);
  ShowLocationInPathField();
  ForceRedraw();
}

void TNavDialog::ShowLocationInPathField() {
  if (fPath == nullptr) return;
  std::string shown = fLocation.string();
  // The closing slash lets the user type a name straight after the folder.
  if (shown.empty() || shown.back() != '/') shown += '/';
  // PathFieldEdited compares the field with this copy. If the field were set without it, the
  // folder shown would pass for a path the user typed.
  fShownPath = UTF8ToMacRoman(shown);
  fPath->SetText(fShownPath, true);
}

// Moves the keyboard to the field that takes paths; false when there is none or it refuses, and
// the browser then treats the key as its own. A character given replaces the text and the
// insertion point goes behind it; 0 leaves the text as it is.
bool TNavDialog::StartTypingPath(char first) {
  // The save dialog takes a path in its name field.
  TEditText* field = fPath != nullptr ? fPath : fName;
  if (field == nullptr || !field->BecomeTarget()) return false;
  if (first != 0) {
    field->SetText(std::string(1, first), true);
    field->SetSelection(1, 1, true);
  }
  return true;
}

// Tells whether the text differs from the folder last put there. Text typed and then changed back
// does not count, and a dialog without a path field answers false.
bool TNavDialog::PathFieldEdited() const { return fPath != nullptr && fPath->GetText() != fShownPath; }

// The message must contain ^0, which ParamText replaces by the path.
void TNavDialog::ReportTypedPath(const std::string& message, const fs::path& path) {
  AlertContent content;
  content.kind = kCautionAlert;
  content.message = message;
  content.buttons = {"OK"};
  content.defaultButton = 1;
  content.cancelButton = 1;
  ParamText(UTF8ToMacRoman(path.string()));
  AlertOrFallback(kNavTypedPathAlert, content);
}

// Selects a file of the folder already listed, widening the listing step by step until the name
// appears. False means that it still does not appear, for instance because the filter refuses it.
bool TNavDialog::RevealFile(const fs::path& file) {
  const std::string name = file.filename().string();
  if (name.rfind('.', 0) == 0) {
    // Refill skips names that begin with a dot except this one, so the other hidden files stay
    // hidden.
    fRevealName = name;
    Refill();
  }
  if (SelectItemNamed(name)) return true;
  // Hidden by the types shown: every file is shown, as the type popup's "All Files" does.
  if (!fAllFiles) {
    // The wider listing remains even if the name is not found in it.
    fAllFiles = true;
    if (fTypePopup != nullptr) fTypePopup->SetCurrentItem(2, true);
    Refill();
  }
  return SelectItemNamed(name);
}

// True means that the typed path has been dealt with, be it by opening, selecting or reporting,
// and the caller must stop. False leaves the decision to the list's selection.
bool TNavDialog::ActOnTypedPath() {
  if (!PathFieldEdited()) return false;
  const fs::path target = ResolveTypedPath(MacRomanToUTF8(fPath->GetText()), fLocation);
  std::error_code ec;
  if (target.empty()) {
    // Emptied: the list's choice stands.
    ShowLocationInPathField();
    return false;
  }
  if (fs::is_directory(target, ec)) {
    // The folder is listed, and the list takes the keyboard: a name's first letters or the arrows
    // choose in it next (Ctrl+L, '/' or '~' go back to the path).
    SetLocation(target);
    fBrowser->BecomeTarget();
    return true;
  }
  // A path that ends in a slash has no file name. Since it is not a directory either, it is
  // reported and no file is looked for.
  const bool folderMeant = !target.has_filename();
  if (folderMeant || !fs::exists(target, ec)) {
    ReportTypedPath("There is no file or folder \xD2^0\xD3.", target);
    fPath->SelectAll(true);
    return true;
  }
  // Besides listing the folder, this puts its path back into the field, which then no longer
  // counts as edited. The DoAction below relies on that: it calls this method again, gets false
  // and goes on to the selected file.
  SetLocation(target.parent_path());
  if (!RevealFile(target)) {
    std::string why;
    // The file is not in fItems, so its item is read from the disk for the caller's explanation.
    if (fOptions.whyNotListed) why = fOptions.whyNotListed(ItemAt(target));
    ReportTypedPath(why.empty() ? std::string("\xD2^0\xD3 cannot be chosen here.") : why, target);
    return true;
  }
  // The open dialog opens the file typed, as its Return does; the choose dialog has selected it.
  if (fDialogKind == NavDialogKind::kGetFile) DoAction();
  return true;
}

// Splits a path typed as the name into folder and name. True means that fLocation and the name
// field now hold the two parts and the save may go on: with /data listed, "out/x.fasta" gives
// /data/out and "x.fasta". False keeps the dialog open.
bool TNavDialog::TakePathFromName() {
  const std::string native = MacRomanToUTF8(GetSaveFileName());
  const fs::path target = ResolveTypedPath(native, fLocation);
  std::error_code ec;
  if (fs::is_directory(target, ec)) {
    // A folder: it is listed, and the name proposed comes back.
    SetLocation(target);
    fName->SetText(fOptions.saveFileName, true);
    fName->SelectAll(true);
    return false;
  }
  const fs::path folder = target.parent_path();
  if (!target.has_filename() || !fs::is_directory(folder, ec)) {
    // Names the missing folder when the path has a file name, else the whole path.
    ReportTypedPath("There is no folder \xD2^0\xD3 to save into.", target.has_filename() ? folder : target);
    fName->SelectAll(true);
    return false;
  }
  SetLocation(folder);
  fName->SetText(UTF8ToMacRoman(target.filename().string()), true);
  return true;
}

// Answers copies, which stay valid when Refill rebuilds fItems.
std::vector<NavItem> TNavDialog::GetSelection() const {
  std::vector<NavItem> selection;
  for (int32_t row : fBrowser->GetSelectedItems())
    if (row >= 1 && size_t(row) <= fItems.size()) selection.push_back(fItems[size_t(row - 1)]);
  return selection;
}

// Compares native names rather than shown ones, as two different names can look alike once
// converted. SelectionChanged is called here so that the procedure learns of this selection as it
// does of a click.
bool TNavDialog::SelectItemNamed(const std::string& nativeName) {
  for (size_t i = 0; i < fItems.size(); ++i) {
    if (fItems[i].path.filename().string() != nativeName) continue;
    fBrowser->SelectItem(int32_t(i + 1), false, true);
    fBrowser->RevealCell(GridCell{int32_t(i + 1), 1});
    SelectionChanged(1);
    return true;
  }
  return false;
}

std::string TNavDialog::GetSaveFileName() const { return fName != nullptr ? fName->GetText() : std::string(); }

void TNavDialog::SetSaveFileName(const std::string& name) {
  if (fName != nullptr) fName->SetText(name, true);
}

// A save answers the target folder as its one item and the name separately; the other kinds answer
// the selected rows, which for a choose dialog may be none.
NavReply TNavDialog::GetReply() const {
  NavReply reply;
  reply.valid = true;
  if (fDialogKind == NavDialogKind::kPutFile) {
    reply.selection.push_back(NavItem{fLocation, true, 0});
    reply.saveFileName = GetSaveFileName();
  } else {
    reply.selection = GetSelection();
  }
  return reply;
}

// Called after the selection has changed, by the browser or by SelectItemNamed. The procedure is
// told before a save takes over the picked file's name, so during kSelectEntry GetSaveFileName
// still answers the old name.
void TNavDialog::SelectionChanged(int32_t clickCount) {
  fActionState = kNavNormalState;
  // Chosen in the list, a file is no longer the path typed half-way: the path field shows the
  // folder again, so that the action button acts on the list.
  if (PathFieldEdited()) ShowLocationInPathField();
  NavCallbackData data;
  data.clickCount = clickCount;
  Send(NavMessage::kSelectEntry, data);
  // Saving: a file picked in the browser gives its name.
  if (fName != nullptr) {
    const std::vector<NavItem> selection = GetSelection();
    // A selected folder, or several items, leave the name the user typed alone.
    if (selection.size() == 1 && !selection[0].isFolder) fName->SetText(Display(selection[0].path), true);
  }
}

void TNavDialog::OpenRow(int32_t row, int32_t clickCount) {
  if (row < 1 || size_t(row) > fItems.size()) return;
  // A copy, because the procedure called below may change the folder, and Refill then empties
  // fItems.
  const NavItem item = fItems[size_t(row - 1)];
  fActionState = kNavNormalState;
  NavCallbackData data;
  data.clickCount = clickCount;
  // The procedure can veto the opening by setting one of the two states tested next. The state is
  // reset before the call, so an earlier veto does not carry over, and again after a veto.
  Send(NavMessage::kOpenSelection, data);
  if ((fActionState & (kNavDontOpenState | kNavDontChooseState)) != 0) {
    fActionState = kNavNormalState;
    return;
  }
  if (item.isFolder) {
    SetLocation(item.path);
    return;
  }
  DoAction();
}

// Carries out the action button. Input that cannot be acted on leaves the dialog open, and only a
// path that reaches Finish ends it.
void TNavDialog::DoAction() {
  if (fEnded) return;
  switch (fDialogKind) {
    case NavDialogKind::kGetFile: {
      // A typed path goes before the selection in the list.
      if (ActOnTypedPath()) return;
      const std::vector<NavItem> selection = GetSelection();
      if (selection.empty()) {
        SysBeep(1);
        return;
      }
      // A single folder is entered, not answered. With several items selected, folders among them
      // are not entered.
      if (selection.size() == 1 && selection[0].isFolder) {
        SetLocation(selection[0].path);
        return;
      }
      if ((fOptions.flags & kNavAllowMultipleFiles) == 0 && selection.size() > 1) {
        SysBeep(1);
        return;
      }
      Finish(NavUserAction::kOpen);
      return;
    }
    case NavDialogKind::kPutFile: {
      {
        // A path typed or pasted as the name: "~/x.fasta", "/data/x.fasta", "out/x.fasta".
        const std::string typed = MacRomanToUTF8(GetSaveFileName());
        // TakePathFromName runs only for text that looks like a path. When it succeeds it has
        // changed the name field, which is why the name is read again below.
        if ((typed.find('/') != std::string::npos || typed == "~" || typed.rfind("~/", 0) == 0) && !TakePathFromName())
          return;
      }
      const std::string name = GetSaveFileName();
      const std::string native = MacRomanToUTF8(name);
      // What is left must be a plain name inside fLocation: an empty one, "." and ".." name no
      // file, and a slash would lead to another folder.
      if (name.empty() || native == "." || native == ".." || native.find('/') != std::string::npos) {
        SysBeep(1);
        fName->SelectAll(true);
        return;
      }
      std::error_code ec;
      const fs::path target = fLocation / native;
      // The name of an existing folder opens that folder, so the question about replacing is put
      // only for something that is not a folder.
      if (fs::is_directory(target, ec)) {
        SetLocation(target);
        return;
      }
      // The file of an open document is refused before the question whether to replace it; the
      // dialog stays for another name.
      const TDocument* exported = fOptions.parentWindow != nullptr ? fOptions.parentWindow->GetDocument() : nullptr;
      if (!MayWriteChosenFile(target, COwnFile{exported, OwnFileChoice::kIsExportedOnto})) {
        fName->SelectAll(true);
        return;
      }
      if (fs::exists(target, ec) && !ConfirmReplace(name)) return;
      Finish(NavUserAction::kSaveAs);
      return;
    }
    // Unlike opening, choosing needs no selected row.
    case NavDialogKind::kChooseObject:
      if (ActOnTypedPath()) return;
      Finish(NavUserAction::kChoose);
      return;
  }
}

void TNavDialog::DoCancel() { Finish(NavUserAction::kCancel); }

void TNavDialog::Finish(NavUserAction action) {
  if (fEnded) return;
  // Set before the procedure is called, so that an action or cancel arriving while it runs does
  // not end the dialog a second time.
  fEnded = true;
  std::error_code ec;
  // The caller's private folder is not remembered for later dialogs. fs::equivalent compares the
  // folders on disk, so another spelling or a link still matches; if the comparison fails it
  // answers false and the folder is remembered.
  if (fOptions.privateFolder.empty() || !fs::equivalent(fLocation, fOptions.privateFolder, ec)) RememberDialogFolder(fLocation);
  // The window closes whatever the caller's handling of the end does.
  ScopeGuard close([this, action] {
    if (TDialogBehavior* behavior = GetDialogBehavior(this))
      behavior->SetDismissed(action == NavUserAction::kCancel ? kNavCancelID : kNavActionID);
    fRunning = false;
    Close();
  });
  // The window is still open during both messages, so the procedure can call GetReply. It closes
  // when this method is left, also by an exception, and callers should therefore return without
  // touching the dialog again.
  NavCallbackData data;
  data.action = action;
  Send(NavMessage::kUserAction, data);
  Send(NavMessage::kTerminate);
}

void TNavDialog::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == mButtonHit && source == fAction) {
    DoAction();
  } else if (eventNumber == mButtonHit && source == fCancel) {
    DoCancel();
  } else if (eventNumber == mPopupHit && source == fLocationPopup) {
    const int16_t item = fLocationPopup->GetCurrentItem();
    // Popup items count from 1 and fLocationItems from 0. Item 1 is the present folder, so
    // choosing it just lists it again.
    if (item >= 1 && size_t(item) <= fLocationItems.size()) SetLocation(fLocationItems[size_t(item - 1)]);
  } else if (eventNumber == mPopupHit && source == fTypePopup) {
    // Without types there is nothing to narrow by, so "Readable Files" then lists all files too.
    fAllFiles = fTypes.empty() || fTypePopup->GetCurrentItem() == 2;
    Refill();
  } else if (eventNumber == mPopupHit && source == fFormatPopup) {
    NavCallbackData data;
    // Popup items count from 1 but popupIndex from 0: the second format is reported as 1.
    data.popupIndex = fFormatPopup->GetCurrentItem() - 1;
    Send(NavMessage::kPopupMenuSelect, data);
  } else if (eventNumber == kNavOpenRowEvent && source == fBrowser) {
    // The row is taken from the selection, which the double click has left on it.
    const GridCell cell = fBrowser->FirstSelectedCell();
    OpenRow(cell.row, 2);
  } else {
    THIWindow::HandleEvent(eventNumber, source, event);
  }
}

// ---- TNavBrowser ----

TNavBrowser::TNavBrowser(TNavDialog* dialog) : fDialog(dialog) {
  fDoubleClickEvent = kNavOpenRowEvent;
  fSingleSelection = (dialog->GetOptions().flags & kNavAllowMultipleFiles) == 0;
  SetSizeDeterminer(sizeSuperView, sizeVariable);
}

// A row outside the present list answers an empty text, so a stale row number does no harm.
std::string TNavBrowser::GetItemText(int32_t item) const {
  const std::vector<NavItem>& items = fDialog->GetListedItems();
  if (item < 1 || size_t(item) > items.size()) return {};
  return Display(items[size_t(item - 1)].path);
}

void TNavBrowser::DrawCell(const GridCell& cell, const VRect& rect) {
  const std::vector<NavItem>& items = fDialog->GetListedItems();
  if (cell.row < 1 || size_t(cell.row) > items.size()) return;
  const Rect r = ViewToQDRect(rect);
  // In a row 18 high that starts at 0, 0 the icon takes 3 to 15 down and 4 to 18 across, and the
  // text starts at 24.
  const Rect glyph{int16_t(r.top + 3), int16_t(r.left + 4), int16_t(r.bottom - 3), int16_t(r.left + 4 + kGlyphWidth - 6)};
  if (items[size_t(cell.row - 1)].isFolder) DrawFolderGlyph(glyph);
  else DrawDocumentGlyph(glyph);
  FontInfo fi{};
  GetFontInfo(&fi);
  // Centres the line: in 18 pixels, ascent 12 and descent 3 leave 3, of which 1 goes above, so the
  // baseline is at 13.
  MoveTo(int16_t(r.left + kGlyphWidth + 4), int16_t(r.top + (r.bottom - r.top - (fi.ascent + fi.descent)) / 2 + fi.ascent));
  // A Pascal string holds at most 255 characters; Mac Roman uses one byte for each, so the cut
  // does not split one.
  DrawString(GetItemText(cell.row).substr(0, 255));
}

// Ctrl+L keeps the path in the field, while '/' and '~' start a new one with that character. If no
// field takes the keyboard, the key goes on to the list.
bool TNavBrowser::DoKeyEvent(TToolboxEvent* event) {
  const uint8_t ch = event->fCharacter;
  const bool ctrlL = event->IsCommandKeyPressed() && (ch == 'l' || ch == 'L');
  if ((ctrlL || ch == '/' || ch == '~') && fDialog->StartTypingPath(ctrlL ? 0 : char(ch))) return true;
  return TTextListView::DoKeyEvent(event);
}

// The inherited method runs first, so that the dialog sees the new selection. A change without an
// event, or with a click count of 0, is reported as one click.
void TNavBrowser::SelectionChangedByUser(TToolboxEvent* event) {
  TTextListView::SelectionChangedByUser(event);
  fDialog->SelectionChanged(event != nullptr ? std::max<int32_t>(1, event->fClickCount) : 1);
}

// ---- TDataBrowser ----

TDataBrowser::TDataBrowser() { fDoubleClickEvent = kNavOpenRowEvent; }

// Each callback may be empty and is tested before use. Setting them does not redraw; SetRowCount
// does.
void TDataBrowser::SetCallbacks(ItemDataProc itemData, NotificationProc notification, MarkPainter marks) {
  fItemData = std::move(itemData);
  fNotification = std::move(notification);
  fMarks = std::move(marks);
}

// Drops the selection before the count changes, so that no row beyond the new end stays selected.
// Calling it with the same count clears the selection and redraws the rows.
void TDataBrowser::SetRowCount(int32_t count) {
  DeselectAll(false);
  SetItemCount(count, false);
  SetRowHeight(1, GetNumberOfRows(), kRowHeight);
  AdjustFrame();
  ForceRedraw();
}

// Texts are not stored: the callback is asked each time, so it has to be able to answer for rows 1
// up to the count.
std::string TDataBrowser::GetItemText(int32_t item) const {
  if (item < 1 || item > GetNumberOfRows() || !fItemData) return {};
  return fItemData(item).text;
}

void TDataBrowser::DrawCell(const GridCell& cell, const VRect& rect) {
  if (cell.row < 1 || cell.row > GetNumberOfRows() || !fItemData) return;
  const ItemData data = fItemData(cell.row);
  const Rect r = ViewToQDRect(rect);
  int16_t left = int16_t(r.left + 4);
  // The text moves right only for a row that has a mark and a painter to draw it: it starts 24
  // pixels in, else 4.
  if (data.mark != 0 && fMarks) {
    fMarks(data.mark, Rect{int16_t(r.top + 3), left, int16_t(r.bottom - 3), int16_t(left + kGlyphWidth - 6)});
    left = int16_t(left + kGlyphWidth);
  }
  FontInfo fi{};
  GetFontInfo(&fi);
  MoveTo(left, int16_t(r.top + (r.bottom - r.top - (fi.ascent + fi.descent)) / 2 + fi.ascent));
  DrawString(data.text.substr(0, 255));
}

void TDataBrowser::SelectionChangedByUser(TToolboxEvent* event) {
  TTextListView::SelectionChangedByUser(event);
  if (fNotification) fNotification(GetSelectionAnchor(), Notification::kSelectionChanged);
}

// Its own double click stops here and goes to the callback as the selected row; other events take
// the inherited way.
void TDataBrowser::HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) {
  if (eventNumber == kNavOpenRowEvent && source == this) {
    if (fNotification) fNotification(FirstSelectedCell().row, Notification::kDoubleClick);
    return;
  }
  TTextListView::HandleEvent(eventNumber, source, event);
}

int32_t TDataBrowser::GetSelectionAnchor() const { return FirstSelectedCell().row; }

// ---- Glyphs ----

void DrawFolderGlyph(const Rect& box) {
  // The tab covers the left half and overlaps the body by one pixel row, so no gap shows between
  // them. The port's colour is saved and put back, since the row's text is drawn after the icon.
  const int16_t tabRight = int16_t(box.left + (box.right - box.left) / 2);
  Rect body{int16_t(box.top + 3), box.left, box.bottom, box.right};
  Rect tab{box.top, box.left, int16_t(box.top + 4), tabRight};
  RGBColor saved;
  GetForeColor(&saved);
  const RGBColor fill{0x7A00, 0xA8FF, 0xDD00};
  RGBForeColor(&fill);
  PaintRect(&tab);
  PaintRect(&body);
  RGBForeColor(&saved);
}

void DrawDocumentGlyph(const Rect& box) {
  Rect page{box.top, int16_t(box.left + 1), box.bottom, int16_t(box.right - 1)};
  EraseRect(&page);
  FrameRect(&page);
  // Lines of text two pixels apart that stop short of the page's lower edge: a page from 3 to 15
  // gets them at 6, 8, 10 and 12.
  for (int16_t v = int16_t(page.top + 3); v < page.bottom - 2; v = int16_t(v + 2)) {
    MoveTo(int16_t(page.left + 2), v);
    LineTo(int16_t(page.right - 3), v);
  }
}

// TNavBrowser is not registered: it cannot be made without the dialog that its constructor takes.
void RegisterNavDialogClasses() { RegisterClass<TDataBrowser>("TDataBrowser"); }
