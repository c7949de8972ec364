/*
 * Turns channel link text into a plan for the radio's slots and writes that plan once it is
 * confirmed. Text enters through setText, which parses it into _link and the listed channels;
 * _update then combines the link, the live slots, the stored LoRa section and the add-or-replace
 * state into _plan. requestImport copies that plan to _asked before asking the user, and confirm
 * writes the copy, so the two calls must come in that order. While _busy is set, neither gets past
 * its first check.
 */
#include "config/ui/channel_import_controller.h"

#include "config/channel_import.h"
#include "config/config_format_error.h"
#include "config/failure_text.h"
#include "config/ui/channel_titles.h"
#include "config/ui/live_channels.h"
#include "settings/radio_config.h"
#include "store/app_database.h"
#include "store/live_sources.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>

#include <algorithm>

ChannelImportController::ChannelImportController(ConfigContext* context, QObject* parent)
    : QObject(parent), ConfigLink(context) {
    // ConfigLink and the members are initialised by now, and a virtual call inside a constructor
    // runs this class's own contextSet.
    if (context) contextSet();
}

void ChannelImportController::contextSet() {
    // On an incomplete context _rows and _lora both stay null. They are set together, so _update
    // tests _rows alone before it uses either.
    if (!program().complete()) return;
    _rows = new LiveChannels(*program().sources, this);
    _lora = program().radioConfig->config(QStringLiteral("lora"));
    connect(_rows, &LiveChannels::changed, this, &ChannelImportController::_update);
    connect(_lora, &StoredSection::changed, this, &ChannelImportController::_update);
    // Whether the radio can send is no input to the plan, so this only makes bindings read canSave
    // again and leaves _plan as it is.
    connect(program().sources, &LiveSources::canSendChanged, this, &ChannelImportController::changed);
}

void ChannelImportController::setText(const QString& text) {
    // Comes before the early returns, so a refused or repeated text drops the choice too.
    _addChoice.reset();
    if (text.size() > ChannelLink::maxText()) {
        _refuseLong();
        return;
    }
    // The same text again changes nothing, unless a refused paste stands in for it now.
    if (text == _text && !_refusedLong) {
        _update();
        return;
    }
    _refusedLong = false;
    _text = text;
    // Both are cleared before parsing: a text that fails to parse must not leave the previous link
    // importable, nor a good one keep the old error. Blank text ends with neither.
    _link.reset();
    _error.clear();
    if (!text.trimmed().isEmpty()) {
        try {
            _link = ChannelLink::parse(text.trimmed());
        } catch (const ConfigFormatError& e) {
            _error = e.message();
        }
    }
    // The slot here is the channel's position in the link, not the radio slot it would go to.
    // Counting up from 0 gives the ascending order setRows needs.
    QList<ChannelRowsModel::Row> rows;
    if (_link) {
        for (int i = 0; i < _link->channelSet.settings_size(); ++i) {
            const durazodaze::ChannelSettings& settings = _link->channelSet.settings(i);
            const QString name = QString::fromStdString(settings.name());
            rows.append({.slot = i,
                         .title = name.isEmpty() ? QStringLiteral("по умолчанию") : name,
                         .subtitle = {},
                         .locked = ChannelTitles::locked(settings.psk())});
        }
    }
    // Another link has other channels: its rows replace the old ones.
    if (!rows.isEmpty() || _channels.rowCount() > 0) _channels.setRows({});
    // The model matches rows by slot number, so without emptying it first, slot 0 of the new link
    // would count as an edit of slot 0 of the old one instead of a new row.
    _channels.setRows(rows);
    _update();
}

bool ChannelImportController::add() const {
    if (isAddLink()) return true;
    return _addChoice.value_or(false);
}

QString ChannelImportController::modeText() const {
    return add() ? QStringLiteral("В QR-коде были найдены следующие каналы. Существующие каналы будут сохранены.")
                 : QStringLiteral(
                       "Этот QR-код содержит полную конфигурацию. Это заменит ваши существующие каналы и "
                       "настройки радио. Все существующие каналы будут удалены.");
}

QString ChannelImportController::slotLine() const {
    if (!_plan || _plan->error) return {};
    return QString::number(_plan->usedSlots) + QStringLiteral(" of ") + QString::number(8) +
           QStringLiteral(" channel slots will be used");
}

bool ChannelImportController::canSave() const {
    return _plan && !_plan->error && !_busy && program().sources && program().sources->canSend();
}

