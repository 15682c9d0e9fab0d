#!/bin/bash
# Installs every Debian package that building, testing and running the local stack need.
# Safe to run again; needs root (or sudo).
set -euo pipefail

packages=(
    # build
    build-essential cmake pkg-config git
    qtbase5-dev qtbase5-dev-tools qtdeclarative5-dev qtmultimedia5-dev libqt5multimedia5-plugins
    qtwebengine5-dev libqt5webchannel5-dev qttools5-dev qttools5-dev-tools libqt5svg5-dev
    libgloox-dev
    # the per-user delivery states (Qt SQL with its SQLite driver)
    libqt5sql5-sqlite
    # the message store benchmark's baseline: SQLite's own C interface
    libsqlite3-dev
    # the scene's QML modules
    qml-module-qtquick2 qml-module-qtquick-window2 qml-module-qtquick-controls2
    qml-module-qtquick-layouts qml-module-qtmultimedia qml-module-qt-labs-platform
    qml-module-qt-labs-qmlmodels qml-module-qtgraphicaleffects qml-module-qttest
    qtdeclarative5-dev-tools fonts-noto-color-emoji
    # Qt's own texts (file dialogs, message boxes) in the user's language
    qttranslations5-l10n
    # the sign-in password in the system keyring (Secret Service)
    qt5keychain-dev gnome-keyring libsecret-tools
    # end-to-end tests through the accessibility tree, with a D-Bus session
    dbus dbus-x11 x11-utils at-spi2-core python3-pyatspi
    # a desktop's notification daemon that can say what it showed (dunstctl history)
    dunst
    # a window manager and a tray host on the session bus for the window tests
    openbox python3-dbus python3-gi
    # a picture on the clipboard for the paste tests
    xclip
    # local stack: XMPP server, OA test server, TLS material
    prosody lua-unbound python3 openssl ca-certificates
    # desktop, audio and media for tests and the running client
    xvfb xauth xfonts-base fonts-wqy-microhei pulseaudio pulseaudio-utils ffmpeg
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-pulseaudio
    # XMPP peers in tests; a network black hole in the outage test's own namespace
    python3-slixmpp nftables
    libx11-dev  # launch feedback of a start that hands over; a stand-in tray in tests
    libxdamage-dev  # benchmarks: a window's first paint seen from outside through X damage events
    # Wayland: Qt's Wayland platform, a real compositor for the tests (weston, headless), and
    # the stand-in desktop portal of the capture tests (Python D-Bus service)
    qtwayland5 weston python3-dbus python3-gi
    # transfer benchmark baseline
    curl
    # the Debian package: building it and checking what it holds
    dpkg-dev file lintian appstream desktop-file-utils
)

SUDO=
if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if [ ${#missing[@]} -gt 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
