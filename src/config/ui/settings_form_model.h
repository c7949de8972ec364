#pragma once

#include "config/ui/form_cards_model.h"
#include "config/ui/form_field.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class SettingsForm;

// The form view and save bar of a settings form, for QML.
//
// A page controller that edits a SettingsForm makes one of these over it and hands it to the
// QML views of this module:
//
//   SettingsFormView { model: controller.form }            // the field cards
//   SaveBar { model: controller.form; prompt: "…"; onConfirmed: controller.save() }
//
// `cards` lists the cards (runs of shown fields of one group, FormCardsModel), each holding its
// FormField objects; every field follows the form and passes its edits to it. The save bar reads
// `dirty`, `canSave`, `saving`, `formError` and `submitError`; running the save is the page
// controller's business (SettingsForm::submit). `locked` makes every field ignore edits (the
// radio cannot send) while the save bar stays live.
class SettingsFormModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a page controller")
    Q_PROPERTY(FormCardsModel* cards READ cards CONSTANT)
    Q_PROPERTY(bool locked READ locked WRITE setLocked NOTIFY lockedChanged)
    Q_PROPERTY(bool dirty READ dirty NOTIFY formChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY formChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY formChanged)
    Q_PROPERTY(QString formError READ formError NOTIFY formChanged)
    Q_PROPERTY(QString submitError READ submitError NOTIFY formChanged)

public:
    // Follows the form, which must outlive this model. Cards of fields without a group get
    // `defaultTitle` (none: no title).
    explicit SettingsFormModel(SettingsForm& form, const std::optional<QString>& defaultTitle = std::nullopt,
                               QObject* parent = nullptr);

    SettingsForm& form() const { return _form; }
    FormCardsModel* cards() { return &_cards; }
    // The field of a key, or null.
    FormField* field(const QString& key) const;
    const QList<FormField*>& fields() const { return _fields; }

    bool locked() const { return _locked; }
    void setLocked(bool locked);
    bool dirty() const;
    bool canSave() const;
    bool saving() const;
    QString formError() const;
    QString submitError() const;

signals:
    void lockedChanged();
    // Any change of the form.
    void formChanged();

private:
    void _follow();

    SettingsForm& _form;
    QList<FormField*> _fields;
    FormCardsModel _cards;
    bool _locked = false;
};
