/*
 * Turns a readable resource source into binary resource entries appended to a ResourceFileImage.
 * The Lexer splits the text into tokens, and the Compiler, a recursive descent parser that holds
 * one token ahead, reads statements and appends each field's bytes in big-endian order to the
 * resource being built. An include runs a nested Compiler on the other file, sharing the image and
 * the table of defined names. Parts that are preceded by their count (string lists, item lists,
 * behaviours, subviews) are gathered in a string of their own first. The first error ends the
 * compilation by throwing ResourceCompileError with file name and line, and resources finished
 * before it stay in the image.
 */
#include "tools/rescomp/ResourceCompiler.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/core/FixedMath.h"
#include "platform/core/TextUtils.h"

namespace {

// The files read while compiling, for the build's dependency file; null when nobody asks.
std::vector<std::filesystem::path>* gDependencies = nullptr;

// Included files and the files of 'file' fields are noted once they have been opened; the main
// source is noted before it is opened.
void NoteDependency(const std::filesystem::path& p) {
  if (gDependencies != nullptr) gDependencies->push_back(p);
}

// The lexer does not tell keywords from defined names: both are Word, and the place in the grammar
// decides which is meant.
enum class Tok { End, Word, Number, String, CharConst, LBrace, RBrace };

struct Token {
  // A default token is End, so Next returns an untouched one at the end of the text and goes on
  // doing so if called again.
  Tok kind = Tok::End;
  std::string text;  // word, decoded string bytes (Mac OS Roman) or char constant
  int line = 0;
};

class Lexer {
 public:
  Lexer(const std::string& text, std::string name) : fText(text), fName(std::move(name)) {}

  Token Next() {
    SkipSpace();
    Token t;
    t.line = fLine;
    if (fPos >= fText.size()) return t;
    char c = fText[fPos];
    if (c == '{') {
      ++fPos;
      t.kind = Tok::LBrace;
    } else if (c == '}') {
      ++fPos;
      t.kind = Tok::RBrace;
    } else if (c == '"') {
      t.kind = Tok::String;
      t.text = ReadString();
    } else if (c == '\'') {
      t.kind = Tok::CharConst;
      t.text = ReadCharConst();
    } else if (std::isdigit(uint8_t(c)) || c == '-' || c == '+' || c == '.') {
      t.kind = Tok::Number;
      // Takes letters and dots along with digits, so 0x1F and 2.5 are each one token. Whether the
      // text is a number is settled later by Integer or Real: 12ab is one token here and is
      // refused there.
      size_t start = fPos++;
      while (fPos < fText.size() && (std::isalnum(uint8_t(fText[fPos])) || fText[fPos] == '.'))
        ++fPos;
      t.text = fText.substr(start, fPos - start);
    } else if (std::isalpha(uint8_t(c)) || c == '_') {
      t.kind = Tok::Word;
      size_t start = fPos;
      while (fPos < fText.size() && (std::isalnum(uint8_t(fText[fPos])) || fText[fPos] == '_'))
        ++fPos;
      t.text = fText.substr(start, fPos - start);
    } else {
      Fail(t.line, std::string("unexpected character '") + c + "'");
    }
    return t;
  }

  [[noreturn]] void Fail(int line, const std::string& message) const {
    throw ResourceCompileError(fName + ":" + std::to_string(line) + ": " + message);
  }

 private:
  // A comment is skipped up to its newline but not past it, so that the newline branch still
  // counts the line; error messages depend on that count.
  void SkipSpace() {
    while (fPos < fText.size()) {
      char c = fText[fPos];
      if (c == '\n') {
        ++fLine;
        ++fPos;
      } else if (std::isspace(uint8_t(c))) {
        ++fPos;
      } else if (c == '#') {
        while (fPos < fText.size() && fText[fPos] != '\n') ++fPos;
      } else {
        break;
      }
    }
  }

