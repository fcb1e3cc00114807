// Shaping a query in the query window like a user, on a real database: the
// keys of the field list with the conditions they write, selecting, COUNT
// and SUM, joining, removing and trimming tables, the lock; then running
// what was built.
#include "dialogs/EditData.h"
#include "dialogs/QRaggruppamentiForm.h"
#include "query/BloccaQForm.h"
#include "query/EditCondForm.h"
#include "query/ElabAvanForm.h"
#include "query/EliminaForm.h"
#include "query/FormuleForm.h"
#include "query/IBAggForm.h"
#include "query/IBCamVisForm.h"
#include "query/ListTabForm.h"
#include "query/ListaCampi.h"
#include "query/QueryFixture.h"
#include "query/QueryFormFixture.h"
#include "query/RangeForm.h"
#include "query/RispostaQuery.h"
#include "query/UlmDataForm.h"
#include "query/UlmIn1Form.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace melvorn::test {
namespace {

using namespace query;
using messages::Kind;
using messages::RecordedMessage;

// Returns the index of the first row whose Nome equals the name, searching the rows in order. A
// name that is not in the list records a non-fatal failure and returns -1, which callers pass on
// unchecked.
int rigaDi(const TListaCampi &campi, const QString &nome)
{
    for (int i = 0; i < campi.Righe(); ++i)
        if (campi.Riga(i).Nome == nome)
            return i;
    ADD_FAILURE() << "no row " << nome.toStdString();
    return -1;
}

// Moves the list view's current cell to the condition column of the named row, so that the key
// sent next acts on that row's condition.
void vaiA(TIBLQueryForm &f, const QString &nome)
{
    lista(f)->setCurrentIndex(f.TabIntTmp().index(rigaDi(f.TabIntTmp(), nome), TListaCampi::ColCondizione));
}

// Sends the key; a dialog that shows meanwhile fails the test (and is closed).
void tastoSenzaDialogo(TIBLQueryForm &f, Qt::Key k)
{
    // Set by the timer when any modal widget other than the form appears while the key is being
    // handled.
    bool aperto = false;
    // Polls every 5 ms. Its timeouts also run inside the nested event loop of any dialog the key
    // opens, so the dialog is found and closed and the key press can return.
    QTimer guardia;
    QObject::connect(&guardia, &QTimer::timeout, [&] {
        QWidget *m = QApplication::activeModalWidget();
        // The form itself can be the active modal widget, so it never counts as an unexpected
        // dialog.
        if (m && m != &f) {
            aperto = true;
            m->close();
        }
    });
    // Started before the key is sent, so it is already running if the key opens a modal loop.
    guardia.start(5);
    tasto(f, k);
    // Lets a pending timeout run after the key returns, catching a dialog shown through a queued
    // event.
    QApplication::processEvents();
    EXPECT_FALSE(aperto) << "a dialog showed for key " << k;
}

// The rows of the list without the main table's fields that a case leaves alone.
std::vector<RigaCampo> righeDa(const TListaCampi &campi, int da)
{
    // Copies every row, then drops the first `da` rows. For example, with 19 rows and da = 12,
    // rows numbered 13 to 19 remain.
    std::vector<RigaCampo> r = campi.TutteLeRighe();
    // The std::min keeps the erase inside the vector when the list holds fewer than `da` rows; the
    // result is then empty.
    r.erase(r.begin(), r.begin() + std::min<std::ptrdiff_t>(da, std::ptrdiff_t(r.size())));
    return r;
}

// Picks the table in the add-table dialog through the table picker.
void scegliTabella(TIBAggForm &d, const QString &tabella)
{
    // The handler is armed before ButtonTabella is pressed, because the picker opens during that
    // press.
    alProssimo<TListTabForm>([tabella](TListTabForm &p) {
        // Only an exact, unique match is accepted. An ASSERT failing here ends just this lambda,
        // and the picker is then left open.
        const QList<QListWidgetItem *> trovati = p.ListBoxTabelle->findItems(tabella, Qt::MatchExactly);
        ASSERT_EQ(trovati.size(), 1) << tabella.toStdString();
        p.ListBoxTabelle->setCurrentItem(trovati.first());
        premi(p, "ButtonApri");
    });
    premi(d, "ButtonTabella");
}

// Describes one "&Aggiungi tabella" run: the table to pick, the join mode, the link pairs and the
// linked table's fields to tick.
struct Join
{
    QString tabella;
    // The index of the radio button in RadioGroupJoin. In the join test, 1 gives a header of kind
    // 3 and a RIGHT JOIN, and 2 puts "P" in the header's condition.
    int modalita = 0; // Left, Right (con buchi), Left (con condizioni prima)
    // Pairs of main-side combo text and linked-table combo text. Each pair is added with one
    // press, and the checks test shows that adding the same pair twice removes it again.
    std::vector<std::pair<QString, QString>> coppie;
    // Names from column 0 of DBGridCampi; each one gets ticked with F3.
    QStringList campi;
};

// Links and ticks in the enlarged add-table dialog, then "&Riporta".
void impostaJoin(TIBAggForm &d, const Join &j)
{
    // The mode radio is taken by its position among the group's QRadioButton children, so modalita
    // must stay below their count.
    d.findChild<QWidget *>(QStringLiteral("RadioGroupJoin"))->findChildren<QRadioButton *>()[j.modalita]->click();
    auto *principale = figlio<QComboBox>(d, "ComboCampiPrincipale");
    auto *collegata = figlio<QComboBox>(d, "ComboCampiCollegata");
    for (const auto &[a, b] : j.coppie) {
        principale->setCurrentIndex(principale->findText(a));
        collegata->setCurrentIndex(collegata->findText(b));
        // Adds the pair currently shown in the two combos. A pair listed twice in coppie would
        // cancel itself out.
        premi(d, "ButtonAggiungiCollegamento");
    }
    auto *griglia = figlio<QTableView>(d, "DBGridCampi");
    for (const QString &campo : j.campi) {
        // Searches the field grid from row 0 for the first exact match of the name; a missing
        // field stops the join setup before "&Riporta" is pressed.
        const QModelIndexList trovati =
            griglia->model()->match(griglia->model()->index(0, 0), Qt::DisplayRole, campo, 1, Qt::MatchExactly);
        ASSERT_EQ(trovati.size(), 1) << campo.toStdString();
        griglia->setCurrentIndex(trovati.first());
        // F3 toggles the tick of the current field. A name listed twice would be ticked and then
        // unticked.
        QTest::keyClick(griglia, Qt::Key_F3);
    }
    // Accepts the dialog. The checks test shows that it warns, rather than closes, when no link or
    // no field has been given.
    premi(d, "ButtonRiporta");
}

// "&Aggiungi tabella" as a user does it.
void aggiungiTabella(TIBLQueryForm &f, const Join &j)
{
    // j is captured by copy because the handler runs later, inside the press of ButtonAggiungiT.
    alProssimo<TIBAggForm>([j](TIBAggForm &d) {
        scegliTabella(d, j.tabella);
        impostaJoin(d, j);
    });
    premi(f, "ButtonAggiungiT");
}

// The answer of "&Esegui Query": its statement and rows (cells joined by '|').
struct Esito
{
    // The statement's lines joined with '\n'; this is why the expected SQL strings are written
    // with \n between lines.
    QString sql;
    // One string per answer row, built by RigheRisposta; NULL cells appear as empty text between
    // the bars.
    QStringList righe;
};
// Runs the query built so far and captures the answer before leaving it, so every test can compare
// both the statement and the rows.
Esito esegui(TIBLQueryForm &f)
{
    premi(f, "ButtonEseguiInterrogazione");
    Esito e{f.TabRispTmp().SQL().join(QLatin1Char('\n')), RigheRisposta(f.TabRispTmp())};
    // When Panel4 is hidden, ButtonRitornaQuery brings the form back, so later steps find the
    // field list where they expect it.
    if (!figlio<QWidget>(f, "Panel4")->isVisible())
        premi(f, "ButtonRitornaQuery");
    return e;
}

using Risposta = std::function<void()>;

// Cancel in the next dialog of type D.
template <class D>
Risposta annulla()
{
    // The returned function arms the handler when it is called. Cases call it just before the key
    // that opens the dialog.
    return [] { alProssimo<D>([](D &d) { premi(d, "CancelBtn"); }); };
}

// Each test opens the query window on the fixture's database. The constructor adds MOVIMENTI,
// whose columns cover each type the keys treat differently.
class ModificaListaTest : public QueryFormTest
{
protected:
    // Creates MOVIMENTI in the tmp database, with one column of each type used by the key cases:
    // text, date, time, timestamp, small and big integers, double, scaled numeric and text blob.
    ModificaListaTest()
    {
        tmp.exec(QStringLiteral("CREATE TABLE MOVIMENTI (CODICE Integer NOT NULL PRIMARY KEY, CLIENTE Varchar(40), "
                                "DATA Date, ORA Time, DATAORA Timestamp, QTA Smallint, PREZZO Double precision, "
                                "IMPORTO Double precision, TOTALE Bigint, VALORE Numeric(12,2), NOTE Blob sub_type text)"));
        // Three rows. The first holds a doubled quote, so a condition with an escaped quote can
        // match it.
        tmp.exec({QStringLiteral("INSERT INTO MOVIMENTI VALUES (1, 'D''ANGELO', '2024-02-01', '08:00:00', "
                                 "'2024-02-01 08:30:00', 3, 100, 300, 7, 1.5, 'primo')"),
                  QStringLiteral("INSERT INTO MOVIMENTI VALUES (2, 'Rossi', '2024-02-15', '12:00:00', "
                                 "'2024-02-15 12:00:00', 2, 120.5, 1.5, 8, 2, NULL)"),
                  QStringLiteral("INSERT INTO MOVIMENTI VALUES (3, 'Bianchi', '2024-03-01', '17:45:00', "
                                 "'2024-03-01 00:00:00', 1, 99, 99, 9, 3.25, 'terzo')")});
    }

