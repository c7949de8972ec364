#include "chat/ui/bubble_footer.h"

#include "kit/kit.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QSGTextureMaterial>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>

namespace {

// Between a mark and what follows, between source marks, between a mark's icon and its text.
constexpr qreal markAfter = 4;
constexpr qreal markGap = 8;
constexpr qreal iconGap = 3;
// Around the gateway chip; before the time when there is no chip.
constexpr qreal chipMargin = 8;
constexpr qreal timeLead = 12;
constexpr qreal ackLead = 4;
constexpr int lockIcon = 12;
constexpr int markIcon = 13;
constexpr int ackIcon = 14;
constexpr qreal chipHeight = 18;
constexpr qreal chipPadding = 6;

const QString iconFamily = QStringLiteral("Material Icons");

// The width of a text in a font, rounded up; measured once per font, since the footers of a chat
// repeat the same few texts (times, "RX", hop counts, signal figures).
qreal measuredWidth(const QString& fontKey, const QFontMetricsF& metrics, const QString& text) {
    static QString measuredFont;
    static QHash<QString, qreal> widths;
    if (fontKey != measuredFont || widths.size() > 4096) {
        widths.clear();
        measuredFont = fontKey;
    }
    const auto found = widths.constFind(text);
    if (found != widths.constEnd()) return *found;
    const qreal width = std::ceil(metrics.horizontalAdvance(text));
    widths.insert(text, width);
    return width;
}

// The outline made readable as text on a background. Every footer of a list asks it of the same
// few theme colours, each time a footer is made or given its colours: the answers are kept.
QColor readableMark(const QColor& outline, const QColor& background) {
    static QHash<QPair<QRgb, QRgb>, QColor> known;
    const QPair<QRgb, QRgb> key(outline.rgba(), background.rgba());
    const auto found = known.constFind(key);
    if (found != known.constEnd()) return *found;
    if (known.size() > 64) known.clear();
    const QColor readable = kit::readableOn(outline, background, kit::textContrast);
    known.insert(key, readable);
    return readable;
}

QFont glyphFont(int size) {
    QFont font(iconFamily);
    font.setPixelSize(size);
    return font;
}

// A one-line text laid out as QPainter::drawText lays it out: the painter's text direction, no
// wrapping, the line at the top left and as high as its ascent and descent.
struct LaidOutLine {
    std::unique_ptr<QTextLayout> layout;
    qreal width = 0;
    qreal height = 0;
    qreal advance = 0;
};

// The layouts of the texts drawn on this thread (each render thread draws its window's footers),
// by font and text; started afresh when it grows past a screenful of distinct texts.
LaidOutLine& laidOutLine(const QFont& font, Qt::LayoutDirection direction, const QString& text) {
    struct Key {
        QFont font;
        Qt::LayoutDirection direction;
        QString text;
        bool operator==(const Key& other) const {
            return direction == other.direction && text == other.text && font == other.font;
        }
    };
    struct KeyHash {
        size_t operator()(const Key& key) const { return qHash(key.text) ^ qHash(key.font) ^ size_t(key.direction); }
    };
    thread_local std::unordered_map<Key, LaidOutLine, KeyHash> lines;
    if (lines.size() > 2048) lines.clear();
    Key key{font, direction, text};
    const auto found = lines.find(key);
    if (found != lines.end()) return found->second;
    LaidOutLine line;
    line.layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    line.layout->setTextOption(option);
    line.layout->setCacheEnabled(true);
    line.layout->beginLayout();
    QTextLine only = line.layout->createLine();
    only.setLineWidth(0x01000000);
    only.setPosition(QPointF(0, 0));
    line.height = only.ascent() + only.descent();
    line.width = only.naturalTextWidth();
    line.advance = only.horizontalAdvance();
    line.layout->endLayout();
    return lines.emplace(std::move(key), std::move(line)).first->second;
}

// Draws one piece in its colour (the chip's fill for the chip) at `rect`.
void drawPiece(QPainter* painter, const BubbleFooter::Piece& piece, const QRectF& rect, const QColor& colour,
               const QFont& textFont) {
    switch (piece.kind) {
        case BubbleFooter::Piece::Kind::chip:
            painter->setPen(Qt::NoPen);
            painter->setBrush(colour);
            painter->drawRoundedRect(rect, chipHeight / 2, chipHeight / 2);
            break;
        case BubbleFooter::Piece::Kind::glyph:
            painter->setFont(glyphFont(piece.glyphSize));
            painter->setPen(colour);
            BubbleFooter::drawLine(painter, rect, Qt::AlignCenter, piece.text);
            break;
        case BubbleFooter::Piece::Kind::text:
            painter->setFont(textFont);
            painter->setPen(colour);
            BubbleFooter::drawLine(painter, rect, Qt::AlignLeft | Qt::AlignVCenter, piece.text);
            break;
    }
}

bool drawn(const BubbleFooter::Piece& piece) {
    return piece.kind == BubbleFooter::Piece::Kind::chip || !piece.text.isEmpty();
}

// Positions within a pixel and sizes in 1/256 of a pixel: a piece drawn a fraction of that away
// from its place comes out the same.
constexpr qreal steps = 256;

// What a piece's picture shows: the piece, its colour, its size, its place within a device pixel,
// the device pixel ratio.
struct CellKey {
    BubbleFooter::Piece::Kind kind = BubbleFooter::Piece::Kind::text;
    QString text;
    QString font;  // texts: the text font's key
    int glyphSize = 0;
    quint64 colour = 0;
    int width = 0;
    int height = 0;
    int x = 0;  // within the device pixel
    int y = 0;
    qreal ratio = 1;
    bool operator==(const CellKey& other) const = default;
};

size_t qHash(const CellKey& key, size_t seed = 0) {
    return qHashMulti(seed, int(key.kind), key.text, key.font, key.glyphSize, key.colour, key.width, key.height, key.x,
                      key.y, key.ratio);
}

// A page of pieces' pictures, laid shelf by shelf, drawn from one texture by every footer of a
// window that shows them. The texture is made again from the page, once, in the first frame after
// pictures were added: pages are small, so that this costs little (a page of half a megabyte took
// a software rasterizer over a millisecond a frame).
class CellPage : public QSGTexture {
public:
    static constexpr QSize size{256, 128};

