/*
 * Carries sequences through the clipboard and drags as a view that owns its own document, with
 * tree, alignment info and format. Going out, ClipDataBytes writes a version stamp and then the
 * view, and CopyToClipboard offers those bytes under the sequence flavors. Coming in,
 * ReadSequenceClipView builds an empty clip view and reads stamp and view back in the same order,
 * so both sides must change together. Two functions at the end serve text put into a single
 * sequence: one takes the residues out of a FASTA record, the other tells the user what was left
 * out.
 */
#include "sequence_editor/SequenceClipboard.h"
#include "sequence_editor/FeatureMapView.h"

#include <algorithm>
#include <vector>

#include "app/ClippingStream.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/ViewServer.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"
#include "sequence/PastedSequenceText.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTree.h"
#include "sequence_editor/AlignmentInfo.h"
#include "sequence_editor/SequenceFigure.h"
#include "sequence_editor/SequenceFormat.h"

namespace {

// String list 11007: what a paste or drop into one sequence could not take.
constexpr ResID kEditorMessages = 11007;
enum : int16_t {
  kNotResiduesItem = 54,         // " characters were left out: only residues go into a sequence …"
  kSeveralRecordsItem = 66,      // several FASTA records for one sequence (^0 the count)
  kHeaderLeftOutItem = 67,       // a FASTA record's header left out (^0 the header)
  kOthersLeftOutItem = 68,       // with it, other characters left out (^0 the count)
};
constexpr ResID kMessageAlert = 1002;
// A cancelled command that has told the user why already: error 0, message item 130 of 0 (0x0082).
constexpr int32_t kCancelledMessage = 0x00820000;
// The most of a header an alert shows.
constexpr size_t kLongestHeaderShown = 60;

// Puts the value in place of the first "^0" and cuts the result to the 255 bytes a Pascal string
// holds.
Str255 WithNumber(Str255 text, const std::string& value) {
  if (const size_t at = text.find("^0"); at != std::string::npos) text.replace(at, 2, value);
  return text.substr(0, 255);
}

}  // namespace

OSType SequenceFlavorOfKind(int32_t kind) { return kind == kSequenceKindPeptide ? kPeptideTreeFlavor : kNucleotideTreeFlavor; }

OSType SingleSequenceFlavorOfKind(int32_t kind) {
  return kind == kSequenceKindPeptide ? kPeptideSequenceFlavor : kNucleotideSequenceFlavor;
}

OSType GetSequenceFlavor(const TSequenceEditorView& editor) {
  return SequenceFlavorOfKind(editor.GetTree() != nullptr ? editor.GetTree()->GetKind() : kSequenceKindNucleotide);
}

OSType GetSingleSequenceFlavor(const TSequenceEditorView& editor) {
  return SingleSequenceFlavorOfKind(editor.GetTree() != nullptr ? editor.GetTree()->GetKind() : kSequenceKindNucleotide);
}

// The result 0 means that the flavor carries no sequence; WriteFlavorData and
// ReadDroppedSequenceClip branch on it.
int32_t KindOfSequenceFlavor(OSType flavor) {
  if (flavor == kNucleotideTreeFlavor || flavor == kNucleotideSequenceFlavor) return kSequenceKindNucleotide;
  if (flavor == kPeptideTreeFlavor || flavor == kPeptideSequenceFlavor) return kSequenceKindPeptide;
  return 0;
}

// ---- TSequenceClipDocument ----------------------------------------------------------------------------

TSequenceClipDocument::TSequenceClipDocument(int32_t kind)
    : TViewDocument(nullptr, kUnknownType),
      fHost(*this),
      fTree(std::make_unique<TSequenceTree>(kind, &fHost)),
      fAlignment(std::make_shared<TAlignmentInfo>()),
      fFormat(std::make_shared<TSequenceFormat>(kind)) {}

// The tree was given a pointer to fHost, so it is destroyed here, while the host and the other
// members still exist, whatever order they are declared in.
TSequenceClipDocument::~TSequenceClipDocument() { fTree.reset(); }

// ---- TSequenceClipView -------------------------------------------------------------------------------

TSequenceClipView::~TSequenceClipView() {
  // The panes and the editor let go of the tree before the document that holds it goes.
  DeselectAll(false);
}

void TSequenceClipView::AdoptClipDocument(std::unique_ptr<TSequenceClipDocument> document) {
  fClipDocument = std::move(document);
}

// -1 stands for no document, which keeps it apart from the 0 of an empty tree.
int32_t TSequenceClipView::CountSequences() {
  return fClipDocument ? fClipDocument->GetTree().GetCount() : -1;
}

int16_t TSequenceClipView::GetSequenceKind() {
  return fClipDocument && fClipDocument->GetTree().GetKind() == 2 ? 2 : 1;
}