  // A quoted string: UTF-8 in the source, Mac OS Roman in the result; \xHH is a raw byte.
  std::string ReadString() {
    // A string cannot run over a line end, so the line at the opening quote is the right one for
    // each message below.
    int line = fLine;
    ++fPos;
    std::string out, pending;
    // Converts the plain characters gathered so far. They are converted as a run because one UTF-8
    // character can be several bytes. Converting the result back and comparing finds characters
    // that Mac OS Roman lacks, which would otherwise be changed unnoticed.
    auto flush = [&] {
      std::string converted = UTF8ToMacRoman(pending);
      if (MacRomanToUTF8(converted) != pending) Fail(line, "a character has no Mac OS Roman form");
      out += converted;
      pending.clear();
    };
    while (true) {
      if (fPos >= fText.size() || fText[fPos] == '\n') Fail(line, "unterminated string");
      char c = fText[fPos++];
      if (c == '"') break;
      if (c != '\\') {
        pending.push_back(c);
        continue;
      }
      if (fPos >= fText.size()) Fail(line, "unterminated string");
      char e = fText[fPos++];
      switch (e) {
        case 'n': pending.push_back('\n'); break;
        case 'r': pending.push_back('\r'); break;
        case 't': pending.push_back('\t'); break;
        case '\\': pending.push_back('\\'); break;
        case '"': pending.push_back('"'); break;
        case 'x': {
          if (fPos + 2 > fText.size()) Fail(line, "bad \\x escape");
          std::string hex = fText.substr(fPos, 2);
          char* end = nullptr;
          long v = std::strtol(hex.c_str(), &end, 16);
          // Both characters must have been used: for \x4g the conversion stops after the 4, and
          // the escape is refused.
          if (end != hex.c_str() + 2) Fail(line, "bad \\x escape");
          fPos += 2;
          // The text before the escape has to go out first to keep the order of the bytes. The
          // escaped byte then goes straight to the result, since conversion would treat it as
          // UTF-8.
          flush();
          out.push_back(char(v));
          break;
        }
        default: Fail(line, std::string("unknown escape \\") + e);
      }
    }
    flush();
    return out;
  }

  // Takes the characters between the quotes as they stand: no escapes and no conversion, with the
  // length counted in source bytes. Spaces count, so a three-letter type needs its trailing space,
  // as in 'snd '.
  std::string ReadCharConst() {
    int line = fLine;
    ++fPos;
    size_t end = fText.find('\'', fPos);
    if (end == std::string::npos || end - fPos != 4) Fail(line, "a four-character code needs four characters");
    std::string s = fText.substr(fPos, 4);
    fPos = end + 1;
    return s;
  }

  // Only a reference: the text has to outlive the lexer, and so the Compiler that owns it.
  const std::string& fText;
  std::string fName;
  size_t fPos = 0;
  int fLine = 1;
};

class Compiler {
 public:
  // The image and the defines belong to the caller and are shared with nested compilers. A name
  // defined in an included file is therefore known after the include, and a resource defined in
  // two files is found to be a duplicate. The first token is read here, because the parsing
  // methods expect fTok to be filled.
  Compiler(const std::string& text, std::filesystem::path baseDir, std::string name,
           ResourceFileImage& image, std::map<std::string, int64_t>& defines, int depth)
      : fLex(text, name), fBase(std::move(baseDir)), fImage(image), fDefines(defines), fDepth(depth) {
    Advance();
  }

  void Run() {
    while (fTok.kind != Tok::End) {
      std::string word = ExpectWord();
      if (word == "resource") {
        Resource();
      } else if (word == "include") {
        Token path = Expect(Tok::String, "a file name");
        // The main source has depth 0. The limit also ends a file that includes itself, which
        // would otherwise recurse without end.
        if (fDepth > 16) Fail("includes nested too deeply");
        // Paths are relative to the folder of the file that names them, which is why the nested
        // compiler gets p's own folder as its base.
        std::filesystem::path p = fBase / path.text;
        std::ifstream in(p, std::ios::binary);
        if (!in) Fail("cannot read " + p.string());
        NoteDependency(p);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        Compiler(text, p.parent_path(), p.filename().string(), fImage, fDefines, fDepth + 1).Run();
      } else if (word == "define") {
        std::string name = ExpectWord();
        // The value may itself be a four-character code or a name defined earlier. Defining a name
        // again replaces its value for what follows.
        fDefines[name] = Integer();
      } else {
        Fail("expected 'resource', 'include' or 'define', found '" + word + "'");
      }
    }
  }

