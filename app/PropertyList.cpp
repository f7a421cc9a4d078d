/*
 * Reads a text of nested maps, arrays and strings into a tree of nodes and writes such a tree back
 * as text. The file is loaded whole, cut into tokens and handed to a recursive reader, whose
 * finished tree replaces the old root in one step; writing runs down the nodes with a growing
 * indent into memory, and the result then replaces the file. Numbers, truth values and raw bytes
 * are encoded as strings, and a file reference as a small map. A node's getters throw when asked
 * for the wrong kind, where those of the file object answer a default or null.
 */
#include "app/PropertyList.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <typeinfo>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/Aliases.h"
#include "platform/files/FileStream.h"
#include "platform/files/SafeWrite.h"

namespace fs = std::filesystem;

namespace UserInterface {

namespace {

constexpr size_t kPieceLength = 72;
constexpr size_t kMaxToken = 4095;
// Maps and arrays count together, the outermost as 1: the 200th level is read, the 201st throws
// badFileFormat. This bounds the reader's recursion.
constexpr int kMaxDepth = 200;
constexpr int64_t kMaxFileLength = 16 << 20;

bool IsAsciiAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiPrint(unsigned char c) { return c >= 0x20 && c < 0x7F; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void Put(CStream_AC& stream, const std::string& text) {
  stream.WriteBytes(text.data(), int64_t(text.size()));
}

// Everything outside printable ASCII becomes $ and two hex digits, so a line feed turns into
// "$0A". The loop variable is unsigned because a signed byte above 7F would be widened to a
// negative value and print as eight digits.
std::string Escape(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c == '\\') out += "\\\\";
    else if (c == '$') out += "\\$";
    else if (c == '"') out += "\\\"";
    else if (IsAsciiPrint(c)) out.push_back(char(c));
    else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "$%02X", unsigned(c));
      out += hex;
    }
  }
  return out;
}

