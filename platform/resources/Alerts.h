// Alerts: a message with the dialog parameters ^0..^3 and a row of buttons, described by an
// 'ALRT' resource and shown through a presenter.
//
// 'ALRT' layout (big-endian):
//   int16  layout version (1)
//   int16  kind: 0 note, 1 caution, 2 stop, 3 plain
//   int16  default button (1-based)
//   int16  cancel button (1-based, 0 for none)
//   cstring message (Mac OS Roman; ^0..^3 stand for the dialog parameters)
//   int16  button count, then each button's title as a length-prefixed string
//
// The presenter shows the alert and answers the button chosen. Until the application framework
// installs its windowed presenter, the default one writes the alert's text to stderr and answers
// the default button. Every alert shown is recorded (GetLastAlert) whatever the presenter.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Types.h"

enum AlertKind : int16_t { kNoteAlert = 0, kCautionAlert = 1, kStopAlert = 2, kPlainAlert = 3 };

struct AlertContent {
  ResID id = 0;
  AlertKind kind = kPlainAlert;
  std::string message;               // parameters substituted, Mac OS Roman
  std::vector<std::string> buttons;  // Mac OS Roman
  int16_t defaultButton = 1;
  int16_t cancelButton = 0;
};

using AlertPresenter = std::function<int16_t(const AlertContent&)>;
// Installs the presenter; an empty function restores the default one.
void SetAlertPresenter(AlertPresenter presenter);

// The dialog parameters, kept until they are set again.
void ParamText(const std::string& p0, const std::string& p1 = {}, const std::string& p2 = {},
               const std::string& p3 = {});
const std::string& GetParamText(int index);  // 0..3

// Shows alert id and answers the button chosen, or -1 when the resource is missing or damaged
// (the parameters are then written to stderr). Alert uses the resource's kind; the others force
// theirs.
int16_t Alert(ResID id);
int16_t NoteAlert(ResID id);
int16_t CautionAlert(ResID id);
int16_t StopAlert(ResID id);

// Shows alert id as Alert does; when its resource is missing or damaged (the program's resource
// file could not be opened), the fallback is shown in its place, with the parameters substituted
// in its message and id as its id.
int16_t AlertOrFallback(ResID id, const AlertContent& fallback);

// Reads an 'ALRT' resource's bytes (no substitution); false when they are damaged.
bool ParseAlertResource(const std::string& bytes, AlertContent& content);

// The alert shown last (id 0 when none since the last clearing).
struct ShownAlert {
  ResID id = 0;
  AlertKind kind = kPlainAlert;
  std::string text;  // the message with its parameters, Mac OS Roman
};
const ShownAlert& GetLastAlert();
void ClearLastAlert();
