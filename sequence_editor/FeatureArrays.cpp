/*
 * Stores the features laid over a sequence: formatted segments, regions with their texts, enzyme
 * sites and columns. Elements carry an index into a shared format table instead of a style of
 * their own, so a change of format looks the style up, alters a copy, adds that to the table and
 * measures the element again. Positions are 0-based with an exclusive end, while element and style
 * indexes start at 1. The position walks and the tier layouts rely on elements being in start
 * order, which reading restores by sorting. Segments are split at the ends of a range before a
 * change and joined again afterwards where neighbours agree.
 */
#include "sequence_editor/FeatureArrays.h"

#include <algorithm>
#include <vector>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/gfx/Ports.h"
#include "platform/gfx/Text.h"
#include "sequence_editor/FeatureText.h"
#include "ui/FormatDefinition.h"
#include "ui/FormatString.h"
#include "ui/WorkPort.h"

// Upper-case residue letters of both kinds and the gap: the widest of them sizes a cell.
const char kFeatureMeasuringLetters[] = "ABCDEFGHIKLMNPQRSTUVWXYZ-*";

namespace {

// Handed to MergedFormat as the faces that apply: this set for segments, the next one for regions,
// sites and columns.
constexpr uint32_t kSegmentFaceBits = 0x98AFF;
constexpr uint32_t kFeatureFaceBits = 0x7F;

// A stream without stream info counts as not self-contained, so its elements refer to styles by
// table index.
bool IsSelfContained(CStream_AC& s) {
  const MStreamInfo* info = GetStreamInfo(s);
  return info != nullptr && info->IsSelfContained();
}

// Reads a global, which must already hold the version of the stream at hand when ReadFeatures or a
// tail reader starts.
bool IsOldStream() { return gStreamVersion < kFirstCurrentFeatureVersion; }

// The stored form of each element: one field list, walked by a reader or a writer, so that the
// two directions cannot drift apart. The style key is handled by the array.
struct FieldWriter {
  CStream_AC& s;
  // Takes a non-const reference so that HeadFields can serve the reader and the writer alike;
  // WriteFeatures therefore walks copies of the elements.
  void operator()(int32_t& v) const { s.WriteLong(v); }
  void operator()(int16_t& v) const { s.WriteShort(v); }
  void operator()(uint32_t& v) const { s.WriteUnsignedLong(v); }
};
struct FieldReader {
  CStream_AC& s;
  // The overload, and with it the stored width, follows from the type of the field. Changing a
  // field's type in the element changes the stored form.
  void operator()(int32_t& v) const { v = s.ReadLong(); }
  void operator()(int16_t& v) const { v = s.ReadShort(); }
  void operator()(uint32_t& v) const { v = s.ReadUnsignedLong(); }
};

// The comma operator runs the calls from left to right, so the order written here is the stored
// order in the four lists.
template <class F>
void HeadFields(FeatureSegment& e, F&& f) {
  f(e.start), f(e.end), f(e.styleIndex), f(e.flags), f(e.groupSize), f(e.charWidth), f(e.gapScale);
}
template <class F>
void HeadFields(FeatureRegion& e, F&& f) {
  f(e.start), f(e.end), f(e.styleIndex), f(e.flags), f(e.labelHeight), f(e.tierTop);
}
template <class F>
void HeadFields(FeatureSite& e, F&& f) {
  f(e.start), f(e.end), f(e.styleIndex), f(e.flags), f(e.labelWidth), f(e.labelHeight), f(e.tierTop);
}
template <class F>
void HeadFields(FeatureColumn& e, F&& f) {
  f(e.start), f(e.end), f(e.styleIndex), f(e.flags), f(e.reserved1), f(e.reserved2), f(e.columnID);
}

void WriteText(CStream_AC& s, const FeatureText& text) {
  // An absent text is stored as -1 and an empty one as 0, so the two stay distinct after reading.
  if (!text) {
    s.WriteLong(-1);
    return;
  }
  s.WriteLong(int32_t(text->size()));
  s.WriteBytes(text->data(), int64_t(text->size()));
}

FeatureText ReadText(CStream_AC& s) {
  const int32_t count = s.ReadLong();
  if (count < 0) return std::nullopt;
  // The count is checked against what the stream holds before anything is sized by it.
  if (count > s.GetRemaining()) ThrowCException(eofErr);
  std::string bytes(size_t(count), '\0');
  s.ReadBytes(bytes.data(), count);
  return bytes;
}

// What follows the head of an element in each form; old markers are answered for the regions.
void WriteBody(CStream_AC&, const FeatureSegment&) {}
void WriteBody(CStream_AC& s, const FeatureRegion& e) {
  for (const FeatureText& t : e.texts) WriteText(s, t);
}
void WriteBody(CStream_AC& s, const FeatureSite& e) {
  for (const FeatureText& t : e.texts) WriteText(s, t);
  s.WriteLong(e.enzymeIndex);
  s.WriteLong(e.x);
}
void WriteBody(CStream_AC&, const FeatureColumn&) {}

// Only the region overload fills the markers; for the other elements they stay zero.
void ReadBody(CStream_AC& s, FeatureSegment&, bool old, std::array<int32_t, 4>&) {
  if (old) s.Skip(8);
}
void ReadBody(CStream_AC& s, FeatureRegion& e, bool old, std::array<int32_t, 4>& markers) {
  if (!old) {
    for (FeatureText& t : e.texts) t = ReadText(s);
    return;
  }
  // Old regions hold four markers in place of texts. ReadFeatures uses the third and fourth to
  // tell which texts follow the array; the first two texts stay absent.
  for (int32_t& m : markers) m = s.ReadLong();
  s.Skip(28);
}
void ReadBody(CStream_AC& s, FeatureSite& e, bool old, std::array<int32_t, 4>&) {
  if (old) {
    s.ReadLong(), s.ReadLong();  // the old text markers: those texts are dropped
  } else {
    for (FeatureText& t : e.texts) t = ReadText(s);
  }
  e.enzymeIndex = s.ReadLong();
  e.x = s.ReadLong();
  if (old) s.Skip(24);
}
void ReadBody(CStream_AC& s, FeatureColumn&, bool old, std::array<int32_t, 4>&) {
  if (old) s.Skip(8);
}

int32_t TextSize(const FeatureText& t) { return t ? int32_t(t->size()) : 0; }

// First-fit packing of items into lanes of their own heights, from the top; at most 32 lanes are
// remembered, and an item that would need a 33rd replaces the last one tracked.
class CLaneTracker {
 public:
  // Returns the top for an item and records its lane. Items must come with ascending starts, since
  // only the end of a lane is remembered. With heights of 10, item 0 to 50 gets top 0, item 20 to
  // 60 gets top 10, and item 50 to 80 gets top 0 again.
  int16_t Place(int32_t start, int32_t end, int16_t height) {
    int16_t top = 0;
    size_t k = 0;
    for (size_t i = 0; i < fLanes.size(); ++i) {
      const Lane& lane = fLanes[i];
      // The end is exclusive: an item that starts where another ends may take its place. Free
      // lanes are passed over, so their old tops do not matter.
      if (lane.end <= start) continue;
      // Enough room between the last busy lane and this one: the item fits there, ahead of lane i.
      if (lane.top - top >= height) break;
      top = lane.bottom;
      k = i + 1;
    }
    const Lane placed{end, top, int16_t(top + height)};
    if (k > 31) {
      fLanes[31] = placed;
    } else if (k < fLanes.size()) {
      // A lane still busy at k is kept and the new one goes in front of it, which keeps the busy
      // lanes in order from the top. A free lane is overwritten, so the list does not grow.
      if (fLanes[k].end > start) {
        if (fLanes.size() == 32) fLanes.pop_back();
        fLanes.insert(fLanes.begin() + ptrdiff_t(k), placed);
      } else {
        fLanes[k] = placed;
      }
    } else {
      fLanes.push_back(placed);
    }
    return top;
  }

