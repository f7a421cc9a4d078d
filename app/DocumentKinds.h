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
// String list of the document-kind messages (item 1: a file that is not a document of the
// program although its name says so).
constexpr ResID kDocumentKindMessages = 1012;

// The three kinds of document.
enum class DocumentKind { kNone, kNotebook, kDNA, kPeptide };
DocumentKind KindOfCommand(CommandNumber command);

// Makes a document of a kind for a file (null for a new document).
using DocumentMaker = std::function<TViewDocument*(TFile* file)>;
void RegisterDocumentMaker(DocumentKind kind, DocumentMaker maker);

// None for commands outside the table or a kind whose class is not linked in.
TViewDocument* MakeDocument(CommandNumber command, TFile* file);
// A data-fork file object with creator 'Quil' and the kind's type, not held open; other
// commands get a text file ('TEXT', 'MSWD', held open).
std::unique_ptr<TFile> MakeFile(CommandNumber command);
std::vector<OSType> GetOpenFileTypes(CommandNumber command);
// Option flags added to the open and save dialogs' options.
uint32_t GetDialogOptionFlags(CommandNumber command);
// Whether the name carries one of the kinds' extensions (".nuc", ".pep", ".nbk"): the file type.
OSType FileTypeFromName(const std::string& name);
// The command that opens the file (0 when none does); the file's type is read (errors thrown).
CommandNumber RefineCommandForFile(CommandNumber command, TFile* file);
bool CanOpenFile(CommandNumber command, TFile& file);
// The open command for a file; a file that passed CanOpenFile by its name but is no document of
// the program (a text file named "x.nuc") is refused with a message instead of doing nothing.
CommandNumber CommandForOpeningFile(CommandNumber command, TFile& file);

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
