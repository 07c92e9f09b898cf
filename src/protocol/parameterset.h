// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <array>
#include <optional>

// The main-source priority, as the controller codes it (register 1012, the
// status block's first byte, the parameter block's last) and as the
// parameter screen and the configuration file number it (Option1, Option2,
// Option3).
namespace priority {

constexpr int kCodeSource1 = 3; // source I is the main source: Option1
constexpr int kCodeSource2 = 2; // source II is the main source: Option2
constexpr int kCodeNoMain = 1;  // no main source: Option3

// The option number of a controller code: 3, 2, 1 give 1, 2, 3; any other
// code has none.
std::optional<int> optionOfCode(int code);
// The controller code of an option number: 1, 2, 3 give 3, 2, 1; any other
// number (none selected) gives 0.
int codeOfOption(int option);

} // namespace priority

// The seven settable parameters of the controller, as values: what a
// parameter read gives, what the parameter screen holds (its bars, its
// AC-system list and its options) and what a configuration file keeps.
struct ParameterSet
{
    int abnormal1Delay = 0; // s, register 1006
    int abnormal2Delay = 0; // s, register 1007
    int stopDelay = 0;      // s, register 1008
    int overVoltage = 0;    // V, register 1009
    int underVoltage = 0;   // V, register 1010
    // Register 1011 and the index of AC_Combo: 0 single phase two wire,
    // 1 three phase four wire.
    int acSystem = 0;
    // 1 Option1 (source I main), 2 Option2 (source II main), 3 Option3 (no
    // main); 0 when none is selected. Register 1012 holds its code.
    int priorityOption = 0;

    int priorityCode() const { return priority::codeOfOption(priorityOption); }

    friend bool operator==(const ParameterSet &a, const ParameterSet &b)
    {
        return a.abnormal1Delay == b.abnormal1Delay && a.abnormal2Delay == b.abnormal2Delay
               && a.stopDelay == b.stopDelay && a.overVoltage == b.overVoltage && a.underVoltage == b.underVoltage
               && a.acSystem == b.acSystem && a.priorityOption == b.priorityOption;
    }
    friend bool operator!=(const ParameterSet &a, const ParameterSet &b) { return !(a == b); }
};

// The six phase-voltage corrections (registers 1000..1005), in register
// order.
struct CorrectionSet
{
    enum Phase { Corr1A, Corr1B, Corr1C, Corr2A, Corr2B, Corr2C, PhaseCount };
    std::array<int, PhaseCount> value{};

    friend bool operator==(const CorrectionSet &a, const CorrectionSet &b) { return a.value == b.value; }
    friend bool operator!=(const CorrectionSet &a, const CorrectionSet &b) { return !(a == b); }
};

// The controller's software version byte (tenths) as the tool shows it, in
// the shortest form of the system's locale: 12 is 1.2, 10 is 1.
QString versionText(int tenths);
