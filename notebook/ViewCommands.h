// Commands that refer to a view of the notebook module (a text view, a figure container) live on
// in the application's command history after they are performed. A view that goes away first has
// the history release such a command while the view still exists, so that the command never
// reaches a dead view and is freed exactly once (by the history, not by the view).
#pragma once

class TView;

class MViewCommand {
 public:
  virtual ~MViewCommand();
  // Whether the command refers to the view.
  virtual bool RefersToView(const TView* view) const = 0;
};

// Deletes the application's last command when it refers to the view.
void ReleaseCommandsOfView(const TView* view);