 private:
  struct Lane {
    int32_t end;
    int16_t top, bottom;
  };
  std::vector<Lane> fLanes;
};

}  // namespace

Str255 ReadStr31(CStream_AC& stream) {
  const uint8_t length = stream.ReadByte();
  std::string name(length, '\0');
  // Takes all the bytes the length announces, even beyond 31, and cuts afterwards, so that the
  // stream stands right behind the name.
  stream.ReadBytes(name.data(), length);
  if (name.size() > 31) name.resize(31);
  return name;
}

int16_t StyleLineHeight(const FormatDefinition& definition) {
  // Measured in the work port, with the saver in charge of putting the previous port back when the
  // function returns.
  CPortSaver saver(GetWorkPort());
  definition.ApplyToPort();
  FontInfo info;
  GetFontInfo(&info);
  return int16_t(info.ascent + info.descent + info.leading);
}

int16_t StyleTextWidth(const FormatDefinition& definition, const Str255& text) {
  CPortSaver saver(GetWorkPort());
  definition.ApplyToPort();
  return StringWidth(text);
}

// ---- enzymes ---------------------------------------------------------------------------------

ArrayIndex_AC TEnzymeInfoArray::AddIfAbsent(const Str255& name, int16_t cut1, int16_t cut2) {
  // Name and both cuts must agree, so one name may have several entries with different cuts. The
  // index returned is what a site keeps as its enzymeIndex.
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i) {
    const EnzymeInfo& e = At(i);
    if (CompareText(e.name, name) == 0 && e.cut1 == cut1 && e.cut2 == cut2) return i;
  }
  Append(EnzymeInfo{name.substr(0, 31), cut1, cut2});
  return GetCount();
}

void TEnzymeInfoArray::Read(CStream_AC& s, bool old) {
  // Entries are appended as they come, duplicates included, because the sites refer to them by
  // their place in this list.
  DeleteAll();
  if (old) s.ReadShort(), s.ReadShort();
  const int32_t count = s.ReadLong();
  if (count < 0) ThrowCException(badFileFormat);
  // The shortest record is 5 bytes: a length byte of 0 and two shorts. With 100 bytes left, a
  // count above 20 is refused before the loop. The product is taken in 64 bits so that a large
  // count cannot overflow it.
  if (int64_t(count) * 5 > s.GetRemaining()) ThrowCException(eofErr);
  for (int32_t i = 0; i < count; ++i) {
    EnzymeInfo e;
    if (old) {
      const int64_t at = s.GetPosition();
      e.name = ReadStr31(s);
      // An old name fills a fixed field of 32 bytes, the length byte and 31 characters, so the
      // position is set from the field's start whatever the length says.
      s.SetPosition(at + 32);
    } else {
      e.name = ReadStr31(s);
    }
    e.cut1 = s.ReadShort();
    e.cut2 = s.ReadShort();
    if (old) s.Skip(28);
    Append(e);
  }
}

