/*
 * Builds live windows and view trees from parsed templates, making each object by its class name.
 * The ways in all lead to CreateViews, which has MakeView build the tree from the root down, then
 * tells the finished views, then chooses the window's first target. The list of views made, shared
 * through the recursion, gives both the order of the finishing calls and the root to delete when
 * something throws. The class names must be registered before a template is used, which
 * RegisterFrameworkViewClasses does for the framework's own.
 */
#include "platform/framework/ViewServer.h"

#include <functional>
#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/framework/Controls.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/DragTargets.h"
#include "platform/framework/NavDialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Environments.h"
#include "platform/framework/GridViews.h"
#include "platform/framework/HIEvents.h"
#include "platform/framework/WindowGroups.h"
#include "platform/gfx/Ports.h"
#include "platform/resources/Resources.h"

namespace {

TViewServer gServer;

// The cast goes sideways from TObject to the mix-in, so a class that does not inherit
// MReadsViewFields is passed over and its fields are ignored.
void ApplyFields(TObject* object, const CViewFields& fields) {
  if (auto* r = dynamic_cast<MReadsViewFields*>(object)) r->ReadViewFields(fields);
}

// A class of the resource that cannot be used: not registered, or registered as something else.
[[noreturn]] void FailClass(const TObject* made, const std::string& className) {
  // A null object means the registry made nothing for the name; an object that is there has the
  // wrong type for its place.
  ThrowCException(made == nullptr ? kindNotAvailableErr : badFileFormat, kViewCannotBeMadeMessage, className);
}

void AttachAdorners(TView* view, const CViewFields& fields) {
  std::vector<std::string> names = fields.GetTexts(kFieldAdorners);
  std::string env = fields.GetText(kFieldEnvironment);
  // The environment goes to the head of the list: environment E with adorners A and B is attached
  // as E, A, B. The same loop then reports an unknown name for either field.
  if (!env.empty()) names.insert(names.begin(), env);
  for (const std::string& name : names) {
    TAdorner* a = SharedAdorner(name);
    if (a == nullptr) ThrowCException(kindNotAvailableErr, kViewCannotBeMadeMessage, name);
    view->AddAdorner(a, AdornerPriority(a, view), false);
  }
}

void ApplyWindowFields(TWindow* w, const ViewTemplate& t) {
  const CViewFields& f = t.fields;
  if (f.Has(kFieldWindowKind)) {
    int32_t kind = f.GetInt(kFieldWindowKind);
    // The range is checked before the cast, so no value outside the enumeration reaches SetKind.
    if (kind < kDocumentWindow || kind > kPlainWindow) ThrowCException(badFileFormat);
    w->SetKind(WindowKind(kind));
  }
  // Without a title field the window keeps the title its class gave it.
  w->SetTitle(f.GetText(kFieldTitle, w->GetTitle()));
  w->SetFrame(VRect{0, 0, std::max(1, t.size.v), std::max(1, t.size.h)}, false);
  // A location of 0, 0 stands for "not given". SetAutomaticPlacement has to follow the last
  // SetScreenLocation, because that call clears the automatic flag.
  if (t.location.v == 0 && t.location.h == 0) {
    Rect screen = GetMainScreenBounds();
    // On a screen 768 high and 1024 wide, a window of 300 by 400 goes (768 - 300) / 3 = 156 down
    // and (1024 - 400) / 2 = 312 across. The minimums of 40 and 0 hold for a window nearly as
    // large as the screen or larger.
    int32_t sw = screen.right - screen.left, sh = screen.bottom - screen.top;
    // Centred across, a third of the way down.
    w->SetScreenLocation(VPoint{screen.top + std::max(40, (sh - t.size.v) / 3), screen.left + std::max(0, (sw - t.size.h) / 2)});
    // Where the window system knows the desktop, a document window goes below the main window.
    w->SetAutomaticPlacement(true);
  } else {
    w->SetScreenLocation(t.location);
  }
}

TView* MakeView(const ViewTemplate& t, TDocument* document, TView* superView, bool isRoot,
                std::vector<TView*>& made) {
  std::unique_ptr<TObject> o(NewObjectByClassName(t.className));
  auto* view = dynamic_cast<TView*>(o.get());
  if (view == nullptr) FailClass(o.get(), t.className);
  // Ownership moves from the TObject pointer to a TView pointer, so a throw in the steps below
  // still deletes the view.
  o.release();
  std::unique_ptr<TView> owner(view);
  TWindow* window = view->AsWindow();
  // A window is accepted only as the root of a tree that has no superview.
  if (window != nullptr && !(isRoot && superView == nullptr)) FailClass(view, t.className);
  view->SetIdentifier(t.id);
  view->fUserValue = t.userValue;
  // The flag can only add the wish for the keyboard; a class that sets it in its constructor keeps
  // it.
  view->fWantsTarget = view->fWantsTarget || (t.flags & kViewWantsTarget) != 0;
  view->SetDocument(document);
  if (window != nullptr) {
    ApplyWindowFields(window, t);
  } else {
    // VRect takes top, left, bottom, right: location 10, 20 with size 30, 40 gives 10, 20, 40, 60.
    view->SetFrame(VRect{t.location.v, t.location.h, t.location.v + t.size.v, t.location.h + t.size.h}, false);
    view->SetSizeDeterminer(t.hDeterminer, t.vDeterminer);
    view->Show((t.flags & kViewShown) != 0, false);
  }
  view->SetEnabled((t.flags & kViewEnabled) != 0, false);
  if (auto* c = dynamic_cast<TControl*>(view)) c->SetDismisses((t.flags & kViewDismisses) != 0);
  if (auto* g = dynamic_cast<TGridView*>(view)) g->fDismisses = (t.flags & kViewDismisses) != 0;
  // The class reads its fields after the common settings, so what it sets here has the last word
  // over the flags and the frame.
  ApplyFields(view, t.fields);
  AttachAdorners(view, t.fields);
  for (const BehaviorTemplate& b : t.behaviors) {
    std::unique_ptr<TObject> bo(NewObjectByClassName(b.className));
    auto* behavior = dynamic_cast<TBehavior*>(bo.get());
    if (behavior == nullptr) FailClass(bo.get(), b.className);
    behavior->SetIdentifier(b.id);
    ApplyFields(behavior, b.fields);
    // The pointer holds the behaviour while its fields are read, so that a throw there deletes it,
    // and lets go just before the view receives it.
    bo.release();
    view->AddBehavior(behavior);
  }
  if (superView) superView->AddSubView(view);
  owner.release();
  // From here the superview (or, for the root, the caller's cleanup) owns the view.
  made.push_back(view);
  for (const ViewTemplate& s : t.subviews) MakeView(s, document, view, false, made);
  return view;
}

}  // namespace

