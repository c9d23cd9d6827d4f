#include "settings/defaults_menu.h"

// Placeholder until the menu lands: reports done at once.
void runDefaultsMenu(bool& done) { done = true; }
