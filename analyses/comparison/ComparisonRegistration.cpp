#include "analyses/comparison/ComparisonRegistration.h"

void RegisterComparisonClasses() {
  // Each comparison unit registers its own classes here, one line per unit.
}
