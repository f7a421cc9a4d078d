/*
 * Keeps a reference to another document either as a live link to an open document or as a stored
 * alias record of its file. Resolve turns a record into a file: it may ask the user, brings the
 * record up to date and consults a process-wide list of declined targets. Names, paths, writing
 * and opening go through it when a record is held. A document lists references attached to it as
 * well as ones it holds, so code that changes fTarget or fOwner has to mind those lists. Finding
 * or opening documents needs an opener set through SetDocumentOpener.
 */
#include "app/DocumentAlias.h"

#include <algorithm>

#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/files/FolderSpecs.h"
#include "platform/framework/Document.h"
#include "platform/resources/Alerts.h"
#include "platform/resources/Resources.h"

namespace {

// String list of the reference texts: 11 prefix of a missing file, 12 the chooser's prompt, 13
// prefix of a file on a volume that is not available.
constexpr ResID kAliasStringsID = 1007;
constexpr int16_t kMissingFileItem = 11;
constexpr int16_t kMissingVolumeItem = 13;
// Asks whether to use a file found on another volume than recorded.
constexpr ResID kOtherVolumeAlertID = 1008;
// The first stream version whose references carry the folder path.
constexpr int32_t kFolderPathVersion = 8;

Str255 Cut(const std::string& text, size_t length) { return text.substr(0, std::min(text.size(), length)); }

struct DeclinedTarget {
  Str255 volume;
  Str255 name;
};
// One list for the whole process, kept until CreateDeclinedAliasList empties it.
std::vector<DeclinedTarget>& DeclinedTargets() {
  static std::vector<DeclinedTarget> list;
  return list;
}

MDocumentOpener* gDocumentOpener = nullptr;
TDocumentAliasList::Chooser gChooser;

// The folder path ("volume:folder:...:") of the folder that holds the FSSpec's item.
Str255 FolderPathOf(const FSSpec& spec) {
  // With both names cleared the copy stands for the folder itself. A failing path lookup is
  // thrown, which WriteTo catches.
  FSSpec folder = spec;
  folder.name.clear();
  folder.nativeName.clear();
  Str255 path;
  FailOSErr(GetFolderPathName(folder, path));
  return path;
}

// Where a target that cannot be found was last known to be, for showing: the stored folder path
// (which keeps the colon form documents hold) as a path, followed by the target's name.
Str255 LastKnownPath(AliasHandle alias, const Str255& folderPath) {
  // Without a record the name stays empty and the result is the folder path alone.
  Str255 name;
  if (alias != nullptr) GetAliasInfo(alias, asiAliasName, name);
  return Cut(DisplayPathOfFolderPath(folderPath) + name, 255);
}

}  // namespace

// ---------------------------------------------------------------------------------------------

MDocumentReferences::~MDocumentReferences() = default;

// fPlaces maps each reference to its index in fReferences, so removal needs no search through the
// vector. Null and references already listed are ignored.
void MDocumentReferences::AddDocumentReference(TDocumentAlias* alias) {
  if (alias == nullptr || fPlaces.count(alias) != 0) return;
  if (!fReferences) fReferences = std::make_unique<std::vector<TDocumentAlias*>>();
  fPlaces.emplace(alias, fReferences->size());
  fReferences->push_back(alias);
}

// Empties the slot instead of erasing it, so the indices that fPlaces holds for the other
// references stay right. Removing the last reference destroys the vector, and a pointer got
// earlier from GetDocumentReferences is then dangling.
void MDocumentReferences::RemoveDocumentReference(TDocumentAlias* alias) {
  auto it = fPlaces.find(alias);
  if (it == fPlaces.end()) return;
  (*fReferences)[it->second] = nullptr;
  fPlaces.erase(it);
  if (fPlaces.empty()) fReferences.reset();
}

