// The program's private clipboard flavour ('QUIL') as the application reads it for a paste: a
// version stamp, the int16 view kind and the view's stream, read into a new view of that kind made
// from its view resource, for every kind of view the program has (figures, text boxes, table and
// sequence figures, feature maps, the results views of every analysis, the network request's
// exchange). What is read is pasted as a notebook pastes it (a copy of a figure), drawn (its
// picture) and written as text, and a results view has every part selected as Select All selects
// them (each ORF of a map among them); its 'QUIL' bytes must read back into another view of that
// kind, and a figure pasted must write as a notebook stores it. A sequence figure read and pasted
// keeps each entry's id its own and each sequence's residues as stored.
#include <memory>
#include <string>
#include <vector>

#include "analysis/ResultsView.h"
#include "app/ClippingStream.h"
#include "app/QuillonServices.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProgramClasses.h"
#include "fuzz/SequenceFigureRead.h"
#include "fuzz/StoredReadBack.h"
#include "fuzz/ViewReading.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "ui/ChildView.h"

using namespace quillon::fuzz;

namespace {

// The view the bytes hold, made for the document as the application makes its clipboard view;
// null when no view can be made for the kind.
std::unique_ptr<TView> ReadClipboardView(TDocument& document, const std::string& bytes) {
  CHandleOwner handle(StringToHandle(bytes));
  TClippingStream stream(handle.Get(), &document);
  ReadCurrentVersionStamp(stream);
  const int16_t kind = stream.ReadShort();
  return std::unique_ptr<TView>(GetQuillonServices().MakeClipboardView(document, kind, stream));
}

// Draws the view into a picture of its extent and writes its text, as the clipboard's flavours do.
void DrawAndWrite(TDocumentView& view) {
  CMemoryStream_AC picture, text;
  view.WritePicture(picture);
  if (view.ProvidesFlavor(kTextFlavor)) view.WriteText(text);
}

// Writes the figure as a notebook stores it; a failure is a figure taken that could not be saved.
void MustWrite(TChildView& figure) {
  CHandleOwner bytes(NewHandle(0));
  TClippingStream stored(bytes.Get(), figure.GetDocument());
  try {
    WriteStoredFigures(stored, {&figure});
  } catch (const CException_AC&) {
    __builtin_trap();
  }
}

// Select All on a results view: every part, and the ORFs of an ORF map.
void SelectAll(TDocumentView& view) {
  if (auto* results = dynamic_cast<TResultsView*>(&view)) results->SelectAllParts();
}

void Paste(TViewDocument* document, const std::string& bytes) {
  std::unique_ptr<TView> clip = ReadClipboardView(*document, bytes);
  auto* view = dynamic_cast<TDocumentView*>(clip.get());
  if (view == nullptr) return;
  DrawAndWrite(*view);
  // A notebook pastes a copy of a figure into itself.
  std::unique_ptr<TDocumentView> pasted;
  if (auto* figure = dynamic_cast<TChildView*>(view)) {
    auto* copy = dynamic_cast<TChildView*>(figure->Clone(document));
    pasted.reset(copy);
    if (pasted == nullptr) __builtin_trap();
    pasted->SetDocument(document);
    DrawAndWrite(*pasted);
    // The figure taken is in the notebook, which must be able to save it.
    MustWrite(*copy);
  }
  // A sequence figure read, and the copy pasted, keep each entry's id its own and the residues
  // stored for each sequence.
  if (auto* figure = dynamic_cast<TSequenceView*>(view)) {
    const std::vector<std::string> stored = StoredSequencesResidues(bytes, StampedRecord::kViewKindThenFigure, *document);
    auto* copy = dynamic_cast<TSequenceView*>(pasted.get());
    if (!ReadAsStored(*figure, stored) || copy == nullptr || !ReadAsStored(*copy, stored)) __builtin_trap();
  }
  SelectAll(pasted != nullptr ? *pasted : *view);
  const std::string again = (pasted != nullptr ? pasted.get() : view)->PrivateFlavorBytes();
  if (again.empty()) return;
  MustReadAgain([&] {
    if (ReadClipboardView(*document, again) == nullptr) __builtin_trap();
  });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareProgramClasses();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadIntoViewDocument([&](TViewDocument* document) { Paste(document, bytes); });
  return 0;
}
