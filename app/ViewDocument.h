// The view document: the block-stream document that holds views (the base of the notebook and
// sequence documents, and the document made for pasted and dropped data).
//
// Its main stream (stream 2) begins with a version stamp and the ids of three further streams:
// the window state (kind 1: the main window's frame and the scroll position, restored when the
// document is shown again), the print settings and the text-format table (kind 2 each). Then come
// the document-wide unique-id counter and the subclass's data. Stream ids stay the same from save
// to save; the main stream is written anew at every save and freed after it was read.
//
// Main stream as written (big-endian): stamp (0x01509005, 6); int16 window-state id; int16
// print-settings id; int16 format-table id; int32 counter; the subclass's data. Older layouts by
// the file's version v: 0x01509000..0x01509003 stamp, format-table id, counter, uint8 print flag
// and the print settings inline when set, for 0x01509003 a window-state record; 1..0x01508FFF
// stamp, format-table id, counter; v <= 0 stamp and counter.
//
// The format table is a class of the formats layer: the document reaches it through the narrow
// interface below, which that layer fills at start-up; without it the stored bytes are kept as
// they are, so a save loses nothing. The print settings are the framework's (TPrintInfo): those
// read with the document go to its print handler when its windows are shown, and the handler's
// are saved.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/BlockStreamDocument.h"
#include "app/DocumentAlias.h"
#include "platform/core/Types.h"
#include "platform/framework/Printing.h"

class TScroller;
class TWindow;

// Document kind codes of the program's view documents.
constexpr OSType kNotebookDocumentKind = 'NTBK';
constexpr OSType kDNADocumentKind = 'NUCL';
constexpr OSType kPeptideDocumentKind = 'PEPT';

// Stream kinds of the view document's streams.
constexpr int16_t kWindowStateStreamKind = 1;
constexpr int16_t kViewDocumentDataStreamKind = 2;

// Versions at which the main stream's layout changed.
constexpr int32_t kFirstVersionWithInlinePrintSettings = 0x01509000;
constexpr int32_t kVersionWithInlineWindowState = 0x01509003;

// Alert shown when a save would keep references to documents that were never saved (^0 the
// document's title); the first button cancels the save.
constexpr ResID kReferencesToUntitledAlert = 1004;
// String list 1009 item 4: the context of a refused main-stream stamp.
constexpr ResID kStampMessagesList = 1009;
constexpr int16_t kDocumentContentsContext = 4;

// The 46-byte window-state record.
struct WindowStateRecord {
  bool hasFrame = false;
  VRect frame;  // global coordinates
  bool hasScroll = false;
  int32_t scrollV = 0;
  int32_t scrollH = 0;

  static constexpr int64_t kSize = 46;
  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;
};

// The text-format table as the document stores it. The formats layer installs the maker of its
// table (InstallDocumentFormatTable in ui/); without one the table's stored bytes are kept.
class MDocumentFormatTable {
 public:
  virtual ~MDocumentFormatTable();
  // Forgets which definitions the views use (before the views write themselves).
  virtual void ClearSaveMarks() = 0;
  // Reads the stored table from the stream's position (gStreamVersion is the stream's version).
  virtual void ReadTable(CStream_AC& stream) = 0;
  // Writes the definitions marked since ClearSaveMarks.
  virtual void WriteTable(CStream_AC& stream) = 0;
};
using FormatTableMaker = std::function<std::unique_ptr<MDocumentFormatTable>()>;
void SetFormatTableMaker(FormatTableMaker maker);  // an empty function restores the byte keeper
std::unique_ptr<MDocumentFormatTable> NewDocumentFormatTable();

// A document's print settings in the printing framework's stream form: by default the
// framework's TPrintInfo (CFrameworkPrintSettings); another source may be installed.
class MPrintSettings {
 public:
  virtual ~MPrintSettings();
  virtual void ReadFrom(CStream_AC& stream) = 0;
  virtual void WriteTo(CStream_AC& stream) const = 0;
  // Fits the settings to the current printer.
  virtual void Validate() {}
  // Back to the defaults.
  virtual void Reset() = 0;
};
using PrintSettingsSource = std::function<std::unique_ptr<MPrintSettings>()>;
void SetPrintSettingsSource(PrintSettingsSource source);
// A new copy of the application's default print settings.
std::unique_ptr<MPrintSettings> NewDefaultPrintSettings();

