#include "display/mail_recipients_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Multi_Browser.H>

#include <algorithm>
#include <string_view>

#include "display/dialog_button.h"
#include "display/dialog_window.h"
#include "display/list_keys.h"
#include "display/display.h"
#include "display/message_box_window.h"
#include "display/ready_list.h"

namespace simhost::display {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 360;
constexpr int kLineHeight = 22;

// The names to choose from, by the mouse (the toolkit's own clicks) and by the keys that
// every list takes (list_keys.h). Enter is left to the dialog, so that it sends to the
// names chosen instead of choosing only the line it is on.
class NameList final : public ReadyList<Fl_Multi_Browser> {
public:
    NameList(int x, int y, int width, int height) : ReadyList(x, y, width, height) {}

    // After the rows are added: the first row has the focus until a person moves it.
    void focus_first_row()
    {
        if (size() > 0) select(1, 0);
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD) return key_pressed();
        int taken = ReadyList::handle(event);
        // A click without Shift sets the row that Shift extends from.
        if (event == FL_PUSH && !Fl::event_state(FL_SHIFT) && value() > 0) anchor_ = value();
        return taken;
    }

private:
    int key_pressed()
    {
        // Fl_Browser::value of a multiple-choice browser: the focused row, 0 for none.
        auto move = list_key_move(std::max(1, value()), size(), rows_shown(),
                                  [this](int row) { return std::string_view(text(row)); });
        if (!move) return 0;
        if (move->kind == ListKeyMove::Kind::Nothing) return 1;
        if (move->kind == ListKeyMove::Kind::Choose) choose(move->row, move->extend, move->toggle);
        // Fl_Browser_::select on a multiple-choice browser also makes the row the focused one.
        select(move->row, selected(move->row));
        make_visible(move->row);
        return 1;
    }

    // What a click on the row chooses: the row alone; with toggle the row added or dropped;
    // with extend the run from the anchor (added to the others with toggle too).
    void choose(int line, bool extend, bool toggle)
    {
        if (!toggle) deselect();
        if (extend && anchor_ >= 1 && anchor_ <= size()) {
            for (int row = std::min(anchor_, line); row <= std::max(anchor_, line); ++row) select(row, 1);
            return;
        }
        select(line, toggle ? !selected(line) : 1);
        anchor_ = line;
    }

    int anchor_ = 1;  // the row that Shift extends from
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
    names->focus_first_row();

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
