/*
 * Turns the bytes of a 'View' resource into a tree of ViewTemplate records and back again.
 * ParseViewResource runs a bounds-checked reader over the bytes, and ReadView calls itself for the
 * subviews; WriteViewResource appends the same fields in the same order to a string. The two
 * directions share no table of the layout, so a field added to ReadView has to be added to
 * WriteView at the same place. Damaged input ends in badFileFormat, a string too long for its
 * length field in paramErr.
 */
#include "platform/framework/ViewResource.h"

#include <cstdint>

#include "platform/core/Exceptions.h"

MReadsViewFields::~MReadsViewFields() = default;

// A key that is present with another kind answers def as well, so a caller cannot tell a wrong
// kind from an absent key without looking at Values().
int32_t CViewFields::GetInt(OSType key, int32_t def) const {
  auto it = fValues.find(key);
  return it != fValues.end() && it->second.kind == kFieldKindInt ? it->second.number : def;
}

std::string CViewFields::GetText(OSType key, const std::string& def) const {
  auto it = fValues.find(key);
  return it != fValues.end() && it->second.kind == kFieldKindText ? it->second.text : def;
}

// A single text counts as a list of one, so a layout may give one item without the list form; an
// int field gives an empty list.
std::vector<std::string> CViewFields::GetTexts(OSType key) const {
  auto it = fValues.find(key);
  if (it == fValues.end()) return {};
  if (it->second.kind == kFieldKindTexts) return it->second.texts;
  if (it->second.kind == kFieldKindText) return {it->second.text};
  return {};
}

// The slot is reset before it is filled, so a key that held a text earlier keeps no stale text
// beside its new number.
void CViewFields::SetInt(OSType key, int32_t v) {
  Value& x = fValues[key];
  x = Value{};
  x.kind = kFieldKindInt;
  x.number = v;
}

void CViewFields::SetText(OSType key, const std::string& v) {
  Value& x = fValues[key];
  x = Value{};
  x.kind = kFieldKindText;
  x.text = v;
}

void CViewFields::SetTexts(OSType key, const std::vector<std::string>& v) {
  Value& x = fValues[key];
  x = Value{};
  x.kind = kFieldKindTexts;
  x.texts = v;
}

namespace {

constexpr int kMaxDepth = 64;

class CReader {
 public:
  explicit CReader(const std::string& b) : fBytes(b) {}
  [[noreturn]] static void Bad() { ThrowCException(badFileFormat); }
  void Need(size_t n) const {
    // Subtracting keeps the test free of overflow: fPos never passes the size, whereas fPos + n
    // could wrap for a very large n.
    if (n > fBytes.size() - fPos) Bad();
  }
  uint32_t U(int n) {
    Need(size_t(n));
    uint32_t v = 0;
    // The bytes 01 2C give 0x01 and then 0x012C, which is 300. Without the cast to uint8_t a byte
    // of 0x80 or more would be sign-extended where char is signed.
    for (int i = 0; i < n; ++i) v = (v << 8) | uint8_t(fBytes[fPos++]);
    return v;
  }
  int16_t I16() { return int16_t(U(2)); }
  int32_t I32() { return int32_t(U(4)); }
  std::string Bytes(size_t n) {
    Need(n);
    std::string s = fBytes.substr(fPos, n);
    fPos += n;
    return s;
  }
  std::string PString() { return Bytes(U(1)); }
  std::string Text() { return Bytes(U(2)); }
  // A count of records each at least minBytes long: checked against what is left.
  size_t Count(size_t minBytes) {
    // The check comes before a caller reserves memory or loops on the count. With 20 bytes left
    // and minBytes 5, a count of 4 passes and 5 fails.
    int16_t n = I16();
    if (n < 0 || size_t(n) * minBytes > fBytes.size() - fPos) Bad();
    return size_t(n);
  }
  bool AtEnd() const { return fPos == fBytes.size(); }

