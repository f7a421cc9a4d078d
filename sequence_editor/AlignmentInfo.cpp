/*
 * Holds the settings that show an alignment, copies them together with their analysis run, and
 * turns them into stored bytes and back. ReadFrom picks the layout by the global gStreamVersion,
 * fills a fresh object and moves it into place at the end, whereas WriteTo knows just the current
 * layout. TransferAdornment serves both directions, so its field order is part of the stored
 * format. The run has one owner, which lets it go through RunDisposer; copying the settings makes
 * a second run.
 */
#include "sequence_editor/AlignmentInfo.h"

#include <utility>

#include "analysis/Analysis.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/StoredFields.h"

namespace {

// Versions at which the stored form changed.
constexpr int32_t kVersionWithFillColour = 0x01506000;   // up to it: the pattern alone
// ReadFrom treats this version as a case of its own. Up to and including it the two substitutes
// come before keepUpdated; above it they are read with the other adornment fields.
constexpr int32_t kVersionWithoutSubstitutes = 0x01506005;
constexpr int32_t kVersionWithIgnoredLong = 0x01507FFF;  // up to it: a second fill byte and an int32

constexpr uint8_t kEmptyRecordTag = 0;

static_assert(kAnalysisRunClassID == kAnalysisClassID);

template <class Io, class Settings>
void TransferAdornment(Io& io, Settings& s) {
  io.Short(s.flags);
  io.Byte(s.identicalSubstitute);
  io.Byte(s.differentSubstitute);
  for (auto& colour : s.colours) io.Color(colour);
  io.Byte(s.gaps);
}

bool IsAnalysisRun(const TObject* object) {
  auto* streamable = dynamic_cast<const MStreamable_AC*>(object);
  return streamable != nullptr && streamable->GetStreamSignature() == kAnalysisRunClassID;
}

// A copy of a run: its own copy operation when it has one, else through its stored form.
std::unique_ptr<TObject> CopyRun(const TObject* run) {
  if (run == nullptr) return nullptr;
  if (auto* copyable = dynamic_cast<const MCopyable*>(run)) {
    std::unique_ptr<MCopyable> copy(copyable->Clone(gCloneHandler));
    if (auto* object = dynamic_cast<TObject*>(copy.get())) {
      copy.release();
      return std::unique_ptr<TObject>(object);
    }
  }
  CMemoryStream_AC bytes;
  WriteObjectRecord(bytes, dynamic_cast<const MStreamable_AC*>(run));
  bytes.SetPosition(0);
  // The record was just written in the current form, while gStreamVersion may name an older one at
  // this point. The current version is set for the read and put back on both ways out, or later
  // reads would pick the wrong layout.
  const int32_t version = gStreamVersion;
  gStreamVersion = kCurrentStreamVersion;
  try {
    std::unique_ptr<TObject> copy(ReadObjectRecord(bytes));
    gStreamVersion = version;
    return copy;
  } catch (...) {
    gStreamVersion = version;
    throw;
  }
}

}  // namespace

void SetDefaultAdornmentSettings(AdornmentSettings& s) {
  s = AdornmentSettings();
  s.Colour(AdornmentColour::kGreyIdentical) = {0xFFFF, 0, 0};
  s.Colour(AdornmentColour::kGreyDifferent) = {0xFFFF, 0, 0};
  s.Colour(AdornmentColour::kColourIdentical) = {0x8FFF, 0xFFFF, 0x8FFF};
  s.Colour(AdornmentColour::kColourDifferent) = {0xCFFF, 0xCFFF, 0xFFFF};
  s.Colour(AdornmentColour::kBoxIdentical) = {0x9999, 0x9999, 0x9999};
  s.Colour(AdornmentColour::kBoxDifferent) = {0x9999, 0x9999, 0x9999};
}

void ReadAdornmentSettings(AdornmentSettings& settings, CStream_AC& stream) {
  // Reading into a copy leaves the caller's settings as they were when the stream throws halfway.
  AdornmentSettings read = settings;
  CFieldReader reader(stream);
  TransferAdornment(reader, read);
  settings = read;
}

void WriteAdornmentSettings(const AdornmentSettings& settings, CStream_AC& stream) {
  CFieldWriter writer(stream);
  TransferAdornment(writer, settings);
}

bool AdornmentSettingsDiffer(const AdornmentSettings& a, const AdornmentSettings& b) { return !(a == b); }

// ---- TAlignmentInfo ----

TAlignmentInfo::TAlignmentInfo() {
  for (uint8_t& b : fillPattern.pat) b = 0xFF;
  SetDefaultAdornmentSettings(adornment);
}

TAlignmentInfo::TAlignmentInfo(const TAlignmentInfo& other)
    : consensusId(other.consensusId),
      scoreId(other.scoreId),
      keepUpdated(other.keepUpdated),
      fillFlag(other.fillFlag),
      fillSecond(other.fillSecond),
      fillPattern(other.fillPattern),
      scoreColour(other.scoreColour),
      adornment(other.adornment),
      fRun(CopyRun(other.fRun.get()).release()) {}

