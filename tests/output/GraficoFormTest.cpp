// The chart dialog over a real answer: its fields and choices, the work
// table it fills, the layout it shows and the failures it reports.
#include "output/pe/PeFixture.h"

#include "dbutil/LocalTable.h"
#include "dbutil/OtherProgramLock.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "dialogs/RadioGroup.h"
#include "output/DescrizioneRisposta.h"
#include "output/GraficoForm.h"
#include "output/TabellaGrafico.h"
#include "output/pe/PeChart.h"
#include "output/pe/PeChartWindow.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/TempDatabase.h"

#include <QAbstractBarSeries>
#include <QApplication>
#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPieSeries>
#include <QPieSlice>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

using namespace melvorn;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;
using output::TGraficoForm;

namespace {

using Righe = std::vector<std::vector<db::Value>>;

// Expected texts, compared whole; the lone "\r" in kNessunDato is part of the text the dialog
// shows.
const QString kNessunDato = QStringLiteral("Dati non sufficienti per la creazione del grafico!\rVerificare e correggere");
const QString kNessunTipo = QStringLiteral("Selezionare il tipo grafico da visualizzare!");
const QString kPrimaXY = QStringLiteral("Impostare prima i Campi relativi alle coordinate X e Y");
const QString kBinErrata = QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato");

// A warning as the recorder stores it, with the title "Attenzione".
RecordedMessage avviso(const QString &testo) { return {Kind::Warning, QStringLiteral("Attenzione"), testo}; }

template <class W>
W *figlio(const QWidget &f, const char *nome)
{
    // Finds a child by object name; a missing one is recorded as a failure and returned as null.
    W *w = f.findChild<W *>(QString::fromLatin1(nome));
    EXPECT_NE(w, nullptr) << nome;
    return w;
}

QComboBox *comboX(const QWidget &f) { return figlio<QComboBox>(f, "ComboCampoX"); }
QComboBox *comboY(const QWidget &f) { return figlio<QComboBox>(f, "ComboCampoY"); }
QListWidget *lista(const QWidget &f) { return figlio<QListWidget>(f, "ListBoxCampi"); }
QString testo(const QWidget &f, const char *edit) { return figlio<QLineEdit>(f, edit)->text(); }
void premi(const QWidget &f, const char *pulsante) { figlio<QPushButton>(f, pulsante)->click(); }

// The user picks an item of a combo.
void scegli(QComboBox *c, const QString &voce)
{
    // Looks the item up by its text; a missing item ends only this helper, through ASSERT_GE.
    const int i = c->findText(voce);
    ASSERT_GE(i, 0) << voce.toStdString();
    c->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices. So the helper
    // emits it, making the dialog react as it would to a real pick.
    emit c->activated(i);
}

QStringList voci(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

QStringList voci(const QListWidget *l)
{
    QStringList out;
    for (int i = 0; i < l->count(); ++i)
        out << l->item(i)->text();
    return out;
}

// The user clicks an item of a radio group.
void spunta(const QWidget &f, const char *gruppo, const QString &voce)
{
    // click() on a disabled button does nothing, so picking an item of a disabled group leaves the
    // group's choice as it was.
    for (QRadioButton *b : figlio<QWidget>(f, gruppo)->findChildren<QRadioButton *>())
        if (b->text() == voce) {
            b->click();
            return;
        }
    // No button of the group has that text.
    ADD_FAILURE() << gruppo << " has no " << voce.toStdString();
}

dialogs::TRadioGroup *gruppo(const QWidget &f, const char *nome) { return figlio<dialogs::TRadioGroup>(f, nome); }

// Picks items of the selection list and confirms with OK or Cancel.
void aggiungi(const QWidget &f, const QStringList &campi, const char *conferma = "ButtonOK")
{
    // Opens the selection layout first, so the items are picked from the list as that layout fills
    // it.
    premi(f, "ButtonCampiAggiunti");
    QListWidget *l = lista(f);
    for (const QString &c : campi) {
        const auto trovati = l->findItems(c, Qt::MatchExactly);
        // Each name must match exactly one item.
        ASSERT_EQ(trovati.size(), 1) << c.toStdString();
        trovati.front()->setSelected(true);
    }
    premi(f, conferma);
}

QStringList righeTabella(const QString &cartella, const QString &nome)
{
    // Reads the work table the dialog writes. Each row becomes label|series|value, with the value
    // passed through db::displayText, which writes 300.5 as "300,5".
    db::LocalTable t(cartella, nome);
    t.open();
    QStringList out;
    for (const auto &r : t.rows())
        out << r.at(0).toString() + QLatin1Char('|') + r.at(1).toString() + QLatin1Char('|') + db::displayText(r.at(2));
    t.close();
    return out;
}

QStringList categorie(QChart *chart) { return pe::chartLabels(*chart); }

// Per series of a bar chart: its label and its values in label order.
QStringList barre(QChart *chart)
{
    QStringList out;
    // Only the first series is read; a chart whose first series is not a bar series yields an
    // empty list.
    auto *s = qobject_cast<QAbstractBarSeries *>(chart->series().value(0));
    if (!s)
        return out;
    for (QBarSet *b : s->barSets()) {
        QStringList valori;
        for (int i = 0; i < b->count(); ++i)
            valori << QString::number(b->at(i));
        out << b->label() + QLatin1Char(':') + valori.join(QLatin1Char(' '));
    }
    return out;
}

// Each test builds the VENDITE table in a fresh database and opens the dialog over an answer read
// from it.
class GraficoFormTest : public test::PeFixture
{
protected:
    void SetUp() override
    {
        test::PeFixture::SetUp();
        // The rows give two Gennaio rows to sum, a NULL RESI in Gennaio, a NULL IMPORTO in
        // Febbraio, and a memo and a boolean column.
        tmp.exec({QStringLiteral("CREATE TABLE VENDITE (ID INTEGER NOT NULL PRIMARY KEY, MESE VARCHAR(30), "
                                 "GIORNO DATE, ORA TIME, MOMENTO TIMESTAMP, PEZZI INTEGER, RESI SMALLINT, "
                                 "IMPORTO NUMERIC(15,2), PESO DOUBLE PRECISION, NOTE BLOB SUB_TYPE TEXT, "
                                 "ATTIVO BOOLEAN)"),
                  QStringLiteral("INSERT INTO VENDITE VALUES (1, 'Marzo', '2024-03-10', '08:30', "
                                 "'2024-03-10 08:30', 30, 1, 300.50, 1.5, 'a', TRUE)"),
                  QStringLiteral("INSERT INTO VENDITE VALUES (2, 'Gennaio', '2024-01-05', '09:00', "
                                 "'2024-01-05 09:00', 10, NULL, 100.25, 2.25, NULL, FALSE)"),
                  QStringLiteral("INSERT INTO VENDITE VALUES (3, 'Febbraio', '2024-02-07', '10:15', "
                                 "'2024-02-07 10:15', 20, 2, NULL, 3, NULL, TRUE)"),
                  QStringLiteral("INSERT INTO VENDITE VALUES (4, 'Gennaio', '2024-01-20', '11:00', "
                                 "'2024-01-20 11:00', 5, 1, 50, 0.5, NULL, TRUE)")});
    }

    // The answer of the select as the query window describes it.
    output::DescrizioneRisposta risposta(const QString &sql)
    {
        // Runs the select in its own transaction and copies every row before committing, so the
        // lambdas below keep working after the statement is closed.
        db::Transaction tr(tmp.db());
        tr.start();
        db::Statement st(tr, sql);
        st.execute();
        output::DescrizioneRisposta d;
        // The alias serves as both field name and title, so combos and axis texts show the column
        // names.
        for (const db::ColumnInfo &c : st.columns())
            d.Campi.push_back({c.alias, c.alias, c.kind()});
        // The rows sit in a shared vector owned by both lambdas, so the description can be moved
        // into the dialog.
        auto righe = std::make_shared<Righe>();
        while (st.fetch()) {
            righe->emplace_back();
            for (int c = 0; c < st.columnCount(); ++c)
                righe->back().push_back(st.field(c).value());
        }
        st.close();
        tr.commit();
        d.LeggiTutto = [righe] { return int(righe->size()); };
        d.Valore = [righe](int r, int c) { return righe->at(std::size_t(r)).at(std::size_t(c)); };
        d.Ditta = QStringLiteral("DEMO");
        // Folders are given with backslashes and a trailing separator, as the dialog receives
        // them.
        d.DirectoryLavoro = dir.path() + QStringLiteral("\\work\\");
        d.DirectoryBin = dir.path() + QStringLiteral("\\bin\\");
        return d;
    }

    // The monthly totals: counts and integer sums are BIGINT, the amounts BCD.
    output::DescrizioneRisposta mensile()
    {
        // ORDER BY MIN(ID) puts the months in the answer order Marzo, Gennaio, Febbraio. Gennaio
        // sums rows 2 and 4 to PEZZI 15, IMPORTO 150.25 and RESI 1, since SUM skips the NULL.
        // Febbraio's only IMPORTO is NULL, so its sum is NULL.
        return risposta(QStringLiteral("SELECT MESE, SUM(PEZZI) AS PEZZI, COUNT(*) AS RIGHE, SUM(IMPORTO) AS IMPORTO, "
                                       "SUM(RESI) AS RESI FROM VENDITE GROUP BY MESE ORDER BY MIN(ID)"));
    }

    // The folder of the chart work table, under the fixture's work directory.
    QString cartella() const { return work(QStringLiteral("QUERY/RISPTMP/GRAFTMP")); }

    // The dialog shown, as the query window shows it (not waiting).
    std::unique_ptr<TGraficoForm> apri(output::DescrizioneRisposta d)
    {
        // show() rather than exec(), so the test can drive the dialog and keep going.
        auto f = std::make_unique<TGraficoForm>(nullptr, std::move(d));
        f->show();
        return f;
    }

    // The chart window opened last.
    static pe::ChartWindow *grafico()
    {
        // Null when no chart window is open; otherwise the last one in the engine's list.
        pe::ChartWindow *ultima = nullptr;
        for (QWidget *w : engineWindows())
            if (auto *c = qobject_cast<pe::ChartWindow *>(w))
                ultima = c;
        return ultima;
    }

    test::TempDatabase tmp;
};

TEST_F(GraficoFormTest, CombosOfferTheFieldsByKindAndTheAxisTextsFollowTheChoices)
{
    auto f = apri(risposta(QStringLiteral("SELECT MESE, GIORNO, ORA, MOMENTO, PEZZI, RESI, IMPORTO, PESO, NOTE, ATTIVO, "
                                          "CAST(ID AS BIGINT) AS CONTA FROM VENDITE")));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Elaborazione grafici"));
    // Memo and boolean fields label nothing.
    EXPECT_EQ(voci(comboX(*f)), (QStringList{"MESE", "GIORNO", "ORA", "MOMENTO", "PEZZI", "RESI", "IMPORTO", "PESO",
                                             "CONTA"}));
    // Nothing is picked at first, and the y combo stays empty until an x field is.
    EXPECT_EQ(comboX(*f)->currentText(), QString());
    EXPECT_EQ(comboY(*f)->count(), 0);
    EXPECT_TRUE(gruppo(*f, "RadioTipoXY")->isEnabled());
    // The three-dimensional group waits for extra series; with no kind chosen, ItemIndex is -1.
    EXPECT_FALSE(gruppo(*f, "RadioTipoXYZ")->isEnabled());
    EXPECT_EQ(gruppo(*f, "RadioTipoXY")->ItemIndex(), -1);

    scegli(comboX(*f), QStringLiteral("GIORNO"));
    // A date on x offers only the number fields for y, with nothing picked yet; the x axis text
    // takes the field's name.
    EXPECT_EQ(voci(comboY(*f)), (QStringList{"PEZZI", "RESI", "IMPORTO", "PESO", "CONTA"}));
    EXPECT_EQ(comboY(*f)->currentText(), QString());
    EXPECT_EQ(testo(*f, "EditAsseX"), QStringLiteral("GIORNO"));
    EXPECT_EQ(testo(*f, "EditAsseY"), QString());

    scegli(comboY(*f), QStringLiteral("CONTA"));
    EXPECT_EQ(testo(*f, "EditAsseY"), QStringLiteral("CONTA"));

    // A number on the x axis is no value of its own; the value chosen goes.
    scegli(comboX(*f), QStringLiteral("PEZZI"));
    // PEZZI leaves the y list, and the earlier y choice CONTA is cleared along with its axis text.
    EXPECT_EQ(voci(comboY(*f)), (QStringList{"RESI", "IMPORTO", "PESO", "CONTA"}));
    EXPECT_EQ(comboY(*f)->currentText(), QString());
    EXPECT_EQ(testo(*f, "EditAsseX"), QStringLiteral("PEZZI"));
    EXPECT_EQ(testo(*f, "EditAsseY"), QString());
    // The whole sequence raises no message.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(GraficoFormTest, ExtraSeriesAreChosenCancelledAndDroppedWithTheirLayouts)
{
    auto f = apri(mensile());
    premi(*f, "ButtonCampiAggiunti");
    // Without both axes the extra-series button only warns, and the main layout stays.
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso(kPrimaXY)}));
    EXPECT_TRUE(figlio<QWidget>(*f, "EditTitolo")->isVisible());

