// Keys that press the buttons of dialogs and control panels.
//
// TCmdKeyBehavior, attached to a control (usually in its view resource), presses the control
// when its key is typed with the command key and, unless it is limited to the command key, also
// when the key is typed alone. A behaviour sees only the keys of its own view's handler chain, so
// a control that is not the keyboard target needs TBroadcastCmdKey on its window (or on an
// enclosing view): that behaviour hands every key it sees (auto-repeats excepted) to the
// behaviours of all views inside its owner.
//
// In 'View' resources:
//   behavior TCmdKeyBehavior 'ckey' { field 'ckey' "d"  field 'conl' 1 }   key d, command only
//   behavior TBroadcastCmdKey 'bcst' { }
#pragma once

#include "platform/core/Object.h"
#include "platform/framework/EventHandler.h"
#include "platform/framework/ViewResource.h"

enum : OSType {
  kFieldCommandKey = 'ckey',   // text of one character (or int: its code)
  kFieldCommandOnly = 'conl',  // int: 1 = only with the command key
};

class TCmdKeyBehavior : public TBehavior, public MStreamable_AC, public MReadsViewFields {
 public:
  TCmdKeyBehavior();
  ClassID_AC GetStreamSignature() const override { return 'ckey'; }
  // Stored form: the behaviour's identifier (4 bytes), enabled flag (1), idle frequency (int32),
  // then the lower key (1 byte) and the command-only flag (1 byte).
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadViewFields(const CViewFields& fields) override;
  TEventHandler* Clone() override;
  // Records the owner, which is also the control the behaviour presses.
  void SetOwner(TEventHandler* owner) override;

  // A key typed with the command key, or alone (unless command only): the control is pressed.
  bool DoKeyEvent(TToolboxEvent* event) override;

  uint8_t GetKey() const { return fLowerKey; }
  uint8_t GetUpperKey() const { return fUpperKey; }
  // Letters 'A'-'Z' give lower key + 32 and themselves; any other character gives itself and
  // itself - 32 (8-bit arithmetic).
  void SetKey(uint8_t key);
  bool IsCommandOnly() const { return fCommandOnly; }
  void SetCommandOnly(bool commandOnly) { fCommandOnly = commandOnly; }
  TEventHandler* GetTarget() const { return fTarget; }
  // Presses the target: it flashes (highlighted for 8 ticks) and acts as a click would. A
  // control that is dimmed or hidden (or inside one) is not pressed.
  void Press();
  // Whether the event's character is the key.
  bool Matches(const TToolboxEvent& event) const;

 private:
  uint8_t fLowerKey = 0;
  uint8_t fUpperKey = 0;
  bool fCommandOnly = false;
  TEventHandler* fTarget = nullptr;
};

class TBroadcastCmdKey : public TBehavior {
 public:
  TBroadcastCmdKey();
  TEventHandler* Clone() override;
  // Gives the key to the enabled behaviours of every view inside the owner, depth first in
  // subview order, until one takes it; auto-repeated keys go no further.
  bool DoKeyEvent(TToolboxEvent* event) override;
};

// Registers "TCmdKeyBehavior" and "TBroadcastCmdKey" by name for view resources.
void RegisterCommandKeyBehaviors();
