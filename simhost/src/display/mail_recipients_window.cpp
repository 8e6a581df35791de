#include "display/mail_recipients_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Multi_Browser.H>
#include <FL/fl_ask.H>

#include "display/dialog_button.h"
#include "display/dialog_window.h"
#include "display/display.h"

namespace simhost::display {
namespace {

constexpr int kWidth = 400;
constexpr int kHeight = 360;
constexpr int kLineHeight = 22;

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
    add_line(top, "To (Ctrl+click adds a name):");
    top += kLineHeight;
    const int listHeight = kHeight - top - kButtonHeight - 2 * kMargin;
    auto* names = new Fl_Multi_Browser(kMargin, top, kWidth - 2 * kMargin, listHeight);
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
                         if (picked.empty()) {
                             fl_beep();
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
