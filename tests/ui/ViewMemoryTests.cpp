// Memory estimates of view trees: adorner lists, behaviours and drawing environments, summed
// over the tree; a document view's size counts its tree.
#include <gtest/gtest.h>

#include "platform/framework/Environments.h"
#include "platform/framework/EventHandler.h"
#include "ui/DocumentView.h"
#include "ui/ViewMemory.h"

namespace {

class TPlainDocumentView : public TDocumentView {
 public:
  TPlainDocumentView() : TDocumentView(nullptr, VPoint{0, 0}, VPoint{50, 50}, sizeFixed, sizeFixed) {}
  MCopyable* Clone(TEventHandler*) const override { return nullptr; }
};

TEST(ViewMemory, AViewCountsItsAdornersBehavioursAndEnvironmentAndATreeSumsThem) {
  TView root(nullptr, VPoint{0, 0}, VPoint{100, 100});
  auto* left = new TView(&root, VPoint{0, 0}, VPoint{10, 10});
  auto* right = new TView(&root, VPoint{0, 20}, VPoint{10, 10});
  EXPECT_EQ(EstimateViewSize(&root), 0);
  EXPECT_EQ(EstimateViewTreeSize(&root), 0);  // two subviews with nothing of their own

  TThemeDialogEnvironment environment;
  TBorderFrameAdorner border;
  root.AddAdorner(&environment, kBackgroundPriority, false);
  root.AddAdorner(&border, kBorderPriority, false);
  root.AddBehavior(new TBehavior('one '));
  root.AddBehavior(new TBehavior('two '));
  EXPECT_EQ(EstimateViewSize(&root), 28 + 2 * 8 + 2 * 32 + 72);
  EXPECT_TRUE(IsDrawingEnvironment(&environment));
  EXPECT_FALSE(IsDrawingEnvironment(&border));

  left->AddAdorner(&border, kBorderPriority, false);  // a list but no environment
  right->AddBehavior(new TBehavior);
  auto* inner = new TView(right, VPoint{0, 0}, VPoint{5, 5});
  inner->AddBehavior(new TBehavior);
  EXPECT_EQ(EstimateViewSize(left), 28 + 8);
  EXPECT_EQ(EstimateViewTreeSize(right), 32 + 32);
  EXPECT_EQ(EstimateViewTreeSize(&root), 180 + 36 + 64);

  // A document view's memory size: its own size when asked, then its tree's estimate.
  TPlainDocumentView view;
  auto* figure = new TView(&view, VPoint{0, 0}, VPoint{5, 5});
  figure->AddBehavior(new TBehavior);
  int32_t total = 0;
  view.AddMemorySize(total, 0, false);
  EXPECT_EQ(total, 32);
  int32_t withSelf = 0;
  view.AddMemorySize(withSelf, 0, true);
  EXPECT_GT(withSelf, 32);
  root.RemoveAdorner(&environment, false);
  root.RemoveAdorner(&border, false);
  left->RemoveAdorner(&border, false);
}

}  // namespace
