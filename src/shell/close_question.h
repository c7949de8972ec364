#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class ProviderContainer;
class QJSEngine;
class QQmlEngine;
template <typename T>
class QPromise;

// The one question before the first close into the tray: "Свернуть в трей" keeps the program
// running with its icon, "Выйти" ends it and turns close-to-tray off. Once answered it is not
// asked again ("app.trayAsked"); dismissed, it comes back at the next close. The root view shows
// the dialog while `open` is set.
class CloseQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // Set by the view that can show the dialog; without one the answer is "into the tray".
    Q_PROPERTY(bool viewReady READ viewReady WRITE setViewReady NOTIFY viewReadyChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    explicit CloseQuestion(QObject* parent);
    ~CloseQuestion() override;

    static CloseQuestion* create(QQmlEngine* engine, QJSEngine* script);

    static QString title() { return QStringLiteral("Свернуть в трей?"); }
    static QString text();

    // Settings are read from and written to these providers; none: nothing is stored.
    void setProviders(ProviderContainer* providers) { _providers = providers; }

    // True: into the tray; false: quit; none: dismissed. The settings writes are done when the
    // answer arrives.
    [[nodiscard]] QFuture<std::optional<bool>> ask();

    bool isOpen() const { return bool(_pending); }
    bool viewReady() const { return _viewReady; }
    void setViewReady(bool ready);

    Q_INVOKABLE void answer(bool toTray);
    Q_INVOKABLE void dismiss();

signals:
    void openChanged();
    void viewReadyChanged();

private:
    void _resolve(std::optional<bool> answer);

    ProviderContainer* _providers = nullptr;
    bool _viewReady = false;
    std::shared_ptr<QPromise<std::optional<bool>>> _pending;
};
