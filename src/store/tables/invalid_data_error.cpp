/*
 * Joins all problems with "; " into one message, stored as UTF-8 so that message() can decode it
 * from what().
 */
#include "store/tables/invalid_data_error.h"

namespace {

QString _text(const QString& table, const QStringList& problems) {
    return QStringLiteral("Неверные данные для таблицы «%1»: %2").arg(table, problems.join(QStringLiteral("; ")));
}

}  // namespace

InvalidDataError::InvalidDataError(const QString& table, const QStringList& problems)
    : std::runtime_error(_text(table, problems).toStdString()), _table(table), _problems(problems) {}
