#pragma once

#include "kit/navigation.h"

#include <QList>
#include <QString>
#include <QStringList>

// A navigation for a feature's screens shown without the shell: it goes nowhere, but keeps every
// request the screens make, in order, so a test can check where a button asks to go. Its
// location is the one the test sets (the router's part); the requests never change it.
class RecordingNavigation : public Navigation {
    Q_OBJECT

public:
    enum class Step { push, back, replace, openNode };

    struct Request {
        Step step = Step::push;
        // The address pushed or replaced; "" for back and openNode.
        QString address;
        // The node opened; 0 for the other steps.
        double nodeNum = 0;

        bool operator==(const Request& other) const = default;
    };

    using Navigation::Navigation;

    bool push(const QString& address) override;
    bool back() override;
    bool replace(const QString& address) override;
    void openNode(double nodeNum) override;
    QString location() const override { return _location; }

    // The address shown now, as the router would have it after going there.
    void setLocation(const QString& location);
    // What push, back and replace answer: true (the default) as when the router did it, false as
    // when there was nowhere to go.
    void setAnswer(bool answer) { _answer = answer; }

    // Every request since the start or the last clear(), oldest first.
    const QList<Request>& requests() const { return _requests; }
    // The addresses of the pushes, or of the replaces, oldest first.
    QStringList addresses(Step step) const;
    // The nodes opened, oldest first.
    QList<double> nodesOpened() const;
    int backs() const;
    void clear() { _requests.clear(); }

signals:
    // After each request was recorded.
    void requested(const RecordingNavigation::Request& request);

private:
    bool _record(Request request);

    QString _location;
    QList<Request> _requests;
    bool _answer = true;
};
