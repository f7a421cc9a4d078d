// Dialog sessions over real windows: each session is a window made by the view server from the
// dialog's 'View' resource, its controls found by identifier, posed modally, and closed and
// deleted when the session goes.
#pragma once

#include "app/DialogSession.h"

class TView;
class TWindow;

class CWindowDialogSession : public MDialogSession {
 public:
  // Makes the window (not yet shown); a missing or damaged resource throws.
  explicit CWindowDialogSession(ResID viewID);
  ~CWindowDialogSession() override;
  CWindowDialogSession(const CWindowDialogSession&) = delete;
  CWindowDialogSession& operator=(const CWindowDialogSession&) = delete;

  TWindow* GetWindow() const { return fWindow; }

  void SetTitle(const Str255& title) override;
  void SetText(IDType control, const Str255& text) override;
  Str255 GetText(IDType control) override;
  void SetNumber(IDType control, int32_t value) override;
  int32_t GetNumber(IDType control) override;
  void SetOn(IDType control, bool on) override;
  bool IsOn(IDType control) override;
  void SetDimmed(IDType control, bool dimmed) override;
  void SelectChoice(IDType cluster, IDType choice) override;
  IDType GetSelectedChoice(IDType cluster) override;
  void ShowItemList(IDType control, TItemList* list) override;
  std::vector<int32_t> GetSelectedRows(IDType control) override;
  void SelectRows(IDType control, const std::vector<int32_t>& rows) override;
  TView* FindView(IDType id) override;
  IDType Pose() override;

 private:
  // The control with the identifier; a layout without it is a broken contract (require_throw).
  TView* Find(IDType control) const;

  TWindow* fWindow;
  bool fPosed = false;
};
