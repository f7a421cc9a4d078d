#include "analyses/comparison/BlastReply.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

namespace {

constexpr size_t kMaxToken = 256;

bool IsLetterOrDigit(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool IsWhite(uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The reader's state over one reply. The stream is read through a small buffer: one pass, byte
// by byte as far as the reader can tell.
class HTMLScanner {
 public:
  explicit HTMLScanner(CStream_AC& stream) : fStream(stream), fLength(stream.GetSize()) { fStream.SetPosition(0); }

  // Reads the next byte into the current byte and answers true; at the end the current byte
  // becomes 0 and the answer is false; reading again after that fails with eofErr.
  bool Advance() {
    if (fConsumed > fLength) ThrowCException(eofErr);
    if (fConsumed == fLength) {
      fCurrent = 0;
      ++fConsumed;
      return false;
    }
    if (fBufferPos == fBufferEnd) {
      const int64_t want = std::min<int64_t>(int64_t(sizeof fBuffer), fLength - fConsumed);
      fStream.ReadBytes(fBuffer, want);
      fBufferPos = 0;
      fBufferEnd = size_t(want);
    }
    fCurrent = fBuffer[fBufferPos++];
    ++fConsumed;
    return true;
  }
  [[nodiscard]] bool AtEnd() const { return fConsumed > fLength; }
  [[nodiscard]] uint8_t Current() const { return fCurrent; }

  // Skips to the byte c (the current one when it is c); false at the end.
  bool SkipTo(uint8_t c) {
    while (!AtEnd() && fCurrent != c) Advance();
    return !AtEnd();
  }

  // Skips bytes that are not ASCII letters or digits, then takes letters and digits upper-cased
  // up to 256 characters. Stops in front of the byte that ends the word.
  std::string ReadWord() {
    while (!AtEnd() && !IsLetterOrDigit(fCurrent)) Advance();
    std::string word;
    while (!AtEnd() && IsLetterOrDigit(fCurrent) && word.size() < kMaxToken) {
      word += char(fCurrent >= 'a' && fCurrent <= 'z' ? fCurrent - 'a' + 'A' : fCurrent);
      Advance();
    }
    return word;
  }

  // Skips white space, then takes every other byte unchanged up to 256 characters.
  std::string ReadValue() {
    while (!AtEnd() && IsWhite(fCurrent)) Advance();
    std::string value;
    while (!AtEnd() && !IsWhite(fCurrent) && value.size() < kMaxToken) {
      value += char(fCurrent);
      Advance();
    }
    return value;
  }

 private:
  CStream_AC& fStream;
  int64_t fLength;
  int64_t fConsumed = 0;
  uint8_t fCurrent = 0;
  uint8_t fBuffer[2048];
  size_t fBufferPos = 0;
  size_t fBufferEnd = 0;
};

// Reads the pairs of one information comment, the begin word already read.
void ReadInfoBlock(HTMLScanner& scanner, QBlastReplyMap& pairs) {
  while (!scanner.AtEnd()) {
    const std::string key = scanner.ReadWord();
    if (scanner.AtEnd() && key.empty()) return;
    const int32_t index = QBlastKeywordIndex(key);
    if (index == kQBlastInfoEnd) {
      scanner.SkipTo('>');
      return;
    }
    // The '=' of this key; a '>' in front of it drops the key (it does not end the block).
    while (!scanner.AtEnd() && scanner.Current() != '=' && scanner.Current() != '>') scanner.Advance();
    if (scanner.AtEnd()) return;
    if (scanner.Current() == '>') continue;
    scanner.Advance();
    pairs[index] = scanner.ReadValue();
  }
}

void Scan(HTMLScanner& scanner, QBlastReplyMap& pairs) {
  const HTMLTagTable& tags = GetHTMLTagTable();
  scanner.Advance();
  while (!scanner.AtEnd()) {
    if (!scanner.SkipTo('<')) return;
    if (!scanner.Advance()) return;  // nothing after the '<'
    if (scanner.Current() == '!') {
      int dashes = 0;
      while (scanner.Advance() && scanner.Current() == '-') ++dashes;
      if (dashes == 2) {
        if (scanner.ReadWord() == "QBLASTINFOBEGIN") {
          ReadInfoBlock(scanner, pairs);
          continue;
        }
      }
      // A declaration, or a comment of another kind: skipped up to its '>'.
      scanner.SkipTo('>');
      continue;
    }
    if (scanner.Current() == '/') scanner.Advance();
    (void)tags.Find(scanner.ReadWord());
    if (!scanner.SkipTo('>')) return;
    scanner.Advance();
  }
}

}  // namespace

const QBlastKeywordMap& GetQBlastKeywords() {
  static const QBlastKeywordMap keywords = {
      {"QBLASTINFOBEGIN", kQBlastInfoBegin}, {"QBLASTINFOEND", kQBlastInfoEnd}, {"RID", kQBlastRID},
      {"RTOE", kQBlastRTOE}, {"STATUS", kQBlastStatus}, {"WAITING", kQBlastWaiting}, {"READY", kQBlastReady},
  };
  return keywords;
}

int32_t QBlastKeywordIndex(const std::string& upperWord) {
  const QBlastKeywordMap& keywords = GetQBlastKeywords();
  const auto found = keywords.find(upperWord);
  return found != keywords.end() ? found->second : kQBlastUnknownKey;
}

QBlastReplyMap ParseQBlastInfo(CStream_AC& stream) {
  QBlastReplyMap pairs;
  try {
    HTMLScanner scanner(stream);
    Scan(scanner, pairs);
  } catch (const CException_AC&) {
    // A reply read past its end, or a stream that fails: the pairs found so far stand.
  } catch (const std::bad_alloc&) {
  }
  return pairs;
}

QBlastReplyMap ParseQBlastInfo(const std::string& reply) {
  CMemoryStream_AC stream(reply, false);
  return ParseQBlastInfo(stream);
}

// ---- HTMLTagTable ----

HTMLTagTable::HTMLTagTable() {
  static const char* const kNames[kTagCount] = {
      "A",      "ADDRESS", "APPLET", "AREA",   "B",        "BASE",   "BASEFONT", "BIG",      "BLOCKQUOTE", "BODY",
      "BR",     "CAPTION", "CENTER", "CITE",   "CODE",     "DD",     "DFN",      "DIR",      "DIV",        "DL",
      "DT",     "EM",      "FONT",   "FORM",   "FRAME",    "FRAMESET", "H1",     "H2",       "H3",         "H4",
      "H5",     "H6",      "HEAD",   "HR",     "HTML",     "I",      "IMG",      "INPUT",    "ISINDEX",    "KBD",
      "LI",     "LINK",    "MAP",    "MENU",   "META",     "NOFRAMES", "OBJECT", "OL",       "OPTION",     "P",
      "PARAM",  "PRE",     "SAMP",   "SCRIPT", "SELECT",   "SMALL",  "SPAN",     "STRIKE",   "S",          "STRONG",
      "STYLE",  "SUB",     "SUP",    "TABLE",  "TD",       "TEXTAREA", "TH",     "TITLE",    "TR",         "TT",
      "U",      "UL",      "VAR",    "IMAGE"};
  static const char* const kBoth[] = {"BLOCKQUOTE", "BODY", "DD", "DIR",      "DIV", "DL", "DT", "H1", "H2", "H3",
                                      "H4",         "H5",   "H6", "HEAD",     "LI",  "MENU", "NOFRAMES", "OL", "P",
                                      "PRE",        "TD",   "TH", "TITLE",    "UL"};
  static const char* const kFirstOnly[] = {"BR", "CENTER", "FORM", "HR", "HTML", "ISINDEX"};
  static const char* const kSecondOnly[] = {"TABLE", "TR"};
  auto listed = [](const char* name, const auto& list) {
    return std::any_of(std::begin(list), std::end(list), [name](const char* n) { return std::strcmp(n, name) == 0; });
  };
  for (int32_t i = 0; i < kTagCount; ++i) {
    const char* name = kNames[i];
    const bool both = listed(name, kBoth);
    AddTag(i, name, both || listed(name, kFirstOnly), both || listed(name, kSecondOnly));
  }
}

void HTMLTagTable::AddTag(int32_t index, const char* name, bool first, bool second) {
  fFirst[size_t(index)] = first;
  fSecond[size_t(index)] = second;
  fNames.emplace(name, index);
}

int32_t HTMLTagTable::Find(const std::string& upperName) const {
  const auto found = fNames.find(upperName);
  return found != fNames.end() ? found->second : -1;
}

const HTMLTagTable& GetHTMLTagTable() {
  static const HTMLTagTable table;
  return table;
}
