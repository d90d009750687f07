#include "app/core/services/menu_cache_item.h"

#include "app/core/services/menu_cache_menu_store.h"
#include "app/core/utils/stored_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace velmora {

using docstore::Array;
using docstore::Map;
using docstore::Value;

namespace {

QJsonValue toJson(const Value& value) {
    switch (value.type()) {
    case docstore::ValueType::null:
    case docstore::ValueType::transform:
        return QJsonValue(QJsonValue::Null);
    case docstore::ValueType::boolean:
        return value.toBool();
    case docstore::ValueType::integer:
        return static_cast<qint64>(value.toInt());
    case docstore::ValueType::real: {
        const double d = value.toDouble();
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case docstore::ValueType::timestamp:
        return value.toDateTime().toUTC().toString(Qt::ISODateWithMs);
    case docstore::ValueType::string:
        return value.toString();
    case docstore::ValueType::bytes:
        return QString::fromLatin1(value.toBytes().toBase64());
    case docstore::ValueType::array: {
        QJsonArray array;
        for (const auto& element : value.toArray()) {
            array.append(toJson(element));
        }
        return array;
    }
    case docstore::ValueType::map: {
        QJsonObject object;
        const Map map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            object.insert(it.key(), toJson(it.value()));
        }
        return object;
    }
    }
    return QJsonValue(QJsonValue::Null);
}

Value fromJson(const QJsonValue& json);

Map mapFromJson(const QJsonObject& object) {
    Map map;
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        map.insert(it.key(), fromJson(it.value()));
    }
    return map;
}

Value fromJson(const QJsonValue& json) {
    switch (json.type()) {
    case QJsonValue::Bool:
        return json.toBool();
    case QJsonValue::Double: {
        // JSON has one number type: whole numbers come back as integers, others as decimals.
        const double d = json.toDouble();
        if (std::trunc(d) == d && std::fabs(d) < 9.0e15) {
            return static_cast<qint64>(d);
        }
        return d;
    }
    case QJsonValue::String:
        return json.toString();
    case QJsonValue::Array: {
        Array array;
        const QJsonArray source = json.toArray();
        array.reserve(source.size());
        for (const auto& element : source) {
            array.append(fromJson(element));
        }
        return array;
    }
    case QJsonValue::Object:
        return mapFromJson(json.toObject());
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return Value();
}

} // namespace

QString menuValueText(const Value& value) {
    // As the lenient reader, but a pending write transform reads as "" and a real keeps every
    // significant digit (a price read back as text must not round).
    switch (value.type()) {
    case docstore::ValueType::transform:
        return {};
    case docstore::ValueType::real:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return storedText(value).value_or(QString());
    }
}

MenuCacheItem menuCacheItemFrom(const QString& categoryName, const QString& categoryId,
                                qint64 categorySortOrder, const QString& itemId, const Map& item) {
    MenuCacheItem cached;
    cached.insert(MenuCacheKeys::category, categoryName);
    cached.insert(MenuCacheKeys::name, item.value(MenuCacheKeys::name));
    cached.insert(MenuCacheKeys::price, item.value(MenuCacheKeys::price));
    if (const auto it = item.constFind(MenuCacheKeys::halfPrice); it != item.constEnd()) {
        cached.insert(MenuCacheKeys::halfPrice, *it);
    }
    if (const auto it = item.constFind(MenuCacheKeys::fullPrice); it != item.constEnd()) {
        cached.insert(MenuCacheKeys::fullPrice, *it);
    }
    if (const auto it = item.constFind(MenuCacheKeys::variants);
        it != item.constEnd() && it->isArray()) {
        cached.insert(MenuCacheKeys::variants, *it);
    }
    if (const auto it = item.constFind(MenuCacheKeys::includes);
        it != item.constEnd() && !it->isNull()) {
        cached.insert(MenuCacheKeys::includes, *it);
    }
    cached.insert(MenuCacheKeys::categoryId, categoryId);
    cached.insert(MenuCacheKeys::itemId, itemId);
    cached.insert(MenuCacheKeys::categorySortOrder, categorySortOrder);
    cached.insert(MenuCacheKeys::itemSortOrder,
                  menuSortOrderOf(item.value(QStringLiteral("sortOrder")))
                      .value_or(kMenuCacheMissingSortOrder));
    cached.insert(MenuCacheKeys::inStock, MenuStockUtils::isInStock(item));
    cached.insert(MenuCacheKeys::qty, 1);
    return cached;
}

QByteArray encodeMenuCacheItems(const QList<MenuCacheItem>& items) {
    QJsonArray array;
    for (const auto& item : items) {
        array.append(toJson(Value(item)));
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

QList<MenuCacheItem> decodeMenuCacheItems(const QByteArray& json) {
    QList<MenuCacheItem> items;
    if (json.trimmed().isEmpty()) {
        return items;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray()) {
        return items;
    }
    const QJsonArray array = document.array();
    items.reserve(array.size());
    for (const auto& element : array) {
        if (element.isObject()) {
            items.append(mapFromJson(element.toObject()));
        }
    }
    return items;
}

QList<MenuCacheItem> decodeMenuCacheItems(const QString& json) {
    return decodeMenuCacheItems(json.toUtf8());
}

} // namespace velmora
