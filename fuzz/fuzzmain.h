// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// The input as bytes without a copy.
inline QByteArray fuzzInput(const std::uint8_t *data, std::size_t size)
{
    return QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
}

// A property that did not hold is a finding: say which and stop, so libFuzzer
// keeps the input as a crash file.
inline void failOn(const QString &failure)
{
    if (failure.isEmpty())
        return;
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", failure.toUtf8().constData());
    std::abort();
}
