// The form view's controls over a settings form, without drawing: numbers clamped and read with a
// decimal comma, shown texts, drop-down warnings, the pin list's limit, what stays live while the
// form saves, and the cards of runs of shown fields.
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/double_field_shape.h"
#include "config/int_field_shape.h"
#include "config/pin_list_field_shape.h"
#include "config/settings_form.h"
#include "config/text_field_shape.h"
#include "config/ui/settings_form_model.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QPromise>
#include <QSignalSpy>

namespace {

FieldShapes shapes() {
    FieldShapes list;
    list.append(BoolFieldShape::make({.key = "on", .label = "Включено", .group = QStringLiteral("Основное")}));
    list.append(IntFieldShape::make({.key = "hops", .label = "Хопы", .group = QStringLiteral("Основное")}, 0, 255));
    list.append(DoubleFieldShape::make({.key = "freq", .label = "Частота", .group = QStringLiteral("Основное")}, 0,
                                       1000, QStringLiteral("МГц")));
    list.append(IntFieldShape::make({.key = "hidden",
                                     .label = "Скрытое",
                                     .group = QStringLiteral("Основное"),
                                     .visibleWhen = [](const ValuesMap& v) { return boolIn(v, "on"); }},
                                    0, 10));
    ChoiceParts parts;
    parts.options = {{QStringLiteral("Клиент"), 0}, {QStringLiteral("Роутер"), 2}};
    parts.warnFor = [](qint64 value) -> std::optional<QString> {
        if (value == 2) return QStringLiteral("Роутер мешает соседям");
        return std::nullopt;
    };
    parts.helpFor = [](qint64 value) -> std::optional<QString> {
        return value == 0 ? std::optional<QString>(QStringLiteral("Обычная нода")) : std::nullopt;
    };
    list.append(ChoiceFieldShape::make({.key = "role",
                                        .label = "Роль",
                                        .help = QStringLiteral("Как нода ведёт себя"),
                                        .group = QStringLiteral("Основное")},
                                       parts));
    list.append(TextFieldShape::make(
        {.key = "name", .label = "Имя", .enabledWhen = [](const ValuesMap& v) { return boolIn(v, "on"); }}, 8));
    list.append(TextFieldShape::make({.key = "secret", .label = "Ключ"}, 32, true));
    list.append(PinListFieldShape::make({.key = "pins", .label = "Контакты", .group = QStringLiteral("Пины")}, 4, 15,
                                        {{QStringLiteral("Неизвестно"), 0}, {QStringLiteral("Чтение"), 1}}));
    return list;
}

ValuesMap initial() {
    return {{"on", true}, {"hops", 3},  {"freq", 868.0},   {"hidden", 1},
            {"role", 0},  {"name", ""}, {"secret", "abc"}, {"pins", RemotePins{}}};
}

class FormViewTest : public ::testing::Test {
protected:
    SettingsForm form{shapes(), initial()};
    SettingsFormModel model{form};
    FormField* field(const char* key) { return model.field(QString::fromUtf8(key)); }
};

}  // namespace