const std::vector<TDocumentAlias*>* MDocumentReferences::GetDocumentReferences() const {
  // The sizes differ exactly when removals have left null slots. With three references and the
  // second removed, the vector has 3 slots and fPlaces 2 entries: the null is erased and the third
  // reference's index goes from 2 to 1. The order of the rest is kept, and null is returned when
  // nothing is listed.
  if (!fReferences || fReferences->size() == fPlaces.size()) return fReferences.get();
  std::erase(*fReferences, nullptr);
  for (size_t i = 0; i < fReferences->size(); ++i) fPlaces[(*fReferences)[i]] = i;
  return fReferences.get();
}

MDocumentOpener::~MDocumentOpener() = default;

void SetDocumentOpener(MDocumentOpener* opener) { gDocumentOpener = opener; }

MDocumentOpener* GetDocumentOpener() { return gDocumentOpener; }

void CreateDeclinedAliasList() { DeclinedTargets().clear(); }

// One declined file is enough to list its whole volume; Resolve then asks no more questions about
// files recorded there.
bool IsVolumeDeclined(const Str255& volume) {
  for (const DeclinedTarget& t : DeclinedTargets())
    if (CompareText(t.volume, volume) == 0) return true;
  return false;
}

bool IsAliasTargetDeclined(const Str255& volume, const Str255& name) {
  for (const DeclinedTarget& t : DeclinedTargets())
    if (CompareText(t.volume, volume) == 0 && CompareText(t.name, name) == 0) return true;
  return false;
}

void DeclineAliasTarget(const Str255& volume, const Str255& name) {
  DeclinedTargets().push_back(DeclinedTarget{Cut(volume, 63), Cut(name, 63)});
}

// ---------------------------------------------------------------------------------------------
// TMinimalAlias

TMinimalAlias::TMinimalAlias(const TMinimalAlias& other, TEventHandler* handler)
    : MCopyable(other, handler), fFolderPath(other.fFolderPath) {
  // The copy needs a duplicate of the record, because each object disposes of its own handle.
  if (other.fAlias != nullptr) fAlias = HandToHand(other.fAlias);
}

TMinimalAlias::~TMinimalAlias() { DisposeAlias(); }

TMinimalAlias* TMinimalAlias::Clone(TEventHandler* handler) const {
  return new TMinimalAlias(*this, handler);
}

void TMinimalAlias::DisposeAlias() {
  DisposeHandle(fAlias);
  fAlias = nullptr;
}

void TMinimalAlias::SetFileSpec(const FSSpec& spec) {
  // The old record goes first, so when NewAlias fails and throws, the reference is left without a
  // record. The new one is made relative to the referring file when there is one.
  DisposeAlias();
  const TFile* base = GetReferringFile();
  AliasHandle alias = nullptr;
  FailOSErr(NewAlias(base != nullptr ? &base->GetSpec() : nullptr, spec, &alias));
  fAlias = alias;
  TargetChanged();
}

// Answers true and sets spec only when the file was found and the record agrees with it or could
// be updated; otherwise spec is left as it was.
bool TMinimalAlias::Resolve(bool allowInteraction, FSSpec& spec) {
  if (fAlias == nullptr) return false;
  Str255 volume, name;
  if (GetAliasInfo(fAlias, asiVolumeName, volume) != noErr ||
      GetAliasInfo(fAlias, asiAliasName, name) != noErr)
    return false;
  // Both answers are taken before anything is added to the list below. They only silence the
  // question about another volume; the search for the file still runs.
  const bool volumeListed = IsVolumeDeclined(volume);
  const bool declined = IsAliasTargetDeclined(volume, name);
  const bool noInterface = !allowInteraction || volumeListed;
  const TFile* base = GetReferringFile();
  const FSSpec* from = base != nullptr && base->HasLocation() ? &base->GetSpec() : nullptr;

  FSSpec target;
  bool needsUpdate = false;
  OSErr err = ResolveAlias(from, fAlias, target, needsUpdate);
  const bool cancelled = err == userCanceledErr;
  if (err == noErr && needsUpdate) {
    const Str255 foundVolume = GetVolumeName();
    // A file found on the recorded volume is accepted without asking. If the record says "A" and
    // the file is on "B", the user is asked, unless the target is declined, its volume is listed
    // or interaction is not allowed; in those cases it is not accepted.
    bool accept = CompareText(foundVolume, volume) == 0;
    if (!accept && !declined && !noInterface) {
      // Answer 2 declines the file found on the other volume.
      ParamText(name, volume, target.name, foundVolume);
      accept = Alert(kOtherVolumeAlertID) != 2;
    }
    if (accept) {
      bool changed = false;
      // The result counts as found only if the record really changed; otherwise needsUpdate stays
      // true and Resolve answers false.
      if (UpdateAlias(from, target, fAlias, changed) == noErr) needsUpdate = !changed;
    }
  }
  // A cancelled search lists the target, and so does a target on a volume listed already. The test
  // of declined prevents a second entry for a target that was matched above.
  if (!declined && (cancelled || volumeListed)) DeclineAliasTarget(volume, name);
  if (err != noErr || needsUpdate) return false;
  spec = target;
  return true;
}

