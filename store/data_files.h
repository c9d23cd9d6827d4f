#pragma once
// Every file the program keeps, each name spelt here once: the configuration
// in the current directory, and in the data directory (the configuration's
// third line, put verbatim in front of the names) the log, its replacement
// while a rewrite writes it, the lock of every rewrite there and the open
// sessions. A merge of
// a log of any name puts its replacement and takes its lock beside it. Each
// is found whatever its letter case (store/file_names.h). The printer's
// LPT1, a device's name in the current directory, is the console's
// (console/printer.h).

#include <string>

#include "store/rate_settings.h"

// The configuration, and its replacement while a save writes it: the new
// contents are written beside the file first, so a save that fails leaves
// the old file whole.
inline constexpr char configName[] = "MARLEK.CFG";
inline constexpr char configTempName[] = "MARLEK.TMP";
// The log, and its replacement while a recording, a delete or a merge
// writes it.
inline constexpr char logName[] = "MARLEK.DAT";
inline constexpr char sortName[] = "SORTFILE.DAT";
// Locked through every rewrite of a file of its directory (store/file_lock.h).
inline constexpr char lockName[] = "MARLEK.LCK";
// The open sessions (store/session_file.h), and their replacement while a
// start or a stop writes them, in a turn of the log's lock.
inline constexpr char sessionsName[] = "MARLEK.ON";
inline constexpr char sessionsTempName[] = "SESSIONS.TMP";
// A synced log's (store/sync_state.h): in the data directory the machine id
// and the synced folder, and how far this machine applied each journal, each
// with its replacement while rewritten; in the synced folder each machine's
// journal, MACHINE.JNL (store/journal.h), and its replacement while
// `sync --compact` rewrites it, MACHINE.TMP.
inline constexpr char syncSettingName[] = "MARLEK.SYN";
inline constexpr char syncSettingTempName[] = "SYNCFILE.TMP";
inline constexpr char positionsName[] = "MARLEK.POS";
inline constexpr char positionsTempName[] = "POSFILE.TMP";
inline constexpr char journalExtension[] = ".JNL";
inline constexpr char journalTempExtension[] = ".TMP";

std::string logPath(const RateSettings& settings);
std::string sortPath(const RateSettings& settings);
std::string sessionsPath(const RateSettings& settings);
std::string sessionsTempPath(const RateSettings& settings);
// SORTFILE.DAT in the directory of the file at path.
std::string sortPathBeside(const std::string& path);
// The lock in the directory that prefix names ("" for the current one, else
// with its trailing "/").
std::string lockPath(const std::string& directoryPrefix);