    explicit CellPage(QQuickWindow* window) : _window(window), _image(size, QImage::Format_ARGB32_Premultiplied) {
        _image.fill(Qt::transparent);
    }
    ~CellPage() override { delete _uploaded; }

    // Where `picture` now lies in the page; an empty rectangle when the page has no room left.
    QRect put(const QImage& picture) {
        if (picture.width() > size.width() || picture.height() > size.height()) return {};
        if (_shelfX + picture.width() > size.width()) {
            _shelfY += _shelfHeight;
            _shelfX = 0;
            _shelfHeight = 0;
        }
        if (_shelfY + picture.height() > size.height()) return {};
        const QRect placed(QPoint(_shelfX, _shelfY), picture.size());
        QPainter painter(&_image);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(placed.topLeft(), picture);
        painter.end();
        // A clear pixel between pictures: none reaches into its neighbour's when filtered.
        _shelfX += picture.width() + 1;
        _shelfHeight = std::max(_shelfHeight, picture.height() + 1);
        _changed = true;
        return placed;
    }

    // The scene graph is gone, and with it what the page was uploaded to.
    void release() {
        delete _uploaded;
        _uploaded = nullptr;
        _changed = true;
    }

    qint64 comparisonKey() const override { return qint64(quintptr(this)); }
    QRhiTexture* rhiTexture() const override { return _uploaded ? _uploaded->rhiTexture() : nullptr; }
    QSize textureSize() const override { return size; }
    bool hasAlphaChannel() const override { return true; }
    bool hasMipmaps() const override { return false; }
    void commitTextureOperations(QRhi* rhi, QRhiResourceUpdateBatch* updates) override {
        if (_changed || !_uploaded) {
            // As a texture of the scene graph's own whose picture changed: the frame the old one was
            // drawn in is done, and the graphics backend lets go of it once this one is.
            delete _uploaded;
            _uploaded = _window->createTextureFromImage(_image, QQuickWindow::TextureHasAlphaChannel);
            _changed = false;
        }
        _uploaded->commitTextureOperations(rhi, updates);
    }

private:
    QQuickWindow* _window;
    QImage _image;
    QSGTexture* _uploaded = nullptr;
    bool _changed = true;
    int _shelfX = 0;
    int _shelfY = 0;
    int _shelfHeight = 0;
};

// A piece's picture (none when it draws nothing) and where it lies: its top left `offset` device
// pixels from the device pixel the piece starts in. It holds what the piece draws and a clear
// pixel around it, at `rect` in its page, or in a texture of its own when no page could hold it.
struct Cell {
    std::shared_ptr<CellPage> page;
    QSGTexture* own = nullptr;
    QRect rect;
    QPoint offset;
    QSGTexture* texture() const { return page ? page.get() : own; }
    ~Cell() { delete own; }
};

// The smallest rectangle that holds every pixel of `image` that is not clear.
QRect inkOf(const QImage& image) {
    int top = image.height();
    int bottom = -1;
    int left = image.width();
    int right = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        int first = 0;
        while (first < image.width() && line[first] == 0) ++first;
        if (first == image.width()) continue;
        int last = image.width() - 1;
        while (line[last] == 0) --last;
        top = std::min(top, y);
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    return bottom < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// The pictures of the pieces a window's footers show, made and kept on its render thread, on small
// pages: only the page being filled is uploaded again as pictures are added. The last few pages are
// kept for footers to find their pictures in; a page let go stays with the footers that still show
// its pictures until they show others.
class FooterCells {
public:
    static constexpr qsizetype keptPages = 8;

    std::shared_ptr<Cell> cell(QQuickWindow* window, const CellKey& key, const BubbleFooter::Piece& piece,
                               const QColor& colour, const QFont& textFont) {
        const auto found = _cells.constFind(key);
        if (found != _cells.constEnd()) return *found;
        auto cell = std::make_shared<Cell>();
        // Texts may reach past their box (a glyph's overhang, the edge of its anti-aliasing): they
        // are drawn with room around them, and the picture keeps what was drawn.
        const int margin = int(std::ceil(textFont.pixelSize() * key.ratio)) + 2;
        const qreal x = key.x / steps;
        const qreal y = key.y / steps;
        const qreal width = key.width / steps;
        const qreal height = key.height / steps;
        QImage image(int(std::ceil(x + width * key.ratio)) + 2 * margin,
                     int(std::ceil(y + height * key.ratio)) + 2 * margin, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.translate(margin + x, margin + y);
            painter.scale(key.ratio, key.ratio);
            drawPiece(&painter, piece, QRectF(0, 0, width, height), colour, textFont);
        }
        const QRect ink = inkOf(image);
        if (!ink.isEmpty()) {
            const QRect kept = ink.adjusted(-1, -1, 1, 1);
            cell->offset = kept.topLeft() - QPoint(margin, margin);
            _place(window, *cell, image.copy(kept));
        }
        // A picture too large for a page is made again for the next footer that shows it (a rare
        // piece: none are kept outside the pages).
        if (!cell->own) _cells.insert(key, cell);
        return cell;
    }

    // The scene graph is gone: so are the pictures' textures.
    void invalidate() {
        for (const std::weak_ptr<CellPage>& page : std::as_const(_pages))
            if (const std::shared_ptr<CellPage> shown = page.lock()) shown->release();
        _cells.clear();
        _kept.clear();
        _pages.clear();
    }

private:
    void _begin(QQuickWindow* window) {
        _kept.append(std::make_shared<CellPage>(window));
        _pages.removeIf([](const std::weak_ptr<CellPage>& page) { return page.expired(); });
        _pages.append(_kept.back());
        if (_kept.size() <= keptPages) return;
        // The oldest page is let go: its pictures are drawn again, onto the newest, as they come.
        const std::shared_ptr<CellPage> oldest = _kept.takeFirst();
        for (auto it = _cells.begin(); it != _cells.end();)
            it = (*it)->page == oldest ? _cells.erase(it) : std::next(it);
    }

    void _place(QQuickWindow* window, Cell& cell, const QImage& picture) {
        cell.rect = QRect(QPoint(), picture.size());
        if (picture.width() > CellPage::size.width() || picture.height() > CellPage::size.height()) {
            cell.own = window->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel);
            return;
        }
        if (_kept.isEmpty()) _begin(window);
        QRect placed = _kept.back()->put(picture);
        if (placed.isEmpty()) {
            _begin(window);
            placed = _kept.back()->put(picture);
        }
        cell.page = _kept.back();
        cell.rect = placed;
    }

    QHash<CellKey, std::shared_ptr<Cell>> _cells;
    // The newest last: the one being filled.
    QList<std::shared_ptr<CellPage>> _kept;
    // Every page footers may still show, those let go included.
    QList<std::weak_ptr<CellPage>> _pages;
};

// The windows' pictures, until a window's scene graph goes.
struct WindowCells {
    QMutex mutex;
    QHash<QQuickWindow*, std::shared_ptr<FooterCells>> cells;

