/*
 * Gives a settings item its name, ids, icon and panel, loading each when first needed. The getters
 * and MakeView read the panel resource once, guarded by the loaded flag, and MakeView then builds
 * the icon and the panel view from the ids. The item owns both until DisposeView. Reading from a
 * stream fills the fields first, then lets the resource replace the name and ids.
 */
#include "ui/ControlPanelItem.h"

#include <memory>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/SmallFunctions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/Toolbox.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Resources.h"

namespace {

// The name field of a 'CPin' resource: a length byte and 33 bytes of room.
constexpr uint8_t kPanelNameRoom = 33;

}  // namespace

TControlPanelItem::TControlPanelItem() = default;

TControlPanelItem::TControlPanelItem(const TControlPanelItem& other, TEventHandler* handler)
    : TObject(other),
      MCopyable(other, handler),
      MStreamable_AC(other),
      MDependable_AC(other),
      fLoaded(other.fLoaded),
      fName(other.fName),
      fIconID(other.fIconID),
      fViewID(other.fViewID),
      fAuxID(other.fAuxID) {}

TControlPanelItem::~TControlPanelItem() {
  // In a destructor this runs the base version, so a subclass that overrides DisposeView must free
  // its own additions in its own destructor.
  DisposeView();
  RemoveAllDependents();
  RemoveFromAllNotifiers();
}

// The copy starts without panel and icon, as two items owning the same view would both delete it.
TControlPanelItem* TControlPanelItem::Clone(TEventHandler* handler) const {
  return new TControlPanelItem(*this, handler);
}

void TControlPanelItem::UpdateFromView() { Changed(kItemSettingsReadBack, this); }

Str255 TControlPanelItem::GetName() {
  LoadIfNeeded();
  return fName;
}

std::string TControlPanelItem::GetHelpText() const {
  // The help text of the item's 'CPin' (its auxiliary id), when there is one.
  if (!fLoaded || fAuxID == 0) return {};
  Handle text = GetResource(kHelpTextResourceType, fAuxID);
  return text != nullptr ? HandleToString(text) : std::string();
}

int16_t TControlPanelItem::GetAuxID() {
  LoadIfNeeded();
  return fAuxID;
}

int16_t TControlPanelItem::GetIconID() {
  LoadIfNeeded();
  return fIconID;
}

int16_t TControlPanelItem::GetViewID() {
  LoadIfNeeded();
  return fViewID;
}

void TControlPanelItem::LoadPanelResource() {
  const int16_t id = GetPanelResourceID();
  if (id != 0) {
    Handle resource = GetResource(kPanelResourceType, id);
    if (resource == nullptr) {
      const OSErr error = ResError();
      // The resource manager may report no error for a missing resource; resNotFound is then
      // thrown in its place.
      ThrowCException(error != noErr ? int32_t(error) : int32_t(resNotFound));
    }
    // The resource stays with the resource manager; the stream only borrows its bytes.
    CHandleStream_AC stream(resource);
    try {
      // The values go into locals first, so a read that throws halfway leaves the item's fields as
      // they were.
      Str255 name = ReadFixedPascalString(stream, kPanelNameRoom);
      const int16_t iconID = stream.ReadShort();
      const int16_t viewID = stream.ReadShort();
      const int16_t auxID = stream.ReadShort();
      fName = name;
      fIconID = iconID;
      fViewID = viewID;
      fAuxID = auxID;
    } catch (...) {
      ReleaseResource(resource);
      throw;
    }
    ReleaseResource(resource);
  }
  // Set also for an item without a resource, so the getters do not come back here each time.
  fLoaded = true;
}

void TControlPanelItem::MakeView(bool makePanel) {
  LoadIfNeeded();
  // What exists is kept, so a second call does not replace a panel that holds typed values.
  if (fIcon == nullptr) fIcon = GetCIcon(fIconID);
  if (makePanel && fView == nullptr) {
    Require(gViewServer != nullptr);
    fView = gViewServer->DoCreateViews(nullptr, nullptr, fViewID);
  }
}

void TControlPanelItem::DisposeView() {
  if (fView != nullptr) {
    std::unique_ptr<TView> view(fView);
    // The field is cleared before the view goes, and the superview lets go of it before it is
    // deleted, so neither is left with a dead pointer.
    fView = nullptr;
    if (TView* super = view->GetSuperView()) super->RemoveSubView(view.get());
  }
  if (fIcon != nullptr) {
    DisposeCIcon(fIcon);
    fIcon = nullptr;
  }
}

void TControlPanelItem::ReadFrom(CStream_AC& stream) {
  MStreamable_AC::ReadFrom(stream);
  if (gStreamVersion > kLastLegacyItemVersion) {
    ReadFields(stream);
  } else {
    fName = stream.ReadPString();  // a Str255: up to 255 characters
    fAuxID = stream.ReadShort();
    fIconID = stream.ReadShort();
    fViewID = stream.ReadShort();
    // Set before the conversion, so that a getter called from there does not load the resource
    // over the values just read.
    fLoaded = true;
    ConvertLegacyFields();
  }
  LoadPanelResource();
  // References to a panel or an icon never come from a stream.
  if (fView != nullptr || fIcon != nullptr) DisposeView();
}

void TControlPanelItem::AddMemorySize(int32_t& size, bool includeSelf) const {
  if (includeSelf) size += int32_t(sizeof(*this));
  if (fIcon != nullptr)
    size += int32_t(sizeof(CIcon) + fIcon->pixels.size() + fIcon->mask.size() + fIcon->bits.size());
}

void RegisterControlPanelItemClasses() {
  RegisterClass<TControlPanelItem>("TControlPanelItem", kControlPanelItemClassID);
}
