/*
 * Reads 'ALRT' resources, fills in the dialog parameters and hands the result to the installed
 * presenter, or to the stderr one when none is set. One process-wide state holds the parameters,
 * the presenter and the last alert, so ParamText has to come before the call that shows the alert.
 * Alert and the calls that force a kind go through ShowAlert; AlertOrFallback does so only after
 * it has seen the resource parse.
 */
#include "platform/resources/Alerts.h"

#include <cstdio>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/resources/Resources.h"

namespace {

struct AlertState {
  std::string params[4];
  AlertPresenter presenter;
  ShownAlert last;
};

AlertState& State() {
  static AlertState state;
  return state;
}

const char* KindWord(AlertKind kind) {
  switch (kind) {
    case kNoteAlert: return "Note";
    case kCautionAlert: return "Caution";
    case kStopAlert: return "Stop";
    case kPlainAlert: return "Alert";
  }
  return "Alert";
}

int16_t PresentOnStderr(const AlertContent& alert) {
  std::string buttons;
  for (size_t i = 0; i < alert.buttons.size(); ++i) {
    if (i) buttons += ", ";
    buttons += MacRomanToUTF8(alert.buttons[i]);
  }
  // The converted strings are temporaries that live until fprintf returns, so their c_str()
  // pointers hold. With the titles OK and Cancel the line ends in [OK, Cancel]; with no titles the
  // brackets go too.
  std::fprintf(stderr, "Quillon %s (alert %d): %s%s%s%s\n", KindWord(alert.kind), int(alert.id),
               MacRomanToUTF8(alert.message).c_str(), buttons.empty() ? "" : " [",
               buttons.c_str(), buttons.empty() ? "" : "]");
  return alert.defaultButton;
}

int16_t ShowAlert(ResID id, bool forceKind, AlertKind kind) {
  AlertState& s = State();
  Handle h = GetResource('ALRT', id);
  AlertContent content;
  if (h == nullptr || !ParseAlertResource(HandleToString(h), content)) {
    std::fprintf(stderr, "Quillon: alert %d is missing or damaged; its parameters: %s | %s | %s | %s\n",
                 int(id), MacRomanToUTF8(s.params[0]).c_str(), MacRomanToUTF8(s.params[1]).c_str(),
                 MacRomanToUTF8(s.params[2]).c_str(), MacRomanToUTF8(s.params[3]).c_str());
    // The failed alert is recorded as well, with an empty text.
    s.last = ShownAlert{id, forceKind ? kind : kPlainAlert, {}};
    return -1;
  }
  content.id = id;
  if (forceKind) content.kind = kind;
  content.message = SubstituteParams(content.message, s.params);
  // Recorded before the presenter runs, so GetLastAlert already answers this alert while it is
  // being shown.
  s.last = ShownAlert{id, content.kind, content.message};
  return s.presenter ? s.presenter(content) : PresentOnStderr(content);
}

}  // namespace

void SetAlertPresenter(AlertPresenter presenter) { State().presenter = std::move(presenter); }

// Replaces all four parameters: those left out arrive as empty strings and clear what was there.
void ParamText(const std::string& p0, const std::string& p1, const std::string& p2,
               const std::string& p3) {
  AlertState& s = State();
  s.params[0] = p0;
  s.params[1] = p1;
  s.params[2] = p2;
  s.params[3] = p3;
}

const std::string& GetParamText(int index) {
  Require(index >= 0 && index < 4);
  return State().params[index];
}

bool ParseAlertResource(const std::string& bytes, AlertContent& content) {
  try {
    CMemoryStream_AC s(bytes);
    if (s.ReadShort() != 1) return false;
    int16_t kind = s.ReadShort();
    if (kind < kNoteAlert || kind > kPlainAlert) return false;
    // Filled apart from the caller's content, which stays as it was when a later check fails.
    AlertContent c;
    c.kind = AlertKind(kind);
    c.defaultButton = s.ReadShort();
    c.cancelButton = s.ReadShort();
    c.message = s.ReadCString(int64_t(bytes.size()));
    int16_t count = s.ReadShort();
    if (count < 0 || count > 8) return false;
    for (int16_t i = 0; i < count; ++i) c.buttons.push_back(s.ReadPString());
    // The default button must exist, so an alert without buttons is refused too. With 2 buttons,
    // default 3 is damaged, while cancel 0 passes.
    if (c.defaultButton < 1 || c.defaultButton > count || c.cancelButton < 0 || c.cancelButton > count)
      return false;
    content = std::move(c);
    return true;
  } catch (const CException_AC&) {
    return false;
  }
}

int16_t Alert(ResID id) { return ShowAlert(id, false, kPlainAlert); }

int16_t AlertOrFallback(ResID id, const AlertContent& fallback) {
  AlertState& s = State();
  Handle h = GetResource('ALRT', id);
  AlertContent content;
  // Tested here first because Alert answers -1 for a damaged resource; after a good parse, Alert
  // reads the resource again and shows it.
  if (h != nullptr && ParseAlertResource(HandleToString(h), content)) return Alert(id);
  content = fallback;
  content.id = id;
  content.message = SubstituteParams(content.message, s.params);
  s.last = ShownAlert{id, content.kind, content.message};
  return s.presenter ? s.presenter(content) : PresentOnStderr(content);
}
int16_t NoteAlert(ResID id) { return ShowAlert(id, true, kNoteAlert); }
int16_t CautionAlert(ResID id) { return ShowAlert(id, true, kCautionAlert); }
int16_t StopAlert(ResID id) { return ShowAlert(id, true, kStopAlert); }

const ShownAlert& GetLastAlert() { return State().last; }
void ClearLastAlert() { State().last = ShownAlert{}; }
