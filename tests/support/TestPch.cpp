// The source the test suites' shared precompiled header is built with; it has no code of its own.
