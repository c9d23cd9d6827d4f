#pragma once

#include <cstdint>
#include <string_view>

#include "store/real.h"

// The cost of the logged entries of that month of that year; 0 without a log.
void computeMonthTotal(Real& monthTotal, std::string_view monthName, std::uint16_t year);
