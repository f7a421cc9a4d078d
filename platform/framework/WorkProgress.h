// Long work on the main thread that says how far it has come and can be cancelled.
//
// Work that lasts longer than a moment (half a second) puts up a small modal window "Working" with
// a line saying what is done ("Making sequence 1,200 of 11,365…") and a Cancel button; Escape and
// Ctrl-. push it, and closing the window cancels too. From then on Step yields to the event loop
// at most every 12 ticks (CYielder), so that the window is drawn and the Cancel heard, and throws
// the user-cancelled failure (silent in the event loop) at the first Step after the user
// cancelled. While the window is up every other window waits (it is modal): nothing the work is
// changing can be changed under it. Before the window shows nothing yields, so short work runs in
// one go as it always did. The window goes with the object.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class TWindow;
class TStaticText;

class CWorkProgress {
 public:
  // describe: the line for `done` of `total` pieces.
  using Describe = std::function<std::string(int64_t done, int64_t total)>;
  CWorkProgress(Describe describe, int64_t total);
  ~CWorkProgress();
  CWorkProgress(const CWorkProgress&) = delete;
  CWorkProgress& operator=(const CWorkProgress&) = delete;

  // `done` pieces are done: shows or updates the window as its time comes, yields, and throws the
  // user-cancelled failure once Cancel was pushed.
  void Step(int64_t done);
  bool IsShown() const { return fWindow != nullptr; }
  bool WasCancelled() const { return fCancelled; }
  // The window while it is up (null otherwise), and the line it shows.
  TWindow* GetWindow() const { return fWindow; }
  std::string GetLine() const;

  // How long work runs before the window shows and how often it is updated, in ticks (30 and 12
  // unless set): tests show it at once and update it at every step.
  static void SetTiming(uint32_t showAfterTicks, uint32_t updateEveryTicks);

 private:
  void Show(int64_t done);
  void Update(int64_t done);

  Describe fDescribe;
  int64_t fTotal;
  uint32_t fStart;
  uint32_t fLastUpdate = 0;
  bool fCancelled = false;
  TWindow* fWindow = nullptr;
  TStaticText* fLine = nullptr;
};

// "12,345": a count with its thousands apart, as the progress lines show counts.
std::string GroupedCount(int64_t n);
// A progress line from a text that names the counts ^done and ^total, each grouped.
std::string CountedProgressLine(std::string text, int64_t done, int64_t total);
