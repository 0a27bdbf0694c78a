#include "vcl/FontSubst.h"

void InstallSymbolFontStandIn() {}

std::string SubstitutedFontFace(const std::string& name) { return name; }
