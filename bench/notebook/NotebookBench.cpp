// A long notebook: 200 pages of text with 100 rectangles the text flows around, saved once.
//   BM_OpenAndShowFirstPage  opens the file, shows its window and draws the first page
//   BM_OpenAndShowShortNotebook  the same for a notebook of one page (the window's own cost)
//   BM_FullLayout            lays the whole text out again
//   BM_TypeInMiddle          one key typed in the middle of the text with its redraw (and taken
//                            back with a backspace, which is not timed)
//   BM_ReplaceAllCommonWord  Replace All of "the" (about 13 in every 150 words) over the whole
//                            text, from its start, with the redraw that follows (the two alerts
//                            answered at once)
//   BM_OpenNotebookWith500Figures  opens a 50-page notebook holding 500 figures and shows it
//   BM_OpenNotebookWithALargeSequenceFigure  opens a notebook holding a figure of ten aligned
//                            sequences of 100 kb and shows it (its residues read whole)
//   BM_ImportLongText        File > Import Text into Notebook… of a 200-page text file into a new
//                            notebook shown in its window, with the redraw that follows
// Goals, printed at the end: the first page on screen in under a tenth of a full layout; a
// keystroke with its redraw under one frame (16 ms); Replace All and opening the notebook of 500
// figures each under a second (a command a person waits for).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/DocumentKinds.h"
#include "app/Preferences.h"
#include "app/Quillon.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/TimingReporter.h"
#include "main/ProgramServices.h"
#include "main/Startup.h"
#include "notebook/NotebookDocument.h"
#include "notebook/NotebookSearcher.h"
#include "notebook/NotebookView.h"
#include "notebook/PageLayout.h"
#include "notebook/ProseEngine.h"
#include "platform/files/Files.h"
#include "platform/framework/Events.h"
#include "platform/framework/HIEvents.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtPlatform.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/resources/Alerts.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceDocument.h"
#include "ui/Shapes.h"
#include "ui/ViewKinds.h"

using quillon::bench::Sized;

namespace {

std::filesystem::path gFolder;
std::unique_ptr<TQuillon> gApp;

int32_t Pages() { return Sized(200, 4); }
int32_t Figures() { return Sized(100, 2); }

// Paragraphs of ordinary prose until the text fills the pages asked for.
std::string LongText(TNotebookView* view, int32_t pages) {
  const std::string sentence =
      "The plasmid was digested with EcoRI and BamHI, the fragments were separated on a one per cent "
      "agarose gel and the band of the insert was cut out and purified. ";
  std::string text;
  const PageLayout& layout = view->GetPageLayout();
  const VPoint column = GetColumnSize(layout);
  // About 6 points per character and 15 points per line.
  const int64_t perPage = int64_t(column.h / 6) * (column.v / 15);
  const int64_t wanted = perPage * pages;
  int paragraph = 0;
  while (int64_t(text.size()) < wanted) {
    text += "Step " + std::to_string(++paragraph) + ". ";
    for (int i = 0; i < 5; ++i) text += sentence;
    text += '\r';
  }
  return text;
}

std::filesystem::path MakeNotebookFile(int32_t pageCount, int32_t figureCount, const std::string& name) {
  const std::filesystem::path path = gFolder / (name + ".nbk");
  auto* document = dynamic_cast<TNotebookDocument*>(gApp->NewDocumentWithTitle(kNewNotebookCommand, name));
  TNotebookView* view = document->GetNotebookView();
  const std::string text = LongText(view, pageCount);
  view->ReplaceText(0, 0, reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()), false, true);
  const int32_t step = view->GetPageLayout().pageHeight + view->GetPageLayout().pageGap;
  const int32_t pages = view->GetPageLayout().pageCount;
  for (int32_t i = 0; i < figureCount; ++i) {
    const int32_t page = int32_t(int64_t(i) * pages / figureCount);
    TChildView* figure = MakeToolPrototype(kRectViewKind);
    const int32_t left = 72 + (i % 3) * 150;
    static_cast<TShapeView*>(figure)->SetBounds(VRect{page * step + 200, left, page * step + 320, left + 120}, false);
    view->AddChild(figure, false, false);
  }
  document->SaveAs(SpecFromPath(path));
  document->Close(true);
  return path;
}

