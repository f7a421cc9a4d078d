// Stored figures as a figure container keeps them: a version stamp (what the stream's readers
// compare their layouts with), an int16 count, then per figure its int16 view kind (a resource id
// in streams of version 7 or older) and its own stream: rectangles, ovals, rounded rectangles,
// lines with their arrow heads, curves, pictures, groups with their members and placeholders with
// the figure they stand for. Every figure read is written again and read back into a new figure
// of its kind, and the two writes must agree. A figure stored open in its own window opens one,
// with a host of a window system without windows.
#include <memory>
#include <string>
#include <vector>

#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ViewReading.h"
#include "platform/core/Streams.h"
#include "platform/framework/ViewServer.h"
#include "ui/ChildView.h"
#include "ui/FigureRegistration.h"

using namespace quillon::fuzz;

namespace {

std::string Written(TChildView& figure) {
  CMemoryStream_AC stream;
  figure.WriteTo(stream);
  return stream.BytesAsString();
}

void ReadFigures(const std::string& bytes, TDocument* document) {
  CMemoryStream_AC stream(bytes);
  int32_t version = 0;
  if (ReadVersionStamp(stream, 0, kCurrentStreamVersion, version) != 0) ThrowCException(badFileFormat);
  gStreamVersion = version;
  const int16_t count = stream.ReadShort();
  if (count < 0 || int64_t(count) * 2 > stream.GetRemaining()) ThrowCException(badFileFormat);
  for (int16_t i = 0; i < count; ++i) {
    const int16_t stored = stream.ReadShort();
    std::unique_ptr<TChildView> figure(MakeStoredFigure(stored, document));
    figure->ReadFrom(stream);
    const int16_t kind = figure->GetClipboardKind();
    if (kind == 0) continue;
    const std::string first = Written(*figure);
    gStreamVersion = kCurrentStreamVersion;  // what this program writes is of the current layout
    std::unique_ptr<TChildView> again(MakeStoredFigure(kind, document));
    CMemoryStream_AC written(first);
    again->ReadFrom(written);
    if (written.GetRemaining() != 0 || Written(*again) != first) __builtin_trap();
    gStreamVersion = version;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = ((void)ViewDispatcher(), RegisterFrameworkViewClasses(), RegisterFigureClasses(), true);
  (void)registered;
  ReadIntoViewDocument([&](TViewDocument* document) {
    ReadFigures(std::string(reinterpret_cast<const char*>(data), size), document);
  });
  return 0;
}