// Undoes Escape. A literal dollar sign arrives as "\$" and is consumed by the backslash branch, so
// only an unescaped one is taken as the start of a hex pair; without two hex digits after it, it
// stands for itself.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '$' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out.push_back(char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      i += 2;
    } else if (c == '\\' && i + 1 < text.size()) {
      out.push_back(text[++i]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void WriteString(CStream_AC& stream, const std::string& text, const std::string& indent) {
  // An empty string is written as two double quotes: written as nothing, an array's last
  // element would leave no trace and vanish on reading.
  if (text.empty()) {
    Put(stream, "\"\"");
    return;
  }
  // The limit is applied twice: to the raw text here, and to the escaped body below. Thirty line
  // feeds are short enough as text but escape to 90 characters, which go out as pieces of 72 and
  // 18.
  bool quoted = text.size() > kPieceLength;
  // $ is let through bare so that encoded numbers and bytes such as "$0AFF" stay unquoted; the
  // reader unescapes only quoted strings, so such text comes back as it was.
  for (unsigned char c : text)
    if (!IsAsciiAlnum(c) && c != '$') quoted = true;
  std::string body = quoted ? Escape(text) : text;
  if (body.size() <= kPieceLength) {
    Put(stream, quoted ? "\"" + body + "\"" : body);
    return;
  }
  for (size_t at = 0; at < body.size(); at += kPieceLength)
    Put(stream, "\n" + indent + "\t\"" + body.substr(at, kPieceLength) + "\"");
}

// Splits the text into tokens at blanks, tabs, carriage returns and line feeds; quoted strings
// are read character by character from their token's start.
class CTokenReader {
 public:
  explicit CTokenReader(const std::string& text) : fText(text) {}
  // Every token handed out has at least one character, which lets the reader look at its first and
  // last one without a test. A run longer than kMaxToken comes out as several tokens.
  bool Next(std::string& token) {
    while (fPos < fText.size() && IsSeparator(fText[fPos])) ++fPos;
    if (fPos >= fText.size()) return false;
    // Remembered so that ReadQuotedPieces can go back: a quoted string may contain blanks, and the
    // token then ends at the first of them.
    fStart = fPos;
    while (fPos < fText.size() && !IsSeparator(fText[fPos]) && fPos - fStart < kMaxToken) ++fPos;
    token = fText.substr(fStart, fPos - fStart);
    return true;
  }
  // Reads the quoted string that begins at the start of the current token: one or more pieces,
  // each between double quotes, separated by blanks, tabs or line ends. The characters between
  // the quotes are joined with their backslash escapes kept (the caller unescapes them); a
  // terminator right after the last piece is taken too. A double quote closes its piece unless
  // a backslash escapes it; one followed by a line end always closes it, because the writer cuts
  // long strings into pieces of 72 characters, which may fall between a backslash and the
  // character it escapes (the escape then goes on in the next piece).
  std::string ReadQuotedPieces(char terminator) {
    fPos = fStart;
    std::string value;
    // Kept across pieces, because a backslash that ends one piece escapes the first character of
    // the next.
    bool escaped = false;
    while (fPos < fText.size() && fText[fPos] == '"') {
      ++fPos;
      for (; fPos < fText.size(); ++fPos) {
        const char c = fText[fPos];
        const bool lineEnd = fPos + 1 >= fText.size() || fText[fPos + 1] == '\r' || fText[fPos + 1] == '\n';
        if (c == '"' && (!escaped || lineEnd)) break;
        value.push_back(c);
        escaped = !escaped && c == '\\';
      }
      if (fPos < fText.size()) ++fPos;  // the closing quote
      size_t next = fPos;
      while (next < fText.size() && IsSeparator(fText[next])) ++next;
      if (next < fText.size() && fText[next] == '"') {
        fPos = next;  // the next piece
        continue;
      }
      // Without the terminator, as after an array's last element, reading goes on right behind the
      // closing quote, so the following token is the closing bracket.
      if (next < fText.size() && fText[next] == terminator) fPos = next + 1;
      break;
    }
    return value;
  }

 private:
  static bool IsSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
  // Only a reference is held, so the text has to outlive the reader.
  const std::string& fText;
  size_t fPos = 0;
  size_t fStart = 0;
};

// The reader's steps.
class CPropertyListReader {
 public:
  explicit CPropertyListReader(const std::string& text) : fTokens(text) {}

  // Each item at the top level replaces the one before it, so the last one wins; a text without
  // tokens leaves root as the caller set it.
  void ReadAll(CPropertyNode& root) {
    std::string token;
    while (fTokens.Next(token)) root = ReadItem(token, ';', 0);
  }

 private:
  CPropertyNode ReadItem(const std::string& token, char terminator, int depth) {
    if (token[0] == '{') return CPropertyNode(ReadMap(depth + 1));
    if (token[0] == '(') return CPropertyNode(ReadArray(depth + 1));
    return CPropertyNode(ReadValue(token, terminator));
  }

  // A closing token may have its terminator attached, as in "};", so only the first character is
  // tested. Text that ends early gives the entries read so far rather than an error.
  CPropertyMap ReadMap(int depth) {
    if (depth > kMaxDepth) ThrowCException(badFileFormat);
    CPropertyMap map;
    std::string key, token;
    while (fTokens.Next(key) && key[0] != '}') {
      if (!fTokens.Next(token)) break;  // the "="
      if (!fTokens.Next(token)) break;
      // emplace keeps the first value of a repeated key; the later one is still read, which moves
      // past its tokens.
      map.emplace(key, ReadItem(token, ';', depth));
    }
    return map;
  }

  CPropertyArray ReadArray(int depth) {
    if (depth > kMaxDepth) ThrowCException(badFileFormat);
    CPropertyArray array;
    std::string token;
    while (fTokens.Next(token) && token[0] != ')') array.push_back(ReadItem(token, ',', depth));
    return array;
  }

  std::string ReadValue(const std::string& token, char terminator) {
    // The token is only the beginning of a quoted string, so the pieces are read again from the
    // text. A bare value carries its terminator with it: "true;" gives "true", while an array's
    // last element has none to remove.
    if (token[0] == '"') return Unescape(fTokens.ReadQuotedPieces(terminator));
    if (token.back() == terminator) return token.substr(0, token.size() - 1);
    return token;
  }

  CTokenReader fTokens;
};

// Four digits are the least, not the most: 10 gives "$000A", and -1 passed as unsigned gives
// "$FFFFFFFF".
std::string Hex4(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "$%04X", unsigned(value));
  return text;
}

std::string EncodeBytes(const void* buffer, size_t length) {
  std::string out = "$";
  const auto* b = static_cast<const uint8_t*>(buffer);
  char hex[4];
  for (size_t i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02X", unsigned(b[i]));
    out += hex;
  }
  return out;
}

// Fills at most length bytes from the digit pairs after the text's first character; answers how
// many it filled.
size_t DecodeBytes(const std::string& text, void* buffer, size_t length) {
  auto* b = static_cast<uint8_t*>(buffer);
  size_t filled = 0;
  // Starts behind the $ and stops at whichever runs out first, digits or room. "$0AF" fills one
  // byte, as the odd last digit is left out; a character that is not a hex digit counts as 0.
  for (size_t i = 1; filled < length && i + 1 < text.size(); i += 2) {
    int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
    b[filled++] = uint8_t((hi < 0 ? 0 : hi) * 16 + (lo < 0 ? 0 : lo));
  }
  return filled;
}

FSSpec ZeroSpec() { return FSSpec{0, 0, {}, {}}; }

}  // namespace

