// 'View' resources, the layouts of windows and view trees: the parser (its writer's bytes parse
// to the same layout), and the views made from a parsed layout by the view server, each class
// reading its fields, then destroyed. Windows get hosts of a window system without windows.
#include <memory>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/ViewServer.h"
#include "tests/platform/framework/FakeWindowSystem.h"

using namespace quillon::fuzz;

namespace {

void ParseAndMake(const std::string& bytes) {
  const ViewTemplate layout = ParseViewResource(bytes);
  const std::string written = WriteViewResource(layout);
  try {
    if (WriteViewResource(ParseViewResource(written)) != written) __builtin_trap();
  } catch (const CException_AC&) {
    __builtin_trap();  // what the writer wrote, the parser refused
  }
  std::unique_ptr<TView> root(gViewServer->CreateViews(layout, nullptr, nullptr));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static frameworktest::FakeWindowSystem windows;
  static TDispatcher dispatcher;
  static const bool registered = (RegisterFrameworkViewClasses(), true);
  (void)registered;
  RunReader([&] { ParseAndMake(std::string(reinterpret_cast<const char*>(data), size)); });
  return 0;
}