// The pane must be a TSequenceFeatureView and the clip must hold exactly one sequence; anything
// else throws. Sequences are counted from 1.
void TSequenceClipView::ShowSequenceIn(TFeatureMapPane& pane) {
  auto* map = RequireCast<TSequenceFeatureView>(&pane);
  if (map == nullptr || !fClipDocument || fClipDocument->GetTree().GetCount() != 1) RequireThrow();
  map->SetSequence(*fClipDocument->GetTree().SequenceAt(1));
  map->ApplySequenceFormat(*fClipDocument->GetSequenceFormat());
}

VPoint TSequenceClipView::GetContentSize() {
  TView* residues = FindSubView('sequ');
  return residues != nullptr ? residues->GetSize() : GetSize();
}

Str255 TSequenceClipView::GetSequenceName() {
  if (!fClipDocument || fClipDocument->GetTree().GetCount() < 1) return {};
  return fClipDocument->GetTree().SequenceAt(1)->GetName();
}

// Shrinks or grows the frame to the shown panes, keeping its top left corner. Panes that end at
// bottom 40 and 90 and right 200 and 150 give 90 by 200, so a frame at top 10, left 5 ends at
// bottom 100, right 205. With no pane shown the frame becomes empty.
void TSequenceClipView::FitFrame() {
  RelayoutPanes();
  int32_t bottom = 0, right = 0;
  for (TView* sub : GetSubViews()) {
    if (!sub->IsShown()) continue;
    const VRect f = sub->GetFrame();
    bottom = std::max(bottom, f.bottom);
    right = std::max(right, f.right);
  }
  const VRect frame = GetFrame();
  SetFrame(VRect{frame.top, frame.left, frame.top + bottom, frame.left + right}, false);
}

void TSequenceClipView::WriteTo(CStream_AC& stream) {
  TSequenceEditorView::WriteTo(stream);
  // The title follows the base class's data as one length byte and its characters, so it may have
  // at most 255 bytes; ReadFrom relies on this order.
  stream.WriteByte(uint8_t(fTitle.size()));
  stream.WriteBytes(fTitle.data(), int64_t(fTitle.size()));
}

void TSequenceClipView::ReadFrom(CStream_AC& stream) {
  TSequenceEditorView::ReadFrom(stream);
  const uint8_t length = stream.ReadByte();
  std::string title(length, '\0');
  if (length > 0) stream.ReadBytes(title.data(), length);
  fTitle = title;
}

std::string TSequenceClipView::ClipDataBytes() {
  CHandleOwner bytes(NewHandle(0));
  TClippingStream stream(bytes.Get(), GetDocument());
  WriteCurrentVersionStamp(stream);
  WriteTo(stream);
  return HandleToString(bytes.Get());
}

std::string TSequenceClipView::FlavorBytes(OSType flavor) {
  CHandleOwner bytes(NewHandle(0));
  WriteFlavorData(bytes.Get(), flavor);
  return HandleToString(bytes.Get());
}

void TSequenceClipView::CopyToClipboard() {
  MScrapWriter* writer = GetScrapWriter();
  auto put = [writer](OSType flavor, const std::string& bytes) {
    const OSStatus err = writer != nullptr ? writer->PutScrapFlavor(flavor, bytes) : ::PutScrapFlavor(flavor, 0, bytes);
    if (err != 0) ThrowCException(err);
  };
  // A clip of one sequence is offered under the single-sequence flavor as well, with the same
  // bytes under both.
  std::vector<OSType> flavors{GetSequenceFlavor(*this)};
  if (GetTree() != nullptr && GetTree()->GetCount() == 1) flavors.push_back(GetSingleSequenceFlavor(*this));
  // The promise holds a pointer to this view and not the bytes, so it is made only for the
  // clipboard view and with no scrap writer set. In the other cases the bytes are made at once, a
  // single time for all the flavors.
  if (writer == nullptr && IsClipboardView(this)) {
    // The clip data (every residue of every sequence) is made for the framework's scrap only when
    // something asks for it: a paste in this program takes the clipboard view itself, which keeps
    // the sequences until then.
    for (OSType flavor : flavors)
      if (const OSStatus err = PromiseScrapFlavor(flavor, [this] { return ClipDataBytes(); }); err != 0) ThrowCException(err);
  } else {
    const std::string data = ClipDataBytes();
    for (OSType flavor : flavors) put(flavor, data);
  }
  TSequenceEditorView::CopyToClipboard();  // 'PICT' and 'TEXT'
}

int32_t TSequenceClipView::WriteFlavorData(Handle handle, OSType flavor) {
  if (KindOfSequenceFlavor(flavor) == 0) return TSequenceEditorView::WriteFlavorData(handle, flavor);
  const std::string data = ClipDataBytes();
  // A null handle asks for the size alone.
  if (handle != nullptr) {
    SetHandleSize(handle, int64_t(data.size()));
    // The handle is dereferenced after the resize, which may move its block.
    std::copy(data.begin(), data.end(), *handle);
  }
  return int32_t(data.size());
}

