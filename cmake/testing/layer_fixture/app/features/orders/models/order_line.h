#pragma once

#include <QList>
#include <QString>
