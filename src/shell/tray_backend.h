#pragma once

#include <QObject>
#include <QString>

#include <optional>

// The system tray as the desktop tray uses it: one icon with a tooltip and a context menu of
// keyed items. The program's backend is QSystemTrayIcon; tests use a fake.
class TrayBackend : public QObject {
    Q_OBJECT

public:
    struct MenuItem {
        // Empty for a separator.
        QString key;
        QString label;
    };

    using QObject::QObject;

    // Puts the icon, tooltip and menu in place; the error text when that is not possible.
    virtual std::optional<QString> showIcon(const QString& tooltip, const QList<MenuItem>& menu) = 0;
    virtual void destroyIcon() = 0;
    virtual void popUpMenu() = 0;
    // A balloon message from the icon; false without an icon or where balloons are unsupported.
    virtual bool showMessage(const QString& title, const QString& body) = 0;

signals:
    void leftPressed();
    void rightPressed();
    // An item of the menu now set was chosen (its key).
    void menuChosen(const QString& key);
    void messageClicked();
};

// The main window as the desktop tray uses it. The program's backend is the QQuickWindow.
class WindowBackend : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isMinimised() const = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    // While on, a close request is announced (closeRequested) instead of closing the window.
    virtual void setPreventClose(bool on) = 0;
    virtual bool preventClose() const = 0;
    // Ends the program the orderly way, as a normal close of the window does.
    virtual void destroy() = 0;

signals:
    void closeRequested();
    // A close that would end the program was held back: the program ends only after asking
    // (DesktopTray::requestQuit).
    void quitRequested();
};
