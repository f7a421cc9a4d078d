// The BLAST search: the reply reader's cases, the exact requests the service receives, the stored
// record, and whole searches against a local HTTPS server that plays the service (waiting, ready,
// errors, slow and cut replies, request ids that are not valid, cancel, an untrusted server).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "analyses/comparison/BlastArgs.h"
#include "analyses/comparison/BlastReply.h"
#include "analyses/comparison/OtherRequests.h"
#include "analyses/comparison/WebPageResults.h"
#include "analyses/comparison/WebPageView.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisErrors.h"
#include "app/ClippingStream.h"
#include "app/NetworkSettings.h"
#include "app/VersionStamp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Handles.h"
#include "platform/core/Streams.h"
#include "platform/core/Ticks.h"
#include "platform/framework/Controls.h"
#include "platform/framework/EditText.h"
#include "platform/framework/LaunchServices.h"
#include "platform/qt/QtHTTP.h"
#include "platform/qt/QtPlatform.h"
#include "sequence/SequenceSupport.h"
#include "tests/analyses/ComparisonTestSupport.h"
#include "tests/analyses/HTTPSTestServer.h"
#include "tests/support/TestClock.h"
#include "ui/ChildView.h"

namespace quillon::test {
namespace {

constexpr int32_t kAminoBlastID = 55;
constexpr int32_t kAminoCompositionID = 2;

// ---- Reply reader ----

struct ReplyCase {
  const char* what;
  std::string reply;
  QBlastReplyMap expected;
};

TEST(BlastReply, ReadsTheInformationCommentsOfAReply) {
  const std::vector<ReplyCase> cases = {
      {"a submit reply, mixed-case begin word",
       "<html><body><p>x</p>\n<!--QBlastInfoBegin\n    RID = 1D2S2YXN01R\n    RTOE = 18\nQBlastInfoEnd\n-->\n</body>",
       {{kQBlastRID, "1D2S2YXN01R"}, {kQBlastRTOE, "18"}}},
      {"no blanks around '='", "<!--QBlastInfoBegin\nStatus=WAITING\nQBlastInfoEnd-->", {{kQBlastStatus, "WAITING"}}},
      {"keys in any case", "<!--QBlastInfoBegin rid = A1 QBlastInfoEnd -->", {{kQBlastRID, "A1"}}},
      {"a value followed by the comment's end keeps it",
       "<!--QBlastInfoBegin Status=READY-->", {{kQBlastStatus, "READY-->"}}},
      {"unknown keys share -1", "<!--QBlastInfoBegin XYZ = 5 ABC = 6 QBlastInfoEnd-->", {{kQBlastUnknownKey, "6"}}},
      {"three dashes: not an information comment", "<!---QBlastInfoBegin RID = X QBlastInfoEnd-->", {}},
      {"a declaration is skipped", "<!DOCTYPE html><!--QBlastInfoBegin RID = Q1 QBlastInfoEnd-->", {{kQBlastRID, "Q1"}}},
      {"a '>' before the '=' drops the key only",
       "<!--QBlastInfoBegin RID >\n STATUS = READY QBlastInfoEnd-->", {{kQBlastStatus, "READY"}}},
      {"an empty reply", "", {}},
      {"no '<' at all", "RID = 5", {}},
      {"ends inside a tag, keeping what was found", "<!--QBlastInfoBegin RID = R9 QBlastInfoEnd--><a href=", {{kQBlastRID, "R9"}}},
      {"a value at the reply's last byte", "<!--QBlastInfoBegin STATUS = READY", {{kQBlastStatus, "READY"}}},
      {"later blocks win", "<!--QBlastInfoBegin STATUS = WAITING QBlastInfoEnd--><p><!--QBlastInfoBegin STATUS = READY QBlastInfoEnd-->",
       {{kQBlastStatus, "READY"}}},
      {"tags and end tags are skipped", "<TABLE><tr><td>RID = no</td></tr></TABLE>", {}},
      {"a lone '<' at the end", "<", {}},
  };
  for (const ReplyCase& c : cases) EXPECT_EQ(ParseQBlastInfo(c.reply), c.expected) << c.what;
}

TEST(BlastReply, TagTableAndKeywords) {
  const HTMLTagTable& tags = GetHTMLTagTable();
  EXPECT_EQ(tags.Find("A"), 0);
  EXPECT_EQ(tags.Find("IMAGE"), 73);
  EXPECT_EQ(tags.Find("BLINK"), -1);
  const int32_t p = tags.Find("P"), br = tags.Find("BR"), table = tags.Find("TABLE"), b = tags.Find("B");
  EXPECT_TRUE(tags.FirstFlag(p) && tags.SecondFlag(p));
  EXPECT_TRUE(tags.FirstFlag(br) && !tags.SecondFlag(br));
  EXPECT_TRUE(!tags.FirstFlag(table) && tags.SecondFlag(table));
  EXPECT_TRUE(!tags.FirstFlag(b) && !tags.SecondFlag(b));
  EXPECT_EQ(GetQBlastKeywords().size(), 7u);
  EXPECT_EQ(QBlastKeywordIndex("WAITING"), kQBlastWaiting);
  EXPECT_EQ(QBlastKeywordIndex("waiting"), kQBlastUnknownKey);  // callers upper-case first
}

// ---- Requests and stored record ----

class Blast : public ComparisonTest {
 protected:
  void SetUp() override {
    InitQtPlatformForTests();  // the transport: Qt Network on its own thread
    ComparisonTest::SetUp();
    SetURLOpener([this](const std::string& url, const URLOpenFailed&) {
      fOpened.push_back(url);
      return OSStatus(noErr);
    });
  }
  void TearDown() override {
    SetURLOpener({});
    SetForeignAddressConfirmer({});
    QtForgetTrustedCertificates();
    ForgetNetworkSettings();
    ComparisonTest::TearDown();
    ShutdownQtPlatform();
  }

