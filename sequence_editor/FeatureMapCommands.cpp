/*
 * Carries out the menu work of a feature map. One function decides which items are live; the other
 * changes the view at once or posts a command object to it. Dialogs edit a copy of the display
 * settings, so cancelling changes nothing, and the copy travels in a layout command that keeps the
 * old settings for undo. A site search goes from chosen names to patterns loaded from a list file,
 * then to a command that scans the residues and adds hits to the view. Text selections count
 * gapped positions while the search counts ungapped ones, so positions are converted on the way in
 * and again on the way out.
 */
#include "sequence_editor/FeatureMapCommands.h"

#include <algorithm>

#include "analyses/dna/EnzymeList.h"
#include "analyses/protein/ProteaseList.h"
#include "app/DataFolderRegistry.h"
#include "app/Preferences.h"
#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/framework/CommandNumbers.h"
#include "platform/framework/Document.h"
#include "platform/framework/ViewServer.h"
#include "platform/framework/Clipboard.h"
#include "platform/framework/Dialogs.h"
#include "platform/framework/EditText.h"
#include "platform/framework/Menus.h"
#include "platform/framework/Window.h"
#include "platform/resources/Resources.h"
#include "sequence/PatternMatcher.h"
#include "sequence/ResidueTables.h"
#include "sequence/SearchPattern.h"
#include "sequence/Sequence.h"
#include "sequence/SequencePositions.h"
#include "tables/CodonTable.h"
#include "tables/SavedTables.h"
#include "ui/NameChooser.h"

namespace {

// The string list behind the changing menu texts and the line spacing question, read by item
// number.
constexpr ResID kFeatureTexts = 10007;
constexpr ResID kDNAEnzymeChooser = 11004;
constexpr ResID kPeptideEnzymeChooser = 11005;
constexpr ResID kMarginsView = 10314;
constexpr ResID kFeatureNumberView = 11310;
constexpr int32_t kBatchSize = 100;
// The most space below a map's line, in pixels (the layout keeps it in 16 bits), and the most
// residues in a group.
constexpr int32_t kMostLineSpacing = 2000;
constexpr int32_t kMostGroupSize = 1000000;

// Plain text on the clipboard, as a copy of residues or letters puts it there.
class TFeatureTextClip : public TView {
 public:
  explicit TFeatureTextClip(std::string text) : fText(std::move(text)) {}
  // The copy holds its own string, so neither clip depends on how long the other lives.
  TEventHandler* Clone() override { return new TFeatureTextClip(fText); }
  bool HasScrapFlavor(OSType type) override { return type == kScrapFlavorTypeText; }
  void PutOnScrap() override { (void)PutScrapFlavor(kScrapFlavorTypeText, 0, fText); }

