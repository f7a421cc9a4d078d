// What the program's suites share: the program's bundle of the build tree, the start-up steps
// that a test of the application needs (done once), scratch bundles, and services that record
// what the application asks of them.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/QuillonServices.h"

namespace quillon::test {

std::filesystem::path BuiltBundlePath();

// Points the program at a bundle for a scope (QUILLON_BUNDLE), then back at the built one.
class BundleOverride {
 public:
  explicit BundleOverride(const std::filesystem::path& bundle);
  ~BundleOverride();
  BundleOverride(const BundleOverride&) = delete;
  BundleOverride& operator=(const BundleOverride&) = delete;
};

// The steps of the start-up that precede the application, done once for the suite (the views
// file open, the classes registered, the hooks installed); the preferences file and the data
// folders are made again when a run freed them.
void PrepareProgram();

// Services that record the calls the application makes, in order.
class CRecordingServices : public MQuillonServices {
 public:
  CRecordingServices();
  ~CRecordingServices() override;
  std::vector<std::string> calls;
  // What MakeClipboardView answers (the kind and the stream are handed over).
  std::function<TView*(TDocument&, int16_t, CStream_AC&)> clipboardView;

  void MakeServices(TQuillon& application) override;
  void DeleteServices(TQuillon& application) override;
  bool DoApplicationCommand(CommandNumber command) override;
  void EnableApplicationCommands() override { calls.push_back("enable"); }
  void Resume() override { calls.push_back("resume"); }
  void Terminate() override { calls.push_back("terminate"); }
  void TearDownDrawingTools() override { calls.push_back("teardown tools"); }
  void FreeDrawingPrototypes() override { calls.push_back("free prototypes"); }
  void DataFolderWillMove() override { calls.push_back("folder will move"); }
  void DataFolderMoved() override { calls.push_back("folder moved"); }
  TView* MakeClipboardView(TDocument& document, int16_t viewKind, CStream_AC& stream) override;
  bool ShowAliasResolutionRulesDialog() override;
  bool ImportFiles(CommandNumber command) override;

 private:
  MQuillonServices* fPrevious;
};

}  // namespace quillon::test