  // Runs the search's body on the protein against the server: answers the failure's error (1 when
  // the run ended normally) and keeps its message in fMessage.
  int32_t Search(TAminoBLASTArgs& args, const std::string& host, const std::string& residues = "MKVLAAGIW") {
    TSequence* sequence = NewSequence(residues, 2, "query");
    fRun = std::make_unique<TAnalysis>(kAminoBlastID, nullptr);
    fResults = std::make_unique<TCloneableList>();
    SetNetworkSetting(NetworkSetting::kBlastHost, host);
    args.SetRunDataForSequence(fRun.get(), fNotebook.get(), *Reference(DocumentOf(sequence), sequence), fResults.get());
    args.CreateResults();
    try {
      args.Compute();
    } catch (const CException_AC& e) {
      fMessage = e.GetMessage();
      fDetail = e.GetDetail();
      fFailure = e;
      return e.GetError();
    }
    return 1;
  }
  // The alert the run's failure shows, as the user reads it.
  std::string FailureAlert() {
    if (!fFailure) return {};
    fAlerts.clear();
    ShowRunFailure(*fFailure);
    const std::string alert = fAlerts.empty() ? std::string() : fAlerts.back();
    fAlerts.clear();
    return alert;
  }
  TWebPageResults& Page() { return *dynamic_cast<TWebPageResults*>(fResults->At(1)); }
  static BlastTiming Fast() {
    BlastTiming timing;
    timing.pollTicks = 3;
    timing.deadlineTicks = 60 * 20;
    timing.transferIdleMs = 5000;
    timing.transferTotalMs = 10000;
    return timing;
  }
  static int32_t Message(int16_t item) { return (int32_t(kBlastMessages) << 16) | item; }
  // The scheduler's idle time, pass after pass, until the submit has reached the server (two
  // minutes at the most, a guard against a hang that a loaded machine never comes near); the
  // service's answer need not come.
  void IdleUntilSubmitted(HTTPSTestServer& server) {
    const auto submitted = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (server.Requests().empty() && std::chrono::steady_clock::now() < submitted) {
      fScheduler->DoIdleWork();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  std::vector<std::string> fOpened;
  std::unique_ptr<TAnalysis> fRun;
  std::unique_ptr<TCloneableList> fResults;
  int32_t fMessage = 0;
  std::string fDetail;
  std::optional<CException_AC> fFailure;
};

std::string Info(const std::string& pairs) {
  return "<html><body><!--QBlastInfoBegin\n" + pairs + "\nQBlastInfoEnd\n--></body></html>";
}

TEST_F(Blast, SubmitAndStatusRequestsCarryEveryFieldEncoded) {
  TNucleicBLASTArgs dna;  // program 1: blastn
  SetNetworkSetting(NetworkSetting::kBlastHost, "blast.example.net");
  EXPECT_EQ(dna.SubmitFields("ACGT"),
            "CMD=Put&DATABASE=nr&HITLIST_SIZE=10&PROGRAM=blastn&PAGE=Nucleotides&EXPECT=10&WORD_SIZE=11&QUERY=ACGT");
  TAminoBLASTArgs protein;
  SetNetworkSetting(NetworkSetting::kBlastHost, "blast.example.net");
  EXPECT_EQ(protein.SubmitFields("MK*"),
            "CMD=Put&DATABASE=nr&HITLIST_SIZE=10&PROGRAM=blastp&PAGE=Proteins&EXPECT=10&WORD_SIZE=3"
            "&MATRIX_NAME=BLOSUM62&GAPCOSTS=11%201&QUERY=MK%2A");
  protein.fGapOpen = 10.9f;
  protein.fGapExtension = 1.5f;
  protein.fFilter = true;
  protein.fMatrix = "PAM30";
  EXPECT_NE(protein.SubmitFields("M").find("&PAGE=Proteins&FILTER=L&EXPECT=10"), std::string::npos);
  EXPECT_NE(protein.SubmitFields("M").find("&MATRIX_NAME=PAM30&GAPCOSTS=10%201&"), std::string::npos);
  const CHTTPRequest request = protein.MakeSubmitRequest("M");
  EXPECT_EQ(request.method, CHTTPRequest::Method::kPost);
  EXPECT_EQ(request.url, "https://blast.example.net/blast/Blast.cgi");
  EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");

  // A matrix the service does not offer never reaches it, nor does a host that is not one.
  protein.fMatrix = "BLOSUM62&PROGRAM=x";
  try {
    (void)protein.SubmitFields("M");
    ADD_FAILURE() << "a matrix outside the list was sent";
  } catch (const CException_AC& e) {
    EXPECT_EQ(e.GetMessage(), Message(kBlastBadMatrixItem));
  }
  for (const char* host : {"evil.example/x?", "a b", "host:99999", "user@host"}) {
    SetNetworkSetting(NetworkSetting::kBlastHost, host);
    EXPECT_THROW((void)protein.ServiceBase(), CException_AC) << host;
  }

  SetNetworkSetting(NetworkSetting::kBlastHost, "127.0.0.1:8443");
  protein.SetRequestID("ABC123");
  EXPECT_EQ(protein.MakeStatusURL(), "https://127.0.0.1:8443/blast/Blast.cgi?CMD=Get&NCBI_GI=on&SHOW_OVERVIEW=yes&RID=ABC123");
  protein.fAlignmentsFlag = true;
  EXPECT_EQ(protein.MakeStatusURL(),
            "https://127.0.0.1:8443/blast/Blast.cgi?CMD=Get&NCBI_GI=on&SHOW_OVERVIEW=yes&RID=ABC123&ALIGNMENTS=0");
  for (const std::string& rid : std::vector<std::string>{"", "AB/../x", "A&B", std::string(65, 'A')}) {
    protein.SetRequestID(rid);
    EXPECT_THROW((void)protein.MakeStatusURL(), CException_AC) << rid;
  }
}

TEST_F(Blast, StoredRecordKeepsTheServiceNumberLeastSignificantByteFirst) {
  TNucleicBLASTArgs args;
  args.fExpect = 100;
  args.fMatrix = "PAM70";
  args.fGapOpen = 8;
  args.fGapExtension = 2;
  args.SetRequestNumber(0x01020304);
  const std::string bytes = StoredBytes(args);
  // The tail after the parameters' record: service number, reserved code, flags, request number,
  // then the BLAST fields.
  const std::string tail = std::string("\x01\x00\x00\x00", 4) + std::string(4, '\0') + std::string("\x00\x01", 2) +
                           "\x01\x02\x03\x04" + std::string("\x00\x01", 2) + std::string(1, '\0') +
                           std::string(4, '\0') + std::string(2, '\0') + std::string("\x00\x00\x00\x64", 4) +
                           std::string("\x00\x00\x00\x0a", 4) + std::string(1, '\0') +
                           std::string("\x00\x00\x00\x0b", 4) + "\x05PAM70" + std::string("\x41\x00\x00\x00", 4) +
                           std::string("\x40\x00\x00\x00", 4);
  ASSERT_GE(bytes.size(), tail.size());
  EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

  gStreamVersion = kCurrentStreamVersion;
  std::unique_ptr<TBlockStream> stream = NotebookStream(bytes);
  TNucleicBLASTArgs read;
  read.ReadFrom(*stream);
  EXPECT_EQ(read.GetServiceNumber(), kBlastService);
  EXPECT_EQ(read.GetRequestNumber(), 0x01020304);
  EXPECT_EQ(read.fExpect, 100);
  EXPECT_EQ(read.fMatrix, "PAM70");
  EXPECT_EQ(read.fGapOpen, 8.0f);

  // A stream written before the expect value existed keeps the defaults from there on.
  TNucleicBLASTArgs old;
  old.fExpect = 5;
  const std::string oldBytes = StoredBytes(old);
  std::unique_ptr<TBlockStream> oldStream = NotebookStream(oldBytes);
  gStreamVersion = 0x01506001;
  TAminoBLASTArgs early;
  early.ReadFrom(*oldStream);
  gStreamVersion = kCurrentStreamVersion;
  EXPECT_EQ(early.fExpect, 10);
  EXPECT_EQ(early.fHitListSize, 10);
  EXPECT_EQ(early.fWordSize, 3);
  EXPECT_EQ(early.fMatrix, "BLOSUM62");
  EXPECT_EQ(early.fGapOpen, 11.0f);
  EXPECT_EQ(early.fGapExtension, 1.0f);

  // Gap costs are sent as whole numbers: a stored cost of no number, or one no int32 holds, is a
  // damaged record.
  for (const float cost : {std::nanf(""), 1.0e30f, -3.0e9f}) {
    TAminoBLASTArgs damaged;
    damaged.fGapExtension = cost;
    const std::string damagedBytes = StoredBytes(damaged);
    std::unique_ptr<TBlockStream> damagedStream = NotebookStream(damagedBytes);
    TAminoBLASTArgs refused;
    try {
      refused.ReadFrom(*damagedStream);
      ADD_FAILURE() << "a gap cost of " << cost << " was read";
    } catch (const CException_AC& e) {
      EXPECT_EQ(e.GetError(), badFileFormat) << cost;
    }
  }
}

// ---- Whole searches against the local service ----

TEST_F(Blast, WaitingThreeTimesThenReadyStoresTheResultAddressOnThePollSchedule) {
  int statusPolls = 0;
  HTTPSTestServer server([&](const TestRequest& request) {
    if (request.method == "POST") return TestResponse{200, Info("RID = R2D2C3PO\nRTOE = 1")};
    ++statusPolls;
    return TestResponse{200, Info(statusPolls <= 3 ? "Status=WAITING" : "Status=READY")};
  });
  ASSERT_TRUE(server.IsRunning());
  ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
  TAminoBLASTArgs args;
  args.SetTiming(Fast());
  testing::internal::CaptureStderr();
  const uint32_t start = TickCount();
  EXPECT_EQ(Search(args, server.Host(), "MKVLAAGIW"), 1) << fDetail;
  const uint32_t elapsed = TickCount() - start;
  const std::string log = testing::internal::GetCapturedStderr();

  EXPECT_EQ(args.GetRequestID(), "R2D2C3PO");
  EXPECT_EQ(args.GetPollCount(), 4);
  EXPECT_GE(elapsed, 4 * Fast().pollTicks);  // four polls, one every step of the schedule
  const std::string status = "https://" + server.Host() +
                             "/blast/Blast.cgi?CMD=Get&NCBI_GI=on&SHOW_OVERVIEW=yes&RID=R2D2C3PO";
  EXPECT_EQ(Page().GetURL(), status);
  EXPECT_EQ(Page().GetPage(), "");
  EXPECT_EQ(fOpened, std::vector<std::string>{status});

  const std::vector<TestRequest> requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].target, "/blast/Blast.cgi");
  EXPECT_EQ(requests[0].body,
            "CMD=Put&DATABASE=nr&HITLIST_SIZE=10&PROGRAM=blastp&PAGE=Proteins&EXPECT=10&WORD_SIZE=3"
            "&MATRIX_NAME=BLOSUM62&GAPCOSTS=11%201&QUERY=MKVLAAGIW");
  for (size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].method, "GET");
    EXPECT_EQ(requests[i].target, "/blast/Blast.cgi?CMD=Get&NCBI_GI=on&SHOW_OVERVIEW=yes&RID=R2D2C3PO");
  }
  // The log names the host, the path and the request id, never the query.
  EXPECT_NE(log.find(server.Host() + "/blast/Blast.cgi RID R2D2C3PO"), std::string::npos) << log;
  EXPECT_EQ(log.find("MKVLAAGIW"), std::string::npos) << log;
  EXPECT_EQ(log.find("QUERY"), std::string::npos) << log;
}

