/*
 * Keeps the settings of a BLAST search, shows and reads them in a panel, and runs the search
 * against a web service. A run is a small state machine: BeginCompute posts the query,
 * ContinueCompute is called again and again until it answers kDone, and Compute is the loop that
 * does both with short waits between. The submit's reply gives a request id, from which one status
 * address is made; that address is polled until the service no longer says it is waiting, then
 * stored in the result page and opened in the browser. All steps share fSearch, which exists only
 * while a search is under way and carries its deadline. On the panel side the program decides the
 * word sizes offered and the matrix decides the gap costs offered, so the popups are set in that
 * order.
 */
#include "analyses/comparison/BlastArgs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <thread>

#include "analyses/comparison/BlastReply.h"
#include "analyses/comparison/WebPageResults.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "app/NetworkSettings.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/ScopeGuard.h"
#include "platform/core/Streams.h"
#include "platform/core/TextUtils.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/resources/Resources.h"

namespace {

constexpr const char* kServicePath = "/blast/Blast.cgi";
// The stream versions from which the expect value, and then the hit list size with all fields
// after it, are present. ReadFrom stops at the first one the stream is too old for, so these two
// must stay in ascending order.
constexpr int32_t kExpectVersion = 0x01506002;
constexpr int32_t kHitListVersion = 0x01509001;
constexpr uint32_t kWaitSliceMs = 15;

// The message code holds the string list in its high 16 bits and the item within the list in its
// low 16. Being noreturn, it lets the cases of FailTransfer stand without a break.
[[noreturn]] void Fail(int32_t error, int16_t item, const std::string& detail) {
  ThrowCException(error, (int32_t(kBlastMessages) << 16) | item, detail);
}

// The message of a failed transfer, and the error number it is reported with: the number's own
// words are the alert's second line, so each is the one that says why. A connection closed without
// an answer is told apart by exchange: only an unanswered submit may have started a search.
void FailTransfer(const CHTTPResult& result, const std::string& host, BlastExchange exchange) {
  // Returns only for kNone. A plain connection failure leaves the switch for the general network
  // message below it, and so would a value that has no case here.
  switch (result.failure) {
    case HTTPFailure::kNone:
      return;
    case HTTPFailure::kCancelled:
      ThrowCException(0);  // the run was stopped: nothing to report
    case HTTPFailure::kHostNotFound:
      Fail(kURLHostNotFoundErr, kBlastHostNotFoundItem, host);
    case HTTPFailure::kSecurity:
      Fail(kURLSecurityErr, kBlastSecurityItem, host);
    case HTTPFailure::kTimedOut:
      Fail(kURLTimedOutErr, kBlastTimedOutItem, host);
    case HTTPFailure::kHTTPStatus:
      Fail(kURLServerErr, kBlastHTTPStatusItem, host + " (HTTP status " + std::to_string(result.status) + ")");
    case HTTPFailure::kClosed:
      Fail(kURLConnectionEndedErr, exchange == BlastExchange::kSubmit ? kBlastNoAnswerItem : kBlastStatusNoAnswerItem,
           host);
    case HTTPFailure::kCutShort:
      Fail(kURLConnectionEndedErr, kBlastCutShortItem, host);
    case HTTPFailure::kTooLarge:
      Fail(paramErr, kBlastTooLargeItem, host);
    case HTTPFailure::kNoTransport:
      Fail(kURLNetworkErr, kBlastNoTransportItem, host);
    case HTTPFailure::kBadAddress:
      Fail(paramErr, kBlastBadAddressItem, host);
    case HTTPFailure::kConnection:
      break;
  }
  Fail(kURLNetworkErr, kBlastConnectionItem, host);
}

// The diagnostic log: which host and path a request went to, and the request id; never the
// query or the whole address.
void LogExchange(const char* what, const std::string& host, const std::string& rid) {
  std::fprintf(stderr, "Quillon: BLAST %s https://%s%s%s%s\n", what, host.c_str(), kServicePath,
               rid.empty() ? "" : " RID ", rid.c_str());
}

// Whether tick a has reached tick b, on the wrapping tick clock.
bool Reached(uint32_t now, uint32_t when) { return int32_t(now - when) >= 0; }

std::string Decimal(int32_t n) { return std::to_string(n); }

// For items the panel has to have: callers use the result without a test. FillProgramPopup,
// MakeView and SyncExpectPopup can meet a panel without their items, so they cast for themselves
// and check for null.
template <typename T>
T* PanelItem(TBLASTArgs& args, IDType id) {
  return RequireCast<T>(args.PanelSubView(id));
}

}  // namespace

