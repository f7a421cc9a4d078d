/*
 * Wraps the styled-text engine's documents in owning objects and builds storage, text exchange,
 * styling, searching and stream access on them. Edits end in engine calls on a document pointer,
 * mostly with drawing off or with a draw mode from the caller. Text from outside is inserted in
 * chunks and then has its fonts put right, because a Greek letter is an ordinary byte set in the
 * Symbol font: a byte and its font must travel together through copying, conversion and
 * comparison. The search reads a document through an examiner that caches one block, while the
 * stream edits the document it shares with a view.
 */
#include "notebook/Prose.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "analysis/DataSets.h"
#include "app/BlockStream.h"
#include "notebook/ProseView.h"
#include "platform/core/Exceptions.h"
#include "platform/core/TextUtils.h"
#include "platform/gfx/Text.h"

namespace {

// The engine's document is disposed unless the scope hands it on.
class CDocOwner {
 public:
  explicit CDocOwner(StyledDoc doc) : fDoc(doc) {}
  ~CDocOwner() { DisposeProseDoc(fDoc); }
  CDocOwner(const CDocOwner&) = delete;
  CDocOwner& operator=(const CDocOwner&) = delete;
  StyledDoc Get() const { return fDoc; }
  // Ownership passes to the caller. The destructor still runs afterwards and then hands null to
  // DisposeProseDoc.
  StyledDoc Release() {
    StyledDoc doc = fDoc;
    fDoc = nullptr;
    return doc;
  }

 private:
  StyledDoc fDoc;
};

// With raise set, a hundredth of the total is proposed as the engine's transfer size, so 5,000,000
// bytes propose 50,000. The result is at least 1, because the loops that use it advance by this
// amount and would never end on 0.
int32_t ChunkSize(int64_t total, bool raise) {
  if (raise) RaiseProseTransferSize(int32_t(std::min<int64_t>(total / 100, INT32_MAX)));
  return std::max<int32_t>(1, GetProseTransferSize());
}

}  // namespace

// ---- the search settings ----------------------------------------------------------------------

void CNotebookSearchState::ReadFrom(CStream_AC& stream) {
  // The fields must be read in exactly the order WriteTo writes them, v before h, since nothing in
  // the stored form names them.
  CSearchState::ReadFrom(stream);
  fLocation.v = stream.ReadLong();
  fLocation.h = stream.ReadLong();
  fCode = stream.ReadOSType();
  fFindText = stream.ReadPString();
  fReplaceText = stream.ReadPString();
}

void CNotebookSearchState::WriteTo(CStream_AC& stream) const {
  CSearchState::WriteTo(stream);
  stream.WriteLong(fLocation.v);
  stream.WriteLong(fLocation.h);
  stream.WriteOSType(fCode);
  stream.WritePString(fFindText);
  stream.WritePString(fReplaceText);
}

// ---- making, copying, disposing ---------------------------------------------------------------

TProse::TProse() : fDoc(NewProseDoc()) {
  SetProseHighlightStates(fDoc, kProseHighlightActive, kProseHighlightUnchanged, kProseDrawNone);
}

TProse::TProse(StyledDoc doc) : fDoc(doc) {}

// Builds the copy from two engine documents: a duplicate, which brings no text (ReadStyledData
// relies on that too), and a copied range holding all the characters, which is pasted into it.
// Both have owners until the end, because a constructor that throws never runs the TProse
// destructor. The pasted range is disposed on return and only the duplicate is kept.
TProse::TProse(const TProse& other) {
  CDocOwner doc(DuplicateProseDoc(other.fDoc));
  CDocOwner copy(CopyProseRange(other.fDoc, 0, other.GetTextLength()));
  SetProseHighlightStates(copy.Get(), kProseHighlightActive, kProseHighlightUnchanged, kProseDrawNone);
  if (ProseTextLength(copy.Get()) > 0) PasteProseDoc(doc.Get(), copy.Get(), 0, kProseDrawNone);
  fDoc = doc.Release();
}