void TEnzymeInfoArray::Write(CStream_AC& s) const {
  s.WriteLong(GetCount());
  for (const EnzymeInfo& e : *this) {
    const std::string name = e.name.substr(0, 31);
    s.WriteByte(uint8_t(name.size()));
    s.WriteBytes(name.data(), int64_t(name.size()));
    s.WriteShort(e.cut1);
    s.WriteShort(e.cut2);
  }
}

// ---- the template ----------------------------------------------------------------------------

template <class T>
TFormatArray& FeatureArray<T>::Table() const {
  // Style lookups go through here, so an array without a format table throws instead of following
  // a null pointer.
  if (fFormatTable == nullptr) RequireThrow();
  return *fFormatTable;
}

template <class T>
int32_t FeatureArray<T>::AddStyle(const FormatDefinition& definition) const {
  FormatDefinition d = definition;
  // Cleared on a copy, so that a mark left by an earlier save does not come into the table with
  // the definition. The method is const for the array, though the table itself may grow.
  d.saveMark = 0;
  return Table().FindOrAddDefinition(d);
}

template <class T>
FormatDefinition FeatureArray<T>::GetStyle(int32_t styleIndex) const {
  FormatDefinition d;
  Table().GetDefinition(styleIndex, d);
  return d;
}

template <class T>
void FeatureArray<T>::RebindFormatTable(TFormatArray* table) {
  if (table == nullptr) RequireThrow();
  // A style index means something only in its own table. The old table must stay bound during the
  // loop, because GetStyle reads from it; the pointer changes last. A first binding leaves the
  // indexes as they are.
  if (fFormatTable != nullptr && fFormatTable != table) {
    for (T& e : *this) {
      FormatDefinition d = GetStyle(e.styleIndex);
      d.saveMark = 0;
      e.styleIndex = table->FindOrAddDefinition(d);
    }
  }
  fFormatTable = table;
}

template <class T>
void FeatureArray<T>::GetElement(ArrayIndex_AC index, T& element, FormatDefinition& definition) const {
  if (fFormatTable == nullptr) RequireThrow();
  element = this->At(index);
  definition = GetStyle(element.styleIndex);
}

template <class T>
void FeatureArray<T>::AddMemorySize(int32_t& total, bool includeSelf) const {
  if (includeSelf) total += int32_t(sizeof(*this));
  // Counts the elements themselves; the regions and sites add the bytes of their texts in their
  // own versions.
  total += this->GetCount() * int32_t(sizeof(T));
}

template <class T>
void FeatureArray<T>::WriteFeatures(CStream_AC& s) const {
  const bool selfContained = IsSelfContained(s);
  s.WriteLong(this->GetCount());
  for (T e : *this) {
    // When the stream leaves the styles to the table, each style in use is marked there. An index
    // outside the table is written unmarked.
    if (!selfContained && fFormatTable != nullptr && e.styleIndex >= 1 && e.styleIndex <= fFormatTable->GetCount())
      fFormatTable->MarkForSave(e.styleIndex);
    HeadFields(e, FieldWriter{s});
    WriteBody(s, e);
  }
  if (selfContained) {
    // A self-contained stream repeats the count and then gives one definition per element, in
    // element order and without sharing equal ones.
    s.WriteLong(this->GetCount());
    for (const T& e : *this) WriteFormatDefinition(s, GetStyle(e.styleIndex));
  }
  WriteTail(s);
}

// Reads in the order WriteFeatures stores: the elements, then the definitions of a self-contained
// stream, then the tail. The present contents are deleted first, so a throw on the way leaves the
// array partly filled.
template <class T>
void FeatureArray<T>::ReadFeatures(CStream_AC& s) {
  const bool old = IsOldStream();
  const bool selfContained = IsSelfContained(s);
  this->DeleteAll();
  if (old) s.ReadShort(), s.ReadShort();
  const int32_t count = s.ReadLong();
  if (count < 0) ThrowCException(badFileFormat);
  // Counts 20 bytes as the least an element takes: with 100 bytes left at most 5 are accepted, so
  // a damaged count cannot start a long run of allocations.
  if (count > s.GetRemaining() / 20) ThrowCException(eofErr);
  std::vector<std::array<int32_t, 4>> markers;
  for (int32_t i = 0; i < count; ++i) {
    T e;
    HeadFields(e, FieldReader{s});
    std::array<int32_t, 4> m{};
    ReadBody(s, e, old, m);
    markers.push_back(m);
    // The stored index belongs to the table as it was saved and is translated to the present one.
    if (!selfContained) e.styleIndex = Table().IndexForSavedIndex(e.styleIndex);
    this->Items().push_back(std::move(e));
  }
  if (selfContained) {
    // The repeated count is passed over; the loop reads one definition for each element already
    // read.
    s.ReadLong();
    for (T& e : *this) {
      FormatDefinition d;
      ReadFormatDefinition(s, d);
      e.styleIndex = AddStyle(d);
    }
  }
  // Old regions keep their translations after the whole array.
  if constexpr (std::is_same_v<T, FeatureRegion>) {
    if (old) {
      // The markers are matched to the regions by position, so this has to happen before the sort
      // below moves them.
      for (size_t i = 0; i < this->Items().size(); ++i) {
        if (markers[i][2] != 0) this->Items()[i].texts[2] = ReadText(s);
        if (markers[i][3] != 0) this->Items()[i].texts[3] = ReadText(s);
      }
    }
  }
  // Records of a damaged stream may come out of order; the walks rely on start order.
  std::stable_sort(this->Items().begin(), this->Items().end(), FeatureStartLess<T>());
  // The tail lies behind everything else in the stream. For sites it may also remove elements, so
  // the count can be lower afterwards.
  ReadTail(s, old);
}

