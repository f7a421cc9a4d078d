// Dialog controls that group other controls:
// - TCheckBoxCluster: radio buttons that a check box in the cluster switches on and off as a
//   whole; the chosen radio is kept while the cluster is off (GetSelectedId then answers four
//   blanks) and comes back on with it.
// - TMultiCheckBoxCluster: member check boxes (event 11004) whose checked members form a bit mask
//   (bit k: the k-th member, at most 32), switched on and off by a master check box (event 4).
// - TClusterCheckBox: the check box such a cluster listens to; 31 checks it, 32 unchecks it.
// - TPictRadio: a picture that behaves as a radio button (pressed look while on).
// - TColorIndicatorView: a colour swatch that takes its colour from the Colour menu while it is
//   the keyboard target.
// Members tell their cluster through events passed up the view tree (4 a check box, 12 a radio,
// 11004 a member); the cluster answers by sending 31 (switch on) or 32 (switch off) to them.
#pragma once

#include "platform/framework/Controls.h"

class TFormatString;

constexpr EventNumber kMemberCheckBoxHit = 11004;
constexpr EventNumber kSwitchOnEvent = 31;
constexpr EventNumber kSwitchOffEvent = 32;
constexpr EventNumber kBecameTargetEvent = 26;
constexpr IDType kBlankIdentifier = 0x20202020;  // four blanks: no choice

class TClusterCheckBox : public TCheckBox {
 public:
  TClusterCheckBox() = default;
  TEventHandler* Clone() override { return new TClusterCheckBox(*this); }
  OSType GetClassSignature() const { return 'CLCB'; }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // Sets the value only when it differs.
  void SetChecked(bool on, bool redraw);
};

class TPictRadio : public TPicture {
 public:
  TPictRadio();
  TEventHandler* Clone() override { return new TPictRadio(*this); }
  OSType GetClassSignature() const { return 'PRAD'; }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool IsOn() const { return fOn; }
  // When different: stored, and the picture shows pressed while on.
  void SetOn(bool on, bool redraw);
  void Draw(const VRect& area) override;

 private:
  bool fOn = false;
};

class TCheckBoxCluster : public TCluster {
 public:
  TCheckBoxCluster() = default;
  TEventHandler* Clone() override { return new TCheckBoxCluster(*this); }
  OSType GetClassSignature() const { return 'CBCL'; }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  // The kept choice while on; four blanks while off.
  IDType GetSelectedId() const override { return fOn ? fSelected : kBlankIdentifier; }
  // While on, the radio with the id is switched on and the others off; the choice is kept either way.
  void SelectById(IDType id, bool redraw) override;
  IDType GetKeptChoice() const { return fSelected; }
  bool IsOn() const { return fOn; }
  // Switches the check box and the chosen radio on or off (the members redraw themselves).
  void SetOn(bool on, bool redraw);

 private:
  bool fOn = false;
  IDType fSelected = kBlankIdentifier;
};

class TMultiCheckBoxCluster : public TCluster {
 public:
  TMultiCheckBoxCluster() = default;
  TEventHandler* Clone() override { return new TMultiCheckBoxCluster(*this); }
  void DidCreateFromResource() override;
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool IsOn() const { return fOn; }
  // The master check box follows; on, the members of the stored mask are checked, off they are
  // unchecked (the other members are left as they are).
  void SetOn(bool on, bool redraw);
  // The mask of the checked members (the first 32 members count).
  uint32_t GetMemberMask() const;
  // Keeps the mask of the checked members (the owner calls it after setting the members).
  void StoreMemberMask() { fMask = GetMemberMask(); }
  uint32_t GetStoredMask() const { return fMask; }

 private:
  bool fOn = false;
  uint32_t fMask = kBlankIdentifier;  // as the kept choice of a cluster, until a mask is stored
};

class TColorIndicatorView : public TView {
 public:
  TColorIndicatorView() = default;
  TEventHandler* Clone() override { return new TColorIndicatorView(*this); }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void DoBecomeTarget() override;
  // The Colour menu marks the indicator's colour.
  void EnableMenuCommands() override;
  // A format command recolours the indicator (a colour chosen); every format command is taken.
  bool HandleMenuCommand(CommandNumber command) override;
  void Draw(const VRect& area) override;
  // Sets the colour without redrawing (dialogs set it while they are filled).
  void SetColor(const RGBColor& rgb) { fColor = rgb; }
  const RGBColor& GetColor() const { return fColor; }

 private:
  void MakeFormat(TFormatString& format) const;
  RGBColor fColor{0xFFFF, 0xFFFF, 0xFFFF};
};

// Registers TMultiCheckBoxCluster and TColorIndicatorView by name (the others are registered with
// the required text fields).
void RegisterClusterDialogClasses();
