/*
 * Searches the parts of the application's last command for one that refers to a given view, and
 * empties the command history on the first match.
 */
#include "notebook/ViewCommands.h"

#include "platform/framework/Application.h"

MViewCommand::~MViewCommand() = default;

void ReleaseCommandsOfView(const TView* view) {
  TApplication* application = GetApplication();
  if (application == nullptr) return;
  const TCommand* last = application->GetLastCommand();
  if (last == nullptr) return;
  // A move between two notebooks' windows holds a command of each.
  for (const TCommand* part : last->GetParts()) {
    const auto* command = dynamic_cast<const MViewCommand*>(part);
    if (command != nullptr && command->RefersToView(view)) {
      // This frees the command whose parts are being walked, so the loop must not continue
      // afterwards.
      application->EmptyCommandHistory();
      return;
    }
  }
}
