#include "platform/framework/Dialogs.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Environments.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Window.h"
#include "platform/framework/WindowSystem.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"

// ---- TDialogBehavior ----

TDialogBehavior::TDialogBehavior(IDType defaultItem, IDType cancelItem, bool modal)
    : TBehavior(kDialogBehaviorID), fDefaultItem(defaultItem), fCancelItem(cancelItem), fModal(modal) {}

void TDialogBehavior::ReadViewFields(const CViewFields& fields) {
  fDefaultItem = IDType(fields.GetInt(kFieldDefault, int32_t(fDefaultItem)));
  fCancelItem = IDType(fields.GetInt(kFieldCancel, int32_t(fCancelItem)));
  fModal = fields.GetInt(kFieldModal, fModal ? 1 : 0) != 0;
}

TWindow* TDialogBehavior::GetWindow() const {
  auto* v = dynamic_cast<TView*>(GetOwner());
  return v ? v->GetWindow() : nullptr;
}

void TDialogBehavior::SetDefaultItem(IDType id) {
  TWindow* w = GetWindow();
  if (w)
    if (auto* old = dynamic_cast<TButton*>(w->FindSubView(fDefaultItem))) old->SetDefault(false, true);
  fDefaultItem = id;
  if (w)
    if (auto* b = dynamic_cast<TButton*>(w->FindSubView(id))) b->SetDefault(true, true);
}

void TDialogBehavior::SetDismissed(IDType item) {
  fDismissed = true;
  fDismisser = item;
}

void TDialogBehavior::ResetDismissed() {
  fDismissed = false;
  fDismisser = kNoIdentifier;
}

TView* FirstRefusingView(TView* root, int32_t& code, HiddenViews hidden) {
  if ((hidden == HiddenViews::kSkipped && !root->IsShown()) || !root->IsEnabled()) return nullptr;
  if (code = root->Validate(); code != 0) return root;
  for (TView* s : root->GetSubViews())
    if (TView* refusing = FirstRefusingView(s, code, hidden)) return refusing;
  code = 0;
  return nullptr;
}

bool TDialogBehavior::ValidateFields() {
  TWindow* w = GetWindow();
  if (w == nullptr) return true;
  int32_t code = 0;
  TView* refusing = FirstRefusingView(w, code);
  if (refusing == nullptr) return true;
  refusing->ReportValidationError(code);
  return false;
}

bool TDialogBehavior::DismissByItem(IDType item) {
  if (item != fCancelItem && !ValidateFields()) return false;
  SetDismissed(item);
  return true;
}

bool TDialogBehavior::PushItem(IDType id) {
  TWindow* w = GetWindow();
  if (w == nullptr || id == kNoIdentifier) return false;
  TView* v = w->FindSubView(id);
  if (v == nullptr) return false;
  for (TView* s = v; s != nullptr; s = s->GetSuperView())
    if (!s->IsEnabled() || !s->IsShown()) return false;
  if (auto* c = dynamic_cast<TControl*>(v)) {
    if (auto* b = dynamic_cast<TButton*>(c)) b->Flash();
    TToolboxEvent e;
    e.fWhat = keyDown;
    e.fWindow = w;
    // A dismissing control ends the dialog through its event; another one just acts.
    c->DoClick(&e);
    return true;
  }
  return DismissByItem(id);
}

bool TDialogBehavior::DoKeyEvent(TToolboxEvent* event) {
  uint8_t ch = event->fCharacter;
  bool command = event->IsCommandKeyPressed();
  if (!command && (ch == kReturnCharCode || ch == kEnterCharCode)) return PushItem(fDefaultItem);
  if ((!command && ch == kEscapeCharCode) || (command && ch == '.')) {
    if (PushItem(fCancelItem)) return true;
    // A cancel item that is not a view still ends the dialog.
    if (fCancelItem != kNoIdentifier && GetWindow() && GetWindow()->FindSubView(fCancelItem) == nullptr) {
      SetDismissed(fCancelItem);
      return true;
    }
  }
  return false;
}

bool TDialogBehavior::DoEvent(EventNumber eventNumber, TEventHandler* source, TEvent*) {
  if (auto* c = dynamic_cast<TControl*>(source); c && c->DismissesDialog() && eventNumber == c->GetEventNumber())
    DismissByItem(c->GetIdentifier());
  else if (auto* g = dynamic_cast<TGridView*>(source);
           g && g->fDismisses && eventNumber == (g->fDoubleClickEvent != 0 ? g->fDoubleClickEvent : mControlHit))
    DismissByItem(g->GetIdentifier());
  return false;  // the event goes on to the window's own handling
}

TDialogBehavior* GetDialogBehavior(TWindow* window) {
  if (window == nullptr) return nullptr;
  for (TBehavior* b : window->GetBehaviors())
    if (auto* d = dynamic_cast<TDialogBehavior*>(b)) return d;
  return nullptr;
}

namespace {

bool WindowStillOpen(TWindow* w) {
  TDispatcher* d = TDispatcher::Get();
  if (d == nullptr) return false;
  const auto& ws = d->GetWindows();
  return std::find(ws.begin(), ws.end(), w) != ws.end() && w->IsOpen();
}

}  // namespace

