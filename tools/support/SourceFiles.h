// What the build-time tools share in reading their readable sources: whole files, the data lines of
// a manifest or source (TAB-separated, '#' comments), their "--name value" options and the way a
// tool reports a failure ("<tool>: <what>" on standard error, exit code 1).
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The file's bytes as they stand; throws std::runtime_error "cannot read <path>".
std::string ReadWholeFile(const std::filesystem::path& path);

// Calls each with every line of the text that is neither empty nor a comment (a '#' first). Lines
// end at '\n'; the last one needs none.
void ForEachDataLine(const std::string& text, const std::function<void(const std::string&)>& each);

// The TAB-separated fields of a line; a TAB at the very end adds no empty field.
std::vector<std::string> SplitFields(const std::string& line);

// The values of the "--name value" pairs of the command line, keyed by "--name"; a later pair wins,
// and a last word without its value is passed over.
std::map<std::string, std::string> ReadOptions(int argc, char** argv);

// Runs the tool's body and answers its exit code; an exception it throws is reported as
// "<tool>: <what>" and answers 1.
int RunTool(const char* tool, const std::function<int()>& body);