class CFrameworkPrintSettings : public MPrintSettings {
 public:
  CFrameworkPrintSettings();  // a copy of the application's default settings
  void ReadFrom(CStream_AC& stream) override { fInfo.ReadFrom(stream); }
  void WriteTo(CStream_AC& stream) const override { fInfo.WriteTo(stream); }
  void Validate() override { fInfo.Validate(); }
  void Reset() override { fInfo.Reset(); }
  TPrintInfo fInfo;
};

// Something a higher module keeps for a view document as long as the document lives (the host
// of the sequences of figures in a notebook); freed after the document's views.
class MDocumentAttachment {
 public:
  virtual ~MDocumentAttachment() = default;
};

class TViewDocument : public TBlockStreamDocument, public MDocumentReferences {
 public:
  TViewDocument(TFile* file, OSType documentKind = 0);
  ~TViewDocument() override;

  // ---- Content ----
  void ReadContent() override;
  void WriteContent() override;
  // The unique-id counter; subclasses call the base first, then read or write their data.
  virtual void WriteDocumentData(CStream_AC& main);
  virtual void ReadDocumentData(CStream_AC& main);

  // The print settings of the document's print handler become the document's (before a save);
  // the document's go to its print handler (when its windows are shown, and after a revert).
  void TakePrintSettingsFromHandler();
  void GivePrintSettingsToHandler();

  // ---- Windows ----
  // The windows are the framework document's (AddWindow, GetWindows, GetMainWindow: the first
  // window added).
  bool HasWindows() const override { return !GetWindows().empty(); }
  // The scroller whose position the window state records (none here).
  virtual TScroller* GetScrollingView() { return nullptr; }
  // Restores the window state, then opens every window.
  void ShowWindows() override;
  // As the framework's, except that the main (or last) window of a hidden document closes only
  // itself: hidden documents stay open without windows.
  void CloseWindow(TWindow* window) override;
  void SelectMainWindow() override;

  // ---- Unique ids ----
  // The next id after the counter that is neither 0 nor used (IsUniqueIDUsed).
  virtual int32_t NewUniqueID();
  virtual bool IsUniqueIDUsed(int32_t id) { (void)id; return false; }
  int32_t GetUniqueIDCounter() const { return fUniqueIDCounter; }
  void SetUniqueIDCounter(int32_t counter) { fUniqueIDCounter = counter; }

  // ---- Streams ----
  // id 0 makes a stream and stores its id; another opens that stream.
  virtual std::unique_ptr<TBlockStream> NewBlockStream(uint16_t& id, int16_t kind);
  uint16_t GetWindowStateStreamID() const { return fWindowStateID; }
  uint16_t GetPrintSettingsStreamID() const { return fPrintSettingsID; }
  uint16_t GetFormatTableStreamID() const { return fFormatTableID; }
  // The streams above, which a saved document keeps for itself. Their ids are kept back from the
  // document's other streams until its first save takes them, so that a document whose sequences
  // took every other id can still be saved; from then on the document holds them.
  static constexpr int32_t kOwnStreamCount = 3;

  // ---- Format table and print settings ----
  // Made empty on first use.
  MDocumentFormatTable& GetFormatArray();
  bool HasFormatArray() const { return fFormatTable != nullptr; }
  // The attachment kept under the key, or null; adopting replaces one kept under the same key.
  MDocumentAttachment* GetAttachment(OSType key) const;
  void AdoptAttachment(OSType key, std::unique_ptr<MDocumentAttachment> attachment);
  MPrintSettings* GetPrintSettings() const { return fPrintSettings.get(); }
  void SetPrintSettings(std::unique_ptr<MPrintSettings> settings) { fPrintSettings = std::move(settings); }

