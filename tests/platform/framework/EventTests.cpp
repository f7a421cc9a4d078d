// Events: clicks and drags reach the right view and tracker, XOR feedback leaves no trace, keys
// travel the target chain, numbered events and idle time reach their handlers, windows closed
// while handling an event go safely.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Ticks.h"
#include "platform/framework/Command.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/Scroller.h"
#include "platform/framework/Tracker.h"
#include "platform/framework/View.h"
#include "platform/framework/Window.h"
#include "platform/gfx/PixelBuffer.h"
#include "platform/gfx/QuickDraw.h"
#include "tests/platform/framework/FakeWindowSystem.h"

using namespace frameworktest;

namespace {

// Drives the framework by handing made-up mouse, key, numbered and idle events to a real
// dispatcher, then checks what views, trackers and windows recorded. A mouse press makes a view
// post a tracker, which notes its steps, feedback and end in this log. The log is held by the test
// and not by the tracker, because the tracker is deleted on release, before the checks read it.
// The windows stand on a fake window system, so nothing appears on a screen.
struct TrackLog {
  std::vector<std::pair<TrackPhase, VPoint>> steps;
  int performed = 0;
  int feedbackOn = 0, feedbackOff = 0;
  bool deleted = false;
};

// Frames the rectangle from the anchor to the mouse in XOR, like a selection drag.
class TRectTracker : public TTracker {
 public:
  TRectTracker(TView* view, TScroller* scroller, VPoint start, TrackLog* log)
      : TTracker(121, view, true, false, nullptr, view, scroller, start), fLog(log) {}
  ~TRectTracker() override { fLog->deleted = true; }
  // Notes each phase with the point given. A release exactly at the anchor returns null, so
  // Perform is not reached; a release elsewhere returns the tracker itself, whose Perform then
  // runs as the command.
  TTracker* TrackMouse(TrackPhase phase, VPoint& anchor, VPoint&, VPoint& next, bool) override {
    fLog->steps.push_back({phase, next});
    if (phase == trackRelease) return next == anchor ? nullptr : this;
    return this;
  }
  // Draws the same way for on and off, since a second XOR of the same frame restores the pixels.
  // The count of each shows whether the calls came in pairs.
  void DrawFeedback(const VPoint& anchor, const VPoint&, const VPoint& next, bool on, bool) override {
    (on ? fLog->feedbackOn : fLog->feedbackOff)++;
    PenMode(patXor);
    // Min and max keep the rectangle upright when the drag goes up or left. The bottom and right
    // edges of a rectangle are exclusive, hence the + 1: from (10, 10) to (20, 20) gives 10, 10,
    // 21, 21, and a drag without movement still frames one pixel.
    Rect r = GetView()->ViewToQDRect(VRect{std::min(anchor.v, next.v), std::min(anchor.h, next.h),
                                           std::max(anchor.v, next.v) + 1, std::max(anchor.h, next.h) + 1});
    FrameRect(&r);
  }
  void Perform() override { ++fLog->performed; }
  TrackLog* fLog;
};

class TClickView : public TView {
 public:
  TClickView(TView* super, VPoint loc, VPoint size, TrackLog* log) : TView(super, loc, size), fLog(log) {}
  // Answers a press by posting a tracker anchored at the pressed point. It passes on the view's
  // scroller, which is what lets a drag outside the visible part scroll.
  bool DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) override {
    ++fClicks;
    fWhere = where;
    PostCommand(new TRectTracker(this, GetScroller(), where, fLog));
    return true;
  }
  bool WantsToBeTarget() override { return true; }
  // Takes 'x' alone; false for other keys lets them travel on along the target chain.
  bool DoKeyEvent(TToolboxEvent* e) override {
    if (e->fCharacter != 'x') return false;
    ++fKeys;
    return true;
  }
  int16_t GetCursorId(const VPoint&) const override { return 1; }
  TrackLog* fLog;
  int fClicks = 0, fKeys = 0;
  VPoint fWhere;
};