 private:
  std::string fText;
};

// Kind 1 is nucleotides and 2 is peptides. A view without a sequence reports 0 and so gets false
// here as well.
bool IsNucleotideMap(const TSequenceFeatureView& view) { return view.GetSequenceKind() == 1; }

// The ungapped form of a gapped range of the map's sequence.
void ToUngapped(const TSequence& sequence, int32_t& start, int32_t& end) {
  // Without a position table the range is left as it is.
  if (const TSequencePositions* positions = sequence.GetPositions()) {
    start = GappedToUngapped(*positions, start);
    end = GappedToUngapped(*positions, end);
  }
}

// The way back from ToUngapped, for one position; again the position passes unchanged when there
// is no table.
int32_t ToGapped(const TSequence& sequence, int32_t position) {
  const TSequencePositions* positions = sequence.GetPositions();
  return positions != nullptr ? UngappedToGapped(*positions, position) : position;
}

// Asks for a number from minimum to maximum in the feature map's number dialog, whose field
// refuses anything else naming the question; false when cancelled.
bool AskNumber(const Str255& prompt, int32_t minimum, int32_t maximum, int32_t& value) {
  std::unique_ptr<TWindow> window(NewTemplateWindow(kFeatureNumberView, nullptr));
  FailNIL(window.get());
  // The unique_ptr lets go of the window before Close is called, so its destructor has nothing
  // left to delete. The guard runs on each way out, including a throw below.
  ScopeGuard close([&] { window.release()->Close(); });
  auto* text = RequireCast<TStaticText>(window->FindSubView('text'));
  auto* number = RequireCast<TNumberText>(window->FindSubView('numb'));
  if (text == nullptr || number == nullptr) RequireThrow();
  text->SetText(prompt, false);
  number->SetMinimum(minimum);
  number->SetMaximum(maximum);
  // A value outside the range is brought inside before it is shown: a current value of 0 with a
  // minimum of 1 is offered as 1.
  number->SetValue(std::clamp(value, minimum, maximum), false);
  if (PoseModally(window.get()) == 'cncl') return false;
  // The range holds for the caller whatever the field returns, which lets the line spacing be
  // narrowed to 16 bits afterwards.
  value = std::clamp(number->GetValue(), minimum, maximum);
  return true;
}

// Edits both margins and the number gap in one dialog and leaves settings untouched on cancel.
// Each entry is held to 0 through 2000 before the cast to 16 bits, so 40000 becomes 2000 and not a
// negative number.
bool AskMargins(FeatureDisplaySettings& settings) {
  std::unique_ptr<TWindow> window(NewTemplateWindow(kMarginsView, nullptr));
  FailNIL(window.get());
  ScopeGuard close([&] { window.release()->Close(); });
  auto* left = RequireCast<TNumberText>(window->FindSubView('left'));
  auto* right = RequireCast<TNumberText>(window->FindSubView('righ'));
  auto* gap = RequireCast<TNumberText>(window->FindSubView('gap '));
  if (left == nullptr || right == nullptr || gap == nullptr) RequireThrow();
  left->SetValue(settings.leftMargin, false);
  right->SetValue(settings.rightMargin, false);
  gap->SetValue(settings.numberGap, false);
  if (PoseModally(window.get()) == 'cncl') return false;
  settings.leftMargin = int16_t(std::clamp(left->GetValue(), 0, 2000));
  settings.rightMargin = int16_t(std::clamp(right->GetValue(), 0, 2000));
  settings.numberGap = int16_t(std::clamp(gap->GetValue(), 0, 2000));
  return true;
}

}  // namespace

// ---- copying ---------------------------------------------------------------------------------

TFeatureCopyCommand::TFeatureCopyCommand(TSequenceFeatureView* view, bool regionTranslation)
    : TCommand(cCopy, view, false, false), fView(view), fRegion(regionTranslation) {
  SetChangesClipboard(true);
}

// Sizes the string to the selection first and lets the sequence fill it in place. A caret gives
// length 0, so nothing is read and the result is empty. StopsToText then works over the finished
// copy, not over the sequence.
std::string TFeatureCopyCommand::SelectedResidues(TSequenceFeatureView& view) {
  int32_t start = 0, end = 0;
  view.GetTextSelection(start, end);
  std::string text(size_t(std::max(0, end - start)), '\0');
  if (!text.empty()) (void)view.GetSequence()->GetResidues(text.data(), end - start, start, 0);
  StopsToText(text);
  return text;
}

// Returns at the first selected region, so further selected ones add nothing.
// EnableFeatureMapCommands matches this by offering Copy for regions when exactly one is selected.
std::string TFeatureCopyCommand::RegionTranslation(TSequenceFeatureView& view) {
  TFeatureRegions& regions = view.GetRegions();
  for (const FeatureRegion& region : regions) {
    if ((region.flags & kFeatureSelected) == 0) continue;
    // The table is picked per region from its flag, so the copied letters follow the choice
    // between standard and alternate table.
    const uint8_t* table = AminoLetterTable((region.flags & kRegionAlternateTable) != 0);
    std::string text;
    // A selected region that holds no translation gives empty text and ends the search.
    if (!region.texts[2]) return text;
    text.reserve(region.texts[2]->size() * 3);
    for (char code : *region.texts[2]) {
      // Table entries are four bytes apart and three of them are copied, so code 5 takes bytes 20
      // to 22. The cast to unsigned comes first: a negative char turns into a large number, which
      // the limit of 22 then catches, and the index stays in range.
      const uint8_t d = std::min<uint8_t>(uint8_t(code), 22);
      text.append(reinterpret_cast<const char*>(table + 4 * d), 3);
    }
    return text;
  }
  return {};
}

