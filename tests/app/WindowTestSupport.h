// Helpers of the suites that drive real windows (Qt, headless): controls found by identifier,
// input at a view's centre, and a picture of a window for looking at when $QUILLON_SNAPSHOTS
// names a folder.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Window.h"
#include "platform/qt/QtTestInput.h"

namespace quillon::test {

template <class T>
T* FindIn(TWindow* window, IDType id) {
  return RequireCast<T>(window->FindSubView(id));
}

inline std::string StaticTextIn(TWindow* window, IDType id) { return FindIn<TStaticText>(window, id)->GetText(); }

// The view's centre in window coordinates.
inline VPoint CentreOf(TView* view) {
  VPoint p{view->GetSize().v / 2, view->GetSize().h / 2};
  view->LocalToWindow(p);
  return p;
}

inline void ClickView(TWindow* window, IDType id) { qttest::Click(window, CentreOf(window->FindSubView(id))); }

// Replaces a field's text as the user would: a click into it, select all, type.
inline void TypeIntoField(TWindow* window, IDType id, const std::string& text) {
  ClickView(window, id);
  qttest::Key(window, "A", cmdKey);
  qttest::Type(window, text);
  qttest::Settle();
}

inline void SnapshotWindow(TWindow* window, const std::string& fileName) {
  if (const char* folder = std::getenv("QUILLON_SNAPSHOTS")) {
    window->UpdateNow();
    qttest::Settle();
    qttest::SaveWindowImage(window, (std::filesystem::path(folder) / fileName).string());
  }
}

}  // namespace quillon::test
