// SPDX-License-Identifier: MIT
#include "fuzzchecks.h"
#include "fuzzmain.h"

// Passes each libFuzzer input to checkTextValue and aborts when a property fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    failOn(fuzzchecks::checkTextValue(fuzzInput(data, size)));
    return 0;
}
