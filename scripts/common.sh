# Shared by scripts/test, scripts/run and scripts/bench: install what is
# missing, then configure and build one build tree.
set -euo pipefail

TARVO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
TARVO_JOBS="${TARVO_JOBS:-$(nproc 2>/dev/null || echo 2)}"

# Let ccache share results between clones in different folders (CI builds a
# fresh clone each time).
export CCACHE_BASEDIR="$TARVO_ROOT"
export CCACHE_NOHASHDIR=1

TARVO_PACKAGES=(
    cmake ninja-build g++ ccache
    qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-multimedia-dev qt6-translations-l10n
    libgl-dev libsystemd-dev
)

# What scripts/package needs beyond the build, and what the packaging tests
# use: dpkg-shlibdeps, fakeroot, lintian, systemd-analyze, systemd-sysusers,
# desktop-file-validate, and systemd-nspawn for the service under a real
# systemd.
TARVO_PACKAGING_PACKAGES=(dpkg-dev fakeroot lintian systemd desktop-file-utils systemd-container)

# Installs the given Debian packages that are not installed yet; runs
# apt-get update only when something is missing.
tarvo_ensure_packages() {
    local missing=()
    local pkg
    for pkg in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    if [ ${#missing[@]} -eq 0 ]; then
        return 0
    fi
    echo "Installing missing packages: ${missing[*]}"
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# tarvo_build DIR [cmake options...]: configures DIR (again when it exists,
# so that an option added since takes effect), then builds it.
tarvo_build() {
    local dir="$1"
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$TARVO_ROOT" -B "$dir" -G Ninja "$@"
    elif [ $# -gt 0 ]; then
        cmake -S "$TARVO_ROOT" -B "$dir" "$@" >/dev/null
    fi
    cmake --build "$dir" --parallel "$TARVO_JOBS"
}