// ---- CPropertyNode

CPropertyNode::CPropertyNode() = default;

CPropertyNode::CPropertyNode(const std::string& text)
    : fKind(kString), fString(std::make_unique<std::string>(text)) {}

CPropertyNode::CPropertyNode(const CPropertyMap& map)
    : fKind(kMap), fMap(std::make_unique<CPropertyMap>(map)) {}

CPropertyNode::CPropertyNode(const CPropertyArray& array)
    : fKind(kArray), fArray(std::make_unique<CPropertyArray>(array)) {}

CPropertyNode::CPropertyNode(const CPropertyNode& other) { CopyFrom(other); }

CPropertyNode::CPropertyNode(CPropertyNode&& other) noexcept = default;

CPropertyNode& CPropertyNode::operator=(const CPropertyNode& other) {
  if (this != &other) {
    // Copying first keeps this node whole if the copy throws, and allows other to be a descendant
    // of this node, which would otherwise be destroyed while it is being read.
    CPropertyNode copy(other);
    *this = std::move(copy);
  }
  return *this;
}

CPropertyNode& CPropertyNode::operator=(CPropertyNode&& other) noexcept = default;

CPropertyNode::~CPropertyNode() = default;

void CPropertyNode::CopyFrom(const CPropertyNode& other) {
  fKind = other.fKind;
  if (other.fMap) fMap = std::make_unique<CPropertyMap>(*other.fMap);
  if (other.fString) fString = std::make_unique<std::string>(*other.fString);
  if (other.fArray) fArray = std::make_unique<CPropertyArray>(*other.fArray);
}

void CPropertyNode::Write(CStream_AC& stream, const std::string& indent) const {
  switch (fKind) {
    case kMap: fMap->Write(stream, indent); break;
    case kArray: fArray->Write(stream, indent); break;
    case kString: WriteString(stream, *fString, indent); break;
    case kNone: break;
  }
}

// The reference is writable although the method is const, since constness does not reach through
// the owning pointer; FindMap and FindArray rely on this to hand out parts that can be changed.
CPropertyMap& CPropertyNode::GetMap() const {
  if (fKind != kMap) throw std::bad_cast();
  return *fMap;
}

CPropertyArray& CPropertyNode::GetArray() const {
  if (fKind != kArray) throw std::bad_cast();
  return *fArray;
}

std::string& CPropertyNode::GetString() const {
  if (fKind != kString) throw std::bad_cast();
  return *fString;
}

// ---- CPropertyMap

CPropertyMap::~CPropertyMap() = default;

// A map with a = true at the outer level gives "{", a line with one tab and "a = true;", then "}".
// Keys are written bare, so a key must be a single token without blanks that does not begin with a
// closing brace.
void CPropertyMap::Write(CStream_AC& stream, const std::string& indent) const {
  Put(stream, "{\n");
  std::string inner = empty() ? indent : indent + "\t";
  for (const auto& [key, value] : *this) {
    Put(stream, inner + key + " = ");
    value.Write(stream, inner);
    Put(stream, ";\n");
  }
  Put(stream, indent + "}");
}

