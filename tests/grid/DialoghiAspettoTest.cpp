// The layout dialogs: customising the stored rows, "Aspetto Base" and
// "Acq. aspetto da", driven through their widgets; STOASP1 and STOPOS1
// compared row by row.
#include "dialogs/RadioGroup.h"
#include "grid/AcqAspettoDaKVTGridForm.h"
#include "grid/AvKVTGrForm.h"
#include "grid/PKVTGridForm.h"
#include "grid/RKVTGridForm.h"

#include "GridFixture.h"
#include "support/TestiTagliati.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>

using namespace melvorn;
using namespace melvorn::test;
using melvorn::messages::Kind;
using melvorn::messages::RecordedMessage;

namespace {

// The user at the modal dialogs: each step waits for the dialog of that
// name and acts on it, out of the timer so that it may open a dialog of its
// own. A dialog no step waits for is a failure (and is closed).
class Utente
{
public:
    // Polls every 5 ms from the event loop for the active modal widget, so the queued steps can
    // act while a dialog's own loop is running.
    Utente()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { guarda(); });
        m_timer.start(5);
    }
    // Every queued step must have been used when the object goes out of scope; the streamed text,
    // front() included, is evaluated only when the expectation fails, so it is reached only when
    // steps are left.
    ~Utente() { EXPECT_TRUE(m_passi.empty()) << m_passi.size() << " steps left, next " << m_passi.front().nome; }

    // Appends a step; steps are matched strictly in the order queued, each against the object name
    // of the modal widget that is active at that moment.
    void poi(const char *nome, std::function<void(QWidget *)> azione) { m_passi.push_back({nome, std::move(azione)}); }

private:
    // One expected dialog: the object name it must carry and what to do with it.
    struct Passo
    {
        std::string nome;
        std::function<void(QWidget *)> azione;
    };

    void guarda()
    {
        QWidget *modale = QApplication::activeModalWidget();
        // While a step's action is still waiting in its single-shot, further ticks do nothing, so
        // the same dialog is not served twice.
        if (!modale || m_agendo)
            return;
        if (m_passi.empty() || modale->objectName().toStdString() != m_passi.front().nome) {
            // A mismatch fails and closes the dialog. The exception is a "ColorDialog1" that
            // arrives while steps remain: it is left open and looked at again on the next tick.
            if (modale->objectName() != QLatin1String("ColorDialog1") || m_passi.empty()) {
                ADD_FAILURE() << "unexpected dialog " << modale->objectName().toStdString();
                modale->close();
            }
            return;
        }
        // The step leaves the queue before its action runs, so any nested dialog the action opens
        // is matched against the following step.
        std::function<void(QWidget *)> azione = std::move(m_passi.front().azione);
        m_passi.pop_front();
        m_agendo = true;
        // The action runs from a zero-delay single-shot rather than inside the timeout slot. If
        // the dialog was destroyed in between, the QPointer is null and the already dequeued
        // action is dropped.
        QTimer::singleShot(0, [this, modale = QPointer<QWidget>(modale), azione] {
            // This is cleared before the action, so that if the action opens another modal dialog
            // and blocks in it, the polling can still serve that dialog.
            m_agendo = false;
            if (modale)
                azione(modale);
        });
    }

    QTimer m_timer;
    std::deque<Passo> m_passi;
    bool m_agendo = false;
};

// Looks a child up by object name. A missing child records a non-fatal failure naming it, and the
// null pointer is still returned.
template <typename T>
T *figlio(QWidget *w, const char *nome)
{
    T *f = w->findChild<T *>(QString::fromLatin1(nome));
    EXPECT_NE(f, nullptr) << nome;
    return f;
}

// The rows DBGrid1 shows: every column's display text, "[colour]" for the colour.
QStringList righeDialogo(QWidget *dialogo)
{
    auto *griglia = figlio<QTableView>(dialogo, "DBGrid1");
    const QAbstractItemModel *m = griglia->model();
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList celle;
        for (int c = 0; c < m->columnCount(); ++c) {
            // Hidden columns are left out, so a line holds only what the user sees.
            if (griglia->isColumnHidden(c))
                continue;
            const QModelIndex i = m->index(r, c);
            // A cell with a background colour is shown as "[#rrggbb]", from QColor::name, in place
            // of its text. A cell without one shows its display text, so a cleared colour cell
            // comes out empty, as in "ID|ID||1".
            const std::optional<QColor> colore = sfondo(i.data(Qt::BackgroundRole));
            celle << (colore ? QLatin1Char('[') + colore->name() + QLatin1Char(']') : i.data().toString());
        }
        // Cells are joined with "|", e.g. "DESCRIZIONE|DESCRIZIONE|[#0000ff]|1".
        out << celle.join(QLatin1Char('|'));
    }
    return out;
}