// SubmitFields compares the chosen matrix with these names exactly, case included, so a matrix
// offered in the popup must also be listed here or its search is refused.
const std::vector<std::string>& BlastMatrixNames() {
  static const std::vector<std::string> names = {"BLOSUM45", "BLOSUM50", "BLOSUM62", "BLOSUM80",
                                                 "BLOSUM90", "PAM30",    "PAM70",    "PAM250"};
  return names;
}

// A port after the colon is cut off and case is ignored. Beyond the domain itself, a longer name
// counts only when a dot stands right before the domain; one that merely ends in the same letters
// does not.
bool IsPublicBlastService(const std::string& host) {
  const std::string name = MacRomanLowerString(host.substr(0, host.find(':')));
  constexpr std::string_view kDomain = "ncbi.nlm.nih.gov";
  return name == kDomain || (name.size() > kDomain.size() && name.ends_with(kDomain) &&
                             name[name.size() - kDomain.size() - 1] == '.');
}

// Converts the service's estimate from seconds to ticks at 60 a second: "18" gives 1080. A
// missing, empty or non-numeric estimate gives 0, which makes Submitted fall back on the normal
// polling step. The limit of six digits keeps the product within 32 bits, as 999999 x 60 is
// 59,999,940.
uint32_t EstimateTicks(const QBlastReplyMap& reply) {
  const auto rtoe = reply.find(kQBlastRTOE);
  if (rtoe == reply.end() || rtoe->second.empty() || rtoe->second.size() > 6) return 0;
  uint32_t seconds = 0;
  for (const char c : rtoe->second) {
    if (c < '0' || c > '9') return 0;
    seconds = seconds * 10 + uint32_t(c - '0');
  }
  return seconds * 60;
}

// The id is put into the status address without percent-encoding, which is sound only because
// nothing but ASCII letters and digits passes. The ranges are compared directly, so the locale has
// no say.
bool IsValidRequestID(const std::string& rid) {
  if (rid.empty() || rid.size() > 64) return false;
  return std::all_of(rid.begin(), rid.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
  });
}

// Takes the first two runs of digits and skips everything else: "Existence: 11 Extension: 1" gives
// 11 and 1. A number that is not there becomes 0. Signs and decimal points are only separators, so
// "10.5" reads as 10 and 5.
void ParseTwoNumbers(const std::string& text, float& first, float& second) {
  float* out[2] = {&first, &second};
  size_t at = 0;
  for (float* value : out) {
    while (at < text.size() && !(text[at] >= '0' && text[at] <= '9')) ++at;
    double number = 0;
    size_t digits = 0;
    // At most 255 digits go into one number, which keeps it below the largest double, about
    // 1.8e308. Further digits would be taken as the start of the next number.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 255) {
      number = number * 10 + (text[at] - '0');
      ++at;
      ++digits;
    }
    *value = float(number);
  }
}

// ---- TBLASTArgs ----

TBLASTArgs::TBLASTArgs(int32_t wordSize) : TInternetArgs(kBlastService), fWordSize(wordSize) {}

// The search under way and the poll count are left out of the list: a transfer belongs to the
// object that started it, and a copy has to begin a search of its own. The request id, timing and
// wait hook do go along.
TBLASTArgs::TBLASTArgs(const TBLASTArgs& other, TEventHandler* handler)
    : TInternetArgs(other, handler), fProgramItem(other.fProgramItem), fAlignmentsFlag(other.fAlignmentsFlag),
      fAlignments(other.fAlignments), fFilter(other.fFilter), fSpareFlag(other.fSpareFlag), fExpect(other.fExpect),
      fHitListSize(other.fHitListSize), fSpareFlag2(other.fSpareFlag2), fWordSize(other.fWordSize),
      fMatrix(other.fMatrix), fGapOpen(other.fGapOpen), fGapExtension(other.fGapExtension),
      fRequestID(other.fRequestID), fTiming(other.fTiming),
      fWaitHook(other.fWaitHook) {}

TBLASTArgs::~TBLASTArgs() = default;