void TFeatureCopyCommand::Perform() {
  // No length limit: the clipboard takes a whole genome's residues as text.
  std::string text = fRegion ? RegionTranslation(*fView) : SelectedResidues(*fView);
  // The clip is handed over as a bare pointer and is not deleted here.
  ClaimClipboard(new TFeatureTextClip(std::move(text)));
  TCommand::Perform();
}

// ---- display settings ------------------------------------------------------------------------

TSequenceLayoutCommand::TSequenceLayoutCommand(CommandNumber number, TSequenceFeatureView* view,
                                               const FeatureDisplaySettings& settings)
    : TCommand(number, view, true, true, view->GetDocument()), fView(view), fNew(settings), fOld(view->GetDisplay()) {}

// The settings to go back to were read from the view when the command was constructed. It must
// therefore be made before the view is changed, as HandleFeatureMapCommand does by editing a copy.
void TSequenceLayoutCommand::Perform() {
  fView->ApplyFeatureLayout(fNew, true);
  TCommand::Perform();
}

void TSequenceLayoutCommand::Undo() {
  // Goes through the same call as Perform, so the old settings get a full check of what must be
  // laid out again.
  fView->ApplyFeatureLayout(fOld, true);
  TCommand::Undo();
}

void TSequenceLayoutCommand::Redo() {
  fView->ApplyFeatureLayout(fNew, true);
  TCommand::Redo();
}

// ---- enzymes ---------------------------------------------------------------------------------

std::unique_ptr<TNameList> NewEnzymeList(int16_t kind) {
  if (kind == 2) return std::make_unique<TProteinEnzymeList>();
  if (kind == 1) return std::make_unique<TEnzymeList>();
  // ChooseEnzymes dereferences what it gets from here, so it must be called with kind 1 or 2.
  // HandleFeatureMapCommand sees to that by returning early when the view has no sequence.
  return nullptr;
}

// listName works both ways: it names the list shown at first and receives the one chosen. The list
// in chosen is created before the dialog opens, so after a false result it may be non-null;
// callers must go by the result.
bool ChooseEnzymes(int16_t kind, Str255& listName, std::unique_ptr<TNameList>& chosen) {
  std::unique_ptr<TWindow> window(NewTemplateWindow(kind == 2 ? kPeptideEnzymeChooser : kDNAEnzymeChooser, nullptr));
  FailNIL(window.get());
  ScopeGuard close([&] { window.release()->Close(); });
  auto* chooser = RequireCast<TNameChooserView>(window->FindSubView('args'));
  if (chooser == nullptr) ThrowCException(memFullErr);
  // The chooser gets a list object of its own, separate from chosen. Both kinds of list live under
  // the same folder key and are told apart by file type.
  chooser->SetAvailable(NewEnzymeList(kind).release(), kEnzymeFolderKey, kind == 2 ? kProteaseListType : kEnzymeListFileType);
  chosen = NewEnzymeList(kind);
  chooser->SetChosen(listName, *chosen);
  // Any dismissal other than 'srch' gives up. A choice that does not validate poses the same
  // window again, with the user's entries still in it.
  for (;;) {
    if (PoseModally(window.get()) != 'srch') return false;
    if (chooser->ValidateChoice()) break;
  }
  chooser->GetChosen(listName, *chosen);
  return true;
}

namespace {

// Brings both kinds of list file into one record form. Restriction records carry a cut for the top
// and the bottom strand; protease records get zeros, because their cut arrives with each match
// from the pattern matcher.
std::vector<ChosenSite> ReadListRecords(int16_t kind, const Str255& listName) {
  std::vector<ChosenSite> records;
  if (kind == 1) {
    for (const EnzymeRecord& r : LoadEnzymeList(listName)) records.push_back({r.name, r.site, r.topCut, r.bottomCut});
    return records;
  }
  Require(gDataFolderRegistry != nullptr);
  // The chooser gives the list by the name its popup shows, as the restriction lists are read.
  std::unique_ptr<CStream_AC> stream =
      gDataFolderRegistry->OpenListForReading(kEnzymeFolderKey, listName, kProteaseListType);
  for (const ProteaseEntry& e : ReadProteaseEntries(*stream)) records.push_back({e.name, e.sitePattern, 0, 0});
  return records;
}

}  // namespace

