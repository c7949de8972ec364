#pragma once

#include "kit/engine_context.h"

#include <QPointer>
#include <QQmlParserStatus>

// The link of an object of a feature's screens to that feature's context. Made by QML, the object
// takes the context attached to its engine as the engine begins it, before any property is set;
// made in C++, it is given the context. Without one (a screen shown where its feature has no
// context) the object shows nothing of the program. The object declares
// Q_INTERFACES(QQmlParserStatus) and follows the context in contextSet(). Its header may declare
// the context's class only; its constructor and context() need the whole class.
template <class Context>
class ContextLink : public QQmlParserStatus {
public:
    Context* context() const { return static_cast<Context*>(_context.data()); }

    void classBegin() override {
        if (_context) return;
        _context = enginecontext::find(qmlEngine(dynamic_cast<const QObject*>(this)), *_type);
        if (_context) contextSet();
    }
    void componentComplete() override {}

protected:
    explicit ContextLink(Context* context = nullptr) : _context(context), _type(&Context::staticMetaObject) {}
    // The context became known in classBegin(); a constructor given one follows it itself, or
    // calls link() where it delegates to another constructor.
    virtual void contextSet() {}
    void link(Context* context) {
        _context = context;
        if (context) contextSet();
    }

private:
    QPointer<QObject> _context;
    const QMetaObject* _type;
};