// The first status request waits for the service's estimate of the search's time (RTOE); each
// later one comes a step after the one before, also when an answer was slow, so that two status
// requests never come closer than a step. The search runs on the test's clock, which moves a tick
// each time the search waits, and the slow answer is held until that clock has gone more than two
// steps on: the ticks at which the search sends its requests are what it decided, however late
// a loaded machine lets the server's thread see them.
TEST_F(Blast, StatusRequestsWaitForTheEstimateAndKeepTheirStepAfterASlowAnswer) {
  constexpr uint32_t kStep = 10;
  constexpr uint32_t kEstimate = 60;  // RTOE = 1: a second
  const TestClock clock;
  std::atomic<uint32_t> now{TickCount()};  // the clock as the server's thread reads it
  std::atomic<bool> searching{true};
  int polls = 0;
  HTTPSTestServer server([&](const TestRequest& request) {
    if (request.method == "POST") return TestResponse{200, Info("RID = EST1\nRTOE = 1")};
    if (++polls == 1) {
      // Slower than two steps of the search's clock (or until the search has ended otherwise).
      const uint32_t until = now + 2 * kStep + kStep / 2;
      while (int32_t(now - until) < 0 && searching) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return TestResponse{200, Info(polls < 3 ? "STATUS = WAITING" : "STATUS = READY")};
  });
  ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
  TAminoBLASTArgs args;
  BlastTiming timing = Fast();
  timing.pollTicks = kStep;
  args.SetTiming(timing);
  // Each wait notes the tick of what the search did since the one before (the submit's answer
  // taken, a status request sent), then moves the clock on.
  std::optional<uint32_t> answered;
  std::vector<uint32_t> sent;
  args.SetWaitHook([&] {
    if (!answered && !args.GetRequestID().empty()) answered = TickCount();
    if (args.GetPollCount() > int32_t(sent.size())) sent.push_back(TickCount());
    clock.Advance(1);
    now = TickCount();
  });
  const int32_t outcome = Search(args, server.Host());
  searching = false;
  EXPECT_EQ(outcome, 1) << fDetail;
  ASSERT_TRUE(answered.has_value());
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_GE(sent[0] - *answered, kEstimate);  // the estimate, and not the shorter step
  EXPECT_GE(sent[1] - sent[0], 2 * kStep);     // the slow answer came first
  EXPECT_GE(sent[2] - sent[1], kStep);         // a step after the status request before, not at once
}

// The public service's usage rules allow one status request a minute for a search: its step is
// at least a minute, whatever the setting; other hosts keep theirs. An estimate is whole seconds.
TEST_F(Blast, ThePublicServiceIsAskedAtMostOnceAMinute) {
  TAminoBLASTArgs args;
  args.SetTiming(Fast());
  for (const char* host : {"blast.ncbi.nlm.nih.gov", "BLAST.NCBI.NLM.NIH.GOV:443", "www.ncbi.nlm.nih.gov"}) {
    SetNetworkSetting(NetworkSetting::kBlastHost, host);
    EXPECT_EQ(args.PollTicks(), kPublicServicePollTicks) << host;
  }
  for (const char* host : {"127.0.0.1:8443", "blast.example.org", "evilncbi.nlm.nih.gov", "ncbi.nlm.nih.gov.example"}) {
    SetNetworkSetting(NetworkSetting::kBlastHost, host);
    EXPECT_EQ(args.PollTicks(), Fast().pollTicks) << host;
  }
  const std::vector<std::pair<std::string, uint32_t>> estimates = {
      {"18", 18 * 60}, {"0", 0}, {"", 0}, {"-5", 0}, {"12s", 0}, {"9999999", 0}};
  for (const auto& [text, ticks] : estimates) EXPECT_EQ(EstimateTicks({{kQBlastRTOE, text}}), ticks) << text;
  EXPECT_EQ(EstimateTicks({{kQBlastRID, "18"}}), 0u);
}

// The whole run through the scheduler: the figure placed in the notebook keeps the address, and a
// failed search fails its run with the service's message instead of ending as if it had worked.
TEST_F(Blast, ARunFromTheMenuPlacesItsFigureOrFailsWithAMessage) {
  int polls = 0;
  bool failSubmit = false;
  HTTPSTestServer server([&](const TestRequest& request) {
    if (request.method == "POST")
      return failSubmit ? TestResponse{404, "<p>no such page</p>"} : TestResponse{200, Info("RID = RUN42")};
    return TestResponse{200, Info(++polls < 2 ? "STATUS = WAITING" : "STATUS = READY")};
  });
  ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
  SetNetworkSetting(NetworkSetting::kBlastHost, server.Host());
  TSequence* protein = NewSequence("MKVLAAGIWST", 2, "kinase");
  auto fast = [](TAnalysisArgs& args) { dynamic_cast<TBLASTArgs&>(args).SetTiming(Fast()); };
  TAnalysis* run = RunAnalysis(kAminoBlastID, DocumentOf(protein), protein, fast);
  ASSERT_NE(run, nullptr);
  EXPECT_EQ(run->GetState(), kRunFinished);
  ASSERT_FALSE(fNotebooks.placed.empty());
  auto* view = dynamic_cast<TWebPageResultsView*>(fNotebooks.placed.back().get());
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->GetWebPageResults(), nullptr);
  EXPECT_NE(view->GetWebPageResults()->GetURL().find("RID=RUN42"), std::string::npos);
  fOpened.clear();
  view->OpenResults();  // as a double-click on the icon does
  ASSERT_EQ(fOpened.size(), 1u);
  view->RunOpenCommand(cOpenSavedPage);  // there is no saved page
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("nothing to open"), std::string::npos) << fAlerts[0];
  fAlerts.clear();

  failSubmit = true;
  auto analysis = std::make_unique<TAnalysis>(kAminoBlastID, InputOf(DocumentOf(protein), {protein}).release());
  analysis->SetOutputArgs(OutputToNotebook());
  fast(*analysis->GetArgs());
  std::vector<TAnalysis*> runs;
  analysis->RunForInputs(runs, analysis->GetInputArgs(), analysis->GetOutputArgs());
  RunTasks();
  PerformDelayedNotifies();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0]->GetState(), kRunFailed);
  ASSERT_EQ(fAlerts.size(), 1u);
  EXPECT_NE(fAlerts[0].find("The BLAST service at " + server.Host() + " (HTTP status 404) did not take the request."),
            std::string::npos)
      << fAlerts[0];
  fAlerts.clear();
}

