// Find in sequence: the search pattern with its three matchers, the program-wide searcher that
// follows the front sequence document and keeps the settings, and its modeless find window.
//
// Modes: exact (0) compares letters without regard to case, where a lower-case pattern letter
// may differ from the residue while the mismatch budget lasts; ambiguity-aware (1) lets IUPAC
// codes (R, Y, N …) and X stand for the residues they cover, with the same budget; next ambiguous
// residue (2) finds the next N, R, Y … (X in peptides), one residue at a time. DNA documents may
// search both strands (the reverse complement is tried at every position after the pattern), and
// U in a pattern finds T unless T and U are told apart.
//
// The searcher searches the tree of the front sequence document view: the sequence being edited
// as text, or every shown sequence, from the text selection on (or back), wrapping round when
// asked, and selects the match in the text-mode pane.
#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/View.h"
#include "sequence/Sequence.h"

class TSequenceDocumentView;
class TWindow;

enum : CommandNumber {
  kSequenceFindMenu = 1300,
  kSequenceFindCommand = 1301,
  kSequenceFindNextCommand = 1302,
  kSequenceFindSelectionCommand = 1303,
};
constexpr ResID kSequenceFindWindow = 11304;

enum class SearchMode : int32_t { kExact = 0, kAmbiguity = 1, kAmbiguousResidue = 2 };
// Scopes (tree filters): the text-mode sequence, or every shown sequence.
constexpr uint16_t kSearchTextModeSequence = 0x4011;
constexpr uint16_t kSearchAllSequences = 0x0001;

struct SequenceSearchPattern : public MSequenceSearchPattern {
  Str255 pattern;
  int16_t budget = 0;
  SearchMode mode = SearchMode::kAmbiguity;
  bool backward = false;
  bool wrap = false;
  bool bothStrands = false;
  bool distinguishTU = false;
  uint16_t scope = 0;
  int32_t kind = 0;  // of the current document: 1 DNA, 2 peptide, 0 none
  int32_t dialogH = 0, dialogV = 0;
  Str255 working, reverse, upperWorking, upperReverse;

  void Init() { *this = SequenceSearchPattern{}; }
  // The working patterns from the pattern (before every search).
  void Prepare();
  int32_t MinimumLength() const override;
  // 0 found (position: the match's first residue in the buffer), 1 not found, 2 the text is empty
  // or shorter than the match.
  int16_t Search(const uint8_t* residues, int32_t length, int32_t& position) const override;
  bool UsesWrittenU() const override { return distinguishTU; }

 private:
  bool BothStrands() const { return bothStrands && kind == kSequenceKindNucleotide; }
  bool MatchesExactly(const uint8_t* text, const Str255& typed, const Str255& upper) const;
  bool MatchesAmbiguously(const uint8_t* text, const Str255& pattern) const;
};

class TSearchDialogView;

class TSequenceSearcher {
 public:
  // Becomes the program's searcher.
  TSequenceSearcher();
  ~TSequenceSearcher();
  TSequenceSearcher(const TSequenceSearcher&) = delete;
  TSequenceSearcher& operator=(const TSequenceSearcher&) = delete;

  SequenceSearchPattern& GetPattern() { return fPattern; }
  TSequenceDocumentView* GetTarget() const { return fTarget; }
  TSearchDialogView* GetDialog() const { return fDialog; }

  void SetTargetView(TSequenceDocumentView* view);
  void TextEditChanged();
  void EnableMenuCommands();
  bool DoMenuCommand(CommandNumber command);
  void OpenDialog();
  // False when the pattern was refused (after a beep or an alert) or nothing was found (after an
  // alert that says what was searched for where). On a circular sequence a match may run through
  // its origin: it is selected in its two pieces.
  bool FindNext();
  void FindSelection();
  bool ValidatePattern();
  void DialogClosed(TSearchDialogView* dialog);

  Str255 GetTargetTitle() const;
  Str255 GetActiveSequenceName() const;
  // The text selection of the target: tree index, start, end (zeros outside text mode).
  void GetTargetSelection(int32_t& index, int32_t& start, int32_t& end) const;

  // ---- the dialog's controls ----
  void LoadDialog(bool redraw);
  void ReadDialog();
  // The find window is modeless, so nothing checks its fields on the way out: before a search the
  // mismatches field refuses what it cannot take, naming itself and its range, and keeps the
  // keyboard (true then, and nothing is searched).
  bool MismatchesFieldRefuses();
  void SetDialogTitles(const Str255& title, int32_t kind, bool redraw);
  void SetActiveSequenceText(const Str255& name, bool redraw);
  void EnableFindButtons(bool hasTarget, bool redraw);
  void UpdatePatternFields(bool enabled, bool redraw);
  void SelectPatternCharacter(int32_t position);

 private:
  TView* DialogView() const;
  // Says that the pattern was not found, and where it was looked for (only after or before the
  // selection when it was searched from one without wrap around).
  void AlertNotFound(bool fromSelection);
  SequenceSearchPattern fPattern;
  TSequenceDocumentView* fTarget = nullptr;
  TSearchDialogView* fDialog = nullptr;
  TWindow* fDialogWindow = nullptr;
};

TSequenceSearcher* GetSequenceSearcher();

// The content view of the find window.
class TSearchDialogView : public TView {
 public:
  // The window goes: its settings are kept by the searcher.
  ~TSearchDialogView() override;
  void SetSearcher(TSequenceSearcher* searcher) { fSearcher = searcher; }
  TSequenceSearcher* GetSearcher() const { return fSearcher; }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  bool HandleMenuCommand(CommandNumber command) override;
  void EnableMenuCommands() override;

 private:
  TSequenceSearcher* fSearcher = nullptr;
};

void RegisterSearchDialogClasses();
