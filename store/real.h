#pragma once

// Money, rates, charges and the ordering key are reals. A double holds more
// than the 40-bit significand the files were designed around; that only shows
// from the 12th significant digit on, beyond every text form we write.
using Real = double;