int rigaDi(QWidget *dialogo, const QString &campo)
{
    const QAbstractItemModel *m = figlio<QTableView>(dialogo, "DBGrid1")->model();
    // Finds the first row whose column 0 shows the field name; when no row does, it records a
    // failure and returns -1.
    for (int r = 0; r < m->rowCount(); ++r)
        if (m->index(r, 0).data().toString() == campo)
            return r;
    ADD_FAILURE() << "no row " << campo.toStdString();
    return -1;
}

int colonnaDi(QWidget *dialogo, const char *titolo)
{
    const QAbstractItemModel *m = figlio<QTableView>(dialogo, "DBGrid1")->model();
    // Columns are found by header text, so hidden columns count too, and the result is the model's
    // column index rather than the visible position.
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == QLatin1String(titolo))
            return c;
    ADD_FAILURE() << "no column " << titolo;
    return -1;
}

// Types into a cell as the user does: F2, the text, Enter.
void scriviCella(QWidget *dialogo, const QString &campo, const char *colonna, const QString &testo)
{
    auto *griglia = figlio<QTableView>(dialogo, "DBGrid1");
    // The view gets focus first so that the key clicks below reach it.
    griglia->setFocus();
    griglia->setCurrentIndex(griglia->model()->index(rigaDi(dialogo, campo), colonnaDi(dialogo, colonna)));
    // F2 opens an editor on the current cell, as the user's edit key does.
    QTest::keyClick(griglia, Qt::Key_F2);
    // The open editor (a closed one may still wait for its deletion).
    QWidget *editor = nullptr;
    // The last visible direct child of the viewport is taken as the editor, since an editor that
    // was already closed may still sit there hidden until it is deleted.
    for (QWidget *w : griglia->viewport()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        if (w->isVisible())
            editor = w;
    // ASSERT inside a void helper only returns from the helper; the calling step goes on.
    ASSERT_NE(editor, nullptr);
    // Ctrl+A selects the old text, so the typed text replaces it rather than being added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, testo);
    // Return commits the editor's text to the model.
    QTest::keyClick(editor, Qt::Key_Return);
}

void premi(QWidget *dialogo, const char *nome) { figlio<QPushButton>(dialogo, nome)->click(); }

void scegliRiga(QWidget *dialogo, const QString &campo)
{
    auto *griglia = figlio<QTableView>(dialogo, "DBGrid1");
    // Selects the row on its colour cell, where the colour buttons act.
    griglia->setCurrentIndex(griglia->model()->index(rigaDi(dialogo, campo), colonnaDi(dialogo, "COLORECOLONNA")));
}

// Returns the first popup action whose text begins with the given start, or null when there is
// none.
QAction *voce(TKVTGrid &g, const QString &inizio)
{
    for (QAction *a : g.MenuPopup()->actions())
        if (a->text().startsWith(inizio))
            return a;
    return nullptr;
}

class LayoutDialogs : public GridTest
{
protected:
    // Returns all of a user's stored rows in every situation, ordered by situation then position,
    // one string per row with the nine columns joined by "|" and NULL shown as "null", e.g.
    // "1|ID|44|0|ID|null|1|null|ARTICOLI.ID".
    Rows aspetto(int utente = 1)
    {
        return rows(db(), QStringLiteral("SELECT CODICEUTENTE, NOMECAMPO, LARGHEZZA, POSIZIONE, NOMECOLONNA, "
                                         "ORDINAMENTO, VISIBILE, COLORECOLONNA, ORIGINE FROM STOASP1 WHERE "
                                         "CODICEUTENTE = %1 ORDER BY CODICESITUAZIONE, POSIZIONE")
                                  .arg(utente));
    }
    // Returns every STOPOS1 row, ordered by situation and then user.
    Rows posizioni()
    {
        return rows(db(), QStringLiteral("SELECT CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, INFO3 FROM STOPOS1 "
                                         "ORDER BY CODICESITUAZIONE, CODICEUTENTE"));
    }
    // A layout of another user for the grid (situation 0).
    void layoutDi(int utente, const QStringList &righe)
    {
        // Each string gives the eight values from NOMECAMPO to ORIGINE; project 534 and situation
        // 0 are fixed here.
        for (const QString &r : righe)
            tmp.exec(QStringLiteral("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO, "
                                    "LARGHEZZA, POSIZIONE, NOMECOLONNA, ORDINAMENTO, VISIBILE, COLORECOLONNA, ORIGINE) "
                                    "VALUES (534, 0, %1, %2)")
                         .arg(utente)
                         .arg(r));
    }
    // Opens the customising dialog through the grid's popup menu entry.
    void personalizza(TKVTGrid &g) { voce(g, QStringLiteral("Personalizza Griglia"))->trigger(); }
};

// ---------------------------------------------------------------- customising

TEST_F(LayoutDialogs, OnlyChiudiStoresTheEditedCaptionsColoursAndVisibility)
{
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    // The grid gets a 14-point font, so the check inside the dialog shows that the dialog keeps a
    // 10-point size of its own.
    QFont carattere = g.font();
    carattere.setPointSize(14);
    g.setFont(carattere);
    // ID is set to 44 so that its stored width can be checked against a known number; the other
    // widths are read back from the grid after the dialog closes.
    g.horizontalHeader()->resizeSection(campo(g, "ID"), 44);
    const auto w = [&](const char *nome) { return QString::number(g.LarghezzaColonna(campo(g, nome))); };
    QStringList righe;
    {
        Utente utente;
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Personalizzazione Griglia"));
            EXPECT_EQ(d->font().pointSize(), 10);
            // Titles and field names whole.
            EXPECT_EQ(testiTagliati(*d), QStringList{});
            // The layout as the grid shows it, stored first.
            righe = righeDialogo(d);
            // Field names are read-only and captions editable, and the model refuses both adding
            // and removing rows.
            auto *griglia = figlio<QTableView>(d, "DBGrid1");
            QAbstractItemModel *m = griglia->model();
            EXPECT_FALSE(m->flags(m->index(0, colonnaDi(d, "NOMECAMPO"))) & Qt::ItemIsEditable);
            EXPECT_TRUE(m->flags(m->index(0, colonnaDi(d, "NOMECOLONNA"))) & Qt::ItemIsEditable);
            EXPECT_FALSE(m->insertRow(0));
            EXPECT_FALSE(m->removeRow(0));
            // The typed caption is longer than what is kept. Both the dialog and the store keep
            // its first 31 characters, "Codice dell'articolo a magazzin".
            scriviCella(d, QStringLiteral("CODICE"), "NOMECOLONNA",
                        QStringLiteral("Codice dell'articolo a magazzino centrale"));
            // 0 in VISIBILE hides PREZZO, which titoli then lists as "[PREZZO]".
            scriviCella(d, QStringLiteral("PREZZO"), "VISIBILE", QStringLiteral("0"));
            scegliRiga(d, QStringLiteral("DESCRIZIONE"));
            // SpeedButton1 opens the colour dialog queued next, for the selected DESCRIZIONE row.
            premi(d, "SpeedButton1");
        });
        utente.poi("ColorDialog1", [](QWidget *d) {
            auto *colori = qobject_cast<QColorDialog *>(d);
            colori->setCurrentColor(QColor(0, 0, 255));
            colori->accept();
        });
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            scegliRiga(d, QStringLiteral("ID"));
            // ButtonColoreDefault clears ID's colour: its dialog cell turns empty and its stored
            // colour becomes null, while the untouched rows keep the system colour.
            premi(d, "ButtonColoreDefault");
            // The second four lines are the rows after the edits, before anything is stored.
            righe << righeDialogo(d);
            // Only Chiudi writes the edits.
            premi(d, "ButtonChiudi");
        });
        personalizza(g);
    }
    // The system window colour, in the form righeDialogo renders it.
    const QString sistema = QStringLiteral("[") + colori::toQColor(colori::clWindow, g.palette()).name() + "]";
    EXPECT_EQ(righe, (QStringList{"ID|ID|" + sistema + "|1", "CODICE|CODICE|" + sistema + "|1",
                                  "DESCRIZIONE|DESCRIZIONE|" + sistema + "|1", "PREZZO|PREZZO|" + sistema + "|1",
                                  "ID|ID||1", "CODICE|Codice dell'articolo a magazzin|" + sistema + "|1",
                                  "DESCRIZIONE|DESCRIZIONE|[#0000ff]|1", "PREZZO|PREZZO|" + sistema + "|0"}));
    const std::string larghe[] = {"44", w("CODICE").toStdString(), w("DESCRIZIONE").toStdString(),
                                  w("PREZZO").toStdString()};
    // Pure blue is stored as 16711680, that is 255 × 65536. Untouched rows store -2147483643 and
    // the cleared row stores null.
    EXPECT_EQ(aspetto(), (Rows{"1|ID|44|0|ID|null|1|null|ARTICOLI.ID",
                               "1|CODICE|" + larghe[1] + "|1|Codice dell'articolo a magazzin|null|1|-2147483643|ARTICOLI.CODICE",
                               "1|DESCRIZIONE|" + larghe[2] + "|2|DESCRIZIONE|null|1|16711680|ARTICOLI.DESCRIZIONE",
                               "1|PREZZO|" + larghe[3] + "|3|PREZZO|null|0|-2147483643|ARTICOLI.PREZZO"}));
    // The grid shows the edited rows at once.
    EXPECT_EQ(titoli(g), (QStringList{"ID", "Codice dell'articolo a magazzin", "DESCRIZIONE", "[PREZZO]"}));
    EXPECT_EQ(sfondo(g.model()->index(0, campo(g, "DESCRIZIONE")).data(Qt::BackgroundRole)), QColor(0, 0, 255));
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{});
}