    // Opens on MOVIMENTI. Tests that pass no Apertura get statements that read from ORDINI.
    Apertura movimenti()
    {
        Apertura a;
        a.tabella = QStringLiteral("MOVIMENTI");
        return a;
    }
};

// Each key on a field of each type, with the dialog's answer, and the
// condition it leaves, compared whole.
TEST_F(ModificaListaTest, KeysWriteTheirConditions)
{
    // Answers the range dialog with a lower and an upper bound. An empty bound leaves that side
    // out of the condition: ("", "100") yields only <=.
    auto range = [](const char *da, const char *a) -> Risposta {
        return [da, a] {
            alProssimo<TRangeForm>([da, a](TRangeForm &d) {
                // For date fields the date edits are the visible ones, so the bounds go there
                // instead of into Edit1 and Edit2.
                const bool date = d.EditData1->isVisibleTo(&d);
                (date ? static_cast<QLineEdit *>(d.EditData1) : d.Edit1)->setText(QString::fromUtf8(da));
                (date ? static_cast<QLineEdit *>(d.EditData2) : d.Edit2)->setText(QString::fromUtf8(a));
                premi(d, "OKBtn");
            });
        };
    };
    // Answers the single-value dialog that F10 opens for fields that are neither dates nor
    // timestamps.
    auto valore = [](const char *v) -> Risposta {
        return [v] {
            alProssimo<TUlmIn1Form>([v](TUlmIn1Form &d) {
                d.Edit1->setText(QString::fromUtf8(v));
                premi(d, "OKBtn");
            });
        };
    };
    // Answers the date dialog that F10 opens for date and timestamp fields.
    auto data = [](const char *v) -> Risposta {
        return [v] {
            alProssimo<TUlmDataForm>([v](TUlmDataForm &d) {
                d.EditData1->setText(QString::fromUtf8(v));
                premi(d, "OKBtn");
            });
        };
    };
    // Answers F7's formula dialog. An empty result name makes the condition plain CALC with no AS.
    auto formula = [](const char *testo, const char *nome) -> Risposta {
        return [testo, nome] {
            alProssimo<TFormuleForm>([testo, nome](TFormuleForm &d) {
                d.EditFormula->setText(QString::fromUtf8(testo));
                d.EditNomeCampoRisposta->setText(QString::fromUtf8(nome));
                premi(d, "OKBtn");
            });
        };
    };
    // For keys that open no dialog: F4 and F5.
    const Risposta nessuna = [] {};
    // Each case writes `prima`, sends `tasto` on `campo` and expects `dopo`. For example, F6 on
    // PREZZO with only an upper bound of 100 gives "(PREZZO<=100)". On CLIENTE the same bound is
    // quoted, a comma decimal such as "1,5" becomes 1.5, a quote becomes two, and a short date is
    // padded and widened to a four-digit year.
    const struct
    {
        const char *campo;
        const char *prima;
        Qt::Key tasto;
        Risposta risposta;
        const char *dopo;
    } casi[] = {
        {"CLIENTE", "", Qt::Key_F4, nessuna, "("},
        {"CLIENTE", "ROSSI", Qt::Key_F4, nessuna, "(ROSSI"},
        {"CLIENTE", "(CLIENTE = 'X'", Qt::Key_F4, nessuna, "(CLIENTE = 'X')"},
        {"CLIENTE", "(", Qt::Key_F5, nessuna, "(CLIENTE"},
        {"PREZZO", "", Qt::Key_F6, range("", "100"), "(PREZZO<=100)"},
        {"CLIENTE", "", Qt::Key_F6, range("", "100"), "(CLIENTE<='100')"},
        {"IMPORTO", "", Qt::Key_F6, range("1,5", ""), "(IMPORTO>=1.5)"},
        {"QTA", "", Qt::Key_F6, range("1", "5"), "(QTA>=1)AND(QTA<=5)"},
        {"TOTALE", "", Qt::Key_F6, range("7", "8"), "(TOTALE>=7)AND(TOTALE<=8)"},
        {"CLIENTE", "", Qt::Key_F6, range("D'A", "E"), "(CLIENTE>='D''A')AND(CLIENTE<='E')"},
        {"DATA", "", Qt::Key_F6, range("1/2/24", "29/2/2024"), "(DATA>='01/02/2024')AND(DATA<='29/02/2024')"},
        {"DATAORA", "", Qt::Key_F6, range("15/2/2024", ""), "(DATAORA>='15/02/2024')"},
        {"ORA", "", Qt::Key_F6, range("", "12:00"), "(ORA<='12:00')"},
        {"PREZZO", "x", Qt::Key_F6, annulla<TRangeForm>(), "x"},
        {"QTA", "", Qt::Key_F7, formula("QTA*PREZZO", "TOTALE"), "(CALC (QTA*PREZZO) AS TOTALE)"},
        {"QTA", "", Qt::Key_F7, formula("QTA+1", ""), "(CALC (QTA+1))"},
        {"DATA", "", Qt::Key_F10, data("01/02/2024"), "(DATA='01/02/2024')"},
        {"DATAORA", "", Qt::Key_F10, data("15/02/2024"), "(DATAORA='15/02/2024')"},
        {"CLIENTE", "", Qt::Key_F10, valore("D'ANGELO"), "(CLIENTE='D''ANGELO')"},
        {"IMPORTO", "", Qt::Key_F10, valore("1,5"), "(IMPORTO=1.5)"},
        {"IMPORTO", "", Qt::Key_F10, valore("PREZZO"), "(IMPORTO=PREZZO)"},
        {"TOTALE", "", Qt::Key_F10, valore("7"), "(TOTALE=7)"},
        {"ORA", "", Qt::Key_F10, valore("08:00"), "(ORA='08:00')"},
        // A decimal with a scale is no number of the keys: its value is a text.
        {"VALORE", "", Qt::Key_F10, valore("1.5"), "(VALORE='1.5')"},
        {"NOTE", "", Qt::Key_F10, valore("pri"), "(NOTE='pri')"},
        {"QTA", "y", Qt::Key_F10, annulla<TUlmIn1Form>(), "y"},
    };
    // The lambda runs on the opened form; the Apertura picks MOVIMENTI instead of the default
    // table.
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            TListaCampi &campi = f.TabIntTmp();
            // The cases share one list, so each one starts by writing its own prior condition and
            // ends by clearing it.
            for (const auto &c : casi) {
                const int r = rigaDi(campi, QString::fromUtf8(c.campo));
                ASSERT_TRUE(campi.ScriviCondizione(r, QString::fromUtf8(c.prima)));
                vaiA(f, QString::fromUtf8(c.campo));
                // Arms the dialog answer before the key, since the dialog opens while the key is
                // being handled.
                c.risposta();
                tasto(f, c.tasto);
                // Lets queued work from the key finish before the condition is read.
                QApplication::processEvents();
                EXPECT_EQ(campi.Riga(r).Condizione, QString::fromUtf8(c.dopo)) << c.campo << " key " << c.tasto;
                // F4 opens the cell editor to go on typing.
                QLineEdit *editor = nullptr;
                // The last visible line edit in the list's viewport is taken as the open cell
                // editor.
                for (QLineEdit *e : lista(f)->viewport()->findChildren<QLineEdit *>())
                    if (e->isVisible())
                        editor = e;
                // Only an F4 that opens a bracket starts the editor: for "" and "ROSSI" it does,
                // but for "(CLIENTE = 'X'", where F4 closes the bracket, it does not.
                const bool apre = c.tasto == Qt::Key_F4 && !QString::fromUtf8(c.prima).startsWith(QLatin1Char('('));
                EXPECT_EQ(editor && editor->isVisible(), apre) << c.campo << " key " << c.tasto;
                if (editor && editor->isVisible()) {
                    EXPECT_EQ(editor->text(), QString::fromUtf8(c.dopo));
                    // Escape leaves the editor, and the condition the key wrote stays; the
                    // clearing below then resets it.
                    QTest::keyClick(editor, Qt::Key_Escape);
                }
                // Clearing is asserted because a leftover condition would change the prior text of
                // the next case on the same field.
                ASSERT_TRUE(campi.ScriviCondizione(r, QString()));
            }
            // F9 takes the editor's lines as one.
            vaiA(f, QStringLiteral("QTA"));
            // The dialog shows the current condition; the text typed into it spans three lines
            // with both kinds of line break.
            alProssimo<TEditCondForm>([](TEditCondForm &d) {
                EXPECT_EQ(d.Memo1->toPlainText(), QStringLiteral("(QTA > 1)"));
                d.Memo1->setPlainText(QStringLiteral("(QTA > 1)\nAND\r\n(QTA < 4)"));
                premi(d, "ButtonOK");
            });
            // The condition is written after the handler is armed and before F9, so the dialog
            // opens on "(QTA > 1)".
            campi.ScriviCondizione(rigaDi(campi, QStringLiteral("QTA")), QStringLiteral("(QTA > 1)"));
            tasto(f, Qt::Key_F9);
            // Both "\n" and "\r\n" are dropped and nothing is put in their place, so the three
            // lines become one string.
            EXPECT_EQ(campi.Riga(rigaDi(campi, QStringLiteral("QTA"))).Condizione,
                      QStringLiteral("(QTA > 1)AND(QTA < 4)"));
            // A key pressed while typing posts what was typed first.
            const int cliente = rigaDi(campi, QStringLiteral("CLIENTE"));
            // The false argument leaves the cell editor open, as the search for a visible editor
            // below relies on.
            ASSERT_TRUE(scrivi(*lista(f), cliente, QStringLiteral("(UPPER("), false));
            QLineEdit *inCorso = nullptr;
            for (QLineEdit *e : lista(f)->viewport()->findChildren<QLineEdit *>())
                if (e->isVisible())
                    inCorso = e;
            ASSERT_NE(inCorso, nullptr);
            // F5 is sent to the editor itself. The typed "(UPPER(" is posted first, and then the
            // field name is added after it.
            QTest::keyClick(inCorso, Qt::Key_F5);
            EXPECT_EQ(campi.Riga(cliente).Condizione, QStringLiteral("(UPPER(CLIENTE"));
            // What the keys write runs.
            soloCampi(f, {"CODICE", "CLIENTE"});
            campi.ScriviCondizione(rigaDi(campi, QStringLiteral("CLIENTE")), QStringLiteral("(CLIENTE='D''ANGELO')"));
            campi.ScriviCondizione(rigaDi(campi, QStringLiteral("IMPORTO")), QStringLiteral("(IMPORTO>=1.5)"));
            campi.ScriviCondizione(rigaDi(campi, QStringLiteral("DATA")),
                                   QStringLiteral("(DATA>='01/02/2024')AND(DATA<='29/02/2024')"));
            const Esito e = esegui(f);
            // Main-table fields get the XX alias, and the day-first dates the keys wrote reach the
            // statement month-first.
            EXPECT_EQ(e.sql, QStringLiteral("SELECT\nXX.CODICE,\nXX.CLIENTE\nFROM \n\"MOVIMENTI\" XX \nWHERE \n"
                                            "((XX.CLIENTE='D''ANGELO')) and\n"
                                            "((XX.DATA>='02/01/2024')AND(XX.DATA<='02/29/2024')) and\n"
                                            "((XX.QTA > 1)AND(XX.QTA < 4)) and\n((IMPORTO>=1.5))"));
            // Only row 1 passes every condition: CLIENTE matches with its doubled quote, QTA 3
            // lies between 1 and 4, and IMPORTO 300 is at least 1.5.
            EXPECT_EQ(e.righe, QStringList{"1|D'ANGELO"});
        },
        movimenti());
    EXPECT_TRUE(aperta);
    // No key or dialog here may raise a message.
    EXPECT_TRUE(recorder.messages().empty());
}