TProse::~TProse() { DisposeProseDoc(fDoc); }

// The range -1, -1 stands for the source's current selection, where the copy constructor names the
// whole text by its offsets.
std::unique_ptr<TProse> TProse::NewFromSelection(const TProse& source) {
  CDocOwner copy(CopyProseRange(source.fDoc, -1, -1));
  SetProseHighlightStates(copy.Get(), kProseHighlightActive, kProseHighlightUnchanged, kProseDrawNone);
  return std::make_unique<TProse>(copy.Release());
}

// Afterwards this object holds no document: GetTextLength answers 0 and AddMemorySize counts no
// engine memory, but most other methods pass the null pointer straight to the engine.
StyledDoc TProse::TakeDocument() {
  StyledDoc doc = fDoc;
  fDoc = nullptr;
  return doc;
}

void TProse::AddMemorySize(int32_t& total, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(TProse));
  if (fDoc != nullptr) total += ProseDocMemory(fDoc);
}

// ---- stored form ------------------------------------------------------------------------------

void TProse::WriteStyledData(CStream_AC& stream) const {
  // The engine stores its line layout: laid out whole first, the stored form does not depend on
  // how much of the text was shown before.
  ProseTextHeight(fDoc, true);
  // The end is known only once the items are written, so a zero holds its place and is overwritten
  // later, which needs a stream that can seek. The value is a position, not a size: a form that
  // starts at 100 and ends at 350 stores 350 at 100.
  const int64_t start = stream.GetPosition();
  stream.WriteLong(0);
  const int64_t end = WriteProseKeyedData(fDoc, stream);
  stream.SetPosition(start);
  stream.WriteLong(int32_t(end));
  // Back to the end of the data, so that whatever the caller writes next follows the form instead
  // of overwriting its first items.
  stream.SetPosition(end);
}

void TProse::ReadStyledData(CStream_AC& stream) {
  // The old text goes before anything is read, so it is lost even when the reading fails. A
  // failure in reading the end position itself happens outside the try block and leaves this
  // emptied document in place.
  if (GetTextLength() > 0) DeleteProseRange(fDoc, 0, GetTextLength(), kProseDrawNone);
  const int64_t end = stream.ReadLong();
  try {
    ReadProseKeyedData(fDoc, stream, end);
  } catch (...) {
    // What a damaged form left behind goes; the text is empty.
    StyledDoc fresh = DuplicateProseDoc(fDoc);
    // The replacement is made before the damaged document is disposed, so fDoc never points to a
    // disposed one. The exception then goes on to the caller.
    DisposeProseDoc(fDoc);
    fDoc = fresh;
    throw;
  }
  SetProseHighlightStates(fDoc, kProseHighlightInactive, kProseHighlightUnchanged, kProseDrawNone);
}

void TProse::WriteToHandle(Handle handle) const {
  // Emptied first, so that nothing of longer earlier contents stays behind a shorter form.
  SetHandleSize(handle, 0);
  CHandleStream_AC stream(handle);
  WriteStyledData(stream);
}

void TProse::ReadFromHandle(Handle handle) {
  CHandleStream_AC stream(handle);
  ReadStyledData(stream);
}

// ---- plain text -------------------------------------------------------------------------------

int32_t TProse::GetTextLength() const { return fDoc != nullptr ? ProseTextLength(fDoc) : 0; }

// Deletes, then inserts at the same offset. With a length of 10, from 8 and to 50 delete [8, 10)
// and insert at 8. A to before from is raised to from, which leaves nothing to delete and makes
// the call a plain insertion.
void TProse::ReplaceText(int32_t from, int32_t to, const uint8_t* chars, int32_t count, int16_t drawMode) {
  const int32_t length = GetTextLength();
  from = std::clamp(from, 0, length);
  if (length > 0) DeleteProseRange(fDoc, from, std::clamp(to, from, length), drawMode);
  InsertProseText(fDoc, chars, count, from, kProseInsertData, 0, drawMode);
}

