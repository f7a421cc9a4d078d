// The program's object for one styled text: TProse owns one document of the styled-text engine
// and gives the rest of the program copies, the stored form, plain-text import and export,
// replacing and reading characters, searching, and fonts, faces, sizes, colours and justification
// over ranges. Every styled text of the program is one: the text of every text view (the
// notebook's and the text boxes'), the styled notes of Get-Info windows, the sequence editor's
// text pane.
//
// Stored form ("styled data"; big-endian): int32 end position, the stream position just past the
// engine data, counted from the start of the stream it is written in (written as 0 first and
// patched), then the engine's keyed items of the keys 0-8, 12, 13, 16, 17 ending with its end
// marker. In a handle of its own (the 'PROS' flavour) the end position is the handle's size. The
// data is read back at the position it was written at; the end position bounds the reading.
//
// TProseStream is a seekable byte stream over a document's characters: a write overwrites as many
// characters as it writes and extends the text at its end; setting a longer length appends 'X'.
// CProseTextExaminer walks a document's characters for SearchTextExaminer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/SearchState.h"
#include "notebook/ProseEngine.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"

class TDataSet;
class TProseView;

// A QuickDraw-style text style: font number, face bits (bit 0 bold ... bit 7), point size, colour.
struct ProseTextStyle {
  int16_t font = 0;
  uint8_t face = 0;
  int16_t size = 12;
  RGBColor color;
};

// The find settings of the notebook: the search flags and the texts (Mac OS Roman, at most 255
// characters each), their Greek letters kept as the text keeps them: the bytes that show them in
// the Symbol font, listed in the texts' Symbol runs. Stored (big-endian): the four flag bytes,
// int32 v and h of the find window's location, a four-character code ('rear'), the find text and
// the replace text as length-prefixed strings (their bytes only: the runs are not stored).
class CNotebookSearchState : public CSearchState {
 public:
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;
  VPoint fLocation;
  OSType fCode = 'rear';
  std::string fFindText;
  std::string fReplaceText;
  std::vector<TextRun> fFindSymbolRuns;
  std::vector<TextRun> fReplaceSymbolRuns;
};

class TProse {
 public:
  // A new empty text, its selection highlight active.
  TProse();
  // Takes a document of the engine (null makes none: an edit command may take the document out).
  explicit TProse(StyledDoc doc);
  // The whole styled text of another (not only its selection).
  TProse(const TProse& other);
  TProse& operator=(const TProse&) = delete;
  ~TProse();
  std::unique_ptr<TProse> Clone() const { return std::make_unique<TProse>(*this); }
  // A styled copy of the source's selection (empty for a caret), highlight active.
  static std::unique_ptr<TProse> NewFromSelection(const TProse& source);

  StyledDoc GetDocument() const { return fDoc; }
  // The document leaves the object (the caller owns it).
  StyledDoc TakeDocument();
  // Adds the object's own size when asked, then the engine memory of its document.
  void AddMemorySize(int32_t& total, bool includeSelf) const;

  // ---- Stored form ----
  void WriteStyledData(CStream_AC& stream) const;
  // Replaces the whole text; the selection highlight becomes inactive. A damaged form fails with
  // badFileFormat (eofErr when it runs past the data) and leaves an empty text.
  void ReadStyledData(CStream_AC& stream);
  void WriteToHandle(Handle handle) const;
  void ReadFromHandle(Handle handle);

  // ---- Plain text ----
  int32_t GetTextLength() const;
  // Replaces [from, min(to, length)) by the characters (from limited to the length).
  void ReplaceText(int32_t from, int32_t to, const uint8_t* chars, int32_t count, int16_t drawMode);
  // The plain characters of [from, to), both ends limited to the length.
  std::string GetText(int32_t from, int32_t to) const;
  void WriteTextToHandle(Handle handle) const;
  // The 'styl' flavour of the program's text is always empty.
  void WriteStylToHandle(Handle handle) const;
  // The plain text block by block, each block's closing escape character left out.
  void WritePlainText(CStream_AC& stream) const;

  // ---- Text of other programs (UTF-8) ----
  // Characters that Mac OS Roman lacks (Greek letters, the multiplication sign) are kept as the
  // bytes that show them in runs of the Symbol font (TextUtils.h); these read and write such text
  // as the characters it shows.
  // The characters of [from, to) (both limited to the length) as UTF-8.
  std::string GetTextUTF8(int32_t from, int32_t to) const;
  // The characters of [from, to) with the runs of them in the Symbol font.
  StoredText GetStoredText(int32_t from, int32_t to) const;
  // The plain text as WritePlainText writes it, as UTF-8.
  std::string PlainTextUTF8() const;
  // Sets the ranges, counted from the offset, in the Symbol font.
  void SetSymbolFontRuns(int32_t offset, const std::vector<TextRun>& runs, int16_t drawMode);
  // Characters just inserted at the offset show as themselves: those that took the Symbol font
  // from where they went (after a Greek letter) get the font of the text before it, and the runs
  // given (counted from the offset) get the Symbol font.
  void SetFontsOfInsertedText(int32_t offset, int32_t length, const std::vector<TextRun>& symbolRuns,
                              int16_t drawMode);
  // The font of the nearest character before the offset that is not in the Symbol font (the
  // application font when there is none): the font a Latin letter typed there is to have.
  std::string RomanFontBefore(int32_t offset) const;
  // Appends the text with its Symbol runs.
  void AppendStoredText(const StoredText& text);
  // Replaces the whole text by the stream's bytes (all of them, from position 0); the stream's
  // position is kept.
  void ReplaceFromStream(CStream_AC& stream);
  void AppendFromStream(CStream_AC& stream);
  void AppendFromDataSet(TDataSet& dataSet);

