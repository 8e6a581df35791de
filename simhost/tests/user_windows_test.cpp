// Window classes, stock resources and windows: creation, showing, destruction, and the
// rule that a window handle, once gone, stays invalid.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "simhost/window_records.h"
#include "user_test_support.h"

namespace {

using user_test::delivery_log;
using user_test::make_recording_window;

// Each test starts with an empty delivery log, so the counts checked below (one, two or three
// entries) hold only the messages of that test's own windows.
class UserWindows : public ::testing::Test {
protected:
    void SetUp() override { delivery_log().clear(); }
};

// Leaves every message to DefWindowProcA and logs nothing, so windows of its class add no entries
// to the delivery log.
LRESULT quiet_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(UserWindows, ClassNamesAreUniqueWithoutRegardToCase)
{
    // Classes live as long as the process, so a repeated run needs a name of its own.
    static int s_round = 0;
    // The first run names the class "Twice Registered 0" and a repeat in the same process uses
    // "Twice Registered 1", so the first RegisterClassA never meets an earlier registration.
    const std::string suffix = " " + std::to_string(s_round++);
    const std::string registered = "Twice Registered" + suffix;
    const std::string upper = "TWICE registered" + suffix;
    const std::string lower = "twice registered" + suffix;

    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = quiet_procedure;
    windowClass.lpszClassName = registered.c_str();
    const ATOM atom = RegisterClassA(&windowClass);
    ASSERT_NE(atom, 0);

    windowClass.lpszClassName = upper.c_str();
    // Clearing the error first means the check below sees the code set by this call, not one left
    // over from an earlier call.
    SetLastError(0);
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);

    // Either spelling, or the atom, finds the class.
    for (LPCSTR name : {lower.c_str(), MAKEINTRESOURCEA(atom)}) {
        // The lowercase spelling and the atom in integer-resource form both resolve to the same
        // class.
        HWND window = CreateWindowExA(0, name, "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        // The record keeps the spelling given at registration, whichever spelling was used to
        // create the window.
        EXPECT_EQ(simhost::user::window_record(window)->class_name, registered);
        EXPECT_TRUE(DestroyWindow(window));
    }
}

TEST_F(UserWindows, IncompleteClassesAreRefused)
{
    WNDCLASSA noName{};
    noName.lpfnWndProc = quiet_procedure;
    WNDCLASSA noProcedure{};
    noProcedure.lpszClassName = "No Procedure";
    // Three refusals: a null pointer, a class with no name, and a class with no procedure; each
    // sets ERROR_INVALID_PARAMETER.
    for (const WNDCLASSA* windowClass : {static_cast<const WNDCLASSA*>(nullptr), &std::as_const(noName), &std::as_const(noProcedure)}) {
        SetLastError(0);
        EXPECT_EQ(RegisterClassA(windowClass), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    SetLastError(0);
    // The class without a procedure was never registered, so creating a window by its name reports
    // that the class does not exist.
    EXPECT_EQ(CreateWindowExA(0, "No Procedure", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_DOES_NOT_EXIST);
}

TEST_F(UserWindows, StockIconAndCursorComeOnlyFromTheSystem)
{
    // A non-null instance: the stock names load only when the instance is null.
    HINSTANCE module = reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x400000));
    EXPECT_NE(LoadIconA(nullptr, IDI_APPLICATION), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);

    struct Case {
        HICON loaded;
        DWORD error;
    };
    SetLastError(0);
    // Braced initialisation evaluates left to right, so GetLastError reads the code that this load
    // has just set.
    const Case moduleIcon{LoadIconA(module, IDI_APPLICATION), GetLastError()};
    SetLastError(0);
    const Case moduleCursor{LoadCursorA(module, IDC_ARROW), GetLastError()};
    SetLastError(0);
    // Id 1 is not a stock icon, so the type is found but the name is not, which gives a different
    // error than the module cases.
    const Case unknownIcon{LoadIconA(nullptr, MAKEINTRESOURCEA(1)), GetLastError()};
    for (const auto& [loaded, error] : {moduleIcon, moduleCursor}) {
        EXPECT_EQ(loaded, nullptr);
        EXPECT_EQ(error, ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    EXPECT_EQ(unknownIcon.loaded, nullptr);
    EXPECT_EQ(unknownIcon.error, ERROR_RESOURCE_NAME_NOT_FOUND);
}

TEST_F(UserWindows, CreationSendsWmCreateWithTheArguments)
{
    int creationData = 7;
    // WS_VISIBLE and WS_MINIMIZE are given at creation, together with CW_USEDEFAULT for the
    // position and the width.
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_MINIMIZE | WS_SYSMENU;
    HWND window = CreateWindowExA(0, user_test::recording_class(), "Agent Title", style, CW_USEDEFAULT, 0,
                                  CW_USEDEFAULT, 0, nullptr, nullptr, nullptr, &creationData);
    ASSERT_NE(window, nullptr);

    const auto delivered = delivery_log().entries();
    // Only WM_CREATE arrives: a window made visible by its style gets no show commands, as the
    // empty show_commands below confirms.
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].window, window);
    EXPECT_EQ(delivered[0].message, WM_CREATE);
    EXPECT_NE(delivered[0].lParam, 0);  // the CREATESTRUCTA lives only during the call

    const auto record = simhost::user::window_record(window);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title, "Agent Title");
    EXPECT_EQ(record->style, style);
    EXPECT_EQ(record->owner_thread, GetCurrentThreadId());
    EXPECT_TRUE(record->visible);
    EXPECT_TRUE(record->show_commands.empty());
    // The class is looked up in uppercase, so the lookup ignores case; the newest window of the
    // class comes last.
    EXPECT_EQ(simhost::user::windows_of_class("RECORDING WINDOW").back(), window);
    DestroyWindow(window);
}

LRESULT refusing_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    user_test::delivery_log().add({window, message, wParam, lParam, GetCurrentThreadId()});
    // Returning -1 to WM_CREATE makes CreateWindowExA fail and return null.
    return message == WM_CREATE ? -1 : 0;
}

