/*
 * Binds each view class to its name string, so it must run before a resource asks for such a view.
 */
#include "ui/FormatViewClasses.h"

#include "platform/core/Object.h"
#include "ui/ColorListView.h"
#include "ui/ColorPicker.h"
#include "ui/NumericFormatDialog.h"

void RegisterFormatViewClasses() {
  RegisterClass<TColorListView>("TColorListView");
  RegisterClass<TNumericFormatDialog>("TNumericFormatDialog");
  RegisterClass<TColorPickerView>("TColorPickerView");
  RegisterClass<TColorSwatch>("TColorSwatch");
}
