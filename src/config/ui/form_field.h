#pragma once

#include "config/field_shape.h"
#include "config/ui/choice_list_model.h"
#include "config/ui/pin_rows_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QStringList>

class SettingsForm;

// One control of the form view: what it shows of its field shape and the form's working value,
// and the edits it passes to the form. The field reads its state again on every change of the
// form (`refresh`), announcing only what changed: `valueChanged` for the shown value,
// `stateChanged` for the rest.
//
// Edits are ignored while the field is disabled (its `enabledWhen`), while the form view is
// locked (the radio cannot send), and, for switches, drop-downs and pin lists, while the form is
// saving.
class FormField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the form view")
    Q_PROPERTY(QString key READ key CONSTANT)
    Q_PROPERTY(Kind kind READ kind CONSTANT)
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString unit READ unit CONSTANT)
    Q_PROPERTY(bool obscure READ obscure CONSTANT)
    Q_PROPERTY(bool decimal READ decimal CONSTANT)
    Q_PROPERTY(QString help READ help NOTIFY stateChanged)
    Q_PROPERTY(bool enabled READ enabled NOTIFY stateChanged)
    Q_PROPERTY(bool active READ active NOTIFY stateChanged)
    Q_PROPERTY(QString error READ error NOTIFY stateChanged)
    Q_PROPERTY(bool checked READ checked NOTIFY valueChanged)
    Q_PROPERTY(QString text READ text NOTIFY valueChanged)
    Q_PROPERTY(int choiceIndex READ choiceIndex NOTIFY valueChanged)
    Q_PROPERTY(ChoiceListModel* choices READ choices CONSTANT)
    Q_PROPERTY(PinRowsModel* pins READ pins CONSTANT)
    Q_PROPERTY(QStringList pinTypeLabels READ pinTypeLabels CONSTANT)
    Q_PROPERTY(bool canAddPin READ canAddPin NOTIFY stateChanged)

public:
    enum Kind { Switch, Integer, Real, Choice, Text, PinList };
    Q_ENUM(Kind)

    // The most pins the pin list editor offers.
    static constexpr int maxPins = 4;

    FormField(SettingsForm& form, FieldShapePtr shape, QObject* parent = nullptr);

    const FieldShapePtr& shape() const { return _shape; }
    QString key() const { return _shape->key(); }
    Kind kind() const { return _kind; }
    QString label() const { return _shape->label(); }
    QString unit() const;
    bool obscure() const;
    bool decimal() const { return _kind == Real; }
    // The shape's help; for a drop-down followed by the selected value's help, joined by a blank
    // line.
    const QString& help() const { return _help; }
    bool enabled() const { return _enabled; }
    // Switches, drop-downs and pin lists: not while the form saves.
    bool active() const { return _active; }
    const QString& error() const { return _error; }
    bool checked() const { return _checked; }
    // Numbers and texts as the input shows them: whole real numbers without decimals (868), other
    // real numbers in their shortest exact form.
    const QString& text() const { return _text; }
    int choiceIndex() const { return _choiceIndex; }
    ChoiceListModel* choices() { return &_choices; }
    PinRowsModel* pins() { return &_pins; }
    QStringList pinTypeLabels() const;
    bool canAddPin() const { return _canAddPin; }

    void setLocked(bool locked) { _locked = locked; }
    // Reads the form again.
    void refresh();

    // The text of a number as an input shows it.
    static QString numberText(const FieldValue& value);
    // A typed number: "," read as ".", surrounding blanks ignored; none when it is not one.
    static std::optional<double> parseReal(const QString& text);
    static std::optional<qint64> parseInteger(const QString& text);

    Q_INVOKABLE void setChecked(bool on);
    // A typed number: stored clamped to the field's bounds; text that is not a number of the
    // field's kind is ignored.
    Q_INVOKABLE void editNumber(const QString& typed);
    // Edits of texts and numbers announce `valueChanged` whenever the stored value differs from
    // what was typed, also when the stored value itself did not change (a text that was already
    // at its byte limit, a number already at its bound, a field that takes no edits).
    Q_INVOKABLE void editText(const QString& typed);
    // The warning to confirm before the entry of that row is stored; "" when there is none.
    Q_INVOKABLE QString warningFor(int row) const;
    // Stores the entry of that row (the caller asked about its warning first).
    Q_INVOKABLE void pick(int row);
    // True when an input that shows `typed` should keep it for the field's current value: the
    // same text, or for numbers the same number ("1,5" for 1.5).
    Q_INVOKABLE bool keepsTyped(const QString& typed) const;

    // The row of a pin type's value among pinTypeLabels, -1 for none.
    Q_INVOKABLE int pinTypeIndex(int value) const;
    Q_INVOKABLE void setPinGpio(int row, const QString& typed);
    // Returns the name the list holds now (cut to the name's byte limit), which the input shows.
    Q_INVOKABLE QString setPinName(int row, const QString& name);
    Q_INVOKABLE void setPinType(int row, int typeIndex);
    Q_INVOKABLE void removePin(int row);
    Q_INVOKABLE void addPin();

signals:
    void valueChanged();
    void stateChanged();

private:
    bool _mayEdit(bool whileSaving) const;
    void _setPins(const RemotePins& pins);
    void _showStored(const QString& typed);

    SettingsForm& _form;
    FieldShapePtr _shape;
    Kind _kind;
    bool _locked = false;
    QString _help;
    bool _enabled = true;
    bool _active = true;
    QString _error;
    bool _checked = false;
    QString _text;
    int _choiceIndex = -1;
    bool _canAddPin = false;
    ChoiceListModel _choices;
    PinRowsModel _pins;
};
