// Dependents and change notification: an object tells the objects that depend on it of a change
// by a numbered change code; each dependent reacts in DoUpdate. Either side may be destroyed
// first: destruction detaches it from both directions.
#pragma once

#include <vector>

#include "Types.h"

class MDependable_AC {
 public:
  MDependable_AC() = default;
  // Copies start with no dependents and no dependencies.
  MDependable_AC(const MDependable_AC&) {}
  MDependable_AC& operator=(const MDependable_AC&) { return *this; }
  virtual ~MDependable_AC();

  void AddDependent(MDependable_AC* dependent);     // a second add of the same object is ignored
  void RemoveDependent(MDependable_AC* dependent);
  void RemoveAllDependents();
  void RemoveFromAllNotifiers();                      // stop depending on anything
  bool HasDependent(const MDependable_AC* dependent) const;
  // Stops depending on notifier if it still does. Safe with a notifier already destroyed (its
  // destruction detached it, so it is no longer found): a part that kept a pointer to an object
  // its results have since replaced lets go through this.
  void StopDependingOn(MDependable_AC* notifier);
  size_t CountDependents() const { return fDependents.size(); }
  const std::vector<MDependable_AC*>& GetDependents() const { return fDependents; }

  // Tells every dependent (in the order they were added) of the change. Dependents removed
  // during the notification are not told afterwards.
  virtual void Changed(ChangeID_AC change, void* changeData = nullptr);
  virtual void DoUpdate(ChangeID_AC change, MDependable_AC* changedObject, void* changeData);

 private:
  std::vector<MDependable_AC*> fDependents;
  std::vector<MDependable_AC*> fNotifiers;  // objects this one depends on
};
