// SPDX-License-Identifier: MIT
#include "fuzzchecks.h"
#include "fuzzmain.h"

#include <QApplication>

namespace {
fuzzchecks::ConfigLoadRig *rig = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.qpa.*=false");
    // Lives for the whole run; libFuzzer leaves through exit(). Qt sees only
    // the program name, not libFuzzer's options.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    Q_UNUSED(argc);
    new QApplication(qtArgc, qtArgv);
    rig = new fuzzchecks::ConfigLoadRig;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    failOn(rig->check(fuzzInput(data, size)));
    return 0;
}
