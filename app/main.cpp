#include "app/app_entry.h"

#include <QLabel>

namespace velmora {

QWidget* startApplication(const QStringList& entrypointArguments) {
    Q_UNUSED(entrypointArguments);
    auto* root = new QLabel(QStringLiteral("Velmora"));
    root->setAlignment(Qt::AlignCenter);
    return root;
}

} // namespace velmora
