// Plain access to a document's characters and faces for the program's own models: a stream whose
// bytes are the text (reading gives the characters; writing over them replaces characters in
// place with their styles kept, writing past the end appends), and the text's faces and colours
// as runs (what a sequence's residue styles are while its text is edited).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Streams.h"
#include "platform/core/Types.h"
#include "textengine/RecordMemory.h"

using StyledDoc = RecordArray;

class CStyledTextStream : public CStream_AC {
 public:
  // Over doc (not owned; it must outlive the stream), with the big-endian filter when asked.
  explicit CStyledTextStream(StyledDoc doc, bool bigEndian = true);
  int64_t GetPosition() const override { return fPosition; }
  void SetPosition(int64_t position) override;
  int64_t GetSize() const override;
  // Shortening deletes the characters past the size; growing appends spaces.
  void SetSize(int64_t size) override;
  int64_t ReadSomeBytes(void* buffer, int64_t count) override;
  void WriteBytes(const void* buffer, int64_t count) override;

 private:
  StyledDoc fDoc;
  int64_t fPosition = 0;
};

// One face run: where it starts, its face bits (bit i set when style attribute i is) and its text
// colour.
struct FaceRun {
  int32_t start = 0;
  int32_t face = 0;
  RGBColor color;
};

// The runs of the text, in order (consecutive style runs of equal face and colour joined).
std::vector<FaceRun> GetFaceRuns(StyledDoc doc, int32_t faceMask);
// Sets the faces of mask (attribute i for bit i) to those of face and the text colour over
// [start, end) (at the caret when empty: the insertion style).
void SetFaceOverRange(StyledDoc doc, int32_t start, int32_t end, int32_t face, int32_t faceMask,
                      const RGBColor& color);
// The insertion style becomes the style of the document's first run (for an empty text: what the
// next typed characters get).
void CopyInsertStyleToDefault(StyledDoc doc);
