# Shared by the build, run and test scripts: the build folders and a reusable compiler cache.
repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
export CCACHE_BASEDIR="$repo_root"   # cache hits across clones in other folders
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}

configure_and_build () { # folder, then cmake options; builds the targets in $targets (default: all)
    local folder=$1; shift
    cmake -S "$repo_root" -B "$repo_root/$folder" "$@" >/dev/null
    cmake --build "$repo_root/$folder" -j "$jobs" ${targets:+--target $targets}
}