    scegli(comboX(*f), QStringLiteral("MESE"));
    scegli(comboY(*f), QStringLiteral("IMPORTO"));
    spunta(*f, "RadioTipoXY", QStringLiteral("A linee"));
    spunta(*f, "RadioTipoXYZ", QStringLiteral("Area")); // disabled: not taken
    EXPECT_EQ(gruppo(*f, "RadioTipoXYZ")->ItemIndex(), -1);

    // The selection layout: the other number fields, the main inputs hidden.
    premi(*f, "ButtonCampiAggiunti");
    // The selection layout moves the list to a large box. It offers the number fields other than
    // the y one, since MESE is text and IMPORTO is already the y field.
    EXPECT_EQ(lista(*f)->geometry(), QRect(8, 91, 225, 200));
    EXPECT_EQ(voci(lista(*f)), (QStringList{"PEZZI", "RIGHE", "RESI"}));
    EXPECT_FALSE(comboY(*f)->isEnabled());
    EXPECT_TRUE(comboX(*f)->isVisible());
    for (const char *nascosto : {"EditTitolo", "ButtonVisualizza", "RadioTipoXY", "RadioTipoXYZ", "RadioOrientamento",
                                 "ButtonCampiAggiunti", "ButtonChiudi"})
        EXPECT_FALSE(figlio<QWidget>(*f, nascosto)->isVisible()) << nascosto;
    EXPECT_TRUE(figlio<QWidget>(*f, "ButtonOK")->isVisible());
    EXPECT_TRUE(figlio<QWidget>(*f, "ButtonCancel")->isVisible());

