#pragma once

#include <QStringList>

class QWidget;

namespace velmora {

// The application module's start-up routine. Runs once per process, after the QApplication
// exists, and returns the application's root widget (owned by the caller), which the engine
// view shows. The arguments are the host's entry-point arguments; the application does not
// use them.
QWidget* startApplication(const QStringList& entrypointArguments);

} // namespace velmora
