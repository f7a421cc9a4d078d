#include "sequence/SequenceDialogs.h"

#include <algorithm>
#include <array>
#include <filesystem>

#include "app/BundleInfo.h"
#include "app/DocumentKinds.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileTypes.h"
#include "platform/framework/Application.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Drawing.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTextFiles.h"
#include "sequence/TempSequenceFiles.h"

namespace fs = std::filesystem;

namespace {

// Popup item (from 1) to format code.
constexpr std::array<int32_t, 13> kImportFormats = {
    kSeqFormatNone,    kSeqFormatStrider, kSeqFormatEMBL,   kSeqFormatFitch, kSeqFormatGCG,
    kSeqFormatGenBank, kSeqFormatConstruct, kSeqFormatTagged, kSeqFormatIG,  kSeqFormatNBRF,
    kSeqFormatFASTA,   kSeqFormatPIR,     kSeqFormatPlain};
// Export popup index (from 0) to format code.
constexpr std::array<int32_t, 11> kExportFormats = {3, 4, 5, 6, 7, 2, 8, 9, 10, 11, 12};
// The extension of an exported file, by the export popup's index: the one other programs know
// the format by, else "txt".
constexpr std::array<const char*, 11> kExportExtensions = {"txt", "embl", "txt", "gcg", "gb", "txt",
                                                           "ig",  "nbrf", "fasta", "pir", "txt"};

// Control ids of the nibs.
enum : int32_t {
  kContainerControl = 101,
  kTargetPopupControl = 102,
  kFormatPopupControl = 103,
  kImportNoteControl = 104,
  kChooserNoteControl = 102,
  kLocationButtonControl = 103,
  kSequenceListControl = 104,
  kChosenListControl = 105,
  kAddSequencesControl = 106,
  kRemoveControl = 107,
};

// Chooser commands.
constexpr uint32_t kAddObjectCommand = 'addo';
constexpr uint32_t kAddSequencesCommand = 'adds';
constexpr uint32_t kRemoveCommand = 'remi';
constexpr uint32_t kTokenFolderCommand = 'toke';

constexpr uint16_t kOrdinaryShown = uint16_t(kFilterAll) | kTreeOrdinary | kTreeShown;  // 0x4041

std::string ApplicationName() { return GetBundleName(); }

FSSpec SpecOf(const NavItem& item) { return SpecFromPath(item.path); }

// A listed file's type as the analyses take it: a copy that lost its stored type is the kind of
// document its content is, not what its name's extension says.
OSType DocumentTypeOf(const NavItem& item) { return item.isFolder ? 0 : StoredOrContentFileType(SpecOf(item)); }

TDataBrowser* BrowserOf(const NibControl& control) { return dynamic_cast<TDataBrowser*>(control.GetControlRef()); }

void DrawSpecifierMark(int16_t mark, const Rect& box) {
  switch (SpecifierIcon(mark)) {
    case SpecifierIcon::kFolder:
      DrawFolderGlyph(box);
      return;
    case SpecifierIcon::kDNAFile:
    case SpecifierIcon::kPeptideFile:
      DrawDocumentGlyph(box);
      return;
    case SpecifierIcon::kDNASequence:
    case SpecifierIcon::kPeptideSequence: {
      // A small badge with the kind's letter.
      Rect badge = box;
      const RGBColor colour = SpecifierIcon(mark) == SpecifierIcon::kDNASequence ? RGBColor{0x2000, 0x8000, 0x3000}
                                                                                 : RGBColor{0x8000, 0x2000, 0x8000};
      RGBColor saved;
      GetForeColor(&saved);
      RGBForeColor(&colour);
      PaintRect(&badge);
      const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
      RGBForeColor(&white);
      const char letter = SpecifierIcon(mark) == SpecifierIcon::kDNASequence ? 'D' : 'P';
      MoveTo(int16_t(box.left + 2), int16_t(box.bottom - 2));
      DrawChar(letter);
      RGBForeColor(&saved);
      return;
    }
    case SpecifierIcon::kNone:
      return;
  }
}

}  // namespace

int32_t SequenceKindOfHandler(OSType handlerId) {
  if (handlerId == kDNAHandlerID) return 1;
  if (handlerId == kPeptideHandlerID) return 2;
  return 0;
}