std::vector<ChosenSite> LoadChosenSites(int16_t kind, const Str255& listName, const TNameList& chosen) {
  const std::vector<ChosenSite> records = ReadListRecords(kind, listName);
  std::vector<ChosenSite> sites;
  // Positions in a name list start at 1, hence the inclusive upper bound.
  for (int32_t i = 1; i <= chosen.GetCount(); ++i) {
    const Str255 name = chosen.GetNameInfo(i);
    // The first record with the name wins, so a name that occurs twice in the file contributes one
    // pattern.
    auto it = std::find_if(records.begin(), records.end(), [&](const ChosenSite& r) { return CompareText(r.name, name) == 0; });
    // A name the file no longer holds yields no pattern, and so no sites under a wrong name.
    if (it == records.end()) continue;
    if (it->pattern.empty()) {
      // The user is told about this name, and the remaining names are still searched.
      ShowSearchPatternAlert(name);
      continue;
    }
    sites.push_back(*it);
  }
  return sites;
}

// ---- sites -----------------------------------------------------------------------------------

TSiteSearchCommand::TSiteSearchCommand(TSequenceFeatureView* view, int16_t kind, std::vector<ChosenSite> chosen,
                                       int32_t start, int32_t end)
    : TCommand(cFeatureSites, view, false, true, view->GetDocument()),
      fView(view),
      fKind(kind),
      fChosen(std::move(chosen)),
      fStart(start),
      fEnd(end) {}

// Match positions count from fStart in ungapped residues. With fStart 100, a match from 20 to 26
// is ungapped 120 to 126, and each end is then converted to a gapped position, so gaps inside the
// site widen it.
void TSiteSearchCommand::AddSite(const ChosenSite& chosen, int32_t matchStart, int32_t matchEnd, int16_t cut1,
                                 int16_t cut2) {
  TFeatureSites& sites = fView->GetSites();
  const TSequence& sequence = *fView->GetSequence();
  FeatureSite site;
  // The cuts are entered with the enzyme and the site keeps the index alone. The view rests on
  // that index when it draws the name, works out the cut position or selects the sites of one
  // enzyme.
  site.enzymeIndex = sites.GetEnzymes().AddIfAbsent(chosen.name, cut1, cut2);
  site.start = ToGapped(sequence, fStart + matchStart);
  site.end = ToGapped(sequence, fStart + matchEnd);
  site.styleIndex = fView->GetDefaultStyleIndex();
  site.flags = kFeatureSelected;
  (void)sites.AddSite(site);
}

// Makes one pass over the residues for the whole batch: at each index the callback tries the
// patterns one after another, forward and, where needed, on the reverse strand. The longest
// pattern tells the stream search how much text a match may need.
void TSiteSearchCommand::SearchRestrictionSites(const std::vector<ChosenSite>& batch) {
  struct Pattern {
    const ChosenSite* chosen;
    SearchPattern pattern;
    int32_t length;
  };
  std::vector<Pattern> patterns;
  int32_t longest = 0;
  for (const ChosenSite& c : batch) {
    // Points into the batch, which must stay unchanged until the search is done.
    Pattern p{&c, {}, 0};
    p.pattern.pattern = c.pattern;
    PrepareReverseComplementPattern(p.pattern, 0);
    p.length = GetSearchPatternLength(p.pattern);
    longest = std::max(longest, p.length);
    patterns.push_back(std::move(p));
  }
  // An empty batch, or one whose patterns all have length 0, has nothing to look for.
  if (longest == 0) return;
  struct Context {
    TSiteSearchCommand* self;
    std::vector<Pattern>* patterns;
    int32_t rangeLength;
  } context{this, &patterns, fEnd - fStart};
  TQuickSequenceStream stream(fView->GetSequence(), fStart, fEnd);
  SearchSequenceStream(stream, longest, fView->GetSequence()->IsCircular() && fStart == 0, &context,
                       [](void* data, const uint8_t* text, const uint8_t* continuation, int32_t index) {
                         auto& c = *static_cast<Context*>(data);
                         for (Pattern& p : *c.patterns) {
                           int16_t mismatches = 0;
                           // A palindromic site matches both ways at once: it is one site.
                           const bool hit =
                               MatchSearchPatternForward(p.pattern, text, continuation, mismatches, nullptr) ||
                               (!IsSearchPatternPalindromic(p.pattern) &&
                                MatchSearchPatternReverse(p.pattern, text, continuation, mismatches, nullptr));
                           // Both strands are joined in one test, so a pattern adds at most one
                           // site per index.
                           if (!hit) continue;
                           // A match that runs over the end of the range is cut off there: with
                           // 1000 residues, a site of 6 found at 997 ends at 1000 and not at 1003.
                           const int32_t end = std::min(index + p.length, c.rangeLength);
                           c.self->AddSite(*p.chosen, index, end, p.chosen->cut1, p.chosen->cut2);
                         }
                         return true;
                       });
}

