// The block-stream document: the storage under every document of the program. Its file holds
// numbered block streams and the blocks tree that locates their blocks; while it is open, changed
// blocks go to a scratch working file and the tree lives in a scratch node file, and the
// document's own file is only read. Saving writes a new file with every live block in order, the
// tree and a stream table, through the framework's safe save: a failed save leaves the old file
// and the open document as they were.
//
// PartOfFileStream and LocateStreamInClosedFile read one stream of a saved file without opening
// the document.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/BlockStore.h"
#include "app/BlockStream.h"
#include "app/StorageErrors.h"
#include "platform/framework/Document.h"

class TBlockStreamDocument : public TFileBasedDocument {
 public:
  // file may be null (an untitled document, or a scratch document that is never saved). The
  // scratch files go near the document's file, or near the data folder 'Itch' (app/TempFile.h).
  TBlockStreamDocument(TFile* file, OSType documentKind = 0);
  ~TBlockStreamDocument() override;

  // id 0 makes a new stream with the next id (stored back into id); another id opens that stream,
  // made empty when it has none. The stream carries the big-endian filter.
  std::unique_ptr<TBlockStream> NewStream(uint16_t& id, int16_t kind);
  // Stream 2, kind 0, with the big-endian filter.
  std::unique_ptr<TBlockStream> MainStream();
  int32_t CountActiveStreams();
  // id 0: the smallest stream id; otherwise the smallest stream id above id; 0 when none.
  uint16_t NextStreamID(uint16_t id);
  // Frees every block of the main stream (through its open object, when there is one, which is
  // then used no further).
  void DeleteMainStream();

  CBlockStore& Store() { return *fStore; }

  // Reads the document's content from its streams after the file was read (nothing here).
  virtual void ReadContent() {}
  // Writes the content into its streams before the blocks are saved (nothing here).
  virtual void WriteContent() {}

  // The members of a document that ReadContent sets, held outside the document while a revert
  // reads the file's content on the side. Each kind's holder extends its base kind's.
  class CContent {
   public:
    virtual ~CContent() = default;
  };

  void ComputeDiskSpace(TFile& file, int64_t& dataBytes, int64_t& rsrcBytes) override;

  // A command's step is one change of the store (CBlockStore::RunChange): when it fails, the
  // document's data and change count are as they were before it, and the failure passes on.
  void RunAtomically(const std::function<void()>& step) override;

  // The file is read into a new store before the document lets go of anything (a file gone, cut
  // short or damaged leaves the document, its windows and its history as they were); a kind that
  // holds its content in a holder (NewContent) has its content read from that store too, on the
  // side, so that content damaged inside the file changes nothing either. Only then does the
  // framework's revert drop the changes, and the new store and the content read take the old
  // ones' place (the old store goes, and stream objects still open on it are detached). A kind
  // without a holder reads its content after the changes were dropped. Objects of the content
  // dropped that outlive the revert (views of windows deleted after the event) must not free
  // their streams by id then: GetStoreGeneration tells them.
  //
  // A revert refused says so naming the document: that it is as it was with its changes (its
  // saved version damaged, or the file or the disk failing), or, when its file was cut short or
  // written into by another program, that what the document still read from it may be lost, that
  // its changes are kept and, for a kind that can leave out the parts that are not whole
  // (PartsUsingStreams), that Save As writes the rest into a new file.
  void Revert() override;
  // A save that fails says so naming the file saved to (the document is as it was), unless the
  // failure has words of its own.
  //
  // When another program changed or cut short the document's file, the parts that lay there
  // unchanged since the last save and those it lost cannot be told apart by a save into that file
  // itself, which stays refused. Save As and Save a Copy into another file write what is whole,
  // when the kind can leave out the parts that use the streams that are not (PartsUsingStreams):
  // those parts are left out and named in one alert, while the streams of the content's own
  // records (StreamsWrittenAnew) are written anew from what the document holds. After Save As the document is read back from
  // the new file, as a revert would (its command history goes), so that it holds what that file
  // holds; when that read fails, the document stays on its former file as it was.
  void Save() override;
  void SaveAs(const FSSpec& target) override;
  void SaveACopy(const FSSpec& target) override;
  // Counts the stores the document has read its file into in place of another (reverts).
  uint32_t GetStoreGeneration() const { return fStoreGeneration; }