// Checks F3 and double clicks on fields, the refusal of every key on headers and links, and the
// select-all and deselect-all buttons.
TEST_F(ModificaListaTest, SelectingAndRefusedKeys)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        {
            // The Caricamento lives only for this block, while the rows are rewritten and
            // appended; the reads below come after it ends.
            TListaCampi::Caricamento caricamento(campi);
            // Rows 1 and 2 become kinds 6 and 5, and three rows are appended: a left-join header,
            // a link holding CODCLI and a hidden linked field.
            campi.ScriviMostra(1, mostra::Affiancato);
            campi.ScriviMostra(2, mostra::MostratoAltro);
            campi.Appendi({13, QStringLiteral("CLIENTI = A"), mostra::TestataLeft, {}});
            campi.Appendi({14, QStringLiteral("A.CODICE"), mostra::Collegamento, QStringLiteral("CODCLI")});
            campi.Appendi({15, QStringLiteral("A.RAGSOC"), mostra::Nascosto, {}});
        }
        // Later checks compare the whole list with this snapshot, so any stray change on any row
        // fails them.
        const std::vector<RigaCampo> prima = campi.TutteLeRighe();
        vaiA(f, QStringLiteral("CODICE"));
        // F3 toggles between 1 and 0: the shown CODICE goes to 0, and a second F3 brings it back
        // to 1.
        tasto(f, Qt::Key_F3);
        EXPECT_EQ(campi.Riga(0).Mostra, 0);
        tasto(f, Qt::Key_F3);
        EXPECT_EQ(campi.Riga(0).Mostra, 1);
        // A double click on any cell of the row.
        const QRect cella = lista(f)->visualRect(campi.index(14, TListaCampi::ColNome));
        // The single click makes row 14 current first; the double click then shows that hidden
        // field.
        QTest::mouseClick(lista(f)->viewport(), Qt::LeftButton, {}, cella.center());
        QTest::mouseDClick(lista(f)->viewport(), Qt::LeftButton, {}, cella.center());
        EXPECT_EQ(campi.Riga(14).Mostra, 1);
        // Writing 0 back returns row 14 to its state in the snapshot, so the later comparison
        // still holds.
        campi.ScriviMostra(14, 0);
        // Kinds 6 and 5 stay; headers and links take no key.
        for (const char *nome : {"CODCLI", "CODAGE"}) {
            vaiA(f, QString::fromLatin1(nome));
            tasto(f, Qt::Key_F3);
        }
        for (const char *nome : {"CLIENTI = A", "A.CODICE"}) {
            vaiA(f, QString::fromLatin1(nome));
            for (Qt::Key k : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F5, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F10})
                tastoSenzaDialogo(f, k);
        }
        EXPECT_EQ(campi.TutteLeRighe(), prima);
        // F9 opens on any row, but a header keeps its condition.
        vaiA(f, QStringLiteral("CLIENTI = A"));
        // OK with a new text is pressed, yet the header's condition must stay as it was.
        alProssimo<TEditCondForm>([](TEditCondForm &d) {
            d.Memo1->setPlainText(QStringLiteral("P"));
            premi(d, "ButtonOK");
        });
        tasto(f, Qt::Key_F9);
        EXPECT_EQ(campi.TutteLeRighe(), prima);

        premi(f, "ButtonDeselezionaTutto");
        // Deselect-all turns every 1 into 0 and leaves the other kinds alone; select-all then
        // turns every 0 into 1, including the hidden row 14.
        std::vector<RigaCampo> atteso = prima;
        for (RigaCampo &r : atteso)
            if (r.Mostra == 1)
                r.Mostra = 0;
        EXPECT_EQ(campi.TutteLeRighe(), atteso);
        premi(f, "ButtonSelezionaTutto");
        for (RigaCampo &r : atteso)
            if (r.Mostra == 0)
                r.Mostra = 1;
        EXPECT_EQ(campi.TutteLeRighe(), atteso);
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