// emplace does nothing when the key exists, whatever kind it holds, so these three adders do not
// overwrite.
void CPropertyMap::AddString(const std::string& key) { emplace(key, CPropertyNode(std::string())); }
void CPropertyMap::AddMap(const std::string& key) { emplace(key, CPropertyNode(CPropertyMap())); }
void CPropertyMap::AddArray(const std::string& key) { emplace(key, CPropertyNode(CPropertyArray())); }
void CPropertyMap::RemoveKey(const std::string& key) { erase(key); }

const std::string& CPropertyMap::StringAt(const std::string& key) const {
  auto it = find(key);
  if (it == end()) throw std::bad_cast();
  return it->second.GetString();
}

const std::string* CPropertyMap::FindString(const std::string& key) const {
  auto it = find(key);
  if (it == end() || it->second.GetKind() != CPropertyNode::kString) return nullptr;
  return &it->second.GetString();
}

bool CPropertyMap::GetBool(const std::string& key) const { return StringAt(key) == "true"; }

void CPropertyMap::SetBool(const std::string& key, bool value) {
  SetString(key, value ? "true" : "false");
}

int32_t CPropertyMap::GetInt(const std::string& key) const {
  const std::string& text = StringAt(key);
  // Parsed in 64 bits before narrowing, so that "$FFFFFFFF", which SetInt writes for -1 in hex,
  // comes back as -1 where a 32-bit long would stop at its maximum.
  if (!text.empty() && text[0] == '$') return int32_t(std::strtoll(text.c_str() + 1, nullptr, 16));
  return int32_t(std::strtol(text.c_str(), nullptr, 10));
}

void CPropertyMap::SetInt(const std::string& key, int32_t value, bool hex) {
  char text[32];
  if (hex) {
    SetString(key, Hex4(uint32_t(value)));
    return;
  }
  // Padded on the left to 15 places: 42 becomes 13 blanks and "42". The blanks make the writer
  // quote it, and strtol skips them on reading.
  std::snprintf(text, sizeof text, "%15d", int(value));
  SetString(key, text);
}

std::string CPropertyMap::GetString(const std::string& key) const { return StringAt(key); }

void CPropertyMap::SetString(const std::string& key, const std::string& text) {
  AddString(key);
  at(key) = CPropertyNode(text);
}

void CPropertyMap::GetData(const std::string& key, void* buffer, size_t length) const {
  DecodeBytes(StringAt(key), buffer, length);
}

void CPropertyMap::SetData(const std::string& key, const void* buffer, size_t length) {
  SetString(key, EncodeBytes(buffer, length));
}

FSSpec CPropertyMap::GetFileSpec(const std::string& key) const {
  // A reference that is absent, not a map or lacks one of its fields resolves to nothing.
  auto it = find(key);
  if (it == end() || it->second.GetKind() != CPropertyNode::kMap) return ZeroSpec();
  const CPropertyMap& ref = it->second.GetMap();
  const std::string* typeText = ref.FindString("Type");
  if (typeText == nullptr || ref.FindString("Size") == nullptr || ref.FindString("Data") == nullptr)
    return ZeroSpec();
  const std::string type = *typeText;
  int32_t size = ref.GetInt("Size");
  // Holds a $ and two digits for each byte: the 5 characters of "$0AFF" allow a size of 2 and no
  // more.
  const std::string& data = *ref.FindString("Data");
  // The stated size is checked against the digits present before it sizes anything.
  if (size < 0 || data.empty() || size_t(size) > (data.size() - 1) / 2) return ZeroSpec();
  std::string bytes(size_t(size), '\0');
  DecodeBytes(data, bytes.data(), bytes.size());
  if (type == "furl") {
    fs::path path;
    if (!PathFromFileURL(bytes, path)) return ZeroSpec();
    FSSpec spec = SpecFromPath(path);
    return FSpExists(spec) ? spec : ZeroSpec();
  }
  if (type == "alis") {
    CHandleOwner alias(NewHandleFromBytes(bytes.data(), bytes.size()));
    FSSpec spec;
    bool changed = false;
    return ResolveAlias(nullptr, alias.Get(), spec, changed) == noErr ? spec : ZeroSpec();
  }
  return ZeroSpec();  // 'fss ' and 'fsrf' name items of another system
}

