/*
 * Prepares the tables the sequence tests read and gives them an in-memory document for residue
 * streams. A stream handed out is a view with its own position over bytes shared with the host.
 * One map finds the bytes by id; the other finds the id by stream pointer, which deletion needs.
 */
#include "tests/sequence/SequenceTestSupport.h"

#include <gtest/gtest.h>

#include "platform/resources/Resources.h"
#include "sequence/ResidueTables.h"

namespace quillon::test {

// Comments are written and read through the stand-in codec for the whole suite.
CTestCommentCodec gCommentCodec;

void PrepareResidueTables() {
  static bool done = false;
  if (done) return;
  BuildResidueTables();
  ResFileRefNum ref = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
  LoadAlphabetTables();
  CloseResFile(ref);
  // Set last, so that if opening the file throws, the next call starts again.
  done = true;
}

}  // namespace quillon::test

namespace quillon::test {

namespace {
// A stream over a shared memory representation, so that the host keeps the bytes after the
// sequence's stream object goes.
class SharedRep : public CRandomAccessStreamRep_AC {
 public:
  explicit SharedRep(std::shared_ptr<CMemoryStreamRep_AC> rep) : fRep(std::move(rep)) {}
  int64_t ReadSome(void* b, int64_t n) override {
    // The shared bytes have a single position, so it is set from this view's own before reading;
    // otherwise two streams on one id would disturb each other.
    fRep->SetPosition(fPos);
    int64_t r = fRep->ReadSome(b, n);
    fPos += r;
    return r;
  }
  void Write(const void* b, int64_t n) override {
    fRep->SetPosition(fPos);
    fRep->Write(b, n);
    fPos += n;
  }
  int64_t GetPosition() const override { return fPos; }
  void SetPosition(int64_t p) override { fPos = p; }
  int64_t GetLength() const override { return fRep->GetLength(); }
  void SetLength(int64_t n) override { fRep->SetLength(n); }

 private:
  std::shared_ptr<CMemoryStreamRep_AC> fRep;
  int64_t fPos = 0;
};
}  // namespace

CStream_AC* MemorySequenceHost::NewBlockStream(int16_t& id, int16_t) {
  // A known id reopens its existing bytes, while an unknown nonzero id starts empty under that
  // number.
  if (id == 0 || fStreams.find(id) == fStreams.end()) {
    if (id == 0) id = fNextID++;
    fStreams[id] = std::make_shared<CMemoryStreamRep_AC>();
  }
  auto* stream = new CRandomAccessStream_AC(new SharedRep(fStreams[id]));
  stream->AddBigEndianFilter();
  fIds[stream] = id;
  return stream;
}

void MemorySequenceHost::DeleteBlockStream(CStream_AC* stream) {
  auto it = fIds.find(stream);
  if (it == fIds.end()) return;
  // Drops only the host's share: the bytes last until the streams over them go too.
  fStreams.erase(it->second);
  fIds.erase(it);
}

CStream_AC* MemorySequenceHost::CopyBlockStream(CStream_AC& source, int16_t& id) {
  // Zero makes NewBlockStream give out a number instead of reopening the id passed in.
  id = 0;
  CStream_AC* copy = NewBlockStream(id, 2);
  source.SetPosition(0);
  CopyStreamBytes(source, *copy, source.GetSize());
  return copy;
}

std::map<int16_t, std::string> MemorySequenceHost::Save() const {
  std::map<int16_t, std::string> out;
  for (const auto& [id, rep] : fStreams) out[id] = std::string(rep->Bytes().begin(), rep->Bytes().end());
  return out;
}

void MemorySequenceHost::Load(const std::map<int16_t, std::string>& streams) {
  fStreams.clear();
  fIds.clear();
  for (const auto& [id, bytes] : streams) {
    fStreams[id] = std::make_shared<CMemoryStreamRep_AC>(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    // Keeps new ids above loaded ones: ids 3 and 7 move a counter of 1 to 8.
    fNextID = int16_t(std::max<int>(fNextID, id + 1));
  }
}

std::string MemorySequenceHost::Bytes(int16_t id) const {
  auto it = fStreams.find(id);
  if (it == fStreams.end()) return {};
  return std::string(it->second->Bytes().begin(), it->second->Bytes().end());
}

}  // namespace quillon::test
