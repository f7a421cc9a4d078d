// The common base of the network requests (BLAST and the text-only services FASTA, GRAIL,
// SIGNALP and BLOCKS): parameters that the scheduler runs as network requests (the monitor shows
// "-" for their progress, and a request stored while running keeps state 9).
//
// Stored record, after the parameters' own: the service number as four bytes least significant
// first (the one number of the program stored that way, kept for the files that hold it); the
// reserved code (four bytes); reserved flags A and B (one byte each); the request number (int32,
// big-endian). Subclasses append their own fields.
#pragma once

#include <cstdint>
#include <string>

#include "analysis/AnalysisArgs.h"
#include "ui/NameChooser.h"

class TInternetArgs;

// Service numbers; also the items of string list 16202 (server names).
enum : int32_t { kBlastService = 1, kFastaService = 2, kGrailService = 3, kSignalPService = 4, kBlocksService = 5 };
constexpr ResID kServerNameStrings = 16202;

// The panel view of every network request: a control's event goes to its parameters first.
class TInternetArgsView : public TAnalysisArgsView {
 public:
  TEventHandler* Clone() override { return new TInternetArgsView(*this); }
  void HandleEvent(EventNumber eventNumber, TEventHandler* source, TEvent* event) override;
  void SetInternetArgs(TInternetArgs* args) { fInternetArgs = args; }
  TInternetArgs* GetInternetArgs() const { return fInternetArgs; }

 private:
  TInternetArgs* fInternetArgs = nullptr;  // borrowed
};

class TInternetArgs : public TAnalysisArgs {
 public:
  TInternetArgs* Clone(TEventHandler* handler) const override { return new TInternetArgs(*this, handler); }
  void UpdateView() override;
  void UpdateFromView() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  bool IsInternetRequest() override { return true; }
  // The text-only services make no result objects and compute nothing.
  void CreateResults() override {}
  void Compute() override {}

  // Records the run's analysis and makes its input streams from the analysis's inputs.
  virtual TSequenceStreamList* BindRun(TAnalysis* analysis);
  // A control of the panel changed; nothing here.
  virtual void HandleControlEvent(TInternetArgsView* view, EventNumber eventNumber, TEventHandler* source,
                                  TEvent* event);
  // The request text of the text-only services; empty here.
  [[nodiscard]] virtual std::string BuildRequestText(TSequenceStreamList* streams);

  int32_t GetServiceNumber() const { return fServiceNumber; }
  int32_t GetRequestNumber() const { return fRequestNumber; }
  void SetRequestNumber(int32_t number) { fRequestNumber = number; }

 protected:
  // Each concrete class builds the parameters' part and sets its service number.
  explicit TInternetArgs(int32_t serviceNumber) : fServiceNumber(serviceNumber) {}
  TInternetArgs(const TInternetArgs& other, TEventHandler* handler);

 private:
  int32_t fServiceNumber = 0;
  uint8_t fReservedCode[4] = {0, 0, 0, 0};
  int32_t fSpareWord = 0;
  uint8_t fReservedFlagA = 0;
  uint8_t fReservedFlagB = 1;
  int32_t fRequestNumber = 0;
};

void RegisterInternetArgsClasses();
