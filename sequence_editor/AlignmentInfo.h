// How an alignment of a document's sequences is shown: which tree entries hold the computed
// consensus and score rows, whether they are kept up to date, how the score row is filled and
// coloured, which adornments mark residues that agree or disagree with the consensus, and the
// multiple-alignment run whose result the document shows. A document and its editor share one
// TAlignmentInfo (std::shared_ptr).
//
// Stored form (after the sequence tree in a sequence document's content, and inside the notebook's
// sequence figure; big-endian; the layout of older versions is chosen by the version of the
// enclosing stream, gStreamVersion):
//   int32 consensus id; int32 score id; uint8 fill flag; 8 raw pattern bytes; RGB score colour
//   (3 x int16); uint8 keep updated; int16 adornment flags; uint8 identical and uint8 different
//   substitute; six RGB adornment colours; uint8 gaps; the alignment run as a stored object
//   record (tag 0 when there is none): 65 bytes and the record.
// Older forms, by the version V being read:
//   V <= 0x01506000: ids; 8 pattern bytes (the fill flag is then set); keep updated; one byte of
//     adornment flags; the record.
//   0x01506000 < V <= 0x01506005: ids; fill flag; second fill byte; 8 pattern bytes; score colour;
//     int32 (ignored); identical and different substitute; keep updated; then for V below
//     0x01506005 one byte of flags, for V = 0x01506005 the gaps byte, the red, green and blue of
//     colours 3 and 4 and int16 flags; the record.
//   0x01506005 < V <= 0x01507FFF: ids; fill flag; second fill byte; 8 pattern bytes; score colour;
//     int32 (ignored); keep updated; the current adornment fields; the record.
// The run is read as the analysis framework's run class; a record of any other class is skipped
// and the document has no run.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/core/Object.h"
#include "platform/core/Types.h"
#include "platform/gfx/QDTypes.h"

class CStream_AC;
class TSequenceTree;

// Adornment flag bits: each dialog group marks residues identical ('same') or different
// ('diff') from the consensus.
enum : uint16_t {
  kAdornGreyIdentical = 0x0001,       // 'gra '
  kAdornBoxIdentical = 0x0002,        // 'box '
  kAdornInverseIdentical = 0x0004,    // 'inv '
  kAdornSubstituteIdentical = 0x0008, // 'sub '
  kAdornGreyDifferent = 0x0010,
  kAdornBoxDifferent = 0x0020,
  kAdornInverseDifferent = 0x0040,
  kAdornSubstituteDifferent = 0x0080,
  kAdornColourIdentical = 0x0100,     // 'col '
  kAdornColourDifferent = 0x1000,
};

// The six adornment colours, in stored order.
enum class AdornmentColour : int {
  kGreyIdentical = 0,
  kGreyDifferent,
  kColourIdentical,
  kColourDifferent,
  kBoxIdentical,
  kBoxDifferent,
};

struct AdornmentSettings {
  uint16_t flags = 0;
  uint8_t identicalSubstitute = '=';
  uint8_t differentSubstitute = 0xAD;  // the not-equal sign of Mac OS Roman
  std::array<RGBColor, 6> colours{};
  bool gaps = false;

  RGBColor& Colour(AdornmentColour which) { return colours[size_t(which)]; }
  const RGBColor& Colour(AdornmentColour which) const { return colours[size_t(which)]; }
  friend bool operator==(const AdornmentSettings&, const AdornmentSettings&) = default;
};

void SetDefaultAdornmentSettings(AdornmentSettings& settings);
// The current adornment fields: int16 flags, the two substitutes, six colours, the gaps byte.
void ReadAdornmentSettings(AdornmentSettings& settings, CStream_AC& stream);
void WriteAdornmentSettings(const AdornmentSettings& settings, CStream_AC& stream);
bool AdornmentSettingsDiffer(const AdornmentSettings& a, const AdornmentSettings& b);

// The stream class identifier of analysis runs: a stored run of another class is not taken.
constexpr ClassID_AC kAnalysisRunClassID = 0x10000;

class TAlignmentInfo {
 public:
  TAlignmentInfo();
  TAlignmentInfo(const TAlignmentInfo& other);  // the run is copied through its stored form
  TAlignmentInfo& operator=(const TAlignmentInfo& other);
  TAlignmentInfo(TAlignmentInfo&&) noexcept = default;
  TAlignmentInfo& operator=(TAlignmentInfo&&) noexcept = default;
  ~TAlignmentInfo();
  std::shared_ptr<TAlignmentInfo> Clone() const { return std::make_shared<TAlignmentInfo>(*this); }
  void Assign(const TAlignmentInfo& other) {
    if (&other != this) *this = other;
  }

  int32_t consensusId = 0;  // unique id of the entry that holds the consensus row; 0 none
  int32_t scoreId = 0;      // of the entry that holds the score row
  bool keepUpdated = false;
  // The score row's fill: flag byte, a second byte (not stored in the current form), 8 pattern
  // bytes (black by default).
  uint8_t fillFlag = 1;
  uint8_t fillSecond = 0;
  Pattern fillPattern{};
  RGBColor scoreColour{0xFFFF, 0, 0};
  AdornmentSettings adornment;

  // The alignment run (a multiple-alignment analysis), or none.
  TObject* GetAlignmentRun() const { return fRun.get(); }
  // Takes the run (an object that is not an analysis run is deleted and the run becomes none).
  void SetAlignmentRun(std::unique_ptr<TObject> run);
  bool HasAlignmentRun() const { return fRun != nullptr; }
  // Lets go of `run` without freeing it when it is the one kept: someone else disposed of it.
  void ForgetAlignmentRun(const TObject* run);

  void ReadFrom(CStream_AC& stream);
  void WriteTo(CStream_AC& stream) const;

 private:
  void ReadRun(CStream_AC& stream);

  // A run still going when the settings let it go is disposed of (freed once its body unwinds),
  // not deleted under it.
  struct RunDisposer {
    void operator()(TObject* run) const;
  };
  std::unique_ptr<TObject, RunDisposer> fRun;
};

void ReadAlignmentInfo(TAlignmentInfo& info, CStream_AC& stream);
void WriteAlignmentInfo(const TAlignmentInfo& info, CStream_AC& stream);
// Settings read with a tree name as the consensus or score row only an entry of the tree that
// carries the editor's mark (kTreeEditorMark); an id of any other names none. For an id the tree
// lacks, an editor would make an empty row in its place, a row the file does not hold in a
// document that reads unchanged (and, with no stream number left, a revert that fails once it is
// made). For a sequence without the mark, the editor would compute the row into it and so
// overwrite its residues with the consensus, or the score bytes, as the document or figure opens.
void NameOnlyComputedRows(TAlignmentInfo& info, const TSequenceTree& tree);
