// Document kinds: which document each command makes, which files open as which kind, the file
// objects made for saving, the New dialog (window 1201), and the window commands: the Windows
// menu and stacking.
//
// Commands: notebook new 11, open 21, import 25, file type 1031; DNA sequence document 12, 22,
// 26, 1032; peptide sequence document 13, 23, 27, 1033. Command 10 is New (the dialog), 41 a new
// notebook, 20 and 43 open a file whose type decides. File types 'Ntbk', 'SeqD', 'SeqP'; a file
// without a type is known by ".nuc", ".pep" or ".nbk" anywhere in its name.
//
// The document classes (notebook, sequence documents) are registered here by their modules with
// RegisterDocumentMaker when they are linked in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class CStream_AC;
struct FSSpec;
class TFile;
class TViewDocument;
class TWindow;

enum : CommandNumber {
  kNewCommand = 10,
  kNewNotebookCommand = 11,
  kNewDNACommand = 12,
  kNewPeptideCommand = 13,
  kOpenCommand = 20,
  kOpenNotebookCommand = 21,
  kOpenDNACommand = 22,
  kOpenPeptideCommand = 23,
  kImportNotebookCommand = 25,
  kImportDNACommand = 26,
  kImportPeptideCommand = 27,
  kNewNotebookShortcutCommand = 41,
  kOpenAnyCommand = 43,
  kStackWindowsCommand = 401,
  kNotebookFileCommand = 1031,
  kDNAFileCommand = 1032,
  kPeptideFileCommand = 1033,
};

constexpr OSType kNotebookFileType = 'Ntbk';
constexpr OSType kDNAFileType = 'SeqD';
constexpr OSType kPeptideFileType = 'SeqP';
constexpr ResID kNewDocumentDialog = 1201;
constexpr ResID kWindowsMenuStrings = 1000;
// What the user is told when a document cannot be made or a file cannot be opened as one: the
// lines of string list 1012 (^0 the file's name, ^1 a kind's name, ^2 a menu or menu item), the
// kinds' names of string list 1013 (notebook, DNA and protein sequence document) and the table
// kinds' names of string list 1014 (by file type 'Tab4' to 'Tab9'), shown in alert 1012.
constexpr ResID kDocumentKindMessages = 1012;
constexpr ResID kDocumentKindNames = 1013;
constexpr ResID kTableKindNames = 1014;
constexpr ResID kCannotMakeOrOpenAlert = 1012;
enum : int16_t {
  kCannotOpenItem = 1,            // "“^0” cannot be opened."
  kNotADocumentItem = 2,          // an unknown file
  kNamedLikeADocumentItem = 3,    // a file whose name ends like a document's
  kCannotMakeItem = 4,            // "Quillon cannot make a new ^1."
  kIsAKindNotHereItem = 5,        // an own document of a kind the program does not have
  kKindNotHereItem = 6,           // the reason a new document of that kind cannot be made
  kIsASequenceFileItem = 7,       // "“^0” is ^1 sequence file, …" (^1 "a GenBank")
  kImportThroughItem = 8,         // … through ^2 (the import command's menu and item)
  kImportNotHereItem = 9,         // … through File > Import, which this version does not have
  kIsATableItem = 10,             // "“^0” is a ^1, …"
  kTablesThroughItem = 11,        // … through the ^2 menu
  kTablesNotHereItem = 12,        // … through the Tables menu, which this version does not have
  kIsAFolderItem = 13,            // what stands at the file's place is a folder,
  kIsAPipeItem = 14,              // a named pipe,
  kIsADeviceItem = 15,            // a device,
  kIsNotAFileItem = 16,           // or something else that is not a file (a socket),
  kIsALinkLoopItem = 17,          // or a symbolic link that leads round to itself
};
// The commands by which sequence files and tables come in: the sequence imports (26, 27) and the
// table menu's new-from-copy and edit commands.
constexpr CommandNumber kNewTableFromCopyCommand = 24001;
constexpr CommandNumber kEditUserTableCommand = 24002;

// The three kinds of document.
enum class DocumentKind { kNone, kNotebook, kDNA, kPeptide };
DocumentKind KindOfCommand(CommandNumber command);

// Makes a document of a kind for a file (null for a new document).
using DocumentMaker = std::function<TViewDocument*(TFile* file)>;
void RegisterDocumentMaker(DocumentKind kind, DocumentMaker maker);

// None for commands outside the table or a kind whose class is not linked in.
TViewDocument* MakeDocument(CommandNumber command, TFile* file);
// Whether the kind's document class is part of the program.
bool HasDocumentMaker(DocumentKind kind);
// A data-fork file object with creator 'Quil' and the kind's type, not held open; other
// commands get a text file ('TEXT', 'MSWD', held open).
std::unique_ptr<TFile> MakeFile(CommandNumber command);
std::vector<OSType> GetOpenFileTypes(CommandNumber command);
// Option flags added to the open and save dialogs' options.
uint32_t GetDialogOptionFlags(CommandNumber command);
// Whether the name carries one of the kinds' extensions (".nuc", ".pep", ".nbk"): the file type.
OSType FileTypeFromName(const std::string& name);

