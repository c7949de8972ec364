/*
 * Turns the own node's stored names and status into form values, describes the fields that edit
 * them, and sends changes back to the radio. A save runs as a chain of futures: a changed status
 * goes first, then the owner message, then the update of the node's row, and each step starts only
 * after the one before succeeded. The fields depend on the firmware, so the caller passes the same
 * support verdict to read (as a status or none) and to fields.
 */
#include "config/user_section.h"

#include "config/admin_settings.h"
#include "config/bool_field_shape.h"
#include "config/firmware_version.h"
#include "config/text_field_shape.h"
#include "core/async/future_outcome.h"
#include "core/proto/message_builders.h"
#include "store/app_database.h"
#include "store/tables/node.h"
#include "store/tables/nodes_companion.h"
#include "store/tables/nodes_table.h"
#include "store/tables/sql_expr.h"

#include <QPointer>

namespace {

const QString _statusKey = QStringLiteral("statusMessage");

constexpr quint32 _statusModuleExcluded = 0x8000;

// Sends the three owner values in one message and, once acknowledged, writes the same values to
// the node's row. The result is false when the radio did not acknowledge; a closed database or a
// failed write surfaces as the future's exception.
QFuture<bool> _sendOwner(const AdminSettings& admin, QPointer<AppDatabase> db, quint32 ownNodeNum,
                         const ValuesMap& values) {
    // Taken out of the map now, as the continuation needs them after `values` may be gone.
    const QString longName = textIn(values, QStringLiteral("longName"));
    const QString shortName = textIn(values, QStringLiteral("shortName"));
    const bool unmessagable = boolIn(values, QStringLiteral("isUnmessagable"));
    const durazodaze::User owner =
        makeUser({.longName = longName, .shortName = shortName, .isUnmessagable = unmessagable});
    return admin.send(makeAdminMessage({.setOwner = owner}))
        .then([db, ownNodeNum, longName, shortName, unmessagable](bool ok) {
            if (!ok) return readyFuture(false);
            // The radio has already taken the names at this point; only the stored row stays
            // behind. Thrown inside a continuation, the exception ends up in the returned future.
            if (!db) throw std::runtime_error("База нод закрыта до того, как имя владельца было сохранено");
            NodesCompanion names;
            names.longName = longName;
            names.shortName = shortName;
            names.isUnmessagable = unmessagable;
            const SqlExpr own(QStringLiteral("\"num\" = ?"), {QVariant(qint64(ownNodeNum))});
            // The number of updated rows is ignored, so a row that no longer exists still counts
            // as saved. The database is the continuation's context, which ties it to that object's
            // life and thread.
            return db->nodes().update(names, own).then(db.data(), [](int) { return true; });
        })
        .unwrap();
}

// Compares just the owner's keys; a difference in the status does not matter here.
bool _sameNames(const ValuesMap& values, const ValuesMap& initial) {
    for (const char* key : {"longName", "shortName", "isUnmessagable"}) {
        const QString k = QString::fromLatin1(key);
        if (!(values.value(k) == initial.value(k))) return false;
    }
    return true;
}

}  // namespace

ValuesMap UserSection::read(const Node& ownNode, const std::optional<QString>& status) {
    ValuesMap values;
    values.insert(QStringLiteral("longName"), ownNode.longName);
    values.insert(QStringLiteral("shortName"), ownNode.shortName);
    values.insert(QStringLiteral("isUnmessagable"), ownNode.isUnmessagable);
    // An absent key means the field is not offered, whereas an empty text is a status that is
    // empty. save relies on this difference.
    if (status) values.insert(_statusKey, *status);
    return values;
}

int UserSection::longNameBytes(const QString& firmware) { return firmwareAtLeast(firmware, 8) ? 24 : 39; }

bool UserSection::supportsStatusMessage(const QString& firmware, const durazodaze::DeviceMetadata* metadata,
                                        bool statusPresent) {
    // For example 2.7.19 fails, 2.7.20 passes by its patch number and 2.8.0 passes by the first
    // test, whatever its patch. 2.6.30 fails, since the patch counts only from 2.7 on.
    const bool newEnough =
        firmwareAtLeast(firmware, 8) || (firmwareAtLeast(firmware, 7) && firmwarePatch(firmware) >= 20);
    // Without metadata nothing is taken as excluded. With a mask of 0x8001 the AND leaves 0x8000,
    // so the module is excluded; with 0x0001 it leaves 0.
    const bool excluded = metadata != nullptr && (metadata->excluded_modules() & _statusModuleExcluded) != 0;
    return newEnough && statusPresent && !excluded;
}

FieldShapes UserSection::fields(const QString& firmware, bool withStatus) {
    // One limit serves both the help text and the shape, so the two cannot disagree.
    const int limit = longNameBytes(firmware);
    FieldShapes shapes;
    shapes << TextFieldShape::make({.key = QStringLiteral("longName"),
                                    .label = QStringLiteral("Длинное имя"),
                                    .help = QStringLiteral("Long Name can be up to %1 bytes long.").arg(limit)},
                                   limit);
    shapes << TextFieldShape::make(
        {.key = QStringLiteral("shortName"),
         .label = QStringLiteral("Короткое имя"),
         .help = QStringLiteral("Последние 4 символа MAC-адреса устройства будут добавлены к короткому имени для "
                                "установки имени BLE устройства. Короткое имя может быть длиной до 4 байт.")},
        4);
    shapes << BoolFieldShape::make(
        {.key = QStringLiteral("isUnmessagable"),
         .label = QStringLiteral("Невозможно отправить сообщение"),
         .help = QStringLiteral("Используется для идентификации неотслеживаемых или инфраструктурных нод, чтобы обмен "
                                "сообщениями был недоступен для нод, которые никогда не ответят.")});
    // Must match the values given to the form: read leaves the key out under the same condition.
    if (withStatus) {
        shapes << TextFieldShape::make(
            {.key = _statusKey,
             .label = QStringLiteral("Состояние сообщения"),
             .help = QStringLiteral("Публичное сообщение о статусе, которое отправляется в сеть при изменении и каждые "
                                    "12 часов.")},
            80);
    }
    return shapes;
}

QFuture<bool> UserSection::save(const AdminSettings& admin, AppDatabase& database, quint32 ownNodeNum,
                                const ValuesMap& values, const ValuesMap& initial) {
    // The database may close while the radio is being waited for; the guarded pointer becomes null
    // then and _sendOwner checks it.
    const QPointer<AppDatabase> db(&database);
    // Values without the status key, from a form without that field, go straight to the owner
    // message.
    if (values.contains(_statusKey) && !(values.value(_statusKey) == initial.value(_statusKey))) {
        durazodaze::ModuleConfig status;
        status.mutable_statusmessage()->set_node_status(textIn(values, _statusKey).toStdString());
        return admin.send(makeAdminMessage({.setModuleConfig = status}))
            .then([admin, db, ownNodeNum, values, initial](bool ok) {
                if (!ok) return readyFuture(false);
                // With only the status changed from "A" to "B" the save ends here after one
                // message; with a new short name as well, the owner follows. Empty initial values
                // cannot prove the names unchanged, so the owner is sent then too.
                if (!initial.isEmpty() && _sameNames(values, initial)) return readyFuture(true);
                return _sendOwner(admin, db, ownNodeNum, values);
            })
            .unwrap();
    }
    // Reached without comparing the names: a save with nothing changed still sends the owner.
    return _sendOwner(admin, db, ownNodeNum, values);
}
