/*
 * Keeps the tables that link class names, stream identifiers, C++ types and creation functions,
 * and uses them to store and remake objects. Reading a record goes from identifier to name to
 * creator, then lets the new object read its own body. The stated body length, filled in after
 * writing, lets a reader land on the next record whatever the body did. Classes must be registered
 * before their records are read, or those records are skipped.
 */
#include "Object.h"

#include <map>
#include <typeindex>
#include <unordered_map>

#include "Exceptions.h"
#include "Streams.h"

namespace {

struct Registry {
  // The transparent std::less<> lets lookups take a string_view without building a std::string.
  std::map<std::string, ObjectCreator, std::less<>> creators;
  std::map<ClassID_AC, std::string> namesById;
  std::map<std::string, ClassID_AC, std::less<>> idsByName;
  std::unordered_map<std::type_index, std::string> namesByType;
};

Registry& TheRegistry() {
  // Built on first use, so registrations made during static initialisation work in whatever order
  // they run.
  static Registry registry;
  return registry;
}

enum : uint8_t { kEmptyRecord = 0, kSignatureRecord = 1 };

}  // namespace

TObject::~TObject() = default;

std::string TObject::GetClassName() const { return ClassNameOfObject(this); }

MStreamable_AC::~MStreamable_AC() = default;
void MStreamable_AC::ReadFrom(CStream_AC&) {}
void MStreamable_AC::WriteTo(CStream_AC&) const {}

void RegisterStreamableClass(std::string_view className, ObjectCreator create) {
  // emplace leaves an existing entry alone, which is how the first registration wins.
  TheRegistry().creators.emplace(std::string(className), create);
}

void RegisterClassSignature(std::string_view className, ClassID_AC signature) {
  Registry& r = TheRegistry();
  // 0 is reserved as the answer of ClassIdForName for a class without an identifier.
  if (signature == 0) return;
  r.namesById.emplace(signature, std::string(className));
  r.idsByName.emplace(std::string(className), signature);
}

void RegisterTypeName(const std::type_info& type, std::string_view className) {
  TheRegistry().namesByType.emplace(std::type_index(type), std::string(className));
}

bool IsClassRegistered(std::string_view className) {
  const Registry& r = TheRegistry();
  return r.creators.find(className) != r.creators.end();
}

TObject* NewObjectByClassName(std::string_view className) {
  const Registry& r = TheRegistry();
  auto it = r.creators.find(className);
  if (it == r.creators.end()) return nullptr;
  // The caller owns the new object.
  return it->second();
}

TObject* NewObjectByClassId(ClassID_AC signature) {
  const Registry& r = TheRegistry();
  auto it = r.namesById.find(signature);
  if (it == r.namesById.end()) return nullptr;
  // Still null when the identifier has a name but no creation function was registered under it.
  return NewObjectByClassName(it->second);
}

ClassID_AC ClassIdForName(std::string_view className) {
  const Registry& r = TheRegistry();
  auto it = r.idsByName.find(className);
  return it == r.idsByName.end() ? 0 : it->second;
}

std::string ClassNameForId(ClassID_AC signature) {
  const Registry& r = TheRegistry();
  auto it = r.namesById.find(signature);
  return it == r.namesById.end() ? std::string() : it->second;
}

std::string ClassNameOfObject(const TObject* object) {
  if (object == nullptr) return {};
  const Registry& r = TheRegistry();
  // Dereferencing gives the object's dynamic type, and the match is exact: an unregistered
  // subclass of a registered class answers an empty name.
  auto it = r.namesByType.find(std::type_index(typeid(*object)));
  return it == r.namesByType.end() ? std::string() : it->second;
}

void WriteObjectRecord(CStream_AC& stream, const MStreamable_AC* object) {
  if (object == nullptr) {
    stream.WriteByte(kEmptyRecord);
    return;
  }
  stream.WriteByte(kSignatureRecord);
  stream.WriteUnsignedLong(object->GetStreamSignature());
  int64_t lengthAt = stream.GetPosition();
  // Holds the length's place, since the body's size is known only once WriteTo has run. The stream
  // must therefore allow moving back.
  stream.WriteLong(0);
  int64_t start = stream.GetPosition();
  object->WriteTo(stream);
  int64_t end = stream.GetPosition();
  if (end - start > INT32_MAX) ThrowCException(paramErr);
  stream.SetPosition(lengthAt);
  stream.WriteLong(int32_t(end - start));
  // Returns to the end of the body so that whatever is written next does not overwrite it.
  stream.SetPosition(end);
}

namespace {
// Reads the record header; answers false for the empty record.
bool ReadRecordHeader(CStream_AC& stream, ClassID_AC& signature, int32_t& length) {
  uint8_t tag = stream.ReadByte();
  if (tag == kEmptyRecord) return false;
  if (tag != kSignatureRecord) ThrowCException(badFileFormat);
  signature = stream.ReadUnsignedLong();
  length = stream.ReadLong();
  if (length < 0) ThrowCException(badFileFormat);
  // Checked before any object is made, so skipping by length stays within the stream.
  if (length > stream.GetRemaining()) ThrowCException(eofErr);
  return true;
}
}  // namespace

TObject* ReadObjectRecord(CStream_AC& stream) {
  ClassID_AC signature = 0;
  int32_t length = 0;
  if (!ReadRecordHeader(stream, signature, length)) return nullptr;
  int64_t start = stream.GetPosition();
  TObject* object = NewObjectByClassId(signature);
  // Null both when no object was made and when its class is not streamable; deleting a null object
  // below does nothing.
  auto* streamable = dynamic_cast<MStreamable_AC*>(object);
  if (streamable == nullptr) {
    // A class this program does not know (or cannot read): skip its record.
    delete object;
    stream.SetPosition(start + length);
    return nullptr;
  }
  try {
    streamable->ReadFrom(stream);
    // Reading too far is an error, but reading less is accepted.
    if (stream.GetPosition() > start + length) ThrowCException(badFileFormat);
  } catch (...) {
    // The object has no other owner yet, so it is freed before the exception goes on.
    delete object;
    throw;
  }
  // Passes over body bytes the object left unread, so the next record starts in the right place.
  stream.SetPosition(start + length);
  return object;
}

void SkipObjectRecord(CStream_AC& stream) {
  ClassID_AC signature = 0;
  int32_t length = 0;
  // An empty record is only its tag, which the header reader has already consumed.
  if (ReadRecordHeader(stream, signature, length)) stream.Skip(length);
}
