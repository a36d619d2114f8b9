/*
 * Shared Qt helpers for both windows: placing top-level windows, fitting text into a box, labels,
 * Windows-1252 conversion, the gradient panel, fonts chosen from the installed families, painted
 * glyph buttons and the program icon. The placement helpers convert each QRect into a
 * ventana::Rectangulo and let the ventana code compute the target. They then only call move, so a
 * window's size never changes.
 */
#include "app/componentes.h"

#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

#include <QFontDatabase>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QWindow>

#include "core/ansi.h"
#include "ventana/colocacion.h"

// The icon's pictures are resources of this static library; a program pulls
// them in only when they are named (outside any namespace).
static void CargarRecursosIcono() { Q_INIT_RESOURCE(iconos); }

namespace app {

namespace {

ventana::Rectangulo Rectangulo(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

void MantenerEnAreaDeTrabajo(QWidget* w) {
    QScreen* pantalla = w->screen();
    // A widget with no screen is left where it is.
    if (!pantalla) return;
    const QRect marco = w->frameGeometry();
    const ventana::Rectangulo r =
        ventana::DentroDelArea(Rectangulo(marco), Rectangulo(pantalla->availableGeometry()));
    // Moves only when the computed corner differs from the frame's, so a window that already fits
    // gets no move call.
    if (r.izquierda != marco.x() || r.arriba != marco.y()) w->move(r.izquierda, r.arriba);
}

void CentrarEnPantalla(QWidget* w) {
    // Uses the primary screen, not the widget's own; both its full geometry and its available area
    // go to CentradoEn.
    QScreen* pantalla = QGuiApplication::primaryScreen();
    if (!pantalla) return;
    const ventana::Rectangulo r = ventana::CentradoEn(Rectangulo(pantalla->geometry()),
                                                      Rectangulo(pantalla->availableGeometry()),
                                                      w->width(), w->height());
    w->move(r.izquierda, r.arriba);
}

QString TextoEnCaja(const QString& texto, const QFont& fuente, QSize caja) {
    const QFontMetrics m(fuente);
    // At least one line is kept. With a box 40 pixels high and 13-pixel line spacing, 40 / 13
    // gives 3 lines. The inner max guards against a zero line spacing.
    const int lineasCaben = std::max(1, caja.height() / std::max(1, m.lineSpacing()));
    QTextLayout disposicion(texto, fuente);
    QTextOption opcion;
    opcion.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    disposicion.setTextOption(opcion);
    QStringList lineas;
    int inicioUltima = 0;
    disposicion.beginLayout();
    for (QTextLine l = disposicion.createLine(); l.isValid(); l = disposicion.createLine()) {
        l.setLineWidth(caja.width());
        if (lineas.size() == lineasCaben) {
            // More text than lines: the last line takes the rest, elided.
            lineas.last() = m.elidedText(texto.mid(inicioUltima).simplified(), Qt::ElideRight, caja.width());
            break;
        }
        inicioUltima = l.textStart();
        // trimmed() drops the spaces left at wrap points.
        lineas << texto.mid(l.textStart(), l.textLength()).trimmed();
    }
    disposicion.endLayout();
    return lineas.join(QLatin1Char('\n'));
}

QLabel* CrearEtiqueta(QWidget* padre, const char* nombre, const QString& texto, QRect r,
                      const QFont& fuente, QColor color, bool ajustar) {
    auto* l = new QLabel(texto, padre);
    l->setObjectName(QString::fromLatin1(nombre));
    l->setFont(fuente);
    l->setWordWrap(ajustar);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, color);
    l->setPalette(p);
    // A one-line label is widened to its size hint but never narrowed below the given width; a
    // wrapping one keeps the given rectangle.
    if (!ajustar) r.setWidth(std::max(r.width(), l->sizeHint().width()));
    l->setGeometry(r);
    return l;
}

QString DesdeAnsi(const std::string& textoAnsi) {
    return QString::fromStdString(core::AnsiAUtf8(textoAnsi));
}

std::string AAnsi(const QString& texto) { return core::Utf8AAnsi(texto.toStdString()); }

QString TextoParaMostrar(const std::string& textoAnsi) {
    QString t = DesdeAnsi(textoAnsi);
    // CR LF is replaced first, so it becomes one line break rather than two.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QWidget* DuenioDialogos(QWidget* ventana) {
    if (!ventana) return nullptr;
    const QWindow* w = ventana->window()->windowHandle();
    // A native window that is not top-level has a parent window, as after embedding, and then no
    // owner is returned. A window with no native handle yet is its own owner.
    return (w && !w->isTopLevel()) ? nullptr : ventana;
}

PanelDegradado::PanelDegradado(QColor inicio, QColor medio, QColor fin, QWidget* padre)
    : QWidget(padre), inicio_(inicio), medio_(medio), fin_(fin) {}

void PanelDegradado::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The gradient runs from y 0 to the widget's height, so the three stops land at the top,
    // middle and bottom at any size.
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0.0, inicio_);
    g.setColorAt(0.5, medio_);
    g.setColorAt(1.0, fin_);
    p.fillRect(rect(), g);
}

