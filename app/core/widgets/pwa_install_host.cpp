/*
 * Wraps one widget in a layout without margins, so that it fills the host; null becomes an empty
 * widget.
 */
#include "app/core/widgets/pwa_install_host.h"

#include <QVBoxLayout>

namespace velmora {

PwaInstallHost::PwaInstallHost(QWidget* content, QWidget* parent)
    : QWidget(parent)
    , m_content(content ? content : new QWidget) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_content);
}

} // namespace velmora