TEST_F(UserWindows, RefusedCreationDestroysTheWindow)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = refusing_procedure;
    windowClass.lpszClassName = "Refusing Window";
    // The result is not checked; a repeated run keeps the class registered earlier, which uses the
    // same procedure.
    RegisterClassA(&windowClass);
    EXPECT_EQ(CreateWindowExA(0, "Refusing Window", "t", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr), nullptr);
    const auto delivered = delivery_log().entries();
    // The log holds WM_CREATE and then WM_DESTROY; the handle carried by WM_DESTROY is invalid
    // once creation has failed.
    ASSERT_EQ(delivered.size(), 2u);
    EXPECT_EQ(delivered[1].message, WM_DESTROY);
    EXPECT_FALSE(IsWindow(delivered[1].window));
}

TEST_F(UserWindows, ShowWindowRecordsEveryCommandAndGivesThePreviousVisibility)
{
    HWND window = make_recording_window();  // created hidden
    // ShowWindow returns the visibility before the call: hidden gives false, after
    // SW_SHOWMINNOACTIVE it gives true, and after SW_HIDE false again.
    EXPECT_FALSE(ShowWindow(window, SW_SHOWMINNOACTIVE));
    EXPECT_TRUE(ShowWindow(window, SW_HIDE));
    EXPECT_FALSE(ShowWindow(window, SW_SHOW));
    EXPECT_TRUE(UpdateWindow(window));

    const auto record = simhost::user::window_record(window);
    // Every command is recorded, the hide included; the last one, SW_SHOW, leaves the window
    // visible.
    EXPECT_EQ(record->show_commands, (std::vector<int>{SW_SHOWMINNOACTIVE, SW_HIDE, SW_SHOW}));
    EXPECT_TRUE(record->visible);
    EXPECT_EQ(record->update_calls, 1u);
    DestroyWindow(window);
}

// A window created minimized stays an icon when its procedure refuses to be opened
// (WM_QUERYOPEN gives 0); with the default procedure a restoring command opens it, and a
// minimizing command makes it an icon again.
LRESULT refusing_to_open(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    user_test::delivery_log().add({window, message, wParam, lParam, GetCurrentThreadId()});
    // WM_QUERYOPEN gets 0, which refuses the restore; every other message goes to the default
    // procedure.
    return message == WM_QUERYOPEN ? 0 : DefWindowProcA(window, message, wParam, lParam);
}

TEST_F(UserWindows, AMinimizedWindowIsRestoredOnlyWhenItsProcedureAllowsIt)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = refusing_to_open;
    windowClass.lpszClassName = "Refusing To Open";
    RegisterClassA(&windowClass);
    const DWORD style = WS_POPUP | WS_VISIBLE | WS_MINIMIZE;
    struct Case {
        const char* className;
        bool opens;
    };
    for (const Case& test : {Case{"Refusing To Open", false}, Case{"Recording Window", true}}) {
        SCOPED_TRACE(test.className);
        // Called only for its effect, so that the recording class exists before the second case
        // creates a window by that name.
        user_test::recording_class();
        HWND window = CreateWindowExA(0, test.className, "Icon", style, CW_USEDEFAULT, 0, CW_USEDEFAULT, 0, nullptr,
                                      nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(simhost::user::window_record(window)->minimized);
        // Clearing the log leaves only what ShowWindow sends: exactly one WM_QUERYOPEN for both
        // classes.
        delivery_log().clear();
        ShowWindow(window, SW_SHOWDEFAULT);
        auto delivered = delivery_log().entries();
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].message, WM_QUERYOPEN);
        // Refusing to open keeps the window minimized, while the default procedure's TRUE restores
        // it.
        EXPECT_EQ(simhost::user::window_record(window)->minimized, !test.opens);
        // SW_SHOW keeps the size it has; no question is asked.
        ShowWindow(window, SW_SHOW);
        EXPECT_EQ(delivery_log().entries().size(), 1u);
        // Minimizing asks nothing, so both windows end as icons.
        ShowWindow(window, SW_MINIMIZE);
        EXPECT_TRUE(simhost::user::window_record(window)->minimized);
        DestroyWindow(window);
    }
}