 private:
  void Advance() { fTok = fLex.Next(); }
  // Reports the line of the token still waiting to be parsed. Integer, IntegerIn and Real have
  // already moved past the value they refuse, so they keep its line and call the lexer's Fail
  // instead.
  [[noreturn]] void Fail(const std::string& m) { fLex.Fail(fTok.line, m); }

  // Returns a copy, since Advance overwrites fTok with the next token.
  Token Expect(Tok kind, const char* what) {
    if (fTok.kind != kind) Fail(std::string("expected ") + what);
    Token t = fTok;
    Advance();
    return t;
  }
  std::string ExpectWord() { return Expect(Tok::Word, "a keyword").text; }

  // Accepts a number, a four-character code or a defined name, so each of these can stand wherever
  // a field wants an integer.
  int64_t Integer() {
    Token t = fTok;
    Advance();
    if (t.kind == Tok::CharConst) {
      const std::string& s = t.text;
      return int64_t(MakeOSType(s[0], s[1], s[2], s[3]));
    }
    if (t.kind == Tok::Word) {
      auto it = fDefines.find(t.text);
      if (it == fDefines.end()) fLex.Fail(t.line, "unknown name '" + t.text + "'");
      return it->second;
    }
    if (t.kind != Tok::Number) fLex.Fail(t.line, "expected a number");
    // strtoll reports overflow only through errno and never clears it, so an older error would
    // make a good number fail.
    errno = 0;
    char* end = nullptr;
    // Base 0 lets the prefix choose: 0x10 is 16, and 010 is octal, 8. A lone sign converts
    // nothing, leaves end at the sign and is refused below.
    long long v = std::strtoll(t.text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') fLex.Fail(t.line, "bad integer '" + t.text + "'");
    return v;
  }

  // Both limits are included. The check is on the resulting value, so defined names and codes must
  // fit the field too; this is what lets callers cut the value to the field's width without losing
  // bits.
  int64_t IntegerIn(int64_t lo, int64_t hi) {
    int line = fTok.line;
    int64_t v = Integer();
    if (v < lo || v > hi) fLex.Fail(line, "value " + std::to_string(v) + " out of range");
    return v;
  }

  // Takes number tokens only; defined names and four-character codes are not looked up here.
  double Real() {
    Token t = Expect(Tok::Number, "a number");
    char* end = nullptr;
    double v = std::strtod(t.text.c_str(), &end);
    if (*end != '\0') fLex.Fail(t.line, "bad number '" + t.text + "'");
    return v;
  }

  // Writes the lowest 'bytes' bytes of v, highest first, whatever the host's byte order. Negative
  // values arrive in two's complement: -2 in two bytes gives FF FE.
  static void PutBE(std::string& out, uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) out.push_back(char(v >> (8 * i)));
  }

  void Resource() {
    Token type = Expect(Tok::CharConst, "a resource type such as 'STR#'");
    int64_t id = IntegerIn(-32768, 32767);
    ResourceEntry e;
    e.type = MakeOSType(type.text[0], type.text[1], type.text[2], type.text[3]);
    e.id = ResID(id);
    if (fTok.kind == Tok::String) {
      e.name = fTok.text;
      // Kept apart from the text, so that a resource with the empty name "" differs from one
      // without a name.
      e.hasName = true;
      Advance();
    }
    // The image is searched, not just this source, so entries it held before the compilation count
    // as well.
    if (fImage.Find(e.type, e.id) != nullptr)
      Fail("resource '" + type.text + "' " + std::to_string(id) + " is defined twice");
    Expect(Tok::LBrace, "'{'");
    Fields(e.data);
    // Added only when its closing brace has been read, so an error inside the braces leaves no
    // half-built entry.
    fImage.Entries().push_back(std::move(e));
  }

  // Fields up to and including the closing brace.
  void Fields(std::string& out) {
    while (fTok.kind != Tok::RBrace) {
      if (fTok.kind == Tok::End) Fail("missing '}'");
      Field(out);
    }
    Advance();
  }