// A request waits minutes for its service; the local runs queued beside it go on meanwhile. Its
// waiting never keeps the program's idle time: each pass of the scheduler returns while the
// service has not answered. A request whose service never answers ends when it is cancelled or
// its notebook is closed; one that answers late ends with its result after the local runs.
TEST_F(Blast, LocalRunsGoOnWhileARequestWaitsForItsService) {
  enum class Service { kNeverAnswersCancelled, kNeverAnswersNotebookClosed, kAnswersLate };
  for (const Service service :
       {Service::kNeverAnswersCancelled, Service::kNeverAnswersNotebookClosed, Service::kAnswersLate}) {
    SCOPED_TRACE(int(service));
    const bool late = service == Service::kAnswersLate;
    HTTPSTestServer server([&](const TestRequest& request) {
      if (request.method != "POST") return TestResponse{200, Info("STATUS = READY")};
      TestResponse response{200, Info("RID = LATE1")};
      response.delayMs = late ? 1500 : 60000;  // the server gives up its wait when the test ends
      return response;
    });
    ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
    SetNetworkSetting(NetworkSetting::kBlastHost, server.Host());
    FakeSequenceDocument& proteins = OpenDocument("proteins" + std::to_string(int(service)), 2);
    std::vector<TSequence*> sequences;
    for (const char* residues : {"MKVLAAGIWST", "MSTNPKPQRKTKRNTNRRPQDVKFPGG", "MAHHHHHHVDDDDK"})
      sequences.push_back(Add(proteins, "p" + std::to_string(sequences.size() + 1), residues));

    // The request first, then one local run for each protein.
    auto blast = std::make_unique<TAnalysis>(kAminoBlastID, InputOf(proteins, {sequences[0]}).release());
    blast->SetOutputArgs(OutputToNotebook());
    BlastTiming timing = Fast();
    timing.transferIdleMs = 30000;
    timing.transferTotalMs = 30000;
    dynamic_cast<TBLASTArgs&>(*blast->GetArgs()).SetTiming(timing);
    std::vector<TAnalysis*> requests, locals;
    blast->RunForInputs(requests, blast->GetInputArgs(), blast->GetOutputArgs());
    auto composition = std::make_unique<TAnalysis>(kAminoCompositionID, InputOf(proteins, sequences).release());
    composition->SetOutputArgs(OutputToNotebook());
    composition->RunForInputs(locals, composition->GetInputArgs(), composition->GetOutputArgs());
    ASSERT_EQ(requests.size(), 1u);
    ASSERT_EQ(locals.size(), 3u);
    TAnalysis* request = requests[0];
    auto localsDone = [&] {
      return std::all_of(locals.begin(), locals.end(), [](TAnalysis* run) { return run->GetState() == kRunFinished; });
    };

    // The event loop's idle time, pass after pass.
    int32_t passes = 0;
    for (; passes < 50 && !localsDone(); ++passes) {
      fScheduler->DoIdleWork();
      EXPECT_EQ(request->GetState(), kRunRunning) << "pass " << passes;
    }
    EXPECT_TRUE(localsDone()) << passes << " passes";
    // The submit reaches the service, whose answer does not come meanwhile.
    IdleUntilSubmitted(server);
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(request->GetState(), kRunRunning);
    // The monitor lists the request alone, at work, without a percentage.
    EXPECT_EQ(fScheduler->GetDisplayRuns(), std::vector<TAnalysis*>{request});
    Str255 status;
    int32_t color = 0;
    request->GetStatusText(status, color);
    EXPECT_EQ(status, "-");

    if (service == Service::kNeverAnswersCancelled) {
      request->Abort();  // the monitor's Cancel
      fScheduler->DoIdleWork();
      EXPECT_EQ(request->GetState(), kRunFailed);
      EXPECT_TRUE(request->WasCancelled());
      EXPECT_FALSE(request->HasTask());
    } else if (service == Service::kNeverAnswersNotebookClosed) {
      // The notebook goes with the request's figure, which disposes of its run.
      auto figure = std::find_if(fNotebooks.placed.begin(), fNotebooks.placed.end(), [&](const auto& view) {
        auto* page = dynamic_cast<TWebPageResultsView*>(view.get());
        return page != nullptr && page->GetAnalysis() == request;
      });
      ASSERT_NE(figure, fNotebooks.placed.end());
      fNotebooks.placed.erase(figure);
      fScheduler->DoIdleWork();
    } else {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
      while (request->GetState() == kRunRunning && std::chrono::steady_clock::now() < until) {
        fScheduler->DoIdleWork();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      EXPECT_EQ(request->GetState(), kRunFinished);
      ASSERT_EQ(fOpened.size(), 1u);
      EXPECT_NE(fOpened[0].find("RID=LATE1"), std::string::npos) << fOpened[0];
      EXPECT_EQ(server.Requests().size(), 2u);
    }
    EXPECT_FALSE(fScheduler->HasWaitingTasks());
    EXPECT_TRUE(fScheduler->GetDisplayRuns().empty());
    EXPECT_TRUE(fAlerts.empty()) << (fAlerts.empty() ? std::string() : fAlerts[0]);
    fOpened.clear();
    QtForgetTrustedCertificates();
  }
}

// A request that ended before its answer came (cancelled while it waited on the service, or
// failed when the service stopped answering) keeps its figure: the figure keeps its kind, by which
// a notebook stores its figures and a copy carries them, and read back it says how the run ended
// and keeps its setup for Recalculate. (The failure took the run's results, and with them the
// kind: the notebook left the figure out of its file.)
TEST_F(Blast, ARequestThatEndedUnfinishedKeepsItsFigureWhenStored) {
  enum class End { kCancelledWhileWaiting, kServiceStoppedAnswering };
  for (const End end : {End::kCancelledWhileWaiting, End::kServiceStoppedAnswering}) {
    SCOPED_TRACE(int(end));
    const bool cancel = end == End::kCancelledWhileWaiting;
    HTTPSTestServer server([&](const TestRequest& request) {
      TestResponse response{200, Info("RID = GONE1")};
      if (request.method == "POST" && cancel) response.delayMs = 60000;  // the server gives up when the test ends
      if (request.method != "POST") response.noAnswer = true;
      return response;
    });
    ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
    SetNetworkSetting(NetworkSetting::kBlastHost, server.Host());
    TSequence* protein = NewSequence("MKVLAAGIWST", 2, "kinase" + std::to_string(int(end)));
    auto blast = std::make_unique<TAnalysis>(kAminoBlastID, InputOf(DocumentOf(protein), {protein}).release());
    blast->SetOutputArgs(OutputToNotebook());
    BlastTiming timing = Fast();
    timing.transferIdleMs = 30000;
    timing.transferTotalMs = 30000;
    dynamic_cast<TBLASTArgs&>(*blast->GetArgs()).SetTiming(timing);
    std::vector<TAnalysis*> runs;
    blast->RunForInputs(runs, blast->GetInputArgs(), blast->GetOutputArgs());
    ASSERT_EQ(runs.size(), 1u);
    TAnalysis* request = runs[0];
    if (cancel) {
      // Cancelled once the submit has reached the service, whose answer does not come.
      IdleUntilSubmitted(server);
      ASSERT_EQ(server.Requests().size(), 1u);
      EXPECT_EQ(request->GetState(), kRunRunning);
      request->Abort();  // the monitor's Cancel Runs
    }
    RunTasks();
    PerformDelayedNotifies();
    ASSERT_EQ(request->GetState(), kRunFailed);
    EXPECT_EQ(request->WasCancelled(), cancel);
    auto placed = std::find_if(fNotebooks.placed.begin(), fNotebooks.placed.end(), [&](const auto& view) {
      auto* page = dynamic_cast<TWebPageResultsView*>(view.get());
      return page != nullptr && page->GetAnalysis() == request;
    });
    ASSERT_NE(placed, fNotebooks.placed.end());
    auto* figure = dynamic_cast<TWebPageResultsView*>(placed->get());
    const std::string message = cancel ? "BLAST (Protein) was cancelled before it finished. Use Recalculate to run it again."
                                       : "BLAST (Protein) failed. Use Recalculate to run it again.";
    EXPECT_EQ(figure->GetStatusMessage(), message);
    // Stored as a notebook stores its figures (their kind, then their own stream) and read back.
    const std::string stored = figure->PrivateFlavorBytes();
    ASSERT_FALSE(stored.empty());
    CHandleOwner bytes(StringToHandle(stored));
    TClippingStream stream(bytes.Get(), fNotebook.get());
    ReadCurrentVersionStamp(stream);
    std::unique_ptr<TChildView> read(MakeStoredFigure(stream.ReadShort(), fNotebook.get()));
    read->ReadFrom(stream);
    auto* again = dynamic_cast<TWebPageResultsView*>(read.get());
    ASSERT_NE(again, nullptr);
    ASSERT_NE(again->GetAnalysis(), nullptr);
    EXPECT_EQ(again->GetAnalysis()->GetState(), kRunFailed);
    EXPECT_EQ(again->GetStatusMessage(), message);
    EXPECT_NE(dynamic_cast<TBLASTArgs*>(again->GetAnalysis()->GetArgs()), nullptr);
    EXPECT_EQ(again->GetAnalysis()->GetInputName(), "kinase" + std::to_string(int(end)));
    EXPECT_EQ(again->GetClipboardKind(), figure->GetClipboardKind());  // and so stored again
    EXPECT_EQ(fAlerts.size(), cancel ? 0u : 1u);
    fAlerts.clear();
    QtForgetTrustedCertificates();
  }
}

// Each failure says what happened: its message, and a reason line that fits it (never that the
// computer may be off the network when a server answered).
TEST_F(Blast, FailuresOfTheServiceFailTheRunWithTheirMessage) {
  struct Case {
    const char* what;
    std::function<TestResponse(const TestRequest&, int)> answer;
    int32_t error;
    int16_t item;
    const char* reason;
  };
  auto noAnswer = [] {
    TestResponse response;
    response.noAnswer = true;
    return response;
  };
  // A server that stays silent (or keeps the connection open) until it is stopped: the transfer's
  // own idle time is the only thing that can end it, however slowly the machine runs.
  constexpr int kUntilStopped = 600000;
  // Polls of a search still waiting: each comes at least a step after the one before, so no more
  // than this many fit before a one-second deadline at a step of 3 ticks. A search that is still
  // polling after that has missed its deadline, and the service then says the search is done.
  constexpr int kPollsBeforeTheDeadline = 60 / 3 + 1;
  const std::vector<Case> cases = {
      {"an error status on submit", [](const TestRequest&, int) { return TestResponse{500, "<p>down</p>"}; },
       kURLServerErr, kBlastHTTPStatusItem, "(HTTP status 500) did not take the request."},
      {"an error status while polling",
       [](const TestRequest& r, int) {
         return r.method == "POST" ? TestResponse{200, Info("RID = OK1")} : TestResponse{503, "busy"};
       },
       kURLServerErr, kBlastHTTPStatusItem, "The server answered with an error."},
      {"a body cut short", [](const TestRequest&, int) { return TestResponse{200, Info("RID = CUT1") + std::string(400, 'x'), 0, true}; },
       kURLConnectionEndedErr, kBlastCutShortItem, "The server ended the connection before its whole answer came."},
      {"a connection closed without an answer", [&](const TestRequest&, int) { return noAnswer(); },
       kURLConnectionEndedErr, kBlastNoAnswerItem, "It was not sent again"},
      {"a connection closed without an answer while polling",
       [&](const TestRequest& r, int) { return r.method == "POST" ? TestResponse{200, Info("RID = SHUT1")} : noAnswer(); },
       kURLConnectionEndedErr, kBlastStatusNoAnswerItem, "without saying whether the search was done"},
      {"a body cut short on a connection kept open",
       [](const TestRequest&, int) { return TestResponse{200, Info("RID = CUT2") + std::string(400, 'x'), 0, true, kUntilStopped}; },
       kURLTimedOutErr, kBlastTimedOutItem, "The server did not answer in time."},
      {"a redirection status that is not followed (multiple choices)",
       [](const TestRequest&, int) { return TestResponse{300, Info("RID = MOVED1")}; }, kURLServerErr,
       kBlastHTTPStatusItem, "The server answered with an error."},
      {"a request id that is not plain letters and digits",
       [](const TestRequest&, int) { return TestResponse{200, Info("RID = ../../evil?x=1")}; }, paramErr, kBlastBadRIDItem,
       "request id that is not valid"},
      {"a reply slower than the transfer's time",
       [](const TestRequest&, int) { return TestResponse{200, Info("RID = SLOW"), kUntilStopped}; }, kURLTimedOutErr, kBlastTimedOutItem,
       "The server did not answer in time."},
      {"a search still waiting at the deadline",
       [](const TestRequest& r, int count) {
         if (r.method == "POST") return TestResponse{200, Info("RID = LONG1")};
         return TestResponse{200, Info(count <= kPollsBeforeTheDeadline + 1 ? "STATUS = WAITING" : "STATUS = READY")};
       },
       kURLTimedOutErr, kBlastDeadlineItem, "had not finished the search in the time allowed"},
  };
  for (const Case& c : cases) {
    int count = 0;
    HTTPSTestServer server([&](const TestRequest& r) { return c.answer(r, ++count); });
    ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
    TAminoBLASTArgs args;
    BlastTiming timing = Fast();
    // A transfer's idle time is under test where the server stays silent until it is stopped;
    // elsewhere it lies far beyond any answer's time, so that a loaded machine never meets it
    // before the failure under test.
    timing.transferIdleMs = c.item == kBlastTimedOutItem ? 500 : 120000;
    // The deadline is under test in its own case; elsewhere it lies far beyond any transfer's time,
    // so that a slow machine never meets it first.
    timing.deadlineTicks = c.item == kBlastDeadlineItem ? 60 : 60 * 600;
    args.SetTiming(timing);
    fMessage = 0;
    EXPECT_EQ(Search(args, server.Host()), c.error) << c.what;
    EXPECT_EQ(fMessage, Message(c.item)) << c.what << ": " << fDetail;
    EXPECT_TRUE(fOpened.empty()) << c.what;
    EXPECT_EQ(Page().GetURL(), "") << c.what;
    const std::string alert = FailureAlert();
    EXPECT_NE(alert.find(c.reason), std::string::npos) << c.what << ": " << alert;
    EXPECT_EQ(alert.find("may not be connected"), std::string::npos) << c.what << ": " << alert;
    QtForgetTrustedCertificates();
  }
}

// A submit the service may have taken is never sent again: a connection closed without an answer
// ends the search with one POST at the service, however often the transport would retry.
TEST_F(Blast, ASubmitIsSentOnceWhenTheServiceClosesWithoutAnswering) {
  HTTPSTestServer server([](const TestRequest&) {
    TestResponse response;
    response.noAnswer = true;
    return response;
  });
  ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
  TAminoBLASTArgs args;
  args.SetTiming(Fast());
  EXPECT_EQ(Search(args, server.Host()), kURLConnectionEndedErr);
  EXPECT_EQ(fMessage, Message(kBlastNoAnswerItem)) << fDetail;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // time for a late retry to arrive
  EXPECT_EQ(server.Requests().size(), 1u);
  QtForgetTrustedCertificates();  // the two servers' certificates bear the same name
  // A redirection that keeps the method is the server asking for the body again: it goes once
  // more, to the new address.
  HTTPSTestServer moved([](const TestRequest& r) {
    if (r.target == "/blast/Blast.cgi") {
      TestResponse response{307, ""};
      response.location = "/blast/moved.cgi";
      return response;
    }
    return TestResponse{200, "<p>no request id</p>"};
  });
  ASSERT_TRUE(QtTrustCertificates(moved.CertificatePEM()));
  TAminoBLASTArgs again;
  again.SetTiming(Fast());
  EXPECT_EQ(Search(again, moved.Host()), 1) << fDetail;
  const std::vector<TestRequest> requests = moved.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/blast/moved.cgi");
  EXPECT_EQ(requests[1].body, requests[0].body);
}

TEST_F(Blast, AServerWhoseCertificateIsNotTrustedGetsNothing) {
  HTTPSTestServer server([](const TestRequest&) { return TestResponse{200, Info("RID = X1")}; });
  TAminoBLASTArgs args;
  args.SetTiming(Fast());
  EXPECT_EQ(Search(args, server.Host()), kURLSecurityErr);
  EXPECT_EQ(fMessage, Message(kBlastSecurityItem)) << fDetail;
  EXPECT_TRUE(server.Requests().empty());  // the query never left
  EXPECT_NE(FailureAlert().find("The server's certificate is not trusted"), std::string::npos);
  // Nothing listens on a closed port.
  TAminoBLASTArgs closed;
  closed.SetTiming(Fast());
  const int port = server.Port();
  EXPECT_EQ(Search(closed, "127.0.0.1:" + std::to_string(port == 1 ? 2 : 1)), kURLNetworkErr);
  EXPECT_EQ(fMessage, Message(kBlastConnectionItem)) << fDetail;
  EXPECT_NE(FailureAlert().find("Could not connect to the BLAST service"), std::string::npos);
}

TEST_F(Blast, CancelStopsTheSearchAtOnce) {
  // A cancel while the submit's answer is on its way, and one while waiting between polls. The
  // service takes long to answer the submit (or, between polls, answers at once), and the next
  // status request is due only minutes later. The search must end before the delayed answer goes
  // out: a search that waited for it would end only after it.
  for (const bool duringTransfer : {true, false}) {
    std::atomic<bool> answered{false};
    HTTPSTestServer server([&](const TestRequest& r) {
      TestResponse response{200, Info(r.method == "POST" ? "RID = Z9" : "STATUS = WAITING"), duringTransfer ? 20000 : 0};
      response.answering = [&answered] { answered = true; };
      return response;
    });
    ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
    TAminoBLASTArgs args;
    BlastTiming timing = Fast();
    timing.pollTicks = 60 * 600;
    timing.deadlineTicks = 60 * 1200;
    timing.transferIdleMs = 600000;  // only the cancel can end the submit's transfer
    timing.transferTotalMs = 600000;
    args.SetTiming(timing);
    // The cancel comes once the submit has reached the service, or once its answer has been read.
    args.SetWaitHook([&] {
      if (duringTransfer ? !server.Requests().empty() : !args.GetRequestID().empty()) ThrowCException(0);
    });
    EXPECT_EQ(Search(args, server.Host()), 0) << duringTransfer;
    EXPECT_EQ(answered.load(), !duringTransfer);  // the submit's answer never came before the end
    EXPECT_EQ(args.GetRequestID().empty(), duringTransfer);
    EXPECT_EQ(args.GetPollCount(), 0);
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(fOpened.empty());
    QtForgetTrustedCertificates();
  }
}

TEST_F(Blast, AReplyWithoutRequestIdBecomesTheSavedPage) {
  const std::string page = "<html><body>Message ID#24 Error: the query is too short</body></html>";
  HTTPSTestServer server([&](const TestRequest&) { return TestResponse{200, page}; });
  ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
  TAminoBLASTArgs args;
  args.SetTiming(Fast());
  EXPECT_EQ(Search(args, server.Host()), 1);
  EXPECT_EQ(Page().GetURL(), "");
  EXPECT_EQ(Page().GetPage(), page);
  const std::filesystem::path saved = Page().GetSavedPagePath();
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(saved.filename().string().substr(0, 9), "QL_BLAST#");
  struct stat info {};
  ASSERT_EQ(::stat(saved.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  std::ifstream in(saved, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), page);
  ASSERT_EQ(fOpened.size(), 1u);
  EXPECT_EQ(fOpened[0].rfind("file://", 0), 0u);
  // Each opening writes a new file; an existing name is never written through.
  EXPECT_TRUE(Page().OpenSavedPage());
  EXPECT_NE(Page().GetSavedPagePath(), saved);
  std::filesystem::remove(saved);
  std::filesystem::remove(Page().GetSavedPagePath());
}

TEST_F(Blast, NumberedPagesAreMadeNewAndPrivate) {
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("ql-blast-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // A link planted under the first name is passed over, never followed.
  std::filesystem::create_symlink(folder / "target", folder / "QL_BLAST#0001.html");
  const std::filesystem::path made = WriteNumberedPage(folder, "page");
  EXPECT_EQ(made.filename(), "QL_BLAST#0002.html");
  EXPECT_FALSE(std::filesystem::exists(folder / "target"));
  std::filesystem::remove_all(folder);
}

TEST_F(Blast, StoredAddressesOpenOnlyOnTheServiceHostUnlessTheUserAgrees) {
  SetNetworkSetting(NetworkSetting::kBlastHost, "blast.example.net");
  TBlockStreamDocument* notebook = fNotebook.get();
  TWebPageResults results(notebook, "BLAST");
  EXPECT_FALSE(results.OpenInBrowser());  // nothing stored
  results.StoreURL("https://BLAST.example.net/blast/Blast.cgi?CMD=Get&RID=A1");
  EXPECT_TRUE(results.OpenInBrowser());
  int asked = 0;
  bool agree = false;
  SetForeignAddressConfirmer([&](const std::string&) {
    ++asked;
    return agree;
  });
  for (const char* other : {"https://elsewhere.example/x", "http://blast.example.net.evil.example/"}) {
    results.StoreURL(other);
    agree = false;
    EXPECT_FALSE(results.OpenInBrowser()) << other;
    agree = true;
    EXPECT_TRUE(results.OpenInBrowser()) << other;
  }
  EXPECT_EQ(asked, 4);
  // Other schemes are never opened, asked or not.
  for (const char* scheme : {"file:///etc/passwd", "javascript:alert(1)", "ftp://blast.example.net/x"}) {
    results.StoreURL(scheme);
    EXPECT_FALSE(results.OpenInBrowser()) << scheme;
  }
  EXPECT_EQ(asked, 4);
  EXPECT_EQ(fOpened.size(), 3u);
}

// The panel: the program chooses the word sizes, and blastn dims the matrix and gap costs; a
// matrix's gap costs keep the pair chosen when the new matrix offers it; the expect popup follows
// the typed value.
TEST_F(Blast, ThePanelFollowsTheProgramAndTheMatrix) {
  TAnalysis analysis(54, nullptr);
  auto& args = dynamic_cast<TBLASTArgs&>(*analysis.GetArgs());
  args.MakeView(true);
  args.UpdateView();
  TView* panel = args.GetView();
  ASSERT_NE(dynamic_cast<TBLASTArgsView*>(panel), nullptr);
  auto* program = dynamic_cast<TPopup*>(panel->FindSubView('quer'));
  auto* word = dynamic_cast<TPopup*>(panel->FindSubView('word'));
  auto* matrix = dynamic_cast<TPopup*>(panel->FindSubView('tabl'));
  auto* costs = dynamic_cast<TPopup*>(panel->FindSubView('cost'));
  auto* expect = dynamic_cast<TNumberText*>(panel->FindSubView('xnum'));
  auto* presets = dynamic_cast<TPopup*>(panel->FindSubView('xpop'));
  ASSERT_TRUE(program && word && matrix && costs && expect && presets);
  EXPECT_EQ(program->GetItemText(program->GetCurrentItem()), "blastn");
  EXPECT_EQ(word->GetMenuID(), kNucleicWordSizeMenu);
  EXPECT_EQ(word->GetItemText(word->GetCurrentItem()), "11");
  EXPECT_TRUE(matrix->IsDimmed());
  EXPECT_TRUE(costs->IsDimmed());
  EXPECT_EQ(costs->GetItemText(costs->GetCurrentItem()), "11 1");
  // blastx: protein word sizes, the matrix and costs enabled.
  program->SetCurrentItem(2, false);
  panel->HandleEvent(11, program, nullptr);
  EXPECT_EQ(word->GetMenuID(), kAminoWordSizeMenu);
  EXPECT_FALSE(matrix->IsDimmed());
  // PAM70 offers 11 1 too: it stays chosen.
  matrix->SetCurrentItem(7, false);
  panel->HandleEvent(11, matrix, nullptr);
  EXPECT_EQ(costs->GetMenuID(), kFirstGapCostMenu + 7);
  EXPECT_EQ(costs->GetItemText(costs->GetCurrentItem()), "11 1");
  expect->SetValue(100, false);
  args.SyncExpectPopup();
  EXPECT_EQ(presets->GetItemText(presets->GetCurrentItem()), "100");
  args.UpdateFromView();
  EXPECT_EQ(args.fProgramItem, 2);
  EXPECT_EQ(args.fMatrix, "PAM70");
  EXPECT_EQ(args.fExpect, 100);
  EXPECT_EQ(args.fGapOpen, 11.0f);
  args.DisposeView();
}

// ---- The text-only requests ----

TEST_F(Blast, TextRequestsHoldTheirLinesInOrder) {
  auto streams = [&](const std::vector<std::pair<std::string, std::string>>& sequences, int32_t kind) {
    auto list = std::make_unique<TSequenceStreamList>();
    for (const auto& [name, residues] : sequences) {
      TSequence* sequence = NewSequence(residues, kind, name);
      list->Append(TSequenceStream::NewFromSpecifier(*Reference(DocumentOf(sequence), sequence)).release());
    }
    return list;
  };
  const std::string residues(200, 'A');
  TNucleicFASTAArgs fasta;
  fasta.SetRequestNumber(7);
  std::string text = fasta.BuildRequestText(streams({{"s1", residues}}, 1).get());
  const std::string title = "TITLE " + fasta.GetName() + " (#7)\r";
  EXPECT_EQ(text, title + "LIB GenBank\rSEQ\r" + std::string(80, 'A') + "\r" + std::string(80, 'A') + "\r" +
                      std::string(40, 'A') + "\rEND\r\r");
  fasta.fAlignmentsFlag = true;
  fasta.fAlignments = 50;
  text = fasta.BuildRequestText(streams({{"s1", "ACGT"}}, 1).get());
  EXPECT_NE(text.find("LIB GenBank\rALIGN 50\rSEQ\rACGT\rEND\r"), std::string::npos) << text;

  TNucleicGRAILArgs grail;
  text = grail.BuildRequestText(streams({{"a", "ACGT"}, {"b", ""}, {"c", "GG"}}, 1).get());
  EXPECT_EQ(text, "SEQUENCES 3 Human\r>a\rACGT\r>b\r\r>c\rGG\r\r");  // an empty stream: one empty line
  TAminoSIGNALPArgs signal;
  signal.fOptionItem = 2;
  EXPECT_EQ(signal.BuildRequestText(streams({{"p", "MKV"}}, 2).get()), ">p Gram-negative bacteria\rMKV\r\r");
  TAminoBLOCKSArgs blocks;
  EXPECT_EQ(blocks.BuildRequestText(streams({{"p", "MKV"}, {"q", "WW"}}, 2).get()), ">p\rMKV\r\r");

  // Stored and read back; running one makes nothing and sends nothing.
  signal.SetBatchMode(3);
  gStreamVersion = kCurrentStreamVersion;
  std::unique_ptr<TBlockStream> stream = NotebookStream(StoredBytes(signal));
  TAminoSIGNALPArgs read;
  read.ReadFrom(*stream);
  EXPECT_EQ(read.fOptionItem, 2);
  EXPECT_EQ(read.GetBatchMode(), 3);
  EXPECT_EQ(read.GetServiceNumber(), kSignalPService);
  std::unique_ptr<TBlockStream> fastaStream = NotebookStream(StoredBytes(fasta));
  TNucleicFASTAArgs fastaRead;
  fastaRead.ReadFrom(*fastaStream);
  EXPECT_TRUE(fastaRead.fAlignmentsFlag);
  EXPECT_EQ(fastaRead.fAlignments, 50);
  EXPECT_EQ(fastaRead.GetRequestNumber(), 7);
  TCloneableList results;
  TSequence* sequence = NewSequence("ACGT", 1, "s");
  TAnalysis run(56, nullptr);
  fasta.SetRunDataForSequence(&run, fNotebook.get(), *Reference(DocumentOf(sequence), sequence), &results);
  fasta.CreateResults();
  fasta.Compute();
  EXPECT_EQ(results.GetCount(), 0);
  EXPECT_TRUE(fasta.IsInternetRequest());
}

}  // namespace
}  // namespace quillon::test