class EventTest : public ::testing::Test {
 protected:
  // Points are given as (v, h), so the two views stand side by side, each 50 wide, and meet at h =
  // 50. The update at the end draws the window before a test takes its pixels.
  void SetUp() override {
    fWindow = new TWindow(VPoint{100, 100}, "Events");
    fLeft = new TClickView(fWindow, VPoint{0, 0}, VPoint{100, 50}, &fLogLeft);
    fRight = new TClickView(fWindow, VPoint{0, 50}, VPoint{100, 50}, &fLogRight);
    fWindow->Open();
    fDispatcher->DoUpdates();
  }
  // Copies the window's whole 100 by 100 pixels row by row, so that comparing two copies finds a
  // single pixel left behind by the feedback.
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> v;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) v.push_back(fWindow->GetPort()->Pixels()->GetPixel32(x, y));
    return v;
  }
  // Declared before the dispatcher because members are destroyed in reverse order: the window
  // system is still registered while the dispatcher goes.
  FakeWindowSystem fSystem;
  std::unique_ptr<TDispatcher> fDispatcher = std::make_unique<TDispatcher>();
  TWindow* fWindow = nullptr;
  TClickView *fLeft = nullptr, *fRight = nullptr;
  TrackLog fLogLeft, fLogRight;
};

TEST_F(EventTest, AClickAndADragReachTheRightViewAndTracker) {
  auto before = Pixels();
  // h = 60 lies in the right view, which starts at 50, so the view gets (10, 10).
  SendMouse(mouseDown, fWindow, VPoint{10, 60});
  EXPECT_EQ(fRight->fClicks, 1);
  EXPECT_EQ(fLeft->fClicks, 0);
  EXPECT_EQ(fRight->fWhere, (VPoint{10, 10})) << "the point in the view's own coordinates";
  ASSERT_NE(fDispatcher->GetActiveTracker(), nullptr);
  SendMouse(kMouseMovedEvent, fWindow, VPoint{20, 70}, 0);
  SendMouse(kMouseMovedEvent, fWindow, VPoint{30, 80}, 0);
  EXPECT_NE(Pixels(), before) << "the feedback shows while dragging";
  SendMouse(mouseUp, fWindow, VPoint{35, 90});
  const auto& s = fLogRight.steps;
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0], (std::pair{trackPress, VPoint{10, 10}}));
  EXPECT_EQ(s[1], (std::pair{trackMove, VPoint{20, 20}}));
  EXPECT_EQ(s[2], (std::pair{trackMove, VPoint{30, 30}}));
  // The release at (35, 90) in the window is (35, 40) in the view. It differs from the anchor, so
  // the command is performed once.
  EXPECT_EQ(s[3], (std::pair{trackRelease, VPoint{35, 40}}));
  EXPECT_EQ(fLogRight.performed, 1);
  EXPECT_TRUE(fLogRight.deleted);
  EXPECT_EQ(fDispatcher->GetActiveTracker(), nullptr);
  // Equal counts mean each frame drawn was also taken away; the pixel comparison below confirms
  // they cancelled out.
  EXPECT_EQ(fLogRight.feedbackOn, fLogRight.feedbackOff);
  EXPECT_EQ(Pixels(), before) << "XOR feedback removed";
  EXPECT_TRUE(fLogLeft.steps.empty());

  // A release where it started gives no command.
  SendMouse(mouseDown, fWindow, VPoint{5, 5});
  SendMouse(mouseUp, fWindow, VPoint{5, 5});
  EXPECT_EQ(fLogLeft.performed, 0);
  EXPECT_TRUE(fLogLeft.deleted);
}

TEST_F(EventTest, TrackedPointsStayInTheViewAndTheCursorFollowsTheView) {
  SendMouse(mouseDown, fWindow, VPoint{10, 10});
  SendMouse(kMouseMovedEvent, fWindow, VPoint{90, 200});
  SendMouse(mouseUp, fWindow, VPoint{90, 200});
  // The left view covers h from 0 to 49, so h = 200 is pinned to 49, while v = 90 is inside and
  // stays.
  EXPECT_EQ(fLogLeft.steps.back().second, (VPoint{90, 49}));
  SendMouse(kMouseMovedEvent, fWindow, VPoint{10, 10});
  // The host's cursor starts at -100, so 1 can only have come from the view under the mouse.
  EXPECT_EQ(HostOf(fWindow)->cursor, 1);
}

