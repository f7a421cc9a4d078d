/*
 * Gives the sequence-file tests their fixture: residue tables and the message resources are ready
 * before a test body runs. Helpers put text into the scratch folder for the detector, and reduce
 * sequences to letters and a checksum that tests compare with expected values.
 */
#include "tests/sequence/SequenceFileTestSupport.h"

#include <cstdio>

#include "platform/files/Files.h"
#include "platform/resources/Resources.h"
#include "sequence/InterchangeFormats.h"
#include "sequence/Sequence.h"
#include "sequence/SequenceTextFiles.h"

namespace quillon::test {

void SequenceFileTest::SetUp() {
  PrepareResidueTables();
  fResources = OpenResourceFileOrThrow(QUILLON_VIEWS_RSRC, fsRdPerm);
}

void SequenceFileTest::TearDown() {
  // The field starts at -1, so a fixture that opened no resource file closes nothing.
  if (fResources >= 0) CloseResFile(fResources);
}

std::filesystem::path SequenceFileTest::Write(const std::string& name, const std::string& bytes) {
  const auto path = Dir() / name;
  WriteFileBytes(path, bytes);
  return path;
}

int32_t SequenceFileTest::ClassifyText(const std::string& text) {
  return ClassifySequenceFile('TEXT', SpecFromPath(Write("classify.txt", text)));
}

std::string SequenceFileTest::Letters(TSequence* sequence) {
  const int32_t n = sequence->GetLength(kLockAnalysis);
  std::string bytes(size_t(n), '\0');
  if (n > 0) sequence->GetResidues(bytes.data(), n, 0, kLockAnalysis);
  std::string letters;
  letters.reserve(bytes.size());
  // Gaps, digits and '*' are dropped but case is kept, so "AC-g*" gives "ACg" and the result may
  // be shorter than GetLength.
  for (char c : bytes)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) letters.push_back(c);
  return letters;
}

std::string SequenceFileTest::Crc(const std::string& text) {
  char buffer[16];
  // Zero padding keeps eight digits, so the string compares directly: "123456789" gives
  // "CBF43926".
  std::snprintf(buffer, sizeof buffer, "%08X",
                ResidueCRC32(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
  return buffer;
}

std::string SequenceFileTest::Gunzip(const std::filesystem::path& path) {
  const std::string command = "gzip -dc '" + path.string() + "'";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  std::string bytes;
  char buffer[1 << 16];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) bytes.append(buffer, n);
  ::pclose(pipe);
  return bytes;
}

}  // namespace quillon::test