const std::filesystem::path& NotebookFile() {
  static const std::filesystem::path path = MakeNotebookFile(Pages(), Figures(), "Long notebook");
  return path;
}

// One page and one figure: what opening any notebook costs (its window, one page drawn).
const std::filesystem::path& ShortNotebookFile() {
  static const std::filesystem::path path = MakeNotebookFile(1, 1, "Short notebook");
  return path;
}

TNotebookDocument* Open(const std::filesystem::path& path = NotebookFile()) {
  TFile* file = gApp->MakeFile(kOpenCommand);
  file->SpecifyPath(path);
  return dynamic_cast<TNotebookDocument*>(gApp->OpenOld(kOpenCommand, file));
}

void Draw(TWindow* window) {
  window->ForceRedraw();
  window->UpdateNow();
}

void OpenAndShow(benchmark::State& state, const std::filesystem::path& path) {
  for (auto _ : state) {
    TNotebookDocument* document = Open(path);
    if (document == nullptr) {
      state.SkipWithError("the notebook did not open");
      return;
    }
    // What opening left to draw: the whole window, once.
    document->GetMainWindow()->UpdateNow();
    state.PauseTiming();
    document->Close(true);
    state.ResumeTiming();
  }
}

void BM_OpenAndShowFirstPage(benchmark::State& state) { OpenAndShow(state, NotebookFile()); }
BENCHMARK(BM_OpenAndShowFirstPage)->Unit(benchmark::kMillisecond);

void BM_OpenAndShowShortNotebook(benchmark::State& state) { OpenAndShow(state, ShortNotebookFile()); }
BENCHMARK(BM_OpenAndShowShortNotebook)->Unit(benchmark::kMillisecond);

void BM_FullLayout(benchmark::State& state) {
  TNotebookDocument* document = Open();
  TNotebookView* view = document->GetNotebookView();
  for (auto _ : state) {
    // Switching hidden text (the text has none) makes the engine lay everything out again.
    SetProseAttributes(view->GetDoc(), GetProseAttributes(view->GetDoc()) ^ kProseHideHidden);
    benchmark::DoNotOptimize(ProseTextHeight(view->GetDoc(), true));
  }
  state.counters["pages"] = view->GetPageLayout().pageCount;
  state.counters["characters"] = view->GetTextLength();
  state.counters["figures"] = double(view->GetChildren().size());
  document->Close(true);
}
BENCHMARK(BM_FullLayout)->Unit(benchmark::kMillisecond);

TToolboxEvent KeyEvent(uint8_t character, uint8_t keyCode) {
  TToolboxEvent event;
  event.fWhat = keyDown;
  event.fCharacter = character;
  event.fKeyCode = keyCode;
  return event;
}

void BM_TypeInMiddle(benchmark::State& state) {
  TNotebookDocument* document = Open();
  TNotebookView* view = document->GetNotebookView();
  TWindow* window = document->GetMainWindow();
  ProseTextHeight(view->GetDoc(), true);
  const int32_t middle = view->GetTextLength() / 2;
  view->SetSelection(middle, middle, false);
  view->RevealSelection(false);
  Draw(window);
  for (auto _ : state) {
    TToolboxEvent key = KeyEvent('x', 0x07);
    view->DoKeyEvent(&key);
    window->UpdateNow();
    state.PauseTiming();
    TToolboxEvent back = KeyEvent(kBackspaceCharCode, 0x33);
    view->DoKeyEvent(&back);
    window->UpdateNow();
    state.ResumeTiming();
  }
  if (view->GetTextLength() != 2 * middle && view->GetTextLength() != 2 * middle + 1)
    state.SkipWithError("the typing did not come back to the text it started from");
  view->EndTyping();
  gApp->EmptyCommandHistory();
  document->Close(true);
}
BENCHMARK(BM_TypeInMiddle)->Unit(benchmark::kMicrosecond);