// The order and widths here are the stored format and must match ReadFrom step for step. Request
// id, timing and wait hook belong to a run and are not stored.
void TBLASTArgs::WriteTo(CStream_AC& stream) const {
  TInternetArgs::WriteTo(stream);
  stream.WriteShort(fProgramItem);
  stream.WriteByte(fAlignmentsFlag ? 1 : 0);
  stream.WriteLong(fAlignments);
  stream.WriteByte(fFilter ? 1 : 0);
  stream.WriteByte(fSpareFlag);
  stream.WriteLong(fExpect);
  stream.WriteLong(fHitListSize);
  stream.WriteByte(fSpareFlag2);
  stream.WriteLong(fWordSize);
  stream.WritePString(fMatrix);
  stream.WriteFloat(fGapOpen);
  stream.WriteFloat(fGapExtension);
}

// Fields that an older stream lacks keep the values the object already has. The cost check at the
// end is written as a negated comparison so that NaN, which compares false with everything, is
// refused too; the bound is 2^31, because SubmitFields converts both costs to 32-bit integers.
void TBLASTArgs::ReadFrom(CStream_AC& stream) {
  TInternetArgs::ReadFrom(stream);
  const int32_t version = gStreamVersion;
  fProgramItem = stream.ReadShort();
  fAlignmentsFlag = stream.ReadByte() != 0;
  fAlignments = stream.ReadLong();
  fFilter = stream.ReadByte() != 0;
  fSpareFlag = stream.ReadByte();
  if (version < kExpectVersion) return;
  fExpect = stream.ReadLong();
  if (version < kHitListVersion) return;
  fHitListSize = stream.ReadLong();
  fSpareFlag2 = stream.ReadByte();
  fWordSize = stream.ReadLong();
  fMatrix = stream.ReadPString();
  fGapOpen = stream.ReadFloat();
  fGapExtension = stream.ReadFloat();
  // The costs go to the service as whole numbers: no number, or one beyond 32 bits, is damage.
  for (const float cost : {fGapOpen, fGapExtension})
    if (!(std::fabs(cost) < 2147483648.0f)) ThrowCException(badFileFormat);
}

std::string TBLASTArgs::GetProgramName() const { return GetIndString(GetProgramListID(), fProgramItem).substr(0, 255); }

// Decides three things: whether SubmitFields sends a matrix and gap costs, which word size menu is
// shown, and the dimming of the matrix and cost popups. Only the ASCII letters are folded.
bool TBLASTArgs::IsBlastn() const {
  std::string name = GetProgramName();
  for (char& c : name) c = char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return name == "blastn";
}

std::string TBLASTArgs::ServiceHost() const { return GetBlastServiceHost(); }

// The host comes from a setting, so it is checked before it becomes part of an address. Both the
// submit and the status address are built on this.
std::string TBLASTArgs::ServiceBase() const {
  const std::string host = ServiceHost();
  if (!IsValidServiceHost(host)) Fail(paramErr, kBlastBadHostItem, host);
  return "https://" + host;
}

