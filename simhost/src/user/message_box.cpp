#include <array>
#include <cstdio>
#include <deque>
#include <mutex>
#include <span>
#include <stdexcept>

#include "kernel/program_path.h"
#include "common/unsupported_call.h"
#include "simhost/kernel.h"
#include "simhost/message_box.h"
#include "user/message_box_records.h"

namespace simhost::message_boxes {
namespace {

std::mutex g_mutex;
std::deque<int> g_script;
std::vector<Shown> g_shown;

struct Button {
    int id;
    const char* name;
};
constexpr Button kOk{IDOK, "OK"}, kCancel{IDCANCEL, "Cancel"}, kAbort{IDABORT, "Abort"}, kRetry{IDRETRY, "Retry"},
    kIgnore{IDIGNORE, "Ignore"}, kYes{IDYES, "Yes"}, kNo{IDNO, "No"};

// The buttons of each MB_ button set, left to right.
std::span<const Button> buttons_of(UINT type)
{
    static constexpr std::array<Button, 1> ok{kOk};
    static constexpr std::array<Button, 2> okCancel{kOk, kCancel};
    static constexpr std::array<Button, 3> abortRetryIgnore{kAbort, kRetry, kIgnore};
    static constexpr std::array<Button, 3> yesNoCancel{kYes, kNo, kCancel};
    static constexpr std::array<Button, 2> yesNo{kYes, kNo};
    static constexpr std::array<Button, 2> retryCancel{kRetry, kCancel};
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
    switch (type & 0xF0) {
    case MB_ICONHAND: return "stop";
    case MB_ICONQUESTION: return "question";
    case MB_ICONEXCLAMATION: return "exclamation";
    case MB_ICONASTERISK: return "information";
    default: return "";
    }
}

Button answer_for(std::span<const Button> buttons, UINT type)
{
    std::lock_guard guard(g_mutex);
    if (!g_script.empty()) {
        int scripted = g_script.front();
        g_script.pop_front();
        for (const auto& button : buttons) {
            if (button.id == scripted) return button;
        }
        throw std::logic_error("scripted message box answer " + std::to_string(scripted) + " is not a button of the box");
    }
    std::size_t defaultIndex = (type & 0xF00) >> 8;
    return defaultIndex < buttons.size() ? buttons[defaultIndex] : buttons.front();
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
    Button answer = answer_for(buttons, type);

    simhost::user::MessageBoxRecord record;
    record.program = simhost::kernel::program_platform_path();
    // The platform shows "Error" for a box without a caption.
    record.caption = caption != nullptr ? caption : "Error";
    record.text = text != nullptr ? text : "";
    for (const auto& button : buttons) record.buttons += (record.buttons.empty() ? "" : " ") + std::string(button.name);
    record.icon = icon_of(type);
    record.answer = answer.name;
    record.time = simhost::clock::now();

    std::fprintf(stderr, "[message box] %s: %s [%s] -> %s\n", record.caption.c_str(), record.text.c_str(),
                 record.buttons.c_str(), record.answer.c_str());
    {
        std::lock_guard guard(g_mutex);
        g_shown.push_back({record.caption, record.text, type, answer.id});
    }
    try {
        simhost::user::record_message_box(record);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "simhost: MessageBoxA: the box was not recorded: %s\n", error.what());
    }
    return answer.id;
}