  void Field(std::string& out) {
    std::string w = ExpectWord();
    if (w == "int8") PutBE(out, uint64_t(IntegerIn(-128, 127)), 1);
    else if (w == "uint8") PutBE(out, uint64_t(IntegerIn(0, 255)), 1);
    else if (w == "int16") PutBE(out, uint64_t(IntegerIn(-32768, 32767)), 2);
    else if (w == "uint16") PutBE(out, uint64_t(IntegerIn(0, 65535)), 2);
    else if (w == "int32") PutBE(out, uint64_t(IntegerIn(INT32_MIN, INT32_MAX)), 4);
    else if (w == "uint32" || w == "ostype") PutBE(out, uint64_t(IntegerIn(0, UINT32_MAX)), 4);
    else if (w == "bool") {
      std::string b = ExpectWord();
      if (b != "true" && b != "false") Fail("expected true or false");
      out.push_back(b == "true" ? 1 : 0);
    } else if (w == "fixed") PutBE(out, uint32_t(X2Fix(Real())), 4);
    else if (w == "float32") {
      float f = float(Real());
      // The bit pattern is copied into an integer so that PutBE can write it in a fixed byte
      // order; float64 does the same.
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      PutBE(out, bits, 4);
    } else if (w == "float64") {
      double d = Real();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      PutBE(out, bits, 8);
    } else if (w == "pstring") {
      // The limit comes from the single length byte. It counts bytes after conversion to Mac OS
      // Roman, so an accented letter counts as one.
      std::string s = Expect(Tok::String, "a string").text;
      if (s.size() > 255) Fail("string longer than 255 bytes");
      out.push_back(char(s.size()));
      out += s;
    } else if (w == "fixedpstring") {
      int64_t n = IntegerIn(1, 255);
      std::string s = Expect(Tok::String, "a string").text;
      if (int64_t(s.size()) >= n) Fail("string does not fit its field");
      out.push_back(char(s.size()));
      out += s;
      out.append(size_t(n) - s.size(), '\0');
    } else if (w == "cstring") {
      out += Expect(Tok::String, "a string").text;
      out.push_back('\0');
    } else if (w == "chars") {
      out += Expect(Tok::String, "a string").text;
    } else if (w == "hex") {
      std::string h = Expect(Tok::String, "hex digits").text;
      std::string digits;
      // White space may group the digits freely: "0A FF" and "0AFF" both give the two bytes 0A and
      // FF.
      for (char c : h)
        if (!std::isspace(uint8_t(c))) digits.push_back(c);
      if (digits.size() % 2 != 0) Fail("odd number of hex digits");
      for (size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        std::string pair = digits.substr(i, 2);
        long v = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0') Fail("bad hex digits");
        out.push_back(char(v));
      }
    } else if (w == "bytemap") {
      // 256 bytes indexed by a character code: every entry zero or its own code, then the
      // listed characters set to a value or mapped to the characters at the same places.
      std::string base = ExpectWord();
      if (base != "zero" && base != "identity") Fail("expected zero or identity");
      std::string table(256, '\0');
      if (base == "identity")
        for (int i = 0; i < 256; ++i) table[size_t(i)] = char(i);
      Expect(Tok::LBrace, "'{'");
      while (fTok.kind == Tok::String) {
        std::string from = fTok.text;
        Advance();
        // The token after the first string decides the form. "ab" "AB" maps a to A and b to B,
        // while "ab" 7 sets both entries to 7. Entries are applied in order, so a later one wins
        // for a character listed twice.
        if (fTok.kind == Tok::String) {
          std::string to = fTok.text;
          if (to.size() != from.size()) Fail("the two strings of a mapping differ in length");
          Advance();
          // The index goes through uint8_t because char may be signed, and codes from 128 up would
          // then index below the table.
          for (size_t i = 0; i < from.size(); ++i) table[uint8_t(from[i])] = to[i];
        } else {
          char v = char(IntegerIn(0, 255));
          for (char c : from) table[uint8_t(c)] = v;
        }
      }
      Expect(Tok::RBrace, "a string or '}'");
      out += table;
    } else if (w == "point") {
      for (int i = 0; i < 2; ++i) PutBE(out, uint64_t(IntegerIn(-32768, 32767)), 2);
    } else if (w == "rect") {
      for (int i = 0; i < 4; ++i) PutBE(out, uint64_t(IntegerIn(-32768, 32767)), 2);
    } else if (w == "rgb") {
      for (int i = 0; i < 3; ++i) PutBE(out, uint64_t(IntegerIn(0, 65535)), 2);
    } else if (w == "pad") {
      out.append(size_t(IntegerIn(0, 1 << 20)), '\0');
    } else if (w == "align") {
      // Alignment is counted from the start of 'out'. That is the resource's data at the top
      // level, but inside a list it is the list's own body, without its count. With n at 4 and 6
      // bytes written, two zeros follow.
      int64_t n = IntegerIn(1, 1 << 16);
      while (out.size() % size_t(n) != 0) out.push_back('\0');
    } else if (w == "stringlist") {
      Expect(Tok::LBrace, "'{'");
      // The count stands before the strings but is known only after them, so they wait in body. {
      // "a" "bc" } becomes 00 02, 01 61, 02 62 63.
      std::string body;
      int count = 0;
      while (fTok.kind == Tok::String) {
        if (fTok.text.size() > 255) Fail("string longer than 255 bytes");
        body.push_back(char(fTok.text.size()));
        body += fTok.text;
        ++count;
        Advance();
      }
      Expect(Tok::RBrace, "a string or '}'");
      if (count > 32767) Fail("too many strings");
      PutBE(out, uint64_t(count), 2);
      out += body;
    } else if (w == "list16" || w == "list32") {
      Expect(Tok::LBrace, "'{'");
      std::string body;
      int64_t count = 0;
      while (fTok.kind == Tok::Word && fTok.text == "item") {
        Advance();
        Expect(Tok::LBrace, "'{'");
        // Reads the item's fields and its closing brace. Items follow each other without
        // separators: a list16 of two items, int8 5 and int8 6, becomes 00 02 05 06. A list within
        // an item gathers its own body in the same way.
        Fields(body);
        ++count;
      }
      Expect(Tok::RBrace, "'item' or '}'");
      PutBE(out, uint64_t(count), w == "list16" ? 2 : 4);
      out += body;
    } else if (w == "view") {
      // This word is written once, before the outermost view; subviews are written by ViewRecord
      // itself and do not repeat it.
      PutBE(out, 0x0300, 2);
      ViewRecord(out, 0);
    } else if (w == "file") {
      std::filesystem::path p = fBase / Expect(Tok::String, "a file name").text;
      std::ifstream in(p, std::ios::binary);
      if (!in) Fail("cannot read " + p.string());
      NoteDependency(p);
      std::stringstream ss;
      ss << in.rdbuf();
      out += ss.str();
    } else {
      Fail("unknown field '" + w + "'");
    }
  }

