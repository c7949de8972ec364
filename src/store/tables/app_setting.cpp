/*
 * Ties the settings row to its table, leaving the work on the fields to rowops.
 */
#include "store/tables/app_setting.h"

#include "store/tables/row_ops.h"

const TableShape& AppSetting::tableShape() {
    // Built on the first call and kept, so the returned reference stays valid.
    static const TableShape shape = TableShape::of(QStringLiteral("app_settings"), columnCount);
    return shape;
}

AppSetting AppSetting::fromRow(const SqlRow& row, const QString& prefix) {
    // A column that rowops asks for and the row lacks throws SqlError.
    return rowops::read<AppSetting>([&](const QString& name) { return row.value(name); }, prefix);
}

QVariantMap AppSetting::toColumns() const { return rowops::toColumns(*this); }

QString AppSetting::toString() const { return rowops::toString(*this); }

size_t qHash(const AppSetting& row, size_t seed) { return rowops::hash(row, seed); }
