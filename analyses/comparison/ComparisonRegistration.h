// The class registration of the sequence comparison analyses. The program's start-up calls it
// once, before any document opens; it calls the registration routine of every comparison unit.
#pragma once

void RegisterComparisonClasses();
