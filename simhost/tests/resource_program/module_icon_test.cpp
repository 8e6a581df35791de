// A program that carries icon groups of its own: LoadIconA finds them through the
// program's module handle by identifier, and fails as the platform does otherwise.
#include <gtest/gtest.h>

#include "simhost/kernel.h"
#include "simhost/resources.h"
#include "simhost/user.h"

namespace {

const char* const kTwoColours[] = {"2 2 2 1", "a c #000000", "b c #ffffff", "ab", "ba"};
const char* const kOneColour[] = {"1 1 1 1", "a c #ff0000", "a"};

const simhost::resources::IconGroup g_programIcon(7, {kTwoColours});
const simhost::resources::IconGroup g_otherIcon(12, {kOneColour});

TEST(ModuleIcons, LoadIconFindsTheProgramsIconGroupsByIdentifier)
{
    HINSTANCE program = GetModuleHandleA(nullptr);
    HICON programIcon = LoadIconA(program, MAKEINTRESOURCEA(7));
    HICON otherIcon = LoadIconA(program, MAKEINTRESOURCEA(12));
    EXPECT_NE(programIcon, nullptr);
    EXPECT_NE(otherIcon, nullptr);
    EXPECT_NE(programIcon, otherIcon);
    EXPECT_EQ(LoadIconA(program, MAKEINTRESOURCEA(7)), programIcon) << "one group, one handle";
    EXPECT_NE(programIcon, LoadIconA(nullptr, IDI_APPLICATION)) << "a module icon is not the stock one";
    // The lowest identifier is the program's own icon, shown with its windows.
    ASSERT_NE(simhost::resources::program_icon_group(), nullptr);
    EXPECT_EQ(simhost::resources::program_icon_group()->front(), kTwoColours);

    struct Missing {
        HINSTANCE module;
        LPCSTR name;
        DWORD error;
    };
    const Missing missing[] = {
        {program, MAKEINTRESOURCEA(8), ERROR_RESOURCE_NAME_NOT_FOUND},
        {program, IDI_APPLICATION, ERROR_RESOURCE_NAME_NOT_FOUND},
        {program, "PROGRAM", ERROR_RESOURCE_NAME_NOT_FOUND},
        {reinterpret_cast<HINSTANCE>(static_cast<uintptr_t>(0x10000000)), MAKEINTRESOURCEA(7),
         ERROR_RESOURCE_TYPE_NOT_FOUND},
    };
    for (const auto& [module, name, error] : missing) {
        SetLastError(0);
        EXPECT_EQ(LoadIconA(module, name), nullptr);
        EXPECT_EQ(GetLastError(), error);
    }
}

}  // namespace
