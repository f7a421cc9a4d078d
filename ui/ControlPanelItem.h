// Settings items: the base of every set of settings the program edits in a control-panel window
// (analysis parameters, input and output settings, axis and title formats, score thresholds,
// helical-wheel preferences). An item carries a name, an icon and the id of its panel view, all
// read from its 'CPin' resource; while a window shows it, it builds and owns its panel, copies its
// values into the panel's controls (UpdateView) and back (UpdateFromView), and validates them. Its
// creator owns it; a window only borrows it.
//
// 'CPin' resource (big-endian, 40 bytes): the name in a 34-byte field (a length byte, at most 32
// characters, the rest unused; a length of 33 or more fails with paramErr), int16 icon id, int16
// view id, int16 auxiliary id.
//
// Stored form: only what WriteFields writes (the subclass's own settings). Streams of version 7 or
// older hold the old layout instead: the name (length byte and characters), int16 auxiliary id,
// int16 icon id, int16 view id. An item with a resource id takes its name and ids from the
// resource after every read.
#pragma once

#include <cstdint>

#include "app/Copyable.h"
#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "platform/gfx/Icons.h"

class CStream_AC;
class TView;

constexpr ResType kPanelResourceType = 'CPin';
constexpr ClassID_AC kControlPanelItemClassID = 0x30000;
// Help texts of settings items, by auxiliary id.
constexpr ResType kHelpTextResourceType = 'TEXT';
// Told by an item to its dependents when it has read its settings back from its panel.
constexpr ChangeID_AC kItemSettingsReadBack = 1501;
// The last stream version whose items hold the old layout.
constexpr int32_t kLastLegacyItemVersion = 7;

class TControlPanelItem : public TObject, public MCopyable, public MStreamable_AC, public MDependable_AC {
 public:
  TControlPanelItem();
  // Copies the loaded flag, the name and the three ids; the copy has no panel and no icon.
  TControlPanelItem(const TControlPanelItem& other, TEventHandler* handler = nullptr);
  TControlPanelItem& operator=(const TControlPanelItem&) = delete;
  // Deletes the panel and the icon, then ends every dependency link.
  ~TControlPanelItem() override;

  TControlPanelItem* Clone(TEventHandler* handler) const override;
  // The id of the item's 'CPin' resource; 0 for none.
  virtual int16_t GetPanelResourceID() const { return 0; }
  virtual void WriteFields(CStream_AC& stream) const { (void)stream; }
  virtual void ReadFields(CStream_AC& stream) { (void)stream; }
  // Called after an old-layout read.
  virtual void ConvertLegacyFields() {}
  virtual int32_t GetClassID() const { return int32_t(kControlPanelItemClassID); }

  // The panel: filled from the item, read back, checked.
  virtual void UpdateView() {}
  // Overrides read their controls, then call this, which tells the dependents change 1501.
  virtual void UpdateFromView();
  virtual bool Validate() { return true; }
  // 0 when everything the item refers to exists, else an error code.
  virtual int32_t CheckAvailability() { return 0; }
  // Tells the user what is wrong with the first invalid item (its panel is shown) and selects
  // the field in error.
  virtual void ReportInvalid() {}

  Str255 GetName();
  void SetName(const Str255& name) { fName = name; }
  // The plain text of the 'TEXT' resource of the auxiliary id, whole; empty when there is none.
  // (Cut to 255 characters, as a short string holds, the help of the longer texts stopped in the
  // middle of a sentence.)
  virtual std::string GetHelpText() const;
  TView* GetView() const { return fView; }
  // The icon (null before MakeView or when the resource is missing); isColour is always true.
  CIconHandle GetIcon(bool& isColour) const {
    isColour = true;
    return fIcon;
  }
  int16_t GetAuxID();
  int16_t GetIconID();
  int16_t GetViewID();

  // Loads the resource when needed and the icon; with makePanel the panel view is built from
  // the view id (no document, no superview) and kept.
  virtual void MakeView(bool makePanel);
  // Deletes the panel (taken out of its superview first) and the icon.
  virtual void DisposeView();

  ClassID_AC GetStreamSignature() const override { return ClassID_AC(GetClassID()); }
  void WriteTo(CStream_AC& stream) const override { WriteFields(stream); }
  void ReadFrom(CStream_AC& stream) override;
  void AddMemorySize(int32_t& size, bool includeSelf) const;

  // Reads the 'CPin' resource when the item has one (a missing resource throws resNotFound, a
  // name of 33 characters or more paramErr); sets loaded.
  void LoadPanelResource();
  bool IsLoaded() const { return fLoaded; }

 protected:
  bool fLoaded = false;
  Str255 fName;
  int16_t fIconID = 0;
  int16_t fViewID = 0;
  int16_t fAuxID = 0;

 private:
  void LoadIfNeeded() {
    if (!fLoaded) LoadPanelResource();
  }
  TView* fView = nullptr;
  CIconHandle fIcon = nullptr;
};

// Registers TControlPanelItem by name and by its class id.
void RegisterControlPanelItemClasses();
