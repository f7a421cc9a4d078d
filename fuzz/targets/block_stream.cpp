// Block-stream documents, the storage under every document: the version stamp, the header, the
// blocks tree and the stream table of a saved file; every stream of a file accepted read whole and
// changed, and the store saved again (which must not fail), and streams located in the closed file
// through its table.
#include <memory>
#include <string>

#include "app/BlockStore.h"
#include "app/BlockStream.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

std::unique_ptr<CRandomAccessStream_AC> Memory() { return std::make_unique<CMemoryStream_AC>(); }

void UseAndSave(CBlockStore& store);

// A file the store accepts is one whose every stream can be read, changed and saved: a stream
// refused only when first used would leave a document that no save can keep.
void OpenAndUse(const std::string& bytes) {
  auto file = std::make_unique<CMemoryStream_AC>(bytes);
  if (file->GetSize() < kBlockFileHeaderSize) ThrowCException(badFileFormat);
  ReadFileVersionStamp(*file, 0, kCurrentStreamVersion);
  CBlockStore store(Memory(), Memory());
  store.ReadFile(std::move(file), gStreamVersion, Memory());
  try {
    UseAndSave(store);
  } catch (const CException_AC&) {
    __builtin_trap();
  }
}

void UseAndSave(CBlockStore& store) {
  store.CountActiveStreams();
  for (uint16_t id = store.NextStreamID(0); id != 0; id = store.NextStreamID(id)) {
    uint16_t same = id;
    std::unique_ptr<TBlockStream> stream = store.NewStream(same, 0);
    std::string all(size_t(stream->GetSize()), '\0');
    if (!all.empty()) stream->ReadBytes(all.data(), int64_t(all.size()));
    stream->SetPosition(0);
    stream->WriteBytes("edit", 4);
  }
  store.SumBlockSizes();
  auto saved = std::make_unique<CMemoryStream_AC>();
  WriteFileVersionStamp(*saved, kCurrentStreamVersion, kOldestFileReader);
  CBlockStore::PendingSave pending = store.WriteFile(*saved, Memory());
  store.CommitSave(std::move(pending), std::move(saved));
}

void Locate(const std::string& bytes, uint16_t id) {
  CMemoryStream_AC file(bytes);
  file.SetPosition(8);
  CBlockStore::LocateStream(file, id);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RunReader([&] { OpenAndUse(bytes); });
  for (uint16_t id : {kMainStreamID, kFirstStreamID}) RunReader([&] { Locate(bytes, id); });
  return 0;
}