int16_t ImportItemForFormat(int32_t formatCode) {
  for (size_t i = 1; i < kImportFormats.size(); ++i)
    if (kImportFormats[i] == formatCode) return int16_t(i + 1);
  return 1;  // none and unrecognised text
}

int32_t ImportFormatForItem(int16_t item) {
  if (item < 1 || size_t(item) > kImportFormats.size()) return kSeqFormatNone;
  return kImportFormats[size_t(item - 1)];
}

int32_t ExportFormatForIndex(int32_t index) {
  Require(index >= 0 && size_t(index) < kExportFormats.size());
  return kExportFormats[size_t(index)];
}

int32_t ExportIndexForFormat(int32_t formatCode) {
  for (size_t i = 0; i < kExportFormats.size(); ++i)
    if (kExportFormats[i] == formatCode) return int32_t(i);
  return 0;
}

std::string ExportNameForFormat(const std::string& name, int32_t formatCode, ExportTarget target) {
  std::string base = name;
  // Only an extension the program knows goes ("E. coli K-12" keeps its dots).
  if (const size_t dot = base.rfind('.'); dot != std::string::npos && dot > 0 && FileTypeForName(base) != 0)
    base.erase(dot);
  if (target == ExportTarget::kFolder) return base;
  return base + "." + kExportExtensions[size_t(ExportIndexForFormat(formatCode))];
}

int32_t RememberedExportFormat() {
  uint8_t code = 0;
  if (gPreferencesHolder == nullptr || ReadPreferenceBlock(&code, 1, kExportFormatBlock) != 0) return kSeqFormatTagged;
  const bool known = std::find(kExportFormats.begin(), kExportFormats.end(), int32_t(code)) != kExportFormats.end();
  return known ? int32_t(code) : kSeqFormatTagged;
}

std::string RemoveTrailingExtension(const std::string& name) {
  const size_t length = name.size();
  if (length < 2) return name;
  // Positions (from 1) length - 4 (1 for shorter names) to length - 1.
  const size_t first = length < 5 ? 1 : length - 4;
  for (size_t position = first; position <= length - 1; ++position)
    if (name[position - 1] == '.') return name.substr(0, position - 1);
  return name;
}

// ---- SequenceImporter ----

SequenceImporter::SequenceImporter(SequenceImporterCaller* caller, OSType handlerId)
    : NibWindow(kSequenceImporterNib),
      fCaller(caller),
      fContainer(GetWindowRef(), kContainerControl),
      fTargetPopup(GetWindowRef(), kTargetPopupControl),
      fFormatPopup(GetWindowRef(), kFormatPopupControl),
      fNote(GetWindowRef(), kImportNoteControl),
      fHandlerID(handlerId) {}

SequenceImporter::~SequenceImporter() { AttachToWindow(nullptr); }

void SequenceImporter::RunImporter() {
  NavDialogOptions options;
  options.flags = uint32_t(kNavAllFilesInPopup) | kNavAllowMultipleFiles;
  options.clientName = ApplicationName();
  options.windowTitle = SequenceKindOfHandler(fHandlerID) == 2 ? "Import Protein Sequences" : "Import DNA Sequences";
  options.actionButtonLabel = "Import";
  options.message = "Select sequence files to import into a sequence document:";
  const std::vector<OSType> types = {'****', 'TEXT', 'WLMc', 'WLMs', 'FRWB'};
  // "Readable Files" lists the text files whose start the readers recognise, not every text file
  // (a PDF's text, an alignment report); "All Files" lists the rest.
  auto readable = [](const NavItem& item) {
    return item.isFolder || item.fileType != 'TEXT' || SequenceFileStartRecognised(item.path.string());
  };
  TNavDialog* dialog = TNavDialog::NewGetFile(
      options, types, [this](TNavDialog& d, NavMessage m, NavCallbackData& data) { HandleNavEvent(d, m, data); },
      readable);
  fDialog = dialog;
  try {
    dialog->Run();
  } catch (...) {
    // The dialog never ran (it closed itself): the importer stays the caller's to delete.
    fDialog = nullptr;
    throw;
  }
}