  // ---- 'View' records (the layout of platform/framework/ViewResource.h) ----

  struct FieldValue {
    // The number is also written to the output as the value's tag, and tells PutFields which of
    // the members below holds the value.
    uint8_t kind = 1;  // 1 int32, 2 text, 3 texts
    int64_t number = 0;
    std::string text;
    std::vector<std::string> texts;
  };
  using FieldMap = std::map<uint32_t, FieldValue>;

  // k must have at least four characters; the keys in the table of NamedField have exactly four.
  static uint32_t Key(const char* k) { return MakeOSType(k[0], k[1], k[2], k[3]); }

  // A value given as a word from a table, or as an integer.
  int64_t WordOrInteger(const std::vector<std::pair<const char*, int64_t>>& words) {
    // The table comes before the defines, so a table word keeps its meaning even where a name
    // spelled the same has been defined.
    if (fTok.kind == Tok::Word) {
      for (const auto& [name, v] : words)
        if (fTok.text == name) {
          Advance();
          return v;
        }
      if (fTok.text == "true" || fTok.text == "false") {
        bool b = fTok.text == "true";
        Advance();
        return b ? 1 : 0;
      }
    }
    // The range covers signed and unsigned 32-bit values alike, as the field is four bytes either
    // way: -1 and 4294967295 are written the same.
    return IntegerIn(INT32_MIN, UINT32_MAX);
  }

  void AddField(FieldMap& fields, uint32_t key, FieldValue v) {
    // Compares keys, not words, so 'title' followed by a generic field with the key 'titl' is
    // refused as well.
    if (fields.count(key)) Fail("field '" + OSTypeToString(key) + "' given twice");
    fields[key] = std::move(v);
  }

