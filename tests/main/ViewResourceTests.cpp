// Every view the program's resource file holds, built as the program builds it: the texts its
// windows show from the resource are shown whole, not cut off at the edge of their view; a
// figure's layout that lacks what its class needs is refused by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ViewDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Controls.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/Scroller.h"
#include "platform/core/Handles.h"
#include "platform/framework/View.h"
#include "platform/framework/ViewResource.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/QuickDraw.h"
#include "platform/gfx/Text.h"
#include "platform/resources/Resources.h"
#include "tests/main/ProgramTestSupport.h"
#include "ui/ControlPanelItem.h"

namespace {

// The ids of every 'View' resource of the program.
std::vector<ResID> ViewResourceIDs() {
  std::vector<ResID> ids;
  for (int16_t i = 1; i <= CountResources('View'); ++i) {
    Handle h = GetIndResource('View', i);
    if (h == nullptr) continue;
    ResID id = 0;
    ResType type = 0;
    GetResInfo(h, &id, &type, nullptr);
    ReleaseResource(h);
    ids.push_back(id);
  }
  return ids;
}

// The program's layout of 'View' resource id (an empty one, with a failure, when the file has none).
ViewTemplate ShippedLayout(ResID id) {
  Handle h = GetResource('View', id);
  EXPECT_NE(h, nullptr) << id;
  if (h == nullptr) return {};
  ViewTemplate layout = ParseViewResource(HandleToString(h));
  ReleaseResource(h);
  return layout;
}

// Every node of a view tree, from the root down.
void EachTemplate(const ViewTemplate& node, const std::function<void(const ViewTemplate&)>& action) {
  action(node);
  for (const ViewTemplate& sub : node.subviews) EachTemplate(sub, action);
}

// Each static text of every view, made from its own template as the view server makes it (its
// font, size and text from the resource), is as tall as its text needs at its width: a label
// whose second line is hidden, or shown halved, is cut off.
TEST(ViewResources, EveryStaticTextFitsItsView) {
  quillon::test::PrepareProgram();
  const std::vector<ResID> ids = ViewResourceIDs();
  ASSERT_GT(ids.size(), 50u);
  int checked = 0;
  for (ResID id : ids) {
    const ViewTemplate root = ShippedLayout(id);
    EachTemplate(root, [&](const ViewTemplate& node) {
      if (node.className != "TStaticText") return;
      ViewTemplate alone = node;
      alone.subviews.clear();
      alone.behaviors.clear();
      std::unique_ptr<TView> view(gViewServer->CreateViews(alone, nullptr, nullptr));
      auto* text = dynamic_cast<TStaticText*>(view.get());
      ASSERT_NE(text, nullptr) << id;
      if (text->GetText().empty()) return;
      ++checked;
      EXPECT_LE(text->NeededHeight(), text->GetSize().v)
          << "'View' " << id << ", text '" << OSTypeToString(text->GetIdentifier()) << "' is cut off: "
          << MacRomanToUTF8(text->GetText());
    });
  }
  EXPECT_GT(checked, 100);
}

// The node of a view tree with the identifier.
const ViewTemplate* FindTemplate(const ViewTemplate& node, IDType id) {
  if (node.id == id) return &node;
  for (const ViewTemplate& sub : node.subviews)
    if (const ViewTemplate* found = FindTemplate(sub, id)) return found;
  return nullptr;
}

std::unique_ptr<TView> MakeAlone(const ViewTemplate& node) {
  ViewTemplate alone = node;
  alone.subviews.clear();
  alone.behaviors.clear();
  return std::unique_ptr<TView>(gViewServer->CreateViews(alone, nullptr, nullptr));
}

// A settings item as its 'CPin' resource gives it.
class CResourceItem : public TControlPanelItem {
 public:
  explicit CResourceItem(ResID id) : fID(id) {}
  int16_t GetPanelResourceID() const override { return fID; }

