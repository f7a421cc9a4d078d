/*
 * Implements the kinds of result an analysis run can leave: data sets shown by a view in a
 * notebook, text shown in its own window, or a new sequence document. A result is built empty or
 * read from a stream, is filled elsewhere, and turns itself into something visible in MakeView.
 * Only notebook results write stored data; their reading branches on the stream version and treats
 * unusable view kinds as file damage. Views and windows are not owned by the results once shown,
 * whereas data sets, title formats and the text block are.
 */
#include "analysis/AnalysisResults.h"

#include <algorithm>
#include <stdexcept>

#include "analysis/NotebookPlacement.h"
#include "analysis/OutputArgs.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStreamDocument.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/framework/Dispatcher.h"
#include "platform/framework/EditText.h"
#include "platform/framework/View.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Window.h"
#include "sequence/SequenceAcquisition.h"
#include "ui/ViewKinds.h"

namespace {

// Versions at which the stored form of notebook results changed.
constexpr int32_t kLastVersionWithoutDataSets = 0x01506000;
// These bounds are inclusive and are tested with > and <=: 0x01506000 still has no data sets,
// 0x01507FFF still has the cloneable list, and 0x01508000 has the present form.
constexpr int32_t kLastVersionWithCloneableDataSets = 0x01507FFF;
constexpr int32_t kLastVersionWithViewResourceIDs = 7;

// Results name the view that shows them: one of the results views, or none. A kind of another
// view (a table figure, say) would be written again with the view, so that Copy gave bytes a
// paste refuses and a saved notebook could not be opened again: it is a damaged file.
int16_t ResultsViewKind(int32_t kind) {
  if (kind != kNoViewKind && !IsResultsViewKind(kind)) ThrowCException(badFileFormat);
  return int16_t(kind);
}

// The old stored form kept the results view's resource id; a damaged id is a damaged file.
int16_t ViewKindOfLegacyResource(int16_t id, int16_t current) {
  // An id of 0 means that no view was stored, so the kind the object already has is kept.
  if (id == 0) return current;
  int32_t kind = kNoViewKind;
  // An id the mapping rejects surfaces as a logic error, which stands for a programming mistake.
  // Here the id came from a file, so it is turned into the file format error.
  try {
    kind = ResourceIDToViewKind(MapLegacyViewResourceID(id));
  } catch (const std::logic_error&) {
    ThrowCException(badFileFormat);
  }
  // An id can map to a valid kind that is still not a results view, so it passes the same check as
  // a kind stored directly.
  return ResultsViewKind(kind);
}

// Reads one stored cloneable list (or nothing of use).
std::unique_ptr<TCloneableList> ReadCloneableList(CStream_AC& stream) {
  // The record is consumed from the stream whatever it holds. An object of another class is
  // deleted on return and the caller gets null; otherwise ownership passes from one pointer to the
  // other, with release() preventing a second delete.
  std::unique_ptr<TObject> object(stream.ReadObject());
  auto* list = dynamic_cast<TCloneableList*>(object.get());
  if (list == nullptr) return nullptr;
  object.release();
  return std::unique_ptr<TCloneableList>(list);
}

}  // namespace

MResultsView::~MResultsView() = default;

// ---- TAnalysisResults ----------------------------------------------------------------------------

TAnalysisResults::TAnalysisResults(const TAnalysisResults& other)
    : TObject(other), MCopyable(other), MStreamable_AC(other), MDependable_AC(other) {}

TAnalysisResults::~TAnalysisResults() = default;

TAnalysisResults* TAnalysisResults::Clone(TEventHandler*) const { return new TAnalysisResults(); }

TView* TAnalysisResults::MakeView(TOutputArgs*, const Str255&) { return nullptr; }

void TAnalysisResults::AddMemorySize(int64_t& memory, int64_t&, bool deep) {
  if (deep) memory += int64_t(sizeof(*this));
}

// ---- TNotebookResults ----------------------------------------------------------------------------

TNotebookResults::TNotebookResults() = default;

// Results built this way always start with a title format; those made by the default constructor
// have none until one is read or set, so users of the format must allow for null.
TNotebookResults::TNotebookResults(TBlockStreamDocument* owner, int16_t viewKind, const Str255& title)
    : fOwner(owner), fViewKind(viewKind), fTitleFormat(std::make_unique<TTitleFormat>(title)) {}

