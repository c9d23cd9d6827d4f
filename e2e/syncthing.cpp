/*
 * Runs two local Syncthing processes and steers them over plain HTTP on the loopback address.
 * Starting goes in stages: both homes are generated first to learn device ids and pick ports, then
 * a configuration naming both devices is written into each home, then the processes are forked.
 * The SyncthingPair carries ids, ports, API keys and pids from one stage to the next, so pausing
 * and waiting rely on a start that succeeded. Progress is found by polling until a deadline, after
 * which a gtest failure is returned, and the pair's destructor ends the processes.
 */
#include "e2e/syncthing.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <thread>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// A port on 127.0.0.1 that nothing holds now.
int freePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 has the kernel choose an unused port at bind; getsockname then tells which one it
    // chose. If any step fails the result stays 0, which makeHome tests for.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    int port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    // The port is given up here so that Syncthing can bind it later; nothing reserves the number
    // in between.
    if (fd >= 0) ::close(fd);
    return port;
}

// One HTTP request to the instance's REST interface; the body of the
// answer, or empty when it could not be had.
std::string rest(const SyncthingInstance& instance, const std::string& method, const std::string& path,
                 const std::string& body = "") {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return "";
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(instance.guiPort));
    // A read that gets nothing for ten seconds fails, which ends the read loop below, so an
    // instance that hangs cannot block the test for good.
    timeval wait{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return "";
    }
    // HTTP/1.0 without keep-alive has the server close the connection after its answer. The read
    // loop depends on that: it reads until end of file and does not look at the answer's
    // Content-Length.
    std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nX-API-Key: " + instance.apiKey +
                          "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n" + body;
    // A write may take only part of the request, so the rest is sent from where it stopped.
    for (std::size_t sent = 0; sent < request.size();) {
        ssize_t put = ::write(fd, request.data() + sent, request.size() - sent);
        if (put <= 0) break;
        sent += static_cast<std::size_t>(put);
    }
    std::string answer;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(fd);
    const std::size_t split = answer.find("\r\n\r\n");
    if (answer.rfind("HTTP/1.", 0) != 0 || split == std::string::npos) return "";
    // The status must stand in the first line. In "HTTP/1.0 200 OK" the " 200 " is at 8 and the
    // line end at 15, so the body is returned; for a 404 without " 200 " anywhere, find gives
    // npos, which is greater than any position, and the result is empty.
    if (answer.find(" 200 ") > answer.find("\r\n")) return "";
    return answer.substr(split + 4);
}

// The value of a field of a JSON answer, as its text: a number, true, or a
// string without its quotes. Enough for Syncthing's flat answers.
std::string field(const std::string& json, const std::string& name, std::size_t from = 0) {
    // The quotes are part of the search, so "state" does not match a longer name such as
    // "stateChanged". The first match at or after `from` counts, whatever object it is nested in.
    const std::size_t at = json.find("\"" + name + "\"", from);
    if (at == std::string::npos) return "";
    std::size_t value = json.find(':', at) + 1;
    while (value < json.size() && json[value] == ' ') ++value;
    if (json[value] == '"') return json.substr(value + 1, json.find('"', value + 1) - value - 1);
    // A bare value ends at a comma, brace or newline: `"needTotalItems": 0,` gives "0". With none
    // of these left, substr runs to the end of the text.
    std::size_t end = json.find_first_of(",}\n", value);
    return json.substr(value, end - value);
}

// Needs the device ids and listen ports of both instances, so makeHome must have run for both.
// Each configuration lists both devices, its own included; only the folder path, GUI address, API
// key and listen address come from `self`.
std::string configOf(const SyncthingPair& pair, const SyncthingInstance& self) {
    std::string devices;
    std::string shared;
    for (const SyncthingInstance* device : {&pair.one, &pair.two}) {
        shared += "        <device id=\"" + device->device + "\" introducedBy=\"\"></device>\n";
        devices += "    <device id=\"" + device->device + "\" name=\"" + device->name +
                   "\" compression=\"metadata\" introducer=\"false\">\n"
                   "        <address>tcp://127.0.0.1:" + std::to_string(device->listenPort) + "</address>\n"
                   "        <paused>false</paused>\n"
                   "    </device>\n";
    }
    // Discovery is off, so the fixed tcp addresses above are how the devices find each other. The
    // one-second reconnection interval keeps the wait short after a start or a resume.
    return "<configuration version=\"36\">\n"
           "    <folder id=\"marlek\" label=\"marlek\" path=\"" + self.folder +
           "\" type=\"sendreceive\" rescanIntervalS=\"3600\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\""
           " ignorePerms=\"false\" autoNormalize=\"true\">\n"
           "        <filesystemType>basic</filesystemType>\n" + shared +
           "        <minDiskFree unit=\"%\">0</minDiskFree>\n"
           "        <markerName>.stfolder</markerName>\n"
           "    </folder>\n" + devices +
           "    <gui enabled=\"true\" tls=\"false\" debugging=\"false\">\n"
           "        <address>127.0.0.1:" + std::to_string(self.guiPort) + "</address>\n"
           "        <apikey>" + self.apiKey + "</apikey>\n"
           "    </gui>\n"
           "    <options>\n"
           "        <listenAddress>tcp://127.0.0.1:" + std::to_string(self.listenPort) + "</listenAddress>\n"
           "        <globalAnnounceEnabled>false</globalAnnounceEnabled>\n"
           "        <localAnnounceEnabled>false</localAnnounceEnabled>\n"
           "        <relaysEnabled>false</relaysEnabled>\n"
           "        <natEnabled>false</natEnabled>\n"
           "        <stunKeepaliveStartS>0</stunKeepaliveStartS>\n"
           "        <stunKeepaliveMinS>0</stunKeepaliveMinS>\n"
           "        <announceLANAddresses>false</announceLANAddresses>\n"
           "        <reconnectionIntervalS>1</reconnectionIntervalS>\n"
           "        <urAccepted>-1</urAccepted>\n"
           "        <urSeen>3</urSeen>\n"
           "        <autoUpgradeIntervalH>0</autoUpgradeIntervalH>\n"
           "        <crashReportingEnabled>false</crashReportingEnabled>\n"
           "        <startBrowser>false</startBrowser>\n"
           "        <minHomeDiskFree unit=\"%\">0</minHomeDiskFree>\n"
           "    </options>\n"
           "</configuration>\n";
}

