#include "settings/ui/settings_tree.h"

namespace {

struct Declared {
    const char* title;
    const char* route;  // nullptr: the hardware identifiers dialog
    char16_t glyph;
    const char* subtitle = nullptr;
};

struct DeclaredCard {
    const char* title;
    QList<Declared> rows;
};

const QList<DeclaredCard>& declared() {
    static const QList<DeclaredCard> cards = {
        {"",
         {{"Приложение", "app", 0xe429},
          {"Данные", "data", 0xe1db},
          {"Фильтр сообщений", "message-filter", 0xef4f},
          {"Зеркало", "mirror", 0xe80b}}},
        {"Настройка радио",
         {{"LoRa", "lora", 0xebba}, {"Каналы", "channels", 0xe8d4}, {"Безопасность", "security", 0xe9e0}}},
        {"Конфигурация устройства",
         {{"Пользователь", "user", 0xe7ff},
          {"Bluetooth", "bluetooth", 0xe1a7},
          {"Устройство", "device", 0xe322},
          {"Позиция", "position", 0xe0c8},
          {"Питание", "power", 0xe1a3},
          {"Сеть", "network", 0xe63e},
          {"Экран", "display", 0xec08}}},
        {"Конфигурация модуля",
         {{"MQTT", "mqtt", 0xe875},
          {"Последовательный порт", "serial", 0xefe6},
          {"Внешние уведомления", "external-notification", 0xe7f7},
          {"Сохранить и переслать", "store-forward", 0xe168},
          {"Тест дальности", "range-test", 0xe1cb},
          {"Телеметрия", "telemetry", 0xe4fc},
          {"Сохраненные сообщения", "canned-messages", 0xef6c},
          {"Звук", "audio", 0xe1b8},
          {"Удаленное оборудование", "remote-hardware", 0xe8c0},
          {"Информация о соседях", "neighbor-info", 0xe9f4},
          {"Окружающее освещение", "ambient-lighting", 0xe90f},
          {"Датчик обнаружения", "detection-sensor", 0xe51e},
          {"Счетчик прохожих", "pax-counter", 0xe536},
          {"TAK", "tak", 0xea3f},
          {"Управление движением", "traffic-management", 0xe565}}},
        {"Обслуживание",
         {{"Администрирование", "admin", 0xef3d}, {"Резервная копия и восстановление", "backup", 0xe8ba}}},
        {"Поддержка",
         {{"Отправить отчёт разработчику", "report", 0xe160, "Журнал и сведения о приложении и ноде"},
          {"Аппаратные id ноды", nullptr, 0xe322, "MAC и device_id подключённой ноды"}}},
    };
    return cards;
}

}  // namespace

SettingsTreeCard::SettingsTreeCard(QString title, QList<SettingsTreeRow> rows, QObject* parent)
    : QAbstractListModel(parent), _title(std::move(title)), _rows(std::move(rows)) {}

int SettingsTreeCard::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(_rows.size()); }

QVariant SettingsTreeCard::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() < 0 || index.row() >= _rows.size()) return {};
    const SettingsTreeRow& row = _rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case TitleRole:
            return row.title;
        case SubtitleRole:
            return row.subtitle;
        case GlyphRole:
            return row.glyph;
        case AddressRole:
            return row.address;
        case HardwareIdsRole:
            return row.action == SettingsTreeRow::Action::hardwareIds;
        case TrailingRole:
            return row.trailingText;
        default:
            return {};
    }
}

QHash<int, QByteArray> SettingsTreeCard::roleNames() const {
    return {{TitleRole, "title"},
            {SubtitleRole, "subtitle"},
            {GlyphRole, "glyph"},
            {AddressRole, "address"},
            {HardwareIdsRole, "opensHardwareIds"},
            {TrailingRole, "hasTrailingText"}};
}

QList<SettingsTreeCard*> SettingsTreeCard::makeTree(QObject* parent) {
    QList<SettingsTreeCard*> cards;
    for (const DeclaredCard& card : declared()) {
        QList<SettingsTreeRow> rows;
        for (const Declared& d : card.rows) {
            SettingsTreeRow row;
            row.title = QString::fromUtf8(d.title);
            if (d.subtitle) row.subtitle = QString::fromUtf8(d.subtitle);
            row.glyph = QString(QChar(d.glyph));
            if (d.route)
                row.address = QStringLiteral("/settings/") + QString::fromUtf8(d.route);
            else
                row.action = SettingsTreeRow::Action::hardwareIds;
            row.trailingText = row.address == QLatin1String("/settings/mirror");
            rows.append(row);
        }
        cards.append(new SettingsTreeCard(QString::fromUtf8(card.title), rows, parent));
    }
    return cards;
}
