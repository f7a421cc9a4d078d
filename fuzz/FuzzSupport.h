// What every fuzz target shares. A target is one reader of outside data driven by arbitrary
// bytes: it defines LLVMFuzzerTestOneInput; LLVMFuzzerInitialize (FuzzSupport.cpp) prepares the
// process for every target.
// The same target source is linked into a libFuzzer program (clang, QUILLON_FUZZ) and into the
// plain replay driver (ReplayMain.cpp) that CTest runs over the saved corpus and reproducers.
//
// What counts as a fault: a reader answers bad bytes with CException_AC (the program's failure,
// which the user sees as a message), and RunReader lets that pass. A crash, a sanitizer report,
// a broken contract (std::logic_error), an allocation sized by the input (std::bad_alloc,
// std::length_error) or any other exception escapes and stops the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/Exceptions.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace quillon::fuzz {

// Once per process: a throw-away home (nothing touches the user's settings), headless Qt, alerts
// answered silently with their default button, the residue and alphabet tables, the views
// resource file open (for messages), the stored classes registered and the text engine's
// comment codec installed.
void PrepareFuzzProcess();

// Writes the input to this process's scratch file with the name given (a fresh copy each call)
// and answers its path. The scratch folder goes when the process ends.
std::string WriteScratchFile(const uint8_t* data, size_t size, const std::string& name);

// Runs a reader on one input; the program's own failures are the expected answer to bad bytes.
template <class Reader>
void RunReader(Reader&& reader) {
  try {
    reader();
  } catch (const CException_AC&) {
  }
}

}  // namespace quillon::fuzz
