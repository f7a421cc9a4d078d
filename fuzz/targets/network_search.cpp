// The network search's readers of outside data: the BLAST service's reply pages (the reply reader
// must take any bytes and keep every word and value within 256 characters), and the stored BLAST
// parameters, web page results, the older requests' internet results and the parameters of the
// FASTA, GRAIL, SIGNALP and BLOCKS requests as notebooks keep them (a class byte, a version byte,
// then the record). What a class accepted must read back from what it writes; a request's
// parameters must also make its request text, and BLAST parameters the fields a search submits.
#include <memory>
#include <string>

#include "analyses/comparison/BlastArgs.h"
#include "analyses/comparison/BlastReply.h"
#include "analyses/comparison/ComparisonRegistration.h"
#include "analyses/comparison/InternetResults.h"
#include "analyses/comparison/OtherRequests.h"
#include "analyses/comparison/WebPageResults.h"
#include "analysis/Analysis.h"
#include "analysis/DataSets.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "app/Copyable.h"
#include "app/VersionStamp.h"
#include "fuzz/FuzzSupport.h"
#include "fuzz/StoredReadBack.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Streams.h"

using namespace quillon::fuzz;

namespace {

enum class Kind {
  kReply, kNucleicArgs, kAminoArgs, kWebPage, kInternet,
  kNucleicFasta, kAminoFasta, kGrail, kSignalP, kNucleicBlocks, kAminoBlocks
};
constexpr int kKinds = 11;
constexpr int32_t kVersions[] = {kCurrentStreamVersion, 0x01509000, 0x01506002, 0x01506001};

void ReadReply(const std::string& bytes) {
  const QBlastReplyMap pairs = ParseQBlastInfo(bytes);
  for (const auto& [key, value] : pairs) {
    if (value.size() > 256 || key < kQBlastUnknownKey || key > kQBlastReady) __builtin_trap();
    if (key == kQBlastRID) (void)IsValidRequestID(value);
  }
}

// Reads the request's parameters, makes its request text (no sequences given) and reads them back.
template <class T>
void ReadRequest(TBlockStreamDocument& document, TBlockStream& stream) {
  ReadUseAndReadBack<T>(document, stream, [](T& args) { (void)args.BuildRequestText(nullptr); });
}

// Makes the fields a BLAST search submits from what was read; a program or matrix the service
// does not offer is refused with a message, as a search from the menu refuses it.
template <class T>
void SubmitFields(T& args) {
  try {
    (void)args.SubmitFields("M");
  } catch (const CException_AC&) {
  }
}

void Read(Kind kind, int32_t version, const std::string& bytes) {
  if (kind == Kind::kReply) return ReadReply(bytes);
  TBlockStreamDocument document(nullptr);
  std::unique_ptr<TBlockStream> stream = StreamOf(document, bytes);
  gStreamVersion = version;
  switch (kind) {
    case Kind::kNucleicArgs:
      ReadUseAndReadBack<TNucleicBLASTArgs>(document, *stream, SubmitFields<TNucleicBLASTArgs>);
      break;
    case Kind::kAminoArgs:
      ReadUseAndReadBack<TAminoBLASTArgs>(document, *stream, SubmitFields<TAminoBLASTArgs>);
      break;
    case Kind::kWebPage: {
      ReadUseAndReadBack<TWebPageResults>(document, *stream, [](TWebPageResults& results) {
        (void)results.GetURL();
        (void)results.GetPage();
      });
      break;
    }
    case Kind::kInternet: {
      TInternetResults results;
      results.ReadFrom(*stream);
      for (int s = 0; s < kInternetSections; ++s) (void)results.GetSectionText(InternetSection(s));
      // The sections' data sets are the first copy's streams too.
      ReadsBack(document, results, [](TInternetResults& again) {
        for (int s = 0; s < kInternetSections; ++s)
          if (TDataSet* set = again.GetSection(InternetSection(s))) set->ReleaseStream();
      });
      break;
    }
    case Kind::kNucleicFasta:
      ReadRequest<TNucleicFASTAArgs>(document, *stream);
      break;
    case Kind::kAminoFasta:
      ReadRequest<TAminoFASTAArgs>(document, *stream);
      break;
    case Kind::kGrail:
      ReadRequest<TNucleicGRAILArgs>(document, *stream);
      break;
    case Kind::kSignalP:
      ReadRequest<TAminoSIGNALPArgs>(document, *stream);
      break;
    case Kind::kNucleicBlocks:
      ReadRequest<TNucleicBLOCKSArgs>(document, *stream);
      break;
    case Kind::kAminoBlocks:
      ReadRequest<TAminoBLOCKSArgs>(document, *stream);
      break;
    case Kind::kReply:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterCopyableClasses(), RegisterAnalysisFrameworkClasses(),
                                  RegisterComparisonClasses(), true);
  (void)registered;
  RunKindAndVersionReader(data, size, kKinds, kVersions,
                          [](int kind, int32_t version, const std::string& bytes) { Read(Kind(kind), version, bytes); });
  return 0;
}
