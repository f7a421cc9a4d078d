/*
 * Saves and loads a document whose window state, print settings and format table lie in streams of
 * their own, while the main stream holds their ids, a unique-id counter and the subclass's data.
 * Reading follows gStreamVersion, since older layouts kept some of these parts in the main stream.
 * Around the framework's save, open and close, the document also settles references between open
 * documents and carries window placement and print settings to and from the window and the print
 * handler. The functions at the end find the subclass's data in a closed file by stepping over the
 * same fields, so the writer and both readers must change together.
 */
#include "app/ViewDocument.h"

#include <algorithm>
#include <utility>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Printing.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Window.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

// Keeps the stored bytes of something whose class is not linked in, from the stream's position
// to its end, and writes them back unchanged.
class CStoredBytes {
 public:
  void ReadRest(CStream_AC& stream) {
    // Sized from what remains, so the position at the call decides what is kept. At the end of the
    // stream the string becomes empty, and nothing is read or written back.
    fBytes.assign(size_t(stream.GetRemaining()), '\0');
    if (!fBytes.empty()) stream.ReadBytes(fBytes.data(), int64_t(fBytes.size()));
  }
  void Write(CStream_AC& stream) const {
    if (!fBytes.empty()) stream.WriteBytes(fBytes.data(), int64_t(fBytes.size()));
  }
  void Clear() { fBytes.clear(); }

 private:
  std::string fBytes;
};

// The fallback when no format table maker is set. It cannot tell single definitions apart, so
// clearing the save marks does nothing and the table goes back byte for byte.
class CStoredFormatTable : public MDocumentFormatTable {
 public:
  void ClearSaveMarks() override {}
  void ReadTable(CStream_AC& stream) override { fBytes.ReadRest(stream); }
  void WriteTable(CStream_AC& stream) override { fBytes.Write(stream); }

 private:
  CStoredBytes fBytes;
};

FormatTableMaker gFormatTableMaker;
PrintSettingsSource gPrintSettingsSource;

// Both ends belong to the range: at kVersionWithInlineWindowState the main stream may hold print
// settings and holds the window state behind them.
bool InlinePrintSettingsVersion(int32_t v) {
  return v >= kFirstVersionWithInlinePrintSettings && v <= kVersionWithInlineWindowState;
}

constexpr ResType kLegacyWindowStateType = 'dspl';
constexpr ResID kStampedLegacyWindowState = 129;
constexpr ResID kPlainLegacyWindowState = 128;

}  // namespace

// ---------------------------------------------------------------------------------------------
// Window-state record

void WindowStateRecord::ReadFrom(CStream_AC& stream) {
  hasFrame = stream.ReadByte() != 0;
  stream.ReadByte();
  frame.top = stream.ReadLong();
  frame.left = stream.ReadLong();
  frame.bottom = stream.ReadLong();
  frame.right = stream.ReadLong();
  hasScroll = stream.ReadByte() != 0;
  stream.ReadByte();
  scrollV = stream.ReadLong();
  scrollH = stream.ReadLong();
  // 2 + 16 + 2 + 8 = 28 bytes have been read by now. The skip brings the stream to the record's
  // end, which matters where the record lies inside the main stream with the subclass's data
  // behind it.
  stream.Skip(kSize - 28);  // the reserved flag and rectangles
}

void WindowStateRecord::WriteTo(CStream_AC& stream) const {
  stream.WriteByte(hasFrame ? 1 : 0);
  stream.WriteByte(0);
  stream.WriteLong(frame.top);
  stream.WriteLong(frame.left);
  stream.WriteLong(frame.bottom);
  stream.WriteLong(frame.right);
  stream.WriteByte(hasScroll ? 1 : 0);
  stream.WriteByte(0);
  stream.WriteLong(scrollV);
  stream.WriteLong(scrollH);
  // These 18 zero bytes follow the 28 written above, 46 in all.
  stream.WriteByte(0);
  stream.WriteByte(0);
  for (int i = 0; i < 8; ++i) stream.WriteShort(0);
}

// ---------------------------------------------------------------------------------------------
// Hooks

MDocumentFormatTable::~MDocumentFormatTable() = default;
MPrintSettings::~MPrintSettings() = default;

