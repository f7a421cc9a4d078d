// A whole notebook file opened as a document (File > Open): the block-stream file with its
// version stamp, blocks tree and stream table, the view document's records (window state, print
// settings, format table, references) and the notebook's own stream with its text, figures,
// results views and their runs and data sets. A notebook that opened is laid out, its figures'
// pictures drawn, saved under another name and opened again with the same text. The kind of
// document the bytes hold is told from them, as Open tells it for a file that lost its stored
// kind; the notebook saved is told to be one.
#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DocumentKinds.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/ProgramClasses.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookView.h"
#include "notebook/ProseEngine.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "platform/framework/Dispatcher.h"
#include "platform/gfx/Pictures.h"
#include "platform/gfx/Ports.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "ui/PictView.h"

using namespace quillon::fuzz;

namespace {

std::unique_ptr<TNotebookDocument> OpenNotebook(const std::string& path) {
  auto* file = new TFile(kNotebookFileType, kApplicationSignature);
  FailOSErr(file->SpecifyPath(std::filesystem::path(path)));
  auto document = std::make_unique<TNotebookDocument>(file);
  document->Open();
  document->MakeViews(false);  // as the application does after opening: the notebook view reads its stream
  return document;
}

// Replays the picture each figure keeps, as drawing the window does: what the notebook accepted
// draws, where a damaged picture would be told at every redraw of the window.
void DrawFiguresPictures(TNotebookDocument& document) {
  static CGrafPtr port = CreateNewPort();
  CPortSaver saver(port);
  for (TChildView* child : document.GetNotebookView()->GetChildren()) {
    auto* figure = dynamic_cast<TAbstractPictView*>(child);
    Handle picture = figure != nullptr ? figure->GetPictureHandle() : nullptr;
    if (picture == nullptr) continue;
    const Rect frame = GetPictureFrame(picture);
    try {
      DrawPicture(picture, &frame);
    } catch (const CException_AC&) {
      __builtin_trap();  // a picture the notebook took cannot be drawn
    }
  }
}

DocumentKind KindOfContent(const std::string& path);

std::string TextOf(TNotebookDocument& document) {
  TNotebookView* view = document.GetNotebookView();
  if (view == nullptr) __builtin_trap();
  ProseTextHeight(view->GetDoc(), true);
  return view->GetText(0, view->GetTextLength());
}

void OpenAndSave(const std::string& path) {
  const std::string copy = path + ".saved";
  std::string text;
  {
    std::unique_ptr<TNotebookDocument> document = OpenNotebook(path);
    text = TextOf(*document);
    DrawFiguresPictures(*document);
    document->SaveAs(SpecFromPath(copy));
  }
  try {
    std::unique_ptr<TNotebookDocument> again = OpenNotebook(copy);
    if (TextOf(*again) != text) __builtin_trap();
  } catch (const CException_AC&) {
    __builtin_trap();  // a notebook the program saved could not be opened
  }
  // A copy that lost the stored kind is known as a notebook by its content.
  if (KindOfContent(copy) != DocumentKind::kNotebook) __builtin_trap();
}

DocumentKind KindOfContent(const std::string& path) {
  TFile file;
  FailOSErr(file.SpecifyPath(std::filesystem::path(path)));
  return DocumentKindOfContent(file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static frameworktest::FakeWindowSystem windows;
  static TDispatcher dispatcher;
  // Every figure a notebook holds is read: the classes of every unit.
  PrepareProgramClasses();
  const std::vector<TWindow*> before = dispatcher.GetWindows();
  const std::string path = WriteScratchFile(data, size, "notebook.nbk");
  // Which kind of document the bytes are, as Open tells it for a file without its stored kind.
  RunReader([&] { (void)KindOfContent(path); });
  RunReader([&] { OpenAndSave(path); });
  // Windows that figures stored open in their own windows opened go with the input.
  for (TWindow* window : std::vector<TWindow*>(dispatcher.GetWindows()))
    if (std::find(before.begin(), before.end(), window) == before.end()) delete window;
  gStreamVersion = kCurrentStreamVersion;
  return 0;
}
