// SPDX-License-Identifier: MIT
#pragma once

#include "datamap.h"

// What one tick of the poll read: each block with whether its reply was good
// in this tick (a block that was not good keeps default values).
struct PollReading
{
    bool measurementGood = false;
    bool delayGood = false;
    bool statusGood = false;
    datamap::MeasurementBlock measurement;
    datamap::DelayBlock delay;
    datamap::StatusBlock status;

    // Every live block came good in this tick.
    bool complete() const
    {
        return measurementGood && delayGood && statusGood
               && measurement.decoded == datamap::MeasurementBlock::FieldCount;
    }
};
