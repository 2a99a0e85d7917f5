#!/usr/bin/env bash
# corvane-button-server under wrk on loopback, in turns with what it is compared with:
#  - distinct buttons (every request renders; as PNG and as BMP) against a Node.js server
#    that renders one SVG badge per request with npm's badgen, both at 1 and at 4 threads
#    (Node: processes) pinned to the same cores. Every run asks for texts that no earlier run
#    against the same server asked for (bench/server-distinct.lua), and the server's count of
#    drawings must have grown by at least the requests answered, or the bench stops;
#  - one URL again and again (answered from the server's cache) against nginx serving the
#    same PNG bytes from a file, with the same cores;
#  - the server's peak memory (VmHWM) under load with its cache full;
#  - from those: how much longer than a repeated request a distinct one may take for 1.5x
#    badgen's rate, against how much longer it takes.
# All of wrk's connections come from one address, as a proxy's would: the server is started
# with --per-ip 1000. Medians of the rounds; ratios from the same run. badgen is installed
# by npm into build/bench-server/ (never committed).
# Usage: bench/server.sh [BUILD_DIR] [ROUNDS] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
rounds=${2:-5}
seconds=${3:-5}
server=$build/server/corvane-button-server
for tool in wrk node npm nginx:/usr/sbin/nginx taskset; do
    command -v "${tool#*:}" >/dev/null 2>&1 || [ -x "${tool#*:}" ] ||
        { echo "missing ${tool%%:*}" >&2; exit 1; }
done
[ -x "$server" ] || { echo "missing $server: build $build first" >&2; exit 1; }

work=$PWD/build/bench-server
mkdir -p "$work"
if [ ! -d "$work/node_modules/badgen" ]; then
    # Its downloads and logs stay in the build as well, out of the home.
    npm install --prefix "$work" --cache "$work/npm-cache" --no-save --no-audit --no-fund \
        badgen >/dev/null
fi
export NODE_PATH=$work/node_modules

cores=$(nproc)
[ "$cores" -ge 6 ] || echo "note: $cores cores; the load generator shares cores with the servers" >&2
server_cores() { [ "$1" -eq 1 ] && echo 0 || echo "0-$(($1 - 1))"; }
load_cores=$((cores > 5 ? 4 : 0))-$((cores > 5 ? 5 : cores - 1))
connections=64

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "nothing listens on $1" >&2
    exit 1
}

# Starts a contender in the background: sets $port and appends its PID.
start_server() { # THREADS
    port=$(free_port)
    taskset -c "$(server_cores "$1")" "$server" --listen "127.0.0.1:$port" --threads "$1" \
        --per-ip 1000 \
        2>/dev/null &
    pids+=($!)
    server_pid=$!
    wait_port "$port"
}
start_badgen() { # WORKERS
    port=$(free_port)
    taskset -c "$(server_cores "$1")" node bench/badgen_peer.js "$port" "$1" &
    pids+=($!)
    wait_port "$port"
}
start_nginx() { # WORKERS FILE
    port=$(free_port)
    local dir=$work/nginx-$1
    rm -rf "$dir" && mkdir -p "$dir/temp" "$dir/html"
    cp "$2" "$dir/html/button.png"
    cat >"$dir/nginx.conf" <<CONF
daemon off;
worker_processes $1;
pid $dir/nginx.pid;
error_log $dir/error.log warn;
events { worker_connections 1024; }
http {
    access_log /dev/null;
    client_body_temp_path $dir/temp/body;
    proxy_temp_path $dir/temp/proxy;
    fastcgi_temp_path $dir/temp/fastcgi;
    uwsgi_temp_path $dir/temp/uwsgi;
    scgi_temp_path $dir/temp/scgi;
    types { image/png png; }
    server {
        listen 127.0.0.1:$port;
        root $dir/html;
        location = /button.png { etag on; add_header Cache-Control "public, max-age=31536000, immutable"; }
    }
}
CONF
    taskset -c "$(server_cores "$1")" /usr/sbin/nginx -p "$dir" -c "$dir/nginx.conf" -e stderr \
        2>/dev/null &
    pids+=($!)
    wait_port "$port"
}

