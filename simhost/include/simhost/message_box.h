// Message boxes: drawn as modal windows when the process draws on a display (see
// display/display.h), else answered by their default button. Either way each box is
// recorded on the machine for `simhost msgbox list` and echoed on standard error.
#pragma once

#include <string>
#include <vector>

#include "simhost/wintypes.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_OKCANCEL = 0x00000001;
inline constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
inline constexpr UINT MB_YESNOCANCEL = 0x00000003;
inline constexpr UINT MB_YESNO = 0x00000004;
inline constexpr UINT MB_RETRYCANCEL = 0x00000005;
inline constexpr UINT MB_ICONHAND = 0x00000010;
inline constexpr UINT MB_ICONQUESTION = 0x00000020;
inline constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
inline constexpr UINT MB_ICONASTERISK = 0x00000040;
inline constexpr UINT MB_DEFBUTTON1 = 0x00000000;
inline constexpr UINT MB_DEFBUTTON2 = 0x00000100;
inline constexpr UINT MB_DEFBUTTON3 = 0x00000200;

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// MessageBoxA: shows the box and returns the button that closed it: the next scripted
// answer when one is left; else, when drawing, the button the person pressed (Enter presses
// the default button MB_DEFBUTTONn, Escape gives Cancel, or OK when it is the only button);
// else the default button. The box has no owner window; it is modal to the whole program.
// A button set other than the six above is not built: 0 with ERROR_CALL_NOT_IMPLEMENTED and
// a line on standard error.
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

namespace simhost::message_boxes {

// Answers the next boxes of this process in order instead of their default buttons; each
// answer must be one of its box's buttons (IDOK, IDCANCEL, ...).
void script_answers(std::vector<int> answers);
// Adds one answer after those already scripted.
void add_answer(int answer);

struct Shown {
    std::string caption;
    std::string text;
    UINT type = 0;
    int answer = 0;
};
// The boxes this process showed, oldest first, and forgetting them (with the script).
std::vector<Shown> shown();
void clear();

}  // namespace simhost::message_boxes
