/*
 * Answers MessageBoxA in one of three ways. A queued script of button ids comes first; otherwise a
 * person answers on the display when the process draws; otherwise the box's default button is the
 * answer. Each box is logged to stderr, kept in memory for shown(), and recorded on the machine.
 * g_mutex guards the script and the list of shown boxes; the display and the machine record are
 * reached without holding it.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>

#include "common/unsupported_call.h"
#include "common/utf16.h"
#include "display/display.h"
#include "display/message_box_window.h"
#include "kernel/program_path.h"
#include "simhost/kernel.h"
#include "simhost/message_box.h"
#include "user/message_box_records.h"

namespace simhost::message_boxes {
namespace {

std::mutex g_mutex;
// Scripted button ids, taken from the front, one per box shown.
std::deque<int> g_script;
std::vector<Shown> g_shown;

struct Button {
    int id;
    const char* name;   // as recorded
    const char* label;  // as drawn, with its access key
};
constexpr Button kOk{IDOK, "OK", "OK"}, kCancel{IDCANCEL, "Cancel", "Cancel"}, kAbort{IDABORT, "Abort", "&Abort"},
    kRetry{IDRETRY, "Retry", "&Retry"}, kIgnore{IDIGNORE, "Ignore", "&Ignore"}, kYes{IDYES, "Yes", "&Yes"},
    kNo{IDNO, "No", "&No"};

// The buttons of each MB_ button set, left to right.
std::span<const Button> buttons_of(UINT type)
{
    static constexpr std::array<Button, 1> ok{kOk};
    static constexpr std::array<Button, 2> okCancel{kOk, kCancel};
    static constexpr std::array<Button, 3> abortRetryIgnore{kAbort, kRetry, kIgnore};
    static constexpr std::array<Button, 3> yesNoCancel{kYes, kNo, kCancel};
    static constexpr std::array<Button, 2> yesNo{kYes, kNo};
    static constexpr std::array<Button, 2> retryCancel{kRetry, kCancel};
    // The low four bits pick the button set. A value not listed gives an empty span, which
    // MessageBoxA reports as unsupported.
    switch (type & 0xF) {
    case MB_OK: return ok;
    case MB_OKCANCEL: return okCancel;
    case MB_ABORTRETRYIGNORE: return abortRetryIgnore;
    case MB_YESNOCANCEL: return yesNoCancel;
    case MB_YESNO: return yesNo;
    case MB_RETRYCANCEL: return retryCancel;
    default: return {};
    }
}

std::string icon_of(UINT type)
{
    // Bits 4 to 7 pick the icon; any other value draws and records no icon.
    switch (type & 0xF0) {
    case MB_ICONHAND: return "stop";
    case MB_ICONQUESTION: return "question";
    case MB_ICONEXCLAMATION: return "exclamation";
    case MB_ICONASTERISK: return "information";
    default: return "";
    }
}

// The next scripted answer, when the script has one left.
std::optional<Button> scripted_answer(std::span<const Button> buttons)
{
    std::lock_guard guard(g_mutex);
    if (g_script.empty()) return std::nullopt;
    int scripted = g_script.front();
    // The answer is consumed before it is checked, so an id that is not a button of the box is
    // already gone from the script when the logic_error is thrown.
    g_script.pop_front();
    for (const auto& button : buttons) {
        if (button.id == scripted) return button;
    }
    throw std::logic_error("scripted message box answer " + std::to_string(scripted) + " is not a button of the box");
}

std::size_t default_index(std::span<const Button> buttons, UINT type)
{
    // Bits 8 to 11 are the default button's index. MB_YESNO with MB_DEFBUTTON2 gives 1, so "No" is
    // the default. MB_DEFBUTTON3 on the same two buttons gives 2, which is past the end, so the
    // first button becomes the default.
    std::size_t chosen = (type & 0xF00) >> 8;
    return chosen < buttons.size() ? chosen : 0;
}

// Escape and the close button give Cancel, or OK when it is the box's only button; a box
// without either can only be answered by one of its buttons.
std::optional<int> dismiss_answer(std::span<const Button> buttons)
{
    // For MB_OK the lone OK answers a dismissal. For MB_YESNO no button is Cancel, so the result
    // is nullopt.
    if (buttons.size() == 1) return buttons.front().id;
    for (const auto& button : buttons) {
        if (button.id == IDCANCEL) return IDCANCEL;
    }
    return std::nullopt;
}

// The person's answer, with the box drawn on the display.
Button drawn_answer(std::span<const Button> buttons, UINT type, const std::string& caption, const std::string& text)
{
    simhost::display::MessageBoxContent box;
    box.caption = simhost::utf8_from_ansi(caption);
    box.text = simhost::utf8_from_ansi(text);
    box.icon = icon_of(type);
    for (const auto& button : buttons) box.buttons.push_back({button.id, button.label});
    box.defaultButton = default_index(buttons, type);
    box.dismissAnswer = dismiss_answer(buttons);
    // The clicked id is matched back to the box's own Button so its name can be recorded.
    int clicked = simhost::display::show_message_box(box);
    return *std::ranges::find(buttons, clicked, &Button::id);
}

}  // namespace

void script_answers(std::vector<int> answers)
{
    std::lock_guard guard(g_mutex);
    g_script.assign(answers.begin(), answers.end());
}

void add_answer(int answer)
{
    std::lock_guard guard(g_mutex);
    g_script.push_back(answer);
}

std::vector<Shown> shown()
{
    std::lock_guard guard(g_mutex);
    return g_shown;
}

void clear()
{
    std::lock_guard guard(g_mutex);
    g_script.clear();
    g_shown.clear();
}

}  // namespace simhost::message_boxes

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type)
{
    using namespace simhost::message_boxes;
    auto buttons = buttons_of(type);
    if (buttons.empty()) {
        simhost::report_unsupported("MessageBoxA", "this button set");
        return 0;
    }
    // The platform shows "Error" for a box without a caption.
    const std::string shownCaption = caption != nullptr ? caption : "Error";
    // A null text is shown and recorded as empty.
    const std::string shownText = text != nullptr ? text : "";
    // A scripted answer wins even when the process draws, so a scripted run never waits for a
    // person.
    std::optional<Button> scripted = scripted_answer(buttons);
    Button answer = scripted                      ? *scripted
                    : simhost::display::drawing() ? drawn_answer(buttons, type, shownCaption, shownText)
                                                  : buttons[default_index(buttons, type)];

    simhost::user::MessageBoxRecord record;
    record.program = simhost::kernel::program_platform_path();
    record.caption = shownCaption;
    record.text = shownText;
    // Button names are joined by single spaces in left-to-right order, for example "Yes No
    // Cancel".
    for (const auto& button : buttons) record.buttons += (record.buttons.empty() ? "" : " ") + std::string(button.name);
    record.icon = icon_of(type);
    record.answer = answer.name;
    record.time = simhost::clock::now();

    std::fprintf(stderr, "[message box] %s: %s [%s] -> %s\n", record.caption.c_str(), record.text.c_str(),
                 record.buttons.c_str(), record.answer.c_str());
    {
        std::lock_guard guard(g_mutex);
        // The in-memory list keeps the raw type and answer id, while the machine record keeps
        // names.
        g_shown.push_back({record.caption, record.text, type, answer.id});
    }
    // A failure to record is only reported on stderr; the program still gets its answer.
    try {
        simhost::user::record_message_box(record);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simhost: MessageBoxA: the box was not recorded: %s\n", error.what());
    }
    return answer.id;
}