// Builds COUNT and SUM rows through the grouping dialog, then checks the grouped statement they
// produce.
TEST_F(ModificaListaTest, CountAndSum)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        vaiA(f, QStringLiteral("CODICE"));
        // The dialog opens with the focused field and the default name TOT. The checked box also
        // deselects every other row.
        alProssimo<dialogs::TQRaggruppamentiForm>([](dialogs::TQRaggruppamentiForm &d) {
            EXPECT_EQ(d.EditCampoFuoco->text(), QStringLiteral("CODICE"));
            EXPECT_EQ(d.EditNomeConteggi->text(), QStringLiteral("TOT"));
            d.CheckBoxDeseleziona->setChecked(true);
            d.ButtonOk->click();
        });
        premi(f, "ButtonCount");
        // The counted field is no longer shown, and its condition carries the COUNT expression
        // under the chosen name.
        EXPECT_EQ(campi.Riga(0), (RigaCampo{1, "CODICE", 0, "(CALC (COUNT(CODICE)) AS TOT)"}));
        for (int r = 1; r < campi.Righe(); ++r)
            EXPECT_EQ(campi.Riga(r).Mostra, 0) << r;
        vaiA(f, QStringLiteral("CODCLI"));
        // Showing CODCLI again makes it the only plain field, and it becomes the GROUP BY column.
        tasto(f, Qt::Key_F3);

        // SUM on another field, its name changed; Cancel writes nothing.
        vaiA(f, QStringLiteral("CONSUMO"));
        alProssimo<dialogs::TQRaggruppamentiForm>([](dialogs::TQRaggruppamentiForm &d) {
            // The default name offered here is VALORE; it is replaced before OK.
            EXPECT_EQ(d.EditNomeConteggi->text(), QStringLiteral("VALORE"));
            d.EditNomeConteggi->setText(QStringLiteral("CONSUMI"));
            d.ButtonOk->click();
        });
        premi(f, "ButtonSum");
        EXPECT_EQ(campi.Riga(9), (RigaCampo{10, "CONSUMO", 0, "(CALC (SUM(CONSUMO)) AS CONSUMI)"}));
        vaiA(f, QStringLiteral("STATO"));
        // Cancel on STATO (row 6) must leave its condition empty.
        alProssimo<dialogs::TQRaggruppamentiForm>([](dialogs::TQRaggruppamentiForm &d) { d.ButtonCancel->click(); });
        premi(f, "ButtonCount");
        EXPECT_EQ(campi.Riga(6).Condizione, QString());

        const Esito e = esegui(f);
        // The CALC conditions become select expressions and the one shown field is grouped on.
        EXPECT_EQ(e.sql, QStringLiteral("SELECT\n (COUNT(CODICE)) AS TOT,\nXX.CODCLI,\n (SUM(CONSUMO)) AS CONSUMI\n"
                                        "FROM \n\"ORDINI\" XX \nGROUP BY\nXX.CODCLI"));
        QStringList righe = e.righe;
        // Sorted because the order of grouped rows is not fixed. Each row reads count|CODCLI|sum;
        // the customer with code 1 has two orders.
        righe.sort();
        EXPECT_EQ(righe, (QStringList{"1|2|5", "1|3|7", "1|9|1", "2|1|30"}));
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

