# Shared set-up of ./scripts/test and ./scripts/run: installs what is missing of the Debian
# packages the project builds with. Sourced, not run.

VRX_PACKAGES=(
  cmake g++ ninja-build ccache mold lld pkg-config
  libgtest-dev libbenchmark-dev
  libpng-dev zlib1g-dev libzstd-dev libvpx-dev libwebm-dev libopus-dev libglm-dev
  rapidjson-dev python3 liblua5.4-dev libluajit-5.1-dev
)

vrx_install_packages() {
  local missing=() package
  for package in "${VRX_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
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
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
}

# VRX_JOBS caps the parallel jobs when several builds share one machine.
vrx_jobs() {
  if [[ -n "${VRX_JOBS:-}" ]]; then echo "$VRX_JOBS"; else nproc 2>/dev/null || echo 2; fi
}

# Timing of the scripts' steps: each step's wall time and the CPU time of the processes it ran
# (the shell's own account of its finished children), printed when the script ends, even on a
# failure. Usage: vrx_step <name> <command> [args...]
VRX_STEP_REPORT=()

# Sets VRX_CHILDREN_CPU to the CPU seconds of the finished child processes. `times` runs in this
# shell (a pipe or command substitution would run it in a subshell, which has no children).
vrx_read_children_cpu() {
  local file
  file=$(mktemp)
  times >"$file"
  VRX_CHILDREN_CPU=$(awk 'NR == 2 {
    total = 0
    for (i = 1; i <= 2; ++i) { split($i, part, /[ms]/); total += part[1] * 60 + part[2] }
    printf "%.2f", total }' "$file")
  rm -f "$file"
}

vrx_step() {
  local name=$1
  shift
  local start end cpu status=0
  start=$(date +%s.%N)
  vrx_read_children_cpu
  cpu=$VRX_CHILDREN_CPU
  "$@" || status=$?
  end=$(date +%s.%N)
  vrx_read_children_cpu
  VRX_STEP_REPORT+=("$(awk -v name="$name" -v start="$start" -v end="$end" -v cpu="$cpu" \
    -v cpuEnd="$VRX_CHILDREN_CPU" \
    'BEGIN { printf "%-10s %8.1f s wall %9.1f s CPU", name, end - start, cpuEnd - cpu }')")
  return "$status"
}

vrx_report_steps() {
  [ ${#VRX_STEP_REPORT[@]} -gt 0 ] || return 0
  echo "== Time per step ($(vrx_jobs) jobs) =="
  printf '%s\n' "${VRX_STEP_REPORT[@]}"
}