// Setting an empty maker brings back the table that only keeps its stored bytes. Tables already
// made are not affected.
void SetFormatTableMaker(FormatTableMaker maker) { gFormatTableMaker = std::move(maker); }

std::unique_ptr<MDocumentFormatTable> NewDocumentFormatTable() {
  if (gFormatTableMaker) return gFormatTableMaker();
  return std::make_unique<CStoredFormatTable>();
}

void SetPrintSettingsSource(PrintSettingsSource source) { gPrintSettingsSource = std::move(source); }

std::unique_ptr<MPrintSettings> NewDefaultPrintSettings() {
  if (gPrintSettingsSource) return gPrintSettingsSource();
  return std::make_unique<CFrameworkPrintSettings>();
}

CFrameworkPrintSettings::CFrameworkPrintSettings() : fInfo(GetDefaultPrintInfo()) {}

// ---------------------------------------------------------------------------------------------
// TViewDocument

TViewDocument::TViewDocument(TFile* file, OSType documentKind) : TBlockStreamDocument(file, documentKind) {
  KeepIDsForOwnStreams();
}

TViewDocument::~TViewDocument() {
  fStationery.reset();
  // An exception leaving a destructor would end the program, so a failure while letting go of the
  // references is swallowed.
  try {
    ReleaseReferences();
  } catch (...) {
  }
  // The framework document closes the windows that are still open.
}

// ---- Content ----

void TViewDocument::WriteContent() {
  // Comes first because it may create fPrintSettings, which decides below whether a print settings
  // stream is written.
  TakePrintSettingsFromHandler();
  std::unique_ptr<TBlockStream> main = MainStream();
  main->SetPosition(0);
  WriteVersionStamp(*main, kCurrentStreamVersion, kOldestFileReader);

  {
    TakeOwnStreamID(fWindowStateID);
    std::unique_ptr<TBlockStream> state = NewBlockStream(fWindowStateID, kWindowStateStreamKind);
    state->SetPosition(0);
    CurrentWindowState().WriteTo(*state);
    // A stream reused from an earlier save may be longer than what was just written; setting the
    // size to the position drops the old tail.
    state->SetSize(state->GetPosition());
  }
  if (fPrintSettings) {
    TakeOwnStreamID(fPrintSettingsID);
    std::unique_ptr<TBlockStream> print = NewBlockStream(fPrintSettingsID, kViewDocumentDataStreamKind);
    print->SetPosition(0);
    fPrintSettings->WriteTo(*print);
    print->SetSize(print->GetPosition());
  }
  std::unique_ptr<TBlockStream> formats;
  if (fFormatTable) {
    TakeOwnStreamID(fFormatTableID);
    formats = NewBlockStream(fFormatTableID, kViewDocumentDataStreamKind);
    // The marks are cleared before the document's data is written, and the table itself is written
    // after it, so that the marks then tell what this save uses. Its id, however, has to be known
    // before the main stream's fields are written.
    fFormatTable->ClearSaveMarks();
  }
  // The cast keeps all 16 bits: id 40000 goes out as -25536, and the cast to uint16_t in
  // ReadContent gives 40000 again. The order of the three ids is the order in which they are read.
  main->WriteShort(int16_t(fWindowStateID));
  main->WriteShort(int16_t(fPrintSettingsID));
  main->WriteShort(int16_t(fFormatTableID));
  // The views mark the format definitions they use while they write themselves.
  WriteDocumentData(*main);
  main->SetSize(main->GetPosition());
  if (formats) {
    formats->SetPosition(0);
    fFormatTable->WriteTable(*formats);
    formats->SetSize(formats->GetPosition());
  }
}