// The template bodies stand in this source file, so another element type needs its own line here
// to link.
template class FeatureArray<FeatureSegment>;
template class FeatureArray<FeatureRegion>;
template class FeatureArray<FeatureSite>;
template class FeatureArray<FeatureColumn>;

// ---- segments --------------------------------------------------------------------------------

std::unique_ptr<TFeatureSegments> TFeatureSegments::CloneFeatures() const {
  auto copy = std::unique_ptr<TFeatureSegments>(new TFeatureSegments(*this));
  // The clone starts with an empty selection at 0, whatever the original has selected.
  copy->fSelectionStart = copy->fSelectionEnd = 0;
  return copy;
}

void TFeatureSegments::ReadTail(CStream_AC& s, bool) {
  const int32_t start = s.ReadLong();
  const int32_t end = s.ReadLong();
  // Goes through SetSelection, so a stored pair in reverse order is put right.
  SetSelection(start, end);
}

void TFeatureSegments::WriteTail(CStream_AC& s) const {
  s.WriteLong(fSelectionStart);
  s.WriteLong(fSelectionEnd);
}

ArrayIndex_AC TFeatureSegments::IndexAt(int32_t position) const {
  // Finds the first segment that ends after the position. With segments 0 to 10 and 10 to 25,
  // position 10 gives 2 and position 25 gives 0; a negative position gives 1.
  auto it = std::upper_bound(Items().begin(), Items().end(), position,
                             [](int32_t p, const FeatureSegment& s) { return p < s.end; });
  return it == Items().end() ? 0 : ArrayIndex_AC(it - Items().begin()) + 1;
}

FeatureWalk TFeatureSegments::Walk(int32_t from, int32_t to) const {
  if (IsEmpty()) return {};
  const int32_t total = GetTotalEnd();
  // Positions outside the sequence are drawn to the nearest segment, so a walk over a non-empty
  // array holds at least one.
  auto containing = [&](int32_t p) -> ArrayIndex_AC {
    if (p >= total) return GetCount();
    if (p <= 0) return 1;
    return IndexAt(p);
  };
  const ArrayIndex_AC first = containing(from);
  // The end is exclusive, hence to - 1: with segments 0 to 10 and 10 to 25, Walk(5, 10) gives 1 to
  // 1 and Walk(5, 11) gives 1 to 2. An empty range gives the one segment at its start.
  const ArrayIndex_AC last = from >= to ? first : containing(to >= total ? total : to - 1);
  return {first, std::max(first, last)};
}

std::vector<std::pair<int32_t, int32_t>> TFeatureSegments::TranslatedStretches(int32_t from, int32_t to) const {
  std::vector<std::pair<int32_t, int32_t>> stretches;
  const FeatureWalk w = Walk(from, to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    const FeatureSegment& s = At(i);
    if ((s.flags & kSegmentExcluded) != 0) continue;
    const int32_t a = std::max(s.start, from), b = std::min(s.end, to);
    if (a >= b) continue;
    // Segments that differ in style alone do not break a stretch: 0 to 10 and 10 to 25 come out as
    // 0 to 25. An excluded segment between two others leaves a gap and so starts a new stretch.
    if (!stretches.empty() && stretches.back().second == a)
      stretches.back().second = b;
    else
      stretches.emplace_back(a, b);
  }
  return stretches;
}

void TFeatureSegments::Measure(FeatureSegment& segment, const FormatDefinition& d) const {
  // At least 1, so that a font without measurable letters still gives a cell some width.
  segment.charWidth = std::max<int16_t>(1, d.MaxCharWidth(kFeatureMeasuringLetters));
  if (d.IsFixedPitch(kFeatureMeasuringLetters))
    segment.flags |= kSegmentMonospaced;
  else
    segment.flags &= ~kSegmentMonospaced;
}

void TFeatureSegments::AddDefaultSegment(int32_t length, const FormatDefinition& definition) {
  FeatureSegment s;
  s.start = 0;
  s.end = length;
  s.styleIndex = AddStyle(definition);
  // A single segment both opens and closes its grouping, as it has no neighbour to carry the count
  // on.
  s.flags = kSegmentGroupRestarts | kSegmentGroupCloses;
  s.groupSize = 10;
  s.gapScale = kPlainGapScale;
  Measure(s, definition);
  Insert(s);
}

void TFeatureSegments::ResetToLength(int32_t length) {
  // The style is fetched before DeleteAll: that of the first segment, else the table's first, else
  // a default definition.
  FormatDefinition d;
  if (!IsEmpty()) d = GetStyle(At(1).styleIndex);
  else if (fFormatTable != nullptr && fFormatTable->GetCount() > 0) d = GetStyle(1);
  DeleteAll();
  AddDefaultSegment(length, d);
  SetSelection(std::min(fSelectionStart, length), std::min(fSelectionEnd, length));
}

