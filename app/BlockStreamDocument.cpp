#include "app/BlockStreamDocument.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "app/StorageErrors.h"
#include "app/TempFile.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FileStream.h"
#include "platform/framework/Application.h"
#include "platform/resources/Alerts.h"

namespace {

constexpr OSType kScratchFileType = 'TEMP';
constexpr OSType kClosedFileCode = 'Temp';

// Opens a clone of file read-only in a stream that owns it.
std::unique_ptr<CRandomAccessStream_AC> OpenReadOnly(const TFile& file, OSType type, OSType creator) {
  auto clone = std::make_unique<TFile>(type, creator);
  FailFileError(clone->Specify(file.GetSpec()), file);
  clone->SetPermissions(fsRdPerm);
  TFile* raw = clone.get();
  auto stream = std::make_unique<AutoFileStream>(raw);  // throws, leaving the object to us
  clone.release();
  return stream;
}

// The register outlives every static: a document (or results holding one) destroyed by an exit
// handler still finds it. It is never freed, on purpose.
std::vector<const TBlockStreamDocument*>& LiveDocuments() {
  static auto* documents = new std::vector<const TBlockStreamDocument*>;
  return *documents;
}

}  // namespace

TBlockStreamDocument::TBlockStreamDocument(TFile* file, OSType documentKind)
    : TFileBasedDocument(file, documentKind) {
  fStore = NewStore();
  LiveDocuments().push_back(this);
}

std::unique_ptr<CBlockStore> TBlockStreamDocument::NewStore() {
  auto store = std::make_unique<CBlockStore>(NewScratchStream(), NewScratchStream(), this);
  store->SetRollbackNotice([this] { ChangeRolledBack(); });
  // Asked when a message is thrown, once the document is whole (not from its constructor).
  store->SetSavesWholeParts([this] { return PartsUsingStreams({}).has_value(); });
  // A change that rewrites much of the working file in place keeps the old bytes it must be able
  // to bring back in a scratch file beside the others, past what it keeps in memory.
  store->SetJournalFileMaker([this] { return NewScratchStream(); });
  return store;
}

