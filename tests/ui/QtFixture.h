// A fixture for tests that drive windows through the Qt layer headless: the Qt platform is
// brought up for each test and taken down after it (the other tests of the suite keep the
// built-in drawing), a dispatcher runs the events, and layouts compiled from resource text are
// opened as a resource file.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/framework/Dispatcher.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"
#include "tests/support/TestSupport.h"

struct CPixelImage;

// Compares the image (its colours; alpha is ignored) with the golden PNG at the path relative to
// the test data, pixel for pixel; QUILLON_UPDATE_GOLDENS writes the golden image first.
void ExpectMatchesGoldenImage(const CPixelImage& image, const std::string& relativePath);

class QtUiTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Compiles the resource text and opens it (in front of the other open resource files).
  void OpenResources(const std::string& source);
  // Saves what the window shows for looking at, when QUILLON_SAVE_IMAGES names a folder.
  void SaveImage(TWindow* window, const std::string& name);

  quillon::test::TempDir fTemp;
  std::unique_ptr<TDispatcher> fDispatcher;
  ResFileRefNum fRefNum = kResFileNotOpened;
};
