#include "config/ui/settings_form_model.h"

#include "config/settings_form.h"

SettingsFormModel::SettingsFormModel(SettingsForm& form, const std::optional<QString>& defaultTitle, QObject* parent)
    : QObject(parent), _form(form) {
    for (const FieldShapePtr& shape : form.shapes()) _fields.append(new FormField(form, shape, this));
    _cards.setDefaultTitle(defaultTitle);
    connect(&form, &SettingsForm::changed, this, &SettingsFormModel::_follow);
    _follow();
}

FormField* SettingsFormModel::field(const QString& key) const {
    for (FormField* field : _fields)
        if (field->key() == key) return field;
    return nullptr;
}

void SettingsFormModel::setLocked(bool locked) {
    if (_locked == locked) return;
    _locked = locked;
    for (FormField* field : _fields) field->setLocked(locked);
    emit lockedChanged();
}

bool SettingsFormModel::dirty() const { return _form.dirty(); }
bool SettingsFormModel::canSave() const { return _form.canSave(); }
bool SettingsFormModel::saving() const { return _form.saving(); }
QString SettingsFormModel::formError() const { return _form.formError().value_or(QString()); }
QString SettingsFormModel::submitError() const { return _form.submitError().value_or(QString()); }

void SettingsFormModel::_follow() {
    for (FormField* field : _fields) field->refresh();
    QList<FormCard> cards;
    for (const FieldGroup& group : _form.groups()) {
        FormCard card{group.title, {}};
        for (const FieldShapePtr& shape : group.shapes) {
            // Shapes are matched by identity: two shapes may share a key in a list.
            for (FormField* field : _fields)
                if (field->shape() == shape) card.fields.append(field);
        }
        cards.append(card);
    }
    _cards.setCards(cards);
    emit formChanged();
}
