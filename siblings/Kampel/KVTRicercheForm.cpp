/*
 * A modal lookup dialog: one filter box per search field, a read-only grid of results, and Ok and
 * Annulla buttons. Typing restarts a single-shot timer, so the search runs once typing pauses;
 * Enter and Cerca run it at once. Each search builds a statement from the non-empty filters and
 * binds them as F0, F1, … by filter position. It then fills the grid and keeps the return column's
 * raw value in each of its cells. Choosing a row by double-click or Ok copies that value into
 * m_risultato and accepts; a database error is shown and leaves the grid empty.
 */
#include "KVTRicercheForm.h"
#include "RichiestaRicerca.h"

#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTRicerca.h"
#include "platform/Messages.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

using melvorn::grid::TKVTFiltroContaining;

namespace kampel {

namespace {

// The search follows the typing after this pause.
constexpr int kPausaDigitazioneMs = 300;

QPushButton *pulsante(const QString &testo, const QString &nome, QWidget *parent)
{
    auto *p = new QPushButton(testo, parent);
    p->setObjectName(nome);
    p->setAutoDefault(false); // Enter in a filter searches, it does not choose
    return p;
}

} // namespace

TKVTRicercheForm::TKVTRicercheForm(const melvorn::grid::TKVTRicerca &Ricerca, melvorn::db::Transaction &Transazione,
                                   QWidget *parent)
    : QDialog(parent), m_ricerca(Ricerca), m_transazione(Transazione)
{
    setObjectName(QStringLiteral("KVTRicercheForm"));
    setWindowTitle(QStringLiteral("Ricerca - ") + Ricerca.NomeTabella);
    setModal(true);

    // ColonneRicerca also sets m_colonnaRitorno; when it equals the field count, the return column
    // is an extra last column with no filter box, titled by its column name.
    m_colonne = ColonneRicerca(Ricerca, m_colonnaRitorno);
    QStringList titoli;
    for (int i = 0; i < Ricerca.CampiRic.Count(); ++i)
        titoli << (Ricerca.CampiRic[i].Etichetta.isEmpty() ? Ricerca.CampiRic[i].Nome : Ricerca.CampiRic[i].Etichetta);
    if (m_colonnaRitorno == Ricerca.CampiRic.Count())
        titoli << m_colonne.last();

    m_attesa = new QTimer(this);
    m_attesa->setSingleShot(true);
    m_attesa->setInterval(kPausaDigitazioneMs);
    connect(m_attesa, &QTimer::timeout, this, &TKVTRicercheForm::CercaMostrandoErrori);

    auto *filtri = new QFormLayout;
    for (int i = 0; i < Ricerca.CampiRic.Count(); ++i) {
        auto *filtro = new QLineEdit(this);
        filtro->setObjectName(QStringLiteral("Filtro") + m_colonne[i]);
        filtri->addRow(titoli[i] + QLatin1Char(':'), filtro);
        // Each edit restarts the timer, so with keystrokes 100 ms apart only the timeout 300 ms
        // after the last one fires.
        connect(filtro, &QLineEdit::textEdited, m_attesa, qOverload<>(&QTimer::start));
        connect(filtro, &QLineEdit::returnPressed, this, &TKVTRicercheForm::CercaMostrandoErrori);
        m_filtri.push_back(filtro);
    }
    auto *cerca = pulsante(QStringLiteral("Cerca"), QStringLiteral("Cerca"), this);
    connect(cerca, &QPushButton::clicked, this, &TKVTRicercheForm::CercaMostrandoErrori);

    m_griglia = new QTableWidget(0, int(m_colonne.size()), this);
    m_griglia->setObjectName(QStringLiteral("Griglia"));
    m_griglia->setHorizontalHeaderLabels(titoli);
    m_griglia->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_griglia->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_griglia->setSelectionMode(QAbstractItemView::SingleSelection);
    m_griglia->verticalHeader()->hide();
    m_griglia->horizontalHeader()->setStretchLastSection(true);
    connect(m_griglia, &QTableWidget::cellDoubleClicked, this, &TKVTRicercheForm::Scegli);

    auto *ok = pulsante(QStringLiteral("Ok"), QStringLiteral("Ok"), this);
    auto *annulla = pulsante(QStringLiteral("Annulla"), QStringLiteral("Annulla"), this);
    connect(ok, &QPushButton::clicked, this, &TKVTRicercheForm::Scegli);
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);

