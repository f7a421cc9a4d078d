// The dialogs that move sequences between sequence documents and files, and that choose the
// input sequences of an analysis. Each is a navigation dialog (platform/framework/NavDialogs.h)
// whose custom area holds the controls of a nib window of the views resource file:
//
// - SequenceImporter (nib "SequenceImporter"): picks one or several files to import into a new or
//   an open sequence document of a kind, with a popup of formats preset from the detected format
//   of the one file selected (several files are each read in the format detected in it). Its
//   caller reads each file into the document when the user confirms.
// - SequenceExporter: a save dialog shown on the document's window with a popup of the
//   interchange formats; it writes the sequences of a tree that pass a filter.
// - SequenceChooser (nib "SequenceChooser"): the file browser beside a list of the sequences of
//   the sequence file selected in it and a list of what was chosen so far, with buttons to add and
//   remove, and a button that jumps to the token folder, where open documents stand as files.
//   The caller takes the chosen specifiers when the user clicks Done.
//
// Importer and exporter delete themselves when their dialog ends; the chooser's caller deletes it
// after RunChooser returned.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "platform/files/Files.h"
#include "sequence/SequenceTree.h"
#include "ui/NibWindows.h"

class MSequenceDocument;
class TNavDialog;
class TSequenceSpecifier;
class TSequenceSpecifierList;
class TWindow;
enum class NavMessage;
struct NavCallbackData;

// ---- Resources ----
constexpr const char* kSequenceImporterNib = "SequenceImporter";
constexpr const char* kSequenceChooserNib = "SequenceChooser";
constexpr ResID kExportFormatMenu = 11001;
constexpr ResID kExportNameDialog = 1108;
constexpr int16_t kExportNameTooLongItem = 61;  // string list 11007
constexpr size_t kMaxExportNameLength = 31;
// Preference block: one byte, the format code of the last export (the export dialog starts there).
constexpr ResID kExportFormatBlock = 11001;

// The handler identifiers of the sequence document kinds.
constexpr OSType kDNAHandlerID = 'nucl';
constexpr OSType kPeptideHandlerID = 'amin';
int32_t SequenceKindOfHandler(OSType handlerId);  // 1, 2, or 0

// ---- Format tables ----
// The import popup's item (from 1) for a detected format code, and back.
int16_t ImportItemForFormat(int32_t formatCode);
int32_t ImportFormatForItem(int16_t item);
// The format of the export popup's item index (from 0); an index of 11 or more is a broken
// contract.
int32_t ExportFormatForIndex(int32_t index);
// The export popup's index (from 0) that writes the format.
int32_t ExportIndexForFormat(int32_t formatCode);
// The name an export of the format proposes: the name with the format's extension ("fasta",
// "gb", "txt" for the formats without one of their own) in place of an extension the program
// knows; without one when the export makes a folder of one file per sequence.
enum class ExportTarget { kFile, kFolder };
std::string ExportNameForFormat(const std::string& name, int32_t formatCode, ExportTarget target);
// The format the export dialog starts with: the one exported last (kept in the preferences),
// tagged text when none is kept.
int32_t RememberedExportFormat();

// Cuts the name before the first full stop among its fifth-last to second-last characters (an
// extension of one to four characters); other names are left as they are.
std::string RemoveTrailingExtension(const std::string& name);

// ---- Import ----

class SequenceImporter;

// What the application does with the importer's choice: reads the chosen file into the target
// document (a new one when it is null) as the chosen format. With several files it is called once
// for each; after the first has made a new document, the caller sets it as the target
// (SetTargetDocument) so that the others go into it too.
class SequenceImporterCaller {
 public:
  virtual ~SequenceImporterCaller() = default;
  virtual void ImportChosenFile(SequenceImporter& importer) = 0;
};

class SequenceImporter : public NibWindow, public CommandHandler {
 public:
  // handlerId: kDNAHandlerID or kPeptideHandlerID, which documents it offers as targets.
  SequenceImporter(SequenceImporterCaller* caller, OSType handlerId);
  ~SequenceImporter() override;

  // Creates and runs the get-file dialog; the importer deletes itself when the dialog ends.
  void RunImporter();

  // The format the chosen file is read as: the popup's with one file, the detected one with
  // several.
  int32_t ChosenFormatCode() const;
  // The open document of the importer's kind whose title is the target popup's item, or null.
  MSequenceDocument* ChosenTargetDocument() const;
  const FSSpec& GetChosenFile() const { return fChosenFile; }
  MSequenceDocument* GetTargetDocument() const { return fTarget; }
  void SetTargetDocument(MSequenceDocument* target) { fTarget = target; }
  OSType GetHandlerID() const { return fHandlerID; }
  TNavDialog* GetDialog() const { return fDialog; }