// Feeds the residues in pieces to one matcher per enzyme. Matches arrive through the callback,
// which uses the id given at setup to find the enzyme's record in the batch.
void TSiteSearchCommand::SearchCleavageSites(const std::vector<ChosenSite>& batch) {
  struct Context {
    TSiteSearchCommand* self;
    const std::vector<ChosenSite>* batch;
  } context{this, &batch};
  std::vector<std::unique_ptr<PatternMatcher>> matchers;
  for (size_t i = 0; i < batch.size(); ++i) {
    // Each matcher has its own heap block, so its address stays the same while the vector grows.
    auto matcher = std::make_unique<PatternMatcher>();
    InitPatternMatcher(*matcher, &context, int32_t(i), [](void* data, int32_t id, int32_t position, int32_t cut,
                                                          const Str255& matched) {
      auto& c = *static_cast<Context*>(data);
      // Cuts are stored in 16 bits, so an offset beyond that range is pinned to its limit instead
      // of wrapping.
      const int16_t offset = int16_t(std::clamp<int32_t>(cut, -32768, 32767));
      // The end comes from the text that matched, so its length may differ from match to match. A
      // peptide has one chain, so the same offset serves for both cuts.
      c.self->AddSite((*c.batch)[size_t(id)], position, position + int32_t(matched.size()), offset, offset);
    });
    (void)StartPatternMatcher(*matcher, batch[i].pattern, true);
    matchers.push_back(std::move(matcher));
  }
  TQuickSequenceStream stream(fView->GetSequence(), fStart, fEnd);
  uint8_t buffer[4096];
  while (!stream.AtEnd()) {
    // The last piece is shorter: 10000 residues are read as 4096, 4096 and 1808.
    const int32_t n = std::min<int32_t>(int32_t(sizeof buffer), stream.GetLength() - stream.GetPosition());
    stream.Read(buffer, n);
    for (auto& m : matchers) FeedPatternMatcher(*m, buffer, n);
  }
  // Matchers are finished after the last piece has gone to all of them, and then freed. The
  // context and the batch must live until then, since the callback reaches both.
  for (auto& m : matchers) {
    FinishPatternMatcher(*m);
    FreePatternMatcher(*m);
  }
}

void TSiteSearchCommand::Perform() {
  if (fView == nullptr || fView->GetSequence() == nullptr) RequireThrow();
  // Batches of at most 100 enzymes; sites of earlier batches stay when a later one fails.
  for (size_t done = 0; done < fChosen.size(); done += kBatchSize) {
    // The end is limited to the number chosen: 250 enzymes are searched as 0 to 100, 100 to 200
    // and 200 to 250.
    const std::vector<ChosenSite> batch(fChosen.begin() + ptrdiff_t(done),
                                        fChosen.begin() + ptrdiff_t(std::min(fChosen.size(), done + kBatchSize)));
    if (fKind == 2) SearchCleavageSites(batch);
    else SearchRestrictionSites(batch);
  }
  // New sites get their x and label tier from the layout, so it has to run before anything paints
  // their rectangles.
  fView->LayoutAll();
  fView->ForceRedraw();
  // Returns at once when the map is already in the sites kind, so the marks are cleared separately
  // below.
  fView->SetSelectionKind(FeatureSelection::kSites, fView->Focus());
  // The new sites are selected; the kind change above cleared older selections only.
  fView->GetSites().SelectAll(false);
  // Goes by range, not by search: sites that were on the map before and lie inside the range are
  // selected too.
  for (FeatureSite& site : fView->GetSites())
    if (site.start >= ToGapped(*fView->GetSequence(), fStart) && site.end <= ToGapped(*fView->GetSequence(), fEnd))
      site.flags |= kFeatureSelected;
  TCommand::Perform();
}

