// The reader of the search service's replies. Every reply is an HTML page whose machine-readable
// part is a comment that opens with the word QBLASTINFOBEGIN and holds lines KEY = VALUE up to
// QBLASTINFOEND: the request id (RID), the estimated time to completion (RTOE) and the status
// (STATUS). The reader is a small tokenizer over bytes, not an HTML parser: tags are recognised
// only far enough to skip them.
#pragma once

#include <bitset>
#include <cstdint>
#include <map>
#include <string>

class CStream_AC;

// Keyword indexes of the information comment.
enum : int32_t {
  kQBlastInfoBegin = 0,
  kQBlastInfoEnd = 1,
  kQBlastRID = 2,
  kQBlastRTOE = 3,
  kQBlastStatus = 4,
  kQBlastWaiting = 5,
  kQBlastReady = 6,
  kQBlastUnknownKey = -1,  // every key the keyword map does not hold
};

using QBlastKeywordMap = std::map<std::string, int32_t>;
// Key index -> value; a later pair with the same key replaces the earlier value.
using QBlastReplyMap = std::map<int32_t, std::string>;

// The upper-case keywords and their indexes; made on first use and kept for the program's run.
[[nodiscard]] const QBlastKeywordMap& GetQBlastKeywords();
// The keyword index of an upper-case word; kQBlastUnknownKey when it is none of them.
[[nodiscard]] int32_t QBlastKeywordIndex(const std::string& upperWord);

// Reads the whole stream from position 0 and answers the pairs of every information comment,
// later values winning. Nothing is reported: an empty, cut or unexpected reply gives fewer pairs.
[[nodiscard]] QBlastReplyMap ParseQBlastInfo(CStream_AC& stream);
[[nodiscard]] QBlastReplyMap ParseQBlastInfo(const std::string& reply);

// The HTML tags the reader recognises, by upper-case name, with two flags each: the first marks
// tags that break a line, the second tags of block structure (tables and the block tags). The
// reader looks names up but does not act on the flags.
class HTMLTagTable {
 public:
  static constexpr int32_t kTagCount = 74;
  HTMLTagTable();
  // The tag's index, or -1 for a name the table does not hold.
  [[nodiscard]] int32_t Find(const std::string& upperName) const;
  [[nodiscard]] bool FirstFlag(int32_t index) const { return index >= 0 && index < kTagCount && fFirst[size_t(index)]; }
  [[nodiscard]] bool SecondFlag(int32_t index) const { return index >= 0 && index < kTagCount && fSecond[size_t(index)]; }

 private:
  // An existing name keeps its first index.
  void AddTag(int32_t index, const char* name, bool first, bool second);
  std::map<std::string, int32_t> fNames;
  std::bitset<kTagCount> fFirst;
  std::bitset<kTagCount> fSecond;
};
[[nodiscard]] const HTMLTagTable& GetHTMLTagTable();