    // OK: the fields selected, in list order.
    for (const char *c : {"RESI", "PEZZI"})
        lista(*f)->findItems(QString::fromLatin1(c), Qt::MatchExactly).front()->setSelected(true);
    // RESI was selected before PEZZI, yet the result keeps list order.
    premi(*f, "ButtonOK");
    // OK brings back the main layout, with the list showing only the chosen fields in a small box.
    // The x/y group is disabled with its "A linee" choice cleared, and the extra-series group
    // becomes usable.
    EXPECT_EQ(lista(*f)->geometry(), QRect(280, 48, 225, 65));
    EXPECT_EQ(voci(lista(*f)), (QStringList{"PEZZI", "RESI"}));
    EXPECT_TRUE(comboY(*f)->isEnabled());
    EXPECT_TRUE(figlio<QWidget>(*f, "EditTitolo")->isVisible());
    EXPECT_FALSE(figlio<QWidget>(*f, "ButtonOK")->isVisible());
    EXPECT_FALSE(gruppo(*f, "RadioTipoXY")->isEnabled());
    EXPECT_EQ(gruppo(*f, "RadioTipoXY")->ItemIndex(), -1);
    EXPECT_TRUE(gruppo(*f, "RadioTipoXYZ")->isEnabled());

    // Cancel keeps them.
    aggiungi(*f, {QStringLiteral("RIGHE")}, "ButtonCancel");
    // Cancel leaves the earlier choice and layout untouched.
    EXPECT_EQ(voci(lista(*f)), (QStringList{"PEZZI", "RESI"}));
    EXPECT_EQ(lista(*f)->geometry(), QRect(280, 48, 225, 65));
    EXPECT_TRUE(gruppo(*f, "RadioTipoXYZ")->isEnabled());

