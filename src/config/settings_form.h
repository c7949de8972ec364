#pragma once

#include "config/field_group.h"
#include "config/field_shape.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

// The edit state of one settings screen: its field shapes, the values as last loaded or saved
// (`initial`), the values as edited (`working`), whether a save runs and the text of the last
// failed save. Changes are announced with `changed`. What a save sends is the caller's
// business: `submit` takes the save action.
//
// The values may hold keys that no shape has (values a section reads and writes back without
// showing them); they are carried along unchanged.
class SettingsForm : public QObject {
    Q_OBJECT

public:
    // Runs after every edit and may rewrite any value of the map it is given.
    using Adjust = std::function<void(ValuesMap&)>;
    // A check across several values; a text blocks saving.
    using Check = std::function<std::optional<QString>(const ValuesMap&)>;
    // Saves the values (given with the initial values); true when the node took them.
    using SaveAction = std::function<QFuture<bool>(const ValuesMap& values, const ValuesMap& initial)>;

    // The text of a save the node did not confirm.
    static QString unconfirmedText();

    SettingsForm(FieldShapes shapes, const ValuesMap& initial, Adjust adjust = {}, Check check = {},
                 QObject* parent = nullptr);

    const FieldShapes& shapes() const { return _shapes; }
    // The first shape with the key, or null.
    FieldShapePtr shape(const QString& key) const;
    const ValuesMap& initial() const { return _initial; }
    bool saving() const { return _saving; }
    const std::optional<QString>& submitError() const { return _submitError; }

    // The one edit operation: stores the field's normalised value, runs the adjust hook, clears
    // the submit error and announces the change. A key that no shape has is a programming error
    // (std::logic_error).
    void set(const QString& key, const FieldValue& value);

    // The working value of a key (null when it has none).
    FieldValue value(const QString& key) const { return _working.value(key); }
    // A copy of the working values; later edits do not change it.
    ValuesMap values() const { return _working; }

    // Some shape's working value differs from its initial value.
    bool dirty() const;
    // The check's text on the working values.
    std::optional<QString> formError() const;
    // No form error and no error on any shown shape (hidden shapes are never validated).
    bool valid() const;
    bool canSave() const { return dirty() && valid() && !_saving; }
    // The first shape with the key's error on its working value.
    std::optional<QString> error(const QString& key) const;
    // The shown shapes cut into runs of the same group title.
    QList<FieldGroup> groups() const;

    // Saves through the action when canSave; false at once otherwise. On true the working values
    // become the initial ones; on false the submit error is unconfirmedText(); on a failure it is
    // the failure's text. Announces the change when it starts and when it ends.
    [[nodiscard]] QFuture<bool> submit(SaveAction action);

    // Takes values that arrived from the radio: shapes the user edited keep their working value,
    // the others take the new one. The adjust hook does not run and the submit error stays.
    void reload(const ValuesMap& values);

signals:
    void changed();

private:
    void _finish(bool ok, std::optional<QString> error);

    FieldShapes _shapes;
    Adjust _adjust;
    Check _check;
    ValuesMap _initial;
    ValuesMap _working;
    bool _saving = false;
    std::optional<QString> _submitError;
};
