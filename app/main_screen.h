#pragma once

#include "store/real.h"

// The opening screen: banner, credit lines, the time-on-line prompt with its
// blank field, the month's total when there is one, and the key legend.
// Leaves the cursor at (50, 16) in yellow on blue.
void drawMainScreen(Real monthTotal);
