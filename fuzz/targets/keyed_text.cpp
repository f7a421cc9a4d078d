// Keyed styled text, the stored form of styled notes and comments: the comment codec's reader
// (an end position, then the keyed data of the text object's keys), and the engine's reader of
// every key into a fresh document, which is then written again and read back.
#include <iterator>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "app/StyledCommentCodec.h"
#include "textengine/EngineInternal.h"
#include "textengine/KeyedData.h"

using namespace quillon::fuzz;

namespace {

// Every key the engine's handlers know.
const int16_t kAllKeys[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15, 16, 17, 19, 23, 26, 296, 297};

// One engine for one input, disposed whatever happens.
class CEngine {
 public:
  CEngine() {
    InitRecordMemory(&fMemory, 0);
    InitStyledTextGlobals(&fGlobals, &fMemory);
    fDoc = NewStyledDoc(&fGlobals);
  }
  ~CEngine() {
    DisposeStyledDoc(fDoc);
    DisposeStyledTextMachine(&fGlobals);
    DisposeRecordMemory(&fMemory);
  }
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;
  StyledDoc Doc() const { return fDoc; }

 private:
  RecordMemoryGlobals fMemory;
  StyledTextGlobals fGlobals;
  StyledDoc fDoc = nullptr;
};

int16_t Read(StyledDoc doc, const std::string& bytes) {
  CMemoryStream_AC stream(bytes);
  int32_t position = 0;
  return ReadStyledDoc(doc, &position, kAllKeys, int32_t(std::size(kAllKeys)), ReadFileIOProc, &stream);
}

void ReadWriteRead(const std::string& bytes) {
  std::string written;
  {
    CEngine engine;
    if (Read(engine.Doc(), bytes) != 0) return;
    GetStyledDocText(engine.Doc(), 0, GetStyledDocTextLength(engine.Doc()));
    CMemoryStream_AC stream;
    int32_t position = 0;
    if (WriteStyledDoc(engine.Doc(), &position, kAllKeys, int32_t(std::size(kAllKeys)), WriteFileIOProc,
                       &stream, 0) != 0)
      return;
    written = stream.BytesAsString();
  }
  // What the engine wrote of a document it accepted, it reads again.
  CEngine again;
  if (Read(again.Doc(), written) != 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHandleOwner stored(NewHandleFromBytes(data, size));
  RunReader([&] { StyledCommentPlainText(stored.Get()); });
  RunReader([&] { ReadWriteRead(std::string(reinterpret_cast<const char*>(data), size)); });
  return 0;
}