// A reversed or empty range gives an empty string. The result can be shorter than to - from,
// because the copy leaves out characters that styles exclude.
std::string TProse::GetText(int32_t from, int32_t to) const {
  const int32_t length = GetTextLength();
  from = std::clamp(from, 0, length);
  to = std::clamp(to, 0, length);
  if (to <= from) return {};
  return CopyProseText(fDoc, from, to, 1);
}

void TProse::WriteTextToHandle(Handle handle) const {
  const std::string text = GetText(0, GetTextLength());
  // The handle becomes exactly as long as the text, with no length prefix or terminator; an empty
  // text leaves it at size 0.
  SetHandleSize(handle, text.size());
  if (!text.empty()) std::copy(text.begin(), text.end(), *handle);
}

void TProse::WriteStylToHandle(Handle handle) const { SetHandleSize(handle, 0); }

void TProse::WritePlainText(CStream_AC& stream) const {
  const std::string text = ProsePlainTextForExport(fDoc);
  if (!text.empty()) stream.WriteBytes(text.data(), int64_t(text.size()));
}

// An empty result means there is nothing to report. One character gets a singular sentence with
// its line; three from "the pasted text" give "3 characters of the pasted text ..." with the line
// of the first.
std::string DescribeLeftOutCharacters(const StoredText& text, const std::string& source) {
  if (text.leftOutCount <= 0) return {};
  const std::string line = std::to_string(text.firstLeftOutLine);
  if (text.leftOutCount == 1)
    return "One character of " + source + " cannot be stored in this program's text and was left out: " +
           DescribeCodePoints(text.leftOut) + " (on line " + line + ").";
  return std::to_string(text.leftOutCount) + " characters of " + source +
         " cannot be stored in this program's text and were left out: " + DescribeCodePoints(text.leftOut) +
         " (the first on line " + line + ").";
}

// The Symbol runs are needed for the conversion: the same byte is a Latin letter outside them and
// a Greek one inside.
std::string TProse::GetTextUTF8(int32_t from, int32_t to) const {
  const StoredText text = GetStoredText(from, to);
  return StoredTextToUTF8(text.text, text.symbolRuns);
}

StoredText TProse::GetStoredText(int32_t from, int32_t to) const {
  const int32_t length = GetTextLength();
  from = std::clamp(from, 0, length);
  to = std::clamp(to, from, length);
  // Symbol runs and the text around them are copied apart: a copy leaves out what styles exclude,
  // so the runs' offsets would not hold in one copy of the whole range.
  StoredText out;
  int32_t at = from;
  // Copies from where the last piece ended up to end, and records a Symbol piece by its place in
  // the output. For the range 10 to 20 with a run of 3 to 5, the pieces are [10, 13), [13, 15) and
  // [15, 20). The recorded run is 3 to 5, or 2 to 4 if the first piece lost one excluded
  // character.
  auto copyUpTo = [&](int32_t end, bool symbol) {
    // A run that begins right at the start of the range, or a range that ends with a run, leaves
    // an empty piece between.
    if (at >= end) return;
    const std::string bytes = CopyProseText(fDoc, at, end, 1);
    const auto start = int32_t(out.text.size());
    out.text += bytes;
    if (symbol && !bytes.empty()) out.symbolRuns.push_back(TextRun{start, int32_t(out.text.size())});
    at = end;
  };
  for (const TextRun& run : ProseFontRuns(fDoc, from, to, kFontIDSymbol)) {
    copyUpTo(from + run.start, false);
    copyUpTo(from + run.end, true);
  }
  copyUpTo(to, false);
  return out;
}

std::string TProse::PlainTextUTF8() const {
  std::vector<TextRun> runs;
  const std::string text = ProsePlainTextForExport(fDoc, kFontIDSymbol, &runs);
  return StoredTextToUTF8(text, runs);
}

