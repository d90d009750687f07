#pragma once

#include "platform/common/check.h"

#include <QCoreApplication>
#include <QThread>

namespace velmora {

// Check of a "GUI thread only" contract stated in a header, for the application-wide services
// that are made once on the GUI thread: the caller runs on the thread of the application object.
// Without an application object (plain logic tests) there is nothing to compare with and the
// check passes. Objects that may be opened on any thread and are then used there (the document
// stores) hold a ThreadAffinity instead.
inline void assertGuiThread() {
    VELMORA_CHECK(QCoreApplication::instance() == nullptr ||
                      QThread::currentThread() == QCoreApplication::instance()->thread(), );
}

} // namespace velmora