FSSpec TMinimalAlias::GetFileSpec(bool allowInteraction) {
  FSSpec spec;
  if (!Resolve(allowInteraction, spec)) return FSSpec{};
  return spec;
}

void TMinimalAlias::WriteTo(CStream_AC& stream) const {
  // Finding the file first may bring the record up to date before it is written.
  auto* self = const_cast<TMinimalAlias*>(this);
  // The stored path is the fallback: it is written when the file is not found or its folder path
  // cannot be made. No interaction is allowed, so saving does not bring up the volume question.
  Str255 path = fFolderPath;
  if (fAlias != nullptr) {
    FSSpec found = self->GetFileSpec(false);
    if (!found.name.empty()) {
      try {
        path = FolderPathOf(found);
      } catch (const CException_AC&) {
      }
    }
  }
  // ReadFrom depends on this order, record first and folder path second.
  stream.WriteHandle(fAlias);
  stream.WritePString(path);
}

void TMinimalAlias::ReadFrom(CStream_AC& stream) {
  DisposeAlias();
  fAlias = stream.ReadHandle();
  fFolderPath.clear();
  // Streams before version 8 hold no path, so reading one would consume bytes of whatever follows.
  if (gStreamVersion >= kFolderPathVersion) fFolderPath = stream.ReadPString();
}

Str255 TMinimalAlias::GetName() {
  if (fAlias == nullptr) return {};
  FSSpec ignored;
  // The outcome does not matter here: the name comes from the record, so a missing target still
  // has one.
  Resolve(true, ignored);  // may bring the record up to date
  Str255 name;
  if (GetAliasInfo(fAlias, asiAliasName, name) != noErr) return {};
  return Cut(name, 63);
}

// Gives the path of a found file. Otherwise it gives the last known place in parentheses after a
// text saying what is missing, or an empty string when no folder path was stored.
Str255 TMinimalAlias::GetDisplayName() {
  FSSpec found = GetFileSpec(true);
  if (!found.name.empty()) {
    Str255 path;
    FailOSErr(GetDisplayPathName(found, path));
    return path;
  }
  if (fFolderPath.empty()) return {};
  const Str255 path = LastKnownPath(fAlias, fFolderPath);
  Str255 prefix = GetIndString(kAliasStringsID, kMissingFileItem);
  Str255 volume;
  if (fAlias != nullptr && GetAliasInfo(fAlias, asiVolumeName, volume) == noErr) {
    // There is one volume: a recorded volume of another name is not available.
    if (CompareText(volume, GetVolumeName()) != 0)
      prefix = Cut(GetIndString(kAliasStringsID, kMissingVolumeItem) + Cut(volume + ":", 63), 63);
  }
  // The cuts keep the text within 255 characters; with a very long path the closing parenthesis is
  // what gets lost.
  return Cut(Cut(prefix + " (", 255) + path + ")", 255);
}

void TMinimalAlias::AddMemorySize(int64_t& total, bool includeOwnSize) const {
  if (includeOwnSize) total += int64_t(sizeof(*this));
  total += int64_t(GetHandleSize(fAlias)) + int64_t(fFolderPath.size());
}

