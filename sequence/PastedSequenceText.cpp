/*
 * Splits outside text into records in two passes, and turns one record into residues of a
 * sequence. The first pass only finds out whether any line is marked '>' or ';', since one such
 * line late in the text changes how the lines before it are read. The second gives each line to
 * the record opened last. Residue text stays unfiltered until FillPastedSequence, which can ask
 * the sequence what its alphabet takes.
 */
#include "sequence/PastedSequenceText.h"

#include <algorithm>
#include <climits>

#include "app/GeneralInfo.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "sequence/ResidueTables.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceInfo.h"

namespace {

// As the sequence files' readers count them: the longest name a header gives.
constexpr size_t kLongestHeaderName = 254;

// Space and every code below it, tab and the zero byte included; FirstMark can therefore answer 0
// without its being mistaken for a character found.
bool IsBlank(uint8_t c) { return c < 0x21; }

// The line's first character that is not a blank (0 for a blank line).
char FirstMark(std::string_view line) {
  for (char c : line)
    if (!IsBlank(uint8_t(c))) return c;
  return 0;
}

// The first word after the '>': it ends at a blank or a comma.
Str255 HeaderName(std::string_view header) {
  size_t at = 0;
  while (at < header.size() && IsBlank(uint8_t(header[at]))) ++at;
  Str255 name;
  while (at < header.size() && name.size() < kLongestHeaderName) {
    const char c = header[at++];
    if (IsBlank(uint8_t(c)) || c == ',') break;
    name.push_back(c);
  }
  return name;
}

// Calls take(line) for each line of the text, line ends left out.
template <class Take>
void ForEachLine(std::string_view text, Take take) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    take(text.substr(start, end - start));
    // CR LF is one line end: in A CR LF C, end moves from 1 to 2 and the next line starts at 3.
    if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
}

}  // namespace

PastedText ReadPastedText(std::string_view text) {
  PastedText pasted;
  ForEachLine(text, [&](std::string_view line) {
    const char mark = FirstMark(line);
    if (mark == '>' || mark == ';') pasted.fasta = true;
  });
  if (!pasted.fasta) {
    pasted.records.push_back(PastedRecord{{}, {}, {}, std::string(text)});
    return pasted;
  }
  // Lines before the first header: a record of their own when they hold residues.
  PastedRecord leading;
  PastedRecord* current = &leading;
  ForEachLine(text, [&](std::string_view line) {
    const char mark = FirstMark(line);
    if (mark == '>') {
      pasted.records.emplace_back();
      // Aimed anew after each emplace_back, which may move the records and leave an older pointer
      // dangling.
      current = &pasted.records.back();
      std::string_view header = line.substr(line.find('>') + 1);
      current->header.assign(header);
      current->name = HeaderName(header);
    }
    if (mark == '>' || mark == ';') {
      current->comment.append(line).push_back('\r');
    } else {
      current->residues.append(line);
    }
  });
  // Comment lines alone do not keep this record: a '; note' ahead of '>a' is dropped with it.
  if (std::any_of(leading.residues.begin(), leading.residues.end(), [](char c) { return !IsBlank(uint8_t(c)); }))
    pasted.records.insert(pasted.records.begin(), std::move(leading));
  return pasted;
}

std::string ReadPastedStream(CStream_AC& stream) {
  const int64_t offered = stream.GetRemaining();
  // ReadBytes takes its count as an int32_t, so a longer text is refused before memory is asked
  // for.
  if (offered > INT32_MAX) ThrowCException(memFullErr);
  std::string text(size_t(std::max<int64_t>(offered, 0)), '\0');
  if (!text.empty()) stream.ReadBytes(text.data(), int32_t(text.size()));
  return text;
}

int64_t FillPastedSequence(TSequence& sequence, const PastedRecord& record, bool keepGaps) {
  if (!record.name.empty()) sequence.SetName(record.name);
  if (!record.comment.empty() && sequence.GetInfo() != nullptr)
    sequence.GetInfo()->SetCommentText(record.comment.data(), int32_t(std::min<size_t>(record.comment.size(), INT32_MAX)));
  std::string kept;
  kept.reserve(record.residues.size());
  int64_t dropped = 0;
  for (char c : record.residues) {
    uint8_t b = uint8_t(c);
    if (b == kTextStopSymbol) {
      sequence.TakeTextStops(&b, 1);  // a peptide's stop
      c = char(b);
    }
    // Asked before IsValidResidue, so that a gap left out on purpose is neither kept as a residue
    // nor counted as dropped.
    if (sequence.IsGap(b)) {
      if (keepGaps) kept.push_back(c);
    } else if (sequence.IsValidResidue(b)) {
      kept.push_back(c);
    } else if (!IsBlank(b)) {
      ++dropped;
    }
  }
  // Compares with the room left, as adding the lengths could overflow: a sequence of 2147483000
  // residues takes 647 more.
  if (kept.size() > size_t(INT32_MAX - sequence.GetLength(0))) ThrowCException(memFullErr);
  if (!kept.empty()) sequence.InsertResidues(sequence.GetLength(0), kept.data(), int32_t(kept.size()));
  return dropped;
}