void CPropertyMap::SetFileSpec(const std::string& key, const FSSpec& spec) {
  auto it = find(key);
  if (it == end() || it->second.GetKind() != CPropertyNode::kMap) {
    erase(key);
    AddMap(key);
    it = find(key);
  }
  CPropertyMap& ref = it->second.GetMap();
  ref.clear();
  std::string url = FileURLFromPath(PathOfSpec(spec));
  ref.SetString("Type", "furl");
  ref.SetInt("Size", int32_t(url.size()), false);
  ref.SetData("Data", url.data(), url.size());
}

// ---- CPropertyArray

CPropertyArray::~CPropertyArray() = default;

void CPropertyArray::Write(CStream_AC& stream, const std::string& indent) const {
  Put(stream, "(\n");
  std::string inner = empty() ? indent : indent + "\t";
  for (size_t i = 0; i < size(); ++i) {
    Put(stream, inner);
    (*this)[i].Write(stream, inner);
    Put(stream, i + 1 < size() ? ",\n" : "\n");
  }
  Put(stream, indent + ")");
}

// ---- TPropertyListFile

TPropertyListFile::TPropertyListFile() : TFile('TEXT', kUnknownType), fRoot(CPropertyMap()) {}

TPropertyListFile::~TPropertyListFile() = default;

// The file is closed on both ways out, and the text is parsed only afterwards. A failure at any
// stage leaves the tree as it was.
void TPropertyListFile::Read() {
  SetPermissions(fsRdPerm, fsRdPerm);
  FailFileError(OpenFile(), *this);
  std::string text;
  try {
    int64_t length = 0;
    FailFileError(GetDataLength(length), *this);
    if (length > kMaxFileLength) ThrowCException(badFileFormat, 0, MacRomanToUTF8(GetName()));
    text.resize(size_t(length));
    int64_t count = length;
    FailFileError(ReadDataAt(0, text.data(), count), *this);
  } catch (...) {
    CloseFile();
    throw;
  }
  CloseFile();
  Parse(text);
}

void TPropertyListFile::Write() {
  // The whole text is written to a new file beside this one, which then takes its place: a
  // failure leaves the old file as it was.
  CMemoryStream_AC text(false);
  WriteTree(text);
  const fs::path target = GetPath();
  if (target.empty()) FailFileError(fnfErr, *this);
  WriteFileSafely(target, text.Bytes().data(), text.Bytes().size(), GetFileType(), GetCreator());
}

void TPropertyListFile::Parse(const std::string& text) {
  CPropertyNode root{CPropertyMap()};
  CPropertyListReader(text).ReadAll(root);
  fRoot = std::move(root);
}

void TPropertyListFile::WriteTree(CStream_AC& stream) const { fRoot.Write(stream, ""); }

const CPropertyMap* TPropertyListFile::RootMap() const {
  return fRoot.GetKind() == CPropertyNode::kMap ? &fRoot.GetMap() : nullptr;
}

// Every setter and remover of this class passes through here, so on a root that is no map each of
// them discards it for an empty map.
CPropertyMap& TPropertyListFile::EnsureRootMap() {
  if (fRoot.GetKind() != CPropertyNode::kMap) fRoot = CPropertyNode(CPropertyMap());
  return fRoot.GetMap();
}

bool TPropertyListFile::HasContent() const {
  const CPropertyMap* map = RootMap();
  return map != nullptr && !map->empty();
}

// The pointer leads into the tree itself: changes made through it go out with the next Write, and
// it is void once the key is removed or replaced or another text is parsed.
CPropertyMap* TPropertyListFile::FindMap(const std::string& key) {
  const CPropertyMap* map = RootMap();
  if (map == nullptr) return nullptr;
  auto it = map->find(key);
  return it != map->end() && it->second.GetKind() == CPropertyNode::kMap ? &it->second.GetMap() : nullptr;
}

CPropertyArray* TPropertyListFile::FindArray(const std::string& key) {
  const CPropertyMap* map = RootMap();
  if (map == nullptr) return nullptr;
  auto it = map->find(key);
  return it != map->end() && it->second.GetKind() == CPropertyNode::kArray ? &it->second.GetArray()
                                                                            : nullptr;
}

// The file's getters answer a default for a key that is absent or holds a map or an array where
// a string belongs: the file is outside data, and anyone may have edited it.
const std::string* TPropertyListFile::FindString(const std::string& key) const {
  const CPropertyMap* map = RootMap();
  return map != nullptr ? map->FindString(key) : nullptr;
}