 protected:
  // ReadFile, then ReadContent.
  void ReadFromFile(TFile& file, bool forPrinting) override;
  // WriteContent, as one change of the store (a failure takes it back), then WriteFile. Refused
  // (the file is busy) while a change of the store is in progress.
  void WriteToFile(TFile& file, bool makingCopy) override;
  // A change of the store was rolled back: the windows show what the document holds again.
  virtual void ChangeRolledBack() { RelayoutWindows(); }

  // The names of the parts of the content (rows, figures) that use any of the streams, which a
  // save leaves out while StreamsLeftOut holds them; nothing when the kind cannot leave parts out.
  virtual std::optional<std::vector<std::string>> PartsUsingStreams(const std::set<uint16_t>& streams) {
    (void)streams;
    return std::nullopt;
  }
  // Before a save leaves out the parts that use the streams, what the document holds of their
  // content in memory goes into their streams afresh, none of those bytes taken from the saved
  // file: a part whose spoiled bytes it covers is then whole, and written (the streams are looked
  // at again afterwards). A disk that refuses this refuses the save.
  virtual void StoreWholeWhatMemoryHolds(const std::set<uint16_t>& streams) { (void)streams; }
  // The streams that the save being written leaves out (see Save), with the parts using them.
  const std::set<uint16_t>& StreamsLeftOut() const { return fStreamsLeftOut; }
  // The streams that WriteContent writes whole from what the document holds, needing nothing of
  // their bytes before (the content's own records, as opposed to the parts' data): when the file
  // lost some of them, Save As writes them anew instead of leaving them out. None here.
  virtual std::set<uint16_t> StreamsWrittenAnew() { return {}; }
  // The message (of string list 27100, ^0 the file written, ^1 the parts, ^2 the document's file)
  // that names the parts a save into another file left out.
  virtual StorageMessage PartsLeftOutMessage() const { return kMsgSavedWithoutRows; }

  // A holder of the content as a new document has it, before anything is read; null when the
  // kind does not read its content on the side in a revert.
  virtual std::unique_ptr<CContent> NewContent() { return nullptr; }
  // Exchanges the members that ReadContent sets with those of the holder (one that NewContent of
  // this document made). It cannot fail: a revert exchanges them back when the read fails.
  virtual void ExchangeContent(CContent& content) noexcept { (void)content; }
  // What a revert reads on the side, with the new store and a new content in the document's
  // place: ReadContent. A kind whose content lives partly in its views reads them here too.
  virtual void ReadContentAside() { ReadContent(); }
  void DidWriteFile(TFile& written, const TFile& target, bool makingCopy) override;
  void AbandonWrite(bool makingCopy) override;
  // The file object of the store's stream that reads the document's file: the store keeps it open
  // from the read (or the last save) on.
  const TFile* GetHeldFile() const override;

  // Reads the file's stamp, header and tree; the store continues from the file (in a revert, the
  // store the file was read into takes the document's store's place).
  void ReadFile(TFile& file);
  // The same into the store given; a file that cannot be read leaves that store as it was.
  void ReadFileInto(CBlockStore& store, TFile& file);
  // Writes the stamp and the store into file (open for writing).
  void WriteFile(TFile& file, bool makingCopy);

  // A stream with the big-endian filter that reads file (opened read-only through a clone of the
  // file object). Subclasses may wrap it (the benchmark counts the bytes read).
  virtual std::unique_ptr<CRandomAccessStream_AC> OpenFileForReading(const TFile& file);
  // A new scratch stream for the working file or a tree's node file, on the file system of
  // nearFile (by default the document's file; the data folder 'Itch' without one).
  std::unique_ptr<CRandomAccessStream_AC> NewScratchStream(const TFile* nearFile = nullptr);

