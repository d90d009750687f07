#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace velmora {

// Runs a task started from a button or key press, where nobody awaits it: a failure is written
// to the diagnostic log as "<what> failed: <message>" under the tag instead of escaping.
QCoro::Task<void> runLogged(QCoro::Task<void> task, QString tag, const char* what);

} // namespace velmora
