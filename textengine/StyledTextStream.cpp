/*
 * Presents a styled document's characters as a byte stream and converts between its style runs and
 * compact face-and-colour runs. The stream keeps only its own position; text and length are asked
 * of the document on each call, so edits made elsewhere show up at once. Writing first overwrites
 * characters inside their blocks, then hands the rest to the engine's insertion. The free
 * functions work on the same document record, reading its run and style arrays directly but
 * changing ranges through the engine.
 */
#include "textengine/StyledTextStream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "textengine/EngineInternal.h"

CStyledTextStream::CStyledTextStream(StyledDoc doc, bool bigEndian) : fDoc(doc) {
  if (bigEndian) AddBigEndianFilter();
}

void CStyledTextStream::SetPosition(int64_t position) { fPosition = std::max<int64_t>(0, position); }

int64_t CStyledTextStream::GetSize() const { return GetStyledDocTextLength(fDoc); }

// The stream position stays put: after a cut it may lie past the end, where reads give 0 bytes and
// a write first pads with spaces.
void CStyledTextStream::SetSize(int64_t size) {
  const int32_t length = GetStyledDocTextLength(fDoc);
  const int32_t wanted = int32_t(std::clamp<int64_t>(size, 0, INT32_MAX));
  if (wanted < length) {
    DeleteStyledRange(fDoc, wanted, length, 0);
  } else if (wanted > length) {
    std::string spaces(size_t(wanted - length), ' ');
    InsertStyledText(fDoc, reinterpret_cast<const uint8_t*>(spaces.data()), wanted - length, length, kInsertData,
                     0, 0);
  }
}

int64_t CStyledTextStream::ReadSomeBytes(void* buffer, int64_t count) {
  const int32_t length = GetStyledDocTextLength(fDoc);
  if (fPosition >= length || count <= 0) return 0;
  // Clips the read to the text: with length 10, position 8 and count 5, end is 10 and 2 bytes are
  // returned.
  const int32_t end = int32_t(std::min<int64_t>(length, fPosition + count));
  std::string bytes = GetStyledDocText(fDoc, int32_t(fPosition), end);
  std::memcpy(buffer, bytes.data(), bytes.size());
  fPosition += int64_t(bytes.size());
  return int64_t(bytes.size());
}

void CStyledTextStream::WriteBytes(const void* buffer, int64_t count) {
  if (count <= 0) return;
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  int32_t length = GetStyledDocTextLength(fDoc);
  // Fills any gap with spaces, so that the write starts at or before the end of the text.
  if (fPosition > length) SetSize(fPosition);
  // Characters over existing ones are replaced in their blocks: their styles and every offset
  // stay as they are.
  int32_t at = int32_t(fPosition);
  int64_t done = 0;
  bool replaced = false;
  const int32_t from = at;
  while (done < count && at < GetStyledDocTextLength(fDoc)) {
    int32_t index = 0;
    TextBlock* block = FindTextBlock(fDoc, at, &index, 0, 1);
    UnlockRecordArray(DocRecord(fDoc)->textBlocks);
    // One pass stays inside one block: 10 bytes written at 95 with a block ending at 100 go as 5
    // there and 5 in the next.
    const int32_t n = int32_t(std::min<int64_t>(count - done, block->end - at));
    std::memcpy(block->chars->records + (at - block->start), bytes + done, size_t(n));
    at += n;
    done += n;
    replaced = true;
  }
  // The bytes were changed behind the engine's back, so cached positions and the layout of the
  // range must be dropped here.
  if (replaced) {
    InvalidateDocPositions(fDoc);
    InvalidateLayoutFrom(fDoc, from, at);
    ++DocRecord(fDoc)->changeCount;
  }
  if (done < count)
    InsertStyledText(fDoc, bytes + done, int32_t(count - done), GetStyledDocTextLength(fDoc), kInsertData, 0, 0);
  fPosition += count;
}

std::vector<FaceRun> GetFaceRuns(StyledDoc doc, int32_t faceMask) {
  std::vector<FaceRun> out;
  StyledDocRecord* d = DocRecord(doc);
  RecordArray runs = d->styleRuns;
  for (int32_t i = 0; i + 1 < runs->count; ++i) {
    const RunRecord r = RunsOf(runs)[i];
    // The last run is a sentinel and is not visited; an empty text still yields its run at 0.
    if (r.start >= d->textLength && !(r.start == 0 && d->textLength == 0)) break;
    const StyleInfo& s = StylesOf(doc)[r.index < d->styles->count ? r.index : 0];
    FaceRun run;
    run.start = r.start;
    for (int bit = 0; bit < 32; ++bit)
      if (s.attributes[bit] != 0 && (faceMask & (1 << bit)) != 0) run.face |= 1 << bit;
    run.color = RGBColor{s.textColor[0], s.textColor[1], s.textColor[2]};
    // A joined run keeps the earlier start.
    if (!out.empty() && out.back().face == run.face && out.back().color == run.color) continue;
    out.push_back(run);
  }
  return out;
}

void SetFaceOverRange(StyledDoc doc, int32_t start, int32_t end, int32_t face, int32_t faceMask,
                      const RGBColor& color) {
  StyleInfo style;
  FillStyleInfo(&style, 0);
  StyleMask mask;
  FillStyleInfo(&mask, 0);
  // With faceMask 3 and face 1, attribute 0 is set and attribute 1 cleared; attributes outside the
  // mask keep a zero mask.
  for (int bit = 0; bit < 32; ++bit) {
    if ((faceMask & (1 << bit)) == 0) continue;
    style.attributes[bit] = (face & (1 << bit)) != 0 ? 1 : 0;
    mask.attributes[bit] = -1;
  }
  style.textColor[0] = color.red;
  style.textColor[1] = color.green;
  style.textColor[2] = color.blue;
  mask.textColor[0] = mask.textColor[1] = mask.textColor[2] = 0xFFFF;
  int32_t pair[2] = {start, end};
  if (start == end) SetCaretOffset(doc, start);
  SetStyleInfoOverRange(doc, pair, &style, &mask, 0);
}

void CopyInsertStyleToDefault(StyledDoc doc) {
  StyledDocRecord* d = DocRecord(doc);
  int32_t index = d->insertionStyle;
  if (index < 0 || index >= d->styles->count) return;
  RunRecord* runs = RunsOf(d->styleRuns);
  if (d->textLength == 0) {
    AddStyleUse(doc, runs[0].index, -1);
    AddStyleUse(doc, runs[1].index, -1);
    // Both runs, sentinel included, take the style, hence two uses released and two added.
    runs[0].index = runs[1].index = uint16_t(index);
    AddStyleUse(doc, index, 2);
    InvalidateLayoutFrom(doc, 0, 0);
  }
}
