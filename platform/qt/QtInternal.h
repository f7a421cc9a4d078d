// Links between the framework's windows and their Qt widgets (inside the Qt layer only).
#pragma once

class QDropEvent;
class QWidget;
class TWindow;

// The widget that shows a window, or null when it has none.
QWidget* QtWidgetOf(TWindow* window);
// The parent of a dialog of the window system (file and print dialogs): the widget of the modal
// window posed in front, which stays in front of every window that does not belong to it; null
// when none is posed (the dialog then stands on its own, as before).
QWidget* QtDialogParent();

// Drags from other programs over a window's widget (QtDragDrop.cpp): entering or moving answers
// whether the drop would be taken.
bool QtDragOver(TWindow* window, QDropEvent* event);
void QtDragLeft(TWindow* window);
bool QtDrop(TWindow* window, QDropEvent* event);