// A caption the database cannot hold would be stored and shown with "?":
// it is refused naming the column, and the row keeps its caption.
TEST_F(LayoutDialogs, ACaptionOutsideTheCodePageIsRefusedNamingTheColumn)
{
    auto f = aperta();
    // The default layout is stored first, so the refused edit has a stored row it must leave
    // unchanged.
    f->riapri();
    const Rows prima = aspetto();
    QStringList righe;
    bool scritta = true;
    {
        Utente utente;
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            // setData is called directly with U+0416; its return value is the refusal checked
            // below.
            QAbstractItemModel *m = figlio<QTableView>(d, "DBGrid1")->model();
            // As the cell's editor hands it over (the test's key presses carry ASCII only).
            scritta = m->setData(m->index(rigaDi(d, QStringLiteral("CODICE")), colonnaDi(d, "NOMECOLONNA")),
                                 QStringLiteral("\u0416Cod"), Qt::EditRole);
            righe = righeDialogo(d);
            premi(d, "ButtonChiudi");
        });
        personalizza(*f->griglia);
    }
    EXPECT_FALSE(scritta);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"),
                                             QStringLiteral("Operazione fallita\r\n\r\nIl campo \"NOMECOLONNA\" contiene "
                                                            "caratteri che il database non pu\u00f2 memorizzare: \u0416")}}));
    EXPECT_EQ(righe.value(1).section(QLatin1Char('|'), 0, 1), QStringLiteral("CODICE|CODICE"));
    EXPECT_EQ(aspetto(), prima);
}

