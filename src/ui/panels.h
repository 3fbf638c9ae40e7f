// The program's panels: their handles (0 until loaded) and the control
// identifiers of the panel files that no GUI item describes.
#pragma once

extern int panelHandle;
extern int panelDebug;
extern int panelComport;
extern int panelLanguage;
extern int panelAbout;

inline constexpr int MAIN_PICTURE = 43;
inline constexpr int MAIN_LED = 42;
inline constexpr int MAIN_PROFILE = 40;
inline constexpr int MAIN_LANGUAGE = 41;
inline constexpr int DEBUG_TEXTBOX = 2;
inline constexpr int DEBUG_CLOSE = 3;
inline constexpr int DEBUG_SAVE = 4;
inline constexpr int DEBUG_CLEAR = 5;
inline constexpr int COMPORT_PORT_RING = 4;
inline constexpr int COMPORT_CLOSE = 5;
inline constexpr int COMPORT_REFRESH = 6;
inline constexpr int LANGDLG_SPANISH = 2;
inline constexpr int LANGDLG_ENGLISH = 3;
inline constexpr int LANGDLG_NORWEGIAN = 4;
inline constexpr int LANGDLG_CANCEL = 5;
inline constexpr int ABOUT_NAME = 2;
inline constexpr int ABOUT_MODE = 3;
inline constexpr int ABOUT_VERSION = 4;
inline constexpr int ABOUT_NOTICE = 5;
inline constexpr int ABOUT_CLOSE = 6;
