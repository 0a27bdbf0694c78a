#pragma once
// A stand-in for the symbol font of the command buttons.
//
// The buttons show their pictures as characters of "Wingdings" ("$" "(" ")"
// "J" "2" "=" "!"). Some systems (Wine's own wingding.ttf among them) have a
// "Wingdings" without those pictures and would draw boxes. On such a system
// the program registers its own small symbol font "Kvarnis Symbols" (an
// RCDATA resource) privately, and every TFont named "Wingdings" creates its
// HFONT from it. TFont::Name() stays "Wingdings": descriptions and
// properties do not change, only the face handed to CreateFontW.

#include <string>

// Called once at start-up, before the first window is made. Safe to call
// again: the check and the registration happen once.
void InstallSymbolFontStandIn();

// The face CreateFontW should be given for a font named `name` (Windows-1251
// bytes, as TFont keeps it): "Kvarnis Symbols" for "Wingdings" once the
// stand-in is installed, else `name` itself.
std::string SubstitutedFontFace(const std::string& name);