QString ChannelImportController::hint() const {
    return QStringLiteral("https://") + ChannelLink::host() + QStringLiteral("/e/#…");
}

void ChannelImportController::paste() { pasteInto(0, int(_text.size())); }

void ChannelImportController::pasteInto(int start, int end) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    if (!data || !data->hasText()) return;
    const QString text = data->text();
    if (text.isEmpty()) return;
    // The ends may come in either order or lie outside the text. With 10 characters, start 8 and
    // end 3 give 3 to 8, and start 8 and end 50 give 8 to 10. The first clamp keeps from within
    // the text, so the bounds of the second are never reversed.
    const int from = std::clamp(std::min(start, end), 0, int(_text.size()));
    const int to = std::clamp(std::max(start, end), from, int(_text.size()));
    // Measures the text as it would be after the paste: 10 characters with 5 replaced by 4 make 9.
    // A short clipboard can therefore still be refused when the field is nearly full.
    if (_text.size() - (to - from) + text.size() > ChannelLink::maxText()) {
        _addChoice.reset();
        _refuseLong();
        return;
    }
    setText(_text.left(from) + text + _text.mid(to));
}

// Leaves _text alone but drops the link, so the plan becomes empty and canSave false. The changed
// signal from _update makes a bound field read the kept text again.
void ChannelImportController::_refuseLong() {
    _refusedLong = true;
    _link.reset();
    _error = QStringLiteral("Ссылка слишком длинная");
    _channels.setRows({});
    _update();
}

void ChannelImportController::choose(bool add) {
    // Compares with the mode in effect, not with _addChoice: picking replace while no choice is
    // stored is no change. Replacing is ignored for an add link, and this-> is needed because the
    // parameter hides the method.
    if (add == this->add() || (!add && isAddLink())) return;
    _addChoice = add;
    _update();
}

// Rebuilds the plan from scratch on each change of its inputs and leaves _asked untouched. The
// LoRa argument stays empty until the stored section holds LoRa settings. The signal is sent even
// when the plan comes out the same, because callers rely on it to announce the text, error and
// choice.
void ChannelImportController::_update() {
    std::optional<ChannelImportPlan> plan;
    if (_link && _rows) {
        std::optional<durazodaze::Config_LoRaConfig> lora;
        if (_lora->config() && _lora->config()->has_lora()) lora = _lora->config()->lora();
        plan = ChannelImport::plan(_link->channelSet, _rows->rows(), lora, add());
    }
    _plan = plan;
    emit changed();
}

void ChannelImportController::requestImport() {
    if (!canSave()) return;
    // A snapshot, since radio changes can recompute _plan while the question is open; what gets
    // written is what the user was asked about.
    _asked = _plan;
    const bool adding = add();
    emit confirmRequested(adding ? QStringLiteral("Добавить каналы") : QStringLiteral("Заменить каналы"),
                          adding ? QStringLiteral("Каналы будут добавлены на ноду.")
                                 : QStringLiteral("Каналы и настройки LoRa на ноде будут заменены."));
}

void ChannelImportController::confirm() {
    if (!_asked || _busy || !program().complete()) return;
    const ChannelImportPlan plan = *_asked;
    // Using up the request makes a second confirm do nothing until requestImport runs again.
    _asked.reset();
    _busy = true;
    emit changed();
    const QPointer<ChannelImportController> self(this);
    QFuture<bool> writing;
    // A throw from apply before it returns a future becomes a failed future, so early and late
    // failures both reach onFailed, where _busy is cleared.
    try {
        writing = ChannelImport::apply(*program().admin, program().sources->database(), plan);
    } catch (...) {
        writing = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
    }
    // Passing this as context runs the handlers in this object's thread. A false result is no
    // exception: it shows the error toast and sends no finished, so the page stays open.
    writing
        .then(this,
              [self](bool ok) {
                  if (!self) return;
                  self->_busy = false;
                  emit self->changed();
                  if (ok) {
                      emit self->toast(QStringLiteral("Каналы сохранены"), 1);
                      emit self->finished();
                  } else {
                      emit self->toast(QStringLiteral("Нода не подтвердила"), 2);
                  }
              })
        .onFailed(this, [self]() {
            // The handler runs while the exception is being handled, which is what lets
            // current_exception find it.
            const std::exception_ptr failure = std::current_exception();
            if (!self) return;
            self->_busy = false;
            emit self->changed();
            emit self->toast(QStringLiteral("Не удалось сохранить: ") + failureText(failure), 2);
        });
}
