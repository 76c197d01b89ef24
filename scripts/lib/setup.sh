# Shared set-up of ./scripts/test and ./scripts/run: installs what is missing of the Debian
# packages the project builds with. Sourced, not run.

VRX_PACKAGES=(
  cmake g++ ninja-build ccache pkg-config
  libgtest-dev libbenchmark-dev
  libpng-dev zlib1g-dev libzstd-dev libvpx-dev libwebm-dev libopus-dev libglm-dev
  rapidjson-dev python3 liblua5.4-dev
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

vrx_jobs() {
  nproc 2>/dev/null || echo 2
}