void TViewDocument::ReadContent() {
  std::unique_ptr<TBlockStream> main = MainStream();
  main->SetPosition(0);
  // Judges the main stream's own stamp without touching gStreamVersion, which must go on holding
  // the file's version for the layout below.
  const int16_t code = ReadVersionStampCode(*main, 0, kCurrentStreamVersion);
  if (code != 0) {
    ReportVersionStampError(code, GetIndString(kStampMessagesList, kDocumentContentsContext));
    FailSilently();
  }
  // The layout follows the version of the file, which reading the file left in gStreamVersion.
  const int32_t v = gStreamVersion;
  // Each of the document's own streams is a stream of its own: an id that names the main stream,
  // a free-space pool or one of the others is taken as none, so that a save makes a new stream
  // instead of writing over another.
  auto ownStream = [this](uint16_t id, uint16_t& taken) {
    // The first claim wins: when the window state and the print settings name the same id, the
    // window state keeps it and the print settings get 0.
    const bool own = id >= kFirstStreamID && id <= kLastStreamID && id != fWindowStateID &&
                     id != fPrintSettingsID && id != fFormatTableID;
    taken = own ? id : 0;
  };
  // Must come before the first ownStream call, since an id left from earlier content would make
  // the same id look taken.
  fWindowStateID = fPrintSettingsID = fFormatTableID = 0;
  if (v > kVersionWithInlineWindowState) {
    ownStream(uint16_t(main->ReadShort()), fWindowStateID);
    if (fWindowStateID != 0) {
      fWindowState = std::make_unique<WindowStateRecord>();
      try {
        std::unique_ptr<TBlockStream> state = NewBlockStream(fWindowStateID, kWindowStateStreamKind);
        fWindowState->ReadFrom(*state);
      } catch (...) {
        *fWindowState = WindowStateRecord();  // nothing is applied
      }
    }
    ownStream(uint16_t(main->ReadShort()), fPrintSettingsID);
    if (fPrintSettingsID != 0) {
      fPrintSettings = NewDefaultPrintSettings();
      try {
        std::unique_ptr<TBlockStream> print = NewBlockStream(fPrintSettingsID, kViewDocumentDataStreamKind);
        fPrintSettings->ReadFrom(*print);
        fPrintSettings->Validate();
      } catch (...) {
        // Unreadable settings do not stop the document from opening. The id stays, so the next
        // save writes the settings into the same stream.
        fPrintSettings->Reset();
      }
    }
  }
  if (v > 0) {
    ownStream(uint16_t(main->ReadShort()), fFormatTableID);
    if (fFormatTableID != 0) {
      try {
        std::unique_ptr<MDocumentFormatTable> table = NewDocumentFormatTable();
        std::unique_ptr<TBlockStream> formats = NewBlockStream(fFormatTableID, kViewDocumentDataStreamKind);
        table->ReadTable(*formats);
        // Handed over only once the whole table is read. After a failure the document has no table
        // but keeps the id: WriteContent then writes the id and leaves that stream alone, unless
        // GetFormatArray has made a new table in the meantime.
        fFormatTable = std::move(table);
      } catch (...) {
        fFormatTable.reset();
      }
    }
  }
  for (uint16_t id : {fWindowStateID, fPrintSettingsID, fFormatTableID}) Store().HoldStreamID(id);
  KeepIDsForOwnStreams();
  ReadDocumentData(*main);
  // The stream object has to go before the stream it reads is deleted.
  main.reset();
  // The main stream is written anew at every save.
  DeleteMainStream();
}

// The conditions must stay the same as those in WriteContent. An id of 0 is left out because it
// names no stream yet; WriteContent takes one when it gets there.
std::set<uint16_t> TViewDocument::StreamsWrittenAnew() {
  // As WriteContent writes them: the print settings and the format table only when there are some.
  std::set<uint16_t> streams{kMainStreamID};
  if (fWindowStateID != 0) streams.insert(fWindowStateID);
  if (fPrintSettings && fPrintSettingsID != 0) streams.insert(fPrintSettingsID);
  if (fFormatTable && fFormatTableID != 0) streams.insert(fFormatTableID);
  return streams;
}

// Gives the part an id on its first save and keeps it for later ones. The argument must be one of
// the three id fields, as the recount at the end looks at those: with all three at 0, taking the
// first lowers the count from 3 to 2.
void TViewDocument::TakeOwnStreamID(uint16_t& id) {
  if (id == 0) id = Store().TakeNextStreamID(CBlockStore::StreamIDUse::kKept);
  Store().HoldStreamID(id);
  KeepIDsForOwnStreams();
}

