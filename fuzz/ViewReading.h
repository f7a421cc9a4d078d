// What the targets that read stored views share: the fake window system and the dispatcher their
// views need, and a fresh view document for each input whose windows go with it. Figures stored
// open in windows of their own open them while they are read; those windows are closed and
// forgotten before the next input, so that no input sees another's.
#pragma once

#include <algorithm>
#include <functional>
#include <vector>

#include "app/ViewDocument.h"
#include "fuzz/FuzzSupport.h"
#include "platform/framework/Dispatcher.h"
#include "tests/platform/framework/FakeWindowSystem.h"

namespace quillon::fuzz {

// The dispatcher of the views read, made (with the fake window system) on the first call.
inline TDispatcher& ViewDispatcher() {
  static frameworktest::FakeWindowSystem windows;
  static TDispatcher dispatcher;
  return dispatcher;
}

// Runs the reader (as RunReader does) on a new view document, then closes the windows it opened.
inline void ReadIntoViewDocument(const std::function<void(TViewDocument*)>& reader) {
  TDispatcher& dispatcher = ViewDispatcher();
  const std::vector<TWindow*> before = dispatcher.GetWindows();
  TViewDocument document(nullptr);
  RunReader([&] { reader(&document); });
  for (TWindow* window : std::vector<TWindow*>(dispatcher.GetWindows()))
    if (std::find(before.begin(), before.end(), window) == before.end()) {
      document.ForgetWindow(window);
      delete window;
    }
}

}  // namespace quillon::fuzz
