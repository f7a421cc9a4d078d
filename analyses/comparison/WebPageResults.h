// The result of a BLAST search: not the hits themselves but where to see them. The notebook keeps
// the address of the service's result page, or, when the service gave no request id, the reply
// page itself; either opens in the user's web browser on request.
//
// Stored record (class id 0x60018): the notebook-results record only; its data-set list holds the
// address (block kind 1, the bytes of the address, no terminator) and then the page (block kind
// 2, the bytes of the saved reply page, or empty).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "analysis/AnalysisResults.h"

constexpr ClassID_AC kWebPageResultsClassID = 0x60018;
constexpr int16_t kWebPageViewKind = 38;

// Answers whether the user agrees to open an address that is not the search service's own.
// Without one, such addresses are refused.
using ForeignAddressConfirmer = std::function<bool(const std::string& url)>;
void SetForeignAddressConfirmer(ForeignAddressConfirmer confirmer);

// Whether the address (UTF-8) may be opened without asking: an https or http address on the
// search service's host (the setting).
[[nodiscard]] bool IsServiceAddress(const std::string& url);

class TWebPageResults : public TNotebookResults {
 public:
  TWebPageResults();  // for reading
  TWebPageResults(TBlockStreamDocument* owner, const Str255& title);
  ~TWebPageResults() override;

  TWebPageResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kWebPageResultsClassID; }
  void ReadFrom(CStream_AC& stream) override;
  TView* MakeView(TOutputArgs* output, const Str255& title) override;

  void StoreURL(const std::string& url);
  [[nodiscard]] std::string GetURL();
  void StorePage(const std::string& page);
  [[nodiscard]] std::string GetPage();

  // Opens the stored address in the browser: false when there is none, when the address is not
  // the service's and the user does not agree to open it, or when no browser could open it.
  // `failed` is called later when the desktop's opener fails after it started (no browser).
  bool OpenInBrowser(const std::function<void()>& failed = {});
  // Writes the stored page to a new file of its own in the private temporary folder (created
  // exclusively, readable by the user alone) and opens it in the browser: false when there is
  // no page or no browser could open it. Failures to write the file are thrown.
  bool OpenSavedPage(const std::function<void()>& failed = {});
  // The file the last OpenSavedPage wrote (empty before).
  [[nodiscard]] const std::filesystem::path& GetSavedPagePath() const { return fSavedPage; }

 protected:
  TWebPageResults(const TWebPageResults& other, TBlockStreamDocument* newOwner);

 private:
  TDataSet* URLSet() const { return GetDataSet(1); }
  TDataSet* PageSet() const { return GetDataSet(2); }
  static void Replace(TDataSet* set, const std::string& bytes);
  static std::string ReadAll(TDataSet* set);

  std::filesystem::path fSavedPage;
};

// Creates "QL_BLAST#nnnn.html" in the folder with the first free number from 1 (modulo 10000),
// exclusively and with mode 0600, and writes the bytes: the path made. Failures are thrown.
[[nodiscard]] std::filesystem::path WriteNumberedPage(const std::filesystem::path& folder, const std::string& bytes);

void RegisterWebPageResultsClasses();