TEST_F(FormViewTest, NumbersAreClampedAndReadWithADecimalComma) {
    struct Case {
        const char* key;
        const char* typed;
        FieldValue stored;
        const char* shown;
        bool keepsTyped;
    };
    const Case cases[] = {
        {"hops", "300", 255, "255", false},  // clamped, shown at once
        {"hops", "-4", 0, "0", false},       // the lower bound
        {"hops", "12", 12, "12", true},
        {"hops", "abc", 3, "3", false},  // ignored: nothing stored
        {"hops", "1.5", 3, "3", false},  // not a whole number
        {"freq", "869,525", 869.525, "869.525", true},
        {"freq", "869.0", 869.0, "869", true},  // whole numbers without decimals
        {"freq", "2000", 1000.0, "1000", false},
        {"freq", "x1", 868.0, "868", false},
        {"freq", "nan", 868.0, "868", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        SettingsForm fresh{shapes(), initial()};
        SettingsFormModel view{fresh};
        FormField* f = view.field(QString::fromUtf8(c.key));
        f->editNumber(QString::fromUtf8(c.typed));
        EXPECT_EQ(fresh.value(QString::fromUtf8(c.key)), c.stored);
        EXPECT_EQ(f->text(), QString::fromUtf8(c.shown));
        EXPECT_EQ(f->keepsTyped(QString::fromUtf8(c.typed)), c.keepsTyped);
    }
}

// An input shows what will be saved as the user types: each edit whose stored value differs from
// the typed text tells the input so, also when the stored value itself stays the same (the
// letter past a text's byte limit, a number past its bound, a field that takes no edits). The
// input, as the form view's, takes the field's text when told and the field does not keep what
// was typed.
TEST_F(FormViewTest, EveryEditThatIsNotStoredAsTypedTellsTheInput) {
    struct Case {
        const char* key;
        std::vector<const char*> typed;  // key by key
        const char* shown;               // what the input shows after the last one
        FieldValue stored;
    };
    // "name" holds 8 bytes: four Cyrillic letters.
    const Case cases[] = {
        {"name", {"Л", "Ле", "Лес", "Лесн", "Лесно"}, "Лесн", "Лесн"},  // the cut letter goes at once
        {"name", {"Лесн", "Лесн!"}, "Лесн", "Лесн"},
        {"name", {"Ле", "Лес"}, "Лес", "Лес"},
        {"name", {"abcdefgh", "abcdefghi"}, "abcdefgh", "abcdefgh"},
        {"hops", {"255", "2555"}, "255", 255},  // already at the bound
        {"hops", {"25", "255"}, "255", 255},
        {"hops", {"3", "3x"}, "3x", 3},  // not a number: left as typed, nothing stored
        {"freq", {"1000", "1000,5"}, "1000", 1000.0},
        {"freq", {"869", "869,5"}, "869,5", 869.5},  // the same number as typed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed.back());
        SettingsForm fresh{shapes(), initial()};
        SettingsFormModel view{fresh};
        FormField* f = view.field(QString::fromUtf8(c.key));
        QString input;
        QObject::connect(f, &FormField::valueChanged, f, [&] {
            if (!f->keepsTyped(input)) input = f->text();
        });
        for (const char* typed : c.typed) {
            input = QString::fromUtf8(typed);
            if (f->kind() == FormField::Text)
                f->editText(input);
            else
                f->editNumber(input);
        }
        EXPECT_EQ(input, QString::fromUtf8(c.shown));
        EXPECT_EQ(fresh.value(QString::fromUtf8(c.key)), c.stored);
    }

    // A locked view shows the stored text again instead of what was typed.
    model.setLocked(true);
    QSignalSpy announced(field("secret"), &FormField::valueChanged);
    field("secret")->editText(QStringLiteral("abcx"));
    EXPECT_EQ(form.value("secret"), FieldValue("abc"));
    EXPECT_EQ(announced.count(), 1);

    // A pin's name is cut to its 15 bytes; the input is given the name as kept.
    model.setLocked(false);
    FormField* pins = field("pins");
    pins->addPin();
    EXPECT_EQ(pins->setPinName(0, QStringLiteral("Насос")), QStringLiteral("Насос"));
    EXPECT_EQ(pins->setPinName(0, QStringLiteral("Насос_полива")), QStringLiteral("Насос_по"));
    EXPECT_EQ(pins->setPinName(0, QStringLiteral("Насос_пол")), QStringLiteral("Насос_по"));
    EXPECT_EQ(form.value("pins").toPins().pins[0].name, QStringLiteral("Насос_по"));
}

TEST_F(FormViewTest, ShownNumbers) {
    EXPECT_EQ(FormField::numberText(868.0), QStringLiteral("868"));
    EXPECT_EQ(FormField::numberText(1.5), QStringLiteral("1.5"));
    EXPECT_EQ(FormField::numberText(0.1), QStringLiteral("0.1"));
    EXPECT_EQ(FormField::numberText(1e6), QStringLiteral("1000000"));
    EXPECT_EQ(FormField::numberText(qint64(42)), QStringLiteral("42"));
    EXPECT_EQ(FormField::numberText(FieldValue()), QString());
    // "1,5" typed for 1.5 stays as typed.
    form.set("freq", 1.5);
    EXPECT_TRUE(field("freq")->keepsTyped(QStringLiteral("1,5")));
    EXPECT_FALSE(field("freq")->keepsTyped(QStringLiteral("1,6")));
}

TEST_F(FormViewTest, AChoiceWithAWarningIsStoredOnlyWhenConfirmed) {
    FormField* role = field("role");
    EXPECT_EQ(role->choices()->rowCount(), 2);
    EXPECT_EQ(role->choiceIndex(), 0);
    EXPECT_EQ(role->help(), QStringLiteral("Как нода ведёт себя\n\nОбычная нода"));
    EXPECT_EQ(role->warningFor(1), QStringLiteral("Роутер мешает соседям"));
    EXPECT_EQ(role->warningFor(0), QString());
    // The page asks first; "Отмена" stores nothing, the entry stays.
    EXPECT_EQ(form.value("role"), FieldValue(0));
    role->pick(1);  // "Подтверждение"
    EXPECT_EQ(form.value("role"), FieldValue(2));
    EXPECT_EQ(role->choiceIndex(), 1);
    EXPECT_EQ(role->help(), QStringLiteral("Как нода ведёт себя"));
}

TEST_F(FormViewTest, HiddenFieldsTakeNoPlaceAndNeighboursShareACard) {
    QAbstractItemModelTester tester(model.cards(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    auto keysOf = [&](int card) {
        QStringList keys;
        for (FormField* f : model.cards()->cards()[card].fields) keys.append(f->key());
        return keys;
    };
    ASSERT_EQ(model.cards()->rowCount(), 3);
    EXPECT_EQ(keysOf(0), (QStringList{"on", "hops", "freq", "hidden", "role"}));
    EXPECT_EQ(model.cards()->data(model.cards()->index(1), FormCardsModel::TitleRole).toString(), QString());
    EXPECT_EQ(keysOf(1), (QStringList{"name", "secret"}));
    EXPECT_EQ(keysOf(2), (QStringList{"pins"}));

    QSignalSpy resets(model.cards(), &QAbstractItemModel::modelReset);
    field("on")->setChecked(false);
    ASSERT_EQ(model.cards()->rowCount(), 3);
    EXPECT_EQ(keysOf(0), (QStringList{"on", "hops", "freq", "role"}));
    EXPECT_EQ(resets.count(), 0);
    // A field disabled by its condition ignores input.
    EXPECT_FALSE(field("name")->enabled());
    field("name")->editText(QStringLiteral("Вася"));
    EXPECT_EQ(form.value("name"), FieldValue(""));
}

TEST_F(FormViewTest, AFormWithoutShownFieldsHasNoCards) {
    FieldShapes hidden;
    hidden.append(BoolFieldShape::make(
        {.key = "x", .label = "X", .visibleWhen = [](const ValuesMap&) { return std::optional<bool>(false); }}));
    SettingsForm empty{hidden, {{"x", false}}};
    SettingsFormModel view{empty};
    EXPECT_EQ(view.cards()->rowCount(), 0);
    EXPECT_FALSE(view.dirty());
    EXPECT_FALSE(view.canSave());
    EXPECT_EQ(view.formError(), QString());
    EXPECT_EQ(view.submitError(), QString());
}

TEST_F(FormViewTest, ThePinListHoldsAtMostFourPins) {
    FormField* pins = field("pins");
    QAbstractItemModelTester tester(pins->pins(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(pins->canAddPin());
        pins->addPin();
    }
    EXPECT_FALSE(pins->canAddPin());
    pins->addPin();
    EXPECT_EQ(form.value("pins").toPins().pins.size(), 4);
    pins->setPinGpio(1, QStringLiteral("300"));
    pins->setPinGpio(2, QStringLiteral("пять"));
    pins->setPinName(0, QStringLiteral("Насос"));
    pins->setPinType(0, 1);
    const RemotePins stored = form.value("pins").toPins();
    EXPECT_EQ(stored.pins[1].gpio, 255);  // held within 0..255 by the form
    EXPECT_EQ(stored.pins[2].gpio, 0);
    EXPECT_EQ(stored.pins[0].name, QStringLiteral("Насос"));
    EXPECT_EQ(stored.pins[0].type, 1);
    pins->removePin(3);
    EXPECT_TRUE(pins->canAddPin());
    EXPECT_EQ(pins->pins()->rowCount(), 3);
}

TEST_F(FormViewTest, WhileSavingOnlyTextAndNumberInputsTakeEdits) {
    form.set("hops", 4);
    QPromise<bool> pending;
    pending.start();
    form.submit([&](const ValuesMap&, const ValuesMap&) { return pending.future(); });
    ASSERT_TRUE(model.saving());
    EXPECT_FALSE(field("on")->active());
    EXPECT_FALSE(field("pins")->canAddPin());

    field("on")->setChecked(false);
    field("role")->pick(1);
    field("pins")->addPin();
    field("hops")->editNumber(QStringLiteral("7"));
    field("secret")->editText(QStringLiteral("xyz"));
    EXPECT_EQ(form.value("on"), FieldValue(true));
    EXPECT_EQ(form.value("role"), FieldValue(0));
    EXPECT_TRUE(form.value("pins").toPins().pins.isEmpty());
    EXPECT_EQ(form.value("hops"), FieldValue(7));
    EXPECT_EQ(form.value("secret"), FieldValue("xyz"));
    pending.addResult(true);
    pending.finish();
}

TEST_F(FormViewTest, ALockedViewIgnoresEveryEditButTheSaveBarFollows) {
    model.setLocked(true);
    field("on")->setChecked(false);
    field("hops")->editNumber(QStringLiteral("9"));
    field("secret")->editText(QStringLiteral("x"));
    field("role")->pick(1);
    EXPECT_EQ(form.values(), initial());
    EXPECT_FALSE(model.dirty());
    form.set("hops", 9);  // a change from elsewhere (a key tile) still shows
    EXPECT_TRUE(model.dirty());
    EXPECT_TRUE(model.canSave());
    EXPECT_EQ(field("hops")->text(), QStringLiteral("9"));
}

TEST_F(FormViewTest, HiddenTextsAreMarkedAndKeepTheirKeys) {
    EXPECT_TRUE(field("secret")->obscure());
    EXPECT_FALSE(field("name")->obscure());
    EXPECT_EQ(field("freq")->unit(), QStringLiteral("МГц"));
    EXPECT_TRUE(field("freq")->decimal());
    EXPECT_FALSE(field("hops")->decimal());
    EXPECT_EQ(field("pins")->pinTypeLabels(), (QStringList{"Неизвестно", "Чтение"}));
}
