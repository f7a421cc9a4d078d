// What a figure container stores of how its pages are laid out and shown: the page layout, the
// display settings, whether the ruler shows, and the display bits of its text (invisible
// characters shown, hidden text hidden). The commands that choose them (Page Layout…, Display
// Settings…, the Display menu's switches) change them through one undoable command, posted only
// when something differs: the history counts it as a change of the document (Save is offered,
// closing asks) and Undo takes back exactly that choice, not the typing before it.
#pragma once

#include <cstdint>

#include "notebook/PageLayout.h"
#include "notebook/ViewCommands.h"
#include "platform/framework/Command.h"

class TParentView;

// The display bits of the text that the container keeps.
constexpr uint32_t kContainerTextDisplayBits = 0x80 | 0x40;

struct ContainerSettings {
  PageLayout layout;
  DisplayPrefs display;
  bool rulerShown = true;
  uint32_t textDisplay = 0;  // the text's attributes under kContainerTextDisplayBits
  friend bool operator==(const ContainerSettings&, const ContainerSettings&) = default;
};

ContainerSettings GetContainerSettings(const TParentView& container);
// Sets what differs from the container's settings, redrawing what shows it; the figures take
// the text's display bits.
void SetContainerSettings(TParentView& container, const ContainerSettings& settings);

class TContainerSettingsCommand : public TCommand, public MViewCommand {
 public:
  // The settings become `settings`; the container's present ones come back on undo.
  TContainerSettingsCommand(CommandNumber number, TParentView* container, const ContainerSettings& settings);
  bool RefersToView(const TView* view) const override;
  void Perform() override;
  void Undo() override;
  void Redo() override { Perform(); }

 private:
  TParentView* fContainer;
  ContainerSettings fOld;
  ContainerSettings fNew;
};

// Posts the command that gives the container these settings; nothing when they are the ones it
// has (a dialog confirmed without a change is no change of the document).
void ChangeContainerSettings(TParentView& container, CommandNumber number, const ContainerSettings& settings);
