// Shared set-up of the sequence tests: the residue tables built and the alphabet tables loaded
// from the compiled views resource file.
#pragma once

namespace quillon::test {
// Builds the start-up tables and loads the alphabet tables once per test program.
void PrepareResidueTables();
}  // namespace quillon::test

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/Streams.h"
#include "sequence/SequenceHost.h"
#include "tests/app/TestCommentCodec.h"

namespace quillon::test {

// A document stand-in that keeps numbered residue streams in memory; Save and Reopen copy the
// streams' bytes the way a saved and reopened file would keep them.
class MemorySequenceHost : public MSequenceHost {
 public:
  CStream_AC* NewBlockStream(int16_t& id, int16_t blockKind) override;
  void DeleteBlockStream(CStream_AC* stream) override;
  bool HasBlockStream(int16_t id) const override { return fStreams.count(id) != 0; }
  CStream_AC* CopyBlockStream(CStream_AC& source, int16_t& id) override;
  void FlushBlockStream(CStream_AC&) override { ++flushes; }
  int32_t NewUniqueID() override { return ++lastUniqueID; }
  bool IsUniqueIDUsed(int32_t id) override { return id != 0 && id <= lastUniqueID; }
  void SequenceInfoChanged(TSequence*) override { ++infoChanges; }
  void RunChange(const std::function<void()>& change) override {
    ++changes;
    change();
  }

  // The bytes of every stream, as a saved file holds them.
  std::map<int16_t, std::string> Save() const;
  void Load(const std::map<int16_t, std::string>& streams);
  std::string Bytes(int16_t id) const;
  size_t StreamCount() const { return fStreams.size(); }

  int32_t lastUniqueID = 0;
  int flushes = 0;
  int infoChanges = 0;
  int changes = 0;  // storage changes run

 private:
  std::map<int16_t, std::shared_ptr<CMemoryStreamRep_AC>> fStreams;
  std::map<const CStream_AC*, int16_t> fIds;
  int16_t fNextID = 1;
};

}  // namespace quillon::test
