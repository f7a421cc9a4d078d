// The fixture of the notebook suite: the program as it starts (its views file, its classes, its
// hooks and services), an application object with its menu bar, and a scratch folder; notebooks
// made as File > New makes them and opened as File > Open opens them, in windows of the window
// system that shows nothing.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Quillon.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookView.h"
#include "platform/framework/FileDialogs.h"
#include "tests/support/TestSupport.h"

class TWindow;

namespace quillon::test {

class NotebookTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new notebook with the title, its window open and its text view the target.
  TNotebookDocument* NewNotebook(const std::string& title = "Notes");
  // Opens the notebook file.
  TNotebookDocument* OpenNotebook(const std::filesystem::path& path);
  // Saves the document under the path.
  void SaveAs(TNotebookDocument* document, const std::filesystem::path& path);
  // Closes the document without asking.
  void Close(TNotebookDocument* document);

  // Checks a figure of the notebook it is in.
  using FigureCheck = std::function<void(TChildView* figure, TNotebookDocument* document)>;
  // The figure copied (Edit > Copy) and pasted (Edit > Paste) into its own notebook, then into a
  // new notebook after the first closed, both saved and reopened: `same` checks each copy as
  // pasted and every figure of both notebooks reopened. The figure's notebook is closed after.
  void CopyPasteSaveAndReopen(TNotebookDocument* document, TChildView* figure, const FigureCheck& same);

  static TNotebookView* ViewOf(TNotebookDocument* document) { return document->GetNotebookView(); }
  static TWindow* WindowOf(TNotebookDocument* document);
  // A point of the notebook view in its window's coordinates.
  static VPoint InWindow(TView* view, VPoint local);
  // The view's point where the text offset's character starts (the middle of its line).
  static VPoint PointOfOffset(TProseView* view, int32_t offset);

  TempDir fDir;
  std::unique_ptr<TQuillon> fApp;
};

// Notebooks of a program that reads the shipped enzyme lists and codon tables of the build's
// bundle (feature maps find sites and translate with them).
class BundledNotebookTest : public NotebookTest {
 protected:
  void SetUp() override;
};

// Answers every save dialog with one path while it lives.
class CSaveAnswer : public MFileDialogs {
 public:
  explicit CSaveAnswer(std::filesystem::path answer) : fAnswer(std::move(answer)) { SetFileDialogs(this); }
  ~CSaveAnswer() override { SetFileDialogs(nullptr); }
  bool ChooseFilesToOpen(const CFileDialogOptions&, std::vector<std::filesystem::path>&) override { return false; }
  bool ChooseSaveFile(const CFileDialogOptions& options, std::filesystem::path& file) override {
    fProposed = options.defaultName;
    fTitle = options.windowTitle;
    file = fAnswer;
    return true;
  }
  bool ChooseFolder(const CFileDialogOptions&, std::filesystem::path&) override { return false; }
  std::filesystem::path fAnswer;
  std::string fProposed, fTitle;
};

// Pastes what the clipboard holds into the notebook as Edit > Paste does; the new figure, or null
// when the paste added none.
TChildView* PasteIntoNotebook(TNotebookDocument* document);

// Selects the figure alone and opens it as Notebook > Open in Window does; its own window, or null
// when it is shown in none but the notebook's.
TWindow* OpenFigureWindow(TNotebookDocument* document, TChildView* figure);

// A click with the mouse as a person makes it: the press waits to see whether the mouse moves (a
// drag) while the release comes from the event loop.
void ClickAsAPerson(TWindow* window, VPoint where);
// Two such clicks, the second one the window system's double click.
void DoubleClickAsAPerson(TWindow* window, VPoint where);

// Opens the file as File > Open does and expects it refused by its name as damaged: no document,
// the alert that it cannot be opened, and a silent failure.
void ExpectRefusedAsDamaged(TQuillon& app, const std::filesystem::path& path);

// Chooses File > Revert for the front document, answering its question and every alert after it
// with the first button (Revert, then OK); the messages of the alerts shown, in order.
std::vector<std::string> RevertAnsweringAlerts(TQuillon& app);

// A rectangle figure of the drawing tools' prototype, its frame the rectangle.
TChildView* MakeRectangleFigure(TParentView* container, const VRect& frame);

}  // namespace quillon::test