void SequenceImporter::HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data) {
  LendNibContainer(*this, fContainer, *this, dialog, message, data);
  switch (message) {
    case NavMessage::kStart:
      FillTargetPopup();
      if (TPopup* popup = fTargetPopup.GetPopup()) popup->SetCurrentItem(1, false);
      return;
    case NavMessage::kSelectEntry:
      ReportingDialogFailures([&] { SelectEntry(dialog); });
      return;
    case NavMessage::kUserAction:
      if (data.action == NavUserAction::kOpen) ReportingDialogFailures([&] { ConfirmImport(dialog); });
      return;
    case NavMessage::kTerminate:
      fDialog = nullptr;
      delete this;
      return;
    default:
      return;
  }
}

void SequenceImporter::FillTargetPopup() {
  TPopup* popup = fTargetPopup.GetPopup();
  TDispatcher* dispatcher = TDispatcher::Get();
  MSequenceDocumentServices* services = GetSequenceDocumentServices();
  if (popup == nullptr || dispatcher == nullptr || services == nullptr) return;
  const int32_t kind = SequenceKindOfHandler(fHandlerID);
  std::vector<const TDocument*> listed;
  for (TWindow* window : dispatcher->GetWindows()) {
    const TDocument* document = window->GetDocument();
    if (document == nullptr || std::find(listed.begin(), listed.end(), document) != listed.end()) continue;
    for (MSequenceDocument* open : services->OpenSequenceDocuments()) {
      if (open->GetSequenceKind() != kind || open->IsClipboardDocument()) continue;
      if (&open->GetDocumentReferences()->ReferencedDocument() != document) continue;
      // Before the menu's last item ("New Document").
      popup->InsertItem(int16_t(popup->CountItems() - 1), document->GetTitle());
      listed.push_back(document);
    }
  }
  popup->SetMaximum(popup->CountItems(), false);
}

int32_t SequenceImporter::ChosenFormatCode() const {
  if (fDetectedFormat >= 0) return fDetectedFormat;
  TPopup* popup = fFormatPopup.GetPopup();
  return popup != nullptr ? ImportFormatForItem(popup->GetCurrentItem()) : kSeqFormatNone;
}

MSequenceDocument* SequenceImporter::ChosenTargetDocument() const {
  MSequenceDocumentServices* services = GetSequenceDocumentServices();
  if (services == nullptr) return nullptr;
  const std::string title = fTargetPopup.GetSelectedItemText();
  const int32_t kind = SequenceKindOfHandler(fHandlerID);
  for (MSequenceDocument* open : services->OpenSequenceDocuments()) {
    if (open->GetSequenceKind() != kind || open->IsClipboardDocument()) continue;
    if (open->GetDocumentReferences()->ReferencedDocument().GetTitle() == title) return open;
  }
  return nullptr;
}

namespace {

// The format detected in a file, as the popup would be preset for it.
int32_t DetectedFormat(const NavItem& item) {
  if (item.isFolder) return kSeqFormatNone;
  const FSSpec file = SpecOf(item);
  FInfo info;
  FailOSErr(FSpGetFInfo(file, info));
  return ClassifySequenceFile(info.fdType, file);
}

// What the sequence chooser offers, above its list: sequences are analysed from sequence
// documents; a file of another program's format is imported into one first.
std::string ChooserMessage(int32_t kind) {
  return kind == 2 ? "Choose protein sequence documents, some of their sequences, or folders of such documents. "
                     "A FASTA, SwissProt or other sequence file is imported into a sequence document first "
                     "(File > Import Protein Sequences\xC9)."
                   : "Choose DNA sequence documents, some of their sequences, or folders of such documents. "
                     "A FASTA, GenBank, EMBL or other sequence file is imported into a sequence document first "
                     "(File > Import DNA Sequences\xC9).";
}

// Why a file typed in the chooser is not among what it lists (^0 its path): a sequence file of
// another program is to be imported, a document of the other kind does not fit the analysis;
// empty for anything else.
std::string WhyNotASequenceDocument(const NavItem& item, int32_t kind) {
  const bool protein = kind == 2;
  if (!item.isFolder && DocumentTypeOf(item) == SavedFileType(protein ? 1 : 2))
    return protein ? "\xD2^0\xD3 is a DNA sequence document; the analysis takes protein sequences."
                   : "\xD2^0\xD3 is a protein sequence document; the analysis takes DNA sequences.";
  int32_t format = kSeqFormatNone;
  try {
    format = DetectedFormat(item);
  } catch (const CException_AC&) {
    return {};
  }
  if (format < kSeqFormatTagged || format > kSeqFormatPIR) return {};
  return protein ? "\xD2^0\xD3 is a sequence file of another program. To analyse its sequences, import it with "
                   "File > Import Protein Sequences\xC9, save the new sequence document, and choose that here."
                 : "\xD2^0\xD3 is a sequence file of another program. To analyse its sequences, import it with "
                   "File > Import DNA Sequences\xC9, save the new sequence document, and choose that here.";
}

// Where the user keeps documents: the folder of the frontmost open document saved in a file (a
// sequence document of the chooser's kind first), not the program's own folder of temporary
// sequences; empty when no such document is open.
fs::path FolderOfOpenDocuments(OSType sequenceType, const fs::path& privateFolder) {
  TApplication* app = GetApplication();
  if (app == nullptr) return {};
  fs::path any;
  for (TWindow* window : app->GetWindows()) {
    auto* document = dynamic_cast<TFileBasedDocument*>(window->GetDocument());
    if (document == nullptr || !document->HasFileLocation()) continue;
    const fs::path folder = document->GetFile()->GetPath().parent_path();
    std::error_code ec;
    if (!privateFolder.empty() && fs::equivalent(folder, privateFolder, ec)) continue;
    if (document->GetFileType() == sequenceType) return folder;
    if (any.empty()) any = folder;
  }
  return any;
}

}  // namespace

