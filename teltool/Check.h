#pragma once
// kvarnis-tel check: the findings of a whole directory file, one a line in
// the form compilers use, and a line that sums them up.
#include <string>
#include <string_view>

#include "FileLayer.h"
#include "PiecedFile.h"

namespace kvtel {

struct TCheckOutput {
    std::string Text;  // UTF-8, every line ended by LF
    int Status;        // 0: nothing hides or loses an entry; 1: something does
};

// name: the file as the keeper named it, for the findings; bytes: its
// content.
TCheckOutput CheckBytes(std::string_view name, std::string_view bytes);

// The same of a file read in pieces: what it holds is bounded by what the
// program keeps of the file (limits: the tests make pieces and lines held
// whole small). Raises EInOutError where reading fails.
TCheckOutput CheckSource(std::string_view name, kvdir::TByteSource& file, const TPiecedLimits& limits = {});

}  // namespace kvtel
