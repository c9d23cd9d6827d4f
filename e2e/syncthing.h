#pragma once
// Two real Syncthing instances on this machine, for the tests of a synced
// folder: each its own home and folder, listening on 127.0.0.1 only, on
// ports free when the test starts (so runs in parallel do not meet), with
// global and local discovery, relays, NAT traversal, STUN, usage and crash
// reporting and upgrades off. Started by the test, stopped by their pids;
// driven through their REST interface.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <string>

struct SyncthingInstance {
    std::string name;  // "one", "two"
    std::string home;
    std::string folder;  // the folder it syncs, "marlek"
    std::string device;  // its device id
    std::string apiKey;
    int guiPort = 0;
    int listenPort = 0;
    pid_t pid = -1;
};

struct SyncthingPair {
    SyncthingInstance one;
    SyncthingInstance two;
    SyncthingPair() = default;
    ~SyncthingPair();  // stops both
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;
};

// Whether the syncthing program is there to run.
bool syncthingInstalled();

// Makes both homes and folders under root (root/one.home, root/one.sync,
// and the same for two), starts both and waits until they are connected.
testing::AssertionResult startSyncthingPair(SyncthingPair& pair, const std::string& root);
// Pauses (or resumes) the other device on each side: the machines apart.
testing::AssertionResult pausePeers(SyncthingPair& pair, bool paused);
// Has both rescan their folder, then waits until each has all the other has
// (the same files with the same bytes, both idle, nothing needed, the
// other's copy complete) and it stays so for a few seconds.
testing::AssertionResult waitInSync(SyncthingPair& pair,
                                    std::chrono::seconds limit = std::chrono::seconds(120));
// The last lines of each instance's log, for a failure's message.
std::string syncthingLogs(const SyncthingPair& pair);