void SequenceImporter::SelectEntry(TNavDialog& dialog) {
  const std::vector<NavItem> selection = dialog.GetSelection();
  TPopup* popup = fFormatPopup.GetPopup();
  TStaticText* note = dynamic_cast<TStaticText*>(fNote.GetControlRef());
  // The note's own text, kept from the resource for when one file is selected again.
  if (note != nullptr && fNoteText.empty()) fNoteText = note->GetText();
  if (selection.size() > 1) {
    // Several files: each is read in its own format, which the popup cannot show.
    if (popup != nullptr) popup->SetEnabled(false, true);
    if (note != nullptr) note->SetText("Each of the " + std::to_string(selection.size()) +
                                       " selected files is read in the format found in it.", true);
    return;
  }
  if (popup != nullptr) popup->SetEnabled(true, true);
  if (note != nullptr && !fNoteText.empty()) note->SetText(fNoteText, true);
  if (selection.size() != 1) return;
  if (popup != nullptr) popup->SetCurrentItem(ImportItemForFormat(DetectedFormat(selection[0])), true);
}

void SequenceImporter::ConfirmImport(TNavDialog& dialog) {
  const NavReply reply = dialog.GetReply();
  if (!reply.valid || reply.selection.empty()) return;
  fTarget = ChosenTargetDocument();
  if (fCaller == nullptr) return;
  if (reply.selection.size() == 1) {
    fChosenFile = SpecOf(reply.selection.front());
    fCaller->ImportChosenFile(*this);
    return;
  }
  // Several files, in the order listed, each in the format found in it; one that cannot be read
  // is reported and the others are read all the same.
  ScopeGuard done([this] { fDetectedFormat = -1; });
  for (const NavItem& item : reply.selection) {
    if (item.isFolder) continue;
    ReportingDialogFailures([&] {
      fChosenFile = SpecOf(item);
      fDetectedFormat = DetectedFormat(item);
      fCaller->ImportChosenFile(*this);
    });
  }
}

// ---- SequenceExporter ----

SequenceExporter::SequenceExporter(TSequenceTree* tree, uint16_t filter, TWindow* parentWindow,
                                   const Str255& proposedName)
    : fTree(tree), fFilter(filter), fParentWindow(parentWindow), fProposedName(proposedName.substr(0, 255)) {
  Require(fTree != nullptr);
  CheckExportName();
  fFormat = RememberedExportFormat();
  NavDialogOptions options;
  options.flags = uint32_t(kNavSelectDefaultLocation) | kNavPreserveSaveFileExtension;
  options.clientName = ApplicationName();
  options.windowTitle = "Export Sequences";
  options.actionButtonLabel = "Export";
  options.saveFileName = NameForFormat(fProposedName);
  options.message = "Export sequences...";
  options.modality = parentWindow != nullptr ? NavModality::kWindowModal : NavModality::kApplicationModal;
  options.parentWindow = parentWindow;
  std::unique_ptr<TMenu> menu(ReadMenuResource(kExportFormatMenu));
  if (menu == nullptr) ThrowCException(resNotFound, 0, "MENU 11001");
  for (int16_t i = 1; i <= menu->CountItems(); ++i) options.popupItems.push_back(menu->GetItem(i).text);
  fDialog = TNavDialog::NewPutFile(options, kUnknownType, kUnknownType,
                                   [this](TNavDialog& d, NavMessage m, NavCallbackData& data) { HandleNavEvent(d, m, data); });
  fDialog->Run();
}

