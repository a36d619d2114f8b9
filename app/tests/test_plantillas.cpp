// The frame selection dialog: filling, details of the clicked frame, Ctrl+click
// selection, and the close check with its results and messages.
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <vector>

#include "app/plantillas.h"
#include "ventana/dialogo_marcos.h"
#include "app/tests/orden_tab.h"
#include "core/mensajes.h"
#include "pruebas/apoyo.h"

namespace fs = std::filesystem;
using Registro = std::vector<std::vector<std::string>>;

namespace {

// Builds a minimal exchange document in the temporary directory. Each sequence becomes one
// grupo_datos block, each record a nested grupo_datos, and its values dato elements in the given
// order. Values go in as raw text, so test data must hold no XML markup characters. Every call
// writes marcos.xml, so a later call in the same directory replaces the file.
fs::path Documento(const QTemporaryDir& dir, const Registro& marcos, const Registro& tramos) {
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SERVICIO><BLOQUE_DATOS>";
    auto bloque = [&x](const char* seq, const Registro& filas) {
        x += std::string("<grupo_datos seq=\"") + seq + "\">";
        for (const auto& f : filas) {
            x += "<grupo_datos>";
            for (const auto& d : f) x += "<dato>" + d + "</dato>";
            x += "</grupo_datos>";
        }
        x += "</grupo_datos>";
    };
    bloque("JORNADAS_ESCOLARES", marcos);
    bloque("TRAMOS_HORARIOS", tramos);
    x += "</BLOQUE_DATOS></SERVICIO>\n";
    const fs::path p = fs::path(dir.path().toStdString()) / "marcos.xml";
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before its path is returned.
    std::ofstream(p, std::ios::binary) << x;
    return p;
}

// Four frames, two sharing a code, one code of 12 characters.
const Registro kMarcos = {
    {"MA", "Ma\xC3\xB1" "ana", "01/09/2026", "30/06/2027"},
    {"TARDE_LARGO", "Tarde", "01/09/2026", "31/12/2026"},
    {"MA", "Ma\xC3\xB1" "ana bis", "01/01/2027", "30/06/2027"},
    {"NOC", "Noche", "15/09/2026", "15/06/2027"},
};
// Each slot row gives its number, its label, the same times in minutes from midnight (08:00 is
// 480) and the code of the frame it belongs to. MA owns two slots and the other codes one each.
const Registro kTramos = {
    {"1", "08:00-09:00", "480", "540", "MA"},
    {"2", "16:00-17:00", "960", "1020", "TARDE_LARGO"},
    {"3", "09:00-10:00", "540", "600", "MA"},
    {"4", "21:00-22:00", "1260", "1320", "NOC"},
};

QStringList Textos(QListWidget* l) {
    QStringList t;
    for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
    return t;
}

// Member order matters: registro must exist before ui, which is built from it, and ui before the
// dialog, which receives its address.
struct Dialogo {
    prueba::RegistroUsuario registro;
    prueba::InteraccionFalsa ui{registro};
    app::TPlantillas d;
    QListWidget *marcos, *horas;
    // The dialog is shown so that its lists are laid out and clicks at item rectangles reach real
    // rows. ListBox2 holds the frames and ListBox1 the slots.
    Dialogo(const fs::path& doc) : d(ventana::LeerMarcos(doc), &ui) {
        d.show();
        marcos = d.findChild<QListWidget*>("ListBox2");
        horas = d.findChild<QListWidget*>("ListBox1");
    }
    QString Etiqueta(const char* n) { return d.findChild<QLabel*>(n)->text(); }
    // Clicks the centre of a frame row inside the list's viewport. With Qt::ControlModifier, an
    // extended-selection list toggles that row and keeps the rest.
    void Clic(int fila, Qt::KeyboardModifiers m = {}) {
        const QRect r = marcos->visualItemRect(marcos->item(fila));
        QTest::mouseClick(marcos->viewport(), Qt::LeftButton, m, r.center());
    }
    void Continuar() { QTest::mouseClick(d.findChild<QPushButton*>("BitBtnContinuar"), Qt::LeftButton); }
};

}  // namespace