void BM_ReplaceAllCommonWord(benchmark::State& state) {
  TNotebookDocument* document = Open();
  TNotebookView* view = document->GetNotebookView();
  std::unique_ptr<TNotebookSearcher> own;
  if (GetNotebookSearcher() == nullptr) own = std::make_unique<TNotebookSearcher>();
  TNotebookSearcher* searcher = GetNotebookSearcher();
  searcher->SetTarget(view);
  SetAlertPresenter([](const AlertContent&) { return int16_t(1); });
  CNotebookSearchState& settings = searcher->GetState();
  settings.fCaseSensitive = true;
  settings.fWrapAround = false;
  settings.fBackwards = false;
  int64_t replaced = 0;
  bool forth = true;
  for (auto _ : state) {
    // There and back again, so every run replaces the same words in the same text.
    settings.fFindText = forth ? " the " : " THE ";
    settings.fReplaceText = forth ? " THE " : " the ";
    forth = !forth;
    view->SetSelection(0, 0, false);
    const int32_t count = searcher->ReplaceAll();
    document->GetMainWindow()->UpdateNow();
    if (count <= 0) {
      state.SkipWithError("nothing was replaced");
      break;
    }
    replaced = count;
  }
  state.counters["replaced"] = double(replaced);
  state.counters["characters"] = view->GetTextLength();
  SetAlertPresenter({});
  searcher->SetTarget(nullptr);
  own.reset();
  gApp->EmptyCommandHistory();
  document->Close(true);
}
BENCHMARK(BM_ReplaceAllCommonWord)->Unit(benchmark::kMillisecond);

const std::filesystem::path& ManyFiguresFile() {
  static const std::filesystem::path path = MakeNotebookFile(Sized(50, 2), Sized(500, 10), "Many figures");
  return path;
}

void BM_OpenNotebookWith500Figures(benchmark::State& state) {
  OpenAndShow(state, ManyFiguresFile());
  state.counters["figures"] = Sized(500, 10);
}
BENCHMARK(BM_OpenNotebookWith500Figures)->Unit(benchmark::kMillisecond);

// A figure of ten aligned sequences of 100 kb each, pasted as a copy from a sequence document
// puts them: what opening costs when the notebook reads its figures' residues whole.
const std::filesystem::path& SequenceFigureFile() {
  static const std::filesystem::path path = [] {
    const std::filesystem::path file = gFolder / "Sequence figure.nbk";
    auto* document = dynamic_cast<TNotebookDocument*>(gApp->NewDocumentWithTitle(kNewNotebookCommand, "Aligned"));
    std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(kSequenceKindNucleotide);
    const std::string unit = "ACGTACGTAAGAATTCTTACG--ACGGATCCACGTGAATTCAA";
    std::string residues;
    while (int32_t(residues.size()) < Sized(100000, 2000)) residues += unit;
    for (int i = 0; i < 10; ++i)
      clip->GetClipDocument()->GetTree().AddNewSequence(0, "seq" + std::to_string(i + 1), kTreeNewEntryFlags, 0)
          ->InsertResidues(0, residues.data(), int32_t(residues.size()));
    clip->FitFrame();
    ClaimClipboard(clip.release());
    document->GetNotebookView()->HandleMenuCommand(cPaste);
    document->SaveAs(SpecFromPath(file));
    document->Close(true);
    return file;
  }();
  return path;
}

void BM_OpenNotebookWithALargeSequenceFigure(benchmark::State& state) {
  OpenAndShow(state, SequenceFigureFile());
  state.counters["residues"] = 10.0 * Sized(100000, 2000);
}
BENCHMARK(BM_OpenNotebookWithALargeSequenceFigure)->Unit(benchmark::kMillisecond);