TEST_F(UserWindows, DefaultProcedureClosesByDestroyingAndAllowsRestoring)
{
    HWND window = make_recording_window();
    // The default procedure allows restoring and answers WM_PAINTICON with 0; neither message
    // destroys the window.
    EXPECT_EQ(DefWindowProcA(window, WM_QUERYOPEN, 0, 0), TRUE);
    EXPECT_EQ(DefWindowProcA(window, WM_PAINTICON, 0, 0), 0);
    EXPECT_TRUE(IsWindow(window));

    // WM_CLOSE reaches the default procedure, which destroys the window during the send, so
    // WM_DESTROY is logged before SendMessageA returns.
    EXPECT_EQ(SendMessageA(window, WM_CLOSE, 0, 0), 0);
    EXPECT_FALSE(IsWindow(window));
    const auto delivered = delivery_log().entries();
    ASSERT_EQ(delivered.size(), 3u);  // WM_CREATE, WM_CLOSE, then WM_DESTROY from DefWindowProcA
    EXPECT_EQ(delivered[1].message, WM_CLOSE);
    EXPECT_EQ(delivered[2].message, WM_DESTROY);
}

TEST_F(UserWindows, GoneWindowsFailEveryCallWithInvalidWindowHandle)
{
    HWND destroyed = make_recording_window();
    EXPECT_TRUE(PostMessageA(destroyed, WM_USER, 0, 0));  // dropped with the window
    EXPECT_TRUE(DestroyWindow(destroyed));
    // An arbitrary value that is taken as never handed out, so it is checked alongside the
    // destroyed handle.
    HWND unknown = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7777777));

    for (HWND gone : {destroyed, unknown}) {
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(gone));
        EXPECT_FALSE(IsWindow(gone));
        MSG message{};
        // Each call is wrapped to return LONG_PTR so that one loop can check the results: 0 and
        // ERROR_INVALID_WINDOW_HANDLE for each.
        const std::vector<std::pair<const char*, std::function<LONG_PTR()>>> calls = {
            {"ShowWindow", [&] { return ShowWindow(gone, SW_SHOW); }},
            {"UpdateWindow", [&] { return UpdateWindow(gone); }},
            {"DestroyWindow", [&] { return DestroyWindow(gone); }},
            {"PostMessageA", [&] { return PostMessageA(gone, WM_USER, 0, 0); }},
            {"SendMessageA", [&] { return SendMessageA(gone, user_test::WM_TEST_RESULT, 0, 1); }},
            {"DispatchMessageA", [&] {
                 const MSG toDispatch{gone, user_test::WM_TEST_RESULT, 0, 1, 0, {}};
                 return DispatchMessageA(&toDispatch);
             }},
            {"GetMessageA", [&] { return GetMessageA(&message, gone, 0, 0) == -1 ? 0 : 1; }},
        };
        for (const auto& [name, call] : calls) {
            SetLastError(0);
            EXPECT_EQ(call(), 0) << name;
            EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE) << name;
        }
    }
    // The destroyed window saw nothing after WM_DESTROY, and a new window gets a new handle.
    EXPECT_EQ(delivery_log().entries().back().message, WM_DESTROY);
    HWND next = make_recording_window();
    // Handles are not reused, so the new window's handle differs from the destroyed one.
    EXPECT_NE(next, destroyed);
    DestroyWindow(next);
}

TEST_F(UserWindows, WindowsGoWithTheirThreadWithoutMessages)
{
    // This state lives on the test's stack; the thread uses it only until the test has waited for
    // the thread to end.
    struct Shared {
        HWND window = nullptr;
        user_test::Signal created;
        user_test::Signal finish;
    } shared;
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto& state = *static_cast<Shared*>(parameter);
            state.window = make_recording_window();
            SetTimer(nullptr, 0, 1000, nullptr);
            state.created.raise();
            state.finish.wait();
            return 0;
        },
        &shared, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(shared.created.wait());

    // Only the owner may destroy it; others may post to it.
    SetLastError(0);
    // Another thread may not destroy the window, but it may post to it.
    EXPECT_FALSE(DestroyWindow(shared.window));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(PostMessageA(shared.window, WM_USER, 0, 0));

    shared.finish.raise();
    ASSERT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    CloseHandle(thread);
    EXPECT_FALSE(IsWindow(shared.window));
    // When its thread ends, the window's record is removed along with the window, and the message
    // posted above is never delivered.
    EXPECT_FALSE(simhost::user::window_record(shared.window));
    SetLastError(0);
    EXPECT_FALSE(PostMessageA(shared.window, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    const auto delivered = delivery_log().entries();
    ASSERT_EQ(delivered.size(), 1u);  // WM_CREATE only: no WM_DESTROY at thread end
    EXPECT_EQ(delivered[0].message, WM_CREATE);
}

}  // namespace