  FieldValue IntValue(int64_t n) {
    FieldValue v;
    v.number = n;
    return v;
  }
  FieldValue TextValue() {
    FieldValue v;
    v.kind = 2;
    v.text = Expect(Tok::String, "a string").text;
    // The length is written in two bytes.
    if (v.text.size() > 0xFFFF) Fail("text longer than 65535 bytes");
    return v;
  }
  FieldValue TextsValue() {
    FieldValue v;
    v.kind = 3;
    Expect(Tok::LBrace, "'{'");
    while (fTok.kind == Tok::String) {
      if (fTok.text.size() > 0xFFFF) Fail("text longer than 65535 bytes");
      v.texts.push_back(fTok.text);
      Advance();
    }
    Expect(Tok::RBrace, "a string or '}'");
    if (v.texts.size() > 32767) Fail("too many texts");
    return v;
  }
  // A generic value: a string, a list of strings, or an integer.
  FieldValue AnyValue() {
    if (fTok.kind == Tok::String) return TextValue();
    if (fTok.kind == Tok::LBrace) return TextsValue();
    return IntValue(WordOrInteger({}));
  }

  // Named fields: the word, its key and how its value is written.
  bool NamedField(const std::string& w, FieldMap& fields) {
    enum K { Int, Text, Texts };
    static const std::vector<std::pair<const char*, int64_t>> kKinds = {
        {"document", 0}, {"dialog", 1}, {"modal", 2}, {"floating", 3}, {"plain", 4}};
    static const std::vector<std::pair<const char*, int64_t>> kJustify = {{"left", 0}, {"center", 1}, {"right", -1}};
    static const std::vector<std::pair<const char*, int64_t>> kFonts = {
        {"system", 0}, {"application", 1}, {"geneva", 3}, {"monaco", 4}, {"times", 20}, {"helvetica", 21}, {"courier", 22}};
    struct Named {
      const char* word;
      const char* key;
      K kind;
      const std::vector<std::pair<const char*, int64_t>>* words;
    };
    static const Named kNamed[] = {
        {"title", "titl", Text, nullptr},        {"text", "text", Text, nullptr},
        {"kind", "wknd", Int, &kKinds},          {"firsttarget", "targ", Int, nullptr},
        {"closebox", "clos", Int, nullptr},      {"resizable", "rsiz", Int, nullptr},
        {"value", "valu", Int, nullptr},         {"minimum", "mini", Int, nullptr},
        {"maximum", "maxi", Int, nullptr},       {"event", "evnt", Int, nullptr},
        {"default", "dflt", Int, nullptr},       {"cancel", "cncl", Int, nullptr},
        {"menu", "menu", Int, nullptr},          {"items", "item", Texts, nullptr},
        {"fontsize", "fsiz", Int, nullptr},      {"face", "face", Int, nullptr},
        {"justify", "just", Int, &kJustify},     {"maxchars", "mxch", Int, nullptr},
        {"multiline", "mlin", Int, nullptr},     {"picture", "pict", Int, nullptr},
        {"icon", "icon", Int, nullptr},          {"rowheight", "rowh", Int, nullptr},
        {"columnwidth", "colw", Int, nullptr},   {"rows", "rows", Int, nullptr},
        {"columns", "cols", Int, nullptr},       {"single", "sing", Int, nullptr},
        {"environment", "envr", Text, nullptr},  {"adorners", "adrn", Texts, nullptr},
        {"modal", "modl", Int, nullptr},
    };
    // Handled ahead of the table because the key depends on the kind of value: a string is stored
    // under 'fnam', a number or font word under 'font'.
    if (w == "font") {
      // A font by number (or classic name word), or by family name as a string.
      if (fTok.kind == Tok::String) AddField(fields, Key("fnam"), TextValue());
      else AddField(fields, Key("font"), IntValue(WordOrInteger(kFonts)));
      return true;
    }
    // A word that is not in the table returns false with nothing read, which leaves the error to
    // the caller, who knows whether a view or a behaviour is being read.
    for (const Named& n : kNamed) {
      if (w != n.word) continue;
      if (n.kind == Text) AddField(fields, Key(n.key), TextValue());
      else if (n.kind == Texts) AddField(fields, Key(n.key), TextsValue());
      else AddField(fields, Key(n.key), IntValue(n.words ? WordOrInteger(*n.words) : WordOrInteger({})));
      return true;
    }
    return false;
  }

