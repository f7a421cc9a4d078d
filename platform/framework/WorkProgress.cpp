/*
 * Shows a cancellable progress window once work has run for a while. Step drives it: by elapsed
 * ticks it returns early, calls Show or calls Update, and then yields so that the window's events
 * are handled. Those events set fCancelled through the pointer the window holds, and Step turns
 * the flag into the user-cancelled exception. Long work must therefore keep calling Step.
 */
#include "platform/framework/WorkProgress.h"

#include <utility>

#include "platform/core/Exceptions.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Events.h"
#include "platform/framework/Window.h"
#include "platform/framework/Yield.h"

namespace {

uint32_t gShowAfterTicks = 30;
uint32_t gUpdateEveryTicks = 12;

constexpr IDType kCancelButton = 'cncl';

// The window: its Cancel button, Escape, Ctrl-. and its closing set the work's cancel flag.
class TWorkProgressWindow : public TWindow {
 public:
  explicit TWorkProgressWindow(bool* cancelled) : TWindow(VPoint{92, 360}, "Working", kModalWindow), fCancelled(cancelled) {}
  TEventHandler* Clone() override { return nullptr; }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override {
    if (eventNumber == mButtonHit && source != nullptr && source->GetIdentifier() == kCancelButton) {
      *fCancelled = true;
      return;
    }
    TWindow::HandleEvent(eventNumber, source, event);
  }
  bool DoKeyEvent(TToolboxEvent* event) override {
    if (event != nullptr && (event->fCharacter == kEscapeCharCode || (event->fCharacter == '.' && event->IsCommandKeyPressed()))) {
      *fCancelled = true;
      return true;
    }
    return TWindow::DoKeyEvent(event);
  }
  // Closing sets the flag but leaves the window standing: CWorkProgress still points to it and
  // closes it in its destructor.
  void CloseByUser() override { *fCancelled = true; }

 private:
  // Not owned: points to CWorkProgress::fCancelled, so that object must outlive the window.
  bool* fCancelled;
};

}  // namespace

std::string GroupedCount(int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  // Inserts from the right, so positions further left stay valid: 1234567 gets commas at 4, then
  // 1, giving 1,234,567; at -2 the loop ends.
  for (auto at = int64_t(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return n < 0 ? "-" + digits : digits;
}

std::string CountedProgressLine(std::string text, int64_t done, int64_t total) {
  for (const auto& [key, count] : {std::pair<std::string, int64_t>{"^done", done}, {"^total", total}}) {
    const std::string value = GroupedCount(count);
    // The search resumes after the inserted number, so replaced text is not scanned again.
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

void CWorkProgress::SetTiming(uint32_t showAfterTicks, uint32_t updateEveryTicks) {
  gShowAfterTicks = showAfterTicks;
  gUpdateEveryTicks = updateEveryTicks;
}

CWorkProgress::CWorkProgress(Describe describe, int64_t total)
    : fDescribe(std::move(describe)), fTotal(total), fStart(TickCount()) {}

CWorkProgress::~CWorkProgress() {
  if (fWindow == nullptr) return;
  TWindow* window = fWindow;
  fWindow = nullptr;
  fLine = nullptr;
  try {
    window->Close();
  } catch (...) {
    // The work is over either way; a window that cannot close is the window system's.
  }
}

std::string CWorkProgress::GetLine() const { return fLine != nullptr ? fLine->GetText() : std::string(); }

void CWorkProgress::Show(int64_t done) {
  auto* window = new TWorkProgressWindow(&fCancelled);
  fWindow = window;
  try {
    fLine = new TStaticText(window, VPoint{20, 20}, VPoint{20, 320}, fDescribe(done, fTotal));
    auto* cancel = new TButton(window, VPoint{52, 258}, VPoint{28, 82}, "Cancel");
    cancel->SetIdentifier(kCancelButton);
    window->Open();
    window->Select();
    window->UpdateNow();
  } catch (...) {
    // Forgets the half-built window before closing it, so that the destructor does not close it a
    // second time.
    fWindow = nullptr;
    fLine = nullptr;
    window->Close();
    throw;
  }
}

void CWorkProgress::Update(int64_t done) {
  if (fLine == nullptr) return;
  fLine->SetText(fDescribe(done, fTotal), true);
  fWindow->UpdateNow();
}

void CWorkProgress::Step(int64_t done) {
  if (fCancelled) ThrowCException(userCanceledErr);
  const uint32_t now = TickCount();
  if (fWindow == nullptr) {
    // Unsigned subtraction gives the right elapsed time even when the tick count wraps.
    if (now - fStart < gShowAfterTicks) return;
    Show(done);
  } else if (now - fLastUpdate < gUpdateEveryTicks) {
    return;
  } else {
    Update(done);
  }
  fLastUpdate = now;
  YieldToEventLoop();
  // The yield may just have handled Cancel, so the flag is read again before more work is done.
  if (fCancelled) ThrowCException(userCanceledErr);
}
