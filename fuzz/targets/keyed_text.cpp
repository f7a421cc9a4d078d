// Keyed styled text, the stored form of styled notes and comments: the comment codec's reader
// (an end position, then the keyed data of the text object's keys), and the engine's reader of
// every key into a fresh document, which is then written again and read back; a document the
// engine accepts is also laid out, drawn, selected, restyled, typed into, copied, pasted and undone,
// since all of that walks the styles, paragraphs and embedded objects the input brought.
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
    LongRect page{0, 0, 2000, 400};
    LongRect visible{0, 0, 600, 400};
    RectShape pageShape = NewRectShape(&fMemory, &page);
    RectShape visibleShape = NewRectShape(&fMemory, &visible);
    fDoc = NewStyledDocWithAreas(&fGlobals, fGlobals.measuringPort, visibleShape, pageShape, nullptr, 0);
    DisposeRectShape(pageShape);
    DisposeRectShape(visibleShape);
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

// Longer documents add time, not paths.
constexpr int32_t kMaxEditedLength = 20000;

void Dispose(UndoHandle record) {
  if (record != nullptr) DisposeStyledUndo(record);
}

void EditAndDraw(const std::string& bytes) {
  CEngine engine;
  StyledDoc doc = engine.Doc();
  if (Read(doc, bytes) != 0) return;
  const int32_t length = GetStyledDocTextLength(doc);
  if (length > kMaxEditedLength) return;
  DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);

  // A selection over the middle, made bold, then undone and redone.
  SetStyledDocSelection(doc, length / 4, length - length / 4, 0, 0);
  UndoHandle restyle = PrepareStyledUndo(doc, 6, nullptr);
  StyleInfo style;
  FillStyleInfo(&style, 0);
  StyleMask mask;
  FillStyleInfo(&mask, 0);
  style.attributes[kAttrBold] = 1;
  mask.attributes[kAttrBold] = -1;
  SetStyleInfoOverRange(doc, nullptr, &style, &mask, kDrawCopy);
  UndoHandle again = restyle != nullptr ? PerformStyledUndo(doc, restyle, 1, kDrawCopy) : nullptr;
  if (again != nullptr) PerformStyledUndo(doc, again, 0, kDrawCopy);
  Dispose(restyle);
  Dispose(again);

  // The selection copied, cut, and pasted at the end; the paste undone.
  StyledDoc clip = CopyStyledDocRange(doc, nullptr);
  DeleteStyledText(doc, nullptr, kDrawCopy);
  if (clip != nullptr) {
    SetCaretOffset(doc, GetStyledDocTextLength(doc));
    UndoHandle paste = PrepareStyledUndo(doc, 5, clip);
    PasteStyledDoc(doc, clip, -1, 0, kDrawCopy);
    if (paste != nullptr) Dispose(PerformStyledUndo(doc, paste, 1, kDrawCopy));
    Dispose(paste);
    DisposeStyledDoc(clip);
  }

  // Keys typed at the start: characters, a return, backspaces and forward deletes.
  SetCaretOffset(doc, 0);
  for (uint8_t key : {uint8_t('a'), uint8_t(' '), uint8_t('\r'), uint8_t(8), uint8_t(0x7F), uint8_t(0x1D)})
    InsertStyledText(doc, &key, 1, -1, kInsertTyped, 0, kDrawEngineChoice);
  DrawStyledDoc(doc, nullptr, nullptr, nullptr, nullptr, kDrawCopy);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CHandleOwner stored(NewHandleFromBytes(data, size));
  RunReader([&] { StyledCommentPlainText(stored.Get()); });
  RunReader([&] { ReadWriteRead(std::string(reinterpret_cast<const char*>(data), size)); });
  RunReader([&] { EditAndDraw(std::string(reinterpret_cast<const char*>(data), size)); });
  return 0;
}
