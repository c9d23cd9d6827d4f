#pragma once
// An allowance as check and status take it on the command line and show it
// (store/allowance.h).

#include <cstdint>
#include <string>

#include "cli/arguments.h"
#include "cli/text_output.h"
#include "store/allowance.h"

struct AllowanceOptions {
    std::int64_t limitCents = 0;  // --limit; 0: none given
    int warnPercent = 80;         // --warn
    bool warnGiven = false;
    int monthStarts = 0;  // --month-starts; 0: calendar months
};

// --limit AMOUNT (code 'l'), --warn PERCENT ('w') and --month-starts DAY
// ('m'); false for another code.
bool takeAllowanceOption(Arguments& args, int code, AllowanceOptions& options);
Allowance allowanceOf(const AllowanceOptions& options);

// "$31.20 of $40.00 (78%)".
std::string allowanceText(const AllowanceFigures& figures);
// The same, then ", on course for $44.10 by 2027-01-13 (estimate)".
std::string allowanceLine(const AllowanceFigures& figures);
// ,"percentage":78,"allowance":{"spent":31.20,"limit":40.00,"remaining":8.80,
// "course":44.10,"from":"2026-12-14","to":"2027-01-13","state":"below"}: the
// fields after the others of a JSON object on one line.
void putAllowanceJson(TextOutput& out, const AllowanceFigures& figures);
