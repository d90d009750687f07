// The standard, Qt and QCoro headers that most files include, compiled once per kind of target
// and reused by every library and test program of that kind (cmake/velmora.cmake,
// velmora_precompile_headers). A kind sees only the parts whose headers its libraries provide.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#if __has_include(<QCoro/QCoroTask>)
#include <QCoro/QCoroTask>
#endif

#if __has_include(<QWidget>)
#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>
#endif
