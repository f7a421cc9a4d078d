// A document of many sequences in its window (offscreen Qt), made as a person makes one and then
// worked with: 20,000 sequences (with --small: 300), each the length of a bacterial gene.
//
//   BM_NewDNADocumentFromORFs     Results > New DNA Document from Selected ORFs over a 5 Mb genome
//                                 in its document, every ORF selected, until the new document's
//                                 window is drawn
//   BM_PasteFASTA                 Edit > Paste of a FASTA text of the sequences into a new DNA
//                                 document, until its window is drawn
//   BM_SaveDocument               File > Save As… of the pasted document to a new file
//   BM_OpenDocumentFromDisk       File > Open… of that file, its pages first dropped from the
//                                 system's cache, until its window is drawn: also the read calls
//                                 made and the KB read from the disk
//   BM_OpenDocument               File > Open… of that file, until its window is drawn
//   BM_SelectAll                  Edit > Select All in the name column, and the window drawn
//   BM_CutAll                     Edit > Cut of every sequence, and the window drawn
//   BM_UndoCutAll                 Edit > Undo of that Cut, and the window drawn
//   BM_PasteCutSequences          Edit > Paste of the cut sequences into a new DNA document, until
//                                 its window is drawn
//   BM_ExportDialogPreparation    File > Export All Sequences… on the document: the menus set up and
//                                 the dialog shown (then cancelled, untimed)
//   BM_DoubleClickName            a double-click on a name in the name column (its Info window
//                                 opened) and the windows drawn
//   BM_CloseDocument              Ctrl+W: the window closed and the document freed
//
// QUILLON_MANY_SEQUENCES=N sets another count. The work a document of N sequences asks is to grow
// as N does: the goal printed at the end is that each step over 20,000 sequences takes seconds
// (the steps over --small's 300 say what one sequence costs: a step over 20,000 is to cost no more
// than 20,000 / 300 times as much, with room for the machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "analyses/dna/ORFResults.h"
#include "analysis/Analysis.h"
#include "analysis/InputArgs.h"
#include "app/DocumentKinds.h"
#include "app/Quillon.h"
#include "bench/sequence_editor/BenchProgram.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/TimingReporter.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Menus.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtPlatform.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceSpecifier.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditCommands.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/SequencePanes.h"

namespace {

constexpr int32_t kORFAnalysisID = 23;

int32_t SequenceCount() {
  if (const char* chosen = std::getenv("QUILLON_MANY_SEQUENCES"); chosen != nullptr && std::atoi(chosen) > 0)
    return std::atoi(chosen);
  return quillon::bench::Sized(20000, 300);
}

// Gene-sized pieces of a random genome: lengths from 300 to 2,700 bases, on either strand.
struct Scene {
  std::unique_ptr<TQuillon> app;
  std::string genome;
  std::vector<std::pair<int32_t, int32_t>> orfs;  // from, to (to < from on the reverse strand)
  std::string fasta;

  Scene() {
    PrepareProgramForBench();
    app = std::make_unique<TQuillon>();
    app->SetUpMenuBar();
    std::mt19937 random(20000);
    genome.resize(5 * 1000 * 1000);
    for (char& c : genome) c = "ACGT"[random() % 4];
    const int32_t count = SequenceCount();
    for (int32_t n = 0; n < count; ++n) {
      const int32_t length = 300 + 3 * int32_t(random() % 800);
      const int32_t from = int32_t(random() % uint32_t(int32_t(genome.size()) - length));
      if (n % 2 == 0) orfs.push_back({from, from + length - 1});
      else orfs.push_back({from + length - 1, from});
      fasta += ">gene" + std::to_string(n + 1) + " piece of the genome\n";
      for (int32_t at = 0; at < length; at += 60) fasta += genome.substr(size_t(from + at), size_t(std::min(60, length - at))) + "\n";
    }
  }
};

Scene& TheScene() {
  static Scene scene;
  return scene;
}

TSequenceDocument* NewDNAWindow(const std::string& title) {
  auto* document = RequireCast<TSequenceDocument>(TheScene().app->NewDocumentWithTitle(kNewDNACommand, title));
  document->GetMainWindow()->Select();
  qttest::Settle();
  return document;
}

TSequenceDocumentView* EditorOf(TSequenceDocument* document) {
  return RequireCast<TSequenceDocumentView>(document->GetMainWindow()->FindSubView(kEditorViewID));
}

void Draw(TSequenceDocument* document) {
  qttest::Settle();
  if (TWindow* window = document->GetMainWindow()) window->UpdateNow();
}

// Closes a document as Ctrl+W does, without asking.
void CloseDocument(TSequenceDocument* document) {
  document->Close(true);
  qttest::Settle();
}

// A document of the scene's sequences, pasted as FASTA text.
TSequenceDocument* PastedDocument() {
  TSequenceDocument* document = NewDNAWindow("pasted");
  qttest::SetSystemClipboardText(TheScene().fasta);
  Require(EditorOf(document)->HandleMenuCommand(kSequencePasteCommand));
  Draw(document);
  return document;
}

// The genome in a document of its own, and an ORF run over it whose selection is every ORF.
struct GenomeScene {
  TSequenceDocument* genome = nullptr;
  std::unique_ptr<TAnalysis> run;
  TCRectList selection;

