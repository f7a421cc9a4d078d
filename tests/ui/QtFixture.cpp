/*
 * Brings the Qt platform and a dispatcher up around a test, and compares drawn images with stored
 * ones. OpenResources compiles resource text into a file in the temporary folder and keeps its
 * number in fRefNum, which TearDown uses to close it.
 */
#include "tests/ui/QtFixture.h"

#include <cstdlib>
#include <filesystem>

#include "platform/framework/ImageExport.h"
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
  // The dispatcher goes before the platform it runs on, and ShutdownQtPlatform comes last because
  // Settle still needs Qt.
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

void ExpectMatchesGoldenImage(const CPixelImage& image, const std::string& relativePath) {
  std::vector<uint32_t> actual;
  // The pixels read from the golden file are not masked like these, so they must arrive with a top
  // byte of 0.
  for (uint32_t p : image.pixels) actual.push_back(p & 0xFFFFFF);
  const std::filesystem::path golden = quillon::test::DataPath(relativePath);
  // A golden image just written is still read back and compared, so a write that loses pixels
  // fails the test.
  if (std::getenv("QUILLON_UPDATE_GOLDENS") != nullptr) {
    std::filesystem::create_directories(golden.parent_path());
    ASSERT_TRUE(qttest::WritePNGFile(golden.string(), actual, image.width, image.height));
  }
  std::vector<uint32_t> expected;
  int width = 0, height = 0;
  ASSERT_TRUE(qttest::ReadImageFile(golden.string(), expected, width, height)) << golden;
  ASSERT_EQ(width, image.width);
  ASSERT_EQ(height, image.height);
  size_t differing = 0;
  for (size_t i = 0; i < expected.size(); ++i)
    if (expected[i] != actual[i]) ++differing;
  EXPECT_EQ(differing, 0u) << relativePath;
}