 private:
  // A new empty store over new scratch files, with the document's notices.
  std::unique_ptr<CBlockStore> NewStore();
  // Throws the failure of a revert (the error and message of what failed), naming the document.
  [[noreturn]] void FailRevert(int32_t error, int32_t message);
  // Runs the save, a failure of which is told naming target.
  void NamingSaveFailure(const Str255& target, const std::function<void()>& save);
  // Save As or Save a Copy into target of what is whole, when the document's file lost parts
  // and target is another file (see Save); false when it does not apply and the save is the
  // ordinary one.
  bool SaveWhatIsWhole(const FSSpec& target, bool makingCopy);
  // With the store and the content given in the document's place, ReadContentAside; then (also
  // when that fails) the document's own are in place again and the given ones hold what was read.
  void ReadContentInto(std::unique_ptr<CBlockStore>& store, CContent& content);

  std::unique_ptr<CBlockStore> fStore;
  // The store a revert read the file into, until ReadFile puts it in place, and the file's version.
  std::unique_ptr<CBlockStore> fRevertStore;
  int32_t fRevertVersion = 0;
  // The content a revert read from that store, when the kind reads it on the side.
  std::unique_ptr<CContent> fRevertContent;
  uint32_t fStoreGeneration = 0;
  std::optional<CBlockStore::PendingSave> fPendingSave;
  std::set<uint16_t> fStreamsLeftOut;
  // The streams that the file lost and the save being written writes anew (StreamsWrittenAnew):
  // they are deleted unread before WriteContent writes them.
  std::set<uint16_t> fStreamsWrittenAnew;
  // While Save As reads the document back from the file it wrote instead of the one it left.
  bool fReadingBack = false;
  std::unique_ptr<CRandomAccessStream_AC> fPendingReader;
};

// Whether the document is made and its streams are still there: its destruction has not begun.
// Objects that keep data in a document's streams but may outlive it (views deleted after their
// document, as when a document is destroyed without being closed first) ask before they free
// their streams. Only the pointer's value is compared; a dead document is never touched.
bool IsBlockStreamDocumentAlive(const TBlockStreamDocument* document);

// The block-stream document a stream belongs to (null when none).
TBlockStreamDocument* GetBlockStreamDocument(const TBlockStream& stream);
// A new stream of the target document with the target's next id, the source's block size and a
// copy of the source's bytes; no filter is pushed on it.
std::unique_ptr<TBlockStream> CopyBlockStreamToDocument(TBlockStream& source,
                                                        TBlockStreamDocument& target);

// Leaves bytes as they are when that many bytes are free where the document's file is (for a
// document without a file: the temporary folder); otherwise, and on any error, sets it to 0,
// which callers treat as a full disk.
void CheckVolumeSpace(const TBlockStreamDocument& document, uint64_t& bytes);

// The range of a stream's bytes in a saved block-stream file that is not open. Reads the file's
// stamp (gStreamVersion becomes the file's version; a refused stamp is reported and fails
// silently, or, for a file that is only looked at and may be none of the program's, fails with
// the stamp's error code unreported); a stream id missing from the file's table fails silently
// (error 0, message 0).
enum class StampRefusal { kReported, kUnreported };
Common::Range LocateStreamInClosedFile(const FSSpec& file, uint16_t id, StampRefusal refusal = StampRefusal::kReported);

// A read-only stream over one range of a file: position p is file position start + p, the length
// is the range's length. Reading stops at the range's end (reading beyond fails with eofErr);
// writes and length changes do nothing.
class PartOfFileStreamRep : public CRandomAccessStreamRep_AC {
 public:
  PartOfFileStreamRep(const FSSpec& file, Common::Range range);
  ~PartOfFileStreamRep() override;
  int64_t ReadSome(void* buffer, int64_t count) override;
  void Write(const void*, int64_t) override {}
  int64_t GetPosition() const override { return fPosition; }
  void SetPosition(int64_t position) override { fPosition = position; }
  int64_t GetLength() const override { return fRange.length; }
  void SetLength(int64_t) override {}

 private:
  std::unique_ptr<TFile> fFile;
  Common::Range fRange;
  int64_t fPosition = 0;
};

class PartOfFileStream : public CRandomAccessStream_AC {
 public:
  // Opens the file (failing with the file system's error) and positions at the range's start; the
  // stream carries the big-endian filter unless asked otherwise.
  PartOfFileStream(const FSSpec& file, Common::Range range, bool bigEndian = true);
};
