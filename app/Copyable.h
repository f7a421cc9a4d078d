// Copying objects for a new owner, and owning lists of such objects.
//
// MCopyable is the interface of every object that can copy itself for a new owner: the document
// or view (an event handler) that will hold the copy. The copy constructor that takes the handler
// records it in gCloneHandler, so that wrappers that must clone without being given a handler can
// pass the one of the copy being made.
//
// TCloneableList owns its copyable elements, copies itself element by element and stores its
// elements as object records of their classes. Stored form (big-endian): int16 element size (4),
// int16 size shift (2), int32 growth increment (8), int32 count n, then n object records. The
// element-only form is the count and the records.
#pragma once

#include "platform/core/Arrays.h"
#include "platform/core/Dependencies.h"
#include "platform/core/Object.h"

class TEventHandler;

// The handler passed to the most recent copy constructor of a copyable object (main thread only).
extern TEventHandler* gCloneHandler;

class MCopyable {
 public:
  MCopyable() = default;
  // Records the new owner in gCloneHandler.
  MCopyable(const MCopyable& other, TEventHandler* handler);
  MCopyable(const MCopyable&) = default;
  MCopyable& operator=(const MCopyable&) = default;
  virtual ~MCopyable();
  // A new copy of the object for the handler (the caller owns it).
  virtual MCopyable* Clone(TEventHandler* handler) const = 0;
};

constexpr ClassID_AC kCloneableListClassID = 0x1000C;

class TCloneableList : public TObject,
                       public MStreamable_AC,
                       public MCopyable,
                       public TemplateAutoList_AC<MCopyable>,
                       public MDependable_AC {
 public:
  TCloneableList() = default;
  // A list of the elements' clones for the handler, in order.
  TCloneableList(const TCloneableList& other, TEventHandler* handler);
  ~TCloneableList() override;

  TCloneableList* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const { return kCloneableListClassID; }
  ClassID_AC GetStreamSignature() const override { return kCloneableListClassID; }
  // Appends the elements read; elements read before a failure stay.
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadElements(CStream_AC& stream);
  void WriteElements(CStream_AC& stream) const;

 private:
  void ReadRecords(CStream_AC& stream, int32_t count);
};

// Registers the storable classes of this unit (also done when the unit is linked in).
void RegisterCopyableClasses();
