/*
 * Finds the assets folder and loads the bundled fonts from it into Qt's font database. Fonts with
 * a family name in the table are patched in memory before loading: their 'name' table is rebuilt
 * so that each weight answers to a family of its own, and the files on disk stay untouched. The
 * byte helpers read and write big-endian numbers, as the font format requires. The first
 * registration that yields a family is remembered for the rest of the process.
 */
#include "app/styles/app_fonts.h"

#include "platform/common/debug_log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtEndian>

#include <dlfcn.h>

#include <optional>

namespace velmora {

namespace {

const QString kTag = QStringLiteral("AppFonts");

struct BundledFont {
    const char* file;
    const char* family; // empty: keep the file's own family
};

// Each Mulish weight is registered as a family of its own, as the screens name them.
constexpr BundledFont kBundledFonts[] = {
    {"Mulish-Regular.ttf", "Mulish Regular"},
    {"Mulish-Medium.ttf", "Mulish Medium"},
    {"Mulish-SemiBold.ttf", "Mulish SemiBold"},
    {"Mulish-Bold.ttf", "Mulish Bold"},
    {"NotoSans-Regular.ttf", ""},
};

// Does no bounds check of its own; callers make sure that four bytes are there from the offset on.
quint32 readU32(const QByteArray& data, qsizetype offset) {
    return qFromBigEndian<quint32>(data.constData() + offset);
}
quint16 readU16(const QByteArray& data, qsizetype offset) {
    return qFromBigEndian<quint16>(data.constData() + offset);
}
void writeU32(QByteArray& data, qsizetype offset, quint32 value) {
    qToBigEndian<quint32>(value, data.data() + offset);
}
void appendU16(QByteArray& out, quint16 value) {
    char bytes[2];
    qToBigEndian<quint16>(value, bytes);
    out.append(bytes, 2);
}

// The checksum the font format defines: the table is read as big-endian 32-bit words, padded with
// zeros to a full word, and summed with wrap-around. The padding goes into a copy, so the caller's
// table keeps its true length.
quint32 tableChecksum(const QByteArray& table) {
    QByteArray padded = table;
    while (padded.size() % 4 != 0) {
        padded.append('\0');
    }
    quint32 sum = 0;
    for (qsizetype i = 0; i < padded.size(); i += 4) {
        sum += readU32(padded, i);
    }
    return sum;
}

// A 'name' table (format 0, Windows Unicode records, en-US) naming the face `family`, style
// Regular, so that the family name alone selects it.
QByteArray buildNameTable(const QString& family) {
    // PostScript names may not contain spaces: "Mulish Bold" becomes "MulishBold".
    QString postScript = family;
    postScript.remove(QLatin1Char(' '));
    // Kept in rising order of name id, since the format wants the records sorted.
    const QList<std::pair<quint16, QString>> names = {
        {1, family}, {2, QStringLiteral("Regular")}, {3, family}, {4, family}, {6, postScript},
    };
    QByteArray strings;
    QByteArray records;
    for (const auto& [nameId, text] : names) {
        QByteArray utf16;
        for (QChar c : text) {
            appendU16(utf16, c.unicode());
        }
        appendU16(records, 3);      // platform: Windows
        appendU16(records, 1);      // encoding: Unicode BMP
        appendU16(records, 0x0409); // language: en-US
        appendU16(records, nameId);
        appendU16(records, static_cast<quint16>(utf16.size()));
        // The offset counts from the start of the string area, so it has to be taken before this
        // text is appended.
        appendU16(records, static_cast<quint16>(strings.size()));
        strings.append(utf16);
    }
    QByteArray table;
    appendU16(table, 0);
    appendU16(table, static_cast<quint16>(names.size()));
    // Start of the string area: 6 header bytes plus 12 for each record, so 6 + 5 * 12 = 66 with
    // the five names above.
    appendU16(table, static_cast<quint16>(6 + records.size()));
    table.append(records);
    table.append(strings);
    return table;
}

// The font file with its 'name' table replaced; empty when the file is not a TrueType/OpenType
// font with a 'name' table.
QByteArray renameFamily(QByteArray font, const QString& family) {
    if (font.size() < 12) {
        return {};
    }
    const quint16 numTables = readU16(font, 4);
    // The header takes 12 bytes and each table record 16. This check lets the loop below read
    // every record without running past the end.
    if (font.size() < 12 + numTables * 16) {
        return {};
    }
    for (quint16 i = 0; i < numTables; ++i) {
        const qsizetype record = 12 + i * 16;
        if (font.mid(record, 4) != "name") {
            continue;
        }
        // Tables must start on a four-byte boundary, so the file is padded before the new table's
        // offset is taken from its size.
        while (font.size() % 4 != 0) {
            font.append('\0');
        }
        const QByteArray table = buildNameTable(family);
        // A table record holds the tag, then the checksum at 4, the offset at 8 and the length at
        // 12. The offset is the current end of the file, so these writes must come before the
        // append. The old table's bytes stay where they are, but no record points to them any
        // more.
        writeU32(font, record + 4, tableChecksum(table));
        writeU32(font, record + 8, static_cast<quint32>(font.size()));
        writeU32(font, record + 12, static_cast<quint32>(table.size()));
        font.append(table);
        while (font.size() % 4 != 0) {
            font.append('\0');
        }
        return font;
    }
    return {};
}

// Asks the dynamic loader which binary contains registerBundledFonts, so the folder is right even
// when this code sits in a shared library away from the executable. The executable's folder is the
// fallback.
QString moduleDir() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&registerBundledFonts), &info) != 0 && info.dli_fname) {
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    }
    return QCoreApplication::applicationDirPath();
}

} // namespace

