#pragma once
// kvarnis-tel check: the findings of a whole directory file, one a line in
// the form compilers use, and a line that sums them up.
#include <string>
#include <string_view>

namespace kvtel {

struct TCheckOutput {
    std::string Text;  // UTF-8, every line ended by LF
    int Status;        // 0: nothing hides or loses an entry; 1: something does
};

// name: the file as the keeper named it, for the findings; bytes: its
// content.
TCheckOutput CheckBytes(std::string_view name, std::string_view bytes);

}  // namespace kvtel
