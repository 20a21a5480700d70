#!/usr/bin/env bash
# The 32-bit Windows test environment: a Debian i386 root with 32-bit Wine, run by a recent
# static qemu-i386 that a private user namespace registers as its own handler for i386 programs.
# Nothing outside that namespace changes: no host-wide handler, no i386 package on the host.
#
#   win32-env.sh make                 build the environment once (cached, stamped; reused later)
#   win32-env.sh run [opts] CMD...    run CMD in the current folder inside the environment
#   win32-env.sh stop NSFILE          end the namespace that NSFILE names, with all it runs
# run's options: --ns NSFILE   the namespace to use, started when it is not running (kept in
#                              NSFILE, one per build tree; it ends by itself once idle)
#                --bind DIR    a host folder seen at the same path inside (repeatable; /tmp always)
#
# The cache is $VIDEO_TOOLKIT_WIN32_ENV (default /var/cache/video-toolkit/win32). Its stamp is
# written last and names what the cache holds; a cache without it, or with another recipe, is
# made again. Needs root (it maps every id into the namespace), apt-get, debootstrap, dpkg-deb.
set -euo pipefail
cache=${VIDEO_TOOLKIT_WIN32_ENV:-/var/cache/video-toolkit/win32}
suite=bookworm
include=wine,wine32
qemu_suite=bookworm-backports
recipe="recipe=1 suite=$suite include=$include qemu=$qemu_suite/qemu-user"
root="$cache/root"
qemu="$cache/qemu/usr/bin/qemu-i386"
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

die() { echo "win32-env: $*" >&2; exit 1; }
log() { echo "win32-env: $*" >&2; }