 private:
  const std::string& fBytes;
  size_t fPos = 0;
};

SizeDeterminer ReadDeterminer(CReader& r) {
  int16_t d = r.I16();
  if (d < sizeSuperView || d > sizeFixed) CReader::Bad();
  return SizeDeterminer(d);
}

CViewFields ReadFields(CReader& r) {
  CViewFields f;
  // The smallest field is five bytes: four of key and one of kind.
  size_t n = r.Count(5);
  for (size_t i = 0; i < n; ++i) {
    // A key that occurs twice keeps its last value, since the setters replace what is there.
    OSType key = r.U(4);
    switch (r.U(1)) {
      case kFieldKindInt: f.SetInt(key, r.I32()); break;
      case kFieldKindText: f.SetText(key, r.Text()); break;
      case kFieldKindTexts: {
        size_t m = r.Count(2);
        std::vector<std::string> texts;
        texts.reserve(m);
        for (size_t k = 0; k < m; ++k) texts.push_back(r.Text());
        f.SetTexts(key, texts);
        break;
      }
      default: CReader::Bad();
    }
  }
  return f;
}

ViewTemplate ReadView(CReader& r, int depth) {
  // The root is at depth 0, so a record at depth 64 is still read and one at 65 is refused. This
  // bounds the recursion, and so the stack, whatever the data says.
  if (depth > kMaxDepth) CReader::Bad();
  ViewTemplate v;
  v.className = r.PString();
  v.id = r.U(4);
  v.location.v = r.I32();
  v.location.h = r.I32();
  v.size.v = r.I32();
  v.size.h = r.I32();
  // A layout places windows and views on a screen: its locations and sizes lie within the 16-bit
  // drawing coordinates, so that the frames' edges and their differences (the geometry of the
  // views made) stay far from the 32-bit limits.
  for (int32_t c : {v.location.v, v.location.h})
    if (c < INT16_MIN || c > INT16_MAX) CReader::Bad();
  for (int32_t c : {v.size.v, v.size.h})
    if (c < 0 || c > INT16_MAX) CReader::Bad();
  v.hDeterminer = ReadDeterminer(r);
  v.vDeterminer = ReadDeterminer(r);
  v.flags = uint16_t(r.U(2));
  v.userValue = r.I32();
  v.fields = ReadFields(r);
  // A grid's row height and column width are sizes too, and its counts of rows and columns are
  // held to as many: a grid laid out as thousands of columns each thousands of pixels wide had its
  // edge at the 32-bit limit, and the margins and locations added to it overflowed.
  for (OSType key : {kFieldRowHeight, kFieldColumnWidth, kFieldRows, kFieldColumns}) {
    // An absent key, or one that is not an int, reads as 0 and passes.
    const int32_t c = v.fields.GetInt(key, 0);
    if (c < 0 || c > INT16_MAX) CReader::Bad();
  }
  // An empty name (1), the identifier (4) and a field count of zero (2) make the least behaviour,
  // 7 bytes.
  size_t nb = r.Count(7);
  for (size_t i = 0; i < nb; ++i) {
    BehaviorTemplate b;
    b.className = r.PString();
    b.id = r.U(4);
    b.fields = ReadFields(r);
    v.behaviors.push_back(std::move(b));
  }
  // The least view record is 37 bytes: name 1, identifier 4, location and size 16, determiners 4,
  // flags 2, user value 4, and three counts of 2.
  size_t ns = r.Count(37);
  for (size_t i = 0; i < ns; ++i) v.subviews.push_back(ReadView(r, depth + 1));
  return v;
}

void Put(std::string& out, uint32_t v, int n) {
  // The highest of the n bytes goes out first: 0x0300 in two bytes becomes 03 00. Negative numbers
  // arrive cast to uint32_t and keep their bit pattern, so I32 restores them.
  for (int i = n - 1; i >= 0; --i) out.push_back(char(v >> (8 * i)));
}

void PutText(std::string& out, const std::string& s) {
  if (s.size() > 0xFFFF) ThrowCException(paramErr);
  Put(out, uint32_t(s.size()), 2);
  out += s;
}

void PutPString(std::string& out, const std::string& s) {
  if (s.size() > 255) ThrowCException(paramErr);
  out.push_back(char(s.size()));
  out += s;
}

void WriteFields(std::string& out, const CViewFields& f) {
  Put(out, uint32_t(f.Values().size()), 2);
  // Values() is an ordered map, so fields come out by ascending key, whatever order they were set
  // in.
  for (const auto& [key, v] : f.Values()) {
    Put(out, key, 4);
    out.push_back(char(v.kind));
    if (v.kind == kFieldKindInt) Put(out, uint32_t(v.number), 4);
    else if (v.kind == kFieldKindText) PutText(out, v.text);
    else {
      Put(out, uint32_t(v.texts.size()), 2);
      for (const std::string& t : v.texts) PutText(out, t);
    }
  }
}

void WriteView(std::string& out, const ViewTemplate& v) {
  PutPString(out, v.className);
  Put(out, v.id, 4);
  Put(out, uint32_t(v.location.v), 4);
  Put(out, uint32_t(v.location.h), 4);
  Put(out, uint32_t(v.size.v), 4);
  Put(out, uint32_t(v.size.h), 4);
  Put(out, uint32_t(v.hDeterminer), 2);
  Put(out, uint32_t(v.vDeterminer), 2);
  Put(out, v.flags, 2);
  Put(out, uint32_t(v.userValue), 4);
  WriteFields(out, v.fields);
  Put(out, uint32_t(v.behaviors.size()), 2);
  for (const BehaviorTemplate& b : v.behaviors) {
    PutPString(out, b.className);
    Put(out, b.id, 4);
    WriteFields(out, b.fields);
  }
  Put(out, uint32_t(v.subviews.size()), 2);
  for (const ViewTemplate& s : v.subviews) WriteView(out, s);
}

}  // namespace

ViewTemplate ParseViewResource(const std::string& bytes) {
  CReader r(bytes);
  if (r.I16() != kViewResourceVersion) CReader::Bad();
  ViewTemplate v = ReadView(r, 0);
  if (!r.AtEnd()) CReader::Bad();
  return v;
}

std::string WriteViewResource(const ViewTemplate& root) {
  std::string out;
  Put(out, uint16_t(kViewResourceVersion), 2);
  WriteView(out, root);
  return out;
}