void TFeatureSegments::SplitAt(int32_t position) {
  const ArrayIndex_AC i = IndexAt(position);
  if (i == 0) return;
  // A position on a boundary, at 0 or at the end needs no split. Callers can therefore split at
  // both ends of a range without testing them first.
  FeatureSegment& s = At(i);
  if (position <= s.start || position >= s.end) return;
  // Copied, and s changed, before the insertion, which may move the elements and leave the
  // reference s dangling.
  FeatureSegment tail = s;
  s.end = position;
  // The marks stay at the outer ends: the closing mark goes with the tail, the restart and the
  // line break stay with the head. The cut itself then changes neither grouping nor lines.
  s.flags &= ~kSegmentGroupCloses;
  tail.start = position;
  tail.flags &= ~(kSegmentGroupRestarts | kSegmentLineBreak);
  InsertBefore(i + 1, tail);
}

void TFeatureSegments::Normalize(int32_t from, int32_t to) {
  FeatureWalk w = Walk(from, to);
  // Starts at 2 at the earliest, since each segment is compared with the one before it.
  for (ArrayIndex_AC i = std::max(w.first, 2); i <= w.last && i <= GetCount();) {
    FeatureSegment& prev = At(i - 1);
    const FeatureSegment& s = At(i);
    if (prev.styleIndex == s.styleIndex && prev.groupSize == s.groupSize && (s.flags & kSegmentLineBreak) == 0 &&
        (prev.flags & kSegmentExcluded) == (s.flags & kSegmentExcluded)) {
      prev.end = s.end;
      // The joined segment ends where the second one did, so it takes over that one's closing mark
      // and keeps its own other flags.
      prev.flags = (prev.flags & ~kSegmentGroupCloses) | (s.flags & kSegmentGroupCloses);
      DeleteElementAt(i);
      // The index stays where it is, so the next segment is compared with the enlarged one; three
      // equal neighbours become one.
      --w.last;
    } else {
      ++i;
    }
  }
}

void TFeatureSegments::UpdateGroupMarks(int32_t from, int32_t to) {
  const FeatureWalk w = Walk(from, to);
  // Works on pairs inside the walk. Equal sizes let the count run on across the boundary;
  // different sizes close the group on the left and restart it on the right.
  for (ArrayIndex_AC i = w.first; i < w.last; ++i) {
    FeatureSegment& a = At(i);
    FeatureSegment& b = At(i + 1);
    if (a.groupSize == b.groupSize) {
      a.flags &= ~kSegmentGroupCloses;
      b.flags &= ~kSegmentGroupRestarts;
    } else {
      a.flags |= kSegmentGroupCloses;
      b.flags |= kSegmentGroupRestarts;
    }
  }
}

void TFeatureSegments::SetSelection(int32_t start, int32_t end) {
  fSelectionStart = std::min(start, end);
  fSelectionEnd = std::max(start, end);
}

std::pair<int32_t, int32_t> TFeatureSegments::PartRange(int16_t part) const {
  // Part 1 means the selection; other values mean the whole length.
  if (part == 1) return {fSelectionStart, fSelectionEnd};
  return {0, GetTotalEnd()};
}

std::pair<int32_t, int32_t> TFeatureSegments::Widened(int32_t from, int32_t to) const {
  // One position more on each side brings the neighbours into the walk: 10 to 20 becomes 9 to 21,
  // so the boundaries at 10 and 20 are looked at too.
  return {std::max(0, from - 1), std::min(GetTotalEnd(), to + 1)};
}

void TFeatureSegments::ApplyFormat(const TFormatString& format, int16_t part) {
  const auto [from, to] = PartRange(part);
  // With both ends on boundaries, the loop below changes whole segments and nothing outside the
  // range.
  SplitAt(from);
  SplitAt(to);
  const FeatureWalk w = Walk(from, to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    FormatDefinition d = GetStyle(At(i).styleIndex);
    d.ApplyFormatString(format);
    d.validMask = d.definedMask;
    At(i).styleIndex = AddStyle(d);
    Measure(At(i), d);
  }
  const auto [a, b] = Widened(from, to);
  Normalize(a, b);
}

namespace {
// A null take accepts each element of the walk. When none is accepted the format is left as it
// came.
template <class Array>
void MergedFormat(const Array& array, FeatureWalk w, bool (*take)(const typename std::decay_t<decltype(array.At(1))>&),
                  uint32_t faces, TFormatString& format) {
  bool any = false;
  FormatDefinition merged;
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    if (take != nullptr && !take(array.At(i))) continue;
    const FormatDefinition d = array.GetStyle(array.At(i).styleIndex);
    // The first definition is copied instead of merged, because merging it with a default one
    // would mix in values no element has.
    if (!any) merged = d;
    else merged.MergeFrom(d);
    any = true;
  }
  if (!any) return;
  merged.applicableFaces = faces;
  merged.ToFormatString(format);
}
template <class E>
bool IsSelected(const E& e) {
  return (e.flags & kFeatureSelected) != 0;
}
}  // namespace

void TFeatureSegments::GetFormat(TFormatString& format, int16_t part) const {
  const auto [from, to] = PartRange(part);
  MergedFormat(*this, Walk(from, to), nullptr, kSegmentFaceBits, format);
}

