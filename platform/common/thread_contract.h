#pragma once

#include <QCoreApplication>
#include <QThread>

namespace velmora {

// Debug check of a "GUI thread only" contract stated in a header: the caller runs on the thread of
// the application object. Without an application object (plain logic tests) there is nothing to
// compare with and the check passes.
inline void assertGuiThread() {
    Q_ASSERT_X(QCoreApplication::instance() == nullptr ||
                   QThread::currentThread() == QCoreApplication::instance()->thread(),
               "assertGuiThread", "called off the GUI thread");
}

} // namespace velmora
