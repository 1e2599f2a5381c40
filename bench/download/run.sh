#!/usr/bin/env bash
# Download benchmark, run by hand: the launcher's download engine (bench_download) against curl (one stream) and
# aria2c (-x8 -s8 -k1M), fetching 2 MiB, 16 MiB and 256 MiB files on loopback, once unthrottled (nginx) and
# once with every connection limited to 8 MiB/s from its first byte (throttled_server.mjs). Prints the median wall
# time of each (to the microsecond), the ratios and the peak memory (/usr/bin/time -v).
#
#   bash bench/download/run.sh                 # uses build/bench/download/bench_download
#   BUILD_DIR=build-x REPEATS=5 bash bench/download/run.sh
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${BUILD_DIR:-build}
REPEATS=${REPEATS:-3}
PORT=${PORT:-18080}
THROTTLED_PORT=$((PORT + 1))
DRIVER="$BUILD_DIR/bench/download/bench_download"
[ -x "$DRIVER" ] || { echo "build bench_download first: cmake --build $BUILD_DIR --target bench_download" >&2; exit 1; }
for program in nginx node curl aria2c /usr/bin/time; do
  command -v "$program" >/dev/null || { echo "missing: $program" >&2; exit 1; }
done

work=$(mktemp -d /tmp/larkspur-bench-download-XXXXXX)
chmod 755 "$work" # nginx workers run as another user when started by root
nginx_pid=""
throttled_pid=""
cleanup() {
  if [ -n "$nginx_pid" ]; then kill "$nginx_pid" 2>/dev/null || true; wait "$nginx_pid" 2>/dev/null || true; fi
  if [ -n "$throttled_pid" ]; then kill "$throttled_pid" 2>/dev/null || true; wait "$throttled_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

files="$work/www/LarkspurTool/download-tools"
mkdir -p "$files" "$work/nginx"
for size in 2 16 256; do
  head -c $((size * 1024 * 1024)) /dev/urandom > "$files/larkspur_bench${size}.exe"
done

cat > "$work/nginx/nginx.conf" <<CONF
daemon off;
worker_processes auto;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log warn;
events { worker_connections 1024; }
http {
  access_log off;
  sendfile on;
  tcp_nopush on;
  client_body_temp_path $work/nginx/body;
  proxy_temp_path $work/nginx/proxy;
  fastcgi_temp_path $work/nginx/fastcgi;
  uwsgi_temp_path $work/nginx/uwsgi;
  scgi_temp_path $work/nginx/scgi;
  types { application/octet-stream exe; }
  server { listen 127.0.0.1:$PORT; root $work/www; }
}
CONF
nginx -p "$work/nginx" -c "$work/nginx/nginx.conf" &
nginx_pid=$!
# nginx's limit_rate sends the first second's worth of bytes (8 MiB) at once; this server paces from the first byte.
node bench/download/throttled_server.mjs "$work/www" "$THROTTLED_PORT" $((8 * 1024 * 1024)) > /dev/null &
throttled_pid=$!
for port in $PORT $THROTTLED_PORT; do
  for _ in $(seq 50); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
  done
done

# run_timed <file to compare with> <file produced> <command...>: prints "seconds peak_kib", fails when the file
# differs. The wall time comes from bash's microsecond clock (/usr/bin/time's own is in hundredths); it includes
# starting /usr/bin/time, the same for every program.
run_timed() {
  local expected=$1 produced=$2
  shift 2
  local report="$work/time.txt" before after
  before=$EPOCHREALTIME
  /usr/bin/time -v -o "$report" "$@" > /dev/null 2>"$work/stderr.txt" || { cat "$work/stderr.txt" >&2; return 1; }
  after=$EPOCHREALTIME
  cmp -s "$expected" "$produced" || { echo "downloaded file differs: $produced" >&2; return 1; }
  local peak
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$report")
  local micros=$(( ${after/./} - ${before/./} ))
  printf '%d.%06d %s\n' $((micros / 1000000)) $((micros % 1000000)) "$peak"
}

median() { sort -n | awk '{ values[NR] = $1 } END { print values[int((NR + 1) / 2)] }'; }

printf '%-11s %6s | %9s %9s %9s | %8s %8s | %9s %9s %9s\n' setting size "ours s" "curl s" "aria2c s" \
  "ours/cu" "ours/ar" "ours KiB" "curl KiB" "aria KiB"
for setting in unthrottled throttled; do
  port=$PORT
  [ "$setting" = throttled ] && port=$THROTTLED_PORT
  for size in 2 16 256; do
    name="larkspur_bench${size}.exe"
    source_file="$files/$name"
    url="http://127.0.0.1:$port/LarkspurTool/download-tools/$name"
    : > "$work/ours.txt"; : > "$work/curl.txt"; : > "$work/aria.txt"
    for _ in $(seq "$REPEATS"); do
      rm -rf "$work/out"; mkdir -p "$work/out"
      run_timed "$source_file" "$work/out/tools/jsonformat/larkspur_jsonformat" \
        "$DRIVER" "$url" "$work/out" jsonformat >> "$work/ours.txt"
      rm -rf "$work/out"; mkdir -p "$work/out"
      run_timed "$source_file" "$work/out/$name" curl -s -f -o "$work/out/$name" "$url" >> "$work/curl.txt"
      rm -rf "$work/out"; mkdir -p "$work/out"
      run_timed "$source_file" "$work/out/$name" aria2c -q -x8 -s8 -k1M --allow-overwrite=true \
        -d "$work/out" -o "$name" "$url" >> "$work/aria.txt"
    done
    ours=$(cut -d' ' -f1 "$work/ours.txt" | median)
    curl_time=$(cut -d' ' -f1 "$work/curl.txt" | median)
    aria=$(cut -d' ' -f1 "$work/aria.txt" | median)
    ours_peak=$(cut -d' ' -f2 "$work/ours.txt" | sort -n | tail -1)
    curl_peak=$(cut -d' ' -f2 "$work/curl.txt" | sort -n | tail -1)
    aria_peak=$(cut -d' ' -f2 "$work/aria.txt" | sort -n | tail -1)
    printf '%-11s %4sMiB | %9s %9s %9s | %8s %8s | %9s %9s %9s\n' "$setting" "$size" "$ours" "$curl_time" "$aria" \
      "$(awk -v a="$ours" -v b="$curl_time" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 0.01) }')" \
      "$(awk -v a="$ours" -v b="$aria" 'BEGIN { printf "%.2f", a / (b > 0 ? b : 0.01) }')" \
      "$ours_peak" "$curl_peak" "$aria_peak"
  done
done
echo "times: median of $REPEATS runs (wall clock, microsecond clock); memory: largest peak RSS"