void TFeatureSegments::SetGroupSize(int32_t size, int16_t part) {
  if (size < 1) RequireThrow();
  const auto [from, to] = PartRange(part);
  SplitAt(from);
  SplitAt(to);
  const FeatureWalk w = Walk(from, to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) At(i).groupSize = size;
  const auto [a, b] = Widened(from, to);
  // Joining comes first, so that the marks are set on the boundaries that remain.
  Normalize(a, b);
  UpdateGroupMarks(a, b);
}

bool TFeatureSegments::GetGroupSize(int32_t& size, int16_t part) const {
  const auto [from, to] = PartRange(part);
  const FeatureWalk w = Walk(from, to);
  size = 0;
  bool same = true;
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    // Compares with the segment before. Sizes 10, 10 and 3 give false, with size left at the last
    // value, 3.
    if (i > w.first && At(i).groupSize != size) same = false;
    size = At(i).groupSize;
  }
  return same;
}

void TFeatureSegments::SetExcluded(bool on, int16_t part) {
  const auto [from, to] = PartRange(part);
  SplitAt(from);
  SplitAt(to);
  const FeatureWalk w = Walk(from, to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    if (on) At(i).flags |= kSegmentExcluded;
    else At(i).flags &= ~kSegmentExcluded;
  }
  const auto [a, b] = Widened(from, to);
  Normalize(a, b);
  UpdateGroupMarks(a, b);
}

bool TFeatureSegments::AllExcluded(int32_t from, int32_t to) const {
  const FeatureWalk w = Walk(from, to);
  // No segments means false, not the true that an empty loop would give.
  if (w.IsEmpty()) return false;
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i)
    if ((At(i).flags & kSegmentExcluded) == 0) return false;
  return true;
}

void TFeatureSegments::InsertLineBreaks() {
  auto breakAt = [&](int32_t p) {
    // The flag belongs to the start of a segment, so a boundary is made at the position first. At
    // the very end no segment starts and nothing is marked.
    SplitAt(p);
    const ArrayIndex_AC i = IndexAt(p);
    if (i != 0 && At(i).start == p) At(i).flags |= kSegmentLineBreak;
  };
  const int32_t start = fSelectionStart, end = fSelectionEnd;
  breakAt(start);
  if (end > start) breakAt(end);
}

void TFeatureSegments::RemoveLineBreaks() {
  const FeatureWalk w = Walk(fSelectionStart, fSelectionEnd);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) At(i).flags &= ~kSegmentLineBreak;
  // Begins one position early, so that a segment whose break has just been cleared can be joined
  // to the one before it.
  Normalize(std::max(0, fSelectionStart - 1), fSelectionEnd);
}

int32_t TFeatureSegments::SetSegmentStyle(ArrayIndex_AC index, const FormatDefinition& definition) {
  if (index < 1 || index > GetCount() || fFormatTable == nullptr) RequireThrow();
  FeatureSegment& s = At(index);
  s.styleIndex = AddStyle(definition);
  Measure(s, definition);
  // Equal neighbours are not joined here, so the caller's segment indexes stay valid.
  return s.styleIndex;
}

// ---- regions ---------------------------------------------------------------------------------

std::unique_ptr<TFeatureRegions> TFeatureRegions::CloneFeatures() const {
  return std::unique_ptr<TFeatureRegions>(new TFeatureRegions(*this));
}

void TFeatureRegions::AddMemorySize(int32_t& total, bool includeSelf) const {
  FeatureArray::AddMemorySize(total, includeSelf);
  for (const FeatureRegion& r : *this)
    for (const FeatureText& t : r.texts) total += TextSize(t);
}

void TFeatureRegions::ReadFeatures(CStream_AC& stream) {
  FeatureArray::ReadFeatures(stream);
  for (FeatureRegion& r : *this) {
    // A region that ends before it starts becomes empty at its start.
    r.end = std::max(r.end, r.start);
    // No region starts before the first residue; one that does would overflow the widths drawn.
    if (r.start < 0 || !StretchesFitRegion(r)) ThrowCException(badFileFormat);
  }
}

bool TFeatureRegions::StretchesFitRegion(const FeatureRegion& region) {
  // Drawing walks the codon row along the stretches and hands out one letter per residue of
  // each: they must be whole pairs, in order, not overlapping and inside the region.
  if (!region.texts[3]) return true;
  const std::string& t = *region.texts[3];
  // Each stretch takes 8 bytes, so 16 bytes hold two and 12 are refused. In a region 100 to 130,
  // stretches 100 to 109 and 115 to 130 pass, while 100 to 109 and 108 to 120 fail because 108
  // lies before 109.
  if (t.size() % 8 != 0) return false;
  int32_t previousEnd = region.start;
  for (const auto& [a, b] : TranslationCursor::Stretches(region)) {
    if (a < previousEnd || b < a || b > region.end) return false;
    previousEnd = b;
  }
  return true;
}

FeatureWalk TFeatureRegions::Walk(int32_t to) const {
  // Regions may reach back over any distance, so the walk starts at the first and stops after
  // the last one starting before the range's end; callers test the ends themselves.
  auto it = std::lower_bound(Items().begin(), Items().end(), to,
                             [](const FeatureRegion& r, int32_t p) { return r.start < p; });
  // With starts 0, 40 and 90, an end of 90 gives 1 to 2. When no region starts before it the walk
  // is 1 to 0, which a loop skips.
  return {1, ArrayIndex_AC(it - Items().begin())};
}