    auto *riga = new QHBoxLayout;
    riga->addLayout(filtri, 1);
    riga->addWidget(cerca, 0, Qt::AlignBottom);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(riga);
    layout->addWidget(m_griglia, 1);
    layout->addLayout(pulsanti);
    resize(640, 480);

    // The initial focus name is matched upper-cased against the columns; the bound check keeps the
    // extra return column, which has no filter, from being chosen.
    const int focus = int(m_colonne.indexOf(Ricerca.FocusIniziale.toUpper()));
    if (focus >= 0 && focus < int(m_filtri.size()))
        m_filtri[size_t(focus)]->setFocus();
    else if (!m_filtri.empty())
        m_filtri.front()->setFocus();
}

void TKVTRicercheForm::Cerca()
{
    // Stopping the timer keeps a pending typed search from running again right after Enter, Cerca
    // or a timeout.
    m_attesa->stop();
    std::vector<bool> usati;
    for (const QLineEdit *filtro : m_filtri)
        usati.push_back(!filtro->text().isEmpty());
    const auto *contenuto = dynamic_cast<const TKVTFiltroContaining *>(m_ricerca.Filtro.get());

    m_transazione.ensureStarted();
    melvorn::db::Statement st(m_transazione, IstruzioneRicerca(m_ricerca, m_colonne, usati));
    // Parameter names follow the filter's position, so the second filter binds F1 even when the
    // first is empty; these are the same positions passed in usati.
    for (size_t i = 0; i < m_filtri.size(); ++i)
        if (!m_filtri[i]->text().isEmpty())
            st.param(QStringLiteral("F%1").arg(i)) = m_filtri[i]->text();
    if (contenuto)
        st.param(QStringLiteral("FILTRO")) = contenuto->ValoreContenuto;
    st.execute();

    m_griglia->setRowCount(0);
    while (st.fetch()) {
        const int riga = m_griglia->rowCount();
        m_griglia->insertRow(riga);
        for (int c = 0; c < int(m_colonne.size()); ++c) {
            auto *cella = new QTableWidgetItem(st.field(c).displayText());
            // The raw string is kept under Qt::UserRole apart from the display text, and it is
            // what Scegli returns.
            if (c == m_colonnaRitorno)
                cella->setData(Qt::UserRole, st.field(c).asString());
            m_griglia->setItem(riga, c, cella);
        }
    }
    if (m_griglia->rowCount() > 0)
        m_griglia->setCurrentCell(0, 0);
}

void TKVTRicercheForm::CercaMostrandoErrori()
{
    try {
        Cerca();
    } catch (const melvorn::db::DbError &e) {
        // Clearing the grid leaves no rows from an earlier search to be chosen; only DbError is
        // caught here, anything else propagates.
        m_griglia->setRowCount(0);
        melvorn::messages::error(QStringLiteral("Ricerca non riuscita:\r\n") + e.message(), {}, this);
    }
}

void TKVTRicercheForm::Scegli()
{
    const int riga = m_griglia->currentRow();
    // Without a current row the dialog stays open.
    if (riga < 0)
        return;
    // With a negative return column the dialog still accepts, leaving m_risultato as it was.
    if (m_colonnaRitorno >= 0)
        m_risultato = m_griglia->item(riga, m_colonnaRitorno)->data(Qt::UserRole).toString();
    accept();
}

} // namespace kampel