    static WindowCells& instance() {
        static WindowCells windows;
        return windows;
    }

    std::shared_ptr<FooterCells> of(QQuickWindow* window) {
        QMutexLocker lock(&mutex);
        std::shared_ptr<FooterCells>& found = cells[window];
        if (found) return found;
        found = std::make_shared<FooterCells>();
        std::weak_ptr<FooterCells> made = found;
        const auto drop = [this, window, made] {
            QMutexLocker dropping(&mutex);
            const std::shared_ptr<FooterCells> kept = made.lock();
            if (!kept) return;
            kept->invalidate();
            if (cells.value(window) == kept) cells.remove(window);
        };
        QObject::connect(window, &QQuickWindow::sceneGraphInvalidated, window, drop, Qt::DirectConnection);
        QObject::connect(window, &QObject::destroyed, drop);
        return found;
    }
};

// A footer's node: the pictures of its pieces, each kept for as long as the node shows it, drawn
// by a child a texture they lie in (one while a page holds them all).
class FooterNode : public QSGNode {
public:
    std::shared_ptr<FooterCells> cells;
    QList<std::shared_ptr<Cell>> shown;
    // Where the scene graph draws with the software renderer, which draws no geometry of its own
    // kind: the whole footer in one picture, shown by its child.
    std::unique_ptr<QSGTexture> painted;
};

// The footer drawn whole into one picture and shown by an image node: the software renderer's way.
void showPainted(FooterNode* node, QQuickWindow* window, const BubbleFooter& footer) {
    const qreal ratio = window->effectiveDevicePixelRatio();
    // Whole device pixels, the last one partly covered: the picture is shown at its own size.
    const QSize size(int(std::ceil(footer.width() * ratio)), int(std::ceil(footer.height() * ratio)));
    auto* image = static_cast<QSGImageNode*>(node->firstChild());
    if (size.isEmpty()) {
        delete image;
        node->painted.reset();
        return;
    }
    QImage picture(size, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        footer.paint(&painter);
    }
    if (!image) {
        image = window->createImageNode();
        image->setOwnsTexture(false);
        node->appendChildNode(image);
    }
    std::unique_ptr<QSGTexture> texture(window->createTextureFromImage(picture, QQuickWindow::TextureHasAlphaChannel));
    image->setTexture(texture.get());
    image->setRect(QRectF(0, 0, size.width() / ratio, size.height() / ratio));
    image->setFiltering(footer.smooth() ? QSGTexture::Linear : QSGTexture::Nearest);
    node->painted = std::move(texture);
}

// Quads over parts of one texture.
class QuadsNode : public QSGGeometryNode {
public:
    struct Quad {
        QRectF rect;    // in item coordinates
        QRectF source;  // in the texture's normalized coordinates
    };

