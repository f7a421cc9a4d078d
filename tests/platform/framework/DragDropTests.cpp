// Drag and drop: a drag that starts once the mouse moves past the threshold, the listed view
// under the mouse found innermost and asked once, enter and leave, drops between windows (351 at
// the destination, 350 at the source), moves within the window (352), copies with Alt, promised
// flavours supplied by the source, and drops from other programs.
#include <gtest/gtest.h>

#include "platform/core/Exceptions.h"
#include "platform/framework/Application.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/DragDrop.h"
#include "platform/framework/Window.h"
#include "tests/platform/framework/FakeWindowSystem.h"

using namespace frameworktest;

namespace {

std::vector<std::string>* gEvents = nullptr;
void Note(const std::string& s) { gEvents->push_back(s); }

// The step that fails (its log line), when one does.
std::string gFailing;

// An undoable change in its view's document that logs its steps: perform as its name, undo and
// redo with the word before it.
class TLoggedCommand : public TCommand {
 public:
  TLoggedCommand(CommandNumber n, std::string what, TView* context = nullptr)
      : TCommand(n, context, true, true), fWhat(std::move(what)) {}
  void Perform() override { Step(fWhat); }
  void Undo() override { Step("undo " + fWhat); }
  void Redo() override { Step("redo " + fWhat); }
  void Step(const std::string& line) {
    if (line == gFailing) ThrowCException(ioErr);
    Note(line);
  }
  std::string fWhat;
};

// Drags "ACGT" (given) and 'PICT' (promised) from anywhere in its top half.
class TSourceView : public TView {
 public:
  TSourceView(TView* super) : TView(super, VPoint{0, 0}, VPoint{100, 200}) {}
  bool CanStartDragAt(const VPoint& where) override { return where.v < 50; }
  bool DoMouseCommand(const VPoint& where, TToolboxEvent*, const VPoint&) override {
    if (!CanStartDragAt(where)) return false;
    VPoint global = where;
    LocalToWindow(global);
    global.v += GetWindow()->GetScreenLocation().v;
    global.h += GetWindow()->GetScreenLocation().h;
    if (!WaitMouseMoved(global)) {
      Note("click");
      return true;
    }
    TDragItem item(1);
    item.AddFlavor('TEXT', "ACGT");
    item.PromiseFlavor('PICT');
    PostCommand(new TPictSupplier(this, where, {item}));
    return true;
  }
  TCommand* MakeDropCommand(CommandNumber n, TDragSession&) override {
    return new TLoggedCommand(n, "source " + std::to_string(n), this);
  }
  class TPictSupplier : public TDragTracker {
   public:
    using TDragTracker::TDragTracker;
    bool SendFlavorData(TDragItem&, OSType type, std::string& data) override {
      if (type != 'PICT') return false;
      Note("supplied PICT");
      data = "picture bytes";
      return true;
    }
  };
};

// A listed view that takes drags carrying text; a round one only inside its circle.
class TTargetView : public TView {
 public:
  TTargetView(TView* super, VPoint loc, VPoint size, std::string name, bool round = false)
      : TView(super, loc, size), fName(std::move(name)), fRound(round) {}
  bool WillAcceptDrag(TDragSession& drag) override {
    ++fAsked;
    return drag.HasFlavor('TEXT');
  }
  bool ContainsMouse(const VPoint& where) const override {
    if (!fRound) return TView::ContainsMouse(where);
    int32_t r = GetSize().v / 2, dv = where.v - r, dh = where.h - r;
    return dv * dv + dh * dh <= r * r;
  }
  void DragEnter(TDragSession&, const VPoint&) override { Note("enter " + fName); }
  void DragLeave(TDragSession&) override { Note("leave " + fName); }
  TCommand* MakeDropCommand(CommandNumber n, TDragSession& drag) override {
    std::string text, pict;
    drag.GetItem(1).GetFlavorData('TEXT', text);
    drag.GetItem(1).GetFlavorData('PICT', pict);
    return new TLoggedCommand(n,
                              fName + " " + std::to_string(n) + " " + text + (drag.IsCopy() ? " copy" : "") +
                                  (pict.empty() ? "" : " +pict"),
                              this);
  }
  std::string fName;
  bool fRound;
  int fAsked = 0;
};

class DragDropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gEvents = &fEvents;
    fSourceWindow = new TWindow(VPoint{100, 200}, "Source");
    fSourceWindow->SetScreenLocation(VPoint{100, 100});
    fSource = new TSourceView(fSourceWindow);
    fLocal = new TTargetView(fSourceWindow, VPoint{50, 0}, VPoint{50, 200}, "local");
    fSourceWindow->AddDropView(fLocal);
    fTargetWindow = new TWindow(VPoint{200, 200}, "Target");
    fTargetWindow->SetScreenLocation(VPoint{100, 400});
    fOuter = new TTargetView(fTargetWindow, VPoint{0, 0}, VPoint{200, 200}, "outer");
    fInner = new TTargetView(fOuter, VPoint{100, 100}, VPoint{80, 80}, "inner", true);
    fTargetWindow->AddDropView(fInner);
    fTargetWindow->AddDropView(fOuter);
    fTargetWindow->Open();
    fSourceWindow->Open();
  }
  void TearDown() override {
    gEvents = nullptr;
    gFailing.clear();
  }
  // A drag from the source's (10, 10) to a point given in screen coordinates.
  void DragTo(VPoint global, uint16_t modifiers = 0) {
    VPoint start{10, 10};
    VPoint over{global.v - 100, global.h - 100};
    // The move that WaitMouseMoved sees, then the moves and the release the tracker follows.
    fSystem.actions.push_back([=, this] { SendMouse(kMouseMovedEvent, fSourceWindow, VPoint{20, 20}, modifiers); });
    SendMouse(mouseDown, fSourceWindow, start, modifiers);
    SendMouse(kMouseMovedEvent, fSourceWindow, over, modifiers);
    SendMouse(mouseUp, fSourceWindow, over, modifiers);
  }
  // Records the documents it is asked to open.
  class TOpeningApp : public TApplication {
   public:
    void OpenDocumentsEvent(const std::vector<std::filesystem::path>& files) override {
      for (auto& f : files) Note("open " + f.string());
    }
  };
  FakeWindowSystem fSystem;
  TOpeningApp fApp;
  std::vector<std::string> fEvents;
  TWindow *fSourceWindow, *fTargetWindow;
  TSourceView* fSource;
  TTargetView *fLocal, *fOuter, *fInner;
};

