#pragma once

#include "shell/tray_backend.h"

#include <memory>

class QMenu;
class QSystemTrayIcon;

// The system tray through QSystemTrayIcon (needs a QApplication). The icon is the program's own,
// drawn as a Qt resource.
class QtTrayBackend : public TrayBackend {
    Q_OBJECT

public:
    explicit QtTrayBackend(QObject* parent = nullptr);
    ~QtTrayBackend() override;

    std::optional<QString> showIcon(const QString& tooltip, const QList<MenuItem>& menu) override;
    void destroyIcon() override;
    void popUpMenu() override;
    bool showMessage(const QString& title, const QString& body) override;

private:
    std::unique_ptr<QSystemTrayIcon> _icon;
    std::unique_ptr<QMenu> _menu;
};

// The main window: close requests are held back while prevent-close is on.
class QuickWindowBackend : public WindowBackend {
    Q_OBJECT

public:
    explicit QuickWindowBackend(class QWindow& window, QObject* parent = nullptr);

    bool isMinimised() const override;
    void restore() override;
    void show() override;
    void focus() override;
    void hide() override;
    void setPreventClose(bool on) override;
    bool preventClose() const override { return _preventClose; }
    void destroy() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class QWindow* _window;
    bool _preventClose = false;
};