    QuadsNode() : _geometry(QSGGeometry::defaultAttributes_TexturedPoint2D(), 0, 0) {
        _geometry.setDrawingMode(QSGGeometry::DrawTriangles);
        setGeometry(&_geometry);
        setMaterial(&_material);
    }

    void show(QSGTexture* texture, QSGTexture::Filtering filtering, const QList<Quad>& quads) {
        if (_material.texture() != texture || _material.filtering() != filtering) {
            _material.setTexture(texture);
            _material.setFiltering(filtering);
            markDirty(DirtyMaterial);
        }
        _geometry.allocate(int(quads.size()) * 4, int(quads.size()) * 6);
        QSGGeometry::TexturedPoint2D* vertex = _geometry.vertexDataAsTexturedPoint2D();
        quint16* index = _geometry.indexDataAsUShort();
        for (qsizetype i = 0; i < quads.size(); ++i) {
            const Quad& quad = quads.at(i);
            const QRectF& r = quad.rect;
            const QRectF& s = quad.source;
            vertex[0].set(float(r.left()), float(r.top()), float(s.left()), float(s.top()));
            vertex[1].set(float(r.right()), float(r.top()), float(s.right()), float(s.top()));
            vertex[2].set(float(r.left()), float(r.bottom()), float(s.left()), float(s.bottom()));
            vertex[3].set(float(r.right()), float(r.bottom()), float(s.right()), float(s.bottom()));
            vertex += 4;
            const auto first = quint16(i * 4);
            const quint16 corners[] = {first,
                                       quint16(first + 1),
                                       quint16(first + 2),
                                       quint16(first + 1),
                                       quint16(first + 3),
                                       quint16(first + 2)};
            std::copy(std::begin(corners), std::end(corners), index);
            index += 6;
        }
        markDirty(DirtyGeometry);
    }

private:
    QSGGeometry _geometry;
    QSGTextureMaterial _material;
};

}  // namespace

