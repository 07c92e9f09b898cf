// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QStringList>

class ParameterScreen;

// Everything the user can set on the parameter screen: the selected priority
// option (1..3, 0 for none), the AC system, the five displays and the five
// bars; to compare before and after an exchange that must leave it alone (or
// set it to a known state).
struct ParameterState
{
    int option = 0;
    int acSystem = -1;
    QStringList displays;
    QList<int> bars;
    bool operator==(const ParameterState &o) const
    {
        return option == o.option && acSystem == o.acSystem && displays == o.displays && bars == o.bars;
    }
};
char *toString(const ParameterState &s);
ParameterState parameterState(const ParameterScreen &screen);