mirror() {
    [ -n "${VIDEO_TOOLKIT_DEBIAN_MIRROR:-}" ] && { echo "$VIDEO_TOOLKIT_DEBIAN_MIRROR"; return; }
    local m
    m=$(grep -hoE '^(URIs:|deb( \[[^]]*\])?) +[a-z]+://[^ ]*/debian/?( |$)' \
        /etc/apt/sources.list /etc/apt/sources.list.d/* 2>/dev/null | head -n1 | awk '{print $NF}')
    [ -n "$m" ] || die "no Debian mirror in the apt sources (set VIDEO_TOOLKIT_DEBIAN_MIRROR)"
    echo "${m%/}"
}

# Starts "unshare ... CMD" in the background with every id mapped through (the parent writes
# the maps: --map-root-user maps uid 0 only, and dpkg needs the others). Sets ns_pid.
spawn_ns() {
    unshare --user --mount --pid --fork "$@" &
    ns_pid=$!
    local pid=$ns_pid
    # Once unshare has made the namespace, the process is in another user namespace than ours.
    local own
    own=$(readlink /proc/self/ns/user)
    for _ in $(seq 250); do
        [ "$(readlink "/proc/$pid/ns/user" 2>/dev/null || echo "$own")" != "$own" ] && break
        sleep 0.02
    done
    echo '0 0 4294967295' >"/proc/$pid/uid_map" 2>/dev/null \
        && echo '0 0 4294967295' >"/proc/$pid/gid_map" 2>/dev/null \
        || { kill "$pid" 2>/dev/null; die "user namespaces are refused (cannot map ids into one)"; }
}

# Run inside a new namespace: wait for the id maps, then make qemu-i386 the handler for i386
# programs in this namespace's own binfmt_misc. Used as the head of every namespace's script.
ns_prelude='
    while [ "$(cat /proc/self/uid_map)" = "" ]; do sleep 0.02; done
    mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc 2>/dev/null \
        || { echo "win32-env: binfmt_misc cannot be mounted in a user namespace (kernel too old?)" >&2; exit 1; }
    printf "%s" ":i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$QEMU:F" \
        >/proc/sys/fs/binfmt_misc/register 2>/dev/null \
        || { echo "win32-env: the i386 handler cannot be registered in binfmt_misc" >&2; exit 1; }
'

fetch_qemu() {
    local apt="$cache/apt" t0=$SECONDS
    rm -rf "$apt" "$cache/qemu"
    mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/deb"
    echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $(mirror) $qemu_suite main" \
        >"$apt/sources.list"
    local opts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
        -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache" -qq)
    apt-get "${opts[@]}" update || die "apt-get cannot read $qemu_suite from $(mirror)"
    (cd "$apt/deb" && apt-get "${opts[@]}" download qemu-user) || die "cannot fetch qemu-user"
    dpkg-deb -x "$apt"/deb/qemu-user_*.deb "$cache/qemu"
    [ -x "$qemu" ] || die "qemu-user from $qemu_suite has no qemu-i386"
    log "qemu $("$qemu" --version | head -n1) fetched in $((SECONDS - t0)) s"
}

build_root() {
    local t0=$SECONDS
    rm -rf "$root"
    command -v debootstrap >/dev/null || die "debootstrap is missing (scripts/setup.sh installs it)"
    debootstrap --arch=i386 --foreign --variant=minbase --include="$include" \
        "$suite" "$root" "$(mirror)" >"$cache/debootstrap.log" 2>&1 \
        || die "debootstrap (first stage) failed: see $cache/debootstrap.log"
    log "first stage in $((SECONDS - t0)) s"
    t0=$SECONDS
    # No fsync after each file: a half-made root is made again anyway (it has no stamp).
    echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
    # The second stage runs the i386 maintainer scripts under the handler. It refuses a target
    # where it cannot make device nodes; container=lxc lets it go on (the first stage made them).
    # shellcheck disable=SC2016
    QEMU="$qemu" ROOT="$root" spawn_ns --net sh -c "$ns_prelude"'
        exec env container=lxc chroot "$ROOT" /debootstrap/debootstrap --second-stage' \
        >>"$cache/debootstrap.log" 2>&1
    if ! wait "$ns_pid"; then
        grep -m1 '^win32-env:' "$cache/debootstrap.log" >&2 && exit 1
        die "debootstrap (second stage) failed: see $cache/debootstrap.log"
    fi
    rm -f "$root/etc/dpkg/dpkg.cfg.d/unsafe-io"
    log "second stage in $((SECONDS - t0)) s"
}

env_ready() {
    [ -f "$cache/stamp" ] && grep -qxF "$recipe" "$cache/stamp" && [ -x "$qemu" ] \
        && [ -x "$root/usr/bin/wine" ]
}

make_env() {
    env_ready && return 0
    mkdir -p "$cache"
    (
        flock 9
        env_ready && exit 0
        log "making the 32-bit Wine environment in $cache (10-15 minutes)"
        rm -f "$cache/stamp"
        fetch_qemu
        build_root
        rm -rf "$root/var/cache/apt/archives/"*.deb "$cache/apt"
        { echo "$recipe"; echo "qemu=$("$qemu" --version | head -n1)"
          echo "packages=$(grep -c '^Package:' "$root/var/lib/dpkg/status")"
        } >"$cache/stamp.new"
        mv "$cache/stamp.new" "$cache/stamp"
        env_ready || die "the i386 root has no wine"
        log "ready: $(tr '\n' ' ' <"$cache/stamp")"
    ) 9>"$cache.lock" || exit 1
}

# The namespace a build tree's programs run in: its own /proc, /run and /dev/shm, host /tmp
# (Wine reaches Xvfb through its abstract socket and reads the Xauthority file there) and the
# given folders at their own paths, so that Wine's Z: drive shows them as the host does. It ends
# by itself once nothing has entered it for a minute (pid 1 sees each entered process with
# parent 0), taking the Wine server and everything else in it along.
# shellcheck disable=SC2016
holder='
    for d in "$@"; do mkdir -p "$ROOT$d" && mount --rbind "$d" "$ROOT$d"; done
    mount -t proc proc /proc && mount -t proc proc "$ROOT/proc"
    mount -t tmpfs tmpfs "$ROOT/run" && mount -t tmpfs tmpfs "$ROOT/dev/shm"
    echo ready >"$READY"
    idle=0
    while sleep 5; do
        busy=0
        for s in /proc/[0-9]*/status; do
            [ "$s" = /proc/1/status ] && continue
            while read -r k v; do
                [ "$k" = PPid: ] && { [ "$v" = 0 ] && busy=1; break; }
            done <"$s" 2>/dev/null
            [ $busy = 1 ] && break
        done
        if [ $busy = 1 ]; then idle=0; else idle=$((idle + 1)); fi
        [ $idle -ge 12 ] && exit 0
    done'

ns_alive() {
    local pid
    pid=$(cat "$1" 2>/dev/null) && [ -n "$pid" ] || return 1
    [[ $'\n'$(tr '\0' '\n' 2>/dev/null <"/proc/$pid/cmdline")$'\n' == *$'\nwin32-env-holder\n'* ]]
}

start_ns() {
    local nsfile=$1
    shift
    ns_alive "$nsfile" && return 0
    rm -f "$nsfile.ready"
    # The holder must not keep the caller's lock (fd 9): the next caller would wait for it to end.
    QEMU="$qemu" ROOT="$root" READY="$nsfile.ready" spawn_ns \
        bash -c "$ns_prelude$holder" win32-env-holder /tmp "$@" </dev/null >/dev/null 2>"$nsfile.log" 9>&-
    local child=
    for _ in $(seq 500); do
        [ -z "$child" ] && child=$(cat "/proc/$ns_pid/task/$ns_pid/children" 2>/dev/null | awk '{print $1}')
        [ -n "$child" ] && [ -s "$nsfile.ready" ] && { echo "$child" >"$nsfile"; return 0; }
        kill -0 "$ns_pid" 2>/dev/null || break
        sleep 0.02
    done
    kill "$ns_pid" 2>/dev/null
    die "the namespace did not start: $(head -n1 "$nsfile.log" 2>/dev/null)"
}

run_in() {
    local nsfile= binds=()
    while [ $# -gt 0 ]; do
        case "$1" in
        --ns) nsfile=$2; shift 2 ;;
        --bind) binds+=("$(realpath -m "$2")"); shift 2 ;;
        --) shift; break ;;
        *) break ;;
        esac
    done
    [ $# -gt 0 ] || die "run: no command"
    make_env
    [ -n "$nsfile" ] || nsfile="$cache/default.ns"
    mkdir -p "$(dirname "$nsfile")"
    (flock 9; start_ns "$nsfile" "${binds[@]}") 9>"$nsfile.lock"
    exec nsenter -t "$(cat "$nsfile")" -U -m -p -- chroot "$root" \
        sh -c 'cd "$1" 2>/dev/null || cd /; shift; exec "$@"' _ "$PWD" "$@"
}

stop_ns() {
    ns_alive "$1" && kill -KILL "$(cat "$1")"
    rm -f "$1" "$1.ready"
}

case "${1:-}" in
make) make_env ;;
run) shift; run_in "$@" ;;
stop) stop_ns "${2:?stop: which namespace file}" ;;
*) die "usage: win32-env.sh make | run [--ns FILE] [--bind DIR]... CMD... | stop NSFILE" ;;
esac
