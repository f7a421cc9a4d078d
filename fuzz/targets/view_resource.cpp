// 'View' resources, the layouts of windows and view trees: the parser (its writer's bytes parse
// to the same layout), and the views made from a parsed layout by the view server, each class
// reading its fields, then destroyed. Every class of the program is registered, so that layouts
// of any of its views are made (the sequence editor and figures, the table figure, results
// views, panels); the views belong to a notebook's view document, as figures do. Windows get
// hosts of a window system without windows.
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "fuzz/ProgramClasses.h"
#include "fuzz/ViewReading.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/ViewServer.h"

using namespace quillon::fuzz;

namespace {

void ParseAndMake(const std::string& bytes, TViewDocument* document) {
  const ViewTemplate layout = ParseViewResource(bytes);
  const std::string written = WriteViewResource(layout);
  try {
    if (WriteViewResource(ParseViewResource(written)) != written) __builtin_trap();
  } catch (const CException_AC&) {
    __builtin_trap();  // what the writer wrote, the parser refused
  }
  std::unique_ptr<TView> root(gViewServer->CreateViews(layout, document, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PrepareProgramClasses();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ReadIntoViewDocument([&](TViewDocument* document) { ParseAndMake(bytes, document); });
  return 0;
}
