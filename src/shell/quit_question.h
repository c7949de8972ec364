#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFuture>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Journal;
class QJSEngine;
class QQmlEngine;
template <typename T>
class QPromise;

// Before the program ends while frames received from the radio still wait in memory (the disk was
// full, the node database is damaged): one more try to store them. When it fails, the user is asked
// whether to quit anyway, where the window is on screen ("Не сохранено принятых пакетов: N. Выйти
// всё равно?", "Отмена" / "Выйти"), and the journal tells how many were lost otherwise. The root view
// shows the dialog while `open` is set.
class QuitQuestion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool open READ isOpen NOTIFY openChanged)
    // Set by the view that can show the dialog.
    Q_PROPERTY(bool viewReady READ viewReady WRITE setViewReady NOTIFY viewReadyChanged)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text NOTIFY openChanged)

public:
    // One more try to store the received frames; completes with how many are still not stored.
    using StoreBeforeExit = std::function<QFuture<int>()>;
    using WindowShown = std::function<bool()>;

    explicit QuitQuestion(QObject* parent);
    ~QuitQuestion() override;

    static QuitQuestion* create(QQmlEngine* engine, QJSEngine* script);

    static QString title() { return QStringLiteral("Выход"); }
    static QString textFor(int lost);
    QString text() const { return textFor(_lost); }

    // Without a try nothing is checked: every quit goes ahead.
    void setStoreBeforeExit(StoreBeforeExit store) { _store = std::move(store); }
    // Where the loss is written when nobody can be asked; none: nowhere.
    void setJournal(Journal* journal) { _journal = journal; }
    // Whether the window is on screen now; none: it is not.
    void setWindowShown(WindowShown shown) { _windowShown = std::move(shown); }

    // The user (or the system) wants the program to end: true once it may end now, false when the
    // user chose to stay.
    [[nodiscard]] QFuture<bool> confirm();
    // The program ends without confirm() having let it (a signal, the window destroyed otherwise):
    // the one try, waited for, and the journal line of what was lost.
    void settleAtExit();

    bool isOpen() const { return bool(_pending); }
    bool viewReady() const { return _viewReady; }
    void setViewReady(bool ready);

    // The dialog's answer: true quits, false stays.
    Q_INVOKABLE void answer(bool quit);

signals:
    void openChanged();
    void viewReadyChanged();

private:
    void _journalLoss(int lost);

    StoreBeforeExit _store;
    Journal* _journal = nullptr;
    WindowShown _windowShown;
    bool _viewReady = false;
    // The end was let through already (nothing to tell at exit).
    bool _settled = false;
    int _lost = 0;
    std::shared_ptr<QPromise<bool>> _pending;
};
