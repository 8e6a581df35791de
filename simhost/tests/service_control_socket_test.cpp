// The control channel of a service against another local user: the name of a service's
// control socket cannot be worked out and taken first, and the manager trusts no listener
// that runs as someone else.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "advapi/control_socket.h"
#include "advapi/service_records.h"
#include "machine/database.h"
#include "temp_machine.h"
#include "tool_runner.h"

namespace {

using simhost::testing::run_tool;

constexpr uid_t kOtherUser = 65534;  // nobody

// A process of another user that binds an abstract socket name, answers every control it
// is sent with success, and counts them on its standard output.
class ForeignListener {
public:
    // The child sends one byte through the pipe: 'y' once it runs as the other user and listens,
    // 'n' otherwise. Blocking on that byte means the name is bound before the constructor returns.
    explicit ForeignListener(const std::string& name)
    {
        int ready[2];
        if (pipe(ready) != 0) throw std::runtime_error("pipe");
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            listen_as_other_user(name, ready[1]);
        }
        // The parent drops its write end so that a child that exits without writing gives end of
        // file, not a wait forever.
        close(ready[1]);
        char answer = 0;
        bool listening = read(ready[0], &answer, 1) == 1 && answer == 'y';
        close(ready[0]);
        if (!listening) throw std::runtime_error("the other user could not bind " + name);
    }
    ForeignListener(const ForeignListener&) = delete;
    ForeignListener& operator=(const ForeignListener&) = delete;
    // SIGKILL ends the child's endless accept loop, and waitpid reaps it so no zombie outlives the
    // test.
    ~ForeignListener()
    {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }

private:
    // Only system calls after the fork: the test process has threads.
    [[noreturn]] static void listen_as_other_user(const std::string& name, int ready)
    {
        // The zero byte left at the start of sun_path makes the name abstract, so it needs no
        // file. The length passed to bind counts only that byte and the name's bytes, with no
        // terminator.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, name.data(), name.size());
        auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        int listener = -1;
        // The group is changed while still root, before setuid gives up the right to change it.
        // The && chain stops at the first failing step and leaves ok false.
        bool ok = setgid(kOtherUser) == 0 && setuid(kOtherUser) == 0 &&
                  (listener = socket(AF_UNIX, SOCK_STREAM, 0)) >= 0 &&
                  bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 && listen(listener, 8) == 0;
        (void)!write(ready, ok ? "y" : "n", 1);
        if (!ok) _exit(1);
        // Each 8-byte request is answered with a 4-byte zero, success to the sender. A short read
        // gets no answer.
        for (;;) {
            int connection = accept(listener, nullptr, nullptr);
            if (connection < 0) continue;
            uint32_t request[2];
            uint32_t success = 0;
            if (read(connection, request, sizeof request) == sizeof request)
                (void)!write(connection, &success, sizeof success);
            close(connection);
        }
    }

    pid_t pid_ = -1;
};

class ServiceControlSocket : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
    }

    simhost::testing::ToolResult tool(const std::vector<std::string>& arguments)
    {
        return run_tool(machine_.directory(), arguments);
    }

    simhost::testing::TempMachine machine_;
};

TEST_F(ServiceControlSocket, AListenerOfAnotherUserIsToldApartAndGetsNoControl)
{
    // The listener binds the very name send_control is given, so the connection succeeds and only
    // the check of who holds the socket can refuse the control.
    ForeignListener squatter("simhost-test/foreign/" + std::to_string(getpid()));
    try {
        simhost::services::send_control("simhost-test/foreign/" + std::to_string(getpid()), SERVICE_CONTROL_STOP,
                                        std::chrono::seconds(5));
        ADD_FAILURE() << "the foreign listener was trusted";
    } catch (const simhost::services::ServiceError& error) {
        EXPECT_EQ(error.code(), ERROR_ACCESS_DENIED);
        // The pid and user in the message are the child's, so the manager has identified the
        // process on the other end of the socket.
        EXPECT_EQ(std::string(error.what()), "its control socket is held by process " + std::to_string(squatter.pid()) +
                                                 " of user 65534, not by the service; no control was sent");
    }
}

// The name a local user could work out from the machine's path and the service's number.
std::string predictable_name(const std::filesystem::path& machine, int64_t serviceId)
{
    // Each byte of the path is folded in by xor and then a multiply. The hash is printed as 16 hex
    // digits and joined with the service's number.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : machine.string()) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("simhost/") + hex + "/service/" + std::to_string(serviceId);
}

TEST_F(ServiceControlSocket, AServiceStartsThoughAnotherUserHoldsEveryNameItCanWorkOut)
{
    ASSERT_EQ(tool({"service", "create", "Guarded", "--program", SIMHOST_TEST_SERVICE_PATH}).exit_code, 0);
    auto database = simhost::machine::Database::open_machine();
    auto id = database.query("SELECT id FROM services WHERE name = 'Guarded'").at(0).integer(0);
    // The other user holds this name before the service starts, so start and stop can only succeed
    // if the service's control socket does not take a name worked out this way.
    ForeignListener squatter(predictable_name(machine_.directory(), id));

    auto started = tool({"service", "start", "Guarded", "--wait", "10"});
    EXPECT_EQ(started.exit_code, 0) << started.err;
    auto stopped = tool({"service", "stop", "Guarded", "--wait", "10"});
    EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
}

TEST_F(ServiceControlSocket, AControlSocketTakenByAnotherUserGivesTheManagerAClearError)
{
    ASSERT_EQ(tool({"service", "create", "Taken", "--program", SIMHOST_TEST_SERVICE_PATH}).exit_code, 0);
    auto started = tool({"service", "start", "Taken", "--wait", "10"});
    ASSERT_EQ(started.exit_code, 0) << started.err;

    // The running service's record is made to name a socket that another user holds, as if
    // it had taken the service's place there.
    auto database = simhost::machine::Database::open_machine();
    auto id = database.query("SELECT id FROM services WHERE name = 'Taken'").at(0).integer(0);
    // The service's real name is kept so it can be put back once the refusal has been checked.
    auto own = database.query("SELECT name FROM service_control_endpoints WHERE service_id = ?", id).at(0).text(0);
    std::string foreign = own + "-taken";
    ForeignListener squatter(foreign);
    // The record is pointed at the foreign name only once its listener is up, so the stop below
    // reaches a live socket held by user 65534.
    database.run("UPDATE service_control_endpoints SET name = ? WHERE service_id = ?", foreign, id);

    // Without --wait, the refusal must come at once with exit code 1 and the full message, naming
    // STOP and the holder's pid.
    auto refused = tool({"service", "stop", "Taken"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, "simhost: the service Taken cannot be sent STOP: its control socket is held by process " +
                               std::to_string(squatter.pid()) + " of user 65534, not by the service; no control was sent\n");
    auto query = nlohmann::json::parse(tool({"service", "query", "Taken", "--json"}).out);
    // No control was sent, so the service is still running.
    EXPECT_EQ(query["state"], "RUNNING");

    // With its real name back, the service stops normally, and the test leaves nothing running.
    database.run("UPDATE service_control_endpoints SET name = ? WHERE service_id = ?", own, id);
    auto stopped = tool({"service", "stop", "Taken", "--wait", "10"});
    EXPECT_EQ(stopped.exit_code, 0) << stopped.err;
}

}  // namespace
