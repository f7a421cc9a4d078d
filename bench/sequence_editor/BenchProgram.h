// The program's start-up steps that a sequence document needs, for the benchmark programs: the
// views resource file (messages and alphabets), preferences and data folders of the run's own
// (so that the user's are left alone), the classes and the hooks. Done once per program.
#pragma once

void PrepareProgramForBench();
