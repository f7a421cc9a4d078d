// The user's tool extensions as their file keeps them (and as the older file "Tool Extension Data"
// held them): a version stamp, then a list of figures, an int16 count and per figure its int16
// view kind (a resource id in streams of version 7 or older) and its own stream, references to
// figures among them. An accepted list is written again and read back into a new list: the names,
// kinds and places of its figures must come back, and every write must be read to its end.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/GeneralInfo.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ViewReading.h"
#include "notebook/ChildItemLists.h"
#include "notebook/NotebookRegistration.h"
#include "platform/core/Streams.h"
#include "platform/framework/ViewServer.h"
#include "ui/ChildView.h"
#include "ui/FigureRegistration.h"

using namespace quillon::fuzz;

namespace {

using Summary = std::vector<std::tuple<std::string, int16_t, VRect>>;

Summary Summarize(const TChildItemList& list) {
  Summary s;
  for (int32_t n = 1; n <= list.GetCount(); ++n)
    if (TChildView* figure = list.GetFigure(n); figure != nullptr && figure->GetClipboardKind() != 0)
      s.emplace_back(list.GetItemName(n), figure->GetClipboardKind(), figure->GetBounds());
  return s;
}

void ReadExtensions(const std::string& bytes, TDocument* document) {
  CMemoryStream_AC stream(bytes);
  int32_t version = 0;
  if (ReadVersionStamp(stream, 0, kCurrentStreamVersion, version) != 0) ThrowCException(badFileFormat);
  gStreamVersion = version;
  TChildItemList list;
  struct Emptied {
    TChildItemList& list;
    ~Emptied() { list.DeleteAll(); }
  } emptied{list};
  list.ReadFrom(stream, document);
  gStreamVersion = kCurrentStreamVersion;  // what this program writes is of the current layout
  CMemoryStream_AC written;
  list.WriteTo(written);
  CMemoryStream_AC again(written.BytesAsString());
  TChildItemList copy;
  struct EmptiedCopy {
    TChildItemList& list;
    ~EmptiedCopy() { list.DeleteAll(); }
  } emptiedCopy{copy};
  copy.ReadFrom(again, document);
  if (again.GetRemaining() != 0 || !(Summarize(copy) == Summarize(list))) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = ((void)ViewDispatcher(), RegisterFrameworkViewClasses(), RegisterFigureClasses(), RegisterNotebookClasses(), true);
  (void)registered;
  ReadIntoViewDocument([&](TViewDocument* document) {
    ReadExtensions(std::string(reinterpret_cast<const char*>(data), size), document);
  });
  gStreamVersion = kCurrentStreamVersion;
  return 0;
}