void TFeatureRegions::Measure(FeatureRegion& region) const {
  const FormatDefinition d = GetStyle(region.styleIndex);
  region.labelHeight = StyleLineHeight(d);
  if (d.IsFixedPitch(kFeatureMeasuringLetters)) region.flags |= kRegionMonospaced;
  else region.flags &= ~kRegionMonospaced;
}

ArrayIndex_AC TFeatureRegions::AddRegion(FeatureRegion region) {
  // Called for its check alone: without a table it throws before anything is measured or inserted.
  Table();
  Measure(region);
  const ArrayIndex_AC index = Insert(region);
  LayoutTiers();
  return index;
}

void TFeatureRegions::ApplyFormat(const TFormatString& format, int16_t part) {
  for (FeatureRegion& r : *this) {
    if (part == 1 && !IsSelected(r)) continue;
    FormatDefinition d = GetStyle(r.styleIndex);
    d.ApplyFormatString(format);
    d.validMask = d.definedMask;
    r.styleIndex = AddStyle(d);
    Measure(r);
  }
  // A new font can change the label heights, so the tiers are stacked afresh.
  LayoutTiers();
}

void TFeatureRegions::GetFormat(TFormatString& format, int16_t part) const {
  MergedFormat(*this, FeatureWalk{1, GetCount()}, part == 1 ? &IsSelected<FeatureRegion> : nullptr,
               kFeatureFaceBits, format);
}

void TFeatureRegions::DeleteSelected() {
  std::erase_if(Items(), [](const FeatureRegion& r) { return IsSelected(r); });
  LayoutTiers();
}

void TFeatureRegions::SetAlternateTable(bool on) {
  for (FeatureRegion& r : *this) {
    if (!IsSelected(r)) continue;
    if (on) r.flags |= kRegionAlternateTable;
    else r.flags &= ~kRegionAlternateTable;
  }
}

void TFeatureRegions::LayoutTiers(int32_t from, int32_t to) {
  CLaneTracker lanes;
  for (FeatureRegion& r : *this) {
    // Regions outside the range keep the tier they had, so BandHeight should be asked about the
    // range laid out last.
    if (r.start >= to || r.end <= from) continue;
    r.tierTop = lanes.Place(r.start, r.end, r.labelHeight);
  }
}

int16_t TFeatureRegions::BandHeight(int32_t from, int32_t to) const {
  int16_t band = 0;
  for (const FeatureRegion& r : *this) {
    // Start order allows the early stop; regions that end before the range are only passed over,
    // as a later one may still reach into it.
    if (r.start >= to) break;
    if (r.end > from) band = std::max<int16_t>(band, int16_t(r.tierTop + r.labelHeight));
  }
  return band;
}

void TFeatureRegions::SetSelected(ArrayIndex_AC index, bool on) {
  FeatureRegion& r = At(index);
  r.flags = on ? (r.flags | kFeatureSelected) : (r.flags & ~kFeatureSelected);
}

void TFeatureRegions::SelectAll(bool on) {
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i) SetSelected(i, on);
}

int32_t TFeatureRegions::CountSelected() const {
  return int32_t(std::count_if(begin(), end(), [](const FeatureRegion& r) { return IsSelected(r); }));
}

void TFeatureRegions::ClipToLength(int32_t length) {
  // A region reaching past the length is dropped whole, not shortened: at length 100, 80 to 100
  // stays and 90 to 120 goes.
  std::erase_if(Items(), [&](const FeatureRegion& r) { return r.end > length; });
  LayoutTiers();
}

// ---- sites -----------------------------------------------------------------------------------

std::unique_ptr<TFeatureSites> TFeatureSites::CloneFeatures() const {
  return std::unique_ptr<TFeatureSites>(new TFeatureSites(*this));
}

void TFeatureSites::AddMemorySize(int32_t& total, bool includeSelf) const {
  FeatureArray::AddMemorySize(total, includeSelf);
  for (const FeatureSite& s : *this)
    for (const FeatureText& t : s.texts) total += TextSize(t);
  total += fEnzymes.GetCount() * int32_t(sizeof(EnzymeInfo));
}

// Expects an index inside the list; ReadTail removes the sites that would break this after
// reading.
const EnzymeInfo& TFeatureSites::EnzymeOf(const FeatureSite& site) const { return fEnzymes.At(site.enzymeIndex); }

void TFeatureSites::ReadTail(CStream_AC& s, bool old) {
  fEnzymes.Read(s, old);
  // A site naming an enzyme the list lacks would read outside the list when drawn.
  std::erase_if(Items(), [&](const FeatureSite& site) {
    return site.enzymeIndex < 1 || site.enzymeIndex > fEnzymes.GetCount();
  });
}

void TFeatureSites::WriteTail(CStream_AC& s) const { fEnzymes.Write(s); }

FeatureWalk TFeatureSites::Walk(int32_t from, int32_t to) const {
  // Chooses by start alone, so a site that begins before the range and reaches into it is left
  // out. With starts 5, 12, 12 and 30, the range 10 to 30 gives 2 to 3.
  auto lo = std::lower_bound(Items().begin(), Items().end(), from,
                             [](const FeatureSite& s, int32_t p) { return s.start < p; });
  auto hi = std::lower_bound(lo, Items().end(), to, [](const FeatureSite& s, int32_t p) { return s.start < p; });
  return {ArrayIndex_AC(lo - Items().begin()) + 1, ArrayIndex_AC(hi - Items().begin())};
}

