// Quillon: a workbench for molecular biologists.
#include "main/Startup.h"

int main(int argc, char** argv) { return RunQuillon(argc, argv); }
