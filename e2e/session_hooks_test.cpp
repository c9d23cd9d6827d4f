// The hooks as pppd and NetworkManager run them: as root, with the daemon's
// arguments and its environment alone, the pppd ones through the machine's
// real /etc/ppp/ip-up and ip-down (which run ip-up.d and ip-down.d with
// run-parts), recording through runuser into the log of a real user of its
// own, which stays that user's. Each run sees the hook installed, its
// /etc/default/marlek and marlek in /usr/local/bin through a mount namespace
// of its own (e2e/hook_sandbox.h), and the test reads what the hooks told the
// system log. Last, two hooks start and stop at once while the full-screen
// program records into the same log.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"
#include "e2e/hook_sandbox.h"
#include "e2e/reliability_logs.h"
#include "testing/example_entries.h"

namespace {

namespace fs = std::filesystem;

const char* const userName = "marleksessions";
const char* const fakeTimeLibrary = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
const char* const modemUuid = "2b0d3f1e-5c4a-4d8e-9f61-7a2c9e0b4d13";
const char* const wifiUuid = "7c1e9a52-0f3b-4b6d-8e2a-5d9c3f1a7b60";

void installCopy(const std::string& from, const std::string& to) {
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms(0755));
}

// marlek on the test's clock, as the hooks find it in /usr/local/bin: the
// clock is preloaded into marlek alone, so the daemon's own programs (sh,
// run-parts, runuser, logger) run as they do.
std::string marlekOnTheClock(const std::string& clockFile) {
    std::string script = "#!/bin/sh\nexec env LD_PRELOAD=" + std::string(fakeTimeLibrary) +
                         " FAKETIME=\"@$(cat " + clockFile + ")\"";
#ifdef MARLEK_BINARY_SANITIZED
    script += " " + std::string(sanitizerOptions);
#endif
    return script + " " + marlekBinary() + " \"$@\"\n";
}

std::vector<std::string> withClock(std::vector<std::string> environment, const std::string& when) {
    environment.push_back(std::string("LD_PRELOAD=") + fakeTimeLibrary);
    environment.push_back("FAKETIME=@" + when);
    return environment;
}

// pppd's environment for its scripts (it clears its own), for ppp0 on a modem.
std::vector<std::string> pppdEnvironment() {
    return {"IFNAME=ppp0",           "DEVICE=/dev/ttyUSB0",        "SPEED=115200",
            "IPLOCAL=10.64.64.64",   "IPREMOTE=10.112.112.112",    "PEERNAME=",
            "ORIG_UID=0",            "PPPLOGNAME=root",            "PPPD_PID=4242",
            "CALL_FILE=provider"};
}

struct Connection {
    const char* id;
    const char* uuid;
    const char* device;
    const char* interface;
};
const Connection modem = {"Mobile Broadband", modemUuid, "cdc-wdm0", "wwan0"};
const Connection wifi = {"Home Wi-Fi", wifiUuid, "wlan0", "wlan0"};

std::string lineOf(int day, const char* weekday, int hour, int minute, int hours, int minutes) {
    return logLineOf({.weekday = weekday, .day = day, .month = "NOV", .year = 2026, .hour = hour,
                      .minute = minute, .hoursOnLine = hours, .minutesOnLine = minutes});
}

bool saidInTheLog(const HookResult& result, const std::string& words) {
    for (const std::string& message : result.systemLog)
        if (message.find(words) != std::string::npos) return true;
    return false;
}

std::string logOf(const HookResult& result) {
    std::string all;
    for (const std::string& message : result.systemLog) all += message + "\n";
    return all;
}

class Hooks : public testing::Test {
protected:
    void SetUp() override {
        const std::string why = whyHooksCannotRun();
        if (!why.empty()) GTEST_SKIP() << why;
        if (!testUser(userName, uid, gid)) GTEST_SKIP() << "no user of its own for the log";
        ASSERT_EQ(::chown(data.path.c_str(), uid, gid), 0);
        // The clock there is read by marlek as the user.
        fs::permissions(scratch.path, fs::perms(0755));
        const std::string hooks = std::string(MARLEK_SOURCE_DIR) + "/hooks";
        installCopy(hooks + "/ppp/ip-up.d/marlek", layer("etc") + "/ppp/ip-up.d/marlek");
        installCopy(hooks + "/ppp/ip-down.d/marlek", layer("etc") + "/ppp/ip-down.d/marlek");
        installCopy(hooks + "/NetworkManager/dispatcher.d/90-marlek",
                    layer("etc") + "/NetworkManager/dispatcher.d/90-marlek");
        fs::create_directories(layer("bin"));
        writeFileBytes(layer("bin") + "/marlek", marlekOnTheClock(scratch.path + "/clock"));
        fs::permissions(layer("bin") + "/marlek", fs::perms(0755));
        fs::create_directories(layer("etc") + "/default");
        configure("MARLEK_USER=" + std::string(userName) + "\nMARLEK_DIR=" + data.path + "\n");
    }

