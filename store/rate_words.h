#pragma once
// What a line reader keeps of the rate words it read (store/log_file.h).

#include <cstddef>
#include <cstdint>

#include "store/real.h"

// The rates of a log repeat from line to line, so the words recently read are
// kept with their values; each reader (each thread) has its own.
// The writer's exponent form of a word's value set against the word.
enum WordForm : std::uint8_t {
    unsureForm,   // not worked out: format the value to tell
    blankedForm,  // the form is a blank, then the word
    bareForm,     // the form is the word
    otherForm,    // neither, and the form is one word, a blank or none before it
};

struct RateWords {
    static constexpr std::size_t wordLength = 24;
    struct Slot {
        std::uint64_t text[wordLength / 8] = {};
        std::size_t length = 0;
        Real value = 0;
        // How the writer writes value beside the word (WordForm): the line
        // check (inWritersForm) then needs no formatting. It belongs to the
        // word's bytes: 12.5 and 1.2500000000E+01 are one value.
        std::uint8_t form = 0;
    };
    Slot slots[64];
    // The hourly and the surcharge rate of the line read last, looked at
    // first: most lines repeat them.
    Slot last[2];
    // The bytes of the line that set last[], from its hourly rate to its
    // line end (CR LF or LF) included: a line that ends in the same bytes has
    // the same rates. Empty when last[] has changed since.
    static constexpr std::size_t tailRoom = 48;
    std::uint64_t tail[tailRoom / 8] = {};      // zeros behind the bytes
    std::uint64_t tailMask[tailRoom / 8] = {};  // all ones over the bytes
    std::size_t tailLength = 0;
};