// ---- Making and reading clip views ---------------------------------------------------------------

std::unique_ptr<TSequenceClipView> MakeSequenceClipView(int32_t kind) {
  // Declared before the view, so that if a later step throws, the view is destroyed first and the
  // document it refers to after it.
  auto document = std::make_unique<TSequenceClipDocument>(kind);
  std::unique_ptr<TView> made(DoCreateViews(kSequenceClipView, document.get(), nullptr));
  auto* view = dynamic_cast<TSequenceClipView*>(made.get());
  Require(view != nullptr);
  made.release();
  std::unique_ptr<TSequenceClipView> clip(view);
  clip->SetSequenceTree(&document->GetTree());
  clip->SetAlignmentInfo(document->GetAlignmentInfo());
  clip->SetSequenceFormat(document->GetSequenceFormat());
  // Ownership moves last: the calls above still reach the tree, alignment info and format through
  // document, which is null after the move.
  clip->AdoptClipDocument(std::move(document));
  return clip;
}

std::unique_ptr<TSequenceClipView> ReadSequenceClipView(const std::string& bytes, int32_t kind) {
  std::unique_ptr<TSequenceClipView> clip = MakeSequenceClipView(kind);
  CHandleOwner handle(StringToHandle(bytes));
  TClippingStream stream(handle.Get(), clip->GetClipDocument());
  try {
    ReadCurrentVersionStamp(stream);  // a refused stamp is reported, then fails silently
  } catch (const CException_AC& e) {
    // A silent failure gives the caller null; other exceptions, and those from reading the view
    // below, pass through.
    if (e.IsSilent()) return nullptr;
    throw;
  }
  clip->ReadFrom(stream);
  clip->FitFrame();
  return clip;
}

TChildView* TSequenceClipView::MakeSequenceFigure(TDocument* document, const VPoint& largestSize) {
  return TSequenceEditorView::MakeSequenceFigure(*this, document, largestSize);
}

TView* ReadDroppedSequenceClip(OSType flavor, const std::string& bytes) {
  const int32_t kind = KindOfSequenceFlavor(flavor);
  if (kind == 0 || bytes.empty()) return nullptr;
  return ReadSequenceClipView(bytes, kind).release();
}

TView* MakeSequenceClipViewFromScrap() {
  // The first flavor with data decides: if its bytes are refused or reading them throws, the
  // result is null and the later flavors are not tried. The caller owns the view returned.
  for (OSType flavor : {kNucleotideTreeFlavor, kPeptideTreeFlavor, kNucleotideSequenceFlavor, kPeptideSequenceFlavor}) {
    std::string bytes;
    if (GetScrapFlavorData(flavor, bytes) != noErr || bytes.empty()) continue;
    try {
      return ReadSequenceClipView(bytes, KindOfSequenceFlavor(flavor)).release();
    } catch (const CException_AC&) {
      // Data another program put there that is not a sequence clip: nothing to paste from it.
      return nullptr;
    }
  }
  return nullptr;
}

// ---- Text pasted or dropped into one sequence's residues ----

std::optional<std::string> TakeOneFASTARecord(std::string& text) {
  PastedText pasted = ReadPastedText(text);
  // Text that is not FASTA takes no part in the steps below, and the empty optional tells the
  // caller that no header was split off.
  if (!pasted.fasta) return std::nullopt;
  if (pasted.records.size() > 1) {
    ParamText(WithNumber(GetIndString(kEditorMessages, kSeveralRecordsItem), std::to_string(pasted.records.size())));
    Alert(kMessageAlert);
    ThrowCException(0, kCancelledMessage);
  }
  // Comment lines alone (no header, no residues) leave no record: nothing goes in.
  PastedRecord record = pasted.records.empty() ? PastedRecord{} : std::move(pasted.records.front());
  // The caller's text is replaced only here, past the check for several records, so a cancelled
  // paste does not get this far.
  text = std::move(record.residues);
  return std::move(record.header);
}

void AlertResiduesLeftOut(const std::optional<std::string>& header, int64_t removed) {
  // Without a header there is an alert only if characters were removed; with one there is an alert
  // even when removed is 0, and the second text then stays empty.
  if (!header) {
    if (removed <= 0) return;
    ParamText(std::to_string(removed), GetIndString(kEditorMessages, kNotResiduesItem));
  } else {
    // A header of 75 bytes shows its first 60 and Mac OS Roman's ellipsis (0xC9); one of exactly
    // 60 is shown whole.
    std::string shown = header->size() > kLongestHeaderShown ? header->substr(0, kLongestHeaderShown) + "\xC9" : *header;
    ParamText(WithNumber(GetIndString(kEditorMessages, kHeaderLeftOutItem), shown),
              removed > 0 ? WithNumber(GetIndString(kEditorMessages, kOthersLeftOutItem), std::to_string(removed)) : Str255());
  }
  Alert(kMessageAlert);
}