  // Writes a two-byte count, then for each field its key, its kind byte and its value. The map is
  // sorted, so fields come out in order of their keys, not in source order. A lone 'value 5'
  // becomes 00 01, 'valu', 01, 00 00 00 05.
  void PutFields(std::string& out, const FieldMap& fields) {
    PutBE(out, fields.size(), 2);
    for (const auto& [key, v] : fields) {
      PutBE(out, key, 4);
      out.push_back(char(v.kind));
      if (v.kind == 1) {
        PutBE(out, uint64_t(v.number), 4);
      } else if (v.kind == 2) {
        PutBE(out, v.text.size(), 2);
        out += v.text;
      } else {
        PutBE(out, v.texts.size(), 2);
        for (const std::string& t : v.texts) {
          PutBE(out, t.size(), 2);
          out += t;
        }
      }
    }
  }

  // A name with characters that a bare word cannot hold may be given as a string. The limit of 255
  // comes from the length byte written before it.
  std::string ClassName() {
    if (fTok.kind != Tok::Word && fTok.kind != Tok::String) Fail("expected a class name");
    std::string name = fTok.text;
    Advance();
    if (name.empty() || name.size() > 255) Fail("bad class name");
    return name;
  }

  // Fields of a behaviour block: named or generic ('field').
  FieldMap FieldBlock() {
    FieldMap fields;
    Expect(Tok::LBrace, "'{'");
    while (fTok.kind != Tok::RBrace) {
      std::string w = ExpectWord();
      if (w == "field") {
        uint32_t key = uint32_t(IntegerIn(0, UINT32_MAX));
        AddField(fields, key, AnyValue());
      } else if (!NamedField(w, fields)) {
        Fail("unknown behaviour field '" + w + "'");
      }
    }
    Advance();
    return fields;
  }

