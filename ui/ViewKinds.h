// View kinds: how figures and the other views kept in notebooks are stored and copied.
//
// A container stores each child as a 16-bit view kind followed by the child's own stream, and
// makes the child again from the view resource of that kind before the child reads its stream;
// the private clipboard flavour carries the same kind (TDocumentView::GetClipboardKind). Kind 0
// means no kind: abstract figure classes answer it and containers do not store such children.
// Streams of version 7 or less stored resource ids instead, some of them since renumbered.
//
// The figure classes register themselves with the class registry by name (the view resources
// name them) as their units are linked in; they are not stored as class objects, so no stream
// class identifier is registered for them.
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

// Kinds of the program's figures and views.
enum : int32_t {
  kNoViewKind = 0,
  kChildViewKind = 1,       // plain figures, arrows and curves
  kAliasViewKind = 2,       // reference figure
  kSidebarViewKind = 3,     // text box
  kTableViewKind = 4,       // table figure
  kLineViewKind = 6,
  kRectViewKind = 8,
  kRoundRectViewKind = 9,
  kOvalViewKind = 10,
  kGroupViewKind = 11,
  kPictViewKind = 12,       // picture figure
  kSubstituteViewKind = 13, // placeholder
  kFeatureViewKind = 14,    // feature map
  kSequenceViewKind = 15,   // sequence figure
  kTextViewKind = 16,       // text views
  kFirstResultsViewKind = 17,
  kDotMatrixViewKind = 28,
  kLastViewKind = 38,
};

// Whether a stored view kind names one of the results views.
constexpr bool IsResultsViewKind(int32_t kind) { return kind >= kFirstResultsViewKind && kind <= kLastViewKind; }

// Stream class identifiers of the figure classes (also their view class signatures).
enum : ClassID_AC {
  kDocumentViewClassID = 0x100000,
  kAliasViewClassID = 0x100001,
  kResultsViewClassID = 0x100002,
  kAnalysisViewClassID = 0x100002,
  kArrowViewClassID = 0x100003,
  kLineViewClassID = 0x100004,
  kCurveViewClassID = 0x100005,
  kChildViewClassID = 0x100006,
  kDataViewClassID = 0x100007,
  kFeatureViewClassID = 0x100008,
  kNotebookViewClassID = 0x100009,
  kProseViewClassID = 0x10000A,
  kParentViewClassID = 0x10000B,
  kShapeViewClassID = 0x10000C,
  kRectViewClassID = 0x10000D,
  kOvalViewClassID = 0x10000E,
  kRoundRectViewClassID = 0x10000F,
  kGroupViewClassID = 0x100010,
  kPictViewClassID = 0x100011,
  kSidebarViewClassID = 0x100012,
  kTableViewClassID = 0x100014,
  kSequenceViewClassID = 0x100015,
};

// The view resource of a kind; a kind outside 1..38 is the logic error "require_throw".
ResID ViewKindToResourceID(int32_t kind);
// The kind of a view resource; an id of no kind is the logic error.
int32_t ResourceIDToViewKind(ResID id);
// Resource ids of old streams as they are now: ids below 20001 unchanged, others through the
// table of renumbered ids (an id not in it is the logic error).
ResID MapLegacyViewResourceID(ResID id);
// The view resource of a child as a container stream stores it: a kind in streams of a version
// above 7, a resource id (mapped) in older ones.
ResID StoredChildToResourceID(int16_t stored, int32_t streamVersion);
