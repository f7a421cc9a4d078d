// Feature maps as notebooks keep them and the clipboard carries them: a version stamp, then the
// map's own stream (the sequence with its residues inline, the display settings, the selection
// kind, the view's style and the four feature arrays with their style definitions). What is
// accepted is laid out at two widths, hit-tested, drawn, written and read back into a new map,
// which must show the same residues, selection, display and features.
#include <memory>
#include <string>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/ViewServer.h"
#include "platform/gfx/Ports.h"
#include "sequence_editor/FeatureMapView.h"
#include "sequence_editor/SequenceEditorView.h"
#include "ui/DocumentFormatTable.h"

using namespace quillon::fuzz;

namespace {

std::string Written(TSequenceFeatureView& map, TDocument* document) {
  CHandleOwner bytes(NewHandle(0));
  {
    TClippingStream stream(bytes.Get(), document);
    map.WriteTo(stream);
  }
  return std::string(*bytes.Get(), GetHandleSize(bytes.Get()));
}

void ReadMap(const std::string& input, TViewDocument& document) {
  CHandleOwner bytes(StringToHandle(input));
  TClippingStream stream(bytes.Get(), &document);
  ReadCurrentVersionStamp(stream);
  TSequenceFeatureView map;
  map.SetDocument(&document);
  map.ReadFrom(stream);
  for (int32_t width : {400, 90}) {
    map.SetLayoutWidth(width);
    (void)map.PositionAt(VPoint{map.GetLines().totalHeight / 2, width / 2});
    (void)map.HitPart(VPoint{5, 5});
    map.Draw(VRect{0, 0, 600, width});
  }
  const std::string first = Written(map, &document);
  gStreamVersion = kCurrentStreamVersion;  // what the program writes is of the current layout
  TSequenceFeatureView again;
  again.SetDocument(&document);
  CHandleOwner copy(StringToHandle(first));
  TClippingStream back(copy.Get(), &document);
  again.ReadFrom(back);
  // Ids, dates and style indexes may differ; what the user sees may not.
  int32_t s1 = 0, e1 = 0, s2 = 0, e2 = 0;
  map.GetTextSelection(s1, e1);
  again.GetTextSelection(s2, e2);
  CMemoryStream_AC text1, text2;
  map.WriteText(text1);
  again.WriteText(text2);
  const bool same = back.GetPosition() == int64_t(first.size()) && text1.BytesAsString() == text2.BytesAsString() &&
                    s1 == s2 && e1 == e2 && map.GetDisplay() == again.GetDisplay() &&
                    map.GetSegments().GetCount() == again.GetSegments().GetCount() &&
                    map.GetRegions().GetCount() == again.GetRegions().GetCount() &&
                    map.GetSites().GetCount() == again.GetSites().GetCount() &&
                    map.GetColumns().GetCount() == again.GetColumns().GetCount();
  if (!same) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterFrameworkViewClasses();
    RegisterSequenceEditorClasses();
    RegisterFeatureMapClasses();
    InstallDocumentFormatTable();
    return true;
  }();
  (void)registered;
  static CGrafPtr port = CreateNewPort();
  CPortSaver saver(port);
  TViewDocument document(nullptr, 'Ntbk');
  RunReader([&] { ReadMap(std::string(reinterpret_cast<const char*>(data), size), document); });
  return 0;
}