# Requests a second and p99 in milliseconds of one wrk run, and the requests answered:
# "RPS P99 REQUESTS". With the distinct buttons' script, RUN of RUNS says which texts to ask.
wrk_threads=2
measure() { # URL [RUN RUNS]
    local output script=()
    [ $# -eq 3 ] && script=(-s bench/server-distinct.lua "$1" -- "$2" "$3" "$wrk_threads")
    [ $# -eq 1 ] && script=("$1")
    output=$(taskset -c "$load_cores" wrk -t"$wrk_threads" -c"$connections" -d"${seconds}s" \
        --latency "${script[@]}")
    local rps p99 requests
    rps=$(awk '/^Requests\/sec/ { print $2 }' <<<"$output")
    requests=$(awk '/ requests in / { print $1 }' <<<"$output")
    p99=$(awk '$1 == "99%" { v = $2; if (v ~ /us$/) { sub(/us/, "", v); v /= 1000 }
            else if (v ~ /ms$/) { sub(/ms/, "", v) } else if (v ~ /s$/) { sub(/s/, "", v); v *= 1000 }
            print v }' <<<"$output")
    echo "$rps $p99 $requests"
}

# The buttons the server has drawn so far.
drawings() { curl -sS "http://127.0.0.1:$1/metrics" | awk '/^corvane_render_seconds_count/ { print $2 }'; }

# measure() of distinct buttons on the server at PORT; stops the bench when fewer buttons were
# drawn than requests answered, which means some came from the cache.
measure_distinct() { # PORT URL RUN RUNS
    local before figures after
    before=$(drawings "$1")
    figures=$(measure "$2" "$3" "$4")
    after=$(drawings "$1")
    if [ "$((after - before))" -lt "${figures##* }" ]; then
        echo "only $((after - before)) buttons drawn for ${figures##* } requests to $2" >&2
        exit 1
    fi
    echo "$figures"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

one_url="button.png?template=11&text=ABCDE"
results=$work/results
rm -f "$results"
for threads in 1 4; do
    start_server "$threads"; server_port=$port
    start_badgen "$threads"; badgen_port=$port
    curl -sS -o "$work/one.png" "http://127.0.0.1:$server_port/$one_url"
    start_nginx "$threads" "$work/one.png"; nginx_port=$port
    cmp -s "$work/one.png" <(curl -sS "http://127.0.0.1:$nginx_port/button.png") ||
        { echo "nginx serves other bytes" >&2; exit 1; }
    # Each round's PNG and BMP runs ask for texts of their own, across all rounds; badgen
    # keeps nothing, and gets the PNG run's.
    runs=$((2 * rounds))
    for round in $(seq "$rounds"); do
        png_run=$((2 * (round - 1))) bmp_run=$((2 * round - 1))
        # The contenders take turns, so that drift of the machine hits each alike.
        figures=$(measure_distinct "$server_port" "http://127.0.0.1:$server_port/button.png?" "$png_run" "$runs")
        echo "server-distinct $threads $figures" >>"$results"
        figures=$(measure_distinct "$server_port" "http://127.0.0.1:$server_port/button.bmp?" "$bmp_run" "$runs")
        echo "server-distinct-bmp $threads $figures" >>"$results"
        echo "badgen-distinct $threads $(measure "http://127.0.0.1:$badgen_port/badge?" "$png_run" "$runs")" >>"$results"
        echo "server-repeated $threads $(measure "http://127.0.0.1:$server_port/$one_url")" >>"$results"
        echo "nginx-repeated $threads $(measure "http://127.0.0.1:$nginx_port/button.png")" >>"$results"
        echo "round $round at $threads threads done" >&2
    done
    if [ "$threads" -eq 4 ]; then
        cache=$(curl -sS "http://127.0.0.1:$server_port/metrics" | awk '/^corvane_cache_bytes/ { print $2 }')
        peak=$(awk '/^VmHWM/ { print $2 }' "/proc/$server_pid/status")
    fi
    cleanup
    pids=()
done

figure() { awk -v n="$1" -v t="$2" -v c="$3" '$1 == n && $2 == t { print $c }' "$results" | median; }
printf '\n%-10s %-22s %12s %10s\n' threads contender requests/s "p99 ms"
for threads in 1 4; do
    for name in server-distinct server-distinct-bmp badgen-distinct server-repeated nginx-repeated; do
        printf '%-10s %-22s %12.0f %10.2f\n' "$threads" "$name" "$(figure "$name" "$threads" 3)" \
            "$(figure "$name" "$threads" 4)"
    done
    awk -v a="$(figure server-distinct "$threads" 3)" -v b="$(figure badgen-distinct "$threads" 3)" \
        -v c="$(figure server-repeated "$threads" 3)" -v d="$(figure nginx-repeated "$threads" 3)" \
        -v e="$(figure server-distinct-bmp "$threads" 3)" \
        -v t="$threads" 'BEGIN { printf "%-10s distinct: PNG %.2fx badgen, BMP %.2fx; repeated: %.2fx nginx\n", t, a / b, e / b, c / d
            # A repeated request does all a distinct one does but draw: what 1.5x badgen
            # leaves for drawing, in microseconds of one server thread.
            budget = t * 1e6 * (1 / (1.5 * b) - 1 / c)
            if (budget > 0) printf "%-10s 1.5x badgen leaves %.1f us a button for drawing (drawn now: PNG %.1f, BMP %.1f)\n", t, budget, t * 1e6 * (1 / a - 1 / c), t * 1e6 * (1 / e - 1 / c)
            else printf "%-10s 1.5x badgen leaves no time for drawing: answers from memory alone are %.2fx badgen\n", t, c / b }'
done
echo
echo "server at 4 threads, after the runs: peak RSS $((peak / 1024)) MB (VmHWM), cache $((cache / 1024 / 1024)) MB of 8"