SequenceExporter::~SequenceExporter() { AttachToWindow(nullptr); }

void SequenceExporter::CheckExportName() {
  while (fProposedName.size() > kMaxExportNameLength) {
    std::unique_ptr<TWindow, void (*)(TWindow*)> window(NewTemplateWindow(kExportNameDialog, nullptr),
                                                         [](TWindow* w) { w->Close(); });
    RequireCast<TStaticText>(window->FindSubView('text'))
        ->SetText(GetIndString(kSequenceFileMessages, kExportNameTooLongItem), false);
    auto* name = RequireCast<TEditText>(window->FindSubView('name'));
    name->SetText(fProposedName, false);
    name->SelectAll(false);
    if (PoseModally(window.get()) == kCancelItem) FailSilently();
    fProposedName = name->GetText().substr(0, 255);
  }
}

void SequenceExporter::HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data) {
  switch (message) {
    case NavMessage::kStart:
      // The popup shows the format that will be written.
      if (TPopup* popup = dynamic_cast<TPopup*>(dialog.FindSubView(kNavFormatPopupID)))
        popup->SetCurrentItem(int16_t(ExportIndexForFormat(fFormat) + 1), false);
      return;
    case NavMessage::kPopupMenuSelect:
      ReportingDialogFailures([&] {
        fFormat = ExportFormatForIndex(data.popupIndex);
        // The name's extension follows the format shown.
        dialog.SetSaveFileName(NameForFormat(dialog.GetSaveFileName()));
      });
      return;
    case NavMessage::kUserAction:
      if (data.action == NavUserAction::kSaveAs) ReportingDialogFailures([&] { Export(dialog); });
      return;
    case NavMessage::kTerminate:
      fDialog = nullptr;
      delete this;
      return;
    default:
      return;
  }
}

void SequenceExporter::Export(TNavDialog& dialog) {
  const NavReply reply = dialog.GetReply();
  if (!reply.valid || reply.selection.empty()) return;
  fChosenFile = SpecFromPath(reply.selection.front().path / MacRomanToUTF8(reply.saveFileName));
  fTree->ExportFile(fChosenFile, fFormat, fFilter);
  // The next export starts with this format.
  if (gPreferencesHolder == nullptr) return;
  try {
    SetPreferenceByte(uint8_t(fFormat), kExportFormatBlock);
  } catch (const CException_AC&) {
    // A full disk or a read-only preferences file: the next export starts at tagged text.
  }
}

std::string SequenceExporter::NameForFormat(const std::string& name) const {
  const bool folder = (fFormat == kSeqFormatGCG || fFormat == kSeqFormatPlain) && fTree->CountExportedEntries(fFilter) != 1;
  return ExportNameForFormat(name, fFormat, folder ? ExportTarget::kFolder : ExportTarget::kFile);
}

// ---- SequenceChooser ----