IDType PoseModally(TWindow* window) {
  TDialogBehavior* db = GetDialogBehavior(window);
  if (db == nullptr) ThrowCException(kNoDialogBehaviorErr);
  TDispatcher* d = TDispatcher::Get();
  Require(d != nullptr);
  db->ResetDismissed();
  IDType cancel = db->GetCancelItem() != kNoIdentifier ? db->GetCancelItem() : kCancelItem;
  if (db->IsModal()) window->SetKind(kModalWindow);
  // The default button rings.
  if (auto* b = dynamic_cast<TButton*>(window->FindSubView(db->GetDefaultItem()))) b->SetDefault(true, false);
  window->Open();
  if (window->GetTarget() == window) SelectFirstTarget(window, db->GetDefaultItem());
  // The field that holds the keyboard opens with its whole text selected, so that what is typed
  // replaces it, as in every desktop dialog. A field made the target as the dialog was built and
  // given its text (a number to go to, a count) afterwards had the caret at the text's end, and
  // a number typed was appended to the one shown.
  else if (auto* field = dynamic_cast<TEditText*>(window->GetTarget())) field->SelectAll(false);
  window->UpdateNow();
  bool closed = false;
  d->RunModalLoop([&] {
    if (!WindowStillOpen(window)) {
      closed = true;
      return true;
    }
    return db->IsDismissed();
  });
  if (closed) return cancel;
  if (!db->IsDismissed()) return cancel;  // the application is quitting
  return db->GetDismisser();
}

// ---- Alerts in windows ----

namespace {

TWindow* gAlertWindow = nullptr;

class TAlertIconView : public TView {
 public:
  TAlertIconView(TView* super, AlertKind kind) : TView(super, VPoint{16, 16}, VPoint{32, 32}), fKind(kind) {}
  void Draw(const VRect&) override {
    Rect r = ViewToQDRect(GetExtent());
    GetControlPainter().DrawAlertIcon(r, AlertIconKind(std::clamp<int>(fKind, kNoteAlert, kStopAlert)));
  }

 private:
  AlertKind fKind;
};

IDType ButtonID(size_t index) { return MakeOSType('b', 't', char('0' + (index + 1) / 10 % 10), char('0' + (index + 1) % 10)); }

}  // namespace

TWindow* GetAlertWindow() { return gAlertWindow; }

int16_t PresentAlertInWindow(const AlertContent& alert) {
  constexpr int32_t kWidth = 440, kMargin = 16, kButtonHeight = 28, kGap = 10;
  bool icon = alert.kind != kPlainAlert;
  // The title is the program's name, as the desktop shows it.
  std::string title;
  if (MWindowSystem* ws = GetWindowSystem()) title = UTF8ToMacRoman(ws->ProgramDisplayName());
  auto* window = new TWindow(VPoint{100, kWidth}, title, kModalWindow);
  TAdorner* background = SharedAdorner("TThemeAlertEnvironment");
  window->AddAdorner(background, AdornerPriority(background, window), false);
  if (icon) new TAlertIconView(window, alert.kind);
  int32_t textLeft = icon ? 64 : kMargin;
  auto* text = new TStaticText(window, VPoint{kMargin, textLeft}, VPoint{16, kWidth - textLeft - kMargin}, alert.message);
  text->SetIdentifier('mesg');
  int32_t textHeight = std::max<int32_t>(icon ? 32 : 16, text->NeededHeight());
  text->Resize(VPoint{textHeight, text->GetSize().h}, false);
  int32_t buttonTop = kMargin + textHeight + 18;
  // The buttons in a row ending at the right margin; the first one rightmost.
  std::vector<std::string> titles = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
  int32_t right = kWidth - kMargin;
  auto* behavior = new TDialogBehavior(kNoIdentifier, kNoIdentifier, true);
  for (size_t i = 0; i < titles.size(); ++i) {
    int32_t width;
    {
      CPortSaver saver(GetDefaultPort());
      TextFont(applFont);
      TextSize(12);
      width = std::max<int32_t>(84, StringWidth(titles[i]) + 32);
    }
    auto* b = new TButton(window, VPoint{buttonTop, right - width}, VPoint{kButtonHeight, width}, titles[i]);
    b->SetIdentifier(ButtonID(i));
    b->SetDismisses(true);
    if (int16_t(i + 1) == alert.defaultButton) {
      b->SetDefault(true, false);
      behavior->SetDefaultItem(ButtonID(i));
    }
    if (int16_t(i + 1) == alert.cancelButton) behavior->SetCancelItem(ButtonID(i));
    right -= width + kGap;
  }
  window->AddBehavior(behavior);
  window->SetFrame(VRect{0, 0, buttonTop + kButtonHeight + kMargin, kWidth}, false);
  Rect screen = GetMainScreenBounds();
  window->SetScreenLocation(VPoint{screen.top + std::max(40, (screen.bottom - screen.top) / 4),
                                   screen.left + std::max(0, (screen.right - screen.left - kWidth) / 2)});
  TWindow* previous = gAlertWindow;
  gAlertWindow = window;
  IDType dismisser;
  try {
    dismisser = PoseModally(window);
  } catch (...) {
    gAlertWindow = previous;
    window->Close();
    throw;
  }
  gAlertWindow = previous;
  if (WindowStillOpen(window)) window->Close();
  // Nothing holds the alert once its loop is over: it goes now, not when the dispatch that asked
  // for it returns, which may be long (the analysis set-up shows its alerts between two posings).
  TDispatcher::Get()->DeleteWaitingWindow(window);
  for (size_t i = 0; i < titles.size(); ++i)
    if (ButtonID(i) == dismisser) return int16_t(i + 1);
  // Closed some other way: the cancel button, else the default one.
  return alert.cancelButton > 0 ? alert.cancelButton : alert.defaultButton;
}

void InstallWindowedAlertPresenter() {
  SetAlertPresenter([](const AlertContent& alert) -> int16_t {
    // Without a window system (tools, headless start-up failures) the standard presenter answers.
    if (GetWindowSystem() == nullptr || TDispatcher::Get() == nullptr) {
      std::fprintf(stderr, "%s\n", MacRomanToUTF8(alert.message).c_str());
      return alert.defaultButton;
    }
    return PresentAlertInWindow(alert);
  });
}
