// The dialog of the alias-resolution rules (command 1235): the interface-builder window
// "AliasResolutionRules" with three check boxes (control ids 1 mount volume, 2 no user interface,
// 3 search multiple volumes). It is modeless and deletes itself when dismissed: OK ('ok  ')
// copies the boxes into the program-wide record (written to disk only when the process ends),
// Cancel ('not!') and the close box leave the record as it was.
#pragma once

#include "ui/NibWindows.h"

constexpr const char* kAliasResolutionRulesNib = "AliasResolutionRules";

class AliasResolutionRulesDialog : public NibWindow, public CommandHandler {
 public:
  // Makes the window, sets the boxes from the record and shows it.
  AliasResolutionRulesDialog();
  ~AliasResolutionRulesDialog() override;

  OSStatus HandleCommand(EventHandlerCallRef next, CarbonEvent& event) override;

 private:
  CheckBox fMountVolume;
  CheckBox fNoUserInterface;
  CheckBox fSearchMultipleVolumes;
};

// Makes and shows the dialog; it lives until the user dismisses it.
void ShowAliasResolutionRulesDialog();
