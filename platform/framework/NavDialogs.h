// The navigation dialogs: choosing a file to open, a file to save into, or files and folders to
// choose, with a custom area that the caller fills with its own controls (a format popup, a list
// of sequences). They are windows of the framework's own views, so they look and behave alike on
// every desktop and can be driven like any other window; the system's file dialogs (FileDialogs.h)
// serve the plain open and save commands.
//
// A dialog has a location popup (the current folder and the folders above it), a browser listing
// the current folder (folders first marked by a folder glyph; what the filter and the types let
// through), for saving a name field and an optional format popup, the custom area, and the cancel
// and action buttons. Double-clicking a folder opens it; double-clicking a file is the action.
// Typing the first letters of a name in the browser selects it; an open dialog that allows
// several files selects them with Shift and Ctrl, by mouse or arrow keys.
//
// A path may be typed or pasted instead of browsing (FileDialogs.h says how it is read): into
// the path field of the open and choose dialogs, which shows the folder listed, and into the
// name field of the save dialog. A folder typed is listed; a file typed is selected (and opened
// by the open dialog); the save dialog saves under the name typed in the folder typed. A path
// that leads nowhere is said so in an alert, and the dialog stays. So does a save into the file of a
// document open in the program (FileDialogs.h: MayWriteChosenFile).
//
// Every dialog starts in the last folder a dialog ended in (FileDialogs.h: LastDialogFolder,
// kept across runs), else in the start folder (SetStartFolder), else in the home folder.
//
// The caller hears of the dialog's life through its event procedure, in this order: kCustomize
// (it sets the custom area's size), kStart (it fills the area), then any of kNewLocation,
// kSelectEntry, kOpenSelection (a double click; the caller may set an action state that keeps the
// dialog from acting on it), kPopupMenuSelect (the save dialog's format popup), then kUserAction
// (the action or cancel button) and kTerminate, after which the dialog's window closes by itself.
// An application-modal dialog runs a nested loop until it has ended; a window-modal one (a sheet
// of its parent window) returns from Run at once and ends later.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/framework/FileDialogs.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/HIEvents.h"

class TEditText;
class TPopup;
class TButton;
class TStaticText;

// Option flags, besides kNavAllFilesInPopup and kNavAllowMultipleFiles.
enum : uint32_t {
  kNavNoTypePopup = 0x0001,
  kNavSelectDefaultLocation = 0x0400,  // start in the default place: every dialog does (see above)
  kNavPreserveSaveFileExtension = 0x20000,
};

enum class NavDialogKind { kGetFile, kPutFile, kChooseObject };
// kModeless: the dialog runs beside the other windows; Run returns at once, as for a sheet.
enum class NavModality { kApplicationModal, kWindowModal, kModeless };
enum class NavMessage { kCustomize, kStart, kTerminate, kNewLocation, kSelectEntry, kOpenSelection, kPopupMenuSelect, kUserAction };
enum class NavUserAction { kNone, kCancel, kOpen, kSaveAs, kChoose };
// Action states the caller may set while it handles a message.
enum : uint32_t {
  kNavNormalState = 0,
  kNavDontOpenState = 1,
  kNavDontSaveState = 2,
  kNavDontChooseState = 4,
};

// Identifiers of the dialog's views (for the tests that drive it).
enum : IDType {
  kNavMessageID = 'mesg',
  kNavLocationID = 'locn',
  kNavBrowserID = 'brow',
  kNavTypePopupID = 'ftyp',
  kNavNameID = 'name',
  kNavPathID = 'path',
  kNavFormatPopupID = 'frmt',
  kNavCustomAreaID = 'cust',
  kNavCancelID = 'cncl',
  kNavActionID = 'actn',
};

struct NavItem {
  std::filesystem::path path;
  bool isFolder = false;
  OSType fileType = 0;
};

struct NavDialogOptions {
  uint32_t flags = 0;
  std::string clientName;         // Mac OS Roman, as are the texts below
  std::string windowTitle;        // empty: the client's name
  std::string actionButtonLabel;  // empty: Open, Save or Choose
  std::string message;
  std::string saveFileName;
  std::vector<std::string> popupItems;  // the save dialog's format popup (none: no popup)
  NavModality modality = NavModality::kApplicationModal;
  TWindow* parentWindow = nullptr;
  // Where the dialog starts; empty: the last folder a dialog ended in (see above).
  std::filesystem::path startFolder;
  // A folder of the program's own that the dialog may show but that is not the user's place: a
  // dialog that ends there leaves the last folder used as it was.
  std::filesystem::path privateFolder;
  // Why a file typed in the path field cannot be chosen (what the dialog lists leaves it out), as
  // an alert's text whose ^0 is the path (Mac OS Roman); empty: it is said only that the file
  // cannot be chosen here.
  std::function<std::string(const NavItem& item)> whyNotListed;
};

