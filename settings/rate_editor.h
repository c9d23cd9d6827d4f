#pragma once

// Which of the two rates kept in MARLEK.CFG the rate editor changes.
enum class RateChoice { hourly, surcharge };

// Shows the chosen rate in a dollar field and lets the user step it by a
// dollar (PgUp/PgDn) or a cent (Up/Down) until ENTER, which saves all three
// settings: the edited rate, and the other rate and the data directory as read.
void editRate(RateChoice choice);