  // ---- References between documents ----
  TFileBasedDocument& ReferencedDocument() override { return *this; }
  // Before a save: references to documents never saved are dropped after alert 1004, whose first
  // button cancels the save.
  virtual void CheckReferencesToUntitled();
  // After a save and on closing: references that others hold to this document take its file.
  virtual void RebindReferencesToFile();
  // On destruction: references that others hold to this document are detached.
  virtual void ReleaseReferences();

  // ---- Window state ----
  // The record read with the document (null when none).
  const WindowStateRecord* GetWindowState() const { return fWindowState.get(); }
  // Applies the record read with the document; without one, the legacy resources.
  virtual void RestoreWindowState();
  // Reads a record from the stream and applies it (the version does not change the layout).
  virtual void ReadWindowState(int32_t version, CStream_AC& stream);
  // Window state of old files, from 'dspl' 129 (stamped) or 128 in the file's resources.
  virtual void ReadLegacyWindowState();
  // Sets the main window's frame and the scrolling view's position from a record.
  void ApplyWindowState(const WindowStateRecord& record);
  // Whether a window's place came from the window state (the framework then leaves it alone).
  bool WindowPlacedFromState() const { return fWindowPlacedFromState; }

  // ---- Stationery ----
  // Keeps a file object referring to the stationery file (the framework then reads nothing).
  virtual void OpenFromStationery(const FSSpec& stationery);
  // A new document's initial state: with a stationery file, its content is read, the document
  // counts one change and keeps its own file.
  void DoInitialState() override;

  // ---- Framework operations ----
  void Save() override;
  void SaveAs(const FSSpec& target) override;
  void SaveACopy(const FSSpec& target) override;
  void Revert() override;
  void Close(bool doNotAsk = false) override;

 protected:
  // The members ReadContent sets (the own streams' ids, the format table, the counter, the window
  // state and the print settings), held outside the document while a revert reads on the side.
  // A kind that reads members of its own extends it (and NewContent, ExchangeContent).
  struct ViewContent : CContent {
    uint16_t windowStateID = 0;
    uint16_t printSettingsID = 0;
    uint16_t formatTableID = 0;
    std::unique_ptr<MDocumentFormatTable> formatTable;
    int32_t uniqueIDCounter = 0;
    std::unique_ptr<WindowStateRecord> windowState;
    std::unique_ptr<MPrintSettings> printSettings;
  };
  std::unique_ptr<CContent> NewContent() override { return std::make_unique<ViewContent>(); }
  void ExchangeContent(CContent& content) noexcept override;
  // The main stream and the document's own streams that WriteContent writes.
  std::set<uint16_t> StreamsWrittenAnew() override;

 private:
  // First, so that it goes last: what the views rely on outlives them.
  std::vector<std::pair<OSType, std::unique_ptr<MDocumentAttachment>>> fAttachments;
  // The record as it stands now: the main window's frame and the scrolling view's position.
  WindowStateRecord CurrentWindowState();
  // One of the document's own streams takes an id of those kept back for them when it has none;
  // the document holds the id.
  void TakeOwnStreamID(uint16_t& id);
  // Keeps back as many ids as the document's own streams still lack.
  void KeepIDsForOwnStreams();

  uint16_t fWindowStateID = 0;
  uint16_t fPrintSettingsID = 0;
  uint16_t fFormatTableID = 0;
  std::unique_ptr<MDocumentFormatTable> fFormatTable;
  std::unique_ptr<TFile> fStationery;
  int32_t fUniqueIDCounter = 0;
  std::unique_ptr<WindowStateRecord> fWindowState;
  std::unique_ptr<MPrintSettings> fPrintSettings;
  bool fWindowPlacedFromState = false;
};

// Where the subclass's data begins inside the main stream of a saved view document that is not
// open, and how long the rest of the main stream is. Sets gStreamVersion to the file's version; a
// refused main-stream stamp fails with its code, a file without a main stream silently.
Common::Range LocateDocumentDataInFile(const FSSpec& file);
// The subclass's data of a saved view document that is not open, read whole, for telling which
// kind of document a file holds from its content. Nothing is reported: a file that is no
// block-stream file of the program (its stamp refused, its stream table or main stream outside
// the file) fails with the reader's error. gStreamVersion is left at the file's version.
std::string ReadDocumentDataInFile(const FSSpec& file);
