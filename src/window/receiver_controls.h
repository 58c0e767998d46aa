// Control ids of the main window's template (res/polvane.rc, dialog 102).
#pragma once

inline constexpr int IDC_BAUDRATE = 1000;
inline constexpr int IDC_PORT = 1003;
inline constexpr int IDC_FILENAME = 1004;
inline constexpr int IDC_BROWSE = 1005;
inline constexpr int IDC_RECEIVE = 1006;
inline constexpr int IDC_EXIT = 1007;
inline constexpr int IDC_LINES = 1011;
inline constexpr int IDC_STOP = 1013;
inline constexpr int IDC_TRACKTEXT = 1014;
inline constexpr int IDC_HANDSHAKE = 1016;