  bool DeletesOnClose() override { return false; }

 private:
  void HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data);
  void FillTargetPopup();
  void SelectEntry(TNavDialog& dialog);
  void ConfirmImport(TNavDialog& dialog);

  SequenceImporterCaller* fCaller;
  NibControl fContainer;
  PopupButton fTargetPopup;
  PopupButton fFormatPopup;
  NibControl fNote;
  TNavDialog* fDialog = nullptr;
  FSSpec fChosenFile;
  int32_t fDetectedFormat = -1;  // while several files are imported: the chosen file's format
  std::string fNoteText;         // the note under the popups, as the resource has it
  MSequenceDocument* fTarget = nullptr;
  OSType fHandlerID;
};

// ---- Export ----

class SequenceExporter : public CommandHandler {
 public:
  // Stores its arguments, proposes the format exported last (tagged text the first time) with a
  // name of its extension, and at once runs the save dialog on the window. A proposed name the
  // user will not shorten to 31 characters cancels silently (thrown).
  SequenceExporter(TSequenceTree* tree, uint16_t filter, TWindow* parentWindow, const Str255& proposedName);
  ~SequenceExporter() override;

  int32_t GetFormatCode() const { return fFormat; }
  const Str255& GetProposedName() const { return fProposedName; }
  TNavDialog* GetDialog() const { return fDialog; }

 private:
  // Asks for a name of at most 31 characters while the proposed one is longer (dialog 1108).
  void CheckExportName();
  void HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data);
  void Export(TNavDialog& dialog);
  // The name proposed for the format: a file's, or the folder's that GCG and plain text make of
  // several sequences.
  std::string NameForFormat(const std::string& name) const;

  TSequenceTree* fTree;
  uint16_t fFilter;
  TNavDialog* fDialog = nullptr;
  TWindow* fParentWindow;
  Str255 fProposedName;
  FSSpec fChosenFile;
  int32_t fFormat = 2;
};

// ---- The chooser ----

class SequenceChooser;

class SequenceChooserCaller {
 public:
  virtual ~SequenceChooserCaller() = default;
  // 1 nucleotide, 2 peptide: the only kind the chooser offers.
  virtual int32_t GetSequenceKind() = 0;
  // The user confirmed: the caller takes over the chooser's chosen specifiers.
  virtual void SequencesChosen(SequenceChooser& chooser) = 0;
};

// The marks of the chosen list's rows.
enum class SpecifierIcon : int16_t { kNone = 0, kDNASequence, kPeptideSequence, kDNAFile, kPeptideFile, kFolder };

class SequenceChooser : public NibWindow, public CommandHandler {
 public:
  explicit SequenceChooser(SequenceChooserCaller* caller);
  ~SequenceChooser() override;

  // Creates and runs the dialog; returns when it has closed.
  void RunChooser();
  TSequenceSpecifierList& GetChosenList() { return *fChosen; }
  const TSequenceNameTree& GetNameTree() const { return fNames; }
  const FSSpec& GetListedFile() const { return fListedFile; }
  int32_t GetKind() const { return fKind; }
  TNavDialog* GetDialog() const { return fDialog; }
  SpecifierIcon GetSpecifierIcon(TSequenceSpecifier& specifier);

  // The commands of the nib's buttons: 'addo', 'adds', 'remi', 'toke'.
  OSStatus HandleCommand(EventHandlerCallRef next, CarbonEvent& event) override;
  bool DeletesOnClose() override { return false; }

  // The titles of the location button.
  static constexpr const char* kShowOpenDocumentsTitle = "Show Open Sequence Documents";
  static constexpr const char* kGoBackTitle = "Go Back To Previous Location";

 private:
  void HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data);
  void SelectEntry(TNavDialog& dialog, int32_t clickCount);
  void AddSelectedItem();
  void AddSelectedSequences();
  void RemoveChosen();
  void ToggleTokenFolder();
  void RebuildChosenList();
  void RebuildSequenceList();
  std::filesystem::path TokenFolder() const;

  SequenceChooserCaller* fCaller;
  NibControl fContainer;
  NibControl fControl102;
  NibControl fLocationButton;
  NibControl fSequenceListControl;
  NibControl fChosenListControl;
  NibControl fAddButton;
  NibControl fRemoveButton;
  OSType fTokenType = kUnknownType;
  OSType fSavedType = kUnknownType;
  TNavDialog* fDialog = nullptr;
  bool fDoubleClick = false;
  FSSpec fListedFile;
  FSSpec fSelectedItem;
  TSequenceNameTree fNames;
  std::unique_ptr<TSequenceSpecifierList> fChosen;
  int32_t fKind = 0;
  std::string fPreviousLocation;  // the folder shown before the token folder
};
