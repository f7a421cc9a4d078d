/*
 * Paints view backgrounds and borders through adorners and hands out the adorner objects. Both
 * Draw methods convert the view's extent to QuickDraw coordinates and restore the port colour they
 * changed. SharedAdorner keeps one object per class name, so changing its fields affects each view
 * using it. TFlatBackgroundBehavior attaches the shared background once it gets a view as owner.
 */
#include "platform/framework/Environments.h"

#include <map>
#include <memory>

#include "platform/framework/ControlPainter.h"
#include "platform/gfx/QuickDraw.h"

namespace {

constexpr int32_t kNotch = 15;

}  // namespace

RGBColor TBackgroundAdorner::BackgroundColor() const { return GetControlPainter().DialogBackgroundColor(); }

void TBackgroundAdorner::Draw(TView* view, const VRect& area) {
  RGBColor c = BackgroundColor(), saved;
  GetBackColor(&saved);
  RGBBackColor(&c);
  VRect ext = view->GetExtent();
  // Notched: the size box's square at the bottom-right corner is left as it is.
  VRect parts[2] = {ext, VRect{}};
  if (fNotched) {
    // For a 100 by 100 extent at 0, the first part is rows 0 to 85 at full width, the second rows
    // 85 to 100 up to column 85.
    parts[0].bottom = ext.bottom - kNotch;
    parts[1] = VRect{ext.bottom - kNotch, ext.left, ext.bottom, ext.right - kNotch};
  }
  for (const VRect& part : parts) {
    VRect a;
    if (!SectVRect(area, part, a)) continue;
    Rect r = view->ViewToQDRect(a);
    EraseRect(&r);
  }
  RGBBackColor(&saved);
}

void TBorderFrameAdorner::Draw(TView* view, const VRect&) {
  RGBColor grey{0x8000, 0x8000, 0x8000}, saved;
  GetForeColor(&saved);
  RGBForeColor(&grey);
  VRect ext = view->GetExtent();
  Rect r = view->ViewToQDRect(ext);
  if (!fNotched) {
    FrameRect(&r);
  } else {
    // Open at the bottom-right corner, where the size box sits.
    MoveTo(r.left, int16_t(r.bottom - 1));
    LineTo(r.left, r.top);
    // The pen hangs right of and below its point, hence the - 1 to stay inside the extent.
    LineTo(int16_t(r.right - 1), r.top);
    LineTo(int16_t(r.right - 1), int16_t(r.bottom - 1 - kNotch));
    MoveTo(r.left, int16_t(r.bottom - 1));
    LineTo(int16_t(r.right - 1 - kNotch), int16_t(r.bottom - 1));
  }
  RGBForeColor(&saved);
}

void TFlatBackgroundBehavior::SetOwner(TEventHandler* owner) {
  TBehavior::SetOwner(owner);
  if (auto* view = dynamic_cast<TView*>(owner)) {
    TAdorner* bg = SharedAdorner("TBackgroundAdorner");
    // Derived backgrounds keep the identifier 'bkgd', so a view that already has a white one keeps
    // it.
    if (bg && view->FindAdorner(bg->GetIdentifier()) == nullptr) view->AddAdorner(bg, AdornerPriority(bg, view), true);
  }
}

TAdorner* SharedAdorner(const std::string& className) {
  static std::map<std::string, std::unique_ptr<TAdorner>> shared;
  auto it = shared.find(className);
  if (it != shared.end()) return it->second.get();
  TObject* o = NewObjectByClassName(className);
  auto* a = dynamic_cast<TAdorner*>(o);
  if (a == nullptr) {
    // A failed name is not stored, so the next call tries again.
    delete o;
    return nullptr;
  }
  shared[className].reset(a);
  return a;
}

int16_t AdornerPriority(const TAdorner* adorner, const TView* view) {
  if (dynamic_cast<const TBorderFrameAdorner*>(adorner)) return kBorderPriority;
  return view && view->AsWindow() ? int16_t(kDrawViewPriority + 1) : kBackgroundPriority;
}
