// A stand-in tapi32.dll for the tests of the call request. Each call of
// tapiRequestMakeCall appends one record to the file named by KV_TAPI_LOG
// and returns the number in KV_TAPI_RESULT (0 when unset).
//
// A record is one line: the four arguments separated by '|', each either
// '-' for null or its bytes in hex, so any byte the caller passes comes back
// exactly: "3132|-|-|-" for the address "12".
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
    char buffer[1024];
    const DWORD n = GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

std::string Field(LPCSTR s) {
    if (!s) return "-";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
        out += digits[*p >> 4];
        out += digits[*p & 15];
    }
    return out;
}

}  // namespace

extern "C" __declspec(dllexport) LONG WINAPI tapiRequestMakeCall(LPCSTR destAddress, LPCSTR appName,
                                                                 LPCSTR calledParty, LPCSTR comment) {
    const std::string log = Env("KV_TAPI_LOG");
    if (!log.empty()) {
        if (FILE* f = std::fopen(log.c_str(), "ab")) {
            const std::string record = Field(destAddress) + "|" + Field(appName) + "|" +
                                       Field(calledParty) + "|" + Field(comment) + "\n";
            std::fwrite(record.data(), 1, record.size(), f);
            std::fclose(f);
        }
    }
    const std::string result = Env("KV_TAPI_RESULT");
    return result.empty() ? 0 : std::strtol(result.c_str(), nullptr, 10);
}
