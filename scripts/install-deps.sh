#!/usr/bin/env bash
# Installs what building, running and testing the tool needs on Debian 12. Run as root.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config \
    qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins \
    fonts-dejavu-core fonts-dejavu-extra iproute2 libcap2-bin procps >/dev/null