// ---- translation -----------------------------------------------------------------------------

TTranslationCommand::TTranslationCommand(TSequenceFeatureView* view, const Str255& tableName, int32_t start,
                                         int32_t end)
    : TCommand(cFeatureTranslate, view, false, true, view->GetDocument()),
      fView(view),
      fTableName(tableName),
      fStart(start),
      fEnd(end) {}

void TTranslationCommand::Perform() {
  // Loaded before anything is changed, so a table that cannot be loaded leaves the map as it was.
  std::unique_ptr<TCodonMapper> mapper = LoadCodonMapper(1, fTableName);
  if (!mapper) RequireThrow();
  FeatureRegion region;
  // These are positions of the text selection as they stand, without the conversion to ungapped
  // positions that a site search needs.
  region.start = fStart;
  region.end = fEnd;
  region.styleIndex = fView->GetDefaultStyleIndex();
  region.flags = kFeatureSelected;
  TSequence& sequence = *fView->GetSequence();
  // TranslateRegion asks for residues through this callback. They are copied out because the
  // locked bytes may not be used once the unlocker has run at the end of the callback.
  TranslateRegion(fView->GetSegments(), region, *mapper, [&](int32_t from, int32_t to, uint8_t* out) {
    const uint8_t* residues = sequence.LockResidues(from, to, kLockUpperCase);
    CResidueUnlocker unlock(&sequence);
    std::copy(residues, residues + (to - from), out);
  });
  // Leaving the text kind shrinks the translated range to a caret at its start.
  fView->SetSelectionKind(FeatureSelection::kRegions, fView->Focus());
  (void)fView->GetRegions().AddRegion(std::move(region));
  // The new region needs room below its lines, so everything under it moves down.
  fView->LayoutAll();
  fView->ForceRedraw();
  TCommand::Perform();
}

// ---- menus -----------------------------------------------------------------------------------

namespace {

// Ties a command to the flag it flips and to its pair of menu texts. Enabling and handling read
// the same rows, so a new toggle takes one row here.
struct Toggle {
  CommandNumber command;
  bool FeatureDisplaySettings::*flag;
  int16_t item;  // the text for the setting off; item + 1 for on
};
// Nucleotide and peptide maps use different commands for the same flag, which is why some flags
// occur twice with the same item. Complement and regions have a nucleotide row alone.
constexpr Toggle kToggles[] = {
    {cFeatureShowComplement, &FeatureDisplaySettings::showComplement, 33},
    {cFeatureShowSites, &FeatureDisplaySettings::showSites, 35},
    {cFeatureShowRegions, &FeatureDisplaySettings::showRegions, 37},
    {cFeatureShowLeftNumbers, &FeatureDisplaySettings::showLeftNumbers, 41},
    {cFeatureShowRightNumbers, &FeatureDisplaySettings::showRightNumbers, 43},
    {cFeatureShowSeparators, &FeatureDisplaySettings::showSeparators, 47},
    {cPeptideShowSites, &FeatureDisplaySettings::showSites, 35},
    {cPeptideShowLeftNumbers, &FeatureDisplaySettings::showLeftNumbers, 41},
    {cPeptideShowRightNumbers, &FeatureDisplaySettings::showRightNumbers, 43},
    {cPeptideShowSeparators, &FeatureDisplaySettings::showSeparators, 47},
};

// A null result means the command is no toggle, and HandleFeatureMapCommand goes on to its switch.
const Toggle* FindToggle(CommandNumber command) {
  for (const Toggle& t : kToggles)
    if (t.command == command) return &t;
  return nullptr;
}

}  // namespace

