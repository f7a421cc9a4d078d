// The document stand-in of the sequence targets: a block store over memory files, as a view
// document keeps its sequences' residues in block streams.
#pragma once

#include <memory>

#include "app/BlockStore.h"
#include "app/BlockStream.h"
#include "sequence/SequenceHost.h"

namespace quillon::fuzz {

class CFuzzSequenceHost : public MSequenceHost {
 public:
  CFuzzSequenceHost()
      : fStore(std::make_unique<CMemoryStream_AC>(), std::make_unique<CMemoryStream_AC>()) {}
  CStream_AC* NewBlockStream(int16_t& id, int16_t blockKind) override {
    uint16_t storeID = uint16_t(id);
    std::unique_ptr<TBlockStream> stream = fStore.NewStream(storeID, blockKind);
    id = int16_t(storeID);
    return stream.release();
  }
  void DeleteBlockStream(CStream_AC* stream) override {
    ::DeleteBlockStream(*static_cast<TBlockStream*>(stream));
  }
  CStream_AC* CopyBlockStream(CStream_AC& source, int16_t& id) override {
    id = 0;
    CStream_AC* copy = NewBlockStream(id, kSequenceBlockKind);
    source.SetPosition(0);
    CopyStreamBytes(source, *copy, source.GetSize());
    return copy;
  }
  void FlushBlockStream(CStream_AC& stream) override { stream.Flush(); }
  int32_t NewUniqueID() override { return ++fLastUniqueID; }
  bool IsUniqueIDUsed(int32_t id) override { return id != 0 && id <= fLastUniqueID; }
  void SequenceInfoChanged(TSequence*) override {}

 private:
  CBlockStore fStore;
  int32_t fLastUniqueID = 0;
};

}  // namespace quillon::fuzz
