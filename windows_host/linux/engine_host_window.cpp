#include "windows_host/linux/engine_host_window.h"

#include "windows_host/runner/plugins.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>

#include <utility>

namespace velmora::host {

EngineHostWindow::EngineHostWindow(const VelmoraEngineApi& api, EngineProject project)
    : m_api(api)
    , m_project(std::move(project)) {
    setAttribute(Qt::WA_NativeWindow);
    setWindowIcon(QIcon(QStringLiteral(":/velmora/app_icon.png")));
}

EngineHostWindow::~EngineHostWindow() {
    // The view goes with the engine, before QWidget deletes the window's children.
    OnDestroy();
}

bool EngineHostWindow::Create(const QString& title, WindowPoint origin, WindowSize size) {
    Destroy();
    // Qt places and sizes windows in device-independent pixels, which are the logical pixels
    // of the placement, and applies the monitor's scale factor itself.
    const WindowRect rect = scaleWindowRect(origin, size, kBaseDpi);
    setWindowTitle(title);
    move(rect.x, rect.y);
    resize(rect.width, rect.height);
    winId(); // the native window exists from here on, still hidden
    return OnCreate();
}

void EngineHostWindow::Destroy() {
    OnDestroy();
    hide();
}

bool EngineHostWindow::Show() {
    const bool wasVisible = isVisible();
    showNormal();
    return wasVisible;
}

bool EngineHostWindow::OnCreate() {
    m_viewController.reset(); // an earlier engine goes first
    m_viewController = std::make_unique<EngineViewController>(m_api, width(), height(), m_project);
    if (m_viewController->engine() == nullptr || m_viewController->view() == nullptr) {
        return false;
    }
    RegisterPlugins(m_api, m_viewController->engine());
    SetChildContent(static_cast<QWidget*>(m_viewController->viewWindow()));
    m_viewController->setNextFrameCallback([this] { Show(); });
    m_viewController->forceRedraw();
    return true;
}

void EngineHostWindow::OnDestroy() {
    m_viewController.reset();
    m_childContent = nullptr;
}

void EngineHostWindow::SetChildContent(QWidget* content) {
    m_childContent = content;
    if (content == nullptr) {
        return;
    }
    content->setParent(this);
    content->setGeometry(rect());
    content->show();
    content->setFocus();
}

bool EngineHostWindow::event(QEvent* event) {
    if (m_viewController) {
        if (m_viewController->handleTopLevelWindowProc(this,
                                                       static_cast<std::uint32_t>(event->type()), 0,
                                                       reinterpret_cast<std::intptr_t>(event))) {
            return true;
        }
        if (event->type() == QEvent::ApplicationFontChange) {
            m_viewController->reloadSystemFonts();
        }
    }
    if (event->type() == QEvent::WindowActivate && m_childContent) {
        m_childContent->setFocus();
    }
    return QWidget::event(event);
}

void EngineHostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_childContent) {
        m_childContent->setGeometry(rect());
    }
}

void EngineHostWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    // The engine ends from the event loop, not from inside an event that one of the
    // application's own widgets may be handling.
    QMetaObject::invokeMethod(
        this,
        [this] {
            OnDestroy();
            if (m_quitOnClose) {
                QCoreApplication::quit();
            }
        },
        Qt::QueuedConnection);
}

} // namespace velmora::host
