/*
 * Builds partial "app_settings" rows and turns them into the forms that the write path and logging
 * use. The conversions are shared templates in rowops; only the insert form is written by hand.
 */
#include "store/tables/app_settings_companion.h"

#include "store/tables/app_setting.h"
#include "store/tables/row_ops.h"

// The rowid slot is left absent, so SQLite assigns the number.
AppSettingsCompanion AppSettingsCompanion::insert(const QString& key, const QString& value) {
    AppSettingsCompanion c;
    c.key = key;
    c.value = value;
    return c;
}

const QList<ColumnShape>& AppSettingsCompanion::slotShapes() {
    static const QList<ColumnShape> shapes = rowops::slotShapes<AppSettingsCompanion>(AppSetting::tableShape());
    return shapes;
}

QList<SqlSlot> AppSettingsCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap AppSettingsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString AppSettingsCompanion::toString() const { return rowops::companionToString(*this); }
