// Shell completion for marlek: the bash script in a real bash with
// bash-completion loaded, over typed command lines; the fish script through
// fish's own completion engine; the zsh script read by zsh; and a TAB typed
// into interactive bash and zsh on a pseudo-terminal, with each shell
// finding the script where it looks for completions. Each shell offers every
// command and every option the program's own help lists.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/harness.h"

namespace {

namespace fs = std::filesystem;

// An absolute or relative path as the build defines it; the fixture runs the shells in a temporary
// directory, so a relative one would not be found there.
const std::string completionDir = MARLEK_SOURCE_DIR "/completion";

// Reads typed lines on standard input and prints, for each, the candidates
// bash-completion's function for marlek gives, sorted, on one line. The
// line is split into words as readline splits it for completion: at blanks,
// and "=" or ":" as words of their own, which bash-completion joins again.
const char* const bashDriver = R"(
source /usr/share/bash-completion/bash_completion || exit 1
source "$1" || exit 1
complete_line() {
    local line=$1 word="" c i
    COMP_WORDS=()
    for ((i = 0; i < ${#line}; i++)); do
        c=${line:i:1}
        case $c in
            ' ') [[ -n $word ]] && COMP_WORDS+=("$word"); word="" ;;
            '=' | ':') [[ -n $word ]] && COMP_WORDS+=("$word"); COMP_WORDS+=("$c"); word="" ;;
            *) word+=$c ;;
        esac
    done
    COMP_WORDS+=("$word")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _marlek marlek "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort -u | paste -sd ' '
}
while IFS= read -r line; do complete_line "$line"; done
)";

// A directory as a user's: subdirectories to enter with -C, files to merge
// or import.
struct CompletionFixture : testing::Test {
    // A fresh directory for each test. Its four names are the file and directory candidates the
    // tables below expect, so a name added in SetUp changes those expectations.
    TempDir dir;
    void SetUp() override {
        fs::create_directory(dir.path + "/online");
        fs::create_directory(dir.path + "/offline");
        writeFileBytes(dir.path + "/MARLEK.DAT", "");
        writeFileBytes(dir.path + "/other.dat", "");
    }
    // The bash candidates for each typed line, in order.
    std::vector<std::string> bashCandidates(const std::vector<std::string>& lines) {
        CommandRun run;
        // After the -c script, bash takes "driver" as $0 and the script's path as $1, which the
        // driver sources.
        run.arguments = {"bash", "--norc", "--noprofile", "-c", bashDriver, "driver",
                         completionDir + "/marlek.bash"};
        run.directory = dir.path;
        // The newline is needed after the last line too: read fails on a line without one, and the
        // driver's loop would end before completing it.
        for (const std::string& line : lines) run.input += line + "\n";
        CommandResult result = runCommand(run);
        EXPECT_EQ(result.status, 0) << result.err;
        // An error inside the completion function does not stop the driver's loop, so the status
        // alone could stay 0; a message on standard error gives it away.
        EXPECT_EQ(result.err, "");
        std::vector<std::string> out;
        std::istringstream in(result.out);
        // A typed line without candidates still prints an empty line, since printf with no
        // arguments writes its format once. The results therefore stay in step with the typed
        // lines.
        for (std::string line; std::getline(in, line);) out.push_back(line);
        return out;
    }
    // fish's candidates for a typed line, sorted, without their descriptions.
    std::string fishCandidates(const std::string& line) {
        CommandRun run;
        // fish puts the words after the -c script in argv, so the typed line arrives as one
        // argument and needs no quoting of its own. Unlike bashCandidates, this starts a shell for
        // each line.
        run.arguments = {"fish", "--no-config", "-c", "source $argv[1]; complete -C $argv[2]",
                         completionDir + "/marlek.fish", line};
        run.directory = dir.path;
        CommandResult result = runCommand(run);
        EXPECT_EQ(result.status, 0) << result.err;
        std::set<std::string> words;
        std::istringstream in(result.out);
        // fish prints a candidate, a tab and its description. Without a tab, find gives npos and
        // the whole line is kept. The set sorts by byte and drops duplicates, so MARLEK.DAT comes
        // before offline/ and --version before -C.
        for (std::string candidate; std::getline(in, candidate);) words.insert(candidate.substr(0, candidate.find('\t')));
        std::string joined;
        for (const std::string& w : words) joined += (joined.empty() ? "" : " ") + w;
        return joined;
    }
};

