/*
 * Lets the user edit the shared alias-resolution settings in a modeless window. The constructor
 * loads the check boxes from the record, and HandleCommand copies them back on OK. The object owns
 * itself, so it must be created with new.
 */
#include "ui/AliasResolutionRulesDialog.h"

#include "app/AliasResolution.h"

AliasResolutionRulesDialog::AliasResolutionRulesDialog()
    : NibWindow(kAliasResolutionRulesNib),
      fMountVolume(GetWindowRef(), 1, GetAliasResolutionSettings().mountVolume ? 1 : 0),
      fNoUserInterface(GetWindowRef(), 2, GetAliasResolutionSettings().noUserInterface ? 1 : 0),
      fSearchMultipleVolumes(GetWindowRef(), 3, GetAliasResolutionSettings().searchMultipleVolumes ? 1 : 0) {
  AttachToWindow(GetWindowRef());
  Show();
}

AliasResolutionRulesDialog::~AliasResolutionRulesDialog() = default;

OSStatus AliasResolutionRulesDialog::HandleCommand(EventHandlerCallRef next, CarbonEvent& event) {
  // Runs before the switch because no member may be used after delete this.
  const OSStatus base = CommandHandler::HandleCommand(next, event);
  switch (GetCommandID(event)) {
    case kHICommandOK: {
      AliasResolutionSettings& settings = GetAliasResolutionSettings();
      settings.mountVolume = fMountVolume.GetValue() == 1;
      settings.noUserInterface = fNoUserInterface.GetValue() == 1;
      settings.searchMultipleVolumes = fSearchMultipleVolumes.GetValue() == 1;
      // The check boxes die with the dialog, so their values are copied first.
      delete this;
      return noErr;
    }
    case kHICommandCancel:
      delete this;
      return noErr;
    default:
      return base;
  }
}

void ShowAliasResolutionRulesDialog() { new AliasResolutionRulesDialog; }