void BM_ImportLongText(benchmark::State& state) {
  const std::filesystem::path source = gFolder / "long.txt";
  {
    auto* scratch = dynamic_cast<TNotebookDocument*>(gApp->NewDocumentWithTitle(kNewNotebookCommand, "Scratch"));
    std::string text = LongText(scratch->GetNotebookView(), Pages());
    scratch->Close(true);
    for (char& c : text)
      if (c == '\r') c = '\n';
    std::ofstream(source, std::ios::binary) << text;
  }
  int32_t characters = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* document = dynamic_cast<TNotebookDocument*>(gApp->NewDocumentWithTitle(kNewNotebookCommand, "Imported"));
    TFile file('TEXT', kUnknownType);
    file.SpecifyPath(source);
    state.ResumeTiming();
    document->ImportTextFile(kImportNotebookCommand, file);
    document->GetMainWindow()->UpdateNow();
    state.PauseTiming();
    characters = document->GetNotebookView()->GetTextLength();
    gApp->EmptyCommandHistory();
    document->Close(true);
    state.ResumeTiming();
  }
  state.counters["characters"] = characters;
}
BENCHMARK(BM_ImportLongText)->Unit(benchmark::kMillisecond);

void PrintGoals(const CTimingReporter& reporter) {
  const double open = reporter.Time("BM_OpenAndShowFirstPage"), layout = reporter.Time("BM_FullLayout"),
               key = reporter.Time("BM_TypeInMiddle");
  const double shortOpen = reporter.Time("BM_OpenAndShowShortNotebook");
  if (open > 0 && layout > 0)
    std::printf("\nFirst page on screen: %.1f ms, a full layout %.1f ms: %.3f of it (goal: under 0.1): %s\n",
                open * 1e3, layout * 1e3, open / layout, open < layout / 10 ? "met" : "NOT met");
  if (shortOpen > 0) std::printf("Opening a one-page notebook and showing it: %.1f ms\n", shortOpen * 1e3);
  if (key > 0)
    std::printf("A keystroke with its redraw: %.2f ms (goal: under 16 ms): %s\n", key * 1e3,
                key < 0.016 ? "met" : "NOT met");
  for (const char* name : {"BM_ReplaceAllCommonWord", "BM_OpenNotebookWith500Figures"})
    if (const double t = reporter.Time(name); t > 0)
      std::printf("%s: %.1f ms (goal: under 1 s): %s\n", name + 3, t * 1e3, t < 1.0 ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  // A scratch home: nothing touches the user's settings.
  gFolder = std::filesystem::temp_directory_path() / ("quillon-notebook-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(gFolder / "home");
  setenv("HOME", (gFolder / "home").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (gFolder / "home" / "config").c_str(), 1);
  setenv("XDG_DATA_HOME", (gFolder / "home" / "data").c_str(), 1);
  setenv("QUILLON_BUNDLE", QUILLON_BUNDLE_PATH, 1);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitQtPlatformForTests();
  RegisterFrameworkViewClasses();
  RegisterHIViewClasses();
  ReadProgramBundleName();
  OpenViewsResourceFile();
  InitPreferencesAndDataFolders();
  RegisterProgramClasses();
  InstallProgramHooks();
  gApp = std::make_unique<TQuillon>();
  gApp->SetUpMenuBar();
  const int status = RunBenchmarksWithGoals(argc, argv, PrintGoals);
  gApp.reset();
  RemoveProgramHooks();
  // QUILLON_BENCH_KEEP keeps the notebooks made (to look at them in the program).
  std::error_code ignored;
  if (std::getenv("QUILLON_BENCH_KEEP") == nullptr) std::filesystem::remove_all(gFolder, ignored);
  else std::printf("The notebooks are in %s\n", gFolder.c_str());
  return status;
}
