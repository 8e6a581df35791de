/*
 * Reads an operator script line by line, echoes each action to the operator's output, and carries
 * it out through the action functions. The screen is told after each action that touched the
 * program. Lines that are blank, or whose first non-blank character is '#', are skipped.
 * run_script returns 0 once the program has ended, 3 at the first failed action (with the line
 * number on standard error), and 2 when the lines run out first. The file, mail and answer lines
 * only queue answers for dialogs still to open.
 */
#include <algorithm>
#include <charconv>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "forms/operator_actions.h"
#include "forms/operator_answers.h"
#include "simhost/forms_operator.h"
#include "simhost/message_box.h"

namespace simhost::forms {
namespace {

// Takes the first blank-separated word off the text.
std::string take_word(std::string& text)
{
    // Only spaces separate words, so a tab stays inside a word. "  a  b" gives the word "a" and
    // leaves " b".
    auto start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
        text.clear();
        return "";
    }
    auto end = text.find(' ', start);
    std::string word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // One blank ends the word; any further blanks belong to the rest (typed text keeps them).
    text = end == std::string::npos ? std::string() : text.substr(end + 1);
    return word;
}

std::string trimmed(const std::string& text)
{
    auto start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return "";
    // Strips spaces and tabs from both ends.
    return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::string need_word(std::string& rest, const char* what)
{
    std::string word = take_word(rest);
    if (word.empty()) throw std::invalid_argument(std::string("the action needs ") + what);
    return word;
}

unsigned parse_milliseconds(const std::string& text)
{
    unsigned value = 0;
    // A sign, a unit or a fraction is refused: "250ms" stops at 'm', so end does not reach the
    // last character. A number that overflows unsigned sets an error.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An hour is more than any wait a script needs; a larger number is a typing error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > 3'600'000) {
        throw std::invalid_argument("\"" + text + "\" is not a wait in milliseconds (0 to 3600000)");
    }
    return value;
}

int parse_button(const std::string& text)
{
    // Names are looked up exactly in lower case, so "OK" is refused.
    static const std::map<std::string, int> kButtons{{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT},
                                                     {"retry", IDRETRY},   {"ignore", IDIGNORE}, {"yes", IDYES},
                                                     {"no", IDNO}};
    auto found = kButtons.find(text);
    if (found == kButtons.end()) throw std::invalid_argument("\"" + text + "\" is not a message box button");
    return found->second;
}

std::vector<std::string> recipients_of(const std::string& text)
{
    std::vector<std::string> names;
    std::stringstream list(text);
    // Splits at ';', trims each piece and drops empty ones: "a; ;b" gives {a, b}. "mail ;"
    // therefore sends an empty list, which is not a cancel.
    for (std::string name; std::getline(list, name, ';');) {
        if (auto one = trimmed(name); !one.empty()) names.push_back(one);
    }
    return names;
}

// Carries out one action; true when it acted on the program (so the screen changed).
bool perform(const std::string& verb, std::string rest)
{
    if (verb == "click") click(need_word(rest, "a control"));
    else if (verb == "press") press(need_word(rest, "a button"));
    else if (verb == "double-click") double_click(need_word(rest, "a list"));
    else if (verb == "focus") focus(need_word(rest, "a control"));
    else if (verb == "close") close(need_word(rest, "a window"));
    else if (verb == "type") {
        std::string box = need_word(rest, "a text box");
        // The text typed is everything after the one blank that ends the box name, blanks
        // included; it may be empty.
        type(box, rest);
    } else if (verb == "select") {
        std::string list = need_word(rest, "a list");
        std::vector<std::string> keys;
        for (std::string key = take_word(rest); !key.empty(); key = take_word(rest)) keys.push_back(key);
        select(list, keys);
    } else if (verb == "choose") {
        std::string combo = need_word(rest, "a drop-down list");
        // The item is the rest as it stands, with any further leading or trailing blanks.
        choose(combo, rest);
    } else if (verb == "wait") wait(parse_milliseconds(trimmed(rest)));
    else if (verb == "file") {
        std::string path = trimmed(rest);
        if (path.empty()) throw std::invalid_argument("the action needs a path or \"cancel\"");
        // Only the exact word "cancel" cancels; any other text is taken as the path.
        answer_file_dialog(path == "cancel" ? std::nullopt : std::optional<std::string>(path));
        return false;
    } else if (verb == "mail") {
        std::string names = trimmed(rest);
        if (names.empty()) throw std::invalid_argument("the action needs recipients or \"cancel\"");
        answer_mail_dialog(names == "cancel" ? std::nullopt : std::optional(recipients_of(names)));
        return false;
    } else if (verb == "answer") {
        message_boxes::add_answer(parse_button(trimmed(rest)));
        return false;
    } else if (verb == "screen") {
        tell_operator(screen());
        return false;
    } else {
        throw std::invalid_argument("\"" + verb + "\" is not an action");
    }
    return true;
}

// The action as the output shows it: text typed into a password box is hidden.
std::string echo_of(const std::string& verb, std::string rest)
{
    if (verb != "type") return rest.empty() ? verb : verb + " " + rest;
    std::string box = take_word(rest);
    // Password hiding is looked up by the box name before the action runs.
    return verb + " " + box + " " + typed_text_as_shown(box, rest);
}

}  // namespace

int run_script(std::istream& actions)
{
    // A program that ended during startup needs no actions.
    if (ended()) return 0;
    int lineNumber = 0;
    for (std::string line; std::getline(actions, line);) {
        ++lineNumber;
        // Accepts scripts with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Trailing blanks stay: they may be text to type.
        std::string action = line.substr(std::min(line.size(), line.find_first_not_of(" \t")));
        if (trimmed(action).empty() || action.front() == '#') continue;
        try {
            std::string rest = action;
            std::string verb = take_word(rest);
            // The echo comes before the action, so an error message follows the line that caused
            // it.
            tell_operator("> " + echo_of(verb, rest));
            if (perform(verb, rest)) tell_operator(screen());
        } catch (const std::exception& error) {
            // A failure once the program has ended counts as a normal end.
            if (ended()) return 0;
            std::cerr << "operator line " << lineNumber << ": " << error.what() << "\n";
            return 3;
        }
        if (ended()) return 0;
    }
    std::cerr << "operator: the actions ran out while the program was still running\n";
    return 2;
}

}  // namespace simhost::forms