BubbleFooter::BubbleFooter(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    _textFont = QGuiApplication::font();
    _textFont.setPixelSize(_pixelSize);
    _textFontKey = _textFont.key();
}

QString BubbleFooter::glyphOf(const QString& name) {
    static const QHash<QString, QString> glyphs = {
        {QStringLiteral("radio"), QStringLiteral(u"\ue51e")},
        {QStringLiteral("branch"), QStringLiteral(u"\ue0b6")},
        {QStringLiteral("globe"), QStringLiteral(u"\ue894")},
        {QStringLiteral("relay"), QStringLiteral(u"\uebba")},
        {QStringLiteral("lock"), QStringLiteral(u"\ue897")},
        {QStringLiteral("pen"), QStringLiteral(u"\ue3c9")},
        {QStringLiteral("clock"), QStringLiteral(u"\ue8b5")},
        {QStringLiteral("doubleTick"), QStringLiteral(u"\ue877")},
        {QStringLiteral("verifiedSeal"), QStringLiteral(u"\uef76")},
        {QStringLiteral("crossedShield"), QStringLiteral(u"\uf012")},
        {QStringLiteral("exclamation"), QStringLiteral(u"\ue001")},
    };
    return glyphs.value(name);
}

void BubbleFooter::setFacts(const QVariantMap& facts) { setBubble(BubbleFacts::fromVariant(facts)); }

void BubbleFooter::setBubble(const BubbleFacts& facts) {
    if (facts == _facts) return;
    _facts = facts;
    _relayout();
    emit factsChanged();
}

void BubbleFooter::setPixelSize(int size) {
    if (size == _pixelSize || size <= 0) return;
    _pixelSize = size;
    _textFont.setPixelSize(size);
    _textFontKey = _textFont.key();
    _relayout();
    emit layoutChanged();
}

void BubbleFooter::setTopPadding(int padding) {
    if (padding == _topPadding || padding < 0) return;
    _topPadding = padding;
    _relayout();
    emit layoutChanged();
}

void BubbleFooter::_setColour(QColor& slot, const QColor& colour) {
    if (slot == colour) return;
    slot = colour;
    _readableColours();
    update();
    emit coloursChanged();
}

void BubbleFooter::componentComplete() {
    QQuickItem::componentComplete();
    _layout();
}

void BubbleFooter::_relayout() {
    // Made from QML, the item is laid out once all its properties are set.
    if (isComponentComplete()) _layout();
}

void BubbleFooter::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) update();
}

