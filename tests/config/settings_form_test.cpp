// The edit state of a settings form: set, dirty and valid, submit, reload and groups.
#include "config/settings_form.h"
#include "config/bool_field_shape.h"
#include "config/int_field_shape.h"
#include "config/save_error.h"
#include "config/text_field_shape.h"
#include "config_fixture.h"

#include <QPromise>
#include <QSignalSpy>

namespace {

// Drives a settings form through edits, saving and reloading, with a handful of fields made for
// the purpose. The fixture supplies the fields and starting values; the PIN among them is too
// short but hidden, so setting mode to 1 is enough to make the form invalid. submit hands an
// action the current and the initial values and waits for its future: success makes the current
// values the initial ones, failure keeps the edits and leaves an error text. Signal counts are
// checked as well, so a change in how often the form announces itself fails here.
std::optional<QString> _pinError(const QString& text) {
    return text.size() == 6 ? std::nullopt : std::optional<QString>(QStringLiteral("6 цифр"));
}

// Both functions build their result anew on each call, so a test cannot see the edits of another.
class SettingsFormTest : public ::testing::Test {
protected:
    static FieldShapes shapes() {
        // The PIN is shown only in mode 1. Its visibility follows the current values, so an edit
        // of mode changes it at once.
        const auto fixed = [](const ValuesMap& v) -> std::optional<bool> {
            return intIn(v, QStringLiteral("mode")) == 1;
        };
        // The order matters to the group test: "name" of group B stands between fields of group A,
        // which splits A into two runs.
        return {
            BoolFieldShape::make(
                {.key = QStringLiteral("enabled"), .label = QStringLiteral("Вкл"), .group = QStringLiteral("A")}),
            IntFieldShape::make(
                {.key = QStringLiteral("mode"), .label = QStringLiteral("Режим"), .group = QStringLiteral("A")}, 0, 2),
            TextFieldShape::make({.key = QStringLiteral("pin"),
                                  .label = QStringLiteral("PIN"),
                                  .group = QStringLiteral("A"),
                                  .visibleWhen = fixed},
                                 6, false, &_pinError),
            TextFieldShape::make(
                {.key = QStringLiteral("name"), .label = QStringLiteral("Имя"), .group = QStringLiteral("B")}, 5),
            BoolFieldShape::make(
                {.key = QStringLiteral("late"), .label = QStringLiteral("Поздно"), .group = QStringLiteral("A")}),
        };
    }
    // "pin" breaks the six-character rule and "hidden" has no field in shapes(); several tests
    // rely on both.
    static ValuesMap stored() {
        return {{QStringLiteral("enabled"), true},
                {QStringLiteral("mode"), 0},
                {QStringLiteral("pin"), QStringLiteral("1")},
                {QStringLiteral("name"), QStringLiteral("ab")},
                {QStringLiteral("late"), false},
                {QStringLiteral("hidden"), 42}};
    }
};

TEST_F(SettingsFormTest, AFreshFormIsCleanEvenWithAnInvalidValue) {
    ValuesMap values = stored();
    values.insert(QStringLiteral("mode"), 1);  // the bad PIN is shown now
    SettingsForm form(shapes(), values);
    // Dirty asks whether the values differ from the initial ones, not whether they are good, so an
    // invalid stored value alone does not count as an edit.
    EXPECT_FALSE(form.dirty());
    EXPECT_FALSE(form.valid());
    EXPECT_FALSE(form.canSave());
    EXPECT_EQ(form.error(QStringLiteral("pin")), std::optional<QString>(QStringLiteral("6 цифр")));
}

TEST_F(SettingsFormTest, SetNormalisesAdjustsAndAnnounces) {
    int adjusted = 0;
    // Counts its runs and copies enabled into late. The stored values have enabled true and late
    // false, so the first set already changes a second field.
    SettingsForm form(shapes(), stored(), [&adjusted](ValuesMap& v) {
        ++adjusted;
        v.insert(QStringLiteral("late"), boolIn(v, QStringLiteral("enabled")));
    });
    QSignalSpy changed(&form, &SettingsForm::changed);

    form.set(QStringLiteral("name"), QStringLiteral("привет"));
    // The limit is 5 bytes and each of these letters takes 2: two letters fill 4 bytes, a third
    // would need 6. The cut falls between letters, so no half character remains.
    EXPECT_EQ(form.value(QStringLiteral("name")), FieldValue(QStringLiteral("пр")));
    // One signal, although the name and, through the hook, late both changed.
    EXPECT_EQ(changed.count(), 1);
    // The counter existed before the form did, so a count of 1 also shows that building the form
    // does not run the hook.
    EXPECT_EQ(adjusted, 1);
    EXPECT_TRUE(form.dirty());

    // The hook runs also when nothing changes, and may rewrite other values.
    form.set(QStringLiteral("name"), QStringLiteral("пр"));
    EXPECT_EQ(adjusted, 2);
    EXPECT_EQ(form.value(QStringLiteral("late")), FieldValue(true));

    form.set(QStringLiteral("mode"), 300);
    // The field's range is 0 to 2, so 300 is brought down to 2 instead of being refused.
    EXPECT_EQ(form.value(QStringLiteral("mode")), FieldValue(2));

    // A key without a shape is a programming error; values without a shape ride along.
    EXPECT_THROW(form.set(QStringLiteral("hidden"), 1), std::logic_error);
    EXPECT_EQ(form.values().value(QStringLiteral("hidden")), FieldValue(42));
}

TEST_F(SettingsFormTest, ValuesAreASnapshot) {
    SettingsForm form(shapes(), stored());
    const ValuesMap before = form.values();
    form.set(QStringLiteral("enabled"), false);
    EXPECT_EQ(before.value(QStringLiteral("enabled")), FieldValue(true));
}

TEST_F(SettingsFormTest, HiddenShapesAreNotValidatedAndChecksBlock) {
    std::optional<QString> verdict;
    // The check reads verdict by reference, so the test can change its answer later without
    // touching the form.
    SettingsForm form(shapes(), stored(), {}, [&verdict](const ValuesMap&) { return verdict; });
    // The PIN "1" is invalid but hidden (mode 0).
    form.set(QStringLiteral("enabled"), false);
    EXPECT_TRUE(form.valid());
    // Needs the edit above as well: a form without edits cannot be saved, however valid it is.
    EXPECT_TRUE(form.canSave());
    form.set(QStringLiteral("mode"), 1);
    EXPECT_FALSE(form.valid());
    form.set(QStringLiteral("pin"), QStringLiteral("123456"));
    EXPECT_TRUE(form.valid());

    verdict = QStringLiteral("Нельзя");
    // No value was set since the verdict changed, so the form must ask the check again on each
    // call and not keep an old answer.
    EXPECT_EQ(form.formError(), verdict);
    EXPECT_FALSE(form.valid());
    EXPECT_FALSE(form.canSave());
}

TEST_F(SettingsFormTest, SubmitOutcomes) {
    struct Case {
        const char* name;
        std::function<QFuture<bool>()> action;
        bool result;
        std::optional<QString> error;
    };
    // A future that gives false, one that fails and an action that throws before returning a
    // future must all end the same way for the caller: a finished future with false, and a text in
    // submitError. For exceptions the text is their own; for a plain false it is the form's.
    const Case cases[] = {
        {"acknowledged", [] { return readyFuture(true); }, true, std::nullopt},
        {"not acknowledged", [] { return readyFuture(false); }, false,
         QStringLiteral("Нода не подтвердила сохранение")},
        {"save error", [] { return failedFuture<bool>(std::make_exception_ptr(SaveError::noLink())); }, false,
         QStringLiteral("Нет соединения с нодой")},
        {"thrown at once", []() -> QFuture<bool> { throw SaveError(QStringLiteral("Сразу")); }, false,
         QStringLiteral("Сразу")},
        {"other failure", [] { return failedFuture<bool>(std::make_exception_ptr(std::runtime_error("disk full"))); },
         false, QStringLiteral("disk full")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new form for each case, since a success changes the initial values and a failure
        // leaves an error behind.
        SettingsForm form(shapes(), stored());
        form.set(QStringLiteral("name"), QStringLiteral("xyz"));
        // Created after the edit, so it counts only the signals of submit: one when saving starts
        // and one when it ends.
        QSignalSpy changed(&form, &SettingsForm::changed);
        ValuesMap seenValues;
        ValuesMap seenInitial;
        QFuture<bool> done = form.submit([&](const ValuesMap& values, const ValuesMap& initial) {
            seenValues = values;
            seenInitial = initial;
            // The form is already marked as saving when the action is called, so the action cannot
            // start another save from inside.
            EXPECT_TRUE(form.saving());
            EXPECT_FALSE(form.canSave());
            return c.action();
        });
        ASSERT_TRUE(finishes(done));
        EXPECT_EQ(done.result(), c.result);
        EXPECT_EQ(changed.count(), 2);
        EXPECT_FALSE(form.saving());
        EXPECT_EQ(seenValues.value(QStringLiteral("name")), FieldValue(QStringLiteral("xyz")));
        EXPECT_EQ(seenInitial.value(QStringLiteral("name")), FieldValue(QStringLiteral("ab")));
        EXPECT_EQ(form.submitError(), c.error);
        // After a failure the edits are still there to be sent again; after a success there is
        // nothing left to save.
        EXPECT_EQ(form.dirty(), !c.result);
        if (c.result) {
            EXPECT_EQ(form.initial(), form.values());
        }
    }
}

TEST_F(SettingsFormTest, SubmitWithoutEditsDoesNothing) {
    SettingsForm form(shapes(), stored());
    form.set(QStringLiteral("name"), QStringLiteral("xyz"));
    // A failed save, run only to leave an error text for the steps below.
    ASSERT_TRUE(finishes(form.submit([](const ValuesMap&, const ValuesMap&) { return readyFuture(false); })));
    ASSERT_TRUE(form.submitError().has_value());
    // The radio reports the edited values: the form is clean, the old error still shows.
    form.reload(form.values());
    ASSERT_FALSE(form.dirty());

    QSignalSpy changed(&form, &SettingsForm::changed);
    bool called = false;
    // With no edits, submit returns a finished false without calling the action or sending a
    // signal, so a false result does not by itself mean that a save was tried.
    QFuture<bool> done = form.submit([&called](const ValuesMap&, const ValuesMap&) {
        called = true;
        return readyFuture(true);
    });
    ASSERT_TRUE(finishes(done));
    EXPECT_FALSE(done.result());
    EXPECT_FALSE(called);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(form.submitError(), std::optional<QString>(SettingsForm::unconfirmedText()));

    // The next edit clears it.
    form.set(QStringLiteral("name"), QStringLiteral("q"));
    EXPECT_FALSE(form.submitError().has_value());
}

TEST_F(SettingsFormTest, ASecondSubmitCannotStartWhileOneRuns) {
    SettingsForm form(shapes(), stored());
    form.set(QStringLiteral("enabled"), false);
    // Keeps the first save open for as long as the test wants. start() marks it as running; the
    // future does not finish before finish() below.
    QPromise<bool> pending;
    pending.start();
    QFuture<bool> first = form.submit([&](const ValuesMap&, const ValuesMap&) { return pending.future(); });
    EXPECT_TRUE(form.saving());
    int calls = 0;
    QFuture<bool> second = form.submit([&](const ValuesMap&, const ValuesMap&) {
        ++calls;
        return readyFuture(true);
    });
    // The second call is answered at once, while the first is still waiting, and its action does
    // not run.
    ASSERT_TRUE(finishes(second));
    EXPECT_FALSE(second.result());
    EXPECT_EQ(calls, 0);
    // The result has to be added before finish(), as a finished promise takes no more.
    pending.addResult(true);
    pending.finish();
    ASSERT_TRUE(finishes(first));
    EXPECT_TRUE(first.result());
    EXPECT_FALSE(form.dirty());
}

TEST_F(SettingsFormTest, ReloadKeepsTheUsersEdits) {
    // The hook sets late on each edit, so late counts as edited although the user did not touch
    // it.
    SettingsForm form(shapes(), stored(), [](ValuesMap& v) { v.insert(QStringLiteral("late"), true); });
    form.set(QStringLiteral("name"), QStringLiteral("mine"));  // adjust also sets late
    ASSERT_TRUE(finishes(form.submit([](const ValuesMap&, const ValuesMap&) { return readyFuture(false); })));

    // Each entry is a case of its own: name was edited and differs, enabled was not edited, late
    // was edited to the same value the radio now reports, mode is missing, and hidden has no
    // field.
    ValuesMap fromRadio = stored();
    fromRadio.insert(QStringLiteral("name"), QStringLiteral("radio"));
    fromRadio.insert(QStringLiteral("enabled"), false);
    fromRadio.insert(QStringLiteral("late"), true);
    fromRadio.remove(QStringLiteral("mode"));
    fromRadio.insert(QStringLiteral("hidden"), 7);
    QSignalSpy changed(&form, &SettingsForm::changed);
    form.reload(fromRadio);

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(form.value(QStringLiteral("name")), FieldValue(QStringLiteral("mine")));
    // Not edited, so the radio's value replaces the old one.
    EXPECT_EQ(form.value(QStringLiteral("enabled")), FieldValue(false));
    // A value that was not edited and is missing from the new map becomes null instead of staying
    // at the old 0.
    EXPECT_TRUE(form.value(QStringLiteral("mode")).isNull());
    // Keys without a shape keep their working value; the submit error stays.
    EXPECT_EQ(form.value(QStringLiteral("hidden")), FieldValue(42));
    EXPECT_TRUE(form.submitError().has_value());
    EXPECT_EQ(form.initial(), fromRadio);
    // Dirty now compares with the new initial values: only the name differs.
    EXPECT_TRUE(form.dirty());
    form.set(QStringLiteral("name"), QStringLiteral("radio"));
    // hidden is still 42 here against 7 in the initial values, so keys without a field do not
    // count as edits. The hook set late to true again, which matches the radio.
    EXPECT_FALSE(form.dirty());
}

TEST_F(SettingsFormTest, GroupsAreRunsOfShownShapes) {
    SettingsForm form(shapes(), stored());
    QList<FieldGroup> groups = form.groups();
    // enabled, mode (A) | name (B) | late (A): the hidden PIN leaves no gap.
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, std::optional<QString>(QStringLiteral("A")));
    EXPECT_EQ(groups[0].shapes.size(), 2);
    EXPECT_EQ(groups[1].title, std::optional<QString>(QStringLiteral("B")));
    EXPECT_EQ(groups[2].title, std::optional<QString>(QStringLiteral("A")));
    form.set(QStringLiteral("mode"), 1);
    // Asked for again after the edit: the PIN now shows and joins the first run, so there are
    // still three groups.
    groups = form.groups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].shapes.size(), 3);
    // It stands third because shapes keep their listed order, not the order in which they became
    // visible.
    EXPECT_EQ(groups[0].shapes[2]->key(), QStringLiteral("pin"));
}

}  // namespace
