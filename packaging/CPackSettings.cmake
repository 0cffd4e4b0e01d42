# The Debian package: `cpack -G DEB` in a build folder (scripts/package makes
# one with Debian's build flags and the /usr prefix, then checks it with
# lintian).
set(CPACK_PACKAGE_NAME torvane)
set(CPACK_PACKAGE_VENDOR "VOZeriv Viewer")
set(CPACK_PACKAGE_CONTACT "VOZeriv Viewer <torvane@vozeriv.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer suite for a two-channel dashcam")
# The synopsis is the summary; the long description follows it.
set(CPACK_PACKAGE_DESCRIPTION "Torvane plays the front and rear recordings of the dashcam's SD card with
sound, a map, the speed and a G-sensor graph, captures stills, exports clips
and guards footage with passwords. Verdo_Vavud turns the camera's daily drive
logs into a travel log, stops, over-speed runs, sudden accelerations and
brakings, a report and an eco score. Quillon (Setting_2CH_k7qx) edits the
camera's settings file on the card.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VX_HOMEPAGE_URL})
# Libraries the programs link come from dpkg-shlibdeps; what they load at
# run time is named here: the X11 platform plugin, the map pages' Leaflet,
# the fonts the skin names, the GStreamer elements every recording needs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(vx_run_depends qt6-qpa-plugins gstreamer1.0-plugins-base
    fonts-liberation2 fonts-noto-cjk)
if(VX_SYSTEM_LEAFLET)
  list(APPEND vx_run_depends libjs-leaflet)
endif()
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${vx_run_depends}")
# Demuxers and decoders of the camera's formats (MP4 and Matroska, H.264,
# AAC) and Qt's own translations of dialogs and buttons.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-good, gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, qt6-translations-l10n, qt6-wayland")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
include(CPack)
