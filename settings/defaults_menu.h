#pragma once

// The defaults menu opened by F2. done comes back true when the user leaves
// it with ENTER, false after each rate edit so the caller shows it again.
void runDefaultsMenu(bool& done);