struct NavCallbackData {
  VPoint customSize;           // kCustomize: asked (0, 0 the first time) and answered
  int32_t popupIndex = -1;     // kPopupMenuSelect: the chosen item, from 0
  NavUserAction action = NavUserAction::kNone;  // kUserAction
  int32_t clickCount = 1;      // kSelectEntry, kOpenSelection
};

struct NavReply {
  bool valid = false;
  std::vector<NavItem> selection;     // open, choose: the chosen items; save: the folder
  std::string saveFileName;           // Mac OS Roman
};

class TNavDialog;
using NavEventProc = std::function<void(TNavDialog& dialog, NavMessage message, NavCallbackData& data)>;
// Whether the browser shows an item (folders are shown whatever the types say).
using NavObjectFilter = std::function<bool(const NavItem& item)>;

class TNavDialog : public THIWindow {
 public:
  // types: the file types a get-file dialog shows (empty: every file); the filter narrows them
  // further. With a type popup, its "Readable Files" shows what both let through and its "All
  // Files" every file.
  static TNavDialog* NewGetFile(const NavDialogOptions& options, std::vector<OSType> types, NavEventProc proc,
                                NavObjectFilter filter = {});
  static TNavDialog* NewPutFile(const NavDialogOptions& options, OSType fileType, OSType creator, NavEventProc proc);
  static TNavDialog* NewChooseObject(const NavDialogOptions& options, NavEventProc proc, NavObjectFilter filter = {});
  ~TNavDialog() override;

  // Customises, starts and shows the dialog (see above). A failure before it is shown closes it
  // and is thrown.
  void Run();
  bool IsRunning() const { return fRunning; }

  NavDialogKind GetDialogKind() const { return fDialogKind; }
  const NavDialogOptions& GetOptions() const { return fOptions; }
  TView* GetCustomArea() const { return fCustomArea; }
  OSType GetSaveFileType() const { return fSaveType; }
  OSType GetSaveCreator() const { return fSaveCreator; }

  const std::filesystem::path& GetLocation() const { return fLocation; }
  // Shows the folder (kNewLocation follows).
  void SetLocation(const std::filesystem::path& folder);
  // The items listed, and those selected in the browser.
  const std::vector<NavItem>& GetListedItems() const { return fItems; }
  std::vector<NavItem> GetSelection() const;
  // Selects the listed item of the name (false when none is listed), as a click would.
  bool SelectItemNamed(const std::string& nativeName);
  NavReply GetReply() const;
  std::string GetSaveFileName() const;  // Mac OS Roman
  // Puts the name into the save dialog's name field (a format chosen changes its extension).
  void SetSaveFileName(const std::string& name);
  void SetActionState(uint32_t state) { fActionState = state; }
  // The path field (the save dialog's name field) takes the keyboard, holding the character typed
  // (0: as it was, all selected).
  bool StartTypingPath(char first);

  // What the buttons and keys do: the action (refused while nothing can be acted on), cancel,
  // and a double click on the browser's row.
  void DoAction();
  void DoCancel();
  void OpenRow(int32_t row, int32_t clickCount);

  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  TEventHandler* Clone() override { return nullptr; }
  void CloseByUser() override { DoCancel(); }

  // The folder a dialog starts in when it has no place of its own (tests set one; by default the
  // user's home folder), and the last folder a dialog ended in.
  static void SetStartFolder(const std::filesystem::path& folder);
  static std::filesystem::path GetStartFolder();

 private:
  friend class TNavBrowser;
  TNavDialog(NavDialogKind kind, const NavDialogOptions& options, NavEventProc proc, NavObjectFilter filter);
  void Build();
  void LayOut();
  void Send(NavMessage message, NavCallbackData& data);
  void Send(NavMessage message);
  void Refill();
  // The item a path is (a folder, or a file with its type).
  static NavItem ItemAt(const std::filesystem::path& path);
  static NavItem ItemAt(const std::filesystem::directory_entry& entry);
  bool Shows(const NavItem& item) const;
  void SelectionChanged(int32_t clickCount);
  void Finish(NavUserAction action);
  void UpdateActionButton();
  // The path field shows the folder listed, ending in '/', so that a name typed after it is a
  // path; answers whether the user typed something else there.
  void ShowLocationInPathField();
  bool PathFieldEdited() const;
  // Goes to the file or folder typed in the path field (see above); false when nothing was typed.
  bool ActOnTypedPath();
  // The save dialog's name field holds a path: its folder is listed and its last part becomes the
  // name; false (and said why) when the folder is not there.
  bool TakePathFromName();
  // Selects the file in the folder listed, showing every file when the types hid it.
  bool RevealFile(const std::filesystem::path& file);
  // "There is no file or folder …" and the like, in an alert.
  void ReportTypedPath(const std::string& message, const std::filesystem::path& path);

