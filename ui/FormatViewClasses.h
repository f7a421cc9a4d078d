// The view classes of the format dialogs, made by name from view resources.
#pragma once

// Registers TColorListView, TNumericFormatDialog, TColorPickerView and TColorSwatch.
void RegisterFormatViewClasses();