TEST_F(EventTest, KeysTravelTheTargetChain) {
  ASSERT_TRUE(fRight->BecomeTarget());
  EXPECT_TRUE(fRight->IsTarget());
  SendKey(fWindow, 'x');
  EXPECT_EQ(fRight->fKeys, 1);
  // A key nobody takes; with the command key the dispatcher beeps.
  SendKey(fWindow, 'q', cmdKey);
  EXPECT_EQ(fSystem.beeps, 1);
  // A behaviour sees the key first.
  struct TEatX : TBehavior {
    // Returning true uses up the key, so the view's own count stays at 1 after the second 'x'.
    bool DoKeyEvent(TToolboxEvent* e) override { return e->fCharacter == 'x'; }
  };
  fRight->AddBehavior(new TEatX());
  SendKey(fWindow, 'x');
  EXPECT_EQ(fRight->fKeys, 1);
}

class TEventCounter : public TView {
 public:
  using TView::TView;
  void HandleEvent(EventNumber n, TEventHandler* source, TEvent* event) override {
    fSeen.push_back(n);
    // The inherited handler passes the event up to the superview; without this call the outer view
    // would not see what the inner one received.
    TView::HandleEvent(n, source, event);
  }
  std::vector<EventNumber> fSeen;
};

TEST_F(EventTest, NumberedEventsGoUpTheChainAndBehavioursCanTakeThem) {
  auto* outer = new TEventCounter(fWindow, VPoint{0, 0}, VPoint{10, 10});
  auto* inner = new TEventCounter(outer, VPoint{0, 0}, VPoint{5, 5});
  inner->DispatchEvent(10013, inner, nullptr);
  EXPECT_EQ(inner->fSeen, std::vector<EventNumber>{10013});
  EXPECT_EQ(outer->fSeen, std::vector<EventNumber>{10013});
  struct TTake : TBehavior {
    // Takes event 3 before the outer view's HandleEvent is reached, so the inner view has seen two
    // events and the outer still one.
    bool DoEvent(EventNumber n, TEventHandler*, TEvent*) override { return n == 3; }
  };
  outer->AddBehavior(new TTake());
  inner->DispatchEvent(3, inner, nullptr);
  EXPECT_EQ(inner->fSeen.size(), 2u);
  EXPECT_EQ(outer->fSeen.size(), 1u) << "the behaviour took event 3";
}

class TIdler : public TEventHandler {
 public:
  bool DoIdle(IdlePhase) override {
    ++fIdles;
    return false;
  }
  int fIdles = 0;
};

TEST_F(EventTest, IdleTimeReachesCohandlersByFrequency) {
  TIdler idler;
  // With a frequency of 0 each call of DoIdleTime reaches the handler, hence two idles for two
  // calls.
  idler.SetIdleFreq(0);
  fDispatcher->InstallCohandler(&idler, true);
  fDispatcher->DoIdleTime();
  fDispatcher->DoIdleTime();
  EXPECT_EQ(idler.fIdles, 2);
  idler.SetIdleFreq(6000);  // 100 seconds
  uint32_t next = fDispatcher->DoIdleTime();
  EXPECT_EQ(idler.fIdles, 2);
  // The result is the wait in ticks until idle time is next due. It is compared with 5000 and not
  // 6000 to allow for time already passed since the last idle.
  EXPECT_GT(next, 5000u);
  fDispatcher->InstallCohandler(&idler, false);
  // Back to 0, so that the count staying at 2 is due to the removal and not to the long interval.
  idler.SetIdleFreq(0);
  fDispatcher->DoIdleTime();
  EXPECT_EQ(idler.fIdles, 2);
}

// Closes its window when clicked, then uses itself: the window (and this view) must live until
// the event is done. What it saw is kept outside the view, which is gone after the event.
class TCloser : public TView {
 public:
  TCloser(TView* superView, VPoint location, VPoint size, bool& stillHere)
      : TView(superView, location, size), fStillHere(stillHere) {}
  bool DoMouseCommand(const VPoint&, TToolboxEvent*, const VPoint&) override {
    GetWindow()->Close();
    // Reads the window and searches its views after Close, which works only if both are still in
    // place. The search needs the identifier the test gives the view.
    fStillHere = GetWindow() != nullptr && GetWindow()->FindSubView(GetIdentifier()) == this;
    return true;
  }

 private:
  bool& fStillHere;
};

