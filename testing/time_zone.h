#pragma once
// The local time of a test's clock: TZ set for the test's length and put
// back after it, so that a case about the clocks going forward or back finds
// the zone it was written for, whatever the machine's.

#include <cstdlib>
#include <ctime>
#include <string>

struct ScopedTimeZone {
    explicit ScopedTimeZone(const char* zone) {
        const char* old = std::getenv("TZ");
        hadZone = old != nullptr;
        if (hadZone) oldZone = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone() {
        if (hadZone)
            ::setenv("TZ", oldZone.c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

    bool hadZone = false;
    std::string oldZone;
};
