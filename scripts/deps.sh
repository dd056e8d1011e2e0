# Sourced by the set-up scripts: says what each step does, and installs the
# Debian packages that are missing (with sudo when not root; apt-get update
# once, only when something is missing). When another package manager holds
# the package lock, waits for it at most ZARBEL_LOCK_WAIT seconds, saying so.

ZARBEL_LOCK_WAIT=${ZARBEL_LOCK_WAIT:-300}
# The locks apt and dpkg take; a test may point these elsewhere.
ZARBEL_APT_LOCKS=${ZARBEL_APT_LOCKS:-"/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock"}

# One line per step, on stderr, so that a program's own output stays clean.
step() { echo "==> $*" >&2; }

# The pid holding a lock on one of the files (from /proc/locks), if any.
lock_holder() {
  local f ino
  for f in $ZARBEL_APT_LOCKS; do
    ino=$(stat -c %i "$f" 2>/dev/null) || continue
    # Field 6 is MAJOR:MINOR:INODE, field 5 the holder's pid.
    awk -v ino="$ino" '{ n = split($6, d, ":"); if (d[n] == ino) { print $5; exit } }' /proc/locks 2>/dev/null |
      grep . && return 0
  done
  return 1
}

wait_for_package_lock() {
  local pid waited=0
  pid=$(lock_holder) || return 0
  step "Waiting for the package lock (held by process $pid$(ps -o comm= -p "$pid" 2>/dev/null | sed 's/^/, /')), at most ${ZARBEL_LOCK_WAIT} s"
  while pid=$(lock_holder); do
    if [ "$waited" -ge "$ZARBEL_LOCK_WAIT" ]; then
      echo "The package lock is still held by process $pid after ${ZARBEL_LOCK_WAIT} s; try again when it is done" \
           "(or set ZARBEL_LOCK_WAIT to wait longer)." >&2
      return 1
    fi
    sleep 2
    waited=$((waited + 2))
  done
  step "The package lock is free"
}

need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -eq 0 ]; then
    step "Packages: all installed"
    return 0
  fi
  local SUDO=()
  [ "$(id -u)" -ne 0 ] && SUDO=(sudo)
  wait_for_package_lock || return 1
  # apt waits on its own too, should another manager start in between.
  local apt=("${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o "DPkg::Lock::Timeout=$ZARBEL_LOCK_WAIT")
  step "Updating the package lists (apt-get update)"
  "${apt[@]}" update -qq >&2 || return 1
  step "Installing: ${missing[*]}"
  "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >&2 || return 1
}

BUILD_PACKAGES=(cmake ninja-build g++ make)
TEST_PACKAGES=(libgtest-dev googletest clang libclang-rt-14-dev lhasa 7zip libarchive-tools
               jlha-utils python3 util-linux man-db groff-base)