std::string SymbolFontName() {
  Str255 name;
  GetFontName(kFontIDSymbol, name);
  return name;
}

// Fonts are compared by family number. A range of mixed fonts does not count, even if the name it
// reports is the Symbol font's.
bool IsSymbolFont(const ProseStyle& style) {
  int16_t family = 0;
  GetFNum(style.fontName, &family);
  return style.fontUniform && family == kFontIDSymbol;
}

void TProse::SetSymbolFontRuns(int32_t offset, const std::vector<TextRun>& runs, int16_t drawMode) {
  const std::string name = SymbolFontName();
  for (const TextRun& run : runs) SetProseFont(fDoc, offset + run.start, offset + run.end, name, drawMode);
}

void TProse::SetFontsOfInsertedText(int32_t offset, int32_t length, const std::vector<TextRun>& symbolRuns,
                                    int16_t drawMode) {
  // Looked up before any font changes. The inserted characters are then cleared of the Symbol font
  // and the given runs set last; the other way round, the clearing would undo them. For "ab"
  // inserted after an alpha, the engine reports the run 0 to 2, which gets the Roman font, and
  // with no runs given both letters stay Latin.
  const std::string roman = RomanFontBefore(offset);
  for (const TextRun& taken : ProseFontRuns(fDoc, offset, offset + length, kFontIDSymbol))
    SetProseFont(fDoc, offset + taken.start, offset + taken.end, roman, drawMode);
  SetSymbolFontRuns(offset, symbolRuns, drawMode);
}

// Steps over a Symbol run that touches the offset and takes the font of the character before it.
// At offset 10 with a run of 7 to 10, the style of character 6 decides. A run that reaches back to
// the start of the text leaves offset 0, and so the application font.
std::string TProse::RomanFontBefore(int32_t offset) const {
  offset = std::clamp(offset, 0, GetTextLength());
  const std::vector<TextRun> runs = ProseFontRuns(fDoc, 0, offset, kFontIDSymbol);
  // Neighbouring runs are one: at most one ends where the offset is.
  if (!runs.empty() && runs.back().end == offset) offset = runs.back().start;
  if (offset > 0) {
    const ProseStyle style = GetProseStyle(fDoc, offset - 1, offset);
    if (style.fontUniform && !style.fontName.empty()) return style.fontName;
  }
  Str255 name;
  GetFontName(applFont, name);
  return name;
}

void TProse::AppendStoredText(const StoredText& text) {
  // Taken before the append: it is where the new text begins, and the Symbol runs are counted from
  // there.
  const int32_t at = GetTextLength();
  CMemoryStream_AC stream(text.text);
  AppendFromStream(stream);
  SetFontsOfInsertedText(at, GetTextLength() - at, text.symbolRuns, kProseDrawNone);
}

// Inserts the whole stream from position 0, wherever it stood, which is why the callers save and
// restore its position. The offset moves on with each chunk to keep the order: 9,000 bytes in
// chunks of 4,000 go in as 4,000, 4,000 and 1,000. The chunk must be positive. If reading fails
// midway, the chunks already inserted stay in the text.
void TProse::InsertStreamChunks(CStream_AC& stream, int32_t offset, int32_t chunk) {
  const int64_t total = stream.GetSize();
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
  stream.SetPosition(0);
  for (int64_t done = 0; done < total;) {
    const int32_t n = int32_t(std::min<int64_t>(chunk, total - done));
    stream.ReadBytes(buffer.data(), n);
    InsertProseText(fDoc, buffer.data(), n, offset, kProseInsertData, 0, kProseDrawNone);
    offset += n;
    done += n;
  }
}