testing::AssertionResult makeHome(SyncthingInstance& instance, const std::string& root) {
    instance.home = root + "/" + instance.name + ".home";
    instance.folder = root + "/" + instance.name + ".sync";
    // Syncthing stops syncing a folder whose marker is missing, and this configuration is written
    // by hand, so the marker named in configOf is made here.
    fs::create_directories(instance.folder + "/.stfolder");
    // Generating creates the certificate that the device id derives from. The config.xml that
    // comes with it is read only for that id; startSyncthingPair overwrites it later.
    const CommandResult made = runCommand(
        {{"syncthing", "generate", "--home=" + instance.home, "--no-default-folder"}, "", {}, ""});
    if (made.status != 0) return testing::AssertionFailure() << "syncthing generate: " << made.out << made.err;
    const std::string config = readFileBytes(instance.home + "/config.xml");
    const std::size_t at = config.find("<device id=\"");
    if (at == std::string::npos) return testing::AssertionFailure() << "no device id in " << instance.home;
    // 12 is the length of `<device id="`, so the id runs from there to the next quote.
    instance.device = config.substr(at + 12, config.find('"', at + 12) - at - 12);
    instance.apiKey = "marlek-test-" + instance.name + "-" + std::to_string(::getpid());
    instance.guiPort = freePort();
    instance.listenPort = freePort();
    if (instance.guiPort == 0 || instance.listenPort == 0) return testing::AssertionFailure() << "no free port";
    return testing::AssertionSuccess();
}

// The arguments are built before the fork, so the child only has to redirect, set its environment
// and exec. The child's standard streams go to /dev/null; what it has to say is in the log file
// that syncthingLogs reads.
void start(SyncthingInstance& instance) {
    const std::string home = "--home=" + instance.home;
    const std::string log = "--logfile=" + instance.home + "/syncthing.log";
    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_RDWR);
        ::dup2(null, 0);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("STNOUPGRADE", "1", 1);
        ::setenv("HOME", instance.home.c_str(), 1);
        ::execlp("syncthing", "syncthing", "serve", home.c_str(), "--no-browser", "--no-restart",
                 "--no-upgrade", log.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Only the parent gets here, since the child either becomes syncthing or leaves through _exit,
    // which skips the exit handlers and buffered output copied from the test. A failed fork stores
    // -1, which stop ignores.
    instance.pid = pid;
}

void stop(SyncthingInstance& instance) {
    // The check matters beyond saving work: kill with pid 0 would signal the test's own process
    // group, and with -1 every process it may signal.
    if (instance.pid <= 0) return;
    ::kill(instance.pid, SIGTERM);
    const auto deadline = steady_clock::now() + seconds(15);
    int status = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs. Any other result, the child reaped
    // or an error, ends the loop.
    while (::waitpid(instance.pid, &status, WNOHANG) == 0) {
        if (steady_clock::now() > deadline) {
            ::kill(instance.pid, SIGKILL);
            ::waitpid(instance.pid, &status, 0);
            // SIGKILL cannot be caught, so the blocking waitpid before this returns soon and
            // leaves no zombie.
            break;
        }
        std::this_thread::sleep_for(milliseconds(50));
    }
    // Once reaped, the pid may be given to another process, so it is forgotten; a second stop then
    // does nothing.
    instance.pid = -1;
}

// The answer holds a "connected" field per device, so the search begins at the peer's id. While
// the REST interface is not up yet the answer is empty and the result false, which lets the start
// loop simply poll on.
bool connectedTo(const SyncthingInstance& self, const SyncthingInstance& peer) {
    const std::string connections = rest(self, "GET", "/rest/system/connections");
    const std::size_t at = connections.find("\"" + peer.device + "\"");
    return at != std::string::npos && field(connections, "connected", at) == "true";
}