// Joins CLIENTI in each mode and AGENTI in LEFT mode, then checks the rows written, the statement
// and the answer.
TEST_F(ModificaListaTest, AddingTablesInEachJoinMode)
{
    const struct
    {
        int modalita;
        int mostra;
        const char *condizione;
    } modi[] = {{0, 9, ""}, {1, 3, ""}, {2, 9, "P"}};
    for (const auto &m : modi) {
        // Each mode opens a fresh window, so the rows of one mode do not carry over to the next.
        const bool aperta = apri([&](TIBLQueryForm &f) {
            TListaCampi &campi = f.TabIntTmp();
            soloCampi(f, {"CODICE", "CLIENTE"});
            aggiungiTabella(f, {"CLIENTI", m.modalita, {{"CODCLI", "CODICE"}}, {"RAGSOC"}});
            aggiungiTabella(f, {"AGENTI", 0, {{"CODAGE", "CODICE"}}, {"NOME", "ZONA"}});
            // Headers read "TABLE = alias", with aliases A and B in the order the tables were
            // added. A link row has kind 8 and holds the main-side field, and ticked fields have
            // kind 1.
            EXPECT_EQ(righeDa(campi, 12), (std::vector<RigaCampo>{
                                              {13, "CLIENTI = A", m.mostra, m.condizione},
                                              {14, "A.CODICE", 8, "CODCLI"},
                                              {15, "A.RAGSOC", 1, ""},
                                              {16, "AGENTI = B", 9, ""},
                                              {17, "B.CODICE", 8, "CODAGE"},
                                              {18, "B.NOME", 1, ""},
                                              {19, "B.ZONA", 1, ""},
                                          }))
                << m.modalita;
            const Esito e = esegui(f);
            // Only header kind 3 produces RIGHT JOIN; mode 2 still produces LEFT JOIN.
            const QString join = m.mostra == 3 ? QStringLiteral("RIGHT JOIN") : QStringLiteral("LEFT JOIN");
            // Each earlier join is wrapped in parentheses before the next one is added.
            EXPECT_EQ(e.sql, QStringLiteral("SELECT\nXX.CODICE,\nXX.CLIENTE,\nA.RAGSOC,\nB.NOME,\nB.ZONA\nFROM \n"
                                            "(\"ORDINI\" XX \n%1 \"CLIENTI\"  A\nON ((A.CODICE=XX.CODCLI)))\n"
                                            "LEFT JOIN \"AGENTI\"  B\nON ((B.CODICE=XX.CODAGE))")
                                 .arg(join))
                << m.modalita;
            QStringList righe = e.righe;
            righe.sort();
            // With LEFT joins all five orders come back. Order 5 has no customer and order 4 has
            // no agent, so their cells are empty.
            QStringList attese{"1|Rossi Mario|Rossi S.p.A.|Neri|NORD", "2|D'ANGELO CLIENTE|Rossi S.p.A.|Gialli|SUD",
                               "3|Bianchi|Bianchi Srl|Neri|NORD", "4|Calcio Club|Calcio Club||",
                               "5|Verdi||Gialli|SUD"};
            // RIGHT: the customer without orders comes too, order 5 of no customer does not.
            if (m.mostra == 3)
                attese = QStringList{"1|Rossi Mario|Rossi S.p.A.|Neri|NORD", "2|D'ANGELO CLIENTE|Rossi S.p.A.|Gialli|SUD",
                                     "3|Bianchi|Bianchi Srl|Neri|NORD", "4|Calcio Club|Calcio Club||",
                                     "||Senza Ordini||"};
            EXPECT_EQ(righe, attese) << m.modalita;
        });
        EXPECT_TRUE(aperta);
    }
    EXPECT_TRUE(recorder.messages().empty());
}

// Walks the add-table dialog through each of its refusals and its confirmation, then leaves
// without changing the list.
TEST_F(ModificaListaTest, TheAddTableDialogsChecks)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        aggiungiTabella(f, {"CLIENTI", 0, {{"CODCLI", "CODICE"}}, {"RAGSOC"}});
        const std::vector<RigaCampo> prima = campi.TutteLeRighe();
        // The one question asked here, before "Azzera collegamenti", is answered OK.
        recorder.answer(true);
        alProssimo<TIBAggForm>([&](TIBAggForm &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Aggiungi tabella - Ditta: Dell'Orto S.r.l."));
            auto *join = figlio<QWidget>(d, "GroupBoxJoin");
            // Until a table is chosen the dialog stays small: the join group is hidden and the
            // height is 120.
            EXPECT_FALSE(join->isVisible());
            EXPECT_EQ(d.height(), 120);
            // The list's fields, and the joined one, are the main side; links and headers are not.
            auto *principale = figlio<QComboBox>(d, "ComboCampiPrincipale");
            // The 12 fields of ORDINI plus A.RAGSOC give 13 entries; the CLIENTI header and the
            // A.CODICE link are left out.
            EXPECT_EQ(principale->count(), 13);
            EXPECT_EQ(principale->itemText(12), QStringLiteral("A.RAGSOC"));

            scegliTabella(d, QStringLiteral("AGENTI"));
            EXPECT_TRUE(join->isVisible());
            // Picking a table shows the join group, grows the dialog to 535 and fills the linked
            // combo and grid with the table's three fields.
            EXPECT_EQ(d.height(), 535);
            EXPECT_EQ(figlio<QLineEdit>(d, "EditNomeTabella")->text(), QStringLiteral("AGENTI"));
            auto *collegata = figlio<QComboBox>(d, "ComboCampiCollegata");
            EXPECT_EQ(collegata->count(), 3);
            auto *coppie = figlio<QTableView>(d, "DBGridCollegamenti")->model();
            auto *campiAgenti = figlio<QTableView>(d, "DBGridCampi")->model();
            EXPECT_EQ(campiAgenti->rowCount(), 3);
            EXPECT_EQ(campiAgenti->index(2, 0).data().toString(), QStringLiteral("ZONA"));
            // Fields start unticked; ZONA is row 2.
            EXPECT_EQ(campiAgenti->index(2, 1).data().toInt(), 0);

            // "&Riporta" with no link gives the first recorded warning, and the dialog stays open.
            premi(d, "ButtonRiporta");
            // A pair made twice is undone; one made once stays.
            principale->setCurrentIndex(principale->findText(QStringLiteral("CODAGE")));
            collegata->setCurrentIndex(collegata->findText(QStringLiteral("CODICE")));
            premi(d, "ButtonAggiungiCollegamento");
            premi(d, "ButtonAggiungiCollegamento");
            EXPECT_EQ(coppie->rowCount(), 0);
            premi(d, "ButtonAggiungiCollegamento");
            ASSERT_EQ(coppie->rowCount(), 1);
            EXPECT_EQ(coppie->index(0, 0).data().toString() + QLatin1Char('=') + coppie->index(0, 1).data().toString(),
                      QStringLiteral("CODAGE=CODICE"));
            // Now a link exists but no field is ticked, which gives the second warning.
            premi(d, "ButtonRiporta");
            premi(d, "ButtonSelezionaTutto");
            // Select-all ticks every field, so rows 0 and 2 each read 1.
            EXPECT_EQ(campiAgenti->index(0, 1).data().toInt() + campiAgenti->index(2, 1).data().toInt(), 2);
            premi(d, "ButtonDeselezionaTutto");
            EXPECT_EQ(campiAgenti->index(1, 1).data().toInt(), 0);
            // "Azzera collegamenti" asks first.
            premi(d, "ButtonAzzeraCollegamenti");
            EXPECT_EQ(coppie->rowCount(), 0);

            // A table joined LEFT already is refused, and the dialog forgets its table.
            scegliTabella(d, QStringLiteral("CLIENTI"));
            EXPECT_EQ(figlio<QLineEdit>(d, "EditNomeTabella")->text(), QString());
            // With no table chosen, "&Riporta" gives the last warning.
            premi(d, "ButtonRiporta");
            // Back to the small form, then out with nothing added.
            premi(d, "ButtonAnnulla");
            EXPECT_FALSE(join->isVisible());
            EXPECT_EQ(collegata->count(), 0);
            premi(d, "ButtonChiudi");
        });
        premi(f, "ButtonAggiungiT");
        // The whole list is compared with the snapshot taken after CLIENTI was added, so nothing
        // from this dialog session may reach it.
        EXPECT_EQ(campi.TutteLeRighe(), prima);
    });
    EXPECT_TRUE(aperta);
    // The messages are compared in the order the steps raised them.
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  avviso("Si prega di creare almeno un collegamento!!"),
                  avviso("Si prega di scegliere almeno un campo da visualizzare!!"),
                  {Kind::OkCancel, QStringLiteral("Conferma"), QStringLiteral("Azzero i collegamenti presenti?")},
                  avviso("Tabella gia presente nella Query!"),
                  avviso("Si prega di scegliere una tabella da collegare!!"),
              }));
}