TEST_F(DragDropTest, ADropInAnotherWindowGoesToTheInnermostAcceptingViewAndRemovesAtTheSource) {
  DragTo(VPoint{100 + 140, 400 + 140});  // the inner circle's centre
  EXPECT_EQ(fEvents, (std::vector<std::string>{"enter inner", "leave inner", "supplied PICT", "inner 351 ACGT +pict",
                                               "source 350"}));
  EXPECT_EQ(fInner->fAsked, 1);
}

TEST_F(DragDropTest, AMoveIntoAnotherDocumentIsUndoneAndRedoneInBothAndCountedInEach) {
  TDocument sourceDocument, targetDocument;
  fSourceWindow->SetDocument(&sourceDocument);
  fTargetWindow->SetDocument(&targetDocument);
  DragTo(VPoint{100 + 140, 400 + 140});
  const std::string drop = "inner 351 ACGT +pict";
  EXPECT_EQ(fEvents.back(), "source 350");
  auto counts = [&] { return std::vector<int32_t>{sourceDocument.GetChangeCount(), targetDocument.GetChangeCount()}; };
  EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1}));
  fEvents.clear();
  fApp.UndoLastCommand();
  EXPECT_EQ(fEvents, (std::vector<std::string>{"undo source 350", "undo " + drop}));
  EXPECT_EQ(counts(), (std::vector<int32_t>{0, 0}));
  fEvents.clear();
  fApp.RedoLastCommand();
  EXPECT_EQ(fEvents, (std::vector<std::string>{"redo " + drop, "redo source 350"}));
  EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1}));
  // The source document closing (or reverting) ends the move, as the destination's does.
  fApp.CommitLastCommand(&sourceDocument);
  EXPECT_EQ(fApp.GetLastCommand(), nullptr);
  fSourceWindow->SetDocument(nullptr);
  fTargetWindow->SetDocument(nullptr);
}

