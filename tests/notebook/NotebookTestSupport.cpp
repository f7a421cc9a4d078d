/*
 * Drives the notebook program for the tests through the calls and menu commands that the program
 * itself handles, and settles the event loop after most steps so that their effects have arrived
 * before anything is checked. The application object built in the fixture's set-up is shared by
 * its methods, and a test's notebooks live in that object until they are closed. Alerts are
 * observed through the process-wide last alert or a presenter installed for a while, so these are
 * cleared or taken out around each use. Some helpers report failed expectations themselves and
 * also return null, which leaves the caller to stop.
 */
#include "tests/notebook/NotebookTestSupport.h"

#include <cstdlib>

#include "app/DocumentKinds.h"
#include "app/Preferences.h"
#include "platform/files/Files.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/resources/Alerts.h"
#include "platform/qt/QtTestInput.h"
#include "tests/main/ProgramTestSupport.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

namespace quillon::test {

void NotebookTest::SetUp() {
  PrepareProgram();
  fApp = std::make_unique<TQuillon>();
  fApp->InitializeServices();
  fApp->SetUpMenuBar();
}

// Everything reached through fApp comes before the reset, which leaves the pointer null. The loop
// asks for the document list afresh each time and ends only because closing a document takes it
// off that list.
void NotebookTest::TearDown() {
  while (!fApp->GetDocuments().empty()) fApp->GetDocuments().back()->Close(true);
  fApp->EmptyCommandHistory();
  fApp.reset();
  qttest::Settle();
  ClearMenuBar();
}

TNotebookDocument* NotebookTest::NewNotebook(const std::string& title) {
  auto* document = dynamic_cast<TNotebookDocument*>(fApp->NewDocumentWithTitle(kNewNotebookCommand, title));
  EXPECT_NE(document, nullptr);
  if (document == nullptr) return nullptr;
  WindowOf(document)->Select();
  qttest::Settle();
  return document;
}

// The last alert is cleared first, so an alert left by an earlier step cannot satisfy the checks.
// ADD_FAILURE does not leave the function, so the alert is checked even when the file opened.
void ExpectRefusedAsDamaged(TQuillon& app, const std::filesystem::path& path) {
  TFile* file = app.MakeFile(kOpenCommand);
  file->SpecifyPath(path);
  ClearLastAlert();
  try {
    app.OpenOld(kOpenCommand, file);
    ADD_FAILURE() << "the damaged notebook opened";
  } catch (const CException_AC& failure) {
    EXPECT_TRUE(failure.IsSilent()) << failure.GetError();
  }
  EXPECT_EQ(GetLastAlert().id, kCannotMakeOrOpenAlert);
  // The alert text is held in MacRoman and converted before the comparison. It names the file
  // without its folder: "/tmp/a/bad.nbk" appears as "bad.nbk" in curly quotes.
  EXPECT_EQ(MacRomanToUTF8(GetLastAlert().text), "\u201C" + path.filename().string() +
                                                     "\u201D cannot be opened.\rIt is not a Quillon document, or it is damaged.");
}

// The presenter writes into a local vector by reference, so it must be taken out before the
// function returns.
std::vector<std::string> RevertAnsweringAlerts(TQuillon& app) {
  std::vector<std::string> alerts;
  SetAlertPresenter([&](const AlertContent& alert) {
    alerts.push_back(alert.message);
    return int16_t(1);
  });
  app.MenuCommandChosen(cRevert);
  qttest::Settle();
  SetAlertPresenter({});
  return alerts;
}

TNotebookDocument* NotebookTest::OpenNotebook(const std::filesystem::path& path) {
  TFile* file = fApp->MakeFile(kOpenCommand);
  file->SpecifyPath(path);
  auto* document = dynamic_cast<TNotebookDocument*>(fApp->OpenOld(kOpenCommand, file));
  EXPECT_NE(document, nullptr);
  qttest::Settle();
  return document;
}

void NotebookTest::SaveAs(TNotebookDocument* document, const std::filesystem::path& path) {
  document->SaveAs(SpecFromPath(path));
}

void NotebookTest::Close(TNotebookDocument* document) {
  document->Close(true);
  qttest::Settle();
}

// An ASSERT here leaves only this helper, not the calling test; notebooks still open then are
// closed by TearDown.
void NotebookTest::CopyPasteSaveAndReopen(TNotebookDocument* document, TChildView* figure, const FigureCheck& same) {
  const std::filesystem::path first = fDir.Path() / "Copied.nbk", second = fDir.Path() / "Pasted.nbk";
  auto paste = [](TNotebookDocument* into) {
    TNotebookView* notebook = ViewOf(into);
    notebook->DeselectAll(false);
    EXPECT_TRUE(notebook->HandleMenuCommand(cPaste));
    qttest::Settle();
    return notebook->GetChildren().back();
  };
  TNotebookView* notebook = ViewOf(document);
  notebook->SelectChild(figure, false, false, false);
  ASSERT_TRUE(notebook->HandleMenuCommand(cCopy));
  qttest::Settle();
  same(paste(document), document);
  ASSERT_EQ(notebook->GetChildren().size(), 2u);
  SaveAs(document, first);
  // The source closes before the second paste, which therefore has to work from the clipboard
  // alone.
  Close(document);
  TNotebookDocument* other = NewNotebook("Other");
  same(paste(other), other);
  SaveAs(other, second);
  Close(other);
  // The first file holds the original and its pasted copy, the second only the pasted one.
  for (const auto& [path, count] : {std::pair{first, size_t(2)}, std::pair{second, size_t(1)}}) {
    SCOPED_TRACE(path.filename().string());
    TNotebookDocument* reopened = OpenNotebook(path);
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(ViewOf(reopened)->GetChildren().size(), count);
    for (TChildView* child : ViewOf(reopened)->GetChildren()) same(child, reopened);
    Close(reopened);
  }
}

TWindow* NotebookTest::WindowOf(TNotebookDocument* document) { return document->GetMainWindow(); }

VPoint NotebookTest::InWindow(TView* view, VPoint local) {
  view->LocalToWindow(local);
  return local;
}

// VPoint takes the vertical coordinate first. A character spanning top 10 to bottom 22 with left
// 40 gives {16, 41}, one unit inside its left edge.
VPoint NotebookTest::PointOfOffset(TProseView* view, int32_t offset) {
  LongRect bounds;
  if (!ProseRangeBounds(view->GetDoc(), offset, offset + 1, bounds)) return VPoint{};
  const VRect r = view->EngineToView(bounds);
  return VPoint{(r.top + r.bottom) / 2, r.left + 1};
}

void BundledNotebookTest::SetUp() {
  // The variable is set before the base set-up, so the program already starts with it.
  setenv("QUILLON_BUNDLE", QUILLON_TEST_BUNDLE, 1);
  NotebookTest::SetUp();
  // Again with the bundle set, in place of the ones the program's start made.
  FreePreferencesAndDataFolders();
  InitPreferencesAndDataFolders();
}

// A figure still shown in the notebook's own window counts as not opened, and gives null.
TWindow* OpenFigureWindow(TNotebookDocument* document, TChildView* figure) {
  TNotebookView* notebook = document->GetNotebookView();
  notebook->DeselectAll(false);
  notebook->SelectChild(figure, false, false, false);
  EXPECT_TRUE(notebook->HandleMenuCommand(cOpenInWindow));
  qttest::Settle();
  TWindow* window = figure->GetWindow();
  return window != notebook->GetWindow() ? window : nullptr;
}

TChildView* PasteIntoNotebook(TNotebookDocument* document) {
  TNotebookView* notebook = document->GetNotebookView();
  const size_t before = notebook->GetChildren().size();
  EXPECT_TRUE(notebook->HandleMenuCommand(cPaste));
  qttest::Settle();
  if (notebook->GetChildren().size() != before + 1) return nullptr;
  return notebook->GetChildren().back();
}

namespace {

// The release is queued before the press because the press may wait for it inside the event loop.
// The queued lambda refers to this function's locals, so the loop keeps the function from
// returning until it has run.
void PressAndReleaseLater(TWindow* window, VPoint where, void (*press)(TWindow*, VPoint, uint16_t)) {
  bool released = false;
  qttest::Later([&] {
    qttest::Release(window, where);
    released = true;
  });
  press(window, where, 0);
  while (!released) qttest::Settle();
}

}  // namespace

void ClickAsAPerson(TWindow* window, VPoint where) { PressAndReleaseLater(window, where, &qttest::Press); }

void DoubleClickAsAPerson(TWindow* window, VPoint where) {
  ClickAsAPerson(window, where);
  PressAndReleaseLater(window, where, &qttest::PressAgain);
}

// The frame is set before the figure joins the container.
TChildView* MakeRectangleFigure(TParentView* container, const VRect& frame) {
  TChildView* figure = MakeToolPrototype(kRectViewKind);
  auto* shape = dynamic_cast<TShapeView*>(figure);
  EXPECT_NE(shape, nullptr);
  shape->SetBounds(frame, false);
  container->AddChild(figure, false, false);
  return figure;
}

}  // namespace quillon::test
