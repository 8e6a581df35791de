/*
 * Lets a test play the service control manager for a service dispatcher running in the same
 * process. A ServiceManager and the InProcessChannel the dispatcher obtains share one Shared block
 * under a single mutex and condition variable: the channel records status reports and opens or
 * closes its control sink, while the manager sends controls to that sink and waits on reports, on
 * the dispatcher joining or on the program finishing. A process-wide weak pointer lets at most one
 * manager exist at a time and lets the dispatcher find it.
 */
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "advapi/service_channel.h"
#include "simhost/service_manager.h"

namespace simhost {

// What the manager and the channel of a joined dispatcher share; it outlives either.
class ServiceManager::Shared {
public:
    // The arguments are fixed at construction and read without the mutex, which is safe only
    // because they never change.
    explicit Shared(std::vector<std::string> arguments) : arguments(std::move(arguments)) {}

    const std::vector<std::string> arguments;
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<ServiceReport> reports;
    // Set while the dispatcher serves controls; cleared by close.
    services::ControlSink* sink = nullptr;
    int deliveries = 0;  // send_control calls inside the sink
    // Stays true after close, so it tells that the dispatcher joined at some point, not that it
    // still serves.
    bool joined = false;
    bool programFinished = false;
};

namespace {

std::mutex g_managerMutex;
// Weak, so the global never keeps the state alive; a manager that has gone leaves it expired.
std::weak_ptr<ServiceManager::Shared> g_manager;

class InProcessChannel : public services::ServiceChannel {
public:
    explicit InProcessChannel(std::shared_ptr<ServiceManager::Shared> shared) : shared_(std::move(shared)) {}

    std::vector<std::string> arguments() const override { return shared_->arguments; }

    DWORD record_status(const SERVICE_STATUS& status) override
    {
        std::lock_guard guard(shared_->mutex);
        // Every report is kept in order, so waiters can scan from any index they have already
        // seen.
        shared_->reports.push_back(ServiceReport{clock::now(), status});
        shared_->changed.notify_all();
        return ERROR_SUCCESS;
    }

    void open(services::ControlSink& sink) override
    {
        std::lock_guard guard(shared_->mutex);
        shared_->sink = &sink;
        shared_->joined = true;
        shared_->changed.notify_all();
    }

    void close() override
    {
        std::unique_lock held(shared_->mutex);
        shared_->sink = nullptr;
        // Waits until no send_control is inside the sink, so once close returns, none is still
        // running in it.
        shared_->changed.wait(held, [&] { return shared_->deliveries == 0; });
    }

private:
    std::shared_ptr<ServiceManager::Shared> shared_;
};

}  // namespace

std::unique_ptr<services::ServiceChannel> services::in_process_service_channel()
{
    std::lock_guard guard(g_managerMutex);
    auto shared = g_manager.lock();
    // No manager exists: the dispatcher gets no channel.
    if (!shared) return nullptr;
    return std::make_unique<InProcessChannel>(std::move(shared));
}

ServiceManager::ServiceManager(std::vector<std::string> arguments)
    : shared_(std::make_shared<Shared>(std::move(arguments)))
{
    // The first argument is taken as the service name, so an empty list is refused.
    if (shared_->arguments.empty()) throw std::invalid_argument("a service manager needs the service name");
    std::lock_guard guard(g_managerMutex);
    // A second manager while one exists is an error; after the first is destroyed, the global is
    // reset and another may be made.
    if (!g_manager.expired()) throw std::logic_error("an in-process service manager exists already");
    g_manager = shared_;
}

ServiceManager::~ServiceManager()
{
    // The program thread is joined before the global is cleared, so a dispatcher in it can still
    // find the manager while it runs.
    if (program_.joinable()) program_.join();
    std::lock_guard guard(g_managerMutex);
    g_manager.reset();
}

void ServiceManager::run(std::function<void()> program)
{
    if (program_.joinable()) throw std::logic_error("the manager runs a program already");
    // The thread holds its own copy of the shared state, so it can mark the program finished
    // whatever else holds the state.
    program_ = std::thread([shared = shared_, program = std::move(program)] {
        program();
        std::lock_guard guard(shared->mutex);
        shared->programFinished = true;
        shared->changed.notify_all();
    });
}

bool ServiceManager::wait_until_finished(std::chrono::milliseconds limit)
{
    std::unique_lock held(shared_->mutex);
    // Returns false when the limit passes before the program ends.
    return shared_->changed.wait_for(held, limit, [&] { return shared_->programFinished; });
}

bool ServiceManager::dispatcher_joined() const
{
    std::lock_guard guard(shared_->mutex);
    return shared_->joined;
}

bool ServiceManager::dispatcher_serving() const
{
    std::lock_guard guard(shared_->mutex);
    return shared_->sink != nullptr;
}

DWORD ServiceManager::send_control(DWORD control)
{
    services::ControlSink* sink = nullptr;
    {
        std::lock_guard guard(shared_->mutex);
        // No sink has been opened, or it was closed: nothing to deliver to.
        if (shared_->sink == nullptr) return ERROR_SERVICE_NOT_ACTIVE;
        sink = shared_->sink;
        ++shared_->deliveries;
    }
    // Called outside the lock so the sink can call record_status, which takes the same mutex; the
    // deliveries count instead keeps close waiting until this returns.
    DWORD result = sink->deliver(control);
    std::lock_guard guard(shared_->mutex);
    --shared_->deliveries;
    shared_->changed.notify_all();
    return result;
}

std::vector<ServiceReport> ServiceManager::reports() const
{
    std::lock_guard guard(shared_->mutex);
    return shared_->reports;
}

// Returns the first report at index `from` or later that matches, checked again after each change;
// with from 2 the first two reports are skipped. Gives nullopt when nothing matches within the
// limit.
std::optional<ServiceReport> ServiceManager::wait_for_report(
    const std::function<bool(const SERVICE_STATUS&)>& predicate, std::size_t from, std::chrono::milliseconds limit) const
{
    std::unique_lock held(shared_->mutex);
    std::optional<ServiceReport> found;
    shared_->changed.wait_for(held, limit, [&] {
        for (std::size_t i = from; i < shared_->reports.size(); ++i) {
            if (predicate(shared_->reports[i].status)) {
                found = shared_->reports[i];
                return true;
            }
        }
        return false;
    });
    return found;
}

std::optional<ServiceReport> ServiceManager::wait_for_state(DWORD state, std::size_t from,
                                                            std::chrono::milliseconds limit) const
{
    return wait_for_report([state](const SERVICE_STATUS& status) { return status.dwCurrentState == state; }, from,
                           limit);
}

}  // namespace simhost
