/*
 * Clones and streams lists of copyable objects. A list is cloned element by element for one
 * handler, which the MCopyable copy constructor leaves in gCloneHandler. ReadFrom and WriteTo put
 * a three-field header before the part that ReadElements and WriteElements handle alone.
 */
#include "app/Copyable.h"

#include <memory>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

TEventHandler* gCloneHandler = nullptr;

MCopyable::MCopyable(const MCopyable&, TEventHandler* handler) { gCloneHandler = handler; }

MCopyable::~MCopyable() = default;

// The dependency part is default-constructed, so the new list takes over nothing from the other's.
TCloneableList::TCloneableList(const TCloneableList& other, TEventHandler* handler)
    : TObject(other), MStreamable_AC(other), MCopyable(other, handler), MDependable_AC() {
  for (MCopyable* element : other) Append(element->Clone(handler));
}

TCloneableList::~TCloneableList() = default;

TCloneableList* TCloneableList::Clone(TEventHandler* handler) const {
  return new TCloneableList(*this, handler);
}

void TCloneableList::ReadRecords(CStream_AC& stream, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    // Holds the object until its type is known: one that is not an MCopyable is deleted here and
    // skipped, so the list can grow by fewer than count elements.
    std::unique_ptr<TObject> object(stream.ReadObject());
    if (auto* element = dynamic_cast<MCopyable*>(object.get())) {
      object.release();
      Append(element);
    }
  }
}

void TCloneableList::ReadFrom(CStream_AC& stream) {
  // The header fields are read just to move the stream on to the count; their values are not used.
  stream.ReadShort();  // element size
  stream.ReadShort();  // size shift
  stream.ReadLong();   // growth increment
  ReadRecords(stream, stream.ReadLong());
}

void TCloneableList::WriteTo(CStream_AC& stream) const {
  stream.WriteShort(4);
  stream.WriteShort(2);
  stream.WriteLong(8);
  WriteElements(stream);
}

void TCloneableList::ReadElements(CStream_AC& stream) { ReadRecords(stream, stream.ReadLong()); }

void TCloneableList::WriteElements(CStream_AC& stream) const {
  stream.WriteLong(GetCount());
  for (MCopyable* element : *this) {
    // Only streamable objects are put into these lists.
    auto* streamable = dynamic_cast<const MStreamable_AC*>(element);
    Require(streamable != nullptr);
    stream.WriteObject(streamable);
  }
}

void RegisterCopyableClasses() {
  RegisterClass<TCloneableList>("TCloneableList", kCloneableListClassID);
}

namespace {
const bool kRegistered = (RegisterCopyableClasses(), true);
}  // namespace