TEST_F(ModificaListaTest, RemovingJoinedTables)
{
    // Picks the header in the removal dialog by its exact text and confirms; the handler is armed
    // before the button is pressed.
    auto elimina = [](TIBLQueryForm &f, const char *testata) {
        alProssimo<TEliminaForm>([testata](TEliminaForm &d) {
            d.EditNomeTabella->setCurrentIndex(d.EditNomeTabella->findText(QString::fromLatin1(testata)));
            premi(d, "OKBtn");
        });
        premi(f, "ButtonEliminaT");
    };
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        const std::vector<RigaCampo> iniziali = campi.TutteLeRighe();
        aggiungiTabella(f, {"AGENTI", 0, {{"CODAGE", "CODICE"}}, {"NOME", "ZONA"}});
        const std::vector<RigaCampo> conAgenti = campi.TutteLeRighe();
        // ZONE links on A.ZONA, a field of the joined AGENTI, so ZONE depends on AGENTI instead of
        // on the main table.
        aggiungiTabella(f, {"ZONE", 0, {{"A.ZONA", "CODICE"}}, {"DESCRIZIONE"}});
        EXPECT_EQ(righeDa(campi, 12), (std::vector<RigaCampo>{{13, "AGENTI = A", 9, ""},
                                                               {14, "A.CODICE", 8, "CODAGE"},
                                                               {15, "A.NOME", 1, ""},
                                                               {16, "A.ZONA", 1, ""},
                                                               {17, "ZONE = B", 9, ""},
                                                               {18, "B.CODICE", 8, "A.ZONA"},
                                                               {19, "B.DESCRIZIONE", 1, ""}}));
        const std::vector<RigaCampo> entrambe = campi.TutteLeRighe();
        const Esito e = esegui(f);
        EXPECT_TRUE(e.sql.endsWith(QStringLiteral("LEFT JOIN \"ZONE\"  B\nON ((B.CODICE=A.ZONA))"))) << e.sql.toStdString();
        // LEFT joins keep all five orders.
        EXPECT_EQ(e.righe.size(), 5);

        // ZONE hangs on AGENTI.
        elimina(f, "AGENTI = A");
        EXPECT_EQ(campi.TutteLeRighe(), entrambe);
        // A Cancel of the question, or of the dialog, removes nothing.
        recorder.answer(false);
        elimina(f, "ZONE = B");
        // Cancel in the removal dialog itself asks no question; this is why only three questions
        // are recorded in all.
        alProssimo<TEliminaForm>([](TEliminaForm &d) { premi(d, "CancelBtn"); });
        premi(f, "ButtonEliminaT");
        EXPECT_EQ(campi.TutteLeRighe(), entrambe);
        // Two OKs are queued, one for each removal that follows.
        recorder.answer({true, true});
        elimina(f, "ZONE = B");
        // Removing ZONE gives back exactly the rows that were there before it was added, numbering
        // included.
        EXPECT_EQ(campi.TutteLeRighe(), conAgenti);
        elimina(f, "AGENTI = A");
        EXPECT_EQ(campi.TutteLeRighe(), iniziali);
    });
    EXPECT_TRUE(aperta);
    const RecordedMessage domanda{Kind::OkCancel, QStringLiteral("Conferma"),
                                  QStringLiteral("Elimino la tabella e gli elementi ad essa collegata?")};
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{avviso("Cancellazione Impossibile: la tabella da eliminare\rha un "
                                                   "collegamento con una tabella presente nella query!"),
                                            domanda, domanda, domanda}));
}

