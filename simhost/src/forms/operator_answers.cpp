/*
 * Keeps, behind one mutex, the answers the operator gave for file and mail dialogs still to open,
 * and the lines told to the operator. The queue functions append, and the take functions remove
 * the oldest answer. An empty queue yields nullopt, so a dialog with no answer left is cancelled.
 * tell_operator keeps every line and also prints it while echo is on.
 */
#include "forms/operator_answers.h"

#include <cstdio>
#include <deque>
#include <mutex>

namespace simhost::forms {
namespace {

// The forms run on one thread, but a test's checks and a program's signal handlers may
// look from others.
std::mutex g_mutex;
// Each entry is either a path or nullopt for cancel.
std::deque<std::optional<std::string>> g_fileAnswers;
std::deque<std::optional<std::vector<std::string>>> g_mailAnswers;
std::vector<std::string> g_lines;
bool g_echo = false;

template <typename Answer>
std::optional<Answer> take_front(std::deque<std::optional<Answer>>& answers)
{
    std::optional<Answer> answer;
    if (answers.empty()) return answer;
    // The stored answer is moved out by the swap before the entry is popped.
    answer.swap(answers.front());
    answers.pop_front();
    return answer;
}

}  // namespace

void queue_file_dialog_answer(std::optional<std::string> path)
{
    std::lock_guard lock(g_mutex);
    g_fileAnswers.push_back(std::move(path));
}

void queue_mail_dialog_answer(std::optional<std::vector<std::string>> recipients)
{
    std::lock_guard lock(g_mutex);
    g_mailAnswers.push_back(std::move(recipients));
}

std::optional<std::string> take_file_dialog_answer()
{
    std::lock_guard lock(g_mutex);
    return take_front(g_fileAnswers);
}

std::optional<std::vector<std::string>> take_mail_dialog_answer()
{
    std::lock_guard lock(g_mutex);
    return take_front(g_mailAnswers);
}

void clear_operator_state()
{
    std::lock_guard lock(g_mutex);
    g_fileAnswers.clear();
    g_mailAnswers.clear();
    // The echo setting survives clearing.
    g_lines.clear();
}

void tell_operator(const std::string& line)
{
    std::lock_guard lock(g_mutex);
    g_lines.push_back(line);
    if (g_echo) {
        std::fputs(line.c_str(), stdout);
        std::fputc('\n', stdout);
        // Flushed after each line, so every line is written out as soon as it is told.
        std::fflush(stdout);
    }
}

void echo_to_standard_output(bool echo)
{
    std::lock_guard lock(g_mutex);
    g_echo = echo;
}

bool echoing_to_standard_output()
{
    std::lock_guard lock(g_mutex);
    return g_echo;
}

std::vector<std::string> operator_lines()
{
    std::lock_guard lock(g_mutex);
    // Returns a copy taken under the lock.
    return g_lines;
}

}  // namespace simhost::forms