    std::string layer(const std::string& name) const { return scratch.path + "/" + name; }
    void configure(const std::string& settings) { writeFileBytes(layer("etc") + "/default/marlek", settings); }
    // nmcli as NetworkManager would answer it, for a test that cannot run
    // NetworkManager itself: connection.metered of each profile.
    void meteredAre(const std::string& metered) {
        writeFileBytes(layer("bin") + "/nmcli",
                       "#!/bin/sh\n"
                       "[ \"$1 $2 $3 $4\" = \"-g connection.metered connection show\" ] || exit 10\n"
                       "case $5 in\n" + metered + "\n*) echo unknown ;;\nesac\n");
        fs::permissions(layer("bin") + "/nmcli", fs::perms(0755));
    }

    HookResult run(std::vector<std::string> arguments, std::vector<std::string> environment,
                   const std::string& when) {
        // Whole or not at all, for two hooks run at once.
        const std::string clock = scratch.path + "/clock";
        writeFileBytes(clock + "." + std::to_string(::gettid()), when);
        fs::rename(clock + "." + std::to_string(::gettid()), clock);
        HookRun hook;
        hook.arguments = std::move(arguments);
        hook.environment = std::move(environment);
        // Over /etc whole: NetworkManager itself need not be installed.
        hook.layers = {{layer("etc"), "/etc"}, {layer("bin"), "/usr/local/bin"}};
        return runHook(hook, scratch.path);
    }
    HookResult pppUp(const std::string& when) {
        return run({"/etc/ppp/ip-up", "ppp0", "/dev/ttyUSB0", "115200", "10.64.64.64", "10.112.112.112", ""},
                   pppdEnvironment(), when);
    }
    HookResult pppDown(const std::string& when, const std::string& connectTime) {
        std::vector<std::string> environment = pppdEnvironment();
        environment.insert(environment.end(),
                           {"CONNECT_TIME=" + connectTime, "BYTES_SENT=183402", "BYTES_RCVD=2210377"});
        return run({"/etc/ppp/ip-down", "ppp0", "/dev/ttyUSB0", "115200", "10.64.64.64", "10.112.112.112", ""},
                   environment, when);
    }
    // The dispatcher's run of the script for an action on a connection.
    HookResult dispatch(const Connection& c, const std::string& action, const std::string& when) {
        return run({"/etc/NetworkManager/dispatcher.d/90-marlek", c.interface, action},
                   {"NM_DISPATCHER_ACTION=" + action, std::string("CONNECTION_UUID=") + c.uuid,
                    std::string("CONNECTION_ID=") + c.id,
                    std::string("CONNECTION_DBUS_PATH=/org/freedesktop/NetworkManager/Settings/4"),
                    std::string("CONNECTION_FILENAME=/etc/NetworkManager/system-connections/") + c.id +
                        ".nmconnection",
                    std::string("DEVICE_IFACE=") + c.device, std::string("DEVICE_IP_IFACE=") + c.interface},
                   when);
    }
    std::string status(const std::string& when) {
        return runMarlek(data.path, {"status"}, withClock({"TZ=UTC"}, when)).out;
    }
    std::string log() const {
        const std::string path = data.path + "/MARLEK.DAT";
        return fileExists(path) ? readFileBytes(path) : "";
    }
    // Every file in the data directory is the user's.
    testing::AssertionResult allTheUsers() const {
        for (const std::string& name : directoryNames(data.path)) {
            struct stat info;
            if (::lstat((data.path + "/" + name).c_str(), &info) != 0 || info.st_uid != uid || info.st_gid != gid)
                return testing::AssertionFailure() << name << " is not " << userName << "'s";
        }
        return testing::AssertionSuccess();
    }

    TempDir data, scratch;
    unsigned uid = 0, gid = 0;
};

