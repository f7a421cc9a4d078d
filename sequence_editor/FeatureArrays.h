// The feature arrays of a feature map: four sorted arrays of plain records, one per kind of
// feature, each naming its text style by an index into the owning document's format table.
//
//   TFeatureSegments  consecutive segments covering the residues 0 .. length, each with its own
//                     style, group size, forced line break and translation mark; also holds the
//                     map's text selection
//   TFeatureRegions   translated ranges, drawn as codon rows in tiers below the residue text
//   TFeatureSites     restriction or cleavage sites, labelled with their enzyme's name in tiers
//                     above the text; owns the list of enzymes the sites refer to
//   TFeatureColumns   the left and right position-number columns ('LPOS', 'RPOS')
//
// Positions are 0-based residue indexes; ranges are half-open. Every array is sorted by start.
//
// Stored form (big-endian), "old" meaning a stream version below 0x01508000:
//   old only            int16, int16 (ignored)
//   count               int32
//   elements            count element forms (below), in array order
//   self-contained only int32 count (ignored on reading), then one format definition per element
//   segments            int32 selection start, int32 selection end
//   sites               the enzyme list: old only int16, int16; int32 count; per enzyme the name
//                       (length byte + characters; old: a fixed 32-byte field), int16 cut1,
//                       int16 cut2 (old: 28 bytes more, skipped)
// Element forms, current / old:
//   segment  start, end, style key, flags, groupSize (int32), charWidth, gapScale (int16) /
//            the same, then 8 bytes skipped
//   region   start, end, style key, flags; labelHeight, tierTop (int16); four texts as int32 byte
//            count (-1 none) and the bytes / the same numbers, four int32 text markers, 28 bytes
//            skipped; the third and fourth texts follow the whole array (after the definitions)
//            for every region whose marker is not 0
//   site     start, end, style key, flags; labelWidth, labelHeight, tierTop (int16); two texts;
//            enzymeIndex, x (int32) / the two texts as int32 markers (dropped), 24 bytes skipped
//   column   start, end, style key, flags; two int16; columnID / the same, 8 bytes skipped
// On a document's own stream the style key is the definition's save mark in the document's
// format table (written tables keep the marks); on a self-contained stream (clipboard, drags) the
// definitions travel with the array and are added to the reading document's table.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/core/Arrays.h"
#include "platform/core/Types.h"

class CStream_AC;
class TFormatArray;
class TFormatString;
struct FormatDefinition;

// Streams older than this carry the old element forms.
constexpr int32_t kFirstCurrentFeatureVersion = 0x01508000;
// The characters a segment's cell width is measured over.
extern const char kFeatureMeasuringLetters[];

enum : int32_t {
  kSegmentGroupRestarts = 0x01,
  kSegmentGroupCloses = 0x02,
  kSegmentMonospaced = 0x04,
  kSegmentLineBreak = 0x08,
  kSegmentExcluded = 0x10,
};
enum : int32_t {
  kFeatureSelected = 0x01,
  kRegionMonospaced = 0x02,
  kRegionAlternateTable = 0x04,
  kColumnOnRight = 0x02,
};
constexpr int32_t kNoGrouping = 2147483647;
constexpr int16_t kPlainGapScale = 0x0100;
constexpr OSType kLeftPositionColumn = 'LPOS';
constexpr OSType kRightPositionColumn = 'RPOS';

// An owned text of a region or site; none when absent.
using FeatureText = std::optional<std::string>;

struct FeatureSegment {
  int32_t start = 0, end = 0;
  int32_t styleIndex = 0;
  int32_t flags = 0;
  int32_t groupSize = 10;
  int16_t charWidth = 0;
  int16_t gapScale = kPlainGapScale;
};

struct FeatureRegion {
  int32_t start = 0, end = 0;
  int32_t styleIndex = 0;
  int32_t flags = 0;
  int16_t labelHeight = 0;
  int16_t tierTop = 0;
  // The third holds the translation (one amino-acid index per codon), the fourth the translated
  // stretches as big-endian int32 pairs; the first two are kept and stored only.
  std::array<FeatureText, 4> texts;
};

struct FeatureSite {
  int32_t start = 0, end = 0;
  int32_t styleIndex = 0;
  int32_t flags = 0;
  int16_t labelWidth = 0, labelHeight = 0;
  int16_t tierTop = 0;
  std::array<FeatureText, 2> texts;
  int32_t enzymeIndex = 0;  // 1-based into the site array's enzymes
  int32_t x = 0;            // pixel position of the site's start within its line
};

