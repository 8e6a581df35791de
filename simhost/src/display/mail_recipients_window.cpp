#include "display/mail_recipients_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Multi_Browser.H>

#include "display/dialog_button.h"
#include "display/dialog_window.h"
#include "display/display.h"
#include "display/message_box_window.h"
#include "display/ready_list.h"

namespace simhost::display {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 360;
constexpr int kLineHeight = 22;

// The names to choose from. Enter is left to the dialog, so that it sends to the names
// chosen instead of choosing only the line it is on.
class NameList final : public ReadyList<Fl_Multi_Browser> {
public:
    using ReadyList::ReadyList;
    int handle(int event) override
    {
        if (event == FL_KEYBOARD && (Fl::event_key() == FL_Enter || Fl::event_key() == FL_KP_Enter)) return 0;
        return ReadyList::handle(event);
    }
};

// Why the mail cannot go yet, in a box over the dialog, which stays open.
void tell_why_not_sent(const char* why)
{
    show_message_box({"Send Mail", why, "exclamation", {{1, "OK"}}, 0, 1});
}

std::string joined(const std::vector<std::string>& parts)
{
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
}

void add_line(int top, const std::string& text)
{
    // A label's '@' names one of the toolkit's symbols unless doubled.
    std::string shown;
    for (char c : text) shown += c == '@' ? std::string("@@") : std::string(1, c);
    auto* line = new Fl_Box(kMargin, top, kWidth - 2 * kMargin, kLineHeight);
    line->copy_label(shown.c_str());
    line->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
}

std::optional<std::vector<std::string>> run_dialog(const MailRecipientsRequest& request)
{
    DialogWindow window(kWidth, kHeight, "Send Mail");
    int top = kMargin;
    add_line(top, "Subject: " + request.subject);
    top += kLineHeight;
    add_line(top, "Attachments: " + (request.attachments.empty() ? std::string("none") : joined(request.attachments)));
    top += kLineHeight + kMargin / 2;
    add_line(top, request.recipients.empty() ? "To: the address book holds no names."
                                             : "To (Ctrl+click adds a name):");
    top += kLineHeight;
    const int listHeight = kHeight - top - kButtonHeight - 2 * kMargin;
    auto* names = new NameList(kMargin, top, kWidth - 2 * kMargin, listHeight);
    names->format_char('\x01');
    for (const auto& name : request.recipients) names->add(name.c_str());

    std::optional<std::vector<std::string>> chosen;
    const int buttonTop = kHeight - kMargin - kButtonHeight;
    const int cancelLeft = kWidth - kMargin - kButtonWidth;
    new DialogButton(cancelLeft - kButtonGap - kButtonWidth, buttonTop, kButtonWidth, kButtonHeight, "Send",
                     [&] {
                         std::vector<std::string> picked;
                         for (int line = 1; line <= names->size(); ++line) {
                             if (names->selected(line)) picked.emplace_back(names->text(line));
                         }
                         // Mail needs someone to go to: the dialog stays until a name is chosen.
                         if (request.recipients.empty()) {
                             tell_why_not_sent("There is nobody to send the mail to: the address book is empty.");
                             return;
                         }
                         if (picked.empty()) {
                             tell_why_not_sent("Choose at least one name in the To list to send the mail to.");
                             return;
                         }
                         chosen = std::move(picked);
                         window.hide();
                     },
                     true);
    new DialogButton(cancelLeft, buttonTop, kButtonWidth, kButtonHeight, "Cancel", [&] { window.hide(); });
    window.on_close([&] { window.hide(); });
    window.run_modal(names);
    return chosen;
}

}  // namespace

std::optional<std::vector<std::string>> choose_mail_recipients(const MailRecipientsRequest& request)
{
    std::optional<std::vector<std::string>> chosen;
    run([&] { chosen = run_dialog(request); });
    return chosen;
}

}  // namespace simhost::display
