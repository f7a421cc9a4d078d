// Resource files: the parser of the file's map and data, its writer (what is written reads back
// to the same bytes), and the file opened through the resource manager with each resource loaded
// and the kinds the program interprets (string lists, alerts, menus, colour icons) read.
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/core/Handles.h"
#include "platform/framework/Menus.h"
#include "platform/gfx/Icons.h"
#include "platform/gfx/Offscreen.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"

using namespace quillon::fuzz;

namespace {

void ParseAndWrite(const std::string& bytes) {
  const std::string written = ResourceFileImage::Parse(bytes).Serialize();
  if (ResourceFileImage::Parse(written).Serialize() != written) __builtin_trap();
}

void Interpret(ResType type, ResID id, Handle h) {
  const std::string bytes = HandleToString(h);
  switch (type) {
    case 'STR#':
      for (int16_t i = 1, n = CountIndStrings(id); i <= n && i > 0; ++i) GetIndString(id, i);
      break;
    case 'STR ':
      GetStringResource(id);
      break;
    case 'ALRT': {
      AlertContent content;
      ParseAlertResource(bytes, content);
      break;
    }
    case 'MENU': {
      TMenu menu(id, {});
      ParseMenuResource(id, bytes, menu);
      break;
    }
    case 'cicn':
      if (CIconHandle icon = NewCIconFromBytes(bytes.data(), bytes.size())) {
        OffscreenGWorld world(32, Rect{0, 0, 16, 16});
        Rect r{0, 0, 16, 16};
        PlotCIcon(&r, icon);
        DisposeCIcon(icon);
      }
      break;
    default:
      break;
  }
}

void OpenAndLoad(const std::string& path) {
  // The opened file becomes the current one; closing it makes the views file current again.
  const ResFileRefNum ref = OpenResourceFileOrThrow(path, fsRdPerm);
  try {
    for (int16_t t = 1, types = Count1Types(); t <= types && t > 0; ++t) {
      const ResType type = Get1IndType(t);
      for (int16_t i = 1, n = Count1Resources(type); i <= n && i > 0; ++i) {
        Handle h = Get1IndResource(type, i);
        if (h == nullptr) continue;
        ResID id = 0;
        ResType same = 0;
        std::string name;
        GetResInfo(h, &id, &same, &name);
        Interpret(type, id, h);
      }
    }
  } catch (...) {
    CloseResFile(ref);
    throw;
  }
  CloseResFile(ref);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  RunReader([&] { ParseAndWrite(bytes); });
  const std::string path = WriteScratchFile(data, size, "input.rsrc");
  RunReader([&] { OpenAndLoad(path); });
  return 0;
}