// The files of a folder (not Syncthing's own) with their bytes.
std::map<std::string, std::string> filesOf(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& item : fs::directory_iterator(folder)) {
        const std::string name = item.path().filename().string();
        // ".st" covers the folder marker; ".syncthing." covers the temporary files of transfers
        // under way, which would make the two sides differ.
        if (name.rfind(".st", 0) == 0 || name.rfind(".syncthing.", 0) == 0) continue;
        files[name] = readFileBytes(item.path().string());
    }
    return files;
}

// Asks `self` both for its own state and for how complete it believes the peer to be, so
// waitInSync calls it in each direction. The values are compared as text, and an empty answer
// counts as not settled.
bool settled(const SyncthingInstance& self, const SyncthingInstance& peer) {
    const std::string status = rest(self, "GET", "/rest/db/status?folder=marlek");
    const std::string completion =
        rest(self, "GET", "/rest/db/completion?folder=marlek&device=" + peer.device);
    return field(status, "state") == "idle" && field(status, "needTotalItems") == "0" &&
           field(completion, "completion") == "100";
}

}  // namespace

SyncthingPair::~SyncthingPair() {
    stop(one);
    stop(two);
}

bool syncthingInstalled() {
    return runCommand({{"syncthing", "--version"}, "", {}, ""}).status == 0;
}

testing::AssertionResult startSyncthingPair(SyncthingPair& pair, const std::string& root) {
    pair.one.name = "one";
    pair.two.name = "two";
    // Both homes are finished before any configuration is written, because each configuration
    // holds the other's id and port.
    for (SyncthingInstance* instance : {&pair.one, &pair.two})
        if (auto made = makeHome(*instance, root); !made) return made;
    for (SyncthingInstance* instance : {&pair.one, &pair.two}) {
        writeFileBytes(instance->home + "/config.xml", configOf(pair, *instance));
        start(*instance);
    }
    const auto deadline = steady_clock::now() + seconds(60);
    while (!(connectedTo(pair.one, pair.two) && connectedTo(pair.two, pair.one))) {
        if (steady_clock::now() > deadline)
            return testing::AssertionFailure() << "the two Syncthing instances did not connect\n"
                                               << syncthingLogs(pair);
        std::this_thread::sleep_for(milliseconds(200));
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult pausePeers(SyncthingPair& pair, bool paused) {
    const std::string body = std::string("{\"paused\":") + (paused ? "true" : "false") + "}";
    for (auto [self, peer] : {std::pair{&pair.one, &pair.two}, std::pair{&pair.two, &pair.one}}) {
        rest(*self, "PATCH", "/rest/config/devices/" + peer->device, body);
        // The PATCH's answer is not looked at; the setting is read back instead, so a request that
        // failed shows as a wrong or empty "paused".
        const std::string device = rest(*self, "GET", "/rest/config/devices/" + peer->device);
        if (field(device, "paused") != (paused ? "true" : "false"))
            return testing::AssertionFailure() << self->name << " did not " << (paused ? "pause " : "resume ")
                                               << peer->name << ": " << device;
    }
    // Pausing waits for the connection to drop on both sides, so changes made afterwards are
    // really made apart. Resuming returns at once; waitInSync checks for the new connection.
    if (paused) {
        const auto deadline = steady_clock::now() + seconds(30);
        while (connectedTo(pair.one, pair.two) || connectedTo(pair.two, pair.one)) {
            if (steady_clock::now() > deadline) return testing::AssertionFailure() << "still connected";
            std::this_thread::sleep_for(milliseconds(100));
        }
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult waitInSync(SyncthingPair& pair, seconds limit) {
    const auto deadline = steady_clock::now() + limit;
    // Counts good checks in a row: good, good, bad, good gives 1, 2, 0, 1. Three are needed, so a
    // moment of calm between two transfers does not pass for the end.
    int stable = 0;
    while (stable < 3) {
        if (steady_clock::now() > deadline)
            return testing::AssertionFailure() << "the folders did not come into step\n" << syncthingLogs(pair);
        // The scan is asked for on every pass, since the configured rescan comes only hourly and
        // the file watcher reports with a delay.
        for (const SyncthingInstance* self : {&pair.one, &pair.two}) rest(*self, "POST", "/rest/db/scan?folder=marlek");
        const bool same = connectedTo(pair.one, pair.two) && filesOf(pair.one.folder) == filesOf(pair.two.folder) &&
                          settled(pair.one, pair.two) && settled(pair.two, pair.one);
        stable = same ? stable + 1 : 0;
        std::this_thread::sleep_for(milliseconds(700));
    }
    return testing::AssertionSuccess();
}

std::string syncthingLogs(const SyncthingPair& pair) {
    std::string text;
    for (const SyncthingInstance* instance : {&pair.one, &pair.two}) {
        const std::string log = readFileBytes(instance->home + "/syncthing.log");
        // Keeps the last 3000 bytes: a log of 5000 is cut at 2000, perhaps within a line, and a
        // shorter one is kept whole.
        text += "--- " + instance->name + ":\n" + log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
    }
    return text;
}
