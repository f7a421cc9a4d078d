// The PROSITE analyses of a protein sequence. The motif search (TPrositeMotifArgs) reads the
// patterns of the motifs ticked in its chooser from "PrositeData.ls2", compiles them 50 at a time
// into matchers of the pattern engine (sequence/PatternMatcher.h) and feeds the sequence to every
// matcher of a batch; the pattern find (TPrositeFindArgs) searches for one pattern the user types
// in the PROSITE syntax (with an optional cut mark). Patterns reach the engine as stored or typed.
// Both deliver TPrositeResults (analyses/protein/PrositeResults.h): one entry per pattern, hits or
// none; the motif search's entries are in the motifs' name order.
//
// Stored forms (after the parameters' record, big-endian):
//   TPrositeMotifArgs  the chosen group as an object record (a TGroupList; to version 7 the
//                      framework's older sorted list, whose numbers are taken over), int32 n,
//                      then n int32 motif numbers in ascending order
//   TPrositeFindArgs   the pattern as a Pstring
// A count the rest of the record cannot hold is a damaged document.
//
// The motif data file is opened for each batch, read whole and closed before the sequence is
// scanned; when it has gone (deleted or replaced by a failed installation) the run says so (alert
// 1002) and fails. Checking the chosen patterns before a run asks (alert 32016) about the first
// pattern the engine refuses; the user may search with it anyway (it will find nothing) or stop
// there.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analyses/protein/PrositeFiles.h"
#include "analysis/AnalysisArgs.h"
#include "sequence/PatternMatcher.h"

class CMemoryStream_AC;
class TPrositeResults;

enum : ClassID_AC {
  kPrositeFindArgsClassID = 0x2001f,
  kPrositeMotifArgsClassID = 0x20020,
};
constexpr int32_t kPrositeFindID = 26;
constexpr int32_t kPrositeMotifSearchID = 27;
// The motifs compiled at a time.
constexpr int32_t kMotifBatchSize = 50;
// The help text of the pattern find's panel (the pattern syntax).
constexpr ResID kPatternSyntaxHelp = 29942;
// Asked about a chosen motif whose pattern the engine refuses: ^0 the motif, ^1 where, ^2 why;
// "Search Anyway" is item 1.
constexpr ResID kBadMotifPatternAlert = 32016;
// The last stream version whose motif parameters hold the framework's older sorted list.
constexpr int32_t kLastVersionWithOldGroupList = 7;

// One matcher of a batch and the pattern it was made from.
struct MotifMatcher {
  std::unique_ptr<PatternMatcher> matcher;
  Str255 pattern;
  Str255 name;
};

class TPrositeMotifArgs : public TAnalysisArgs {
 public:
  TPrositeMotifArgs() = default;
  TPrositeMotifArgs(const TPrositeMotifArgs& other, TEventHandler* handler);
  ~TPrositeMotifArgs() override;
  QL_ARGS_COPYING(TPrositeMotifArgs, kPrositeMotifArgsClassID)
  // The chooser shows the installed motif list with the stored choice ticked; without motif files
  // it offers, once a session, to install them.
  void UpdateView() override;
  void UpdateFromView() override;
  // The base's checks, then something ticked, then every ticked motif's pattern (see above).
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  int16_t InitFromRegistryEntry(const AnalysisRegistryEntry* entry) override;
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;

  // The run list of the chosen motifs (alert and silent failure without a data file).
  void LoadChosenMotifs();
  // Run-list records first to last (1-based) into the batch's matcher entries (uncompiled).
  void LoadMotifBatch(int32_t first, int32_t last);
  bool CheckMotifPatterns();

  TGroupList* GetChosenGroup() const { return fChosen.get(); }
  TPrositeList* GetRunList() const { return fRunList.get(); }
  const std::vector<MotifMatcher>& GetBatch() const { return fBatch; }

 private:
  void CloseData();
  void OpenDataOrFail();
  void FreeMatchers();

  std::unique_ptr<TGroupList> fChosen;
  std::unique_ptr<TPrositeList> fRunList;  // run-time
  std::vector<MotifMatcher> fBatch;        // run-time
  std::unique_ptr<CMemoryStream_AC> fData;  // run-time: the data file's bytes while a reader needs them
  TPrositeResults* fResults = nullptr;     // run-time; owned by the run's results list
  int64_t fProgressCountdown = 0;
  int32_t fYieldCountdown = 0;
};

class TPrositeFindArgs : public TAnalysisArgs {
 public:
  TPrositeFindArgs() = default;
  TPrositeFindArgs(const TPrositeFindArgs& other, TEventHandler* handler);
  ~TPrositeFindArgs() override;
  QL_ARGS_COPYING(TPrositeFindArgs, kPrositeFindArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  // The base's checks, then the pattern in the panel (a cut mark allowed); the error is kept.
  bool Validate() override;
  // A pattern error is shown (alert 1002 with its message) and the pattern field selected from
  // the error on; other failures are the base's.
  void ReportInvalid() override;
  bool IsPatternFind() override { return true; }
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;

  Str255 fPattern;
  PatternErrorRecord fError;

 private:
  std::unique_ptr<PatternMatcher> fMatcher;  // run-time
  TPrositeResults* fResults = nullptr;       // run-time
};

// The chosen motif numbers of the motif search's stored record (see above), the group's object
// record first; to version 7 the older list's numbers are taken over.
std::unique_ptr<TGroupList> ReadChosenMotifNumbers(CStream_AC& stream);

// The class names of older versions, kept so that their documents load.
class TPrositeArgs : public TPrositeMotifArgs {};

// Registers the PROSITE classes: the parameters, the lists, the match list and results, the
// chooser and results views, and the old names.
void RegisterPrositeClasses();