void EnableFeatureMapCommands(TSequenceFeatureView& view) {
  if (view.GetSequence() == nullptr) return;
  const FeatureSelection kind = view.GetSelectionKind();
  int32_t s = 0, e = 0;
  view.GetTextSelection(s, e);
  // A caret does not count as a text selection here.
  const bool text = kind == FeatureSelection::kText && s < e;
  const bool dna = IsNucleotideMap(view);
  EnableCommand(cSelectAll, view.GetSequence()->GetLength(0) > 0);
  EnableCommand(cClear, kind == FeatureSelection::kRegions || kind == FeatureSelection::kSites);
  EnableCommand(cCopy, text || (kind == FeatureSelection::kRegions && view.GetRegions().CountSelected() == 1));
  EnableCommand(cFeatureSites, true);
  // The segments are asked about a non-empty range only.
  const bool allExcluded = text && view.GetSegments().AllExcluded(s, e);
  EnableCommand(cFeatureTranslate, dna && text && !allExcluded);
  // Exclude and Include are never offered together. A selection that is partly excluded gets
  // Exclude, which makes it uniform; Include appears once all of it is excluded.
  EnableCommand(cFeatureExclude, dna && text && !allExcluded);
  EnableCommand(cFeatureInclude, dna && text && allExcluded);
  for (const Toggle& t : kToggles) {
    // Numbers from 11700 up belong to the peptide map. The test below is true for a peptide row on
    // a nucleotide map and for a nucleotide row on a peptide map, and both are passed over.
    const bool peptideCommand = t.command >= 11700;
    if (peptideCommand == dna) continue;
    EnableCommand(t.command, true);
    // The flag selects the text: with sites hidden the item is 35, with sites shown it is 36.
    SetMenuCommandText(t.command, GetIndString(kFeatureTexts, int16_t(t.item + (view.GetDisplay().*t.flag ? 1 : 0))));
  }
  EnableCommand(dna ? cFeatureMargins : cPeptideMargins, true);
  EnableCommand(dna ? cFeatureLineSpacing : cPeptideLineSpacing, true);
  EnableCommand(cFeatureAlternateTable, dna && kind == FeatureSelection::kRegions);
  EnableCommand(cFeatureStandardTable, dna && kind == FeatureSelection::kRegions);
  for (CommandNumber c : {cFeatureGroupBy3, cFeatureGroupBy10, cFeatureNoGrouping, cFeatureGroupOther})
    EnableCommand(c, text);
  EnableCommand(cFeatureInsertBreaks, true);
  // The wording depends on whether residues are selected, but the command is enabled in both
  // cases.
  SetMenuCommandText(cFeatureInsertBreaks, GetIndString(kFeatureTexts, text ? 46 : 45));
  EnableCommand(cFeatureRemoveBreaks, true);
}