TEST_F(LayoutDialogs, ATitleBarCloseDropsTheEdits)
{
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    f->riapri(); // the default layout stored
    const Rows prima = aspetto();
    {
        Utente utente;
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            scriviCella(d, QStringLiteral("CODICE"), "NOMECOLONNA", QStringLiteral("Perso"));
            // Closing from the title bar instead of Chiudi: the typed caption is neither stored
            // nor shown on the grid.
            d->close();
        });
        personalizza(g);
    }
    EXPECT_EQ(aspetto(), prima);
    EXPECT_EQ(titoli(g), (QStringList{"ID", "CODICE", "DESCRIZIONE", "PREZZO"}));
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- Aspetto Base

TEST_F(LayoutDialogs, AspettoBaseAfterTheWarningBringsBackTheDefaultLayout)
{
    // The stored layout has sort key 10 on PREZZO and -20 on ID, plus a row of situation 13 that
    // Aspetto Base must leave alone.
    memorizza({{0, "PREZZO", 90, 0, "Prezzo", 10, 1, 255, "ARTICOLI.PREZZO"},
               {0, "ID", 40, 1, "Id", -20, 0, 0, "ARTICOLI.ID"},
               {0, "CODICE", 80, 2, "Codice", {}, 1, 0, "ARTICOLI.CODICE"},
               {0, "DESCRIZIONE", 200, 3, "Descrizione", {}, 1, 0, "ARTICOLI.DESCRIZIONE"},
               {13, "ID", 10, 0, "Altra griglia", {}, 1, 0, "ARTICOLI.ID"}});
    // One position row for situation 0 and one for situation 13.
    tmp.exec({QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, INFO3) "
                             "VALUES (534, 0, 1, 40, 30, 2)"),
              QStringLiteral("INSERT INTO STOPOS1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, POSX, POSY, INFO3) "
                             "VALUES (534, 13, 1, 5, 6, NULL)")});
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    // Keys 10 and -20 give PREZZO first, then ID descending.
    ASSERT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.PREZZO", ",ARTICOLI.ID DESC"}));
    const Rows prima = aspetto();
    const Rows posizioniPrima = posizioni();
    QString avviso;
    QStringList righe;
    {
        Utente utente;
        // Cancel changes nothing.
        utente.poi("PKVTGridForm", [](QWidget *d) { premi(d, "ButtonAspettoBase"); });
        // First round: BitBtn2 on the warning leaves both tables as they were.
        utente.poi("AvKVTGrForm", [&](QWidget *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Avviso"));
            avviso = figlio<QLabel>(d, "Label1")->text();
            premi(d, "BitBtn2");
        });
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            // Checked while the customising dialog is still open, before any Chiudi.
            EXPECT_EQ(aspetto(), prima);
            EXPECT_EQ(posizioni(), posizioniPrima);
            // An edit not yet stored goes with the layout.
            scriviCella(d, QStringLiteral("CODICE"), "NOMECOLONNA", QStringLiteral("Perso"));
            // Second round: after BitBtn1 confirms the warning, the rows are reset, and the
            // unsaved caption is dropped along with them.
            premi(d, "ButtonAspettoBase");
        });
        utente.poi("AvKVTGrForm", [](QWidget *d) { premi(d, "BitBtn1"); });
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            righe = righeDialogo(d);
            premi(d, "ButtonChiudi");
        });
        personalizza(g);
    }
    EXPECT_EQ(avviso, QStringLiteral("ATTENZIONE CON QUESTA OPERAZIONE SI PERDONO TUTTE LE PERSONALIZZAZIONI DELL'ASPETTO "
                                     "DELLA GRIGLIA.\nPREMERE CANCEL SE NON SI STA CAPENDO COSA SI STA FACENDO"));
    const auto w = [&](const char *nome) { return std::to_string(g.LarghezzaColonna(campo(g, nome))); };
    // Situation 0 comes back in the query's field order, with captions equal to field names, no
    // sort key, every column visible and the system colour. The situation-13 row stays as stored
    // and comes last because of the ORDER BY on situation.
    EXPECT_EQ(aspetto(), (Rows{"1|ID|" + w("ID") + "|0|ID|null|1|-2147483643|ARTICOLI.ID",
                               "1|CODICE|" + w("CODICE") + "|1|CODICE|null|1|-2147483643|ARTICOLI.CODICE",
                               "1|DESCRIZIONE|" + w("DESCRIZIONE") + "|2|DESCRIZIONE|null|1|-2147483643|ARTICOLI.DESCRIZIONE",
                               "1|PREZZO|" + w("PREZZO") + "|3|PREZZO|null|1|-2147483643|ARTICOLI.PREZZO",
                               "1|ID|10|0|Altra griglia|null|1|0|ARTICOLI.ID"}));
    // Situation 0's position row is deleted, while situation 13's is kept.
    EXPECT_EQ(posizioni(), (Rows{"13|1|5|6|null"}));
    EXPECT_EQ(righe.size(), 4);
    EXPECT_EQ(righe.value(1).section(QLatin1Char('|'), 0, 1), QStringLiteral("CODICE|CODICE"));
    // The default layout decides its sort mode again: one key, none stored.
    EXPECT_EQ(g.Ordinamento().Modo, 1);
    // With no stored key the grid chooses mode 1 and orders by ID alone.
    EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.ID"}));
    EXPECT_EQ(titoli(g), (QStringList{"ID", "CODICE", "DESCRIZIONE", "PREZZO"}));
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- Acq. aspetto da