  GenomeScene() {
    genome = NewDNAWindow("genome");
    TSequence* s = genome->GetTree().AddNewSequence(0, "genome", kTreeNewEntryFlags, 0);
    s->InsertResidues(0, TheScene().genome.data(), int32_t(TheScene().genome.size()));
    EditorOf(genome)->RelayoutPanes();
    run = TAnalysis::NewWithDefaults(kORFAnalysisID);
    std::unique_ptr<TSequenceReferenceList> references(ReferencesForFile(genome->GetTokenFileSpec(), 0, 0));
    run->SetInputArgs(std::make_unique<TInputArgs>(references.get(), 1));
    for (const auto& [from, to] : TheScene().orfs) selection.Append(ORFRecord{{}, {}, from, to});
  }
  ~GenomeScene() {
    run.reset();
    CloseDocument(genome);
  }
};

template <class Work>
void Guarded(benchmark::State& state, Work work) {
  try {
    work();
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}

// The document the last export made (the front one).
TSequenceDocument* FrontDocument() {
  return dynamic_cast<TSequenceDocument*>(GetSequenceDocumentServices()->FrontSequenceDocument());
}

void BM_NewDNADocumentFromORFs(benchmark::State& state) {
  Guarded(state, [&] {
    GenomeScene scene;
    for (auto _ : state) {
      ExportORFSegments(scene.selection, *scene.run);
      TSequenceDocument* made = FrontDocument();
      Require(made != nullptr && made->GetTree().GetCount() == SequenceCount());
      Draw(made);
      state.PauseTiming();
      CloseDocument(made);
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_NewDNADocumentFromORFs)->Unit(benchmark::kMillisecond)->Iterations(1);

// Untimed: the document holds every sequence of the scene, and is closed.
void CloseWholeDocument(benchmark::State& state, TSequenceDocument* document) {
  state.PauseTiming();
  Require(document->GetTree().GetCount() == SequenceCount());
  CloseDocument(document);
  state.ResumeTiming();
}

void BM_PasteFASTA(benchmark::State& state) {
  Guarded(state, [&] {
    for (auto _ : state) CloseWholeDocument(state, PastedDocument());
  });
}
BENCHMARK(BM_PasteFASTA)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pasted document saved once to a file of its own (for opening).
std::string SavedPath() {
  static const std::string path = [] {
    const std::string at = (std::filesystem::temp_directory_path() /
                            ("quillon-bench-many-" + std::to_string(SequenceCount()) + "-" + std::to_string(getpid()) + ".nuc"))
                               .string();
    TSequenceDocument* document = PastedDocument();
    document->SaveAs(SpecFromPath(at));
    CloseDocument(document);
    return at;
  }();
  return path;
}

void BM_SaveDocument(benchmark::State& state) {
  Guarded(state, [&] {
    const std::string path = SavedPath() + ".again";
    for (auto _ : state) {
      state.PauseTiming();
      TSequenceDocument* document = PastedDocument();
      state.ResumeTiming();
      document->SaveAs(SpecFromPath(path));
      state.PauseTiming();
      CloseDocument(document);
      std::filesystem::remove(path);
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_SaveDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

// File > Open… of the saved file, until its window is drawn.
TSequenceDocument* OpenSaved(const std::string& path) {
  auto* file = new TFile('SeqD', kApplicationSignature);
  file->SpecifyPath(path);
  auto* document = RequireCast<TSequenceDocument>(TheScene().app->OpenOld(cOpen, file));
  Draw(document);
  return document;
}

// What the process has read so far (/proc/self/io): its read calls, and the bytes that came from
// the disk rather than from the system's cache.
struct ProcessReads {
  uint64_t calls = 0;
  uint64_t diskBytes = 0;
};
ProcessReads ReadsSoFar() {
  ProcessReads reads;
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") reads.calls = value;
    else if (key == "read_bytes:") reads.diskBytes = value;
  }
  return reads;
}

// Drops the file's pages from the system's cache (written out first), so that the next open reads
// it from the disk, as the first open of a document after a while does.
void DropFromSystemCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  Require(fd >= 0);
  ::fdatasync(fd);
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
  ::close(fd);
}

void BM_OpenDocumentFromDisk(benchmark::State& state) {
  Guarded(state, [&] {
    const std::string path = SavedPath();
    ProcessReads read;
    for (auto _ : state) {
      state.PauseTiming();
      DropFromSystemCache(path);
      const ProcessReads before = ReadsSoFar();
      state.ResumeTiming();
      TSequenceDocument* document = OpenSaved(path);
      state.PauseTiming();
      const ProcessReads after = ReadsSoFar();
      read.calls += after.calls - before.calls;
      read.diskBytes += after.diskBytes - before.diskBytes;
      Require(document->GetTree().GetCount() == SequenceCount());
      CloseDocument(document);
      state.ResumeTiming();
    }
    // Per open: the process's read calls, and the KB read from the disk beside the file's size.
    state.counters["read_calls"] = benchmark::Counter(double(read.calls), benchmark::Counter::kAvgIterations);
    state.counters["disk_KB"] = benchmark::Counter(double(read.diskBytes) / 1024, benchmark::Counter::kAvgIterations);
    state.counters["file_KB"] = double(std::filesystem::file_size(path)) / 1024;
  });
}
BENCHMARK(BM_OpenDocumentFromDisk)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenDocument(benchmark::State& state) {
  Guarded(state, [&] {
    const std::string path = SavedPath();
    for (auto _ : state) {
      TSequenceDocument* document = OpenSaved(path);
      state.PauseTiming();
      Require(document->GetTree().GetCount() == SequenceCount());
      CloseDocument(document);
      state.ResumeTiming();
    }
    std::filesystem::remove(path);
  });
}
BENCHMARK(BM_OpenDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SelectAll(benchmark::State& state) {
  Guarded(state, [&] {
    TSequenceDocument* document = PastedDocument();
    TSequenceDocumentView* editor = EditorOf(document);
    for (auto _ : state) {
      state.PauseTiming();
      editor->DeselectAllSequences(true);
      Draw(document);
      state.ResumeTiming();
      Require(editor->HandleMenuCommand(cSelectAll));
      Draw(document);
    }
    Require(editor->CountSelectedSequences() == SequenceCount());
    CloseDocument(document);
  });
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CutAll(benchmark::State& state) {
  Guarded(state, [&] {
    for (auto _ : state) {
      state.PauseTiming();
      TSequenceDocument* document = PastedDocument();
      TSequenceDocumentView* editor = EditorOf(document);
      editor->SelectAllSequences(true);
      Draw(document);
      state.ResumeTiming();
      Require(editor->HandleMenuCommand(kSequenceCutCommand));
      Draw(document);
      state.PauseTiming();
      Require(document->GetTree().GetCount() == 0);
      CloseDocument(document);
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_CutAll)->Unit(benchmark::kMillisecond)->Iterations(1);

// The pasted document with every sequence cut (the Cut command stands done, the clipboard holds
// the sequences).
TSequenceDocument* CutDocument() {
  TSequenceDocument* document = PastedDocument();
  TSequenceDocumentView* editor = EditorOf(document);
  editor->SelectAllSequences(true);
  Require(editor->HandleMenuCommand(kSequenceCutCommand));
  Draw(document);
  Require(document->GetTree().GetCount() == 0);
  return document;
}

void BM_UndoCutAll(benchmark::State& state) {
  Guarded(state, [&] {
    for (auto _ : state) {
      state.PauseTiming();
      TSequenceDocument* document = CutDocument();
      state.ResumeTiming();
      TheScene().app->UndoLastCommand();
      Draw(document);
      CloseWholeDocument(state, document);
    }
  });
}
BENCHMARK(BM_UndoCutAll)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PasteCutSequences(benchmark::State& state) {
  Guarded(state, [&] {
    for (auto _ : state) {
      state.PauseTiming();
      TSequenceDocument* from = CutDocument();
      TSequenceDocument* document = NewDNAWindow("pasted again");
      state.ResumeTiming();
      Require(EditorOf(document)->HandleMenuCommand(kSequencePasteCommand));
      Draw(document);
      CloseWholeDocument(state, document);
      state.PauseTiming();
      CloseDocument(from);
      state.ResumeTiming();
    }
  });
}
BENCHMARK(BM_PasteCutSequences)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ExportDialogPreparation(benchmark::State& state) {
  Guarded(state, [&] {
    TSequenceDocument* document = PastedDocument();
    for (auto _ : state) {
      TheScene().app->SetUpMenus();
      Require(IsCommandEnabled(kExportAllCommand));
      TheScene().app->MenuCommandChosen(kExportAllCommand);
      qttest::Settle();
      state.PauseTiming();
      auto* dialog = dynamic_cast<TNavDialog*>(TDispatcher::Get()->GetFrontWindow());
      Require(dialog != nullptr);
      dialog->DoCancel();
      qttest::Settle();
      state.ResumeTiming();
    }
    CloseDocument(document);
  });
}
BENCHMARK(BM_ExportDialogPreparation)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DoubleClickName(benchmark::State& state) {
  Guarded(state, [&] {
    TSequenceDocument* document = PastedDocument();
    TSequenceDocumentView* editor = EditorOf(document);
    TView* names = editor->GetNamePane();
    Require(names != nullptr);
    // The pasted sequences are selected: a double-click opens the Info window of each selected
    // sequence, so the name clicked is to be the only one.
    editor->DeselectAllSequences(true);
    Draw(document);
    int32_t row = 0;
    for (auto _ : state) {
      // A name in the first screen's rows, another each time.
      VPoint where{12 + 14 * (row++ % 10), 20};
      names->LocalToWindow(where);
      qttest::DoubleClick(document->GetMainWindow(), where);
      Draw(document);
    }
    CloseDocument(document);
  });
}
BENCHMARK(BM_DoubleClickName)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CloseDocument(benchmark::State& state) {
  Guarded(state, [&] {
    for (auto _ : state) {
      state.PauseTiming();
      TSequenceDocument* document = PastedDocument();
      state.ResumeTiming();
      CloseDocument(document);
    }
  });
}
BENCHMARK(BM_CloseDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

void PrintGoals(const CTimingReporter& reporter) {
  std::printf("\n%d sequences:\n", SequenceCount());
  for (const char* name : {"BM_NewDNADocumentFromORFs/iterations:1", "BM_PasteFASTA/iterations:1",
                           "BM_SaveDocument/iterations:1", "BM_OpenDocumentFromDisk/iterations:3", "BM_OpenDocument/iterations:1",
                           "BM_SelectAll/iterations:3", "BM_CutAll/iterations:1", "BM_UndoCutAll/iterations:1",
                           "BM_PasteCutSequences/iterations:1",
                           "BM_ExportDialogPreparation/iterations:3", "BM_DoubleClickName/iterations:5",
                           "BM_CloseDocument/iterations:1"}) {
    const double seconds = reporter.Time(name);
    if (seconds >= 0) std::printf("  %-40s %8.3f s\n", name, seconds);
  }
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  return RunBenchmarksWithGoals(argc, argv, PrintGoals);
}
