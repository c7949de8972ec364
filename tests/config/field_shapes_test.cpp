// Field shapes, their values, trimToBytes and Intervals.
#include "config/bool_field_shape.h"
#include "config/choice_field_shape.h"
#include "config/double_field_shape.h"
#include "config/int_field_shape.h"
#include "config/intervals.h"
#include "config/text_field_shape.h"
#include "config/trim_to_bytes.h"
#include "config_fixture.h"

#include <cmath>
#include <limits>

namespace {

TEST(IntervalsTest, LabelsInRussianPluralForms) {
    // The word form follows the last digits: 21 takes the singular like 1, while 11 and 111 take
    // the same form as 5. The unit is the largest one that divides the value evenly, so 90 stays
    // in seconds while 120 becomes 2 minutes. Hours are the top unit, hence 86400 reads as 24
    // hours and not as a day. Zero and 2147483647 have wording of their own.
    const std::pair<qint64, const char*> table[] = {
        {1, "1 секунда"},   {2, "2 секунды"},        {11, "11 секунд"},   {21, "21 секунда"},  {90, "90 секунд"},
        {60, "1 минута"},   {120, "2 минуты"},       {900, "15 минут"},   {3600, "1 час"},     {7200, "2 часа"},
        {18000, "5 часов"}, {43200, "12 часов"},     {86400, "24 часа"},  {259200, "72 часа"}, {31536000, "8760 часов"},
        {0, "Не задан"},    {2147483647, "Никогда"}, {111, "111 секунд"}, {1320, "22 минуты"}, {40, "40 секунд"},
        {75600, "21 час"},
    };
    for (const auto& [seconds, label] : table)
        EXPECT_EQ(Intervals::label(seconds), QString::fromUtf8(label)) << seconds;
}

TEST(IntervalsTest, ChoicesKeepTheGivenOrder) {
    // The list is neither sorted nor grouped: 3600 stays ahead of 30. Intervals::never goes
    // through the same labelling and carries the value 2147483647.
    const ChoiceEntries entries = Intervals::choices({3600, 30, Intervals::never});
    ASSERT_EQ(entries.size(), 3);
    EXPECT_EQ(entries[0], (ChoiceEntry{QStringLiteral("1 час"), 3600}));
    EXPECT_EQ(entries[1], (ChoiceEntry{QStringLiteral("30 секунд"), 30}));
    EXPECT_EQ(entries[2], (ChoiceEntry{QStringLiteral("Никогда"), 2147483647}));
}

TEST(TrimToBytesTest, CutsAtWholeCodePoints) {
    // The limit counts UTF-8 bytes, not characters. Each Cyrillic letter takes two, so two letters
    // fill 4 of the 5 bytes and a third would end at byte 6.
    EXPECT_EQ(trimToBytes(QStringLiteral("привет"), 5), QStringLiteral("пр"));
    // Exactly the limit: unchanged.
    EXPECT_EQ(trimToBytes(QStringLiteral("привет"), 12), QStringLiteral("привет"));
    EXPECT_EQ(trimToBytes(QStringLiteral("abc"), 3), QStringLiteral("abc"));
    // A 4-byte emoji that would cross the limit is dropped whole, never split into a surrogate.
    const QString emoji = QStringLiteral("ab") + QString::fromUtf8("\xF0\x9F\x98\x80");
    // The two letters use 2 bytes and the emoji needs 4 more, so 6 is the smallest limit that
    // keeps it.
    EXPECT_EQ(trimToBytes(emoji, 5), QStringLiteral("ab"));
    EXPECT_EQ(trimToBytes(emoji, 6), emoji);
    EXPECT_EQ(trimToBytes(QStringLiteral("abc"), 0), QString());
    // A lone surrogate counts as the one byte it is written as.
    const QString lone = QStringLiteral("ab") + QChar(0xD800) + QStringLiteral("c");
    // With the surrogate counted as one byte, the whole text is 4 bytes long. A count of three
    // bytes for it would already drop it at limit 3.
    EXPECT_EQ(trimToBytes(lone, 3), QStringLiteral("ab") + QChar(0xD800));
    EXPECT_EQ(trimToBytes(lone, 4), lone);
}

TEST(FieldShapeTest, NumbersAreClampedNeverRefused) {
    const auto shape = IntFieldShape::make({.key = QStringLiteral("pin"), .label = QStringLiteral("GPIO")}, 0, 255);
    // Both bounds are inclusive, and a value outside them moves to the nearer one.
    EXPECT_EQ(shape->normalize(300), FieldValue(255));
    EXPECT_EQ(shape->normalize(-5), FieldValue(0));
    EXPECT_EQ(shape->normalize(17), FieldValue(17));
    // An out-of-range number gives no validation message, because normalize is what brings it back
    // into range.
    EXPECT_EQ(shape->validate(9999), std::nullopt);

    const auto real = DoubleFieldShape::make({.key = QStringLiteral("adc"), .label = QStringLiteral("ADC")}, 2.0, 6.0);
    // The integer 7 is accepted and comes back as a real. FieldValue keeps 6 and 6.0 apart, so
    // this also checks the type of the result.
    EXPECT_EQ(real->normalize(7), FieldValue(6.0));
    EXPECT_EQ(real->normalize(1.5), FieldValue(2.0));
    // NaN has no place in the range.
    EXPECT_EQ(real->normalize(std::numeric_limits<double>::quiet_NaN()), FieldValue(2.0));
}

TEST(FieldShapeTest, TextIsCutAndValidated) {
    const auto shape = TextFieldShape::make({.key = QStringLiteral("name"), .label = QStringLiteral("Имя")}, 4, false,
                                            [](const QString& t) -> std::optional<QString> {
                                                // The validator returns the message to show for a
                                                // refused text, and nullopt for an accepted one.
                                                if (t.contains(QLatin1Char('x'))) return QStringLiteral("без x");
                                                return std::nullopt;
                                            });
    // The 4 passed to make is a limit in UTF-8 bytes: the 12-byte word is cut to two letters of
    // two bytes each.
    EXPECT_EQ(shape->normalize(QStringLiteral("привет")), FieldValue(QStringLiteral("пр")));
    EXPECT_EQ(shape->validate(QStringLiteral("abx")), std::optional<QString>(QStringLiteral("без x")));
    EXPECT_EQ(shape->validate(QStringLiteral("ab")), std::nullopt);
}

TEST(FieldShapeTest, ChoicesAlwaysHoldTheStoredValue) {
    const ChoiceEntries offered{{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}};
    const auto plain =
        ChoiceFieldShape::make({.key = QStringLiteral("v"), .label = QStringLiteral("V")}, {.options = offered});
    const auto labelled = ChoiceFieldShape::make(
        {.key = QStringLiteral("v"), .label = QStringLiteral("V")},
        {.options = offered, .labelFor = [](qint64 v) { return QStringLiteral("Другое %1").arg(v); }});

    // An unset value and a missing key both add nothing to the list, and a stored value that is
    // already offered is not listed twice.
    EXPECT_EQ(plain->choices({{QStringLiteral("v"), FieldValue()}}), offered);
    EXPECT_EQ(plain->choices({}), offered);
    EXPECT_EQ(plain->choices({{QStringLiteral("v"), 2}}), offered);

    ChoiceEntries withDecimal = offered;
    // A stored value outside the options goes at the end. Without labelFor its label is the plain
    // decimal number.
    withDecimal.append({QStringLiteral("7"), 7});
    EXPECT_EQ(plain->choices({{QStringLiteral("v"), 7}}), withDecimal);

    ChoiceEntries withLabel = offered;
    withLabel.append({QStringLiteral("Другое 7"), 7});
    EXPECT_EQ(labelled->choices({{QStringLiteral("v"), 7}}), withLabel);

    // A stored unsigned 32-bit value above the int range keeps its value and label.
    const qint64 top = 0xFFFFFFFFLL;
    ChoiceEntries withTop = offered;
    // Squeezed into a signed 32-bit int this value would turn into -1, so both the entry and the
    // label depend on 64-bit handling.
    withTop.append({QStringLiteral("Другое 4294967295"), top});
    EXPECT_EQ(labelled->choices({{QStringLiteral("v"), FieldValue(top)}}), withTop);
    EXPECT_EQ(labelled->labelOf(top, {}), QStringLiteral("Другое 4294967295"));

    // choicesFor replaces the fixed entries.
    const auto dependent = ChoiceFieldShape::make(
        {.key = QStringLiteral("v"), .label = QStringLiteral("V")},
        {.options = offered, .choicesFor = [](const ValuesMap& m) -> std::optional<ChoiceEntries> {
             // Returning nullopt falls back to the fixed options. A map without "wide" takes that
             // path, since boolIn gives false for a missing key.
             if (boolIn(m, QStringLiteral("wide"))) return ChoiceEntries{{QStringLiteral("W"), 9}};
             return std::nullopt;
         }});
    // The stored 9 is already in the replacement list, so no extra entry is appended.
    EXPECT_EQ(dependent->choices({{QStringLiteral("wide"), true}, {QStringLiteral("v"), 9}}),
              (ChoiceEntries{{QStringLiteral("W"), 9}}));
    EXPECT_EQ(dependent->choices({{QStringLiteral("v"), 1}}), offered);
}

TEST(FieldShapeTest, VisibilityAndEnablement) {
    const auto always = BoolFieldShape::make({.key = QStringLiteral("a"), .label = QStringLiteral("A")});
    // A condition that returns nullopt counts as yes, the same as having no condition at all.
    const auto undecided =
        BoolFieldShape::make({.key = QStringLiteral("b"),
                              .label = QStringLiteral("B"),
                              .visibleWhen = [](const ValuesMap&) -> std::optional<bool> { return std::nullopt; },
                              .enabledWhen = [](const ValuesMap&) -> std::optional<bool> { return std::nullopt; }});
    const auto dependent = BoolFieldShape::make(
        {.key = QStringLiteral("c"),
         .label = QStringLiteral("C"),
         .visibleWhen = [](const ValuesMap& v) -> std::optional<bool> { return boolIn(v, QStringLiteral("a")); },
         .enabledWhen = [](const ValuesMap& v) -> std::optional<bool> { return boolIn(v, QStringLiteral("a")); }});
    EXPECT_TRUE(always->visible({}));
    EXPECT_TRUE(undecided->visible({}));
    EXPECT_TRUE(undecided->enabled({}));
    EXPECT_FALSE(dependent->visible({{QStringLiteral("a"), false}}));
    EXPECT_TRUE(dependent->visible({{QStringLiteral("a"), true}}));
    // With "a" missing, boolIn yields false, so the field is disabled even though nobody switched
    // "a" off.
    EXPECT_FALSE(dependent->enabled({}));
}

TEST(FieldValueTest, TypesAreKeptApart) {
    // Integers of either width share one kind, but equality never converts between kinds: 2
    // differs from 2.0, and unset differs from false.
    EXPECT_EQ(FieldValue(2), FieldValue(qint64(2)));
    EXPECT_FALSE(FieldValue(2) == FieldValue(2.0));
    EXPECT_FALSE(FieldValue(QStringLiteral("1")) == FieldValue(1));
    EXPECT_FALSE(FieldValue() == FieldValue(false));
    // A C string is text, never a switch.
    EXPECT_TRUE(FieldValue("on").isText());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Plain doubles would call NaN unequal to itself. Here a value holding NaN equals its own
    // copy.
    EXPECT_EQ(FieldValue(nan), FieldValue(nan));
    EXPECT_THROW(FieldValue(QStringLiteral("x")).toInt(), FieldTypeError);
    EXPECT_THROW(FieldValue().toBool(), FieldTypeError);
    // Reading an integer as a real is allowed, although the two do not compare equal. Other
    // mismatches, such as text read as an integer, throw.
    EXPECT_EQ(FieldValue(3).toReal(), 3.0);

    const RemotePins pins{{{4, QStringLiteral("LED"), 2}, {5, QStringLiteral("BTN"), 1}}};
    const RemotePins swapped{{{5, QStringLiteral("BTN"), 1}, {4, QStringLiteral("LED"), 2}}};
    EXPECT_EQ(FieldValue(pins), FieldValue(pins));
    // The order of the pins is part of the value, so the same two pins swapped make a different
    // one.
    EXPECT_FALSE(FieldValue(pins) == FieldValue(swapped));

    const ValuesMap values{{QStringLiteral("n"), 5}, {QStringLiteral("t"), QStringLiteral("x")}};
    EXPECT_EQ(intIn(values, QStringLiteral("n")), 5);
    // A missing key gives the type's default, while a key that is present with another type
    // throws, as the text under "t" does when read as a bool.
    EXPECT_EQ(intIn(values, QStringLiteral("missing")), 0);
    EXPECT_EQ(textIn(values, QStringLiteral("missing")), QString());
    EXPECT_THROW(boolIn(values, QStringLiteral("t")), FieldTypeError);
}

}  // namespace
