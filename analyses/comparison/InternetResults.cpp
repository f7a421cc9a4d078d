/*
 * Keeps the four texts of a network exchange as data sets in an array indexed by section, where a
 * null slot means the section is absent. SetSectionText and GetSectionText go through each set's
 * one stream and share its position, so both place it before they start. ComposeInternetText joins
 * the shown sections into one string and notes offsets into it for the figure.
 */
#include "analyses/comparison/InternetResults.h"

#include "analysis/DataSets.h"
#include "analysis/TitleFormat.h"
#include "app/BlockStream.h"
#include "app/BlockStreamDocument.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Object.h"
#include "platform/core/Streams.h"

TInternetResults::TInternetResults() = default;

TInternetResults::TInternetResults(TBlockStreamDocument* owner, const Str255& title)
    : TNotebookResults(owner, kInternetViewKind, title) {}

TInternetResults::TInternetResults(const TInternetResults& other, TBlockStreamDocument* newOwner)
    : TNotebookResults(other, newOwner) {
  // Each data set is cloned for the new owner, so the copy shares none with the original; absent
  // sections stay null.
  for (size_t i = 0; i < fSections.size(); ++i)
    if (other.fSections[i] != nullptr) fSections[i].reset(other.fSections[i]->Clone(newOwner));
}

TInternetResults::~TInternetResults() = default;

TInternetResults* TInternetResults::Clone(TEventHandler* handler) const {
  // A handler that is not a block-stream document arrives as a null owner.
  return new TInternetResults(*this, dynamic_cast<TBlockStreamDocument*>(handler));
}

void TInternetResults::AddMemorySize(int64_t& memory, int64_t& disk, bool deep) {
  TNotebookResults::AddMemorySize(memory, disk, deep);
  memory += 68;
  for (const auto& set : fSections)
    if (set != nullptr) set->AddMemorySize(memory, disk, true);
}

void TInternetResults::ReadFrom(CStream_AC& stream) {
  TNotebookResults::ReadFrom(stream);
  // Read into fresh slots first, so that a damaged record leaves the object as it was.
  std::array<std::unique_ptr<TDataSet>, kInternetSections> read;
  // Each place keeps only a data set: any other stored object there reads as none.
  for (auto& set : read) set.reset(ReadDataSetFromStream(stream));
  // The old data sets are destroyed here, so pointers got earlier from GetSection are no longer
  // valid.
  fSections = std::move(read);
}

void TInternetResults::WriteTo(CStream_AC& stream) const {
  TNotebookResults::WriteTo(stream);
  // An absent section still takes its place in the record, which keeps the later ones in the order
  // ReadFrom expects.
  for (const auto& set : fSections) stream.WriteObject(set.get());
}

void TInternetResults::SetSectionText(InternetSection section, const std::string& text) {
  std::unique_ptr<TDataSet>& set = fSections[size_t(section)];
  if (set == nullptr) set = std::make_unique<TDataSet>(GetOwner(), int32_t(section) + 1);
  TBlockStream& data = set->DataStream();
  // Emptying the stream first keeps the tail of a longer old text from surviving: 4 bytes written
  // over 10 would leave 6 behind. An empty text ends with size 0.
  data.SetSize(0);
  data.SetPosition(0);
  if (!text.empty()) data.WriteBytes(text.data(), int64_t(text.size()));
  data.Flush();
}

std::string TInternetResults::GetSectionText(InternetSection section) const {
  TDataSet* set = GetSection(section);
  if (set == nullptr) return {};
  TBlockStream& data = set->DataStream();
  std::string text(size_t(data.GetSize()), '\0');
  // The position may be anywhere, for instance at the end after a write, so reading starts by
  // going back to 0.
  data.SetPosition(0);
  if (!text.empty()) data.ReadBytes(text.data(), int64_t(text.size()));
  return text;
}

InternetText ComposeInternetText(const TInternetResults& results, const InternetSectionsShown& shown,
                                 std::optional<InternetSection> reveal) {
  InternetText out;
  if (const TTitleFormat* title = results.GetTitleFormat(); title != nullptr && title->IsShown()) {
    out.text = std::string(title->GetTitle()) + "\r\r";
    out.titleEnd = int64_t(out.text.size());
  }
  // Indexed by section value, so the order must follow the InternetSection enum.
  static constexpr const char* kHeadings[kInternetSections] = {"\r--- Query ---\r\r", "\r--- Log ---\r\r",
                                                               "\r--- Header ---\r\r", "\r--- Results ---\r\r"};
  const bool othersShown =
      shown[InternetSection::kQuery] || shown[InternetSection::kLog] || shown[InternetSection::kHeader];
  for (int s = 0; s < kInternetSections; ++s) {
    const auto section = InternetSection(s);
    if (!shown[section]) continue;
    // The results shown alone need no heading to tell them from the rest.
    if (section != InternetSection::kResults || othersShown) out.text += kHeadings[s];
    // Taken after the heading, so the offset is that of the text itself: with no title and the log
    // first, its 14-character heading gives 14. A hidden section is skipped above and leaves -1.
    if (reveal == section) out.reveal = int64_t(out.text.size());
    out.text += results.GetSectionText(section);
  }
  return out;
}

void WriteDataSetByte(TDataSet& set, uint8_t byte) { set.DataStream().WriteByte(byte); }

void RegisterInternetResultsClasses() { RegisterClass<TInternetResults>("TInternetResults", kInternetResultsClassID); }