void TFeatureSites::Measure(FeatureSite& site) const {
  const FormatDefinition d = GetStyle(site.styleIndex);
  // The enzyme has to be in the list before its site is added; otherwise the label width is 0.
  const bool known = site.enzymeIndex >= 1 && site.enzymeIndex <= fEnzymes.GetCount();
  site.labelWidth = known ? StyleTextWidth(d, fEnzymes.At(site.enzymeIndex).name) : 0;
  site.labelHeight = StyleLineHeight(d);
}

ArrayIndex_AC TFeatureSites::AddSite(FeatureSite site) {
  Table();
  Measure(site);
  return Insert(site);
}

void TFeatureSites::ApplyFormat(const TFormatString& format, int16_t part) {
  for (FeatureSite& s : *this) {
    if (part == 1 && !IsSelected(s)) continue;
    FormatDefinition d = GetStyle(s.styleIndex);
    d.ApplyFormatString(format);
    d.validMask = d.definedMask;
    s.styleIndex = AddStyle(d);
    Measure(s);
  }
}

void TFeatureSites::GetFormat(TFormatString& format, int16_t part) const {
  MergedFormat(*this, FeatureWalk{1, GetCount()}, part == 1 ? &IsSelected<FeatureSite> : nullptr, kFeatureFaceBits,
               format);
}

void TFeatureSites::DeleteSelected() {
  // The enzyme list is left alone even if no site uses an entry any more, since removing one would
  // shift the indexes of the rest.
  std::erase_if(Items(), [](const FeatureSite& s) { return IsSelected(s); });
}

void TFeatureSites::LayoutLabelTiers(int32_t from, int32_t to) {
  CLaneTracker lanes;
  const FeatureWalk w = Walk(from, to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i) {
    FeatureSite& s = At(i);
    const int32_t x = int16_t(s.x);
    // Packs by horizontal place, not by residue, so x must be set beforehand. The extra 4 keeps
    // labels apart: one at 100 with width 30 holds its lane up to 134, so a label at 120 goes
    // below it and one at 134 may share its tier.
    s.tierTop = lanes.Place(x, x + s.labelWidth + 4, s.labelHeight);
  }
}

int16_t TFeatureSites::BandHeight(int32_t from, int32_t to) const {
  int16_t band = 0;
  const FeatureWalk w = Walk(from, to);
  for (ArrayIndex_AC i = w.first; i <= w.last; ++i)
    band = std::max<int16_t>(band, int16_t(At(i).tierTop + At(i).labelHeight));
  return band;
}

void TFeatureSites::SetSelected(ArrayIndex_AC index, bool on) {
  FeatureSite& s = At(index);
  s.flags = on ? (s.flags | kFeatureSelected) : (s.flags & ~kFeatureSelected);
}

void TFeatureSites::SelectAll(bool on) {
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i) SetSelected(i, on);
}

void TFeatureSites::SelectEnzyme(int32_t enzymeIndex) {
  // Adds to the selection; sites of other enzymes stay as they are.
  for (FeatureSite& s : *this)
    if (s.enzymeIndex == enzymeIndex) s.flags |= kFeatureSelected;
}

void TFeatureSites::ClipToLength(int32_t length) {
  std::erase_if(Items(), [&](const FeatureSite& s) { return s.end > length; });
}

// ---- columns ---------------------------------------------------------------------------------

std::unique_ptr<TFeatureColumns> TFeatureColumns::CloneFeatures() const {
  return std::unique_ptr<TFeatureColumns>(new TFeatureColumns(*this));
}

ArrayIndex_AC TFeatureColumns::IndexOfID(OSType id) const {
  for (ArrayIndex_AC i = 1; i <= GetCount(); ++i)
    if (At(i).columnID == id) return i;
  return 0;
}

void TFeatureColumns::ApplyFormat(const TFormatString& format, int16_t part) {
  for (FeatureColumn& c : *this) {
    if (part == 1 && !IsSelected(c)) continue;
    FormatDefinition d = GetStyle(c.styleIndex);
    d.ApplyFormatString(format);
    d.validMask = d.definedMask;
    // Columns keep no measured sizes, so the new style index is all there is to update.
    c.styleIndex = AddStyle(d);
  }
}

void TFeatureColumns::GetFormat(TFormatString& format, int16_t part) const {
  MergedFormat(*this, FeatureWalk{1, GetCount()}, part == 1 ? &IsSelected<FeatureColumn> : nullptr,
               kFeatureFaceBits, format);
}

void TFeatureColumns::SetSelected(OSType id, bool on) {
  const ArrayIndex_AC i = IndexOfID(id);
  // An id without a column is passed over silently.
  if (i == 0) return;
  FeatureColumn& c = At(i);
  c.flags = on ? (c.flags | kFeatureSelected) : (c.flags & ~kFeatureSelected);
}

void TFeatureColumns::SelectAll(bool on) {
  for (FeatureColumn& c : *this) c.flags = on ? (c.flags | kFeatureSelected) : (c.flags & ~kFeatureSelected);
}
