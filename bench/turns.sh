# Sourced by the batch benchmarks. run_batches_in_turns: every round runs each contender once,
# starting one further along the list each round, into a fresh folder on the benchmark's disk
# after a sync, and appends "NAME TIME MEMORY" (bench_timed_run's figures) to $work/times.
# Reads: contenders (the names, in order), command (a name's renderer and options), rounds,
# work, timer (bench_timed_run), buttons (how many files the list makes).
run_batches_in_turns() {
    local round k name out
    for round in $(seq "$rounds"); do
        for k in "${!contenders[@]}"; do
            name=${contenders[(k + round) % ${#contenders[@]}]}
            out=$work/out-$name
            mkdir "$out"
            sync
            # shellcheck disable=SC2086 # the command's words
            "$timer" ${command[$name]} --batch "$work/list.txt" --output-dir "$out" |
                awk -v name="$name" '{ print name, $1, $2 }' >>"$work/times"
            [ "$(find "$out" -type f | wc -l)" -eq "$buttons" ] ||
                { echo "$name: files missing" >&2; exit 1; }
            rm -rf "$out"
        done
    done
}
