#include "store/tables/app_settings_companion.h"

#include "store/tables/app_setting.h"
#include "store/tables/row_ops.h"

AppSettingsCompanion AppSettingsCompanion::insert(const QString& key, const QString& value) {
    AppSettingsCompanion c;
    c.key = key;
    c.value = value;
    return c;
}

const QList<ColumnSpec>& AppSettingsCompanion::slotSpecs() {
    static const QList<ColumnSpec> specs = [] {
        QList<ColumnSpec> all = AppSetting::tableSpec().columns;
        all.append({QStringLiteral("rowid"), QStringLiteral("rowid"), false, false});
        return all;
    }();
    return specs;
}

QList<SqlSlot> AppSettingsCompanion::toSlots() const { return rowops::slotsOf(*this); }

QVariantMap AppSettingsCompanion::toColumns() const { return rowops::companionColumns(*this); }

QString AppSettingsCompanion::toString() const { return rowops::companionToString(*this); }
