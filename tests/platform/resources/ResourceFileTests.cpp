#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/resources/ResourceFile.h"
#include "platform/resources/Resources.h"
#include "tests/support/TestSupport.h"

using quillon::test::ReadFileBytes;
using quillon::test::TempDir;
using quillon::test::WriteFileBytes;

namespace {

ResourceFileImage SampleImage() {
  ResourceFileImage image;
  auto add = [&](ResType t, ResID id, std::string name, std::string data) {
    ResourceEntry e;
    e.type = t;
    e.id = id;
    e.name = name;
    e.hasName = !name.empty();
    e.data = data;
    image.Entries().push_back(e);
  };
  add('STR#', 1009, "", std::string("\x00\x02\x03one\x03two", 10));
  add('aPrf', 3002, "prefBlock", std::string("\x01", 1));
  add('STR#', 27000, "names", std::string("\x00\x01\x05Hello", 8));
  add('View', -5, "", std::string(70000, 'v'));
  add('FInf', 20000, "", "");
  return image;
}

TEST(ResourceFile, WritesAndReadsBackEveryTypeIdNameAndByte) {
  ResourceFileImage image = SampleImage();
  ResourceFileImage back = ResourceFileImage::Parse(image.Serialize());
  ASSERT_EQ(back.Entries().size(), image.Entries().size());
  for (const ResourceEntry& e : image.Entries()) {
    const ResourceEntry* b = back.Find(e.type, e.id);
    ASSERT_NE(b, nullptr) << OSTypeToString(e.type) << " " << e.id;
    EXPECT_EQ(b->data, e.data);
    EXPECT_EQ(b->name, e.name);
    EXPECT_EQ(b->hasName, e.hasName);
  }
  // The empty file is an empty resource file too.
  EXPECT_TRUE(ResourceFileImage::Parse(ResourceFileImage().Serialize()).Entries().empty());
}

TEST(ResourceFile, TruncatedOrCorruptFilesFailCleanly) {
  const std::string good = SampleImage().Serialize();
  // Every truncation fails with mapReadErr (none crashes or succeeds with garbage).
  for (size_t n = 1; n < good.size(); n += 97) {
    try {
      ResourceFileImage::Parse(good.substr(0, n));
      ADD_FAILURE() << "truncated to " << n << " bytes was accepted";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), mapReadErr);
    }
  }
  // Random bit flips either parse or fail with mapReadErr; never anything else.
  std::mt19937 rng(7);
  for (int i = 0; i < 3000; ++i) {
    std::string bad = good;
    for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] ^= char(1 << (rng() % 8));
    try {
      ResourceFileImage::Parse(bad);
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), mapReadErr);
    }
  }
  // A header that claims a huge map.
  std::string huge = good;
  huge[12] = char(0x7F);
  EXPECT_THROW(ResourceFileImage::Parse(huge), CException_AC);
}