struct CasoCopia
{
    // The case's name in test output, as set by PrintTo and the instantiation's name generator.
    const char *nome;
    std::vector<QString> testi; // typed in ComboUtente, then "Conferma", in turn; the last is confirmed or cancelled
    bool annulla;               // the last step presses "Annulla"
    int copiato;                // the user whose rows the own become; 0: the own stay
    int avvisi;                 // "E' necessario inserire l'id utente"
};

void PrintTo(const CasoCopia &c, std::ostream *os) { *os << c.nome; }

// Each case runs on the LayoutDialogs fixture with its own CasoCopia.
class CopyLayout : public LayoutDialogs, public ::testing::WithParamInterface<CasoCopia>
{
};

TEST_P(CopyLayout, ReplacesTheOwnLayoutOnlyWithAnotherUsersOne)
{
    const CasoCopia &c = GetParam();
    // User 2 has a full layout with two sort keys, a colour and ID hidden. User 3 has a single
    // row, and user 4 only a row of situation 5.
    layoutDi(2, {"'CODICE', 70, 0, 'Cod.', 10, 1, 255, 'ARTICOLI.CODICE'",
                 "'PREZZO', 60, 1, 'Euro', -20, 1, NULL, 'ARTICOLI.PREZZO'",
                 "'ID', 30, 2, 'N.', NULL, 0, NULL, 'ARTICOLI.ID'",
                 "'DESCRIZIONE', 150, 3, 'Articolo', NULL, 1, NULL, 'ARTICOLI.DESCRIZIONE'"});
    layoutDi(3, {"'ID', 33, 0, 'Numero', NULL, 1, NULL, 'ARTICOLI.ID'"});
    tmp.exec(QStringLiteral("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO) "
                            "VALUES (534, 5, 4, 'ID')")); // another grid's
    auto f = aperta();
    TKVTGrid &g = *f->griglia;
    // riapri stores user 1's default layout, which is the set of rows a refused or cancelled copy
    // must leave.
    f->riapri();
    const Rows propri = aspetto();
    QStringList offerti;
    {
        Utente utente;
        utente.poi("PKVTGridForm", [](QWidget *d) { premi(d, "ButtonAcqAspettoDa"); });
        utente.poi("AcqAspettoDaKVTGridForm", [&](QWidget *d) {
            EXPECT_EQ(d->windowTitle(), QStringLiteral("Informazione richiesta"));
            EXPECT_EQ(figlio<QLabel>(d, "Label1")->text(),
                      QStringLiteral("Inserire id utente da cui acquisire aspetto griglia:"));
            auto *combo = figlio<QComboBox>(d, "ComboUtente");
            // The combo's entries are recorded before anything is typed.
            for (int i = 0; i < combo->count(); ++i)
                offerti << combo->itemText(i);
            // The texts are typed and confirmed in turn within one visit of the dialog; in a
            // cancelling case the last one is followed by Annulla instead.
            for (size_t i = 0; i < c.testi.size(); ++i) {
                combo->setEditText(c.testi[i]);
                if (i + 1 == c.testi.size() && c.annulla)
                    premi(d, "ButtonAnnulla");
                else
                    premi(d, "ButtonConferma");
            }
        });
        utente.poi("PKVTGridForm", [](QWidget *d) { premi(d, "ButtonChiudi"); });
        personalizza(g);
    }
    // Only users with rows of situation 0 other than user 1 are offered; user 4's only row is of
    // situation 5.
    EXPECT_EQ(offerti, (QStringList{"2", "3"}));
    const RecordedMessage avviso{Kind::Warning, QStringLiteral("Attenzione"),
                                 QStringLiteral("E' necessario inserire l'id utente")};
    // There is one warning per confirmed text that is taken for no user id: "", "7 OR 1=1", "2.5"
    // and "99999" each give one. A text that is cancelled gives none.
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>(size_t(c.avvisi), avviso));
    if (c.copiato == 0) {
        EXPECT_EQ(aspetto(), propri);
        return;
    }
    // The expected rows are the source user's rows with the user field changed. r[0] works because
    // the user code comes first and is a single digit, 2 or 3.
    Rows attese = aspetto(c.copiato);
    for (std::string &r : attese)
        r[0] = '1';
    EXPECT_EQ(aspetto(), attese);
    // The source user keeps his rows.
    EXPECT_EQ(aspetto(c.copiato).size(), attese.size());
    if (c.copiato == 2) {
        // The copied keys are read as several keys.
        EXPECT_EQ(g.Ordinamento().Modo, 2);
        // User 2's keys, 10 on CODICE and -20 on PREZZO, are read as two keys (mode 2): CODICE
        // ascending, then PREZZO descending. ID, copied as hidden, is bracketed.
        EXPECT_EQ(f->query.SQL, (kSqlArticoli + QStringList{"ORDER BY ARTICOLI.CODICE", ",ARTICOLI.PREZZO DESC"}));
        EXPECT_EQ(titoli(g), (QStringList{"Cod.", "Euro", "[N.]", "Articolo"}));
        // The form is destroyed, and the stored rows are still the copied ones afterwards.
        f.reset();
        EXPECT_EQ(aspetto(), attese);
    }
}