// Tells the store how many of the three own streams still lack an id. It has to run again after a
// change to any of the ids, or the store goes on with an old count.
void TViewDocument::KeepIDsForOwnStreams() {
  int32_t lacking = 0;
  for (uint16_t id : {fWindowStateID, fPrintSettingsID, fFormatTableID}) lacking += id == 0 ? 1 : 0;
  Store().SetKeptStreamIDs(lacking);
}

// The content passed in must be a ViewContent, as the cast does not check it. Being pure swaps, a
// second call with the same content restores the first state. Attachments and stationery are not
// exchanged and stay with the document.
void TViewDocument::ExchangeContent(CContent& content) noexcept {
  auto& held = static_cast<ViewContent&>(content);
  std::swap(fWindowStateID, held.windowStateID);
  std::swap(fPrintSettingsID, held.printSettingsID);
  std::swap(fFormatTableID, held.formatTableID);
  std::swap(fFormatTable, held.formatTable);
  std::swap(fUniqueIDCounter, held.uniqueIDCounter);
  std::swap(fWindowState, held.windowState);
  std::swap(fPrintSettings, held.printSettings);
}

// The counter has to stay the first field here, since DocumentDataInMainStream steps over four
// bytes for it before the subclass's data.
void TViewDocument::WriteDocumentData(CStream_AC& main) { main.WriteLong(fUniqueIDCounter); }

void TViewDocument::ReadDocumentData(CStream_AC& main) {
  fUniqueIDCounter = main.ReadLong();
  const int32_t v = gStreamVersion;
  // The flag byte exists only in versions within the range, so the version test must come first;
  // in other versions the read would eat a byte of what follows. A failure here is not caught,
  // unlike one in a separate stream, because the position of the data behind it would be unknown.
  if (InlinePrintSettingsVersion(v) && main.ReadByte() != 0) {
    std::unique_ptr<MPrintSettings> settings = NewDefaultPrintSettings();
    settings->ReadFrom(main);
    fPrintSettings = std::move(settings);
  }
  if (v == kVersionWithInlineWindowState) {
    auto record = std::make_unique<WindowStateRecord>();
    record->ReadFrom(main);
    fWindowState = std::move(record);
  }
}

// ---- Windows ----

void TViewDocument::ShowWindows() {
  // A new document (or one saved without its window's frame) opens large enough to work in; one
  // whose frame was saved opens where and as large as it was.
  if (TWindow* main = GetMainWindow()) main->SetOpeningSize(TWindow::OpeningSize::kUsesTheScreen);
  // The saved frame, scroll position and print settings are put in place before the framework
  // shows the windows.
  RestoreWindowState();
  GivePrintSettingsToHandler();
  TBlockStreamDocument::ShowWindows();
}

void TViewDocument::TakePrintSettingsFromHandler() {
  TStdPrintHandler* handler = GetPrintHandler();
  if (handler == nullptr) return;
  if (!fPrintSettings) fPrintSettings = std::make_unique<CFrameworkPrintSettings>();
  // Settings of another class, made by a print settings source, fail the cast and are left as they
  // are.
  if (auto* settings = dynamic_cast<CFrameworkPrintSettings*>(fPrintSettings.get()))
    settings->fInfo = handler->GetPrintInfo();
}

void TViewDocument::GivePrintSettingsToHandler() {
  TStdPrintHandler* handler = GetPrintHandler();
  auto* settings = dynamic_cast<CFrameworkPrintSettings*>(fPrintSettings.get());
  // The handler is given the settings only when they differ from its own. Without settings the
  // cast yields null and the handler keeps what it has.
  if (handler != nullptr && settings != nullptr && !(handler->GetPrintInfo() == settings->fInfo))
    handler->SetPrintInfo(settings->fInfo);
}

void TViewDocument::CloseWindow(TWindow* window) {
  // For a hidden document the window is dropped and closed here, bypassing the framework's
  // CloseWindow. The window is forgotten first, so the document no longer lists it when it closes.
  if (IsHidden()) {
    ForgetWindow(window);
    window->Close();
    return;
  }
  TBlockStreamDocument::CloseWindow(window);
}

