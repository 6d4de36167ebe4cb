#!/bin/sh
# Installs the Debian packages the build and the tests need, when missing.
set -e
packages="cmake g++ make googletest libgtest-dev libgmock-dev libbenchmark-dev \
libncurses-dev libcli11-dev libboost-context-dev libvterm-dev tmux lrzsz gkermit vttest vim procps clang clang-format"
missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" = 0 ]; then
  echo "installing:$missing"
  apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
else
  echo "missing packages:$missing" >&2
  echo "run: sudo apt-get install -y$missing" >&2
  exit 1
fi
