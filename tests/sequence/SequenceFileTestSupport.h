// The fixture of the sequence-file tests: the alphabet tables and the views resource file (for
// the messages) loaded, a scratch folder, a document stand-in and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/Types.h"
#include "tests/sequence/SequenceTestSupport.h"
#include "tests/support/TestSupport.h"

class TSequence;

namespace quillon::test {

class SequenceFileTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  MemorySequenceHost& Host() { return fHost; }
  const std::filesystem::path& Dir() const { return fDir.Path(); }
  std::filesystem::path Write(const std::string& name, const std::string& bytes);
  // The detector's answer for a file holding the text.
  int32_t ClassifyText(const std::string& text);
  // The sequence's residues, ungapped and upper case, letters only.
  static std::string Letters(TSequence* sequence);
  static std::string Crc(const std::string& text);  // "%08X" of the CRC-32
  // The bytes of a gzip file (through the system's gzip).
  static std::string Gunzip(const std::filesystem::path& path);

 private:
  MemorySequenceHost fHost;
  TempDir fDir;
  int16_t fResources = -1;
};

}  // namespace quillon::test