TAlignmentInfo& TAlignmentInfo::operator=(const TAlignmentInfo& other) {
  if (&other == this) return *this;
  // Copying the run can throw, so it comes before the first field is changed.
  std::unique_ptr<TObject> run = CopyRun(other.fRun.get());
  consensusId = other.consensusId;
  scoreId = other.scoreId;
  keepUpdated = other.keepUpdated;
  fillFlag = other.fillFlag;
  fillSecond = other.fillSecond;
  fillPattern = other.fillPattern;
  scoreColour = other.scoreColour;
  adornment = other.adornment;
  fRun.reset(run.release());
  return *this;
}

TAlignmentInfo::~TAlignmentInfo() = default;

void TAlignmentInfo::RunDisposer::operator()(TObject* run) const {
  if (auto* analysis = dynamic_cast<TAnalysis*>(run)) TAnalysis::Dispose(analysis);
  else delete run;
}

void TAlignmentInfo::SetAlignmentRun(std::unique_ptr<TObject> run) {
  // In the nullptr case the parameter still owns the object and deletes it on return. The run kept
  // before is disposed of either way.
  fRun.reset(IsAnalysisRun(run.get()) ? run.release() : nullptr);
}

void TAlignmentInfo::ForgetAlignmentRun(const TObject* run) {
  if (run != nullptr && fRun.get() == run) (void)fRun.release();
}

void TAlignmentInfo::ReadRun(CStream_AC& stream) {
  fRun.reset();
  // Only a run is made from the record: a record of another class is skipped unread (no run).
  const int64_t start = stream.GetPosition();
  const uint8_t tag = stream.ReadByte();
  // An empty record is a lone tag byte, so no class identifier may be read after it; 0 sends it to
  // the skipping branch.
  const ClassID_AC signature = tag == kEmptyRecordTag ? 0 : stream.ReadUnsignedLong();
  stream.SetPosition(start);
  if (signature != kAnalysisRunClassID) {
    SkipObjectRecord(stream);
    return;
  }
  std::unique_ptr<TObject> run(ReadObjectRecord(stream));
  if (IsAnalysisRun(run.get())) fRun.reset(run.release());
}

void TAlignmentInfo::ReadFrom(CStream_AC& stream) {
  const int32_t v = gStreamVersion;
  // Fields that an older layout lacks keep the constructor's values: at 0x01506000 the score
  // colour stays red. An exception leaves the present settings and run untouched.
  TAlignmentInfo read;
  CFieldReader io(stream);
  io.Long(read.consensusId);
  io.Long(read.scoreId);
  if (v <= kVersionWithFillColour) {
    io.Bytes(read.fillPattern.pat, 8);
    read.fillFlag = 1;
  } else {
    io.Byte(read.fillFlag);
    read.fillFlag = read.fillFlag != 0 ? 1 : 0;
    if (v <= kVersionWithIgnoredLong) io.Byte(read.fillSecond);
    io.Bytes(read.fillPattern.pat, 8);
    io.Color(read.scoreColour);
    if (v <= kVersionWithIgnoredLong) stream.ReadLong();
    if (v <= kVersionWithoutSubstitutes) {
      io.Byte(read.adornment.identicalSubstitute);
      io.Byte(read.adornment.differentSubstitute);
    }
  }
  io.Byte(read.keepUpdated);
  // For example, 0x01506003 has taken the substitutes above and now reads one byte of flags, so
  // the colour bits 0x0100 and 0x1000 stay clear.
  if (v < kVersionWithoutSubstitutes) {
    read.adornment.flags = stream.ReadByte();
  } else if (v == kVersionWithoutSubstitutes) {
    io.Byte(read.adornment.gaps);
    io.Color(read.adornment.Colour(AdornmentColour::kColourIdentical));
    io.Color(read.adornment.Colour(AdornmentColour::kColourDifferent));
    io.Short(read.adornment.flags);
  } else {
    TransferAdornment(io, read.adornment);
  }
  read.ReadRun(stream);
  *this = std::move(read);
}

// gStreamVersion is not looked at: the enclosing stream must carry a version above 0x01507FFF, or
// ReadFrom would expect the second fill byte and the int32 that are left out here.
void TAlignmentInfo::WriteTo(CStream_AC& stream) const {
  CFieldWriter io(stream);
  io.Long(consensusId);
  io.Long(scoreId);
  io.Byte(fillFlag);
  io.Bytes(fillPattern.pat, 8);
  io.Color(scoreColour);
  io.Byte(keepUpdated);
  TransferAdornment(io, adornment);
  if (fRun != nullptr) WriteObjectRecord(stream, dynamic_cast<const MStreamable_AC*>(fRun.get()));
  else stream.WriteByte(kEmptyRecordTag);
}

void ReadAlignmentInfo(TAlignmentInfo& info, CStream_AC& stream) { info.ReadFrom(stream); }
void WriteAlignmentInfo(const TAlignmentInfo& info, CStream_AC& stream) { info.WriteTo(stream); }

void NameOnlyComputedRows(TAlignmentInfo& info, const TSequenceTree& tree) {
  for (int32_t* id : {&info.consensusId, &info.scoreId}) {
    if (*id == 0) continue;
    const int32_t index = tree.IndexOfId(*id);
    // Index 0 means the tree lacks the id, and it is tested first so that Flags is not asked about
    // it.
    if (index == 0 || (tree.Flags(index) & kTreeEditorMark) == 0) *id = 0;
  }
}
