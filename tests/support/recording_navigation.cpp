/*
 * Turns each navigation call into a Request that _record stores, announces and answers with the
 * preset value. The queries filter that one list by step, so clear empties their results too. The
 * location is separate state that no request touches.
 */
#include "support/recording_navigation.h"

#include <utility>

bool RecordingNavigation::push(const QString& address) { return _record({Step::push, address, 0}); }

bool RecordingNavigation::back() { return _record({Step::back, {}, 0}); }

bool RecordingNavigation::replace(const QString& address) { return _record({Step::replace, address, 0}); }

void RecordingNavigation::openNode(double nodeNum) { _record({Step::openNode, {}, nodeNum}); }

void RecordingNavigation::setLocation(const QString& location) {
    // Setting the same address again emits nothing.
    if (location == _location) return;
    _location = location;
    emit locationChanged(_location);
}

QStringList RecordingNavigation::addresses(Step step) const {
    QStringList found;
    for (const Request& request : _requests)
        if (request.step == step) found.append(request.address);
    return found;
}

QList<double> RecordingNavigation::nodesOpened() const {
    QList<double> found;
    for (const Request& request : _requests)
        if (request.step == Step::openNode) found.append(request.nodeNum);
    return found;
}

int RecordingNavigation::backs() const {
    int count = 0;
    for (const Request& request : _requests) count += request.step == Step::back ? 1 : 0;
    return count;
}

bool RecordingNavigation::_record(Request request) {
    _requests.append(request);
    // Stored first, so a directly connected slot already finds it last in requests(). Such a slot
    // can also call setAnswer for this very request, as the answer is read afterwards.
    emit requested(std::as_const(_requests).last());
    return _answer;
}