TNotebookResults::TNotebookResults(const TNotebookResults& other, TBlockStreamDocument* newOwner)
    : TAnalysisResults(other), fOwner(newOwner), fViewKind(other.fViewKind) {
  if (other.fTitleFormat != nullptr) fTitleFormat.reset(other.fTitleFormat->Clone(newOwner));
  fDataSets.CopyFrom(other.fDataSets, newOwner);
}

TNotebookResults::~TNotebookResults() {
  // Emptied by hand because members are otherwise destroyed only after this body, when the
  // dependents and notifiers would already be detached.
  fDataSets.DeleteAll();
  fTitleFormat.reset();
  RemoveAllDependents();
  RemoveFromAllNotifiers();
}

TNotebookResults* TNotebookResults::Clone(TEventHandler* handler) const {
  // A null handler, or one that is not a block stream document, makes the cast null, and the copy
  // then has no owner.
  return new TNotebookResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

void TNotebookResults::SetTitleFormat(std::unique_ptr<TTitleFormat> format) { fTitleFormat = std::move(format); }

TView* TNotebookResults::MakeView(TOutputArgs* output, const Str255& title) {
  // Tested first, so results without a view need neither an output location nor a view server.
  if (fViewKind == 0) return nullptr;
  Require(output != nullptr && gViewServer != nullptr);
  const ResID id = ViewKindToResourceID(fViewKind);
  // Held by the smart pointer until the notebook has placed it, so a failure in the checks or in
  // the placing deletes the view.
  std::unique_ptr<TView> view(gViewServer->DoCreateViews(nullptr, nullptr, id));
  if (view == nullptr) ThrowCException(memFullErr);
  auto* results = dynamic_cast<MResultsView*>(view.get());
  if (results == nullptr) RequireThrow();
  RequireNotebookServices().RestorePlacedView(output->GetLocationRecord(), view.get());
  TView* placed = view.release();  // the notebook owns it now
  // The pointer from the cast is still good after release(), which gives up ownership but leaves
  // the object alone. The title is set only once the view is in place.
  results->SetResultsTitle(title);
  return placed;
}

void TNotebookResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  // The flag governs only the object's own size; the data sets and the title format are counted in
  // either case.
  if (deep) memory += int64_t(sizeof(*this));
  memory += int64_t(sizeof(TDataSetList)) + int64_t(sizeof(TDataSet*)) * fDataSets.GetCount();
  for (ArrayIndex_AC i = 1; i <= fDataSets.GetCount(); ++i) fDataSets.At(i)->AddMemorySize(memory, disk, true);
  if (fTitleFormat != nullptr) {
    int32_t size = 0;
    fTitleFormat->AddMemorySize(size, true);
    memory += size;
  }
}

// Reads in the order WriteTo writes, leaving out what older versions lacked. Version 0x01508000
// has data sets, kind and title format; 0x01507000 the same with the sets in a cloneable list;
// 0x01400000 only kind and title format; version 6 only the resource id.
void TNotebookResults::ReadFrom(CStream_AC& stream) {
  const int32_t version = gStreamVersion;
  if (version > kLastVersionWithCloneableDataSets) {
    fDataSets.ReadFrom(stream);
  } else if (version > kLastVersionWithoutDataSets) {
    // The elements move into fDataSets before the list itself is deleted. When the record is no
    // cloneable list, no data sets are added and reading goes on.
    if (std::unique_ptr<TCloneableList> list = ReadCloneableList(stream)) fDataSets.AdoptElementsOf(*list);
  }
  MStreamInfo* info = GetStreamInfo(stream);
  // Only a document's streams carry these records: elsewhere (a setup file, say) they are
  // damaged data, not a broken contract.
  if (info == nullptr) ThrowCException(badFileFormat);
  fOwner = dynamic_cast<TBlockStreamDocument*>(info->GetDocument());
  const int16_t kind = stream.ReadShort();
  if (version <= kLastVersionWithViewResourceIDs) {
    fViewKind = ViewKindOfLegacyResource(kind, fViewKind);
    // Must leave here: these versions stored no title format, and reading one would eat into
    // whatever follows in the stream.
    return;
  }
  fViewKind = ResultsViewKind(kind);
  fTitleFormat.reset(ReadTitleFormatObject(stream));
}