void TViewDocument::SelectMainWindow() {
  TWindow* main = GetMainWindow();
  if (main == nullptr) return;
  TDispatcher* dispatcher = TDispatcher::Get();
  TWindow* front = dispatcher != nullptr ? dispatcher->GetFrontWindow() : nullptr;
  // Another window of this document that is already in front stays there.
  if (front != nullptr && front->GetDocument() == this) return;
  main->Select();
}

// ---- Unique ids ----

int32_t TViewDocument::NewUniqueID() {
  // Counts unsigned because signed overflow is undefined in C++. After 0x7FFFFFFF comes
  // 0x80000000, so ids can be negative; with the counter at 5 and id 6 in use, the answer is 7.
  uint32_t counter = uint32_t(fUniqueIDCounter);
  do {
    ++counter;  // wraps from 0xFFFFFFFF to 0, which is skipped
  } while (counter == 0 || IsUniqueIDUsed(int32_t(counter)));
  fUniqueIDCounter = int32_t(counter);
  return fUniqueIDCounter;
}

std::unique_ptr<TBlockStream> TViewDocument::NewBlockStream(uint16_t& id, int16_t kind) { return NewStream(id, kind); }

// The first call creates the table, and from then on each save writes a format table stream.
MDocumentFormatTable& TViewDocument::GetFormatArray() {
  if (!fFormatTable) fFormatTable = NewDocumentFormatTable();
  return *fFormatTable;
}

// Answers null for an unknown key. The document keeps ownership, and the pointer dies when
// AdoptAttachment replaces the attachment under that key.
MDocumentAttachment* TViewDocument::GetAttachment(OSType key) const {
  for (const auto& [k, attachment] : fAttachments)
    if (k == key) return attachment.get();
  return nullptr;
}

void TViewDocument::AdoptAttachment(OSType key, std::unique_ptr<MDocumentAttachment> attachment) {
  for (auto& [k, kept] : fAttachments) {
    if (k != key) continue;
    kept = std::move(attachment);
    return;
  }
  fAttachments.emplace_back(key, std::move(attachment));
}

// ---- References ----

void TViewDocument::CheckReferencesToUntitled() {
  if (GetDocumentReferences() == nullptr) return;
  // A copy, because RemoveDocumentReference changes the document's own list during the loop.
  const std::vector<TDocumentAlias*> listed = *GetDocumentReferences();
  std::vector<MDocumentReferences*> dropped;
  for (TDocumentAlias* alias : listed) {
    if (!alias->HasTarget() || alias->IsReferenceToOwner()) continue;
    MDocumentReferences* target = alias->GetTargetDocument();
    if (target == this || target->ReferencedDocument().HasFileLocation()) continue;
    // One question for each untitled document, however many references lead to it.
    if (std::find(dropped.begin(), dropped.end(), target) != dropped.end()) continue;
    ParamText(target->ReferencedDocument().GetTitle(), {}, {}, {});
    // Item 1 gives up the save: the failure leaves through Save, SaveAs or SaveACopy before the
    // framework's part has begun.
    if (Alert(kReferencesToUntitledAlert) == 1) FailSilently();
    dropped.push_back(target);
    // Every listed reference to that document goes; the save writes them as "none".
    for (TDocumentAlias* other : listed)
      if (other->HasTarget() && other->GetTargetDocument() == target) RemoveDocumentReference(other);
  }
}

void TViewDocument::RebindReferencesToFile() {
  if (GetDocumentReferences() == nullptr || !HasFileLocation()) return;
  // Copied because an alias leaves the lists when it gets its file spec, which would upset a loop
  // over the list itself.
  const std::vector<TDocumentAlias*> listed = *GetDocumentReferences();
  const FSSpec spec = GetFile()->GetSpec();
  for (TDocumentAlias* alias : listed) {
    if (!alias->HasTarget() || alias->IsReferenceToOwner() || alias->GetTargetDocument() != this) continue;
    alias->SetFileSpec(spec);  // state 'savd': it leaves the lists
  }
}