TEST_F(DragDropTest, AMoveWhosePartFailsTakesBackThePartDoneBeforeIt) {
  struct Case {
    std::string failing;
    void (TCommand::*step)();
    std::vector<std::string> events;
  };
  const std::vector<Case> cases{
      {"source 350", &TCommand::DoPerform, {"drop", "undo drop"}},
      {"undo drop", &TCommand::DoUndo, {"undo source 350", "redo source 350"}},
      {"redo source 350", &TCommand::DoRedo, {"redo drop", "undo drop"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing);
    TDragMoveCommand move(std::make_unique<TLoggedCommand>(cDrop, "drop", fInner),
                          std::make_unique<TLoggedCommand>(cDragRemove, "source 350", fSource));
    if (c.step != &TCommand::DoPerform) move.DoPerform();
    if (c.step == &TCommand::DoRedo) move.DoUndo();
    const bool doneBefore = move.IsDone();
    fEvents.clear();
    gFailing = c.failing;
    EXPECT_THROW((move.*c.step)(), CException_AC);
    EXPECT_EQ(fEvents, c.events);
    EXPECT_EQ(move.IsDone(), doneBefore);
    gFailing.clear();
  }
}

TEST_F(DragDropTest, TheCornerOutsideTheCircleBelongsToTheOuterView) {
  DragTo(VPoint{100 + 102, 400 + 102});
  ASSERT_GE(fEvents.size(), 3u);
  EXPECT_EQ(fEvents[0], "enter outer");
  EXPECT_EQ(fEvents.back(), "source 350");
}

TEST_F(DragDropTest, WithinTheSourceWindowItIsAMoveAndWithAltACopy) {
  DragTo(VPoint{100 + 70, 100 + 50});
  EXPECT_EQ(fEvents.back(), "local 352 ACGT +pict");
  fEvents.clear();
  DragTo(VPoint{100 + 70, 100 + 50}, optionKey);
  EXPECT_EQ(fEvents.back(), "local 351 ACGT copy +pict");
  fEvents.clear();
  // A copy into another window leaves the source alone.
  DragTo(VPoint{100 + 140, 400 + 140}, optionKey);
  EXPECT_EQ(fEvents.back(), "inner 351 ACGT copy +pict");
}

TEST_F(DragDropTest, NothingHappensOffTheViewsOrWithoutMovingPastTheThreshold) {
  DragTo(VPoint{20, 20});  // on no window of the program
  EXPECT_TRUE(fEvents.empty());
  // Press and release in place: a click, no drag.
  fSystem.actions.push_back([=, this] { SendMouse(mouseUp, fSourceWindow, VPoint{11, 11}); });
  SendMouse(mouseDown, fSourceWindow, VPoint{10, 10});
  EXPECT_EQ(fEvents, (std::vector<std::string>{"click"}));
}

TEST_F(DragDropTest, DropsFromOtherProgramsReachTheViewOrOpenTheirFiles) {
  TDragSession session;
  TDragItem text;
  text.AddFlavor('TEXT', "from outside");
  session.AddItem(text);
  session.SetLocation(VPoint{100 + 20, 400 + 20}, 0);
  EXPECT_TRUE(DragFromOutsideOver(fTargetWindow, session));
  EXPECT_TRUE(DropFromOutside(fTargetWindow, session));
  EXPECT_EQ(fEvents, (std::vector<std::string>{"enter outer", "leave outer", "outer 351 from outside"}));
  EXPECT_TRUE(session.IsFromOutside());
  // A file where no view takes it arrives as an open-document event.
  TDragSession files;
  TDragItem file;
  file.AddFlavor(kDragFlavorTypeHFS, "/nonexistent/seq.nuc");
  files.AddItem(file);
  files.SetLocation(VPoint{100 + 20, 400 + 20}, 0);
  fTargetWindow->RemoveDropView(fOuter);
  fTargetWindow->RemoveDropView(fInner);
  EXPECT_TRUE(DragFromOutsideOver(fTargetWindow, files));
  fEvents.clear();
  EXPECT_TRUE(DropFromOutside(fTargetWindow, files));
  EXPECT_EQ(fEvents, (std::vector<std::string>{"open /nonexistent/seq.nuc"}));
}

}  // namespace