SequenceChooser::SequenceChooser(SequenceChooserCaller* caller)
    : NibWindow(kSequenceChooserNib),
      fCaller(caller),
      fContainer(GetWindowRef(), kContainerControl),
      fControl102(GetWindowRef(), kChooserNoteControl),
      fLocationButton(GetWindowRef(), kLocationButtonControl),
      fSequenceListControl(GetWindowRef(), kSequenceListControl),
      fChosenListControl(GetWindowRef(), kChosenListControl),
      fAddButton(GetWindowRef(), kAddSequencesControl),
      fRemoveButton(GetWindowRef(), kRemoveControl),
      fChosen(std::make_unique<TSequenceSpecifierList>()) {
  Require(fCaller != nullptr);
  fKind = fCaller->GetSequenceKind();
  fTokenType = TokenFileType(fKind);
  fSavedType = SavedFileType(fKind);
  TDataBrowser* sequences = BrowserOf(fSequenceListControl);
  TDataBrowser* chosen = BrowserOf(fChosenListControl);
  if (sequences == nullptr || chosen == nullptr) ThrowCException(errUnknownControl);
  sequences->SetCallbacks(
      [this](int32_t row) {
        TDataBrowser::ItemData data;
        if (row >= 1 && row <= fNames.GetCount()) {
          data.text = fNames.GetName(row);
          data.mark = int16_t(fKind == 2 ? SpecifierIcon::kPeptideSequence : SpecifierIcon::kDNASequence);
        }
        return data;
      },
      [this](int32_t row, TDataBrowser::Notification notification) {
        if (notification == TDataBrowser::Notification::kDoubleClick) {
          HICommand command;
          command.commandID = kAddSequencesCommand;
          command.attributes = kHICommandFromControl;
          ProcessHICommand(fContainer.GetControlRef(), command);
          return;
        }
        fAddButton.SetEnabled(row != 0);
      },
      DrawSpecifierMark);
  chosen->SetCallbacks(
      [this](int32_t row) {
        TDataBrowser::ItemData data;
        if (row >= 1 && row <= fChosen->GetCount()) {
          TSequenceSpecifier* specifier = fChosen->SpecifierAt(row);
          data.text = specifier->GetName();
          data.mark = int16_t(GetSpecifierIcon(*specifier));
        }
        return data;
      },
      [this](int32_t row, TDataBrowser::Notification notification) {
        if (notification == TDataBrowser::Notification::kSelectionChanged) fRemoveButton.SetEnabled(row != 0);
      },
      DrawSpecifierMark);
  fAddButton.SetEnabled(false);
  fRemoveButton.SetEnabled(false);
}

SequenceChooser::~SequenceChooser() { AttachToWindow(nullptr); }

fs::path SequenceChooser::TokenFolder() const {
  int16_t vRefNum = 0;
  int32_t dirID = 0;
  LocateTokenFolder(vRefNum, dirID);
  fs::path folder;
  if (!PathForDirID(dirID, folder)) ThrowCException(fnfErr);
  return folder;
}

void SequenceChooser::RunChooser() {
  NavDialogOptions options;
  options.flags = uint32_t(kNavNoTypePopup) | kNavAllowMultipleFiles;
  options.clientName = ApplicationName();
  options.windowTitle = "Choose Sequences";
  options.actionButtonLabel = "Done";
  options.message = ChooserMessage(fKind);
  try {
    options.privateFolder = TokenFolder();
  } catch (const CException_AC&) {
    // Without the folder of open documents the chooser still lists the user's folders.
  }
  options.startFolder = FolderOfOpenDocuments(fSavedType, options.privateFolder);
  options.whyNotListed = [kind = fKind](const NavItem& item) { return WhyNotASequenceDocument(item, kind); };
  const OSType token = fTokenType, saved = fSavedType;
  auto filter = [token, saved](const NavItem& item) {
    const OSType type = DocumentTypeOf(item);
    return item.isFolder || type == token || type == saved;
  };
  fDialog = TNavDialog::NewChooseObject(
      options, [this](TNavDialog& d, NavMessage m, NavCallbackData& data) { HandleNavEvent(d, m, data); }, filter);
  fDialog->Run();
}

void SequenceChooser::HandleNavEvent(TNavDialog& dialog, NavMessage message, NavCallbackData& data) {
  LendNibContainer(*this, fContainer, *this, dialog, message, data);
  switch (message) {
    case NavMessage::kSelectEntry:
      ReportingDialogFailures([&] { SelectEntry(dialog, data.clickCount); });
      return;
    case NavMessage::kOpenSelection:
      // A double click adds what it hits; it does not confirm the dialog.
      fDoubleClick = true;
      dialog.SetActionState(kNavDontOpenState | kNavDontChooseState);
      ReportingDialogFailures([&] { AddSelectedItem(); });
      return;
    case NavMessage::kUserAction:
      if (data.action == NavUserAction::kChoose) ReportingDialogFailures([&] { fCaller->SequencesChosen(*this); });
      return;
    case NavMessage::kTerminate:
      fDialog = nullptr;
      return;
    default:
      return;
  }
}