void TViewDocument::ReleaseReferences() {
  if (GetDocumentReferences() == nullptr) return;
  // Works on a copy in two passes: aliases of others that point to this document are detached
  // first, then the listed references are removed.
  const std::vector<TDocumentAlias*> listed = *GetDocumentReferences();
  for (TDocumentAlias* alias : listed) {
    if (alias->HasTarget() && !alias->IsReferenceToOwner() && alias->GetTargetDocument() == this)
      alias->Detach();  // its owner hears change 1003
  }
  for (TDocumentAlias* alias : listed) RemoveDocumentReference(alias);
}

// ---- Window state ----

WindowStateRecord TViewDocument::CurrentWindowState() {
  WindowStateRecord record;
  if (TWindow* main = GetMainWindow()) {
    const VPoint at = main->GetScreenLocation();
    const VPoint size = main->GetSize();
    record.hasFrame = true;
    // Top, left, bottom, right: a window at v 40, h 10 that is 300 high and 400 wide gives 40, 10,
    // 340, 410.
    record.frame = VRect{at.v, at.h, at.v + size.v, at.h + size.h};
  }
  if (TScroller* scroller = GetScrollingView()) {
    record.hasScroll = true;
    record.scrollV = scroller->GetTranslation().v;
    record.scrollH = scroller->GetTranslation().h;
  }
  return record;
}

// Each half is applied only when its flag is set, so a default record changes nothing.
void TViewDocument::ApplyWindowState(const WindowStateRecord& record) {
  TWindow* main = GetMainWindow();
  if (main != nullptr && record.hasFrame) {
    main->SetFrame(record.frame, false);  // a window's frame is its place on the screen
    fWindowPlacedFromState = true;
  }
  if (record.hasScroll) {
    if (TScroller* scroller = GetScrollingView()) scroller->ScrollTo(VPoint{record.scrollV, record.scrollH}, false);
  }
}

void TViewDocument::RestoreWindowState() {
  // A record that could not be read still counts as present, so the old resource is not consulted
  // for it. State from the old resource is not kept in fWindowState; a later restore reads the
  // resource again.
  if (fWindowState) ApplyWindowState(*fWindowState);
  else ReadLegacyWindowState();
}

void TViewDocument::ReadWindowState(int32_t, CStream_AC& stream) {
  WindowStateRecord record;
  record.ReadFrom(stream);
  ApplyWindowState(record);
}

void TViewDocument::ReadLegacyWindowState() {
  if (!HasFileLocation() || !GetFile()->Exists()) return;
  const std::filesystem::path fork = GetFile()->GetResourceForkPath();
  std::error_code ec;
  if (!std::filesystem::exists(fork, ec)) return;
  const ResFileRefNum saved = CurResFile();
  ResFileRefNum opened = kResFileNotOpened;
  ResFileRefNum refNum = kResFileNotOpened;
  try {
    // A fork that is already the current file is used as it is and left open.
    const bool wasOpen = saved != kResFileNotOpened && ResFilePath(saved) == fork;
    refNum = wasOpen ? saved : OpenResourceFile(fork, fsRdPerm);
    // Remembered only when the fork was opened here, so that the close below does not shut a file
    // someone else is using.
    if (!wasOpen) opened = refNum;
    if (refNum != kResFileNotOpened) {
      UseResFile(refNum);
      if (Handle h = Get1Resource(kLegacyWindowStateType, kStampedLegacyWindowState)) {
        CHandleStream_AC stream(h);
        int32_t version = 0;
        // The version goes into a local, so gStreamVersion keeps the document's version. A refused
        // stamp applies nothing, and the plain resource is not tried instead.
        if (ReadVersionStamp(stream, 8, kCurrentStreamVersion, version) == 0) ReadWindowState(version, stream);
      } else if (Handle plain = Get1Resource(kLegacyWindowStateType, kPlainLegacyWindowState)) {
        CHandleStream_AC stream(plain);
        ReadWindowState(6, stream);
      }
    }
  } catch (...) {
    // Old window state is a nicety: any problem leaves the window where the framework put it.
  }
  if (opened != kResFileNotOpened) CloseResFile(opened);
  // Reached after success and failure alike, since the catch above swallows everything: the
  // current resource file is put back.
  UseResFile(saved);
}

// ---- Stationery ----

