// Embedded pictures drawn through the drawing library (kept apart from the port adapter, whose
// drawing-library headers name records the way the engine does).
#include "textengine/StyledText.h"
#include "textengine/mac/GrafTextPort.h"

namespace {

void DrawEmbeddedPicture(DrawingDevice* device, RecordArray picture, const LongRect& frame) {
  if (device->collectedHighlight != nullptr || picture == nullptr) return;
  DrawPictureBytes(device->port, picture->records, size_t(picture->count) * picture->recordSize, frame);
}

}  // namespace

void InstallGrafTextPorts() {
  InstallGrafOffscreenPorts();
  SetEmbeddedPictureDrawer(DrawEmbeddedPicture);
}
