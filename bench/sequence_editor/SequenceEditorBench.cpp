// The sequence editor (offscreen Qt): a saved sequence document opened in its window and its
// first screen drawn, for a 10 kb and a 100 Mb sequence in the same run, and one screen's scroll
// of the 100 Mb one (the pixels moved, the lines that came into view drawn); and a keystroke typed
// in the middle of a 5 Mb sequence of a 100-sequence alignment whose consensus is kept updated, and
// Update Consensus over that alignment.
//   bench_sequence_editor_view   runs them and prints the goals: opening the 100 Mb document at
//                                most twice the 10 kb one, a scroll step and a keystroke each
//                                under one frame (16 ms)
// Saving a changed 5.8 Mb genome in its window costs the same whether or not residues are being
// typed into it (goal: at most 1.5 times the processor time).
// A keystroke is timed from the key event to the window drawn again: the residue typed into the
// sequence and its text, the consensus and score of the columns in view (and a screen beyond)
// recomputed, the window updated. The consensus of the columns further on is brought up to date
// in the idle time after it, a frame's worth at a time; that catching up is timed on its own.
// The first keystroke of a typing run (the caret just put in the row) and the later ones are also
// timed apart, at the start, middle and end of the 5 Mb row and in a 5 Mb genome alone (goals:
// the first under 100 ms, each later one under 16 ms): the keystroke line above averages the
// first into the rest, so its figure depends on how many rounds the machine runs.
// Keys typed at 18 a second into the 5 Mb row of a 10- and of a 100-sequence alignment are also
// timed together with the idle work each leaves before the next arrives (the consensus after the
// caret caught up): goals, at most 16 ms of processor time a key, and the program idle within
// 100 ms of the last key.
// Every line runs a set count of iterations once, and the lines that type into the 100-sequence
// alignment (or the genome) share one, made once (a 100 x 5 Mb alignment takes seconds to make),
// so that a full run stays within a few minutes on one core.
// Every file the benchmarks write goes into a folder of the run's own.
// With --small the large sequence is 1 Mb and the alignment's sequences 50 kb.
#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <utility>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/VersionStamp.h"
#include "bench/sequence_editor/BenchProgram.h"
#include "bench/support/BenchSupport.h"
#include "bench/support/TimingReporter.h"
#include "platform/core/Ticks.h"
#include "platform/files/File.h"
#include "platform/files/Files.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Events.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtPlatform.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/SequenceCodonView.h"
#include "sequence_editor/SequenceDocument.h"
#include "sequence_editor/SequenceEditorView.h"
#include "sequence_editor/AlignmentInfo.h"

namespace fs = std::filesystem;

namespace {


// A saved DNA document holding one sequence of the length (made once per run).
fs::path SavedDocument(int32_t length) {
  const fs::path path = quillon::bench::RunFolder() / ("editor-" + std::to_string(length) + ".nuc");
  TSequenceDocument document(nullptr, kDNASequenceDocument);
  TSequence* sequence = document.GetTree().AddNewSequence(0, "chr" + std::to_string(length), kTreeNewEntryFlags, 0);
  std::string chunk(size_t(1) << 20, 'A');
  for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = "ACGT"[(i * 7 + i / 13) % 4];
  for (int32_t at = 0; at < length; at += int32_t(chunk.size()))
    sequence->InsertResidues(at, chunk.data(), std::min<int32_t>(int32_t(chunk.size()), length - at));
  document.SaveAs(SpecFromPath(path));
  return path;
}

struct Scene {
  std::unique_ptr<TDispatcher> dispatcher = std::make_unique<TDispatcher>();
  fs::path small = SavedDocument(10 * 1000);
  fs::path large = SavedDocument(quillon::bench::Sized(100 * 1000 * 1000, 1000 * 1000));