void BubbleFooter::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemDevicePixelRatioHasChanged) update();
    QQuickItem::itemChange(change, value);
}

void BubbleFooter::_layout() {
    _pieces.clear();
    _tips.clear();
    const QFontMetricsF metrics(_textFont);
    const QString fontKey = _textFont.key();
    const qreal textHeight = metrics.height();
    const auto textWidth = [&](const QString& text) { return measuredWidth(fontKey, metrics, text); };
    const auto hint = [&](const QString& text) {
        if (text.isEmpty()) return -1;
        _tips.append(text);
        return int(_tips.size()) - 1;
    };

    const bool outgoing = _facts.outgoing;
    const bool chip = _facts.relayChip;
    const bool locked = _facts.pkiEncrypted;
    const bool signedBySender = _facts.signedBySender;
    const QList<SourceMarkFact>& marks = _facts.sourceMarks;
    bool markIcons = false;
    for (const SourceMarkFact& mark : marks) markIcons = markIcons || !glyphOf(mark.icon).isEmpty();
    const qreal height = std::max(
        {textHeight, chip ? chipHeight : 0.0, outgoing ? qreal(ackIcon) : 0.0, markIcons ? qreal(markIcon) : 0.0});
    const auto centred = [&](qreal x, qreal width, qreal h) {
        return QRectF(x, _topPadding + (height - h) / 2, width, h);
    };

    qreal x = 0;
    int flex = 0;
    const auto glyph = [&](const QString& name, int size, const QString& role, int tip) {
        _pieces.append({Piece::Kind::glyph, centred(x, size, size), glyphOf(name), size, role, tip, flex});
        x += size;
    };
    const auto text = [&](const QString& content, const QString& role, int tip) {
        const qreal width = textWidth(content);
        _pieces.append({Piece::Kind::text, centred(x, width, textHeight), content, 0, role, tip, flex});
        x += width;
    };

    if (locked) {
        glyph(QStringLiteral("lock"), lockIcon, QStringLiteral("green"), hint(QStringLiteral("Зашифровано")));
        x += markAfter;
    }
    if (signedBySender) {
        glyph(QStringLiteral("pen"), lockIcon, QStringLiteral("outline"),
              hint(QStringLiteral("Подпись отправителя проверена")));
        x += markAfter;
    }
    for (int i = 0; i < marks.size(); ++i) {
        const SourceMarkFact& mark = marks.at(i);
        if (i > 0) x += markGap;
        const int tip = hint(mark.tooltip);
        if (!glyphOf(mark.icon).isEmpty()) {
            glyph(mark.icon, markIcon, QStringLiteral("mark"), tip);
            x += iconGap;
        }
        text(mark.text, QStringLiteral("mark"), tip);
    }

    ++flex;
    if (chip) {
        x += chipMargin;
        const QString count = QString::number(_facts.relayCount);
        const qreal width = chipPadding + markIcon + iconGap + textWidth(count) + chipPadding;
        const int tip = hint(_facts.relayHint);
        _pieces.append({Piece::Kind::chip, centred(x, width, chipHeight), QString(), 0, QString(), tip, flex});
        x += chipPadding;
        glyph(QStringLiteral("relay"), markIcon, QStringLiteral("chipMark"), tip);
        x += iconGap;
        text(count, QStringLiteral("chipMark"), tip);
        x += chipPadding + chipMargin;
        ++flex;
    } else {
        x += timeLead;
    }
    text(_facts.time, QStringLiteral("time"), -1);

    _ack.clear();
    if (outgoing) {
        x += ackLead;
        _ack = choiceName(_facts.ack);
        // The place stays while there is no mark, so the time does not shift when one comes.
        glyph(_ack, ackIcon, choiceName(_facts.ackColour), hint(_facts.ackHint));
    }
    _flexCount = flex;

    setImplicitSize(x, _topPadding + height);
    update();
}

QRectF BubbleFooter::placed(const Piece& piece) const {
    const qreal extra = std::max(0.0, width() - implicitWidth());
    return piece.rect.translated(extra * piece.flexBefore / std::max(1, _flexCount), 0);
}

