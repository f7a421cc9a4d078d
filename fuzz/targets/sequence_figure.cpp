// Sequence figures as notebooks and the clipboard keep them: a version stamp, then the figure's
// stream (the data figure's bounds, frame and picture, a sequence kind byte, the sequence tree
// with its residues inline, the alignment settings, the sequence format and the editor's layout).
// What is accepted is sized to its editor, edited in place and back, written and read back into a
// new figure, which must hold the same sequences, format and layout and read to its end; in
// both figures every entry's id is its own and every sequence holds the residues stored for it.
#include <memory>
#include <string>
#include <vector>

#include "app/ClippingStream.h"
#include "app/PanelScrollers.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/SequenceFigureRead.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/Ports.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/EditorLayout.h"
#include "sequence_editor/SequenceDocumentServices.h"
#include "sequence_editor/SequenceFigure.h"
#include "sequence_editor/SequenceFormat.h"
#include "ui/DocumentFormatTable.h"
#include "ui/ViewKinds.h"

using namespace quillon::fuzz;

namespace {

std::string Written(TSequenceView& figure, TDocument* document) {
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream stream(bytes.Get(), document);
    figure.WriteTo(stream);
  }
  return std::string(*bytes.Get(), GetHandleSize(bytes.Get()));
}

std::unique_ptr<TSequenceView> NewFigure(TDocument* document) {
  std::unique_ptr<TChildView> made(MakeFigureOfKind(kSequenceViewKind, document));
  auto* figure = dynamic_cast<TSequenceView*>(made.get());
  if (figure == nullptr) __builtin_trap();
  made.release();
  return std::unique_ptr<TSequenceView>(figure);
}

std::string Text(TSequenceView& figure) {
  CMemoryStream_AC text;
  figure.WriteText(text);
  return text.BytesAsString();
}

void ReadFigure(const std::string& input, TViewDocument& document) {
  CHandleOwner bytes(StringToHandle(input));
  TClippingStream stream(bytes.Get(), &document);
  ReadCurrentVersionStamp(stream);
  std::unique_ptr<TSequenceView> figure = NewFigure(&document);
  figure->ReadFrom(stream);
  figure->SizeToEditor(false);
  figure->BeginEditing();
  figure->EndEditing();
  const std::string first = Written(*figure, &document);
  gStreamVersion = kCurrentStreamVersion;  // what the program writes is of the current layout
  std::unique_ptr<TSequenceView> again = NewFigure(&document);
  CHandleOwner copy(StringToHandle(first));
  TClippingStream back(copy.Get(), &document);
  again->ReadFrom(back);
  SequenceEditorLayout l1, l2;
  figure->GetViewer()->CaptureLayout(l1);
  again->GetViewer()->CaptureLayout(l2);
  // What the user sets of the panes comes back: which are shown, the columns' widths, the
  // overview's and ruler's heights and the selection. (The other extents follow the frame.)
  auto userLayout = [](const SequenceEditorLayout& l) {
    std::vector<int32_t> values;
    for (const PaneGroupLayout& group : l.panes) {
      values.push_back(group.present);
      values.push_back(group.shown);
    }
    for (EditorPane pane : {EditorPane::kIndex, EditorPane::kName, EditorPane::kNumber}) values.push_back(l.Pane(pane).width);
    for (EditorPane pane : {EditorPane::kOverview, EditorPane::kRuler}) values.push_back(l.Pane(pane).height);
    values.push_back(int32_t(l.selectionKind));
    values.insert(values.end(), l.selection.begin(), l.selection.end());
    return values;
  };
  // Read after the figures, so that the ids it takes leave theirs as they came.
  const std::vector<std::string> stored = StoredSequencesResidues(input, StampedRecord::kFigure, document);
  const bool same = ReadAsStored(*figure, stored) && ReadAsStored(*again, stored) &&
                    back.GetPosition() == int64_t(first.size()) && Text(*figure) == Text(*again) &&
                    figure->GetSequenceTree()->GetCount() == again->GetSequenceTree()->GetCount() &&
                    figure->GetSequenceTree()->GetKind() == again->GetSequenceTree()->GetKind() &&
                    figure->GetSequenceFormat()->residuesPerLine == again->GetSequenceFormat()->residuesPerLine &&
                    figure->GetSequenceFormat()->groupSize == again->GetSequenceFormat()->groupSize &&
                    figure->GetBounds() == again->GetBounds() && userLayout(l1) == userLayout(l2);
  if (!same) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterFrameworkViewClasses();
    RegisterPanelScrollerClasses();
    RegisterSequenceDocumentClasses();
    InstallDocumentFormatTable();
    return true;
  }();
  (void)registered;
  static CGrafPtr port = CreateNewPort();
  CPortSaver saver(port);
  TViewDocument document(nullptr, 'Ntbk');
  RunReader([&] { ReadFigure(std::string(reinterpret_cast<const char*>(data), size), document); });
  return 0;
}
