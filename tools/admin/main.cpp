// velmora-admin: the operator's command line (see usageText() or run with --help).

#include "tools/admin/admin_operations.h"
#include "tools/admin/command_line.h"
#include "tools/admin/password_input.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The libraries' diagnostic lines are not for the operator.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));

    QTextStream out(stdout);
    QTextStream err(stderr);
    QString defaultPath = qEnvironmentVariable("VELMORA_DB");
    if (defaultPath.isEmpty()) {
        defaultPath = velmora::admin::AdminOperations::defaultDatabasePath();
    }
    velmora::admin::CommandContext context{out, err, &velmora::admin::readPasswordInteractively,
                                           defaultPath};
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    return static_cast<int>(velmora::admin::runAdminCommand(arguments, context));
}
