# fish completion for marlek: its commands, their options and values, and
# directories after -C. Installed into fish's vendor_completions.d.

# The command on the line: the first word after the program's own options
# (-C DIR, -CDIR, --help, --version); nothing while there is none.
function __marlek_command
    set -l words (commandline -opc)
    set -e words[1]
    while set -q words[1]
        switch $words[1]
            case -C
                set -e words[1]
            case -- --
                set -e words[1]
                set -q words[1]; and echo $words[1]
                return
            case '-*'
            case '*'
                echo $words[1]
                return
        end
        set -e words[1]
    end
end

function __marlek_using
    set -l command (__marlek_command)
    test "$command" = "$argv[1]"
end

function __marlek_no_command
    set -l command (__marlek_command)
    test -z "$command"
end

# How many operands follow the command so far (an option's value that is a
# word of its own is none).
function __marlek_operands
    set -l words (commandline -opc)
    set -l seen 0
    set -l count 0
    for word in $words[2..-1]
        if test $seen = 0
            switch $word
                case -C
                    set seen skip
                case '-*'
                case '*'
                    set seen 1
            end
            continue
        else if test $seen = skip
            set seen 0
            continue
        end
        if test $seen = value
            set seen 1
            continue
        end
        switch $word
            case --at --by --from --to --format --account --against --base --id --seconds --month-starts --limit --warn --remaining --time
                set seen value
            case '-*'
            case '*'
                set count (math $count + 1)
        end
    end
    echo $count
end

complete -c marlek -f

# The program's own options and the commands.
complete -c marlek -n __marlek_no_command -s C -x -a '(__fish_complete_directories)' -d 'run as if started in DIR'
complete -c marlek -n __marlek_no_command -s h -l help -d 'show the help and exit'
complete -c marlek -n __marlek_no_command -l version -d 'show the version and exit'
complete -c marlek -n __marlek_no_command -a add -d 'record a time on line'
complete -c marlek -n __marlek_no_command -a report -d 'the cost of each period, and their total'
complete -c marlek -n __marlek_no_command -a export -d 'every entry, for another program'
complete -c marlek -n __marlek_no_command -a check -d "the billing month's spend against an allowance"
complete -c marlek -n __marlek_no_command -a delete -d 'take entries out of the log'
complete -c marlek -n __marlek_no_command -a merge-file -d 'merge two copies of the log (git merge driver)'
complete -c marlek -n __marlek_no_command -a merge -d 'fold other copies of the log into the log'
complete -c marlek -n __marlek_no_command -a import -d 'add another time tracker\'s sessions'
complete -c marlek -n __marlek_no_command -a start -d 'open a session, on line from now'
complete -c marlek -n __marlek_no_command -a stop -d 'close a session and record it'
complete -c marlek -n __marlek_no_command -a status -d "the open sessions and the month's total"
complete -c marlek -n __marlek_no_command -a run -d 'a session as long as a command runs'
complete -c marlek -n __marlek_no_command -a sync -d 'keep the log level through a synced folder'
complete -c marlek -n __marlek_no_command -a help -d 'show the help of a command'

# Every command's --help.
for command in add report export check delete merge-file merge import start stop status run sync help
    complete -c marlek -n "__marlek_using $command" -s h -l help -d 'show this help and exit'
end

complete -c marlek -n '__marlek_using add' -l at -x -d 'stamp the entry then: "YYYY-MM-DD HH:MM"'

complete -c marlek -n '__marlek_using report' -l by -x -a 'year month day' -d 'the period of a row'
complete -c marlek -n '__marlek_using report' -l chart -d "a bar for each period's cost"
complete -c marlek -n '__marlek_using report' -l format -x -a 'text csv json' -d 'the table, CSV or JSON'
complete -c marlek -n '__marlek_using report' -l total -d 'the total cost alone'
for command in report check
    complete -c marlek -n "__marlek_using $command" -l month-starts -x -d 'billing months from DAY (1 to 31)'
