// The call request's wrapper under Wine.
#include "Tapi.h"

#include <gtest/gtest.h>

namespace {

TEST(CallRequest, AMissingLibraryOrEntryPointIsARefusal) {
    EXPECT_EQ(RequestMakeCall("2233445", L"kv-no-such-tapi.dll"), kTapiUnavailable);
    EXPECT_EQ(RequestMakeCall("2233445", L"kernel32.dll"), kTapiUnavailable);
    EXPECT_NE(kTapiUnavailable, 0);
}

}  // namespace
