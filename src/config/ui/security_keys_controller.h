#pragma once

#include "config/key_backup.h"
#include "config/ui/config_link.h"
#include "config/ui/settings_form_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The key tiles and the key backup card of the security page, over the page's form: the public
// key of the form's private key, its copy and a new private key; backups in the secure store and
// in files that put a saved private key back into the form. Nothing here writes to the radio:
// the user saves the form.
//
// Choices among several backups go through the page: `pickRequested(title, options)` asks,
// `choose(index)` answers (-1: dismissed). Outcomes arrive as `toast(text, kind)`; nothing is
// announced once the controller is gone.
class SecurityKeysController : public QObject, public ConfigLink {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(SettingsFormModel* form READ form WRITE setForm NOTIFY formChanged)
    Q_PROPERTY(QString publicKey READ publicKey NOTIFY changed)
    Q_PROPERTY(bool canRegenerate READ canRegenerate NOTIFY changed)
    Q_PROPERTY(bool canBackUp READ canBackUp NOTIFY changed)
    Q_PROPERTY(bool canRestore READ canRestore NOTIFY changed)
    Q_PROPERTY(bool canExport READ canExport NOTIFY changed)
    Q_PROPERTY(bool canImport READ canImport NOTIFY changed)
    Q_PROPERTY(bool canDelete READ canDelete NOTIFY changed)
    Q_PROPERTY(QString exportFileName READ exportFileName NOTIFY changed)

public:
    enum ToastKind { Info, Success, Error };
    Q_ENUM(ToastKind)

    explicit SecurityKeysController(ConfigContext* context = nullptr, QObject* parent = nullptr);
    ~SecurityKeysController() override;

    SettingsFormModel* form() const { return _form; }
    void setForm(SettingsFormModel* form);

    // Standard Base64 of the public key; "" without a valid private key and while it is computed.
    const QString& publicKey() const { return _publicKey; }
    bool canRegenerate() const;
    bool canBackUp() const { return _active() && _validKey(); }
    bool canRestore() const { return _active(); }
    bool canExport() const { return _active() && _validKey(); }
    bool canImport() const { return _active(); }
    bool canDelete() const { return _active(); }
    // The proposed name of the exported file.
    QString exportFileName() const;

    // A picker option: the backup's label, ", резервное копирование " and its local date as
    // "Tue, Mar 5".
    static QString optionText(const KeyBackup& backup);

    Q_INVOKABLE void copyPublicKey();
    // A new private key into the form (the user confirmed).
    Q_INVOKABLE void regenerate();
    Q_INVOKABLE void backUp();
    Q_INVOKABLE void restore();
    // Saves the key pair to a file through the program's save step (the user picks the place).
    Q_INVOKABLE void exportToFile();
    // Puts the key of a file the user opens into the form.
    Q_INVOKABLE void importFromFile();
    Q_INVOKABLE void deleteBackup();
    Q_INVOKABLE void choose(int index);

signals:
    void formChanged();
    void changed();
    void toast(const QString& text, int kind);
    void pickRequested(const QString& title, const QStringList& options);

private:
    void contextSet() override;
    bool _active() const;
    bool _validKey() const;
    QString _privateKey() const;
    std::optional<QString> _ownName() const;
    void _follow();
    void _pick(const QString& title, const QList<KeyBackup>& backups, std::function<void(const KeyBackup&)> then);
    void _put(const KeyBackup& backup, bool own);
    void _importPath(const QString& path, quint32 own);

    QPointer<SettingsFormModel> _form;
    QString _publicKey;
    QString _keyShown;  // the private key whose public key is shown or computed
    std::optional<quint32> _own;
    QList<KeyBackup> _choices;
    std::function<void(const KeyBackup&)> _chosen;
};
