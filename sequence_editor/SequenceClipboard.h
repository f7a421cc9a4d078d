// The sequence clipboard: the view that holds copied or dragged sequences, its document, and the
// clipboard and drag flavours of sequences.
//
// Flavours (the data is the same in all four):
//   'NUCL' (DNA) / 'PEPT' (peptide): the sequences of a clip, on the clipboard always, in a drag
//       when it carries more than one sequence;
//   'NUC1' / 'PEP1': the same data, offered when the clip holds exactly one sequence;
//   'TEXT': the residues of every sequence, each followed by a carriage return when there is more
//       than one; 'PICT': a picture of the clip view.
//
// Sequence clip data (big-endian, self-contained: every sequence's residues follow its own data):
//   version stamp (current form); int32 vertical, int32 horizontal scroll position; the tree
//   (TSequenceTree::WriteTo); the alignment display settings; the 32-byte sequence format; the
//   title: one length byte and that many Mac OS Roman characters (at most 255).
// A reader refuses data of another kind than its own flavour says and a title that does not fit.
//
// TSequenceClipView is a sequence editor made from view 11003 (a name column beside a residue
// pane, stacked without gaps) over a document of its own, TSequenceClipDocument, that keeps the
// clip's sequences (their residues in its block streams), settings and format. The view owns its
// document: the clipboard owns the view, and deleting the view frees everything. Within the
// program a paste takes the sequences from the clipboard's view object itself; another program
// (or this one after the system clipboard changed) reads the flavours back through
// MakeSequenceClipViewFromScrap.
#pragma once

#include "ui/FeatureView.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/ViewDocument.h"
#include "sequence/BlockDocumentSequenceHost.h"
#include "sequence_editor/SequenceEditorView.h"

class TAlignmentInfo;
class TSequenceFormat;
class TSequenceTree;

constexpr OSType kNucleotideTreeFlavor = 'NUCL';
constexpr OSType kPeptideTreeFlavor = 'PEPT';
constexpr OSType kNucleotideSequenceFlavor = 'NUC1';
constexpr OSType kPeptideSequenceFlavor = 'PEP1';
constexpr OSType kStyledTextFlavor = 'PROS';
constexpr ResID kSequenceClipView = 11003;

// The flavours of a tree kind (1 DNA, 2 peptide; any other kind counts as DNA).
OSType SequenceFlavorOfKind(int32_t kind);
OSType SingleSequenceFlavorOfKind(int32_t kind);
// The flavours of the editor's kind.
OSType GetSequenceFlavor(const TSequenceEditorView& editor);
OSType GetSingleSequenceFlavor(const TSequenceEditorView& editor);
// The sequence kind a flavour carries (0 for other flavours).
int32_t KindOfSequenceFlavor(OSType flavor);

// The document of a clip view: its sequences' residues live in its block streams.
class TSequenceClipDocument : public TViewDocument {
 public:
  explicit TSequenceClipDocument(int32_t kind);
  ~TSequenceClipDocument() override;
  TSequenceTree& GetTree() const { return *fTree; }
  const std::shared_ptr<TAlignmentInfo>& GetAlignmentInfo() const { return fAlignment; }
  const std::shared_ptr<TSequenceFormat>& GetSequenceFormat() const { return fFormat; }
  CBlockDocumentSequenceHost& GetSequenceHost() { return fHost; }

 private:
  CBlockDocumentSequenceHost fHost;  // before the tree: the sequences release their streams through it
  std::unique_ptr<TSequenceTree> fTree;
  std::shared_ptr<TAlignmentInfo> fAlignment;
  std::shared_ptr<TSequenceFormat> fFormat;
};

class TSequenceClipView : public TSequenceEditorView, public MFeatureClip {
 public:
  TSequenceClipView() = default;
  ~TSequenceClipView() override;
  MCopyable* Clone(TEventHandler*) const override { return nullptr; }

  const Str255& GetTitle() const { return fTitle; }
  void SetTitle(const Str255& title) { fTitle = title.substr(0, 255); }
  TSequenceClipDocument* GetClipDocument() const { return fClipDocument.get(); }
  // Takes the document it was made for (the view then frees it).
  void AdoptClipDocument(std::unique_ptr<TSequenceClipDocument> document);
  // The frame takes the panes' size: every sequence's rows, its names beside them.
  void FitFrame();

  // The editor's form, then the title.
  void WriteTo(CStream_AC& stream) override;
  void ReadFrom(CStream_AC& stream) override;
  // Puts the kind's flavours, the one-sequence flavour when it holds one sequence, 'TEXT' and
  // 'PICT' on the scrap.
  void CopyToClipboard() override;
  // The flavour's data (the clip data for the sequence flavours); answers its size.
  int32_t WriteFlavorData(Handle handle, OSType flavor) override;
  // The clip data of the sequence flavours: stamp and stream.
  std::string ClipDataBytes();
  // The bytes of any flavour it gives (sequence flavours, 'TEXT', 'PICT').
  std::string FlavorBytes(OSType flavor);

  // What a notebook makes a feature map of, when the clip holds one sequence.
  int32_t CountSequences() override;
  uint32_t GetTreeFlags() override { return 0; }
  int16_t GetSequenceKind() override;
  void ShowSequenceIn(TFeatureMapPane& pane) override;
  VPoint GetContentSize() override;
  Str255 GetSequenceName() override;
  Handle CopyCommentData() override { return nullptr; }
  // A notebook sequence figure of every sequence of the clip.
  TChildView* MakeSequenceFigure(TDocument* document, const VPoint& largestSize) override;
  Str255 GetEditorTitle() const override { return fTitle; }

 private:
  std::unique_ptr<TSequenceClipDocument> fClipDocument;
  Str255 fTitle;
};

// A new empty clip view of the kind, from view 11003, over a document of its own.
std::unique_ptr<TSequenceClipView> MakeSequenceClipView(int32_t kind);
// The clip view of sequence clip data (a flavour's bytes) for a tree of the kind. Bad data is a
// failure (CException_AC); data whose stamp is refused gives null after its message.
std::unique_ptr<TSequenceClipView> ReadSequenceClipView(const std::string& bytes, int32_t kind);
// The clip view of the scrap's sequence flavours ('NUCL', 'PEPT', then 'NUC1', 'PEP1'); null when
// the scrap has none. The application asks for it when the clipboard changed outside the program.
TView* MakeSequenceClipViewFromScrap();
// The clip view of a dropped sequence flavour's bytes (the caller owns it); null for another
// flavour or data that holds no clip.
TView* ReadDroppedSequenceClip(OSType flavor, const std::string& bytes);

// ---- Text pasted or dropped into one sequence's residues ----

// A FASTA text (sequence/PastedSequenceText.h) gives one sequence only the residue lines of its
// one record: the text becomes them, and the record's header is answered so that the user can be
// told it was left out. A FASTA text of several records (or of residues before a header and a
// record) is refused with an alert and a silent cancel: those are sequences of their own, which a
// paste makes as new rows. A text that is not FASTA stays as it is (nothing is answered).
std::optional<std::string> TakeOneFASTARecord(std::string& text);
// Tells, in one alert, what a paste or drop into a sequence left out: a FASTA record's header and
// comment lines (the header shown), and the removed characters that are not residues. Nothing is
// said when nothing was left out.
void AlertResiduesLeftOut(const std::optional<std::string>& header, int64_t removed);