QColor BubbleFooter::_colourOf(const QString& role) const {
    if (role == QLatin1String("time")) return _timeColor;
    if (role == QLatin1String("primary")) return _primary;
    if (role == QLatin1String("green")) return QColor(0x34, 0xA8, 0x53);
    if (role == QLatin1String("error")) return _error;
    if (role == QLatin1String("mark")) return _mark;
    if (role == QLatin1String("chipMark")) return _chipMark;
    return _outline;
}

void BubbleFooter::_readableColours() {
    if (!_background.isValid() || _background.alpha() == 0) {
        _mark = _outline;
        _chipMark = _outline;
        return;
    }
    // The marks carry words and figures, small text that needs 4.5:1, and the outline reads less
    // on most bubbles (with the default accent): about 3.5:1 on every bubble of the light theme,
    // under 3:1 on the own, mention and highlighted bubbles of the dark and black ones, and a
    // little under 4.5:1 on the chip of the dark and black themes; only other people's bubbles of
    // the dark and black themes take it as it is. Where it falls short, a mark's icon and its
    // text take its hue made readable, alike, so that the mark stays one colour.
    const QColor bubble = _background.toRgb();
    _mark = readableMark(_outline, bubble);
    const QColor fill = _chipFill();
    const float a = float(fill.alphaF());
    const QColor chip = QColor::fromRgbF(float(fill.redF()) * a + float(bubble.redF()) * (1 - a),
                                         float(fill.greenF()) * a + float(bubble.greenF()) * (1 - a),
                                         float(fill.blueF()) * a + float(bubble.blueF()) * (1 - a));
    _chipMark = readableMark(_outline, chip);
}

QColor BubbleFooter::colourOf(const Piece& piece) const {
    return piece.kind == Piece::Kind::chip ? _chipFill() : _colourOf(piece.role);
}

QString BubbleFooter::tipAt(qreal x, qreal y) const {
    if (y < _topPadding || y > height()) return {};
    for (const Piece& piece : _pieces) {
        const QRectF rect = placed(piece);
        if (piece.tip >= 0 && x >= rect.left() && x < rect.right()) return _tips.value(piece.tip);
    }
    // Between a mark's icon and its text counts as the mark.
    for (int i = 1; i < _pieces.size(); ++i) {
        const Piece& before = _pieces.at(i - 1);
        const Piece& after = _pieces.at(i);
        if (before.tip >= 0 && before.tip == after.tip && x >= placed(before).right() && x < placed(after).left())
            return _tips.value(before.tip);
    }
    return {};
}

bool BubbleFooter::chipAt(qreal x, qreal y) const {
    for (const Piece& piece : _pieces)
        if (piece.kind == Piece::Kind::chip) return placed(piece).contains(QPointF(x, y));
    return false;
}

QColor BubbleFooter::_chipFill() const {
    QColor fill = _onSurface;
    fill.setAlphaF(0.08f);
    return fill;
}

void BubbleFooter::paint(QPainter* painter) const {
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    for (const Piece& piece : _pieces)
        if (drawn(piece)) drawPiece(painter, piece, placed(piece), colourOf(piece), _textFont);
}

