/*
 * Serves key codes from a queue filled ahead of time, or from the terminal when no script is in
 * use. Once scripting starts, an empty queue throws rather than falling back to the terminal,
 * until clearScriptedKeys resets both variables.
 */
#include "console/keyboard.h"

#include <deque>

#include "console/scripted_keys.h"

#include "console/terminal.h"

namespace {

std::deque<int> scriptedKeys;
bool scriptInUse = false;

}  // namespace

int readKey() {
    if (scriptInUse) {
        if (scriptedKeys.empty()) throw KeysExhausted{};
        const int code = scriptedKeys.front();
        scriptedKeys.pop_front();
        return code;
    }
    // With neither a script nor a terminal there is nothing to wait for.
    if (!terminalActive()) throw KeysExhausted{};
    presentScreen();
    return readTerminalKey();
}

void scriptKeys(std::initializer_list<int> codes) {
    scriptInUse = true;
    scriptedKeys.insert(scriptedKeys.end(), codes.begin(), codes.end());
}

void scriptText(std::string_view text) {
    scriptInUse = true;
    // Byte 0x82 must be queued as 130, not as a negative int where char is signed.
    for (char c : text) scriptedKeys.push_back(static_cast<unsigned char>(c));
}

void clearScriptedKeys() {
    scriptedKeys.clear();
    scriptInUse = false;
}

bool keysScripted() { return scriptInUse; }
