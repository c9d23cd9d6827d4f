#pragma once

#include "store/clock.h"

// The program's one loop: draw the main screen, take the time on line, and
// record it or open the browser or the defaults menu, until ENTER on an empty
// field. stamp is the start-up date and time for the whole run.
void runMainLoop(const ClockStamp& stamp);
