// Links between the framework's windows and their Qt widgets (inside the Qt layer only).
#pragma once

class QDropEvent;
class QWidget;
class TWindow;

// The widget that shows a window, or null when it has none.
QWidget* QtWidgetOf(TWindow* window);

// Drags from other programs over a window's widget (QtDragDrop.cpp): entering or moving answers
// whether the drop would be taken.
bool QtDragOver(TWindow* window, QDropEvent* event);
void QtDragLeft(TWindow* window);
bool QtDrop(TWindow* window, QDropEvent* event);
