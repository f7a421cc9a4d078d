// The text of a network request's exchange, kept in four parts: the query sent, the log of the
// exchange, the reply's header and the reply's results. No search of this program makes these
// any more (BLAST keeps a web page result); they are read from older notebooks, and copied with
// their figures, so that such notebooks still open and show their replies.
//
// Stored record (class id 0x60017): the notebook-results record, then the four texts in the
// order query, log, header, results, each a stored data-set object (the empty object for none).
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "analysis/AnalysisResults.h"

constexpr ClassID_AC kInternetResultsClassID = 0x60017;
constexpr int16_t kInternetViewKind = 37;

enum class InternetSection { kQuery = 0, kLog = 1, kHeader = 2, kResults = 3 };
constexpr int kInternetSections = 4;

class TInternetResults : public TNotebookResults {
 public:
  TInternetResults();  // for reading: the four texts absent
  TInternetResults(TBlockStreamDocument* owner, const Str255& title);
  ~TInternetResults() override;

  TInternetResults* Clone(TEventHandler* handler) const override;
  ClassID_AC GetClassID() const override { return kInternetResultsClassID; }
  void AddMemorySize(int64_t& memory, int64_t& disk, bool deep) override;
  void ReadFrom(CStream_AC& stream) override;
  void WriteTo(CStream_AC& stream) const override;

  // The section's data set (null when the stored record had none).
  [[nodiscard]] TDataSet* GetSection(InternetSection section) const {
    return fSections[size_t(section)].get();
  }
  // Replaces the section's text, making its data set in the owner document when there is none.
  void SetSectionText(InternetSection section, const std::string& text);
  // The section's text (empty for a missing data set).
  [[nodiscard]] std::string GetSectionText(InternetSection section) const;

 protected:
  TInternetResults(const TInternetResults& other, TBlockStreamDocument* newOwner);

 private:
  std::array<std::unique_ptr<TDataSet>, kInternetSections> fSections;
};

// The text a figure of these results shows: the title (when shown) and two returns, then each
// shown section under its heading, the results alone without one. The figure shows the log and
// the results until the user asks for the others.
struct InternetSectionsShown {
  std::array<bool, kInternetSections> shown{false, true, false, true};
  [[nodiscard]] bool operator[](InternetSection section) const { return shown[size_t(section)]; }
};
struct InternetText {
  std::string text;     // Mac Roman, returns ending lines
  int64_t titleEnd = 0;  // where the title and its two returns end (0 without a title)
  int64_t reveal = -1;   // where the revealed section's text starts (-1 for none)
};
// `reveal` is the section just shown (none when it is hidden or none is named).
[[nodiscard]] InternetText ComposeInternetText(const TInternetResults& results, const InternetSectionsShown& shown,
                                               std::optional<InternetSection> reveal);

// Writes one byte at the current position of the data set's stream, opening the stream first
// when it is not open.
void WriteDataSetByte(TDataSet& set, uint8_t byte);

void RegisterInternetResultsClasses();