TEST_F(Hooks, PppdUpThenDown) {
    HookResult up = pppUp("2026-11-28 21:15:00");
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.out + up.err, "");
    EXPECT_TRUE(saidInTheLog(up, "marlek: ppp0 on line since 2026-11-28 21:15")) << logOf(up);
    EXPECT_EQ(status("2026-11-28 21:45:00"), "on line ppp0 0:30 $6.40 | month $0.00\n");

    // Up 1:30:10 by pppd's count: 1:31, stamped at its start.
    HookResult down = pppDown("2026-11-28 22:45:10", "5410");
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(down.out + down.err, "");
    EXPECT_TRUE(saidInTheLog(down, "marlek:  09:15p   SAT 28 NOV 26   01:31   $  19.41")) << logOf(down);
    EXPECT_EQ(log(), lineOf(28, "SAT", 21, 15, 1, 31));
    EXPECT_EQ(status("2026-11-28 22:46:00"), "off line | month $19.41\n");
    EXPECT_EQ(directoryNames(data.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
    EXPECT_TRUE(allTheUsers());
}

// The up hook never ran (or ran before Marlek was installed): the down hook
// records the call from pppd's count alone.
TEST_F(Hooks, PppdDownAlone) {
    HookResult down = pppDown("2026-11-28 22:00:00", "600");
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(log(), lineOf(28, "SAT", 21, 50, 0, 10));
    EXPECT_TRUE(allTheUsers());
}

TEST_F(Hooks, UnsetTheyRecordNothingAndSayWhy) {
    for (const char* settings : {"", "MARLEK_USER=marleksessions\n", "# MARLEK_USER=\n# MARLEK_DIR=\n"}) {
        SCOPED_TRACE(settings);
        configure(settings);
        HookResult results[] = {pppUp("2026-11-28 21:15:00"), pppDown("2026-11-28 21:45:00", "1800"),
                                dispatch(modem, "up", "2026-11-28 21:15:00")};
        for (const HookResult& result : results) {
            EXPECT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(saidInTheLog(result, "nothing recorded: MARLEK_USER and MARLEK_DIR are not set in "
                                             "/etc/default/marlek"))
                << logOf(result);
        }
        EXPECT_TRUE(directoryNames(data.path).empty());
    }
    fs::remove(layer("etc") + "/default/marlek");
    HookResult up = pppUp("2026-11-28 21:15:00");
    EXPECT_TRUE(saidInTheLog(up, "ppp0: nothing recorded")) << logOf(up);
    EXPECT_TRUE(directoryNames(data.path).empty());
}

TEST_F(Hooks, NetworkManagerRecordsTheConnectionsNamed) {
    configure("MARLEK_USER=" + std::string(userName) + "\nMARLEK_DIR=" + data.path +
              "\nMARLEK_CONNECTIONS=\"office-vpn,Mobile Broadband\"\n");
    HookResult up = dispatch(modem, "up", "2026-11-28 21:00:00");
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_TRUE(saidInTheLog(up, "marlek: Mobile-Broadband on line since 2026-11-28 21:00")) << logOf(up);
    // Neither named nor an action that starts or stops: nothing happens.
    EXPECT_EQ(dispatch(wifi, "up", "2026-11-28 21:05:00").systemLog, std::vector<std::string>{});
    EXPECT_EQ(dispatch(modem, "dhcp4-change", "2026-11-28 21:06:00").systemLog, std::vector<std::string>{});
    EXPECT_EQ(status("2026-11-28 21:10:00"), "on line Mobile-Broadband 0:10 $2.13 | month $0.00\n");

    // pre-down stops it; the down after it finds nothing open, and says no more.
    HookResult preDown = dispatch(modem, "pre-down", "2026-11-28 21:30:00");
    EXPECT_EQ(preDown.status, 0) << preDown.err;
    EXPECT_EQ(log(), lineOf(28, "SAT", 21, 0, 0, 30));
    HookResult down = dispatch(modem, "down", "2026-11-28 21:30:05");
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(down.out + down.err, "");
    EXPECT_EQ(log(), lineOf(28, "SAT", 21, 0, 0, 30));
    EXPECT_TRUE(saidInTheLog(down, "is not open")) << logOf(down);

    // A VPN by its uuid, its session by its id.
    configure("MARLEK_USER=" + std::string(userName) + "\nMARLEK_DIR=" + data.path +
              "\nMARLEK_CONNECTIONS=" + wifiUuid + "\n");
    EXPECT_EQ(dispatch(wifi, "vpn-up", "2026-11-28 22:00:00").status, 0);
    EXPECT_EQ(status("2026-11-28 22:01:00"), "on line Home-Wi-Fi 0:01 $0.21 | month $6.40\n");
    EXPECT_EQ(dispatch(wifi, "vpn-down", "2026-11-28 22:20:00").status, 0);
    EXPECT_EQ(log(), lineOf(28, "SAT", 21, 0, 0, 30) + lineOf(28, "SAT", 22, 0, 0, 20));
    EXPECT_EQ(directoryNames(data.path), (std::vector<std::string>{"MARLEK.DAT", "MARLEK.LCK"}));
    EXPECT_TRUE(allTheUsers());
}

// With no connection named, those NetworkManager calls metered.
TEST_F(Hooks, NetworkManagerRecordsTheMeteredOnes) {
    meteredAre(std::string(modemUuid) + ") echo yes ;;\n" + wifiUuid + ") echo no ;;");
    EXPECT_EQ(dispatch(modem, "up", "2026-11-28 21:00:00").status, 0);
    EXPECT_EQ(dispatch(wifi, "up", "2026-11-28 21:00:00").status, 0);
    EXPECT_EQ(status("2026-11-28 21:10:00"), "on line Mobile-Broadband 0:10 $2.13 | month $0.00\n");
    // Down, NetworkManager no longer tells: each is stopped if open.
    EXPECT_EQ(dispatch(wifi, "down", "2026-11-28 21:40:00").status, 0);
    EXPECT_EQ(dispatch(modem, "down", "2026-11-28 21:40:00").status, 0);
    EXPECT_EQ(log(), lineOf(28, "SAT", 21, 0, 0, 40));
    EXPECT_TRUE(allTheUsers());
}

// A link that NetworkManager drives through pppd comes to both hooks: the
// pppd ones leave it to NetworkManager's when that is installed.
TEST_F(Hooks, ALinkOfNetworkManagersPppdIsRecordedOnce) {
    std::vector<std::string> environment = pppdEnvironment();
    HookResult up = run({"/etc/ppp/ip-up", "ppp0", "/dev/ttyUSB0", "115200", "10.64.64.64", "10.112.112.112",
                         "/org/freedesktop/NetworkManager/PPP/3"},
                        environment, "2026-11-28 21:00:00");
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(up.systemLog, std::vector<std::string>{});
    EXPECT_TRUE(directoryNames(data.path).empty());
}

// Two hooks start at once, and later stop at once, while the full-screen
// program records into the same log of thousands of lines: nothing is lost.
TEST_F(Hooks, TwoAtOnceWhileTheScreenRecords) {
    configure("MARLEK_USER=" + std::string(userName) + "\nMARLEK_DIR=" + data.path +
              "\nMARLEK_CONNECTIONS=\"Mobile Broadband\"\n");
    const std::vector<std::string> before = bigLogLines(5000);
    writeFileBytes(data.path + "/MARLEK.DAT", joinedLines(before));
    ASSERT_EQ(::chown((data.path + "/MARLEK.DAT").c_str(), uid, gid), 0);
    // The full-screen program as the log's owner too, on 20 January 1989.
    SessionOptions options;
    options.program = "/usr/bin/setpriv";
    options.fakeTime.clear();
    options.arguments = {"--reuid=" + std::to_string(uid), "--regid=" + std::to_string(gid), "--clear-groups",
                         "/usr/bin/env", std::string("LD_PRELOAD=") + fakeTimeLibrary,
                         std::string("FAKETIME=") + reliabilityStartTime, marlekBinary()};
    Session screen;
    ASSERT_TRUE(startSession(screen, data.path, options));

    auto together = [&](const char* minutes, auto first, auto second) {
        ASSERT_TRUE(typeKeys(screen, minutes));
        HookResult a, b;
        sendKeys(screen, key::enter);
        std::thread one([&] { a = first(); });
        std::thread two([&] { b = second(); });
        one.join();
        two.join();
        ASSERT_TRUE(waitQuiet(screen));
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(screenDump(screen).find("Runtime error"), std::string::npos) << screenDump(screen);
    };
    together("130", [&] { return pppUp("2026-11-28 21:00:00"); },
             [&] { return dispatch(modem, "up", "2026-11-28 21:00:00"); });
    // In the order they took the lock.
    const std::string open = status("2026-11-28 21:30:00");
    EXPECT_TRUE(open == "on line ppp0 0:30 $6.40, Mobile-Broadband 0:30 $6.40 | month $0.00\n" ||
                open == "on line Mobile-Broadband 0:30 $6.40, ppp0 0:30 $6.40 | month $0.00\n")
        << open;
    together("245", [&] { return pppDown("2026-11-28 22:00:00", "3600"); },
             [&] { return dispatch(modem, "down", "2026-11-28 22:00:00"); });

    std::vector<std::string> expected = before;
    // The screen's two entries at its noon, after the day's two before noon.
    const std::vector<std::string> recorded = {
        logLineOf({.weekday = "FRI", .day = 20, .year = 1989, .hour = 12, .minute = 0, .hoursOnLine = 1,
                   .minutesOnLine = 30}),
        logLineOf({.weekday = "FRI", .day = 20, .year = 1989, .hour = 12, .minute = 0, .hoursOnLine = 2,
                   .minutesOnLine = 45})};
    const std::string after = log();
    for (const std::string& line : recorded) EXPECT_NE(after.find(line), std::string::npos) << line;
    const std::string sessions = lineOf(28, "SAT", 21, 0, 1, 0);
    EXPECT_EQ(after.size(), joinedLines(before).size() + recorded[0].size() + recorded[1].size() + 2 * sessions.size());
    EXPECT_TRUE(after.ends_with(sessions + sessions));
    EXPECT_EQ(status("2026-11-28 22:00:00"), "off line | month $25.60\n");
    EXPECT_TRUE(allTheUsers());
    sendKeys(screen, key::enter);
    EXPECT_TRUE(waitForExit(screen));
}

}  // namespace
