#include "tests/ui/QtFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/framework/ViewServer.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "platform/resources/Resources.h"
#include "tools/rescomp/ResourceCompiler.h"

void QtUiTest::SetUp() {
  InitQtPlatformForTests();
  RegisterFrameworkViewClasses();  // other suites use this fixture too
  fDispatcher = std::make_unique<TDispatcher>();
}

void QtUiTest::TearDown() {
  fDispatcher.reset();
  qttest::Settle();
  if (fRefNum != kResFileNotOpened) CloseResFile(fRefNum);
  ShutdownQtPlatform();
}

void QtUiTest::OpenResources(const std::string& source) {
  ResourceFileImage image;
  CompileResourceText(source, ".", "test.qrs", image);
  std::filesystem::path path = fTemp.Path() / "Test.rsrc";
  image.Save(path);
  fRefNum = OpenResourceFile(path, fsRdPerm);
  ASSERT_NE(fRefNum, kResFileNotOpened);
}

void QtUiTest::SaveImage(TWindow* window, const std::string& name) {
  const char* folder = std::getenv("QUILLON_SAVE_IMAGES");
  if (folder == nullptr) return;
  if (!window->IsOpen()) window->Open();
  window->UpdateNow();
  qttest::Settle();
  qttest::SaveWindowImage(window, (std::filesystem::path(folder) / (name + ".png")).string());
}