    // Another value field drops them.
    spunta(*f, "RadioTipoXYZ", QStringLiteral("Area"));
    // A new y field drops the extra series: the list empties and the x/y group is back in use.
    scegli(comboY(*f), QStringLiteral("RIGHE"));
    EXPECT_EQ(testo(*f, "EditAsseY"), QStringLiteral("RIGHE"));
    EXPECT_EQ(lista(*f)->count(), 0);
    EXPECT_TRUE(gruppo(*f, "RadioTipoXY")->isEnabled());
    EXPECT_FALSE(gruppo(*f, "RadioTipoXYZ")->isEnabled());

    // So does another x field; OK with none selected gives the x/y kinds back.
    aggiungi(*f, {QStringLiteral("IMPORTO")});
    // Selecting IMPORTO, free now that RIGHE is the y field, makes the three-dimensional group
    // usable again.
    EXPECT_EQ(gruppo(*f, "RadioTipoXYZ")->ItemIndex(), 7); // "Area" kept while its group was in use
    // A new x field empties the list just as a new y field does.
    scegli(comboX(*f), QStringLiteral("PEZZI"));
    EXPECT_EQ(lista(*f)->count(), 0);
    EXPECT_TRUE(gruppo(*f, "RadioTipoXY")->isEnabled());
    EXPECT_FALSE(gruppo(*f, "RadioTipoXYZ")->isEnabled());
    scegli(comboY(*f), QStringLiteral("IMPORTO"));
    aggiungi(*f, {QStringLiteral("RESI")});
    // Confirming with nothing selected ends extra-series use: the x/y group returns and the
    // three-dimensional choice is cleared to -1.
    aggiungi(*f, {});
    EXPECT_EQ(lista(*f)->count(), 0);
    EXPECT_TRUE(gruppo(*f, "RadioTipoXY")->isEnabled());
    EXPECT_FALSE(gruppo(*f, "RadioTipoXYZ")->isEnabled());
    EXPECT_EQ(gruppo(*f, "RadioTipoXYZ")->ItemIndex(), -1);
    // Only the first warning, from the button pressed before any axis was chosen, was recorded.
    EXPECT_EQ(recorder.messages().size(), 1u);
}

TEST_F(GraficoFormTest, VisualizzaWantsBothFieldsAndAKindOfTheGroupInUse)
{
    auto f = apri(mensile());
    spunta(*f, "RadioTipoXY", QStringLiteral("Normale"));
    // No fields at all: warned as too little data.
    premi(*f, "ButtonVisualizza");
    scegli(comboX(*f), QStringLiteral("MESE"));
    // Only x chosen: the same warning.
    premi(*f, "ButtonVisualizza");
    scegli(comboY(*f), QStringLiteral("PEZZI"));
    // Extra series: the x/y kind chosen before no longer counts.
    aggiungi(*f, {QStringLiteral("RESI")});
    // With extra series only the three-dimensional group counts, and nothing is picked there, so
    // the warning asks for a kind.
    premi(*f, "ButtonVisualizza");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{avviso(kNessunDato), avviso(kNessunDato), avviso(kNessunTipo)}));
    // None of the failures opened a window or created the work folder, so the checks run before
    // any data is written.
    EXPECT_EQ(grafico(), nullptr);
    EXPECT_FALSE(QFile::exists(cartella()));
}

