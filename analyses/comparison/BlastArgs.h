// The BLAST search: one input sequence goes to the BLAST web service (its host a setting), the
// run waits while the service reports WAITING, and the notebook keeps the address of the result
// page (or the reply page itself when the service gave no request id) in a web page result.
//
// The exchange is over HTTPS to the configured host: the query is submitted once in a POST body
// with every value percent-encoded (never sent again by itself, so that the service never runs a
// search twice), then the status address is polled until the status is no longer WAITING. The
// search computes in steps: a run started by the scheduler only looks in on its transfers and
// its poll schedule now and then, so it never keeps the main thread or other runs waiting. The
// first status request waits for the time the service estimates for the search (RTOE in its
// answer) and at least one step; each later one comes a step after the one before. A step is 3
// seconds, and at least a minute at the public service (ncbi.nlm.nih.gov), whose usage rules
// allow one status request a minute for a search. Each transfer has its own time limits and the
// whole search a deadline; a transfer that fails, an answer other than 2xx, a body cut short, a
// request id that is not plain letters and digits or a search that outlives its deadline fails
// the run with a message. A stop request ends the search at the next step, cancelling the
// transfer in flight.
//
// Stored record (class ids 0x20040 DNA, 0x20041 protein), after the network-request record:
// int16 program item; byte alignments flag; int32 alignments; byte filter; byte spare; int32
// expect (from version 0x01506002); int32 hit list size (from 0x01509001); byte spare; int32 word
// size; matrix (length byte, characters); float gap open cost; float gap extension cost. Older
// streams stop where their version ends and keep the defaults for the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analyses/comparison/BlastReply.h"
#include "analyses/comparison/InternetArgs.h"
#include "platform/framework/HTTPTransfer.h"

class TWebPageResults;
class TPopup;

constexpr ClassID_AC kNucleicBLASTArgsClassID = 0x20040;
constexpr ClassID_AC kAminoBLASTArgsClassID = 0x20041;

constexpr ResID kNucleicProgramStrings = 16101;  // blastn, blastx, tblastx
constexpr ResID kAminoProgramStrings = 16102;    // blastp, tblastn
constexpr ResID kAminoWordSizeMenu = 16202;
constexpr ResID kNucleicWordSizeMenu = 16203;
constexpr ResID kFirstGapCostMenu = 16204;  // + the matrix popup's item
constexpr ResID kMatrixMenu = 16200;
constexpr ResID kExpectMenu = 16201;
constexpr ResID kBlastMessages = 16008;

// Items of string list 16008: the messages of a failed search (^3 the host or the detail).
enum : int16_t {
  kBlastHostNotFoundItem = 1,
  kBlastConnectionItem,
  kBlastSecurityItem,
  kBlastTimedOutItem,
  kBlastHTTPStatusItem,
  kBlastCutShortItem,
  kBlastTooLargeItem,
  kBlastNoTransportItem,
  kBlastBadHostItem,
  kBlastBadRIDItem,
  kBlastDeadlineItem,
  kBlastBadMatrixItem,
  kBlastBadProgramItem,
  kBlastEmptyQueryItem,
  kBlastBadAddressItem,
  kBlastNoAnswerItem,
  kBlastStatusNoAnswerItem,
};

// The two kinds of request of a search: the submit that starts it, a status request while it runs.
enum class BlastExchange : uint8_t { kSubmit, kStatus };

// The matrices the service offers (the items of the matrix popup).
[[nodiscard]] const std::vector<std::string>& BlastMatrixNames();
// Whether the host (with an optional port) is the public BLAST service of the NCBI.
[[nodiscard]] bool IsPublicBlastService(const std::string& host);
// The service's estimate of the search's time (RTOE, whole seconds) in ticks; 0 when the answer
// gives none that is a plain number.
[[nodiscard]] uint32_t EstimateTicks(const QBlastReplyMap& reply);
// A request id the program accepts from the service: 1 to 64 ASCII letters and digits.
[[nodiscard]] bool IsValidRequestID(const std::string& rid);
// Two runs of decimal digits in the text ("11 1" gives 11 and 1; "10.5" gives 10 and 5); a
// missing run reads as 0.
void ParseTwoNumbers(const std::string& text, float& first, float& second);