void TProse::ReplaceFromStream(CStream_AC& stream) {
  if (GetTextLength() > 0) DeleteProseRange(fDoc, 0, GetTextLength(), kProseDrawNone);
  const int64_t kept = stream.GetPosition();
  // Replacing may raise the engine's transfer size to suit the stream; appending works with the
  // size as it stands.
  const int32_t chunk = ChunkSize(stream.GetSize(), true);
  InsertStreamChunks(stream, 0, chunk);
  stream.SetPosition(kept);
}

void TProse::AppendFromStream(CStream_AC& stream) {
  const int64_t kept = stream.GetPosition();
  InsertStreamChunks(stream, GetTextLength(), ChunkSize(stream.GetSize(), false));
  stream.SetPosition(kept);
}

void TProse::AppendFromDataSet(TDataSet& dataSet) { AppendFromStream(dataSet.DataStream()); }

// ---- styles -----------------------------------------------------------------------------------

void FaceBitsToStyleArray(uint32_t bits, int16_t entries[33]) {
  // Bit n goes to entry n + 1, and entry 0 is left untouched. The bits 5 (0 and 2) set entries 1
  // and 3 to -1 and the other thirty to 0.
  for (int n = 0; n < 32; ++n) entries[n + 1] = (bits & (1u << n)) != 0 ? -1 : 0;
}

// Any entry other than 0 counts as set, not just the -1 that FaceBitsToStyleArray writes.
uint32_t StyleArrayToFaceBits(const int16_t entries[33]) {
  uint32_t bits = 0;
  for (int n = 0; n < 32; ++n)
    if (entries[n + 1] != 0) bits |= 1u << n;
  return bits;
}

void TProse::SetTextStyle(int32_t from, int32_t to, const ProseTextStyle& textStyle, int16_t drawMode) {
  Str255 name;
  GetFontName(textStyle.font, name);
  // A font number without a name leaves the fonts of the range alone, while the rest of the style
  // is still applied. Names are cut to 63 characters.
  if (!name.empty()) SetProseFont(fDoc, from, to, std::string(name).substr(0, 63), drawMode);
  ProseStyle style;
  // Set face bits are applied; clear ones leave the range as it is.
  style.faceBits = textStyle.face;
  style.faceMask = textStyle.face;
  // The size is a 16.16 fixed-point number: 12 points become 12 * 65536 = 786432.
  style.pointSize = Fixed(int32_t(textStyle.size) << 16);
  style.sizeUniform = true;
  style.color = textStyle.color;
  style.colorUniform = true;
  SetProseStyle(fDoc, from, to, style, drawMode);
  // An empty text has no characters to carry the style, so the insertion style is made the
  // document's default.
  if (GetTextLength() == 0) CopyProseInsertStyleToDefault(fDoc);
}

void TProse::SetJustification(int32_t from, int32_t to, uint8_t formatCode, int16_t drawMode) {
  // The engine's values are one less than the format codes, so 3 (right) becomes 2. Code 1 and any
  // code not listed give 0, left.
  ProseParagraph paragraph;
  switch (formatCode) {
    case 2: paragraph.justification = 1; break;
    case 3: paragraph.justification = 2; break;
    case 4: paragraph.justification = 3; break;
    default: paragraph.justification = 0; break;
  }
  paragraph.justificationUniform = true;
  SetProseParagraph(fDoc, from, to, paragraph, drawMode);
}

// ---- search -----------------------------------------------------------------------------------

int32_t TProse::FindText(int32_t from, int32_t to, const CNotebookSearchState& settings) const {
  CProseTextExaminer examiner(fDoc);
  return SearchTextExaminer(examiner, from, to, settings);
}

// The length is taken once, here, and the cached block is not refreshed after an edit, so the text
// must not change while an examiner is in use.
CProseTextExaminer::CProseTextExaminer(StyledDoc doc) : fDoc(doc), fLength(ProseTextLength(doc)) {}

CProseTextExaminer::~CProseTextExaminer() = default;