  // ---- Styles ----
  void SetTextStyle(int32_t from, int32_t to, const ProseTextStyle& style, int16_t drawMode);
  // The justification of a text-format code (1 left, 2 centre, 3 right, 4 full).
  void SetJustification(int32_t from, int32_t to, uint8_t formatCode, int16_t drawMode);

  // ---- Search ----
  // The offset where the find text starts, or -1 (SearchTextExaminer).
  int32_t FindText(int32_t from, int32_t to, const CNotebookSearchState& settings) const;

 private:
  void InsertStreamChunks(CStream_AC& stream, int32_t offset, int32_t chunk);

  StyledDoc fDoc = nullptr;
};

// What the user is told when text brought in from another program (UTF8ToStoredText) held
// characters that the program's stored text cannot hold and that were left out; empty when there were none. The
// source names the text ("“notes.txt”", "the pasted text").
std::string DescribeLeftOutCharacters(const StoredText& text, const std::string& source);

// The Symbol font, which shows the Greek letters of the text (kept as the Latin bytes that show
// them in it): its name, and whether a style's font is it throughout.
std::string SymbolFontName();
bool IsSymbolFont(const ProseStyle& style);

// Face bits and the engine's face entries: entries 1 to 32 of a 33-entry array get -1 or 0.
void FaceBitsToStyleArray(uint32_t bits, int16_t entries[33]);
uint32_t StyleArrayToFaceBits(const int16_t entries[33]);

// ---- The stream over a document's characters ----
class ProseStreamRep : public CRandomAccessStreamRep_AC {
 public:
  ProseStreamRep(StyledDoc doc, TProseView* view) : fDoc(doc), fView(view) {}
  int64_t ReadSome(void* buffer, int64_t count) override;
  void Write(const void* buffer, int64_t count) override;
  int64_t GetPosition() const override;
  void SetPosition(int64_t position) override;
  int64_t GetLength() const override;
  void SetLength(int64_t length) override;

 private:
  int16_t EditDrawMode() const;
  StyledDoc fDoc;
  TProseView* fView;
  int64_t fPosition = 0;
};

class TProseStream : public CRandomAccessStream_AC {
 public:
  explicit TProseStream(StyledDoc doc) : CRandomAccessStream_AC(new ProseStreamRep(doc, nullptr)) {}
  // Over a view's text; edits are drawn when the view is visible.
  TProseStream(StyledDoc doc, TProseView* view) : CRandomAccessStream_AC(new ProseStreamRep(doc, view)) {}
};

// ---- The text examiner and the search ----
class CProseTextExaminer {
 public:
  explicit CProseTextExaminer(StyledDoc doc);
  virtual ~CProseTextExaminer();
  CProseTextExaminer(const CProseTextExaminer&) = delete;
  CProseTextExaminer& operator=(const CProseTextExaminer&) = delete;
  virtual int32_t GetLength() const { return fLength; }
  virtual void SetPosition(int32_t position) { fPosition = position; }
  virtual int32_t GetPosition() const { return fPosition; }
  // The character at an index (0 outside the text).
  virtual uint8_t CharAt(int32_t index);
  // The character at the position (0 outside), then one step forwards or backwards.
  virtual uint8_t NextChar(bool forward);
  // Whether the character at an index is in the Symbol font (a Greek letter, not the Latin one).
  virtual bool InSymbolFont(int32_t index);

 private:
  void MoveCacheTo(int32_t index);
  StyledDoc fDoc;
  int32_t fLength;
  int32_t fPosition = 0;
  std::string fBlock;  // the cached characters
  int32_t fBlockStart = 0;
  std::vector<TextRun> fBlockSymbolRuns;  // of the cached characters, counted from the block start
};

// The first start of the find text between from and to (both included; backwards from from down
// to to when the settings say so), or -1. A character matches one of the find text only when both
// are Latin (Mac OS Roman) or both are the Symbol font's (Greek letters): a Latin "a" never finds
// an alpha. Case is ignored unless asked, for Greek letters too; with whole words only, a match
// has no letter or digit (Greek letters are letters) just before or just after it.
int32_t SearchTextExaminer(CProseTextExaminer& examiner, int32_t from, int32_t to,
                           const CNotebookSearchState& settings);
