#pragma once
// A stand-in for the symbol font of the command buttons.
//
// The buttons show their pictures as characters of "Wingdings" ("$" "(" ")"
// "J" "2" "=" "!"). Some systems (Wine's own wingding.ttf among them) have a
// "Wingdings" without those pictures and would draw boxes. On such a system
// the program registers its own small symbol font "Kvarnis Symbols" (the
// RCDATA resource KVARNIS_SYMBOLS of the exe) privately, and every TFont
// named "Wingdings" creates its HFONT from it. TFont::Name() stays
// "Wingdings": descriptions and properties do not change, only the face
// handed to CreateFontW; captions are still the same characters drawn in the
// font's colour.

#include <string>
#include <string_view>

// Called once at start-up, before the first window is made: if "Wingdings"
// here lacks any of the seven pictures, installs the stand-in. Quietly does
// nothing when the stand-in is not needed or cannot be had (no resource, a
// font the system refuses): the buttons then keep "Wingdings".
void InstallSymbolFontStandIn();

// The face CreateFontW is given for a font named `name` (Windows-1251 bytes,
// as TFont keeps it): "Kvarnis Symbols" for "Wingdings" (in any letter case)
// while the stand-in is installed, else `name` itself.
std::string SubstitutedFontFace(const std::string& name);

namespace symfont {

// The caption characters of the seven command buttons.
inline constexpr std::string_view kCommandSymbols = "$()J2=!";
inline constexpr const char* kStandInFace = "Kvarnis Symbols";
inline constexpr const char* kSymbolFace = "Wingdings";

// True when a symbol font asked for by `face` comes back as that face and has
// a glyph for each of the seven characters (looked up at U+F000 + code, as
// the text calls do for a symbol font).
bool FontHasCommandSymbols(const char* face);

// The bytes of the resource KVARNIS_SYMBOLS of the exe; empty without one.
std::string_view EmbeddedSymbolFont();

// The work of InstallSymbolFontStandIn with its two findings given: whether
// the stand-in is needed, and the font file. Registers the font for this
// process only, checks that it now draws the seven characters, and only then
// turns the substitution on. True when the stand-in is in place (also when it
// already was).
bool InstallStandIn(bool needed, std::string_view fontFile);

bool StandInInstalled();

// Turns the substitution off and unregisters the font. Fonts whose handle was
// made meanwhile keep it; new ones get "Wingdings" again.
void RemoveStandIn();

}  // namespace symfont