// " 3 " with spaces still copies user 3, while "1", the own user, and Annulla change nothing and
// give no warning.
INSTANTIATE_TEST_SUITE_P(
    Choices, CopyLayout,
    ::testing::Values(CasoCopia{"AnotherUser", {"2"}, false, 2, 0},
                      CasoCopia{"AUserWithOneRow", {" 3 "}, false, 3, 0},
                      CasoCopia{"EmptyThenCancel", {"", ""}, true, 0, 1},
                      CasoCopia{"NotANumber", {"7 OR 1=1", "2.5", "99999", "7 OR 1=1"}, true, 0, 3},
                      CasoCopia{"TheOwnUser", {"1"}, false, 0, 0},
                      CasoCopia{"Cancel", {"2"}, true, 0, 0}),
    [](const auto &info) { return std::string(info.param.nome); });

// A typed user with no layout of this grid (one of another grid, or none at
// all): the own layout stays row for row, the dialog says so and stays open
// with the number, and the customising dialog keeps its edits.
TEST_F(LayoutDialogs, ACopyFromAUserWithoutALayoutOfTheGridChangesNothingAndSaysSo)
{
    // User 2 has a layout, user 4 only another grid's row, and user 1 an own layout that differs
    // from the default.
    layoutDi(2, {"'CODICE', 70, 0, 'Cod.', NULL, 1, NULL, 'ARTICOLI.CODICE'"});
    tmp.exec(QStringLiteral("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, NOMECAMPO) "
                            "VALUES (534, 5, 4, 'ID')")); // another grid's
    layoutDi(1, {"'PREZZO', 60, 0, 'Euro', -10, 1, 255, 'ARTICOLI.PREZZO'",
                 "'ID', 30, 1, 'N.', NULL, 1, NULL, 'ARTICOLI.ID'",
                 "'CODICE', 70, 2, 'Cod.', NULL, 0, NULL, 'ARTICOLI.CODICE'",
                 "'DESCRIZIONE', 150, 3, 'Articolo', NULL, 1, NULL, 'ARTICOLI.DESCRIZIONE'"});
    const Rows propri = aspetto();
    auto f = aperta();
    f->riapri();
    // Opening and riapri keep the own layout as stored.
    ASSERT_EQ(aspetto(), propri);
    std::vector<Rows> durante;
    QStringList rimasto, righe;
    {
        Utente utente;
        utente.poi("PKVTGridForm", [](QWidget *d) {
            // An unsaved caption edit that must survive the copies that change nothing.
            scriviCella(d, QStringLiteral("ID"), "NOMECOLONNA", QStringLiteral("Mio"));
            premi(d, "ButtonAcqAspettoDa");
        });
        utente.poi("AcqAspettoDaKVTGridForm", [&](QWidget *d) {
            auto *combo = figlio<QComboBox>(d, "ComboUtente");
            // "4" has rows of another grid only, and "-1" has no rows at all.
            for (const char *testo : {"4", "-1"}) {
                combo->setEditText(QString::fromLatin1(testo));
                premi(d, "ButtonConferma");
                // If a confirm closed the dialog, the loop stops, and the expectations on rimasto
                // and durante then fail.
                if (!d->isVisible())
                    return;
                // With the dialog still open, the typed number is still in the combo and the
                // stored rows are taken at that moment.
                rimasto << combo->currentText();
                durante.push_back(aspetto());
            }
            premi(d, "ButtonAnnulla");
        });
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            righe = righeDialogo(d);
            // A title-bar close, so the edit is dropped and the store stays as it was.
            d->close();
        });
        personalizza(*f->griglia);
    }
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("L'utente 4 non ha un aspetto di questa griglia da acquisire")},
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("L'utente -1 non ha un aspetto di questa griglia da acquisire")}}));
    EXPECT_EQ(rimasto, (QStringList{"4", "-1"}));
    EXPECT_EQ(durante, std::vector<Rows>(2, propri));
    EXPECT_EQ(righe.value(1), QStringLiteral("ID|Mio||1"));
    EXPECT_EQ(aspetto(), propri);
    EXPECT_EQ(titoli(*f->griglia), (QStringList{"Euro", "N.", "[Cod.]", "Articolo"}));
    // AzzeramentoInCorso is false after the copies that change nothing.
    EXPECT_FALSE(f->griglia->AzzeramentoInCorso);
}

