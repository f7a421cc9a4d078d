// The root of the object model, the class registry and stored object records.
//
// Every class that is made again by name (from view resources) or by a 32-bit stream class
// identifier (from streams) registers a creation function at start-up. The first registration of
// a name, and of an identifier, wins; later ones are ignored. An object is stored as a record:
// a tag byte (0 for "no object", 1 for an object), the class identifier, the body's length, the
// body. A reader that does not know the class skips the record by its length.
#pragma once

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <string>
#include <string_view>
#include <vector>

#include "Types.h"

class CStream_AC;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject();
  // The registered name of the object's class, or empty when its class was not registered.
  std::string GetClassName() const;
};

// Objects that store themselves into streams.
class MStreamable_AC {
 public:
  virtual ~MStreamable_AC();
  // The class identifier written in the object's record; 0 for classes not stored by identifier.
  virtual ClassID_AC GetStreamSignature() const { return 0; }
  virtual void ReadFrom(CStream_AC& stream);
  virtual void WriteTo(CStream_AC& stream) const;
};

using ObjectCreator = TObject* (*)();

// Registry. Names and identifiers each keep their first registration.
void RegisterStreamableClass(std::string_view className, ObjectCreator create);
void RegisterClassSignature(std::string_view className, ClassID_AC signature);
bool IsClassRegistered(std::string_view className);
TObject* NewObjectByClassName(std::string_view className);  // null when unknown
TObject* NewObjectByClassId(ClassID_AC signature);          // null when unknown
ClassID_AC ClassIdForName(std::string_view className);      // 0 when none
std::string ClassNameForId(ClassID_AC signature);            // empty when none
// Records the class name of objects made through the registry so GetClassName can answer.
std::string ClassNameOfObject(const TObject* object);

// Maps a C++ type to the registered name (the first registration of a type wins).
void RegisterTypeName(const std::type_info& type, std::string_view className);

template <class T>
TObject* CreateObjectOf() {
  return new T();
}

// Registers T by name with a creation function and, when signature is not 0, by identifier.
template <class T>
void RegisterClass(std::string_view className, ClassID_AC signature = 0) {
  RegisterStreamableClass(className, &CreateObjectOf<T>);
  RegisterTypeName(typeid(T), className);
  if (signature != 0) RegisterClassSignature(className, signature);
}

// Stored object records.
void WriteObjectRecord(CStream_AC& stream, const MStreamable_AC* object);
// Reads one record. Answers the object made, or null for the empty record or an unknown class
// (whose record is skipped by its length). A body that reads past its stated length, or a length
// that runs past the end of the stream, is a damaged stream (badFileFormat / eofErr).
TObject* ReadObjectRecord(CStream_AC& stream);
void SkipObjectRecord(CStream_AC& stream);
// Reads one record and keeps the object when it is a T; null for the empty record, an unknown
// class or an object of another class (which is deleted).
template <class T>
std::unique_ptr<T> ReadObjectAs(CStream_AC& stream) {
  std::unique_ptr<TObject> object(ReadObjectRecord(stream));
  T* typed = dynamic_cast<T*>(object.get());
  if (typed != nullptr) object.release();
  return std::unique_ptr<T>(typed);
}