struct FeatureColumn {
  int32_t start = 0, end = 0;
  int32_t styleIndex = 0;
  int32_t flags = 0;
  int16_t reserved1 = 0, reserved2 = 0;
  OSType columnID = kLeftPositionColumn;
};

struct EnzymeInfo {
  Str255 name;  // at most 31 characters
  int16_t cut1 = 0, cut2 = 0;
};

class TEnzymeInfoArray : public TemplateArray_AC<EnzymeInfo> {
 public:
  // The index of an equal entry (names equal as the system compares text, both cuts equal),
  // else of the entry appended.
  ArrayIndex_AC AddIfAbsent(const Str255& name, int16_t cut1, int16_t cut2);
  void Read(CStream_AC& stream, bool old);
  void Write(CStream_AC& stream) const;
};

// A length byte and its characters; the first 31 are kept, the rest of a longer name skipped.
Str255 ReadStr31(CStream_AC& stream);

template <class T>
struct FeatureStartLess {
  bool operator()(const T& a, const T& b) const { return a.start < b.start; }
};

// An inclusive 1-based index range of a walk; empty when first > last.
struct FeatureWalk {
  ArrayIndex_AC first = 1, last = 0;
  bool IsEmpty() const { return first > last; }
};

// The template of the four arrays: sorted by start, styles in a format table it does not own.
template <class T>
class FeatureArray : public TemplateSortedArray_AC<T, FeatureStartLess<T>> {
 public:
  explicit FeatureArray(TFormatArray* formatTable) : fFormatTable(formatTable) {}
  ~FeatureArray() override = default;

  TFormatArray* GetFormatTable() const { return fFormatTable; }
  // Moves every element's style into the new table (equal definitions reused).
  void RebindFormatTable(TFormatArray* table);
  // Copies the element and the definition its style names.
  void GetElement(ArrayIndex_AC index, T& element, FormatDefinition& definition) const;
  // The definition of a style index of this array's table.
  FormatDefinition GetStyle(int32_t styleIndex) const;

  virtual void AddMemorySize(int32_t& total, bool includeSelf) const;
  // Replaces the contents by the stored form; a read that fails part-way keeps what was read.
  virtual void ReadFeatures(CStream_AC& stream);
  virtual void WriteFeatures(CStream_AC& stream) const;

 protected:
  FeatureArray(const FeatureArray&) = default;
  // What follows the elements and their definitions.
  virtual void ReadTail(CStream_AC&, bool /*old*/) {}
  virtual void WriteTail(CStream_AC&) const {}
  TFormatArray& Table() const;
  int32_t AddStyle(const FormatDefinition& definition) const;

  TFormatArray* fFormatTable;
};

class TFeatureSegments : public FeatureArray<FeatureSegment> {
 public:
  using FeatureArray::FeatureArray;
  std::unique_ptr<TFeatureSegments> CloneFeatures() const;

  int32_t GetTotalEnd() const { return IsEmpty() ? 0 : Items().back().end; }
  // The segments from the one containing from to the one containing to - 1.
  FeatureWalk Walk(int32_t from, int32_t to) const;
  // The maximal runs of segments not excluded from translation, clipped to [from, to).
  std::vector<std::pair<int32_t, int32_t>> TranslatedStretches(int32_t from, int32_t to) const;

  void AddDefaultSegment(int32_t length, const FormatDefinition& definition);
  // The first segment whose end lies after the position; 0 when none.
  ArrayIndex_AC IndexAt(int32_t position) const;
  void SplitAt(int32_t position);
  void Normalize(int32_t from, int32_t to);
  void UpdateGroupMarks(int32_t from, int32_t to);
  void SetSelection(int32_t start, int32_t end);
  void GetSelection(int32_t& start, int32_t& end) const {
    start = fSelectionStart;
    end = fSelectionEnd;
  }
  // part 1 the selection, any other the whole text.
  void ApplyFormat(const TFormatString& format, int16_t part);
  void GetFormat(TFormatString& format, int16_t part) const;
  void SetGroupSize(int32_t size, int16_t part);
  [[nodiscard]] bool GetGroupSize(int32_t& size, int16_t part) const;
  void SetExcluded(bool on, int16_t part);
  // Whether every segment over the selection is excluded (false for an empty walk).
  bool AllExcluded(int32_t from, int32_t to) const;
  void InsertLineBreaks();
  void RemoveLineBreaks();
  int32_t SetSegmentStyle(ArrayIndex_AC index, const FormatDefinition& definition);
  // Makes the segments cover [0, length) again after the residues were replaced: one default
  // segment in the first segment's style, the selection clamped.
  void ResetToLength(int32_t length);