TEST_F(EventTest, AWindowClosedWhileHandlingAClickGoesAfterwards) {
  auto* w = new TWindow(VPoint{50, 50}, "Closing");
  bool stillHere = false;
  auto* v = new TCloser(w, VPoint{0, 0}, VPoint{50, 50}, stillHere);
  v->SetIdentifier('clos');
  w->Open();
  ASSERT_EQ(fDispatcher->GetActiveWindow(), w);
  SendMouse(mouseDown, w, VPoint{5, 5});
  EXPECT_TRUE(stillHere);
  // Only the pointer's value is compared; the window itself may be gone and must not be used here.
  EXPECT_EQ(std::count(fDispatcher->GetWindows().begin(), fDispatcher->GetWindows().end(), w), 0);
  EXPECT_EQ(fDispatcher->GetActiveWindow(), fWindow) << "the window behind becomes active";
}

// The active window going out of sight, closed or hidden, hands the activation to the window
// behind it, which is brought forward on the screen too (the window system would give the
// keyboard to a window of its own choice); the report of its deactivation that the window system
// sends for the window gone changes nothing then.
TEST_F(EventTest, TheActiveWindowGoingOutOfSightSelectsTheWindowBehindOnTheScreenToo) {
  auto* behind = dynamic_cast<FakeHost*>(fWindow->GetHost());
  ASSERT_NE(behind, nullptr);
  for (const bool close : {true, false}) {
    SCOPED_TRACE(close ? "closed" : "hidden");
    auto* w = new TWindow(VPoint{50, 50}, "Front");
    w->Open();
    ASSERT_EQ(fDispatcher->GetActiveWindow(), w);
    // Taken anew in each round, because the count also holds earlier raises; the check below wants
    // exactly one more.
    const int raised = behind->raised;
    if (close) {
      w->Close();
    } else {
      w->Show(false, false);
      // Plays the late deactivation report for the hidden window. It must neither take the
      // activation from the window behind nor raise that one again.
      fDispatcher->WindowActivated(w, false);
    }
    EXPECT_EQ(fDispatcher->GetActiveWindow(), fWindow);
    EXPECT_TRUE(fWindow->IsActiveWindow());
    EXPECT_EQ(behind->raised, raised + 1);
    if (!close) {
      EXPECT_FALSE(w->IsActiveWindow());
      // A hidden window still exists, so it is closed before the next round, which must leave the
      // active window as it is.
      w->Close();
      EXPECT_EQ(fDispatcher->GetActiveWindow(), fWindow);
    }
  }
}

TEST_F(EventTest, NestedLoopsAndAutoScrollWhileTracking) {
  // A modal loop runs events until its condition holds.
  int handled = 0;
  fSystem.actions.push_back([&] { ++handled; });
  fSystem.actions.push_back([&] { ++handled; });
  fSystem.actions.push_back([&] { ++handled; });
  // The condition is tested before each action, so the loop stops after two and the third stays
  // queued.
  fDispatcher->RunModalLoop([&] { return handled == 2; });
  EXPECT_EQ(handled, 2);
  EXPECT_EQ(fDispatcher->GetNestingLevel(), 0);

  // Dragging below a scroller scrolls it while the mouse stays there.
  auto* w = new TWindow(VPoint{100, 100}, "Scroll");
  auto* s = new TScroller(w, VPoint{0, 0}, VPoint{50, 100});
  TrackLog log;
  auto* content = new TClickView(s, VPoint{0, 0}, VPoint{1000, 100}, &log);
  s->SetContentSize(content->GetSize(), false);
  w->Open();
  fDispatcher->DoUpdates();
  SendMouse(mouseDown, w, VPoint{10, 10});
  // The scroller is 50 high, so v = 80 is below it and the content begins to scroll.
  SendMouse(kMouseMovedEvent, w, VPoint{80, 10});
  VCoordinate first = s->GetTranslation().v;
  EXPECT_GT(first, 0);
  // No mouse event comes between the two readings, so further scrolling is the work of idle time
  // alone.
  fDispatcher->DoIdleTime();
  EXPECT_GT(s->GetTranslation().v, first) << "idle time goes on scrolling";
  SendMouse(mouseUp, w, VPoint{80, 10});
  EXPECT_EQ(log.performed, 1);
  // The visible part ends at 49, so a larger v shows that the scrolled distance was added to the
  // release point.
  EXPECT_GT(log.steps.back().second.v, 49) << "the release point lies in the scrolled content";
}

}  // namespace
