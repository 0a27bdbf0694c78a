#pragma once
// kvarnis-tel fix: a hand-made directory with its mechanical faults mended
// (encoding, line ends, case, Latin letters, «Ё», trailing blanks, control
// characters), every other byte of it as it was, and what is left listed as
// the check lists it.
#include <string>
#include <string_view>

namespace kvtel {

struct TFixOutput {
    std::string Directory;  // the mended text, Windows-1251
    std::string Messages;   // UTF-8: the check of the mended text, then what was mended
    int Status;             // 0: the mended text passes the check; 1: errors remain
};

// name: the file as the keeper named it; shownAs: the name the findings of
// the mended text are given (they count its lines); bytes: the file's
// content.
TFixOutput FixBytes(std::string_view name, std::string_view shownAs, std::string_view bytes, bool keepYo);

}  // namespace kvtel