  // Reads one view and appends its record to 'out', calling itself for subviews. The words between
  // the braces may come in any order, because the values are collected first and written in the
  // record's fixed order at the end.
  void ViewRecord(std::string& out, int depth) {
    if (depth > 64) Fail("views nested too deeply");
    std::string className = ClassName();
    uint32_t id = uint32_t(IntegerIn(0, UINT32_MAX));
    int64_t loc[2] = {0, 0}, size[2] = {0, 0};
    // Both directions start as 'fixed', number 5 in the table below.
    int64_t det[2] = {5, 5};
    // The two low bits start set and are cleared by 'hidden' and 'disabled'; 'wantstarget' and
    // 'dismisses' set bits that start clear.
    uint16_t flags = 0x0003;
    int64_t user = 0;
    FieldMap fields;
    std::string behaviors, subviews;
    int behaviorCount = 0, subviewCount = 0;
    static const std::vector<std::pair<const char*, int64_t>> kDeterminers = {
        {"superview", 0}, {"relsuperview", 1}, {"page", 2}, {"fillpages", 3}, {"variable", 4}, {"fixed", 5}};
    Expect(Tok::LBrace, "'{'");
    while (fTok.kind != Tok::RBrace) {
      if (fTok.kind == Tok::End) Fail("missing '}'");
      std::string w = ExpectWord();
      if (w == "location") {
        loc[0] = IntegerIn(INT32_MIN, INT32_MAX);
        loc[1] = IntegerIn(INT32_MIN, INT32_MAX);
      } else if (w == "size") {
        size[0] = IntegerIn(0, INT32_MAX);
        size[1] = IntegerIn(0, INT32_MAX);
      } else if (w == "frame") {
        // Given as top, left, bottom, right, and turned into location and size: frame 10 20 110
        // 220 gives location 10, 20 and size 100, 200. It sets the same values as 'location' and
        // 'size', so whichever comes later in the source counts.
        int64_t t = IntegerIn(INT32_MIN, INT32_MAX), l = IntegerIn(INT32_MIN, INT32_MAX);
        int64_t b = IntegerIn(INT32_MIN, INT32_MAX), r = IntegerIn(INT32_MIN, INT32_MAX);
        if (b < t || r < l) Fail("frame with its bottom above its top or its right left of its left");
        loc[0] = t;
        loc[1] = l;
        size[0] = b - t;
        size[1] = r - l;
      } else if (w == "determiners") {
        for (int i = 0; i < 2; ++i) {
          det[i] = WordOrInteger(kDeterminers);
          // Needed because a plain integer is accepted in place of a table word.
          if (det[i] < 0 || det[i] > 5) Fail("size determiner out of range");
        }
      } else if (w == "hidden") {
        flags &= uint16_t(~0x0001);
      } else if (w == "disabled") {
        flags &= uint16_t(~0x0002);
      } else if (w == "wantstarget") {
        flags |= 0x0004;
      } else if (w == "dismisses") {
        flags |= 0x0008;
      } else if (w == "user") {
        user = IntegerIn(INT32_MIN, INT32_MAX);
      } else if (w == "field") {
        uint32_t key = uint32_t(IntegerIn(0, UINT32_MAX));
        AddField(fields, key, AnyValue());
      } else if (w == "behavior") {
        std::string name = ClassName();
        uint32_t bid = uint32_t(IntegerIn(0, UINT32_MAX));
        // The block is read completely before anything is appended, and behaviours are encoded one
        // after another in source order.
        FieldMap bf = FieldBlock();
        behaviors.push_back(char(name.size()));
        behaviors += name;
        PutBE(behaviors, bid, 4);
        PutFields(behaviors, bf);
        ++behaviorCount;
      } else if (w == "view") {
        // The subview's whole record goes into a separate string, since this view's own header and
        // the number of subviews must come before it. Subviews keep their source order.
        ViewRecord(subviews, depth + 1);
        ++subviewCount;
      } else if (!NamedField(w, fields)) {
        Fail("unknown view field '" + w + "'");
      }
    }
    Advance();
    if (behaviorCount > 32767 || subviewCount > 32767) Fail("too many behaviours or subviews");
    // From here on the order and widths are the stored format, so a change must be matched by
    // whatever reads these records.
    out.push_back(char(className.size()));
    out += className;
    PutBE(out, id, 4);
    PutBE(out, uint64_t(loc[0]), 4);
    PutBE(out, uint64_t(loc[1]), 4);
    PutBE(out, uint64_t(size[0]), 4);
    PutBE(out, uint64_t(size[1]), 4);
    PutBE(out, uint64_t(det[0]), 2);
    PutBE(out, uint64_t(det[1]), 2);
    PutBE(out, flags, 2);
    PutBE(out, uint64_t(user), 4);
    PutFields(out, fields);
    PutBE(out, uint64_t(behaviorCount), 2);
    out += behaviors;
    PutBE(out, uint64_t(subviewCount), 2);
    out += subviews;
  }

  Lexer fLex;
  std::filesystem::path fBase;
  ResourceFileImage& fImage;
  std::map<std::string, int64_t>& fDefines;
  int fDepth;
  // The token ahead: read from the lexer but not yet used. Each parsing method leaves it at the
  // first token after what it parsed.
  Token fTok;
};

}  // namespace

// Each call starts with an empty table of defines, so names do not carry over from one source to
// the next, while the image keeps collecting. sourceName is used only in messages; baseDir is
// where relative paths start.
void CompileResourceText(const std::string& text, const std::filesystem::path& baseDir,
                         const std::string& sourceName, ResourceFileImage& image) {
  std::map<std::string, int64_t> defines;
  Compiler(text, baseDir, sourceName, image, defines, 0).Run();
}

void CompileResourceSource(const std::filesystem::path& source, ResourceFileImage& image,
                           std::vector<std::filesystem::path>* dependencies) {
  // Set on each call, also to null, so that files are not added to an earlier caller's list. The
  // list is appended to, not cleared.
  gDependencies = dependencies;
  NoteDependency(source);
  std::ifstream in(source, std::ios::binary);
  if (!in) throw ResourceCompileError(source.string() + ": cannot read");
  std::stringstream ss;
  ss << in.rdbuf();
  CompileResourceText(ss.str(), source.parent_path(), source.filename().string(), image);
}
