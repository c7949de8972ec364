/*
 * Writes a list of key backups as an indented JSON file and reads such a file back. encode() wraps
 * the objects from KeyBackup::toJson() with a format name and a version. decode() checks from the
 * outside in: size, UTF-8, JSON, format, version, then the key list. Most refusals are a
 * ConfigFormatError with a text for the user, while a key list of the wrong type is a
 * std::invalid_argument.
 */
#include "config/key_backup_file.h"

#include "config/config_format_error.h"
#include "core/proto/node_id.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <cmath>
#include <stdexcept>

namespace {

const char* const _notABackup = "Файл не похож на резервную копию ключа";

// Compact JSON laid out with one member or element a line, indented by two blanks a level.
// Empty objects and arrays stay "{}" and "[]".
QByteArray _indented(const QByteArray& compact) {
    // For example, {"a":[1,2]} becomes six lines: the opening brace, "a": [ at two blanks, 1, and
    // 2 at four blanks each, ] at two blanks and the closing brace.
    QByteArray out;
    int level = 0;
    bool inString = false;
    auto newline = [&out](int depth) {
        out.append('\n');
        out.append(QByteArray(depth * 2, ' '));
    };
    for (qsizetype i = 0; i < compact.size(); ++i) {
        const char c = compact.at(i);
        // Inside a string everything is copied as it stands, so a comma or brace in a name doesn't
        // break the line.
        if (inString) {
            out.append(c);
            if (c == '\\' && i + 1 < compact.size()) {
                // The character after a backslash is copied along with it, so an escaped quote
                // doesn't end the string.
                out.append(compact.at(++i));
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                out.append(c);
                break;
            case '{':
            case '[': {
                const char close = c == '{' ? '}' : ']';
                // Looks only at the very next character, which is why the input must be compact.
                if (i + 1 < compact.size() && compact.at(i + 1) == close) {
                    out.append(c).append(close);
                    ++i;
                    break;
                }
                out.append(c);
                newline(++level);
                break;
            }
            case '}':
            case ']':
                // The level drops before the line break, so the closing bracket lines up with the
                // line that opened it.
                newline(--level);
                out.append(c);
                break;
            case ',':
                out.append(c);
                newline(level);
                break;
            case ':':
                out.append(": ");
                break;
            default:
                out.append(c);
        }
    }
    return out;
}

}  // namespace

// An empty list is written as "keys": [], a file that decode() refuses for having no keys.
QByteArray KeyBackupFile::encode(const QList<KeyBackup>& backups) {
    QList<OrderedJsonObject> keys;
    keys.reserve(backups.size());
    for (const KeyBackup& backup : backups) keys.append(backup.toJson());
    OrderedJsonObject file;
    file.insert(QStringLiteral("format"), format());
    file.insert(QStringLiteral("version"), version);
    file.insert(QStringLiteral("keys"), keys);
    return _indented(file.toJson());
}

QList<KeyBackup> KeyBackupFile::decode(const QByteArray& bytes) {
    // Checked first, so that an oversized file is neither decoded nor parsed.
    if (bytes.size() > maxFileSize)
        throw ConfigFormatError(QStringLiteral("Файл слишком большой для резервной копии ключа"));
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of holding it
    // back for a further call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError()) throw ConfigFormatError(QString::fromUtf8(_notABackup));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw ConfigFormatError(QString::fromUtf8(_notABackup));
    const QJsonObject root = document.object();
    const QJsonValue formatValue = root.value(QLatin1String("format"));
    if (!formatValue.isString() || formatValue.toString() != format())
        throw ConfigFormatError(QString::fromUtf8(_notABackup));

    const QJsonValue versionValue = root.value(QLatin1String("version"));
    const double v = versionValue.toDouble();
    // Whole numbers up to the current version pass, so files with a lower version are still read.
    if (!versionValue.isDouble() || !std::isfinite(v) || v != std::trunc(v) || v > version)
        throw ConfigFormatError(QStringLiteral("Файл сохранён более новой версией приложения"));

    const QJsonValue keysValue = root.value(QLatin1String("keys"));
    // A file of the right format whose key list is something else is damaged, not foreign: it
    // fails as such, not with the text of a file of another kind.
    if (!keysValue.isUndefined() && !keysValue.isArray())
        throw std::invalid_argument("поле «keys» в файле — не список ключей");
    QList<KeyBackup> backups;
    // A missing "keys" member gives an empty array here and ends in the error for a file without
    // keys.
    for (const QJsonValue& element : keysValue.toArray()) {
        if (!element.isObject()) continue;
        // Unacceptable entries are skipped, not fatal: of three entries with one lacking "priv",
        // two are returned, in file order.
        if (std::optional<KeyBackup> backup = KeyBackup::fromJsonObject(element.toObject())) backups.append(*backup);
    }
    // The caller therefore never receives an empty list.
    if (backups.isEmpty()) throw ConfigFormatError(QStringLiteral("В файле нет ключей"));
    return backups;
}

QString KeyBackupFile::fileName(quint32 num) {
    // mid(1) drops the leading "!" of the node id, so node 0xabcd gives
    // "durazodaze-key-0000abcd.json".
    return QStringLiteral("durazodaze-key-") + nodeIdString(num).mid(1) + QStringLiteral(".json");
}
