#include "tools/rescomp/ResourceCompiler.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/core/FixedMath.h"
#include "platform/core/TextUtils.h"

namespace {

// The files read while compiling, for the build's dependency file; null when nobody asks.
std::vector<std::filesystem::path>* gDependencies = nullptr;

void NoteDependency(const std::filesystem::path& p) {
  if (gDependencies != nullptr) gDependencies->push_back(p);
}

enum class Tok { End, Word, Number, String, CharConst, LBrace, RBrace };

struct Token {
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
    int line = fLine;
    ++fPos;
    std::string out, pending;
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
          if (end != hex.c_str() + 2) Fail(line, "bad \\x escape");
          fPos += 2;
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

  std::string ReadCharConst() {
    int line = fLine;
    ++fPos;
    size_t end = fText.find('\'', fPos);
    if (end == std::string::npos || end - fPos != 4) Fail(line, "a four-character code needs four characters");
    std::string s = fText.substr(fPos, 4);
    fPos = end + 1;
    return s;
  }

  const std::string& fText;
  std::string fName;
  size_t fPos = 0;
  int fLine = 1;
};

class Compiler {
 public:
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
        if (fDepth > 16) Fail("includes nested too deeply");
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
        fDefines[name] = Integer();
      } else {
        Fail("expected 'resource', 'include' or 'define', found '" + word + "'");
      }
    }
  }

 private:
  void Advance() { fTok = fLex.Next(); }
  [[noreturn]] void Fail(const std::string& m) { fLex.Fail(fTok.line, m); }

  Token Expect(Tok kind, const char* what) {
    if (fTok.kind != kind) Fail(std::string("expected ") + what);
    Token t = fTok;
    Advance();
    return t;
  }
  std::string ExpectWord() { return Expect(Tok::Word, "a keyword").text; }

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
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(t.text.c_str(), &end, 0);
    if (errno != 0 || *end != '\0') fLex.Fail(t.line, "bad integer '" + t.text + "'");
    return v;
  }

  int64_t IntegerIn(int64_t lo, int64_t hi) {
    int line = fTok.line;
    int64_t v = Integer();
    if (v < lo || v > hi) fLex.Fail(line, "value " + std::to_string(v) + " out of range");
    return v;
  }

  double Real() {
    Token t = Expect(Tok::Number, "a number");
    char* end = nullptr;
    double v = std::strtod(t.text.c_str(), &end);
    if (*end != '\0') fLex.Fail(t.line, "bad number '" + t.text + "'");
    return v;
  }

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
      e.hasName = true;
      Advance();
    }
    if (fImage.Find(e.type, e.id) != nullptr)
      Fail("resource '" + type.text + "' " + std::to_string(id) + " is defined twice");
    Expect(Tok::LBrace, "'{'");
    Fields(e.data);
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
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      PutBE(out, bits, 4);
    } else if (w == "float64") {
      double d = Real();
      uint64_t bits;
      std::memcpy(&bits, &d, 8);
      PutBE(out, bits, 8);
    } else if (w == "pstring") {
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
        if (fTok.kind == Tok::String) {
          std::string to = fTok.text;
          if (to.size() != from.size()) Fail("the two strings of a mapping differ in length");
          Advance();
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
      int64_t n = IntegerIn(1, 1 << 16);
      while (out.size() % size_t(n) != 0) out.push_back('\0');
    } else if (w == "stringlist") {
      Expect(Tok::LBrace, "'{'");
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
        Fields(body);
        ++count;
      }
      Expect(Tok::RBrace, "'item' or '}'");
      PutBE(out, uint64_t(count), w == "list16" ? 2 : 4);
      out += body;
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

  Lexer fLex;
  std::filesystem::path fBase;
  ResourceFileImage& fImage;
  std::map<std::string, int64_t>& fDefines;
  int fDepth;
  Token fTok;
};

}  // namespace

void CompileResourceText(const std::string& text, const std::filesystem::path& baseDir,
                         const std::string& sourceName, ResourceFileImage& image) {
  std::map<std::string, int64_t> defines;
  Compiler(text, baseDir, sourceName, image, defines, 0).Run();
}

void CompileResourceSource(const std::filesystem::path& source, ResourceFileImage& image,
                           std::vector<std::filesystem::path>* dependencies) {
  gDependencies = dependencies;
  NoteDependency(source);
  std::ifstream in(source, std::ios::binary);
  if (!in) throw ResourceCompileError(source.string() + ": cannot read");
  std::stringstream ss;
  ss << in.rdbuf();
  CompileResourceText(ss.str(), source.parent_path(), source.filename().string(), image);
}
