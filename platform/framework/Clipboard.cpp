#include "platform/framework/Clipboard.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/framework/Application.h"
#include "platform/framework/View.h"

namespace {

// The scrap when no window system gives one: flavours in memory.
class CMemoryScrap : public MScrapHost {
 public:
  void Clear() override {
    fFlavors.clear();
    ++fChanges;
  }
  void PutFlavor(OSType type, const std::string& bytes) override {
    auto it = std::find_if(fFlavors.begin(), fFlavors.end(), [&](auto& f) { return f.first == type; });
    if (it != fFlavors.end()) it->second = bytes;
    else fFlavors.emplace_back(type, bytes);
    ++fChanges;
  }
  bool GetFlavor(OSType type, std::string& bytes) override {
    for (auto& f : fFlavors)
      if (f.first == type) {
        bytes = f.second;
        return true;
      }
    return false;
  }
  std::vector<OSType> GetFlavors() override {
    std::vector<OSType> out;
    for (auto& f : fFlavors) out.push_back(f.first);
    return out;
  }
  uint32_t GetChangeCount() override { return fChanges; }

 private:
  std::vector<std::pair<OSType, std::string>> fFlavors;
  uint32_t fChanges = 0;
};

CMemoryScrap& MemoryScrap() {
  static CMemoryScrap scrap;
  return scrap;
}

MScrapHost* gHost = nullptr;

struct ClipboardState {
  std::unique_ptr<TView> view;
  bool claimed = false;      // the view is the program's own, claimed at changeCount
  uint32_t changeCount = 0;  // the scrap's count when the view was claimed or made
};

ClipboardState& Clip() {
  static ClipboardState state;
  return state;
}

}  // namespace

MScrapHost::~MScrapHost() = default;

void SetScrapHost(MScrapHost* host) {
  gHost = host;
  ClearClipboardView();
}

MScrapHost* GetScrapHost() { return gHost ? gHost : &MemoryScrap(); }

OSStatus ClearCurrentScrap() {
  GetScrapHost()->Clear();
  return noErr;
}

OSStatus PutScrapFlavor(OSType type, uint32_t, const std::string& bytes) {
  GetScrapHost()->PutFlavor(type, bytes);
  return noErr;
}

OSStatus GetScrapFlavorSize(OSType type, int64_t& size) {
  std::string bytes;
  size = 0;
  if (!GetScrapHost()->GetFlavor(type, bytes)) return noTypeErr;
  size = int64_t(bytes.size());
  return noErr;
}

OSStatus GetScrapFlavorData(OSType type, std::string& bytes) {
  bytes.clear();
  return GetScrapHost()->GetFlavor(type, bytes) ? OSStatus(noErr) : OSStatus(noTypeErr);
}

bool ScrapHasFlavor(OSType type) {
  std::vector<OSType> types = GetScrapFlavors();
  return std::find(types.begin(), types.end(), type) != types.end();
}

std::vector<OSType> GetScrapFlavors() { return GetScrapHost()->GetFlavors(); }

void ClaimClipboard(TView* view) {
  ClipboardState& c = Clip();
  c.view.reset(view);
  c.claimed = view != nullptr;
  ClearCurrentScrap();
  if (view) view->PutOnScrap();
  c.changeCount = GetScrapHost()->GetChangeCount();
}

TView* GetClipboardView() {
  ClipboardState& c = Clip();
  uint32_t now = GetScrapHost()->GetChangeCount();
  if (c.view && now == c.changeCount) return c.view.get();
  // The scrap changed elsewhere: what the program had is no longer the clipboard.
  c.view.reset();
  c.claimed = false;
  c.changeCount = now;
  if (TApplication* app = GetApplication()) c.view.reset(app->MakeViewForClipboard());
  return c.view.get();
}

bool CanPaste(OSType type) {
  TView* view = GetClipboardView();
  if (view && Clip().claimed && view->HasScrapFlavor(type)) return true;
  return ScrapHasFlavor(type);
}

void ClearClipboardView() {
  Clip().view.reset();
  Clip().claimed = false;
}