void TMinimalAlias::GetFullPath(Str255& text) {
  FSSpec found = GetFileSpec(true);
  if (!found.name.empty()) {
    FailOSErr(GetDisplayPathName(found, text));
    return;
  }
  // With neither a file nor a stored path, text keeps what the caller had in it.
  if (fFolderPath.empty()) return;
  text = LastKnownPath(fAlias, fFolderPath);
}

// Answers 1 for a folder, 2 for a file and 0 when the target is not found or its information
// cannot be read. The user may be asked on the way.
int16_t TMinimalAlias::ClassifyTarget() {
  FSSpec found = GetFileSpec(true);
  if (found.name.empty()) return 0;
  CatalogInfo info;
  if (GetCatInfoOfSpec(found, info) != noErr) return 0;
  return (info.attributes & kioFlAttribDirMask) != 0 ? 1 : 2;
}

// ---------------------------------------------------------------------------------------------
// TDocumentAlias

TDocumentAlias::TDocumentAlias(MDocumentReferences* owner) { SetOwnerDocument(owner); }

TDocumentAlias::TDocumentAlias(const TDocumentAlias& other, TEventHandler* handler)
    : TMinimalAlias(other, handler), MStreamable_AC(other), fState(other.fState),
      fTarget(other.fTarget) {
  // A copy of an attached reference registers with the same target, which then lists both. The
  // owner is not copied.
  if (fTarget == nullptr) return;
  try {
    fTarget->AddDocumentReference(this);
  } catch (...) {
    fTarget->RemoveDocumentReference(this);
    throw;
  }
}

TDocumentAlias::~TDocumentAlias() {
  try {
    if (fTarget != nullptr) {
      // The target has to forget this reference, or its list would keep a pointer to a deleted
      // object. A reference holding a record is looked up among the open documents instead.
      // Exceptions are swallowed because a destructor must not throw.
      fTarget->RemoveDocumentReference(this);
    } else if (fAlias != nullptr) {
      if (MDocumentReferences* open = FindOpenDocument()) open->RemoveDocumentReference(this);
    }
  } catch (...) {
  }
  if (fOwner != nullptr && fOwner != fTarget) fOwner->RemoveDocumentReference(this);
}

TDocumentAlias* TDocumentAlias::Clone(TEventHandler* handler) const {
  return new TDocumentAlias(*this, handler);
}

// An owner that was never saved has no file, so records are then made and resolved without a base
// file.
const TFile* TDocumentAlias::GetReferringFile() const {
  if (fOwner == nullptr) return nullptr;
  const TFileBasedDocument& owner = fOwner->ReferencedDocument();
  return owner.HasFileLocation() ? owner.GetFile() : nullptr;
}

bool TDocumentAlias::TargetIsUntitled() const {
  return HasTarget() && !fTarget->ReferencedDocument().HasFileLocation();
}

void TDocumentAlias::SetFileSpec(const FSSpec& spec) {
  if (fTarget != nullptr) fTarget->RemoveDocumentReference(this);
  fTarget = nullptr;
  // The reference leaves both lists, but fOwner stays set: the base call uses the owner's file as
  // the base of the new record and tells the owner's dependents.
  if (fOwner != nullptr) fOwner->RemoveDocumentReference(this);
  fState = kAliasSaved;
  TMinimalAlias::SetFileSpec(spec);
}

FSSpec TDocumentAlias::GetFileSpec(bool allowInteraction) {
  // The record is used before the target. An attached document without a file gives an empty
  // FSSpec.
  if (fAlias != nullptr) return TMinimalAlias::GetFileSpec(allowInteraction);
  if (fTarget != nullptr) {
    TFileBasedDocument& target = fTarget->ReferencedDocument();
    if (target.HasFileLocation()) return target.GetFile()->GetSpec();
  }
  return FSSpec{};
}