TEST_F(LayoutDialogs, ACopyDropsTheDialogsEditsOfTheRowsItReplaces)
{
    layoutDi(2, {"'CODICE', 70, 0, 'Cod.', NULL, 1, NULL, 'ARTICOLI.CODICE'"});
    auto f = aperta();
    f->riapri();
    QStringList righe;
    {
        Utente utente;
        utente.poi("PKVTGridForm", [](QWidget *d) {
            // The edit on the own ID row comes before the copy that replaces that row.
            scriviCella(d, QStringLiteral("ID"), "NOMECOLONNA", QStringLiteral("Perso"));
            premi(d, "ButtonAcqAspettoDa");
        });
        utente.poi("AcqAspettoDaKVTGridForm", [](QWidget *d) {
            figlio<QComboBox>(d, "ComboUtente")->setEditText(QStringLiteral("2"));
            premi(d, "ButtonConferma");
        });
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            righe = righeDialogo(d);
            premi(d, "ButtonChiudi");
        });
        personalizza(*f->griglia);
    }
    // The own layout becomes exactly user 2's single row.
    EXPECT_EQ(aspetto(), (Rows{"1|CODICE|70|0|Cod.|null|1|null|ARTICOLI.CODICE"}));
    // The dialog shows the copied row too, without the edited ID row.
    EXPECT_EQ(righe, QStringList{"CODICE|Cod.||1"});
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(LayoutDialogs, ACopyTheDatabaseRefusesLeavesTheOwnLayoutWhole)
{
    // The caption 'Rifiuta' is what the trigger below refuses. The trigger is created after
    // riapri, so the own layout is already stored.
    layoutDi(2, {"'CODICE', 70, 0, 'Rifiuta', NULL, 1, NULL, 'ARTICOLI.CODICE'"});
    auto f = aperta();
    f->riapri();
    const Rows propri = aspetto();
    // The trigger raises the exception before any insert of that caption for user 1, so only the
    // copy's write of user 2's row into user 1's layout fails.
    tmp.exec({QStringLiteral("CREATE EXCEPTION COPIA_RIFIUTATA 'copy refused'"),
              QStringLiteral("CREATE TRIGGER STOASP1_RIFIUTA FOR STOASP1 BEFORE INSERT AS BEGIN "
                             "IF (NEW.NOMECOLONNA = 'Rifiuta' AND NEW.CODICEUTENTE = 1) THEN EXCEPTION COPIA_RIFIUTATA; END")});
    QStringList righe;
    {
        Utente utente;
        utente.poi("PKVTGridForm", [](QWidget *d) { premi(d, "ButtonAcqAspettoDa"); });
        utente.poi("AcqAspettoDaKVTGridForm", [](QWidget *d) {
            figlio<QComboBox>(d, "ComboUtente")->setEditText(QStringLiteral("2"));
            premi(d, "ButtonConferma");
        });
        utente.poi("PKVTGridForm", [&](QWidget *d) {
            righe = righeDialogo(d);
            premi(d, "ButtonChiudi");
        });
        personalizza(*f->griglia);
    }
    ASSERT_EQ(recorder.messages().size(), 1u);
    EXPECT_EQ(recorder.messages().front().kind, Kind::Error);
    // The error text begins with the fixed prefix and carries the database's exception message.
    EXPECT_TRUE(recorder.messages().front().text.startsWith(QStringLiteral("Fallito copia aspetto griglia:\r")));
    EXPECT_TRUE(recorder.messages().front().text.contains(QStringLiteral("copy refused")));
    // Not a single row of the own layout is lost or replaced by the refused copy.
    EXPECT_EQ(aspetto(), propri);
    EXPECT_EQ(righe.size(), 4);
    EXPECT_FALSE(f->griglia->AzzeramentoInCorso);
    // The grid's query is still open after the failure.
    EXPECT_TRUE(f->query.Active());
}