 protected:
  void ReadTail(CStream_AC& stream, bool old) override;
  void WriteTail(CStream_AC& stream) const override;

 private:
  std::pair<int32_t, int32_t> PartRange(int16_t part) const;
  std::pair<int32_t, int32_t> Widened(int32_t from, int32_t to) const;
  void Measure(FeatureSegment& segment, const FormatDefinition& definition) const;

  int32_t fSelectionStart = 0, fSelectionEnd = 0;
};

class TFeatureRegions : public FeatureArray<FeatureRegion> {
 public:
  using FeatureArray::FeatureArray;
  std::unique_ptr<TFeatureRegions> CloneFeatures() const;
  void AddMemorySize(int32_t& total, bool includeSelf) const override;
  void ReadFeatures(CStream_AC& stream) override;

  // The regions starting before to (from the first).
  FeatureWalk Walk(int32_t to = 2147483647) const;
  ArrayIndex_AC AddRegion(FeatureRegion region);
  void ApplyFormat(const TFormatString& format, int16_t part);
  void GetFormat(TFormatString& format, int16_t part) const;
  void DeleteSelected();
  void SetAlternateTable(bool on);
  void LayoutTiers(int32_t from = 0, int32_t to = 2147483647);
  int16_t BandHeight(int32_t from, int32_t to) const;
  void SetSelected(ArrayIndex_AC index, bool on);
  void SelectAll(bool on);
  int32_t CountSelected() const;
  // Drops regions that lie past the end and clips the rest.
  void ClipToLength(int32_t length);
  // Whether the region's translated stretches are whole (start, end) pairs, ascending without
  // overlap, inside the region (true without a stretch text).
  static bool StretchesFitRegion(const FeatureRegion& region);

 private:
  void Measure(FeatureRegion& region) const;
};

class TFeatureSites : public FeatureArray<FeatureSite> {
 public:
  explicit TFeatureSites(TFormatArray* formatTable) : FeatureArray(formatTable) {}
  std::unique_ptr<TFeatureSites> CloneFeatures() const;
  void AddMemorySize(int32_t& total, bool includeSelf) const override;

  TEnzymeInfoArray& GetEnzymes() { return fEnzymes; }
  const TEnzymeInfoArray& GetEnzymes() const { return fEnzymes; }
  const EnzymeInfo& EnzymeOf(const FeatureSite& site) const;

  // Sites whose start lies in [from, to) and whose end lies after from.
  FeatureWalk Walk(int32_t from = 0, int32_t to = 2147483647) const;
  ArrayIndex_AC AddSite(FeatureSite site);
  void ApplyFormat(const TFormatString& format, int16_t part);
  void GetFormat(TFormatString& format, int16_t part) const;
  void DeleteSelected();
  void LayoutLabelTiers(int32_t from, int32_t to);
  int16_t BandHeight(int32_t from, int32_t to) const;
  void SetSelected(ArrayIndex_AC index, bool on);
  void SelectAll(bool on);
  void SelectEnzyme(int32_t enzymeIndex);
  void ClipToLength(int32_t length);

 protected:
  void ReadTail(CStream_AC& stream, bool old) override;
  void WriteTail(CStream_AC& stream) const override;

 private:
  void Measure(FeatureSite& site) const;
  TEnzymeInfoArray fEnzymes;
};

class TFeatureColumns : public FeatureArray<FeatureColumn> {
 public:
  using FeatureArray::FeatureArray;
  std::unique_ptr<TFeatureColumns> CloneFeatures() const;
  ArrayIndex_AC AddColumn(const FeatureColumn& column) { return Insert(column); }
  ArrayIndex_AC IndexOfID(OSType id) const;
  void ApplyFormat(const TFormatString& format, int16_t part);
  void GetFormat(TFormatString& format, int16_t part) const;
  void SetSelected(OSType id, bool on);
  void SelectAll(bool on);
};

// Ascent + descent + leading of a style.
int16_t StyleLineHeight(const FormatDefinition& definition);
// The width of a text in a style.
int16_t StyleTextWidth(const FormatDefinition& definition, const Str255& text);