class PruebaPlantillas : public QObject {
    Q_OBJECT
private slots:
    // Checks the fixed layout: exact pixel rectangles of both lists, a hidden template combo box,
    // a bold default Continuar button with an icon, and the colours of the labels.
    void aspecto() {
        QTemporaryDir dir;
        Dialogo t(Documento(dir, kMarcos, kTramos));
        QCOMPARE(t.d.windowTitle(), QStringLiteral("Planillas, Marcos o Jornadas Horarias"));
        QVERIFY(!(t.d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QCOMPARE(t.marcos->geometry(), QRect(16, 103, 127, 45));
        QCOMPARE(t.horas->geometry(), QRect(152, 103, 193, 146));
        QCOMPARE(t.marcos->selectionMode(), QAbstractItemView::ExtendedSelection);
        QVERIFY(t.d.findChild<QComboBox*>("ComboBoxPlantilla")->isHidden());
        auto* continuar = t.d.findChild<QPushButton*>("BitBtnContinuar");
        QCOMPARE(continuar->text(), QStringLiteral("Continuar"));
        QVERIFY(continuar->isDefault() && continuar->font().bold() && !continuar->icon().isNull());
        QCOMPARE(t.d.findChild<QLabel*>("LabelSelec")->palette().color(QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(t.d.findChild<QLabel*>("LabelMarcos")->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
        QVERIFY(t.d.findChild<QLabel*>("LabelNombre")->font().underline());
        // Tab order.
        ComprobarOrdenTab({continuar, t.d.findChild<QComboBox*>("ComboBoxPlantilla"), t.horas, t.marcos});
    }

    void llenado_y_detalle() {
        QTemporaryDir dir;
        Dialogo t(Documento(dir, kMarcos, kTramos));
        // Every record gets a row, so the duplicated code MA appears twice, in document order.
        QCOMPARE(Textos(t.marcos), (QStringList{"MA", "TARDE_LARGO", "MA", "NOC"}));
        QVERIFY(t.marcos->selectedItems().isEmpty());
        // The first code's details: of the two records with that code, the
        // later one; the slots of both, in document order.
        QCOMPARE(t.Etiqueta("LabelNombre"), QStringLiteral("Ma\u00f1ana bis"));
        QCOMPARE(t.Etiqueta("LabelPlanFec1"), QStringLiteral("01/01/2027"));
        QCOMPARE(Textos(t.horas), (QStringList{"08:00-09:00", "09:00-10:00"}));

        // TARDE_LARGO has one record and one slot, so its name, end date and slot list all come
        // from that entry.
        t.Clic(1);
        QCOMPARE(t.Etiqueta("LabelNombre"), QStringLiteral("Tarde"));
        QCOMPARE(t.Etiqueta("LabelPlanFec2"), QStringLiteral("31/12/2026"));
        QCOMPARE(Textos(t.horas), QStringList{"16:00-17:00"});
        // Ctrl+click on the selected entry deselects it and still shows it.
        t.Clic(3);
        // The plain click before leaves row 3 as the only selection. This Ctrl+click adds row 1,
        // and the next one removes it again while row 3 stays.
        t.Clic(1, Qt::ControlModifier);
        QVERIFY(t.marcos->item(1)->isSelected());
        t.Clic(1, Qt::ControlModifier);
        QVERIFY(!t.marcos->item(1)->isSelected());
        QVERIFY(t.marcos->item(3)->isSelected());
        QCOMPARE(t.Etiqueta("LabelNombre"), QStringLiteral("Tarde"));
    }

    // The result follows the list order, whatever the order of the clicks;
    // each code becomes exactly 10 characters.
    void eleccion_valida() {
        QTemporaryDir dir;
        Dialogo t(Documento(dir, kMarcos, kTramos));
        t.Clic(3);
        t.Clic(1, Qt::ControlModifier);
        // Rows 1 and 3 are selected, two of four, which is accepted: the dialog hides and records
        // no message.
        t.Continuar();
        QVERIFY(!t.d.isVisible());
        QVERIFY(t.d.SeleccionValida());
        // TARDE_LARGO has 11 characters and loses its last. NOC gains seven spaces. The two pieces
        // are joined with nothing between them.
        QCOMPARE(t.d.MarcosSeleccionados(), std::string("TARDE_LARG") + "NOC       ");
        QVERIFY(t.registro.mensajes.empty());

        Dialogo uno(Documento(dir, kMarcos, kTramos));
        // Row 2 is the second MA record, and the result carries only its code.
        uno.Clic(2);
        uno.Continuar();
        QVERIFY(uno.d.SeleccionValida());
        QCOMPARE(uno.d.MarcosSeleccionados(), std::string("MA        "));
    }

    void eleccion_no_valida() {
        QTemporaryDir dir;
        const fs::path doc = Documento(dir, kMarcos, kTramos);
        {
            Dialogo t(doc);
            // With three rows selected, the dialog gives the too-many message and no valid result,
            // where two passed in eleccion_valida.
            t.Clic(0);
            t.Clic(1, Qt::ControlModifier);
            t.Clic(3, Qt::ControlModifier);
            t.Continuar();
            QVERIFY(!t.d.SeleccionValida());
            QCOMPARE(t.registro.mensajes, std::vector<std::string>{core::mensajes::kDemasiadosMarcos});
        }
        {
            Dialogo t(doc);
            // Nothing is selected here, so the message asks for at least one frame. SinOpciones
            // stays false because there were frames to choose from.
            t.d.close();  // the close box takes the same road
            QVERIFY(!t.d.SeleccionValida());
            QVERIFY(!t.d.Resultado().SinOpciones);
            QCOMPARE(t.registro.mensajes, std::vector<std::string>{core::mensajes::kAlMenosUnMarco});
        }
        {
            Dialogo t(doc);
            t.Clic(0);
            // With one row selected, Esc ends the dialog as Continuar would: it hides and returns
            // one valid, padded code.
            QTest::keyClick(&t.d, Qt::Key_Escape);  // and so does Esc
            QVERIFY(!t.d.isVisible());
            QVERIFY(t.d.SeleccionValida());
            QCOMPARE(t.d.MarcosSeleccionados(), std::string("MA        "));
        }
    }

    // A single slot record: no slot list for any frame.
    // A long name shows only whole lines inside its label, the last one ending
    // in an ellipsis; the tooltip holds the whole name.
    void nombre_largo_recortado() {
        QTemporaryDir dir;
        const std::string largo = "Jornada reducida de junio con horario especial de tarde";
        // Two frames with empty dates; two are needed because a single frame leaves the list
        // empty, as sin_opciones shows.
        Dialogo t(Documento(dir, {{"A", largo, "", ""}, {"B", "Corto", "", ""}}, kTramos));
        t.Clic(0);
        auto* etiqueta = t.d.findChild<QLabel*>("LabelNombre");
        const QString texto = etiqueta->text();
        QCOMPARE(etiqueta->toolTip(), QString::fromStdString(largo));
        QVERIFY2(texto.endsWith(QChar(0x2026)), qPrintable(texto));
        const QFontMetrics m(etiqueta->font());
        // The label's height must hold every line at the font's line spacing, and no line may be
        // wider than the label.
        QVERIFY2((texto.count('\n') + 1) * m.lineSpacing() <= etiqueta->height(), qPrintable(texto));
        for (const QString& linea : texto.split('\n')) QVERIFY(m.horizontalAdvance(linea) <= etiqueta->width());
        // Clicking the short name replaces the cut text whole.
        t.Clic(1);
        QCOMPARE(etiqueta->text(), QStringLiteral("Corto"));
    }

    void un_solo_tramo() {
        QTemporaryDir dir;
        // Only the first slot row, which belongs to MA, is given, yet the list still shows all
        // four frames.
        Dialogo t(Documento(dir, kMarcos, {kTramos[0]}));
        QCOMPARE(t.marcos->count(), 4);
        QVERIFY(t.horas->count() == 0);
        t.Clic(0);
        // Even after clicking MA, the frame that owns that slot, the slot list stays empty.
        QVERIFY(t.horas->count() == 0);
    }

    // Nothing to choose from (one frame, or a document that does not load):
    // the run is told so instead of asking again without end.
    void sin_opciones() {
        QTemporaryDir dir;
        // The second path is never written, so loading it fails.
        for (const fs::path& doc : {Documento(dir, {kMarcos[0]}, kTramos), fs::path(dir.path().toStdString()) / "falta.xml"}) {
            Dialogo t(doc);
            QCOMPARE(t.marcos->count(), 0);
            QCOMPARE(t.Etiqueta("LabelNombre"), QStringLiteral("-"));
            // Continuar with no rows gives no valid result but sets SinOpciones and records no
            // message.
            t.Continuar();
            QVERIFY(!t.d.SeleccionValida());
            QVERIFY(t.d.Resultado().SinOpciones);
            QVERIFY(t.registro.mensajes.empty());
        }
    }
};

// QTEST_MAIN creates the application object the widgets need and runs each private slot as a
// separate test.
QTEST_MAIN(PruebaPlantillas)
#include "test_plantillas.moc"
