// The clipboard: the system's scrap seen as flavours (four-character types with their bytes), and
// the clipboard view that holds what the program last cut or copied.
//
// The scrap host carries the flavours across the system boundary (the Qt layer: 'TEXT' and 'utf8'
// as UTF-8 plain text, 'PICT' as our picture bytes and as an image, other flavours as private MIME
// types "application/x-quillon-<type>"); without one, an in-memory scrap stands in, so the program
// and its tests work headless.
//
// A Cut or Copy command makes a clipboard view (a copy of the selection) and claims the
// clipboard with it: the scrap is emptied and the view puts its flavours on it (TView::PutOnScrap).
// When the scrap changes outside the program, the clipboard view is dropped and, when asked for,
// made again from the scrap by the application (TApplication::MakeViewForClipboard). A paste asks
// CanPaste for the flavours it takes and reads them from the clipboard view or the scrap.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Types.h"

class TView;

enum : OSStatus {
  noScrapErr = -100,  // there is no scrap
  noTypeErr = -102,   // the scrap holds no flavour of that type
};

constexpr OSType kScrapFlavorTypeText = 'TEXT';
constexpr OSType kScrapFlavorTypePicture = 'PICT';
// Plain text as UTF-8 (lines ended by CR inside the program), for characters Mac OS Roman lacks:
// put beside 'TEXT' by the styled-text views, it is what other programs get as plain text; a scrap
// holding another program's text offers it beside 'TEXT'.
constexpr OSType kScrapFlavorTypeUnicodeText = 'utf8';

class MScrapHost {
 public:
  virtual ~MScrapHost();
  // Empties the scrap (the program now owns it).
  virtual void Clear() = 0;
  // Adds a flavour to what was put since the last Clear.
  virtual void PutFlavor(OSType type, const std::string& bytes) = 0;
  // Adds a flavour whose bytes are made only when they are first asked for, by this program or
  // another (a picture of thousands of sequences is drawn only if something takes it); once made
  // they are kept. A host that cannot wait makes them at once.
  virtual void PromiseFlavor(OSType type, std::function<std::string()> make) { PutFlavor(type, make()); }
  // What the promised flavours are made from is about to go: those still on the scrap are made
  // now, and the makers are let go.
  virtual void KeepPromises() {}
  virtual bool GetFlavor(OSType type, std::string& bytes) = 0;
  virtual std::vector<OSType> GetFlavors() = 0;
  // A number that changes whenever the scrap's content changes, by this program or another.
  virtual uint32_t GetChangeCount() = 0;
};
// Installs the host (not owned); null restores the in-memory scrap. The clipboard view goes
// first, its promises kept by the host it made them to.
void SetScrapHost(MScrapHost* host);
MScrapHost* GetScrapHost();

// The classic calls over the host.
OSStatus ClearCurrentScrap();
OSStatus PutScrapFlavor(OSType type, uint32_t flags, const std::string& bytes);
// A flavour made when it is asked for (MScrapHost::PromiseFlavor); the clipboard view keeps its
// promises before it goes.
OSStatus PromiseScrapFlavor(OSType type, std::function<std::string()> make);
// noTypeErr when the scrap has no such flavour.
OSStatus GetScrapFlavorSize(OSType type, int64_t& size);
OSStatus GetScrapFlavorData(OSType type, std::string& bytes);
bool ScrapHasFlavor(OSType type);
std::vector<OSType> GetScrapFlavors();

// ---- The clipboard view ----
// Claims the clipboard with a view (the clipboard owns it; the previous one is deleted): the
// scrap is emptied and the view puts its flavours on it. Failures of the view are passed on.
void ClaimClipboard(TView* view);
// The clipboard view: the one claimed while the scrap has not changed since, else one the
// application makes from the scrap (null when it makes none).
TView* GetClipboardView();
// Whether the view is the clipboard view claimed last (the clipboard owns it).
bool IsClipboardView(const TView* view);
// Whether a paste can have the flavour: from the clipboard view, or from the scrap.
bool CanPaste(OSType type);
// Deletes the clipboard view (at quit; tests).
void ClearClipboardView();