  ~Scene() {
    std::error_code ec;
    fs::remove(small, ec);
    fs::remove(large, ec);
  }
};

Scene& TheScene() {
  PrepareProgramForBench();
  static Scene scene;
  return scene;
}

// Opens the saved document with its window and draws the window once.
std::unique_ptr<TSequenceDocument> OpenAndDraw(const fs::path& path) {
  auto* file = new TFile('SeqD', kApplicationSignature);
  file->SpecifyPath(path);
  auto document = std::make_unique<TSequenceDocument>(file, kDNASequenceDocument);
  document->Open();
  document->MakeViews(false);
  TWindow* window = document->GetMainWindow();
  window->Open();
  window->UpdateNow();
  return document;
}

void OpenBench(benchmark::State& state, const fs::path& path) {
  try {
    for (auto _ : state) {
      auto document = OpenAndDraw(path);
      state.PauseTiming();
      document->CloseWindows();
      document.reset();
      state.ResumeTiming();
    }
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}

void BM_OpenAndDraw10kb(benchmark::State& state) { OpenBench(state, TheScene().small); }
BENCHMARK(BM_OpenAndDraw10kb)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_OpenAndDraw100Mb(benchmark::State& state) { OpenBench(state, TheScene().large); }
BENCHMARK(BM_OpenAndDraw100Mb)->Unit(benchmark::kMillisecond)->Iterations(20);

// One screen down (and, at the end, back up), drawn at once as the window shows it.
void BM_ScrollOneScreen100Mb(benchmark::State& state) {
  try {
    auto document = OpenAndDraw(TheScene().large);
    auto* editor = dynamic_cast<TSequenceEditorView*>(document->GetMainWindow()->FindSubView(kEditorViewID));
    TScroller* scroller = editor->GetResiduePane()->GetScroller(true);
    scroller->ScrollTo(VPoint{scroller->GetScrollLimit().v / 2, 0}, true);
    document->GetMainWindow()->UpdateNow();
    const int32_t screen = scroller->GetSize().v;
    int32_t direction = 1;
    for (auto _ : state) {
      if (scroller->GetTranslation().v + screen > scroller->GetScrollLimit().v) direction = -1;
      if (scroller->GetTranslation().v - screen < 0) direction = 1;
      scroller->ScrollBy(VPoint{direction * screen, 0}, true);
      document->GetMainWindow()->UpdateNow();
    }
    document->CloseWindows();
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}
BENCHMARK(BM_ScrollOneScreen100Mb)->Unit(benchmark::kMillisecond)->Iterations(100);

// An alignment of 100 sequences of the length (or of the given count): one pattern, each sequence
// with its own changes every few hundred residues, so that the columns do not all agree.
std::unique_ptr<TSequenceDocument> OpenAlignment(int32_t length, int32_t rows = 100) {
  auto document = std::make_unique<TSequenceDocument>(nullptr, kDNASequenceDocument);
  std::string residues(size_t(length), 'A');
  for (int32_t row = 0; row < rows; ++row) {
    for (int32_t i = 0; i < length; ++i) residues[size_t(i)] = "ACGT"[(i * 7 + i / 13 + ((i + row * 37) % 311 == 0 ? row : 0)) % 4];
    TSequence* sequence = document->GetTree().AddNewSequence(row + 1, "s" + std::to_string(row + 1), kTreeNewEntryFlags, 0);
    sequence->InsertResidues(0, residues.data(), length);
  }
  document->MakeViews(false);
  TWindow* window = document->GetMainWindow();
  window->Open();
  window->UpdateNow();
  return document;
}

// Where in the row the keys are typed, and into what: the alignment with its consensus kept
// updated, or a genome alone (no row computed from others).
enum class Place { kStart, kMiddle, kEnd };
enum class Typed { kAlignment, kGenome };

struct TypingScene {
  std::unique_ptr<TSequenceDocument> document;
  TSequenceDocumentView* editor = nullptr;
  TSequence* typed = nullptr;
  int32_t length = 0;
  int32_t caret = 0;

  explicit TypingScene(Place place = Place::kMiddle, Typed kind = Typed::kAlignment, int32_t rows = 100) {
    length = quillon::bench::Sized(5 * 1000 * 1000, 50 * 1000);
    document = OpenAlignment(length, kind == Typed::kAlignment ? rows : 1);
    editor = dynamic_cast<TSequenceDocumentView*>(document->GetMainWindow()->FindSubView(kEditorViewID));
    if (editor == nullptr) throw std::logic_error("no sequence editor");
    if (kind == Typed::kAlignment) {
      editor->ToggleConsensusRow();
      editor->GetAlignmentInfo()->keepUpdated = true;
      editor->CompleteConsensus();
    }
    typed = document->GetTree().SequenceAt(kind == Typed::kAlignment ? document->GetTree().GetCount() / 2 : 1);
    caret = place == Place::kStart ? 0 : place == Place::kMiddle ? length / 2 : length;
    Enter();
  }
  ~TypingScene() { document->CloseWindows(); }

  // The caret moved to the place and put in the row afresh, the window brought to the front
  // (another line's may have come before it there).
  void MoveCaret(Place place) {
    document->GetMainWindow()->Select();
    caret = place == Place::kStart ? 0 : place == Place::kMiddle ? typed->GetLength(0) / 2 : typed->GetLength(0);
    Enter();
  }

  // The caret put in the row afresh (text mode left first when it was on): the next key begins
  // a typing run.
  void Enter() {
    if (editor->GetTextEditIndex() != 0) editor->SetTextEditSequence(0, false);
    editor->RestoreTextSelection(SavedTextSelection{document->GetTree().IndexOf(typed), caret, caret}, true);
    editor->RevealSelection(true);
    document->GetMainWindow()->UpdateNow();
    editor->CompleteConsensus();
  }

  // One key, as the window system hands it over, and the window drawn again.
  void Key(uint8_t character) {
    TToolboxEvent event;
    event.fWhat = keyDown;
    event.fCharacter = character;
    if (character >= 0x20) event.fText = std::string(1, char(character));
    event.fWindow = document->GetMainWindow();
    event.fWhen = TickCount();
    TDispatcher::Get()->HandleToolboxEvent(event);
    document->GetMainWindow()->UpdateNow();
  }
};

// The documents typed in, made once for the run (a 100 x 5 Mb alignment takes seconds to make
// and count): every line that types into the same kind of document shares one, with the caret
// moved to its place, and leaves its residues as it found them.
std::map<std::pair<Typed, int32_t>, std::unique_ptr<TypingScene>> gScenes;

TypingScene& SceneFor(Place place, Typed kind = Typed::kAlignment, int32_t rows = 100) {
  std::unique_ptr<TypingScene>& scene = gScenes[{kind, kind == Typed::kAlignment ? rows : 1}];
  if (scene == nullptr) scene = std::make_unique<TypingScene>(place, kind, rows);
  else scene->MoveCaret(place);
  return *scene;
}

// Keystrokes that type a residue and take it back with Backspace in turn, the first of them a
// residue when `insert`, else a Backspace (a residue having been typed before): every iteration is
// one keystroke, and the sequence ends with the length it had before the typing. The consensus
// further on is caught up between keystrokes (untimed).
void TypeAndTakeBack(benchmark::State& state, TypingScene& scene, bool insert) {
  const int32_t before = scene.typed->GetLength(0) - (insert ? 0 : 1);
  for (auto _ : state) {
    scene.Key(insert ? 'A' : uint8_t(kBackspaceCharCode));
    insert = !insert;
    state.PauseTiming();
    scene.editor->CompleteConsensus();
    state.ResumeTiming();
  }
  if (!insert) scene.Key(uint8_t(kBackspaceCharCode));
  if (scene.typed->GetLength(0) != before) state.SkipWithError("the keystrokes did not reach the sequence");
}

// A residue typed, then taken back with Backspace, from the first keystroke of the run on.
void BM_KeystrokeIn5MbOf100Sequences(benchmark::State& state) {
  try {
    TheScene();
    TypingScene& scene = SceneFor(Place::kMiddle);
    TypeAndTakeBack(state, scene, true);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}
BENCHMARK(BM_KeystrokeIn5MbOf100Sequences)->Unit(benchmark::kMillisecond)->Iterations(100);

// The first keystroke of a typing run, the caret put in the row afresh before each (untimed, with
// the residue typed taken back). Putting the caret in a 5 Mb row afresh lays its text out again,
// seconds of work: three keystrokes are enough for the figure and keep the full run short.
void FirstKeystroke(benchmark::State& state, Place place, Typed kind) {
  try {
    TheScene();
    TypingScene& scene = SceneFor(place, kind);
    const int32_t before = scene.typed->GetLength(0);
    for (auto _ : state) {
      scene.Key('A');
      state.PauseTiming();
      scene.Key(uint8_t(kBackspaceCharCode));
      scene.Enter();
      state.ResumeTiming();
    }
    if (scene.typed->GetLength(0) != before) state.SkipWithError("the keystrokes did not reach the sequence");
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}

// The keystrokes of a run after its first (typed untimed before the iterations): a residue typed,
// then taken back with Backspace.
void LaterKeystrokes(benchmark::State& state, Place place, Typed kind) {
  try {
    TheScene();
    TypingScene& scene = SceneFor(place, kind);
    scene.Key('A');
    scene.editor->CompleteConsensus();
    TypeAndTakeBack(state, scene, false);
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}

BENCHMARK_CAPTURE(FirstKeystroke, AlignmentStart, Place::kStart, Typed::kAlignment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FirstKeystroke, AlignmentMiddle, Place::kMiddle, Typed::kAlignment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FirstKeystroke, AlignmentEnd, Place::kEnd, Typed::kAlignment)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(FirstKeystroke, GenomeMiddle, Place::kMiddle, Typed::kGenome)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(LaterKeystrokes, AlignmentStart, Place::kStart, Typed::kAlignment)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(LaterKeystrokes, AlignmentMiddle, Place::kMiddle, Typed::kAlignment)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(LaterKeystrokes, AlignmentEnd, Place::kEnd, Typed::kAlignment)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(LaterKeystrokes, GenomeMiddle, Place::kMiddle, Typed::kGenome)->Unit(benchmark::kMillisecond)->Iterations(50);

// The idle work a keystroke leaves: the consensus of the columns after those in view.
void BM_ConsensusCaughtUpAfterKeystroke(benchmark::State& state) {
  try {
    TheScene();
    TypingScene& scene = SceneFor(Place::kMiddle);
    bool insert = true;
    for (auto _ : state) {
      state.PauseTiming();
      scene.Key(insert ? 'A' : uint8_t(kBackspaceCharCode));
      insert = !insert;
      state.ResumeTiming();
      scene.editor->CompleteConsensus();
    }
    if (!insert) scene.Key(uint8_t(kBackspaceCharCode));
    scene.editor->CompleteConsensus();
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}
BENCHMARK(BM_ConsensusCaughtUpAfterKeystroke)->Unit(benchmark::kMillisecond)->Iterations(30);

// Keys typed at 18 a second into the middle of a 5 Mb row of an alignment of 10 or 100 sequences
// whose consensus is kept updated, each timed with the work the program does until the next key
// arrives: the key and its redraw, then the idle time's catching up of the consensus after the
// caret (a slice at a time, the window drawn after each, as the event loop runs it) until it is
// done or the next key is due. After the run, `idle_ms` is how long the program stayed busy after
// its last key (untimed: the key typed once more at the same pace and the idle work let finish).
constexpr double kKeySpacing = 1.0 / 18;

double Seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The key and the idle work after it until done or until `until` (a time of Seconds()).
void KeyAndIdleWork(TypingScene& scene, uint8_t character, double until) {
  scene.Key(character);
  // As the event loop does: idle time when some is due, and sleep (using no processor time) until
  // then or until the next key.
  while (scene.editor->IsConsensusPending() && Seconds() < until) {
    const uint32_t wait = TDispatcher::Get()->TicksUntilIdle();
    if (wait > 0) {
      std::this_thread::sleep_for(std::chrono::duration<double>(std::min(until - Seconds(), wait / 60.0)));
      continue;
    }
    TDispatcher::Get()->DoIdleTime();
    scene.document->GetMainWindow()->UpdateNow();
  }
}

void TypingAtPace(benchmark::State& state, int32_t rows) {
  try {
    TheScene();
    TypingScene& scene = SceneFor(Place::kMiddle, Typed::kAlignment, rows);
    const int32_t before = scene.typed->GetLength(0);
    scene.Key('A');  // the first key of the run (timed on its own by FirstKeystroke)
    scene.editor->CompleteConsensus();
    for (auto _ : state) KeyAndIdleWork(scene, 'C', Seconds() + kKeySpacing);
    const double last = Seconds();
    KeyAndIdleWork(scene, 'G', last + 10);
    state.counters["idle_ms"] = (Seconds() - last) * 1000;
    const bool reached = scene.typed->GetLength(0) == before + 2 + int32_t(state.iterations());
    // The residues typed taken back (untimed), for the lines after this one.
    while (scene.typed->GetLength(0) > before) scene.Key(uint8_t(kBackspaceCharCode));
    scene.editor->CompleteConsensus();
    if (!reached) state.SkipWithError("the keystrokes did not reach the sequence");
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}
BENCHMARK_CAPTURE(TypingAtPace, 10Sequences, 10)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK_CAPTURE(TypingAtPace, 100Sequences, 100)->Unit(benchmark::kMillisecond)->Iterations(50);

// Sequence > Update Consensus over the same alignment, its consensus not kept updated: the
// consensus and score rows rebuilt whole, and compared with what they held before.
void BM_UpdateConsensusOf100Sequences(benchmark::State& state) {
  try {
    PrepareProgramForBench();
    TypingScene& scene = SceneFor(Place::kMiddle);
    scene.editor->GetAlignmentInfo()->keepUpdated = false;
    for (auto _ : state) scene.editor->HandleMenuCommand(kUpdateConsensusCommand);
    scene.editor->GetAlignmentInfo()->keepUpdated = true;
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}
BENCHMARK(BM_UpdateConsensusOf100Sequences)->Unit(benchmark::kMillisecond)->Iterations(3);

// Ctrl+S on a changed 5.8 Mb genome in its window (one residue typed, then taken back, between
// saves: untimed), with the residue pane's selection or with the text pane on the genome (a
// residue typed in it last). The second must cost no more than the first: the typed residues go
// into the document as they are, the text pane is neither closed nor opened again.
struct SavingScene {
  fs::path saved = SavedDocument(quillon::bench::Sized(5800 * 1000, 58 * 1000));
  std::unique_ptr<TSequenceDocument> document = OpenAndDraw(saved);
  TSequenceDocumentView* editor = dynamic_cast<TSequenceDocumentView*>(document->GetMainWindow()->FindSubView(kEditorViewID));
  ~SavingScene() {
    document->CloseWindows();
    document.reset();
    std::error_code ec;
    fs::remove(saved, ec);
  }
};

void SaveBench(benchmark::State& state, bool typing) {
  try {
    TheScene();
    SavingScene scene;
    TSequence* genome = scene.document->GetTree().SequenceAt(1);
    const int32_t middle = genome->GetLength(0) / 2;
    if (typing) scene.editor->RestoreTextSelection(SavedTextSelection{1, middle, middle}, true);
    bool insert = true;
    for (auto _ : state) {
      state.PauseTiming();
      if (typing) {
        TToolboxEvent event;
        event.fWhat = keyDown;
        event.fCharacter = insert ? 'A' : uint8_t(kBackspaceCharCode);
        if (insert) event.fText = "A";
        event.fWindow = scene.document->GetMainWindow();
        event.fWhen = TickCount();
        TDispatcher::Get()->HandleToolboxEvent(event);
      } else if (insert) {
        genome->InsertResidues(middle, "A", 1);
      } else {
        genome->DeleteRange(middle, 1, 0);
      }
      scene.document->Changed();
      scene.document->GetMainWindow()->UpdateNow();
      insert = !insert;
      state.ResumeTiming();
      scene.document->Save();
      scene.document->GetMainWindow()->UpdateNow();
    }
  } catch (const std::exception& e) {
    state.SkipWithError((std::string("failed: ") + e.what()).c_str());
  }
}

void BM_SaveChanged6MbGenomeInItsWindow(benchmark::State& state) { SaveBench(state, false); }
BENCHMARK(BM_SaveChanged6MbGenomeInItsWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_SaveChanged6MbGenomeWhileTypingInIt(benchmark::State& state) { SaveBench(state, true); }
BENCHMARK(BM_SaveChanged6MbGenomeWhileTypingInIt)->Unit(benchmark::kMillisecond)->Iterations(20);

void PrintGoals(const CTimingReporter& reporter) {
  const double small = reporter.Time("BM_OpenAndDraw10kb"), large = reporter.Time("BM_OpenAndDraw100Mb");
  if (small > 0 && large > 0)
    std::printf("\nOpening and drawing the large document costs %.2f times the 10 kb one (goal: at most 2): %s\n",
                large / small, large <= 2 * small ? "met" : "NOT met");
  const double scroll = reporter.Time("BM_ScrollOneScreen100Mb");
  if (scroll > 0)
    std::printf("A scroll of one screen takes %.2f ms (goal: under 16 ms): %s\n", scroll * 1000,
                scroll < 0.016 ? "met" : "NOT met");
  const double key = reporter.Time("BM_KeystrokeIn5MbOf100Sequences");
  if (key > 0)
    std::printf("A keystroke in the middle of a %s sequence of a 100-sequence alignment, consensus kept updated, "
                "takes %.2f ms (goal: under 16 ms): %s\n", quillon::bench::Sized("5 Mb", "50 kb"), key * 1000,
                key < 0.016 ? "met" : "NOT met");
  // The first keystroke of a run and each later one, apart, at three places of the row and in a
  // genome alone.
  const char* const places[] = {"AlignmentStart", "AlignmentMiddle", "AlignmentEnd", "GenomeMiddle"};
  const char* const words[] = {"at the start of", "in the middle of", "at the end of", "in the middle of"};
  for (size_t i = 0; i < std::size(places); ++i) {
    const bool genome = i == 3;
    const std::string where = std::string(words[i]) + " a " + quillon::bench::Sized("5 Mb", "50 kb") +
                              (genome ? " genome without computed rows" : " sequence of a 100-sequence alignment, consensus kept updated");
    const double first = reporter.Time(std::string("FirstKeystroke/") + places[i]);
    if (first > 0)
      std::printf("The first keystroke of a run %s takes %.2f ms (goal: under 100 ms): %s\n", where.c_str(), first * 1000,
                  first < 0.1 ? "met" : "NOT met");
    const double later = reporter.Time(std::string("LaterKeystrokes/") + places[i]);
    if (later > 0)
      std::printf("A later keystroke of the run %s takes %.2f ms (goal: under 16 ms): %s\n", where.c_str(), later * 1000,
                  later < 0.016 ? "met" : "NOT met");
  }
  // Typing at 18 keys a second, each key with the idle work it leaves before the next.
  for (const char* rows : {"10", "100"}) {
    const std::string name = std::string("TypingAtPace/") + rows + "Sequences";
    const double key = reporter.CpuTime(name);
    const double idle = reporter.Counter(name, "idle_ms");
    if (key > 0)
      std::printf("Typing at 18 keys a second in the middle of a %s sequence of a %s-sequence alignment, consensus kept "
                  "updated, costs %.2f ms of processor time a key with the idle work after it (goal: at most 16 ms): %s\n",
                  quillon::bench::Sized("5 Mb", "50 kb"), rows, key * 1000, key <= 0.016 ? "met" : "NOT met");
    if (idle >= 0 && key > 0)
      std::printf("  and the program is idle %.1f ms after the last key (goal: within 100 ms): %s\n", idle,
                  idle <= 100 ? "met" : "NOT met");
  }
  // The two saves write the same bytes and wait for the same disk, whose speed at the moment
  // (the fsync of 6 MB) can differ more between two runs than the code under test does: the goal
  // compares the processor time of the two, and the real times are printed beside it.
  const double save = reporter.CpuTime("BM_SaveChanged6MbGenomeInItsWindow");
  const double typingSave = reporter.CpuTime("BM_SaveChanged6MbGenomeWhileTypingInIt");
  if (save > 0 && typingSave > 0)
    std::printf("Saving while typing in the genome costs %.2f times the processor time of the save of the genome "
                "in its window (%.1f ms against %.1f ms; real time %.1f ms against %.1f ms; goal: at most 1.5): %s\n",
                typingSave / save, typingSave * 1000, save * 1000,
                reporter.Time("BM_SaveChanged6MbGenomeWhileTypingInIt") * 1000,
                reporter.Time("BM_SaveChanged6MbGenomeInItsWindow") * 1000,
                typingSave <= 1.5 * save ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
  InitQtPlatformForTests();
  const int status = RunBenchmarksWithGoals(argc, argv, PrintGoals);
  gScenes.clear();
  return status;
}
