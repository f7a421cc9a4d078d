/*
 * Drives a dialog through a real window: callers name controls by identifier, and each call looks
 * the view up afresh and casts it to the class it needs. Most calls go through Find, which throws
 * when the identifier is absent. The session owns the window until Pose; from then on the window
 * may close by itself, so the destructor first checks that it still exists.
 */
#include "app/WindowDialogSession.h"

#include <algorithm>

#include "app/ItemListView.h"
#include "platform/core/Exceptions.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/ViewServer.h"

CWindowDialogSession::CWindowDialogSession(ResID viewID) : fWindow(NewTemplateWindow(viewID, nullptr)) {
  FailNIL(fWindow);
}

// A window never posed is closed directly. After posing, fWindow may point to a deleted window, so
// it is only compared with the dispatcher's list and not dereferenced until found there; without a
// dispatcher nothing is closed.
CWindowDialogSession::~CWindowDialogSession() {
  // A window closed while it was posed (its close box) is already on its way out.
  if (fPosed) {
    TDispatcher* d = TDispatcher::Get();
    if (d == nullptr) return;
    const auto& windows = d->GetWindows();
    if (std::find(windows.begin(), windows.end(), fWindow) == windows.end()) return;
  }
  fWindow->Close();
}

TView* CWindowDialogSession::Find(IDType control) const {
  TView* view = fWindow->FindSubView(control);
  Require(view != nullptr);
  return view;
}

void CWindowDialogSession::SetTitle(const Str255& title) { fWindow->SetTitle(title); }

void CWindowDialogSession::SetText(IDType control, const Str255& text) {
  TView* view = Find(control);
  // The classes are tried in turn: static text, then editable text, and whatever remains must be a
  // control, whose title is set. GetText tries them in the same order, so it reads back what was
  // set here.
  if (auto* staticText = dynamic_cast<TStaticText*>(view))
    staticText->SetText(text, true);
  else if (auto* field = dynamic_cast<TTEView*>(view)) {
    // Typing replaces a text put in a field, as it does when the field is tabbed into.
    field->SetText(text, true);
    field->SelectAll(true);
  } else
    RequireCast<TControl>(view)->SetTitle(text, true);
}

Str255 CWindowDialogSession::GetText(IDType control) {
  TView* view = Find(control);
  if (auto* staticText = dynamic_cast<TStaticText*>(view)) return staticText->GetText();
  if (auto* field = dynamic_cast<TTEView*>(view)) return field->GetText();
  return RequireCast<TControl>(view)->GetTitle();
}

void CWindowDialogSession::SetNumber(IDType control, int32_t value) {
  TView* view = Find(control);
  // A number field takes the value as its number; another control, as its own control value.
  // GetNumber makes the same choice.
  if (auto* field = dynamic_cast<TNumberText*>(view))
    field->SetValue(value, true);
  else
    RequireCast<TControl>(view)->SetValue(value, true);
}

int32_t CWindowDialogSession::GetNumber(IDType control) {
  TView* view = Find(control);
  if (auto* field = dynamic_cast<TNumberText*>(view)) return field->GetValue();
  return RequireCast<TControl>(view)->GetValue();
}

void CWindowDialogSession::SetOn(IDType control, bool on) {
  TView* view = Find(control);
  // Radio buttons and check boxes have separate SetOn methods, so each is cast to its own class; a
  // view that is neither fails in RequireCast.
  if (auto* radio = dynamic_cast<TRadio*>(view))
    radio->SetOn(on, true);
  else
    RequireCast<TCheckBox>(view)->SetOn(on, true);
}

bool CWindowDialogSession::IsOn(IDType control) {
  TView* view = Find(control);
  if (auto* radio = dynamic_cast<TRadio*>(view)) return radio->IsOn();
  return RequireCast<TCheckBox>(view)->IsOn();
}

void CWindowDialogSession::SetDimmed(IDType control, bool dimmed) { Find(control)->SetEnabled(!dimmed, true); }

void CWindowDialogSession::SelectChoice(IDType cluster, IDType choice) {
  // The cluster is given the identifier of the chosen button, not its position, and
  // GetSelectedChoice answers in the same terms.
  RequireCast<TCluster>(Find(cluster))->SelectById(choice, true);
}

IDType CWindowDialogSession::GetSelectedChoice(IDType cluster) {
  return RequireCast<TCluster>(Find(cluster))->GetSelectedId();
}

void CWindowDialogSession::ShowItemList(IDType control, TItemList* list) {
  RequireCast<TItemListView>(Find(control))->SetItemList(list);
}

std::vector<int32_t> CWindowDialogSession::GetSelectedRows(IDType control) {
  return RequireCast<TItemListView>(Find(control))->GetSelectedItems();
}

void CWindowDialogSession::SelectRows(IDType control, const std::vector<int32_t>& rows) {
  auto* list = RequireCast<TItemListView>(Find(control));
  // Only the first row is selected without extending, so it starts a new selection and the rest
  // join it: rows 2 and 5 go as (2, false) and (5, true). An empty vector makes no call and leaves
  // the present selection as it is.
  bool extend = false;
  for (int32_t row : rows) {
    list->SelectItem(row, extend, true);
    extend = true;
  }
}

// Unlike Find, this passes a null result on, so callers can ask whether a view exists.
TView* CWindowDialogSession::FindView(IDType id) { return fWindow->FindSubView(id); }

IDType CWindowDialogSession::Pose() {
  // Set before the modal loop starts, so that the destructor checks the window list even if posing
  // ends with an exception.
  fPosed = true;
  return PoseModally(fWindow);
}