// Loads the block that holds the index and its Symbol runs together; InSymbolFont reads the runs
// relative to fBlockStart, so one must not change without the other.
void CProseTextExaminer::MoveCacheTo(int32_t index) {
  fBlock = ProseBlockAt(fDoc, index, fBlockStart);
  fBlockSymbolRuns = ProseFontRuns(fDoc, fBlockStart, fBlockStart + int32_t(fBlock.size()), kFontIDSymbol);
}

// Inside the cached block the stored runs answer; elsewhere the engine is asked about that one
// character and the cache stays where it is. Asking just after NextChar has read the same index
// therefore uses the cache.
bool CProseTextExaminer::InSymbolFont(int32_t index) {
  if (index < 0 || index >= fLength) return false;
  if (index < fBlockStart || index >= fBlockStart + int32_t(fBlock.size()))
    return !ProseFontRuns(fDoc, index, index + 1, kFontIDSymbol).empty();
  const int32_t at = index - fBlockStart;
  for (const TextRun& run : fBlockSymbolRuns)
    if (at >= run.start && at < run.end) return true;
  return false;
}

uint8_t CProseTextExaminer::CharAt(int32_t index) {
  if (index < 0 || index >= fLength) return 0;
  if (index >= fBlockStart && index < fBlockStart + int32_t(fBlock.size()))
    return uint8_t(fBlock[size_t(index - fBlockStart)]);
  return ProseCharAt(fDoc, index);
}

// Only this method moves the cache. The position steps on even outside the text, to -1 or past the
// end, where the character is 0; the search counts on that when its window slides beyond either
// end.
uint8_t CProseTextExaminer::NextChar(bool forward) {
  uint8_t c = 0;
  if (fPosition >= 0 && fPosition < fLength) {
    if (fPosition < fBlockStart || fPosition >= fBlockStart + int32_t(fBlock.size())) MoveCacheTo(fPosition);
    c = CharAt(fPosition);
  }
  fPosition += forward ? 1 : -1;
  return c;
}

namespace {

// A character of a text as the search compares it: its byte, and whether it is the Symbol font's
// (a Greek letter) rather than the Mac OS Roman one.
struct SearchedChar {
  uint8_t byte = 0;
  bool symbol = false;
};

// The lower-case Greek letter of a Greek capital, final sigma as sigma; other characters as they are.
char32_t FoldGreek(char32_t c) {
  constexpr char32_t kCapitalAlpha = 0x391, kCapitalOmega = 0x3A9, kFinalSigma = 0x3C2, kSigma = 0x3C3;
  // One distance covers the whole alphabet: capital sigma 0x3A3 becomes 0x3C3, the value final
  // sigma 0x3C2 is folded to as well.
  if (c >= kCapitalAlpha && c <= kCapitalOmega) return c + 0x20;
  return c == kFinalSigma ? kSigma : c;
}

// The font is compared before the byte, because equal bytes in different fonts are different
// letters. Greek case is folded through Unicode and Latin case through EqualString, which here
// ignores case but not accents, so "e" does not match "é".
bool SameChar(const SearchedChar& a, const SearchedChar& b, bool caseSensitive) {
  if (a.symbol != b.symbol) return false;
  if (a.byte == b.byte) return true;
  if (caseSensitive) return false;
  if (a.symbol) return FoldGreek(SymbolToUnicode(a.byte)) == FoldGreek(SymbolToUnicode(b.byte));
  return EqualString(std::string(1, char(a.byte)), std::string(1, char(b.byte)), false, true);
}

// In the Symbol font, what counts is whether the character shown lies in the Greek range, which
// takes in variant forms such as 0x3D1. The font's digits and mathematical signs fall outside it
// and so end a word.
bool IsWordChar(const SearchedChar& c) {
  if (!c.symbol) return MacRomanIsLetter(c.byte) || MacRomanIsDigit(c.byte);
  constexpr char32_t kFirstGreek = 0x391, kLastGreek = 0x3D6;
  const char32_t u = SymbolToUnicode(c.byte);
  return u >= kFirstGreek && u <= kLastGreek;
}

}  // namespace

