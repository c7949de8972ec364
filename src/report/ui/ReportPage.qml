import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import TarvoltMesh.Kit
import TarvoltMesh.Report

// Sending a diagnostics report: what goes and what does not, the preview, a description and a
// contact, and after sending the report's number.
Page {
    id: page

    property string address
    property bool hasBack: true

    title: report.sent ? "Отчёт отправлен" : "Отправить отчёт"

    ReportPageModel {
        id: report
        objectName: "reportModel"
    }

    header: AppBar {
        title: page.title
        hasBack: page.hasBack
        scrolled: !flick.atYBeginning
    }

    background: Rectangle { color: Theme.background }

    PageScroll {
        id: flick
        objectName: "reportForm"
        visible: !report.sent
        spacing: 20

        SectionCard {
            width: flick.column.width
            title: "Что будет отправлено"
            ReportBullets {
                lines: [
                    "Версия приложения, модель телефона, версия ОС, язык и часовой пояс",
                    "Своя нода: ID, модель, прошивка, роль, регион, пресет, число нод и каналов",
                    "Состояние соединения: способ подключения (имя BLE или адрес ноды), попытки и разрывы",
                    "Журнал приложения за последние запуски: события соединения, служебные пакеты, лог прошивки ноды, ошибки. В журнале есть ID и имена нод из эфира",
                    "Ваш комментарий и контакт, если укажете"
                ]
            }
        }

        SectionCard {
            width: flick.column.width
            title: "Что НЕ отправляется"
            ReportBullets {
                lines: [
                    "Текст сообщений (в журнале — только размер)",
                    "Координаты — ни телефона, ни нод",
                    "Ключи шифрования, PSK и названия каналов",
                    "Адрес и данные зеркала"
                ]
            }
        }

        SectionCard {
            width: flick.column.width
            title: "Предпросмотр"
            Item {
                visible: report.previewSpinner
                width: parent.width
                implicitHeight: 96
                BusySpinner {
                    anchors.centerIn: parent
                    width: 40
                    height: 40
                    running: parent.visible
                    label: "Загрузка"
                }
            }
            TextEdit {
                objectName: "reportFacts"
                visible: report.preview
                width: parent.width
                leftPadding: 16
                rightPadding: 16
                topPadding: 12
                bottomPadding: 12
                text: report.facts
                textFormat: TextEdit.PlainText
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                font.family: "DejaVu Sans Mono"
                font.pixelSize: 12
                color: Theme.onSurface
                selectionColor: Theme.primaryContainer
                selectedTextColor: Theme.onPrimaryContainer
            }
            // Made once the report is there, so that the row lays out with its texts.
            Loader {
                width: parent.width
                active: report.preview
                visible: active
                sourceComponent: Component {
                    MeshTile {
                        objectName: "reportLogRow"
                        title: "Журнал"
                        subtitle: report.logSummary
                        leading: Component { Icon { glyph: "\ue873"; color: Theme.onSurfaceVariant } }
                        // The whole tail on a page of its own, above this one.
                        tapAction: function() { Navigation.push("/settings/report/log") }
                    }
                }
            }
        }

        LimitedArea {
            id: description
            objectName: "reportDescription"
            width: flick.column.width
            label: "Что случилось"
            hint: "Что делали, что ожидали, что получилось"
            limit: report.descriptionLimit
        }

        Column {
            width: flick.column.width
            spacing: 4
            KitTextField {
                id: contact
                objectName: "reportContactText"
                width: parent.width
                label: "Контакт (необязательно)"
                placeholderText: "Telegram, почта — если нужен ответ"
                maximumLength: report.contactLimit
            }
            Counter { count: contact.length; limit: report.contactLimit }
        }

        KitText {
            objectName: "reportError"
            visible: text !== ""
            width: flick.column.width
            text: report.errorLine
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.error
        }
        KitText {
            visible: report.noService
            width: flick.column.width
            text: "В этой сборке не задан адрес сервера отчётов."
            wrapMode: Text.Wrap
            color: Theme.error
        }

        FilledButton {
            objectName: "reportSend"
            enabled: report.canSend
            text: "Отправить"
            icon.name: "\ue163"
            busy: report.sending
            onClicked: report.send(description.text, contact.text)
        }
    }

    // ---- Sent ----
    Column {
        objectName: "reportSentView"
        visible: report.sent
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        spacing: 12

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            glyph: Icons.checkCircle
            size: 64
            color: Theme.primary
        }
        Label {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Номер отчёта"
            color: Theme.onSurfaceVariant
        }
        TextEdit {
            objectName: "reportNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            text: report.sentId
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            font.family: "DejaVu Sans Mono"
            font.pixelSize: 28
            font.bold: true
            color: Theme.onSurface
        }
        KitText {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Сообщите этот номер разработчику — по нему он найдёт ваш отчёт."
            color: Theme.onSurface
        }
        FilledButton {
            objectName: "copyNumber"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Скопировать номер"
            icon.name: "\ue14d"
            onClicked: {
                report.copyNumber()
                Toasts.success("Номер скопирован")
            }
        }
    }

    // A multi-line field from three to eight lines high (then it scrolls) that refuses text beyond
    // its limit and shows a counter.
    component LimitedArea: Column {
        id: field
        property string label
        property string hint
        property int limit
        property alias text: area.text
        spacing: 4

        ScrollView {
            id: scroller
            width: field.width
            height: Math.min(area.implicitHeight, area.topPadding + area.bottomPadding + 8 * area.lineHeight)
            KitTextArea {
                id: area
                objectName: field.objectName + "Text"
                readonly property real lineHeight: fontMetrics.height
                label: field.label
                placeholderText: field.hint
                minimumLines: 3
                textFormat: TextEdit.PlainText
                // Input beyond the limit is refused.
                onTextChanged: {
                    if (length > field.limit) {
                        const position = cursorPosition
                        text = text.substring(0, field.limit)
                        cursorPosition = Math.min(position, length)
                    }
                }
                FontMetrics { id: fontMetrics; font: area.font }
            }
        }
        Counter { count: area.length; limit: field.limit }
    }

    // "typed/limit" under a field, at its end.
    component Counter: Text {
        property int count
        property int limit
        anchors.right: parent ? parent.right : undefined
        rightPadding: 16
        text: count + "/" + limit
        textFormat: Text.PlainText
        font.pixelSize: Theme.bodySmall
        color: Theme.onSurfaceVariant
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