// Writes only the newest form. A change of order or fields here needs a matching branch in
// ReadFrom, with a version bound to tell old streams apart.
void TNotebookResults::WriteTo(CStream_AC& stream) const {
  fDataSets.WriteTo(stream);
  stream.WriteShort(fViewKind);
  stream.WriteObject(fTitleFormat.get());
}

// ---- Stream results ------------------------------------------------------------------------------

MemoryStream::MemoryStream() : CHandleStream_AC(NewHandle(0)) {}

MemoryStream::~MemoryStream() { DisposeHandle(GetHandle()); }

TStreamResults::TStreamResults() : fText(std::make_unique<MemoryStream>()) {}

TAnalysisResults* TStreamResults::Clone(TEventHandler*) const { RequireThrow(); }

TView* TStreamResults::MakeView(TOutputArgs*, const Str255&) {
  Require(gViewServer != nullptr);
  TWindow* window = gViewServer->NewTemplateWindow(kStreamResultsWindowID, nullptr);
  if (window == nullptr) ThrowCException(memFullErr);
  window->Open();
  fWindow = window;
  return window;
}

// The text is counted even when deep is false; only the object's own size depends on the flag.
void TStreamResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  TAnalysisResults::AddMemorySize(memory, disk, deep);
  memory += int64_t(sizeof(MemoryStream)) + fText->GetSize();
}

void TStreamResults::ShowText() {
  TDispatcher* dispatcher = TDispatcher::Get();
  if (fWindow == nullptr || dispatcher == nullptr) return;
  // The window may have been closed and deleted since MakeView, so its address is only compared
  // with the open windows; it must not be followed before it is found among them.
  const auto& windows = dispatcher->GetWindows();
  if (std::find(windows.begin(), windows.end(), fWindow) == windows.end()) {
    fWindow = nullptr;  // the user closed it
    return;
  }
  auto* text = dynamic_cast<TTEView*>(fWindow->FindSubView('text'));
  if (text == nullptr) return;
  text->SetText(HandleToString(fText->GetHandle()), true);
}

// ---- Sequence results ----------------------------------------------------------------------------

TSequenceResults::TSequenceResults(const TSequenceResults& other)
    : TAnalysisResults(other), fNucleotide(other.fNucleotide), fFile(other.fFile) {}

TSequenceResults* TSequenceResults::Clone(TEventHandler*) const { return new TSequenceResults(*this); }

TView* TSequenceResults::MakeView(TOutputArgs* output, const Str255&) {
  Require(output != nullptr);
  if (!output->HasNewName()) {
    // Clears a file noted by an earlier call, so GetDocumentFile does not name a document that
    // this call did not make.
    fFile = FSSpec{};
    return nullptr;
  }
  MSequenceDocument* document = NewSequenceDocumentForKind(fNucleotide ? 1 : 2, Str255(), fFile);
  return document != nullptr ? document->GetMainEditorView() : nullptr;
}

void TSequenceResults::ReadFrom(CStream_AC& stream) {
  // The list is read only to move the stream past it and is deleted at once. The window is
  // 0x01506001 to 0x01507FFF; outside it nothing was stored and nothing may be read.
  const int32_t version = gStreamVersion;
  if (version > kLastVersionWithoutDataSets && version <= kLastVersionWithCloneableDataSets)
    ReadCloneableList(stream);
}

// Each id must equal the one its class answers from GetClassID, which is also its stream
// signature; otherwise a stored object would not come back as its own class.
void RegisterAnalysisResultsClasses() {
  RegisterClass<TAnalysisResults>("TAnalysisResults", kAnalysisResultsClassID);
  RegisterClass<TSequenceResults>("TSequenceResults", kSequenceResultsClassID);
  RegisterClass<TStreamResults>("TStreamResults", kStreamResultsClassID);
  RegisterClass<TNotebookResults>("TNotebookResults", kNotebookResultsClassID);
}
