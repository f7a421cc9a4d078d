/*
 * Checks the view kind tables in both directions, then the mapping of legacy resource ids, and
 * last the two combined for children stored in streams. Expected values are literals, and a number
 * outside the tables must throw std::logic_error.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "ui/ViewKinds.h"

namespace {

TEST(ViewKinds, KindsAndResourcesBothWays) {
  const struct {
    int32_t kind;
    ResID resource;
  } cases[] = {{1, 10100}, {13, 10112}, {16, 10115}, {17, 27001}, {36, 27020}, {37, 16201}, {38, 16202}};
  for (const auto& c : cases) {
    EXPECT_EQ(ViewKindToResourceID(c.kind), c.resource) << c.kind;
    EXPECT_EQ(ResourceIDToViewKind(c.resource), c.kind) << c.resource;
  }
  // Kinds run from 1 to 38, so 0 and 39 are the nearest misses; 10116 likewise follows 10115, the
  // id of kind 16.
  for (int32_t bad : {0, -1, 39}) EXPECT_THROW(ViewKindToResourceID(bad), std::logic_error) << bad;
  EXPECT_THROW(ResourceIDToViewKind(10116), std::logic_error);
}

TEST(ViewKinds, LegacyResourceIDs) {
  EXPECT_EQ(MapLegacyViewResourceID(20000), 20000);
  EXPECT_EQ(MapLegacyViewResourceID(10112), 10112);
  EXPECT_EQ(MapLegacyViewResourceID(21010), 27008);
  EXPECT_EQ(MapLegacyViewResourceID(31000), 27006);
  EXPECT_EQ(MapLegacyViewResourceID(21016), 27001);
  EXPECT_THROW(MapLegacyViewResourceID(20001), std::logic_error);
  // A result object of an old stream: legacy id to kind.
  EXPECT_EQ(ResourceIDToViewKind(MapLegacyViewResourceID(21031)), 35);
}

TEST(ViewKinds, StoredChildrenByStreamVersion) {
  // Version 7 stored the placeholder's resource id, version 8 its kind.
  EXPECT_EQ(StoredChildToResourceID(10112, 7), 10112);
  EXPECT_EQ(StoredChildToResourceID(13, 8), 10112);
  EXPECT_EQ(StoredChildToResourceID(21010, 6), 27008);
  // A valid resource id, but version 8 reads it as a kind, far above 38.
  EXPECT_THROW(StoredChildToResourceID(10112, 8), std::logic_error);
}

}  // namespace
