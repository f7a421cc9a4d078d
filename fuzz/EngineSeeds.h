// Seeds made with the styled-text engine, in a file of their own: the engine's font record and
// the drawing library's share a name, so the engine's headers stay out of the seed maker.
#pragma once

#include <string>

// The engine's keyed data of a document with styled runs, a tab, a bordered and bulleted
// paragraph, a rule and a plain paragraph.
std::string StyledEngineDocument();