// True means the command was dealt with, which includes a cancelled dialog; on false the view
// passes it to its base class.
bool HandleFeatureMapCommand(TSequenceFeatureView& view, CommandNumber command) {
  if (view.GetSequence() == nullptr) return false;
  const FeatureSelection kind = view.GetSelectionKind();
  const bool redraw = view.Focus();
  int32_t s = 0, e = 0;
  view.GetTextSelection(s, e);
  // For changes made directly on the segments and not through a posted command. NotifyChange also
  // ends the command before it, so these cannot be undone.
  auto relayout = [&](CommandNumber number) {
    view.LayoutAll();
    view.ForceRedraw();
    view.NotifyChange(number);
  };
  if (const Toggle* t = FindToggle(command)) {
    FeatureDisplaySettings settings = view.GetDisplay();
    settings.*t->flag = !(settings.*t->flag);
    view.PostCommand(new TSequenceLayoutCommand(command, &view, settings));
    return true;
  }
  switch (command) {
    case cCopy:
      if (kind == FeatureSelection::kText) view.PostCommand(new TFeatureCopyCommand(&view, false));
      else if (kind == FeatureSelection::kRegions) view.PostCommand(new TFeatureCopyCommand(&view, true));
      return true;
    case cClear:
      if (kind == FeatureSelection::kSites) view.DeleteSelectedSites(true);
      else if (kind == FeatureSelection::kRegions) view.DeleteSelectedRegions(true);
      view.NotifyChange(cClear);
      return true;
    case cSelectAll:
      switch (kind) {
        case FeatureSelection::kText: view.SetTextSelection(0, view.GetSequence()->GetLength(0), redraw); break;
        case FeatureSelection::kRegions: view.SelectAllRegions(true, redraw); break;
        case FeatureSelection::kSites: view.SelectAllSites(true, redraw); break;
        case FeatureSelection::kColumns: view.SelectAllColumns(true, redraw); break;
      }
      return true;
    case cFeatureSites: {
      FeatureDisplaySettings settings = view.GetDisplay();
      int32_t start = s, end = e;
      ToUngapped(*view.GetSequence(), start, end);
      // A caret, or a range that shrinks to nothing without its gaps, stands for the whole
      // sequence.
      if (start == end) start = 0, end = view.GetSequence()->GetLength(kLockUngapped);
      const int16_t seqKind = view.GetSequenceKind();
      Str255 listName;
      std::unique_ptr<TNameList> chosen;
      if (!ChooseEnzymes(seqKind, listName, chosen)) return true;
      std::vector<ChosenSite> sites = LoadChosenSites(seqKind, listName, *chosen);
      // Hidden sites are switched on after the dialog has been accepted and before the search, so
      // that the result can be seen.
      if (!settings.showSites) {
        settings.showSites = true;
        view.ApplyFeatureLayout(settings, redraw);
      }
      view.PostCommand(new TSiteSearchCommand(&view, seqKind, std::move(sites), start, end));
      return true;
    }
    case cFeatureTranslate: {
      Str255 table;
      if (!ChooseSavedCodonTable(table)) return true;
      // The table is chosen first, so a cancel leaves the display alone.
      FeatureDisplaySettings settings = view.GetDisplay();
      if (!settings.showRegions) {
        settings.showRegions = true;
        view.ApplyFeatureLayout(settings, redraw);
      }
      view.PostCommand(new TTranslationCommand(&view, table, s, e));
      return true;
    }
    case cFeatureExclude:
    case cFeatureInclude:
      view.GetSegments().SetExcluded(command == cFeatureExclude, 1);
      view.InvalidateTextRange(s, e);
      view.NotifyChange(command);
      return true;
    case cFeatureMargins:
    case cPeptideMargins: {
      FeatureDisplaySettings settings = view.GetDisplay();
      if (AskMargins(settings)) view.PostCommand(new TSequenceLayoutCommand(command, &view, settings));
      return true;
    }
    case cFeatureLineSpacing:
    case cPeptideLineSpacing: {
      FeatureDisplaySettings settings = view.GetDisplay();
      int32_t spacing = settings.lineSpacing;
      if (!AskNumber(GetIndString(kFeatureTexts, 49), 0, kMostLineSpacing, spacing)) return true;
      settings.lineSpacing = int16_t(spacing);
      view.PostCommand(new TSequenceLayoutCommand(command, &view, settings));
      return true;
    }
    case cFeatureAlternateTable:
    case cFeatureStandardTable:
      view.GetRegions().SetAlternateTable(command == cFeatureAlternateTable);
      view.ForceRedraw();
      view.NotifyChange(command);
      return true;
    case cFeatureGroupBy3:
    case cFeatureGroupBy10:
    case cFeatureNoGrouping:
      view.GetSegments().SetGroupSize(command == cFeatureGroupBy3 ? 3 : command == cFeatureGroupBy10 ? 10 : kNoGrouping, 1);
      relayout(command);
      return true;
    case cFeatureGroupOther: {
      int32_t size = 10;
      (void)view.GetSegments().GetGroupSize(size, 1);
      // With no grouping set there is no useful size to propose, so the dialog opens with 10.
      if (size == kNoGrouping) size = 10;
      // The grouping arithmetic needs at least one residue per group.
      if (!AskNumber(GetIndString(11007, 48), 1, kMostGroupSize, size)) return true;
      view.GetSegments().SetGroupSize(std::max(1, size), 1);
      relayout(command);
      return true;
    }
    case cFeatureInsertBreaks:
      view.GetSegments().InsertLineBreaks();
      relayout(command);
      return true;
    case cFeatureRemoveBreaks:
      view.GetSegments().RemoveLineBreaks();
      relayout(command);
      return true;
    default: return false;
  }
}