void FailBrokenLayout(const std::string& className) {
  ThrowCException(badFileFormat, kViewCannotBeMadeMessage, className);
}

TViewServer* gViewServer = &gServer;

ViewTemplate TViewServer::GetViewTemplate(ResID id) {
  Handle h = GetResource(kViewResourceType, id);
  if (h == nullptr) ThrowCException(resNotFound, 0, "'View' " + std::to_string(id));
  return ParseViewResource(HandleToString(h));
}

TView* TViewServer::CreateViews(const ViewTemplate& root, TDocument* document, TView* superView) {
  // Views are listed parents first. A root R with subviews A (holding A1) and B is listed as R, A,
  // A1, B, so walking backwards finishes B, A1, A and then R.
  std::vector<TView*> made;
  TView* top = nullptr;
  try {
    top = MakeView(root, document, superView, true, made);
    // Subviews finish before their superviews: the reverse of the order they were made in.
    for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->DidCreateFromResource();
    // The window's first target.
    if (TWindow* w = top->AsWindow()) {
      // The target is looked up after the finishing calls, so it may be a view that one of them
      // added. An identifier that finds no view leaves the target alone.
      IDType target = IDType(root.fields.GetInt(kFieldTarget, int32_t(kNoIdentifier)));
      if (target != kNoIdentifier)
        if (TView* v = w->FindSubView(target)) v->BecomeTarget();
    }
  } catch (...) {
    // An empty list means the root failed before it was listed, and MakeView has already deleted
    // it. Otherwise the root is taken out of its superview first, so the superview is not left
    // with a pointer to a deleted view.
    if (!made.empty()) {
      TView* first = made.front();
      if (first->GetSuperView()) first->GetSuperView()->RemoveSubView(first);
      delete first;
    }
    throw;
  }
  return top;
}

TWindow* TViewServer::NewTemplateWindow(ResID id, TDocument* document) {
  ViewTemplate t = GetViewTemplate(id);
  // A trial object shows whether the root is a window before any tree is built. Without it a root
  // of another class would be built in full and then lost, as AsWindow would answer null. The
  // class's constructor and destructor therefore run once more than the windows made.
  std::unique_ptr<TObject> probe(NewObjectByClassName(t.className));
  if (dynamic_cast<TWindow*>(probe.get()) == nullptr) FailClass(probe.get(), t.className);
  probe.reset();
  return CreateViews(t, document, nullptr)->AsWindow();
}