// The least step between two status requests of one search at the public service: a minute.
constexpr uint32_t kPublicServicePollTicks = 60 * 60;

// Time limits of a search. Ticks are 1/60 s.
struct BlastTiming {
  uint32_t pollTicks = 180;                  // the poll step (at the public service, at least a minute)
  uint32_t deadlineTicks = 60u * 60u * 180u;  // the whole search: 3 hours
  uint32_t transferIdleMs = 60000;           // no byte for this long fails a transfer
  uint32_t transferTotalMs = 180000;         // one transfer as a whole
};

class TBLASTArgs : public TInternetArgs {
 public:
  ~TBLASTArgs() override;

  void UpdateView() override;
  void UpdateFromView() override;
  bool Validate() override;
  void WriteTo(CStream_AC& stream) const override;
  void ReadFrom(CStream_AC& stream) override;
  void MakeView(bool makePanel) override;
  // One web page result titled with the run's title.
  void CreateResults() override;
  // The whole search in one call (every step, waiting between them through the wait hook):
  // submits, polls and stores the outcome in the web page result; see above.
  void Compute() override;
  bool ComputesInSteps() override { return true; }
  // Makes the query from the input and starts the submit.
  ComputeStep BeginCompute() override;
  // Takes the answer of a transfer that has ended (a failure fails the run with its message),
  // sends the status request that is due, or stores the outcome once the search is done.
  ComputeStep ContinueCompute() override;
  // Ends the search under way (its transfer is cancelled), then the base's.
  void CleanUp() override;
  void HandleControlEvent(TInternetArgsView* view, EventNumber eventNumber, TEventHandler* source,
                          TEvent* event) override;

  // ---- The requests ----
  // The service's base address: "https://" and the host setting. A setting that is not a host
  // (with an optional port) fails with the bad-host message.
  [[nodiscard]] std::string ServiceBase() const;
  // The submit request: a POST to the base address and "/blast/Blast.cgi" with the fields of
  // SubmitFields as its form body.
  [[nodiscard]] CHTTPRequest MakeSubmitRequest(const std::string& query) const;
  // "CMD=Put&DATABASE=nr&HITLIST_SIZE=…&PROGRAM=…&PAGE=…[&FILTER=L]&EXPECT=…&WORD_SIZE=…
  // [&MATRIX_NAME=…&GAPCOSTS=…]&QUERY=…", every value percent-encoded.
  [[nodiscard]] std::string SubmitFields(const std::string& query) const;
  // The status address, also the result page's: the base address, "/blast/Blast.cgi",
  // "?CMD=Get&NCBI_GI=on&SHOW_OVERVIEW=yes&RID=" and the request id, then "&ALIGNMENTS=" and the
  // count when the alignments flag is set.
  [[nodiscard]] std::string MakeStatusURL() const;
  // Every residue of the stream's range as letters, from its current position.
  [[nodiscard]] static std::string MakeQueryText(TSequenceStream& stream);
  // The program's name: item (program item) of the program list.
  [[nodiscard]] std::string GetProgramName() const;
  [[nodiscard]] bool IsBlastn() const;

  [[nodiscard]] virtual ResID GetProgramListID() const = 0;
  [[nodiscard]] virtual std::string GetPageName() const = 0;
  [[nodiscard]] virtual ResID GetWordSizeMenuID() const = 0;

  // ---- Panel ----
  void SelectWordSize(bool redraw);
  void ReadWordSize();
  void SelectMatrix(bool redraw);
  void ReadMatrix();
  void SelectGapCosts(bool redraw);
  void ReadGapCosts();
  void CopyExpectFromPopup();
  void SyncExpectPopup();