  NavDialogKind fDialogKind;
  NavDialogOptions fOptions;
  NavEventProc fProc;
  NavObjectFilter fFilter;
  std::vector<OSType> fTypes;
  bool fAllFiles = false;
  OSType fSaveType = 0;
  OSType fSaveCreator = 0;
  std::filesystem::path fLocation;
  std::vector<std::filesystem::path> fLocationItems;
  std::vector<NavItem> fItems;
  uint32_t fActionState = kNavNormalState;
  bool fRunning = false;
  bool fEnded = false;
  VPoint fCustomSize;

  TStaticText* fMessage = nullptr;
  TPopup* fLocationPopup = nullptr;
  TView* fBrowserFrame = nullptr;
  TScroller* fBrowserScroller = nullptr;
  TScrollBar* fBrowserBar = nullptr;
  class TNavBrowser* fBrowser = nullptr;
  TStaticText* fTypeLabel = nullptr;
  TPopup* fTypePopup = nullptr;
  TStaticText* fNameLabel = nullptr;
  TEditText* fName = nullptr;
  TStaticText* fPathLabel = nullptr;
  TEditText* fPath = nullptr;
  std::string fShownPath;  // what the dialog put in the path field, Mac OS Roman
  std::string fRevealName;  // a hidden file typed in the path field, listed all the same
  TStaticText* fFormatLabel = nullptr;
  TPopup* fFormatPopup = nullptr;
  TView* fCustomArea = nullptr;
  TButton* fCancel = nullptr;
  TButton* fAction = nullptr;
};

// The browser's list: one row per listed item, folders marked with a folder glyph.
class TNavBrowser : public TTextListView {
 public:
  explicit TNavBrowser(TNavDialog* dialog);
  TEventHandler* Clone() override { return nullptr; }
  bool WantsToBeTarget() override { return true; }
  std::string GetItemText(int32_t item) const override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  void SelectionChangedByUser(TToolboxEvent* event) override;
  // '/', '~' and Ctrl+L start a path in the path field (the save dialog's name field), as in the
  // desktop's file dialogs.
  bool DoKeyEvent(TToolboxEvent* event) override;

 private:
  TNavDialog* fDialog;
};

// A list of rows whose texts and marks the caller answers and whose changes it hears (the data
// browser of the choosing dialogs): the item-data callback gives each row's text (and a mark
// drawn before it), the notification callback hears of selection changes and double clicks.
class TDataBrowser : public TTextListView {
 public:
  enum class Notification { kSelectionChanged, kDoubleClick };
  struct ItemData {
    std::string text;  // Mac OS Roman
    int16_t mark = 0;  // 0 none; others the caller's glyphs (DrawMark)
  };
  using ItemDataProc = std::function<ItemData(int32_t row)>;
  using NotificationProc = std::function<void(int32_t row, Notification notification)>;
  using MarkPainter = std::function<void(int16_t mark, const Rect& box)>;

  TDataBrowser();
  TEventHandler* Clone() override { return nullptr; }
  bool WantsToBeTarget() override { return true; }
  void SetCallbacks(ItemDataProc itemData, NotificationProc notification, MarkPainter marks = {});
  // Removes every row and adds count rows, whose data the callback gives when they are drawn.
  void SetRowCount(int32_t count);
  std::string GetItemText(int32_t item) const override;
  void DrawCell(const GridCell& cell, const VRect& rect) override;
  void SelectionChangedByUser(TToolboxEvent* event) override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // The row the last selection change started from (0 when nothing is selected).
  int32_t GetSelectionAnchor() const;

 private:
  ItemDataProc fItemData;
  NotificationProc fNotification;
  MarkPainter fMarks;
};

// Draws the folder glyph in the box (the browser's and the choosers' lists use it).
void DrawFolderGlyph(const Rect& box);
// Draws a document glyph in the box.
void DrawDocumentGlyph(const Rect& box);

// Registers TDataBrowser by name for view resources.
void RegisterNavDialogClasses();