TEST(ResourceManager, ChainSearchCurrentFileAndWriteBack) {
  TempDir dir;
  auto lower = dir.Path() / "lower.rsrc";
  auto upper = dir.Path() / "upper.rsrc";
  SampleImage().Save(lower);
  CreateResourceFile(upper);
  ASSERT_EQ(ResError(), noErr);

  ResFileRefNum lowRef = OpenResourceFile(lower, fsRdPerm);
  ResFileRefNum upRef = OpenResourceFile(upper, fsRdWrPerm);
  ASSERT_NE(lowRef, kResFileNotOpened);
  ASSERT_NE(upRef, kResFileNotOpened);
  EXPECT_EQ(CurResFile(), upRef);
  // An open file is found by any path that leads to it; asking changes neither the current file
  // nor the error of the last call.
  EXPECT_EQ(OpenResFileAt(dir.Path() / "." / "lower.rsrc"), lowRef);
  EXPECT_EQ(OpenResFileAt(dir.Path() / "other.rsrc"), kResFileNotOpened);
  EXPECT_EQ(CurResFile(), upRef);

  // Found through the chain, not in the current file alone.
  EXPECT_NE(GetResource('STR#', 27000), nullptr);
  EXPECT_EQ(Get1Resource('STR#', 27000), nullptr);
  EXPECT_EQ(ResError(), resNotFound);
  EXPECT_EQ(GetIndString(27000, 1), "Hello");
  EXPECT_EQ(GetIndString(27000, 2), "");
  EXPECT_EQ(GetIndString(1009, 2), "two");

  // Adding into the writable current file and writing it.
  Handle h = NewHandleFromBytes("\x01", 1);
  AddResource(h, 'aPrf', 3002, "prefBlock");
  ASSERT_EQ(ResError(), noErr);
  (*h)[0] = 2;
  ChangedResource(h);
  UpdateResFile(upRef);
  EXPECT_EQ(ResError(), noErr);
  // The upper file now shadows the lower one's block.
  EXPECT_EQ((*GetResource('aPrf', 3002))[0], 2);
  EXPECT_EQ(UniqueID('aPrf'), 128);

  // Adding to a read-only file fails.
  UseResFile(lowRef);
  Handle ro = NewHandle(1);
  AddResource(ro, 'aPrf', 1, "");
  EXPECT_EQ(ResError(), addResFailed);
  DisposeHandle(ro);

  CloseResFile(upRef);
  CloseResFile(lowRef);
  EXPECT_EQ(CurResFile(), kResFileNotOpened);
  EXPECT_EQ(OpenResFileAt(lower), kResFileNotOpened);
  ResourceFileImage written = ResourceFileImage::Load(upper);
  ASSERT_NE(written.Find('aPrf', 3002), nullptr);
  EXPECT_EQ(written.Find('aPrf', 3002)->data, std::string("\x02", 1));
  EXPECT_EQ(written.Find('aPrf', 3002)->name, "prefBlock");
}

TEST(ResourceManager, OpeningMissingOrDamagedFilesReportsTheError) {
  TempDir dir;
  EXPECT_EQ(OpenResourceFile(dir.Path() / "absent.rsrc", fsRdPerm), kResFileNotOpened);
  EXPECT_EQ(ResError(), fnfErr);
  WriteFileBytes(dir.Path() / "junk.rsrc", "this is not a resource file at all");
  EXPECT_EQ(OpenResourceFile(dir.Path() / "junk.rsrc", fsRdPerm), kResFileNotOpened);
  EXPECT_EQ(ResError(), mapReadErr);
  EXPECT_THROW(OpenResourceFileOrThrow(dir.Path() / "junk.rsrc", fsRdPerm), CException_AC);
  // A folder is no resource file; an empty file is an empty one.
  std::filesystem::create_directory(dir.Path() / "folder.rsrc");
  EXPECT_EQ(OpenResourceFile(dir.Path() / "folder.rsrc", fsRdPerm), kResFileNotOpened);
  EXPECT_EQ(ResError(), ioErr);
  WriteFileBytes(dir.Path() / "empty.rsrc", "");
  const ResFileRefNum empty = OpenResourceFile(dir.Path() / "empty.rsrc", fsRdPerm);
  ASSERT_NE(empty, kResFileNotOpened);
  EXPECT_EQ(Count1Types(), 0);
  CloseResFile(empty);
  // What a file holds is read at once: the file may change or go while it stays open.
  SampleImage().Save(dir.Path() / "gone.rsrc");
  const ResFileRefNum gone = OpenResourceFile(dir.Path() / "gone.rsrc", fsRdPerm);
  ASSERT_NE(gone, kResFileNotOpened);
  std::filesystem::resize_file(dir.Path() / "gone.rsrc", 0);
  std::filesystem::remove(dir.Path() / "gone.rsrc");
  Handle view = Get1Resource('View', -5);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(HandleToString(view), std::string(70000, 'v'));
  CloseResFile(gone);
}

}  // namespace