namespace {

QString FamiliaSans(const QStringList& preferidas) {
    const QStringList instaladas = QFontDatabase::families();
    for (const QString& f : preferidas)
        if (instaladas.contains(f, Qt::CaseInsensitive)) return f;
    return QStringLiteral("Sans Serif");
}

}  // namespace

QFont FuenteSistema() {
    QFont f(FamiliaSans({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo",
                         "DejaVu Sans"}));
    f.setPixelSize(11);
    return f;
}

QFont FuenteArial(int pixeles, bool negrita, bool cursiva, bool subrayada) {
    QFont f(FamiliaSans({"Arial", "Liberation Sans", "Arimo", "DejaVu Sans"}));
    f.setPixelSize(pixeles);
    f.setBold(negrita);
    f.setItalic(cursiva);
    f.setUnderline(subrayada);
    return f;
}

namespace {

QIcon GlifoAceptar() {
    QPixmap px(16, 16);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 128, 0), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath v;
    v.moveTo(2.5, 8.5);
    v.lineTo(6.5, 12.5);
    v.lineTo(13.5, 3.5);
    p.drawPath(v);
    return QIcon(px);
}

QIcon GlifoCerrar() {
    QPixmap px(16, 16);
    px.fill(Qt::transparent);
    QPainter p(&px);
    p.setRenderHint(QPainter::Antialiasing);
    // An open door in its frame.
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(QColor(128, 128, 128));
    p.drawRect(QRectF(4.5, 1.5, 9, 13));
    p.setBrush(QColor(160, 82, 45));
    QPolygonF hoja;
    hoja << QPointF(4.5, 1.5) << QPointF(9.5, 3.5) << QPointF(9.5, 15.5) << QPointF(4.5, 14.5);
    p.drawPolygon(hoja);
    p.setBrush(QColor(255, 215, 0));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(8.2, 9), 0.9, 0.9);
    return QIcon(px);
}

}  // namespace

QPushButton* CrearBotonGlifo(ClaseBoton clase, const QString& texto, QWidget* padre) {
    auto* b = new QPushButton(padre);
    if (clase == ClaseBoton::Aceptar) {
        b->setIcon(GlifoAceptar());
        // An empty text falls back to "Aceptar" only for the OK kind; the close kind keeps the
        // text it is given, even an empty one.
        b->setText(texto.isEmpty() ? QStringLiteral("Aceptar") : texto);
    } else {
        b->setIcon(GlifoCerrar());
        b->setText(texto);
    }
    b->setIconSize(QSize(16, 16));
    return b;
}

QIcon IconoPrograma() {
    CargarRecursosIcono();
    QIcon icono;
    // Adds one PNG for each size from 16 to 256 pixels; QIcon picks the nearest one when drawing.
    for (int lado : {16, 32, 48, 64, 128, 256}) icono.addFile(QStringLiteral(":/iconos/%1.png").arg(lado));
    return icono;
}

}  // namespace app