TEST_F(GraficoFormTest, OrdinaFillsOnePassPerSeriesAndTheChartSumsThem)
{
    auto f = apri(mensile());
    scegli(comboX(*f), QStringLiteral("MESE"));
    scegli(comboY(*f), QStringLiteral("IMPORTO"));
    // The extras PEZZI and RIGHE follow the y field IMPORTO, and the work table holds one pass per
    // field in that order.
    aggiungi(*f, {QStringLiteral("PEZZI"), QStringLiteral("RIGHE")});
    spunta(*f, "RadioTipoXYZ", QStringLiteral("Normale"));
    spunta(*f, "RadioOrientamento", QStringLiteral("Verticale"));
    premi(*f, "ButtonVisualizza");
    ASSERT_TRUE(recorder.messages().empty()) << recorder.messages().front().text.toStdString();

    // Three rows per answer row, in pass order; a NULL sum is 0.
    EXPECT_EQ(righeTabella(cartella(), QStringLiteral("GRAFTMP.DB")),
              (QStringList{"Marzo|IMPORTO|300,5", "Gennaio|IMPORTO|150,25", "Febbraio|IMPORTO|0",
                           "Marzo|PEZZI|30", "Gennaio|PEZZI|15", "Febbraio|PEZZI|20",
                           "Marzo|RIGHE|1", "Gennaio|RIGHE|2", "Febbraio|RIGHE|1"}));
    pe::ChartWindow *w = grafico();
    ASSERT_NE(w, nullptr);
    // The axis sorts the categories alphabetically while the table keeps answer order. Each bar
    // set follows the axis, so IMPORTO reads 0 150.25 300.5.
    EXPECT_EQ(categorie(w->chart()), (QStringList{"Febbraio", "Gennaio", "Marzo"}));
    EXPECT_EQ(barre(w->chart()), (QStringList{"IMPORTO:0 150.25 300.5", "PEZZI:20 15 30", "RIGHE:1 2 1"}));
    // An empty title shows as "Senza titolo " with its trailing space.
    EXPECT_EQ(w->chart()->title(), QStringLiteral("Senza titolo "));

    // Shown again: the table replaced, not added to.
    premi(*f, "ButtonVisualizza");
    // A second show still holds nine rows, so the table is rebuilt rather than added to.
    EXPECT_EQ(righeTabella(cartella(), QStringLiteral("GRAFTMP.DB")).size(), 9);
    f->close();
    // The table of its own name stays.
    EXPECT_TRUE(QFile::exists(cartella() + QStringLiteral("/GRAFTMP.DB")));
}

