// The stored content of a notebook: a version stamp (what the stream's readers compare their
// layouts with), then the notebook view's stream as a notebook file keeps it in its block stream:
// the page layout and display settings, the text view with its styled text, the figures (each an
// int16 view kind, a resource id in streams of version 7 or older, and its own stream), the
// bookmarks, the appendixes and the ruler switch. An accepted notebook is laid out whole, written
// again and read back into a new notebook view, twice: its text, page layout, figures, bookmarks,
// appendixes and ruler switch must come back each time, and every write must be read to its end.
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ViewReading.h"
#include "notebook/NotebookRegistration.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "platform/core/Streams.h"
#include "platform/framework/ViewServer.h"
#include "ui/FigureRegistration.h"

using namespace quillon::fuzz;

namespace {

std::string Written(TNotebookView& view) {
  CMemoryStream_AC stream;
  view.WriteTo(stream);
  return stream.BytesAsString();
}

// What must survive a write and a read exactly: the text, the page layout, the figures with their
// kinds, places and text flow, the bookmarks, the appendixes and the ruler switch. (The bytes of
// the engine's data are not compared: the engine tidies its record tables as it reads them.)
struct Summary {
  std::string text;
  PageLayout layout;
  std::vector<std::tuple<int16_t, VRect, int>> figures;
  std::vector<std::string> bookmarks;
  int32_t appendixes = 0;
  bool ruler = false;
  bool operator==(const Summary&) const = default;
};

Summary Summarize(TNotebookView& view) {
  Summary s;
  s.text = view.GetText(0, view.GetTextLength());
  s.layout = view.GetPageLayout();
  s.layout.pageCount = 0;  // not stored: it follows the content
  for (TChildView* figure : view.GetChildren())
    if (figure->GetClipboardKind() != 0)
      s.figures.emplace_back(figure->GetClipboardKind(), figure->GetBounds(), figure->GetTextFlow());
  if (TBookmarkList* bookmarks = view.GetBookmarks())
    for (int32_t n = 1; n <= bookmarks->GetCount(); ++n) s.bookmarks.push_back(std::string(bookmarks->GetItem(n).name));
  if (TAppendixList* appendixes = view.GetAppendixes()) s.appendixes = appendixes->GetCount();
  s.ruler = view.IsRulerShown();
  return s;
}

std::unique_ptr<TNotebookView> ReadView(CStream_AC& stream, TDocument* document) {
  auto view = std::make_unique<TNotebookView>();
  view->SetDocument(document);
  view->ReadFrom(stream);
  // Laid out whole, as saving does.
  ProseTextHeight(view->GetDoc(), true);
  return view;
}

// Written and read back: everything the summary holds comes back, and nothing is left unread.
std::unique_ptr<TNotebookView> RoundTrip(TNotebookView& view, TDocument* document) {
  CMemoryStream_AC stream(Written(view));
  std::unique_ptr<TNotebookView> again = ReadView(stream, document);
  if (stream.GetRemaining() != 0 || !(Summarize(*again) == Summarize(view))) __builtin_trap();
  return again;
}

void ReadNotebook(const std::string& bytes, TDocument* document) {
  CMemoryStream_AC stream(bytes);
  int32_t version = 0;
  if (ReadVersionStamp(stream, 0, kCurrentStreamVersion, version) != 0) ThrowCException(badFileFormat);
  gStreamVersion = version;
  std::unique_ptr<TNotebookView> view = ReadView(stream, document);
  gStreamVersion = kCurrentStreamVersion;  // what this program writes is of the current layout
  std::unique_ptr<TNotebookView> again = RoundTrip(*view, document);
  RoundTrip(*again, document);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = ((void)ViewDispatcher(), RegisterFrameworkViewClasses(), RegisterFigureClasses(), RegisterNotebookClasses(), true);
  (void)registered;
  ReadIntoViewDocument([&](TViewDocument* document) {
    ReadNotebook(std::string(reinterpret_cast<const char*>(data), size), document);
  });
  gStreamVersion = kCurrentStreamVersion;
  return 0;
}