// Trims the visible fields while CLIENTI is LEFT-joined, AGENTI RIGHT-joined and ZONE LEFT-joined
// on AGENTI, then checks that the AGENTI rows survive.
TEST_F(ModificaListaTest, TrimmingKeepsRightJoinedTables)
{
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        soloCampi(f, {"CODICE", "DATA"});
        // Row 3 is CLIENTE. A plain word as a condition later becomes a case-insensitive
        // containment test.
        campi.ScriviCondizione(3, QStringLiteral("rossi"));
        aggiungiTabella(f, {"CLIENTI", 0, {{"CODCLI", "CODICE"}}, {"RAGSOC", "CITTA"}});
        aggiungiTabella(f, {"AGENTI", 1, {{"CODAGE", "CODICE"}}, {"NOME", "ZONA"}});
        aggiungiTabella(f, {"ZONE", 0, {{"B.ZONA", "CODICE"}}, {"DESCRIZIONE"}});
        // A.CITTA stays in the list but is no longer shown.
        campi.ScriviMostra(rigaDi(campi, QStringLiteral("A.CITTA")), 0);

        avanzata<TIBCamVisForm>(f, "ButtonCampiVisibili", [](TIBCamVisForm &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Elaborazione Campi Visibili - Ditta: Dell'Orto S.r.l."));
            // The dialog starts small, offering only the table grid.
            EXPECT_EQ(d.size(), QSize(250, 300));
            auto *tabelle = figlio<QTableView>(d, "DBGridTabelle");
            QAbstractItemModel *m = tabelle->model();
            QStringList righe;
            for (int r = 0; r < m->rowCount(); ++r)
                righe << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 2).data().toString();
            // The RIGHT-joined table is not offered.
            EXPECT_EQ(righe, (QStringList{"ORDINI|", "CLIENTI|A", "ZONE|C"}));
            EXPECT_TRUE(tabelle->isColumnHidden(1));
            // Pressed with no table ticked, this gives the only recorded warning, and the dialog
            // stays on the tables.
            premi(d, "ButtonMostraCampi");
            for (int r : {0, 1}) {
                tabelle->setCurrentIndex(m->index(r, 0));
                QTest::keyClick(tabelle, Qt::Key_F3);
            }
            // With ORDINI and CLIENTI ticked, the dialog turns to the field grid: the table grid
            // is disabled, the button is hidden and the size becomes 640x480.
            premi(d, "ButtonMostraCampi");
            EXPECT_FALSE(tabelle->isEnabled());
            EXPECT_FALSE(figlio<QWidget>(d, "ButtonMostraCampi")->isVisible());
            EXPECT_EQ(d.size(), QSize(640, 480));
            auto *campi = figlio<QTableView>(d, "DBGridCampi");
            QAbstractItemModel *c = campi->model();
            QStringList scelte;
            for (int r = 0; r < c->rowCount(); ++r)
                scelte << c->index(r, 0).data().toString() + QLatin1Char('|') + c->index(r, 1).data().toString();
            // Kind 9 marks headers and 2 marks fields in use: shown, or with a condition as
            // CLIENTE has. Fields of a ticked table that are not in the list, such as A.NOTE and
            // A.DATAINS, appear with 0.
            EXPECT_EQ(scelte, (QStringList{"ORDINI|9", "CODICE|2", "CODCLI|1", "CODAGE|1", "CLIENTE|2", "DATA|2",
                                           "IMPORTO|1", "STATO|1", "NOTE|1", "PREZZO_MINIMO|1", "CONSUMO|1",
                                           "DESCRIZIONE|1", "Set|1", "CLIENTI = A|9", "A.CODICE|0", "A.RAGSOC|2",
                                           "A.CITTA|1", "A.NOTE|0", "A.DATAINS|0"}));
            // Leave most of the main table out; keep a field of the customer.
            premi(d, "ButtonRendiInvisibili");
            for (int r : {2, 17}) {
                campi->setCurrentIndex(c->index(r, 0));
                QTest::keyClick(campi, Qt::Key_F3);
            }
            // Fields in use and headers do not change.
            for (int r : {0, 1}) {
                campi->setCurrentIndex(c->index(r, 0));
                QTest::keyClick(campi, Qt::Key_F3);
            }
            // F3 does not change headers (9) or fields in use (2).
            EXPECT_EQ(c->index(0, 1).data().toInt(), 9);
            EXPECT_EQ(c->index(1, 1).data().toInt(), 2);
            premi(d, "ButtonAggiorna");
        });
        // CODCLI and the new A.NOTE come in unshown, A.CITTA is gone, the link and header rows are
        // kept, the AGENTI and ZONE rows are untouched, and the rows are numbered again from 1.
        EXPECT_EQ(campi.TutteLeRighe(), (std::vector<RigaCampo>{
                                            {1, "CODICE", 1, ""},
                                            {2, "CODCLI", 0, ""},
                                            {3, "CLIENTE", 0, "rossi"},
                                            {4, "DATA", 1, ""},
                                            {5, "CLIENTI = A", 9, ""},
                                            {6, "A.CODICE", 8, "CODCLI"},
                                            {7, "A.RAGSOC", 1, ""},
                                            {8, "A.NOTE", 0, ""},
                                            {9, "AGENTI = B", 3, ""},
                                            {10, "B.CODICE", 8, "CODAGE"},
                                            {11, "B.NOME", 1, ""},
                                            {12, "B.ZONA", 1, ""},
                                            {13, "ZONE = C", 9, ""},
                                            {14, "C.CODICE", 8, "B.ZONA"},
                                            {15, "C.DESCRIZIONE", 1, ""},
                                        }));
        // After the update the current cell goes back to the first row.
        EXPECT_EQ(lista(f)->currentIndex().row(), 0);
        const Esito e = esegui(f);
        EXPECT_EQ(e.sql, QStringLiteral("SELECT\nXX.CODICE,\nXX.DATA,\nA.RAGSOC,\nB.NOME,\nB.ZONA,\nC.DESCRIZIONE\n"
                                        "FROM \n((\"ORDINI\" XX \nLEFT JOIN \"CLIENTI\"  A\nON ((A.CODICE=XX.CODCLI)))\n"
                                        "RIGHT JOIN \"AGENTI\"  B\nON ((B.CODICE=XX.CODAGE)))\n"
                                        "LEFT JOIN \"ZONE\"  C\nON ((C.CODICE=B.ZONA))\nWHERE \n"
                                        "((UPPER (CAST(XX.CLIENTE AS CHARACTER(256)) ) LIKE UPPER('%rossi%')))"));
        EXPECT_EQ(e.righe, (QStringList{"1|15/03/2023|Rossi S.p.A.|Neri|NORD|Nord Italia"}));

        // "Annulla e chiudi" changes nothing.
        const std::vector<RigaCampo> prima = campi.TutteLeRighe();
        // The same steps as a trim, ended with Annulla, must leave every row as it was.
        avanzata<TIBCamVisForm>(f, "ButtonCampiVisibili", [](TIBCamVisForm &d) {
            auto *tabelle = figlio<QTableView>(d, "DBGridTabelle");
            tabelle->setCurrentIndex(tabelle->model()->index(0, 0));
            QTest::keyClick(tabelle, Qt::Key_F3);
            premi(d, "ButtonMostraCampi");
            premi(d, "ButtonRendiInvisibili");
            premi(d, "ButtonAnnulla");
        });
        EXPECT_EQ(campi.TutteLeRighe(), prima);
    });
    EXPECT_TRUE(aperta);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{avviso("Selezionare almeno una tabella per proseguire")}));
}