TEST_F(GraficoFormTest, OriginaleNumbersTheRowsInTheAnswersOrder)
{
    tmp.exec(QStringLiteral("CREATE TABLE NUMERI (N INTEGER, NOME VARCHAR(30))"));
    // Inserts N from 1 to 150 named "Voce 151-N", so names run backwards against N and sorting by
    // name alone would reverse the answer.
    tmp.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 150) DO BEGIN "
                            "INSERT INTO NUMERI VALUES (:I, 'Voce ' || (151 - :I)); I = I + 1; END END"));
    // 99 rows need two-digit counters and 150 rows need three.
    for (const int righe : {99, 150}) {
        SCOPED_TRACE(righe);
        auto f = apri(risposta(QStringLiteral("SELECT NOME, N FROM NUMERI WHERE N <= %1 ORDER BY N").arg(righe)));
        scegli(comboX(*f), QStringLiteral("NOME"));
        scegli(comboY(*f), QStringLiteral("N"));
        spunta(*f, "RadioTipoXY", QStringLiteral("A barre"));
        spunta(*f, "RadioOrdinamento", QStringLiteral("Originale"));
        premi(*f, "ButtonVisualizza");
        QStringList attese;
        // The expected labels come from the same function and are then pinned by the literal first
        // and last labels below.
        for (int n = 1; n <= righe; ++n)
            attese << output::EtichettaOriginale(n, righe, QStringLiteral("Voce %1").arg(151 - n)) +
                          QStringLiteral("|N|%1").arg(n);
        const QStringList lette = righeTabella(cartella(), QStringLiteral("GRAFTMP.DB"));
        EXPECT_EQ(lette, attese);
        // The counter is zero-padded to the digits of the row count: row 1 of 99 is "01.", row 1
        // of 150 is "001.".
        const QString prima = righe == 99 ? QStringLiteral("01.Voce 150|N|1") : QStringLiteral("001.Voce 150|N|1");
        const QString ultima = righe == 99 ? QStringLiteral("99.Voce 52|N|99") : QStringLiteral("150.Voce 1|N|150");
        EXPECT_EQ(lette.value(0), prima);
        EXPECT_EQ(lette.value(righe - 1), ultima);
        // The counter keeps the answer's order on the axis.
        pe::ChartWindow *w = grafico();
        ASSERT_NE(w, nullptr);
        const QStringList etichette = categorie(w->chart());
        // Padded counters sort as strings in the same order as numbers, so the alphabetical axis
        // keeps the answer's order; unpadded, "10." would sort before "2.".
        ASSERT_EQ(etichette.size(), righe);
        EXPECT_EQ(etichette.front(), prima.section(QLatin1Char('|'), 0, 0));
        EXPECT_EQ(etichette.back(), ultima.section(QLatin1Char('|'), 0, 0));
        // Closes this dialog before the next row count opens another.
        f.reset();
    }
    // Padding follows the digits of the total: 1000 has four, so 7 becomes "0007", and 20000 has
    // five, which 12345 already fills.
    EXPECT_EQ(output::EtichettaOriginale(7, 1000, QStringLiteral("x")), QStringLiteral("0007.x"));
    EXPECT_EQ(output::EtichettaOriginale(12345, 20000, QStringLiteral("x")), QStringLiteral("12345.x"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(GraficoFormTest, ATableHeldByAnotherProgramIsLeftAloneAndTheNextNameIsDrawnAndDeleted)
{
    // Puts a foreign row into the default table so it can be checked unchanged at the end.
    writeChartTable(cartella(), {{"Altrui", "ALTRO", 99}});
    const QString tenuta = cartella() + QStringLiteral("/GRAFTMP.DB");
    const QString nostra = cartella() + QStringLiteral("/GRAFT01.DB");
    {
        // Another process holds the default table while the dialog runs.
        test::LockInOtherProcess altro(tenuta, false);
        ASSERT_TRUE(altro.locked());
        auto f = apri(mensile());
        scegli(comboX(*f), QStringLiteral("MESE"));
        scegli(comboY(*f), QStringLiteral("PEZZI"));
        spunta(*f, "RadioTipoXY", QStringLiteral("Normale"));
        premi(*f, "ButtonVisualizza");
        // The held name is left alone and the data go to the next name, GRAFT01.DB.
        EXPECT_EQ(righeTabella(cartella(), QStringLiteral("GRAFT01.DB")),
                  (QStringList{"Marzo|PEZZI|30", "Gennaio|PEZZI|15", "Febbraio|PEZZI|20"}));
        pe::ChartWindow *w = grafico();
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(categorie(w->chart()), (QStringList{"Febbraio", "Gennaio", "Marzo"}));
        EXPECT_EQ(barre(w->chart()), (QStringList{"PEZZI:20 15 30"}));
        // Chiudi deletes the table the dialog drew, but not the one held by the other program.
        premi(*f, "ButtonChiudi");
        EXPECT_FALSE(QFile::exists(nostra));
        EXPECT_TRUE(QFile::exists(tenuta));
    }
    // Once the other process lets go, its row is still the only one.
    EXPECT_EQ(righeTabella(cartella(), QStringLiteral("GRAFTMP.DB")), (QStringList{"Altrui|ALTRO|99"}));
    EXPECT_TRUE(recorder.messages().empty());
}

// Kind and orientation, the layout file, and what its window shows.
struct CasoLayout
{
    // True for a kind of the three-dimensional group, false for the x/y group.
    bool xyz;
    const char *tipo;
    const char *orientamento;
    // The layout file name LayoutGrafico must return.
    const char *file;
    // The Qt class name of the window's first series.
    const char *serie;
};

// The kinds "A barre", "A barre 3D" and both pie kinds use one layout file for both orientations,
// and show the same series class either way.
const CasoLayout kCasi[] = {
    {false, "Normale", "Orizzontale", "QGr01N.RPT", "QHorizontalBarSeries"},
    {false, "Normale", "Verticale", "QGr01VN.RPT", "QBarSeries"},
    {false, "Normale 3D", "Orizzontale", "QGr02N3.RPT", "QHorizontalBarSeries"},
    {false, "Normale 3D", "Verticale", "QGr02VN3.RPT", "QBarSeries"},
    {false, "A linee", "Orizzontale", "QGr03L.RPT", "QLineSeries"},
    {false, "A linee", "Verticale", "QGr03VL.RPT", "QLineSeries"},
    {false, "A barre", "Orizzontale", "QGr04B3.RPT", "QBarSeries"},
    {false, "A barre", "Verticale", "QGr04B3.RPT", "QBarSeries"},
    {false, "A torta", "Orizzontale", "QGr05T.RPT", "QPieSeries"},
    {false, "A torta", "Verticale", "QGr05T.RPT", "QPieSeries"},
    {true, "Normale", "Orizzontale", "QGr11N.RPT", "QHorizontalBarSeries"},
    {true, "Normale", "Verticale", "QGr11VN.RPT", "QBarSeries"},
    {true, "Normale 3D", "Orizzontale", "QGr12N3.RPT", "QHorizontalBarSeries"},
    {true, "Normale 3D", "Verticale", "QGr12VN3.RPT", "QBarSeries"},
    {true, "In pila", "Orizzontale", "QGr13P.RPT", "QHorizontalStackedBarSeries"},
    {true, "In pila", "Verticale", "QGr13VP.RPT", "QStackedBarSeries"},
    {true, "In pila 3D", "Orizzontale", "QGr14P3.RPT", "QHorizontalStackedBarSeries"},
    {true, "In pila 3D", "Verticale", "QGr14VP3.RPT", "QStackedBarSeries"},
    {true, "Percentuali", "Orizzontale", "QGr15P.RPT", "QHorizontalPercentBarSeries"},
    {true, "Percentuali", "Verticale", "QGr15VP.RPT", "QPercentBarSeries"},
    {true, "Percentuali 3D", "Orizzontale", "QGr16P3.RPT", "QHorizontalPercentBarSeries"},
    {true, "Percentuali 3D", "Verticale", "QGr16VP3.RPT", "QPercentBarSeries"},
    {true, "A linee", "Orizzontale", "QGr17L.RPT", "QLineSeries"},
    {true, "A linee", "Verticale", "QGr17VL.RPT", "QLineSeries"},
    {true, "Area", "Orizzontale", "QGr18A.RPT", "QAreaSeries"},
    {true, "Area", "Verticale", "QGr18VA.RPT", "QAreaSeries"},
    {true, "A barre 3D", "Orizzontale", "QGr19B.RPT", "QBarSeries"},
    {true, "A barre 3D", "Verticale", "QGr19B.RPT", "QBarSeries"},
    {true, "A torta con torte a dim. fissa", "Orizzontale", "QGr20TF.RPT", "QPieSeries"},
    {true, "A torta con torte a dim. fissa", "Verticale", "QGr20TF.RPT", "QPieSeries"},
    {true, "A torta con torte a dim. proporz.", "Orizzontale", "QGr21TP.RPT", "QPieSeries"},
    {true, "A torta con torte a dim. proporz.", "Verticale", "QGr21TP.RPT", "QPieSeries"},
};

TEST_F(GraficoFormTest, EveryKindAndOrientationShowsItsLayout)
{
    auto f = apri(mensile());
    scegli(comboX(*f), QStringLiteral("MESE"));
    scegli(comboY(*f), QStringLiteral("PEZZI"));
    // Axis texts typed by hand replace the ones the combos filled; the z text becomes the legend
    // title.
    figlio<QLineEdit>(*f, "EditAsseX")->setText(QStringLiteral("Mese"));
    figlio<QLineEdit>(*f, "EditAsseZ")->setText(QStringLiteral("Serie dell'anno"));
    bool conAggiunti = false;
    for (const CasoLayout &c : kCasi) {
        SCOPED_TRACE(std::string(c.tipo) + " " + c.orientamento);
        const auto *g = gruppo(*f, c.xyz ? "RadioTipoXYZ" : "RadioTipoXY");
        // LayoutGrafico takes the item's index within the group, so the index is looked up by the
        // item text.
        const int tipo = int(g->Items().indexOf(QString::fromUtf8(c.tipo)));
        EXPECT_EQ(output::LayoutGrafico(c.xyz, tipo, QString::fromLatin1(c.orientamento) == "Verticale"),
                  QString::fromLatin1(c.file));
        // The table lists every x/y case before the three-dimensional ones, so RESI is added once,
        // at the first three-dimensional case, and stays for the rest.
        if (c.xyz != conAggiunti) {
            aggiungi(*f, {QStringLiteral("RESI")});
            conAggiunti = true;
        }
        spunta(*f, c.xyz ? "RadioTipoXYZ" : "RadioTipoXY", QString::fromUtf8(c.tipo));
        spunta(*f, "RadioOrientamento", QString::fromLatin1(c.orientamento));
        premi(*f, "ButtonVisualizza");
        pe::ChartWindow *w = grafico();
        ASSERT_NE(w, nullptr);
        QChart *chart = w->chart();
        ASSERT_FALSE(chart->series().isEmpty());
        EXPECT_STREQ(chart->series().front()->metaObject()->className(), c.serie);
        EXPECT_EQ(chart->title(), QStringLiteral("Senza titolo "));
        EXPECT_EQ(pe::legendTitle(*chart), QStringLiteral("Asse Z: Serie dell'anno"));
        const QString cls = QString::fromLatin1(c.serie);
        if (cls == QStringLiteral("QPieSeries")) {
            QStringList fette;
            for (QAbstractSeries *s : chart->series())
                for (QPieSlice *p : static_cast<QPieSeries *>(s)->slices())
                    fette << s->name() + QLatin1Char(':') + p->label() + QLatin1Char('=') + QString::number(p->value());
            // An x/y pie is one unnamed series with a slice per month. A three-dimensional pie is
            // one pie per month, named after it, with a slice per series.
            if (!c.xyz)
                EXPECT_EQ(fette, (QStringList{":Febbraio=20", ":Gennaio=15", ":Marzo=30"}));
            else
                EXPECT_EQ(fette, (QStringList{"Febbraio:PEZZI=20", "Febbraio:RESI=2", "Gennaio:PEZZI=15",
                                              "Gennaio:RESI=1", "Marzo:PEZZI=30", "Marzo:RESI=1"}));
        } else {
            EXPECT_EQ(categorie(chart), (QStringList{"Febbraio", "Gennaio", "Marzo"}));
            QStringList titoli;
            for (QAbstractAxis *a : chart->axes())
                titoli << pe::axisTitle(*chart, a->orientation());
            // Sorted because the test does not rely on the order of the chart's axes; the y title
            // comes from the text the y combo filled.
            titoli.sort();
            EXPECT_EQ(titoli, (QStringList{"Asse X: Mese", "Asse Y: PEZZI"}));
            const QStringList attese = c.xyz ? QStringList{"PEZZI:20 15 30", "RESI:2 1 1"}
                                             : QStringList{"PEZZI:20 15 30"};
            // Only bar series are read back; line and area series are checked by class alone.
            if (cls.contains(QStringLiteral("Bar"))) {
                EXPECT_EQ(barre(chart), attese);
            }
        }
        // Each window is deleted so windows do not pile up over the cases.
        delete w;
    }
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(GraficoFormTest, TheWindowIsAChildOfTheModalDialogAndSavesOnePage)
{
    auto f = std::make_unique<TGraficoForm>(nullptr, mensile());
    QPointer<pe::ChartWindow> w;
    QWidget *focoTitolo = nullptr;
    {
        // The script acts on the dialog while exec() waits, as a user would in the modal dialog.
        test::ModalScript script([&](QWidget *d) {
            premi(*d, "ButtonTitolo");
            focoTitolo = d->focusWidget(); // the focus it takes once active
            scegli(comboX(*d), QStringLiteral("MESE"));
            scegli(comboY(*d), QStringLiteral("IMPORTO"));
            figlio<QLineEdit>(*d, "EditTitolo")->setText(QStringLiteral("Vendite dell'anno"));
            spunta(*d, "RadioTipoXY", QStringLiteral("Normale"));
            premi(*d, "ButtonVisualizza");
            w = grafico();
            // Usable while the dialog waits.
            EXPECT_TRUE(w && w->isVisible() && w->isEnabled());
            // Rejecting ends exec() once the window has been checked.
            static_cast<QDialog *>(d)->reject();
        });
        f->exec();
    }
    EXPECT_EQ(focoTitolo, f->findChild<QWidget *>(QStringLiteral("EditTitolo")));
    ASSERT_FALSE(w.isNull());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("STAMPA GRAFICO"));
    // The window is the dialog's child, so destroying the dialog destroys it too, as the QPointer
    // turning null below shows.
    EXPECT_EQ(w->parentWidget(), f.get());
    EXPECT_EQ(w->pos(), QPoint(80, 100));
    EXPECT_EQ(w->size(), QSize(550, 350));
    EXPECT_EQ(w->chart()->title(), QStringLiteral("Vendite dell'anno"));

    const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
    // The saved chart fits on one page and carries the title's words.
    savePdf(w, pdf);
    EXPECT_EQ(test::pdfPages(pdf), QStringLiteral("1"));
    EXPECT_TRUE(test::pdfWords(pdf).contains(QStringLiteral("dell'anno")));

    f.reset();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(GraficoFormTest, AMissingLayoutShowsOnlyItsMessage)
{
    auto d = mensile();
    // Points the layout folder where no layout file exists.
    d.DirectoryBin = dir.path() + QStringLiteral("\\altrove\\");
    auto f = apri(std::move(d));
    scegli(comboX(*f), QStringLiteral("MESE"));
    scegli(comboY(*f), QStringLiteral("PEZZI"));
    spunta(*f, "RadioTipoXY", QStringLiteral("A torta"));
    premi(*f, "ButtonVisualizza");
    // The missing layout is reported alone, with no window and no other message.
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{avviso(kBinErrata)}));
    EXPECT_EQ(grafico(), nullptr);
}

TEST_F(GraficoFormTest, AWorkFolderThatCannotBeWrittenIsReportedAndNothingIsShown)
{
    // A regular file sits where the work folder should be, so no folder can be created under it.
    const QString file = dir.filePath(QStringLiteral("work/file"));
    QFile blocco(file);
    ASSERT_TRUE(blocco.open(QIODevice::WriteOnly));
    blocco.close();
    auto d = mensile();
    d.DirectoryLavoro = file;
    auto f = apri(std::move(d));
    scegli(comboX(*f), QStringLiteral("MESE"));
    scegli(comboY(*f), QStringLiteral("PEZZI"));
    spunta(*f, "RadioTipoXY", QStringLiteral("Normale"));
    premi(*f, "ButtonVisualizza");
    // An error titled "Errore"; the reported path adds the sub-folders to the given one with a "/"
    // and then backslashes.
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"),
                                             QStringLiteral("Impossibile preparare i dati del grafico:\r\n"
                                                            "Impossibile creare la cartella \"") +
                                                 file + QStringLiteral("/QUERY\\RISPTMP\\GRAFTMP\"")}}));
    EXPECT_EQ(grafico(), nullptr);
    f->close();
    // Closing the dialog adds no further message.
    EXPECT_EQ(recorder.messages().size(), 1u);
}

} // namespace