  // ---- Fields ----
  int16_t fProgramItem = 1;
  bool fAlignmentsFlag = false;
  int32_t fAlignments = 0;
  bool fFilter = false;
  uint8_t fSpareFlag = 0;
  int32_t fExpect = 10;
  int32_t fHitListSize = 10;
  uint8_t fSpareFlag2 = 0;
  int32_t fWordSize = 11;
  std::string fMatrix = "BLOSUM62";
  float fGapOpen = 11.0f;
  float fGapExtension = 1.0f;

  const std::string& GetRequestID() const { return fRequestID; }
  void SetRequestID(const std::string& rid) { fRequestID = rid; }
  void SetTiming(const BlastTiming& timing) { fTiming = timing; }
  const BlastTiming& GetTiming() const { return fTiming; }
  // How the run waits: called between looks at a transfer and while waiting for the next poll;
  // it throws to stop the run (the run's yield and cancel check when unset).
  void SetWaitHook(std::function<void()> hook) { fWaitHook = std::move(hook); }
  // The polls the last run sent.
  int32_t GetPollCount() const { return fPollCount; }
  // The step between two status requests to the configured host.
  [[nodiscard]] uint32_t PollTicks() const;

 protected:
  explicit TBLASTArgs(int32_t wordSize);
  TBLASTArgs(const TBLASTArgs& other, TEventHandler* handler);

 private:
  struct CSearch;

  [[nodiscard]] std::string ServiceHost() const;
  // Starts the request of the search, its time limit cut to the search's deadline (a search past
  // its deadline fails).
  void StartTransfer(CHTTPRequest request, BlastExchange exchange);
  // The transfer that ended: failures are thrown with their message. Answers the body of a 2xx
  // answer.
  std::string EndTransfer();
  // The answers to the submit and to a status request: the next step.
  ComputeStep Submitted(const std::string& reply);
  ComputeStep Polled(const std::string& reply);
  void Wait();
  void SetPopupMenu(TPopup* popup, ResID menuID, bool redraw);
  // The programs of this kind of sequence, from the program list, into 'quer'.
  void FillProgramPopup();

  std::string fRequestID;
  BlastTiming fTiming;
  std::function<void()> fWaitHook;
  int32_t fPollCount = 0;
  std::unique_ptr<CSearch> fSearch;  // while a search is under way
};

class TNucleicBLASTArgs : public TBLASTArgs {
 public:
  TNucleicBLASTArgs() : TBLASTArgs(11) {}
  QL_ARGS_COPYING(TNucleicBLASTArgs, kNucleicBLASTArgsClassID)
  ResID GetProgramListID() const override { return kNucleicProgramStrings; }
  std::string GetPageName() const override { return "Nucleotides"; }
  ResID GetWordSizeMenuID() const override { return kNucleicWordSizeMenu; }

 protected:
  TNucleicBLASTArgs(const TNucleicBLASTArgs& other, TEventHandler* handler) : TBLASTArgs(other, handler) {}
};

class TAminoBLASTArgs : public TBLASTArgs {
 public:
  TAminoBLASTArgs() : TBLASTArgs(3) {}
  QL_ARGS_COPYING(TAminoBLASTArgs, kAminoBLASTArgsClassID)
  ResID GetProgramListID() const override { return kAminoProgramStrings; }
  std::string GetPageName() const override { return "Proteins"; }
  ResID GetWordSizeMenuID() const override { return kAminoWordSizeMenu; }

 protected:
  TAminoBLASTArgs(const TAminoBLASTArgs& other, TEventHandler* handler) : TBLASTArgs(other, handler) {}
};

// The panel view of the BLAST item: keeps the expect popup in step with the typed value.
class TBLASTArgsView : public TInternetArgsView {
 public:
  TEventHandler* Clone() override { return new TBLASTArgsView(*this); }
  void DidCreateFromResource() override;
  bool DoIdle(IdlePhase phase) override;
  void SetBlastArgs(TBLASTArgs* args) { fBlastArgs = args; }

 private:
  TBLASTArgs* fBlastArgs = nullptr;  // borrowed
};

void RegisterBlastArgsClasses();