void SequenceChooser::SelectEntry(TNavDialog& dialog, int32_t clickCount) {
  fDoubleClick = clickCount > 1;
  if (fDoubleClick) {
    AddSelectedItem();
    return;
  }
  fNames.Clear();
  fListedFile = FSSpec();
  const std::vector<NavItem> selection = dialog.GetSelection();
  if (selection.size() == 1) {
    fSelectedItem = SpecOf(selection[0]);
    const OSType type = DocumentTypeOf(selection[0]);
    if (!selection[0].isFolder && (type == fSavedType || type == fTokenType)) {
      fListedFile = fSelectedItem;
      FillNameTree(fListedFile, kOrdinaryShown, fNames);
    }
  }
  RebuildSequenceList();
}

void SequenceChooser::AddSelectedItem() {
  if (!fSelectedItem.name.empty()) fChosen->AppendSpecifier(new TSequenceSpecifier(fKind, fSelectedItem, 0));
  RebuildChosenList();
  fDoubleClick = false;
}

void SequenceChooser::AddSelectedSequences() {
  TDataBrowser* list = BrowserOf(fSequenceListControl);
  if (list != nullptr && !fListedFile.name.empty()) {
    for (int32_t row : list->GetSelectedItems())
      if (row >= 1 && row <= fNames.GetCount())
        fChosen->AppendSpecifier(new TSequenceSpecifier(fKind, fListedFile, fNames.GetId(row)));
  }
  RebuildChosenList();
  fDoubleClick = false;
}

void SequenceChooser::RemoveChosen() {
  TDataBrowser* list = BrowserOf(fChosenListControl);
  if (list == nullptr) return;
  std::vector<int32_t> rows = list->GetSelectedItems();
  std::sort(rows.rbegin(), rows.rend());
  for (int32_t row : rows)
    if (row >= 1 && row <= fChosen->GetCount()) fChosen->DeleteElementAt(row);
  RebuildChosenList();
}

void SequenceChooser::ToggleTokenFolder() {
  if (fDialog == nullptr) return;
  const fs::path token = TokenFolder();
  std::error_code ec;
  if (fs::equivalent(fDialog->GetLocation(), token, ec)) {
    fDialog->SetLocation(fPreviousLocation.empty() ? TNavDialog::GetStartFolder() : fs::path(fPreviousLocation));
    fLocationButton.SetTitle(kShowOpenDocumentsTitle);
  } else {
    fPreviousLocation = fDialog->GetLocation().string();
    fDialog->SetLocation(token);
    fLocationButton.SetTitle(kGoBackTitle);
  }
}

void SequenceChooser::RebuildChosenList() {
  if (TDataBrowser* list = BrowserOf(fChosenListControl)) list->SetRowCount(fChosen->GetCount());
  fRemoveButton.SetEnabled(false);
}

void SequenceChooser::RebuildSequenceList() {
  if (TDataBrowser* list = BrowserOf(fSequenceListControl)) list->SetRowCount(fNames.GetCount());
  fAddButton.SetEnabled(false);
}

SpecifierIcon SequenceChooser::GetSpecifierIcon(TSequenceSpecifier& specifier) {
  if (specifier.GetSequenceId() != 0)
    return specifier.GetSequenceKind() == 2 ? SpecifierIcon::kPeptideSequence : SpecifierIcon::kDNASequence;
  switch (specifier.GetTargetKind()) {
    case kSpecifierTargetFolder:
      return SpecifierIcon::kFolder;
    case kSpecifierTargetFile:
      return specifier.GetSequenceKind() == 2 ? SpecifierIcon::kPeptideFile : SpecifierIcon::kDNAFile;
    default:
      return SpecifierIcon::kNone;
  }
}

OSStatus SequenceChooser::HandleCommand(EventHandlerCallRef next, CarbonEvent& event) {
  switch (GetCommandID(event)) {
    case kAddObjectCommand:
      ReportingDialogFailures([&] { AddSelectedItem(); });
      return noErr;
    case kAddSequencesCommand:
      ReportingDialogFailures([&] { AddSelectedSequences(); });
      return noErr;
    case kRemoveCommand:
      RemoveChosen();
      return noErr;
    case kTokenFolderCommand:
      ReportingDialogFailures([&] { ToggleTokenFolder(); });
      return noErr;
    default:
      return CommandHandler::HandleCommand(next, event);
  }
}