end
# --color takes its value only after "=".
complete -c marlek -n '__marlek_using report' -a '--color=auto --color=always --color=never' -d 'when to colour the output'
for command in report export delete
    complete -c marlek -n "__marlek_using $command" -l from -x -d 'only entries stamped on DATE (YYYY-MM-DD) or later'
    complete -c marlek -n "__marlek_using $command" -l to -x -d 'only entries stamped on DATE or earlier'
end

complete -c marlek -n '__marlek_using export' -l format -x -a 'csv json journal timeclock' -d 'the format'
complete -c marlek -n '__marlek_using export' -l account -x -d 'the account charged'
complete -c marlek -n '__marlek_using export' -l against -x -d 'the account it is balanced against'

complete -c marlek -n '__marlek_using check' -l limit -x -d 'what the month may cost, in dollars'
complete -c marlek -n '__marlek_using check' -l warn -x -d 'warn at PERCENT of the limit (1 to 100)'
complete -c marlek -n '__marlek_using check' -l remaining -x -a 'seconds minutes amount' -d 'print only what is left'

complete -c marlek -n '__marlek_using delete' -l last -d 'the latest entry'
complete -c marlek -n '__marlek_using delete' -l at -x -d 'the entries stamped then: "YYYY-MM-DD HH:MM"'
complete -c marlek -n '__marlek_using delete' -l time -x -d 'with --at: only those of this time on line'
complete -c marlek -n '__marlek_using delete' -l dry-run -d 'print what would be removed, change nothing'

complete -c marlek -n '__marlek_using merge-file; and test (__marlek_operands) -lt 4' -F
complete -c marlek -n '__marlek_using merge' -l base -r -F -d 'merge three-way from BASE'
complete -c marlek -n '__marlek_using merge' -l dry-run -d 'print what would change, change nothing'
complete -c marlek -n '__marlek_using merge' -l remove -d 'remove each FILE once its entries are in the log'
complete -c marlek -n '__marlek_using merge' -F

complete -c marlek -n '__marlek_using import' -l format -x -a 'timewarrior timeclock csv json' -d 'the format of FILE'
complete -c marlek -n '__marlek_using import' -l dry-run -d 'print what would be added, change nothing'
complete -c marlek -n '__marlek_using import; and test (__marlek_operands) -eq 0' -F

for command in start stop run
    complete -c marlek -n "__marlek_using $command; and test (__marlek_operands) -eq 0" -l id -x -d "the session's name, such as ppp0"
end
for command in start stop
    complete -c marlek -n "__marlek_using $command" -l at -x -d 'then instead of now: "YYYY-MM-DD HH:MM"'
end
complete -c marlek -n '__marlek_using stop' -l seconds -x -d 'on line the last N seconds'
complete -c marlek -n '__marlek_using status' -l format -x -a 'text json' -d 'the form of the output'
complete -c marlek -n '__marlek_using status' -l limit -x -d "the billing month's allowance, in dollars"
complete -c marlek -n '__marlek_using status' -l warn -x -d 'with --limit: warn at PERCENT (1 to 100)'
complete -c marlek -n '__marlek_using status' -l month-starts -x -d 'with --limit: billing months from DAY'
# run's COMMAND, then that command's own words.
complete -c marlek -n '__marlek_using run; and test (__marlek_operands) -eq 0' -a '(__fish_complete_command)'
complete -c marlek -n '__marlek_using run; and test (__marlek_operands) -gt 0' -a '(__fish_complete_subcommand --fcs-skip=2)'

complete -c marlek -n '__marlek_using sync' -l off -d 'stop syncing, leaving every file'
complete -c marlek -n '__marlek_using sync' -l compact -d "rewrite this machine's journal to what is still needed"
complete -c marlek -n '__marlek_using sync; and test (__marlek_operands) -eq 0' -x -a '(__fish_complete_directories)'

complete -c marlek -n '__marlek_using help; and test (__marlek_operands) -eq 0' -a 'add report export check delete merge-file merge import start stop status run sync help'
