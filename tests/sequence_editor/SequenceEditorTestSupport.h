// The fixtures of the sequence-document suites: the program prepared as it starts (its views
// file, classes and hooks, the sequence services among them), a scratch folder, documents made
// and read back without windows, and an application with the program's services for the suites
// that drive windows (Qt, headless).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/Quillon.h"
#include "platform/core/Streams.h"
#include "tests/support/TestSupport.h"

class TSequence;
class TSequenceDocument;
class TSequenceDocumentView;
class TSequenceTree;
class TWindow;

namespace quillon::test {

// AddressSanitizer holds freed memory back for a while, so the process's peak says nothing about
// what the code keeps in a sanitizer build.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kMemoryIsMeasured = false;
#else
constexpr bool kMemoryIsMeasured = true;
#endif
// The process's peak resident memory (KB) since the last reset.
void ResetPeakMemory();
long PeakMemoryKB();

// Every stored byte of the residues.
std::string ResiduesOf(TSequence& sequence);
// The letters of the residues, upper case, without gaps.
std::string LettersOf(TSequence& sequence);

class SequenceDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& Dir() const { return fDir.Path(); }
  // A document of the kind without a file or windows.
  static std::unique_ptr<TSequenceDocument> NewDocument(int32_t kind);
  // Appends a sequence of the residues (as the editor appends a new entry).
  static TSequence* AddSequence(TSequenceDocument& document, const std::string& name, const std::string& residues);
  // A saved document opened again from its file, without windows.
  static std::unique_ptr<TSequenceDocument> OpenDocument(const std::filesystem::path& path, int32_t kind);
  // The decompressed E. coli genome of the test data, written into the scratch folder.
  std::filesystem::path GenomeFile();

 private:
  TempDir fDir;
};

// With an application that has the program's services and a menu bar.
class SequenceWindowTest : public SequenceDocumentTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Whether the command is enabled for the front window's target chain now.
  bool IsEnabled(int32_t command);
  // A new DNA document in its window, in front and settled, holding the sequences (name, residues).
  TSequenceDocument* NewDNAWindow(const std::string& title,
                                  const std::vector<std::pair<std::string, std::string>>& sequences);
  // The editor of a document's window.
  static TSequenceDocumentView* EditorIn(TSequenceDocument* document);

  std::unique_ptr<TQuillon> fApp;
};

}  // namespace quillon::test
