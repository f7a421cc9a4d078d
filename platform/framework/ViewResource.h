// 'View' resources: a window or a view tree described as data, read by the view server.
//
// Layout (big-endian; texts are Mac OS Roman):
//   int16   version: 0x0300
//   view record:
//     pstring class name (made through the class registry by name)
//     ostype  identifier (four characters; '????' for none)
//     int32   location v, location h, size v, size h
//     int16   horizontal size determiner, vertical size determiner (SizeDeterminer)
//     uint16  flags (kViewShown, kViewEnabled, kViewWantsTarget, kViewDismisses)
//     int32   user value
//     fields:     int16 count, then each: ostype key, uint8 kind, value
//                 kind 1: int32;  kind 2: uint16 length and bytes (a text);
//                 kind 3: uint16 count, then each text as uint16 length and bytes
//     behaviours: int16 count, then each: pstring class name, ostype identifier, fields
//     subviews:   int16 count, then each a view record
//
// Fields are named by four-character keys; each class reads the keys it knows and ignores the
// others, so a layout may carry fields for subclasses. The keys the framework's classes read are
// listed below. The resource compiler writes this layout from its `view` construct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Types.h"
#include "platform/framework/View.h"

constexpr int16_t kViewResourceVersion = 0x0300;
constexpr ResType kViewResourceType = 'View';

// View flags.
enum : uint16_t {
  kViewShown = 0x0001,
  kViewEnabled = 0x0002,
  kViewWantsTarget = 0x0004,  // the view takes the keyboard (edit texts, lists)
  kViewDismisses = 0x0008,    // a control that ends a modal dialog when it is used
};

// Field keys read by the framework's classes.
enum : OSType {
  // Windows.
  kFieldTitle = 'titl',      // text: window title, control title
  kFieldWindowKind = 'wknd', // int: WindowKind
  kFieldTarget = 'targ',     // int: the identifier of the view that is the window's first target
  kFieldCloseBox = 'clos',   // int: 1 when the window has a close box
  kFieldResizable = 'rsiz',  // int
  // Controls.
  kFieldValue = 'valu',
  kFieldMinimum = 'mini',
  kFieldMaximum = 'maxi',
  kFieldEventNumber = 'evnt',  // int: the event number the control sends (its class's when absent)
  kFieldDefault = 'dflt',      // buttons: int 1 = the default button; dialog behaviours: item id
  kFieldCancel = 'cncl',       // dialog behaviours: the id of the cancelling item
  kFieldMenuID = 'menu',       // popups: the menu whose items it shows
  kFieldItems = 'item',        // popups, lists: texts of the items
  kFieldText = 'text',         // static and edit texts
  kFieldFont = 'font',         // int: font number
  kFieldFontName = 'fnam',     // text: font by name (wins over 'font')
  kFieldFontSize = 'fsiz',
  kFieldFontFace = 'face',
  kFieldJustify = 'just',      // int: 0 left, 1 centre, -1 right (the classic teJust values)
  kFieldMaxChars = 'mxch',     // edit texts: most characters (255 when absent)
  kFieldMultiLine = 'mlin',    // edit texts: 1 for several lines
  kFieldPictureID = 'pict',    // pictures: 'PICT' resource id
  kFieldIconID = 'icon',       // icons: 'cicn' resource id
  kFieldRowHeight = 'rowh',    // grids
  kFieldColumnWidth = 'colw',
  kFieldRows = 'rows',
  kFieldColumns = 'cols',
  kFieldSingleSelection = 'sing',  // lists: int 1 = one row at most
  kFieldEnvironment = 'envr',  // text: class name of the drawing environment
  kFieldAdorners = 'adrn',     // texts: class names of shared adorners to attach
  kFieldModal = 'modl',        // dialog behaviours: int 1 = posed modally
};

enum ViewFieldKind : uint8_t { kFieldKindInt = 1, kFieldKindText = 2, kFieldKindTexts = 3 };

// The per-class fields of one view or behaviour record.
class CViewFields {
 public:
  struct Value {
    ViewFieldKind kind = kFieldKindInt;
    int32_t number = 0;
    std::string text;
    std::vector<std::string> texts;
  };

  bool Has(OSType key) const { return fValues.count(key) != 0; }
  int32_t GetInt(OSType key, int32_t def = 0) const;
  // Texts answer the default when the key is absent; an int field is not a text.
  std::string GetText(OSType key, const std::string& def = {}) const;
  std::vector<std::string> GetTexts(OSType key) const;
  void SetInt(OSType key, int32_t v);
  void SetText(OSType key, const std::string& v);
  void SetTexts(OSType key, const std::vector<std::string>& v);
  const std::map<OSType, Value>& Values() const { return fValues; }

 private:
  std::map<OSType, Value> fValues;
};

struct BehaviorTemplate {
  std::string className;
  IDType id = kNoIdentifier;
  CViewFields fields;
};

struct ViewTemplate {
  std::string className;
  IDType id = kNoIdentifier;
  VPoint location, size;
  SizeDeterminer hDeterminer = sizeFixed, vDeterminer = sizeFixed;
  uint16_t flags = kViewShown | kViewEnabled;
  int32_t userValue = 0;
  CViewFields fields;
  std::vector<BehaviorTemplate> behaviors;
  std::vector<ViewTemplate> subviews;
};

// Reads a 'View' resource's bytes. A wrong version, a count or length that runs past the end,
// a location outside the 16-bit drawing coordinates (-32768 to 32767) or a size outside 0 to
// 32767, a size determiner out of range, trailing bytes or a tree deeper than 64 levels is
// CException_AC(badFileFormat).
ViewTemplate ParseViewResource(const std::string& bytes);
// Writes the layout (used by tools and tests that build layouts in code).
std::string WriteViewResource(const ViewTemplate& root);

// Views and behaviours made from resources read their class's fields through this mix-in.
class MReadsViewFields {
 public:
  virtual ~MReadsViewFields();
  virtual void ReadViewFields(const CViewFields& fields) = 0;
};