// Slides a window as long as the find text over the candidate starts, so moving to the next start
// reads just one new character. The settings' direction decides which of from and to is the upper
// bound.
int32_t SearchTextExaminer(CProseTextExaminer& examiner, int32_t from, int32_t to,
                           const CNotebookSearchState& settings) {
  const auto length = int32_t(settings.fFindText.size());
  const int32_t textLength = examiner.GetLength();
  if (length == 0 || length > textLength) return -1;
  const int32_t last = textLength - length;
  // The candidates are the starts between from and to (both included) that lie in the text: a
  // range of one start is searched too (a match that ends the text is found), and a range that
  // lies wholly outside the text is empty (a search resumed after the last replacement of Replace
  // All must not find the replacement itself).
  const int64_t low = std::max<int64_t>(settings.fBackwards ? to : from, 0);
  // With 10 characters of text and a find text of 3, the last possible start is 7. Forwards from 0
  // to 10 tries 0 to 7, backwards from 9 to 2 tries 7 down to 2, and forwards from 8 tries
  // nothing.
  const int64_t high = std::min<int64_t>(settings.fBackwards ? from : to, last);
  if (low > high) return -1;
  auto find = std::vector<SearchedChar>(size_t(length));
  for (int32_t i = 0; i < length; ++i) find[size_t(i)].byte = uint8_t(settings.fFindText[size_t(i)]);
  // Runs are cut to the find text, so one that reaches past it cannot write outside the array.
  for (const TextRun& run : settings.fFindSymbolRuns)
    for (int32_t i = std::max(run.start, 0); i < std::min(run.end, length); ++i) find[size_t(i)].symbol = true;
  auto charAt = [&](int64_t index) {
    return SearchedChar{examiner.CharAt(int32_t(index)), examiner.InSymbolFont(int32_t(index))};
  };
  // The characters of the candidate at `at` (kept as the window slides).
  auto window = std::vector<SearchedChar>(size_t(length));
  // For whole words, the neighbours are fetched by index through charAt, which leaves the
  // examiner's position alone; NextChar here would upset the sliding. The start and end of the
  // text count as word boundaries.
  auto matchesAt = [&](int64_t at) {
    for (int32_t i = 0; i < length; ++i)
      if (!SameChar(window[size_t(i)], find[size_t(i)], settings.fCaseSensitive)) return false;
    if (!settings.fWholeWords) return true;
    return (at == 0 || !IsWordChar(charAt(at - 1))) && (at + length >= textLength || !IsWordChar(charAt(at + length)));
  };
  // The index is taken before NextChar moves the position, and the font is asked for afterwards,
  // when the block holding the character is cached.
  auto read = [&](bool forward) {
    const int32_t index = examiner.GetPosition();
    const uint8_t byte = examiner.NextChar(forward);
    return SearchedChar{byte, examiner.InSymbolFont(index)};
  };
  if (!settings.fBackwards) {
    examiner.SetPosition(int32_t(low));
    for (auto& c : window) c = read(true);
    for (int64_t i = low; i <= high; ++i) {
      if (matchesAt(i)) return int32_t(i);
      window.erase(window.begin());
      // After the last candidate this may read just past the text. The 0 it brings is never
      // compared, because the loop ends there.
      window.push_back(read(true));
    }
    return -1;
  }
  // Begins at the last character of the highest candidate and fills the window from its end. With
  // high 7 and length 3, it reads 9, 8 and 7 and stops at position 6, the character that goes in
  // front for the next candidate.
  examiner.SetPosition(int32_t(high) + length - 1);
  for (int32_t k = length - 1; k >= 0; --k) window[size_t(k)] = read(false);
  for (int64_t i = high; i >= low; --i) {
    if (matchesAt(i)) return int32_t(i);
    window.pop_back();
    window.insert(window.begin(), read(false));
  }
  return -1;
}

