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
    fPromised.clear();
    ++fChanges;
  }
  void PutFlavor(OSType type, const std::string& bytes) override {
    fPromised.erase(type);
    auto it = std::find_if(fFlavors.begin(), fFlavors.end(), [&](auto& f) { return f.first == type; });
    if (it != fFlavors.end()) it->second = bytes;
    else fFlavors.emplace_back(type, bytes);
    ++fChanges;
  }
  void PromiseFlavor(OSType type, std::function<std::string()> make) override {
    PutFlavor(type, {});
    fPromised[type] = std::move(make);
  }
  void KeepPromises() override {
    for (auto& f : fFlavors) Keep(f);
  }
  bool GetFlavor(OSType type, std::string& bytes) override {
    for (auto& f : fFlavors)
      if (f.first == type) {
        Keep(f);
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
  // A promised flavour's bytes, made the first time they are wanted.
  void Keep(std::pair<OSType, std::string>& flavor) {
    const auto it = fPromised.find(flavor.first);
    if (it == fPromised.end()) return;
    const std::function<std::string()> make = std::move(it->second);
    fPromised.erase(it);
    flavor.second = make();
  }

  std::vector<std::pair<OSType, std::string>> fFlavors;
  std::map<OSType, std::function<std::string()>> fPromised;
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
  // The clipboard view goes while the host that holds its promises is still in place: that host
  // makes them and lets their makers go (at quit, the window system's clipboard keeps what the
  // program put on it, and asks no view that is gone).
  ClearClipboardView();
  gHost = host;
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

OSStatus PromiseScrapFlavor(OSType type, std::function<std::string()> make) {
  GetScrapHost()->PromiseFlavor(type, std::move(make));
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

// The clipboard view goes: the flavours it promised are made first, when the scrap still holds
// them (the scrap's own content never depends on a view that is gone).
static void DropClipboardView(ClipboardState& c) {
  if (c.view) GetScrapHost()->KeepPromises();
  c.view.reset();
  c.claimed = false;
}

void ClaimClipboard(TView* view) {
  ClipboardState& c = Clip();
  std::unique_ptr<TView> claimed(view);
  ClearCurrentScrap();  // before the previous view goes: its promises are let go unmade
  DropClipboardView(c);
  c.view = std::move(claimed);
  c.claimed = view != nullptr;
  if (view) view->PutOnScrap();
  c.changeCount = GetScrapHost()->GetChangeCount();
}

// Whether the view the program holds is still the clipboard: nothing changed the scrap since.
static bool HeldViewIsCurrent(const ClipboardState& c) {
  return c.view && c.changeCount == GetScrapHost()->GetChangeCount();
}

TView* GetClipboardView() {
  ClipboardState& c = Clip();
  if (HeldViewIsCurrent(c)) return c.view.get();
  const uint32_t now = GetScrapHost()->GetChangeCount();
  // The scrap changed elsewhere: what the program had is no longer the clipboard.
  DropClipboardView(c);
  c.changeCount = now;
  if (TApplication* app = GetApplication()) c.view.reset(app->MakeViewForClipboard());
  return c.view.get();
}

bool IsClipboardView(const TView* view) { return view != nullptr && Clip().view.get() == view; }

bool CanPaste(OSType type) {
  // The program's own clipboard view answers for the flavours it has not put on the scrap yet;
  // anything else is answered by the scrap. Nothing is read here: the menus ask this each time
  // one is set up, and a private flavour that cannot be read (damaged, or written by another
  // version) put up its alert at every menu opened and left the menus half enabled. The paste
  // that reads it says what is wrong.
  const ClipboardState& c = Clip();
  if (c.claimed && HeldViewIsCurrent(c) && c.view->HasScrapFlavor(type))
    return true;
  return ScrapHasFlavor(type);
}

void ClearClipboardView() { DropClipboardView(Clip()); }
