#include "textengine/StyledTextData.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "textengine/EngineInternal.h"
#include "textengine/KeyedData.h"

namespace {

// One private engine (record memory, globals and an empty document) for one conversion, so that
// a conversion shares nothing with the program's text views and leaves nothing behind.
class CCommentEngine {
 public:
  CCommentEngine() {
    InitRecordMemory(&fMemory, 0);
    try {
      InitStyledTextGlobals(&fGlobals, &fMemory);
      fGlobalsReady = true;
      fDoc = NewStyledDoc(&fGlobals);
    } catch (...) {
      Dispose();
      throw;
    }
  }
  ~CCommentEngine() { Dispose(); }
  CCommentEngine(const CCommentEngine&) = delete;
  CCommentEngine& operator=(const CCommentEngine&) = delete;
  StyledDoc Doc() const { return fDoc; }

 private:
  void Dispose() {
    if (fDoc != nullptr) DisposeStyledDoc(fDoc);
    fDoc = nullptr;
    if (fGlobalsReady) DisposeStyledTextMachine(&fGlobals);
    fGlobalsReady = false;
    DisposeRecordMemory(&fMemory);
  }
  RecordMemoryGlobals fMemory;
  StyledTextGlobals fGlobals;
  bool fGlobalsReady = false;
  StyledDoc fDoc = nullptr;
};

// Puts the text into the empty document's first block and lets the block upkeep split it; the
// run and marker sentinels move past the new end.
void SetPlainText(StyledDoc doc, const std::string& text) {
  const auto length = int32_t(text.size());
  StyledDocRecord* d = DocRecord(doc);
  TextBlock& block = BlocksOf(d->textBlocks)[0];
  ResizeRecordArray(block.chars, length);
  if (length > 0) std::memcpy(block.chars->records, text.data(), text.size());
  block.end = length;
  d->textLength = length;
  RunsOf(d->styleRuns)[1].start = length + 2;
  RunsOf(d->paragraphRuns)[1].start = length + 2;
  for (RecordArray markers : d->markers) {
    MarkerRun& sentinel = RecordsOf<MarkerRun>(markers)[0];
    sentinel.start = sentinel.end = length + 2;
  }
  MaintainTextBlocks(doc);
}

// The style record of the text style: the document's default record with the font, the face
// bits (bit n sets attribute n), the point size and the text colour.
StyleInfo TextStyleRecord(StyledDoc doc, const std::string& fontName, const PlainTextStyle& style) {
  StyleInfo record;
  std::memcpy(static_cast<void*>(&record), &StylesOf(doc)[0], sizeof(StyleInfo));
  if (!fontName.empty()) {
    FontInfo font = MakeFontInfo(doc, fontName.substr(0, 63));
    record.fontIndex = int16_t(AddFontInfo(doc, &font));
  }
  for (int bit = 0; bit < 8; ++bit)
    if ((style.face & (1 << bit)) != 0) record.attributes[bit] = -1;
  record.pointSize = Fixed(int32_t(style.size) << 16);
  record.textColor[0] = style.color.red;
  record.textColor[1] = style.color.green;
  record.textColor[2] = style.color.blue;
  return record;
}

// Reads stored comment bytes: the stored end position bounds the keyed data.
struct CommentSource {
  CStream_AC* stream;
  int32_t end;
};

int16_t ReadCommentIOProc(void* data, int16_t verb, int32_t* position, int32_t* length, void* reference) {
  auto* source = static_cast<CommentSource*>(reference);
  if (verb == 2) {
    *static_cast<int32_t*>(data) = source->end;
    return 0;
  }
  return ReadFileIOProc(data, verb, position, length, source->stream);
}

[[noreturn]] void FailEngineCode(int32_t code) {
  ThrowCException(code == kStyledMemFull ? memFullErr : badFileFormat);
}

}  // namespace

Handle MakeStyledTextData(const std::string& text, const std::string& fontName,
                          const PlainTextStyle& style) {
  CCommentEngine engine;
  StyledDoc doc = engine.Doc();
  {
    // Engine failures inside the frame come out as CException_AC with the engine's code.
    StyledTryFrame frame(doc->memory);
    SetPlainText(doc, text);
    StyleInfo record = TextStyleRecord(doc, fontName, style);
    if (text.empty()) {
      // Nothing to carry a run: the style becomes the one typing starts in.
      std::memcpy(static_cast<void*>(&StylesOf(doc)[0]), &record, sizeof(StyleInfo));
    } else {
      ReplaceRuns(doc, false, 0, int32_t(text.size()), AddStyleInfo(doc, nullptr, 9, &record));
      NormalizeStyledDocRuns(doc, 1, 1);
    }
    frame.Pop();
  }
  CHandleOwner data(NewHandle(0));
  CHandleStream_AC stream(data.Get());
  stream.WriteLong(0);
  int32_t position = 4;
  const int16_t err = WriteStyledDoc(doc, &position, kTextObjectKeys, int32_t(std::size(kTextObjectKeys)),
                                     WriteFileIOProc, &stream, 0);
  if (err != 0) FailEngineCode(err);
  stream.SetPosition(0);
  stream.WriteLong(position);
  SetHandleSize(data.Get(), size_t(position));
  return data.Release();
}

std::string StyledTextDataPlainText(Handle data) {
  const size_t size = GetHandleSize(data);
  if (size < 4 || size > size_t(INT32_MAX)) ThrowCException(badFileFormat);
  CHandleStream_AC stream(data);
  const int32_t end = stream.ReadLong();
  if (end <= 4 || size_t(end) > size) ThrowCException(badFileFormat);
  CCommentEngine engine;
  CommentSource source{&stream, end};
  int32_t position = 4;
  const int16_t err = ReadStyledDoc(engine.Doc(), &position, kTextObjectKeys,
                                    int32_t(std::size(kTextObjectKeys)), ReadCommentIOProc, &source);
  if (err != 0) FailEngineCode(err);
  return GetStyledDocText(engine.Doc(), 0, GetStyledDocTextLength(engine.Doc()));
}
