// Pictures (the program's 'PICT' bytes, stored in documents and taken from the clipboard): the
// record reader, the comments (the exact points of curves read from them), and the replay into a
// small offscreen world, once onto a fixed rectangle (scaled) and once onto the picture's own
// frame, and once more into a picture being recorded (which carries the comments over, their
// points moved).
#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/core/ScopeGuard.h"
#include "platform/gfx/FineLines.h"
#include "platform/gfx/Offscreen.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/QuickDraw.h"

using namespace quillon::fuzz;

namespace {

class CIgnoringVisitor : public MPictureVisitor {
 public:
  void Comment(int16_t kind, const std::string& data) override {
    if (kind == kFineLinesEndComment) (void)ReadFinePoints(data);
  }
};

void Replay(Handle picture, bool ownFrame) {
  OffscreenGWorld world(32, Rect{0, 0, 48, 48});
  Rect target{4, 4, 44, 44};
  if (ownFrame) target = GetPictureFrame(picture);
  DrawPicture(picture, &target);
}

void ReplayRecorded(Handle picture) {
  OffscreenGWorld world(32, Rect{0, 0, 48, 48});
  Rect frame{0, 0, 48, 48};
  PicHandle copy = OpenPicture(&frame);
  ScopeGuard close([&] {
    ClosePicture();
    KillPicture(copy);
  });
  Rect target{3, 5, 40, 30};
  DrawPicture(picture, &target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RunReader([&] {
    CIgnoringVisitor visitor;
    ReadPicture(data, size, visitor);
  });
  CHandleOwner picture(NewHandleFromBytes(data, size));
  RunReader([&] { GetPictureComments(picture.Get()); });
  RunReader([&] {
    Fixed h = 0, v = 0;
    GetPictureResolution(picture.Get(), &h, &v);
  });
  for (bool ownFrame : {false, true}) RunReader([&] { Replay(picture.Get(), ownFrame); });
  RunReader([&] { ReplayRecorded(picture.Get()); });
  return 0;
}