QString bundledAssetsDir() {
    // A folder set in the environment wins and is returned as given, without a check that it
    // exists.
    const QString fromEnvironment = qEnvironmentVariable("VELMORA_ASSETS_DIR");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    const QString dir = moduleDir();
    const QStringList candidates = {dir + QStringLiteral("/assets"),
                                    dir + QStringLiteral("/data/assets"),
                                    dir + QStringLiteral("/../bin/data/assets")};
    for (const QString& candidate : candidates) {
        // A candidate counts only when it has a fonts folder; if none has, the first one is
        // returned anyway.
        if (QFileInfo(candidate + QStringLiteral("/fonts")).isDir()) {
            return QDir::cleanPath(candidate);
        }
    }
    return QDir::cleanPath(candidates.first());
}

QStringList registerBundledFonts(const QString& assetsDir) {
    // Once filled, the list is returned whatever assetsDir a later call passes. It stays unset
    // when no font could be registered, so the next call tries again.
    static std::optional<QStringList> registered;
    if (registered) {
        return *registered;
    }
    QStringList families;
    for (const BundledFont& font : kBundledFonts) {
        const QString path = assetsDir + QStringLiteral("/fonts/") + QLatin1String(font.file);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            debugLog(kTag, QStringLiteral("Could not read %1: %2").arg(path, file.errorString()));
            continue;
        }
        QByteArray data = file.readAll();
        const QString family = QLatin1String(font.family);
        if (!family.isEmpty()) {
            data = renameFamily(std::move(data), family);
        }
        // Empty data, from an empty file or a failed renaming, takes the same path as a font Qt
        // refuses.
        const int id = data.isEmpty() ? -1 : QFontDatabase::addApplicationFontFromData(data);
        if (id < 0) {
            debugLog(kTag, QStringLiteral("Could not register %1.").arg(path));
            continue;
        }
        families.append(QFontDatabase::applicationFontFamilies(id));
    }
    families.removeDuplicates();
    if (!families.isEmpty()) {
        registered = families;
        // Whatever does not name a family (message bars, dialogs, tooltips) is set in Mulish.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
            families.contains(QStringLiteral("Mulish Regular"))) {
            QFont base(QStringLiteral("Mulish Regular"));
            base.setPixelSize(14);
            QGuiApplication::setFont(base);
        }
    }
    return families;
}

} // namespace velmora