TBlockStreamDocument::~TBlockStreamDocument() {
  auto& live = LiveDocuments();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

bool IsBlockStreamDocumentAlive(const TBlockStreamDocument* document) {
  const auto& live = LiveDocuments();
  return document != nullptr && std::find(live.begin(), live.end(), document) != live.end();
}

std::unique_ptr<CRandomAccessStream_AC> TBlockStreamDocument::NewScratchStream(const TFile* nearFile) {
  auto owner = std::make_unique<TTempFile>(nearFile != nullptr ? nearFile : GetFile(), kScratchFileType,
                                           kApplicationSignature);
  TFile* file = owner.get();
  auto stream = std::make_unique<AutoFileStream>(file);
  owner.release();
  stream->RemoveFilters();  // scratch files hold raw bytes
  // The working file takes a block at a time as streams fill them; the node file a node at a
  // time. Writes that follow one another go to the disk together.
  stream->GatherWrites();
  return stream;
}

const TFile* TBlockStreamDocument::GetHeldFile() const {
  // A subclass that wraps the stream (OpenFileForReading) holds no file object that can be seen.
  const auto* stream = dynamic_cast<const FileStream*>(fStore != nullptr ? fStore->GetSavedFile() : nullptr);
  return stream != nullptr ? stream->GetFile() : nullptr;
}

std::unique_ptr<CRandomAccessStream_AC> TBlockStreamDocument::OpenFileForReading(const TFile& file) {
  return OpenReadOnly(file, file.GetFileType(), file.GetCreator());
}

std::unique_ptr<TBlockStream> TBlockStreamDocument::NewStream(uint16_t& id, int16_t kind) {
  return fStore->NewStream(id, kind);
}

std::unique_ptr<TBlockStream> TBlockStreamDocument::MainStream() { return fStore->MainStream(); }

int32_t TBlockStreamDocument::CountActiveStreams() { return fStore->CountActiveStreams(); }

uint16_t TBlockStreamDocument::NextStreamID(uint16_t id) { return fStore->NextStreamID(id); }

void TBlockStreamDocument::DeleteMainStream() { fStore->DeleteMainStream(); }

void TBlockStreamDocument::ComputeDiskSpace(TFile& file, int64_t& dataBytes, int64_t& rsrcBytes) {
  TFileBasedDocument::ComputeDiskSpace(file, dataBytes, rsrcBytes);
  dataBytes += fStore->SumBlockSizes();
}

void TBlockStreamDocument::ReadFromFile(TFile& file, bool) {
  ReadFile(file);
  if (fRevertContent) {
    // A revert read the content on the side: it takes the place of the content let go of.
    ExchangeContent(*fRevertContent);
    return;
  }
  ReadContent();
}

void TBlockStreamDocument::ReadFile(TFile& file) {
  if (fRevertStore) {
    // A revert read the file already: the content is read from that store.
    fStore = std::move(fRevertStore);
    ++fStoreGeneration;
    gStreamVersion = fRevertVersion;
    return;
  }
  ReadFileInto(*fStore, file);
}

void TBlockStreamDocument::ReadFileInto(CBlockStore& store, TFile& file) {
  // Runs that were killed left their working files beside the document.
  RemoveLeftoverTempFilesNear(file);
  std::unique_ptr<CRandomAccessStream_AC> stream = OpenFileForReading(file);
  if (stream->GetSize() < kBlockFileHeaderSize)
    ThrowCException(badFileFormat, StorageMessageNumber(kMsgNotBlockStreamFile),
                    MacRomanToUTF8(file.GetName()));
  ReadFileVersionStamp(*stream, 0, kCurrentStreamVersion);
  store.ReadFile(std::move(stream), gStreamVersion, NewScratchStream());
}

void TBlockStreamDocument::ReadContentInto(std::unique_ptr<CBlockStore>& store, CContent& content) {
  // Objects made as the content is read belong to the new store: they take its generation.
  std::swap(fStore, store);
  ++fStoreGeneration;
  ExchangeContent(content);
  ScopeGuard back([&] {
    ExchangeContent(content);
    --fStoreGeneration;
    std::swap(fStore, store);
  });
  ReadContentAside();
}

void TBlockStreamDocument::Revert() {
  Require(HasFileLocation());
  // A file another program wrote into is what the revert reads, as the user asked; that it is no
  // longer the version last saved is told once the revert is made.
  bool changedByAnother = false;
  try {
    changedByAnother = !fReadingBack && fStore->SavedFileChanged();
  } catch (...) {
    // A file that cannot be looked at is told as the read below meets it.
  }
  // Declared first, the store goes after the content read from it when the revert fails.
  std::unique_ptr<CBlockStore> store;
  std::unique_ptr<CContent> content;
  try {
    store = NewStore();
    content = NewContent();
    ReadFileInto(*store, *GetFile());
    fRevertVersion = gStreamVersion;
    if (content) ReadContentInto(store, *content);
  } catch (const CException_AC& e) {
    if (e.IsSilent()) throw;
    FailRevert(e.GetError(), e.GetMessage());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    FailRevert(badFileFormat, StorageMessageNumber(kMsgDocumentDamaged));
  }
  fRevertStore = std::move(store);
  fRevertContent = std::move(content);
  // A revert that fails later does not leave what was read for it to the next read; the content
  // held then is the one let go of.
  ScopeGuard forget([this] {
    fRevertContent.reset();
    fRevertStore.reset();
  });
  TFileBasedDocument::Revert();
  if (changedByAnother)
    if (TApplication* application = GetApplication())
      application->ShowError(paramErr, StorageMessageNumber(kMsgRevertedToChangedFile), MacRomanToUTF8(GetTitle()));
}

void TBlockStreamDocument::FailRevert(int32_t error, int32_t message) {
  // The failure's own words (a scratch file's name, "the file could not be read" when the disk
  // refused a write) would not say what happened to the document: the document is named, and
  // told to be as it was, unless its file lost what it still reads from it (cut short, or written
  // into by another program).
  const std::string name = MacRomanToUTF8(GetTitle());
  bool changed = false, lost = false;
  try {
    changed = fStore->SavedFileChanged();
    lost = !changed && fStore->LostSavedBlocks();
  } catch (...) {
    // What cannot be looked at is told as the failure itself.
  }
  const bool savesWholeParts = PartsUsingStreams({}).has_value();
  if (changed)
    ThrowCException(paramErr, StorageMessageNumber(SpoiledFileMessage(kMsgRevertFileChanged, savesWholeParts)), name);
  if (lost) ThrowCException(eofErr, StorageMessageNumber(SpoiledFileMessage(kMsgRevertFileCut, savesWholeParts)), name);
  const bool damaged = error == badFileFormat || message == StorageMessageNumber(kMsgDocumentDamaged) ||
                       message == StorageMessageNumber(kMsgNotBlockStreamFile);
  ThrowCException(damaged ? int32_t(badFileFormat) : error,
                  StorageMessageNumber(damaged ? kMsgRevertDamaged : kMsgRevertNotMade), name);
}

void TBlockStreamDocument::Save() {
  const Str255 target = GetFile() != nullptr ? GetFile()->GetName() : GetTitle();
  NamingSaveFailure(target, [this] { TFileBasedDocument::Save(); });
}

void TBlockStreamDocument::SaveAs(const FSSpec& target) {
  NamingSaveFailure(target.name, [&] {
    if (!SaveWhatIsWhole(target, false)) TFileBasedDocument::SaveAs(target);
  });
}

void TBlockStreamDocument::SaveACopy(const FSSpec& target) {
  NamingSaveFailure(target.name, [&] {
    if (!SaveWhatIsWhole(target, true)) TFileBasedDocument::SaveACopy(target);
  });
}

bool TBlockStreamDocument::SaveWhatIsWhole(const FSSpec& target, bool makingCopy) {
  // Into the document's own file the save would read the other program's bytes as it wrote them.
  if (!HasFileLocation() || IsFileOf(PathOfSpec(target))) return false;
  std::set<uint16_t> lost;
  try {
    lost = fStore->StreamsNotWhole();
  } catch (...) {
    return false;  // what cannot be looked at is told as the ordinary save meets it
  }
  if (lost.empty()) return false;
  // The content's own records go into the new file as the document holds them; only the parts
  // whose data lay in the streams lost are left out.
  std::set<uint16_t> anew;
  const std::set<uint16_t> written = StreamsWrittenAnew();
  std::set_intersection(lost.begin(), lost.end(), written.begin(), written.end(), std::inserter(anew, anew.end()));
  for (uint16_t id : anew) lost.erase(id);
  if (!PartsUsingStreams(lost)) return false;
  const Str255 former = GetTitle();
  std::optional<std::vector<std::string>> parts;
  {
    fStreamsWrittenAnew = anew;
    fStore->ReadWholeStreamsOnly(true);
    ScopeGuard clear([this] {
      fStreamsLeftOut.clear();
      fStreamsWrittenAnew.clear();
      fStore->ReadWholeStreamsOnly(false);
    });
    // What the document holds in memory (residues typed into a row, or read from the file before
    // it was spoiled) is whole whatever the file holds now: it is written, and only what is left
    // is looked at again.
    StoreWholeWhatMemoryHolds(lost);
    lost = fStore->StreamsNotWhole();
    for (uint16_t id : anew) lost.erase(id);
    parts = PartsUsingStreams(lost);
    // Only the parts' streams are left out. A stream of the document's own that is still not
    // whole then refuses the save, as Save is refused, rather than leave the new file without a
    // stream it needs.
    fStreamsLeftOut.clear();
    for (const uint16_t id : lost)
      if (const auto users = PartsUsingStreams({id}); users && !users->empty()) fStreamsLeftOut.insert(id);
    // Written as a copy: the store goes on from the file it has until the document is read back.
    TFileBasedDocument::SaveACopy(target);
  }
  if (!makingCopy) {
    auto written = std::make_unique<TFile>(GetFileType(), GetCreator());
    FailFileError(written->SpecifyPath(PathOfSpec(target)), PathOfSpec(target));
    auto formerFile = std::make_unique<TFile>(GetFile()->GetFileType(), GetFile()->GetCreator());
    FailFileError(formerFile->Specify(GetFile()->GetSpec()), *GetFile());
    SetFile(written.release());
    fReadingBack = true;
    ScopeGuard readBack([this] { fReadingBack = false; });
    try {
      Revert();
    } catch (const CException_AC& e) {
      SetFile(formerFile.release());
      if (e.IsSilent()) throw;
      ThrowCException(e.GetError(), StorageMessageNumber(kMsgSavedNotReadBack), MacRomanToUTF8(target.name));
    } catch (...) {
      SetFile(formerFile.release());
      throw;
    }
    if (TApplication* application = GetApplication()) application->DocumentSaved(this);
  }
  if (parts && !parts->empty()) {
    std::string names;
    for (const std::string& name : *parts) names += (names.empty() ? "" : ", ") + name;
    const std::string params[4] = {target.name, names, former, {}};
    ParamText(SubstituteParams(GetIndString(kStorageMessagesID, PartsLeftOutMessage()), params));
    Alert(kErrorAlertID);
  }
  return true;
}

void TBlockStreamDocument::NamingSaveFailure(const Str255& target, const std::function<void()>& save) {
  try {
    save();
  } catch (const CException_AC& e) {
    // A failure of the file system names the file it met (the hidden file the save writes first,
    // a scratch file of the new tree); the content's failure names nothing. Either is told as
    // the save not made, naming the file the user saves to. A failure with words of its own (a
    // damaged document, a file cut short, a limit of the format) keeps them.
    const bool ownWords = e.GetMessage() != 0 && e.GetMessage() != StorageMessageNumber(kMsgSaveNotMade);
    if (e.IsSilent() || ownWords) throw;
    ThrowCException(e.GetError(), StorageMessageNumber(kMsgSaveNotMadeNamed), MacRomanToUTF8(target));
  }
}

void TBlockStreamDocument::RunAtomically(const std::function<void()>& step) {
  // The step may close and destroy the document, and its store with it.
  const TBlockStreamDocument* self = this;
  fStore->RunChange(step, [self] { return IsBlockStreamDocumentAlive(self); });
}

void TBlockStreamDocument::WriteToFile(TFile& file, bool makingCopy) {
  // A save in the middle of a change (from an event handled while a command waits) would put a
  // half-made state in the file, and would change the store over to the new file under the change.
  if (fStore->IsChanging()) ThrowCException(fBsyErr);
  // The content goes into the streams as one change: a failure leaves them as they were. Those it
  // writes anew that the spoiled file lost are deleted first, so that nothing of them is read.
  fStore->RunChange(
      [this] {
        for (uint16_t id : fStreamsWrittenAnew) fStore->DropStreamUnread(id);
        WriteContent();
      },
      {}, StorageMessageNumber(kMsgSaveNotMade));
  WriteFile(file, makingCopy);
}

void TBlockStreamDocument::WriteFile(TFile& file, bool makingCopy) {
  Require(file.IsOpen());
  fPendingSave.reset();
  fPendingReader.reset();
  FileStream stream(&file);
  WriteFileVersionStamp(stream, kCurrentStreamVersion, kOldestFileReader);
  // The new tree's node file goes near the file being written: it becomes the document's.
  CBlockStore::PendingSave pending = fStore->WriteFile(stream, NewScratchStream(&file), fStreamsLeftOut);
  if (makingCopy) return;  // the copy's tree goes with it
  // A reader of the new file, opened before it takes the target's place, so that switching over
  // to it cannot fail once the file is in place.
  fPendingReader = OpenFileForReading(file);
  fPendingSave.emplace(std::move(pending));
}

void TBlockStreamDocument::DidWriteFile(TFile&, const TFile& target, bool makingCopy) {
  if (makingCopy || !fPendingSave) return;
  std::unique_ptr<CRandomAccessStream_AC> reader;
  try {
    reader = OpenFileForReading(target);  // the same file, under the name it now has
  } catch (...) {
    reader = std::move(fPendingReader);
  }
  fStore->CommitSave(std::move(*fPendingSave), std::move(reader));
  fPendingSave.reset();
  fPendingReader.reset();
}

void TBlockStreamDocument::AbandonWrite(bool) {
  fPendingSave.reset();
  fPendingReader.reset();
}

TBlockStreamDocument* GetBlockStreamDocument(const TBlockStream& stream) {
  return dynamic_cast<TBlockStreamDocument*>(stream.GetDocument());
}

std::unique_ptr<TBlockStream> CopyBlockStreamToDocument(TBlockStream& source,
                                                        TBlockStreamDocument& target) {
  return CopyBlockStreamToStore(source, target.Store());
}

void CheckVolumeSpace(const TBlockStreamDocument& document, uint64_t& bytes) {
  if (document.FreeSpaceNearFile() < bytes) bytes = 0;
}

Common::Range LocateStreamInClosedFile(const FSSpec& spec, uint16_t id, StampRefusal refusal) {
  TFile file(kClosedFileCode, kClosedFileCode);
  FailFileError(file.Specify(spec), PathOfSpec(spec));
  std::unique_ptr<CRandomAccessStream_AC> stream = OpenReadOnly(file, kClosedFileCode, kClosedFileCode);
  if (refusal == StampRefusal::kReported) {
    ReadFileVersionStamp(*stream, 0, kCurrentStreamVersion);
  } else {
    int32_t version = 0;
    if (const int16_t code = ReadVersionStamp(*stream, 0, kCurrentStreamVersion, version); code != 0) ThrowCException(code);
    gStreamVersion = version;
  }
  return CBlockStore::LocateStream(*stream, id);
}

PartOfFileStreamRep::PartOfFileStreamRep(const FSSpec& spec, Common::Range range)
    : fFile(std::make_unique<TFile>(kUnknownType, kUnknownType)), fRange(range) {
  FailFileError(fFile->Specify(spec), PathOfSpec(spec));
  fFile->SetPermissions(fsRdPerm);
  FailFileError(fFile->OpenFile(), *fFile);
}

PartOfFileStreamRep::~PartOfFileStreamRep() = default;

int64_t PartOfFileStreamRep::ReadSome(void* buffer, int64_t count) {
  count = std::clamp<int64_t>(int64_t(fRange.length) - fPosition, 0, std::max<int64_t>(count, 0));
  if (count == 0) return 0;
  OSErr err = fFile->ReadDataAt(int64_t(fRange.start) + fPosition, buffer, count);
  if (err != noErr && err != eofErr) FailFileError(err, *fFile);
  fPosition += count;
  return count;
}

PartOfFileStream::PartOfFileStream(const FSSpec& file, Common::Range range, bool bigEndian)
    : CRandomAccessStream_AC(new PartOfFileStreamRep(file, range)) {
  if (bigEndian) AddBigEndianFilter();
}
