#pragma once
// `marlek sync`: the data directory joined to a synced folder (Syncthing,
// Dropbox, Nextcloud, or any folder a sync engine carries), where each
// machine keeps a journal of its own; what the sync is, its end, and the
// compaction of this machine's journal.

#include <string>
#include <string_view>

#include "cli/arguments.h"

struct SyncOptions {
    std::string folder;  // DIR: join it; empty: show the sync
    bool off = false;
    bool compact = false;
};

inline constexpr std::string_view syncUsage =
    "Usage: marlek sync [DIR | --off | --compact]\n"
    "Keeps the log of this data directory level with other machines' through DIR,\n"
    "a folder a sync engine carries (Syncthing, Dropbox, Nextcloud). The data\n"
    "directory itself (MARLEK.DAT, its lock) stays out of DIR and is never synced:\n"
    "DIR holds one journal a machine, MACHINE.JNL, written by that machine alone,\n"
    "so no two machines ever write one file and no conflict copy is made.\n"
    "\n"
    "With DIR, joins the data directory to it: only the entries the journals lack\n"
    "go into this machine's journal, and what they hold comes into the log. From\n"
    "then on every change of the log goes into the journal first, and every run\n"
    "folds in what the other machines' journals hold; a change made to MARLEK.DAT\n"
    "by hand is found and journaled as this machine's.\n"
    "Without arguments, folds in what is new and shows where the log syncs and\n"
    "what each machine's journal holds.\n"
    "\n"
    "Options:\n"
    "  --off         stop syncing; the log and the journals are left as they are\n"
    "  --compact     rewrite this machine's journal to what is still needed, once\n"
    "                every machine has applied it\n"
    "  -h, --help    show this help and exit\n"
    "\n"
    "Exit status: 0 done; 1 --compact while a machine has not applied the journal\n"
    "(nothing changed); 106 a damaged journal line (nothing written); 64 a usage\n"
    "error.\n";

Parsed parseSync(Arguments& args, SyncOptions& options);
int runSync(const SyncOptions& options);