// User 2's workstation is saving his layout (its rows deleted and written
// again, not committed yet) when user 1 copies it: the copy takes his layout
// as it was, whole, at once; once his save is committed, the next copy takes
// the new one, whole.
TEST_F(LayoutDialogs, ACopyWhileTheOwnerSavesTakesOneOfHisLayoutsWhole)
{
    layoutDi(2, {"'CODICE', 70, 0, 'Cod.', NULL, 1, NULL, 'ARTICOLI.CODICE'",
                 "'DESCRIZIONE', 150, 1, 'Articolo', NULL, 1, NULL, 'ARTICOLI.DESCRIZIONE'"});
    const Rows vecchio = aspetto(2);
    auto f = aperta();
    f->riapri();

    // A second attachment stands in for user 2's workstation.
    std::unique_ptr<db::Database> altra = tmp.attachAnother();
    // Its nowait transaction deletes and rewrites user 2's rows without committing them.
    auto salvataggio = std::make_unique<db::Transaction>(*altra, db::kConcurrencyNowait);
    db::Statement(*salvataggio, QStringLiteral("DELETE FROM STOASP1 WHERE CODICEPROGETTO=534 AND CODICESITUAZIONE=0"
                                               " AND CODICEUTENTE=2"))
        .execute();
    for (const char *riga : {"'ID', 30, 0, 'N.', NULL, 1, NULL, 'ARTICOLI.ID'",
                             "'CODICE', 80, 1, 'Codice', 10, 1, NULL, 'ARTICOLI.CODICE'",
                             "'PREZZO', 60, 2, 'Euro', NULL, 0, 255, 'ARTICOLI.PREZZO'"})
        db::Statement(*salvataggio, QStringLiteral("INSERT INTO STOASP1 (CODICEPROGETTO, CODICESITUAZIONE, CODICEUTENTE, "
                                                   "NOMECAMPO, LARGHEZZA, POSIZIONE, NOMECOLONNA, ORDINAMENTO, VISIBILE, "
                                                   "COLORECOLONNA, ORIGINE) VALUES (534, 0, 2, %1)")
                                        .arg(QString::fromLatin1(riga)))
            .execute();

    auto copia = [&] {
        Utente utente;
        utente.poi("PKVTGridForm", [](QWidget *d) { premi(d, "ButtonAcqAspettoDa"); });
        utente.poi("AcqAspettoDaKVTGridForm", [](QWidget *d) {
            figlio<QComboBox>(d, "ComboUtente")->setEditText(QStringLiteral("2"));
            premi(d, "ButtonConferma");
        });
        utente.poi("PKVTGridForm", [](QWidget *d) { premi(d, "ButtonChiudi"); });
        personalizza(*f->griglia);
    };
    // Same as in the parameterised test: user 2's rows with the user code replaced by 1.
    auto comeUtente1 = [](Rows righe) {
        for (std::string &r : righe)
            r[0] = '1';
        return righe;
    };
    // The first copy runs while the save is uncommitted. It takes the old, committed rows whole
    // and shows no message.
    copia();
    EXPECT_TRUE(recorder.messages().empty());
    EXPECT_EQ(aspetto(), comeUtente1(vecchio));

    // After the commit, the three new rows are visible to this attachment and to the next copy.
    salvataggio->commit();
    const Rows nuovo = aspetto(2);
    ASSERT_EQ(nuovo.size(), 3u);
    copia();
    EXPECT_TRUE(recorder.messages().empty());
    // The second copy takes the new layout whole, replacing the one from the first copy.
    EXPECT_EQ(aspetto(), comeUtente1(nuovo));
    // The query's field the copied layout lacks comes last, under its name.
    EXPECT_EQ(titoli(*f->griglia), (QStringList{"N.", "Codice", "[Euro]", "DESCRIZIONE"}));
}

} // namespace