// ---- the stream -------------------------------------------------------------------------------

int16_t ProseStreamRep::EditDrawMode() const {
  // Edits are drawn only for a stream that has a view, and only while that view is visible.
  return fView != nullptr && fView->IsVisible() ? kProseDrawEngine : kProseDrawNone;
}

// The document can get shorter by edits made outside the stream, so the stored position is limited
// to the current length on each use.
int64_t ProseStreamRep::GetPosition() const { return std::min<int64_t>(fPosition, ProseTextLength(fDoc)); }

void ProseStreamRep::SetPosition(int64_t position) {
  fPosition = std::clamp<int64_t>(position, 0, ProseTextLength(fDoc));
}

int64_t ProseStreamRep::GetLength() const { return ProseTextLength(fDoc); }

void ProseStreamRep::SetLength(int64_t length) {
  // Engine offsets are 32-bit, so longer requests are cut to INT32_MAX.
  length = std::clamp<int64_t>(length, 0, INT32_MAX);
  const int32_t now = ProseTextLength(fDoc);
  if (length < now) {
    // The view is focused before the deletion because the deletion may draw in it.
    if (fView != nullptr && fView->IsVisible()) fView->Focus();
    DeleteProseRange(fDoc, int32_t(length), now, EditDrawMode());
  } else if (length > now) {
    const int32_t chunk = ChunkSize(length - now, true);
    // The added characters are "X" (0x58) and go in without drawing: from 5 to 8 characters the
    // text gains "XXX".
    std::vector<uint8_t> filler(static_cast<size_t>(chunk), uint8_t(0x58));
    for (int64_t at = now; at < length;) {
      const int32_t n = int32_t(std::min<int64_t>(chunk, length - at));
      InsertProseText(fDoc, filler.data(), n, int32_t(at), kProseInsertData, 0, kProseDrawNone);
      at += n;
    }
  }
  CompactProseRuns(fDoc);
  // A position beyond a shortened end moves back to it; lengthening leaves it where it was.
  fPosition = std::min<int64_t>(fPosition, length);
}

// Overwrites by deleting what the new bytes cover and inserting them at the same place. With 10
// characters, position 8 and 5 bytes, [8, 10) goes and the text ends up 13 long with the position
// at 13. Counts of 0 or less do nothing, and counts that do not fit the engine's 32-bit lengths
// fail with paramErr before any change.
void ProseStreamRep::Write(const void* buffer, int64_t count) {
  if (count <= 0) return;
  if (count > INT32_MAX) ThrowCException(paramErr);
  const int32_t length = ProseTextLength(fDoc);
  const auto position = int32_t(std::min<int64_t>(fPosition, length));
  if (fView != nullptr && fView->IsVisible()) fView->Focus();
  if (position < length)
    DeleteProseRange(fDoc, position, int32_t(std::min<int64_t>(length, position + count)), EditDrawMode());
  InsertProseText(fDoc, static_cast<const uint8_t*>(buffer), int32_t(count), position, kProseInsertData, 0,
                  EditDrawMode());
  fPosition = position + count;
  LayOutProseThrough(fDoc, int32_t(fPosition));
}

// Returns fewer bytes than asked near the end of the text, and 0 at the end or for a count that is
// not positive. The position moves on by the bytes actually copied.
int64_t ProseStreamRep::ReadSome(void* buffer, int64_t count) {
  const int32_t length = ProseTextLength(fDoc);
  const int64_t start = std::min<int64_t>(fPosition, length);
  const int64_t end = std::min<int64_t>(start + std::max<int64_t>(count, 0), length);
  if (end <= start) return 0;
  const std::string text = CopyProseText(fDoc, int32_t(start), int32_t(end), 0);
  std::copy(text.begin(), text.end(), static_cast<char*>(buffer));
  fPosition = start + int64_t(text.size());
  return int64_t(text.size());
}