// Names of 31 characters, as long as the engine allows: a link, a table and
// a field that the work tables keep whole.
TEST_F(ModificaListaTest, LongNamesAreKeptWhole)
{
    // Table, link column and field each have 31 characters; the expected rows must still hold them
    // whole after both adding and trimming.
    tmp.exec(QStringLiteral("CREATE TABLE ANAGRAFICA_FORNITORI_ESTERI_UE1 (CODICE_CLIENTE_DI_RIFERIMENTO_X Integer, "
                            "RAGIONE_SOCIALE_COMPLETA_ESTESA Varchar(40), NOTA Varchar(10))"));
    tmp.exec(QStringLiteral("INSERT INTO ANAGRAFICA_FORNITORI_ESTERI_UE1 VALUES (2, 'Fornitore due', NULL)"));
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        soloCampi(f, {"CODICE"});
        aggiungiTabella(f, {"ANAGRAFICA_FORNITORI_ESTERI_UE1", 0, {{"CODCLI", "CODICE_CLIENTE_DI_RIFERIMENTO_X"}},
                            {"RAGIONE_SOCIALE_COMPLETA_ESTESA"}});
        EXPECT_EQ(righeDa(campi, 12), (std::vector<RigaCampo>{
                                          {13, "ANAGRAFICA_FORNITORI_ESTERI_UE1 = A", 9, ""},
                                          {14, "A.CODICE_CLIENTE_DI_RIFERIMENTO_X", 8, "CODCLI"},
                                          {15, "A.RAGIONE_SOCIALE_COMPLETA_ESTESA", 1, ""},
                                      }));
        // Only order 3's customer code matches the row inserted above, so the other orders get an
        // empty name.
        EXPECT_EQ(esegui(f).righe, (QStringList{"1|", "2|", "3|Fornitore due", "4|", "5|"}));

        avanzata<TIBCamVisForm>(f, "ButtonCampiVisibili", [](TIBCamVisForm &d) {
            auto *tabelle = figlio<QTableView>(d, "DBGridTabelle");
            EXPECT_EQ(tabelle->model()->index(1, 0).data().toString(), QStringLiteral("ANAGRAFICA_FORNITORI_ESTERI_UE1"));
            tabelle->setCurrentIndex(tabelle->model()->index(1, 0));
            QTest::keyClick(tabelle, Qt::Key_F3);
            premi(d, "ButtonMostraCampi");
            QAbstractItemModel *c = figlio<QTableView>(d, "DBGridCampi")->model();
            // The header, the link, the joined field and NOTA, which is not in the list.
            ASSERT_EQ(c->rowCount(), 4);
            EXPECT_EQ(c->index(2, 0).data().toString(), QStringLiteral("A.RAGIONE_SOCIALE_COMPLETA_ESTESA"));
            // The shown field counts as in use, so Aggiorna keeps it, and the rows below must come
            // out identical.
            EXPECT_EQ(c->index(2, 1).data().toInt(), 2);
            premi(d, "ButtonAggiorna");
        });
        EXPECT_EQ(righeDa(campi, 12), (std::vector<RigaCampo>{
                                          {13, "ANAGRAFICA_FORNITORI_ESTERI_UE1 = A", 9, ""},
                                          {14, "A.CODICE_CLIENTE_DI_RIFERIMENTO_X", 8, "CODCLI"},
                                          {15, "A.RAGIONE_SOCIALE_COMPLETA_ESTESA", 1, ""},
                                      }));
    });
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(ModificaListaTest, AKeyedLockRefusesTheCommands)
{
    // The text the lock row is expected to hold after locking with the key typed below; it is
    // compared exactly as written.
    const QString chiave = QStringLiteral("184 191 188 189 186 187");
    const bool aperta = apri([&](TIBLQueryForm &f) {
        TListaCampi &campi = f.TabIntTmp();
        soloCampi(f, {"CODICE", "CLIENTE"});
        aggiungiTabella(f, {"CLIENTI", 0, {{"CODCLI", "CODICE"}}, {"RAGSOC"}});
        // Ticks the lock and the keyed lock, types the key and confirms.
        avanzata<TBloccaQForm>(f, "ButtonBloccaQuery", [](TBloccaQForm &d) {
            figlio<QCheckBox>(d, "ButtonQueryBloccata")->click();
            figlio<QCheckBox>(d, "ButtonBloccoConChiave")->click();
            figlio<QLineEdit>(d, "EditChiave")->setText(QStringLiteral("ABCDEF"));
            premi(d, "ButtonOK");
        });
        // The lock appends one row, going from 15 rows to 16.
        ASSERT_EQ(campi.Righe(), 16);
        // The lock row has kind 7, carries the fixed name and keeps the encoded key as its
        // condition.
        EXPECT_EQ(campi.Riga(15), (RigaCampo{16, "QUERY BLOCCATA", 7, chiave}));
        // The current cell moves to the new lock row, whose name cell is painted magenta.
        EXPECT_EQ(lista(f)->currentIndex().row(), 15);
        EXPECT_EQ(coloreCella(*lista(f), campi.index(15, TListaCampi::ColNome)), QColor(255, 0, 255));
        const std::vector<RigaCampo> bloccate = campi.TutteLeRighe();

        // Each of these buttons must leave the rows untouched while the query is locked; the
        // warnings they give are counted in the final check.
        for (const char *comando : {"ButtonSelezionaTutto", "ButtonDeselezionaTutto", "ButtonAggiungiT",
                                    "ButtonEliminaT"})
            premi(f, comando);
        vaiA(f, QStringLiteral("CODICE"));
        // These keys must be refused without opening any dialog.
        for (Qt::Key k : {Qt::Key_F3, Qt::Key_F7, Qt::Key_F9})
            tastoSenzaDialogo(f, k);
        // Conditions may still be written.
        tasto(f, Qt::Key_F5);
        EXPECT_EQ(campi.Riga(0).Condizione, QStringLiteral("CODICE"));
        // Clearing the condition lets the whole list match the locked snapshot again.
        campi.ScriviCondizione(0, {});
        EXPECT_EQ(campi.TutteLeRighe(), bloccate);
        // The advanced dialog opens, but its visible-fields command is refused; Chiudi then leaves
        // it.
        alProssimo<TElabAvanForm>([](TElabAvanForm &d) {
            premi(d, "ButtonCampiVisibili");
            premi(d, "ButtonChiudi");
        });
        premi(f, "ButtonElabAvanzate");

        // The locked query runs: the lock row is no field.
        const Esito e = esegui(f);
        // The lock row adds nothing to the statement.
        EXPECT_EQ(e.sql, QStringLiteral("SELECT\nXX.CODICE,\nXX.CLIENTE,\nA.RAGSOC\nFROM \n\"ORDINI\" XX \n"
                                        "LEFT JOIN \"CLIENTI\"  A\nON ((A.CODICE=XX.CODCLI))"));
        EXPECT_EQ(e.righe.size(), 5);

        // Only the key lifts it.
        avanzata<TBloccaQForm>(f, "ButtonBloccaQuery", [](TBloccaQForm &d) {
            figlio<QLineEdit>(d, "EditChiave")->setText(QStringLiteral("ABCDEF"));
            premi(d, "ButtonAccettaChiave");
            figlio<QCheckBox>(d, "ButtonBloccoConChiave")->click();
            figlio<QCheckBox>(d, "ButtonQueryBloccata")->click();
            premi(d, "ButtonOK");
        });
        // Back to 15 rows without the lock row.
        EXPECT_EQ(campi.Righe(), 15);
        premi(f, "ButtonSelezionaTutto");
        // Select-all works again: row 4 (DATA, unshown since soloCampi) becomes 1.
        EXPECT_EQ(campi.Riga(4).Mostra, 1);
    });
    EXPECT_TRUE(aperta);
    const RecordedMessage bloccata = avviso("Attenzione: operazione non possibile, la Query è bloccata!");
    // Five identical lock warnings, in the order they were raised, and no other message.
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{bloccata, bloccata, bloccata, bloccata, bloccata}));
}

} // namespace
} // namespace melvorn::test
