/*
 * Gives tests controlled surroundings and byte-level file helpers. The objects that change
 * something outside themselves (a folder, a child process, the process's file size limit) do so in
 * their constructors and undo it in their destructors, so a test scopes the effect with a block.
 * The spoiling helpers build on one another: a marker is turned into an offset, and the file is
 * read whole, altered in memory and written back under a shifted date. File helpers report trouble
 * by throwing std::runtime_error, which fails the test that called them.
 */
#include "tests/support/TestSupport.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace quillon::test {

TempDir::TempDir() {
  std::random_device rd;
  const char* home = std::getenv("HOME");
  std::filesystem::path base = home ? std::filesystem::path(home) : std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path p = base / ("tmp-" + std::to_string(rd()));
    // create_directories answers true only when it made the folder, so a name already taken leads
    // to another number instead of a shared folder.
    if (std::filesystem::create_directories(p)) {
      fPath = p;
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(fPath, ec);
}

long EndedProcess() {
  pid_t child = ::fork();
  // _exit skips the exit handlers and the flushing of stdio buffers that the child copied from the
  // test process.
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return long(child);
}

RunningProcess::RunningProcess() {
  pid_t child = ::fork();
  if (child == 0) {
    // pause returns after a handled signal, hence the loop; the child must never run on into the
    // test's code.
    for (;;) ::pause();
  }
  fPid = long(child);
}

RunningProcess::~RunningProcess() {
  ::kill(pid_t(fPid), SIGKILL);
  ::waitpid(pid_t(fPid), nullptr, 0);
}

FileSizeLimit::FileSizeLimit(long bytes) {
  // Without this the process would be killed by the signal of an oversized write.
  fOldHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("getrlimit");
  fOldCurrent = limit.rlim_cur;
  // Only the soft limit is lowered. The hard one stays, so the destructor may raise the soft limit
  // again without privileges.
  limit.rlim_cur = rlim_t(bytes);
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit");
}

FileSizeLimit::~FileSizeLimit() {
  struct rlimit limit;
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = rlim_t(fOldCurrent);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, fOldHandler);
}

std::filesystem::path SourcePath(const std::string& relative) {
  std::filesystem::path base = QUILLON_SOURCE_DIR;
  // Joining an empty name would leave a trailing separator on the path.
  return relative.empty() ? base : base / relative;
}

std::filesystem::path DataPath(const std::string& relative) {
  const char* env = std::getenv("QUILLON_TEST_DATA");
  // CTest names the folder; a suite run by hand finds it in the source tree it was built from.
  std::filesystem::path base = env ? std::filesystem::path(env) : SourcePath("tests/data");
  return relative.empty() ? base : base / relative;
}

std::string ReadFileBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFileBytes(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + p.string());
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string SpoilFileAt(const std::filesystem::path& path, size_t at, Spoiling how, size_t count) {
  std::string bytes = ReadFileBytes(path);
  // The check holds for cutting short too: with the default count, at least 64 bytes must follow
  // the cut.
  if (at + count > bytes.size()) throw std::runtime_error("too short to spoil: " + path.string());
  if (how == Spoiling::kCutShort) bytes.resize(at);
  else bytes.replace(at, count, std::string(count, 'X'));
  // Read before the write, which sets a new date itself. Counting from the old date makes the
  // change visible however coarse the file system's times are.
  const auto written = std::filesystem::last_write_time(path);
  WriteFileBytes(path, bytes);  // in place
  std::filesystem::last_write_time(path, written + std::chrono::seconds(2));
  return bytes;
}

std::string SpoilFileAfter(const std::filesystem::path& path, const std::string& marker, Spoiling how) {
  const size_t at = ReadFileBytes(path).find(marker);
  if (at == std::string::npos) throw std::runtime_error("the marker is not in " + path.string());
  return SpoilFileAt(path, at + 1500, how);
}

const SpoiledSaveCase kSpoiledSaveCases[4] = {
    {"cut short, Save As", Spoiling::kCutShort, false},
    {"written into, Save As", Spoiling::kWrittenInto, false},
    {"cut short, Save a Copy", Spoiling::kCutShort, true},
    {"written into, Save a Copy", Spoiling::kWrittenInto, true},
};

// A byte is complete at its second digit, and other characters are skipped even between the two:
// "1 A" gives the single byte 26. An odd last digit is dropped.
std::string HexBytes(const std::string& hex) {
  std::string out;
  int nibble = -1;
  for (char c : hex) {
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else continue;
    if (nibble < 0) {
      nibble = v;
    } else {
      out.push_back(char(nibble * 16 + v));
      nibble = -1;
    }
  }
  return out;
}

std::string ToHex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out.push_back(' ');
    // Without the cast a signed char such as 0xFF would give a negative index.
    out.push_back(digits[uint8_t(bytes[i]) >> 4]);
    out.push_back(digits[uint8_t(bytes[i]) & 15]);
  }
  return out;
}

::testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return ::testing::AssertionSuccess();
  size_t at = 0;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) ++at;
  // When one string begins the other, the difference is at the shorter one's length: 2 for "AB"
  // and "ABC".
  return ::testing::AssertionFailure() << "lengths " << got.size() << " and " << expected.size()
                                       << ", first difference at " << at;
}

}  // namespace quillon::test