void TDocumentAlias::WriteTo(CStream_AC& stream) const {
  // Writing an attached reference to a saved document turns it into a record of that file.
  auto* self = const_cast<TDocumentAlias*>(this);
  if (fTarget != nullptr) {
    MStreamInfo* info = GetStreamInfo(stream);
    // On a self-contained stream a reference to the owner is written as a file record, since
    // kAliasToOwner would be read back as whichever document then owns the copy. An untitled
    // target has no file to record and is written as kAliasNone.
    const bool clipboard = info != nullptr && info->IsSelfContained();
    if (!clipboard && fTarget == fOwner) {
      stream.WriteOSType(kAliasToOwner);
      return;
    }
    TFileBasedDocument& target = fTarget->ReferencedDocument();
    if (!target.HasFileLocation()) {
      stream.WriteOSType(kAliasNone);
      return;
    }
    self->SetFileSpec(target.GetFile()->GetSpec());
  } else if (fAlias == nullptr) {
    stream.WriteOSType(kAliasNone);
    return;
  }
  stream.WriteOSType(kAliasSaved);
  TMinimalAlias::WriteTo(stream);
}

void TDocumentAlias::ReadFrom(CStream_AC& stream) {
  if (fTarget != nullptr && fTarget != fOwner) fTarget->RemoveDocumentReference(this);
  fTarget = nullptr;
  fState = stream.ReadOSType();
  if (fState == kAliasSaved) {
    TMinimalAlias::ReadFrom(stream);
  } else if (fState == kAliasToOwner) {
    // The owner must be set before reading; without one, a reference to the owner becomes
    // kAliasNone.
    if (fOwner != nullptr) {
      fState = kAliasOpen;
      fTarget = fOwner;
    } else {
      fState = kAliasNone;
    }
  }
}

Str255 TDocumentAlias::GetName() {
  if (TargetIsUntitled()) return Cut(fTarget->ReferencedDocument().GetTitle(), 63);
  // An open document is named by its own file, not by a file that stands for it while it is open
  // (which GetFileSpec may give).
  if (HasTarget()) return Cut(fTarget->ReferencedDocument().GetFile()->GetSpec().name, 63);
  return TMinimalAlias::GetName();
}

Str255 TDocumentAlias::GetDisplayName() {
  if (TargetIsUntitled()) return Cut(fTarget->ReferencedDocument().GetTitle(), 255);
  if (HasTarget()) {
    Str255 path;
    FailOSErr(GetDisplayPathName(fTarget->ReferencedDocument().GetFile()->GetSpec(), path));
    return path;
  }
  return TMinimalAlias::GetDisplayName();
}

void TDocumentAlias::TargetChanged() {
  // The notice goes to dependents of the document holding the reference, not of the target.
  // Without an owner nothing is sent.
  if (fOwner != nullptr) fOwner->ReferencedDocument().TellDependents(kDocumentReferenceChanged, this);
}

void TDocumentAlias::SetOwnerDocument(MDocumentReferences* owner) {
  if (owner == fOwner) return;
  // A stored record may lead to a document that is open now. If that is the new owner, the record
  // is replaced below by a direct link.
  MDocumentReferences* target = fTarget != nullptr ? fTarget : (fAlias != nullptr ? FindOpenDocument() : nullptr);
  // An old owner that is also the target keeps its entry, because the reference still points at
  // it.
  if (fOwner != nullptr && fOwner != target) fOwner->RemoveDocumentReference(this);
  fOwner = owner;
  if (owner == nullptr) return;
  if (owner != target) {
    owner->AddDocumentReference(this);
    return;
  }
  // A reference to the document that holds it.
  fTarget = owner;
  fState = kAliasToOwner;
  DisposeAlias();
}

void TDocumentAlias::AttachToOpenDocument(MDocumentReferences* document) {
  Require(document != nullptr);
  // With the record gone, GetFileSpec and GetTargetDocument answer from the attached document.
  DisposeAlias();
  if (fTarget != nullptr && fTarget != document) fTarget->RemoveDocumentReference(this);
  fState = kAliasOpen;
  fTarget = document;
  if (document != fOwner) document->AddDocumentReference(this);
  TargetChanged();
}

// Clears this side of the link only and does not touch the target's list. A reference held as a
// record keeps it, and the owner's dependents are told in both cases.
void TDocumentAlias::Detach() {
  if (fTarget != nullptr) {
    fState = kAliasNone;
    fTarget = nullptr;
  }
  TargetChanged();
}

