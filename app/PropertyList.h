// Property lists: a small tree of maps, arrays and strings with a plain-text form, read from and
// written to text files. Booleans, integers, byte blocks and file references are kept in the
// tree as strings.
//
// Text form: a map is "{", its entries "key = value;" one per line in key order, "}"; an array
// is "(", its values one per line separated by ",", ")"; nested levels are indented by tabs. A
// string is written as it is when it is at most 72 characters of letters, digits and "$"
// (an empty string as two double quotes);
// otherwise between double quotes, with backslash, "$" and the double quote escaped by a
// backslash and every unprintable byte written as "$" and two hexadecimal digits; a text longer
// than 72 characters is written in quoted pieces of 72, each on a line of its own.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/files/File.h"

class CStream_AC;

namespace UserInterface {

class CPropertyMap;
class CPropertyArray;

// One value: none, a map, a string or an array. Copies are deep.
class CPropertyNode {
 public:
  enum Kind : int32_t { kNone = 0, kMap = 1, kString = 2, kArray = 3 };
  CPropertyNode();
  explicit CPropertyNode(const std::string& text);
  explicit CPropertyNode(const CPropertyMap& map);
  explicit CPropertyNode(const CPropertyArray& array);
  CPropertyNode(const CPropertyNode& other);
  CPropertyNode(CPropertyNode&& other) noexcept;
  CPropertyNode& operator=(const CPropertyNode& other);
  CPropertyNode& operator=(CPropertyNode&& other) noexcept;
  virtual ~CPropertyNode();
  virtual void Write(CStream_AC& stream, const std::string& indent) const;

  Kind GetKind() const { return fKind; }
  // The value of a node of that kind; a node of another kind throws std::bad_cast.
  CPropertyMap& GetMap() const;
  CPropertyArray& GetArray() const;
  std::string& GetString() const;

 private:
  void CopyFrom(const CPropertyNode& other);
  Kind fKind = kNone;
  std::unique_ptr<CPropertyMap> fMap;
  std::unique_ptr<std::string> fString;
  std::unique_ptr<CPropertyArray> fArray;
};

// Keys are ordered byte by byte; inserting a key that is present keeps the present entry.
class CPropertyMap : public std::map<std::string, CPropertyNode> {
 public:
  virtual ~CPropertyMap();
  virtual void Write(CStream_AC& stream, const std::string& indent) const;
  virtual void AddString(const std::string& key);
  virtual void AddMap(const std::string& key);
  virtual void AddArray(const std::string& key);
  virtual void RemoveKey(const std::string& key);

  // Typed values kept as strings. The getters need the key present and holding a string;
  // anything else throws std::bad_cast. GetFileSpec alone never throws: see below.
  bool GetBool(const std::string& key) const;
  void SetBool(const std::string& key, bool value);
  int32_t GetInt(const std::string& key) const;
  void SetInt(const std::string& key, int32_t value, bool hex);
  std::string GetString(const std::string& key) const;
  void SetString(const std::string& key, const std::string& text);
  void GetData(const std::string& key, void* buffer, size_t length) const;
  void SetData(const std::string& key, const void* buffer, size_t length);
  // A file reference: a nested map of Type ('furl', a file URL), Size and Data. Reading also
  // takes 'alis' (the program's reference record); 'fss ' and 'fsrf' records of another system
  // cannot be resolved here. A spec of zeros when the key is absent, holds no map or a map that
  // lacks a field, or when nothing resolves to an existing item.
  FSSpec GetFileSpec(const std::string& key) const;
  void SetFileSpec(const std::string& key, const FSSpec& spec);
  // The string under the key; null when the key is absent or holds a map or an array.
  const std::string* FindString(const std::string& key) const;

 private:
  const std::string& StringAt(const std::string& key) const;
};

class CPropertyArray : public std::vector<CPropertyNode> {
 public:
  virtual ~CPropertyArray();
  virtual void Write(CStream_AC& stream, const std::string& indent) const;
};

// A text file holding one property list (type 'TEXT', creator '????', data fork only). The root
// is an empty map when the object is made.
class TPropertyListFile : public TFile {
 public:
  TPropertyListFile();
  ~TPropertyListFile() override;

  // Reads the file (opening errors are thrown) and replaces the tree with what it holds.
  virtual void Read();
  // Writes the tree over the file, creating it when missing; on a failure the file is emptied.
  virtual void Write();
  virtual void Parse(const std::string& text);
  virtual void WriteTree(CStream_AC& stream) const;
  bool HasContent() const;  // the root map has at least one entry
  CPropertyNode& GetRoot() { return fRoot; }

  CPropertyMap* FindMap(const std::string& key);
  CPropertyArray* FindArray(const std::string& key);
  // Keys that are absent or hold a value of another kind (a map or an array where a string
  // belongs) answer false, 0, an empty text or a spec of zeros.
  bool GetBool(const std::string& key) const;
  int32_t GetInt(const std::string& key) const;
  std::string GetString(const std::string& key) const;
  FSSpec GetFileSpec(const std::string& key) const;
  void SetMap(const std::string& key, const CPropertyMap& map);
  void SetArray(const std::string& key, const CPropertyArray& array);
  void SetBool(const std::string& key, bool value);
  void SetInt(const std::string& key, int32_t value);  // decimal
  void SetString(const std::string& key, const std::string& text);
  void SetFileSpec(const std::string& key, const FSSpec& spec);
  void RemoveKey(const std::string& key);
  void RemoveAll();

 private:
  const CPropertyMap* RootMap() const;
  const std::string* FindString(const std::string& key) const;
  CPropertyMap& EnsureRootMap();
  CPropertyNode fRoot;
};

// The program's property-list preferences in one file; loading and saving swallow file errors
// (a missing file leaves the tree empty).
class TPreferencesFile {
 public:
  TPreferencesFile();
  virtual ~TPreferencesFile();
  virtual void Load(const FSSpec& spec);
  virtual void Save(const FSSpec& spec);
  virtual bool HasContent() const;
  virtual void RemoveKey(const std::string& key);
  virtual void RemoveAll();
  bool GetBool(const std::string& key) const;
  void SetBool(const std::string& key, bool value);
  TPropertyListFile& GetFile() { return *fFile; }

 private:
  std::unique_ptr<TPropertyListFile> fFile;
};

// File URLs of the 'furl' references ("file://" and the percent-encoded path).
std::string FileURLFromPath(const std::filesystem::path& path);
bool PathFromFileURL(const std::string& url, std::filesystem::path& path);

}  // namespace UserInterface