bool TPropertyListFile::GetBool(const std::string& key) const {
  return FindString(key) != nullptr && RootMap()->GetBool(key);
}

int32_t TPropertyListFile::GetInt(const std::string& key) const {
  return FindString(key) != nullptr ? RootMap()->GetInt(key) : 0;
}

std::string TPropertyListFile::GetString(const std::string& key) const {
  const std::string* text = FindString(key);
  return text != nullptr ? *text : std::string();
}

FSSpec TPropertyListFile::GetFileSpec(const std::string& key) const {
  const CPropertyMap* map = RootMap();
  return map != nullptr ? map->GetFileSpec(key) : ZeroSpec();
}

void TPropertyListFile::SetMap(const std::string& key, const CPropertyMap& map) {
  EnsureRootMap().insert_or_assign(key, CPropertyNode(map));
}

void TPropertyListFile::SetArray(const std::string& key, const CPropertyArray& array) {
  EnsureRootMap().insert_or_assign(key, CPropertyNode(array));
}

void TPropertyListFile::SetBool(const std::string& key, bool value) { EnsureRootMap().SetBool(key, value); }
void TPropertyListFile::SetInt(const std::string& key, int32_t value) {
  EnsureRootMap().SetInt(key, value, false);
}
void TPropertyListFile::SetString(const std::string& key, const std::string& text) {
  EnsureRootMap().SetString(key, text);
}
void TPropertyListFile::SetFileSpec(const std::string& key, const FSSpec& spec) {
  EnsureRootMap().SetFileSpec(key, spec);
}
void TPropertyListFile::RemoveKey(const std::string& key) { EnsureRootMap().RemoveKey(key); }
void TPropertyListFile::RemoveAll() { EnsureRootMap().clear(); }

// ---- TPreferencesFile

TPreferencesFile::TPreferencesFile() : fFile(std::make_unique<TPropertyListFile>()) {}
TPreferencesFile::~TPreferencesFile() = default;

// Trouble is swallowed here: after a failed read the file object keeps the entries it had, and the
// caller isn't told. Save treats a failed write the same way.
void TPreferencesFile::Load(const FSSpec& spec) {
  try {
    FailFileError(fFile->Specify(spec), *fFile);
    fFile->Read();
  } catch (const CException_AC&) {
  }
}

void TPreferencesFile::Save(const FSSpec& spec) {
  try {
    FailFileError(fFile->Specify(spec), *fFile);
    fFile->Write();
  } catch (const CException_AC&) {
  }
}

bool TPreferencesFile::HasContent() const { return fFile->HasContent(); }
void TPreferencesFile::RemoveKey(const std::string& key) { fFile->RemoveKey(key); }
void TPreferencesFile::RemoveAll() { fFile->RemoveAll(); }
bool TPreferencesFile::GetBool(const std::string& key) const { return fFile->GetBool(key); }
void TPreferencesFile::SetBool(const std::string& key, bool value) { fFile->SetBool(key, value); }

// ---- file URLs

std::string FileURLFromPath(const fs::path& path) {
  static const char* digits = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (IsAsciiAlnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
      url.push_back(char(c));
    } else {
      url.push_back('%');
      url.push_back(digits[c >> 4]);
      url.push_back(digits[c & 15]);
    }
  }
  return url;
}

bool PathFromFileURL(const std::string& url, fs::path& path) {
  const std::string scheme = "file://";
  if (url.compare(0, scheme.size(), scheme) != 0) return false;
  size_t at = scheme.size();
  if (url.compare(at, 9, "localhost") == 0) at += 9;
  if (at >= url.size() || url[at] != '/') return false;
  std::string decoded;
  for (size_t i = at; i < url.size(); ++i) {
    if (url[i] == '%' && i + 2 < url.size() && HexValue(url[i + 1]) >= 0 && HexValue(url[i + 2]) >= 0) {
      decoded.push_back(char(HexValue(url[i + 1]) * 16 + HexValue(url[i + 2])));
      i += 2;
    } else {
      decoded.push_back(url[i]);
    }
  }
  // A "%00" decodes to a NUL, at which system calls would end the path, so it would name another
  // file.
  if (decoded.find('\0') != std::string::npos) return false;
  path = decoded;
  return true;
}

}  // namespace UserInterface
