// The BLAST search as a person runs it, through the whole program headless, against a local HTTPS
// server that plays the service: a protein selected, Analysis > New Analysis…, BLAST (Protein)
// picked, its hit list size set in the panel, Run; the monitor shows the request waiting, the
// figure lands in a new notebook with the result address, which opens in the browser; the
// notebook is saved, closed and opened again, and its figure still opens the same address.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "analyses/comparison/WebPageResults.h"
#include "analyses/comparison/WebPageView.h"
#include "analysis/Analysis.h"
#include "analysis/AnalysisChooser.h"
#include "analysis/ResultsView.h"
#include "app/DocumentAlias.h"
#include "app/NetworkSettings.h"
#include "app/Preferences.h"
#include "platform/files/Files.h"
#include "platform/framework/Application.h"
#include "platform/framework/Document.h"
#include "platform/framework/EditText.h"
#include "platform/framework/LaunchServices.h"
#include "platform/qt/QtHTTP.h"
#include "notebook/NotebookView.h"
#include "platform/framework/Menus.h"
#include "platform/qt/QtTestInput.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceAcquisition.h"
#include "sequence/SequenceTree.h"
#include "tests/analyses/HTTPSTestServer.h"
#include "tests/main/ProgramTestSupport.h"
#include "tests/main/RoadTestSupport.h"
#include "tests/support/TestSupport.h"
#include "ui/ControlPanelWindow.h"

namespace fs = std::filesystem;
using quillon::test::TempDir;
using namespace quillon::test;

namespace {

std::string Info(const std::string& pairs) {
  return "<html><body><!--QBlastInfoBegin\n" + pairs + "\nQBlastInfoEnd\n--></body></html>";
}

TEST(Road, ABlastSearchWaitsForTheServiceAndKeepsItsResultAddressInANotebook) {
  if (gPreferencesHolder != nullptr) FreePreferencesAndDataFolders();
  TempDir dir;
  const fs::path sequencePath = dir.Path() / "kinase.pep";
  const fs::path notebookPath = dir.Path() / "blast.nbk";
  int polls = 0;
  HTTPSTestServer server([&](const TestRequest& request) {
    if (request.method == "POST") return TestResponse{200, Info("RID = ROAD77\nRTOE = 3")};
    return TestResponse{200, Info(++polls < 2 ? "Status=WAITING" : "Status=READY")};
  });
  ASSERT_TRUE(QtTrustCertificates(server.CertificatePEM()));
  SetNetworkSetting(NetworkSetting::kBlastHost, server.Host());
  int step = 0;
  std::string url, urlReopened;
  int32_t stateWhileWaiting = 0;
  std::vector<std::string> opened;

  qttest::Later([&] {
    SetURLOpener([&](const std::string& address, const URLOpenFailed&) {
      opened.push_back(address);
      return OSStatus(noErr);
    });
    MSequenceDocument* document = GetSequenceDocumentServices()->NewSequenceDocument(2, "kinase");
    ASSERT_NE(document, nullptr);
    TSequence* sequence = document->GetSequenceTree()->AddNewSequence(0, "KIN1", kTreeNewEntryFlags | kTreeSelected, 0);
    const std::string protein = "MKVLAAGIWSTRRPLLVAQK";
    sequence->InsertResidues(0, protein.data(), int32_t(protein.size()));
    document->SequencesAdded();
    document->GetDocumentReferences()->ReferencedDocument().SaveAs(SpecFromPath(sequencePath));
    ChooseAndRun("BLAST (Protein)", [&](TAnalysisPanelWindow* panel) {
      auto* hits = dynamic_cast<TNumberText*>(panel->FindSubView('hits'));
      ASSERT_NE(hits, nullptr);
      hits->SetValue(50, true);
      step = 1;
    });
    // While the service says WAITING the run is at work (the program stays live meanwhile).
    When([] { return NotebookResults() != nullptr && NotebookResults()->GetAnalysis() != nullptr; }, [&] {
      stateWhileWaiting = NotebookResults()->GetAnalysis()->GetState();
      step = 2;
      When([] { return Finished(NotebookResults()); }, [&] {
        auto* view = dynamic_cast<TWebPageResultsView*>(NotebookResults());
        ASSERT_NE(view, nullptr);
        url = view->GetWebPageResults()->GetURL();
        step = 3;
        auto* notebook = dynamic_cast<TFileBasedDocument*>(CollectOpenNotebookViews().front()->GetDocument());
        ASSERT_NE(notebook, nullptr);
        notebook->SaveAs(SpecFromPath(notebookPath));
        notebook->Close(true);
        GetApplication()->OpenDocumentsEvent({notebookPath});
        When([] { return Finished(NotebookResults()); }, [&] {
          auto* reopened = dynamic_cast<TWebPageResultsView*>(NotebookResults());
          ASSERT_NE(reopened, nullptr);
          urlReopened = reopened->GetWebPageResults()->GetURL();
          reopened->OpenResults();  // a double-click on its icon
          step = 4;
          CloseNotebooks();
          GetApplication()->MenuCommandChosen(kQuitCommand);
        });
      });
    });
  }, 50);
  EXPECT_EQ(RunProgram(), 0);
  EXPECT_EQ(step, 4);
  EXPECT_TRUE(stateWhileWaiting == kRunStarted || stateWhileWaiting == kRunRunning) << stateWhileWaiting;
  const std::string status = "https://" + server.Host() + "/blast/Blast.cgi?CMD=Get&NCBI_GI=on&SHOW_OVERVIEW=yes&RID=ROAD77";
  EXPECT_EQ(url, status);
  EXPECT_EQ(urlReopened, status);
  EXPECT_EQ(opened, (std::vector<std::string>{status, status}));
  const std::vector<TestRequest> requests = server.Requests();
  ASSERT_GE(requests.size(), 3u);
  EXPECT_NE(requests[0].body.find("&HITLIST_SIZE=50&PROGRAM=blastp&"), std::string::npos) << requests[0].body;
  EXPECT_NE(requests[0].body.find("&QUERY=MKVLAAGIWSTRRPLLVAQK"), std::string::npos);
  SetURLOpener({});
  QtForgetTrustedCertificates();
  ForgetNetworkSettings();
  ClearMenuBar();
}

}  // namespace
