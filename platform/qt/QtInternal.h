// Links between the framework's windows and their Qt widgets (inside the Qt layer only).
#pragma once

class QWidget;
class TWindow;

// The widget that shows a window, or null when it has none.
QWidget* QtWidgetOf(TWindow* window);
