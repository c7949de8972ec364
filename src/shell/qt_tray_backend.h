#pragma once

#include "shell/tray_backend.h"

#include <functional>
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

    // The tray icon's file among the program's assets, below the folder of the running program
    // (`programFolder`): "data/assets/tray/icon.ico".
    static QString iconPath(const QString& programFolder);

    // Fails when the icon's file is missing: an icon without its picture would not show.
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
    // While `held` answers true, a close that would end the program is held back and announced
    // as quitRequested instead.
    void setHoldQuit(std::function<bool()> held) { _holdQuit = std::move(held); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class QWindow* _window;
    bool _preventClose = false;
    std::function<bool()> _holdQuit;
};
