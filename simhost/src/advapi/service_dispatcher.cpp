// The service side of the service control manager: the dispatcher that runs a service
// main and delivers controls to its handler, and the status reports.
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>

#include "advapi/service_channel.h"
#include "advapi/service_control_rules.h"
#include "advapi/service_records.h"
#include "simhost/faults.h"
#include "simhost/kernel.h"
#include "simhost/services.h"

namespace simhost::services {
namespace {

// One run of StartServiceCtrlDispatcherA: the service's handler, its last report and the
// controls waiting for the dispatcher thread.
class DispatcherSession : public ControlSink {
public:
    DispatcherSession(std::unique_ptr<ServiceChannel> channel, SERVICE_STATUS_HANDLE token)
        : channel_(std::move(channel)), token_(token)
    {
    }

    SERVICE_STATUS_HANDLE token() const { return token_; }

    void register_handler(LPHANDLER_FUNCTION handler)
    {
        std::lock_guard guard(mutex_);
        handler_ = handler;
    }

    DWORD report(const SERVICE_STATUS& status)
    {
        // Reports are made one at a time, and a control is judged only once the report
        // before it is both recorded and known here: whoever saw a report recorded and then
        // sends a control finds the service judging it by that report.
        std::lock_guard guard(mutex_);
        DWORD error = channel_->record_status(status);
        if (error != ERROR_SUCCESS) return error;
        last_ = status;
        changed_.notify_all();
        return ERROR_SUCCESS;
    }

    DWORD deliver(DWORD control) override
    {
        std::unique_lock held(mutex_);
        if (closed_) return ERROR_SERVICE_NOT_ACTIVE;
        auto pending = std::make_shared<PendingControl>(PendingControl{control});
        queue_.push_back(pending);
        changed_.notify_all();
        changed_.wait(held, [&] { return pending->done; });
        return pending->result;
    }

    // Runs the service main on a thread of its own and serves controls on this thread
    // until the service has reported SERVICE_STOPPED and its main function has returned.
    void run(LPSERVICE_MAIN_FUNCTIONA serviceMain)
    {
        std::vector<std::string> arguments = channel_->arguments();
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        channel_->open(*this);
        std::thread mainThread([&] {
            serviceMain(static_cast<DWORD>(arguments.size()), argv.data());
            std::lock_guard guard(mutex_);
            mainReturned_ = true;
            changed_.notify_all();
        });
        serve_controls();
        channel_->close();
        mainThread.join();
    }

private:
    struct PendingControl {
        DWORD control;
        bool done = false;
        DWORD result = ERROR_SUCCESS;
    };

    bool finished() const { return mainReturned_ && last_ && last_->dwCurrentState == SERVICE_STOPPED; }

    void serve_controls()
    {
        std::unique_lock held(mutex_);
        for (;;) {
            changed_.wait(held, [&] { return !queue_.empty() || finished(); });
            if (queue_.empty()) break;
            auto pending = queue_.front();
            queue_.pop_front();
            // Until the first report the service is starting and accepts nothing.
            SERVICE_STATUS last = last_.value_or(SERVICE_STATUS{SERVICE_WIN32_OWN_PROCESS, SERVICE_START_PENDING, 0, 0, 0, 0, 0});
            DWORD refusal = handler_ == nullptr ? ERROR_SERVICE_CANNOT_ACCEPT_CTRL : control_refusal(last, pending->control);
            if (refusal == ERROR_SUCCESS) {
                LPHANDLER_FUNCTION handler = handler_;
                held.unlock();
                handler(pending->control);
                held.lock();
            }
            pending->result = refusal;
            pending->done = true;
            changed_.notify_all();
        }
        closed_ = true;
        for (auto& pending : queue_) {
            pending->result = ERROR_SERVICE_NOT_ACTIVE;
            pending->done = true;
        }
        queue_.clear();
        changed_.notify_all();
    }

    std::unique_ptr<ServiceChannel> channel_;
    const SERVICE_STATUS_HANDLE token_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<PendingControl>> queue_;
    LPHANDLER_FUNCTION handler_ = nullptr;
    std::optional<SERVICE_STATUS> last_;
    bool mainReturned_ = false;
    bool closed_ = false;
};

std::mutex g_sessionMutex;
std::shared_ptr<DispatcherSession> g_session;
uintptr_t g_lastToken = 0;  // every run hands out a new status handle, so stale ones fail

std::shared_ptr<DispatcherSession> current_session()
{
    std::lock_guard guard(g_sessionMutex);
    return g_session;
}

}  // namespace
}  // namespace simhost::services

using simhost::services::DispatcherSession;

// StartServiceCtrlDispatcherA: TRUE after the service stopped and its main returned; FALSE
// with ERROR_INVALID_PARAMETER (empty table), ERROR_SERVICE_ALREADY_RUNNING (a dispatcher
// runs already) or ERROR_FAILED_SERVICE_CONTROLLER_CONNECT (no manager started this process).
BOOL StartServiceCtrlDispatcherA(const SERVICE_TABLE_ENTRYA* serviceTable)
{
    using namespace simhost::services;
    if (serviceTable == nullptr || serviceTable[0].lpServiceProc == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::shared_ptr<DispatcherSession> session;
    {
        std::lock_guard guard(g_sessionMutex);
        if (g_session) {
            SetLastError(ERROR_SERVICE_ALREADY_RUNNING);
            return FALSE;
        }
        std::unique_ptr<ServiceChannel> channel;
        try {
            channel = connect_service_channel();
        } catch (const ServiceError& error) {
            std::fprintf(stderr, "simhost: cannot join the service control manager: %s\n", error.what());
        }
        if (!channel) {
            SetLastError(ERROR_FAILED_SERVICE_CONTROLLER_CONNECT);
            return FALSE;
        }
        session = std::make_shared<DispatcherSession>(std::move(channel),
                                                      reinterpret_cast<SERVICE_STATUS_HANDLE>(++g_lastToken));
        g_session = session;
    }
    session->run(serviceTable[0].lpServiceProc);
    std::lock_guard guard(g_sessionMutex);
    g_session.reset();
    return TRUE;
}

// RegisterServiceCtrlHandlerA: the status handle of the running service; null with
// ERROR_SERVICE_DOES_NOT_EXIST when no dispatcher runs, ERROR_INVALID_PARAMETER for no handler.
// A service of its own process is the only one there is, so the name is not compared.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerA(LPCSTR serviceName, LPHANDLER_FUNCTION handler)
{
    auto session = simhost::services::current_session();
    if (!session) {
        SetLastError(ERROR_SERVICE_DOES_NOT_EXIST);
        return nullptr;
    }
    if (handler == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    session->register_handler(handler);
    return session->token();
}

// SetServiceStatus: TRUE once the manager has recorded the status; FALSE with
// ERROR_INVALID_HANDLE (not the handle of the running service), ERROR_INVALID_PARAMETER (no
// status, unknown state), an injected fault's error, or the manager's error.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE statusHandle, LPSERVICE_STATUS status)
{
    auto session = simhost::services::current_session();
    if (!session || statusHandle == nullptr || session->token() != statusHandle) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (status == nullptr || status->dwCurrentState < SERVICE_STOPPED || status->dwCurrentState > SERVICE_PAUSED) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (auto fault = simhost::faults::take("SetServiceStatus")) {
        SetLastError(fault->error);
        return FALSE;
    }
    DWORD error = session->report(*status);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    return TRUE;
}