TView* TViewServer::DoCreateViews(TDocument* document, TView* superView, ResID id) {
  return CreateViews(GetViewTemplate(id), document, superView);
}

TWindow* NewTemplateWindow(ResID id, TDocument* document) { return gViewServer->NewTemplateWindow(id, document); }

// The argument order differs from the member function's, which takes the identifier last.
TView* DoCreateViews(ResID id, TDocument* document, TView* superView) {
  return gViewServer->DoCreateViews(document, superView, id);
}

// The strings are the names that resource records spell out, so renaming a C++ class must leave
// its string as it is or existing layouts stop loading. A class missing here, and not registered
// elsewhere, fails with kindNotAvailableErr when a layout names it.
void RegisterFrameworkViewClasses() {
  // Views and controls.
  RegisterClass<TView>("TView");
  RegisterClass<TControl>("TControl", 'cntl');
  RegisterClass<TButton>("TButton");
  RegisterClass<TCheckBox>("TCheckBox");
  RegisterClass<TRadio>("TRadio");
  RegisterClass<TCluster>("TCluster");
  RegisterClass<TPopup>("TPopup", 'popp');
  RegisterClass<TStaticText>("TStaticText");
  RegisterClass<TEditText>("TEditText");
  RegisterClass<TNumberText>("TNumberText");
  RegisterClass<TScrollBar>("TScrollBar");
  RegisterClass<TPicture>("TPicture");
  RegisterClass<TApplicationIcon>("TApplicationIcon");
  // Grids and lists.
  RegisterClass<TGridView>("TGridView", 'grid');
  RegisterClass<TTextGridView>("TTextGridView", 'txtg');
  RegisterClass<TTextListView>("TTextListView", 'lstg');
  RegisterNavDialogClasses();  // TDataBrowser
  // Text views.
  RegisterClass<TTEView>("TTEView", 'tevw');
  // Windows.
  RegisterClass<TWindow>("TWindow");
  RegisterClass<TFloatWindow>("TFloatWindow", 'fwnd');
  RegisterClass<TDragWindow>("TDragWindow");
  RegisterClass<TPaletteWindow>("TPaletteWindow");
  // Scrollers.
  RegisterClass<TScroller>("TScroller");
  RegisterClass<TPrimaryScroller>("TPrimaryScroller");
  RegisterClass<TSecondaryScroller>("TSecondaryScroller");
  // Theme environments.
  RegisterClass<TThemeDialogEnvironment>("TThemeDialogEnvironment");
  RegisterClass<TThemeAlertEnvironment>("TThemeAlertEnvironment");
  RegisterClass<TThemeModelessDialogEnvironment>("TThemeModelessDialogEnvironment");
  RegisterClass<TThemeUtilityWindowEnvironment>("TThemeUtilityWindowEnvironment");
  RegisterClass<TThemeListViewEnvironment>("TThemeListViewEnvironment");
  RegisterClass<TThemeDocumentEnvironment>("TThemeDocumentEnvironment");
  RegisterClass<TThemeStaticAreaEnvironment>("TThemeStaticAreaEnvironment");
  RegisterClass<TThemeActiveAreaEnvironment>("TThemeActiveAreaEnvironment");
  RegisterClass<TThemeMovableModalEnvironment>("TThemeMovableModalEnvironment");
  RegisterClass<TThemeWhiteEnvironment>("TThemeWhiteEnvironment");
  // Backgrounds and borders.
  RegisterClass<TBackgroundAdorner>("TBackgroundAdorner");
  RegisterClass<TModalBackgroundAdorner>("TModalBackgroundAdorner");
  RegisterClass<TFlatBackgroundBehavior>("TFlatBackgroundBehavior");
  RegisterClass<TWhiteBackgroundAdorner>("TWhiteBackgroundAdorner");
  RegisterClass<TNotchedWhiteBackgroundAdorner>("TNotchedWhiteBackgroundAdorner");
  RegisterClass<TBorderFrameAdorner>("TBorderFrameAdorner");
  RegisterClass<TNotchedBorderFrameAdorner>("TNotchedBorderFrameAdorner");
  RegisterClass<TSeparator>("TSeparator", 'sepr');
  // Dialogs.
  RegisterClass<TDialogBehavior>("TDialogBehavior");
  // Windows and controls of the dialogs written in the HIToolbox's manner.
  RegisterHIViewClasses();
}
