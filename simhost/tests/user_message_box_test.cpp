// Message boxes without a display: answers, the record on the machine and the listing.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "simhost/kernel.h"
#include "simhost/message_box.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

// TearDown calls clear so that boxes shown by one test are not counted by the next, which checks
// the size of the record.
class MessageBoxes : public ::testing::Test {
protected:
    void TearDown() override { simhost::message_boxes::clear(); }
    simhost::testing::TempMachine machine_;
};

TEST_F(MessageBoxes, TheDefaultButtonAnswersUnlessAnAnswerIsScripted)
{
    struct Case {
        UINT type;
        int answer;
    };
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {MB_RETRYCANCEL | MB_DEFBUTTON3, IDRETRY},  // no third button: the first is the default
    };
    // No answers are scripted yet, so each call returns the button picked by the MB_DEFBUTTON bits
    // of its type; on failure the type is printed to tell the cases apart.
    for (const auto& c : cases) EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", c.type), c.answer) << c.type;

    // Scripted answers are used one per box, in order.
    simhost::message_boxes::script_answers({IDNO, IDCANCEL});
    EXPECT_EQ(MessageBoxA(nullptr, "Overwrite?", "Save", MB_YESNO), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Save", MB_OKCANCEL), IDCANCEL);
    // Once the script is used up, the default button answers again.
    EXPECT_EQ(MessageBoxA(nullptr, "Go on?", "Save", MB_OKCANCEL), IDOK);
    simhost::message_boxes::script_answers({IDYES});
    // A scripted answer the box has no button for, such as IDYES on MB_OK, throws std::logic_error
    // instead of being returned.
    EXPECT_THROW(MessageBoxA(nullptr, "Go on?", "Save", MB_OK), std::logic_error);

    // Clearing the last error first shows that the 0 below comes with an error set by this call.
    SetLastError(0);
    EXPECT_EQ(MessageBoxA(nullptr, "text", "caption", 0x6 /* MB_CANCELTRYCONTINUE */), 0);
    EXPECT_EQ(GetLastError(), ERROR_CALL_NOT_IMPLEMENTED);
}

TEST_F(MessageBoxes, EachBoxIsRecordedForTheListing)
{
    MessageBoxA(nullptr, "Unable to locate DAPI.DLL.", "Setup Failed", MB_ICONEXCLAMATION | MB_OK);
    // The caption is null, and the listing below checks what is recorded for it.
    MessageBoxA(nullptr, "Really?", nullptr, MB_YESNO | MB_DEFBUTTON2);
    EXPECT_EQ(simhost::message_boxes::shown().size(), 2u);

    // The tool runs as a separate process yet lists these boxes, so each box must be written to
    // the machine directory when it is shown.
    auto result = simhost::testing::run_tool(machine_.directory(), {"msgbox", "list", "--json"});
    ASSERT_EQ(result.exit_code, 0) << result.err;
    auto boxes = nlohmann::json::parse(result.out);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0]["caption"], "Setup Failed");
    EXPECT_EQ(boxes[0]["text"], "Unable to locate DAPI.DLL.");
    EXPECT_EQ(boxes[0]["buttons"], "OK");
    EXPECT_EQ(boxes[0]["icon"], "exclamation");
    EXPECT_EQ(boxes[0]["answer"], "OK");
    EXPECT_EQ(boxes[1]["caption"], "Error");  // the platform's caption for none
    EXPECT_EQ(boxes[1]["buttons"], "Yes No");
    EXPECT_EQ(boxes[1]["answer"], "No");
    // A type with no icon bits gives a null icon, not an empty string.
    EXPECT_EQ(boxes[1]["icon"], nullptr);
}

}  // namespace
