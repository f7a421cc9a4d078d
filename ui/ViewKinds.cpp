/*
 * Translates between view kinds and view resource ids by scanning two small constant tables in
 * order. Reading a stored child starts at StoredChildToResourceID, which picks the kind table or
 * the table of renumbered ids by stream version. A lookup that finds no entry ends in RequireThrow
 * instead of returning a default.
 */
#include "ui/ViewKinds.h"

#include "platform/core/Exceptions.h"

namespace {

struct KindEntry {
  int32_t kind;
  ResID resource;
};

// Kinds 1 to 16 are the figure resources 10100 to 10115, 17 to 36 the results views 27001 to
// 27020, then two more results views.
constexpr KindEntry kKinds[] = {
    {1, 10100},  {2, 10101},  {3, 10102},  {4, 10103},  {5, 10104},  {6, 10105},  {7, 10106},
    {8, 10107},  {9, 10108},  {10, 10109}, {11, 10110}, {12, 10111}, {13, 10112}, {14, 10113},
    {15, 10114}, {16, 10115}, {17, 27001}, {18, 27002}, {19, 27003}, {20, 27004}, {21, 27005},
    {22, 27006}, {23, 27007}, {24, 27008}, {25, 27009}, {26, 27010}, {27, 27011}, {28, 27012},
    {29, 27013}, {30, 27014}, {31, 27015}, {32, 27016}, {33, 27017}, {34, 27018}, {35, 27019},
    {36, 27020}, {37, 16201}, {38, 16202},
};

struct LegacyEntry {
  ResID oldID;
  ResID newID;
};

// Searched in order; the first match wins (21010 is listed twice with the same new id).
constexpr LegacyEntry kLegacy[] = {
    {21010, 27008}, {21019, 27002}, {21014, 27003}, {21015, 27004}, {21029, 27005},
    {31000, 27006}, {21013, 27007}, {21010, 27008}, {21020, 27009}, {21011, 27010},
    {21018, 27011}, {21012, 27012}, {21022, 27013}, {21032, 27014}, {21026, 27015},
    {21025, 27016}, {21028, 27017}, {21030, 27018}, {21031, 27019}, {21016, 27001},
};

// Version 7 is the last with resource ids: a stored 21016 there becomes 27001, while version 8
// stores 17 for the same view.
constexpr int32_t kLastKindStoredAsResourceID = 7;

}  // namespace

ResID ViewKindToResourceID(int32_t kind) {
  for (const KindEntry& e : kKinds)
    if (e.kind == kind) return e.resource;
  RequireThrow();
}

// Inverse of ViewKindToResourceID: each resource occurs once in kKinds, so 27001 gives 17 and 17
// gives 27001 again.
int32_t ResourceIDToViewKind(ResID id) {
  for (const KindEntry& e : kKinds)
    if (e.resource == id) return e.kind;
  RequireThrow();
}

ResID MapLegacyViewResourceID(ResID id) {
  // Ids below 20001 pass without being looked up in kKinds. Current ids such as 27001 are not old
  // ids in kLegacy, so mapping a result a second time throws.
  if (id < 20001) return id;
  for (const LegacyEntry& e : kLegacy)
    if (e.oldID == id) return e.newID;
  RequireThrow();
}

ResID StoredChildToResourceID(int16_t stored, int32_t streamVersion) {
  if (streamVersion > kLastKindStoredAsResourceID) return ViewKindToResourceID(stored);
  return MapLegacyViewResourceID(stored);
}