// In byte order, as both helpers give their candidates: the driver sorts with LC_ALL=C, the fish
// helper with a std::set. A new command belongs at its sorted place, or the lines that compare
// with this string fail.
const char* const allCommands = "add check delete export help import merge merge-file report run start status stop sync";

struct TypedLine {
    const char* line;
    const char* candidates;  // sorted, one blank between
};

// The commands, their options and the values of the options, as getopt_long
// takes them: a value after '=' or as the next word, a long option by an
// unambiguous beginning, operands after "--".
TEST_F(CompletionFixture, BashCompletesTypedLines) {
    // A blank at the end of a line starts a new, empty word: "marlek help " becomes marlek, help
    // and an empty word, with COMP_CWORD 2. "marlek report --fo=j" becomes marlek, report, --fo, =
    // and j, so the candidate is json alone. "-Con" has no such break and stays one word, so its
    // candidate has to repeat the -C.
    const TypedLine cases[] = {
        {"marlek ", allCommands},
        {"marlek rep", "report"},
        {"marlek merge", "merge merge-file"},
        {"marlek -", "--help --version -C"},
        {"marlek -C ", "offline online"},
        {"marlek -C on", "online"},
        {"marlek -Con", "-Conline"},
        {"marlek -C online rep", "report"},
        {"marlek -C online -C offline ex", "export"},
        {"marlek -- rep", "report"},
        {"marlek bogus ", ""},
        {"marlek add --", "--at= --help"},
        {"marlek add 1:3", ""},
        {"marlek report --", "--by= --chart --color= --format= --from= --help --month-starts= --to= --total"},
        {"marlek report --c", "--chart --color="},
        {"marlek report --format ", "csv json text"},
        {"marlek report --fo=j", "json"},
        {"marlek report --t", "--to= --total"},
        {"marlek report --month-starts ", ""},
        {"marlek ch", "check"},
        {"marlek check --", "--help --limit= --month-starts= --remaining= --warn="},
        {"marlek check --remaining ", "amount minutes seconds"},
        {"marlek check --limit 40 --r=m", "minutes"},
        {"marlek check --limit ", ""},
        {"marlek check --limit 40 ", ""},
        {"marlek de", "delete"},
        {"marlek delete --", "--at= --dry-run --from= --help --last --time= --to="},
        {"marlek delete --l", "--last"},
        {"marlek delete --at ", ""},
        {"marlek delete --last ", ""},
        {"marlek report --by ", "day month year"},
        {"marlek report --by=m", "month"},
        {"marlek report --b ", "day month year"},
        {"marlek report --chart --by d", "day"},
        {"marlek report --color=", "always auto never"},
        {"marlek report --color=n", "never"},
        // Its value only after '=': a word of its own would be an operand.
        {"marlek report --color ", ""},
        {"marlek report -- --", ""},
        {"marlek export --format ", "csv journal json timeclock"},
        {"marlek export --format=j", "journal json"},
        {"marlek export --fo t", "timeclock"},
        {"marlek export --format journal --a", "--account= --against="},
        {"marlek export --account ", ""},
        {"marlek import --format ", "csv json timeclock timewarrior"},
        {"marlek import --format csv ", "MARLEK.DAT offline online other.dat"},
        {"marlek import --format csv oth", "other.dat"},
        {"marlek sync --", "--compact --help --off"},
        // A synced folder is a directory.
        {"marlek sync ", "offline online"},
        {"marlek sync online ", ""},
        {"marlek import --format csv other.dat ", ""},
        {"marlek import --", "--dry-run --format= --help"},
        {"marlek merge --", "--base= --dry-run --help --remove"},
        {"marlek merge --base ", "MARLEK.DAT offline online other.dat"},
        {"marlek merge --base=oth", "other.dat"},
        {"marlek merge --dry-run a b ", "MARLEK.DAT offline online other.dat"},
        {"marlek merge-file a b ", "MARLEK.DAT offline online other.dat"},
        {"marlek merge-file a b c ", "MARLEK.DAT offline online other.dat"},
        {"marlek merge-file a b c d ", ""},
        {"marlek help ", allCommands},
        {"marlek help me", "merge merge-file"},
        {"marlek help add ", ""},
        {"marlek st", "start status stop"},
        {"marlek start --", "--at= --help --id="},
        {"marlek stop --", "--at= --help --id= --seconds="},
        {"marlek stop --id ppp0 --s", "--seconds="},
        {"marlek stop --seconds ", ""},
        {"marlek status --format ", "json text"},
        {"marlek status --format=j", "json"},
        {"marlek status --", "--format= --help --limit= --month-starts= --warn="},
        {"marlek run --", "--help --id="},
        {"marlek run --id ", ""},
        // COMMAND, then its own words, as the shell completes them.
        {"marlek run --id vpn mkfif", "mkfifo"},
        {"marlek run -- mkfif", "mkfifo"},
        {"marlek run ls oth", "other.dat"},
    };
    // The whole table goes to one bash, so the cases share a shell and a script that leaves state
    // behind would show in later ones.
    std::vector<std::string> lines;
    for (const TypedLine& c : cases) lines.push_back(c.line);
    const std::vector<std::string> got = bashCandidates(lines);
    // Stops here on a mismatch, because the loop below indexes got by the table's positions.
    ASSERT_EQ(got.size(), lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(got[i], cases[i].candidates) << "\"" << lines[i] << "\"";

    // A date for --from and --to: today's, as a start in the right form.
    const std::vector<std::string> dates = bashCandidates({"marlek report --from ", "marlek export --to="});
    for (const std::string& date : dates) EXPECT_TRUE(std::regex_match(date, std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}"))) << date;
}

// The expectations differ from bash's in form. fish puts a slash after directories, shows long
// options without a trailing "=", and completes the whole word, so "--format=j" gives
// --format=journal and not journal.
TEST_F(CompletionFixture, FishCompletesTypedLines) {
    const TypedLine cases[] = {
        {"marlek ", allCommands},
        {"marlek rep", "report"},
        {"marlek -", "--help --version -C -h"},
        {"marlek -C ", "offline/ online/"},
        {"marlek -C online rep", "report"},
        {"marlek -- rep", "report"},
        {"marlek add --", "--at --help"},
        {"marlek report --", "--by --chart --color=always --color=auto --color=never --format --from --help --month-starts --to --total"},
        {"marlek report --format ", "csv json text"},
        {"marlek check --", "--help --limit --month-starts --remaining --warn"},
        {"marlek check --remaining ", "amount minutes seconds"},
        {"marlek check --limit 40 ", ""},
        {"marlek delete --", "--at --dry-run --from --help --last --time --to"},
        {"marlek delete --last ", ""},
        {"marlek report --by ", "day month year"},
        {"marlek report --color=", "--color=always --color=auto --color=never"},
        {"marlek export --format ", "csv journal json timeclock"},
        {"marlek export --format=j", "--format=journal --format=json"},
        {"marlek import --format ", "csv json timeclock timewarrior"},
        {"marlek import --format csv ", "MARLEK.DAT offline/ online/ other.dat"},
        {"marlek import --format csv other.dat ", ""},
        {"marlek merge --", "--base --dry-run --help --remove"},
        {"marlek merge a ", "MARLEK.DAT offline/ online/ other.dat"},
        {"marlek merge-file a b ", "MARLEK.DAT offline/ online/ other.dat"},
        {"marlek merge-file a b c ", "MARLEK.DAT offline/ online/ other.dat"},
        {"marlek merge-file a b c d ", ""},
        {"marlek sync --", "--compact --help --off"},
        {"marlek sync ", "offline/ online/"},
        {"marlek help ", allCommands},
        {"marlek help add ", ""},
        {"marlek stop --", "--at --help --id --seconds"},
        {"marlek status --format ", "json text"},
        {"marlek run --", "--help --id"},
        {"marlek run --id vpn mkfif", "mkfifo"},
        {"marlek run ls oth", "other.dat"},
    };
    for (const TypedLine& c : cases) EXPECT_EQ(fishCandidates(c.line), c.candidates) << "\"" << c.line << "\"";
}

// The commands of `marlek help`, and the long options of each command's
// --help: whatever the program takes, the shells offer.
struct Interface {
    std::vector<std::string> commands;
    std::vector<std::vector<std::string>> options;  // each command's, in the same order
};

// Asks the binary for its interface in two steps: "help" for the command names, then "--help" of
// each for its options. The checks on the shells thereby follow the program and need no list kept
// by hand.
Interface programInterface(const std::string& dir) {
    Interface found;
    CommandResult help = runMarlek(dir, {"help"});
    EXPECT_EQ(help.status, 0);
    // Exactly two blanks, the name, then at least one blank. Lines indented deeper, such as
    // continued descriptions, do not match.
    const std::regex commandLine("^  ([a-z][a-z-]*) .*");
    const std::regex option("--[a-z][a-z-]*");
    // The text before the heading is skipped. Without the heading, find gives npos and substr
    // throws std::out_of_range, which fails the test.
    std::istringstream in(help.out.substr(help.out.find("Commands:")));
    for (std::string line; std::getline(in, line) && line.rfind("Options:", 0) != 0;) {
        std::smatch m;
        if (std::regex_match(line, m, commandLine)) found.commands.push_back(m[1]);
    }
    for (const std::string& command : found.commands) {
        CommandResult usage = runMarlek(dir, {command, "--help"});
        EXPECT_EQ(usage.status, 0) << command;
        std::vector<std::string> options;
        std::istringstream lines(usage.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("  -", 0) != 0) continue;
            std::smatch m;
            // Keeps the part before the next double blank, searching from index 2 to get past the
            // indent. With a line like "  --by=UNIT  see --from", only --by is found, and an
            // option merely mentioned in a description is not taken for one of the command's own.
            const std::string head = line.substr(0, line.find("  ", 2));
            // The iterator refers to head and to the regex without copying them, so both must be
            // named objects that outlive the loop.
            for (std::sregex_iterator at(head.begin(), head.end(), option), end; at != end; ++at)
                options.push_back(at->str());
        }
        // Added even when no option was found, so that options[i] keeps belonging to commands[i].
        found.options.push_back(options);
    }
    return found;
}

TEST_F(CompletionFixture, EveryShellOffersEveryCommandAndOption) {
    const Interface program = programInterface(dir.path);
    // If the help's layout changed and nothing were recognized, the loops below would have nothing
    // to check and would pass; this makes that a failure.
    ASSERT_GE(program.commands.size(), 4u);
    // The bare command comes first, so bash[0] holds the commands and bash[i + 1] the options of
    // command i.
    std::vector<std::string> lines = {"marlek "};
    for (const std::string& command : program.commands) lines.push_back("marlek " + command + " --");
    const std::vector<std::string> bash = bashCandidates(lines);
    ASSERT_EQ(bash.size(), lines.size());
    const std::string fishCommands = fishCandidates("marlek ");
    // The zsh script is not run here; its text is searched for the way it writes commands and
    // options.
    const std::string zsh = readFileBytes(completionDir + "/_marlek");
    for (std::size_t i = 0; i < program.commands.size(); ++i) {
        const std::string& command = program.commands[i];
        // The blanks on both sides make this a search for a whole word: " merge " is not found
        // inside " merge-file ".
        const std::string word = " " + command + " ";
        EXPECT_NE((" " + bash[0] + " ").find(word), std::string::npos) << "bash lacks " << command;
        EXPECT_NE((" " + fishCommands + " ").find(word), std::string::npos) << "fish lacks " << command;
        // The quote before and the colon after bound the name, so 'merge-file: does not pass for
        // merge.
        EXPECT_NE(zsh.find("'" + command + ":"), std::string::npos) << "zsh lacks " << command;
        const std::string bashOptions = " " + bash[i + 1] + " ";
        const std::string fishOptions = " " + fishCandidates("marlek " + command + " --") + " ";
        for (const std::string& option : program.options[i]) {
            // bash shows an option that takes a value with "=", as in "--by=". The closing blank
            // matters: " --to" alone would also be found in " --total".
            EXPECT_TRUE(bashOptions.find(" " + option + " ") != std::string::npos ||
                        bashOptions.find(" " + option + "= ") != std::string::npos)
                << "bash lacks " << command << " " << option << ":" << bashOptions;
            // No blank after "=" here, because fish may offer the option with its values attached,
            // as in --color=always.
            EXPECT_TRUE(fishOptions.find(" " + option + " ") != std::string::npos ||
                        fishOptions.find(" " + option + "=") != std::string::npos)
                << "fish lacks " << command << " " << option << ":" << fishOptions;
            // In the zsh script an option's name is followed by "[" and its explanation, or by "="
            // when it takes a value. --help is exempt from this check.
            EXPECT_TRUE(zsh.find("'" + option + "[") != std::string::npos ||
                        zsh.find("'" + option + "=") != std::string::npos || option == "--help")
                << "zsh lacks " << command << " " << option;
        }
    }
}

// The three scripts parse in their shells.
TEST(CompletionScripts, ParseInTheirShells) {
    // These flags make each shell read the script without executing its commands, so no completion
    // library has to be loaded.
    const std::vector<std::string> checks[] = {
        {"zsh", "-n", completionDir + "/_marlek"},
        {"fish", "--no-execute", completionDir + "/marlek.fish"},
        {"bash", "-n", completionDir + "/marlek.bash"},
    };
    for (const std::vector<std::string>& check : checks) {
        CommandRun run;
        run.arguments = check;
        CommandResult result = runCommand(run);
        EXPECT_EQ(result.status, 0) << check[0] << ": " << result.err;
        // A warning can come with status 0, so any output on standard error fails the check too.
        EXPECT_EQ(result.err, "") << check[0];
    }
}

// A TAB typed into an interactive shell on a terminal: bash finds the script
// by the command's name through bash-completion's loader (in
// $XDG_DATA_HOME/bash-completion/completions, as in its completionsdir),
// zsh through its fpath and compinit.
struct InteractiveShell : CompletionFixture {
    // Kept apart from dir, so the start-up files do not turn up among the names completed there.
    TempDir home;  // the shells' start-up files and completion folders
    Session s;
    testing::AssertionResult start(const std::string& program, std::vector<std::string> arguments,
                                   std::vector<std::string> environment) {
        SessionOptions options;
        options.program = program;
        options.arguments = std::move(arguments);
        options.environment = std::move(environment);
        options.fakeTime = "";
        options.term = "xterm";
        // The session gets the fixture's directory, whose offline and other.dat the tests complete
        // from a few letters.
        return startSession(s, dir.path, options);
    }
};

TEST_F(InteractiveShell, BashCompletesATypedTab) {
    fs::create_directories(home.path + "/data/bash-completion/completions");
    // The start-up file loads only bash-completion, not this script, so a completed word shows
    // that the loader found the link by its name.
    fs::create_symlink(completionDir + "/marlek.bash", home.path + "/data/bash-completion/completions/marlek");
    // A fixed prompt gives the tests a text to wait for and takes two columns, which the lengths
    // compared below include.
    writeFileBytes(home.path + "/bashrc", "PS1='$ '\nsource /usr/share/bash-completion/bash_completion\n");
    // An empty INPUTRC keeps the readline settings of whoever runs the tests from changing what
    // TAB does.
    ASSERT_TRUE(start("/bin/bash", {"--noprofile", "--rcfile", home.path + "/bashrc", "-i"},
                      {"XDG_DATA_HOME=" + home.path + "/data", "INPUTRC=/dev/null"}));
    // Keys are typed only once the prompt is there, when the start-up file has been read.
    ASSERT_TRUE(waitForText(s, 1, "$ "));
    ASSERT_TRUE(typeKeys(s, "marlek rep\t"));
    // The 16 columns are the prompt's 2, "marlek " with 7 and "report " with 7. The next step
    // types --b without a blank before it, so its result also shows that the completion inserted
    // one.
    EXPECT_EQ(rowText(s, 1).substr(0, 16), "$ marlek report ") << screenDump(s);
    ASSERT_TRUE(typeKeys(s, "--b\t"));
    // The first TAB ends the word at "--by=" with no blank after it, so the m typed here continues
    // the same word and selects month.
    ASSERT_TRUE(typeKeys(s, "m\t"));
    EXPECT_EQ(rowText(s, 1).substr(0, 28), "$ marlek report --by=month  ") << screenDump(s);
    // Control-U, \x15, clears the typed line, so the new command stands on the same row. The
    // escape ends before the m, which is not a hexadecimal digit.
    ASSERT_TRUE(typeKeys(s, "\x15marlek -C of\t"));
    // The slash is added as the name is inserted; the script's own candidate is plain offline, as
    // in the table for bash.
    EXPECT_EQ(rowText(s, 1).substr(0, 20), "$ marlek -C offline/") << screenDump(s);
}

TEST_F(InteractiveShell, ZshCompletesATypedTab) {
    // fpath has to be set before compinit, which scans its directories for completion functions.
    // With -u it uses them without asking about their ownership, a question that would hold up the
    // prompt; with -D it writes no dump file.
    writeFileBytes(home.path + "/.zshrc",
                   "PS1='$ '\nfpath=(" + completionDir + " $fpath)\nautoload -Uz compinit\ncompinit -u -D\n");
    // ZDOTDIR makes zsh read its .zshrc from the test's folder instead of the user's home.
    ASSERT_TRUE(start("/usr/bin/zsh", {"-i"}, {"ZDOTDIR=" + home.path}));
    ASSERT_TRUE(waitForText(s, 1, "$ "));
    ASSERT_TRUE(typeKeys(s, "marlek rep\t"));
    EXPECT_EQ(rowText(s, 1).substr(0, 16), "$ marlek report ") << screenDump(s);
    ASSERT_TRUE(typeKeys(s, "--b\t"));
    ASSERT_TRUE(typeKeys(s, "m\t"));
    EXPECT_EQ(rowText(s, 1).substr(0, 28), "$ marlek report --by=month  ") << screenDump(s);
    ASSERT_TRUE(typeKeys(s, "\x15marlek import --format csv oth\t"));
    // 29 columns lead up to the file name and 8 more hold "other.da", which is already past the
    // "oth" that was typed.
    EXPECT_EQ(rowText(s, 1).substr(0, 37), "$ marlek import --format csv other.da") << screenDump(s);
}

// `cmake --install` (as `make install` and the package run it) puts each
// script where its shell looks, and each shell finds it there by the
// command's name: bash-completion's loader on XDG_DATA_DIRS, zsh's compinit
// on its fpath, fish on its vendor completion path.
TEST(InstalledCompletion, EachShellFindsItWhereItLooks) {
    TempDir stage;
    CommandRun install;
    install.arguments = {"cmake", "--install", MARLEK_BUILD_DIR, "--prefix", "/usr"};
    // DESTDIR goes in front of the prefix, so /usr/share becomes usr/share under stage and the
    // system's own /usr is left alone.
    install.environment = {"DESTDIR=" + stage.path};
    CommandResult installed = runCommand(install);
    ASSERT_EQ(installed.status, 0) << installed.err;
    const std::string share = stage.path + "/usr/share";
    for (const char* path : {"/bash-completion/completions/marlek", "/zsh/vendor-completions/_marlek",
                             "/fish/vendor_completions.d/marlek.fish", "/doc/marlek/LICENSE"})
        EXPECT_TRUE(fileExists(share + path)) << path;

    // Calls the loader directly instead of typing a TAB, then prints the registration the script
    // made. The steps are joined with &&, so a failure in any of them shows in the status.
    CommandRun bash;
    bash.arguments = {"bash", "--norc", "--noprofile", "-c",
                      "source /usr/share/bash-completion/bash_completion && __load_completion marlek && complete -p marlek"};
    // The user directory named here is never created, so a script installed for the user running
    // the tests cannot be found in place of the staged one.
    bash.environment = {"XDG_DATA_DIRS=" + share, "BASH_COMPLETION_USER_DIR=" + stage.path + "/none"};
    CommandResult loaded = runCommand(bash);
    EXPECT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(loaded.out, "complete -F _marlek marlek\n");

    // The -f flag skips the user's start-up files. The word after the script becomes $0 and share
    // becomes $1. compinit fills _comps, which maps a command to its completion function, so the
    // name printed shows that the staged file was found and registered.
    CommandRun zsh;
    zsh.arguments = {"zsh", "-f", "-c",
                     "fpath=($1/zsh/vendor-completions $fpath); autoload -Uz compinit; compinit -u -D; print -r -- $_comps[marlek]",
                     "zsh", share};
    CommandResult found = runCommand(zsh);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "_marlek\n");

    // The staged folder is put first in fish's search path, and nothing sources the script by
    // name; the candidate can appear only if fish loads a file for the command itself.
    CommandRun fish;
    fish.arguments = {"fish", "--no-config", "-c",
                      "set fish_complete_path $argv[1]/fish/vendor_completions.d $fish_complete_path; complete -C 'marlek rep'",
                      share};
    // fish loads a command's completion only for a command it can find.
    fish.environment = {"PATH=" + stage.path + "/usr/bin:/usr/bin:/bin"};
    CommandResult offered = runCommand(fish);
    EXPECT_EQ(offered.status, 0) << offered.err;
    // Compares the text before the first tab, which is the first candidate without its
    // description.
    EXPECT_EQ(offered.out.substr(0, offered.out.find('\t')), "report");
}

}  // namespace
