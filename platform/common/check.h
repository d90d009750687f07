#pragma once

#include <QThread>

#include <atomic>

namespace velmora {

// VELMORA_CHECK(condition, action): a contract check that runs in every build. When the
// condition does not hold it logs the condition and its place ("[check] Failed: … at file:line in
// function"), tells the failure handler (the test programs fail the running test there), and then
// runs the action: a return, a throw, a break or continue of the enclosing loop, or nothing.
//
//   VELMORA_CHECK(index >= 0 && index < m_rows.size(), return {});
//   VELMORA_CHECK(m_open, throw StoreError(StoreErrorCode::internal, "closed"));
//   VELMORA_CHECK(!m_busy, ); // log and go on
#define VELMORA_CHECK(condition, action)                                                           \
    if (Q_LIKELY(condition)) {                                                                     \
    } else {                                                                                       \
        ::velmora::checkFailed(#condition, __FILE__, __LINE__, Q_FUNC_INFO);                       \
        action;                                                                                    \
    }

// Logs a failed check and calls the failure handler. Used by VELMORA_CHECK.
void checkFailed(const char* condition, const char* file, int line, const char* function);

// Called after a failed check is logged, on the thread that ran the check. Without one only the
// log line is written. Returns the handler it replaces.
using CheckFailureHandler = void (*)(const char* condition, const char* file, int line,
                                     const char* function);
CheckFailureHandler setCheckFailureHandler(CheckFailureHandler handler);

// How many checks failed since the program started (for the tests of the checks themselves).
int failedCheckCount();

// The thread an object was opened on, for objects that are used from that thread only. It is
// recorded at construction; VELMORA_CHECK_THREAD(affinity) fails when called from another thread.
//
//   ThreadAffinity m_thread; // member
//   void Store::get() { VELMORA_CHECK_THREAD(m_thread); … }
class ThreadAffinity {
public:
    ThreadAffinity()
        : m_thread(QThread::currentThread()) {}

    bool isCurrent() const { return QThread::currentThread() == m_thread; }

private:
    QThread* m_thread;
};

#define VELMORA_CHECK_THREAD(affinity) VELMORA_CHECK((affinity).isCurrent(), )

} // namespace velmora
