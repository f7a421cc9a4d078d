#include "notebook/ViewCommands.h"

#include "platform/framework/Application.h"

MViewCommand::~MViewCommand() = default;

void ReleaseCommandsOfView(const TView* view) {
  TApplication* application = GetApplication();
  if (application == nullptr) return;
  auto* command = dynamic_cast<MViewCommand*>(application->GetLastCommand());
  if (command != nullptr && command->RefersToView(view)) application->EmptyCommandHistory();
}