// ---- Kinds told by a file's content ----
// A file keeps its kind in an attribute, which copies made by other programs lose (cp, a zip
// archive, scp, a USB stick); its name's extension may then say another kind, or none. Each kind's
// module registers a recognizer, which reads a file's document data (the main stream after the
// view document's fields, gStreamVersion the file's version) as its kind's document stores it:
// true when it is one. The data must be read whole. `named` is the kind the file's name says, for
// content that fits several kinds (a sequence document without sequences). A recognizer answers
// bad bytes by throwing, as readers do, or with false.
using DocumentRecognizer = std::function<bool(CStream_AC& data, DocumentKind named)>;
void RegisterDocumentRecognizer(DocumentKind kind, DocumentRecognizer recognizer);
// The kind whose recognizer reads the file's content whole (notebook, DNA, peptide tried in that
// order); kNone when none does: no document of the program, or a damaged one. Shows nothing.
DocumentKind DocumentKindOfContent(TFile& file);
// The file's type as opening takes it: the type stored with the file; without one, the type of
// the kind its content is; else the type guessed from its name (FileTypeFromName, or the file
// system's guess). The file's codes are read (errors thrown).
OSType DocumentTypeOfFile(TFile& file);
// The type of a saved file whose content is read without opening it (the sequences an analysis
// takes from a saved document): the type stored with the file; without one, the type of the kind
// its content is, 0 when the content is no document of the program. Unlike opening, the name's
// extension is not taken: a notebook or damaged bytes named ".nuc" hold no sequences to read.
OSType StoredOrContentFileType(const FSSpec& file);
// The command that opens the file (0 when none does); the file's type is read (errors thrown).
CommandNumber RefineCommandForFile(CommandNumber command, TFile* file);
bool CanOpenFile(CommandNumber command, TFile& file);
// The open command for a file whose kind of document the program can make. Any other file is
// refused with a message that says what is true (RefuseToOpenFile).
CommandNumber CommandForOpeningFile(CommandNumber command, TFile& file);

// The two lines of a refusal: what cannot be done, and why.
struct DocumentRefusal {
  std::string what;  // Mac OS Roman
  std::string why;
};
// A new document of the command's kind cannot be made: the kind is not part of the program.
DocumentRefusal DescribeNewDocumentRefusal(CommandNumber command);
// The file cannot be opened as a document. What stands at its place when it is not a file (a
// folder, a named pipe, a device) is named first. Else refined is the command that would open it (0 when no
// kind of document takes it): a kind the program does not have is named; otherwise the file is
// looked at: a table of the table menus, a sequence file in a text format (which comes in by
// import; the format named by the program's services), a file named like a document that is not
// one, or a file the program does not know.
DocumentRefusal DescribeFileRefusal(CommandNumber refined, TFile& file);
// A document file whose content cannot be read: it is named and called damaged, as files refused
// for what they are (DescribeFileRefusal) are.
DocumentRefusal DescribeDamagedFile(const TFile& file);
// A file (named, Mac OS Roman) whose opening failed with an error that does not name it: the
// file is named first, then the failure's message and reason, as the error alert gives them.
DocumentRefusal DescribeFailedFile(const std::string& name, int32_t error, int32_t message, const std::string& detail);
// "Menu > Item" of the command in the menu bar (the item's ellipsis left out); empty when no
// menu of the bar holds it.
std::string MenuPathOfCommand(CommandNumber command);
// Shows the refusal (alert 1012) and fails silently: the user has been told.
[[noreturn]] void ShowRefusal(const DocumentRefusal& refusal);
// For a command of none of the kinds, kindNotAvailableErr is thrown instead.
[[noreturn]] void RefuseNewDocument(CommandNumber command);
[[noreturn]] void RefuseToOpenFile(CommandNumber refined, TFile& file);
[[noreturn]] void RefuseDamagedFile(const TFile& file);

// The New dialog (window 1201): its cluster 'clus' shows the kind chosen last in this run
// ('note' 11 at start, 'dna ' 12, 'pept' 13), its field 'name' the framework's title for the
// next untitled document. Answers false when cancelled; confirmed ('ok  '), the kind chosen is
// remembered. A window without its cluster or field is a broken contract.
bool RunNewDocumentDialog(CommandNumber& kind, std::string& title);
CommandNumber GetLastNewDocumentKind();
// The framework's title for the next untitled document.
Str255 GetDefaultNewDocumentTitle();
// Message of a new document that could not be made (string list 130, item 5).
constexpr int32_t kNewDocumentFailedMessage = 0x00820005;

// ---- The Windows menu ----
struct WindowsMenuItem {
  std::string title;
  int16_t icon = 4;  // 1 DNA, 2 peptide, 3 notebook, 4 anything else
  bool checked = false;
  TWindow* window = nullptr;
};
// The items after the menu's second one, front to back: visible, non-floating windows with a
// title; an empty list means the placeholder (STR# 1000 item 1).
std::vector<WindowsMenuItem> BuildWindowsMenuItems();
// Brings the window of item k (k >= 3) to the front; false when there is none.
bool SelectWindowsMenuItem(int16_t item);

// ---- Stacking ----
// The rectangle a window would take in its standard state: its screen's bounds inset by 4,
// limited by its maximum size (StandardStateOfWindow). A provider replaces it (tests, a window layer with several screens).
using StandardStateProvider = std::function<VRect(TWindow*)>;
void SetStandardStateProvider(StandardStateProvider provider);
VRect StandardStateOfWindow(TWindow* window);
// Stacks the visible, non-floating windows from the top-left corner of their standard-state
// rectangles, 6 right and 20 down each, wrapping within the top-left third.
void StackWindows();