// Builds the form body and throws on a bad program or matrix, so a wrong setting ends the run
// before anything is sent. The values that are free text are percent-encoded, which keeps an "&"
// or "=" inside them from starting a new field.
std::string TBLASTArgs::SubmitFields(const std::string& query) const {
  const std::string program = GetProgramName();
  const bool programKnown = !program.empty() && std::all_of(program.begin(), program.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
  if (!programKnown) Fail(paramErr, kBlastBadProgramItem, program.empty() ? Decimal(fProgramItem) : program);
  std::string fields = "CMD=Put&DATABASE=nr";
  fields += "&HITLIST_SIZE=" + Decimal(fHitListSize);
  fields += "&PROGRAM=" + PercentEncode(program);
  fields += "&PAGE=" + PercentEncode(GetPageName());
  if (fFilter) fields += "&FILTER=L";
  fields += "&EXPECT=" + Decimal(fExpect);
  fields += "&WORD_SIZE=" + Decimal(fWordSize);
  if (!IsBlastn()) {
    const auto& matrices = BlastMatrixNames();
    // The matrix may have been read from a stream rather than chosen in the popup, hence the check
    // against the list. Costs of 11.0 and 1.0 are then sent as the single value "11 1",
    // percent-encoded.
    if (std::find(matrices.begin(), matrices.end(), fMatrix) == matrices.end())
      Fail(paramErr, kBlastBadMatrixItem, fMatrix);
    fields += "&MATRIX_NAME=" + PercentEncode(fMatrix);
    // Costs are whole numbers: truncated toward zero.
    fields += "&GAPCOSTS=" + PercentEncode(Decimal(int32_t(fGapOpen)) + " " + Decimal(int32_t(fGapExtension)));
  }
  fields += "&QUERY=" + PercentEncode(query);
  return fields;
}

// The query travels in the body of a POST, as a long sequence would not fit in an address. The
// total timeout set here is an upper limit that StartTransfer may still shorten.
CHTTPRequest TBLASTArgs::MakeSubmitRequest(const std::string& query) const {
  CHTTPRequest request;
  request.method = CHTTPRequest::Method::kPost;
  request.url = ServiceBase() + kServicePath;
  request.contentType = "application/x-www-form-urlencoded";
  request.body = SubmitFields(query);
  request.idleTimeoutMs = fTiming.transferIdleMs;
  request.totalTimeoutMs = fTiming.transferTotalMs;
  return request;
}

// The same address serves for every poll and at the end for the browser. fRequestID must be set
// before the call; an empty one fails the check.
std::string TBLASTArgs::MakeStatusURL() const {
  if (!IsValidRequestID(fRequestID)) Fail(paramErr, kBlastBadRIDItem, fRequestID);
  std::string url = ServiceBase() + kServicePath + "?CMD=Get&NCBI_GI=on&SHOW_OVERVIEW=yes&RID=" + fRequestID;
  if (fAlignmentsFlag) url += "&ALIGNMENTS=" + Decimal(fAlignments);
  return url;
}

// Takes the residues from the stream's current position to its end, not the whole sequence. With
// nothing left, the text is empty and BeginCompute reports that there is no input.
std::string TBLASTArgs::MakeQueryText(TSequenceStream& stream) {
  const int32_t length = stream.GetLength() - stream.GetPosition();
  std::string text(size_t(std::max(length, 0)), '\0');
  if (length > 0) stream.Read(text.data(), length);
  return text;
}

bool TBLASTArgs::Validate() {
  if (!TInternetArgs::Validate()) return false;
  return true;
}

// Must run before the search starts: BeginCompute, Submitted and Polled all expect this page as
// item 1 of the results. The release hands the page over to the list.
void TBLASTArgs::CreateResults() {
  TCloneableList* results = GetRunResults();
  TAnalysis* run = GetRunAnalysis();
  Require(results != nullptr && run != nullptr);
  auto result = std::make_unique<TWebPageResults>(GetOutputDocument(), run->GetTitle());
  results->Append(result.release());
}

// Takes the longer of the two steps for the public service, so a shorter fTiming.pollTicks cannot
// make it be asked more often. Any other host gets the configured step as it is.
uint32_t TBLASTArgs::PollTicks() const {
  return IsPublicBlastService(ServiceHost()) ? std::max(fTiming.pollTicks, kPublicServicePollTicks) : fTiming.pollTicks;
}

// The search under way: the transfer in flight (none while waiting for the next status request),
// which kind of request it is, when the next status request is due and the search's deadline.
struct TBLASTArgs::CSearch {
  std::string host;
  std::unique_ptr<MHTTPTransfer> transfer;
  BlastExchange exchange = BlastExchange::kSubmit;
  // Both tick values are points on the wrapping tick clock and must be compared through Reached,
  // not with "<". The deadline is set once and covers the submit, the waits and all status
  // requests.
  uint32_t deadline = 0;
  uint32_t nextPoll = 0;
  // The distance between two status requests in ticks, fixed when the request id arrives.
  uint32_t step = 0;
  std::string statusURL;
};

// A wait hook takes the place of the yield, so with one set no stop request is looked for here.
void TBLASTArgs::Wait() {
  if (fWaitHook) {
    fWaitHook();
  } else if (TAnalysis* run = GetRunAnalysis()) {
    run->YieldAndCheckCancel();
  }
}

// Needs fSearch with its deadline already set. A search past its deadline throws here, before
// another request goes out.
void TBLASTArgs::StartTransfer(CHTTPRequest request, BlastExchange exchange) {
  CSearch& search = *fSearch;
  // No transfer may outlast the search's deadline.
  const uint32_t now = TickCount();
  if (Reached(now, search.deadline)) Fail(kURLTimedOutErr, kBlastDeadlineItem, search.host);
  // Ticks to milliseconds: 3600 ticks left give 60,000 ms. The unsigned difference is right across
  // a wrap of the clock, and it is widened first because times 1000 it would overflow 32 bits
  // beyond 4,294,967 ticks, about 20 hours.
  const uint64_t leftMs = uint64_t(search.deadline - now) * 1000 / 60;
  request.totalTimeoutMs = uint32_t(std::min<uint64_t>(request.totalTimeoutMs, std::max<uint64_t>(leftMs, 1)));
  search.exchange = exchange;
  search.transfer = StartHTTPTransfer(request);
}

std::string TBLASTArgs::EndTransfer() {
  CSearch& search = *fSearch;
  // Moving the transfer out leaves search.transfer null, which is how ContinueCompute knows that
  // it is between requests. The local owner frees it on every way out, also when a failure throws;
  // the body is copied into the return value before that.
  const std::unique_ptr<MHTTPTransfer> transfer = std::move(search.transfer);
  const CHTTPResult& result = transfer->Result();
  // StartTransfer may have cut the timeout down to what was left of the search. Such a timeout is
  // reported as the search's deadline, not as a slow host.
  if (result.failure == HTTPFailure::kTimedOut && Reached(TickCount(), search.deadline))
    Fail(kURLTimedOutErr, kBlastDeadlineItem, search.host);
  FailTransfer(result, search.host, search.exchange);
  return result.body;
}

void TBLASTArgs::Compute() {
  // The steps, one after the other, waiting between them on the main thread (the search's
  // transfers go on by themselves). The search ends with this call, also when a wait throws.
  ScopeGuard endSearch([this] { fSearch.reset(); });
  ComputeStep step = BeginCompute();
  while (step == ComputeStep::kWaiting) {
    Wait();
    // The answer is ignored because ContinueCompute asks the transfer again with a wait of 0.
    // Either way a round is short, so Wait soon gets its turn to notice a stop request.
    if (fSearch->transfer != nullptr) (void)fSearch->transfer->Wait(kWaitSliceMs);
    else std::this_thread::sleep_for(std::chrono::milliseconds(kWaitSliceMs));
    step = ContinueCompute();
  }
}

// Checks the result page and the query first, so these failures leave no search behind. The search
// and its deadline must exist before StartTransfer, which uses both.
ComputeStep TBLASTArgs::BeginCompute() {
  TCloneableList* results = GetRunResults();
  Require(results != nullptr && results->GetCount() >= 1);
  (void)RequireCast<TWebPageResults>(results->At(1));
  TSequenceStream* input = GetInputStream(1);
  Require(input != nullptr);
  const std::string query = MakeQueryText(*input);
  if (query.empty()) Fail(kNoInputError, kBlastEmptyQueryItem, input->GetName());
  fPollCount = 0;
  fRequestID.clear();
  fSearch = std::make_unique<CSearch>();
  fSearch->host = ServiceHost();
  const CHTTPRequest submit = MakeSubmitRequest(query);
  fSearch->deadline = TickCount() + fTiming.deadlineTicks;
  LogExchange("submit", fSearch->host, {});
  StartTransfer(submit, BlastExchange::kSubmit);
  return ComputeStep::kWaiting;
}

// Each call does one of three things without blocking: it takes in a finished transfer, goes on
// waiting for the next poll, or starts that poll.
ComputeStep TBLASTArgs::ContinueCompute() {
  Require(fSearch != nullptr);
  CSearch& search = *fSearch;
  if (search.transfer != nullptr) {
    if (!search.transfer->Wait(0)) return ComputeStep::kWaiting;
    const BlastExchange exchange = search.exchange;
    const std::string reply = EndTransfer();
    // Submitted and Polled may delete the search, so the reference to it must not be used after
    // this call. The reply is a copy of its own and outlives the transfer.
    return exchange == BlastExchange::kSubmit ? Submitted(reply) : Polled(reply);
  }
  if (!Reached(TickCount(), search.nextPoll)) {
    // Only needed while no poll is due; once one is, StartTransfer makes the same check.
    if (Reached(TickCount(), search.deadline)) Fail(kURLTimedOutErr, kBlastDeadlineItem, search.host);
    return ComputeStep::kWaiting;
  }
  CHTTPRequest status;
  status.url = search.statusURL;
  status.idleTimeoutMs = fTiming.transferIdleMs;
  status.totalTimeoutMs = fTiming.transferTotalMs;
  ++fPollCount;
  LogExchange("status", search.host, fRequestID);
  // Counted from the start of this request, not from its answer. With a step of 3600, a poll sent
  // at tick 10,000 makes the next one due at 13,600; if the answer comes only at 14,000, the next
  // goes out on the following call.
  search.nextPoll = TickCount() + search.step;
  StartTransfer(status, BlastExchange::kStatus);
  return ComputeStep::kWaiting;
}

// Two outcomes: without a request id the reply itself is the result and the search is done; with
// one, the polling is prepared and the search goes on.
ComputeStep TBLASTArgs::Submitted(const std::string& reply) {
  CSearch& search = *fSearch;
  auto* page = RequireCast<TWebPageResults>(GetRunResults()->At(1));
  const QBlastReplyMap info = ParseQBlastInfo(reply);
  const auto rid = info.find(kQBlastRID);
  if (rid == info.end() || rid->second.empty()) {
    // The service answered with a page of its own (a message about the query): it is kept and
    // shown as the result.
    fSearch.reset();
    page->StorePage(reply);
    (void)page->OpenSavedPage();
    return ComputeStep::kDone;
  }
  // The request id goes into every later address: only plain letters and digits are taken.
  if (!IsValidRequestID(rid->second)) Fail(paramErr, kBlastBadRIDItem, rid->second.substr(0, 64));
  // Must be set before MakeStatusURL, which reads the member.
  fRequestID = rid->second;
  LogExchange("request", search.host, fRequestID);
  search.statusURL = MakeStatusURL();
  // The first status request waits for the service's own estimate of the search's time; each
  // later one is counted from the one before, so that two never come closer than a step, also
  // after a slow answer.
  search.step = PollTicks();
  // The longer of the two waits: with a step of 3600 ticks, an estimate of 18 seconds (1080 ticks)
  // still waits 3600, while one of 120 seconds waits 7200.
  search.nextPoll = TickCount() + std::max(search.step, EstimateTicks(info));
  return ComputeStep::kWaiting;
}

// Only the waiting word keeps the search going. Any other status, or none at all, ends it, and the
// page in the browser then shows what the service has to say.
ComputeStep TBLASTArgs::Polled(const std::string& reply) {
  const QBlastReplyMap polled = ParseQBlastInfo(reply);
  const auto state = polled.find(kQBlastStatus);
  std::string word = state != polled.end() ? state->second : std::string();
  for (char& c : word) c = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (QBlastKeywordIndex(word) == kQBlastWaiting) return ComputeStep::kWaiting;
  // Copied because the address lives in the search, which the next line deletes.
  const std::string statusURL = fSearch->statusURL;
  fSearch.reset();
  auto* page = RequireCast<TWebPageResults>(GetRunResults()->At(1));
  page->StoreURL(statusURL);
  (void)page->OpenInBrowser();
  return ComputeStep::kDone;
}

// Compute drops the search by itself; this ends one whose steps were not run to their end through
// Compute.
void TBLASTArgs::CleanUp() {
  fSearch.reset();  // a transfer still in flight is cancelled
  TInternetArgs::CleanUp();
}

// ---- Panel ----

void TBLASTArgs::UpdateView() {
  // Gives the view its way back to these arguments, which its idle handler needs to keep the
  // expect popup in step.
  RequireCast<TBLASTArgsView>(GetView())->SetBlastArgs(this);
  TInternetArgs::UpdateView();
  FillProgramPopup();
  PanelItem<TPopup>(*this, 'quer')->SetCurrentItem(fProgramItem, false);
  PanelItem<TNumberText>(*this, 'numb')->SetValue(fAlignments, false);
  PanelItem<TCheckBox>(*this, 'loco')->SetOn(fFilter, false);
  PanelItem<TCheckBox>(*this, 'alig')->SetOn(fAlignmentsFlag, false);
  PanelItem<TNumberText>(*this, 'xnum')->SetValue(fExpect, false);
  PanelItem<TNumberText>(*this, 'hits')->SetValue(fHitListSize, false);
  // The order matters: the word sizes depend on fProgramItem, and the gap cost menu is picked by
  // the item selected in the matrix popup. Each of the three may also change its field when the
  // popup does not offer the stored value.
  SelectWordSize(false);
  SelectMatrix(false);
  SelectGapCosts(false);
}

void TBLASTArgs::UpdateFromView() {
  TInternetArgs::UpdateFromView();
  fProgramItem = PanelItem<TPopup>(*this, 'quer')->GetCurrentItem();
  fAlignmentsFlag = PanelItem<TCheckBox>(*this, 'alig')->IsOn();
  fAlignments = PanelItem<TNumberText>(*this, 'numb')->GetValue();
  fFilter = PanelItem<TCheckBox>(*this, 'loco')->IsOn();
  fExpect = PanelItem<TNumberText>(*this, 'xnum')->GetValue();
  fHitListSize = PanelItem<TNumberText>(*this, 'hits')->GetValue();
  ReadWordSize();
  ReadMatrix();
  ReadGapCosts();
}

// Reads the string list up to its first empty entry. The popup is refilled only when the names
// differ, so repeated calls leave an unchanged popup alone.
void TBLASTArgs::FillProgramPopup() {
  auto* programs = dynamic_cast<TPopup*>(PanelSubView('quer'));
  if (programs == nullptr) return;
  std::vector<std::string> names;
  for (int16_t i = 1;; ++i) {
    std::string name = GetIndString(GetProgramListID(), i);
    if (name.empty()) break;
    names.push_back(std::move(name));
  }
  if (!names.empty() && names != programs->GetItems()) programs->SetItems(names, false);
}

void TBLASTArgs::MakeView(bool makePanel) {
  TInternetArgs::MakeView(makePanel);
  if (!makePanel) return;
  FillProgramPopup();
  auto* alignments = dynamic_cast<TCheckBox*>(PanelSubView('alig'));
  if (alignments == nullptr) return;
  for (const IDType id : {IDType('stat'), IDType('numb')})
    if (TView* dependent = PanelSubView(id)) alignments->AddDependent(dependent);
}

// A popup that already has the menu is left untouched, which keeps its current choice.
void TBLASTArgs::SetPopupMenu(TPopup* popup, ResID menuID, bool redraw) {
  if (popup->GetMenuID() == menuID) return;
  popup->SetMenuID(int16_t(menuID), redraw);
  if (popup->CountItems() == 0) RequireThrow();  // the menu is missing
}

// Selects the item whose leading number is fWordSize. When the program's menu has no such size,
// the field takes the popup's current item instead, so that panel and stored value agree.
void TBLASTArgs::SelectWordSize(bool redraw) {
  auto* popup = PanelItem<TPopup>(*this, 'word');
  SetPopupMenu(popup, IsBlastn() ? kNucleicWordSizeMenu : kAminoWordSizeMenu, redraw);
  int16_t match = 0;
  for (int16_t i = 1; i <= popup->CountItems(); ++i)
    if (std::atoi(popup->GetItemText(i).c_str()) == fWordSize) match = i;
  if (match != 0) popup->SetCurrentItem(match, redraw);
  else ReadWordSize();
}

// An item number below 1 means nothing is chosen; the field then keeps its value.
void TBLASTArgs::ReadWordSize() {
  auto* popup = PanelItem<TPopup>(*this, 'word');
  if (popup->GetCurrentItem() >= 1) fWordSize = std::atoi(popup->GetItemText(popup->GetCurrentItem()).c_str());
}

void TBLASTArgs::SelectMatrix(bool redraw) {
  auto* popup = PanelItem<TPopup>(*this, 'tabl');
  int16_t match = 0;
  for (int16_t i = 1; i <= popup->CountItems(); ++i)
    if (popup->GetItemText(i) == fMatrix) match = i;
  if (match != 0) popup->SetCurrentItem(match, redraw);
  else ReadMatrix();
  popup->DimState(IsBlastn(), redraw);
}

void TBLASTArgs::ReadMatrix() {
  auto* popup = PanelItem<TPopup>(*this, 'tabl');
  if (popup->GetCurrentItem() >= 1) fMatrix = popup->GetItemText(popup->GetCurrentItem()).substr(0, 255);
}

// Each matrix has its own cost menu, numbered from the matrix popup's 1-based item: the third
// matrix uses kFirstGapCostMenu + 3. SelectMatrix must therefore have run before.
void TBLASTArgs::SelectGapCosts(bool redraw) {
  auto* matrix = PanelItem<TPopup>(*this, 'tabl');
  auto* popup = PanelItem<TPopup>(*this, 'cost');
  SetPopupMenu(popup, ResID(kFirstGapCostMenu + matrix->GetCurrentItem()), redraw);
  int16_t match = 0;
  for (int16_t i = 1; i <= popup->CountItems(); ++i) {
    float open = 0, extension = 0;
    ParseTwoNumbers(popup->GetItemText(i), open, extension);
    // Exact comparison works here because costs picked from a menu went through the same parsing,
    // and small whole numbers are exact in a float. Stored costs with a fraction match no item and
    // are replaced by the current one.
    if (open == fGapOpen && extension == fGapExtension) match = i;
  }
  if (match != 0) popup->SetCurrentItem(match, redraw);
  else ReadGapCosts();
  popup->DimState(IsBlastn(), redraw);
}

void TBLASTArgs::ReadGapCosts() {
  auto* popup = PanelItem<TPopup>(*this, 'cost');
  if (popup->GetCurrentItem() >= 1) ParseTwoNumbers(popup->GetItemText(popup->GetCurrentItem()), fGapOpen, fGapExtension);
}

// Values start at item 3; with item 1 or 2 chosen the number stays as it is. In every case the
// field becomes the target with its text selected, ready for typing.
void TBLASTArgs::CopyExpectFromPopup() {
  auto* popup = PanelItem<TPopup>(*this, 'xpop');
  auto* field = PanelItem<TNumberText>(*this, 'xnum');
  if (popup->GetCurrentItem() >= 3) {
    const int32_t value = std::atoi(popup->GetItemText(popup->GetCurrentItem()).c_str());
    if (field->GetValue() != value) field->SetValue(value, true);
  }
  field->BecomeTarget();
  field->SelectAll(true);
}

// Called on idle, so a number typed into the field shows up in the popup: the first item from 3 on
// with that value, or item 1 when none has it. The popup is set only on a change, which spares a
// redraw at every idle.
void TBLASTArgs::SyncExpectPopup() {
  auto* popup = dynamic_cast<TPopup*>(PanelSubView('xpop'));
  auto* field = dynamic_cast<TNumberText*>(PanelSubView('xnum'));
  if (popup == nullptr || field == nullptr) return;
  const int32_t value = field->GetValue();
  int16_t item = 1;
  for (int16_t i = 3; i <= popup->CountItems(); ++i)
    if (std::atoi(popup->GetItemText(i).c_str()) == value) {
      item = i;
      break;
    }
  if (item != popup->GetCurrentItem()) popup->SetCurrentItem(item, true);
}

void TBLASTArgs::HandleControlEvent(TInternetArgsView*, EventNumber eventNumber, TEventHandler* source, TEvent*) {
  constexpr EventNumber kPopupChosen = 11;
  auto* view = dynamic_cast<TView*>(source);
  if (eventNumber != kPopupChosen || view == nullptr) return;
  switch (view->GetIdentifier()) {
    case 'cost':
      ReadGapCosts();
      break;
    case 'quer':
      // Stored first, because IsBlastn, on which the three selections below depend, looks up the
      // program through this field.
      fProgramItem = PanelItem<TPopup>(*this, 'quer')->GetCurrentItem();
      SelectWordSize(true);
      SelectMatrix(true);
      SelectGapCosts(true);
      CopyExpectFromPopup();
      break;
    case 'xpop':
      CopyExpectFromPopup();
      break;
    case 'tabl':
      // Takes the costs still shown from the old matrix's menu before SelectGapCosts swaps it. If
      // the new menu offers the same pair it stays chosen; otherwise the new menu's current item
      // is taken.
      ReadGapCosts();
      ReadMatrix();
      SelectGapCosts(true);
      break;
    default:
      break;
  }
}

// ---- TBLASTArgsView ----

void TBLASTArgsView::DidCreateFromResource() {
  TInternetArgsView::DidCreateFromResource();
  SetIdleFreq(0);
}

bool TBLASTArgsView::DoIdle(IdlePhase phase) {
  // Null until UpdateView has introduced the arguments to the view, and idle calls may come before
  // that.
  if (fBlastArgs != nullptr) fBlastArgs->SyncExpectPopup();
  return TInternetArgsView::DoIdle(phase);
}

void RegisterBlastArgsClasses() {
  RegisterClass<TBLASTArgsView>("TBLASTArgsView");
  RegisterClass<TNucleicBLASTArgs>("TNucleicBLASTArgs", kNucleicBLASTArgsClassID);
  RegisterClass<TAminoBLASTArgs>("TAminoBLASTArgs", kAminoBLASTArgsClassID);
}
