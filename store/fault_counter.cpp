/*
 * Counts the calls of faultDue and makes the one whose number was planned report a fault;
 * planFault restarts the count, so numbers run from the latest plan.
 */
#include "store/fault_counter.h"

#include <atomic>
#include <cerrno>

#include "store/file_faults.h"

namespace {

// Atomic: the log is read and copied by several threads at once.
std::atomic<int> operationCount = 0;
std::atomic<int> failAt = 0;
int failError = 0;
bool flushesSkipped = false;

}  // namespace

bool faultDue() {
    const int count = ++operationCount;
    int due = failAt.load();
    // With failAt 3, the third call swaps it to 0, so later calls pass.
    if (due != 0 && count == due && failAt.compare_exchange_strong(due, 0)) {
        errno = failError;
        return true;
    }
    return false;
}

bool diskFlushesSkipped() { return flushesSkipped; }

void planFault(FaultPlan plan) {
    failAt = plan.failAt;
    failError = plan.error;
    operationCount = 0;
}

int fileOperationsSinceLastPlan() { return operationCount; }

void skipDiskFlushes(bool skip) { flushesSkipped = skip; }
