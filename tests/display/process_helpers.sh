# The helpers of the tests that run the real program on a display, sourced by them: the
# processes they start and end, the wait for a condition, and the last lines of every log in
# $WORK when a step fails. The sourcing script sets WORK and STARTED_PIDS and defines fail().

# True while the process exists and has not ended (an ended child stays a zombie until waited).
is_running() {
    local state
    state=$(ps -o stat= -p "$1" 2>/dev/null) && [[ $state != Z* ]]
}
has_ended() { ! is_running "$1"; }

# Ends every started process (TERM, then KILL after 2 s) and removes the work folder.
cleanup() {
    local pid
    for pid in "${STARTED_PIDS[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${STARTED_PIDS[@]}"; do
        local tries=20
        while is_running "$pid" && ((tries-- > 0)); do sleep 0.1; done
        kill -KILL "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    if [[ -n $WORK ]]; then
        rm -rf "$WORK"
    fi
}

# Runs a command every 0.1 s until it succeeds; fails with `what` after `seconds`.
wait_until() {
    local seconds=$1 what=$2
    shift 2
    local tries=$((seconds * 10))
    until "$@"; do
        if ((tries-- <= 0)); then
            fail "after ${seconds} s still not: $what"
        fi
        sleep 0.1
    done
}

# The last lines every started program wrote, for a failed step.
print_logs() {
    local log
    for log in "$WORK"/*.log; do
        [[ -s $log ]] || continue
        echo "--- last lines of $(basename "$log"):" >&2
        tail -n 20 "$log" >&2
    done
}