void TViewDocument::OpenFromStationery(const FSSpec& stationery) {
  auto file = std::make_unique<TFile>(GetFileType(), GetCreator());
  FailOSErr(file->Specify(stationery));
  // Kept only after Specify has succeeded; a failure leaves fStationery as it was.
  fStationery = std::move(file);
}

void TViewDocument::DoInitialState() {
  if (!fStationery) return;
  ReadFromFile(*fStationery, false);
  // A change count of 1 makes the new document count as changed although nothing has been edited.
  SetChangeCount(1);
}

// ---- Framework operations ----

void TViewDocument::Save() {
  // The check must come before the save, which writes the references; the rebinding comes after
  // it, because an untitled document has a file only then.
  CheckReferencesToUntitled();
  TBlockStreamDocument::Save();
  RebindReferencesToFile();
}

void TViewDocument::SaveAs(const FSSpec& target) {
  CheckReferencesToUntitled();
  TBlockStreamDocument::SaveAs(target);
  RebindReferencesToFile();
}

// Aliases to this document are not rebound here, so they go on pointing to the open document and
// not to the copy.
void TViewDocument::SaveACopy(const FSSpec& target) {
  CheckReferencesToUntitled();
  TBlockStreamDocument::SaveACopy(target);
}

void TViewDocument::Revert() {
  TBlockStreamDocument::Revert();
  // The same two steps as in ShowWindows, after the content has been read back, so that the window
  // and the print handler follow the reverted state.
  RestoreWindowState();
  GivePrintSettingsToHandler();
}

void TViewDocument::Close(bool doNotAsk) {
  // Done while the document still exists: aliases to it turn into references to its file. For a
  // document without a file this does nothing, and the destructor detaches them.
  RebindReferencesToFile();
  TBlockStreamDocument::Close(doNotAsk);
}

// ---------------------------------------------------------------------------------------------

namespace {

// Where the subclass's data begins in the main stream at range of the file, whose version is
// gStreamVersion: past the main stream's stamp and the view document's own fields.
Common::Range DocumentDataInMainStream(const FSSpec& file, Common::Range range) {
  const int32_t v = gStreamVersion;
  PartOfFileStream stream(file, range);
  const int16_t code = ReadVersionStampCode(stream, 0, kCurrentStreamVersion);
  if (code != 0) ThrowCException(code);
  // Four bytes for the window state and print settings ids, two for the format table id, as
  // ReadContent reads them.
  if (v > kVersionWithInlineWindowState) stream.Skip(4);
  if (v > 0) stream.Skip(2);
  stream.Skip(4);  // the counter
  // The settings are read and thrown away just to move past them, as their length is known only to
  // their class.
  if (InlinePrintSettingsVersion(v) && stream.ReadByte() != 0) NewDefaultPrintSettings()->ReadFrom(stream);
  if (v == kVersionWithInlineWindowState) stream.Skip(WindowStateRecord::kSize);
  // A main stream shorter than the fields skipped holds no data of the subclass.
  if (stream.GetPosition() > range.length) ThrowCException(eofErr);
  // The position counts from the start of the range. With a two-long stamp and the current layout
  // it is 8 + 4 + 2 + 4 = 18, so a main stream at 100 of length 50 gives a range at 118 of length
  // 32.
  const int32_t position = int32_t(stream.GetPosition());
  return Common::Range{range.start + position, range.length - position};
}

}  // namespace

Common::Range LocateDocumentDataInFile(const FSSpec& file) {
  // The argument is evaluated before the body runs, so the body sees gStreamVersion as the search
  // for the stream left it.
  return DocumentDataInMainStream(file, LocateStreamInClosedFile(file, kMainStreamID));
}

std::string ReadDocumentDataInFile(const FSSpec& file) {
  const Common::Range data =
      DocumentDataInMainStream(file, LocateStreamInClosedFile(file, kMainStreamID, StampRefusal::kUnreported));
  PartOfFileStream stream(file, data, false);
  // The length cannot be negative, because a main stream shorter than its fields has already
  // thrown; a length of 0 gives an empty string.
  std::string bytes(size_t(data.length), '\0');
  stream.ReadBytes(bytes.data(), data.length);
  return bytes;
}
