#include "kit/engine_context.h"
#include "kit/context_link.h"

#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <memory>

namespace {

class ProbeContext : public QObject {
    Q_OBJECT

public:
    explicit ProbeContext(QString name) : name(std::move(name)) {}
    QString name;
};

class OtherContext : public QObject {
    Q_OBJECT
};

// An object of a screen: what it saw of its context when its first property was set.
class Probe : public QObject, public ContextLink<ProbeContext> {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(int value READ value WRITE setValue)

public:
    explicit Probe(ProbeContext* context = nullptr, QObject* parent = nullptr) : QObject(parent) { link(context); }
    int value() const { return 0; }
    void setValue(int) { seenAtFirstProperty = context() ? context()->name : QStringLiteral("none"); }

    QString seenAtFirstProperty;
    int contextsSet = 0;

private:
    void contextSet() override { ++contextsSet; }
};

// A probe made by `engine`.
std::unique_ptr<Probe> made(QQmlEngine& engine) {
    QQmlComponent component(&engine);
    component.setData("import Probes\nProbe { value: 1 }", QUrl(QStringLiteral("qrc:/tests/Probe.qml")));
    std::unique_ptr<Probe> probe(qobject_cast<Probe*>(component.create()));
    EXPECT_TRUE(probe) << component.errorString().toStdString();
    return probe;
}

}  // namespace

// Each engine hands its own context to the objects it makes, before their properties are set; a
// context of another type, a detached or a destroyed one is not handed out.
TEST(EngineContext, EachEngineHandsItsOwnContextToWhatItMakes) {
    qmlRegisterType<Probe>("Probes", 1, 0, "Probe");
    QQmlEngine first;
    QQmlEngine second;
    ProbeContext one(QStringLiteral("one"));
    auto two = std::make_unique<ProbeContext>(QStringLiteral("two"));
    OtherContext other;
    enginecontext::attach(first, &one);
    enginecontext::attach(first, &other);
    enginecontext::attach(second, two.get());

    EXPECT_EQ(enginecontext::find<ProbeContext>(&first), &one);
    EXPECT_EQ(enginecontext::find<OtherContext>(&first), &other);
    EXPECT_EQ(enginecontext::find<OtherContext>(&second), nullptr);
    EXPECT_EQ(enginecontext::find<ProbeContext>(nullptr), nullptr);

    std::unique_ptr<Probe> onFirst = made(first);
    std::unique_ptr<Probe> onSecond = made(second);
    ASSERT_TRUE(onFirst && onSecond);
    EXPECT_EQ(onFirst->seenAtFirstProperty, "one");
    EXPECT_EQ(onFirst->contextsSet, 1);
    EXPECT_EQ(onSecond->seenAtFirstProperty, "two");

    // Made in C++: the context given, followed once.
    Probe given(&one);
    EXPECT_EQ(given.context(), &one);
    EXPECT_EQ(given.contextsSet, 1);

    two.reset();
    EXPECT_EQ(onSecond->context(), nullptr) << "a destroyed context is not reached through what it was given to";
    EXPECT_EQ(enginecontext::find<ProbeContext>(&second), nullptr);
    std::unique_ptr<Probe> afterwards = made(second);
    ASSERT_TRUE(afterwards);
    EXPECT_EQ(afterwards->seenAtFirstProperty, "none");
    EXPECT_EQ(afterwards->contextsSet, 0);

    enginecontext::attach<ProbeContext>(first, nullptr);
    EXPECT_EQ(enginecontext::find<ProbeContext>(&first), nullptr);
    EXPECT_EQ(enginecontext::find<OtherContext>(&first), &other) << "detaching one type keeps the others";
}

#include "engine_context_test.moc"
