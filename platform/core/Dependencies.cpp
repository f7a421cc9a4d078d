/*
 * Keeps each link in two lists, the notifier's fDependents and the dependent's fNotifiers, and
 * changes both together, so that whichever object dies first can take itself out of the other's
 * list.
 */
#include "Dependencies.h"

#include <algorithm>

namespace {
void Erase(std::vector<MDependable_AC*>& v, const MDependable_AC* p) {
  v.erase(std::remove(v.begin(), v.end(), p), v.end());
}
}  // namespace

MDependable_AC::~MDependable_AC() {
  RemoveAllDependents();
  RemoveFromAllNotifiers();
}

void MDependable_AC::AddDependent(MDependable_AC* dependent) {
  if (dependent == nullptr || HasDependent(dependent)) return;
  fDependents.push_back(dependent);
  dependent->fNotifiers.push_back(this);
}

void MDependable_AC::RemoveDependent(MDependable_AC* dependent) {
  if (dependent == nullptr) return;
  Erase(fDependents, dependent);
  Erase(dependent->fNotifiers, this);
}

void MDependable_AC::RemoveAllDependents() {
  // Erases only the far side while looping; RemoveDependent would change fDependents under the
  // iteration.
  for (MDependable_AC* d : fDependents) Erase(d->fNotifiers, this);
  fDependents.clear();
}

void MDependable_AC::RemoveFromAllNotifiers() {
  for (MDependable_AC* n : fNotifiers) Erase(n->fDependents, this);
  fNotifiers.clear();
}

void MDependable_AC::StopDependingOn(MDependable_AC* notifier) {
  if (std::find(fNotifiers.begin(), fNotifiers.end(), notifier) != fNotifiers.end()) notifier->RemoveDependent(this);
}

bool MDependable_AC::HasDependent(const MDependable_AC* dependent) const {
  return std::find(fDependents.begin(), fDependents.end(), dependent) != fDependents.end();
}

void MDependable_AC::Changed(ChangeID_AC change, void* changeData) {
  // DoUpdate may add, remove or destroy dependents, so the loop runs over a copy and checks each
  // pointer against the live list before using it. One added meanwhile waits for the next change.
  std::vector<MDependable_AC*> snapshot = fDependents;
  for (MDependable_AC* d : snapshot) {
    if (HasDependent(d)) d->DoUpdate(change, this, changeData);
  }
}

void MDependable_AC::DoUpdate(ChangeID_AC, MDependable_AC*, void*) {}