MDocumentReferences* TDocumentAlias::GetTargetDocument() {
  if (fTarget != nullptr) return fTarget;
  if (fAlias != nullptr) return FindOpenDocument();
  return nullptr;
}

MDocumentReferences* TDocumentAlias::FindOpenDocument() {
  if (gDocumentOpener == nullptr || fAlias == nullptr) return nullptr;
  FSSpec spec;
  // Interaction is off because this also runs from the destructor and from SetOwnerDocument. A
  // document without windows counts as not open.
  if (!Resolve(false, spec)) return nullptr;
  MDocumentReferences* document = gDocumentOpener->FindOpenDocument(spec);
  return document != nullptr && document->HasWindows() ? document : nullptr;
}

MDocumentReferences* TDocumentAlias::OpenTargetDocument() {
  FSSpec spec;
  // Resolve comes first, so the user may be asked and the record updated even when no opener is
  // set.
  if (!Resolve(true, spec) || gDocumentOpener == nullptr) return nullptr;
  try {
    return gDocumentOpener->OpenDocument(spec);
  } catch (...) {
    // A failure to open is answered like a missing file, with null.
    return nullptr;
  }
}

// With doNotOpen set, only a document that is open already is brought forward; otherwise the
// answer is null.
MDocumentReferences* TDocumentAlias::OpenTarget(bool doNotOpen) {
  MDocumentReferences* document = GetTargetDocument();
  if (document == nullptr && !doNotOpen) document = OpenTargetDocument();
  if (document != nullptr) document->SelectMainWindow();
  return document;
}

// ---------------------------------------------------------------------------------------------
// TDocumentAliasList

TDocumentAlias* TDocumentAliasList::At(int32_t index) const {
  Require(index >= 1 && index <= GetCount());
  return fItems[size_t(index - 1)];
}

void TDocumentAliasList::DeleteItem(int32_t index) {
  Require(index >= 1 && index <= GetCount());
  // Drops the pointer only; the reference itself is not deleted.
  fItems.erase(fItems.begin() + (index - 1));
}

Str255 TDocumentAliasList::GetItemName(int32_t index) const { return At(index)->GetDisplayName(); }

// Compares display names, so each test may resolve a record and ask the user. The index is
// 1-based, 0 when nothing matches.
int32_t TDocumentAliasList::FindItem(const Str255& text) const {
  for (int32_t i = 1; i <= GetCount(); ++i)
    if (CompareText(GetItemName(i), text) == 0) return i;
  return 0;
}

int32_t TDocumentAliasList::InsertSorted(TDocumentAlias* alias) {
  // Equal names go after those present: adding "B" to "A", "B", "C" gives index 3.
  const Str255 name = alias->GetDisplayName();
  int32_t index = 1;
  while (index <= GetCount() && CompareText(GetItemName(index), name) <= 0) ++index;
  fItems.insert(fItems.begin() + (index - 1), alias);
  return index;
}

void TDocumentAliasList::SetChooser(Chooser chooser) { gChooser = std::move(chooser); }

// The result shares its references with the source list. Null means no chooser, a cancelled choice
// or no valid row.
std::unique_ptr<TDocumentAliasList> TDocumentAliasList::ChooseAliases(const TDocumentAliasList& list,
                                                                      bool singleSelection) {
  std::vector<int32_t> chosen;
  if (!gChooser || !gChooser(list, singleSelection, chosen) || chosen.empty()) return nullptr;
  std::sort(chosen.begin(), chosen.end());
  auto result = std::make_unique<TDocumentAliasList>();
  // Rows are added from the highest down, and rows outside the list are skipped. As InsertSorted
  // puts equal names last, rows 2 and 3 of the same name come out as 3, 2.
  for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
    if (*it >= 1 && *it <= list.GetCount()) result->InsertSorted(list.At(*it));
  if (result->GetCount() == 0) return nullptr;
  return result;
}

void TDocumentAliasList::OpenAll(bool doNotOpen) {
  // The answers are ignored, so a target that gives null does not stop the rest.
  for (int32_t i = 1; i <= GetCount(); ++i) At(i)->OpenTarget(doNotOpen);
}
