// Drawing resources read through the resource chain, and the mouse as the last events left it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/framework/Dispatcher.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/Window.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/resources/Resources.h"
#include "tests/platform/framework/FakeWindowSystem.h"
#include "tests/support/TestSupport.h"

using namespace frameworktest;

namespace {

TEST(Toolbox, PatternsCursorsAndPicturesComeFromResources) {
  quillon::test::TempDir dir;
  auto path = dir.Path() / "drawing.rsrc";
  CreateResourceFile(path);
  ResFileRefNum ref = OpenResourceFile(path, fsRdWrPerm);
  ASSERT_NE(ref, kResFileNotOpened);
  // The list starts with a big-endian count of 2, followed by eight bytes per pattern. The count
  // needs an explicit length because its first byte is zero, which would otherwise end the string
  // at once.
  AddResource(StringToHandle(std::string("\x00\x02", 2) + "\xAA\x55\xAA\x55\xAA\x55\xAA\x55" + "\x11\x22\x33\x44\x55\x66\x77\x88"),
              'PAT#', 1000, "");
  AddResource(StringToHandle("\xF0\xF0\xF0\xF0\x0F\x0F\x0F\x0F"), 'PAT ', 10101, "");
  // 32 bytes of image, 32 of mask, then the hot spot as two big-endian 16-bit numbers, v before h,
  // so bytes 65 and 67 are their low halves.
  std::string curs(68, '\0');
  curs[0] = '\x80';
  curs[32] = '\xC0';
  curs[65] = 3;  // hot spot v = 3
  curs[67] = 5;  // h = 5
  AddResource(StringToHandle(curs), 'CURS', 1001, "");

  Pattern p = qd.white;
  // Indexes count from 1, so 2 picks the bytes after the count and the first pattern, at offset 2
  // + 8 = 10.
  GetIndPattern(&p, 1000, 2);
  EXPECT_EQ(p, PatternFromHex("1122334455667788"));
  GetIndPattern(&p, 1000, 3);  // past the end: unchanged
  EXPECT_EQ(p, PatternFromHex("1122334455667788"));
  GetIndPattern(&p, 999, 1);  // no such list: unchanged
  EXPECT_EQ(p, PatternFromHex("1122334455667788"));
  ASSERT_TRUE(GetPattern(10101, &p));
  EXPECT_EQ(p, PatternFromHex("F0F0F0F00F0F0F0F"));
  CursorImage image;
  ASSERT_TRUE(GetCursorImage(1001, &image));
  EXPECT_EQ(image.data[0], 0x80);
  EXPECT_EQ(image.mask[0], 0xC0);
  EXPECT_EQ(image.hotSpot, (Point{3, 5}));
  EXPECT_FALSE(GetCursorImage(1002, &image));
  EXPECT_EQ(GetPicture(128), nullptr);
  CloseResFile(ref);
}

TEST(Toolbox, TheMouseIsWhereTheLastEventLeftIt) {
  FakeWindowSystem system;
  auto d = std::make_unique<TDispatcher>();
  auto* w = new TWindow(VPoint{100, 100});
  w->Open();
  SendMouse(kMouseMovedEvent, w, VPoint{30, 40});
  SetPort(w->GetPort());
  // SetOrigin takes h before v, while points put v first. The mouse at v 30, h 40 therefore reads
  // as v 30 + 5 = 35, h 40 - 10 = 30.
  SetOrigin(-10, 5);
  Point m;
  GetMouse(&m);
  EXPECT_EQ(m, (Point{35, 30}));
  EXPECT_FALSE(Button());
  SendMouse(mouseDown, w, VPoint{30, 40}, shiftKey);
  EXPECT_TRUE(Button());
  // The modifiers come from the mouse-down just sent, not from a real keyboard.
  EXPECT_EQ(GetCurrentKeyModifiers(), uint32_t(shiftKey));
  SendMouse(mouseUp, w, VPoint{30, 40});
  EXPECT_FALSE(StillDown());
  SetOrigin(0, 0);
}

}  // namespace
