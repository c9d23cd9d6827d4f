/*
 * Reads terminfo through ncurses' global cur_term: loadTerminfo sets it, the lookups read it and
 * unloadTerminfo frees it, so lookups belong between the two. Strings come back as copies that
 * outlive the entry.
 */
#include "console/terminfo.h"

#include <term.h>

#include <cstring>

namespace {

// tigetstr answers -1 for a name that is no string capability, null for an absent one.
bool present(const char* value) {
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

std::string withoutPadding(const char* value) {
    std::string out;
    for (const char* p = value; *p != 0; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* end = std::strchr(p, '>');
            if (end != nullptr) {
                p = end;
                continue;
            }
        }
        out += *p;
    }
    return out;
}

}  // namespace

bool loadTerminfo(const char* term) {
    int status = 0;
    // With a status pointer setupterm returns an error; with null it would print a message and
    // exit.
    return setupterm(term, -1, &status) == 0;
}

std::string terminfoString(const char* name) {
    const char* value = tigetstr(name);
    return present(value) ? withoutPadding(value) : "";
}

std::string terminfoString(const char* name, int parameter) {
    const char* value = tigetstr(name);
    if (!present(value)) return "";
    const char* filled = tiparm(value, parameter);
    return filled != nullptr ? withoutPadding(filled) : "";
}

int terminfoNumber(const char* name) { return tigetnum(name); }

void unloadTerminfo() {
    if (cur_term == nullptr) return;
    del_curterm(cur_term);
    cur_term = nullptr;
}
