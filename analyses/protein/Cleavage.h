// The protein cleavage analysis: where chosen proteases cut a protein. The user picks a protease
// list file of the enzyme-list folder and proteases of it in the name chooser (ui/NameChooser.h),
// and whether the table shows where each site's pattern is recognised or where it cuts. At run
// time the chosen proteases' site patterns are read from that file, 100 at a time, compiled with
// their cut marks into matchers of the pattern engine, and the sequence is fed to every matcher
// of a batch; every match is a site (TProteinCleavageResults, analyses/protein/CleavageResults.h).
//
// The chosen proteases are found in the file by name, whatever the order of the file or of the
// stored choice. A chosen protease the file no longer holds (the file was changed since the
// choice) keeps its row with no sites, and the run warns about it (alert 1002).
//
// Stored form (after the parameters' record, big-endian): int16 presentation (1 recognition
// positions, 2 cut positions); Pstring list file name; the chosen proteases as an object record
// (a TProteinEnzymeList; another object is dropped).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "analyses/protein/ProteaseList.h"
#include "analysis/AnalysisArgs.h"
#include "sequence/PatternMatcher.h"

class TProteinCleavageResults;

constexpr ClassID_AC kProteinCleavageArgsClassID = 0x20021;
constexpr int32_t kProteinCleavageID = 28;
constexpr int32_t kProteaseBatchSize = 100;
enum : int16_t { kRecognitionPositions = 1, kCutPositions = 2 };
// The warning about chosen proteases the list file no longer holds: string list 21028 item 1, with
// ^0 the file and ^1 the names.
constexpr ResID kCleavageStrings = 21028;

// A protease of a batch: its site pattern when the file holds it.
struct ProteaseMatcher {
  Str255 name;
  Str255 sitePattern;
  bool found = false;
  std::unique_ptr<PatternMatcher> matcher;
};

class TProteinCleavageArgs : public TAnalysisArgs {
 public:
  TProteinCleavageArgs() = default;
  TProteinCleavageArgs(const TProteinCleavageArgs& other, TEventHandler* handler);
  ~TProteinCleavageArgs() override;
  QL_ARGS_COPYING(TProteinCleavageArgs, kProteinCleavageArgsClassID)
  void UpdateView() override;
  void UpdateFromView() override;
  // The base's checks, then a list file and proteases of it chosen.
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  int16_t InitFromRegistryEntry(const AnalysisRegistryEntry* entry) override;
  void CreateResults() override;
  void Compute() override;
  void CleanUp() override;

  // The chosen proteases first to last (1-based) with their site patterns from the list file;
  // answers the names the file does not hold.
  std::vector<Str255> LoadEnzymeBatch(int32_t first, int32_t last);

  std::unique_ptr<TProteinEnzymeList> fChosen;
  Str255 fListFile;
  int16_t fPresentation = kRecognitionPositions;
  const std::vector<ProteaseMatcher>& GetBatch() const { return fBatch; }

 private:
  void FreeMatchers();
  std::vector<ProteaseMatcher> fBatch;        // run-time
  TProteinCleavageResults* fResults = nullptr;  // run-time; owned by the run's results list
};

// The class name of older versions, kept so that their documents load.
class TProteinRestrictionArgs : public TProteinCleavageArgs {};

// Registers the cleavage classes: the parameters, the protease list, the match list, the
// results and their view, and the old names.
void RegisterCleavageClasses();