QSGNode* BubbleFooter::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
    QQuickWindow* shownIn = window();
    if (!shownIn) {
        delete old;
        return nullptr;
    }
    auto* node = static_cast<FooterNode*>(old);
    if (!node) node = new FooterNode;
    if (shownIn->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        showPainted(node, shownIn, *this);
        return node;
    }
    // The window's pictures, looked up once a node.
    if (!node->cells) node->cells = WindowCells::instance().of(shownIn);
    const qreal ratio = shownIn->effectiveDevicePixelRatio();
    // What lies outside the item is cut off, at whole device pixels.
    const QRect bounds(0, 0, qRound(width() * ratio), qRound(height() * ratio));
    const auto stepsOf = [](qreal value) { return int(std::lround(value * steps)); };
    QList<std::shared_ptr<Cell>> shown;
    shown.reserve(_pieces.size());
    // The quads in the pieces' order, a run of them a texture.
    QList<std::pair<QSGTexture*, QList<QuadsNode::Quad>>> textures;
    for (const Piece& piece : _pieces) {
        if (!drawn(piece)) continue;
        const QRectF rect = placed(piece);
        const qreal left = rect.x() * ratio;
        const qreal top = rect.y() * ratio;
        const int column = int(std::floor(left));
        const int row = int(std::floor(top));
        const QColor colour = colourOf(piece);
        CellKey key{piece.kind,
                    piece.text,
                    piece.kind == Piece::Kind::text ? _textFontKey : QString(),
                    piece.glyphSize,
                    colour.rgba64(),
                    stepsOf(rect.width()),
                    stepsOf(rect.height()),
                    stepsOf(left - column),
                    stepsOf(top - row),
                    ratio};
        std::shared_ptr<Cell> cell = node->cells->cell(shownIn, key, piece, colour, _textFont);
        QSGTexture* texture = cell->texture();
        if (!texture) continue;
        const QRect cellRect(QPoint(column, row) + cell->offset, cell->rect.size());
        const QRect visible = cellRect.intersected(bounds);
        if (visible.isEmpty()) continue;
        shown.append(cell);
        // The part of the picture shown, in the texture's normalized coordinates.
        const QSizeF whole = texture->textureSize();
        const QRect source = visible.translated(cell->rect.topLeft() - cellRect.topLeft());
        const QuadsNode::Quad quad{
            QRectF(visible.x() / ratio, visible.y() / ratio, visible.width() / ratio, visible.height() / ratio),
            QRectF(source.x() / whole.width(), source.y() / whole.height(), source.width() / whole.width(),
                   source.height() / whole.height())};
        if (!textures.isEmpty() && textures.back().first->comparisonKey() == texture->comparisonKey())
            textures.back().second.append(quad);
        else
            textures.append({texture, {quad}});
    }
    const QSGTexture::Filtering filtering = smooth() ? QSGTexture::Linear : QSGTexture::Nearest;
    QSGNode* child = node->firstChild();
    for (const auto& [texture, quads] : textures) {
        auto* quadsNode = static_cast<QuadsNode*>(child);
        if (!quadsNode) {
            quadsNode = new QuadsNode;
            node->appendChildNode(quadsNode);
        }
        quadsNode->show(texture, filtering, quads);
        child = quadsNode->nextSibling();
    }
    while (child) {
        QSGNode* next = child->nextSibling();
        node->removeChildNode(child);
        delete child;
        child = next;
    }
    node->shown = std::move(shown);
    return node;
}

void BubbleFooter::drawLine(QPainter* painter, const QRectF& rect, int flags, const QString& text) {
    // Texts the painter would break, expand, mark or decorate, trailing spaces and alignments other
    // than left and centred: its own way.
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t') || c == QLatin1Char('&') ||
               c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
    });
    const QFont& font = painter->font();
    if (!plain || text.isEmpty() || text.back().isSpace() || font.underline() || font.overline() || font.strikeOut() ||
        (flags & ~int(Qt::AlignHorizontal_Mask | Qt::AlignVertical_Mask)) != 0 ||
        (flags & (Qt::AlignRight | Qt::AlignJustify | Qt::AlignAbsolute | Qt::AlignBottom | Qt::AlignBaseline)) != 0) {
        painter->drawText(rect, flags, text);
        return;
    }
    if (painter->pen().style() == Qt::NoPen) return;
    const LaidOutLine& line = laidOutLine(font, painter->layoutDirection(), text);
    const qreal yoff = (flags & Qt::AlignVCenter) ? (rect.height() - line.height) / 2 : 0;
    const bool centred = flags & Qt::AlignHCenter;
    const QRectF bounds(rect.x() + (centred ? (rect.width() - line.width) / 2 : 0), rect.y() + yoff, line.width,
                        line.height);
    const bool clipped = !rect.contains(bounds);
    if (clipped) {
        painter->save();
        painter->setClipRect(rect, Qt::IntersectClip);
    }
    const qreal xoff = centred ? (rect.width() - line.advance) / 2 : 0;
    line.layout->lineAt(0).draw(painter, QPointF(rect.x() + xoff, rect.y() + yoff));
    if (clipped) painter->restore();
}