 private:
  ResID fID;
};

// The analysis set-up window lists its items by name and shows the selected one's help under the
// list: every item the program has (every 'CPin') fits in both, its name on one row and its help
// whole, scrolled to its first line and able to scroll to its last.
TEST(ViewResources, TheSetupWindowShowsEveryItemsNameAndHelpWhole) {
  quillon::test::PrepareProgram();
  const ViewTemplate window = ShippedLayout(29104);
  const ViewTemplate* scrollerNode = FindTemplate(window, 'hscr');
  const ViewTemplate* listNode = FindTemplate(window, 'nmvw');
  ASSERT_TRUE(scrollerNode != nullptr && listNode != nullptr);
  std::unique_ptr<TView> scrollerView(gViewServer->CreateViews(*scrollerNode, nullptr, nullptr));
  std::unique_ptr<TView> listView = MakeAlone(*listNode);
  auto* scroller = dynamic_cast<TScroller*>(scrollerView.get());
  ASSERT_NE(scroller, nullptr);
  auto* help = dynamic_cast<TStaticText*>(scroller->FindSubView('help'));
  auto* list = dynamic_cast<TTextGridView*>(listView.get());
  ASSERT_TRUE(help != nullptr && list != nullptr);
  int scrolling = 0;
  int items = 0;
  for (int16_t i = 1; i <= CountResources(kPanelResourceType); ++i) {
    Handle pin = GetIndResource(kPanelResourceType, i);
    ASSERT_NE(pin, nullptr);
    ResID id = 0;
    ResType type = 0;
    GetResInfo(pin, &id, &type, nullptr);
    ReleaseResource(pin);
    CResourceItem item(id);
    const Str255 name = item.GetName();
    ++items;
    {
      CPortSaver saver(GetDefaultPort());
      list->fTextStyle.Apply();
      EXPECT_LE(StringWidth(name) + 2 * list->fTextInset, list->GetSize().h)
          << "'CPin' " << id << ": the name is cut off in the list: " << MacRomanToUTF8(name);
    }
    scroller->ScrollTo(VPoint{40, 0}, false);
    help->SetText(item.GetHelpText(), false);
    const int32_t needed = help->NeededHeight();
    EXPECT_LE(needed, help->GetSize().v)
        << "'CPin' " << id << " (" << MacRomanToUTF8(name) << "): the help is cut off: " << MacRomanToUTF8(help->GetText());
    EXPECT_EQ(scroller->GetScrollLimit().v, std::max(0, help->GetSize().v - scroller->GetSize().v)) << id;
    EXPECT_EQ(scroller->GetTranslation(), (VPoint{0, 0})) << id;
    if (needed > scroller->GetSize().v) ++scrolling;
  }
  EXPECT_GT(items, 10);
  // Some help texts are longer than the room the window has for them: the scroller is needed.
  EXPECT_GT(scrolling, 0);
}

// A feature map's layout without its map pane, with another kind of view in the pane's place, or
// with the pane outside a scroller is a broken resource: refused with the figure's class name,
// not a broken contract. The shipped layout is made.
TEST(ViewResources, BrokenFeatureMapLayoutsAreRefusedByName) {
  quillon::test::PrepareProgram();
  const ViewTemplate shipped = ShippedLayout(10113);
  ASSERT_EQ(shipped.subviews.size(), 1u);
  ASSERT_EQ(shipped.subviews[0].subviews.size(), 1u);
  TViewDocument document(nullptr, 'Ntbk');
  EXPECT_NE(std::unique_ptr<TView>(gViewServer->CreateViews(shipped, &document, nullptr)), nullptr);
  ViewTemplate noPane = shipped;
  noPane.subviews[0].subviews.clear();
  ViewTemplate otherView = shipped;
  otherView.subviews[0].subviews[0].className = "TView";
  ViewTemplate noScroller = shipped;
  noScroller.subviews = shipped.subviews[0].subviews;
  for (const ViewTemplate* broken : {&noPane, &otherView, &noScroller}) {
    try {
      std::unique_ptr<TView> made(gViewServer->CreateViews(*broken, &document, nullptr));
      ADD_FAILURE() << "a broken layout was made";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), badFileFormat);
      EXPECT_EQ(e.GetMessage(), kViewCannotBeMadeMessage);
      EXPECT_EQ(e.GetDetail(), "TFeatureView");
    }
  }
}

}  // namespace
