// A text file imported into a notebook (File > Import Text): its bytes as UTF-8 with any line
// ends, appended to a new notebook's styled text (characters Mac OS Roman lacks in Symbol-font
// runs, what neither holds left out and told). The notebook is laid out whole, written and read
// back with the same text, the same as UTF-8 too.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentKinds.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookRegistration.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "platform/core/Streams.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "platform/core/ScopeGuard.h"
#include "platform/framework/Application.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Alerts.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "ui/FigureRegistration.h"

using namespace quillon::fuzz;

namespace {

void ImportInto(const std::string& path) {
  TNotebookDocument document(nullptr);
  document.MakeViews(false);
  // The import is an undoable command the application keeps; it goes before the document does.
  ScopeGuard forget([] { GetApplication()->EmptyCommandHistory(); });
  TFile text('TEXT', kApplicationSignature);
  FailOSErr(text.SpecifyPath(std::filesystem::path(path)));
  document.ImportTextFile(kImportNotebookCommand, text);
  TNotebookView* view = document.GetNotebookView();
  if (view == nullptr) __builtin_trap();
  ProseTextHeight(view->GetDoc(), true);
  const std::string imported = view->GetText(0, view->GetTextLength());
  const std::string importedUTF8 = view->GetTextUTF8(0, view->GetTextLength());
  CMemoryStream_AC stream;
  view->WriteTo(stream);
  stream.SetPosition(0);
  auto again = std::make_unique<TNotebookView>();
  again->SetDocument(&document);
  try {
    again->ReadFrom(stream);
  } catch (const CException_AC&) {
    __builtin_trap();  // a notebook the program wrote could not be read
  }
  ProseTextHeight(again->GetDoc(), true);
  if (again->GetText(0, again->GetTextLength()) != imported) __builtin_trap();
  if (again->GetTextUTF8(0, again->GetTextLength()) != importedUTF8) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static frameworktest::FakeWindowSystem windows;
  static TApplication application(kNotebookFileType, kApplicationSignature);
  static const bool registered = (RegisterFrameworkViewClasses(), RegisterFigureClasses(), RegisterNotebookClasses(),
                                  SetAlertPresenter([](const AlertContent&) { return int16_t(1); }), true);
  (void)registered;
  const std::string path = WriteScratchFile(data, size, "imported.txt");
  RunReader([&] { ImportInto(path); });
  gStreamVersion = kCurrentStreamVersion;
  return 0;
}
